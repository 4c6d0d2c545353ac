#pragma once
// The box compartment: a closed body bounded by six planes that eighteen
// boundary expressions give (the x of its two ends and the y and z of its
// eight corners). An expression is "SHELL" (any text holding the word: the
// hull, or the external tank's mesh, bounds the box), a number (metres, ","
// or "." as decimal point), for the ends a frame designation, or the name of
// a skeleton plane of an allowed kind (ends: transverse bulkheads; y:
// longitudinal bulkheads and sloped planes; z: decks and sloped planes).
//
// In simple mode the four expressions of a side (inside, outside, bottom,
// top) are kept equal, so the box has six flat faces; in advanced mode each
// corner has its own, and a face whose four corners are out of plane by more
// than the geometry tolerance leaves the box in error without a body.
//
// An expression that evaluates to nothing never stops the box: it counts as
// 0, the box is marked in error (no body, volume 0, drawn red) and the text
// is kept in BoundaryErrors for the tank check to report, so that nothing
// modal happens while planes are evaluated (drawing, rebuilds, scripts).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tanks/MavaTanklist.h"

class TMavaTankExternal;

namespace MavaBoxExpressions {
// Stored order: the two ends, then y and z of the corners aft-bottom-inside,
// aft-bottom-outside, aft-top-inside, aft-top-outside, forward-bottom-inside,
// forward-bottom-outside, forward-top-inside, forward-top-outside.
constexpr int Count = 18;
enum : int { Aft = 0, Forward = 1, FirstCorner = 2 };
// Plane-kind masks (bit k for skeleton kind k).
constexpr std::uint32_t EndMask = 4, SideMask = 10, HeightMask = 9;
std::uint32_t MaskOf(int Index);
// 0 ends, 3 inside, 4 outside, 5 bottom, 6 top (the boundary kinds).
int GroupOf(int Index);
// Whether the text counts as the hull: "SHELL" in any letter case, anywhere.
bool IsShell(const std::string& Text);
// A number with "," or "." as decimal point, blanks around it allowed.
bool IsNumber(const std::string& Text, double& Value);
}  // namespace MavaBoxExpressions

class TMavaTankBoxCompartment : public TMavaTankCompartment, public IMavaBoxCompartment {
public:
  std::string AftBoundary, ForwardBoundary;
  std::string AftBottomInsideY, AftBottomInsideZ, AftBottomOutsideY, AftBottomOutsideZ;
  std::string AftTopInsideY, AftTopInsideZ, AftTopOutsideY, AftTopOutsideZ;
  std::string ForwardBottomInsideY, ForwardBottomInsideZ, ForwardBottomOutsideY, ForwardBottomOutsideZ;
  std::string ForwardTopInsideY, ForwardTopInsideZ, ForwardTopOutsideY, ForwardTopOutsideZ;
  // Empty or the eight corners (0 aft-bottom-inside, 1 forward-bottom-
  // inside, 2 forward-bottom-outside, 3 aft-bottom-outside, 4..7 the same
  // on top).
  TMavaCoordinateArray Corners;
  // Not owned (the tank list's); its mesh replaces the hull.
  TMavaTankExternal* ExternalTank = nullptr;
  T3DCoordinate ExternalOffset;
  T3DCoordinate ExternalScale{1.0, 1.0, 1.0};
  T3DPlane WorstFacePlane;
  // The texts that did not evaluate in the last evaluation of the planes,
  // each once, in the order met.
  std::vector<std::string> BoundaryErrors;

  std::string ClassName() const override { return "TMavaTankBoxCompartment"; }
  static std::unique_ptr<TMavaTankCompartment> Make(TTavrenOwner* Owner);

  // The expression of stored index 0..17 (the table above).
  std::string& Expression(int Index);
  const std::string& Expression(int Index) const;
  // Leaves the plane of the old text and joins the new one's, stores the
  // text (in simple mode in the whole side), and drops the body.
  void SetExpression(int Index, const std::string& Text);
  // The same, one per field.
  void SetAftBoundary(const std::string& T) { SetExpression(0, T); }
  void SetForwardBoundary(const std::string& T) { SetExpression(1, T); }
  void SetAftBottomInsideY(const std::string& T) { SetExpression(2, T); }
  void SetAftBottomInsideZ(const std::string& T) { SetExpression(3, T); }
  void SetAftBottomOutsideY(const std::string& T) { SetExpression(4, T); }
  void SetAftBottomOutsideZ(const std::string& T) { SetExpression(5, T); }
  void SetAftTopInsideY(const std::string& T) { SetExpression(6, T); }
  void SetAftTopInsideZ(const std::string& T) { SetExpression(7, T); }
  void SetAftTopOutsideY(const std::string& T) { SetExpression(8, T); }
  void SetAftTopOutsideZ(const std::string& T) { SetExpression(9, T); }
  void SetForwardBottomInsideY(const std::string& T) { SetExpression(10, T); }
  void SetForwardBottomInsideZ(const std::string& T) { SetExpression(11, T); }
  void SetForwardBottomOutsideY(const std::string& T) { SetExpression(12, T); }
  void SetForwardBottomOutsideZ(const std::string& T) { SetExpression(13, T); }
  void SetForwardTopInsideY(const std::string& T) { SetExpression(14, T); }
  void SetForwardTopInsideZ(const std::string& T) { SetExpression(15, T); }
  void SetForwardTopOutsideY(const std::string& T) { SetExpression(16, T); }
  void SetForwardTopOutsideZ(const std::string& T) { SetExpression(17, T); }
  void SetExternalTank(TMavaTankExternal* Tank);

  // --- TTavrenBase
  void Assign(const TTavrenBase& Source) override;
  void Clear() override;
  void LoadBinary(TMavaFileBuffer& Source) override;
  void SaveBinary(TMavaFileBuffer& Destination) override;
  // Numeric expressions only, written with three decimals.
  void Scale(const T3DCoordinate& Factors) override;
  void Move(const T3DCoordinate& Offset) override;

  // --- TMavaTankBase
  bool CanConvert() override { return Negative; }
  // Cuts the box out of the tank's positive boxes on a copy of the tank and
  // keeps the result only when it is complete: without Verify only when the
  // tank's gross volume and centre stay within 0.001; with Verify a change
  // is applied with Force or when the user agrees (MavaBoxConversion.cpp).
  bool Convert(bool Verify, bool Force) override;
  TMavaCutResult CutFromPositives() override;
  // The base's table, then the "Geometry" table: what the box is cut from
  // and its boundary expressions in project units (MavaBoxReport.cpp).
  void PropertyReport(TReportPictures& Pictures, IMavaPictureViewport* Viewport, TReportLines& Lines) override;
  std::unique_ptr<TMavaTankBase> Copy() override;
  void CollectBoundaryPlanes(std::vector<T3DPlane>& Planes) override;
  void Rebuild() override;

  // --- compartment slots
  bool LiesOnOtherSide() override;
  bool IsBoundedByHull() override;
  void SetBuilt(bool Value) override;
  void SetKind(std::uint8_t Value) override;
  // Registers the box with every skeleton plane its expressions name.
  void EvaluateBoundaries() override;
  void BuildGeometry() override;
  void AttachSkeletonPlane(TMavaSkeletonPlane* Plane) override;
  void SkeletonPlaneRenamed(const std::string& OldName, const std::string& NewName, std::uint32_t PlaneKinds) override;
  void SkeletonBoundaryPlanes(std::vector<TMavaSkeletonBoundary>& Boundaries) override;
  // The plane is about to go: every expression naming it becomes the
  // coordinate it stands for.
  void ReleaseSkeletonPlane(TMavaSkeletonPlane& Plane) override;

  // --- drawing (MavaBoxCompartmentDraw.cpp)
  // With Outline (a box being edited; the tank's own drawing leaves it
  // clear) the box's twelve edges and its handles come first, unlit and a
  // little nearer than the faces, mirrored when the box lies on the other
  // side: in the selection colour 1.1 wide on screen, in the edge colour
  // 2.5 wide into a bitmap, red when the box is in error. Then the body as
  // every compartment draws it. The viewport's state is as it was after.
  void DrawTank(IMavaOpenGLViewport& Viewport, bool EdgesOnly, bool WithRelated, bool Outline);

  // --- geometry
  // Fills Corners and returns the six boundary records (aft, forward,
  // inside, outside, bottom, top), every cut plane's normal pointing out.
  std::vector<TMavaPlaneReference> BoundaryPlanes();
  // The corners met by the face planes, in face order (aft inside bottom,
  // aft outside bottom, aft outside top, aft inside top, then forward).
  TMavaCoordinateArray GetCornerPoints();

  // --- IMavaBoxCompartment
  const T3DCoordinate* BoxCorners() override;
  const TMavaPlaneReference* BoxBoundary(std::int32_t Index) override;

protected:
  friend class TTavrenBase;
  explicit TMavaTankBoxCompartment(TTavrenOwner* AOwner);

private:
  std::vector<TMavaPlaneReference> FBuildPlanes;
  std::vector<TMavaPlaneReference> FBoxPlanes;
  // Whether the planes handed to the body builder are meant for it.
  bool FHaveBuildPlanes = false;
  // The extents of the hull layers used, kept for one state of the hull:
  // the surface, its geometry generation and each layer's face count and
  // symmetry. Drawing and every evaluation of the planes ask for them, and
  // a scan of every control face each time would dominate.
  struct THullExtentsCache {
    const void* Surface = nullptr;
    std::uint64_t Generation = 0;
    std::vector<std::uint64_t> Layers;
    T3DCoordinate Lo, Hi;
    bool Valid = false;
  };
  THullExtentsCache FHullExtents;
  void ReportBoundaryError(const std::string& Text);
  void HullExtents(T3DCoordinate& Lo, T3DCoordinate& Hi);
  bool ResolvePlane(const std::string& Text, std::uint32_t Mask, bool Frames, T3DPlane& Plane);
  double CornerCoordinate(int Corner, bool IsY, const std::vector<TMavaPlaneReference>& Planes,
                          const T3DCoordinate& Lo, const T3DCoordinate& Hi);
};
