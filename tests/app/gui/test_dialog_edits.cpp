// The model's dialogs as a user meets them on a real model: opened from the
// main window on each example model and on a model with tanks, loading
// conditions and layers, fields typed into with the user's decimal
// separator, then left. Cancel leaves the model's bytes and the undo list as
// they were; OK is one undo step whose undo gives the bytes back; a field
// that is no number is refused, never taken as 0.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/gui/MavaApplication.h"
#include "app/gui/MavaBackgroundImagesDlg.h"
#include "app/gui/MavaMainForm.h"
#include "foundation/MavaFileBuffer.h"
#include "hydrostatics/gui/MavaHydrostaticsForm.h"
#include "hydrostatics/gui/MavaPlainRangePanel.h"
#include "model/MavaCriticalPoint.h"
#include "model/MavaCriticalPointEditor.h"
#include "model/MavaEdit.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/MavaReferenceImage.h"
#include "model/TavrenUnit.h"
#include "model/gui/MavaControlPointForm.h"
#include "support/LoadCaseFixtures.h"
#include "support/OpenGLTestApplication.h"
#include "support/RecordingDialogs.h"
#include "support/TempXdgHome.h"
#include "support/TestFolders.h"
#include "support/UserLocale.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

const testing::Environment* const DialogEditsApp =
    testing::AddGlobalTestEnvironment(new TGuiTestEnvironment<TMavaApplication>);

// The model's file as bytes; the modified flag stays as it was.
std::vector<std::uint8_t> DeBytes(TTavren& M) {
  const bool Changed = M.GetFileChanged(), ReadOnly = M.ReadOnly;
  TMavaFileBuffer B;
  M.SaveBinary(B);
  M.ReadOnly = ReadOnly;
  if (Changed) M.SetFileChanged(true);
  return std::vector<std::uint8_t>(B.GetBytes(), B.GetBytes() + B.Size());
}

// Runs the queued handlers on the modal dialogs as they open, one handler a
// dialog; a handler edits and closes its dialog.
class TDeModalDriver {
public:
  std::deque<std::function<void(QDialog&)>> Handlers;
  int Handled = 0;
  TDeModalDriver() {
    FTimer.setInterval(5);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      auto* D = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!D || !D->isVisible() || Handlers.empty() || D == FBusy) return;
      auto H = std::move(Handlers.front());
      Handlers.pop_front();
      FBusy = D;
      H(*D);
      FBusy = nullptr;
      ++Handled;
    });
    FTimer.start();
  }

private:
  QTimer FTimer;
  QDialog* FBusy = nullptr;
};

// Replaces a field's text by typing it, as a user does.
void DeType(QWidget* Field, const char* Text) {
  ASSERT_NE(Field, nullptr);
  Field->setFocus();
  if (auto* E = qobject_cast<QLineEdit*>(Field)) E->selectAll();
  if (auto* P = qobject_cast<QPlainTextEdit*>(Field)) P->selectAll();
  QTest::keyClicks(Field, QString::fromUtf8(Text));
}

QAbstractButton* DeOkButton(QDialog& D, QDialogButtonBox::StandardButton Which) {
  auto* Box = D.findChild<QDialogButtonBox*>();
  return Box ? Box->button(Which) : nullptr;
}

// The main window on one of the models, with nothing to undo and nothing
// modified.
struct TDeWindow {
  TTempXdgHome Home;
  QTemporaryDir Dir;
  std::unique_ptr<TMainForm> F;
  explicit TDeWindow(const char* Example, bool Loading = false) {
    TMainFormOptions O;
    O.CheckOpenGL = false;
    O.ReadPreferences = false;
    F = std::make_unique<TMainForm>(O);
    F->OnCreateDefaultViewport = [](TMainForm&) {};
    EXPECT_TRUE(F->FormShow());
    const QString Copy = Dir.filePath(Example);
    EXPECT_TRUE(QFile::copy(QString(ORLAVO_TEST_SOURCE) + "/../examples/" + Example, Copy));
    QFile::setPermissions(Copy, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_TRUE(M().Edit->LoadFile(Copy.toStdString(), true, true));
    if (Loading) {
      BuildLoadCaseExample(M());
      M().Surface->AddNewLayer();
    }
    M().ClearUndo();
    M().SetFileChanged(false);
  }
  ~TDeWindow() {
    M().SetFileChanged(false);
    F->FormClose();
  }
  TTavren& M() { return F->Model(); }
  void Run(const char* Id) {
    F->UpdateMenu();
    QAction* A = F->Action(Id);
    ASSERT_NE(A, nullptr);
    ASSERT_TRUE(A->isEnabled()) << Id;
    A->trigger();
    QCoreApplication::processEvents();
  }
  // Undo once; the bytes must come back.
  void UndoTo(const std::vector<std::uint8_t>& Bytes) {
    F->UpdateMenu();
    ASSERT_TRUE(F->Action("edit.undo")->isEnabled());
    F->Action("edit.undo")->trigger();
    EXPECT_TRUE(DeBytes(M()) == Bytes) << "undo did not give the model's bytes back";
  }
};

const char* const DeExamples[] = {"box_barge.ovm", "hard_chine_workboat.ovm", "wigley_hull.ovm"};

}  // namespace

// The hydrostatics window in feet, on a record whose values do not fall on
// the shown decimals and whose hopper mode the window does not show.
TEST(DialogEdits, HydrostaticsWindowIsOneUndoStepAndGivesBackAnUntouchedRecordExactly) {
  for (const char* Example : DeExamples) {
    SCOPED_TRACE(Example);
    TUserLocale Locale("de_DE");
    TDeWindow W(Example);
    TTavren& M = W.M();
    M.ProjectUnits->Dimensions()->SetUnitSystem(2);
    TMavaHydrostaticsInputData& Stored = M.ProjectSettings->HydrostaticsInput;
    Stored.Drafts.InitRange(0.5, 2.5, 0.25);
    Stored.Trims.UseRange = false;
    Stored.Trims.SetValues({0.0, 0.35});
    Stored.HopperMode = 1;
    M.ClearUndo();
    M.SetFileChanged(false);
    const std::vector<std::uint8_t> Before = DeBytes(M);
    TDialogRecorder Dialogs;
    TDeModalDriver Driver;
    auto Form = [](QDialog& D) { return dynamic_cast<TMavaHydrostaticsForm*>(&D); };

    // Cancelled untouched: nothing to discard, so nothing is asked.
    Driver.Handlers.push_back([&](QDialog& D) { Form(D)->Action("CancelEdit")->trigger(); });
    W.Run("calculations.hydrostatics");
    EXPECT_EQ(Dialogs.Count(), 0u) << "asked to discard changes nobody made";
    // Accepted untouched: nothing changes, no step, not modified.
    Driver.Handlers.push_back([&](QDialog& D) { Form(D)->Action("CloseWindow")->trigger(); });
    W.Run("calculations.hydrostatics");
    EXPECT_TRUE(DeBytes(M) == Before) << "an untouched window changed the record";
    EXPECT_EQ(M.NumberOfUndoObjects(), 0);
    EXPECT_FALSE(M.GetFileChanged());

    // Edited and cancelled (the discard question answered Yes).
    Dialogs.Answer(mrYes);
    Driver.Handlers.push_back([&](QDialog& D) {
      DeType(Form(D)->DraftInput()->EndEdit(), "12,5");
      Form(D)->Action("CancelEdit")->trigger();
    });
    W.Run("calculations.hydrostatics");
    EXPECT_TRUE(DeBytes(M) == Before);
    EXPECT_EQ(M.NumberOfUndoObjects(), 0);
    EXPECT_FALSE(M.GetFileChanged());

    // A field that is no number is refused on Accept; the window stays, and
    // the number typed then with a comma is taken.
    Driver.Handlers.push_back([&](QDialog& D) {
      TMavaHydrostaticsForm* H = Form(D);
      H->DraftInput()->StartEdit()->clear();
      H->Action("CloseWindow")->trigger();
      EXPECT_TRUE(H->isVisible()) << "accepted an empty draft";
      DeType(H->DraftInput()->StartEdit(), "2");
      DeType(H->DraftInput()->EndEdit(), "12,5");
      H->Action("CloseWindow")->trigger();
    });
    const std::size_t MessagesBefore = Dialogs.Count();
    W.Run("calculations.hydrostatics");
    ASSERT_EQ(Dialogs.Count(), MessagesBefore + 1);
    EXPECT_EQ(Dialogs.Messages().back().Text, "Invalid value: ");
    EXPECT_DOUBLE_EQ(Stored.Drafts.StartValue, M.ProjectUnits->DisplayToZ(2.0));
    EXPECT_DOUBLE_EQ(Stored.Drafts.EndValue, M.ProjectUnits->DisplayToZ(12.5));
    EXPECT_EQ(Stored.Drafts.StepSize, 0.25);
    EXPECT_EQ(Stored.Trims.Values, (TFloatArray{0.0, 0.35}));
    EXPECT_EQ(Stored.HopperMode, 1);
    EXPECT_TRUE(M.GetFileChanged());
    EXPECT_EQ(Driver.Handled, 4);
    W.UndoTo(Before);
  }
}

// A step another command takes while the hydrostatics window is open (the
// net corrected by the model check its Calculate runs) comes before the
// window's own: undoing the window gives its record back and keeps the
// correction, the next undo takes the correction back.
TEST(DialogEdits, HydrostaticsWindowsStepFollowsAStepTakenWhileItWasOpen) {
  TDeWindow W("box_barge.ovm");
  TTavren& M = W.M();
  M.Surface->GetControlFace(0)->FlipNormal();
  M.ClearUndo();
  M.SetFileChanged(false);
  const std::vector<std::uint8_t> Faulty = DeBytes(M);
  const double EndBefore = M.ProjectSettings->HydrostaticsInput.Drafts.EndValue;
  TDialogRecorder Dialogs;
  TDeModalDriver Driver;
  std::vector<std::uint8_t> Corrected;
  Driver.Handlers.push_back([&](QDialog& D) {
    auto* H = dynamic_cast<TMavaHydrostaticsForm*>(&D);
    ASSERT_NE(H, nullptr);
    ASSERT_TRUE(M.Edit->CheckModel(true, false));
    ASSERT_EQ(M.NumberOfUndoObjects(), 1) << "the check corrected nothing";
    Corrected = DeBytes(M);
    DeType(H->DraftInput()->EndEdit(), "1.25");
    H->Action("CloseWindow")->trigger();
  });
  W.Run("calculations.hydrostatics");
  ASSERT_EQ(Driver.Handled, 1);
  ASSERT_NE(M.ProjectSettings->HydrostaticsInput.Drafts.EndValue, EndBefore);
  EXPECT_EQ(M.NumberOfUndoObjects(), 2);
  W.UndoTo(Corrected);
  EXPECT_EQ(M.ProjectSettings->HydrostaticsInput.Drafts.EndValue, EndBefore);
  W.UndoTo(Faulty);
}

// Project settings, units and critical points on each example (the first
// with tanks, loading conditions and layers), under each user locale:
// numbers typed with the locale's separator, Cancel after editing, OK
// untouched and OK after editing.
class DialogEditsLocales : public testing::TestWithParam<TUserLocaleCase> {};

TEST_P(DialogEditsLocales, ProjectSettingsUnitsAndCriticalPointsCancelOrTakeOneStep) {
  const TUserLocaleCase& L = GetParam();
  TUserLocale Locale(L.Name);
  // The first example gets tanks, conditions and a layer more.
  for (const char* Example : DeExamples) {
    SCOPED_TRACE(Example);
    TDeWindow W(Example, Example == DeExamples[0]);
    TTavren& M = W.M();
    const std::vector<std::uint8_t> Before = DeBytes(M);
    TDialogRecorder Dialogs;
    TDeModalDriver Driver;
    const std::string Typed = std::string("7") + L.Separator + "25";
    auto Field = [](QDialog& D, const char* Name) { return D.findChild<QLineEdit*>(Name); };
    auto Click = [](QDialog& D, QDialogButtonBox::StandardButton B) {
      QAbstractButton* Button = DeOkButton(D, B);
      ASSERT_NE(Button, nullptr);
      Button->click();
    };
    auto Unchanged = [&](const char* What) {
      EXPECT_TRUE(DeBytes(M) == Before) << What << ": the model changed";
      EXPECT_EQ(M.NumberOfUndoObjects(), 0) << What;
      EXPECT_FALSE(M.GetFileChanged()) << What;
    };

    // Project settings: typed, then cancelled; then typed and taken.
    Driver.Handlers.push_back([&](QDialog& D) {
      DeType(Field(D, "Beam"), Typed.c_str());
      DeType(Field(D, "Draft"), "1");
      Click(D, QDialogButtonBox::Cancel);
    });
    W.Run("project.settings");
    Unchanged("project settings cancelled");
    Driver.Handlers.push_back([&](QDialog& D) { Click(D, QDialogButtonBox::Ok); });
    W.Run("project.settings");
    Unchanged("project settings taken untouched");
    Driver.Handlers.push_back([&](QDialog& D) {
      DeType(Field(D, "Beam"), Typed.c_str());
      Click(D, QDialogButtonBox::Ok);
    });
    W.Run("project.settings");
    EXPECT_NEAR(M.ProjectSettings->Beam(), M.ProjectUnits->Dimensions()->FromDisplay(7.25), 1e-12);
    EXPECT_EQ(M.NumberOfUndoObjects(), 1);
    EXPECT_TRUE(M.GetFileChanged());
    W.UndoTo(Before);
    M.ClearUndo();
    M.SetFileChanged(false);

    // Units: another unit chosen, then cancelled; then taken.
    auto ChooseSystem = [](QDialog& D) {
      auto* System = D.findChild<QComboBox*>();
      ASSERT_NE(System, nullptr);
      System->setCurrentIndex(System->currentIndex() == 2 ? 1 : 2);
    };
    Driver.Handlers.push_back([&](QDialog& D) {
      ChooseSystem(D);
      Click(D, QDialogButtonBox::Cancel);
    });
    W.Run("project.units");
    Unchanged("units cancelled");
    Driver.Handlers.push_back([&](QDialog& D) {
      ChooseSystem(D);
      Click(D, QDialogButtonBox::Ok);
    });
    W.Run("project.units");
    EXPECT_FALSE(DeBytes(M) == Before);
    EXPECT_EQ(M.NumberOfUndoObjects(), 1);
    W.UndoTo(Before);
    M.ClearUndo();
    M.SetFileChanged(false);

    // Critical points: the window edits the model as it goes; Cancel puts it
    // back, OK keeps the whole session as one step.
    const int Points = M.CriticalPoints->Count();
    auto EditPoints = [&](QDialog& D) {
      for (QPushButton* B : D.findChildren<QPushButton*>())
        if (B->text() == "Add") B->click();
      auto* T = D.findChild<QTableWidget*>();
      ASSERT_NE(T, nullptr);
      ASSERT_EQ(T->rowCount(), Points + 1);
      T->item(Points, TMavaCriticalPointEditor::CpName)->setText("Vent");
      T->item(Points, TMavaCriticalPointEditor::CpZ)->setText(QString::fromStdString(Typed));
      T->item(Points, TMavaCriticalPointEditor::CpX)->setText("x1");  // refused: stays as it was
    };
    Driver.Handlers.push_back([&](QDialog& D) {
      EditPoints(D);
      Click(D, QDialogButtonBox::Cancel);
    });
    W.Run("project.criticalpoints");
    Unchanged("critical points cancelled");
    Driver.Handlers.push_back([&](QDialog& D) { Click(D, QDialogButtonBox::Ok); });
    W.Run("project.criticalpoints");
    Unchanged("critical points taken untouched");
    Driver.Handlers.push_back([&](QDialog& D) {
      EditPoints(D);
      Click(D, QDialogButtonBox::Ok);
    });
    W.Run("project.criticalpoints");
    ASSERT_EQ(M.CriticalPoints->Count(), Points + 1);
    EXPECT_EQ(M.NumberOfUndoObjects(), 1);
    EXPECT_TRUE(M.GetFileChanged());
    W.UndoTo(Before);
    EXPECT_EQ(Driver.Handled, 8);
    EXPECT_EQ(Dialogs.Count(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Locales, DialogEditsLocales, testing::ValuesIn(UserLocaleCases),
                         [](const testing::TestParamInfo<TUserLocaleCase>& I) {
                           return std::string(I.param.Name[0] == 'C' ? "C" : I.param.Name);
                         });

// The background-images window edits the model's images in place: Cancel
// (the question answered Yes) brings back even a deleted image, OK keeps
// the session as one step.
TEST(DialogEdits, BackgroundImagesCancelBringsBackADeletedImageAndOkIsOneStep) {
  TDeWindow W("hard_chine_workboat.ovm");
  TTavren& M = W.M();
  QImage Picture(40, 20, QImage::Format_RGB32);
  Picture.fill(Qt::darkCyan);
  Picture.setPixel(0, 0, qRgb(255, 0, 0));
  QGuiApplication::clipboard()->setImage(Picture);
  W.Run("view.pastebackgroundimage");
  ASSERT_EQ(M.NumberOfBackgroundImages(), 1);
  M.ClearUndo();
  M.SetFileChanged(false);
  const std::vector<std::uint8_t> Before = DeBytes(M);
  TDialogRecorder Dialogs;
  TDeModalDriver Driver;
  auto Images = [](QDialog& D) { return dynamic_cast<TMavaBackgroundImagesDialog*>(&D); };

  Dialogs.Answer(mrYes);  // discard the changes
  Driver.Handlers.push_back([&](QDialog& D) {
    Images(D)->Action("RotateLeft")->trigger();
    Dialogs.Answer(mrYes);  // delete the image
    Images(D)->Action("DeleteImage")->trigger();
    EXPECT_EQ(M.NumberOfBackgroundImages(), 0);
    Images(D)->Action("CancelEdit")->trigger();
  });
  W.Run("view.backgroundimages");
  ASSERT_EQ(M.NumberOfBackgroundImages(), 1);
  EXPECT_TRUE(DeBytes(M) == Before) << "cancelled, and the images changed";
  EXPECT_EQ(M.NumberOfUndoObjects(), 0);
  EXPECT_FALSE(M.GetFileChanged());

  // Accepted untouched: no step that restores nothing.
  Driver.Handlers.push_back([&](QDialog& D) { Images(D)->Action("CloseWindow")->trigger(); });
  W.Run("view.backgroundimages");
  EXPECT_TRUE(DeBytes(M) == Before);
  EXPECT_EQ(M.NumberOfUndoObjects(), 0);
  EXPECT_FALSE(M.GetFileChanged());

  Driver.Handlers.push_back([&](QDialog& D) {
    Images(D)->Action("RotateLeft")->trigger();
    Images(D)->Action("CloseWindow")->trigger();
  });
  W.Run("view.backgroundimages");
  ASSERT_EQ(M.NumberOfBackgroundImages(), 1);
  EXPECT_EQ(M.BackgroundImage(0)->PictureWidth, 20);
  EXPECT_EQ(M.NumberOfUndoObjects(), 1);
  EXPECT_TRUE(M.GetFileChanged());
  W.UndoTo(Before);
  EXPECT_EQ(Driver.Handled, 3);
}

// A dialog cancelled puts the model back from its snapshot, which builds
// the net anew: the control-point window must take the active point again
// (as after an undo), not hide or hold the point that went.
TEST(DialogEdits, ACancelledDialogKeepsTheControlPointWindowOnTheActivePoint) {
  TDeWindow W("box_barge.ovm");
  TTavren& M = W.M();
  TDialogRecorder Dialogs;
  TDeModalDriver Driver;
  M.SetActiveControlPoint(M.Surface->ControlPoints.Items(0));
  auto* Form = W.F->findChild<TMavaControlPointForm*>();
  ASSERT_NE(Form, nullptr);
  ASSERT_TRUE(Form->isVisible());
  const QString Shown = Form->CoordinateEdit(0)->text();
  struct TCase {
    const char* Command;
    std::function<void(QDialog&)> Leave;
  } Cases[] = {
      {"project.settings", [](QDialog& D) { DeOkButton(D, QDialogButtonBox::Cancel)->click(); }},
      {"project.criticalpoints", [](QDialog& D) { DeOkButton(D, QDialogButtonBox::Cancel)->click(); }},
      {"project.settings", [](QDialog& D) { D.close(); }},
  };
  for (TCase& C : Cases) {
    SCOPED_TRACE(C.Command);
    Driver.Handlers.push_back(C.Leave);
    W.Run(C.Command);
    EXPECT_TRUE(Form->isVisible());
    ASSERT_NE(Form->Editor().ControlPoint(), nullptr);
    EXPECT_EQ(Form->Editor().ControlPoint(), M.GetActiveControlPoint());
    EXPECT_TRUE(Form->CoordinateEdit(0)->isEnabled());
    EXPECT_EQ(Form->CoordinateEdit(0)->text(), Shown);
  }
}
