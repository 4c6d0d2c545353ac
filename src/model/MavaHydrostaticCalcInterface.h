#pragma once
// The hydrostatic calculation object as the rooms below the hydrostatics
// see it. The class itself (TMavaHydrostaticCalc, hydrostatics/) sits above
// the model, because its calculations reach tanks and loading conditions;
// the model, its display of hydrostatic data and the wave settings only need
// what is declared here, so they never include the hydrostatics.
//
// CreateHydrostaticCalc is declared here and defined with the class: the
// model makes its display calculation through it.
#include <cstdint>
#include <memory>

#include "foundation/MavaBaseUnit.h"
#include "model/MavaHydrostaticsData.h"

class TTavren;
class TMavaWaveSettings;

class IMavaHydrostaticCalc {
public:
  virtual ~IMavaHydrostaticCalc() = default;

  // The results describe the current position. False also clears the
  // status and the results.
  virtual bool GetCalculated() const = 0;
  virtual void SetCalculated(bool Value) = 0;
  // Bits: 1 nothing submerged, 2 a leak below the water, 4 no draft found,
  // 8 trim not balanced.
  virtual std::uint8_t GetStatus() const = 0;
  virtual void SetStatus(std::uint8_t Value) = 0;
  virtual double GetDraft() const = 0;
  // A new value clears the results.
  virtual void SetDraft(double Value) = 0;
  // Bits of the optional results: 1 midship section and waterplane, 4
  // midship section only, 8 waterplane only, 16 sectional areas, 32 lateral
  // plane.
  virtual std::uint8_t GetOptions() const = 0;
  virtual void SetOptions(std::uint8_t Value) = 0;
  virtual const TMavaHydrostaticsData& GetData() const = 0;
  virtual TMavaHydrostaticsData& GetData() = 0;
  // The wave the calculation is done in (owned by the calculation).
  virtual TMavaWaveSettings& GetWaveSettings() = 0;
  // Computes the results at the current position.
  virtual void Calculate() = 0;

  // The wave geometry, which the wave settings forward to.
  // -elevation(P.X) * Normal.
  virtual T3DCoordinate WaveOffset(const T3DCoordinate& P, const T3DCoordinate& Normal) const = 0;
  // Widens Min..Max along |Normal| by the largest elevation over Min.X..Max.X.
  virtual void WaveBounds(const T3DCoordinate& Normal, T3DCoordinate& Min, T3DCoordinate& Max) const = 0;
  // Oi := WaveOffset(Pi, Normal) and Pi := Pi + Oi.
  virtual void WaveTransform(const T3DCoordinate& Normal, T3DCoordinate& P1, T3DCoordinate& P2, T3DCoordinate& P3,
                             T3DCoordinate& O1, T3DCoordinate& O2, T3DCoordinate& O3) const = 0;
};

// A new calculation object of the model Owner (never null); with Register
// the model lists it and marks it not calculated when results go stale.
std::unique_ptr<IMavaHydrostaticCalc> CreateHydrostaticCalc(TTavren* Owner, bool Register);
