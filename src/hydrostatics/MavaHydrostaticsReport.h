#pragma once
// Pieces of the hydrostatics table report (TMavaEdit::DesignHydrostaticsReport,
// MavaHydrostaticsReport.cpp) that other reports and the tests share.
#include <cstdint>
#include <string>

struct TMavaInputRange;

// The column kinds of the preferences' hydrostatics column list (0..27).
inline constexpr int HydrostaticsColumnKinds = 28;

// A hull coefficient as the tables show it: 3 decimals, "-" for a value at
// or beyond -0.001 or 1.001 (no sensible coefficient) and for a value that
// is not finite.
std::string FormatHydrostaticCoefficient(double Value);

// How many values a start-end-step range loses to the cap of the produced
// series (0 for a list or a range within the cap).
std::int64_t ValuesLeftOutOfRange(const TMavaInputRange& Range);
