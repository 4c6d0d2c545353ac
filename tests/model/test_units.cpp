// Units of measure: the unit tables against independent conversion factors,
// conversion between the project systems, formatting, parameter order and
// the units record of the model and preferences files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnitText.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "model/MavaProjectUnits.h"

namespace {

// A model stand-in: unit system, conventions, modified mark and an origin
// shift for the project's coordinate system.
class TFakeModel : public IMavaUnitsOwner {
public:
  // 0 means the model stores metres and tonnes, 1 means feet and long tons. Tests also change this
  // and the next two fields after the units object is built, and expect the next call to follow
  // the new value.
  std::uint8_t System = 0;
  std::uint8_t TransverseRef = 0;
  std::uint8_t TrimConv = 0;
  bool Changed = false;
  // Counts the calls apart from Changed, so a test can prove that nothing was marked at all,
  // rather than that the flag merely ended up false.
  int ChangeCalls = 0;
  T3DCoordinate Origin;  // model point that is the project's origin

  std::uint8_t ProjectUnitSystem() const override { return System; }
  std::uint8_t ProjectTransverseReference() const override { return TransverseRef; }
  std::uint8_t ProjectTrimConvention() const override { return TrimConv; }
  bool FileChanged() const override { return Changed; }
  void SetFileChanged(bool V) override {
    Changed = V;
    ++ChangeCalls;
  }
  // The way out subtracts the origin and the Back functions add it again, so each pair must stay
  // an exact inverse. With Origin.X = 10, model X 12 becomes 2 and returns as 12.
  double ConvertX(double X) const override { return X - Origin.X; }
  double ConvertY(double Y) const override { return Y - Origin.Y; }
  double ConvertZ(double Z) const override { return Z - Origin.Z; }
  double ConvertXBack(double X) const override { return X + Origin.X; }
  double ConvertYBack(double Y) const override { return Y + Origin.Y; }
  double ConvertZBack(double Z) const override { return Z + Origin.Z; }
};

// Sets the shared decimal separator for one scope. The destructor puts the old one back even when
// a failed ASSERT leaves the test early, so later tests do not inherit a comma.
class DecimalSeparatorGuard {
public:
  // Old is initialised before the body runs, so it holds the separator that was in force before S
  // replaces it.
  explicit DecimalSeparatorGuard(char S) : Old(GetDecimalSeparator()) { SetDecimalSeparator(S); }
  ~DecimalSeparatorGuard() { SetDecimalSeparator(Old); }

private:
  char Old;
};

// Copies the contents so that EXPECT_EQ compares length and bytes. The two pointers in braces
// select the vector's range constructor, because a pointer cannot convert to a byte element.
std::vector<std::uint8_t> Bytes(const TMavaFileBuffer& B) {
  return {B.GetBytes(), B.GetBytes() + B.Size()};
}

}  // namespace

// --- Tables against independent factors ---------------------------------------

// Conversion factors of NIST SP 811 (appendix B; exact definitions where NIST
// gives them: foot 0.3048 m, pound 0.45359237 kg, US gallon 231 in3,
// kilogram-force 9.80665 N, horsepower 550 ft*lbf/s). The program keeps three
// deliberate deviations in its stored models, named here as factors:
//   foot   0.304801 m          (FootDev  = 0.304801 / 0.3048)
//   pound  0.4535924 kg        (PoundDev = 0.4535924 / 0.45359237)
//   tonne  9.81 kN             (KnDev    = 9.80665 / 9.81)
// plus the horsepower written with nine digits (0.745699872 kW).
TEST(UnitTables, FactorsAgreeWithNistUpToTheNamedDeviations) {
  const double FootDev = 0.304801 / 0.3048;
  const double PoundDev = 0.4535924 / 0.45359237;
  // For the kN row the NIST figure 1 / 9.80665 times this factor gives 1 / 9.81, which is the
  // tonnes per kN expected from the table.
  const double KnDev = 9.80665 / 9.81;
  // The powers say how often a deviating unit enters the quantity. For lb/ft3 the foot stands
  // cubed in the denominator and the pound once above it, hence -3 and 1.
  struct Row {
    const char* What;
    const TMavaUnitTable& Table;
    int Unit;
    double Nist;  // one unit in the table's base unit
    int FootPower, PoundPower, KnPower;
    double Tolerance;  // relative
  };
  // Only feet, pounds and kN carry a power. Inches and gallons are exact in the program, so lb/in
  // divides by 2.54 with foot power 0, while l.ton*ft/in has foot power 1 for its single foot.
  const Row rows[] = {
      {"mm", DimensionsUnitTable(), 0, 1e-3, 0, 0, 0, 1e-15},
      {"in", DimensionsUnitTable(), 2, 2.54e-2, 0, 0, 0, 1e-15},
      {"ft", DimensionsUnitTable(), 3, 3.048e-1, 1, 0, 0, 1e-14},
      {"ft2", AreasUnitTable(), 1, 9.290304e-2, 2, 0, 0, 1e-14},
      {"l", VolumesUnitTable(), 0, 1e-3, 0, 0, 0, 1e-15},
      {"ft3", VolumesUnitTable(), 2, 2.8316846592e-2, 3, 0, 0, 1e-14},
      {"gal", VolumesUnitTable(), 3, 3.785411784e-3, 0, 0, 0, 1e-14},
      {"ft4", MomentOfInertiaUnitTable(), 1, 8.6309748412416e-3, 4, 0, 0, 1e-14},
      {"kg", WeightsUnitTable(), 0, 1e-3, 0, 0, 0, 1e-15},
      {"kN as tonne-force", WeightsUnitTable(), 1, 1.0 / 9.80665, 0, 0, 1, 1e-14},
      {"lb", WeightsUnitTable(), 3, 4.5359237e-4, 0, 1, 0, 1e-14},
      {"short ton", WeightsUnitTable(), 4, 9.0718474e-1, 0, 1, 0, 1e-14},
      {"long ton", WeightsUnitTable(), 5, 1.0160469088, 0, 1, 0, 1e-14},
      {"kg/m3", DensityUnitTable(), 1, 1e-3, 0, 0, 0, 1e-15},
      {"lb/ft3", DensityUnitTable(), 3, 4.5359237e-4 / 2.8316846592e-2, -3, 1, 0, 1e-13},
      {"lb/gal", DensityUnitTable(), 4, 4.5359237e-4 / 3.785411784e-3, 0, 1, 0, 1e-13},
      {"l.ton/gal", DensityUnitTable(), 5, 1.0160469088 / 3.785411784e-3, 0, 1, 0, 1e-13},
      {"kN*m", MomentUnitTable(), 2, 1.0 / 9.80665, 0, 0, 1, 1e-14},
      {"lb*in", MomentUnitTable(), 3, 4.5359237e-4 * 2.54e-2, 0, 1, 0, 1e-14},
      {"l.ton*ft", MomentUnitTable(), 6, 1.0160469088 * 0.3048, 1, 1, 0, 1e-14},
      {"sh.ton*ft", MomentUnitTable(), 7, 9.0718474e-1 * 0.3048, 1, 1, 0, 1e-14},
      {"lb/in", ImmersionRateUnitTable(), 1, 4.5359237e-4 / 2.54, 0, 1, 0, 1e-14},
      {"l.ton/in", ImmersionRateUnitTable(), 2, 1.0160469088 / 2.54, 0, 1, 0, 1e-14},
      {"l.ton*ft/in", MomentToChangeTrimUnitTable(), 1, 1.0160469088 * 0.3048 / 2.54, 1, 1, 0, 1e-14},
      {"ft/s2", AccelerationUnitTable(), 1, 3.048e-1, 1, 0, 0, 1e-14},
      {"ft/s", SpeedSmallUnitTable(), 1, 3.048e-1, 1, 0, 0, 1e-14},
      {"l.ton/ft2", PressureUnitTable(), 1, 1.0160469088 / 9.290304e-2, -2, 1, 0, 1e-13},
      {"lb/ft2", WindPressureUnitTable(), 1, 0.45359237 / 9.290304e-2, -2, 1, 0, 1e-13},
      {"m*degree", GZAreaUnitTable(), 1, 1.745329251994330e-2, 0, 0, 0, 1e-14},
      {"ft*degree", GZAreaUnitTable(), 3, 0.3048 * 1.745329251994330e-2, 1, 0, 0, 1e-14},
      {"hp", PowerUnitTable(), 1, 7.4569987158227022e-1, 0, 0, 0, 1e-9},
      {"ft2/s", ViscosityUnitTable(), 1, 9.290304e-2, 2, 0, 0, 1e-14},
  };
  for (const Row& r : rows) {
    const double expected =
        r.Nist * std::pow(FootDev, r.FootPower) * std::pow(PoundDev, r.PoundPower) * std::pow(KnDev, r.KnPower);
    // Converting 1.0 yields the bare factor of the unit, and the ratio to the expected value makes
    // the tolerance relative for small and large factors alike.
    const double got = r.Table.ToBase(r.Unit, 1.0);
    EXPECT_NEAR(got / expected, 1.0, r.Tolerance) << r.What << ": " << got << " vs " << expected;
    // The way back must undo the way out whatever the factor is, so this check does not depend on
    // the NIST figures.
    EXPECT_NEAR(r.Table.FromBase(r.Unit, got), 1.0, 1e-15) << r.What;
  }
}

TEST(UnitTables, DeliberateConstantsToDoublePrecision) {
  using namespace MavaUnitConstants;
  EXPECT_EQ(DimensionsUnitTable().ToBase(3, 1.0), 0.304801);
  EXPECT_DOUBLE_EQ(AreasUnitTable().ToBase(1, 1.0), 0.092903649601);
  // 2240 pounds of 0.4535924 kg make 1016.046976 kg, so the long ton inherits the pound's
  // deviation.
  EXPECT_DOUBLE_EQ(WeightsUnitTable().ToBase(5, 1.0), 1.016046976);
  EXPECT_EQ(WeightsUnitTable().ToBase(1, 9.81), 1.0);
  EXPECT_EQ(CubicFoot, 0.028317125302034396);
  EXPECT_EQ(Gallon, 0.0037854117839999997);
  EXPECT_EQ(GZAreaUnitTable().ToBase(1, 1.0), 0.017453292519943295);
  // An immersion rate is held per centimetre: 4.535924e-4 t divided by 2.54 cm gives 0.00017858.
  EXPECT_NEAR(ImmersionRateUnitTable().ToBase(1, 1.0), 0.00017858, 1e-8);
  EXPECT_NEAR(ImmersionRateUnitTable().ToBase(2, 1.0), 0.4000185, 1e-7);
}

TEST(UnitTables, UnknownUnitIndexIsEmptyAndZero) {
  const TMavaUnitTable& t = MomentUnitTable();
  EXPECT_EQ(t.Count(), 8);
  EXPECT_EQ(AnglesUnitTable().Count(), 1);
  EXPECT_EQ(TimeUnitTable().Count(), 1);
  EXPECT_EQ(SpeedNormalUnitTable().Count(), 1);
  // With 8 units the valid indexes are 0 to 7, so 8 is the first one outside. 200 and -1 cover the
  // far end of a byte and a negative index.
  EXPECT_EQ(t.Name(8), "");
  EXPECT_EQ(t.Symbol(200), "");
  EXPECT_EQ(t.ReportSymbol(-1), "");
  EXPECT_EQ(t.ToBase(8, 5.0), 0.0);
  EXPECT_EQ(t.FromBase(8, 5.0), 0.0);
  // Stowage is a volume per weight while its base is a density, so the conversion is a reciprocal.
  // Zero must give zero in both directions instead of a division by zero.
  EXPECT_EQ(GrainStowageUnitTable().ToBase(1, 0.0), 0.0);
  EXPECT_EQ(GrainStowageUnitTable().FromBase(1, 0.0), 0.0);
  // These display systems count from 0 for custom, 1 for metric and 2 for imperial. A project's
  // stored system uses 0 for metric and 1 for imperial, so the two numberings must not be mixed.
  EXPECT_EQ(UnitSystemName(0), "Custom");
  EXPECT_EQ(UnitSystemName(1), "Metric");
  EXPECT_EQ(UnitSystemName(2), "Imperial");
  EXPECT_EQ(UnitSystemName(7), "Custom");
}

// --- Parameters ----------------------------------------------------------------

TEST(ProjectUnits, MetricDefaultsFormatAndUnitChange) {
  TFakeModel model;
  TMavaProjectUnits units(&model);
  EXPECT_EQ(units.FormatX(12.3456), "12.346");
  EXPECT_EQ(units.Dimensions()->GetUnitSuffix(), " (m)");
  // Metres belong to the metric set and report 1. Millimetres, chosen below, are not part of a
  // standard set and report 0.
  EXPECT_EQ(units.Dimensions()->GetUnitSystemOfUnit(), 1);

  model.Changed = false;
  // SetUnit also loads the unit's own number of decimals. Millimetres have none, so 12.3456 m,
  // which is 12345.6 mm, shows rounded as 12346.
  units.Dimensions()->SetUnit(0);  // millimetres
  EXPECT_TRUE(model.Changed);
  EXPECT_EQ(units.Dimensions()->Decimals, 0);
  EXPECT_EQ(units.FormatX(12.3456), "12346");
  EXPECT_EQ(units.Dimensions()->GetUnitSystemOfUnit(), 0);

  // Choosing the same unit again marks nothing but still resets the decimals.
  model.Changed = false;
  // Moves the decimals away from the default first, so that the reset by the repeated SetUnit
  // below can be seen.
  units.Dimensions()->SetDecimals(4);
  EXPECT_TRUE(model.Changed);
  model.Changed = false;
  model.ChangeCalls = 0;
  units.Dimensions()->SetUnit(0);
  EXPECT_EQ(units.Dimensions()->Decimals, 0);
  EXPECT_EQ(model.ChangeCalls, 0);

  // Never a negative count of decimals.
  units.Dimensions()->SetUnit(1);
  // The second argument is added to the unit's decimals. Metres have 3, so -5 would give -2 and is
  // held at 0, while +2 gives the five decimals of the next line.
  EXPECT_EQ(units.Dimensions()->FormatValue(12.3456, -5), "12");
  EXPECT_EQ(units.Dimensions()->FormatValue(12.3456, 2), "12.34560");
}

TEST(ProjectUnits, ImperialProjectStoresFeetAndLongTons) {
  TFakeModel model;
  model.System = 1;
  TMavaProjectUnits units(&model);
  units.Dimensions()->SetUnit(1);  // metres shown
  // The stored 10.0 is in feet, so metres show 10 * 0.304801 = 3.04801.
  EXPECT_DOUBLE_EQ(units.Dimensions()->ToDisplay(10.0), 3.04801);
  EXPECT_DOUBLE_EQ(units.Dimensions()->FromDisplay(3.04801), 10.0);

  // A weight of 9.81 kN typed in a metric project is one tonne.
  TFakeModel metric;
  TMavaProjectUnits m(&metric);
  m.StabilityWeight()->SetUnit(1);
  EXPECT_EQ(m.StabilityWeight()->FromDisplay(9.81), 1.0);
  EXPECT_EQ(m.StabilityWeight()->GetUnitSymbol(), "kN");

  // Density is t/m3 in both systems.
  EXPECT_EQ(units.TankDensity()->Convert(1.025, 0, 1), 1.025);
  // An imperial project gets lb/ft3: 1.025 t/m3 is about 0.028567 long tons per cubic foot, and
  // times 2240 that is 63.99.
  EXPECT_NEAR(units.DensityToProject(1.025), 63.99, 0.005);
  // 1000 ft3 at 63.99 lb/ft3 weigh about 63990 lb, and divided by 2240 that is 28.57 long tons.
  EXPECT_NEAR(units.WeightFromVolume(1000.0, 1.025, 1.0), 28.57, 0.005);
  EXPECT_NEAR(units.VolumeFromWeight(units.WeightFromVolume(1000.0, 1.025, 1.0), 1.025, 1.0), 1000.0, 1e-9);
  // Both the density and the last argument are divisors on the way from weight to volume. A zero
  // in either gives a volume of 0, not an infinity.
  EXPECT_EQ(units.VolumeFromWeight(5.0, 0.0, 1.0), 0.0);
  EXPECT_EQ(units.VolumeFromWeight(5.0, 1.0, 0.0), 0.0);
  model.System = 5;  // no such system: no density, and no division by it
  EXPECT_EQ(units.DensityToProject(1.025), 0.0);
  EXPECT_EQ(units.VolumeFromWeight(5.0, 1.025, 1.0), 0.0);
}

TEST(ProjectUnits, SystemConversionsBothWays) {
  // The three conversions are static members, so plain function pointers can hold them and one
  // loop covers them all.
  struct Case {
    double (*Fn)(double, int, int);
    double Factor;
  };
  const Case cases[] = {{TMavaProjectUnits::ConvertLength, 0.304801},
                        {TMavaProjectUnits::ConvertArea, 0.304801 * 0.304801},
                        {TMavaProjectUnits::ConvertWeight, 1.016046976}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.Fn(7.0, 0, 0), 7.0);
    EXPECT_EQ(c.Fn(7.0, 1, 1), 7.0);
    // Going from metric to imperial divides by the metric size of the unit: 7 m / 0.304801 is
    // about 22.966 ft.
    EXPECT_DOUBLE_EQ(c.Fn(7.0, 0, 1), 7.0 / c.Factor);
    EXPECT_DOUBLE_EQ(c.Fn(7.0, 1, 0), 7.0 * c.Factor);
    // Here an unknown system yields 0, even when the other index is valid.
    EXPECT_EQ(c.Fn(7.0, 2, 0), 0.0);
  }
  // The quantity's own Convert treats any index but 1 as metric.
  TMavaProjectUnits units;
  EXPECT_DOUBLE_EQ(units.Areas()->Convert(1.0, 1, 0), 0.092903649601);
  EXPECT_DOUBLE_EQ(units.Areas()->Convert(1.0, 1, 7), 0.092903649601);
}

TEST(ProjectUnits, GrainStowageRoundTripsInAnImperialProject) {
  using namespace MavaUnitConstants;
  TFakeModel model;
  model.System = 1;
  TMavaProjectUnits units(&model);
  units.ApplyProjectSystem(1);
  TMavaProjectGrainStowage* g = units.GrainStowage();
  EXPECT_EQ(g->Unit, 1);  // ft3 per long ton
  const double stored = g->FromDisplay(50.0);
  // The typed 50 stands in the denominator because stowage is the reciprocal of density. LongTon /
  // (50 * CubicFoot) is about 0.7176, and the second LongTon factor brings it to 0.7291.
  EXPECT_NEAR(stored, LongTon * LongTon / (50.0 * CubicFoot), 1e-12);
  EXPECT_NEAR(stored, 0.72913, 1e-5);
  EXPECT_NEAR(g->ToDisplay(stored), 50.0, 1e-12);
  // Changing the unit leaves the stored number alone, so the same value now reads 50 * 0.028317 /
  // 1.016047 = 1.3935 m3 per tonne.
  g->SetUnit(3);  // m3 per tonne
  EXPECT_NEAR(g->ToDisplay(stored), 50.0 * CubicFoot / LongTon, 1e-12);
  EXPECT_NEAR(g->ToDisplay(stored), 1.3935, 1e-4);
  // In a metric project the metric default (m3/t) is not the metric base.
  TMavaProjectUnits metric;
  EXPECT_EQ(metric.GrainStowage()->Unit, 3);
  EXPECT_DOUBLE_EQ(metric.GrainStowage()->FromDisplay(2.0), 0.5);
  EXPECT_DOUBLE_EQ(metric.GrainStowage()->ToDisplay(0.5), 2.0);
}

TEST(ProjectUnits, SidesHeelsAndTrim) {
  TFakeModel model;
  TMavaProjectUnits units(&model);
  TMavaProjectDimensions* d = units.Dimensions();
  EXPECT_EQ(d->FormatTransverseWithSide(2.5), "2.500 (PS)");
  // A tiny offset counts as lying on the centre line, although its sign alone would put it on the
  // PS side.
  EXPECT_EQ(d->FormatTransverseWithSide(0.00005), "0.000 (CL)");
  EXPECT_EQ(d->FormatTransverseWithSide(-1.0), "-1.000 (SB)");
  model.TransverseRef = 1;
  // The reference flips only the sign of the number shown. The side mark still follows the stored
  // value, so -1.0 stays SB.
  EXPECT_EQ(d->FormatTransverseWithSide(-1.0), "1.000 (SB)");
  EXPECT_EQ(d->FormatTransverseWithSide(2.5), "-2.500 (PS)");
  // The sign follows the second argument and not the model: TransverseRef is still 1 here, yet 0
  // leaves the minus in place.
  EXPECT_EQ(units.Angles()->FormatHeel(-5.0, 0), "-5.0 (SB)");
  EXPECT_EQ(units.Angles()->FormatHeel(-5.0, 1), "5.0 (SB)");

  EXPECT_EQ(units.ApplyTrimSign(0.4), 0.4);
  model.TrimConv = 1;
  // The convention is asked for at the time of the call, and FormatTrim applies the same sign
  // before it writes the text.
  EXPECT_EQ(units.ApplyTrimSign(0.4), -0.4);
  EXPECT_EQ(units.FormatTrim(0.4), "-0.400");
}

TEST(ProjectUnits, CoordinatesAndDrawingMatrixFollowTheProjectOrigin) {
  TFakeModel model;
  model.System = 1;  // stored in feet
  model.Origin = {10.0, 0.0, -2.0};
  TMavaProjectUnits units(&model);
  units.Dimensions()->SetUnit(0);  // shown in mm
  const T3DCoordinate p{12.0, 3.0, 1.0};
  const T3DCoordinate shown = units.PointToDisplay(p);
  // The origin is taken off before the scaling: 12 - 10 = 2 ft, which is 609.602 mm. Z gives 1 -
  // (-2) = 3 ft.
  EXPECT_DOUBLE_EQ(shown.X, 2.0 * 304.801);
  EXPECT_DOUBLE_EQ(shown.Z, 3.0 * 304.801);
  // The way back must divide by the scale first and add the origin afterwards, since the origin is
  // held in stored feet.
  const T3DCoordinate back = units.DisplayToPoint(shown);
  EXPECT_DOUBLE_EQ(back.X, p.X);
  EXPECT_DOUBLE_EQ(back.Y, p.Y);
  EXPECT_DOUBLE_EQ(back.Z, p.Z);

  TMavaTransformationMatrix m;
  // The matrix has to carry both the shift and the scale, so drawings agree with the coordinates
  // shown as text. The comparison allows a small tolerance because the matrix may round
  // differently.
  units.GetDrawingMatrix(m);
  const T3DCoordinate viaMatrix = TransformPoint(m, p);
  EXPECT_NEAR(viaMatrix.X, shown.X, 1e-9);
  EXPECT_NEAR(viaMatrix.Y, shown.Y, 1e-9);
  EXPECT_NEAR(viaMatrix.Z, shown.Z, 1e-9);
}

TEST(ProjectUnits, TextNeverDependsOnTheCLocale) {
  TMavaProjectUnits units;
  {
    // A German desktop writes its numbers with a comma ...
    DecimalSeparatorGuard comma(',');
    EXPECT_EQ(units.FormatX(12.3456), "12,346");
    double v = 0;
    ASSERT_TRUE(units.Dimensions()->TextToStored("3,25", v));
    EXPECT_EQ(v, 3.25);
    ASSERT_TRUE(units.Dimensions()->TextToStored("3.25", v));
    EXPECT_EQ(v, 3.25);
  }
  // ... and the file record is bytes, so a file written there reads here.
  EXPECT_EQ(units.FormatX(12.3456), "12.346");
  double v = 1;
  units.StabilityWeight()->SetUnit(1);
  ASSERT_TRUE(units.StabilityWeight()->TextToStored("9.81", v));
  EXPECT_EQ(v, 1.0);
  // Trailing text makes the whole entry invalid. The output is then set to 0 and does not keep the
  // 1.0 of the successful call before.
  EXPECT_FALSE(units.StabilityWeight()->TextToStored("9.81 kN", v));
  EXPECT_EQ(v, 0.0);
}

TEST(ProjectUnits, GetParametersOrdersAndFilters) {
  TMavaProjectUnits units;
  TFasterList<TMavaProjectUnitParameter> list;
  units.GetParameters(list, false, false);
  // With both flags off the list holds the complete set in a fixed order, grouped neither by
  // category nor by name.
  ASSERT_EQ(list.Count(), 30);
  EXPECT_EQ(list.Items(0), units.Angles());
  EXPECT_EQ(list.Items(2), units.GrainStowage());
  EXPECT_EQ(list.Items(8), units.MomentOfInertia());
  EXPECT_EQ(list.Items(19), units.GZArea());
  EXPECT_EQ(list.Items(29), units.Viscosity());

  // Filling the same list again replaces its contents. The three quantities with a single unit
  // (angles, time and normal speed) drop out, which leaves 27.
  units.GetParameters(list, true, true);
  ASSERT_EQ(list.Count(), 27);
  for (int i = 0; i < list.Count(); ++i) {
    EXPECT_GE(list.Items(i)->GetUnitCount(), 2);
    if (i == 0) continue;
    const TMavaProjectUnitParameter* a = list.Items(i - 1);
    const TMavaProjectUnitParameter* b = list.Items(i);
    // Sorted by category first and by description within a category. strcmp compares bytes, so the
    // order does not change with the locale, and <= lets equal descriptions stand side by side.
    EXPECT_TRUE(a->Category < b->Category ||
                (a->Category == b->Category && std::strcmp(a->GetDescription().c_str(),
                                                           b->GetDescription().c_str()) <= 0))
        << i;
  }
  // Category 0 without the one-unit quantities, by description in byte order.
  EXPECT_EQ(list.Items(0), units.Acceleration());
  EXPECT_EQ(list.Items(1), units.Dimensions());
  EXPECT_EQ(list.Items(list.Count() - 1)->Category, 6);
  EXPECT_EQ(UnitCategoryName(6), "Grain particulars");
  std::string keep = "kept";
  // The overload with an output string leaves it untouched for a category it does not know, so
  // callers have to fill it beforehand.
  UnitCategoryName(7, keep);
  EXPECT_EQ(keep, "kept");
}

TEST(ProjectUnits, AssignFromCopiesBytesWithoutMarking) {
  TFakeModel model;
  TMavaProjectUnits defaults(&model), project(&model);
  defaults.Dimensions()->SetUnit(0);
  // Writes the fields directly, past the setters, so neither the reset of the decimals nor the
  // modified mark comes into play.
  defaults.Dimensions()->Decimals = 7;
  defaults.Viscosity()->Unit = 200;
  model.Changed = false;
  // The SetUnit above already marked the shared model, so the counter is cleared to leave only
  // what AssignFrom does.
  model.ChangeCalls = 0;
  project.AssignFrom(defaults);
  EXPECT_EQ(project.Dimensions()->Unit, 0);
  EXPECT_EQ(project.Dimensions()->Decimals, 7);
  // The copy does not check the unit index, so even an unknown one arrives unchanged.
  EXPECT_EQ(project.Viscosity()->Unit, 200);
  EXPECT_EQ(model.ChangeCalls, 0);
}

// --- The units record ---------------------------------------------------------

namespace {
// Units away from every default, so that a record that loses a field shows.
void MakeUnusual(TMavaProjectUnits& U) {
  // SetUnit has to come before SetDecimals, because choosing a unit resets the decimals.
  U.Dimensions()->SetUnit(0);
  U.Dimensions()->SetDecimals(5);
  U.MomentToChangeTrim()->SetUnit(1);
  U.MomentToChangeTrim()->SetDecimals(4);
  U.Viscosity()->Unit = 200;  // as a damaged file may hold it
  U.Viscosity()->Decimals = 9;
  U.Power()->SetUnit(1);
}
}  // namespace

TEST(UnitsRecord, SizesAndRoundTripsAtTheGates) {
  // The version numbers in the table below are written out, so these checks stop the test if a
  // gate constant no longer matches them.
  ASSERT_EQ(Fv1300, 308);
  ASSERT_EQ(Fv1521, 349);
  struct Gate {
    std::uint16_t Version;
    std::int64_t Size;
  };
  // Each quantity takes two bytes. From version 308 on, 29 quantities make 58 bytes, and from 349
  // the trim moment brings them to 60. The versions sit on both sides of each gate.
  const Gate gates[] = {{1, 0}, {307, 0}, {308, 58}, {348, 58}, {349, 60}, {383, 60}, {CurrentVersion, 60}};
  for (const Gate g : gates) {
    SCOPED_TRACE(g.Version);
    TFakeModel model;
    TMavaProjectUnits written(&model);
    MakeUnusual(written);
    TMavaFileBuffer first;
    written.SaveBinary(first, g.Version);
    ASSERT_EQ(first.Size(), g.Size);

    // The reader belongs to an imperial project and the writer to a metric one, so a field filled
    // from the defaults can be told from one that was read.
    TFakeModel imperial;
    imperial.System = 1;
    TMavaProjectUnits read(&imperial);
    first.Rewind();
    read.LoadBinary(first, g.Version);
    EXPECT_FALSE(first.ReadError);
    // The reader must consume exactly the bytes of its version, or whatever follows the record in
    // a model file would be read from the wrong place.
    EXPECT_EQ(first.Position(), g.Size);
    if (g.Size == 0) {
      // No record: the project system's defaults.
      EXPECT_EQ(read.Dimensions()->Unit, 3);
      EXPECT_EQ(read.Dimensions()->Decimals, 3);
      continue;
    }
    EXPECT_EQ(read.Dimensions()->Unit, 0);
    EXPECT_EQ(read.Dimensions()->Decimals, 5);
    EXPECT_EQ(read.Viscosity()->Unit, 200);
    EXPECT_EQ(read.Viscosity()->Decimals, 9);
    EXPECT_EQ(read.Power()->Unit, 1);
    if (g.Version < 349) {
      // Not in the record: the imperial project's default, with its decimals.
      EXPECT_EQ(read.MomentToChangeTrim()->Unit, 1);
      EXPECT_EQ(read.MomentToChangeTrim()->Decimals, 2);
    } else {
      EXPECT_EQ(read.MomentToChangeTrim()->Decimals, 4);
    }
    TMavaFileBuffer second;
    read.SaveBinary(second, g.Version);
    // Fields the version lacks are in neither buffer, so the bytes must match even where the
    // reader fell back to a default.
    EXPECT_EQ(Bytes(first), Bytes(second));
  }

  // The metric default of the trim moment when a version-348 file lacks it.
  TFakeModel metric;
  TMavaProjectUnits units(&metric);
  MakeUnusual(units);
  TMavaFileBuffer b;
  // The same object is saved and loaded. Its trim moment still holds unit 1 with 4 decimals, so
  // loading has to overwrite that with the default and not just leave it.
  units.SaveBinary(b, 348);
  b.Rewind();
  units.LoadBinary(b, 348);
  EXPECT_EQ(units.MomentToChangeTrim()->GetUnitSymbol(), "t*m/cm");
  EXPECT_EQ(units.MomentToChangeTrim()->GetUnitName(), "tonnes*meter per cm");
  EXPECT_EQ(units.MomentToChangeTrim()->Decimals, 2);
}

TEST(UnitsRecord, UnknownUnitShowsZeroAndIsWrittenBack) {
  TMavaProjectUnits units;
  TMavaFileBuffer b;
  units.SaveBinary(b, CurrentVersion);
  // The record holds unit and decimals in turn, starting with Angles in bytes 0 and 1, so byte 2
  // is the unit of the second quantity.
  b.GetBytes()[2] = 200;  // Dimensions' unit
  b.Rewind();
  units.LoadBinary(b, CurrentVersion);
  TMavaProjectDimensions* d = units.Dimensions();
  EXPECT_EQ(d->Unit, 200);
  EXPECT_EQ(d->ToDisplay(12.0), 0.0);
  EXPECT_EQ(d->FromDisplay(12.0), 0.0);
  EXPECT_EQ(d->GetUnitSymbol(), "");
  EXPECT_EQ(d->GetUnitSuffix(), "");
  EXPECT_EQ(d->GetUnitSystemOfUnit(), 0);
  TMavaFileBuffer again;
  units.SaveBinary(again, CurrentVersion);
  // An unknown unit shows as zero but is not corrected, so opening and saving a file does not
  // change its bytes.
  EXPECT_EQ(Bytes(b), Bytes(again));
}

TEST(UnitsRecord, TruncatedRecordReadsZerosAndFlagsTheError) {
  TMavaProjectUnits units;
  TMavaFileBuffer b;
  units.SaveBinary(b, CurrentVersion);
  // Eleven bytes hold five complete pairs and the unit of the sixth, so the data ends in the
  // middle of an entry.
  b.SetSize(11);
  b.Rewind();
  units.Dimensions()->SetUnit(0);
  units.LoadBinary(b, CurrentVersion);
  EXPECT_TRUE(b.ReadError);
  EXPECT_EQ(units.Angles()->Decimals, 1);  // read before the end
  // What lies past the end reads as zero and does not fall back to the project's defaults, which
  // is why ReadError has to be looked at.
  EXPECT_EQ(units.Viscosity()->Unit, 0);   // first unit ...
  EXPECT_EQ(units.Viscosity()->Decimals, 0);  // ... with 0 decimals
}

TEST(UnitsRecord, PreferencesFileCarriesTheRecordVersion) {
  struct Case {
    int PrefVersion;
    std::int64_t Size;
    bool TrimMomentKept;
  };
  // Preferences before 35 hold no units. Versions 35 and 36 hold the 58-byte record without the
  // trim moment, and 37 puts a 4-byte record version before 60 bytes, which makes 64.
  for (const Case c : {Case{34, 0, false}, Case{35, 58, false}, Case{36, 58, false}, Case{37, 64, true}}) {
    SCOPED_TRACE(c.PrefVersion);
    TMavaProjectUnits units;
    MakeUnusual(units);
    TMavaFileBuffer b;
    SavePreferencesUnits(units, b, c.PrefVersion);
    ASSERT_EQ(b.Size(), c.Size);
    if (c.PrefVersion >= 37) {
      std::int32_t v = 0;
      std::memcpy(&v, b.GetBytes(), 4);
      EXPECT_EQ(v, CurrentVersion);
    }
    TMavaProjectUnits read;
    b.Rewind();
    LoadPreferencesUnits(read, b, c.PrefVersion);
    EXPECT_EQ(b.Position(), c.Size);
    // With no record the reader keeps its metric default, unit 1 for metres. Otherwise the
    // millimetres of MakeUnusual arrive as 0.
    EXPECT_EQ(read.Dimensions()->Unit, c.Size ? 0 : 1);
    EXPECT_EQ(read.MomentToChangeTrim()->Unit, c.TrimMomentKept ? 1 : 0);
  }
}

// Hostile bytes: any content reads without failing hard, and what was read
// is written back and read again to the same bytes.
TEST(UnitsRecord, RandomBytesReadWriteRead) {
  // The fixed seed repeats the same sequence on each run, so the round number printed on failure
  // is enough to find the case again.
  std::mt19937 rng(17);
  for (int round = 0; round < 300; ++round) {
    TMavaFileBuffer in;
    // Lengths of 0 to 79 bytes fall on both sides of the 64 that a complete preferences record
    // needs.
    const int n = static_cast<int>(rng() % 80);
    in.SetSize(n);
    for (int i = 0; i < n; ++i) in.GetBytes()[i] = static_cast<std::uint8_t>(rng());
    const std::uint16_t version = static_cast<std::uint16_t>(rng() % (CurrentVersion + 1));
    TMavaProjectUnits units;
    in.Rewind();
    LoadPreferencesUnits(units, in, 37);
    // Continues where the preferences reader stopped, so this call often starts near or past the
    // end of the bytes.
    units.LoadBinary(in, version);
    // The text itself does not matter here. Random units and decimals, lowered by 3, only have to
    // be formatted without a crash.
    for (TMavaProjectUnitParameter* p : units.RecordOrder()) (void)p->FormatValue(1.5, -3);
    TMavaFileBuffer out1, out2;
    units.SaveBinary(out1, version);
    TMavaProjectUnits again;
    out1.Rewind();
    again.LoadBinary(out1, version);
    EXPECT_FALSE(out1.ReadError);
    again.SaveBinary(out2, version);
    // Compares the two written records and not the random input, since bytes missing there were
    // already replaced when it was read.
    ASSERT_EQ(Bytes(out1), Bytes(out2)) << round;
  }
}
