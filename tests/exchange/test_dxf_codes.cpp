// The text form of DXF files: group codes, handles, reals, names, colours,
// the reading rules of pairs and lines, and the arbitrary axis.
#include <gtest/gtest.h>

#include <cmath>

#include "exchange/MavaDXFCore.h"

namespace {

// Codes are padded on the left to three characters, the minus sign included, and a longer code
// such as 1001 is written in full. The writer puts code and value on separate lines, each ended by
// CR LF, and leaves the value unpadded.
TEST(DxfCodes, GroupCodeLinesAreRightAlignedInThreeCharacters) {
  const std::pair<int, const char*> cases[] = {{0, "  0"}, {5, "  5"}, {8, "  8"}, {10, " 10"},
                                               {62, " 62"}, {330, "330"}, {1001, "1001"}, {-5, " -5"}};
  for (const auto& [code, text] : cases) EXPECT_EQ(DXFGroupCodeStr(code), text) << code;
  TDXFWriter out;
  out.Group(62, "7");
  out.Integer(1070, 0);
  out.Real(40, 2.5);
  EXPECT_EQ(out.Text(), " 62\r\n7\r\n1070\r\n0\r\n 40\r\n2.5\r\n");
}

// 309 is 1 * 256 + 3 * 16 + 5, hence "135". Handles are written without leading zeros, while zero
// itself still gives one digit.
TEST(DxfCodes, HandlesAreUpperCaseHexWithoutBlanks) {
  EXPECT_EQ(DXFHandleStr(309), "135");
  EXPECT_EQ(DXFHandleStr(10), "A");
  EXPECT_EQ(DXFHandleStr(0), "0");
  EXPECT_EQ(DXFHandleStr(0x14C), "14C");
  // No trailing blank on any handle, also not on 34.
  EXPECT_EQ(DXFHandleStr(34), "22");
  std::int32_t h = 0;
  // Reading is more lenient than writing: blanks around the handle and lower case are accepted. A
  // character that is no hex digit, or an empty text, is refused.
  EXPECT_TRUE(DXFParseHandle(" 14c ", h));
  EXPECT_EQ(h, 0x14C);
  EXPECT_FALSE(DXFParseHandle("G1", h));
  EXPECT_FALSE(DXFParseHandle("", h));
}

TEST(DxfCodes, RealsKeepAtLeastOneDecimal) {
  struct {
    double Value;
    int Decimals;
    const char* Text;
  } const cases[] = {
      {1.0, 10, "1.0"},         {0.625, 10, "0.625"},   {-0.5, 10, "-0.5"},       {2.0, 10, "2.0"},
      {0.1234567, 6, "0.123457"}, {-3.5, 1, "-3.5"},    {0.0394, 10, "0.0394"},   {1000.0, 10, "1000.0"},
      {17.35746175670022, 10, "17.3574617567"},          {-1e-9, 6, "0.0"},        {1e-7, 10, "0.0000001"},
      {123456789012.25, 6, "123456789012.25"},
  };
  for (const auto& c : cases) EXPECT_EQ(DXFRealStr(c.Value, c.Decimals), c.Text) << c.Value;
}

TEST(DxfCodes, VersionTextsAndNames) {
  EXPECT_EQ(DXFVersionString(VAcad12), "AC1009");
  EXPECT_EQ(DXFVersionString(VAcad2013), "AC1027");
  EXPECT_EQ(DXFVersionName(VAcad14), "Autocad DXF R14");
  std::string keep = "kept";
  // The value 9 names no version, and this form then leaves the caller's string as it was.
  DXFVersionName(static_cast<TDXFVersion>(9), keep);
  EXPECT_EQ(keep, "kept");
  TDXFVersion v = VAcad12;
  EXPECT_TRUE(DXFVersionFromString("AC1024", v));
  EXPECT_EQ(v, VAcad2010);
  EXPECT_TRUE(DXFVersionFromString("AC1032", v));
  EXPECT_EQ(v, VAcad2018);
  // A code beyond the known ones is refused, and the comparison is case sensitive.
  EXPECT_FALSE(DXFVersionFromString("AC1033", v));
  EXPECT_FALSE(DXFVersionFromString("ac1009", v));
}

TEST(DxfCodes, PaletteAndNearestColour) {
  // TColor holds red in the lowest byte, then green, then blue, so rgb(0xFE, 0, 0) is 0x0000FE.
  auto rgb = [](int r, int g, int b) { return static_cast<TColor>(r | (g << 8) | (b << 16)); };
  EXPECT_EQ(ACIPaletteColor(1), rgb(0xFE, 0, 0));
  EXPECT_EQ(ACIPaletteColor(97), ACIPaletteColor(93));
  EXPECT_EQ(ACIPaletteColor(250), rgb(0x33, 0x33, 0x33));
  EXPECT_EQ(ACIPaletteColor(255), rgb(0, 0, 0));
  EXPECT_EQ(NearestACIColor(rgb(255, 0, 0)), 1);  // 1 and 10 are equal; the lower wins
  EXPECT_EQ(NearestACIColor(rgb(0, 0, 0)), 255);
  EXPECT_EQ(NearestACIColor(rgb(255, 255, 255)), 7);
  // Every entry maps back to itself, or to the first entry of the same colour.
  for (int i = 1; i <= 255; ++i) {
    // Compares colours instead of indexes, because the palette has duplicates: 93 and 97 are the
    // same colour, so 97 can't map back to itself. The second check then pins down that ties go to
    // the lower index.
    const int n = NearestACIColor(ACIPaletteColor(i));
    EXPECT_EQ(ACIPaletteColor(n), ACIPaletteColor(i)) << i;
    EXPECT_LE(n, i);
  }
}

// A run of characters that aren't allowed becomes a single underscore, so "a / b" gives "a_b", CR
// LF gives one underscore, and so do the two UTF-8 bytes of an accented letter. Underscores
// already in the name stay: "x__/y" keeps its two and the slash adds no third. An empty name
// becomes "0".
TEST(DxfCodes, ValidNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"Hull lines", "Hull_lines"}, {"a / b", "a_b"},  {"x__/y", "x__y"}, {"A<>B", "A_B"},
      {"  ", "_"},                  {"\xC3\xA9", "_"}, {"", "0"},         {"Deck-1.2", "Deck-1.2"},
      {"a|b`c\\d", "a_b_c_d"},   {"say \"q\"", "say_q_"},
      {"two\r\nlines\x07", "two_lines_"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(DXFValidName(in), out) << in;
}

TEST(DxfCodes, ReadingPairs) {
  TDXFLines lines(std::string("  10\r\n 1.5 \n 10 \n1\n999\nnote\n\n  x  \n  2\n"));
  ASSERT_EQ(lines.Count(), 9);
  std::int32_t code = -1;
  std::string value;
  // Leading blanks of a code are allowed, trailing ones are not.
  EXPECT_TRUE(DXFReadPair(lines, 1, code, value, 10));
  EXPECT_EQ(code, 10);
  EXPECT_EQ(value, "1.5");
  // The code here is " 10 ", and its trailing blank makes the pair fail although the number is the
  // expected one.
  EXPECT_FALSE(DXFReadPair(lines, 3, code, value, 10));
  // The last argument is the code the caller expects: 0 doesn't match the 10 that is there, while
  // -1 accepts whatever code is read.
  EXPECT_FALSE(DXFReadPair(lines, 1, code, value, 0));
  EXPECT_TRUE(DXFReadPair(lines, 1, code, value, -1));
  // A comment is read whatever code was expected; values trimmed, upper case.
  EXPECT_TRUE(DXFReadPair(lines, 5, code, value, 0));
  EXPECT_EQ(code, 999);
  EXPECT_EQ(value, "NOTE");
  // An empty code line counts as 0.
  EXPECT_TRUE(DXFReadPair(lines, 7, code, value, 0));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(value, "X");
  // The last line has no value line.
  EXPECT_FALSE(DXFReadPair(lines, 9, code, value, 2));
  EXPECT_FALSE(DXFReadPair(lines, 11, code, value, -1));

  std::int32_t index = 1;
  std::string_view raw;
  EXPECT_TRUE(DXFNextPair(lines, index, code, raw));
  EXPECT_EQ(raw, " 1.5 ");  // exactly as it stands
  EXPECT_EQ(index, 3);
  EXPECT_FALSE(DXFNextPair(lines, index, code, raw));
  EXPECT_EQ(index, 4);
  index = 7;
  EXPECT_TRUE(DXFNextPair(lines, index, code, raw));
  EXPECT_EQ(raw, "  x  ");
  // The pair before moved the index to 9, the last line, which has a code but no value.
  EXPECT_FALSE(DXFNextPair(lines, index, code, raw));
}

// LF, CR LF and a single CR each end a line. A line end at the close of the text doesn't open
// another, empty line, but an empty line in the middle is kept, since dropping it would shift
// codes and values against each other.
TEST(DxfCodes, LineEnds) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"0\nSECTION\n", {"0", "SECTION"}},
      {"0\r\nSECTION\r\n", {"0", "SECTION"}},
      {"0\rSECTION", {"0", "SECTION"}},
      {"0\r\n\r\nEOF", {"0", "", "EOF"}},
      {"", {}},
  };
  for (const auto& [bytes, expected] : cases) {
    TDXFLines lines{std::string(bytes)};
    std::vector<std::string> got;
    for (int i = 1; i <= lines.Count(); ++i) got.emplace_back(lines.Line(i));
    EXPECT_EQ(got, expected);
  }
}

TEST(DxfCodes, UnsupportedNamesSortedOnce) {
  TDXFNameList names;
  // Names are stored in upper case, so "hatch" and "HATCH" become one entry and five additions
  // leave four names.
  for (const char* n : {"hatch", "MTEXT", "HATCH", "ATTRIB", "zz"}) AddUnsupportedName(&names, n);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()),
            (std::vector<std::string>{"ATTRIB", "HATCH", "MTEXT", "ZZ"}));
  // A null list is allowed: callers that don't collect names pass nullptr.
  AddUnsupportedName(nullptr, "X");
}

// The arbitrary axis algorithm as the DXF reference states it, written out
// on its own.
T3DCoordinate ReferenceArbitraryAxis(const T3DCoordinate& N, const T3DCoordinate& P) {
  auto cross = [](const T3DCoordinate& a, const T3DCoordinate& b) {
    return T3DCoordinate{a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
  };
  auto unit = [](T3DCoordinate v) {
    const double l = std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
    return T3DCoordinate{v.X / l, v.Y / l, v.Z / l};
  };
  const T3DCoordinate az = unit(N);
  // Near the Z axis a cross product with Z would be almost zero and give no usable direction, so Y
  // is used there instead. For N = (0, 0, -1) this gives ax = (-1, 0, 0) and then ay = (0, 1, 0),
  // which takes (1, 2, 3) to (-1, 2, -3).
  const T3DCoordinate ax = (std::fabs(az.X) < 1.0 / 64 && std::fabs(az.Y) < 1.0 / 64)
                               ? unit(cross({0, 1, 0}, az))
                               : unit(cross({0, 0, 1}, az));
  const T3DCoordinate ay = unit(cross(az, ax));
  // ax, ay and az are the columns of the rotation: the point's X runs along ax, its Y along ay and
  // its Z along az.
  return {P.X * ax.X + P.Y * ay.X + P.Z * az.X, P.X * ax.Y + P.Y * ay.Y + P.Z * az.Y,
          P.X * ax.Z + P.Y * ay.Z + P.Z * az.Z};
}

TEST(DxfCodes, ArbitraryAxisFollowsTheReference) {
  auto apply = [](const T3DCoordinate& n, const T3DCoordinate& p) { return TransformPoint(ArbitraryAxisMatrix(n), p); };
  auto near = [](const T3DCoordinate& a, const T3DCoordinate& b) {
    return std::fabs(a.X - b.X) < 1e-12 && std::fabs(a.Y - b.Y) < 1e-12 && std::fabs(a.Z - b.Z) < 1e-12;
  };
  // Fixed points of the algorithm.
  EXPECT_TRUE(near(apply({0, 0, 1}, {1, 2, 3}), {1, 2, 3}));
  EXPECT_TRUE(near(apply({0, 0, -1}, {1, 2, 3}), {-1, 2, -3}));
  // For a normal along X, ax is Z cross X = (0, 1, 0) and ay is (0, 0, 1). The local X axis
  // therefore lands on world Y, and local Y on world Z.
  EXPECT_TRUE(near(apply({1, 0, 0}, {1, 0, 0}), {0, 1, 0}));
  EXPECT_TRUE(near(apply({1, 0, 0}, {0, 1, 0}), {0, 0, 1}));
  // Several directions, among them ones near +Z whose x axis is tilted and
  // ones just inside and outside the 1/64 limit.
  const T3DCoordinate directions[] = {{0, 1, 0},         {0, -1, 0},          {1, 1, 1},          {-2, 0.5, -3},
                                      {0.03, 0, 0.9995}, {0.01, 0.01, 0.9999}, {0.015, 0, -1},     {0.016, 0.0, -1},
                                      {0, 0, 5},         {-0.3, 0.8, 0.1}};
  // The unit vectors test one column of the matrix each, and the last probe tests their sum.
  const T3DCoordinate probes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2.5, -1, 4}};
  // The limit 1/64 is 0.015625. After scaling to unit length, 0.015 stays below it and 0.016
  // above, so these two normals take different branches. (0, 0, 5) checks that a normal needn't
  // have length 1.
  for (const auto& n : directions)
    for (const auto& p : probes)
      EXPECT_TRUE(near(apply(n, p), ReferenceArbitraryAxis(n, p))) << n.X << " " << n.Y << " " << n.Z;
}

TEST(DxfCodes, KnuckleTest) {
  // The limit is a cosine, about 0.7071. The right angle has cosine 0, which is below it, and the
  // slight turn has about 0.995, which is above it.
  const double limit = std::cos(45.0 * M_PI / 180.0);
  EXPECT_TRUE(IsKnuckle3D({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, limit));    // 90 degrees
  EXPECT_FALSE(IsKnuckle3D({0, 0, 0}, {1, 0, 0}, {2, 0.1, 0}, limit));  // slight turn
  EXPECT_FALSE(IsKnuckle3D({0, 0, 0}, {0, 0, 0}, {1, 1, 0}, limit));    // no length
  EXPECT_FALSE(IsKnuckle2D({0, 0}, {1, 0}, {1, 1}, 0.0));              // limit 0 never
}

}  // namespace
