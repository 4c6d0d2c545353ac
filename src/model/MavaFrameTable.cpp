/*
 * Converts between positions along the model's X axis and frame designations such as "#12+300",
 * and draws the frame ruler in 3D viewports and on 2D canvases. The table is a list of spacing
 * steps: a step's spacing holds from its frame number up to the next step's. Recalculate derives
 * the step positions from the spacings and ZeroPosition, and must run after a change to either,
 * because the lookups read the stored positions. ZeroPosition and X are in model units, while
 * spacings and step positions are in spacing units; SpacingScale is the factor between them. Both
 * drawing methods take their ticks from RulerTicks, which goes through FrameNumberAt and
 * PositionOfFrame.
 */
#include "model/MavaFrameTable.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "drawing/MavaOpenGLModelServices.h"
#include "drawing/MavaViewportServices.h"
#include "foundation/MavaBaseUnitColors.h"
#include "foundation/MavaBaseUnitText.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "model/MavaSkeleton.h"
#include "model/TavrenUnit.h"
#include "platform/MavaFontService.h"

namespace MavaFrames {

// Result is 0 whenever this returns false, and callers that ignore the return value rely on that.
bool RoundToInteger(double Value, std::int32_t& Result) {
  Result = 0;
  if (!std::isfinite(Value)) return false;
  const double r = std::nearbyint(Value);
  // The range is tested before the cast because converting a double that does not fit an integer
  // is undefined behaviour.
  if (r < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
      r > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return false;
  Result = static_cast<std::int32_t>(r);
  return true;
}

// Accepts a decimal comma as well as a point, and one leading plus sign. Blanks and control
// characters around the number are dropped; text with nothing else in it fails with Value 0.
bool ReadNumber(std::string_view Text, double& Value) {
  Value = 0.0;
  std::size_t b = 0, e = Text.size();
  while (b < e && static_cast<unsigned char>(Text[b]) < 33) ++b;
  while (e > b && static_cast<unsigned char>(Text[e - 1]) < 33) --e;
  std::string s(Text.substr(b, e - b));
  if (s.empty()) return false;
  std::replace(s.begin(), s.end(), ',', '.');
  if (s[0] == '+') s.erase(0, 1);
  return ParseFloat(s, Value);
}

}  // namespace MavaFrames

using MavaFrames::RoundToInteger;

TMavaFrameTable::TMavaFrameTable(TMavaSkeleton* AOwner) : Owner(AOwner) { Clear(); }

// Null without an owner, so each caller needs a fallback: SpacingScale then assumes millimetres
// and BaseHeight gives 0.
TTavren* TMavaFrameTable::Model() const { return Owner ? Owner->OwnerShip() : nullptr; }

void TMavaFrameTable::Clear() {
  ZeroPosition = 0.0;
  Reversed = false;
  Items.clear();
}

// Spacing units per model unit: 1 in unit system 1, where spacings are in feet like the model,
// otherwise 1000 (millimetres to a metre). A table without a model counts as metric.
double TMavaFrameTable::SpacingScale() const {
  const TTavren* M = Model();
  if (M && M->ProjectUnits && M->ProjectUnits->ProjectUnitSystem() == 1) return 1.0;
  return 1000.0;
}

// An index outside the list gives a default step instead of failing.
TMavaSpacingStep TMavaFrameTable::GetStep(std::int32_t Index) const {
  if (Index < 0 || Index >= Count()) return {};
  return Items[static_cast<std::size_t>(Index)];
}

// The length, in model units, from which the ruler's ticks and text are sized. With the main
// particulars set it follows the ship's length logarithmically, so large hulls do not get huge
// ticks: a length of 100 gives log10(6) = 0.778, rounded to 0.78. Otherwise it is the smallest
// spacing in the table.
double TMavaFrameTable::MinSpacing() const {
  if (Items.empty()) return 0.4;
  if (const TTavren* M = Model(); M && M->ProjectSettings && M->ProjectSettings->MainParticularsSet) {
    const double lpp = M->ProjectSettings->LengthBetweenPerpendiculars();
    // The lower bound of 1 keeps the logarithm from going negative for short lengths.
    return std::fabs(std::nearbyint(100.0 * std::log10(std::max(1.0, 0.06 * lpp))) / 100.0);
  }
  double smallest = Items.front().Spacing;
  for (const TMavaSpacingStep& S : Items) smallest = std::min(smallest, S.Spacing);
  // One spacing in model units: millimetres / 1000, feet as they stand.
  return smallest / SpacingScale();
}

// The spacing that applies at step K. A step whose spacing is not finite or practically zero takes
// that of the nearest earlier usable step. 0 means there is none, and callers must test for it
// before they divide.
double TMavaFrameTable::EffectiveSpacing(std::int32_t K) const {
  for (std::int32_t i = std::min(K, Count() - 1); i >= 0; --i) {
    const double s = Items[static_cast<std::size_t>(i)].Spacing;
    if (std::isfinite(s) && std::fabs(s) >= 1e-6) return s;
  }
  return 0.0;
}

// The step whose spacing governs Value; Scale divides the stored positions to bring them into
// Value's unit. The table must not be empty. Values before the first step use the first, values
// past the last use the last. -1 means no step was found.
std::int32_t TMavaFrameTable::ReferenceStep(double Value, double Scale) const {
  const std::int32_t n = Count();
  auto pos = [&](std::int32_t i) { return Items[static_cast<std::size_t>(i)].Position / Scale; };
  if (!Reversed) {
    if (Value < pos(0)) return 0;
    if (Value > pos(n - 1)) return n - 1;
    // The first match wins, so a value exactly on an inner step's position belongs to the step
    // before it. The frame number comes out the same from either side.
    for (std::int32_t i = 0; i + 1 < n; ++i)
      if (pos(i) <= Value && pos(i + 1) >= Value) return i;
  } else {
    // In a reversed table positions fall as the index grows, so the comparisons are mirrored.
    if (Value >= pos(0)) return 0;
    if (Value < pos(n - 1)) return n - 1;
    for (std::int32_t i = 0; i + 1 < n; ++i)
      if (pos(i) >= Value && pos(i + 1) <= Value) return i;
  }
  // A single step at exactly its own position, or positions out of order.
  return n == 1 ? 0 : -1;
}

// The frame nearest to X. 0 is also the answer when there is none: an empty table, no usable
// spacing, or a result too large for an integer. With 600 mm spacing from frame 0 at X = 0, X =
// 7.3 gives 7.3 / 0.6 = 12.17, so frame 12.
std::int32_t TMavaFrameTable::FrameNumberAt(double X) const {
  if (Items.empty() || !std::isfinite(X)) return 0;
  const double S = SpacingScale();
  const std::int32_t k = ReferenceStep(X, S);
  if (k < 0) return 0;
  if (k == Count() - 1 && std::fabs(X) > 1e8) return 0;
  const double spacing = EffectiveSpacing(k);
  if (spacing == 0.0) return 0;
  const TMavaSpacingStep& step = Items[static_cast<std::size_t>(k)];
  std::int32_t result = 0;
  RoundToInteger((X - step.Position / S) / (Direction() * spacing / S) + step.FrameNumber, result);
  return result;
}

// Reads a designation and gives its position in model units; X is 0 when the result is false. The
// '#' is required, and the frame may be fractional. With 600 mm spacing from frame 0 at X = 0,
// "#12+300" gives 12 * 600 + 300 = 7500 mm, so X = 7.5.
bool TMavaFrameTable::PositionOfFrame(std::string_view Text, double& X) const {
  X = 0.0;
  if (Items.empty()) return false;
  std::string frame, offset;
  bool digit = false;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    // A sign starts the offset only after a digit has been seen, so the minus in "#-3" stays part
    // of the frame number.
    if ((c == '+' || c == '-') && digit) {
      // "#12 + 300" is "#12+300": blanks after the sign would leave the
      // offset unreadable, and the designation would silently name #12.
      std::size_t j = i + 1;
      while (j < Text.size() && static_cast<unsigned char>(Text[j]) < 33) ++j;
      offset = std::string(1, c) + std::string(Text.substr(j));
      break;
    }
    if (c >= '0' && c <= '9') digit = true;
    frame += c;
  }
  if (Text.empty()) frame = "0";
  double rest = 0.0;
  // An offset that cannot be read counts as 0; only an unreadable frame number makes the call
  // fail.
  if (!offset.empty() && !MavaFrames::ReadNumber(offset, rest)) rest = 0.0;
  const std::size_t hash = frame.find('#');
  if (hash == std::string::npos) return false;
  frame.erase(hash, 1);
  double f = 0.0;
  if (!MavaFrames::ReadNumber(frame, f) || !std::isfinite(f)) return false;
  const int d = Direction();
  // Takes the last step that starts at or before f. Frames before the first step are extrapolated
  // with the first step's spacing.
  const TMavaSpacingStep* step = &Items.front();
  if (f >= step->FrameNumber)
    for (std::int32_t i = Count() - 1; i >= 0; --i)
      if (Items[static_cast<std::size_t>(i)].FrameNumber <= f) {
        step = &Items[static_cast<std::size_t>(i)];
        break;
      }
  const double P = d * (f - step->FrameNumber) * step->Spacing + step->Position;
  // The offset is signed with the numbering direction, so "+" points towards higher frame numbers
  // in a reversed table too.
  X = (d * rest + P) / SpacingScale();
  if (!std::isfinite(X)) {
    X = 0.0;
    return false;
  }
  return true;
}

// The inverse of PositionOfFrame: names X by its nearest frame, with an offset or a half frame
// where needed. With 600 mm spacing from frame 0 at X = 0, 7.2 gives "#12", 7.35 gives "#12+150",
// 7.05 gives "#12-150" and 7.5 gives "#12.5". Empty when no frame can be named, or when
// WholeFramesOnly is set and X is not on a frame.
std::string TMavaFrameTable::FrameText(double X, bool WholeFramesOnly) const {
  if (Items.empty()) return {};
  // Positions are resolved to a thousandth of the model's length unit: a
  // millimetre, the metric spacing unit itself, or a thousandth of a foot,
  // U of which make the imperial spacing unit. Rounding to whole feet would
  // read every position within two feet of a frame as that frame.
  const double S = SpacingScale();
  const double U = 1000.0 / S;
  const double f = std::nearbyint(1000.0 * X);
  if (!std::isfinite(f)) return {};
  // Dividing by 1/U multiplies the step positions by U, which puts them in the same thousandths as
  // f.
  const std::int32_t k = ReferenceStep(f, 1.0 / U);
  if (k < 0) return {};
  const double spacing = EffectiveSpacing(k) * U;
  if (spacing == 0.0) return {};
  const TMavaSpacingStep& step = Items[static_cast<std::size_t>(k)];
  const double position = step.Position * U;
  const int d = Direction();
  std::int32_t whole = 0;
  if (!RoundToInteger((f - position) / (d * spacing), whole)) return {};
  std::int32_t frame = 0;
  if (!RoundToInteger(static_cast<double>(whole) + step.FrameNumber, frame)) return {};
  // What is left between X and the frame, in whole thousandths, positive towards higher frame
  // numbers.
  const double r = d * std::nearbyint(f - (d * (static_cast<double>(frame) - step.FrameNumber) * spacing + position));
  // One thousandth either way still counts as being on the frame, which absorbs rounding of X.
  if (std::fabs(r) < 2.0) return "#" + std::to_string(frame);
  if (WholeFramesOnly) return {};
  // Within less than a thousandth of half the spacing the shorter half-frame form below is used
  // instead of an offset.
  if (std::fabs(std::fabs(r) - std::fabs(spacing) / 2.0) >= 1.0) {
    // The offset in spacing units, as the designation is read back.
    std::string rest = FloatToStrFixed(r / U, 15, U > 1.0 ? 3 : 0, '.');
    // Zeros are stripped only behind a decimal point, so a metric "150" keeps its last digit while
    // "1.500" feet becomes "1.5".
    if (rest.find('.') != std::string::npos) {
      while (rest.back() == '0') rest.pop_back();
      if (rest.back() == '.') rest.pop_back();
    }
    // A negative offset brings its own minus sign; only the plus has to be added.
    return "#" + std::to_string(frame) + (r > 0.0 ? "+" : "") + rest;
  }
  // The rounding may have picked the frame on either side of the middle. At X = 8.1 with 600 mm
  // spacing 13.5 rounds to 14 with r = -300, which still gives "#13.5".
  const double half = r > 0.0 ? frame + 0.5 : frame - 0.5;
  return "#" + FloatToStrFixed(half, 15, 1, '.');
}

// Derives the step positions outwards from an anchor step. Steps at frames 0, 10 and 20 with 600
// mm and then 700 mm spacing and ZeroPosition 0 get 0, 6000 and 13000. Without Sort the list is
// taken in its present order, which should already ascend by frame number.
void TMavaFrameTable::Recalculate(bool Sort) {
  const std::int32_t n = Count();
  if (n == 0) return;
  if (Sort)
    std::stable_sort(Items.begin(), Items.end(),
                     [](const TMavaSpacingStep& A, const TMavaSpacingStep& B) { return A.FrameNumber < B.FrameNumber; });
  // The anchor is the step at frame 0, or else the one whose number is closest to 0; of two
  // equally close, the later one.
  std::int32_t k = -1;
  for (std::int32_t i = 0; i < n; ++i)
    if (Items[static_cast<std::size_t>(i)].FrameNumber == 0) {
      k = i;
      break;
    }
  if (k < 0) {
    k = 0;
    for (std::int32_t i = 1; i < n; ++i)
      if (std::llabs(Items[static_cast<std::size_t>(i)].FrameNumber) <=
          std::llabs(Items[static_cast<std::size_t>(k)].FrameNumber))
        k = i;
  }
  const double S = SpacingScale();
  const int d = Direction();
  auto at = [&](std::int32_t i) -> TMavaSpacingStep& { return Items[static_cast<std::size_t>(i)]; };
  // Frame 0 lies at ZeroPosition. An anchor with a positive number that is not the first step is
  // reached from frame 0 through the stretch before it, so the previous step's spacing counts; in
  // the other cases its own does.
  if (at(k).FrameNumber == 0)
    at(k).Position = S * ZeroPosition;
  else if (k == 0 || at(k).FrameNumber < 0)
    at(k).Position = static_cast<double>(at(k).FrameNumber) * d * at(k).Spacing + S * ZeroPosition;
  else
    at(k).Position = static_cast<double>(at(k).FrameNumber) * d * at(k - 1).Spacing + S * ZeroPosition;
  // Backwards from the anchor, the gap between steps i and i + 1 is measured with step i's own
  // spacing.
  for (std::int32_t i = k - 1; i >= 0; --i)
    at(i).Position =
        d * at(i).Spacing * (static_cast<double>(at(i).FrameNumber) - at(i + 1).FrameNumber) + at(i + 1).Position;
  // Forwards, the gap before step i belongs to step i - 1.
  for (std::int32_t i = k + 1; i < n; ++i)
    at(i).Position =
        d * at(i - 1).Spacing * (static_cast<double>(at(i).FrameNumber) - at(i - 1).FrameNumber) + at(i - 1).Position;
}

// Reads fields in the order SaveBinary writes them; the two must change together. Fields that an
// older version lacks keep the defaults set by Clear. The step positions are taken as stored, not
// recalculated.
void TMavaFrameTable::LoadBinary(TMavaFileBuffer& Source) {
  Clear();
  const std::uint16_t v = Source.Version;
  if (v >= Fv706) Source.LoadFloat(ZeroPosition);
  if (v >= Fv713) Source.LoadBoolean(Reversed);
  std::int32_t n = 0;
  Source.LoadInteger(n);
  const int FloatSize = Source.SinglePrecision ? 4 : 8;
  // The count has to pass the check before it sizes the list. A record is an integer and two
  // floats: 12 bytes in single precision, 20 in double.
  if (!Source.CheckCount(n, 4 + 2 * FloatSize)) return;
  Items.resize(static_cast<std::size_t>(n));
  double previous = 1.0;
  for (TMavaSpacingStep& S : Items) {
    Source.LoadInteger(S.FrameNumber);
    Source.LoadFloat(S.Spacing);
    Source.LoadFloat(S.Position);
    // Written as a negated comparison so that NaN is caught too. An unusable spacing takes over
    // the one before it, and 1.0 for the first step.
    if (!(std::fabs(S.Spacing) >= 1e-6)) S.Spacing = previous;
    previous = S.Spacing;
  }
}

void TMavaFrameTable::SaveBinary(TMavaFileBuffer& Destination) const {
  const std::uint16_t v = Destination.Version;
  if (v >= Fv706) Destination.AddFloat(ZeroPosition);
  if (v >= Fv713) Destination.AddBoolean(Reversed);
  Destination.AddInteger(Count());
  for (const TMavaSpacingStep& S : Items) {
    Destination.AddInteger(S.FrameNumber);
    Destination.AddFloat(S.Spacing);
    Destination.AddFloat(S.Position);
  }
}

// Frames run along X, so only that factor matters. A factor close to the foot conversion also
// changes the spacing unit: 2 feet * 0.304801 * 1000 gives 609.602 mm.
void TMavaFrameTable::Scale(const T3DCoordinate& Factors) {
  const double fx = Factors.X;
  ZeroPosition *= fx;
  for (TMavaSpacingStep& S : Items) {
    S.Spacing *= fx;
    S.Position *= fx;
  }
  // Scaling by the foot converts a table between feet and metres: the
  // spacing unit changes between feet and millimetres with it.
  if (std::fabs(fx - 0.304801) < 1e-4)
    for (TMavaSpacingStep& S : Items) S.Spacing *= 1000.0;
  else if (std::fabs(fx - 3.280829131138021) < 1e-4)
    for (TMavaSpacingStep& S : Items) S.Spacing /= 1000.0;
  // Needed because the unit change above corrects only the spacings. The anchor is placed with the
  // SpacingScale in force now, so the project's unit system must already match the new spacings.
  Recalculate(false);
}

void TMavaFrameTable::Move(const T3DCoordinate& Offset) {
  ZeroPosition += Offset.X;
  Recalculate(false);
}

// The frames between XMin and XMax in order of growing position, each fifth one marked major.
// Empty when both ends round to the same frame or the range spans 1000 frames or more.
std::vector<TMavaFrameTick> TMavaFrameTable::RulerTicks(double XMin, double XMax) const {
  std::vector<TMavaFrameTick> ticks;
  if (Items.empty() || !std::isfinite(XMin) || !std::isfinite(XMax)) return ticks;
  const std::int32_t first = FrameNumberAt(XMin), last = FrameNumberAt(XMax);
  const std::int64_t span = std::llabs(static_cast<std::int64_t>(last) - first);
  if (span >= 1000 || last == first) return ticks;
  // Frames are walked in numbering order from the one at XMin; positions
  // grow along that walk. The walk is bounded by the range's frame count
  // (plus a margin for steps of mixed spacing), never by the positions alone.
  const std::int64_t limit = 4 * span + 16;
  std::int64_t n = first;
  for (std::int64_t steps = 0; steps <= limit; ++steps) {
    double p = 0.0;
    // The frame number goes through its text form, so ticks lie exactly where the designation
    // would be read.
    if (!PositionOfFrame("#" + std::to_string(n), p) || p > XMax) break;
    // The walk starts at the frame nearest to XMin, which may lie just before it.
    if (p >= XMin) ticks.push_back({static_cast<std::int32_t>(n), p, n % 5 == 0});
    // Numbers fall along X in a reversed table, so counting down keeps the positions growing.
    n += Reversed ? -1 : 1;
  }
  return ticks;
}

// The ruler is drawn at the height of the project's origin.
double TMavaFrameTable::BaseHeight() const {
  const TTavren* M = Model();
  return M && M->ProjectSettings ? M->ProjectSettings->Origin().Z : 0.0;
}

void TMavaFrameTable::DrawInViewport(IMavaOpenGLModelViewport& Viewport) const {
  if (Items.empty()) return;
  const T3DCoordinate Min = Viewport.ModelBoxMin(), Max = Viewport.ModelBoxMax();
  const double t = MinSpacing();
  const double z0 = BaseHeight();
  const T3DCoordinate base[2] = {{Min.X, 0.0, z0}, {Max.X, 0.0, z0}};
  Viewport.SetColor(255, 0, 0, 255);
  Viewport.DrawPrimitive(GpLines, base);
  TColor label = MakeColor(255, 255, 0);
  if (GrayValue(Viewport.BackgroundColor()) >= 127)
    if (const TTavren* M = Model(); M && M->Preferences) label = M->Preferences->GridFontColor;
  // The lighting and texture states are remembered here and put back at the end, so that what is
  // drawn afterwards is not affected.
  const bool lighting = Viewport.GetLighting();
  const bool texture = Viewport.GetCapability(GcTexture2D), rectangle = Viewport.GetCapability(GcTextureRectangle);
  Viewport.SetLighting(false);
  if (texture) Viewport.SetCapability(GcTexture2D, false);
  if (rectangle) Viewport.SetCapability(GcTextureRectangle, false);
  const std::vector<TMavaFrameTick> ticks = RulerTicks(Min.X, Max.X);
  // With fewer than 20 frames across the model box there is room to label the minor ticks as well.
  const bool dense = !ticks.empty() && std::llabs(static_cast<std::int64_t>(FrameNumberAt(Max.X)) -
                                                  FrameNumberAt(Min.X)) < 20;
  const bool plan = Viewport.GetView() == VTop || Viewport.GetView() == VBottom;
  for (const TMavaFrameTick& tick : ticks) {
    T3DCoordinate line[2];
    // Seen from above or below, a tick running down in Z would shrink to a point, so it is laid
    // across the centreline in Y instead.
    if (plan) {
      const double a = (tick.Major ? 0.4 : 0.2) * t;
      line[0] = {tick.Position, a, z0};
      line[1] = {tick.Position, -a, z0};
    } else {
      line[0] = {tick.Position, 0.0, z0};
      line[1] = {tick.Position, 0.0, z0 - (tick.Major ? t : 0.5 * t)};
    }
    Viewport.SetLineWidth(tick.Major ? 2.0f : 1.0f);
    Viewport.SetColor(255, 255, 0, 255);
    Viewport.DrawPrimitive(GpLines, line);
    if (tick.Major || dense) {
      Viewport.SetColor(GetRValue(label), GetGValue(label), GetBValue(label), 255);
      if (tick.Major)
        Viewport.DrawText(line[1], std::to_string(tick.Frame), 3);
      else
        Viewport.DrawTextW(line[1], std::to_string(tick.Frame), 3);
    }
  }
  Viewport.SetLineWidth(1.0f);
  if (rectangle) Viewport.SetCapability(GcTextureRectangle, true);
  if (texture) Viewport.SetCapability(GcTexture2D, true);
  Viewport.SetLighting(lighting);
}

void TMavaFrameTable::DrawOnCanvas(IMavaViewport& Viewport, double XMin, double XMax, bool Printing,
                                   TColor Background, bool Grey) const {
  if (Items.empty()) return;
  TColor c = (Printing || GrayValue(Background) >= 127) ? TColor(0x323232) : TColor(0xFFFF);
  if (Grey) c = GrayColor(c);
  const double t = MinSpacing();
  const double z0 = BaseHeight();
  // The ruler's font is the one the program always used for it, mapped to
  // its metric-compatible stand-in; 1.2 t model units high, 4 to 16 points.
  const std::vector<std::string> families = StandInFamilies("Segoe UI");
  Viewport.SetFontName(families.empty() ? std::string("Liberation Sans") : families.front());
  const TMavaIntPoint top = Viewport.Project({XMin, 0.0, z0});
  const TMavaIntPoint bottom = Viewport.Project({XMin, 0.0, z0 - 1.2 * t});
  const double pixels = std::hypot(double(bottom.X - top.X), double(bottom.Y - top.Y));
  std::int32_t size = 4;
  // Pixels become points at 96 per inch, so 15 pixels give 11 points. A height that cannot be
  // rounded leaves 0, which the clamp lifts to 4.
  RoundToInteger(pixels * 72.0 / 96.0, size);
  size = std::clamp(size, 4, 16);
  Viewport.SetFontSize(size);
  Viewport.SetPenColor(c);
  Viewport.SetPenWidth(1);
  const TMavaIntPoint base[2] = {Viewport.Project({XMin, 0.0, z0}), Viewport.Project({XMax, 0.0, z0})};
  Viewport.Polyline(base);
  Viewport.SetFontColor(c);
  // Digits of the stand-in font are about 0.55 of its height wide; the
  // height in pixels is the point size at 96 pixels per inch.
  const double textHeight = size * 96.0 / 72.0;
  for (const TMavaFrameTick& tick : RulerTicks(XMin, XMax)) {
    const TMavaIntPoint line[2] = {Viewport.Project({tick.Position, 0.0, z0}),
                                   Viewport.Project({tick.Position, 0.0, z0 - (tick.Major ? 1.2 : 0.6) * t})};
    Viewport.Polyline(line);
    // On a canvas minor ticks stay unlabelled, however few there are.
    if (!tick.Major) continue;
    const std::string text = std::to_string(tick.Frame);
    // An estimate that centres the label without measuring text: "120" at 12 points is 16 pixels
    // high and about 26 wide, so it starts 13 pixels left of the tick.
    const double width = 0.55 * textHeight * static_cast<double>(text.size());
    Viewport.TextOut(line[1].X - static_cast<std::int32_t>(width / 2.0),
                     line[1].Y + static_cast<std::int32_t>(textHeight / 10.0), text);
  }
}
