#pragma once
// TMavaWaveSettings: a longitudinal wave for calculations in waves (active
// flag, crest position, length, height, profile). The project settings own
// the project's wave; every hydrostatic calculation owns a copy attached to
// it. This unit holds the record, its elevation and its transformation with
// the model; offsetting geometry by the wave belongs to the calculation.
#include <cstdint>

#include "foundation/MavaBaseUnit.h"

class TMavaFileBuffer;

class TMavaWaveSettings {
public:
  enum : std::uint8_t { Sinusoid = 0, Trochoidal = 1 };

  bool Active = false;
  double CrestPosition = 0.0;
  double WaveLength = 5.0;
  double WaveHeight = 1.0;  // trough to crest
  std::uint8_t Profile = Sinusoid;

  void Clear() { *this = TMavaWaveSettings{}; }
  // Active, with a length and a height above 1e-4.
  bool IsValid() const;
  void Assign(const TMavaWaveSettings& Source) { *this = Source; }
  // Height of the surface above its mean level at x; 0 for a length below
  // 1e-8 and for an unknown profile.
  double ElevationAt(double X) const;
  // Crest and length by the x factor, height by the z factor.
  void Scale(const T3DCoordinate& Factors);
  void Move(const T3DCoordinate& Offset) { CrestPosition += Offset.X; }

  // The record at the buffer's Version; files up to version 116 hold the
  // amplitude (half the height).
  void LoadBinary(TMavaFileBuffer& Buffer);
  void SaveBinary(TMavaFileBuffer& Buffer) const;
};
