/*
 * Builds one table of units per quantity and converts values through it. ToBase runs a value
 * through the unit's factor chain, and FromBase derives the inverse from ToBase, so a unit's
 * factors are written once. The base of the factors is the unit whose chain is 1; it is not the
 * same thing as the metric and imperial base indices, which name the units a project stores in.
 * Each table is a function-local static, built on the first call and returned by reference from
 * then on.
 */
#include "model/MavaUnitTables.h"

#include "platform/Translate.h"

using namespace MavaUnitConstants;

namespace {

TMavaUnitFactor M(double V) { return {V, false}; }
// Dividing by the constant lets a "per" unit use the same named constant as its plain counterpart,
// with no reciprocal to keep in step.
TMavaUnitFactor D(double V) { return {V, true}; }

// The four indices are positions in Units and are not checked here, so inserting or removing a
// unit means correcting them too.
TMavaUnitTable MakeTable(std::vector<TMavaUnitDefinition> Units, int MetricDefault, int ImperialDefault,
                         int MetricBase, int ImperialBase, bool TranslatableSymbols = false) {
  TMavaUnitTable t;
  t.Units = std::move(Units);
  t.MetricDefault = static_cast<std::uint8_t>(MetricDefault);
  t.ImperialDefault = static_cast<std::uint8_t>(ImperialDefault);
  t.MetricBase = static_cast<std::uint8_t>(MetricBase);
  t.ImperialBase = static_cast<std::uint8_t>(ImperialBase);
  t.TranslatableSymbols = TranslatableSymbols;
  return t;
}

// The stowage factor's base is the reciprocal of a volume per weight, that is
// a density in t/m3, so that a typed factor survives the trip through the
// system conversion exactly as typed.
double GrainStowageToBase(int Unit, double X) {
  // A zero factor has no reciprocal; 0 stands for "none" in both directions, as FromBase also
  // returns 0 for 0.
  if (X == 0.0) return 0.0;
  switch (Unit) {
    case 0: return 1.0 / (X * CubicFoot);
    // 40 cubic feet per long ton gives 1.016047 / (40 * 0.0283171), about 0.897 t/m3.
    case 1: return LongTon / (X * CubicFoot);
    case 2: return ShortTon / (X * CubicFoot);
    case 3: return 1.0 / X;
    default: return 0.0;
  }
}

}  // namespace

std::string TMavaUnitTable::Name(int Unit) const {
  return Valid(Unit) ? Translate(Units[Unit].Name) : std::string();
}

std::string TMavaUnitTable::Symbol(int Unit) const {
  if (!Valid(Unit)) return {};
  const char* s = Units[Unit].Symbol;
  if (*s == '\0') return {};
  return TranslatableSymbols ? Translate(s) : std::string(s);
}

std::string TMavaUnitTable::ReportSymbol(int Unit) const {
  if (!Valid(Unit)) return {};
  // An explicit report symbol is returned untranslated and may carry superscript tags; the
  // fallback follows the rules of Symbol, translation included.
  if (Units[Unit].Report == nullptr) return Symbol(Unit);
  return Units[Unit].Report;
}

double TMavaUnitTable::ToBase(int Unit, double Value) const {
  if (!Valid(Unit)) return 0.0;
  // This must come before the chain: the stowage units have no factors, so the loop would return
  // their value unchanged.
  if (CustomToBase) return CustomToBase(Unit, Value);
  double r = Value;
  // 10 kN becomes 10 / 9.81, about 1.019 t. The factors are applied strictly in order, and since
  // floating-point products depend on order, rearranging a chain can change the last digits of a
  // result.
  for (const TMavaUnitFactor& f : Units[Unit].Factors) r = f.Divide ? r / f.Value : r * f.Value;
  return r;
}

double TMavaUnitTable::FromBase(int Unit, double Value) const {
  // An unknown unit yields 0 here, which makes both returns below 0.
  const double one = ToBase(Unit, 1.0);
  // A reciprocal unit is its own inverse: 0.8 t/m3 in cubic meters per tonne is 1 / 0.8 = 1.25,
  // and ToBase turns 1.25 back into 0.8.
  if (CustomToBase) return Value == 0.0 ? 0.0 : one / Value;
  return one == 0.0 ? 0.0 : Value / one;
}

const TMavaUnitTable& DimensionsUnitTable() {
  // The factors lead to meters, yet an imperial project stores feet, index 3. A length of 2 m is 2
  // / 0.304801, about 6.562 ft.
  static const TMavaUnitTable t = MakeTable(
      {
          {"millimeters", "mm", nullptr, {M(0.001)}, 0},
          {"meters", "m", nullptr, {M(1)}, 3},
          {"inches", "in", nullptr, {M(Inch)}, 1},
          {"feet", "ft", nullptr, {M(Foot)}, 3},
      },
      1, 3, 1, 3, true);
  return t;
}

const TMavaUnitTable& AreasUnitTable() {
  static const TMavaUnitTable t = MakeTable(
      {
          {"square meters", "m2", "m<sup>2</sup>", {M(1)}, 2},
          {"square feet", "ft2", "ft<sup>2</sup>", {M(Foot), M(Foot)}, 1},
      },
      0, 1, 0, 1);
  return t;
}

const TMavaUnitTable& VolumesUnitTable() {
  static const TMavaUnitTable t = MakeTable(
      {
          {"liters", "l", nullptr, {M(0.001)}, 2},
          {"cubic meters", "m3", "m<sup>3</sup>", {M(1)}, 3},
          {"cubic feet", "ft3", "ft<sup>3</sup>", {M(CubicFoot)}, 2},
          {"gallons", "gal", nullptr, {M(Gallon)}, 1},
      },
      1, 2, 1, 2);
  return t;
}

const TMavaUnitTable& MomentOfInertiaUnitTable() {
  static const TMavaUnitTable t = MakeTable(
      {
          {"meters^4", "m4", "m<sup>4</sup>", {M(1)}, 3},
          {"feet^4", "ft4", "ft<sup>4</sup>", {M(Foot), M(Foot), M(Foot), M(Foot)}, 2},
      },
      0, 1, 0, 1);
  return t;
}

const TMavaUnitTable& WeightsUnitTable() {
  static const TMavaUnitTable t = MakeTable(
      {
          {"kilograms", "kg", nullptr, {M(0.001)}, 2},
          {"kilonewton", "kN", nullptr, {D(KiloNewtonPerTonne)}, 3},
          {"tonnes", "t", nullptr, {M(1)}, 3},
          {"pounds", "lb", nullptr, {M(Pound), M(0.001)}, 0},
          {"short tons", "sh.ton", nullptr, {M(0.001), M(Pound), M(2000)}, 2},
          {"long tons", "l.ton", nullptr, {M(0.001), M(Pound), M(2240)}, 2},
      },
      2, 5, 2, 5);
  return t;
}

const TMavaUnitTable& DensityUnitTable() {
  // All four indices are 0, so both systems store and show specific gravity by default. It has the
  // same factor as tonnes per cubic meter, so the two differ only in text and decimals.
  static const TMavaUnitTable t = MakeTable(
      {
          {"specific gravity", "", nullptr, {M(1)}, 4},
          {"kilograms per cubic meter", "kg/m3", "kg/m<sup>3</sup>", {M(0.001)}, 1},
          {"tonnes per cubic meter", "tonnes/m3", "tonnes/m<sup>3</sup>", {M(1)}, 3},
          {"pounds per cubic feet", "lb/ft3", "lb/ft<sup>3</sup>", {M(0.001), M(Pound), D(CubicFoot)}, 3},
          {"pounds per gallon", "lb/gal", nullptr, {M(0.001), M(Pound), D(Gallon)}, 3},
          {"long tons per gallon", "l.ton/gal", nullptr, {M(0.001), M(Pound), M(2240), D(Gallon)}, 4},
      },
      0, 0, 0, 0);
  return t;
}

const TMavaUnitTable& MomentUnitTable() {
  static const TMavaUnitTable t = MakeTable(
      {
          {"kilograms*meter", "kg*m", nullptr, {M(0.001)}, 2},
          {"tonnes*meter", "t*m", nullptr, {M(1)}, 3},
          {"kilonewton*meter", "kN*m", nullptr, {D(KiloNewtonPerTonne)}, 3},
          {"pounds*inch", "lb*in", nullptr, {M(Pound), M(0.001), M(Inch)}, 2},
          {"long tons*inch", "l.ton*in", nullptr, {M(0.001), M(Pound), M(2240), M(Inch)}, 3},
          {"short tons*inch", "sh.ton*in", nullptr, {M(0.001), M(Pound), M(2000), M(Inch)}, 3},
          {"long tons*foot", "l.ton*ft", nullptr, {M(0.001), M(Pound), M(2240), M(Foot)}, 3},
          {"short tons*foot", "sh.ton*ft", nullptr, {M(0.001), M(Pound), M(2000), M(Foot)}, 3},
      },
      1, 6, 1, 6);
  return t;
}

const TMavaUnitTable& ImmersionRateUnitTable() {
  // The base is per centimeter, hence the division by 2.54 and not by 0.0254: one long ton per
  // inch is 1.016047 / 2.54, about 0.400 t/cm.
  static const TMavaUnitTable t = MakeTable(
      {
          {"tonnes per cm", "t/cm", nullptr, {M(1)}, 3},
          {"pound per inch", "lb/in", nullptr, {M(Pound), M(0.001), D(InchInCm)}, 3},
          {"long tons per inch", "l.ton/in", nullptr, {M(0.001), M(Pound), M(2240), D(InchInCm)}, 3},
          {"short tons per inch", "sh.ton/in", nullptr, {M(0.001), M(Pound), M(2000), D(InchInCm)}, 3},
      },
      0, 2, 0, 2);
  return t;
}

const TMavaUnitTable& MomentToChangeTrimUnitTable() {
  static const TMavaUnitTable t = MakeTable(
      {
          {"tonnes*meter per cm", "t*m/cm", nullptr, {M(1)}, 2},
          {"long tons*feet per inch", "l.ton*ft/in", nullptr,
           {M(0.001), M(Pound), M(2240), M(Foot), D(InchInCm)}, 2},
      },
      0, 1, 0, 1);
  return t;
}

const TMavaUnitTable& AnglesUnitTable() {
  static const TMavaUnitTable t = MakeTable({{"degrees", "degr", nullptr, {M(1)}, 1}}, 0, 0, 0, 0, true);
  return t;
}

const TMavaUnitTable& GrainStowageUnitTable() {
  // MakeTable has no parameter for the custom conversion, so the lambda sets it before the table
  // becomes const.
  static const TMavaUnitTable t = [] {
    TMavaUnitTable r = MakeTable(
        {
            {"cubic feet per tonne", "ft3/t", "ft<sup>3</sup>/tonne", {}, 2},
            {"cubic feet per long ton", "ft3/l.ton", "ft<sup>3</sup>/l. tn", {}, 2},
            {"cubic feet per short ton", "ft3/sh.ton", "ft<sup>3</sup>/sh. tn", {}, 2},
            {"cubic meters per tonne", "m3/t", "m<sup>3</sup>/tonne", {}, 2},
        },
        3, 1, 0, 1);
    r.CustomToBase = GrainStowageToBase;
    return r;
  }();
  return t;
}

const TMavaUnitTable& TimeUnitTable() {
  static const TMavaUnitTable t = MakeTable({{"seconds", "sec", nullptr, {M(1)}, 2}}, 0, 0, 0, 0);
  return t;
}

const TMavaUnitTable& AccelerationUnitTable() {
  static const TMavaUnitTable t = MakeTable(
      {
          {"meter/second2", "m/sec2", "m/sec<sup>2</sup>", {M(1)}, 2},
          {"feet/second2", "ft/sec2", "ft/sec<sup>2</sup>", {M(Foot)}, 2},
      },
      0, 1, 0, 1);
  return t;
}

const TMavaUnitTable& SpeedSmallUnitTable() {
  static const TMavaUnitTable t = MakeTable(
      {
          {"meters per second", "m/sec", nullptr, {M(1)}, 2},
          {"feet per second", "ft/sec", nullptr, {M(Foot)}, 2},
      },
      0, 1, 0, 1);
  return t;
}

const TMavaUnitTable& SpeedNormalUnitTable() {
  static const TMavaUnitTable t = MakeTable({{"knots", "kn", nullptr, {M(1)}, 2}}, 0, 0, 0, 0);
  return t;
}

const TMavaUnitTable& PressureUnitTable() {
  static const TMavaUnitTable t = MakeTable(
      {
          {"tonne per square meter", "t/m2", "t/m<sup>2</sup>", {M(1)}, 2},
          {"long ton per square foot", "l.ton/ft2", "l.ton/ft<sup>2</sup>",
           {M(0.001), M(Pound), M(2240), D(SquareFoot)}, 2},
      },
      0, 1, 0, 1);
  return t;
}

const TMavaUnitTable& WindPressureUnitTable() {
  // The base here is kilograms, not the tonnes of PressureUnitTable, so the chain has no 0.001;
  // base values of the two tables differ by a factor of 1000. One pound per square foot is about
  // 4.88 kg/m2.
  static const TMavaUnitTable t = MakeTable(
      {
          {"kilogramme per square meter", "kg/m2", "kg/m<sup>2</sup>", {M(1)}, 2},
          {"pound per square foot", "lb/ft2", "lb/ft<sup>2</sup>", {M(Pound), D(SquareFoot)}, 1},
      },
      0, 1, 0, 1);
  return t;
}

const TMavaUnitTable& GZAreaUnitTable() {
  // The base is meter-radians, so degree units carry an extra pi / 180: 10 foot-degrees are 10 *
  // 0.304801 * 0.0174533, about 0.0532.
  static const TMavaUnitTable t = MakeTable(
      {
          {"meters * radians", "mrad", nullptr, {M(1)}, 4},
          {"meters * degrees", "mdegr", nullptr, {M(Degree)}, 2},
          {"feet * radians", "ftrad", nullptr, {M(Foot)}, 4},
          {"feet * degrees", "ftdegr", nullptr, {M(Foot), M(Degree)}, 2},
      },
      0, 2, 0, 2);
  return t;
}

const TMavaUnitTable& PowerUnitTable() {
  // Kilowatt is the default and base of both systems; horse power appears only when chosen.
  static const TMavaUnitTable t = MakeTable(
      {
          {"kilowatt", "kW", nullptr, {M(1)}, 2},
          {"horse power", "hp", nullptr, {M(HorsePower)}, 2},
      },
      0, 0, 0, 0, true);
  return t;
}

const TMavaUnitTable& ViscosityUnitTable() {
  // Ten decimals are needed because the values are tiny: water is near 0.000001 m2/s and would
  // show as zero with two.
  static const TMavaUnitTable t = MakeTable(
      {
          {"square meter per second", "m2/s", "m<sup>2</sup>/s", {M(1)}, 10},
          {"square feet per second", "ft2/s", "ft<sup>2</sup>/s", {M(Foot), M(Foot)}, 10},
      },
      0, 1, 0, 1);
  return t;
}

// These codes are not the system index that SystemBase takes: 1 means metric here but imperial
// there.
std::string UnitSystemName(int Code) {
  switch (Code) {
    case 1: return Translate("Metric");
    case 2: return Translate("Imperial");
    default: return Translate("Custom");
  }
}
