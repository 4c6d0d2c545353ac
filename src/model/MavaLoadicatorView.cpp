/*
 * Keeps outline curves as a list of splines and draws them as line strips behind other content.
 * Draw chooses the colours, DrawnPoints samples each spline, adds Offset and applies the matrix,
 * and the viewport receives finished points. Extents adds the same Offset, and OutlineBox turns
 * its bounds into a yes-or-no answer. With an empty list, drawing and bounds come from the owner's
 * reference images. Clear resets Offset, and so do Assign and LoadBinary through it, so a caller
 * has to set Offset after those calls.
 */
#include "model/MavaLoadicatorView.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "drawing/MavaOpenGLModelServices.h"
#include "foundation/MavaBaseUnitColors.h"
#include "foundation/MavaFileBuffer.h"

namespace {
// One shared default owner stands in when none is set, so Draw and Extents can call an owner
// without a null branch.
IMavaLoadicatorOwner& FallbackOwner() {
  static IMavaLoadicatorOwner owner;
  return owner;
}
}  // namespace

std::int32_t LoadicatorCurveFragments(std::int32_t PointCount, std::int32_t Minimum) {
  // Two points give 2 fragments, three give 21 and seven give 49; eight would give 56 and are held
  // at 50. A Minimum of 60 still raises that result to 60.
  const std::int32_t f = PointCount < 3 ? 2 : std::min<std::int32_t>(7 * PointCount, 50);
  return std::max(f, Minimum);
}

TMavaLoadicatorView::TMavaLoadicatorView(IMavaLoadicatorOwner* AOwner) : FOwner(AOwner) {}

TMavaLoadicatorView::~TMavaLoadicatorView() = default;

void TMavaLoadicatorView::Clear() {
  FCurves.clear();
  Offset = {0, 0, 0};
}

TMavaSpline* TMavaLoadicatorView::Curve(std::int32_t Index) const {
  // The range test comes before the cast, which would turn -1 into a huge unsigned index.
  if (Index < 0 || Index >= Count()) return nullptr;
  return FCurves[static_cast<std::size_t>(Index)].get();
}

void TMavaLoadicatorView::AddCurve(std::unique_ptr<TMavaSpline> Curve) {
  // A null pointer is dropped here because the loops over FCurves dereference their entries
  // without a test.
  if (Curve) FCurves.push_back(std::move(Curve));
}

std::int32_t TMavaLoadicatorView::SelectedCount() const {
  return static_cast<std::int32_t>(std::count_if(FCurves.begin(), FCurves.end(), [](const auto& c) { return c->Selected; }));
}

void TMavaLoadicatorView::DeselectAll() {
  for (auto& c : FCurves) c->Selected = false;
}

void TMavaLoadicatorView::DeleteSelected() {
  // Goes from the back, so erasing entry i shifts just the entries already looked at. The test
  // reads i before lowering it, so the unsigned index stops after 0 and an empty list never enters
  // the loop.
  for (std::size_t i = FCurves.size(); i-- > 0;)
    if (FCurves[i]->Selected) FCurves.erase(FCurves.begin() + static_cast<std::ptrdiff_t>(i));
  FCurves.shrink_to_fit();
}

void TMavaLoadicatorView::Assign(const TMavaLoadicatorView& Source) {
  // Without this test, assigning a view to itself would free the curves before they could be
  // copied.
  if (&Source == this) return;
  Clear();
  FCurves.reserve(Source.FCurves.size());
  for (const auto& c : Source.FCurves) {
    auto copy = TMavaSpline::Create();
    copy->Assign(*c);
    FCurves.push_back(std::move(copy));
  }
}

void TMavaLoadicatorView::Scale(const T3DCoordinate& Factors) {
  for (auto& c : FCurves)
    for (std::int32_t i = 0; i < c->GetNumberOfPoints(); ++i) {
      const T3DCoordinate p = c->GetPoint(i);
      c->FSetPoint(i, {p.X * Factors.X, p.Y * Factors.Y, p.Z * Factors.Z});
    }
}

// Changes the stored points themselves; Offset is left alone and still comes on top when the
// curves are drawn or measured.
void TMavaLoadicatorView::Move(const T3DCoordinate& Delta) {
  for (auto& c : FCurves)
    for (std::int32_t i = 0; i < c->GetNumberOfPoints(); ++i) {
      const T3DCoordinate p = c->GetPoint(i);
      c->FSetPoint(i, {p.X + Delta.X, p.Y + Delta.Y, p.Z + Delta.Z});
    }
}

void TMavaLoadicatorView::Extents(T3DCoordinate& Min, T3DCoordinate& Max) const {
  if (FCurves.empty()) {
    (FOwner ? *FOwner : FallbackOwner()).ExtendByReferenceImages(Min, Max);
    Min.Y = -1.0;
    Max.Y = 1.0;
    return;
  }
  // The curves' own box is moved by the offset, not the bounds the caller
  // brought in.
  constexpr double big = std::numeric_limits<double>::max();
  // The box starts inside out, so any real point replaces both corners. If no curve has a point,
  // lo.X stays above hi.X, which is what the test below looks for.
  T3DCoordinate lo{big, big, big}, hi{-big, -big, -big};
  for (const auto& c : FCurves) c->Extents(lo, hi);
  if (lo.X > hi.X) return;  // curves without points
  MinMax({lo.X + Offset.X, lo.Y + Offset.Y, lo.Z + Offset.Z}, Min, Max);
  MinMax({hi.X + Offset.X, hi.Y + Offset.Y, hi.Z + Offset.Z}, Min, Max);
}

bool TMavaLoadicatorView::OutlineBox(T3DCoordinate& Min, T3DCoordinate& Max) const {
  constexpr double big = std::numeric_limits<double>::max();
  // Extents widens this inverted box. If nothing contributes it stays inverted, and the caller's
  // Min and Max are not touched. Y is left out of the test because Extents sets it to -1..1 when
  // there are no curves, which would look valid even without an image.
  T3DCoordinate lo{big, big, big}, hi{-big, -big, -big};
  Extents(lo, hi);
  if (lo.X > hi.X || lo.Z > hi.Z) return false;
  Min = lo;
  Max = hi;
  return true;
}

TColor TMavaLoadicatorView::CurveColor(TColor Background) {
  const TColor grey = GrayColor(Background);
  // Dark backgrounds are blended towards white and the others towards black: a grey value of 126
  // takes the first branch, 127 the second.
  if (GrayValue(grey) < 127) return BlendColors(grey, 0xFFFFFF, 160);
  return BlendColors(grey, 0x000000, 90);
}

std::vector<T3DCoordinate> TMavaLoadicatorView::DrawnPoints(TMavaSpline& Curve, const TMavaTransformationMatrix& Matrix,
                                                            bool Transverse) const {
  std::vector<T3DCoordinate> out;
  if (Curve.GetNumberOfPoints() < 1) return out;
  // The fragments are set before the parameter array is fetched, as they govern how finely the
  // curve is sampled. This changes the spline, which is why Curve is not const here. The break
  // point count is passed as the lower limit.
  Curve.SetFragments(LoadicatorCurveFragments(Curve.GetNumberOfPoints(), Curve.BreakPointCount()));
  TFloatArray params;
  std::int32_t n = 0;
  Curve.GetParameterArray(params, n);
  // A negative count is raised to 0, since the cast would otherwise ask for an enormous
  // reservation.
  out.reserve(static_cast<std::size_t>(std::max(n, 0)));
  for (std::int32_t i = 0; i < n; ++i) {
    T3DCoordinate p = Curve.Value(params[static_cast<std::size_t>(i)]);
    // The point (12, 0, 3) becomes (0, 12, 3). Offset is added after this turn, so its Y shifts
    // the body plan sideways: with Offset.Y = 1 the result is (0, 13, 3).
    if (Transverse) p = {0.0, p.X, p.Z};
    p = {p.X + Offset.X, p.Y + Offset.Y, p.Z + Offset.Z};
    out.push_back(TransformPoint(Matrix, p));
  }
  return out;
}

void TMavaLoadicatorView::Draw(IMavaOpenGLModelViewport& Viewport, const TMavaTransformationMatrix& Matrix,
                               bool Transverse) {
  IMavaLoadicatorOwner& owner = FOwner ? *FOwner : FallbackOwner();
  if (FCurves.empty()) {
    owner.DrawReferenceImages(Viewport, Transverse);
    Viewport.SetCapability(GcTextureRectangle, false);
    return;
  }
  // Both states are remembered, and only what was on is switched off and later on again, so a
  // viewport that was already unlit stays unlit.
  const bool lit = Viewport.GetLighting();
  const bool depth = Viewport.GetCapability(GcDepthTest);
  if (lit) Viewport.SetLighting(false);
  if (depth) Viewport.SetCapability(GcDepthTest, false);
  Viewport.SetLineWidth(0.8f);
  const TColor normal = CurveColor(Viewport.BackgroundColor());
  const TColor selected = owner.SelectColor();
  for (auto& c : FCurves) {
    const std::vector<T3DCoordinate> points = DrawnPoints(*c, Matrix, Transverse);
    // A line strip needs two points; shorter curves are passed over.
    if (points.size() < 2) continue;
    const TColor col = c->Selected ? selected : normal;
    Viewport.SetColor(GetRValue(col), GetGValue(col), GetBValue(col), 255);
    Viewport.DrawPrimitive(GpLineStrip, points);
  }
  if (lit) Viewport.SetLighting(true);
  if (depth) Viewport.SetCapability(GcDepthTest, true);
}

void TMavaLoadicatorView::DrawUntransformed(IMavaOpenGLModelViewport& Viewport, bool Transverse) {
  TMavaTransformationMatrix identity;
  IdentityMatrix(identity);
  Draw(Viewport, identity, Transverse);
}

void TMavaLoadicatorView::Draw(IMavaOpenGLViewport& Viewport, const TMavaTransformationMatrix& Matrix, int Flag) {
  // Only a model viewport knows its background and capabilities; the
  // loading-computer data draws into nothing else.
  if (auto* model = dynamic_cast<IMavaOpenGLModelViewport*>(&Viewport)) Draw(*model, Matrix, Flag != 0);
}

void TMavaLoadicatorView::LoadBinary(TMavaFileBuffer& Buffer) {
  Clear();
  const std::int64_t f = Buffer.SinglePrecision ? 4 : 8;
  std::int32_t n = 0;
  Buffer.LoadInteger(n);
  // Every curve record holds at least its 4-byte point count, so a count that cannot fit is
  // refused before memory is reserved for it.
  if (!Buffer.CheckCount(n, 4)) return;
  FCurves.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n && !Buffer.ReadError; ++i) {
    std::int32_t m = 0;
    Buffer.LoadInteger(m);
    // A point takes two floats and a one-byte flag: 9 bytes in single precision, 17 in double.
    if (!Buffer.CheckCount(m, 2 * f + 1)) break;
    auto curve = TMavaSpline::Create();
    curve->SetCapacity(m);
    for (std::int32_t k = 0; k < m; ++k) {
      double x = 0.0, z = 0.0;
      bool knuckle = false;
      Buffer.LoadFloat(x);
      Buffer.LoadFloat(z);
      Buffer.LoadBoolean(knuckle);
      // The record has no y, so the curve is put back into the plane y = 0.
      curve->AddWithKnuckle({x, 0.0, z}, knuckle);
    }
    FCurves.push_back(std::move(curve));
  }
  // After a read error the curves read so far are dropped too, so the view never keeps part of a
  // record.
  if (Buffer.ReadError) Clear();
}

void TMavaLoadicatorView::SaveBinary(TMavaFileBuffer& Buffer) const {
  Buffer.AddInteger(static_cast<std::int32_t>(FCurves.size()));
  for (const auto& c : FCurves) {
    const std::int32_t m = c->GetNumberOfPoints();
    Buffer.AddInteger(m);
    for (std::int32_t k = 0; k < m; ++k) {
      const T3DCoordinate p = c->GetPoint(k);
      Buffer.AddFloat(p.X);
      Buffer.AddFloat(p.Z);
      Buffer.AddBoolean(c->FGetKnuckle(k));
    }
  }
}
