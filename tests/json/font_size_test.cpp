// Font sizes with a fraction through the folium command: the words poppler
// finds grow with the size, the text is written at the size itself, lines
// are spaced by it (to the whole point), and whole sizes keep their bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace folium {
namespace {

using TWord = test::TWordBox;

// Renders the description with fixed dates (the same description gives the
// same bytes); its PDF passes qpdf --check.
std::string Render(const std::string& name, const std::string& json) {
  const std::string dir = test::ScratchDir();
  test::WriteFile(dir + "/" + name + ".json", json);
  const std::string pdf = dir + "/" + name + ".pdf";
  const test::TRun run = test::Run(
      {"env", "SOURCE_DATE_EPOCH=1700000000", FOLIUM_COMMAND, "render", dir + "/" + name + ".json", "-o", pdf});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  test::ExpectQpdfCheck(pdf);
  return pdf;
}

// The sizes of every Tf operator in the PDF's content, as written.
std::set<std::string> TfOperands(const std::string& pdf) {
  const std::string normal = test::QpdfNormalForm(pdf);
  std::set<std::string> sizes;
  const std::regex tf("/F[0-9-]+ ([0-9.]+) Tf");
  for (auto it = std::sregex_iterator(normal.begin(), normal.end(), tf); it != std::sregex_iterator(); ++it)
    sizes.insert((*it)[1].str());
  return sizes;
}

struct TSize {
  const char* Json;  // as the description writes it, and as Tf should
  double Points;
};
const TSize kSizes[] = {{"10", 10}, {"10.5", 10.5}, {"7.25", 7.25}, {"13.3", 13.3}};

// One paragraph per size, in the table's order, of four lines: "Wavy" and
// the line's number.
std::string SizesDocument() {
  std::string blocks;
  for (size_t i = 0; i < std::size(kSizes); ++i) {
    std::string lines;
    for (int line = 0; line < 4; ++line) lines += (line ? "\\n" : "") + std::string("Wavy") + std::to_string(line);
    blocks += std::string(i ? ",\n" : "") + R"({"paragraph": [{"text": ")" + lines + R"(", "size": )" +
              kSizes[i].Json + "}]}";
  }
  return R"({"sections": [[)" + blocks + "]]}";
}

// The nth word (from 0) whose text is the given one, or fails.
TWord Find(const std::vector<TWord>& words, const std::string& text, size_t nth) {
  for (const TWord& w : words)
    if (w.Text == text && nth-- == 0) return w;
  ADD_FAILURE() << "no word " << text;
  return {};
}

TEST(FontSize, WordsLinesAndTextOperatorsFollowFractionalSizes) {
  const std::string pdf = Render("sizes", SizesDocument());
  const std::vector<TWord> words = test::WordBoxes(pdf);
  // The first size is whole: the others are judged against it.
  const TWord base = Find(words, "Wavy1", 0);
  const double baseWidth = base.XMax - base.XMin, baseHeight = base.YMax - base.YMin;
  std::map<double, double> pitchBySize;
  for (size_t i = 0; i < std::size(kSizes); ++i) {
    const double ratio = kSizes[i].Points / kSizes[0].Points;
    const TWord w = Find(words, "Wavy1", i);
    // Widths come from the size to the hundredth of a point; poppler
    // reads them back from the widths and the size.
    EXPECT_NEAR((w.XMax - w.XMin) / baseWidth, ratio, 0.002) << kSizes[i].Json;
    EXPECT_NEAR((w.YMax - w.YMin) / baseHeight, ratio, 0.002) << kSizes[i].Json;
    // Lines are whole points apart: the size to the nearest point.
    const double pitch = Find(words, "Wavy2", i).YMin - w.YMin;
    EXPECT_NEAR(Find(words, "Wavy3", i).YMin - Find(words, "Wavy2", i).YMin, pitch, 0.01) << kSizes[i].Json;
    EXPECT_LE(std::abs(pitch - kSizes[i].Points), 0.5) << kSizes[i].Json;
    pitchBySize[kSizes[i].Points] = pitch;
  }
  // Line spacing grows with the size.
  double previous = 0;
  for (const auto& [size, pitch] : pitchBySize) {
    EXPECT_GT(pitch, previous) << size;
    previous = pitch;
  }
  // The text operators carry the sizes as the description gives them.
  std::set<std::string> expected;
  for (const TSize& s : kSizes) expected.insert(s.Json);
  EXPECT_EQ(TfOperands(pdf), expected);
}

// Styles, runs, leaders, the header and footer and the watermark all take a
// fraction; a number written with a fraction that rounds to a whole
// hundredth, or none, is the whole size and writes the same bytes as before.
TEST(FontSize, EverySizeTakesAFractionAndWholeSizesKeepTheirBytes) {
  const std::string fractions = Render("everywhere", R"({
    "styles": {"default": {"size": 9.5}, "small": {"size": 6.75}},
    "header": [{"paragraph": [{"text": "Top", "size": 8.5}]}],
    "footer": [{"paragraph": ["Bottom @PAGE@"], "style": "small"}],
    "watermark": {"text": "DRAFT", "size": 40.5},
    "sections": [[
      {"paragraph": ["Body ", {"text": "run", "size": 12.25}]},
      {"paragraph": ["Entry", {"leader": "dots", "size": 11.5}, "7"]}
    ]]})");
  EXPECT_EQ(TfOperands(fractions), (std::set<std::string>{"11.5", "12.25", "40.5", "6.75", "8.5", "9.5"}));

  const std::string whole = R"({"styles": {"default": {"size": SIZE}}, "sections": [[{"paragraph": ["Same bytes"]}]]})";
  const auto with = [&](const std::string& size) {
    return std::regex_replace(whole, std::regex("SIZE"), size);
  };
  const std::string reference = test::ReadFile(Render("whole", with("11")));
  for (const char* size : {"11.0", "11.001", "10.996"})
    EXPECT_EQ(test::ReadFile(Render(std::string("whole-") + size, with(size))), reference) << size;
  EXPECT_NE(test::ReadFile(Render("fraction", with("11.01"))), reference);
}

// Sizes outside 1 to 1000 points are still refused, with the range named.
TEST(FontSize, SizesOutOfRangeAreRefused) {
  for (const char* size : {"0.4", "1000.5", "-3", "\"10.5\""}) {
    const std::string dir = test::ScratchDir();
    test::WriteFile(dir + "/bad.json", std::string(R"({"styles": {"default": {"size": )") + size +
                                           R"(}}, "sections": [[{"paragraph": ["x"]}]]})");
    const test::TRun run = test::Run({FOLIUM_COMMAND, "render", dir + "/bad.json", "-o", dir + "/bad.pdf"});
    EXPECT_NE(run.ExitCode, 0) << size;
    EXPECT_NE(run.Output.find("from 1 to 1000"), std::string::npos) << size << ": " << run.Output;
  }
}

}  // namespace
}  // namespace folium
