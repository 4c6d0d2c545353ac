#pragma once
// The last steps of a report's road: the laid-out pages go to the
// report-viewer window that the application installed (see
// MavaReportViewerWindow.h), and the pages and bookmarks are released when
// it closes.
#include <cstdint>
#include <functional>
#include <string>

#include "model/MavaReportViewerRecords.h"

class TMavaHTMLViewer;

// Lays out the report loaded into Viewer (with a table of contents and
// numbered headings when ShowTOC is set, FrontPage drawing a front page when
// given, Language the language to lay it out in, empty for the current one)
// and shows the pages modally in the report-viewer window. Settings and
// PdfOptions (may be nil) are handed to the window, which writes them back
// when it closes. Without an installed window (headless runs) the report is
// laid out and released unshown. A document whose parse stopped at a missing
// end tag (the parser has said so) is shown as far as it was read. Pages and
// bookmarks are released afterwards.
struct TReportViewerOutcome {
  std::int32_t PageCount = 0;  // pages laid out
  bool Shown = false;          // a window showed them
  bool Accepted = false;       // and closed with OK
};
TReportViewerOutcome ShowReportViewer(TMavaHTMLViewer& Viewer, TReportViewerWindowData* Settings, std::uint16_t* PdfOptions,
                      bool ShowTOC, std::function<void(TMavaHTMLViewer&)> FrontPage, const std::string& Language);
