#include <utility>

#include "model/MavaEdit.h"
#include "model/MavaPreferences.h"
#include "model/TavrenUnit.h"
#include "reports/MavaHTMLStyle.h"
#include "reports/MavaReportWriter.h"
#include "reports/MavaShownReport.h"

void TMavaEdit::ShowReport(TReportLines& Lines, const std::string& Title, TReportPictures& Pictures) {
  // Stand-in: no viewer yet. The document and the pictures are kept as the
  // viewer would take them; what no image takes goes with LastReport.
  auto report = std::make_shared<TMavaShownReport>();
  report->Title = Title;
  TReportLines document = Lines;
  const TMavaHTMLStyleSheet* sheet = Owner.Preferences ? Owner.Preferences->HTMLStyleSheet.get() : nullptr;
  HTMLDocument(sheet, document);
  report->Document = std::move(document);
  for (int i = 0; i < Pictures.Count(); ++i) report->Pictures.Add(Pictures.Take(i));
  Pictures.Clear();
  LastReport = std::move(report);
}
