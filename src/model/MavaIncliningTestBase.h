#pragma once
// The inclining test as the model document sees it. The test itself
// (TMavaIncliningTest, loading/MavaIncliningTest.h) sits above the model,
// because its weights link tanks and it floats the hull on its own
// hydrostatic calculation; the model creates it through CreateIncliningTest,
// holds it by this base, reads and writes its section, and calls what is
// declared here. The 2-D drawing's record is plain data the model's drawing
// invalidates, so it lives here.
#include <memory>

#include "model/TavrenStandIns.h"

class TTavren;
class TTavrenBase;
class TMavaFileBuffer;

class TMavaIncliningTestBase {
public:
  explicit TMavaIncliningTestBase(TTavren* AOwner)
      : Arrangement(AOwner, StandIn::TMava2DArrangement::akIncliningTest), Owner(AOwner) {}
  virtual ~TMavaIncliningTestBase() = default;
  TMavaIncliningTestBase(const TMavaIncliningTestBase&) = delete;
  TMavaIncliningTestBase& operator=(const TMavaIncliningTestBase&) = delete;

  TTavren* OwnerShip() const noexcept { return Owner; }

  // Back to the test of a new model.
  virtual void Clear() = 0;
  virtual void LoadBinary(TMavaFileBuffer& Source) = 0;
  virtual void SaveBinary(TMavaFileBuffer& Destination) = 0;
  // A tank that is deleted: every weight of the four lists that links it
  // forgets it. True when any did.
  virtual bool RemoveTank(const TTavrenBase* Tank) = 0;
  // A compartment, the hull or a density changed: the liquids' cached
  // contents are computed again on their next use.
  virtual void InvalidateLiquids() = 0;

  StandIn::TMava2DArrangement Arrangement;

protected:
  TTavren* Owner;
};

// A new, cleared test of the model (defined with the test, never null).
std::unique_ptr<TMavaIncliningTestBase> CreateIncliningTest(TTavren* Owner);
