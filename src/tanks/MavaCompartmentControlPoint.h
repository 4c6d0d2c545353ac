#pragma once
// The drag handles of a box compartment: one at the centre of each of the
// box's six faces (kinds 0 to 5) and one at the middle of each of its
// twelve edges (kinds 6 to 17). A handle gives its position, the axes it
// moves along, whether it is offered, its colour and its label, and draws
// itself; how a drag becomes new boundary values is the box's.
//
// The handles read the box through IMavaBoxCompartment: its eight corners
// (0 to 3 on the face of boundary 4, 4 to 7 on that of boundary 5, corner
// 4 joined to 0, 5 to 1, 6 to 2 and 7 to 3) and its six boundary records.
// A handle whose compartment is no box is not available and sits at the
// origin.
#include <cstdint>
#include <string>

#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaColorTypes.h"

class TMavaTankCompartment;
class TMavaSkeletonPlane;
class IMavaOpenGLViewport;
struct TMavaPlaneReference;

class IMavaBoxCompartment {
public:
  virtual ~IMavaBoxCompartment() = default;
  // The eight corners, the box's geometry built first when it holds none;
  // nil when it has none even then.
  virtual const T3DCoordinate* BoxCorners() = 0;
  // Boundary record 0 to 5 (nil outside).
  virtual const TMavaPlaneReference* BoxBoundary(std::int32_t Index) = 0;
};

namespace MavaControlPoints {
constexpr std::int32_t Count = 18;
// The plane through four face corners: the averaged normal of the face's
// four corner triangles through their mean centroid, replaced by the
// least-squares plane when the corners lie more than 0.001 off it and the
// fit is closer. All zeros when every triangle is degenerate.
T3DPlane FitFacePlane(const T3DCoordinate& P0, const T3DCoordinate& P1, const T3DCoordinate& P2,
                      const T3DCoordinate& P3);
}  // namespace MavaControlPoints

class TMavaCompartmentControlPoint {
public:
  TMavaCompartmentControlPoint(TMavaTankCompartment* AOwner, std::uint8_t AKind) : Owner(AOwner), Kind(AKind) {}

  void Clear() { Selected = Dragging = false; }
  // The table's position from the box's corners; the origin without a box.
  T3DCoordinate GetPosition() const;
  // 2 (Y and Z), 5 (X), 6 (Y) or 7 (Z); 0 for a kind beyond 17.
  std::uint8_t AxisSet() const;
  static bool MovesAlongX(std::uint8_t Set) { return Set == 3 || Set == 4 || Set == 5; }
  static bool MovesAlongY(std::uint8_t Set) { return Set == 2 || Set == 4 || Set == 6; }
  static bool MovesAlongZ(std::uint8_t Set) { return Set == 2 || Set == 3 || Set == 7; }
  // Face handles of a box always; edge handles of an advanced box only.
  bool IsAvailable() const;
  TColor GetColor() const;
  // The skeleton plane the face lies on (within 1e-5), nil for edge handles.
  TMavaSkeletonPlane* FindSkeletonPlane() const;
  // "SHELL", a coordinate ("Z = 1.000") or nothing, for a face with the
  // name of its skeleton plane in front.
  std::string Label() const;
  void Draw(IMavaOpenGLViewport& Viewport, bool Mirror) const;

  TMavaTankCompartment* GetOwner() const noexcept { return Owner; }
  std::uint8_t GetKind() const noexcept { return Kind; }

  bool Selected = false;
  // Kept for the box's dragging.
  bool Dragging = false;

private:
  IMavaBoxCompartment* Box() const;
  TMavaTankCompartment* Owner;
  std::uint8_t Kind;
};
