// The hydrostatics window offscreen on the box barge example: reading the
// panels back, enabling Calculate, Cancel with and without changes, the
// panels' least width, and a run that cannot be closed or started twice but
// can be aborted.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include "app/MavaExampleModels.h"
#include "hydrostatics/gui/MavaHydrostaticsForm.h"
#include "hydrostatics/gui/MavaPlainRangePanel.h"
#include "model/MavaEdit.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "reports/MavaShownReport.h"
#include "support/RecordingDialogs.h"
#include "support/WidgetTestApplication.h"

namespace {

// Initialising this constant registers the environment before main runs, which is early enough for
// its set-up to precede the first test. GoogleTest owns the object from then on, so nothing here
// may delete it.
const testing::Environment* const HydrostaticsFormApp =
    testing::AddGlobalTestEnvironment(new TWidgetTestApplication("test_hydrostatics_gui"));

// Members are destroyed in reverse order, so the form goes before the model it was set up with.
// Input stays as handed to Setup and serves the tests as the reference for Modified.
struct THfFixture {
  std::unique_ptr<TTavren> Model = TTavren::Create();
  TMavaHydrostaticsForm Form;
  TMavaHydrostaticsInputData Input;
  THfFixture() {
    BuildBoxBarge(*Model);
    // Both ends count: (2.5 - 0.5) / 0.25 + 1 = 9 drafts, the number the read-back test expects.
    Input.Drafts.InitRange(0.5, 2.5, 0.25);
    Input.Trims.UseRange = false;
    Input.Trims.SetValues({0.0, 0.5});
    Form.Setup(*Model, Input, false, "");
    Form.show();
    // Handles the pending show and layout events, so that visibility and sizes are settled before
    // a test looks at them.
    QApplication::processEvents();
  }
};

}  // namespace

TEST(HydrostaticsForm, PanelsReadBackAndEnableCalculate) {
  THfFixture f;
  QAction* calculate = f.Form.Action("Calculate");
  EXPECT_TRUE(calculate->isEnabled());
  EXPECT_FALSE(f.Form.Action("AbortCalculation")->isEnabled());
  EXPECT_FALSE(f.Form.Action("ShowHull")->isVisible());
  EXPECT_FALSE(f.Form.CurveType()->isEnabled());
  TMavaHydrostaticsInputData read = f.Form.ReadInput();
  // Nothing has been edited yet, so the values must survive the way into the panels' text and back
  // without counting as a change.
  EXPECT_FALSE(read.Modified(f.Input));
  EXPECT_EQ(read.Drafts.GetValues().size(), 9u);

  // Empty trims are the single trim 0.
  f.Form.TrimInput()->SetUseRange(false);
  f.Form.TrimInput()->ListEdit()->setPlainText("");
  read = f.Form.ReadInput();
  EXPECT_EQ(read.Trims.GetValues(), TFloatArray{0.0});
  EXPECT_TRUE(calculate->isEnabled());

  // A draft list without values, or a range field that is no number,
  // disables Calculate.
  f.Form.DraftInput()->SetUseRange(false);
  // Blanks and a line break hold no value. Unlike the trims, the drafts have no default to fall
  // back on.
  f.Form.DraftInput()->ListEdit()->setPlainText("  \n");
  EXPECT_FALSE(calculate->isEnabled());
  // The comma is a decimal sign here, not a separator: two lines give two drafts, 1.5 and 2.0.
  f.Form.DraftInput()->ListEdit()->setPlainText("1,5\n2.0");
  EXPECT_TRUE(calculate->isEnabled());
  EXPECT_EQ(f.Form.ReadInput().Drafts.GetValues(), (TFloatArray{1.5, 2.0}));
  f.Form.DraftInput()->SetUseRange(true);
  // The action has to follow the text at once, as no events are processed between this edit and
  // the check.
  f.Form.DraftInput()->StartEdit()->setText("abc");
  EXPECT_FALSE(calculate->isEnabled());
  f.Form.DraftInput()->StartEdit()->setText("1");
  EXPECT_TRUE(calculate->isEnabled());

  // The curve type follows the curves of form.
  f.Form.Action("IncludeGraph")->trigger();
  EXPECT_TRUE(f.Form.CurveType()->isEnabled());
  f.Form.CurveType()->setCurrentIndex(1);
  EXPECT_TRUE(f.Form.ReadInput().IncludeGraph);
  EXPECT_TRUE(f.Form.ReadInput().SmoothCurves);
}

TEST(HydrostaticsForm, CancelAsksOnlyAfterAChange) {
  // Declared ahead of the fixtures, so it outlives their forms and counts the questions of both.
  TDialogRecorder dialogs;
  {
    THfFixture f;
    f.Form.Action("CancelEdit")->trigger();
    EXPECT_EQ(dialogs.Count(), 0u);
    EXPECT_FALSE(f.Form.isVisible());
    EXPECT_EQ(f.Form.result(), QDialog::Rejected);
  }
  THfFixture f;
  // Moves the end of the range from 2.5 to 3, which is enough for the input to differ from what
  // Setup received.
  f.Form.DraftInput()->EndEdit()->setText("3");
  // The answer has to be in place before the trigger, because the question is asked and answered
  // inside it.
  dialogs.Answer(mrNo);
  f.Form.Action("CancelEdit")->trigger();
  ASSERT_EQ(dialogs.Count(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].Text, "The data has been modified. Do you want to discard all changes?");
  EXPECT_TRUE(f.Form.isVisible());
  dialogs.Answer(mrYes);
  f.Form.reject();  // Escape goes the same way
  EXPECT_EQ(dialogs.Count(), 2u);
  EXPECT_FALSE(f.Form.isVisible());
  EXPECT_EQ(f.Form.result(), QDialog::Rejected);
}

TEST(HydrostaticsForm, AcceptHandsTheEditedInputBack) {
  auto model = TTavren::Create();
  BuildBoxBarge(*model);
  TMavaHydrostaticsInputData input;
  input.Drafts.InitRange(1.0, 2.0, 0.5);
  TMavaHydrostaticsForm form;
  // Execute returns only after the window closes, so the edits are queued first and run from its
  // event loop.
  QTimer::singleShot(0, &form, [&] {
    form.DraftInput()->EndEdit()->setText("3");
    form.Action("UseWave")->trigger();
    form.Action("CloseWindow")->trigger();
  });
  ASSERT_TRUE(form.Execute(*model, input, false, "Hydrostatics of the barge"));
  EXPECT_EQ(form.windowTitle(), "Hydrostatics of the barge");
  // The end typed as 3 extends the range 1.0 to 2.0 in steps of 0.5 from three drafts to five.
  EXPECT_EQ(input.Drafts.GetValues(), (TFloatArray{1.0, 1.5, 2.0, 2.5, 3.0}));
  EXPECT_TRUE(input.UseWave);
}

TEST(HydrostaticsForm, ResizingKeepsThePanelsWidth) {
  THfFixture f;
  f.Form.resize(900, 700);
  QApplication::processEvents();
  const int wide = f.Form.DraftInput()->width();
  EXPECT_GT(wide, 300);
  EXPECT_EQ(f.Form.TrimInput()->width(), wide);
  // Qt does not resize a widget below its minimum size, so both minimums are cleared to reach the
  // narrow case.
  f.Form.setMinimumSize(0, 0);
  f.Form.Panel()->setMinimumSize(0, 0);
  f.Form.resize(160, 200);
  QApplication::processEvents();
  // Three gaps of 20 and two panels of 115 need 290. Only below that does the least width take
  // effect, so the checks after this would prove little in a wider window.
  ASSERT_LT(f.Form.Panel()->contentsRect().width(), 3 * 20 + 230);
  EXPECT_EQ(f.Form.DraftInput()->width(), 115);
  EXPECT_EQ(f.Form.TrimInput()->width(), 115);
  EXPECT_EQ(f.Form.TrimInput()->x() - f.Form.DraftInput()->x(), 115 + 20);
  // The height has a floor too: the panel stays at least 220 high in a window of 200.
  EXPECT_GE(f.Form.DraftInput()->height(), 220);
}

TEST(HydrostaticsForm, RunningCalculationCanBeAbortedButNotClosedOrStartedAgain) {
  TDialogRecorder dialogs;
  THfFixture f;
  // Shows that the timer fired during the run; without it the expectations in the lambda could be
  // skipped unnoticed.
  bool checked = false;
  bool stillOpen = false, secondRefused = false;
  // Cleared so that a null report after the abort can only mean that the run stored none.
  f.Model->Edit->LastReport.reset();
  // Queued before the trigger and handled while the calculation processes events, so the lambda
  // runs in the middle of it.
  QTimer::singleShot(0, &f.Form, [&] {
    checked = true;
    EXPECT_TRUE(f.Form.Calculating());
    EXPECT_TRUE(f.Form.Action("AbortCalculation")->isEnabled());
    EXPECT_FALSE(f.Form.Action("Calculate")->isEnabled());
    // Both ways of closing are tried, done directly and close through the close event; neither may
    // hide the window during a run.
    f.Form.done(QDialog::Accepted);
    f.Form.close();
    stillOpen = f.Form.isVisible();
    // A refused second start must neither add a message nor end the first run, so the count is
    // compared around the call.
    const std::size_t before = dialogs.Count();
    f.Form.CalculateExecute();  // returns at once
    secondRefused = dialogs.Count() == before && f.Form.Calculating();
    // Comes last, since the checks above need the run to be active.
    f.Form.Action("AbortCalculation")->trigger();
  });
  f.Form.Action("Calculate")->trigger();
  EXPECT_TRUE(checked);
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(secondRefused);
  EXPECT_FALSE(f.Form.Calculating());
  ASSERT_EQ(dialogs.Count(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].Text, "Calculation aborted.");
  EXPECT_EQ(f.Model->Edit->LastReport, nullptr);  // no report after an abort
  EXPECT_FALSE(f.Form.Action("AbortCalculation")->isEnabled());
  EXPECT_TRUE(f.Form.Action("Calculate")->isEnabled());
  // The model outlives the form, so no step callback may stay behind on it after the run.
  EXPECT_EQ(f.Model->Edit->OnCalculationStep, nullptr);

  // A run to its end shows the report.
  f.Form.Action("Calculate")->trigger();
  // Still the one message from the abort: a completed run adds none.
  EXPECT_EQ(dialogs.Count(), 1u);
  ASSERT_NE(f.Model->Edit->LastReport, nullptr);
  EXPECT_EQ(f.Model->Edit->LastReport->Title, "Hydrostatics report");
  EXPECT_TRUE(f.Form.isVisible());
}

TEST(HydrostaticsForm, TrimsAreEnteredAsTheProjectShowsThem) {
  // A project that shows trims by the stern as positive: the window shows
  // and reads trims with that sign, as the report's headers show them,
  // while the record keeps the calculation's (bow down positive). The step
  // stays a positive size.
  for (const std::uint8_t Convention : {std::uint8_t{0}, std::uint8_t{1}}) {
    SCOPED_TRACE(int(Convention));
    auto model = TTavren::Create();
    BuildBoxBarge(*model);
    model->ProjectSettings->TrimConvention = Convention;
    const double Sign = Convention == 1 ? -1.0 : 1.0;
    TMavaHydrostaticsInputData input;
    input.Drafts.InitRange(1.0, 2.0, 0.5);
    input.Trims.InitRange(0.0, 1.0, 0.5);
    TMavaHydrostaticsForm form;
    form.Setup(*model, input, false, "");
    EXPECT_EQ(form.TrimInput()->EndEdit()->text().toStdString(), Convention == 1 ? "-1.000" : "1.000");
    EXPECT_EQ(form.TrimInput()->StepEdit()->text().toStdString(), "0.500");
    EXPECT_FALSE(form.ReadInput().Modified(input));
    // A step stored negative shows its size and reads back unchanged.
    TMavaHydrostaticsInputData backwards = input;
    // If the sign were lost on reading back, an untouched window would count as modified.
    backwards.Trims.StepSize = -0.5;
    form.Setup(*model, backwards, false, "");
    EXPECT_EQ(form.TrimInput()->StepEdit()->text().toStdString(), "0.500");
    EXPECT_FALSE(form.ReadInput().Modified(backwards));

    form.TrimInput()->SetUseRange(false);
    form.TrimInput()->ListEdit()->setPlainText("0.3\n-0.2");
    const TFloatArray trims = form.ReadInput().Trims.GetValues();
    ASSERT_EQ(trims.size(), 2u);
    // The trims come back ascending in the calculation's sign. Typed 0.3 and -0.2 give {-0.2, 0.3}
    // under convention 0; under convention 1 they are negated to -0.3 and 0.2, which also swaps
    // their order.
    const double want[2] = {Sign > 0 ? -0.2 : -0.3, Sign > 0 ? 0.3 : 0.2};
    for (int i = 0; i < 2; ++i) EXPECT_NEAR(trims[i], want[i], 1e-12);
    // What was typed is what the table's header says.
    for (double t : trims) {
      const std::string shown = model->ProjectUnits->FormatTrim(t);
      EXPECT_TRUE(shown == "0.300" || shown == "-0.200") << shown;
    }
  }
}
