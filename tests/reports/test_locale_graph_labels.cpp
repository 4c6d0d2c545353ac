// The tick labels of report graphs under the users' locales: the number
// text of the tables beside them (the program's separator, ASCII digits and
// minus, no thousands separators), not the locale's own digits and marks.
#include <gtest/gtest.h>

#include <string>

#include "reports/MavaGraph.h"
#include "support/UserLocale.h"

TEST(GraphTickLabels, WriteNumbersAsTheTablesDoUnderEveryLocale) {
  struct TCase {
    const char* Locale;
    double Value;
    int Decimals;
    const char* Label;  // "." standing for the locale's separator
  } Cases[] = {
      {"C", -1.5, 1, "-1.5"},          {"de_DE", 12345.25, 2, "12345.25"}, {"fr_FR", 12345.25, 2, "12345.25"},
      {"fr_FR", -0.04, 1, "0.0"},      // no "-0,0"
      {"sv_SE", -1.5, 1, "-1.5"},      // Qt writes U+2212 there
      {"bn_BD", 1234.5, 1, "1234.5"},  // and Bengali digits here
      {"ar_EG", 2.25, 2, "2.25"},      // and the Arabic decimal mark
      {"de_DE", 1.5e7, 0, "1.500000E+07"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Locale) + " " + C.Label);
    TUserLocale locale(C.Locale);
    std::string want = C.Label;
    for (char& ch : want)
      if (ch == '.') ch = GetDecimalSeparator();
    TMavaGraph G;
    G.XAxis(0)->Decimals = static_cast<std::uint8_t>(C.Decimals);
    EXPECT_EQ(G.XAxis(0)->TickLabel(C.Value), want);
    // Below the exponent's range, the very text of the tables.
    if (C.Value < 1e7) EXPECT_EQ(G.XAxis(0)->TickLabel(C.Value), FloatToStrFixed(C.Value, 15, C.Decimals));
  }
}
