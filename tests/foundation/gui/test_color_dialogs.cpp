/*
 * Checks that SetCustomColors writes 0xBBGGRR integers to the slots in list order, 0x654321
 * becoming QColor(0x21, 0x43, 0x65), and turns a slot beyond the list, coloured beforehand, back
 * to white.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>

#include "foundation/gui/MavaColorDialogs.h"

TEST(ColorDialogs, CustomColorsFilled) {
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QColorDialog dialog;
  QColorDialog::setCustomColor(5, QColor(1, 2, 3));
  // 0x123456 is R 0x56, G 0x34, B 0x12.
  SetCustomColors(&dialog, {0x0000FF, 0x123456, 0x654321});
  EXPECT_EQ(QColorDialog::customColor(0), QColor(0x56, 0x34, 0x12));
  EXPECT_EQ(QColorDialog::customColor(1), QColor(0x21, 0x43, 0x65));
  EXPECT_EQ(QColorDialog::customColor(5), QColor(Qt::white));
}
