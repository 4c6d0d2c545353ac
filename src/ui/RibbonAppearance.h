#pragma once
// The ribbon's colours, gradient kinds, fonts, radii and margins in three
// parts (tab strip, panes, elements), and the nine colour schemes that Reset
// loads. Items never keep colours of their own: they ask the element part for
// the colours of their state each time they paint.
#include <cstdint>
#include <string>
#include <type_traits>

#include "ui/ColorTools.h"

enum class TRibbonStyle : std::uint8_t {
  rs2007Blue = 0,
  rs2007Silver = 1,
  rs2007SilverTurquoise = 2,
  rsMetroLight = 3,
  rsMetroDark = 4,
  rsOffice2019White = 5,
  rsOffice2019Gray = 6,
  rsOffice2019Black = 7,
  rsOrlavo2020 = 8,
};
constexpr int RibbonStyleCount = 9;
// The style of a stored preference index; anything outside 0..8 gives none.
bool RibbonStyleFromIndex(int Index, TRibbonStyle& Style);

enum class TBackgroundKind : std::uint8_t { BkSolid, BkVerticalGradient, BkHorizontalGradient, BkConcave };
enum class TRibbonPaneStyle : std::uint8_t {
  PsRectangleFlat,
  PsRectangleEtched,
  PsRectangleRaised,
  PsDividerFlat,
  PsDividerEtched,
  PsDividerRaised
};
enum class TRibbonElementStyle : std::uint8_t { EsRounded, EsRectangle };

// A font as the schemes name it. Name "default" and Size 0 mean the desktop's
// interface font and its size; fonts the desktop lacks fall back to it too.
struct TRibbonFont {
  std::string Name = "default";
  std::int32_t Size = 0;  // points; 0 = the desktop's size
  bool Bold = false;
  TGraphicsColor Color = clDefault;
  bool operator==(const TRibbonFont&) const = default;
};

// Receives change notices of an appearance (the ribbon implements it).
class IRibbonAppearanceDispatch {
 public:
  virtual ~IRibbonAppearanceDispatch() = default;
  virtual void NotifyAppearanceChanged() = 0;
  // Sizes changed (fonts, margins): layouts must be made again.
  virtual void NotifyMetricsChanged() {}
};

class TRibbonAppearancePart {
 public:
  void SetDispatch(IRibbonAppearanceDispatch* Dispatch) { FDispatch = Dispatch; }

 protected:
  // The notifying setter of every field: Part.Set(&Part::Field, Value). A
  // font changes sizes (a metrics notice), anything else the look (an
  // appearance notice); an unchanged value sends nothing.
  template <typename Part, typename T>
  void SetField(Part& Self, T Part::*Field, const T& Value) {
    if (Self.*Field == Value) return;
    Self.*Field = Value;
    if constexpr (std::is_same_v<T, TRibbonFont>)
      MetricsChanged();
    else
      AppearanceChanged();
  }
  void AppearanceChanged() const {
    if (FDispatch) FDispatch->NotifyAppearanceChanged();
  }
  void MetricsChanged() const {
    if (FDispatch) FDispatch->NotifyMetricsChanged();
  }
  IRibbonAppearanceDispatch* FDispatch = nullptr;
};

class TRibbonTabAppearance : public TRibbonAppearancePart {
 public:
  // Fields are read directly; code that changes one after the scheme is
  // loaded goes through Set, so the ribbon hears of it.
  template <typename T>
  void Set(T TRibbonTabAppearance::*Field, const T& Value) {
    SetField(*this, Field, Value);
  }
  TRibbonFont TabHeaderFont;
  TGraphicsColor BorderColor = 0, GradientFromColor = 0, GradientToColor = 0;
  TBackgroundKind GradientType = TBackgroundKind::BkSolid;
  TGraphicsColor InactiveTabHeaderFontColor = 0;

  std::int32_t TabRadius() const { return FTabRadius; }
  // Negative values become 0; notifies only on a change.
  void SetTabRadius(std::int32_t Value);
  void SetTabHeaderFont(const TRibbonFont& Font);
  void Reset(TRibbonStyle Style);
  void Assign(const TRibbonTabAppearance& Source);
  bool SameValues(const TRibbonTabAppearance& Other) const;

 private:
  std::int32_t FTabRadius = 0;
};

class TRibbonPaneAppearance : public TRibbonAppearancePart {
 public:
  // Fields are read directly; code that changes one after the scheme is
  // loaded goes through Set, so the ribbon hears of it.
  template <typename T>
  void Set(T TRibbonPaneAppearance::*Field, const T& Value) {
    SetField(*this, Field, Value);
  }
  TRibbonFont CaptionFont;
  TGraphicsColor BorderDarkColor = 0, BorderLightColor = 0, CaptionBgColor = 0, GradientFromColor = 0,
                 GradientToColor = 0;
  TBackgroundKind GradientType = TBackgroundKind::BkSolid;
  std::int32_t HotTrackBrightnessChange = 20;
  TRibbonPaneStyle Style = TRibbonPaneStyle::PsRectangleEtched;

  void Reset(TRibbonStyle AStyle);
  void Assign(const TRibbonPaneAppearance& Source);
  bool SameValues(const TRibbonPaneAppearance& Other) const;
};

// The colours of an element in one state; items fill one and paint from it.
struct TRibbonElementColors {
  TGraphicsColor CaptionColor = 0, DisabledCaptionColor = 0, FrameColor = 0, InnerLightColor = 0,
                 InnerDarkColor = 0, EditItemBackgroundColor = 0, EditItemFrameColor = 0, EditItemTextColor = 0,
                 EditItemDisabledTextColor = 0, GradientFromColor = 0, GradientToColor = 0;
  TBackgroundKind GradientType = TBackgroundKind::BkSolid;
  bool operator==(const TRibbonElementColors&) const = default;
};

class TRibbonElementAppearance : public TRibbonAppearancePart {
 public:
  // Fields are read directly; code that changes one after the scheme is
  // loaded goes through Set, so the ribbon hears of it.
  template <typename T>
  void Set(T TRibbonElementAppearance::*Field, const T& Value) {
    SetField(*this, Field, Value);
  }
  TRibbonFont CaptionFont;
  TGraphicsColor DisabledCaptionColor = 0;
  TGraphicsColor IdleFrameColor = 0, IdleGradientFromColor = 0, IdleGradientToColor = 0;
  TBackgroundKind IdleGradientType = TBackgroundKind::BkSolid;
  TGraphicsColor IdleInnerLightColor = 0, IdleInnerDarkColor = 0, IdleCaptionColor = 0;
  TGraphicsColor HotTrackFrameColor = 0, HotTrackGradientFromColor = 0, HotTrackGradientToColor = 0;
  TBackgroundKind HotTrackGradientType = TBackgroundKind::BkSolid;
  TGraphicsColor HotTrackInnerLightColor = 0, HotTrackInnerDarkColor = 0, HotTrackCaptionColor = 0;
  std::int32_t HotTrackBrightnessChange = 40;
  TGraphicsColor ActiveFrameColor = 0, ActiveGradientFromColor = 0, ActiveGradientToColor = 0;
  TBackgroundKind ActiveGradientType = TBackgroundKind::BkSolid;
  TGraphicsColor ActiveInnerLightColor = 0, ActiveInnerDarkColor = 0, ActiveCaptionColor = 0;
  TGraphicsColor EditItemBackgroundColor = 0, EditItemFrameColor = 0, EditItemTextColor = 0,
                 EditItemDisabledTextColor = 0;
  TRibbonElementStyle Style = TRibbonElementStyle::EsRounded;

  std::uint16_t HorizontalMargin() const { return FHorizontalMargin; }
  // Sends a metrics notice only on a change.
  void SetHorizontalMargin(std::uint16_t Value);

  void Reset(TRibbonStyle AStyle);
  void Assign(const TRibbonElementAppearance& Source);
  bool SameValues(const TRibbonElementAppearance& Other) const;

  // Idle, hot-track and active colours. Checked adds +15, +20 and -15 to the
  // brightness change; a non-zero change brightens every colour by it.
  void GetColors(TRibbonElementColors& Colors, bool Checked, std::int32_t BrightnessChange) const;
  void GetHotTrackColors(TRibbonElementColors& Colors, bool Checked, std::int32_t BrightnessChange) const;
  void GetActiveColors(TRibbonElementColors& Colors, bool Checked, std::int32_t BrightnessChange) const;

 private:
  std::uint16_t FHorizontalMargin = 2;
};

class TRibbonAppearance {
 public:
  // Loads rsMetroLight, then hands the dispatch to the three parts.
  explicit TRibbonAppearance(IRibbonAppearanceDispatch* Dispatch = nullptr);
  TRibbonAppearance(const TRibbonAppearance&) = delete;
  TRibbonAppearance& operator=(const TRibbonAppearance&) = delete;

  TRibbonTabAppearance Tab;
  TRibbonPaneAppearance Pane;
  TRibbonElementAppearance Element;

  TGraphicsColor Headercolor() const { return FHeadercolor; }
  void SetHeadercolor(TGraphicsColor Value);
  void Reset(TRibbonStyle Style);
  // Copies every value (not the dispatch).
  void Assign(const TRibbonAppearance& Source);
  bool SameValues(const TRibbonAppearance& Other) const;

 private:
  void Notify() const {
    if (FDispatch) FDispatch->NotifyAppearanceChanged();
  }
  TGraphicsColor FHeadercolor = 0;
  IRibbonAppearanceDispatch* FDispatch = nullptr;
};
