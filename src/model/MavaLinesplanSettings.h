#pragma once
// Lines-plan settings: the sheet layout, what the lines plan shows and the
// nine drawing styles of its elements. The project settings keep one record
// and store it in the model file from version 222.
#include <array>
#include <cstdint>

#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaColorTypes.h"

class TMavaFileBuffer;

// The GUI library's "no colour" (no fill).
inline constexpr std::uint32_t ColorNone = 0x1FFFFFFF;

// Ordinals of the pen styles (TMavaPenStyle, 0 FpSolid .. 21 FpCenter2) that
// the default styles use.
namespace LinesplanPen {
constexpr std::uint8_t FpSolid = 0;
constexpr std::uint8_t FpDotSmall = 18;
constexpr std::uint8_t FpIsoDashDot = 12;
}  // namespace LinesplanPen

struct TMavaLinesplanStyle {
  std::uint32_t BackColor = ColorNone;
  std::uint32_t LineColor = 0;
  double LineWidth = 0.12;
  std::int32_t StyleLevel = 1;
  std::uint8_t PenStyle = 0;
  std::uint32_t FontColor = 0;
  bool HasFont = false;
  bool HasLine = true;
  bool HasBackground = false;

  void SetStyle(std::uint32_t Back, std::uint32_t Line, double Width, std::int32_t Level, std::uint8_t Pen,
                std::uint32_t Font, bool WithFont, bool WithLine, bool WithBackground);
  // Any field differs (widths compared exactly).
  bool StyleDiffers(const TMavaLinesplanStyle& Other) const;
  void LoadBinary(TMavaFileBuffer& Buffer);
  void SaveBinary(TMavaFileBuffer& Buffer) const;
};

// The preference colours the default styles take.
struct TMavaLinesplanColors {
  std::uint32_t GridFontColor = 0;
  std::uint32_t StationColor = 0;
  std::uint32_t ButtockColor = 0;
  std::uint32_t WaterlineColor = 0;
  std::uint32_t DiagonalColor = 0;
};

struct TMavaLinesplanSettings {
  // Styles in this order.
  enum : int { Edges, Stations, Buttocks, WaterLines, Diagonals, GridLines, Border, ReferenceLines, CenterLines };

  std::uint8_t Layout = 0;  // 0 .. 4
  bool UseColorFill = true;
  bool UseLighting = true;
  bool ShowMonochrome = false;
  bool LinesplanFlag4 = false;  // Init keeps it
  bool ShowBorder = true;
  bool ShowStations = true;
  bool ShowButtocks = true;
  bool ShowWaterlines = true;
  bool ShowDiagonals = true;
  bool LinesplanFlag10 = true;
  bool MirrorPlanView = false;
  bool Show3DView = true;
  std::array<TMavaLinesplanStyle, 9> Styles{};

  TMavaLinesplanSettings() { InitStyles(TMavaLinesplanColors{}); }
  // The defaults, except LinesplanFlag4; the styles stay.
  void Init();
  void InitStyles(const TMavaLinesplanColors& Colors);
  void Assign(const TMavaLinesplanSettings& Source) { *this = Source; }
  // Any field from Layout to MirrorPlanView or any style differs
  // (Show3DView is not compared).
  bool Differs(const TMavaLinesplanSettings& Other) const;
  // Nothing below version 222; from it reading runs Init first.
  void LoadBinary(TMavaFileBuffer& Buffer, int Version);
  void SaveBinary(TMavaFileBuffer& Buffer, int Version) const;
};

// The layouts 0 and 1 show both sides in the body plans.
inline bool LayoutShowsBothSides(const TMavaLinesplanSettings& Settings) { return Settings.Layout <= 1; }

// Where the lines-plan drawing places its views on the sheet; the drawing
// fills it before asking for the sheet's extents. Coordinates in the
// model's length unit; the sheet is 2D (x, y).
struct TMavaLinesplanLayout {
  T3DCoordinate HullMin{}, HullMax{};  // the hull box
  T2DCoordinate ProfileOrigin{};
  T2DCoordinate BodyplanOrigin1{};
  T2DCoordinate BodyplanOrigin2{};
  T2DCoordinate PlanOrigin{};
  double PlanExtra = 0.0;  // room added below the plan view
  T2DCoordinate View3DOrigin{};  // lower left corner of the 3D view

  double Height() const { return HullMax.Z - HullMin.Z; }
  double Width() const { return HullMax.X - HullMin.X; }
  // The margin left around each view for its texts.
  double TextMargin() const { return 0.1 * Height(); }
  // The margin on each side of the 3D view.
  double View3DMargin() const { return 0.2 * Height(); }
  // The larger of the hull's extents to port and to starboard.
  double HalfBreadth() const { return HullMax.Y > -HullMin.Y ? HullMax.Y : -HullMin.Y; }
  double FullBreadth() const { return 2.0 * HalfBreadth(); }
};

// The box of the whole sheet (z = 0): the profile, the plan, both body plans
// and, when shown, the 3D view, each with its text margin; with the border
// the union is enlarged by 5 % of its width and height for the border and
// the sheet then by 3/120 of its height on every side.
void ComputeLinesplanExtents(const TMavaLinesplanLayout& Layout, const TMavaLinesplanSettings& Settings,
                             T3DCoordinate& Min, T3DCoordinate& Max);
