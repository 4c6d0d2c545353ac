// Moving control points without changing the net keeps the refined topology
// and recomputes only the positions. The result must be the very mesh a
// full refinement of the moved net gives, bit for bit, and any change of
// the net in between must fall back to a full refinement.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "HullRefineNets.h"
#include "geometry/MavaSpline.h"
#include "support/HullFixtures.h"
#include "support/RecordingDialogs.h"
#include "support/SubdivisionNetChecker.h"

namespace {

// Moves a few control points, each by its own offset.
void Move(TMavaSubdivisionSurface& S, double Amount) {
  const int n = S.NumberOfControlPoints();
  for (int k : {0, n / 2, n - 1}) {
    TMavaSubdivisionControlPoint* p = S.GetControlPoint(k);
    p->SetCoordinate({p->Coordinate.X + 0.1 * Amount, p->Coordinate.Y - 0.05 * Amount, p->Coordinate.Z + Amount});
  }
}

bool SameBits(const T3DCoordinate& A, const T3DCoordinate& B) { return std::memcmp(&A, &B, sizeof A) == 0; }

// Every refined point, its shading normal, the extents and the curves agree bit for bit.
void ExpectSameMesh(TMavaSubdivisionSurface& A, TMavaSubdivisionSurface& B) {
  ASSERT_EQ(A.NumberOfPoints(), B.NumberOfPoints());
  int differ = 0;
  for (int i = 0; i < A.NumberOfPoints(); ++i)
    differ += !SameBits(A.GetPoint(i)->Coordinate, B.GetPoint(i)->Coordinate) ||
              !SameBits(A.GetPoint(i)->GetNormal(), B.GetPoint(i)->GetNormal());
  EXPECT_EQ(differ, 0);
  EXPECT_TRUE(SameBits(A.GetMin(), B.GetMin()));
  EXPECT_TRUE(SameBits(A.GetMax(), B.GetMax()));
  for (int l = 0; l < A.NumberOfLayers(); ++l) {
    EXPECT_TRUE(SameBits(A.GetLayer(l)->Min, B.GetLayer(l)->Min));
    EXPECT_TRUE(SameBits(A.GetLayer(l)->Max, B.GetLayer(l)->Max));
  }
  ASSERT_EQ(A.NumberOfControlFaces(), B.NumberOfControlFaces());
  for (int f = 0; f < A.NumberOfControlFaces(); ++f) {
    EXPECT_TRUE(SameBits(A.GetControlFace(f)->Min, B.GetControlFace(f)->Min));
    EXPECT_TRUE(SameBits(A.GetControlFace(f)->Max, B.GetControlFace(f)->Max));
  }
  ASSERT_EQ(A.NumberOfControlCurves(), B.NumberOfControlCurves());
  for (int c = 0; c < A.NumberOfControlCurves(); ++c) {
    TMavaSpline& a = *A.GetControlCurve(c)->Curve;
    TMavaSpline& b = *B.GetControlCurve(c)->Curve;
    ASSERT_EQ(a.GetNumberOfPoints(), b.GetNumberOfPoints());
    for (int i = 0; i < a.GetNumberOfPoints(); ++i) EXPECT_TRUE(SameBits(a.GetPoint(i), b.GetPoint(i)));
  }
}

}  // namespace

TEST(HullPositions, MovesGiveTheMeshOfAFullRefinementBitForBit) {
  for (const auto& net : hullnets::Nets())
    for (bool limit : {true, false})
      for (int level = 1; level <= 4; ++level) {
        if (!limit && level != 3) continue;
        SCOPED_TRACE(std::string(net.Name) + (limit ? " limit " : " plain ") + std::to_string(level));
        auto moved = net.Make();
        moved->UseLimitPoints = limit;
        moved->SetSubdivisionLevel((std::uint8_t)level);
        moved->Rebuild();
        // The first rebuild after a move refines in full and keeps the record,
        // the following ones recompute positions only.
        Move(*moved, 0.3);
        moved->Rebuild();
        EXPECT_EQ(moved->PositionsOnlyUpdates(), 0u);
        Move(*moved, -0.7);
        Move(*moved, 0.25);
        EXPECT_FALSE(moved->GetBuild());
        moved->Rebuild();
        EXPECT_EQ(moved->PositionsOnlyUpdates(), 1u);
        EXPECT_TRUE(moved->GetBuild());
        EXPECT_EQ(NetProblems(*moved, {.CreasedBoundaries = true}), "");

        auto fresh = net.Make();
        fresh->UseLimitPoints = limit;
        fresh->SetSubdivisionLevel((std::uint8_t)level);
        Move(*fresh, 0.3);
        Move(*fresh, -0.7);
        Move(*fresh, 0.25);
        fresh->Rebuild();
        ExpectSameMesh(*moved, *fresh);
        EXPECT_EQ(hullnets::SavedBytes(*moved), hullnets::SavedBytes(*fresh));
      }
}

// A drag moves one control point after another; each update computes only
// the points the moved point reaches, and after every move the mesh is the
// very one a full refinement of the moved net gives.
TEST(HullPositions, DraggingSinglePointsGivesTheMeshOfAFullRefinementBitForBit) {
  struct TNet {
    const char* Name;
    std::function<std::unique_ptr<TMavaSubdivisionSurface>()> Make;
  };
  std::vector<TNet> nets = {{"creased-grid", hullnets::CreasedGrid}, {"placed", hullnets::GridWithPlacedCopy},
                            {"loose", hullnets::LooseEnds}};
  // A larger grid with a triangle row and a crease, so that one point is a
  // small part of the net.
  nets.push_back({"grid", [] {
                    auto s = TMavaSubdivisionSurface::Create();
                    auto g = AddQuadGrid(*s, 9, 7, 0.5, 0, 0, [](double x, double y) { return 0.1 * x * y; });
                    s->EdgeExists(g[11], g[12])->SetCrease(true);
                    s->EdgeExists(g[12], g[13])->SetCrease(true);
                    return s;
                  }});
  for (const TNet& net : nets)
    for (bool limit : {true, false})
      for (int level = 1; level <= 3; ++level) {
        SCOPED_TRACE(std::string(net.Name) + (limit ? " limit " : " plain ") + std::to_string(level));
        auto dragged = net.Make();
        dragged->UseLimitPoints = limit;
        dragged->SetSubdivisionLevel((std::uint8_t)level);
        dragged->Rebuild();
        const int n = dragged->NumberOfControlPoints();
        // Points in the middle, on the crease, on the boundary and a corner.
        std::vector<std::pair<int, T3DCoordinate>> moves;
        for (int k : {n / 2, 12 % n, 0, n - 1, n / 2, 1})
          moves.push_back({k, {0.01 * k, -0.02, 0.15 + 0.01 * (int)moves.size()}});
        auto apply = [](TMavaSubdivisionSurface& S, const std::pair<int, T3DCoordinate>& Move) {
          TMavaSubdivisionControlPoint* p = S.GetControlPoint(Move.first);
          p->SetCoordinate({p->Coordinate.X + Move.second.X, p->Coordinate.Y + Move.second.Y,
                            p->Coordinate.Z + Move.second.Z});
        };
        for (std::size_t m = 0; m < moves.size(); ++m) {
          apply(*dragged, moves[m]);
          dragged->Rebuild();
          auto fresh = net.Make();
          fresh->UseLimitPoints = limit;
          fresh->SetSubdivisionLevel((std::uint8_t)level);
          for (std::size_t k = 0; k <= m; ++k) apply(*fresh, moves[k]);
          fresh->Rebuild();
          ExpectSameMesh(*dragged, *fresh);
        }
        // The first move records, the second replays in full, the rest are local.
        EXPECT_EQ(dragged->PositionsOnlyUpdates(), moves.size() - 1);
        EXPECT_EQ(dragged->LocalPositionUpdates(), moves.size() - 2);
        EXPECT_EQ(NetProblems(*dragged, {.CreasedBoundaries = true}), "");
      }
}

// Edits that change the net while the topology is kept (some of them skip
// unbuilding because the surface is not built then) are noticed at Rebuild.
TEST(HullPositions, NetChangesAfterAMoveRefineInFull) {
  struct TCase {
    const char* Name;
    std::function<void(TMavaSubdivisionSurface&)> Edit;
  };
  const std::vector<TCase> cases = {
      {"crease", [](TMavaSubdivisionSurface& s) { s.GetControlEdge(s.NumberOfControlEdges() / 2)->SetCrease(true); }},
      {"delete face", [](TMavaSubdivisionSurface& s) { s.GetControlFace(1)->Delete(); }},
      {"corner", [](TMavaSubdivisionSurface& s) { s.GetControlPoint(7)->VertexType = SvCorner; }},
      {"level", [](TMavaSubdivisionSurface& s) { s.SetSubdivisionLevel(3); }},
      {"limit", [](TMavaSubdivisionSurface& s) { s.UseLimitPoints = false; }},
  };
  TDialogRecorder dialogs;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto edited = hullnets::CreasedGrid();
    edited->SetSubdivisionLevel(2);
    edited->Rebuild();
    Move(*edited, 0.2);
    edited->Rebuild();  // records
    Move(*edited, 0.1);
    c.Edit(*edited);
    edited->Rebuild();
    EXPECT_EQ(edited->PositionsOnlyUpdates(), 0u);
    EXPECT_EQ(NetProblems(*edited, {.CreasedBoundaries = true}), "");

    // Never built, but with the net checked as the first rebuild checked it.
    auto fresh = hullnets::CreasedGrid();
    fresh->SetSubdivisionLevel(2);
    fresh->SetBoundaryCreases(1, 1);
    Move(*fresh, 0.2);
    Move(*fresh, 0.1);
    c.Edit(*fresh);
    fresh->Rebuild();
    ExpectSameMesh(*edited, *fresh);
    // Later moves are positions only again.
    for (int i = 0; i < 2; ++i) {
      Move(*edited, 0.05);
      edited->Rebuild();
    }
    EXPECT_GE(edited->PositionsOnlyUpdates(), 1u);
    EXPECT_EQ(NetProblems(*edited, {.CreasedBoundaries = true}), "");
  }
}

// The sections cut after a positions-only update reuse the flat arrays of
// the kept topology with the coordinates read again: they must be the very
// sections of a full refinement of the moved net.
TEST(HullPositions, SectionsAfterAMoveAreThoseOfAFullRefinement) {
  auto cut = [](TMavaSubdivisionSurface& S) {
    std::vector<T3DPlane> planes;
    for (int i = 1; i < 8; ++i) {
      const double x = S.GetMin().X + (S.GetMax().X - S.GetMin().X) * i / 8.0;
      planes.push_back({1, 0, 0, -x});
    }
    std::vector<TFasterList<TMavaSpline>> sections;
    S.IntersectWithPlanes(planes, false, false, sections, nullptr);
    std::vector<T3DCoordinate> points;
    for (auto& list : sections) {
      for (int c = 0; c < list.Count(); ++c) {
        for (int i = 0; i < list.Items(c)->GetNumberOfPoints(); ++i) points.push_back(list.Items(c)->GetPoint(i));
        delete list.Items(c);
      }
      points.push_back({-1e300, 0, 0});  // separates the planes
    }
    return points;
  };
  for (const auto& net : hullnets::Nets()) {
    SCOPED_TRACE(net.Name);
    auto moved = net.Make();
    moved->SetSubdivisionLevel(3);
    moved->Rebuild();
    Move(*moved, 0.3);
    moved->Rebuild();  // records
    cut(*moved);       // the flat arrays are built now
    Move(*moved, -0.45);
    moved->Rebuild();
    ASSERT_EQ(moved->PositionsOnlyUpdates(), 1u);
    const std::vector<T3DCoordinate> after = cut(*moved);

    auto fresh = net.Make();
    fresh->SetSubdivisionLevel(3);
    Move(*fresh, 0.3);
    Move(*fresh, -0.45);
    fresh->Rebuild();
    const std::vector<T3DCoordinate> expected = cut(*fresh);
    ASSERT_EQ(after.size(), expected.size());
    EXPECT_GT(after.size(), 7u);
    int differ = 0;
    for (std::size_t i = 0; i < after.size(); ++i) differ += !SameBits(after[i], expected[i]);
    EXPECT_EQ(differ, 0);
  }
}
