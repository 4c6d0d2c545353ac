/*
 * Holds the tonnage input and moves it between memory and the model file. In memory a space is a
 * tank pointer, in the file an index, and both directions translate through the owner's tank list.
 * SaveBinary and LoadBinary must keep the same field order.
 */
#include "model/MavaTonnageCalculation.h"

#include <algorithm>

#include "foundation/MavaFileBuffer.h"
#include "model/MavaTankListBase.h"
#include "model/TavrenUnit.h"

void TMavaTonnageCalculation::Clear() {
  FirstValue = SecondValue = 0.0;
  FirstInteger = SecondInteger = 0;
  Flag = true;
  FirstParameters.clear();
  SecondParameters.clear();
  Spaces.clear();
}

const TMavaParameter* TMavaTonnageCalculation::FirstParameter(std::int32_t Index) const {
  return Index >= 0 && Index < static_cast<std::int32_t>(FirstParameters.size())
             ? &FirstParameters[static_cast<std::size_t>(Index)]
             : nullptr;
}

const TMavaParameter* TMavaTonnageCalculation::SecondParameter(std::int32_t Index) const {
  return Index >= 0 && Index < static_cast<std::int32_t>(SecondParameters.size())
             ? &SecondParameters[static_cast<std::size_t>(Index)]
             : nullptr;
}

IMavaLinkedTank* TMavaTonnageCalculation::Space(std::int32_t Index) const {
  return Index >= 0 && Index < NumberOfSpaces() ? Spaces[static_cast<std::size_t>(Index)] : nullptr;
}

void TMavaTonnageCalculation::RemoveSpace(const IMavaLinkedTank* Tank) {
  // Without the null test, a null argument would match the empty entries and erase them all.
  if (Tank) std::erase(Spaces, Tank);
}

void TMavaTonnageCalculation::SaveBinary(TMavaFileBuffer& B) const {
  B.AddBoolean(Flag);
  B.AddFloat(FirstValue);
  B.AddFloat(SecondValue);
  B.AddInteger(FirstInteger);
  B.AddInteger(SecondInteger);
  for (const TMavaParameterArray* List : {&FirstParameters, &SecondParameters}) {
    B.AddInteger(static_cast<std::int32_t>(List->size()));
    for (const TMavaParameter& P : *List) P.SaveBinary(B);
  }
  const TMavaTankListBase* tanks = Owner ? Owner->TankList.get() : nullptr;
  B.AddInteger(NumberOfSpaces());
  // The index is looked up at the moment of saving, so it follows the tank's current place in the
  // list.
  for (const IMavaLinkedTank* Tank : Spaces) B.AddInteger(Tank && tanks ? tanks->IndexOfTank(Tank) : -1);
}

void TMavaTonnageCalculation::LoadBinary(TMavaFileBuffer& B) {
  Clear();
  B.LoadBoolean(Flag);
  B.LoadFloat(FirstValue);
  B.LoadFloat(SecondValue);
  B.LoadInteger(FirstInteger);
  B.LoadInteger(SecondInteger);
  // The smallest parameter takes 4 + 4 = 8 bytes in single precision and 4 + 8 = 12 in double.
  // Checking the count against this before resize keeps a damaged count from asking for a huge
  // allocation; on failure the reading stops and keeps what was read so far.
  const int floatSize = B.SinglePrecision ? 4 : 8;
  for (TMavaParameterArray* List : {&FirstParameters, &SecondParameters}) {
    std::int32_t n = 0;
    B.LoadInteger(n);
    // A parameter is at least an empty string and a float.
    if (!B.CheckCount(n, 4 + floatSize)) return;
    List->resize(static_cast<std::size_t>(n));
    for (TMavaParameter& P : *List) P.LoadBinary(B);
  }
  std::int32_t n = 0;
  B.LoadInteger(n);
  if (!B.CheckCount(n, 4)) return;
  const TMavaTankListBase* tanks = Owner ? Owner->TankList.get() : nullptr;
  // Without a tank list the count is 0, so no index passes the range test below and the null list
  // is not dereferenced.
  const std::int32_t count = tanks ? tanks->TankCount() : 0;
  for (std::int32_t i = 0; i < n; ++i) {
    std::int32_t index = -1;
    B.LoadInteger(index);
    if (index == -1) continue;
    Spaces.push_back(index >= 0 && index < count ? tanks->GetTank(index) : nullptr);
  }
}
