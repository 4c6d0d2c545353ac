// The command object's side of a report: the document with the
// preferences' style sheet, logo, page numbers and the project's header and
// footer texts goes into a page engine, which lays it out and hands it to
// the report-viewer window.
#include <QDate>
#include <QLocale>
#include <utility>

#include "foundation/MavaVersionUnit.h"
#include "model/MavaEdit.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaStoredPicture.h"
#include "model/TavrenUnit.h"
#include "reports/MavaHTMLStyle.h"
#include "reports/MavaHTMLViewer.h"
#include "reports/MavaReportHandOver.h"
#include "reports/MavaReportWriter.h"
#include "reports/MavaShownReport.h"

void TMavaEdit::ShowReport(TReportLines& Lines, const std::string& Title, TReportPictures& Pictures) {
  TMavaPreferences* preferences = Owner.Preferences.get();
  auto viewer = TMavaHTMLViewer::Create();
  const TMavaHTMLStyleSheet* sheet = preferences ? preferences->HTMLStyleSheet.get() : nullptr;
  TReportLines document = Lines;
  HTMLDocument(sheet, document);
  viewer->StyleSheet = std::make_unique<TMavaHTMLStyleSheet>();
  if (sheet) viewer->StyleSheet->Assign(*sheet);
  if (preferences && !preferences->HTMLLogo.IsEmpty()) viewer->Logo = preferences->HTMLLogo.ToImage();
  const std::string footer =
      QLocale().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString() + " Orlavo " + VersionText();
  viewer->PageNumbers = preferences ? preferences->HTMLShowPageNumbers : true;
  std::string headerCentre, footerLeft;
  if (Owner.ProjectSettings) {
    headerCentre = Owner.ProjectSettings->ReportHeader;
    footerLeft = Owner.ProjectSettings->ReportFooter;
  }

  auto shown = std::make_shared<TMavaShownReport>();
  shown->Title = Title;
  shown->Document = std::move(document);
  std::vector<std::string> lines = shown->Document.Lines();
  viewer->LoadReport(Title, headerCentre, footerLeft, footer, lines, &Pictures);
  shown->PicturesTaken = static_cast<std::int32_t>(viewer->Images.size());
  // Whatever no image took is the report's and goes with it.
  ReleaseObjectList(&Pictures);

  std::uint16_t options = 0x0302;
  if (preferences) options = ReportViewerOptionsValue(preferences->ReportOptions);
  TReportViewerWindowData* settings = preferences ? &preferences->PageSettings : nullptr;
  const TReportViewerOutcome outcome = ShowReportViewer(*viewer, settings, &options, false, nullptr, std::string());
  shown->PageCount = outcome.PageCount;
  shown->Shown = outcome.Shown;
  if (preferences) SetReportViewerOptions(preferences->ReportOptions, options);
  LastReport = std::move(shown);
}
