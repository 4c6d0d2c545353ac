// The control-point window as the model drives it: it follows the active
// point, a typed coordinate moves the point, and its box is the project's
// "Snap to line".
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "foundation/MavaBaseUnitText.h"
#include "model/MavaEdit.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "model/gui/MavaControlPointForm.h"
#include "support/HullFixtures.h"
#include "support/TempXdgHome.h"
#include "support/UserLocale.h"
#include "surface/MavaSubdivisionSurface.h"

// fontconfig keeps its configuration until process exit, which the leak
// checker would report.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {
void EnsureApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}
}  // namespace

TEST(ControlPointForm, FollowsTheActivePointAndMovesItWhenTypedInto) {
  EnsureApplication();
  TTempXdgHome Home;
  auto M = TTavren::Create();
  const auto P = AddQuadGrid(*M->Surface, 2, 2);
  TMavaControlPointForm Form(*M);
  M->ControlPointForm = &Form;

  M->SetActiveControlPoint(P[4]);  // (1, 1, 0)
  EXPECT_TRUE(Form.isVisible());
  const T3DCoordinate Shown = M->ConvertPoint(P[4]->GetCoordinate());
  EXPECT_EQ(Form.CoordinateEdit(0)->text().toStdString(), FloatToDec(Shown.X, TMavaControlPointEditor::Decimals));
  EXPECT_EQ(Form.UnitLabel(0)->text().toStdString(), "m");

  QLineEdit* Z = Form.CoordinateEdit(2);
  Z->setText("0.5");
  Z->setModified(true);
  emit Z->editingFinished();
  EXPECT_NEAR(M->ConvertZ(P[4]->GetCoordinate().Z), 0.5, 1e-12);
  EXPECT_EQ(M->NumberOfUndoObjects(), 1);

  Form.SnapToLineBox()->setChecked(!M->ProjectSettings->SnapToLine());
  EXPECT_EQ(Form.SnapToLineBox()->isChecked(), M->ProjectSettings->SnapToLine());

  M->SetActiveControlPoint(nullptr);
  EXPECT_FALSE(Form.isVisible());
  M->ControlPointForm = nullptr;
}

// Every field shows the project's length unit beside it, and a typed value
// is in that unit: 20000 mm moves the point to 20 m, not to 20 km.
TEST(ControlPointForm, ShowsAndReadsCoordinatesInTheProjectsLengthUnit) {
  EnsureApplication();
  TTempXdgHome Home;
  auto M = TTavren::Create();
  const auto P = AddQuadGrid(*M->Surface, 2, 2);
  P[4]->SetCoordinate({12.5, 1.25, 1.5625});
  TMavaControlPointForm Form(*M);
  M->ControlPointForm = &Form;
  M->SetActiveControlPoint(P[4]);
  struct TCase {
    std::uint8_t Unit;
    const char* Symbol;
    double PerMetre;
  };
  for (const TCase& C : {TCase{0, "mm", 1000.0}, TCase{1, "m", 1.0}, TCase{2, "in", 1 / 0.0254}}) {
    SCOPED_TRACE(C.Symbol);
    M->ProjectUnits->Dimensions()->SetUnit(C.Unit);
    Form.RefreshContent();
    for (int Axis = 0; Axis < 3; ++Axis) {
      EXPECT_EQ(Form.UnitLabel(Axis)->text().toStdString(), C.Symbol);
      EXPECT_FALSE(Form.UnitLabel(Axis)->text().isEmpty());
    }
    const T3DCoordinate Shown = M->ConvertPoint(P[4]->GetCoordinate());
    double Value = 0;
    ASSERT_TRUE(TextToFloat(Form.CoordinateEdit(2)->text().toStdString(), false, Value));
    // Shown to a tenth of a millimetre or better in every unit.
    EXPECT_NEAR(Value / C.PerMetre, Shown.Z, 1e-4);
    ASSERT_TRUE(TextToFloat(Form.CoordinateEdit(0)->text().toStdString(), false, Value));
    EXPECT_NEAR(Value / C.PerMetre, Shown.X, 1e-4);
  }
  M->ProjectUnits->Dimensions()->SetUnit(0);
  Form.RefreshContent();
  QLineEdit* X = Form.CoordinateEdit(0);
  X->setText("20000");
  X->setModified(true);
  emit X->editingFinished();
  EXPECT_NEAR(M->ConvertX(P[4]->GetCoordinate().X), 20.0, 1e-9);
  EXPECT_EQ(X->text().toStdString(), FloatToDec(20000.0, Form.Editor().ShownDecimals()));
  M->ControlPointForm = nullptr;
}

// Typed under a locale with a decimal comma the value is taken; once the
// point is gone (deleted by another command that did not tell the window),
// what is typed moves nothing and the fields go grey at the next refresh.
TEST(ControlPointForm, TakesTheUsersCommaAndNeverTouchesAPointThatIsGone) {
  EnsureApplication();
  TTempXdgHome Home;
  TUserLocale Locale("de_DE");
  auto M = TTavren::Create();
  const auto P = AddQuadGrid(*M->Surface, 2, 2);
  TMavaControlPointForm Form(*M);
  M->ControlPointForm = &Form;
  M->SetActiveControlPoint(P[4]);
  QLineEdit* Z = Form.CoordinateEdit(2);
  auto TypeZ = [Z](const char* Text) {
    Z->setText(Text);
    Z->setModified(true);
    emit Z->editingFinished();
  };
  TypeZ("0,25");
  EXPECT_NEAR(M->ConvertZ(P[4]->GetCoordinate().Z), 0.25, 1e-12);
  EXPECT_EQ(Z->text().toStdString(), FloatToDec(0.25, Form.Editor().ShownDecimals()));
  EXPECT_NE(Z->text().indexOf(','), -1);
  // Refused: the old value shows again, nothing is undoable.
  for (const char* Refused : {"", "1.000,5", "abc"}) {
    TypeZ(Refused);
    EXPECT_NEAR(M->ConvertZ(P[4]->GetCoordinate().Z), 0.25, 1e-12) << Refused;
  }
  EXPECT_EQ(M->NumberOfUndoObjects(), 1);

  P[4]->Delete();
  TypeZ("3");
  EXPECT_EQ(M->NumberOfUndoObjects(), 1);
  Form.RefreshContent();
  EXPECT_FALSE(Form.CoordinateEdit(0)->isEnabled());
  EXPECT_TRUE(Form.CoordinateEdit(0)->text().isEmpty());
  M->ControlPointForm = nullptr;
}

// A dialog that deletes the active point hides the window with it. Cancelled,
// the model comes back as it was before the dialog, the point active again,
// and so does the window; undoing the accepted dialog gives the point back
// to the window, which stays as the user left it.
TEST(ControlPointForm, ComesBackWithThePointACancelledDialogHadDeleted) {
  EnsureApplication();
  TTempXdgHome Home;
  auto M = TTavren::Create();
  const auto Grid = AddQuadGrid(*M->Surface, 2, 2);
  TMavaControlPointForm Form(*M);
  M->ControlPointForm = &Form;
  const auto DeleteActive = [&] {
    TMavaSubdivisionControlPoint* P = M->GetActiveControlPoint();
    M->SetActiveControlPoint(nullptr);
    P->Delete();
  };
  M->SetActiveControlPoint(Grid[4]);
  const T3DCoordinate At = M->GetActiveControlPoint()->GetCoordinate();
  ASSERT_TRUE(Form.isVisible());
  const auto ShowsThePoint = [&] {
    TMavaSubdivisionControlPoint* P = M->GetActiveControlPoint();
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(M->Surface->ControlPoints.Count(), 9);
    EXPECT_EQ(P->GetCoordinate().X, At.X);
    EXPECT_EQ(P->GetCoordinate().Y, At.Y);
    EXPECT_TRUE(Form.CoordinateEdit(0)->isEnabled());
    EXPECT_EQ(Form.CoordinateEdit(0)->text().toStdString(),
              FloatToDec(M->ConvertPoint(At).X, TMavaControlPointEditor::Decimals));
  };

  EXPECT_FALSE(M->Edit->ExecuteWithUndo("Dialog", [&] {
    DeleteActive();
    EXPECT_FALSE(Form.isVisible());
    return false;
  }));
  ShowsThePoint();
  EXPECT_TRUE(Form.isVisible()) << "the window stayed hidden after Cancel";
  EXPECT_EQ(M->NumberOfUndoObjects(), 0);

  EXPECT_TRUE(M->Edit->ExecuteWithUndo("Dialog", [&] {
    DeleteActive();
    return true;
  }));
  EXPECT_LT(M->Surface->ControlPoints.Count(), 9);
  EXPECT_FALSE(Form.isVisible());
  M->Edit->Undo();
  ShowsThePoint();
  M->ControlPointForm = nullptr;
}
