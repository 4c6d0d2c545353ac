/*
 * Holds the defaults, comparison and file record of the lines-plan settings and their styles, and
 * computes the extents of the sheet. A record is a run of untagged fields whose content depends on
 * the file version, so loading and saving must test the same versions and keep the same order. The
 * extents come from one box per view, merged and then enlarged when the border is shown; the
 * settings decide which sides and views take up room.
 */
#include "model/MavaLinesplanSettings.h"

#include <vector>

#include "foundation/MavaFileBuffer.h"

void TMavaLinesplanStyle::SetStyle(std::uint32_t Back, std::uint32_t Line, double Width, std::int32_t Level,
                                   std::uint8_t Pen, std::uint32_t Font, bool WithFont, bool WithLine,
                                   bool WithBackground) {
  BackColor = Back;
  LineColor = Line;
  LineWidth = Width;
  StyleLevel = Level;
  PenStyle = Pen;
  FontColor = Font;
  HasFont = WithFont;
  HasLine = WithLine;
  HasBackground = WithBackground;
}

// Widths are compared without a tolerance, so even a rounding difference from a single-precision
// file counts as a change.
bool TMavaLinesplanStyle::StyleDiffers(const TMavaLinesplanStyle& O) const {
  return BackColor != O.BackColor || LineColor != O.LineColor || LineWidth != O.LineWidth ||
         StyleLevel != O.StyleLevel || PenStyle != O.PenStyle || FontColor != O.FontColor ||
         HasFont != O.HasFont || HasLine != O.HasLine || HasBackground != O.HasBackground;
}

// The buffer reads signed integers, so each colour passes through i and is cast back. The cast
// keeps all 32 bits, which lets ColorNone and any other value survive a save and a load.
void TMavaLinesplanStyle::LoadBinary(TMavaFileBuffer& Buffer) {
  std::int32_t i = 0;
  Buffer.LoadInteger(i);
  BackColor = static_cast<std::uint32_t>(i);
  Buffer.LoadInteger(i);
  LineColor = static_cast<std::uint32_t>(i);
  Buffer.LoadFloat(LineWidth);
  Buffer.LoadInteger(StyleLevel);
  Buffer.LoadByte(PenStyle);
  Buffer.LoadInteger(i);
  FontColor = static_cast<std::uint32_t>(i);
  Buffer.LoadBoolean(HasFont);
  Buffer.LoadBoolean(HasLine);
  Buffer.LoadBoolean(HasBackground);
}

void TMavaLinesplanStyle::SaveBinary(TMavaFileBuffer& Buffer) const {
  Buffer.AddInteger(static_cast<std::int32_t>(BackColor));
  Buffer.AddInteger(static_cast<std::int32_t>(LineColor));
  Buffer.AddFloat(LineWidth);
  Buffer.AddInteger(StyleLevel);
  Buffer.AddByte(PenStyle);
  Buffer.AddInteger(static_cast<std::int32_t>(FontColor));
  Buffer.AddBoolean(HasFont);
  Buffer.AddBoolean(HasLine);
  Buffer.AddBoolean(HasBackground);
}

// Repeats the member initialisers of the struct, so a changed default has to be changed in both
// places. LoadBinary relies on it for the fields that an older record lacks.
void TMavaLinesplanSettings::Init() {
  Layout = 0;
  UseColorFill = true;
  UseLighting = true;
  ShowMonochrome = false;
  ShowBorder = true;
  ShowStations = true;
  ShowButtocks = true;
  ShowWaterlines = true;
  ShowDiagonals = true;
  LinesplanFlag10 = true;
  MirrorPlanView = false;
  Show3DView = true;
}

void TMavaLinesplanSettings::InitStyles(const TMavaLinesplanColors& C) {
  using namespace LinesplanPen;
  // Colours hold red in the lowest byte, which is why red is 0x0000FF and not 0xFF0000.
  constexpr std::uint32_t black = 0, white = 0xFFFFFF, red = 0x0000FF, grey = 0x808080;
  // The same 228 in all three bytes gives 0xE4E4E4.
  constexpr std::uint32_t lightGrey = 228u | (228u << 8) | (228u << 16);
  // The last three arguments switch font, line and background on or off. A font colour is stored
  // even where the font is off, as here.
  Styles[Edges].SetStyle(ColorNone, black, 0.35, 2, FpSolid, C.GridFontColor, false, true, false);
  Styles[Stations].SetStyle(ColorNone, C.StationColor, 0.12, 1, FpSolid, C.StationColor, false, true, false);
  Styles[Buttocks].SetStyle(ColorNone, C.ButtockColor, 0.12, 1, FpSolid, C.ButtockColor, false, true, false);
  Styles[WaterLines].SetStyle(ColorNone, C.WaterlineColor, 0.12, 1, FpSolid, C.WaterlineColor, false, true,
                              false);
  Styles[Diagonals].SetStyle(ColorNone, C.DiagonalColor, 0.12, 1, FpSolid, C.DiagonalColor, true, true, false);
  Styles[GridLines].SetStyle(ColorNone, lightGrey, 0.05, 1, FpDotSmall, grey, true, true, false);
  Styles[Border].SetStyle(white, black, 0.5, 2, FpSolid, black, true, true, true);
  Styles[ReferenceLines].SetStyle(ColorNone, red, 0.25, 1, FpSolid, red, true, true, false);
  Styles[CenterLines].SetStyle(ColorNone, red, 0.18, 1, FpIsoDashDot, red, true, true, false);
}

bool TMavaLinesplanSettings::Differs(const TMavaLinesplanSettings& O) const {
  if (Layout != O.Layout || UseColorFill != O.UseColorFill || UseLighting != O.UseLighting ||
      ShowMonochrome != O.ShowMonochrome || LinesplanFlag4 != O.LinesplanFlag4 || ShowBorder != O.ShowBorder ||
      ShowStations != O.ShowStations || ShowButtocks != O.ShowButtocks || ShowWaterlines != O.ShowWaterlines ||
      ShowDiagonals != O.ShowDiagonals || LinesplanFlag10 != O.LinesplanFlag10 ||
      MirrorPlanView != O.MirrorPlanView)
    return true;
  // Styles are compared position by position, so the same styles in another order count as
  // different.
  for (std::size_t i = 0; i < Styles.size(); ++i)
    if (Styles[i].StyleDiffers(O.Styles[i])) return true;
  return false;
}

void TMavaLinesplanSettings::LoadBinary(TMavaFileBuffer& Buffer, int Version) {
  // An older file has no such record: nothing is read and the current settings stay as they are.
  if (Version < 222) return;
  Init();
  Buffer.LoadByte(Layout);
  for (bool* b : {&UseColorFill, &UseLighting, &ShowMonochrome, &LinesplanFlag4, &ShowBorder, &ShowStations,
                  &ShowButtocks, &ShowWaterlines, &ShowDiagonals, &LinesplanFlag10, &MirrorPlanView})
    Buffer.LoadBoolean(*b);
  // Files from version 222 to 238 lack this flag, so it keeps the true that Init has just set.
  if (Version >= 239) Buffer.LoadBoolean(Show3DView);
  // The styles have no count or name in the file; their place in the array is their identity.
  // Adding or reordering entries would need a new version test here and in SaveBinary.
  for (auto& s : Styles) s.LoadBinary(Buffer);
}

void TMavaLinesplanSettings::SaveBinary(TMavaFileBuffer& Buffer, int Version) const {
  if (Version < 222) return;
  // Layout 4 is written as 3 for versions below 239, the same versions that have no 3D view flag.
  // Saving to such a version and loading again therefore gives layout 3.
  Buffer.AddByte(Layout == 4 && Version < 239 ? 3 : Layout);
  for (bool b : {UseColorFill, UseLighting, ShowMonochrome, LinesplanFlag4, ShowBorder, ShowStations,
                 ShowButtocks, ShowWaterlines, ShowDiagonals, LinesplanFlag10, MirrorPlanView})
    Buffer.AddBoolean(b);
  if (Version >= 239) Buffer.AddBoolean(Show3DView);
  for (const auto& s : Styles) s.SaveBinary(Buffer);
}

void ComputeLinesplanExtents(const TMavaLinesplanLayout& L, const TMavaLinesplanSettings& Settings,
                             T3DCoordinate& Min, T3DCoordinate& Max) {
  const double h = L.Height(), m = L.TextMargin(), b = L.HalfBreadth();
  const bool BothSides = LayoutShowsBothSides(Settings);
  struct TBox {
    double X1, Y1, X2, Y2;
  };
  std::vector<TBox> Boxes;
  // The profile is a side view, so the hull's Z runs along the sheet's Y.
  Boxes.push_back({L.ProfileOrigin.X + L.HullMin.X - m, L.ProfileOrigin.Y + L.HullMin.Z - m,
                   L.ProfileOrigin.X + L.HullMax.X + m, L.ProfileOrigin.Y + L.HullMax.Z + m});
  // The plan shows one half above its origin and, when mirrored, the other half below it. With b =
  // 10, m = 1 and no PlanExtra it reaches from -1 to 11 around the origin, or from -11 to 11 when
  // mirrored.
  Boxes.push_back({L.PlanOrigin.X + L.HullMin.X - m, L.PlanOrigin.Y - (Settings.MirrorPlanView ? b : 0.0) - m - L.PlanExtra,
                   L.PlanOrigin.X + L.HullMax.X + m, L.PlanOrigin.Y + b + m});
  // With b = 10 and m = 1 a body plan is 22 wide when it shows both sides and 12 when it shows
  // one.
  const double BodyWidth = (BothSides ? 2.0 * b : b) + 2.0 * m;
  // The first body plan starts at the same left edge in both cases. With one side shown it covers
  // -11 to 1 around its origin, so the half lies to the left.
  const double Body1X = L.BodyplanOrigin1.X - b - m;
  Boxes.push_back({Body1X, L.BodyplanOrigin1.Y + L.HullMin.Z - m, Body1X + BodyWidth,
                   L.BodyplanOrigin1.Y + L.HullMax.Z + m});
  // The second body plan holds the opposite half: with one side shown it covers -1 to 11 around
  // its origin, with both sides -11 to 11.
  const double Body2X = BothSides ? L.BodyplanOrigin2.X - b - m : L.BodyplanOrigin2.X - m;
  Boxes.push_back({Body2X, L.BodyplanOrigin2.Y + L.HullMin.Z - m, Body2X + BodyWidth,
                   L.BodyplanOrigin2.Y + L.HullMax.Z + m});
  // Layout 3 has no room for the 3D view, whatever the flag says.
  if (Settings.Show3DView && Settings.Layout != 3)
    Boxes.push_back({L.View3DOrigin.X, L.View3DOrigin.Y, L.View3DOrigin.X + 2.0 * b + 2.0 * L.View3DMargin(),
                     L.View3DOrigin.Y + h});

  // Starting from the first box rather than from zero keeps the sheet's origin out of the result
  // when no view reaches it.
  Min = {Boxes[0].X1, Boxes[0].Y1, 0.0};
  Max = {Boxes[0].X2, Boxes[0].Y2, 0.0};
  for (const TBox& B : Boxes) {
    MinMax({B.X1, B.Y1, 0.0}, Min, Max);
    MinMax({B.X2, B.Y2, 0.0}, Min, Max);
  }
  if (!Settings.ShowBorder) return;
  // Both sizes are taken before Min and Max move; computing them between the changes would make
  // the border uneven.
  const double BorderX = 0.05 * (Max.X - Min.X), BorderY = 0.05 * (Max.Y - Min.Y);
  Min.X -= BorderX;
  Min.Y -= BorderY;
  Max.X += BorderX;
  Max.Y += BorderY;
  // Uses the height with the border already added. A union of 200 by 100 first grows to 220 by
  // 110, then by 2.75 on every side to 225.5 by 115.5.
  const double Sheet = 3.0 / 120.0 * (Max.Y - Min.Y);
  Min.X -= Sheet;
  Min.Y -= Sheet;
  Max.X += Sheet;
  Max.Y += Sheet;
}
