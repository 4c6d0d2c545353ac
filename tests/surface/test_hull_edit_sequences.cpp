// Long chains of control-net edits, chosen by a seeded generator, on a few
// starting nets: every edit must leave a sound net (mutual registrations,
// creased boundaries, curves along their edges, selection lists in step,
// faces in live layers, a live or no active layer), a rebuilt surface must
// have a sound refined mesh, and what the model file keeps must come back
// unchanged through a save and a load (the undo of an edit).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <functional>
#include <random>
#include <string>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "support/HullEditSupport.h"
#include "support/HullFixtures.h"
#include "support/RecordingDialogs.h"
#include "support/SubdivisionNetChecker.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

using TPoint = TMavaSubdivisionControlPoint;
using TEdge = TMavaSubdivisionControlEdge;
using TFace = TMavaSubdivisionControlFace;
using TSurface = TMavaSubdivisionSurface;

std::vector<std::uint8_t> SaveBytes(TSurface& S) {
  TMavaFileBuffer b;
  b.Version = CurrentVersion;
  S.SaveBinary(b);
  return std::vector<std::uint8_t>(b.GetBytes(), b.GetBytes() + b.Size());
}

std::unique_ptr<TSurface> LoadBytes(const std::vector<std::uint8_t>& Bytes) {
  TMavaFileBuffer b;
  b.Version = CurrentVersion;
  if (!Bytes.empty()) b.AddData(Bytes.data(), (std::int64_t)Bytes.size());
  b.Rewind();
  auto s = TSurface::Create();
  s->LoadBinary(b);
  EXPECT_FALSE(b.ReadError);
  return s;
}

// What EditProblems does not look at: layers and curve points.
std::string MoreProblems(const TSurface& S) {
  std::string out;
  auto liveLayer = [&S](const TMavaSubdivisionLayer* L) {
    for (const auto& l : S.Layers)
      if (l.get() == L) return true;
    return false;
  };
  if (S.ActiveLayer && !liveLayer(S.ActiveLayer)) out += "the active layer is not a layer of the surface\n";
  for (const TFace* f : S.ControlFaces)
    if (!liveLayer(f->Layer)) out += "a face lies in a layer that is gone\n";
  for (const auto& l : S.Layers)
    for (const TFace* f : l->Items)
      if (S.ControlFaces.IndexOf(f) < 0 && S.PlacedFaces.IndexOf(f) < 0)
        out += "a layer lists a face that is not in the net\n";
  for (const TMavaSubdivisionControlCurve* c : S.ControlCurves)
    for (const TPoint* p : c->ControlPoints)
      if (S.ControlPoints.IndexOf(p) < 0) out += "a curve holds a point that is not in the net\n";
  for (const TMavaSubdivisionControlCurve* c : S.SelectedControlCurves)
    if (S.ControlCurves.IndexOf(c) < 0) out += "a selected curve is not in the net\n";
  return out;
}

// The nets the chains start from.
void CurvedGrid(TSurface& S) {
  AddQuadGrid(S, 5, 4, 1.0, 0.0, 0.2, [](double x, double y) { return 0.1 * x * x - 0.2 * y; });
}
void TwoLayerHull(TSurface& S) {
  // A half hull: a bottom and a side in two layers, the side symmetric,
  // meeting along a chine; a third layer holds a deck strip.
  TMavaSubdivisionLayer* bottom = S.ActiveLayer;
  TMavaSubdivisionLayer* side = S.AddNewLayer();
  side->SetSymmetric(true);
  TMavaSubdivisionLayer* deck = S.AddNewLayer();
  std::vector<TPoint*> b = AddQuadGrid(S, 4, 2, 1.0, 0.0, 0.0, [](double, double y) { return 0.25 * y; }, bottom);
  (void)b;
  // Side: from the chine (y = 2) up to z = 2.5, sharing the chine points.
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 2; ++k) {
      auto at = [&](int a, int h) {
        const double z = h == 0 ? 0.5 : 0.5 + h * 1.0;
        return S.AddControlPoint(T3DCoordinate{(double)a, 2.0 + 0.1 * h, z}, true, 1e-5);
      };
      S.AddControlFaceFromPoints({at(i, k), at(i + 1, k), at(i + 1, k + 1), at(i, k + 1)}, true, side);
    }
  for (int i = 0; i < 4; ++i) {
    auto at = [&](int a, int h) {
      return S.AddControlPoint(T3DCoordinate{(double)a, h == 0 ? 2.2 : 1.0, 2.5}, true, 1e-5);
    };
    S.AddControlFaceFromPoints({at(i, 0), at(i + 1, 0), at(i + 1, 1), at(i, 1)}, true, deck);
  }
  S.SetActiveLayer(side);
  S.InsertPlane(T3DPlane{1.0, 0.0, 0.0, -1.5}, true, false);
  S.ClearSelection();
}
void Cube(TSurface& S) {
  AddCube(S, 2.0);
  S.InsertPlane(T3DPlane{0.0, 0.0, 1.0, -0.7}, true, true);
  S.ClearSelection();
}

void BottomWithBulkhead(TSurface& S) {
  // A curved bottom with a bulkhead standing on one of its lines: the
  // edges there have three faces.
  std::vector<TPoint*> g = AddQuadGrid(S, 4, 3, 1.0, 0.0, 0.0, [](double x, double y) { return 0.05 * x * y; });
  TMavaSubdivisionLayer* bulkhead = S.AddNewLayer();
  for (int j = 0; j < 3; ++j) {
    TPoint* a = g[j * 5 + 2];
    TPoint* b = g[(j + 1) * 5 + 2];
    TPoint* a1 = S.AddControlPoint(AddPoints(a->Coordinate, T3DCoordinate{0, 0, 1}), true, 1e-5);
    TPoint* b1 = S.AddControlPoint(AddPoints(b->Coordinate, T3DCoordinate{0, 0, 1}), true, 1e-5);
    S.AddControlFaceFromPoints({a, b, b1, a1}, true, bulkhead);
  }
  S.ClearSelection();
}

template <class T>
T* Pick(const TFasterList<T>& L, std::mt19937& R) {
  if (L.Count() == 0) return nullptr;
  return L.Items((int)(R() % (unsigned)L.Count()));
}

std::vector<TEdge*> BoundaryEdges(const TSurface& S) {
  std::vector<TEdge*> out;
  for (TEdge* e : S.ControlEdges)
    if (e->NumberOfFaces() == 1) out.push_back(e);
  return out;
}

// One edit, named for failure messages; false when it found nothing to do.
struct TEdit {
  const char* Name;
  std::function<void(TSurface&, std::mt19937&)> Apply;
};

std::vector<TEdit> Edits() {
  return {
      {"collapse point",
       [](TSurface& S, std::mt19937& R) {
         if (TPoint* p = Pick(S.ControlPoints, R)) p->Collapse(R() % 2);
       }},
      {"collapse edge",
       [](TSurface& S, std::mt19937& R) {
         if (TEdge* e = Pick(S.ControlEdges, R)) e->Collapse(R() % 2);
       }},
      {"insert point",
       [](TSurface& S, std::mt19937& R) {
         if (TEdge* e = Pick(S.ControlEdges, R))
           e->InsertControlPoint(ScalePoint(0.5, AddPoints(e->StartPoint->Coordinate, e->EndPoint->Coordinate)),
                                 R() % 2);
       }},
      {"insert edge",
       [](TSurface& S, std::mt19937& R) {
         TFace* f = Pick(S.ControlFaces, R);
         if (!f || f->NumberOfPoints() < 4) return;
         const int n = f->NumberOfPoints();
         const int i = (int)(R() % (unsigned)n);
         const int j = (i + 2 + (int)(R() % (unsigned)(n - 3))) % n;
         bool split = false;
         f->InsertEdge(static_cast<TPoint*>(f->Points()[i]), static_cast<TPoint*>(f->Points()[j]), R() % 2, split);
       }},
      {"delete point",
       [](TSurface& S, std::mt19937& R) {
         if (TPoint* p = Pick(S.ControlPoints, R)) p->Delete();
       }},
      {"delete edge",
       [](TSurface& S, std::mt19937& R) {
         if (TEdge* e = Pick(S.ControlEdges, R)) e->Delete();
       }},
      {"delete face",
       [](TSurface& S, std::mt19937& R) {
         if (TFace* f = Pick(S.ControlFaces, R)) f->Delete();
       }},
      {"lock point",
       [](TSurface& S, std::mt19937& R) {
         if (TPoint* p = Pick(S.ControlPoints, R)) p->SetLocked(!p->Locked);
       }},
      {"extrude edges",
       [](TSurface& S, std::mt19937& R) {
         TFasterList<TEdge> list;
         for (TEdge* e : BoundaryEdges(S))
           if (R() % 3 == 0) list.Add(e);
         S.ExtrudeEdges(list, T3DCoordinate{0.1, 0.3, 0.5});
       }},
      {"extrude edges curved",
       [](TSurface& S, std::mt19937& R) {
         TFasterList<TEdge> list;
         for (TEdge* e : BoundaryEdges(S))
           if (R() % 3 == 0) list.Add(e);
         S.ExtrudeEdgesCurved(list, 1 + (int)(R() % 3), (R() % 2) ? 0.0 : 15.0);
       }},
      {"insert plane",
       [](TSurface& S, std::mt19937& R) {
         const double d = 0.3 + 0.1 * (double)(R() % 30);
         const int axis = (int)(R() % 3);
         T3DPlane plane{axis == 0 ? 1.0 : 0.0, axis == 1 ? 1.0 : 0.0, axis == 2 ? 1.0 : 0.0, -d};
         S.InsertPlane(plane, R() % 2, R() % 2);
       }},
      {"select and delete",
       [](TSurface& S, std::mt19937& R) {
         for (int k = 0; k < 3; ++k) {
           if (TPoint* p = Pick(S.ControlPoints, R); p && R() % 2) p->SetSelected(true);
           if (TEdge* e = Pick(S.ControlEdges, R); e && R() % 2) e->SetSelected(true);
           if (TFace* f = Pick(S.ControlFaces, R); f && R() % 2) f->SetSelected(true);
           if (auto* c = Pick(S.ControlCurves, R); c && R() % 2) c->SetSelected(true);
         }
         S.DeleteSelected();
       }},
      {"select points and connect",
       [](TSurface& S, std::mt19937& R) {
         TFace* f = Pick(S.ControlFaces, R);
         if (!f) return;
         for (TMavasubdivisionPoint* p : f->Points())
           if (R() % 2) static_cast<TPoint*>(p)->SetSelected(true);
         S.ConnectSelectedPoints(R() % 2);
       }},
      {"delete curve",
       [](TSurface& S, std::mt19937& R) {
         if (auto* c = Pick(S.ControlCurves, R)) c->Delete();
       }},
      {"new layer",
       [](TSurface& S, std::mt19937& R) {
         TMavaSubdivisionLayer* l = S.AddNewLayer();
         for (TFace* f : S.ControlFaces)
           if (R() % 4 == 0) l->AddControlFace(f);
       }},
      {"delete layer",
       [](TSurface& S, std::mt19937& R) {
         if (S.NumberOfLayers() < 2) return;
         TMavaSubdivisionLayer* l = S.GetLayer((int)(R() % (unsigned)S.NumberOfLayers()));
         l->Delete();
         if (!S.ActiveLayer) S.SetActiveLayer(S.GetLayer(0));
       }},
      {"subdivide control net",
       [](TSurface& S, std::mt19937&) {
         if (S.NumberOfControlFaces() > 60) return;
         S.SubdivideControlNet();
       }},
      {"remove double points",
       [](TSurface& S, std::mt19937& R) {
         if (TFace* f = Pick(S.ControlFaces, R)) f->RemoveDoublePoints();
       }},
      {"crease",
       [](TSurface& S, std::mt19937& R) {
         if (TEdge* e = Pick(S.ControlEdges, R); e && e->NumberOfFaces() == 2) e->SetCrease(!e->Crease);
       }},
      {"flip face",
       [](TSurface& S, std::mt19937& R) {
         if (TFace* f = Pick(S.ControlFaces, R)) f->FlipNormal();
       }},
      {"add face by coordinates",
       [](TSurface& S, std::mt19937& R) {
         TPoint* a = Pick(S.ControlPoints, R);
         TPoint* b = Pick(S.ControlPoints, R);
         if (!a || !b) return;
         const T3DCoordinate c = AddPoints(a->Coordinate, T3DCoordinate{0.3, 0.7, 0.2});
         // As importers do: the face goes to a layer, and its open edges
         // become creases.
         if (TFace* f = S.AddControlFace({a->Coordinate, b->Coordinate, c})) {
           f->SetLayer(S.GetLayer(0));
           S.SetBoundaryCreases(1, 1);
         }
       }},
      {"import grid",
       [](TSurface& S, std::mt19937& R) {
         TMavaCoordinateGrid g(3, TMavaCoordinateArray(4));
         const double x0 = (double)(R() % 4);
         for (int r = 0; r < 3; ++r)
           for (int c = 0; c < 4; ++c) g[r][c] = T3DCoordinate{x0 + c, 0.5 * r, 3.0 - 0.5 * r};
         TMavaSubdivisionGrid grid;
         S.ImportGrid(grid, g, 4, 3, nullptr, R() % 2, false, true, {2}, {1}, 1, R() % 2, R() % 2);
       }},
      {"place a copy of a layer and remove it",
       [](TSurface& S, std::mt19937& R) {
         // As a loading condition does: the copy lives until it is removed,
         // with no edit in between, and leaves the net as it was.
         TMavaSubdivisionLayer* source = S.GetLayer((int)(R() % (unsigned)S.NumberOfLayers()));
         if (source->NumberOfItems() == 0) return;
         S.Rebuild();
         const std::string before = NetSnapshot(S);
         TMavaSubdivisionLayer* active = S.ActiveLayer;
         TMavaSubdivisionLayer* target = S.AddNewLayer();
         // (Its area counts both sides when the source's does.)
         target->SetSymmetric(source->GetSymmetric());
         source->CopyTransformed(*target, {1, 0, 0}, {0, 0, 5}, {0, 0, 30});
         target->CalculateSurfaceExtents();
         ASSERT_EQ(CheckRefinedMesh(S), std::vector<std::string>{});
         TMavaLayerProperties a, b;
         source->CalculateProperties(a, {});
         target->CalculateProperties(b, {});
         EXPECT_NEAR(a.Area, b.Area, 1e-9 * (1.0 + a.Area));
         target->DeleteGeometry();
         target->Delete();
         S.SetActiveLayer(active);
         EXPECT_EQ(NetSnapshot(S), before);
       }},
      {"intersect layers",
       [](TSurface& S, std::mt19937& R) {
         if (S.NumberOfLayers() < 2) return;
         TMavaSubdivisionLayer* a = S.GetLayer((int)(R() % (unsigned)S.NumberOfLayers()));
         TMavaSubdivisionLayer* b = S.GetLayer((int)(R() % (unsigned)S.NumberOfLayers()));
         if (a != b) a->IntersectLayer(b);
       }},
      {"rebuild",
       [](TSurface& S, std::mt19937&) {
         S.SetBuild(false);
         S.Rebuild();
       }},
  };
}

void RunChains(void (*Start)(TSurface&), const char* StartName) {
  TDialogRecorder dialogs;
  const std::vector<TEdit> edits = Edits();
  // ORLAVO_EDIT_SEEDS runs more chains than the few of a normal test run.
  const unsigned seeds = getenv("ORLAVO_EDIT_SEEDS") ? (unsigned)atoi(getenv("ORLAVO_EDIT_SEEDS")) : 5u;
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    std::mt19937 random(seed);
    auto s = TSurface::Create();
    Start(*s);
    ASSERT_EQ(EditProblems(*s) + MoreProblems(*s), "") << StartName;
    for (int step = 0; step < 40; ++step) {
      for (int k = 0; k < 4; ++k) dialogs.Answer(mrYes);
      const TEdit& edit = edits[random() % edits.size()];
      const std::vector<std::uint8_t> before = SaveBytes(*s);
      edit.Apply(*s, random);
      const std::string where = std::string(StartName) + ", seed " + std::to_string(seed) + ", step " +
                                std::to_string(step) + ": " + edit.Name;
      ASSERT_EQ(EditProblems(*s) + MoreProblems(*s), "") << where;
      if (s->HasRefinedFaces()) {
        s->Rebuild();
        ASSERT_EQ(CheckRefinedMesh(*s), std::vector<std::string>{}) << where;
      }
      // Undo: the snapshot taken before the edit gives back the same net.
      auto undone = LoadBytes(before);
      ASSERT_EQ(EditProblems(*undone) + MoreProblems(*undone), "") << where << " (undo)";
      ASSERT_EQ(SaveBytes(*undone), before) << where << " (undo)";
      if (s->NumberOfControlFaces() == 0) break;
    }
  }
}

}  // namespace

TEST(HullEditSequences, CurvedGridStaysSound) { RunChains(CurvedGrid, "curved grid"); }
TEST(HullEditSequences, LayeredHullStaysSound) { RunChains(TwoLayerHull, "layered hull"); }
TEST(HullEditSequences, CubeStaysSound) { RunChains(Cube, "cube"); }

// Edits of the drawing board mixed with moves of control points: moves
// recompute only the positions on the kept topology (a replay), every
// other edit refines in full. After each edit the net is checked; a
// surface whose last update was a replay must hold the very points a full
// refinement of the same net gives; the saved net read back refines to
// the same surface; an undo (the snapshot before the edit read into the
// surface) gives back the bytes of that snapshot; and control points on the centre plane that no move
// touched stay on it when they lie on an open edge along it.
namespace {

// Moves a few control points, each rebuilt after its move, as a drag does.
void DragPoints(TSurface& S, std::mt19937& R) {
  if (S.NumberOfControlPoints() == 0) return;
  std::uniform_real_distribution<double> d(-0.3, 0.3);
  TPoint* p = Pick(S.ControlPoints, R);
  const int steps = 1 + (int)(R() % 4);
  for (int k = 0; k < steps; ++k) {
    if (R() % 3 == 0) p = Pick(S.ControlPoints, R);
    p->SetCoordinate(AddPoints(p->Coordinate, T3DCoordinate{d(R), d(R), d(R)}));
    S.Rebuild();
  }
}

std::vector<TEdit> DrawingBoardEdits() {
  std::vector<TEdit> edits = Edits();
  const std::vector<TEdit> more = {
      {"drag points", DragPoints},
      {"drag points", DragPoints},
      {"drag points", DragPoints},
      {"toggle a corner",
       [](TSurface& S, std::mt19937& R) {
         TPoint* p = Pick(S.ControlPoints, R);
         if (!p || p->NumberOfFaces() < 2) return;
         // As the point's property does: a corner back to what its creases make it.
         if (p->VertexType == SvCorner) {
           int creases = 0;
           for (const TMavaSubdivisionEdge* e : p->Edges()) creases += e->Crease;
           p->VertexType = creases == 0 ? SvRegular : creases == 1 ? SvDart : creases == 2 ? SvCrease : SvCorner;
         } else {
           p->VertexType = SvCorner;
         }
         S.SetBuild(false);
       }},
      {"toggle a boundary crease",
       [](TSurface& S, std::mt19937& R) {
         // A boundary edge stays a crease whatever is asked.
         const std::vector<TEdge*> open = BoundaryEdges(S);
         if (open.empty()) return;
         TEdge* e = open[R() % open.size()];
         e->SetCrease(false);
         EXPECT_TRUE(e->Crease);
       }},
      {"move faces to another layer",
       [](TSurface& S, std::mt19937& R) {
         TMavaSubdivisionLayer* to = S.GetLayer((int)(R() % (unsigned)S.NumberOfLayers()));
         for (TFace* f : std::vector<TFace*>(S.ControlFaces.begin(), S.ControlFaces.end()))
           if (R() % 3 == 0) f->SetLayer(to);
         S.SetBuild(false);
       }},
      {"toggle symmetry",
       [](TSurface& S, std::mt19937& R) {
         TMavaSubdivisionLayer* l = S.GetLayer((int)(R() % (unsigned)S.NumberOfLayers()));
         l->SetSymmetric(!l->GetSymmetric());
       }},
      {"level and limit points",
       [](TSurface& S, std::mt19937& R) {
         S.SetSubdivisionLevel((std::uint8_t)(1 + R() % 2));
         if (R() % 4 == 0) {
           S.UseLimitPoints = !S.UseLimitPoints;
           S.SetBuild(false);
         }
       }},
  };
  edits.insert(edits.end(), more.begin(), more.end());
  return edits;
}

// Control points whose kind no longer follows their crease edges (a
// corner may be set by hand; any other kind is what the creases make it).
std::string StaleVertexTypes(const TSurface& S) {
  std::string out;
  for (const TPoint* p : S.ControlPoints) {
    if (p->NumberOfFaces() == 0 || p->VertexType == SvCorner) continue;
    int creases = 0;
    for (const TMavaSubdivisionEdge* e : p->Edges()) creases += e->Crease;
    const TMavaVertexType want = creases == 0 ? SvRegular : creases == 1 ? SvDart : creases == 2 ? SvCrease : SvCorner;
    if (p->VertexType != want)
      out += "point#" + std::to_string(p->Serial) + " is of kind " + std::to_string(p->VertexType) + " with " +
             std::to_string(creases) + " creases\n";
  }
  return out;
}

bool SameCoordinateBits(const T3DCoordinate& A, const T3DCoordinate& B) { return std::memcmp(&A, &B, sizeof A) == 0; }

void RunDrawingBoardChains(void (*Start)(TSurface&), const char* StartName) {
  TDialogRecorder dialogs;
  const std::vector<TEdit> edits = DrawingBoardEdits();
  const unsigned seeds = getenv("ORLAVO_EDIT_SEEDS") ? (unsigned)atoi(getenv("ORLAVO_EDIT_SEEDS")) : 4u;
  std::uint64_t replays = 0;
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    std::mt19937 random(1000 + seed);
    auto s = TSurface::Create();
    Start(*s);
    s->SetSubdivisionLevel((std::uint8_t)(1 + seed % 2));
    s->Rebuild();
    for (int step = 0; step < 30; ++step) {
      for (int k = 0; k < 4; ++k) dialogs.Answer(mrYes);
      const TEdit& edit = edits[random() % edits.size()];
      const std::string where = std::string(StartName) + ", seed " + std::to_string(seed) + ", step " +
                                std::to_string(step) + ": " + edit.Name;
      std::set<std::uint64_t> onCentrePlane;
      // Points of the open edge along the centre plane (the keel of a half hull).
      for (const TPoint* p : s->ControlPoints)
        if (p->Coordinate.Y == 0.0)
          for (const TMavaSubdivisionEdge* e : p->Edges())
            if (e->NumberOfFaces() == 1 && e->StartPoint->Coordinate.Y == 0.0 && e->EndPoint->Coordinate.Y == 0.0)
              onCentrePlane.insert(p->Serial);
      const std::uint64_t before = s->PositionsOnlyUpdates();
      const std::vector<std::uint8_t> beforeBytes = SaveBytes(*s);
      edit.Apply(*s, random);
      ASSERT_EQ(EditProblems(*s) + MoreProblems(*s), "") << where;
      if (random() % 6 == 0) {
        // Undo, as the model does it: the snapshot read into the same
        // surface, which keeps its levels.
        const std::uint8_t level = s->SubdivisionLevel;
        const bool limit = s->UseLimitPoints;
        s->Clear();
        TMavaFileBuffer b;
        b.Version = CurrentVersion;
        b.AddData(beforeBytes.data(), (std::int64_t)beforeBytes.size());
        b.Rewind();
        s->LoadBinary(b);
        ASSERT_FALSE(b.ReadError) << where;
        s->SetSubdivisionLevel(level);
        s->UseLimitPoints = limit;
        ASSERT_EQ(EditProblems(*s) + MoreProblems(*s), "") << where << " (undone)";
        ASSERT_EQ(SaveBytes(*s), beforeBytes) << where << " (undone)";
        continue;
      }
      if (std::strcmp(edit.Name, "drag points") != 0)
        for (const TPoint* p : s->ControlPoints)
          if (onCentrePlane.count(p->Serial)) {
            // Where the point went and what its edges lead to.
            std::string around;
            for (const TMavaSubdivisionEdge* e : p->Edges()) {
              const TMavasubdivisionPoint* q = e->StartPoint == p ? e->EndPoint : e->StartPoint;
              around += " edge of " + std::to_string(e->NumberOfFaces()) + " faces" + (e->Crease ? " (crease)" : "") +
                        " to y " + std::to_string(q->Coordinate.Y) + ";";
            }
            ASSERT_EQ(p->Coordinate.Y, 0.0) << where << ": left the centre plane (kind " << (int)p->VertexType
                                            << ", " << p->NumberOfFaces() << " faces;" << around << ")";
          }
      if (!s->HasRefinedFaces()) break;
      s->Rebuild();
      ASSERT_TRUE(s->GetBuild()) << where;
      EXPECT_EQ(StaleVertexTypes(*s), "") << where;
      ASSERT_EQ(CheckRefinedMesh(*s), std::vector<std::string>{}) << where;
      std::vector<T3DCoordinate> kept;
      for (const TMavasubdivisionPoint* p : s->Points) kept.push_back(p->Coordinate);
      if (s->PositionsOnlyUpdates() != before) {
        // The replay against a full refinement of the same net.
        ++replays;
        s->SetBuild(false);
        s->Rebuild();
        ASSERT_EQ(s->NumberOfPoints(), (int)kept.size()) << where;
        int differ = 0;
        for (int i = 0; i < s->NumberOfPoints(); ++i) differ += !SameCoordinateBits(s->GetPoint(i)->Coordinate, kept[i]);
        ASSERT_EQ(differ, 0) << where << ": replayed points differ from a full refinement";
      }
      // The saved net, read back, refines to the same surface (the sums
      // may meet their terms in another order: within rounding).
      const std::vector<std::uint8_t> bytes = SaveBytes(*s);
      auto loaded = LoadBytes(bytes);
      ASSERT_EQ(SaveBytes(*loaded), bytes) << where;
      loaded->SetSubdivisionLevel(s->SubdivisionLevel);
      loaded->UseLimitPoints = s->UseLimitPoints;
      loaded->Rebuild();
      ASSERT_EQ(loaded->NumberOfPoints(), s->NumberOfPoints()) << where;
      ASSERT_EQ(loaded->NumberOfFaces(), s->NumberOfFaces()) << where;
      double worst = 0.0;
      for (int i = 0; i < s->NumberOfPoints(); ++i)
        worst = std::max(worst, Distance3D(loaded->GetPoint(i)->Coordinate, s->GetPoint(i)->Coordinate));
      ASSERT_LT(worst, 1e-9) << where << ": the saved net refines to another surface";
    }
  }
  EXPECT_GT(replays, 0u) << StartName;
}

}  // namespace

TEST(HullEditSequences, DrawingBoardChainsOnTheCurvedGrid) { RunDrawingBoardChains(CurvedGrid, "curved grid"); }
TEST(HullEditSequences, DrawingBoardChainsOnTheLayeredHull) { RunDrawingBoardChains(TwoLayerHull, "layered hull"); }
TEST(HullEditSequences, DrawingBoardChainsOnTheCube) { RunDrawingBoardChains(Cube, "cube"); }
TEST(HullEditSequences, DrawingBoardChainsOnABottomWithABulkhead) {
  RunDrawingBoardChains(BottomWithBulkhead, "bottom with a bulkhead");
}
