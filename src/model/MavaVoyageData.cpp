/*
 * Holds the reset and the binary record of the voyage values. LoadBinary and SaveBinary must keep
 * the same field order and version limits, because the record carries no field names.
 */
#include "model/MavaVoyageData.h"

#include <QDateTime>

#include "foundation/MavaFileBuffer.h"

double LocalNowAsDateTime() {
  const QDateTime now = QDateTime::currentDateTime();
  const double localMs =
      static_cast<double>(now.toMSecsSinceEpoch()) + 1000.0 * static_cast<double>(now.offsetFromUtc());
  // 25569 is the number of days from 1899-12-30 to 1970-01-01, so noon on 1970-01-01 local time
  // gives 25569.5.
  return localMs / 86400000.0 + 25569.0;
}

void TMavaKestrumVoyageData::Clear() {
  Text1.clear();
  Text2.clear();
  Text3.clear();
  Text4.clear();
  Text5.clear();
  Text6.clear();
  Date1 = LocalNowAsDateTime();
  Date2 = 0.0;
  Date3 = 0.0;
}

void TMavaKestrumVoyageData::LoadBinary(TMavaFileBuffer& Buffer, int Version) {
  Buffer.LoadString(Text1);
  Buffer.LoadDateTime(Date1);
  Buffer.LoadString(Text2);
  Buffer.LoadString(Text3);
  Buffer.LoadDateTime(Date2);
  Buffer.LoadDateTime(Date3);
  // Texts that the version lacks keep their present value, as nothing is cleared here.
  if (Version >= 208) Buffer.LoadString(Text4);
  if (Version >= 251) {
    Buffer.LoadString(Text5);
    Buffer.LoadString(Text6);
  }
}

void TMavaKestrumVoyageData::SaveBinary(TMavaFileBuffer& Buffer, int Version) const {
  Buffer.AddString(Text1);
  Buffer.AddDateTime(Date1);
  Buffer.AddString(Text2);
  Buffer.AddString(Text3);
  Buffer.AddDateTime(Date2);
  Buffer.AddDateTime(Date3);
  if (Version >= 208) Buffer.AddString(Text4);
  if (Version >= 251) {
    Buffer.AddString(Text5);
    Buffer.AddString(Text6);
  }
}
