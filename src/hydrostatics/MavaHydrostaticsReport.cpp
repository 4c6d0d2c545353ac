// The hydrostatics table report (TMavaEdit::DesignHydrostaticsReport): one
// table per trim over the drafts of the input, with the columns the user
// chose in the preferences, followed by the notes and a nomenclature table.
//
// The drafts of a trim go through one many-draft pass over the hull. The
// user is asked for Cancel after every fifth draft (where the table gets
// its blank row) and after each trim; what was computed before a Cancel
// stays in the report.
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaBaseUnitText.h"
#include "hydrostatics/MavaCalculationProgress.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "hydrostatics/MavaHydrostaticsReport.h"
#include "hydrostatics/MavaWaveReport.h"
#include "model/MavaEdit.h"
#include "model/MavaInputRanges.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "drawing/MavaBitmapTools.h"
#include "drawing/MavaMetafile.h"
#include "surface/MavaSubdivisionLayer.h"
#include "reports/MavaGraph.h"
#include "reports/MavaReportGraphic.h"
#include "reports/MavaReportWriter.h"
#include "tanks/MavaDisplacementLosses.h"

namespace {

// The cap of the series a range produces (TMavaInputRange::GetValues).
constexpr int MaxRangeValues = 1000;

// What a column shows: its quantity decides the unit cell and the format.
enum class TColumnFormat : std::uint8_t {
  Z,
  X,
  Y,
  Length,
  HydVolume,
  HydWeight,
  Area,
  Inertia,
  MCT,
  TPC,
  Coefficient,
  Cw,
  Percentage
};

struct TColumnKind {
  const char* Header;
  const char* Nomenclature;  // nullptr: not listed
  TColumnFormat Format;
};

// Indexed by the column kind of the preferences' list (0..27).
const TColumnKind ColumnKinds[HydrostaticsColumnKinds] = {
    {"Draft", "Moulded draft, measured from baseline", TColumnFormat::Z},
    {"Lwl", "Length on waterline", TColumnFormat::Length},
    {"Bwl", "Beam on waterline", TColumnFormat::Length},
    {"Vol. mould", "Moulded volume", TColumnFormat::HydVolume},
    {"Volume", "Total displaced volume", TColumnFormat::HydVolume},
    {"Displ FW", "Displacement fresh water", TColumnFormat::HydWeight},
    {"Displ.", "Displacement", TColumnFormat::HydWeight},
    {"LCB", "Longitudinal center of buoyancy", TColumnFormat::X},
    {"VCB", "Vertical center of buoyancy", TColumnFormat::Z},
    {"TCB", "Transverse center of buoyancy", TColumnFormat::Y},
    {"Cb", "Block coefficient", TColumnFormat::Coefficient},
    {"Am", "Midship section area", TColumnFormat::Area},
    {"Cm", "Midship coefficient", TColumnFormat::Coefficient},
    {"Aw", "Waterplane area", TColumnFormat::Area},
    {"Cw", "Waterplane coefficient", TColumnFormat::Cw},
    {"LCF", "Waterplane center of floatation", TColumnFormat::X},
    {"Cp", "Prismatic coefficient", TColumnFormat::Coefficient},
    {"S", "Wetted surface area", TColumnFormat::Area},
    {"KMt", "Transverse metacentric height", TColumnFormat::Z},
    {"KMl", "Longitudinal metacentric height", TColumnFormat::Z},
    {"MCT", "Moment to change trim one unit", TColumnFormat::MCT},
    {"It", "Transverse moment of inertia", TColumnFormat::Inertia},
    {"Il", "Longitudinal moment of inertia", TColumnFormat::Inertia},
    {"BMt", "Transverse metacentric radius", TColumnFormat::Length},
    {"BMl", "Longitudinal metacentric radius", TColumnFormat::Length},
    {"TpCm", "Weight to change the immersion with one unit", TColumnFormat::TPC},
    {"LCB %", nullptr, TColumnFormat::Percentage},
    {"LCF %", nullptr, TColumnFormat::Percentage},
};

constexpr int KindDraft = 0, KindLCB = 7, KindBlockCoefficient = 10, KindMidshipCoefficient = 12, KindLCF = 15;

const TMavaProjectUnitParameter* ParameterOf(const TMavaProjectUnits& U, TColumnFormat F) {
  switch (F) {
    case TColumnFormat::Z:
    case TColumnFormat::X:
    case TColumnFormat::Y:
    case TColumnFormat::Length:
      return U.Dimensions();
    case TColumnFormat::HydVolume:
      return U.HydrostaticVolumes();
    case TColumnFormat::HydWeight:
      return U.HydrostaticWeight();
    case TColumnFormat::Area:
      return U.Areas();
    case TColumnFormat::Inertia:
      return U.MomentOfInertia();
    case TColumnFormat::MCT:
      return U.MomentToChangeTrim();
    case TColumnFormat::TPC:
      return U.ImmersionRate();
    default:
      return nullptr;
  }
}

double ColumnValue(int Kind, const TMavaHydrostaticsData& D, double Draft, const TMavaProjectUnits& U) {
  switch (Kind) {
    case 0:
      return Draft;
    case 1:
      return D.LengthWaterline;
    case 2:
      return D.BeamWaterline;
    case 3:
      return D.MouldedVolume;
    case 4:
      return D.TotalVolume;
    case 5:
      return U.WeightFromVolume(D.TotalVolume, 1.0, 1.0);
    case 6:
      return D.Displacement;
    case 7:
      return D.CenterOfBuoyancy.X;
    case 8:
      return D.CenterOfBuoyancy.Z;
    case 9:
      return D.CenterOfBuoyancy.Y;
    case 10:
      return D.BlockCoefficient;
    case 11:
      return D.MidshipArea;
    case 12:
      return D.MidshipCoefficient;
    case 13:
      return D.WaterPlaneArea;
    case 14:
      return D.WaterplaneCoefficient;
    case 15:
      return D.CenterOfFlotation.X;
    case 16:
      return D.PrismaticCoefficient;
    case 17:
      return D.WettedSurface;
    case 18:
      return D.KMt;
    case 19:
      return D.KMl;
    case 20:
      return D.MCT;
    case 21:
      return D.TransverseInertia;
    case 22:
      return D.LongitudinalInertia;
    case 23:
      return D.BMt;
    case 24:
      return D.BMl;
    case 25:
      return D.TPC;
    case 26:
      return D.LCBPercentage;
    case 27:
      return D.LCFPercentage;
    default:
      return 0.0;
  }
}

std::string FormatColumn(TColumnFormat F, double Value, const TMavaProjectUnits& U) {
  if (!std::isfinite(Value)) return "-";
  switch (F) {
    case TColumnFormat::Z:
      return U.FormatZ(Value);
    case TColumnFormat::X:
      return U.FormatX(Value);
    case TColumnFormat::Y:
      return U.FormatY(Value);
    case TColumnFormat::Coefficient:
      return FormatHydrostaticCoefficient(Value);
    case TColumnFormat::Cw:
      return FloatToDec(Value, 3);
    case TColumnFormat::Percentage:
      return FloatToDec(Value, 2);
    default:
      return ParameterOf(U, F)->FormatValue(Value);
  }
}

std::string UnitCell(TColumnFormat F, const TMavaProjectUnits& U) {
  if (F == TColumnFormat::Percentage) return "%";
  const TMavaProjectUnitParameter* P = ParameterOf(U, F);
  return P ? P->GetUnitSymbolHTML() : std::string();
}

std::string ReferenceText(const TTavren& M) {
  const TMavaProjectSettings& P = *M.ProjectSettings;
  const std::string x = M.ProjectUnits->Dimensions()->FormatValue(P.Origin().X);
  switch (P.LongitudinalReference) {
    case TMavaProjectRefPoint::RpAftPP:
      return Translate("measured from the aft perpendicular at X=0.0");
    case TMavaProjectRefPoint::RpForwardPP:
      return Translate("measured from the forward perpendicular at X=") + x;
    case TMavaProjectRefPoint::RpMidship:
      return Translate("measured from the mid ship at X=") + x;
    case TMavaProjectRefPoint::RpCustom:
      return Translate("measured from X=") + x;
  }
  return {};
}

// The horizontal axis of a column's curve of form (-1: no curve): 0
// volumes and displacements, 1 KMt, 2 LCB and LCF, 3 MCT, 4 TpCm.
int CurveAxis(int Kind) {
  switch (Kind) {
    case 3:
    case 4:
    case 5:
    case 6:
      return 0;
    case 18:
      return 1;
    case 7:
    case 15:
      return 2;
    case 20:
      return 3;
    case 25:
      return 4;
    default:
      return -1;
  }
}

// A value of a curve's column in the unit the axis shows.
double CurveValue(int Kind, TColumnFormat F, double Value, const TMavaProjectUnits& U) {
  if (Kind == KindLCB || Kind == KindLCF) return U.XToDisplay(Value);
  if (F == TColumnFormat::Z) return U.ZToDisplay(Value);
  const TMavaProjectUnitParameter* P = ParameterOf(U, F);
  return P ? P->ToDisplay(Value) : Value;
}

std::unique_ptr<TMavaGraph> CurvesOfFormGraph(bool BoK, const TMavaProjectUnits& U) {
  auto G = std::make_unique<TMavaGraph>();
  G->SetSize(650, 650 * 3 / 2);
  G->Options.Title = Translate("Curves of form");
  G->Options.ShowTitle = true;
  G->Legend.Visible = true;
  G->YAxis(0)->Caption = Translate(BoK ? "Mean draft BoK" : "Draft") + U.Dimensions()->GetUnitSuffix();
  G->XAxis(0)->Caption.clear();
  for (int a = 1; a <= 4; ++a) {
    TMavaGraphAxis* X = G->AddAxis(true);
    X->Caption.clear();
    X->Side = a % 2 == 1 ? 1 : 0;
  }
  return G;
}

// One cell of a column: the visible kind, or the extra "Mean draft BoK"
// column that follows a Draft column (Kind -1).
struct TReportColumn {
  int Kind;
  TColumnFormat Format;
};

// The series a range produces, with a warning when it was cut at the cap
// (the user would otherwise see a table that silently ends early).
TFloatArray RangeValues(const TMavaInputRange& Range, const std::string& What, TReportLines& Lines) {
  TFloatArray Values = Range.GetValues();
  const std::int64_t LeftOut = ValuesLeftOutOfRange(Range);
  if (LeftOut > 0)
    Lines.Add(
        HTMLBold(HTMLText(Translate(What) + ": " + std::to_string(LeftOut) + " " +
                          Translate("values left out: a series holds at most 1000 values, so the step was widened."))) +
        "<br>");
  return Values;
}

// Clears the running flag however the report ends.
struct TRunningGuard {
  bool& Flag;
  explicit TRunningGuard(bool& F) : Flag(F) { Flag = true; }
  ~TRunningGuard() { Flag = false; }
};

// Lets every fifth question of a many-draft pass for Cancel through to the
// command object's step handler (the first question comes before any draft,
// the next ones before each further draft) and restores the handler.
struct TStepGate {
  using THandler = std::function<void(void* Sender, bool& Abort)>;
  THandler& Slot;
  THandler Saved;
  std::int64_t Polls = 0;
  explicit TStepGate(THandler& ASlot) : Slot(ASlot), Saved(ASlot) {
    Slot = [this](void* Sender, bool& Abort) {
      ++Polls;
      if (Polls > 2 && (Polls - 2) % 5 == 0 && Saved) Saved(Sender, Abort);
    };
  }
  ~TStepGate() { Slot = std::move(Saved); }
  TStepGate(const TStepGate&) = delete;
  TStepGate& operator=(const TStepGate&) = delete;
};

// Shows each surface layer as the hydrostatics count it (visible when used
// in hydrostatics) and no more opaque than MaxAlpha, for the pictures of
// the buoyant hull, and puts visibility and transparency back however the
// pictures end.
class TBuoyantLayersGuard {
public:
  TBuoyantLayersGuard(TTavren& M, std::uint8_t MaxAlpha) {
    for (std::int32_t i = 0; i < M.NumberOfLayers(); ++i) {
      TMavaSubdivisionLayer* L = M.Layer(i);
      if (!L) continue;
      Kept.push_back({L, L->GetVisible(), L->AlphaBlend});
      L->SetVisible(L->GetUseInHydrostatics());
      if (L->AlphaBlend > MaxAlpha) L->AlphaBlend = MaxAlpha;
    }
  }
  ~TBuoyantLayersGuard() {
    for (const TKept& K : Kept) {
      if (K.Layer->GetVisible() != K.Visible) K.Layer->SetVisible(K.Visible);
      K.Layer->AlphaBlend = K.Alpha;
    }
  }
  TBuoyantLayersGuard(const TBuoyantLayersGuard&) = delete;
  TBuoyantLayersGuard& operator=(const TBuoyantLayersGuard&) = delete;

private:
  struct TKept {
    TMavaSubdivisionLayer* Layer;
    bool Visible;
    std::uint8_t Alpha;
  };
  std::vector<TKept> Kept;
};

// A rendered picture into the report: 24 bits, at most 1750 pixels wide,
// the full width of the page.
void AddHullPicture(QImage Image, TReportLines& Lines, TReportPictures& Pictures) {
  TMavaBitmap Bitmap;
  Bitmap.Image = std::move(Image);
  TMavaBitmapTools::ConvertPixelFormat(Bitmap, pf24bit);
  if (Bitmap.Width() > 1750) {
    const int Height = static_cast<int>(std::nearbyint(Bitmap.Height() * 1750.0 / Bitmap.Width()));
    TMavaBitmapTools::ResizeDefaultFilter(Bitmap, 1750, std::max(Height, 1), true, true, clWhite);
  }
  HTMLImageCentered(std::make_unique<TBitmapGraphic>(std::move(Bitmap.Image)), "image", &Lines, Pictures, -100, 0);
}

// The two pictures of the hull as the calculation counts it, from aft and
// from forward. Nothing without a picture viewport (headless runs) or when
// the first render gives nothing.
void BuoyantHullPictures(TMavaEdit& E, TTavren& M, TReportLines& Lines, TReportPictures& Pictures,
                         std::int32_t Level) {
  const std::int32_t Alpha = std::clamp<std::int32_t>(M.Preferences->LoadCaseHullTransparency, 0, 255);
  TBuoyantLayersGuard Layers(M, static_cast<std::uint8_t>(Alpha));
  auto Draw = [&E](IMavaOpenGLModelViewport& V) { E.DrawBuoyantHull(V); };
  auto Frame = [&E](T3DCoordinate& Min, T3DCoordinate& Max) { E.RequestHullAndTankExtents(Min, Max); };
  IMavaPictureViewport* V = M.PreparePictureViewport(Draw, Frame, -70.0, 30.0, clWhite);
  if (!V) return;
  QImage First = V->Render(4000, 2000, clWhite);
  if (First.isNull()) return;
  Lines.Add(HTMLHeader(HTMLText(Translate("Buoyant hull")), Level));
  Lines.Add(HTMLText(Translate("The following figures represent the geometry of the watertight hull as considered "
                               "in the hydrostatic and stability calculations.")));
  if (!M.TankList->CollectTankNames(false).empty())
    Lines.Add(" " + HTMLText(Translate("Non-buoyant tanks from the table above are displayed inside the hull.")));
  AddHullPicture(std::move(First), Lines, Pictures);
  V = M.PreparePictureViewport(Draw, Frame, 110.0, 30.0, clWhite);
  if (V) {
    V->ZoomExtents(true);
    QImage Second = V->Render(4000, 2000, clNone);
    if (!Second.isNull()) AddHullPicture(std::move(Second), Lines, Pictures);
  }
  Lines.Add(HTMLPageBreak());
}

}  // namespace

std::string FormatHydrostaticCoefficient(double Value) {
  if (!std::isfinite(Value) || Value <= -0.001 || Value >= 1.001) return "-";
  return FloatToDec(Value, 3);
}

std::int64_t ValuesLeftOutOfRange(const TMavaInputRange& Range) {
  if (!Range.UseRange) return 0;
  int Capped = 0, Full = 0;
  TFloatArray Scratch;
  MakeValueRange(Range.StartValue, Range.EndValue, Range.StepSize, MaxRangeValues, Capped, Scratch);
  MakeValueRange(Range.StartValue, Range.EndValue, Range.StepSize, MaxValueRangeCount, Full, Scratch);
  return Full > Capped ? Full - Capped : 0;
}

bool TMavaEdit::DesignHydrostaticsReport(TReportLines& Lines, TReportPictures& Pictures, const std::string& Title,
                                         const TMavaHydrostaticsInputData& AInput, std::int32_t HeaderLevel) {
  if (CalculationRunning) return false;
  TRunningGuard Running(CalculationRunning);
  LastReportAborted = false;
  TMavaHydrostaticsInputData Input;
  Input.Assign(AInput);
  TTavren& M = Owner;
  const TMavaProjectUnits& U = *M.ProjectUnits;
  const TMavaProjectSettings& P = *M.ProjectSettings;
  TBusyCursor Busy;
  const double t = P.MidshipKeelPlateThickness();
  const bool BoK = std::fabs(t) > 0.0001;
  std::int32_t Level = HeaderLevel;
  if (!Title.empty()) Lines.Add(HTMLHeader(HTMLText(Title), Level++));
  Lines.Add(HTMLLineBreaks(1));
  Lines.Add(HTMLText(Translate("Water density")) + " : " + U.HydrostaticDensity()->FormatValue(P.WaterDensity()));
  Lines.Add(HTMLLineBreaks(1));
  if (std::fabs(P.MeanShellThickness()) > 1e-5) {
    Lines.Add(HTMLText(Translate("Mean shell thickness")) + " : " +
              U.Dimensions()->FormatValue(P.MeanShellThickness(), 1) + " " + U.Dimensions()->GetUnitSymbolHTML());
    Lines.Add(HTMLLineBreaks(1));
  }
  Lines.Add(HTMLLineBreaks(1));
  ReportDisplacementLosses(M, Lines);
  if (Input.ShowHull) BuoyantHullPictures(*this, M, Lines, Pictures, Level);

  // The visible columns in list order, the BoK column after each Draft.
  std::vector<TReportColumn> Columns;
  std::vector<int> Listed;
  for (const TMavaHydrostaticQuantity& Q : M.Preferences->HydrostaticsColumns) {
    if (!Q.Shown || Q.Code >= HydrostaticsColumnKinds) continue;
    Columns.push_back({Q.Code, ColumnKinds[Q.Code].Format});
    Listed.push_back(Q.Code);
    if (Q.Code == KindDraft && BoK) Columns.push_back({-1, TColumnFormat::Z});
  }

  bool Result = true;
  if (!P.DisableSurfaceCheck() && !CheckModel(false, true)) Result = false;
  if (Result) {
    TMavaHydrostaticCalc Calc(&M, true);
    Calc.SetHeel(0.0);
    const TFloatArray Trims = RangeValues(Input.Trims, "Trims", Lines);
    Calc.WaveSettings.Assign(P.Wave);
    Calc.WaveSettings.Active = Input.UseWave;
    ReportWaveSettings(Calc.WaveSettings, M, Lines);
    const TFloatArray Drafts = RangeValues(Input.Drafts, "Drafts", Lines);
    TMavaCalculationProgress Run(
        M, static_cast<std::int32_t>(std::min<std::size_t>(Trims.size() * Drafts.size(), INT32_MAX)),
        Translate("Hydrostatics"));
    Lines.Add("<center>");
    bool Aborted = false;
    std::vector<std::string> Aligns(Columns.size(), "right");
    for (std::size_t j = 0; j < Trims.size() && !Aborted; ++j) {
      if (j > 0) Lines.Add(HTMLPageBreak());
      Calc.SetTrim(Trims[j]);
      TReportRows Head, Body, Foot;
      Lines.Add(HTMLHeader(
          HTMLText(Translate("Trim") + ": " + U.FormatTrim(Trims[j]) + " ") + U.Dimensions()->GetUnitSymbolHTML(),
          Level));
      std::vector<std::string> Names, Units;
      for (const TReportColumn& C : Columns) {
        if (C.Kind < 0) {
          Names.push_back(HTMLBold(HTMLText(Translate("Mean draft BoK"))));
          Units.push_back(U.Dimensions()->GetUnitSymbolHTML());
          continue;
        }
        const std::string H = HTMLText(Translate(ColumnKinds[C.Kind].Header));
        Names.push_back(C.Kind == KindDraft && BoK ? H : HTMLBold(H));
        Units.push_back(UnitCell(C.Format, U));
      }
      std::unique_ptr<TMavaGraph> Graph = Input.IncludeGraph ? CurvesOfFormGraph(BoK, U) : nullptr;
      std::vector<TMavaGraphSeries*> Curves(Columns.size(), nullptr);
      if (Graph)
        for (std::size_t c = 0; c < Columns.size(); ++c) {
          const int Axis = Columns[c].Kind < 0 ? -1 : CurveAxis(Columns[c].Kind);
          if (Axis < 0) continue;
          const std::string Header = Translate(ColumnKinds[Columns[c].Kind].Header);
          TMavaGraphSeries* S = TMavaGraphSeries::Create(*Graph);
          S->Name = Header;
          S->ShowName = true;
          S->Kind = Input.SmoothCurves ? SkSpline : SkPolyline;
          TMavaGraphAxis* X = Graph->XAxis(Axis);
          S->XAxis = X;
          const TMavaProjectUnitParameter* Param = ParameterOf(U, Columns[c].Format);
          if (!X->Caption.empty()) X->Caption += ", ";
          X->Caption += Header + (Param ? Param->GetUnitSuffix() : std::string());
          if (Axis == 2 && X->MinSpan < 1e-5) X->MinSpan = 0.005 * P.LengthBetweenPerpendiculars();
          Curves[c] = S;
        }
      const std::vector<std::int32_t> Spans(Columns.size(), 1);
      AddReportLine(AddTableRow(Names, Spans, Aligns), Head);
      AddReportLine(AddTableRowWithClass(Units, Spans, Aligns, "OV_Table_Units"), Head);

      // All drafts of the trim in one pass over the hull. The pass asks for
      // Cancel before each draft it finishes; the gate passes every fifth of
      // those questions on, so the user is asked after the fifth, tenth, ...
      // draft, and a Cancel keeps the drafts finished.
      std::vector<double> Group(Drafts.size());
      for (std::size_t k = 0; k < Drafts.size(); ++k) Group[k] = static_cast<double>(static_cast<float>(Drafts[k]));
      std::vector<TMavaHydrostaticsData> Results;
      std::vector<std::uint8_t> Statuses;
      std::vector<bool> Done(Group.size(), true);
      {
        TStepGate Gate(OnCalculationStep);
        std::vector<std::size_t> Order;
        if (!Calc.CalculateDrafts(Group, Results, Statuses, &Run, &Order)) {
          Aborted = true;
          // The pass polls once before it starts and once before each
          // draft; the drafts finished are the first of its order.
          const std::size_t Finished = Gate.Polls >= 2 ? static_cast<std::size_t>(Gate.Polls - 2) : 0;
          for (std::size_t k = 0; k < Order.size(); ++k) Done[Order[k]] = k < Finished;
        }
      }
      std::size_t Written = 0;
      for (std::size_t k = 0; k < Group.size(); ++k) {
        if (!Done[k]) continue;
        std::vector<std::string> Row;
        Row.reserve(Columns.size());
        // A waterline at or below the keel displaces nothing: its centres
        // and metacentres are the zeros of an empty result, which the table
        // would print as heights of the origin below the base plane.
        const bool Dry = !(Results[k].TotalVolume > 0.0);
        // Block and midship coefficients divide by the draft above the base
        // plane: none at or under a base plane above the keel.
        const bool NoDraft = !(Group[k] - P.BasePlaneHeight > 1e-6);
        for (std::size_t c = 0; c < Columns.size(); ++c) {
          const TReportColumn& C = Columns[c];
          const bool DraftCell = C.Kind < 0 || C.Kind == KindDraft;
          const double V = C.Kind < 0 ? Group[k] + t : ColumnValue(C.Kind, Results[k], Group[k], U);
          if (Curves[c] && std::isfinite(V) && !Dry)
            Curves[c]->AddPoint(CurveValue(C.Kind, C.Format, V, U), U.ZToDisplay(Group[k] + t));
          const bool OverDraft = C.Kind == KindBlockCoefficient || C.Kind == KindMidshipCoefficient;
          std::string Cell =
              (Dry && !DraftCell) || (NoDraft && OverDraft) ? std::string("-") : FormatColumn(C.Format, V, U);
          if ((C.Kind == KindDraft && !BoK) || C.Kind < 0) Cell = HTMLBold(Cell);
          Row.push_back(std::move(Cell));
        }
        AddReportLine(AddTableRow(Row, Spans, Aligns), Body);
        if (++Written % 5 == 0)
          AddReportLine(AddTableRow(std::vector<std::string>(Columns.size()), Spans, Aligns), Body);
        Run.Step(1);
        // A leak ends the series: the drafts above it mean nothing.
        if (Statuses[k] & TMavaHydrostaticCalc::StLeakBelowWater) break;
      }
      AddTable(Lines, "100%", Head, Body, Foot, "", "");
      Lines.Add(HTMLLineBreaks(1));
      if (Graph && Graph->SeriesCount() > 0) {
        Lines.Add(HTMLPageBreak());
        std::unique_ptr<TMetafile> Picture = Graph->GetMetafile();
        if (Picture)
          HTMLImageCentered(std::make_unique<TMetafileGraphic>(std::move(*Picture)), "", &Lines, Pictures, -80, 0);
        Lines.Add(HTMLPageBreak());
      }
      if (!Aborted && Run.Aborted()) Aborted = true;
    }
    Lines.Add("</center>");
    LastReportAborted = Aborted;
  }
  if (LastReportAborted) return Result;

  {
    std::vector<std::string> Notes;
    M.AddHydrostaticsNotes(Notes);
    for (std::string& L : Notes) Lines.Add(std::move(L));
  }
  Lines.Add(HTMLLineBreaks(1));
  TReportRows Head, Body, Foot;
  AddReportLine(AddTableRowWithClass({HTMLText(Translate("Nomenclature"))}, {2}, {"left"}, "OV_Table_Title"), Head);
  for (int Kind : Listed) {
    const TColumnKind& K = ColumnKinds[Kind];
    if (!K.Nomenclature) continue;
    std::string Text = Translate(K.Nomenclature);
    if (Kind == KindLCB || Kind == KindLCF) Text += ", " + ReferenceText(M);
    AddReportLine(
        AddTableRow({HTMLBold(HTMLText(Translate(K.Header))), HTMLItalic(HTMLText(Text))}, {1, 1}, {"left", "left"}),
        Body);
    if (Kind == KindDraft && BoK)
      AddReportLine(AddTableRow({HTMLBold(HTMLText(Translate("Mean draft BoK"))),
                                 HTMLItalic(HTMLText(Translate("Draft above the bottom of the keel plating")))},
                                {1, 1}, {"left", "left"}),
                    Body);
  }
  AddTable(Lines, "100%", Head, Body, Foot, Translate("Nomenclature"), "");
  return Result;
}
