#pragma once
// The unit tables of the quantities a project shows: for every quantity the
// units the user can choose (long name, plain symbol, report symbol, the value
// of one unit in the quantity's base unit, default decimals), the metric and
// imperial default units, and the system base units in which a metric and an
// imperial project store their values.
//
// The index of a unit in its table is what the units record of the model
// file stores, so the order of every table is part of the file format.
//
// Deliberate constants: one foot is 0.304801 m (not 0.3048), one pound
// 0.4535924 kg (not 0.45359237), one tonne 9.81 kN (not 9.80665). Stored
// models were computed with these, so they stay.
#include <cstdint>
#include <numbers>
#include <span>
#include <string>
#include <vector>

namespace MavaUnitConstants {
inline constexpr double Foot = 0.304801;
inline constexpr double SquareFoot = 0.304801 * 0.304801;
inline constexpr double CubicFoot = 0.304801 * 0.304801 * 0.304801;
inline constexpr double Inch = 0.0254;
inline constexpr double InchInCm = 2.54;
inline constexpr double Pound = 0.4535924;                      // kg
inline constexpr double LongTon = 0.001 * 0.4535924 * 2240;     // t
inline constexpr double ShortTon = 0.001 * 0.4535924 * 2000;    // t
inline constexpr double Gallon = 231 * 0.0254 * 0.0254 * 0.0254;  // m3 (US gallon, 231 cubic inches)
inline constexpr double KiloNewtonPerTonne = 9.81;
inline constexpr double HorsePower = 0.745699872;  // kW
inline constexpr double Degree = std::numbers::pi / 180.0;
}  // namespace MavaUnitConstants

// One factor of the chain that expresses a unit in its base unit.
struct TMavaUnitFactor {
  double Value = 1.0;
  bool Divide = false;
};

// One unit of a quantity. Report is null where the report symbol is the
// plain symbol.
struct TMavaUnitDefinition {
  const char* Name;
  const char* Symbol;
  const char* Report;
  std::vector<TMavaUnitFactor> Factors;  // applied left to right
  std::uint8_t Decimals;
};

// The table of one quantity and its eight operations.
class TMavaUnitTable {
public:
  std::vector<TMavaUnitDefinition> Units;
  std::uint8_t MetricDefault = 0;
  std::uint8_t ImperialDefault = 0;
  std::uint8_t MetricBase = 0;
  std::uint8_t ImperialBase = 0;
  // Symbols of length, angle and power units pass through Translate().
  bool TranslatableSymbols = false;
  // Set for the grain stowage factor, whose base is a reciprocal.
  double (*CustomToBase)(int Unit, double Value) = nullptr;

  int Count() const { return static_cast<int>(Units.size()); }
  bool Valid(int Unit) const { return Unit >= 0 && Unit < Count(); }
  // Every text below is empty for an index outside the table; names are
  // translated, symbols only where the table says so.
  std::uint8_t DefaultDecimals(int Unit) const { return Valid(Unit) ? Units[Unit].Decimals : 0; }
  std::string Name(int Unit) const;
  std::string Symbol(int Unit) const;
  std::string ReportSymbol(int Unit) const;
  // Value in unit Unit expressed in the base unit; 0 for an unknown unit.
  double ToBase(int Unit, double Value) const;
  // Value / ToBase(Unit, 1), or 0 when that factor is 0. The grain stowage
  // factor: ToBase(Unit, 1) / Value, or 0 when Value is 0.
  double FromBase(int Unit, double Value) const;
  // The system base unit of a system index: imperial for 1, metric for
  // anything else.
  int SystemBase(int SystemIndex) const { return SystemIndex == 1 ? ImperialBase : MetricBase; }
};

const TMavaUnitTable& DimensionsUnitTable();
const TMavaUnitTable& AreasUnitTable();
const TMavaUnitTable& VolumesUnitTable();
const TMavaUnitTable& MomentOfInertiaUnitTable();
const TMavaUnitTable& WeightsUnitTable();
const TMavaUnitTable& DensityUnitTable();
const TMavaUnitTable& MomentUnitTable();
const TMavaUnitTable& ImmersionRateUnitTable();
const TMavaUnitTable& MomentToChangeTrimUnitTable();
const TMavaUnitTable& AnglesUnitTable();
const TMavaUnitTable& GrainStowageUnitTable();
const TMavaUnitTable& TimeUnitTable();
const TMavaUnitTable& AccelerationUnitTable();
const TMavaUnitTable& SpeedSmallUnitTable();
const TMavaUnitTable& SpeedNormalUnitTable();
const TMavaUnitTable& PressureUnitTable();
const TMavaUnitTable& WindPressureUnitTable();
const TMavaUnitTable& GZAreaUnitTable();
const TMavaUnitTable& PowerUnitTable();
const TMavaUnitTable& ViscosityUnitTable();

// "Metric" for code 1, "Imperial" for 2, "Custom" for any other code.
std::string UnitSystemName(int Code);
