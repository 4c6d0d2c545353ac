#pragma once
// TMavaWaveSettings: a longitudinal wave for calculations in waves (active
// flag, crest position, length, height, profile). The project settings own
// the project's wave; every hydrostatic calculation owns one attached to it
// (HydrostaticCalc), through which the hull, mesh and section code offset
// points by the wave surface (IMavaWaveSettings). The geometry of that
// offset belongs to the calculation; this record forwards to it.
//
// Copying a wave copies its values only: a copy is never attached, and
// assigning to an attached wave keeps its calculation.
#include <cstdint>

#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaWaveInterface.h"

class TMavaFileBuffer;
class IMavaHydrostaticCalc;

class TMavaWaveSettings : public IMavaWaveSettings {
public:
  enum : std::uint8_t { Sinusoid = 0, Trochoidal = 1 };

  bool Active = false;
  double CrestPosition = 0.0;
  double WaveLength = 5.0;
  double WaveHeight = 1.0;  // trough to crest
  std::uint8_t Profile = Sinusoid;

  TMavaWaveSettings() = default;
  TMavaWaveSettings(const TMavaWaveSettings& Source) { Assign(Source); }
  TMavaWaveSettings& operator=(const TMavaWaveSettings& Source) {
    Assign(Source);
    return *this;
  }
  ~TMavaWaveSettings() override = default;

  // The defaults; the attachment stays.
  void Clear();
  // Active, with a length and a height above 1e-4.
  bool IsValid() const override;
  // The values of Source; not its attachment.
  void Assign(const TMavaWaveSettings& Source);
  // Height of the surface above its mean level at x; 0 for a length below
  // 1e-8 and for an unknown profile. The crest (+height/2) lies at
  // CrestPosition. The trochoid is the exact one: the surface traced by
  // x = c + R t - r sin t, z = r cos t with R = length / 2 pi and the orbit
  // radius r = height / 2, solved for t at each x.
  double ElevationAt(double X) const;
  // Crest and length by the x factor, height by the z factor.
  void Scale(const T3DCoordinate& Factors);
  void Move(const T3DCoordinate& Offset) { CrestPosition += Offset.X; }

  // The calculation this wave belongs to (not owned); set by the calculation
  // that owns the wave.
  IMavaHydrostaticCalc* GetHydrostatics() const noexcept { return HydrostaticCalc; }
  void SetHydrostatics(IMavaHydrostaticCalc* Value) noexcept { HydrostaticCalc = Value; }

  // IMavaWaveSettings. Each acts only while the wave is valid and attached;
  // otherwise TransformPoint gives a zero offset, WaveBounds leaves the box
  // and WaveTransform leaves the points with zero offsets.
  bool IsAttached() const override { return HydrostaticCalc != nullptr; }
  void WaveBounds(const T3DCoordinate& Normal, T3DCoordinate& Min, T3DCoordinate& Max) const override;
  void TransformPoint(T3DCoordinate& Result, const T3DCoordinate& P, const T3DCoordinate& Direction) const override;
  void WaveTransform(const T3DCoordinate& Normal, T3DCoordinate& P1, T3DCoordinate& P2, T3DCoordinate& P3,
                     T3DCoordinate& O1, T3DCoordinate& O2, T3DCoordinate& O3) const override;
  // CrestPosition and WaveLength while the wave acts (valid and attached).
  bool CrestAndLength(double& Crest, double& Length) const override;

  // The record at the buffer's Version; files up to version 116 hold the
  // amplitude (half the height).
  void LoadBinary(TMavaFileBuffer& Buffer);
  void SaveBinary(TMavaFileBuffer& Buffer) const;

private:
  IMavaHydrostaticCalc* HydrostaticCalc = nullptr;
};
