#pragma once
// The ribbon gallery: a strip of picture cells (captions, an icon and a
// state icon over each) in the ribbon and a drop part that opens a grid of
// all entries grouped under category bands. Grouping, the strip's first
// entry, the columns growing with the entries, cell and icon rectangles and
// the drop-down's columns, rows, cut and scrolling are all headless; the
// widgets half only shows the drop-down in a pop-up.
//
// A picture list with a side of 0 (or cells that would come out 0 wide)
// makes a gallery without pictures: nothing divides by those sizes.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ui/RibbonButtons.h"
#include "ui/RibbonPopup.h"

class TRibbonGalleryItems;
class TRibbonCustomGallery;

enum class TRibbonGalleryItemType : std::uint8_t { riRegular, riCategory };

class TRibbonGalleryItem {
 public:
  explicit TRibbonGalleryItem(TRibbonGalleryItems* Collection) : FCollection(Collection) {}
  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& Value);
  std::int32_t ImageIndex() const { return FImageIndex; }
  void SetImageIndex(std::int32_t Value);
  std::int32_t IconIndex() const { return FIconIndex; }
  void SetIconIndex(std::int32_t Value);
  std::int32_t StateIndex() const { return FStateIndex; }
  void SetStateIndex(std::int32_t Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  TRibbonGalleryItemType ItemType() const { return FItemType; }
  void SetItemType(TRibbonGalleryItemType Value);
  // Copies everything but the events.
  void Assign(const TRibbonGalleryItem& Source);
  QString GetDisplayName() const;
  std::int32_t Index() const;
  QString Hint;
  std::int32_t Tag = 0;
  void* Data = nullptr;  // the user's reference, not owned
  std::function<void(TRibbonGalleryItem*)> OnClick, OnIconClick, OnStateClick;

 private:
  void Changed();
  TRibbonGalleryItems* FCollection;
  QString FCaption;
  std::int32_t FImageIndex = -1, FIconIndex = -1, FStateIndex = -1;
  bool FEnabled = true, FVisible = true;
  TRibbonGalleryItemType FItemType = TRibbonGalleryItemType::riRegular;
};

// A category: its caption and its visible entries in display order.
struct TGalleryCategory {
  QString Caption;
  std::vector<TRibbonGalleryItem*> Items;
  std::int32_t Count() const { return static_cast<std::int32_t>(Items.size()); }
  std::int32_t IndexOf(const TRibbonGalleryItem* Entry) const;
  // The first entry the strip shows for a selection with Columns columns:
  // the selection's row start, pulled back so the last row is full.
  std::int32_t FirstVisibleIndex(const TRibbonGalleryItem* Selected, std::int32_t Columns) const;
};
using TGalleryCategories = std::vector<TGalleryCategory>;

class TRibbonGalleryItems {
 public:
  explicit TRibbonGalleryItems(TRibbonCustomGallery* Gallery) : FGallery(Gallery) {}
  std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
  TRibbonGalleryItem* Items(std::int32_t Index) const;
  TRibbonGalleryItem* Add();
  // Deletes an entry; when it was selected, the next visible entry (else
  // the one before, else none) is selected.
  void Delete(std::int32_t Index);
  void Clear();
  std::int32_t IndexOf(const TRibbonGalleryItem* Item) const;
  // The visible regular entries.
  std::int32_t VisibleCount() const;
  // Visible entries grouped: under their category items when
  // WithCategories, else one group of all; empty groups dropped.
  void GetCategories(TGalleryCategories& Categories, bool WithCategories) const;
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  TRibbonBaseToolbarDispatch* Dispatch() const { return FDispatch; }
  void SetDispatch(TRibbonBaseToolbarDispatch* Value) { FDispatch = Value; }
  TRibbonCustomGallery* Gallery() const { return FGallery; }

 private:
  friend class TRibbonGalleryItem;
  void Changed();
  TRibbonCustomGallery* FGallery;
  TRibbonBaseToolbarDispatch* FDispatch = nullptr;
  std::vector<std::unique_ptr<TRibbonGalleryItem>> FItems;
  std::int32_t FUpdateCount = 0;
};

// The drop-down's grid: columns, rows, full and visible height, width and
// scrolling.
struct TRibbonGalleryDropdownGeometry {
  std::int32_t Columns = 1, Rows = 0;
  std::int32_t TotalHeight = 0, Height = 0, Width = 0;
  bool ScrollVisible = false;
  std::int32_t ScrollMax = 0, SmallStep = 8, LargeStep = 16;
};
// CategoryCounts: the entries of each category; cells CellWidth x
// CellHeight with Spacing between; HeaderHeight per category (0 for one);
// the drop-down opens at screen row Y on a screen of ScreenTop and
// ScreenHeight.
TRibbonGalleryDropdownGeometry RibbonGalleryDropdownGeometry(const std::vector<std::int32_t>& CategoryCounts,
                                                             std::int32_t DropDownColumns, std::int32_t CellWidth,
                                                             std::int32_t CellHeight, std::int32_t Spacing,
                                                             std::int32_t HeaderHeight, std::int32_t Y,
                                                             std::int32_t ScreenTop, std::int32_t ScreenHeight,
                                                             std::int32_t ScrollBarWidth, std::int32_t PixelsPerInch);

// The grid of an open gallery: cells under category bands, scrolling, the
// keyboard's current entry.
class TRibbonGalleryDropdown final : public IRibbonPopupView {
 public:
  explicit TRibbonGalleryDropdown(TRibbonCustomGallery& Gallery) : FGallery(Gallery) {}
  TGalleryCategories Categories;
  std::int32_t HeaderHeight = 0, CellWidth = 1, CellHeight = 1, ImageWidth = 0, ImageHeight = 0;
  // The entry the keyboard is on (null: none yet).
  TRibbonGalleryItem* Current = nullptr;
  bool Enabled = true;

  std::int32_t ColumnCount() const;
  // The cell of Col, Row under a category starting at Y0 (client, scrolled).
  T2DIntRect CellRect(std::int32_t Col, std::int32_t Row, std::int32_t Y0) const;
  // Every entry's cell as laid out for painting.
  struct TCell {
    TRibbonGalleryItem* Item;
    T2DIntRect Rect;
  };
  std::vector<TCell> Cells() const;
  // The header bands (client rectangles), one per category when shown.
  std::vector<T2DIntRect> HeaderRects() const;

  void Paint(QImage& Picture) override;
  void MouseDown(bool LeftButton, std::int32_t X, std::int32_t Y) override;
  void MouseMove(std::int32_t, std::int32_t) override {}
  void MouseWheel(std::int32_t Delta, std::int32_t X, std::int32_t Y) override;
  bool Key(TRibbonPopupKey Key) override;
  // The grid reflows into the new width; the scroll bar shows when the
  // cells are taller than the window.
  void Resize(std::int32_t Width, std::int32_t Height, std::int32_t ScrollBarWidth) override;
  // The height of all bands and cells, unscrolled.
  std::int32_t ContentHeight() const;

 private:
  void ShowCell(const T2DIntRect& Rect);
  TRibbonCustomGallery& FGallery;
};

class TRibbonCustomGallery : public TRibbonBaseButton {
 public:
  explicit TRibbonCustomGallery(QObject* Owner = nullptr);
  ~TRibbonCustomGallery() override;
  std::string ClassName() const override { return "TRibbonGallery"; }
  QString GetDefaultCaption() const override { return QStringLiteral("Gallery"); }
  TRibbonItemState GetDefaultState() const override { return TRibbonItemState::isLarge; }
  bool TakesWholeColumn() const override { return true; }

  TRibbonGalleryItems& Items() { return *FItems; }
  const TRibbonGalleryItems& Items() const { return *FItems; }
  const TRibbonImageList* GalleryImages() const { return FGalleryImages; }
  void SetGalleryImages(const TRibbonImageList* Value);
  std::int32_t ItemIndex() const { return FItemIndex; }
  void SetItemIndex(std::int32_t Value);
  void SetItemIndexAndNotify(std::int32_t Value);
  TRibbonGalleryItem* GetSelectedItem() const;
  void SetSelectedItem(TRibbonGalleryItem* Entry);
  std::int32_t MinCols() const { return FMinCols; }
  void SetMinCols(std::int32_t Value);
  // The stored value, or, when that is not below the entries, the larger
  // of MinCols and the visible entries.
  std::int32_t GetMaxCols() const;
  std::int32_t StoredMaxCols() const { return FMaxCols; }
  void SetMaxCols(std::int32_t Value);
  std::int32_t Columns() const { return FColumns; }
  void SetColumns(std::int32_t Value);
  void SetColumnCount(std::int32_t Value) { FColumns = Value; }
  std::int32_t DropDownColumns() const { return FDropDownColumns; }
  void SetDropDownColumns(std::int32_t Value) { FDropDownColumns = Value <= 0 ? 1 : Value; }
  std::int32_t IconSize() const { return FIconSize; }
  void SetIconSize(std::int32_t Value);
  std::int32_t IconSizeDroppedDown = 24;
  bool HideSelection = false;
  bool ShowCaptions() const { return FShowCaptions; }
  void SetShowCaptions(bool Value);
  void SetTableBehaviour(TRibbonItemTableBehaviour) { MetricsChanged(); }
  void SetGroupBehaviour(TRibbonItemGroupBehaviour Value);

  // Strip cells: W x H pictures with C caption pixels below.
  void InRibbonCellSize(std::int32_t& W, std::int32_t& H, std::int32_t& C) const;
  void GridSize(std::int32_t& Columns, std::int32_t& Rows) const;
  T2DIntRect CellRect(std::int32_t Row, std::int32_t Col) const;
  void DropDownCellSize(std::int32_t& CW, std::int32_t& CH, std::int32_t& IW, std::int32_t& IH) const;
  std::int32_t HeaderHeight(std::int32_t Categories) const;
  T2DIntRect IconRect(const T2DIntRect& Cell, std::int32_t Size) const;
  T2DIntRect StateRect(const T2DIntRect& Cell, std::int32_t Size) const;
  bool HasDropDown() const;
  // Whether the gallery has usable pictures (a list with both sides above 0).
  bool HasPictures() const;
  // The strip's entries and where they are drawn.
  std::vector<TRibbonGalleryDropdown::TCell> StripCells() const;

  void DropDown();
  void CloseUp();
  bool IsPopupActive() const override { return FPopup && FPopup->IsOpen(); }
  TRibbonGalleryDropdown* DropDownForm() const { return FView.get(); }
  IRibbonPopup* Popup() const { return FPopup.get(); }
  const TRibbonGalleryDropdownGeometry& LastGeometry() const { return FGeometry; }
  TTextFont SmallFont(std::int32_t Percent) const;

  std::function<void(TRibbonCustomGallery*)> OnChange;

  void SetDispatch(TRibbonBaseToolbarDispatch* Value) override;
  void ClosePopups(TRibbonComponent* Except) override;
  void MouseDown(TRibbonMouseButton Button, std::uint32_t Shift, std::int32_t X, std::int32_t Y) override;
  std::int32_t GetWidth() override;
  TRibbonItemTableBehaviour GetTableBehaviour() const override { return TRibbonItemTableBehaviour::TbBeginsColumn; }
  TRibbonItemGroupBehaviour GetGroupBehaviour() const override { return FGroupBehaviour; }
  void Draw(QImage& Bitmap, const T2DIntRect& ClipRect) override;
  T2DIntCoord PressPoint(bool Dropdown) const override;
  void SetRect(const T2DIntRect&) override {}

 protected:
  void UpdateRects() override;
  T2DIntCoord GetDropdownPoint() const override { return {FButtonRect.Left, FButtonRect.Top}; }
  void DoClick() override {}

 private:
  friend class TRibbonGalleryItems;
  friend class TRibbonGalleryDropdown;
  void CalcRects(T2DIntRect& Button, T2DIntRect& Drop) const;
  void DrawCell(QImage& Bitmap, const TRibbonGalleryItem& Entry, const T2DIntRect& Cell, std::int32_t C,
                std::int32_t H, const T2DIntRect& Clip, bool Selected, std::int32_t IconSize, bool Strip);
  void PickFromDropdown(TRibbonGalleryItem* Entry);
  std::unique_ptr<TRibbonGalleryItems> FItems;
  const TRibbonImageList* FGalleryImages = nullptr;
  std::int32_t FItemIndex = -1;
  std::int32_t FMinCols = 1, FMaxCols = 3, FColumns = 1, FDropDownColumns = 3, FIconSize = 20;
  bool FShowCaptions = true;
  TRibbonItemGroupBehaviour FGroupBehaviour = TRibbonItemGroupBehaviour::GbSingleItem;
  std::unique_ptr<TRibbonGalleryDropdown> FView;
  std::unique_ptr<IRibbonPopup> FPopup;
  TRibbonGalleryDropdownGeometry FGeometry;
};

class TRibbonGallery final : public TRibbonCustomGallery {
 public:
  using TRibbonCustomGallery::TRibbonCustomGallery;
};
