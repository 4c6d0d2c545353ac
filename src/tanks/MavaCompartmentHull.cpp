// A compartment body cut out of the hull: the refined hull faces near the
// compartment that no cut would drop whole are copied (with their mirror
// image), cut by each boundary plane keeping the side where the plane's
// value is not positive, and, where the cut leaves the body open, closed by
// plane faces made from the hull's section in each boundary plane, clipped
// by the other boundaries.
//
// Boundaries are numbered from 1 in the box compartment's order: 1 and 2 the
// transverse ends, 3 and 4 the longitudinal sides, 5 and 6 floor and deck.
// A section of an end (1, 2) that stops short of the centre plane is carried
// to it; a floor or deck face is clipped by the boundaries backwards, so that
// the ends and sides cut it last.
//
// A boundary lying in a hull face would leave the cut undecided there: such
// a plane is moved by 0.5 mm for the cut, and the points made on it are put
// back onto the exact plane afterwards.
//
// The plane faces share their points with the cut hull faces (a vertex from
// the hull section takes the nearest cut point on its plane within 0.25) and
// with each other (a vertex made by clipping takes a plane-face point within
// 1 mm), so that edges meet and the body can close.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/MavaJoinCurves.h"
#include "geometry/MavaPolyMesh.h"
#include "geometry/MavaSpline.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenStandIns.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "surface/MavaPolyMeshFromSurface.h"
#include "surface/MavaSubdivisionFaces.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"
#include "tanks/MavaTanklist.h"

namespace {

constexpr double OnPlane = 1e-5;
constexpr double Shift = 0.0005;
// What TMavaPolyMesh::PartBelowPlane counts as on the plane.
constexpr double CutTolerance = 1e-5;

// A plane-face vertex: bit 0 from a hull section, bit k (1..6) on boundary
// k, bit 7 inserted to close a gap.
struct TFaceVertex {
  T3DCoordinate P;
  std::uint8_t Flags = 0;
};

bool BoxesOverlap(const T3DCoordinate& A0, const T3DCoordinate& A1, const T3DCoordinate& B0, const T3DCoordinate& B1) {
  return A0.X <= B1.X && A1.X >= B0.X && A0.Y <= B1.Y && A1.Y >= B0.Y && A0.Z <= B1.Z && A1.Z >= B0.Z;
}

bool PlaneCrossesBox(const T3DPlane& P, const T3DCoordinate& Lo, const T3DCoordinate& Hi) {
  bool below = false, above = false;
  for (int i = 0; i < 8; ++i) {
    const T3DCoordinate c{(i & 1) ? Hi.X : Lo.X, (i & 2) ? Hi.Y : Lo.Y, (i & 4) ? Hi.Z : Lo.Z};
    const double d = DistanceToPlane(c, P);
    below = below || d <= OnPlane;
    above = above || d >= -OnPlane;
  }
  return below && above;
}

bool SamePlane(const T3DPlane& P, const T3DPlane& Q) { return P.A == Q.A && P.B == Q.B && P.C == Q.C && P.D == Q.D; }

double Distance(const T3DCoordinate& P, const T3DCoordinate& Q) { return VectorLength(SubtractPoints(P, Q)); }

// Sutherland-Hodgman against boundary K, keeping the side where the plane's
// value is not positive (within 1e-5 counts as on it), while building the
// face of boundary F; the flags say where each vertex comes from.
void ClipPolygon(int K, const T3DPlane& Plane, int F, std::vector<TFaceVertex>& Polygon) {
  const std::size_t n = Polygon.size();
  if (n == 0) return;
  const auto value = [&](const T3DCoordinate& X) {
    const double d = DistanceToPlane(X, Plane);
    return std::fabs(d) < OnPlane ? 0.0 : d;
  };
  const std::uint8_t bitK = K == F ? 0 : static_cast<std::uint8_t>(1u << K);
  std::vector<TFaceVertex> out;
  out.reserve(n + 2);
  std::size_t prev = n - 1;
  for (std::size_t i = 0; i < n; ++i) {
    const TFaceVertex& p = Polygon[prev];
    const TFaceVertex& q = Polygon[i];
    const double u = value(p.P), v = value(q.P);
    if ((u < 0.0 && v > 0.0) || (u > 0.0 && v < 0.0) || (u != 0.0 && v == 0.0)) {
      TFaceVertex x;
      const double t = v == 0.0 ? 1.0 : -u / (v - u);
      x.P = {p.P.X + t * (q.P.X - p.P.X), p.P.Y + t * (q.P.Y - p.P.Y), p.P.Z + t * (q.P.Z - p.P.Z)};
      if (K != F) {
        x.Flags = static_cast<std::uint8_t>(p.Flags & q.Flags & 0xFE);
        if ((p.Flags & q.Flags & 1) && (p.Flags == 1 || q.Flags == 1 || p.Flags != q.Flags)) x.Flags |= 1;
        x.Flags |= bitK;
      }
      out.push_back(x);
      if (v < 0.0) out.push_back(q);
    } else if (v <= 0.0) {
      TFaceVertex x = q;
      if (v == 0.0) x.Flags |= bitK;
      out.push_back(x);
    }
    prev = i;
  }
  Polygon = std::move(out);
}

int DrawingDepth = 0;
std::vector<std::string> PendingMessages;

// Shown at once outside drawing, kept for later inside it.
void ReportBuildError(const std::string& Text) {
  if (DrawingDepth > 0)
    PendingMessages.push_back(Text);
  else
    MessageDlg(Text, mtError, mbOK);
}

void ShowPendingBuildErrors() {
  if (DrawingDepth > 0 || PendingMessages.empty()) return;
  std::vector<std::string> messages;
  messages.swap(PendingMessages);
  for (const std::string& m : messages) MessageDlg(m, mtError, mbOK);
}

// The hull sections kept while a section scope is open.
struct TKeptSection {
  const TMavaSubdivisionSurface* Surface;
  std::uint64_t DrawGeneration, TopologyGeneration;
  std::vector<std::pair<const TMavaSubdivisionLayer*, bool>> Layers;  // with their symmetry
  T3DPlane Plane;
  std::vector<std::vector<T3DCoordinate>> Curves;  // joined
};
int SectionDepth = 0;
std::vector<TKeptSection> KeptSections;

std::vector<std::pair<const TMavaSubdivisionLayer*, bool>> LayerKey(const TFasterList<TMavaSubdivisionLayer>& Layers) {
  std::vector<std::pair<const TMavaSubdivisionLayer*, bool>> key;
  for (const TMavaSubdivisionLayer* l : Layers) key.emplace_back(l, l && l->GetSymmetric());
  return key;
}

// The hull's section in the plane, both sides, its curves joined within
// 0.01, as point lists.
std::vector<std::vector<T3DCoordinate>> HullSection(TMavaSubdivisionSurface& Surface, const T3DPlane& Plane,
                                                    const TFasterList<TMavaSubdivisionLayer>& Layers) {
  if (!Surface.GetBuild()) Surface.Rebuild();
  TKeptSection* kept = nullptr;
  if (SectionDepth > 0) {
    auto layers = LayerKey(Layers);
    for (TKeptSection& k : KeptSections)
      if (k.Surface == &Surface && SamePlane(k.Plane, Plane) && k.DrawGeneration == Surface.DrawGeneration() &&
          k.TopologyGeneration == Surface.TopologyGeneration() && k.Layers == layers)
        return k.Curves;
    KeptSections.push_back(
        {&Surface, Surface.DrawGeneration(), Surface.TopologyGeneration(), std::move(layers), Plane, {}});
    kept = &KeptSections.back();
  }
  TFasterList<TMavaSpline> sections;
  Surface.IntersectPlane(Plane, true, Layers, sections, nullptr);
  std::vector<std::unique_ptr<TMavaSpline>> curves;
  for (TMavaSpline* s : sections) curves.emplace_back(s);
  sections.Clear();
  JoinCurves(0.01, false, curves);
  std::vector<std::vector<T3DCoordinate>> result;
  result.reserve(curves.size());
  for (const auto& curve : curves) {
    std::vector<T3DCoordinate>& points = result.emplace_back();
    const int count = curve->GetNumberOfPoints();
    points.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) points.push_back(curve->GetPoint(i));
  }
  if (kept) kept->Curves = result;
  return result;
}

}  // namespace

MavaTanks::TSectionScope::TSectionScope() { ++SectionDepth; }
MavaTanks::TSectionScope::~TSectionScope() {
  if (--SectionDepth == 0) KeptSections.clear();
}

MavaTanks::TDrawingScope::TDrawingScope() { ++DrawingDepth; }
MavaTanks::TDrawingScope::~TDrawingScope() { --DrawingDepth; }
bool MavaTanks::TDrawingScope::Active() { return DrawingDepth > 0; }

void TMavaTankCompartment::AdjustBoundaryPlanes(std::vector<T3DPlane>& Working,
                                                const TFasterList<TMavaSubdivisionLayer>& HullLayers) {
  const double y0 = CentrePlane().D == 0.0 ? 0.0 : -CentrePlane().D;
  for (T3DPlane& p : Working) {
    if (!PlaneIsValid(p)) continue;
    if (p.B == -1.0 && p.D == y0) p.D = y0 + Shift;
    bool moved = false;
    // A symmetric layer's faces are cut on the other side too: a plane in
    // one of their mirror images (a starboard box to the flat side of a
    // barge by its number) is one of the plane mirrored in a face.
    const T3DPlane image{p.A, -p.B, p.C, p.D};
    for (TMavaSubdivisionLayer* l : HullLayers) {
      for (const T3DPlane& q : {p, image}) {
        if (&q == &image && !l->GetSymmetric()) break;
        for (std::int32_t f = 0; f < l->NumberOfItems() && !moved; ++f) {
          TMavaSubdivisionControlFace* face = l->GetItem(f);
          if (!face || !PlaneCrossesBox(q, face->Min, face->Max)) continue;
          for (std::int32_t c = 0; c < face->NumberOfChildren() && !moved; ++c) {
            const TMavaSubdivisionFace* child = face->GetChild(c);
            bool flat = child->NumberOfPoints() > 0;
            for (std::int32_t k = 0; k < child->NumberOfPoints() && flat; ++k)
              flat = std::fabs(DistanceToPlane(child->GetPoint(k)->GetCoordinate(), q)) <= OnPlane;
            moved = flat;
          }
          // So is a plane along an edge of the hull's rim (the sheer of an
          // open deck): cut there, the hull's section in the plane runs
          // along the rim and its gap is closed through a point of the rim,
          // which the face across it lacks. (A symmetric layer's edge on
          // the centre plane is no rim: its mirror image closes it.)
          for (std::int32_t e = 0; e < face->NumberOfEdges() && !moved; ++e) {
            const TMavaSubdivisionEdge* edge = face->GetEdge(e);
            if (!edge || edge->NumberOfFaces() != 1 || !edge->StartPoint || !edge->EndPoint) continue;
            const T3DCoordinate a = edge->StartPoint->GetCoordinate(), b = edge->EndPoint->GetCoordinate();
            if (l->GetSymmetric() && std::fabs(a.Y) <= OnPlane && std::fabs(b.Y) <= OnPlane) continue;
            moved = std::fabs(DistanceToPlane(a, q)) <= OnPlane && std::fabs(DistanceToPlane(b, q)) <= OnPlane;
          }
          if (moved) p.D += p.D > 0.0 ? -Shift : Shift;
        }
        if (moved) break;
      }
      if (moved) break;
    }
  }
}

void TMavaTankCompartment::BuildFromHull(const std::vector<TMavaPlaneReference>& Boundaries, const T3DCoordinate& BoxMin,
                                         const T3DCoordinate& BoxMax, const TMavaCoordinateArray& Corners) {
  TTavren* M = Model();
  if (M && M->TankList && M->TankList->Frozen && !(Tank && Tank->NonBuoyant)) return;
  ShowPendingBuildErrors();
  std::unique_ptr<TBusyCursor> busy;
  if (!(Tank && Tank->Quiet) && !MavaTanks::TDrawingScope::Active()) busy = std::make_unique<TBusyCursor>();
  const T3DPlane centre = CentrePlane();

  if (!(IsBoundedByHull() || TrimByHull) || !M || !M->Surface) {
    BuildFromCorners(Corners);
    ApplySide(centre);
    return;
  }
  TMavaSubdivisionSurface& surface = *M->Surface;
  if (!surface.GetBuild()) surface.Rebuild();
  TFasterList<TMavaSubdivisionLayer> layers;
  CollectLayers(layers);

  const std::size_t n = Boundaries.size();
  std::vector<T3DPlane> given(n), working(n);
  for (std::size_t i = 0; i < n; ++i) given[i] = working[i] = Boundaries[i].CutPlane;
  AdjustBoundaryPlanes(working, layers);
  const auto cuts = [&](std::size_t i) { return PlaneIsValid(working[i]) && !Boundaries[i].IsHull; };

  // The control faces near the compartment (or, for a symmetric layer, near
  // its mirror image).
  TFasterList<TMavaSubdivisionControlFace> faces;
  for (TMavaSubdivisionLayer* l : layers)
    for (std::int32_t f = 0; f < l->NumberOfItems(); ++f) {
      TMavaSubdivisionControlFace* face = l->GetItem(f);
      if (!face) continue;
      const T3DCoordinate mirroredMin{face->Min.X, -face->Max.Y, face->Min.Z};
      const T3DCoordinate mirroredMax{face->Max.X, -face->Min.Y, face->Max.Z};
      if (BoxesOverlap(face->Min, face->Max, BoxMin, BoxMax) ||
          (l->GetSymmetric() && BoxesOverlap(mirroredMin, mirroredMax, BoxMin, BoxMax)))
        faces.Add(face);
    }

  Mesh->Clear();
  HasHullFaces = false;
  std::unique_ptr<TMavaPolyMesh> cut = TMavaPolyMesh::Create();
  try {
    // The cuts below drop every refined face wholly above one of their
    // planes, so those faces are not copied in the first place; unless that
    // changes whether the copy is closed (a closed one is capped by each
    // cut), which needs the whole copy.
    std::vector<T3DPlane> planes;
    for (std::size_t i = 0; i < n; ++i)
      if (cuts(i)) planes.push_back(working[i]);
    const TMavaCulledCopy culled = CopySubdivisionMeshBelow(*cut, true, faces, planes, CutTolerance);
    if (culled.Dropped > 0 && (!culled.WholeOpen || !culled.PartOpen)) {
      bool overlap = false;
      CopySubdivisionMesh(*cut, true, faces, overlap, false);
    }
  } catch (const std::exception&) {
    ReportBuildError(Translate("Unexpected error in ") + (Tank ? Tank->GetNameText() : GetNameText()));
    cut->Clear();
  }
  for (std::size_t i = 0; i < n && cut; ++i) {
    if (!cuts(i)) continue;
    // With nothing above the plane the cut would give a copy of the same.
    bool above = false;
    for (const TMavaPolyMeshPoint* p : cut->Points)
      if (DistanceToPlane(p->Coordinate, working[i]) > CutTolerance) {
        above = true;
        break;
      }
    if (!above && cut->NumberOfFaces() > 0) continue;
    try {
      std::unique_ptr<TMavaPolyMesh> part = cut->PartBelowPlane(working[i]);
      if (part && part->NumberOfFaces() == 0) part.reset();
      cut = std::move(part);
    } catch (const std::exception&) {
      // The mesh from before the failed cut is kept.
      ReportBuildError(Translate("Unexpected error in ") + (Tank ? Tank->GetNameText() : GetNameText()));
    }
  }
  if (cut) {
    Mesh = std::move(cut);
    HasHullFaces = Mesh->NumberOfFaces() > 0;
    Min = Mesh->GetMin();
    Max = Mesh->GetMax();
  }

  if (Mesh->NumberOfFaces() == 0 || !Mesh->IsClosed()) AddPlaneFaces(Boundaries, working, layers);

  // Points made on a moved plane go back onto the plane as given.
  for (std::size_t i = 0; i < n; ++i) {
    if (!PlaneIsValid(working[i]) || SamePlane(working[i], given[i])) continue;
    for (TMavaPolyMeshPoint* p : Mesh->Points)
      if (std::fabs(DistanceToPlane(p->Coordinate, working[i])) <= OnPlane)
        p->Coordinate = ProjectPointOnPlane(p->Coordinate, given[i]);
    Mesh->InvalidatePointIndex();
    Mesh->SetBuild(false);
  }
  if (!Mesh->IsClosed()) {
    CloseOpenBoundaries();
    Mesh->Rebuild();
  }
  ApplySide(centre);
}

void TMavaTankCompartment::AddPlaneFaces(const std::vector<TMavaPlaneReference>& Boundaries,
                                         const std::vector<T3DPlane>& Working,
                                         const TFasterList<TMavaSubdivisionLayer>& HullLayers) {
  TTavren* M = Model();
  if (!M || !M->Surface) return;
  TMavaSubdivisionSurface& surface = *M->Surface;
  TMavaPolyMesh& mesh = *Mesh;
  const T3DPlane centre = CentrePlane();
  const double y0 = -centre.D;
  const int n = static_cast<int>(Boundaries.size());
  // The points of the cut hull faces (before any plane face), and the points
  // the plane faces make.
  std::vector<TMavaPolyMeshPoint*> hullPoints(mesh.Points.begin(), mesh.Points.end());
  std::vector<TMavaPolyMeshPoint*> facePoints;

  for (int f = 1; f <= n; ++f) {
    const TMavaPlaneReference& b = Boundaries[static_cast<std::size_t>(f - 1)];
    const T3DPlane& plane = Working[static_cast<std::size_t>(f - 1)];
    if (!PlaneIsValid(plane) || b.IsHull) continue;
    const T3DPlane& givenPlane = b.CutPlane;
    if (Side == MavaTanks::SideCentre && std::fabs(givenPlane.B) > 0.9999 && std::fabs(givenPlane.D) < 1e-4) continue;

    const std::vector<std::vector<T3DCoordinate>> curves = HullSection(surface, plane, HullLayers);

    // Only the points of the hull faces on this plane are candidates.
    std::vector<TMavaPolyMeshPoint*> onPlane;
    for (TMavaPolyMeshPoint* p : hullPoints)
      if (std::fabs(DistanceToPlane(p->Coordinate, plane)) <= OnPlane) onPlane.push_back(p);

    for (const std::vector<T3DCoordinate>& curve : curves) {
      if (curve.size() < 2) continue;
      std::vector<TFaceVertex> polygon;
      polygon.reserve(curve.size() + 3);
      for (const T3DCoordinate& c : curve) polygon.push_back({c, 1});
      const bool open = Distance(polygon.front().P, polygon.back().P) > 1e-5;
      if ((f == 1 || f == 2) && open) {
        // An end's half section is carried to the centre plane.
        if (polygon.front().P.Y > y0) {
          TFaceVertex c = polygon.front();
          c.P.Y = y0;
          polygon.insert(polygon.begin(), c);
        }
        if (polygon.back().P.Y > y0) {
          TFaceVertex c = polygon.back();
          c.P.Y = y0;
          polygon.push_back(c);
        }
      }
      const T3DCoordinate a = polygon.front().P, z = polygon.back().P;
      if (Distance(a, z) > 1e-4) {
        polygon.back().Flags |= 0x80;
        TFaceVertex mid{{0.5 * (a.X + z.X), 0.5 * (a.Y + z.Y), 0.5 * (a.Z + z.Z)}, 0x80};
        if (std::fabs(a.X - z.X) < 0.001 && std::fabs(a.Z - z.Z) < 0.001 && std::fabs(a.Y + z.Y) < 0.001 &&
            std::fabs(a.Y - z.Y) > 0.001)
          mid.P.Y = 0.0;
        polygon.push_back(mid);
      }

      const bool backwards = f == 5 || f == 6;
      for (int step = 0; step < n && polygon.size() >= 2; ++step) {
        const int k = backwards ? n - step : step + 1;
        const TMavaPlaneReference& kb = Boundaries[static_cast<std::size_t>(k - 1)];
        const T3DPlane& kp = Working[static_cast<std::size_t>(k - 1)];
        if (!PlaneIsValid(kp) || kb.IsHull) continue;
        if (k == f && f != 3 && f != 4) continue;
        ClipPolygon(k, kp, f, polygon);
      }
      if (polygon.size() <= 2) continue;

      TFasterList<TMavaPolyMeshPoint> loop;
      for (const TFaceVertex& v : polygon) {
        TMavaPolyMeshPoint* taken = nullptr;
        if (v.Flags & 1) {
          double best = 0.25;
          for (TMavaPolyMeshPoint* p : onPlane) {
            const double d = Distance(p->Coordinate, v.P);
            if (d <= best) {
              best = d;
              taken = p;
              if (d == 0.0) break;
            }
          }
        }
        if (!taken) {
          double best = 0.001;
          for (TMavaPolyMeshPoint* p : facePoints) {
            if (std::fabs(DistanceToPlane(p->Coordinate, plane)) > OnPlane) continue;
            const double d = Distance(p->Coordinate, v.P);
            if (d < best) {
              best = d;
              taken = p;
            }
          }
        }
        if (!taken) {
          taken = mesh.AppendNewPoint(v.P);
          facePoints.push_back(taken);
        }
        if (loop.Count() == 0 || loop.Items(loop.Count() - 1) != taken) loop.Add(taken);
      }
      if (loop.Count() > 1 && loop.Items(loop.Count() - 1) == loop.Items(0)) loop.Delete(loop.Count() - 1);
      if (loop.Count() > 2) mesh.FillPointLoop(loop, true, true, PlaneTypeOfNormal(plane));
    }
  }
  mesh.InvalidatePointIndex();
  mesh.SetBuild(false);
}
