/*
 * Writes a one-column table of tank names; the model overload collects the names and hands them to
 * the other.
 */
#include "tanks/MavaDisplacementLosses.h"

#include "model/TavrenUnit.h"
#include "platform/Translate.h"
#include "reports/MavaReportWriter.h"

void ReportDisplacementLosses(const std::vector<std::string>& TankNames, TReportLines& Lines) {
  // Otherwise the report would show a title over no rows.
  if (TankNames.empty()) return;
  TReportRows Head, Body, Foot;
  AddReportLine(AddTableRowWithClass({HTMLText(Translate("Displacement losses"))}, {1}, {"left"}, "OV_Table_Title"),
                Head);
  for (const std::string& Name : TankNames) AddReportLine(AddTableRow({HTMLText(Name)}, {1}, {"left"}), Body);
  AddTable(Lines, "50%", Head, Body, Foot, "", "");
  Lines.Add(HTMLLineBreaks(1));
}

void ReportDisplacementLosses(const TTavren& Model, TReportLines& Lines) {
  // A model without a tank list adds nothing.
  if (Model.TankList) ReportDisplacementLosses(Model.TankList->CollectTankNames(false), Lines);
}
