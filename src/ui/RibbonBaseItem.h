#pragma once
// What every item of a pane has: visibility, the size state it is shown in
// and the states it may take, alignment, its rectangle, and the three
// references (dispatch, appearance, images) through which it reaches the
// ribbon. Items lay out and paint headless: they measure with the dispatch's
// text measurer and paint into the ribbon's QImage back buffer.
#include <cstdint>
#include <vector>

#include <QImage>

#include "ui/RibbonComponents.h"

class TRibbonImageList;

enum class TRibbonItemState : std::uint8_t { isCollapsed, isNormal, isLarge };
// A set of states, bit n for state n.
using TRibbonItemStates = std::uint8_t;
constexpr TRibbonItemStates StateBit(TRibbonItemState S) { return static_cast<TRibbonItemStates>(1u << static_cast<unsigned>(S)); }
constexpr bool HasState(TRibbonItemStates Set, TRibbonItemState S) { return (Set & StateBit(S)) != 0; }

enum class TRibbonItemTableBehaviour : std::uint8_t { TbBeginsRow, TbBeginsColumn, TbContinuesRow };
enum class TRibbonItemGroupBehaviour : std::uint8_t { GbSingleItem, GbBeginsGroup, GbContinuesGroup, GbEndsGroup };
enum class TRibbonAlignment : std::uint8_t { riLeft, riRight, riClient };

// Mouse buttons and shift bits as the pane hands them on.
enum class TRibbonMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };
enum : std::uint32_t { ssRibbonLeft = 1u << 0, ssRibbonRight = 1u << 1, ssRibbonMiddle = 1u << 2 };

class TRibbonBaseItem : public TRibbonComponent {
 public:
  explicit TRibbonBaseItem(QObject* Owner = nullptr);
  // Call after construction: the state and allowed states follow the class's
  // default state, which a constructor cannot ask of its descendant.
  void InitState();
  std::string ClassName() const override { return "TRibbonBaseItem"; }

  virtual TRibbonItemState GetDefaultState() const { return TRibbonItemState::isNormal; }
  virtual bool TakesWholeColumn() const { return false; }
  virtual bool IsPopupActive() const { return false; }
  // Spacers do not make a pane visible; small and large buttons widen to
  // their column neighbours.
  virtual bool IsSpacer() const { return false; }
  virtual bool IsSmallOrLargeButton() const { return false; }
  virtual void SetRect(const T2DIntRect&) {}
  virtual void SetState(TRibbonItemState Value);
  virtual void SetDispatch(TRibbonBaseToolbarDispatch* Value) { FDispatch = Value; }
  virtual void SetVisible(bool Value);
  virtual void SetEnabled(bool Value);
  virtual void SetItemRect(const T2DIntRect& Rect) { FItemRect = Rect; }
  virtual void SetImages(TRibbonImageList* Value) { FImages = Value; }
  virtual void MarkUsedImages(const TRibbonImageList*, std::vector<bool>&) const {}
  virtual void MouseLeave() = 0;
  virtual void MouseDown(TRibbonMouseButton Button, std::uint32_t Shift, std::int32_t X, std::int32_t Y) = 0;
  virtual void MouseMove(std::uint32_t Shift, std::int32_t X, std::int32_t Y) = 0;
  virtual void MouseUp(TRibbonMouseButton Button, std::uint32_t Shift, std::int32_t X, std::int32_t Y) = 0;
  virtual std::int32_t GetWidth() = 0;
  virtual TRibbonItemTableBehaviour GetTableBehaviour() const = 0;
  virtual TRibbonItemGroupBehaviour GetGroupBehaviour() const = 0;
  virtual void Draw(QImage& Bitmap, const T2DIntRect& ClipRect) = 0;
  void ClosePopups(TRibbonComponent*) override {}

  void SetAllowedStates(TRibbonItemStates Value);
  void SetAlign(TRibbonAlignment Value);
  void SetAppearance(TRibbonAppearance* Value);
  // Sets the state without notice (the pane's fitting steps).
  void SetStateDirect(TRibbonItemState Value) { FCurrentState = Value; }

  TRibbonItemState CurrentState() const { return FCurrentState; }
  TRibbonItemStates AllowedStates() const { return FAllowedStates; }
  TRibbonAlignment Align() const { return FAlign; }
  bool Visible() const { return FVisible; }
  bool Enabled() const { return FEnabled; }
  const T2DIntRect& ItemRect() const { return FItemRect; }
  TRibbonBaseToolbarDispatch* Dispatch() const { return FDispatch; }
  TRibbonAppearance* Appearance() const { return FAppearance; }
  TRibbonImageList* Images() const { return FImages; }
  // The resolution the ribbon lays out in; 96 without a dispatch.
  std::int32_t GetPixelsPerInch() const;
  TRibbonMetrics Metrics() const { return TRibbonMetrics::Make(96, GetPixelsPerInch()); }

 protected:
  void MetricsChanged() const {
    if (FDispatch) FDispatch->NotifyMetricsChanged();
  }
  void VisualsChanged() const {
    if (FDispatch) FDispatch->NotifyVisualsChanged();
  }
  T2DIntRect FItemRect{0, 0, -1, -1};
  TRibbonAlignment FAlign = TRibbonAlignment::riLeft;
  TRibbonBaseToolbarDispatch* FDispatch = nullptr;
  TRibbonAppearance* FAppearance = nullptr;
  TRibbonImageList* FImages = nullptr;
  bool FVisible = true;
  bool FEnabled = true;
  TRibbonItemState FCurrentState = TRibbonItemState::isNormal;
  TRibbonItemStates FAllowedStates = StateBit(TRibbonItemState::isCollapsed) | StateBit(TRibbonItemState::isNormal);
};

// A pane's items: hands the pane's dispatch, appearance and images to each
// item it takes and reports every addition or removal as an items notice.
class TRibbonItems : public TRibbonCollection {
 public:
  using TRibbonCollection::TRibbonCollection;
  TRibbonBaseItem* Items(std::int32_t Index) const { return static_cast<TRibbonBaseItem*>(Item(Index)); }
  void SetDispatch(TRibbonBaseToolbarDispatch* Value);
  void SetAppearance(TRibbonAppearance* Value);
  void SetImages(TRibbonImageList* Value);
  TRibbonBaseToolbarDispatch* Dispatch() const { return FDispatch; }

 protected:
  void Notify(TRibbonComponent* Item, TOperation Operation) override;
  void Update() override;

 private:
  TRibbonBaseToolbarDispatch* FDispatch = nullptr;
  TRibbonAppearance* FAppearance = nullptr;
  TRibbonImageList* FImages = nullptr;
};
