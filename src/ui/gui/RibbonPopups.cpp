#include "ui/gui/RibbonPopups.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWindow>
#include <QtMath>

#include "platform/gui/QtTextMeasurer.h"
#include "ui/ColorTools.h"
#include "ui/gui/Ribbon.h"

TRibbonCustomPopup::TRibbonCustomPopup(IRibbonPopupView& View, TRibbon* Ribbon)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), FView(View), FRibbon(Ribbon) {
  // A click outside only closes the list; it does not also press what lies
  // under it (the combo box itself would open the list again).
  setAttribute(Qt::WA_NoMouseReplay);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  FScroll = new QScrollBar(Qt::Vertical, this);
  FScroll->hide();
  connect(FScroll, &QScrollBar::valueChanged, this, [this](int V) {
    if (FSyncing) return;
    FView.ScrollPos = V;
    update();
  });
}

TRibbonCustomPopup::~TRibbonCustomPopup() {
  FOpen = false;
  OnClosePopup = nullptr;
}

QPoint TRibbonCustomPopup::DevicePoint(const QPointF& P) const {
  const qreal r = devicePixelRatioF();
  return {qFloor(P.x() * r), qFloor(P.y() * r)};
}

QRect TRibbonCustomPopup::ViewRect() const {
  const qreal r = devicePixelRatioF();
  return QRect(0, 0, qCeil(std::max(FView.ClientWidth, 1) / r), height());
}

void TRibbonCustomPopup::SyncScrollBar() {
  FSyncing = true;
  FScroll->setRange(0, FView.ScrollMax);
  FScroll->setSingleStep(std::max(FView.SmallStep, 1));
  FScroll->setPageStep(std::max(FView.LargeStep, 1));
  FScroll->setValue(FView.ScrollPos);
  FScroll->setVisible(FView.ScrollVisible);
  const QRect v = ViewRect();
  FScroll->setGeometry(v.right() + 1, 1, std::max(width() - v.width() - 1, 1), std::max(height() - 2, 1));
  FSyncing = false;
}

void TRibbonCustomPopup::PopupBelow(const T2DIntCoord& Pos, std::int32_t Width, std::int32_t Height) {
  const qreal r = FRibbon ? FRibbon->devicePixelRatioF() : devicePixelRatioF();
  if (FRibbon && FRibbon->window() && FRibbon->window()->windowHandle()) {
    create();
    windowHandle()->setTransientParent(FRibbon->window()->windowHandle());
  }
  setGeometry(Pos.X, Pos.Y, qCeil(Width / r), qCeil(Height / r));
  SyncScrollBar();
  FOpen = true;
  FWasActive = false;
  show();
  raise();
  activateWindow();
  setFocus();
  update();
}

void TRibbonCustomPopup::ClosePopup() {
  if (!FOpen) return;
  FOpen = false;
  hide();
  if (OnClosePopup) OnClosePopup();
}

void TRibbonCustomPopup::Closed() {
  if (!FOpen) return;
  FOpen = false;
  // After the activation change (or the click outside) has run its course.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (OnClosePopup) OnClosePopup();
      },
      Qt::QueuedConnection);
}

void TRibbonCustomPopup::hideEvent(QHideEvent* E) {
  QWidget::hideEvent(E);
  Closed();
}

void TRibbonCustomPopup::changeEvent(QEvent* E) {
  QWidget::changeEvent(E);
  if (E->type() != QEvent::ActivationChange) return;
  if (isActiveWindow()) {
    FWasActive = true;
  } else if (FWasActive && FOpen) {
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (FOpen) hide();
        },
        Qt::QueuedConnection);
  }
}

void TRibbonCustomPopup::Invalidate() {
  SyncScrollBar();
  update();
}

void TRibbonCustomPopup::resizeEvent(QResizeEvent* E) {
  QWidget::resizeEvent(E);
  if (FSizeable && FOpen) {
    // Resized by its edges: the view takes what the window now holds.
    const qreal r = devicePixelRatioF();
    FView.Resize(qRound(width() * r), qRound(height() * r),
                 qRound(style()->pixelMetric(QStyle::PM_ScrollBarExtent) * r));
  }
  SyncScrollBar();
}

void TRibbonCustomPopup::paintEvent(QPaintEvent*) {
  const qreal r = devicePixelRatioF();
  QImage picture(std::max(FView.ClientWidth, 1), std::max(qCeil(height() * r), 1), QImage::Format_BGR888);
  picture.fill(Qt::white);
  FView.Paint(picture);
  picture.setDevicePixelRatio(r);
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  p.drawImage(QPointF(0, 0), picture);
}

void TRibbonCustomPopup::mousePressEvent(QMouseEvent* E) {
  // A press outside comes here while the pop-up holds the mouse: it closes.
  if (!rect().contains(E->position().toPoint())) {
    QWidget::mousePressEvent(E);
    if (isVisible()) hide();
    return;
  }
  if (FSizeable && windowHandle()) {
    const QRect g = geometry();
    // The sizing frame of a window border: 4 pixels.
    const int fx = 4, fy = 4;
    const std::uint8_t edges =
        RibbonPopupSizingEdges({g.left(), g.top(), g.right(), g.bottom()},
                               T2DIntCoord::FromPoint(E->globalPosition().toPoint()), fx, fy);
    if (edges != peNone && E->button() == Qt::LeftButton) {
      Qt::Edges q;
      if (edges & peLeft) q |= Qt::LeftEdge;
      if (edges & peTop) q |= Qt::TopEdge;
      if (edges & peRight) q |= Qt::RightEdge;
      if (edges & peBottom) q |= Qt::BottomEdge;
      if (windowHandle()->startSystemResize(q)) return;
    }
  }
  const QPoint d = DevicePoint(E->position());
  // The view may close this window and run a command that rebuilds the ribbon.
  const QPointer<TRibbonCustomPopup> alive = this;
  FView.MouseDown(E->button() == Qt::LeftButton, d.x(), d.y());
  if (alive) update();
}

void TRibbonCustomPopup::mouseMoveEvent(QMouseEvent* E) {
  const QPoint d = DevicePoint(E->position());
  FView.MouseMove(d.x(), d.y());
}

void TRibbonCustomPopup::wheelEvent(QWheelEvent* E) {
  const QPoint d = DevicePoint(E->position());
  FView.MouseWheel(E->angleDelta().y(), d.x(), d.y());
  Invalidate();
}

void TRibbonCustomPopup::keyPressEvent(QKeyEvent* E) {
  TRibbonPopupKey k;
  switch (E->key()) {
    case Qt::Key_Up: k = TRibbonPopupKey::Up; break;
    case Qt::Key_Down: k = TRibbonPopupKey::Down; break;
    case Qt::Key_Left: k = TRibbonPopupKey::Left; break;
    case Qt::Key_Right: k = TRibbonPopupKey::Right; break;
    case Qt::Key_PageUp: k = TRibbonPopupKey::PageUp; break;
    case Qt::Key_PageDown: k = TRibbonPopupKey::PageDown; break;
    case Qt::Key_Home: k = TRibbonPopupKey::Home; break;
    case Qt::Key_End: k = TRibbonPopupKey::End; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: k = TRibbonPopupKey::Enter; break;
    case Qt::Key_Escape: k = TRibbonPopupKey::Escape; break;
    default: QWidget::keyPressEvent(E); return;
  }
  const QPointer<TRibbonCustomPopup> alive = this;
  FView.Key(k);
  if (alive) Invalidate();
}

// --- in-place editor ---

TRibbonInlineEdit::TRibbonInlineEdit(TRibbon* Ribbon) : QLineEdit(Ribbon) {
  setFrame(false);
  hide();
}

void TRibbonInlineEdit::Start(const T2DIntRect& R, const QString& Text, const TTextFont& Font,
                              TGraphicsColor Background, TGraphicsColor TextColor) {
  const qreal r = parentWidget() ? parentWidget()->devicePixelRatioF() : 1.0;
  setGeometry(QRect(QPoint(qFloor(R.Left / r), qFloor(R.Top / r)), QPoint(qFloor(R.Right / r), qFloor(R.Bottom / r))));
  QFont f = TQtTextMeasurer::ToQFont(Font);
  if (Font.Height > 0) f.setPixelSize(std::max(qRound(Font.Height / r), 1));
  setFont(f);
  QPalette p = palette();
  p.setColor(QPalette::Base, ToQColor(Background));
  p.setColor(QPalette::Text, ToQColor(TextColor));
  setPalette(p);
  setText(Text);
  show();
  setFocus(Qt::OtherFocusReason);
  selectAll();
}

void TRibbonInlineEdit::focusOutEvent(QFocusEvent* E) {
  QLineEdit::focusOutEvent(E);
  if (isVisible() && Exit) Exit();
}

void TRibbonInlineEdit::keyPressEvent(QKeyEvent* E) {
  if (E->modifiers() & Qt::ControlModifier) {
    // The whole text, as the ribbon's edits do.
    if (E->key() == Qt::Key_C) {
      QGuiApplication::clipboard()->setText(text());
      return;
    }
    if (E->key() == Qt::Key_V) {
      setText(QGuiApplication::clipboard()->text());
      return;
    }
  }
  if (E->key() == Qt::Key_Tab || E->key() == Qt::Key_Return || E->key() == Qt::Key_Enter ||
      E->key() == Qt::Key_Escape) {
    if (EndKey) EndKey(E->key() == Qt::Key_Tab);
    return;
  }
  QLineEdit::keyPressEvent(E);
}

// --- factory ---

std::unique_ptr<IRibbonPopup> TRibbonPopupFactory::CreatePopup(IRibbonPopupView& View) {
  return std::make_unique<TRibbonCustomPopup>(View, FRibbon);
}

namespace {
class TInlineEditHandle final : public IRibbonInlineEdit {
 public:
  explicit TInlineEditHandle(TRibbon* Ribbon) : FEdit(new TRibbonInlineEdit(Ribbon)) {
    FEdit->Exit = [this] {
      if (OnExit) OnExit();
    };
    FEdit->EndKey = [this](bool Tab) {
      if (OnEndKey) OnEndKey(Tab);
    };
  }
  ~TInlineEditHandle() override { delete FEdit.data(); }
  void Start(const T2DIntRect& R, const QString& Text, const TTextFont& Font, TGraphicsColor Back,
             TGraphicsColor Colour) override {
    if (FEdit) FEdit->Start(R, Text, Font, Back, Colour);
  }
  void Stop() override {
    if (FEdit) FEdit->hide();
  }
  bool IsVisible() const override { return FEdit && FEdit->isVisible(); }
  QString Text() const override { return FEdit ? FEdit->text() : QString(); }

 private:
  QPointer<TRibbonInlineEdit> FEdit;
};
}  // namespace

std::unique_ptr<IRibbonInlineEdit> TRibbonPopupFactory::CreateInlineEdit() {
  return std::make_unique<TInlineEditHandle>(FRibbon);
}

std::int32_t TRibbonPopupFactory::FormClientHeight() {
  QWidget* w = FRibbon ? FRibbon->window() : nullptr;
  return w ? qRound(w->height() * FRibbon->devicePixelRatioF()) : 0;
}

namespace {
QScreen* ScreenAt(TRibbon* Ribbon, const T2DIntCoord& P) {
  if (QScreen* s = QGuiApplication::screenAt(P.ToPoint())) return s;
  return Ribbon ? Ribbon->screen() : QGuiApplication::primaryScreen();
}
T2DIntRect RectOf(const QRect& R) { return {R.left(), R.top(), R.right(), R.bottom()}; }
}  // namespace

T2DIntRect TRibbonPopupFactory::ScreenRect(const T2DIntCoord& P) {
  QScreen* s = ScreenAt(FRibbon, P);
  return s ? RectOf(s->geometry()) : T2DIntRect{0, 0, -1, -1};
}

T2DIntRect TRibbonPopupFactory::AvailableRect(const T2DIntCoord& P) {
  QScreen* s = ScreenAt(FRibbon, P);
  return s ? RectOf(s->availableGeometry()) : T2DIntRect{0, 0, -1, -1};
}

std::int32_t TRibbonPopupFactory::ScrollBarWidth() {
  const QStyle* st = FRibbon ? FRibbon->style() : QApplication::style();
  return qRound(st->pixelMetric(QStyle::PM_ScrollBarExtent) * (FRibbon ? FRibbon->devicePixelRatioF() : 1.0));
}
