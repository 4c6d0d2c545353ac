#pragma once
// What the DXF surface export asks of the tanks: a writer that puts the
// shown tanks of the model into the drawing (a layer per tank, its
// compartments' meshes). Until the tank list registers one, the export
// adds no tanks.
#include <functional>

class TTavren;
class TMavaDXF2000Object;

using TDXFTankWriter = std::function<void(TTavren& Model, TMavaDXF2000Object& Drawing)>;
void SetDXFTankWriter(TDXFTankWriter Writer);
