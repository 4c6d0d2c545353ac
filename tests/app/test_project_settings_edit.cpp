/*
 * Checks how project settings are read into a plain values struct, changed there and written back
 * to the model. ReadProjectSettings takes the copy and ApplyProjectSettings stores what differs,
 * reporting whether anything did. EditProjectSettings wraps that pair in a dialog call, here a
 * lambda in OnDialogExecute, and turns the outcome into one undo step or none.
 * CheckMainParticulars opens the same dialog hook when the main dimensions are still unset. The
 * last test runs the whole path once per field, starting each time from a model with no undo steps
 * and no changed mark.
 */
#include <gtest/gtest.h>

#include "app/MavaProjectSettingsEdit.h"
#include "model/MavaEdit.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "support/RecordingDialogs.h"
#include "support/TempXdgHome.h"

namespace {

// Home is declared before M, so the temporary home exists when the model is created and outlives
// it on destruction. S() looks the settings up on each call, so the tests hold no settings
// reference across an undo or a cancelled edit.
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
  // Writing back the values just read must not count as specifying the main particulars, or a new
  // model would stop asking for them.
  EXPECT_FALSE(T.S().MainParticularsSet);
}

TEST(ProjectSettingsEdit, AMovedAftPerpendicularKeepsTheLength) {
  TModel T;
  TMavaProjectSettingsValues V = ReadProjectSettings(T.S());
  V.Length = 40.0, V.Beam = 8.0, V.Draft = 2.5;
  ASSERT_TRUE(ApplyProjectSettings(T.S(), V));
  EXPECT_TRUE(T.S().MainParticularsSet);
  EXPECT_TRUE(T.M->GetFileChanged());
  // The forward perpendicular is derived, not entered: a new model's aft perpendicular at 0 plus
  // the length of 40 gives 40.
  EXPECT_DOUBLE_EQ(T.S().ForwardPerpendicular, 40.0);
  // AP moved by 2 m, length left alone: FP moves with it.
  V = ReadProjectSettings(T.S());
  V.AftPerpendicular = 2.0;
  ASSERT_TRUE(ApplyProjectSettings(T.S(), V));
  EXPECT_DOUBLE_EQ(T.S().AftPerpendicular, 2.0);
  // V was read again, so it carries length 40: 2 + 40 = 42, and 42 - 2 gives back the 40 checked
  // next.
  EXPECT_DOUBLE_EQ(T.S().ForwardPerpendicular, 42.0);
  EXPECT_DOUBLE_EQ(T.S().LengthBetweenPerpendiculars(), 40.0);
  // Both at once: the new length from the new AP.
  V.AftPerpendicular = -1.0, V.Length = 30.0;
  ApplyProjectSettings(T.S(), V);
  // The new length counts from the new aft perpendicular: -1 + 30 = 29. Adding it to the former
  // position of 2 would give 32.
  EXPECT_DOUBLE_EQ(T.S().ForwardPerpendicular, 29.0);
}

TEST(ProjectSettingsEdit, OutOfRangeChoicesAreNotStored) {
  TModel T;
  TMavaProjectSettingsValues V = ReadProjectSettings(T.S());
  V.ResultInterval = -3.0;
  V.TankNamingMode = 9, V.EnvelopeDisplay = 7, V.UnitSystem = 5;
  // The values struct holds the inverse of the model's field, so Show = false must arrive as Hide
  // = true. It travels with the refused values, which must not stop it from being stored.
  V.ShowWindSilhouette = false;
  ApplyProjectSettings(T.S(), V);
  // A refused value is not clamped to the nearest allowed one. Naming mode 9 ends as 2 although 4
  // can be stored, and envelope display 7 ends as 0 although 1 and 2 can.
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
  // Plays the user: it writes to the model before it returns, so a cancel has real changes to take
  // back. Accept is captured by reference, which lets the same handler first cancel and then
  // confirm.
  T.M->OnDialogExecute = [&](TTavren* Model, TMavaDialogType Kind, std::int32_t) {
    EXPECT_EQ(Kind, dtProjectSettings);
    TMavaProjectSettingsValues V = ReadProjectSettings(*Model->ProjectSettings);
    V.Beam = 12.0, V.ProjectName = "Trawler", V.UnitSystem = 1;
    ApplyProjectSettings(*Model->ProjectSettings, V);
    return Accept;
  };
  EditProjectSettings(*T.M, 0);
  // The handler had already set the beam to 12, so 1.0, the empty name and the empty undo list
  // show that false restores the model and leaves no step behind.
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
  // One undo is enough to go back past the accepted edit, to the beam of 1.0 that the model had
  // before it.
  EXPECT_DOUBLE_EQ(T.S().Beam(), 1.0);
}

TEST(ProjectSettingsEdit, MissingMainParticularsAreAskedFor) {
  TModel T;
  TDialogRecorder Dialogs;
  int Opened = 0;
  T.M->OnDialogExecute = [&](TTavren* Model, TMavaDialogType, std::int32_t) {
    ++Opened;
    // Setting the beam alone is enough to make the main particulars count as specified, which the
    // third check below relies on.
    Model->ProjectSettings->SetBeam(5.0);
    return true;
  };
  // The answers are used in order, one per question. No makes the first check fail without opening
  // the dialog; Yes makes the second open it and succeed once the handler has set the beam.
  Dialogs->Answers = {mrNo, mrYes};
  EXPECT_FALSE(CheckMainParticulars(*T.M));
  EXPECT_EQ(Opened, 0);
  EXPECT_TRUE(CheckMainParticulars(*T.M));
  EXPECT_EQ(Opened, 1);
  ASSERT_EQ(Dialogs.Messages().size(), 2u);
  EXPECT_NE(Dialogs.Messages()[0].Text.find("The main particulars have not been specified"), std::string::npos);
  // Once set, nobody is asked.
  EXPECT_TRUE(CheckMainParticulars(*T.M));
  // Still two messages after three checks, so the last one returned true without a question.
  EXPECT_EQ(Dialogs.Messages().size(), 2u);
}

}  // namespace

namespace {

// OK with a single field changed is one undo step and a modified model,
// whichever field it is: the step is kept only when the model's saved bytes
// differ, so a field the file does not carry would be kept in the model but
// not marked, and lost at the next close without a question.
TEST(ProjectSettingsEdit, EveryFieldChangedAloneIsOneStepThatUndoes) {
  using TChange = void (*)(TMavaProjectSettingsValues&);
  // Each change must give a value different from the starting one, or the edit would leave no step
  // and the test would fail. Switches are therefore flipped and some choices picked relative to
  // the current value, while fixed numbers such as length 42 and beam 9 must stay away from the 40
  // and 8 set below.
  const std::pair<const char*, TChange> Changes[] = {
      {"ProjectName", [](TMavaProjectSettingsValues& V) { V.ProjectName = "Trawler"; }},
      {"Designer", [](TMavaProjectSettingsValues& V) { V.Designer = "A. Designer"; }},
      {"Comment", [](TMavaProjectSettingsValues& V) { V.Comment = "note"; }},
      {"CreatedBy", [](TMavaProjectSettingsValues& V) { V.CreatedBy = "yard"; }},
      {"UnitSystem", [](TMavaProjectSettingsValues& V) { V.UnitSystem = 1; }},
      {"Length", [](TMavaProjectSettingsValues& V) { V.Length = 42.0; }},
      {"Beam", [](TMavaProjectSettingsValues& V) { V.Beam = 9.0; }},
      {"Draft", [](TMavaProjectSettingsValues& V) { V.Draft = 2.5; }},
      {"AftPerpendicular", [](TMavaProjectSettingsValues& V) { V.AftPerpendicular = 1.5; }},
      {"BasePlaneHeight", [](TMavaProjectSettingsValues& V) { V.BasePlaneHeight = 0.25; }},
      {"CenterPlaneY", [](TMavaProjectSettingsValues& V) { V.CenterPlaneY = 0.125; }},
      {"DefaultMidship", [](TMavaProjectSettingsValues& V) { V.DefaultMidship = !V.DefaultMidship; }},
      {"UserMidshipLocation",
       [](TMavaProjectSettingsValues& V) { V.DefaultMidship = false, V.UserMidshipLocation = 0.375; }},
      {"WaterDensity", [](TMavaProjectSettingsValues& V) { V.WaterDensity = 1.0; }},
      {"AppendageCoefficient", [](TMavaProjectSettingsValues& V) { V.AppendageCoefficient = 1.01; }},
      {"MeanShellThickness", [](TMavaProjectSettingsValues& V) { V.MeanShellThickness = 0.008; }},
      {"ShellThicknessMode", [](TMavaProjectSettingsValues& V) { V.ShellThicknessMode = 1; }},
      {"LongitudinalReference",
       [](TMavaProjectSettingsValues& V) { V.LongitudinalReference = TMavaProjectRefPoint::RpForwardPP; }},
      {"CustomOrigin", [](TMavaProjectSettingsValues& V) { V.CustomOrigin = 3.0; }},
      {"TransverseReference",
       [](TMavaProjectSettingsValues& V) {
         // Picks starboard when the reference is at port and port otherwise, so the result differs
         // whatever the model starts with.
         V.TransverseReference = V.TransverseReference == TMavaProjectTrvRefPoint::TrPS ? TMavaProjectTrvRefPoint::TrSB
                                                                                          : TMavaProjectTrvRefPoint::TrPS;
       }},
      {"TrimConvention", [](TMavaProjectSettingsValues& V) { V.TrimConvention = 1 - V.TrimConvention; }},
      {"CoefficientsBasis", [](TMavaProjectSettingsValues& V) { V.CoefficientsBasis = 1 - V.CoefficientsBasis; }},
      {"TrimBalancing", [](TMavaProjectSettingsValues& V) { V.TrimBalancing = 1 - V.TrimBalancing; }},
      {"TankNamingMode", [](TMavaProjectSettingsValues& V) { V.TankNamingMode = V.TankNamingMode == 4 ? 3 : 4; }},
      {"ShadeUnderwater", [](TMavaProjectSettingsValues& V) { V.ShadeUnderwater = !V.ShadeUnderwater; }},
      {"UnderwaterColor", [](TMavaProjectSettingsValues& V) { V.UnderwaterColor ^= 0x00FF00u; }},
      {"SimplifyIntersections", [](TMavaProjectSettingsValues& V) { V.SimplifyIntersections = !V.SimplifyIntersections; }},
      {"DisableSurfaceCheck", [](TMavaProjectSettingsValues& V) { V.DisableSurfaceCheck = !V.DisableSurfaceCheck; }},
      {"SnapToLine", [](TMavaProjectSettingsValues& V) { V.SnapToLine = !V.SnapToLine; }},
      {"ReportHeader", [](TMavaProjectSettingsValues& V) { V.ReportHeader = "head"; }},
      {"ReportFooter", [](TMavaProjectSettingsValues& V) { V.ReportFooter = "foot"; }},
      {"Notes", [](TMavaProjectSettingsValues& V) { V.Notes = "notes"; }},
      {"RotateLargeImages", [](TMavaProjectSettingsValues& V) { V.RotateLargeImages = !V.RotateLargeImages; }},
      {"GZScale", [](TMavaProjectSettingsValues& V) { V.GZScale.UserDefined = !V.GZScale.UserDefined; }},
      {"GZScale.MaxHeel", [](TMavaProjectSettingsValues& V) { V.GZScale.MaxHeel += 5.0; }},
      {"ShowWindSilhouette", [](TMavaProjectSettingsValues& V) { V.ShowWindSilhouette = !V.ShowWindSilhouette; }},
      {"LimitGraphsToHull", [](TMavaProjectSettingsValues& V) { V.LimitGraphsToHull = !V.LimitGraphsToHull; }},
      {"CraneMomentsToBase", [](TMavaProjectSettingsValues& V) { V.CraneMomentsToBase = !V.CraneMomentsToBase; }},
      {"ResultInterval", [](TMavaProjectSettingsValues& V) { V.ResultInterval = 0.5; }},
      {"MomentOfInertia", [](TMavaProjectSettingsValues& V) { V.MomentOfInertia = 2.5; }},
      {"ElasticModulus", [](TMavaProjectSettingsValues& V) { V.ElasticModulus = 70000.0; }},
      {"EnvelopeDisplay", [](TMavaProjectSettingsValues& V) { V.EnvelopeDisplay = V.EnvelopeDisplay == 1 ? 2 : 1; }},
      {"UseReadoutPoints", [](TMavaProjectSettingsValues& V) { V.UseReadoutPoints = !V.UseReadoutPoints; }},
      {"AdjustBoundaries", [](TMavaProjectSettingsValues& V) { V.AdjustBoundaries = !V.AdjustBoundaries; }},
      {"TorsionMoment", [](TMavaProjectSettingsValues& V) { V.TorsionMoment = !V.TorsionMoment; }},
      {"RadiusOfGyration", [](TMavaProjectSettingsValues& V) { V.RadiusOfGyration = !V.RadiusOfGyration; }},
  };
  for (const auto& [Name, Change] : Changes) {
    SCOPED_TRACE(Name);
    TModel T;
    TDialogRecorder Dialogs;
    // Main particulars set first, so that each change is the only one.
    TMavaProjectSettingsValues Start = ReadProjectSettings(T.S());
    Start.Length = 40.0, Start.Beam = 8.0, Start.Draft = 2.0;
    ApplyProjectSettings(T.S(), Start);
    // Applying the starting values has itself marked the model as changed. Without this reset the
    // checks after the edit could pass on traces of the preparation.
    T.M->ClearUndo();
    T.M->SetFileChanged(false);
    const TMavaProjectSettingsValues Before = ReadProjectSettings(T.S());
    // Change is a structured binding, which a C++17 lambda cannot capture by name, so it is copied
    // into a capture of its own.
    T.M->OnDialogExecute = [&, Change = Change](TTavren* Model, TMavaDialogType, std::int32_t) {
      TMavaProjectSettingsValues V = ReadProjectSettings(*Model->ProjectSettings);
      Change(V);
      // Catches a field that ApplyProjectSettings does not compare; the checks after the edit then
      // cover storing it and marking the model.
      EXPECT_TRUE(ApplyProjectSettings(*Model->ProjectSettings, V));
      return true;
    };
    EditProjectSettings(*T.M, 0);
    EXPECT_FALSE(ReadProjectSettings(T.S()) == Before);
    EXPECT_EQ(T.M->NumberOfUndoObjects(), 1);
    EXPECT_TRUE(T.M->GetFileChanged());
    T.M->Edit->Undo();
    // Compares all the values, not just the changed one, so an undo that disturbs another field
    // fails too.
    EXPECT_TRUE(ReadProjectSettings(T.S()) == Before);
  }
}

}  // namespace
