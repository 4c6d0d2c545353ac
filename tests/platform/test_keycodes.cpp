// Windows virtual keys and shift bits against Qt's keys, modifiers and buttons.
#include <gtest/gtest.h>

#include "platform/MavaKeyCodes.h"

TEST(KeyCodes, QtKeysGiveTheVirtualKeysTheHandlersKnow) {
  struct Case {
    int Key;
    bool Keypad;
    std::uint16_t VirtualKey;
  };
  // The keypad flag matters only where the two keys differ: Plus is 107 on the keypad and 187 on
  // the main block, and 5 is 101 or 53, but Left is 37 either way. Plus and Equal share 187,
  // Return and Enter share 13, and a key without a mapping gives 0.
  const Case cases[] = {
      {Qt::Key_Left, false, 37},   {Qt::Key_Up, false, 38},     {Qt::Key_Right, false, 39},
      {Qt::Key_Down, false, 40},   {Qt::Key_Left, true, 37},    {Qt::Key_Plus, true, 107},
      {Qt::Key_Plus, false, 187},  {Qt::Key_Equal, false, 187}, {Qt::Key_Minus, true, 109},
      {Qt::Key_Minus, false, 189}, {Qt::Key_A, false, 65},      {Qt::Key_Z, false, 90},
      {Qt::Key_5, false, 53},      {Qt::Key_5, true, 101},      {Qt::Key_Return, false, 13},
      {Qt::Key_Enter, true, 13},   {Qt::Key_Escape, false, 27}, {Qt::Key_Delete, false, 46},
      {Qt::Key_F1, false, 112},    {Qt::Key_F12, false, 123},   {Qt::Key_Launch0, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VirtualKeyFromQt(c.Key, c.Keypad ? Qt::KeypadModifier : Qt::NoModifier), c.VirtualKey)
        << std::hex << c.Key << (c.Keypad ? " keypad" : "");
}

// Every virtual key of the table comes back from the Qt key it maps to.
TEST(KeyCodes, TableRoundTrips) {
  std::uint16_t previous = 0;
  for (const TMavaKeyMapping& m : KeyMappings()) {
    // The table must be in ascending order of virtual key; equal neighbours are allowed.
    EXPECT_GE(m.VirtualKey, previous);
    previous = m.VirtualKey;
    // The flag has to travel back with the key: 107 gives Plus with keypad set, and without the
    // flag Plus would return as 187.
    bool keypad = false;
    const Qt::Key key = QtKeyFromVirtualKey(m.VirtualKey, &keypad);
    EXPECT_EQ(VirtualKeyFromQt(key, keypad ? Qt::KeypadModifier : Qt::NoModifier), m.VirtualKey) << m.VirtualKey;
  }
  bool keypad = true;
  EXPECT_EQ(QtKeyFromVirtualKey(107, &keypad), Qt::Key_Plus);
  EXPECT_TRUE(keypad);
  // The flag is still true from the call before, so this also proves that it gets cleared for
  // main-block keys.
  EXPECT_EQ(QtKeyFromVirtualKey(189, &keypad), Qt::Key_Minus);
  EXPECT_FALSE(keypad);
  EXPECT_EQ(QtKeyFromVirtualKey(255), Qt::Key_unknown);
}

TEST(KeyCodes, ShiftBitsFollowModifiersAndButtons) {
  EXPECT_EQ(ShiftStateFromQt(Qt::NoModifier), 0);
  EXPECT_EQ(ShiftStateFromQt(Qt::ShiftModifier), 1);
  EXPECT_EQ(ShiftStateFromQt(Qt::AltModifier), 2);
  EXPECT_EQ(ShiftStateFromQt(Qt::ControlModifier), 4);
  EXPECT_EQ(ShiftStateFromQt(Qt::NoModifier, Qt::LeftButton), 8);
  EXPECT_EQ(ShiftStateFromQt(Qt::ControlModifier | Qt::ShiftModifier, Qt::RightButton | Qt::MiddleButton),
            1 | 4 | 16 | 32);
  // The keypad modifier adds no bit of its own; only the double-click argument shows.
  EXPECT_EQ(ShiftStateFromQt(Qt::KeypadModifier, Qt::NoButton, true), SsDouble);
}
