// The crane state of a loading condition's "Crane" and "A-frame" items:
// where the gear's own parts and the load on its hook are when the gear
// stands as the item sets it (slew, luff, jib and extension of a crane, tilt
// and extension of an A-frame, the deck position, the hook drop).
//
// The gear is worked on as a copy without owner: setting the real crane's
// angles would mark the model modified and reset the state of every other
// item of the gear, and a query must leave the gear as the user set it.
// The copy is rebuilt, so the state is kept in the item and only worked
// out again when the item's settings, its weight or the gear changed (the
// gear resets its items' state through ResetCraneItems).
#include <cstdint>
#include <memory>

#include "loading/MavaAFrame.h"
#include "loading/MavaCrane.h"
#include "loading/MavaLoadCase.h"
#include "platform/Translate.h"

namespace {

void AddPart(TMavaCraneWeights& Parts, const std::string& Name, double Weight, const T3DCoordinate& At) {
  if (Weight == 0.0) return;
  Parts.push_back(TMavaCraneWeightItem{Name, Weight, At});
}

// The crane's parts at the settings; returns the rope point.
T3DCoordinate CraneAt(const TMavaLoadCrane& Source, const TMavaCraneProperties& S, std::int32_t Position,
                      TMavaCraneWeights& Parts) {
  std::unique_ptr<TMavaLoadCrane> C = TMavaLoadCrane::Create(nullptr);
  C->Assign(Source);
  // Neither is part of a copy, both are part of where the crane stands.
  C->PositionIndex = Position >= 0 ? Position : Source.PositionIndex;
  C->FlyJibIndex = Source.FlyJibIndex;
  C->SetSlewAngle(S.FirstAngle);
  C->SetLuffAngle(S.SecondAngle);
  C->SetJibAngle(S.JibAngle);
  C->SetExtension(S.Extension);
  C->Rebuild();  // the pivot level and the jib's centre follow position and jib angle
  AddPart(Parts, Translate("Boom"), C->BoomWeight, C->BoomCentre());
  for (int i = 0; i < static_cast<int>(C->Weights.size()); ++i) {
    const TMavaCraneWeight W = C->WeightInShip(i);
    AddPart(Parts, W.Name, W.Weight, W.CenterOfGravity);
  }
  if (C->KnuckleBoom) AddPart(Parts, Translate("Jib"), C->JibWeight, C->JibCentre());
  if (const TMavaFlyJib* F = C->SelectedFlyJib()) AddPart(Parts, F->Name, F->Weight, C->FlyJibCentre());
  return C->RopePoint();
}

// The A-frame's parts at the settings; returns the hook point.
T3DCoordinate AFrameAt(const TMavaLoadAFrame& Source, const TMavaCraneProperties& S, std::int32_t Position,
                       TMavaCraneWeights& Parts) {
  std::unique_ptr<TMavaLoadAFrame> A = TMavaLoadAFrame::Create(nullptr);
  A->Assign(Source);
  A->PositionIndex = Position >= 0 ? Position : Source.PositionIndex;
  A->SetTiltOffset(S.SecondAngle - A->TiltMin);
  A->SetExtension(S.Extension);
  A->Rebuild();
  const T3DCoordinate Hook = A->RopePoint();
  AddPart(Parts, A->Name, A->Weight, A->CentreOfGravityShip);
  for (const TMavaCraneWeight& W : A->ExtraWeights) AddPart(Parts, W.Name, W.Weight, A->TransformLocal(W.CenterOfGravity));
  return Hook;
}

}  // namespace

bool TMavaLoadCaseItem::CraneStructureCounts() const {
  const TMavaLoadCraneBase* Gear = Crane();
  return Gear && Gear->OwnWeightInLoadCases;
}

void TMavaLoadCaseItem::UpdateCraneState() const {
  const TMavaLoadCraneBase* Gear = Crane();
  if (!Gear) return;
  const TMavaCraneProperties& S = CraneProperties;
  const std::int32_t Position = CranePositionIndex();
  const double Load = GetWeight();
  const std::array<double, 6> Inputs{S.FirstAngle, S.SecondAngle, S.JibAngle, S.Extension, double(Position), Load};
  if (S.Calculated && S.StateGear == Gear && S.StateInputs == Inputs) return;

  ClearCraneWeights(S.Structure);
  ClearCraneWeights(S.Working);
  ClearCraneWeights(S.Suspended);
  T3DCoordinate Rope;
  if (const auto* C = dynamic_cast<const TMavaLoadCrane*>(Gear))
    Rope = CraneAt(*C, S, Position, S.Structure);
  else if (const auto* A = dynamic_cast<const TMavaLoadAFrame*>(Gear))
    Rope = AFrameAt(*A, S, Position, S.Structure);
  // A hanging load swings under the point it hangs from: at any heel its
  // weight acts through the rope point, not at the hook below it in the
  // ship's frame (which would put it too low and heel it with the hull).
  // Kept also at no weight: its centre still says where the rope is.
  S.Suspended.push_back(TMavaCraneWeightItem{Translate("Hook load"), Load, Rope});
  S.StateGear = Gear;
  S.StateInputs = Inputs;
  S.Calculated = 1;
}
