#pragma once
// The loading conditions as the model document sees them. The list itself
// (TMavaLoadCaseList, loading/MavaLoadCaseList.h) sits above the model,
// because its conditions hold tanks and their own hydrostatic calculation;
// the model creates it through CreateLoadCaseList, holds it by this base,
// reads and writes its section, and calls what is declared here.
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/MavaBaseUnit.h"

class TTavren;
class TTavrenBase;
class TMavaFileBuffer;
class TMavaSubdivisionLayer;
class IMavaCriterionSection;
class TMavaLoadicatorView;

class TMavaLoadCaseListBase {
public:
  explicit TMavaLoadCaseListBase(TTavren* AOwner) : Owner(AOwner) {}
  virtual ~TMavaLoadCaseListBase() = default;
  TMavaLoadCaseListBase(const TMavaLoadCaseListBase&) = delete;
  TMavaLoadCaseListBase& operator=(const TMavaLoadCaseListBase&) = delete;

  TTavren* OwnerShip() const noexcept { return Owner; }

  // Frees every condition and everything they share; one default
  // light-ship filter remains.
  virtual void Clear() = 0;
  virtual void LoadBinary(TMavaFileBuffer& Source) = 0;
  virtual void SaveBinary(TMavaFileBuffer& Destination) = 0;
  // Every calculated condition becomes not calculated. Counted, so that
  // callers can see that a change reached the conditions.
  virtual void InvalidateAll() { ++Invalidations; }
  virtual std::int32_t Count() const = 0;
  // The loading-computer quantities the preview header counts (none yet).
  virtual std::int32_t NumberOfLoadicatorQuantities() const { return 0; }
  // The outline curves kept behind the loading-condition views; nil
  // without them.
  virtual TMavaLoadicatorView* LoadicatorOutlineView() { return nullptr; }
  // A hull layer about to be deleted: the drawings, the moveable objects
  // and the project's criteria sets forget it.
  virtual void RemoveLayerReferences(const TMavaSubdivisionLayer* Layer) = 0;
  // The steps of deleting a weight group that the loading conditions own.
  virtual void RemoveItemsOfWeightGroup(const TTavrenBase* Group) = 0;
  virtual void ForgetWeightGroupOfMoveableObjects(const TTavrenBase* Group) = 0;
  virtual void DropWeightGroupFromLightshipFilters(const TTavrenBase* Group) = 0;
  virtual void ForgetGeneralCargoWeightGroup(const TTavrenBase* Group) = 0;
  // A tank or a wind silhouette that is deleted: every reference to it goes.
  virtual void ForgetTank(const TTavrenBase* Tank) = 0;
  virtual void ForgetWindSilhouette(const TTavrenBase* Silhouette) = 0;
  // A criteria set of the project that is about to be deleted: every
  // condition checked against it drops it.
  virtual void RemoveCriterionSectionReferences(IMavaCriterionSection* Section) = 0;
  // The number the loading-computer data stores for a tank of the tank
  // list: its place in the list; -1 for anything else.
  virtual std::int32_t TankNumber(const TTavrenBase* Tank) const = 0;
  // TankNumber of each of Tanks (nil gives -1), numbered all at once.
  virtual std::vector<std::int32_t> TankNumbers(const std::vector<TTavrenBase*>& Tanks) const {
    std::vector<std::int32_t> Numbers;
    Numbers.reserve(Tanks.size());
    for (const TTavrenBase* Tank : Tanks) Numbers.push_back(Tank ? TankNumber(Tank) : -1);
    return Numbers;
  }
  // The whole model scaled or moved: the conditions' items with a place of
  // their own and the weight-list entries follow (tanks follow their
  // compartments, the gear its own positions).
  virtual void Scale(const T3DCoordinate& Factors) { (void)Factors; }
  virtual void Move(const T3DCoordinate& Offset) { (void)Offset; }

  std::int32_t Invalidations = 0;

protected:
  TTavren* Owner;
};

// A new, empty list of the model (defined with the list, never null).
std::unique_ptr<TMavaLoadCaseListBase> CreateLoadCaseList(TTavren* Owner);
