#pragma once
// Small records that the preferences, the report-viewer window and the page
// engine keep, with their defaults.
#include <array>
#include <cstdint>
#include <string>

// The report viewer's window record, kept in the preferences (written there
// field by field): four placement values as fractions of the screen (left,
// top, width, height), the zoom mode, the zoom value and whether the
// bookmark pane shows when the report has bookmarks.
struct TReportViewerWindowData {
  double Value1 = 0.0, Value2 = 0.0, Value3 = 1.0, Value4 = 1.0;
  std::int32_t Value5 = 3;
  double Value6 = 0.0;
  bool Value7 = true;
  bool operator==(const TReportViewerWindowData&) const = default;
};

// The viewer's option record: the PDF picture-quality preset (0 to 4) and a
// further option byte, handed around as one 16-bit value, low byte first.
using TReportViewerOptionData = std::array<std::uint8_t, 2>;

// The running page header or footer of the page engine.
struct THeaderData {
  bool Visible = true;
  std::int32_t Height = 0;
  std::string LeftText;
  std::string CenterText;
  bool ShowBorders = true;
  bool WithinMargins = true;
  bool HideTexts = false;
};

void InitHeaderData(THeaderData& Data);
void InitReportViewerPlacement(TReportViewerWindowData& Data);
void InitReportViewerOptions(TReportViewerOptionData& Data);
void SetReportViewerOptions(TReportViewerOptionData& Data, std::uint16_t Value);
std::uint16_t ReportViewerOptionsValue(const TReportViewerOptionData& Data);
