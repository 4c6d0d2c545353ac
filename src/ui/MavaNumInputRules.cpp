/*
 * Reads numeric text into a double, writes a value back as text, and decides keystroke by
 * keystroke what may stand in the edit. A key passes through fixed stages: the selection is
 * removed, the text is cleaned, and then length, sign and decimals decide whether the key is
 * inserted. The class further down holds range, format and value, and its setters correct related
 * settings at once, so the order in which they are called matters. CheckRange rounds by way of the
 * text functions, so a clamped value agrees with what the edit would show.
 */
#include "ui/MavaNumInputRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/MavaBaseUnitText.h"
#include "platform/Translate.h"

namespace {

bool IsSeparator(char16_t C) { return C == u'.' || C == u','; }
bool IsDigit(char16_t C) { return C >= u'0' && C <= u'9'; }

// 1-based position of the decimal separator, 0 when there is none.
int SeparatorPosition(const std::u16string& Text) {
  for (std::size_t i = 0; i < Text.size(); ++i)
    if (IsSeparator(Text[i])) return static_cast<int>(i) + 1;
  return 0;
}

// Judges the character alone. Where a sign or separator may stand, and how many, is decided by the
// key filter and not here.
bool Keeps(char16_t C, const TNumInputFormat& F) {
  return C == u'-' || IsDigit(C) || IsSeparator(C) || (F.AllowRelativeValues && C == u'@');
}

// The selection must lie inside the text, because erase throws when its start is beyond the end.
void DeleteSelection(TNumEditState& S) {
  S.Text.erase(static_cast<std::size_t>(S.SelStart), static_cast<std::size_t>(S.SelLength));
  S.Cursor = S.SelStart;
  S.SelLength = 0;
}

// The edit control's insertion: replaces the selection, refuses to grow
// beyond the maximal length.
void Insert(TNumEditState& S, char16_t Key, int MaxLength) {
  if (S.SelLength > 0) DeleteSelection(S);
  // The whole text counts, so sign, separator and decimals all use up MaxLength.
  if (static_cast<int>(S.Text.size()) >= MaxLength) return;
  S.Text.insert(S.Text.begin() + S.Cursor, Key);
  ++S.Cursor;
}

// A selection that holds the separator takes everything after it too, so
// that the fraction never ends up in front of the integer part.
void SelectionRule(TNumEditState& S) {
  if (S.SelLength <= 0) return;
  const int P = SeparatorPosition(S.Text);
  // P is 1-based and SelStart 0-based. In "123.45" with "3." selected (SelStart 2, SelLength 2) P
  // is 4, which lies in 3..4, so the length grows to 4 and "12" remains.
  if (P > 0 && P >= S.SelStart + 1 && P <= S.SelStart + S.SelLength)
    S.SelLength = static_cast<int>(S.Text.size()) - S.SelStart;
  DeleteSelection(S);
}

// Drops characters that cannot belong to a number and moves the caret left once for each one
// dropped before it: "1a2" with the caret at 3 becomes "12" with the caret at 2.
void Clean(TNumEditState& S, const TNumInputFormat& F) {
  std::u16string Kept;
  int Cursor = S.Cursor;
  for (std::size_t i = 0; i < S.Text.size(); ++i) {
    if (Keeps(S.Text[i], F))
      Kept.push_back(S.Text[i]);
    else if (static_cast<int>(i) < S.Cursor)
      --Cursor;
  }
  S.Text = Kept;
  S.Cursor = std::clamp(Cursor, 0, static_cast<int>(S.Text.size()));
  S.SelStart = S.Cursor;
  S.SelLength = 0;
}

std::string Ascii(const std::u16string& Text) {
  std::string Out;
  Out.reserve(Text.size());
  for (char16_t C : Text) Out.push_back(C < 128 ? static_cast<char>(C) : '?');
  return Out;
}

std::u16string Wide(const std::string& Text) { return std::u16string(Text.begin(), Text.end()); }

// Each round replaces the first "%s" still present, so A goes in before B; a translation with
// fewer placeholders loses the remaining arguments.
std::string FillInTwo(std::string Text, const std::string& A, const std::string& B) {
  for (const std::string* Arg : {&A, &B}) {
    const std::size_t At = Text.find("%s");
    if (At == std::string::npos) break;
    Text.replace(At, 2, *Arg);
  }
  return Text;
}

// The range is symmetric, so -2147483648 is outside it although 32 bits could hold it.
constexpr double IntegerLow = -2147483647.0;
constexpr double IntegerHigh = 2147483647.0;

}  // namespace

// Relative is set before the number is parsed, so it can be true even when the result is false.
// With AllowRelative, " @-1,5 " is trimmed, loses its "@" and is parsed as "-1.5".
bool NumInputTextToValue(const std::u16string& Text, bool AllowRelative, double& Value, bool& Relative) {
  Relative = false;
  Value = 0.0;
  std::size_t b = 0, e = Text.size();
  while (b < e && Text[b] <= 32) ++b;
  while (e > b && Text[e - 1] <= 32) --e;
  std::u16string S = Text.substr(b, e - b);
  if (AllowRelative && !S.empty() && S[0] == u'@') {
    Relative = true;
    S.erase(0, 1);
  }
  if (S.empty() || S == u"-") return true;
  int Separators = 0;
  for (char16_t& C : S) {
    if (C > 127) return false;
    if (IsSeparator(C)) {
      ++Separators;
      C = u'.';
    }
  }
  if (Separators > 1) return false;
  double V = 0.0;
  // ParseFloat takes only digits, one point, a sign and an exponent, and
  // refuses what does not fit a double: no "nan", no "inf".
  if (!ParseFloat(Ascii(S), V) || !std::isfinite(V)) return false;
  Value = V;
  return true;
}

// Characters and separator count are judged before the value, because only they make a text
// hopeless. With Min 10 and Max 99, "1" is Intermediate since "15" may follow, while "1a" is
// Invalid.
TNumTextState NumTextState(const std::u16string& Text, double Min, double Max) {
  std::size_t b = 0, e = Text.size();
  while (b < e && Text[b] <= 32) ++b;
  while (e > b && Text[e - 1] <= 32) --e;
  const std::u16string S = Text.substr(b, e - b);
  int Separators = 0;
  for (std::size_t i = 0; i < S.size(); ++i) {
    const char16_t C = S[i];
    if (IsSeparator(C))
      ++Separators;
    else if (!IsDigit(C) && !(i == 0 && (C == u'-' || C == u'+')))
      return TNumTextState::Invalid;
  }
  if (Separators > 1) return TNumTextState::Invalid;
  // The number routine reads an empty text and a lone "-" as 0: here they
  // are a start, not a value.
  if (S.empty() || S == u"-" || S == u"+") return TNumTextState::Intermediate;
  double V = 0.0;
  bool Relative = false;
  if (!NumInputTextToValue(S, false, V, Relative)) return TNumTextState::Intermediate;
  return V >= Min && V <= Max ? TNumTextState::Acceptable : TNumTextState::Intermediate;
}

bool NumInputTakesKey(char16_t Key, const TNumInputFormat& Format) {
  return Key == NumInputKey::Backspace || Key == NumInputKey::Enter || Key == u'-' || IsDigit(Key) ||
         IsSeparator(Key) || (Format.AllowRelativeValues && Key == u'@');
}

void NumInputApplyKey(TNumEditState& S, char16_t Key, const TNumInputFormat& F) {
  const int ML = F.Digits;
  const int Dec = F.Decimals;
  if (Key != NumInputKey::None && !NumInputTakesKey(Key, F)) Key = NumInputKey::None;
  const bool HadSelection = S.SelLength > 0;
  SelectionRule(S);
  // SelectionRule has already done the deletion; without this Backspace would also take the
  // character in front of the selection.
  if (HadSelection && Key == NumInputKey::Backspace) Key = NumInputKey::None;
  Clean(S, F);
  const int L = static_cast<int>(S.Text.size());
  const int P = SeparatorPosition(S.Text);
  const int SS = S.Cursor;
  if (Key == NumInputKey::None || Key == NumInputKey::Backspace || Key == NumInputKey::Enter) {
    // Deleting the separator may not join the parts into a number longer
    // than the integer part may be.
    if (P > 0 && SS == P && L > P && L > ML - Dec) return;
    if (Key == NumInputKey::Backspace && SS > 0) {
      S.Text.erase(static_cast<std::size_t>(SS - 1), 1);
      S.Cursor = S.SelStart = SS - 1;
    }
    return;
  }
  if (IsSeparator(Key)) {
    // A separator may leave at most Dec characters behind it. With Dec 2 and "12345", caret 2 is
    // refused (2 < 3) because "12.345" would have three decimals, and caret 3 is accepted.
    if (Dec == 0 || P > 0 || (SS < L - Dec && L > Dec)) return;
    Insert(S, F.Separator, ML);
    return;
  }
  if (Key == u'-') {
    // A minus goes in only at the very start and not in front of "@". A negative relative value is
    // therefore typed as "-5" first, with "@" put before it afterwards.
    if (SS == 0 && (S.Text.empty() || (S.Text[0] != u'-' && S.Text[0] != u'@'))) Insert(S, Key, ML);
    return;
  }
  if (Key == u'@') {
    if (SS == 0 && (S.Text.empty() || S.Text[0] != u'@')) Insert(S, Key, ML);
    return;
  }
  // The integer part is full and the caret stands in it (before the
  // separator: right after it the fraction is typed).
  bool Full = P > 0 && P >= ML - Dec && SS < P;
  // One place stays reserved for the separator: Digits 12 and Decimals 2 allow 12 - 2 - 1 = 9
  // integer characters. With "123456789" and the caret at its end, the next digit yields
  // "123456789." and has to be typed again.
  if (!Full && IsDigit(Key) && Dec > 0 && P == 0 && SS <= ML - Dec && L >= ML - Dec - 1) Full = true;
  if (Full) {
    // The integer part is full: the separator takes the digit's place.
    if (IsDigit(Key) && Dec > 0 && SS == ML - Dec - 1 && P == 0) Insert(S, F.Separator, ML);
    return;
  }
  // The fraction is full: in "1.25" with Dec 2 a digit is refused from caret 2 on, while one
  // before the separator still goes in.
  if (P > 0 && L - P >= Dec && SS >= P) return;
  Insert(S, Key, ML);
}

void NumInputDeleteKey(TNumEditState& S, const TNumInputFormat& F) {
  if (S.SelLength > 0) {
    SelectionRule(S);
    Clean(S, F);
    return;
  }
  Clean(S, F);
  const int L = static_cast<int>(S.Text.size());
  const int P = SeparatorPosition(S.Text);
  if (S.Cursor >= L) return;
  // The caret stands directly before the separator. Once the text is longer than Digits -
  // Decimals, joining both parts could overfill the integer part.
  if (P > 0 && S.Cursor == P - 1 && L > P && L > F.Digits - F.Decimals) return;
  S.Text.erase(static_cast<std::size_t>(S.Cursor), 1);
}

std::u16string NumInputValueText(double Value, const TNumInputFormat& Format) {
  if (Format.DataType == DtInteger) {
    char Buffer[64];
    std::snprintf(Buffer, sizeof Buffer, "%.0f", std::nearbyint(Value));
    return Wide(Buffer);
  }
  return Wide(FloatToStrFixed(Value, std::max(Format.Digits, 1), Format.Decimals, static_cast<char>(Format.Separator)));
}

// A limit outside the 32-bit range falls back to the end of the range on its own side, which
// amounts to no limit; a value outside becomes 0.
void TMavaNumInputRules::AdjustIntegerRange() {
  if (FDataType != DtInteger) return;
  if (FMin <= IntegerLow || FMin > IntegerHigh) FMin = IntegerLow;
  if (FMax > IntegerHigh || FMax <= IntegerLow) FMax = IntegerHigh;
  if (FValue <= IntegerLow || FValue > IntegerHigh) FValue = 0.0;
}

// Min yields to Max and the value follows Min, whether or not validation is on. From the initial
// 0..0, SetMin(5) leaves Min at 0 and a later SetMax(10) gives 0..10; for 5..10 Max has to be set
// first.
void TMavaNumInputRules::SetMin(double X) {
  if (X == FMin) return;
  FMin = X;
  AdjustIntegerRange();
  if (FMin > FMax) FMin = FMax;
  if (FValue <= FMin) FValue = FMin;
}

// Here Max yields to Min: with Min 0, SetMax(-5) stores 0.
void TMavaNumInputRules::SetMax(double X) {
  if (X == FMax) return;
  FMax = X;
  AdjustIntegerRange();
  if (FMax <= FMin) FMax = FMin;
  if (FValue > FMax) FValue = FMax;
}

void TMavaNumInputRules::SetDecimals(int N) {
  if (N == FDecimals) return;
  FDecimals = FDataType == DtFloat ? std::clamp(N, 0, 18) : 0;
  // Digits is kept at least one above Decimals, so that one integer place remains; SetDigits holds
  // the same rule from its side.
  if (FDecimals + 1 > FDigits) FDigits = FDecimals + 1;
}

void TMavaNumInputRules::SetDigits(int N) {
  if (N == FDigits) return;
  FDigits = std::max(N, FDecimals + 1);
}

void TMavaNumInputRules::SetDataType(TDataType T) {
  if (T == FDataType) return;
  FDataType = T;
  // The decimals are lost for good: switching back to DtFloat leaves them at 0.
  if (T == DtInteger) FDecimals = 0;
  AdjustIntegerRange();
}

void TMavaNumInputRules::SetValidate(bool B) {
  if (B == FValidate) return;
  FValidate = B;
  if (B && (FValue < FMin || FValue > FMax)) FValue = FValue > FMax ? FMax : FMin;
}

std::int32_t TMavaNumInputRules::AsInteger(double V) const {
  const double R = std::nearbyint(V);
  // Written as a negated test so that a NaN, which fails both comparisons, also gives 0.
  if (!(R >= IntegerLow && R <= IntegerHigh)) return 0;
  return static_cast<std::int32_t>(R);
}

TNumRangeCheck TMavaNumInputRules::CheckRange(double& V) const {
  if (!FValidate || (FMin <= V && V <= FMax)) return TNumRangeCheck::InRange;
  if (OutOfRangeMessage) {
    V = std::clamp(V, FMin, FMax);
    return TNumRangeCheck::Refused;
  }
  double Rounded = 0.0;
  bool Relative = false;
  // Rounding through the text gives exactly the number the edit would display. It can move V
  // again, so the clamp comes after it.
  if (NumInputTextToValue(NumInputValueText(V, Format(u'.')), false, Rounded, Relative)) V = Rounded;
  V = std::clamp(V, FMin, FMax);
  return TNumRangeCheck::Clamped;
}

std::string TMavaNumInputRules::RangeMessage() const {
  const char Sep = GetDecimalSeparator();
  return FillInTwo(Translate("Value must be between %s and %s"), FloatToStrFixed(FMin, 7, FDecimals, Sep),
                   FloatToStrFixed(FMax, 7, FDecimals, Sep));
}

std::u16string TMavaNumInputRules::UpdateText(char16_t Separator) {
  if (FDataType == DtInteger) FValue = std::nearbyint(FValue);
  return NumInputValueText(FValue, Format(Separator));
}

TNumInputFormat TMavaNumInputRules::Format(char16_t Separator) const {
  // The values are matched to the fields of TNumInputFormat by position, so their order must
  // follow the struct.
  return {FDataType, FDecimals, FDigits, AllowRelativeValues, Separator};
}
