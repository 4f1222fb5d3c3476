// The folium command at the edges of its input and output: special files as
// targets, the description as its own target, links, long names, oversized
// input and a stop by a signal. Devices are made in a scratch folder
// (mknod, mkfifo), never the system's /dev.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace folium {
namespace {

namespace fs = std::filesystem;

const char kDescription[] = R"({"sections": [[{"paragraph": "Edges of the command"}]]})";

bool IsCharDevice(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

bool IsFifo(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// An empty folder of its own for one case.
std::string FreshDir(const std::string& name) {
  const std::string dir = test::ScratchDir() + "/" + name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A character device like the system's (1, major; minor 3 is null, 7 is full),
// made in the scratch folder. Only root may make one.
bool MakeDevice(const std::string& path, unsigned minor) {
  return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0;
}

struct TOutputCase {
  const char* name;
  // Prepares the folder (in.json is there) and returns the -o argument; an
  // empty return skips the case (what it needs cannot be made here).
  std::function<std::string(const std::string& dir)> prepare;
  int exitCode;
  const char* says;  // part of the message, or "" when it succeeds
  // What must hold afterwards.
  std::function<void(const std::string& dir, const std::string& output)> check;
};

TEST(FoliumCommandEdges, Outputs) {
  const std::string longName = std::string(250, 'n') + ".pdf";
  const TOutputCase cases[] = {
      {"a character device stays a device", [](const std::string& d) { return MakeDevice(d + "/null", 3) ? d + "/null" : ""; },
       0, "",
       [](const std::string&, const std::string& out) { EXPECT_TRUE(IsCharDevice(out)); }},
      {"a full device reports the error and stays a device",
       [](const std::string& d) { return MakeDevice(d + "/full", 7) ? d + "/full" : ""; }, 1, "No space left on device",
       [](const std::string&, const std::string& out) { EXPECT_TRUE(IsCharDevice(out)); }},
      {"the description itself is refused and kept", [](const std::string& d) { return d + "/in.json"; }, 2,
       "is the description itself",
       [](const std::string& d, const std::string&) { EXPECT_EQ(test::ReadFile(d + "/in.json"), kDescription); }},
      {"a link to the description is refused",
       [](const std::string& d) {
         fs::create_symlink("in.json", d + "/link.pdf");
         return d + "/link.pdf";
       },
       2, "is the description itself",
       [](const std::string& d, const std::string&) { EXPECT_EQ(test::ReadFile(d + "/in.json"), kDescription); }},
      {"a dangling link is refused and left alone",
       [](const std::string& d) {
         fs::create_symlink("elsewhere/target.pdf", d + "/dangling.pdf");
         fs::create_directory(d + "/elsewhere");
         return d + "/dangling.pdf";
       },
       1, "which does not exist",
       [](const std::string& d, const std::string& out) {
         EXPECT_TRUE(fs::is_symlink(out));
         EXPECT_FALSE(fs::exists(d + "/elsewhere/target.pdf"));
       }},
      {"a folder is refused", [](const std::string& d) {
         fs::create_directory(d + "/folder.pdf");
         return d + "/folder.pdf";
       },
       1, "It is a folder", [](const std::string& d, const std::string&) { EXPECT_TRUE(fs::is_empty(d + "/folder.pdf")); }},
      {"a name of 254 bytes is written",
       [&](const std::string& d) { return d + "/" + longName; }, 0, "",
       [](const std::string&, const std::string& out) { test::ExpectQpdfCheck(out); }},
  };
  for (const TOutputCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = FreshDir("case" + std::to_string(&c - cases));
    test::WriteFile(dir + "/in.json", kDescription);
    const std::string output = c.prepare(dir);
    if (output.empty()) {
      std::printf("skipped (cannot make a device here): %s\n", c.name);
      continue;
    }
    const auto before = Entries(dir);
    const test::TRun run = test::Run({FOLIUM_COMMAND, "render", dir + "/in.json", "-o", output});
    EXPECT_EQ(run.ExitCode, c.exitCode) << run.Output;
    if (*c.says) {
      EXPECT_NE(run.Output.find(c.says), std::string::npos) << run.Output;
    }
    c.check(dir, output);
    // No temporary file or other leftover beside it: the folder holds what it
    // held before, plus the written file where one was written anew.
    auto after = Entries(dir);
    if (c.exitCode == 0 && fs::is_regular_file(output) && before.size() < after.size())
      after.erase(std::find(after.begin(), after.end(), fs::path(output).filename().string()));
    EXPECT_EQ(after, before);
  }
}

// What a document could not show as described is printed as warnings; with
// --strict it is an error that writes nothing and leaves the target alone.
TEST(FoliumCommandEdges, WarningsAndStrict) {
  const char* const lossy = R"({"sections": [[{"paragraph": [{"text": "Fine ", "family": "Helvetica Neue"},
                                                              "and \uDBFF\uDFFD lost"]}]]})";
  const struct {
    const char* name;
    const char* description;
    bool strict;
    int exitCode;
    std::vector<std::string> says;
    bool written;
  } cases[] = {
      {"warnings are printed and the file written", lossy, false, 0,
       {"warning: Font family \"Helvetica Neue\" is not available; \"Liberation Sans\" stands in for it",
        "warning: No installed font can show U+10FFFD"},
       true},
      {"--strict makes them an error", lossy, true, 2,
       {"warning: Font family \"Helvetica Neue\"", "The document cannot be shown as described: Font family", "(--strict)"},
       false},
      {"--strict passes a document without warnings", kDescription, true, 0, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = FreshDir("warnings" + std::to_string(&c - cases));
    test::WriteFile(dir + "/in.json", c.description);
    test::WriteFile(dir + "/out.pdf", "the previous file");
    std::vector<std::string> argv{FOLIUM_COMMAND, "render", dir + "/in.json", "-o", dir + "/out.pdf"};
    if (c.strict) argv.push_back("--strict");
    const test::TRun run = test::Run(argv);
    EXPECT_EQ(run.ExitCode, c.exitCode) << run.Output;
    for (const std::string& part : c.says) EXPECT_NE(run.Output.find(part), std::string::npos) << run.Output;
    if (c.says.empty()) {
      EXPECT_EQ(run.Output.find("warning"), std::string::npos) << run.Output;
    }
    if (c.written) {
      test::ExpectQpdfCheck(dir + "/out.pdf");
    } else {
      EXPECT_EQ(test::ReadFile(dir + "/out.pdf"), "the previous file");
    }
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"in.json", "out.pdf"}));
  }
}

// A pipe as the target gets the PDF in order and stays a pipe; a pipe as the
// description is read like standard input.
TEST(FoliumCommandEdges, Pipes) {
  const std::string dir = FreshDir("pipes");
  test::WriteFile(dir + "/in.json", kDescription);
  const std::string out = dir + "/out.fifo";
  ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
  // A writer of our own keeps the pipe open, so the reader waits for the
  // command's bytes and ends when that writer closes, whatever the command did.
  const int keep = ::open(out.c_str(), O_RDWR);
  const int pipeIn = ::open(out.c_str(), O_RDONLY);
  ASSERT_GE(keep, 0);
  ASSERT_GE(pipeIn, 0);
  std::string received;
  std::thread reader([&] {
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(pipeIn, buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<size_t>(n));
  });
  const test::TRun run = test::Run({FOLIUM_COMMAND, "render", dir + "/in.json", "-o", out});
  ::close(keep);
  reader.join();
  ::close(pipeIn);
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_TRUE(IsFifo(out));
  test::WriteFile(dir + "/received.pdf", received);
  test::ExpectQpdfCheck(dir + "/received.pdf");

  const std::string in = dir + "/in.fifo";
  ASSERT_EQ(::mkfifo(in.c_str(), 0600), 0);
  std::thread writer([&] { test::WriteFile(in, kDescription); });
  const test::TRun fromPipe = test::Run({FOLIUM_COMMAND, "render", in, "-o", dir + "/from-pipe.pdf"});
  // Should the command not have opened the pipe, this lets the writer finish.
  const int release = ::open(in.c_str(), O_RDONLY | O_NONBLOCK);
  writer.join();
  if (release >= 0) ::close(release);
  EXPECT_EQ(fromPipe.ExitCode, 0) << fromPipe.Output;
  test::ExpectQpdfCheck(dir + "/from-pipe.pdf");
  EXPECT_TRUE(IsFifo(in));
}

TEST(FoliumCommandEdges, InputsTooLargeOrNotFiles) {
  const std::string dir = FreshDir("inputs");
  test::WriteFile(dir + "/big.json", "{\"info\": {\"title\": \"" + std::string(5000, 'x') + "\"}}");
  fs::create_directory(dir + "/folder.json");
  const std::string command = FOLIUM_COMMAND;
  struct {
    std::vector<std::string> argv;
    const char* says;
  } const cases[] = {
      {{command, "render", dir + "/big.json", "--max-input", "4K", "-o", dir + "/out.pdf"},
       "the description is larger than 4 KiB (the limit; --max-input sets another)"},
      {{"/bin/sh", "-c", command + " render - --max-input=64K -o " + dir + "/out.pdf < /dev/zero"},
       "<stdin>: the description is larger than 64 KiB"},
      {{"/bin/sh", "-c", command + " render - --max-input 2K -o " + dir + "/out.pdf < " + dir + "/big.json"},
       "larger than 2 KiB"},
      {{command, "render", dir + "/folder.json", "-o", dir + "/out.pdf"}, "folder.json: is a folder, not a description"},
      {{command, "render", dir + "/big.json", "--max-input", "lots", "-o", dir + "/out.pdf"},
       "--max-input lots: expected a size"},
      {{command, "render", dir + "/big.json", "--max-input", "0", "-o", dir + "/out.pdf"}, "--max-input 0: expected a size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argv.back());
    const test::TRun run = test::Run(c.argv);
    EXPECT_EQ(run.ExitCode, 2) << run.Output;
    EXPECT_NE(run.Output.find(c.says), std::string::npos) << run.Output;
    EXPECT_FALSE(fs::exists(dir + "/out.pdf"));
  }
  // Within the limit it is read.
  const test::TRun fits = test::Run({command, "render", dir + "/big.json", "--max-input", "6K", "-o", dir + "/out.pdf"});
  EXPECT_EQ(fits.ExitCode, 0) << fits.Output;
}

// Stopped by SIGTERM while it writes, the command leaves no temporary file and
// ends as the signal ends a program.
TEST(FoliumCommandEdges, SigtermDuringWriteLeavesNoTemporaryFile) {
  const std::string dir = FreshDir("sigterm");
  std::string blocks;
  for (int i = 0; i < 4000; ++i)
    blocks += std::string(i ? "," : "") + R"({"paragraph": "A paragraph long enough to take a while to lay out and write, again and again."})";
  test::WriteFile(dir + "/in.json", R"({"sections": [[)" + blocks + "]]}");
  const std::string out = dir + "/out.pdf";
  bool caught = false;
  for (int attempt = 0; attempt < 3 && !caught; ++attempt) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl(FOLIUM_COMMAND, FOLIUM_COMMAND, "render", (dir + "/in.json").c_str(), "-o", out.c_str(), nullptr);
      ::_exit(127);
    }
    // Waits for the temporary file to appear, then stops the command.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool seen = false;
    while (!seen && std::chrono::steady_clock::now() < deadline) {
      for (const std::string& name : Entries(dir)) seen = seen || name.rfind("out.pdf.", 0) == 0;
      if (!seen) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) break;  // finished before it was seen
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
    if (!seen) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      fs::remove(out);
      continue;
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {  // finished before the signal came
      fs::remove(out);
      continue;
    }
    caught = true;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"in.json"});
  }
  if (!caught) GTEST_SKIP() << "the command finished each time before it could be stopped";
}

// SOURCE_DATE_EPOCH gives the same bytes on every run; a malformed one is
// refused as a wrong argument is, and nothing is written.
TEST(FoliumCommandEdges, SourceDateEpoch) {
  const std::string dir = FreshDir("epoch");
  test::WriteFile(dir + "/in.json", kDescription);
  const auto render = [&](const char* epoch, const std::string& out) {
    setenv("SOURCE_DATE_EPOCH", epoch, 1);
    const test::TRun run = test::Run({FOLIUM_COMMAND, "render", dir + "/in.json", "-o", dir + "/" + out});
    unsetenv("SOURCE_DATE_EPOCH");
    return run;
  };
  EXPECT_EQ(render("1700000000", "a.pdf").ExitCode, 0);
  EXPECT_EQ(render("1700000000", "b.pdf").ExitCode, 0);
  EXPECT_EQ(test::ReadFile(dir + "/a.pdf"), test::ReadFile(dir + "/b.pdf"));
  EXPECT_NE(test::ReadFile(dir + "/a.pdf").find("/CreationDate (D:20231114221320Z)"), std::string::npos);
  const test::TRun bad = render("yesterday", "c.pdf");
  EXPECT_EQ(bad.ExitCode, 2);
  EXPECT_NE(bad.Output.find("SOURCE_DATE_EPOCH"), std::string::npos) << bad.Output;
  EXPECT_FALSE(fs::exists(dir + "/c.pdf"));
}

}  // namespace
}  // namespace folium
