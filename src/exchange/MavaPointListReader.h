#pragma once
// The point-list text of the chine import and of the surface fitted through
// curves: a unit identifier on the first line (0 metres, 1 feet), then one
// point per line (three numbers; a "," serves as decimal point unless a "."
// stands before it), an empty line between curves, and optionally a line
// "EOF" that ends the list.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/MavaBaseUnit.h"

struct TMavaPointList {
  // 0 metres, 1 feet; an identifier of any other value (or none) reads as
  // metres with UnitValid false.
  std::int32_t Unit = 0;
  bool UnitValid = true;
  // The curves of at least two points, in metres (feet multiplied by
  // 0.304801), in file order.
  std::vector<std::vector<T3DCoordinate>> Curves;
  // The line (the unit line is line 1) of a point that could not be read;
  // 0 when every line read. Reading stops there: the curves completed
  // before stay, the one under way is dropped.
  std::int32_t ErrorLine = 0;
};

// Text without the UTF-8 byte-order mark that editors on Windows put before
// a file's first line (the readers of this file and of the offsets table
// start from it, so that the mark is not taken for part of a number).
std::string_view WithoutByteOrderMark(std::string_view Text);

// Reads the text of a point-list file (line ends LF or CR LF). Bounded by
// the text: every curve and point comes from a line of its own.
TMavaPointList ReadPointList(std::string_view Text);

// The file text of Curves in metres (unit 0), with "." and the shortest
// digits that read back to the same numbers, CR LF line ends, and "EOF".
std::string WritePointList(const std::vector<std::vector<T3DCoordinate>>& Curves);

// The text of the coordinates import: one point per line, its first three
// blank- or tab-separated fields numbers as the project's decimal separator
// reads them (a "," also serves where that is the separator), any more
// fields ignored; a line with fewer fields, a field that is not a number or
// a number that is not finite is skipped. The points come in the file's
// order and in its (displayed) units.
std::vector<T3DCoordinate> ReadCoordinateLines(std::string_view Text);

// The text of Points for ReadCoordinateLines: "." and the shortest digits
// that read back to the same numbers, CR LF line ends.
std::string WriteCoordinateLines(const std::vector<T3DCoordinate>& Points);
