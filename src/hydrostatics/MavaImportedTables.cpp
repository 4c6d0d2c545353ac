/*
 * Stores tabulated hydrostatic values as sets of tables, one table per trim, and answers lookups
 * by blending linearly, first between two rows and then between two trims. A set owns its tables
 * and the column kinds they share; a table reaches back to its set for column names, the model's
 * units and the column limit when reading. Column kinds must be in place before tables are added,
 * because a new table takes its width from them. Reading a set ends by sorting rows and tables,
 * which the lookups and the tank figures taken from the last row rely on. Reading and writing
 * branch on the same buffer version, so the two sides have to change together.
 */
#include "hydrostatics/MavaImportedTables.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "foundation/MavaBaseUnitText.h"
#include "foundation/MavaFileBuffer.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "reports/MavaReportWriter.h"

namespace {

// Both the load and the save paths test this version; changing it on one side only would shift
// every field that follows in the record.
constexpr int DescribedTablesFrom = 222;  // table descriptions, tank tables, the whole cross-curve input
// Compared with a strict "less than", so a trim exactly this far away no longer matches.
constexpr double TrimTolerance = 1e-5;

// A strict weak order that puts NaN after every number, so that sorting
// and the ascending check agree even on damaged values.
bool KeyLess(double A, double B) {
  // This test has to come first: with two NaN values it answers false both ways, which makes them
  // equivalent. Were the B test first, NaN would count as less than itself and the sorts would
  // lose their valid ordering.
  if (std::isnan(A)) return false;
  if (std::isnan(B)) return true;
  return A < B;
}

// Indexed by the numeric value of TMavaTableParameterType, so the order must follow the enum:
// entry 3, "Displ.", belongs to PtDisplacement and entry 22, "Draft BoK", to PtDraughtKeel. A new
// kind needs its name at the same position.
const char* const ParameterNames[] = {"Draft",    "Volume",         "Displ FW", "Displ.",         "LCB",
                                      "TCB",      "VCB",            "KMt",      "KMl",            "Aw",
                                      "LCF",      "Immersion rate", "MCT",      "KN sin(ø)",      "Description",
                                      "Sounding", "FSM",            "Max FSM",  "LCG",            "TCG",
                                      "VCG",      "Moulded volume", "Draft BoK"};

// The fallback is a function-local static, so the returned reference stays valid after the call
// even when there is no model or the model has no units.
const TMavaProjectUnits& UnitsOf(const TTavren* Model) {
  if (Model && Model->ProjectUnits) return *Model->ProjectUnits;
  static const TMavaProjectUnits defaults;
  return defaults;
}

// Bytes one stored value takes in this buffer; the loaders use it to test a count against the
// remaining data before allocating.
std::int64_t FloatSize(const TMavaFileBuffer& Buffer) { return Buffer.SinglePrecision ? 4 : 8; }

}  // namespace

// A kind beyond the last name falls back to entry 0. Callers use the same entry, by passing {},
// for a column that has no kind.
std::string TableParameterName(TMavaTableParameterType Kind) {
  const std::size_t i = Kind < std::size(ParameterNames) ? Kind : 0;
  return Translate(ParameterNames[i]);
}

// --- one table -----------------------------------------------------------------------

double TMavaTabulatedData::GetValue(int Column, int Row) const {
  if (Row < 0 || Row >= RowCount() || Column < 0 || Column >= FColumnCount) return 0.0;
  return FRows[static_cast<std::size_t>(Row)][static_cast<std::size_t>(Column)];
}

// Ignoring a position outside the table means a caller must set the row and column counts first,
// or its values are dropped silently.
void TMavaTabulatedData::SetValue(int Column, int Row, double Value) {
  if (Row < 0 || Row >= RowCount() || Column < 0 || Column >= FColumnCount) return;
  FRows[static_cast<std::size_t>(Row)][static_cast<std::size_t>(Column)] = Value;
}

// The pointer refers into the row storage: changing the row count, assigning or loading can
// invalidate it, and after a sort it may show a different row.
const TMavaTableRow* TMavaTabulatedData::GetRow(int Row) const {
  if (Row < 0 || Row >= RowCount()) return nullptr;
  return &FRows[static_cast<std::size_t>(Row)];
}

// Decided by the class of the owning set, not of the table itself; a table without an owner is not
// a tank table.
bool TMavaTabulatedData::IsTankTable() const { return dynamic_cast<const TMavaTankTables*>(FOwner) != nullptr; }

// Keeps the invariant that each row holds exactly FColumnCount values, which the interpolation and
// the report index without checking. Existing rows are cut or padded too: going from 3 to 4
// columns appends a 0 to each. Negative counts are taken as 0.
void TMavaTabulatedData::Resize(int Columns, int Rows) {
  FColumnCount = std::max(0, Columns);
  FRows.resize(static_cast<std::size_t>(std::max(0, Rows)));
  for (TMavaTableRow& r : FRows) r.resize(static_cast<std::size_t>(FColumnCount), 0.0);
}

bool TMavaTabulatedData::SetColumnCount(int N) {
  // A table without an owner has no header to match, so it accepts any count.
  if (FOwner && N != FOwner->ColumnCount()) {
    MessageDlg(Translate("Number of columns doesn't match header"), mtError, mbOK);
    return false;
  }
  Resize(N, RowCount());
  return true;
}

void TMavaTabulatedData::SetRowCount(int N) { Resize(FColumnCount, N); }

void TMavaTabulatedData::Assign(const TMavaTabulatedData& Source) {
  if (&Source == this) return;
  Trim = Source.Trim;
  // The source's shape is taken as it is: its set may have other columns
  // than this one's while a whole set is copied.
  FColumnCount = Source.FColumnCount;
  FRows = Source.FRows;
}

bool TMavaTabulatedData::InterpolateKey(double Key, TMavaTableRow& Row, std::string* Message) const {
  return InterpolateRow(0, Key, Row, Message);
}

// Only a strict step down fails, so equal neighbours pass, as do tables with no row or a single
// one. NaN passes at the end of the column but not before a number.
bool TMavaTabulatedData::IsAscending(int Column) const {
  if (Column < 0 || Column >= FColumnCount) return true;
  const auto c = static_cast<std::size_t>(Column);
  for (std::size_t r = 1; r < FRows.size(); ++r)
    if (KeyLess(FRows[r][c], FRows[r - 1][c])) return false;
  return true;
}

bool TMavaTabulatedData::InterpolateRow(int Column, double Key, TMavaTableRow& Row, std::string* Message) const {
  // Done before the first return so that each failure leaves a row of zeros with the table's
  // width, not values from an earlier lookup.
  Row.assign(static_cast<std::size_t>(FColumnCount), 0.0);
  if (FRows.size() < 2 || Column < 0 || Column >= FColumnCount || !std::isfinite(Key)) return false;
  const auto k = static_cast<std::size_t>(Column);
  auto at = [&](std::size_t r) { return FRows[r][k]; };
  const std::size_t last = FRows.size() - 1;
  // Tested before the order of the column, so a key outside the first and last values fails
  // without a message even if the column does not ascend.
  if (Key < at(0) || Key > at(last)) return false;
  if (!IsAscending(Column)) {
    // Bisection would pick an arbitrary pair of rows: refuse instead.
    if (Message) *Message = Translate("Selected wrong row in table");
    return false;
  }
  // Narrows to two neighbouring rows that enclose the key. With keys 1, 2, 4 and key 3, the middle
  // row 2 is below the key, so lo becomes 1 and hi stays 2; the span is 2 and the blend factor
  // 0.5. The strict comparison sends a key equal to the middle row downwards, so of several rows
  // with that key the first one supplies the values.
  std::size_t lo = 0, hi = last;
  while (hi - lo > 1) {
    const std::size_t mid = (lo + hi) / 2;
    if (Key > at(mid))
      lo = mid;
    else
      hi = mid;
  }
  const double span = at(hi) - at(lo);
  // Equal keys (a repeated row) give the lower row.
  const double f = span > 0.0 ? (Key - at(lo)) / span : 0.0;
  const TMavaTableRow& a = FRows[lo];
  const TMavaTableRow& b = FRows[hi];
  for (std::size_t j = 0; j < Row.size(); ++j) Row[j] = a[j] + f * (b[j] - a[j]);
  // The key itself exactly, whatever the rounding of the blend.
  Row[k] = Key;
  return true;
}

// Moves whole rows, so the values of a row stay together; rows with a NaN key end up last.
void TMavaTabulatedData::SortByColumn(int Column) {
  if (Column < 0 || Column >= FColumnCount) return;
  const auto c = static_cast<std::size_t>(Column);
  std::stable_sort(FRows.begin(), FRows.end(),
                   [c](const TMavaTableRow& A, const TMavaTableRow& B) { return KeyLess(A[c], B[c]); });
}

void TMavaTabulatedData::Report(TReportLines& Lines) const {
  // At least 1, so the title and trim lines still have a valid span when the table has no columns.
  const int columns = std::max(1, FColumnCount);
  const TMavaProjectUnits& units = UnitsOf(FOwner ? FOwner->GetModel() : nullptr);
  // Tank tables take the decimals of the tank units, other tables those of the hydrostatic units;
  // only the number of decimals is used and the values are not converted.
  const bool tank = IsTankTable();
  const int volumeDecimals = tank ? units.TankVolumes()->Decimals : units.HydrostaticVolumes()->Decimals;
  const int weightDecimals = tank ? units.TankWeight()->Decimals : units.HydrostaticWeight()->Decimals;

  TReportRows rows;
  const std::string title = FOwner ? FOwner->GetTitle() : std::string();
  AddReportLine(AddTableRowWithClass({HTMLText(title)}, {columns}, {""}, "OV_Table_Title"), rows);
  // The trim as the project shows trims (negated under the by-the-stern
  // convention), as the hydrostatics table shows its own.
  AddReportLine(AddTableRow({HTMLBold(HTMLText(Translate("Trim") + " : " + units.FormatTrim(Trim)))}, {columns},
                            {"left"}),
                rows);
  std::vector<std::string> texts(static_cast<std::size_t>(FColumnCount));
  std::vector<std::int32_t> spans(texts.size(), 1);
  for (int c = 0; c < FColumnCount; ++c)
    texts[static_cast<std::size_t>(c)] = HTMLBold(HTMLText(FOwner ? FOwner->ColumnName(c) : TableParameterName({})));
  if (!texts.empty()) AddReportLine(AddTableRow(texts, spans, {"right"}), rows);
  std::vector<int> decimals(texts.size(), 3);
  // Bounded by both counts because a table's width can differ from its set's, for instance when
  // the set's column kinds are replaced after tables were added. Columns without a kind keep 3
  // decimals.
  for (int c = 0; c < FColumnCount && FOwner && c < FOwner->ColumnCount(); ++c) {
    const TMavaTableParameterType kind = FOwner->ColumnTypes()[static_cast<std::size_t>(c)];
    if (kind == PtVolume || kind == PtVolumeMoulded)
      decimals[static_cast<std::size_t>(c)] = volumeDecimals;
    else if (kind == PtDisplacement)
      decimals[static_cast<std::size_t>(c)] = weightDecimals;
  }
  for (const TMavaTableRow& row : FRows) {
    if (texts.empty()) break;
    for (std::size_t c = 0; c < texts.size(); ++c) texts[c] = FloatToDec(row[c], decimals[c]);
    AddReportLine(AddTableRow(texts, spans, {"right"}), rows);
  }
  AddTable(Lines, "", {}, rows, {}, "", "");
}

void TMavaTabulatedData::LoadBinary(TMavaFileBuffer& Buffer) {
  Description.clear();
  Trim = 0.0;
  FColumnCount = 0;
  FRows.clear();
  if (Buffer.Version >= DescribedTablesFrom) Buffer.LoadString(Description);
  Buffer.LoadFloat(Trim);
  std::int32_t columns = 0, rows = 0;
  Buffer.LoadInteger(columns);
  Buffer.LoadInteger(rows);
  // The counts are looked at only after this check, since a failed read would leave them
  // meaningless.
  if (Buffer.ReadError) return;
  if (columns < 0 || rows < 0) {
    Buffer.FailRead();
    return;
  }
  // A table without columns stores nothing per row: it holds no rows.
  if (columns == 0) rows = 0;
  // Every table of a set has the set's columns (an import refuses others); a
  // larger count would size every interpolated row by a number read from
  // the file even when the table has no rows.
  if (FOwner && columns > FOwner->ColumnCount()) {
    Buffer.FailRead();
    return;
  }
  // Stops a damaged row count from causing a huge allocation. With 5 columns a row needs 40 bytes
  // in double precision and 20 in single, and the rows must fit in what is left of the buffer.
  if (!Buffer.CheckCount(rows, static_cast<std::int64_t>(columns) * FloatSize(Buffer))) return;
  Resize(columns, rows);
  for (TMavaTableRow& r : FRows)
    for (double& v : r) Buffer.LoadFloat(v);
  // Drops a partly read table, so zeros from the resize cannot pass for stored values; the column
  // count remains.
  if (Buffer.ReadError) FRows.clear();
}

// Writes the fields in the order LoadBinary reads them. A table without columns is written with 0
// rows, matching what the reader makes of it.
void TMavaTabulatedData::SaveBinary(TMavaFileBuffer& Buffer) const {
  if (Buffer.Version >= DescribedTablesFrom) Buffer.AddString(Description);
  Buffer.AddFloat(Trim);
  Buffer.AddInteger(FColumnCount);
  Buffer.AddInteger(FColumnCount > 0 ? RowCount() : 0);
  if (FColumnCount == 0) return;
  for (const TMavaTableRow& r : FRows)
    for (double v : r) Buffer.AddFloat(v);
}

// --- a set of tables -----------------------------------------------------------------

TMavaTableSet::~TMavaTableSet() = default;

TTavren* TMavaTableSet::GetModel() const { return FOwner ? FOwner->Model : Model; }

TMavaTabulatedData* TMavaTableSet::GetTable(int Index) const {
  if (Index < 0 || Index >= TableCount()) return nullptr;
  return FTables[static_cast<std::size_t>(Index)].get();
}

// Finds the first column of the kind; a second column of the same kind is not reachable this way.
int TMavaTableSet::IndexOfColumnType(TMavaTableParameterType Kind) const {
  const auto it = std::find(FColumnTypes.begin(), FColumnTypes.end(), Kind);
  return it == FColumnTypes.end() ? -1 : static_cast<int>(it - FColumnTypes.begin());
}

// An empty set or a trim that is not finite leaves Row empty, while later failures leave zeros, so
// callers should go by the result and not by the size of Row.
bool TMavaTableSet::Interpolate(int Column, double Trim, double Key, TMavaTableRow& Row, std::string* Message) const {
  Row.clear();
  if (FTables.empty() || !std::isfinite(Trim)) return false;
  // By trim, whatever order the tables are in.
  std::vector<const TMavaTabulatedData*> order;
  // Sorts pointers only, so the lookup stays const and the indexes seen through GetTable do not
  // change.
  order.reserve(FTables.size());
  for (const auto& t : FTables) order.push_back(t.get());
  std::stable_sort(order.begin(), order.end(),
                   [](const TMavaTabulatedData* A, const TMavaTabulatedData* B) { return KeyLess(A->Trim, B->Trim); });
  Row.assign(static_cast<std::size_t>(order.front()->ColumnCount()), 0.0);
  if (Trim < order.front()->Trim || Trim > order.back()->Trim) return false;
  // Also what makes a set with a single table usable, as the loop below needs a pair. The range
  // check above has already refused lower trims, so the tolerance works upwards only: with a
  // lowest trim of 0, a trim of 0.000005 uses that table alone.
  if (std::abs(Trim - order.front()->Trim) < TrimTolerance)
    return order.front()->InterpolateRow(Column, Key, Row, Message);
  for (std::size_t i = 0; i + 1 < order.size(); ++i) {
    const TMavaTabulatedData& a = *order[i];
    const TMavaTabulatedData& b = *order[i + 1];
    if (!(a.Trim <= Trim && Trim <= b.Trim)) continue;
    TMavaTableRow ra, rb;
    // Both tables must cover the key, even when the trim equals that of one of them; otherwise the
    // lookup fails and Row keeps its zeros.
    if (!a.InterpolateRow(Column, Key, ra, Message) || !b.InterpolateRow(Column, Key, rb, Message)) return false;
    const double span = b.Trim - a.Trim;
    // Trims 0 and 1 with a requested trim of 0.25 give 0.25, a quarter of the way to the second
    // table. Two tables with the same trim have no span and yield the first.
    const double f = span > 0.0 ? (Trim - a.Trim) / span : 0.0;
    Row = ra;
    // Tables may differ in width; columns the second one lacks keep the first one's values.
    for (std::size_t j = 0; j < Row.size() && j < rb.size(); ++j) Row[j] = ra[j] + (rb[j] - ra[j]) * f;
    return true;
  }
  return false;
}

bool TMavaTableSet::InterpolateByType(TMavaTableParameterType Kind, double Trim, double Key, TMavaTableRow& Row,
                                      std::string* Message) const {
  const int column = IndexOfColumnType(Kind);
  if (column < 0) {
    Row.clear();
    return false;
  }
  return Interpolate(column, Trim, Key, Row, Message);
}

std::vector<double> TMavaTableSet::ColumnAtTrim(int Column, double Trim) const {
  std::vector<double> values;
  for (const auto& t : FTables) {
    // Written as a negated "less than" so that a table with a NaN trim is skipped.
    if (!(std::abs(t->Trim - Trim) < TrimTolerance)) continue;
    // The first table at this trim settles the answer: if it lacks the column the result is empty,
    // and later tables are not tried.
    if (Column < 0 || Column >= t->ColumnCount()) return values;
    values.reserve(static_cast<std::size_t>(t->RowCount()));
    for (int r = 0; r < t->RowCount(); ++r) values.push_back(t->GetValue(Column, r));
    return values;
  }
  return values;
}

TMavaTableParameterType TMavaTableSet::KeyType() const {
  return FColumnTypes.empty() ? TMavaTableParameterType{} : FColumnTypes.front();
}

std::string TMavaTableSet::GetTitle() const { return Translate("report title"); }

// Clear is virtual, so a descendant's own data is reset as well. The column kinds are copied
// before the tables because AddTable sizes each new table from them.
void TMavaTableSet::Assign(const TMavaTableSet& Source) {
  if (&Source == this) return;
  Clear();
  FColumnTypes = Source.FColumnTypes;
  for (const auto& t : Source.FTables) AddTable()->Assign(*t);
}

bool TMavaTableSet::InterpolateKey(double Trim, double Key, TMavaTableRow& Row, std::string* Message) const {
  return Interpolate(0, Trim, Key, Row, Message);
}

// Destroys the tables, so pointers obtained from GetTable or AddTable are dangling afterwards.
void TMavaTableSet::Clear() {
  FColumnTypes.clear();
  FTables.clear();
}

std::string TMavaTableSet::ColumnName(int Index) const {
  if (Index < 0 || Index >= ColumnCount()) return TableParameterName({});
  return TableParameterName(FColumnTypes[static_cast<std::size_t>(Index)]);
}

// AddTable creates tables through this hook, so a set that overrides it gets its own table class
// when loading and assigning too.
std::unique_ptr<TMavaTabulatedData> TMavaTableSet::NewTable() { return std::make_unique<TMavaTabulatedData>(this); }

// The set keeps ownership. Tables are held by pointer, so the result stays valid while more are
// added or the set is sorted; Clear ends it.
TMavaTabulatedData* TMavaTableSet::AddTable() {
  FTables.push_back(NewTable());
  FTables.back()->SetColumnCount(ColumnCount());
  return FTables.back().get();
}

// Tables already in the set keep their old width, so set the kinds before adding tables.
void TMavaTableSet::SetColumnTypes(const std::vector<TMavaTableParameterType>& Types) { FColumnTypes = Types; }

// Rows are put in order first, then tables. Order is tested before each sort, so the result
// reports a real change: trims 0, -1, 1 become -1, 0, 1 and return true, while a set already in
// order is untouched and shows no message.
bool TMavaTableSet::SortTables(bool Tell) {
  bool moved = false;
  for (const auto& t : FTables)
    if (!t->IsAscending(0)) {
      t->SortByColumn(0);
      moved = true;
    }
  const auto byTrim = [](const std::unique_ptr<TMavaTabulatedData>& A, const std::unique_ptr<TMavaTabulatedData>& B) {
    return KeyLess(A->Trim, B->Trim);
  };
  if (!std::is_sorted(FTables.begin(), FTables.end(), byTrim)) {
    std::stable_sort(FTables.begin(), FTables.end(), byTrim);
    moved = true;
  }
  if (moved && Tell)
    MessageDlg(Translate("The imported tables were not in ascending order; their rows and tables have been sorted."),
               mtWarning, mbOK);
  return moved;
}

void TMavaTableSet::LoadBinary(TMavaFileBuffer& Buffer) {
  Clear();
  std::int32_t n = 0;
  Buffer.LoadInteger(n);
  // Each column kind takes one byte, so the count may not exceed the bytes left. Returning here
  // leaves the set without tables.
  if (!Buffer.CheckCount(n, 1)) return;
  FColumnTypes.resize(static_cast<std::size_t>(n));
  // The kinds must be read before the tables, whose column counts are checked against them.
  for (TMavaTableParameterType& kind : FColumnTypes) {
    std::uint8_t b = 0;
    Buffer.LoadByte(b);
    kind = static_cast<TMavaTableParameterType>(b);
  }
  Buffer.LoadInteger(n);
  // The smallest table: its trim and both counts (and its description's length).
  const std::int64_t smallest = FloatSize(Buffer) + 8 + (Buffer.Version >= DescribedTablesFrom ? 4 : 0);
  // In double precision from version 222 the minimum is 8 + 8 + 4 = 20 bytes per table, in single
  // precision before it 4 + 8 = 12. This bounds the reservation below.
  if (!Buffer.CheckCount(n, smallest)) return;
  FTables.reserve(static_cast<std::size_t>(n));
  // Stops at the first failure; the tables read so far stay in the set, including the one that
  // failed.
  for (std::int32_t i = 0; i < n && !Buffer.ReadError; ++i) AddTable()->LoadBinary(Buffer);
  // What a damaged record held is put in order too (without a word), so
  // that writing it and reading that back gives the same tables.
  SortTables(Buffer.ShowReadError && !Buffer.ReadError);
}

void TMavaTableSet::SaveBinary(TMavaFileBuffer& Buffer) const {
  Buffer.AddInteger(ColumnCount());
  for (TMavaTableParameterType kind : FColumnTypes) Buffer.AddByte(kind);
  Buffer.AddInteger(TableCount());
  for (const auto& t : FTables) t->SaveBinary(Buffer);
}

void TMavaTableSet::Report(TReportLines& Lines) const {
  for (const auto& t : FTables) t->Report(Lines);
}

// --- the three kinds of set ----------------------------------------------------------

std::string TMavaHydrostaticsTables::GetTitle() const { return Translate("Hydrostatics report"); }

std::string TMavaCrosscurvesTables::GetTitle() const { return Translate("Cross curves"); }

// When the source is another kind of set, the input data stays as the base's call to Clear
// initialised it.
void TMavaCrosscurvesTables::Assign(const TMavaTableSet& Source) {
  TMavaTableSet::Assign(Source);
  if (const auto* cross = dynamic_cast<const TMavaCrosscurvesTables*>(&Source)) InputData.Assign(cross->InputData);
}

void TMavaCrosscurvesTables::Clear() {
  TMavaTableSet::Clear();
  InputData.Init();
}

// The base class calls the virtual Clear first, so after a read error the input data holds its
// initial values and not those of an earlier model.
void TMavaCrosscurvesTables::LoadBinary(TMavaFileBuffer& Buffer) {
  TMavaTableSet::LoadBinary(Buffer);
  if (Buffer.ReadError) return;
  if (Buffer.Version < DescribedTablesFrom)
    InputData.Heels.LoadOld(Buffer);
  else
    InputData.LoadBinary(Buffer, Buffer.Version);
}

// Must choose the same layout by version as LoadBinary; before 222 only the heel range is written
// and the rest of the input data is not kept.
void TMavaCrosscurvesTables::SaveBinary(TMavaFileBuffer& Buffer) const {
  TMavaTableSet::SaveBinary(Buffer);
  if (Buffer.Version < DescribedTablesFrom)
    InputData.Heels.SaveOld(Buffer);
  else
    InputData.SaveBinary(Buffer, Buffer.Version);
}

std::string TMavaTankTables::GetTitle() const { return Translate("Hydrostatics report"); }

std::unique_ptr<TMavaTabulatedData> TMavaTankTables::NewTable() { return std::make_unique<TMavaTankTable>(this); }

// Takes the last value instead of searching for the largest, which is right only once SortTables
// has put column 0 in ascending order.
double TMavaTankTables::MaxLevel() const {
  const std::vector<double> levels = ColumnAtTrim(0, 0.0);
  return levels.empty() ? 0.0 : levels.back();
}

// Looks through the whole column because rows are ordered by the key, so the largest moment can
// stand in any row.
double TMavaTankTables::MaxFreeSurfaceMoment() const {
  const int column = IndexOfColumnType(PtFSM);
  if (column < 0) return 0.0;
  const std::vector<double> moments = ColumnAtTrim(column, 0.0);
  if (moments.empty()) return 0.0;
  return *std::max_element(moments.begin(), moments.end(), KeyLess);
}

// Looks up slightly below the top level, so the result is a blend of the rows around that point.
// With levels 4 and 5 holding 80 and 100, the key 4.99999 gives 80 + 20 × 0.99999 = 99.9998. A
// table with fewer than two rows gives 0.
double TMavaTankTables::FullVolume() const {
  const int column = IndexOfColumnType(PtVolume);
  TMavaTableRow row;
  if (column < 0 || !Interpolate(0, 0.0, MaxLevel() - 1e-5, row)) return 0.0;
  return static_cast<std::size_t>(column) < row.size() ? row[static_cast<std::size_t>(column)] : 0.0;
}

// A kind the set has no column for yields 0. The size test is needed because the row has the width
// of its table, which may be smaller than the set's column list.
void TMavaTankTables::CentreOf(const TMavaTableRow& Row, T3DCoordinate& Centre, double& FreeSurfaceMoment) const {
  const auto value = [&](TMavaTableParameterType Kind) {
    const int c = IndexOfColumnType(Kind);
    return c >= 0 && static_cast<std::size_t>(c) < Row.size() ? Row[static_cast<std::size_t>(c)] : 0.0;
  };
  Centre = {value(PtLCG), value(PtTCG), value(PtVCG)};
  FreeSurfaceMoment = value(PtFSM);
}

bool TMavaTankTables::LookupAt(double Level, double Trim, double& Volume, T3DCoordinate& Centre,
                               double& FreeSurfaceMoment) const {
  Volume = 0.0;
  Centre = {};
  FreeSurfaceMoment = 0.0;
  TMavaTableRow row;
  // Searches the column of kind PtLevel, wherever it stands, whereas MaxLevel and FullVolume take
  // column 0 as the level.
  if (!InterpolateByType(PtLevel, Trim, Level, row)) return false;
  const int c = IndexOfColumnType(PtVolume);
  if (c >= 0 && static_cast<std::size_t>(c) < row.size()) Volume = row[static_cast<std::size_t>(c)];
  CentreOf(row, Centre, FreeSurfaceMoment);
  return true;
}

// Volume is usually not the key column, so sorting does not guarantee that it ascends; if it does
// not, the lookup fails. No message is passed on, so the caller only sees false. Where several
// rows hold the same volume, the first supplies the centre.
bool TMavaTankTables::LookupRow(double Volume, T3DCoordinate& Centre, double& FreeSurfaceMoment) const {
  Centre = {};
  FreeSurfaceMoment = 0.0;
  TMavaTableRow row;
  if (!InterpolateByType(PtVolume, 0.0, Volume, row)) return false;
  CentreOf(row, Centre, FreeSurfaceMoment);
  return true;
}

// Uses the same key as FullVolume, so centre and volume describe the same filling. The
// free-surface moment is computed along the way and discarded.
void TMavaTankTables::Centroid(T3DCoordinate& Centre) const {
  Centre = {};
  TMavaTableRow row;
  double moment = 0.0;
  if (Interpolate(0, 0.0, MaxLevel() - 1e-5, row)) CentreOf(row, Centre, moment);
}

// --- the model's imported tables -----------------------------------------------------

TMavaTabulatedHydrostatics::TMavaTabulatedHydrostatics(TTavren* AModel) : Model(AModel) {}

void TMavaTabulatedHydrostatics::Clear() {
  HydrostaticsTables.Clear();
  CrosscurvesTables.Clear();
  TankTables.Clear();
}

bool TMavaTabulatedHydrostatics::HasData() const {
  return HydrostaticsTables.TableCount() + CrosscurvesTables.TableCount() + TankTables.TableCount() > 0;
}

// The sets follow each other without markers, so a set is read only if the one before it ended
// cleanly. Clearing first leaves the tank tables empty for records before version 222.
void TMavaTabulatedHydrostatics::LoadBinary(TMavaFileBuffer& Buffer) {
  Clear();
  HydrostaticsTables.LoadBinary(Buffer);
  if (!Buffer.ReadError) CrosscurvesTables.LoadBinary(Buffer);
  if (!Buffer.ReadError && Buffer.Version >= DescribedTablesFrom) TankTables.LoadBinary(Buffer);
}

// The order of the sets and the version test must mirror LoadBinary. Saving to a version before
// 222 leaves the tank tables out.
void TMavaTabulatedHydrostatics::SaveBinary(TMavaFileBuffer& Buffer) const {
  HydrostaticsTables.SaveBinary(Buffer);
  CrosscurvesTables.SaveBinary(Buffer);
  if (Buffer.Version >= DescribedTablesFrom) TankTables.SaveBinary(Buffer);
}

// The caller owns the result. The three sets have it as their owner and reach the model through
// it, so they must not outlive it.
std::unique_ptr<IMavaLoadicatorRecordPart> CreateImportedTables(TTavren* Model) {
  return std::make_unique<TMavaTabulatedHydrostatics>(Model);
}
