#include "ui/gui/RibbonPaneView.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/ColorTools.h"
#include "ui/gui/RibbonScreen.h"

void TRibbonDropdownQMenu::Popup(const T2DIntCoord& ScreenPoint) { FMenu->exec(ScreenPoint.ToPoint()); }

void TRibbonDropdownQMenu::PrepareDropdownMenu(const TRibbonAppearance& A) {
  auto css = [](TGraphicsColor C) { return ToQColor(C).name(); };
  const QString sheet =
      QStringLiteral(
          "QMenu { background: %1; color: %2; border: 1px solid %3; }"
          "QMenu::item { padding: 4px 16px 4px 36px; }"
          "QMenu::item:selected { background: %4; color: %5; }"
          "QMenu::item:disabled { color: %6; }"
          "QMenu::icon { padding-left: 6px; }"
          "QMenu::separator { height: 1px; background: %3; margin: 4px 2px 4px 32px; }")
          .arg(css(A.Pane.GradientFromColor), css(A.Element.IdleCaptionColor), css(A.Pane.BorderDarkColor),
               css(A.Element.HotTrackGradientFromColor), css(A.Element.HotTrackCaptionColor),
               css(A.Element.DisabledCaptionColor));
  std::function<void(QMenu*)> apply = [&](QMenu* M) {
    M->setStyleSheet(sheet);
    for (QAction* a : M->actions())
      if (a->menu()) apply(a->menu());
  };
  apply(FMenu);
}

TRibbonPaneView::TRibbonPaneView(QWidget* Parent)
    : QWidget(Parent), FPanes(std::make_unique<TRibbonPanes>(nullptr)) {
  setMouseTracking(true);
  FPanes->SetAppearance(&FAppearance);
  FPanes->SetDispatch(this);
}

TRibbonPaneView::~TRibbonPaneView() {
  FPanes->SetDispatch(nullptr);
  FCaptured = FHovered = nullptr;
}

void TRibbonPaneView::EndUpdate() {
  if (FUpdateCount > 0) --FUpdateCount;
  if (FUpdateCount > 0) return;
  if (FLayoutPending) Relayout();
  if (FPaintPending) Repaint();
}

void TRibbonPaneView::NotifyAppearanceChanged() { NotifyMetricsChanged(); }
void TRibbonPaneView::NotifyItemsChanged() {
  FCaptured = FHovered = nullptr;
  NotifyMetricsChanged();
}
void TRibbonPaneView::NotifyMetricsChanged() {
  FLayoutPending = FPaintPending = true;
  if (FUpdateCount == 0) {
    Relayout();
    Repaint();
  }
}
void TRibbonPaneView::NotifyVisualsChanged() {
  FPaintPending = true;
  if (FUpdateCount == 0) Repaint();
}

std::int32_t TRibbonPaneView::GetPixelsPerInch() { return EffectivePixelsPerInchOf(this); }

T2DIntCoord TRibbonPaneView::ClientToScreen(const T2DIntCoord& Point) {
  const qreal r = devicePixelRatioF();
  return T2DIntCoord::FromPoint(mapToGlobal(QPoint(qRound(Point.X / r), qRound(Point.Y / r))));
}

QSize TRibbonPaneView::sizeHint() const {
  const TRibbonMetrics m = TRibbonMetrics::Make(96, EffectivePixelsPerInchOf(this));
  std::int32_t w = 0;
  for (std::int32_t i = 0; i < FPanes->Count(); ++i)
    if (FPanes->Items(i)->GetVisible()) w += std::max(FPanes->Items(i)->GetWidth(), 0) + m.PaneSpacing;
  const qreal r = devicePixelRatioF();
  return {qMax(1, qRound(w / r)), qRound((m.PaneColumnHeight + m.PaneCaptionBandHeight + 3 * m.PaneFrameSize) / r)};
}

void TRibbonPaneView::Relayout() {
  FLayoutPending = false;
  ++FLayoutCount;
  const TRibbonMetrics m = TRibbonMetrics::Make(96, GetPixelsPerInch());
  const qreal r = devicePixelRatioF();
  const std::int32_t h = qRound(height() * r);
  std::int32_t x = 0;
  for (std::int32_t i = 0; i < FPanes->Count(); ++i) {
    TRibbonPane* p = FPanes->Items(i);
    if (!p->GetVisible()) continue;
    const std::int32_t w = std::max(p->GetWidth(), 1);
    p->SetRect({x, 0, x + w - 1, h - 1});
    x += w + m.PaneSpacing;
  }
}

void TRibbonPaneView::Repaint() {
  FPaintPending = false;
  update();
}

void TRibbonPaneView::paintEvent(QPaintEvent*) {
  const qreal r = devicePixelRatioF();
  const QSize s(qRound(width() * r), qRound(height() * r));
  if (FBuffer.size() != s) FBuffer = QImage(s, QImage::Format_BGR888);
  FBuffer.fill(ToQColor(FAppearance.Tab.GradientFromColor));
  const T2DIntRect clip{0, 0, s.width() - 1, s.height() - 1};
  for (std::int32_t i = 0; i < FPanes->Count(); ++i)
    if (FPanes->Items(i)->GetVisible()) FPanes->Items(i)->Draw(FBuffer, clip);
  FBuffer.setDevicePixelRatio(r);
  QPainter(this).drawImage(0, 0, FBuffer);
}

void TRibbonPaneView::resizeEvent(QResizeEvent*) { NotifyMetricsChanged(); }

TRibbonPane* TRibbonPaneView::PaneAt(std::int32_t X, std::int32_t Y) const {
  for (std::int32_t i = 0; i < FPanes->Count(); ++i) {
    TRibbonPane* p = FPanes->Items(i);
    if (p->GetVisible() && p->Rect().Contains(X, Y)) return p;
  }
  return nullptr;
}

std::uint32_t TRibbonPaneView::ShiftOf(Qt::MouseButtons B) const {
  return (B & Qt::LeftButton ? ssRibbonLeft : 0u) | (B & Qt::RightButton ? ssRibbonRight : 0u) |
         (B & Qt::MiddleButton ? ssRibbonMiddle : 0u);
}

namespace {
TRibbonMouseButton RibbonButtonOf(Qt::MouseButton B) {
  return B == Qt::RightButton ? TRibbonMouseButton::mbRight
         : B == Qt::MiddleButton ? TRibbonMouseButton::mbMiddle
                                 : TRibbonMouseButton::mbLeft;
}
}  // namespace

void TRibbonPaneView::mouseMoveEvent(QMouseEvent* E) {
  const qreal r = devicePixelRatioF();
  const std::int32_t x = qRound(E->position().x() * r), y = qRound(E->position().y() * r);
  if (FCaptured) {
    FCaptured->MouseMove(ShiftOf(E->buttons()), x, y);
    return;
  }
  TRibbonPane* p = PaneAt(x, y);
  if (p != FHovered && FHovered) FHovered->MouseLeave();
  FHovered = p;
  if (p) p->MouseMove(ShiftOf(E->buttons()), x, y);
}

void TRibbonPaneView::mousePressEvent(QMouseEvent* E) {
  const qreal r = devicePixelRatioF();
  const std::int32_t x = qRound(E->position().x() * r), y = qRound(E->position().y() * r);
  if (!FCaptured) {
    FHovered = PaneAt(x, y);
    if (FHovered) FHovered->MouseMove(ShiftOf(E->buttons() & ~E->button()), x, y);
    FCaptured = FHovered;
  }
  if (FCaptured) FCaptured->MouseDown(RibbonButtonOf(E->button()), ShiftOf(E->buttons()), x, y);
}

void TRibbonPaneView::mouseReleaseEvent(QMouseEvent* E) {
  const qreal r = devicePixelRatioF();
  const std::int32_t x = qRound(E->position().x() * r), y = qRound(E->position().y() * r);
  TRibbonPane* p = FCaptured;
  if (E->buttons() == Qt::NoButton) FCaptured = nullptr;
  // The release may open a menu or run a command that rebuilds the panes:
  // nothing is touched after it.
  if (p) p->MouseUp(RibbonButtonOf(E->button()), ShiftOf(E->buttons()), x, y);
}

void TRibbonPaneView::leaveEvent(QEvent*) {
  if (FHovered && !FCaptured) FHovered->MouseLeave();
  if (!FCaptured) FHovered = nullptr;
}
