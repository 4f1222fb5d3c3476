#pragma once
// The command line of a sample program: the options it takes, read in one
// place so that every program answers a mistake the same way. A mistake is
// told as "program: what is wrong with which argument", followed by the usage,
// and ends the run with exit code 2; --help or -h prints the usage on standard
// output and ends it with 0.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace folium::samples {

// What the command lines of the programs with a window share: write the PDF
// without the window (--output, with --open to show it on the desktop), or
// save a picture of the window (--screenshot); with neither the window opens.
struct TRunOptions {
  std::string Output, Screenshot;
  bool Open = false;
};

class TCommandLine {
 public:
  // usage: the text --help prints, ending with a line break.
  TCommandLine(const char* program, const char* usage);

  // An option followed by a value, such as "--output OUT.pdf". An empty value,
  // or one that begins with "--", is a missing value.
  TCommandLine& Value(const std::string& name, std::string& value);
  // An option followed by a whole number from 0 to max, such as "--items 120".
  TCommandLine& Number(const std::string& name, size_t& value, size_t max);
  // An option on its own, such as "--open".
  TCommandLine& Flag(const std::string& name, bool& value);
  // The arguments that are not options (file names), at most max of them.
  TCommandLine& Files(std::vector<std::string>& files, size_t max);
  // --output, --screenshot and --open, which go together as TRunOptions says.
  TCommandLine& Run(TRunOptions& options);
  // At most one of these options in one run.
  TCommandLine& Exclusive(std::vector<std::string> names);
  // The option only goes with the other one.
  TCommandLine& Needs(const std::string& name, const std::string& other);

  // Reads the command line into the places the options name. Returns the exit
  // code when the program is to stop (after --help, or a mistake), nothing
  // when it is to go on.
  std::optional<int> Parse(int argc, char** argv);

  // Whether the option was on the command line (after Parse).
  bool Given(const std::string& name) const;

  // Tells of a mistake the program finds itself: prints "program: message"
  // and the usage on standard error and returns 2.
  int Misuse(const std::string& message) const;

 private:
  enum class TKind { Value, Number, Flag };
  struct TOption {
    std::string Name;
    TKind Kind;
    std::string* Text = nullptr;
    size_t* Count = nullptr;
    size_t Max = 0;
    bool* Set = nullptr;
  };
  const TOption* Find(const std::string& name) const;
  // Reads the value of option at argv[i + 1]; a message when it is wrong.
  std::optional<std::string> Take(const TOption& option, int argc, char** argv, int& i);

  const char* FProgram;
  const char* FUsage;
  std::vector<TOption> FOptions;
  std::vector<std::string>* FFiles = nullptr;
  size_t FMaxFiles = 0;
  std::vector<std::vector<std::string>> FExclusive;
  std::vector<std::pair<std::string, std::string>> FNeeds;
  std::vector<std::string> FGiven;
};

}  // namespace folium::samples
