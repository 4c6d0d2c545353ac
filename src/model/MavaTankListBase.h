#pragma once
// The tank list as the model document sees it. The list itself
// (TMavaTankList, tanks/MavaTankListModule.h) sits above the model, because
// it owns tanks; the model creates it through CreateTankList, holds it by
// this base, reads and writes its section, and calls what is declared here.
// The display flags, the permeability option, the freeze flag and the 2-D
// tank arrangement's record are plain data that the model's own drawing and
// the tank drawing read, so they live here.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "model/TavrenStandIns.h"

class TTavren;
class IMavaLinkedTank;
class IMavaOpenGLViewport;
class TMavaFileBuffer;
class TMavaSubdivisionLayer;

class TMavaTankListBase {
public:
  explicit TMavaTankListBase(TTavren* AOwner)
      : Arrangement(AOwner, StandIn::TMava2DArrangement::akTanks), Owner(AOwner) {}
  virtual ~TMavaTankListBase() = default;
  TMavaTankListBase(const TMavaTankListBase&) = delete;
  TMavaTankListBase& operator=(const TMavaTankListBase&) = delete;

  TTavren* OwnerShip() const noexcept { return Owner; }

  // Frees every tank, external tank, device and pair; the flags become
  // their defaults (all display flags and the permeability option on, not
  // frozen) and the arrangement is cleared.
  virtual void Clear();
  virtual void LoadBinary(TMavaFileBuffer& Source) = 0;
  virtual void SaveBinary(TMavaFileBuffer& Destination) = 0;
  // Every tank's index becomes its place in the list. The model's save (and
  // so every undo snapshot) calls it before any section is written.
  virtual void Reindex() = 0;
  // Unless frozen, every compartment is marked for rebuilding.
  virtual void RebuildAll(bool Value) = 0;
  // While the hull is transformed the compartments are not rebuilt, and
  // the list neither draws nor widens extents; every release of the mouse
  // ends that, whether a drag began or not.
  void BeginUpdate() noexcept { Frozen = true; }
  void EndUpdate() noexcept { Frozen = false; }
  // The tanks of a file written before weight groups ordered them, put in
  // the order of their groups.
  virtual void RegroupLegacyTanks() = 0;
  virtual std::int32_t NumberOfSelectedTanks() const = 0;
  // Deletes every tank of the group (a step of deleting the group).
  virtual void DeleteTanksOfGroup(const class TMavaWeightGroup* Group) = 0;
  // A hull layer about to be deleted: the arrangement and every
  // compartment forget it.
  virtual void RemoveLayerReferences(const TMavaSubdivisionLayer* Layer) = 0;
  bool ShowTanks() const noexcept { return Display[0]; }
  bool ShowSkeleton() const noexcept { return Display[5]; }
  // The visible, used tanks widen the box (nothing while frozen).
  virtual void TanksExtents(T3DCoordinate& Min, T3DCoordinate& Max) = 0;
  // The tanks that count as lost buoyancy (used ones, or all of them with
  // IncludeAll) widen the box, are drawn, or give their display names.
  virtual void CollectedTanksExtents(bool IncludeAll, T3DCoordinate& Min, T3DCoordinate& Max) = 0;
  virtual void DrawCollectedTanks(bool IncludeAll, IMavaOpenGLViewport& Viewport) = 0;
  virtual std::vector<std::string> CollectTankNames(bool IncludeAll) = 0;
  // The devices, then the visible tanks from the farthest to the nearest;
  // only when tanks are shown and the list is not frozen.
  virtual void Draw(IMavaOpenGLViewport& Viewport) = 0;
  // Tanks by their index in the list, as other records store them.
  virtual std::int32_t TankCount() const = 0;
  virtual IMavaLinkedTank* GetTank(std::int32_t Index) const = 0;
  virtual std::int32_t IndexOfTank(const IMavaLinkedTank* Tank) const = 0;

  bool Frozen = false;
  // ShowTanks, ShowSoundingPipes, ShowTransparent, ShowTankNames,
  // DisplayFlag5, ShowSkeleton, DisplayFlag7, DisplayFlag8, DisplayFlag9.
  bool Display[9] = {true, true, true, true, true, true, true, true, true};
  bool PermeabilityInFSM = true;
  StandIn::TMava2DArrangement Arrangement;

protected:
  TTavren* Owner;
};

// A new, empty tank list of the model (defined with the list, never null).
std::unique_ptr<TMavaTankListBase> CreateTankList(TTavren* Owner);
