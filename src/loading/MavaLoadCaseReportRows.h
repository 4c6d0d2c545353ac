#pragma once
// Row builders shared by the report of a loading condition and its weights
// table: first cell left, the others right, as every table of the report.
#include <string>
#include <vector>

#include "reports/MavaReportWriter.h"

namespace MavaLcReport {

inline std::vector<std::string> FirstLeft(std::size_t N) {
  std::vector<std::string> a(N, "right");
  if (N) a[0] = "left";
  return a;
}

inline std::string Row(const std::vector<std::string>& Cells) {
  return AddTableRow(Cells, {}, FirstLeft(Cells.size()));
}

inline std::string ClassRow(const std::vector<std::string>& Cells, const std::string& Class) {
  return AddTableRowWithClass(Cells, {}, FirstLeft(Cells.size()), Class);
}

inline std::string AllRight(const std::vector<std::string>& Cells, const std::string& Class = {}) {
  return AddTableRowWithClass(Cells, {}, std::vector<std::string>(Cells.size(), "right"), Class);
}

// One cell over Span columns, of the title class.
inline std::string TitleRow(const std::string& Text, int Span) {
  return AddTableRowWithClass({Text}, {Span}, {"left"}, "OV_Table_Title");
}

// User text: escaped first, then its line breaks as "<br>".
inline std::string UserText(const std::string& S) {
  const std::string e = HTMLText(S);
  std::string r;
  r.reserve(e.size());
  for (std::size_t i = 0; i < e.size(); ++i) {
    if (e[i] == '\r' && i + 1 < e.size() && e[i + 1] == '\n') {
      r += "<br>";
      ++i;
    } else if (e[i] == '\n' || e[i] == '\r') {
      r += "<br>";
    } else {
      r += e[i];
    }
  }
  return r;
}

}  // namespace MavaLcReport
