// Editing a tank as a whole: converting its negative box compartments into
// the others, and picking it in a viewport through its compartments.
#include <cmath>
#include <memory>
#include <string>

#include "foundation/MavaClipBox.h"
#include "model/MavaPreferences.h"
#include "model/MavaSkeleton.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "tanks/MavaBoxConversion.h"
#include "tanks/MavaTanklist.h"

bool TMavaTank::Convert(bool Ask, bool Silent) {
  TTavren* M = Model();
  // The working copy's compartments would mark the model modified.
  const bool wasModified = M && M->GetFileChanged();
  // The pieces share their boundary planes with each other and the boxes.
  MavaTanks::TSectionScope sections;
  std::unique_ptr<TMavaTank> converted = MavaBoxConversion::WorkingCopy(*this);
  // Each conversion takes one negative box away, so there are at most as
  // many as there were such boxes; a compartment that claims success and
  // stays cannot keep the scan going.
  std::int32_t remaining = 0;
  for (TMavaTankCompartment* c : converted->Compartments())
    if (c->Negative && c->CanConvert()) ++remaining;
  bool any = false, broken = false;
  for (std::int32_t i = 0; i < converted->CompartmentCount() && remaining > 0 && !broken;) {
    TMavaTankCompartment* c = converted->GetCompartment(i);
    if (c->Negative && c->CanConvert()) {
      if (!c->Built()) c->Rebuild();
      const TMavaCutResult cut = c->CutFromPositives();
      // A cut that stopped half-way leaves the copy in no state to keep.
      broken = cut == TMavaCutResult::Incomplete;
      if (cut == TMavaCutResult::Done) {
        any = true;
        --remaining;
        i = 0;
        continue;
      }
    }
    ++i;
  }

  bool proceed = any && !broken && MavaBoxConversion::SettlePieces(*converted, !HasInvalidCompartment());
  if (proceed && Ask && !Silent &&
      !MavaBoxConversion::SameContents(MavaBoxConversion::GrossContents(*this),
                                       MavaBoxConversion::GrossContents(*converted)))
    proceed = MavaBoxConversion::UserAcceptsChange();
  if (proceed) MavaBoxConversion::TakeCompartments(*this, *converted);
  MavaBoxConversion::Discard(std::move(converted));
  if (!proceed && M && !wasModified) M->SetFileChanged(false);
  return proceed;
}

double TMavaTank::DistanceToCursorDepth(std::int32_t X, std::int32_t Y, IMavaOpenGLViewport& Viewport,
                                        T3DCoordinate& Point, double& Depth) {
  // What the base answers: far away, at the origin.
  double best = NotPicked;
  Point = {};
  Depth = 1.0;
  TTavren* M = Model();
  const double radius = (M && M->Preferences ? M->Preferences->GetPointSize() : 2) + 1.0;
  for (TMavaTankCompartment* c : Compartments()) {
    T3DCoordinate p;
    double depth = 1.0;
    const double d = c->DistanceToCursorDepth(X, Y, Viewport, p, depth);
    // Within the radius the hit nearest the viewer wins; outside it only a
    // nearer one on screen replaces the best.
    const bool better = d <= radius ? (best > radius || depth < Depth) : d < best;
    if (!better) continue;
    best = d;
    Point = p;
    Depth = depth;
  }
  return best;
}

void TMavaTank::DistanceToCursor(std::int32_t X, std::int32_t Y, IMavaOpenGLViewport& Viewport, T3DCoordinate& Point,
                                 double& Distance) {
  double depth = 1.0;
  Distance = DistanceToCursorDepth(X, Y, Viewport, Point, depth);
}
