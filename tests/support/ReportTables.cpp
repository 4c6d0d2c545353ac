#include "support/ReportTables.h"

std::vector<std::vector<TReportTableRow>> ReportTableCells(const std::string& Text) {
  std::vector<std::vector<TReportTableRow>> Tables;
  std::size_t At = 0;
  while ((At = Text.find("<table", At)) != std::string::npos) {
    const std::size_t End = Text.find("</table>", At);
    std::vector<TReportTableRow> Rows;
    std::size_t R = At;
    while ((R = Text.find("<tr", R)) != std::string::npos && R < End) {
      const std::size_t REnd = Text.find("</tr>", R);
      TReportTableRow Row;
      std::size_t C = R;
      while ((C = Text.find("<td", C)) != std::string::npos && C < REnd) {
        const std::size_t Open = Text.find('>', C) + 1, Close = Text.find("</td>", Open);
        std::string Cell;
        bool InTag = false;
        for (char Ch : Text.substr(Open, Close - Open)) {
          if (Ch == '<')
            InTag = true;
          else if (Ch == '>')
            InTag = false;
          else if (!InTag)
            Cell += Ch;
        }
        Row.push_back(Cell == "&nbsp;" ? std::string() : Cell);
        C = Close;
      }
      Rows.push_back(Row);
      R = REnd;
    }
    Tables.push_back(Rows);
    At = End;
  }
  return Tables;
}
