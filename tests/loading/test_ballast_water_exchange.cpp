// Ballast water exchange on a box barge with two box ballast tanks (150 m3
// each) and a fuel tank: pumping durations against the closed forms (the
// pumped volume over the capacity; three times the volume pumped through
// counts as a full exchange), the 98 % rule, contamination, synchronising
// and saving records at every file version that changed the section, a
// deleted tank or condition, the free-surface moment against rho l b^3 / 12
// without touching the user's item, and the evaluation of two stages with
// both report forms read back by html5lib.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "loading/MavaBallastWaterExchange.h"
#include "loading/MavaLoadCase.h"
#include "loading/MavaLoadCaseList.h"
#include "model/MavaEdit.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaWeightGroup.h"
#include "model/TavrenProgress.h"
#include "model/TavrenRoutines.h"
#include "model/TavrenUnit.h"
#include "reports/MavaReportWriter.h"
#include "support/CornerCompartment.h"
#include "support/ModelFixtures.h"
#include "support/ReportTables.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"

namespace {

constexpr double BwRho = 1.025;
// Each ballast tank: 10 m long, 5 m wide, 3 m high.
constexpr double BwTankL = 10.0, BwTankB = 5.0, BwTankH = 3.0, BwTankVolume = BwTankL * BwTankB * BwTankH;

struct TBwFixture {
  std::unique_ptr<TTavren> M;
  TMavaLoadCaseList* List = LoadCaseListOf(M.get());
  TMavaBallastWaterExchange* X = BallastWaterExchangeOf(M.get());
  TMavaWeightGroup *Ballast = nullptr, *Fuel = nullptr;
  TMavaTank *Port = nullptr, *Starboard = nullptr, *Oil = nullptr;
  TMavaLoadCase* Base = nullptr;
  TMavaBallastWaterCondition* Plan = nullptr;

  // Hull: the box barge 40 x 10 x 6 m unless another is given.
  explicit TBwFixture(double PortWeight = 50.0, double StarboardWeight = 50.0,
                      std::unique_ptr<TTavren> Hull = nullptr)
      : M(Hull ? std::move(Hull) : OpenBoxBarge(40.0, 10.0, 6.0)) {
    M->ProjectSettings->SetWaterDensity(BwRho);
    Ballast = NewGroup("Water ballast", 10);
    Fuel = NewGroup("Fuel", 3);
    Port = NewTank("WB 1 PS", Ballast, 10.0, MavaTanks::SidePort);
    Starboard = NewTank("WB 1 SB", Ballast, 10.0, MavaTanks::SideStarboard);
    Oil = NewTank("FO 1", Fuel, 25.0, MavaTanks::SidePort);
    TankListOf(M.get())->Reindex();
    List->Options.HeelAngles.UseRange = false;
    List->Options.HeelAngles.SetValues({0, 10, 20});
    Base = List->AddLoadCase();
    Base->SetName("Departure");
    TMavaLoadCaseItem* Load = Base->AddItem();
    Load->Name = "Cargo";
    Load->Weight = 600.0;
    Load->CentreOfGravity = {20.0, 0.0, 3.0};
    TankItem(Port, PortWeight);
    TankItem(Starboard, StarboardWeight);
    TankItem(Oil, 20.0);
    X->PumpCapacity = 100.0;
    Plan = X->AddCondition();
    Plan->LoadCase = Base;
  }
  TMavaWeightGroup* NewGroup(const char* Name, int Kind) {
    auto* G = TTavrenBase::Create<TMavaWeightGroup>(M.get()).release();
    G->SetDescription(Name);
    G->Kind = Kind;
    M->WeightGroups.Add(G);
    return G;
  }
  TMavaTank* NewTank(const char* Name, TMavaWeightGroup* Group, double X0, int Side) {
    TMavaTank* T = TankListOf(M.get())->AddTank(TTavrenBase::Create<TMavaTank>(M.get()));
    T->SetName(Name);
    T->Density = BwRho;
    auto c = TTavrenBase::Create<TCornerCompartment>(M.get());
    c->Corners = {{X0, 0.0, 0.5}, {X0 + BwTankL, BwTankB, 0.5 + BwTankH}};
    c->Permeability = 1.0;
    c->Side = Side;
    T->AddCompartment(std::move(c));
    T->SetWeightGroup(Group);
    return T;
  }
  TMavaLoadCaseItem* TankItem(TMavaTank* T, double Weight) {
    TMavaLoadCaseItem* I = Base->AddItem();
    I->SetLinkedObject(T);
    I->SetDensity(BwRho);
    I->SetWeight(Weight);
    return I;
  }
  TMavaLoadCaseItem* ItemOf(TMavaLoadCase& C, const TMavaTank* T) {
    for (std::int32_t i = 0; i < C.ItemCount(); ++i)
      if (C.Item(i)->Tank() == T) return C.Item(i);
    return nullptr;
  }
  // A stage whose one operating record gives Tank Weight tonnes.
  TMavaBallastExchangeStage* Stage(const char* Name, TMavaTank* Tank, double Weight, std::uint8_t Method) {
    TMavaBallastExchangeStage* S = Plan->AddStage();
    S->Name = Name;
    S->Synchronise();
    for (TMavaBallastExchangeRecord& r : S->Data)
      if (r.Tank == Tank) {
        r.InOperation = true;
        r.Weight = Weight;
        r.Density = BwRho;
        r.Method = Method;
      }
    return S;
  }
};

double BwWeightAt(double Percent) { return BwTankVolume * BwRho * Percent / 100.0; }

class TBwProgressBar : public IMavaProgressBar {
public:
  void SetMax(std::int32_t Value) override { Max = Value; }
  std::int32_t GetPosition() const override { return Position; }
  void SetPosition(std::int32_t Value) override { Position = Value; }
  void SetMessage(const std::string& Text) override { Messages.push_back(Text); }
  void SetStatusText(const std::string&) override {}
  std::int32_t Max = 0, Position = 0;
  std::vector<std::string> Messages;
};

bool BwHas(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

}  // namespace

TEST(BallastWaterExchange, ExchangeDurationIsThePumpedVolumeOverTheCapacity) {
  struct TCase {
    double Old, New, Capacity;
    std::uint8_t Method;
    double Seconds;
  } Cases[] = {
      {50.0, 100.0, 100.0, emSequential, 50.0 * 36.0},
      {100.0, 50.0, 100.0, emSequential, 50.0 * 36.0},
      // A tank kept full: three times its volume pumped through.
      {100.0, 100.0, 300.0, emFlowThrough, 3600.0},
      {100.0, 100.0, 300.0, emDilution, 3600.0},
      {40.0, 100.0, 100.0, emFlowThrough, (300.0 + 60.0) * 36.0},
      {100.0, 40.0, 100.0, emDilution, (300.0 + 60.0) * 36.0},
      {50.0, 100.0, 1e-5, emSequential, 0.0},
      {50.0, 50.0, 100.0, emSequential, 0.0},
      {50.0, 100.0, 100.0, 3, 0.0},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(testing::Message() << c.Old << " -> " << c.New << " method " << int(c.Method));
    EXPECT_NEAR(TMavaBallastWaterCondition::ExchangeDuration(c.Old, c.New, c.Capacity, c.Method), c.Seconds, 1e-9);
  }
}

TEST(BallastWaterExchange, StageDurationFromFiftyToHundredTonnes) {
  // 50 t to 100 t of water at 1.025 t/m3 and 100 m3/h: 48.78 m3 pumped in,
  // or 3 x 97.56 + 48.78 m3 by flow-through.
  const double In = 50.0 / BwRho, Full = 100.0 / BwRho;
  struct TCase {
    std::uint8_t Method;
    double Seconds;
    const char* Text;
  } Cases[] = {{emSequential, In * 36.0, "00:29:16"}, {emFlowThrough, (3 * Full + In) * 36.0, "03:24:52"}};
  for (const TCase& c : Cases) {
    TBwFixture F;
    TMavaBallastExchangeStage* S = F.Stage("Fill", F.Port, 100.0, c.Method);
    EXPECT_NEAR(S->Duration(), c.Seconds, 1e-6);
    EXPECT_EQ(TavrenUnit::FormatDuration(S->Duration(), ':'), c.Text);
    // No pump, no time.
    F.X->PumpCapacity = 0.0;
    EXPECT_EQ(S->Duration(), 0.0);
  }
}

TEST(BallastWaterExchange, PressedFullTankPumpedThroughHasNoFreeSurfaceAfterTheFirstStage) {
  struct TCase {
    double Before, After;
    std::uint8_t Method;
    bool SecondStage;
    std::uint8_t Mode;
  } Cases[] = {
      {99.0, 99.0, emFlowThrough, true, 0}, {99.0, 99.0, emDilution, true, 0},
      {99.0, 99.0, emFlowThrough, false, 2}, {99.0, 99.0, emSequential, true, 2},
      {97.0, 99.0, emFlowThrough, true, 2}, {99.0, 97.0, emFlowThrough, true, 2},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(testing::Message() << c.Before << " -> " << c.After << " method " << int(c.Method) << " second "
                                    << c.SecondStage);
    TBwFixture F(BwWeightAt(c.Before));
    if (c.SecondStage) F.Stage("Other tank", F.Starboard, 60.0, emSequential);
    TMavaBallastExchangeStage* S = F.Stage("Exchange", F.Port, BwWeightAt(c.After), c.Method);
    bool Abort = false;
    std::unique_ptr<TMavaLoadCase> Case = S->CreateLoadCase(Abort);
    EXPECT_EQ(F.ItemOf(*Case, F.Port)->FreeSurfaceMode, c.Mode);
    EXPECT_NEAR(F.ItemOf(*Case, F.Port)->Weight, BwWeightAt(c.After), 1e-9);
    // The idle tank keeps its contents; after the first stage it is taken
    // at its actual filling.
    if (c.SecondStage) {
      EXPECT_EQ(F.ItemOf(*Case, F.Starboard)->FreeSurfaceMode, 0);
      EXPECT_NEAR(F.ItemOf(*Case, F.Starboard)->Weight, 60.0, 1e-9);
    }
    EXPECT_TRUE(Case->Calculated());
    EXPECT_EQ(Case->Name(), "Exchange");
    EXPECT_EQ(F.List->Count(), 1);
  }
}

TEST(BallastWaterExchange, ContaminationLastsUntilTheTankIsEmptiedOrPumpedThrough) {
  struct TCase {
    double BasePercent;
    double StagePercent;  // negative: no stage acts on the tank
    std::uint8_t Method;
    bool Contaminated;
  } Cases[] = {
      {1.0, -1, emSequential, false},    {3.0, -1, emSequential, true},
      {3.0, 1.5, emSequential, false},   {3.0, 50.0, emSequential, true},
      {3.0, 50.0, emFlowThrough, false}, {3.0, 50.0, emDilution, false},
      {3.0, 0.0, emSequential, false},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(testing::Message() << c.BasePercent << " % then " << c.StagePercent << " % method "
                                    << int(c.Method));
    TBwFixture F(BwWeightAt(c.BasePercent));
    if (c.StagePercent >= 0)
      F.Stage("Act", F.Port, BwWeightAt(c.StagePercent), c.Method);
    else
      F.Stage("Other", F.Starboard, 60.0, emSequential);
    TMavaBallastExchangeStage* Next = F.Plan->AddStage();
    const TMavaBallastExchangeRecord P = Next->PriorState(F.Port);
    EXPECT_EQ(P.Contaminated, c.Contaminated);
    // The compact report names the idle tank that is still contaminated.
    TReportLines R;
    Next->WriteCompactReport(R, 2, nullptr);
    EXPECT_EQ(BwHas(R.Text(), "WB 1 PS"), c.Contaminated);
  }
}

// A stage's draft is printed over the base plane, as the condition's own
// report prints it: with the base plane a metre under the keel the barge
// floats a metre deeper than its waterline's height.
TEST(BallastWaterExchange, TheStagesDraftIsPrintedOverTheBasePlane) {
  TBwFixture F;
  F.M->ProjectSettings->BasePlaneHeight = -1.0;
  ASSERT_TRUE(F.Base->Calculate());
  const TMavaProjectUnits& U = *F.M->ProjectUnits;
  const double Height = F.Base->Solution.MeanDraft;
  TMavaBallastExchangeStage* Next = F.Plan->AddStage();
  TReportLines R;
  Next->WriteCompactReport(R, 2, F.Base);
  EXPECT_TRUE(BwHas(R.Text(), ">" + U.FormatZ(Height) + "<")) << R.Text();
  EXPECT_FALSE(BwHas(R.Text(), ">" + U.Dimensions()->FormatValue(Height) + "<")) << R.Text();
}

TEST(BallastWaterExchange, SynchroniseKeepsOperatingRecordsAndRestoresIdleOnes) {
  TBwFixture F;
  TMavaBallastExchangeStage* S = F.Plan->AddStage();
  // An operating record of the fuel tank, one without a tank and one of
  // the starboard tank.
  S->Data = {{F.Oil, true, 5.0}, {nullptr, true, 1.0}, {F.Starboard, true, 80.0, 1.0, 0, 0.0, false, emDilution}};
  S->Synchronise();
  ASSERT_EQ(S->Count(), 2);
  EXPECT_EQ(S->Data[0].Tank, F.Port);
  EXPECT_FALSE(S->Data[0].InOperation);
  EXPECT_NEAR(S->Data[0].Weight, 50.0, 0.02 * 50.0);
  EXPECT_DOUBLE_EQ(S->Data[0].Density, BwRho);
  EXPECT_EQ(S->Data[1].Tank, F.Starboard);
  EXPECT_TRUE(S->Data[1].InOperation);
  EXPECT_EQ(S->Data[1].Weight, 80.0);
  EXPECT_EQ(S->Data[1].Density, 1.0);
  EXPECT_EQ(S->Data[1].Method, emDilution);

  // A condition without base has no ballast tanks of its own, and the
  // exchange's set is the union.
  TMavaBallastWaterCondition* Empty = F.X->AddCondition();
  std::vector<TMavaTank*> Tanks{F.Oil};
  Empty->CollectBallastTanks(Tanks);
  EXPECT_EQ(Tanks.size(), 1u);
  F.X->CollectBallastTanks(Tanks);
  EXPECT_EQ(Tanks, (std::vector<TMavaTank*>{F.Port, F.Starboard}));
}

TEST(BallastWaterExchange, RecordsComeBackAtEveryVersionThatChangedTheSection) {
  for (std::uint16_t Version : {std::uint16_t(151), std::uint16_t(184), std::uint16_t(185), std::uint16_t(240),
                                std::uint16_t(CurrentVersion)}) {
    SCOPED_TRACE("version " + std::to_string(Version));
    TBwFixture F;
    F.X->SummaryOption = true;
    F.X->ReportKind = 0;
    F.Stage("First", F.Port, 100.0, emFlowThrough);
    F.Stage("Second", F.Starboard, 10.0, emSequential);
    TMavaBallastWaterCondition* Other = F.X->AddCondition();
    Other->AddStage()->Name = "Kept only from 185";

    // Written and read back into the same model, whose tanks and
    // conditions the indexes name.
    TMavaFileBuffer B;
    B.Version = Version;
    F.X->SaveBinary(B);
    B.Rewind();
    B.ShowReadError = false;
    F.X->LoadBinary(B);
    ASSERT_FALSE(B.ReadError);
    EXPECT_EQ(B.Position(), B.Size());
    const TMavaBallastWaterExchange& Y = *F.X;
    const bool Several = Version >= 185, Options = Version >= 240;
    ASSERT_EQ(Y.ConditionCount(), Several ? 2 : 1);
    EXPECT_EQ(Y.PumpCapacity, 100.0);
    EXPECT_EQ(Y.SummaryOption, Options);
    EXPECT_EQ(Y.ReportKind, Options ? 0 : 1);
    const TMavaBallastWaterCondition& C = *Y.Condition(0);
    ASSERT_NE(C.LoadCase, nullptr);
    EXPECT_EQ(C.LoadCase->Name(), "Departure");
    ASSERT_EQ(C.StageCount(), 2);
    // Only the operating records were stored.
    TMavaBallastExchangeStage& First = *C.Stage(0);
    EXPECT_EQ(First.Name, "First");
    ASSERT_EQ(First.Count(), 1);
    EXPECT_EQ(First.Data[0].Tank->GetDisplayName(), "WB 1 PS");
    EXPECT_TRUE(First.Data[0].InOperation);
    EXPECT_NEAR(First.Data[0].Weight, 100.0, 1e-4);
    EXPECT_NEAR(First.Data[0].Density, BwRho, 1e-6);
    EXPECT_EQ(First.Data[0].Method, Several ? emFlowThrough : emSequential);
    // Synchronising brings the idle record back from the prior state.
    First.Synchronise();
    ASSERT_EQ(First.Count(), 2);
    EXPECT_TRUE(First.Data[0].InOperation);
    EXPECT_EQ(First.Data[1].Tank->GetDisplayName(), "WB 1 SB");
    EXPECT_FALSE(First.Data[1].InOperation);
    EXPECT_NEAR(First.Data[1].Weight, 50.0, 1.0);
    if (Several) EXPECT_EQ(Y.Condition(1)->Stage(0)->Name, "Kept only from 185");
  }
}

TEST(BallastWaterExchange, BadIndexesReadAsNoneAndCountsAreBoundedByTheBytes) {
  TBwFixture F;
  auto Read = [&](const std::function<void(TMavaFileBuffer&)>& Write) {
    TMavaFileBuffer B;
    B.Version = CurrentVersion;
    Write(B);
    B.Rewind();
    B.ShowReadError = false;
    F.X->LoadBinary(B);
    return !B.ReadError;
  };
  EXPECT_TRUE(Read([](TMavaFileBuffer& B) {
    B.AddFloat(10.0);
    B.AddBoolean(false);
    B.AddInteger(0x0301);  // the low byte counts
    B.AddInteger(1);
    B.AddInteger(7);  // no such condition
    B.AddInteger(1);
    B.AddString("S");
    B.AddInteger(2);
    for (std::int32_t Tank : {99, -5}) {
      B.AddInteger(Tank);
      B.AddBoolean(true);
      B.AddFloat(1.0);
      B.AddFloat(1.0);
      B.AddByte(0);
    }
  }));
  EXPECT_EQ(F.X->ReportKind, 1);
  ASSERT_EQ(F.X->ConditionCount(), 1);
  EXPECT_EQ(F.X->Condition(0)->LoadCase, nullptr);
  ASSERT_EQ(F.X->Condition(0)->Stage(0)->Count(), 2);
  EXPECT_EQ(F.X->Condition(0)->Stage(0)->Data[0].Tank, nullptr);
  EXPECT_EQ(F.X->Condition(0)->Stage(0)->Data[1].Tank, nullptr);
  for (std::int32_t Level = 0; Level < 3; ++Level) {
    SCOPED_TRACE("count at level " + std::to_string(Level));
    EXPECT_FALSE(Read([Level](TMavaFileBuffer& B) {
      B.AddFloat(10.0);
      B.AddBoolean(false);
      B.AddInteger(1);
      B.AddInteger(Level == 0 ? 0x7FFFFFFF : 1);
      if (Level == 0) return;
      B.AddInteger(0);
      B.AddInteger(Level == 1 ? 0x7FFFFFFF : 1);
      if (Level == 1) return;
      B.AddString("S");
      B.AddInteger(0x7FFFFFFF);
    }));
  }
}

TEST(BallastWaterExchange, DeletingATankOrTheBaseConditionLeavesNothingPointingAtIt) {
  TBwFixture F;
  F.Stage("First", F.Port, 100.0, emSequential);
  F.Stage("Second", F.Starboard, 100.0, emSequential);
  F.Port->Delete();
  for (const auto& S : F.Plan->Stages)
    for (const TMavaBallastExchangeRecord& r : S->Data) EXPECT_NE(r.Tank, nullptr);
  EXPECT_EQ(F.Plan->Stage(0)->Count(), 1);
  F.List->DeleteLoadCase(F.Base);
  EXPECT_EQ(F.Plan->LoadCase, nullptr);
  EXPECT_EQ(F.Plan->GetName(), "Ballast water condition");

  // A cleared model has no plan and no pump.
  F.M->Clear();
  EXPECT_EQ(F.X->ConditionCount(), 0);
  EXPECT_EQ(F.X->PumpCapacity, 0.0);
  EXPECT_EQ(F.X->ReportKind, 1);
}

TEST(BallastWaterExchange, FreeSurfaceMomentLeavesTheUsersItemAlone) {
  TBwFixture F;
  TMavaLoadCaseItem* Item = F.ItemOf(*F.Base, F.Port);
  Item->FillingMode = 1;
  Item->FillingValue = 33.0;
  ASSERT_TRUE(F.Base->Calculate());
  F.M->SetFileChanged(false);
  TMavaBallastExchangeStage* S = F.Plan->AddStage();
  // A box tank: rho l b^3 / 12 at any filling.
  const double Box = BwRho * BwTankL * BwTankB * BwTankB * BwTankB / 12.0;
  EXPECT_NEAR(S->TankFreeSurfaceMoment(F.Port, 80.0, BwRho, 0), Box, 0.02 * Box);
  EXPECT_NEAR(S->TankFreeSurfaceMoment(F.Port, 80.0, 1.0, 0), Box / BwRho, 0.02 * Box);
  EXPECT_EQ(Item->FillingMode, 1);
  EXPECT_EQ(Item->FillingValue, 33.0);
  EXPECT_EQ(Item->FreeSurfaceMode, 0);
  EXPECT_TRUE(F.Base->Calculated());
  EXPECT_FALSE(F.M->GetFileChanged());
}

TEST(BallastWaterExchange, EvaluateWritesBothFormsAndLeavesTheModelAsItWas) {
  for (std::uint8_t Kind : {std::uint8_t(0), std::uint8_t(1)}) {
    SCOPED_TRACE("report kind " + std::to_string(Kind));
    TBwFixture F;
    F.X->ReportKind = Kind;
    F.Stage("Empty <PS>", F.Port, 0.0, emSequential);
    F.Stage("Refill PS", F.Port, 100.0, emFlowThrough);
    ASSERT_TRUE(F.Base->Calculate());
    const double Draft = F.Base->Solution.MeanDraft;
    std::vector<double> Weights;
    for (std::int32_t i = 0; i < F.Base->ItemCount(); ++i) Weights.push_back(F.Base->Item(i)->GetWeight());
    F.M->SetFileChanged(false);
    TBwProgressBar Bar;
    F.M->ProgressBar = &Bar;
    IMavaProgressBar* Seen = &Bar;
    F.M->Edit->OnCalculationStep = [&](void*, bool&) { Seen = F.M->ProgressBar; };
    TReportLines Report, Detail;
    bool Abort = false;
    F.Plan->Evaluate(2, Report, Detail, nullptr, Abort);
    EXPECT_FALSE(Abort);
    // The stages ran without the bar; the bar counted them.
    EXPECT_EQ(Seen, nullptr);
    EXPECT_EQ(F.M->ProgressBar, &Bar);
    EXPECT_EQ(Bar.Position, 2);
    EXPECT_EQ(Bar.Messages, (std::vector<std::string>{"Departure - Empty <PS>", "Departure - Refill PS"}));
    EXPECT_TRUE(F.M->Preferences->LoadCaseIncludeProjectSettings);
    EXPECT_TRUE(F.M->Preferences->IncludeCalculationSettings);
    // The base condition and the model are as they were.
    EXPECT_TRUE(F.Base->Calculated());
    EXPECT_EQ(F.Base->Solution.MeanDraft, Draft);
    for (std::int32_t i = 0; i < F.Base->ItemCount(); ++i) EXPECT_EQ(F.Base->Item(i)->GetWeight(), Weights[i]);
    EXPECT_FALSE(F.M->GetFileChanged());
    EXPECT_EQ(F.List->Count(), 1);

    const std::string Text = Report.Text();
    EXPECT_TRUE(BwHas(Text, "Empty &lt;PS&gt;"));
    if (Kind == 0) {
      EXPECT_TRUE(BwHas(Text, ">Summary<"));
      EXPECT_TRUE(BwHas(Text, "Summary of intact stability"));
      EXPECT_TRUE(BwHas(Text, "De-ballasting"));
      EXPECT_TRUE(BwHas(Text, "Flow-through"));
      // Refilling 97.56 m3 by flow-through at 100 m3/h: (4 x 97.56) x 36 s.
      EXPECT_TRUE(BwHas(Text, TavrenUnit::FormatDuration(4 * 100.0 / BwRho * 36.0)));
      // Each stage condition's own report, without the project's settings.
      EXPECT_TRUE(BwHas(Detail.Text(), "Empty &lt;PS&gt;"));
      EXPECT_TRUE(BwHas(Detail.Text(), "Refill PS"));
      CheckReportPage(Detail.Text(), false);
    } else {
      EXPECT_TRUE(BwHas(Text, "Contaminated tanks"));
      EXPECT_TRUE(BwHas(Text, "Stab. criteria"));
      EXPECT_TRUE(Detail.Count() == 0);
    }
    CheckReportPage(Report.Text(), false);
  }
}

TEST(BallastWaterExchange, AnAbortOrAFailureRestoresPreferencesAndTheBar) {
  for (bool Throw : {false, true}) {
    SCOPED_TRACE(Throw ? "exception" : "abort");
    TBwFixture F;
    F.X->ReportKind = 1;
    F.Stage("One", F.Port, 0.0, emSequential);
    F.Stage("Two", F.Port, 100.0, emSequential);
    TBwProgressBar Bar;
    F.M->ProgressBar = &Bar;
    F.M->SetFileChanged(false);
    int Steps = 0;
    F.M->Edit->OnCalculationStep = [&](void* Sender, bool& Abort) {
      // The stage's own step after its calculation (the calculation polls
      // too, once per heel).
      if (Sender != F.Plan->Stage(0) && Sender != F.Plan->Stage(1)) return;
      ++Steps;
      EXPECT_FALSE(F.M->Preferences->LoadCaseIncludeProjectSettings);
      if (Throw) throw std::runtime_error("stop");
      Abort = true;
    };
    TReportLines Report, Detail;
    bool Abort = false;
    if (Throw)
      EXPECT_THROW(F.Plan->Evaluate(2, Report, Detail, nullptr, Abort), std::runtime_error);
    else
      F.Plan->Evaluate(2, Report, Detail, nullptr, Abort);
    EXPECT_EQ(Steps, 1);
    EXPECT_EQ(Report.Count(), 0);
    EXPECT_EQ(F.M->ProgressBar, &Bar);
    EXPECT_TRUE(F.M->Preferences->LoadCaseIncludeProjectSettings);
    EXPECT_TRUE(F.M->Preferences->IncludeCalculationSettings);
    EXPECT_FALSE(F.M->GetFileChanged());
  }
}

TEST(BallastWaterExchange, StagesCalculatedInOneConditionMatchFreshConditions) {
  // The evaluation calculates stage after stage in one condition object;
  // nothing of a stage (trim, draft searches, item contents) may carry
  // over into the next: each stage floats exactly as a condition made for
  // it alone. On a round hull (a 24-sided prism 20 m long, 10 m across),
  // whose displacement is not linear in the draft, a draft search that
  // started from the stage before would end elsewhere within its
  // tolerance. The stages list the hull to either side and back.
  TBwFixture F(50.0, 50.0, PolygonPrism(12, 5.0));
  TMavaLoadCaseItem* Cargo = F.Base->Item(0);
  Cargo->Weight = 600.0;
  Cargo->CentreOfGravity = {9.2, 0.0, 3.0};
  F.ItemOf(*F.Base, F.Oil)->SetWeight(0.0);
  F.Stage("Empty PS", F.Port, 0.0, emSequential);
  F.Stage("Fill PS", F.Port, BwWeightAt(90.0), emFlowThrough);
  F.Stage("Empty SB", F.Starboard, BwWeightAt(10.0), emSequential);
  TMavaLoadCase Shared(F.List);
  bool Abort = false;
  std::vector<double> Lists;
  for (std::int32_t s = 0; s < F.Plan->StageCount(); ++s) {
    SCOPED_TRACE(F.Plan->Stage(s)->Name);
    F.Plan->Stage(s)->Synchronise();
    F.Plan->Stage(s)->CalculateInto(Shared, Abort);
    const std::unique_ptr<TMavaLoadCase> Fresh = F.Plan->Stage(s)->CreateLoadCase(Abort);
    ASSERT_TRUE(Shared.Calculated() && Fresh->Calculated());
    const TMavaLoadCaseSolution &A = Shared.Solution, &B = Fresh->Solution;
    ASSERT_TRUE(A.EquilibriumFound && B.EquilibriumFound);
    EXPECT_NEAR(A.MeanDraft, B.MeanDraft, 1e-9);
    EXPECT_NEAR(A.Trim, B.Trim, 1e-9);
    EXPECT_NEAR(A.List, B.List, 1e-9);
    EXPECT_NEAR(A.GMLiquid, B.GMLiquid, 1e-9);
    ASSERT_EQ(A.ResultCount(), B.ResultCount());
    for (std::size_t i = 0; i < A.Results.size(); ++i) EXPECT_NEAR(A.Results[i].GZ, B.Results[i].GZ, 1e-9);
    Lists.push_back(A.List);
  }
  ASSERT_EQ(Lists.size(), 3u);
  EXPECT_GT(std::fabs(Lists[0]), 0.5);
  EXPECT_LT(Lists[0] * Lists[1], 0.0);
  EXPECT_LT(Lists[0] * Lists[2], 0.0);
}

// A project in feet and long tons keeps the pump's rate in cubic metres per
// hour: 2 long tons (2032.09 kg) of water at 1025 kg/m3 are 1.9825 m3,
// pumped in 71.4 s at 100 m3/h, not the 70 cubic feet taken as cubic metres.
TEST(BallastWaterExchange, DurationsInAProjectInFeetTakeTheVolumeInCubicMetres) {
  std::unique_ptr<TTavren> Hull = OpenBoxBarge(40.0, 10.0, 6.0);
  Hull->ProjectSettings->UnitSystem = 1;
  Hull->ProjectUnits->SetUnitSystem(2);
  TBwFixture F(2.0, 2.0, std::move(Hull));
  const double CubicMetres = 2.0 * 1016.0469088 / (BwRho * 1000.0);
  TMavaBallastExchangeStage* S = F.Stage("Fill", F.Port, 4.0, emSequential);
  EXPECT_NEAR(S->Duration(), CubicMetres * 36.0, 1e-3 * CubicMetres * 36.0);
  TReportLines Report;
  F.Plan->WriteSummary(Report, 1);
  EXPECT_TRUE(BwHas(Report.Text(), TavrenUnit::FormatDuration(CubicMetres * 36.0))) << Report.Text();
  TReportLines Table;
  double Ballast = 0.0, Total = 0.0;
  S->WriteTable(Table, 1, Ballast, Total);
  EXPECT_TRUE(BwHas(Table.Text(), TavrenUnit::FormatDuration(CubicMetres * 36.0))) << Table.Text();
}
