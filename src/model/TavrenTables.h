#pragma once
// Ship identification records: small tables of three-cell rows (by default
// the ship's name, signal letters, IMO and MMSI numbers, port of registry,
// owner, builder, yard number). The project settings keep a list of them
// with one active record.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TMavaFileBuffer;
class TReportLines;
class TTavrenData;
class TTavrenProjects;

struct TTavrenDataCell {
  std::string Text;
  std::uint8_t Alignment = 0;  // 0 none, 1 right, 2 center
  bool Bold = false;
  bool Italic = false;
};

class TTavrenDataParameter {
public:
  explicit TTavrenDataParameter(TTavrenData* Owner) : FOwner(Owner) {}
  TTavrenData* Owner() const { return FOwner; }
  std::array<TTavrenDataCell, 3> Cells{};

private:
  TTavrenData* FOwner;
};

class TTavrenData {
public:
  explicit TTavrenData(TTavrenProjects* Owner);
  TTavrenProjects* Owner() const { return FOwner; }
  std::string Name;

  // Frees every row, empties Name and adds the nine default rows.
  void Clear();
  int Count() const { return static_cast<int>(FParameters.size()); }
  // nil outside 0 .. Count - 1.
  TTavrenDataParameter* GetParameter(int Index) const;
  TTavrenDataParameter* AddParameter(const std::string& Text1, const std::string& Text2, const std::string& Text3);
  // Only a record without rows is empty.
  bool IsEmpty() const { return FParameters.empty(); }
  // The record as a report table of width 70%, one row per parameter, under
  // a header of Level (1..6) holding Title when one is given; nothing for an
  // empty record. Every text is escaped. Defined with the report writer
  // (reports/TavrenTablesReport.cpp).
  void ToReport(TReportLines& Lines, const std::string& Title, int Level) const;

  // Reading replaces every row; a row count the remaining bytes cannot
  // hold is a read error.
  void LoadBinary(TMavaFileBuffer& Buffer, int Version);
  void SaveBinary(TMavaFileBuffer& Buffer, int Version) const;

private:
  TTavrenProjects* FOwner;
  std::vector<std::unique_ptr<TTavrenDataParameter>> FParameters;
};

class TTavrenProjects {
public:
  TTavrenProjects() { Clear(); }
  // Called when the active record changes (the model marks itself modified).
  std::function<void()> OnModified;

  // Frees every record, then adds one new active record.
  void Clear();
  int Count() const { return static_cast<int>(FItems.size()); }
  TTavrenData* Item(int Index) const;
  int ActiveIndex() const { return FActiveIndex; }
  TTavrenData* AddNew();
  void SetActive(const TTavrenData* Record);
  // Clamped to -1 .. Count - 1; a change is stored and reported.
  void SetActiveIndex(int Index);

  // Before version 264 one record; from it the count, the records and the
  // active index. A count the remaining bytes cannot hold is a read error.
  void LoadBinary(TMavaFileBuffer& Buffer, int Version);
  void SaveBinary(TMavaFileBuffer& Buffer, int Version);

private:
  std::vector<std::unique_ptr<TTavrenData>> FItems;
  std::int32_t FActiveIndex = -1;
};
