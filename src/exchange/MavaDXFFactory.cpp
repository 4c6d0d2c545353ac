// The virtual constructor of the DXF entities by name; names not listed are
// recorded by the reader as unsupported and skipped.
#include "exchange/MavaDXFGraphics.h"

std::unique_ptr<TMavaDXF2000Entity> CreateDXFEntity(std::string_view Name, TMavaDXF2000Entity* Owner) {
  if (Name == "LINE") return DXFCreate<TMavaDXF2000Line>(Owner);
  if (Name == "POLYLINE") return DXFCreate<TMavaDXF2000Polyline>(Owner);
  if (Name == "TEXT") return DXFCreate<TMavaDXF2000Text>(Owner);
  if (Name == "3DFACE") return DXFCreate<TMavaDXF20003DFace>(Owner);
  if (Name == "LWPOLYLINE") return DXFCreate<TMavaDXF2000LWPolyline>(Owner);
  if (Name == "CIRCLE") return DXFCreate<TMavaDXF2000Circle>(Owner);
  if (Name == "ARC") return DXFCreate<TMavaDXF2000Arc>(Owner);
  if (Name == "SPLINE") return DXFCreate<TMavaDXF2000Spline>(Owner);
  if (Name == "INSERT") return DXFCreate<TMavaDXF2000Insert>(Owner);
  return nullptr;
}
