/*
 * Turns the text of an IGES file into typed entity objects held by one list. Loading runs in a
 * fixed order: ReadSections sorts 80-column records by section letter, ReadGlobal takes the
 * delimiters and the unit, and ReadDirectory then builds an entity per known entry and hands it
 * its parameter text through a TIgesParameterReader. The directory pass needs the delimiters, so
 * it cannot come first. An entity whose ReadParameters returns false is not kept. Links between
 * entities stay plain sequence numbers, looked up with FindEntity. Trouble gathers in the list's
 * Problems, which LoadFromFile shows at the end.
 */
#include "exchange/MavaIGESUnit.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_set>

#include "model/MavaFileClaims.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"

namespace {

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

std::string Number(std::int64_t V) { return std::to_string(V); }

// A decimal integer filling the whole text (a leading "+" allowed).
bool ParseInteger(std::string_view Text, std::int64_t& Value) {
  // from_chars takes a leading minus but no plus, so "+12" must lose its sign first; a lone "+" is
  // left empty and fails.
  if (!Text.empty() && Text.front() == '+') Text.remove_prefix(1);
  if (Text.empty()) return false;
  const auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  // Both tests are needed: ec catches overflow, and the end pointer catches trailing text, as in
  // "12x", where from_chars itself succeeds.
  return ec == std::errc() && end == Text.data() + Text.size();
}

// A finite real filling the whole text, without locale.
bool ParseReal(std::string_view Text, double& Value) {
  if (!Text.empty() && Text.front() == '+') Text.remove_prefix(1);
  if (Text.empty()) return false;
  // from_chars reads "inf" and "nan"; a file's numbers are neither.
  for (char c : Text)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
  const auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  // A number too large for a double is refused here through ec, so callers receive finite values
  // only.
  return ec == std::errc() && end == Text.data() + Text.size() && std::isfinite(Value);
}

// An 8-character directory field as an integer; blank or no number gives 0.
std::int32_t DirectoryField(const std::string& Line, std::size_t Field) {
  // Field counts from 0, so field 1 is characters 8 to 15 and needs a line of at least 16.
  if (Line.size() < 8 * (Field + 1)) return 0;
  std::string_view f(Line.data() + 8 * Field, 8);
  while (!f.empty() && IsBlank(f.front())) f.remove_prefix(1);
  while (!f.empty() && IsBlank(f.back())) f.remove_suffix(1);
  std::int64_t v = 0;
  // A value beyond 32 bits also becomes 0, which callers cannot tell from a blank field.
  if (!ParseInteger(f, v) || v < INT32_MIN || v > INT32_MAX) return 0;
  return static_cast<std::int32_t>(v);
}

std::string Trim(std::string_view S) {
  while (!S.empty() && IsBlank(S.front())) S.remove_prefix(1);
  while (!S.empty() && IsBlank(S.back())) S.remove_suffix(1);
  return std::string(S);
}

// Only the sequence number comes from the text; the second member starts as null.
TIgesPointerRec Pointer(TIgesParameterReader& R) { return {R.ReadInteger(), nullptr}; }

}  // namespace

// Metres per file unit, chosen by the flag of the global section: flag 2 gives 0.001, flag 6 gives
// 1. Flag 3 and values outside the table count as one metre too.
double IgesUnitFactor(TMavaIgesUnits Unit) {
  switch (IgesUnitFlag(Unit)) {
    case 1: return 0.025400083333333334;
    case 2: return 0.001;
    case 3: return 1.0;
    case 4: return 0.304801;
    case 5: return 1609.344;
    case 6: return 1.0;
    case 7: return 1000.0;
    case 8: return 2.5400083333333334e-05;
    case 9: return 1e-06;
    case 10: return 0.01;
    case 11: return 2.540008333333333e-08;
    default: return 1.0;
  }
}

// The enumerators start at 0 and the file's flags at 1. ReadGlobal does the reverse step, so the
// enumerators must stay in the order of the flags.
std::int32_t IgesUnitFlag(TMavaIgesUnits Unit) { return static_cast<std::int32_t>(Unit) + 1; }

// ---------------------------------------------------------------- tokens

TIgesParameterReader::TIgesParameterReader(std::string_view Text, char ParameterDelimiter, char RecordDelimiter)
    : FText(Text), FParameter(ParameterDelimiter), FRecord(RecordDelimiter) {}

// Looks ahead without moving the position. An empty value still counts as something to read:
// before ",5;" this is false, before blanks or the record delimiter it is true.
bool TIgesParameterReader::AtEnd() const {
  if (FEnded) return true;
  std::size_t p = FPosition;
  while (p < FText.size() && IsBlank(FText[p])) ++p;
  return p >= FText.size() || FText[p] == FRecord;
}

// Tells whether Count groups of PerValue values can still be in the text. Values may be empty but
// need a delimiter between them, so n values take at least n - 1 characters: 5 characters hold at
// most 6 values, or 2 groups of three. Callers ask this before they allocate, so that a false
// count cannot demand huge memory.
bool TIgesParameterReader::Fits(std::int64_t Count, std::int64_t PerValue) const {
  if (Count < 0 || PerValue < 1) return false;
  return Count <= (static_cast<std::int64_t>(Left()) + 1) / PerValue;
}

// Returns the next value and steps past its delimiter. An empty result stands for an omitted value
// or the end of the record; once FEnded is set, later calls keep returning empty. FHollerith
// describes the latest token only, so callers must test it before reading on.
std::string TIgesParameterReader::ReadToken() {
  FHollerith = false;
  if (FEnded) return {};
  const std::size_t size = FText.size();
  std::size_t& p = FPosition;
  while (p < size && IsBlank(FText[p])) ++p;
  if (p >= size) return {};
  // The position stays on the record delimiter, and whatever follows it is never read as a value.
  if (FText[p] == FRecord) {
    FEnded = true;
    return {};
  }
  if (FText[p] == FParameter) {
    ++p;
    return {};
  }
  // A Hollerith string: its count, "H", then exactly that many characters,
  // whatever they are.
  std::size_t q = p;
  while (q < size && FText[q] >= '0' && FText[q] <= '9') ++q;
  if (q > p && q < size && (FText[q] == 'H' || FText[q] == 'h')) {
    std::size_t count = 0;
    // The count is capped at the text's length after every digit, so a long run of digits cannot
    // overflow it.
    for (std::size_t k = p; k < q; ++k) count = std::min<std::size_t>(count * 10 + (FText[k] - '0'), size);
    const std::size_t start = q + 1;
    // A string whose count runs past the end is cut there. In "1H,,5;" the count of 1 takes the
    // first comma as text, the second comma is the delimiter, and the next token is 5.
    const std::size_t take = std::min(count, size - start);
    std::string text(FText.substr(start, take));
    p = start + take;
    // Whatever stands between the string and its delimiter is dropped.
    while (p < size && FText[p] != FParameter && FText[p] != FRecord) ++p;
    if (p < size && FText[p] == FParameter) ++p;
    // Looks at the character after the step past the delimiter, so in "5,;" reading the 5 already
    // ends the record and the value after the comma reads as empty.
    if (p < size && FText[p] == FRecord) FEnded = true;
    FHollerith = true;
    return text;
  }
  std::string token;
  while (p < size && FText[p] != FParameter && FText[p] != FRecord) {
    // Blanks inside a value are dropped, because the text is joined from fixed-width lines and may
    // carry their padding: "12 " followed by "5," reads as 125.
    if (!IsBlank(FText[p])) token += FText[p];
    ++p;
  }
  if (p < size && FText[p] == FParameter) ++p;
  if (p < size && FText[p] == FRecord) FEnded = true;
  return token;
}

std::string TIgesParameterReader::ReadString() {
  std::string token = ReadToken();
  // A counted string is returned untouched, even if it contains an H. Other tokens lose everything
  // up to their first H, and one without an H comes back whole.
  if (FHollerith) return token;
  const std::size_t h = token.find('H');
  return h == std::string::npos ? token : token.substr(h + 1);
}

std::int32_t TIgesParameterReader::ReadInteger() {
  const std::string token = ReadToken();
  // An omitted value is 0 by default and no error, so BadNumber stays as it is.
  if (token.empty()) return 0;
  std::int64_t v = 0;
  // A counted string, a real such as "3.0" and a value beyond 32 bits all give 0 and set
  // BadNumber. The flag is not reset by later reads, so one test after the last value covers them
  // all.
  if (FHollerith || !ParseInteger(token, v) || v < INT32_MIN || v > INT32_MAX) {
    BadNumber = true;
    return 0;
  }
  return static_cast<std::int32_t>(v);
}

double TIgesParameterReader::ReadReal() {
  std::string token = ReadToken();
  if (token.empty()) return 0.0;
  if (FHollerith) {
    BadNumber = true;
    return 0.0;
  }
  // "D" marks the exponent of a double-precision number; what follows it
  // must be an integer.
  const std::size_t d = token.find_first_of("Dd");
  if (d != std::string::npos) {
    std::int64_t exponent = 0;
    // In "1.5D+03" the part "+03" must parse as an integer; the D then becomes e and "1.5e+03"
    // reads as 1500. "1.5D" with nothing behind it is a bad number.
    if (!ParseInteger(std::string_view(token).substr(d + 1), exponent)) {
      BadNumber = true;
      return 0.0;
    }
    token[d] = 'e';
  }
  double v = 0.0;
  if (!ParseReal(token, v)) {
    BadNumber = true;
    return 0.0;
  }
  return v;
}

T3DCoordinate TIgesParameterReader::ReadPoint() {
  T3DCoordinate p;
  // Separate statements fix the order of the three reads, since each one moves the reader on.
  p.X = ReadReal();
  p.Y = ReadReal();
  p.Z = ReadReal();
  return p;
}

// ---------------------------------------------------------------- entities

void TMavaIGESEntity::Clear() {
  SequenceNumber = 0;
  Label.clear();
  Color = 0;
  FormNumber = 0;
  StatusNumber = 0;
  Min = {};
  Max = {};
  TransformationMatrix = {};
  ParametersRead = false;
  // With the count at 0, Min and Max mean nothing until the next Grow.
  FPoints = 0;
}

// Widens the caller's box and never shrinks it, so the caller has to start it with sensible
// corners. An entity without points leaves it unchanged.
void TMavaIGESEntity::Extents(T3DCoordinate& AMin, T3DCoordinate& AMax) const {
  if (FPoints == 0) return;
  AMin.X = std::min(AMin.X, Min.X), AMin.Y = std::min(AMin.Y, Min.Y), AMin.Z = std::min(AMin.Z, Min.Z);
  AMax.X = std::max(AMax.X, Max.X), AMax.Y = std::max(AMax.Y, Max.Y), AMax.Z = std::max(AMax.Z, Max.Z);
}

void TMavaIGESEntity::Grow(const T3DCoordinate& P) {
  // The first point sets both corners. Growing from the zero corners instead would pull the origin
  // in: a single point at 5, 5, 5 would give a box from 0 to 5.
  if (FPoints++ == 0) {
    Min = Max = P;
    return;
  }
  Min.X = std::min(Min.X, P.X), Min.Y = std::min(Min.Y, P.Y), Min.Z = std::min(Min.Z, P.Z);
  Max.X = std::max(Max.X, P.X), Max.Y = std::max(Max.Y, P.Y), Max.Z = std::max(Max.Z, P.Z);
}

void TMavaIGESEntity::Report(const std::string& Kind, const std::string& Text) {
  if (Owner) Owner->AddProblem(Kind, Text);
}

// Copies the directory data first, since ReadParameters reports problems by SequenceNumber. False
// means that the parameters were refused and the entity should not be kept.
bool TMavaIGESEntity::LoadFromDirectory(const TMavaIGESEntityData& Data, std::string_view Text,
                                        char ParameterDelimiter, char RecordDelimiter) {
  SequenceNumber = Data.SequenceNumber;
  Color = Data.ColorNumber;
  Label = Trim(Data.EntityLabel);
  FormNumber = Data.FormNumber;
  StatusNumber = Data.StatusNumber;
  TransformationMatrix = {Data.TransformationPointer, nullptr};
  TIgesParameterReader R(Text, ParameterDelimiter, RecordDelimiter);
  // Parameter data opens by repeating the entity type. Empty text reads as 0 and so ends here as
  // well, with ParametersRead still false to mark the missing geometry.
  if (R.ReadInteger() != EntityType()) return true;  // directory data only
  ParametersRead = true;
  const bool ok = ReadParameters(R);
  // Reported once per entity, however many of its numbers were bad, and also when ReadParameters
  // refused it.
  if (R.BadNumber)
    Report("number", FillIn(Translate("A number of entity %s (type %s) does not read and was taken as 0."),
                            {Number(SequenceNumber), Number(EntityType())}));
  return ok;
}

namespace {

void ReportCounts(TMavaIGESList* Owner, std::int32_t Sequence, std::int32_t Type) {
  if (Owner)
    Owner->AddProblem("counts", FillIn(Translate("The counts of entity %s (type %s) exceed its parameter data; it "
                                                 "was skipped."),
                                       {Number(Sequence), Number(Type)}));
}

// Count pointers into List; false when they cannot all be in the text.
bool ReadPointers(TIgesParameterReader& R, std::int64_t Count, TIgesPointers& List, bool KeepZero = true) {
  // Nothing is read or added when the count does not fit, so List is unchanged on failure.
  if (!R.Fits(Count, 1)) return false;
  List.reserve(List.size() + static_cast<std::size_t>(Count));
  for (std::int64_t i = 0; i < Count; ++i) {
    const TIgesPointerRec p = Pointer(R);
    // With KeepZero false, zero pointers are read but dropped, and the list may end up shorter
    // than Count.
    if (KeepZero || p.SequenceNumber != 0) List.push_back(p);
  }
  return true;
}

}  // namespace

void TMavaIgesEntity_102::Clear() {
  TMavaIGESEntity::Clear();
  Components.clear();
}

bool TMavaIgesEntity_102::ReadParameters(TIgesParameterReader& R) {
  const std::int32_t n = R.ReadInteger();
  if (ReadPointers(R, n, Components)) return true;
  ReportCounts(Owner, SequenceNumber, EntityType());
  return false;
}

void TMavaIgesEntity_106::Clear() {
  TMavaIGESEntity::Clear();
  DataType = 0;
  Points.clear();
}

bool TMavaIgesEntity_106::ReadParameters(TIgesParameterReader& R) {
  DataType = R.ReadInteger();
  const std::int32_t n = R.ReadInteger();
  // Pairs at a common height, triples, or triples each followed by a
  // vector; any other kind stays empty.
  if (DataType < 1 || DataType > 3) return true;
  // Values read per point. Kind 1 holds X and Y only, and its common Z stands once before the
  // points.
  const std::int32_t per = DataType == 1 ? 2 : DataType == 2 ? 3 : 6;
  if (!R.Fits(n, per)) {
    ReportCounts(Owner, SequenceNumber, EntityType());
    return false;
  }
  const double z = DataType == 1 ? R.ReadReal() : 0.0;
  Points.reserve(static_cast<std::size_t>(std::max(n, 0)));
  for (std::int32_t i = 0; i < n; ++i) {
    T3DCoordinate p;
    p.X = R.ReadReal();
    p.Y = R.ReadReal();
    p.Z = DataType == 1 ? z : R.ReadReal();
    // The three vector components are read only to move past them; otherwise the next point would
    // start on this point's vector.
    if (DataType == 3)
      for (int k = 0; k < 3; ++k) R.ReadReal();
    Points.push_back(p);
    Grow(p);
  }
  return true;
}

void TMavaIgesEntity_108::Clear() {
  TMavaIGESEntity::Clear();
  A = B = C = D = 0;
  BoundingCurve = {};
  SymbolPoint = {};
  SymbolSize = 0;
}

bool TMavaIgesEntity_108::ReadParameters(TIgesParameterReader& R) {
  A = R.ReadReal();
  B = R.ReadReal();
  C = R.ReadReal();
  D = R.ReadReal();
  // Nothing here goes through Grow, so the plane adds nothing to the extents, not even its symbol
  // point.
  BoundingCurve = Pointer(R);
  SymbolPoint = R.ReadPoint();
  SymbolSize = R.ReadReal();
  return true;
}

void TMavaIgesEntity_124::Clear() {
  TMavaIGESEntity::Clear();
  IdentityMatrix(Matrix);
}

bool TMavaIgesEntity_124::ReadParameters(TIgesParameterReader& R) {
  // The text holds 12 values row by row, the fourth of each row being the translation.
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column) Matrix.M[row][column] = R.ReadReal();
  // The last row is not in the text. Fixed at 0 0 0 1, it lets matrices be multiplied as full 4 by
  // 4 ones.
  Matrix.M[3][0] = Matrix.M[3][1] = Matrix.M[3][2] = 0.0;
  Matrix.M[3][3] = 1.0;
  return true;
}

// ---------------------------------------------------------------- 126

void TMavaIgesEntity_126::Clear() {
  TMavaIGESEntity::Clear();
  NumberOfControlPoints = 0;
  Degree = 0;
  Knots.clear();
  Weights.clear();
  ControlPoints.clear();
  V0 = V1 = 0;
  Planar = false;
  Normal = {};
  KnotsPrepared = false;
  FRefused = false;
  // Low 0 and span 1 map a parameter to itself until PrepareKnots finds the real values.
  FKnotLow = 0.0;
  FKnotSpan = 1.0;
  FUniform = false;
}

bool TMavaIgesEntity_126::ReadParameters(TIgesParameterReader& R) {
  // The first value is the highest index of the control points, not their number. 64-bit
  // arithmetic keeps k + 1 and the sums below from overflowing.
  const std::int64_t k = R.ReadInteger();
  const std::int64_t m = R.ReadInteger();
  const std::int32_t prop1 = R.ReadInteger();
  // Three further flags are read only to reach the knots.
  for (int i = 0; i < 3; ++i) R.ReadInteger();
  const std::int64_t n = k + 1;
  // Adds n + m + 1 knots, n weights and 3n coordinates. With k = 3 and m = 3 that is 8 + 4 + 12 =
  // 24 values, all checked before the first resize.
  if (k < 0 || m < 0 || !R.Fits(n + m + 1 + n + 3 * n, 1)) {
    ReportCounts(Owner, SequenceNumber, EntityType());
    return false;
  }
  NumberOfControlPoints = static_cast<std::int32_t>(n);
  Degree = static_cast<std::int32_t>(m);
  Knots.resize(static_cast<std::size_t>(n + m + 1));
  for (double& v : Knots) v = R.ReadReal();
  Weights.resize(static_cast<std::size_t>(n));
  for (double& w : Weights) w = R.ReadReal();
  ControlPoints.resize(static_cast<std::size_t>(n));
  for (T3DCoordinate& p : ControlPoints) {
    p = R.ReadPoint();
    Grow(p);
  }
  V0 = R.ReadReal();
  V1 = R.ReadReal();
  Planar = prop1 == 1;
  // The normal is read only for a curve flagged planar; otherwise it stays zero.
  if (Planar) Normal = R.ReadPoint();
  // A curve with an unusable degree or knot vector returns false here and is left out of the list.
  return PrepareKnots();
}

// Checks the curve and maps its knots to 0 to 1, once. KnotsPrepared prevents a second mapping and
// a second report, and FRefused keeps the verdict for later calls. PointAt, ParameterRange and
// Breaks all call this first.
bool TMavaIgesEntity_126::PrepareKnots() {
  if (KnotsPrepared) return !FRefused;
  KnotsPrepared = true;
  const std::int32_t n = NumberOfControlPoints;
  std::int32_t m = Degree;
  // Too few points for the degree lower the degree: 2 points with degree 3 become a straight line
  // of degree 1. A single point gives 0 and is refused below.
  if (m + 1 > n) m = n - 1;
  auto refuse = [&](const char* Text) {
    FRefused = true;
    if (Owner) Owner->AddProblem(Text, Translate(Text));
    return false;
  };
  if (m < 1 || m > MaxIgesDegree) return refuse("Invalid degree.");
  const std::size_t count = static_cast<std::size_t>(n) + static_cast<std::size_t>(m) + 1;
  // PointAt indexes these arrays without checks of its own and relies on these lengths.
  if (Knots.size() < count || Weights.size() < static_cast<std::size_t>(n) ||
      ControlPoints.size() < static_cast<std::size_t>(n))
    return refuse("Invalid degree.");
  for (std::size_t i = 1; i < count; ++i)
    if (Knots[i] < Knots[i - 1]) return refuse("Invalid knot vector.");
  Degree = m;
  // Drops the surplus knots after the degree was lowered: 2 points read with degree 3 have 6
  // knots, of which degree 1 keeps 4.
  Knots.resize(count);
  const double low = Knots.front(), high = Knots.back();
  if (high - low >= 1e-6) {
    // The original start and span are kept because ParameterRange must map V0 and V1 in the same
    // way. Knots 10, 10, 15, 20, 20 become 0, 0, 0.5, 1, 1.
    FKnotLow = low;
    FKnotSpan = high - low;
    for (double& v : Knots) v = std::clamp((v - low) / FKnotSpan, 0.0, 1.0);
  } else {
    // Knots that practically coincide define no curve, so evenly spaced ones replace them.
    // FUniform records that V0 and V1 no longer relate to the knots.
    FUniform = true;
    for (std::size_t i = 0; i < count; ++i) Knots[i] = std::clamp(double(i) / double(n + m), 0.0, 1.0);
  }
  // Work space sized for the final degree. PointAt overwrites it on each call, so two threads must
  // not evaluate the same curve at once.
  FBasis.assign(static_cast<std::size_t>(m) + 1, 0.0);
  FLeft.assign(static_cast<std::size_t>(m) + 1, 0.0);
  FRight.assign(static_cast<std::size_t>(m) + 1, 0.0);
  return true;
}

// Evaluates the curve at T on the 0 to 1 scale of the prepared knots. It finds the knot span s
// holding T, computes the m + 1 basis functions that are not zero there, and divides the weighted
// sum of their control points by the sum of the weights. A refused curve or one with fewer than 2
// points gives the origin.
T3DCoordinate TMavaIgesEntity_126::PointAt(double T) {
  T3DCoordinate result{};
  const std::int32_t n = NumberOfControlPoints;
  if (n < 2 || !PrepareKnots()) return result;
  const std::int32_t m = Degree;
  // A parameter that is not finite is taken as 0, because clamp cannot bring a NaN into range.
  const double t = std::clamp(std::isfinite(T) ? T : 0.0, 0.0, 1.0);
  const auto knot = [this](std::int32_t i) { return Knots[static_cast<std::size_t>(i)]; };
  std::int32_t s;
  // The end of the domain belongs to the last span. The half-open test below would find no span
  // for it.
  if (t >= knot(n - 1)) {
    s = n - 1;
  } else if (t <= knot(m)) {
    s = m;
  } else {
    // Bisects for knot(s) <= t < knot(s + 1). With m = 3, n = 5 and knots 0, 0, 0, 0, 0.5, 1, 1,
    // 1, 1, t = 0.25 starts at s = 4, moves high down to 4 and stops at s = 3.
    std::int32_t low = m, high = n;
    s = (low + high) / 2;
    while ((t < knot(s) || t >= knot(s + 1)) && high - low > 1) {
      if (t < knot(s))
        high = s;
      else
        low = s;
      s = (low + high) / 2;
    }
  }
  std::vector<double>& N = FBasis;
  N[0] = 1.0;
  // Each pass raises the degree by one in place, and saved carries the share that belongs to the
  // next function. For degree 1 on the span 0 to 0.5, t = 0.25 gives 0.5 and 0.5.
  for (std::int32_t j = 1; j <= m; ++j) {
    FLeft[static_cast<std::size_t>(j)] = t - knot(s + 1 - j);
    FRight[static_cast<std::size_t>(j)] = knot(s + j) - t;
    double saved = 0.0;
    for (std::int32_t r = 0; r < j; ++r) {
      const double denominator = FRight[static_cast<std::size_t>(r + 1)] + FLeft[static_cast<std::size_t>(j - r)];
      // Repeated knots can make the denominator zero; the term then counts as 0 instead of
      // dividing by it.
      const double temp = denominator != 0.0 ? N[static_cast<std::size_t>(r)] / denominator : 0.0;
      N[static_cast<std::size_t>(r)] = saved + FRight[static_cast<std::size_t>(r + 1)] * temp;
      saved = FLeft[static_cast<std::size_t>(j - r)] * temp;
    }
    N[static_cast<std::size_t>(j)] = saved;
  }
  double sum = 0.0;
  for (std::int32_t i = 0; i <= m; ++i) {
    // s lies between m and n - 1, so k stays within 0 and n - 1.
    const std::size_t k = static_cast<std::size_t>(s - m + i);
    const double c = N[static_cast<std::size_t>(i)] * Weights[k];
    sum += c;
    result.X += c * ControlPoints[k].X;
    result.Y += c * ControlPoints[k].Y;
    result.Z += c * ControlPoints[k].Z;
  }
  // If the weights cancel out to zero, the undivided sum is returned.
  if (sum != 0.0) result = {result.X / sum, result.Y / sum, result.Z / sum};
  return result;
}

// Gives the part of the curve to draw, on the same 0 to 1 scale that PointAt takes. A refused
// curve yields 0 to 1.
void TMavaIgesEntity_126::ParameterRange(double& T0, double& T1) {
  T0 = 0.0;
  T1 = 1.0;
  if (!PrepareKnots() || NumberOfControlPoints < 2) return;
  // The knots' own domain; V0 and V1 narrow it when they lie inside.
  const double d0 = Knots[static_cast<std::size_t>(Degree)];
  const double d1 = Knots[static_cast<std::size_t>(NumberOfControlPoints)];
  T0 = d0;
  T1 = d1;
  if (FUniform) return;
  // With knots from 10 to 20, V0 = 12 and V1 = 18 become 0.2 and 0.8.
  double a = std::clamp((V0 - FKnotLow) / FKnotSpan, d0, d1);
  double b = std::clamp((V1 - FKnotLow) / FKnotSpan, d0, d1);
  if (b < a) std::swap(a, b);
  // Limits that coincide, as when both were omitted and read as 0, are ignored and the whole
  // domain stands.
  if (b - a > 1e-9) T0 = a, T1 = b;
}

// Lists the distinct knots strictly between T0 and T1, at which a drawing of the curve may need to
// split. Corner runs parallel to At and marks those where the curve may bend sharply.
void TMavaIgesEntity_126::Breaks(double T0, double T1, std::vector<double>& At, std::vector<bool>& Corner) {
  At.clear();
  Corner.clear();
  if (!PrepareKnots() || NumberOfControlPoints < 2) return;
  // The search starts after knot m and stops before knot n, leaving out the ends of the domain.
  const std::size_t first = static_cast<std::size_t>(Degree) + 1;
  const std::size_t last = static_cast<std::size_t>(NumberOfControlPoints);  // exclusive
  std::size_t i = first;
  while (i < last) {
    // Runs j to the last knot equal to knot i. Equal knots stay equal through the mapping in
    // PrepareKnots, so an exact comparison is enough.
    std::size_t j = i;
    while (j + 1 < last && Knots[j + 1] == Knots[i]) ++j;
    const double u = Knots[i];
    if (u > T0 + 1e-12 && u < T1 - 1e-12) {
      At.push_back(u);
      // A knot repeated as often as the degree leaves the curve joined but its direction free to
      // jump: three equal knots for a cubic, a single one for degree 1.
      Corner.push_back(static_cast<std::int64_t>(j - i + 1) >= Degree);
    }
    i = j + 1;
  }
}

// ---------------------------------------------------------------- 128

void TMavaIgesEntity_128::Clear() {
  TMavaIGESEntity::Clear();
  U0 = U1 = V0 = V1 = 0;
  Rows = Columns = 0;
  Degree2 = Degree1 = 0;
  Knots2.clear();
  Knots1.clear();
  Weights.clear();
  ControlPoints.clear();
}

bool TMavaIgesEntity_128::ReadParameters(TIgesParameterReader& R) {
  const std::int64_t k1 = R.ReadInteger(), k2 = R.ReadInteger();
  const std::int64_t m1 = R.ReadInteger(), m2 = R.ReadInteger();
  for (int i = 0; i < 5; ++i) R.ReadInteger();
  const std::int64_t columns = k1 + 1, rows = k2 + 1;
  bool fits = k1 >= 0 && k2 >= 0 && m1 >= 0 && m2 >= 0 && R.Fits(columns, 1) && R.Fits(rows, 1);
  // Each of both below the text's length: the product stays far inside 64 bits.
  const std::int64_t net = fits ? columns * rows : 0;
  // Four values per net point, its weight and three coordinates. A cubic net of 4 by 4 needs 8 + 8
  // knots and 4 * 16 values, 80 in all. The first test bounds net before it is multiplied by 4.
  fits = fits && R.Fits(net, 4) && R.Fits(k1 + m1 + 2 + k2 + m2 + 2 + 4 * net, 1);
  if (!fits) {
    ReportCounts(Owner, SequenceNumber, EntityType());
    return false;
  }
  Columns = static_cast<std::int32_t>(columns);
  Rows = static_cast<std::int32_t>(rows);
  Degree1 = static_cast<std::int32_t>(m1);
  Degree2 = static_cast<std::int32_t>(m2);
  // The knots keep the file's own scale here; nothing orders or maps them as PrepareKnots does for
  // a curve.
  Knots1.resize(static_cast<std::size_t>(k1 + m1 + 2));
  for (double& v : Knots1) v = R.ReadReal();
  Knots2.resize(static_cast<std::size_t>(k2 + m2 + 2));
  for (double& v : Knots2) v = R.ReadReal();
  Weights.resize(static_cast<std::size_t>(net));
  for (double& w : Weights) w = R.ReadReal();
  ControlPoints.resize(static_cast<std::size_t>(net));
  // Points keep the order of the text, where the first direction runs fastest: column c of row r
  // is at r * Columns + c.
  for (T3DCoordinate& p : ControlPoints) {
    p = R.ReadPoint();
    Grow(p);
  }
  U0 = R.ReadReal();
  U1 = R.ReadReal();
  V0 = R.ReadReal();
  V1 = R.ReadReal();
  return true;
}

// ---------------------------------------------------------------- 141 to 406

void TMavaIGESBoundary::Clear() {
  // Owner is left alone, so a cleared boundary still belongs to its entity.
  ParameterCurves.clear();
  ModelCurve = {};
  Sense = false;
}

void TMavaIgesEntity_141::Clear() {
  TMavaIGESEntity::Clear();
  Surface = {};
  Boundaries.clear();
}

bool TMavaIgesEntity_141::ReadParameters(TIgesParameterReader& R) {
  R.ReadInteger();  // TYPE
  R.ReadInteger();  // PREF
  Surface = Pointer(R);
  const std::int32_t n = R.ReadInteger();
  // A boundary takes at least three values: its model curve, its sense and its count of parameter
  // curves.
  bool fits = R.Fits(n, 3);
  for (std::int32_t i = 0; fits && i < n; ++i) {
    auto b = std::make_unique<TMavaIGESBoundary>();
    // A plain back pointer. The entity owns its boundaries and lives on the heap, so its address
    // holds when the list's vector grows.
    b->Owner = this;
    b->ModelCurve = Pointer(R);
    b->Sense = R.ReadInteger() == 1;
    const std::int32_t k = R.ReadInteger();
    // Zero pointers are dropped, so ParameterCurves holds only numbers that may name an entity. A
    // false result also ends the loop.
    fits = ReadPointers(R, k, b->ParameterCurves, false);
    Boundaries.push_back(std::move(b));
  }
  if (!fits) ReportCounts(Owner, SequenceNumber, EntityType());
  return fits;
}

void TMavaIgesEntity_142::Clear() {
  TMavaIGESEntity::Clear();
  CreationFlag = 0;
  Surface = ParameterCurve = ModelCurve = {};
  Preferred = 0;
}

bool TMavaIgesEntity_142::ReadParameters(TIgesParameterReader& R) {
  CreationFlag = static_cast<std::uint8_t>(R.ReadInteger());
  // The layout is fixed and needs no count check. An omitted pointer reads as 0, which FindEntity
  // answers with null because sequence numbers start at 1.
  Surface = Pointer(R);
  ParameterCurve = Pointer(R);
  ModelCurve = Pointer(R);
  Preferred = static_cast<std::uint8_t>(R.ReadInteger());
  return true;
}

void TMavaIgesEntity_143::Clear() {
  TMavaIGESEntity::Clear();
  Surface = {};
  Boundaries.clear();
}

bool TMavaIgesEntity_143::ReadParameters(TIgesParameterReader& R) {
  R.ReadInteger();  // TYPE
  Surface = Pointer(R);
  const std::int32_t n = R.ReadInteger();
  // Zero pointers are kept here, so Boundaries has as many members as the text's count says.
  if (ReadPointers(R, n, Boundaries)) return true;
  ReportCounts(Owner, SequenceNumber, EntityType());
  return false;
}

void TMavaIgesEntity_144::Clear() {
  TMavaIGESEntity::Clear();
  Surface = {};
  OuterIsDomain = false;
  InnerCount = 0;
  OuterBoundary = {};
  InnerBoundaries.clear();
}

bool TMavaIgesEntity_144::ReadParameters(TIgesParameterReader& R) {
  Surface = Pointer(R);
  // Flag 0 means that the surface's own edge is the outer boundary; an omitted flag reads the same
  // way.
  OuterIsDomain = R.ReadInteger() == 0;
  InnerCount = R.ReadInteger();
  OuterBoundary = Pointer(R);
  // A count of zero or less means no inner boundaries and is not reported.
  if (InnerCount <= 0) return true;
  if (ReadPointers(R, InnerCount, InnerBoundaries)) return true;
  ReportCounts(Owner, SequenceNumber, EntityType());
  return false;
}

void TMavaIgesEntity_314::Clear() {
  TMavaIGESEntity::Clear();
  Red = Green = Blue = 0;
  ColorName.clear();
}

bool TMavaIgesEntity_314::ReadParameters(TIgesParameterReader& R) {
  auto byte = [&R] {
    // Colours are percentages: 20 gives 51 and 100 gives 255. The clamp must come before the cast,
    // because converting a double outside the byte's range is undefined.
    const double v = std::nearbyint(R.ReadReal() * 2.55);
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
  };
  Red = byte();
  Green = byte();
  Blue = byte();
  ColorName = R.ReadString();
  return true;
}

void TMavaIgesEntity_406::Clear() {
  TMavaIGESEntity::Clear();
  Values.clear();
}

bool TMavaIgesEntity_406::ReadParameters(TIgesParameterReader& R) {
  const std::int32_t n = R.ReadInteger();
  if (!R.Fits(n, 1)) {
    ReportCounts(Owner, SequenceNumber, EntityType());
    return false;
  }
  Values.reserve(static_cast<std::size_t>(n));
  // Values are kept as text, as they may be numbers or strings, so a malformed number does not set
  // BadNumber here.
  for (std::int32_t i = 0; i < n; ++i) Values.push_back(R.ReadString());
  return true;
}

// ---------------------------------------------------------------- the list

TMavaIGESList::TMavaIGESList() { Clear(); }
TMavaIGESList::~TMavaIGESList() = default;

void TMavaIGESList::Clear() {
  Start.clear();
  Global.clear();
  Directory.clear();
  Parameter.clear();
  Terminate.clear();
  // FBySequence holds positions in FEntities, so the two must be emptied together. Pointers handed
  // out by Item and FindEntity end here.
  FEntities.clear();
  FBySequence.clear();
  ParameterDelimiter = ',';
  RecordDelimiter = ';';
  Units = IuMetre;
  Problems.clear();
  FProblemIndex.clear();
  // The stored matrices were built from the entities just removed.
  FChains.clear();
}

// Keeps the text of the first problem of a kind and only counts the rest: after three entities
// with bad numbers the message names the first and ends in "(3 times)". FProblemIndex holds
// positions in Problems, so both must be cleared together.
void TMavaIGESList::AddProblem(const std::string& Kind, const std::string& Text) {
  const auto [it, added] = FProblemIndex.emplace(Kind, Problems.size());
  if (added) Problems.push_back({Kind, Text, 0});
  ++Problems[it->second].Count;
}

std::string TMavaIGESList::ProblemText() const {
  std::string text;
  for (const TIgesProblem& p : Problems) {
    if (!text.empty()) text += "\n";
    text += p.Text;
    if (p.Count > 1) text += " " + FillIn(Translate("(%s times)"), {Number(p.Count)});
  }
  return text;
}

// Index is a position in the list, not a sequence number; outside the range the answer is null.
TMavaIGESEntity* TMavaIGESList::Item(std::int32_t Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return FEntities[static_cast<std::size_t>(Index)].get();
}

// Returns null for entries that were skipped or refused, so callers must expect gaps.
TMavaIGESEntity* TMavaIGESList::FindEntity(std::int32_t SequenceNumber) const {
  const auto it = FBySequence.find(SequenceNumber);
  return it == FBySequence.end() ? nullptr : FEntities[it->second].get();
}

std::unique_ptr<TMavaIGESEntity> TMavaIGESList::CreateEntity(std::int32_t Type, std::int32_t SequenceNumber) {
  std::unique_ptr<TMavaIGESEntity> e;
  switch (Type) {
    case 102: e = TMavaIGESEntity::Create<TMavaIgesEntity_102>(this); break;
    case 106: e = TMavaIGESEntity::Create<TMavaIgesEntity_106>(this); break;
    case 108: e = TMavaIGESEntity::Create<TMavaIgesEntity_108>(this); break;
    case 124: e = TMavaIGESEntity::Create<TMavaIgesEntity_124>(this); break;
    case 126: e = TMavaIGESEntity::Create<TMavaIgesEntity_126>(this); break;
    case 128: e = TMavaIGESEntity::Create<TMavaIgesEntity_128>(this); break;
    case 141: e = TMavaIGESEntity::Create<TMavaIgesEntity_141>(this); break;
    case 142: e = TMavaIGESEntity::Create<TMavaIgesEntity_142>(this); break;
    case 143: e = TMavaIGESEntity::Create<TMavaIgesEntity_143>(this); break;
    case 144: e = TMavaIGESEntity::Create<TMavaIgesEntity_144>(this); break;
    case 314: e = TMavaIGESEntity::Create<TMavaIgesEntity_314>(this); break;
    case 406: e = TMavaIGESEntity::Create<TMavaIgesEntity_406>(this); break;
    // An unsupported type gives null, and ReadDirectory passes over such an entry without a
    // report.
    default: return nullptr;
  }
  e->SequenceNumber = SequenceNumber;
  return e;
}

// Combines the matrices an entity names, directly and through further matrices, into one. On
// false, Matrix is the identity and a problem has been added; an entity that names none gives true
// and the identity.
bool TMavaIGESList::TransformationOf(const TMavaIGESEntity& Entity, TMavaTransformationMatrix& Matrix) {
  IdentityMatrix(Matrix);
  const std::int32_t first = Entity.TransformationMatrix.SequenceNumber;
  if (first == 0) return true;
  // The chain from First on, up to a matrix whose chain is known already,
  // the end, a pointer to no transformation, or a return into the chain.
  // Every chain walked is kept, so a file of long chains that many
  // entities name is still read in one pass.
  std::vector<std::int32_t> path;
  std::unordered_set<std::int32_t> onPath;
  TTransformationChain base{true, {}};
  IdentityMatrix(base.Matrix);
  std::int32_t at = first;
  while (true) {
    if (at == 0) break;
    // A stored chain may also be an invalid one, which makes everything leading into it invalid.
    if (const auto known = FChains.find(at); known != FChains.end()) {
      base = known->second;
      break;
    }
    const auto* t = dynamic_cast<const TMavaIgesEntity_124*>(FindEntity(at));
    // The cast gives null both for a missing entity and for one of another type. A failed insert
    // means the walk has come back to a matrix already on it, as in 5 to 9 to 5.
    if (!t || !onPath.insert(at).second) {
      base.Valid = false;
      break;
    }
    path.push_back(at);
    at = t->TransformationMatrix.SequenceNumber;
  }
  TTransformationChain chain = base;
  // Works from the far end back to the start. If 5 names 9, FChains[9] receives the matrix of 9,
  // then FChains[5] that chain multiplied by the matrix of 5. The static_cast relies on path
  // holding only numbers that passed the dynamic_cast above.
  for (auto p = path.rbegin(); p != path.rend(); ++p) {
    if (chain.Valid) chain.Matrix = MultiplyMatrix(chain.Matrix, static_cast<const TMavaIgesEntity_124*>(FindEntity(*p))->Matrix);
    // Invalid chains are stored too, so a loop is walked once. The results last until Clear, so a
    // Matrix changed later would not show in them.
    FChains[*p] = chain;
  }
  if (!chain.Valid || (path.empty() && !base.Valid)) {
    AddProblem("transform", FillIn(Translate("Entity %s names %s as its transformation, which is no transformation "
                                             "matrix or leads back to itself; it was taken untransformed."),
                                   {Number(Entity.SequenceNumber), Number(first)}));
    return false;
  }
  Matrix = chain.Matrix;
  return true;
}

void TMavaIGESList::ReadSections(std::string_view Bytes) {
  std::int64_t line = 0;
  std::size_t p = 0;
  const std::size_t size = Bytes.size();
  while (p < size) {
    // A line ends at LF, CR LF or a lone CR.
    std::size_t e = p;
    while (e < size && Bytes[e] != '\n' && Bytes[e] != '\r') ++e;
    std::string_view text = Bytes.substr(p, e - p);
    p = e;
    if (p < size && Bytes[p] == '\r') ++p;
    if (p < size && Bytes[p] == '\n') ++p;
    ++line;
    if (std::all_of(text.begin(), text.end(), IsBlank)) continue;
    // A longer line is cut into several records, so a file without line ends, written as one run
    // of 80-column records, reads as well.
    for (std::size_t off = 0; off < text.size(); off += 80) {
      std::string record(text.substr(off, 80));
      // Padding makes column 73, the section letter, exist in short lines; they then have a blank
      // there and are reported.
      record.resize(80, ' ');
      char letter = record[72];
      if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
      std::vector<std::string>* section = nullptr;
      switch (letter) {
        case 'S': section = &Start; break;
        case 'G': section = &Global; break;
        case 'D': section = &Directory; break;
        case 'P': section = &Parameter; break;
        case 'T': section = &Terminate; break;
        default: break;
      }
      if (section)
        section->push_back(record.substr(0, 72));
      else
        AddProblem("character", Translate("Invalid character in line") + " " + Number(line));
    }
  }
}

bool TMavaIGESList::ReadGlobal() {
  // The lines joined as they stand: a string may run on over a line end,
  // and its count includes the blanks it holds there.
  std::string g;
  g.reserve(Global.size() * 72);
  for (const std::string& l : Global) g += l;
  std::size_t p = 0;
  while (p < g.size() && IsBlank(g[p])) ++p;
  // A blank global section leaves the delimiters and unit set by Clear.
  if (p >= g.size()) return true;
  auto usable = [](char C) {
    // Characters that can occur in a number or open a counted string cannot serve as delimiters,
    // as values could no longer be told apart.
    return !(IsBlank(C) || (C >= '0' && C <= '9') || C == '+' || C == '-' || C == '.' || C == 'D' || C == 'E' ||
             C == 'H' || C == '\0');
  };
  // An omitted first value means the default delimiter, the comma.
  if (g[p] == ',') {
    ParameterDelimiter = ',';
    p += 1;
  } else if (g[p] == '1' && p + 2 < g.size() && g[p + 1] == 'H' && usable(g[p + 2])) {
    ParameterDelimiter = g[p + 2];
    p += 3;
    if (p < g.size() && g[p] == ParameterDelimiter) ++p;
  } else {
    AddProblem("delimiter", Translate("Invalid parameter delimiter!"));
    return false;
  }
  while (p < g.size() && IsBlank(g[p])) ++p;
  if (p < g.size() && g[p] == ParameterDelimiter) {
    RecordDelimiter = ';';
    ++p;
  } else if (p + 2 < g.size() && g[p] == '1' && g[p + 1] == 'H' && usable(g[p + 2]) &&
             g[p + 2] != ParameterDelimiter) {
    RecordDelimiter = g[p + 2];
    p += 3;
    while (p < g.size() && IsBlank(g[p])) ++p;
    if (p < g.size() && g[p] == ParameterDelimiter) ++p;
  }
  TIgesParameterReader R(std::string_view(g).substr(p), ParameterDelimiter, RecordDelimiter);
  // Values 3 to 13 are passed over as tokens, so a counted string containing a delimiter is still
  // one value. The 14th is the unit flag.
  for (int i = 3; i <= 13; ++i) R.ReadToken();
  const std::int32_t flag = R.ReadInteger();
  // An omitted or unknown flag keeps the metre set by Clear.
  if (flag >= 1 && flag <= 11) Units = static_cast<TMavaIgesUnits>(flag - 1);
  return true;
}

void TMavaIGESList::ReadDirectory() {
  // Each parameter line belongs to the first entry that reads it.
  std::vector<std::uint8_t> claimed(Parameter.size(), 0);
  std::string text;
  // An entry takes two lines; an odd last line is ignored.
  for (std::size_t i = 0; i + 1 < Directory.size(); i += 2) {
    const std::string& a = Directory[i];
    const std::string& b = Directory[i + 1];
    TMavaIGESEntityData data;
    // The number of an entry is that of its first line, so entries are 1, 3, 5 and so on, the form
    // in which pointers name them.
    data.SequenceNumber = static_cast<std::int32_t>(std::min<std::size_t>(i + 1, INT32_MAX));
    data.EntityType = DirectoryField(a, 0);
    data.ParameterPointer = DirectoryField(a, 1);
    data.TransformationPointer = DirectoryField(a, 6);
    data.StatusNumber = DirectoryField(a, 8);
    data.ColorNumber = DirectoryField(b, 2);
    data.ParameterLineCount = DirectoryField(b, 3);
    data.FormNumber = DirectoryField(b, 4);
    data.EntityLabel = Trim(std::string_view(b).substr(56, 8));
    std::unique_ptr<TMavaIGESEntity> e = CreateEntity(data.EntityType, data.SequenceNumber);
    if (!e) continue;
    text.clear();
    if (data.ParameterPointer >= 1 && data.ParameterLineCount >= 1) {
      const std::int64_t first = data.ParameterPointer - 1;
      // The pointer counts from 1 and the vector from 0. The sum is made in 64 bits, and a count
      // past the section's end is cut there.
      const std::int64_t last = std::min<std::int64_t>(first + data.ParameterLineCount,
                                                       static_cast<std::int64_t>(Parameter.size()));
      for (std::int64_t l = first; l < last && !claimed[static_cast<std::size_t>(l)]; ++l) {
        claimed[static_cast<std::size_t>(l)] = 1;
        // Columns 1 to 64 hold the data; 65 is blank and 66 to 72 point
        // back at the entry.
        text.append(Parameter[static_cast<std::size_t>(l)], 0, 64);
      }
    }
    // A refused entity is destroyed here, but the lines it claimed stay claimed.
    if (!e->LoadFromDirectory(data, text, ParameterDelimiter, RecordDelimiter)) continue;
    // Must come before the push_back, while the size is still the index the entity is about to
    // get.
    FBySequence.emplace(data.SequenceNumber, FEntities.size());
    FEntities.push_back(std::move(e));
  }
}

// True does not mean free of problems: entities may have been refused on the way, which only
// Problems tells. False comes only from an unreadable parameter delimiter.
bool TMavaIGESList::LoadFromBytes(std::string_view Bytes) {
  Clear();
  ReadSections(Bytes);
  if (!ReadGlobal()) return false;
  // Without a global section the directory is not read, and the list stays empty.
  if (Global.empty()) return true;
  ReadDirectory();
  return true;
}

bool TMavaIGESList::ReadFile(const std::string& FileName) {
  const QString name = QString::fromStdString(FileName);
  if (!QFileInfo::exists(name)) {
    // Only the problems are replaced, so a file that cannot be read leaves the entities loaded
    // before in place.
    Problems.clear();
    FProblemIndex.clear();
    AddProblem("file", FillIn(Translate("File %s does not exist."), {FileName}));
    return false;
  }
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) {
    Problems.clear();
    FProblemIndex.clear();
    AddProblem("file", Translate("Could not acces") + " " + FileName);
    return false;
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    Problems.clear();
    FProblemIndex.clear();
    AddProblem("file", Translate("Could not acces") + " " + FileName);
    return false;
  }
  // The view borrows from bytes, which lives until the call returns; ReadSections copies the
  // records it keeps.
  return LoadFromBytes(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void TMavaIGESList::LoadFromFile(const std::string& FileName) {
  {
    // The inner scope ends the busy cursor before the message box opens.
    TBusyCursor busy;
    // The result can be ignored, because the failing paths have each added a problem, and those
    // are shown below.
    ReadFile(FileName);
  }
  if (!Problems.empty()) MessageDlg(ProblemText(), mtError, mbOK);
}
