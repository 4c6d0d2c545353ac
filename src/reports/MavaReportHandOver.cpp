#include "reports/MavaReportHandOver.h"

#include <QGuiApplication>
#include <utility>

#include "platform/DialogService.h"
#include "reports/MavaHTMLViewer.h"
#include "reports/MavaReportViewerWindow.h"

TReportViewerOutcome ShowReportViewer(TMavaHTMLViewer& Viewer, TReportViewerWindowData* Settings,
                                      std::uint16_t* PdfOptions, bool ShowTOC, std::function<void(TMavaHTMLViewer&)> FrontPage, const std::string& Language) {
  // A document with a missing end tag is shown with the tree read up to it,
  // so that a calculation's results are not lost with one broken tag.
  std::function<void(TMavaHTMLViewer&)> savedFrontPage;
  TReportViewerOutcome result;
  {
    TBusyCursor hourglass;
    Viewer.ShowTOC = ShowTOC;
    Viewer.NumberHeadings = ShowTOC;
    savedFrontPage = std::exchange(Viewer.OnDrawFrontPage, std::move(FrontPage));
    Viewer.Language = Language;
    // Pages are measured with the fonts of a GUI application; without one
    // there is nothing to lay out on.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) Viewer.Render();
    result.PageCount = Viewer.PageCount();
  }
  struct TRelease {
    TMavaHTMLViewer& V;
    std::function<void(TMavaHTMLViewer&)>& Saved;
    ~TRelease() {
      V.OnDrawFrontPage = std::move(Saved);
      V.ReleasePages();
      V.ClearBookmarks();
    }
  } release{Viewer, savedFrontPage};
  if (std::unique_ptr<IMavaReportViewerWindow> window = CreateReportViewerWindow()) {
    TReportViewerWindowData localSettings;
    std::uint16_t localOptions = 0x0302;
    result.Shown = true;
    result.Accepted = window->ShowReport(&Viewer.Bookmarks, Viewer, Settings ? *Settings : localSettings,
                                PdfOptions ? *PdfOptions : localOptions);
  }
  return result;
}
