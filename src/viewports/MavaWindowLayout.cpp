#include "viewports/MavaWindowLayout.h"

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"

std::int64_t MinimumWindowRecordSize(const TMavaFileBuffer& Buffer) {
  const std::int64_t f = Buffer.SinglePrecision ? 4 : 8;
  // Place: state and four fractions. Settings: two corners, view, angle,
  // elevation, mode, pan x and y, zoom; the light count and the axis flag
  // with its reserved integer where the version has them.
  std::int64_t Size = 4 + 4 * f;
  Size += 6 * f + 4 + 2 * f + 4 + 4 + 4 + f;
  if (Buffer.Version >= Fv323) Size += 4;
  if (Buffer.Version >= Fv381) Size += 1 + 4;
  return Size;
}

bool ReadWindowLayout(TMavaFileBuffer& Buffer, std::vector<TMavaWindowLayoutRecord>& Records) {
  Records.clear();
  std::int32_t N = 0;
  Buffer.LoadInteger(N);
  if (Buffer.ReadError) return false;
  if (N > MaxLayoutWindows) {
    Buffer.FailRead();
    return false;
  }
  if (!Buffer.CheckCount(N, MinimumWindowRecordSize(Buffer))) return false;
  Records.resize(static_cast<std::size_t>(N));
  for (TMavaWindowLayoutRecord& R : Records) {
    ReadStoredPlace(Buffer, R.Place);
    R.Settings.LoadBinary(Buffer);
    if (Buffer.ReadError) break;
  }
  if (Buffer.ReadError) {
    Records.clear();
    return false;
  }
  return true;
}

void WriteWindowLayout(TMavaFileBuffer& Buffer, const std::vector<TMavaWindowLayoutRecord>& Records) {
  Buffer.AddInteger(static_cast<std::int32_t>(Records.size()));
  for (const TMavaWindowLayoutRecord& R : Records) {
    WriteStoredPlace(Buffer, R.Place);
    R.Settings.SaveBinary(Buffer);
  }
}

int WindowLayoutPosition(int Index, int Count) { return Index < Count - 1 ? Index + 1 : 0; }
