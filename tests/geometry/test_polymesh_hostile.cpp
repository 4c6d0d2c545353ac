// Hostile polygon mesh records: many copies of one face, many faces or edges
// at one point. Reading must stay near linear in the record's size; a read
// that searches a point's lists per element takes minutes at these sizes in
// this build, so a generous time bound tells the two apart.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaPolyMesh.h"

namespace {

using TIndexes = std::vector<std::int64_t>;

void WriteIndex(TMavaFileBuffer& B, int PointCount, std::int64_t Index) {
  if (PointCount <= 254)
    B.AddByte((std::uint8_t)Index);
  else if (PointCount >= 65535)
    B.AddInteger((std::int32_t)Index);
  else
    B.AddSmallInt((std::int16_t)(std::uint16_t)Index);
}

// A current mesh record of PointCount points on a line, the given edges and
// FaceCount faces (no flags).
void WriteMesh(TMavaFileBuffer& B, int PointCount, const std::vector<std::pair<std::int64_t, std::int64_t>>& Edges,
               int FaceCount, const std::function<TIndexes(int)>& Face) {
  B.Version = CurrentVersion;
  B.AddInteger(PointCount);
  for (int i = 0; i < PointCount; ++i) B.AddCoordinate(T3DCoordinate{double(i), double(i % 3), 0});
  B.AddInteger((std::int32_t)Edges.size());
  for (const auto& [a, b] : Edges) {
    WriteIndex(B, PointCount, a);
    WriteIndex(B, PointCount, b);
    B.AddBoolean(false);
  }
  B.AddInteger(FaceCount);
  B.AddInteger(0);
  B.AddInteger(0);
  for (int i = 0; i < FaceCount; ++i) {
    const TIndexes f = Face(i);
    B.AddByte((std::uint8_t)f.size());
    for (std::int64_t k : f) WriteIndex(B, PointCount, k);
  }
  B.Rewind();
}

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

double SecondsToLoad(TMavaPolyMesh& M, TMavaFileBuffer& B) {
  // Processor time of this thread, not wall time: a machine loaded by other
  // builds stretches the wall clock several times, never the work done.
  const double start = ThreadSeconds();
  M.LoadBinary(B);
  return ThreadSeconds() - start;
}

constexpr double kBoundSeconds = 10.0;

}  // namespace

// Copies in the same cyclic order are one face; the reversed order is its
// back, kept once.
TEST(PolyMeshRecordHostile, ManyCopiesOfOneFaceReadAsOneFaceEachWay) {
  const TIndexes orders[] = {{0, 1, 2}, {2, 1, 0}, {1, 2, 0}};
  TMavaFileBuffer b;
  WriteMesh(b, 3, {{0, 1}, {1, 2}, {2, 0}}, 160000, [&](int i) { return orders[i % 3]; });
  auto m = TMavaPolyMesh::Create();
  EXPECT_LT(SecondsToLoad(*m, b), kBoundSeconds);
  EXPECT_FALSE(b.ReadError);
  ASSERT_EQ(m->NumberOfFaces(), 2);
  EXPECT_EQ(m->NumberOfEdges(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(m->GetPoint(i)->NumberOfFaces(), 2);
    EXPECT_EQ(m->GetEdge(i)->NumberOfFaces(), 2);
  }
}

TEST(PolyMeshRecordHostile, StarOfUnusedEdgesIsDroppedInLinearTime) {
  // 80,000 edges that all end at point 0, no face: every edge is dropped.
  constexpr int n = 80000;
  std::vector<std::pair<std::int64_t, std::int64_t>> edges;
  for (int i = 1; i <= n; ++i) edges.push_back(i % 2 ? std::pair<std::int64_t, std::int64_t>{0, i} : std::pair<std::int64_t, std::int64_t>{i, 0});
  edges.push_back({0, 3});  // a second record of one edge
  TMavaFileBuffer b;
  WriteMesh(b, n + 1, edges, 0, nullptr);
  auto m = TMavaPolyMesh::Create();
  EXPECT_LT(SecondsToLoad(*m, b), kBoundSeconds);
  EXPECT_EQ(m->NumberOfEdges(), 0);
  EXPECT_EQ(m->GetPoint(0)->NumberOfEdges(), 0);
}

TEST(PolyMeshRecordHostile, FanAroundOnePointKeepsUsedEdgesOnly) {
  // Triangles (0, i, i + 1) with the spokes stored and the rim missing; one
  // spoke beyond the fan has no face and goes.
  constexpr int n = 60000;
  std::vector<std::pair<std::int64_t, std::int64_t>> edges;
  for (int i = 1; i <= n + 2; ++i) edges.push_back({0, i});
  TMavaFileBuffer b;
  WriteMesh(b, n + 3, edges, n, [](int i) { return TIndexes{0, i + 1, i + 2}; });
  auto m = TMavaPolyMesh::Create();
  EXPECT_LT(SecondsToLoad(*m, b), kBoundSeconds);
  EXPECT_EQ(m->NumberOfFaces(), n);
  EXPECT_EQ(m->NumberOfEdges(), 2 * n + 1);
  EXPECT_EQ(m->GetPoint(0)->NumberOfFaces(), n);
  EXPECT_EQ(m->GetPoint(0)->NumberOfEdges(), n + 1);
  EXPECT_EQ(m->GetPoint(n + 2)->NumberOfEdges(), 0);
  for (int i = 0; i < m->NumberOfEdges(); ++i) ASSERT_GT(m->GetEdge(i)->NumberOfFaces(), 0);
  EXPECT_EQ(m->FindEdge(m->GetPoint(0), m->GetPoint(5))->NumberOfFaces(), 2);
}
