#pragma once
// The three drawings the loading-condition list owns: container stowage,
// general cargo and cranes. Their records are the drawing's common record
// (views and layout pages included, which the common record holds for an
// empty drawing only) followed by each drawing's own fields. The stowage
// bays and the views need classes of their own; a file that holds any of
// them is refused (the buffer's read error), never misread. Files before
// version 57 kept the containers and the general cargo objects in a
// condition of each drawing; the drawing reads them into LegacyLoadCase and
// the list's reader hands them to its conditions.
#include <cstdint>
#include <memory>
#include <vector>

#include "model/TavrenStandIns.h"

class TMavaFileBuffer;
class TMavaWeightGroup;
class TTavrenBase;
class TMavaLoadCase;

// A stowage slot of the container drawing: its place in its bay (bay, row
// and tier numbers), its box in ship coordinates and whether its bay stows
// containers turned (length across).
struct TMavaStowageSlot {
  std::int32_t Bay = 0, Row = 0, Tier = 0;
  T3DCoordinate Min{}, Max{};
  bool Turned = false;
};

class TMava2DContainerArrangement : public StandIn::TMava2DArrangement {
public:
  explicit TMava2DContainerArrangement(TTavren* AOwner) : TMava2DArrangement(AOwner, akContainers) { Clear(); }
  ~TMava2DContainerArrangement() override;
  void Clear() override;
  void LoadBinary(TMavaFileBuffer& Source);
  void SaveBinary(TMavaFileBuffer& Destination) const;

  double HoldTierGap = 0.013, DeckTierGap = 0.013;
  double HoldBaseClearance = 0.027, DeckBaseClearance = 0.027;
  double RowGap = 0.186;
  // Every slot of the bays, in the order containers store their indexes.
  // The bays are not read yet (a file that holds any is refused), so a
  // container read names no slot.
  std::vector<TMavaStowageSlot*> Slots;
  // Positions written bay, tier, row instead of bay, row, tier.
  bool AlternativeOrder = false;
  // The first size of the drawing's list of sizes (a TMavaContainerSize).
  std::uint8_t DefaultSize = 1;
  TMavaStowageSlot* Slot(std::int32_t Index) const {
    return Index >= 0 && Index < static_cast<std::int32_t>(Slots.size()) ? Slots[static_cast<std::size_t>(Index)] : nullptr;
  }
  std::int32_t IndexOfSlot(const TMavaStowageSlot* Slot) const;
  // Only while a file before 57 is read: the containers it kept here.
  std::unique_ptr<TMavaLoadCase> LegacyLoadCase;
};

class TMava2DGeneralCargoArrangement : public StandIn::TMava2DArrangement {
public:
  explicit TMava2DGeneralCargoArrangement(TTavren* AOwner) : TMava2DArrangement(AOwner, akGeneralCargo) { Clear(); }
  ~TMava2DGeneralCargoArrangement() override;
  void Clear() override;
  void LoadBinary(TMavaFileBuffer& Source);
  void SaveBinary(TMavaFileBuffer& Destination) const;
  // A tank that goes leaves the hold list.
  void RemoveTank(const TTavrenBase* Tank);

  // Kept with the record; nothing here reads it.
  double StoredValue = 7.86;
  // The holds: their weight group and tanks (tanks of the model's tank
  // list, not owned). Both are cleared when that group is deleted.
  TMavaWeightGroup* WeightGroup = nullptr;
  std::vector<TTavrenBase*> Tanks;
  // The item or cargo object selected in the drawing (not owned, not
  // stored); a condition that is cleared drops it when it is one of its own.
  const void* SelectedObject = nullptr;
  // Only while a file before 57 is read: the cargo objects it kept here.
  std::unique_ptr<TMavaLoadCase> LegacyLoadCase;
};

class TMava2DCraneArrangement : public StandIn::TMava2DArrangement {
public:
  explicit TMava2DCraneArrangement(TTavren* AOwner) : TMava2DArrangement(AOwner, akCranes) { Clear(); }
  void Clear() override;
  void LoadBinary(TMavaFileBuffer& Source) { TMava2DArrangement::LoadBinary(Source); }
  // The crane drawing never shows the weight-group legend.
  void SaveBinary(TMavaFileBuffer& Destination) const { TMava2DArrangement::SaveBinary(Destination); }
  bool ShowCargoObjects = true;  // not stored
};
