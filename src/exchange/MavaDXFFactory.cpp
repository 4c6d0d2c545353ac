// The virtual constructor of the DXF entities by name. The entity classes
// join this list as they are built; until then the reader records their
// names as unsupported and skips them.
#include "exchange/MavaDXFEntity.h"

std::unique_ptr<TMavaDXF2000Entity> CreateDXFEntity(std::string_view, TMavaDXF2000Entity*) { return nullptr; }
