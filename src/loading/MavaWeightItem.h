#pragma once
// TMavaWeightItem: an entry of the model's weight list. The load-case list
// owns the entries; "Weightlist" items of the conditions refer to one and
// take its name, weight, centre, extents and free-surface moment from it.
// An entry stays registered in its weight group while it has one.
#include <string>

#include "foundation/MavaBaseUnit.h"
#include "model/MavaWeightGroup.h"

class TMavaFileBuffer;
class TMavaLoadCaseList;

class TMavaWeightItem final : public IMavaWeightGroupMember {
public:
  explicit TMavaWeightItem(TMavaLoadCaseList* AOwner) : Owner(AOwner) {}
  ~TMavaWeightItem();
  TMavaWeightItem(const TMavaWeightItem&) = delete;
  TMavaWeightItem& operator=(const TMavaWeightItem&) = delete;

  TMavaLoadCaseList* const Owner;
  std::string Name;
  double Weight = 0.0;
  double FreeSurfaceMoment = 0.0;
  T3DCoordinate CentreOfGravity;
  double AftLimit = 0.0, ForwardLimit = 0.0;
  // Old files only: decides the group of an entry read without one.
  bool LegacyLightship = false;
  bool WeightPerCondition = false;
  bool FixedInConditions = false;

  TMavaWeightGroup* WeightGroup() const noexcept { return FWeightGroup; }
  // Leaves the old group, joins the new one, gives the "Weightlist" items
  // that use the entry the same group and marks the model modified.
  void SetWeightGroup(TMavaWeightGroup* Group);
  // Registers the group without the setter's upkeep (reading, copying).
  void JoinWeightGroup(TMavaWeightGroup* Group);
  // The group is part of the lightship (false without a group).
  bool IsLightship() const;
  // Items that use the entry keep a weight of their own.
  bool HasOwnWeightPerCondition() const;

  // Leaves the group; the defaults.
  void Clear();
  // Joins the source's group (without the setter's upkeep); an entry that
  // is then lightship takes no free-surface moment.
  void Assign(const TMavaWeightItem& Source);
  void Scale(const T3DCoordinate& Factors);
  void Move(const T3DCoordinate& Offset);
  // Every item that uses the entry becomes a point load with its values,
  // then the entry leaves its group and its list and is destroyed.
  void Delete();

  // Clears first; a group index out of range reads as none.
  void LoadBinary(TMavaFileBuffer& Buffer);
  void SaveBinary(TMavaFileBuffer& Buffer) const;

  // --- IMavaWeightGroupMember
  void WeightGroupDestroyed(TMavaWeightGroup* Group) override;
  TMavaWeightGroupMemberKind WeightGroupMemberKind() const override { return TMavaWeightGroupMemberKind::WeightItem; }
  void DeleteWithGroup(TMavaWeightGroup* Group) override;

private:
  void MarkModified() const;
  TMavaWeightGroup* FWeightGroup = nullptr;
};
