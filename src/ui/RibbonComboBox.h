#pragma once
// The ribbon combo box: a caption and a box with the selected entry's text
// (and up to two small images before it); a press on the box opens the
// list below it, a press in an editable box edits the entry in place, a
// press on the entry's image calls OnImageClick (the layer box switches a
// layer's visibility there). The list (TRibbonComboDropDown) decides rows,
// scrolling, hover, keys and painting headless; the widgets half only
// shows it in a pop-up.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ui/RibbonButtons.h"
#include "ui/RibbonPopup.h"

class TRibbonComboItems;
class TRibbonCustomComboBox;

class TRibbonComboBoxItem {
 public:
  explicit TRibbonComboBoxItem(TRibbonComboItems* Collection) : FCollection(Collection) {}
  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& Value);
  std::int32_t ImageIndex() const { return FImageIndex; }
  void SetImageIndex(std::int32_t Value);
  std::int32_t StateIndex() const { return FStateIndex; }
  void SetStateIndex(std::int32_t Value);
  // Copies caption, images, data and tag.
  void Assign(const TRibbonComboBoxItem& Source);
  QString GetDisplayName() const;
  std::int32_t Index() const;
  const TRibbonImageList* GetIcons() const;
  // The user's reference (not owned) and value.
  void* Data = nullptr;
  std::int32_t Tag = 0;

 private:
  friend class TRibbonComboItems;
  void Changed();
  TRibbonComboItems* FCollection;
  QString FCaption;
  std::int32_t FImageIndex = -1, FStateIndex = -1;
};

class TRibbonComboItems {
 public:
  explicit TRibbonComboItems(TRibbonCustomComboBox* Combo) : FCombo(Combo) {}
  std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
  // Null outside 0 .. Count - 1.
  TRibbonComboBoxItem* Items(std::int32_t Index) const;
  TRibbonComboBoxItem* Add();
  // A new entry with that caption, without notice (fill, then set the index).
  TRibbonComboBoxItem* AddItem(const QString& Caption);
  void Delete(std::int32_t Index);
  void Clear();
  void Assign(const TRibbonComboItems& Source);
  std::int32_t IndexOf(const TRibbonComboBoxItem* Item) const;
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  bool Updating() const { return FUpdateCount > 0; }
  TRibbonBaseToolbarDispatch* Dispatch() const { return FDispatch; }
  void SetDispatch(TRibbonBaseToolbarDispatch* Value) { FDispatch = Value; }
  TRibbonCustomComboBox* ComboBox() const { return FCombo; }

 private:
  friend class TRibbonComboBoxItem;
  void Changed();
  TRibbonCustomComboBox* FCombo;
  TRibbonBaseToolbarDispatch* FDispatch = nullptr;
  std::vector<std::unique_ptr<TRibbonComboBoxItem>> FItems;
  std::int32_t FUpdateCount = 0;
};

// The geometry of the open list, from the box's place and the room below it.
struct TRibbonComboListGeometry {
  std::int32_t Rows = 1;
  std::int32_t RowHeight = 1;
  bool ScrollVisible = false;
  std::int32_t ScrollMax = 0, ScrollPos = 0;
  std::int32_t Width = 0, Height = 0;
};
// Count entries at RowHeight, at most DropDownCount rows (0 or less: no
// limit), in Room pixels (below 10: ScreenHeight) below BoxBottom, at
// least two rows when cut; ContentWidth is the widest entry with its
// images, BoxWidth the box's, ScrollBarWidth the scroll bar's.
TRibbonComboListGeometry RibbonComboListGeometry(std::int32_t Count, std::int32_t DropDownCount,
                                                 std::int32_t RowHeight, std::int32_t BoxBottom, std::int32_t Room,
                                                 std::int32_t ScreenHeight, std::int32_t ItemIndex,
                                                 std::int32_t ContentWidth, std::int32_t BoxWidth,
                                                 std::int32_t ScrollBarWidth);

// The list of an open combo box: rows, hover, scroll position and keys.
class TRibbonComboDropDown final : public IRibbonPopupView {
 public:
  explicit TRibbonComboDropDown(TRibbonCustomComboBox& Combo) : FCombo(Combo) {}
  std::int32_t RowHeight() const;
  // The row under a client y, -1 above the first; may lie past the last.
  std::int32_t RowAt(std::int32_t Y) const;
  std::int32_t HoverIndex = -1;
  bool Enabled = true;

  void Paint(QImage& Picture) override;
  void MouseDown(bool LeftButton, std::int32_t X, std::int32_t Y) override;
  void MouseMove(std::int32_t X, std::int32_t Y) override;
  void MouseWheel(std::int32_t Delta, std::int32_t X, std::int32_t Y) override;
  bool Key(TRibbonPopupKey Key) override;
  // Scrolls so that the hovered row shows.
  void ShowRow(std::int32_t Row);

 private:
  TTextFont Font() const;
  TRibbonCustomComboBox& FCombo;
  std::int32_t FMouseY = -1;
};

class TRibbonCustomComboBox : public TRibbonBaseButton {
 public:
  explicit TRibbonCustomComboBox(QObject* Owner = nullptr);
  ~TRibbonCustomComboBox() override;
  std::string ClassName() const override { return "TRibbonComboBox"; }
  QString GetDefaultCaption() const override { return QStringLiteral("ComboBox"); }

  TRibbonComboItems& Items() { return *FItems; }
  const TRibbonComboItems& Items() const { return *FItems; }
  // Assigns the entries; an index beyond the last becomes the last, silently.
  void SetItems(const TRibbonComboItems& Value);
  std::int32_t ItemIndex() const { return FItemIndex; }
  // Silent: refused below -1, beyond the last entry (unless Loading) and
  // when unchanged; a real index clears Text; repaints.
  void SetItemIndex(std::int32_t Value);
  // The published setter: SetItemIndex, then OnChange (or the action) only
  // when the index really changed.
  void SetItemIndexAndNotify(std::int32_t Value);
  TRibbonComboBoxItem* SelectedItem() const { return FItems->Items(FItemIndex); }
  bool Loading = false;
  std::int32_t DropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(std::int32_t Value) { FDropDownCount = Value; }
  std::int32_t Width() const { return FWidth; }
  void SetWidth(std::int32_t Value);
  const TRibbonImageList* Icons() const { return FIcons; }
  void SetIcons(const TRibbonImageList* Value);
  const QString& Text() const { return FText; }
  void SetText(const QString& Value);
  bool Editable() const { return FEditable; }
  void SetEditable(bool Value) { FEditable = Value; }
  TRibbonItemTableBehaviour TableBehaviour() const { return FTableBehaviour; }
  void SetTableBehaviour(TRibbonItemTableBehaviour Value);
  TRibbonItemGroupBehaviour GroupBehaviourValue() const { return FGroupBehaviour; }
  void SetGroupBehaviour(TRibbonItemGroupBehaviour Value);

  // The text shown: the selected entry's caption, else Text, one line.
  QString GetDisplayText() const;
  bool HasImages() const;
  bool HasStateImages() const;
  std::int32_t GetIconSize() const;
  bool IsEditing() const;
  bool IsPopupActive() const override;
  bool IsDroppedDown() const { return FPopup && FPopup->IsOpen(); }
  const T2DIntRect& CaptionRect() const { return FCaptionRect; }
  const T2DIntRect& BoxRect() const { return FBoxRect; }
  // The caption as drawn (cut with an ellipsis when collapsed).
  std::u16string DrawnCaption() const;
  // The rectangles at the origin (empty without dispatch, appearance or measurer).
  void CalcPartRects(T2DIntRect& Caption, T2DIntRect& Box) const;
  // The width of the drop button.
  std::int32_t DropButtonWidth() const;

  // Opens the list below the box (OnBeforeDropDown first).
  void DropDown();
  void CloseUp();
  void SetEditMode(bool Value);
  TRibbonComboDropDown* DropDownForm() const { return FView.get(); }
  IRibbonPopup* Popup() const { return FPopup.get(); }
  // The geometry the last opening used.
  const TRibbonComboListGeometry& LastGeometry() const { return FGeometry; }

  std::function<void(TRibbonCustomComboBox*)> OnChange, OnBeforeDropDown;
  std::function<void(TRibbonCustomComboBox*, TRibbonComboBoxItem*)> OnImageClick;
  std::function<void(TRibbonCustomComboBox*, TRibbonComboBoxItem*, const QString&)> OnChangeText;

  void ClosePopups(TRibbonComponent* Except) override;
  void SetDispatch(TRibbonBaseToolbarDispatch* Value) override;
  void SetRect(const T2DIntRect& Rect) override;
  void MouseDown(TRibbonMouseButton Button, std::uint32_t Shift, std::int32_t X, std::int32_t Y) override;
  std::int32_t GetWidth() override;
  TRibbonItemTableBehaviour GetTableBehaviour() const override { return FTableBehaviour; }
  TRibbonItemGroupBehaviour GetGroupBehaviour() const override { return FGroupBehaviour; }
  void Draw(QImage& Bitmap, const T2DIntRect& ClipRect) override;
  T2DIntCoord PressPoint(bool Dropdown) const override;
  // Editable with a selected entry: Tab from a ribbon edit reaches it.
  bool CanStartEditing() const override;
  void StartEditing() override { SetEditMode(true); }

 protected:
  void UpdateRects() override;
  T2DIntCoord GetDropdownPoint() const override { return {FBoxRect.Left, FBoxRect.Bottom + 1}; }
  void DoClick() override {}

 private:
  friend class TRibbonComboItems;
  friend class TRibbonComboDropDown;
  void PickRow(std::int32_t Row);
  std::unique_ptr<TRibbonComboItems> FItems;
  std::int32_t FItemIndex = -1;
  std::int32_t FDropDownCount = 0;
  std::int32_t FWidth = 50;
  const TRibbonImageList* FIcons = nullptr;
  QString FText;
  bool FEditable = false;
  TRibbonItemTableBehaviour FTableBehaviour = TRibbonItemTableBehaviour::TbBeginsRow;
  TRibbonItemGroupBehaviour FGroupBehaviour = TRibbonItemGroupBehaviour::GbSingleItem;
  T2DIntRect FCaptionRect{0, 0, -1, -1}, FBoxRect{0, 0, -1, -1};
  std::unique_ptr<TRibbonComboDropDown> FView;
  std::unique_ptr<IRibbonPopup> FPopup;
  std::unique_ptr<IRibbonInlineEdit> FEdit;
  TRibbonComboListGeometry FGeometry;
};

class TRibbonComboBox final : public TRibbonCustomComboBox {
 public:
  using TRibbonCustomComboBox::TRibbonCustomComboBox;
};
