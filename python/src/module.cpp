// folium._folium: the Python package's native part. One call turns a JSON
// description into a PDF through the same reader and checks as the folium
// command; the pure-Python package (folium/__init__.py) builds on it.
//
// The interpreter lock is released while the description is read, laid out
// and written, so Python threads render documents in parallel: each call
// works on a TFolium of its own (its own font set).

// pybind11's own inline code trips GCC's null-dereference analysis.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#pragma GCC diagnostic pop

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <folium/component/folium.h>
#include <folium/core/exception.h>
#include <folium/platform/stream.h>

#include "fixed_sources.h"
#include "json_document.h"

namespace py = pybind11;

namespace {

// The number of pages: the largest /Count of the file's page tree nodes
// (the root's counts them all). Dictionaries are never compressed or
// encrypted in the files the library writes.
int32_t CountPages(std::string_view pdf) {
  int32_t pages = 0;
  constexpr std::string_view kPages = "/Type /Pages";
  constexpr std::string_view kCount = "/Count ";
  for (size_t at = pdf.find(kPages); at != std::string_view::npos; at = pdf.find(kPages, at + 1)) {
    const size_t end = pdf.find("endobj", at);
    const size_t count = pdf.find(kCount, at);
    if (count == std::string_view::npos || count > end) continue;
    int32_t value = 0;
    for (size_t i = count + kCount.size(); i < pdf.size() && pdf[i] >= '0' && pdf[i] <= '9' && value < 100000000; ++i)
      value = value * 10 + (pdf[i] - '0');
    if (value > pages) pages = value;
  }
  return pages;
}

// Closes a file descriptor it owns.
struct TDescriptor {
  explicit TDescriptor(int descriptor) : Fd(descriptor) {}
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  ~TDescriptor() {
    if (Fd >= 0) ::close(Fd);
  }
  int Fd;
};

// The mode a new file gets: 0666 less the process's umask (read without
// changing it, from /proc, as umask(2) would race with other threads).
mode_t NewFileMode() {
  mode_t mask = 022;
  if (FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status))
      if (std::strncmp(line, "Umask:", 6) == 0) mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
    std::fclose(status);
  }
  return 0666 & ~mask;
}

// Writes data to path under a unique temporary name in the same folder
// (path.partial-XXXXXX), flushed to the disk, then renamed over path: a reader, or
// another process writing the same name, sees the old file or the whole new
// one, never a part, even after a crash.
void WriteAtomically(const std::string& path, std::string_view data) {
  std::string temporary = path + ".partial-XXXXXX";
  const auto fail = [&](int error, bool remove) {
    if (remove) ::unlink(temporary.c_str());
    throw std::system_error(error, std::generic_category(), path);
  };
  TDescriptor file(::mkstemp(temporary.data()));
  if (file.Fd < 0) fail(errno, false);
  for (size_t done = 0; done < data.size();) {
    const ssize_t n = ::write(file.Fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(n < 0 ? errno : EIO, true);
    done += static_cast<size_t>(n);
  }
  if (::fchmod(file.Fd, NewFileMode()) != 0 || ::fsync(file.Fd) != 0) fail(errno, true);
  const int descriptor = file.Fd;
  file.Fd = -1;
  if (::close(descriptor) != 0) fail(errno, true);
  if (std::rename(temporary.c_str(), path.c_str()) != 0) fail(errno, true);
}

struct TOutcome {
  std::string Pdf;
  int32_t Pages = 0;
  std::vector<std::string> Warnings;
};

// What went wrong, carried out of the unlocked part to be raised with the
// interpreter lock held.
struct TFailure {
  enum class TKind { None, Description, Render, Memory, System };
  TFailure() = default;
  TFailure(TKind kind, std::string message, std::string pointer = {}, std::string problem = {})
      : Kind(kind), Message(std::move(message)), Pointer(std::move(pointer)), Problem(std::move(problem)) {}
  TKind Kind = TKind::None;
  std::string Message, Pointer, Problem;
  int Errno = 0;
  std::string Path;
  std::vector<std::string> Warnings;
};

py::object ErrorClass(const char* name) { return py::module_::import("folium._errors").attr(name); }

[[noreturn]] void Raise(const TFailure& failure) {
  switch (failure.Kind) {
    case TFailure::TKind::Description: {
      py::object error = ErrorClass("DocumentError")(failure.Message, failure.Pointer, failure.Problem);
      PyErr_SetObject(error.get_type().ptr(), error.ptr());
      throw py::error_already_set();
    }
    case TFailure::TKind::Memory: throw std::bad_alloc();
    case TFailure::TKind::System:
      errno = failure.Errno;
      PyErr_SetFromErrnoWithFilename(PyExc_OSError, failure.Path.c_str());
      throw py::error_already_set();
    default: {
      py::object error = ErrorClass("RenderError")(failure.Message, failure.Warnings);
      PyErr_SetObject(error.get_type().ptr(), error.ptr());
      throw py::error_already_set();
    }
  }
}

// Renders the description text (UTF-8 JSON). With output, writes the file
// atomically and returns no bytes. Returns (pdf or None, pages, warnings).
py::tuple Render(const std::string& text, const std::string& baseDir, std::optional<std::string> output,
                 std::optional<std::string> epoch, bool strict) {
  TOutcome outcome;
  TFailure failure;
  {
    py::gil_scoped_release unlocked;
    try {
      folium::TFolium document;
      folium::json::TReadOptions options;
      options.BaseDir = baseDir.empty() ? "." : baseDir;
      try {
        // Without an epoch of its own, the library takes SOURCE_DATE_EPOCH:
        // a malformed one is refused before any work, as the command does.
        if (epoch)
          folium::json::ApplyEpoch(document, *epoch);
        else
          folium::SourceDateEpoch();
        folium::json::BuildDocument(text, document, options);
      } catch (const folium::json::EJsonError& e) {
        failure = TFailure(TFailure::TKind::Description, e.what(), e.Pointer(), e.Problem());
      } catch (const folium::EFolium& e) {
        failure = TFailure(TFailure::TKind::Description, e.what(), "", e.what());
      }
      if (failure.Kind == TFailure::TKind::None) {
        folium::TMemoryStream pdf;
        document.GenerateToStream(pdf);
        outcome.Pdf.assign(reinterpret_cast<const char*>(pdf.Data().data()), pdf.Data().size());
        outcome.Pages = CountPages(outcome.Pdf);
        outcome.Warnings = document.GetWarnings();
        if (strict && !outcome.Warnings.empty()) {
          failure = TFailure(TFailure::TKind::Render,
                             "the document cannot be shown as described: " + outcome.Warnings.front());
          failure.Warnings = outcome.Warnings;
        } else if (output) {
          WriteAtomically(*output, outcome.Pdf);
          outcome.Pdf.clear();
          outcome.Pdf.shrink_to_fit();
        }
      }
    } catch (const std::bad_alloc&) {
      failure = TFailure(TFailure::TKind::Memory, "");
    } catch (const std::system_error& e) {
      failure = TFailure(TFailure::TKind::System, e.what());
      failure.Errno = e.code().value();
      failure.Path = output.value_or("");
    } catch (const std::exception& e) {
      failure = TFailure(TFailure::TKind::Render, e.what());
    }
  }
  if (failure.Kind != TFailure::TKind::None) Raise(failure);
  py::object pdf = output ? py::object(py::none()) : py::object(py::bytes(outcome.Pdf));
  return py::make_tuple(pdf, outcome.Pages, outcome.Warnings);
}

}  // namespace

PYBIND11_MODULE(_folium, module) {
  module.doc() = "Folium's native part: JSON descriptions to PDF.";
  module.def("render", &Render, py::arg("text"), py::arg("base_dir"), py::arg("output") = py::none(),
             py::arg("epoch") = py::none(), py::arg("strict") = false,
             "render(text, base_dir, output=None, epoch=None, strict=False) -> (bytes | None, pages, warnings)\n\n"
             "Reads the JSON description text (UTF-8), lays it out and writes the PDF: to output\n"
             "(atomically) when given, else returned as bytes. epoch fixes the date and file\n"
             "identifier like SOURCE_DATE_EPOCH (which applies when epoch is None). strict refuses a\n"
             "document with warnings (nothing is written).");
  module.attr("PRODUCER") = folium::kFoliumProducer;
}
