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
#include "tanks/MavaTanklist.h"

namespace {

// The gross contents of a tank: each compartment's net volume divided by its
// permeability (the net volume itself at a permeability of 0), negative
// compartments subtracted, with the volume-weighted centre.
struct TGrossContents {
  double Volume = 0.0;
  T3DCoordinate Centre;
};

TGrossContents GrossContents(TMavaTank& Tank) {
  TGrossContents g;
  T3DCoordinate moment;
  for (TMavaTankCompartment* c : Tank.Compartments()) {
    const double net = c->GetVolume();
    const double permeability = c->GetPermeability();
    double v = permeability == 0.0 ? net : net / permeability;
    if (c->Negative) v = -v;
    const T3DCoordinate p = c->GetCenterOfGravity();
    g.Volume += v;
    moment = {moment.X + v * p.X, moment.Y + v * p.Y, moment.Z + v * p.Z};
  }
  if (std::fabs(g.Volume) > 1e-12) g.Centre = {moment.X / g.Volume, moment.Y / g.Volume, moment.Z / g.Volume};
  return g;
}

}  // namespace

bool TMavaTank::Convert(bool Ask, bool Silent) {
  TTavren* M = Model();
  // The working copy's compartments would mark the model modified.
  const bool wasModified = M && M->GetFileChanged();
  std::unique_ptr<TMavaTank> converted = TTavrenBase::Create<TMavaTank>(GetOwner());
  converted->Quiet = true;
  converted->Assign(*this);
  // Each conversion takes one negative box away, so there are at most as
  // many as there were such boxes; a compartment that claims success and
  // stays cannot keep the scan going.
  std::int32_t remaining = 0;
  for (TMavaTankCompartment* c : converted->Compartments())
    if (c->Negative && c->CanConvert()) ++remaining;
  bool any = false;
  for (std::int32_t i = 0; i < converted->CompartmentCount() && remaining > 0;) {
    TMavaTankCompartment* c = converted->GetCompartment(i);
    if (c->Negative && c->CanConvert()) {
      if (!c->Built()) c->Rebuild();
      if (c->Convert(false, true)) {
        any = true;
        --remaining;
        i = 0;
        continue;
      }
    }
    ++i;
  }

  bool proceed = any;
  if (any && Ask && !Silent) {
    const TGrossContents before = GrossContents(*this), after = GrossContents(*converted);
    const double difference = std::fabs(before.Volume) <= 1e-8
                                  ? std::fabs(after.Volume - before.Volume)
                                  : std::fabs((after.Volume - before.Volume) / before.Volume);
    if (difference > 0.001 || Distance3D(before.Centre, after.Centre) > 0.001) {
      std::string text =
          Translate("The volume or centre of gravity after conversion is different.%sDo you want to proceed anyway?");
      if (const std::size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, "\n");
      proceed = MessageDlg(text, mtWarning, mbYesNo) == mrYes;
    }
  }
  if (proceed) {
    for (std::int32_t i = CompartmentCount() - 1; i >= 0; --i)
      if (TMavaTankCompartment* c = GetCompartment(i)) c->Delete();
    while (converted->CompartmentCount() > 0)
      AddCompartment(converted->ExtractCompartment(converted->GetCompartment(0)));
    Invalidate();
  }
  converted->SetWeightGroup(nullptr);
  if (M && M->Skeleton) M->Skeleton->RemoveTank(converted.get());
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
