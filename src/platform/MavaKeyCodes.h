#pragma once
// The keys and shift bits the model's key and mouse handlers are written
// against (Windows virtual-key codes; Shift 1, Alt 2, Ctrl 4, left button
// 8, right 16, middle 32, double click 64) and Qt's keys, modifiers and
// buttons, in one table. Qt tells the plus and minus of the number pad
// from those of the main keyboard by the keypad modifier; the virtual keys
// tell them by their codes (107/109 against 187/189).
#include <cstdint>
#include <span>

#include <Qt>

#include "platform/MavaShiftState.h"

struct TMavaKeyMapping {
  std::uint16_t VirtualKey;
  Qt::Key Key;
  bool Keypad;  // the key of the number pad
};

// Every key the program's handlers know, in order of virtual key. Letters and
// digits map one to one (their codes agree).
std::span<const TMavaKeyMapping> KeyMappings();

// The virtual key of a Qt key (with KeypadModifier telling the number pad's
// keys); 0 for a key without one.
std::uint16_t VirtualKeyFromQt(int Key, Qt::KeyboardModifiers Modifiers);
// The Qt key of a virtual key and whether it lies on the number pad;
// Qt::Key_unknown for a code the table does not know.
Qt::Key QtKeyFromVirtualKey(std::uint16_t VirtualKey, bool* Keypad = nullptr);

// The shift state of a Qt event.
TMavaShiftState ShiftStateFromQt(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons = Qt::NoButton,
                                 bool DoubleClick = false);
