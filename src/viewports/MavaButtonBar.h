#pragma once
// The button bar of the viewports without a window: the 26 button options
// with their captions, Alt letters, pictures and groups; the list of
// buttons and separators; which are visible, down and enabled; the choice
// of one of seven button sizes and the placement of every item; and what a
// click does. It works on any viewport through IMavaButtonBarViewport (the
// OpenGL viewport and the 2D viewport implement it), so it needs no OpenGL.
// The widget (viewports/gui/MavaViewportPanel.h) paints it, slides it and
// turns pointer events into the calls below.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MavaClipBox.h"
#include "foundation/MavaColorTypes.h"
#include "model/MavaReferenceImage.h"
#include "drawing/MavaViewportServices.h"

// Whether a letter typed with the shift bits Shift (Shift 1, Alt 2, Ctrl 4)
// is meant for a viewport's button bar: Alt and Shift held, Ctrl not. Plain
// Alt and a letter belongs to the menu bar's mnemonics, which would
// otherwise clash with the bar's letters in whichever viewport last had the
// focus.
constexpr bool BarAcceleratorChord(std::int32_t Shift) { return (Shift & 7) == 3; }
// The text of the chord in hints, before the letter.
inline constexpr const char* BarAcceleratorPrefix = "Alt+Shift+";

enum TMavaButtonOption : std::uint8_t {
  BoPrint,
  BoSave,
  BoZoomExtents,
  BoZoomOut,
  BoZoomIn,
  BoZoomPrevious,
  BoViewPerspective,
  BoViewAft,
  BoViewFront,
  BoViewLeft,
  BoViewRight,
  BoViewTop,
  BoViewBottom,
  BoWireFrame,
  BoShade,
  BoDevelopable,
  BoCurvature,
  BoMinCurvature,
  BoMaxCurvature,
  BoMeanCurvature,
  BoZebra,
  BoSpheremap,
  BoCoordinateAxis,
  BoPin,
  BoClipping,
  BoSetClipVolume
};
constexpr int ButtonOptionCount = BoSetClipVolume + 1;
// A set of button options, one bit per option.
using TMavaButtonOptions = std::uint32_t;
constexpr TMavaButtonOptions ButtonOption(TMavaButtonOption Option) { return TMavaButtonOptions{1} << Option; }
// BoPrint to BoShade and BoPin.
constexpr TMavaButtonOptions DefaultButtonOptions = ((TMavaButtonOptions{1} << (BoShade + 1)) - 1) | ButtonOption(BoPin);
constexpr TMavaButtonOptions AllButtonOptions = (TMavaButtonOptions{1} << ButtonOptionCount) - 1;

enum TMavaButtonGroup : std::uint8_t { BgNone, BgView, BgMode };

// What the table says of one option: the caption (untranslated; empty for
// the pin), the Alt letter (0 for none), the picture and the group.
struct TMavaButtonOptionInfo {
  const char* Caption;
  char Letter;
  std::int32_t Picture;
  TMavaButtonGroup Group;
};
const TMavaButtonOptionInfo& ButtonOptionInfo(TMavaButtonOption Option);
// The pin's picture while it is down.
constexpr std::int32_t PinDownPicture = 24;
// The number of button pictures (0 .. 26).
constexpr std::int32_t ButtonPictureCount = 27;
// The environment maps the environment-map button's menu offers.
const std::vector<std::string>& EnvironmentMapNames();

struct TMavaViewportButton {
  std::uint8_t Kind = 0;  // 0 button, 1 separator
  std::string Caption;
  bool Visible = true;
  bool Enabled = true;
  TRect Rect;
  bool Down = false;
  TMavaButtonOption Option = BoPrint;
  bool HasPopupMenu = false;  // the environment-map menu

  bool IsSeparator() const { return Kind == 1; }
  // Caption := the option's caption, translated (the pin keeps none).
  void UpdateCaption();
  // The bar letter (upper case), 0 when the button is hidden or disabled or
  // has no letter. It is typed with Alt and Shift (BarAcceleratorChord).
  char AcceleratorKey() const;
  // The caption with " (Alt+Shift+L)" appended; the pin gets "(Alt+Shift+N)"
  // alone.
  std::string Hint() const;
  std::int32_t ImageIndex() const;
  bool IsViewButton() const { return Kind == 0 && Option >= BoViewPerspective && Option <= BoViewBottom; }
  bool IsModeButton() const { return Kind == 0 && Option >= BoWireFrame && Option <= BoSpheremap; }
  bool Contains(std::int32_t X, std::int32_t Y) const {
    return X >= Rect.Left && X < Rect.Right && Y >= Rect.Top && Y < Rect.Bottom;
  }
};

enum TMavaBarOwnerKind : std::uint8_t { BkOther, BkOpenGL, Bk2D };

// What the bar needs of its viewport. Both viewport kinds implement it; the
// members of one kind only have defaults that do nothing.
class IMavaButtonBarViewport {
public:
  virtual ~IMavaButtonBarViewport() = default;
  virtual TMavaBarOwnerKind BarOwnerKind() const = 0;
  // The viewport's background colour and client width.
  virtual TColor BarColor() const = 0;
  virtual std::int32_t BarClientWidth() const = 0;
  virtual TMavaButtonOptions BarButtonOptions() const = 0;
  virtual bool BarPinned() const = 0;
  virtual void SetBarPinned(bool Value) = 0;
  virtual bool BarShowAxis() const = 0;
  virtual void SetBarShowAxis(bool Value) = 0;
  // Whether OnPrint / OnSaveImage are assigned, and firing them.
  virtual bool BarCanPrint() const = 0;
  virtual void BarPrint() = 0;
  virtual bool BarCanSaveImage() const = 0;
  virtual void BarSaveImage() = 0;
  // OnButtonClick of the viewport, after a button acted.
  virtual void BarButtonClicked(TMavaButtonOption Option) = 0;
  virtual std::int32_t BarZoomHistoryCount() const = 0;
  virtual void BarZoomPrevious() = 0;
  virtual void BarPushZoomHistory() = 0;
  virtual void BarZoomExtents() = 0;
  virtual void BarZoomIn() = 0;
  virtual void BarZoomOut() = 0;
  virtual void BarStopPanelTimer() = 0;
  // The top strip in which a resting pointer slides the bar in.
  virtual std::int32_t BarHoverHeight() const { return 26; }
  // The OpenGL viewport.
  virtual TMavaView BarView() const { return VPerspective; }
  virtual void SetBarView(TMavaView) {}
  virtual TMavaViewportMode BarViewportMode() const { return VmSmooth; }
  virtual void SetBarViewportMode(TMavaViewportMode) {}
  virtual bool BarClippingEnabled() const { return false; }
  virtual void SetBarClippingEnabled(bool) {}
  virtual void BarEditClippingPlanes() {}
  virtual std::string BarEnvironmentMap() const { return {}; }
  virtual void SetBarEnvironmentMap(const std::string&) {}
  // The 2D viewport.
  virtual TMavaViewType BarViewType() const { return FvPerspective; }
  virtual void SetBarViewType(TMavaViewType) {}
};

class TMavaButtonBar {
public:
  // Viewport may be nullptr (an owner of neither kind: a bar without actions).
  explicit TMavaButtonBar(IMavaButtonBarViewport* Viewport);

  IMavaButtonBarViewport* Viewport() const { return FViewport; }
  TMavaBarOwnerKind OwnerKind() const { return FViewport != nullptr ? FViewport->BarOwnerKind() : BkOther; }

  std::vector<TMavaViewportButton> Buttons;
  std::uint8_t ButtonSize = 6;
  // The pictures' own edge (the image list's width), 32.
  std::int32_t ImageSize = 32;
  // Text measurement in the bar's font (8 points): the width of a caption and
  // the height of "Wg". Without them captions measure 0.
  std::function<std::int32_t(const std::string& Text)> TextWidth;
  std::int32_t TextHeight = 0;
  // The bar's client rectangle after Layout: (0, 0, width, PanelHeight).
  TRect Bounds;

  // Scaled pixels: V * pixels per inch / 96, never below V.
  static std::int32_t ScaleByDPI(std::int32_t V);
  // The picture edge of a size (scaled), the gap after an item and the width
  // of a separator (not scaled).
  std::int32_t PictureEdge(std::uint8_t Size) const;
  static std::int32_t Gap(std::uint8_t Size);
  static std::int32_t SeparatorWidth(std::uint8_t Size);
  // The width an item takes at a size.
  std::int32_t ItemWidth(const TMavaViewportButton& Item, std::uint8_t Size) const;
  std::int32_t PanelHeight() const;

  // Visible := the option is offered by the viewport (separators always).
  void UpdateVisibility();
  // Separators, Down and Enabled from the viewport.
  void UpdateButtons();
  void UpdateCaptions();
  // Chooses ButtonSize for the viewport's width and places the items.
  void Layout();

  // The first visible, enabled item containing the point, or nullptr.
  TMavaViewportButton* ButtonAt(std::int32_t X, std::int32_t Y);
  // The first button whose bar letter is Key (upper case), or nullptr.
  TMavaViewportButton* FindAccelerator(char Key);
  // The button's action on the viewport.
  void ButtonClick(TMavaViewportButton& Button);

  enum TPressResult { PrNone, PrMenu, PrClicked };
  // A left press at (X, Y): opens the menu (PrMenu, Button = the menu's
  // button) when it is on the arrow of a down button with a menu; otherwise
  // clicks the button, keeping at most one button of its group down.
  TPressResult Press(std::int32_t X, std::int32_t Y, TMavaViewportButton** Button = nullptr);

private:
  IMavaButtonBarViewport* FViewport;
};
