// Critical points: display names and table rows, labels when drawn, the
// record at its version gates (kinds remapped for old versions), the list,
// type sets, invalidations, deletion and the clipboard.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnitText.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "foundation/MavaWaveInterface.h"
#include "model/MavaPreferences.h"
#include "hydrostatics/MavaCriticalPointOpenings.h"
#include "model/MavaCriticalPoint.h"
#include "model/MavaCriticalPointEditor.h"
#include "model/MavaEdit.h"
#include "model/MavaObjectUsers.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "platform/MavaClipboardService.h"
#include "support/RecordingViewports.h"
#include "tanks/MavaTanklist.h"
#include "tanks/MavaTankListModule.h"

namespace {

// The tank goes to the model's tank list and the model keeps it, so the returned reference holds
// only while M lives. Tanks get their index from the order of these calls.
TMavaTank& CpTank(TTavren& M, const char* Name) {
  TMavaTank* t = TankListOf(&M)->AddTank(TTavrenBase::Create<TMavaTank>(&M));
  t->Name = Name;
  return *t;
}

// A model with three tanks. The members are initialised in the order written, so M must come first
// and the tanks get indexes 0 (Hold), 1 (WB 2) and 2 (FO 3). Tests that write raw tank indexes, or
// read a list into a second TCpModel, rely on that order.
struct TCpModel {
  std::unique_ptr<TTavren> M = TTavren::Create();
  TMavaTank& Hold = CpTank(*M, "Hold");
  TMavaTank& Tank2 = CpTank(*M, "WB 2");
  TMavaTank& Tank3 = CpTank(*M, "FO 3");
  TMavaCriticalPointList& List() { return *M->CriticalPoints; }
  // The list keeps the point; the caller gets a plain pointer. Name and Location are assigned as
  // fields and not through SetLocation, so tests that watch the changed flag clear it after this
  // call.
  TMavaCriticalPoint* Add(TMavaCriticalPointType Type, const std::string& Name, T3DCoordinate At = {}) {
    TMavaCriticalPoint* P = List().Add(Type);
    P->Name = Name;
    P->Location = At;
    return P;
  }
};

// Keeps clipboard blocks in a map by MIME name, so a test can read the bytes a copy produced, put
// altered ones in their place or empty the clipboard. A test that installs it must install nullptr
// before it goes out of scope, as the service is registered by pointer.
class TCpMemoryClipboard final : public IMavaClipboardService {
public:
  bool SetData(const std::string& Mime, const std::vector<std::uint8_t>& Bytes) override {
    Data[Mime] = Bytes;
    return true;
  }
  // A format that was never set returns false and leaves Bytes as it was.
  bool GetData(const std::string& Mime, std::vector<std::uint8_t>& Bytes) override {
    auto It = Data.find(Mime);
    if (It == Data.end()) return false;
    Bytes = It->second;
    return true;
  }
  std::map<std::string, std::vector<std::uint8_t>> Data;
};

// The name shows a one-way link as "=>" and a two-way one as "<=>". A point named like its
// compartment shows that name once, and a connection without a name shows just its two
// compartments.
TEST(CriticalPoints, DisplayNamesAndTableRows) {
  TCpModel T;
  TMavaCriticalPoint* Watertight = T.Add(CtWatertight, "Door", {10, 2, 3});
  Watertight->SetCompartment1(&T.Hold);
  Watertight->SetCompartment2(&T.Tank2);
  Watertight->PointValue = 1.5;
  TMavaCriticalPoint* Same = T.Add(CtDownFlooding, "Hold");
  Same->SetCompartment1(&T.Hold);
  TMavaCriticalPoint* Vent = T.Add(CtDownFlooding, "Vent");
  Vent->SetCompartment1(&T.Hold);
  TMavaCriticalPoint* Escape = T.Add(CtEscapeRoute, "Ladder");
  Escape->SetCompartment1(&T.Hold);
  Escape->SetCompartment2(&T.Tank3);
  TMavaCriticalPoint* Pipe = T.Add(CtTankConnectionUnprotected, "");
  Pipe->SetCompartment1(&T.Tank2);
  Pipe->SetCompartment2(&T.Tank3);
  TMavaCriticalPoint* Marker = T.Add(CtMarker, "Mark");
  Marker->SetCompartment1(&T.Hold);  // markers never name their compartment

  const struct {
    TMavaCriticalPoint* Point;
    std::string Name;
  } Names[] = {
      {Watertight, "Door [Hold] => [WB 2]"}, {Same, "Hold"},   {Vent, "Vent [Hold]"},
      {Escape, "Ladder [Hold] <=> [FO 3]"},  {Pipe, "[WB 2] => [FO 3]"}, {Marker, "Mark"},
  };
  for (const auto& C : Names) EXPECT_EQ(C.Point->DisplayName(), C.Name);
  // Protecting a connection makes it two-way, so the same point changes its arrow.
  Pipe->SetProtected(true);
  EXPECT_EQ(Pipe->DisplayName(), "[WB 2] <=> [FO 3]");

  // Cells is used again for the rows that follow. TableRow replaces its contents: the size goes
  // from 9 here to 5 for the pipe's report row.
  std::vector<std::string> Cells;
  Watertight->TableRow(Cells, false, true);
  ASSERT_EQ(Cells.size(), 9u);
  EXPECT_EQ(Cells[1], "Water tight");
  EXPECT_EQ(Cells[6], "Hold");
  EXPECT_EQ(Cells[7], "WB 2");
  double Shown = 0.0;
  // The cell is parsed back to a number, so the check does not depend on how many decimals are
  // shown.
  ASSERT_TRUE(TextToFloat(Cells[8], false, Shown)) << Cells[8];
  EXPECT_DOUBLE_EQ(Shown, 1.5);  // the value, not Yes/No
  EXPECT_EQ(Cells[2], T.M->ProjectUnits->FormatX(10));
  Vent->TableRow(Cells, false, false);
  EXPECT_EQ(Cells[0], "Vent");
  // Without a second compartment a down-flooding point opens to the sea, and the row says so.
  EXPECT_EQ(Cells[7], "Sea");
  Escape->TableRow(Cells, false, true);
  EXPECT_EQ(Cells[8], "");
  Pipe->TableRow(Cells, true, true);
  EXPECT_EQ(Cells.size(), 5u);
  // Names are escaped for the report.
  Marker->Name = "a<b & \"c\"";
  Marker->TableRow(Cells, true, false);
  EXPECT_EQ(Cells[0], "a&lt;b &amp; &quot;c&quot;");
  // A class A bulkhead shows no position and is never symmetric.
  TMavaCriticalPoint* Bulkhead = T.Add(CtClassABulkhead, "A60", {1, 2, 3});
  // The flag is set on purpose: the row has to answer "No" although the field is true.
  Bulkhead->Symmetric = true;
  Bulkhead->TableRow(Cells, false, false);
  EXPECT_EQ(Cells[2], "");
  EXPECT_EQ(Cells[5], "No");
}

// One symmetric point gives two labels, (P) at its own y of 2 and (S) at the mirrored y of -2.
TEST(CriticalPoints, SymmetricPointsAreDrawnOnBothSidesWithTheirSideLabels) {
  TCpModel T;
  TMavaCriticalPoint* P = T.Add(CtDownFlooding, "Vent", {5, 2, 4});
  P->Symmetric = true;
  T.Add(CtClassABulkhead, "A60", {1, 1, 1});
  TRecordingOpenGLViewport V;
  T.List().DrawAll(V, 0);
  const std::vector<TViewportCall> Texts = V.CallsOf("DrawText");
  ASSERT_EQ(Texts.size(), 2u);  // the bulkhead draws nothing
  EXPECT_EQ(Texts[0].Text, "Vent (P)");
  EXPECT_DOUBLE_EQ(Texts[0].Points[0].Y, 2.0);
  EXPECT_EQ(Texts[1].Text, "Vent (S)");
  EXPECT_DOUBLE_EQ(Texts[1].Points[0].Y, -2.0);
  // A disabled point is not drawn.
  P->Enabled = false;
  // A fresh recorder, since V still holds the two labels of the first drawing.
  TRecordingOpenGLViewport W;
  T.List().DrawAll(W, 0);
  EXPECT_TRUE(W.CallsOf("DrawText").empty());
}

// Writes the list at Version and reads it into a fresh model with the same tanks.
std::vector<TMavaCriticalPoint*> CpRoundTrip(TCpModel& From, TCpModel& To, std::uint16_t Version) {
  // SinglePrecision has to be set along with Version, before the list is written, because the
  // width of the stored numbers depends on it.
  TMavaFileBuffer B;
  B.Version = Version;
  B.SinglePrecision = Version < SinglePrecisionBelowVersion;
  From.List().SaveBinary(B);
  B.Rewind();
  To.List().LoadBinary(B);
  EXPECT_FALSE(B.ReadError);
  // The reader must use up exactly what the writer wrote. A version gate that differs between the
  // two leaves bytes over or reads past the end, even where the values happen to look right.
  // EXPECT is used because ASSERT cannot stand in a function that returns a value.
  EXPECT_EQ(B.Position(), B.Size());
  return To.List().CollectAll(false);
}

TEST(CriticalPoints, RecordAtItsVersionGates) {
  // Kind saved, version, kind read back, compartments read back.
  const struct {
    TMavaCriticalPointType Saved;
    std::uint16_t Version;
    TMavaCriticalPointType Read;
    bool First, Second;
  } Cases[] = {
      {CtEscapeRoute, 223, CtEscapeRoute, true, true},
      {CtEscapeRoute, 222, CtMarker, true, false},  // one compartment index only
      {CtClassABulkhead, 230, CtMarker, true, false},
      {CtWatertight, 239, CtMarker, true, false},
      {CtWatertight, 384, CtWatertight, true, true},
      {CtTankConnectionProtected, 142, CtTankConnectionUnprotected, true, true},
      {CtTankConnectionProtected, 143, CtTankConnectionProtected, true, true},
      {CtTankConnectionUnprotected, 35, CtTankConnectionUnprotected, true, true},
      {CtWeatherTight, 34, CtWeatherTight, true, false},
      {CtDeckLine, 29, CtDeckLine, false, false},       // older numbering, no compartments
      {CtWeatherTight, 29, CtDownFlooding, false, false},
      {CtMarginline, 29, CtMarginline, false, false},
  };
  // Fresh models for each case, so that no point of an earlier case can be counted.
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Saved) + " at " + std::to_string(C.Version));
    TCpModel A, B;
    TMavaCriticalPoint* P = A.Add(C.Saved, "P", {1.25, -2.5, 3.75});
    P->SetCompartment1(&A.Tank2);
    P->SetCompartment2(&A.Tank3);
    P->Symmetric = true;
    P->PointValue = 1.5;
    P->Enabled = false;
    const std::vector<TMavaCriticalPoint*> Read = CpRoundTrip(A, B, C.Version);
    ASSERT_EQ(Read.size(), 1u);
    const TMavaCriticalPoint& Q = *Read[0];
    EXPECT_EQ(Q.PointType(), C.Read);
    // The tanks compared are those of B: compartments are stored as indexes and looked up in the
    // model that reads them, so a pointer into A would be wrong here.
    EXPECT_EQ(Q.Compartment1(), C.First ? &B.Tank2 : nullptr);
    EXPECT_EQ(Q.Compartment2(), C.Second ? &B.Tank3 : nullptr);
    EXPECT_EQ(Q.Name, "P");
    EXPECT_TRUE(Q.Symmetric);
    EXPECT_DOUBLE_EQ(Q.Location.Z, 3.75);
    // The value is stored from version 240 on. The case at 239 reads 0 back, the one at 384 reads
    // 1.5.
    EXPECT_DOUBLE_EQ(Q.PointValue, C.Version >= 240 ? 1.5 : 0.0);
    // The point was saved disabled. Below 311 the flag is not stored and the point comes back
    // enabled; at 384 it stays disabled.
    EXPECT_EQ(Q.Enabled, C.Version < 311);
  }
  // Connections are not stored below version 35.
  TCpModel A, B;
  // Three points go in at version 34 and one comes back, the deck line. The stored count must
  // leave out the two connections too, or the reader would look for records that are not there.
  A.Add(CtTankConnectionUnprotected, "C");
  A.Add(CtTankConnectionProtected, "D");
  A.Add(CtDeckLine, "E");
  EXPECT_EQ(CpRoundTrip(A, B, 34).size(), 1u);
}

TEST(CriticalPoints, ReadingRepairsWhatAFileGetsWrong) {
  TCpModel T;
  // LoadBinary replaces the points already in the list, so the blocks below can share T and still
  // expect just their own point.
  auto Read = [&](TMavaFileBuffer& B) {
    B.Rewind();
    T.List().LoadBinary(B);
    return T.List().CollectAll(false);
  };
  // Writes a list of one point by hand, in the field order of version 384; a change to the record
  // must be followed here. Kinds 5 to 10 carry a second tank index and the others do not, so for
  // kind 99 the argument Second is never written.
  auto Record = [](TMavaFileBuffer& B, std::int32_t Type, std::int32_t First, std::int32_t Second) {
    B.AddInteger(1);
    B.AddWideString("X");
    B.AddInteger(Type);
    B.AddInteger(First);
    if (Type >= 5 && Type <= 10) B.AddInteger(Second);
    B.AddBoolean(false);
    B.AddBoolean(false);
    B.AddCoordinate({0, 0, 0});
    B.AddFloat(0.0);
    B.AddBoolean(true);
  };
  {  // an escape route with only a second compartment takes it as its first
    TMavaFileBuffer B;
    B.Version = 384;
    // Index -1 is no compartment and index 1 is WB 2. After the repair WB 2 is the first
    // compartment and the second is empty.
    Record(B, CtEscapeRoute, -1, 1);
    const auto P = Read(B);
    ASSERT_EQ(P.size(), 1u);
    EXPECT_EQ(P[0]->Compartment1(), &T.Tank2);
    EXPECT_EQ(P[0]->Compartment2(), nullptr);
  }
  {  // tank indexes that name no tank are dropped; an unknown kind is a marker
    TMavaFileBuffer B;
    B.Version = 384;
    // The model has tanks 0 to 2, so index 7 names none of them.
    Record(B, 99, 7, 0);
    const auto P = Read(B);
    ASSERT_EQ(P.size(), 1u);
    EXPECT_EQ(P[0]->PointType(), CtMarker);
    EXPECT_EQ(P[0]->Compartment1(), nullptr);
  }
  {  // a count the bytes cannot hold is a read error, not an allocation
    TMavaFileBuffer B;
    B.Version = 384;
    B.ShowReadError = false;
    // Announces 2147483647 points with a single integer behind it. The read has to stop with
    // ReadError set and an empty list.
    B.AddInteger(0x7FFFFFFF);
    B.AddInteger(0);
    EXPECT_TRUE(Read(B).empty());
    EXPECT_TRUE(B.ReadError);
  }
}

// Points are indexed by kind first and not by the order in which they were added: the pipe is
// added first but ends at index 2, after the marker and the deck line.
TEST(CriticalPoints, ListTypeSetsAndIndexes) {
  TCpModel T;
  TMavaCriticalPoint* Pipe = T.Add(CtPipe, "Pipe");
  TMavaCriticalPoint* Marker = T.Add(CtMarker, "M");
  TMavaCriticalPoint* Deck = T.Add(CtDeckLine, "D");
  EXPECT_EQ(T.List().Count(), 3);
  EXPECT_EQ(T.List().Point(0), Marker);
  EXPECT_EQ(T.List().Point(2), Pipe);
  // One past the end gives null, so callers can probe an index without checking Count first.
  EXPECT_EQ(T.List().Point(3), nullptr);
  EXPECT_EQ(Pipe->GlobalIndex(), 2);
  EXPECT_EQ(T.List().PresentTypes(), (1u << CtMarker) | (1u << CtDeckLine) | (1u << CtPipe));
  EXPECT_EQ(TypeSetToArray((1u << CtPipe) | (1u << CtMarker) | (1u << CtWatertight)),
            (TMavaPointTypeArray{CtMarker, CtPipe, CtWatertight}));
  // The default set is the four lowest kinds, plus the pipe kind while the model has a pipe.
  EXPECT_EQ(DefaultTypeSet(*T.M), 0x0F | (1u << CtPipe));
  Pipe->Delete();
  EXPECT_EQ(DefaultTypeSet(*T.M), 0x0F);  // without pipes no pipe kind
  Deck->Enabled = false;
  // The second argument asks for enabled points only. The disabled deck line is left out with true
  // and found with false.
  EXPECT_EQ(T.List().CollectTypes(1u << CtDeckLine, true).size(), 0u);
  EXPECT_EQ(T.List().CollectTypes(1u << CtDeckLine, false).size(), 1u);
  // A new kind moves the point to that kind's list.
  Marker->SetPointType(CtWatertight);
  EXPECT_EQ(T.List().TypeList(CtMarker).Count(), 0);
  EXPECT_EQ(T.List().TypeList(CtWatertight).Count(), 1);
  // The pipe is gone and the deck line has index 0, so the point, now watertight, is at 1. A
  // disabled point still counts in the index.
  EXPECT_EQ(Marker->GlobalIndex(), 1);
}

TEST(CriticalPoints, ChangesInvalidateWhatDependsOnThem) {
  TCpModel T;
  TMavaCriticalPoint* P = T.Add(CtDownFlooding, "Vent", {1, 1, 1});
  // Adding the point may have marked the model, so the flag is cleared and the counter read before
  // the moves under test.
  T.M->SetFileChanged(false);
  const std::int32_t Before = T.M->Loadcases->Invalidations;
  P->SetLocation({1, 1, 1.000001});  // within 1e-5: nothing
  EXPECT_FALSE(T.M->GetFileChanged());
  P->SetLocation({1, 1, 2});
  EXPECT_TRUE(T.M->GetFileChanged());
  // The count went up by one over both calls, so the move within the tolerance invalidated nothing
  // either.
  EXPECT_EQ(T.M->Loadcases->Invalidations, Before + 1);
  EXPECT_TRUE(T.M->ProbDamageStability->Modified);
  T.M->SetFileChanged(false);
  P->SetCompartment1(&T.Hold);
  EXPECT_FALSE(T.M->GetFileChanged());  // a compartment does not mark the model
  // OtherCompartment follows the direction of flow. With one compartment there is no other side;
  // with two, Hold leads to WB 2 but not back until the point is protected.
  EXPECT_EQ(P->OtherCompartment(&T.Hold), nullptr);
  P->SetCompartment2(&T.Tank2);
  EXPECT_EQ(P->OtherCompartment(&T.Hold), &T.Tank2);
  EXPECT_EQ(P->OtherCompartment(&T.Tank2), nullptr);
  P->SetProtected(true);
  EXPECT_EQ(P->OtherCompartment(&T.Tank2), &T.Hold);
  // The immersion of a symmetric point is that of its lower side.
  P->SetLocation({0, 1, 1});
  P->Symmetric = true;
  // At y = 1 the plane gives 0.1 + 1 - 1 = 0.1, at y = -1 it gives -0.1, and the lower one counts;
  // negative is under water. The distance is not divided by the length of the normal: that would
  // give about -0.0995 and fail the tolerance.
  const T3DPlane Heeled{0, 0.1, 1, -1};
  EXPECT_NEAR(P->ImmersionDistance(Heeled, nullptr), (-0.1) / 1.0, 1e-12);
  EXPECT_TRUE(P->IsImmersed(Heeled));
  // A wave moves the point along the plane's normal by its offset.
  struct TCrest final : IMavaWaveSettings {
    bool IsValid() const override { return true; }
    bool IsAttached() const override { return true; }
    void WaveBounds(const T3DCoordinate&, T3DCoordinate&, T3DCoordinate&) const override {}
    void TransformPoint(T3DCoordinate& R, const T3DCoordinate&, const T3DCoordinate& D) const override {
      R = {-0.25 * D.X, -0.25 * D.Y, -0.25 * D.Z};
    }
    void WaveTransform(const T3DCoordinate&, T3DCoordinate&, T3DCoordinate&, T3DCoordinate&, T3DCoordinate&,
                       T3DCoordinate&, T3DCoordinate&) const override {}
  } Crest;
  // Without the mirrored side just one height is left to check. The point at z = 1 is 0.5 above
  // the plane z = 0.5 in still water, and the wave's offset of -0.25 leaves 0.25.
  P->Symmetric = false;
  EXPECT_NEAR(P->ImmersionDistance({0, 0, 1, -0.5}, &Crest), 0.25, 1e-12);
}

TEST(CriticalPoints, ColoursByKind) {
  TCpModel T;
  // Six kinds take their colour from the preferences, the other five have a fixed one. The
  // expected values are read from the model's own preferences, so a changed default does not break
  // the test.
  const TMavaPreferences& Pr = *T.M->Preferences;
  const struct {
    TMavaCriticalPointType Type;
    TColor Colour;
  } Cases[] = {{CtMarker, Pr.CpMarkerColor},         {CtDownFlooding, Pr.CpDowFlooding},
               {CtWeatherTight, Pr.CpWeatherTight},  {CtDeckLine, Pr.CpDeckLine},
               {CtMarginline, Pr.CpMarginLine},      {CtTankConnectionUnprotected, Pr.CpConnectionUP},
               {CtTankConnectionProtected, 0xFF00FF}, {CtPipe, 0x00FF00},
               {CtEscapeRoute, 9775567},              {CtWatertight, 0x008000},
               {CtClassABulkhead, 255}};
  for (const auto& C : Cases) EXPECT_EQ(T.Add(C.Type, "")->GetColor(), C.Colour) << int(C.Type);
  TMavaCriticalPoint* P = T.Add(CtPipe, "");
  // Selection overrides the colour of the kind.
  P->SetSelected(true);
  EXPECT_EQ(P->GetColor(), Pr.SelectColor);
}

// A point that goes must be reported once to whoever keeps pointers to it. Losing a compartment is
// less than that: the point stays and just drops the reference.
TEST(CriticalPoints, DeletingTellsDamageStabilityAndTheTanksForgetTheirPoints) {
  struct TRecorder final : IMavaDamageUsers {
    std::vector<const TMavaCriticalPoint*> Forgotten;
    void ForgetCriticalPoint(TTavren&, const TMavaCriticalPoint* P) override { Forgotten.push_back(P); }
  } Recorder;
  InstallDamageUsers(&Recorder);
  TCpModel T;
  TMavaCriticalPoint* P = T.Add(CtWeatherTight, "Door");
  P->SetSelected(true);
  P->SetCompartment1(&T.Hold);
  T.List().RemoveCompartment(&T.Hold);
  EXPECT_EQ(P->Compartment1(), nullptr);
  P->Delete();
  // Taken out before the checks, because Recorder is local and a pointer to it must not stay
  // registered for later tests. P is compared below as an address and not read any more.
  InstallDamageUsers(nullptr);
  EXPECT_EQ(Recorder.Forgotten, (std::vector<const TMavaCriticalPoint*>{P}));
  EXPECT_EQ(T.List().Count(), 0);
  EXPECT_EQ(T.M->NumberOfSelectedCriticalPoints(), 0);
}

// The set is ordered by creation, so a result built from it does not depend on the order in which
// a calculation met the points. Seven additions with two repeats still give five entries.
TEST(CriticalPoints, UsedPointsKeepOneEntryEachInCreationOrder) {
  // Points made in one order and added in others give the same set.
  auto Keys = [](const std::vector<int>& AddOrder) {
    TCpModel T;
    std::vector<TMavaCriticalPoint*> Made;
    for (int i = 0; i < 5; ++i) Made.push_back(T.Add(CtDownFlooding, "P" + std::to_string(i)));
    // The names are collected before the set is changed below. Keys returns strings because the
    // model and its points end with each call.
    TUsedCriticalPoints Used;
    for (int i : AddOrder) AddCriticalPoint(Used, *Made[static_cast<std::size_t>(i)]);
    std::vector<std::string> Names;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(Used.Count()); ++i) Names.push_back(Used.CriticalPoint(i)->Name);
    // Dedup, IndexOf, Delete and Merge on the same set.
    EXPECT_FALSE(AddCriticalPoint(Used, *Made[2]));
    EXPECT_EQ(Used.IndexOf(CriticalPointOpening(*Made[3])), 3);
    TUsedCriticalPoints Other;
    AddCriticalPoint(Other, *Made[0]);
    // P0 is taken out and comes back by a merge with a set that holds only P0. It returns to index
    // 0 and not to the end, so Merge keeps the order as well.
    Used.Delete(0);
    EXPECT_EQ(Used.IndexOf(CriticalPointOpening(*Made[0])), -1);
    Used.Merge(Other);
    EXPECT_EQ(Used.IndexOf(CriticalPointOpening(*Made[0])), 0);
    EXPECT_EQ(Used.Count(), 5u);
    return Names;
  };
  const std::vector<std::string> Expected{"P0", "P1", "P2", "P3", "P4"};
  EXPECT_EQ(Keys({4, 3, 2, 1, 0, 2, 4}), Expected);
  EXPECT_EQ(Keys({2, 0, 4, 1, 3, 0}), Expected);
}

// An opening is the record the damage calculation sees of a point. Its address must stay the same
// while the point moves or changes kind, so that sets can compare openings by pointer.
TEST(CriticalPoints, OpeningsFollowThePoints) {
  TCpModel T;
  TMavaCriticalPoint* A = T.Add(CtTankConnectionUnprotected, "A", {1, 2, 3});
  TMavaCriticalPoint* B = T.Add(CtTankConnectionUnprotected, "B");
  B->Enabled = false;
  const auto Openings = CriticalPointSource().CollectTypes(*T.M, CtTankConnectionUnprotected);
  ASSERT_EQ(Openings.size(), 1u);  // the disabled one is not collected
  EXPECT_EQ(Openings[0]->Point, A);
  A->SetLocation({4, 5, 6});
  A->SetProtected(true);
  // Asked for again after the changes and before the fields are read; the test does not settle
  // whether the record is brought up to date by the change or by this call.
  const TMavaOpeningPoint* O = CriticalPointOpening(*A);
  EXPECT_EQ(O, Openings[0]);  // one record for the point's life
  EXPECT_DOUBLE_EQ(O->Position.X, 4.0);
  EXPECT_TRUE(O->BothWays);
}

TEST(CriticalPoints, ClipboardCopyAndPaste) {
  TCpMemoryClipboard Clipboard;
  InstallClipboardService(&Clipboard);
  TCpModel From, To;
  TMavaCriticalPoint* P = From.Add(CtWatertight, "Door", {3, -1, 2});
  P->SetCompartment1(&From.Tank3);
  P->PointValue = 0.75;
  P->CopyToClipboard();
  const std::string Mime = "application/x-orlavo-CF_CRITICALPOINT";
  ASSERT_EQ(Clipboard.Data.count(Mime), 1u);
  // A copy, so that the variants below can each start from the good block after the clipboard has
  // been overwritten.
  const std::vector<std::uint8_t> Block = Clipboard.Data[Mime];
  TMavaCriticalPoint* Q = To.Add(CtMarker, "Old");
  // Cleared after the marker is added, so that the flag checked below can only come from the
  // paste.
  To.M->SetFileChanged(false);
  Q->PasteFromClipboard();
  EXPECT_EQ(Q->Name, "Door");
  EXPECT_EQ(Q->PointType(), CtWatertight);
  EXPECT_EQ(To.List().TypeList(CtWatertight).Count(), 1);
  // The compartment is the tank of the receiving model, not the one copied from.
  EXPECT_EQ(Q->Compartment1(), &To.Tank3);
  EXPECT_DOUBLE_EQ(Q->PointValue, 0.75);
  EXPECT_TRUE(To.M->GetFileChanged());

  // Pastes the given bytes over a new marker named "Kept". A refused block must leave that name
  // alone, so the name tells whether the paste took place. The unaltered block goes first, to show
  // that a later refusal is due to the alteration.
  auto Pasted = [&](std::vector<std::uint8_t> Bytes) {
    Clipboard.Data[Mime] = std::move(Bytes);
    TMavaCriticalPoint* R = To.Add(CtMarker, "Kept");
    R->PasteFromClipboard();
    return R->Name == "Door";
  };
  EXPECT_TRUE(Pasted(Block));
  // A stated size other than the block's own.
  std::vector<std::uint8_t> Wrong = Block;
  // Flips the lowest bit of the size, which makes it wrong by one.
  Wrong[0] ^= 1;
  EXPECT_FALSE(Pasted(Wrong));
  // A cut-short block, whose size field is put right.
  std::vector<std::uint8_t> Short(Block.begin(), Block.end() - 6);
  // The size has to match again, or the block would be refused for that and the missing bytes
  // never be noticed. Writing the first byte is enough as long as cutting six bytes leaves the
  // higher bytes of the size unchanged.
  Short[0] = static_cast<std::uint8_t>(Short.size());
  EXPECT_FALSE(Pasted(Short));
  // A newer version than this program writes (the 16-bit form after a 0 byte).
  std::vector<std::uint8_t> Newer = Block;
  // The two bytes after the 0 are the version only in this form. If the block began otherwise, the
  // lines below would alter something else and the test would prove nothing.
  ASSERT_EQ(Newer[4], 0);
  Newer[5] = 0xFF;
  Newer[6] = 0x7F;
  EXPECT_FALSE(Pasted(Newer));
  InstallClipboardService(nullptr);
}

TEST(CriticalPoints, ClipboardRoundTripThroughTheDesktopClipboard) {
  // The platform has to be chosen before the application object is made. A value already in the
  // environment is respected; otherwise no display is needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The application keeps a reference to argc and uses argv, so both must outlive it. No clipboard
  // service is installed in this test, so the default one is used.
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  QGuiApplication App(argc, argv);
  TCpModel From, To;
  TMavaCriticalPoint* P = From.Add(CtEscapeRoute, "Hatch", {7, 0, 9});
  P->SetCompartment1(&From.Tank2);
  P->SetCompartment2(&From.Hold);
  P->CopyToClipboard();
  TMavaCriticalPoint* Q = To.Add(CtMarker, "Old");
  Q->PasteFromClipboard();
  EXPECT_EQ(Q->DisplayName(), "Hatch [WB 2] <=> [Hold]");
  EXPECT_DOUBLE_EQ(Q->Location.Z, 9.0);
}

// Row numbers follow the order of kinds and hold only until the next change: the pipe gets row 0
// and moves to 1 when the deck line is added. AddPoint, SetKind and Paste therefore return the row
// where the point ended up.
TEST(CriticalPoints, EditorRowsAndEdits) {
  TCpMemoryClipboard Clipboard;
  InstallClipboardService(&Clipboard);
  TCpModel T;
  TMavaCriticalPointEditor E(*T.M);
  const int Pipe = E.AddPoint(CtPipe);
  const int Deck = E.AddPoint(CtDeckLine);
  EXPECT_EQ(Pipe, 0);
  EXPECT_EQ(Deck, 0);  // kinds in order: the deck line comes first
  EXPECT_EQ(E.RowCount(), 2);
  E.SetName(0, "Deck edge");
  EXPECT_TRUE(E.SetCoordinate(0, 2, "3.5"));
  // Text that is no number is refused with false.
  EXPECT_FALSE(E.SetCoordinate(0, 0, "abc"));
  EXPECT_DOUBLE_EQ(E.PointAt(0)->Location.Z, 3.5);
  E.SetSymmetric(0, true);
  const std::vector<std::string> Cells = E.Cells(0);
  ASSERT_EQ(Cells.size(), 7u);
  EXPECT_EQ(Cells[0], "Deck edge");
  EXPECT_EQ(Cells[1], "Deck line");
  EXPECT_EQ(Cells[4], T.M->ProjectUnits->FormatZ(3.5));
  EXPECT_EQ(Cells[5], "Yes");
  EXPECT_EQ(E.SetKind(0, CtWatertight), 1);  // now after the pipe
  // Paste adds a new row and does not overwrite the copied one, so the count goes to 3. With
  // nothing on the clipboard it returns -1.
  E.Copy(1);
  const int Pasted = E.Paste();
  ASSERT_GE(Pasted, 0);
  EXPECT_EQ(E.PointAt(Pasted)->Name, "Deck edge");
  EXPECT_EQ(E.RowCount(), 3);
  Clipboard.Data.clear();
  EXPECT_EQ(E.Paste(), -1);
  E.DeletePoint(0);
  EXPECT_EQ(E.RowCount(), 2);
  InstallClipboardService(nullptr);
}

// A position typed in feet from the forward perpendicular, y positive to
// starboard, z above a raised base plane lands where a hand conversion puts
// it, and the row shows the typed numbers back; likewise in metres from AP
// with y to port and in millimetres from midship.
TEST(CriticalPoints, EditorTypesPositionsInTheProjectsUnitsAndReferences) {
  using enum TMavaProjectRefPoint;
  using enum TMavaProjectTrvRefPoint;
  // Must be the same factor the program converts with. With 0.3048 the ten feet below would be
  // 1e-5 m off, far beyond the tolerance of 1e-9.
  constexpr double Ft = 0.304801;
  // Stored is worked out by hand with perpendiculars at 2 and 120 and the base plane at 0.5.
  // Midship is (2 + 120) / 2 = 61, so 1500 mm lands at 62.5. From the forward perpendicular x
  // counts aft, hence the minus; with starboard positive y changes sign.
  const struct {
    TMavaProjectRefPoint Ref;
    TMavaProjectTrvRefPoint Trv;
    int Unit;       // 1 metres, 3 feet, 0 millimetres
    double Metres;  // one typed unit in metres
    T3DCoordinate Typed, Stored;
  } Cases[] = {
      {RpForwardPP, TrSB, 3, Ft, {10, 3, 20}, {120 - 10 * Ft, -3 * Ft, 0.5 + 20 * Ft}},
      {RpAftPP, TrPS, 1, 1.0, {-2.5, 4, 6}, {2 - 2.5, 4, 6.5}},
      {RpMidship, TrSB, 0, 0.001, {1500, -750, 8000}, {61 + 1.5, 0.75, 0.5 + 8}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(static_cast<int>(C.Ref));
    TCpModel T;
    TMavaProjectSettings& S = *T.M->ProjectSettings;
    S.AftPerpendicular = 2.0;
    S.ForwardPerpendicular = 120.0;
    S.BasePlaneHeight = 0.5;
    S.LongitudinalReference = C.Ref;
    S.TransverseReference = C.Trv;
    T.M->ProjectUnits->Dimensions()->SetUnit(C.Unit);
    TMavaCriticalPointEditor E(*T.M);
    const int Row = E.AddPoint(CtDownFlooding);
    const double Typed[3] = {C.Typed.X, C.Typed.Y, C.Typed.Z};
    // Goes in as text, as a user would type it, so parsing and conversion are tested together.
    for (int Axis = 0; Axis < 3; ++Axis) ASSERT_TRUE(E.SetCoordinate(Row, Axis, FloatToDec(Typed[Axis], 3)));
    const T3DCoordinate At = E.PointAt(Row)->Location;
    EXPECT_NEAR(At.X, C.Stored.X, 1e-9);
    EXPECT_NEAR(At.Y, C.Stored.Y, 1e-9);
    EXPECT_NEAR(At.Z, C.Stored.Z, 1e-9);
    const std::vector<std::string> Cells = E.Cells(Row);
    for (int Axis = 0; Axis < 3; ++Axis) {
      double Shown = 0.0;
      ASSERT_TRUE(TextToFloat(Cells[2 + Axis], false, Shown)) << Cells[2 + Axis];
      EXPECT_NEAR(Shown, Typed[Axis], 1e-6) << Axis;
    }
    // The point's height above a level waterline at a draft typed in the
    // same units is the typed height less the draft, in metres.
    const double Draft = 0.5 + 4 * C.Metres;  // model z of a waterline 4 units above base
    // In feet: the point is typed at 20 and the waterline at 4, so it lies 16 x 0.304801 =
    // 4.876816 m above the water. The base plane height is in both and cancels out.
    EXPECT_NEAR(E.PointAt(Row)->ImmersionDistance({0, 0, 1, -Draft}, nullptr), (C.Typed.Z - 4) * C.Metres, 1e-9);
  }
}

// The handler stands for the window and its return value for OK or Cancel. On false the points
// added meanwhile are taken back and no undo step remains; on true the adding and the naming
// together make one step.
TEST(CriticalPoints, TheEditingWindowIsOneUndoStep) {
  for (bool Accept : {false, true}) {
    SCOPED_TRACE(Accept);
    auto M = TTavren::Create();
    EXPECT_FALSE(M->Edit->EditCriticalPoints());  // no window to open
    M->OnDialogExecute = [&](TTavren* Sender, TMavaDialogType Kind, std::int32_t) {
      EXPECT_EQ(Kind, dtCriticalPoints);
      TMavaCriticalPointEditor E(*Sender);
      E.SetName(E.AddPoint(CtDownFlooding), "Vent");
      return Accept;
    };
    const std::int32_t Steps = M->NumberOfUndoObjects();
    EXPECT_EQ(M->Edit->EditCriticalPoints(), Accept);
    EXPECT_EQ(M->CriticalPoints->Count(), Accept ? 1 : 0);
    EXPECT_EQ(M->NumberOfUndoObjects(), Steps + (Accept ? 1 : 0));
    if (Accept) EXPECT_EQ(M->CriticalPoints->Point(0)->Name, "Vent");
  }
  // Undo reads the points anew: a selected point does not stay selected.
  auto M = TTavren::Create();
  // The selection is made inside the window, so the undo has to remove a point that is selected at
  // that moment and bring the count of selected points down with it.
  M->OnDialogExecute = [](TTavren* Sender, TMavaDialogType, std::int32_t) {
    Sender->CriticalPoints->Add(CtMarker)->SetSelected(true);
    return true;
  };
  ASSERT_TRUE(M->Edit->EditCriticalPoints());
  EXPECT_EQ(M->NumberOfSelectedCriticalPoints(), 1);
  M->Edit->Undo();
  EXPECT_EQ(M->CriticalPoints->Count(), 0);
  EXPECT_EQ(M->NumberOfSelectedCriticalPoints(), 0);
}

TEST(CriticalPoints, ATankNamesItselfAndIsForgottenWhenItGoes) {
  auto M = TTavren::Create();
  // This tank is held by the test and never added to the tank list, so resetting the pointer
  // destroys it at once. The point must notice by itself, or it would keep a pointer to freed
  // memory.
  std::unique_ptr<TMavaTank> Tank = TTavrenBase::Create<TMavaTank>(M.get());
  Tank->Name = "Hold";
  TMavaCriticalPoint* P = M->CriticalPoints->Add(CtDownFlooding);
  P->SetCompartment1(Tank.get());
  // "<>" takes the place of an empty name.
  EXPECT_EQ(P->DisplayName(), "<> [Hold]");
  Tank.reset();
  EXPECT_EQ(P->Compartment1(), nullptr);
  EXPECT_EQ(P->DisplayName(), "<>");
}

}  // namespace
