#pragma once
// Reads tests/data/polygon_shapely.txt: random simple polygons with the
// areas, centroids, containment answers and half-plane areas that Shapely
// computed for them (tests/data/make_polygon_table.py).
#include <string>
#include <vector>

#include "foundation/MavaBaseUnit.h"

struct TShapelyContainment {
  T2DCoordinate P;
  bool Inside = false;
};

struct TShapelyTrim {
  double A = 0, B = 0, C = 0;  // the half-plane a*x + b*y + c <= 0
  double Area = 0;
};

struct TShapelyPolygon {
  TMava2DCoordinateArray Outer;               // counter-clockwise
  std::vector<TMava2DCoordinateArray> Holes;  // clockwise
  bool Convex = false;
  double OuterArea = 0;
  T2DCoordinate OuterCentroid;
  double FullArea = 0;  // outer ring minus the holes
  T2DCoordinate FullCentroid;
  std::vector<TShapelyContainment> Points;
  std::vector<TShapelyTrim> Trims;
};

// Empty when the file cannot be read.
std::vector<TShapelyPolygon> ReadShapelyPolygons(const std::string& FileName);
