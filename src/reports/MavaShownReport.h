#pragma once
// What the command object keeps of the report it showed last (see
// TMavaEdit::ShowReport), so that producers can be tested against it.
#include <cstdint>
#include <string>

#include "reports/MavaReportWriter.h"

struct TMavaShownReport {
  std::string Title;
  // The complete document, one line per entry, as the page engine read it.
  TReportLines Document;
  // Pages laid out, pictures the image elements took, and whether a window
  // showed the report.
  std::int32_t PageCount = 0;
  std::int32_t PicturesTaken = 0;
  bool Shown = false;
};
