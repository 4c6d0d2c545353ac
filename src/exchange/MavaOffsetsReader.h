#pragma once
// The table-of-offsets text that the offsets export writes and that users
// type in the same layout: seven header lines that each start with an
// integer (waterlines W, stations S, then the flags for the deck line, the
// keel contour, the aft contour, the forward contour and the flat of
// bottom; a flag is on when it is exactly 1; the rest of a header line is a
// comment), three lines that start with length, beam and draught, the W
// waterline heights, the aft contour (when on: up to W values on one line,
// missing ones 0), S station rows (x, W half-breadths, then deck height and
// half-breadth, keel height, flat-of-bottom height and half-breadth as the
// flags say), and the forward contour like the aft one. Numbers are
// separated by blanks or line ends; "," serves as decimal point unless a
// "." stands before it, so a table written in a comma locale reads back.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TMavaOffsetsStation {
  double X = 0;
  std::vector<double> HalfBreadths;  // one per waterline
  double DeckHeight = 0, DeckHalfBreadth = 0;
  double KeelHeight = 0;
  double FlatHeight = 0, FlatHalfBreadth = 0;
};

// The values as the file holds them: display convention and length unit.
struct TMavaOffsetsTable {
  bool DeckLine = false, Contour = false, AftContour = false, ForwardContour = false, FlatOfBottom = false;
  double Length = 0, Beam = 0, Draft = 0;
  std::vector<double> Heights;         // W waterline heights
  std::vector<double> AftContourX;     // W values when AftContour, else empty
  std::vector<TMavaOffsetsStation> Stations;
  std::vector<double> ForwardContourX; // W values when ForwardContour, else empty
  std::int32_t Waterlines() const { return (std::int32_t)Heights.size(); }
  // Points per station row of the grid: the waterlines, the deck point and
  // the flat-of-bottom point as their flags say.
  std::int32_t PointsPerStation() const { return Waterlines() + DeckLine + FlatOfBottom; }
};

// Reads the whole text. False with the line (from 1) of the first value
// that is missing, is no number or is out of bounds: a count that the rest
// of the text cannot hold, a table of fewer than two stations or of fewer
// than two points per station, a value beyond 1e9 in size. Memory and time
// grow with the text, never with the counts it claims.
bool ReadOffsetsTable(std::string_view Text, TMavaOffsetsTable& Table, std::int32_t& ErrorLine);

// The text of Table in the layout above, with "." and the shortest digits
// that read back to the same numbers, CR LF line ends.
std::string WriteOffsetsTable(const TMavaOffsetsTable& Table);
