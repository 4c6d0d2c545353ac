#include "model/MavaEnvelopes.h"

#include <algorithm>
#include <cmath>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"

namespace {
constexpr std::uint16_t NewKindsFromVersion = Fv622;      // 192: kinds stored as they are
constexpr std::uint16_t EightOldKindsFromVersion = Fv425;  // 115: old numbers above 7
constexpr std::uint16_t ForceUnitsBelowVersion = Fv1300;  // 308: values stored times 9.81
constexpr std::uint16_t Kinds15To19FromVersion = Fv1616;  // 366
constexpr std::uint16_t Kinds20To24FromVersion = Fv1631;  // 373
constexpr double OldForceFactor = 9.81;
static_assert(NewKindsFromVersion == 192 && EightOldKindsFromVersion == 115 && ForceUnitsBelowVersion == 308 &&
              Kinds15To19FromVersion == 366 && Kinds20To24FromVersion == 373);
}  // namespace

void TMavaEnvelope::SetCapacity(std::int32_t N) {
  N = std::max(N, 0);
  Points.resize(static_cast<size_t>(N));
  if (Count > N) Count = N;
}

void TMavaEnvelope::Assign(const TMavaEnvelope& Source) {
  if (&Source == this) return;
  FKind = Source.FKind;
  Count = std::clamp(Source.Count, 0, Source.Capacity());
  SetCapacity(Count);
  std::copy_n(Source.Points.begin(), Count, Points.begin());
}

int TMavaEnvelope::OldKindNumber(std::uint8_t Kind, int Version) {
  int old;
  switch (Kind) {
    case 1: old = 0; break;
    case 3: old = 1; break;
    case 4: old = 2; break;
    case 5: old = 3; break;
    case 6: old = 4; break;
    case 7: old = 5; break;
    case 9: old = 6; break;
    case 10: old = 7; break;
    case 11: old = 8; break;
    default: return -1;
  }
  // Before 115 the old numbers ended at 7.
  if (Version < EightOldKindsFromVersion && old > 7) return -1;
  return old;
}

std::uint8_t TMavaEnvelope::KindFromOldNumber(std::int32_t Old) {
  static const std::uint8_t Kinds[9] = {1, 3, 4, 5, 6, 7, 9, 10, 11};
  if (Old >= 0 && Old <= 8) return Kinds[Old];
  return static_cast<std::uint8_t>(Old);
}

bool TMavaEnvelope::SupportedByFileVersion(int Version) const {
  const std::uint8_t Kind = FKind;
  if (Kind == 0 || Kind == 2 || Kind == 9) return Version >= NewKindsFromVersion;
  if (Kind >= 15 && Kind <= 19) return Version >= Kinds15To19FromVersion;
  if (Kind >= 20 && Kind <= 24) return Version >= Kinds20To24FromVersion;
  // Below 192 a kind is stored by its old number; one without such a number
  // would come back as another kind, so the old version cannot hold it.
  if (Version < NewKindsFromVersion) return OldKindNumber(Kind, Version) >= 0;
  return true;
}

void TMavaEnvelope::Clear() {
  SetCapacity(0);
  Count = 0;
  FKind = 0;
}

void TMavaEnvelope::LoadBinary(TMavaFileBuffer& Source) {
  Clear();
  const std::uint16_t v = Source.Version;
  std::int32_t kind = 0, n = 0;
  Source.LoadInteger(kind);
  Source.LoadInteger(n);
  if (Source.ReadError) return;
  // The kind is a byte in memory: anything else is a damaged record.
  if (kind < 0 || kind > 255) {
    Source.FailRead();
    return;
  }
  const int floatSize = Source.SinglePrecision ? 4 : 8;
  if (n != 0 && !Source.CheckCount(n, 2 * floatSize)) return;
  FKind = v < NewKindsFromVersion ? KindFromOldNumber(kind) : static_cast<std::uint8_t>(kind);
  SetCapacity(n);
  Count = n;
  for (T2DCoordinate& p : Points) {
    Source.LoadFloat(p.X);
    Source.LoadFloat(p.Y);
    if (v < ForceUnitsBelowVersion) p.Y /= OldForceFactor;
  }
}

void TMavaEnvelope::SaveBinary(TMavaFileBuffer& Destination) const {
  const std::uint16_t v = Destination.Version;
  std::int32_t kind = FKind;
  // A caller that asks for a kind the version cannot hold gets old number 0
  // (SupportedByFileVersion keeps such envelopes out of the file).
  if (v < NewKindsFromVersion) kind = std::max(OldKindNumber(FKind, v), 0);
  Destination.AddInteger(kind);
  const std::int32_t n = std::clamp(Count, 0, Capacity());
  Destination.AddInteger(n);
  for (std::int32_t i = 0; i < n; ++i) {
    Destination.AddFloat(Points[i].X);
    Destination.AddFloat(v < ForceUnitsBelowVersion ? Points[i].Y * OldForceFactor : Points[i].Y);
  }
}

void TMavaEnvelope::SetFromValue(double Value, int AKind, double Lpp) {
  Clear();
  FKind = AKind >= 0 && AKind <= 255 ? static_cast<std::uint8_t>(AKind) : 0;
  const double v = std::fabs(Value);
  SetCapacity(4);
  Count = 4;
  Points[0] = {0.0, 0.2 * v};
  Points[1] = {0.3 * Lpp, v};
  Points[2] = {0.7 * Lpp, v};
  Points[3] = {Lpp, 0.2 * v};
}
