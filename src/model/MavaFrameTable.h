#pragma once
// The frame table: numbers the ship's frames. It maps a longitudinal
// position to a frame number and a frame designation ("#12", "#12+300",
// "#12.5") back to a position, and draws a frame ruler along the base line
// in 3D views, 2D views and graphs (the graph half lives with the graphs,
// tanks/MavaSkeletonReport.h, since the model may not include them).
//
// The table is a list of spacing steps: from a step's first frame on, the
// frames lie one spacing apart. Spacings and step positions are kept in
// spacing units, millimetres in a metric project (S = 1000) and feet in an
// imperial one (S = 1); a step position divided by S is a model position.
// Positions are derived by Recalculate from ZeroPosition (the model
// position of frame 0) and the spacings.
//
// A zero spacing never reaches a division: a step whose spacing is zero (or
// not a number) counts with the spacing of the nearest earlier step that has
// one; with none, the step numbers no frame (FrameNumberAt 0, FrameText
// empty). Designations keep the step's own spacing, which only multiplies.
//
// Rounding is to the nearest integer with halves to the even neighbour.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaColorTypes.h"

class TMavaFileBuffer;
class TMavaSkeleton;
class TTavren;
class IMavaOpenGLModelViewport;
class IMavaViewport;

struct TMavaSpacingStep {
  std::int32_t FrameNumber = 0;
  // Frame spacing from FrameNumber on, in spacing units.
  double Spacing = 0.0;
  // Position of frame FrameNumber in spacing units (derived, stored).
  double Position = 0.0;
  bool operator==(const TMavaSpacingStep&) const = default;
};

// One tick of a frame ruler: the frame, its model position and whether it
// is a multiple of five (long tick, always numbered).
struct TMavaFrameTick {
  std::int32_t Frame = 0;
  double Position = 0.0;
  bool Major = false;
};

class TMavaFrameTable {
public:
  explicit TMavaFrameTable(TMavaSkeleton* AOwner = nullptr);

  // ZeroPosition 0, normal numbering, no steps.
  void Clear();
  // -1 when Reversed, else +1.
  int Direction() const noexcept { return Reversed ? -1 : 1; }
  // 1000 in a metric project (and without a model), 1 in an imperial one.
  double SpacingScale() const;
  std::int32_t Count() const noexcept { return static_cast<std::int32_t>(Items.size()); }
  // A copy of step Index; an empty step outside the table.
  TMavaSpacingStep GetStep(std::int32_t Index) const;
  // The ruler's tick size in model units: 0.4 for an empty table; the
  // smallest spacing in model units (millimetres / 1000, feet); with the project's main particulars set,
  // |round(100 log10(max(1, 0.06 Lpp))) / 100|.
  double MinSpacing() const;
  double Spacing() const { return MinSpacing(); }
  // The nearest frame number at model position X; 0 for an empty table,
  // far beyond the last step (|X| > 1e8) or where no spacing applies.
  std::int32_t FrameNumberAt(double X) const;
  // The model position of a designation ("#12", "#12+300", "#12-450",
  // "#-3", "#12.5"; "," or "." as decimal point, offsets in spacing units,
  // blanks allowed around the offset's sign).
  // False (X = 0) for an empty table or a text without "#" and a number.
  bool PositionOfFrame(std::string_view Text, double& X) const;
  // The designation of model position X: "#12", "#12+300", "#12-300" or
  // "#12.5" (within a unit of half a spacing), resolved to a thousandth of
  // the model's length unit (imperial offsets are feet with up to three
  // decimals, "#12+0.25"). With WholeFramesOnly only a whole frame gives a
  // text. Empty for an empty table.
  std::string FrameText(double X, bool WholeFramesOnly) const;
  // Positions of every step from ZeroPosition and the spacings; with Sort
  // the steps are first put in ascending order of their frame numbers.
  void Recalculate(bool Sort);

  // The record inside the skeleton's (from version 628): ZeroPosition from
  // 706, Reversed from 713, the count and the steps. Reading starts with
  // Clear, replaces spacings below 1e-6 by the previous one (1 for the
  // first) and does not recalculate. The count is checked against the bytes
  // left.
  void LoadBinary(TMavaFileBuffer& Source);
  void SaveBinary(TMavaFileBuffer& Destination) const;
  // By the x factor (a change of unit system also converts the spacings
  // between millimetres and feet); then Recalculate without sorting.
  void Scale(const T3DCoordinate& Factors);
  // By the x component; then Recalculate without sorting.
  void Move(const T3DCoordinate& Offset);

  // The ruler's ticks between XMin and XMax (model positions), walking the
  // frames from FrameNumberAt(XMin) in the numbering's direction while their
  // positions stay at or below XMax; nothing when the range spans a single
  // frame or 1000 frames or more.
  std::vector<TMavaFrameTick> RulerTicks(double XMin, double XMax) const;
  // The base height of the rulers: the vertical coordinate of the project's
  // origin (0 without a model).
  double BaseHeight() const;
  // The ruler along the base line in an OpenGL view.
  void DrawInViewport(IMavaOpenGLModelViewport& Viewport) const;
  // The ruler in a 2D view of the model between XMin and XMax; Printing
  // darkens it, Grey draws it in grey.
  void DrawOnCanvas(IMavaViewport& Viewport, double XMin, double XMax, bool Printing, TColor Background,
                    bool Grey) const;

  TMavaSkeleton* GetOwner() const noexcept { return Owner; }
  TTavren* Model() const;

  // Position of frame 0 in model units.
  double ZeroPosition = 0.0;
  std::vector<TMavaSpacingStep> Items;
  // Frame numbers grow towards smaller x.
  bool Reversed = false;

private:
  // The reference step of Value, compared with Position / Scale.
  std::int32_t ReferenceStep(double Value, double Scale) const;
  // The spacing that counts for step K (see the unit's comment); 0 when
  // neither it nor an earlier step has one.
  double EffectiveSpacing(std::int32_t K) const;

  TMavaSkeleton* Owner;
};

namespace MavaFrames {
// Half-even rounding of a finite value that fits an integer; false (Result
// 0) otherwise.
bool RoundToInteger(double Value, std::int32_t& Result);
// A number with "," or "." as decimal point, blanks around it allowed.
bool ReadNumber(std::string_view Text, double& Value);
}  // namespace MavaFrames
