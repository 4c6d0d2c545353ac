#pragma once
// The shift state handed to the program's mouse and key handlers: modifier
// keys and mouse buttons held, one bit each (platform/MavaKeyCodes.h makes
// it from Qt's modifiers and buttons).
#include <cstdint>

enum TMavaShiftBit : std::int32_t {
  SsShift = 1,
  SsAlt = 2,
  SsCtrl = 4,
  SsLeft = 8,
  SsRight = 16,
  SsMiddle = 32,
  SsDouble = 64
};
using TMavaShiftState = std::int32_t;
