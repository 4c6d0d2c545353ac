#pragma once
// The ribbon's colour item and its picker. The item shows a caption, a box
// filled with the colour (a checkerboard for no colour) and a "..." part
// that opens the picker: 48 basic colours, 24 custom slots kept as long as
// the item, a hue-saturation field, a luminance bar, six value inputs, a
// preview and the buttons "OK", "Cancel" and "Add to custom colors". The
// picker (TRibbonColorPicker) decides and paints everything headless; the
// widgets half only adds the inputs and buttons at the places it gives.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include <QImage>

#include "foundation/MavaColorTypes.h"
#include "ui/ColorTools.h"
#include "ui/RibbonButtons.h"
#include "ui/RibbonPopup.h"

class TRibbonCustomColorEdit;

struct TRibbonColorCell {
  T2DIntRect Rect{0, 0, -1, -1};
  TGraphicsColor Color = clNone;
};

// The six value inputs, in this order.
enum class TRibbonColorInput : std::uint8_t { Hue, Sat, Lum, Red, Green, Blue };
// The three buttons.
enum class TRibbonColorButton : std::uint8_t { OK, Cancel, Add };

class TRibbonColorPicker final : public IRibbonPopupView {
 public:
  explicit TRibbonColorPicker(TRibbonCustomColorEdit& Item);

  // Width and height of the window at the item's resolution.
  std::int32_t PickerWidth() const;
  std::int32_t PickerHeight() const;
  // Lays out for a resolution (device pixels per inch).
  void SetPixelsPerInch(std::int32_t Value);
  std::int32_t PixelsPerInch() const { return FPpi; }

  // Every part set from Color, also when it equals the colour shown (an
  // opening); Accepted cleared.
  void Open(TGraphicsColor Color);
  void SetColorRGB(TGraphicsColor Color);
  void SetColorHSL(double H, double S, double L);
  // The stored values while valid, else those of the colour.
  THSLColor GetHSL() const;
  TGraphicsColor CurrentColor() const { return FCurrentColor; }
  bool HSLValid() const { return FHSLValid; }

  const std::array<TRibbonColorCell, 48>& BasicColors() const { return FBasic; }
  const std::array<TRibbonColorCell, 24>& CustomColors() const { return FCustom; }
  const TRibbonColorCell& Preview() const { return FPreview; }
  const T2DIntRect& SpectrumRect() const { return FSpectrumRect; }
  const T2DIntRect& LumBarRect() const { return FLumBarRect; }
  // Where the inputs and buttons go (device pixels of the window).
  T2DIntRect InputRect(TRibbonColorInput Input) const;
  T2DIntRect ButtonRect(TRibbonColorButton Button) const;
  // The texts the inputs show now.
  QString InputText(TRibbonColorInput Input) const;
  // An input's text changed: a whole number, clamped to 0..255, sets its
  // part; other text changes nothing. The inputs are refilled either way.
  void InputChanged(TRibbonColorInput Input, const QString& Text);
  // Enabled for a colour that is neither basic nor custom.
  bool AddEnabled() const { return FAddEnabled; }
  void AddToCustomColors();
  void PressButton(TRibbonColorButton Button);
  // Closed with "OK".
  bool Accepted() const { return FAccepted; }
  // The cell the arrow keys are on: 0..47 basic, 48..71 custom.
  std::int32_t KeyCell() const { return FKeyCell; }
  // The labels beside the inputs ("Hue:" ...).
  static QString InputLabel(TRibbonColorInput Input);
  static QString ButtonCaption(TRibbonColorButton Button);

  // The inputs and the add button must show the picker's state again
  // (the window refills them without running their change handlers).
  std::function<void()> OnStateChanged;

  void Paint(QImage& Picture) override;
  void MouseDown(bool LeftButton, std::int32_t X, std::int32_t Y) override;
  void MouseMove(std::int32_t X, std::int32_t Y) override;
  void MouseUp(bool LeftButton, std::int32_t X, std::int32_t Y) override;
  void MouseWheel(std::int32_t, std::int32_t, std::int32_t) override {}
  bool Key(TRibbonPopupKey Key) override;
  void Resize(std::int32_t, std::int32_t, std::int32_t) override {}

 private:
  std::int32_t S(std::int32_t Value) const;
  void Layout();
  void Changed();
  void UpdateAddButton();
  void FillInputs(const THSLColor& HSL);
  void FieldOrBar(std::int32_t X, std::int32_t Y);
  void DrawCell(QImage& Picture, const TRibbonColorCell& Cell, bool Selected) const;

  TRibbonCustomColorEdit& FItem;
  std::int32_t FPpi = 96;
  std::array<TRibbonColorCell, 48> FBasic;
  std::array<TRibbonColorCell, 24> FCustom;
  TRibbonColorCell FPreview;
  T2DIntRect FSpectrumRect, FLumBarRect;
  QImage FSpectrum;
  TGraphicsColor FCurrentColor = clNone;
  bool FAccepted = false, FHSLValid = false, FAddEnabled = false, FRefresh = false, FDragging = false;
  THSLColor FStoredHSL;
  std::array<QString, 6> FInputs;
  std::int32_t FKeyCell = -1;
};

class TRibbonCustomColorEdit : public TRibbonBaseButton {
 public:
  explicit TRibbonCustomColorEdit(QObject* Owner = nullptr);
  ~TRibbonCustomColorEdit() override;
  std::string ClassName() const override { return "TRibbonCustomColorEdit"; }
  std::string GetDefaultNameBase() const override { return "TColorEdit"; }
  QString GetDefaultCaption() const override { return {}; }

  TGraphicsColor Color() const { return FColor; }
  // Stores and repaints, without OnChange (the model side sets it).
  void SetColor(TGraphicsColor Value);
  // The user's choice: SetColor, then OnChange when it changed.
  void SetColorAndNotify(TGraphicsColor Value);
  // The box's width, drop-down part included, at 96 pixels per inch.
  std::int32_t Width() const { return FWidth; }
  void SetWidth(std::int32_t Value);
  TRibbonItemTableBehaviour TableBehaviour() const { return FTableBehaviour; }
  void SetTableBehaviour(TRibbonItemTableBehaviour Value);
  TRibbonItemGroupBehaviour GroupBehaviourValue() const { return FGroupBehaviour; }
  void SetGroupBehaviour(TRibbonItemGroupBehaviour Value);
  std::function<void(TRibbonCustomColorEdit*)> OnChange;

  const T2DIntRect& CaptionRect() const { return FCaptionRect; }
  const T2DIntRect& BoxRect() const { return FButtonRect; }
  // Caption, box and drop-down part at the origin (empty without dispatch
  // or appearance).
  void CalcRects(T2DIntRect& Caption, T2DIntRect& Box, T2DIntRect& Dropdown) const;
  // Opens the picker below the box, its right edge on the box's.
  void OpenPicker();
  TRibbonColorPicker* Picker() const { return FPicker.get(); }
  IRibbonPopup* Popup() const { return FPopup.get(); }

  bool IsPopupActive() const override;
  void ClosePopups(TRibbonComponent* Except) override;
  void SetRect(const T2DIntRect& Rect) override;
  void MouseDown(TRibbonMouseButton Button, std::uint32_t Shift, std::int32_t X, std::int32_t Y) override;
  void MouseUp(TRibbonMouseButton Button, std::uint32_t Shift, std::int32_t X, std::int32_t Y) override;
  std::int32_t GetWidth() override;
  TRibbonItemTableBehaviour GetTableBehaviour() const override { return FTableBehaviour; }
  TRibbonItemGroupBehaviour GetGroupBehaviour() const override { return FGroupBehaviour; }
  void Draw(QImage& Bitmap, const T2DIntRect& ClipRect) override;
  T2DIntCoord PressPoint(bool Dropdown) const override;

 protected:
  void UpdateRects() override;
  T2DIntCoord GetDropdownPoint() const override { return {FButtonRect.Right, FButtonRect.Bottom}; }
  void DoClick() override {}

 private:
  friend class TRibbonColorPicker;
  void PickerClosed();
  std::int32_t FWidth = 50;
  TGraphicsColor FColor = clNone;
  T2DIntRect FCaptionRect{0, 0, 0, 0};
  TRibbonItemTableBehaviour FTableBehaviour = TRibbonItemTableBehaviour::TbBeginsRow;
  TRibbonItemGroupBehaviour FGroupBehaviour = TRibbonItemGroupBehaviour::GbSingleItem;
  std::unique_ptr<TRibbonColorPicker> FPicker;
  std::unique_ptr<IRibbonPopup> FPopup;
};

class TRibbonColorEdit final : public TRibbonCustomColorEdit {
 public:
  using TRibbonCustomColorEdit::TRibbonCustomColorEdit;
  std::string ClassName() const override { return "TRibbonColorEdit"; }
};
