#pragma once
// TMavaWeightGroup: a group of the ship's weights (tanks, weight items,
// loading-condition items). The model lists its groups in the user's order,
// stores them in the model file and always holds a light-ship group and one
// that loading conditions may use.
//
// The group never owns its members; a member joins and leaves through
// AddItem and RemoveItem when its group changes, and is told when the group
// is destroyed. Deleting a group runs the cascade of
// WeightGroupDeleteSteps(): every module that refers to groups has a step
// there (later modules add theirs with AddWeightGroupDeleteStep), so that no
// reference outlives the group. The colour of a new group comes from the
// program's seedable generator (RandSeed of foundation/MavaRandom.h).
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "model/TavrenBase.h"

class TMavaWeightGroup;
class TTavren;

enum class TMavaWeightGroupMemberKind : std::uint8_t { Tank, WeightItem, LoadCaseItem, Other };

// What a group lists as its items: told when the group goes, so that no
// member keeps a reference to a destroyed group.
class IMavaWeightGroupMember {
public:
  // The member forgets the group (without leaving its items).
  virtual void WeightGroupDestroyed(TMavaWeightGroup* Group) = 0;
  virtual TMavaWeightGroupMemberKind WeightGroupMemberKind() const { return TMavaWeightGroupMemberKind::Other; }
  // Whether the member puts its group in a drawing's legend (a used,
  // buoyant tank does).
  virtual bool CountsInLegend() { return false; }
  // The group is being deleted with its members: a tank or weight item
  // deletes itself, a loading-condition item loses its link.
  virtual void DeleteWithGroup(TMavaWeightGroup* Group) { WeightGroupDestroyed(Group); }

protected:
  ~IMavaWeightGroupMember() = default;
};

// One step of the deletion of a group, run in order of Order (equal orders
// in the order they were added). The model's own modules' steps are there
// from the start; see WeightGroupDeleteSteps in MavaWeightGroup.cpp.
struct TMavaWeightGroupDeleteStep {
  std::int32_t Order = 0;
  std::string Name;
  std::function<void(TTavren& Model, TMavaWeightGroup& Group)> Run;
};
namespace MavaWeightGroupSteps {
enum : std::int32_t {
  LoadCaseItems = 10,     // items linked to the group leave their conditions
  Tanks = 20,             // the group's tanks are deleted
  MoveableObjects = 30,   // moveable objects forget the group
  LightshipFilters = 40,  // filters drop the group
  GeneralCargo = 50,      // the general-cargo arrangement forgets it
  OilOutflow = 60,        // the oil outflow forgets it
  Members = 70,           // the remaining members are deleted or unlinked
  Booklet = 80,           // the stability booklet is told
};
}
const std::vector<TMavaWeightGroupDeleteStep>& WeightGroupDeleteSteps();
void AddWeightGroupDeleteStep(TMavaWeightGroupDeleteStep Step);
// Takes out the steps of that name (a module that goes away).
void RemoveWeightGroupDeleteStep(const std::string& Name);

class TMavaWeightGroup : public TTavrenBase {
public:
  ~TMavaWeightGroup() override;
  // The members, each once, in the order they joined; not owned.
  const std::vector<IMavaWeightGroupMember*>& Items() const noexcept { return FItems; }
  std::int32_t Count() const noexcept { return static_cast<std::int32_t>(FItems.size()); }
  IMavaWeightGroupMember* GetItem(std::int32_t Index) const;
  std::int32_t TankCount() const { return CountOf(TMavaWeightGroupMemberKind::Tank); }
  std::int32_t WeightItemCount() const { return CountOf(TMavaWeightGroupMemberKind::WeightItem); }
  std::int32_t LoadCaseItemCount() const { return CountOf(TMavaWeightGroupMemberKind::LoadCaseItem); }
  // True when a member is a used, buoyant tank.
  bool IncludeInLegend() const;
  bool HasItem(const IMavaWeightGroupMember* Item) const;
  // Adds Item unless it is listed already.
  void AddItem(IMavaWeightGroupMember* Item);
  void RemoveItem(const IMavaWeightGroupMember* Item);

  TColor GetColor() override { return Color; }
  // The model's list of weight groups.
  TTavrenObjectList* GetOwnerList() override;
  void SetColor(TColor Value) override;
  // Runs the delete steps, then leaves the selection and the model's list
  // and is destroyed.
  void Delete() override;
  void Clear() override;
  void Assign(const TTavrenBase& Source) override;
  void LoadBinary(TMavaFileBuffer& Source) override;
  void SaveBinary(TMavaFileBuffer& Destination) override;

  const std::string& Description() const noexcept { return FDescription; }
  // Trimmed of characters below 33 at both ends; a change marks the model modified.
  void SetDescription(const std::string& Value);
  // True is refused ("This weight group contains tanks!", or "This group
  // is already used in loading conditions!") while the group has tanks or
  // loading-condition items; it clears IncludeInLoadcases. False lets the
  // light-ship filters drop the group. Refusals are error boxes through
  // the dialog service and change nothing.
  void SetPartOfLightShip(bool Value);
  // True is refused ("Not allowed!") for a light-ship group with weight
  // items, and clears PartOfLightShip; False is refused while loading-
  // condition items use the group.
  void SetIncludeInLoadcases(bool Value);
  // The members step of Delete: from the last to the first, each is
  // deleted or unlinked; one of no known kind is told of an error and
  // forgets the group all the same.
  void DeleteMembers();

  TColor Color = 0;
  bool PartOfLightShip = false;
  bool IncludeInLoadcases = true;
  bool HopperFlag = true;
  bool Flag198 = false;
  bool Flag212 = false;
  // 0..10 (other modules test the codes); WeightGroupKindName names them.
  std::int32_t Kind = 3;
  // 0 ordinary, 1 containers, 2 general cargo.
  std::int32_t Role = 0;
  double Factors[4] = {0.95, 0.95, 0.95, 0.95};
  double FSCThreshold = 0.0;
  double ExtraValues[2] = {0.0, 0.0};

protected:
  friend class TTavrenBase;
  using TTavrenBase::TTavrenBase;

private:
  void MarkModified();
  std::int32_t CountOf(TMavaWeightGroupMemberKind Kind) const;
  std::string FDescription;
  std::vector<IMavaWeightGroupMember*> FItems;
  // The same members for the membership test: a file read joins every
  // member to its group, and a search of the list for each would make
  // reading a group of many members quadratic.
  std::unordered_set<const IMavaWeightGroupMember*> FMembers;
};

// The user's name of a group kind 0..10 (translated); empty for other codes.
std::string WeightGroupKindName(std::int32_t Kind);
