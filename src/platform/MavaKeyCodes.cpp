/*
 * Translates between Windows virtual-key codes and Qt keys through one table, and packs Qt's
 * modifiers and buttons into shift bits. The table joins the irregular pairs with computed runs of
 * digits, letters, number-pad digits and function keys, and is sorted once, on first use. Both
 * lookups scan it from the front, so its order decides which entry answers when several share a
 * code or a key.
 */
#include "platform/MavaKeyCodes.h"

#include <algorithm>
#include <array>

namespace {

constexpr TMavaKeyMapping Fixed[] = {
    {8, Qt::Key_Backspace, false}, {9, Qt::Key_Tab, false},      {13, Qt::Key_Return, false},
    {13, Qt::Key_Enter, true},     {16, Qt::Key_Shift, false},   {17, Qt::Key_Control, false},
    {18, Qt::Key_Alt, false},      {27, Qt::Key_Escape, false},  {32, Qt::Key_Space, false},
    {33, Qt::Key_PageUp, false},   {34, Qt::Key_PageDown, false}, {35, Qt::Key_End, false},
    {36, Qt::Key_Home, false},     {37, Qt::Key_Left, false},    {38, Qt::Key_Up, false},
    {39, Qt::Key_Right, false},    {40, Qt::Key_Down, false},    {45, Qt::Key_Insert, false},
    {46, Qt::Key_Delete, false},   {106, Qt::Key_Asterisk, true}, {107, Qt::Key_Plus, true},
    {109, Qt::Key_Minus, true},    {110, Qt::Key_Period, true},  {111, Qt::Key_Slash, true},
    {187, Qt::Key_Plus, false},    {187, Qt::Key_Equal, false},  {189, Qt::Key_Minus, false},
};

// The size must equal the number of entries written below: a new run needs its length added here,
// while a new row in Fixed counts itself.
std::array<TMavaKeyMapping, std::size(Fixed) + 10 + 26 + 10 + 12> BuildTable() {
  std::array<TMavaKeyMapping, std::size(Fixed) + 10 + 26 + 10 + 12> t{};
  std::size_t n = 0;
  for (const TMavaKeyMapping& m : Fixed) t[n++] = m;
  for (int d = 0; d < 10; ++d) t[n++] = {static_cast<std::uint16_t>(48 + d), static_cast<Qt::Key>(Qt::Key_0 + d), false};
  for (int c = 0; c < 26; ++c) t[n++] = {static_cast<std::uint16_t>(65 + c), static_cast<Qt::Key>(Qt::Key_A + c), false};
  for (int d = 0; d < 10; ++d) t[n++] = {static_cast<std::uint16_t>(96 + d), static_cast<Qt::Key>(Qt::Key_0 + d), true};
  for (int f = 0; f < 12; ++f) t[n++] = {static_cast<std::uint16_t>(112 + f), static_cast<Qt::Key>(Qt::Key_F1 + f), false};
  // In order of virtual key.
  std::sort(t.begin(), t.end(), [](const TMavaKeyMapping& A, const TMavaKeyMapping& B) {
    // The second test settles equal codes: 13 lists Return before Enter, and 187 lists Plus before
    // Equal.
    return A.VirtualKey < B.VirtualKey || (A.VirtualKey == B.VirtualKey && A.Key < B.Key);
  });
  return t;
}

const auto& Table() {
  static const auto table = BuildTable();
  return table;
}

}  // namespace

std::span<const TMavaKeyMapping> KeyMappings() { return Table(); }

std::uint16_t VirtualKeyFromQt(int Key, Qt::KeyboardModifiers Modifiers) {
  const bool keypad = Modifiers.testFlag(Qt::KeypadModifier);
  // Keys that only the number pad or only the main keyboard has answer
  // whatever the modifier says.
  std::uint16_t fallback = 0;
  for (const TMavaKeyMapping& m : Table()) {
    if (m.Key != Key) continue;
    if (m.Keypad == keypad) return m.VirtualKey;
    // Key_5 with the keypad modifier passes 53, kept here, and then returns 101; Key_Left with it
    // finds just the plain entry and falls back to 37.
    if (fallback == 0) fallback = m.VirtualKey;
  }
  // Return and Enter, the arrows and the like are one virtual key each; a
  // digit or operator takes the keypad's code only with the modifier.
  return fallback;
}

// The first entry of a shared code wins, so 13 gives Key_Return and 187 gives Key_Plus, both with
// Keypad false.
Qt::Key QtKeyFromVirtualKey(std::uint16_t VirtualKey, bool* Keypad) {
  for (const TMavaKeyMapping& m : Table())
    if (m.VirtualKey == VirtualKey) {
      if (Keypad != nullptr) *Keypad = m.Keypad;
      return m.Key;
    }
  if (Keypad != nullptr) *Keypad = false;
  return Qt::Key_unknown;
}

TMavaShiftState ShiftStateFromQt(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons, bool DoubleClick) {
  // Shift and Ctrl with the left button held give 1 + 4 + 8 = 13.
  TMavaShiftState s = 0;
  if (Modifiers.testFlag(Qt::ShiftModifier)) s |= SsShift;
  if (Modifiers.testFlag(Qt::AltModifier)) s |= SsAlt;
  if (Modifiers.testFlag(Qt::ControlModifier)) s |= SsCtrl;
  if (Buttons.testFlag(Qt::LeftButton)) s |= SsLeft;
  if (Buttons.testFlag(Qt::RightButton)) s |= SsRight;
  if (Buttons.testFlag(Qt::MiddleButton)) s |= SsMiddle;
  if (DoubleClick) s |= SsDouble;
  return s;
}
