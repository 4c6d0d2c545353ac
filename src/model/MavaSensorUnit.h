#pragma once
// Sensors: a named sensor at a position of the model (the project settings
// keep a list) and the signal data record that a sensor, a draught mark or a
// sounding device may carry. The modules that embed them decide what the
// values mean; this unit fixes fields, defaults and records.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/MavaBaseUnit.h"

class TMavaFileBuffer;

struct TMavaSensorDataRecord {
  std::int16_t DataNumber = 0;
  std::uint8_t DataKind = 0;
  double DataValue1 = 6000.0;
  double DataValue2 = 0.0;
  double DataValue3 = 30000.0;
  double DataValue4 = 1.0;
  double DataValue5 = 0.0;

  void Init() { *this = TMavaSensorDataRecord{}; }
  void Assign(const TMavaSensorDataRecord& Source) { *this = Source; }
  // Only the kinds 0 to 3 and 7 carry the values.
  bool HasValues() const { return DataKind <= 3 || DataKind == 7; }
  void LoadBinary(TMavaFileBuffer& Buffer, int Version);
  void SaveBinary(TMavaFileBuffer& Buffer, int Version) const;
};

class TMavaSensorObject {
public:
  TMavaSensorObject() { Clear(); }
  std::string Name;
  std::unique_ptr<TMavaSensorDataRecord> Data;  // optional
  std::uint8_t SensorKind = 0;
  T3DCoordinate Position{};

  void Clear();
  void LoadBinary(TMavaFileBuffer& Buffer, int Version);
  void SaveBinary(TMavaFileBuffer& Buffer, int Version) const;
};
