/*
 * Reads and writes sensors and their optional signal record, loading and saving the same fields in
 * the same order. A sensor is cleared first, then a stored flag tells whether a signal record
 * follows.
 */
#include "model/MavaSensorUnit.h"

#include "foundation/MavaFileBuffer.h"

void TMavaSensorDataRecord::LoadBinary(TMavaFileBuffer& Buffer, int Version) {
  Init();
  Buffer.LoadSmallInt(DataNumber);
  Buffer.LoadByte(DataKind);
  // The kind just read decides whether values follow: for kind 5 the record ends here and the
  // values keep their Init defaults.
  if (!HasValues()) return;
  for (double* v : {&DataValue1, &DataValue2, &DataValue3, &DataValue4}) Buffer.LoadFloat(*v);
  if (Version >= 182) Buffer.LoadFloat(DataValue5);
}

void TMavaSensorDataRecord::SaveBinary(TMavaFileBuffer& Buffer, int Version) const {
  Buffer.AddSmallInt(DataNumber);
  Buffer.AddByte(DataKind);
  if (!HasValues()) return;
  for (double v : {DataValue1, DataValue2, DataValue3, DataValue4}) Buffer.AddFloat(v);
  if (Version >= 182) Buffer.AddFloat(DataValue5);
}

void TMavaSensorObject::Clear() {
  SensorKind = 0;
  Name.clear();
  Data.reset();
  Position = T3DCoordinate{};
}

void TMavaSensorObject::LoadBinary(TMavaFileBuffer& Buffer, int Version) {
  Clear();
  Buffer.LoadByte(SensorKind);
  Buffer.LoadString(Name);
  Buffer.LoadCoordinate(Position);
  bool hasData = false;
  Buffer.LoadBoolean(hasData);
  // A failed read leaves the sensor without a record, whatever the flag holds.
  if (hasData && !Buffer.ReadError) {
    Data = std::make_unique<TMavaSensorDataRecord>();
    Data->LoadBinary(Buffer, Version);
  }
}

void TMavaSensorObject::SaveBinary(TMavaFileBuffer& Buffer, int Version) const {
  Buffer.AddByte(SensorKind);
  Buffer.AddString(Name);
  Buffer.AddCoordinate(Position);
  Buffer.AddBoolean(Data != nullptr);
  if (Data) Data->SaveBinary(Buffer, Version);
}
