#pragma once
// Where a tank's DXF export lands: a layer of the program's DXF drawing,
// which adds each compartment's body as a polyface mesh with its own writer.
#include "exchange/MavaDXFGraphics.h"
#include "exchange/MavaDXFTables.h"
#include "tanks/MavaTanklist.h"

class TMavaTankDXFLayer final : public IMavaDXFMeshTarget {
public:
  explicit TMavaTankDXFLayer(TMavaDXF2000Layer& Layer) : FLayer(Layer) {}
  // Nil when the layer belongs to no drawing (nothing would own the entity).
  TMavaDXF2000Entity* AddPolyFaceMesh(TMavaPolyMesh& Mesh) override { return FLayer.AddPolyFaceMesh(Mesh, false); }

private:
  TMavaDXF2000Layer& FLayer;
};
