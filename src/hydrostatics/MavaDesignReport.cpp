// The design hydrostatics report (TMavaEdit::DesignWaterlineReport and its
// command DesignHydrostatics): the hull upright at the project's design
// draft with zero trim, its volume, waterplane, midship and lateral plane
// properties, the surface layers' areas and weights, and the sectional
// areas with their curve. Also the booklet's deadweight scale chapter and
// the grain heeling moments command, which have nothing to write yet.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "drawing/MavaMetafile.h"
#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaBaseUnitText.h"
#include "geometry/MavaLayerBase.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "hydrostatics/MavaProjectReport.h"
#include "hydrostatics/MavaWaveReport.h"
#include "model/MavaEdit.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/MavaUnitTables.h"
#include "model/TavrenUnit.h"
#include "platform/Translate.h"
#include "reports/MavaGraph.h"
#include "reports/MavaReportGraphic.h"
#include "reports/MavaReportWriter.h"
#include "surface/MavaSubdivisionLayer.h"
#include "tanks/MavaDisplacementLosses.h"

namespace {

// A label, value, unit triple of the property tables (empty label: three
// empty cells).
struct TDesignCell {
  // The label is plain text that the row writers pass through HTMLText. Value and Unit go into the
  // cell as they are, so they may carry markup.
  std::string Label, Value, Unit;
};

// Writes all six cells every time. A row with nothing on the right passes an empty TDesignCell, so
// the columns stay aligned.
void AddPairRow(const TDesignCell& L, const TDesignCell& R, TReportRows& Body) {
  AddReportLine(AddTableRow({HTMLText(L.Label), L.Value, L.Unit, HTMLText(R.Label), R.Value, R.Unit},
                            {1, 1, 1, 1, 1, 1}, {"", "right", "", "", "right", ""}),
                Body);
}

// The titles come in untranslated. Their number times Span must match the columns of the rows
// below: two titles of 3 for the pair tables, one of 3 for the lateral plane.
void AddTitleRow(const std::vector<std::string>& Titles, std::int32_t Span, TReportRows& Head) {
  std::vector<std::string> Texts;
  for (const std::string& T : Titles) Texts.push_back(HTMLText(Translate(T)));
  AddReportLine(AddTableRowWithClass(Texts, std::vector<std::int32_t>(Titles.size(), Span),
                                     std::vector<std::string>(Titles.size(), "center"), "OV_Table_Title"),
                Head);
}

// For amounts whose zero is a true result. Positions and coefficients, which may have to show "-",
// are put together by the caller instead.
TDesignCell Quantity(const std::string& Label, double Value, const TMavaProjectUnitParameter& P) {
  return {Translate(Label), P.FormatValue(Value), P.GetUnitSymbolHTML()};
}

// Gathers the properties of the layers first and writes afterwards, so that a model without filled
// layers gets neither heading nor table.
void LayerTable(TTavren& M, TReportLines& Lines) {
  const TMavaProjectUnits& U = *M.ProjectUnits;
  struct TLayerRow {
    TMavaSubdivisionLayer* Layer;
    TMavaLayerProperties Props;
  };
  std::vector<TLayerRow> Rows;
  for (std::int32_t i = 0; i < M.NumberOfLayers(); ++i) {
    TMavaSubdivisionLayer* L = M.Layer(i);
    if (!L || L->NumberOfItems() == 0) continue;
    TLayerRow R{L, {}};
    L->CalculateProperties(R.Props, T3DPlanes{});
    Rows.push_back(R);
  }
  if (Rows.empty()) return;
  Lines.Add(HTMLBold(HTMLText(Translate("The following layer properties are calculated for both sides of the ship"))));
  const std::vector<std::int32_t> Spans(7, 1);
  const std::vector<std::string> Aligns = {"left", "right", "right", "right", "right", "right", "right"};
  TReportRows Head, Body, Foot;
  std::vector<std::string> Names = {HTMLText(Translate("Location")), HTMLText(Translate("Area")),
                                    HTMLText(Translate("Thickness")), HTMLText(Translate("Weight"))};
  // The coordinate columns run over k = 0 to 2 here, in the rows and in the total. With the four
  // names before them they make the seven columns that Spans and Aligns are sized for.
  for (std::int32_t k = 0; k < 3; ++k) Names.push_back(HTMLText(M.CoordinateText(k, "", "", "")));
  AddReportLine(AddTableRow(Names, Spans, Aligns), Head);
  const std::string Len = U.Dimensions()->GetUnitSymbolHTML();
  AddReportLine(AddTableRowWithClass({"", U.Areas()->GetUnitSymbolHTML(), Len,
                                      U.StabilityWeight()->GetUnitSymbolHTML(), Len, Len, Len},
                                     Spans, Aligns, "OV_Table_Units"),
                Head);
  double TotalArea = 0.0, TotalWeight = 0.0;
  T3DCoordinate Moment{};
  for (TLayerRow& R : Rows) {
    // A local copy: the conversion below must not change the layer's own density.
    double Density = R.Layer->Density;
    // An imperial project keeps the layers' densities in pounds per cubic
    // foot (unit 3); the weight wants the specific gravity (unit 0).
    if (U.ProjectUnitSystem() == 1) Density = DensityUnitTable().FromBase(0, DensityUnitTable().ToBase(3, Density));
    // The plating's volume is area times thickness, so 200 at a thickness of 0.01 weighs as a
    // volume of 2.
    const double Weight = U.WeightFromVolume(R.Props.Area * R.Layer->Thickness, Density, 1.0);
    const T3DCoordinate C{R.Props.X, R.Props.Y, R.Props.Z};
    std::vector<std::string> Row = {HTMLText(R.Layer->GetName()), U.Areas()->FormatValue(R.Props.Area),
                                    U.Dimensions()->FormatValue(R.Layer->Thickness),
                                    U.StabilityWeight()->FormatValue(Weight)};
    for (std::int32_t k = 0; k < 3; ++k) Row.push_back(M.FormatCoordinate(k, C, false));
    AddReportLine(AddTableRow(Row, Spans, Aligns), Body);
    TotalArea += R.Props.Area;
    TotalWeight += Weight;
    // Weighted by weight and not by area, so the total row shows a centre of gravity. Weights of
    // 10 at X = 20 and 30 at X = 40 sum to 1400, which over 40 gives 35.
    Moment.X += Weight * C.X, Moment.Y += Weight * C.Y, Moment.Z += Weight * C.Z;
  }
  // With a single layer the total would only repeat its row.
  if (Rows.size() > 1) {
    // Without weight the centre stays the sums (all zero then).
    if (TotalWeight != 0.0) Moment = {Moment.X / TotalWeight, Moment.Y / TotalWeight, Moment.Z / TotalWeight};
    std::vector<std::string> Row = {HTMLText(Translate("Total")), U.Areas()->FormatValue(TotalArea), "",
                                    U.StabilityWeight()->FormatValue(TotalWeight)};
    for (std::int32_t k = 0; k < 3; ++k) Row.push_back(M.FormatCoordinate(k, Moment, false));
    AddReportLine(AddTableRow(Row, Spans, Aligns), Foot);
  }
  AddTable(Lines, "100%", Head, Body, Foot, "", "");
  Lines.Add(HTMLLineBreaks(1));
}

// Writes the stations' areas as a table of five column pairs and then as a curve. Without entries
// both are left out.
void SectionalAreas(const TMavaHydrostaticsData& D, const TMavaProjectUnits& U, TReportLines& Lines,
                    TReportPictures& Pictures) {
  const std::size_t N = D.SectionalAreas.size();
  if (N == 0) return;
  // Rounds up, so a last, partly filled row is counted: 12 entries give 2 full rows and a
  // remainder, so 3 rows.
  const std::size_t RowCount = N / 5 + (N % 5 != 0 ? 1 : 0);
  TReportRows Head, Body, Foot;
  AddReportLine(AddTableRowWithClass({HTMLText(Translate("Sectional areas"))}, {10}, {"center"}, "OV_Table_Title"),
                Head);
  const std::vector<std::int32_t> Spans(10, 1);
  const std::vector<std::string> Aligns(10, "center");
  std::vector<std::string> Names, Units;
  for (int c = 0; c < 5; ++c) {
    Names.push_back(HTMLText(Translate("Location")));
    Names.push_back(HTMLText(Translate("Area")));
    Units.push_back(U.Dimensions()->GetUnitSymbolHTML());
    Units.push_back(U.Areas()->GetUnitSymbolHTML());
  }
  AddReportLine(AddTableRow(Names, Spans, Aligns), Head);
  AddReportLine(AddTableRowWithClass(Units, Spans, Aligns, "OV_Table_Units"), Head);
  // The entries run down the first column pair first.
  for (std::size_t r = 0; r < RowCount; ++r) {
    std::vector<std::string> Row(10);
    for (std::size_t c = 0; c < 5; ++c) {
      // With 12 entries in 3 rows, the first row shows entries 0, 3, 6 and 9. The fifth pair would
      // be entry 12, which does not exist, so its two cells stay empty while the row keeps its
      // ten.
      const std::size_t k = c * RowCount + r;
      if (k >= N) continue;
      Row[2 * c] = U.FormatX(D.SectionalAreas[k].X);
      Row[2 * c + 1] = U.Areas()->FormatValue(D.SectionalAreas[k].Y);
    }
    AddReportLine(AddTableRow(Row, Spans, Aligns), Body);
  }
  AddTable(Lines, "100%", Head, Body, Foot, "", "");
  Lines.Add(HTMLLineBreaks(1));

  TMavaGraph Graph;
  Graph.SetSize(1300, 650);
  Graph.XAxis(0)->Caption = Translate("Location") + U.Dimensions()->GetUnitSuffix();
  Graph.YAxis(0)->Caption = Translate("Area") + U.Areas()->GetUnitSuffix();
  Graph.Options.Title = Translate("Sectional areas");
  Graph.Options.ShowTitle = true;
  TMavaGraphSeries* S = TMavaGraphSeries::Create(Graph);
  S->Color = 0xFF;
  S->ShowPoints = true;
  S->Marker = MkPlus;
  // The graph takes bare numbers, so both values are converted to display units to agree with the
  // unit suffixes of the axis captions.
  for (const T2DCoordinate& P : D.SectionalAreas) S->AddPoint(U.XToDisplay(P.X), U.Areas()->ToDisplay(P.Y));
  std::unique_ptr<TMetafile> Picture = Graph.GetMetafile();
  // An empty picture is left out without a word.
  if (Picture)
    HTMLImageCentered(std::make_unique<TMetafileGraphic>(std::move(*Picture)), "Sectional area curve", &Lines,
                      Pictures, -100, 0);
  Lines.Add(HTMLLineBreaks(2));
}

}  // namespace

// Runs one upright calculation at the design draft and appends its tables to Lines, which is not
// cleared first. False comes only from a failed model check, before anything has been written.
bool TMavaEdit::DesignWaterlineReport(TReportLines& Lines, TReportPictures& Pictures, const std::string& Title,
                                      std::int32_t HeaderLevel, bool IncludeProjectSettings) {
  TTavren& M = Owner;
  const TMavaProjectSettings& P = *M.ProjectSettings;
  const TMavaProjectUnits& U = *M.ProjectUnits;
  // The check does not run at all when the project has switched it off.
  if (!P.DisableSurfaceCheck() && !CheckModel(false, true)) return false;
  TMavaHydrostaticCalc Calc(&M, true);
  Calc.SetTrim(0.0);
  Calc.SetHeel(0.0);
  Calc.SetDraft(P.Draft());
  // Added to the options already set, so those stay in force. The lateral plane table and the
  // sectional areas at the end read results that these two options ask for, so they must be set
  // before Calculate.
  Calc.SetOptions(Calc.GetOptions() | TMavaHydrostaticCalc::CoSectionalAreas | TMavaHydrostaticCalc::CoLateralArea);
  Calc.WaveSettings.Assign(P.Wave);
  Calc.Calculate();
  // A reference into Calc, which must therefore live until the last table is written.
  const TMavaHydrostaticsData& D = Calc.GetData();

  Lines.Add(HTMLHeader(HTMLText(Title), HeaderLevel));
  if (IncludeProjectSettings) ReportProjectSettings(M, Lines, HeaderLevel + 1);
  // Reports the settings held by Calc, the ones this calculation ran with.
  ReportWaveSettings(Calc.WaveSettings, M, Lines);
  ReportDisplacementLosses(M, Lines);

  const TMavaProjectUnitParameter& Vol = *U.HydrostaticVolumes();
  const TMavaProjectUnitParameter& Len = *U.Dimensions();
  const TMavaProjectUnitParameter& Area = *U.Areas();
  const TMavaProjectUnitParameter& Inertia = *U.MomentOfInertia();
  const std::string LenUnit = Len.GetUnitSymbolHTML();
  // A design waterline at or below the keel displaces nothing: centres,
  // metacentres and coefficients of the empty result are zeros (heights of
  // the origin under a raised base plane), shown as "-".
  const bool Dry = !(D.TotalVolume > 0.0);
  // These helpers share Dry. Its test is written as a negation, so a volume that is not a number
  // also shows "-".
  const auto X = [&](double V) { return Dry ? std::string("-") : U.FormatX(V); };
  const auto Z = [&](double V) { return Dry ? std::string("-") : U.FormatZ(V); };
  const auto Coefficient = [&](double V) { return Dry ? std::string("-") : FloatToDec(V, 4); };
  // The block, vertical prismatic and midship coefficients divide by the
  // draft above the base plane; a base plane at or above the waterline
  // leaves them undefined, not 0.
  const bool NoDraft = !(P.Draft() - P.BasePlaneHeight > 1e-6);
  // The missing draft is tested first, then Coefficient applies the dry test. A draft of 5 over a
  // base plane at 1 leaves 4 and prints the value; with the base plane at 5 nothing is left and
  // "-" appears.
  const auto OverDraft = [&](double V) { return NoDraft ? std::string("-") : Coefficient(V); };
  {
    TReportRows Head, Body, Foot;
    AddTitleRow({"Volume properties", "Waterplane properties"}, 3, Head);
    // Fills the right half of the rows that have no waterplane property beside them.
    const TDesignCell None{};
    AddPairRow(Quantity("Moulded volume", D.MouldedVolume, Vol), Quantity("Length on waterline", D.LengthWaterline, Len),
               Body);
    AddPairRow(Quantity("Total displaced volume", D.TotalVolume, Vol),
               Quantity("Beam on waterline", D.BeamWaterline, Len), Body);
    AddPairRow(Quantity("Displacement", D.Displacement, *U.HydrostaticWeight()),
               Quantity("Entrance angle", D.EntranceAngle, *U.Angles()), Body);
    AddPairRow({Translate("Block coefficient"), OverDraft(D.BlockCoefficient), ""},
               Quantity("Waterplane area", D.WaterPlaneArea, Area), Body);
    AddPairRow({Translate("Prismatic coefficient"), Coefficient(D.PrismaticCoefficient), ""},
               {Translate("Waterplane coefficient"), Coefficient(D.WaterplaneCoefficient), ""}, Body);
    AddPairRow({Translate("Vert. prismatic coefficient"), OverDraft(D.VerticalPrismaticCoefficient), ""},
               {Translate("Waterplane center of floatation"), X(D.CenterOfFlotation.X), LenUnit}, Body);
    AddPairRow(Quantity("Wetted surface area", D.WettedSurface, Area),
               Quantity("Transverse moment of inertia", D.TransverseInertia, Inertia), Body);
    AddPairRow({Translate("Longitudinal center of buoyancy"), X(D.CenterOfBuoyancy.X), LenUnit},
               Quantity("Longitudinal moment of inertia", D.LongitudinalInertia, Inertia), Body);
    // The same centre a second time, now as a percentage of the waterline length from midship. It
    // is no coordinate, so it skips FormatX and tests Dry itself.
    AddPairRow({Translate("Longitudinal center of buoyancy"), Dry ? std::string("-") : FloatToDec(D.LCBPercentage, 3), HTMLItalic("%")}, None,
               Body);
    // Heights go through FormatZ, which refers them to the project's base plane. The length
    // parameter alone would only convert the unit.
    AddPairRow({Translate("Vertical center of buoyancy"), Z(D.CenterOfBuoyancy.Z), LenUnit}, None, Body);
    // On this basis the extents of the whole submerged body are listed as well, which may differ
    // from the waterline's. From X = 2 to X = 98 the length is 96.
    if (P.CoefficientsBasis() == 1) {
      AddPairRow(Quantity("Total length of submerged body", D.SubmergedMax.X - D.SubmergedMin.X, Len), None, Body);
      AddPairRow(Quantity("Total beam of submerged body", D.SubmergedMax.Y - D.SubmergedMin.Y, Len), None, Body);
    }
    AddTable(Lines, "100%", Head, Body, Foot, "", "");
    Lines.Add(HTMLLineBreaks(1));
  }
  {
    TReportRows Head, Body, Foot;
    AddTitleRow({"Midship properties", "Initial stability"}, 3, Head);
    // KMt is the centre of buoyancy's Z plus BMt, a height in ship coordinates, so it is formatted
    // as a position and not as a length.
    AddPairRow(Quantity("Midship section area", D.MidshipArea, Area),
               {Translate("Transverse metacentric height"), Z(D.KMt), LenUnit}, Body);
    AddPairRow({Translate("Midship coefficient"), OverDraft(D.MidshipCoefficient), ""},
               {Translate("Longitudinal metacentric height"), Z(D.KMl), LenUnit}, Body);
    AddTable(Lines, "100%", Head, Body, Foot, "", "");
    Lines.Add(HTMLLineBreaks(1));
  }
  {
    TReportRows Head, Body, Foot;
    AddTitleRow({"Lateral plane"}, 3, Head);
    // Rows of three cells, to match the single title's span; the lambda writes into this block's
    // own Body.
    const auto Row = [&Body](const TDesignCell& C) {
      AddReportLine(AddTableRow({HTMLText(C.Label), C.Value, C.Unit}, {1, 1, 1}, {"", "right", ""}), Body);
    };
    Row(Quantity("Lateral area", D.LateralArea, Area));
    Row({Translate("Longitudinal center of lateral resistance"), X(D.LateralCentroid.X), LenUnit});
    Row({Translate("Vertical center of lateral resistance"), Z(D.LateralCentroid.Z), LenUnit});
    AddTable(Lines, "50%", Head, Body, Foot, "", "");
    Lines.Add(HTMLLineBreaks(1));
  }
  // Reads the model's layers directly and not the calculation's data, so this table does not
  // depend on the draft and is written for a dry hull too.
  LayerTable(M, Lines);
  SectionalAreas(D, U, Lines, Pictures);
  std::vector<std::string> Notes;
  M.AddHydrostaticsNotes(Notes);
  // The notes are added as they come, without HTMLText, and moved out of a list that is not used
  // again.
  for (std::string& L : Notes) Lines.Add(std::move(L));
  return true;
}

// Nothing is shown unless the main particulars pass their check and the report was built. The
// report starts at header level 1, which puts the project settings one level below it.
void TMavaEdit::DesignHydrostatics() {
  if (!CheckMainParticulars()) return;
  TReportLines Lines;
  TReportPictures Pictures;
  const std::string Title = Translate("Design hydrostatics report");
  if (DesignWaterlineReport(Lines, Pictures, Title, 1, true)) ShowReport(Lines, Title, Pictures);
}

void TMavaEdit::DeadweightScaleReport(TReportLines&, TReportPictures&, const std::string&, std::int32_t) {}

void TMavaEdit::GrainHeelingMoments() {}
