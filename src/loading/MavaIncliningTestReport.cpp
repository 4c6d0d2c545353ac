// The inclining test's report: general information, observed drafts and
// displacement, the arrangement, the observations, GM' per pendulum with
// its linearity plot, the weights, the hydrostatics at the observed drafts
// and the lightship. Every section takes the drafts and hydrostatics of the
// one evaluation CalculateAndReport made.
#include <QDate>
#include <QLocale>
#include <algorithm>
#include <cmath>

#include "foundation/MavaBaseUnitText.h"
#include "foundation/MavaColorTypes.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "loading/MavaIncliningTest.h"
#include "loading/MavaLoadCaseReportRows.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "loading/MavaScopedDensity.h"
#include "model/TavrenUnit.h"
#include "platform/Translate.h"
#include "reports/MavaGraph.h"
#include "reports/MavaReportGraphic.h"
#include "reports/MavaReportWriter.h"

namespace {

// Colour of the starboard curve in the deflection graph, against red for port.
constexpr TColor InclGreen = 0x008000;

// Left for the first column, right for the numbers.
std::vector<std::string> FirstLeft(std::size_t N) {
  // The alignment list is as long as the row, so it fits a table of any width. With N zero there
  // is no first element to set, hence the test.
  std::vector<std::string> a(N, "right");
  if (N) a[0] = "left";
  return a;
}

std::string Row(const std::vector<std::string>& Cells) { return AddTableRow(Cells, {}, FirstLeft(Cells.size())); }

std::string UnitsRow(const std::vector<std::string>& Cells) {
  return AddTableRowWithClass(Cells, {}, FirstLeft(Cells.size()), "OV_Table_Units");
}

// User text for the report: escaped, its line breaks as "<br>".
using MavaLcReport::UserText;

// Gives an empty string for text made only of blanks and line breaks, which lets the general
// information drop fields that hold nothing visible. Once a first visible character is found, a
// last one exists too.
std::string Trimmed(const std::string& S) {
  const auto b = S.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return S.substr(b, S.find_last_not_of(" \t\r\n") - b + 1);
}

// A quantity without a unit symbol is printed alone, so that no blank is left hanging behind the
// number.
std::string ValueUnit(const TMavaProjectUnitParameter* P, double V, std::int16_t Extra = 0) {
  const std::string Unit = P->GetUnitSymbolHTML();
  return Unit.empty() ? P->FormatValue(V, Extra) : P->FormatValue(V, Extra) + " " + Unit;
}

// A date-time of the file (days since 30 December 1899) in the user's short
// date format.
std::string ShortDate(double Days) {
  // The limits come before the cast, because converting NaN or a number beyond the integer's range
  // is undefined in C++. The caller prints "-" for the empty string returned here.
  if (!std::isfinite(Days) || std::fabs(Days) > 3e6) return {};
  // The fraction is the time of day and is cut off: 2.75 gives 1 January 1900.
  const QDate D = QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(Days)));
  return QLocale().toString(D, QLocale::ShortFormat).toStdString();
}

// Works on its own copy, so the caller's cells stay as they are. Empty cells are passed over and
// remain empty instead of receiving tags around nothing.
std::vector<std::string> Struck(std::vector<std::string> Cells) {
  for (std::string& c : Cells)
    if (!c.empty()) c = HTMLStrike(c);
  return Cells;
}

}  // namespace

void TMavaIncliningTest::CalculateAndReport(TReportLines* Lines, TReportPictures* Pictures, std::int32_t Level,
                                            bool SkipModelCheck) {
  // The calculation runs even when no report is wanted. Its return value is not needed, since the
  // displacement decides below whether there is something to print, and FObservedValid guards the
  // parts that depend on the drafts.
  Calculate(SkipModelCheck);
  // A null Lines means calculate only. The negated comparison also stops the report when the
  // displacement is NaN.
  if (!Lines || !(Displacement() > 1e-4)) return;
  // The sections run in the test's water: its hydrostatics show it.
  TMavaScopedWaterDensity Water(*Owner->ProjectSettings, WaterDensity);
  GeneralInformationSection(*Lines, Level);
  ObservedDraftsSection(*Lines, Pictures, Level);
  // These three sections rest on pendulums and shifted weights, which belong to an inclining. A
  // lightweight survey goes straight from the drafts to the weights.
  if (TestKind == TkInclining) {
    ArrangementSection(*Lines, Pictures, Level);
    ObservationsSection(*Lines, Pictures, Level);
    GMCalculationSection(*Lines, Pictures, Level);
  }
  WeightsSection(*Lines, Level);
  LightshipSection(*Lines, Level);
}

// --- general information ---------------------------------------------------------------

void TMavaIncliningTest::GeneralInformationSection(TReportLines& Lines, std::int32_t Level) {
  const TMavaProjectUnits& U = *Owner->ProjectUnits;
  // Shared by the calls of Group below through its reference capture, so that the section heading
  // is written once, in front of the first group that has a row.
  bool Headed = false;
  using TPairs = std::vector<std::pair<const char*, std::string>>;
  // Collects the rows first and writes headings only when at least one remains, so a group with
  // nothing filled in leaves no trace. Escape tells whether the values are raw user text or
  // finished HTML.
  auto Group = [&](const char* Title, const TPairs& Pairs, bool Escape) {
    TReportRows Body;
    for (const auto& [Caption, Value] : Pairs) {
      if (Trimmed(Value).empty()) continue;
      // Captions are escaped in both cases. A value that is already HTML must go in unchanged, or
      // its tags and entities would show up as text.
      AddReportLine(Row({HTMLText(Translate(Caption)), Escape ? UserText(Value) : Value}), Body);
    }
    if (Body.empty()) return;
    if (!Headed) Lines.Add(HTMLHeader(HTMLText(Translate("General information")), Level));
    Headed = true;
    Lines.Add(HTMLHeader(HTMLText(Translate(Title)), Level + 1));
    AddTable(Lines, "60%", {}, Body, {}, "", "");
    Lines.Add(HTMLLineBreaks(1));
  };
  Group("Identification",
        {{"Ships' name", ShipName},
         {"Call sign", CallSign},
         {"IMO number", IMONumber},
         {"MMSI number", MMSINumber},
         {"Builder", Builder},
         {"Yard no.", YardNumber},
         {"Year built", YearBuilt},
         {"Flag", Flag},
         {"Class", Classification},
         {"Class identification", ClassIdentification}},
        true);
  // The names are typed by the user and may span several lines, so they go through UserText like
  // the identification.
  Group("Attendees",
        {{"Test conducted by", ConductedBy},
         {"Yard representative(s)", YardRepresentatives},
         {"Owner representative(s)", OwnerRepresentatives},
         {"Class representative(s)", ClassRepresentatives}},
        true);
  auto YesNo = [](bool B) { return HTMLText(Translate(B ? "Yes" : "No")); };
  std::string Date = HTMLText(ShortDate(TestDate));
  // With the dash the date row survives the test for blank values, so this group has at least one
  // row and the section heading is written even if the user filled in nothing else.
  if (Date.empty()) Date = "-";
  // Passed with Escape false because the values come ready for output: the two free texts are
  // escaped one by one, and the numbers carry unit symbols in HTML.
  Group("Conditions during test",
        {{"Date of test", Date},
         {"Weather conditions ok (no strong gusts or currents)", YesNo(WeatherConditionsOK)},
         {"Sufficient water depth available", YesNo(SufficientWaterDepth)},
         {"Ship floating free with mooring lines slack", YesNo(MooringLinesSlack)},
         {"Location", UserText(Location)},
         {"Water density", ValueUnit(U.HydrostaticDensity(), WaterDensity, 1)},
         {"Wind speed", ValueUnit(U.SpeedNormal(), WindSpeed)},
         {"Wind direction relative to vessel", UserText(WindDirection)}},
        false);
  // Notes are printed as running text below the tables. The section heading already stands above
  // them, since the conditions group has written it at the latest.
  if (!Trimmed(Notes).empty()) {
    Lines.Add(HTMLHeader(HTMLText(Translate("Notes")), Level + 1));
    Lines.Add(UserText(Notes));
    Lines.Add(HTMLLineBreaks(1));
  }
  if (Headed) Lines.Add(HTMLPageBreak());
}

// --- observed drafts -------------------------------------------------------------------

std::unique_ptr<TMavaGraph> TMavaIncliningTest::DeflectionGraph() {
  const TMavaProjectUnits& U = *Owner->ProjectUnits;
  const TMavaProjectDimensions& L = *U.Dimensions();
  auto G = std::make_unique<TMavaGraph>();
  G->SetSize(2 * GraphHeight(), 2 * GraphHeight());
  G->Options.SetShowTitle(false);
  G->XAxis(0)->Caption = Translate("Distance from AP") + L.GetUnitSuffix();
  G->YAxis(0)->Caption = Translate("Draft") + L.GetUnitSuffix();
  // Listed from aft to forward, so the points of each curve come in rising X order; DraftsValid
  // demands that order of the positions when midship marks are used.
  const TMavaIncliningTestDraftReading* Marks[3] = {&DraftAft, &DraftMid, &DraftForward};
  struct TCurve {
    const char* Name;
    TColor Color;
    // The lambdas in the table capture nothing and therefore convert to plain function pointers,
    // which lets one loop draw the port, centre and starboard curves.
    double (*Value)(const TMavaIncliningTestDraftReading&);
  } Curves[3] = {{"Draft PS", clRed, [](const TMavaIncliningTestDraftReading& d) { return d.DraftPS; }},
                 {"Draft CL", clBlack, [](const TMavaIncliningTestDraftReading& d) { return d.MeanDraft(); }},
                 {"Draft SB", InclGreen, [](const TMavaIncliningTestDraftReading& d) { return d.DraftSB; }}};
  for (const TCurve& c : Curves) {
    TMavaGraphSeries* S = TMavaGraphSeries::Create(*G);
    S->Name = Translate(c.Name);
    // A spline through the three marks shows the bend of the hull; straight pieces would show a
    // kink at the midship mark.
    S->Kind = SkSpline;
    S->SetColor(c.Color);
    S->ShowPoints = true;
    // Both coordinates are converted to display units, because the axis captions carry the suffix
    // of those units.
    for (const TMavaIncliningTestDraftReading* d : Marks) S->AddPoint(L.ToDisplay(d->Position), L.ToDisplay(c.Value(*d)));
  }
  G->Legend.Visible = true;
  return G;
}

void TMavaIncliningTest::ObservedDraftsSection(TReportLines& Lines, TReportPictures* Pictures, std::int32_t Level) {
  // The readings are printed as entered, whether valid or not. The displacement table after them
  // appears only if these readings gave a position, and takes its figures from the stored
  // evaluation.
  const TMavaProjectUnits& U = *Owner->ProjectUnits;
  const TMavaProjectDimensions& L = *U.Dimensions();
  const std::string Len = L.GetUnitSymbolHTML();
  Lines.Add(HTMLHeader(HTMLText(Translate("Observed drafts / displacement during test")), Level));
  Lines.Add(HTMLHeader(HTMLText(Translate("Observed drafts")), Level + 1));
  Lines.Add("<center>");
  TReportRows Head, Body;
  AddReportLine(Row({"", HTMLText(Translate(Owner->ProjectSettings->DistanceReferenceText())),
                     HTMLText(Translate("H keel a.b.")), HTMLText(Translate("Keel plate thickness")),
                     HTMLText(Translate("Draft PS")), HTMLText(Translate("Draft SB")), HTMLText(Translate("Draft CL"))}),
                Head);
  AddReportLine(Row({"", Len, Len, Len, Len, Len, Len}), Head);
  // One row per mark. Positions and drafts go through the X and Z formatters, while the plate
  // thickness is formatted as a plain length.
  auto Mark = [&](const char* Name, const TMavaIncliningTestDraftReading& d) {
    AddReportLine(Row({HTMLText(Translate(Name)), U.FormatX(d.Position), U.FormatZ(d.KeelHeight),
                       L.FormatValue(d.KeelPlateThickness, 1), U.FormatZ(d.DraftPS), U.FormatZ(d.DraftSB),
                       U.FormatZ(d.MeanDraft())}),
                  Body);
  };
  Mark("Aft mark", DraftAft);
  // The midship row is shown only when its marks are used, matching DraftsValid, which ignores
  // that reading otherwise.
  if (UseMidshipMarks) Mark("Mid mark", DraftMid);
  Mark("Forward mark", DraftForward);
  AddTable(Lines, "75%", Head, Body, {}, "", "");
  // The curve is drawn only where the deflection correction is in use, as it shows what that
  // correction is based on.
  if (Pictures && DeflectionCorrectionActive()) {
    std::unique_ptr<TMetafile> Picture = DeflectionGraph()->GetMetafile();
    // The graph may yield no picture. The section then continues without it.
    if (Picture)
      HTMLImageCentered(std::make_unique<TMetafileGraphic>(std::move(*Picture)),
                        Translate("Deflection curve of draft"), &Lines, *Pictures, -80, 0);
    Lines.Add(HTMLLineBreaks(1));
  }
  Lines.Add("</center>");
  if (FObservedValid) {
    const TMavaObservedDrafts& D = FObserved;
    // CentreOfGravityAsInclined reads these members later in the report, so they are set to the
    // same position this table prints.
    Heel = D.Heel;
    Trim = D.Trim;
    Lines.Add(HTMLLineBreaks(1));
    Lines.Add(HTMLHeader(HTMLText(Translate("Displacement during test")), Level + 1));
    Lines.Add("<center>");
    TReportRows Rows;
    auto Three = [&](const char* Caption, const std::string& Value, const std::string& Unit) {
      AddReportLine(Row({HTMLText(Translate(Caption)), Value, Unit}), Rows);
    };
    // This is the mean before any correction for deflection; the rows below it show the steps to
    // the draft used for the hydrostatics.
    Three("Mean moulded draft", U.FormatZ(D.MeanDraft), Len);
    if (DeflectionCorrectionActive()) {
      Three("Deflection", L.FormatValue(D.Deflection), Len);
      Three("Draft corrected for deflection (moulded)", U.FormatZ(D.HydrostaticDraft), Len);
      // The drafts so far are moulded, measured from the inside of the keel plate. Adding the
      // plate thickness gives the draft to the bottom of the keel: 4.54 with a plate of 0.015
      // gives 4.555.
      Three("Draft corrected for deflection (BoK)",
            U.FormatZ(D.HydrostaticDraft + Owner->ProjectSettings->MidshipKeelPlateThickness()), Len);
    }
    // Trim is forward minus aft, so half of it comes off the mean aft and is added forward: a mean
    // of 4.5 with trim 1.0 gives 4.0 and 5.0.
    Three("Draft aft pp", U.FormatZ(D.MeanDraft - D.Trim * 0.5), Len);
    Three("Draft forward pp", U.FormatZ(D.MeanDraft + D.Trim * 0.5), Len);
    // A signed length: the trim does not follow the transverse convention.
    Three("Trim", L.FormatValue(D.Trim), Len);
    // Heel has a side as well as a size, so the formatter is given the project's transverse
    // reference.
    Three("Heeling angle",
          U.Angles()->FormatHeel(D.Heel, static_cast<int>(Owner->ProjectSettings->TransverseReference)),
          U.Angles()->GetUnitSymbolHTML());
    Three("Displacement", U.HydrostaticWeight()->FormatValue(Displacement()), U.HydrostaticWeight()->GetUnitSymbolHTML());
    AddTable(Lines, "60%", {}, Rows, {}, "", "");
    Lines.Add("</center>");
  }
  Lines.Add(HTMLPageBreak());
}

// --- arrangement and observations ------------------------------------------------------

void TMavaIncliningTest::ArrangementSection(TReportLines& Lines, TReportPictures* Pictures, std::int32_t Level) {
  const TMavaProjectUnits& U = *Owner->ProjectUnits;
  const std::string Len = U.Dimensions()->GetUnitSymbolHTML();
  Lines.Add(HTMLHeader(HTMLText(Translate("Inclining test arrangement")), Level));
  Lines.Add(HTMLHeader(HTMLText(Translate("Pendulums")), Level + 1));
  TReportRows Head, Body;
  AddReportLine(Row({"", HTMLText(Translate("Description")), HTMLText(Translate("Pendulum length"))}), Head);
  AddReportLine(UnitsRow({"", "", Len}), Head);
  for (std::size_t i = 0; i < Pendulums.size(); ++i)
    AddReportLine(Row({std::to_string(i + 1), HTMLText(Pendulums[i]->DisplayName()),
                       U.Dimensions()->FormatValue(Pendulums[i]->Length)}),
                  Body);
  AddTable(Lines, "40%", Head, Body, {}, "", "");
  Lines.Add(HTMLLineBreaks(1));

  Lines.Add(HTMLHeader(HTMLText(Translate("Test weights")), Level + 1));
  // The three size columns appear only if at least one test weight has dimensions.
  const bool Dimensions =
      std::any_of(TestWeights.begin(), TestWeights.end(), [](const auto& w) { return w->HasDimensions(); });
  Head.clear();
  Body.clear();
  std::vector<std::string> Captions = {"", HTMLText(Translate("Description")), HTMLText(Translate("Weight"))};
  // Captions and Units are built side by side and must stay equally long and in the same order.
  // The three lengths here belong to the coordinate captions that the next loop appends.
  std::vector<std::string> Units = {"", "", U.StabilityWeight()->GetUnitSymbolHTML(), Len, Len, Len};
  // The index stands for a table column and not for a fixed axis, because the user's coordinate
  // order decides which axis comes first. FormatCoordinate takes the same index, which keeps
  // headings and values together.
  for (int i = 0; i < 3; ++i) Captions.push_back(HTMLText(Owner->CoordinateText(i, "", "", "")));
  if (Dimensions) {
    for (const char* c : {"Length", "Width", "Height"}) {
      Captions.push_back(HTMLText(Translate(c)));
      Units.push_back(Len);
    }
  }
  AddReportLine(Row(Captions), Head);
  AddReportLine(UnitsRow(Units), Head);
  for (std::size_t i = 0; i < TestWeights.size(); ++i) {
    const TMavaIncliningWeight& w = *TestWeights[i];
    std::vector<std::string> Cells = {std::to_string(i + 1), HTMLText(w.DisplayName()),
                                      U.StabilityWeight()->FormatValue(w.Weight, 1)};
    for (int k = 0; k < 3; ++k) Cells.push_back(Owner->FormatCoordinate(k, w.Position, true));
    if (Dimensions)
      for (double v : {w.Length, w.Width, w.Height})
        Cells.push_back(w.HasDimensions() ? U.Dimensions()->FormatValue(v) : std::string());
    AddReportLine(Row(Cells), Body);
  }
  AddTable(Lines, "", Head, Body, {}, "", "");
  // The arrangement drawing needs the views of the drawing subsystem, which
  // the arrangement does not build yet.
  if (Pictures) {
    Lines.Add(HTMLLineBreaks(1));
    Lines.Add(HTMLText(Translate("No drawing of the inclining test arrangement is available.")));
    Lines.Add(HTMLLineBreaks(1));
  }
  Lines.Add(HTMLPageBreak());
}

void TMavaIncliningTest::ObservationTable(TReportLines& Lines, const TMavaIncliningTestMove& Move) {
  const TMavaProjectUnits& U = *Owner->ProjectUnits;
  const std::string Len = U.Dimensions()->GetUnitSymbolHTML();
  const std::int32_t k = Move.Index();
  Lines.Add("<center>");
  TReportRows Head, Body;
  std::string Title = Translate("Observation") + " " + std::to_string(k + 1);
  if (Move.Discard) Title += " (" + Translate("Discard") + ")";
  // The title spans the nine columns of the table: seven for the weights and two for the
  // pendulums.
  AddReportLine(AddTableRowWithClass({HTMLText(Title)}, {9}, {"left"}, "OV_Table_Title"), Head);
  std::vector<std::string> Captions = {"", HTMLText(Translate("Weight")), HTMLText(Translate("Dist. moved")),
                                       HTMLText(Translate("Moment"))};
  for (int i = 0; i < 3; ++i) Captions.push_back(HTMLText(Owner->CoordinateText(i, "", "", "")));
  Captions.push_back(HTMLText(Translate("Pendulum")));
  Captions.push_back(HTMLText(Translate("Reading")));
  AddReportLine(Row(Captions), Head);
  AddReportLine(UnitsRow({"", U.StabilityWeight()->GetUnitSymbolHTML(), Len, U.HydrostaticMoment()->GetUnitSymbolHTML(),
                          Len, Len, Len, "", Len}),
                Head);
  // Weights and pendulums are two separate lists printed side by side, so the longer one sets the
  // number of rows. With two weights and three pendulums, the third row has empty cells in front
  // of its pendulum.
  const std::size_t Rows = std::max(TestWeights.size(), Pendulums.size());
  for (std::size_t r = 0; r < Rows; ++r) {
    // Nine empty cells to start with; the two blocks below fill their own part and leave the rest
    // blank.
    std::vector<std::string> Cells(9);
    if (r < TestWeights.size()) {
      const TMavaIncliningWeight* w = TestWeights[r].get();
      Cells[0] = HTMLText(w->DisplayName());
      Cells[1] = U.StabilityWeight()->FormatValue(w->Weight);
      const TMavaIncliningTestWeightShift* Shift = nullptr;
      for (const auto& s : Move.Shifts)
        if (s->TestWeight == w) {
          Shift = s.get();
          break;
        }
      // A weight that stayed where it was shows no distance and no moment, though its position is
      // still listed.
      if (Shift) {
        Cells[2] = U.FormatY(Shift->Distance);
        Cells[3] = U.HydrostaticMoment()->FormatValue(Shift->Moment());
      }
      // The position after this observation, with the earlier shifts included, so a reader can
      // follow the weight from table to table.
      const T3DCoordinate P = Move.WeightPosition(w);
      for (int i = 0; i < 3; ++i) Cells[4 + i] = Owner->FormatCoordinate(i, P, true);
      // The seven weight cells turn bold to mark what was moved. Blank cells are left alone.
      if (Shift)
        for (int i = 0; i < 7; ++i)
          if (!Cells[i].empty()) Cells[i] = HTMLBold(Cells[i]);
    }
    if (r < Pendulums.size()) {
      Cells[7] = HTMLText(Pendulums[r]->DisplayName());
      // A missing reading is printed as zero, the same value that the pendulum's Reading and
      // Tangent give for it.
      const double Reading = r < Move.Readings.size() ? Move.Readings[r] : 0.0;
      Cells[8] = HTMLBold(U.FormatY(Reading, 1));
    }
    // A discarded observation stays visible but struck through, since the later observations still
    // start from the weight positions it left.
    AddReportLine(Row(Move.Discard ? Struck(Cells) : Cells), Body);
  }
  AddTable(Lines, "100%", Head, Body, {}, "", "");
  Lines.Add(HTMLLineBreaks(1));
  Lines.Add("</center>");
}

void TMavaIncliningTest::ObservationsSection(TReportLines& Lines, TReportPictures*, std::int32_t Level) {
  // Without observations there is neither a heading nor a page break, which would otherwise leave
  // an empty page.
  if (Moves.empty()) return;
  Lines.Add(HTMLHeader(HTMLText(Translate("Observations")), Level));
  // Without drawings of the observations one page break ends the section.
  for (const auto& m : Moves) ObservationTable(Lines, *m);
  Lines.Add(HTMLPageBreak());
}

// --- GM' -------------------------------------------------------------------------------

std::unique_ptr<TMavaGraph> TMavaIncliningTest::LinearityPlot(const TMavaIncliningPendulum& Pendulum) {
  const TMavaProjectUnits& U = *Owner->ProjectUnits;
  auto G = std::make_unique<TMavaGraph>();
  G->SetSize(3 * GraphWidth(), 3 * GraphHeight());
  G->Options.SetTitle(Translate("Linearity plot"));
  G->XAxis(0)->Caption = Translate("Tangent");
  G->YAxis(0)->Caption = Translate("Inclining moment") + U.HydrostaticMoment()->GetUnitSuffix();
  // Two series hold the same points: one draws them with their labels, the other draws only the
  // line fitted through them.
  TMavaGraphSeries* Points = TMavaGraphSeries::Create(*G);
  Points->Name = Translate("Observations");
  Points->Kind = SkPoints;
  Points->SetColor(clRed);
  Points->ShowPoints = true;
  TMavaGraphSeries* Line = TMavaGraphSeries::Create(*G);
  Line->Name = Translate("Least squares");
  Line->Kind = SkRegression;
  Line->SetColor(clBlack);
  for (std::int32_t k = 0; k < MoveCount(); ++k) {
    // Left out just as TangentLine does, so the plot shows the observations that the average GM'
    // is based on.
    if (Moves[static_cast<std::size_t>(k)]->Discard) continue;
    // The tangent runs along X and the moment along Y, the other way round from TangentLine. A
    // steeper line in the plot therefore means a larger GM'.
    const double x = Pendulum.Tangent(k);
    const double y = U.HydrostaticMoment()->ToDisplay(Moves[static_cast<std::size_t>(k)]->TotalInclMoment());
    // The label is the observation's own number and not a running count: with the third of four
    // discarded, the points read 1, 2 and 4.
    Points->AddLabeledPoint(x, y, std::to_string(k + 1), true);
    Line->AddPoint(x, y);
  }
  return G;
}

void TMavaIncliningTest::PendulumSection(TReportLines& Lines, TReportPictures* Pictures,
                                         const TMavaIncliningPendulum& Pendulum, std::int32_t Level) {
  const TMavaProjectUnits& U = *Owner->ProjectUnits;
  const std::string Len = U.Dimensions()->GetUnitSymbolHTML(), Mom = U.HydrostaticMoment()->GetUnitSymbolHTML();
  Lines.Add(HTMLHeader(HTMLText(Translate("Pendulum") + ": " + Pendulum.DisplayName()), Level));
  Lines.Add("<center>");
  TReportRows Head, Body, Foot;
  std::vector<std::string> Captions;
  for (const char* c :
       {"Observation", "Shifting moment", "Total incl. moment", "Reading", "Tangent", "Rel. tangent", "Angle", "GM'"})
    Captions.push_back(HTMLText(Translate(c)));
  AddReportLine(Row(Captions), Head);
  AddReportLine(UnitsRow({"", Mom, Mom, Len, "", "", U.Angles()->GetUnitSymbolHTML(), Len}), Head);
  // One index serves both sides: observation k supplies the moments, and the pendulum looks up its
  // own reading, tangents and GM in that same observation.
  for (std::int32_t k = 0; k < MoveCount(); ++k) {
    const TMavaIncliningTestMove& m = *Moves[static_cast<std::size_t>(k)];
    // The shifting moment goes with the relative tangent, and together they give the GM' in the
    // last column. The total moment goes with the plain tangent, and that pair feeds the fitted
    // line.
    std::vector<std::string> Cells = {std::to_string(k + 1),
                                      U.HydrostaticMoment()->FormatValue(m.ShiftingMoment()),
                                      U.HydrostaticMoment()->FormatValue(m.TotalInclMoment()),
                                      U.FormatY(Pendulum.Reading(k), 1),
                                      FloatToStrFixed(Pendulum.Tangent(k), 15, 4),
                                      FloatToStrFixed(Pendulum.RelativeTangent(k), 15, 4),
                                      U.Angles()->FormatValue(Pendulum.Angle(k), 1),
                                      U.Dimensions()->FormatValue(Pendulum.GM(k))};
    AddReportLine(Row(m.Discard ? Struck(Cells) : Cells), Body);
  }
  // This figure comes from the slope of the fitted line and is not the mean of the column above,
  // so the two may differ. Discarded rows are listed above but have no part in it.
  AddReportLine(AddTableRowWithClass({HTMLText(Translate("Average GM'")) + ": " +
                                          U.Dimensions()->FormatValue(Pendulum.AverageGM()) + " " + Len},
                                     {8}, {"left"}, "OV_Table_Footer_Row"),
                Foot);
  AddTable(Lines, "100%", Head, Body, Foot, "", "");
  // The table stands on its own when the caller wants no pictures; only the plot and its spacing
  // are skipped.
  if (Pictures) {
    std::unique_ptr<TMetafile> Picture = LinearityPlot(Pendulum)->GetMetafile();
    Lines.Add(HTMLLineBreaks(1));
    if (Picture)
      HTMLImageCentered(std::make_unique<TMetafileGraphic>(std::move(*Picture)), Translate("Linearity plot"), &Lines,
                        *Pictures, -75, 0);
    Lines.Add(HTMLLineBreaks(1));
  }
  Lines.Add("</center>");
  Lines.Add(HTMLPageBreak());
}

void TMavaIncliningTest::GMCalculationSection(TReportLines& Lines, TReportPictures* Pictures, std::int32_t Level) {
  const TMavaProjectUnits& U = *Owner->ProjectUnits;
  const std::string Len = U.Dimensions()->GetUnitSymbolHTML();
  Lines.Add(HTMLHeader(HTMLText(Translate("Calculation of GM'")), Level));
  // Each pendulum has its own table and plot first. The summary after them puts the averages next
  // to each other.
  for (const auto& p : Pendulums) PendulumSection(Lines, Pictures, *p, Level + 1);
  Lines.Add(HTMLHeader(HTMLText(Translate("Calculation of GM'")), Level + 1));
  Lines.Add("<center>");
  TReportRows Head, Body, Foot;
  AddReportLine(Row({HTMLText(Translate("Pendulum")), HTMLText(Translate("Average GM'"))}), Head);
  AddReportLine(UnitsRow({"", Len}), Head);
  for (const auto& p : Pendulums)
    AddReportLine(Row({HTMLText(p->DisplayName()), U.Dimensions()->FormatValue(p->AverageGM())}), Body);
  // With no pendulum there is nothing to average, and AverageGM would report 0, so the footer is
  // left out. Otherwise it holds the plain mean of the rows: 1.02 and 0.98 give 1.00.
  if (!Pendulums.empty())
    AddReportLine(AddTableRowWithClass({HTMLText(Translate("Average GM' as tested")),
                                        HTMLBold(U.Dimensions()->FormatValue(AverageGM()) + " " + Len)},
                                       {}, FirstLeft(2), "OV_Table_Footer_Row"),
                  Foot);
  AddTable(Lines, "50%", Head, Body, Foot, "", "");
  Lines.Add(HTMLLineBreaks(1));
  Lines.Add("</center>");
  Lines.Add(HTMLPageBreak());
}

// --- weights ---------------------------------------------------------------------------

void TMavaIncliningTest::WeightListTable(TReportLines& Lines, const std::string& Title, TMavaWeights& List,
                                         bool Liquids, bool IncludeTestWeights, bool Relocated, std::int32_t Level) {
  // An empty list prints nothing unless the test weights are to be listed, as they make up a table
  // by themselves.
  if (List.Count() == 0 && !IncludeTestWeights) return;
  const TMavaProjectUnits& U = *Owner->ProjectUnits;
  const std::string Len = U.Dimensions()->GetUnitSymbolHTML();
  const TMavaProjectUnitParameter& W = *U.StabilityWeight();
  Lines.Add(HTMLHeader(HTMLText(Title), Level));
  Lines.Add("<center>");
  TReportRows Head, Body, Foot;
  std::vector<std::string> Captions = {HTMLText(Translate("Description")), HTMLText(Translate("Weight"))};
  std::vector<std::string> Units = {"", W.GetUnitSymbolHTML(), Len, Len, Len};
  for (int i = 0; i < 3; ++i) Captions.push_back(HTMLText(Owner->CoordinateText(i, "", "", "")));
  // Liquids and Relocated must not both be set: the header would gain a free surface column that
  // the rows of a relocation do not fill. The calls in WeightsSection set one of them at the most.
  if (Liquids) {
    Captions.push_back(HTMLText(Translate("FSM")));
    Units.push_back(U.FreeSurfaceMoment()->GetUnitSymbolHTML());
  }
  if (Relocated)
    for (int i = 0; i < 3; ++i) {
      // The extra captions name the new position; the plain coordinate columns before them then
      // hold the old one.
      Captions.push_back(HTMLText(Owner->CoordinateText(i, Translate("New LCG"), Translate("New TCG"),
                                                        Translate("New VCG"))));
      Units.push_back(Len);
    }
  AddReportLine(Row(Captions), Head);
  AddReportLine(UnitsRow(Units), Head);
  auto Coordinates = [&](std::vector<std::string>& Cells, const T3DCoordinate& P) {
    for (int i = 0; i < 3; ++i) Cells.push_back(Owner->FormatCoordinate(i, P, true));
  };
  if (IncludeTestWeights)
    for (const auto& t : TestWeights) {
      std::vector<std::string> Cells = {HTMLText(t->DisplayName()), W.FormatValue(t->Weight)};
      Coordinates(Cells, t->Position);
      if (Liquids) Cells.push_back("");
      if (Relocated) Coordinates(Cells, t->Position);
      AddReportLine(Row(Cells), Body);
    }
  for (const auto& w : List.Items) {
    // The getters and not the stored fields are used, so a tank shows what it really holds, and
    // the rows agree with the total below.
    std::vector<std::string> Cells = {HTMLText(w->DisplayName()), W.FormatValue(w->GetWeight())};
    if (Relocated) {
      Coordinates(Cells, w->OldPosition);
      Coordinates(Cells, w->GetPosition());
    } else {
      Coordinates(Cells, w->GetPosition());
      if (Liquids) Cells.push_back(U.FreeSurfaceMoment()->FormatValue(w->GetFreeSurfaceMoment()));
    }
    AddReportLine(Row(Cells), Body);
  }
  // The footer takes its sums from the function that also feeds the lightship calculation, with
  // the same choice on the test weights, so table and result cannot drift apart.
  const TMavaWeightSums S = SumWeights(List, IncludeTestWeights);
  std::vector<std::string> Cells = {"", W.FormatValue(S.Weight)};
  if (Relocated) {
    Coordinates(Cells, S.OldCentre);
    Coordinates(Cells, S.Centre);
  } else {
    Coordinates(Cells, S.Centre);
    if (Liquids) Cells.push_back(U.FreeSurfaceMoment()->FormatValue(S.FreeSurfaceMoment));
  }
  AddReportLine(AddTableRowWithClass(Cells, {}, FirstLeft(Cells.size()), "OV_Table_Footer_Row"), Foot);
  AddTable(Lines, "100%", Head, Body, Foot, "", "");
  Lines.Add("</center>");
}

void TMavaIncliningTest::WeightsSection(TReportLines& Lines, std::int32_t Level) {
  Lines.Add(HTMLHeader(HTMLText(Translate("Weights")), Level));
  // The count is tested here because the page break has to go away together with the table.
  if (LiquidsToRemove.Count()) {
    WeightListTable(Lines, Translate("Liquids to be removed"), LiquidsToRemove, true, false, false, Level + 1);
    Lines.Add(HTMLPageBreak());
  }
  // After an inclining the test weights are still aboard and have to come off, so they are listed
  // here even if WeightsToRemove is empty.
  WeightListTable(Lines, Translate("Weights to be removed"), WeightsToRemove, false, TestKind == TkInclining, false,
                  Level + 1);
  Lines.Add(HTMLPageBreak());
  if (WeightsToRelocate.Count()) {
    // The last flag adds the columns for the new position and makes the footer show both centres.
    WeightListTable(Lines, Translate("Weights to be relocated"), WeightsToRelocate, false, false, true, Level + 1);
    Lines.Add(HTMLPageBreak());
  }
  if (WeightsToAdd.Count()) {
    WeightListTable(Lines, Translate("Weights to be added"), WeightsToAdd, false, false, false, Level + 1);
    Lines.Add(HTMLPageBreak());
  }
}

// --- hydrostatics and lightship --------------------------------------------------------

void TMavaIncliningTest::HydrostaticsSection(TReportLines& Lines, std::int32_t Level) {
  if (!FObservedValid) return;
  const TMavaProjectUnits& U = *Owner->ProjectUnits;
  // Held by reference and read without a new calculation. Working out tank contents may have set
  // the hydrostatics again since Calculate, but from the same drafts and water.
  const TMavaHydrostaticsData& D = FHydrostatics->GetData();
  const std::string Len = U.Dimensions()->GetUnitSymbolHTML();
  Lines.Add(HTMLHeader(HTMLText(Translate("Hydrostatics from observed drafts")), Level));
  Lines.Add("<center>");
  TReportRows Body;
  auto Three = [&](const std::string& Caption, const std::string& Value, const std::string& Unit) {
    AddReportLine(Row({HTMLText(Caption), Value, Unit}), Body);
  };
  // The long name and its abbreviation are translated separately and joined by a blank.
  auto Named = [](const char* Caption, const char* Short) { return Translate(Caption) + " " + Translate(Short); };
  // Both values run through sums over the weight lists, so they are taken once and used in three
  // rows.
  const double GMt = AverageGM(), GG = FreeSurfaceCorrection();
  // The project's density equals that of the test while CalculateAndReport holds its scoped water
  // density; outside that scope this row would show the project's own water.
  Three(Translate("Water density"), U.HydrostaticDensity()->FormatValue(Owner->ProjectSettings->WaterDensity()),
        U.HydrostaticDensity()->GetUnitSymbolHTML());
  // This is the draft the hull was integrated at, with the deflection correction included. It can
  // therefore differ from the mean moulded draft printed earlier, for example 4.54 against 4.5.
  Three(Translate("Draft"), U.FormatZ(FHydrostatics->GetDraft()), Len);
  Three(Translate("Trim"), U.Dimensions()->FormatValue(FHydrostatics->GetTrim()), Len);
  Three(Translate("Heeling angle"), U.Angles()->FormatValue(FHydrostatics->GetHeel()), U.Angles()->GetUnitSymbolHTML());
  Three(Translate("Moulded volume"), U.HydrostaticVolumes()->FormatValue(D.MouldedVolume),
        U.HydrostaticVolumes()->GetUnitSymbolHTML());
  Three(Translate("Total displaced volume"), U.HydrostaticVolumes()->FormatValue(D.TotalVolume),
        U.HydrostaticVolumes()->GetUnitSymbolHTML());
  Three(Translate("Displacement"), U.HydrostaticWeight()->FormatValue(Displacement()),
        U.HydrostaticWeight()->GetUnitSymbolHTML());
  Three(Named("Waterplane center of floatation", "LCF"), U.FormatX(D.CenterOfFlotation.X), Len);
  Three(Named("Longitudinal center of buoyancy", "LCB"), U.FormatX(D.CenterOfBuoyancy.X), Len);
  Three(Named("Transverse center of buoyancy", "TCB"), U.FormatY(D.CenterOfBuoyancy.Y), Len);
  Three(Named("Vertical center of buoyancy", "VCB"), U.FormatZ(D.CenterOfBuoyancy.Z), Len);
  Three(Named("Transverse metacentric height", "KMt"), U.FormatZ(D.KMt), Len);
  Three(Translate("GM'"), U.Dimensions()->FormatValue(GMt), Len);
  Three(Translate("GG'"), U.Dimensions()->FormatValue(GG), Len);
  // The pendulums measure GM', which free surfaces have already reduced. Adding the correction
  // gives GM: 1.0 + 0.05 = 1.05.
  Three(Translate("GM"), U.Dimensions()->FormatValue(GMt + GG), Len);
  Three(Named("Longitudinal metacentric height", "KMl"), U.FormatZ(D.KMl), Len);
  Three(Named("Moment to change trim one unit", "MCT"), U.MomentToChangeTrim()->FormatValue(D.MCT),
        U.MomentToChangeTrim()->GetUnitSymbolHTML());
  Three(Translate("KN sin(ø)"), U.Dimensions()->FormatValue(D.KN), Len);
  AddTable(Lines, "100%", {}, Body, {}, "", "");
  Lines.Add(HTMLLineBreaks(1));
  Lines.Add("</center>");
  Lines.Add(HTMLLineBreaks(1));
}

void TMavaIncliningTest::LightshipSection(TReportLines& Lines, std::int32_t Level) {
  // The hydrostatics come first, as the table below starts from their displacement and centre of
  // buoyancy.
  HydrostaticsSection(Lines, Level + 1);
  const TMavaProjectUnits& U = *Owner->ProjectUnits;
  const TMavaProjectUnitParameter& W = *U.HydrostaticWeight();
  const std::string Len = U.Dimensions()->GetUnitSymbolHTML();
  Lines.Add(HTMLHeader(HTMLText(Translate("Calculation of lightship")), Level));
  Lines.Add("<center>");
  TReportRows Head, Body, Foot;
  std::vector<std::string> Captions = {HTMLText(Translate("Description")), HTMLText(Translate("Weight"))};
  for (int i = 0; i < 3; ++i) Captions.push_back(HTMLText(Owner->CoordinateText(i, "", "", "")));
  AddReportLine(Row(Captions), Head);
  AddReportLine(UnitsRow({"", W.GetUnitSymbolHTML(), Len, Len, Len}), Head);
  // Adds one row to Body or Foot. With AllCoordinates false only the longitudinal cell is filled,
  // and the other two stay blank so that the columns still line up.
  auto Line = [&](const std::string& Name, double Weight, const T3DCoordinate& P, bool AllCoordinates,
                  TReportRows& Rows, const std::string& Class) {
    std::vector<std::string> Cells = {HTMLText(Name), W.FormatValue(Weight)};
    // The longitudinal column is the first, or the second in z x y order.
    const int Longitudinal = Owner->Preferences->CoordinateOrder == CoZXY ? 1 : 0;
    for (int i = 0; i < 3; ++i)
      Cells.push_back(AllCoordinates || i == Longitudinal ? Owner->FormatCoordinate(i, P, true) : std::string());
    AddReportLine(AddTableRowWithClass(Cells, {}, FirstLeft(Cells.size()), Class), Rows);
  };
  // A survey without an entered LightshipVCG shows only the longitudinal centre for the ship as
  // inclined and for the lightship. The rows between them pass true, since weights have their own
  // full positions.
  const bool All = TestKind == TkInclining || LightshipVCG > 1e-5;
  const T3DCoordinate G = CentreOfGravityAsInclined();
  Line(Translate("Ship as inclined"), Displacement(), G, All, Body, "");
  if (LiquidsToRemove.Count()) {
    const TMavaWeightSums S = SumWeights(LiquidsToRemove, false);
    // Weights that leave the ship are printed negative, so the column adds up to the lightship:
    // 5000 - 400 - 60 + 20 = 4560.
    Line(Translate("Liquids to be removed"), -S.Weight, S.Centre, true, Body, "");
  }
  // An inclining has this row even with an empty list, because of its test weights. The second
  // argument below must match the one in LightshipWeight, or the rows would not add up to the
  // footer.
  if (WeightsToRemove.Count() || TestKind == TkInclining) {
    const TMavaWeightSums S = SumWeights(WeightsToRemove, TestKind == TkInclining);
    Line(Translate("Weights to be removed"), -S.Weight, S.Centre, true, Body, "");
  }
  if (WeightsToRelocate.Count()) {
    const TMavaWeightSums S = SumWeights(WeightsToRelocate, false);
    // Two rows under one name: the weight goes out at its old centre and returns at the new one.
    // They cancel in the weight column and change only the centre.
    Line(Translate("Weights to be relocated"), -S.Weight, S.OldCentre, true, Body, "");
    Line(Translate("Weights to be relocated"), S.Weight, S.Centre, true, Body, "");
  }
  if (WeightsToAdd.Count()) {
    const TMavaWeightSums S = SumWeights(WeightsToAdd, false);
    Line(Translate("Weights to be added"), S.Weight, S.Centre, true, Body, "");
  }
  // Filled beforehand because LightshipCentreOfGravity leaves its argument untouched when hardly
  // any weight remains; the footer then repeats the centre of the ship as inclined.
  T3DCoordinate LG = G;
  LightshipCentreOfGravity(LG);
  Line(Translate("Lightship"), LightshipWeight(), LG, All, Foot, "OV_Table_Footer_Row");
  AddTable(Lines, "80%", Head, Body, Foot, "", "");
  Lines.Add("</center>");
}
