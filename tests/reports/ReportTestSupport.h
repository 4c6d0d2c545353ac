#pragma once
// Shared pieces of the report tests: the sample pictures and the outside
// checkers of HTML (html5lib's strict parser and tidy), which are skipped
// when the tools are not installed.
#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "reports/MavaReportGraphic.h"

namespace reporttest {

QImage Checker(int Width, int Height);
std::unique_ptr<TMetafileGraphic> SampleMetafile();

struct TToolResult {
  bool Available = false;
  int ExitCode = -1;
  std::string Output;
};

// Parses the file with html5lib in strict mode; Output holds the error.
TToolResult Html5libStrict(const std::string& FileName);
// "tidy -q -e" on the file; Output holds its report.
TToolResult TidyErrors(const std::string& FileName);
// Writes Text to a new file in a temporary folder kept for the test run.
std::string WriteTempFile(const std::string& Name, const std::string& Text);
std::string ReadFile(const std::string& FileName);

}  // namespace reporttest
