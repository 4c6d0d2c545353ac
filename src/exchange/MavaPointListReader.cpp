/*
 * Reads and writes two plain texts of points: curves under a unit line, and a bare list of
 * coordinates. The curve reader works line by line, gathers points into the curve under way and
 * files it at an empty line, at EOF or at the end of the text; a bad point stops it. The
 * coordinate reader instead skips lines it cannot use. Both writers share one routine for a
 * point's line, so their number format stays the same.
 */
#include "exchange/MavaPointListReader.h"

#include <charconv>
#include <cmath>
#include <exception>

#include "foundation/MavaBaseUnitText.h"

namespace {

constexpr double Foot = 0.304801;

// Tabs become blanks, the line is trimmed and taken in upper case.
std::string CleanLine(std::string_view Line) {
  std::string s(Line);
  for (char& c : s) {
    if (c == '\t' || c == '\r') c = ' ';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  const std::size_t b = s.find_first_not_of(' ');
  // A line of blanks comes back empty, which ReadPointList takes as the end of a curve.
  if (b == std::string::npos) return {};
  const std::size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

void AppendNumber(std::string& Out, double V) {
  char b[32];
  // The shortest form of a double takes at most 24 characters, so the buffer suffices and the
  // result code needs no test.
  const auto r = std::to_chars(b, b + sizeof b, V);
  Out.append(b, r.ptr);
}

}  // namespace

std::string_view WithoutByteOrderMark(std::string_view Text) {
  return Text.substr(0, 3) == "\xEF\xBB\xBF" ? Text.substr(3) : Text;
}

TMavaPointList ReadPointList(std::string_view Text) {
  Text = WithoutByteOrderMark(Text);
  TMavaPointList List;
  std::vector<T3DCoordinate> curve;
  auto EndCurve = [&] {
    // A lone point is dropped here, and several empty lines in a row add no curve. The clear below
    // also brings the moved-from vector back to a known empty state.
    if (curve.size() >= 2) List.Curves.push_back(std::move(curve));
    curve.clear();
  };
  double factor = 1.0;
  std::int32_t lineNumber = 0;
  std::size_t p = 0;
  // The second condition lets an empty text through once, so that its missing unit is reported as
  // UnitValid false.
  while (p < Text.size() || lineNumber == 0) {
    const std::size_t eol = Text.find('\n', p);
    const std::string_view raw = Text.substr(p, eol == std::string_view::npos ? std::string_view::npos : eol - p);
    p = eol == std::string_view::npos ? Text.size() : eol + 1;
    ++lineNumber;
    std::string line = CleanLine(raw);
    if (lineNumber == 1) {
      std::int32_t unit = -1;
      const auto r = std::from_chars(line.data(), line.data() + line.size(), unit);
      // The number must fill the whole line: "1" selects feet, but "1 ft" is invalid and reads as
      // metres.
      List.UnitValid = r.ec == std::errc() && r.ptr == line.data() + line.size() && (unit == 0 || unit == 1);
      List.Unit = List.UnitValid ? unit : 0;
      factor = List.Unit == 1 ? Foot : 1.0;
      if (p >= Text.size()) break;
      continue;
    }
    if (line.empty()) {
      EndCurve();
      continue;
    }
    if (line == "EOF") break;
    try {
      T3DCoordinate P;
      P.X = factor * ReadFloatFromLine(lineNumber - 1, line);
      P.Y = factor * ReadFloatFromLine(lineNumber - 1, line);
      P.Z = factor * ReadFloatFromLine(lineNumber - 1, line);
      curve.push_back(P);
    } catch (const std::exception&) {
      List.ErrorLine = lineNumber;
      curve.clear();
      return List;
    }
  }
  // Files the last curve, which needs no empty line after it.
  EndCurve();
  return List;
}

// One point a line, "x y z", as both lists are read back.
static void AppendPointLine(std::string& out, const T3DCoordinate& P) {
  AppendNumber(out, P.X);
  out += ' ';
  AppendNumber(out, P.Y);
  out += ' ';
  AppendNumber(out, P.Z);
  out += "\r\n";
}

std::string WritePointList(const std::vector<std::vector<T3DCoordinate>>& Curves) {
  std::string out = "0\r\n";
  for (std::size_t c = 0; c < Curves.size(); ++c) {
    // The empty line goes between curves; without it the reader would join them into one.
    if (c > 0) out += "\r\n";
    for (const T3DCoordinate& P : Curves[c]) {
      AppendPointLine(out, P);
    }
  }
  out += "EOF\r\n";
  return out;
}

std::vector<T3DCoordinate> ReadCoordinateLines(std::string_view Text) {
  Text = WithoutByteOrderMark(Text);
  std::vector<T3DCoordinate> points;
  std::vector<std::string> fields;
  std::size_t p = 0;
  while (p < Text.size()) {
    const std::size_t eol = Text.find('\n', p);
    std::string line(Text.substr(p, eol == std::string_view::npos ? std::string_view::npos : eol - p));
    p = eol == std::string_view::npos ? Text.size() : eol + 1;
    for (char& c : line)
      if (c == '\t' || c == '\r') c = ' ';
    int count = 0;
    SplitText(" ", line, fields, count);
    // Must come before the fields are indexed; an empty line leaves here too.
    if (fields.size() < 3) continue;
    T3DCoordinate P;
    if (!TextToFloat(fields[0], false, P.X) || !TextToFloat(fields[1], false, P.Y) ||
        !TextToFloat(fields[2], false, P.Z) || !std::isfinite(P.X) || !std::isfinite(P.Y) || !std::isfinite(P.Z))
      continue;
    points.push_back(P);
  }
  return points;
}

std::string WriteCoordinateLines(const std::vector<T3DCoordinate>& Points) {
  std::string out;
  for (const T3DCoordinate& P : Points) {
    AppendPointLine(out, P);
  }
  return out;
}
