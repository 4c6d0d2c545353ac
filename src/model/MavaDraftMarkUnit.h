#pragma once
// TMavaDraughtMark: the scale painted on the hull from which drafts are read
// (a named mark at a longitudinal location, transverse or longitudinal,
// between two levels, with the keel height and keel plate thickness there).
// The project settings own the marks. This unit holds the mark's data, its
// record, its transformation and the reading at a waterplane; building and
// drawing its hull section belong to the intersections and the viewports.
#include <cstdint>
#include <string>

#include "foundation/MavaBaseUnit.h"

class TMavaFileBuffer;

class TMavaDraughtMark {
public:
  enum : std::uint8_t { TransverseMark = 0, LongitudinalMark = 1 };

  TMavaDraughtMark() { Clear(); }
  std::string Name;
  double X = 0.0;
  double Offset = 0.005;
  double KeelPlateThickness = 0.0;
  double KeelHeight = 0.0;
  std::uint8_t MarkType = TransverseMark;
  bool Symmetric = true;
  bool Use = true;
  bool Visible = true;
  double MinLevel = 0.0;
  double MaxLevel = 0.0;
  double StoredValue1 = 0.0;
  double StoredValue2 = 0.0;

  // Always red.
  static constexpr std::uint32_t Color = 255;

  void Clear();
  // Everything but the two stored values.
  void Assign(const TMavaDraughtMark& Source);
  void Scale(const T3DCoordinate& Factors);
  void Move(const T3DCoordinate& Offset);
  // The draft read at the mark for a waterplane: the height of the plane
  // above the underside of the keel plate along the vertical through the
  // mark (negative when the plane lies below it; 0 for a plane that holds
  // the vertical).
  double ReadingAtPlane(const T3DPlane& Plane) const;

  // From version 56 (below it the project settings store the 12-byte form
  // below). Reading runs Clear first.
  void LoadBinary(TMavaFileBuffer& Buffer, int Version);
  void SaveBinary(TMavaFileBuffer& Buffer, int Version) const;
  // Files below version 56: use byte, three zero bytes, X and the keel
  // plate thickness as 4-byte singles.
  void SaveLegacy(TMavaFileBuffer& Buffer) const;
  static constexpr int LegacyRecordSize = 12;
};
