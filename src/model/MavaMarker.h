#pragma once
// TMavaMarker: a reference curve in space that the designer models the hull
// against (an imported offset line, a section of a drawing, a curve
// converted from an intersection). It wraps one spline with visibility,
// selection and an optional own colour; the model owns the list of markers
// and a list of the selected ones.
#include <cstdint>
#include <memory>

#include "foundation/MavaBaseUnit.h"
#include "model/TavrenBase.h"

class TMavaSpline;

class TMavaMarker : public TTavrenBase {
  friend class TTavrenBase;

public:
  ~TMavaMarker() override;

  // --- overrides, in slot order
  TColor GetColor() override;
  TTavrenObjectList* GetSelectionList() override;
  // The marker selection is searched linearly.
  bool SelectionListSorted() override { return false; }
  TTavrenObjectList* GetOwnerList() override;
  void Assign(const TTavrenBase& Source) override;
  // Resets colour and visibility; the curve keeps its points.
  void Clear() override;
  void DistanceToCursor(std::int32_t X, std::int32_t Y, IMavaOpenGLViewport& Viewport, T3DCoordinate& Point,
                        double& Distance) override;
  double DistanceToCursorDepth(std::int32_t X, std::int32_t Y, IMavaOpenGLViewport& Viewport, T3DCoordinate& Point,
                               double& Depth) override;
  void Draw(IMavaOpenGLViewport& Viewport) override;
  void Extents(T3DCoordinate& Min, T3DCoordinate& Max) override;
  bool InRectangle(IMavaOpenGLViewport& Viewport, std::int32_t Left, std::int32_t Top, std::int32_t Right,
                   std::int32_t Bottom, bool Crossing) override;
  void LoadBinary(TMavaFileBuffer& Source) override;
  void Rotate(double S1, double C1, double S2, double C2, double S3, double C3) override;
  void SaveBinary(TMavaFileBuffer& Destination) override;
  void Scale(const T3DCoordinate& Factors) override;
  void Move(const T3DCoordinate& Offset) override;

  // The rectangle test as a body plan split at the midship plane shows the marker.
  bool InRectangle(IMavaOpenGLViewport& Viewport, std::int32_t Left, std::int32_t Top, std::int32_t Right,
                   std::int32_t Bottom, bool Crossing, const T3DPlane& MidshipPlane);
  // The coordinate plane the marker lies in; PtFree when it lies in none.
  TMavaPlaneType PlaneType() const;

  bool Visible = true;
  std::unique_ptr<TMavaSpline> Spline;
  // -1: the preferences' marker colour.
  std::int32_t Color = -1;

protected:
  explicit TMavaMarker(TTavrenOwner* AOwner);
};
