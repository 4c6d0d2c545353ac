// Placing the parts of moveable objects in a loading condition, and the
// general-cargo holds that the placed dividers leave.
//
// Placement writes into what all conditions share (tank Used flags, the hull
// layer that travels with a part, compartments cut from it). Every such
// write is guarded by a test whether it changes anything, the layer work
// runs only when the part changes position (or its travelling copy is
// missing), and the item's own values are compared before and after: a
// placement that finds everything in place leaves the model unmodified and
// the condition's results standing.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "geometry/MavaPolyMesh.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "loading/MavaLoadCase.h"
#include "loading/MavaLoadCaseList.h"
#include "loading/MavaPlacedItemGeometry.h"
#include "model/MavaEdit.h"
#include "model/MavaMoveableObjectUnit.h"
#include "model/TavrenUndo.h"
#include "model/TavrenUnit.h"
#include "platform/Translate.h"
#include "surface/MavaSubdivisionLayer.h"
#include "tanks/MavaBoxCompartment.h"
#include "tanks/MavaTanklist.h"

namespace {

// The comparison is exact on purpose of detecting change: repeating a placement from the same
// inputs computes the same numbers, so a tolerance would only hide small real moves.
bool SamePoint(const T3DCoordinate& A, const T3DCoordinate& B) { return A.X == B.X && A.Y == B.Y && A.Z == B.Z; }

// What a placement may change on an item of its own accord.
struct TPlacedState {
  std::string Name;
  double Weight;
  T3DCoordinate Centre, Offset, Angles;
  TMavaMoveableObject* Part;
  TMavaMoveableObjectPosition* Position;
  std::uint8_t Ballast, Kind;
  bool PlacementItem;
  // The aft and forward limits are left out of the snapshot, so a placement that only refreshes
  // them does not count as a change.
  static TPlacedState Of(const TMavaLoadCaseItem& I) {
    return {I.Name, I.Weight, I.CentreOfGravity, I.PlacementOffset, I.PlacementAngles, I.Position, I.Preset,
            I.BallastIndex, I.Kind(), I.PlacementItem};
  }
  bool operator==(const TPlacedState& O) const {
    return Name == O.Name && Weight == O.Weight && SamePoint(Centre, O.Centre) && SamePoint(Offset, O.Offset) &&
           SamePoint(Angles, O.Angles) && Part == O.Part && Position == O.Position && Ballast == O.Ballast &&
           Kind == O.Kind && PlacementItem == O.PlacementItem;
  }
};

// Gives null for a null pointer as well as for an object that is no TMavaTank, so callers test the
// result once for both cases.
TMavaTank* TankOf(TTavrenBase* T) { return dynamic_cast<TMavaTank*>(T); }

// Changed is only ever raised here, never lowered, so one flag can be passed through all steps of
// a placement and tell at the end whether any of them wrote something.
void SetUsedIfDifferent(TMavaTank* T, bool Value, bool& Changed) {
  if (!T || T->Used == Value) return;
  T->SetUsed(Value);
  Changed = true;
}

void SetLayerShown(TMavaSubdivisionLayer* L, bool Value, bool& Changed) {
  if (L->GetVisible() != Value) {
    L->SetVisible(Value);
    Changed = true;
  }
  if (L->GetShowInLoadCase() != Value) {
    L->SetShowInLoadCase(Value);
    Changed = true;
  }
}

// Exchange sort by the height of the items' centres, lowest first.
void SortByHeight(std::vector<TMavaLoadCaseItem*>& S) {
  // The 1e-4 margin keeps rounding differences between centres at the same height from causing an
  // exchange.
  for (std::size_t j = 0; j < S.size(); ++j)
    for (std::size_t k = j + 1; k < S.size(); ++k)
      if (S[k]->GetCentreOfGravity().Z < S[j]->GetCentreOfGravity().Z - 1e-4) std::swap(S[j], S[k]);
}

// The part's offset is turned with the position's rotation and added to its location. Unrotated,
// an offset of (1, 0, 2) at location (10, 0, 5) gives (11, 0, 7).
T3DCoordinate PartCentreAt(const TMavaMoveableObject& Part, const TMavaMoveableObjectPosition& P) {
  const double Turn = std::sqrt(P.Rotation.X * P.Rotation.X + P.Rotation.Y * P.Rotation.Y +
                                P.Rotation.Z * P.Rotation.Z);
  const T3DCoordinate Offset = Turn > 1e-6 ? TurnAbout(Part.Offset, {}, P.Rotation) : Part.Offset;
  return AddPoints(P.Location, Offset);
}

// The tank-liquid items of old tanks go over to the new tanks; tanks left
// over get items, items left over go.
void ReplacePositionTanks(TMavaLoadCase& C, const std::vector<TTavrenBase*>& Old, std::vector<TTavrenBase*> New,
                          bool& Changed) {
  // New is a copy because tanks are struck from it as they find an item. With old tanks A and B
  // and new tank C, A's item moves to C and B's item is removed; with old tank A and new tanks C
  // and D, A's item moves to C and D gets an item of its own below. An old tank without a liquid
  // item is passed over with its Used flag untouched.
  for (TTavrenBase* O : Old) {
    TMavaTank* T = TankOf(O);
    if (!T) continue;
    TMavaLoadCaseItem* Item = nullptr;
    for (std::int32_t i = 0; i < C.ItemCount() && !Item; ++i)
      if (C.Item(i)->Kind() == ikTankLiquid && C.Item(i)->Tank() == T) Item = C.Item(i);
    if (!Item) continue;
    // A tank of both presets keeps its item as it is.
    if (auto Same = std::find(New.begin(), New.end(), O); Same != New.end()) {
      New.erase(Same);
      SetUsedIfDifferent(T, true, Changed);
      continue;
    }
    SetUsedIfDifferent(T, false, Changed);
    if (!New.empty()) {
      TMavaTank* N = TankOf(New.front());
      New.erase(New.begin());
      if (!N) continue;
      SetUsedIfDifferent(N, true, Changed);
      if (Item->Tank() != N) {
        Item->SetLinkedObject(N);
        Changed = true;
      }
      // The item may now stand for a different tank, so results found for the old one must not be
      // used again.
      Item->SetResultsValid(false);
    } else {
      C.RemoveItem(Item, true);
      Changed = true;
    }
  }
  for (TTavrenBase* R : New) {
    TMavaTank* T = TankOf(R);
    if (!T) continue;
    bool Linked = false;
    // Here an item of any tank kind counts, not only a liquid one, so a tank that is already
    // listed in the condition does not get a second item.
    for (std::int32_t i = 0; i < C.ItemCount(); ++i)
      if (IsTankKind(C.Item(i)->Kind()) && C.Item(i)->Tank() == T) Linked = true;
    SetUsedIfDifferent(T, true, Changed);
    if (Linked) continue;
    // The item starts in the tank's own weight group, since a tank item's group always follows its
    // tank.
    TMavaLoadCaseItem* Item = C.AddItemInGroup(T->GetWeightGroup());
    Item->SetLinkedObject(T);
    Item->Density = T->GetDensity();
    Changed = true;
  }
}

// Works in two passes: the first puts every part back at the position's own height, the second
// raises the parts one above the other in the order of S. The caller therefore decides the
// stacking order. Free positions get neither pass.
void StackItemsAtPosition(TMavaLoadCase& C, const std::vector<TMavaLoadCaseItem*>& S,
                          const TMavaMoveableObjectPosition& P) {
  const bool Free = PositionFreePlacement(P);
  for (TMavaLoadCaseItem* I : S) {
    // A part stowed where it weighs nothing stays at the zero point.
    if (Free || !I->Position || (PartWeightlessWhenStowed(*I->Position) && PositionStowed(P))) continue;
    // Starting from the unstacked centre each time keeps the lifts from adding up when the same
    // stack is built again.
    I->CentreOfGravity = PartCentreAt(*I->Position, P);
    I->PlacementOffset.Z = 0.0;
  }
  if (Free || S.size() < 2) return;
  double s = 0.0;
  T3DCoordinate PrevR, PrevL, PrevH;
  C.ItemExtents(*S[0], PrevR, PrevL, PrevH, false);
  for (std::size_t k = 1; k < S.size(); ++k) {
    TMavaLoadCaseItem* I = S[k];
    T3DCoordinate R, L, H;
    C.ItemExtents(*I, R, L, H, false);
    const bool Stacks = I->Position && I->Position->LinkKind == 1 && I->Position->Tank;
    if (Stacks) {
      // The step is the previous part's height above its centre, plus this part's depth below its
      // centre, plus the gap. Parts reaching 1.0 above and below their centres with a gap of 0.1
      // are raised by 2.1, then 4.2. Only differences within one part's extents are used, so it
      // does not matter that they were measured before the lift.
      s += (PrevH.Z - PrevR.Z) + (R.Z - L.Z) + P.StackGap;
      I->CentreOfGravity.Z += s;
      I->PlacementOffset.Z = s;
    }
    PrevR = R;
    PrevL = L;
    PrevH = H;
  }
}

// The hull geometry that travels with the part, and the compartments of the
// part's tank cut from it.
void MoveTravellingGeometry(TMavaLoadCase& C, TMavaLoadCaseItem& I, TMavaMoveableObject& X,
                            TMavaMoveableObjectPosition& P, bool& Changed) {
  // Home holds the geometry at the default position and is the source of every copy; Travelling
  // holds nothing or one moved copy. Copying from Home each time means that successive moves do
  // not accumulate.
  TMavaSubdivisionLayer* Home = X.LayerA;
  TMavaSubdivisionLayer* Travelling = X.LayerB;
  TMavaMoveableObjectPosition* HomePosition = X.DefaultPosition;
  if (Travelling->NumberOfItems() > 0) {
    Travelling->DeleteGeometry();
    Changed = true;
  }
  // The layer that the tank's compartments must do without while they are rebuilt. It stays null
  // for a fixed position, where both layers remain in the compartment.
  TMavaSubdivisionLayer* Drop = nullptr;
  auto Copy = [&] {
    // The shift is relative to the default position: with home at X = 20 and the new position at X
    // = 50, the copy moves by 30.
    Home->CopyTransformed(*Travelling, HomePosition->Location, SubtractPoints(P.Location, HomePosition->Location),
                          P.Rotation);
    if (Travelling->NumberOfItems() > 0) Changed = true;
  };
  // The travelling layer is shown wherever it is not hidden on purpose (a
  // fixed position), empty at home: its flags then follow from where the
  // part stands alone, never from where it stood before.
  if (&P == HomePosition) {
    SetLayerShown(Home, true, Changed);
    SetLayerShown(Travelling, true, Changed);
    Drop = Travelling;
  } else if (!PresetFixed(I)) {
    Copy();
    SetLayerShown(Home, false, Changed);
    SetLayerShown(Travelling, true, Changed);
    Drop = Home;
  } else {
    // In a fixed position both layers are hidden, but the copy is still made, because the item's
    // limits are read from it below.
    SetLayerShown(Home, false, Changed);
    Copy();
    SetLayerShown(Travelling, false, Changed);
  }
  Travelling->CalculateSurfaceExtents();
  TMavaSubdivisionLayer* Shown = &P == HomePosition ? Home : Travelling;
  if (Shown == Home) Home->CalculateExtents();
  // Set before the tank is looked at, so a part without a tank gets its limits too.
  I.SetAftLimit(Shown->Min.X);
  I.SetForwardLimit(Shown->Max.X);

  TMavaTank* Tank = TankOf(X.Tank);
  if (!Tank) return;
  for (TMavaTankCompartment* Comp : Tank->Compartments()) {
    // Only compartments cut by exactly this pair of layers follow the part; the tank's other
    // compartments stay as they are.
    if (Comp->Kind >= 2 || Comp->LayerCount() != 2 || Comp->IndexOfLayer(Home) < 0 ||
        Comp->IndexOfLayer(Travelling) < 0)
      continue;
    auto* Box = dynamic_cast<TMavaTankBoxCompartment*>(Comp);
    if (Box && Box->IsBoundedByHull()) {
      Box->Rebuild();
      Box->GetVolume();  // builds it
      // The mesh points are overwritten with their placed coordinates. The rebuild just before
      // gives fresh points to start from; without it a second move would be applied to points
      // already moved.
      for (int k = 0; k < Box->Mesh->NumberOfPoints(); ++k) {
        TMavaPolyMeshPoint* Point = Box->Mesh->GetPoint(k);
        Point->SetCoordinate(PlacePointFloating(I, Point->Coordinate));
      }
      Box->Mesh->SetBuild(false);
    } else {
      // The hidden layer is taken out for the rebuild and put back after it, so that the
      // compartment still has its two layers and passes the test above at the next placement.
      if (Drop)
        if (const std::int32_t At = Comp->IndexOfLayer(Drop); At >= 0) Comp->DeleteLayer(At);
      // The side follows the position's y, with 0.001 of play about the centre line: Y = 4.5 gives
      // 0, Y = -4.5 gives 1 and Y = 0 gives 2.
      const std::uint8_t Side = P.Location.Y > 0.001 ? 0 : P.Location.Y < -0.001 ? 1 : 2;
      if (Comp->GetSide() != Side) Comp->SetSide(Side);
      Comp->Rebuild();
      if (Drop && Comp->IndexOfLayer(Drop) < 0) Comp->AddLayer(Drop, true);
    }
    Changed = true;
  }
  for (std::int32_t i = 0; i < C.ItemCount(); ++i)
    if (IsTankKind(C.Item(i)->Kind()) && C.Item(i)->Tank() == Tank) C.Item(i)->SetResultsValid(false);
}

// The common path of all placements. It finds or makes the part's single item, writes the
// position's values into it, exchanges tanks, moves geometry, restacks both the new and the old
// position, and only then compares with the state noted at the start. Returns null, with nothing
// touched, when the part or position is missing.
TMavaLoadCaseItem* Place(TMavaLoadCase& C, TMavaMoveableObject* X, TMavaMoveableObjectPosition* P,
                         std::uint8_t Ballast, bool& Changed) {
  if (!X || !P) return nullptr;
  TMavaMoveableObjectList& Object = *X->Owner;
  std::vector<TMavaLoadCaseItem*> S, M;
  std::vector<std::tuple<TMavaLoadCaseItem*, T3DCoordinate, T3DCoordinate>> Before;
  for (std::int32_t i = 0; i < C.ItemCount(); ++i) {
    TMavaLoadCaseItem* It = C.Item(i);
    if (It->Kind() != ikPointLoad) continue;
    // S collects the other parts at the target position, M the items of this part. No item is in
    // both, so removing surplus items of M leaves no dead pointer in S.
    if (It->Preset == P && It->Position != X) S.push_back(It);
    if (It->Position == X) M.push_back(It);
  }
  TMavaLoadCaseItem* I = nullptr;
  TMavaMoveableObjectPosition* P0 = nullptr;
  bool t0 = false;
  if (!M.empty()) {
    // A part has one item in a condition: of three, the last two are removed and the first is
    // kept. The loop ends at index 1, so the unsigned counter does not wrap.
    for (std::size_t k = M.size() - 1; k >= 1; --k) {
      C.RemoveItem(M[k], true);
      Changed = true;
    }
    I = M.front();
    // The old position must be read before Preset is overwritten; the tank exchange, the geometry
    // move and the restacking of the place left behind all need it.
    P0 = I->Preset;
    t0 = P0 && P0->TankCount() > 0;
    if (I->GetWeightGroup() != Object.WeightGroup) {
      I->SetWeightGroup(Object.WeightGroup);
      Changed = true;
    }
  } else {
    I = C.AddItemInGroup(Object.WeightGroup);
    Changed = true;
  }
  const TPlacedState Was = TPlacedState::Of(*I);
  // Stacking also moves the items of other parts, so the centres of all point loads are noted. The
  // steps up to the comparison remove only tank items, so these pointers stay valid.
  for (std::int32_t i = 0; i < C.ItemCount(); ++i)
    if (C.Item(i)->Kind() == ikPointLoad)
      Before.emplace_back(C.Item(i), C.Item(i)->CentreOfGravity, C.Item(i)->PlacementOffset);

  if (I->Kind() != ikPointLoad) I->SetKind(ikPointLoad);
  I->Position = X;
  I->Name = X->Name;
  I->Preset = P;
  I->BallastIndex = Ballast;

  if (Object.Kind == 4) {
    std::vector<TTavrenBase*> Old, New;
    // For a new item there is no old position, so Old is empty and the tanks of the new position
    // are simply added.
    if (P0) P0->GetTanks(Old);
    P->GetTanks(New);
    ReplacePositionTanks(C, Old, New, Changed);
  }

  TMavaTank* OwnTank = TankOf(X->Tank);
  if (PartWeightlessWhenStowed(*X) && PositionStowed(*P)) {
    I->Weight = 0.0;
    // 255 selects no ballast, as only indices below 128 are looked up.
    I->BallastIndex = 255;
    I->CentreOfGravity = {};
    I->SetAftLimit(X->GetAftEnd());
    I->SetForwardLimit(X->GetForeEnd());
    SetUsedIfDifferent(OwnTank, false, Changed);
  } else {
    // Leaving the stowage switches the tank back on that the stowage
    // switched off, so that the model returns to what it was.
    if (P0 && P0 != P && PartWeightlessWhenStowed(*X) && PositionStowed(*P0))
      SetUsedIfDifferent(OwnTank, true, Changed);
    // The weight is built up from the part's own weight each time, so placing again does not add
    // the ballast twice: a part of 50 with a ballast of 20 always gives 70, and its name gets the
    // ballast's name in brackets.
    I->Weight = X->Weight;
    if (I->BallastIndex < 128 && I->BallastIndex < X->BallastWeights.size()) {
      const TMavaBallastWeight& B = X->BallastWeights[I->BallastIndex];
      I->Weight += B.Weight;
      I->Name = X->Name + " (" + B.Name + ")";
    }
    // On a free position the centre is left where it is, and the angles are cleared only on
    // arrival, so that placing the part there again keeps its turn.
    if (PositionFreePlacement(*P)) {
      if (P0 != P) I->PlacementAngles = {};
    } else {
      I->CentreOfGravity = PartCentreAt(*X, *P);
    }
  }
  I->PlacementOffset = {};
  {
    T3DCoordinate Centre, Lo, Hi;
    C.ItemExtents(*I, Centre, Lo, Hi, false);
    I->SetAftLimit(Lo.X);
    I->SetForwardLimit(Hi.X);
  }
  if (!I->PlacementItem) Changed = true;
  I->PlacementItem = true;

  // The others are sorted before this part is appended, so it goes on top of them, even if it
  // stood lower in the same stack before.
  if (P->MaxObjectCount() >= 2) SortByHeight(S);
  if (std::find(S.begin(), S.end(), I) == S.end()) S.push_back(I);
  const bool t = t0 || P->TankCount() > 0;

  if (X->LinkKind == 2 && X->LayerA && X->LayerB && X->DefaultPosition) {
    // A copy can be missing although the position is unchanged, so that case also triggers the
    // layer work. Fixed positions are left out of the test.
    const bool CopyMissing = P != X->DefaultPosition && !PositionFixed(*P) && X->LayerB->NumberOfItems() == 0;
    if (P0 != P || !Was.PlacementItem || CopyMissing)
      MoveTravellingGeometry(C, *I, *X, *P, Changed);
    else {
      TMavaSubdivisionLayer* Shown = P == X->DefaultPosition ? X->LayerA : X->LayerB;
      Shown->CalculateExtents();
      I->SetAftLimit(Shown->Min.X);
      I->SetForwardLimit(Shown->Max.X);
    }
  } else if (X->LinkKind == 1 && X->Tank) {
    T3DCoordinate Centre, Lo, Hi;
    C.ItemExtents(*I, Centre, Lo, Hi, false);
    I->SetAftLimit(Lo.X);
    I->SetForwardLimit(Hi.X);
  }

  StackItemsAtPosition(C, S, *P);
  // The item already names the new position, so this collects only the parts left behind;
  // restacking them closes the gap that the part leaves.
  if (P0 && P0 != P) {
    S.clear();
    if (!PositionFreePlacement(*P0))
      for (std::int32_t i = 0; i < C.ItemCount(); ++i)
        if (C.Item(i)->Kind() == ikPointLoad && C.Item(i)->Preset == P0) S.push_back(C.Item(i));
    if (P0->MaxObjectCount() >= 2) SortByHeight(S);
    StackItemsAtPosition(C, S, *P0);
  }
  if (!(TPlacedState::Of(*I) == Was)) Changed = true;
  for (const auto& [It, Centre, Offset] : Before)
    if (!SamePoint(It->CentreOfGravity, Centre) || !SamePoint(It->PlacementOffset, Offset)) Changed = true;

  // Runs after the stacking because the dividers are taken from the final centres and extents. The
  // old position counts too: leaving one with tanks can open a hold again.
  if (t) C.AssignHolds();
  if (Changed) {
    if (C.Calculated()) C.SetCalculated(false);
    if (TTavren* Model = C.Model(); Model && !Model->GetFileChanged()) Model->SetFileChanged(true);
    C.Owner->GeneralCargoArrangement.Invalidate();
    C.Owner->CraneArrangement.Invalidate();
  }
  return I;
}

}  // namespace

TMavaLoadCaseItem* TMavaLoadCase::PlaceMoveableObject(TMavaMoveableObject* Part, TMavaMoveableObjectPosition* Position,
                                                      std::uint8_t BallastIndex) {
  bool Changed = false;
  return Place(*this, Part, Position, BallastIndex, Changed);
}

// The undo object is made before anything is written and is thrown away when the placement changed
// nothing, so the user gets no empty undo step. Without a model or its edit object the part is
// placed without undo.
TMavaLoadCaseItem* TMavaLoadCase::PlaceMoveableObjectByUser(TMavaMoveableObject* Part,
                                                            TMavaMoveableObjectPosition* Position,
                                                            std::uint8_t BallastIndex) {
  TTavren* M = Model();
  TMavaUndoObject* Undo = (M && M->Edit) ? M->Edit->CreateUndoObject(false, Translate("Place moveable object"))
                                         : nullptr;
  bool Changed = false;
  TMavaLoadCaseItem* Result = Place(*this, Part, Position, BallastIndex, Changed);
  if (Undo) {
    if (Changed)
      Undo->Accept();
    else
      Undo->Delete();
  }
  return Result;
}

void TMavaLoadCase::PlaceMoveableObjects() {
  // The work is listed first because placing can add and remove items, which would upset a running
  // index. Parts and positions are stored, not items, since an item may be gone by its turn.
  std::vector<std::tuple<TMavaMoveableObject*, TMavaMoveableObjectPosition*, std::uint8_t>> Due;
  for (std::int32_t i = 0; i < ItemCount(); ++i) {
    const TMavaLoadCaseItem* I = Item(i);
    // Both limits near zero mark an item whose extents are not worked out yet. A part reaching
    // from -10 to 0 is not due, as only one of its limits is zero.
    if (I->IsPlaced() && std::fabs(I->AftLimit) < 1e-4 && std::fabs(I->ForwardLimit) < 1e-4)
      Due.emplace_back(I->Position, I->Preset, I->BallastIndex);
  }
  for (const auto& [Part, Position, Ballast] : Due) PlaceMoveableObject(Part, Position, Ballast);
}

void TMavaLoadCase::SetMoveableObjectPosition(TMavaMoveableObject* Part, TMavaMoveableObjectPosition* Position,
                                              int BallastIndex, double) {
  // The range is tested before the cast, which would otherwise wrap 256 to 0 and pick the first
  // ballast. Both -1 and 300 become 255, no ballast.
  PlaceMoveableObject(Part, Position,
                      BallastIndex < 0 || BallastIndex > 255 ? std::uint8_t{255}
                                                             : static_cast<std::uint8_t>(BallastIndex));
}

T3DCoordinate TMavaLoadCase::ShipToFloatingPoint(const T3DCoordinate& Point) const {
  return HydrostaticCalc().ShipToFloating(Point);
}

// Gives the box around the placed mesh points of the part's tank, and its centre of gravity.
// Without a part all three points are zero; without a tank the box shrinks to a line along x
// between the part's ends.
void TMavaLoadCase::ItemExtents(const TMavaLoadCaseItem& Item, T3DCoordinate& Centre, T3DCoordinate& Minimum,
                                T3DCoordinate& Maximum, bool Floating) const {
  Centre = Minimum = Maximum = {};
  if (!Item.Position) return;
  const TMavaMoveableObject& Part = *Item.Position;
  TMavaTank* Shape = TankOf(Part.Tank);
  const T3DCoordinate G = Item.CentreOfGravity;
  if (!Shape) {
    Minimum = {G.X + Part.GetAftEnd(), G.Y, G.Z};
    Maximum = {G.X + Part.GetForeEnd(), G.Y, G.Z};
    return;
  }
  auto Carry = [&](const T3DCoordinate& P) { return Floating ? PlacePointFloating(Item, P) : PlacePoint(Item, P); };
  bool First = true;
  for (TMavaTankCompartment* Comp : Shape->Compartments()) {
    Comp->GetVolume();  // builds it when it is not built
    if (!Comp->Mesh) continue;
    for (int k = 0; k < Comp->Mesh->NumberOfPoints(); ++k) {
      const T3DCoordinate Q = Carry(Comp->Mesh->GetPoint(k)->Coordinate);
      // The box starts from the first point, not from zero, which would otherwise be drawn into
      // the extents of a part that lies away from the origin.
      if (First) {
        Minimum = Maximum = Q;
        First = false;
      } else {
        Minimum = {std::min(Minimum.X, Q.X), std::min(Minimum.Y, Q.Y), std::min(Minimum.Z, Q.Z)};
        Maximum = {std::max(Maximum.X, Q.X), std::max(Maximum.Y, Q.Y), std::max(Maximum.Z, Q.Z)};
      }
    }
  }
  Centre = Carry(Shape->GetCenterOfGravity());
  TTavren* M = Model();
  if (!M || !M->Surface) return;
  T3DCoordinate HullMin, HullMax;
  M->SurfaceExtents(false, HullMin, HullMax);
  if (HullMax.X <= HullMin.X) return;  // no hull to keep within
  // Only the length is cut to the hull. With a hull from 0 to 100, a part from -3 to 8 becomes 0
  // to 8, and one from -9 to -3 becomes 0 to 0, so the minimum does not pass the maximum.
  if (Minimum.X < HullMin.X) {
    Minimum.X = HullMin.X;
    if (Maximum.X < HullMin.X) Maximum.X = HullMin.X;
  }
  if (Maximum.X > HullMax.X) {
    Maximum.X = HullMax.X;
    if (Minimum.X > HullMax.X) Minimum.X = HullMax.X;
  }
}

// Chooses the hold tanks that fit between the placed dividers, then brings the condition's tank
// items of the arrangement's group in line with that choice. A locked condition, or an arrangement
// without tanks, is left alone.
void TMavaLoadCase::AssignHolds() {
  TMava2DGeneralCargoArrangement& Arrangement = Owner->GeneralCargoArrangement;
  if (Arrangement.Tanks.empty() || Locked) return;
  TMavaWeightGroup* Group = Arrangement.WeightGroup;
  auto* FirstHold = dynamic_cast<TMavaTankBase*>(Arrangement.Tanks.front());
  // The box starts inside out, so it stays that way when no tank is found, which the test after
  // the loop detects.
  T3DCoordinate Lo{1e30, 1e30, 1e30}, Hi{-1e30, -1e30, -1e30};
  for (TTavrenBase* B : Arrangement.Tanks)
    if (auto* T = dynamic_cast<TMavaTankBase*>(B)) {
      const T3DCoordinate A = T->GetMin(), Z = T->GetMax();
      Lo = {std::min(Lo.X, A.X), std::min(Lo.Y, A.Y), std::min(Lo.Z, A.Z)};
      Hi = {std::max(Hi.X, Z.X), std::max(Hi.Y, Z.Y), std::max(Hi.Z, Z.Z)};
    }
  if (Lo.X > Hi.X) return;

  // The ends are set out by 0.01 because the search below wants tanks strictly between two
  // positions; a hold reaching right to the end would otherwise be missed.
  std::vector<double> Dividers{Lo.X - 0.01, Hi.X + 0.01};
  for (std::int32_t i = 0; i < ItemCount(); ++i) {
    const TMavaLoadCaseItem& I = *Item(i);
    // IsPlaced comes first because the tests after it read through Preset and Position.
    if (!I.IsPlaced() || I.Preset->Owner != I.Position->Owner || !I.Preset->IsOptionActive() || PresetFixed(I))
      continue;
    T3DCoordinate Centre, Min, Max;
    ItemExtents(I, Centre, Min, Max, false);
    // A part divides the hold only when it reaches 0.9 of the height of the highest hold top,
    // measured from z = 0: with a top at 10, it must reach 9. Lower ones do not split the space.
    if (Max.Z >= 0.9 * Hi.Z) Dividers.push_back(I.CentreOfGravity.X);
  }
  std::sort(Dividers.begin(), Dividers.end());
  std::vector<double> Positions;
  // Dividers closer than 1e-5 count as one, so no empty sliver appears between them.
  for (double D : Dividers)
    if (Positions.empty() || D - Positions.back() >= 1e-5) Positions.push_back(D);

  std::vector<TMavaTank*> GroupTanks;
  if (Group)
    for (IMavaWeightGroupMember* Member : Group->Items())
      if (Member->WeightGroupMemberKind() == TMavaWeightGroupMemberKind::Tank)
        if (auto* T = dynamic_cast<TMavaTank*>(Member)) GroupTanks.push_back(T);

  std::vector<TMavaTankBase*> Selection;
  auto Selected = [&](const TMavaTankBase* T) { return std::find(Selection.begin(), Selection.end(), T) != Selection.end(); };
  for (std::size_t k = 0; k + 1 < Positions.size(); ++k) {
    std::vector<TMavaTank*> Between;
    // A tank must lie wholly between two neighbouring dividers. Of those that do, the one with the
    // largest volume ends last in the sort and is chosen: between 20 and 50, a tank from 20.1 to
    // 49.9 normally wins over one from 20.1 to 35.
    for (TMavaTank* T : GroupTanks)
      if (T->GetMin().X > Positions[k] && T->GetMax().X < Positions[k + 1]) Between.push_back(T);
    if (Between.empty()) continue;
    for (std::size_t j = 0; j < Between.size(); ++j)
      for (std::size_t m = j + 1; m < Between.size(); ++m)
        if (Between[m]->GetVolume() < Between[j]->GetVolume()) std::swap(Between[j], Between[m]);
    if (!Selected(Between.back())) Selection.push_back(Between.back());
  }

  if (!Selection.empty() && FirstHold) {
    double Bottom = 1e30;
    for (TMavaTankBase* T : Selection) Bottom = std::min(Bottom, T->GetMin().Z);
    // When the chosen tanks start more than 0.1 above the first hold's bottom, the space under
    // them needs a tank too. The largest unchosen one ending below that level is added: for a
    // bottom at 8, a top at 8.05 qualifies and one at 8.2 does not.
    if (Bottom > FirstHold->GetMin().Z + 0.1) {
      TMavaTank* Lower = nullptr;
      for (TMavaTank* T : GroupTanks)
        if (!Selected(T) && T->GetMax().Z < Bottom + 0.1 && (!Lower || T->GetVolume() > Lower->GetVolume()))
          Lower = T;
      if (Lower) Selection.push_back(Lower);
    }
  }

  // A lone tank must fill the space between its nearest dividers to within 0.5 at each end. With
  // dividers at 20 and 50, a tank from 20.1 to 49.7 stays; with the forward one at 51 it is 1.3
  // short and the choice is dropped.
  if (Selection.size() == 1) {
    const double A = Selection[0]->GetMin().X, B = Selection[0]->GetMax().X;
    double Aft = A, Fore = B;
    bool HasAft = false, HasFore = false;
    for (double D : Positions) {
      if (D < A + 0.01 && (!HasAft || std::fabs(D - A) < std::fabs(Aft - A))) {
        Aft = D;
        HasAft = true;
      }
      if (D > B - 0.01 && (!HasFore || std::fabs(D - B) < std::fabs(Fore - B))) {
        Fore = D;
        HasFore = true;
      }
    }
    if (std::fabs(A - Aft) > 0.5 || std::fabs(B - Fore) > 0.5) Selection.clear();
  }
  // Without a usable choice, which includes an arrangement without a weight group, all of its
  // tanks are used.
  if (Selection.empty())
    for (TTavrenBase* B : Arrangement.Tanks)
      if (auto* T = dynamic_cast<TMavaTankBase*>(B)) Selection.push_back(T);

  std::vector<TMavaLoadCaseItem*> Collected;
  for (std::int32_t i = 0; i < ItemCount(); ++i) {
    TMavaLoadCaseItem* I = Item(i);
    if (IsTankKind(I->Kind()) && Group && I->GetWeightGroup() == Group) Collected.push_back(I);
  }
  for (TMavaTankBase* T : Selection) {
    auto Kept = std::find_if(Collected.begin(), Collected.end(),
                             [&](const TMavaLoadCaseItem* I) { return I->Tank() == T; });
    if (Kept != Collected.end()) {
      // Taking an item off the list is what keeps it, with its contents; whatever is still
      // collected after the loop belongs to holds no longer chosen and is removed.
      Collected.erase(Kept);
      continue;
    }
    auto* Tank = dynamic_cast<TMavaTank*>(T);
    if (!Tank) continue;
    TMavaLoadCaseItem* I = AddItemInGroup(Group);
    I->SetLinkedObject(Tank);
    I->SetKind(ikTankSolid);
  }
  if (Selection.empty()) return;
  for (TMavaLoadCaseItem* I : Collected) RemoveItem(I, true);
  Arrangement.Invalidate();
}
