#pragma once
// Tables of hydrostatic data that come from outside the program (an approved
// stability booklet, a yard's tank capacity tables): hydrostatic tables per
// trim, cross-curve tables per trim and capacity tables of tanks.
//
// A set (TMavaTableSet) holds the tables and the kind of every column, which
// all its tables share. Column 0 is the key the tables are looked up by;
// lookups between two tables blend linearly in trim.
//
// Order: lookups need a key column that ascends and tables ordered by trim.
// Both are brought about whenever tables come in, on import (SortTables, the
// importer's last step) and when read from a file; a set that had to be put
// in order says so once. A lookup that still meets a column that does not
// ascend (a lookup by another column than the key) fails with a message
// instead of guessing a row.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/MavaInputRanges.h"
#include "model/MavaLoadicatorData.h"

class TMavaFileBuffer;
class TReportLines;
class TMavaCalculationProgress;
class TTavren;
class TMavaTableSet;
class TMavaTabulatedHydrostatics;

// The kind of a column, one byte in the file. Any byte is kept as read; an
// unknown one is named as a draft.
enum TMavaTableParameterType : std::uint8_t {
  PtDraughtMoulded,
  PtVolume,
  PtDisplFW,
  PtDisplacement,
  PtLCB,
  PtTCB,
  PtVCB,
  PtKMt,
  PtKMl,
  PtAw,
  PtLCF,
  PtTPCM,
  PtMCT,
  PtKNSinPhi,
  PtDescription,
  PtLevel,
  PtFSM,
  PtMaxFSM,
  PtLCG,
  PtTCG,
  PtVCG,
  PtVolumeMoulded,
  PtDraughtKeel,
};

// The column name reports show (translated).
std::string TableParameterName(TMavaTableParameterType Kind);

using TMavaTableRow = std::vector<double>;

// One table: rows of ColumnCount values for one trim.
class TMavaTabulatedData {
public:
  explicit TMavaTabulatedData(TMavaTableSet* Owner) : FOwner(Owner) {}
  virtual ~TMavaTabulatedData() = default;
  TMavaTabulatedData(const TMavaTabulatedData&) = delete;
  TMavaTabulatedData& operator=(const TMavaTabulatedData&) = delete;

  TMavaTableSet* Owner() const { return FOwner; }
  // For tank tables the name of the tank the table belongs to.
  std::string Description;
  double Trim = 0.0;

  int ColumnCount() const { return FColumnCount; }
  int RowCount() const { return static_cast<int>(FRows.size()); }
  // 0 outside the table.
  double GetValue(int Column, int Row) const;
  // Nothing outside the table.
  void SetValue(int Column, int Row, double Value);
  const TMavaTableRow* GetRow(int Row) const;

  virtual bool IsTankTable() const;
  // N must equal the owner's number of column types; otherwise the table is
  // left as it is, the user is told "Number of columns doesn't match
  // header" and the result is false.
  virtual bool SetColumnCount(int N);
  // New rows get ColumnCount zeros.
  virtual void SetRowCount(int N);
  // Trim, the column count, the row count and every value (not Description).
  virtual void Assign(const TMavaTabulatedData& Source);
  // InterpolateRow on column 0.
  virtual bool InterpolateKey(double Key, TMavaTableRow& Row, std::string* Message = nullptr) const;
  // The plain table report: title, trim, column names, one line per row.
  virtual void Report(TReportLines& Lines) const;
  // Ascending by the column (stable, so equal keys keep their order);
  // nothing for a column outside the table.
  virtual void SortByColumn(int Column);

  // The row at Key of Column, every column interpolated linearly between
  // the two rows that enclose the key. False (Row all zeros) with fewer than
  // two rows, for a key outside the column's first and last values, and for
  // a column that does not ascend (then Message, when given, says why).
  bool InterpolateRow(int Column, double Key, TMavaTableRow& Row, std::string* Message = nullptr) const;
  // Every value of the column is at least the one before it (true for a
  // column outside the table).
  bool IsAscending(int Column) const;

  // Reading clears the table and sizes the rows as stored, without the
  // column check; counts the bytes left cannot hold are a read error.
  void LoadBinary(TMavaFileBuffer& Buffer);
  void SaveBinary(TMavaFileBuffer& Buffer) const;

private:
  void Resize(int Columns, int Rows);

  TMavaTableSet* FOwner;
  int FColumnCount = 0;
  std::vector<TMavaTableRow> FRows;
};

// The class tank tables use; no fields of its own.
class TMavaTankTable final : public TMavaTabulatedData {
public:
  using TMavaTabulatedData::TMavaTabulatedData;
};

class TMavaTableSet {
public:
  // Owner is nil for the tank tables of a tank (whose creator sets Model).
  explicit TMavaTableSet(TMavaTabulatedHydrostatics* Owner = nullptr) : FOwner(Owner) {}
  virtual ~TMavaTableSet();
  TMavaTableSet(const TMavaTableSet&) = delete;
  TMavaTableSet& operator=(const TMavaTableSet&) = delete;

  TMavaTabulatedHydrostatics* Owner() const { return FOwner; }
  TTavren* Model = nullptr;
  // The owner's model when there is an owner, else Model.
  TTavren* GetModel() const;

  int TableCount() const { return static_cast<int>(FTables.size()); }
  // nil outside the range.
  TMavaTabulatedData* GetTable(int Index) const;
  int ColumnCount() const { return static_cast<int>(FColumnTypes.size()); }
  const std::vector<TMavaTableParameterType>& ColumnTypes() const { return FColumnTypes; }
  // -1 when no column has that kind.
  int IndexOfColumnType(TMavaTableParameterType Kind) const;

  // The row at Key of Column at trim t: the tables at the two trims that
  // enclose t are looked up and their rows blended linearly in trim; a trim
  // within 1e-5 of the lowest uses that table alone. False outside the
  // trims, outside a table's keys, or for a column that does not ascend.
  bool Interpolate(int Column, double Trim, double Key, TMavaTableRow& Row, std::string* Message = nullptr) const;
  // False when no column has that kind.
  bool InterpolateByType(TMavaTableParameterType Kind, double Trim, double Key, TMavaTableRow& Row,
                         std::string* Message = nullptr) const;
  // The column's values in every row of the first table whose trim is within
  // 1e-5 of Trim; empty when no table has that trim.
  std::vector<double> ColumnAtTrim(int Column, double Trim) const;

  // The kind of the first column, 0 without columns.
  virtual TMavaTableParameterType KeyType() const;
  virtual std::string GetTitle() const;
  virtual void Assign(const TMavaTableSet& Source);
  // Interpolate on column 0.
  virtual bool InterpolateKey(double Trim, double Key, TMavaTableRow& Row, std::string* Message = nullptr) const;
  virtual void Clear();
  std::string ColumnName(int Index) const;
  // The comparison with the program's own calculation belongs to the
  // descendants; the base writes nothing.
  virtual void CompareReport(bool /*Percentages*/) {}
  // A new table of the set's class with the set's column count, appended.
  virtual TMavaTabulatedData* AddTable();
  void SetColumnTypes(const std::vector<TMavaTableParameterType>& Types);
  // Puts the tables in order for lookups: every table whose key column does
  // not ascend is sorted by it, and the tables by trim. When anything had
  // to be moved the user is told once (Tell) and the result is true.
  virtual bool SortTables(bool Tell = true);

  // Reading starts with Clear and ends with SortTables (telling the user
  // only when the buffer shows read errors and the record was whole; a
  // damaged record is sorted silently).
  virtual void LoadBinary(TMavaFileBuffer& Buffer);
  virtual void SaveBinary(TMavaFileBuffer& Buffer) const;

  // The plain report of every table.
  void Report(TReportLines& Lines) const;

protected:
  virtual std::unique_ptr<TMavaTabulatedData> NewTable();

private:
  TMavaTabulatedHydrostatics* FOwner;
  std::vector<std::unique_ptr<TMavaTabulatedData>> FTables;
  std::vector<TMavaTableParameterType> FColumnTypes;
};

class TMavaHydrostaticsTables final : public TMavaTableSet {
public:
  using TMavaTableSet::TMavaTableSet;
  std::string GetTitle() const override;
  // Each imported row against the calculation at its draft and the table's
  // trim (MavaImportedTablesCompare.cpp); shown as a report.
  void CompareReport(bool Percentages) override;
  // The same tables appended to Lines; false when nothing was compared
  // (model check failed, no key column). Progress (optional) is stepped per
  // row, and a Cancel keeps the rows done.
  bool CompareLines(bool Percentages, TReportLines& Lines, TMavaCalculationProgress* Progress = nullptr);
};

class TMavaCrosscurvesTables final : public TMavaTableSet {
public:
  using TMavaTableSet::TMavaTableSet;
  // Its Heels range gives the heel of each KN column.
  TMavaCrosscurvesInputData InputData;
  std::string GetTitle() const override;
  void Assign(const TMavaTableSet& Source) override;
  void Clear() override;
  TMavaInputRange GetHeels() const { return InputData.Heels; }
  // The KN columns against the stability curve at each row's draft, the
  // columns belonging to the last heels of the range.
  void CompareReport(bool Percentages) override;
  bool CompareLines(bool Percentages, TReportLines& Lines, TMavaCalculationProgress* Progress = nullptr);
  // The table-set record, then the heels (before version 222 the range in
  // its old layout, from it the whole input record).
  void LoadBinary(TMavaFileBuffer& Buffer) override;
  void SaveBinary(TMavaFileBuffer& Buffer) const override;
};

class TMavaTankTables final : public TMavaTableSet {
public:
  using TMavaTableSet::TMavaTableSet;
  std::string GetTitle() const override;

  // The last level of the trim-0 table (0 when there is none).
  double MaxLevel() const;
  // The largest free-surface moment of the trim-0 table; 0 without such a
  // column or rows.
  double MaxFreeSurfaceMoment() const;
  // The volume at trim 0 just below the highest level.
  double FullVolume() const;
  // By the level column at the trim; all outputs zero when not found.
  bool LookupAt(double Level, double Trim, double& Volume, T3DCoordinate& Centre, double& FreeSurfaceMoment) const;
  // By the volume column at trim 0; outputs zero when not found.
  bool LookupRow(double Volume, T3DCoordinate& Centre, double& FreeSurfaceMoment) const;
  // The centre of the full tank at trim 0; zero when not found.
  void Centroid(T3DCoordinate& Centre) const;
  // Every used, buoyant tank of the model's list against the table whose
  // description is nearest its name (one edit at most).
  void CompareReport(bool Percentages) override;
  bool CompareLines(bool Percentages, TReportLines& Lines);

protected:
  std::unique_ptr<TMavaTabulatedData> NewTable() override;

private:
  void CentreOf(const TMavaTableRow& Row, T3DCoordinate& Centre, double& FreeSurfaceMoment) const;
};

// The model's imported tables, kept by the loading-computer data.
class TMavaTabulatedHydrostatics final : public IMavaLoadicatorRecordPart {
public:
  explicit TMavaTabulatedHydrostatics(TTavren* AModel = nullptr);
  TTavren* Model;
  TMavaHydrostaticsTables HydrostaticsTables{this};
  TMavaCrosscurvesTables CrosscurvesTables{this};
  TMavaTankTables TankTables{this};

  void Clear() override;
  // At least one table in the three sets.
  bool HasData() const override;
  // The hydrostatic and cross-curve sets, from version 222 the tank tables.
  void LoadBinary(TMavaFileBuffer& Buffer) override;
  void SaveBinary(TMavaFileBuffer& Buffer) const override;
};
