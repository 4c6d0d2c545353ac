#pragma once
// How deep tanks lie below a waterline given as a polygon mesh.
//
// A point's candidates are its signed distances from the planes of the
// waterline faces (normal and first point) whose fan of triangles holds the
// point's projection along the face normal; a point that projects outside
// every face has none. A tank's value is the smallest candidate over the
// points and face centres of its compartments, at most 0; below -1e-6 it is
// a depth below the waterline.
//
// The faces are filed in a 2-D grid, one per direction of face normal (a
// planar waterline, flat or heeled, is one): projecting along the normal
// does not move a point within the plane's own coordinates, so the point's
// cell names every face that can hold its projection, and a point tests
// only the faces of its cell instead of every face of the waterline.
#include <cstdint>
#include <vector>

#include "foundation/MavaBaseUnit.h"

class TMavaPolyMesh;
class TMavaTank;

class TMavaWaterlineFaces {
public:
  explicit TMavaWaterlineFaces(const TMavaPolyMesh& Waterline);
  // The smaller of Current and the point's candidates.
  double MinimumDistance(const T3DCoordinate& P, double Current) const;
  std::int32_t FaceCount() const { return static_cast<std::int32_t>(FFaces.size()); }

private:
  struct TFace {
    T3DCoordinate First, Normal;
    // Into FUV (two per corner) for faces in their grid's plane, else into
    // FPoints.
    std::int32_t PointStart = 0, PointCount = 0;
    // Whether the face's normal is its grid's (then the fan test runs in
    // those coordinates, where the projection is the point itself; the test
    // takes either turn of the corners, so their orientation is not kept).
    bool InPlane = true;
  };
  struct TGrid {
    T3DCoordinate Normal, U, V, Centre, Low{1e300, 1e300, 1e300}, High{-1e300, -1e300, -1e300};
    double Radius = 0.0;     // of the faces' points about Centre
    double Pad = 0.0;        // what a query widens by (rounding)
    double Deviation = 0.0;  // largest difference of a face normal from Normal
    double MinU = 0.0, MinV = 0.0, MaxU = 0.0, MaxV = 0.0, CellsPerU = 1.0, CellsPerV = 1.0;
    double SumU = 0.0, SumV = 0.0;  // of the faces' box sizes, for the cell size
    std::int32_t CountU = 1, CountV = 1;
    std::vector<std::int32_t> CellStart;  // CountU * CountV + 1 offsets into Faces
    std::vector<std::int32_t> Faces;
  };
  bool Holds(const TFace& Face, const T3DCoordinate& P, double U, double V, double& Distance) const;
  std::vector<TFace> FFaces;
  std::vector<T3DCoordinate> FPoints;
  std::vector<double> FUV;
  std::vector<TGrid> FGrids;
};

// The tank's smallest signed distance (0 or less) over its compartments,
// each rebuilt first when it is not built.
double TankDistanceBelowWaterline(TMavaTank& Tank, const TMavaWaterlineFaces& Faces);
