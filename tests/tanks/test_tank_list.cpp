// The tank list's section of the model file and the weight-group record at
// their version gates; old files' groups, regrouping and connections.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <functional>
#include <regex>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "model/MavaCriticalPoint.h"
#include "model/MavaEdit.h"
#include "model/MavaSkeleton.h"
#include "model/MavaWeightGroup.h"
#include "model/TavrenUnit.h"
#include "support/ModelFixtures.h"
#include "support/OutsideTools.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingViewports.h"
#include "reports/MavaReportWriter.h"
#include "reports/MavaShownReport.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"
#include "tanks/MavaCrossflooding.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTankParts.h"
#include "tanks/MavaTanklist.h"
#include "tanks/tank_fixtures.h"

namespace {

// The version and the precision flag belong together and have to be set before the first Add or
// Load on a buffer: writer and reader both take their layout from them. A buffer prepared for
// reading needs the same version as the one that wrote the bytes.
void TlPrepare(TMavaFileBuffer& B, std::uint16_t Version) {
  B.Version = Version;
  B.SinglePrecision = Version < SinglePrecisionBelowVersion;
}

// Copies the whole content whatever the read position. The length is passed on its own, so zero
// bytes in the record do not end the string, and two results can be compared byte for byte.
std::string TlBytes(const TMavaFileBuffer& B) {
  return std::string(reinterpret_cast<const char*>(B.GetBytes()), static_cast<std::size_t>(B.Size()));
}

// The list takes the tank over and returns the plain pointer the tests go on using. Without a
// group the tank stays ungrouped, which several tests below depend on.
TMavaTank* TlAddTank(TTavren& M, const std::string& Name, TMavaWeightGroup* Group = nullptr) {
  TMavaTank* t = TankListOf(&M)->AddTank(TTavrenBase::Create<TMavaTank>(&M));
  t->Name = Name;
  if (Group) t->SetWeightGroup(Group);
  return t;
}

// The group is released from its unique_ptr before the model's list gets it, so nothing here
// deletes it; the returned pointer is only for looking at it and setting it up.
TMavaWeightGroup* TlAddGroup(TTavren& M, const std::string& Description) {
  TMavaWeightGroup* g = TTavrenBase::Create<TMavaWeightGroup>(&M).release();
  M.WeightGroups.Add(g);
  g->SetDescription(Description);
  return g;
}

// Writes the tank list's section alone, without the rest of the model, so the result can be fed
// straight to TlLoadSection at the same version.
std::string TlSaveSection(TTavren& M, std::uint16_t Version) {
  TMavaFileBuffer B;
  TlPrepare(B, Version);
  M.TankList->SaveBinary(B);
  return TlBytes(B);
}

// The buffer comes from the caller, who needs it afterwards: after a good read ReadError is false
// and Position equals Size, which shows that the reader took exactly the bytes of the section.
// Rewind puts the position back to the start before loading.
void TlLoadSection(TTavren& M, const std::string& Bytes, std::uint16_t Version, TMavaFileBuffer& B) {
  TlPrepare(B, Version);
  B.ShowReadError = false;
  B.AddData(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  B.Rewind();
  M.TankList->LoadBinary(B);
}

}  // namespace

// One table: what a group written at each version reads back as.
TEST(WeightGroupRecord, VersionGates) {
  // Apart from the version, the members are what the group must read back as, not what was
  // written; the written values are the same in each case and are set in the loop below.
  struct TCase {
    std::uint16_t Version;
    std::int32_t KindOfTen, KindOfNine;  // stored 10 and 9
    double SecondFactor;
    std::int32_t Role;
    bool IncludeInLoadcases, Flag198, Flag212;
    double FSCThreshold;
  };
  // A kind that a version cannot hold comes back as a replacement. The stored 10 reads as 3 up to
  // version 29, as 4 from 30 and as itself in the cases from 53 on; the stored 9 reads as 3, then
  // as 8 at version 30, and survives from 37. IncludeInLoadcases was written false, so true at 27
  // and 28 is the reader's default.
  const TCase Cases[] = {
      {27, 3, 3, 0.95, 0, true, false, false, 0.0},  {28, 3, 3, 0.95, 0, true, false, false, 0.0},
      {29, 3, 3, 0.95, 0, false, false, false, 0.0}, {30, 4, 8, 0.95, 0, false, false, false, 0.0},
      {37, 4, 9, 0.5, 2, false, false, false, 0.0},  {53, 10, 9, 0.5, 2, false, false, false, 0.0},
      {56, 10, 9, 0.5, 2, false, false, false, 0.0}, {137, 10, 9, 0.5, 2, false, false, false, 0.0},
      {198, 10, 9, 0.5, 2, false, true, false, 0.0}, {212, 10, 9, 0.5, 2, false, true, true, 0.0},
      {230, 10, 9, 0.625, 2, false, true, true, 0.0}, {320, 10, 9, 0.625, 2, false, true, true, 5.5},
  };
  // The groups below are made for this model but not added to it, so the cases cannot influence
  // each other through its group list.
  auto M = TTavren::Create();
  for (const TCase& c : Cases) {
    for (std::int32_t Kind : {10, 9}) {
      auto g = TTavrenBase::Create<TMavaWeightGroup>(M.get());
      g->SetDescription("Ballast \xC3\xBC");
      g->Color = 0x123456;
      // From here on the values differ from the ones a reader falls back to, so a field that a
      // version leaves out shows up: factors of 0.5 and 0.625 against 0.95, role 2 against 0,
      // threshold 5.5 against 0.
      g->IncludeInLoadcases = false;
      g->Kind = Kind;
      g->Role = 2;
      g->Factors[0] = 0.5;
      g->Factors[1] = 0.625;
      g->HopperFlag = false;
      g->Flag198 = g->Flag212 = true;
      g->FSCThreshold = 5.5;
      TMavaFileBuffer B;
      TlPrepare(B, c.Version);
      g->SaveBinary(B);
      B.Rewind();
      auto r = TTavrenBase::Create<TMavaWeightGroup>(M.get());
      r->LoadBinary(B);
      SCOPED_TRACE(testing::Message() << "version " << c.Version << ", kind " << Kind);
      EXPECT_FALSE(B.ReadError);
      EXPECT_EQ(B.Position(), B.Size()) << "the reader takes what the writer wrote";
      EXPECT_EQ(r->Description(), "Ballast \xC3\xBC");
      EXPECT_EQ(r->Color, 0x123456u);
      EXPECT_EQ(r->Kind, Kind == 10 ? c.KindOfTen : c.KindOfNine);
      // In these cases the first factor survives from version 37 and the second only from 230.
      // Between them the second reads back as the first, which is why the table has 0.5 and not
      // 0.625 for versions 37 to 212.
      EXPECT_DOUBLE_EQ(r->Factors[0], c.Version >= 37 ? 0.5 : 0.95);
      EXPECT_DOUBLE_EQ(r->Factors[1], c.SecondFactor);
      EXPECT_EQ(r->Role, c.Role);
      EXPECT_EQ(r->IncludeInLoadcases, c.IncludeInLoadcases);
      // Not set above, so this only checks that reading the neighbouring fields does not turn it
      // on.
      EXPECT_FALSE(r->PartOfLightShip);
      EXPECT_TRUE(r->HopperFlag) << "the hopper flag reads true whatever was stored";
      EXPECT_EQ(r->Flag198, c.Flag198);
      EXPECT_EQ(r->Flag212, c.Flag212);
      EXPECT_DOUBLE_EQ(r->FSCThreshold, c.FSCThreshold);
    }
  }
}

// Up to version 27 the groups were part of the tank list: they join the
// model, give their tanks their density, and ungrouped tanks gather in one
// new group.
TEST(TankListSection, Version27GroupsDensitiesAndOneMiscellaneousGroup) {
  auto M = TTavren::Create();
  // A new model comes with weight groups of its own. Groups read from the section are appended, so
  // Before is the index of the first of them, and the expectations below count from there.
  const std::int32_t Before = M->NumberOfWeightGroups();
  // A tank record of that era with its group index put in by hand (the
  // writer of today stores -1 below version 28).
  auto TankRecord = [&](const std::string& Name, std::int32_t Group) {
    auto t = TTavrenBase::Create<TMavaTank>(M.get());
    t->Name = Name;
    TMavaFileBuffer B;
    TlPrepare(B, 27);
    t->SaveBinary(B);
    // Holds just the fields that precede the group index in a tank record: two strings, an integer
    // and two doubles. Its size is therefore the offset of the index. It has to be prepared for
    // version 27 as well, or the numbers could take a different number of bytes than in the real
    // record.
    TMavaFileBuffer Prefix;
    TlPrepare(Prefix, 27);
    Prefix.AddString(Name);
    Prefix.AddString("");
    Prefix.AddInteger(0);
    Prefix.AddDouble(0.0);
    Prefix.AddDouble(0.0);
    std::string Bytes = TlBytes(B);
    // Overwrites the four bytes of the index in place, so the record keeps its length and the
    // fields after it stay where they are.
    std::memcpy(&Bytes[static_cast<std::size_t>(Prefix.Size())], &Group, 4);
    return Bytes;
  };
  TMavaFileBuffer S;
  TlPrepare(S, 27);
  // At this version four booleans open the section, as they do at version 32 below; at fv1710
  // there are nine.
  for (int i = 0; i < 4; ++i) S.AddBoolean(true);
  // Two groups follow, each as name, colour, a boolean and a density.
  S.AddInteger(2);
  for (auto [Name, Density] : {std::pair<const char*, double>{"Fuel oil", 0.875}, {"Fresh water", 1.0}}) {
    S.AddString(Name);
    S.AddInteger(0x00FF00);
    S.AddBoolean(false);
    // 0.875 and 1.0 are exact in single precision too, so the density can be compared exactly
    // after the read.
    S.AddFloat(Density);
  }
  // The number of tanks; their records are appended to the section as ready-made bytes.
  S.AddInteger(3);
  std::string Section = TlBytes(S);
  // The first tank points at index Before, which is where "Fuel oil" lands once the groups are
  // read; -1 means no group.
  Section += TankRecord("FO 1", Before) + TankRecord("Void 1", -1) + TankRecord("Void 2", -1);
  TMavaFileBuffer B;
  TlLoadSection(*M, Section, 27, B);
  EXPECT_FALSE(B.ReadError);
  EXPECT_EQ(B.Position(), B.Size());
  // Two groups from the section and one made for the two void tanks. A group for each ungrouped
  // tank would give Before + 4.
  ASSERT_EQ(M->NumberOfWeightGroups(), Before + 3);
  EXPECT_EQ(M->WeightGroup(Before)->Description(), "Fuel oil");
  EXPECT_EQ(M->WeightGroup(Before + 1)->Description(), "Fresh water");
  TMavaWeightGroup* Misc = M->WeightGroup(Before + 2);
  EXPECT_EQ(Misc->Description(), "Miscellaneous tanks");
  TMavaTankList& L = *TankListOf(M.get());
  ASSERT_EQ(L.TankCount(), 3);
  EXPECT_EQ(L.Tank(0)->GetWeightGroup(), M->WeightGroup(Before));
  // The tank record itself carried no such density; the value comes from the "Fuel oil" group.
  EXPECT_DOUBLE_EQ(L.Tank(0)->Density, 0.875);
  EXPECT_EQ(L.Tank(1)->GetWeightGroup(), Misc);
  EXPECT_EQ(L.Tank(2)->GetWeightGroup(), Misc);
  EXPECT_EQ(Misc->Items().size(), 2u);
}

// Files of versions 30 to 34 keep tank connections in the tank list; they
// become unprotected tank-connection points, and are written back from them.
TEST(TankListSection, LegacyConnectionsBecomeCriticalPointsAndAreWrittenBack) {
  const std::uint16_t v = 32;
  auto M = TTavren::Create();
  TMavaTank* A = TlAddTank(*M, "WB 1");
  TMavaTank* C = TlAddTank(*M, "WB 2");
  TMavaCriticalPoint* P = M->CriticalPoints->Add(CtTankConnectionUnprotected);
  P->SetCompartment1(A);
  P->SetCompartment2(C);
  P->Location = {1.5, 2.0, 3.25};
  M->CriticalPoints->Add(CtTankConnectionUnprotected)->SetCompartment1(C);  // one tank only: not written
  const std::string First = TlSaveSection(*M, v);

  auto Back = TTavren::Create();
  TMavaFileBuffer B;
  TlLoadSection(*Back, First, v, B);
  ASSERT_FALSE(B.ReadError);
  EXPECT_EQ(B.Position(), B.Size());
  // The types are passed as a bit mask, one bit for each type, hence the shift.
  const auto Points = Back->CriticalPoints->CollectTypes(1u << CtTankConnectionUnprotected, false);
  ASSERT_EQ(Points.size(), 1u);
  TMavaTankList& L = *TankListOf(Back.get());
  EXPECT_EQ(Points[0]->Compartment1(), L.Tank(0));
  EXPECT_EQ(Points[0]->Compartment2(), L.Tank(1));
  EXPECT_FALSE(Points[0]->Symmetric);
  EXPECT_DOUBLE_EQ(Points[0]->Location.Z, 3.25);
  // Saving the loaded model again can only give the same bytes if the connection was rebuilt from
  // the critical point with both tank indexes and its location intact.
  EXPECT_EQ(TlSaveSection(*Back, v), First);

  // An entry whose first index is -1 takes four bytes and makes nothing.
  auto Empty = TTavren::Create();
  TMavaFileBuffer E;
  TlPrepare(E, v);
  // A section built by hand: the four flags, no tanks, then two connection entries that consist of
  // the index -1 alone.
  for (int i = 0; i < 4; ++i) E.AddBoolean(true);
  E.AddInteger(0);  // tanks
  E.AddInteger(2);
  E.AddInteger(-1);
  E.AddInteger(-1);
  // The arrangement comes after the connections at this version. Were more than four bytes taken
  // for an entry of -1, the read would run into it, and Position would no longer end up at Size.
  Empty->TankList->Arrangement.SaveBinary(E);
  TMavaFileBuffer R;
  TlLoadSection(*Empty, TlBytes(E), v, R);
  EXPECT_FALSE(R.ReadError);
  EXPECT_EQ(R.Position(), R.Size());
  EXPECT_EQ(Empty->CriticalPoints->Count(), 0);
}

// Counts and keywords that no file of ours holds end the read with an error.
TEST(TankListSection, BadInputIsAReadError) {
  TTestCompartmentClasses Classes;
  // Write adds whatever follows the nine leading flags, which the loop below puts in for each
  // case.
  struct TCase {
    const char* What;
    std::function<void(TMavaFileBuffer&)> Write;
  };
  const TCase Cases[] = {
      {"huge tank count",
       [](TMavaFileBuffer& B) {
         B.AddInteger(0);  // external tanks
         B.AddInteger(0x7FFFFFFF);
       }},
      {"negative external tank count", [](TMavaFileBuffer& B) { B.AddInteger(-5); }},
      {"unknown compartment keyword",
       [](TMavaFileBuffer& B) {
         // This model only serves to make a valid tank record, which is then spoilt; the section
         // is loaded into a different model.
         auto M = TTavren::Create();
         auto t = TTavrenBase::Create<TMavaTank>(M.get());
         t->AddCompartment(TTavrenBase::Create<TTestBoxCompartment>(M.get()));
         TMavaFileBuffer T;
         TlPrepare(T, fv1710);
         t->SaveBinary(T);
         std::string Bytes = TlBytes(T);
         const std::string Keyword = "MAVATANKBOXCOMPARTMENT";
         // Both keywords have 22 characters, so the length of the record and of the string stays
         // right and only the name is unknown. If the keyword were not in the record, find would
         // return npos and replace would throw, so the case cannot pass unnoticed on an unspoilt
         // record.
         Bytes.replace(Bytes.find(Keyword), Keyword.size(), "MAVATANKODDCOMPARTMENT");
         B.AddInteger(0);
         B.AddInteger(1);
         B.AddData(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
       }},
  };
  for (const TCase& c : Cases) {
    TMavaFileBuffer B;
    TlPrepare(B, fv1710);
    // Nine flags open the section at fv1710. They must be there, or the bad value would be read as
    // something else than the count it is meant for.
    for (int i = 0; i < 9; ++i) B.AddBoolean(true);
    c.Write(B);
    auto M = TTavren::Create();
    TMavaFileBuffer R;
    TlLoadSection(*M, TlBytes(B), fv1710, R);
    EXPECT_TRUE(R.ReadError) << c.What;
  }
}

// A model with tanks of every compartment kind, external tanks, devices and
// pairs writes the same bytes after it is read back.
TEST(TankListSection, FullModelRoundTripsByteIdentically) {
  TTestCompartmentClasses Classes;
  TDialogRecorder Dialogs;
  auto M = TTavren::Create();
  TMavaWeightGroup* Ballast = TlAddGroup(*M, "Water ballast");
  Ballast->Kind = 10;
  TMavaTank* A = TlAddTank(*M, "WB 1", Ballast);
  auto Box = TTavrenBase::Create<TTestBoxCompartment>(M.get());
  Box->Corner2 = {4.0, 2.0, 3.0};
  A->AddCompartment(std::move(Box));
  // Group 1 is one of those a new model already has, so the tanks cover an added group, a
  // ready-made one and, with "Ungrouped", none at all.
  TMavaTank* C = TlAddTank(*M, "Void", M->WeightGroup(1));
  C->AddCompartment(TTavrenBase::Create<TTestExtrusionCompartment>(M.get()));
  C->NonBuoyant = true;
  TlAddTank(*M, "Ungrouped");
  TMavaTankList& L = *TankListOf(M.get());
  L.AddExternalTank()->Name = "Quay";
  TMavaCrossfloodingDevice* D = L.AddCrossfloodingDevice();
  D->Name = "Duct";
  D->Tank1 = A;
  D->Tank2 = C;
  TMavaAntiHeelingTankPair* Pair = L.AddAntiHeelingPair();
  Pair->Name = "Heeling";
  // The pair names the tanks in the opposite order to the cross-flooding device, so swapped or
  // mixed-up indexes show after loading.
  Pair->Tank1 = C;
  Pair->Tank2 = A;
  // This and the next two settings differ from a new model's state, so a flag that is not stored
  // would come back with its default.
  L.Display[7] = false;
  L.PermeabilityInFSM = false;
  A->SetSelected(true);

  TMavaFileBuffer First;
  M->SaveBinary(First);
  TMavaFileBuffer In;
  In.AddData(First.GetBytes(), First.Size());
  auto Back = TTavren::Create();
  ASSERT_TRUE(Back->LoadBinary(In));
  TMavaTankList& R = *TankListOf(Back.get());
  ASSERT_EQ(R.TankCount(), 3);
  EXPECT_EQ(R.ExternalTankCount(), 1);
  ASSERT_EQ(R.CrossfloodingDeviceCount(), 1);
  EXPECT_EQ(R.GetCrossfloodingDevice(0)->Tank2, R.Tank(1));
  ASSERT_EQ(R.AntiHeelingPairCount(), 1);
  EXPECT_EQ(R.GetAntiHeelingPair(0)->Tank1, R.Tank(1));
  EXPECT_EQ(R.Tank(0)->GetWeightGroup()->Description(), "Water ballast");
  EXPECT_EQ(R.Tank(2)->GetWeightGroup(), nullptr);
  EXPECT_EQ(R.NumberOfSelectedTanks(), 1);
  EXPECT_FALSE(R.PermeabilityInFSM);
  // The comparison of the two files covers what is not checked one by one above, such as the
  // device names, the compartments and Display.
  TMavaFileBuffer Second;
  Back->SaveBinary(Second);
  EXPECT_EQ(TlBytes(Second), TlBytes(First));
  EXPECT_EQ(Dialogs.Count(), 0u);
}

// Saving renews every tank's index first, so records written after the
// tank list (and undo snapshots) name the tanks by their present place.
TEST(TankListSection, SavingReindexesTheTanks) {
  auto M = TTavren::Create();
  TMavaTank* A = TlAddTank(*M, "A");
  TMavaTank* C = TlAddTank(*M, "B");
  // Both tanks get the same wrong index on purpose: 0 and 1 afterwards can only come from the save
  // itself.
  A->ListIndex = 7;
  C->ListIndex = 7;
  TMavaFileBuffer B;
  M->SaveBinary(B);
  EXPECT_EQ(A->ListIndex, 0);
  EXPECT_EQ(C->ListIndex, 1);
  // Tank references of the damage cases go by those indexes.
  std::vector<TMavaTank*> Refs = {C, nullptr, A};
  // The array of references has two stored forms; both have to drop the null entry and keep the
  // order of the others.
  for (bool Compact : {false, true}) {
    TMavaFileBuffer T;
    SaveTankRefs(Refs, T, Compact);
    // A marker behind the array. If the loader took too few or too many bytes for the dropped
    // entry, the integer read next would not be 99.
    T.AddInteger(99);  // what follows the array
    T.Rewind();
    std::vector<TMavaTank*> Read;
    LoadTankRefs(Read, T, Compact, *M);
    EXPECT_EQ(Read, (std::vector<TMavaTank*>{C, A})) << "the missing tank is dropped";
    std::int32_t Next = 0;
    T.LoadInteger(Next);
    EXPECT_EQ(Next, 99);
    // Starts at a value neither call should give, so each result is seen to be written: A stands
    // at place 1 of {C, A}, and once it is gone the second call answers false with -1.
    std::int32_t Index = -2;
    EXPECT_TRUE(RemoveFromArray(Read, A, Index));
    EXPECT_EQ(Index, 1);
    EXPECT_FALSE(RemoveFromArray(Read, A, Index));
    EXPECT_EQ(Index, -1);
  }
}

// Regrouping old files keeps tanks without a group, after the groups' runs.
TEST(TankListSort, ByGroupKeepsOrderAndUngroupedTanks) {
  auto M = TTavren::Create();
  TMavaWeightGroup* G0 = M->WeightGroup(0);
  TMavaWeightGroup* G1 = M->WeightGroup(1);
  TMavaTank* a = TlAddTank(*M, "b", G1);
  TMavaTank* b = TlAddTank(*M, "loose");
  TMavaTank* c = TlAddTank(*M, "a", G1);
  TMavaTank* d = TlAddTank(*M, "z", G0);
  TMavaTank* e = TlAddTank(*M, "A", G1);
  TMavaTankList& L = *TankListOf(M.get());
  // The letters do not follow the names: a is "b" and e is "A". In list order a, c and e are in
  // G1, d is in G0 and b has no group.
  std::vector<TMavaTank*> List = {a, b, c, d, e};
  // The first flag sorts by group and the second adds the name within a group. Here only the group
  // counts, so a, c and e stay in list order behind d.
  L.SortTanks(List, true, false);
  EXPECT_EQ(List, (std::vector<TMavaTank*>{d, a, c, e, b}));
  List = {a, b, c, d, e};
  L.SortTanks(List, true, true);
  EXPECT_EQ(List, (std::vector<TMavaTank*>{d, c, e, a, b})) << "\"a\" and \"A\" keep their order";
  // With the first flag off the tanks are sorted by name alone, although the second flag is off
  // too; groups play no part, and "loose" comes between "b" and "z".
  List = {a, b, c, d, e};
  L.SortTanks(List, false, false);
  EXPECT_EQ(List, (std::vector<TMavaTank*>{c, e, a, b, d}));
  // Works on the list itself and not on a copy, and renews the tanks' indexes: the ungrouped tank
  // ends up last, at 4.
  L.RegroupLegacyTanks();
  ASSERT_EQ(L.TankCount(), 5);
  EXPECT_EQ(L.Tank(0), d);
  EXPECT_EQ(L.Tank(4), b);
  EXPECT_EQ(b->ListIndex, 4);
  // The search ignores case; the tank is called "loose".
  EXPECT_EQ(L.FindTank("LOOSE"), b);
}

// Three tanks have an open box, but they differ in use: "Open 1" is used, "Off" is not, and "Open
// 2" is used and non-buoyant. Unused tanks are left out of the check, so "Off" is not named.
TEST(TankListChecks, BrokenTanksAreNamedAndTheAnswerIsFalse) {
  TDialogRecorder Dialogs;
  auto M = TTavren::Create();
  TMavaTank* Good = TlAddTank(*M, "Good");
  Good->AddCompartment(TTavrenBase::Create<TTestBoxCompartment>(M.get()));
  for (const char* Name : {"Open 1", "Off", "Open 2"}) {
    TMavaTank* t = TlAddTank(*M, Name);
    t->AddCompartment(TTavrenBase::Create<TTestOpenBoxCompartment>(M.get()));
    t->Used = std::string(Name) != "Off";
    t->NonBuoyant = std::string(Name) == "Open 2";
  }
  TMavaTankList& L = *TankListOf(M.get());
  // Null stands for the tanks of the list itself; a given vector, as further down, limits the
  // check to its tanks.
  EXPECT_FALSE(L.CheckTanks(nullptr));
  ASSERT_EQ(Dialogs.Count(), 1u);
  EXPECT_EQ(Dialogs.Messages()[0].Text, "The following tanks contain errors:\nOpen 1\nOpen 2");
  EXPECT_EQ(Dialogs.Messages()[0].Kind, mtWarning);
  const std::vector<TMavaTank*> Fine = {Good};
  EXPECT_TRUE(L.CheckTanks(&Fine));
  EXPECT_FALSE(L.CheckNonBuoyantTanks());
  EXPECT_EQ(Dialogs.Messages().back().Text, "The following tanks contain errors:\nOpen 2");
  // The flag says whether non-buoyant tanks count as well: "Good" and "Open 1" without them, "Open
  // 2" in addition with them.
  EXPECT_EQ(L.CollectUsedTanks(false).size(), 2u);
  EXPECT_EQ(L.CollectUsedTanks(true).size(), 3u);
  EXPECT_EQ(L.CollectNonBuoyantTanks(false).size(), 1u);
}

// The tolerance grows with the cube root of the hull box's volume: 100 x 20 x 10 is 20000, its
// cube root about 27.14, and 0.0005 of that about 0.0136. A model without a hull gets the fixed
// 0.001.
TEST(TankListChecks, GeometryToleranceFromTheHullBox) {
  auto Barge = OpenBoxBarge(100.0, 20.0, 10.0);
  EXPECT_NEAR(TankListOf(Barge.get())->GeometryTolerance(), 0.0005 * std::cbrt(20000.0), 1e-9);
  EXPECT_FALSE(Barge->Surface->ShowBothSides) << "the views' setting stays";
  auto Empty = TTavren::Create();
  EXPECT_DOUBLE_EQ(TankListOf(Empty.get())->GeometryTolerance(), 0.001);
}

// A compartment that names its layers would be left with none once the last is removed, so it goes
// back to using all layers and has to be rebuilt.
TEST(TankListMaintenance, RemovingTheLastLayerCutsFromAllLayers) {
  auto M = OpenBoxBarge(10.0, 4.0, 2.0);
  TMavaSubdivisionLayer* Layer = M->Surface->Layers[0].get();
  TMavaTank* t = TlAddTank(*M, "T");
  TMavaTankCompartment* c = t->AddCompartment(TTavrenBase::Create<TTestBoxCompartment>(M.get()));
  c->UseAllLayers = false;
  c->Layers.Add(Layer);
  c->Rebuild();
  ASSERT_TRUE(c->Built());
  M->SetFileChanged(false);
  TMavaTankList& L = *TankListOf(M.get());
  L.RemoveLayerReferences(Layer);
  EXPECT_EQ(c->LayerCount(), 0);
  EXPECT_TRUE(c->UseAllLayers);
  EXPECT_FALSE(c->Built());
  EXPECT_TRUE(M->GetFileChanged());
  // Building it again and clearing the changed flag gives the second call a clean start, so any
  // effect it had would be visible.
  c->Rebuild();
  M->SetFileChanged(false);
  L.RemoveLayerReferences(Layer);
  EXPECT_TRUE(c->Built()) << "a compartment that no longer lists the layer stays";
  EXPECT_FALSE(M->GetFileChanged());

  // Extents: visible, used tanks while not frozen.
  T3DCoordinate Min{1e30, 1e30, 1e30}, Max{-1e30, -1e30, -1e30};
  L.TanksExtents(Min, Max);
  // The box has its default corners, which reach to X = 1. TanksExtents only widens the limits it
  // is given, so they start inverted, and -1e30 left in Max further down means that no tank was
  // counted.
  EXPECT_DOUBLE_EQ(Max.X, 1.0);
  t->Visible = false;
  T3DCoordinate Min2{1e30, 1e30, 1e30}, Max2{-1e30, -1e30, -1e30};
  L.TanksExtents(Min2, Max2);
  EXPECT_EQ(Max2.X, -1e30);
  t->Visible = true;
  // The tank is visible again, so only the freeze can keep it out here. EndUpdate has to match
  // BeginUpdate, or the list would stay frozen.
  L.BeginUpdate();
  L.TanksExtents(Min2, Max2);
  EXPECT_EQ(Max2.X, -1e30);
  L.EndUpdate();
}

// The tanks are drawn only when shown and not frozen, far to near, each
// named at its centre (" ERROR!!" after a tank with a broken compartment).
TEST(TankListDraw, NamesErrorsAndWhenNothingIsDrawn) {
  auto M = TTavren::Create();
  TMavaTank* Near = TlAddTank(*M, "Near");
  auto Box = TTavrenBase::Create<TTestBoxCompartment>(M.get());
  Box->Corner1 = {0, 0, 10};
  Box->Corner2 = {1, 1, 11};
  Near->AddCompartment(std::move(Box));
  TMavaTank* Broken = TlAddTank(*M, "Broken");
  Broken->AddCompartment(TTavrenBase::Create<TTestOpenBoxCompartment>(M.get()));
  TlAddTank(*M, "Hidden")->Visible = false;
  TMavaTankList& L = *TankListOf(M.get());
  // Each call draws into a new recording view, so nothing is left over from the draw before, and
  // only the texts placed at tank centres are kept.
  auto Texts = [&] {
    TRecordingOpenGLViewport V;
    // The view is from above, at Z = 100. "Near", with its box at Z 10 to 11, is closer than
    // "Broken" and so is drawn after it, although it was added first.
    V.Eye = {0, 0, 100};
    L.Draw(V);
    std::vector<std::string> Result;
    for (const auto& Call : V.Calls)
      if (Call.Op == "DrawCentreOfGravity") Result.push_back(Call.Text);
    return Result;
  };
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Broken ERROR!!", "Near"}));
  L.BeginUpdate();
  EXPECT_TRUE(Texts().empty());
  L.EndUpdate();
  // Flag 0 is the one SetShowTanks changes.
  L.Display[0] = false;
  EXPECT_TRUE(Texts().empty());
}

TEST(TankListReports, DisplacementLossesOnlyWithUsedNonBuoyantTanks) {
  auto M = TTavren::Create();
  TlAddTank(*M, "WB 1");
  TMavaTankList& L = *TankListOf(M.get());
  TReportLines Lines;
  L.ReportDisplacementLosses(Lines);
  EXPECT_EQ(Lines.Count(), 0);
  // The angle brackets in the name are there to show that names are escaped in the HTML.
  TlAddTank(*M, "Void <A>")->NonBuoyant = true;
  TMavaTank* Off = TlAddTank(*M, "Off");
  Off->NonBuoyant = true;
  Off->Used = false;
  L.ReportDisplacementLosses(Lines);
  const std::string Html = Lines.Text();
  EXPECT_NE(Html.find("Displacement losses"), std::string::npos);
  EXPECT_NE(Html.find("Void &lt;A&gt;"), std::string::npos);
  EXPECT_EQ(Html.find("Off"), std::string::npos);
  EXPECT_EQ(Html.find("WB 1"), std::string::npos);
  TReportLines Tables;
  L.SoundingTablesReport(L.CollectUsedTanks(true), Tables, "Tank tables");
  EXPECT_EQ(Tables.Count(), 0) << "the booklet's tank tables write nothing here";
}

// Cross-flooding devices are the list's model objects: drawn while a tank
// they link is shown, stored by tank index, deleted out of the list.
TEST(TankListDevices, DrawnStoredAndDeletedAsModelObjects) {
  auto M = TTavren::Create();
  TMavaTank* A = TlAddTank(*M, "WB 1 PS");
  TMavaTank* C = TlAddTank(*M, "WB 1 SB");
  TMavaTankList& L = *TankListOf(M.get());
  TMavaCrossfloodingDevice* D = L.AddCrossfloodingDevice();
  D->Tank1 = A;
  D->Tank2 = C;
  D->Point1 = {10, -4, 1};
  D->Point2 = {10, 4, 1};
  D->Diameter = 0.3;
  // Picks out the tube among the recorded strips by its place. The duct runs along Y at X = 10
  // with a radius of 0.15, so its points lie between 9.85 and 10.15, within the limits of 9.8 and
  // 10.2.
  auto Tubes = [&] {
    TRecordingOpenGLViewport V;
    L.Draw(V);
    std::vector<TViewportCall> Result;
    for (const auto& Call : V.Calls)
      if (Call.Op == "TriangleStrip" && !Call.Points.empty() && Call.Points[0].X > 9.8 && Call.Points[0].X < 10.2)
        Result.push_back(Call);
    return Result;
  };
  const std::vector<TViewportCall> Drawn = Tubes();
  ASSERT_EQ(Drawn.size(), 1u);
  // The tube's axis is parallel to Y, so the distance from it is measured in X and Z only: half of
  // the diameter of 0.3.
  for (const T3DCoordinate& P : Drawn[0].Points)
    EXPECT_NEAR(std::hypot(P.X - 10, P.Z - 1), 0.15, 1e-5) << "on the tube of the duct's radius";
  A->Visible = false;
  EXPECT_EQ(Tubes().size(), 1u) << "the other tank is shown";
  C->Visible = false;
  EXPECT_TRUE(Tubes().empty());
  C->Visible = true;

  TMavaFileBuffer B;
  TlPrepare(B, fv1710);
  // The device stores its tanks by index, so the indexes must be up to date before it is saved.
  M->TankList->Reindex();
  D->SaveBinary(B);
  B.Rewind();
  // The record is read into a second device of the same list, where the stored indexes lead back
  // to the same two tanks.
  TMavaCrossfloodingDevice* E = L.AddCrossfloodingDevice();
  E->LoadBinary(B);
  EXPECT_EQ(E->Tank1, A);
  EXPECT_EQ(E->Tank2, C);
  EXPECT_EQ(E->GetIndex(), 1);
  D->Delete();
  ASSERT_EQ(L.CrossfloodingDeviceCount(), 1);
  EXPECT_EQ(L.GetCrossfloodingDevice(0), E);
}

namespace {

// Counts requests to redraw without drawing anything, so a test can tell whether a setter asked
// for one.
struct TTlCountingViewport : IMavaModelViewport {
  int Invalidated = 0;
  void Invalidate() override { ++Invalidated; }
  void ZoomExtents(bool) override {}
};

// Accepts a line only if it is one of these tidy warnings, about table markup, a missing title or
// a missing summary. An error line or any other warning does not match and fails the test.
bool TlTidyAccepts(const std::string& Line) {
  static const std::regex Accepted(
      "line [0-9]+ column [0-9]+ - Warning: ("
      "<(table|td|tr)> attribute \"(width|align)\" not allowed for HTML5"
      "|inserting missing 'title' element"
      "|<table> lacks \"summary\" attribute"
      ")");
  return std::regex_search(Line, Accepted);
}

}  // namespace

// The report of the devices: one heading, each device's section below it,
// the shown document read back by html5lib's strict parser and by tidy.
TEST(TankListReports, CrossfloodingReportShowsEveryDevice) {
  auto M = TTavren::Create();
  TMavaTankList& L = *TankListOf(M.get());
  L.CrossfloodingReport();
  EXPECT_FALSE(M->Edit->LastReport) << "no devices, no report";
  TMavaTank* A = TlAddTank(*M, "WB <1> PS");
  TMavaTank* C = TlAddTank(*M, "WB 1 & SB");
  // The quotes in the first name must come out as entities in the heading, as must the brackets
  // and the ampersand in the tank names.
  for (const char* Name : {"Duct \"aft\"", "Duct fore"}) {
    TMavaCrossfloodingDevice* D = L.AddCrossfloodingDevice();
    D->Name = Name;
    D->Tank1 = A;
    D->Tank2 = C;
    D->Diameter = 0.3;
  }
  L.CrossfloodingReport();
  ASSERT_TRUE(M->Edit->LastReport);
  EXPECT_EQ(M->Edit->LastReport->Title, "Cross flooding angle and equalisation time");
  const std::string Html = M->Edit->LastReport->Document.Text();
  const std::size_t Heading = Html.find("Cross flooding devices</h1>");
  const std::size_t Aft = Html.find("Duct &quot;aft&quot;</h2>"), Fore = Html.find("Duct fore</h2>");
  ASSERT_NE(Heading, std::string::npos) << Html;
  ASSERT_NE(Aft, std::string::npos) << Html;
  EXPECT_LT(Heading, Aft);
  EXPECT_LT(Aft, Fore) << "devices in the list's order";
  EXPECT_NE(Html.find("WB &lt;1&gt; PS"), std::string::npos);

  QTemporaryDir Dir;
  ASSERT_TRUE(Dir.isValid());
  const QString Path = Dir.filePath("crossflooding.html");
  {
    // The file lives in a block of its own, so it is closed and its content written out before the
    // outside tools open it.
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(Html.data(), static_cast<qint64>(Html.size()));
  }
  const QString Python = FindOutsideTool("/usr/bin/python3");
  ORLAVO_REQUIRE_INSTALLED(!Python.isEmpty() && RunOutsideTool(Python, {"-c", "import html5lib"}).Ok(),
                           "python3-html5lib");
  // In strict mode html5lib raises an exception at the first parse error. Python then ends with a
  // nonzero exit code, and that is what Ok picks up.
  const TToolRun Strict = RunOutsideTool(
      Python, {"-c",
               "import sys, html5lib\n"
               "html5lib.HTMLParser(strict=True).parse(open(sys.argv[1], 'rb').read(), transport_encoding='utf-8')\n",
               Path});
  EXPECT_TRUE(Strict.Ok()) << Strict.Report();
  ORLAVO_REQUIRE_TOOL(Tidy, "tidy", "tidy");
  // Tidy exits with 0 for a clean document, 1 for warnings and 2 for errors. Warnings are let
  // through here and judged line by line below.
  const TToolRun Checked = RunOutsideTool(Tidy, {"-q", "-e", Path});
  EXPECT_LT(Checked.ExitCode, 2) << Checked.Report();
  std::istringstream Report((Checked.Err + Checked.Out).toStdString());
  for (std::string Line; std::getline(Report, Line);)
    if (!Line.empty()) EXPECT_TRUE(TlTidyAccepts(Line)) << Line;
}

// The five flags the main window toggles: unchanged values change nothing;
// a change marks the model modified and redraws only when there is
// something the flag shows; hiding the tanks drops the selection.
TEST(TankListDisplay, SettersRedrawMarkModifiedAndDropTheSelection) {
  using TSetter = void (TMavaTankList::*)(bool);
  // Flag is the setter's place in Display, used to check that it changes that entry and no other.
  struct TCase {
    const char* Name;
    TSetter Set;
    int Flag;
  };
  const TCase Cases[] = {{"ShowTanks", &TMavaTankList::SetShowTanks, 0},
                         {"ShowSoundingPipes", &TMavaTankList::SetShowSoundingPipes, 1},
                         {"ShowTransparent", &TMavaTankList::SetShowTransparent, 2},
                         {"ShowTankNames", &TMavaTankList::SetShowTankNames, 3},
                         {"ShowSkeleton", &TMavaTankList::SetShowSkeleton, 5}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Declared before the model, so it is destroyed after it and the model never holds a pointer
    // to a dead view.
    TTlCountingViewport View;
    auto M = TTavren::Create();
    M->AddViewport(&View);
    TMavaTankList& L = *TankListOf(M.get());
    (L.*Case.Set)(true);
    // The flags of a new model are on, so switching one on again is no change.
    EXPECT_FALSE(M->GetFileChanged()) << "unchanged";
    (L.*Case.Set)(false);
    EXPECT_FALSE(L.Display[Case.Flag]);
    EXPECT_TRUE(M->GetFileChanged());
    EXPECT_EQ(View.Invalidated, 0) << "nothing to show, nothing redrawn";
    (L.*Case.Set)(true);
    TMavaTank* T = TlAddTank(*M, "WB 1");
    T->SetSelected(true);
    // The skeleton flag needs something of its own to show: a tank alone would not lead to a
    // redraw, so a plane is added.
    if (Case.Flag == 5) M->Skeleton->NewPlane({0, 0, 1, -3});
    // Adding and selecting the tank and switching the flag back on may have set both of these, so
    // they are cleared to leave only what the next call does.
    M->SetFileChanged(false);
    View.Invalidated = 0;
    (L.*Case.Set)(false);
    EXPECT_TRUE(M->GetFileChanged());
    EXPECT_GT(View.Invalidated, 0);
    for (int f = 0; f < 9; ++f)
      if (f != Case.Flag) EXPECT_TRUE(L.Display[f]) << "flag " << f << " untouched";
    // Only hiding the tanks themselves (flag 0) clears the selection; the other four setters leave
    // the one selected tank as it is.
    EXPECT_EQ(L.NumberOfSelectedTanks(), Case.Flag == 0 ? 0 : 1);
    M->RemoveViewport(&View);
  }
}
