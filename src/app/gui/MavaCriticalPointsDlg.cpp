/*
 * Shows the critical points as an editable table and passes each change straight to the editor
 * object. An edit goes from a table signal or button to the editor, and the table is then refilled
 * from the editor, so it shows what was stored and not what was typed. Refilling raises the same
 * signals as a user's edit, so a shared flag marks it and the handlers return early while it is
 * set.
 */
#include "app/gui/MavaCriticalPointsDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/gui/MavaShellWidgets.h"
#include "model/MavaCriticalPoint.h"
#include "model/MavaCriticalPointEditor.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"

TMavaCriticalPointsDialog::TMavaCriticalPointsDialog(TTavren& Model, QWidget* Parent)
    : QDialog(Parent), FEditor(std::make_unique<TMavaCriticalPointEditor>(Model)) {
  setObjectName("CriticalPointsDialog");
  SetTrWindowTitle(this, "Critical points");
  auto* Layout = new QVBoxLayout(this);
  FTable = new QTableWidget(0, TMavaCriticalPointEditor::CpColumnCount, this);
  // The labels must stay in the order of the editor's Cp column constants, which Refresh and
  // CellEdited use as column indexes.
  FTable->setHorizontalHeaderLabels({Tr("Name"), Tr("Type"), Tr("X"), Tr("Y"), Tr("Z"), Tr("Symmetric"), Tr("Enabled")});
  FTable->horizontalHeader()->setStretchLastSection(true);
  FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  FTable->setSelectionMode(QAbstractItemView::SingleSelection);
  Layout->addWidget(FTable, 1);
  auto* Row = new QHBoxLayout;
  FNewKind = new QComboBox(this);
  // Filled in enum order so that an item's index is the type's value; Add casts the index straight
  // back.
  for (int t = 0; t < CriticalPointTypeCount; ++t)
    FNewKind->addItem(QString::fromStdString(CriticalPointTypeName(static_cast<TMavaCriticalPointType>(t))));
  Row->addWidget(FNewKind);
  auto Button = [&](const char* Caption, auto Action) {
    auto* B = new QPushButton(Tr(Caption), this);
    connect(B, &QPushButton::clicked, this, Action);
    Row->addWidget(B);
  };
  // Gives -1 when the table has no current cell; Delete and Copy pass that on to the editor as it
  // is.
  auto Current = [this] { return FTable->currentRow(); };
  Button("Add", [this] { Refresh(FEditor->AddPoint(static_cast<TMavaCriticalPointType>(FNewKind->currentIndex()))); });
  Button("Delete", [this, Current] {
    const int R = Current();
    FEditor->DeletePoint(R);
    // Keeps the selection at the same position, or on the new last row: deleting row 4 of 5 leaves
    // 4 rows, and min(4, 3) selects row 3. An emptied list gives -1, which selects nothing.
    Refresh(std::min(R, FEditor->RowCount() - 1));
  });
  Button("Copy", [this, Current] { FEditor->Copy(Current()); });
  Button("Paste", [this] {
    const int R = FEditor->Paste();
    if (R < 0)
      MessageDlg(Translate("The clipboard holds no critical point."), mtInformation);
    else
      Refresh(R);
  });
  Row->addStretch(1);
  Layout->addLayout(Row);
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  Layout->addWidget(Buttons);
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(FTable, &QTableWidget::cellChanged, this, [this](int R, int C) { CellEdited(R, C); });
  resize(760, 420);
  Refresh(0);
}

// Defined here because the header only forward-declares the editor, and unique_ptr needs the
// complete type to delete it.
TMavaCriticalPointsDialog::~TMavaCriticalPointsDialog() = default;

void TMavaCriticalPointsDialog::Refresh(int Select) {
  // Without this, setText and setCheckState below would emit cellChanged and re-enter CellEdited,
  // which calls Refresh again.
  FFilling = true;
  FTable->setRowCount(FEditor->RowCount());
  for (int R = 0; R < FEditor->RowCount(); ++R) {
    const std::vector<std::string> Cells = FEditor->Cells(R);
    for (int C = 0; C < TMavaCriticalPointEditor::CpColumnCount; ++C) {
      if (C == TMavaCriticalPointEditor::CpKind) {
        // The combo box is created once per row and reused, so a refill triggered by its own
        // signal doesn't replace it while it is still emitting.
        auto* Kind = qobject_cast<QComboBox*>(FTable->cellWidget(R, C));
        if (!Kind) {
          Kind = new QComboBox;
          for (int t = 0; t < CriticalPointTypeCount; ++t)
            Kind->addItem(QString::fromStdString(CriticalPointTypeName(static_cast<TMavaCriticalPointType>(t))));
          FTable->setCellWidget(R, C, Kind);
          // Finds its row by searching for the widget when the signal fires, so no row number is
          // stored that could go stale.
          connect(Kind, &QComboBox::currentIndexChanged, this, [this, Kind](int t) {
            if (FFilling) return;
            for (int r = 0; r < FTable->rowCount(); ++r)
              if (FTable->cellWidget(r, TMavaCriticalPointEditor::CpKind) == Kind) {
                Refresh(FEditor->SetKind(r, static_cast<TMavaCriticalPointType>(t)));
                return;
              }
          });
        }
        Kind->setCurrentIndex(FEditor->PointAt(R)->PointType());
        continue;
      }
      // Items are kept and refilled: this also runs from their own change signal.
      QTableWidgetItem* Item = FTable->item(R, C);
      if (!Item) {
        Item = new QTableWidgetItem;
        FTable->setItem(R, C, Item);
      }
      if (C == TMavaCriticalPointEditor::CpSymmetric || C == TMavaCriticalPointEditor::CpEnabled) {
        const bool On = C == TMavaCriticalPointEditor::CpSymmetric ? FEditor->PointAt(R)->Symmetric
                                                                   : FEditor->PointAt(R)->Enabled;
        // Not editable, so these cells offer just the check box.
        Item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        Item->setCheckState(On ? Qt::Checked : Qt::Unchecked);
      } else {
        Item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsSelectable);
        Item->setText(QString::fromStdString(Cells[static_cast<std::size_t>(C)]));
      }
    }
  }
  // An out-of-range row, such as the default -1, leaves the selection alone.
  if (Select >= 0 && Select < FTable->rowCount()) FTable->selectRow(Select);
  FFilling = false;
}

// Runs for text and check-state changes alike, since cellChanged reports both.
void TMavaCriticalPointsDialog::CellEdited(int R, int C) {
  if (FFilling) return;
  QTableWidgetItem* Item = FTable->item(R, C);
  if (!Item) return;
  const std::string Text = Item->text().toStdString();
  switch (C) {
    case TMavaCriticalPointEditor::CpName: FEditor->SetName(R, Text); break;
    case TMavaCriticalPointEditor::CpX:
    case TMavaCriticalPointEditor::CpY:
    // The difference is the axis: 0 for X, 1 for Y, 2 for Z. This relies on the three column
    // constants being consecutive.
    case TMavaCriticalPointEditor::CpZ: FEditor->SetCoordinate(R, C - TMavaCriticalPointEditor::CpX, Text); break;
    case TMavaCriticalPointEditor::CpSymmetric: FEditor->SetSymmetric(R, Item->checkState() == Qt::Checked); break;
    case TMavaCriticalPointEditor::CpEnabled: FEditor->SetEnabled(R, Item->checkState() == Qt::Checked); break;
    default: break;
  }
  // Shows the value as stored (a refused number comes back as it was).
  Refresh(R);
}
