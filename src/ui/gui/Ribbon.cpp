/*
 * Connects a TRibbonControl, which does the layout, painting and key walk in device pixels, to a
 * Qt widget that lives in logical pixels. Mouse positions are multiplied by the device pixel ratio
 * on the way in; heights, rectangles and the finished picture are divided by it on the way out.
 * SyncScreen brings resolution, ratio, glyphs, width and height into line whenever the size, style
 * or screen changes. Keyboard use is a mode: EnterKeyboard remembers the old focus, keyPressEvent
 * translates keys for the control, and LeaveKeyboard ends the mode. Commands may move the focus or
 * delete the ribbon, so the key paths guard against both.
 */
#include "ui/gui/Ribbon.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <QWindow>
#include <QtMath>

#include "ui/RibbonImageList.h"
#include "ui/gui/RibbonGlyphs.h"
#include "ui/gui/RibbonPopups.h"
#include "ui/gui/RibbonScreen.h"

namespace {
// Qt's buttons() holds the buttons still down: a press includes its own button, a release no
// longer does. That is why MouseDown and MouseUp also get the button itself.
std::uint32_t RibbonShiftOf(Qt::MouseButtons B) {
  return (B & Qt::LeftButton ? ssRibbonLeft : 0u) | (B & Qt::RightButton ? ssRibbonRight : 0u) |
         (B & Qt::MiddleButton ? ssRibbonMiddle : 0u);
}
TRibbonMouseButton RibbonMouseButtonOf(Qt::MouseButton B) {
  return B == Qt::RightButton ? TRibbonMouseButton::mbRight
         : B == Qt::MiddleButton ? TRibbonMouseButton::mbMiddle
                                 : TRibbonMouseButton::mbLeft;
}
}  // namespace

// A positive Height is used as it stands. Otherwise the size Qt resolves for the font is
// multiplied by the ratio, so 12 pixels at a ratio of 1.5 become 18.
TTextFont TRibbonTextMeasurer::Scaled(const TTextFont& Font) const {
  if (Font.Height > 0 || FRatio == 1.0) return Font;
  TTextFont f = Font;
  f.Height = qRound(QFontInfo(TQtTextMeasurer::ToQFont(Font)).pixelSize() * FRatio);
  return f;
}

// Measures with the same scaled font that Draw uses; if only one of them scaled, text would not
// fit the space laid out for it.
TTextExtent TRibbonTextMeasurer::Extent(const std::u16string& Text, const TTextFont& Font) const {
  return FInner.Extent(Text, Scaled(Font));
}

void TRibbonTextMeasurer::Draw(QImage& Picture, std::int32_t X, std::int32_t Y, const std::u16string& Text,
                               const TTextFont& Font, std::int32_t Color) const {
  FInner.Draw(Picture, X, Y, Text, Scaled(Font), Color);
}

TRibbonHintWindow::TRibbonHintWindow(QWidget* Parent) : QWidget(Parent, Qt::ToolTip | Qt::FramelessWindowHint) {
  // Showing the hint must not take activation from the window the user works in.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  setObjectName("RibbonHint");
  FHide.setSingleShot(true);
  FHide.setInterval(4000);
  connect(&FHide, &QTimer::timeout, this, &QWidget::hide);
}

// Lays the hint out and paints it into FPicture in device pixels, then sizes the window in logical
// ones, rounding up: a picture 301 pixels wide at a ratio of 1.5 gives a width of 201.
void TRibbonHintWindow::ShowHint(const THintRectData& Data, const QPoint& GlobalPos,
                                 const TRibbonAppearance& Appearance, const TRibbonImageList* Images,
                                 int PixelsPerInch, qreal Ratio) {
  FData = Data;
  TQtTextMeasurer measurer;
  TTextFont font = RibbonTextFont(Appearance.Element.CaptionFont, PixelsPerInch);
  // The same rule as TRibbonTextMeasurer::Scaled, needed here because the hint measures with a
  // plain TQtTextMeasurer that knows no ratio.
  if (font.Height <= 0) font.Height = qRound(QFontInfo(TQtTextMeasurer::ToQFont(font)).pixelSize() * Ratio);
  TRibbonHint hint(measurer, font, PixelsPerInch);
  hint.SetAppearance(&Appearance);
  hint.SetImages(Images);
  hint.SetData(Data);
  const QScreen* s = screen();
  const int screenWidth = s ? qRound(s->geometry().width() * Ratio) : 1920;
  const T2DIntRect r = hint.CalcHintRect(screenWidth, screenWidth);
  FPicture = QImage(r.Width(), r.Height(), QImage::Format_BGR888);
  hint.Paint(FPicture);
  FPicture.setDevicePixelRatio(Ratio);
  resize(qCeil(r.Width() / Ratio), qCeil(r.Height() / Ratio));
  // Kept on the screen: near its right or bottom edge the hint goes left of
  // or above the pointer.
  QPoint at = GlobalPos;
  if (const QScreen* on = QGuiApplication::screenAt(GlobalPos)) {
    const QRect a = on->availableGeometry();
    if (at.x() + width() > a.right()) at.setX(std::max(a.left(), a.right() - width()));
    // The caller passes a point 20 below the pointer, so going up by 24 and the height ends the
    // hint 4 above it: for a pointer at 1000 and a height of 50, the top is at 946.
    if (at.y() + height() > a.bottom()) at.setY(std::max(a.top(), GlobalPos.y() - 24 - height()));
  }
  move(at);
  show();
  raise();
  update();
  // Starting a running timer restarts it, so each new hint gets its full four seconds.
  FHide.start();
}

void TRibbonHintWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(QRectF(0, 0, width(), height()), FPicture, QRectF(FPicture.rect()));
}

TRibbon::TRibbon(QWidget* Parent) : QWidget(Parent) {
  setObjectName("Ribbon");
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Out of the window's Tab chain: the keyboard comes by F10 (or Alt).
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  InstallRibbonAccessibility();
  FControl = new TRibbonControl(this, &FMeasurer);
  FControl->setObjectName("RibbonControl");
  FHint = new TRibbonHintWindow(this);
  FControl->OnInvalidate = [this] { update(); };
  // The control reports device pixels. Rounding up keeps the last line visible: 101 at a ratio of
  // 1.5 gives 68.
  FControl->OnHeightChanged = [this](std::int32_t H) { setFixedHeight(qCeil(H / devicePixelRatioF())); };
  FControl->OnClientToScreen = [this](const T2DIntCoord& P) {
    const qreal r = devicePixelRatioF();
    return T2DIntCoord::FromPoint(mapToGlobal(QPoint(qRound(P.X / r), qRound(P.Y / r))));
  };
  FControl->OnCancelHint = [this] { FHint->hide(); };
  FControl->OnFocusChanged = [this] { FocusChanged(); };
  FPopups = std::make_unique<TRibbonPopupFactory>(this);
  FControl->SetPopupFactory(FPopups.get());
  SyncScreen();
  setFixedHeight(qCeil(FControl->Height() / devicePixelRatioF()));
}

// The callbacks are cleared first, so that nothing the control does while it is taken down calls
// into a half-destroyed widget.
TRibbon::~TRibbon() {
  QObject::disconnect(FScreenConnection);
  FControl->OnInvalidate = nullptr;
  FControl->OnFocusChanged = nullptr;
  FControl->OnCancelHint = nullptr;
  FControl->OnHeightChanged = nullptr;
  FControl->OnTabChanged = nullptr;
  FControl->OnTabChanging = nullptr;
  FControl->SetPopupFactory(nullptr);
  // The control goes before the glyphs its tabs draw.
  FControl->SetImages(nullptr);
  // Deleted here and not left to the QWidget base, whose destructor runs only after members such
  // as FMeasurer, which the control was given by address, are gone.
  delete FControl;
}

void TRibbon::SetStyle(TRibbonStyle Style) { FControl->SetStyle(Style); }

void TRibbon::SetGlyphNames(const QStringList& Names) {
  FGlyphNames = Names;
  RenderGlyphs();
}

// The index is the name's position in FGlyphNames at the time of the call, or -1 for an unknown
// name. The function captures this ribbon and must not be called after it is gone.
std::function<std::int32_t(const QString&)> TRibbon::ImageIndexResolver() {
  return [this](const QString& Name) { return static_cast<std::int32_t>(FGlyphNames.indexOf(Name)); };
}

void TRibbon::RenderGlyphs() {
  const TRibbonMetrics m = FControl->Metrics();
  // One list at the large buttons' size; small buttons draw it shrunk.
  FGlyphs = std::make_unique<TRibbonGlyphs>(FGlyphNames, m.LargeButtonImageSize);
  FControl->SetImages(FGlyphNames.isEmpty() ? nullptr : &FGlyphs->Images());
  const int side = ScaleX(16, 96, m.PixelsPerInch) + 1;
  FHelpPicture = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
  FHelpPicture.fill(Qt::transparent);
  QSvgRenderer svg(QStringLiteral(":/ribbon/help.svg"));
  if (svg.isValid()) {
    QPainter p(&FHelpPicture);
    svg.render(&p, QRectF(0, 0, side, side));
  }
  // Painted in premultiplied format, which QPainter handles best, then handed over with plain
  // alpha.
  FHelpPicture = FHelpPicture.convertToFormat(QImage::Format_ARGB32);
  FControl->SetHelpPicture(svg.isValid() ? &FHelpPicture : nullptr);
}

void TRibbon::SyncScreen() {
  const std::int32_t ppi = EffectivePixelsPerInchOf(this);
  // Compared before SetPixelsPerInch below, which would make the two values equal and leave the
  // glyphs at the old size.
  const bool changed = ppi != FControl->Metrics().PixelsPerInch;
  FMeasurer.SetRatio(devicePixelRatioF());
  FControl->SetPixelsPerInch(ppi);
  if (changed || !FGlyphs) RenderGlyphs();
  FControl->SetWidth(qRound(width() * devicePixelRatioF()));
  const int h = qCeil(FControl->Height() / devicePixelRatioF());
  // Setting a new height brings a resizeEvent, which calls SyncScreen again; the test ends that
  // round once the height fits.
  if (height() != h) setFixedHeight(h);
}

// Rounds down to the device pixel that contains the point: 10.5 at a ratio of 1.5 is 15.75 and
// gives 15.
QPoint TRibbon::DevicePoint(const QPointF& P) const {
  const qreal r = devicePixelRatioF();
  return {qFloor(P.x() * r), qFloor(P.y() * r)};
}

QRect TRibbon::Logical(const T2DIntRect& R) const {
  const qreal r = devicePixelRatioF();
  return QRect(QPoint(qFloor(R.Left / r), qFloor(R.Top / r)), QPoint(qFloor(R.Right / r), qFloor(R.Bottom / r)));
}

QRect TRibbon::ItemRect(const TRibbonBaseItem* Item) const { return Item ? Logical(Item->ItemRect()) : QRect(); }
QRect TRibbon::PaneRect(const TRibbonPane* Pane) const { return Pane ? Logical(Pane->Rect()) : QRect(); }
// An index out of range and a tab whose stored rectangle has a negative Left both give an empty
// rectangle.
QRect TRibbon::TabRect(std::int32_t Index) const {
  const T2DIntRectArray& r = FControl->TabRects();
  if (Index < 0 || Index >= (std::int32_t)r.size() || r[static_cast<std::size_t>(Index)].Left < 0) return {};
  return Logical(r[static_cast<std::size_t>(Index)]);
}

bool TRibbon::event(QEvent* E) {
  switch (E->type()) {
    case QEvent::ToolTip: {
      auto* help = static_cast<QHelpEvent*>(E);
      THintRectData data;
      const QPoint p = DevicePoint(help->pos());
      if (FControl->HintAt(p.x(), p.y(), data)) {
        FHint->ShowHint(data, help->globalPos() + QPoint(0, 20), FControl->Appearance(), FControl->Images(),
                        FControl->Metrics().PixelsPerInch, devicePixelRatioF());
      } else {
        FHint->hide();
      }
      return true;
    }
    case QEvent::ScreenChangeInternal:
    case QEvent::StyleChange:
      SyncScreen();
      break;
    case QEvent::KeyPress:
      // Tab and Shift+Tab walk the items while the ribbon has the keyboard,
      // instead of leaving for the window's next widget.
      if (KeyboardActive()) {
        // Caught here because QWidget::event uses Tab to move the focus on before keyPressEvent
        // would see it.
        const int k = static_cast<QKeyEvent*>(E)->key();
        if (k == Qt::Key_Tab || k == Qt::Key_Backtab) {
          keyPressEvent(static_cast<QKeyEvent*>(E));
          return true;
        }
      }
      break;
    case QEvent::ShortcutOverride:
      // The walk's keys are the ribbon's while it has the keyboard.
      if (KeyboardActive()) {
        auto* k = static_cast<QKeyEvent*>(E);
        // Accepting the override makes Qt deliver the key as a normal press instead of firing a
        // shortcut. Down passes with modifiers too, because keyPressEvent gives Alt+Down a meaning
        // of its own.
        if (k->modifiers() == Qt::NoModifier || k->key() == Qt::Key_Down) {
          switch (k->key()) {
            case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Home:
            case Qt::Key_End: case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Space: case Qt::Key_Escape:
              E->accept();
              return true;
            default: break;
          }
        }
      }
      break;
    default: break;
  }
  return QWidget::event(E);
}

void TRibbon::paintEvent(QPaintEvent*) {
  const QImage& b = FControl->Paint();
  QPainter p(this);
  // Dividing the picture's size by the ratio maps each of its pixels to one device pixel, without
  // stretching.
  p.drawImage(QRectF(0, 0, b.width() / devicePixelRatioF(), b.height() / devicePixelRatioF()), b,
              QRectF(b.rect()));
}

void TRibbon::resizeEvent(QResizeEvent*) { SyncScreen(); }

void TRibbon::showEvent(QShowEvent*) {
  if (QWindow* w = window()->windowHandle()) {
    // The native window may not exist before the first show, so the connection is made here. The
    // old one is dropped first, or repeated shows would pile up connections and a former window
    // would still be followed.
    QObject::disconnect(FScreenConnection);
    FScreenConnection = connect(w, &QWindow::screenChanged, this, [this] { SyncScreen(); });
  }
  SyncScreen();
}

void TRibbon::mouseMoveEvent(QMouseEvent* E) {
  const QPoint p = DevicePoint(E->position());
  FControl->MouseMove(RibbonShiftOf(E->buttons()), p.x(), p.y());
}

void TRibbon::mousePressEvent(QMouseEvent* E) {
  // The mouse takes over from the keyboard walk.
  if (KeyboardActive()) LeaveKeyboard(true);
  FHint->hide();
  FControl->HintClosed();
  const QPoint p = DevicePoint(E->position());
  FControl->MouseDown(RibbonMouseButtonOf(E->button()), RibbonShiftOf(E->buttons()), p.x(), p.y());
}

void TRibbon::mouseReleaseEvent(QMouseEvent* E) {
  const QPoint p = DevicePoint(E->position());
  // The release may run a command that deletes this ribbon.
  FControl->MouseUp(RibbonMouseButtonOf(E->button()), RibbonShiftOf(E->buttons()), p.x(), p.y());
}

void TRibbon::enterEvent(QEnterEvent*) { FControl->ResetMouseState(); }

void TRibbon::leaveEvent(QEvent*) {
  FControl->ResetMouseState();
  FHint->hide();
  FControl->HintClosed();
}

void TRibbon::focusOutEvent(QFocusEvent* E) {
  FControl->ResetMouseState();
  // A command pressed from the keyboard may activate a window of its own for
  // a moment; the ribbon keeps the keyboard then.
  if (!FPressing && E->reason() != Qt::PopupFocusReason) LeaveKeyboard(false);
}

void TRibbon::EnterKeyboard() {
  // Remembered only on entry: a second call during the walk would otherwise replace the widget to
  // return to.
  if (!KeyboardActive()) {
    QWidget* f = QApplication::focusWidget();
    FPreviousFocus = f != this ? f : nullptr;
  }
  setFocus(Qt::ShortcutFocusReason);
  FControl->EnterKeyboard();
}

void TRibbon::LeaveKeyboard(bool RestoreFocus) {
  // Ends the walk before the focus moves. Moving it can bring a focusOutEvent that calls this
  // method again with false, and that inner call returns before the focus part.
  FControl->LeaveKeyboard();
  if (!RestoreFocus) return;
  if (FPreviousFocus)
    FPreviousFocus->setFocus(Qt::OtherFocusReason);
  else if (hasFocus())
    clearFocus();
}

void TRibbon::PressItem(TRibbonBaseItem* Item) {
  // The command may delete this ribbon; the QPointer then turns null and no member may be touched,
  // not even to reset FPressing.
  const QPointer<TRibbon> alive = this;
  FPressing = true;
  FControl->PressItem(Item, false);
  if (!alive) return;
  FPressing = false;
  // If the command took the focus but the walk goes on, the ribbon takes it back, except from an
  // in-place editor that the item has just opened.
  if (KeyboardActive() && !hasFocus() && !EditorHasFocus()) setFocus(Qt::OtherFocusReason);
}

bool TRibbon::EditorHasFocus() const {
  // An item's in-place editor (a child of the ribbon) took the keyboard.
  QWidget* f = QApplication::focusWidget();
  return f && f != this && isAncestorOf(f) && f->isVisible();
}

void TRibbon::keyPressEvent(QKeyEvent* E) {
  if (!KeyboardActive()) {
    QWidget::keyPressEvent(E);
    return;
  }
  TRibbonKey key;
  const bool alt = E->modifiers() & Qt::AltModifier;
  switch (E->key()) {
    case Qt::Key_Left: key = TRibbonKey::Left; break;
    case Qt::Key_Right: key = TRibbonKey::Right; break;
    case Qt::Key_Up: key = TRibbonKey::Up; break;
    case Qt::Key_Down: key = alt ? TRibbonKey::AltDown : TRibbonKey::Down; break;
    case Qt::Key_Tab: key = TRibbonKey::Tab; break;
    case Qt::Key_Backtab: key = TRibbonKey::BackTab; break;
    case Qt::Key_Home: key = TRibbonKey::Home; break;
    case Qt::Key_End: key = TRibbonKey::End; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: key = TRibbonKey::Enter; break;
    case Qt::Key_Space: key = TRibbonKey::Space; break;
    case Qt::Key_Escape: key = TRibbonKey::Escape; break;
    default: {
      // A character typed on an edit opens it with that character.
      const QString typed = E->text();
      if (!typed.isEmpty() && typed[0].isPrint() && !(E->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // Opening an editor moves the focus off the ribbon; without the flag focusOutEvent would
        // end the walk at that moment.
        FPressing = true;
        const bool taken = FControl->TypeText(typed);
        FPressing = false;
        if (taken) {
          E->accept();
          return;
        }
      }
      QWidget::keyPressEvent(E);
      return;
    }
  }
  const QPointer<TRibbon> alive = this;
  // Set for the keys that press or open something and so may move the focus; other keys leave
  // focusOutEvent free to end the walk.
  FPressing = key == TRibbonKey::Enter || key == TRibbonKey::Space || key == TRibbonKey::AltDown;
  const TRibbonKeyResult result = FControl->KeyPress(key);
  if (!alive) return;
  FPressing = false;
  // Leave hands the focus back to the widget that had it before. Any other result keeps it on the
  // ribbon while the walk lasts, unless an editor holds it.
  if (result == TRibbonKeyResult::Leave)
    LeaveKeyboard(true);
  else if (KeyboardActive() && !hasFocus() && !EditorHasFocus())
    setFocus(Qt::OtherFocusReason);
  E->accept();
}

void TRibbon::FocusChanged() {
  QObject* target = nullptr;
  if (FControl->FocusKind() == TRibbonFocusKind::Item)
    target = FControl->FocusedItem();
  else if (FControl->FocusKind() == TRibbonFocusKind::Tab)
    target = FControl->ActiveTab();
  // Without a focused item or tab there is nothing to announce, and without an active assistive
  // client nobody to tell.
  if (!target || !QAccessible::isActive()) return;
  QAccessibleEvent e(target, QAccessible::Focus);
  QAccessible::updateAccessibility(&e);
}
