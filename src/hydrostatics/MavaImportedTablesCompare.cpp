// The comparison of imported hydrostatic, cross-curve and tank tables with
// the program's own values: per imported column the imported value ("Org"),
// ours ("Orlavo") and the difference ("Diff"), in the column's unit or in
// percent of the imported value.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "foundation/MavaBaseUnitText.h"
#include "hydrostatics/MavaCalculationProgress.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "hydrostatics/MavaImportedTables.h"
#include "hydrostatics/MavaStabilityCurve.h"
#include "model/MavaEdit.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "reports/MavaReportWriter.h"
#include "tanks/MavaTanklist.h"

namespace {

// These colour values hold red in the low byte, which is why 255 is the red and 0x008000 the
// green.
constexpr std::int32_t ImportedGrey = 120 | (120 << 8) | (120 << 16);
constexpr std::int32_t DiffGreen = 0x008000;
constexpr std::int32_t DiffRed = 255;

// The difference in percent of the imported value; an imported 0 gives
// "100.00%" rather than a division by zero.
std::string PercentText(double Calculated, double Imported) {
  // A NaN or infinite operand prints as a dash. The result is signed relative to the imported
  // value: 102 against 100 gives 2 percent, but -49 against -50 gives -2 percent although ours is
  // the larger number.
  if (!std::isfinite(Calculated) || !std::isfinite(Imported)) return "-";
  const double p = Imported == 0.0 ? 100.0 : (Calculated - Imported) / Imported * 100.0;
  // Two finite operands can still overflow here, for example when a large value is divided by an
  // imported 1e-300.
  if (!std::isfinite(p)) return "-";
  return FloatToDec(p, 2) + "%";
}

std::string Grey(const std::string& Text) { return HTMLFont("", ImportedGrey, HTMLItalic(Text)); }

// The unit of a hydrostatic column's quantity; nil for kinds without one.
const TMavaProjectUnitParameter* HydrostaticUnit(const TMavaProjectUnits& U, TMavaTableParameterType Kind) {
  // CompareLines takes null as the sign to leave a column's cells empty. A kind added here
  // therefore also needs a case in HydrostaticValue, or its column would show 0, and one in
  // ImportedInFrame if it is a position.
  switch (Kind) {
    case PtVolume:
    case PtVolumeMoulded:
      return U.HydrostaticVolumes();
    case PtDisplFW:
    case PtDisplacement:
      return U.HydrostaticWeight();
    case PtLCB:
    case PtTCB:
    case PtVCB:
    case PtKMt:
    case PtKMl:
    case PtLCF:
    case PtKNSinPhi:
      return U.Dimensions();
    case PtAw:
      return U.Areas();
    case PtTPCM:
      return U.ImmersionRate();
    case PtMCT:
      return U.MomentToChangeTrim();
    default:
      return nullptr;
  }
}

// Our value of a hydrostatic column, and the imported one, both in the
// frame the column is given in.
double HydrostaticValue(const TTavren& M, const TMavaHydrostaticsData& D, TMavaTableParameterType Kind) {
  // The default is not reached from CompareLines, because each kind that has a unit also has a
  // case here.
  switch (Kind) {
    case PtVolume:
      return D.TotalVolume;
    case PtDisplFW:
      // The weight of the displaced volume in fresh water (1 t/m3): the
      // volume itself in tonnes, in long tons of an imperial project.
      return M.ProjectUnits->WeightFromVolume(D.TotalVolume, 1.0, 1.0);
    case PtDisplacement:
      return D.Displacement;
    case PtLCB:
      return M.ConvertX(D.CenterOfBuoyancy.X);
    case PtTCB:
      return M.ConvertY(D.CenterOfBuoyancy.Y);
    case PtVCB:
      return M.ConvertZ(D.CenterOfBuoyancy.Z);
    case PtKMt:
      return M.ConvertZ(D.KMt);
    case PtKMl:
      return M.ConvertZ(D.KMl);
    case PtAw:
      return D.WaterPlaneArea;
    case PtLCF:
      return M.ConvertX(D.CenterOfFlotation.X);
    case PtTPCM:
      return D.TPC;
    case PtMCT:
      return D.MCT;
    case PtKNSinPhi:
      return D.KN;
    case PtVolumeMoulded:
      return D.MouldedVolume;
    default:
      return 0.0;
  }
}

// The conversions mirror those in HydrostaticValue kind by kind. If only one side were converted,
// the shift between the frames would show up as a difference.
double ImportedInFrame(const TTavren& M, TMavaTableParameterType Kind, double V) {
  switch (Kind) {
    case PtLCB:
    case PtLCF:
      return M.ConvertX(V);
    case PtTCB:
      return M.ConvertY(V);
    case PtVCB:
    case PtKMt:
    case PtKMl:
      return M.ConvertZ(V);
    default:
      return V;
  }
}

// True when the comparison may run: the model passes its check unless the
// project marks it verified.
bool ModelChecked(TTavren& M) {
  if (M.ProjectSettings->DisableSurfaceCheck()) return true;
  return M.Edit->CheckModel(false, true);
}

// The table's trim (bow down positive, as the calculation takes it) shown
// as the project shows trims, negated under the by-the-stern convention.
std::string TrimRowText(const TTavren& M, double Trim) {
  return HTMLBold(HTMLText(Translate("Trim") + " : " + M.ProjectUnits->FormatTrim(Trim)));
}

void ShowLines(TTavren& M, TReportLines& Lines, const std::string& Title) {
  TReportPictures Pictures;
  M.Edit->ShowReport(Lines, Title, Pictures);
}

std::string UpperText(std::string S) {
  // The cast is needed because toupper is undefined for negative arguments, which is what bytes
  // above 127 become where char is signed.
  for (char& c : S) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return S;
}

}  // namespace

// Writes one report table per imported table that has rows. False means that no comparison was
// started and Lines is unchanged. An abort still returns true, so the rows finished by then are
// reported.
bool TMavaHydrostaticsTables::CompareLines(bool Percentages, TReportLines& Lines, TMavaCalculationProgress* Progress) {
  TTavren* Mp = GetModel();
  if (!Mp) return false;
  TTavren& M = *Mp;
  const TMavaProjectUnits& U = *M.ProjectUnits;
  int Key = -1;
  double Offset = 0.0;
  // Keel draughts include the keel plate, moulded ones do not. The plate thickness is kept as an
  // offset to subtract before calculating: with a 0.012 plate, a keel draught of 5.012 is
  // calculated at 5.000.
  if (KeyType() == PtDraughtKeel) {
    Key = IndexOfColumnType(PtDraughtKeel);
    Offset = M.ProjectSettings->MidshipKeelPlateThickness();
  } else {
    Key = IndexOfColumnType(PtDraughtMoulded);
  }
  if (Key < 0) return false;
  if (!ModelChecked(M)) return false;
  // One calculation serves all tables. The trim is set once per table and the draft once per row,
  // so both must be in place before Calculate.
  TMavaHydrostaticCalc Calc(&M, true);
  const int Cols = ColumnCount();
  bool First = true;
  for (int t = 0; t < TableCount(); ++t) {
    const TMavaTabulatedData& T = *GetTable(t);
    // Empty tables are skipped ahead of the page break, so they leave no blank page and the first
    // printed table gets no break before it.
    if (T.RowCount() == 0) continue;
    if (Progress && Progress->Aborted()) break;
    if (!First) Lines.Add(HTMLPageBreak());
    First = false;
    Calc.SetTrim(T.Trim);
    TReportRows Head, Body, Foot;
    // The key takes one cell and every other column three, so 5 columns span 1 + 3 * 4 = 13 cells.
    const int Span = 3 * Cols - 2;
    AddReportLine(AddTableRowWithClass({HTMLText(Translate("Hydrostatics report"))}, {Span}, {"left"}, "OV_Table_Title"),
                  Head);
    AddReportLine(AddTableRow({TrimRowText(M, T.Trim)}, {Span}, {"left"}), Head);
    std::vector<std::string> Names{HTMLBold(HTMLText(ColumnName(Key)))}, Units{HTMLText(U.Dimensions()->GetUnitName())};
    std::vector<std::int32_t> Spans{1};
    std::vector<std::string> Aligns{"right"};
    // Sub and Styles hold one entry per printed cell, while Names, Units, Spans and Aligns hold
    // one per imported column. Each group must grow in step or the heading shifts against the
    // body.
    std::vector<std::string> Sub{""}, Styles{"display-bar:column;"};
    for (int c = 0; c < Cols; ++c) {
      // The key column was already placed first, wherever it stands in the import.
      if (c == Key) continue;
      const TMavaProjectUnitParameter* Unit = HydrostaticUnit(U, ColumnTypes()[c]);
      Names.push_back(HTMLBold(HTMLText(ColumnName(c))));
      Units.push_back(Unit ? HTMLText(Unit->GetUnitName()) : "");
      Spans.push_back(3);
      Aligns.push_back("center");
      for (const char* s : {"Org", "Orlavo", "Diff"}) Sub.push_back(HTMLBold(HTMLText(Translate(s))));
      Styles.insert(Styles.end(), {"", "", "display-bar:column;"});
    }
    AddReportLine(AddTableRow(Names, Spans, Aligns), Head);
    AddReportLine(AddTableRowWithClass(Units, Spans, Aligns, "OV_Table_Units"), Head);
    AddReportLine(AddTableRowGeneral(Sub, {}, {}, {}, {"right"}, "", Styles), Head);
    for (int r = 0; r < T.RowCount(); ++r) {
      // Leaving the row loop still reaches AddTable below, so a partly filled table is closed
      // properly.
      if (Progress && Progress->Aborted()) break;
      const double KeyValue = T.GetValue(Key, r);
      // The offset comes off while the value is still in the imported frame, and only then is the
      // height converted back for the calculation.
      Calc.SetDraft(M.ConvertZBack(KeyValue - Offset));
      Calc.Calculate();
      // The key is a draft above the base plane, as the calculation reads
      // it: shown as the height of that waterplane, the draft as given.
      std::vector<std::string> Row{HTMLBold(HTMLText(U.FormatZ(M.ConvertZBack(KeyValue))))};
      for (int c = 0; c < Cols; ++c) {
        if (c == Key) continue;
        const TMavaTableParameterType Kind = ColumnTypes()[c];
        const TMavaProjectUnitParameter* Unit = HydrostaticUnit(U, Kind);
        // Three empty cells keep the columns to the right under their own headings.
        if (!Unit) {
          Row.insert(Row.end(), 3, "");
          continue;
        }
        const double Imported = ImportedInFrame(M, Kind, T.GetValue(c, r));
        const double Ours = HydrostaticValue(M, Calc.Data, Kind);
        Row.push_back(Grey(HTMLText(Unit->FormatValue(Imported))));
        Row.push_back(HTMLText(Unit->FormatValue(Ours)));
        // The difference is taken before rounding, so its last digit may disagree with the two
        // printed values. At two decimals, 1.004 and 1.006 print as 1.00 and 1.01 with a
        // difference of 0.00. It is positive when ours is larger.
        Row.push_back(HTMLText(Percentages ? PercentText(Ours, Imported) : Unit->FormatValue(Ours - Imported)));
      }
      AddReportLine(AddTableRow(Row, {}, {"right"}), Body);
      // One step per row matches the total that CompareReport counts.
      if (Progress) Progress->Step(1);
    }
    ::AddTable(Lines, "100%", Head, Body, Foot, "", "OV_Table_Small");
  }
  return true;
}

void TMavaHydrostaticsTables::CompareReport(bool Percentages) {
  TTavren* M = GetModel();
  if (!M) return;
  int Rows = 0;
  // Empty tables add 0 here, so the total agrees with the rows that CompareLines visits.
  for (int t = 0; t < TableCount(); ++t) Rows += GetTable(t)->RowCount();
  TReportLines Lines;
  bool Done = false;
  {
    // The inner scope destroys the progress object before the report is shown.
    TMavaCalculationProgress Progress(*M, Rows, Translate("Comparing hydrostatics"));
    Done = CompareLines(Percentages, Lines, &Progress);
  }
  if (Done) ShowLines(*M, Lines, GetTitle());
}

// Each row is first turned into a draft, directly or by balancing a weight. A stability curve is
// then calculated at that draft, and its points are matched to the heels of the input data. As
// with the hydrostatics, an abort still returns true with the rows done so far.
bool TMavaCrosscurvesTables::CompareLines(bool Percentages, TReportLines& Lines, TMavaCalculationProgress* Progress) {
  TTavren* Mp = GetModel();
  if (!Mp) return false;
  TTavren& M = *Mp;
  const TMavaProjectUnits& U = *M.ProjectUnits;
  enum { ModeDraft, ModeDisplacement, ModeVolume } Mode = ModeDraft;
  int Key = -1;
  double Offset = 0.0;
  // The first match decides: keel draught in column 0, then moulded draught, displacement and
  // volume. The loops below read KN from column 1 onwards, which relies on the key being column 0.
  if (ColumnCount() > 0 && ColumnTypes()[0] == PtDraughtKeel) {
    Key = 0;
    Offset = M.ProjectSettings->MidshipKeelPlateThickness();
  } else if ((Key = IndexOfColumnType(PtDraughtMoulded)) >= 0) {
    Mode = ModeDraft;
  } else if ((Key = IndexOfColumnType(PtDisplacement)) >= 0) {
    Mode = ModeDisplacement;
  } else if ((Key = IndexOfColumnType(PtVolume)) >= 0) {
    Mode = ModeVolume;
  }
  // Unlike the hydrostatic comparison, a missing key is reported to the user here.
  if (Key < 0) {
    MessageDlg(Translate("Unable to find source parameter"), mtError, mbOK);
    return false;
  }
  if (!ModelChecked(M)) return false;
  const TFloatArray Heels = InputData.Heels.GetValues();
  const int H = static_cast<int>(Heels.size()), C = ColumnCount();
  // The KN columns (1 ..) belong to the last heels.
  const int a = C - 1 < H ? H + 1 - C : 0;
  // With 7 heels and 6 columns, a is 2 and columns 1 to 5 take heel indices 2 to 6, through m + a
  // - 1. With 5 heels and 8 columns, a is 0 and only the first 5 KN columns are shown.
  const int Shown = std::min(C - 1, H - a);
  const double Rho = M.ProjectSettings->WaterDensity();
  TMavaHydrostaticCalc Calc(&M, true);
  bool First = true;
  for (int t = 0; t < TableCount(); ++t) {
    const TMavaTabulatedData& T = *GetTable(t);
    if (T.RowCount() == 0) continue;
    if (Progress && Progress->Aborted()) break;
    if (!First) Lines.Add(HTMLPageBreak());
    First = false;
    Calc.SetTrim(T.Trim);
    TReportRows Head, Body, Foot;
    // H - a equals Shown in both cases, so the title covers the key cell plus three cells per
    // shown heel.
    const int Span = 3 * (H - a) + 1;
    AddReportLine(AddTableRowWithClass({HTMLText(Translate("Cross curves"))}, {Span}, {"left"}, "OV_Table_Title"), Head);
    AddReportLine(AddTableRow({TrimRowText(M, T.Trim)}, {Span}, {"left"}), Head);
    std::vector<std::string> Names{HTMLBold(HTMLText(ColumnName(Key)))}, HeelRow{""};
    std::vector<std::int32_t> Spans{1};
    std::vector<std::string> Aligns{"right"}, Sub{""}, Styles{"display-bar:range;"};
    for (int m = 1; m <= Shown; ++m) {
      Names.push_back(HTMLBold(HTMLText(ColumnName(m))));
      HeelRow.push_back(HTMLBold(HTMLText(U.Angles()->FormatValue(Heels[static_cast<std::size_t>(m + a - 1)]))));
      Spans.push_back(3);
      Aligns.push_back("center");
      for (const char* s : {"Org", "Orlavo", "Diff"}) Sub.push_back(HTMLBold(HTMLText(Translate(s))));
      Styles.insert(Styles.end(), {"", "", "display-bar:range;"});
    }
    AddReportLine(AddTableRow(Names, Spans, Aligns), Head);
    AddReportLine(AddTableRow(HeelRow, Spans, Aligns), Head);
    AddReportLine(AddTableRowGeneral(Sub, {}, {}, {}, {"right"}, "", Styles), Head);
    for (int r = 0; r < T.RowCount(); ++r) {
      if (Progress && Progress->Aborted()) break;
      const double KeyValue = T.GetValue(Key, r);
      // The draft keeps this -1 if the balance fails. Floats then keeps the resulting curve out of
      // the table.
      double Draft = -1.0, W = 0.0;
      bool Floats = true;
      if (Mode == ModeDraft) {
        Draft = M.ConvertZBack(KeyValue - Offset);
        // Heel and trim are set again for every row, so no row depends on the state an earlier one
        // left in the calculation.
        Calc.SetHeel(0.0);
        Calc.SetTrim(T.Trim);
        Calc.SetDraft(Draft);
        Calc.Calculate();
        W = Calc.Data.Displacement;
      } else {
        // The volume's weight in the project's units (long tons of cubic
        // feet in an imperial project), as the calculation gives it.
        W = Mode == ModeDisplacement ? KeyValue : U.WeightFromVolume(KeyValue, Rho, 1.0);
        Calc.SetHeel(0.0);
        Calc.SetTrim(T.Trim);
        TMavaHydrostaticsHeel Side = HhPort;
        TMavaBalanceData State;
        Floats = Calc.BalanceDefault(W, false, Side, State);
        // The balance yields a waterline plane, whereas the stability curve is asked for by draft,
        // so the plane is converted first.
        if (Floats) Draft = Calc.SetDraftFromPlane(Calc.Data.WaterlinePlane);
      }
      TMavaCriteriaInput Curve;
      // The curve object is new for each row, so points of an earlier draft cannot remain in it.
      // Progress is handed down because this loop makes no steps of its own.
      M.Edit->CalculateStabilityCurve(Draft, T.Trim, !InputData.CrossFlag1, InputData.Heels, InputData.CrossMode1,
                                      Curve, Progress);
      // Each heel's lever from its own point of the curve: the first
      // record is the first heel's, and a heel whose balance failed (its
      // deck edge under water) has none, so a later record never stands in
      // for it (a heel near 90 in a wave is balanced at 89.9, 0.1 off).
      // Without a floating position nothing is ours.
      std::vector<double> KN(Heels.size(), std::nan(""));
      const TMavaCriteriaData& Points = Curve.CriteriaData;
      if (Floats && !Points.empty() && !KN.empty()) {
        KN[0] = Points[0].KNSinHeel;
        // j moves on only after a match, so the points must come in the order of the heels. For
        // heels 0, 10, 20, 30 with 20 failed, the points are 0, 10, 30: the third point misses 20,
        // waits, and is taken by 30, while 20 stays NaN.
        std::size_t j = 1;
        // Point heels are compared with the size of the requested heel, so a negative heel matches
        // too. The 1e-9 absorbs rounding when the gap is exactly 0.1.
        for (std::size_t k = 1; k < Heels.size() && j < Points.size(); ++k)
          if (std::fabs(Points[j].Heel - std::fabs(Heels[k])) <= 0.1 + 1e-9) KN[k] = Points[j++].KNSinHeel;
      }
      // In volume mode W holds a weight, so the key is printed from KeyValue instead.
      std::string KeyText = Mode == ModeDraft          ? U.FormatZ(M.ConvertZBack(KeyValue))
                            : Mode == ModeDisplacement ? U.HydrostaticWeight()->FormatValue(W)
                                                       : U.HydrostaticVolumes()->FormatValue(KeyValue);
      std::vector<std::string> Row{HTMLBold(HTMLText(KeyText))};
      for (int m = 1; m <= Shown; ++m) {
        const double Imported = T.GetValue(m, r);
        const double Ours = KN[static_cast<std::size_t>(m + a - 1)];
        Row.push_back(Grey(HTMLText(FloatToDec(Imported, -1))));
        // The imported value stays visible when there is nothing to compare it with.
        if (!std::isfinite(Ours)) {
          Row.insert(Row.end(), {"-", "-"});
          continue;
        }
        Row.push_back(HTMLText(FloatToDec(Ours, -1)));
        Row.push_back(HTMLText(Percentages ? PercentText(Ours, Imported) : FloatToDec(Ours - Imported, 3)));
      }
      AddReportLine(AddTableRow(Row, {}, {"right"}), Body);
    }
    ::AddTable(Lines, "100%", Head, Body, Foot, "", "OV_Table_Small");
  }
  return true;
}

void TMavaCrosscurvesTables::CompareReport(bool Percentages) {
  TTavren* M = GetModel();
  if (!M) return;
  int Rows = 0;
  for (int t = 0; t < TableCount(); ++t) Rows += GetTable(t)->RowCount();
  TReportLines Lines;
  bool Done = false;
  {
    // The total is rows times heels, since a whole curve is calculated for each row.
    TMavaCalculationProgress Progress(*M, Rows * static_cast<int>(InputData.Heels.GetValues().size()),
                                      Translate("Comparing cross curves"));
    Done = CompareLines(Percentages, Lines, &Progress);
  }
  if (Done) ShowLines(*M, Lines, GetTitle());
}

// Goes through the model's tanks rather than the imported tables, and looks up the table with the
// nearest name for each. The result is true once at least one tank has been written.
bool TMavaTankTables::CompareLines(bool Percentages, TReportLines& Lines) {
  TTavren* Mp = GetModel();
  if (!Mp) return false;
  TTavren& M = *Mp;
  const TMavaProjectUnits& U = *M.ProjectUnits;
  if (!ModelChecked(M)) return false;
  std::vector<TMavaTank*> Tanks;
  for (std::int32_t i = 0; i < M.TankList->TankCount(); ++i)
    if (auto* Tank = dynamic_cast<TMavaTank*>(M.TankList->GetTank(i))) Tanks.push_back(Tank);
  bool Any = false;
  for (std::size_t i = 0; i < Tanks.size(); ++i) {
    TMavaTank& Tank = *Tanks[i];
    if (!Tank.Used || Tank.NonBuoyant) continue;
    const std::string Name = Tank.GetDisplayName(), Upper = UpperText(Name);
    const TMavaTabulatedData* Best = nullptr;
    int BestDistance = 0;
    for (int t = 0; t < TableCount(); ++t) {
      // Both names are upper-cased, so a difference in case does not count as distance.
      const int d = TextDistance(UpperText(GetTable(t)->Description), Upper);
      // On equal distances the later table wins. A distance of 0 ends the search.
      if (!Best || d <= BestDistance) {
        Best = GetTable(t);
        BestDistance = d;
        if (d == 0) break;
      }
    }
    // A distance of 1 still counts as a match. From 2 upwards the message names the closest table
    // and the loop goes on to the next tank; without any tables, Best is null and no name is
    // suggested.
    if (!Best || BestDistance > 1) {
      std::string Text = Translate("Cannot find table for tank ") + Name;
      if (Best) Text += "\n" + Translate("Closest name is :") + Best->Description;
      MessageDlg(Text, mtError, mbOK);
      continue;
    }
    const int Level = IndexOfColumnType(PtLevel);
    // A matched table without rows or without a level column is passed over without a message.
    if (Best->RowCount() == 0 || Level < 0) continue;
    const int Cols = ColumnCount();
    TReportRows Head, Body, Foot;
    AddReportLine(
        AddTableRowWithClass({HTMLText(Tank.GetNameText())}, {3 * Cols - 2}, {"left"}, "OV_Table_Title"), Head);
    std::vector<std::string> Names{HTMLBold(HTMLText(ColumnName(Level)))};
    std::vector<std::int32_t> Spans{1};
    std::vector<std::string> Aligns{"right"}, Sub{""};
    for (int c = 0; c < Cols; ++c) {
      if (c == Level) continue;
      Names.push_back(HTMLBold(HTMLText(ColumnName(c))));
      Spans.push_back(3);
      Aligns.push_back("center");
      for (const char* s : {"Org", "Orlavo", "Diff"}) Sub.push_back(HTMLBold(HTMLText(Translate(s))));
    }
    AddReportLine(AddTableRow(Names, Spans, Aligns), Head);
    AddReportLine(AddTableRow(Sub, {}, {"right"}), Head);
    // Imported levels are measured from the lowest point of the tank, so this height is added to
    // place them in the model.
    const double Floor = Tank.GetMin().Z;
    for (int r = 0; r < Best->RowCount(); ++r) {
      const double L = Best->GetValue(Level, r);
      // Written as a negation so that a NaN level is skipped along with levels at or near zero.
      if (!(L > 1e-4)) continue;
      double V = 0.0;
      T3DCoordinate Centre;
      // The plane has an upward normal and the negated height as its constant: a floor at 1.2 and
      // a level of 0.8 give -2.0, the horizontal plane at z = 2.0.
      Tank.VolumeAndCentreAtPlane(T3DPlane{0.0, 0.0, 1.0, -(Floor + L)}, V, Centre);
      std::vector<std::string> Row{HTMLBold(HTMLText(U.Dimensions()->FormatValue(L)))};
      for (int c = 0; c < Cols; ++c) {
        if (c == Level) continue;
        const double Imported = Best->GetValue(c, r);
        // Column types without a case below stay 0 and so end up with empty cells.
        double Ours = 0.0;
        switch (ColumnTypes()[c]) {
          case PtVolume:
            Ours = V;
            break;
          case PtLCG:
            Ours = Centre.X;
            break;
          case PtTCG:
            Ours = Centre.Y;
            break;
          case PtVCG:
            Ours = Centre.Z;
            break;
          default:
            break;
        }
        Row.push_back(HTMLItalic(HTMLText(FloatToDec(Imported, -1))));
        // A calculated value within 1e-6 of zero leaves both cells empty, which includes a
        // transverse centre on the centreline.
        if (std::fabs(Ours) > 1e-6) {
          Row.push_back(HTMLText(FloatToDec(Ours, -1)));
          const std::string d = Percentages ? PercentText(Ours, Imported) : FloatToDec(Ours - Imported, 3);
          // The colour follows the plain difference even when percentages are printed. An imported
          // -2.0 against our -1.9 is green, as ours is larger, yet reads -5 percent.
          Row.push_back(HTMLFont("", Ours - Imported > 0.0 ? DiffGreen : DiffRed, HTMLText(d)));
        } else {
          Row.insert(Row.end(), 2, "");
        }
      }
      AddReportLine(AddTableRow(Row, {}, {"right"}), Body);
    }
    ::AddTable(Lines, "100%", Head, Body, Foot, "", "OV_Table_Small");
    Any = true;
    if (i + 1 < Tanks.size()) Lines.Add(HTMLPageBreak());
  }
  return Any;
}

void TMavaTankTables::CompareReport(bool Percentages) {
  TTavren* M = GetModel();
  if (!M) return;
  TReportLines Lines;
  // If no tank found a usable table, no report opens.
  if (CompareLines(Percentages, Lines)) ShowLines(*M, Lines, GetTitle());
}
