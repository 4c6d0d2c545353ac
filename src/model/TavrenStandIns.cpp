#include "model/TavrenStandIns.h"

#include <cmath>

#include "foundation/MavaBaseUnitText.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "model/TavrenUnit.h"

namespace StandIn {

void TMavaProjectSettings::Clear() {
  Origin = T3DCoordinate{0.0, 0.0, 0.0};
  ProjectRefPoint = RpAftPP;
  TrvRefPoint = TrPS;
  UnitSystem = 0;
  TrimConvention = 0;
  WaterDensity = 1.025;
  CoefficientsOnSubmergedBody = false;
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
