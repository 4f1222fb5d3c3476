/*
 * Reads a program's arguments into variables the program owns. The registering calls store
 * pointers to those variables and return the object so that they can be chained; they must come
 * before Parse, which matches arguments against the lists they built, and the variables must still
 * exist then. Parse works in passes: help, then options and file names in order, then the rules
 * between options. Option values are stored as they are read, so a run refused later may already
 * have changed some of them, while file names are handed over only after the last check.
 */
#include "sample_command_line.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>

namespace folium::samples {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// "-x" and "--name" are options; "-" alone is a file name (standard input, by
// custom).
bool LooksLikeOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

}  // namespace

TCommandLine::TCommandLine(const char* program, const char* usage) : FProgram(program), FUsage(usage) {}

TCommandLine& TCommandLine::Value(const std::string& name, std::string& value) {
  FOptions.push_back({name, TKind::Value, &value});
  return *this;
}

TCommandLine& TCommandLine::Number(const std::string& name, size_t& value, size_t max) {
  FOptions.push_back({name, TKind::Number, nullptr, &value, max});
  return *this;
}

TCommandLine& TCommandLine::Flag(const std::string& name, bool& value) {
  FOptions.push_back({name, TKind::Flag, nullptr, nullptr, 0, &value});
  return *this;
}

// Without this call the maximum stays 0, and Parse refuses the first argument that is not an
// option.
TCommandLine& TCommandLine::Files(std::vector<std::string>& files, size_t max) {
  FFiles = &files;
  FMaxFiles = max;
  return *this;
}

// The two rules together also rule out --open with --screenshot: --open needs --output, and
// --output excludes --screenshot.
TCommandLine& TCommandLine::Run(TRunOptions& options) {
  return Value("--output", options.Output)
      .Value("--screenshot", options.Screenshot)
      .Flag("--open", options.Open)
      .Exclusive({"--output", "--screenshot"})
      .Needs("--open", "--output");
}

TCommandLine& TCommandLine::Exclusive(std::vector<std::string> names) {
  FExclusive.push_back(std::move(names));
  return *this;
}

TCommandLine& TCommandLine::Needs(const std::string& name, const std::string& other) {
  FNeeds.emplace_back(name, other);
  return *this;
}

// The pointer leads into FOptions, so registering another option may invalidate it. Of two options
// with the same name, the first registered is found.
const TCommandLine::TOption* TCommandLine::Find(const std::string& name) const {
  const auto found = std::find_if(FOptions.begin(), FOptions.end(), [&](const TOption& o) { return o.Name == name; });
  return found == FOptions.end() ? nullptr : &*found;
}

std::optional<std::string> TCommandLine::Take(const TOption& option, int argc, char** argv, int& i) {
  if (option.Kind == TKind::Flag) {
    *option.Set = true;
    return std::nullopt;
  }
  // "--output --open" forgot the file name rather than naming a file "--open".
  if (i + 1 >= argc || argv[i + 1][0] == '\0' || std::string(argv[i + 1]).starts_with("--"))
    return option.Name + " needs a value";
  // Advances Parse's own index, so its loop does not read the value again as an argument. A value
  // with a single dash gets this far: "-1" reaches the range check below.
  const std::string value = argv[++i];
  if (option.Kind == TKind::Value) {
    *option.Text = value;
    return std::nullopt;
  }
  // Read as a signed number, so that "-1" is out of range rather than not a number.
  long long number = 0;
  const char* end = value.data() + value.size();
  // An overflowing number still moves stop past its digits, so a string of thirty nines counts as
  // a number out of range, while "12x" stops at the x and is no number at all.
  const auto [stop, error] = std::from_chars(value.data(), end, number);
  const std::string range = " takes a whole number from 0 to " + std::to_string(option.Max) + ", not ";
  if (stop != end || (error != std::errc() && error != std::errc::result_out_of_range))
    return option.Name + range + Quoted(value);
  // The test for a negative number must precede the cast, which would turn -1 into a huge unsigned
  // value.
  if (error == std::errc::result_out_of_range || number < 0 || static_cast<unsigned long long>(number) > option.Max)
    return option.Name + range + value + " (out of range)";
  *option.Count = static_cast<size_t>(number);
  return std::nullopt;
}

std::optional<int> TCommandLine::Parse(int argc, char** argv) {
  // Help is looked for in a pass of its own, so it wins over a mistake earlier on the line, and
  // even where -h stands as another option's value.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(FUsage, stdout);
      return 0;
    }
  }
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!LooksLikeOption(arg)) {
      if (files.size() >= FMaxFiles)
        return Misuse(FMaxFiles == 0 ? "unexpected argument " + Quoted(arg)
                                     : "extra file " + Quoted(arg) + " (at most " + std::to_string(FMaxFiles) + ")");
      files.push_back(arg);
      continue;
    }
    const TOption* option = Find(arg);
    if (!option) return Misuse("unknown option " + Quoted(arg));
    if (const std::optional<std::string> error = Take(*option, argc, argv, i)) return Misuse(*error);
    FGiven.push_back(arg);
  }
  for (const std::vector<std::string>& names : FExclusive) {
    std::vector<std::string> given;
    // Going through the rule's names rather than FGiven counts a repeated option once: "--output a
    // --output b" is no conflict, and b, stored last, stays.
    for (const std::string& name : names)
      if (Given(name)) given.push_back(name);
    if (given.size() > 1) return Misuse(given[0] + " and " + given[1] + " do not go together");
  }
  for (const auto& [name, other] : FNeeds)
    if (Given(name) && !Given(other)) return Misuse(name + " needs " + other);
  // Replaces what the caller's list held, also with an empty list when no file was named.
  if (FFiles) *FFiles = std::move(files);
  return std::nullopt;
}

bool TCommandLine::Given(const std::string& name) const {
  return std::find(FGiven.begin(), FGiven.end(), name) != FGiven.end();
}

int TCommandLine::Misuse(const std::string& message) const {
  std::fprintf(stderr, "%s: %s\n%s", FProgram, message.c_str(), FUsage);
  return 2;
}

}  // namespace folium::samples
