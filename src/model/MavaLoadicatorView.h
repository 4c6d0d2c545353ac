#pragma once
// TMavaLoadicatorView: outline curves in the plane y = 0 (x along the ship,
// z up) kept as a backdrop behind the loading-condition views. The
// load-case list keeps one; the loading-computer data keeps two (profile
// and body plan), and the body-plan one is drawn turned into the
// transverse plane. A view without curves draws the model's reference
// images meant for the loading computer instead.
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "geometry/MavaSpline.h"
#include "model/MavaLoadicatorData.h"

class TMavaLoadicatorView final : public IMavaLoadicatorRecordPart, public IMavaOutlineDrawing {
public:
  // Owner gives the selection colour and the reference images; nil: the
  // defaults of IMavaLoadicatorOwner.
  explicit TMavaLoadicatorView(IMavaLoadicatorOwner* AOwner = nullptr);
  ~TMavaLoadicatorView() override;
  TMavaLoadicatorView(const TMavaLoadicatorView&) = delete;
  TMavaLoadicatorView& operator=(const TMavaLoadicatorView&) = delete;

  // Added to every drawn point; not stored, the zero point after Clear.
  T3DCoordinate Offset{0, 0, 0};

  IMavaLoadicatorOwner* Owner() const { return FOwner; }
  void SetOwner(IMavaLoadicatorOwner* AOwner) { FOwner = AOwner; }

  // Frees every curve; Offset to the zero point.
  void Clear() override;
  bool HasData() const override { return !FCurves.empty(); }
  std::int32_t Count() const { return static_cast<std::int32_t>(FCurves.size()); }
  // Nil out of range.
  TMavaSpline* Curve(std::int32_t Index) const;
  // Takes Curve over.
  void AddCurve(std::unique_ptr<TMavaSpline> Curve);
  std::int32_t SelectedCount() const;
  void DeselectAll();
  void DeleteSelected();
  // Clear, then copies of Source's curves; Offset stays the zero point.
  void Assign(const TMavaLoadicatorView& Source);
  // Every point multiplied component by component, or moved.
  void Scale(const T3DCoordinate& Factors);
  void Move(const T3DCoordinate& Delta);

  // With curves their union moved by Offset; without, the bounds are
  // extended by the profile reference images of the loading computer and
  // y is set to -1..1.
  void Extents(T3DCoordinate& Min, T3DCoordinate& Max) const;

  // The curves transformed by Matrix (profile plane, or turned into the
  // transverse plane), unlit and without depth test, in a grey that stands
  // out from the background; selected ones in the selection colour.
  void Draw(IMavaOpenGLModelViewport& Viewport, const TMavaTransformationMatrix& Matrix, bool Transverse);
  void DrawUntransformed(IMavaOpenGLModelViewport& Viewport, bool Transverse);
  // The colour of unselected curves against a background.
  static TColor CurveColor(TColor Background);
  // The points of Curve as drawn: its fragments set by FragmentsFor first,
  // (x, y, z) made (0, x, z) when Transverse, Offset added, then Matrix.
  std::vector<T3DCoordinate> DrawnPoints(TMavaSpline& Curve, const TMavaTransformationMatrix& Matrix,
                                         bool Transverse) const;

  // The record: per curve its points as x, z and knuckle flag.
  void LoadBinary(TMavaFileBuffer& Buffer) override;
  void SaveBinary(TMavaFileBuffer& Buffer) const override;

  // The loading-computer data's drawing (Flag 1: transverse).
  void Draw(IMavaOpenGLViewport& Viewport, const TMavaTransformationMatrix& Matrix, int Flag) override;
  // The model's drawing and framing.
  std::int32_t OutlineCount() const override { return Count(); }
  void DrawOutlines(IMavaOpenGLModelViewport& Viewport, const TMavaTransformationMatrix& Matrix,
                    bool Second) override {
    Draw(Viewport, Matrix, Second);
  }
  bool OutlineBox(T3DCoordinate& Min, T3DCoordinate& Max) const override;

private:
  IMavaLoadicatorOwner* FOwner;
  std::vector<std::unique_ptr<TMavaSpline>> FCurves;
};

// The fragments an outline curve of PointCount points is drawn with: 2
// below three points, else 7 per point up to 50; never below Minimum.
std::int32_t LoadicatorCurveFragments(std::int32_t PointCount, std::int32_t Minimum);
