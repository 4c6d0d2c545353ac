// Imported tables checked against a box barge's closed forms: volume and KB
// are linear in draft, KMt is convex in draft, and LCB under trim t is
// L/2 + t·L/(12·T), linear in trim at a given draft.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/MavaFileBuffer.h"
#include "hydrostatics/MavaImportedTables.h"
#include "model/MavaLoadicatorData.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "reports/MavaReportWriter.h"
#include "support/RecordRoundTrip.h"
#include "support/RecordingDialogs.h"

namespace {

constexpr double TableBargeL = 100.0, TableBargeB = 20.0;

double BargeVolume(double T) { return TableBargeL * TableBargeB * T; }
double BargeKB(double T) { return T / 2.0; }
double BargeKMt(double T) { return T / 2.0 + TableBargeB * TableBargeB / (12.0 * T); }
double BargeLCB(double T, double Trim) { return TableBargeL / 2.0 + Trim * TableBargeL / (12.0 * T); }

// Tables at the given trims, in that order, drafts 1 .. 10 m; rows written
// descending when Descending. The importer's final SortTables is left to
// the caller.
void FillBarge(TMavaTableSet& Set, const std::vector<double>& Trims, bool Descending = false) {
  Set.SetColumnTypes({PtDraughtMoulded, PtVolume, PtVCB, PtKMt, PtLCB});
  for (double trim : Trims) {
    TMavaTabulatedData* t = Set.AddTable();
    t->Trim = trim;
    t->SetRowCount(10);
    for (int r = 0; r < 10; ++r) {
      const double T = 1.0 + (Descending ? 9 - r : r);
      const double values[] = {T, BargeVolume(T), BargeKB(T), BargeKMt(T), BargeLCB(T, trim)};
      for (int c = 0; c < 5; ++c) t->SetValue(c, r, values[c]);
    }
  }
}

std::vector<std::uint8_t> TableBytes(const TMavaFileBuffer& B) { return {B.GetBytes(), B.GetBytes() + B.Size()}; }

void PrepareTablesBuffer(TMavaFileBuffer& B, int Version) {
  PrepareRecordBuffer(B, Version);
  B.ShowReadError = true;  // as when a model is opened
}

}  // namespace

TEST(ImportedTables, LinearColumnsAreReproducedAndTheTrimBlendIsExact) {
  TDialogRecorder dialogs;
  TMavaHydrostaticsTables set;
  FillBarge(set, {2.0, -1.0, 0.5, 0.0});  // shuffled trims
  set.SortTables();
  ASSERT_EQ(dialogs.Count(), 1u);  // the trims were out of order
  for (int i = 1; i < set.TableCount(); ++i) EXPECT_LT(set.GetTable(i - 1)->Trim, set.GetTable(i)->Trim);

  TMavaTableRow row;
  // Between rows at an exact trim: linear columns exactly, the convex KMt
  // on its chord (so above the curve, below the larger end).
  ASSERT_TRUE(set.InterpolateKey(0.0, 3.37, row));
  EXPECT_NEAR(row[1], BargeVolume(3.37), 1e-9);
  EXPECT_NEAR(row[2], BargeKB(3.37), 1e-12);
  const double chord = BargeKMt(3.0) + 0.37 * (BargeKMt(4.0) - BargeKMt(3.0));
  EXPECT_NEAR(row[3], chord, 1e-12);
  EXPECT_GT(row[3], BargeKMt(3.37));

  // Between trims, at a draft of the tables: LCB is linear in trim, exact.
  for (double trim : {-0.4, 0.2, 1.3, 2.0}) {
    SCOPED_TRACE(trim);
    ASSERT_TRUE(set.InterpolateKey(trim, 4.0, row));
    EXPECT_NEAR(row[4], BargeLCB(4.0, trim), 1e-12);
    EXPECT_NEAR(row[1], BargeVolume(4.0), 1e-9);
  }
  // Between trims and drafts: each table gives the chord of 1/T in draft,
  // and the trim blend keeps it exact.
  ASSERT_TRUE(set.InterpolateByType(PtDraughtMoulded, 1.3, 4.5, row));
  const double chordInverse = 0.5 * (1.0 / 4.0 + 1.0 / 5.0);
  EXPECT_NEAR(row[4], TableBargeL / 2.0 + 1.3 * TableBargeL / 12.0 * chordInverse, 1e-12);

  // Ends: a key equal to the first or last row's key gives that row; a
  // trim within 1e-5 of the lowest takes that table alone; outside: false.
  ASSERT_TRUE(set.InterpolateKey(-1.0 + 5e-6, 1.0, row));
  EXPECT_DOUBLE_EQ(row[4], BargeLCB(1.0, -1.0));
  ASSERT_TRUE(set.InterpolateKey(2.0, 10.0, row));
  EXPECT_DOUBLE_EQ(row[1], BargeVolume(10.0));
  EXPECT_FALSE(set.InterpolateKey(2.1, 5.0, row));
  EXPECT_FALSE(set.InterpolateKey(-1.1, 5.0, row));
  EXPECT_FALSE(set.InterpolateKey(0.0, 0.99, row));
  EXPECT_FALSE(set.InterpolateKey(0.0, 10.01, row));
  EXPECT_FALSE(set.InterpolateKey(0.0, std::numeric_limits<double>::quiet_NaN(), row));
  EXPECT_FALSE(set.InterpolateByType(PtTCB, 0.0, 5.0, row));  // no such column
  EXPECT_EQ(dialogs.Count(), 1u);
}

TEST(ImportedTables, OneRowTablesAndEmptySetsNeverInterpolate) {
  TMavaTankTables tanks;
  TMavaTableRow row;
  EXPECT_FALSE(tanks.InterpolateKey(0.0, 1.0, row));
  EXPECT_TRUE(tanks.ColumnAtTrim(0, 0.0).empty());
  EXPECT_EQ(tanks.MaxLevel(), 0.0);
  EXPECT_EQ(tanks.FullVolume(), 0.0);
  EXPECT_EQ(tanks.MaxFreeSurfaceMoment(), 0.0);

  tanks.SetColumnTypes({PtLevel, PtVolume});
  TMavaTabulatedData* t = tanks.AddTable();
  EXPECT_TRUE(t->IsTankTable());
  t->SetRowCount(1);
  t->SetValue(0, 0, 1.5);
  t->SetValue(1, 0, 7.0);
  EXPECT_FALSE(t->InterpolateKey(1.5, row));  // even at its own key
  EXPECT_EQ(row, TMavaTableRow(2, 0.0));
  EXPECT_FALSE(tanks.InterpolateKey(0.0, 1.5, row));
  EXPECT_TRUE(tanks.ColumnAtTrim(0, 0.5).empty());  // no table at that trim
  EXPECT_EQ(tanks.ColumnAtTrim(1, 0.0), std::vector<double>{7.0});
}

TEST(ImportedTables, TankLookups) {
  TMavaTankTables tanks;
  tanks.SetColumnTypes({PtLevel, PtVolume, PtLCG, PtTCG, PtVCG, PtFSM});
  // A box tank 10 m long, 1 m wide: level h holds 10·h, centre at h/2, a
  // free-surface moment that peaks half way.
  for (double trim : {0.0, 1.0}) {
    TMavaTabulatedData* t = tanks.AddTable();
    t->Trim = trim;
    t->SetRowCount(3);
    for (int r = 0; r < 3; ++r) {
      const double h = r;
      const double values[] = {h, 10.0 * h, 5.0 + trim, 0.0, h / 2.0, r == 1 ? 4.0 : 1.0};
      for (int c = 0; c < 6; ++c) t->SetValue(c, r, values[c]);
    }
  }
  EXPECT_DOUBLE_EQ(tanks.MaxLevel(), 2.0);
  EXPECT_DOUBLE_EQ(tanks.MaxFreeSurfaceMoment(), 4.0);
  const double full = tanks.FullVolume();
  EXPECT_LT(full, 20.0);
  EXPECT_NEAR(full, 20.0 - 10.0 * 1e-5, 1e-9);

  double volume = 0, moment = 0;
  T3DCoordinate centre;
  ASSERT_TRUE(tanks.LookupAt(0.5, 0.5, volume, centre, moment));
  EXPECT_NEAR(volume, 5.0, 1e-12);
  EXPECT_NEAR(centre.X, 5.5, 1e-12);
  EXPECT_NEAR(centre.Z, 0.25, 1e-12);
  EXPECT_NEAR(moment, 2.5, 1e-12);
  EXPECT_FALSE(tanks.LookupAt(2.5, 0.0, volume, centre, moment));
  EXPECT_EQ(volume, 0.0);
  EXPECT_EQ(centre.Z, 0.0);
  ASSERT_TRUE(tanks.LookupRow(15.0, centre, moment));
  EXPECT_NEAR(centre.Z, 0.75, 1e-12);
  tanks.Centroid(centre);
  EXPECT_NEAR(centre.Z, 1.0, 1e-5);
}

TEST(ImportedTables, DisorderIsSortedOnImportAndOnLoadAndBadColumnsFailQuietly) {
  TMavaHydrostaticsTables sorted;
  FillBarge(sorted, {0.0, 1.0});
  EXPECT_FALSE(sorted.SortTables());

  TDialogRecorder dialogs;
  TMavaHydrostaticsTables imported;
  FillBarge(imported, {1.0, 0.0}, true);
  EXPECT_TRUE(imported.SortTables());
  EXPECT_EQ(dialogs.Count(), 1u);

  // The same disorder written by another program and read from a file.
  TMavaHydrostaticsTables unsorted;
  FillBarge(unsorted, {1.0, 0.0}, true);
  TMavaFileBuffer b;
  PrepareTablesBuffer(b, 384);
  unsorted.SaveBinary(b);
  b.Rewind();
  TMavaHydrostaticsTables read;
  read.LoadBinary(b);
  ASSERT_FALSE(b.ReadError);
  EXPECT_EQ(dialogs.Count(), 2u);

  const TMavaTableSet* const sets[] = {&imported, &read};
  for (const TMavaTableSet* set : sets) {
    for (double trim : {0.0, 0.3, 1.0})
      for (double draft : {1.0, 2.5, 7.25, 10.0}) {
        TMavaTableRow a, e;
        ASSERT_TRUE(set->InterpolateKey(trim, draft, a));
        ASSERT_TRUE(sorted.InterpolateKey(trim, draft, e));
        EXPECT_EQ(a, e);
      }
  }

  // A lookup by a column that does not ascend fails with a message, and
  // nothing is raised.
  TMavaTabulatedData* t = imported.GetTable(0);
  t->SetValue(1, 4, 1e6);
  TMavaTableRow row;
  std::string message;
  EXPECT_FALSE(imported.InterpolateByType(PtVolume, 0.0, 9000.0, row, &message));
  EXPECT_EQ(message, "Selected wrong row in table");

  // A column count that does not match the header leaves the table alone.
  const int rows = t->RowCount();
  EXPECT_FALSE(t->SetColumnCount(4));
  EXPECT_EQ(t->ColumnCount(), 5);
  EXPECT_EQ(t->RowCount(), rows);
  ASSERT_EQ(dialogs.Count(), 3u);
  EXPECT_EQ(dialogs.Messages().back().Text, "Number of columns doesn't match header");
}

TEST(ImportedTables, RecordsAtEveryVersionAndHostileCounts) {
  TMavaTabulatedHydrostatics tables;
  FillBarge(tables.HydrostaticsTables, {0.0, 1.0});
  tables.HydrostaticsTables.GetTable(0)->Description = "booklet page 12";
  tables.CrosscurvesTables.SetColumnTypes({PtDisplacement, PtKNSinPhi, PtKNSinPhi});
  tables.CrosscurvesTables.AddTable()->SetRowCount(2);
  tables.TankTables.SetColumnTypes({PtLevel, PtVolume});
  tables.TankTables.AddTable()->Description = "FO 1 PS";

  for (int v : {146, 221, 222, 384}) {
    SCOPED_TRACE(v);
    TMavaFileBuffer first, second;
    PrepareRecordBuffer(first, v);
    PrepareRecordBuffer(second, v);
    tables.SaveBinary(first);
    first.Rewind();
    TMavaTabulatedHydrostatics read;
    read.LoadBinary(first);
    ASSERT_FALSE(first.ReadError);
    EXPECT_EQ(first.Position(), first.Size());
    read.SaveBinary(second);
    EXPECT_EQ(TableBytes(first), TableBytes(second));
    EXPECT_EQ(read.HydrostaticsTables.TableCount(), 2);
    EXPECT_EQ(read.CrosscurvesTables.ColumnCount(), 3);
    // Before 222 tables carry no description and there are no tank tables.
    EXPECT_EQ(read.HydrostaticsTables.GetTable(0)->Description, v >= 222 ? "booklet page 12" : "");
    EXPECT_EQ(read.TankTables.TableCount(), v >= 222 ? 1 : 0);
    TMavaTableRow row;
    ASSERT_TRUE(read.HydrostaticsTables.InterpolateKey(0.0, 5.5, row));
    EXPECT_NEAR(row[1], BargeVolume(5.5), v < 147 ? 1e-3 : 1e-9);
  }

  // The loading-computer data keeps them: stored tables read back.
  TMavaLoadicatorData data;
  auto* own = dynamic_cast<TMavaTabulatedHydrostatics*>(data.TabulatedHydrostatics.get());
  ASSERT_NE(own, nullptr);
  FillBarge(own->HydrostaticsTables, {0.0});
  TMavaFileBuffer b;
  PrepareRecordBuffer(b, 384);
  data.SaveBinary(b);
  b.Rewind();
  TMavaLoadicatorData back;
  back.LoadBinary(b);
  EXPECT_FALSE(b.ReadError);
  EXPECT_TRUE(back.TabulatedHydrostatics->HasData());

  // Counts the bytes left cannot hold are read errors, before allocating.
  struct THostile {
    const char* What;
    std::int32_t Columns, Rows;
  };
  for (const THostile& h : {THostile{"huge rows", 4, 1 << 30}, THostile{"huge both", 1 << 30, 1 << 30},
                            THostile{"negative rows", 2, -1}, THostile{"negative columns", -3, 2},
                            THostile{"more columns than the set has, no rows", 1 << 30, 0},
                            THostile{"more columns than the set has", 2, 1}}) {
    SCOPED_TRACE(h.What);
    TMavaFileBuffer hostile;
    PrepareRecordBuffer(hostile, 384);
    hostile.AddInteger(1);  // one column type
    hostile.AddByte(PtDraughtMoulded);
    hostile.AddInteger(1);  // one table
    hostile.AddString("");
    hostile.AddFloat(0.0);
    hostile.AddInteger(h.Columns);
    hostile.AddInteger(h.Rows);
    for (int i = 0; i < 16; ++i) hostile.AddFloat(1.0);
    hostile.Rewind();
    TMavaHydrostaticsTables set;
    set.LoadBinary(hostile);
    EXPECT_TRUE(hostile.ReadError);
  }
  TMavaFileBuffer manyTables;
  PrepareRecordBuffer(manyTables, 384);
  manyTables.AddInteger(0);
  manyTables.AddInteger(0x7fffffff);
  manyTables.Rewind();
  TMavaTankTables set;
  set.LoadBinary(manyTables);
  EXPECT_TRUE(manyTables.ReadError);
  EXPECT_EQ(set.TableCount(), 0);
}

TEST(ImportedTables, TheModelsTablesReportInItsUnits) {
  auto model = TTavren::Create();
  auto* tables = dynamic_cast<TMavaTabulatedHydrostatics*>(model->LoadicatorData->TabulatedHydrostatics.get());
  ASSERT_NE(tables, nullptr);
  EXPECT_EQ(tables->CrosscurvesTables.GetModel(), model.get());
  model->ProjectUnits->Dimensions()->Decimals = 1;
  model->ProjectUnits->HydrostaticVolumes()->Decimals = 0;
  FillBarge(tables->HydrostaticsTables, {0.25});
  TReportLines lines;
  tables->HydrostaticsTables.Report(lines);
  const std::string text = lines.Text();
  EXPECT_NE(text.find("Trim : 0.3<"), std::string::npos);  // 0.25 to one decimal, halves away from zero
  EXPECT_NE(text.find(">2000<"), std::string::npos);      // the volume at 1 m, no decimals
  EXPECT_NE(text.find(">0.500<"), std::string::npos);     // KB keeps three
}
