// The start-up duties of the core: the decimal separator for what the user
// reads comes from the locale, files keep "."; the random source is seeded.
#include <gtest/gtest.h>

#include <QLocale>

#include <clocale>
#include <cstdio>
#include <vector>

#include "foundation/MavaBaseUnitText.h"
#include "foundation/MavaRandom.h"
#include "foundation/MavaStartUp.h"

namespace {

// Puts the program-wide separator and the random source back afterwards.
class StartUp : public ::testing::Test {
protected:
  ~StartUp() override {
    SetDecimalSeparator('.');
    RandSeed(5489u);
  }
};

std::vector<int> Draws() {
  std::vector<int> d;
  for (int i = 0; i < 4; ++i) d.push_back(Random(1 << 30));
  return d;
}

}  // namespace

TEST_F(StartUp, GermanLocaleShowsCommaWhileFilesKeepThePoint) {
  RunStartUpDuties(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(GetDecimalSeparator(), ',');
  EXPECT_EQ(FloatToDec(1234.5, 2), "1234,50");  // shown to the user
  double v = 0.0;
  EXPECT_TRUE(TextToFloat("2,25", false, v));  // typed by the user
  EXPECT_EQ(v, 2.25);
  // What files and exports write: "." passed explicitly, and the C library's
  // own formatting.
  EXPECT_EQ(FloatToDec(1234.5, 2, 3, '.'), "1234.50");
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", 1234.5);
  EXPECT_STREQ(text, "1234.50");
  EXPECT_EQ(TimeStampText().find(','), std::string::npos);
}

TEST_F(StartUp, SeparatorOfOtherLocales) {
  EXPECT_EQ(DecimalSeparatorOf(QLocale(QLocale::English, QLocale::UnitedStates)), '.');
  EXPECT_EQ(DecimalSeparatorOf(QLocale(QLocale::Dutch, QLocale::Netherlands)), ',');
  EXPECT_EQ(DecimalSeparatorOf(QLocale::c()), '.');
  // A decimal point outside what the helpers hold falls back to ".".
  const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
  if (arabic.decimalPoint() != "." && arabic.decimalPoint() != ",") {
    EXPECT_EQ(DecimalSeparatorOf(arabic), '.');
  }
}

TEST_F(StartUp, RandomSourceIsSeeded) {
  RandSeed(5489u);
  const std::vector<int> unseeded = Draws();
  RandSeed(5489u);
  RunStartUpDuties(QLocale::c());
  const std::vector<int> first = Draws();
  RunStartUpDuties(QLocale::c());
  const std::vector<int> second = Draws();
  EXPECT_NE(first, unseeded);
  EXPECT_NE(first, second);
}
