/*
 * Supplies the ribbon's pop-up windows and in-place editor, and a factory that makes them and
 * answers questions about screens and sizes. A pop-up hosts a view: it passes mouse, wheel and key
 * input on to it, paints it into a picture in device pixels and mirrors its scroll values in a
 * scroll bar. An open flag keeps a close from being reported twice, whether code asks for it or
 * the window is hidden otherwise. The colour picker's pop-up lays real fields and buttons over the
 * painted view. The editor reports its ending keys and lost focus through callbacks.
 */
#include "ui/gui/RibbonPopups.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWindow>
#include <QtMath>

#include <array>

#include "platform/gui/QtTextMeasurer.h"
#include "ui/ColorTools.h"
#include "ui/RibbonColorEdit.h"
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
    // Without this check SyncScrollBar would damage the view's position: with the bar at 50 and a
    // new range of 0 to 20, setRange clamps to 20 and signals it, which would overwrite ScrollPos
    // before setValue reads it.
    if (FSyncing) return;
    FView.ScrollPos = V;
    update();
  });
}

TRibbonCustomPopup::~TRibbonCustomPopup() {
  // A pop-up destroyed while open reports no close, and Qt drops calls still queued for a deleted
  // object.
  FOpen = false;
  OnClosePopup = nullptr;
}

// Rounds down, so a point stays in the device pixel it lies in: 10.5 at ratio 1.5 is 15.75 and
// gives 15.
QPoint TRibbonCustomPopup::DevicePoint(const QPointF& P) const {
  const qreal r = devicePixelRatioF();
  return {qFloor(P.x() * r), qFloor(P.y() * r)};
}

// The view's part of the window in logical pixels; the scroll bar gets what is left to its right.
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
  // QRect::right() is the last column inside. A view 300 device pixels wide at ratio 1.5 covers 0
  // to 199, so in a window 220 wide the bar starts at 200 and is 19 wide, with one pixel left over
  // at the edge.
  FScroll->setGeometry(v.right() + 1, 1, std::max(width() - v.width() - 1, 1), std::max(height() - 2, 1));
  FSyncing = false;
}

// Width and Height come in device pixels and are converted here, while Pos is used as it is.
void TRibbonCustomPopup::PopupBelow(const T2DIntCoord& Pos, std::int32_t Width, std::int32_t Height) {
  const qreal r = FRibbon ? FRibbon->devicePixelRatioF() : devicePixelRatioF();
  if (FRibbon && FRibbon->window() && FRibbon->window()->windowHandle()) {
    // The native window has to exist before it can be given a transient parent, and the parent has
    // to be set before the window is shown.
    create();
    windowHandle()->setTransientParent(FRibbon->window()->windowHandle());
  }
  setGeometry(Pos.X, Pos.Y, qCeil(Width / r), qCeil(Height / r));
  SyncScrollBar();
  FOpen = true;
  // Reset at each opening, so that an activation change before the window has become active does
  // not close it.
  FWasActive = false;
  show();
  raise();
  activateWindow();
  setFocus();
  update();
}

void TRibbonCustomPopup::ClosePopup() {
  if (!FOpen) return;
  // Cleared before hide(), because hideEvent calls Closed, which would otherwise queue a second
  // report. Here the callback runs at once.
  FOpen = false;
  hide();
  if (OnClosePopup) OnClosePopup();
}

// Handles a hide that did not come from ClosePopup; the flag is already false when it did.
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
    // Hiding waits for the event loop, and the flag is checked again there because the pop-up may
    // have been closed meanwhile. The hide then reports the close through hideEvent.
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
    // The view gets the window's full size and the scroll bar's width in device pixels and works
    // out its client area itself; SyncScrollBar then reads the result.
    FView.Resize(qRound(width() * r), qRound(height() * r),
                 qRound(style()->pixelMetric(QStyle::PM_ScrollBarExtent) * r));
  }
  SyncScrollBar();
}

void TRibbonCustomPopup::paintEvent(QPaintEvent*) {
  const qreal r = devicePixelRatioF();
  // The picture is as wide as the view's client area, not the window; the window colour filled
  // below shows beside it. At least 1 x 1, since an image without size cannot be painted on.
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
    // For a pop-up the base class may already have closed the window on a press outside.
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
      // When the platform does not start the resize, the press goes on to the view like any other.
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

void TRibbonCustomPopup::mouseReleaseEvent(QMouseEvent* E) {
  const QPoint d = DevicePoint(E->position());
  FView.MouseUp(E->button() == Qt::LeftButton, d.x(), d.y());
}

void TRibbonCustomPopup::wheelEvent(QWheelEvent* E) {
  const QPoint d = DevicePoint(E->position());
  FView.MouseWheel(E->angleDelta().y(), d.x(), d.y());
  // The wheel can change the view's scroll position, which the bar has to follow.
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
    // Other keys take Qt's usual course and never reach the view.
    default: QWidget::keyPressEvent(E); return;
  }
  // The key may choose an item or close the list, and the window may be deleted with it.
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
  // Built from two corners that both lie inside: Left 10 and Right 109 at ratio 2 become 5 and 54,
  // so 100 device pixels give 50 logical ones.
  setGeometry(QRect(QPoint(qFloor(R.Left / r), qFloor(R.Top / r)), QPoint(qFloor(R.Right / r), qFloor(R.Bottom / r))));
  QFont f = TQtTextMeasurer::ToQFont(Font);
  // The height is in device pixels, so 27 at ratio 1.5 becomes 18; Qt accepts only sizes above 0.
  // Without a height the font keeps the size ToQFont gave it.
  if (Font.Height > 0) f.setPixelSize(std::max(qRound(Font.Height / r), 1));
  setFont(f);
  QPalette p = palette();
  p.setColor(QPalette::Base, ToQColor(Background));
  p.setColor(QPalette::Text, ToQColor(TextColor));
  setPalette(p);
  setText(Text);
  // Shown first, because a hidden widget does not get the focus at once. With the whole text
  // selected, typing replaces it.
  show();
  setFocus(Qt::OtherFocusReason);
  selectAll();
}

void TRibbonInlineEdit::focusOutEvent(QFocusEvent* E) {
  QLineEdit::focusOutEvent(E);
  // Hiding the editor also takes its focus away; the visibility check keeps that from being
  // reported as an exit.
  if (isVisible() && Exit) Exit();
}

void TRibbonInlineEdit::SetPasswordMode(bool Value) {
  setEchoMode(Value ? QLineEdit::Password : QLineEdit::Normal);
}

bool TRibbonInlineEdit::event(QEvent* E) {
  // Tab and Shift+Tab belong to the ribbon's walk between its edits, not
  // to the window's focus chain.
  if (E->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(E);
    // Qt would use these keys to move the focus before keyPressEvent sees them. With Ctrl or Alt
    // held they are left to Qt.
    if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
        !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      keyPressEvent(k);
      return true;
    }
  }
  return QLineEdit::event(E);
}

void TRibbonInlineEdit::Ended() {
  // From the ribbon's keyboard walk, the keyboard goes back to the ribbon.
  auto* ribbon = dynamic_cast<TRibbon*>(parentWidget());
  // The focus is left alone while this editor is still visible, or when another visible widget
  // inside the ribbon has it, such as the next edit opened by Tab.
  if (ribbon && ribbon->KeyboardActive() && !isVisible() &&
      !(QApplication::focusWidget() && ribbon->isAncestorOf(QApplication::focusWidget()) &&
        QApplication::focusWidget()->isVisible()))
    ribbon->setFocus(Qt::OtherFocusReason);
}

void TRibbonInlineEdit::keyPressEvent(QKeyEvent* E) {
  if (E->modifiers() & Qt::ControlModifier) {
    // The whole text, as the ribbon's edits do; a secret never leaves.
    const bool secret = echoMode() != QLineEdit::Normal;
    // The key is consumed in password mode too, so QLineEdit does not get to handle it.
    if (E->key() == Qt::Key_C || E->key() == Qt::Key_Insert) {
      if (!secret) QGuiApplication::clipboard()->setText(text());
      return;
    }
    // Cutting plain text falls through to QLineEdit and takes the selection only.
    if (E->key() == Qt::Key_X && secret) return;
    if (E->key() == Qt::Key_V) {
      // Pasting replaces the whole text, not just the selection.
      setText(QGuiApplication::clipboard()->text());
      return;
    }
  }
  // The callbacks may delete the editor, so Ended runs only if it still exists.
  const QPointer<TRibbonInlineEdit> alive = this;
  if ((E->key() == Qt::Key_Tab || E->key() == Qt::Key_Backtab) && TabKey) {
    // Shift+Tab can arrive as Backtab or as Tab with Shift; both walk backwards.
    TabKey(E->key() == Qt::Key_Backtab || (E->modifiers() & Qt::ShiftModifier));
    if (alive) Ended();
    return;
  }
  if (E->key() == Qt::Key_Tab || E->key() == Qt::Key_Backtab || E->key() == Qt::Key_Return ||
      E->key() == Qt::Key_Enter || E->key() == Qt::Key_Escape) {
    // The argument is true for Tab alone; Backtab, Return, Enter and Escape pass false.
    if (EndKey) EndKey(E->key() == Qt::Key_Tab);
    if (alive) Ended();
    return;
  }
  QLineEdit::keyPressEvent(E);
}

// --- factory ---

std::unique_ptr<IRibbonPopup> TRibbonPopupFactory::CreatePopup(IRibbonPopupView& View) {
  return std::make_unique<TRibbonCustomPopup>(View, FRibbon);
}

std::unique_ptr<IRibbonPopup> TRibbonPopupFactory::CreateColorPickerPopup(TRibbonColorPicker& Picker) {
  auto popup = std::make_unique<TRibbonCustomPopup>(Picker, FRibbon);
  QWidget* w = popup.get();
  // The order must match the values of TRibbonColorInput, and that of the next array
  // TRibbonColorButton, since the loops cast their index to them.
  static const char* const inputNames[] = {"Hue", "Sat", "Lum", "Red", "Green", "Blue"};
  static const char* const buttonNames[] = {"OK", "Cancel", "Add"};
  std::array<QLineEdit*, 6> inputs{};
  std::array<QPushButton*, 3> buttons{};
  for (int i = 0; i < 6; ++i) {
    const auto which = static_cast<TRibbonColorInput>(i);
    auto* e = new QLineEdit(w);
    e->setObjectName(QString::fromLatin1(inputNames[i]));
    QString name = TRibbonColorPicker::InputLabel(which);
    if (name.endsWith(u':')) name.chop(1);
    e->setAccessibleName(name);
    e->setAlignment(Qt::AlignRight);
    // The window is the connection's context, so it ends with the window; the picker, held by
    // reference, has to live as long. textEdited fires for the user's typing only.
    QObject::connect(e, &QLineEdit::textEdited, w, [&Picker, which](const QString& T) { Picker.InputChanged(which, T); });
    inputs[static_cast<std::size_t>(i)] = e;
  }
  for (int i = 0; i < 3; ++i) {
    const auto which = static_cast<TRibbonColorButton>(i);
    auto* b = new QPushButton(TRibbonColorPicker::ButtonCaption(which), w);
    b->setObjectName(QString::fromLatin1(buttonNames[i]));
    b->setAutoDefault(false);
    // Queued: the press may close the window that holds the button.
    QObject::connect(b, &QPushButton::clicked, w, [&Picker, which] { Picker.PressButton(which); },
                     Qt::QueuedConnection);
    buttons[static_cast<std::size_t>(i)] = b;
  }
  auto logical = [w](const T2DIntRect& R) {
    const qreal r = w->devicePixelRatioF();
    return QRect(qFloor(R.Left / r), qFloor(R.Top / r), std::max(qRound(R.Width() / r), 1),
                 std::max(qRound(R.Height() / r), 1));
  };
  // The picker stores this function, which holds plain pointers to the window's children, so it
  // may run only while the window exists.
  Picker.OnStateChanged = [&Picker, inputs, buttons, logical] {
    for (int i = 0; i < 6; ++i) {
      const auto which = static_cast<TRibbonColorInput>(i);
      QLineEdit* e = inputs[static_cast<std::size_t>(i)];
      e->setGeometry(logical(Picker.InputRect(which)));
      // Refilled without running the change handler (setText does not
      // count as an edit); an unchanged text keeps the caret.
      if (e->text() != Picker.InputText(which)) e->setText(Picker.InputText(which));
    }
    for (int i = 0; i < 3; ++i)
      buttons[static_cast<std::size_t>(i)]->setGeometry(logical(Picker.ButtonRect(static_cast<TRibbonColorButton>(i))));
    // Index 2 is the "Add" button.
    buttons[2]->setEnabled(Picker.AddEnabled());
  };
  // Run once now, so that fields and buttons have their places and texts before the window is
  // shown.
  Picker.OnStateChanged();
  return popup;
}

namespace {
// Ties an editor to its handle. The ribbon is the editor's parent and may delete it first; the
// guarded pointer then turns null, and the methods do nothing or return an empty result.
class TInlineEditHandle final : public IRibbonInlineEdit {
 public:
  explicit TInlineEditHandle(TRibbon* Ribbon) : FEdit(new TRibbonInlineEdit(Ribbon)) {
    // The callbacks are looked up when they are needed, so the owner can set them after creation.
    // They capture the handle, whose destructor deletes the editor.
    FEdit->Exit = [this] {
      if (OnExit) OnExit();
    };
    FEdit->EndKey = [this](bool Tab) {
      if (OnEndKey) OnEndKey(Tab);
    };
    // Without a handler for the walk, Tab and Shift+Tab both end the edit as Tab does.
    FEdit->TabKey = [this](bool Backward) {
      if (OnTabKey)
        OnTabKey(Backward);
      else if (OnEndKey)
        OnEndKey(true);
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
  void SetPasswordMode(bool Value) override {
    if (FEdit) FEdit->SetPasswordMode(Value);
  }
  void SetAccessibleName(const QString& Name) override {
    if (FEdit) FEdit->setAccessibleName(Name);
  }
  void SetCursorAtEnd() override {
    if (FEdit) {
      // Start selects the whole text; this removes the selection and moves the cursor without
      // making a new one.
      FEdit->deselect();
      FEdit->end(false);
    }
  }

 private:
  QPointer<TRibbonInlineEdit> FEdit;
};
}  // namespace

std::unique_ptr<IRibbonInlineEdit> TRibbonPopupFactory::CreateInlineEdit() {
  return std::make_unique<TInlineEditHandle>(FRibbon);
}

// In device pixels, like the other sizes given to the views, and 0 without a ribbon.
std::int32_t TRibbonPopupFactory::FormClientHeight() {
  QWidget* w = FRibbon ? FRibbon->window() : nullptr;
  return w ? qRound(w->height() * FRibbon->devicePixelRatioF()) : 0;
}

namespace {
// A point may lie on no screen, for example beyond an edge; the ribbon's own screen serves then,
// or the primary one without a ribbon.
QScreen* ScreenAt(TRibbon* Ribbon, const T2DIntCoord& P) {
  if (QScreen* s = QGuiApplication::screenAt(P.ToPoint())) return s;
  return Ribbon ? Ribbon->screen() : QGuiApplication::primaryScreen();
}
// Both kinds of rectangle include their last pixel, so a screen 1920 wide at 0 gives a right edge
// of 1919.
T2DIntRect RectOf(const QRect& R) { return {R.left(), R.top(), R.right(), R.bottom()}; }
}  // namespace

T2DIntRect TRibbonPopupFactory::ScreenRect(const T2DIntCoord& P) {
  QScreen* s = ScreenAt(FRibbon, P);
  // With both far edges at -1 the rectangle is empty, which stands for no screen.
  return s ? RectOf(s->geometry()) : T2DIntRect{0, 0, -1, -1};
}

// Unlike ScreenRect, this leaves out areas the desktop reserves, such as a task bar.
T2DIntRect TRibbonPopupFactory::AvailableRect(const T2DIntCoord& P) {
  QScreen* s = ScreenAt(FRibbon, P);
  return s ? RectOf(s->availableGeometry()) : T2DIntRect{0, 0, -1, -1};
}

std::int32_t TRibbonPopupFactory::ScrollBarWidth() {
  const QStyle* st = FRibbon ? FRibbon->style() : QApplication::style();
  // The style answers in logical pixels: 14 at ratio 1.5 becomes 21.
  return qRound(st->pixelMetric(QStyle::PM_ScrollBarExtent) * (FRibbon ? FRibbon->devicePixelRatioF() : 1.0));
}
