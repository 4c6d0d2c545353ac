#pragma once
// The six clipping planes of an OpenGL viewport, free of GL. Each plane
// (A, B, C, D) keeps the points with A x + B y + C z + D >= 0, as OpenGL clip
// planes do. Planes 0, 2, 4 face +x, +y, +z through the box minimum, planes
// 1, 3, 5 face -x, -y, -z through the maximum. A plane whose normal has no
// component above 1e-6 in magnitude is unset (all are at creation).
#include <array>
#include <cstdint>

#include "foundation/MavaBaseUnit.h"

// What GetClippingBox returns.
struct TMavaClippingBox {
  bool Valid = false;
  T3DCoordinate Min, Max;
};

class TMavaClippingPlanes {
public:
  static constexpr int Count = 6;
  // How far planes are moved inward from the box they are made from, so the
  // content on the box faces stays visible.
  static constexpr double Inset = 0.01;

  std::array<T3DPlane, Count> Planes{};

  static bool IsSet(const T3DPlane& P);
  bool IsSet(int Index) const { return IsSet(Planes[static_cast<std::size_t>(Index)]); }
  // The default plane Index through the box Min..Max.
  static T3DPlane DefaultPlane(int Index, const T3DCoordinate& Min, const T3DCoordinate& Max);
  // The plane through the point of P nearest the origin moved by Distance
  // along P's normal.
  static T3DPlane MoveInward(const T3DPlane& P, double Distance);

  // Every unset plane gets its default from the box, moved inward by Inset;
  // set planes keep their values.
  void SetDefaultsForUnset(const T3DCoordinate& Min, const T3DCoordinate& Max);
  // All six as defaults through the corners A (planes 0, 2, 4) and B (1, 3, 5),
  // then moved inward by Inset.
  void SetFromCorners(const T3DCoordinate& A, const T3DCoordinate& B);
  void MoveAllInward(double Distance);

  // Corner A (planes 0, 2, 4) and corner B (planes 1, 3, 5).
  T3DCoordinate CornerA() const;
  T3DCoordinate CornerB() const;
  // The framed box with, when Enabled, each set plane replacing one coordinate.
  TMavaClippingBox Box(const T3DCoordinate& FramedMin, const T3DCoordinate& FramedMax, bool Enabled) const;
  // Min and Max narrowed to the planes and moved Inset inside.
  void LimitBox(T3DCoordinate& Min, T3DCoordinate& Max) const;
  // The centres of the faces of the box A..B on which each plane lies.
  std::array<T3DCoordinate, Count> Handles() const;
  // The outline of plane Index: four corners for planes facing x or z, none
  // (false) for planes facing y.
  bool Outline(int Index, std::array<T3DCoordinate, 4>& Corners) const;
};

// What the clipping-planes dialog edits: the box positions x min, x max,
// y min, y max, z min, z max, taken from the planes' corners A and B as the
// dialog shows them (the caller converts them to project coordinates).
std::array<double, 6> ClippingValues(const T3DCoordinate& ProjectA, const T3DCoordinate& ProjectB);
// The six planes as defaults through the corners the values give (no inset).
// False, planes unchanged, when a minimum is not below its maximum.
bool PlanesFromClippingValues(const std::array<double, 6>& Values, TMavaClippingPlanes& Planes);
