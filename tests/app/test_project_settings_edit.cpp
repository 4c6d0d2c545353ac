#include <gtest/gtest.h>

#include "app/MavaProjectSettingsEdit.h"
#include "model/MavaEdit.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "support/RecordingDialogs.h"
#include "support/TempXdgHome.h"

namespace {

struct TModel {
  TTempXdgHome Home;
  std::unique_ptr<TTavren> M = TTavren::Create();
  TMavaProjectSettings& S() { return *M->ProjectSettings; }
};

TEST(ProjectSettingsEdit, UnchangedValuesChangeNothing) {
  TModel T;
  const TMavaProjectSettingsValues V = ReadProjectSettings(T.S());
  EXPECT_FALSE(ApplyProjectSettings(T.S(), V));
  EXPECT_FALSE(T.M->GetFileChanged());
  EXPECT_FALSE(T.S().MainParticularsSet);
}

TEST(ProjectSettingsEdit, AMovedAftPerpendicularKeepsTheLength) {
  TModel T;
  TMavaProjectSettingsValues V = ReadProjectSettings(T.S());
  V.Length = 40.0, V.Beam = 8.0, V.Draft = 2.5;
  ASSERT_TRUE(ApplyProjectSettings(T.S(), V));
  EXPECT_TRUE(T.S().MainParticularsSet);
  EXPECT_TRUE(T.M->GetFileChanged());
  EXPECT_DOUBLE_EQ(T.S().ForwardPerpendicular, 40.0);
  // AP moved by 2 m, length left alone: FP moves with it.
  V = ReadProjectSettings(T.S());
  V.AftPerpendicular = 2.0;
  ASSERT_TRUE(ApplyProjectSettings(T.S(), V));
  EXPECT_DOUBLE_EQ(T.S().AftPerpendicular, 2.0);
  EXPECT_DOUBLE_EQ(T.S().ForwardPerpendicular, 42.0);
  EXPECT_DOUBLE_EQ(T.S().LengthBetweenPerpendiculars(), 40.0);
  // Both at once: the new length from the new AP.
  V.AftPerpendicular = -1.0, V.Length = 30.0;
  ApplyProjectSettings(T.S(), V);
  EXPECT_DOUBLE_EQ(T.S().ForwardPerpendicular, 29.0);
}

TEST(ProjectSettingsEdit, OutOfRangeChoicesAreNotStored) {
  TModel T;
  TMavaProjectSettingsValues V = ReadProjectSettings(T.S());
  V.ResultInterval = -3.0;
  V.TankNamingMode = 9, V.EnvelopeDisplay = 7, V.UnitSystem = 5;
  V.ShowWindSilhouette = false;
  ApplyProjectSettings(T.S(), V);
  EXPECT_EQ(T.S().ResultInterval, 1.0);
  EXPECT_EQ(T.S().TankNamingMode, 2);
  EXPECT_EQ(T.S().EnvelopeDisplay, 0);
  EXPECT_EQ(T.S().UnitSystem, 0);
  EXPECT_TRUE(T.S().HideWindSilhouette);
}

TEST(ProjectSettingsEdit, EditIsOneUndoStepAndCancelPutsTheModelBack) {
  TModel T;
  TDialogRecorder Dialogs;
  bool Accept = false;
  T.M->OnDialogExecute = [&](TTavren* Model, TMavaDialogType Kind, std::int32_t) {
    EXPECT_EQ(Kind, dtProjectSettings);
    TMavaProjectSettingsValues V = ReadProjectSettings(*Model->ProjectSettings);
    V.Beam = 12.0, V.ProjectName = "Trawler", V.UnitSystem = 1;
    ApplyProjectSettings(*Model->ProjectSettings, V);
    return Accept;
  };
  EditProjectSettings(*T.M, 0);
  EXPECT_DOUBLE_EQ(T.S().Beam(), 1.0);
  EXPECT_EQ(T.S().ProjectName(), "");
  EXPECT_EQ(T.M->NumberOfUndoObjects(), 0);
  EXPECT_FALSE(T.M->GetFileChanged());

  Accept = true;
  EditProjectSettings(*T.M, 0);
  EXPECT_DOUBLE_EQ(T.S().Beam(), 12.0);
  EXPECT_EQ(T.M->NumberOfUndoObjects(), 1);
  EXPECT_TRUE(T.M->GetFileChanged());
  // The units follow the project's unit system (imperial: feet).
  EXPECT_EQ(T.M->ProjectUnits->Dimensions()->GetUnitSystemOfUnit(), 2);
  T.M->Edit->Undo();
  EXPECT_DOUBLE_EQ(T.S().Beam(), 1.0);
}

TEST(ProjectSettingsEdit, MissingMainParticularsAreAskedFor) {
  TModel T;
  TDialogRecorder Dialogs;
  int Opened = 0;
  T.M->OnDialogExecute = [&](TTavren* Model, TMavaDialogType, std::int32_t) {
    ++Opened;
    Model->ProjectSettings->SetBeam(5.0);
    return true;
  };
  Dialogs->Answers = {mrNo, mrYes};
  EXPECT_FALSE(CheckMainParticulars(*T.M));
  EXPECT_EQ(Opened, 0);
  EXPECT_TRUE(CheckMainParticulars(*T.M));
  EXPECT_EQ(Opened, 1);
  ASSERT_EQ(Dialogs.Messages().size(), 2u);
  EXPECT_NE(Dialogs.Messages()[0].Text.find("The main particulars have not been specified"), std::string::npos);
  // Once set, nobody is asked.
  EXPECT_TRUE(CheckMainParticulars(*T.M));
  EXPECT_EQ(Dialogs.Messages().size(), 2u);
}

}  // namespace
