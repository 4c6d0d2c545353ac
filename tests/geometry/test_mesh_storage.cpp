// The storage under polygon-mesh elements: the adjacency lists that keep
// their first few handles inside the element, the pool that hands out the
// elements and names them by 32-bit handles. A fault here corrupts every
// mesh, so the list is checked against std::vector under random edits, the
// pool for blocks that overlap, slabs that are not given back, handles that
// outlive a slab's reuse, blocks freed on another thread and a derived
// element of another size, and the mesh for points of very high valence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "geometry/MavaElementPool.h"
#include "geometry/MavaMeshRefList.h"
#include "geometry/MavaPolyMesh.h"

namespace {

struct TItem {
  int Value;
};

template <int N>
void RandomEditsMatchVector(unsigned Seed) {
  // The lists hold handles, so their items must come from a pool.
  TMavaElementPool pool(sizeof(TItem));
  std::vector<TItem*> items;
  for (int i = 0; i < 40; ++i) items.push_back(new (pool.Allocate()) TItem{i});
  TMavaMeshRefList<TItem, N> list;
  std::vector<TItem*> model;
  std::mt19937 rng(Seed);
  auto pick = [&](int Count) { return static_cast<int>(rng() % static_cast<unsigned>(Count)); };
  for (int step = 0; step < 3000; ++step) {
    TItem* item = items[static_cast<std::size_t>(pick(40))];
    switch (pick(8)) {
      case 0:
      case 1:
      case 2:
        list.Add(item);
        model.push_back(item);
        break;
      case 3: {
        const int at = pick(static_cast<int>(model.size()) + 1);
        list.Insert(at, item);
        model.insert(model.begin() + at, item);
        break;
      }
      case 4:
        if (!model.empty()) {
          const int at = pick(static_cast<int>(model.size()));
          list.Delete(at);
          model.erase(model.begin() + at);
        }
        break;
      case 5: {
        list.Remove(item);
        const auto last = std::find(model.rbegin(), model.rend(), item);
        if (last != model.rend()) model.erase(std::next(last).base());
        break;
      }
      case 6:
        if (pick(20) == 0) {
          list.Clear();
          model.clear();
        } else if (pick(2) == 0) {
          list.SetCapacity(static_cast<int>(model.size()) + pick(10));
        }
        break;
      default:
        if (model.size() > 1) {
          const int i = pick(static_cast<int>(model.size())), j = pick(static_cast<int>(model.size()));
          list.Exchange(i, j);
          std::swap(model[static_cast<std::size_t>(i)], model[static_cast<std::size_t>(j)]);
        }
    }
    ASSERT_EQ(list.Count(), static_cast<int>(model.size())) << "step " << step;
    ASSERT_GE(list.Capacity(), list.Count());
    ASSERT_TRUE(std::equal(list.begin(), list.end(), model.begin(), model.end())) << "step " << step;
    ASSERT_EQ(list.IndexOf(item), [&] {
      const auto it = std::find(model.begin(), model.end(), item);
      return it == model.end() ? -1 : static_cast<int>(it - model.begin());
    }());
    ASSERT_EQ(list.Items(list.Count()), nullptr);
    ASSERT_EQ(list.Items(-1), nullptr);
  }
  list.Clear();
  for (TItem* item : items) pool.Free(item);
}

}  // namespace

TEST(MeshRefList, RandomEditsAcrossTheInlineLimitMatchVector) {
  // Without inline room, with an edge's two and a quad's four.
  RandomEditsMatchVector<0>(1);
  RandomEditsMatchVector<2>(2);
  RandomEditsMatchVector<4>(3);
}

TEST(ElementPool, BlocksAreDistinctAndSlabsGoBack) {
  TMavaElementPool pool(88);
  EXPECT_EQ(pool.BlockSize(), 88u);
  const std::size_t perSlab = (TMavaElementPool::SlabBytes - 64) / 88;
  std::vector<unsigned char*> blocks;
  for (std::size_t i = 0; i < 3 * perSlab + 5; ++i) {
    auto* b = static_cast<unsigned char*>(pool.Allocate());
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(b) % 8, 0u);
    std::memset(b, static_cast<int>(i & 0xff), 88);
    blocks.push_back(b);
  }
  EXPECT_EQ(pool.SlabCount(), 4u);
  // No block overlaps another: every pattern survived the later writes.
  for (std::size_t i = 0; i < blocks.size(); ++i)
    for (int k = 0; k < 88; ++k) ASSERT_EQ(blocks[i][k], static_cast<unsigned char>(i & 0xff)) << i;
  std::mt19937 rng(7);
  std::shuffle(blocks.begin(), blocks.end(), rng);
  // Half given back and taken again: the freed blocks are reused.
  const std::set<unsigned char*> freed(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(blocks.size() / 2));
  for (unsigned char* b : freed) pool.Free(b);
  for (std::size_t i = 0; i < freed.size(); ++i) EXPECT_TRUE(freed.count(static_cast<unsigned char*>(pool.Allocate())));
  EXPECT_EQ(pool.SlabCount(), 4u);
  for (unsigned char* b : blocks) pool.Free(b);
  // Everything back: one empty slab is kept, the rest returned to the heap.
  EXPECT_EQ(pool.SlabCount(), 1u);
}

TEST(ElementPool, MeshBuiltOnOneThreadDeletedOnAnother) {
  std::unique_ptr<TMavaPolyMesh> mesh;
  std::thread([&] {
    mesh = TMavaPolyMesh::Create();
    mesh->CreateBox({0, 0, 0}, {1, 2, 3});
  }).join();
  EXPECT_EQ(mesh->NumberOfFaces(), 6);
  std::thread([&] { mesh.reset(); }).join();
  // And a fresh one on this thread takes blocks as before.
  auto again = TMavaPolyMesh::Create();
  again->CreateBox({0, 0, 0}, {1, 1, 1});
  EXPECT_NEAR(again->VolumeAndArea().Volume, 1.0, 1e-12);
}

TEST(ElementPool, HandlesSurviveSlabReuse) {
  // Blocks named by handles across several slabs; a slab given back and its
  // number taken by a slab of another pool must not make an old handle
  // decode into the new slab, and live handles keep decoding to their blocks.
  TMavaElementPool a(104), b(32);
  const std::size_t perSlab = (TMavaElementPool::SlabBytes - 64) / 104;
  std::vector<void*> blocks;
  for (std::size_t i = 0; i < 4 * perSlab; ++i) blocks.push_back(a.Allocate());
  std::set<TMavaElementHandle> handles;
  for (void* p : blocks) {
    const TMavaElementHandle h = TMavaElementPool::ToHandle(p);
    ASSERT_NE(h, 0u);
    ASSERT_EQ(TMavaElementPool::FromHandle(h), p);
    handles.insert(h);
  }
  EXPECT_EQ(handles.size(), blocks.size());
  EXPECT_EQ(TMavaElementPool::ToHandle(nullptr), 0u);
  EXPECT_EQ(TMavaElementPool::FromHandle(0), nullptr);
  // Empty the first two slabs: one is kept as the spare, the other released.
  for (std::size_t i = 0; i < 2 * perSlab; ++i) a.Free(blocks[i]);
  EXPECT_EQ(a.SlabCount(), 3u);
  // Another pool now takes slabs (one of them with the released number).
  std::vector<void*> others;
  for (int i = 0; i < 4000; ++i) others.push_back(b.Allocate());
  for (void* p : others) ASSERT_EQ(TMavaElementPool::FromHandle(TMavaElementPool::ToHandle(p)), p);
  for (std::size_t i = 2 * perSlab; i < blocks.size(); ++i)
    ASSERT_EQ(TMavaElementPool::FromHandle(TMavaElementPool::ToHandle(blocks[i])), blocks[i]);
  // No handle of the other pool equals a live one of the first.
  std::set<TMavaElementHandle> live;
  for (std::size_t i = 2 * perSlab; i < blocks.size(); ++i) live.insert(TMavaElementPool::ToHandle(blocks[i]));
  for (void* p : others) ASSERT_EQ(live.count(TMavaElementPool::ToHandle(p)), 0u);
  for (void* p : others) b.Free(p);
  for (std::size_t i = 2 * perSlab; i < blocks.size(); ++i) a.Free(blocks[i]);
}

TEST(ElementPool, DataFacesInTheListsOfPlainElements) {
  // A face carrying data is bigger than a plain face: it comes from a pool
  // of its own size and is referred to by the same handles. It must come
  // back as itself from the lists of its points and edges, keep its data
  // apart from its neighbours', and be destroyed as a data face (the
  // sanitiser build sees a block given to the wrong pool).
  auto mesh = TMavaPolyMesh::Create();
  TMavaCoordinateArray square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  TMavaPolyMeshFace* face = mesh->AddDataFace(square, 4, 42);
  ASSERT_NE(face, nullptr);
  ASSERT_NE(face->AsDataFace(), nullptr);
  EXPECT_EQ(face->AsDataFace()->Data, 42u);
  TMavaCoordinateArray next = {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}};
  TMavaPolyMeshFace* plain = mesh->AddFace(next, 4);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->AsDataFace(), nullptr);
  TMavaPolyMeshEdge* shared = mesh->FindEdge(face->GetPoint(1), face->GetPoint(2));
  ASSERT_NE(shared, nullptr);
  ASSERT_EQ(shared->NumberOfFaces(), 2);
  EXPECT_TRUE(shared->Faces.Contains(face));
  EXPECT_TRUE(shared->Faces.Contains(plain));
  for (TMavaPolyMeshPoint* p : face->Points) EXPECT_GE(p->Faces.IndexOf(face), 0);
  EXPECT_EQ(shared->StartPoint->Faces.Items(0)->AsDataFace()->Data, 42u);
  face->Delete();
  EXPECT_EQ(mesh->NumberOfFaces(), 1);
  EXPECT_EQ(mesh->NumberOfPoints(), 4);
  EXPECT_EQ(shared->Faces.Count(), 1);
  // Clear resets the data too; a lone data face is deleted as one.
  auto* lone = new TMavaPolyMeshDataFace();
  lone->Data = 7;
  lone->Clear();
  EXPECT_EQ(lone->Data, 0u);
  TMavaPolyMeshFace* asFace = lone;
  delete asFace;
}

TEST(PolyMeshStorage, PointsOfVeryHighValence) {
  // A closed bicone of n triangles at each apex: the apexes have n faces and
  // n edges, far past the six kept inside a point. Its volume is the
  // closed form 2 / 3 * (n / 2 * sin(2 pi / n)) * h, and deleting faces at
  // an apex must keep its lists whole.
  for (const int n : {7, 200, 3000}) {
    SCOPED_TRACE(n);
    auto mesh = TMavaPolyMesh::Create();
    const double h = 1.5;
    TMavaCoordinateArray ring;
    for (int i = 0; i < n; ++i) {
      const double t = 2.0 * std::numbers::pi * i / n;
      ring.push_back({std::cos(t), std::sin(t), 0.0});
    }
    for (int i = 0; i < n; ++i) {
      const T3DCoordinate& p = ring[static_cast<std::size_t>(i)];
      const T3DCoordinate& q = ring[static_cast<std::size_t>((i + 1) % n)];
      ASSERT_NE(mesh->AddFace({{0, 0, h}, p, q}, 3), nullptr);
      ASSERT_NE(mesh->AddFace({{0, 0, -h}, q, p}, 3), nullptr);
    }
    mesh->Rebuild();
    ASSERT_TRUE(mesh->IsClosed());
    EXPECT_EQ(mesh->NumberOfPoints(), n + 2);
    TMavaPolyMeshPoint* top = mesh->GetFace(0)->GetPoint(0);
    EXPECT_EQ(top->NumberOfFaces(), n);
    EXPECT_EQ(top->NumberOfEdges(), n);
    for (TMavaPolyMeshFace* f : top->Faces) ASSERT_GE(f->IndexOf(top), 0);
    for (TMavaPolyMeshEdge* e : top->Edges) ASSERT_TRUE(e->StartPoint == top || e->EndPoint == top);
    const double expected = 2.0 / 3.0 * (n / 2.0 * std::sin(2.0 * std::numbers::pi / n)) * h;
    EXPECT_NEAR(mesh->VolumeAndArea().Volume, expected, 1e-12 * n);
    // Every other face at the top apex deleted: half the faces stay, in order.
    std::vector<TMavaPolyMeshFace*> kept;
    std::vector<TMavaPolyMeshFace*> gone;
    for (int i = 0; i < n; ++i) (i % 2 ? gone : kept).push_back(top->GetFace(i));
    for (TMavaPolyMeshFace* f : gone) f->Delete();
    ASSERT_EQ(top->NumberOfFaces(), static_cast<int>(kept.size()));
    for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(top->GetFace(static_cast<int>(i)), kept[i]);
  }
}
