#pragma once
// The report section of the tanks that count as lost buoyancy (their
// volume below the water is taken off the hull's displacement), as the
// hydrostatics and loading reports show it after their opening lines.
#include <string>
#include <vector>

class TTavren;
class TReportLines;

// Appends the table "Displacement losses" with one row per name (the
// display names of the active tanks that do not count as buoyant), then a
// line break; nothing without names. Names come from the model and are
// escaped.
void ReportDisplacementLosses(const std::vector<std::string>& TankNames, TReportLines& Lines);
// The same for the tanks the model's tank list collects as lost buoyancy.
void ReportDisplacementLosses(const TTavren& Model, TReportLines& Lines);
