#pragma once
// The input of a tonnage calculation, kept with the model: two main values,
// two integers, a flag, two lists of named values and the spaces (tanks of
// the model's tank list). The calculation that uses them is not part of the
// program yet; the stability booklet reads them for its tonnage chapter.
//
// Spaces are held as the tanks themselves and stored by their index in the
// tank list (-1 for an empty entry). A tank that is deleted leaves the
// spaces (RemoveSpace); an index that names no tank reads as an empty entry,
// which is written back as -1. The reader therefore needs the tank list read
// before it, as the model file has it.
#include <cstdint>
#include <vector>

#include "model/MavaHydrostaticsData.h"

class TTavren;
class IMavaLinkedTank;
class TMavaFileBuffer;

class TMavaTonnageCalculation {
public:
  explicit TMavaTonnageCalculation(TTavren* AOwner) noexcept : Owner(AOwner) {}
  TMavaTonnageCalculation(const TMavaTonnageCalculation&) = delete;
  TMavaTonnageCalculation& operator=(const TMavaTonnageCalculation&) = delete;

  TTavren* OwnerShip() const noexcept { return Owner; }

  // Both values and integers 0, the flag True, the lists empty.
  void Clear();
  // The record from version 188: flag, the two values, the two integers,
  // each parameter list with its 32-bit count, then the count of spaces and
  // one tank index each. Counts are checked against the bytes left.
  void LoadBinary(TMavaFileBuffer& Source);
  void SaveBinary(TMavaFileBuffer& Destination) const;

  // Nil out of range.
  const TMavaParameter* FirstParameter(std::int32_t Index) const;
  const TMavaParameter* SecondParameter(std::int32_t Index) const;
  std::int32_t NumberOfSpaces() const noexcept { return static_cast<std::int32_t>(Spaces.size()); }
  // Nil out of range and for an empty entry.
  IMavaLinkedTank* Space(std::int32_t Index) const;
  // Every entry of the tank goes.
  void RemoveSpace(const IMavaLinkedTank* Tank);

  double FirstValue = 0.0, SecondValue = 0.0;
  std::int32_t FirstInteger = 0, SecondInteger = 0;
  bool Flag = true;
  TMavaParameterArray FirstParameters, SecondParameters;
  // Not owned; nil for an empty entry.
  std::vector<IMavaLinkedTank*> Spaces;

private:
  TTavren* Owner;
};
