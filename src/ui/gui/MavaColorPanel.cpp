/*
 * Shows a colour with a "..." strip and lets the user replace it through a chooser function. Mouse
 * and keyboard input both end in Choose, which asks the chooser and, only on an accepted answer,
 * stores the colour, repaints and calls OnSelectColor. SetColor does the same storing and
 * repainting without the report. The chooser is one static function shared by every panel, so
 * SetChooser affects them all.
 */
#include "ui/gui/MavaColorPanel.h"

#include <QColorDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "platform/Translate.h"
#include "ui/MavaDialogControlRules.h"

namespace {
std::optional<QColor> SharedColorDialog(const QColor& Initial, QWidget* Parent) {
  // One dialog for every panel, so its custom colours stay for the run.
  static QPointer<QColorDialog> Dialog;
  // The dialog is a child of the window it last served and is destroyed with it; the QPointer then
  // turns null and a new dialog is made here.
  if (!Dialog) Dialog = new QColorDialog();
  // Reparenting resets the window flags, so Qt::Dialog must be given again, or the dialog would be
  // embedded in the window as a plain child.
  Dialog->setParent(Parent ? Parent->window() : nullptr, Qt::Dialog);
  Dialog->setWindowTitle(QString::fromStdString(Translate("Colour")));
  Dialog->setCurrentColor(Initial);
  if (Dialog->exec() != QDialog::Accepted) return std::nullopt;
  return Dialog->selectedColor();
}

TMavaColorDialog::TChooser& Chooser() {
  static TMavaColorDialog::TChooser C = &SharedColorDialog;
  return C;
}
}  // namespace

void TMavaColorDialog::SetChooser(TChooser NewChooser) {
  // An empty function brings the shared dialog back.
  Chooser() = NewChooser ? std::move(NewChooser) : TChooser(&SharedColorDialog);
}

TMavaColorDialog::TMavaColorDialog(QWidget* Parent) : QWidget(Parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(QString::fromStdString(Translate("Colour")));
}

void TMavaColorDialog::SetColor(const QColor& Value) {
  // QColor's comparison also looks at the colour model, so the same red given as HSV would count
  // as different without this conversion.
  const QColor Rgb = Value.toRgb();
  if (Rgb == FColor) return;
  FColor = Rgb;
  setAccessibleDescription(FColor.name());
  update();
}

QRect TMavaColorDialog::ButtonRect() const {
  const TMavaWinBox B = ColorPanelButtonBox(width(), height());
  return QRect(B.Left, B.Top, B.Width(), B.Height());
}

void TMavaColorDialog::Choose() {
  // The chooser may run its own event loop, in which this panel can be destroyed; Self is checked
  // before a member is touched.
  QPointer<TMavaColorDialog> Self(this);
  const std::optional<QColor> Chosen = Chooser()(FColor, this);
  if (!Self || !Chosen) return;
  FColor = Chosen->toRgb();
  setAccessibleDescription(FColor.name());
  update();
  if (OnSelectColor) OnSelectColor(this);
}

void TMavaColorDialog::mousePressEvent(QMouseEvent* Event) {
  QWidget::mousePressEvent(Event);
  const QPoint P = Event->position().toPoint();
  if (Event->button() == Qt::LeftButton && isEnabled() && ColorPanelHitsButton(width(), height(), P.x(), P.y()))
    Choose();
}

void TMavaColorDialog::keyPressEvent(QKeyEvent* Event) {
  const int Key = Event->key();
  if (Event->modifiers() == Qt::NoModifier &&
      (Key == Qt::Key_Space || Key == Qt::Key_Return || Key == Qt::Key_Enter)) {
    Choose();
    Event->accept();
    return;
  }
  QWidget::keyPressEvent(Event);
}

void TMavaColorDialog::paintEvent(QPaintEvent*) {
  QPainter P(this);
  const QRect R = rect();
  const QPalette& Pal = palette();
  // A sunken frame, the colour inside it, then the strip with a raised or etched edge.
  P.fillRect(QRect(R.left(), R.top(), R.width(), 1), Pal.color(QPalette::Dark));
  P.fillRect(QRect(R.left(), R.top(), 1, R.height()), Pal.color(QPalette::Dark));
  P.fillRect(QRect(R.left(), R.bottom(), R.width(), 1), Pal.color(QPalette::Light));
  P.fillRect(QRect(R.right(), R.top(), 1, R.height()), Pal.color(QPalette::Light));
  P.fillRect(R.adjusted(1, 1, -1, -1), FColor);
  const QRect B = ButtonRect();
  P.fillRect(B, Pal.color(QPalette::Button));
  const bool On = isEnabled();
  // Disabled, the light colour moves to the lower right edge, which makes the strip look etched
  // instead of raised.
  const QColor TopLeft = On ? Pal.color(QPalette::Light) : Pal.color(QPalette::Mid);
  const QColor BottomRight = On ? Pal.color(QPalette::Shadow) : Pal.color(QPalette::Light);
  P.fillRect(QRect(B.left(), B.top(), B.width(), 1), TopLeft);
  P.fillRect(QRect(B.left(), B.top(), 1, B.height()), TopLeft);
  P.fillRect(QRect(B.left(), B.bottom(), B.width(), 1), BottomRight);
  P.fillRect(QRect(B.right(), B.top(), 1, B.height()), BottomRight);
  P.setPen(Pal.color(On ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  P.drawText(B, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("..."));
  if (hasFocus()) {
    QPen Dots(Pal.color(QPalette::WindowText), 0, Qt::DotLine);
    P.setPen(Dots);
    P.setBrush(Qt::NoBrush);
    // A one-pixel pen covers one row more than the rectangle's height: in a 23 pixel high panel
    // the dots span rows 2 to 20, one row clear of the frame at both ends.
    P.drawRect(R.adjusted(2, 2, -B.width() - 4, -3));
  }
}
