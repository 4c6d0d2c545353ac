// The critical-point window: the table shows the model's points and its
// cells, kind boxes and buttons edit them.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>

#include "app/gui/MavaCriticalPointsDlg.h"
#include "model/MavaCriticalPoint.h"
#include "model/MavaCriticalPointEditor.h"
#include "model/TavrenUnit.h"

namespace {

// Edits the dialog's table through its cells, kind boxes and buttons, then reads the model back,
// so both directions are checked: an accepted edit reaches the point, and a refused one is
// replaced by the point's own value. The steps share one model and depend on their order, since
// later ones rely on the Z and the row positions left by earlier ones.
QPushButton* CpdButton(TMavaCriticalPointsDialog& D, const QString& Text) {
  for (QPushButton* B : D.findChildren<QPushButton*>())
    if (B->text() == Text) return B;
  return nullptr;
}

TEST(CriticalPointsDialog, TheTableEditsThePoints) {
  auto M = TTavren::Create();
  TMavaCriticalPoint* Vent = M->CriticalPoints->Add(CtDownFlooding);
  Vent->Name = "Vent";
  M->CriticalPoints->Add(CtPipe)->Name = "Pipe";
  TMavaCriticalPointsDialog D(*M);
  QTableWidget* T = D.Table();
  // Stops here on a wrong count, because item() returns null for a row that does not exist and the
  // lines below dereference it.
  ASSERT_EQ(T->rowCount(), 2);
  EXPECT_EQ(T->item(0, TMavaCriticalPointEditor::CpName)->text(), "Vent");
  EXPECT_EQ(T->item(1, TMavaCriticalPointEditor::CpName)->text(), "Pipe");

  T->item(0, TMavaCriticalPointEditor::CpName)->setText("Air pipe");
  EXPECT_EQ(Vent->Name, "Air pipe");
  T->item(0, TMavaCriticalPointEditor::CpZ)->setText("4.25");
  EXPECT_DOUBLE_EQ(Vent->Location.Z, 4.25);
  T->item(0, TMavaCriticalPointEditor::CpX)->setText("not a number");
  EXPECT_DOUBLE_EQ(Vent->Location.X, 0.0);
  EXPECT_EQ(T->item(0, TMavaCriticalPointEditor::CpX)->text().toStdString(), M->ProjectUnits->FormatX(0.0));
  // A cleared cell is refused too, not taken as 0: the value comes back.
  T->item(0, TMavaCriticalPointEditor::CpZ)->setText("  ");
  // The 4.25 set earlier tells refusal from a blank read as 0, which the X check cannot do as X is
  // 0 either way.
  EXPECT_DOUBLE_EQ(Vent->Location.Z, 4.25);
  EXPECT_EQ(T->item(0, TMavaCriticalPointEditor::CpZ)->text().toStdString(),
            M->ProjectUnits->FormatZ(Vent->Location.Z));
  T->item(0, TMavaCriticalPointEditor::CpSymmetric)->setCheckState(Qt::Checked);
  EXPECT_TRUE(Vent->Symmetric);

  // A new kind moves the row after the pipe.
  auto* Kind = qobject_cast<QComboBox*>(T->cellWidget(0, TMavaCriticalPointEditor::CpKind));
  ASSERT_NE(Kind, nullptr);
  // The enum value serves as the combo index, so the box must list the kinds in enum order.
  Kind->setCurrentIndex(CtWatertight);
  EXPECT_EQ(Vent->PointType(), CtWatertight);
  EXPECT_EQ(T->item(1, TMavaCriticalPointEditor::CpName)->text(), "Air pipe");

  ASSERT_NE(CpdButton(D, "Add"), nullptr);
  CpdButton(D, "Add")->click();
  EXPECT_EQ(M->CriticalPoints->Count(), 3);
  EXPECT_EQ(T->rowCount(), 3);
  // Delete works on the selected row, taking the count from 3 back to 2.
  T->selectRow(0);
  CpdButton(D, "Delete")->click();
  EXPECT_EQ(M->CriticalPoints->Count(), 2);
  EXPECT_EQ(T->rowCount(), 2);
}

}  // namespace
