// Units of measure as the user meets them: every unit of every quantity in a
// metric and an imperial project, shown, typed back under the users' locales
// and shown again; zero, negative, tiny and huge values; typed values the
// model cannot hold; the units not covered by the factor table of
// test_units.cpp against NIST SP 811; and switching a project's unit system.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/MavaBaseUnitText.h"
#include "model/MavaProjectUnits.h"
#include "support/UserLocale.h"

namespace {

class TUnitsDisplayModel : public IMavaUnitsOwner {
public:
  std::uint8_t System = 0;
  std::uint8_t ProjectUnitSystem() const override { return System; }
};

class UnitsUnderLocale : public testing::TestWithParam<TUserLocaleCase> {};

}  // namespace

// What a user types back from a shown value must show the same text again,
// in every unit, in both project systems and under every locale; and no
// shown value is "-0.000" or written with an exponent.
TEST_P(UnitsUnderLocale, ShownValueTypedBackShowsTheSame) {
  const TUserLocaleCase& L = GetParam();
  TUserLocale locale(L.Name);
  // Model values from a rounding residue to a large ship's moment in lb*in.
  const double values[] = {0.0, -0.0, 1e-9, -1e-9, -0.00049, 0.004, -12.5, 1234.5678, -98765.4321, 3.7e7};
  for (std::uint8_t system : {std::uint8_t(0), std::uint8_t(1)}) {
    TUnitsDisplayModel model;
    model.System = system;
    TMavaProjectUnits units(&model);
    for (TMavaProjectUnitParameter* p : units.RecordOrder()) {
      for (int u = 0; u < p->GetUnitCount(); ++u) {
        p->SetUnit(static_cast<std::uint8_t>(u));
        for (double v : values) {
          const std::string shown = p->FormatValue(v);
          SCOPED_TRACE(p->GetDescription() + " in " + p->GetUnitName() + ", system " + std::to_string(system) +
                       ", value " + std::to_string(v) + ": \"" + shown + "\"");
          EXPECT_EQ(shown.find_first_of("eE"), std::string::npos);
          if (shown.find_first_not_of("-0.,") == std::string::npos) {
            EXPECT_NE(shown.front(), '-');
          }
          if (p->Decimals > 0) {
            EXPECT_NE(shown.find(L.Separator), std::string::npos);
          }
          double stored = 0.0;
          ASSERT_TRUE(p->TextToStored(shown, stored));
          EXPECT_EQ(p->FormatValue(stored), shown);
        }
      }
    }
  }
}

// What a user types: either separator is the decimal point in every locale,
// and a number written with digit grouping is refused rather than read as a
// number a thousand times smaller.
TEST_P(UnitsUnderLocale, TypedSeparatorsAndGrouping) {
  TUserLocale locale(GetParam().Name);
  TUnitsDisplayModel model;
  model.System = 1;  // typed in metres, stored in feet
  TMavaProjectUnits units(&model);
  units.Dimensions()->SetUnit(1);
  struct Case {
    const char* Text;
    bool Accepted;
    double Metres;
  };
  const Case cases[] = {{"12,5", true, 12.5},      {"12.5", true, 12.5},      {"-3,25", true, -3.25},
                        {" 0,004 ", true, 0.004},  {"1.234,5", false, 0.0},   {"1,234.5", false, 0.0},
                        {"12,5 m", false, 0.0},    {"1e3", true, 1000.0}};
  for (const Case& c : cases) {
    double stored = 99.0;
    EXPECT_EQ(units.Dimensions()->TextToStored(c.Text, stored), c.Accepted) << c.Text;
    EXPECT_NEAR(stored, c.Metres / 0.304801, 1e-12) << c.Text;
  }
}

INSTANTIATE_TEST_SUITE_P(Locales, UnitsUnderLocale, testing::ValuesIn(UserLocaleCases),
                         [](const testing::TestParamInfo<TUserLocaleCase>& I) { return std::string(I.param.Name); });

// A typed number the model cannot hold (beyond the range of a double once
// converted to the stored unit, or no finite number at all) is refused, as
// any other text that is no number, instead of storing an infinity that every
// later sum and table carries on.
TEST(ProjectUnitsTyped, ValuesBeyondTheModelsRangeAreRefused) {
  TUnitsDisplayModel model;
  model.System = 1;  // stored in feet and long tons
  TMavaProjectUnits units(&model);
  struct Case {
    TMavaProjectUnitParameter* Parameter;
    std::uint8_t Unit;
    const char* Text;
  };
  const Case cases[] = {
      {units.TankDensity(), 5, "1e308"},      // long tons per gallon: 268 t/m3 each
      {units.Dimensions(), 1, "-1e308"},       // metres in a project of feet
      {units.Dimensions(), 1, "1.7976931348623157e309"},
      {units.Dimensions(), 1, "inf"},
      {units.Dimensions(), 1, "nan"},
      {units.Dimensions(), 1, "-1e400"},
  };
  for (const Case& c : cases) {
    c.Parameter->SetUnit(c.Unit);
    double stored = 1.0;
    EXPECT_FALSE(c.Parameter->TextToStored(c.Text, stored)) << c.Text << " in " << c.Parameter->GetUnitName();
    EXPECT_EQ(stored, 0.0);
  }
  // The largest values that do fit are kept.
  units.Dimensions()->SetUnit(0);
  double stored = 0.0;
  ASSERT_TRUE(units.Dimensions()->TextToStored("1e308", stored));
  EXPECT_DOUBLE_EQ(stored, 1e305 / 0.304801);
  // Underflow reads as zero, not as an error.
  ASSERT_TRUE(units.Dimensions()->TextToStored("1e-400", stored));
  EXPECT_EQ(stored, 0.0);
}

// The units the factor table of test_units.cpp leaves out, against NIST SP 811
// (exact definitions: inch 0.0254 m, pound 0.45359237 kg), with the program's
// deliberate foot and pound named as deviations.
TEST(UnitTablesMore, RemainingFactorsAgreeWithNist) {
  const double FootDev = 0.304801 / 0.3048;
  const double PoundDev = 0.4535924 / 0.45359237;
  const double LongTonT = 1.0160469088, ShortTonT = 0.90718474;
  struct Row {
    const char* What;
    const TMavaUnitTable& Table;
    int Unit;
    double Nist;
    int FootPower, PoundPower;
  };
  const Row rows[] = {
      {"t*m", MomentUnitTable(), 1, 1.0, 0, 0},
      {"kg*m", MomentUnitTable(), 0, 1e-3, 0, 0},
      {"l.ton*in", MomentUnitTable(), 4, LongTonT * 0.0254, 0, 1},
      {"sh.ton*in", MomentUnitTable(), 5, ShortTonT * 0.0254, 0, 1},
      {"sh.ton/in", ImmersionRateUnitTable(), 3, ShortTonT / 2.54, 0, 1},
      {"ft*rad", GZAreaUnitTable(), 2, 0.3048, 1, 0},
      {"lb/ft3 in kg/m3", DensityUnitTable(), 3, 16.01846337396 * 1e-3, -3, 1},
      {"t/m2", PressureUnitTable(), 0, 1.0, 0, 0},
      {"m/s", SpeedSmallUnitTable(), 0, 1.0, 0, 0},
  };
  for (const Row& r : rows) {
    const double expected = r.Nist * std::pow(FootDev, r.FootPower) * std::pow(PoundDev, r.PoundPower);
    EXPECT_NEAR(r.Table.ToBase(r.Unit, 1.0) / expected, 1.0, 1e-12) << r.What;
  }
  // Stowage factors: 1 m3/t is 35.3147 ft3/t (NIST 35.31467 with the
  // international foot), 35.8799 ft3 per long ton and 32.0357 per short ton.
  const TMavaUnitTable& g = GrainStowageUnitTable();
  const double oneM3PerTonne = g.ToBase(3, 1.0);
  EXPECT_NEAR(g.FromBase(0, oneM3PerTonne), 35.31466672 / std::pow(FootDev, 3), 1e-6);
  EXPECT_NEAR(g.FromBase(1, oneM3PerTonne), 35.31466672 * LongTonT / std::pow(FootDev, 3) * PoundDev, 1e-6);
  EXPECT_NEAR(g.FromBase(2, oneM3PerTonne), 35.31466672 * ShortTonT / std::pow(FootDev, 3) * PoundDev, 1e-6);
}

// Switching the units between the systems only changes what is shown: the
// same model value shows as the same physical quantity in the new unit, and
// switching back shows the typed text again.
TEST(ProjectUnitsSwitch, ChangingTheDisplaySystemKeepsTheModelValue) {
  TUnitsDisplayModel model;  // a metric project: metres and tonnes stored
  TMavaProjectUnits units(&model);
  double length = 0.0, weight = 0.0, mct = 0.0;
  ASSERT_TRUE(units.Dimensions()->TextToStored("152.400", length));
  ASSERT_TRUE(units.StabilityWeight()->TextToStored("10160.470", weight));
  ASSERT_TRUE(units.MomentToChangeTrim()->TextToStored("250.00", mct));
  units.SetUnitSystem(2);
  EXPECT_EQ(units.Dimensions()->GetUnitSymbol(), "ft");
  EXPECT_EQ(units.StabilityWeight()->GetUnitSymbol(), "l.ton");
  // 152.4 m is 500 international feet, 499.998 of the program's feet.
  EXPECT_EQ(units.Dimensions()->FormatValue(length), "499.998");
  EXPECT_EQ(units.StabilityWeight()->FormatValue(weight), "10000.00");
  // 250 t*m/cm in l.ton*ft/in: 250 * 2.54 / (1.016046976 * 0.304801).
  EXPECT_EQ(units.MomentToChangeTrim()->FormatValue(mct), "2050.42");
  units.SetUnitSystem(1);
  EXPECT_EQ(units.Dimensions()->FormatValue(length), "152.400");
  EXPECT_EQ(units.StabilityWeight()->FormatValue(weight), "10160.470");
  EXPECT_EQ(units.MomentToChangeTrim()->FormatValue(mct), "250.00");
}
