/*
 * Writes the settings of an active wave as one table of label, value and unit, gathering the rows
 * first and handing them to the report together at the end.
 */
#include "hydrostatics/MavaWaveReport.h"

#include <string>
#include <vector>

#include "model/MavaEnumerationTexts.h"
#include "model/MavaProjectUnits.h"
#include "model/MavaWaveSettings.h"
#include "model/TavrenUnit.h"
#include "platform/Translate.h"
#include "reports/MavaReportWriter.h"

void ReportWaveSettings(const TMavaWaveSettings& Wave, const TTavren& Model, TReportLines& Lines) {
  // The project units format the values and name the length unit, so a model without them gets no
  // table either.
  if (!Wave.Active || !Model.ProjectUnits) return;
  const TMavaProjectUnits& U = *Model.ProjectUnits;
  const std::string Length = U.Dimensions()->GetUnitSymbolHTML();
  const std::vector<std::string> Aligns{"left", "right", "left"};
  const std::vector<std::int32_t> Spans{1, 1, 1};
  TReportRows Head, Body, Foot;
  // The title spans three columns, matching the three single cells of the body rows.
  AddReportLine(AddTableRowWithClass({HTMLText(Translate("Wave settings"))}, {3}, {"left"}, "OV_Table_Title"), Head);
  std::string Profile;
  WaveProfileText(Wave.Profile, Profile);
  AddReportLine(AddTableRow({HTMLText(Translate("Wave profile")), HTMLText(Profile), ""}, Spans, Aligns), Body);
  AddReportLine(AddTableRow({HTMLText(Translate("Wave length")), U.Dimensions()->FormatValue(Wave.WaveLength), Length},
                            Spans, Aligns),
                Body);
  // The crest is a position along the ship and goes through FormatX, while the length and height
  // are plain dimensions.
  AddReportLine(
      AddTableRow({HTMLText(Translate("Wave top location")), U.FormatX(Wave.CrestPosition), Length}, Spans, Aligns),
      Body);
  AddReportLine(AddTableRow({HTMLText(Translate("Wave height")), U.Dimensions()->FormatValue(Wave.WaveHeight), Length},
                            Spans, Aligns),
                Body);
  AddTable(Lines, "50%", Head, Body, Foot, "", "");
}
