// The numeric input's rules without a widget: text to number, the key
// filter on a text and caret, the setters' order rules and the range check.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ui/MavaNumInputRules.h"

namespace {

std::u16string NumRulesU(const char* S) { return std::u16string(S, S + std::char_traits<char>::length(S)); }

// Types Keys one after the other at the caret; "|" in Start marks the caret.
std::u16string NumRulesType(const char* Start, const char* Keys, const TNumInputFormat& F) {
  TNumEditState S;
  S.Text = NumRulesU(Start);
  const std::size_t Bar = S.Text.find(u'|');
  if (Bar != std::u16string::npos) {
    S.Text.erase(Bar, 1);
    S.Cursor = static_cast<int>(Bar);
  } else {
    S.Cursor = static_cast<int>(S.Text.size());
  }
  S.SelStart = S.Cursor;
  for (const char* k = Keys; *k; ++k) NumInputApplyKey(S, static_cast<char16_t>(*k == '<' ? 8 : *k), F);
  return S.Text;
}

}  // namespace

TEST(NumInputRules, TextToValueTakesBothSeparatorsAndRefusesWhatIsNoFiniteNumber) {
  struct Case {
    const char* Text;
    bool Ok;
    double Value;
    bool Relative;
  };
  const Case Cases[] = {
      {"1.5", true, 1.5, false},     {"1,5", true, 1.5, false},   {"  -2,25\t", true, -2.25, false},
      {"", true, 0, false},          {"-", true, 0, false},       {"@2.5", true, 2.5, true},
      {"@", true, 0, true},          {"1,5.2", false, 0, false},  {"1.000,5", false, 0, false},
      {"nan", false, 0, false},      {"inf", false, 0, false},    {"-INF", false, 0, false},
      {"1e999", false, 0, false},    {"1e-999", true, 0, false},  {"12a", false, 0, false},
      {"\xc2", false, 0, false},
  };
  for (const Case& C : Cases) {
    double V = 99;
    bool R = false;
    EXPECT_EQ(NumInputTextToValue(NumRulesU(C.Text), true, V, R), C.Ok) << C.Text;
    EXPECT_EQ(V, C.Value) << C.Text;
    EXPECT_EQ(R, C.Relative) << C.Text;
  }
  double V = 0;
  bool R = true;
  // Without relative values "@" is no number.
  EXPECT_FALSE(NumInputTextToValue(u"@2", false, V, R));
  EXPECT_FALSE(R);
}

TEST(NumInputRules, KeyFilterKeepsAWellFormedNumber) {
  TNumInputFormat F;  // DtFloat, 2 decimals, 12 characters
  F.Separator = u',';
  struct Case {
    const char* Start;
    const char* Keys;
    const char* Result;
  };
  const Case Cases[] = {
      {"", "12,5", "12,5"},
      {"", "12.5", "12,5"},             // either key gives the program's separator
      {"1,5", ".", "1,5"},              // a second separator is ignored
      {"", "1,234", "1,23"},            // two decimals at most
      {"12|", "-", "12"},               // "-" only at the start
      {"|12", "-", "-12"},
      {"-|12", "-", "-12"},
      {"123456789", "0", "123456789,"},  // the tenth digit becomes the separator
      {"123456789,", "12", "123456789,12"},
      {"12,|5", "<", "125"},            // joining stays short enough
      {"", "@1", "1"},                  // no relative values
      {"1x|", "2", "12"},               // foreign characters are cleaned away
  };
  for (const Case& C : Cases)
    EXPECT_EQ(NumRulesType(C.Start, C.Keys, F), NumRulesU(C.Result)) << C.Start << " + " << C.Keys;

  // The separator is not deleted when the joined number would not fit.
  EXPECT_EQ(NumRulesType("123456789,|12", "<", F), NumRulesU("123456789,12"));
  F.AllowRelativeValues = true;
  EXPECT_EQ(NumRulesType("", "@2,5", F), NumRulesU("@2,5"));
  EXPECT_EQ(NumRulesType("2|", "@", F), NumRulesU("2"));
  TNumInputFormat I;
  I.DataType = DtInteger;
  I.Decimals = 0;
  EXPECT_EQ(NumRulesType("", "12345678901234", I), NumRulesU("123456789012"));
}

TEST(NumInputRules, SelectionHoldingTheSeparatorTakesTheFractionAlong) {
  TNumInputFormat F;
  TNumEditState S{u"123.45", 1, 1, 3};  // "23." selected
  NumInputApplyKey(S, u'9', F);
  EXPECT_EQ(S.Text, u"19");
  TNumEditState D{u"123.45", 0, 0, 2};  // "12" selected, no separator in it
  NumInputDeleteKey(D, F);
  EXPECT_EQ(D.Text, u"3.45");
  TNumEditState N{u"12.5", 1, 1, 0};
  NumInputDeleteKey(N, F);  // Delete without selection takes the next character
  EXPECT_EQ(N.Text, u"1.5");
}

TEST(NumInputRules, SettersKeepTheirOrderRules) {
  TMavaNumInputRules R;
  EXPECT_EQ(R.UpdateText(u'.'), u"0.00");
  R.SetMin(10);  // Max still 0
  EXPECT_EQ(R.Min(), 0);
  R.SetMax(20);
  R.SetMin(10);
  EXPECT_EQ(R.Min(), 10);
  EXPECT_EQ(R.Max(), 20);
  EXPECT_EQ(R.Value(), 10);
  R.SetDecimals(15);
  EXPECT_EQ(R.Digits(), 16);
  R.SetDataType(DtInteger);
  EXPECT_EQ(R.Decimals(), 0);
  R.SetStoredValue(2.5);
  EXPECT_EQ(R.UpdateText(u'.'), u"2");  // halves to even
  EXPECT_EQ(R.AsInteger(3.5), 4);
  EXPECT_EQ(R.AsInteger(3e9), 0);
}

TEST(NumInputRules, ValidationPullsToTheNearerLimit) {
  TMavaNumInputRules R;
  R.SetMax(10);
  R.SetStoredValue(12);
  R.SetValidate(true);
  EXPECT_EQ(R.Value(), 10);
  double V = 12.345;
  EXPECT_EQ(R.CheckRange(V), TNumRangeCheck::Clamped);
  EXPECT_EQ(V, 10);
  V = -0.004;
  EXPECT_EQ(R.CheckRange(V), TNumRangeCheck::Clamped);
  EXPECT_EQ(V, 0);
  V = 5;
  EXPECT_EQ(R.CheckRange(V), TNumRangeCheck::InRange);
  R.OutOfRangeMessage = true;
  V = 11;
  EXPECT_EQ(R.CheckRange(V), TNumRangeCheck::Refused);
  EXPECT_EQ(R.RangeMessage(), "Value must be between 0.00 and 10.00");
}

TEST(NumInputRules, TextStateOfARangeBoundBoxRefusesKeysOnlyWhenNoNumberCanFollow) {
  using S = TNumTextState;
  struct Case {
    const char* Text;
    S State;  // within 0 .. 2000
  };
  const Case Cases[] = {
      {"1,5", S::Acceptable},     {"1.5", S::Acceptable},   {" 12,25 ", S::Acceptable}, {"2000", S::Acceptable},
      {"0", S::Acceptable},       {"", S::Intermediate},    {"-", S::Intermediate},     {"+", S::Intermediate},
      {",", S::Intermediate},     {"3000", S::Intermediate}, {"-1", S::Intermediate},   {"2000,01", S::Intermediate},
      {"1.5,1", S::Invalid},      {"1.000,5", S::Invalid},  {"1 000", S::Invalid},      {"1e3", S::Invalid},
      {"nan", S::Invalid},        {"inf", S::Invalid},      {"1-", S::Invalid},         {"12a", S::Invalid},
  };
  for (const Case& C : Cases) EXPECT_EQ(NumTextState(NumRulesU(C.Text), 0.0, 2000.0), C.State) << C.Text;
  // A negative range takes a leading minus as a start and its values.
  EXPECT_EQ(NumTextState(u"-3,5", -10.0, -1.0), S::Acceptable);
  EXPECT_EQ(NumTextState(u"-0,5", -10.0, -1.0), S::Intermediate);
}
