/*
 * Averages two stability rows, moves crane weights, damaged trim tables and named values to and
 * from a file buffer, and looks up a trim by draft. The records are written without field marks,
 * so each load and save pair must keep the same field order and the same version tests. In a
 * damaged trim table Count says how many entries are valid, and copying, lookup and saving limit
 * it to the entries that exist.
 */
#include "model/MavaHydrostaticsData.h"

#include <algorithm>
#include <cmath>

#include "foundation/MavaFileBuffer.h"

namespace {
// From this version a damaged trim table's entries carry their own trim.
constexpr int EntryTrimVersion = 224;
// From this version a crane weight carries its name.
constexpr int CraneNameVersion = 364;
}  // namespace

// The doubles are averaged through a list of member pointers; a double added to the record but not
// to this list would keep Row's own value.
void AverageLoadCaseData(TMavaLoadCaseData& Row, const TMavaLoadCaseData& Other) {
  TMavaLoadCaseData& R = Row;
  const TMavaLoadCaseData& O = Other;
  for (auto Field : {&TMavaLoadCaseData::Heel, &TMavaLoadCaseData::Trim, &TMavaLoadCaseData::Draft,
                     &TMavaLoadCaseData::RowValue1, &TMavaLoadCaseData::Displacement, &TMavaLoadCaseData::KNSinHeel,
                     &TMavaLoadCaseData::VCGSinHeel, &TMavaLoadCaseData::GGSinHeel,
                     &TMavaLoadCaseData::GGSinHeelDerived, &TMavaLoadCaseData::TCGCosHeel, &TMavaLoadCaseData::GZ,
                     &TMavaLoadCaseData::RowValue2, &TMavaLoadCaseData::RowValue3, &TMavaLoadCaseData::RowValue4,
                     &TMavaLoadCaseData::RowValue5, &TMavaLoadCaseData::Area})
    R.*Field = Average(R.*Field, O.*Field);
  R.WaterlinePlane = MidPlane(R.WaterlinePlane, O.WaterlinePlane);
  R.SecondPlane = MidPlane(R.SecondPlane, O.SecondPlane);
  R.RowPoint1 = MidPoint(R.RowPoint1, O.RowPoint1);
  R.RowPoint2 = MidPoint(R.RowPoint2, O.RowPoint2);
}

// --- TMavaCraneWeight ---------------------------------------------------------

void TMavaCraneWeight::LoadBinary(TMavaFileBuffer& Buffer, int Version) {
  Init();
  if (Version >= CraneNameVersion) Buffer.LoadString(Name);
  Buffer.LoadFloat(Weight);
  Buffer.LoadCoordinate(CenterOfGravity);
  Buffer.LoadBoolean(CraneWeightFlag);
}

void TMavaCraneWeight::SaveBinary(TMavaFileBuffer& Buffer, int Version) const {
  if (Version >= CraneNameVersion) Buffer.AddString(Name);
  Buffer.AddFloat(Weight);
  Buffer.AddCoordinate(CenterOfGravity);
  Buffer.AddBoolean(CraneWeightFlag);
}

// --- TMavaDamagedTrimArray ----------------------------------------------------

void TMavaDamagedTrimArray::Assign(const TMavaDamagedTrimArray& Source) {
  Trim = Source.Trim;
  Count = Source.Count;
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(Count, 0)), Source.Items.size());
  Items.assign(Source.Items.begin(), Source.Items.begin() + static_cast<std::ptrdiff_t>(n));
  // Brings Items to Count again when the source held fewer: Count 5 with 3 entries gives three
  // copies and two zero entries. A negative Count gives none.
  Items.resize(static_cast<std::size_t>(std::max(Count, 0)));
}

void TMavaDamagedTrimArray::SetKey(double Value) {
  // The old key is kept because Trim is overwritten before the entries are compared with it. Going
  // from 0.5 to 0.7, an entry at 0.50005 becomes 0.7 and one at 0.6 stays.
  const double Old = Trim;
  Trim = Value;
  for (TMavaDamagedData& Item : Items)
    if (std::fabs(Item.Trim - Old) < 1e-4) Item.Trim = Value;
}

double TMavaDamagedTrimArray::Interpolate(double X) const {
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(Count, 0)), Items.size());
  if (n == 0) return 0.0;
  // The end tests take the first and last entries as the lowest and highest draft, so the entries
  // should be in ascending order.
  if (X < Items[0].Draft) return Items[0].Trim;
  if (X > Items[n - 1].Draft) return Items[n - 1].Trim;
  for (std::size_t i = 1; i < n; ++i) {
    const TMavaDamagedData& A = Items[i - 1];
    const TMavaDamagedData& B = Items[i];
    if (!(A.Draft <= X && X <= B.Draft)) continue;
    // Between (2, 0.5) and (4, 1.5), draft 2.5 gives 0.5 + 0.25 * 1 = 0.75. The first pair that
    // encloses X decides.
    if (std::fabs(B.Draft - A.Draft) >= 1e-6) return A.Trim + (X - A.Draft) / (B.Draft - A.Draft) * (B.Trim - A.Trim);
    // A vertical step.
    if (A.Trim < 0.0 && B.Trim < 0.0) return std::max(A.Trim, B.Trim);
    // Zero has neither sign, so trims 0 and 2 go on to the mean, 1.
    if (A.Trim > 0.0 && B.Trim > 0.0) return std::min(A.Trim, B.Trim);
    return Average(A.Trim, B.Trim);
  }
  // A single entry, or entries out of order that enclose nothing.
  return Items[n - 1].Trim;
}

void TMavaDamagedTrimArray::LoadBinary(TMavaFileBuffer& Buffer, int Version) {
  Init();
  const bool EntryTrim = Version >= EntryTrimVersion;
  Buffer.LoadFloat(Trim);
  std::int32_t n = 0;
  Buffer.LoadInteger(n);
  const std::int64_t FloatSize = Buffer.SinglePrecision ? 4 : 8;
  // Checked before the resize, so a damaged count can't cause a huge allocation. With three single
  // precision values an entry takes 12 bytes. Returning here leaves the key read and the table
  // empty.
  if (n == 0 || !Buffer.CheckCount(n, (EntryTrim ? 3 : 2) * FloatSize)) return;
  Items.resize(static_cast<std::size_t>(n));
  for (TMavaDamagedData& Item : Items) {
    Buffer.LoadFloat(Item.Draft);
    // The key goes in first, and a file with entry trims then overwrites it.
    Item.Trim = Trim;
    if (EntryTrim) Buffer.LoadFloat(Item.Trim);
    Buffer.LoadFloat(Item.Limit);
  }
  Count = n;
}

void TMavaDamagedTrimArray::SaveBinary(TMavaFileBuffer& Buffer, int Version) const {
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(Count, 0)), Items.size());
  Buffer.AddFloat(Trim);
  // Writes the limited count, not Count, so that the number always matches the entries that
  // follow.
  Buffer.AddInteger(static_cast<std::int32_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    Buffer.AddFloat(Items[i].Draft);
    if (Version >= EntryTrimVersion) Buffer.AddFloat(Items[i].Trim);
    Buffer.AddFloat(Items[i].Limit);
  }
}

// --- TMavaParameter -----------------------------------------------------------

void TMavaParameter::LoadBinary(TMavaFileBuffer& Buffer) {
  Buffer.LoadString(Name);
  Buffer.LoadFloat(Value);
}

void TMavaParameter::SaveBinary(TMavaFileBuffer& Buffer) const {
  Buffer.AddString(Name);
  Buffer.AddFloat(Value);
}
