// The Bonjean curves report (TMavaEdit::BonjeanCurves and its report
// routine BonjeanReport): for every station of the model and a series of
// heights, the immersed area of the station section below that height and
// the height of its centre, tanks deducted.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaBaseUnitText.h"
#include "hydrostatics/MavaDeductedSpaces.h"
#include "model/MavaEdit.h"
#include "model/MavaIntersection.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "reports/MavaReportWriter.h"

namespace {

constexpr int BonjeanMaxHeights = 1000;

// The heights tabulated at a station whose section spans Low..High: the
// series values inside it, and the two ends themselves when they lie in the
// range. A value within 1e-3 of an end gives way to that exact end; when the
// end lies outside the range it is not tabulated, and the value stays so
// that no height of the series inside the section goes missing.
std::vector<double> StationHeights(const TFloatArray& Series, double Low, double High, double Start, double End) {
  const bool lowListed = Low >= Start && Low <= End, highListed = High >= Start && High <= End;
  std::vector<double> H;
  for (double h : Series)
    if ((lowListed ? h > Low + 0.001 : h >= Low) && (highListed ? h < High - 0.001 : h <= High)) H.push_back(h);
  if (lowListed) H.push_back(Low);
  if (highListed) H.push_back(High);
  std::sort(H.begin(), H.end());
  return H;
}

}  // namespace

bool TMavaEdit::BonjeanReport(TReportLines& Lines, const std::string& Title, double Start, double End, double Step,
                              std::int32_t HeaderLevel) {
  TTavren& M = Owner;
  const TMavaProjectUnits& U = *M.ProjectUnits;
  TBusyCursor Busy;
  int Count = 0;
  TFloatArray Series;
  MakeValueRange(Start, End, Step, BonjeanMaxHeights, Count, Series);
  if (M.NumberOfStations() == 0) return false;

  TMavaIntersection Working(&M);
  Working.IntersectionType = FiStation;
  Working.UseHydrostaticLayers = true;
  Working.BothSides = true;
  std::vector<IMavaDeductedSpace*> Spaces;
  DeductedSpaceCollector().CollectDeductedSpaces(M, Spaces);
  std::vector<IMavaSectionSource*> Tanks;
  for (IMavaDeductedSpace* S : Spaces)
    if (S && S->SectionSource()) Tanks.push_back(S->SectionSource());

  const std::string Len = U.Dimensions()->GetUnitSymbolHTML(), Ar = U.Areas()->GetUnitSymbolHTML();
  const std::vector<std::int32_t> Spans(9, 1);
  const std::vector<std::string> Aligns(9, "right");
  TReportRows Head, Body, Foot;
  std::vector<std::string> Names, Units;
  for (int g = 0; g < 3; ++g) {
    for (const char* N : {"Height", "Area", "VCG"}) Names.push_back(HTMLText(Translate(N)));
    for (const std::string* S : {&Len, &Ar, &Len}) Units.push_back(*S);
  }
  AddReportLine(AddTableRow(Names, Spans, Aligns), Head);
  AddReportLine(AddTableRowWithClass(Units, Spans, Aligns, "OV_Table_Units"), Head);

  bool Result = false;
  for (std::int32_t s = 0; s < M.NumberOfStations(); ++s) {
    TMavaIntersection* Station = M.Station(s);
    if (!Station) continue;
    Working.SetPlane(Station->Plane());
    Working.CreateCurves();
    if (Working.NumberOfItems() == 0) continue;
    const double Low = Working.GetMin().Z, High = Working.GetMax().Z;
    const std::vector<double> Heights = StationHeights(Series, Low, High, Start, End);
    AddReportLine(AddTableRow({HTMLBold(HTMLText(Station->Description()))}, {9}, {"left"}), Body);
    std::vector<std::string> Row(9);
    for (std::size_t k = 0; k < Heights.size(); ++k) {
      const double h = Heights[k];
      double Area = 0.0, Moments[2] = {0.0, 0.0};
      T3DCoordinate Centroid{};
      Working.CalculateArea(T3DPlane{0.0, 0.0, 1.0, -h}, Area, Centroid, Moments, &Tanks, nullptr);
      const std::size_t g = k % 3;
      Row[3 * g] = HTMLBold(U.FormatZ(h));
      Row[3 * g + 1] = U.Areas()->FormatValue(Area);
      // At the section's bottom nothing is immersed and the centre is the
      // empty result's zero; the centre of a vanishing area is the bottom
      // itself (the zero had printed as the base plane's height below it).
      Row[3 * g + 2] = U.FormatZ(Area > 0.0 ? Centroid.Z : h);
      if (g == 2 || k + 1 == Heights.size()) {
        AddReportLine(AddTableRow(Row, Spans, Aligns), Body);
        Row.assign(9, std::string());
      }
      Result = true;
    }
    if (!Heights.empty()) AddReportLine(AddTableRow({""}, {9}, {""}), Body);
  }
  if (Result) {
    if (!Title.empty()) Lines.Add(HTMLHeader(HTMLText(Title), HeaderLevel));
    AddTable(Lines, "", Head, Body, Foot, "", "");
    Lines.Add(HTMLLineBreaks(1));
  }
  return Result;
}

void TMavaEdit::BonjeanCurves() {
  TTavren& M = Owner;
  const TMavaProjectUnits& U = *M.ProjectUnits;
  T3DCoordinate Min{1e30, 1e30, 1e30}, Max{-1e30, -1e30, -1e30};
  // The default end lies a metre above the layers that float the hull.
  M.HydrostaticLayersExtents(Min, Max);
  std::vector<std::string> Values = {U.Dimensions()->FormatValue(0.0), U.FormatZ(Max.Z + 1.0),
                                     U.Dimensions()->FormatValue(0.1)};
  if (!InputQuery(Translate("Bonjean curves"),
                  {Translate("Start draft"), Translate("End draft"), Translate("Draft step")}, Values) ||
      Values.size() != 3)
    return;
  double Start = 0.0, End = 0.0, Step = 0.0;
  // Both separators are taken; a text that is no number ends the command.
  const auto Parse = [](const std::string& Text, double& Value) {
    std::string T = Text;
    std::replace(T.begin(), T.end(), ',', '.');
    return TextToFloat(T, false, Value, '.');
  };
  if (!Parse(Values[0], Start) || !Parse(Values[1], End) || !Parse(Values[2], Step)) return;
  Start = U.DisplayToZ(Start);
  End = U.DisplayToZ(End);
  Step = U.Dimensions()->FromDisplay(Step);
  TReportLines Lines;
  const std::string Title = Translate("Bonjean curves");
  if (BonjeanReport(Lines, Title, Start, End, Step, 1)) {
    TReportPictures Pictures;
    ShowReport(Lines, Title, Pictures);
  }
}
