#pragma once
// A report as the command object last showed it (see TMavaEdit::ShowReport).
#include <string>

#include "reports/MavaReportWriter.h"

struct TMavaShownReport {
  std::string Title;
  // The complete document, one line per entry.
  TReportLines Document;
  TReportPictures Pictures;
};
