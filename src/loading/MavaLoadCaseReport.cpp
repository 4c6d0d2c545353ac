// The report of one loading condition: heading, description, calculation
// settings and the chapters of the preferences' list (wind silhouette,
// hydrostatic particulars with the draught marks, summary of weights, the
// weights table, righting levers, stability-curve pictures).
//
// The report only formats what the calculation left in the solution; it
// calculates nothing of the hull. User texts (names, descriptions) are
// escaped before they enter the page.
#include <QImage>
#include <algorithm>
#include <cmath>
#include <memory>

#include "criteria/MavaCriteriaSet.h"
#include "foundation/MavaBaseUnitText.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "hydrostatics/MavaProjectReport.h"
#include "hydrostatics/MavaWaveReport.h"
#include "hydrostatics/MavaWindSilhouetteAreas.h"
#include "loading/MavaCrane.h"
#include "loading/MavaLoadCase.h"
#include "loading/MavaLoadCaseList.h"
#include "loading/MavaLoadCaseReportRows.h"
#include "loading/MavaScopedDensity.h"
#include "model/MavaDraftMarkUnit.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/MavaWindSilhouette.h"
#include "model/TavrenUnit.h"
#include "platform/Translate.h"
#include "reports/MavaReportGraphic.h"
#include "reports/MavaReportWriter.h"
#include "tanks/MavaDisplacementLosses.h"

using namespace MavaLcReport;

namespace {

// Red sits in the low byte, so 0x0000FF stands for red here, not for the blue that the same digits
// give in an HTML colour.
constexpr std::int32_t LcGreen = 0x008000;
constexpr std::int32_t LcRed = 0x0000FF;

// Translates first and escapes afterwards, so a translation holding "&" or "<" still prints as
// text. The result is already HTML: passing it through HTMLText or UserText again would show the
// entities themselves.
std::string Tr(const char* Text) { return HTMLText(Translate(Text)); }

// Whether the item lies on a moveable object weighed with the lightship.
bool OnLightshipPart(const TMavaLoadCaseItem& I) {
  // An item without a position, or whose position has no owner or weight group, counts as not on
  // the lightship, so the caller needs no null checks of its own.
  if (!I.Position || !I.Position->Owner) return false;
  const TMavaWeightGroup* G = I.Position->Owner->WeightGroup;
  return G && G->PartOfLightShip;
}

// Restores the heel and trim of the condition's calculation and the
// project's water density, also when the report is left by an exception.
class TLcReportState {
public:
  // The initialisers read heel, trim and density before the body overwrites the density, so the
  // destructor has the untouched values to put back. Both references must outlive this object.
  TLcReportState(TMavaHydrostaticCalc& ACalc, TMavaProjectSettings& ASettings, const TMavaLoadcaseSettings& S)
      : Calc(ACalc), Settings(ASettings), Heel(ACalc.GetHeel()), Trim(ACalc.GetTrim()),
        Density(ASettings.WaterDensity()) {
    // A condition without a density of its own is reported with the project's density as it
    // stands.
    if (S.UseDensity) Settings.SetWaterDensityRaw(S.Density);
  }
  // The density is written back unconditionally, even when the constructor left it alone. Heel and
  // trim are set again only where something changed them in between.
  ~TLcReportState() {
    Settings.SetWaterDensityRaw(Density);
    if (Calc.GetHeel() != Heel) Calc.SetHeel(Heel);
    if (Calc.GetTrim() != Trim) Calc.SetTrim(Trim);
  }
  // A copy would put the old state back at the end of its own life, in the middle of the report.
  TLcReportState(const TLcReportState&) = delete;
  TLcReportState& operator=(const TLcReportState&) = delete;

private:
  TMavaHydrostaticCalc& Calc;
  TMavaProjectSettings& Settings;
  double Heel, Trim, Density;
};

}  // namespace

// Turns one quantity of the solution into a formatted value and its unit. The ordinal is also the
// bit number in the preferences' QuickSolutionQuantities, so renumbering a case changes what
// existing preferences select. False means there is no such line to print: no model, an unknown
// ordinal, or radii of gyration the project does not use. Unit may already hold the length symbol
// then, so the caller must drop both texts.
bool TMavaLoadCase::QuickSolutionValue(int Ordinal, const T3DCoordinate& Radii, std::string& Value,
                                       std::string& Unit) const {
  TTavren* M = Model();
  if (!M) return false;
  const TMavaProjectUnits& U = *M->ProjectUnits;
  const TMavaProjectDimensions& L = *U.Dimensions();
  const TMavaLoadCaseSolution& S = Solution;
  const std::string Len = L.GetUnitSymbolHTML();
  // Length is the default unit; the cases for angle, time, immersion rate, moment and percentage
  // replace it.
  Unit = Len;
  switch (Ordinal) {
    case 0:
      // The heel is formatted with the project's transverse reference, which settles how its side
      // is shown.
      Value = U.Angles()->FormatHeel(S.List, static_cast<int>(M->ProjectSettings->TransverseReference));
      Unit = U.Angles()->GetUnitSymbolHTML();
      return true;
    case 1: Value = U.FormatZ(S.DraftAft); return true;
    case 2: Value = U.FormatZ(S.MeanDraft); return true;
    case 3: Value = U.FormatZ(S.DraftForward); return true;
    // A signed length: the trim keeps its sign whatever the transverse
    // convention of the project.
    case 4: Value = L.FormatValue(S.Trim); return true;
    case 5: Value = U.FormatX(S.LCF); return true;
    case 6: Value = U.FormatX(S.LCB); return true;
    case 7: Value = U.FormatZ(S.KM); return true;
    case 8: Value = U.FormatZ(CentreOfGravity().Z); return true;
    case 9: Value = L.FormatValue(S.FreeSurfaceCorrection); return true;
    case 10: Value = U.FormatZ(S.VCGCorrected); return true;
    case 11:
      Value = U.Time()->FormatValue(S.RollPeriod);
      Unit = U.Time()->GetUnitSymbolHTML();
      return true;
    case 12: {
      // The least maximum of the sets the calculation asked; without a set
      // there is none, and 0 would read as a condition that fails.
      const std::vector<IMavaCriterionSection*> Sections = CriterionSectionsToCheck();
      // Asks whether at least one section to check yields a criteria set; only then does MaxVCG
      // hold a result worth printing.
      const bool Asked = std::any_of(Sections.begin(), Sections.end(),
                                     [](IMavaCriterionSection* Section) { return CriteriaSetOf(Section) != nullptr; });
      Value = Asked ? U.FormatZ(S.MaxVCG) : Tr("N.A.");
      return true;
    }
    case 13: Value = L.FormatValue(S.GMSolid); return true;
    case 14: Value = L.FormatValue(S.GMLiquid); return true;
    case 15:
      Value = U.ImmersionRate()->FormatValue(S.ImmersionRate);
      Unit = U.ImmersionRate()->GetUnitSymbolHTML();
      return true;
    case 16:
      Value = U.HydrostaticMoment()->FormatValue(S.MCT);
      Unit = U.HydrostaticMoment()->GetUnitSymbolHTML();
      return true;
    case 17:
    case 18:
    case 19:
      // The three radii come from the caller, as they are not part of the solution. The project
      // setting can suppress them even when the preferences select them.
      if (!M->ProjectSettings->RadiusOfGyration) return false;
      Value = L.FormatValue(Ordinal == 17 ? Radii.X : Ordinal == 18 ? Radii.Y : Radii.Z);
      return true;
    case 20: Value = L.FormatValue(S.LWL); return true;
    case 21: Value = L.FormatValue(S.BWL); return true;
    case 22:
      Value = FloatToDec(S.LCBPercent, 2);
      Unit = "%";
      return true;
    default: return false;
  }
}

// Collects the selected quantities first and lays them out afterwards, because the split into two
// columns depends on how many remain. The model is used without a test, so the caller must have
// checked it, as WriteReport does.
void TMavaLoadCase::ReportHydrostatics(TReportLines& Lines) {
  TTavren& M = *Model();
  const std::uint32_t Set = M.Preferences->QuickSolutionQuantities;
  // The radii are worked out only if bit 17, 18 or 19 is set. Otherwise zeros are passed on, which
  // do no harm because the loop below never asks for an unselected ordinal.
  const bool Radii = (Set & ((1u << 17) | (1u << 18) | (1u << 19))) != 0;
  const T3DCoordinate R = Radii ? RadiiOfGyration() : T3DCoordinate{};
  struct TEntry {
    std::string Name, Value, Unit;
  };
  std::vector<TEntry> Entries;
  for (int q = 0; q < LoadicatorQuantityCount; ++q) {
    // Bit q selects quantity q: a set of 17, which is bits 0 and 4, prints the heel and the trim.
    const bool Chosen = (Set & (1u << q)) != 0;
    TEntry E;
    // A quantity that is not selected is not computed at all, and one that returns false leaves no
    // gap, since the entries close up.
    if (!Chosen || !QuickSolutionValue(q, R, E.Value, E.Unit)) continue;
    E.Name = HTMLBold(HTMLText(LoadicatorQuantityName(q)));
    Entries.push_back(std::move(E));
  }
  // Seven cells to a row: name, value and unit, an empty gap, then name, value and unit again.
  // Both values are aligned right; the title rows span the same seven columns.
  const std::vector<std::string> Align = {"", "right", "", "", "", "right", ""};
  auto TwoColumns = [&](const std::vector<TEntry>& List, TReportRows& Body) {
    // Rounds up so that the left column takes the odd entry. Five entries give h = 3: entries 0 to
    // 2 go left, 3 and 4 right, and the third row ends in blanks. An empty list gives no rows.
    const std::size_t h = (List.size() + 1) / 2;
    for (std::size_t i = 0; i < h; ++i) {
      std::vector<std::string> Cells = {List[i].Name, List[i].Value, List[i].Unit, ""};
      if (h + i < List.size()) {
        Cells.push_back(List[h + i].Name);
        Cells.push_back(List[h + i].Value);
        Cells.push_back(List[h + i].Unit);
      } else {
        // Keeps the short row at seven cells, in step with the alignment list.
        Cells.insert(Cells.end(), 3, std::string());
      }
      AddReportLine(AddTableRow(Cells, {}, Align), Body);
    }
  };
  TReportRows Head, Body;
  AddReportLine(TitleRow(Tr("Hydrostatic particulars"), 7), Head);
  TwoColumns(Entries, Body);
  std::vector<TEntry> Marks;
  const TMavaProjectSettings& P = *M.ProjectSettings;
  const TMavaProjectDimensions& L = *M.ProjectUnits->Dimensions();
  for (int i = 0; i < P.NumberOfDraughtMarks(); ++i) {
    const TMavaDraughtMark* D = P.DraughtMark(i);
    // Marks that are not in use are left out; if none remains, the section loses its title as
    // well.
    if (!D || !D->Use) continue;
    // The reading is taken where the condition's own waterplane cuts the mark, so it includes the
    // effect of heel and trim held in that plane.
    Marks.push_back({HTMLBold(UserText(D->Name)), L.FormatValue(D->ReadingAtPlane(Solution.Waterplane)),
                     L.GetUnitSymbolHTML()});
  }
  if (!Marks.empty()) {
    // This second title goes into the body, because the one table already has its head and both
    // lists share its columns.
    AddReportLine(TitleRow(Tr("Draft at draft marks"), 7), Body);
    TwoColumns(Marks, Body);
  }
  AddTable(Lines, "100%", Head, Body, {}, "", "");
  Lines.Add(HTMLLineBreaks(1));
}

// Writes one row per weight group into the body and the three totals into the foot. The totals
// come from the condition's own methods and are not summed from the rows; the free surface moment
// is the exception and is added up here. The caller must have checked the model.
void TMavaLoadCase::ReportSummary(TReportLines& Lines) {
  TTavren& M = *Model();
  const TMavaProjectUnits& U = *M.ProjectUnits;
  const std::string Len = U.Dimensions()->GetUnitSymbolHTML();
  TReportRows Head, Body, Foot;
  AddReportLine(TitleRow(Tr("Summary"), 6), Head);
  std::vector<std::string> Captions = {Tr("Description"), Tr("Weight")};
  for (int k = 0; k < 3; ++k) Captions.push_back(HTMLText(M.CoordinateText(k, "", "", "")));
  Captions.push_back(Tr("FSM"));
  AddReportLine(Row(Captions), Head);
  AddReportLine(ClassRow({"", U.StabilityWeight()->GetUnitSymbolHTML(), Len, Len, Len,
                          U.FreeSurfaceMoment()->GetUnitSymbolHTML()},
                         "OV_Table_Units"),
                Head);
  // Name must arrive as HTML, from Tr or UserText, since it is not escaped here. Side goes
  // straight to FormatCoordinate: group rows pass false, the totals true.
  auto Cells = [&](const std::string& Name, double W, const T3DCoordinate& G, bool Side, const std::string& FSM) {
    std::vector<std::string> c = {HTMLBold(Name), U.StabilityWeight()->FormatValue(W)};
    for (int k = 0; k < 3; ++k) c.push_back(M.FormatCoordinate(k, G, Side));
    c.push_back(FSM);
    return Row(c);
  };
  double FSM = 0.0;
  // The groups, then what belongs to none (it weighs all the same).
  for (std::int32_t i = 0; i <= M.NumberOfWeightGroups(); ++i) {
    const TMavaWeightGroup* G = i < M.NumberOfWeightGroups() ? M.WeightGroup(i) : nullptr;
    // A missing group inside the range must be skipped here: its null pointer would otherwise be
    // taken for the ungrouped items and count them twice. Lightship groups are left out because
    // their weight belongs to the lightship row.
    if (i < M.NumberOfWeightGroups() && (!G || G->PartOfLightShip || !G->IncludeInLoadcases)) continue;
    TGroupTotals T;
    // A group for which no totals are returned gets no row and adds nothing to the moment.
    if (!WeightGroupTotals(G, T)) continue;
    AddReportLine(Cells(G ? UserText(G->Description()) : Tr("Miscellaneous"), T.Weight, T.Centre, false,
                        T.HasFreeSurface ? U.FreeSurfaceMoment()->FormatValue(T.FreeSurfaceMoment) : std::string()),
                  Body);
    // Summed in the same loop that prints the rows, so the moment of a skipped group does not
    // reach the foot.
    FSM += T.FreeSurfaceMoment;
  }
  const std::string FSMText = U.FreeSurfaceMoment()->FormatValue(FSM);
  // The lightship's moment cell stays blank, and deadweight and displacement therefore show the
  // same sum.
  AddReportLine(Cells(Tr("Lightship"), LightshipWeight(), LightshipCentreOfGravity(), true, ""), Foot);
  AddReportLine(Cells(Tr("Deadweight"), Deadweight(), DeadweightCentreOfGravity(), true, FSMText), Foot);
  AddReportLine(Cells(Tr("Displacement"), TotalWeight(), CentreOfGravity(), true, FSMText), Foot);
  AddTable(Lines, "100%", Head, Body, Foot, "", "");
  Lines.Add(HTMLLineBreaks(1));
}

// Prints the stored results row by row, in the order the solution holds them, without sorting or
// filtering. The ten cells of a row must match the captions and units above in number and order.
void TMavaLoadCase::ReportRightingLevers(TReportLines& Lines) {
  TTavren& M = *Model();
  const TMavaProjectUnits& U = *M.ProjectUnits;
  const TMavaProjectDimensions& L = *U.Dimensions();
  const std::string Len = L.GetUnitSymbolHTML();
  const int Side = static_cast<int>(M.ProjectSettings->TransverseReference);
  TReportRows Head, Body;
  AddReportLine(TitleRow(Tr("Righting levers"), 10), Head);
  AddReportLine(AllRight({Tr("Heeling angle"), Tr("Draft"), Tr("Trim"), Tr("Displacement"), Tr("KN sin(ø)"),
                          Tr("VCG sin(ø)"), Tr("GG' sin(ø)"), Tr("TCG cos(ø)"), Tr("GZ"), Tr("Area")}),
                Head);
  AddReportLine(AllRight({U.Angles()->GetUnitSymbolHTML(), Len, Len, U.HydrostaticWeight()->GetUnitSymbolHTML(), Len,
                          Len, Len, Len, Len, U.GZArea()->GetUnitSymbolHTML()},
                         "OV_Table_Units"),
                Head);
  // Selects which of two stored GG' columns is printed. It is read once, so the whole table uses
  // the same one.
  const bool Shift = Owner->Options.IncludeShiftOfCOG;
  const std::string NA = Tr("N.A.");
  for (const TMavaLoadCaseData& R : Solution.Results) {
    // A draft of 1000 or more in size is no real floating position, so draft and trim read "N.A.";
    // the other columns are still printed.
    const bool Sunk = std::fabs(R.Draft) >= 1000.0;
    // The lever is green down to -0.001, so that rounding around zero does not turn it red:
    // -0.0005 is green, -0.002 red.
    AddReportLine(
        AllRight({HTMLBold(U.Angles()->FormatHeel(R.Heel, Side)), Sunk ? NA : U.FormatZ(R.Draft),
                  // A signed length, as in the particulars.
                  Sunk ? NA : L.FormatValue(R.Trim), U.HydrostaticWeight()->FormatValue(R.Displacement),
                  L.FormatValue(R.KNSinHeel), L.FormatValue(R.VCGSinHeel),
                  L.FormatValue(Shift ? R.GGSinHeelDerived : R.GGSinHeel), L.FormatValue(R.TCGCosHeel),
                  HTMLFont("", R.GZ >= -0.001 ? LcGreen : LcRed, L.FormatValue(R.GZ)),
                  U.GZArea()->FormatValue(R.Area)}),
        Body);
  }
  AddTable(Lines, "100%", Head, Body, {}, "", "");
  Lines.Add(HTMLLineBreaks(1));
}

// Writes the heading, then the description and settings, then the chapters in the order of the
// preferences. Level is the heading level of the condition; the project settings go one deeper.
// Pictures may be null, in which case silhouettes and stability curves are left out and the text
// remains.
void TMavaLoadCase::WriteReport(TReportLines& Lines, TReportPictures* Pictures, std::int32_t Level) {
  TTavren* M = Model();
  if (!M) return;
  const TMavaPreferences& Prefs = *M->Preferences;
  // The heading precedes the test for a floating position, so the message below stands under the
  // name of its condition.
  if (!Name().empty()) {
    Lines.Add(HTMLHeader(HTMLText(Name()), Level));
    Lines.Add(HTMLLineBreaks(1));
  }
  // Without a floating position there is nothing to print; saying so keeps
  // the condition from vanishing silently from a report of many.
  if (!Calculated() || Solution.NoEquilibrium) {
    Lines.Add(Tr("No floating position was found for this loading condition."));
    Lines.Add(HTMLLineBreaks(1));
    return;
  }
  // Gathered once, in item order, and handed to the weights table further down.
  std::vector<TMavaLoadCaseItem*> Extra;
  for (std::int32_t i = 0; i < ItemCount(); ++i) {
    TMavaLoadCaseItem* I = Item(i);
    // The weight arrays of cranes are not filled yet (their working array
    // is empty), so no crane or A-frame joins the list.
    if (OnLightshipPart(*I)) Extra.push_back(I);
  }
  // Must be a named object: a temporary would put the state back at the end of this statement.
  // From here to the end of the method the condition's density is in force for what is written.
  TLcReportState Keep(HydrostaticCalc(), *M->ProjectSettings, Settings);
  if (!Description.empty()) {
    Lines.Add(UserText(Description));
    Lines.Add(HTMLLineBreaks(1));
  }
  if (Prefs.LoadCaseIncludeProjectSettings) ReportProjectSettings(*M, Lines, Level + 1);
  const TMavaLoadCaseListOptions& O = Owner->Options;
  // The wave text needs both the preference and an active wave; the note on averaging depends on
  // the same two.
  if (Prefs.IncludeCalculationSettings && Settings.Wave.Active) {
    ReportWaveSettings(Settings.Wave, *M, Lines);
    if (Settings.AverageCrestTrough) {
      Lines.Add(Tr("Righting levers are the average righting lever for a wave crest and a wave trough "));
      Lines.Add(HTMLLineBreaks(1));
    }
    Lines.Add(HTMLLineBreaks(1));
  }
  // Parallel lists: row i of the settings table takes Labels[i] and Values[i], so each push to one
  // needs a push to the other. Both hold finished HTML.
  std::vector<std::string> Labels, Values;
  {
    // A fixed side wins over the preferred one: HydrostaticsHeel 1 prints "Port side" even if the
    // default side is starboard. The initial text stays when neither option names a side.
    const char* Heel = "Side with least stability";
    if (O.HydrostaticsHeel == 1)
      Heel = "Port side";
    else if (O.HydrostaticsHeel == 2)
      Heel = "Starboard side";
    else if (O.DefaultHeelingSide == phPort)
      Heel = "Automatic, prefer PS";
    else if (O.DefaultHeelingSide == phStarboard)
      Heel = "Automatic, prefer SB";
    Labels.push_back(Tr("Heel to"));
    Values.push_back(HTMLBold(Tr(Heel)));
  }
  for (std::int32_t i = 0; i < ItemCount(); ++i) {
    const std::uint8_t k = Item(i)->Kind();
    // The row describes an option of the whole list, so the first matching item is enough and the
    // loop stops there.
    if (k == ikTankLiquid || k == ikSolidSpoil || k == ikSlidingCargo) {
      Labels.push_back(Tr("Center of gravity of tanks containing liquids"));
      Values.push_back(HTMLBold(Tr(O.IncludeShiftOfCOG ? "Actual COG" : "Use upright COG")));
      break;
    }
  }
  if (Prefs.IncludeCalculationSettings && !Labels.empty()) {
    TReportRows Head, Body;
    AddReportLine(TitleRow(Tr("Calculation settings"), 3), Head);
    for (std::size_t i = 0; i < Labels.size(); ++i)
      AddReportLine(AddTableRow({Labels[i] + " ", ":", Values[i] + " "}, {}, {"left", "left", "left"}), Body);
    AddTable(Lines, "", Head, Body, {}, "", "");
    Lines.Add(HTMLLineBreaks(1));
    // The displacement losses hang on the same preference as the settings table.
    ReportDisplacementLosses(*M, Lines);
  }
  // Two chapters depend on this flag, the particulars and the stability curves. The others are
  // printed without it.
  const bool Floating = Solution.EquilibriumFound;
  for (const TMavaLoadCaseReportChapter& c : Prefs.LoadCaseReportChapters) {
    if (!c.Enabled) continue;
    switch (c.Kind) {
      case rcWindSilhouette: {
        // The cast gives null both for no silhouette and for an object of another type. The break
        // leaves the switch, not the loop, so the next chapter still follows.
        auto* W = dynamic_cast<TMavaWindSilhouette*>(WindSilhouette());
        if (!W || !Pictures) break;
        // Drawn at four times 650 by 475, thus 2600 by 1900, with the condition's waterplane in
        // it. A null picture leaves just the line break.
        std::unique_ptr<TMetafile> Picture = CreateGraph(*W, 4 * 650, 4 * 475, true, Solution.Waterplane);
        if (Picture)
          HTMLImageCentered(std::make_unique<TMetafileGraphic>(std::move(*Picture)), Name() + "_" + W->Name, &Lines,
                            *Pictures, -100, 0);
        Lines.Add(HTMLLineBreaks(1));
        break;
      }
      case rcHydrostaticParticulars:
        if (!Floating) break;
        // The opening and closing tags stand around the call in each chapter, so the chapter
        // methods themselves must not return between tags of their own.
        Lines.Add("<center>");
        ReportHydrostatics(Lines);
        Lines.Add("</center>");
        break;
      case rcSummary:
        Lines.Add("<center>");
        ReportSummary(Lines);
        Lines.Add("</center>");
        break;
      case rcTanks:
        Lines.Add("<center>");
        // The items found on lightship parts go along as a separate list.
        ReportCondition(Lines, Extra);
        Lines.Add("</center>");
        break;
      case rcRightingLevers:
        Lines.Add("<center>");
        ReportRightingLevers(Lines);
        Lines.Add("</center>");
        break;
      case rcStabilityCurve:
        if (!Floating) break;
        // One curve for each section to check, at three times 650 by 475, thus 1950 by 1425.
        for (IMavaCriterionSection* S : CriterionSectionsToCheck()) {
          // Declared inside the loop so that each section starts with a null image. Without
          // Pictures the criteria are not even run, as the test stops at its first part.
          QImage Image;
          if (Pictures && CheckCriteria(3 * 650, 3 * 475, &Image, S, false) && !Image.isNull())
            HTMLImageCentered(std::make_unique<TPNGGraphic>(std::move(Image)),
                              Name() + "_" + Translate("Stability curve"), &Lines, *Pictures, -75, 0);
          Lines.Add(HTMLLineBreaks(1));
        }
        break;
      default: break;
    }
  }
}
