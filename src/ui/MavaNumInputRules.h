#pragma once
// What the numeric input (TMavaNumInput, ui/gui) does with its text, kept
// apart from the widget so that every rule runs without a display: turning a
// text into a number, the key filter that lets only a well-formed number be
// typed, the range check, and the setters whose order rules dialogs rely on.
//
// Decimal separators: "," and "." both are the decimal separator, at most one
// per number, whatever the user's locale says; thousands separators are never
// typed. A text with two separators, "nan", "inf" or a number beyond the
// double range is no number: it is refused, never stored.
//
// Positions are UTF-16 code units, the positions of the QLineEdit the rules
// drive.
#include <cstdint>
#include <string>

enum TDataType : std::uint8_t { DtInteger, DtFloat };

// Characters of the key filter (the codes the edit control sees).
namespace NumInputKey {
constexpr char16_t None = 0;
constexpr char16_t Backspace = 8;
constexpr char16_t Enter = 13;
constexpr char16_t Escape = 27;
}  // namespace NumInputKey

// Reads Text as a number: blanks and control characters at both ends are
// dropped, an empty text (or a lone "-") is 0, a leading "@" marks the value
// relative when AllowRelative is set. False for anything else that is no
// finite double (Value then 0).
bool NumInputTextToValue(const std::u16string& Text, bool AllowRelative, double& Value, bool& Relative);

// What a text typed into a number box bound to Min..Max is, for boxes that
// validate each keystroke (Qt's spin boxes): Invalid when the key made it no
// number at all (a character other than digits, "." or "," and a leading
// sign, or a second separator), so the key is refused; Intermediate while it
// may still become one (empty, a lone sign, a lone separator, a value outside
// Min..Max), so the box takes the key but not the value; Acceptable for a
// finite number within Min..Max.
enum class TNumTextState : std::uint8_t { Invalid, Intermediate, Acceptable };
TNumTextState NumTextState(const std::u16string& Text, double Min, double Max);

// The text and selection of the edit.
struct TNumEditState {
  std::u16string Text;
  int Cursor = 0;      // caret, 0 .. length
  int SelStart = 0;    // selection, empty when SelLength is 0
  int SelLength = 0;
};

struct TNumInputFormat {
  TDataType DataType = DtFloat;
  int Decimals = 2;
  int Digits = 12;  // the edit's maximal length
  bool AllowRelativeValues = false;
  char16_t Separator = u'.';  // the separator the filter inserts
};

// True for the keys the filter takes at all (Backspace, Enter, "-", digits,
// "." and ",", and "@" with relative values); taking one marks the input as
// modified.
bool NumInputTakesKey(char16_t Key, const TNumInputFormat& Format);

// The filter after the key was taken (and an owner's key handler has seen
// it): the selection rule, the cleaning of the text, and where the key may
// go. Key None applies only the selection rule and the cleaning. The edit
// control's own insertion or deletion is done here too, so State is the
// result. A separator typed in an integer input must be passed as None.
void NumInputApplyKey(TNumEditState& State, char16_t Key, const TNumInputFormat& Format);

// The Delete key: a selection goes by the selection rule, otherwise the
// character after the caret, except a separator whose removal would join
// the two parts into a number too long for the input.
void NumInputDeleteKey(TNumEditState& State, const TNumInputFormat& Format);

// The text of a value: fixed notation with Decimals decimals and Digits
// significant digits for DtFloat, the nearest integer (halves to even) for
// DtInteger.
std::u16string NumInputValueText(double Value, const TNumInputFormat& Format);

enum class TNumRangeCheck {
  InRange,  // take the value unchanged
  Clamped,  // the value was rounded and pulled into the range
  Refused,  // out of range; the message is due (OutOfRangeMessage)
};

// The settings and value of one numeric input with the setter rules of the
// control: Min is set before Max by form data, so a Min above the current
// Max is pulled down to it; an integer input keeps its range and value in
// 32 bits.
class TMavaNumInputRules {
 public:
  TDataType DataType() const { return FDataType; }
  int Decimals() const { return FDecimals; }
  int Digits() const { return FDigits; }
  double Min() const { return FMin; }
  double Max() const { return FMax; }
  double Value() const { return FValue; }
  bool Validate() const { return FValidate; }
  bool OutOfRangeMessage = false;
  bool AllowRelativeValues = false;

  void SetMin(double X);
  void SetMax(double X);
  void SetDecimals(int N);
  void SetDigits(int N);
  void SetDataType(TDataType T);
  // Switching validation on pulls a value outside the range to the nearer
  // limit.
  void SetValidate(bool B);
  void SetStoredValue(double X) { FValue = X; }

  // The value rounded to the nearest integer inside the 32-bit range, else 0.
  std::int32_t AsInteger(double V) const;
  // Validate off, or Min <= V <= Max: InRange. Otherwise with the message:
  // V is clamped and Refused; without it V is rounded to the decimals and
  // clamped, and Clamped.
  TNumRangeCheck CheckRange(double& V) const;
  // "Value must be between %s and %s" with Min and Max.
  std::string RangeMessage() const;
  // An integer value is rounded (halves to even) and stored back first.
  std::u16string UpdateText(char16_t Separator);

  TNumInputFormat Format(char16_t Separator) const;

 private:
  void AdjustIntegerRange();

  TDataType FDataType = DtFloat;
  int FDecimals = 2;
  int FDigits = 12;
  double FMin = 0.0;
  double FMax = 0.0;
  double FValue = 0.0;
  bool FValidate = false;
};
