/*
 * Converts stored quantities to and from the units a user chose, formats them as text, and reads
 * and writes those choices as a compact binary record. A parameter holds a unit index and a number
 * of decimals, and asks the model for its unit system through the units object that owns it.
 * Values shown pass from the stored base unit through the metric base to the chosen unit, and
 * typed values take the reverse path. Coordinates also pass through the model's origin conversion,
 * always in stored lengths. The project's unit system must be set before a record is loaded,
 * because the defaults come from it.
 */
#include "model/MavaProjectUnits.h"

#include <algorithm>
#include <cmath>

#include "foundation/MavaBaseUnitText.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"

using namespace MavaUnitConstants;

namespace {

// Versions of the units record.
constexpr std::uint16_t UnitsRecordFromVersion = Fv1300;     // 308
// Below this version the record is 29 entries of two bytes, 58 in all; from it on there are 30
// entries and 60 bytes.
constexpr std::uint16_t MomentToChangeTrimFromVersion = Fv1521;  // 349
// These numbers are part of the file format, so renumbering the version constants stops the build
// instead of shifting the record layout.
static_assert(UnitsRecordFromVersion == 308 && MomentToChangeTrimFromVersion == 349);

// Side of a transverse value as stored (positive to port).
const char* SideOf(double Value) {
  // Values within 0.0001 of zero, such as -0.00005, count as centreline, so rounding noise does
  // not pick a side. The test uses the stored value, before any unit conversion or sign change.
  if (Value < -0.0001) return "SB";
  if (Value > 0.0001) return "PS";
  return "CL";
}

}  // namespace

void UnitCategoryName(int Category, std::string& Result) {
  static const char* const Names[] = {"General information", "Resistance",           "Hydrostatics",
                                      "Tanks",               "Stability",            "Longitudinal strength",
                                      "Grain particulars"};
  if (Category >= 0 && Category <= 6) Result = Translate(Names[Category]);
}

// An unknown category gives an empty string here, because the overload above leaves the fresh
// string untouched.
std::string UnitCategoryName(int Category) {
  std::string s;
  UnitCategoryName(Category, s);
  return s;
}

// --- TMavaProjectUnitParameter ----------------------------------------------

void TMavaProjectUnitParameter::Clear() {
  // Plain assignments give both fields defined values first. SetUnitSystem(1) then goes through
  // SetUnit for table-based quantities, which marks the model modified if the metric default is
  // not index 0.
  Unit = 0;
  Decimals = 1;
  SetUnitSystem(1);
}

void TMavaProjectUnitParameter::LoadBinary(TMavaFileBuffer& Buffer) {
  // This also drops the project-system defaults the caller applied beforehand, so those survive
  // only for entries the caller skips. The bytes then go straight into the fields; SetUnit would
  // replace the stored decimals with the unit's default.
  Clear();
  Buffer.LoadByte(Unit);
  Buffer.LoadByte(Decimals);
}

void TMavaProjectUnitParameter::SaveBinary(TMavaFileBuffer& Buffer) const {
  Buffer.AddByte(Unit);
  Buffer.AddByte(Decimals);
}

std::string TMavaProjectUnitParameter::FormatValue(double Value, std::int16_t ExtraDecimals) const {
  // The sum is made in int, so a negative extra cannot wrap around: 1 decimal with -3 extra gives
  // -2, which becomes 0.
  const int d = std::max(0, int(Decimals) + int(ExtraDecimals));
  return FloatToDec(ToDisplay(Value), d);
}

// Two steps up: the parameter belongs to a units object, and that object points to the model.
// Either link may be null, and callers must test the result.
IMavaUnitsOwner* TMavaProjectUnitParameter::GetOwnerModel() const { return Owner ? Owner->Owner : nullptr; }

int TMavaProjectUnitParameter::ProjectUnitSystem() const {
  const IMavaUnitsOwner* m = GetOwnerModel();
  return m ? m->ProjectUnitSystem() : 0;
}

void TMavaProjectUnitParameter::MarkModified() {
  IMavaUnitsOwner* m = GetOwnerModel();
  // The setter runs only on the change from unmodified to modified, so switching many units in a
  // row does not call it repeatedly.
  if (m && !m->FileChanged()) m->SetFileChanged(true);
}

void TMavaProjectUnitParameter::SetUnit(std::uint8_t Index) {
  if (Index != Unit) {
    Unit = Index;
    MarkModified();
  }
  // Must follow the assignment of Unit, since the default is looked up for the current index.
  // Choosing the same unit again therefore also discards decimals the user had set.
  Decimals = static_cast<std::uint8_t>(GetDefaultDecimals());
}

void TMavaProjectUnitParameter::SetDecimals(std::uint8_t Count) {
  if (Count != Decimals) {
    Decimals = Count;
    MarkModified();
  }
}

std::string TMavaProjectUnitParameter::GetUnitSuffix() const {
  const std::string s = GetUnitSymbol();
  return s.empty() ? std::string() : " (" + s + ")";
}

std::string TMavaProjectUnitParameter::GetUnitName() const {
  const std::vector<std::string> names = GetUnitNames();
  // Unit may come unchecked from a file, so the index is tested before the lookup.
  return Unit < names.size() ? names[Unit] : std::string();
}

bool TMavaProjectUnitParameter::TextToStored(const std::string& Text, double& Stored) const {
  double v = 0.0;
  if (!TextToFloat(Text, false, v)) {
    Stored = 0.0;
    return false;
  }
  // A number beyond the stored unit's range (1e308 t/m2 typed into a project
  // that stores long tons per square foot) would be kept as an infinity that
  // every later sum and table carries on: refused as a text that is no number.
  Stored = FromDisplay(v);
  if (!std::isfinite(Stored)) {
    Stored = 0.0;
    return false;
  }
  return true;
}

// --- TMavaTableUnitParameter ------------------------------------------------

int TMavaTableUnitParameter::GetUnitSystemOfUnit() const {
  const TMavaUnitTable& t = Table();
  // For a table whose two defaults are the same index this returns 1, even in an imperial project.
  if (Unit == t.MetricDefault) return 1;
  if (Unit == t.ImperialDefault) return 2;
  return 0;
}

int TMavaTableUnitParameter::GetDefaultDecimals() const { return Table().DefaultDecimals(Unit); }

std::string TMavaTableUnitParameter::GetUnitSymbolHTML() const { return Table().ReportSymbol(Unit); }

std::vector<std::string> TMavaTableUnitParameter::GetUnitNames() const {
  const TMavaUnitTable& t = Table();
  std::vector<std::string> names;
  names.reserve(t.Units.size());
  for (int i = 0; i < t.Count(); ++i) names.push_back(t.Name(i));
  return names;
}

std::string TMavaTableUnitParameter::GetUnitSymbol() const { return Table().Symbol(Unit); }

double TMavaTableUnitParameter::Convert(double Value, int FromSystem, int ToSystem) const {
  // Equal systems return the value untouched, which spares it the rounding of a trip through the
  // metric base. Otherwise a length of 10 stored in feet becomes 3.048 when converted to system 0.
  if (FromSystem == ToSystem) return Value;
  const TMavaUnitTable& t = Table();
  return t.FromBase(t.SystemBase(ToSystem), t.ToBase(t.SystemBase(FromSystem), Value));
}

void TMavaTableUnitParameter::SetUnitSystem(int Code) {
  if (Code == 1)
    SetUnit(Table().MetricDefault);
  else if (Code == 2)
    SetUnit(Table().ImperialDefault);
}

double TMavaTableUnitParameter::ToDisplay(double Value) const {
  // Convert first brings the stored value to the metric base, which is what FromBase expects. In
  // an imperial project a stored length of 10 becomes 3.048, then goes to the chosen unit.
  return Table().FromBase(Unit, Convert(Value, ProjectUnitSystem(), 0));
}

double TMavaTableUnitParameter::FromDisplay(double Value) const {
  // The steps of ToDisplay in reverse order; a change to one needs the matching change in the
  // other, or typed values will not come back as shown.
  return Convert(Table().ToBase(Unit, Value), 0, ProjectUnitSystem());
}

// --- Quantities with operations of their own --------------------------------

std::string TMavaProjectDimensions::GetDescription() const { return Translate("Dimensions"); }

std::string TMavaProjectDimensions::FormatTransverseWithSide(double Y) const {
  const IMavaUnitsOwner* m = GetOwnerModel();
  // Only the number changes sign. The side is taken from the stored Y, so in a starboard-positive
  // project -2.5 reads as 2.5 with SB, and the side stays true under both conventions.
  const double s = (m && m->ProjectTransverseReference() == 1) ? -1.0 : 1.0;
  return FormatValue(s * Y, 0) + " (" + Translate(SideOf(Y)) + ")";
}

std::string TMavaProjectAngles::GetDescription() const { return Translate("Angles"); }

std::string TMavaProjectAngles::FormatHeel(double Angle, int TransverseReference) const {
  // The reference is an argument here and the owner is not asked. With reference 1, a stored heel
  // of 5 reads as -5 with PS.
  const double s = TransverseReference == 1 ? -1.0 : 1.0;
  return FormatValue(s * Angle, 0) + " " + "(" + Translate(SideOf(Angle)) + ")";
}

// --- TMavaProjectUnits ------------------------------------------------------

TMavaProjectUnits::TMavaProjectUnits(IMavaUnitsOwner* AOwner) : Owner(AOwner) {
  using P = TMavaProjectUnitParameter;
  // Record order.
  FAngles = P::Create<TMavaProjectAngles>(this, 0);
  // The second argument is the category, an index into the names of UnitCategoryName;
  // GetParameters sorts by it first.
  FDimensions = P::Create<TMavaProjectDimensions>(this, 0);
  FMomentOfInertia = P::Create<TMavaProjectMomentOfInertia>(this, 0);
  FGrainHeelingMoment = P::Create<TMavaGrainHeelingMom>(this, 6);
  FGrainStowage = P::Create<TMavaProjectGrainStowage>(this, 6);
  FGrainVolumeMoment = P::Create<TMavaGrainVolumeMoment>(this, 6);
  FGrainVolumes = P::Create<TMavaGrainVolumes>(this, 6);
  FAreas = P::Create<TMavaProjectAreas>(this, 2);
  FHydrostaticVolumes = P::Create<TMavaHydrostaticVolumes>(this, 2);
  FHydrostaticWeight = P::Create<TMavaHydrostaticWeight>(this, 2);
  FHydrostaticDensity = P::Create<TMavaHydrostaticDensity>(this, 2);
  FImmersionRate = P::Create<TMavaHydrostaticsImmersionRate>(this, 2);
  FMomentToChangeTrim = P::Create<TMavaHydrostaticsMomentToChangeTrim>(this, 2);
  FFreeSurfaceMoment = P::Create<THydrostaticFreeSurfaceMoment>(this, 2);
  FHydrostaticMoment = P::Create<TMavaProjectMoment>(this, 2);
  FTankVolumes = P::Create<TMavaTankVolumes>(this, 3);
  FTankWeight = P::Create<TMavaTankWeight>(this, 3);
  FTankDensity = P::Create<TMavaTankDensity>(this, 3);
  // The stability and strength weights share one class and differ only in category, yet each is an
  // object of its own, so their units can be chosen separately.
  FStabilityWeight = P::Create<TMavaProjectWeights>(this, 4);
  FStrengthWeight = P::Create<TMavaProjectWeights>(this, 5);
  FStrengthMoment = P::Create<TMavaProjectMoment>(this, 5);
  FTime = P::Create<TMavaProjectTime>(this, 0);
  FAcceleration = P::Create<TMavaProjectAcceleration>(this, 0);
  FSpeedNormal = P::Create<TMavaProjectSpeedNormal>(this, 0);
  FSpeedSmall = P::Create<TMavaProjectSpeedSmall>(this, 1);
  FPressure = P::Create<TMavaProjectPressure>(this, 0);
  FGZArea = P::Create<TMavaProjectGZArea>(this, 4);
  FWindPressure = P::Create<TMavaProjectWindPressure>(this, 4);
  FPower = P::Create<TMavaProjectPower>(this, 1);
  FViscosity = P::Create<TMavaProjectViscosity>(this, 0);
  // Clear walks RecordOrder and dereferences every pointer, so it can run only after all the
  // parameters exist.
  Clear();
}

TMavaProjectUnits::~TMavaProjectUnits() = default;

// The record has no tags or lengths, so position alone identifies an entry. Swapping or inserting
// one here shifts the meaning of all later bytes in existing files; an added entry needs a version
// test in both LoadBinary and SaveBinary.
std::vector<TMavaProjectUnitParameter*> TMavaProjectUnits::RecordOrder() const {
  return {FAngles.get(),           FDimensions.get(),        FMomentOfInertia.get(),  FGrainHeelingMoment.get(),
          FGrainStowage.get(),     FGrainVolumeMoment.get(), FGrainVolumes.get(),     FAreas.get(),
          FHydrostaticVolumes.get(), FHydrostaticWeight.get(), FHydrostaticDensity.get(), FImmersionRate.get(),
          FMomentToChangeTrim.get(), FFreeSurfaceMoment.get(), FHydrostaticMoment.get(), FTankVolumes.get(),
          FTankWeight.get(),       FTankDensity.get(),       FStabilityWeight.get(),  FStrengthWeight.get(),
          FStrengthMoment.get(),   FTime.get(),              FAcceleration.get(),     FSpeedNormal.get(),
          FSpeedSmall.get(),       FPressure.get(),          FGZArea.get(),           FWindPressure.get(),
          FPower.get(),            FViscosity.get()};
}

// Holds the same thirty parameters in the order used for lists, for instance with the GZ area
// beside the stability weight. No file depends on this order.
std::vector<TMavaProjectUnitParameter*> TMavaProjectUnits::ListOrder() const {
  return {FAngles.get(),           FDimensions.get(),         FGrainStowage.get(),      FGrainHeelingMoment.get(),
          FGrainVolumeMoment.get(), FGrainVolumes.get(),      FAreas.get(),             FHydrostaticVolumes.get(),
          FMomentOfInertia.get(),  FHydrostaticWeight.get(),  FHydrostaticDensity.get(), FImmersionRate.get(),
          FMomentToChangeTrim.get(), FFreeSurfaceMoment.get(), FHydrostaticMoment.get(), FTankVolumes.get(),
          FTankWeight.get(),       FTankDensity.get(),        FStabilityWeight.get(),   FGZArea.get(),
          FStrengthWeight.get(),   FStrengthMoment.get(),     FTime.get(),              FAcceleration.get(),
          FSpeedNormal.get(),      FSpeedSmall.get(),         FPressure.get(),          FWindPressure.get(),
          FPower.get(),            FViscosity.get()};
}

void TMavaProjectUnits::Clear() {
  for (TMavaProjectUnitParameter* p : RecordOrder()) p->Clear();
}

void TMavaProjectUnits::SetUnitSystem(int Code) {
  for (TMavaProjectUnitParameter* p : ListOrder()) p->SetUnitSystem(Code);
}

void TMavaProjectUnits::ApplyProjectSystem(int SystemIndex) {
  // Translates between the two codings. Passed on unchanged, index 0 would be taken as custom and
  // index 1, imperial, as metric.
  if (SystemIndex == 0)
    SetUnitSystem(1);
  else if (SystemIndex == 1)
    SetUnitSystem(2);
}

void TMavaProjectUnits::AssignFrom(const TMavaProjectUnits& Other) {
  TFasterList<TMavaProjectUnitParameter> mine, theirs;
  // Both lists are taken unsorted and unfiltered, so equal positions hold the same quantity.
  GetParameters(mine, false, false);
  Other.GetParameters(theirs, false, false);
  if (mine.Count() != theirs.Count()) return;
  for (int i = 0; i < mine.Count(); ++i) {
    // The fields are written directly because SetUnit would overwrite the decimals and mark the
    // model modified.
    mine.Items(i)->Unit = theirs.Items(i)->Unit;
    mine.Items(i)->Decimals = theirs.Items(i)->Decimals;
  }
}

void TMavaProjectUnits::GetParameters(TFasterList<TMavaProjectUnitParameter>& List, bool Sorted,
                                      bool ChoosableOnly) const {
  List.Clear();
  for (TMavaProjectUnitParameter* p : ListOrder()) List.Add(p);
  // Runs from the end, so a deletion does not move entries that are still to be visited.
  if (ChoosableOnly)
    for (int i = List.Count() - 1; i >= 0; --i)
      if (List.Items(i)->GetUnitCount() < 2) List.Delete(i);
  if (Sorted) {
    // An exchange sort: after each outer pass, position i holds the smallest of the remaining
    // entries. Descriptions are translated texts, so the order within a category can change with
    // the language.
    for (int i = 0; i < List.Count(); ++i)
      for (int j = i + 1; j < List.Count(); ++j) {
        // Fetched again in each inner step, because an exchange puts another parameter at position
        // i.
        const TMavaProjectUnitParameter* a = List.Items(i);
        const TMavaProjectUnitParameter* b = List.Items(j);
        // std::string compares byte by byte as unsigned characters.
        if (b->Category < a->Category || (b->Category == a->Category && b->GetDescription() < a->GetDescription()))
          List.Exchange(i, j);
      }
  }
}

void TMavaProjectUnits::LoadBinary(TMavaFileBuffer& Buffer, std::uint16_t Version) {
  Clear();
  // Follows Clear because an unknown system index changes nothing here and must still leave the
  // metric defaults. The owner's unit system has to be loaded by now.
  ApplyProjectSystem(ProjectUnitSystem());
  if (Version < UnitsRecordFromVersion) return;
  for (TMavaProjectUnitParameter* p : RecordOrder()) {
    // Older files have no bytes for this entry. Reading it anyway would take two bytes of the next
    // entry and shift the 17 that follow; skipped, it keeps the project system's default.
    if (p == FMomentToChangeTrim.get() && Version < MomentToChangeTrimFromVersion) continue;
    p->LoadBinary(Buffer);
  }
}

void TMavaProjectUnits::SaveBinary(TMavaFileBuffer& Buffer, std::uint16_t Version) const {
  if (Version < UnitsRecordFromVersion) return;
  for (const TMavaProjectUnitParameter* p : RecordOrder()) {
    // Must match the test in LoadBinary exactly, or the reader loses its place in the record.
    if (p == FMomentToChangeTrim.get() && Version < MomentToChangeTrimFromVersion) continue;
    p->SaveBinary(Buffer);
  }
}

// --- Coordinates ------------------------------------------------------------

namespace {
// Stands in for a missing model, so the coordinate functions need no null tests. It is created on
// first use and its conversions return their input.
const IMavaUnitsOwner& NeutralOwner() {
  static const IMavaUnitsOwner o;
  return o;
}
}  // namespace

// Gives a const reference, so only const operations of the owner can be called through it.
#define MODEL (Owner ? *Owner : NeutralOwner())

std::string TMavaProjectUnits::FormatX(double X, std::uint8_t Extra) const {
  // The origin shift comes first because the model works in stored lengths. If ConvertX subtracts
  // 50, a metric 60 becomes 10 and is shown in feet as about 32.81. Extra is unsigned, so it can
  // only add decimals.
  return FDimensions->FormatValue(MODEL.ConvertX(X), Extra);
}
std::string TMavaProjectUnits::FormatY(double Y, std::uint8_t Extra) const {
  return FDimensions->FormatValue(MODEL.ConvertY(Y), Extra);
}
std::string TMavaProjectUnits::FormatZ(double Z, std::uint8_t Extra) const {
  return FDimensions->FormatValue(MODEL.ConvertZ(Z), Extra);
}
double TMavaProjectUnits::XToDisplay(double X) const { return FDimensions->ToDisplay(MODEL.ConvertX(X)); }
double TMavaProjectUnits::YToDisplay(double Y) const { return FDimensions->ToDisplay(MODEL.ConvertY(Y)); }
double TMavaProjectUnits::ZToDisplay(double Z) const { return FDimensions->ToDisplay(MODEL.ConvertZ(Z)); }
// Undoes the steps in reverse: first from the chosen unit to the stored length, then from the
// project's origin back to the model's.
double TMavaProjectUnits::DisplayToX(double V) const { return MODEL.ConvertXBack(FDimensions->FromDisplay(V)); }
double TMavaProjectUnits::DisplayToY(double V) const { return MODEL.ConvertYBack(FDimensions->FromDisplay(V)); }
double TMavaProjectUnits::DisplayToZ(double V) const { return MODEL.ConvertZBack(FDimensions->FromDisplay(V)); }

T3DCoordinate TMavaProjectUnits::PointToDisplay(const T3DCoordinate& P) const {
  return {XToDisplay(P.X), YToDisplay(P.Y), ZToDisplay(P.Z)};
}
T3DCoordinate TMavaProjectUnits::DisplayToPoint(const T3DCoordinate& P) const {
  return {DisplayToX(P.X), DisplayToY(P.Y), DisplayToZ(P.Z)};
}

double TMavaProjectUnits::ApplyTrimSign(double Trim) const {
  // With convention 1, a stored trim of 0.5 is shown as -0.5. The same call also turns a shown
  // sign back, as negating twice restores the value.
  return MODEL.ProjectTrimConvention() == 1 ? -Trim : Trim;
}
// A trim is a difference of lengths, so it takes the unit conversion but not the origin shift of
// ConvertX.
double TMavaProjectUnits::TrimToDisplay(double Trim) const { return FDimensions->ToDisplay(ApplyTrimSign(Trim)); }
std::string TMavaProjectUnits::FormatTrim(double Trim, std::uint8_t Extra) const {
  return FDimensions->FormatValue(ApplyTrimSign(Trim), Extra);
}

void TMavaProjectUnits::GetDrawingMatrix(TMavaTransformationMatrix& Matrix) const {
  IdentityMatrix(Matrix);
  // One factor serves all three axes, so shapes keep their proportions; a metric project shown in
  // feet gets about 3.2808.
  const double f = FDimensions->DisplayFactor();
  for (int i = 0; i < 3; ++i) Matrix.M[i][i] = f;
  // By the origin's model position: x - origin whether x is measured from
  // the aft or the forward perpendicular (ConvertPoint of the model's zero
  // would move a forward-measured hull the wrong way, a ship's length past
  // its place).
  TranslateMatrix(Matrix, {-MODEL.ConvertXBack(0.0), -MODEL.ConvertYBack(0.0), -MODEL.ConvertZBack(0.0)}, false);
}

#undef MODEL

// --- Density, weight and volume ---------------------------------------------

double TMavaProjectUnits::DensityToProject(double Density) const {
  switch (ProjectUnitSystem()) {
    case 0: return Density;
    // Tonnes per cubic metre to pounds per cubic foot: 1.025 becomes about 63.99.
    case 1: return Density * CubicFoot * 1000.0 / Pound;
    default: return 0.0;
  }
}

double TMavaProjectUnits::WeightFromVolume(double Volume, double Density, double Factor) const {
  double w = Volume * Factor * DensityToProject(Density);
  // The product is in pounds at this point and weights are stored in long tons. With factor 1 and
  // density 1.025, 35 cubic feet give about 2239.6 pounds, or 0.9998 long tons; in a metric
  // project 100 cubic metres give 102.5 tonnes.
  if (ProjectUnitSystem() == 1) w /= 2240.0;
  return w;
}

double TMavaProjectUnits::VolumeFromWeight(double Weight, double Density, double Factor) const {
  // Back to pounds, to match the density in pounds per cubic foot. Weight is a copy, so the
  // caller's value is unaffected.
  if (ProjectUnitSystem() == 1) Weight *= 2240.0;
  const double d = DensityToProject(Density);
  // A project system that has no density unit gives 0, as does a zero density.
  if (d == 0.0 || Factor == 0.0) return 0.0;
  // The inverse of WeightFromVolume: 102.5 tonnes at density 1.025 and factor 1 give 100 cubic
  // metres.
  return Weight / d / Factor;
}

namespace {
// Factor is the size of one imperial unit in metric units: with 0.3048, 10 metres become about
// 32.81 feet. Equal indices return the value even when the index itself is unknown.
double ConvertByFactor(double Value, int FromSystem, int ToSystem, double Factor) {
  if (FromSystem == ToSystem) return Value;
  if (FromSystem == 0 && ToSystem == 1) return Value / Factor;
  if (FromSystem == 1 && ToSystem == 0) return Value * Factor;
  return 0.0;
}
}  // namespace

double TMavaProjectUnits::ConvertLength(double Value, int FromSystem, int ToSystem) {
  return ConvertByFactor(Value, FromSystem, ToSystem, Foot);
}
double TMavaProjectUnits::ConvertArea(double Value, int FromSystem, int ToSystem) {
  return ConvertByFactor(Value, FromSystem, ToSystem, SquareFoot);
}
double TMavaProjectUnits::ConvertWeight(double Value, int FromSystem, int ToSystem) {
  return ConvertByFactor(Value, FromSystem, ToSystem, LongTon);
}

// --- Preferences file -------------------------------------------------------

namespace {
constexpr int PrefUnitsFromVersion = 35;
constexpr int PrefUnitsVersionStoredFrom = 37;
// Lies just below 349, so a record with an implied version has 29 entries and no moment to change
// trim.
constexpr std::uint16_t PrefImpliedUnitsVersion = Fv1520;  // 348
static_assert(PrefImpliedUnitsVersion == 348);
}  // namespace

void LoadPreferencesUnits(TMavaProjectUnits& Units, TMavaFileBuffer& Buffer, int PrefVersion) {
  // Preferences this old hold no units; Units keeps what it had and nothing is read.
  if (PrefVersion < PrefUnitsFromVersion) return;
  std::int32_t u = PrefImpliedUnitsVersion;
  // Read as a signed 32-bit number and clamped before narrowing: -1 would otherwise wrap to 65535
  // and count as the newest layout, whereas clamped to 0 it means no record.
  if (PrefVersion >= PrefUnitsVersionStoredFrom) Buffer.LoadInteger(u);
  // The record only tells 308 and 349 apart; a stray value stays in range.
  Units.LoadBinary(Buffer, static_cast<std::uint16_t>(std::clamp<std::int32_t>(u, 0, 0xFFFF)));
}

void SavePreferencesUnits(const TMavaProjectUnits& Units, TMavaFileBuffer& Buffer, int PrefVersion) {
  if (PrefVersion < PrefUnitsFromVersion) return;
  std::uint16_t u = PrefImpliedUnitsVersion;
  // The version goes ahead of the record because the loader needs it to know how many entries
  // follow. Without a stored number the record must keep the implied layout, so the moment to
  // change trim is left out.
  if (PrefVersion >= PrefUnitsVersionStoredFrom) {
    u = CurrentVersion;
    Buffer.AddInteger(u);
  }
  Units.SaveBinary(Buffer, u);
}
