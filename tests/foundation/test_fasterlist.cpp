#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <random>
#include <vector>

#include "foundation/FasterList.h"

namespace {

struct TItem : TSerialObject {
  int Tag = 0;
};
struct TTag : TSerialObject {};

using TList = TFasterList<TItem, TTag>;

// Items constructed from the last slot to the first: their serials fall as
// their addresses rise, so an address-ordered list would come out reversed.
template <std::size_t N>
struct TBackwardItems {
  std::array<std::optional<TItem>, N> storage;
  TBackwardItems() {
    for (std::size_t i = N; i-- > 0;) storage[i].emplace();
  }
  TItem* operator[](std::size_t i) { return &*storage[i]; }
};

std::vector<int> Tags(const TList& list) {
  std::vector<int> out;
  for (TItem* p : list) out.push_back(p ? p->Tag : -1);
  return out;
}

}  // namespace

TEST(SerialObject, CopyTakesNewSerialAssignmentKeepsIt) {
  TItem a, b;
  EXPECT_LT(a.Serial, b.Serial);
  EXPECT_GT(a.Serial, 0u);
  TItem c(a);
  EXPECT_GT(c.Serial, b.Serial);
  const auto bSerial = b.Serial;
  b = a;
  EXPECT_EQ(b.Serial, bSerial);
}

TEST(FasterList, GettersOutOfRangeGiveNil) {
  TItem a;
  TList list;
  EXPECT_EQ(list.Items(0), nullptr);
  list.Add(&a);
  EXPECT_EQ(list.Items(0), &a);
  EXPECT_EQ(list.Items(-1), nullptr);
  EXPECT_EQ(list.Items(1), nullptr);
  EXPECT_EQ(list.Data(0), nullptr);  // no data array: nil even for a valid index
  EXPECT_FALSE(list.HasData());
  TTag t;
  list.SetData(0, &t);
  EXPECT_TRUE(list.HasData());
  EXPECT_EQ(list.Data(0), &t);
  EXPECT_EQ(list.Data(1), nullptr);
  EXPECT_EQ(list.Data(-1), nullptr);
}

TEST(FasterList, CapacityScheduleOfRepeatedAppends) {
  TItem a;
  TList list;
  std::vector<int> seen;
  for (int i = 0; i < 4000; ++i) {
    list.Add(&a);
    if (seen.empty() || seen.back() != list.Capacity()) seen.push_back(list.Capacity());
  }
  const std::vector<int> first = {4, 8, 12, 28, 44, 60, 76, 95, 118, 147, 183, 228};
  ASSERT_GT(seen.size(), first.size());
  EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + first.size()), first);
  for (std::size_t i = 1; i < seen.size(); ++i) {
    if (seen[i - 1] >= 2000) EXPECT_EQ(seen[i] - seen[i - 1], 500) << seen[i - 1];
    else EXPECT_LT(seen[i] - seen[i - 1], 500) << seen[i - 1];
  }
  EXPECT_EQ(list.Count(), 4000);
  list.Clear();
  EXPECT_EQ(list.Capacity(), 0);
  EXPECT_EQ(list.Count(), 0);
}

TEST(FasterList, SortedFlagOnAppend) {
  TItem a, b, c;
  TList list;
  EXPECT_FALSE(list.Sorted());
  list.Add(&b);
  EXPECT_TRUE(list.Sorted());
  list.Add(&c);  // greater: stays sorted
  EXPECT_TRUE(list.Sorted());
  list.Add(&c);  // equal: cleared
  EXPECT_FALSE(list.Sorted());
  list.Add(&c);  // a clear flag stays clear
  EXPECT_FALSE(list.Sorted());

  TList smaller;
  smaller.Add(&b);
  smaller.Add(&a);
  EXPECT_FALSE(smaller.Sorted());

  TList withData;
  TTag t;
  withData.AddWithData(&a, &t);
  withData.AddWithData(&b, nullptr);
  EXPECT_TRUE(withData.Sorted());
  EXPECT_EQ(withData.Data(0), &t);
}

TEST(FasterList, SortOrdersByCreationSerialNotAddress) {
  TBackwardItems<50> items;
  std::vector<int> order(50);
  for (int i = 0; i < 50; ++i) order[i] = i;
  std::mt19937 rng(7);
  std::shuffle(order.begin(), order.end(), rng);

  TList list;
  std::vector<TTag> tags(50);
  for (int i : order) list.AddWithData(items[i], &tags[i]);
  list.Sort();
  ASSERT_TRUE(list.Sorted());
  // Slot 49 was created first, so it comes first.
  for (int k = 0; k < 50; ++k) {
    EXPECT_EQ(list.Items(k), items[49 - k]);
    EXPECT_EQ(list.Data(k), &tags[49 - k]);  // data travels with its item
  }
  for (int i = 0; i < 50; ++i) EXPECT_EQ(list.SortedIndexOf(items[i]), 49 - i);
  TItem stranger;
  EXPECT_EQ(list.SortedIndexOf(&stranger), -1);
  EXPECT_EQ(list.SortedIndexOf(nullptr), -1);

  // Building the same set by sorted insertion gives the same order.
  TList built;
  for (int i : order) built.AddSorted(items[i]);
  for (int k = 0; k < 50; ++k) EXPECT_EQ(built.Items(k), list.Items(k));
}

TEST(FasterList, SortEdgeCasesAndNil) {
  TList list;
  list.Sort();
  EXPECT_FALSE(list.Sorted());
  TItem a, b;
  list.Add(&b);
  list.Exchange(0, 0);
  list.Reverse();
  EXPECT_FALSE(list.Sorted());  // Reverse always clears, even for one item
  list.Sort();
  EXPECT_TRUE(list.Sorted());
  list.Add(nullptr);
  list.Add(&a);
  list.Sort();
  EXPECT_EQ(list.Items(0), nullptr);  // nil is smallest
  EXPECT_EQ(list.Items(1), &a);
  EXPECT_EQ(list.Items(2), &b);
  EXPECT_EQ(list.SortedIndexOf(nullptr), 0);
  list.Exchange(1, 2);
  EXPECT_FALSE(list.Sorted());
  EXPECT_EQ(list.SortedIndexOf(&b), 1);  // linear search once unsorted
}

TEST(FasterList, SortedInsertion) {
  TItem p[5];
  TTag first, second;
  TList list;
  list.AddSortedWithData(&p[1], nullptr);
  EXPECT_FALSE(list.Sorted());  // unlike AddSorted, the flag is left alone
  list.Clear();
  list.AddSorted(&p[3]);
  EXPECT_TRUE(list.Sorted());
  list.AddSortedWithData(&p[1], &first);
  list.AddSorted(&p[4]);
  list.AddSorted(&p[0]);
  list.AddSortedWithData(&p[2], &first);
  list.AddSortedWithData(&p[2], &second);  // goes after the equal one
  ASSERT_EQ(list.Count(), 6);
  const TItem* want[] = {&p[0], &p[1], &p[2], &p[2], &p[3], &p[4]};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(list.Items(i), want[i]) << i;
  EXPECT_EQ(list.Data(1), &first);
  EXPECT_EQ(list.Data(2), &first);
  EXPECT_EQ(list.Data(3), &second);
  EXPECT_EQ(list.Data(0), nullptr);
  EXPECT_TRUE(list.Sorted());

  // Every position of a longer list, including before the first and after the last.
  TItem q[40];
  for (int hole = 0; hole < 40; ++hole) {
    TList l;
    for (int i = 0; i < 40; ++i)
      if (i != hole) l.Add(&q[i]);
    l.AddSorted(&q[hole]);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(l.Items(i), &q[i]) << hole;
  }

  TList unsorted;
  unsorted.Add(&p[4]);
  unsorted.Add(&p[0]);
  unsorted.AddSorted(&p[2]);
  EXPECT_FALSE(unsorted.Sorted());
  EXPECT_EQ(unsorted.Count(), 3);
}

TEST(FasterList, InsertDeleteRemoveMoveData) {
  TItem a, b, c;
  TTag ta, tb, tc, tb2;
  TList list;
  list.AddWithData(&a, &ta);
  list.AddWithData(&b, &tb);
  list.AddWithData(&c, &tc);
  list.AddWithData(&b, &tb2);
  EXPECT_EQ(list.IndexOf(&b), 1);
  list.Remove(&b);  // the later occurrence
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Data(1), &tb);
  EXPECT_EQ(list.Items(2), &c);
  list.Remove(nullptr);  // absent: nothing
  EXPECT_EQ(list.Count(), 3);

  list.Insert(0, &c);
  EXPECT_FALSE(list.Sorted());
  EXPECT_EQ(list.Data(0), nullptr);
  EXPECT_EQ(list.Data(1), &ta);
  list.Insert(4, &a);
  EXPECT_EQ(list.Items(4), &a);
  list.Delete(1);
  EXPECT_EQ(list.Items(1), &b);
  EXPECT_EQ(list.Data(1), &tb);

  TList sorted;
  sorted.Add(&a);
  sorted.Add(&b);
  sorted.Add(&c);
  sorted.Delete(1);
  EXPECT_TRUE(sorted.Sorted());
  sorted.SetItem(0, &c);  // the caller's business: the flag is left alone
  EXPECT_TRUE(sorted.Sorted());
  sorted.SetData(1, &ta);
  sorted.SetItem(1, &a);
  EXPECT_EQ(sorted.Data(1), nullptr);
}

TEST(FasterList, CapacityAssignAndAppendLists) {
  TItem p[4];
  TTag t;
  TList list;
  for (auto& x : p) list.Add(&x);
  list.SetCapacity(2);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Capacity(), 2);
  EXPECT_EQ(list.Items(2), nullptr);

  TList three;
  three.Add(&p[0]);
  three.AddWithData(&p[1], &t);
  three.Add(&p[2]);
  TList copy;
  for (int i = 0; i < 10; ++i) copy.Add(&p[3]);
  copy.Assign(three);
  EXPECT_EQ(copy.Capacity(), 3);
  EXPECT_EQ(copy.Count(), 3);
  EXPECT_TRUE(copy.Sorted());
  EXPECT_TRUE(copy.HasData());
  EXPECT_EQ(copy.Data(1), &t);
  TList plain;
  plain.Add(&p[0]);
  copy.Assign(plain);  // from a list without data: the data array goes
  EXPECT_FALSE(copy.HasData());
  EXPECT_EQ(copy.Capacity(), 1);

  // A sorted list into an empty one keeps the flag.
  TList target;
  target.AddList(three);
  EXPECT_TRUE(target.Sorted());
  EXPECT_EQ(target.Count(), 3);
  EXPECT_EQ(target.Capacity(), 3);
  // An empty list into a non-empty one clears it.
  TList empty;
  target.AddList(empty);
  EXPECT_FALSE(target.Sorted());

  // A list with data into one without: earlier items get nil data.
  TList noData;
  noData.Add(&p[3]);
  noData.AddList(three);
  ASSERT_TRUE(noData.HasData());
  EXPECT_EQ(noData.Count(), 4);
  EXPECT_EQ(noData.Data(0), nullptr);
  EXPECT_EQ(noData.Data(2), &t);
  EXPECT_EQ(noData.Capacity(), 4);

  // A list appended to itself doubles, data included.
  noData.AddList(noData);
  ASSERT_EQ(noData.Count(), 8);
  EXPECT_EQ(noData.Items(4), &p[3]);
  EXPECT_EQ(noData.Data(6), &t);

  // The data entries of one list as the items of another.
  TFasterList<TTag> gathered;
  gathered.AddListData(three);
  ASSERT_EQ(gathered.Count(), 3);
  EXPECT_EQ(gathered.Items(0), nullptr);
  EXPECT_EQ(gathered.Items(1), &t);
  EXPECT_FALSE(gathered.Sorted());
}

TEST(FasterList, DataArrayMadeLateHoldsNilForEarlierItems) {
  TItem a;
  TTag t, u;
  TList list;
  for (int i = 0; i < 30; ++i) list.Add(&a);
  list.SetData(20, &t);
  for (int i = 0; i < 100; ++i) list.Add(&a);  // grows both arrays
  list.AddWithData(&a, &u);
  list.Insert(5, &a);
  ASSERT_EQ(list.Count(), 132);
  for (int i = 0; i < 132; ++i) {
    const TTag* want = i == 21 ? &t : i == 131 ? &u : nullptr;
    EXPECT_EQ(list.Data(i), want) << i;
  }
  TList moved(std::move(list));
  EXPECT_EQ(moved.Data(21), &t);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Items(0), nullptr);
}

TEST(FasterList, ReverseMovesDataAndRangeFor) {
  TItem p[5];
  TTag t[5];
  TList list;
  for (int i = 0; i < 5; ++i) {
    p[i].Tag = i;
    list.AddWithData(&p[i], &t[i]);
  }
  list.Reverse();
  EXPECT_EQ(Tags(list), (std::vector<int>{4, 3, 2, 1, 0}));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list.Data(i), &t[4 - i]);
  EXPECT_FALSE(list.Sorted());
  list.Sort();
  EXPECT_EQ(Tags(list), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(list.Data(3), &t[3]);
}

TEST(FasterList, PlainTypesOrderByAddress) {
  int v[3] = {};
  TFasterList<int> list;
  list.Add(&v[2]);
  list.Add(&v[0]);
  list.Add(&v[1]);
  list.Sort();
  EXPECT_EQ(list.Items(0), &v[0]);
  EXPECT_EQ(list.Items(2), &v[2]);
  EXPECT_EQ(list.SortedIndexOf(&v[1]), 1);
}
