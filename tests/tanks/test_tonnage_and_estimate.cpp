// The tonnage data (spaces stored as tank indexes through the model file,
// indexes that name no tank, deleted tanks, files before the record), the
// weight estimate's totals, levels, drawing and extents, and the bulb-flat
// table reader.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "model/MavaWeightEstimate.h"
#include "model/TavrenUnit.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingViewports.h"
#include "tank_fixtures.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"

namespace {

// A model with tanks "T0", "T1", "T2".
std::unique_ptr<TTavren> TonnageTankModel() {
  std::unique_ptr<TTavren> m = TTavren::Create();
  for (int i = 0; i < 3; ++i) {
    TMavaTank* t = TankListOf(m.get())->AddTank(TTavrenBase::Create<TMavaTank>(m.get()));
    t->Name = "T" + std::to_string(i);
  }
  return m;
}

// An empty entry comes back as "-", so one vector shows both the order of the spaces and where the
// holes are. An entry that is set must be a TMavaTank for the cast to hold.
std::vector<std::string> TonnageSpaceNames(const TMavaTonnageCalculation& T) {
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < T.NumberOfSpaces(); ++i)
    names.push_back(T.Space(i) ? static_cast<TMavaTank*>(T.Space(i))->Name : "-");
  return names;
}

// The tonnage record by hand: flag, two values, two integers, no
// parameters, then the space indexes.
std::string TonnageRecordWithIndexes(const std::vector<std::int32_t>& Indexes) {
  // The values go in the order in which TonnageStoredIndexes takes them out, so a change to the
  // record's layout has to be made in both.
  TMavaFileBuffer b;
  b.Version = CurrentVersion;
  b.AddBoolean(false);
  b.AddFloat(10.5);
  b.AddFloat(2.5);
  b.AddInteger(4);
  b.AddInteger(5);
  // One zero count for each of the two parameter lists. A count above zero would have to be
  // followed by that many pairs of name and value.
  b.AddInteger(0);
  b.AddInteger(0);
  b.AddInteger(static_cast<std::int32_t>(Indexes.size()));
  for (std::int32_t i : Indexes) b.AddInteger(i);
  // Copied into a string because the bytes belong to b, which ends here.
  return std::string(reinterpret_cast<const char*>(b.GetBytes()), static_cast<std::size_t>(b.Size()));
}

// Saves the record and reads past the leading fields to the index list. This gives the numbers as
// they stand in the file, which the names of the spaces in memory cannot show.
std::vector<std::int32_t> TonnageStoredIndexes(TMavaTonnageCalculation& T) {
  const std::string bytes = RecordBytesAt(T, CurrentVersion);
  TMavaFileBuffer b;
  b.Version = CurrentVersion;
  b.AddData(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  b.Rewind();
  bool flag = false;
  double v = 0.0;
  std::int32_t n = 0;
  b.LoadBoolean(flag);
  b.LoadFloat(v);
  b.LoadFloat(v);
  b.LoadInteger(n);
  b.LoadInteger(n);
  // The names vary in length, so the index list has no fixed offset and both parameter lists must
  // be walked pair by pair. The values read are dropped; only the position in the buffer matters.
  for (int list = 0; list < 2; ++list) {
    b.LoadInteger(n);
    for (std::int32_t i = 0; i < n; ++i) {
      std::string name;
      b.LoadString(name);
      b.LoadFloat(v);
    }
  }
  b.LoadInteger(n);
  std::vector<std::int32_t> indexes(static_cast<std::size_t>(n));
  for (std::int32_t& i : indexes) b.LoadInteger(i);
  return indexes;
}

// An item of fixed weight, centre, levels and box, counting its drawings.
class TFixedEstimateItem : public TMavaWeightEstimateItem {
public:
  TMavaWeightEstimateWeight Weight;
  TFloatArray ItemLevels;
  T3DCoordinate BoxMin, BoxMax;
  int Drawn = 0;
  TMavaWeightEstimateWeight GetWeight() override { return Weight; }
  void AddLevels(TFloatArray& Levels) override { Levels.insert(Levels.end(), ItemLevels.begin(), ItemLevels.end()); }
  void Draw(IMavaOpenGLModelViewport&) override { ++Drawn; }
  void Extents(T3DCoordinate& Min, T3DCoordinate& Max) override {
    // Widens the box passed in instead of replacing it, so the caller must start with a meaningful
    // box.
    Min = {std::min(Min.X, BoxMin.X), std::min(Min.Y, BoxMin.Y), std::min(Min.Z, BoxMin.Z)};
    Max = {std::max(Max.X, BoxMax.X), std::max(Max.Y, BoxMax.Y), std::max(Max.Z, BoxMax.Z)};
  }
};

// Each item made here has quantities 1 and 2, so two of them total 2 and 4. The estimate takes the
// item over; the returned pointer is only borrowed, to set levels and box afterwards.
TFixedEstimateItem* AddFixedEstimateItem(TMavaWeightEstimate& E, double Weight, T3DCoordinate Centre) {
  auto item = std::make_unique<TFixedEstimateItem>();
  item->Weight = {1.0, 2.0, Weight, Centre};
  return static_cast<TFixedEstimateItem*>(E.AddItem(std::move(item)));
}

}  // namespace

TEST(TonnageData, SpacesTravelAsTankIndexesThroughTheModelFile) {
  std::unique_ptr<TTavren> m = TonnageTankModel();
  TMavaTonnageCalculation& t = *m->TonnageCalculation;
  t.FirstValue = 1200.0;
  t.SecondValue = 360.5;
  t.FirstInteger = 2;
  // False because the data after Clear has true here, as the old file below shows; a flag that was
  // not read back would be noticed.
  t.Flag = false;
  t.FirstParameters = {{"Hold", 812.25}};
  t.SecondParameters = {{"Deck", 4.0}, {"Hatch", 0.5}};
  TMavaTankListBase& tanks = *m->TankList;
  // Tank 2 comes before tank 0, so a list that came back in index order would fail the check of
  // the names.
  t.Spaces = {tanks.GetTank(2), tanks.GetTank(0)};
  TMavaFileBuffer b;
  m->SetFileVersion(CurrentVersion);
  m->SaveBinary(b);
  std::unique_ptr<TTavren> back = TTavren::Create();
  b.Rewind();
  ASSERT_TRUE(back->LoadBinary(b));
  const TMavaTonnageCalculation& r = *back->TonnageCalculation;
  EXPECT_EQ(r.FirstValue, 1200.0);
  EXPECT_EQ(r.SecondValue, 360.5);
  EXPECT_EQ(r.FirstInteger, 2);
  EXPECT_FALSE(r.Flag);
  ASSERT_NE(r.SecondParameter(1), nullptr);
  EXPECT_EQ(r.SecondParameter(1)->Name, "Hatch");
  // The second list has entries 0 and 1; one past the end gives null.
  EXPECT_EQ(r.SecondParameter(2), nullptr);
  EXPECT_EQ(TonnageSpaceNames(r), (std::vector<std::string>{"T2", "T0"}));
  // Both models have a tank named T2, so the names alone could not tell them apart. The pointer
  // shows that the index was resolved in the loaded model's own list.
  EXPECT_EQ(r.Space(0), back->TankList->GetTank(2));

  // A file from before the record leaves the data as after Clear.
  TMavaFileBuffer old;
  // The model still holds 1200, 360.5 and two spaces, so the zeros below come from the version and
  // not from empty data.
  m->SetFileVersion(Fv618 - 1);
  m->SaveBinary(old);
  old.Rewind();
  std::unique_ptr<TTavren> older = TTavren::Create();
  TDialogRecorder dialogs;
  ASSERT_TRUE(older->LoadBinary(old));
  EXPECT_EQ(older->TonnageCalculation->FirstValue, 0.0);
  EXPECT_EQ(older->TonnageCalculation->SecondValue, 0.0);
  EXPECT_TRUE(older->TonnageCalculation->Flag);
  EXPECT_EQ(older->TonnageCalculation->NumberOfSpaces(), 0);
}

TEST(TonnageData, IndexesThatNameNoTankAndDeletedTanks) {
  std::unique_ptr<TTavren> m = TonnageTankModel();
  TMavaTonnageCalculation& t = *m->TonnageCalculation;
  // -1 adds nothing; 7 and -3 name no tank and read as empty entries.
  ASSERT_TRUE(ReadRecordBytesAt(t, TonnageRecordWithIndexes({1, -1, 7, 0, -3}), CurrentVersion));
  EXPECT_EQ(TonnageSpaceNames(t), (std::vector<std::string>{"T1", "-", "T0", "-"}));
  // Empty entries are written as -1, so 7 and -3 are not kept. Reading this list again would drop
  // them, since -1 adds nothing.
  EXPECT_EQ(TonnageStoredIndexes(t), (std::vector<std::int32_t>{1, -1, 0, -1}));

  // A deleted tank leaves the spaces; the next save writes one space fewer.
  TankListOf(m.get())->Tank(1)->Delete();
  TankListOf(m.get())->Reindex();
  // Only the entry of T1 goes. The empty entries stay, and T0 stands before the deleted tank and
  // so keeps index 0.
  EXPECT_EQ(TonnageSpaceNames(t), (std::vector<std::string>{"-", "T0", "-"}));
  EXPECT_EQ(TonnageStoredIndexes(t), (std::vector<std::int32_t>{-1, 0, -1}));

  // A count beyond the bytes left is a read error, not a huge list.
  std::string damaged = TonnageRecordWithIndexes({0});
  // With one index the record ends in two integers of four bytes, so this is the first byte of the
  // count. In either byte order the count becomes at least 127, while one index follows.
  damaged[damaged.size() - 8] = '\x7f';
  TMavaTonnageCalculation fresh(m.get());
  EXPECT_FALSE(ReadRecordBytesAt(fresh, damaged, CurrentVersion));
  EXPECT_EQ(fresh.NumberOfSpaces(), 0);
}

TEST(WeightEstimate, ClearTotalsLevelsDrawingAndExtents) {
  std::unique_ptr<TTavren> m = TTavren::Create();
  TMavaWeightEstimate& e = *m->WeightEstimate;
  EXPECT_EQ(e.Density, 7.86);
  EXPECT_EQ(e.Factor, 0.025);
  EXPECT_FALSE(e.Option);
  EXPECT_FALSE(e.CollectLevelsOnDraw);
  for (const TMavaInputRange& r : e.Ranges) {
    EXPECT_TRUE(r.UseRange);
    EXPECT_EQ(r.StartValue, 0.0);
    EXPECT_EQ(r.EndValue, 35.0);
    EXPECT_EQ(r.StepSize, 0.7);
  }
  TRecordingOpenGLViewport v;
  e.Draw(v);
  EXPECT_TRUE(v.Calls.empty());

  // Items that weigh nothing: quantities add, no centre, no label.
  TFixedEstimateItem* a = AddFixedEstimateItem(e, 0.0, {5, 5, 5});
  TFixedEstimateItem* b = AddFixedEstimateItem(e, -3.0, {9, 9, 9});
  // The weight of -3 is left out, not subtracted: the total is 0. A weighted mean would divide by
  // that zero, so the centre stays at the origin.
  TMavaWeightEstimateWeight total = e.Total();
  EXPECT_EQ(total.Quantity1, 2.0);
  EXPECT_EQ(total.Quantity2, 4.0);
  EXPECT_EQ(total.Weight, 0.0);
  EXPECT_EQ(Distance3D(total.Centre, {}), 0.0);
  e.CollectLevelsOnDraw = true;
  a->ItemLevels = {3.0, 1.0, 3.000001, 2.0};
  b->ItemLevels = {1.5};
  e.Draw(v);
  EXPECT_EQ(a->Drawn, 1);
  EXPECT_EQ(b->Drawn, 1);
  EXPECT_TRUE(v.CallsOf("DrawCentreOfGravity").empty());
  // Sorted over both items, with 3.000001 merged into 3.0: five levels go in and four come out.
  EXPECT_EQ(e.Levels, (TFloatArray{1.0, 1.5, 2.0, 3.0}));

  // 2 t at x 10 and 6 t at x 2: 8 t at x 4.
  AddFixedEstimateItem(e, 2.0, {10, 0, 1});
  AddFixedEstimateItem(e, 6.0, {2, 0, 3});
  total = e.Total();
  // The item of -3 is still in the list; counted, it would make this 5. The centre follows as (2 *
  // 10 + 6 * 2) / 8 = 4 in x and (2 * 1 + 6 * 3) / 8 = 2.5 in z.
  EXPECT_EQ(total.Weight, 8.0);
  EXPECT_NEAR(total.Centre.X, 4.0, 1e-12);
  EXPECT_NEAR(total.Centre.Z, 2.5, 1e-12);
  e.Draw(v);
  const std::vector<TViewportCall> symbols = v.CallsOf("DrawCentreOfGravity");
  // The viewport keeps its calls from the earlier draws, which had no symbol, so the one found
  // here is from the last draw.
  ASSERT_EQ(symbols.size(), 1u);
  EXPECT_NEAR(symbols[0].Points[0].X, 4.0, 1e-12);
  EXPECT_EQ(symbols[0].Text.rfind("Weight=8", 0), 0u) << symbols[0].Text;
  EXPECT_EQ(symbols[0].Values[0], double(TColor(0xFFFFFF)));
  EXPECT_EQ(symbols[0].Values[1], 3.0);

  a->BoxMin = {-1, -2, -3};
  a->BoxMax = {1, 2, 3};
  T3DCoordinate lo{0, 0, 0}, hi{0, 0, 0};
  e.Extents(lo, hi);
  EXPECT_EQ(lo.Z, -3.0);
  EXPECT_EQ(hi.Y, 2.0);

  // The estimate is fetched from the model again for the checks; e, a and b must not be relied on
  // after this.
  m->Clear();
  EXPECT_EQ(m->WeightEstimate->Count(), 0);
  EXPECT_TRUE(m->WeightEstimate->Levels.empty());
}

TEST(BulbFlatTable, ReaderTakesGoodLinesOnly) {
  const std::string text =
      "Height\tThick\tWidth\tRadius\tArea\n"
      "80\t5\t 17.5\t4\t6.33\n"                // tabs and a blank
      "\n"                                      // empty
      "100  6,5 21 5 9,47\r\n"                  // commas, blanks, CR
      "120\t7\t24\t5\n"                         // four pieces
      "140\t7\t26\t6\t13.1\t1\n"                // six pieces
      "160\t8\tx\t6\t16.2\n"                    // not a number
      "430\t21\t91.5\t17\t171.7";              // last line without a break
  const std::vector<TMavaBulbFlat> table = MavaBulbFlats::ReadTable(text);
  // Kept are the lines for 80, 100 and 430. The comma in "6,5" is a decimal sign and does not
  // split the piece, or that line would have too many.
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0].Width, 17.5);
  EXPECT_EQ(table[0].Area, 6.33);
  EXPECT_EQ(table[1].Thick, 6.5);
  EXPECT_EQ(table[1].Area, 9.47);
  EXPECT_EQ(table[2].Height, 430.0);
  EXPECT_EQ(table[2].Radius, 17.0);
  // The program carries no table.
  MavaBulbFlats::Load();
  EXPECT_TRUE(MavaBulbFlats::Table().empty());
}
