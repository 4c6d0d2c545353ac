/*
 * Edits a private copy of a project's units through one row of controls per quantity and writes
 * the copy back only if it differs. Execute runs Prepare, the modal loop and TakeResult in that
 * order. The handlers write into the copy first and Refresh then reads the copy back into the
 * controls, so the copy is what counts and the controls only mirror it. FUpdating is raised while
 * Refresh fills the controls, so that the signals this causes are not taken for the user's
 * choices.
 */
#include "app/gui/MavaEditProjectUnitsDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/gui/MavaShellWidgets.h"
#include "foundation/FasterList.h"
#include "model/MavaProjectUnits.h"
#include "model/MavaUnitTables.h"
#include "platform/gui/QtDialogFit.h"

TMavaEditUnitsDialog::TMavaEditUnitsDialog(QWidget* Parent) : QDialog(Parent) {
  setObjectName("EditUnitsDialog");
  SetTrWindowTitle(this, "Units");
  auto* Layout = new QVBoxLayout(this);
  auto* Top = new QHBoxLayout;
  Top->addWidget(TrLabel("Unit system"));
  FSystem = new QComboBox(this);
  // Codes 0 (custom: what the rows say) to 2.
  for (int Code = 0; Code <= 2; ++Code) FSystem->addItem(QString::fromStdString(UnitSystemName(Code)));
  Top->addWidget(FSystem, 1);
  Layout->addLayout(Top);
  auto* Scroll = new TMavaWholeScrollArea(this);
  Scroll->setWidgetResizable(true);
  FBody = new QWidget;
  new QVBoxLayout(FBody);
  Scroll->setWidget(FBody);
  Layout->addWidget(Scroll, 1);
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  Layout->addWidget(Buttons);
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Entry 0 changes no row: custom only describes a mixture and has no defaults to apply. The
  // FUpdating test keeps Refresh, which moves this box too, from ending up in ChooseUnitSystem and
  // so in itself again.
  connect(FSystem, &QComboBox::currentIndexChanged, this, [this](int Code) {
    if (!FUpdating && Code > 0) ChooseUnitSystem(Code);
  });
}

// Defined here because the header only declares TMavaProjectUnits, and the unique_ptr member needs
// the complete type to delete it.
TMavaEditUnitsDialog::~TMavaEditUnitsDialog() = default;

void TMavaEditUnitsDialog::Prepare(const TMavaProjectUnits& Units) {
  FCopy = std::make_unique<TMavaProjectUnits>(nullptr);
  FCopy->AssignFrom(Units);
  // The old rows point into the copy just replaced and at widgets deleted below, so they must not
  // outlive this point.
  FRows.clear();
  QLayout* Body = FBody->layout();
  // takeAt hands over the layout item alone; the group box it manages is deleted separately and
  // takes its rows along. This lets Prepare run again on the same dialog.
  while (QLayoutItem* Item = Body->takeAt(0)) {
    delete Item->widget();
    delete Item;
  }
  TFasterList<TMavaProjectUnitParameter> List;
  FCopy->GetParameters(List, true, false);
  int Category = -1;
  QFormLayout* Form = nullptr;
  for (int i = 0; i < List.Count(); ++i) {
    TMavaProjectUnitParameter* P = List.Items(i);
    // A box starts whenever the category differs from the row before, so the grouping relies on
    // the order of the list: 0, 0, 1 gives two boxes, but 0, 1, 0 would give three.
    if (P->Category != Category) {
      Category = P->Category;
      auto* Group = new QGroupBox(QString::fromStdString(UnitCategoryName(Category)));
      Form = new QFormLayout(Group);
      Body->addWidget(Group);
    }
    auto* Row = new QWidget;
    auto* H = new QHBoxLayout(Row);
    H->setContentsMargins(0, 0, 0, 0);
    auto* Unit = new QComboBox;
    for (const std::string& Name : P->GetUnitNames()) Unit->addItem(QString::fromStdString(Name));
    Unit->setEnabled(Unit->count() > 1);
    auto* Decimals = new QSpinBox;
    Decimals->setRange(0, 8);
    H->addWidget(Unit, 1);
    H->addWidget(Decimals);
    auto* Label = new QLabel(QString::fromStdString(P->GetDescription()));
    Label->setTextFormat(Qt::PlainText);
    Form->addRow(Label, Row);
    // Room for every digit the decimals can have.
    Decimals->setMinimumWidth(Decimals->sizeHint().width());
    FRows.push_back({P, Unit, Decimals});
    // The index in the box is stored as the unit itself, so the names must stand in the order of
    // the unit codes. Refresh then shows the decimals that came with the unit and works out the
    // system again.
    connect(Unit, &QComboBox::currentIndexChanged, this, [this, P](int Index) {
      if (FUpdating || Index < 0) return;
      P->SetUnit((std::uint8_t)Index);  // also the unit's default decimals
      Refresh();
    });
    // No Refresh is needed here, since the decimals have no part in the unit system shown above.
    connect(Decimals, &QSpinBox::valueChanged, this, [this, P](int Value) {
      if (!FUpdating) P->SetDecimals((std::uint8_t)Value);
    });
  }
  Refresh();
  FitToContents();
}

void TMavaEditUnitsDialog::FitToContents() {
  // The list scrolls up and down only: the scroll area is as wide as the
  // rows (unit names, decimals), and the dialog as wide as the area.
  auto* Scroll = qobject_cast<QScrollArea*>(FBody->parentWidget() ? FBody->parentWidget()->parentWidget() : nullptr);
  if (!Scroll) return;
  Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll bar's width is reserved even while it is hidden, so that it does not cover the rows
  // when it appears.
  Scroll->setMinimumWidth(FBody->sizeHint().width() + Scroll->verticalScrollBar()->sizeHint().width() +
                          2 * Scroll->frameWidth());
  // As tall as the rows, within the screen: on a small one the list scrolls.
  FitDialogToContents(*this);
}

void TMavaEditUnitsDialog::Refresh() {
  FUpdating = true;
  int System = -1;
  for (const TRow& R : FRows) {
    // A unit beyond the end of the list leaves the box blank (-1) instead of showing a wrong name.
    R.Unit->setCurrentIndex(R.Parameter->Unit < R.Unit->count() ? R.Parameter->Unit : -1);
    R.Decimals->setValue(R.Parameter->Decimals);
    if (R.Unit->count() < 2) continue;
    const int S = R.Parameter->GetUnitSystemOfUnit();
    // Folds the rows into one system: 1 and 1 give 1, while 1 and 2 give 0, and 0 then stays
    // whatever follows. Rows with a single unit were skipped above, as they would speak for a
    // system nobody chose.
    System = System == -1 ? S : (System == S ? System : 0);
  }
  FSystem->setCurrentIndex(System < 0 ? 0 : System);
  FUpdating = false;
}

void TMavaEditUnitsDialog::ChooseUnitSystem(int Code) {
  FCopy->SetUnitSystem(Code);
  Refresh();
}

// Compares values, not whether a control was touched. Going to another unit and back can still
// count as a change, because SetUnit also resets the decimals to the unit's default.
bool TMavaEditUnitsDialog::TakeResult(TMavaProjectUnits& Units) {
  bool Changed = false;
  const auto Old = Units.RecordOrder(), New = FCopy->RecordOrder();
  for (std::size_t i = 0; i < Old.size() && i < New.size(); ++i)
    Changed = Changed || Old[i]->Unit != New[i]->Unit || Old[i]->Decimals != New[i]->Decimals;
  if (Changed) Units.AssignFrom(*FCopy);
  return Changed;
}

bool TMavaEditUnitsDialog::Execute(TMavaProjectUnits& Units) {
  Prepare(Units);
  if (exec() != QDialog::Accepted) return false;
  return TakeResult(Units);
}
