/*
 * Checks the conversion of numbers to text in integer, hexadecimal, general, short and fixed
 * forms, and of text between UTF-16, UTF-8 and Windows-1252. Expected strings are spelled out in
 * full, so a change in rounding, sign or padding shows.
 */
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <clocale>

#include <folium/core/codepage.h>

namespace folium {
namespace {

TEST(NumberText, Integers) {
  EXPECT_EQ(IntToAnsiStr(-5), "-5");
  EXPECT_EQ(IntToAnsiStr(0), "0");
  EXPECT_EQ(IntToAnsiStr(INT32_MIN), "-2147483648");
  EXPECT_EQ(IntToAnsiHex(10, 2), "0A");
  // The second argument is a minimum width: a negative number shows all eight digits of its 32
  // bits, and nothing is cut off.
  EXPECT_EQ(IntToAnsiHex(-1, 2), "FFFFFFFF");
  EXPECT_EQ(IntToAnsiHex(0x41, 4), "0041");
  EXPECT_EQ(IntToAnsiHex(0x12345, 4), "12345");
  EXPECT_EQ(IntToAnsiHex(0, 0), "0");
}

TEST(NumberText, FloatGeneralFormat) {
  // Values keep at most 15 significant digits: 123456789012345 stays plain, while one digit more
  // is rounded and takes an exponent.
  struct Case {
    long double value;
    const char* text;
  } cases[] = {
      {0.5L, "0.5"},         {2.0L, "2"},
      {0.000001L, "1E-6"},   {0.00001L, "0.00001"},
      {0.001L, "0.001"},     {-12.25L, "-12.25"},
      {1.0L / 3, "0.333333333333333"},
      {123456789012345.0L, "123456789012345"},
      {1234567890123456.0L, "1.23456789012346E15"},
      {0.0L, "0"},           {2.5e-10L, "2.5E-10"},
      {0.2761423749154L, "0.2761423749154"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToAnsiStr(c.value), c.text) << static_cast<double>(c.value);
}

TEST(NumberText, ShortNumbers) {
  // Trailing zeros go, and a value that rounds to zero loses its minus sign. Halves round away
  // from zero: -0.5 gives -1, where rounding to even would give 0.
  struct Case {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {2.5, 2, "2.5"},          {2.0, 2, "2"},          {-45.0, 2, "-45"},
      {0.50196, 3, "0.502"},    {1.0, 3, "1"},          {0.0, 3, "0"},
      {-0.001, 2, "0"},         {-0.0, 0, "0"},         {-249.75, 1, "-249.8"},
      {0.05, 1, "0.1"},         {-310.4, 0, "-310"},    {123.456789, 6, "123.456789"},
      {0.000001, 6, "0.000001"}, {1007.5, 0, "1008"},   {-0.5, 0, "-1"},
      {12.3, 9, "12.3"},        {1e20, 2, "100000000000000000000"},
  };
  for (const auto& c : cases) {
    // The leading x shows that the text is appended and does not replace what is there.
    std::string out = "x";
    AppendShortNumber(out, c.value, c.decimals);
    EXPECT_EQ(out, std::string("x") + c.text) << c.value << " to " << c.decimals;
  }
  std::string out;
  // The smallest 64-bit value is written as a subtraction because its magnitude does not fit a
  // long long literal.
  AppendInteger(out, -9223372036854775807LL - 1);
  AppendInteger(out, 0);
  EXPECT_EQ(out, "-92233720368547758080");
}

TEST(NumberText, DecimalPointIgnoresTheProcessLocale) {
  // A locale with a decimal comma, when the machine has one; the "C" fallback still checks the format.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string it returned.
  const std::string saved = old ? old : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  EXPECT_EQ(FloatToAnsiStr(0.5L), "0.5");
  EXPECT_EQ(FloatToFixed(0.50196L, 3), "0.502");
  EXPECT_EQ(FloatToFixed(-45.0L, 2), "-45.00");
  EXPECT_EQ(FloatToFixed(-0.0001L, 3), "0.000");
  std::string shortForm;
  AppendShortNumber(shortForm, -12.25, 2);
  EXPECT_EQ(shortForm, "-12.25");
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(CodePage, Windows1252RoundTrip) {
  EXPECT_EQ(WideToAnsi(u"A\u20AC\u00E9\u0152"), "A\x80\xE9\x8C");
  // The emoji is two UTF-16 units but gives one question mark.
  EXPECT_EQ(WideToAnsi(u"\u4E2D\U0001F600"), "??");
  EXPECT_EQ(AnsiToWide("\x80\x81\xFF"), u"\u20AC\u0081\u00FF");
  EXPECT_EQ(Utf8ToWide("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), u"\u00E9\u20AC\U0001F600");
  // An overlong sequence is not decoded; each of the three bytes becomes its own replacement
  // character.
  EXPECT_EQ(Utf8ToWide("\xC0\xAF\xFF"), u"\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(WideToUtf8(u"\u00E9\U0001F600"), "\xC3\xA9\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace folium
