#pragma once
// The stability booklet as the model document sees it. The booklet itself
// (TMavaStabilityBook, drawings/MavaStabilityBook.h) sits above the model,
// because its chapters refer to tanks, loading conditions and the other
// modules they report on; the model creates it through CreateStabilityBook,
// holds it by this base, reads and writes its section, and tells it when an
// object its chapters may refer to is removed.
#include <memory>

class TTavren;
class TTavrenBase;
class TMavaFileBuffer;
class TMavaLoadCase;
class IMavaCriterionSection;

class TMavaStabilityBookBase {
public:
  explicit TMavaStabilityBookBase(TTavren* AOwner) : Owner(AOwner) {}
  virtual ~TMavaStabilityBookBase() = default;
  TMavaStabilityBookBase(const TMavaStabilityBookBase&) = delete;
  TMavaStabilityBookBase& operator=(const TMavaStabilityBookBase&) = delete;

  TTavren* OwnerShip() const noexcept { return Owner; }

  // Only the empty root remains; the picture pool is emptied.
  virtual void Clear() = 0;
  virtual void LoadBinary(TMavaFileBuffer& Source) = 0;
  virtual void SaveBinary(TMavaFileBuffer& Destination) = 0;
  // A tank, wind silhouette or weight group that is being deleted (still
  // whole): every chapter drops its references to it.
  virtual void NotifyRemoved(const TTavrenBase* Object) = 0;
  // A loading condition that is being deleted.
  virtual void NotifyLoadCaseRemoved(const TMavaLoadCase* Condition) = 0;
  // A criteria set about to leave the project settings (still listed there,
  // so that its index can be found).
  virtual void NotifyCriterionSectionRemoved(const IMavaCriterionSection* Section) = 0;

protected:
  TTavren* Owner;
};

// A new booklet of the model holding the empty root (defined with the
// booklet, never null).
std::unique_ptr<TMavaStabilityBookBase> CreateStabilityBook(TTavren* Owner);
