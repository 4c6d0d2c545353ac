/*
 * Resets, copies, transforms and stores a draught mark, and measures the draft it shows at a
 * waterplane. LoadBinary and SaveBinary walk the fields in one order with the same version
 * thresholds, so a change to one needs its match in the other. Loading starts from the defaults of
 * Clear, which stand for whatever an older record lacks. Only writing branches off to SaveLegacy
 * below version 56; LoadBinary does not read that form.
 */
#include "model/MavaDraftMarkUnit.h"

#include "foundation/MavaFileBuffer.h"
#include "model/MavaSensorUnit.h"

void TMavaDraughtMark::Clear() {
  Name.clear();
  X = 0.0;
  Offset = 0.005;
  KeelPlateThickness = 0.0;
  KeelHeight = 0.0;
  MarkType = TransverseMark;
  Symmetric = true;
  Use = true;
  Visible = true;
  MinLevel = 0.0;
  MaxLevel = 0.0;
  StoredValue1 = 0.0;
  StoredValue2 = 0.0;
}

void TMavaDraughtMark::Assign(const TMavaDraughtMark& S) {
  MarkType = S.MarkType;
  Offset = S.Offset;
  Name = S.Name;
  X = S.X;
  KeelPlateThickness = S.KeelPlateThickness;
  Symmetric = S.Symmetric;
  MinLevel = S.MinLevel;
  MaxLevel = S.MaxLevel;
  Use = S.Use;
  Visible = S.Visible;
  KeelHeight = S.KeelHeight;
}

void TMavaDraughtMark::Scale(const T3DCoordinate& F) {
  X *= F.X;
  Offset *= F.Y;
  KeelHeight *= F.Z;
  KeelPlateThickness *= F.Z;
  MinLevel *= F.Z;
  MaxLevel *= F.Z;
}

void TMavaDraughtMark::Move(const T3DCoordinate& D) {
  X += D.X;
  Offset += D.Y;
  MinLevel += D.Z;
  MaxLevel += D.Z;
  KeelHeight += D.Z;
}

double TMavaDraughtMark::ReadingAtPlane(const T3DPlane& Plane) const {
  // Keel height 0.5 with a 0.02 plate puts the base at 0.48, so a level waterplane at 5 reads
  // 4.52.
  const T3DCoordinate base{X, 0.0, KeelHeight - KeelPlateThickness};
  T3DCoordinate hit{};
  // A vertical waterplane never crosses the mark: no reading.
  if (!IntersectLineWithPlane(base, T3DCoordinate{X, 0.0, 100000.0}, Plane, hit)) return 0.0;
  // Signed along the vertical: water below the underside of the keel (a
  // bow lifted clear) reads negative rather than as a draft.
  return hit.Z - base.Z;
}

void TMavaDraughtMark::LoadBinary(TMavaFileBuffer& Buffer, int Version) {
  Clear();
  if (Version < 137)
    Buffer.LoadString(Name);
  else
    Buffer.LoadWideString(Name);
  Buffer.LoadFloat(X);
  Buffer.LoadFloat(KeelPlateThickness);
  Buffer.LoadBoolean(Symmetric);
  Buffer.LoadBoolean(Use);
  Buffer.LoadFloat(MinLevel);
  Buffer.LoadFloat(MaxLevel);
  if (Version >= 77) {
    Buffer.LoadFloat(StoredValue1);
    Buffer.LoadFloat(StoredValue2);
  }
  if (Version >= 96) Buffer.LoadBoolean(Visible);
  if (Version >= 148) Buffer.LoadFloat(KeelHeight);
  // Only this version carries a sensor record here; it is read and dropped so that the buffer
  // stands right for whatever follows the mark.
  if (Version == 171) {
    TMavaSensorDataRecord discarded;
    discarded.LoadBinary(Buffer, Version);
  }
  if (Version >= 318) {
    Buffer.LoadByte(MarkType);
    Buffer.LoadFloat(Offset);
  }
}

void TMavaDraughtMark::SaveBinary(TMavaFileBuffer& Buffer, int Version) const {
  if (Version < 56) {
    SaveLegacy(Buffer);
    return;
  }
  if (Version < 137)
    Buffer.AddString(Name);
  else
    Buffer.AddWideString(Name);
  Buffer.AddFloat(X);
  Buffer.AddFloat(KeelPlateThickness);
  Buffer.AddBoolean(Symmetric);
  Buffer.AddBoolean(Use);
  Buffer.AddFloat(MinLevel);
  Buffer.AddFloat(MaxLevel);
  if (Version >= 77) {
    Buffer.AddFloat(StoredValue1);
    Buffer.AddFloat(StoredValue2);
  }
  if (Version >= 96) Buffer.AddBoolean(Visible);
  if (Version >= 148) Buffer.AddFloat(KeelHeight);
  // A default record fills the place that LoadBinary skips at this version.
  if (Version == 171) TMavaSensorDataRecord{}.SaveBinary(Buffer, Version);
  if (Version >= 318) {
    Buffer.AddByte(MarkType);
    Buffer.AddFloat(Offset);
  }
}

void TMavaDraughtMark::SaveLegacy(TMavaFileBuffer& Buffer) const {
  Buffer.AddBoolean(Use);
  // Pads the flag to four bytes: 1 + 3 + 4 + 4 gives LegacyRecordSize.
  for (int i = 0; i < 3; ++i) Buffer.AddByte(0);
  Buffer.AddSingle(static_cast<float>(X));
  Buffer.AddSingle(static_cast<float>(KeelPlateThickness));
}
