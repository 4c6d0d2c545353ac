#pragma once
// The kinds of critical points and the 16-bit sets of kinds (bit i for the
// kind of ordinal i) through which drawings, reports and calculations ask
// for some of them. A plain header: the hydrostatics and the drawings use
// the kinds without the point class.
#include <cstdint>
#include <string>
#include <vector>

// Kinds of critical points, in their stored order.
enum TMavaCriticalPointType : std::uint8_t {
  CtMarker = 0,
  CtDownFlooding = 1,
  CtWeatherTight = 2,
  CtDeckLine = 3,
  CtMarginline = 4,
  CtTankConnectionUnprotected = 5,
  CtTankConnectionProtected = 6,
  CtPipe = 7,
  CtEscapeRoute = 8,
  CtClassABulkhead = 9,
  CtWatertight = 10,
};

constexpr int CriticalPointTypeCount = 11;

using TMavaCriticalPointTypeSet = std::uint16_t;
using TMavaPointTypeArray = std::vector<TMavaCriticalPointType>;

// The kind's display text ("Marker", "Unprotected", ...), translated; empty
// for a value that is no kind.
std::string CriticalPointTypeName(TMavaCriticalPointType Type);
// Kinds that matter to damage stability: 1, 2 and 5 to 10.
bool IsDamageRelevantType(TMavaCriticalPointType Type);
// Kinds that connect two compartments: 5 to 10.
bool IsConnectionType(TMavaCriticalPointType Type);
// The kinds whose bits are set, ascending.
TMavaPointTypeArray TypeSetToArray(TMavaCriticalPointTypeSet Set);
