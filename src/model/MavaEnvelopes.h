#pragma once
// TMavaEnvelope: one permissible-value curve of the longitudinal strength, a
// list of (longitudinal position, value) pairs under a numeric kind (the
// allowable bending moments or shear forces along the ship, say). The
// project settings own the model's envelopes, keep them sorted by kind and
// store every envelope the target file version can hold. Envelopes are data
// only: not drawn, not selectable, not moved with the model.
//
// Stored form, in the model file's version v (the buffer's Version):
//   32-bit kind      from v 192 as it is; below, the old numbering
//                    (1 <- 0, 3 <- 1, 4 <- 2, 5 <- 3, 6 <- 4, 7 <- 5, 9 <- 6,
//                    10 <- 7, 11 <- 8 on reading)
//   32-bit count
//   count pairs      x and value as the buffer writes floats; below v 308 the
//                    value is stored multiplied by 9.81 (the old force units)
//
// A kind that an old version cannot name is not supported by that version
// (SupportedByFileVersion), so saving in an old version leaves it out instead
// of storing it as another kind.
//
// The project settings own their envelopes through IMavaEnvelope (their
// owner's CreateEnvelope makes them). An envelope is therefore not a
// TTavrenBase: that base's Delete destroys the object itself, which would
// leave the settings' list holding a destroyed envelope; and every other
// operation of the base would keep its default for an envelope anyway.
#include <cstdint>

#include "foundation/MavaBaseUnit.h"
#include "model/MavaProjectSettings.h"

class TMavaFileBuffer;

class TMavaEnvelope : public IMavaEnvelope {
public:
  TMavaEnvelope() { Clear(); }

  // The envelope's kind: 0 to 24 are the kinds known to the program; the
  // project settings sort their list by it.
  std::uint8_t FKind = 0;
  int Kind() const override { return FKind; }
  void SetKind(std::uint8_t Value) { FKind = Value; }
  // Points in use.
  std::int32_t Count = 0;
  // X: longitudinal position, Y: value.
  TMava2DCoordinateArray Points;

  std::int32_t Capacity() const { return static_cast<std::int32_t>(Points.size()); }
  // Resizes the points (new ones zero); Count is cut to N. Negative N is 0.
  void SetCapacity(std::int32_t N);

  // Kind, Count and the points in use.
  void Assign(const TMavaEnvelope& Source);
  bool SupportedByFileVersion(int Version) const override;
  void Clear();
  // A damaged record (a kind beyond a byte, a count the buffer cannot hold)
  // fails the buffer's read and leaves the envelope empty.
  void LoadBinary(TMavaFileBuffer& Source) override;
  void SaveBinary(TMavaFileBuffer& Destination) const override;

  // The envelope of an old file's single value: four points over the length
  // between perpendiculars Lpp, 0.2 |Value| at the ends and |Value| from 0.3
  // to 0.7 Lpp. A kind outside 0..255 is stored as 0.
  void SetFromValue(double Value, int AKind, double Lpp) override;

  // The kind's number in files older than 192; -1 for a kind without one.
  static int OldKindNumber(std::uint8_t Kind, int Version);
  // The kind an old number stands for.
  static std::uint8_t KindFromOldNumber(std::int32_t Old);
};
