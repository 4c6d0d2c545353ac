#include "model/MavaWaveSettings.h"

#include <cmath>
#include <numbers>

#include "foundation/MavaFileBuffer.h"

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
    case Trochoidal:
      return WaveHeight / 2.0 * std::cos((X + WaveHeight * std::sin(theta) - CrestPosition) * k);
    default:
      return 0.0;
  }
}

void TMavaWaveSettings::Scale(const T3DCoordinate& Factors) {
  CrestPosition *= Factors.X;
  WaveLength *= Factors.X;
  WaveHeight *= Factors.Z;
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
