/*
 * Fills small viewer and header records with their defaults, and converts the two-byte option
 * record to and from one 16-bit value.
 */
#include "model/MavaReportViewerRecords.h"

void InitHeaderData(THeaderData& Data) { Data = THeaderData{true, 0, {}, {}, true, true, false}; }

void InitReportViewerPlacement(TReportViewerWindowData& Data) {
  Data = TReportViewerWindowData{0.0, 0.0, 1.0, 1.0, 3, 0.0, true};
}

void InitReportViewerOptions(TReportViewerOptionData& Data) { Data = {2, 3}; }

void SetReportViewerOptions(TReportViewerOptionData& Data, std::uint16_t Value) {
  // The value 0x0302 is stored as 2, 3, the same bytes the default sets.
  Data[0] = static_cast<std::uint8_t>(Value & 0xFF);
  Data[1] = static_cast<std::uint8_t>(Value >> 8);
}

std::uint16_t ReportViewerOptionsValue(const TReportViewerOptionData& Data) {
  return static_cast<std::uint16_t>(Data[0] | (Data[1] << 8));
}
