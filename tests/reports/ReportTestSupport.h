#pragma once
// Shared pieces of the report tests: the sample pictures and the outside
// checkers of HTML (html5lib's strict parser and tidy), which are skipped
// when the tools are not installed.
#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "reports/MavaReportGraphic.h"
#include "reports/MavaReportWriter.h"

namespace reporttest {

QImage Checker(int Width, int Height);
std::unique_ptr<TMetafileGraphic> SampleMetafile();

struct TToolResult {
  bool Available = false;
  int ExitCode = -1;
  std::string Output;
};

// A report as producers write one (headings, inline markup, a list, fonts,
// a table with head, body and foot, pictures and a page break): names from
// the model go through HTMLText; markup and entities of the producer's own
// go outside it.
void WriteSampleReport(TReportLines& Lines, TReportPictures& Pictures, const std::string& ShipName,
                       const std::string& TankName);

// Parses the file with html5lib in strict mode; Output holds the error.
TToolResult Html5libStrict(const std::string& FileName);
// "tidy -q -e" on the file; Output holds its report.
TToolResult TidyErrors(const std::string& FileName);
// Writes Text to a new file in a temporary folder kept for the test run.
std::string WriteTempFile(const std::string& Name, const std::string& Text);
std::string ReadFile(const std::string& FileName);

}  // namespace reporttest
