// The ballast water exchange's tables (a stage's table, the condition's
// summary, the compact stage report) and the evaluation that turns every
// stage into a calculated loading condition.
#include <algorithm>
#include <unordered_set>

#include "foundation/MavaBaseUnitText.h"
#include "loading/MavaBallastWaterExchange.h"
#include "loading/MavaLoadCase.h"
#include "loading/MavaLoadCaseList.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenProgress.h"
#include "model/TavrenRoutines.h"
#include "model/TavrenUnit.h"
#include "platform/Translate.h"
#include "reports/MavaReportWriter.h"
#include "tanks/MavaTanklist.h"

namespace {

using TavrenUnit::ExchangeMethodText;
using TavrenUnit::FormatDuration;

// The low byte of the value is red, so 0x0000FF is pure red and 0x008000 a middle green; a colour
// copied from HTML notation needs its red and blue bytes swapped.
constexpr TColor ExchangeRed = 0x0000FF, ExchangeGreen = 0x008000;
// A change of volume within this factor is neither ballasting nor
// de-ballasting.
constexpr double VolumeTolerance = 1.001;

// Text is escaped here by HTMLText, so callers pass plain words; markup handed in would appear
// literally in the cell.
std::string BoldColoured(const std::string& Text, TColor Colour) {
  return HTMLFont("", Colour, HTMLBold(HTMLText(Text)));
}

// Still holding unexchanged water is the alarm: it shows as the red cell.
std::string ContaminatedCell(bool Contaminated) {
  return Contaminated ? BoldColoured(Translate("Complies"), ExchangeRed)
                      : BoldColoured(Translate("Fails"), ExchangeGreen);
}

// Compares the volumes by ratio, so the dead band grows with the tank's contents: from 100 the
// text is "Ballasting" above 100.1 and "De-ballasting" below about 99.9, with an empty text
// between. From an empty tank the band has no width, so any positive volume counts as ballasting;
// empty to empty gives no text.
std::string OperationText(double Volume, double PriorVolume) {
  if (Volume > PriorVolume * VolumeTolerance) return Translate("Ballasting");
  if (Volume < PriorVolume / VolumeTolerance) return Translate("De-ballasting");
  return {};
}

std::string OneDecimal(double Value) { return FloatToStrFixed(Value, 15, 1); }

// Methods 1 and 2 renew the water without the tank having to be emptied, which is why WriteTable
// lets them clear the contamination mark at any filling.
bool ThroughMethod(std::uint8_t Method) { return Method == emFlowThrough || Method == emDilution; }

// The stage tables' alignments: the tank left, the numbers right, the
// contamination centred.
std::vector<std::string> StageAlignments() {
  // Ten entries, one for each column of the stage table. A column added to WriteTable needs its
  // place here, in HeadAlign and in the heading, unit, body and footer rows alike; index 9 is the
  // contamination column.
  std::vector<std::string> a(10, "right");
  a[0] = "left";
  a[9] = "center";
  return a;
}

// Everything Evaluate changes for its run is put back when it ends, also
// on an abort or an exception: the report preferences, the model's
// progress bar and its modified flag (the stage conditions are not part of
// the model).
class TExchangeRunScope {
public:
  // Without a model nothing is saved or changed. The modified flag is read first, before anything
  // in the run can touch it.
  explicit TExchangeRunScope(TTavren* M) : Model(M) {
    if (!Model) return;
    Changed = Model->GetFileChanged();
    Bar = Model->ProgressBar;
    // With the model's own pointer empty, calculations inside the run find no bar there; Evaluate
    // advances the bar once per stage through the public Bar member instead.
    Model->ProgressBar = nullptr;
    if (Model->Preferences) {
      ProjectSettings = Model->Preferences->LoadCaseIncludeProjectSettings;
      CalculationSettings = Model->Preferences->IncludeCalculationSettings;
      Model->Preferences->LoadCaseIncludeProjectSettings = false;
      Model->Preferences->IncludeCalculationSettings = false;
    }
  }
  ~TExchangeRunScope() {
    if (!Model) return;
    Model->ProgressBar = Bar;
    if (Model->Preferences) {
      Model->Preferences->LoadCaseIncludeProjectSettings = ProjectSettings;
      Model->Preferences->IncludeCalculationSettings = CalculationSettings;
    }
    // The flag is put back last, after the other settings, and the setter is called only on a real
    // difference. A model that was already modified before the run therefore stays marked as
    // modified.
    if (Model->GetFileChanged() != Changed) Model->SetFileChanged(Changed);
  }
  // A copy would put the saved values back a second time, possibly after the model had moved on,
  // so copying is ruled out.
  TExchangeRunScope(const TExchangeRunScope&) = delete;
  TExchangeRunScope& operator=(const TExchangeRunScope&) = delete;
  IMavaProgressBar* Bar = nullptr;

private:
  TTavren* Model;
  bool Changed = false, ProjectSettings = false, CalculationSettings = false;
};

}  // namespace

// Writes the stage's table and, on the way, refreshes the derived fields of its records: mode,
// moment and contamination are stored back into Data. BallastMoment returns the sum over the
// table's rows, TotalMoment the same plus the free surface of the base condition's remaining
// items. WriteSummary passes both on to its own table.
void TMavaBallastExchangeStage::WriteTable(TReportLines& Report, int Level, double& BallastMoment,
                                           double& TotalMoment) {
  // Must come first: it gives Data its record per ballast tank with the current prior state, and
  // may rebuild the vector, so no reference into Data may be taken before it.
  Synchronise();
  const TMavaBallastWaterExchange& X = *Owner->Owner;
  TTavren* M = X.Model();
  const TMavaProjectUnits& U = *M->ProjectUnits;
  BallastMoment = TotalMoment = 0.0;
  Report.Add(HTMLHeader(HTMLText(Name), Level));

  TReportRows Head, Body, Foot;
  const std::vector<std::string> Align = StageAlignments();
  std::vector<std::string> HeadAlign(10, "right");
  HeadAlign[0] = "left";
  AddReportLine(AddTableRow({HTMLText(Translate("Ballast tank")), HTMLText(Translate("Filling")),
                             HTMLText(Translate("Volume")), HTMLText(Translate("Density")),
                             HTMLText(Translate("Weight")), HTMLText(Translate("FSM")),
                             HTMLText(Translate("Operation")), HTMLText(Translate("Method")),
                             HTMLText(Translate("Duration")), HTMLText(Translate("Contaminated"))},
                            {}, HeadAlign),
                Head);
  AddReportLine(AddTableRow({"", "%", U.TankVolumes()->GetUnitSymbolHTML(), U.TankDensity()->GetUnitSymbolHTML(),
                             U.TankWeight()->GetUnitSymbolHTML(), U.FreeSurfaceMoment()->GetUnitSymbolHTML(), "", "",
                             "", ""},
                            {}, HeadAlign),
                Head);

  std::vector<TMavaTank*> Tanks;
  Owner->CollectBallastTanks(Tanks);
  // Worked out once for the whole table: the rows take their prior state from it and the footer's
  // Duration uses it again, which saves a walk over the earlier stages for each tank.
  const TMavaBallastPriorStates Prior = PriorStates(Tanks);
  // Serves twice: it stops a tank that was collected more than once from getting a second row, and
  // after the loop it tells which tanks of the base condition have already been counted.
  std::unordered_set<const TMavaTank*> InTable;
  double WeightSum = 0.0;
  bool AnyOperating = false, AnyContaminated = false;
  for (TMavaTank* Tank : Tanks) {
    auto Rec = std::find_if(Data.begin(), Data.end(), [Tank](const auto& r) { return r.Tank == Tank; });
    // The order of the two tests matters: a tank without a record is skipped before it enters
    // InTable, so its free surface is still added with the rest of the base condition below.
    if (Rec == Data.end() || !InTable.insert(Tank).second) continue;
    TMavaBallastExchangeRecord& R = *Rec;
    // The map was built from this same tank list, so at() finds an entry; a tank from another
    // source would make it throw.
    const TMavaBallastExchangeRecord& P = Prior.at(Tank);
    // An idle tank is shown with its state before the stage, an operating one with the contents
    // the stage gives it.
    const TMavaBallastExchangeRecord& Shown = R.InOperation ? R : P;
    // The mode has to be settled before the moment, which is calculated under it. The mode is
    // chosen from the stage's record and the prior state together, the moment from the contents
    // shown.
    R.FreeSurfaceMode = FreeSurfaceModeOf(R, P);
    R.FreeSurfaceMoment = TankFreeSurfaceMoment(Tank, Shown.Weight, Shown.Density, R.FreeSurfaceMode);
    const double Volume = BallastRecordVolume(X, Shown), PriorVolume = BallastRecordVolume(X, P);
    const double Filling = BallastRecordFilling(X, Shown);
    // The mark is inherited from the earlier stages and can only be cleared below, not set. An
    // idle tank thus passes it on unchanged.
    R.Contaminated = P.Contaminated;
    std::string Operation, Method, Time;
    if (R.InOperation) {
      AnyOperating = true;
      Operation = HTMLText(OperationText(Volume, PriorVolume));
      Method = HTMLText(ExchangeMethodText(R.Method));
      // Both volumes are turned into cubic metres first, because the pump capacity is a rate in
      // cubic metres per hour whatever units the project shows.
      Time = HTMLText(FormatDuration(
          TMavaBallastWaterCondition::ExchangeDuration(X.CubicMetres(PriorVolume), X.CubicMetres(Volume),
                                                       X.PumpCapacity, R.Method)));
      // A tank pumped down to 2 % or less counts as emptied of its old water. For a contaminated
      // tank, a sequential step to 1.5 % clears the mark, while one to 40 % leaves it;
      // flow-through or dilution clears it even at 98 %.
      if (Filling <= 2.0 || ThroughMethod(R.Method)) R.Contaminated = false;
    }
    AnyContaminated = AnyContaminated || R.Contaminated;
    // Idle tanks count in the sums too: an operating tank of 100 t and an idle one of 50 t give
    // 150 t in the footer.
    WeightSum += Shown.Weight;
    BallastMoment += R.FreeSurfaceMoment;
    TotalMoment += R.FreeSurfaceMoment;
    const std::vector<std::string> Cells = {HTMLBold(HTMLText(Tank->GetDisplayName())),
                                            HTMLText(OneDecimal(Filling)),
                                            HTMLText(U.TankVolumes()->FormatValue(Volume)),
                                            HTMLText(U.TankDensity()->FormatValue(Shown.Density)),
                                            HTMLText(U.TankWeight()->FormatValue(Shown.Weight)),
                                            HTMLText(U.FreeSurfaceMoment()->FormatValue(R.FreeSurfaceMoment)),
                                            Operation,
                                            Method,
                                            Time,
                                            ContaminatedCell(R.Contaminated)};
    // Idle rows get a table class of their own, so that the tanks the stage works on stand out.
    AddReportLine(R.InOperation ? AddTableRow(Cells, {}, Align)
                                : AddTableRowWithClass(Cells, {}, Align, "OV_Table_Units"),
                  Body);
  }
  // The rest of the base condition's free surface: items that are not
  // tanks, and tanks that are not ballast tanks of this table.
  if (TMavaLoadCase* Base = Owner->LoadCase) {
    for (std::int32_t i = 0; i < Base->ItemCount(); ++i) {
      TMavaLoadCaseItem* Item = Base->Item(i);
      TMavaTank* Tank = Item->Tank();
      if (!Tank) {
        TotalMoment += Item->GetFreeSurfaceMoment();
      } else if (!InTable.count(Tank)) {
        // The moment is read from the item's stored results, so stale ones are recalculated first.
        // This touches the base condition's own items, which is one reason Evaluate runs the
        // tables inside its scope.
        if (HasTankResults(Item->Kind()) && !Item->ResultsValid()) Item->CalculateTank();
        TotalMoment += Item->Results[MavaItemResult::FreeSurfaceMoment];
      }
    }
  }
  // A stage that operates no tank gets no footer; the two moments are returned to the caller all
  // the same.
  if (AnyOperating)
    AddReportLine(AddTableRow({"", "", "", "", HTMLText(U.TankWeight()->FormatValue(WeightSum)),
                               HTMLText(U.FreeSurfaceMoment()->FormatValue(BallastMoment)), "", "",
                               HTMLText(FormatDuration(Duration(Prior))), ContaminatedCell(AnyContaminated)},
                              {}, Align),
                  Foot);
  AddTable(Report, "100%", Head, Body, Foot, "", "");
  Report.Add(HTMLLineBreaks(1));
}

// Writes one table of up to three bodies: contaminated tanks, operations, and the stability of
// LoadCase. The caller must pass the condition just calculated for this stage, since the figures
// are taken from it as they stand.
void TMavaBallastExchangeStage::WriteCompactReport(TReportLines& Report, int Level, TMavaLoadCase* LoadCase) {
  Synchronise();
  const TMavaBallastWaterExchange& X = *Owner->Owner;
  TTavren* M = X.Model();
  const TMavaProjectUnits& U = *M->ProjectUnits;
  Report.Add(HTMLHeader(HTMLText(Name), Level));

  std::vector<TMavaTank*> Tanks;
  Owner->CollectBallastTanks(Tanks);
  const TMavaBallastPriorStates Prior = PriorStates(Tanks);
  // The first body is reserved for the contaminated tanks, whose names are complete only after the
  // loop. Operating rows are gathered apart for the same reason: their heading is written only if
  // there are any.
  std::vector<TReportRows> Bodies(1);
  std::string Contaminated;
  TReportRows Operating;
  std::unordered_set<const TMavaTank*> Seen;
  for (TMavaTank* Tank : Tanks) {
    auto Rec = std::find_if(Data.begin(), Data.end(), [Tank](const auto& r) { return r.Tank == Tank; });
    if (Rec == Data.end() || !Seen.insert(Tank).second) continue;
    const TMavaBallastExchangeRecord& R = *Rec;
    const TMavaBallastExchangeRecord& P = Prior.at(Tank);
    if (!R.InOperation) {
      if (P.Contaminated) {
        if (!Contaminated.empty()) Contaminated += ", ";
        // Each name is escaped as it is joined on, so the finished list goes into its cell below
        // without another HTMLText.
        Contaminated += HTMLText(Tank->GetDisplayName());
      }
      continue;
    }
    // The spans 2, 3, 1 and 1 add up to seven columns, as do the 2 and 5 of the contaminated row
    // and the seven cells of the stability rows. They share one table, so a change to one body's
    // columns must keep that total.
    AddReportLine(AddTableRow({HTMLText(OperationText(BallastRecordVolume(X, R), BallastRecordVolume(X, P))),
                               HTMLText(Tank->GetDisplayName()), HTMLText(ExchangeMethodText(R.Method)),
                               HTMLText(OneDecimal(BallastRecordFilling(X, R)) + "%")},
                              {2, 3, 1, 1}, {"left", "left", "left", "right"}),
                  Operating);
  }
  AddReportLine(AddTableRow({HTMLBold(HTMLText(Translate("Contaminated tanks"))),
                             HTMLFont("-2", 0, Contaminated.empty() ? HTMLText(Translate("None")) : Contaminated)},
                            {2, 5}, {"left", "left"}),
                Bodies[0]);
  if (!Operating.empty()) {
    TReportRows B;
    AddReportLine(AddTableRow({HTMLBold(HTMLText(Translate("Process"))), HTMLBold(HTMLText(Translate("Tank"))),
                               HTMLBold(HTMLText(Translate("Method"))), HTMLBold(HTMLText(Translate("Filling")))},
                              {2, 3, 1, 1}, {"left", "left", "left", "right"}),
                  B);
    B.insert(B.end(), Operating.begin(), Operating.end());
    Bodies.push_back(std::move(B));
  }
  TReportRows Stability;
  const std::vector<std::string> Align = {"right", "right", "right", "right", "right", "right", "center"};
  AddReportLine(AddTableRow({HTMLBold(HTMLText(Translate("Draft"))), HTMLBold(HTMLText(Translate("Trim"))),
                             HTMLBold(HTMLText(Translate("List"))), HTMLBold(HTMLText(Translate("GM solid"))),
                             HTMLBold(HTMLText(Translate("GG'"))), HTMLBold(HTMLText(Translate("G'M liquid"))),
                             HTMLBold(HTMLText(Translate("Stab. criteria")))},
                            {}, Align),
                Stability);
  const std::string Length = U.Dimensions()->GetUnitSymbolHTML();
  AddReportLine(AddTableRow({Length, Length, U.Angles()->GetUnitSymbolHTML(), Length, Length, Length, ""}, {}, Align),
                Stability);
  // Without a calculated condition the stability body keeps its headings and units but gets no row
  // of figures.
  if (LoadCase && LoadCase->Calculated()) {
    const TMavaLoadCaseSolution& S = LoadCase->Solution;
    bool Complies = false, HasChecks = false;
    LoadCase->CriteriaComply(Complies, HasChecks);
    // A condition with no criteria to check gets an empty cell rather than a verdict, so that it
    // does not read as a pass.
    const std::string Verdict =
        !HasChecks ? std::string()
        : Complies ? BoldColoured(Translate("Complies"), ExchangeGreen)
                   : BoldColoured(Translate("Fails"), ExchangeRed);
    AddReportLine(
        AddTableRow({HTMLText(U.FormatZ(S.MeanDraft)), HTMLText(U.FormatTrim(S.Trim)),
                     HTMLText(U.Angles()->FormatHeel(S.List, static_cast<int>(M->ProjectSettings->TransverseReference))),
                     HTMLText(U.Dimensions()->FormatValue(S.GMSolid)),
                     HTMLText(U.Dimensions()->FormatValue(S.FreeSurfaceCorrection)),
                     HTMLText(U.Dimensions()->FormatValue(S.GMLiquid)), Verdict},
                    {}, Align),
        Stability);
  }
  Bodies.push_back(std::move(Stability));
  AddTableFromRows(Report, "100%", {}, Bodies, {}, "", "");
  Report.Add(HTMLLineBreaks(1));
}

// The stage tables come first because WriteTable returns the moments that the summary table lists;
// Ballast and Total keep them by stage index.
void TMavaBallastWaterCondition::WriteSummary(TReportLines& Report, int Level) {
  const TMavaProjectUnits& U = *Owner->Model()->ProjectUnits;
  std::vector<double> Ballast(Stages.size()), Total(Stages.size());
  for (std::size_t i = 0; i < Stages.size(); ++i) Stages[i]->WriteTable(Report, Level, Ballast[i], Total[i]);
  Report.Add(HTMLHeader(HTMLText(Translate("Summary")), Level));
  TReportRows Head, Body, Foot;
  const std::vector<std::string> Align = {"left", "right", "right", "right"};
  AddReportLine(AddTableRowWithClass({HTMLText(Translate("Summary"))}, {4}, {"left"}, "OV_Table_Title"), Head);
  AddReportLine(AddTableRow({HTMLText(Translate("Description")), HTMLText(Translate("FSM (Ballast)")),
                             HTMLText(Translate("FSM (Total)")), HTMLText(Translate("Duration"))},
                            {}, Align),
                Head);
  const std::string Moment = U.FreeSurfaceMoment()->GetUnitSymbolHTML();
  AddReportLine(AddTableRow({"", Moment, Moment, ""}, {}, Align), Head);
  double Sum = 0.0;
  for (std::size_t i = 0; i < Stages.size(); ++i) {
    const double D = Stages[i]->Duration();
    // The total takes the stages as following one another: stages of 5 and 3 hours give 8.
    Sum += D;
    AddReportLine(AddTableRow({HTMLText(Stages[i]->Name), HTMLText(U.FreeSurfaceMoment()->FormatValue(Ballast[i])),
                               HTMLText(U.FreeSurfaceMoment()->FormatValue(Total[i])),
                               HTMLText(FormatDuration(D))},
                              {}, Align),
                  Body);
  }
  AddReportLine(AddTableRow({"", "", "", HTMLText(FormatDuration(Sum))}, {}, Align), Foot);
  AddTable(Report, "100%", Head, Body, Foot, "", "");
  Report.Add(HTMLLineBreaks(1));
}

// ReportKind steers the run: 0 writes the summary and full report of each stage condition, 1 the
// compact stage tables, and another value calculates the stages without reporting them. Abort is
// both read and set: it is tested before a stage and again after its calculation.
void TMavaBallastWaterCondition::Evaluate(int Level, TReportLines& Report, TReportLines& DetailReport,
                                          TReportPictures* Pictures, bool& Abort) {
  // The summary reads the base condition's items too: it runs inside the
  // scope, so that nothing it brings up to date counts as a change.
  TExchangeRunScope Scope(Owner->Model());
  // This part goes straight into Report before any stage is calculated, so it remains there if a
  // later stage aborts.
  if (Owner->ReportKind == 0) {
    WriteSummary(Report, Level);
    Report.Add(HTMLPageBreak());
  }
  // One stage condition is calculated after the other in the same
  // condition object; what each stage reports of its condition (the
  // compact table, or the condition's own report) is written as soon as it
  // is calculated and handed on only when no abort came.
  TMavaLoadCase Case(LoadCaseListOf(Owner->Model()));
  std::vector<TReportLines> Compact, Detailed;
  TReportPictures StagePictures;
  Compact.reserve(Stages.size());
  Detailed.reserve(Stages.size());
  for (const auto& Stage : Stages) {
    if (Abort) break;
    // With ReportKind 1 no stage table has been written yet, so the records have not been brought
    // up to date by WriteTable.
    Stage->Synchronise();
    Stage->CalculateInto(Case, Abort);
    // The bar is reached through the scope because the model's own pointer is empty during the
    // run. It moves one step per stage, also for the stage in which the abort came.
    if (Scope.Bar) {
      Scope.Bar->SetMessage(GetName() + " - " + Case.Name());
      Scope.Bar->SetPosition(Scope.Bar->GetPosition() + 1);
    }
    // Leaves before the report of a stage whose calculation was broken off, as Case may then be
    // half filled.
    if (Abort) break;
    if (Owner->ReportKind == 0) {
      // The stage condition's own report, its pictures kept apart until
      // the evaluation is known to end without an abort.
      TReportLines& Lines = Detailed.emplace_back();
      Case.WriteReport(Lines, Pictures ? &StagePictures : nullptr, Level);
      Lines.Add(HTMLPageBreak());
    } else if (Owner->ReportKind == 1) {
      Stage->WriteCompactReport(Compact.emplace_back(), Level, &Case);
    }
  }
  if (Abort) return;
  if (Owner->ReportKind == 0) {
    Report.Add(HTMLHeader(HTMLText(Translate("Summary of intact stability")), Level));
    // The load-case list's summary of the stage conditions writes nothing
    // yet; SummaryOption is kept for it.
    Report.Add(HTMLPageBreak());
    for (const TReportLines& Lines : Detailed)
      for (const std::string& Line : Lines) DetailReport.Add(Line);
    if (Pictures)
      for (int i = 0; i < StagePictures.Count(); ++i) Pictures->Add(StagePictures.Take(i));
  } else {
    // Compact holds one entry per stage for ReportKind 1 and is empty for other values, in which
    // case nothing is added.
    for (const TReportLines& Lines : Compact)
      for (const std::string& Line : Lines) Report.Add(Line);
  }
}
