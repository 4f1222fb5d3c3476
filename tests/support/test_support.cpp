/*
 * Gives the tests scratch files, external PDF tools and a known set of fonts. The PDF helpers
 * build a command line, pass it to Run, which collects exit code and output, and then check or
 * parse the result. The font helpers build each configuration once and fill the process-wide font
 * registry from it, remembering the last fill so that repeated requests cost nothing.
 */
#include "support/test_support.h"

#include <folium/fonts/font_manager.h>

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

// POSIX leaves it to the program to declare this; Run hands it on so that a child inherits the
// environment of the tests.
extern char** environ;

namespace folium::test {

// One directory per test, named suite.test, or "global" when no test is running. Calling it again
// in the same test gives the same directory, so files can be shared between helpers.
std::string ScratchDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "global";
  // Names of parameterised tests contain slashes, which would otherwise create nested directories.
  for (char& c : name)
    if (c == '/') c = '_';
  const auto dir = std::filesystem::path(FOLIUM_BINARY_DIR) / "test-scratch" / name;
  std::filesystem::create_directories(dir);
  return dir.string();
}

std::string ScratchFile(const std::string& name) { return ScratchDir() + "/" + name; }

// Gives the code of a thrown EFolium, or nullopt when the call returns normally. Other exception
// types pass through to the test.
std::optional<TErrorCode> ErrorCodeOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const EFolium& e) {
    return e.Code();
  }
  return std::nullopt;
}

// A file that cannot be opened gives an empty string, the same as an empty file. Binary mode keeps
// the bytes unchanged.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Runs a program without a shell, so arguments need no quoting, and waits for it to end. A program
// that cannot be started is reported in Output.
TRun Run(const std::vector<std::string>& argv) {
  TRun result;
  int pipefd[2];
  if (::pipe(pipefd) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard output and error go into the same pipe, so Output holds both and failure messages can
  // show what the tool complained about.
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipefd[0]);
  // posix_spawnp wants a null-terminated array of non-const pointers. They point into argv, which
  // outlives the call.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipefd[1]);
  // posix_spawnp returns its error number directly. The parent has already closed its write end
  // here, without which the read loop would never see the end of the output.
  if (rc != 0) {
    ::close(pipefd[0]);
    result.Output = "cannot start " + argv[0];
    return result;
  }
  std::array<char, 4096> buf;
  // The pipe is drained before waiting for the child. In the other order, a child with more output
  // than the pipe holds would block while the parent waits for it.
  for (;;) {
    const ssize_t n = ::read(pipefd[0], buf.data(), buf.size());
    // A signal can interrupt the read without any data being lost, so it is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.Output.append(buf.data(), static_cast<size_t>(n));
  }
  ::close(pipefd[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // An exit status exists only after a normal exit; a child ended by a signal is given as -1.
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string ExpectQpdfCheck(const std::string& path, const std::string& password) {
  std::vector<std::string> argv = {"qpdf", "--check"};
  if (!password.empty()) argv.push_back("--password=" + password);
  argv.push_back(path);
  const TRun run = Run(argv);
  // qpdf exits 0 when clean, 3 for warnings: both are failures for files we write.
  EXPECT_EQ(run.ExitCode, 0) << "qpdf --check " << path << ":\n" << run.Output;
  // Looks at the text as well as the exit code, so a printed warning fails the test too.
  EXPECT_EQ(run.Output.find("WARNING"), std::string::npos) << run.Output;
  return run.Output;
}

// Rewrites the PDF as path.qdf with streams uncompressed, objects written singly and encryption
// removed, so tests can search the result as text.
std::string QpdfNormalForm(const std::string& path, const std::string& password) {
  const std::string out = path + ".qdf";
  std::vector<std::string> argv = {"qpdf", "--qdf", "--object-streams=disable", "--decrypt"};
  if (!password.empty()) argv.push_back("--password=" + password);
  argv.push_back(path);
  argv.push_back(out);
  const TRun run = Run(argv);
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  return ReadFile(out);
}

std::string PdfInfoField(const std::string& path, const std::string& field, const std::string& password,
                         const std::string& passwordOption) {
  std::vector<std::string> argv = {"pdfinfo", "-enc", "UTF-8"};
  // The caller names the option, since pdfinfo takes user and owner passwords through different
  // ones.
  if (!password.empty()) argv.insert(argv.end(), {passwordOption, password});
  argv.push_back(path);
  const TRun run = Run(argv);
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  const std::string key = field + ":";
  // The key must begin a line: rfind with position 0 tests the very start, and the search with a
  // newline covers later lines. The same word inside another field's value is thus not taken.
  size_t at = run.Output.rfind(key, 0) == 0 ? 0 : run.Output.find("\n" + key);
  // A visible placeholder makes a failed comparison say which field is absent.
  if (at == std::string::npos) return "(no " + field + ")";
  // A match on a later line points at the newline before the key, so step over it.
  if (at != 0) ++at;
  at += key.size();
  while (at < run.Output.size() && run.Output[at] == ' ') ++at;
  // The value runs to the end of the line: "Pages:   3" gives "3". On a last line without newline
  // the count is huge and substr stops at the end of the text.
  return run.Output.substr(at, run.Output.find('\n', at) - at);
}

// Returns the colour as 0xRRGGBB. A point outside fails the test and gives 0xFFFFFFFF, which no
// 24-bit sample can produce.
unsigned TRaster::Pixel(int x, int y) const {
  EXPECT_TRUE(x >= 0 && y >= 0 && x < Width && y < Height) << x << "," << y;
  if (x < 0 || y < 0 || x >= Width || y >= Height) return 0xFFFFFFFF;
  // Rows are stored top down, three bytes a pixel: at width 10 the point (2, 1) starts at byte (10
  // + 2) * 3 = 36.
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)) * 3;
  return (unsigned{Rgb[i]} << 16) | (unsigned{Rgb[i + 1]} << 8) | Rgb[i + 2];
}

TRaster RenderPage(const std::string& pdf, int page, int dpi, const std::string& password) {
  TRaster r;
  // With -singlefile pdftoppm adds no page number of its own, so the page goes into the prefix and
  // the picture is found at prefix plus ".ppm".
  const std::string prefix = pdf + ".page" + std::to_string(page);
  std::vector<std::string> argv = {"pdftoppm", "-r", std::to_string(dpi), "-f", std::to_string(page),
                                   "-l", std::to_string(page), "-singlefile"};
  if (!password.empty()) {
    argv.push_back("-upw");
    argv.push_back(password);
  }
  argv.push_back(pdf);
  argv.push_back(prefix);
  const TRun run = Run(argv);
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  const std::string ppm = ReadFile(prefix + ".ppm");
  // P6 header: magic, width, height, maxval, one whitespace byte, samples.
  std::istringstream in(ppm);
  std::string magic;
  int maxval = 0;
  in >> magic >> r.Width >> r.Height >> maxval;
  // Exactly one byte separates header and samples. Skipping all whitespace would swallow samples
  // that happen to have such values.
  in.get();
  if (magic != "P6" || maxval != 255 || r.Width <= 0 || r.Height <= 0) {
    ADD_FAILURE() << "pdftoppm wrote no usable picture for " << pdf;
    // Zero sizes put every point outside the picture, so later Pixel calls fail and do not read
    // missing samples.
    r.Width = r.Height = 0;
    return r;
  }
  // The stream position is now the header length; "P6", "10 20" and "255" on separate lines take 3
  // + 6 + 4 = 13 bytes.
  const auto offset = static_cast<size_t>(in.tellg());
  r.Rgb.assign(ppm.begin() + static_cast<long>(offset), ppm.end());
  EXPECT_EQ(r.Rgb.size(), static_cast<size_t>(r.Width) * static_cast<size_t>(r.Height) * 3);
  return r;
}

// Compares red, green and blue separately, with the tolerance included: 0x102030 and 0x122030 are
// near at 2 but not at 1.
bool Near(unsigned actual, unsigned expected, int tolerance) {
  for (int shift : {16, 8, 0}) {
    const int a = static_cast<int>((actual >> shift) & 0xFF);
    const int e = static_cast<int>((expected >> shift) & 0xFF);
    if (a - e > tolerance || e - a > tolerance) return false;
  }
  return true;
}

namespace {

const std::vector<std::string> kTestFontDirectories = {"/usr/share/fonts/truetype/liberation",
                                                       "/usr/share/fonts/truetype/liberation2",
                                                       "/usr/share/fonts/truetype/dejavu"};

// What the process-wide registry was last filled with by the helpers below.
enum class TRegistryFonts { Other, TestFonts, WithBitmapFace, WithFallbackFaces };
// Starts as Other, which none of the helpers asks for, so the first request does fill the
// registry.
TRegistryFonts registryFonts = TRegistryFonts::Other;

// Rebuilds the registry only when another set is wanted than the last one filled in here.
void FillRegistry(TRegistryFonts fonts) {
  if (registryFonts == fonts) return;
  RebuildFontManager(fonts == TRegistryFonts::TestFonts        ? *TestFontConfig()
                     : fonts == TRegistryFonts::WithBitmapFace ? *TestFontConfigWithBitmapFace()
                                                               : *TestFontConfigWithFallbackFaces());
  // Recorded only after the rebuild, so one that throws is not remembered as done.
  registryFonts = fonts;
}

}  // namespace

// Returns the words of one page in the order pdftotext lists them, with their boxes. It throws
// when the tool fails, so an empty result means the page had no matching words.
std::vector<TWordBox> WordBoxes(const std::string& path, int page) {
  const TRun run = Run({"pdftotext", "-bbox", "-f", std::to_string(page), "-l", std::to_string(page), path, "-"});
  if (run.ExitCode != 0) throw std::runtime_error("pdftotext -bbox failed on " + path + ": " + run.Output);
  // Static because compiling a regex is slow. The text is taken as it stands in the markup, with
  // entities such as &amp; left undecoded.
  static const std::regex word(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  std::vector<TWordBox> words;
  for (auto it = std::sregex_iterator(run.Output.begin(), run.Output.end(), word); it != std::sregex_iterator(); ++it)
    words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
  return words;
}

// Built on the first call and then shared, so callers receive the same object. Only the listed
// directories are given to it, which keeps fonts installed elsewhere out of the results.
std::shared_ptr<TFontConfig> TestFontConfig() {
  static const std::shared_ptr<TFontConfig> config =
      TFontConfig::FromDirectories(kTestFontDirectories, std::string(FOLIUM_BINARY_DIR) + "/test-fontconfig-cache");
  return config;
}

// The usual directories plus the test data's own fonts. It is a separate configuration so that the
// extra face does not affect tests using the plain set.
std::shared_ptr<TFontConfig> TestFontConfigWithBitmapFace() {
  static const std::shared_ptr<TFontConfig> config = [] {
    std::vector<std::string> directories = kTestFontDirectories;
    directories.push_back(FOLIUM_TEST_DATA_DIR "/fonts");
    return TFontConfig::FromDirectories(directories, std::string(FOLIUM_BINARY_DIR) + "/test-fontconfig-cache");
  }();
  return config;
}

std::shared_ptr<TFontConfig> TestFontConfigWithFallbackFaces() {
  static const std::shared_ptr<TFontConfig> config = [] {
    // Works on a copy, since the shared list of directories also serves the other configurations.
    std::vector<std::string> directories = kTestFontDirectories;
    directories.push_back("/usr/share/fonts/truetype/wqy");
    directories.push_back("/usr/share/fonts/truetype/noto");
    return TFontConfig::FromDirectories(directories, std::string(FOLIUM_BINARY_DIR) + "/test-fontconfig-cache");
  }();
  return config;
}

// This and the two helpers below change the registry for the whole process, so a test that depends
// on a certain set has to ask for it itself.
void UseTestFonts() { FillRegistry(TRegistryFonts::TestFonts); }

void UseTestFontsWithFallbackFaces() { FillRegistry(TRegistryFonts::WithFallbackFaces); }

void UseTestFontsWithBitmapFace() { FillRegistry(TRegistryFonts::WithBitmapFace); }

}  // namespace folium::test
