/*
 * Holds the nine built-in colour schemes as tables and loads one of them into the ribbon's
 * appearance. A TRibbonStyle is the index into each table, so one style picks the same position
 * for tab, pane and element values. The parts' Reset methods write their fields silently, and
 * TRibbonAppearance::Reset sends one notice after all three; setters and Assign notify on their
 * own. To paint, items have the element part fill a TRibbonElementColors for the idle, hot-track
 * or active state, with its brightness shifted by ApplyChange. Assign copies values but leaves
 * each object's notice receiver as it was.
 */
#include "ui/RibbonAppearance.h"

#include <array>

namespace {
using K = TBackgroundKind;
// One value per style, in the order of the TRibbonStyle numbers. A list that is too long does not
// compile, but one that is too short does, and its tail is zero (a null pointer for font names),
// so a new style needs an entry in every table.
template <typename T>
using PerStyle = std::array<T, RibbonStyleCount>;
using Colors9 = PerStyle<std::uint32_t>;

constexpr K Cv = K::BkConcave, So = K::BkSolid;
const char* const kSegoe = "Segoe UI";
// Must stay equal to the initial Name of TRibbonFont, the word that stands for the desktop's
// interface font.
const char* const kDef = "default";

// Looks up a 0xRRGGBB entry and converts it with RGBHex; rsMetroLight on kHeader reads index 3,
// which is 0xE6E6E6. The index is not checked, so Style must be one of the nine enumerators.
TGraphicsColor C(const Colors9& Table, TRibbonStyle Style) { return RGBHex(Table[static_cast<int>(Style)]); }
// The same unchecked lookup for tables whose entries are used as they stand: names, sizes, flags,
// enums and ready-made colours.
template <typename T>
T V(const PerStyle<T>& Table, TRibbonStyle Style) {
  return Table[static_cast<int>(Style)];
}

// Step 1 of every part's reset: the desktop's font at its size, no style,
// default colour; a name or size the table leaves as default stays so.
void ResetFont(TRibbonFont& Font, const char* Name, std::int32_t Size, bool Bold, TGraphicsColor Color) {
  // Starting from a fresh value drops whatever the previous scheme or a setter left, including any
  // field that is not written below.
  Font = TRibbonFont{};
  Font.Name = Name;
  Font.Size = Size;
  Font.Bold = Bold;
  Font.Color = Color;
}

const Colors9 kHeader = {0xA6CAF0, 0xC0C0C0, 0xC0C0C0, 0xE6E6E6, 0x282828, 0xFFFFFF, 0x444444, 0x0A0A0A, 0x44505B};

// Tab part.
const PerStyle<const char*> kTabFontName = {kDef, kDef, kDef, kDef, kDef, kSegoe, kSegoe, kSegoe, kSegoe};
// A size of 0 keeps the desktop's size even where the name is fixed: rsOffice2019White takes Segoe
// UI at the desktop's size, rsOffice2019Black takes it at 9 points.
const PerStyle<std::int32_t> kTabFontSize = {0, 0, 0, 0, 0, 0, 0, 9, 9};
const Colors9 kTabFontColor = {0x15428B, 0x4C537A, 0x4C537A, 0x2A5795, 0xFFFFFF, 0x000000, 0x262626, 0xFFFFFF, 0xFFFFFF};
const Colors9 kTabBorder = {0x8DB2E3, 0xBEBEBE, 0xBEBEBE, 0xCFD0D2, 0x000000, 0xD2D2D2, 0x444444, 0x0A0A0A, 0x000000};
const Colors9 kTabFrom = {0xDEE8F5, 0xF2F2F4, 0xF2F2F4, 0xF1F1F1, 0x464646, 0xFFFFFF, 0xB1B1B1, 0x363636, 0x384146};
const Colors9 kTabTo = {0xC7D8ED, 0xE1E6EF, 0xE1E6EF, 0xF1F1F1, 0x464646, 0xFFFFFF, 0xB1B1B1, 0x363636, 0x384146};
// The three 2007 styles are concave and the other six solid, the same split as in kPaneKind and in
// the element part's Reset.
const PerStyle<K> kTabKind = {Cv, Cv, Cv, So, So, So, So, So, So};
const Colors9 kTabInactive = {0x15428B, 0x4C537A, 0x4C537A, 0x696969, 0x787878, 0x808080, 0xFFFFFF, 0xD6D6D6, 0xD7D7D7};
const PerStyle<std::int32_t> kTabRadius = {4, 4, 4, 0, 0, 1, 0, 1, 4};

// Pane part.
const PerStyle<const char*> kPaneFontName = {kDef, kDef, kDef, kDef, kDef, kSegoe, kSegoe, kSegoe, kSegoe};
const PerStyle<std::int32_t> kPaneFontSize = {0, 0, 0, 0, 0, 9, 9, 9, 8};
const PerStyle<bool> kPaneFontBold = {false, false, false, false, false, false, false, false, true};
const Colors9 kPaneFontColor = {0x15428B, 0x363636, 0x363636, 0x696969, 0xFFFFFF, 0x000000, 0x262626, 0xFFFFFF, 0x9FABB9};
const Colors9 kPaneDark = {0x9EBEDA, 0xA6A6A6, 0xA6A6A6, 0xCFD0D2, 0x82848C, 0xD2D2D2, 0x444444, 0x363636, 0x4B5867};
const Colors9 kPaneLight = {0xEDF2F8, 0xFFFFFF, 0xFFFFFF, 0xEDF2F8, 0x9B9DA2, 0xFFFFFF, 0xB1B1B1, 0x363636, 0x384146};
const Colors9 kPaneCaptionBg = {0xC2D9F1, 0xE4E4E4, 0xE4E4E4, 0xF1F1F1, 0x464646, 0xFFFFFF, 0xB1B1B1, 0x363636, 0x384146};
const Colors9 kPaneFrom = {0xDEE8F5, 0xF8F8F8, 0xF8F8F8, 0xF1F1F1, 0x464646, 0xFFFFFF, 0xB1B1B1, 0x363636, 0x384146};
const Colors9 kPaneTo = {0xC7D8ED, 0xE9E9E9, 0xE9E9E9, 0xF1F1F1, 0xF1F1F1, 0xFFFFFF, 0xB1B1B1, 0x363636, 0x384146};
const PerStyle<K> kPaneKind = {Cv, Cv, Cv, So, So, So, So, So, So};
const PerStyle<std::int32_t> kPaneHot = {20, 20, 20, 0, 0, 0, 0, 0, 0};
using PS = TRibbonPaneStyle;
const PerStyle<PS> kPaneStyle = {PS::PsRectangleEtched, PS::PsRectangleEtched, PS::PsRectangleEtched,
                                 PS::PsDividerFlat,     PS::PsDividerFlat,     PS::PsDividerFlat,
                                 PS::PsDividerFlat,     PS::PsDividerFlat,     PS::PsDividerFlat};

// Element part.
const PerStyle<const char*> kElFontName = {kDef, kDef, kDef, kDef, kDef, kDef, kSegoe, kSegoe, kSegoe};
const PerStyle<std::int32_t> kElFontSize = {0, 0, 0, 0, 0, 0, 9, 0, 9};
// Holds finished colours instead of hex numbers because clDefault and clMenuText are named colours
// that must not pass through RGBHex. It is therefore read with V, not C.
const PerStyle<TGraphicsColor> kElFontColor = {clDefault,      RGBHex(0x15428B), RGBHex(0x15428B),
                                               RGBHex(0x3F3F3F), RGBHex(0x3F3F3F), clMenuText,
                                               clMenuText,     clMenuText,     clMenuText};
// Serves twice: as the disabled caption colour and, copied in Reset, as the disabled text colour
// of edit items.
const Colors9 kElDisabled = {0x808080, 0x808080, 0x808080, 0x808080, 0xC0C0C0, 0x808080, 0x646464, 0x808080, 0x7A7A7A};
const Colors9 kIdleFrame = {0x9BB7E0, 0xA9B1B8, 0xA9B1B8, 0xCDCDCD, 0x82848C, 0xFFFFFF, 0xB1B1B1, 0x363636, 0x384146};
const Colors9 kIdleFrom = {0xC8DBEE, 0xF2F4F4, 0xF2F4F4, 0xDFDFDF, 0x444444, 0xFFFFFF, 0xB1B1B1, 0x363636, 0x384146};
const Colors9 kIdleTo = {0xBCD0E9, 0xE3E5E6, 0xE3E5E6, 0xDFDFDF, 0x444444, 0xFFFFFF, 0xB1B1B1, 0x363636, 0x384146};
const Colors9 kIdleLight = {0xD5E3F1, 0xF0F2F6, 0xF0F2F6, 0xEBEBEB, 0x444444, 0xFFFFFF, 0xB1B1B1, 0x363636, 0x384146};
const Colors9 kIdleDark = {0xBED3EC, 0xBAC0C7, 0xBAC0C7, 0xCDCDCD, 0x82848C, 0xABAFB2, 0xB1B1B1, 0x666666, 0x94A0AF};
const Colors9 kIdleCaption = {0x567DB1, 0x5F6560, 0x5F6560, 0x696969, 0xB6B6B6, 0x000000, 0x262626, 0xFFFFFF, 0xCECECE};
// In the hot-track state this frame colour is also used around edit items, in place of kEditFrame.
const Colors9 kHotFrame = {0xDDCF9B, 0xDDCF9B, 0x0E7D9E, 0xA4CEF9, 0x3C79C4, 0xA4CEF9, 0x787878, 0x787878, 0x94A0AF};
const Colors9 kHotFrom = {0xFFFCDA, 0xFFFCDA, 0xD0F1FB, 0xE8EFF7, 0x3D5B80, 0xE8EFF7, 0x969696, 0x969696, 0x384146};
const Colors9 kHotTo = {0xFFD74D, 0xFFD74D, 0x8ADDF4, 0xE8EFF7, 0x3D5B80, 0xE8EFF7, 0x969696, 0x969696, 0x384146};
const Colors9 kHotLight = {0xFFF1C5, 0xFFF1C5, 0xC9EFFA, 0xE8EFF7, 0x3D5B80, 0xE8EFF7, 0x969696, 0x969696, 0x384146};
const Colors9 kHotDark = {0xD8C27A, 0xD8C27A, 0x119AC1, 0xE8EFF7, 0x3D5B80, 0xE8EFF7, 0x969696, 0x969696, 0x94A0AF};
const Colors9 kHotCaption = {0x6F4287, 0x6F4287, 0x6F4287, 0x3F3F3F, 0xF2F2F2, 0x3F3F3F, 0x3F3F3F, 0xFFFFFF, 0xFFFFFF};
const PerStyle<std::int32_t> kHotChange = {40, 40, 40, 20, 10, 0, 0, 0, 0};
const Colors9 kActFrame = {0x8B7654, 0x8B7654, 0x0B6277, 0x62A2E4, 0x000000, 0x62A2E4, 0x969696, 0x969696, 0x79889B};
const Colors9 kActFrom = {0xFEBB6C, 0xFEBB6C, 0x82DBF4, 0xC9E0F7, 0x000000, 0xC9E0F7, 0x898989, 0x898989, 0x424D53};
const Colors9 kActTo = {0xFC923D, 0xFC923D, 0x3EC5EC, 0xC9E0F7, 0x000000, 0xC9E0F7, 0x898989, 0x898989, 0x384146};
const Colors9 kActLight = {0xFCA90E, 0xFCA90E, 0x7AD8F3, 0xC9E0F7, 0x000000, 0xC9E0F7, 0x898989, 0x898989, 0x424D53};
const Colors9 kActDark = {0xFCA90E, 0xFCA90E, 0x0B5B73, 0xC9E0F7, 0x000000, 0xC9E0F7, 0x898989, 0x898989, 0x424D53};
const Colors9 kActCaption = {0x6E4280, 0x6E4280, 0x6E4280, 0x2C2C2C, 0xE4E4E4, 0x2C2C2C, 0x3F3F3F, 0xFFFFFF, 0xFFFFFF};
// The edit tables have one set of colours for all states; only the frame gets a different colour
// in the hot-track state.
const Colors9 kEditBg = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xD5D5D5, 0x444444, 0x32393D};
const Colors9 kEditFrame = {0x000000, 0x000000, 0x000000, 0xC0C0C0, 0xC0C0C0, 0xABAFB2, 0x818181, 0x686868, 0x536273};
const Colors9 kEditText = {0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0xFFFFFF, 0xCECECE};
using ES = TRibbonElementStyle;
const PerStyle<ES> kElStyle = {ES::EsRounded,   ES::EsRounded,   ES::EsRounded,   ES::EsRectangle, ES::EsRectangle,
                               ES::EsRectangle, ES::EsRectangle, ES::EsRectangle, ES::EsRounded};
const PerStyle<std::uint16_t> kMargin = {2, 2, 2, 2, 2, 1, 1, 1, 1};

// Brightens all eleven colours in place and leaves GradientType alone. A colour added to
// TRibbonElementColors must be added to this list too, or it keeps its plain value when the others
// shift.
void ApplyChange(TRibbonElementColors& Colors, std::int32_t Change) {
  // Zero leaves the scheme's exact colours, which SameValues relies on when it compares states.
  if (Change == 0) return;
  for (TGraphicsColor* c :
       {&Colors.CaptionColor, &Colors.DisabledCaptionColor, &Colors.FrameColor, &Colors.InnerLightColor,
        &Colors.InnerDarkColor, &Colors.EditItemBackgroundColor, &Colors.EditItemFrameColor,
        &Colors.EditItemTextColor, &Colors.EditItemDisabledTextColor, &Colors.GradientFromColor,
        &Colors.GradientToColor})
    *c = TColorTools::Brighten(*c, Change);
}
}  // namespace

// The check to pass before a stored number is used as a table index. 8 gives rsOrlavo2020; -1 or 9
// returns false and leaves Style untouched.
bool RibbonStyleFromIndex(int Index, TRibbonStyle& Style) {
  if (Index < 0 || Index >= RibbonStyleCount) return false;
  Style = static_cast<TRibbonStyle>(Index);
  return true;
}

// ---- Tab ----

void TRibbonTabAppearance::SetTabRadius(std::int32_t Value) {
  // Clamping comes before the comparison, so -3 on a radius that is already 0 counts as no change
  // and sends nothing.
  if (Value < 0) Value = 0;
  if (Value == FTabRadius) return;
  FTabRadius = Value;
  AppearanceChanged();
}

// Sends the metrics notice even when the font is equal to the old one, whereas Set with the same
// field stays silent then.
void TRibbonTabAppearance::SetTabHeaderFont(const TRibbonFont& Font) {
  TabHeaderFont = Font;
  MetricsChanged();
}

// Writes the fields directly, without a notice. Code that resets this part alone must tell the
// receiver itself; TRibbonAppearance::Reset does so for all parts together.
void TRibbonTabAppearance::Reset(TRibbonStyle S) {
  ResetFont(TabHeaderFont, V(kTabFontName, S), V(kTabFontSize, S), false, C(kTabFontColor, S));
  BorderColor = C(kTabBorder, S);
  GradientFromColor = C(kTabFrom, S);
  GradientToColor = C(kTabTo, S);
  GradientType = V(kTabKind, S);
  InactiveTabHeaderFontColor = C(kTabInactive, S);
  FTabRadius = V(kTabRadius, S);
}

// Copies field by field and leaves FDispatch out, so this part goes on reporting to its own
// receiver. A new field has to be added here, in Reset and in SameValues.
void TRibbonTabAppearance::Assign(const TRibbonTabAppearance& Src) {
  TabHeaderFont = Src.TabHeaderFont;
  BorderColor = Src.BorderColor;
  GradientFromColor = Src.GradientFromColor;
  GradientToColor = Src.GradientToColor;
  GradientType = Src.GradientType;
  InactiveTabHeaderFontColor = Src.InactiveTabHeaderFontColor;
  FTabRadius = Src.FTabRadius;
  AppearanceChanged();
}

// Compares the values only; two parts with different receivers can still be the same.
bool TRibbonTabAppearance::SameValues(const TRibbonTabAppearance& O) const {
  return TabHeaderFont == O.TabHeaderFont && BorderColor == O.BorderColor && GradientFromColor == O.GradientFromColor &&
         GradientToColor == O.GradientToColor && GradientType == O.GradientType &&
         InactiveTabHeaderFontColor == O.InactiveTabHeaderFontColor && FTabRadius == O.FTabRadius;
}

// ---- Pane ----

void TRibbonPaneAppearance::Reset(TRibbonStyle S) {
  ResetFont(CaptionFont, V(kPaneFontName, S), V(kPaneFontSize, S), V(kPaneFontBold, S), C(kPaneFontColor, S));
  BorderDarkColor = C(kPaneDark, S);
  BorderLightColor = C(kPaneLight, S);
  CaptionBgColor = C(kPaneCaptionBg, S);
  GradientFromColor = C(kPaneFrom, S);
  GradientToColor = C(kPaneTo, S);
  GradientType = V(kPaneKind, S);
  HotTrackBrightnessChange = V(kPaneHot, S);
  Style = V(kPaneStyle, S);
}

void TRibbonPaneAppearance::Assign(const TRibbonPaneAppearance& Src) {
  // The whole-object copy below also overwrites the base class's FDispatch. Without saving and
  // restoring it, later notices would go to the source's receiver, or nowhere if the source has
  // none.
  IRibbonAppearanceDispatch* keep = FDispatch;
  *this = Src;
  // Must come before the notice, which is sent through this pointer.
  FDispatch = keep;
  AppearanceChanged();
}

// Names each field except FDispatch, so a new pane field is copied by Assign without further work
// but must be added here by hand.
bool TRibbonPaneAppearance::SameValues(const TRibbonPaneAppearance& O) const {
  return CaptionFont == O.CaptionFont && BorderDarkColor == O.BorderDarkColor &&
         BorderLightColor == O.BorderLightColor && CaptionBgColor == O.CaptionBgColor &&
         GradientFromColor == O.GradientFromColor && GradientToColor == O.GradientToColor &&
         GradientType == O.GradientType && HotTrackBrightnessChange == O.HotTrackBrightnessChange &&
         Style == O.Style;
}

// ---- Element ----

void TRibbonElementAppearance::SetHorizontalMargin(std::uint16_t Value) {
  // The margin affects layout, so a real change sends a metrics notice and not an appearance
  // notice.
  if (Value == FHorizontalMargin) return;
  FHorizontalMargin = Value;
  MetricsChanged();
}

void TRibbonElementAppearance::Reset(TRibbonStyle S) {
  ResetFont(CaptionFont, V(kElFontName, S), V(kElFontSize, S), false, V(kElFontColor, S));
  // Has to be set before EditItemDisabledTextColor further down, which copies it.
  DisabledCaptionColor = C(kElDisabled, S);
  IdleFrameColor = C(kIdleFrame, S);
  IdleGradientFromColor = C(kIdleFrom, S);
  IdleGradientToColor = C(kIdleTo, S);
  // Depends on the enum order: styles 0 to 2 are concave, 3 and above solid. A style inserted
  // among the first three would shift this border. The hot-track and active kinds copy the result,
  // so this line must come before them.
  IdleGradientType = S <= TRibbonStyle::rs2007SilverTurquoise ? Cv : So;
  IdleInnerLightColor = C(kIdleLight, S);
  IdleInnerDarkColor = C(kIdleDark, S);
  IdleCaptionColor = C(kIdleCaption, S);
  HotTrackFrameColor = C(kHotFrame, S);
  HotTrackGradientFromColor = C(kHotFrom, S);
  HotTrackGradientToColor = C(kHotTo, S);
  HotTrackGradientType = IdleGradientType;
  HotTrackInnerLightColor = C(kHotLight, S);
  HotTrackInnerDarkColor = C(kHotDark, S);
  HotTrackCaptionColor = C(kHotCaption, S);
  // Only stored here. The Get methods do not read it; a caller that wants the shift passes it as
  // Change.
  HotTrackBrightnessChange = V(kHotChange, S);
  ActiveFrameColor = C(kActFrame, S);
  ActiveGradientFromColor = C(kActFrom, S);
  ActiveGradientToColor = C(kActTo, S);
  ActiveGradientType = IdleGradientType;
  ActiveInnerLightColor = C(kActLight, S);
  ActiveInnerDarkColor = C(kActDark, S);
  ActiveCaptionColor = C(kActCaption, S);
  EditItemBackgroundColor = C(kEditBg, S);
  EditItemFrameColor = C(kEditFrame, S);
  EditItemTextColor = C(kEditText, S);
  // Every scheme sets the disabled edit text to its own disabled caption
  // colour, so a reset never depends on the scheme loaded before it.
  EditItemDisabledTextColor = DisabledCaptionColor;
  Style = V(kElStyle, S);
  // Written directly and not through SetHorizontalMargin, so that a reset sends no metrics notice
  // from here.
  FHorizontalMargin = V(kMargin, S);
}

void TRibbonElementAppearance::Assign(const TRibbonElementAppearance& Src) {
  // Saves the receiver around the whole-object copy, as in the pane's Assign.
  IRibbonAppearanceDispatch* keep = FDispatch;
  *this = Src;
  FDispatch = keep;
  AppearanceChanged();
}

// Compares most colours by way of the three state getters, then the fields that no getter returns.
bool TRibbonElementAppearance::SameValues(const TRibbonElementAppearance& O) const {
  TRibbonElementColors a, b;
  for (int state = 0; state < 3; ++state) {
    auto get = [state](const TRibbonElementAppearance& E, TRibbonElementColors& Out) {
      // Unchecked and with a change of 0, ApplyChange does nothing, so the stored colours are
      // compared and not brightened ones that might have become equal.
      if (state == 0) E.GetColors(Out, false, 0);
      else if (state == 1) E.GetHotTrackColors(Out, false, 0);
      else E.GetActiveColors(Out, false, 0);
    };
    get(*this, a);
    get(O, b);
    if (!(a == b)) return false;
  }
  return CaptionFont == O.CaptionFont && HotTrackBrightnessChange == O.HotTrackBrightnessChange &&
         Style == O.Style && FHorizontalMargin == O.FHorizontalMargin && EditItemFrameColor == O.EditItemFrameColor;
}

void TRibbonElementAppearance::GetColors(TRibbonElementColors& Out, bool Checked, std::int32_t Change) const {
  // The values are matched by position to the members of TRibbonElementColors. Nearly all have the
  // same type, so a swapped pair would still compile and show wrong colours; keep both orders in
  // step.
  Out = {IdleCaptionColor,        DisabledCaptionColor, IdleFrameColor,    IdleInnerLightColor,
         IdleInnerDarkColor,      EditItemBackgroundColor, EditItemFrameColor, EditItemTextColor,
         EditItemDisabledTextColor, IdleGradientFromColor, IdleGradientToColor, IdleGradientType};
  // The checked shift adds to the caller's: Change 10 becomes 25, while -15 becomes 0 and leaves
  // the colours as stored.
  ApplyChange(Out, Checked ? Change + 15 : Change);
}

void TRibbonElementAppearance::GetHotTrackColors(TRibbonElementColors& Out, bool Checked,
                                                 std::int32_t Change) const {
  // The seventh value, the edit item's frame, is HotTrackFrameColor here, so an edit item's frame
  // follows the pointer; the idle and active states use EditItemFrameColor.
  Out = {HotTrackCaptionColor,      DisabledCaptionColor,      HotTrackFrameColor,      HotTrackInnerLightColor,
         HotTrackInnerDarkColor,    EditItemBackgroundColor,   HotTrackFrameColor,      EditItemTextColor,
         EditItemDisabledTextColor, HotTrackGradientFromColor, HotTrackGradientToColor, HotTrackGradientType};
  // With the 40 that rs2007Blue loads as HotTrackBrightnessChange passed as Change, a checked item
  // is brightened by 60.
  ApplyChange(Out, Checked ? Change + 20 : Change);
}

void TRibbonElementAppearance::GetActiveColors(TRibbonElementColors& Out, bool Checked,
                                               std::int32_t Change) const {
  Out = {ActiveCaptionColor,        DisabledCaptionColor,    ActiveFrameColor,      ActiveInnerLightColor,
         ActiveInnerDarkColor,      EditItemBackgroundColor, EditItemFrameColor,    EditItemTextColor,
         EditItemDisabledTextColor, ActiveGradientFromColor, ActiveGradientToColor, ActiveGradientType};
  // Checked lowers the value here, unlike in the other two states: Change 0 becomes -15, and 15
  // becomes 0, which leaves the colours as stored.
  ApplyChange(Out, Checked ? Change - 15 : Change);
}

// ---- Whole appearance ----

TRibbonAppearance::TRibbonAppearance(IRibbonAppearanceDispatch* Dispatch) {
  // Runs while FDispatch is still null, so loading the first scheme sends no notice. A receiver
  // that creates this object in its own constructor is thus not called before it is ready.
  Reset(TRibbonStyle::rsMetroLight);
  // The pointer is kept but never deleted here, so the receiver must stay alive as long as this
  // object can send notices.
  FDispatch = Dispatch;
  Tab.SetDispatch(Dispatch);
  Pane.SetDispatch(Dispatch);
  Element.SetDispatch(Dispatch);
}

void TRibbonAppearance::SetHeadercolor(TGraphicsColor Value) {
  if (Value == FHeadercolor) return;
  FHeadercolor = Value;
  Notify();
}

// Loads the header colour and all three parts before the single notice, so the receiver never sees
// a mix of two schemes. Values changed through setters are overwritten.
void TRibbonAppearance::Reset(TRibbonStyle Style) {
  FHeadercolor = C(kHeader, Style);
  Tab.Reset(Style);
  Pane.Reset(Style);
  Element.Reset(Style);
  Notify();
}

void TRibbonAppearance::Assign(const TRibbonAppearance& Source) {
  // Copying onto itself would change nothing but would still send the notices below.
  if (&Source == this) return;
  FHeadercolor = Source.FHeadercolor;
  // Each part's Assign sends its own notice, so a receiver shared by all hears four times. Only
  // from the element's notice on are all the values copied.
  Tab.Assign(Source.Tab);
  Pane.Assign(Source.Pane);
  Element.Assign(Source.Element);
  Notify();
}

// True when the header colour and all three parts match; the receivers are not compared.
bool TRibbonAppearance::SameValues(const TRibbonAppearance& O) const {
  return FHeadercolor == O.FHeadercolor && Tab.SameValues(O.Tab) && Pane.SameValues(O.Pane) &&
         Element.SameValues(O.Element);
}
