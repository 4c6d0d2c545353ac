#pragma once
// Number and text helpers of the base unit: numbers to text for dialogs,
// exports and reports, typed text back to numbers, and the small string
// chores many subsystems share.
//
// Nothing here consults the C library's locale. The decimal separator that
// numbers are written with is the program's own setting (the user's regional
// separator, switched to "." by exports that write for other programs); every
// routine that depends on it takes it as an argument that defaults to that
// setting. Parsing always expects "." and the routines below also accept ",".
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnit.h"

// The decimal separator numbers are written with (initially ".").
char GetDecimalSeparator();
void SetDecimalSeparator(char Separator);

// Delphi-style fixed notation: the value rounded to Precision significant
// digits, then to Digits decimals (halves away from zero on those decimal
// digits); no thousands separators; "-0.00" never appears. A value with more
// integer digits than Precision falls back to the general form ("1E20",
// "1.23456789012346E20"); NaN and infinities give "NAN", "INF" and "-INF".
std::string FloatToStrFixed(double Value, int Precision, int Digits, char Separator = GetDecimalSeparator());

// Fixed notation with 15 significant digits and Decimals decimals. Decimals = -1
// means automatic: min(MaxDecimals, AutoDecimals(Value)).
std::string FloatToDec(double Value, int Decimals, int MaxDecimals = 3, char Separator = GetDecimalSeparator());

// 3 below 100, 2 from 100, 1 from 1000, 0 from 10000 (each step a hair below
// its power of ten, as the divisor 2.30258 is slightly below ln 10).
int AutoDecimals(double Value);

// Ten significant digits with trailing zeros trimmed but at least one decimal
// kept ('5.0', '1.25', '0.50' for 0.5 with 4 decimals).
std::string FloatToTrimmedText(double Value, int Decimals, char Separator = GetDecimalSeparator());

// X, Y and Z with FloatToDec, joined by single spaces.
std::string CoordinateToText(const T3DCoordinate& P, int Decimals, char Separator = GetDecimalSeparator());

// Separator other than '\0': replaces the current separator by it. Separator
// '\0': normalises a typed number (see the implementation for the rules).
void FormatNumberText(std::string& S, char Separator, char Current = GetDecimalSeparator());

// Empty or blank text is 0 and True. Accepts "." and "," as decimal point but
// no thousands separators. On failure Value is 0 and, with ShowError, the user
// sees "Invalid value: " followed by the text.
bool TextToFloat(const std::string& S, bool ShowError, double& Value, char Current = GetDecimalSeparator());

// Decimal integer ("$" in front: hexadecimal); empty text is 0 and True.
bool TextToInteger(const std::string& S, bool ShowError, std::int32_t& Value);
// Hexadecimal integer with or without "$"; empty text fails.
bool HexTextToInteger(const std::string& S, bool ShowError, std::int32_t& Value);

// '1023 b', '1.00 Kb', '1.50 Mb', '2.00 Gb'.
std::string SizeToText(std::int64_t Bytes, char Separator = GetDecimalSeparator());

// The current local date and time as a string of digits (days since
// 30 December 1899 with 8 decimals, separator removed). Sleeps 1 ms so that
// two calls never give the same text.
std::string TimeStampText();

// Splits Text at every occurrence of Separator; empty parts are dropped.
void SplitText(const std::string& Separator, const std::string& Text, std::vector<std::string>& Parts, int& Count);

std::string PadRight(const std::string& S, int Length);
// Puts Ch in front of S until it is at least Length long.
std::string PadText(const std::string& S, int Length, char Ch);
// ASCII lower case with the first character upper case.
std::string CapitalizeFirst(const std::string& S);
// Levenshtein distance, byte by byte, case-sensitive.
int TextDistance(const std::string& S, const std::string& T);

// Reads the next number of a line of a plain-text point or offset file (a ","
// serves as decimal point) and removes it from the line. Throws
// std::runtime_error "Invalid floating point value in linenr. N" (N = LineNumber + 1).
double ReadFloatFromLine(int LineNumber, std::string& Line);

// Strict number syntax shared by the readers above: optional sign, digits with
// at most one ".", optional exponent; nothing else (no blanks, no "inf" or
// "nan", no thousands separators). False when Text is not such a number or
// does not fit in a double.
bool ParseFloat(const std::string& Text, double& Value);
