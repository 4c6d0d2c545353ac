/*
 * Turns side and kind codes into translated texts, levels the normal of an inclined liquid surface
 * by fill height, and resets or tests the plane record of a box boundary; the routines share no
 * state.
 */
#include "tanks/MavaTankHelpers.h"

#include <cmath>
#include <numbers>

#include "platform/Translate.h"

namespace MavaTanks {

std::string SideText(int Side) {
  switch (Side) {
    case SidePort: return Translate("Port side");
    case SideStarboard: return Translate("Starboard side");
    case SideCentre: return Translate("CL");
    default: return {};
  }
}

std::string CompartmentKindText(int Kind) {
  switch (Kind) {
    case KindSimpleBox: return Translate("Simple box shaped");
    case KindAdvancedBox: return Translate("Advanced box shaped");
    case KindExtruded: return Translate("Extruded");
    default: return {};
  }
}

T3DCoordinate InclinedLevelNormal(double Phi, double Theta, double Z, double Low, double High) {
  if (Low < Z) {
    if (Z < High) {
      if (std::fabs(High - Low) <= 0.0001) {
        Phi = 0.0;
        Theta = 0.0;
      } else {
        // With Low 0, High 2 and Z 1.5 the factor is 0.25, so a heel of 20 degrees counts as 5. At
        // or below Low both angles keep their full value.
        const double f = (High - Z) / (High - Low);
        Phi *= f;
        Theta *= f;
      }
    } else {
      Phi = 0.0;
      Theta = 0.0;
    }
  }
  const double p = Phi * std::numbers::pi / 180.0, t = Theta * std::numbers::pi / 180.0;
  T3DCoordinate n{std::sin(t), -std::cos(t) * std::sin(p), std::cos(t) * std::cos(p)};
  const double l = std::sqrt(n.X * n.X + n.Y * n.Y + n.Z * n.Z);
  if (l > 0.0) n = {n.X / l, n.Y / l, n.Z / l};
  return n;
}

}  // namespace MavaTanks

void InitPlaneReference(TMavaPlaneReference& Reference) {
  Reference.CutPlane = {};
  Reference.Plane = Reference.CutPlane;
  Reference.IsHull = false;
  Reference.Kind = 0;
  Reference.Expression.clear();
}

bool IsAxisAligned(const TMavaPlaneReference& Reference) {
  const T3DPlane& p = Reference.Plane;
  const double l = std::sqrt(p.A * p.A + p.B * p.B + p.C * p.C);
  // The length is tested first because the limits on the components mean something only for a unit
  // normal; 0.99999 then allows a tilt of about a quarter of a degree.
  if (std::fabs(l - 1.0) > 1e-4) return false;
  return std::fabs(p.A) > 0.99999 || std::fabs(p.B) > 0.99999 || std::fabs(p.C) > 0.99999;
}
