#pragma once
// The ribbon without its widget: tab bar and tab contents laid out at a
// fixed height, one back buffer (24-bit, device pixels) drawn only when
// invalid, hit areas and mouse routing with capture across tab bar, tabs,
// panes and items, the active tab with its veto, hints looked up under the
// pointer, and the keyboard focus walk (tab bar, then the items in layout
// order). The widget (ui/gui/Ribbon) hands it sizes, resolution, mouse and
// key input and shows its buffer; every part reports through this object's
// dispatch, and a change asks the widget for one repaint (OnInvalidate),
// never paints from inside a setter.
#include <cstdint>
#include <functional>
#include <vector>

#include <QImage>
#include <QPointer>

#include "ui/RibbonHint.h"
#include "ui/RibbonTab.h"

enum class TRibbonMouseArea : std::uint8_t { maNone, maRibbon, maTabBar, maTabContents };

// Keys the ribbon takes while it has the keyboard focus.
enum class TRibbonKey : std::uint8_t { Left, Right, Up, Down, Tab, BackTab, Home, End, Enter, Space, AltDown, Escape };
enum class TRibbonKeyResult : std::uint8_t { Ignored, Handled, Leave };
enum class TRibbonFocusKind : std::uint8_t { None, Tab, Item };

class TRibbonControl final : public TRibbonComponent, public TRibbonBaseToolbarDispatch {
 public:
  // Measurer: what items measure text with (not owned; must outlive it).
  TRibbonControl(QObject* Owner, const ITextMeasurer* Measurer);
  ~TRibbonControl() override;
  std::string ClassName() const override { return "TRibbon"; }

  TRibbonTabs& Tabs() { return *FTabs; }
  TRibbonContexts& Contexts() { return *FContexts; }
  TRibbonAppearance& Appearance() { return FAppearance; }
  const TRibbonAppearance& Appearance() const { return FAppearance; }

  // Size and resolution, in device pixels.
  void SetPixelsPerInch(std::int32_t Value);
  void SetWidth(std::int32_t Value);
  std::int32_t Width() const { return FWidth; }
  // RibbonTotalHeight, less the tab strip without tabs.
  std::int32_t Height() const;
  TRibbonMetrics Metrics() const { return FMetrics; }

  bool ShowTabs() const { return FShowTabs; }
  void SetShowTabs(bool Value);
  bool HelpButton() const { return FHelpButton; }
  void SetHelpButton(bool Value);
  TRibbonStyle Style() const { return FStyle; }
  // Loads the scheme of the style unless AppearanceStore is set.
  void SetStyle(TRibbonStyle Value);
  bool AppearanceStore() const { return FAppearanceStore; }
  void SetAppearanceStore(bool Value) { FAppearanceStore = Value; }
  void SetAppearance(const TRibbonAppearance& Value);
  TRibbonImageList* Images() const { return FImages; }
  void SetImages(TRibbonImageList* Value);
  std::int32_t HelpContext() const { return FHelpContext; }
  void SetHelpContext(std::int32_t Value) { FHelpContext = Value; }
  // The tabs' help picture, drawn in device pixels (null: a red frame).
  void SetHelpPicture(const QImage* Picture) { FHelpPicture = Picture; }
  const QImage* HelpPicture() const { return FHelpPicture; }

  std::int32_t TabIndex() const { return FTabIndex; }
  // Clamped to the tabs, moved forward to a shown tab (wrapping); -1 when no
  // tab is shown. Asks OnTabChanging; OnTabChanged fires also when the
  // index stays.
  void SetTabIndex(std::int32_t Index);
  TRibbonTab* ActiveTab() const;
  void SetActiveTab(TRibbonTab* Tab);
  bool AnyTabShown() const;
  bool TabShown(std::int32_t Index) const;

  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  bool Updating() const { return FUpdateCount > 0 || FInternalUpdating; }

  // The dispatch.
  void NotifyAppearanceChanged() override;
  void NotifyItemsChanged() override;
  void NotifyMetricsChanged() override;
  void NotifyVisualsChanged() override;
  const ITextMeasurer* GetTextMeasurer() override { return FMeasurer; }
  std::int32_t GetPixelsPerInch() override { return FMetrics.PixelsPerInch; }
  T2DIntCoord ClientToScreen(const T2DIntCoord& Point) override;
  IRibbonPopupFactory* GetPopupFactory() override { return FPopupFactory; }
  // What opens the items' pop-ups (the widget's; not owned).
  void SetPopupFactory(IRibbonPopupFactory* Value) { FPopupFactory = Value; }

  // Layout and buffer, each only when invalid and not updating; Paint does
  // both and gives the buffer.
  void ValidateMetrics();
  void ValidateBuffer();
  const QImage& Paint();
  bool MetricsValid() const { return FMetricsValid; }
  bool BufferValid() const { return FBufferValid; }
  const T2DIntRectArray& TabRects() const { return FTabRects; }
  const T2DIntRect& TabBarRect() const { return FTabBarRect; }
  const T2DIntRect& TabContentsRect() const { return FTabContentsRect; }
  // Counts of layouts and buffer drawings (for checks of the coalescing).
  int LayoutCount() const { return FLayoutCount; }
  int BufferCount() const { return FBufferCount; }

  // The mouse, in client device pixels.
  TRibbonMouseArea AreaAt(std::int32_t X, std::int32_t Y) const;
  std::int32_t TabAt(std::int32_t X, std::int32_t Y) const;
  std::int32_t HoveredTab() const { return FHoveredTab; }
  void MouseDown(TRibbonMouseButton Button, std::uint32_t Shift, std::int32_t X, std::int32_t Y);
  void MouseMove(std::uint32_t Shift, std::int32_t X, std::int32_t Y);
  void MouseUp(TRibbonMouseButton Button, std::uint32_t Shift, std::int32_t X, std::int32_t Y);
  void ResetMouseState();

  // The hint under a point: a button with a hint, or a pane's caption bar
  // with a caption or hint. True when there is one; the ribbon then keeps the
  // point as the hint's origin, and a move of more than 5 pixels from it
  // calls OnCancelHint.
  bool HintAt(std::int32_t X, std::int32_t Y, THintRectData& Data);
  bool HintShowing() const { return FHintShown; }
  void HintClosed() { FHintShown = false; }

  // Keyboard: the focus on the active tab, then on the items in layout order.
  void EnterKeyboard();
  void LeaveKeyboard();
  TRibbonKeyResult KeyPress(TRibbonKey Key);
  TRibbonFocusKind FocusKind() const { return FFocusKind; }
  TRibbonBaseItem* FocusedItem() const { return FFocusItem.data(); }
  // The visible, enabled items of the active tab that lie inside the
  // contents, pane by pane from the left, each pane's in its order.
  std::vector<TRibbonBaseItem*> FocusOrder();
  // Presses an item as a click on its button part (or its drop-down part)
  // does, through the item's own mouse handling.
  void PressItem(TRibbonBaseItem* Item, bool Dropdown);
  // A character typed on the focused item: an edit opens its editor with
  // it. False when the item takes no typing.
  bool TypeText(const QString& Text);

  std::function<void(TRibbonControl* Sender, std::int32_t OldIndex, std::int32_t NewIndex, bool& Allowed)>
      OnTabChanging;
  std::function<void(TRibbonControl* Sender)> OnTabChanged;
  // Asks the widget for a repaint (one paint event however often asked).
  std::function<void()> OnInvalidate;
  // The height changed (tabs shown or hidden, another resolution).
  std::function<void(std::int32_t Height)> OnHeightChanged;
  std::function<T2DIntCoord(const T2DIntCoord&)> OnClientToScreen;
  std::function<void()> OnCancelHint;
  // The keyboard focus moved (to a tab or an item).
  std::function<void()> OnFocusChanged;

 private:
  friend class TRibbonContext;
  bool DoTabChanging(std::int32_t Old, std::int32_t New);
  std::int32_t ValidIndex(std::int32_t Index) const;
  void InvalidateAll();
  void Repaint();
  void TabMouseDown(TRibbonMouseButton Button, std::int32_t X, std::int32_t Y);
  void TabMouseMove(std::int32_t X, std::int32_t Y);
  void TabMouseLeave();
  void LeaveArea(TRibbonMouseArea Area);
  void MoveInArea(TRibbonMouseArea Area, std::uint32_t Shift, std::int32_t X, std::int32_t Y);
  void DrawTab(std::int32_t Index);
  void DrawFocus();
  void SetFocus(TRibbonFocusKind Kind, TRibbonBaseItem* Item);
  std::int32_t NextShownTab(std::int32_t From, std::int32_t Step) const;

  const ITextMeasurer* FMeasurer;
  IRibbonPopupFactory* FPopupFactory = nullptr;
  TRibbonAppearance FAppearance;
  std::unique_ptr<TRibbonTabs> FTabs;
  std::unique_ptr<TRibbonContexts> FContexts;
  TRibbonMetrics FMetrics = TRibbonMetrics::Make(96, 96);
  std::int32_t FWidth = 1;
  QImage FBuffer;
  bool FShowTabs = true, FHelpButton = true, FAppearanceStore = false;
  TRibbonStyle FStyle = TRibbonStyle::rsMetroLight;
  TRibbonImageList* FImages = nullptr;
  std::int32_t FHelpContext = 0;
  const QImage* FHelpPicture = nullptr;
  T2DIntRectArray FTabRects;
  T2DIntRect FTabBarRect{}, FTabContentsRect{};
  TRibbonMouseArea FHoveredArea = TRibbonMouseArea::maNone, FCapturedArea = TRibbonMouseArea::maNone;
  std::int32_t FHoveredTab = -1;
  bool FMetricsValid = false, FBufferValid = false, FInternalUpdating = false;
  std::int32_t FUpdateCount = 0;
  std::int32_t FTabIndex = -1;
  bool FHintShown = false;
  T2DIntCoord FHintOrigin;
  int FLayoutCount = 0, FBufferCount = 0;
  TRibbonFocusKind FFocusKind = TRibbonFocusKind::None;
  QPointer<TRibbonBaseItem> FFocusItem;
};

// When the keyboard goes to the ribbon from anywhere in its window: F10
// (without modifiers), and Alt pressed and released with no other key or
// button between while the window's menu bar is hidden (with a menu bar,
// Alt belongs to the menus).
class TRibbonKeyTrigger {
 public:
  enum class TKey : std::uint8_t { F10, Alt, Other };
  // True when this press hands the keyboard to the ribbon.
  bool Press(TKey Key, bool Modifiers);
  // True when this release hands the keyboard to the ribbon.
  bool Release(TKey Key, bool MenuBarHidden);
  // A mouse press or a focus change in between cancels a pending Alt.
  void Cancel() { FAltAlone = false; }

 private:
  bool FAltAlone = false;
};
