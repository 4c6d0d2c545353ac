#pragma once
// The ribbon's edits: a caption and a box the item paints itself, with an
// in-place line editor over the box while the user types. Text, password,
// whole-number, fixed-decimal and spin edits differ only in how they show
// their value and in what typed text they take; everything they decide
// (validation, clamping, the rectangles, painting, the eye of a password
// edit, the spin arrows) is headless. The editor itself comes from the
// dispatch's pop-up factory (a borderless QLineEdit in the widgets half).
#include <cstdint>
#include <functional>
#include <memory>

#include "ui/RibbonButtons.h"
#include "ui/RibbonPopup.h"

enum class TRibbonTextAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };

class TRibbonCustomEdit : public TRibbonBaseButton {
 public:
  explicit TRibbonCustomEdit(QObject* Owner = nullptr);
  ~TRibbonCustomEdit() override;
  std::string ClassName() const override { return "TRibbonCustomEdit"; }
  std::string GetDefaultNameBase() const override { return "TEdit"; }
  // Empty, so that every caption but the empty one is kept.
  QString GetDefaultCaption() const override { return {}; }

  // The text shown in the box.
  virtual QString GetText() const = 0;
  // The commit path: when Text differs from the shown text and Validate
  // takes it, it becomes the value, the box repaints and OnChange fires
  // when what is shown changed (not while Loading).
  void SetText(const QString& Value);
  // Stores the text as it stands: no validation, no OnChange.
  virtual void AssignText(const QString& Value) = 0;
  // Whether typed text is taken; a numeric edit also takes the value.
  virtual bool Validate(const QString& Text);

  bool IsEditing() const;
  // Opens the in-place editor (not when read-only, disabled or detached);
  // false ends it and commits its text.
  void SetEditing(bool Value);

  TRibbonTextAlignment AlignText() const { return FAlignText; }
  void SetAlignText(TRibbonTextAlignment Value);
  // The box's width at 96 pixels per inch.
  std::int32_t Width() const { return FWidth; }
  void SetWidth(std::int32_t Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  bool PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(bool Value);
  // The eye of a password edit is held down.
  bool Revealed() const { return FRevealed; }
  TRibbonItemTableBehaviour TableBehaviour() const { return FTableBehaviour; }
  void SetTableBehaviour(TRibbonItemTableBehaviour Value);
  TRibbonItemGroupBehaviour GroupBehaviourValue() const { return FGroupBehaviour; }
  void SetGroupBehaviour(TRibbonItemGroupBehaviour Value);
  bool Loading = false;

  std::function<void(TRibbonCustomEdit*)> OnChange;
  std::function<void(TRibbonCustomEdit*, const QString& Text, bool& IsValid)> OnValidate;

  const T2DIntRect& CaptionRect() const { return FCaptionRect; }
  const T2DIntRect& EditBoxRect() const { return FEditBoxRect; }
  // The square of the eye at the box's right end (empty without a password).
  T2DIntRect EyeRect() const;
  // The caption as drawn (cut with an ellipsis when collapsed).
  std::u16string DrawnCaption() const;
  // Caption and box at the origin; both empty without dispatch, appearance,
  // measurer or caption.
  virtual void CalcRects(T2DIntRect& Caption, T2DIntRect& Edit) const;
  // The place of the editor over the box (ribbon client pixels).
  T2DIntRect EditorRect() const;
  IRibbonInlineEdit* Editor() const { return FEditor.get(); }

  bool IsPopupActive() const override { return IsEditing(); }
  void ClosePopups(TRibbonComponent* Except) override;
  void SetEnabled(bool Value) override;
  void SetRect(const T2DIntRect& Rect) override;
  std::int32_t GetWidth() override;
  TRibbonItemTableBehaviour GetTableBehaviour() const override { return FTableBehaviour; }
  TRibbonItemGroupBehaviour GetGroupBehaviour() const override { return FGroupBehaviour; }
  void Draw(QImage& Bitmap, const T2DIntRect& ClipRect) override;
  void MouseDown(TRibbonMouseButton Button, std::uint32_t Shift, std::int32_t X, std::int32_t Y) override;
  void MouseUp(TRibbonMouseButton Button, std::uint32_t Shift, std::int32_t X, std::int32_t Y) override;
  void MouseLeave() override;
  T2DIntCoord PressPoint(bool Dropdown) const override;
  bool CanStartEditing() const override;
  void StartEditing() override { SetEditing(true); }
  bool StartTyping(const QString& Text) override;

 protected:
  void UpdateRects() override;
  T2DIntCoord GetDropdownPoint() const override { return {FEditBoxRect.Left, FEditBoxRect.Bottom + 1}; }
  void DoClick() override {}
  // Extra painting after the box (the spin arrows).
  virtual void DrawExtra(QImage&, const T2DIntRect&, TGraphicsColor, TGraphicsColor, TGraphicsColor) {}
  // Called after the rectangles were placed or moved.
  virtual void RectsChanged() {}
  void Changed();
  // Keeps text that Validate took (the text edit's; numbers took theirs).
  virtual void AssignValidated(const QString&) {}

  TRibbonTextAlignment FAlignText = TRibbonTextAlignment::taLeftJustify;
  std::int32_t FWidth = 50;
  T2DIntRect FCaptionRect{0, 0, 0, 0}, FEditBoxRect{0, 0, 0, 0};
  bool FReadOnly = false, FPasswordChar = false, FRevealed = false;
  TRibbonItemTableBehaviour FTableBehaviour = TRibbonItemTableBehaviour::TbBeginsRow;
  TRibbonItemGroupBehaviour FGroupBehaviour = TRibbonItemGroupBehaviour::GbSingleItem;
  std::unique_ptr<IRibbonInlineEdit> FEditor;

 private:
  void OpenEditor(const QString* Typed);
};

// Any text, or a secret shown as dots.
class TRibbonEdit final : public TRibbonCustomEdit {
 public:
  explicit TRibbonEdit(QObject* Owner = nullptr);
  std::string ClassName() const override { return "TRibbonEdit"; }
  QString GetText() const override { return FText; }
  void AssignText(const QString& Value) override;
  const QString& Text() const { return FText; }

 protected:
  void AssignValidated(const QString& Text) override;

 private:
  QString FText;
};

class TRibbonIntegerEdit final : public TRibbonCustomEdit {
 public:
  explicit TRibbonIntegerEdit(QObject* Owner = nullptr);
  std::string ClassName() const override { return "TRibbonIntegerEdit"; }
  QString GetText() const override { return QString::number(FValue); }
  void AssignText(const QString& Value) override;
  // The whole text must be a 32-bit whole number; then OnValidate.
  bool Validate(const QString& Text) override;
  std::int32_t Value() const { return FValue; }
  // Clamped; OnChange when the value changed (not while Loading).
  void SetValue(std::int32_t Value);
  std::int32_t MinValue() const { return FMinValue; }
  std::int32_t MaxValue() const { return FMaxValue; }
  // The value is not clamped again.
  void SetMinValue(std::int32_t Value) { FMinValue = Value; }
  void SetMaxValue(std::int32_t Value) { FMaxValue = Value; }
  // Into [Min, Max] when Min < Max; otherwise unlimited.
  std::int32_t Clamp(std::int32_t Value) const;

 private:
  std::int32_t FValue = 0, FMinValue = 0, FMaxValue = 0;
};

class TRibbonFloatEdit : public TRibbonCustomEdit {
 public:
  explicit TRibbonFloatEdit(QObject* Owner = nullptr);
  std::string ClassName() const override { return "TRibbonFloatEdit"; }
  // Fixed notation, Decimals digits, the program's decimal separator.
  QString GetText() const override;
  void AssignText(const QString& Value) override;
  // "," and "." both serve as the decimal separator; "nan", "inf" and
  // numbers beyond a double are refused.
  bool Validate(const QString& Text) override;
  double Value() const { return FValue; }
  // Clamped and shown, without OnChange.
  void SetValue(double Value);
  // SetValue and OnChange, when the value moves by at least 1e-8 (not
  // while Loading).
  void SetValueAndNotify(double Value);
  double MinValue() const { return FMinValue; }
  double MaxValue() const { return FMaxValue; }
  // A maximum below the new minimum is raised to it.
  void SetMinValue(double Value);
  // A minimum above the new maximum is lowered to it.
  void SetMaxValue(double Value);
  std::uint8_t Decimals() const { return FDecimals; }
  void SetDecimals(std::uint8_t Value);
  // Into [Min, Max] when they differ by 1e-8 or more; otherwise unlimited.
  double Clamp(double Value) const;
  // Typed text as a number; false for text that is none.
  static bool TextToValue(const QString& Text, double& Value);

 protected:
  double FValue = 0, FMinValue = 0, FMaxValue = 0;
  std::uint8_t FDecimals = 3;
};

class TRibbonSpinEdit final : public TRibbonFloatEdit {
 public:
  explicit TRibbonSpinEdit(QObject* Owner = nullptr);
  std::string ClassName() const override { return "TRibbonSpinEdit"; }
  double Increment() const { return FIncrement; }
  // Values below 1 are ignored.
  void SetIncrement(double Value);
  // The value rounded to the nearest whole number, halves to even.
  std::int32_t GetValueAsInteger() const;
  void SetValueAsInteger(std::int32_t Value) { SetValueAndNotify(Value); }
  const T2DIntRect& SpinRect() const { return FSpinRect; }
  T2DIntRect UpRect() const;
  T2DIntRect DownRect() const;
  void MouseDown(TRibbonMouseButton Button, std::uint32_t Shift, std::int32_t X, std::int32_t Y) override;
  void SetRect(const T2DIntRect& Rect) override;

 protected:
  void RectsChanged() override;
  void DrawExtra(QImage& Bitmap, const T2DIntRect& Clip, TGraphicsColor Fill, TGraphicsColor Frame,
                 TGraphicsColor Text) override;

 private:
  double FIncrement = 1;
  T2DIntRect FSpinRect{0, 0, 0, 0};
};
