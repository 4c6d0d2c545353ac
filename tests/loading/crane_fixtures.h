#pragma once
// A load-case list as lifting gear sees it: a model, the two lists, and a
// record of what the gear asked of the loading conditions.
#include <memory>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "loading/MavaAFrame.h"
#include "loading/MavaCrane.h"
#include "model/TavrenUnit.h"

class TCraneFixtureOwner final : public IMavaCraneOwner {
public:
  std::unique_ptr<TTavren> Ship = TTavren::Create();
  TMavaLoadCraneList Cranes{TMavaLoadCraneList::TKind::Cranes};
  TMavaLoadCraneList AFrames{TMavaLoadCraneList::TKind::AFrames};
  std::vector<const TMavaLoadCraneBase*> RemovedFor, ResetFor;

  TTavren* CraneModel() const override { return Ship.get(); }
  TMavaLoadCraneList& CraneList() override { return Cranes; }
  TMavaLoadCraneList& AFrameList() override { return AFrames; }
  void RemoveCraneItems(const TMavaLoadCraneBase& Crane) override { RemovedFor.push_back(&Crane); }
  void ResetCraneItems(const TMavaLoadCraneBase& Crane) override { ResetFor.push_back(&Crane); }

  TMavaLoadCrane* NewCrane() { return static_cast<TMavaLoadCrane*>(Cranes.AddNew(this)); }
  TMavaLoadAFrame* NewAFrame() { return static_cast<TMavaLoadAFrame*>(AFrames.AddNew(this)); }
};

// A buffer set up as the model file sets it for Version.
inline void CraneFixtureBuffer(TMavaFileBuffer& B, std::uint16_t Version) {
  B.Version = Version;
  B.SinglePrecision = Version < Fv500;
  B.ShowReadError = false;
}

// Both lists as the load-case section holds them, cranes first.
inline std::string CraneFixtureSave(const TCraneFixtureOwner& Owner, std::uint16_t Version) {
  TMavaFileBuffer b;
  CraneFixtureBuffer(b, Version);
  Owner.Cranes.SaveBinary(b);
  Owner.AFrames.SaveBinary(b);
  return std::string(reinterpret_cast<const char*>(b.GetBytes()), static_cast<std::size_t>(b.Size()));
}

// Reads both lists from Bytes; false when the read failed or left bytes over.
inline bool CraneFixtureLoad(TCraneFixtureOwner& Owner, const std::string& Bytes, std::uint16_t Version) {
  TMavaFileBuffer b;
  CraneFixtureBuffer(b, Version);
  if (!Bytes.empty()) b.AddData(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  b.Rewind();
  Owner.Cranes.LoadBinary(b, &Owner);
  Owner.AFrames.LoadBinary(b, &Owner);
  return !b.ReadError && b.Position() == b.Size();
}
