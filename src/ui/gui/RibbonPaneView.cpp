/*
 * Shows ribbon panes in a widget and draws drop-down menus in the ribbon's look. Notices from the
 * panes set pending flags, which lead to layout and painting at once or, while updates are held,
 * at the last EndUpdate. Mouse positions are turned into device pixels and go to the captured
 * pane, or else to the one under the pointer. The menu wrapper creates one style on first use,
 * puts it on the menu and its submenus and fills it with images and file entries; that style
 * measures and paints entries through the ribbon's own entry code.
 */
#include "ui/gui/RibbonPaneView.h"

#include <QFontInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QStyleFactory>
#include <QStyleOption>
#include <QtMath>
#include <functional>
#include <map>

#include "platform/Translate.h"
#include "ui/ColorTools.h"
#include "ui/RibbonComponents.h"
#include "ui/RibbonImageList.h"
#include "ui/ThemeTools.h"
#include "ui/gui/RibbonScreen.h"

// The menu's entries measured and painted by the ribbon's own entry code in
// device pixels; frames and scrolling stay the base style's.
class TRibbonMenuStyle final : public QProxyStyle {
 public:
  // Not owned, and null until PrepareDropdownMenu sets it; without it the menu's frame is left to
  // the base style.
  const TRibbonAppearance* Appearance = nullptr;
  const TRibbonImageList* Images = nullptr;
  struct TFileEntry {
    TRibbonMenuEntry Entry;
    QImage Preview;
  };
  // Keyed by the action's address, so an entry has to go when its action is destroyed; a new
  // action at the same address would otherwise take over its details.
  std::map<const QAction*, TFileEntry> FileEntries;
  TQtTextMeasurer Measurer;

  TRibbonMenuStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

  QSize sizeFromContents(ContentsType Type, const QStyleOption* Option, const QSize& Size,
                         const QWidget* Widget) const override {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(Option);
    if (Type != CT_MenuItem || !item) return QProxyStyle::sizeFromContents(Type, Option, Size, Widget);
    const qreal ratio = Widget ? Widget->devicePixelRatioF() : 1.0;
    // Measuring is done in device pixels, while Qt wants logical ones. Rounding up keeps the text
    // from being cut: 100 device pixels at ratio 1.5 become 67, not 66.
    TRibbonMenuPaint paint = PaintOf(Widget);
    TRibbonMenuEntry entry = EntryOf(*item, nullptr);
    // The action is not known while measuring: recent-file entries are found
    // by their text.
    for (const auto& [action, file] : FileEntries)
      if (entry.Caption != u"-" && Caption(action->text()) == entry.Caption) {
        entry = file.Entry;
        // Publish leaves the stored entry's caption unset, so the copy needs the action's text
        // again.
        entry.Caption = Caption(action->text());
        if (!file.Preview.isNull()) entry.BitmapWidth = file.Preview.width(), entry.BitmapHeight = file.Preview.height();
      }
    const TRibbonMenuSize s = MeasureRibbonMenuEntry(entry, MenuImages(), paint.Font, Measurer, paint.PixelsPerInch,
                                                     paint.LockedByText, paint.EditedByText);
    // The menu stretches every entry to its widest; an entry 0 wide would be dropped.
    return {std::max(1, qCeil(s.Width / ratio)), qCeil(s.Height / ratio)};
  }

  void drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Painter,
                   const QWidget* Widget) const override {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(Option);
    if (Element != CE_MenuItem || !item || item->rect.isEmpty()) {
      QProxyStyle::drawControl(Element, Option, Painter, Widget);
      return;
    }
    const auto* menu = qobject_cast<const QMenu*>(Widget);
    // The style option does not name its action, so it is looked up by position. It stays null
    // when the widget is no menu, and then no file entry is found.
    const QAction* action = menu ? menu->actionAt(item->rect.center()) : nullptr;
    const qreal ratio = Painter->device() ? Painter->device()->devicePixelRatioF() : 1.0;
    // Painted off screen in device pixels: an item of 200 x 24 at ratio 1.5 gets a picture of 300
    // x 36, which covers 200 x 24 again once the ratio is set on it below.
    QImage picture(qRound(item->rect.width() * ratio), qRound(item->rect.height() * ratio), QImage::Format_BGR888);
    TRibbonMenuPaint paint = PaintOf(Widget);
    // Declared outside the branches because paint.Bitmap may point to it until the entry is
    // painted.
    QImage bitmap;
    const TRibbonMenuEntry entry = EntryOf(*item, action);
    // A file's preview goes first; the action's icon is used only when no picture of the image
    // list was chosen.
    if (const auto it = FileEntries.find(action); it != FileEntries.end() && !it->second.Preview.isNull()) {
      paint.Bitmap = &it->second.Preview;
    } else if (entry.ImageIndex < 0 && !item->icon.isNull()) {
      const int side = qRound(16 * ratio);
      // Asking for ratio 1.0 gives a pixmap counted in device pixels, 24 on a side at a screen
      // ratio of 1.5.
      bitmap = item->icon.pixmap(QSize(side, side), 1.0).toImage();
      paint.Bitmap = &bitmap;
    }
    TRibbonMenuEntryState state;
    state.Selected = (item->state & State_Selected) != 0;
    state.Enabled = (item->state & State_Enabled) != 0;
    state.Checked = item->checked;
    PaintRibbonMenuEntry(picture, {0, 0, picture.width() - 1, picture.height() - 1}, entry, state, paint);
    picture.setDevicePixelRatio(ratio);
    Painter->drawImage(item->rect.topLeft(), picture);
  }

  // Without margins the entries reach the frame, and the panel width of 1 leaves room for just the
  // one-pixel line that drawPrimitive draws.
  int pixelMetric(PixelMetric Metric, const QStyleOption* Option, const QWidget* Widget) const override {
    switch (Metric) {
      case PM_MenuHMargin:
      case PM_MenuVMargin: return 0;
      case PM_MenuPanelWidth: return 1;
      default: return QProxyStyle::pixelMetric(Metric, Option, Widget);
    }
  }

  void drawPrimitive(PrimitiveElement Element, const QStyleOption* Option, QPainter* Painter,
                     const QWidget* Widget) const override {
    if ((Element == PE_PanelMenu || Element == PE_FrameMenu) && Appearance) {
      // The menu's frame in the tab's border colour, its inside as the entries' background.
      Painter->save();
      Painter->setPen(ToQColor(Appearance->Tab.BorderColor));
      Painter->setBrush(ToQColor(Appearance->Tab.GradientToColor));
      // A one-pixel pen draws its right and bottom lines one pixel beyond the rectangle's size, so
      // a panel 100 wide is passed as 99 to keep the frame inside.
      Painter->drawRect(Option->rect.adjusted(0, 0, -1, -1));
      Painter->restore();
      return;
    }
    QProxyStyle::drawPrimitive(Element, Option, Painter, Widget);
  }

 private:
  // Drops the shortcut after the tab and the mnemonic marks: "&Open\tCtrl+O" becomes "Open". In
  // "R&&D" the lookahead spares the first ampersand and removes the second, which leaves "R&D".
  static std::u16string Caption(const QString& Text) {
    QString t = Text.section(QLatin1Char('\t'), 0, 0);
    t.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    t.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return t.toStdU16String();
  }
  TRibbonMenuImages MenuImages() const {
    return Images ? TRibbonMenuImages{true, Images->Width(), Images->Height(), Images->Count()} : TRibbonMenuImages{};
  }
  TRibbonMenuEntry EntryOf(const QStyleOptionMenuItem& Item, const QAction* Action) const {
    TRibbonMenuEntry e;
    if (Item.menuItemType == QStyleOptionMenuItem::Separator) {
      e.Caption = u"-";
      return e;
    }
    if (Action) {
      // The stored entry is copied whole, so it has to come before the image index and the
      // caption, which then replace its own values.
      if (const auto it = FileEntries.find(Action); it != FileEntries.end()) e = it->second.Entry;
      const QVariant index = Action->property("ImageIndex");
      if (index.isValid()) e.ImageIndex = index.toInt();
    }
    e.Caption = Caption(Item.text);
    if (!Item.icon.isNull() && e.ImageIndex < 0) e.BitmapWidth = e.BitmapHeight = 16;
    return e;
  }
  TRibbonMenuPaint PaintOf(const QWidget* Widget) const {
    TRibbonMenuPaint p;
    p.Appearance = Appearance;
    p.Images = Images;
    p.Measurer = &Measurer;
    p.PixelsPerInch = EffectivePixelsPerInchOf(Widget);
    p.LockedByText = QString::fromStdString(Translate("Locked by %s")).toStdU16String();
    p.EditedByText = QString::fromStdString(Translate("By %s")).toStdU16String();
    if (Appearance) p.Font = RibbonTextFont(Appearance->Element.CaptionFont, p.PixelsPerInch);
    // Reached without an appearance, or when its font names no height.
    if (p.Font.Height <= 0) {
      // The desktop's size, in the device pixels the entries are painted in.
      const qreal ratio = Widget ? Widget->devicePixelRatioF() : 1.0;
      // QFontInfo gives the size really used, in logical pixels: 12 at ratio 1.5 becomes 18.
      p.Font.Height = qRound(QFontInfo(TQtTextMeasurer::ToQFont(p.Font)).pixelSize() * ratio);
    }
    return p;
  }
};

TRibbonDropdownQMenu::TRibbonDropdownQMenu(QWidget* Parent) : FMenu(new QMenu(Parent)) {}

TRibbonDropdownQMenu::~TRibbonDropdownQMenu() = default;

// exec runs its own event loop, so this returns only after the menu has closed.
void TRibbonDropdownQMenu::Popup(const T2DIntCoord& ScreenPoint) { FMenu->exec(ScreenPoint.ToPoint()); }

void TRibbonDropdownQMenu::SetImages(const TRibbonImageList* Images) {
  // The images are kept in the style, so it must exist first. A later PrepareDropdownMenu with
  // another appearance reuses the same style and thus keeps images and file entries.
  if (!FStyle) PrepareDropdownMenu(TThemeTools::Appearance());
  FStyle->Images = Images;
}

void TRibbonDropdownQMenu::SetFileEntry(QAction* Action, const TRibbonMenuEntry& Entry, const QImage& Preview) {
  if (!FStyle) PrepareDropdownMenu(TThemeTools::Appearance());
  TRibbonMenuEntry e = Entry;
  e.IsFileEntry = true;
  // Setting the same action again replaces its details.
  FStyle->FileEntries[Action] = {e, Preview.isNull() ? QImage() : Preview.convertToFormat(QImage::Format_ARGB32)};
  // With the style as context the connection ends when the style goes. Publishing an action
  // repeatedly adds further connections, which does no harm: erasing a key that is already gone
  // does nothing.
  QObject::connect(Action, &QObject::destroyed, FStyle, [style = FStyle, Action] {
    if (style) style->FileEntries.erase(Action);
  });
}

void TRibbonDropdownQMenu::PrepareDropdownMenu(const TRibbonAppearance& A) {
  if (!FStyle) {
    FStyle = new TRibbonMenuStyle;
    FStyle->setParent(FMenu);
  }
  FStyle->Appearance = &A;
  std::function<void(QMenu*)> apply = [&](QMenu* M) {
    // A style sheet would make Qt put its own style sheet style in front of the one set next.
    M->setStyleSheet(QString());
    M->setStyle(FStyle);
    // Reaches the submenus attached at the time of this call; one added later needs another call.
    for (QAction* a : M->actions())
      if (a->menu()) apply(a->menu());
  };
  apply(FMenu);
}

TRibbonPaneView::TRibbonPaneView(QWidget* Parent)
    : QWidget(Parent), FPanes(std::make_unique<TRibbonPanes>(nullptr)) {
  setMouseTracking(true);
  // The panes keep the address of a member declared before FPanes, which is therefore destroyed
  // after them.
  FPanes->SetAppearance(&FAppearance);
  FPanes->SetDispatch(this);
}

TRibbonPaneView::~TRibbonPaneView() {
  // The panes are destroyed after this body has run; cutting the link first keeps their notices
  // from reaching a widget that is half gone.
  FPanes->SetDispatch(nullptr);
  FCaptured = FHovered = nullptr;
}

// Calls nest: after two BeginUpdate the first EndUpdate takes the counter from 2 to 1 and returns,
// the second reaches 0 and does the pending work. Layout comes before painting, which needs the
// new rectangles. A surplus call leaves the counter at 0.
void TRibbonPaneView::EndUpdate() {
  if (FUpdateCount > 0) --FUpdateCount;
  if (FUpdateCount > 0) return;
  if (FLayoutPending) Relayout();
  if (FPaintPending) Repaint();
}

void TRibbonPaneView::NotifyAppearanceChanged() { NotifyMetricsChanged(); }
void TRibbonPaneView::NotifyItemsChanged() {
  // A pane may have left the list and still exist, which the guarded pointers would not notice;
  // the next mouse event looks the pane up anew.
  FCaptured = FHovered = nullptr;
  NotifyMetricsChanged();
}
// The flags are set even while updates are held, since EndUpdate acts on them alone.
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

// Panes count in device pixels from the widget's corner: (30, 50) at ratio 2 is the logical point
// (15, 25), which is then mapped to the screen.
T2DIntCoord TRibbonPaneView::ClientToScreen(const T2DIntCoord& Point) {
  const qreal r = devicePixelRatioF();
  return T2DIntCoord::FromPoint(mapToGlobal(QPoint(qRound(Point.X / r), qRound(Point.Y / r))));
}

QSize TRibbonPaneView::sizeHint() const {
  const TRibbonMetrics m = TRibbonMetrics::Make(96, EffectivePixelsPerInchOf(this));
  std::int32_t w = 0;
  // Spacing is added after every visible pane, the last one included, just as Relayout advances.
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
    // A hidden pane takes no room and keeps its old rectangle, which is why painting and hit tests
    // check visibility again.
    if (!p->GetVisible()) continue;
    const std::int32_t w = std::max(p->GetWidth(), 1);
    // Rectangles include their last pixel: a pane 100 wide at 0 spans 0 to 99, and the next starts
    // at 100 plus the spacing. The minimum width of 1 keeps the right edge from falling left of
    // the left one.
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
  // The buffer is kept between paints and replaced only when the size in device pixels changes.
  if (FBuffer.size() != s) FBuffer = QImage(s, QImage::Format_BGR888);
  FBuffer.fill(ToQColor(FAppearance.Tab.GradientFromColor));
  const T2DIntRect clip{0, 0, s.width() - 1, s.height() - 1};
  for (std::int32_t i = 0; i < FPanes->Count(); ++i)
    if (FPanes->Items(i)->GetVisible()) FPanes->Items(i)->Draw(FBuffer, clip);
  FBuffer.setDevicePixelRatio(r);
  QPainter(this).drawImage(0, 0, FBuffer);
}

void TRibbonPaneView::resizeEvent(QResizeEvent*) { NotifyMetricsChanged(); }

// Takes device pixels and gives null in the gaps between panes and beyond the last one.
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
  // While a button is held, moves stay with the pressed pane even outside its rectangle, and no
  // other pane becomes hovered.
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
    // A press can arrive without a move before it, so the pane first gets one at this point, with
    // the button being pressed taken out of the held ones.
    if (FHovered) FHovered->MouseMove(ShiftOf(E->buttons() & ~E->button()), x, y);
    FCaptured = FHovered;
  }
  if (FCaptured) FCaptured->MouseDown(RibbonButtonOf(E->button()), ShiftOf(E->buttons()), x, y);
}

void TRibbonPaneView::mouseReleaseEvent(QMouseEvent* E) {
  const qreal r = devicePixelRatioF();
  const std::int32_t x = qRound(E->position().x() * r), y = qRound(E->position().y() * r);
  TRibbonPane* p = FCaptured;
  // Cleared before MouseUp, which may not return to an intact view. With left and right held,
  // releasing the right one leaves the left in buttons(), so the capture lasts until the last
  // release.
  if (E->buttons() == Qt::NoButton) FCaptured = nullptr;
  // The release may open a menu or run a command that rebuilds the panes:
  // nothing is touched after it.
  if (p) p->MouseUp(RibbonButtonOf(E->button()), ShiftOf(E->buttons()), x, y);
}

void TRibbonPaneView::leaveEvent(QEvent*) {
  // During a drag the hovered pane is kept, since the captured pane still gets the moves.
  if (FHovered && !FCaptured) FHovered->MouseLeave();
  if (!FCaptured) FHovered = nullptr;
}
