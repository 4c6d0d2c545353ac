/*
 * Implements a push button that paints itself with the widget's palette and takes its image and
 * text boxes from shared layout rules. Setters and mouse events change a few flags and request a
 * repaint, and paintEvent derives the whole look from them. An attached action feeds the same
 * setters through its changed signal, so a state set by hand lasts until the action next changes.
 * Clicks from mouse, keyboard or code arrive through the one clicked signal, which runs either the
 * action or OnClick.
 */
#include "ui/gui/MavaButton.h"

#include <QAction>
#include <QEnterEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include "ui/MavaDialogControlRules.h"
#include "ui/RibbonImageList.h"

namespace {
QRect ButtonQRect(const TMavaWinBox& B) { return QRect(B.Left, B.Top, B.Width(), B.Height()); }

// A one-pixel edge around R: raised (light above, dark below), sunken (the
// other way) or etched (a dark line with a light one inside).
enum class TButtonEdge { Raised, Sunken, Etched };
// The right and bottom lines are filled after the left and top ones, so the top-right and
// bottom-left corner pixels take the BottomRight colour.
void DrawButtonEdge(QPainter& P, const QRect& R, TButtonEdge Edge, const QPalette& Pal) {
  const QColor Light = Pal.color(QPalette::Light), Dark = Pal.color(QPalette::Dark);
  auto Frame = [&](const QRect& F, const QColor& TopLeft, const QColor& BottomRight) {
    P.fillRect(QRect(F.left(), F.top(), F.width(), 1), TopLeft);
    P.fillRect(QRect(F.left(), F.top(), 1, F.height()), TopLeft);
    P.fillRect(QRect(F.left(), F.bottom(), F.width(), 1), BottomRight);
    P.fillRect(QRect(F.right(), F.top(), 1, F.height()), BottomRight);
  };
  switch (Edge) {
    case TButtonEdge::Raised: Frame(R, Light, Pal.color(QPalette::Shadow)); break;
    case TButtonEdge::Sunken: Frame(R, Pal.color(QPalette::Shadow), Light); break;
    case TButtonEdge::Etched:
      Frame(R, Dark, Light);
      Frame(R.adjusted(1, 1, -1, -1), Light, Dark);
      break;
  }
}
}  // namespace

TMavaButton::TMavaButton(QWidget* Parent) : QAbstractButton(Parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  connect(this, &QAbstractButton::clicked, this, [this] { Clicked(); });
}

// The size hint depends on the image size, so the layout is told as well. The list is not owned
// and must stay alive while the button refers to it.
void TMavaButton::SetImages(const TRibbonImageList* Images) {
  FImages = Images;
  updateGeometry();
  update();
}

void TMavaButton::SetImageIndex(int Index) {
  if (Index == FImageIndex) return;
  FImageIndex = Index;
  if (FImages) update();
}

// Guards each access to the list: an index left over from a longer list, or set before a list
// exists, just means no image.
bool TMavaButton::HasImage() const { return FImages && FImageIndex >= 0 && FImageIndex < FImages->Count(); }

void TMavaButton::SetFlat(bool Value) {
  if (Value == FFlat) return;
  FFlat = Value;
  update();
}

// FChecked is separate from QAbstractButton's own checked state. A click does not toggle it; it
// changes through the caller or the action.
void TMavaButton::SetChecked(bool Value) {
  if (Value == FChecked) return;
  FChecked = Value;
  update();
}

void TMavaButton::SetAction(QAction* Action) {
  // Without this the former action would go on changing the button. Passing null keeps the last
  // caption and state, and clicks go to OnClick again.
  if (FAction) disconnect(FAction, nullptr, this, nullptr);
  FAction = Action;
  if (!Action) return;
  connect(Action, &QAction::changed, this, [this] { FollowAction(); });
  FollowAction();
}

void TMavaButton::FollowAction() {
  // FAction is a QPointer and turns null when the action is destroyed.
  if (!FAction) return;
  setText(FAction->text());
  setEnabled(FAction->isEnabled());
  setVisible(FAction->isVisible());
  setToolTip(FAction->toolTip());
  SetChecked(FAction->isChecked());
  const QVariant Image = FAction->property("imageIndex");
  // An action without the property leaves the index set by the caller alone.
  if (Image.isValid()) SetImageIndex(Image.toInt());
}

void TMavaButton::Clicked() {
  // With an action the action runs, and only it.
  if (FAction)
    FAction->trigger();
  else if (OnClick)
    OnClick(this);
}

void TMavaButton::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton && !hasFocus()) {
    // Focus moves before the press is handled, so the control that had it gets its focus-out event
    // before the click runs. If the focus is refused, the button never goes down and emits no
    // click.
    setFocus(Qt::MouseFocusReason);
    // A button that cannot take the focus does not take the press either.
    if (!hasFocus()) {
      Event->ignore();
      return;
    }
  }
  QAbstractButton::mousePressEvent(Event);
  update();
}

void TMavaButton::enterEvent(QEnterEvent* Event) {
  QAbstractButton::enterEvent(Event);
  if (isEnabled() && !FHot) {
    FHot = true;
    update();
  }
}

void TMavaButton::leaveEvent(QEvent* Event) {
  QAbstractButton::leaveEvent(Event);
  // Not tied to isEnabled, so a button disabled under the mouse still loses its hot state when the
  // mouse leaves.
  if (FHot) {
    FHot = false;
    update();
  }
}

QRect TMavaButton::ImageRect() const {
  if (!HasImage()) return {};
  return ButtonQRect(ButtonImageBox(width(), height(), FImages->Width(), FImages->Height(), !text().isEmpty()));
}

QRect TMavaButton::TextRect() const {
  if (HasImage()) {
    // Must use the same arguments as ImageRect, or the caption would be laid out beside a box
    // other than the one painted.
    const TMavaWinBox Image =
        ButtonImageBox(width(), height(), FImages->Width(), FImages->Height(), !text().isEmpty());
    return ButtonQRect(ButtonTextBox(width(), height(), &Image));
  }
  return ButtonQRect(ButtonTextBox(width(), height(), nullptr));
}

QSize TMavaButton::sizeHint() const {
  const QFontMetrics M(font());
  const int ImageW = HasImage() ? FImages->Width() + 4 : 0;
  const int ImageH = HasImage() ? FImages->Height() * 3 / 2 : 0;
  // A caption 50 wide and 15 high with a 16 by 16 image gives 50 + 20 + 12 = 82 by max(25, 26) =
  // 26. Without an image, the width is still at least 23.
  return {std::max(M.horizontalAdvance(text()) + ImageW + 12, 23), std::max(M.height() + 10, ImageH + 2)};
}

void TMavaButton::paintEvent(QPaintEvent*) {
  QPainter P(this);
  const QRect R = rect();
  const QPalette& Pal = palette();
  const bool Down = isDown();
  const bool Face = !FFlat || Down || FHot || FChecked;
  if (Face) {
    P.fillRect(R, Pal.color(QPalette::Button));
    // Pressed or checked wins over hovered, so a checked button stays sunken under the mouse.
    const TButtonEdge Edge = Down || FChecked ? TButtonEdge::Sunken : FHot ? TButtonEdge::Etched : TButtonEdge::Raised;
    DrawButtonEdge(P, R, Edge, Pal);
  }
  if (HasImage()) {
    const QRect Box = ImageRect().adjusted(2, 2, -2, -2);
    QPixmap Picture = QPixmap::fromImage(FImages->Image(FImageIndex));
    if (!isEnabled()) {
      QStyleOption Option;
      Option.initFrom(this);
      Picture = style()->generatedIconPixmap(QIcon::Disabled, Picture, &Option);
    }
    P.drawPixmap(Box.topLeft(), Picture);
  }
  const QString Caption = text();
  if (Caption.isEmpty()) return;
  P.setPen(isEnabled() ? QColor(Qt::black) : QColor(0x80, 0x80, 0x80));
  const QRect T = TextRect();
  const QFontMetrics M(font());
  // The caption shows its mnemonic underlined, as push buttons do.
  if (M.horizontalAdvance(QString(Caption).remove(QLatin1Char('&'))) <= T.width()) {
    P.drawText(T, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, Caption);
  } else {
    const QRect Need = M.boundingRect(T, Qt::AlignHCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, Caption);
    QRect Box = T;
    // Shorter text is centred by hand: 26 pixels of lines in a box of 40 start 7 down. Taller text
    // keeps the full box and starts at its top, so the clip cuts off the last lines, not the
    // first.
    if (Need.height() < T.height()) Box = QRect(T.left(), T.top() + (T.height() - Need.height()) / 2, T.width(), Need.height());
    P.save();
    P.setClipRect(T);
    P.drawText(Box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic, Caption);
    P.restore();
  }
}
