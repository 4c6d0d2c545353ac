#include "model/MavaWaveSettings.h"

#include <cmath>
#include <numbers>

#include "foundation/MavaFileBuffer.h"
#include "model/MavaHydrostaticCalcInterface.h"

namespace {

// The phase t of the trochoid at the reduced position M (in radians of the
// wave): t - E sin t = M, with E = orbit radius / (length / 2 pi). For a
// wave that can exist (|E| < 1) the left side grows with t and the root is
// unique; otherwise one root is taken. The root lies within |E| of M, so a
// Newton step kept inside that bracket always converges.
double TrochoidPhase(double M, double E) {
  double Lo = M - std::fabs(E), Hi = M + std::fabs(E);
  double T = M + E * std::sin(M);
  if (!(T >= Lo && T <= Hi)) T = M;
  for (int i = 0; i < 100 && Hi - Lo > 1e-15 * (1.0 + std::fabs(M)); ++i) {
    const double F = T - E * std::sin(T) - M;
    if (F == 0.0) break;
    if (F < 0.0)
      Lo = T;
    else
      Hi = T;
    const double D = 1.0 - E * std::cos(T);
    double Next = D > 0.0 ? T - F / D : 0.5 * (Lo + Hi);
    if (!(Next > Lo && Next < Hi)) Next = 0.5 * (Lo + Hi);
    const bool Settled = std::fabs(Next - T) <= 1e-15 * (1.0 + std::fabs(T));
    T = Next;
    if (Settled) break;
  }
  return T;
}

}  // namespace

void TMavaWaveSettings::Clear() {
  Active = false;
  CrestPosition = 0.0;
  WaveLength = 5.0;
  WaveHeight = 1.0;
  Profile = Sinusoid;
}

void TMavaWaveSettings::Assign(const TMavaWaveSettings& Source) {
  Active = Source.Active;
  CrestPosition = Source.CrestPosition;
  WaveLength = Source.WaveLength;
  WaveHeight = Source.WaveHeight;
  Profile = Source.Profile;
}

bool TMavaWaveSettings::IsValid() const {
  return Active && std::fabs(WaveLength) > 1e-4 && std::fabs(WaveHeight) > 1e-4;
}

double TMavaWaveSettings::ElevationAt(double X) const {
  if (!(std::fabs(WaveLength) >= 1e-8)) return 0.0;
  const double k = 2.0 * std::numbers::pi / WaveLength;
  const double theta = (X - CrestPosition) * k;
  switch (Profile) {
    case Sinusoid:
      return WaveHeight / 2.0 * std::cos(theta);
    case Trochoidal: {
      // Whole wave lengths first, so that the phase keeps its digits far
      // from the crest.
      const double M = theta - 2.0 * std::numbers::pi * std::nearbyint(theta / (2.0 * std::numbers::pi));
      return WaveHeight / 2.0 * std::cos(TrochoidPhase(M, WaveHeight / 2.0 * k));
    }
    default:
      return 0.0;
  }
}

void TMavaWaveSettings::Scale(const T3DCoordinate& Factors) {
  CrestPosition *= Factors.X;
  WaveLength *= Factors.X;
  WaveHeight *= Factors.Z;
}

void TMavaWaveSettings::WaveBounds(const T3DCoordinate& Normal, T3DCoordinate& Min, T3DCoordinate& Max) const {
  if (HydrostaticCalc && IsValid()) HydrostaticCalc->WaveBounds(Normal, Min, Max);
}

void TMavaWaveSettings::TransformPoint(T3DCoordinate& Result, const T3DCoordinate& P,
                                       const T3DCoordinate& Direction) const {
  if (HydrostaticCalc && IsValid())
    Result = HydrostaticCalc->WaveOffset(P, Direction);
  else
    Result = {};
}

bool TMavaWaveSettings::CrestAndLength(double& Crest, double& Length) const {
  Crest = CrestPosition;
  Length = WaveLength;
  return HydrostaticCalc && IsValid();
}

void TMavaWaveSettings::WaveTransform(const T3DCoordinate& Normal, T3DCoordinate& P1, T3DCoordinate& P2,
                                      T3DCoordinate& P3, T3DCoordinate& O1, T3DCoordinate& O2,
                                      T3DCoordinate& O3) const {
  if (HydrostaticCalc && IsValid()) {
    HydrostaticCalc->WaveTransform(Normal, P1, P2, P3, O1, O2, O3);
  } else {
    O1 = O2 = O3 = T3DCoordinate{};
  }
}

void TMavaWaveSettings::LoadBinary(TMavaFileBuffer& Buffer) {
  Buffer.LoadBoolean(Active);
  Buffer.LoadFloat(CrestPosition);
  Buffer.LoadFloat(WaveLength);
  Buffer.LoadFloat(WaveHeight);
  if (Buffer.Version <= 116) WaveHeight *= 2.0;
  std::int32_t profile = 0;
  Buffer.LoadInteger(profile);
  Profile = static_cast<std::uint8_t>(profile & 0xFF);
}

void TMavaWaveSettings::SaveBinary(TMavaFileBuffer& Buffer) const {
  Buffer.AddBoolean(Active);
  Buffer.AddFloat(CrestPosition);
  Buffer.AddFloat(WaveLength);
  Buffer.AddFloat(Buffer.Version <= 116 ? WaveHeight / 2.0 : WaveHeight);
  Buffer.AddInteger(Profile);
}
