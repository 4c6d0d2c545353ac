/*
 * Parses a line-based table in which the first word of a line tells what the rest holds. Lines
 * fill one current polygon: P starts it afresh, the other tags add its rings, figures and test
 * cases, and E copies it to the result, so a polygon without its E line is not returned.
 */
#include "support/PolygonTable.h"

#include <fstream>
#include <sstream>

namespace {

// Reads pairs up to the end of the line, so rings need no count.
TMava2DCoordinateArray ReadRing(std::istringstream& Line) {
  TMava2DCoordinateArray Ring;
  T2DCoordinate P;
  while (Line >> P.X >> P.Y) Ring.push_back(P);
  return Ring;
}

}  // namespace

std::vector<TShapelyPolygon> ReadShapelyPolygons(const std::string& FileName) {
  std::vector<TShapelyPolygon> Result;
  std::ifstream File(FileName);
  std::string Text;
  TShapelyPolygon Current;
  while (std::getline(File, Text)) {
    std::istringstream Line(Text);
    std::string Tag;
    if (!(Line >> Tag) || Tag[0] == '#') continue;
    if (Tag == "P") {
      Current = {};
      int N, H, Convex;
      // N and H are read just to reach the convex flag after them.
      Line >> N >> H >> Convex;
      Current.Convex = Convex != 0;
    } else if (Tag == "O") {
      Current.Outer = ReadRing(Line);
    } else if (Tag == "H") {
      Current.Holes.push_back(ReadRing(Line));
    } else if (Tag == "A") {
      Line >> Current.OuterArea >> Current.OuterCentroid.X >> Current.OuterCentroid.Y;
    } else if (Tag == "F") {
      Line >> Current.FullArea >> Current.FullCentroid.X >> Current.FullCentroid.Y;
    } else if (Tag == "C") {
      TShapelyContainment C;
      int Inside;
      Line >> C.P.X >> C.P.Y >> Inside;
      C.Inside = Inside != 0;
      Current.Points.push_back(C);
    } else if (Tag == "T") {
      TShapelyTrim T;
      Line >> T.A >> T.B >> T.C >> T.Area;
      Current.Trims.push_back(T);
    } else if (Tag == "E") {
      Result.push_back(Current);
    }
  }
  return Result;
}
