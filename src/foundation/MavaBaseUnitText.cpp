/*
 * Turns numbers into text and typed text back into numbers without the C locale, and adds small
 * string helpers. Going out, FloatToStrFixed does the main work: SignificantDigits yields the
 * decimal digits, which it then rounds and lays out as a string; the other number writers call it
 * with their own precision. Coming in, ParseFloat checks the syntax with ScanNumber before
 * converting, and TextToFloat tries it again with commas turned into points. The decimal separator
 * is shared state, read by default arguments at each call, so a change applies to numbers written
 * afterwards.
 */
#include "foundation/MavaBaseUnitText.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "platform/DialogService.h"
#include "platform/Translate.h"

namespace {

char gDecimalSeparator = '.';

// |Value| rounded to Precision significant digits: Digits holds exactly
// Precision digits, the first non-zero, and |Value| = 0.Digits × 10^Exponent.
void SignificantDigits(double Value, int Precision, std::string& Digits, int& Exponent) {
  char buf[64];
  // For 1234.5 and Precision 6 this writes "1.23450e+03", which becomes Digits "123450" and
  // Exponent 4. Precision must be at least 1, and callers add the sign themselves because fabs
  // drops it.
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(Value), std::chars_format::scientific, Precision - 1);
  std::string_view s(buf, static_cast<size_t>(res.ptr - buf));
  Digits.clear();
  size_t e = s.find('e');
  for (size_t i = 0; i < e; ++i)
    if (s[i] != '.') Digits += s[i];
  int exp10 = 0;
  std::string_view es = s.substr(e + 1);
  if (!es.empty() && es[0] == '+') es.remove_prefix(1);
  std::from_chars(es.data(), es.data() + es.size(), exp10);
  Exponent = exp10 + 1;
}

// The shortest form with at most Precision significant digits, switching to
// "dE[-]x" outside 1e-5 .. 10^Precision.
std::string GeneralText(double Value, int Precision, char Separator) {
  std::string digits;
  int exponent = 0;
  SignificantDigits(Value, Precision, digits, exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = Value < 0 ? "-" : "";
  // With Precision 15, 1e20 has exponent 21 and becomes "1E20"; 0.00012 has exponent -3 and stays
  // "0.00012".
  if (exponent > Precision || exponent < -4) {
    out += digits[0];
    if (digits.size() > 1) {
      out += Separator;
      out.append(digits, 1, std::string::npos);
    }
    out += 'E';
    out += std::to_string(exponent - 1);
    return out;
  }
  if (exponent <= 0) {
    out += '0';
    out += Separator;
    out.append(static_cast<size_t>(-exponent), '0');
    out += digits;
  } else if (static_cast<int>(digits.size()) <= exponent) {
    out += digits;
    out.append(static_cast<size_t>(exponent) - digits.size(), '0');
  } else {
    out.append(digits, 0, static_cast<size_t>(exponent));
    out += Separator;
    out.append(digits, static_cast<size_t>(exponent), std::string::npos);
  }
  return out;
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string Trimmed(const std::string& S) {
  size_t b = 0, e = S.size();
  while (b < e && IsBlank(S[b])) ++b;
  while (e > b && IsBlank(S[e - 1])) --e;
  return S.substr(b, e - b);
}

// Scans a number as the run-time's Val does (leading blanks skipped, then
// sign, digits, point, digits, exponent) and returns the index at which the
// scan stopped; the whole text is a number when that index is its length.
size_t ScanNumber(const std::string& S, size_t Start = 0) {
  // Blanks are not skipped here, so a caller has to pass a Start behind them, as FormatNumberText
  // does.
  size_t i = Start, n = S.size();
  if (i < n && (S[i] == '+' || S[i] == '-')) ++i;
  size_t digits = 0;
  while (i < n && S[i] >= '0' && S[i] <= '9') ++i, ++digits;
  if (i < n && S[i] == '.') {
    ++i;
    while (i < n && S[i] >= '0' && S[i] <= '9') ++i, ++digits;
  }
  // Without a digit the result must not equal the length: a lone "-" returns Start. For empty text
  // the two are still equal, so ParseFloat tests for that itself.
  if (digits == 0) return i < n ? i : Start;
  if (i < n && (S[i] == 'e' || S[i] == 'E')) {
    size_t j = i + 1;
    if (j < n && (S[j] == '+' || S[j] == '-')) ++j;
    size_t expDigits = 0;
    while (j < n && S[j] >= '0' && S[j] <= '9') ++j, ++expDigits;
    // An exponent letter needs digits: "1e" stops at the letter, so the text is refused instead of
    // being read as 1.
    if (expDigits == 0) return j < n ? j : i;
    i = j;
  }
  return i;
}

void ShowInvalid(const std::string& Suffix) {
  MessageDlg(Translate("Invalid value") + Suffix, mtError, mbOK);
}

// Decimal or "$"-hexadecimal 32-bit integer, the whole text; leading blanks
// are skipped as the run-time's conversion does. Hexadecimal values up to
// $FFFFFFFF wrap into the signed range.
bool ParseInteger(const std::string& S, std::int32_t& Value) {
  size_t i = 0, n = S.size();
  while (i < n && S[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (S[i] == '+' || S[i] == '-')) negative = S[i++] == '-';
  bool hex = false;
  if (i < n && S[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < n && S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= n) return false;
  std::uint64_t v = 0;
  for (; i < n; ++i) {
    char c = S[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
    // Checked after each digit, so v fits in 32 bits before the next multiplication and the 64-bit
    // product cannot overflow.
    if (v > 0xFFFFFFFFull) return false;
  }
  if (hex) {
    std::uint32_t u = static_cast<std::uint32_t>(v);
    if (negative) u = 0u - u;
    Value = static_cast<std::int32_t>(u);
    return true;
  }
  // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not. The
  // negation below runs in 64 bits because that magnitude has no positive 32-bit form.
  if (negative ? v > 0x80000000ull : v > 0x7FFFFFFFull) return false;
  Value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(v)) : static_cast<std::int32_t>(v);
  return true;
}

}  // namespace

char GetDecimalSeparator() { return gDecimalSeparator; }
void SetDecimalSeparator(char Separator) { gDecimalSeparator = Separator; }

bool ParseFloat(const std::string& Text, double& Value) {
  // The scan comes first because from_chars alone would also accept "inf" and "nan". Whenever the
  // result is false, Value is left as it was.
  if (Text.empty() || ScanNumber(Text) != Text.size()) return false;
  const char* b = Text.data();
  const char* e = b + Text.size();
  if (*b == '+') ++b;
  double v = 0.0;
  auto res = std::from_chars(b, e, v, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is not a number we can hold.
    const char* m = std::find_if(b, e, [](char c) { return c == 'e' || c == 'E'; });
    // "1e-400" gives 0 and "-1e-400" gives -0, while "1e400" returns false.
    if (m != e && m + 1 != e && m[1] == '-') {
      Value = *b == '-' ? -0.0 : 0.0;
      return true;
    }
    return false;
  }
  if (res.ec != std::errc() || res.ptr != e) return false;
  Value = v;
  return true;
}

std::string FloatToStrFixed(double Value, int Precision, int Digits, char Separator) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
  Precision = std::clamp(Precision, 1, 18);
  Digits = std::clamp(Digits, 0, 18);
  std::string intPart = "0", fracPart(static_cast<size_t>(Digits), '0');
  bool negative = false;
  if (Value != 0.0) {
    std::string digits;
    int exponent = 0;
    // Rounding happens twice, on decimal digits: 2.675 is stored slightly lower, yet 15 digits
    // make it 2.67500000000000 and two decimals then give 2.68.
    SignificantDigits(Value, Precision, digits, exponent);
    if (exponent > Precision) return GeneralText(Value, Precision, Separator);
    // All digits of the number as one string with the point after `point` digits.
    std::string all;
    int point = exponent;
    // A value below 1 gets leading zeros so that one digit stands before the point: 0.004 has
    // exponent -2 and becomes "0004..." with the point after the first digit.
    if (exponent <= 0) {
      all.assign(static_cast<size_t>(1 - exponent), '0');
      all += digits;
      point = 1;
    } else {
      all = digits;
    }
    const int keep = point + Digits;
    if (static_cast<int>(all.size()) < keep) all.append(static_cast<size_t>(keep) - all.size(), '0');
    bool roundUp = static_cast<int>(all.size()) > keep && all[static_cast<size_t>(keep)] >= '5';
    all.resize(static_cast<size_t>(keep));
    if (roundUp) {
      // Carries the rounding to the left. 9.996 with two decimals holds "999" here; the nines turn
      // to zeros, a 1 goes in front and the point moves to 2, giving 10.00.
      int i = keep - 1;
      while (i >= 0 && all[static_cast<size_t>(i)] == '9') all[static_cast<size_t>(i--)] = '0';
      if (i >= 0) {
        ++all[static_cast<size_t>(i)];
      } else {
        all.insert(all.begin(), '1');
        ++point;
      }
    }
    intPart = all.substr(0, static_cast<size_t>(point));
    fracPart = all.substr(static_cast<size_t>(point));
    size_t nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
    // The sign is judged after rounding, so -0.004 with two decimals gives "0.00".
    negative = Value < 0 && all.find_first_not_of('0') != std::string::npos;
  }
  std::string out = negative ? "-" : "";
  out += intPart;
  if (Digits > 0) {
    out += Separator;
    out += fracPart;
  }
  return out;
}

int AutoDecimals(double Value) {
  double a = std::fabs(Value);
  if (std::isnan(a)) return 3;
  if (std::isinf(a)) return 0;
  if (a < 1e-6) a = 1e-6;
  // 50 gives 4 - 1 = 3 decimals, 1234 gives 4 - 3 = 1.
  double d = 4.0 - std::trunc(std::log(a) / 2.30258);
  return static_cast<int>(std::clamp(d, 0.0, 3.0));
}

std::string FloatToDec(double Value, int Decimals, int MaxDecimals, char Separator) {
  // MaxDecimals counts only in the automatic case; an explicit Decimals is not capped by it.
  if (Decimals == -1) Decimals = std::min(MaxDecimals, AutoDecimals(Value));
  return FloatToStrFixed(Value, 15, Decimals, Separator);
}

std::string FloatToTrimmedText(double Value, int Decimals, char Separator) {
  std::string s = FloatToStrFixed(Value, 10, Decimals, Separator);
  // Without decimals the trailing zeros belong to the integer: "100" must not become "1".
  if (Decimals <= 0) return s;
  // Only a fixed-notation text has decimals to trim; "1E20" must keep its zeros.
  if (s.find(Separator) == std::string::npos) return s;
  while (!s.empty() && s.back() == '0') s.pop_back();
  // One zero at most is put back: 5 with 4 decimals is trimmed to "5." and becomes "5.0", 0.5
  // becomes "0.50".
  if (static_cast<int>(s.size()) < Decimals || (!s.empty() && (s.back() == ',' || s.back() == '.'))) s += '0';
  return s;
}

std::string CoordinateToText(const T3DCoordinate& P, int Decimals, char Separator) {
  return FloatToDec(P.X, Decimals, 3, Separator) + ' ' + FloatToDec(P.Y, Decimals, 3, Separator) + ' ' +
         FloatToDec(P.Z, Decimals, 3, Separator);
}

void FormatNumberText(std::string& S, char Separator, char Current) {
  if (S.empty()) return;
  if (Separator != '\0') {
    if (Separator == Current) return;
    std::replace(S.begin(), S.end(), Current, Separator);
    return;
  }
  size_t start = 0;
  while (start < S.size() && S[start] == ' ') ++start;
  size_t stop = ScanNumber(S, start);
  double v = 0.0;
  if (stop == S.size() && ParseFloat(S.substr(start), v)) {
    // "0.000####": three to seven decimals.
    std::string t = FloatToStrFixed(v, 15, 7, Current);
    if (t.find(Current) != std::string::npos) {
      // The separator and three decimals stay: "1.5" is written as "1.5000000" and cut to "1.500".
      size_t minLen = t.find(Current) + 4;
      while (t.size() > minLen && t.back() == '0') t.pop_back();
    }
    if (t != S) S = t;
    return;
  }
  // Only a comma as the character that stopped the scan is treated as a decimal point; anything
  // else leaves S as typed.
  if (stop >= S.size() || S[stop] != ',') return;
  std::string t = S;
  std::replace(t.begin(), t.end(), ',', '.');
  size_t tb = 0;
  while (tb < t.size() && t[tb] == ' ') ++tb;
  if (!ParseFloat(t.substr(tb), v)) return;
  // Keeps as many decimals as were typed: with "." as Current, "1,50" gives "1.50".
  int decimals = static_cast<int>(S.size() - S.find(',') - 1);
  std::string r = FloatToDec(v, decimals, 3, Current);
  if (r != S) S = r;
}

bool TextToFloat(const std::string& S, bool ShowError, double& Value, char Current) {
  std::string s = Trimmed(S);
  if (s.empty()) {
    Value = 0.0;
    return true;
  }
  if (ParseFloat(s, Value)) return true;
  // "1,5" is read on the second try; "1,234.5" becomes "1.234.5" and fails. The error message
  // shows the text after this replacement.
  if (Current == ',' || Current == '.') std::replace(s.begin(), s.end(), ',', '.');
  if (ParseFloat(s, Value)) return true;
  Value = 0.0;
  if (ShowError) ShowInvalid(": " + s);
  return false;
}

bool TextToInteger(const std::string& S, bool ShowError, std::int32_t& Value) {
  if (S.empty()) {
    Value = 0;
    return true;
  }
  if (ParseInteger(S, Value)) return true;
  Value = 0;
  if (ShowError) ShowInvalid("");
  return false;
}

bool HexTextToInteger(const std::string& S, bool ShowError, std::int32_t& Value) {
  std::string s = Trimmed(S);
  // The "$" goes before the whole text, so "1F" gives 31, while a sign or "0x" then stands behind
  // it and fails.
  if (!s.empty() && s[0] != '$') s.insert(s.begin(), '$');
  if (!s.empty() && ParseInteger(s, Value)) return true;
  Value = 0;
  if (ShowError) ShowInvalid("");
  return false;
}

std::string SizeToText(std::int64_t Bytes, char Separator) {
  if (Bytes < 1024) return std::to_string(Bytes) + " b";
  // The unit is chosen before rounding, so 1048575 bytes read "1024.00 Kb".
  if (Bytes <= 1048575) return FloatToStrFixed(Bytes / 1024.0, 7, 2, Separator) + " Kb";
  if (Bytes <= 1073741823) return FloatToStrFixed(Bytes / 1048576.0, 7, 2, Separator) + " Mb";
  return FloatToStrFixed(Bytes / 1073741824.0, 7, 2, Separator) + " Gb";
}

std::string TimeStampText() {
  const QDateTime now = QDateTime::currentDateTime();
  const double days = static_cast<double>(QDate(1899, 12, 30).daysTo(now.date())) +
                      now.time().msecsSinceStartOfDay() / 86400000.0;
  // One step of the eighth decimal is 0.864 ms, so consecutive milliseconds give different digits.
  std::string s = FloatToStrFixed(days, 18, 8, '.');
  while (!s.empty() && s.back() == '0') s.pop_back();
  // The point goes only now: until here it stops the trimming from eating zeros of the day count.
  if (auto p = s.find('.'); p != std::string::npos) s.erase(p, 1);
  if (auto p = s.find(','); p != std::string::npos) s.erase(p, 1);
  s = Trimmed(s);
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return s;
}

void SplitText(const std::string& Separator, const std::string& Text, std::vector<std::string>& Parts, int& Count) {
  Parts.clear();
  // An empty separator would be found at start each time and the loop below would never advance,
  // so the whole text becomes one part.
  if (Separator.empty()) {
    if (!Text.empty()) Parts.push_back(Text);
  } else {
    size_t start = 0;
    while (start <= Text.size()) {
      size_t p = Text.find(Separator, start);
      if (p == std::string::npos) p = Text.size();
      if (p > start) Parts.push_back(Text.substr(start, p - start));
      start = p + Separator.size();
    }
  }
  Count = static_cast<int>(Parts.size());
}

std::string PadRight(const std::string& S, int Length) {
  std::string r = S;
  if (static_cast<int>(r.size()) < Length) r.append(static_cast<size_t>(Length) - r.size(), ' ');
  return r;
}

std::string PadText(const std::string& S, int Length, char Ch) {
  // Also keeps the unsigned subtraction below from wrapping; text that is already long enough is
  // returned uncut.
  if (static_cast<int>(S.size()) >= Length) return S;
  return std::string(static_cast<size_t>(Length) - S.size(), Ch) + S;
}

std::string CapitalizeFirst(const std::string& S) {
  std::string r = S;
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (!r.empty() && r[0] >= 'a' && r[0] <= 'z') r[0] = static_cast<char>(r[0] - 'a' + 'A');
  return r;
}

int TextDistance(const std::string& S, const std::string& T) {
  if (S.empty()) return static_cast<int>(T.size());
  if (T.empty()) return static_cast<int>(S.size());
  // Two rows are enough: prev holds the distances for the first i - 1 bytes of S, cur those for i,
  // and the swap leaves the finished row in prev. "cat" to "cut" ends at 1.
  std::vector<int> prev(T.size() + 1), cur(T.size() + 1);
  for (size_t j = 0; j <= T.size(); ++j) prev[j] = static_cast<int>(j);
  for (size_t i = 1; i <= S.size(); ++i) {
    cur[0] = static_cast<int>(i);
    for (size_t j = 1; j <= T.size(); ++j)
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (S[i - 1] == T[j - 1] ? 0 : 1)});
    std::swap(prev, cur);
  }
  return prev[T.size()];
}

double ReadFloatFromLine(int LineNumber, std::string& Line) {
  size_t b = Line.find_first_not_of(' ');
  Line.erase(0, b == std::string::npos ? Line.size() : b);
  size_t comma = Line.find(','), point = Line.find('.');
  // Changes one comma, and only when no point precedes it: in "1.5 2,5" the comma belongs to a
  // later number and is handled by the next call.
  if (comma != std::string::npos && (point == std::string::npos || point > comma)) Line[comma] = '.';
  std::string token;
  size_t space = Line.find(' ');
  if (space == std::string::npos) {
    token = Line;
    Line.clear();
  } else {
    token = Line.substr(0, space);
    Line.erase(0, space + 1);
  }
  double v = 0.0;
  // The token is already gone from Line when this throws, and an empty line throws too. LineNumber
  // counts from 0.
  if (!ParseFloat(token, v))
    throw std::runtime_error(Translate("Invalid floating point value in linenr. ") + std::to_string(LineNumber + 1));
  return v;
}
