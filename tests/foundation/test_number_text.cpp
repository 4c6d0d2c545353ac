/*
 * Fixes how numbers become text and text becomes numbers, along with string helpers for splitting,
 * padding and edit distance. Tables of inputs are run through a function, with rows that pin a
 * rounding, separator or failure case. The text converters return success as a bool and the value
 * through a reference; their flag decides whether a failure also shows a dialog, which
 * TDialogRecorder counts.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/MavaBaseUnitText.h"
#include "support/RecordingDialogs.h"

TEST(NumberText, FixedNotation) {
  // Rounding runs in two steps: first to precision significant digits, then to digits decimals.
  // 0.1 + 0.2 becomes 0.300000000000000 at 15 digits and is then filled with zeros to 18 decimals.
  // 123456789012345 just fits 15 digits; 1e20 does not and switches to an exponent, where digits
  // adds no zeros.
  struct { double v; int precision, digits; char sep; const char* text; } cases[] = {
      {2.5, 15, 2, '.', "2.50"},
      {2.5, 15, 0, '.', "3"},            // halves away from zero on the decimal digits
      {-2.5, 15, 0, '.', "-3"},
      {0.125, 15, 2, '.', "0.13"},
      {2.675, 15, 2, '.', "2.68"},       // 2.67499999... reads 2.67500000000000 at 15 digits
      {9.9999, 15, 2, ',', "10,00"},
      {-0.0001, 15, 2, '.', "0.00"},     // no "-0.00"
      {0.0, 15, 3, '.', "0.000"},
      {0.1 + 0.2, 15, 18, '.', "0.300000000000000000"},
      {123456789012345.0, 15, 1, '.', "123456789012345.0"},
      {1e20, 15, 2, '.', "1E20"},
      {-1.5e20, 15, 2, ',', "-1,5E20"},
      {1234.5, 7, 2, '.', "1234.50"},
  };
  for (auto c : cases)
    EXPECT_EQ(FloatToStrFixed(c.v, c.precision, c.digits, c.sep), c.text) << c.v << " " << c.digits;
  EXPECT_EQ(FloatToStrFixed(std::numeric_limits<double>::quiet_NaN(), 15, 2), "NAN");
  EXPECT_EQ(FloatToStrFixed(-std::numeric_limits<double>::infinity(), 15, 2), "-INF");
}

TEST(NumberText, FloatToDecAndAutoDecimals) {
  // -1 asks for the automatic number of decimals, limited by the third argument: 1234.5678 gets
  // one, 0.001234 gets three.
  EXPECT_EQ(FloatToDec(1234.5678, -1, 3, '.'), "1234.6");
  EXPECT_EQ(FloatToDec(0.001234, -1, 3, '.'), "0.001");
  EXPECT_EQ(FloatToDec(2.5, 2, 3, '.'), "2.50");
  EXPECT_EQ(FloatToDec(2.5, 2, 3, ','), "2,50");
  EXPECT_EQ(FloatToDec(12.0, -1, 1, '.'), "12.0");  // the maximum caps the automatic choice
  EXPECT_EQ(FloatToDec(12.0, 4, 1, '.'), "12.0000");  // and is ignored otherwise
  // The limits sit slightly below the powers of ten: 99.9999 already gets two decimals like 100,
  // and 9999.9 gets none. The sign does not matter, so -150 gets two as well.
  struct { double v; int d; } cases[] = {{0, 3}, {1e-9, 3}, {12345, 0}, {99.99, 3}, {99.9999, 2}, {100, 2},
                                         {999.98, 2}, {999.99, 1}, {9999.7, 1}, {9999.9, 0}, {-150, 2}};
  for (auto c : cases) EXPECT_EQ(AutoDecimals(c.v), c.d) << c.v;
}

TEST(NumberText, TrimmedTextAndCoordinates) {
  EXPECT_EQ(FloatToTrimmedText(5, 2, '.'), "5.0");
  EXPECT_EQ(FloatToTrimmedText(1.25, 2, '.'), "1.25");
  EXPECT_EQ(FloatToTrimmedText(0, 3, '.'), "0.0");
  EXPECT_EQ(FloatToTrimmedText(0.5, 4, '.'), "0.50");
  EXPECT_EQ(FloatToTrimmedText(7.5, 0, '.'), "8");
  EXPECT_EQ(FloatToTrimmedText(1e20, 2, '.'), "1E20");  // the exponent keeps its zeros
  EXPECT_EQ(CoordinateToText({1.0, 2.5, 0.0}, 3, '.'), "1.000 2.500 0.000");
}

TEST(NumberText, FormatNumberText) {
  // A separator of '\0' means the current one. A whole number is given three decimals, 1.23456789
  // is rounded to seven, and text that is not a number stays as it is.
  struct { const char* in; char sep; char current; const char* out; } cases[] = {
      {"2", '\0', '.', "2.000"},
      {"1,25", '\0', '.', "1.25"},
      {"1.23456789", '\0', '.', "1.2345679"},
      {"1,5", '\0', ',', "1,5"},     // already formatted with the current separator
      {"2", '\0', ',', "2,000"},
      {"abc", '\0', '.', "abc"},
      {"1.5x", '\0', '.', "1.5x"},
      {"1.5", ',', '.', "1,5"},
      {"1.5", '.', '.', "1.5"},
      {"", '\0', '.', ""},
  };
  for (auto c : cases) {
    std::string s = c.in;
    FormatNumberText(s, c.sep, c.current);
    EXPECT_EQ(s, c.out) << c.in;
  }
}

TEST(NumberText, TextToFloat) {
  for (char current : {'.', ','}) {
    TDialogRecorder rec;
    double v = -1;
    // v must become 0 on failure, not keep the value of the row before. Empty or blank text
    // succeeds as 0, while overflow, infinity and hexadecimal fail.
    struct { const char* in; bool ok; double value; } cases[] = {
        {" 12.5 ", true, 12.5}, {"12,5", true, 12.5}, {"", true, 0}, {"   ", true, 0}, {"-1e3", true, -1000},
        {"+.5", true, 0.5}, {"12.5.1", false, 0}, {"1,000.5", false, 0}, {"inf", false, 0}, {"1e999", false, 0},
        {"0x10", false, 0}};
    for (auto c : cases) {
      EXPECT_EQ(TextToFloat(c.in, false, v, current), c.ok) << c.in;
      EXPECT_EQ(v, c.value) << c.in;
    }
    EXPECT_EQ(rec.Count(), 0u);
    EXPECT_FALSE(TextToFloat("1,000.5", true, v, current));
    ASSERT_EQ(rec.Count(), 1u);
    // The message shows the text after its comma was turned into a point, whichever separator is
    // current.
    EXPECT_EQ(rec.Messages()[0].Text, "Invalid value: 1.000.5");
    EXPECT_EQ(rec.Messages()[0].Kind, mtError);
    EXPECT_EQ(rec.Messages()[0].Buttons, mbOK);
  }
  // With a separator other than "." or "," commas are not converted.
  double v = 0;
  EXPECT_FALSE(TextToFloat("12,5", false, v, ';'));
}

TEST(NumberText, Integers) {
  TDialogRecorder rec;
  std::int32_t v = -1;
  // One past the largest 32-bit value fails instead of wrapping. Unlike the hexadecimal reader
  // below, this one accepts empty text as 0 and rejects a trailing blank.
  struct { const char* in; bool ok; std::int32_t value; } dec[] = {
      {"", true, 0}, {"42", true, 42}, {"-7", true, -7}, {"$FF", true, 255}, {"12a", false, 0},
      {"2147483647", true, 2147483647}, {"2147483648", false, 0}, {"-2147483648", true, INT32_MIN}, {"12 ", false, 0}};
  for (auto c : dec) {
    EXPECT_EQ(TextToInteger(c.in, false, v), c.ok) << c.in;
    EXPECT_EQ(v, c.value) << c.in;
  }
  // FFFFFFFF is taken as a 32-bit pattern, which gives -1.
  struct { const char* in; bool ok; std::int32_t value; } hex[] = {
      {"FF", true, 255}, {"$FF", true, 255}, {" ff\t", true, 255}, {"", false, 0}, {"G1", false, 0}, {"FFFFFFFF", true, -1}};
  for (auto c : hex) {
    EXPECT_EQ(HexTextToInteger(c.in, false, v), c.ok) << c.in;
    EXPECT_EQ(v, c.value) << c.in;
  }
  EXPECT_EQ(rec.Count(), 0u);
  EXPECT_FALSE(HexTextToInteger("", true, v));
  EXPECT_FALSE(TextToInteger("x", true, v));
  ASSERT_EQ(rec.Count(), 2u);
  EXPECT_EQ(rec.Messages()[0].Text, "Invalid value");
}

TEST(NumberText, SizesAndStrings) {
  EXPECT_EQ(SizeToText(1023, '.'), "1023 b");
  EXPECT_EQ(SizeToText(1024, '.'), "1.00 Kb");
  EXPECT_EQ(SizeToText(1536, ','), "1,50 Kb");
  // The unit is chosen before rounding: 1048575 is below 1048576, so 1023.999 Kb is shown as
  // 1024.00 Kb.
  EXPECT_EQ(SizeToText(1048575, '.'), "1024.00 Kb");
  EXPECT_EQ(SizeToText(1048576, '.'), "1.00 Mb");
  EXPECT_EQ(SizeToText(1073741824LL * 3, '.'), "3.00 Gb");

  std::vector<std::string> parts;
  int count = -1;
  // Empty pieces are dropped, so the doubled and the final separator add nothing. parts is reused
  // below, so each call must replace its contents.
  SplitText(";", "a;;b;", parts, count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(parts, (std::vector<std::string>{"a", "b"}));
  SplitText("--", "--x--y", parts, count);
  EXPECT_EQ(parts, (std::vector<std::string>{"x", "y"}));
  SplitText(";", "", parts, count);
  EXPECT_EQ(count, 0);

  EXPECT_EQ(PadText("7", 3, '0'), "007");
  EXPECT_EQ(PadRight("ab", 4), "ab  ");
  EXPECT_EQ(PadText("1234", 3, '0'), "1234");
  EXPECT_EQ(PadRight("abcde", 4), "abcde");
  EXPECT_EQ(CapitalizeFirst("hELLO wORLD"), "Hello world");
  EXPECT_EQ(CapitalizeFirst(""), "");

  // Counts single insertions, deletions and replacements: kitten to sitting replaces k and e and
  // appends g, which makes 3. Letter case counts as a difference.
  struct { const char* s; const char* t; int d; } dist[] = {
      {"flaw", "lawn", 2}, {"abc", "abc", 0}, {"", "abc", 3}, {"abc", "", 3}, {"Abc", "abc", 1}, {"kitten", "sitting", 3}};
  for (auto c : dist) EXPECT_EQ(TextDistance(c.s, c.t), c.d) << c.s << "/" << c.t;
}

TEST(NumberText, TimeStampIsDigitsAndUnique) {
  const std::string a = TimeStampText(), b = TimeStampText();
  EXPECT_NE(a, b);
  EXPECT_GE(a.size(), 6u);
  EXPECT_EQ(a.find_first_not_of("0123456789"), std::string::npos) << a;
  EXPECT_EQ(a[0], '4');  // days since 1899 lie between 40000 and 49999 until 2036
}

TEST(NumberText, ReadFloatFromLine) {
  std::string line = "  1,5 2.25 x";
  // The number and the blanks around it are removed from line, so repeated calls walk along the
  // text.
  EXPECT_EQ(ReadFloatFromLine(6, line), 1.5);
  EXPECT_EQ(line, "2.25 x");
  EXPECT_EQ(ReadFloatFromLine(6, line), 2.25);
  EXPECT_EQ(line, "x");
  try {
    ReadFloatFromLine(6, line);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    // The first argument counts from zero, the message from one: 6 is reported as 7.
    EXPECT_STREQ(e.what(), "Invalid floating point value in linenr. 7");
  }
  line = "3";
  EXPECT_EQ(ReadFloatFromLine(0, line), 3.0);
  EXPECT_EQ(line, "");
}
