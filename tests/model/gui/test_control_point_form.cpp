// The control-point window as the model drives it: it follows the active
// point, a typed coordinate moves the point, and its box is the project's
// "Snap to line".
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>

#include "foundation/MavaBaseUnitText.h"
#include "model/MavaEdit.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "model/gui/MavaControlPointForm.h"
#include "support/HullFixtures.h"
#include "support/TempXdgHome.h"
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
