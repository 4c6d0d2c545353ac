#include "model/TavrenStandIns.h"

#include <cmath>

#include "foundation/MavaBaseUnitText.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "model/TavrenUnit.h"

namespace StandIn {

// --- display settings ------------------------------------------------------------

void TMavaDisplay::FireCursorIncrement() {
  if (Owner && !Owner->IsDestroying() && Owner->OnChangeCursorIncrement) Owner->OnChangeCursorIncrement(Owner);
}

void TMavaDisplay::Clear() {
  TMavaDisplay Defaults(nullptr);
  ShowControlNet = Defaults.ShowControlNet;
  ShowInteriorEdges = Defaults.ShowInteriorEdges;
  ShowStations = Defaults.ShowStations;
  ShowButtocks = Defaults.ShowButtocks;
  ShowWaterlines = Defaults.ShowWaterlines;
  ShowDiagonals = Defaults.ShowDiagonals;
  ModelView = Defaults.ModelView;
  ShowNormals = Defaults.ShowNormals;
  ShowGrid = Defaults.ShowGrid;
  ShowMarkers = Defaults.ShowMarkers;
  ShowMarkerPoints = Defaults.ShowMarkerPoints;
  ShowControlCurves = Defaults.ShowControlCurves;
  ShowCurvature = Defaults.ShowCurvature;
  ShowHydrostaticData = Defaults.ShowHydrostaticData;
  ShowHydrostDisplacement = Defaults.ShowHydrostDisplacement;
  ShowHydrostPrismCoeff = Defaults.ShowHydrostPrismCoeff;
  ShowHydrostLateralArea = Defaults.ShowHydrostLateralArea;
  ShowHydrostSectionalAreas = Defaults.ShowHydrostSectionalAreas;
  ShowHydrostMetacentricHeight = Defaults.ShowHydrostMetacentricHeight;
  ShowHydrostLCF = Defaults.ShowHydrostLCF;
  ShowFlowlines = Defaults.ShowFlowlines;
  ShowCriticalPoints = Defaults.ShowCriticalPoints;
  ShowLeakPointsOnly = Defaults.ShowLeakPointsOnly;
  ShowDXFBackground = Defaults.ShowDXFBackground;
  ShowBackgroundImages = Defaults.ShowBackgroundImages;
  CurvatureScale = Defaults.CurvatureScale;
  CursorIncrement = Defaults.CursorIncrement;
  ShowFrameNumbers = Defaults.ShowFrameNumbers;
  ShowWeightEstimate = Defaults.ShowWeightEstimate;
  FireCursorIncrement();
}

void TMavaDisplay::SaveBinary(TMavaFileBuffer& B) const {
  const std::uint16_t v = B.Version;
  B.AddInteger(ModelView);
  for (bool f : {ShowControlNet, ShowInteriorEdges, ShowStations, ShowButtocks, ShowWaterlines, ShowNormals,
                 ShowGrid, ShowDiagonals, ShowMarkers, ShowCurvature})
    B.AddBoolean(f);
  B.AddFloat(CurvatureScale);
  if (v < Fv195) return;
  B.AddBoolean(ShowControlCurves);
  if (v < Fv210) return;
  B.AddFloat(CursorIncrement);
  if (v < Fv220) return;
  for (bool f : {ShowHydrostaticData, ShowHydrostDisplacement, ShowHydrostLateralArea, ShowHydrostSectionalAreas,
                 ShowHydrostMetacentricHeight, ShowHydrostLCF})
    B.AddBoolean(f);
  if (v >= Fv456) B.AddBoolean(ShowHydrostPrismCoeff);
  if (v < Fv250) return;
  B.AddBoolean(ShowFlowlines);
  if (v < Fv299) return;
  B.AddBoolean(ShowCriticalPoints);
  if (v < Fv311) return;
  B.AddBoolean(ShowLeakPointsOnly);
  B.AddBoolean(ShowMarkerPoints);
  if (v < Fv614) return;
  B.AddBoolean(ShowDXFBackground);
  if (v >= Fv628) B.AddBoolean(ShowFrameNumbers);
  if (v >= Fv700) B.AddBoolean(ShowBackgroundImages);
  if (v >= Fv1440) B.AddBoolean(ShowWeightEstimate);
}

void TMavaDisplay::LoadBinary(TMavaFileBuffer& B) {
  Clear();
  const std::uint16_t v = B.Version;
  std::int32_t View = 0;
  B.LoadInteger(View);
  const std::uint8_t Low = (std::uint8_t)(View & 0xFF);
  if (Low > MvBoth)
    B.FailRead();
  else
    ModelView = (TMavaModelView)Low;
  for (bool* f : {&ShowControlNet, &ShowInteriorEdges, &ShowStations, &ShowButtocks, &ShowWaterlines, &ShowNormals,
                  &ShowGrid, &ShowDiagonals, &ShowMarkers, &ShowCurvature})
    B.LoadBoolean(*f);
  B.LoadFloat(CurvatureScale);
  if (v < Fv195) return;
  B.LoadBoolean(ShowControlCurves);
  if (v < Fv210) return;
  B.LoadFloat(CursorIncrement);
  if (!(std::fabs(CursorIncrement) >= 1e-5)) CursorIncrement = 0.1;
  FireCursorIncrement();
  if (v < Fv220) return;
  for (bool* f : {&ShowHydrostaticData, &ShowHydrostDisplacement, &ShowHydrostLateralArea,
                  &ShowHydrostSectionalAreas, &ShowHydrostMetacentricHeight, &ShowHydrostLCF})
    B.LoadBoolean(*f);
  if (v >= Fv456) B.LoadBoolean(ShowHydrostPrismCoeff);
  if (v < Fv250) return;
  B.LoadBoolean(ShowFlowlines);
  if (v < Fv299) return;
  B.LoadBoolean(ShowCriticalPoints);
  if (v < Fv311) return;
  B.LoadBoolean(ShowLeakPointsOnly);
  B.LoadBoolean(ShowMarkerPoints);
  if (v < Fv614) return;
  B.LoadBoolean(ShowDXFBackground);
  if (v >= Fv628) B.LoadBoolean(ShowFrameNumbers);
  if (v >= Fv700) B.LoadBoolean(ShowBackgroundImages);
  if (v >= Fv1440) B.LoadBoolean(ShowWeightEstimate);
}

void TMavaProjectSettings::Clear() {
  Origin = T3DCoordinate{0.0, 0.0, 0.0};
  ProjectRefPoint = RpAftPP;
  TrvRefPoint = TrPS;
  UnitSystem = 0;
  CoefficientsOnSubmergedBody = false;
}

std::string TMavaProjectUnits::FormatLength(double Value, int ExtraDecimals) const {
  return FloatToDec(Value, 3 + ExtraDecimals, 3 + ExtraDecimals, '.');
}

std::string TMavaProjectUnits::FormatTransverseWithSide(double Value) const {
  const char* Side = Value > 0.0 ? " (PS)" : Value < 0.0 ? " (SB)" : " (CL)";
  return FormatLength(std::fabs(Value)) + Side;
}

// --- tonnage -----------------------------------------------------------------

void TMavaTonnageCalculation::Clear() {
  FirstValue = SecondValue = 0.0;
  FirstInteger = SecondInteger = 0;
  Flag = true;
  FirstParameters.clear();
  SecondParameters.clear();
  Spaces.clear();
}

void TMavaTonnageCalculation::SaveBinary(TMavaFileBuffer& B) const {
  B.AddBoolean(Flag);
  B.AddFloat(FirstValue);
  B.AddFloat(SecondValue);
  B.AddInteger(FirstInteger);
  B.AddInteger(SecondInteger);
  for (const auto* List : {&FirstParameters, &SecondParameters}) {
    B.AddInteger((std::int32_t)List->size());
    for (const TParameter& P : *List) {
      B.AddString(P.Name);
      B.AddFloat(P.Value);
    }
  }
  B.AddInteger((std::int32_t)Spaces.size());
  for (std::int32_t Index : Spaces) B.AddInteger(Index);
}

void TMavaTonnageCalculation::LoadBinary(TMavaFileBuffer& B) {
  Clear();
  B.LoadBoolean(Flag);
  B.LoadFloat(FirstValue);
  B.LoadFloat(SecondValue);
  B.LoadInteger(FirstInteger);
  B.LoadInteger(SecondInteger);
  const int FloatSize = B.SinglePrecision ? 4 : 8;
  for (auto* List : {&FirstParameters, &SecondParameters}) {
    std::int32_t n = 0;
    B.LoadInteger(n);
    // A parameter is at least an empty string and a float.
    if (!B.CheckCount(n, 4 + FloatSize)) return;
    List->resize((std::size_t)n);
    for (TParameter& P : *List) {
      B.LoadString(P.Name);
      B.LoadFloat(P.Value);
    }
  }
  std::int32_t n = 0;
  B.LoadInteger(n);
  if (!B.CheckCount(n, 4)) return;
  // Indexes resolve through the tank list, which the stand-in does not hold:
  // every entry reads as empty and is written back as -1.
  for (std::int32_t i = 0; i < n; ++i) {
    std::int32_t Index = 0;
    B.LoadInteger(Index);
    if (Index != -1) Spaces.push_back(-1);
  }
}

// --- draft survey ----------------------------------------------------------------

void TMavaDraftSurvey::SaveBinary(TMavaFileBuffer& B) const { B.AddBoolean(false); }

void TMavaDraftSurvey::LoadBinary(TMavaFileBuffer& B) {
  Clear();
  bool Has = false;
  B.LoadBoolean(Has);
  // Survey data needs the real module; reading on would misplace every later section.
  if (Has) B.FailRead();
}

// --- critical points ------------------------------------------------------------------

TMavaCriticalPointList::TMavaCriticalPointList(TTavren* AOwner) : TModule(AOwner), Drawing(AOwner) {}

void TMavaCriticalPointList::Clear() { Drawing.Clear(); }

void TMavaCriticalPointList::SaveBinary(TMavaFileBuffer& B) const { B.AddInteger(0); }

void TMavaCriticalPointList::LoadBinary(TMavaFileBuffer& B) {
  std::int32_t n = 0;
  B.LoadInteger(n);
  if (n != 0) B.FailRead();
}

}  // namespace StandIn
