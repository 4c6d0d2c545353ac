/*
 * Lets the user edit six clipping planes as a minimum and a maximum per axis. Load turns the
 * planes into numbers and sets each edit's range, the user changes them, and Store turns them back
 * into planes or warns and refuses. Execute runs these steps in that order around the modal loop,
 * while accept makes a trial Store so that the dialog stays open on bad values. FEdits carries the
 * numbers between the steps, two per axis.
 */
#include "viewports/gui/MavaClippingPlanesDialog.h"

#include <cmath>

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "foundation/MavaBaseUnitText.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "drawing/MavaClippingPlanes.h"
#include "ui/MavaNumInputRules.h"

namespace {

QString Tr(const char* Text) { return QString::fromStdString(Translate(Text)); }

bool Finite(const T3DCoordinate& P) { return std::isfinite(P.X) && std::isfinite(P.Y) && std::isfinite(P.Z); }

// Qt's spin box reads with the locale's number format, in which the other
// separator is a thousands separator: a German "1.5" became 15 and an
// English "1,5" 15 too. As every number edit of the program, this one takes
// "," and "." alike as the decimal separator and shows the program's.
class TPointOrCommaSpinBox : public QDoubleSpinBox {
public:
  using QDoubleSpinBox::QDoubleSpinBox;

  // The text is judged against the box's current range. Intermediate lets the user go on typing an
  // unfinished number, while Invalid makes the box refuse the keystroke.
  QValidator::State validate(QString& Input, int&) const override {
    switch (NumTextState(Input.toStdU16String(), minimum(), maximum())) {
      case TNumTextState::Invalid: return QValidator::Invalid;
      case TNumTextState::Intermediate: return QValidator::Intermediate;
      case TNumTextState::Acceptable: break;
    }
    return QValidator::Acceptable;
  }
  // The base's fixup drops the locale's thousands separator ("1.5" to "15").
  void fixup(QString&) const override {}
  // Only a text validate accepted comes here.
  double valueFromText(const QString& Text) const override {
    double v = 0;
    bool relative = false;
    NumInputTextToValue(Text.toStdU16String(), false, v, relative);
    return v;
  }
  // Writes as many digits as setDecimals allows: 1.5 with three decimals reads 1.500 where the
  // separator is a point.
  QString textFromValue(double Value) const override {
    return QString::fromStdString(FloatToStrFixed(Value, 15, decimals()));
  }
};

}  // namespace

TMavaViewportClippingPlanesDialog::TMavaViewportClippingPlanesDialog(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(Tr("Clipping planes"));
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(Tr("Minimum"), this), 0, 1);
  grid->addWidget(new QLabel(Tr("Maximum"), this), 0, 2);
  const char* axes[3] = {"X", "Y", "Z"};
  for (int axis = 0; axis < 3; ++axis) {
    grid->addWidget(new QLabel(Tr(axes[axis]), this), axis + 1, 0);
    for (int side = 0; side < 2; ++side) {
      auto* edit = new TPointOrCommaSpinBox(this);
      // Minimum and maximum of an axis stand side by side: the Y maximum is 2 * 1 + 1 = 3. Load
      // relies on this when it finds the axis as i / 2.
      FEdits[static_cast<std::size_t>(2 * axis + side)] = edit;
      grid->addWidget(edit, axis + 1, side + 1);
    }
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(buttons);
  // Ok goes to the dialog's own accept, which checks the values before closing; Cancel closes
  // without a check.
  connect(buttons, &QDialogButtonBox::accepted, this, &TMavaViewportClippingPlanesDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Shows the box spanned by the planes, or Min and Max when a plane is unset or a corner is not
// finite. Min and Max are not transformed, so they have to come in the coordinates the edits show.
void TMavaViewportClippingPlanesDialog::Load(const T3DCoordinate& Min, const T3DCoordinate& Max,
                                             std::uint8_t Decimals, const TTransformation& ModelToProject,
                                             const std::array<T3DPlane, 6>& Planes) {
  TMavaClippingPlanes planes;
  planes.Planes = Planes;
  T3DCoordinate a = planes.CornerA(), b = planes.CornerB();
  bool set = true;
  for (int i = 0; i < TMavaClippingPlanes::Count; ++i) set = set && planes.IsSet(i);
  if (!set || !Finite(a) || !Finite(b)) {
    a = Min;
    b = Max;
  } else if (ModelToProject) {
    // Separate results keep the function from writing into the point it is reading. With an empty
    // ModelToProject the corners are shown as they are.
    T3DCoordinate ta, tb;
    ModelToProject(a, ta);
    ModelToProject(b, tb);
    a = ta;
    b = tb;
  }
  const std::array<double, 6> values = ClippingValues(a, b);
  // The extents are sorted per axis, so a Min above Max still gives a valid range.
  const double lo[3] = {std::min(Min.X, Max.X), std::min(Min.Y, Max.Y), std::min(Min.Z, Max.Z)};
  const double hi[3] = {std::max(Min.X, Max.X), std::max(Min.Y, Max.Y), std::max(Min.Z, Max.Z)};
  const int decimals = std::min<int>(Decimals, 10);
  for (int i = 0; i < 6; ++i) {
    QDoubleSpinBox* edit = FEdits[static_cast<std::size_t>(i)];
    edit->setDecimals(decimals);
    // The arrows step by 1 without decimals, 0.1 with one and 0.01 with two or more.
    edit->setSingleStep(std::pow(10.0, -std::min(decimals, 2)));
    // The planes may lie a little outside the extents (the inset, a box
    // grown since): the range takes both.
    const int axis = i / 2;
    // Decimals and range come before the value because the spin box rounds and clamps what
    // setValue gets. Extents 0 to 10 with a plane at -0.2 give the range -0.2 to 10, where 0 to 10
    // would have moved the plane to 0.
    edit->setRange(std::min(lo[axis], values[static_cast<std::size_t>(i)]),
                   std::max(hi[axis], values[static_cast<std::size_t>(i)]));
    edit->setValue(values[static_cast<std::size_t>(i)]);
  }
}

// Planes is written only after the six values were accepted, so a refusal leaves the caller's
// planes as they were. The result is in the coordinates the edits show.
bool TMavaViewportClippingPlanesDialog::Store(std::array<T3DPlane, 6>& Planes) const {
  std::array<double, 6> values{};
  for (int i = 0; i < 6; ++i) values[static_cast<std::size_t>(i)] = FEdits[static_cast<std::size_t>(i)]->value();
  TMavaClippingPlanes planes;
  if (!PlanesFromClippingValues(values, planes)) {
    MessageDlg(Translate("Each minimum must be smaller than its maximum."), mtWarning);
    return false;
  }
  Planes = planes.Planes;
  return true;
}

// The planes built here are thrown away; only the verdict counts. On a refusal the base accept is
// not called, and the user can correct the numbers after the warning.
void TMavaViewportClippingPlanesDialog::accept() {
  std::array<T3DPlane, 6> planes{};
  if (Store(planes)) QDialog::accept();
}

bool TMavaViewportClippingPlanesDialog::Execute(const T3DCoordinate& Min, const T3DCoordinate& Max,
                                                std::uint8_t Decimals, const TTransformation& ModelToProject,
                                                std::array<T3DPlane, 6>& Planes) {
  Load(Min, Max, Decimals, ModelToProject, Planes);
  // Cancel returns before Planes is touched. After Ok the edits still hold the values accept has
  // checked, and Store reads them again for the caller.
  if (exec() != QDialog::Accepted) return false;
  return Store(Planes);
}
