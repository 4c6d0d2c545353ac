// A condition's criteria checks through the criteria interface, with sets
// that record what they are asked: which sections are chosen (its own, else
// the project's first, and the grain, container and crane sections its
// items call for), that nothing is evaluated before a calculation, that the
// condition's own water density holds only while it is judged, and that an
// item whose tank contents failed never lets the condition comply.
#include <gtest/gtest.h>

#include <stdexcept>

#include "loading/MavaLoadCaseList.h"
#include "loading/MavaScopedDensity.h"
#include "model/MavaLoadicatorData.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "reports/MavaReportWriter.h"
#include "support/ScriptedCriteriaSet.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"

namespace {

struct TCriteriaFixture {
  std::unique_ptr<TTavren> M = TTavren::Create();
  TMavaLoadCaseList& L = *LoadCaseListOf(M.get());
  TMavaLoadCase* C = L.AddLoadCase();
  // The project's sections in its order: a general one first, then grain,
  // containers, cranes and the loading computer's.
  TScriptedCriteriaSet *General, *Grain, *Containers, *Cranes, *Loadicator;

  TScriptedCriteriaSet* Section(int Kind) {
    auto S = std::make_unique<TScriptedCriteriaSet>();
    S->SetKindValue = static_cast<std::uint8_t>(Kind);
    return static_cast<TScriptedCriteriaSet*>(M->ProjectSettings->AddCriterionSection(std::move(S)));
  }
  TCriteriaFixture() {
    General = Section(1);
    Grain = Section(4);
    Containers = Section(3);
    Cranes = Section(5);
    Loadicator = Section(2);
  }
  TMavaLoadCaseItem* Load(std::uint8_t Kind, double Weight, TMavaWeightGroup* Group = nullptr) {
    TMavaLoadCaseItem* I = C->AddItem();
    I->SetKind(Kind);
    // Tank contents weigh only in their tank (a hold for grain).
    if (IsTankKind(Kind)) I->SetLinkedObject(TankListOf(M.get())->AddTank(TTavrenBase::Create<TMavaTank>(M.get())));
    I->Weight = Weight;
    if (Group) I->SetWeightGroup(Group);
    return I;
  }
  // What a stability calculation leaves behind.
  void Calculated(bool Equilibrium = true) {
    C->Solution.Calculated = true;
    C->Solution.EquilibriumFound = Equilibrium;
    C->Solution.Results.resize(3);
  }
  std::vector<IMavaCriterionSection*> Sections(std::initializer_list<TScriptedCriteriaSet*> List) {
    return {List.begin(), List.end()};
  }
};

TEST(LoadCaseCriteria, TheSectionsToCheckFollowTheItems) {
  TCriteriaFixture F;
  TMavaWeightGroup* Boxes = TTavrenBase::Create<TMavaWeightGroup>(F.M.get()).release();
  Boxes->Role = 1;  // containers
  F.M->WeightGroups.Add(Boxes);

  // No own sections: the project's first.
  EXPECT_EQ(F.C->CriterionSectionsToCheck(), F.Sections({F.General}));
  // Items below 1e-4 t call for nothing.
  F.Load(ikGrainTrimmed, 0.00005);
  F.Load(ikPointLoad, 0.00005, Boxes);
  F.Load(ikCraneLoad, 0.00005);
  EXPECT_EQ(F.C->CriterionSectionsToCheck(), F.Sections({F.General}));
  EXPECT_FALSE(F.C->HasSuspendedLoads());

  // Grain, then containers, then a load on the hook: each once.
  F.Load(ikGrainTrimmed, 120.0);
  F.Load(ikGrainTrimmed, 80.0);
  F.Load(ikPointLoad, 14.0, Boxes);
  F.Load(ikPointLoad, 9.0);  // no containers group
  F.Load(ikCraneLoad, 0.0002);
  EXPECT_TRUE(F.C->HasSuspendedLoads());
  EXPECT_EQ(F.C->CriterionSectionsToCheck(), F.Sections({F.General, F.Grain, F.Containers, F.Cranes}));

  // Own sections replace the project's first; one of kind 5 already listed
  // keeps the project's crane section out. Every section is prepared.
  auto OwnCranes = std::make_unique<TScriptedCriteriaSet>();
  OwnCranes->SetKindValue = 5;
  F.C->AddCriterionSection(OwnCranes.get());
  F.C->AddCriterionSection(F.Loadicator);
  for (TScriptedCriteriaSet* S : {F.General, F.Grain, F.Containers, F.Cranes, F.Loadicator}) S->Calls.clear();
  EXPECT_EQ(F.C->CriterionSectionsToCheck(),
            (std::vector<IMavaCriterionSection*>{OwnCranes.get(), F.Loadicator, F.Grain, F.Containers}));
  EXPECT_EQ(OwnCranes->Calls, std::vector<std::string>{"SetModel"});
  EXPECT_EQ(F.Grain->Model, F.M.get());
  EXPECT_TRUE(F.General->Calls.empty());
  EXPECT_TRUE(F.Cranes->Calls.empty());
  F.C->RemoveCriterionSection(OwnCranes.get());

  // A project without sections gives nothing to check.
  TCriteriaFixture Empty;
  for (IMavaCriterionSection* S : Empty.Sections({Empty.General, Empty.Grain, Empty.Containers, Empty.Cranes,
                                                  Empty.Loadicator}))
    Empty.M->ProjectSettings->RemoveCriterionSection(S);
  EXPECT_TRUE(Empty.C->CriterionSectionsToCheck().empty());
  Empty.Calculated();
  EXPECT_FALSE(Empty.C->CheckCriteria(400, 300, nullptr, nullptr, false));
}

TEST(LoadCaseCriteria, ChecksRunOnlyOnACalculatedConditionAndEachSectionOnce) {
  TCriteriaFixture F;
  F.Load(ikGrainTrimmed, 50.0);
  TReportLines Lines;
  // Not calculated, or calculated without rows: nothing is evaluated.
  EXPECT_FALSE(F.C->CheckCriteria(400, 300, nullptr, nullptr, false));
  F.C->Solution.Calculated = true;
  EXPECT_FALSE(F.C->CheckCriteria(400, 300, nullptr, nullptr, false));
  EXPECT_FALSE(F.C->WriteCriteriaReport(400, 300, Lines, nullptr, false));
  EXPECT_TRUE(F.General->Calls.empty());

  F.Calculated();
  EXPECT_TRUE(F.C->CheckCriteria(400, 300, nullptr, nullptr, true));
  EXPECT_EQ(F.General->Calls, (std::vector<std::string>{"SetModel", "EvaluateAll"}));
  EXPECT_EQ(F.Grain->Calls, (std::vector<std::string>{"SetModel", "EvaluateAll"}));
  EXPECT_TRUE(F.Containers->Calls.empty());
  // One section alone.
  F.General->Calls.clear();
  F.Grain->Calls.clear();
  EXPECT_TRUE(F.C->CheckCriteria(400, 300, nullptr, F.Containers, false));
  EXPECT_EQ(F.Containers->Calls, (std::vector<std::string>{"SetModel", "EvaluateAll"}));
  EXPECT_TRUE(F.General->Calls.empty());
  // The report asks each section for its table.
  EXPECT_TRUE(F.C->WriteCriteriaReport(400, 300, Lines, nullptr, false));
  EXPECT_EQ(F.Grain->Calls.back(), "QuickEvaluate+lines");
  EXPECT_EQ(F.General->Calls.back(), "QuickEvaluate+lines");
}

// The quick solution's least draft comes from the draft criteria of the
// sections to check: a set added to (or taken from) a condition that is
// not calculated makes it out of date as any other input does.
TEST(LoadCaseCriteria, AddingOrRemovingASetMakesTheQuickSolutionsDraftStale) {
  TCriteriaFixture F;
  F.M->ProjectSettings->SetDraft(4.0);
  TMavaLoadcaseQuickSolution& Q = F.C->QuickSolution();
  ASSERT_FALSE(F.C->Calculated());
  EXPECT_DOUBLE_EQ(Q.GetMaxDraft(), 4.0);  // the project's first set has no draft criteria
  TScriptedCriteriaSet Own;
  Own.DraftList = {{6.0, 0.5, true}};
  for (int Round = 0; Round < 2; ++Round) {
    F.C->AddCriterionSection(&Own);
    EXPECT_FALSE(Q.IsUpToDate());
    EXPECT_DOUBLE_EQ(Q.GetMaxDraft(), 5.5);
    F.C->RemoveCriterionSection(&Own);
    EXPECT_FALSE(Q.IsUpToDate());
    EXPECT_DOUBLE_EQ(Q.GetMaxDraft(), 4.0);
  }
  // A set the condition holds already changes nothing.
  F.C->AddCriterionSection(&Own);
  EXPECT_DOUBLE_EQ(Q.GetMaxDraft(), 5.5);
  F.C->AddCriterionSection(&Own);
  EXPECT_TRUE(Q.IsUpToDate());
}

TEST(LoadCaseCriteria, TheVerdictOfTheSectionsWithChecks) {
  struct {
    bool GeneralVerdict, GrainVerdict, GrainChecks, Equilibrium;
    bool Complies, HasChecks;
  } Cases[] = {
      {true, true, true, true, true, true},
      {true, false, true, true, false, true},
      {true, false, false, true, true, true},  // a set without checks has no say
      {true, true, true, false, false, false},  // no equilibrium: nothing judged
  };
  for (const auto& K : Cases) {
    SCOPED_TRACE(testing::Message() << K.GeneralVerdict << K.GrainVerdict << K.GrainChecks << K.Equilibrium);
    TCriteriaFixture F;
    F.Load(ikGrainTrimmed, 50.0);
    F.General->Verdict = K.GeneralVerdict;
    F.Grain->Verdict = K.GrainVerdict;
    F.Grain->Checks = K.GrainChecks;
    F.Calculated(K.Equilibrium);
    bool Complies = !K.Complies, HasChecks = !K.HasChecks;
    F.C->CriteriaComply(Complies, HasChecks);
    EXPECT_EQ(Complies, K.Complies);
    EXPECT_EQ(HasChecks, K.HasChecks);
  }
}

// A tank whose contents cannot be worked out (here: it is switched off)
// weighs nothing; the condition then never complies and says why.
TEST(LoadCaseCriteria, AnInvalidTankItemFailsTheCondition) {
  TCriteriaFixture F;
  TMavaTank* T = TankListOf(F.M.get())->AddTank(TTavrenBase::Create<TMavaTank>(F.M.get()));
  TMavaLoadCaseItem* I = F.C->AddItem();
  I->SetLinkedObject(T);
  I->Weight = 5.0;
  T->Used = false;
  I->CalculateTank();
  EXPECT_TRUE(I->HasInvalidTank());
  EXPECT_EQ(I->GetWeight(), 0.0);
  F.Calculated();
  F.M->SetFileChanged(false);
  bool Complies = false, HasChecks = false;
  F.C->CriteriaComply(Complies, HasChecks);
  EXPECT_TRUE(HasChecks);
  EXPECT_FALSE(Complies);
  EXPECT_TRUE(F.C->Solution.Warnings & TMavaLoadCase::WarningInvalidTankItem);
  EXPECT_FALSE(F.M->GetFileChanged());
}

TEST(LoadCaseCriteria, TheOwnWaterDensityHoldsOnlyWhileTheConditionIsJudged) {
  TCriteriaFixture F;
  F.M->ProjectSettings->SetWaterDensity(1.025);
  F.C->Settings.UseDensity = true;
  F.C->Settings.Density = 1.0;
  F.Calculated();
  const std::int32_t Invalidations = F.L.Invalidations;
  F.M->SetFileChanged(false);
  double Seen = 0.0;
  F.General->OnEvaluate = [&] { Seen = F.M->ProjectSettings->WaterDensity(); };
  bool Complies = false, HasChecks = false;
  F.C->CriteriaComply(Complies, HasChecks);
  EXPECT_EQ(Seen, 1.0);
  EXPECT_EQ(F.M->ProjectSettings->WaterDensity(), 1.025);
  // The condition stays calculated and the model unmodified.
  EXPECT_TRUE(F.C->Calculated());
  EXPECT_TRUE(Complies);
  EXPECT_EQ(F.L.Invalidations, Invalidations);
  EXPECT_FALSE(F.M->GetFileChanged());

  // An exception thrown while a set evaluates unwinds through the override.
  F.General->OnEvaluate = [] { throw std::runtime_error("inside a criteria evaluation"); };
  EXPECT_THROW(F.C->CriteriaComply(Complies, HasChecks), std::runtime_error);
  EXPECT_EQ(F.M->ProjectSettings->WaterDensity(), 1.025);

  // Nested overrides come back in reverse order.
  {
    TMavaScopedWaterDensity Outer(*F.M->ProjectSettings, 1.0);
    {
      TMavaScopedWaterDensity Inner(*F.M->ProjectSettings, 1.012);
      EXPECT_EQ(F.M->ProjectSettings->WaterDensity(), 1.012);
    }
    EXPECT_EQ(F.M->ProjectSettings->WaterDensity(), 1.0);
  }
  EXPECT_EQ(F.M->ProjectSettings->WaterDensity(), 1.025);
  EXPECT_FALSE(F.M->GetFileChanged());
}

TEST(LoadCaseCriteria, TheLoadingComputerTanksTakePartOnlyForItsSection) {
  TCriteriaFixture F;
  TMavaTank* T = TankListOf(F.M.get())->AddTank(TTavrenBase::Create<TMavaTank>(F.M.get()));
  F.M->LoadicatorData->Tanks.push_back(T);
  // The loading computer's section is the project's fifth: not checked
  // unless the condition lists it.
  F.M->LoadingComputerFlag = true;
  EXPECT_FALSE(F.C->UsesLoadicatorTanks());
  F.C->AddCriterionSection(F.Loadicator);
  EXPECT_TRUE(F.C->UsesLoadicatorTanks());
  F.M->LoadingComputerFlag = false;
  EXPECT_FALSE(F.C->UsesLoadicatorTanks());

  F.M->SetFileChanged(false);
  F.C->SetLoadicatorTanksActive(false);
  EXPECT_FALSE(T->Used);
  F.C->SetLoadicatorTanksActive(true);
  EXPECT_TRUE(T->Used);
  EXPECT_FALSE(F.M->GetFileChanged());
}

}  // namespace
