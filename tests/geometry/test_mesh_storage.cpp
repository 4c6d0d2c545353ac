// The storage under polygon-mesh elements: the adjacency lists that keep
// their first few references inside the element, and the pool that hands
// out the elements themselves. A fault here corrupts every mesh, so the list
// is checked against std::vector under random edits, and the pool for
// blocks that overlap, slabs that are not given back, blocks freed on
// another thread, and a derived element of another size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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
  std::vector<TItem> items(40);
  TMavaMeshRefList<TItem, N> list;
  std::vector<TItem*> model;
  std::mt19937 rng(Seed);
  auto pick = [&](int Count) { return static_cast<int>(rng() % static_cast<unsigned>(Count)); };
  for (int step = 0; step < 3000; ++step) {
    TItem* item = &items[static_cast<std::size_t>(pick(40))];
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

TEST(ElementPool, DataFacesOfAnotherSizeLiveOnTheHeap) {
  // A face carrying data is bigger than a plain face: it must not be taken
  // from, or given back to, the plain faces' pool (the sanitiser build sees
  // a mismatch).
  auto mesh = TMavaPolyMesh::Create();
  TMavaCoordinateArray square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  TMavaPolyMeshFace* face = mesh->AddDataFace(square, 4, 42);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(static_cast<TMavaPolyMeshDataFace*>(face)->Data, 42u);
  TMavaCoordinateArray next = {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}};
  ASSERT_NE(mesh->AddFace(next, 4), nullptr);
  face->Delete();
  EXPECT_EQ(mesh->NumberOfFaces(), 1);
  EXPECT_EQ(mesh->NumberOfPoints(), 4);
}
