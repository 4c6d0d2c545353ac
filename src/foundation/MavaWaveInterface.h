#pragma once
// The wave for stability in waves, as the plane sections, curves, meshes and
// the hull surface see it. The hydrostatics implement it with their wave
// settings; an object of it travels with sections, drawing, volume and
// intersection routines, and where it is active, points are tested against
// the wave surface instead of the flat plane.
//
// Contract for implementations: the transformations act only while the wave
// is valid (switched on, with a length and a height above 1e-4) and a
// hydrostatic calculation is attached. Otherwise TransformPoint returns a zero
// offset, WaveBounds leaves the box and WaveTransform leaves the points as
// they are with zero offsets. (Returning the point itself as its offset would
// double every point a caller adds the offset to.)
#include "foundation/MavaBaseUnit.h"

class IMavaWaveSettings {
public:
  virtual ~IMavaWaveSettings() = default;

  // Switched on, and length and height both above 1e-4 in magnitude.
  virtual bool IsValid() const = 0;
  // A hydrostatic calculation is attached, which holds the wave geometry.
  virtual bool IsAttached() const = 0;

  // Widens Min..Max along the unit Normal by the largest wave elevation over
  // the box's longitudinal range.
  virtual void WaveBounds(const T3DCoordinate& Normal, T3DCoordinate& Min, T3DCoordinate& Max) const = 0;
  // The offset of P for the wave along the unit Direction: -elevation(P.X) * Direction.
  virtual void TransformPoint(T3DCoordinate& Result, const T3DCoordinate& P, const T3DCoordinate& Direction) const = 0;
  // Raises each point by its offset along Normal and returns the offsets, so
  // that Pi - Oi is the point as it was.
  virtual void WaveTransform(const T3DCoordinate& Normal, T3DCoordinate& P1, T3DCoordinate& P2, T3DCoordinate& P3,
                             T3DCoordinate& O1, T3DCoordinate& O2, T3DCoordinate& O3) const = 0;
  // The x of a crest and the wave length, for routines that cut long faces
  // along the wave so that their water's edge follows it between the
  // face's corners. False where the wave has no such lines (the default).
  virtual bool CrestAndLength(double& Crest, double& Length) const {
    Crest = Length = 0.0;
    return false;
  }
};

// Whether Wave is given, valid and attached to a calculation.
inline bool WaveIsActive(const IMavaWaveSettings* Wave) { return Wave && Wave->IsValid() && Wave->IsAttached(); }
