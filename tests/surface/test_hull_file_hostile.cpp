// Hostile hull records: many faces or edges meeting at one point, and many
// copies of one face. Reading must stay near linear in the file's size; a
// read that searches a point's face or edge list per element takes minutes at
// these sizes in this build, so a generous time bound tells the two apart.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <cmath>
#include <functional>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "support/HullEditSupport.h"
#include "support/RecordingDialogs.h"
#include "support/SubdivisionNetChecker.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

using TIndexes = std::vector<std::int32_t>;

// The hull section of a current file: the cleared surface's layer, the given
// points (all regular, unselected), edges and faces (layer 0).
void WriteHull(TMavaFileBuffer& B, const std::vector<T3DCoordinate>& Points,
               const std::vector<std::pair<std::int32_t, std::int32_t>>& Edges, std::int32_t FaceCount,
               const std::function<TIndexes(std::int32_t)>& Face, const std::vector<TIndexes>& Curves = {}) {
  B.Version = fv1710;
  B.AddInteger(0);  // no layers: the cleared surface's layer stays
  B.AddInteger(0);
  B.AddInteger((std::int32_t)Points.size());
  for (const T3DCoordinate& p : Points) {
    B.AddCoordinate(p);
    B.AddByte(SvRegular);
    B.AddBoolean(false);
    B.AddBoolean(false);
  }
  B.AddInteger((std::int32_t)Edges.size());
  for (const auto& [s, t] : Edges) {
    B.AddInteger(s);
    B.AddInteger(t);
    B.AddBoolean(false);
    B.AddBoolean(false);
  }
  B.AddInteger((std::int32_t)Curves.size());
  for (const TIndexes& c : Curves) {
    B.AddInteger((std::int32_t)c.size());
    for (std::int32_t k : c) B.AddInteger(k);
    B.AddBoolean(true);
  }
  B.AddInteger(FaceCount);
  for (std::int32_t i = 0; i < FaceCount; ++i) {
    const TIndexes f = Face(i);
    B.AddByte((std::uint8_t)f.size());
    for (std::int32_t k : f) B.AddInteger(k);
    B.AddInteger(0);
    B.AddBoolean(false);
  }
  B.Rewind();
}

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

double SecondsToLoad(TMavaSubdivisionSurface& S, TMavaFileBuffer& B) {
  // Processor time of this thread, not wall time: a machine loaded by other
  // builds stretches the wall clock several times, never the work done.
  const double start = ThreadSeconds();
  S.LoadBinary(B);
  return ThreadSeconds() - start;
}

// Far above what a linear read needs here (well under a second), far below
// a quadratic one (minutes).
constexpr double kBoundSeconds = 10.0;

}  // namespace

TEST(HullFileHostile, ManyCopiesOfOneFaceReadAsOneFace) {
  TDialogRecorder rec;
  TMavaFileBuffer b;
  const TIndexes orders[] = {{0, 1, 2}, {2, 1, 0}, {1, 2, 0}, {0, 2, 1}};
  WriteHull(b, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1}, {1, 2}, {2, 0}}, 80000,
            [&](std::int32_t i) { return orders[i % 4]; });
  auto s = TMavaSubdivisionSurface::Create();
  const double seconds = SecondsToLoad(*s, b);
  EXPECT_LT(seconds, kBoundSeconds);
  EXPECT_FALSE(b.ReadError);
  ASSERT_EQ(s->NumberOfControlFaces(), 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s->GetControlPoint(i)->NumberOfFaces(), 1);
    EXPECT_EQ(s->GetControlEdge(i)->NumberOfFaces(), 1);
  }
  EXPECT_EQ(s->GetLayer(0)->NumberOfItems(), 1);
  EXPECT_EQ(rec.Count(), 0u);
  EXPECT_EQ(NetProblems(*s), "");
}

TEST(HullFileHostile, FanOfFacesWithoutEdgeRecordsAroundOnePoint) {
  // Every face shares point 0 and no edge is stored: each side is made on
  // reading, point 0 ends with as many edges and faces as the file has faces.
  TDialogRecorder rec;
  constexpr std::int32_t n = 80000;
  std::vector<T3DCoordinate> points{{0, 0, 0}};
  for (std::int32_t i = 0; i <= n; ++i) points.push_back({std::cos(i * 5e-5), std::sin(i * 5e-5), 0});
  TMavaFileBuffer b;
  WriteHull(b, points, {}, n, [](std::int32_t i) { return TIndexes{0, i + 1, i + 2}; });
  auto s = TMavaSubdivisionSurface::Create();
  EXPECT_LT(SecondsToLoad(*s, b), kBoundSeconds);
  EXPECT_EQ(s->NumberOfControlFaces(), n);
  EXPECT_EQ(s->GetControlPoint(0)->NumberOfFaces(), n);
  EXPECT_EQ(s->GetControlPoint(0)->NumberOfEdges(), n + 1);
  EXPECT_EQ(s->NumberOfControlEdges(), 2 * n + 1);
  // Inner spokes carry two faces, the rim and the two outer spokes one.
  EXPECT_EQ(s->ControlEdgeExists(s->GetControlPoint(0), s->GetControlPoint(5))->NumberOfFaces(), 2);
  EXPECT_EQ(s->ControlEdgeExists(s->GetControlPoint(0), s->GetControlPoint(1))->NumberOfFaces(), 1);
  ASSERT_EQ(rec.Count(), 1u);
  EXPECT_EQ(rec.Messages()[0].Text, "Could not find edge!");
}

TEST(HullFileHostile, StarOfEdgesAndRepeatedEdgeRecords) {
  constexpr std::int32_t n = 80000;
  std::vector<T3DCoordinate> points{{0, 0, 0}};
  std::vector<std::pair<std::int32_t, std::int32_t>> edges;
  for (std::int32_t i = 1; i <= n; ++i) {
    points.push_back({double(i), 0, 0});
    edges.push_back(i % 2 ? std::pair{0, i} : std::pair{i, 0});
  }
  edges.push_back({5, 0});  // a second record of one edge, reversed
  edges.push_back({7, 7});  // an edge from a point to itself
  TMavaFileBuffer b;
  WriteHull(b, points, edges, 0, nullptr);
  auto s = TMavaSubdivisionSurface::Create();
  EXPECT_LT(SecondsToLoad(*s, b), kBoundSeconds);
  EXPECT_EQ(s->NumberOfControlEdges(), n);
  EXPECT_EQ(s->GetControlPoint(0)->NumberOfEdges(), n);
  EXPECT_EQ(s->GetControlPoint(5)->NumberOfEdges(), 1);
}

TEST(HullFileHostile, DuplicateFacesAmongNormalOnesKeepTheFirst) {
  // A quad strip of three faces; the middle one is stored twice (the copy
  // with its points in another order) and the read keeps the first record.
  TDialogRecorder rec;
  TMavaFileBuffer b;
  const std::vector<TIndexes> faces = {{0, 1, 5, 4}, {1, 2, 6, 5}, {6, 5, 1, 2}, {2, 3, 7, 6}};
  std::vector<T3DCoordinate> points;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) points.push_back({double(x), double(y), 0});
  WriteHull(b, points, {{0, 1}, {1, 2}, {2, 3}, {4, 5}, {5, 6}, {6, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}}, 4,
            [&](std::int32_t i) { return faces[i]; });
  auto s = TMavaSubdivisionSurface::Create();
  s->LoadBinary(b);
  ASSERT_EQ(s->NumberOfControlFaces(), 3);
  EXPECT_EQ(s->GetControlFace(1)->GetPoint(0), s->GetControlPoint(1));
  EXPECT_EQ(s->GetControlFace(2)->GetPoint(0), s->GetControlPoint(2));
  EXPECT_EQ(s->ControlEdgeExists(s->GetControlPoint(1), s->GetControlPoint(5))->NumberOfFaces(), 2);
  EXPECT_EQ(NetProblems(*s), "");
  EXPECT_EQ(rec.Count(), 0u);
}

TEST(HullFileHostile, CurvesRunOnlyAlongTheirOwnEdges) {
  // A curve holds points that no edge joins, or runs along an edge that an
  // earlier curve holds, or names a point that does not exist. Read as
  // stored, such a curve keeps points that no edge of it leads to, and
  // deleting those points later leaves it holding destroyed points. The
  // reader keeps the runs along free edges as curves of their own.
  TDialogRecorder rec;
  TMavaFileBuffer b;
  std::vector<T3DCoordinate> points;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) points.push_back({double(x), double(y), 0});
  const std::vector<TIndexes> curves = {{0, 2}, {0, 1, 2}, {1, 2, 3, 7}, {4, -1, 5, 99, 6, 6, 5}};
  WriteHull(b, points, {{0, 1}, {1, 2}, {2, 3}, {4, 5}, {5, 6}, {6, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}}, 3,
            [](std::int32_t i) { return TIndexes{i, i + 1, i + 5, i + 4}; }, curves);
  auto s = TMavaSubdivisionSurface::Create();
  s->LoadBinary(b);
  EXPECT_FALSE(b.ReadError);
  s->SetBoundaryCreases(1, 1);  // the file's boundary edges are not creases
  EXPECT_EQ(EditProblems(*s), "");
  // {0, 1, 2} as stored; {2, 3, 7} after the edge 1-2 that the first holds;
  // {4, 5, 6} with the unknown points skipped, up to the repeated point.
  ASSERT_EQ(s->NumberOfControlCurves(), 3);
  const TIndexes expected[] = {{0, 1, 2}, {2, 3, 7}, {4, 5, 6}};
  for (int c = 0; c < 3; ++c) {
    TMavaSubdivisionControlCurve* curve = s->GetControlCurve(c);
    ASSERT_EQ(curve->NumberOfControlPoints(), (int)expected[c].size()) << c;
    for (int k = 0; k < curve->NumberOfControlPoints(); ++k)
      EXPECT_EQ(curve->GetControlPoint(k), s->GetControlPoint(expected[c][k])) << c;
    EXPECT_TRUE(curve->GetSelected());
  }
  // Deleting every point, one by one, leaves no curve behind that still
  // holds one of them.
  while (s->NumberOfControlPoints() > 0) {
    s->GetControlPoint(0)->Delete();
    ASSERT_EQ(EditProblems(*s), "");
  }
  EXPECT_EQ(s->NumberOfControlCurves(), 0);
}
