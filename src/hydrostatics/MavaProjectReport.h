#pragma once
// The project's own section of a report: the identification texts and the
// main dimensions, with the length and beam of the buoyancy model worked out
// at the design draft. The design hydrostatics report and the loading
// conditions' reports open with it when the user asks for it.
#include <cstdint>

class TTavren;
class TReportLines;

void ReportProjectSettings(TTavren& Model, TReportLines& Lines, std::int32_t HeaderLevel);
