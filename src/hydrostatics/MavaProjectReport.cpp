/*
 * Writes a project's settings to the report as an optional header, a table of descriptive texts
 * and a table of dimensions, closed by a horizontal rule. A hydrostatic calculation at the design
 * draft runs first, because the length of the buoyancy model and the maximum beam come from its
 * submerged extents. The other dimensions are read from the settings.
 */
#include "hydrostatics/MavaProjectReport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnitText.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/MavaUserFolders.h"
#include "model/TavrenUnit.h"
#include "platform/Translate.h"
#include "reports/MavaReportWriter.h"

void ReportProjectSettings(TTavren& M, TReportLines& Lines, std::int32_t HeaderLevel) {
  const TMavaProjectSettings& P = *M.ProjectSettings;
  const TMavaProjectUnits& U = *M.ProjectUnits;
  // The buoyancy model's length and beam are those of the hull under water
  // at the design draft, not of the whole hull.
  TMavaHydrostaticCalc Calc(&M, true);
  // Trim, heel and draft must all be set before Calculate, since the extents below are read from
  // its result.
  Calc.SetTrim(0.0);
  Calc.SetHeel(0.0);
  Calc.SetDraft(P.Draft());
  Calc.Calculate();
  const TMavaHydrostaticsData& D = Calc.GetData();
  const double BuoyancyLength = D.SubmergedMax.X - D.SubmergedMin.X;
  // The side reaching further from the centreline is doubled, so extents of -6.0 and 6.1 give
  // 12.2, and a hull described on one side only still gets its full beam.
  const double MaximumBeam = 2.0 * std::max(std::fabs(D.SubmergedMin.Y), std::fabs(D.SubmergedMax.Y));

  auto Tr = [](const char* Text) { return HTMLText(Translate(Text)); };
  if (!P.ProjectName().empty()) Lines.Add(HTMLHeader(HTMLText(P.ProjectName()), HeaderLevel));
  {
    TReportRows Body;
    const std::string Name = ExtractFileName(M.GetFilename());
    // The table holds pointers, so the file name needs a named variable that outlives the loop.
    const std::pair<const char*, const std::string*> Rows[] = {
        {"Designer", &P.Designer()}, {"Created by", &P.CreatedBy()}, {"Comment", &P.Comment()}, {"Filename", &Name}};
    for (const auto& [Caption, Value] : Rows)
      AddReportLine(AddTableRow({HTMLBold(Tr(Caption)), HTMLText(*Value)}, {}, {}), Body);
    AddTable(Lines, "", {}, Body, {}, "", "");
  }
  {
    const TMavaProjectUnitParameter& Len = *U.Dimensions();
    const std::string L = Len.GetUnitSymbolHTML();
    TReportRows Body;
    // A null B leaves the second caption blank, but the row still has six cells, so the columns
    // stay aligned.
    auto Row = [&](const char* A, const std::string& AValue, const std::string& AUnit, const char* B,
                   const std::string& BValue, const std::string& BUnit) {
      AddReportLine(AddTableRow({HTMLBold(Tr(A)), AValue, AUnit, B ? HTMLBold(Tr(B)) : std::string(), BValue, BUnit},
                                {}, {"left", "right", "left", "left", "right", "left"}),
                    Body);
    };
    // Lengths are formatted as plain dimensions, while the midship location and the draft go
    // through the formatters for positions along X and Z.
    Row("Design length", Len.FormatValue(P.LengthBetweenPerpendiculars()), L, "Midship location",
        U.FormatX(P.MidshipLocation()), L);
    Row("Length of buoyancy model", Len.FormatValue(BuoyancyLength), L, "Water density",
        U.HydrostaticDensity()->FormatValue(P.WaterDensity()), U.HydrostaticDensity()->GetUnitSymbolHTML());
    Row("Design beam", Len.FormatValue(P.Beam()), L, "Mean shell thickness",
        Len.FormatValue(P.MeanShellThickness(), 1), L);
    Row("Maximum beam", Len.FormatValue(MaximumBeam), L, "Appendage coefficient",
        FloatToDec(P.AppendageCoefficient(), 4), "");
    Row("Design draft", U.FormatZ(P.Draft()), L, nullptr, "", "");
    AddTable(Lines, "100%", {}, Body, {}, Tr("Project dimensions"), "");
  }
  Lines.Add("<hr STYLE=\"color: #000000;\">");
}
