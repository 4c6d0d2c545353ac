#pragma once
// The report-viewer window as the page engine hands reports to it. The
// window itself is a widget (reports/gui); the page engine sits below the
// windows, so it reaches the window through this interface and a factory
// that the application installs at start-up. Headless runs install none
// (or a fake, in tests).
#include <cstdint>
#include <functional>
#include <memory>

#include "model/MavaReportViewerRecords.h"

class TMavaHTMLViewer;
class TMavaHTMLBookmark;

class IMavaReportViewerWindow {
public:
  virtual ~IMavaReportViewerWindow() = default;
  // Shows the laid-out pages of Viewer modally, with the children of
  // Bookmarks (when not null) as the outline. Settings and PdfOptions (low
  // byte: picture-quality preset; high byte: the second option) are read
  // when the window opens and written back when it closes. The window reads
  // pages through the viewer's PageCount and GetPage and calls its Print,
  // SaveAsHTML and SaveAsPDF; it sets the viewer's progress bar while open
  // and clears it at the end. True when the window closed with OK.
  virtual bool ShowReport(const TMavaHTMLBookmark* Bookmarks, TMavaHTMLViewer& Viewer,
                          TReportViewerWindowData& Settings, std::uint16_t& PdfOptions) = 0;
};

using TMavaReportViewerFactory = std::function<std::unique_ptr<IMavaReportViewerWindow>()>;

// Installs the factory of the window (an empty function removes it) and
// gives back the one it replaces, so that a test can put it back.
TMavaReportViewerFactory SetReportViewerFactory(TMavaReportViewerFactory Factory);
// A new window from the installed factory; nullptr when none is installed.
std::unique_ptr<IMavaReportViewerWindow> CreateReportViewerWindow();
