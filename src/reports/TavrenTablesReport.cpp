// The ship identification record as a report table (the booklet's
// identification chapter). The record lives with the model; its report is
// written here, where the report writer is.
#include "model/TavrenTables.h"
#include "reports/MavaReportWriter.h"

void TTavrenData::ToReport(TReportLines& Lines, const std::string& Title, int Level) const {
  if (IsEmpty()) return;
  if (!Title.empty()) Lines.Add(HTMLHeader(HTMLText(Title), Level));
  TReportRows rows;
  for (const auto& p : FParameters) {
    std::vector<std::string> texts;
    std::vector<std::string> alignments;
    for (const TTavrenDataCell& c : p->Cells) {
      // Bold inside italic; an empty text stays empty (no empty tags).
      std::string text = HTMLText(c.Text);
      if (c.Bold) text = HTMLBold(text);
      if (c.Italic) text = HTMLItalic(text);
      texts.push_back(std::move(text));
      alignments.push_back(c.Alignment == 1 ? "right" : c.Alignment == 2 ? "center" : "");
    }
    AddReportLine(AddTableRow(texts, {1, 1, 1}, alignments), rows);
  }
  AddTable(Lines, "70%", {}, rows, {}, "", "");
}
