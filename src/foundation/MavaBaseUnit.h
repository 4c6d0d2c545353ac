#pragma once
// Geometry records, growable arrays and the 4x4 transformation matrix that
// every subsystem passes around, and the small routines that build, combine
// and transform them. Plain functions; nothing here allocates except the
// arrays it is asked to grow, and nothing throws.
#include <cstdint>
#include <vector>

struct T3DCoordinate {
  double X = 0.0, Y = 0.0, Z = 0.0;
};

struct T2DCoordinate {
  double X = 0.0, Y = 0.0;
};

// The plane A*x + B*y + C*z + D = 0; (A, B, C) is its normal, of any length
// unless a routine says otherwise.
struct T3DPlane {
  double A = 0.0, B = 0.0, C = 0.0, D = 0.0;
};

enum TMavaPlaneType : std::uint8_t { PtXY, PtXZ, PtYZ, PtFree };

// 4x4 doubles indexed [row][column], stored row by row. Points are column
// vectors (x, y, z, 1), so the translation lies in column 3.
struct TMavaTransformationMatrix {
  double M[4][4] = {};
};

struct TMavaIntPoint {
  std::int32_t X = 0, Y = 0;
};

using TFloatArray = std::vector<double>;
using TFloatGrid = std::vector<TFloatArray>;
using TMavaIntegerArray = std::vector<std::int32_t>;
using TMavaCoordinateArray = std::vector<T3DCoordinate>;
using TMava2DCoordinateArray = std::vector<T2DCoordinate>;
using TMavaCoordinateGrid = std::vector<TMavaCoordinateArray>;
using TMava2DCoordinateGrid = std::vector<TMava2DCoordinateArray>;
using T3DPlanes = std::vector<T3DPlane>;
using TMavaPointArray = std::vector<TMavaIntPoint>;

// The routines of the base unit follow below this line.
