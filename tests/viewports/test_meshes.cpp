#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <QImage>

#include "drawing/MavaOpenGLBuffers.h"
#include "drawing/MavaOpenGLMesh.h"
#include "drawing/MavaTextureImages.h"
#include "drawing/MavaZSortTree.h"

namespace {

T3DCoordinate GeometricNormal(const TMavaOpenGLTriangleMesh& M, int T) {
  const T3DCoordinate a = M.Vertices[M.Indices[3 * T]].GetPosition(), b = M.Vertices[M.Indices[3 * T + 1]].GetPosition(),
                      c = M.Vertices[M.Indices[3 * T + 2]].GetPosition();
  return CrossProduct(SubtractPoints(b, a), SubtractPoints(c, a));
}

// Two triangles of a tilted quad off the centre plane, normals from the positions.
TMavaOpenGLTriangleMesh Quad() {
  TMavaOpenGLTriangleMesh m;
  const T3DCoordinate n{0, -0.6, 0.8};
  m.AddVertex({0, 1, 0}, n);
  m.AddVertex({2, 1, 0}, n);
  m.AddVertex({2, 3, 1.5}, n);
  m.AddVertex({0, 3, 1.5}, n);
  m.AddTriangle(0, 1, 2);
  m.AddTriangle(0, 2, 3);
  return m;
}

}  // namespace

TEST(OpenGLMesh, GrowsBy25AndDropsDegenerateTriangles) {
  TMavaOpenGLTriangleMesh m;
  EXPECT_EQ(m.Capacity(), 0);
  for (int k = 0; k < 26; ++k) {
    EXPECT_EQ(m.AddVertex({static_cast<double>(k), k * 0.5, 0}, {0, 0, 1}), static_cast<std::uint32_t>(k));
    EXPECT_EQ(m.Capacity(), k < 25 ? 25 : 50);
  }
  EXPECT_EQ(m.Count(), 26);
  EXPECT_EQ(m.Vertices.size(), 26u);

  m.AddVertex({0, 0, 0}, {0, 0, 1});  // 26: a copy of vertex 0's position
  struct TCase {
    std::uint32_t I1, I2, I3;
    bool Added;
  } cases[] = {
      {0, 1, 2, false},   // collinear: all on the line y = x / 2
      {0, 26, 3, false},  // two equal positions
      {0, 0, 3, false},   // one vertex twice
      {0, 1, 27, false},  // no vertex 27
      {0, 1, 0xFFFFFFFF, false},
      {1, 0, 26, false},  // 0 and 26 coincide
  };
  for (const TCase& t : cases) {
    m.AddTriangle(t.I1, t.I2, t.I3);
    EXPECT_EQ(m.IndexCount(), 0u) << t.I1 << " " << t.I2 << " " << t.I3;
  }
  m.Vertices[5].SetPosition(5, 9, 0);
  m.AddTriangle(4, 5, 6);
  EXPECT_EQ(m.IndexCount(), 3u);

  // Large meshes grow by half their capacity, not by 25 at a time.
  TMavaOpenGLTriangleMesh big;
  for (int k = 0; k < 100000; ++k) big.AddVertex({}, {});
  EXPECT_LT(big.Capacity(), 200000);
  EXPECT_GE(big.Capacity(), 100000);
}

TEST(OpenGLMesh, MirrorReflectsInTheCentrePlaneAndTwiceIsTheIdentity) {
  const TMavaOpenGLTriangleMesh original = Quad();
  TMavaOpenGLTriangleMesh m = Quad();
  m.Mirror();
  for (std::size_t v = 0; v < m.Vertices.size(); ++v) {
    EXPECT_EQ(m.Vertices[v].Position[1], -original.Vertices[v].Position[1]);
    EXPECT_EQ(m.Vertices[v].Normal[1], -original.Vertices[v].Normal[1]);
    EXPECT_EQ(m.Vertices[v].Position[0], original.Vertices[v].Position[0]);
  }
  // The winding turns with the reflection, so each face's geometric normal
  // is the reflection of the original one (still facing outwards).
  for (int t = 0; t < 2; ++t) {
    const T3DCoordinate a = GeometricNormal(original, t), b = GeometricNormal(m, t);
    EXPECT_NEAR(b.X, a.X, 1e-12);
    EXPECT_NEAR(b.Y, -a.Y, 1e-12);
    EXPECT_NEAR(b.Z, a.Z, 1e-12);
  }
  m.Mirror();
  EXPECT_EQ(m.Indices, original.Indices);
  for (std::size_t v = 0; v < m.Vertices.size(); ++v)
    EXPECT_EQ(0, std::memcmp(&m.Vertices[v], &original.Vertices[v], sizeof(TMavaOpenGLVertex)));

  TMavaOpenGLTriangleMesh empty;
  empty.Mirror();
  EXPECT_EQ(empty.IndexCount(), 0u);
}

TEST(OpenGLMesh, SortTrianglesFarthestFirst) {
  // Three triangles at x = 1, 5 and 3, seen from x = 0: drawn 5, 3, 1.
  TMavaOpenGLTriangleMesh m;
  for (double x : {1.0, 5.0, 3.0}) {
    const std::uint32_t a = m.AddVertex({x, 0, 0}, {1, 0, 0});
    m.AddVertex({x, 1, 0}, {1, 0, 0});
    m.AddVertex({x, 0, 1}, {1, 0, 0});
    m.AddTriangle(a + 2, a, a + 1);  // each keeps this index order
  }
  m.SortTriangles({0, 0.3, 0.3});
  EXPECT_EQ(m.Indices, (std::vector<std::uint32_t>{5, 3, 4, 8, 6, 7, 2, 0, 1}));
  m.SortTriangles({10, 0.3, 0.3});
  EXPECT_EQ(m.Indices, (std::vector<std::uint32_t>{2, 0, 1, 8, 6, 7, 5, 3, 4}));

  TMavaOpenGLTriangleMesh one = Quad();
  one.Indices.resize(3);
  one.SortTriangles({9, 9, 9});
  EXPECT_EQ(one.Indices, (std::vector<std::uint32_t>{0, 1, 2}));
  TMavaOpenGLTriangleMesh none;
  none.SortTriangles({1, 1, 1});
  EXPECT_TRUE(none.Indices.empty());
}

TEST(OpenGLMesh, AssignCopiesATriangleMeshAndEmptiesOnAnotherKind) {
  const TMavaOpenGLTriangleMesh source = Quad();
  TMavaOpenGLTriangleMesh m;
  m.Assign(source);
  EXPECT_EQ(m.Count(), 4);
  EXPECT_EQ(m.Capacity(), 4);
  EXPECT_EQ(m.Indices, source.Indices);
  EXPECT_EQ(m.Vertices[2].GetPosition().Z, 1.5);

  class TOtherMesh : public TMavaOpenGLMesh {
  public:
    void Assign(const TMavaOpenGLMesh&) override {}
    void Mirror() override {}
    void DrawIndexed(IMavaOpenGLViewport&) const override {}
    void SortTriangles(const T3DCoordinate&) override {}
  } other;
  m.Assign(other);
  EXPECT_EQ(m.Count(), 0);
  EXPECT_EQ(m.Capacity(), 0);
  EXPECT_EQ(m.IndexCount(), 0u);
}

TEST(DistanceList, GrowsBy25AndSortsByAscendingSquaredDistance) {
  TMavaZSortTree list;
  for (int k = 0; k < 26; ++k) DistanceListAdd(list, {static_cast<double>(k), 0, 0}, nullptr, k);
  EXPECT_EQ(list.Capacity, 50);
  EXPECT_EQ(list.Count, 26);
  DistanceListClear(list);
  EXPECT_EQ(list.Capacity, 0);
  EXPECT_TRUE(list.Items.empty());

  // Squared distances 4, 1, 9 sort to 1, 4, 9.
  DistanceListAdd(list, {2, 0, 0}, nullptr, 0);
  DistanceListAdd(list, {0, 1, 0}, nullptr, 1);
  DistanceListAdd(list, {0, 0, 3}, nullptr, 2);
  DistanceListSort(list, {0, 0, 0});
  EXPECT_EQ(list.Items[0].Tag, 1);
  EXPECT_EQ(list.Items[1].Tag, 0);
  EXPECT_EQ(list.Items[2].Tag, 2);
  EXPECT_EQ(list.Items[2].Distance, 9.0f);

  // Many items with repeated distances come out in order, none lost; the
  // capacity beyond Count is left alone.
  DistanceListClear(list);
  DistanceListSetCapacity(list, 5000);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pick(0, 40);
  for (int k = 0; k < 4000; ++k) DistanceListAdd(list, {static_cast<double>(pick(random)), 0, 0}, nullptr, k);
  DistanceListSort(list, {0, 0, 0});
  EXPECT_EQ(list.Capacity, 5000);
  std::vector<int> tags;
  for (int k = 0; k < list.Count; ++k) {
    if (k > 0) { EXPECT_LE(list.Items[k - 1].Distance, list.Items[k].Distance); }
    tags.push_back(list.Items[k].Tag);
  }
  std::sort(tags.begin(), tags.end());
  for (int k = 0; k < 4000; ++k) ASSERT_EQ(tags[k], k);
}

TEST(TextureImages, SixNamedPicturesDrawnByTheProgram) {
  for (std::string_view name : MavaTextureNames()) {
    SCOPED_TRACE(std::string(name));
    const QImage image = MavaTextureImage(name);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(256, 256));
    EXPECT_EQ(image.depth(), 24);
  }
  EXPECT_EQ(MavaTextureImage("Zebra"), MavaTextureImage("ZEBRA"));  // case does not matter
  EXPECT_TRUE(MavaTextureImage("BRONZE").isNull());

  // Zebra: 16 stripes of pure black and white with sharp edges.
  const QImage zebra = MavaTextureImage("zebra");
  int changes = 0;
  for (int x = 0; x < 256; ++x) {
    const QRgb p = zebra.pixel(x, 100);
    EXPECT_TRUE(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255));
    EXPECT_EQ(zebra.pixel(x, 3), p);  // the stripes run top to bottom
    if (x > 0 && p != zebra.pixel(x - 1, 100)) ++changes;
  }
  EXPECT_EQ(changes, 15);

  // Sphere maps: a bright sky over a dark ground; gold is yellower than silver.
  for (std::string_view name : {"ANGMAP", "GOLD", "METAL", "SILVER", "SKY"}) {
    const QImage map = MavaTextureImage(name);
    EXPECT_GT(qGray(map.pixel(128, 40)), qGray(map.pixel(128, 215))) << name;
  }
  const QRgb gold = MavaTextureImage("GOLD").pixel(128, 128), silver = MavaTextureImage("SILVER").pixel(128, 128);
  EXPECT_GT(qRed(gold) - qBlue(gold), 60);
  EXPECT_LT(std::abs(qRed(silver) - qBlue(silver)), 20);
}

TEST(GLBufferedMesh, RangesMergeWhenTheyTouchAndUpdatesMarkOnlyTheChangedRun) {
  std::vector<TMavaGLIndexRange> ranges;
  for (TMavaGLIndexRange r : {TMavaGLIndexRange{0, 6}, {6, 3}, {12, 3}, {15, 0}, {15, 6}}) AppendIndexRange(ranges, r);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].Count, 9u);
  EXPECT_EQ(ranges[1].First, 12u);
  EXPECT_EQ(ranges[1].Count, 9u);

  TMavaGLBufferedMesh mesh;
  mesh.Vertices.resize(10);
  mesh.Indices = {0, 1, 2, 7, 8, 9};
  mesh.Changed();
  EXPECT_TRUE(mesh.IndicesInRange());
  mesh.TakeUpload();
  EXPECT_FALSE(mesh.NeedsUpload());
  // Two vertices apart changed: the run between them goes up, nothing else.
  TMavaOpenGLVertices next = mesh.Vertices;
  next[3].SetPosition(1, 2, 3);
  next[6].Normal[2] = 1;
  EXPECT_TRUE(mesh.UpdateVertices(std::move(next)));
  EXPECT_EQ(mesh.DirtyFrom(), 3u);
  EXPECT_EQ(mesh.DirtyTo(), 7u);
  EXPECT_FALSE(mesh.IndicesDirty());
  EXPECT_EQ(mesh.Vertices[3].Position[2], 3.0f);
  // Nothing changed: nothing to send.
  mesh.TakeUpload();
  EXPECT_TRUE(mesh.UpdateVertices(TMavaOpenGLVertices(mesh.Vertices)));
  EXPECT_FALSE(mesh.NeedsUpload());
  // Another count is a new mesh; an index past the end is caught.
  EXPECT_FALSE(mesh.UpdateVertices(TMavaOpenGLVertices(5)));
  EXPECT_TRUE(mesh.IndicesDirty());
  EXPECT_FALSE(mesh.IndicesInRange());
}

// Scattered changes go up as short runs, those closer than the gap as one;
// marks across word boundaries and at the last vertex are kept, and an
// upload leaves nothing behind for the next.
TEST(GLBufferedMesh, ScatteredChangesGoUpAsRunsJoinedAcrossSmallGaps) {
  TMavaGLBufferedMesh mesh;
  mesh.Vertices.resize(300);
  mesh.Changed();
  EXPECT_EQ(mesh.DirtyRuns(0).size(), 1u);  // everything, as one run
  mesh.TakeUpload();
  EXPECT_TRUE(mesh.DirtyRuns(0).empty());
  using TRuns = std::vector<std::pair<std::size_t, std::size_t>>;
  auto runs = [&](std::size_t Gap) {
    TRuns out;
    for (const TMavaGLVertexRun& r : mesh.DirtyRuns(Gap)) out.emplace_back(r.From, r.To);
    return out;
  };
  for (const auto& [from, to] : {std::pair<std::size_t, std::size_t>{70, 71}, {5, 6}, {60, 70}, {120, 130}, {299, 300},
                                {63, 64}, {128, 200}})
    mesh.VerticesChanged(from, to);
  mesh.VerticesChanged(310, 320);  // past the end: nothing
  EXPECT_EQ(mesh.DirtyFrom(), 5u);
  EXPECT_EQ(mesh.DirtyTo(), 300u);
  EXPECT_EQ(runs(0), (TRuns{{5, 6}, {60, 71}, {120, 200}, {299, 300}}));
  EXPECT_EQ(runs(48), (TRuns{{5, 6}, {60, 71}, {120, 200}, {299, 300}}));
  EXPECT_EQ(runs(49), (TRuns{{5, 6}, {60, 200}, {299, 300}}));
  EXPECT_EQ(runs(54), (TRuns{{5, 200}, {299, 300}}));
  EXPECT_EQ(runs(1000), (TRuns{{5, 300}}));
  mesh.TakeUpload();
  EXPECT_FALSE(mesh.NeedsUpload());
  mesh.VerticesChanged(64, 65);
  EXPECT_EQ(runs(0), (TRuns{{64, 65}}));
  // Marks made for another vertex count say nothing about the new one:
  // the whole span goes up.
  mesh.TakeUpload();
  mesh.VerticesChanged(10, 11);
  mesh.Vertices.resize(400);
  mesh.VerticesChanged(350, 351);
  EXPECT_EQ(runs(0), (TRuns{{10, 351}}));
  mesh.TakeUpload();
  mesh.VerticesChanged(390, 400);
  EXPECT_EQ(runs(0), (TRuns{{390, 400}}));
}

// Marks given as words of bits leave what the same vertices marked one by
// one leave: the span, the runs, and the whole span after a new count;
// words naming vertices past the end mark only those before it.
TEST(GLBufferedMesh, VerticesMarkedByWordsAsMarkedOneByOne) {
  struct TCase {
    const char* Name;
    std::vector<TMavaGLVertexWord> Words;
    std::size_t Count;       // vertices when marked
    std::size_t MarkedFirst;  // a vertex marked one by one before (or none)
  };
  const TCase cases[] = {
      {"one word", {{1, 0b1011}}, 300, ~std::size_t(0)},
      {"words apart, empty words among them", {{0, 1}, {2, 0}, {3, std::uint64_t(1) << 63}, {4, 0xF0}}, 300, ~std::size_t(0)},
      {"after an earlier mark", {{2, 0x3}}, 300, 10},
      {"past the end", {{4, 0x3}, {5, ~std::uint64_t(0)}}, 300, ~std::size_t(0)},
      {"after marks for another count", {{1, 0x1}}, 300, 7},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMavaGLBufferedMesh byWords, oneByOne;
    for (TMavaGLBufferedMesh* m : {&byWords, &oneByOne}) {
      m->Vertices.resize(std::string(c.Name) == "after marks for another count" ? 200 : c.Count);
      m->TakeUpload();
      if (c.MarkedFirst != ~std::size_t(0)) m->VerticesChanged(c.MarkedFirst, c.MarkedFirst + 1);
      m->Vertices.resize(c.Count);
    }
    byWords.VerticesChanged(std::span<const TMavaGLVertexWord>(c.Words));
    for (const TMavaGLVertexWord& w : c.Words)
      for (int b = 0; b < 64; ++b)
        if ((w.Bits >> b & 1u) != 0) oneByOne.VerticesChanged(w.Word * 64u + b, w.Word * 64u + b + 1);
    EXPECT_EQ(byWords.DirtyFrom(), oneByOne.DirtyFrom());
    EXPECT_EQ(byWords.DirtyTo(), oneByOne.DirtyTo());
    for (const std::size_t gap : {0, 40}) {
      std::vector<std::pair<std::size_t, std::size_t>> a, b;
      for (const TMavaGLVertexRun& r : byWords.DirtyRuns(gap)) a.emplace_back(r.From, r.To);
      for (const TMavaGLVertexRun& r : oneByOne.DirtyRuns(gap)) b.emplace_back(r.From, r.To);
      EXPECT_EQ(a, b) << "gap " << gap;
    }
  }
}
