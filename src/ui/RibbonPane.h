#pragma once
// A captioned group of items on a ribbon tab: lays its items out in columns
// of up to three rows, tells the tab how wide it must be, shrinks or grows
// its items one step at a time so the tab can fit its panes, paints itself
// and its items into the ribbon's back buffer and routes the mouse to the
// item under the pointer.
#include <cstdint>
#include <memory>

#include "ui/RibbonBaseItem.h"

struct TRibbonPaneItemsLayout {
  T2DIntRectArray Rects;  // per item, relative to the items area's top left
  std::int32_t Width = 0;  // the largest right coordinate
};

using TPriorityValue = std::uint16_t;

// Text cut to MaxWidth with "..." at its end (the whole text when it fits;
// as much of the dots as fit when nothing else does).
std::u16string EndEllipsis(const std::u16string& Text, std::int32_t MaxWidth, const TTextFont& Font,
                           const ITextMeasurer& Measurer);

class TRibbonPane : public TRibbonComponent {
 public:
  explicit TRibbonPane(QObject* Owner = nullptr);
  ~TRibbonPane() override;
  std::string ClassName() const override { return "TRibbonPane"; }

  TRibbonItems& Items() { return *FItems; }
  const TRibbonItems& Items() const { return *FItems; }

  // True with the visible flag and at least one visible item that is not a
  // spacer.
  bool GetVisible() const;
  void SetVisible(bool Value);
  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& Value);
  const QString& Hint() const { return FHint; }
  void SetHint(const QString& Value) { FHint = Value; }
  std::int32_t HelpContext() const { return FHelpContext; }
  void SetHelpContext(std::int32_t Value);
  TPriorityValue Priority() const { return FPriority; }
  void SetPriority(TPriorityValue Value);
  void SetDispatch(TRibbonBaseToolbarDispatch* Value);
  void SetAppearance(TRibbonAppearance* Value);
  void SetImages(TRibbonImageList* Value);
  TRibbonBaseToolbarDispatch* Dispatch() const { return FDispatch; }
  TRibbonAppearance* Appearance() const { return FAppearance; }

  std::int32_t GetPixelsPerInch() const { return FDispatch ? FDispatch->GetPixelsPerInch() : 96; }
  // -1 without dispatch, appearance or text measurer.
  std::int32_t GetWidth() const;
  void CalcItemsLayout(TRibbonPaneItemsLayout& Layout) const;
  void SetRect(const T2DIntRect& Rect);
  const T2DIntRect& Rect() const { return FRect; }
  void Draw(QImage& Bitmap, const T2DIntRect& ClipRect) const;
  std::int32_t ItemAtPoint(std::int32_t X, std::int32_t Y) const;
  TRibbonComponent* ItemAt(const T2DIntCoord& Point) override;
  T2DIntRect GetCaptionRect() const;
  T2DIntRect GetHelpButtonRect() const;
  bool HasHelpButton() const;
  // The text the caption shows (cut with an ellipsis when too wide); empty
  // without measurer.
  std::u16string ShownCaption() const;

  bool CanShrink() const;
  bool Shrink(TRibbonBaseItem*& Item, TRibbonItemState& PreviousState);
  bool CanGrow() const;
  bool Grow(TRibbonBaseItem*& Item, TRibbonItemState& PreviousState);

  void MouseMove(std::uint32_t Shift, std::int32_t X, std::int32_t Y);
  void MouseDown(TRibbonMouseButton Button, std::uint32_t Shift, std::int32_t X, std::int32_t Y);
  void MouseUp(TRibbonMouseButton Button, std::uint32_t Shift, std::int32_t X, std::int32_t Y);
  void MouseLeave();
  void RemoveItem(TRibbonComponent* Item) { FItems->Remove(Item); }
  void ClosePopups(TRibbonComponent* Except) override;
  bool Hot() const { return FHot; }

  // Kind of element under the pointer or holding the capture.
  enum class TElementKind : std::uint8_t { None, Pane, Item };
  struct TElement {
    TElementKind Kind = TElementKind::None;
    std::int32_t Index = -1;
    bool operator==(const TElement&) const = default;
  };
  const TElement& HoverElement() const { return FHover; }
  const TElement& ActiveElement() const { return FActive; }

 private:
  bool ShrinkStep(bool Apply, TRibbonBaseItem** Item, TRibbonItemState* PreviousState);
  bool GrowStep(bool Apply, TRibbonBaseItem** Item, TRibbonItemState* PreviousState);
  void VisualsChanged() const {
    if (FDispatch) FDispatch->NotifyVisualsChanged();
  }
  bool FHot = false;
  TElement FHover, FActive;
  QString FCaption, FHint;
  std::int32_t FHelpContext = 0;
  T2DIntRect FRect{0, 0, -1, -1};
  TRibbonBaseToolbarDispatch* FDispatch = nullptr;
  TRibbonAppearance* FAppearance = nullptr;
  TRibbonImageList* FImages = nullptr;
  bool FVisible = true;
  std::unique_ptr<TRibbonItems> FItems;
  TPriorityValue FPriority = 0;
};

// A tab's panes: wires each pane it takes and reports additions and removals.
class TRibbonPanes : public TRibbonCollection {
 public:
  using TRibbonCollection::TRibbonCollection;
  TRibbonPane* Items(std::int32_t Index) const { return static_cast<TRibbonPane*>(Item(Index)); }
  void SetDispatch(TRibbonBaseToolbarDispatch* Value);
  void SetAppearance(TRibbonAppearance* Value);
  void SetImages(TRibbonImageList* Value);

 protected:
  void Notify(TRibbonComponent* Item, TOperation Operation) override;
  void Update() override;

 private:
  TRibbonBaseToolbarDispatch* FDispatch = nullptr;
  TRibbonAppearance* FAppearance = nullptr;
  TRibbonImageList* FImages = nullptr;
};
