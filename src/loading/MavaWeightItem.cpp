/*
 * Keeps a weight list entry in step with its weight group and with the condition items that refer
 * to it. JoinWeightGroup does the leaving and joining for the setter, copying, loading, clearing
 * and deleting; SetWeightGroup adds the pass over the conditions and the modified mark. Delete
 * ends by destroying the entry, so nothing may touch it afterwards. LoadBinary and SaveBinary must
 * keep the same field order and version tests, or later fields are read from the wrong place.
 */
#include "loading/MavaWeightItem.h"

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "loading/MavaLoadCaseList.h"
#include "model/TavrenUnit.h"

TMavaWeightItem::~TMavaWeightItem() {
  // Without this the group would keep a pointer to a destroyed entry. After Delete the group is
  // already null and nothing happens here.
  if (FWeightGroup) FWeightGroup->RemoveItem(this);
}

void TMavaWeightItem::MarkModified() const {
  if (TTavren* M = Owner ? Owner->OwnerShip() : nullptr; M && !M->GetFileChanged()) M->SetFileChanged(true);
}

void TMavaWeightItem::JoinWeightGroup(TMavaWeightGroup* Group) {
  if (Group == FWeightGroup) return;
  if (FWeightGroup) FWeightGroup->RemoveItem(this);
  // Set before AddItem, so the entry already names its new group while the group registers it.
  FWeightGroup = Group;
  if (Group) Group->AddItem(this);
}

void TMavaWeightItem::SetWeightGroup(TMavaWeightGroup* Group) {
  // The same group again costs no pass over the conditions and does not mark the model modified.
  if (Group == FWeightGroup) return;
  JoinWeightGroup(Group);
  if (Owner)
    for (std::int32_t c = 0; c < Owner->Count(); ++c) {
      TMavaLoadCase* C = Owner->LoadCase(c);
      for (std::int32_t i = 0; i < C->ItemCount(); ++i)
        if (C->Item(i)->WeightItem() == this) C->Item(i)->SetWeightGroup(Group);
    }
  MarkModified();
}

bool TMavaWeightItem::IsLightship() const { return FWeightGroup && FWeightGroup->PartOfLightShip; }

bool TMavaWeightItem::HasOwnWeightPerCondition() const {
  // Membership of a lightship group overrides the flag, and so does having no group.
  return FWeightGroup && WeightPerCondition && !FWeightGroup->PartOfLightShip;
}

void TMavaWeightItem::Clear() {
  JoinWeightGroup(nullptr);
  Name.clear();
  Weight = FreeSurfaceMoment = 0.0;
  CentreOfGravity = T3DCoordinate{};
  AftLimit = ForwardLimit = 0.0;
  LegacyLightship = WeightPerCondition = FixedInConditions = false;
}

void TMavaWeightItem::Assign(const TMavaWeightItem& S) {
  Name = S.Name;
  Weight = S.Weight;
  CentreOfGravity = S.CentreOfGravity;
  AftLimit = S.AftLimit;
  ForwardLimit = S.ForwardLimit;
  LegacyLightship = S.LegacyLightship;
  // Joined at once: a group held without membership would never tell the
  // entry that it went, and SetWeightGroup with the same group does nothing.
  JoinWeightGroup(S.FWeightGroup);
  WeightPerCondition = S.WeightPerCondition;
  FixedInConditions = S.FixedInConditions;
  // Has to follow JoinWeightGroup, because IsLightship reads the group just joined.
  FreeSurfaceMoment = IsLightship() ? 0.0 : S.FreeSurfaceMoment;
}

void TMavaWeightItem::Scale(const T3DCoordinate& F) {
  CentreOfGravity.X *= F.X;
  CentreOfGravity.Y *= F.Y;
  CentreOfGravity.Z *= F.Z;
  // The limits are positions along the ship, so only the X factor applies: limits 10 and 20 with
  // F.X 2 become 20 and 40.
  AftLimit *= F.X;
  ForwardLimit *= F.X;
}

void TMavaWeightItem::Move(const T3DCoordinate& D) {
  CentreOfGravity.X += D.X;
  CentreOfGravity.Y += D.Y;
  CentreOfGravity.Z += D.Z;
  AftLimit += D.X;
  ForwardLimit += D.X;
}

void TMavaWeightItem::Delete() {
  // The items are converted first, while the entry still has its values and group for them to take
  // over.
  if (Owner)
    for (std::int32_t c = 0; c < Owner->Count(); ++c) {
      TMavaLoadCase* C = Owner->LoadCase(c);
      for (std::int32_t i = 0; i < C->ItemCount(); ++i)
        if (C->Item(i)->WeightItem() == this) C->Item(i)->TurnIntoPointLoad();
    }
  JoinWeightGroup(nullptr);
  MarkModified();
  if (Owner) Owner->RemoveWeightItem(this);  // destroys this entry
}

void TMavaWeightItem::WeightGroupDestroyed(TMavaWeightGroup* Group) {
  if (FWeightGroup == Group) FWeightGroup = nullptr;
}

void TMavaWeightItem::DeleteWithGroup(TMavaWeightGroup* Group) {
  // Dropping the pointer first makes the JoinWeightGroup(nullptr) inside Delete return at once, so
  // the group is not called back to remove the entry.
  WeightGroupDestroyed(Group);
  Delete();
}

void TMavaWeightItem::LoadBinary(TMavaFileBuffer& B) {
  // Fields that an older version lacks keep the defaults set here.
  Clear();
  const std::uint16_t v = B.Version;
  if (v < Fv447)
    B.LoadString(Name);
  else
    B.LoadWideString(Name);
  if (v >= Fv314) {
    std::int32_t Index = -1;
    // Read even when there is no model, to keep the buffer in step with the fields that follow.
    B.LoadInteger(Index);
    // WeightGroup is nil outside the model's groups: a bad index reads as none.
    TTavren* M = Owner ? Owner->OwnerShip() : nullptr;
    if (Index != -1 && M) JoinWeightGroup(M->WeightGroup(Index));
  }
  B.LoadFloat(Weight);
  B.LoadCoordinate(CentreOfGravity);
  B.LoadFloat(AftLimit);
  B.LoadFloat(ForwardLimit);
  B.LoadBoolean(LegacyLightship);
  if (v >= Fv380) B.LoadBoolean(WeightPerCondition);
  if (v >= Fv408) B.LoadFloat(FreeSurfaceMoment);
  if (v >= Fv620) B.LoadBoolean(FixedInConditions);
}

void TMavaWeightItem::SaveBinary(TMavaFileBuffer& B) const {
  const std::uint16_t v = B.Version;
  if (v < Fv447)
    B.AddString(Name);
  else
    B.AddWideString(Name);
  if (v >= Fv314) {
    TTavren* M = Owner ? Owner->OwnerShip() : nullptr;
    const TMavaLoadCaseSavePlaces* Places = Owner ? Owner->SavePlaces() : nullptr;
    // Writes -1 for no group or no model, otherwise the group's index: from the owner's save
    // places when it has them, else by searching the model's list.
    B.AddInteger(!FWeightGroup || !M ? -1 : Places ? Places->Group(FWeightGroup) : M->WeightGroups.IndexOf(FWeightGroup));
  }
  B.AddFloat(Weight);
  B.AddCoordinate(CentreOfGravity);
  B.AddFloat(AftLimit);
  B.AddFloat(ForwardLimit);
  B.AddBoolean(LegacyLightship);
  if (v >= Fv380) B.AddBoolean(WeightPerCondition);
  if (v >= Fv408) B.AddFloat(FreeSurfaceMoment);
  if (v >= Fv620) B.AddBoolean(FixedInConditions);
}
