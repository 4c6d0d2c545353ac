// The hull integration of TMavaHydrostaticCalc: volume and centre of the
// submerged hull, wetted surface, shell and appendages, the waterline, the
// midship section, the waterplane, metacentric data, coefficients, sectional
// areas and the lateral plane, at one waterplane (Calculate) or at many
// parallel ones in one pass (CalculateDrafts).
//
// Every volume term is a tetrahedron over a fan triangle of the submerged
// part of a refined face with its apex at R, the foot of the perpendicular
// from the origin to the waterplane: R lies in the waterplane, so the flat
// lid of the submerged body adds nothing and is never built. The refined
// faces come from the surface's flat arrays (surface/MavaHullFlatFaces.h):
// a control face whose box lies wholly below the plane adds its sums made
// with the arrays, and only the faces of control faces the plane cuts are
// clipped. A symmetric layer counts again mirrored in y = 0, its faces'
// order reversed, in the same loops.
//
// Sections (midship, stations, lateral plane) and the waterplane are
// measured on the refined faces directly: the waterplane from the edges of
// the clipped faces that lie in it, a section from the segments in which it
// cuts the faces, closed along its chord in the waterplane. Both are exact
// for the faceted hull that gives the volume.
//
// A plane near one integrated before (a recomputed curve's) is integrated
// from what that plane kept: the plane-independent sums of the faces wholly
// below a band about it and the faces within the band, of which only those
// the new plane can reach are clipped (TKeptPlane, KeptFor).
//
// The many-draft pass sorts nothing: each refined face goes into the bucket
// of the first draft that has it wholly below, and is clipped only at the
// drafts that cut it; a draft's sums are the running sums of the buckets up
// to it (plane-independent terms about one point on the line of the plane
// feet, moved to the draft's foot as geometry/MavaPolyMeshPlanes.h explains)
// plus its own clipped faces.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_set>

#include "drawing/MavaPaintScope.h"
#include "foundation/MavaPlaneSections.h"
#include "hydrostatics/MavaCalculationProgress.h"
#include "hydrostatics/MavaDeductedSpaces.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "hydrostatics/MavaSpaceSections.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "surface/MavaHullFlatFaces.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

constexpr double Tol = 1e-5;
constexpr double RadToDegree = 57.29577951308232;

// A layer used in hydrostatics, with the flat entries of its control faces.
struct THydroLayer {
  T3DCoordinate Min, Max;
  bool Symmetric = false;
  double Thickness = 0.0;
  std::vector<const TMavaHullFlatControl*> Controls;
  std::vector<const TMavaSubdivisionControlPoint*> LeakPoints;
};

// What the integration at one waterplane gathers.
struct TPlaneSums {
  double Det = 0.0;                 // six times the volume about O
  double Mom[3] = {};               // six times the moment about O
  double Wetted = 0.0;
  double Shell = 0.0;               // thickness * area
  double ShellMom[3] = {};          // thickness * area * centroid, about O
  bool Polygon = false, Waterline = false, Submerged = false;
  T3DCoordinate SubMin, SubMax;     // ship frame
  T3DCoordinate WlMin, WlMax;       // floating frame
  // Boundary integrals of the waterplane in the floating frame about
  // WpRef, along the hull's own waterline edges: x dy, x^2/2 dy, -y^2/2 dx,
  // x^3/3 dy, -y^3/3 dx.
  double Wp[5] = {};
  // The forward-most crossing of the centre line by a waterline edge and
  // the steepest half angle there.
  double EntranceX = -1e300, EntranceAngle = 0.0;

  void Box(const T3DCoordinate& P) {
    if (!Submerged) SubMin = SubMax = P;
    MinMax(P, SubMin, SubMax);
    Submerged = true;
  }
  void BoxBox(const T3DCoordinate& Lo, const T3DCoordinate& Hi) {
    Box(Lo);
    Box(Hi);
  }
};

struct TSectionResult {
  double Area = 0.0;
  T3DCoordinate Centroid;
};

struct TSegment {
  T3DCoordinate A, B;
};

double Dot(const double* N, const T3DCoordinate& P) { return N[0] * P.X + N[1] * P.Y + N[2] * P.Z; }

// The plane value of box corners with the largest and the smallest value.
void BoxRange(const double* N, const T3DCoordinate& Lo, const T3DCoordinate& Hi, double& Low, double& High) {
  Low = High = 0.0;
  const double lo[3] = {Lo.X, Lo.Y, Lo.Z}, hi[3] = {Hi.X, Hi.Y, Hi.Z};
  for (int i = 0; i < 3; ++i) {
    if (N[i] >= 0.0) {
      Low += N[i] * lo[i];
      High += N[i] * hi[i];
    } else {
      Low += N[i] * hi[i];
      High += N[i] * lo[i];
    }
  }
}

// A refined face within the band of a kept plane: the face, its layer and
// side (1 mirrored).
struct TKeptFace {
  std::int32_t Face;
  // Its lowest and highest point along the kept normal, rounded outwards
  // to floats: they only tell which faces need not be clipped.
  float Low, High;
  std::int32_t Control;  // its control face in the layer's list
  std::uint32_t Layer : 31, Side : 1;
};

float FloatBelow(double V) {
  const float f = static_cast<float>(V);
  return f > V ? std::nextafter(f, -std::numeric_limits<float>::infinity()) : f;
}
float FloatAbove(double V) {
  const float f = static_cast<float>(V);
  return f < V ? std::nextafter(f, std::numeric_limits<float>::infinity()) : f;
}

// What a plane integrated while keeping leaves for the planes near it: the
// sums of the refined faces wholly below Level - Band along N, about the
// surface's reference point in the form no plane enters (moved to a plane's
// foot as AddControlTerms moves a control face's), with their plating and
// box, and the faces that reach into the band, to be clipped again.
struct TKeptPlane {
  double N[3] = {};
  double Level = 0.0, Band = 0.0;
  bool Any = false;
  TMavaFaceTerms Below;
  double Shell = 0.0, ShellS[3] = {};  // thickness * area, thickness * area * S
  T3DCoordinate Lo, Hi;
  std::vector<TKeptFace> Near;
  // The listed faces whose control face's box is thin enough along the
  // normal to lie in a plane near it, ascending.
  std::vector<std::uint32_t> Thin;
};

class THullIntegrator {
public:
  THullIntegrator(TMavaHydrostaticCalc& ACalc, TTavren& AModel) : Calc(ACalc), Model(AModel) {}

  // Gathers the layers; false without a surface.
  bool Prepare() {
    TMavaSubdivisionSurface* surface = Model.Surface.get();
    if (!surface) return false;
    if (!surface->GetBuild()) surface->Rebuild();
    if (!surface->GetBuild()) return false;
    Flat = &surface->HullFlatFaces();
    const TMavaProjectSettings& S = *Model.ProjectSettings;
    const bool layerThickness = S.ShellThicknessMode == 1;
    for (std::int32_t i = 0; i < Model.NumberOfLayers(); ++i) {
      TMavaSubdivisionLayer* layer = Model.Layer(i);
      if (!layer || !layer->GetUseInHydrostatics() || layer->NumberOfItems() == 0) continue;
      THydroLayer l;
      l.Symmetric = layer->GetSymmetric();
      l.Thickness = layerThickness ? layer->Thickness : 0.0;
      for (std::int32_t j = 0; j < layer->NumberOfItems(); ++j) {
        const TMavaSubdivisionControlFace* face = layer->GetItem(j);
        if (!face) continue;
        const TMavaHullFlatControl* c = Flat->Find(face);
        if (!c || c->EndFace == c->FirstFace) continue;
        // The layer's box from its faces' boxes in the arrays: a layer
        // that gained placed copies keeps its old box until it is asked.
        if (l.Controls.empty()) l.Min = c->Min, l.Max = c->Max;
        MinMax(c->Min, l.Min, l.Max);
        MinMax(c->Max, l.Min, l.Max);
        l.Controls.push_back(c);
        // Only boundary points can leak (whether one does depends on the
        // layers' symmetry, so it is asked on every call). A point shared
        // by several faces is listed once per face, which is harmless.
        for (std::int32_t b = c->FirstBoundary; b < c->EndBoundary; ++b)
          if (Flat->BoundaryPoints[static_cast<std::size_t>(b)]->IsLeak())
            l.LeakPoints.push_back(Flat->BoundaryPoints[static_cast<std::size_t>(b)]);
      }
      if (!l.Controls.empty()) Layers.push_back(std::move(l));
    }
    bool any = false;
    AllSymmetric = !Layers.empty();
    for (const THydroLayer& l : Layers) AllSymmetric = AllSymmetric && l.Symmetric;
    for (const THydroLayer& l : Layers)
      for (int side = 0; side < (l.Symmetric ? 2 : 1); ++side) {
        T3DCoordinate lo = l.Min, hi = l.Max;
        if (side == 1) Mirror(lo, hi);
        if (!any) HullLo = lo, HullHi = hi;
        MinMax(lo, HullLo, HullHi);
        MinMax(hi, HullLo, HullHi);
        any = true;
      }
    // A recomputed plane lies within millimetres of the one before it on a
    // ship: a band of a five-thousandth of the hull's diagonal holds it
    // and keeps to about the faces a plane cuts.
    const double dx = HullHi.X - HullLo.X, dy = HullHi.Y - HullLo.Y, dz = HullHi.Z - HullLo.Z;
    KeptBand = 2e-4 * std::sqrt(dx * dx + dy * dy + dz * dz);
    const double extent = std::max({std::fabs(HullLo.X), std::fabs(HullLo.Y), std::fabs(HullLo.Z), std::fabs(HullHi.X),
                                    std::fabs(HullHi.Y), std::fabs(HullHi.Z)});
    KeptMargin = 1e-9 * (1.0 + extent);
    return true;
  }

  // --- one waterplane --------------------------------------------------
  void SetPlane(const T3DPlane& Plane, bool AWave) {
    N[0] = Plane.A;
    N[1] = Plane.B;
    N[2] = Plane.C;
    D = Plane.D;
    Wave = AWave;
    WaveReach = AWave ? std::fabs(Calc.WaveSettings.WaveHeight) : 0.0;
    WaveStep = 0.0;
    if (AWave) {
      // The strips in which cut faces follow the wave (see AddFace): a
      // 64th of the wave length, whose chords miss about (k h)^2 / 12 =
      // 8e-4 of the wave's share, but no finer than a 1024th of the hull's
      // length, which bounds the work in a very short wave.
      double lo = 0.0, hi = 0.0;
      for (std::size_t i = 0; i < Layers.size(); ++i) {
        if (i == 0 || Layers[i].Min.X < lo) lo = Layers[i].Min.X;
        if (i == 0 || Layers[i].Max.X > hi) hi = Layers[i].Max.X;
      }
      WaveStep = std::max(std::fabs(Calc.WaveSettings.WaveLength) / 64.0, (hi - lo) / 1024.0);
      if (!std::isfinite(WaveStep) || !(WaveStep > 0.0)) WaveStep = 0.0;
    }
    O = ProjectPointOnPlane(T3DCoordinate{}, Plane);
    const T3DCoordinate f = Calc.ShipToFloating(Flat->Reference);
    WpRef[0] = f.X;
    WpRef[1] = f.Y;
  }

  void Integrate(TPlaneSums& Sums) {
    const T3DCoordinate nv{N[0], N[1], N[2]};
    const bool layouts = KeepLayouts && !Wave;
    if (layouts) {
      PrepareLayouts();
      IntegrateWithLayouts(Sums);
      return;
    }
    TBucket below;  // the faces of cut control faces that a layout finds wholly below
    for (std::size_t li = 0; li < Layers.size(); ++li) {
      const THydroLayer& layer = Layers[li];
      for (int side = 0; side < (layer.Symmetric ? 2 : 1); ++side) {
        const bool mirrored = side == 1;
        T3DCoordinate lo = layer.Min, hi = layer.Max;
        if (mirrored) Mirror(lo, hi);
        if (Wave) Calc.WaveBounds(nv, lo, hi);
        std::uint8_t code = 0;
        ClassifyBoxToPlane(lo, hi, T3DPlane{N[0], N[1], N[2], D}, code);
        if (code != 2 && code != 3) continue;
        for (std::size_t ci = 0; ci < layer.Controls.size(); ++ci) {
          const TMavaHullFlatControl* c = layer.Controls[ci];
          std::uint8_t faceCode = 2;
          T3DCoordinate flo = c->Min, fhi = c->Max;
          if (mirrored) Mirror(flo, fhi);
          if (code == 3) {
            if (Wave) Calc.WaveBounds(nv, flo, fhi);
            ClassifyBoxToPlane(flo, fhi, T3DPlane{N[0], N[1], N[2], D}, faceCode);
          }
          if (faceCode == 2) {
            AddControlTerms(*c, mirrored, layer.Thickness, Sums);
            if (mirrored) {
              T3DCoordinate a = c->Min, b = c->Max;
              Mirror(a, b);
              Sums.BoxBox(a, b);
            } else {
              Sums.BoxBox(c->Min, c->Max);
            }
          } else if (faceCode == 3) {
            const TFaceLayout* l = layouts ? Layout(li, ci, side, *c, mirrored, layer.Thickness) : nullptr;
            if (l) {
              AddWithLayout(*l, mirrored, layer.Thickness, Sums, below);
            } else {
              for (std::int32_t f = c->FirstFace; f < c->EndFace; ++f)
                AddFace(Flat->Corners.data() + Flat->FaceStart[f], Flat->FaceStart[f + 1] - Flat->FaceStart[f],
                        mirrored, layer.Thickness, D, O, Sums);
            }
          }
        }
      }
    }
    if (below.Any || below.Det != 0.0 || below.Area != 0.0) {
      G = LayoutG;
      FinishLevel(below, -D, Sums);
    }
  }

  // --- the layout of one trim -----------------------------------------------
  // A draft search tries many planes of one normal. A control face that two
  // of them cut gets a layout: its refined faces sorted by their highest
  // point along the normal, with the running sums of their terms (about
  // G, as the many-draft pass keeps them). A later plane then takes the
  // faces wholly below it from the running sums and clips only the few
  // that reach from below the plane to above it. The layouts hold while
  // the normal stays (one trim and heel); without a wave only.
  bool KeepLayouts = false;
  double LayoutG = 0.0;
  // The cut of a control face at one normal that makes its layout.
  int LayoutCuts = 2;

  // The plane through the layouts: the control faces wholly below from the
  // running sums of the control faces ordered by their highest point, the
  // cut ones face by face (through their own layout once they have one).
  void IntegrateWithLayouts(TPlaneSums& Sums) {
    const double level = -D;
    const std::size_t n = ControlOrder.size();
    const std::size_t k = static_cast<std::size_t>(
        std::lower_bound(ControlHigh.begin(), ControlHigh.end(), level - Tol) - ControlHigh.begin());
    TBucket below = ControlRunning[k];
    const double top = level + Tol + ControlSpan;
    for (std::size_t i = k; i < n && ControlHigh[i] <= top; ++i) {
      const TControlEntry& e = ControlOrder[i];
      if (e.Low > level + Tol) continue;
      const THydroLayer& layer = Layers[e.Layer];
      const TMavaHullFlatControl* c = layer.Controls[e.Control];
      const bool mirrored = e.Side == 1;
      if (const TFaceLayout* l = Layout(e.Layer, e.Control, e.Side, *c, mirrored, layer.Thickness)) {
        AddWithLayout(*l, mirrored, layer.Thickness, Sums, below);
      } else {
        for (std::int32_t f = c->FirstFace; f < c->EndFace; ++f)
          AddFace(Flat->Corners.data() + Flat->FaceStart[f], Flat->FaceStart[f + 1] - Flat->FaceStart[f], mirrored,
                  layer.Thickness, D, O, Sums);
      }
    }
    G = LayoutG;
    FinishLevel(below, level, Sums);
  }

  // --- planes kept for a recomputation --------------------------------
  // The box of every layer (both sides of a symmetric one), the band of a
  // kept plane and the rounding allowed for in the heights.
  T3DCoordinate HullLo, HullHi;
  double KeptBand = 0.0, KeptMargin = 0.0;
  bool AllSymmetric = false;

  // The oldest of Kept (a ring, Next the slot written next) from which the
  // current plane can be integrated, so that a calculation repeated from
  // the same start meets the same kept planes and gives the same bits: a
  // plane it had to keep was not covered by any older one. Every hull
  // point's height along the current normal differs from its height along
  // the kept one by at most the box's range along their difference, so a
  // face wholly below the kept band stays wholly below the current plane
  // (beyond the clipping's tolerance) and a face above it stays above.
  // When every layer is symmetric, a plane near the mirror image of a kept
  // one (the ship listing to the other side) is integrated from it
  // mirrored (Mirrored set): each face's mirror image lies as the face
  // lies to the kept plane.
  // Lo and Hi receive the range of the change of height.
  const TKeptPlane* KeptFor(const std::vector<TKeptPlane>& Kept, std::size_t Next, bool& Mirrored, double& Lo,
                            double& Hi) const {
    const double level = -D;
    const std::size_t n = Kept.size();
    for (std::size_t j = 0; j < n; ++j) {
      const TKeptPlane& k = Kept[(Next + j) % n];
      for (int m = 0; m < (AllSymmetric ? 2 : 1); ++m) {
        const double ny = m == 1 ? -N[1] : N[1];
        const double dn[3] = {N[0] - k.N[0], ny - k.N[1], N[2] - k.N[2]};
        double lo, hi;
        BoxRange(dn, HullLo, HullHi, lo, hi);
        if (k.Level - k.Band + hi < level - Tol - KeptMargin && k.Level + k.Band + lo > level + Tol + KeptMargin) {
          Mirrored = m == 1;
          Lo = lo;
          Hi = hi;
          return &k;
        }
      }
    }
    return nullptr;
  }

  // The kept plane of the current plane: the control faces and refined
  // faces wholly below its band summed, those reaching into it listed.
  void MakeKept(TKeptPlane& K) {
    for (int i = 0; i < 3; ++i) K.N[i] = N[i];
    K.Level = -D;
    K.Band = KeptBand;
    K.Any = false;
    K.Below = TMavaFaceTerms{};
    K.Shell = 0.0;
    for (double& v : K.ShellS) v = 0.0;
    K.Near.clear();
    K.Thin.clear();
    const double low = K.Level - K.Band, high = K.Level + K.Band;
    auto Box = [&K](const T3DCoordinate& P) {
      if (!K.Any) K.Lo = K.Hi = P;
      MinMax(P, K.Lo, K.Hi);
      K.Any = true;
    };
    for (std::size_t li = 0; li < Layers.size(); ++li) {
      const THydroLayer& layer = Layers[li];
      // Each side's sums as the faces are stored; the mirrored side's are
      // mirrored once at the end.
      TMavaFaceTerms side[2];
      for (int s = 0; s < (layer.Symmetric ? 2 : 1); ++s) {
        const double ny = s == 1 ? -N[1] : N[1];
        T3DCoordinate lo = layer.Min, hi = layer.Max;
        if (s == 1) Mirror(lo, hi);
        double blo, bhi;
        BoxRange(N, lo, hi, blo, bhi);
        if (blo > high) continue;
        for (std::size_t ci = 0; ci < layer.Controls.size(); ++ci) {
          const TMavaHullFlatControl* c = layer.Controls[ci];
          lo = c->Min, hi = c->Max;
          if (s == 1) Mirror(lo, hi);
          BoxRange(N, lo, hi, blo, bhi);
          if (blo > high) continue;
          const bool thin = bhi - blo <= 2.0 * (Tol + K.Band + KeptMargin);
          if (bhi < low) {
            side[s].Add(c->Terms);
            Box(lo);
            Box(hi);
            continue;
          }
          for (std::int32_t f = c->FirstFace; f < c->EndFace; ++f) {
            const T3DCoordinate* p = Flat->Corners.data() + Flat->FaceStart[f];
            const int n = Flat->FaceStart[f + 1] - Flat->FaceStart[f];
            if (n < 3) continue;
            double flo = 1e300, fhi = -1e300;
            for (int i = 0; i < n; ++i) {
              const double h = N[0] * p[i].X + ny * p[i].Y + N[2] * p[i].Z;
              flo = std::min(flo, h);
              fhi = std::max(fhi, h);
            }
            if (flo > high) continue;
            if (fhi < low) {
              AddPolygonFaceTerms(p, n, Flat->Reference, side[s]);
              for (int i = 0; i < n; ++i) Box(s == 1 ? T3DCoordinate{p[i].X, -p[i].Y, p[i].Z} : p[i]);
              continue;
            }
            K.Near.push_back({f, FloatBelow(flo), FloatAbove(fhi), static_cast<std::int32_t>(ci),
                              static_cast<std::uint32_t>(li), static_cast<std::uint32_t>(s)});
            if (thin) K.Thin.push_back(static_cast<std::uint32_t>(K.Near.size() - 1));
          }
        }
      }
      const TMavaFaceTerms m = MirroredFaceTerms(side[1]);
      K.Below.Add(side[0]);
      K.Below.Add(m);
      if (layer.Thickness > 0.0) {
        K.Shell += layer.Thickness * (side[0].Area + m.Area);
        for (int i = 0; i < 3; ++i) K.ShellS[i] += layer.Thickness * (side[0].AreaS[i] + m.AreaS[i]);
      }
    }
  }

  // The current plane from a kept plane KeptFor found. With SkipInPlane
  // the faces of a control face lying in the plane (its box within the
  // tolerance of it) are passed over, as Integrate passes them over without
  // layouts; the layouts clip them, and so does this without.
  // Lo and Hi bound the change of every hull point's height from the kept
  // normal to the current one: a listed face that stays wholly below the
  // plane by them is added whole without clipping, one that stays above is
  // passed over.
  void IntegrateKept(const TKeptPlane& K, bool Mirrored, bool SkipInPlane, double Lo, double Hi, TPlaneSums& S) {
    const double level = -D, below = level - Tol - KeptMargin - Hi, above = level + Tol + KeptMargin - Lo;
    if (K.Any) {
      const TMavaFaceTerms t = Mirrored ? MirroredFaceTerms(K.Below) : K.Below;
      const double shellS[3] = {K.ShellS[0], Mirrored ? -K.ShellS[1] : K.ShellS[1], K.ShellS[2]};
      const T3DCoordinate& r = Flat->Reference;
      const double w[3] = {O.X - r.X, O.Y - r.Y, O.Z - r.Z};
      const double det = t.Det - (w[0] * t.N[0] + w[1] * t.N[1] + w[2] * t.N[2]);
      S.Det += det;
      for (int i = 0; i < 3; ++i) {
        S.Mom[i] += 0.25 * (t.DetS[i] - (t.SN[i][0] * w[0] + t.SN[i][1] * w[1] + t.SN[i][2] * w[2]) - 3.0 * w[i] * det);
        S.ShellMom[i] += (shellS[i] - 3.0 * w[i] * K.Shell) / 3.0;
      }
      S.Wetted += t.Area;
      S.Shell += K.Shell;
      T3DCoordinate lo = K.Lo, hi = K.Hi;
      if (Mirrored) Mirror(lo, hi);
      S.BoxBox(lo, hi);
      S.Polygon = true;
    }
    std::size_t thin = 0;
    for (std::size_t i = 0; i < K.Near.size(); ++i) {
      const TKeptFace& e = K.Near[i];
      const bool isThin = thin < K.Thin.size() && K.Thin[thin] == i;
      if (isThin) ++thin;
      const std::int32_t f = e.Face;
      if (e.Low > above) continue;
      const bool mirrored = (e.Side == 1) != Mirrored;
      const THydroLayer& layer = Layers[e.Layer];
      if (SkipInPlane && isThin) {
        const TMavaHullFlatControl* c = layer.Controls[static_cast<std::size_t>(e.Control)];
        T3DCoordinate lo = c->Min, hi = c->Max;
        if (mirrored) Mirror(lo, hi);
        std::uint8_t code = 0;
        ClassifyBoxToPlane(lo, hi, T3DPlane{N[0], N[1], N[2], D}, code);
        if (code == 0) continue;
      }
      const T3DCoordinate* p = Flat->Corners.data() + Flat->FaceStart[f];
      const int n = Flat->FaceStart[f + 1] - Flat->FaceStart[f];
      if (e.High < below && n >= 3) {
        Load(p, n, mirrored);
        AddWhole(n, mirrored, layer.Thickness, O, S);
        continue;
      }
      AddFace(p, n, mirrored, layer.Thickness, D, O, S);
    }
  }

  // True when the plane before this one had the same normal (a draft
  // search at one trim past its first plane), whose layouts then serve it
  // better; notes the normal for the next.
  bool RepeatsNormal() {
    const bool same = LastNSet && LastN[0] == N[0] && LastN[1] == N[1] && LastN[2] == N[2];
    for (int i = 0; i < 3; ++i) LastN[i] = N[i];
    LastNSet = true;
    return same;
  }
  double LastN[3] = {};
  bool LastNSet = false;

  bool Leak(const T3DPlane& Plane) const {
    for (const THydroLayer& layer : Layers)
      for (const TMavaSubdivisionControlPoint* p : layer.LeakPoints) {
        T3DCoordinate q = p->Coordinate;
        if (DistanceToPlane(q, Plane) < 0.0) return true;
        if (layer.Symmetric) {
          q.Y = -q.Y;
          if (DistanceToPlane(q, Plane) < 0.0) return true;
        }
      }
    return false;
  }

  // --- sections ----------------------------------------------------------
  // The segments in which Plane cuts the refined faces of the layers (both
  // sides of a symmetric layer when BothSides), oriented by the faces;
  // control faces wholly above Water (when given) are passed over.
  void SectionSegments(const T3DPlane& Plane, bool BothSides, const T3DPlane* Water, std::vector<TSegment>& Out) {
    Out.clear();
    const double m[3] = {Plane.A, Plane.B, Plane.C};
    for (const THydroLayer& layer : Layers) {
      for (int side = 0; side < (layer.Symmetric && BothSides ? 2 : 1); ++side) {
        const bool mirrored = side == 1;
        for (const TMavaHullFlatControl* c : layer.Controls) {
          T3DCoordinate lo = c->Min, hi = c->Max;
          if (mirrored) Mirror(lo, hi);
          double a, b;
          BoxRange(m, lo, hi, a, b);
          if (a + Plane.D > Tol || b + Plane.D < -Tol) continue;
          if (Water) {
            BoxRange(N, lo, hi, a, b);
            if (a + Water->D > Tol + WaveReach) continue;
          }
          for (std::int32_t f = c->FirstFace; f < c->EndFace; ++f) {
            const T3DCoordinate* p = Flat->Corners.data() + Flat->FaceStart[f];
            const int n = Flat->FaceStart[f + 1] - Flat->FaceStart[f];
            if (n < 3) continue;
            Load(p, n, mirrored);
            double smin = 1e300, smax = -1e300;
            for (int i = 0; i < n; ++i) {
              Dist[i] = Dot(m, Pts[i]) + Plane.D;
              smin = std::min(smin, Dist[i]);
              smax = std::max(smax, Dist[i]);
            }
            if (smin > Tol || smax < -Tol) continue;
            ClipRing(n, Pts.data());
            if (Ring.size() < 3) continue;
            if (std::all_of(OnPlane.begin(), OnPlane.end(), [](char x) { return x != 0; })) continue;
            const std::size_t r = Ring.size();
            for (std::size_t i = 0; i < r; ++i) {
              const std::size_t j = (i + 1) % r;
              if (OnPlane[i] && OnPlane[j]) {
                if (mirrored)
                  Out.push_back({Ring[j], Ring[i]});
                else
                  Out.push_back({Ring[i], Ring[j]});
              }
            }
          }
        }
      }
    }
  }

  // The area of the section of Plane (unit normal) bounded by Segments below
  // the water plane (normal N, constant Dw), with its centroid.
  // The area of the section of Plane (unit normal) bounded by Segments below
  // the water plane (normal N, constant Dw), with its centroid. With
  // WaveAlong set (a plane along the ship, as the lateral plane) the water
  // is the wave surface, whose curve through the plane closes the section.
  TSectionResult SectionBelow(const std::vector<TSegment>& Segments, const T3DPlane& Plane, double Dw,
                              bool WaveAlong = false) const {
    TSectionResult r;
    const double m[3] = {Plane.A, Plane.B, Plane.C};
    // Q on the line where the section meets the still water: the chords that
    // close the section there add nothing about it.
    const double c = N[0] * m[0] + N[1] * m[1] + N[2] * m[2];
    const double det = 1.0 - c * c;
    T3DCoordinate q;
    if (std::fabs(det) > 1e-12) {
      const double alpha = (-Dw + c * Plane.D) / det, beta = (-Plane.D + c * Dw) / det;
      q = {alpha * N[0] + beta * m[0], alpha * N[1] + beta * m[1], alpha * N[2] + beta * m[2]};
    } else {
      q = {-Plane.D * m[0], -Plane.D * m[1], -Plane.D * m[2]};
    }
    const bool wave = WaveAlong && Wave && N[2] != 0.0 && std::fabs(m[0]) < 1e-9 && std::fabs(m[2]) < 1e-9;
    // The plane value in the wave: the elevation lifts the water.
    auto value = [&](const T3DCoordinate& P) {
      return Dot(N, P) + Dw - (wave ? Calc.WaveElevationIfValid(P.X) : 0.0);
    };
    double area = 0.0, cx = 0.0, cy = 0.0, cz = 0.0;
    auto add = [&](const T3DCoordinate& a, const T3DCoordinate& b) {
      const double ux = a.X - q.X, uy = a.Y - q.Y, uz = a.Z - q.Z;
      const double vx = b.X - q.X, vy = b.Y - q.Y, vz = b.Z - q.Z;
      const double w = 0.5 * (m[0] * (uy * vz - uz * vy) + m[1] * (uz * vx - ux * vz) + m[2] * (ux * vy - uy * vx));
      area += w;
      cx += w * (ux + vx) / 3.0;
      cy += w * (uy + vy) / 3.0;
      cz += w * (uz + vz) / 3.0;
    };
    // Where the boundary leaves the water (Out) and comes back (In).
    std::vector<std::pair<double, bool>> crossings;
    for (const TSegment& s : Segments) {
      T3DCoordinate a = s.A, b = s.B;
      const double da = value(a), db = value(b);
      if (da > 0.0 && db > 0.0) continue;
      if (da > 0.0 || db > 0.0) {
        double t = da / (da - db);
        if (wave) {
          // The elevation is not linear along the segment: bisect.
          double lo = 0.0, hi = 1.0;
          for (int i = 0; i < 60; ++i) {
            const double mid = 0.5 * (lo + hi);
            const T3DCoordinate x{a.X + (b.X - a.X) * mid, a.Y + (b.Y - a.Y) * mid, a.Z + (b.Z - a.Z) * mid};
            if ((value(x) > 0.0) == (da > 0.0))
              lo = mid;
            else
              hi = mid;
          }
          t = 0.5 * (lo + hi);
        }
        const T3DCoordinate x{a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t, a.Z + (b.Z - a.Z) * t};
        if (da > 0.0) {
          a = x;
          crossings.push_back({x.X, false});
        } else {
          b = x;
          crossings.push_back({x.X, true});
        }
      }
      add(a, b);
    }
    if (wave && crossings.size() >= 2) {
      // Along the water surface from each place the boundary leaves it to
      // the next where it comes back, as a fine polyline of the wave.
      std::sort(crossings.begin(), crossings.end());
      const double y = -Plane.D * m[1];
      const double wl = std::max(Calc.WaveSettings.WaveLength, 1e-3);
      for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
        double x0 = crossings[i].first, x1 = crossings[i + 1].first;
        if (!crossings[i].second) std::swap(x0, x1);  // from Out to In
        const int steps = static_cast<int>(std::clamp(std::fabs(x1 - x0) / wl * 256.0, 16.0, 4096.0));
        auto at = [&](double x) {
          return T3DCoordinate{x, y, (Calc.WaveElevationIfValid(x) - Dw - N[0] * x - N[1] * y) / N[2]};
        };
        T3DCoordinate prev = at(x0);
        for (int k = 1; k <= steps; ++k) {
          const T3DCoordinate next = at(x0 + (x1 - x0) * k / steps);
          add(prev, next);
          prev = next;
        }
      }
    }
    if (area != 0.0) {
      r.Area = std::fabs(area);
      r.Centroid = {q.X + cx / area, q.Y + cy / area, q.Z + cz / area};
    }
    return r;
  }

  // --- many parallel planes ---------------------------------------------
  // The bucket sums of the many-draft pass: terms about G = g n.
  struct TBucket {
    double Det = 0.0, DetS[3] = {}, NN = 0.0, SNN[3] = {}, Area = 0.0, Shell = 0.0, ShellS[3] = {};
    bool Any = false;
    T3DCoordinate Lo, Hi;
    void Add(const TBucket& B) {
      Det += B.Det;
      NN += B.NN;
      Area += B.Area;
      Shell += B.Shell;
      for (int i = 0; i < 3; ++i) {
        DetS[i] += B.DetS[i];
        SNN[i] += B.SNN[i];
        ShellS[i] += B.ShellS[i];
      }
      if (B.Any) {
        if (!Any) Lo = B.Lo, Hi = B.Hi;
        MinMax(B.Lo, Lo, Hi);
        MinMax(B.Hi, Lo, Hi);
        Any = true;
      }
    }
  };

  // Levels: the plane heights -D, ascending; Sums one per level.
  void IntegrateLevels(const std::vector<double>& Levels, std::vector<TPlaneSums>& Sums, std::vector<TBucket>& Buckets) {
    const std::size_t k = Levels.size();
    Buckets.assign(k + 1, TBucket{});
    const T3DCoordinate g0 = Flat->Reference;
    G = Dot(N, g0);
    const T3DCoordinate gp{G * N[0], G * N[1], G * N[2]};
    const double top = Levels.back(), bottom = Levels.front();
    for (const THydroLayer& layer : Layers) {
      for (int side = 0; side < (layer.Symmetric ? 2 : 1); ++side) {
        const bool mirrored = side == 1;
        for (const TMavaHullFlatControl* c : layer.Controls) {
          T3DCoordinate lo = c->Min, hi = c->Max;
          if (mirrored) Mirror(lo, hi);
          double blo, bhi;
          BoxRange(N, lo, hi, blo, bhi);
          if (blo - top > Tol) continue;  // above every plane
          if (bhi - bottom < -Tol) {
            // Below every plane: the face's own sums, moved to G.
            TBucket& b = Buckets[0];
            AddControlToBucket(*c, mirrored, layer.Thickness, gp, b);
            if (!b.Any) b.Lo = lo, b.Hi = hi;
            MinMax(lo, b.Lo, b.Hi);
            MinMax(hi, b.Lo, b.Hi);
            b.Any = true;
            continue;
          }
          // Levels at which the control face's box is within the tolerance
          // of the plane: the single-plane walk skips the face there.
          for (std::int32_t f = c->FirstFace; f < c->EndFace; ++f) {
            const T3DCoordinate* p = Flat->Corners.data() + Flat->FaceStart[f];
            const int n = Flat->FaceStart[f + 1] - Flat->FaceStart[f];
            if (n < 3) continue;
            Load(p, n, mirrored);
            double flo = 1e300, fhi = -1e300;
            for (int i = 0; i < n; ++i) {
              const double h = Dot(N, Pts[i]);
              Height[i] = h;
              flo = std::min(flo, h);
              fhi = std::max(fhi, h);
            }
            // Wholly below from the first level above fhi + Tol on; cut
            // from the first level at or above flo - Tol.
            const std::size_t kb = static_cast<std::size_t>(
                std::upper_bound(Levels.begin(), Levels.end(), fhi + Tol) - Levels.begin());
            const std::size_t ka = static_cast<std::size_t>(
                std::lower_bound(Levels.begin(), Levels.end(), flo - Tol) - Levels.begin());
            for (std::size_t j = ka; j < kb; ++j) {
              if (bhi - Levels[j] <= Tol && blo - Levels[j] >= -Tol) continue;  // the control face lies in the plane
              const double dj = -Levels[j];
              for (int i = 0; i < n; ++i) Dist[i] = Height[i] + dj;
              const T3DCoordinate oj{Levels[j] * N[0], Levels[j] * N[1], Levels[j] * N[2]};
              ClipAndAdd(n, mirrored, layer.Thickness, oj, Sums[j]);
            }
            if (kb < k + 1) AddFaceToBucket(n, mirrored, layer.Thickness, gp, Buckets[kb]);
          }
        }
      }
    }
  }

  // The sums of level j: the buckets up to it (Running) moved from G to the
  // level's foot, plus its clipped faces.
  void FinishLevel(const TBucket& Running, double Level, TPlaneSums& S) const {
    const double t = Level - G;
    const double det = Running.Det - t * Running.NN;
    S.Det += det;
    const double w[3] = {t * N[0], t * N[1], t * N[2]};
    for (int i = 0; i < 3; ++i) {
      S.Mom[i] += 0.25 * (Running.DetS[i] - t * Running.SNN[i] - 3.0 * w[i] * det);
      S.ShellMom[i] += (Running.ShellS[i] - 3.0 * w[i] * Running.Shell) / 3.0;
    }
    S.Wetted += Running.Area;
    S.Shell += Running.Shell;
    if (Running.Any) {
      S.BoxBox(Running.Lo, Running.Hi);
      S.Polygon = true;
    }
  }

  TMavaHydrostaticCalc& Calc;
  TTavren& Model;
  const TMavaHullFlatFaces* Flat = nullptr;
  std::vector<THydroLayer> Layers;
  double N[3] = {0.0, 0.0, 1.0};
  double D = 0.0;
  double G = 0.0;
  bool Wave = false;
  double WaveReach = 0.0;  // how far the wave may lift the water above the plane
  double WaveStep = 0.0;   // the spacing of the lines x = crest + i step that cut faces in a wave
  T3DCoordinate O;
  double WpRef[2] = {};

private:
  static void Mirror(T3DCoordinate& Lo, T3DCoordinate& Hi) {
    const double y = Lo.Y;
    Lo.Y = -Hi.Y;
    Hi.Y = -y;
  }

  // The face's corners (mirrored in y = 0 when asked) into Pts.
  void Load(const T3DCoordinate* P, int Count, bool Mirrored) {
    if (Pts.size() < static_cast<std::size_t>(Count)) {
      Pts.resize(static_cast<std::size_t>(Count));
      Mapped.resize(static_cast<std::size_t>(Count));
      Dist.resize(static_cast<std::size_t>(Count));
      Height.resize(static_cast<std::size_t>(Count));
    }
    for (int i = 0; i < Count; ++i) {
      Pts[i] = P[i];
      if (Mirrored) Pts[i].Y = -Pts[i].Y;
    }
  }

  // The part of the polygon Q[0..Count) where Dist is at most Tol, as Ring
  // with its on-plane marks (a crossing, or a corner within the tolerance).
  // With Back set, the points are taken back from the wave's mapped frame.
  void ClipRing(int Count, const T3DCoordinate* Q, bool Back = false) {
    Ring.clear();
    OnPlane.clear();
    int prev = Count - 1;
    for (int i = 0; i < Count; ++i) {
      const double dp = Dist[prev], d = Dist[i];
      if ((dp < -Tol && d > Tol) || (dp > Tol && d < -Tol)) {
        const double t = -dp / (d - dp);
        T3DCoordinate x{Q[prev].X + (Q[i].X - Q[prev].X) * t, Q[prev].Y + (Q[i].Y - Q[prev].Y) * t,
                        Q[prev].Z + (Q[i].Z - Q[prev].Z) * t};
        if (Back) {
          const T3DCoordinate off = Calc.WaveOffset(x, {N[0], N[1], N[2]});
          x = {x.X - off.X, x.Y - off.Y, x.Z - off.Z};
        }
        Ring.push_back(x);
        OnPlane.push_back(1);
      }
      if (d <= Tol) {
        Ring.push_back(Back ? Pts[i] : Q[i]);
        OnPlane.push_back(d > -Tol ? 1 : 0);
      }
      prev = i;
    }
  }

  void AddTriangle(const T3DCoordinate& A, const T3DCoordinate& B, const T3DCoordinate& C, bool CountArea,
                   double Thickness, const T3DCoordinate& Ref, TPlaneSums& S) const {
    const double ax = A.X - Ref.X, ay = A.Y - Ref.Y, az = A.Z - Ref.Z;
    const double bx = B.X - Ref.X, by = B.Y - Ref.Y, bz = B.Z - Ref.Z;
    const double cx = C.X - Ref.X, cy = C.Y - Ref.Y, cz = C.Z - Ref.Z;
    const double det = ax * (by * cz - bz * cy) + ay * (bz * cx - bx * cz) + az * (bx * cy - by * cx);
    const double sx = ax + bx + cx, sy = ay + by + cy, sz = az + bz + cz;
    S.Det += det;
    S.Mom[0] += 0.25 * det * sx;
    S.Mom[1] += 0.25 * det * sy;
    S.Mom[2] += 0.25 * det * sz;
    if (!CountArea) return;
    const double ux = bx - ax, uy = by - ay, uz = bz - az, vx = cx - ax, vy = cy - ay, vz = cz - az;
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double area = 0.5 * std::sqrt(nx * nx + ny * ny + nz * nz);
    S.Wetted += area;
    if (Thickness > 0.0) {
      const double t = Thickness * area;
      S.Shell += t;
      S.ShellMom[0] += t * sx / 3.0;
      S.ShellMom[1] += t * sy / 3.0;
      S.ShellMom[2] += t * sz / 3.0;
    }
  }

  void UpdateBoxes(const T3DCoordinate& P, bool OnWaterline, TPlaneSums& S) const {
    S.Box(P);
    if (OnWaterline) {
      const T3DCoordinate f = Calc.ShipToFloating(P);
      if (!S.Waterline) S.WlMin = S.WlMax = f;
      MinMax(f, S.WlMin, S.WlMax);
      S.Waterline = true;
    }
  }

  // A waterline edge of a clipped face (its own orientation; Sign -1 for a
  // mirrored face) into the waterplane's boundary integrals.
  void AddWaterlineEdge(const T3DCoordinate& A, const T3DCoordinate& B, double Sign, TPlaneSums& S) const {
    const T3DCoordinate fa = Calc.ShipToFloating(A), fb = Calc.ShipToFloating(B);
    const double x1 = fa.X - WpRef[0], y1 = fa.Y - WpRef[1], x2 = fb.X - WpRef[0], y2 = fb.Y - WpRef[1];
    const double dx = x2 - x1, dy = y2 - y1;
    S.Wp[0] += Sign * 0.5 * (x1 + x2) * dy;
    S.Wp[1] += Sign * dy * (x1 * x1 + x1 * x2 + x2 * x2) / 6.0;
    S.Wp[2] -= Sign * dx * (y1 * y1 + y1 * y2 + y2 * y2) / 6.0;
    S.Wp[3] += Sign * dy * (x1 * x1 * x1 + x1 * x1 * x2 + x1 * x2 * x2 + x2 * x2 * x2) / 12.0;
    S.Wp[4] -= Sign * dx * (y1 * y1 * y1 + y1 * y1 * y2 + y1 * y2 * y2 + y2 * y2 * y2) / 12.0;
    // The half angle of entrance: the edge that crosses the centre line
    // farthest forward.
    if ((fa.Y <= 0.0 && fb.Y >= 0.0) || (fa.Y >= 0.0 && fb.Y <= 0.0)) {
      if (fa.Y == fb.Y) return;
      const double t = fa.Y / (fa.Y - fb.Y);
      const double x = fa.X + (fb.X - fa.X) * t;
      const double adx = std::fabs(fb.X - fa.X), ady = std::fabs(fb.Y - fa.Y);
      const double angle = adx == 0.0 ? 90.0 : std::atan(ady / adx) * RadToDegree;
      if (x > S.EntranceX + 1e-9) {
        S.EntranceX = x;
        S.EntranceAngle = angle;
      } else if (x >= S.EntranceX - 1e-9 && angle > S.EntranceAngle) {
        S.EntranceAngle = angle;
      }
    }
  }

  // One refined face at the current plane (D, O, wave).
  //
  // In a wave the water's edge on a face is found only where it crosses the
  // face's edges, and runs straight between: a long face (a box's side, a
  // flat of the parallel body) would see a wave of its own length as one
  // chord. So in a wave every face is first cut by the lines
  // x = crest + i WaveStep into strips, each clipped on its own. The lines
  // are the same for every face, so two faces cut their shared edge at the
  // same points and the clipped surface stays closed; a face within one
  // strip is taken as it is.
  void AddFace(const T3DCoordinate* P, int Count, bool Mirrored, double Thickness, double Dp, const T3DCoordinate& Ref,
               TPlaneSums& S) {
    if (Count < 3) return;
    ++Calc.FacesClipped;
    Load(P, Count, Mirrored);
    if (!Wave) {
      for (int i = 0; i < Count; ++i) Dist[i] = Dot(N, Pts[i]) + Dp;
      ClipAndAdd(Count, Mirrored, Thickness, Ref, S);
      return;
    }
    double xlo = Pts[0].X, xhi = Pts[0].X;
    for (int i = 1; i < Count; ++i) {
      xlo = std::min(xlo, Pts[i].X);
      xhi = std::max(xhi, Pts[i].X);
    }
    const double c = Calc.WaveSettings.CrestPosition;
    // The lines strictly inside the face's extent, counted (far from the
    // crest i + 1 may equal i), at most as many as the hull's length holds.
    int lines = 0;
    double first = 0.0;
    if (WaveStep > 0.0) {
      first = std::floor((xlo - c) / WaveStep) + 1.0;
      const double n = std::ceil((xhi - c) / WaveStep) - first;
      if (std::isfinite(first) && n >= 1.0) lines = static_cast<int>(std::min(n, 1100.0));
    }
    if (lines == 0) {
      AddWaveFace(Count, Mirrored, Thickness, Dp, Ref, S);
      return;
    }
    Rest.assign(Pts.begin(), Pts.begin() + Count);
    for (int i = 0; i <= lines; ++i) {
      const bool end = i == lines;
      if (end) {
        Strip.swap(Rest);
      } else {
        SplitAtX(Rest, c + (first + i) * WaveStep, Strip, Other);
        Rest.swap(Other);
      }
      if (Strip.size() >= 3) {
        const int n = static_cast<int>(Strip.size());
        Load(Strip.data(), n, false);
        AddWaveFace(n, Mirrored, Thickness, Dp, Ref, S);
      }
      if (end || Rest.size() < 3) break;
    }
  }

  // The loaded face (Pts) in the wave: mapped by the wave, clipped, added.
  void AddWaveFace(int Count, bool Mirrored, double Thickness, double Dp, const T3DCoordinate& Ref, TPlaneSums& S) {
    const T3DCoordinate nv{N[0], N[1], N[2]};
    for (int i = 0; i < Count; ++i) {
      const T3DCoordinate off = Calc.WaveOffset(Pts[i], nv);
      Mapped[i] = {Pts[i].X + off.X, Pts[i].Y + off.Y, Pts[i].Z + off.Z};
      Dist[i] = Dot(N, Mapped[i]) + Dp;
    }
    ClipAndAdd(Count, Mirrored, Thickness, Ref, S);
  }

  // The polygon F cut by the line x = X: Low the part at or below X, High
  // the part at or above, both in F's order (so with its orientation).
  static void SplitAtX(const std::vector<T3DCoordinate>& F, double X, std::vector<T3DCoordinate>& Low,
                       std::vector<T3DCoordinate>& High) {
    SplitPolygonAtX(
        F, X, Low, High, [](const T3DCoordinate& p) -> const T3DCoordinate& { return p; },
        [](const T3DCoordinate&, const T3DCoordinate&, const T3DCoordinate& c) { return c; });
  }

  // The loaded face (Pts) wholly below the plane: the face itself, no
  // point on the waterline.
  void AddWhole(int Count, bool Mirrored, double Thickness, const T3DCoordinate& Ref, TPlaneSums& S) const {
    for (int m = 2; m < Count; ++m) {
      if (Mirrored)
        AddTriangle(Pts[0], Pts[m], Pts[m - 1], true, Thickness, Ref, S);
      else
        AddTriangle(Pts[0], Pts[m - 1], Pts[m], true, Thickness, Ref, S);
    }
    for (int i = 0; i < Count; ++i) S.Box(Pts[i]);
    S.Polygon = true;
  }

  // Clips the loaded face (Pts, Mapped with the wave, Dist) and adds it.
  void ClipAndAdd(int Count, bool Mirrored, double Thickness, const T3DCoordinate& Ref, TPlaneSums& S) {
    double dmax = Dist[0], dmin = Dist[0];
    for (int i = 1; i < Count; ++i) {
      dmax = std::max(dmax, Dist[i]);
      dmin = std::min(dmin, Dist[i]);
    }
    if (dmin > Tol) return;
    if (dmax < -Tol) {
      AddWhole(Count, Mirrored, Thickness, Ref, S);
      return;
    }
    ClipRing(Count, Wave ? Mapped.data() : Pts.data(), Wave);
    for (std::size_t i = 0; i < Ring.size(); ++i) UpdateBoxes(Ring[i], OnPlane[i] != 0, S);
    const int r = static_cast<int>(Ring.size());
    if (r < 3) return;
    S.Polygon = true;
    for (int m = 2; m < r; ++m) {
      const T3DCoordinate &p0 = Ring[0], &p1 = Ring[m - 1], &p2 = Ring[m];
      if (Mirrored)
        AddTriangle(p0, p2, p1, true, Thickness, Ref, S);
      else
        AddTriangle(p0, p1, p2, true, Thickness, Ref, S);
    }
    bool all = true;
    for (char c : OnPlane) all = all && c;
    if (all) return;  // a face lying in the waterplane closes nothing
    const double sign = Mirrored ? -1.0 : 1.0;
    for (int i = 0; i < r; ++i) {
      const int j = (i + 1) % r;
      if (!OnPlane[i] || !OnPlane[j]) continue;
      AddWaterlineEdge(Ring[i], Ring[j], sign, S);
      // The wave's surface over this edge, one strip per waterline edge of
      // the ring: a face that the water enters and leaves twice (a crest
      // or trough inside it) has two such runs, and a fan diagonal between
      // their ends is no edge of the water.
      if (Wave) AddLid(Ring[j], Ring[i], Mirrored, Ref, S);
    }
  }

  // Closes the wave surface between a waterline edge and the centre plane.
  void AddLid(const T3DCoordinate& A, const T3DCoordinate& B, bool Mirrored, const T3DCoordinate& Ref, TPlaneSums& S) {
    if (N[2] == 0.0) return;
    const T3DCoordinate a2{A.X, 0.0, A.Z + A.Y * N[1] / N[2]};
    const T3DCoordinate b2{B.X, 0.0, B.Z + B.Y * N[1] / N[2]};
    if (Mirrored) {
      AddTriangle(A, b2, B, false, 0.0, Ref, S);
      AddTriangle(A, a2, b2, false, 0.0, Ref, S);
    } else {
      AddTriangle(A, B, b2, false, 0.0, Ref, S);
      AddTriangle(A, b2, a2, false, 0.0, Ref, S);
    }
  }

  void AddControlTerms(const TMavaHullFlatControl& C, bool Mirrored, double Thickness, TPlaneSums& S) const {
    const TMavaFaceTerms t = Mirrored ? MirroredFaceTerms(C.Terms) : C.Terms;
    const T3DCoordinate& r = Flat->Reference;
    const double w[3] = {O.X - r.X, O.Y - r.Y, O.Z - r.Z};
    const double det = t.Det - (w[0] * t.N[0] + w[1] * t.N[1] + w[2] * t.N[2]);
    S.Det += det;
    for (int i = 0; i < 3; ++i)
      S.Mom[i] += 0.25 * (t.DetS[i] - (t.SN[i][0] * w[0] + t.SN[i][1] * w[1] + t.SN[i][2] * w[2]) - 3.0 * w[i] * det);
    S.Wetted += t.Area;
    if (Thickness > 0.0) {
      S.Shell += Thickness * t.Area;
      for (int i = 0; i < 3; ++i) S.ShellMom[i] += Thickness * (t.AreaS[i] - 3.0 * w[i] * t.Area) / 3.0;
    }
    S.Polygon = true;
  }

  void AddControlToBucket(const TMavaHullFlatControl& C, bool Mirrored, double Thickness, const T3DCoordinate& Gp,
                          TBucket& B) const {
    const TMavaFaceTerms t = Mirrored ? MirroredFaceTerms(C.Terms) : C.Terms;
    const T3DCoordinate& r = Flat->Reference;
    const double v[3] = {Gp.X - r.X, Gp.Y - r.Y, Gp.Z - r.Z};
    const double det = t.Det - (v[0] * t.N[0] + v[1] * t.N[1] + v[2] * t.N[2]);
    const double nn = N[0] * t.N[0] + N[1] * t.N[1] + N[2] * t.N[2];
    B.Det += det;
    B.NN += nn;
    B.Area += t.Area;
    B.Shell += Thickness * t.Area;
    for (int i = 0; i < 3; ++i) {
      // sums of det_G S_G and S_G (n . N) from the terms about the reference.
      const double snv = t.SN[i][0] * v[0] + t.SN[i][1] * v[1] + t.SN[i][2] * v[2];
      const double snn = t.SN[i][0] * N[0] + t.SN[i][1] * N[1] + t.SN[i][2] * N[2];
      const double vn = v[0] * t.N[0] + v[1] * t.N[1] + v[2] * t.N[2];
      B.DetS[i] += t.DetS[i] - snv - 3.0 * v[i] * t.Det + 3.0 * v[i] * vn;
      B.SNN[i] += snn - 3.0 * v[i] * nn;
      B.ShellS[i] += Thickness * (t.AreaS[i] - 3.0 * v[i] * t.Area);
    }
  }

  // A loaded face wholly below the level of its bucket, about G.
  void AddFaceToBucket(int Count, bool Mirrored, double Thickness, const T3DCoordinate& Gp, TBucket& B) const {
    const T3DCoordinate& a0 = Pts[0];
    const double ax = a0.X - Gp.X, ay = a0.Y - Gp.Y, az = a0.Z - Gp.Z;
    for (int m = 2; m < Count; ++m) {
      const T3DCoordinate& p1 = Pts[Mirrored ? m : m - 1];
      const T3DCoordinate& p2 = Pts[Mirrored ? m - 1 : m];
      const double bx = p1.X - Gp.X, by = p1.Y - Gp.Y, bz = p1.Z - Gp.Z;
      const double cx = p2.X - Gp.X, cy = p2.Y - Gp.Y, cz = p2.Z - Gp.Z;
      const double det = ax * (by * cz - bz * cy) + ay * (bz * cx - bx * cz) + az * (bx * cy - by * cx);
      const double sx = ax + bx + cx, sy = ay + by + cy, sz = az + bz + cz;
      const double ux = bx - ax, uy = by - ay, uz = bz - az, vx = cx - ax, vy = cy - ay, vz = cz - az;
      const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
      const double nn = N[0] * nx + N[1] * ny + N[2] * nz;
      const double area = 0.5 * std::sqrt(nx * nx + ny * ny + nz * nz);
      B.Det += det;
      B.DetS[0] += det * sx;
      B.DetS[1] += det * sy;
      B.DetS[2] += det * sz;
      B.NN += nn;
      B.SNN[0] += sx * nn;
      B.SNN[1] += sy * nn;
      B.SNN[2] += sz * nn;
      B.Area += area;
      if (Thickness > 0.0) {
        const double t = Thickness * area;
        B.Shell += t;
        B.ShellS[0] += t * sx;
        B.ShellS[1] += t * sy;
        B.ShellS[2] += t * sz;
      }
    }
    for (int i = 0; i < Count; ++i) {
      if (!B.Any) B.Lo = B.Hi = Pts[i];
      MinMax(Pts[i], B.Lo, B.Hi);
      B.Any = true;
    }
  }

  // The running sums of a face layout: the bucket's terms without its box.
  struct TTerms {
    double Det = 0.0, DetS[3] = {}, NN = 0.0, SNN[3] = {}, Area = 0.0, Shell = 0.0, ShellS[3] = {};
    void Add(const TBucket& B) {
      Det += B.Det;
      NN += B.NN;
      Area += B.Area;
      Shell += B.Shell;
      for (int i = 0; i < 3; ++i) {
        DetS[i] += B.DetS[i];
        SNN[i] += B.SNN[i];
        ShellS[i] += B.ShellS[i];
      }
    }
  };
  // A control face's refined faces by ascending highest point along N: in
  // the arrays below from First on, Count of them; the running sums from
  // Run on (Count + 1 of them, the first empty).
  struct TFaceLayout {
    std::size_t First = 0, Count = 0, Run = 0;
    double Span = 0.0;  // the largest highest minus lowest point
    T3DCoordinate Lo, Hi;  // the control face's box (this side)
    bool Flip = false;     // the sums are those of the other side: negate their y parts
  };
  struct TLayoutSlot {
    std::uint8_t Cuts = 0;
    bool Made = false;
    TFaceLayout Layout;
  };
  // The face layouts of the current normal, one after another; kept with
  // their capacity from one normal to the next.
  std::vector<std::int32_t> LayoutFaces;
  std::vector<double> LayoutLow, LayoutHigh;
  std::vector<TTerms> LayoutRunning;
  struct TLayoutEntry {
    double Low, High;
    std::int32_t Face;
  };
  std::vector<TLayoutEntry> LayoutScratch;
  double LayoutN[3] = {0.0, 0.0, 0.0};
  bool LayoutsMade = false;
  std::vector<std::vector<TLayoutSlot>> Slots;  // per layer, two per control face (sides)
  // The control faces of every layer and side by ascending highest point,
  // their highest points and the running sums of their terms.
  struct TControlEntry {
    double Low;
    std::uint32_t Layer, Control;
    int Side;
  };
  std::vector<TControlEntry> ControlOrder;
  std::vector<double> ControlHigh;
  std::vector<TBucket> ControlRunning;
  double ControlSpan = 0.0;

  // Makes the layout of the control faces, and drops the faces' layouts,
  // when the normal changed.
  void PrepareLayouts() {
    if (LayoutsMade && LayoutN[0] == N[0] && LayoutN[1] == N[1] && LayoutN[2] == N[2]) return;
    LayoutsMade = true;
    for (int i = 0; i < 3; ++i) LayoutN[i] = N[i];
    Slots.resize(Layers.size());
    for (std::size_t i = 0; i < Layers.size(); ++i) Slots[i].assign(2 * Layers[i].Controls.size(), TLayoutSlot{});
    LayoutFaces.clear();
    LayoutLow.clear();
    LayoutHigh.clear();
    LayoutRunning.clear();
    LayoutG = Dot(N, Flat->Reference);
    const T3DCoordinate gp{LayoutG * N[0], LayoutG * N[1], LayoutG * N[2]};
    struct TRanked {
      double High;
      TControlEntry Entry;
    };
    std::vector<TRanked> ranked;
    for (std::size_t li = 0; li < Layers.size(); ++li) {
      const THydroLayer& layer = Layers[li];
      for (int side = 0; side < (layer.Symmetric ? 2 : 1); ++side)
        for (std::size_t ci = 0; ci < layer.Controls.size(); ++ci) {
          const TMavaHullFlatControl* c = layer.Controls[ci];
          T3DCoordinate lo = c->Min, hi = c->Max;
          if (side == 1) Mirror(lo, hi);
          double blo, bhi;
          BoxRange(N, lo, hi, blo, bhi);
          ranked.push_back({bhi, {blo, static_cast<std::uint32_t>(li), static_cast<std::uint32_t>(ci), side}});
        }
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const TRanked& a, const TRanked& b) { return a.High < b.High; });
    ControlOrder.clear();
    ControlHigh.clear();
    ControlRunning.assign(ranked.size() + 1, TBucket{});
    ControlSpan = 0.0;
    for (std::size_t i = 0; i < ranked.size(); ++i) {
      const TControlEntry& e = ranked[i].Entry;
      ControlOrder.push_back(e);
      ControlHigh.push_back(ranked[i].High);
      ControlSpan = std::max(ControlSpan, ranked[i].High - e.Low);
      const THydroLayer& layer = Layers[e.Layer];
      const TMavaHullFlatControl* c = layer.Controls[e.Control];
      TBucket one;
      AddControlToBucket(*c, e.Side == 1, layer.Thickness, gp, one);
      T3DCoordinate lo = c->Min, hi = c->Max;
      if (e.Side == 1) Mirror(lo, hi);
      one.Lo = lo;
      one.Hi = hi;
      one.Any = true;
      ControlRunning[i + 1] = ControlRunning[i];
      ControlRunning[i + 1].Add(one);
    }
  }

  // The layout of a cut control face, made when the face is cut the second
  // time at this normal; null before.
  const TFaceLayout* Layout(std::size_t Layer, std::size_t Control, int Side, const TMavaHullFlatControl& C,
                            bool Mirrored, double Thickness) {
    TLayoutSlot& slot = Slots[Layer][2 * Control + static_cast<std::size_t>(Side)];
    if (slot.Made) return &slot.Layout;
    if (++slot.Cuts < LayoutCuts) return nullptr;
    // Upright (a normal without a y part) the mirrored half has the same
    // heights, and its sums are the other half's with their y parts negated.
    const TLayoutSlot& other = Slots[Layer][2 * Control + static_cast<std::size_t>(1 - Side)];
    if (N[1] == 0.0 && other.Made) {
      slot.Layout = other.Layout;
      slot.Layout.Flip = !other.Layout.Flip;
      slot.Layout.Lo = C.Min;
      slot.Layout.Hi = C.Max;
      if (Mirrored) Mirror(slot.Layout.Lo, slot.Layout.Hi);
      slot.Made = true;
      return &slot.Layout;
    }
    std::vector<TLayoutEntry>& entries = LayoutScratch;
    entries.clear();
    for (std::int32_t f = C.FirstFace; f < C.EndFace; ++f) {
      const T3DCoordinate* p = Flat->Corners.data() + Flat->FaceStart[f];
      const int n = Flat->FaceStart[f + 1] - Flat->FaceStart[f];
      if (n < 3) continue;
      double lo = 1e300, hi = -1e300;
      for (int i = 0; i < n; ++i) {
        const double h = N[0] * p[i].X + N[1] * (Mirrored ? -p[i].Y : p[i].Y) + N[2] * p[i].Z;
        lo = std::min(lo, h);
        hi = std::max(hi, h);
      }
      entries.push_back({lo, hi, f});
    }
    // By height, equal heights by face: the same order in every run.
    std::sort(entries.begin(), entries.end(), [](const TLayoutEntry& a, const TLayoutEntry& b) {
      return a.High < b.High || (a.High == b.High && a.Face < b.Face);
    });
    TFaceLayout& l = slot.Layout;
    l.First = LayoutFaces.size();
    l.Count = entries.size();
    l.Run = LayoutRunning.size();
    l.Span = 0.0;
    l.Lo = C.Min;
    l.Hi = C.Max;
    if (Mirrored) Mirror(l.Lo, l.Hi);
    const T3DCoordinate gp{LayoutG * N[0], LayoutG * N[1], LayoutG * N[2]};
    TTerms running;
    LayoutRunning.push_back(running);
    for (const TLayoutEntry& e : entries) {
      LayoutFaces.push_back(e.Face);
      LayoutLow.push_back(e.Low);
      LayoutHigh.push_back(e.High);
      l.Span = std::max(l.Span, e.High - e.Low);
      const int n = Flat->FaceStart[e.Face + 1] - Flat->FaceStart[e.Face];
      Load(Flat->Corners.data() + Flat->FaceStart[e.Face], n, Mirrored);
      TBucket one;
      AddFaceToBucket(n, Mirrored, Thickness, gp, one);
      running.Add(one);
      LayoutRunning.push_back(running);
    }
    slot.Made = true;
    return &slot.Layout;
  }

  // A cut control face at the current plane through its layout: the faces
  // wholly below into Below, the others that reach below the plane clipped.
  void AddWithLayout(const TFaceLayout& L, bool Mirrored, double Thickness, TPlaneSums& S, TBucket& Below) {
    const double level = -D;
    const auto high = LayoutHigh.begin() + static_cast<std::ptrdiff_t>(L.First);
    const std::size_t k =
        static_cast<std::size_t>(std::lower_bound(high, high + static_cast<std::ptrdiff_t>(L.Count), level - Tol) - high);
    if (k > 0) {
      const TTerms& t = LayoutRunning[L.Run + k];
      TBucket b;
      b.Det = t.Det;
      b.NN = t.NN;
      b.Area = t.Area;
      b.Shell = t.Shell;
      for (int i = 0; i < 3; ++i) {
        b.DetS[i] = t.DetS[i];
        b.SNN[i] = t.SNN[i];
        b.ShellS[i] = t.ShellS[i];
      }
      if (L.Flip) {
        b.DetS[1] = -b.DetS[1];
        b.SNN[1] = -b.SNN[1];
        b.ShellS[1] = -b.ShellS[1];
      }
      b.Any = true;
      b.Lo = L.Lo;
      b.Hi = L.Hi;
      Below.Add(b);
    }
    const double top = level + Tol + L.Span;
    for (std::size_t i = L.First + k; i < L.First + L.Count && LayoutHigh[i] <= top; ++i) {
      if (LayoutLow[i] > level + Tol) continue;
      const std::int32_t f = LayoutFaces[i];
      AddFace(Flat->Corners.data() + Flat->FaceStart[f], Flat->FaceStart[f + 1] - Flat->FaceStart[f], Mirrored,
              Thickness, D, O, S);
    }
  }

  std::vector<T3DCoordinate> Pts, Mapped, Ring;
  std::vector<T3DCoordinate> Rest, Strip, Other;  // the strips of a face in a wave
  std::vector<double> Dist, Height;
  std::vector<char> OnPlane;
};

// Everything after the integration: status, volumes, displacement,
// sections, waterplane, metacentric data and coefficients.
class TResultsFinisher {
public:
  TResultsFinisher(TMavaHydrostaticCalc& ACalc, THullIntegrator& AIntegrator, TTavren& AModel)
      : Calc(ACalc), I(AIntegrator), Model(AModel), S(*AModel.ProjectSettings) {}

  void Finish(TPlaneSums& Sums, const T3DPlane& Plane, double WaterlineZ, std::uint8_t Options,
              const std::vector<IMavaDeductedSpace*>& Spaces, const std::vector<TSegment>* Midship,
              TMavaHydrostaticsData& Data, std::uint8_t& Status) {
    Data.WaterlinePlane = Plane;
    bool anyBox = false;
    for (const THydroLayer& l : I.Layers) {
      if (!anyBox) Data.HullMin = l.Min, Data.HullMax = l.Max;
      MinMax(l.Min, Data.HullMin, Data.HullMax);
      MinMax(l.Max, Data.HullMin, Data.HullMax);
      anyBox = true;
    }
    if (Sums.Submerged) {
      Data.SubmergedMin = Sums.SubMin;
      Data.SubmergedMax = Sums.SubMax;
    }
    if (Sums.Waterline) {
      Data.WaterlineMin = Sums.WlMin;
      Data.WaterlineMax = Sums.WlMax;
    }
    const T3DCoordinate r = ProjectPointOnPlane(T3DCoordinate{}, Plane);
    Data.MouldedVolume = Sums.Det / 6.0;
    Data.WettedSurface = Sums.Wetted;
    Data.TotalVolume = Sums.Shell;
    T3DCoordinate moment{Sums.Mom[0] / 6.0 + Sums.ShellMom[0], Sums.Mom[1] / 6.0 + Sums.ShellMom[1],
                         Sums.Mom[2] / 6.0 + Sums.ShellMom[2]};
    Status = 0;
    if (!Sums.Waterline && !Sums.Polygon) Status |= TMavaHydrostaticCalc::StNothingSubmerged;
    if (I.Leak(Plane)) {
      Status |= TMavaHydrostaticCalc::StLeakBelowWater;
      Data.MouldedVolume = 0.0;
      moment = T3DCoordinate{};
    }
    Data.LengthWaterline = Data.WaterlineMax.X - Data.WaterlineMin.X;
    Data.BeamWaterline = Data.WaterlineMax.Y - Data.WaterlineMin.Y;
    const double ls = Data.SubmergedMax.X - Data.SubmergedMin.X;
    const double bs = Data.SubmergedMax.Y - Data.SubmergedMin.Y;
    const double midship = S.MidshipLocation();
    const bool actual = S.CoefficientsBasis() == 1;
    const double lpp = S.LengthBetweenPerpendiculars(), beam = S.Beam();
    // The coefficients take the draft above the base plane: the waterline's
    // height alone gave a box whose keel lies on a raised base plane a
    // block coefficient below 1.
    const double Draft = WaterlineZ - S.BasePlaneHeight;

    // A volume too small to carry a centre (rounding of a hull that only
    // touches the water) counts as none.
    if (Data.MouldedVolume != 0.0 && std::isfinite(Data.MouldedVolume)) {
      Data.TotalVolume += Data.MouldedVolume;
      Data.CenterOfBuoyancy = Data.TotalVolume != 0.0
                                  ? AddPoints(ScalePoint(1.0 / Data.TotalVolume, moment), r)
                                  : T3DCoordinate{};
      if (!Spaces.empty()) {
        // The centre so far is that of the moulded volume and the layers'
        // plating together, so the spaces come off that whole volume and
        // its moment; taking them off the moulded share alone would move
        // the centre by the plating's share whenever layers carry plating.
        T3DCoordinate m = ScalePoint(Data.TotalVolume, Data.CenterOfBuoyancy);
        for (IMavaDeductedSpace* space : Spaces) {
          double v = 0.0;
          T3DCoordinate c;
          space->VolumeAndCentreAtPlane(Plane, v, c);
          Data.MouldedVolume -= v;
          Data.TotalVolume -= v;
          m = {m.X - v * c.X, m.Y - v * c.Y, m.Z - v * c.Z};
        }
        if (Data.MouldedVolume < 0.0) Data.MouldedVolume = 0.0;
        if (Data.TotalVolume < 0.0) Data.TotalVolume = 0.0;
        Data.CenterOfBuoyancy =
            Data.TotalVolume > 0.0 ? ScalePoint(1.0 / Data.TotalVolume, m) : T3DCoordinate{};
      }
      const T3DCoordinate origin = S.Origin();
      const T3DCoordinate p = Calc.ShipToFloating({Data.CenterOfBuoyancy.X, 0.0, origin.Z});
      const T3DCoordinate b = Calc.ShipToFloating(Data.CenterOfBuoyancy);
      Data.KN = Calc.GetHeel() >= -1e-5 ? b.Y - p.Y : p.Y - b.Y;
      if (Data.LengthWaterline != 0.0)
        Data.LCBPercentage = (Data.CenterOfBuoyancy.X - midship) / Data.LengthWaterline * 100.0;
      if (S.ShellThicknessMode == 0) Data.TotalVolume = Data.WettedSurface * S.MeanShellThickness() + Data.MouldedVolume;
      Data.TotalVolume *= S.AppendageCoefficient();
      Data.Displacement = Weight(Data.TotalVolume);
    }

    const bool sections = Data.TotalVolume > 0.0 && Status == 0;
    if (sections && (Options & (TMavaHydrostaticCalc::CoStandard | TMavaHydrostaticCalc::CoMidshipOnly))) {
      const T3DPlane station{1.0, 0.0, 0.0, -midship};
      std::vector<TSegment> own;
      if (!Midship) {
        I.SectionSegments(station, true, &Plane, own);
        Midship = &own;
      }
      const double dw = Plane.D - Calc.WaveElevationIfValid(midship);
      const TSectionResult m = I.SectionBelow(*Midship, station, dw);
      Data.MidshipArea = m.Area;
      Data.MidshipCentroid = m.Centroid;
      TakeOffSpaces(Spaces, station, dw, Data.MidshipArea, Data.MidshipCentroid);
      if (!(Draft > 1e-6)) {
        // No draft above the base plane (a base plane above the keel): no
        // midship coefficient, where the quotient turned negative.
      } else if (actual) {
        if (bs * Draft != 0.0) Data.MidshipCoefficient = Data.MidshipArea / (bs * Draft);
      } else if (std::fabs(beam * Draft) > 1e-6) {
        Data.MidshipCoefficient = Data.MidshipArea / (beam * Draft);
      }
    }
    if (sections && (Options & (TMavaHydrostaticCalc::CoStandard | TMavaHydrostaticCalc::CoWaterplaneOnly))) {
      // The lid's boundary runs against the hull's waterline edges.
      double wp[5];
      for (int i = 0; i < 5; ++i) wp[i] = -Sums.Wp[i];
      if (wp[0] < 0.0)
        for (double& v : wp) v = -v;
      // The spaces' waterplanes are no part of the ship's: their areas
      // and moments come off before the centre and the inertias.
      if (!Spaces.empty()) {
        const TMavaSpaceSectionSums sp =
            SpaceSectionsBelow(Spaces, Plane, nullptr, &Calc, {I.WpRef[0], I.WpRef[1], 0.0});
        wp[0] -= sp.Area;
        wp[1] -= sp.Moment.X;
        wp[2] -= sp.Moment.Y;
        wp[3] -= sp.XX;
        wp[4] -= sp.YY;
      }
      const double area = wp[0];
      Data.WaterPlaneArea = area;
      if (area > 0.0) {
        const double xc = wp[1] / area, yc = wp[2] / area;
        Data.LongitudinalInertia = wp[3] - area * xc * xc;
        Data.TransverseInertia = wp[4] - area * yc * yc;
        const T3DCoordinate f = Calc.ShipToFloating(r);
        Data.CenterOfFlotation = Calc.FloatingToShip({xc + I.WpRef[0], yc + I.WpRef[1], f.Z});
      }
      Data.EntranceAngle = Sums.EntranceAngle;
      if (S.UnitSystem == 0)
        Data.TPC = Weight(Data.WaterPlaneArea * 0.01);
      else if (S.UnitSystem == 1)
        Data.TPC = Weight(Data.WaterPlaneArea / 12.0);
      if (Data.LengthWaterline != 0.0)
        Data.LCFPercentage = (Data.CenterOfFlotation.X - midship) / Data.LengthWaterline * 100.0;
      if (actual) {
        if (bs * ls != 0.0) Data.WaterplaneCoefficient = Data.WaterPlaneArea / (bs * ls);
      } else if (lpp * beam != 0.0) {
        Data.WaterplaneCoefficient = Data.WaterPlaneArea / (lpp * beam);
      }
      if (std::fabs(Data.MouldedVolume) > 1e-6) {
        Data.BMt = Data.TransverseInertia / Data.MouldedVolume;
        Data.KMt = Data.CenterOfBuoyancy.Z + Data.BMt;
        Data.BMl = Data.LongitudinalInertia / Data.MouldedVolume;
        Data.KMl = Data.BMl + Data.CenterOfBuoyancy.Z;
        Data.MCT = Calc.MCTFor(Data.Displacement, Data.KMl, Data.BMl, Data.CenterOfBuoyancy.Z);
      }
    }
    // The coefficients over the draft need one above the base plane: with
    // the base plane above the keel a waterline under it gave negative ones.
    // The prismatic coefficient takes no draft and stays defined there.
    if (Draft > 1e-6 && Status == 0) {
      if (Data.WaterPlaneArea * Draft != 0.0)
        Data.VerticalPrismaticCoefficient = Data.MouldedVolume / (Data.WaterPlaneArea * Draft);
      if (actual) {
        if (bs * ls * Draft != 0.0) Data.BlockCoefficient = Data.TotalVolume / (bs * ls * Draft);
      } else if (lpp * beam * Draft != 0.0) {
        Data.BlockCoefficient = Data.TotalVolume / (lpp * beam * Draft);
      }
    }
    if (Status == 0) {
      if (actual) {
        if (Data.MidshipArea * ls != 0.0) Data.PrismaticCoefficient = Data.TotalVolume / (Data.MidshipArea * ls);
      } else if (lpp * Data.MidshipArea != 0.0) {
        Data.PrismaticCoefficient = Data.TotalVolume / (lpp * Data.MidshipArea);
      }
    }
    if ((Options & TMavaHydrostaticCalc::CoSectionalAreas) && Model.NumberOfStations() > 0)
      SectionalAreas(Plane, Spaces, Data);
    if (Options & TMavaHydrostaticCalc::CoLateralArea) {
      const T3DPlane buttock{0.0, 1.0, 0.0, -0.001};
      std::vector<TSegment> seg;
      I.SectionSegments(buttock, false, &Plane, seg);
      const TSectionResult l = I.SectionBelow(seg, buttock, Plane.D, true);
      Data.LateralArea = l.Area;
      Data.LateralCentroid = l.Centroid;
    }
  }

private:
  double Weight(double Volume) const { return Model.ProjectUnits->WeightFromVolume(Volume, S.WaterDensity(), 1.0); }

  // The section of Station below the water (normal N, constant Dw) loses
  // the spaces' sections there.
  void TakeOffSpaces(const std::vector<IMavaDeductedSpace*>& Spaces, const T3DPlane& Station, double Dw, double& Area,
                     T3DCoordinate& Centroid) const {
    if (Spaces.empty()) return;
    const T3DPlane water{I.N[0], I.N[1], I.N[2], Dw};
    TakeOffSection(Area, Centroid, SpaceSectionsBelow(Spaces, Station, &water, nullptr, T3DCoordinate{}));
  }

  void SectionalAreas(const T3DPlane& Plane, const std::vector<IMavaDeductedSpace*>& Spaces,
                      TMavaHydrostaticsData& Data) {
    const std::int32_t n = Model.NumberOfStations();
    Data.SectionalAreas.assign(static_cast<std::size_t>(n), T2DCoordinate{});
    std::int32_t lowest = n - 1, highest = 0;
    std::vector<TSegment> seg;
    for (std::int32_t i = 0; i < n; ++i) {
      const TMavaIntersection* station = Model.Station(i);
      if (!station) continue;
      T3DPlane p = station->Plane();
      const double len = std::sqrt(p.A * p.A + p.B * p.B + p.C * p.C);
      const double x = -p.D;
      if (len > 0.0) p = {p.A / len, p.B / len, p.C / len, p.D / len};
      I.SectionSegments(p, true, &Plane, seg);
      const double e = p.A != 0.0 ? Calc.WaveElevationIfValid(-p.D / p.A) : 0.0;
      TSectionResult a = I.SectionBelow(seg, p, Plane.D - e);
      TakeOffSpaces(Spaces, p, Plane.D - e, a.Area, a.Centroid);
      Data.SectionalAreas[static_cast<std::size_t>(i)] = {x, a.Area};
      if (a.Area != 0.0) {
        lowest = std::min(lowest, i);
        highest = std::max(highest, i);
      }
    }
    if (lowest > 0) --lowest;
    if (highest < n - 1) ++highest;
    if (highest < lowest) {
      Data.SectionalAreas.clear();
      return;
    }
    std::vector<T2DCoordinate> kept(Data.SectionalAreas.begin() + lowest, Data.SectionalAreas.begin() + highest + 1);
    Data.SectionalAreas = std::move(kept);
  }

  TMavaHydrostaticCalc& Calc;
  THullIntegrator& I;
  TTavren& Model;
  const TMavaProjectSettings& S;
};

}  // namespace

// The layers gathered once for the plane integrations of a held hull, with
// what tells whether the surface they came from is still the same.
class TMavaPreparedHull {
public:
  TMavaPreparedHull(TMavaHydrostaticCalc& Calc, TTavren& Model) : Integrator(Calc, Model) {}
  THullIntegrator Integrator;
  bool Ready = false;
  const TMavaSubdivisionSurface* Surface = nullptr;
  const TMavaHullFlatFaces* Flat = nullptr;
  std::uint64_t DrawGeneration = 0, TopologyGeneration = 0;
  // The control points and leak points of the layers, made when first asked.
  bool ControlPointsMade = false;
  std::vector<T3DCoordinate> ControlPoints, ControlLeaks;
  // Counted up for every prepared hull made: the kept planes compare the
  // hull they were made on with a new one once.
  std::uint64_t Serial = 0;
};

namespace {
std::atomic<std::uint64_t> GPreparedHullSerial{0};
}  // namespace

// The planes kept by the plane integrations of one object, with the hull
// they were made on (its surface and layers).
class TMavaKeptHullPlanes {
public:
  const TMavaSubdivisionSurface* Surface = nullptr;
  const TMavaHullFlatFaces* Flat = nullptr;
  std::uint64_t DrawGeneration = 0, TopologyGeneration = 0;
  struct TLayerKey {
    bool Symmetric = false;
    double Thickness = 0.0;
    std::vector<const TMavaHullFlatControl*> Controls;
    bool operator==(const TLayerKey&) const = default;
  };
  std::vector<TLayerKey> Layers;
  std::uint64_t CheckedSerial = 0;  // the prepared hull last found the same
  std::vector<TKeptPlane> Planes;  // a ring of at most KeptPlaneLimit
  std::size_t Next = 0;
  // The hull's control points and leak points (HullControlPoints) of the
  // same hull, for the holds that follow.
  bool PointsMade = false;
  std::vector<T3DCoordinate> Points, Leaks;
  // The midship section's segments over the whole hull (at MidshipX): a
  // calculation cuts them at its own water, and the segments of faces
  // above it add nothing there.
  bool MidshipMade = false;
  double MidshipX = 0.0;
  std::vector<TSegment> Midship;

  // Forgets the planes when Hull is not the hull they were made on.
  void Check(const TMavaPreparedHull& Hull) {
    if (CheckedSerial == Hull.Serial) return;
    CheckedSerial = Hull.Serial;
    std::vector<TLayerKey> layers;
    for (const THydroLayer& l : Hull.Integrator.Layers) layers.push_back({l.Symmetric, l.Thickness, l.Controls});
    if (Surface == Hull.Surface && Flat == Hull.Flat && DrawGeneration == Hull.DrawGeneration &&
        TopologyGeneration == Hull.TopologyGeneration && Layers == layers)
      return;
    Surface = Hull.Surface;
    Flat = Hull.Flat;
    DrawGeneration = Hull.DrawGeneration;
    TopologyGeneration = Hull.TopologyGeneration;
    Layers = std::move(layers);
    Planes.clear();
    Next = 0;
    PointsMade = false;
    Points.clear();
    Leaks.clear();
    MidshipMade = false;
    Midship.clear();
  }

  // The slot the next kept plane goes into (its lists' room reused).
  TKeptPlane& NextSlot() {
    if (Planes.size() < TMavaHydrostaticCalc::KeptPlaneLimit) {
      Planes.emplace_back();
      Next = Planes.size() % TMavaHydrostaticCalc::KeptPlaneLimit;
      return Planes.back();
    }
    TKeptPlane& k = Planes[Next];
    Next = (Next + 1) % Planes.size();
    return k;
  }
};

void TMavaHydrostaticCalc::DropKeptPlanes() noexcept { KeptPlanes.reset(); }

double TMavaHydrostaticCalc::WaveElevationIfValid(double X) const {
  return WaveSettings.IsValid() ? WaveElevation(X) : 0.0;
}

bool TMavaHydrostaticCalc::CheckLeaks(const T3DPlane& Plane) const {
  THullIntegrator integrator(const_cast<TMavaHydrostaticCalc&>(*this), *Owner);
  if (!integrator.Prepare()) return false;
  return integrator.Leak(Plane);
}

void TMavaHydrostaticCalc::Calculate() {
  // Counted so that tests can tell that no paint ever calculates.
  MavaPaintScope::NoteWork(TMavaBuildWork::Hydrostatics);
  SetCalculated(false);
  const T3DPlane plane = WaterlinePlane();
  Data.WaterlinePlane = plane;
  TPlaneSums sums;
  std::vector<IMavaDeductedSpace*> spaces;
  // A calculation of a series near a plane it kept (the upright position
  // or the equilibrium of a recomputed curve) integrates from that plane.
  if (TMavaPreparedHull* p = KeepingPlanes && KeptPlanes && !WaveSettings.IsValid() && HullHolds > 0 ? HeldHull() : nullptr;
      p && p->Ready) {
    THullIntegrator& held = p->Integrator;
    KeptPlanes->Check(*p);
    held.SetPlane(plane, false);
    bool mirrored = false;
    double lo = 0.0, hi = 0.0;
    if (const TKeptPlane* k = held.KeptFor(KeptPlanes->Planes, KeptPlanes->Next, mirrored, lo, hi)) {
      held.IntegrateKept(*k, mirrored, true, lo, hi, sums);
      ++KeptPlaneUses;
      DeductedSpaceCollector().CollectDeductedSpaces(*Owner, spaces);
      const std::vector<TSegment>* midship = nullptr;
      if (Options & (CoStandard | CoMidshipOnly)) {
        TMavaKeptHullPlanes& kept = *KeptPlanes;
        const double m = Owner->ProjectSettings->MidshipLocation();
        if (!kept.MidshipMade || kept.MidshipX != m) {
          held.SectionSegments({1.0, 0.0, 0.0, -m}, true, nullptr, kept.Midship);
          kept.MidshipMade = true;
          kept.MidshipX = m;
        }
        midship = &kept.Midship;
      }
      TResultsFinisher finisher(*this, held, *Owner);
      std::uint8_t status = 0;
      finisher.Finish(sums, plane, Draft, Options, spaces, midship, Data, status);
      Status = status;
      Calculated = true;
      return;
    }
  }
  THullIntegrator integrator(*this, *Owner);
  if (integrator.Prepare()) {
    integrator.SetPlane(plane, WaveSettings.IsValid());
    integrator.Integrate(sums);
    DeductedSpaceCollector().CollectDeductedSpaces(*Owner, spaces);
    TResultsFinisher finisher(*this, integrator, *Owner);
    std::uint8_t status = 0;
    finisher.Finish(sums, plane, Draft, Options, spaces, nullptr, Data, status);
    Status = status;
  } else {
    Status = StNothingSubmerged;
  }
  Calculated = true;
}

bool TMavaHydrostaticCalc::CalculateDrafts(const std::vector<double>& Drafts, std::vector<TMavaHydrostaticsData>& Results,
                                           std::vector<std::uint8_t>& Statuses, TMavaCalculationProgress* Progress,
                                           std::vector<std::size_t>* Order) {
  MavaPaintScope::NoteWork(TMavaBuildWork::Hydrostatics);
  std::size_t k = Drafts.size();
  Results.assign(k, TMavaHydrostaticsData{});
  Statuses.assign(k, 0);
  if (Order) Order->clear();
  if (k == 0) return true;
  THullIntegrator integrator(*this, *Owner);
  if (!integrator.Prepare()) {
    for (std::size_t i = 0; i < k; ++i) {
      Results[i].WaterlinePlane = WaterlinePlaneAt(Drafts[i]);
      Statuses[i] = StNothingSubmerged;
    }
    return true;
  }
  std::vector<IMavaDeductedSpace*> spaces;
  DeductedSpaceCollector().CollectDeductedSpaces(*Owner, spaces);
  TResultsFinisher finisher(*this, integrator, *Owner);
  const bool wave = WaveSettings.IsValid();
  std::vector<T3DPlane> planes(k);
  for (std::size_t i = 0; i < k; ++i) planes[i] = WaterlinePlaneAt(Drafts[i]);
  // Both ways poll once before the pass and once before each draft, so
  // that a caller counting the polls knows how many drafts are finished.
  if (Progress && Progress->Aborted()) return false;
  if (wave) {
    // A wave moves each draft's water surface on its own: one walk per
    // draft, in the order given.
    if (Order)
      for (std::size_t i = 0; i < k; ++i) Order->push_back(i);
    for (std::size_t i = 0; i < k; ++i) {
      if (Progress && Progress->Aborted()) return false;
      TPlaneSums sums;
      integrator.SetPlane(planes[i], true);
      integrator.Integrate(sums);
      finisher.Finish(sums, planes[i], Drafts[i], Options, spaces, nullptr, Results[i], Statuses[i]);
    }
    return true;
  }
  // The planes share their normal; each is the level -D along it. A draft
  // that is not a number finds nothing below it and stays out of the order.
  std::vector<std::size_t> order;
  order.reserve(k);
  for (std::size_t i = 0; i < k; ++i) {
    if (std::isfinite(planes[i].D)) {
      order.push_back(i);
    } else {
      Results[i].WaterlinePlane = planes[i];
      Statuses[i] = StNothingSubmerged;
    }
  }
  if (order.empty()) return true;
  integrator.SetPlane(planes[order[0]], false);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return planes[a].D > planes[b].D; });
  if (Order) *Order = order;
  k = order.size();
  std::vector<double> levels(k);
  for (std::size_t j = 0; j < k; ++j) levels[j] = -planes[order[j]].D;
  std::vector<TPlaneSums> sums(k);
  std::vector<THullIntegrator::TBucket> buckets;
  integrator.IntegrateLevels(levels, sums, buckets);
  // The midship section once, cut at each draft.
  std::vector<TSegment> midship;
  if (Options & (CoStandard | CoMidshipOnly)) {
    const double m = Owner->ProjectSettings->MidshipLocation();
    integrator.SectionSegments({1.0, 0.0, 0.0, -m}, true, nullptr, midship);
  }
  THullIntegrator::TBucket running;
  for (std::size_t j = 0; j < k; ++j) {
    if (Progress && Progress->Aborted()) return false;
    running.Add(buckets[j]);
    const std::size_t i = order[j];
    integrator.SetPlane(planes[i], false);
    integrator.FinishLevel(running, levels[j], sums[j]);
    finisher.Finish(sums[j], planes[i], Drafts[i], Options, spaces, &midship, Results[i], Statuses[i]);
  }
  return true;
}

TMavaPreparedHull* TMavaHydrostaticCalc::HeldHull() {
  TMavaSubdivisionSurface* surface = Owner->Surface.get();
  if (!surface) return nullptr;
  if (!surface->GetBuild()) surface->Rebuild();
  if (!surface->GetBuild()) return nullptr;
  const TMavaHullFlatFaces* flat = &surface->HullFlatFaces();
  TMavaPreparedHull* p = PreparedHull.get();
  if (!p || p->Surface != surface || p->Flat != flat || p->DrawGeneration != surface->DrawGeneration() ||
      p->TopologyGeneration != surface->TopologyGeneration()) {
    PreparedHull = std::make_shared<TMavaPreparedHull>(*this, *Owner);
    p = PreparedHull.get();
    p->Ready = p->Integrator.Prepare();
    p->Integrator.KeepLayouts = true;
    p->Surface = surface;
    p->Flat = flat;
    p->DrawGeneration = surface->DrawGeneration();
    p->TopologyGeneration = surface->TopologyGeneration();
    p->Serial = ++GPreparedHullSerial;
  }
  return p;
}

bool TMavaHydrostaticCalc::HeldHullControlPoints(const std::vector<T3DCoordinate>*& Points,
                                                 const std::vector<T3DCoordinate>*& Leaks) {
  TMavaPreparedHull* p = HullHolds > 0 ? HeldHull() : nullptr;
  if (!p) return false;
  if (!p->ControlPointsMade) {
    // While keeping, the points outlive the hold as the kept planes do.
    if (KeepingPlanes && p->Ready) {
      if (!KeptPlanes) KeptPlanes = std::make_shared<TMavaKeptHullPlanes>();
      TMavaKeptHullPlanes& kept = *KeptPlanes;
      kept.Check(*p);
      if (!kept.PointsMade) {
        HullControlPoints(kept.Points, kept.Leaks);
        kept.PointsMade = true;
      }
      p->ControlPoints = kept.Points;
      p->ControlLeaks = kept.Leaks;
    } else {
      HullControlPoints(p->ControlPoints, p->ControlLeaks);
    }
    p->ControlPointsMade = true;
  }
  Points = &p->ControlPoints;
  Leaks = &p->ControlLeaks;
  return true;
}

bool TMavaHydrostaticCalc::IntegrateAtPlane(const T3DPlane& Plane, THullPlaneIntegral& Out) {
  Out = THullPlaneIntegral{};
  std::unique_ptr<THullIntegrator> own;
  THullIntegrator* held = nullptr;
  if (HullHolds > 0) {
    TMavaPreparedHull* p = HeldHull();
    if (!p || !p->Ready) return false;
    held = &p->Integrator;
    // A following draft search tries one to three planes at a normal: a
    // layout made at the second cut would mostly go unused.
    held->LayoutCuts = DraftTrail.Follow ? 4 : 2;
  } else {
    own = std::make_unique<THullIntegrator>(*this, *Owner);
    if (!own->Prepare()) return false;
  }
  THullIntegrator& integrator = held ? *held : *own;
  TPlaneSums sums;
  const bool wave = WaveSettings.IsValid();
  integrator.SetPlane(Plane, wave);
  if (held && KeepingPlanes && !wave) {
    if (!KeptPlanes) KeptPlanes = std::make_shared<TMavaKeptHullPlanes>();
    TMavaKeptHullPlanes& kept = *KeptPlanes;
    kept.Check(*PreparedHull);
    const bool repeats = integrator.RepeatsNormal();
    bool mirrored = false;
    double lo = 0.0, hi = 0.0;
    if (const TKeptPlane* k = integrator.KeptFor(kept.Planes, kept.Next, mirrored, lo, hi)) {
      integrator.IntegrateKept(*k, mirrored, false, lo, hi, sums);
      ++KeptPlaneUses;
    } else if (!repeats) {
      // The first plane at a normal keeps what it sees; the later planes
      // of a draft search at that normal take the layouts.
      TKeptPlane& k = kept.NextSlot();
      integrator.MakeKept(k);
      integrator.IntegrateKept(k, false, false, 0.0, 0.0, sums);
    } else {
      integrator.Integrate(sums);
    }
  } else {
    integrator.Integrate(sums);
  }
  Out.Polygon = sums.Polygon;
  Out.Waterline = sums.Waterline;
  Out.Moulded = sums.Det / 6.0;
  Out.Shell = sums.Shell;
  Out.Wetted = sums.Wetted;
  Out.Moment = {sums.Mom[0] / 6.0 + sums.ShellMom[0], sums.Mom[1] / 6.0 + sums.ShellMom[1],
                sums.Mom[2] / 6.0 + sums.ShellMom[2]};
  Out.R = ProjectPointOnPlane(T3DCoordinate{}, Plane);
  Out.WlMin = sums.WlMin;
  Out.WlMax = sums.WlMax;
  Out.WpRef = {integrator.WpRef[0], integrator.WpRef[1], 0.0};
  for (int i = 0; i < 5; ++i) Out.Wp[i] = sums.Wp[i];
  return true;
}

void TMavaHydrostaticCalc::HullControlPoints(std::vector<T3DCoordinate>& Points, std::vector<T3DCoordinate>& Leaks) const {
  Points.clear();
  Leaks.clear();
  // A point shared by faces of one layer is listed once (the first time
  // it is met), so the leak test runs once per point and layer.
  std::unordered_set<const void*> seen;
  for (std::int32_t i = 0; i < Owner->NumberOfLayers(); ++i) {
    TMavaSubdivisionLayer* layer = Owner->Layer(i);
    if (!layer || !layer->GetUseInHydrostatics()) continue;
    const bool sym = layer->GetSymmetric();
    seen.clear();
    seen.reserve(static_cast<std::size_t>(layer->NumberOfItems()) * 4);
    for (std::int32_t j = 0; j < layer->NumberOfItems(); ++j) {
      const TMavaSubdivisionControlFace* face = layer->GetItem(j);
      if (!face) continue;
      for (std::int32_t k = 0; k < face->NumberOfPoints(); ++k) {
        const auto* p = static_cast<const TMavaSubdivisionControlPoint*>(face->GetPoint(k));
        if (!p || !seen.insert(p).second) continue;
        T3DCoordinate q = p->Coordinate;
        const bool leak = p->IsLeak();
        Points.push_back(q);
        if (leak) Leaks.push_back(q);
        if (sym) {
          q.Y = -q.Y;
          Points.push_back(q);
          if (leak) Leaks.push_back(q);
        }
      }
    }
  }
}
