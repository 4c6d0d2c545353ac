/*
 * Keeps the button list of a viewport's bar and turns the viewport's answers into visible, enabled
 * and pressed states, positions and actions. The constructor builds the list once in display
 * order, and later calls change the items in place. UpdateVisibility must run before
 * UpdateButtons, which judges separators by the buttons shown, and Layout comes last because it
 * measures what is visible. A press goes through ButtonAt and Press to ButtonClick, which calls
 * the viewport and then reports the click to it. The viewport holds the real state, and the Down
 * and Enabled flags are copies that stay as they are until refreshed.
 */
#include "viewports/MavaButtonBar.h"

#include <algorithm>
#include <array>

#include "platform/ScreenMetrics.h"
#include "platform/Translate.h"

namespace {

// Indexed directly by TMavaButtonOption, so the rows must stay in enum order. The picture number
// is separate from the row: zoom out is row 3 with picture 4, and row 24 uses picture 25 because
// 24 is PinDownPicture.
constexpr std::array<TMavaButtonOptionInfo, ButtonOptionCount> Options = {{
    {"Print", 0, 0, BgNone},
    {"Save", 0, 1, BgNone},
    {"Zoom all", 'E', 2, BgNone},
    {"Zoom out", 'O', 4, BgNone},
    {"Zoom in", 'I', 3, BgNone},
    {"Zoom previous", 'J', 5, BgNone},
    {"Perspective", 'P', 6, BgView},
    {"Aft", 'A', 7, BgView},
    {"Front", 'F', 8, BgView},
    {"Left", 'L', 9, BgView},
    {"Right", 'R', 10, BgView},
    {"Top", 'T', 11, BgView},
    {"Bottom", 'B', 12, BgView},
    {"Wireframe", 'W', 13, BgMode},
    {"Shade", 'S', 14, BgMode},
    {"Developable", 'D', 15, BgMode},
    {"Gauss", 'C', 16, BgMode},
    {"Min", 0, 17, BgMode},
    {"Max", 0, 18, BgMode},
    {"Mean", 0, 19, BgMode},
    {"Zebra", 'Z', 20, BgMode},
    {"Environment map", 'H', 21, BgMode},
    {"Coordinate axes", 'X', 22, BgNone},
    {"", 'N', 23, BgNone},
    {"Clip", 'Q', 25, BgNone},
    {"Clipping volume", 'V', 26, BgNone},
}};

// The view and the mode each button of the OpenGL viewport stands for.
constexpr TMavaView ViewOf[] = {VPerspective, VAft, VFront, VLeft, VRight, VTop, VBottom};
// Both arrays are indexed by the option minus the first option of its range, so they follow the
// enum's order: BoViewTop is 11, BoViewPerspective is 6, and entry 5 is VTop.
constexpr TMavaViewportMode ModeOf[] = {VmWireFrame,     VmSmooth,        VmShadeDevelopable,
                                        VmShadeGauss,    VmMinCurvature,  VmMaxCurvature,
                                        VmMeanCurvature, VmShadeZebra,    VmEnvironmentMap};

}  // namespace

const TMavaButtonOptionInfo& ButtonOptionInfo(TMavaButtonOption Option) {
  // A value past the end of the table gets the last row instead of reading outside the array.
  return Options[std::min<std::size_t>(Option, Options.size() - 1)];
}

const std::vector<std::string>& EnvironmentMapNames() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const std::vector<std::string> names = {"Angmap", "Gold", "Metal", "Silver", "Sky"};
  return names;
}

// --- one button -----------------------------------------------------------------

void TMavaViewportButton::UpdateCaption() {
  // Separators carry the default option BoPrint, so without the Kind test they would get the
  // caption of the print button.
  if (Kind != 0 || Option == BoPin) return;
  Caption = Translate(ButtonOptionInfo(Option).Caption);
}

char TMavaViewportButton::AcceleratorKey() const {
  // A hidden or disabled button reports no letter, which also takes the chord out of its hint and
  // keeps FindAccelerator from matching it.
  if (Kind != 0 || !Visible || !Enabled) return 0;
  return ButtonOptionInfo(Option).Letter;
}

std::string TMavaViewportButton::Hint() const {
  std::string hint = Caption;
  if (const char key = AcceleratorKey(); key != 0) {
    if (!hint.empty()) hint += ' ';
    hint += '(';
    hint += BarAcceleratorPrefix;
    hint += key;
    hint += ')';
  }
  return hint;
}

std::int32_t TMavaViewportButton::ImageIndex() const {
  if (Kind != 0) return -1;
  // The pin is the one button whose picture depends on Down; the others show the table's picture
  // in both states.
  if (Option == BoPin && Down) return PinDownPicture;
  return ButtonOptionInfo(Option).Picture;
}

// --- the bar ----------------------------------------------------------------------

TMavaButtonBar::TMavaButtonBar(IMavaButtonBarViewport* Viewport) : FViewport(Viewport) {
  auto add = [this](TMavaButtonOption Option) {
    TMavaViewportButton b;
    b.Option = Option;
    b.HasPopupMenu = Option == BoSpheremap;
    b.UpdateCaption();
    Buttons.push_back(b);
  };
  auto separator = [this] {
    TMavaViewportButton s;
    s.Kind = 1;
    Buttons.push_back(s);
  };
  add(BoPrint);
  add(BoSave);
  separator();
  // The loops walk enum ranges, so an option inserted between two bounds appears in the bar
  // without further changes here.
  for (int o = BoZoomExtents; o <= BoZoomPrevious; ++o) add(static_cast<TMavaButtonOption>(o));
  separator();
  for (int o = BoViewPerspective; o <= BoViewBottom; ++o) add(static_cast<TMavaButtonOption>(o));
  separator();
  for (int o = BoWireFrame; o <= BoSpheremap; ++o) add(static_cast<TMavaButtonOption>(o));
  separator();
  // The owner kind is read once here; the two clipping buttons do not exist in bars of other
  // owners, whatever options those offer.
  if (OwnerKind() == BkOpenGL) {
    add(BoClipping);
    add(BoSetClipVolume);
    separator();
  }
  add(BoCoordinateAxis);
  add(BoPin);
  // This shows all separators; the superfluous ones disappear at the first UpdateButtons.
  UpdateVisibility();
}

std::int32_t TMavaButtonBar::ScaleByDPI(std::int32_t V) {
  // Whole-number division drops the fraction: 14 gives 17 at 120 pixels per inch. At 72 it would
  // give 10, and the maximum keeps it at 14.
  return std::max(V, V * ScreenMetrics().PixelsPerInch / 96);
}

std::int32_t TMavaButtonBar::PictureEdge(std::uint8_t Size) const {
  static constexpr std::int32_t edges[] = {14, 16, 20, 24, 28, 30};
  // Sizes 0 to 5 have fixed edges; size 6 uses the pictures' own ImageSize.
  return Size < 6 ? ScaleByDPI(edges[Size]) : ScaleByDPI(ImageSize);
}

std::int32_t TMavaButtonBar::Gap(std::uint8_t Size) { return Size <= 1 ? 0 : Size <= 4 ? 1 : 2; }

std::int32_t TMavaButtonBar::SeparatorWidth(std::uint8_t Size) {
  return Size <= 2 ? 1 : Size <= 4 ? 3 : Size == 5 ? 5 : 7;
}

// At 96 pixels per inch and size 6, the menu button measures 32 + 13 = 45, plus 6 for padding, so
// 51. A caption 60 wide raises that to 66. Separators return early and get no padding.
std::int32_t TMavaButtonBar::ItemWidth(const TMavaViewportButton& Item, std::uint8_t Size) const {
  if (Item.IsSeparator()) return SeparatorWidth(Size);
  std::int32_t w = PictureEdge(Size);
  if (Item.HasPopupMenu) w += ScaleByDPI(12) + 1;
  if (Size == 6 && TextWidth) w = std::max(w, TextWidth(Item.Caption));
  return w + 6;
}

// Depends on ButtonSize, so the size must be chosen first. At 96 pixels per inch size 0 needs 14 +
// 4 = 18, which a hover height of 26 raises to 26.
std::int32_t TMavaButtonBar::PanelHeight() const {
  std::int32_t h = PictureEdge(ButtonSize) + 4;
  if (ButtonSize == 6) h += TextHeight;
  if (FViewport != nullptr) h = std::max(h, FViewport->BarHoverHeight());
  return h;
}

void TMavaButtonBar::UpdateVisibility() {
  const TMavaButtonOptions options = FViewport != nullptr ? FViewport->BarButtonOptions() : AllButtonOptions;
  for (TMavaViewportButton& b : Buttons) b.Visible = b.IsSeparator() || (options & ButtonOption(b.Option)) != 0;
}

void TMavaButtonBar::UpdateButtons() {
  const TMavaBarOwnerKind kind = OwnerKind();
  bool anyVisibleSinceSeparator = false;
  for (TMavaViewportButton& b : Buttons) {
    // A separator shows only if a visible button stands between it and the separator before it, so
    // an empty group does not leave two lines side by side.
    if (b.IsSeparator()) {
      b.Visible = anyVisibleSinceSeparator;
      anyVisibleSinceSeparator = false;
      continue;
    }
    if (b.Visible) {
      anyVisibleSinceSeparator = true;
      b.Down = false;
      if (kind == BkOpenGL) {
        if (b.IsViewButton())
          b.Down = FViewport->BarView() == ViewOf[b.Option - BoViewPerspective];
        else if (b.IsModeButton())
          b.Down = FViewport->BarViewportMode() == ModeOf[b.Option - BoWireFrame];
        else if (b.Option == BoClipping)
          b.Down = FViewport->BarClippingEnabled();
      } else if (kind == Bk2D) {
        // Four of the view buttons have a counterpart among the 2D view types; the others stay up.
        // Wireframe is shown down whatever the view.
        const TMavaViewType v = FViewport->BarViewType();
        switch (b.Option) {
          case BoViewPerspective: b.Down = v == FvPerspective; break;
          case BoViewFront: b.Down = v == FvBodyplan; break;
          case BoViewRight: b.Down = v == FvProfile; break;
          case BoViewTop: b.Down = v == FvPlan; break;
          case BoWireFrame: b.Down = true; break;
          default: break;
        }
      }
    }
    // Without a viewport the kind is BkOther, so the branches above have not touched the null
    // pointer; the queries below would.
    if (FViewport == nullptr) continue;
    // Runs for hidden buttons too, so their flags here are current. For the axis and the pin it
    // replaces the Down cleared above.
    switch (b.Option) {
      case BoPrint: b.Enabled = FViewport->BarCanPrint(); break;
      case BoSave: b.Enabled = FViewport->BarCanSaveImage(); break;
      case BoZoomPrevious: b.Enabled = FViewport->BarZoomHistoryCount() > 0; break;
      case BoCoordinateAxis: b.Down = FViewport->BarShowAxis(); break;
      case BoPin: b.Down = FViewport->BarPinned(); break;
      case BoSetClipVolume: b.Enabled = kind == BkOpenGL && FViewport->BarClippingEnabled(); break;
      default: break;
    }
  }
}

void TMavaButtonBar::UpdateCaptions() {
  for (TMavaViewportButton& b : Buttons) b.UpdateCaption();
}

void TMavaButtonBar::Layout() {
  // Without a viewport the width comes from the previous Bounds, so the owner must set them before
  // the first call.
  const std::int32_t clientWidth = FViewport != nullptr ? FViewport->BarClientWidth() : Bounds.Right - Bounds.Left;
  std::int32_t total[7] = {};
  for (std::uint8_t s = 0; s <= 6; ++s)
    for (const TMavaViewportButton& b : Buttons)
      if (b.Visible) total[s] += ItemWidth(b, s) + Gap(s);
  // The loop keeps the last size that fits, hence the largest one. Size 0 remains when none fits,
  // and the items may then run past the edge.
  ButtonSize = 0;
  for (std::uint8_t s = 0; s <= 6; ++s)
    if (total[s] < clientWidth - 4) ButtonSize = s;
  // PanelHeight reads the ButtonSize just chosen, so this cannot move above the loop.
  Bounds = {0, 0, clientWidth, PanelHeight()};
  TRect r{Bounds.Left + 2, Bounds.Top + 2, Bounds.Right - 2, Bounds.Bottom - 2};
  TMavaViewportButton* pin = nullptr;
  std::vector<TMavaViewportButton*> spread;
  for (TMavaViewportButton& b : Buttons) {
    if (!b.Visible) continue;
    const std::int32_t w = ItemWidth(b, ButtonSize);
    b.Rect = {r.Left, r.Top, r.Left + w, r.Bottom};
    r.Left = b.Rect.Right + Gap(ButtonSize);
    // The pin is kept out of the spreading below because it may be moved to the corner.
    if (b.Kind == 0 && b.Option == BoPin)
      pin = &b;
    else
      spread.push_back(&b);
  }
  // The pin sits small in the bottom-right corner when there is room for it.
  if (pin != nullptr && pin->Rect.Right < r.Right - 2) pin->Rect = {r.Right - 18, r.Bottom - 16, r.Right - 2, r.Bottom};
  // Spare width is shared as a growing shift, at most 7 pixels per step. With width 400, last 370
  // and 10 items, e is 10 / 10 = 1, so item 9 moves by 9. The 20 keeps the shifted items left of
  // the corner pin, which starts at width - 20. When the row is too long e can be negative and
  // pulls the items together.
  if (!spread.empty()) {
    const std::int32_t n = static_cast<std::int32_t>(spread.size());
    const std::int32_t last = spread.back()->Rect.Right;
    const std::int32_t e = std::min<std::int32_t>(7, (Bounds.Right - Bounds.Left - last - 20) / n);
    for (std::int32_t k = 0; k < n; ++k) {
      spread[k]->Rect.Left += e * k;
      spread[k]->Rect.Right += e * k;
    }
  }
}

// Separators count as items here, so a press on one finds it, but ButtonClick then does nothing.
TMavaViewportButton* TMavaButtonBar::ButtonAt(std::int32_t X, std::int32_t Y) {
  for (TMavaViewportButton& b : Buttons)
    if (b.Visible && b.Enabled && b.Contains(X, Y)) return &b;
  return nullptr;
}

TMavaViewportButton* TMavaButtonBar::FindAccelerator(char Key) {
  // Buttons without a usable letter return 0, so a zero key would match the first of them.
  if (Key == 0) return nullptr;
  for (TMavaViewportButton& b : Buttons)
    if (b.AcceleratorKey() == Key) return &b;
  return nullptr;
}

void TMavaButtonBar::ButtonClick(TMavaViewportButton& Button) {
  if (!Button.Visible || !Button.Enabled || Button.Kind != 0 || FViewport == nullptr) return;
  IMavaButtonBarViewport& v = *FViewport;
  const TMavaBarOwnerKind kind = OwnerKind();
  const TMavaButtonOption o = Button.Option;
  switch (o) {
    case BoPrint:
      // The viewport is asked again because Enabled dates from the last UpdateButtons.
      if (v.BarCanPrint()) v.BarPrint();
      break;
    case BoSave:
      if (v.BarCanSaveImage()) v.BarSaveImage();
      break;
    case BoZoomExtents:
      // The push comes before the zoom so that the history records the state being left.
      v.BarPushZoomHistory();
      v.BarZoomExtents();
      break;
    case BoZoomOut:
      v.BarPushZoomHistory();
      v.BarZoomOut();
      break;
    case BoZoomIn:
      v.BarPushZoomHistory();
      v.BarZoomIn();
      break;
    case BoZoomPrevious:
      v.BarZoomPrevious();
      // Going back may use up the history, and the refresh then disables this button.
      UpdateButtons();
      break;
    case BoCoordinateAxis:
      v.SetBarShowAxis(!v.BarShowAxis());
      // Down is read back from the viewport, so it stays right even if the viewport did not accept
      // the change.
      Button.Down = v.BarShowAxis();
      break;
    case BoPin:
      v.SetBarPinned(!v.BarPinned());
      Button.Down = v.BarPinned();
      break;
    case BoClipping:
      if (kind != BkOpenGL) break;
      v.SetBarClippingEnabled(!v.BarClippingEnabled());
      Button.Down = v.BarClippingEnabled();
      // Clipping reports the click itself before the refresh, which enables or disables
      // BoSetClipVolume, and returns so that the common call at the end does not report it twice.
      v.BarButtonClicked(o);
      UpdateButtons();
      return;
    case BoSetClipVolume:
      if (kind == BkOpenGL) v.BarEditClippingPlanes();
      break;
    default:
      if (Button.IsViewButton()) {
        if (kind == BkOpenGL) {
          v.SetBarView(ViewOf[o - BoViewPerspective]);
        } else if (kind == Bk2D) {
          // Aft, left and bottom have no 2D view type: they change nothing, yet the click is still
          // reported.
          if (o == BoViewPerspective) v.SetBarViewType(FvPerspective);
          if (o == BoViewFront) v.SetBarViewType(FvBodyplan);
          if (o == BoViewRight) v.SetBarViewType(FvProfile);
          if (o == BoViewTop) v.SetBarViewType(FvPlan);
        }
      } else if (Button.IsModeButton() && kind == BkOpenGL) {
        v.SetBarViewportMode(ModeOf[o - BoWireFrame]);
      }
      break;
  }
  v.BarButtonClicked(o);
}

TMavaButtonBar::TPressResult TMavaButtonBar::Press(std::int32_t X, std::int32_t Y, TMavaViewportButton** Button) {
  TMavaViewportButton* b = ButtonAt(X, Y);
  if (Button != nullptr) *Button = b;
  if (b == nullptr) return PrNone;
  // The arrow is the last 12 pixels, unscaled: for a Rect from 100 to 151, X from 139 on. A button
  // that is still up is clicked first, and a later press opens the menu.
  if (b->HasPopupMenu && b->Down && X >= b->Rect.Right - 12) return PrMenu;
  // Buttons outside the view and mode groups share BgNone, so without this test a click on one
  // would release unrelated ones such as the pin.
  const bool grouped = b->IsViewButton() || b->IsModeButton();
  if (grouped) b->Down = true;
  const TMavaButtonOption option = b->Option;
  ButtonClick(*b);
  // The click may have rebuilt the states; find the button again by option.
  if (grouped)
    for (TMavaViewportButton& other : Buttons)
      if (other.Kind == 0 && other.Option != option && other.Visible && other.Down &&
          ButtonOptionInfo(other.Option).Group == ButtonOptionInfo(option).Group)
        other.Down = false;
  return PrClicked;
}
