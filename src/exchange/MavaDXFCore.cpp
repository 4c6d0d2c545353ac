/*
 * Converts between the program's values and the lines of an ASCII DXF file. For reading,
 * TDXFLines::Assign cuts a buffer into views, DXFNextPair or DXFReadPair takes a code and a value
 * at an index, and the DXFParse functions turn texts into numbers, reporting failure through their
 * return value. For writing, the number methods of TDXFWriter format into a stack buffer and hand
 * the text to Group, which appends to one output string. The remaining functions look up versions
 * and colours, clean names and compute entity axes and corner tests. Views into a TDXFLines hold
 * only until it is assigned again or destroyed.
 */
#include "exchange/MavaDXFCore.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

struct TDXFVersionText {
  const char* Text;
  const char* Name;
};
// The enumerator is used directly as the index, so the rows must stay in the order of TDXFVersion,
// and a new version needs its row at the matching place.
constexpr std::array<TDXFVersionText, DXFVersionCount> kVersions = {{
    {"AC1009", "Autocad DXF R12"},
    {"AC1012", "Autocad DXF R13"},
    {"AC1014", "Autocad DXF R14"},
    {"AC1015", "Autocad DXF 2000/2002"},
    {"AC1018", "Autocad DXF 2004/2005/2006"},
    {"AC1021", "Autocad DXF 2007/2008/2009"},
    {"AC1024", "Autocad DXF 2010/2011/2012"},
    {"AC1027", "Autocad DXF 2013/2014"},
    {"AC1032", "Autocad DXF 2018"},
}};

// Entries 1 to 255 as 0xRRGGBB. Close to the published colour index but not
// equal to it; these values are the ones the program has always used.
constexpr std::array<std::uint32_t, 255> kPalette = {
    0xFE0000, 0xFFFF01, 0x00FF03, 0x00FFFF, 0x0100FE, 0xFF00FE, 0xFFFFFF, 0x808080, 0xC0C0C0, 0xFE0000,
    0xFF7E7C, 0xD00000, 0xCC6566, 0x990100, 0x984C4C, 0x800001, 0x7C4040, 0x4E0000, 0x4C2526, 0xFF3F00,
    0xFF9E81, 0xCD3301, 0xCC7E67, 0x9A2601, 0x985F4C, 0x801F00, 0x7F5040, 0x4C1300, 0x4D2F27, 0xFD8000,
    0xFFBF82, 0xCD6600, 0xCC9866, 0x994B00, 0x99724B, 0x803E01, 0x7E5F42, 0x4A2602, 0x4E3924, 0xFEBF00,
    0xFFDE82, 0xCC9900, 0xCCB267, 0x987300, 0x98854B, 0x806000, 0x806E40, 0x4D3900, 0x4C4326, 0xFDFD00,
    0xFFFE7F, 0xCDCD00, 0xCBCC66, 0x999B00, 0x9A984B, 0x7F8100, 0x807F3F, 0x4D4B00, 0x4C4D25, 0xC1FD05,
    0xE0FE82, 0x96CE00, 0xB2CD64, 0x729900, 0x86984E, 0x5F7F00, 0x6F7F40, 0x384D00, 0x424C27, 0x7DFF05,
    0xC0FE7F, 0x66CC00, 0x99CC65, 0x4D9A00, 0x719A4C, 0x3E7F00, 0x607F3C, 0x264C01, 0x384D26, 0x3EFF00,
    0xA0FF81, 0x31CC02, 0x7FCB67, 0x279800, 0x5F994C, 0x1D7F04, 0x3E8040, 0x154A04, 0x314B26, 0x03FE01,
    0x7EFF81, 0x00CE00, 0x64CD66, 0x029900, 0x4C994B, 0x017F04, 0x64CD66, 0x004D01, 0x264C25, 0x00FF3F,
    0x7EFFA0, 0x00CE32, 0x66CC82, 0x009925, 0x4B9860, 0x007F1E, 0x3F7F4D, 0x014C13, 0x254C2F, 0x03FE7D,
    0x7EFEC1, 0x01CB65, 0x68CC96, 0x039749, 0x4E9970, 0x017F3F, 0x3F7E61, 0x004D26, 0x254C39, 0x03FEBB,
    0x7EFFDE, 0x00CC99, 0x65CDB4, 0x009A72, 0x4C9A84, 0x017E5E, 0x3F7F71, 0x014C37, 0x274B41, 0x01FFFC,
    0x7EFFFE, 0x04CACB, 0x66CCCE, 0x00999B, 0x4B999D, 0x007F82, 0x417E7F, 0x014B4C, 0x264C4D, 0x01BFF9,
    0x80DFFF, 0x009ACA, 0x67B1CA, 0x007297, 0x4B8599, 0x005F7F, 0x406E7E, 0x003A4C, 0x26424D, 0x0081FF,
    0x7EC0FD, 0x0066CD, 0x659ACC, 0x024B9A, 0x4E7197, 0x003F7F, 0x405F7E, 0x02254D, 0x26384C, 0x003FFF,
    0x7EA0FA, 0x0035CA, 0x657FCA, 0x002799, 0x4C5F99, 0x021E7F, 0x3F507E, 0x00144E, 0x25304E, 0x0001FE,
    0x807FFF, 0x0000CE, 0x6567CC, 0x020098, 0x4D4C98, 0x00007F, 0x3F3F7F, 0x02004E, 0x26264C, 0x3F00FE,
    0xA17EFC, 0x3400CF, 0x7D67CC, 0x28009B, 0x5E4B9A, 0x1F007F, 0x4F3F7E, 0x14004C, 0x2E264B, 0x8200FF,
    0xC17EFF, 0x6601CB, 0x9767CB, 0x4C009B, 0x714C99, 0x3E007B, 0x5E3F82, 0x25004D, 0x38264E, 0xBC00FF,
    0xE17EFD, 0x9900CA, 0xB167CA, 0x700299, 0x854D98, 0x5D0180, 0x6E4281, 0x3A004C, 0x41274C, 0xFE01FC,
    0xFF7FFD, 0xCD00CE, 0xCC66CC, 0x9A0096, 0x974D9A, 0x7D007E, 0x7F3E80, 0x4C004D, 0x4C264D, 0xFF00BC,
    0xFC81DC, 0xCC0097, 0xCC66B0, 0x980172, 0x9A4D85, 0x80005F, 0x7E4071, 0x4A0138, 0x4E2543, 0xFC027D,
    0xFE80BF, 0xCD0065, 0xCA6796, 0x9A004D, 0x984C72, 0x7E0042, 0x7F405F, 0x4C0024, 0x4C2739, 0xFE003C,
    0xFF809E, 0xCC0033, 0xCA667E, 0x9B0026, 0x994C60, 0x80011E, 0x7E404F, 0x4B0014, 0x4D252E, 0x333333,
    0x5B5B5B, 0x848484, 0xADADAD, 0xD6D6D6, 0x000000, };

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

std::string_view Trim(std::string_view S) {
  while (!S.empty() && IsBlank(S.front())) S.remove_prefix(1);
  while (!S.empty() && IsBlank(S.back())) S.remove_suffix(1);
  return S;
}

}  // namespace

void DXFVersionString(TDXFVersion Version, std::string& Text) {
  if (static_cast<unsigned>(Version) < DXFVersionCount) Text = kVersions[Version].Text;
}
// Starts from an empty string, so an ordinal outside the enumeration gives an empty text here,
// while the other overload keeps what the caller had.
std::string DXFVersionString(TDXFVersion Version) {
  std::string s;
  DXFVersionString(Version, s);
  return s;
}
void DXFVersionName(TDXFVersion Version, std::string& Text) {
  if (static_cast<unsigned>(Version) < DXFVersionCount) Text = kVersions[Version].Name;
}
std::string DXFVersionName(TDXFVersion Version) {
  std::string s;
  DXFVersionName(Version, s);
  return s;
}
bool DXFVersionFromString(std::string_view Text, TDXFVersion& Version) {
  // Version is written only on a match; after false it still holds the caller's value.
  for (int i = 0; i < DXFVersionCount; ++i)
    if (Text == kVersions[static_cast<std::size_t>(i)].Text) {
      Version = static_cast<TDXFVersion>(i);
      return true;
    }
  return false;
}

std::string DXFGroupCodeStr(std::int32_t Code) {
  std::string s = std::to_string(Code);
  // The guard is needed because 3 - s.size() is unsigned and would wrap for a four-digit code such
  // as 1001.
  if (s.size() < 3) s.insert(0, 3 - s.size(), ' ');
  return s;
}

namespace {

// The handle's text in Buf (at least 9 characters).
std::string_view FormatHandle(char* Buf, std::int32_t Handle) {
  // The cast writes a negative handle as its 32-bit pattern, without a minus sign: -1 gives
  // FFFFFFFF, which DXFParseHandle reads back as -1. The digits come out in lower case, hence the
  // loop below.
  auto r = std::to_chars(Buf, Buf + 9, static_cast<std::uint32_t>(Handle), 16);
  for (char* p = Buf; p < r.ptr; ++p)
    if (*p >= 'a' && *p <= 'f') *p = static_cast<char>(*p - 'a' + 'A');
  return {Buf, static_cast<std::size_t>(r.ptr - Buf)};
}

// DXFRealStr's text in Buf (kRealBuffer characters), without a string of
// its own: the writer formats millions of them.
constexpr std::size_t kRealBuffer = 512;
std::string_view FormatReal(char* Buf, double Value, std::int32_t Decimals) {
  // At least one decimal guarantees a point in the text of a finite number, which the trimming of
  // zeros relies on. The largest double has 309 digits before the point, so with 17 decimals it
  // still fits kRealBuffer.
  Decimals = std::clamp(Decimals, 1, 17);
  auto r = std::to_chars(Buf, Buf + kRealBuffer, Value, std::chars_format::fixed, Decimals);
  if (r.ec != std::errc()) return "0.0";
  // With 4 decimals, 2.5 is first "2.5000" and is trimmed to "2.5"; 3 is first "3.0000" and stops
  // at "3.0", since the loop keeps the digit after the point.
  const char* end = r.ptr;
  const char* dot = std::find(static_cast<const char*>(Buf), end, '.');
  if (dot == end) return {Buf, static_cast<std::size_t>(end - Buf)};  // inf or nan, as the formatter gives them
  while (end > dot + 2 && end[-1] == '0') --end;
  // A value that rounds to zero is "0.0", not "-0.0".
  const char* start = Buf;
  const auto zero = [](char C) { return C == '0' || C == '.'; };
  // The test looks at the rounded text rather than at Value: -0.00004 with 4 decimals has become
  // "-0.0" here, and skipping its first character leaves "0.0".
  if (Buf[0] == '-' && std::all_of(static_cast<const char*>(Buf) + 1, end, zero)) ++start;
  return {start, static_cast<std::size_t>(end - start)};
}

}  // namespace

std::string DXFHandleStr(std::int32_t Handle) {
  char buf[16];
  return std::string(FormatHandle(buf, Handle));
}

std::string DXFRealStr(double Value, std::int32_t Decimals) {
  char buf[kRealBuffer];
  return std::string(FormatReal(buf, Value, Decimals));
}

// Works byte by byte and replaces what a table name may not hold: "Hull  A/B" gives "Hull_A_B".
// Different texts can give the same name, as "A/B" and "A:B" do, so a caller that needs unique
// names must check the results.
std::string DXFValidName(std::string_view Text) {
  // The characters drawing programs refuse in a table name, the double
  // quote among them (names are quoted in their own commands).
  static constexpr std::string_view kRefused = " \"*,/:;<=>?\\`|";
  std::string result;
  result.reserve(Text.size());
  for (std::size_t i = 0; i < Text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(Text[i]);
    if (c >= 0x80) {
      // One "?" per character: skip the continuation bytes of UTF-8.
      while (i + 1 < Text.size() && (static_cast<unsigned char>(Text[i + 1]) & 0xC0) == 0x80) ++i;
      // The question mark is itself in kRefused, so the character ends up as an underscore below.
      c = '?';
    }
    // A control character (a line break above all) would end the group's
    // line early and break the file.
    if (c < 0x20 || c == 0x7F || kRefused.find(static_cast<char>(c)) != std::string_view::npos) {
      // An underscore already in the text also absorbs a refused character after it: "A_/B" gives
      // "A_B". The reverse order does not fold: "A/_B" gives "A__B".
      if (result.empty() || result.back() != '_') result += '_';
    } else {
      result += static_cast<char>(c);
    }
  }
  if (result.empty()) result = "0";
  return result;
}

TColor ACIPaletteColor(std::int32_t Index) {
  // The indices 0 and 256, which DXF uses for "by block" and "by layer", have no entry of their
  // own and come out black like other values outside the palette.
  if (Index < 1 || Index > 255) return clBlack;
  const std::uint32_t rgb = kPalette[static_cast<std::size_t>(Index - 1)];
  // The palette keeps red in the high byte and TColor keeps it in the low one, so the two outer
  // bytes change places: entry 1, 0xFE0000, becomes 0x0000FE.
  return static_cast<TColor>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
}

std::int32_t NearestACIColor(TColor Color) {
  // Only the low three bytes count; whatever the top byte of Color holds is ignored.
  const int r = Color & 0xFF, g = (Color >> 8) & 0xFF, b = (Color >> 16) & 0xFF;
  double best = 1e30;
  std::int32_t result = 1;
  for (int i = 1; i <= 255; ++i) {
    const std::uint32_t rgb = kPalette[static_cast<std::size_t>(i - 1)];
    const double dr = r - static_cast<int>((rgb >> 16) & 0xFF);
    const double dg = g - static_cast<int>((rgb >> 8) & 0xFF);
    const double db = b - static_cast<int>(rgb & 0xFF);
    const double d = std::sqrt(dr * dr + dg * dg + db * db);
    // The strict comparison keeps the first of equal entries. Entries 1 and 10 are the same red,
    // so the colour of index 10 comes back as index 1.
    if (d < best) {
      best = d;
      result = i;
    }
  }
  return result;
}

namespace {
T3DCoordinate Cross(const T3DCoordinate& A, const T3DCoordinate& B) {
  return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
}
T3DCoordinate Unit(const T3DCoordinate& V) {
  const double l = std::sqrt(V.X * V.X + V.Y * V.Y + V.Z * V.Z);
  // A vector of no length is returned as it is, which lets ArbitraryAxisMatrix recognise a missing
  // direction.
  if (l <= 0.0) return V;
  return {V.X / l, V.Y / l, V.Z / l};
}
}  // namespace

TMavaTransformationMatrix ArbitraryAxisMatrix(const T3DCoordinate& N) {
  // The algorithm of the DXF reference, without a shortcut for directions
  // near +Z: a direction such as (0.03, 0, 0.9995) has a tilted x axis there,
  // and taking the identity for it would turn the entity by 90 degrees.
  TMavaTransformationMatrix m;
  IdentityMatrix(m);
  const T3DCoordinate az = Unit(N);
  // A zero normal gives no plane to turn into, so the identity leaves the coordinates unchanged.
  if (az.X * az.X + az.Y * az.Y + az.Z * az.Z <= 0.0) return m;
  constexpr double kLimit = 1.0 / 64.0;
  // The helper axis must not be nearly parallel to the normal, or the cross product below would
  // vanish; close to the Z axis, Y is taken instead of Z. For N = (0, 0, -1) this gives ax = (-1,
  // 0, 0) and ay = (0, 1, 0), so a mirrored entity has its x reversed.
  const T3DCoordinate w = (std::fabs(az.X) < kLimit && std::fabs(az.Y) < kLimit) ? T3DCoordinate{0, 1, 0}
                                                                                   : T3DCoordinate{0, 0, 1};
  // The order of the factors makes ax, ay and az a right-handed set. Here Unit is essential, since
  // w is generally not perpendicular to az and the product is then shorter than 1.
  const T3DCoordinate ax = Unit(Cross(w, az));
  const T3DCoordinate ay = Unit(Cross(az, ax));
  const T3DCoordinate axes[3] = {ax, ay, az};
  // The second index of M selects the axis and the first its component; the other elements keep
  // their identity values.
  for (int c = 0; c < 3; ++c) {
    m.M[0][c] = axes[c].X;
    m.M[1][c] = axes[c].Y;
    m.M[2][c] = axes[c].Z;
  }
  return m;
}

bool IsKnuckle3D(const T3DCoordinate& A, const T3DCoordinate& B, const T3DCoordinate& C, double CosineLimit) {
  const T3DCoordinate u{B.X - A.X, B.Y - A.Y, B.Z - A.Z}, v{C.X - B.X, C.Y - B.Y, C.Z - B.Z};
  const double lu = std::sqrt(u.X * u.X + u.Y * u.Y + u.Z * u.Z);
  const double lv = std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
  // Coincident or nearly coincident points have no usable direction, and the division below needs
  // a product above zero.
  if (lu * lv <= 1e-6) return false;
  // A smaller cosine means a sharper turn. With a limit of 0.9, a turn of 30 degrees (cosine 0.87)
  // is a knuckle and one of 20 degrees (0.94) is not.
  return CosineLimit > std::fabs(u.X * v.X + u.Y * v.Y + u.Z * v.Z) / (lu * lv);
}
bool IsKnuckle2D(const T2DCoordinate& A, const T2DCoordinate& B, const T2DCoordinate& C, double CosineLimit) {
  return IsKnuckle3D({A.X, A.Y, 0.0}, {B.X, B.Y, 0.0}, {C.X, C.Y, 0.0}, CosineLimit);
}

void AddUnsupportedName(TDXFNameList* List, std::string_view Name) {
  if (!List) return;
  std::string n(Name);
  // Raises only a to z, independent of the locale, so the bytes of other characters keep their
  // values.
  for (char& c : n)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  List->insert(std::move(n));
}

void TDXFLines::Assign(std::string Bytes) {
  // The buffer must be in its final place before the first view is made, since the views point
  // into it. Those of an earlier Assign are void from here on.
  FBuffer = std::move(Bytes);
  FLines.clear();
  const char* data = FBuffer.data();
  const std::size_t size = FBuffer.size();
  // A UTF-8 byte-order mark, which some writers put first, is no part of
  // the first group code.
  std::size_t start = FBuffer.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  for (std::size_t i = start; i < size; ++i) {
    const char c = data[i];
    if (c != '\n' && c != '\r') continue;
    FLines.emplace_back(data + start, i - start);
    // Skipping the LF counts CR LF as one line end. Otherwise an empty line would follow each line
    // and the pairing of codes and values would be lost.
    if (c == '\r' && i + 1 < size && data[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Keeps a last line that has no line end. Text that does end in one gets no extra empty line,
  // whereas empty lines in between are kept, as they may be empty values.
  if (start < size) FLines.emplace_back(data + start, size - start);
}

bool DXFParseGroupCode(std::string_view Text, std::int32_t& Code) {
  while (!Text.empty() && IsBlank(Text.front())) Text.remove_prefix(1);
  if (Text.empty()) {
    Code = 0;
    return true;
  }
  if (Text.front() == '+') Text.remove_prefix(1);
  // Code is filled directly, so it can change even when the result is false: "62 " sets 62 and
  // then fails on the trailing blank. Use Code only after true.
  auto r = std::from_chars(Text.data(), Text.data() + Text.size(), Code);
  return r.ec == std::errc() && r.ptr == Text.data() + Text.size();
}

bool DXFParseInteger(std::string_view Text, std::int32_t& Value) {
  Text = Trim(Text);
  if (Text.empty()) {
    Value = 0;
    return true;
  }
  // from_chars takes a minus sign but no plus sign, so the plus is removed first.
  if (Text.front() == '+') Text.remove_prefix(1);
  std::int32_t v = 0;
  auto r = std::from_chars(Text.data(), Text.data() + Text.size(), v);
  // The whole text must be used up, so "12.0" is no integer. The result goes through v, which
  // leaves Value untouched on failure.
  if (r.ec != std::errc() || r.ptr != Text.data() + Text.size()) return false;
  Value = v;
  return true;
}

bool DXFParseHandle(std::string_view Text, std::int32_t& Value) {
  Text = Trim(Text);
  if (!Text.empty() && Text.front() == '$') Text.remove_prefix(1);
  // Eight hexadecimal digits are what 32 bits hold. The length is tested before parsing, so
  // leading zeros count too, and a text of nine digits fails even if its value is small.
  if (Text.empty() || Text.size() > 8) return false;
  std::uint32_t v = 0;
  auto r = std::from_chars(Text.data(), Text.data() + Text.size(), v, 16);
  if (r.ec != std::errc() || r.ptr != Text.data() + Text.size()) return false;
  Value = static_cast<std::int32_t>(v);
  return true;
}

bool DXFParseReal(std::string_view Text, double& Value) {
  Text = Trim(Text);
  if (Text.empty()) {
    Value = 0.0;
    return true;
  }
  char buf[128];
  // The text is copied because the view cannot be altered in place; 127 characters or more than
  // the buffer takes are not cut short, since a shortened number could have another value.
  if (Text.size() >= sizeof buf) return false;
  std::size_t n = 0;
  for (char c : Text) buf[n++] = c == ',' ? '.' : c;
  const char* first = buf;
  if (*first == '+') ++first;
  double v = 0.0;
  auto r = std::from_chars(first, buf + n, v);
  // Only one separator can be used up: "1,234.5" has become "1.234.5", where parsing stops at the
  // second point and the function returns false with Value unchanged.
  if (r.ec != std::errc() || r.ptr != buf + n) return false;
  Value = v;
  return true;
}

bool DXFReadPair(const TDXFLines& Lines, std::int32_t Index, std::int32_t& Code, std::string& Value,
                 std::int32_t Expected) {
  Value.clear();
  if (Index < 1 || Index > Lines.Count()) return false;
  if (!DXFParseGroupCode(Lines.Line(Index), Code)) return false;
  const bool hasValue = Index + 1 <= Lines.Count();
  if (!hasValue) return false;
  // A comment passes whatever code was expected, so a caller must look at Code even after true.
  // After a mismatch Code still tells what was found, while Value is empty.
  if (Code == Expected || Code == 999 || Expected == -1) {
    const std::string_view v = Trim(Lines.Line(Index + 1));
    Value.assign(v);
    for (char& c : Value)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return true;
  }
  return false;
}

bool DXFNextPair(const TDXFLines& Lines, std::int32_t& Index, std::int32_t& Code, std::string_view& Value) {
  if (Index < 1 || Index > Lines.Count()) return false;
  const bool ok = DXFParseGroupCode(Lines.Line(Index), Code);
  // Moves on before the result is examined, so a caller that continues after a bad code line does
  // not meet it again. A failure here advances by one line, a complete pair by two: from 1 to 3.
  ++Index;
  if (!ok || Index > Lines.Count()) return false;
  Value = Lines.Line(Index);
  ++Index;
  return true;
}

void TDXFWriter::Group(std::int32_t Code, std::string_view Value) {
  // The code line and its CR LF in one piece, then the value and its own.
  char buf[24];
  char* p = buf;
  // The common codes are written digit by digit, with 62 giving " 62" and 5 giving "  5". Other
  // codes, such as 1001 or a negative one, take the general path, padded to the same width of
  // three.
  if (Code >= 0 && Code < 1000) {
    *p++ = Code >= 100 ? static_cast<char>('0' + Code / 100) : ' ';
    *p++ = Code >= 10 ? static_cast<char>('0' + Code / 10 % 10) : ' ';
    *p++ = static_cast<char>('0' + Code % 10);
  } else {
    char digits[16];
    const auto r = std::to_chars(digits, digits + sizeof digits, Code);
    const auto n = static_cast<std::size_t>(r.ptr - digits);
    for (std::size_t k = n; k < 3; ++k) *p++ = ' ';
    std::memcpy(p, digits, n);
    p += n;
  }
  *p++ = '\r';
  *p++ = '\n';
  FOut.append(buf, static_cast<std::size_t>(p - buf));
  // Value is written unchanged, so it must hold no line break, or every later code and value would
  // be out of step.
  FOut.append(Value);
  FOut.append("\r\n", 2);
}

void TDXFWriter::Integer(std::int32_t Code, std::int64_t Value) {
  // The longest 64-bit number takes 20 characters with its sign, so the conversion always fits.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, Value);
  Group(Code, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

void TDXFWriter::Real(std::int32_t Code, double Value, std::int32_t Decimals) {
  char buf[kRealBuffer];
  // The view may point into buf, which is sound because Group copies the text before this method
  // returns.
  Group(Code, FormatReal(buf, Value, Decimals));
}

void TDXFWriter::Handle(std::int32_t Code, std::int32_t Value) {
  char buf[16];
  Group(Code, FormatHandle(buf, Value));
}

// Point(10, P) with P = (1, 2.5, 0) writes group 10 with "1.0", group 20 with "2.5" and group 30
// with "0.0"; a start at 11 gives 11, 21 and 31.
void TDXFWriter::Point(std::int32_t Code, const T3DCoordinate& P) {
  Real(Code, P.X, 6);
  Real(Code + 10, P.Y, 6);
  Real(Code + 20, P.Z, 6);
}

void TDXFWriter::Point2D(std::int32_t Code, const T2DCoordinate& P) {
  Real(Code, P.X, 6);
  Real(Code + 10, P.Y, 6);
}

// Writes a single line, so the caller must keep code and value lines alternating, normally by
// calling it twice for a group.
void TDXFWriter::Line(std::string_view Text) {
  FOut.append(Text);
  FOut.append("\r\n", 2);
}
