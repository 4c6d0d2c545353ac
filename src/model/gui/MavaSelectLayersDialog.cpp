/*
 * Shows the rows of FPicker as check boxes and writes each toggle straight back to it. Execute
 * calls Prepare, which refills the picker and rebuilds the boxes, and then runs the dialog
 * modally. The picker holds the ticks, so the chosen layers can be read after the dialog has
 * closed.
 */
#include "model/gui/MavaSelectLayersDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "platform/Translate.h"
#include "platform/gui/QtDialogFit.h"

namespace {
QString Tr(const std::string& Text) { return QString::fromStdString(Translate(Text)); }
}  // namespace

TMavaSelectLayersDialog::TMavaSelectLayersDialog(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(Tr("Select layers"));
  auto* Layout = new QVBoxLayout(this);
  Layout->addWidget(new QLabel(Tr("Layers whose faces are used:"), this));
  auto* Scroll = new TMavaWholeScrollArea(this);
  Scroll->setWidgetResizable(true);
  FList = new QWidget(Scroll);
  FList->setLayout(new QVBoxLayout(FList));
  Scroll->setWidget(FList);
  Layout->addWidget(Scroll, 1);
  FButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  FButtons->button(QDialogButtonBox::Ok)->setText(Tr("OK"));
  FButtons->button(QDialogButtonBox::Cancel)->setText(Tr("Cancel"));
  connect(FButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(FButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  Layout->addWidget(FButtons);
}

void TMavaSelectLayersDialog::Prepare(TTavren& Model, std::int32_t Mode,
                                      const std::vector<TMavaSubdivisionLayer*>& Chosen) {
  FPicker.Fill(Model, Mode, Chosen);
  // Deleting a box also takes it out of the list's layout, so a dialog used again does not show
  // the rows of the previous call.
  for (QCheckBox* Box : FBoxes) delete Box;
  FBoxes.clear();
  QPushButton* Ok = FButtons->button(QDialogButtonBox::Ok);
  for (int i = 0; i < FPicker.Count(); ++i) {
    auto* Box = new QCheckBox(QString::fromStdString(FPicker.Caption(i)), FList);
    // Set before the connect, so the initial state does not run the handler.
    Box->setChecked(FPicker.Checked(i));
    connect(Box, &QCheckBox::toggled, this, [this, i, Ok](bool On) {
      FPicker.SetChecked(i, On);
      Ok->setEnabled(FPicker.AnyChecked());
    });
    FList->layout()->addWidget(Box);
    FBoxes.push_back(Box);
  }
  // No toggle has happened yet, so the button's first state is set here; with no rows or no ticks
  // OK starts disabled.
  Ok->setEnabled(FPicker.AnyChecked());
  FitDialogToContents(*this);
}

bool TMavaSelectLayersDialog::Execute(TTavren& Model, std::int32_t Mode,
                                      const std::vector<TMavaSubdivisionLayer*>& Chosen) {
  Prepare(Model, Mode, Chosen);
  // Cancel does not undo ticks in FPicker, so callers must check this result before using
  // CheckedLayers.
  return exec() == QDialog::Accepted;
}
