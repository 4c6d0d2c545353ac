#pragma once
// Coordinate conventions of a project, shared by the project settings, the
// preferences (their defaults for new projects) and the coordinate
// conversion. Both are stored as one byte; with a fixed underlying type any
// byte a file holds is a valid value, and code that switches on them treats
// unknown values as each user defines.
#include <cstdint>

// Origin of shown longitudinal coordinates.
enum class TMavaProjectRefPoint : std::uint8_t { RpAftPP = 0, RpForwardPP = 1, RpMidship = 2, RpCustom = 3 };
// The positive side of shown transverse coordinates.
enum class TMavaProjectTrvRefPoint : std::uint8_t { TrPS = 0, TrSB = 1 };
