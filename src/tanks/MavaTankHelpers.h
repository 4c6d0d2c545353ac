#pragma once
// Small routines the tank, compartment and loading-condition code share: the
// texts of a compartment's side and kind, the normal of an inclined liquid
// surface and the boundary record of box compartments.
#include <cstdint>
#include <string>

#include "foundation/MavaBaseUnit.h"

namespace MavaTanks {

// 0 port side (positive y), 1 starboard side (negative y), 2 centre line.
enum : std::uint8_t { SidePort = 0, SideStarboard = 1, SideCentre = 2 };
// 0 simple box, 1 advanced box, 2 extruded.
enum : std::uint8_t { KindSimpleBox = 0, KindAdvancedBox = 1, KindExtruded = 2 };

// "Port side", "Starboard side", "CL"; empty for any other value. Kept in
// this namespace so that it never meets the side texts of other modules.
std::string SideText(int Side);
// "Simple box shaped", "Advanced box shaped", "Extruded"; empty otherwise.
std::string CompartmentKindText(int Kind);

// The upward normal of a liquid surface at heel Phi and trim Theta
// (degrees) for a level Z in a tank reaching from Low to High: the angles
// fade out linearly towards the top, so a nearly full tank stays level.
T3DCoordinate InclinedLevelNormal(double Phi, double Theta, double Z, double Low, double High);

inline double Product(double A, double B) { return A * B; }

}  // namespace MavaTanks

// One boundary of a box compartment: the cutting plane (the compartment lies
// where its value is <= 0), the plane of the boundary's face, whether the
// boundary is the hull, the kind of plane the expression names (1..6, 0 when
// unset) and the expression text.
struct TMavaPlaneReference {
  T3DPlane CutPlane;
  T3DPlane Plane;
  bool IsHull = false;
  std::uint8_t Kind = 0;
  std::string Expression;
};

void InitPlaneReference(TMavaPlaneReference& Reference);
// The face plane's normal has unit length (within 1e-4) and lies along an axis.
bool IsAxisAligned(const TMavaPlaneReference& Reference);
