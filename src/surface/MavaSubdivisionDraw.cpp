// Drawing, shading and picking of the hull surface in OpenGL viewports: the
// refined faces in every display mode, the underwater colouring, crease
// lines, the control net, the discrete Gaussian curvature and its colours,
// the pick tests of points, edges and faces and the loop and flood
// selections built on them.
//
// Everything goes through IMavaOpenGLViewport, so the same code draws on
// screen and into the recording viewport of the tests. What a frame draws
// is made outside it: each layer keeps its refined faces and edges as
// buffers with shared corners (TMavaLayerDrawCache, PrepareDrawing), and a
// frame draws them with a few calls per layer, the mirror half from the
// same buffers.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__clang__) || defined(__GNUC__))
#define MAVA_CORNER_NORMALS_AVX 1
#include <immintrin.h>
#endif

#include "foundation/MavaBaseUnitColors.h"
#include "foundation/MavaClipBox.h"
#include "foundation/MavaPlaneSections.h"
#include "platform/DialogService.h"
#include "platform/ScreenMetrics.h"
#include "surface/MavaSubdivisionSurface.h"
#include "drawing/MavaOpenGLMesh.h"
#include "drawing/MavaZSortTree.h"

namespace {

// SetWideCornerNormals.
bool WideCornerNormals = true;

constexpr double kNotNear = 1000000.0;
constexpr std::int32_t kFacePickRadius = 4;

struct TRGB {
  std::uint8_t R = 0, G = 0, B = 0;
};
TRGB Bytes(TColor C) { return {GetRValue(C), GetGValue(C), GetBValue(C)}; }

bool IsBodyPlan(const IMavaOpenGLViewport& Viewport) {
  const TMavaView v = Viewport.GetView();
  return v == VFront || v == VAft;
}

T3DCoordinate Mirrored(const T3DCoordinate& P) { return {P.X, -P.Y, P.Z}; }

double PPIScale() { return ScreenMetrics().PixelsPerInch / 96.0; }

// An opaque face shows the underwater colour on its outside and its own
// colour inside. A symmetric layer shown without its mirror half differs:
// seen from the other side, its back stands for the outside of the half
// that is not drawn (in the profile exactly so, the mirrored face covering
// the same pixels and facing the eye), and the profile from starboard, the
// default, looks at the back of a half model kept on the port side. There
// the underwater colour goes on both faces.
bool UnderwaterOnTheOutsideOnly(const TMavaSubdivisionLayer& Layer, bool ShowBothSides, std::uint8_t Alpha) {
  return Alpha >= 254 && (ShowBothSides || !Layer.GetSymmetric());
}

// The colours of the part below the waterline: the underwater colour on both
// faces, or with OutsideOnly on the front faces only and the hull's own
// colour (Own) on the back.
void SetUnderwaterColours(IMavaOpenGLViewport& Viewport, bool OutsideOnly, const TRGB& Under, const TRGB& Own,
                          std::uint8_t Alpha) {
  if (!OutsideOnly) {
    Viewport.SetColorMaterial(GsFrontAndBack);
    Viewport.SetColor(Under.R, Under.G, Under.B, Alpha);
  } else {
    Viewport.SetColorMaterial(GsFront);
    Viewport.SetColor(Under.R, Under.G, Under.B, Alpha);
    Viewport.SetColorMaterial(GsBack);
    Viewport.SetColor(Own.R, Own.G, Own.B, Alpha);
  }
}

TMavaSubdivisionLayer* LayerOf(const TMavaSubdivisionFace* Face) {
  return static_cast<const TMavaSubdivisionControlFace*>(Face)->Layer;
}

bool AllFacesSymmetric(const TMavasubdivisionPoint* P) {
  for (TMavaSubdivisionFace* f : P->Faces()) {
    const TMavaSubdivisionLayer* layer = LayerOf(f);
    if (!layer || !layer->GetSymmetric()) return false;
  }
  return true;
}

T3DCoordinate Lerp(const T3DCoordinate& A, const T3DCoordinate& B, double T) {
  return {A.X + T * (B.X - A.X), A.Y + T * (B.Y - A.Y), A.Z + T * (B.Z - A.Z)};
}

// The point where A-B meets x = SplitX (the midpoint when both x are equal).
T3DCoordinate CutAtX(const T3DCoordinate& A, const T3DCoordinate& B, double SplitX) {
  if (B.X == A.X) return MidPoint(A, B);
  T3DCoordinate p = Lerp(A, B, (SplitX - A.X) / (B.X - A.X));
  p.X = SplitX;
  return p;
}

bool StrictlyAcross(double A, double B, double At) { return (A < At && B > At) || (A > At && B < At); }

// How an uncut segment of the body plan is mirrored: both ends together when
// either end belongs to the other half (wireframe of faces), or each end by
// itself (crease lines, control edges).
enum class TUncut { BothEnds, EndByEnd };

// The body-plan pieces of segment A-B: a segment crossing x = SplitX is cut
// there and each piece is mirrored as a whole when its outer end belongs to
// the mirrored half.
void AddBodyPlanPieces(const T3DCoordinate& A, const T3DCoordinate& B, double SplitX, TUncut Uncut,
                       std::vector<T3DCoordinate>& Out) {
  if (StrictlyAcross(A.X, B.X, SplitX)) {
    const T3DCoordinate c = CutAtX(A, B, SplitX);
    const bool ma = IsMirroredInBodyPlan(A, SplitX), mb = IsMirroredInBodyPlan(B, SplitX);
    Out.push_back(ma ? Mirrored(A) : A);
    Out.push_back(ma ? Mirrored(c) : c);
    Out.push_back(mb ? Mirrored(c) : c);
    Out.push_back(mb ? Mirrored(B) : B);
    return;
  }
  const bool ma = IsMirroredInBodyPlan(A, SplitX), mb = IsMirroredInBodyPlan(B, SplitX);
  if (Uncut == TUncut::BothEnds) {
    const bool m = ma || mb;
    Out.push_back(m ? Mirrored(A) : A);
    Out.push_back(m ? Mirrored(B) : B);
  } else {
    Out.push_back(ma ? Mirrored(A) : A);
    Out.push_back(mb ? Mirrored(B) : B);
  }
}

// The pieces of a control edge in the body plan: cut at the split position
// and at the centre plane (ends more than 1e-5 away on opposite sides), each
// final piece mirrored when either of its ends belongs to the mirrored half.
void AddControlEdgePieces(const T3DCoordinate& A, const T3DCoordinate& B, double SplitX,
                          std::vector<T3DCoordinate>& Out, int Depth = 0) {
  if (Depth < 8) {
    if ((A.X - SplitX > 1e-5 && B.X - SplitX < -1e-5) || (A.X - SplitX < -1e-5 && B.X - SplitX > 1e-5)) {
      const T3DCoordinate c = CutAtX(A, B, SplitX);
      AddControlEdgePieces(A, c, SplitX, Out, Depth + 1);
      AddControlEdgePieces(c, B, SplitX, Out, Depth + 1);
      return;
    }
    if ((A.Y > 1e-5 && B.Y < -1e-5) || (A.Y < -1e-5 && B.Y > 1e-5)) {
      T3DCoordinate c = Lerp(A, B, A.Y / (A.Y - B.Y));
      c.Y = 0.0;
      AddControlEdgePieces(A, c, SplitX, Out, Depth + 1);
      AddControlEdgePieces(c, B, SplitX, Out, Depth + 1);
      return;
    }
  }
  const bool m = IsMirroredInBodyPlan(A, SplitX) || IsMirroredInBodyPlan(B, SplitX);
  Out.push_back(m ? Mirrored(A) : A);
  Out.push_back(m ? Mirrored(B) : B);
}

// The clipping test of picking and rectangle selection: with clipping in
// force a segment counts when an end lies inside the box or it passes
// through the box.
bool SegmentPassesClip(const IMavaOpenGLViewport& Viewport, const T3DCoordinate& A, const T3DCoordinate& B) {
  if (!Viewport.GetClippingEnabled()) return true;
  const TMavaClipBox box = Viewport.GetClippingBox();
  return PointInsideClipBox(box, A) || PointInsideClipBox(box, B) || SegmentIntersectsClipBox(box, A, B);
}

// Screen distance from the cursor to segment A-B, the model point under the
// cursor and its interpolated depth.
double SegmentDistance(std::int32_t X, std::int32_t Y, const IMavaOpenGLViewport& Viewport, const T3DCoordinate& A,
                       const T3DCoordinate& B, T3DCoordinate& Point, double& Depth) {
  const T3DCoordinate a = Viewport.Project(A), b = Viewport.Project(B);
  double t = 0.0;
  const double d = CursorDistanceToSegment({a.X, a.Y}, {b.X, b.Y}, X, Y, t);
  Depth = a.Z + t * (b.Z - a.Z);
  Point = Lerp(A, B, t);
  return d;
}

bool PointInsideRect(const T3DCoordinate& P, const IMavaOpenGLViewport& Viewport, const TRect& Rect) {
  if (Viewport.GetClippingEnabled() && !PointInsideClipBox(Viewport.GetClippingBox(), P)) return false;
  const TMavaIntPoint s = Viewport.ProjectToPixel(P);
  return s.X >= Rect.Left && s.X < Rect.Right && s.Y >= Rect.Top && s.Y < Rect.Bottom;
}

TMavaOpenGLVertex Vertex(const T3DCoordinate& P, const T3DCoordinate& N) {
  TMavaOpenGLVertex v;
  v.SetPosition(P.X, P.Y, P.Z);
  v.Normal[0] = static_cast<float>(N.X);
  v.Normal[1] = static_cast<float>(N.Y);
  v.Normal[2] = static_cast<float>(N.Z);
  return v;
}

// Appends the convex polygon Points[0 .. Count) as fan triangles.
void AddFan(const TMavaCoordinateArray& Points, const TMavaCoordinateArray& Normals, std::int32_t Count,
            std::vector<TMavaOpenGLVertex>& Out) {
  for (std::int32_t k = 2; k < Count; ++k) {
    Out.push_back(Vertex(Points[0], Normals[0]));
    Out.push_back(Vertex(Points[k - 1], Normals[k - 1]));
    Out.push_back(Vertex(Points[k], Normals[k]));
  }
}

void DrawLines(IMavaOpenGLViewport& Viewport, const std::vector<T3DCoordinate>& Points) {
  if (!Points.empty()) Viewport.DrawPrimitive(GpLines, Points);
}

std::vector<T3DCoordinate> MirroredAll(std::vector<T3DCoordinate> Points) {
  for (T3DCoordinate& p : Points) p.Y = -p.Y;
  return Points;
}

// Holds the surface's OnSelectItem back while a selection spreads.
class TSelectHold {
public:
  explicit TSelectHold(TMavaSubdivisionSurface::TSenderEvent& Event) : Event_(Event), Saved_(std::move(Event)) {
    Event_ = nullptr;
  }
  ~TSelectHold() { Event_ = std::move(Saved_); }
  const TMavaSubdivisionSurface::TSenderEvent& Saved() const { return Saved_; }

private:
  TMavaSubdivisionSurface::TSenderEvent& Event_;
  TMavaSubdivisionSurface::TSenderEvent Saved_;
};

}  // namespace

// ---------------------------------------------------------------- curvature

void SetWideCornerNormals(bool Allowed) { WideCornerNormals = Allowed; }

double AngleAndArea(const T3DCoordinate& P1, const T3DCoordinate& P2, const T3DCoordinate& P3, double& Area) {
  const T3DCoordinate a = SubtractCoordinates(P1, P2), c = SubtractCoordinates(P3, P2);
  Area = 0.5 * VectorLength(CrossProduct(a, c));
  // A zero-length side counts as the zero vector, so its angle is 90 degrees.
  auto unit = [](const T3DCoordinate& V) {
    const double l = VectorLength(V);
    return l > 0.0 ? ScalePoint(1.0 / l, V) : T3DCoordinate{};
  };
  return std::acos(std::clamp(DotProduct(unit(a), unit(c)), -1.0, 1.0));
}

double CurvatureColorValue(double Value, double Minimum, double Maximum) {
  double result = 0.5;
  if (Value > 1e-4 && Maximum > 0.0)
    result = 0.5 - 0.5 * std::pow(Value / Maximum, 0.1);
  else if (Value < -1e-4 && Minimum < 0.0)
    result = 0.5 + 0.5 * std::pow(Value / Minimum, 0.1);
  if (!(result >= 0.0)) return 0.0;  // also NaN
  return std::min(result, 1.0);
}

void DevelopabilityColor(double Value, std::uint8_t& Red, std::uint8_t& Green, std::uint8_t& Blue) {
  const bool curved = Value < -1e-4 || Value > 1e-4;
  Red = curved ? 255 : 0;
  Green = curved ? 0 : 255;
  Blue = 0;
}

double TMavasubdivisionPoint::GaussianCurvature() const {
  for (TMavaSubdivisionEdge* e : Edges())
    if (e->Faces().Count() < 2) return 0.0;
  double angles = 0.0, areas = 0.0;
  for (TMavaSubdivisionFace* f : Faces()) {
    const TRefSpan<TMavasubdivisionPoint> pts = f->Points();
    const std::int32_t n = pts.Count();
    const std::int32_t i = pts.IndexOf(this);
    if (i < 0 || n < 3) continue;
    double area = 0.0;
    angles += AngleAndArea(pts[(i - 1 + n) % n]->Coordinate, Coordinate, pts[(i + 1) % n]->Coordinate, area);
    areas += area;
  }
  double k = 2.0 * std::numbers::pi - angles;
  if (areas > 1e-5) k /= areas;
  return k;
}

void TMavaSubdivisionSurface::CalculateGaussianCurvature() {
  if (!Build) Rebuild();
  GaussianCurvature.clear();
  CurvatureSerials_.clear();
  MinGaussianCurvature = MaxGaussianCurvature = 0.0;
  if (!Build) return;
  std::vector<const TMavasubdivisionPoint*> points(Points.begin(), Points.end());
  std::sort(points.begin(), points.end(), [](auto* A, auto* B) { return A->Serial < B->Serial; });
  GaussianCurvature.resize(points.size());
  CurvatureSerials_.resize(points.size());
  double lo = 0.0, hi = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double k = points[i]->GaussianCurvature();
    GaussianCurvature[i] = k;
    CurvatureSerials_[i] = points[i]->Serial;
    if (i == 0 || k < lo) lo = i == 0 ? k : std::min(lo, k);
    if (i == 0 || k > hi) hi = i == 0 ? k : std::max(hi, k);
  }
  // Stretch a range that lies inside -1 .. 1 so that the colour scale uses
  // all of it; ranges that are nearly zero stay as they are.
  const bool scaleNegative = lo > -1.0 && lo < -1e-5;
  const bool scalePositive = hi > 1e-5 && hi < 1.0;
  for (double& k : GaussianCurvature) {
    if (k < 0.0 && scaleNegative) k /= -lo;
    if (k > 0.0 && scalePositive) k /= hi;
  }
  if (!GaussianCurvature.empty()) {
    const auto [mn, mx] = std::minmax_element(GaussianCurvature.begin(), GaussianCurvature.end());
    MinGaussianCurvature = *mn;
    MaxGaussianCurvature = *mx;
  }
}

double TMavaSubdivisionSurface::GaussianCurvatureOf(const TMavasubdivisionPoint* Point) const {
  if (!Point || CurvatureSerials_.size() != GaussianCurvature.size()) return 0.0;
  const auto it = std::lower_bound(CurvatureSerials_.begin(), CurvatureSerials_.end(), Point->Serial);
  if (it == CurvatureSerials_.end() || *it != Point->Serial) return 0.0;
  return GaussianCurvature[static_cast<std::size_t>(it - CurvatureSerials_.begin())];
}

// ---------------------------------------------------------------- draw caches

namespace {

bool SameNormal(const TMavaOpenGLVertex& V, const T3DCoordinate& N) {
  return V.Normal[0] == static_cast<float>(N.X) && V.Normal[1] == static_cast<float>(N.Y) &&
         V.Normal[2] == static_cast<float>(N.Z);
}

// Whether the fan triangle I1 I2 I3 has an area (as the triangle meshes
// judge it, in single precision).
bool FanTriangleHasArea(const TMavaOpenGLVertices& V, std::uint32_t I1, std::uint32_t I2, std::uint32_t I3) {
  const T3DCoordinate p1 = V[I1].GetPosition(), p2 = V[I2].GetPosition(), p3 = V[I3].GetPosition();
  return VectorLength(CrossProduct(SubtractPoints(p3, p1), SubtractPoints(p2, p1))) > 1e-100;
}

std::uint32_t CurvatureColour(TMavaViewportMode Mode, double Value, double Minimum, double Maximum) {
  std::uint8_t r = 0, g = 0, b = 0;
  if (Mode == VmShadeDevelopable)
    DevelopabilityColor(Value, r, g, b);
  else
    WavelengthColor(CurvatureColorValue(Value, Minimum, Maximum), r, g, b);
  return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16;
}

// The sum of unit corner normals that TMavasubdivisionPoint::GetNormal makes
// for a point at P on faces of three or four corners: Pairs holds, per
// face, the places of the neighbours before and after it, At(place) their
// coordinates. With SSE2 two triangles go at a time, each lane doing what
// TriangleNormal does, in the same order, so the bits are the same.
template <class TAt>
T3DCoordinate CornerNormalSum(const T3DCoordinate& P, TAt&& At, const std::uint32_t* Pairs, std::uint32_t Count) {
  T3DCoordinate sum{};
  std::uint32_t k = 0;
#if defined(__SSE2__)
  const __m128d px = _mm_set1_pd(P.X), py = _mm_set1_pd(P.Y), pz = _mm_set1_pd(P.Z);
  const __m128d least = _mm_set1_pd(1e-6);
  for (; k + 1 < Count; k += 2) {
    const T3DCoordinate &a1 = At(Pairs[2 * k]), &a3 = At(Pairs[2 * k + 1]);
    const T3DCoordinate &b1 = At(Pairs[2 * k + 2]), &b3 = At(Pairs[2 * k + 3]);
    const __m128d x1 = _mm_set_pd(b1.X, a1.X), y1 = _mm_set_pd(b1.Y, a1.Y), z1 = _mm_set_pd(b1.Z, a1.Z);
    const __m128d ux = _mm_sub_pd(px, x1), uy = _mm_sub_pd(py, y1), uz = _mm_sub_pd(pz, z1);
    const __m128d vx = _mm_sub_pd(_mm_set_pd(b3.X, a3.X), x1), vy = _mm_sub_pd(_mm_set_pd(b3.Y, a3.Y), y1),
                  vz = _mm_sub_pd(_mm_set_pd(b3.Z, a3.Z), z1);
    const __m128d nx = _mm_sub_pd(_mm_mul_pd(uy, vz), _mm_mul_pd(uz, vy));
    const __m128d ny = _mm_sub_pd(_mm_mul_pd(uz, vx), _mm_mul_pd(ux, vz));
    const __m128d nz = _mm_sub_pd(_mm_mul_pd(ux, vy), _mm_mul_pd(uy, vx));
    __m128d l = _mm_sqrt_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(nx, nx), _mm_mul_pd(ny, ny)), _mm_mul_pd(nz, nz)));
    l = _mm_max_pd(least, l);  // the second operand wins on a NaN, as the scalar test keeps it
    const __m128d tx = _mm_div_pd(nx, l), ty = _mm_div_pd(ny, l), tz = _mm_div_pd(nz, l);
    sum.X += _mm_cvtsd_f64(tx);
    sum.Y += _mm_cvtsd_f64(ty);
    sum.Z += _mm_cvtsd_f64(tz);
    sum.X += _mm_cvtsd_f64(_mm_unpackhi_pd(tx, tx));
    sum.Y += _mm_cvtsd_f64(_mm_unpackhi_pd(ty, ty));
    sum.Z += _mm_cvtsd_f64(_mm_unpackhi_pd(tz, tz));
  }
#endif
  for (; k < Count; ++k) AddCoordinate(sum, TriangleNormal(At(Pairs[2 * k]), P, At(Pairs[2 * k + 1])));
  return sum;
}

#if defined(MAVA_CORNER_NORMALS_AVX)
// The same sum four triangles at a time, for processors with AVX (checked
// once at run time): each lane does what TriangleNormal does and the lanes
// are added in their order, so the bits are those of the sum above. A
// smooth point of a quad mesh has four faces, one pass.
__attribute__((target("avx"))) T3DCoordinate CornerNormalSum4(const T3DCoordinate& P, const T3DCoordinate* At,
                                                               const std::uint32_t* Pairs, std::uint32_t Count) {
  T3DCoordinate sum{};
  std::uint32_t k = 0;
  const __m256d px = _mm256_set1_pd(P.X), py = _mm256_set1_pd(P.Y), pz = _mm256_set1_pd(P.Z);
  const __m256d least = _mm256_set1_pd(1e-6);
  for (; k + 3 < Count; k += 4) {
    const std::uint32_t* q = Pairs + 2 * k;
    const T3DCoordinate &a1 = At[q[0]], &a3 = At[q[1]], &b1 = At[q[2]], &b3 = At[q[3]];
    const T3DCoordinate &c1 = At[q[4]], &c3 = At[q[5]], &d1 = At[q[6]], &d3 = At[q[7]];
    const __m256d x1 = _mm256_set_pd(d1.X, c1.X, b1.X, a1.X), y1 = _mm256_set_pd(d1.Y, c1.Y, b1.Y, a1.Y),
                  z1 = _mm256_set_pd(d1.Z, c1.Z, b1.Z, a1.Z);
    const __m256d ux = _mm256_sub_pd(px, x1), uy = _mm256_sub_pd(py, y1), uz = _mm256_sub_pd(pz, z1);
    const __m256d vx = _mm256_sub_pd(_mm256_set_pd(d3.X, c3.X, b3.X, a3.X), x1),
                  vy = _mm256_sub_pd(_mm256_set_pd(d3.Y, c3.Y, b3.Y, a3.Y), y1),
                  vz = _mm256_sub_pd(_mm256_set_pd(d3.Z, c3.Z, b3.Z, a3.Z), z1);
    const __m256d nx = _mm256_sub_pd(_mm256_mul_pd(uy, vz), _mm256_mul_pd(uz, vy));
    const __m256d ny = _mm256_sub_pd(_mm256_mul_pd(uz, vx), _mm256_mul_pd(ux, vz));
    const __m256d nz = _mm256_sub_pd(_mm256_mul_pd(ux, vy), _mm256_mul_pd(uy, vx));
    const __m256d squares = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(nx, nx), _mm256_mul_pd(ny, ny)), _mm256_mul_pd(nz, nz));
    __m256d l = _mm256_sqrt_pd(squares);
    l = _mm256_max_pd(least, l);  // the second operand wins on a NaN, as the scalar test keeps it
    alignas(32) double tx[4], ty[4], tz[4];
    _mm256_store_pd(tx, _mm256_div_pd(nx, l));
    _mm256_store_pd(ty, _mm256_div_pd(ny, l));
    _mm256_store_pd(tz, _mm256_div_pd(nz, l));
    for (int j = 0; j < 4; ++j) {
      sum.X += tx[j];
      sum.Y += ty[j];
      sum.Z += tz[j];
    }
  }
  for (; k < Count; ++k) AddCoordinate(sum, TriangleNormal(At[Pairs[2 * k]], P, At[Pairs[2 * k + 1]]));
  return sum;
}

bool HasAVX() {
  static const bool avx = __builtin_cpu_supports("avx");
  return avx;
}
#endif

// Puts the places (each once, below Count) in ascending order and drops
// those outside 0 .. Count - 1. A drag step lists about a thousand of some
// 130,000 refined points in a few dozen clusters: a bit per place and one
// pass over the words between the first and the last costs a fraction of a
// comparison sort.
void SortPlaces(std::vector<std::int32_t>& Places, std::size_t Count) {
  if (Places.size() < 256) {
    std::sort(Places.begin(), Places.end());
    while (!Places.empty() && static_cast<std::size_t>(Places.back()) >= Count) Places.pop_back();
    return;
  }
  static thread_local std::vector<std::uint64_t> bits;  // all zero between calls
  bits.resize(std::max(bits.size(), (Count + 63) / 64));
  std::size_t lo = Count, hi = 0;
  for (const std::int32_t at : Places) {
    const std::size_t i = static_cast<std::uint32_t>(at);
    if (i >= Count) continue;
    bits[i / 64] |= std::uint64_t(1) << (i % 64);
    lo = std::min(lo, i);
    hi = std::max(hi, i);
  }
  Places.clear();
  if (lo > hi) return;
  for (std::size_t w = lo / 64; w <= hi / 64; ++w) {
    for (std::uint64_t word = bits[w]; word != 0; word &= word - 1)
      Places.push_back(static_cast<std::int32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(word))));
    bits[w] = 0;
  }
}

// Moves Next into Mesh: all of it when the indices differ, otherwise only
// the run of vertices that changed is marked for upload.
void StoreMesh(TMavaGLBufferedMesh& Mesh, TMavaOpenGLVertices&& Vertices, std::vector<std::uint32_t>&& Indices) {
  if (Indices != Mesh.Indices || Vertices.size() != Mesh.Vertices.size()) {
    Mesh.Vertices = std::move(Vertices);
    Mesh.Indices = std::move(Indices);
    Mesh.Changed();
  } else {
    Mesh.UpdateVertices(std::move(Vertices));
  }
}

// The waterline cuts' note of the vertices a positions-only update wrote
// (made with the kept parts further down).
void BeginVertexNote(TMavaLayerDrawCache& Cache);
void NoteVertex(TMavaLayerDrawCache& Cache, std::uint32_t Vertex);
void NoteVertices(TMavaLayerDrawCache& Cache, std::span<const TMavaGLVertexWord> Words);
void EndVertexNote(TMavaLayerDrawCache& Cache, std::uint64_t Generation, bool Listed);

}  // namespace

// What the steps of one drag share: the points a drag's replay marks are
// the same in every step (those of the moved control points and their
// neighbours), so what a step looks up for them through the tables by
// place is looked up once, when the list first comes, and kept in the
// order the step visits it. Each step then reads it front to back instead
// of missing in five tables and the point list per point, scattered
// through memory (the replay's pass over the whole mesh has pushed them
// out of the processor's caches by then).
struct TMavaLayerStepPlan {
  // The listed places (in order) and the refined topology it was made for;
  // a new list or topology drops both parts.
  std::vector<std::int32_t> Places;
  std::uint64_t Topology = 0;
  // The draw cache's part, made from its tables by place (dropped by every
  // full build, which makes them anew): per listed point its place, the
  // numbers of its shaded vertices and corner triangles, its line vertex,
  // then those vertices and the neighbours' places of those triangles.
  // And the shaded and line vertices written, as words of bits.
  bool DrawMade = false;
  std::vector<std::uint32_t> Stream;
  std::vector<T3DCoordinate> Sums;  // a step's scratch, kept so that it allocates nothing
  std::vector<TMavaGLVertexWord> FaceWords, LineWords;
  // The waterline cuts' part: the faces the listed points reach (in
  // MovedFaces of the view parts), for a layer of FaceCount faces.
  bool FacesMade = false;
  std::size_t FaceCount = 0;
  // Whether the plan is for Listed on Topology: if not, it becomes the
  // plan for them, with neither part made.
  bool For(const std::vector<std::int32_t>& Listed, std::uint64_t OfTopology) {
    if (Topology == OfTopology && Places == Listed) return true;
    Places = Listed;
    Topology = OfTopology;
    DrawMade = FacesMade = false;
    return false;
  }
};

namespace {

TMavaLayerStepPlan& StepPlanOf(TMavaLayerDrawCache& Cache);

// The vertices in Vertices (each below Count) as words of bits in
// ascending order; Bits is scratch, all zero before and after.
void VertexWords(const std::vector<std::uint32_t>& Vertices, std::size_t Count, std::vector<std::uint64_t>& Bits,
                 std::vector<TMavaGLVertexWord>& Words) {
  Words.clear();
  if (Vertices.empty()) return;
  Bits.resize(std::max(Bits.size(), (Count + 63) / 64));
  std::size_t lo = Bits.size(), hi = 0;
  for (const std::uint32_t v : Vertices) {
    if (v >= Count) continue;
    Bits[v / 64] |= std::uint64_t(1) << (v % 64);
    lo = std::min<std::size_t>(lo, v / 64);
    hi = std::max<std::size_t>(hi, v / 64);
  }
  for (std::size_t w = lo; w <= hi && lo <= hi; ++w)
    if (Bits[w] != 0) {
      Words.push_back({static_cast<std::uint32_t>(w), Bits[w]});
      Bits[w] = 0;
    }
}

// The draw cache's part of Plan from C's tables for the listed places
// (each below Points); WithCorners false when the layer has no face to
// take a shading normal from (its points' shaded vertices are not written).
void MakeDrawPlan(TMavaLayerStepPlan& Plan, const TMavaLayerDrawCache& C, std::size_t Points, bool WithCorners) {
  Plan.Stream.clear();
  thread_local std::vector<std::uint32_t> faceVertices, lineVertices;
  thread_local std::vector<std::uint64_t> bits;
  faceVertices.clear();
  lineVertices.clear();
  for (const std::int32_t at : Plan.Places) {
    if (at < 0 || static_cast<std::size_t>(at) >= Points) continue;
    const std::uint32_t c0 = C.CornerStart[at], c1 = WithCorners ? C.CornerStart[at + 1] : c0;
    const std::uint32_t corners = c1 > c0 ? c1 - c0 : 0;
    const std::uint32_t r0 = C.NormalStart[at], r1 = C.NormalStart[at + 1];
    const std::uint32_t pairs = corners > 0 && r1 > r0 ? r1 - r0 : 0;
    const std::uint32_t line = C.LineVertexOf[at];
    Plan.Stream.insert(Plan.Stream.end(), {static_cast<std::uint32_t>(at), corners, pairs, line});
    for (std::uint32_t k = c0; k < c0 + corners; ++k) {
      Plan.Stream.push_back(C.PointCorners[k]);
      faceVertices.push_back(C.PointCorners[k]);
    }
    Plan.Stream.insert(Plan.Stream.end(), C.NormalPairs.begin() + 2 * std::ptrdiff_t(r0),
                       C.NormalPairs.begin() + 2 * std::ptrdiff_t(r0 + pairs));
    if (line != TMavaLayerDrawCache::NoVertex) lineVertices.push_back(line);
  }
  VertexWords(faceVertices, C.Faces.Vertices.size(), bits, Plan.FaceWords);
  VertexWords(lineVertices, C.Lines.Vertices.size(), bits, Plan.LineWords);
  Plan.DrawMade = true;
}

}  // namespace

bool TMavaSubdivisionLayer::DrawCacheUsable() const {
  const std::size_t n = static_cast<std::size_t>(Items.Count());
  if (DrawCache.Members.size() != n) return false;
  // The two lists of pointers compared as memory in one call (a drag step
  // asks twice per layer, over every face), not element by element.
  static_assert(sizeof(const TMavaSubdivisionControlFace*) == sizeof(TMavaSubdivisionControlFace*));
  return n == 0 || std::memcmp(DrawCache.Members.data(), Items.begin(), n * sizeof(TMavaSubdivisionControlFace*)) == 0;
}

bool TMavaSubdivisionLayer::DrawCacheCurrent() const {
  return Owner && Owner->Build && DrawCache.Generation == Owner->DrawGeneration() && DrawCacheUsable();
}

void TMavaSubdivisionLayer::BuildDrawCache(bool PositionsOnly) {
  TMavaLayerDrawCache& c = DrawCache;
  ++c.Builds;
  if (PositionsOnly && DrawCacheUsable() && c.Topology == Owner->TopologyGeneration() &&
      c.FaceCorners.size() == c.Faces.Vertices.size() && c.LinePoints.size() == c.Lines.Vertices.size()) {
    // Only positions moved: the vertices of the points reached, nothing else.
    TMavaSubdivisionControlFace* any = Items.Count() > 0 ? Items.Items(0) : nullptr;
    auto corner = [&](std::size_t i) {
      const TMavaLayerDrawCache::TCorner& k = c.FaceCorners[i];
      c.Faces.Vertices[i] = Vertex(k.Point->Coordinate, any->ShadingNormal(k.Point, k.Child));
      c.Faces.VerticesChanged(i, i + 1);
    };
    auto line = [&](std::size_t i) {
      c.Lines.Vertices[i] = Vertex(c.LinePoints[i]->Coordinate, {});
      c.Lines.VerticesChanged(i, i + 1);
    };
    const std::size_t points = static_cast<std::size_t>(Owner->Points.Count());
    if (Owner->DrawStaleListed() && c.CornerStart.size() == points + 1 && c.LineVertexOf.size() == points &&
        c.NormalStart.size() == points + 1) {
      // The replay listed what it marked (each point once, in the order of
      // Points): a drag step visits only those points' vertices.
      TMavasubdivisionPoint* const* all = Owner->Points.begin();
      const std::uint32_t* pairs = c.NormalPairs.data();
      // The neighbours' coordinates from the replay's flat copy where it is
      // in step (the same values): one read each instead of a point object
      // and then its coordinate, scattered through memory.
      const T3DCoordinate* flat = Owner->ReplayedCoordinates();
      auto fromFlat = [flat](std::uint32_t At) -> const T3DCoordinate& { return flat[At]; };
      auto fromPoints = [all](std::uint32_t At) -> const T3DCoordinate& { return all[At]->Coordinate; };
#if defined(MAVA_CORNER_NORMALS_AVX)
      const bool avx = WideCornerNormals && HasAVX();
#endif
      TMavaLayerStepPlan& plan = StepPlanOf(c);  // before the note, which needs the view parts
      BeginVertexNote(c);
      if (flat) {
        // The drag's plan (made on its first step): the same points, the
        // same values and order as the lookups below.
        if (!plan.For(Owner->DrawStalePoints(), Owner->TopologyGeneration()) || !plan.DrawMade)
          MakeDrawPlan(plan, c, points, any != nullptr);
        const std::uint32_t* const stream = plan.Stream.data();
        const std::size_t size = plan.Stream.size();
        TMavaOpenGLVertex* const faces = c.Faces.Vertices.data();
        TMavaOpenGLVertex* const lines = c.Lines.Vertices.data();
        for (std::size_t k = 0; k < size; k += 4 + stream[k + 1] + 2 * std::size_t(stream[k + 2])) {
          __builtin_prefetch(flat + stream[k], 0);
          if (stream[k + 1] > 0) __builtin_prefetch(faces + stream[k + 4], 1);
          if (stream[k + 3] != TMavaLayerDrawCache::NoVertex) __builtin_prefetch(lines + stream[k + 3], 1);
          // The neighbours the normal reads (those outside the listed
          // points are not asked for otherwise).
          const std::uint32_t* pairs = stream + k + 4 + stream[k + 1];
          for (std::uint32_t j = 0; j < 2 * stream[k + 2]; j += 2) __builtin_prefetch(flat + pairs[j], 0);
        }
        // The corner triangles' sums first, in a pass of their own: each
        // is a chain of square roots and divisions waiting on the one
        // before, and a short loop lets the processor run the chains of
        // many points side by side.
        std::vector<T3DCoordinate>& sums = plan.Sums;
        sums.clear();
        for (std::size_t k = 0; k < size; k += 4 + stream[k + 1] + 2 * std::size_t(stream[k + 2])) {
          const std::uint32_t count = stream[k + 2];
          if (count == 0) continue;
          const std::uint32_t* const pairs = stream + k + 4 + stream[k + 1];
#if defined(MAVA_CORNER_NORMALS_AVX)
          sums.push_back(avx ? CornerNormalSum4(flat[stream[k]], flat, pairs, count)
                             : CornerNormalSum(flat[stream[k]], fromFlat, pairs, count));
#else
          sums.push_back(CornerNormalSum(flat[stream[k]], fromFlat, pairs, count));
#endif
        }
        std::size_t summed = 0;
        for (std::size_t k = 0; k < size;) {
          const std::uint32_t at = stream[k], corners = stream[k + 1], count = stream[k + 2], line = stream[k + 3];
          const std::uint32_t* const vertex = stream + k + 4;
          k += 4 + corners + 2 * std::size_t(count);
          const T3DCoordinate& position = flat[at];
          bool done = corners == 0;
          if (count > 0) {
            const T3DCoordinate n = UnitVector(sums[summed++]);
            if (DotProduct(n, n) >= 1e-10) {
              const TMavaOpenGLVertex v = Vertex(position, n);
              for (std::uint32_t j = 0; j < corners; ++j) faces[vertex[j]] = v;
              done = true;
            }
          }
          if (!done)
            for (std::uint32_t j = 0; j < corners; ++j) {
              const TMavaLayerDrawCache::TCorner& corner = c.FaceCorners[vertex[j]];
              faces[vertex[j]] = Vertex(corner.Point->Coordinate, any->ShadingNormal(corner.Point, corner.Child));
            }
          if (line != TMavaLayerDrawCache::NoVertex) lines[line] = Vertex(position, {});
        }
        c.Faces.VerticesChanged(plan.FaceWords);
        c.Lines.VerticesChanged(plan.LineWords);
        NoteVertices(c, plan.FaceWords);
        EndVertexNote(c, Owner->DrawGeneration(), true);
        if (!Owner->GaussianCurvatureValid()) {
          c.GaussColours.clear();
          c.DevelopableColours.clear();
          c.ColourMode = 0;
        }
        c.Generation = Owner->DrawGeneration();
        return;
      }
      // The listed points' lines are cold by now (the replay's box pass
      // ran over the whole mesh since it marked them), and the loop below
      // is too long for the processor to look far ahead through it: a
      // short first pass asks for what it will read and write, so that the
      // misses overlap instead of coming one after the other.
      for (const std::int32_t at : Owner->DrawStalePoints()) {
        if (static_cast<std::size_t>(at) >= points) continue;
        __builtin_prefetch(flat ? static_cast<const void*>(flat + at) : all[at], 0);
        if (const std::uint32_t c0 = c.CornerStart[at]; c0 < c.CornerStart[at + 1])
          __builtin_prefetch(&c.Faces.Vertices[c.PointCorners[c0]], 1);
        if (const std::uint32_t i = c.LineVertexOf[at]; i != TMavaLayerDrawCache::NoVertex)
          __builtin_prefetch(&c.Lines.Vertices[i], 1);
      }
      for (const std::int32_t at : Owner->DrawStalePoints()) {
        if (static_cast<std::size_t>(at) >= points) continue;
        // Every listed point is marked (the replay lists a point as it marks
        // it, and both are cleared together): with the flat copy the point
        // object itself, another line to miss, is not needed.
        const TMavasubdivisionPoint* p = all[at];
        if (!flat && !p->DrawStale) continue;
        const T3DCoordinate& position = flat ? flat[at] : p->Coordinate;
        const std::uint32_t c0 = c.CornerStart[at], c1 = c.CornerStart[at + 1];
        if (any && c0 < c1) {
          bool done = false;
          if (const std::uint32_t r0 = c.NormalStart[at], r1 = c.NormalStart[at + 1]; r0 < r1) {
            // The sum GetNormal makes, from the neighbours' coordinates.
#if defined(MAVA_CORNER_NORMALS_AVX)
            const T3DCoordinate n =
                UnitVector(flat && avx ? CornerNormalSum4(position, flat, pairs + 2 * r0, r1 - r0)
                           : flat      ? CornerNormalSum(position, fromFlat, pairs + 2 * r0, r1 - r0)
                                       : CornerNormalSum(position, fromPoints, pairs + 2 * r0, r1 - r0));
#else
            const T3DCoordinate n = UnitVector(flat ? CornerNormalSum(position, fromFlat, pairs + 2 * r0, r1 - r0)
                                                    : CornerNormalSum(position, fromPoints, pairs + 2 * r0, r1 - r0));
#endif
            if (DotProduct(n, n) >= 1e-10) {
              const TMavaOpenGLVertex v = Vertex(position, n);
              for (std::uint32_t k = c0; k < c1; ++k) {
                const std::uint32_t i = c.PointCorners[k];
                c.Faces.Vertices[i] = v;
                c.Faces.VerticesChanged(i, i + 1);
                NoteVertex(c, i);
              }
              done = true;
            }
          }
          if (!done)
            for (std::uint32_t k = c0; k < c1; ++k) {
              corner(c.PointCorners[k]);
              NoteVertex(c, c.PointCorners[k]);
            }
        }
        if (const std::uint32_t i = c.LineVertexOf[at]; i != TMavaLayerDrawCache::NoVertex) {
          c.Lines.Vertices[i] = Vertex(position, {});
          c.Lines.VerticesChanged(i, i + 1);
        }
      }
      EndVertexNote(c, Owner->DrawGeneration(), true);
    } else {
      EndVertexNote(c, Owner->DrawGeneration(), false);
      for (std::size_t i = 0; i < c.FaceCorners.size(); ++i)
        if (any && c.FaceCorners[i].Point->DrawStale) corner(i);
      for (std::size_t i = 0; i < c.LinePoints.size(); ++i)
        if (c.LinePoints[i]->DrawStale) line(i);
    }
    if (!Owner->GaussianCurvatureValid()) {
      c.GaussColours.clear();
      c.DevelopableColours.clear();
      c.ColourMode = 0;
    }
    c.Generation = Owner->DrawGeneration();
    return;
  }
  EndVertexNote(c, 0, false);
  if (c.ViewParts) StepPlanOf(c).DrawMade = false;  // the tables by place are made anew
  c.FaceCorners.clear();
  c.LinePoints.clear();
  c.FaceTriangles.clear();
  c.FaceInner.clear();
  c.FaceOuter.clear();
  c.FaceCreases.clear();
  c.Members.clear();
  TMavaOpenGLVertices vertices, lineVertices;
  std::vector<std::uint32_t> indices, inner, outer, creases;
  std::vector<const TMavasubdivisionPoint*> vertexPoints;
  std::unordered_map<const TMavasubdivisionPoint*, std::uint32_t> shared, linePoint;
  auto lineVertex = [&](const TMavasubdivisionPoint* P) {
    const auto [it, fresh] = linePoint.try_emplace(P, static_cast<std::uint32_t>(lineVertices.size()));
    if (fresh) {
      lineVertices.push_back(Vertex(P->Coordinate, {}));
      c.LinePoints.push_back(const_cast<TMavasubdivisionPoint*>(P));
    }
    return it->second;
  };
  std::vector<std::uint32_t> corner;
  std::int32_t slot = 0;
  for (TMavaSubdivisionControlFace* f : Items) {
    c.Members.push_back(f);
    f->DrawSlot = slot++;
    const std::uint32_t first = static_cast<std::uint32_t>(indices.size());
    for (TMavaSubdivisionFace* child : f->Children) {
      const TRefSpan<TMavasubdivisionPoint> pts = child->Points();
      const std::int32_t n = pts.Count();
      corner.clear();
      for (TMavasubdivisionPoint* p : pts) {
        const T3DCoordinate normal = f->ShadingNormal(p, child);
        const auto it = shared.find(p);
        if (it != shared.end() && SameNormal(vertices[it->second], normal)) {
          corner.push_back(it->second);
          continue;
        }
        const std::uint32_t k = static_cast<std::uint32_t>(vertices.size());
        vertices.push_back(Vertex(p->Coordinate, normal));
        vertexPoints.push_back(p);
        c.FaceCorners.push_back({p, child});
        if (it == shared.end()) shared.emplace(p, k);
        corner.push_back(k);
      }
      for (std::int32_t k = 2; k < n; ++k)
        if (FanTriangleHasArea(vertices, corner[0], corner[k - 1], corner[k]))
          indices.insert(indices.end(), {corner[0], corner[k - 1], corner[k]});
    }
    c.FaceTriangles.push_back({first, static_cast<std::uint32_t>(indices.size()) - first});
    const std::uint32_t i0 = static_cast<std::uint32_t>(inner.size()), o0 = static_cast<std::uint32_t>(outer.size()),
                        c0 = static_cast<std::uint32_t>(creases.size());
    for (TMavaSubdivisionEdge* e : f->ChildEdges) inner.insert(inner.end(), {lineVertex(e->StartPoint), lineVertex(e->EndPoint)});
    for (TMavaSubdivisionEdge* e : f->BoundaryEdges) {
      const std::uint32_t a = lineVertex(e->StartPoint), b = lineVertex(e->EndPoint);
      outer.insert(outer.end(), {a, b});
      if (e->Crease) creases.insert(creases.end(), {a, b});
    }
    c.FaceInner.push_back({i0, static_cast<std::uint32_t>(inner.size()) - i0});
    c.FaceOuter.push_back({o0, static_cast<std::uint32_t>(outer.size()) - o0});
    c.FaceCreases.push_back({c0, static_cast<std::uint32_t>(creases.size()) - c0});
  }
  // One index list for the lines: inner, outer, creases.
  const std::uint32_t outerAt = static_cast<std::uint32_t>(inner.size());
  const std::uint32_t creasesAt = outerAt + static_cast<std::uint32_t>(outer.size());
  for (TMavaGLIndexRange& r : c.FaceOuter) r.First += outerAt;
  for (TMavaGLIndexRange& r : c.FaceCreases) r.First += creasesAt;
  inner.insert(inner.end(), outer.begin(), outer.end());
  inner.insert(inner.end(), creases.begin(), creases.end());
  StoreMesh(c.Faces, std::move(vertices), std::move(indices));
  StoreMesh(c.Lines, std::move(lineVertices), std::move(inner));
  // Each vertex under its point's place in Points (a counting sort).
  c.CornerStart.clear();
  c.PointCorners.clear();
  c.LineVertexOf.clear();
  c.NormalStart.clear();
  c.NormalPairs.clear();
  const std::size_t points = static_cast<std::size_t>(Owner->Points.Count());
  std::vector<std::int32_t> place(vertexPoints.size());
  bool listed = true;
  for (std::size_t i = 0; i < vertexPoints.size() && listed; ++i) listed = (place[i] = vertexPoints[i]->RefinedIndex()) >= 0;
  for (std::size_t i = 0; i < c.LinePoints.size() && listed; ++i) listed = c.LinePoints[i]->RefinedIndex() >= 0;
  if (listed) {
    c.CornerStart.assign(points + 1, 0);
    for (const std::int32_t at : place) ++c.CornerStart[at + 1];
    for (std::size_t i = 0; i < points; ++i) c.CornerStart[i + 1] += c.CornerStart[i];
    c.PointCorners.resize(place.size());
    std::vector<std::uint32_t> next(c.CornerStart.begin(), c.CornerStart.end() - 1);
    for (std::size_t i = 0; i < place.size(); ++i) c.PointCorners[next[place[i]]++] = static_cast<std::uint32_t>(i);
    c.LineVertexOf.assign(points, TMavaLayerDrawCache::NoVertex);
    for (std::size_t i = 0; i < c.LinePoints.size(); ++i)
      c.LineVertexOf[c.LinePoints[i]->RefinedIndex()] = static_cast<std::uint32_t>(i);
    // The corner triangles of each smooth point's normal, in the order
    // GetNormal sums them, so that a drag step gets the same bits.
    c.NormalStart.assign(points + 1, 0);
    c.NormalPairs.clear();
    for (std::size_t i = 0; i < points; ++i) {
      c.NormalStart[i + 1] = c.NormalStart[i];
      if (c.CornerStart[i] == c.CornerStart[i + 1]) continue;
      const TMavasubdivisionPoint* p = Owner->Points.Items(static_cast<std::int32_t>(i));
      if (p->VertexType != SvRegular && p->VertexType != SvDart) continue;
      const std::size_t mark = c.NormalPairs.size();
      bool smooth = true;
      for (TMavaSubdivisionFace* f : p->Faces()) {
        const TRefSpan<TMavasubdivisionPoint> pts = f->Points();
        const std::int32_t n = pts.Count();
        if (n > 4) {
          smooth = false;
          break;
        }
        const std::int32_t k = pts.IndexOf(p);
        if (k < 0) continue;
        const std::int32_t before = pts[(k - 1 + n) % n]->RefinedIndex(), after = pts[(k + 1) % n]->RefinedIndex();
        if (before < 0 || after < 0) {
          smooth = false;
          break;
        }
        c.NormalPairs.insert(c.NormalPairs.end(), {static_cast<std::uint32_t>(before), static_cast<std::uint32_t>(after)});
      }
      if (!smooth) c.NormalPairs.resize(mark);
      c.NormalStart[i + 1] = static_cast<std::uint32_t>(c.NormalPairs.size() / 2);
    }
  }

  c.GaussColours.clear();
  c.DevelopableColours.clear();
  if (Owner->GaussianCurvatureValid()) {
    c.GaussColours.reserve(vertexPoints.size());
    c.DevelopableColours.reserve(vertexPoints.size());
    for (const TMavasubdivisionPoint* p : vertexPoints) {
      const double v = Owner->GaussianCurvatureOf(p);
      c.GaussColours.push_back(CurvatureColour(VmShadeGauss, v, Owner->MinGaussianCurvature, Owner->MaxGaussianCurvature));
      c.DevelopableColours.push_back(CurvatureColour(VmShadeDevelopable, v, 0, 0));
    }
  }
  c.ColourMode = 0;
  c.Faces.Colours.clear();
  c.Faces.ColoursChanged();
  c.Generation = Owner->DrawGeneration();
  c.Topology = Owner->TopologyGeneration();
}

// ---------------------------------------------------------------- kept parts of particular views

// The faces cut by the waterline, split per fan triangle into what lies
// above and below it, for each side of the layer; and the body plan's
// edges cut at the split station. Each is made outside painting once a
// frame asked for it and kept for the refined mesh, selection and planes
// it was made for; a frame that finds it out of date draws the old way
// and asks for the update.
struct TMavaLayerViewParts {
  struct TCutKey {
    std::uint64_t Geometry = 0, Look = 0;
    double A = 0, B = 0, C = 0, D = 0;
    bool Shade = false, Hydrostatics = false, Symmetric = false;
    bool operator==(const TCutKey&) const = default;
  };
  struct TCut {
    TMavaGLBufferedMesh Above, Below;
    // Each face's share, by its place in Items, so that a drag step cuts
    // again only the faces whose points moved.
    std::vector<std::vector<TMavaOpenGLVertex>> FaceAbove, FaceBelow;
    // Per face cut from the layer's buffers, per fan triangle what it gave:
    // triangles above in the low two bits, below in the next two (empty for
    // a face cut otherwise). A drag step cuts again only the triangles with
    // a moved corner and writes them in place while these stay the same.
    std::vector<std::vector<std::uint8_t>> FacePieces;
    // Where each face's share starts in Above and Below (one more for the end).
    std::vector<std::size_t> AboveAt, BelowAt;
    TCutKey Key;
    std::uint64_t Topology = 0;
    bool Made = false, Wanted = false;
  };
  TCut Cut[2];
  // The faces of each refined point, by its place in the surface's points
  // (PointFaces from PointFaceStart[i] to PointFaceStart[i + 1]).
  std::vector<std::uint32_t> PointFaceStart, PointFaces;
  std::uint64_t PointFacesTopology = 0;
  // The faces a drag step moved, found once for both sides: kept so that a
  // step allocates nothing, each face listed once by the stamp of the step
  // that listed it.
  std::vector<std::uint32_t> MovedFaces, WrittenFaces;
  std::vector<std::uint32_t> MovedStamp;
  std::uint32_t Stamp = 0;
  // What the steps of a drag share (the faces reached among it).
  TMavaLayerStepPlan Plan;
  // The shaded vertices the last positions-only update wrote: a bit per
  // vertex, when NotedGeneration is the refined geometry's generation
  // (otherwise the points' DrawStale marks tell). A bit (16 kB for the
  // 130,000 vertices of a level-3 hull) stays in the processor's caches
  // where a step number per vertex (half a megabyte) missed on every write;
  // only the words between NotedFrom and NotedTo were set, and only those
  // are cleared for the next step.
  std::vector<std::uint64_t> VertexNoted;
  std::size_t NotedFrom = 0, NotedTo = 0;
  std::uint64_t NotedGeneration = ~std::uint64_t(0);
  bool Noted(std::uint32_t Vertex) const {
    return Vertex / 64 < VertexNoted.size() && (VertexNoted[Vertex / 64] >> (Vertex % 64) & 1u) != 0;
  }
  // The first side's fan triangles a drag step cut again in place (face,
  // triangle, where its pieces start above and below), the faces it cut
  // again whole, and whether those lists belong to its last build: the
  // mirrored side of an upright waterline redoes just those.
  struct TRewritten {
    std::uint32_t Slot, Triangle;
    std::size_t Above, Below;
  };
  std::vector<TRewritten> Rewritten;
  std::vector<std::uint32_t> RecutFaces;
  bool RewrittenListed = false;
  // Builds of the first side's cut, and the one the mirrored side's cut
  // was last made from (0: made by cutting itself).
  std::uint64_t FirstBuilds = 0, MirroredFrom = 0;
  struct TBodyPlanKey {
    std::uint64_t Geometry = 0;
    double Split = 0;
    bool operator==(const TBodyPlanKey&) const = default;
  };
  // The edges on the faces' borders cut and mirrored as one piece
  // (wire frame of a half shown alone), the crease edges cut and mirrored
  // end by end, and those again in y = 0 for the other half; per face of
  // Items its runs.
  TMavaGLBufferedMesh Lines;
  std::vector<TMavaGLIndexRange> FaceOuter;
  TMavaGLIndexRange Creases, MirroredCreases;
  TBodyPlanKey BodyPlanKey;
  bool BodyPlanMade = false, BodyPlanWanted = false;
};

namespace {

TMavaLayerViewParts& PartsOf(TMavaSubdivisionLayer& Layer) {
  if (!Layer.DrawCache.ViewParts) Layer.DrawCache.ViewParts = std::make_shared<TMavaLayerViewParts>();
  return *Layer.DrawCache.ViewParts;
}

void BeginVertexNote(TMavaLayerDrawCache& Cache) {
  if (!Cache.ViewParts) return;
  TMavaLayerViewParts& parts = *Cache.ViewParts;
  parts.NotedGeneration = ~std::uint64_t(0);
  const std::size_t words = (Cache.Faces.Vertices.size() + 63) / 64;
  if (parts.VertexNoted.size() != words) {
    parts.VertexNoted.assign(words, 0);
  } else if (parts.NotedFrom < parts.NotedTo) {
    std::fill(parts.VertexNoted.begin() + static_cast<std::ptrdiff_t>(parts.NotedFrom),
              parts.VertexNoted.begin() + static_cast<std::ptrdiff_t>(std::min(parts.NotedTo, words)), 0);
  }
  parts.NotedFrom = words;
  parts.NotedTo = 0;
}

void NoteVertex(TMavaLayerDrawCache& Cache, std::uint32_t Vertex) {
  if (!Cache.ViewParts) return;
  TMavaLayerViewParts& parts = *Cache.ViewParts;
  const std::size_t w = Vertex / 64;
  if (w >= parts.VertexNoted.size()) return;
  parts.VertexNoted[w] |= std::uint64_t(1) << (Vertex % 64);
  parts.NotedFrom = std::min(parts.NotedFrom, w);
  parts.NotedTo = std::max(parts.NotedTo, w + 1);
}

void NoteVertices(TMavaLayerDrawCache& Cache, std::span<const TMavaGLVertexWord> Words) {
  if (!Cache.ViewParts) return;
  TMavaLayerViewParts& parts = *Cache.ViewParts;
  for (const TMavaGLVertexWord& w : Words) {
    if (w.Word >= parts.VertexNoted.size() || w.Bits == 0) continue;
    parts.VertexNoted[w.Word] |= w.Bits;
    parts.NotedFrom = std::min<std::size_t>(parts.NotedFrom, w.Word);
    parts.NotedTo = std::max<std::size_t>(parts.NotedTo, std::size_t(w.Word) + 1);
  }
}

TMavaLayerStepPlan& StepPlanOf(TMavaLayerDrawCache& Cache) {
  if (!Cache.ViewParts) Cache.ViewParts = std::make_shared<TMavaLayerViewParts>();
  return Cache.ViewParts->Plan;
}

void EndVertexNote(TMavaLayerDrawCache& Cache, std::uint64_t Generation, bool Listed) {
  if (Cache.ViewParts) Cache.ViewParts->NotedGeneration = Listed ? Generation : ~std::uint64_t(0);
}

TMavaLayerViewParts::TCutKey CutKeyOf(const TMavaSubdivisionLayer& Layer) {
  const TMavaSubdivisionSurface& s = *Layer.Owner;
  const T3DPlane& w = s.WaterlinePlane;
  return {s.DrawGeneration(), s.FaceLookGeneration(), w.A, w.B, w.C, w.D, s.ShadeUnderwater,
          Layer.GetUseInHydrostatics(), Layer.GetSymmetric()};
}

TMavaLayerViewParts::TBodyPlanKey BodyPlanKeyOf(const TMavaSubdivisionLayer& Layer) {
  return {Layer.Owner->DrawGeneration(), Layer.Owner->SplitSectionLocation};
}

// CutKeyCurrent for a layer whose draw cache is known to be current.
bool CutKeyCurrent(const TMavaSubdivisionLayer& Layer, int Side) {
  const auto& parts = Layer.DrawCache.ViewParts;
  return parts && parts->Cut[Side].Made && parts->Cut[Side].Key == CutKeyOf(Layer);
}

bool CutCurrent(const TMavaSubdivisionLayer& Layer, int Side) {
  return CutKeyCurrent(Layer, Side) && Layer.DrawCacheCurrent();
}

bool BodyPlanCurrent(const TMavaSubdivisionLayer& Layer) {
  const auto& parts = Layer.DrawCache.ViewParts;
  return parts && parts->BodyPlanMade && parts->BodyPlanKey == BodyPlanKeyOf(Layer) && Layer.DrawCacheCurrent();
}

void StoreTriangleList(TMavaGLBufferedMesh& Mesh, TMavaOpenGLVertices&& Vertices) {
  std::vector<std::uint32_t> indices(Vertices.size());
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint32_t>(i);
  Mesh.Vertices = std::move(Vertices);
  Mesh.Indices = std::move(indices);
  Mesh.Changed();
}

// Made further down, with the faces' drawing.
// Current when the layer's draw cache is known to be current (PrepareDrawing
// has just made it so): each check walks the layer's faces.
void PrepareViewParts(TMavaSubdivisionLayer& Layer, bool PositionsOnly, bool Current);
bool ViewPartsPrepared(const TMavaSubdivisionLayer& Layer);

}  // namespace

// ---------------------------------------------------------------- the control net's buffers

namespace {

constexpr std::size_t kMostNetMovesListed = 4096;

std::uint32_t NetColour(TColor C) { return std::uint32_t(C & 0xFFFFFF) | 0xFF000000u; }

}  // namespace

void TMavaSubdivisionSurface::NoteNetPointMoved(TMavaSubdivisionControlPoint* Point) {
  ++NetPositionsGeneration_;
  if (NetMovedPoints_.size() < kMostNetMovesListed)
    NetMovedPoints_.push_back(Point);
  else
    NetMovesUnlisted_ = true;
}

TMavaNetDrawCache::TKey TMavaSubdivisionSurface::NetKey(bool BodyPlan) const {
  TMavaNetDrawCache::TKey k;
  k.Look = NetLookGeneration_;
  k.Positions = NetPositionsGeneration_;
  k.Points = ControlPoints.Count();
  k.Edges = ControlEdges.Count();
  k.Curves = ControlCurves.Count();
  k.ShowNet = ShowControlNet;
  k.LeakPointsOnly = ShowLeakPointsOnly;
  k.Select = SelectColor;
  k.Edge = EdgeColor;
  k.CreaseEdge = CreaseEdgeColor;
  k.Leak = LeakPointColor;
  k.CreasePoint = CreasePointColor;
  k.DartPoint = DartPointColor;
  k.CornerPoint = CornerPointColor;
  k.RegularPoint = RegularPointColor;
  k.Split = BodyPlan ? SplitSectionLocation : 0.0;
  return k;
}

bool TMavaSubdivisionSurface::NetDrawingPrepared() const {
  if (!ShowControlNet) return true;
  const TMavaNetDrawCache& c = NetDrawCache_;
  if (!c.Plain.Made || !(c.Plain.Key == NetKey(false))) return false;
  return !c.BodyPlanWanted || (c.BodyPlan.Made && c.BodyPlan.Key == NetKey(true));
}

void TMavaSubdivisionSurface::PrepareNetDrawing() {
  TMavaNetDrawCache& c = NetDrawCache_;
  auto build = [&](TMavaNetDrawCache::TSet& Set, bool BodyPlan) {
    ++c.Builds;
    Set.PointVertex.clear();
    Set.LineVertex.clear();
    Set.Batches.clear();
    const double split = SplitSectionLocation;
    // The points: every shown one, then the selected ones again.
    TMavaOpenGLVertices vertices;
    std::vector<std::uint32_t> colours, all, halos;
    vertices.reserve(static_cast<std::size_t>(ControlPoints.Count()));
    for (TMavaSubdivisionControlPoint* p : ControlPoints) {
      if (!p->IsVisible()) continue;
      const std::uint32_t k = static_cast<std::uint32_t>(vertices.size());
      T3DCoordinate at = p->Coordinate;
      if (BodyPlan && AllFacesSymmetric(p) && IsMirroredInBodyPlan(at, split)) at = Mirrored(at);
      vertices.push_back(Vertex(at, {}));
      colours.push_back(NetColour(p->GetColor()));
      all.push_back(k);
      if (p->GetSelected()) halos.push_back(k);
      if (!BodyPlan) Set.PointVertex.emplace(p, k);
    }
    Set.AllPoints = {0, static_cast<std::uint32_t>(all.size())};
    Set.Halos = {Set.AllPoints.Count, static_cast<std::uint32_t>(halos.size())};
    all.insert(all.end(), halos.begin(), halos.end());
    StoreMesh(Set.Points, std::move(vertices), std::move(all));
    Set.Points.Colours = std::move(colours);
    Set.Points.ColoursChanged();
    // The edges: one list of indices per colour and width; in the body
    // plan the mirrored ones cut into pieces, drawn first.
    TMavaOpenGLVertices lineVertices;
    struct TBuilding {
      TColor Colour;
      bool Crease, Pieces;
      std::vector<std::uint32_t> Indices;
    };
    std::vector<TBuilding> batches;
    auto batchOf = [&](TColor Colour, bool Crease, bool Pieces) -> std::vector<std::uint32_t>& {
      for (TBuilding& b : batches)
        if (b.Colour == Colour && b.Crease == Crease && b.Pieces == Pieces) return b.Indices;
      batches.push_back({Colour, Crease, Pieces, {}});
      return batches.back().Indices;
    };
    auto end = [&](const TMavaSubdivisionControlPoint* P) {
      const auto [it, fresh] = Set.LineVertex.try_emplace(P, static_cast<std::uint32_t>(lineVertices.size()));
      if (fresh) lineVertices.push_back(Vertex(P->Coordinate, {}));
      return it->second;
    };
    std::vector<T3DCoordinate> pieces;
    for (TMavaSubdivisionControlEdge* e : ControlEdges) {
      if (!e->StartPoint || !e->EndPoint || !e->IsVisible()) continue;
      const TColor colour = e->GetColor();
      if (BodyPlan && e->MirroredInBodyPlan()) {
        pieces.clear();
        AddControlEdgePieces(e->StartPoint->Coordinate, e->EndPoint->Coordinate, split, pieces);
        std::vector<std::uint32_t>& to = batchOf(colour, e->Crease, true);
        for (const T3DCoordinate& q : pieces) {
          to.push_back(static_cast<std::uint32_t>(lineVertices.size()));
          lineVertices.push_back(Vertex(q, {}));
        }
        continue;
      }
      std::vector<std::uint32_t>& to = batchOf(colour, e->Crease, false);
      to.push_back(end(static_cast<const TMavaSubdivisionControlPoint*>(e->StartPoint)));
      to.push_back(end(static_cast<const TMavaSubdivisionControlPoint*>(e->EndPoint)));
    }
    if (BodyPlan) Set.LineVertex.clear();
    std::stable_partition(batches.begin(), batches.end(), [](const TBuilding& B) { return B.Pieces; });
    std::vector<std::uint32_t> indices;
    for (TBuilding& b : batches) {
      Set.Batches.push_back({b.Colour, b.Crease,
                             {static_cast<std::uint32_t>(indices.size()), static_cast<std::uint32_t>(b.Indices.size())}});
      indices.insert(indices.end(), b.Indices.begin(), b.Indices.end());
    }
    StoreMesh(Set.Lines, std::move(lineVertices), std::move(indices));
    Set.Key = NetKey(BodyPlan);
    Set.Made = true;
  };
  // Only points moved since the plain set was made: their vertices and
  // colours (a point leaving the centre plane turns into a leak point),
  // unless one of them came into view or went out of it.
  auto moved = [&](TMavaNetDrawCache::TSet& Set) {
    TMavaNetDrawCache::TKey now = NetKey(false), was = Set.Key;
    if (!Set.Made || NetMovesUnlisted_ || was.Positions == now.Positions) return false;
    was.Positions = now.Positions;
    if (!(was == now)) return false;
    bool colours = false;
    for (TMavaSubdivisionControlPoint* p : NetMovedPoints_) {
      const auto it = Set.PointVertex.find(p);
      if ((it != Set.PointVertex.end()) != p->IsVisible()) return false;
    }
    for (TMavaSubdivisionControlPoint* p : NetMovedPoints_) {
      const TMavaOpenGLVertex v = Vertex(p->Coordinate, {});
      if (const auto it = Set.PointVertex.find(p); it != Set.PointVertex.end()) {
        Set.Points.Vertices[it->second] = v;
        Set.Points.VerticesChanged(it->second, it->second + 1);
        const std::uint32_t colour = NetColour(p->GetColor());
        if (Set.Points.Colours[it->second] != colour) Set.Points.Colours[it->second] = colour, colours = true;
      }
      if (const auto it = Set.LineVertex.find(p); it != Set.LineVertex.end()) {
        Set.Lines.Vertices[it->second] = v;
        Set.Lines.VerticesChanged(it->second, it->second + 1);
      }
    }
    if (colours) Set.Points.ColoursChanged();
    Set.Key = now;
    ++c.Moves;
    return true;
  };
  if (ShowControlNet) {
    if (!(c.Plain.Made && c.Plain.Key == NetKey(false)) && !moved(c.Plain)) build(c.Plain, false);
    if (c.BodyPlanWanted && !(c.BodyPlan.Made && c.BodyPlan.Key == NetKey(true))) build(c.BodyPlan, true);
  }
  NetMovedPoints_.clear();
  NetMovesUnlisted_ = false;
}

const T3DCoordinate* TMavaSubdivisionSurface::ReplayedCoordinates() const {
  if (!Replay_ || ReplayedGeneration_ != DrawGeneration_ || Replay_->Coordinates.size() != static_cast<std::size_t>(Points.Count()))
    return nullptr;
  return Replay_->Coordinates.data();
}

void TMavaSubdivisionSurface::PrepareDrawing() {
  if (!Build) Rebuild();
  // After the rebuild, which may mark boundary creases.
  PrepareNetDrawing();
  if (!Build) return;
  bool full = false, colours = false;
  if (CurvatureWanted_ && !GaussianCurvatureValid()) {
    CalculateGaussianCurvature();
    full = colours = true;  // the colours of every vertex
  }
  CurvatureWanted_ = false;
  if (AllPositionsMoved_) full = true;
  // A local replay marks the points it moved and those whose normal changed
  // with them: their vertices are all that changed. In the order of Points
  // they are visited with fewer jumps through memory.
  const std::size_t points = static_cast<std::size_t>(Points.Count());
  if (DrawStaleOrderedFor_ == points && DrawStalePoints_ == DrawStaleAsListed_) {
    DrawStalePoints_ = DrawStaleInOrder_;  // the last step of this drag's order
  } else {
    DrawStaleAsListed_ = DrawStalePoints_;
    SortPlaces(DrawStalePoints_, points);
    DrawStaleInOrder_ = DrawStalePoints_;
    DrawStaleOrderedFor_ = points;
  }
  // The listed points' marks are cleared at the end, one store to each
  // point object, which by then the caches' work has pushed out of the
  // processor's caches: asked for now, the lines are near when it comes.
  if (!DrawStaleUnlisted_)
    for (const std::int32_t at : DrawStalePoints_)
      if (static_cast<std::size_t>(at) < points) __builtin_prefetch(Points.Items(at), 1);
  for (auto& layer : Layers)
    if (layer->Items.Count() > 0 && (colours || !layer->DrawCacheCurrent())) layer->BuildDrawCache(!full);
  // Every layer with faces has a current cache now (a build always leaves
  // one), so the view parts need not walk the faces to check it again.
  for (auto& layer : Layers)
    if (layer->Items.Count() > 0) PrepareViewParts(*layer, !full, true);
  if (DrawStaleUnlisted_) {
    for (TMavasubdivisionPoint* p : Points) p->DrawStale = false;
  } else {
    for (const std::int32_t at : DrawStalePoints_)
      if (at < Points.Count()) Points.Items(at)->DrawStale = false;
  }
  DrawStalePoints_.clear();
  DrawStaleUnlisted_ = false;
  AllPositionsMoved_ = false;
}

bool TMavaSubdivisionSurface::DrawingPrepared() const {
  if (!NetDrawingPrepared()) return false;
  // A net without faces, or one whose refinement failed, has nothing more to give.
  if (!Build) return !HasRefinedFaces() || RefinementFailed_;
  if (CurvatureWanted_ && !GaussianCurvatureValid()) return false;
  for (const auto& layer : Layers)
    if (layer->Items.Count() > 0 && (!layer->DrawCacheCurrent() || !ViewPartsPrepared(*layer))) return false;
  return true;
}

// ---------------------------------------------------------------- the surface

void TMavaSubdivisionLayer::Draw(IMavaOpenGLViewport& Viewport) { DrawGL(Viewport, nullptr); }

void TMavaSubdivisionLayer::DrawGL(IMavaOpenGLViewport& Viewport, const IMavaWaveSettings* Wave) {
  if (!GetVisible() || Items.Count() == 0) return;
  const bool both = GetSymmetric() && Owner && Owner->ShowBothSides;
  const bool bodyPlan = IsBodyPlan(Viewport);
  // The body plan's edges are cut and mirrored piece by piece: until those
  // pieces are kept, face by face.
  if (!Owner || !DrawCacheUsable() || (bodyPlan && !BodyPlanCurrent(*this))) {
    for (TMavaSubdivisionControlFace* f : Items) {
      f->DrawGL(Viewport, false, Wave);
      if (both) f->DrawGL(Viewport, true, Wave);
    }
    return;
  }
  TMavaLayerDrawCache& cache = DrawCache;
  const TMavaViewportMode mode = Viewport.GetViewportMode();
  const std::uint8_t alpha = AlphaBlend;
  const bool symmetric = GetSymmetric();
  TMavaLayerViewParts* parts = cache.ViewParts.get();
  // A half shown alone in the body plan: the edges on the faces' borders cut.
  const bool planRule = bodyPlan && !Owner->ShowBothSides && symmetric;

  // Faces drawn alike go out together: one call per colour and state.
  struct TGroup {
    TColor Colour;
    std::uint8_t Code;
    std::vector<TMavaGLIndexRange> Ranges, Inner, Outer;
  };
  std::vector<TGroup> groups;
  auto groupOf = [&](TColor Colour, std::uint8_t Code) -> TGroup& {
    for (TGroup& g : groups)
      if (g.Colour == Colour && g.Code == Code) return g;
    groups.push_back({Colour, Code, {}, {}, {}});
    return groups.back();
  };

  for (int side = 0; side < (both ? 2 : 1); ++side) {
    const bool mirror = side == 1;
    groups.clear();
    Viewport.SetPolygonOffset(-1.0027f, -1.0027f);
    switch (mode) {
      case VmWireFrame: {
        if (!Owner->ShowInteriorEdges || mirror) break;
        std::size_t i = 0;
        for (TMavaSubdivisionControlFace* f : Items) {
          TGroup& g = groupOf(f->GetColor(), 0);
          AppendIndexRange(g.Inner, cache.FaceInner[i]);
          AppendIndexRange(g.Outer, planRule ? parts->FaceOuter[i] : cache.FaceOuter[i]);
          ++i;
        }
        Viewport.SetLineWidth(1.0f);
        TMavaGLBufferedMesh& outerLines = planRule ? parts->Lines : cache.Lines;
        for (int s = 0; s < (both ? 2 : 1); ++s)
          for (const TGroup& g : groups) {
            const TRGB c = Bytes(g.Colour);
            Viewport.SetColor(c.R, c.G, c.B, 255);
            Viewport.DrawBufferedLines(cache.Lines, g.Inner, s == 1);
            Viewport.SetColor(static_cast<std::uint8_t>(c.R * 6 / 10), static_cast<std::uint8_t>(c.G * 6 / 10),
                              static_cast<std::uint8_t>(c.B * 6 / 10), 255);
            Viewport.DrawBufferedLines(outerLines, g.Outer, s == 1);
          }
        if (Owner->ShowNormals)
          for (TMavaSubdivisionControlFace* f : Items)
            if (f->GetSelected()) f->DrawNormals(Viewport);
        break;
      }
      case VmShade:
      case VmSmooth: {
        if (alpha == 0) break;
        // Faces cut by the waterline from their kept halves, or (until
        // those are made) cut here.
        const bool keptCut = alpha == 255 && !WaveIsActive(Wave) && CutCurrent(*this, side);
        std::size_t i = 0;
        for (TMavaSubdivisionControlFace* f : Items) {
          const std::uint8_t code = f->WaterlineCode(mirror, Wave);
          if (code == 3) {
            if (!keptCut) f->DrawShadedFill(Viewport, mirror, Wave);
          } else {
            AppendIndexRange(groupOf(f->GetColor(), code).Ranges, cache.FaceTriangles[i]);
          }
          ++i;
        }
        const TRGB under = Bytes(Owner->UnderwaterColor);
        const bool outsideOnly = UnderwaterOnTheOutsideOnly(*this, Owner->ShowBothSides, alpha);
        if (keptCut) {
          TMavaLayerViewParts::TCut& cut = parts->Cut[side];
          const TRGB c = Bytes(GetColor());
          const TMavaGLIndexRange above{0, static_cast<std::uint32_t>(cut.Above.Indices.size())},
              below{0, static_cast<std::uint32_t>(cut.Below.Indices.size())};
          if (above.Count > 0) {
            Viewport.SetColorMaterial(GsFrontAndBack);
            Viewport.SetColor(c.R, c.G, c.B, alpha);
            Viewport.DrawBufferedTriangles(cut.Above, std::span(&above, 1), false, false);
          }
          if (below.Count > 0) {
            SetUnderwaterColours(Viewport, outsideOnly, under, c, alpha);
            Viewport.DrawBufferedTriangles(cut.Below, std::span(&below, 1), false, false);
          }
          Viewport.SetColorMaterial(GsFrontAndBack);
        }
        for (const TGroup& g : groups) {
          const TRGB c = Bytes(g.Colour);
          Viewport.SetColorMaterial(GsFrontAndBack);
          if (g.Code == 2 && outsideOnly) {
            Viewport.SetColorMaterial(GsFront);
            Viewport.SetColor(under.R, under.G, under.B, alpha);
            Viewport.SetColorMaterial(GsBack);
            Viewport.SetColor(c.R, c.G, c.B, alpha);
          } else if (g.Code == 2) {
            Viewport.SetColor(under.R, under.G, under.B, alpha);
          } else {
            Viewport.SetColor(c.R, c.G, c.B, alpha);
          }
          Viewport.DrawBufferedTriangles(cache.Faces, g.Ranges, mirror, false);
          Viewport.SetColorMaterial(GsFrontAndBack);
        }
        break;
      }
      case VmShadeGauss:
      case VmShadeDevelopable: {
        if (alpha == 0) break;
        const std::vector<std::uint32_t>& colours = mode == VmShadeGauss ? cache.GaussColours : cache.DevelopableColours;
        const int want = mode * 256 + alpha;
        const bool coloured = colours.size() == cache.Faces.Vertices.size();
        if (coloured && cache.ColourMode != want) {
          cache.Faces.Colours.resize(colours.size());
          const std::uint32_t a = std::uint32_t(alpha) << 24;
          for (std::size_t k = 0; k < colours.size(); ++k) cache.Faces.Colours[k] = colours[k] | a;
          cache.Faces.ColoursChanged();
          cache.ColourMode = want;
        }
        std::vector<TMavaGLIndexRange> all;
        for (const TMavaGLIndexRange& r : cache.FaceTriangles) AppendIndexRange(all, r);
        Viewport.SetColorMaterial(GsFrontAndBack);
        if (!coloured) {
          // Curvature not yet computed: the plain colour until it is.
          const TRGB c = Bytes(GetColor());
          Viewport.SetColor(c.R, c.G, c.B, alpha);
        }
        Viewport.DrawBufferedTriangles(cache.Faces, all, mirror, coloured);
        break;
      }
      case VmShadeZebra:
      case VmEnvironmentMap: {
        if (alpha == 0) break;
        std::size_t i = 0;
        for (TMavaSubdivisionControlFace* f : Items) {
          AppendIndexRange(groupOf(f->GetSelected() ? f->GetColor() : TColor(0xFFFFFF), 0).Ranges,
                           cache.FaceTriangles[i]);
          ++i;
        }
        for (const TGroup& g : groups) {
          const TRGB c = Bytes(g.Colour);
          Viewport.SetColor(c.R, c.G, c.B, alpha);
          Viewport.DrawBufferedTriangles(cache.Faces, g.Ranges, mirror, false);
        }
        break;
      }
      case VmMeanCurvature:
      case VmMinCurvature:
      case VmMaxCurvature:
        break;
    }

    // Crease lines of the layer's faces.
    if (mode == VmWireFrame || Owner->ShowSurfaceEdges) {
      std::vector<TMavaGLIndexRange> creases;
      if (bodyPlan) {
        // Cut at the split station, each end mirrored by itself, and the
        // other half's again in y = 0.
        const TMavaGLIndexRange r = mirror ? parts->MirroredCreases : parts->Creases;
        if (r.Count > 0) creases.push_back(r);
      } else {
        for (const TMavaGLIndexRange& r : cache.FaceCreases) AppendIndexRange(creases, r);
      }
      if (!creases.empty()) {
        Viewport.SetLineWidth(static_cast<float>(Owner->CreaseEdgeThickness + 0.3 * PPIScale()));
        Viewport.SetDepthRange(0.0, Owner->ShowControlNet ? 0.999 : 0.998);
        const bool lighting = Viewport.GetLighting();
        Viewport.SetLighting(false);
        const TRGB cc = Bytes(Owner->CreaseColor);
        Viewport.SetColor(cc.R, cc.G, cc.B, 255);
        if (bodyPlan)
          Viewport.DrawBufferedLines(parts->Lines, creases, false);
        else
          Viewport.DrawBufferedLines(cache.Lines, creases, mirror && symmetric);
        Viewport.SetLighting(lighting);
        Viewport.SetDepthRange(0.0, 1.0);
      }
    }
  }
}

void TMavaSubdivisionSurface::DrawGL(IMavaOpenGLViewport& Viewport, const IMavaWaveSettings* Wave) {
  const TMavaViewportMode mode = Viewport.GetViewportMode();
  if ((mode == VmShadeGauss || mode == VmShadeDevelopable) && !GaussianCurvatureValid()) CurvatureWanted_ = true;
  if (ShowControlNet && IsBodyPlan(Viewport)) NetDrawCache_.BodyPlanWanted = true;
  // What this view keeps beside the layers' buffers, made from now on
  // outside painting.
  const bool cutShown = (mode == VmShade || mode == VmSmooth) && ShadeUnderwater && !WaveIsActive(Wave);
  for (auto& layer : Layers) {
    if (layer->Items.Count() == 0 || !layer->GetVisible()) continue;
    if (IsBodyPlan(Viewport)) PartsOf(*layer).BodyPlanWanted = true;
    if (cutShown && layer->AlphaBlend == 255 && layer->GetUseInHydrostatics()) {
      TMavaLayerViewParts& parts = PartsOf(*layer);
      parts.Cut[0].Wanted = true;
      if (layer->GetSymmetric() && ShowBothSides) parts.Cut[1].Wanted = true;
    }
  }
  if (!DrawingPrepared()) {
    // A frame only draws: the update runs outside it, where a handler is
    // given; a surface drawn on its own brings itself up to date.
    if (OnDrawingStale)
      OnDrawingStale();
    else
      PrepareDrawing();
  }

  {
    if (mode == VmWireFrame) {
      for (auto& layer : Layers) layer->DrawGL(Viewport, nullptr);
    } else {
      const bool textured = mode == VmShadeZebra || mode == VmEnvironmentMap;
      if (textured) Viewport.SetTexture2D(true);
      for (auto& layer : Layers)
        if (layer->AlphaBlend >= 254 || layer->AlphaBlend == 0) layer->DrawGL(Viewport, Wave);

      // Translucent faces back to front, the mirror halves among them.
      TMavaZSortTree list;
      for (auto& layer : Layers) {
        if (!layer->GetVisible() || layer->AlphaBlend < 1 || layer->AlphaBlend > 253) continue;
        const bool both = layer->GetSymmetric() && ShowBothSides;
        for (TMavaSubdivisionControlFace* f : layer->Items) {
          const T3DCoordinate c = f->GetCentre();
          DistanceListAdd(list, c, f, 0);
          if (both) DistanceListAdd(list, Mirrored(c), f, 1);
        }
      }
      if (list.Count > 0) {
        DistanceListSort(list, Viewport.EyePosition());
        Viewport.SetPolygonOffset(1.0f - DepthOffset, 1.0f);
        for (std::int32_t i = list.Count - 1; i >= 0; --i) {
          const TMavaSortObject& item = list.Items[static_cast<std::size_t>(i)];
          static_cast<TMavaSubdivisionControlFace*>(item.Obj)->DrawGL(Viewport, item.Tag != 0, Wave);
        }
      }
      if (textured) Viewport.SetTexture2D(false);
    }
  }

  if (ShowControlNet) {
    // From the kept buffers: the points in three calls (dots, rings,
    // halos), the edges with one call per colour and width.
    TMavaNetDrawCache::TSet& set = IsBodyPlan(Viewport) ? NetDrawCache_.BodyPlan : NetDrawCache_.Plain;
    const bool lighting = Viewport.GetLighting();
    Viewport.SetLighting(false);
    Viewport.SetPolygonOffset(-1.0f - DepthOffset, 1.0f);
    Viewport.SetDepthRange(0.0, 0.998);
    if (set.Made && set.AllPoints.Count > 0)
      Viewport.DrawBufferedPoints(set.Points, set.AllPoints, set.Halos,
                                  static_cast<std::uint8_t>(std::clamp(PointSize, 0, 255)));
    const double scale = ScreenMetrics().PixelsPerInch > 96 ? PPIScale() : 1.0;
    if (set.Made)
      for (const TMavaNetDrawCache::TBatch& b : set.Batches) {
        if (b.Range.Count == 0) continue;
        Viewport.SetLineWidth(static_cast<float>((b.Crease ? 1.8 : 0.8) * scale));
        const TRGB c = Bytes(b.Colour);
        Viewport.SetColor(c.R, c.G, c.B, 255);
        Viewport.DrawBufferedLines(set.Lines, std::span(&b.Range, 1), false);
      }
    Viewport.SetDepthRange(0.0, 1.0);
    Viewport.SetLighting(lighting);
  }

  if (Build && ShowControlCurves && ControlCurves.Count() > 0) {
    const bool lighting = Viewport.GetLighting();
    Viewport.SetLighting(false);
    Viewport.SetDepthRange(0.0, 0.998);
    for (TMavaSubdivisionControlCurve* c : ControlCurves)
      if (c->IsVisible()) c->DrawGL(Viewport);
    Viewport.SetDepthRange(0.0, 1.0);
    if (lighting) Viewport.SetLighting(true);
  }
}

// ---------------------------------------------------------------- control faces

T3DCoordinate TMavaSubdivisionControlFace::ShadingNormal(TMavasubdivisionPoint* Point,
                                                         const TMavaSubdivisionFace* Child) const {
  T3DCoordinate n{};
  switch (Point->VertexType) {
    case SvRegular:
    case SvDart:
      n = Point->GetNormal();
      break;
    case SvCrease:
      for (TMavaSubdivisionEdge* e : Point->Edges()) {
        TMavasubdivisionPoint* other = e->StartPoint == Point ? e->EndPoint : e->StartPoint;
        if (e->Crease || other == Point || Child->Points().IndexOf(other) < 0) continue;
        for (TMavaSubdivisionFace* f : e->Faces()) AddCoordinate(n, f->AverageNormal());
        n = UnitVector(n);
        break;
      }
      break;
    case SvCorner:
      n = Child->AverageNormal();
      break;
  }
  if (DotProduct(n, n) < 1e-10) {
    const T3DCoordinate a = Child->AverageNormal();
    if (DotProduct(a, a) > 1e-10) n = a;
  }
  return n;
}

std::uint8_t TMavaSubdivisionControlFace::WaterlineCode(bool Mirror, const IMavaWaveSettings* Wave) const {
  std::uint8_t code = 1;
  if (!Layer || !Owner->ShadeUnderwater || !Layer->GetUseInHydrostatics() || GetSelected()) return code;
  const bool mirrored = Mirror && Layer->GetSymmetric();
  T3DCoordinate lo = mirrored ? T3DCoordinate{Min.X, -Max.Y, Min.Z} : Min;
  T3DCoordinate hi = mirrored ? T3DCoordinate{Max.X, -Min.Y, Max.Z} : Max;
  const T3DPlane& w = Owner->WaterlinePlane;
  if (WaveIsActive(Wave)) Wave->WaveBounds(UnitVector(T3DCoordinate{w.A, w.B, w.C}), lo, hi);
  ClassifyBoxToPlane(lo, hi, w, code);
  return code;
}

void TMavaSubdivisionControlFace::DrawNormals(IMavaOpenGLViewport& Viewport) {
  if (!Layer) return;
  const bool both = Owner->ShowBothSides && Layer->GetSymmetric();
  std::vector<T3DCoordinate> normals;
  std::unordered_set<const TMavasubdivisionPoint*> done;
  for (TMavaSubdivisionFace* child : Children)
    for (std::int32_t i = 0; i + 1 < child->Points().Count(); ++i) {
      TMavasubdivisionPoint* p = child->Points()[i];
      if (!done.insert(p).second) continue;
      normals.push_back(p->Coordinate);
      T3DCoordinate tip = p->Coordinate;
      AddCoordinate(tip, p->GetNormal());
      normals.push_back(tip);
    }
  const TRGB nc = Bytes(Owner->NormalColor);
  Viewport.SetColor(nc.R, nc.G, nc.B, 255);
  DrawLines(Viewport, normals);
  if (both) DrawLines(Viewport, MirroredAll(normals));
}

namespace {

// The face's own triangles in its layer's draw cache (none when the cache
// is not current).
void DrawCachedFace(IMavaOpenGLViewport& Viewport, TMavaSubdivisionControlFace& Face, bool Mirror) {
  TMavaSubdivisionLayer* layer = Face.Layer;
  if (!layer || !layer->DrawCacheUsable() || Face.DrawSlot < 0 ||
      static_cast<std::size_t>(Face.DrawSlot) >= layer->DrawCache.FaceTriangles.size())
    return;
  TMavaLayerDrawCache& cache = layer->DrawCache;
  const TMavaGLIndexRange r = cache.FaceTriangles[static_cast<std::size_t>(Face.DrawSlot)];
  if (r.Count > 0) Viewport.DrawBufferedTriangles(cache.Faces, std::span(&r, 1), Mirror && layer->GetSymmetric(), false);
}

}  // namespace

namespace {

// One fan triangle of a layer's buffers (the vertices at Idx, in the
// winding of the side drawn) split at Plane into Above and Below; Mirrored
// for the other half, mirrored in y = 0.
void CutBufferedTriangle(const TMavaOpenGLVertices& Vertices, const std::uint32_t (&Idx)[3], bool Mirror,
                         const T3DPlane& Plane, std::vector<TMavaOpenGLVertex>& Above,
                         std::vector<TMavaOpenGLVertex>& Below) {
  // A triangle wholly on one side (corners on the plane count to both
  // sides' test, as the split counts them) is the buffer's own vertices:
  // the same floats the conversion below would give back.
  const float sign = Mirror ? -1.0f : 1.0f;
  double e[3];
  for (int j = 0; j < 3; ++j) {
    const float* q = Vertices[Idx[j]].Position;
    e[j] = Plane.A * double(q[0]) + Plane.B * double(sign * q[1]) + Plane.C * double(q[2]) + Plane.D;
  }
  std::vector<TMavaOpenGLVertex>* whole = e[0] <= 0.0 && e[1] <= 0.0 && e[2] <= 0.0   ? &Below
                                          : e[0] >= 0.0 && e[1] >= 0.0 && e[2] >= 0.0 ? &Above
                                                                                      : nullptr;
  if (whole) {
    for (int j = 0; j < 3; ++j) {
      TMavaOpenGLVertex v = Vertices[Idx[j]];
      v.TexCoord[0] = v.TexCoord[1] = 0.0f;
      v.Position[1] *= sign;
      v.Normal[1] *= sign;
      whole->push_back(v);
    }
    return;
  }
  T3DCoordinate p[3], nr[3];
  for (int j = 0; j < 3; ++j) {
    const TMavaOpenGLVertex& v = Vertices[Idx[j]];
    p[j] = v.GetPosition();
    nr[j] = {v.Normal[0], v.Normal[1], v.Normal[2]};
    if (Mirror) p[j] = Mirrored(p[j]), nr[j] = Mirrored(nr[j]);
  }
  // Kept between calls: a drag step cuts hundreds of triangles.
  thread_local TMavaCoordinateArray pp(8), pn(8), np(8), nn(8);
  std::int32_t pc = 0, nc = 0;
  IntersectTriangleWithPlane(p[0], p[1], p[2], nr[0], nr[1], nr[2], Plane, pc, nc, pp, pn, np, nn);
  if (pc > 2) AddFan(pp, pn, pc, Above);
  if (nc > 2) AddFan(np, nn, nc, Below);
}

// The fan triangles of Face split at the waterline (with the wave when one
// is active) into what lies above and below it; for a translucent face
// seen in SortFor, its children back to front.
void CutAtWaterline(TMavaSubdivisionControlFace& Face, bool Mirror, const IMavaWaveSettings* Wave,
                    const IMavaOpenGLViewport* SortFor, std::vector<TMavaOpenGLVertex>& Above,
                    std::vector<TMavaOpenGLVertex>& Below, bool CacheKnownUsable = false) {
  TMavaSubdivisionLayer* Layer = Face.Layer;
  const TChildList<TMavaSubdivisionFace>& Children = Face.Children;
  const bool mirrored = Mirror && Layer && Layer->GetSymmetric();
  const std::uint8_t alpha = Layer ? Layer->AlphaBlend : 255;
  // Translucent faces drawn child by child go back to front.
  TChildList<TMavaSubdivisionFace> sorted;
  const TChildList<TMavaSubdivisionFace>* children = &Children;
  if (SortFor && alpha != 255 && !Children.empty()) {
    TMavaZSortTree list;
    for (TMavaSubdivisionFace* f : Children) {
      const T3DCoordinate centre = f->GetCentre();
      DistanceListAdd(list, mirrored ? Mirrored(centre) : centre, f, 0);
    }
    DistanceListSort(list, SortFor->EyePosition());
    for (std::int32_t i = list.Count - 1; i >= 0; --i)
      sorted.push_back(static_cast<TMavaSubdivisionFace*>(list.Items[static_cast<std::size_t>(i)].Obj));
    children = &sorted;
  }
  const T3DPlane& plane = Face.Owner->WaterlinePlane;
  const T3DCoordinate normal = UnitVector(T3DCoordinate{plane.A, plane.B, plane.C});
  const bool wave = WaveIsActive(Wave);
  // Kept between calls: a drag step cuts tens of faces and should not
  // allocate for each.
  thread_local TMavaCoordinateArray pp(8), pn(8), np(8), nn(8);
  auto cut = [&](T3DCoordinate (&p)[3], T3DCoordinate (&nr)[3]) {
    if (mirrored)
      for (int j = 0; j < 3; ++j) p[j] = Mirrored(p[j]), nr[j] = Mirrored(nr[j]);
    std::int32_t pc = 0, nc = 0;
    if (!wave) {
      // Most triangles lie wholly on one side: taken as they are, as the
      // split takes them (corners on the plane count to both sides' test).
      auto value = [&](const T3DCoordinate& P) { return plane.A * P.X + plane.B * P.Y + plane.C * P.Z + plane.D; };
      const double e0 = value(p[0]), e1 = value(p[1]), e2 = value(p[2]);
      std::vector<TMavaOpenGLVertex>* whole = e0 <= 0.0 && e1 <= 0.0 && e2 <= 0.0   ? &Below
                                              : e0 >= 0.0 && e1 >= 0.0 && e2 >= 0.0 ? &Above
                                                                                    : nullptr;
      if (whole) {
        for (int j = 0; j < 3; ++j) whole->push_back(Vertex(p[j], nr[j]));
        return;
      }
    }
    if (wave) {
      T3DCoordinate o[3];
      Wave->WaveTransform(normal, p[0], p[1], p[2], o[0], o[1], o[2]);
      IntersectOffsetTriangleWithPlane(p[0], p[1], p[2], o[0], o[1], o[2], nr[0], nr[1], nr[2], plane, pc, nc, pp, pn,
                                       np, nn);
    } else {
      IntersectTriangleWithPlane(p[0], p[1], p[2], nr[0], nr[1], nr[2], plane, pc, nc, pp, pn, np, nn);
    }
    if (pc > 2) AddFan(pp, pn, pc, Above);
    if (nc > 2) AddFan(np, nn, nc, Below);
  };
  // An opaque face is cut from its triangles in the layer's buffers: the
  // shading normals are there already (a drag step has just written those
  // of the moved points), and the frame's vertices are the ones cut.
  // (CacheKnownUsable: the caller checked the layer's members once for all
  // the faces it cuts, a walk over every face of the layer.)
  const TMavaLayerDrawCache* cache =
      Layer && (CacheKnownUsable || Layer->DrawCacheUsable()) ? &Layer->DrawCache : nullptr;
  if (children == &Children && cache && Face.DrawSlot >= 0 &&
      static_cast<std::size_t>(Face.DrawSlot) < cache->FaceTriangles.size()) {
    const TMavaGLIndexRange r = cache->FaceTriangles[static_cast<std::size_t>(Face.DrawSlot)];
    const std::vector<std::uint32_t>& indices = cache->Faces.Indices;
    const TMavaOpenGLVertices& vertices = cache->Faces.Vertices;
    for (std::size_t t = r.First; t + 3 <= std::size_t(r.First) + r.Count && t + 3 <= indices.size(); t += 3) {
      const std::uint32_t idx[3] = {indices[t], indices[mirrored ? t + 2 : t + 1], indices[mirrored ? t + 1 : t + 2]};
      if (idx[0] >= vertices.size() || idx[1] >= vertices.size() || idx[2] >= vertices.size()) continue;
      if (!wave) {
        CutBufferedTriangle(vertices, idx, mirrored, plane, Above, Below);
        continue;
      }
      T3DCoordinate p[3], nr[3];
      for (int j = 0; j < 3; ++j) {
        const TMavaOpenGLVertex& v = vertices[idx[j]];
        p[j] = v.GetPosition();
        nr[j] = {v.Normal[0], v.Normal[1], v.Normal[2]};
      }
      cut(p, nr);
    }
    return;
  }
  for (TMavaSubdivisionFace* child : *children) {
    const TRefSpan<TMavasubdivisionPoint> pts = child->Points();
    const std::int32_t n = pts.Count();
    for (std::int32_t k = 2; k < n; ++k) {
      const std::int32_t idx[3] = {0, mirrored ? k : k - 1, mirrored ? k - 1 : k};
      T3DCoordinate p[3], nr[3];
      for (int j = 0; j < 3; ++j) {
        TMavasubdivisionPoint* q = pts[idx[j]];
        p[j] = q->Coordinate;
        nr[j] = Face.ShadingNormal(q, child);
      }
      cut(p, nr);
    }
  }
}

}  // namespace

namespace {

// The faces of each refined point of Layer, by the point's place.
bool MakePointFaces(TMavaSubdivisionLayer& Layer) {
  TMavaLayerViewParts& parts = PartsOf(Layer);
  const TMavaSubdivisionSurface& s = *Layer.Owner;
  if (parts.PointFacesTopology == s.TopologyGeneration() && parts.PointFaceStart.size() == std::size_t(s.Points.Count()) + 1)
    return true;
  const std::size_t points = static_cast<std::size_t>(s.Points.Count());
  parts.PointFaceStart.assign(points + 1, 0);
  parts.PointFaces.clear();
  for (const TMavaSubdivisionControlFace* f : Layer.Items)
    for (const TMavasubdivisionPoint* p : f->ChildPoints) {
      const std::int32_t at = p->RefinedIndex();
      if (at < 0 || std::size_t(at) >= points) return false;
      ++parts.PointFaceStart[std::size_t(at) + 1];
    }
  for (std::size_t i = 0; i < points; ++i) parts.PointFaceStart[i + 1] += parts.PointFaceStart[i];
  parts.PointFaces.resize(parts.PointFaceStart.back());
  std::vector<std::uint32_t> next(parts.PointFaceStart.begin(), parts.PointFaceStart.end() - 1);
  std::uint32_t slot = 0;
  for (const TMavaSubdivisionControlFace* f : Layer.Items) {
    for (const TMavasubdivisionPoint* p : f->ChildPoints) parts.PointFaces[next[std::size_t(p->RefinedIndex())]++] = slot;
    ++slot;
  }
  parts.PointFacesTopology = s.TopologyGeneration();
  return true;
}

// The cut faces of one side of a layer whose draw cache is current; PositionsOnly when only the refined points'
// positions changed since: then only the faces of the points marked
// DrawStale are cut again.
// The faces of Layer with a point among the surface's DrawStalePoints, in
// the layer's view parts' MovedFaces.
void ListMovedFaces(TMavaSubdivisionLayer& Layer) {
  TMavaLayerViewParts& parts = PartsOf(Layer);
  const TMavaSubdivisionSurface& s = *Layer.Owner;
  const std::size_t faces = static_cast<std::size_t>(Layer.Items.Count());
  // The same points as the last step of this drag reach the same faces
  // (the faces of a point depend on the refined topology alone).
  TMavaLayerStepPlan& plan = parts.Plan;
  if (plan.For(s.DrawStalePoints(), s.TopologyGeneration()) && plan.FacesMade && plan.FaceCount == faces) return;
  plan.FacesMade = true;
  plan.FaceCount = faces;
  parts.MovedFaces.clear();
  if (parts.MovedStamp.size() != faces || ++parts.Stamp == 0) {
    parts.MovedStamp.assign(faces, 0);
    parts.Stamp = 1;
  }
  for (const std::int32_t at : s.DrawStalePoints()) {
    if (at < 0 || std::size_t(at) + 1 >= parts.PointFaceStart.size()) continue;
    for (std::uint32_t k = parts.PointFaceStart[std::size_t(at)]; k < parts.PointFaceStart[std::size_t(at) + 1]; ++k) {
      const std::uint32_t slot = parts.PointFaces[k];
      if (slot >= faces || parts.MovedStamp[slot] == parts.Stamp) continue;
      parts.MovedStamp[slot] = parts.Stamp;
      parts.MovedFaces.push_back(slot);
    }
  }
}

// The triangle at From[At ..] mirrored in y = 0 and turned (its last two
// corners swapped), appended to To: what the other side's own cut makes of
// a triangle wholly on one side of an upright plane, to the bit.
void MirrorTriangle(const std::vector<TMavaOpenGLVertex>& From, std::size_t At, std::vector<TMavaOpenGLVertex>& To) {
  for (const std::size_t j : {At, At + 2, At + 1}) {
    TMavaOpenGLVertex v = From[j];
    v.Position[1] *= -1.0f;
    v.Normal[1] *= -1.0f;
    To.push_back(v);
  }
}

// MovedListed when ListMovedFaces has run for this step.
void BuildCut(TMavaSubdivisionLayer& Layer, int Side, bool PositionsOnly, bool& MovedListed) {
  TMavaLayerViewParts& parts = PartsOf(Layer);
  TMavaLayerViewParts::TCut& cut = parts.Cut[Side];
  const TMavaSubdivisionSurface& s = *Layer.Owner;
  const std::size_t faces = static_cast<std::size_t>(Layer.Items.Count());
  TMavaLayerViewParts::TCutKey key = CutKeyOf(Layer), was = cut.Key;
  was.Geometry = key.Geometry;
  const bool local = PositionsOnly && cut.Made && was == key && cut.Topology == s.TopologyGeneration() &&
                     cut.FaceAbove.size() == faces && cut.FacePieces.size() == faces && s.DrawStaleListed() && MakePointFaces(Layer);
  const bool mirrored = Side == 1 && Layer.GetSymmetric();
  const T3DPlane& plane = s.WaterlinePlane;
  const TMavaLayerDrawCache& cache = Layer.DrawCache;
  const std::vector<std::uint32_t>& indices = cache.Faces.Indices;
  const TMavaOpenGLVertices& vertices = cache.Faces.Vertices;
  // The fan triangles of a face in the layer's buffers, its corners in the
  // side's winding; false when the face has none there.
  auto triangles = [&](const TMavaSubdivisionControlFace& F, std::size_t& From, std::size_t& To) {
    if (F.DrawSlot < 0 || static_cast<std::size_t>(F.DrawSlot) >= cache.FaceTriangles.size()) return false;
    const TMavaGLIndexRange r = cache.FaceTriangles[static_cast<std::size_t>(F.DrawSlot)];
    From = r.First;
    To = std::min<std::size_t>(std::size_t(r.First) + r.Count, indices.size());
    return true;
  };
  auto corners = [&](std::size_t T, std::uint32_t (&Idx)[3]) {
    Idx[0] = indices[T];
    Idx[1] = indices[mirrored ? T + 2 : T + 1];
    Idx[2] = indices[mirrored ? T + 1 : T + 2];
    return Idx[0] < vertices.size() && Idx[1] < vertices.size() && Idx[2] < vertices.size();
  };
  auto recut = [&](std::size_t Slot) {
    TMavaSubdivisionControlFace* f = Layer.Items.Items(static_cast<std::int32_t>(Slot));
    std::vector<TMavaOpenGLVertex>& above = cut.FaceAbove[Slot];
    std::vector<TMavaOpenGLVertex>& below = cut.FaceBelow[Slot];
    std::vector<std::uint8_t>& pieces = cut.FacePieces[Slot];
    above.clear();
    below.clear();
    pieces.clear();
    if (f->WaterlineCode(Side == 1, nullptr) != 3) return;
    std::size_t from = 0, to = 0;
    if (!triangles(*f, from, to)) {
      CutAtWaterline(*f, Side == 1, nullptr, nullptr, above, below, true);
      return;
    }
    // As CutAtWaterline cuts it from the buffers, noting what each gave.
    for (std::size_t t = from; t + 3 <= to; t += 3) {
      std::uint32_t idx[3];
      const std::size_t a = above.size(), b = below.size();
      if (corners(t, idx)) CutBufferedTriangle(vertices, idx, mirrored, plane, above, below);
      pieces.push_back(static_cast<std::uint8_t>((above.size() - a) / 3 | (below.size() - b) / 3 << 2));
    }
  };
  // Where each face's share lies in the two meshes, when those are as the
  // shares say (a step then writes what it cuts again straight into them).
  const bool inSync = cut.AboveAt.size() == faces + 1 && cut.BelowAt.size() == faces + 1 &&
                      cut.AboveAt.back() == cut.Above.Vertices.size() &&
                      cut.BelowAt.back() == cut.Below.Vertices.size();
  auto writeTriangle = [&](std::size_t Slot, const std::vector<TMavaOpenGLVertex>& NewAbove,
                           const std::vector<TMavaOpenGLVertex>& NewBelow, std::size_t A, std::size_t B) {
    std::copy(NewAbove.begin(), NewAbove.end(), cut.FaceAbove[Slot].begin() + static_cast<std::ptrdiff_t>(A));
    std::copy(NewBelow.begin(), NewBelow.end(), cut.FaceBelow[Slot].begin() + static_cast<std::ptrdiff_t>(B));
    if (!inSync) return;
    for (auto [mesh, part, at] : {std::tuple{&cut.Above, &NewAbove, cut.AboveAt[Slot] + A},
                                  std::tuple{&cut.Below, &NewBelow, cut.BelowAt[Slot] + B}}) {
      if (part->empty()) continue;
      std::copy(part->begin(), part->end(), mesh->Vertices.begin() + static_cast<std::ptrdiff_t>(at));
      mesh->VerticesChanged(at, at + part->size());
    }
  };
  // The vertices the draw cache wrote in this step: noted by it, or
  // (without its note) those of the points marked DrawStale.
  const bool cornersKnown = cache.FaceCorners.size() == vertices.size();
  const bool noted = parts.NotedGeneration == s.DrawGeneration() && parts.VertexNoted.size() == (vertices.size() + 63) / 64;
  auto moved = [&](std::uint32_t I) {
    return noted ? parts.Noted(I) : cache.FaceCorners[I].Point->DrawStale;
  };
  // The face's triangles with a moved corner cut again and written over
  // their old pieces; false when one of them now gives another number of
  // pieces (the face is then cut again whole).
  thread_local std::vector<TMavaOpenGLVertex> newAbove, newBelow;
  auto recutMoved = [&](std::size_t Slot) {
    TMavaSubdivisionControlFace* f = Layer.Items.Items(static_cast<std::int32_t>(Slot));
    const std::vector<TMavaOpenGLVertex>& above = cut.FaceAbove[Slot];
    const std::vector<TMavaOpenGLVertex>& below = cut.FaceBelow[Slot];
    const std::vector<std::uint8_t>& pieces = cut.FacePieces[Slot];
    std::size_t from = 0, to = 0;
    if ((!noted && !cornersKnown) || pieces.empty() || !triangles(*f, from, to) || pieces.size() != (to - from) / 3 ||
        f->WaterlineCode(Side == 1, nullptr) != 3)
      return false;
    const std::size_t listed = parts.Rewritten.size();
    std::size_t a = 0, b = 0, k = 0;
    for (std::size_t t = from; t + 3 <= to; t += 3, ++k) {
      const std::size_t na = 3u * (pieces[k] & 3u), nb = 3u * (pieces[k] >> 2);
      std::uint32_t idx[3];
      const bool known = corners(t, idx);
      if (!known || a + na > above.size() || b + nb > below.size()) {
        parts.Rewritten.resize(listed);
        return false;
      }
      if (moved(idx[0]) || moved(idx[1]) || moved(idx[2])) {
        newAbove.clear();
        newBelow.clear();
        CutBufferedTriangle(vertices, idx, mirrored, plane, newAbove, newBelow);
        if (newAbove.size() != na || newBelow.size() != nb) {
          parts.Rewritten.resize(listed);
          return false;
        }
        writeTriangle(Slot, newAbove, newBelow, a, b);
        if (Side == 0)
          parts.Rewritten.push_back({static_cast<std::uint32_t>(Slot), static_cast<std::uint32_t>(k), a, b});
      }
      a += na;
      b += nb;
    }
    if (a == above.size() && b == below.size()) return true;
    parts.Rewritten.resize(listed);
    return false;
  };
  // An upright waterline (no y term) cuts the mirrored side as it cuts the
  // first: a triangle wholly on one side there is the first side's triangle
  // mirrored, its last two corners swapped, the same floats this side's own
  // cut gives. Only the triangles the waterline crosses are cut here, in
  // this side's winding, so the pieces stay those of its own cut.
  const TMavaLayerViewParts::TCut& first = parts.Cut[0];
  const bool fromFirst = Side == 1 && mirrored && plane.B == 0.0 && first.Made && first.Key == key &&
                         first.Topology == s.TopologyGeneration() && first.FaceAbove.size() == faces &&
                         first.FaceBelow.size() == faces && first.FacePieces.size() == faces;
  auto mirrorFace = [&](std::size_t Slot) {
    const std::vector<TMavaOpenGLVertex>& above0 = first.FaceAbove[Slot];
    const std::vector<TMavaOpenGLVertex>& below0 = first.FaceBelow[Slot];
    const std::vector<std::uint8_t>& pieces0 = first.FacePieces[Slot];
    std::vector<TMavaOpenGLVertex>& above = cut.FaceAbove[Slot];
    std::vector<TMavaOpenGLVertex>& below = cut.FaceBelow[Slot];
    std::vector<std::uint8_t>& pieces = cut.FacePieces[Slot];
    std::size_t from = 0, to = 0;
    if (above0.empty() && below0.empty() && pieces0.empty()) {
      // Not cut on the first side, so not on this one.
      above.clear();
      below.clear();
      pieces.clear();
      return;
    }
    if (pieces0.empty() || !triangles(*Layer.Items.Items(static_cast<std::int32_t>(Slot)), from, to) ||
        pieces0.size() != (to - from) / 3) {
      recut(Slot);
      return;
    }
    above.clear();
    below.clear();
    pieces.clear();
    std::size_t a0 = 0, b0 = 0, k = 0;
    for (std::size_t t = from; t + 3 <= to; t += 3, ++k) {
      const std::size_t na = 3u * (pieces0[k] & 3u), nb = 3u * (pieces0[k] >> 2);
      const std::size_t a = above.size(), b = below.size();
      if (na == 3 && nb == 0 && a0 + 3 <= above0.size()) {
        MirrorTriangle(above0, a0, above);
      } else if (na == 0 && nb == 3 && b0 + 3 <= below0.size()) {
        MirrorTriangle(below0, b0, below);
      } else {
        std::uint32_t idx[3];
        if (corners(t, idx)) CutBufferedTriangle(vertices, idx, true, plane, above, below);
      }
      a0 += na;
      b0 += nb;
      pieces.push_back(static_cast<std::uint8_t>((above.size() - a) / 3 | (below.size() - b) / 3 << 2));
    }
  };
  if (Side == 0) {
    ++parts.FirstBuilds;
    parts.Rewritten.clear();
    parts.RecutFaces.clear();
    parts.RewrittenListed = false;
  }
  // Made from the first side's build before its last one: this side then
  // redoes what the first side's last step redid, nothing else.
  const bool followFirst = fromFirst && local && inSync && parts.RewrittenListed &&
                           parts.MirroredFrom != 0 && parts.MirroredFrom + 1 == parts.FirstBuilds;
  if (Side == 1) parts.MirroredFrom = 0;
  if (local) {
    bool sameSizes = inSync;
    std::vector<std::uint32_t>& written = parts.WrittenFaces;
    written.clear();
    auto wholeFace = [&](std::uint32_t Slot) {
      fromFirst ? mirrorFace(Slot) : recut(Slot);
      written.push_back(Slot);
      sameSizes = sameSizes && cut.FaceAbove[Slot].size() == cut.AboveAt[Slot + 1] - cut.AboveAt[Slot] &&
                  cut.FaceBelow[Slot].size() == cut.BelowAt[Slot + 1] - cut.BelowAt[Slot];
    };
    if (followFirst) {
      thread_local std::vector<std::uint32_t> again;  // the faces to mirror whole
      again.assign(parts.RecutFaces.begin(), parts.RecutFaces.end());
      for (const TMavaLayerViewParts::TRewritten& r : parts.Rewritten) {
        TMavaSubdivisionControlFace* f = Layer.Items.Items(static_cast<std::int32_t>(r.Slot));
        const std::vector<std::uint8_t>& pieces0 = first.FacePieces[r.Slot];
        std::size_t from = 0, to = 0;
        if (!triangles(*f, from, to) || r.Triangle >= pieces0.size() || cut.FacePieces[r.Slot].size() != pieces0.size()) {
          again.push_back(r.Slot);
          continue;
        }
        const std::size_t na = 3u * (pieces0[r.Triangle] & 3u), nb = 3u * (pieces0[r.Triangle] >> 2);
        if (r.Above + na > cut.FaceAbove[r.Slot].size() || r.Below + nb > cut.FaceBelow[r.Slot].size() ||
            r.Above + na > first.FaceAbove[r.Slot].size() || r.Below + nb > first.FaceBelow[r.Slot].size()) {
          again.push_back(r.Slot);
          continue;
        }
        newAbove.clear();
        newBelow.clear();
        if (na == 3 && nb == 0) {
          MirrorTriangle(first.FaceAbove[r.Slot], r.Above, newAbove);
        } else if (na == 0 && nb == 3) {
          MirrorTriangle(first.FaceBelow[r.Slot], r.Below, newBelow);
        } else {
          std::uint32_t idx[3];
          const std::size_t t = from + 3u * r.Triangle;
          if (t + 3 <= to && corners(t, idx)) CutBufferedTriangle(vertices, idx, true, plane, newAbove, newBelow);
          if (newAbove.size() != na || newBelow.size() != nb) {
            again.push_back(r.Slot);
            continue;
          }
        }
        writeTriangle(r.Slot, newAbove, newBelow, r.Above, r.Below);
      }
      for (const std::uint32_t slot : again) wholeFace(slot);
    } else {
      if (!MovedListed) ListMovedFaces(Layer);
      MovedListed = true;
      for (const std::uint32_t slot : parts.MovedFaces) {
        // A face that neither was nor is cut has nothing in either mesh.
        if (cut.FaceAbove[slot].empty() && cut.FaceBelow[slot].empty() &&
            (fromFirst ? first.FaceAbove[slot].empty() && first.FaceBelow[slot].empty()
                       : Layer.Items.Items(static_cast<std::int32_t>(slot))->WaterlineCode(Side == 1, nullptr) != 3))
          continue;
        if (!fromFirst && recutMoved(slot)) continue;
        if (Side == 0) parts.RecutFaces.push_back(slot);
        wholeFace(slot);
      }
    }
    if (Side == 0) parts.RewrittenListed = true;
    if (fromFirst) parts.MirroredFrom = parts.FirstBuilds;
    if (sameSizes) {
      // Every face cut again whole kept its number of triangles: its run is
      // written in place, the rest stays on the card.
      auto write = [](TMavaGLBufferedMesh& Mesh, const std::vector<TMavaOpenGLVertex>& Part, std::size_t At) {
        if (Part.empty()) return;
        std::copy(Part.begin(), Part.end(), Mesh.Vertices.begin() + static_cast<std::ptrdiff_t>(At));
        Mesh.VerticesChanged(At, At + Part.size());
      };
      for (const std::uint32_t slot : written) {
        write(cut.Above, cut.FaceAbove[slot], cut.AboveAt[slot]);
        write(cut.Below, cut.FaceBelow[slot], cut.BelowAt[slot]);
      }
      cut.Key = key;
      return;
    }
  } else {
    cut.FaceAbove.assign(faces, {});
    cut.FaceBelow.assign(faces, {});
    cut.FacePieces.assign(faces, {});
    for (std::size_t slot = 0; slot < faces; ++slot) fromFirst ? mirrorFace(slot) : recut(slot);
    if (fromFirst) parts.MirroredFrom = parts.FirstBuilds;
  }
  auto store = [](TMavaGLBufferedMesh& Mesh, const std::vector<std::vector<TMavaOpenGLVertex>>& Parts,
                  std::vector<std::size_t>& At) {
    std::size_t n = 0;
    At.assign(1, 0);
    for (const auto& p : Parts) At.push_back(n += p.size());
    TMavaOpenGLVertices all;
    all.reserve(n);
    for (const auto& p : Parts) all.insert(all.end(), p.begin(), p.end());
    if (all.size() == Mesh.Vertices.size() && Mesh.Indices.size() == all.size()) {
      Mesh.UpdateVertices(std::move(all));  // only the run that differs goes up
      return;
    }
    StoreTriangleList(Mesh, std::move(all));
  };
  store(cut.Above, cut.FaceAbove, cut.AboveAt);
  store(cut.Below, cut.FaceBelow, cut.BelowAt);
  cut.Key = key;
  cut.Topology = s.TopologyGeneration();
  cut.Made = true;
}

void BuildBodyPlanLines(TMavaSubdivisionLayer& Layer) {
  TMavaLayerViewParts& parts = PartsOf(Layer);
  const double split = Layer.Owner->SplitSectionLocation;
  std::vector<T3DCoordinate> outer, creases;
  parts.FaceOuter.clear();
  for (TMavaSubdivisionControlFace* f : Layer.Items) {
    const std::uint32_t from = static_cast<std::uint32_t>(outer.size());
    for (TMavaSubdivisionEdge* e : f->BoundaryEdges) {
      AddBodyPlanPieces(e->StartPoint->Coordinate, e->EndPoint->Coordinate, split, TUncut::BothEnds, outer);
      if (e->Crease)
        AddBodyPlanPieces(e->StartPoint->Coordinate, e->EndPoint->Coordinate, split, TUncut::EndByEnd, creases);
    }
    parts.FaceOuter.push_back({from, static_cast<std::uint32_t>(outer.size()) - from});
  }
  TMavaOpenGLVertices vertices;
  vertices.reserve(outer.size() + 2 * creases.size());
  for (const T3DCoordinate& p : outer) vertices.push_back(Vertex(p, {}));
  for (const T3DCoordinate& p : creases) vertices.push_back(Vertex(p, {}));
  for (const T3DCoordinate& p : creases) vertices.push_back(Vertex(Mirrored(p), {}));
  const std::uint32_t n = static_cast<std::uint32_t>(outer.size()), m = static_cast<std::uint32_t>(creases.size());
  parts.Creases = {n, m};
  parts.MirroredCreases = {n + m, m};
  std::vector<std::uint32_t> indices(vertices.size());
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint32_t>(i);
  StoreMesh(parts.Lines, std::move(vertices), std::move(indices));
  parts.BodyPlanKey = BodyPlanKeyOf(Layer);
  parts.BodyPlanMade = true;
}

void PrepareViewParts(TMavaSubdivisionLayer& Layer, bool PositionsOnly, bool Current) {
  if (!Layer.DrawCache.ViewParts || !(Current || Layer.DrawCacheCurrent())) return;
  TMavaLayerViewParts& parts = *Layer.DrawCache.ViewParts;
  // The draw cache is current from here on (each check walks the layer's faces).
  bool movedListed = false;
  for (int side = 0; side < 2; ++side)
    if (parts.Cut[side].Wanted && !CutKeyCurrent(Layer, side)) BuildCut(Layer, side, PositionsOnly, movedListed);
  if (parts.BodyPlanWanted && !(parts.BodyPlanMade && parts.BodyPlanKey == BodyPlanKeyOf(Layer))) BuildBodyPlanLines(Layer);
}

bool ViewPartsPrepared(const TMavaSubdivisionLayer& Layer) {
  if (!Layer.DrawCache.ViewParts) return true;
  const TMavaLayerViewParts& parts = *Layer.DrawCache.ViewParts;
  for (int side = 0; side < 2; ++side)
    if (parts.Cut[side].Wanted && !CutCurrent(Layer, side)) return false;
  return !parts.BodyPlanWanted || BodyPlanCurrent(Layer);
}

}  // namespace

void TMavaSubdivisionControlFace::DrawShadedFill(IMavaOpenGLViewport& Viewport, bool Mirror,
                                                 const IMavaWaveSettings* Wave) {
  TMavaSubdivisionLayer* layer = Layer;
  if (!layer) return;
  const std::uint8_t alpha = layer->AlphaBlend;
  if (alpha == 0) return;
  const TRGB c = Bytes(GetColor());
  Viewport.SetColorMaterial(GsFrontAndBack);
  const std::uint8_t code = WaterlineCode(Mirror, Wave);
  const TRGB under = Bytes(Owner->UnderwaterColor);
  const bool outsideOnly = UnderwaterOnTheOutsideOnly(*layer, Owner->ShowBothSides, alpha);
  if (code == 3) {
    std::vector<TMavaOpenGLVertex> above, below;
    CutAtWaterline(*this, Mirror, Wave, &Viewport, above, below);
    if (!above.empty()) {
      Viewport.SetColorMaterial(GsFrontAndBack);
      Viewport.SetColor(c.R, c.G, c.B, alpha);
      Viewport.DrawFill(GfTriangles, above);
    }
    if (!below.empty()) {
      SetUnderwaterColours(Viewport, outsideOnly, under, c, alpha);
      Viewport.DrawFill(GfTriangles, below);
    }
  } else if (code == 2) {
    if (outsideOnly) {
      Viewport.SetColorMaterial(GsFront);
      Viewport.SetColor(under.R, under.G, under.B, alpha);
      Viewport.SetColorMaterial(GsBack);
      Viewport.SetColor(c.R, c.G, c.B, alpha);
    } else {
      Viewport.SetColor(under.R, under.G, under.B, alpha);
    }
    DrawCachedFace(Viewport, *this, Mirror);
  } else {
    Viewport.SetColor(c.R, c.G, c.B, alpha);
    DrawCachedFace(Viewport, *this, Mirror);
  }
  Viewport.SetColorMaterial(GsFrontAndBack);
}

void TMavaSubdivisionControlFace::DrawGL(IMavaOpenGLViewport& Viewport, bool Mirror, const IMavaWaveSettings* Wave) {
  TMavaSubdivisionLayer* layer = Layer;
  if (!layer) return;
  const bool mirrored = Mirror && layer->GetSymmetric();
  const std::uint8_t alpha = layer->AlphaBlend;
  const TMavaViewportMode mode = Viewport.GetViewportMode();
  const bool bodyPlan = IsBodyPlan(Viewport);
  const double split = Owner->SplitSectionLocation;

  Viewport.SetPolygonOffset(-1.0027f, -1.0027f);
  const TColor colour = GetColor();
  const TRGB c = Bytes(colour);
  Viewport.SetColor(c.R, c.G, c.B, alpha);

  switch (mode) {
    case VmWireFrame: {
      // The mirror image of the interior edges goes out with the first call.
      if (!Owner->ShowInteriorEdges || Mirror) break;
      Viewport.SetLineWidth(1.0f);
      const bool planRule = bodyPlan && !Owner->ShowBothSides && layer->GetSymmetric();
      std::vector<T3DCoordinate> inner, outer;
      for (TMavaSubdivisionEdge* e : ChildEdges) {
        inner.push_back(e->StartPoint->Coordinate);
        inner.push_back(e->EndPoint->Coordinate);
      }
      for (TMavaSubdivisionEdge* e : BoundaryEdges) {
        if (planRule)
          AddBodyPlanPieces(e->StartPoint->Coordinate, e->EndPoint->Coordinate, split, TUncut::BothEnds, outer);
        else {
          outer.push_back(e->StartPoint->Coordinate);
          outer.push_back(e->EndPoint->Coordinate);
        }
      }
      const TRGB dim{static_cast<std::uint8_t>(c.R * 6 / 10), static_cast<std::uint8_t>(c.G * 6 / 10),
                     static_cast<std::uint8_t>(c.B * 6 / 10)};
      const bool both = Owner->ShowBothSides && layer->GetSymmetric();
      for (int side = 0; side < (both ? 2 : 1); ++side) {
        Viewport.SetColor(c.R, c.G, c.B, 255);
        DrawLines(Viewport, side ? MirroredAll(inner) : inner);
        Viewport.SetColor(dim.R, dim.G, dim.B, 255);
        DrawLines(Viewport, side ? MirroredAll(outer) : outer);
      }
      if (GetSelected() && Owner->ShowNormals) DrawNormals(Viewport);
      break;
    }
    case VmShade:
    case VmSmooth:
      DrawShadedFill(Viewport, Mirror, Wave);
      break;
    case VmShadeGauss:
    case VmShadeDevelopable: {
      if (alpha == 0) break;
      Viewport.SetColorMaterial(GsFrontAndBack);
      std::vector<TMavaOpenGLVertex> vertices;
      std::vector<std::uint32_t> colours;
      for (TMavaSubdivisionFace* child : Children) {
        const TRefSpan<TMavasubdivisionPoint> pts = child->Points();
        const std::int32_t n = pts.Count();
        for (std::int32_t k = 2; k < n; ++k) {
          const std::int32_t idx[3] = {0, mirrored ? k : k - 1, mirrored ? k - 1 : k};
          for (std::int32_t j : idx) {
            TMavasubdivisionPoint* q = pts[j];
            T3DCoordinate p = q->Coordinate, nr = ShadingNormal(q, child);
            if (mirrored) p = Mirrored(p), nr = Mirrored(nr);
            const double v = Owner->GaussianCurvatureOf(q);
            vertices.push_back(Vertex(p, nr));
            colours.push_back(CurvatureColour(mode, v, Owner->MinGaussianCurvature, Owner->MaxGaussianCurvature) |
                              std::uint32_t(alpha) << 24);
          }
        }
      }
      Viewport.DrawColoredTriangles(vertices, colours);
      break;
    }
    case VmShadeZebra:
    case VmEnvironmentMap:
      if (alpha == 0) break;
      if (!GetSelected()) Viewport.SetColor(255, 255, 255, alpha);
      DrawCachedFace(Viewport, *this, Mirror);
      break;
    case VmMeanCurvature:
    case VmMinCurvature:
    case VmMaxCurvature:
      break;
  }

  // Crease lines.
  if (mode == VmWireFrame || Owner->ShowSurfaceEdges) {
    std::vector<T3DCoordinate> creases;
    for (TMavaSubdivisionEdge* e : BoundaryEdges) {
      if (!e->Crease) continue;
      const T3DCoordinate& a = e->StartPoint->Coordinate;
      const T3DCoordinate& b = e->EndPoint->Coordinate;
      if (bodyPlan) {
        const std::size_t from = creases.size();
        AddBodyPlanPieces(a, b, split, TUncut::EndByEnd, creases);
        if (Mirror)
          for (std::size_t i = from; i < creases.size(); ++i) creases[i].Y = -creases[i].Y;
      } else {
        creases.push_back(mirrored ? Mirrored(a) : a);
        creases.push_back(mirrored ? Mirrored(b) : b);
      }
    }
    if (!creases.empty()) {
      Viewport.SetLineWidth(static_cast<float>(Owner->CreaseEdgeThickness + 0.3 * PPIScale()));
      Viewport.SetDepthRange(0.0, Owner->ShowControlNet ? 0.999 : 0.998);
      const bool lighting = Viewport.GetLighting();
      Viewport.SetLighting(false);
      const TRGB cc = Bytes(Owner->CreaseColor);
      Viewport.SetColor(cc.R, cc.G, cc.B, 255);
      DrawLines(Viewport, creases);
      Viewport.SetLighting(lighting);
      Viewport.SetDepthRange(0.0, 1.0);
    }
  }
}

namespace {

// The best hit of a pick ray among triangles, as SegmentHitsTriangle records it.
struct TRayPick {
  std::int32_t X = 0, Y = 0;
  double Distance = kNotNear, Depth = kNotNear;
  T3DCoordinate Point;
};

// Records a hit of the ray R1-R2 on triangle P1 P2 P3 when it beats the best so far.
void SegmentHitsTriangle(const T3DCoordinate& P1, const T3DCoordinate& P2, const T3DCoordinate& P3,
                         const T3DCoordinate& R1, const T3DCoordinate& R2, const IMavaOpenGLViewport& Viewport,
                         TRayPick& Pick) {
  const T3DPlane plane = PlanePoints(P1, P2, P3);
  const double h1 = plane.A * R1.X + plane.B * R1.Y + plane.C * R1.Z + plane.D;
  const double h2 = plane.A * R2.X + plane.B * R2.Y + plane.C * R2.Z + plane.D;
  if (!((h1 < -1e-5 && h2 > 1e-5) || (h1 > 1e-5 && h2 < -1e-5))) return;
  const double t = h1 == h2 ? 0.5 : -h1 / (h2 - h1);
  const T3DCoordinate x = Lerp(R1, R2, t);
  if (Viewport.GetClippingEnabled() && !PointInsideClipBox(Viewport.GetClippingBox(), x)) return;
  if (!PointInTriangle3D(x, P1, P2, P3, 0.0)) return;
  if (IsBetterPickAtCursor(Viewport.Project(x), Pick.X, Pick.Y, Pick.Distance, Pick.Depth, kFacePickRadius))
    Pick.Point = x;
}

}  // namespace

double TMavaSubdivisionControlFace::DistanceToCursorGL(std::int32_t X, std::int32_t Y,
                                                       const IMavaOpenGLViewport& Viewport, T3DCoordinate& Point,
                                                       double& Depth) {
  double result = TMavaSubdivisionBase::DistanceToCursorGL(X, Y, Viewport, Point, Depth);
  if (!Layer) return result;
  const bool both = Layer->GetSymmetric() && Owner->ShowBothSides;
  if (Viewport.GetViewportMode() == VmWireFrame) {
    std::vector<T3DCoordinate> segments;
    const bool planRule = IsBodyPlan(Viewport) && !Owner->ShowBothSides && Layer->GetSymmetric();
    auto add = [&](const auto& Edges) {
      for (TMavaSubdivisionEdge* e : Edges) {
        if (planRule)
          AddBodyPlanPieces(e->StartPoint->Coordinate, e->EndPoint->Coordinate, Owner->SplitSectionLocation,
                            TUncut::BothEnds, segments);
        else {
          segments.push_back(e->StartPoint->Coordinate);
          segments.push_back(e->EndPoint->Coordinate);
        }
      }
    };
    add(ChildEdges);
    add(BoundaryEdges);
    if (both) {
      const std::size_t n = segments.size();
      for (std::size_t i = 0; i < n; ++i) segments.push_back(Mirrored(segments[i]));
    }
    double bestDistance = kNotNear, bestDepth = kNotNear;
    for (std::size_t i = 0; i + 1 < segments.size(); i += 2) {
      if (!SegmentPassesClip(Viewport, segments[i], segments[i + 1])) continue;
      T3DCoordinate p;
      double depth = 0.0;
      const double d = SegmentDistance(X, Y, Viewport, segments[i], segments[i + 1], p, depth);
      if (IsBetterPick(d, depth, bestDistance, bestDepth, kFacePickRadius)) {
        Point = p;
        result = d;
        Depth = depth;
      }
    }
    return result;
  }
  T3DCoordinate r1, r2;
  Viewport.PickRay(X, Y, r1, r2);
  TRayPick pick;
  pick.X = X;
  pick.Y = Y;
  for (int side = 0; side < (both ? 2 : 1); ++side) {
    const T3DCoordinate lo = side ? T3DCoordinate{Min.X, -Max.Y, Min.Z} : Min;
    const T3DCoordinate hi = side ? T3DCoordinate{Max.X, -Min.Y, Max.Z} : Max;
    if (!SegmentIntersectsBox(r1, r2, lo, hi)) continue;
    for (TMavaSubdivisionFace* child : Children) {
      const TRefSpan<TMavasubdivisionPoint> pts = child->Points();
      const std::int32_t n = pts.Count();
      for (std::int32_t k = 2; k < n; ++k) {
        T3DCoordinate a = pts[0]->Coordinate, b = pts[k - 1]->Coordinate,
                      c = pts[k]->Coordinate;
        if (side) {
          a = Mirrored(a);
          std::swap(b, c);
          b = Mirrored(b);
          c = Mirrored(c);
        }
        SegmentHitsTriangle(a, b, c, r1, r2, Viewport, pick);
      }
    }
  }
  if (pick.Distance < kNotNear) {
    Point = pick.Point;
    Depth = pick.Depth;
    result = pick.Distance;
  }
  return result;
}

bool TMavaSubdivisionControlFace::InsideRect(const IMavaOpenGLViewport& Viewport, const TRect& Rect, bool Touching) {
  return InsideRectMirrored(Viewport, Rect, T3DPlane{}, Touching);
}

bool TMavaSubdivisionControlFace::InsideRectMirrored(const IMavaOpenGLViewport& Viewport, const TRect& Rect,
                                                     const T3DPlane& Plane, bool Touching) {
  // The zero plane stands for "nothing mirrored" (InsideRect).
  const bool mirror = Plane.A != 0.0 || Plane.B != 0.0 || Plane.C != 0.0;
  const bool clipping = Viewport.GetClippingEnabled();
  const TMavaClipBox box = clipping ? Viewport.GetClippingBox() : TMavaClipBox{};
  bool any = false;
  auto edgeAt = [this](std::size_t i) {
    return i < ChildEdges.size() ? ChildEdges[i] : BoundaryEdges[i - ChildEdges.size()];
  };
  for (std::size_t i = 0, n = ChildEdges.size() + BoundaryEdges.size(); i < n; ++i) {
    TMavaSubdivisionEdge* e = edgeAt(i);
    const T3DCoordinate& a = e->StartPoint->Coordinate;
    const T3DCoordinate& b = e->EndPoint->Coordinate;
    bool pass = true;
    if (clipping)
      pass = (PointInsideClipBox(box, a) && PointInsideClipBox(box, b)) ||
             (Touching && SegmentIntersectsClipBox(box, a, b));
    if (pass)
      pass = mirror ? MirroredSegmentInsideClipRect(a, b, Viewport, Rect, Plane, Touching)
                    : SegmentInsideClipRect(a, b, Viewport, Rect, Touching);
    if (Touching && pass) return true;
    if (!Touching && !pass) return false;
    any = true;
  }
  return !Touching && any;
}

void TMavaSubdivisionControlFace::SelectConnectedFaces(const TMavaClipBox& ClipBox) {
  if (!Layer) return;
  const TBusyCursor busy;
  const TSelectHold hold(Owner->OnSelectItem);
  const bool state = GetSelected();
  std::unordered_set<TMavaSubdivisionControlFace*> candidates;
  for (TMavaSubdivisionControlFace* f : Layer->Items)
    if (f != this && f->GetSelected() != state) candidates.insert(f);
  std::vector<TMavaSubdivisionControlFace*> work{this};
  while (!work.empty()) {
    TMavaSubdivisionControlFace* face = work.back();
    work.pop_back();
    const std::int32_t n = face->Points().Count();
    for (std::int32_t i = 0; i < n; ++i) {
      TMavaSubdivisionControlEdge* e = face->GetControlEdge(i);
      if (!e || e->Crease) continue;
      for (TMavaSubdivisionFace* g : e->Faces()) {
        auto* other = static_cast<TMavaSubdivisionControlFace*>(g);
        if (other == face || !candidates.count(other)) continue;
        // Without an active clipping box the flood is not limited.
        if (ClipBox.Active && !ClipBoxesOverlap(TMavaClipBox{true, other->Min, other->Max}, ClipBox)) continue;
        other->SetSelected(state);
        candidates.erase(other);
        work.push_back(other);
      }
    }
  }
}

// ---------------------------------------------------------------- control edges

std::int32_t TMavaSubdivisionControlEdge::NumberOfHydrostaticFaces() const {
  std::int32_t n = 0;
  for (TMavaSubdivisionFace* f : FaceList) {
    const TMavaSubdivisionLayer* layer = LayerOf(f);
    if (layer && layer->GetUseInHydrostatics()) ++n;
  }
  return n;
}

TColor TMavaSubdivisionControlEdge::GetColor() const {
  if (GetSelected()) return Owner->SelectColor;
  if (FaceList.Count() < 3) return Crease ? Owner->CreaseEdgeColor : Owner->EdgeColor;
  return NumberOfHydrostaticFaces() < 3 ? 0x00ff00 : 0xff00ff;
}

bool TMavaSubdivisionControlEdge::MirroredInBodyPlan() const {
  if (!StartPoint || !EndPoint) return false;
  for (TMavaSubdivisionFace* f : FaceList) {
    const TMavaSubdivisionLayer* layer = LayerOf(f);
    if (!layer || !layer->GetSymmetric()) return false;
  }
  const double split = Owner->SplitSectionLocation;
  return IsMirroredInBodyPlan(StartPoint->Coordinate, split) || IsMirroredInBodyPlan(EndPoint->Coordinate, split);
}

void TMavaSubdivisionControlEdge::DrawGL(IMavaOpenGLViewport& Viewport, std::uint8_t Red, std::uint8_t Green,
                                         std::uint8_t Blue) {
  if (!StartPoint || !EndPoint || !IsVisible()) return;
  double width = Crease ? 1.8 : 0.8;
  if (ScreenMetrics().PixelsPerInch > 96) width *= PPIScale();
  Viewport.SetLineWidth(static_cast<float>(width));
  Viewport.SetColor(Red, Green, Blue, 255);
  std::vector<T3DCoordinate> lines;
  if (IsBodyPlan(Viewport) && MirroredInBodyPlan())
    AddControlEdgePieces(StartPoint->Coordinate, EndPoint->Coordinate, Owner->SplitSectionLocation, lines);
  else
    lines = {StartPoint->Coordinate, EndPoint->Coordinate};
  DrawLines(Viewport, lines);
}

double TMavaSubdivisionControlEdge::DistanceToCursorGL(std::int32_t X, std::int32_t Y,
                                                       const IMavaOpenGLViewport& Viewport, T3DCoordinate& Point,
                                                       double& Depth) {
  double result = TMavaSubdivisionBase::DistanceToCursorGL(X, Y, Viewport, Point, Depth);
  if (!StartPoint || !EndPoint || !IsVisible()) return result;
  std::vector<T3DCoordinate> pieces;
  if (IsBodyPlan(Viewport) && MirroredInBodyPlan())
    AddBodyPlanPieces(StartPoint->Coordinate, EndPoint->Coordinate, Owner->SplitSectionLocation, TUncut::EndByEnd,
                      pieces);
  else
    pieces = {StartPoint->Coordinate, EndPoint->Coordinate};
  for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
    if (!SegmentPassesClip(Viewport, pieces[i], pieces[i + 1])) continue;
    T3DCoordinate p;
    double depth = 0.0;
    const double d = SegmentDistance(X, Y, Viewport, pieces[i], pieces[i + 1], p, depth);
    if (d < result) {
      result = d;
      Point = p;
      Depth = depth;
    }
  }
  return result;
}

bool TMavaSubdivisionControlEdge::InsideRectMirrored(const IMavaOpenGLViewport& Viewport, const TRect& Rect,
                                                     const T3DPlane& Plane, bool Touching) {
  if (!StartPoint || !EndPoint) return false;
  return MirroredSegmentInsideClipRect(StartPoint->Coordinate, EndPoint->Coordinate, Viewport, Rect, Plane, Touching);
}

namespace {

TMavaSubdivisionControlEdge* AsControlEdge(TMavaSubdivisionEdge* E) {
  return static_cast<TMavaSubdivisionControlEdge*>(E);
}

bool ShareFace(const TMavaSubdivisionEdge* A, const TMavaSubdivisionEdge* B) {
  for (TMavaSubdivisionFace* f : A->Faces())
    if (B->Faces().IndexOf(f) >= 0) return true;
  return false;
}

// The edge that continues E straight on through its end Q, or nil.
TMavaSubdivisionControlEdge* NextLoopEdge(TMavaSubdivisionControlEdge* E, TMavasubdivisionPoint* Q) {
  if (Q->VertexType == SvCorner) return nullptr;
  TMavasubdivisionPoint* far = E->StartPoint == Q ? E->EndPoint : E->StartPoint;
  if (Q->Edges().Count() == 6) {
    const T3DCoordinate back = UnitVector(SubtractCoordinates(far->Coordinate, Q->Coordinate));
    TMavaSubdivisionControlEdge* best = nullptr;
    double bestDot = 2.0;
    for (TMavaSubdivisionEdge* e : Q->Edges()) {
      auto* ce = AsControlEdge(e);
      if (ce == E || !ce->IsVisible()) continue;
      TMavasubdivisionPoint* other = ce->StartPoint == Q ? ce->EndPoint : ce->StartPoint;
      const double d = DotProduct(UnitVector(SubtractCoordinates(other->Coordinate, Q->Coordinate)), back);
      if (d < bestDot) {
        bestDot = d;
        best = ce;
      }
    }
    return best && std::fabs(bestDot) >= 0.9 ? best : nullptr;
  }
  if (!Q->IsRegularPoint()) return nullptr;
  for (TMavaSubdivisionEdge* e : Q->Edges()) {
    auto* ce = AsControlEdge(e);
    if (ce != E && ce->IsVisible() && !ShareFace(ce, E)) return ce;
  }
  return nullptr;
}

bool EdgeInClipBox(const TMavaSubdivisionEdge* E, const TMavaClipBox& Box) {
  if (!Box.Active) return true;
  const T3DCoordinate &a = E->StartPoint->Coordinate, &b = E->EndPoint->Coordinate;
  return (PointInsideClipBox(Box, a) && PointInsideClipBox(Box, b)) || SegmentIntersectsClipBox(Box, a, b);
}

}  // namespace

void TMavaSubdivisionControlEdge::SelectEdgeLoop(const TMavaClipBox& ClipBox) {
  {
    const TSelectHold hold(Owner->OnSelectItem);
    const bool state = GetSelected();
    std::vector<TMavaSubdivisionControlEdge*> work{this};
    while (!work.empty()) {
      TMavaSubdivisionControlEdge* e = work.back();
      work.pop_back();
      for (TMavasubdivisionPoint* q : {e->StartPoint, e->EndPoint}) {
        TMavaSubdivisionControlEdge* next = q ? NextLoopEdge(e, q) : nullptr;
        if (!next || next->GetSelected() == state || next->Crease != e->Crease || !EdgeInClipBox(next, ClipBox))
          continue;
        next->SetSelected(state);
        work.push_back(next);
      }
    }
  }
  Owner->FireSelectItem(this);
}

// ---------------------------------------------------------------- points and refined edges

bool TMavaSubdivisionBase::InsideRect(const IMavaOpenGLViewport&, const TRect&, bool) { return false; }

bool TMavasubdivisionPoint::InsideRect(const IMavaOpenGLViewport& Viewport, const TRect& Rect, bool) {
  return PointInsideRect(Coordinate, Viewport, Rect);
}

T3DCoordinate TMavaSubdivisionControlPoint::ShownCoordinate(const IMavaOpenGLViewport& Viewport) const {
  if (IsBodyPlan(Viewport) && AllFacesSymmetric(this) && IsMirroredInBodyPlan(Coordinate, Owner->SplitSectionLocation))
    return Mirrored(Coordinate);
  return Coordinate;
}

void TMavaSubdivisionControlPoint::DrawGL(IMavaOpenGLViewport& Viewport) {
  Viewport.DrawPoint(ShownCoordinate(Viewport), static_cast<std::uint8_t>(std::clamp(Owner->PointSize, 0, 255)),
                     GetColor(), GetSelected());
}

double TMavaSubdivisionControlPoint::DistanceToCursorGL(std::int32_t X, std::int32_t Y,
                                                        const IMavaOpenGLViewport& Viewport, T3DCoordinate& Point,
                                                        double& Depth) {
  const T3DCoordinate p = ShownCoordinate(Viewport);
  if (Viewport.GetClippingEnabled() && !PointInsideClipBox(Viewport.GetClippingBox(), p))
    return TMavaSubdivisionBase::DistanceToCursorGL(X, Y, Viewport, Point, Depth);
  const T3DCoordinate s = Viewport.Project(p);
  Point = p;
  Depth = s.Z;
  return std::hypot(s.X - X, s.Y - Y);
}

bool TMavaSubdivisionControlPoint::InsideRectMirrored(const IMavaOpenGLViewport& Viewport, const TRect& Rect,
                                                      const T3DPlane& Plane, bool) {
  const double value = Plane.A * Coordinate.X + Plane.B * Coordinate.Y + Plane.C * Coordinate.Z + Plane.D;
  return PointInsideRect(value <= 0.0 ? Mirrored(Coordinate) : Coordinate, Viewport, Rect);
}

double TMavaSubdivisionEdge::DistanceToCursorGL(std::int32_t X, std::int32_t Y, const IMavaOpenGLViewport& Viewport,
                                                T3DCoordinate& Point, double& Depth) {
  if (!StartPoint || !EndPoint) return TMavaSubdivisionBase::DistanceToCursorGL(X, Y, Viewport, Point, Depth);
  const T3DCoordinate &a = StartPoint->Coordinate, &b = EndPoint->Coordinate;
  if (Viewport.GetClippingEnabled()) {
    const TMavaClipBox box = Viewport.GetClippingBox();
    if (!(PointInsideClipBox(box, a) && PointInsideClipBox(box, b)) && !SegmentIntersectsClipBox(box, a, b))
      return TMavaSubdivisionBase::DistanceToCursorGL(X, Y, Viewport, Point, Depth);
  }
  return SegmentDistance(X, Y, Viewport, a, b, Point, Depth);
}

bool TMavaSubdivisionEdge::InsideRect(const IMavaOpenGLViewport& Viewport, const TRect& Rect, bool Touching) {
  if (!StartPoint || !EndPoint) return false;
  return SegmentInsideClipRect(StartPoint->Coordinate, EndPoint->Coordinate, Viewport, Rect, Touching);
}
