#pragma once
// The ribbon's check box: a check glyph and a caption in one row. A click
// turns unchecked and grayed into checked and checked into unchecked; a
// box bound to a command's action follows the action's checked state and
// runs the action instead of its own OnClick. The face shows only while
// the pointer is on it.
#include <cstdint>

#include "ui/RibbonButtons.h"

enum class TCheckBoxState : std::uint8_t { cbUnchecked, cbChecked, cbGrayed };
enum class TCheckBoxAlign : std::uint8_t { cbLeft, cbRight };

class TRibbonCustomCheckbox : public TRibbonBaseButton {
 public:
  explicit TRibbonCustomCheckbox(QObject* Owner = nullptr);
  std::string ClassName() const override { return "TRibbonCustomCheckbox"; }
  std::string GetDefaultNameBase() const override { return "TCheckbox"; }
  QString GetDefaultCaption() const override { return QStringLiteral("Checkbox"); }

  TCheckBoxState State() const { return FState; }
  // The check state (the item's size state keeps its own SetState).
  using TRibbonBaseItem::SetState;
  virtual void SetState(TCheckBoxState Value);
  // Checked exactly when State is cbChecked.
  void SetChecked(bool Value) override;
  TRibbonItemTableBehaviour TableBehaviour() const { return FTableBehaviour; }
  void SetTableBehaviour(TRibbonItemTableBehaviour Value);
  TRibbonItemGroupBehaviour GroupBehaviourValue() const { return FGroupBehaviour; }
  void SetGroupBehaviour(TRibbonItemGroupBehaviour Value);
  TCheckBoxAlign CheckBoxAlign() const { return FCheckBoxAlign; }
  void SetCheckBoxAlign(TCheckBoxAlign Value);
  // 0 normal, 1 hot, 2 pressed, 3 disabled: from the button state.
  std::int32_t GlyphState() const;
  // The glyph's side in pixels (the menu check mark's size).
  std::int32_t GlyphSize() const;
  // The glyph's top-left corner.
  T2DIntCoord GlyphPoint() const;
  // The caption as drawn (cut with an ellipsis when collapsed).
  std::u16string DrawnCaption() const;
  // The rectangle at the origin; empty without dispatch, appearance or measurer.
  T2DIntRect CalcButtonRect() const;

  std::int32_t GetWidth() override;
  TRibbonItemTableBehaviour GetTableBehaviour() const override { return FTableBehaviour; }
  TRibbonItemGroupBehaviour GetGroupBehaviour() const override { return FGroupBehaviour; }
  void SetRect(const T2DIntRect& Rect) override;
  void Draw(QImage& Bitmap, const T2DIntRect& ClipRect) override;

 protected:
  void UpdateRects() override;
  T2DIntCoord GetDropdownPoint() const override { return {}; }
  void DoClick() override;
  void ActionChange() override;
  std::int32_t LeftBorder() const;
  std::int32_t RightBorder() const;

  TCheckBoxState FState = TCheckBoxState::cbUnchecked;
  TRibbonItemTableBehaviour FTableBehaviour = TRibbonItemTableBehaviour::TbBeginsRow;
  TRibbonItemGroupBehaviour FGroupBehaviour = TRibbonItemGroupBehaviour::GbSingleItem;
  TCheckBoxAlign FCheckBoxAlign = TCheckBoxAlign::cbLeft;
};

class TRibbonCheckbox final : public TRibbonCustomCheckbox {
 public:
  using TRibbonCustomCheckbox::TRibbonCustomCheckbox;
  std::string ClassName() const override { return "TRibbonCheckbox"; }
};
