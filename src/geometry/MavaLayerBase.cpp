/*
 * Keeps a layer's settings, its place in the owner's list and its versioned file record. The
 * setters write a field and call Changed only when the value differs, whereas Assign, Clear and
 * LoadBinary write fields directly and make no such call here. Delete and the moves reach the
 * owner through GetOwnerList and look the index up on each call, so no position is stored in the
 * layer. LoadBinary and SaveBinary must keep the same field order and version tests, because
 * fields are read purely in sequence.
 */
#include "geometry/MavaLayerBase.h"

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "platform/Translate.h"

std::unique_ptr<TMavaLayerBase> TMavaLayerBase::Create() { return Make<TMavaLayerBase>(); }

std::string TMavaLayerBase::GetName() const {
  if (!FName.empty()) return FName;
  return Translate("Layer") + " " + std::to_string(LayerID);
}

std::int32_t TMavaLayerBase::GetLayerIndex() const {
  // Without an owner list the answer is -1, the same value the list gives for a layer it does not
  // hold.
  const TMavaLayerOwnerList* list = GetOwnerList();
  return list ? list->IndexOf(this) : -1;
}

void TMavaLayerBase::SetName(const std::string& Value) {
  if (Value == FName) return;
  FName = Value;
  Changed();
}

void TMavaLayerBase::SetSymmetric(bool Value) {
  if (Value == FSymmetric) return;
  FSymmetric = Value;
  Changed();
}

void TMavaLayerBase::SetUseInHydrostatics(bool Value) {
  if (Value == FUseInHydrostatics) return;
  FUseInHydrostatics = Value;
  Changed();
}

void TMavaLayerBase::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

void TMavaLayerBase::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  Changed();
}

void TMavaLayerBase::SetDevelopable(bool Value) {
  if (Value == FDevelopable) return;
  FDevelopable = Value;
  Changed();
}

void TMavaLayerBase::SetUseForIntersections(bool Value) {
  if (Value == FUseForIntersections) return;
  FUseForIntersections = Value;
  Changed();
}

void TMavaLayerBase::SetShowInLinesplan(bool Value) {
  if (Value == FShowInLinesplan) return;
  FShowInLinesplan = Value;
  Changed();
}

void TMavaLayerBase::SetShowInLoadCase(bool Value) {
  if (Value == FShowInLoadCase) return;
  FShowInLoadCase = Value;
  Changed();
}

void TMavaLayerBase::Assign(const TMavaLayerBase& Source) {
  FColor = Source.FColor;
  FSymmetric = Source.FSymmetric;
  FDevelopable = Source.FDevelopable;
  Density = Source.Density;
  Thickness = Source.Thickness;
  FShowInLoadCase = Source.FShowInLoadCase;
  FUseForIntersections = Source.FUseForIntersections;
  FUseInHydrostatics = Source.FUseInHydrostatics;
  FShowInLinesplan = Source.FShowInLinesplan;
  AlphaBlend = Source.AlphaBlend;
  // The source's visibility and name are deliberately not taken over; with the name empty, GetName
  // builds one from this layer's own LayerID.
  FVisible = true;
  FName.clear();
}

void TMavaLayerBase::Clear() {
  FColor = DefaultLayerColor;
  FVisible = true;
  FName.clear();
  FSymmetric = true;
  FDevelopable = true;
  FUseForIntersections = true;
  FUseInHydrostatics = true;
  FShowInLinesplan = true;
  FShowInLoadCase = true;
  Density = 0.0;
  Thickness = 0.0;
  AlphaBlend = 255;
}

bool TMavaLayerBase::Delete() {
  // Holds the extracted layer until the function returns, so the virtual Clear and Changed below
  // still run on a live object that has already left the list. Discarding Extract's result would
  // destroy it before them. When there is no list, or the index is -1, this stays null and nothing
  // is destroyed.
  std::unique_ptr<TMavaLayerBase> self;
  if (TMavaLayerOwnerList* list = GetOwnerList()) {
    const std::int32_t index = list->IndexOf(this);
    if (index != -1) self = list->Extract(index);
  }
  Clear();
  Changed();
  return true;  // self, when taken from the owner, is destroyed here
}

void TMavaLayerBase::MoveUp() {
  TMavaLayerOwnerList* list = GetOwnerList();
  if (!list) return;
  const std::int32_t i = list->IndexOf(this);
  // Covers two cases: index 0 is already at the front, and -1 means the list does not hold this
  // layer.
  if (i > 0) {
    list->Exchange(i - 1, i);
    Changed();
  }
}

void TMavaLayerBase::MoveDown() {
  TMavaLayerOwnerList* list = GetOwnerList();
  if (!list) return;
  const std::int32_t i = list->IndexOf(this);
  // In a list of three, index 1 swaps with 2, while index 2 stays where it is.
  if (i < 0 || i == list->Count() - 1) return;
  list->Exchange(i + 1, i);
  Changed();
}

void TMavaLayerBase::CalculateProperties(TMavaLayerProperties& Properties, const T3DPlanes&) {
  Properties = TMavaLayerProperties{};
}

void TMavaLayerBase::LoadBinary(TMavaFileBuffer& Source) {
  // The version selects how the name is stored; the wrong reader would also misplace every field
  // after it.
  if (Source.Version < Fv447)
    Source.LoadString(FName);
  else
    Source.LoadWideString(FName);
  std::uint32_t id = 0;
  Source.LoadLongWord(id);
  // The id is stored unsigned; SaveBinary makes the opposite cast, so a negative id survives a
  // save and load.
  LayerID = static_cast<std::int32_t>(id);
  Source.LoadInteger(FColor);
  Source.LoadBoolean(FVisible);
  Source.LoadBoolean(FSymmetric);
  Source.LoadBoolean(FDevelopable);
  // Older records leave these at their defaults.
  Density = 0.0;
  Thickness = 0.0;
  FUseForIntersections = true;
  FUseInHydrostatics = true;
  FShowInLinesplan = true;
  if (Source.Version >= Fv180) {
    Source.LoadBoolean(FUseForIntersections);
    Source.LoadBoolean(FUseInHydrostatics);
  }
  if (Source.Version >= Fv191) {
    Source.LoadFloat(Density);
    Source.LoadFloat(Thickness);
  }
  if (Source.Version >= Fv201) Source.LoadBoolean(FShowInLinesplan);
  // Fv260 alone stores alpha as an integer, while Fv299 and later use one byte. Any other version
  // has no alpha field, and AlphaBlend keeps the value it had before the load.
  if (Source.Version == Fv260) {
    std::int32_t alpha = 0;
    Source.LoadInteger(alpha);
    // Only the low byte is kept: 255 stays 255, 256 becomes 0.
    AlphaBlend = static_cast<std::uint8_t>(alpha & 0xFF);
  } else if (Source.Version >= Fv299) {
    Source.LoadByte(AlphaBlend);
  }
  // For earlier versions nothing is read and the flag keeps its present value.
  if (Source.Version >= Fv300) Source.LoadBoolean(FShowInLoadCase);
}

void TMavaLayerBase::SaveBinary(TMavaFileBuffer& Destination) const {
  // The tests use the destination's version, so saving to an older format drops the settings it
  // has no field for: below Fv191, for example, Density and Thickness are not written and load
  // back as 0.
  if (Destination.Version < Fv447)
    Destination.AddString(FName);
  else
    Destination.AddWideString(FName);
  Destination.AddLongWord(static_cast<std::uint32_t>(LayerID));
  Destination.AddInteger(FColor);
  Destination.AddBoolean(FVisible);
  Destination.AddBoolean(FSymmetric);
  Destination.AddBoolean(FDevelopable);
  if (Destination.Version >= Fv180) {
    Destination.AddBoolean(FUseForIntersections);
    Destination.AddBoolean(FUseInHydrostatics);
  }
  if (Destination.Version >= Fv191) {
    Destination.AddFloat(Density);
    Destination.AddFloat(Thickness);
  }
  if (Destination.Version >= Fv201) Destination.AddBoolean(FShowInLinesplan);
  // Must stay an equality test placed before the range test, matching the integer that LoadBinary
  // expects for this one version.
  if (Destination.Version == Fv260)
    Destination.AddInteger(AlphaBlend);
  else if (Destination.Version >= Fv299)
    Destination.AddByte(AlphaBlend);
  if (Destination.Version >= Fv300) Destination.AddBoolean(FShowInLoadCase);
}
