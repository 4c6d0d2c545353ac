/*
 * Builds three coordinate rows and a check box and keeps them in step with FEditor. A finished
 * edit goes to the editor through Apply, and RefreshContent then reads all fields back, so a field
 * ends up showing the editor's own text for the value. A change of control point takes the same
 * way back through RefreshContent.
 */
#include "model/gui/MavaControlPointForm.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/Translate.h"

namespace {
QString Tr(const char* Text) { return QString::fromStdString(Translate(Text)); }
}  // namespace

TMavaControlPointForm::TMavaControlPointForm(TTavren& Model, QWidget* Parent)
    : QWidget(Parent, Qt::Tool), FEditor(Model) {
  setWindowTitle(Tr("Control point"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  auto* Form = new QFormLayout;
  const char* Captions[3] = {"Longitudinal", "Transverse", "Vertical"};
  for (int Axis = 0; Axis < 3; ++Axis) {
    FEdits[Axis] = new QLineEdit(this);
    FEdits[Axis]->setAlignment(Qt::AlignRight);
    FUnits[Axis] = new QLabel(this);
    auto* Row = new QHBoxLayout;
    Row->addWidget(FEdits[Axis], 1);
    Row->addWidget(FUnits[Axis]);
    Form->addRow(Tr(Captions[Axis]), Row);
    // Return and loss of focus both emit editingFinished, so Apply sorts out the calls that carry
    // no new text by the modified flag.
    connect(FEdits[Axis], &QLineEdit::editingFinished, this, [this, Axis] { Apply(Axis); });
  }
  FSnap = new QCheckBox(Tr("Snap to line"), this);
  connect(FSnap, &QCheckBox::toggled, this, [this](bool On) {
    // The setChecked in RefreshContent raises toggled too; the comparison keeps that from going
    // back to the editor as a new setting.
    if (On != FEditor.SnapToLine()) FEditor.SetSnapToLine(On);
  });
  auto* Layout = new QVBoxLayout(this);
  Layout->addLayout(Form);
  Layout->addWidget(FSnap);
  RefreshContent();
}

void TMavaControlPointForm::SetControlPoint(TMavaSubdivisionControlPoint* Point) {
  FEditor.SetControlPoint(Point);
  RefreshContent();
}

void TMavaControlPointForm::RefreshContent() {
  const bool Editable = FEditor.Editable();
  for (int Axis = 0; Axis < 3; ++Axis) {
    // A field being typed into keeps what the user typed.
    if (!FEdits[Axis]->hasFocus() || !FEdits[Axis]->isModified())
      FEdits[Axis]->setText(QString::fromStdString(FEditor.Text(Axis)));
    FEdits[Axis]->setReadOnly(!Editable);
    FEdits[Axis]->setEnabled(FEditor.ControlPoint() != nullptr);
    FUnits[Axis]->setText(QString::fromStdString(FEditor.Unit()));
  }
  FSnap->setChecked(FEditor.SnapToLine());
}

void TMavaControlPointForm::ShowInactive() { show(); }

void TMavaControlPointForm::Apply(int Axis) {
  if (!FEdits[Axis]->isModified()) return;
  // Must come before RefreshContent, which spares a focused, modified field: after Return the
  // field still has focus and would keep the typed text.
  FEdits[Axis]->setModified(false);
  FEditor.Apply(Axis, FEdits[Axis]->text().toStdString());
  RefreshContent();
}
