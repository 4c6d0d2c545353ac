/*
 * Loads and saves two settings records field by field. Loading resets the record first, so fields
 * that the given version lacks keep their defaults. Saving must test the same version limits in
 * the same order as loading, or later fields are read from the wrong place.
 */
#include "model/MavaSettingsRecords.h"

#include "foundation/MavaFileBuffer.h"

void TMavaSkeletonSettings::LoadBinary(TMavaFileBuffer& Buffer, int Version) {
  Init();
  Buffer.LoadInteger(SkeletonNumber1);
  Buffer.LoadInteger(SkeletonNumber2);
  Buffer.LoadBoolean(SkeletonFlag1);
  Buffer.LoadBoolean(SkeletonFlag3);
  Buffer.LoadBoolean(SkeletonFlag2);
  Buffer.LoadBoolean(SkeletonFlag4);
  if (Version >= 217) Buffer.LoadBoolean(SkeletonFlag5);
}

void TMavaSkeletonSettings::SaveBinary(TMavaFileBuffer& Buffer, int Version) const {
  Buffer.AddInteger(SkeletonNumber1);
  Buffer.AddInteger(SkeletonNumber2);
  Buffer.AddBoolean(SkeletonFlag1);
  Buffer.AddBoolean(SkeletonFlag3);
  Buffer.AddBoolean(SkeletonFlag2);
  Buffer.AddBoolean(SkeletonFlag4);
  if (Version >= 217) Buffer.AddBoolean(SkeletonFlag5);
}

void TMavaReportOptions::LoadBinary(TMavaFileBuffer& Buffer, int Version) {
  Init();
  Buffer.LoadBoolean(ReportFlag1);
  Buffer.LoadBoolean(ReportFlag2);
  // Version 200 holds flags 1, 2 and 4, the value and modes 1 and 2; flag 3 and mode 3 stay at
  // their defaults.
  if (Version >= 179) {
    Buffer.LoadBoolean(ReportFlag4);
    Buffer.LoadFloat(ReportValue);
    Buffer.LoadByte(ReportMode1);
  }
  if (Version >= 181) Buffer.LoadByte(ReportMode2);
  if (Version >= 216)
    Buffer.LoadBoolean(ReportFlag5);
  else if (Version >= 181)
    ReportFlag5 = false;
  if (Version >= 252) Buffer.LoadBoolean(ReportFlag3);
  if (Version >= 261) Buffer.LoadByte(ReportMode3);
}

void TMavaReportOptions::SaveBinary(TMavaFileBuffer& Buffer, int Version) const {
  Buffer.AddBoolean(ReportFlag1);
  Buffer.AddBoolean(ReportFlag2);
  if (Version >= 179) {
    Buffer.AddBoolean(ReportFlag4);
    Buffer.AddFloat(ReportValue);
    Buffer.AddByte(ReportMode1);
  }
  if (Version >= 181) Buffer.AddByte(ReportMode2);
  // Saving as version 200 drops this flag, and reading the result gives false even if it was true.
  if (Version >= 216) Buffer.AddBoolean(ReportFlag5);
  if (Version >= 252) Buffer.AddBoolean(ReportFlag3);
  if (Version >= 261) Buffer.AddByte(ReportMode3);
}
