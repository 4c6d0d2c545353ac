#pragma once
// The ribbon's buttons: the base button's mouse state machine (hover and
// press of the button part and the drop-down part, a click only on release
// over the pressed part), toggles with radio groups, the small and large
// buttons' measuring, placing and painting, spacers, the four-colour style
// override, and the link that binds a button to a command's QAction.
#include <cstdint>
#include <functional>
#include <memory>

#include <QAction>
#include <QMetaObject>
#include <QPointer>

#include "ui/RibbonBaseItem.h"
#include "ui/RibbonHint.h"

class QAction;
class TRibbonStyleOverride;

// The binding of a button to a QAction: the action's "changed" signal
// copies its state into the button; destroying the link cuts it. The
// action's "ImageName" and "HelpContext" properties carry the command's
// image and help topic.
class TRibbonButtonActionLink {
 public:
  TRibbonButtonActionLink() = default;
  ~TRibbonButtonActionLink();
  TRibbonButtonActionLink(const TRibbonButtonActionLink&) = delete;
  TRibbonButtonActionLink& operator=(const TRibbonButtonActionLink&) = delete;
  QPointer<QAction> Action;
  QMetaObject::Connection Changed;
};

// What a button opens from its drop-down part; the widgets half implements
// it with a QMenu painted in the ribbon's colours.
class IRibbonDropdownMenu {
 public:
  virtual ~IRibbonDropdownMenu() = default;
  virtual std::int32_t ItemCount() const = 0;
  // Shows the menu at a screen point and returns when it closed.
  virtual void Popup(const T2DIntCoord& ScreenPoint) = 0;
};

enum class TRibbonButtonKind : std::uint8_t { BkButton, BkButtonDropdown, BkDropdown, BkToggle };
enum class TRibbonButtonPart : std::uint8_t { None, Button, Dropdown };
enum class TRibbonButtonState : std::uint8_t { Idle, ButtonHot, ButtonPressed, DropdownHot, DropdownPressed };
enum class TSpacerLineType : std::uint8_t { ltNone, ltLeft, ltMiddle, ltRight };

class TRibbonBaseButton : public TRibbonBaseItem {
 public:
  explicit TRibbonBaseButton(QObject* Owner = nullptr);
  ~TRibbonBaseButton() override;
  std::string ClassName() const override { return "TRibbonBaseButton"; }

  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& Value);
  std::int32_t ImageIndex() const { return FImageIndex; }
  void SetImageIndex(std::int32_t Value);
  TRibbonButtonKind ButtonKind() const { return FButtonKind; }
  void SetButtonKind(TRibbonButtonKind Value);
  bool Checked() const { return FChecked; }
  virtual void SetChecked(bool Value);
  std::int32_t GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(std::int32_t Value);
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value) { FAllowAllUp = Value; }
  const QString& Hint() const { return FHint; }
  void SetHint(const QString& Value) { FHint = Value; }
  std::int32_t HelpContext() const { return FHelpContext; }
  void SetHelpContext(std::int32_t Value) { FHelpContext = Value; }
  // Its own, else its pane's, else the pane's tab's (a tab answers through
  // the "HelpContext" property).
  std::int32_t GetEffectiveHelpContext() const;
  IRibbonDropdownMenu* DropdownMenu() const { return FDropdownMenu; }
  void SetDropdownMenu(IRibbonDropdownMenu* Value);
  bool HasDropdownEntries() const { return FDropdownMenu && FDropdownMenu->ItemCount() > 0; }
  TRibbonStyleOverride* CustomStyle() const { return FCustomStyle; }
  void SetCustomStyle(TRibbonStyleOverride* Value);

  // Binds the button to a command's action (null unbinds): caption, hint,
  // shortcut text, image index, enabled, checked and visible follow the
  // action's changes, a click triggers it.
  void SetAction(QAction* Value);
  QAction* Action() const { return FActionLink ? FActionLink->Action.data() : nullptr; }
  // The bound command's shortcut as the user reads it; empty without one.
  const QString& ShortcutText() const { return FShortcutText; }
  // The hint the ribbon shows over the button: the caption as title, with
  // the shortcut in parentheses, the hint as body, the image and the
  // effective help context. False (nothing to show) when the hint is empty.
  bool GetHintData(THintRectData& Data) const;
  // The name of a command's image (the registry's), resolved to an index by
  // whoever builds the ribbon.
  std::function<std::int32_t(const QString& ImageName)> ImageIndexOf;

  std::function<void()> OnClick;
  std::function<void()> OnPopup;

  TRibbonButtonState ButtonState() const { return FButtonState; }
  const T2DIntRect& ButtonRect() const { return FButtonRect; }
  const T2DIntRect& DropdownRect() const { return FDropdownRect; }

  void SetEnabled(bool Value) override;
  void SetItemRect(const T2DIntRect& Rect) override;
  void SetRect(const T2DIntRect& Rect) override;
  void MarkUsedImages(const TRibbonImageList* List, std::vector<bool>& Used) const override;
  void MouseLeave() override;
  void MouseDown(TRibbonMouseButton Button, std::uint32_t Shift, std::int32_t X, std::int32_t Y) override;
  void MouseMove(std::uint32_t Shift, std::int32_t X, std::int32_t Y) override;
  void MouseUp(TRibbonMouseButton Button, std::uint32_t Shift, std::int32_t X, std::int32_t Y) override;

  // The colours of the current state (checked as given), the override and
  // the disabled grey applied.
  void GetColors(TRibbonElementColors& Colors, bool IsChecked) const;
  virtual std::int32_t GetImageSize() const;
  virtual QString GetDefaultCaption() const { return QStringLiteral("Button"); }
  // Where a press from the keyboard or a screen reader lands: the middle of
  // the button part (or the drop-down part).
  virtual T2DIntCoord PressPoint(bool Dropdown) const;

  // Items typed into (edits, editable combo boxes): whether this one takes
  // the keyboard's Tab walk between them now, and starting its editor.
  virtual bool CanStartEditing() const { return false; }
  virtual void StartEditing() {}
  // A character typed while the ribbon's keyboard is on this item: an edit
  // opens its editor with it; false where typing means nothing.
  virtual bool StartTyping(const QString&) { return false; }
  // The next (or, Backward, the previous) item of this button's tab that
  // can start editing, wrapping round; null when this one is not among them
  // or fewer than two are.
  TRibbonBaseButton* FindNextEditItem(bool Backward = false) const;

 protected:
  virtual void UpdateRects() = 0;
  virtual T2DIntCoord GetDropdownPoint() const = 0;
  virtual bool TakesImageIndexFromAction() const { return false; }
  virtual void DoClick();
  virtual void ActionChange();
  bool AnotherCheckedInGroup() const;
  // Sets FChecked by the group's rules without touching the action; true
  // when the state changed.
  bool ChangeChecked(bool Value);
  bool BoundToCheckableAction() const;
  void UncheckGroup();
  // False when the button was deleted while its menu was open.
  bool OpenDropdown();
  void EndEditingInTab();
  // The same with another exception (null: every item of the tab).
  void EndEditingInTab(TRibbonComponent* Except);
  TRibbonButtonPart PartAt(std::int32_t X, std::int32_t Y) const;
  void SetButtonState(TRibbonButtonState Value);
  TTextFont CaptionTextFont() const;

  TRibbonButtonPart FHoverPart = TRibbonButtonPart::None, FPressedPart = TRibbonButtonPart::None;
  std::int32_t FImageIndex = -1;
  TRibbonStyleOverride* FCustomStyle = nullptr;
  QString FCaption;
  std::unique_ptr<TRibbonButtonActionLink> FActionLink;
  TRibbonButtonState FButtonState = TRibbonButtonState::Idle;
  T2DIntRect FButtonRect{0, 0, 1, 1}, FDropdownRect{0, 0, 1, 1};
  TRibbonButtonKind FButtonKind = TRibbonButtonKind::BkButton;
  bool FChecked = false;
  std::int32_t FGroupIndex = 0;
  bool FAllowAllUp = false;
  QString FHint;
  QString FShortcutText;
  std::int32_t FHelpContext = 0;
  IRibbonDropdownMenu* FDropdownMenu = nullptr;
  friend class TRibbonStyleOverride;
};

class TRibbonSmallButton : public TRibbonBaseButton {
 public:
  explicit TRibbonSmallButton(QObject* Owner = nullptr);
  std::string ClassName() const override { return "TRibbonSmallButton"; }
  std::string GetDefaultNameBase() const override { return "TBtn"; }
  bool IsSmallOrLargeButton() const override { return true; }

  TRibbonItemTableBehaviour TableBehaviour() const { return FTableBehaviour; }
  void SetTableBehaviour(TRibbonItemTableBehaviour Value);
  TRibbonItemGroupBehaviour GroupBehaviour() const { return FGroupBehaviour; }
  void SetGroupBehaviour(TRibbonItemGroupBehaviour Value);
  bool ShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool Value);
  // Kept and repainted; the face is drawn all the same.
  bool HideFrameWhenIdle() const { return FHideFrameWhenIdle; }
  void SetHideFrameWhenIdle(bool Value);
  // A glyph of the button's own, drawn instead of the image list's; the
  // button keeps a copy. Null (or a null image) drops it.
  const QImage* CustomGlyph() const { return FCustomGlyph.get(); }
  void SetCustomGlyph(const QImage* Glyph);

  // Button and drop-down parts at the origin; empty without dispatch,
  // appearance or measurer.
  void CalcButtonRects(T2DIntRect& Button, T2DIntRect& Dropdown);
  std::int32_t GetWidth() override;
  TRibbonItemTableBehaviour GetTableBehaviour() const override;
  TRibbonItemGroupBehaviour GetGroupBehaviour() const override { return FGroupBehaviour; }
  void Draw(QImage& Bitmap, const T2DIntRect& ClipRect) override;
  void SetRect(const T2DIntRect& Rect) override;
  // The caption as it is drawn (empty when not drawn), for checks.
  std::u16string DrawnCaption() const;

 protected:
  void UpdateRects() override;
  T2DIntCoord GetDropdownPoint() const override;
  bool TakesImageIndexFromAction() const override { return true; }
  std::int32_t LeftBorder() const;
  std::int32_t RightBorder() const;
  void DrawImage(QImage& Bitmap, std::int32_t X, std::int32_t Y, std::int32_t Size) const;

  TRibbonItemTableBehaviour FTableBehaviour = TRibbonItemTableBehaviour::TbBeginsRow;
  TRibbonItemGroupBehaviour FGroupBehaviour = TRibbonItemGroupBehaviour::GbSingleItem;
  bool FHideFrameWhenIdle = false;
  bool FShowCaption = true;
  std::unique_ptr<QImage> FCustomGlyph;
};

class TRibbonLargeButton : public TRibbonSmallButton {
 public:
  explicit TRibbonLargeButton(QObject* Owner = nullptr);
  std::string ClassName() const override { return "TRibbonLargeButton"; }
  TRibbonItemState GetDefaultState() const override { return TRibbonItemState::isLarge; }
  std::int32_t GetImageSize() const override;
  std::int32_t GetWidth() override;
  TRibbonItemTableBehaviour GetTableBehaviour() const override;
  TRibbonItemGroupBehaviour GetGroupBehaviour() const override;
  void Draw(QImage& Bitmap, const T2DIntRect& ClipRect) override;

  // The two lines of the caption break (the second empty without a space).
  static void BreakCaption(const std::u16string& Caption, const TTextFont& Font, const ITextMeasurer& Measurer,
                           std::u16string& Line1, std::u16string& Line2);

 protected:
  void UpdateRects() override;
  T2DIntCoord GetDropdownPoint() const override;
};

class TRibbonCustomSpacer : public TRibbonBaseButton {
 public:
  explicit TRibbonCustomSpacer(QObject* Owner = nullptr);
  std::string ClassName() const override { return "TRibbonCustomSpacer"; }
  TRibbonItemState GetDefaultState() const override { return TRibbonItemState::isLarge; }
  bool TakesWholeColumn() const override { return true; }
  bool IsSpacer() const override { return true; }
  QString GetDefaultCaption() const override { return {}; }
  TSpacerLineType LineType() const { return FLineType; }
  void SetLineType(TSpacerLineType Value);
  std::int32_t GetWidth() override;
  TRibbonItemTableBehaviour GetTableBehaviour() const override { return TRibbonItemTableBehaviour::TbBeginsColumn; }
  TRibbonItemGroupBehaviour GetGroupBehaviour() const override { return TRibbonItemGroupBehaviour::GbSingleItem; }
  void Draw(QImage& Bitmap, const T2DIntRect& ClipRect) override;

 protected:
  void UpdateRects() override {}
  T2DIntCoord GetDropdownPoint() const override { return {}; }
  TSpacerLineType FLineType = TSpacerLineType::ltMiddle;
};

class TRibbonSpacer final : public TRibbonCustomSpacer {
 public:
  using TRibbonCustomSpacer::TRibbonCustomSpacer;
  std::string ClassName() const override { return "TRibbonSpacer"; }
};

// Four colours that override one item's appearance; clDefault keeps the
// appearance's colour.
class TRibbonStyleOverride final : public QObject {
 public:
  explicit TRibbonStyleOverride(QObject* Owner = nullptr) : QObject(Owner) {}
  ~TRibbonStyleOverride() override;
  TGraphicsColor CaptionColor() const { return FColors[0]; }
  TGraphicsColor EditItemBackgroundColor() const { return FColors[1]; }
  TGraphicsColor EditItemFrameColor() const { return FColors[2]; }
  TGraphicsColor EditItemTextColor() const { return FColors[3]; }
  void SetCaptionColor(TGraphicsColor V) { Set(0, V); }
  void SetEditItemBackgroundColor(TGraphicsColor V) { Set(1, V); }
  void SetEditItemFrameColor(TGraphicsColor V) { Set(2, V); }
  void SetEditItemTextColor(TGraphicsColor V) { Set(3, V); }
  TRibbonBaseButton* Item() const { return FItem; }

 private:
  friend class TRibbonBaseButton;
  void Set(int I, TGraphicsColor V);
  TGraphicsColor FColors[4] = {clDefault, clDefault, clDefault, clDefault};
  TRibbonBaseButton* FItem = nullptr;
};
