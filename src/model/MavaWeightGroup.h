#pragma once
// TMavaWeightGroup: a group of the ship's weights (tanks, weight items,
// loading-condition items). The model lists its groups in the user's order,
// stores them in the model file and always holds a light-ship group and one
// that loading conditions may use.
//
// PARTIAL: the fields, defaults, description and colour setters and the
// complete file record are built, and Delete makes the oil outflow forget
// the group; the members (tanks, weight items and loading-condition items),
// the refusal rules of the two flags and the rest of the cascade of Delete
// come with the tank, loading-condition and booklet modules.
#include <cstdint>
#include <string>
#include <vector>

#include "model/TavrenBase.h"

class TMavaWeightGroup;

// What a group lists as its items (tanks so far): told when the group goes,
// so that no member keeps a reference to a destroyed group.
class IMavaWeightGroupMember {
public:
  virtual void WeightGroupDestroyed(TMavaWeightGroup* Group) = 0;

protected:
  ~IMavaWeightGroupMember() = default;
};

class TMavaWeightGroup : public TTavrenBase {
public:
  ~TMavaWeightGroup() override;
  // The members, each once, in the order they joined; not owned.
  const std::vector<IMavaWeightGroupMember*>& Items() const noexcept { return FItems; }
  bool HasItem(const IMavaWeightGroupMember* Item) const;
  // Adds Item unless it is listed already.
  void AddItem(IMavaWeightGroupMember* Item);
  void RemoveItem(const IMavaWeightGroupMember* Item);

  TColor GetColor() override { return Color; }
  // The model's list of weight groups.
  TTavrenObjectList* GetOwnerList() override;
  void SetColor(TColor Value) override;
  // The modules that refer to the group forget it, then the group goes.
  void Delete() override;
  void Clear() override;
  void Assign(const TTavrenBase& Source) override;
  void LoadBinary(TMavaFileBuffer& Source) override;
  void SaveBinary(TMavaFileBuffer& Destination) override;

  const std::string& Description() const noexcept { return FDescription; }
  // Trimmed of characters below 33 at both ends; a change marks the model modified.
  void SetDescription(const std::string& Value);

  TColor Color = 0;
  bool PartOfLightShip = false;
  bool IncludeInLoadcases = true;
  bool HopperFlag = true;
  bool Flag198 = false;
  bool Flag212 = false;
  // 0..10 (other modules test the codes).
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
  std::string FDescription;
  std::vector<IMavaWeightGroupMember*> FItems;
};
