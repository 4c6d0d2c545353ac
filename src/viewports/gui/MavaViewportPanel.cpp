/*
 * Paints and slides a strip of buttons over the top edge of its parent and turns mouse input into
 * calls on FBar, which holds the buttons and their layout. FShowing is the intended state, not
 * Qt's visibility: it flips when a slide starts, while the widget stays visible until an outward
 * slide ends. FHot, an index into FBar.Buttons, carries the hovered button from the mouse handlers
 * to painting. FBar must be laid out before its bounds and height are used for the widget's
 * geometry.
 */
#include "viewports/gui/MavaViewportPanel.h"

#include <algorithm>

#include <QCursor>
#include <QEvent>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QToolTip>

#include "foundation/MavaBaseUnitColors.h"
#include "viewports/gui/MavaViewportPictures.h"

namespace {

QColor ToQColor(TColor C) { return QColor(GetRValue(C), GetGValue(C), GetBValue(C)); }
TColor FromQColor(const QColor& C) { return MakeColor(C.red(), C.green(), C.blue()); }
// TRect's right and bottom edges are exclusive while QRect::right() is inclusive: Left 10 and
// Right 34 give a width of 24 and right() 33.
QRect ToQRect(const TRect& R) { return QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top); }

}  // namespace

TMavaViewportPanel::TMavaViewportPanel(QWidget* Parent, IMavaButtonBarViewport* Viewport)
    : QWidget(Parent), FBar(Viewport), FViewport(Viewport), FEnvironmentMenu(this) {
  // Qt no longer clears the widget before painting, so paintEvent must cover every pixel; its
  // first PaintBackground call does.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setAutoFillBackground(false);
  ApplyFont();
  FHideTimer.setInterval(HideDelayMilliseconds);
  FHideTimer.setSingleShot(false);
  connect(&FHideTimer, &QTimer::timeout, this, [this] {
    HidePanel();
    // HidePanel returns before its own stop when the panel is already going away, so this one
    // keeps the repeating timer from firing on.
    FHideTimer.stop();
  });
  for (const std::string& name : EnvironmentMapNames()) {
    QAction* action = FEnvironmentMenu.addAction(QString::fromStdString(name));
    action->setCheckable(true);
    connect(action, &QAction::triggered, this, [this, action] {
      if (FBar.OwnerKind() == BkOpenGL) FViewport->SetBarEnvironmentMap(action->text().remove('&').toStdString());
    });
  }
  FAnimation = new QPropertyAnimation(this, "pos", this);
  connect(FAnimation, &QPropertyAnimation::finished, this, [this] {
    // Runs after slides in both directions. Only an outward one leaves FShowing false, and a show
    // that interrupts it has already set FShowing again.
    if (!FShowing) hide();
  });
  hide();
}

TMavaViewportPanel::~TMavaViewportPanel() { FHideTimer.stop(); }

void TMavaViewportPanel::ApplyFont() {
  QFont f = font();
  f.setPointSize(8);
  setFont(f);
  const QFontMetrics metrics(f);
  // The bar measures captions through this callback. It holds its own copy of the font, so a later
  // font change reaches the layout only through another ApplyFont.
  FBar.TextWidth = [f](const std::string& Text) {
    return static_cast<std::int32_t>(QFontMetrics(f).horizontalAdvance(QString::fromStdString(Text)));
  };
  FBar.TextHeight = metrics.boundingRect(QStringLiteral("Wg")).height();
}

// The range check covers an index left over from a longer button list. The pointer leads into
// FBar.Buttons and lasts only until that list changes.
const TMavaViewportButton* TMavaViewportPanel::HotButton() const {
  return FHot >= 0 && FHot < static_cast<int>(FBar.Buttons.size()) ? &FBar.Buttons[static_cast<std::size_t>(FHot)]
                                                                   : nullptr;
}

void TMavaViewportPanel::LayoutPanel() {
  FBar.Layout();
  // A resize during a slide keeps the current position so the panel doesn't jump. At rest it sits
  // at 0 or just out of sight: a hidden bar 40 high goes to y = -40.
  const QPoint at = FAnimation->state() == QAbstractAnimation::Running ? pos() : QPoint(0, FShowing ? 0 : -FBar.PanelHeight());
  setGeometry(at.x(), at.y(), FBar.Bounds.Right - FBar.Bounds.Left, FBar.PanelHeight());
}

void TMavaViewportPanel::UpdateButtons() {
  FBar.UpdateButtons();
  if (!FShowing) return;
  LayoutPanel();
  update();
}

void TMavaViewportPanel::ShowPanel() {
  if (FShowing || FViewport == nullptr) return;
  FViewport->BarStopPanelTimer();
  FBar.UpdateVisibility();
  FBar.UpdateButtons();
  FBar.Layout();
  FHot = -1;
  const int h = FBar.PanelHeight(), w = FBar.Bounds.Right - FBar.Bounds.Left;
  FShowing = true;
  FAnimation->stop();
  // A panel caught while sliding out is still visible and turns back from where it is, say y =
  // -15; a hidden one starts at -h.
  setGeometry(0, isVisible() ? y() : -h, w, h);
  show();
  raise();
  FAnimation->setDuration(SlideInMilliseconds);
  FAnimation->setStartValue(pos());
  FAnimation->setEndValue(QPoint(0, 0));
  FAnimation->start();
  // If the pointer is already elsewhere, no leave event will come to start the hide timer, so it
  // is started here. With h 40 and a hover height of 20, the pointer counts as near down to y =
  // 59.
  if (!FViewport->BarPinned() && parentWidget() != nullptr) {
    const QPoint p = parentWidget()->mapFromGlobal(QCursor::pos());
    const QRect zone(0, 0, w, h + FViewport->BarHoverHeight());
    if (!zone.contains(p)) FHideTimer.start();
  }
}

void TMavaViewportPanel::HidePanel() {
  if (FViewport != nullptr) FViewport->BarStopPanelTimer();
  if (!FShowing) return;
  FHot = -1;
  FHideTimer.stop();
  FShowing = false;
  FAnimation->stop();
  FAnimation->setDuration(SlideOutMilliseconds);
  FAnimation->setStartValue(pos());
  // Only starts the slide; the finished handler set in the constructor hides the widget once it is
  // above the edge.
  FAnimation->setEndValue(QPoint(0, -height()));
  FAnimation->start();
}

void TMavaViewportPanel::enterEvent(QEnterEvent* Event) {
  QWidget::enterEvent(Event);
  if (FShowing) FHideTimer.stop();
}

void TMavaViewportPanel::leaveEvent(QEvent* Event) {
  QWidget::leaveEvent(Event);
  FHot = -1;
  if (FShowing && FViewport != nullptr && !FViewport->BarPinned())
    FHideTimer.start();
  else
    update();
}

void TMavaViewportPanel::mousePressEvent(QMouseEvent* Event) {
  // The event stays accepted, so presses of other buttons on the bar don't pass through to the
  // parent viewport.
  if (Event->button() != Qt::LeftButton) return;
  const QPoint p = Event->position().toPoint();
  TMavaViewportButton* button = nullptr;
  const TMavaButtonBar::TPressResult r = FBar.Press(p.x(), p.y(), &button);
  if (r == TMavaButtonBar::PrMenu && button != nullptr)
    OpenEnvironmentMenu(*button);
  else if (r == TMavaButtonBar::PrClicked)
    update();
}

void TMavaViewportPanel::OpenEnvironmentMenu(const TMavaViewportButton& Button) {
  const QString current = FViewport != nullptr ? QString::fromStdString(FViewport->BarEnvironmentMap()) : QString();
  // setChecked emits toggled but not triggered, so moving the check mark doesn't set the
  // viewport's map again.
  for (QAction* action : FEnvironmentMenu.actions())
    action->setChecked(action->text().remove('&').compare(current, Qt::CaseInsensitive) == 0);
  // popup returns at once; the choice arrives later through the triggered handlers connected in
  // the constructor.
  FEnvironmentMenu.popup(mapToGlobal(QPoint(Button.Rect.Left, Button.Rect.Bottom + 1)));
}

void TMavaViewportPanel::mouseMoveEvent(QMouseEvent* Event) {
  QWidget::mouseMoveEvent(Event);
  const QPoint p = Event->position().toPoint();
  const TMavaViewportButton* b = FBar.ButtonAt(p.x(), p.y());
  // ButtonAt points into FBar.Buttons, so the pointer difference is the index: the third button
  // gives 2.
  const int hot = b != nullptr ? static_cast<int>(b - FBar.Buttons.data()) : -1;
  if (hot == FHot) return;
  FHot = hot;
  update();
}

bool TMavaViewportPanel::event(QEvent* Event) {
  if (Event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(Event);
    for (const TMavaViewportButton& b : FBar.Buttons) {
      if (!b.Visible || b.IsSeparator() || !b.Contains(help->pos().x(), help->pos().y())) continue;
      const std::string hint = b.Hint();
      if (hint.empty()) continue;
      QToolTip::showText(help->globalPos(), QString::fromStdString(hint), this, ToQRect(b.Rect));
      return true;
    }
    QToolTip::hideText();
    // Ignoring the event lets Qt offer the tooltip request to the parent widget.
    Event->ignore();
    return true;
  }
  return QWidget::event(Event);
}

// --- painting ----------------------------------------------------------------------

QColor TMavaViewportPanel::BarColour() const {
  if (FBar.OwnerKind() == BkOther || FViewport == nullptr) return QColor(192, 192, 192);
  const TColor c = FViewport->BarColor();
  // Keeps room for the shades derived from this colour: lighter() multiplies brightness and would
  // leave pure black black. For example (250, 128, 10) becomes (230, 128, 25).
  auto limit = [](int V) { return std::clamp(V, 25, 230); };
  return QColor(limit(GetRValue(c)), limit(GetGValue(c)), limit(GetBValue(c)));
}

void TMavaViewportPanel::PaintBackground(QPainter& Painter, const QRect& R) {
  const QColor bar = BarColour();
  // First row of the shaded lower half. For rows 0 to 39 it is 20, so rows 0 to 19 are flat and 20
  // to 39 carry the gradient.
  const int middle = (R.top() + R.bottom() + 1) / 2;
  Painter.fillRect(QRect(QPoint(R.left(), R.top()), QPoint(R.right(), middle - 1)), bar);
  QLinearGradient gradient(0, middle, 0, R.bottom() + 1);
  gradient.setColorAt(0, bar);
  gradient.setColorAt(1, ToQColor(BlendColors(FromQColor(bar), clBlack, 220)));
  Painter.fillRect(QRect(QPoint(R.left(), middle), QPoint(R.right(), R.bottom())), gradient);
  Painter.setPen(QColor(128, 128, 128));
  Painter.drawLine(R.left(), R.bottom(), R.right(), R.bottom());
}

void TMavaViewportPanel::PaintItem(QPainter& Painter, const TMavaViewportButton& Item, bool Hot) {
  const QRect r = ToQRect(Item.Rect);
  // Uses the panel's full height, not the button's, so the gradient lines up with the bar around
  // it.
  PaintBackground(Painter, QRect(r.left(), 0, r.width(), height()));
  const QColor bar = BarColour();
  const bool light = GrayValue(FromQColor(bar)) > 127;
  if (Item.IsSeparator()) {
    Painter.setPen(ToQColor(BlendColors(FromQColor(bar), light ? clBlack : clWhite, 200)));
    const int x = (Item.Rect.Left + Item.Rect.Right) / 2;
    Painter.drawLine(x, Item.Rect.Top + 5, x, Item.Rect.Bottom - 5);
    return;
  }
  const bool pin = Item.Option == BoPin;
  const std::uint8_t size = FBar.ButtonSize;
  // Follows the colour that ends up behind the caption, so that the text colour can be chosen
  // against it at the end.
  QColor under = bar;
  if (Hot && Item.Enabled && !pin) {
    QColor highlight = palette().color(QPalette::Highlight);
    highlight.setAlpha(70);
    Painter.fillRect(r, highlight);
    Painter.setPen(palette().color(QPalette::Highlight));
    Painter.drawRect(r.adjusted(0, 0, -1, -1));
    // Repeats the blend the painter just made: alpha 70 of 255 is about 0.27 highlight over 0.73
    // bar.
    under = QColor::fromRgbF(bar.redF() * 0.73 + highlight.redF() * 0.27, bar.greenF() * 0.73 + highlight.greenF() * 0.27,
                             bar.blueF() * 0.73 + highlight.blueF() * 0.27);
  }
  if (Item.Down && !pin) {
    // Replaces any hover tint. The dark top and left edges and light bottom and right edges below
    // make the button look sunken.
    under = bar.darker(118);
    Painter.fillRect(r.adjusted(1, 1, -1, -1), under);
    Painter.setPen(bar.darker(170));
    Painter.drawLine(r.topLeft(), r.topRight());
    Painter.drawLine(r.topLeft(), r.bottomLeft());
    Painter.setPen(bar.lighter(130));
    Painter.drawLine(r.bottomLeft(), r.bottomRight());
    Painter.drawLine(r.topRight(), r.bottomRight());
  }
  const int imageHeight = TMavaButtonBar::ScaleByDPI(FBar.ImageSize);
  const int index = Item.ImageIndex();
  if (index >= 0 && index < ButtonPictureCount) {
    QRect area = r;
    // Size 6 carries a caption, so the picture is centred in the top part only. QRect's bottom is
    // inclusive: an image height of 32 gives 34 rows.
    if (size == 6 && !pin) area.setBottom(r.top() + imageHeight + 2 - 1);
    if (Item.HasPopupMenu) area.setRight(area.right() - TMavaButtonBar::ScaleByDPI(12));
    const int edge = pin ? TMavaButtonBar::ScaleByDPI(16) : FBar.PictureEdge(size);
    const QRect square(area.left() + (area.width() - edge) / 2, area.top() + (area.height() - edge) / 2, edge, edge);
    const QPixmap picture = MavaButtonPicture(index, edge, devicePixelRatioF(), !Item.Enabled);
    if (!picture.isNull()) Painter.drawPixmap(square.topLeft(), picture);
  }
  if (Item.HasPopupMenu && Item.Down) {
    const int arrowWidth = TMavaButtonBar::ScaleByDPI(12);
    const QRect area(r.right() + 1 - arrowWidth, r.top(), arrowWidth, r.height());
    QColor colour = light ? QColor(75, 75, 75) : QColor(175, 175, 175);
    if (!Item.Enabled) colour = palette().color(QPalette::Disabled, QPalette::Text);
    const int f = std::min(TMavaButtonBar::ScaleByDPI(3), area.width() / 2);
    const int cx = area.left() + area.width() / 2, cy = area.top() + area.height() / 2 + f / 2;
    // Points down. With f = 3 the upper corners lie 3 pixels to each side of the tip and 3 above
    // it; cy was lowered by f / 2 to centre the shape.
    const QPoint triangle[3] = {{cx, cy}, {cx + f, cy - f}, {cx - f, cy - f}};
    Painter.setPen(colour);
    Painter.setBrush(colour);
    Painter.drawPolygon(triangle, 3);
    // The painter is shared by all items: a brush left set would fill the hover outline that
    // drawRect makes for a later button.
    Painter.setBrush(Qt::NoBrush);
    Painter.setPen(QColor(192, 192, 192));
    const int bottom = size == 6 ? r.top() + imageHeight - 1 : r.bottom() - 4;
    Painter.drawLine(area.left(), r.top() + 4, area.left(), bottom);
  }
  if (size == 6 && !Item.Caption.empty()) {
    const QRect area(r.left() + 2, r.top() + imageHeight - 1, r.width() - 4, r.bottom() - (r.top() + imageHeight) + 1);
    Painter.setPen(qGray(under.rgb()) > 127 ? QColor(50, 50, 50) : QColor(200, 200, 200));
    Painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                     QString::fromStdString(Item.Caption));
  }
}

void TMavaViewportPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setClipRect(rect());
  PaintBackground(painter, rect());
  for (std::size_t i = 0; i < FBar.Buttons.size(); ++i) {
    const TMavaViewportButton& b = FBar.Buttons[i];
    // Hidden buttons are skipped but still counted, because FHot indexes the whole list.
    if (b.Visible) PaintItem(painter, b, static_cast<int>(i) == FHot);
  }
}
