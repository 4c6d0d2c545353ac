/*
 * Manages moveable objects. A TMavaMoveableObjectList owns its parts, positions and presets, which
 * point at one another and, through the owner interface, at tanks and layers. Records hold indices
 * instead of pointers, so loading goes positions, parts, the positions' part lists, then presets,
 * each step finding what it refers to. Links to other lists wait as indices until
 * ResolveMoveableObjectReferences runs. Locations, extents and weights are worked out on request,
 * while UpdateLoadCases and ApplyToLoadCase carry placements into the loading conditions.
 */
#include "model/MavaMoveableObjectUnit.h"

#include <algorithm>
#include <cmath>

#include "foundation/MavaFileBuffer.h"
#include "model/MavaStoredPicture.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"

namespace {
// Lets the load and save code look up indices without a null branch when the list has no owner.
IMavaMoveableObjectOwner& NoOwner() {
  static IMavaMoveableObjectOwner owner;
  return owner;
}

std::int64_t FloatSize(const TMavaFileBuffer& B) { return B.SinglePrecision ? 4 : 8; }

template <class T>
T* ItemAt(const std::vector<std::unique_ptr<T>>& List, std::int64_t Index) {
  // An index outside the list, such as the -1 stored for no reference, gives null. IndexIn does
  // the reverse, so a null pointer survives saving and loading.
  if (Index < 0 || Index >= static_cast<std::int64_t>(List.size())) return nullptr;
  return List[static_cast<std::size_t>(Index)].get();
}

template <class T>
int IndexIn(const std::vector<std::unique_ptr<T>>& List, const T* Item) {
  if (!Item) return -1;
  for (std::size_t i = 0; i < List.size(); ++i)
    if (List[i].get() == Item) return static_cast<int>(i);
  return -1;
}

bool Contains(const std::unique_ptr<std::vector<TMavaMoveableObject*>>& List, const TMavaMoveableObject* Part) {
  return List && std::find(List->begin(), List->end(), Part) != List->end();
}

// The list exists only while it has entries. This matters for the allowed parts: MayUse takes a
// missing list as no restriction, while an empty one would turn every part away.
void SetInList(std::unique_ptr<std::vector<TMavaMoveableObject*>>& List, TMavaMoveableObject* Part, bool Value) {
  if (!Part) return;
  if (Value) {
    if (!List) List = std::make_unique<std::vector<TMavaMoveableObject*>>();
    // A part already listed is not added twice.
    if (std::find(List->begin(), List->end(), Part) == List->end()) List->push_back(Part);
  } else if (List) {
    List->erase(std::remove(List->begin(), List->end(), Part), List->end());
    if (List->empty()) List.reset();
  }
}

// A range must be wider than this for a position to count as moveable or rotatable along that
// axis.
constexpr double MoveTolerance = 0.001;
}  // namespace

// --- the part -------------------------------------------------------------

IMavaMoveableObjectOwner* TMavaMoveableObject::ListOwner() const { return Owner ? Owner->Owner() : nullptr; }

// Owner is kept, since LoadBinary calls this first and then needs the owner to turn indices into
// pointers.
void TMavaMoveableObject::Clear() {
  Name.clear();
  HasBallastWeights = false;
  BallastWeights.clear();
  Weight = 0.0;
  Offset = {};
  AftEnd = ForeEnd = 0.0;
  ObjectFlag = false;
  LinkKind = 0;
  DefaultPosition = nullptr;
  Tank = nullptr;
  LayerA = LayerB = nullptr;
}

double TMavaMoveableObject::GetAftEnd() const {
  T3DCoordinate mn, mx, centre;
  const IMavaMoveableObjectOwner* o = ListOwner();
  // Measured from the tank's centre, so a tank starting at x = 10 with its centre at 14 gives -4.
  // The live geometry is preferred, and the stored AftEnd serves when there is no tank or no
  // geometry.
  if (Tank && o && o->TankGeometry(Tank, mn, mx, centre)) return mn.X - centre.X;
  return AftEnd;
}

double TMavaMoveableObject::GetForeEnd() const {
  T3DCoordinate mn, mx, centre;
  const IMavaMoveableObjectOwner* o = ListOwner();
  if (Tank && o && o->TankGeometry(Tank, mn, mx, centre)) return mx.X - centre.X;
  return ForeEnd;
}

TColor TMavaMoveableObject::GetColor() const {
  const IMavaMoveableObjectOwner* o = ListOwner();
  if (Tank && o) return o->TankColor(Tank);
  return 0x1FFFFFFF;
}

int TMavaMoveableObject::GetIndex() const { return Owner ? Owner->IndexOfObject(this) : -1; }

T3DCoordinate TMavaMoveableObject::GetLocation() const {
  const TMavaMoveableObjectPosition* position = DefaultPosition;
  // A part has a location of its own only in a list weighed as a group and at a default position
  // that is not excluded; otherwise the zero point is returned.
  if (!Owner || !Owner->WeighAsGroup || !position || position->Excluded) return {};
  T3DCoordinate result{position->Location.X + Offset.X, position->Location.Y + Offset.Y,
                       position->Location.Z + Offset.Z};
  // Parts stacked at the same position: each tank-shaped part earlier in the
  // list stands below this one and lifts it by one height of this part's
  // tank plus one gap (not by a running sum, which would grow quadratically).
  T3DCoordinate mn, mx, centre;
  const IMavaMoveableObjectOwner* o = ListOwner();
  if (!Tank || !o || !o->TankGeometry(Tank, mn, mx, centre)) return result;
  // With a tank 2 high, a gap of 0.5 and two tank-shaped parts earlier at the same position, Z
  // rises by 2 * 2.5 = 5.
  int below = 0;
  for (int i = 0; i < Owner->ObjectCount(); ++i) {
    const TMavaMoveableObject* other = Owner->Objects(i);
    // The list order is the stacking order, so counting stops at the part itself.
    if (other == this) break;
    if (other->DefaultPosition == position && other->Tank) ++below;
  }
  result.Z += below * ((mx.Z - mn.Z) + position->StackGap);
  return result;
}

void TMavaMoveableObject::GetWeights(int BallastIndex, double& First, double& Second) const {
  First = Second = 0.0;
  // An index outside the ballast weights, such as the -1 used by TotalWeight, means no ballast.
  const bool ballast = BallastIndex >= 0 && BallastIndex < static_cast<int>(BallastWeights.size());
  const double b = ballast ? BallastWeights[static_cast<std::size_t>(BallastIndex)].Weight : 0.0;
  // With a weight of 10 and a ballast of 3, a list weighed as a group gives 10 and 3; any other
  // list gives 0 and 13.
  if (Owner && Owner->WeighAsGroup) {
    First = Weight;
    Second = b;
  } else {
    Second = Weight + b;
  }
}

void TMavaMoveableObject::SetTank(TTavrenBase* ATank) {
  Tank = ATank;
  if (Tank) {
    // A tank brings its own geometry, so an offset set earlier is dropped.
    Offset = {};
    T3DCoordinate mn, mx, centre;
    const IMavaMoveableObjectOwner* o = ListOwner();
    if (o && o->TankGeometry(Tank, mn, mx, centre)) {
      // The ends are copied as well, so they remain as stored values for when the tank's geometry
      // is not available.
      AftEnd = mn.X - centre.X;
      ForeEnd = mx.X - centre.X;
    }
    // A link of kind 2 is kept; any other kind becomes 1 with a tank, and 0 once the tank is taken
    // away.
    if (LinkKind != 2) LinkKind = 1;
  } else {
    LinkKind = 0;
  }
  // Comes last, so the loading conditions are updated with the new tank and ends already in place.
  UpdateLoadCases();
}

void TMavaMoveableObject::GetPossiblePositions(TPossiblePositions& Result, const IMavaMoveableLoadCase* LoadCase) const {
  Result.clear();
  if (!LoadCase || !Owner) return;
  // Candidates are the list's own positions first, then those that other lists share with it; the
  // result keeps that order.
  std::vector<TMavaMoveableObjectPosition*> candidates;
  for (int i = 0; i < Owner->PositionCount(); ++i) candidates.push_back(Owner->Positions(i));
  std::vector<TMavaMoveableObjectPosition*> shared;
  if (Owner->GetSharingPositions(shared)) candidates.insert(candidates.end(), shared.begin(), shared.end());
  const std::vector<IMavaMoveableLoadCase::TPlacedItem> items = LoadCase->PlacedItems();
  for (TMavaMoveableObjectPosition* position : candidates) {
    if (position->Excluded || !position->MayUse(this)) continue;
    TPossiblePosition possible{position, position->Location, false};
    const int capacity = position->MaxObjectCount();
    int count = 0;
    bool fails = false;
    for (const auto& item : items) {
      if (item.Position != position || !item.Part) continue;
      if (item.Part != this) {
        // The part goes on top of what is there: at a position with Z = 5 holding items that reach
        // 7 and 9, it is offered at 9. An item that is this part itself does not raise it.
        if (possible.Location.Z < item.Max.Z) possible.Location.Z = item.Max.Z;
        possible.Raised = true;
      }
      ++count;
      // A full position is left out unless it can move. With a capacity of 2 the second item found
      // there ends the search, and this part counts too if it is already placed there.
      if (capacity != 0 && count >= capacity && !position->CanMove()) {
        fails = true;
        break;
      }
    }
    if (!fails) Result.push_back(possible);
  }
}

void TMavaMoveableObject::UpdateLoadCases() {
  const IMavaMoveableObjectOwner* o = ListOwner();
  if (!o) return;
  for (int i = 0; i < o->LoadCaseCount(); ++i) {
    IMavaMoveableLoadCase* loadCase = o->LoadCase(i);
    if (!loadCase) continue;
    // Collected first: placing changes the condition's items.
    std::vector<TMavaMoveableObjectPosition*> places;
    // Items with ItemFlag set are left alone; each other placement of this part is set again at
    // the position it already has.
    for (const auto& item : loadCase->PlacedItems())
      if (item.Part == this && !item.ItemFlag) places.push_back(item.Position);
    for (TMavaMoveableObjectPosition* position : places)
      loadCase->SetMoveableObjectPosition(this, position, -1, 1e10);
  }
}

void TMavaMoveableObject::LoadBinary(TMavaFileBuffer& Buffer) {
  Clear();
  const int v = Buffer.Version;
  const IMavaMoveableObjectOwner& o = ListOwner() ? *ListOwner() : NoOwner();
  Buffer.LoadString(Name);
  // This coordinate is read only to get past it; SaveBinary writes a zero point in its place.
  T3DCoordinate dropped;
  Buffer.LoadCoordinate(dropped);
  Buffer.LoadFloat(Weight);
  Buffer.LoadCoordinate(Offset);
  Buffer.LoadFloat(AftEnd);
  Buffer.LoadFloat(ForeEnd);
  Buffer.LoadBoolean(ObjectFlag);
  std::int32_t index = -1;
  Buffer.LoadInteger(index);
  // Works because the list loads its positions before its parts. An index without a position gives
  // null.
  DefaultPosition = Owner ? Owner->Positions(index) : nullptr;
  if (v >= 79) {
    std::int32_t kind = 0;
    Buffer.LoadInteger(kind);
    LinkKind = static_cast<std::uint8_t>(kind);
  }
  if (v < 59) return;
  Buffer.LoadInteger(index);
  // A tank found here sets the kind to 1 even if another was read, and a layer found below sets it
  // to 2, so layers take precedence. Records from 59 to 78 store no kind and depend on this.
  if (index != -1) {
    Tank = o.Tank(index);
    LinkKind = 1;
  }
  if (v < 79) return;
  // The layers are stored in this order, LayerA before LayerB.
  for (TMavaSubdivisionLayer** layer : {&LayerA, &LayerB}) {
    Buffer.LoadInteger(index);
    if (index != -1) {
      *layer = o.Layer(index);
      LinkKind = 2;
    }
  }
  // Versions 270 to 354 hold a flag, and from 272 also a number, that are read past and not kept.
  if (v >= 270 && v < 355) {
    bool flag = false;
    Buffer.LoadBoolean(flag);
    if (v >= 272) Buffer.LoadInteger(index);
  }
  if (v < 366) return;
  Buffer.LoadBoolean(HasBallastWeights);
  if (!HasBallastWeights) return;
  std::int32_t n = 0;
  Buffer.LoadInteger(n);
  // A ballast weight takes at least a text length and one float: 8 bytes in single precision, 12
  // in double.
  if (!Buffer.CheckCount(n, 4 + FloatSize(Buffer))) return;
  BallastWeights.resize(static_cast<std::size_t>(n));
  for (TMavaBallastWeight& w : BallastWeights) {
    Buffer.LoadString(w.Name);
    Buffer.LoadFloat(w.Weight);
  }
}

// Writes the fields in the order and under the version limits of LoadBinary; changing one side
// alone would shift every field behind the change.
void TMavaMoveableObject::SaveBinary(TMavaFileBuffer& Buffer) const {
  const int v = Buffer.Version;
  const IMavaMoveableObjectOwner& o = ListOwner() ? *ListOwner() : NoOwner();
  Buffer.AddString(Name);
  Buffer.AddCoordinate({});
  Buffer.AddFloat(Weight);
  Buffer.AddCoordinate(Offset);
  Buffer.AddFloat(AftEnd);
  Buffer.AddFloat(ForeEnd);
  Buffer.AddBoolean(ObjectFlag);
  Buffer.AddInteger(Owner ? Owner->IndexOfPosition(DefaultPosition) : -1);
  if (v >= 79) Buffer.AddInteger(LinkKind);
  if (v < 59) return;
  Buffer.AddInteger(Tank ? o.TankIndex(Tank) : -1);
  if (v < 79) return;
  Buffer.AddInteger(LayerA ? o.LayerIndex(LayerA) : -1);
  Buffer.AddInteger(LayerB ? o.LayerIndex(LayerB) : -1);
  // Placeholders that keep the layout of these versions, matching the fields LoadBinary reads
  // past.
  if (v >= 270 && v < 355) {
    Buffer.AddBoolean(false);
    if (v >= 272) Buffer.AddInteger(0x1FFFFFFF);
  }
  if (v >= 366) {
    Buffer.AddBoolean(HasBallastWeights);
    if (HasBallastWeights) {
      Buffer.AddInteger(static_cast<std::int32_t>(BallastWeights.size()));
      for (const TMavaBallastWeight& w : BallastWeights) {
        Buffer.AddString(w.Name);
        Buffer.AddFloat(w.Weight);
      }
    }
  }
  // The loading-computer variant needs both layers, and the tank's
  // compartments must hold them; the record is written all the same.
  if (LinkKind == 2 && o.LoadingComputerFlag()) {
    if (!LayerA || !LayerB) {
      MessageDlg(Translate("Check layer settings of moveable object ") + Name, mtError, mbOK);
    } else if (Tank) {
      for (const TMavaSubdivisionLayer* layer : {LayerA, LayerB}) {
        // One message appears for each compartment without the layer, so three such compartments
        // give three messages.
        const int missing = o.CompartmentsWithoutLayer(Tank, layer);
        for (int i = 0; i < missing; ++i)
          MessageDlg(Translate("Tank ") + o.TankName(Tank) + Translate(" should include layer ") + o.LayerName(layer),
                     mtError, mbOK);
      }
    }
  }
}

// --- the position -----------------------------------------------------------

void TMavaMoveableObjectPosition::Clear() {
  SharedWith = nullptr;
  SharedWithIndex = -1;
  Name.clear();
  Location = {};
  MaxObjects = 1;
  PositionOption = Excluded = Moveable = false;
  MoveMinimum = MoveMaximum = {};
  RotationMinimum = {};
  // The full range stays in force for records below version 356, which store no rotation limits.
  RotationMaximum = {360.0, 360.0, 360.0};
  Rotation = {};
  StackGap = 0.0;
  Tanks.clear();
  AllowedObjects.reset();
  ExcludedObjects.reset();
}

int TMavaMoveableObjectPosition::GetIndex() const { return Owner ? Owner->IndexOfPosition(this) : -1; }

int TMavaMoveableObjectPosition::MaxObjectCount() const {
  // A stored 0 stands for no limit and is answered with the number of parts in the list, so five
  // parts give 5.
  if (MaxObjects == 0) return Owner ? Owner->ObjectCount() : 0;
  return MaxObjects;
}

int TMavaMoveableObjectPosition::TankCount() const {
  // The tanks count only for a list of kind 4, the same condition under which they are saved and
  // loaded.
  return Owner && Owner->Kind == 4 ? static_cast<int>(Tanks.size()) : 0;
}

void TMavaMoveableObjectPosition::GetTanks(std::vector<TTavrenBase*>& List) const {
  List.clear();
  List.insert(List.end(), Tanks.begin(), Tanks.end());
}

void TMavaMoveableObjectPosition::RemoveTank(const TTavrenBase* Tank) {
  Tanks.erase(std::remove(Tanks.begin(), Tanks.end(), Tank), Tanks.end());
}

void TMavaMoveableObjectPosition::SetAllowed(TMavaMoveableObject* Part, bool Value) {
  SetInList(AllowedObjects, Part, Value);
}
void TMavaMoveableObjectPosition::SetExcluded(TMavaMoveableObject* Part, bool Value) {
  SetInList(ExcludedObjects, Part, Value);
}
bool TMavaMoveableObjectPosition::IsAllowed(const TMavaMoveableObject* Part) const {
  return Contains(AllowedObjects, Part);
}
bool TMavaMoveableObjectPosition::IsExcluded(const TMavaMoveableObject* Part) const {
  return Contains(ExcludedObjects, Part);
}
bool TMavaMoveableObjectPosition::MayUse(const TMavaMoveableObject* Part) const {
  // Exclusion is tested first and wins even when the part is also on the allowed list. Without an
  // allowed list, every part not excluded may use the position.
  if (IsExcluded(Part)) return false;
  return !AllowedObjects || IsAllowed(Part);
}

bool TMavaMoveableObjectPosition::CanMoveX() const {
  // All three conditions are needed: limits of 0 to 5 do not help while the position is excluded
  // or not marked moveable.
  return Moveable && !Excluded && MoveMaximum.X - MoveMinimum.X > MoveTolerance;
}
bool TMavaMoveableObjectPosition::CanMoveY() const {
  return Moveable && !Excluded && MoveMaximum.Y - MoveMinimum.Y > MoveTolerance;
}
bool TMavaMoveableObjectPosition::CanMoveZ() const {
  return Moveable && !Excluded && MoveMaximum.Z - MoveMinimum.Z > MoveTolerance;
}
bool TMavaMoveableObjectPosition::CanRotateX() const {
  // Rotation also depends on CanMove, so a wide rotation range alone is not enough.
  return CanMove() && RotationMaximum.X - RotationMinimum.X > MoveTolerance;
}
bool TMavaMoveableObjectPosition::CanRotateY() const {
  return CanMove() && RotationMaximum.Y - RotationMinimum.Y > MoveTolerance;
}
bool TMavaMoveableObjectPosition::CanRotateZ() const {
  return CanMove() && RotationMaximum.Z - RotationMinimum.Z > MoveTolerance;
}

bool TMavaMoveableObjectPosition::IsOptionActive() const {
  // The position's own option takes effect only while the list has the option enabled.
  return PositionOption && Owner && Owner->PositionOptionEnabled;
}

void TMavaMoveableObjectPosition::GetWeightAndMoment(const TMavaMoveableObject* Object, int BallastIndex,
                                                     double& LightshipWeight, double& ConditionWeight) const {
  // Both results are weights taken from the part's GetWeights, and both are zero when no object is
  // given.
  LightshipWeight = ConditionWeight = 0.0;
  if (Object) Object->GetWeights(BallastIndex, LightshipWeight, ConditionWeight);
}

void TMavaMoveableObjectPosition::LoadBinary(TMavaFileBuffer& Buffer) {
  Clear();
  const int v = Buffer.Version;
  Buffer.LoadString(Name);
  Buffer.LoadCoordinate(Location);
  if (v >= 338) {
    // Two bytes are read straight into the field, so its size is tied to the record format.
    Buffer.LoadData(&MaxObjects, 2);
  } else {
    bool unlimited = false;
    Buffer.LoadBoolean(unlimited);
    // Older records know only a flag: set means no limit, stored as 0, and unset means one part.
    MaxObjects = unlimited ? 0 : 1;
  }
  if (v < 79) return;
  Buffer.LoadCoordinate(Rotation);
  if (v >= 112) {
    Buffer.LoadBoolean(PositionOption);
    Buffer.LoadBoolean(Excluded);
    if (v >= 127) {
      Buffer.LoadBoolean(Moveable);
      // The limits are in the record only when the position is moveable; otherwise they keep the
      // zeros set by Clear.
      if (Moveable) {
        Buffer.LoadCoordinate(MoveMinimum);
        Buffer.LoadCoordinate(MoveMaximum);
      }
    }
    if (v >= 177) Buffer.LoadFloat(StackGap);
  } else {
    // Versions 79 to 111 have no option per position, so the list's setting is used. The list must
    // therefore read PositionOptionEnabled before its positions.
    PositionOption = Owner && Owner->PositionOptionEnabled;
  }
  // Only the index is kept, as the list it refers to may not have been loaded yet.
  if (v >= 346) Buffer.LoadInteger(SharedWithIndex);
  if (v < 356) return;
  Buffer.LoadCoordinate(RotationMinimum);
  Buffer.LoadCoordinate(RotationMaximum);
  // Depends on the list's Kind, which is read before the positions.
  if (v >= 366 && Owner && Owner->Kind == 4) {
    std::int32_t n = 0;
    Buffer.LoadInteger(n);
    if (!Buffer.CheckCount(n, 4)) return;
    const IMavaMoveableObjectOwner& o = Owner->Owner() ? *Owner->Owner() : NoOwner();
    Tanks.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n && !Buffer.ReadError; ++i) {
      std::int32_t index = -1;
      Buffer.LoadInteger(index);
      // The entry is kept whatever the lookup returns, so the count stays as stored; SaveBinary
      // writes a null entry as -1.
      Tanks.push_back(o.Tank(index));
    }
  }
}

void TMavaMoveableObjectPosition::SaveBinary(TMavaFileBuffer& Buffer) const {
  const int v = Buffer.Version;
  Buffer.AddString(Name);
  Buffer.AddCoordinate(Location);
  if (v >= 338) {
    Buffer.AddData(&MaxObjects, 2);
  } else {
    // The older form can only say limited or not, so a maximum of 3 is read back as 1.
    Buffer.AddBoolean(MaxObjects == 0);
  }
  if (v < 79) return;
  Buffer.AddCoordinate(Rotation);
  if (v >= 112) {
    Buffer.AddBoolean(PositionOption);
    Buffer.AddBoolean(Excluded);
    if (v >= 127) {
      Buffer.AddBoolean(Moveable);
      if (Moveable) {
        Buffer.AddCoordinate(MoveMinimum);
        Buffer.AddCoordinate(MoveMaximum);
      }
    }
    if (v >= 177) Buffer.AddFloat(StackGap);
  }
  if (v >= 346) {
    // A reference not yet resolved keeps the index it was read with.
    const IMavaMoveableObjectOwner* o = Owner ? Owner->Owner() : nullptr;
    Buffer.AddInteger(SharedWith ? (o ? o->IndexOfMoveableObject(SharedWith) : -1) : SharedWithIndex);
  }
  if (v < 356) return;
  Buffer.AddCoordinate(RotationMinimum);
  Buffer.AddCoordinate(RotationMaximum);
  if (v >= 366 && Owner && Owner->Kind == 4) {
    const IMavaMoveableObjectOwner& o = Owner->Owner() ? *Owner->Owner() : NoOwner();
    Buffer.AddInteger(static_cast<std::int32_t>(Tanks.size()));
    for (const TTavrenBase* tank : Tanks) Buffer.AddInteger(tank ? o.TankIndex(tank) : -1);
  }
}

// Kept apart from LoadBinary because it needs the parts, which the list loads after the positions.
void TMavaMoveableObjectPosition::LoadObjectLists(TMavaFileBuffer& Buffer) {
  AllowedObjects.reset();
  ExcludedObjects.reset();
  if (Buffer.Version < 377) return;
  // The record holds two counted lists of part indices, the allowed parts first and the excluded
  // ones second.
  for (bool allowed : {true, false}) {
    std::int32_t n = 0;
    Buffer.LoadInteger(n);
    if (!Buffer.CheckCount(n, 4)) return;
    for (std::int32_t i = 0; i < n && !Buffer.ReadError; ++i) {
      std::int32_t index = -1;
      Buffer.LoadInteger(index);
      TMavaMoveableObject* part = Owner ? Owner->Objects(index) : nullptr;
      // An index without a part is skipped, so no null pointer enters the lists.
      if (!part) continue;
      if (allowed)
        SetAllowed(part, true);
      else
        SetExcluded(part, true);
    }
  }
}

void TMavaMoveableObjectPosition::SaveObjectLists(TMavaFileBuffer& Buffer) const {
  if (Buffer.Version < 377) return;
  // A missing list is written as a count of 0, and reading that count leaves the list missing
  // again.
  for (const auto* list : {AllowedObjects.get(), ExcludedObjects.get()}) {
    Buffer.AddInteger(list ? static_cast<std::int32_t>(list->size()) : 0);
    if (list)
      for (const TMavaMoveableObject* part : *list) Buffer.AddInteger(Owner ? Owner->IndexOfObject(part) : -1);
  }
}

// --- the preset -------------------------------------------------------------

void TMavaMoveableObjectPreset::Clear() {
  Name.clear();
  Placements.clear();
}

void TMavaMoveableObjectPreset::LoadBinary(TMavaFileBuffer& Buffer) {
  Clear();
  const int v = Buffer.Version;
  Buffer.LoadString(Name);
  std::int32_t n = 0;
  Buffer.LoadInteger(n);
  // Each placement starts with two 4-byte indices, hence at least 8 bytes.
  if (!Buffer.CheckCount(n, 8)) return;
  Placements.resize(static_cast<std::size_t>(n));
  for (TMavaPresetPos& p : Placements) {
    std::int32_t object = -1, position = -1;
    Buffer.LoadInteger(object);
    Buffer.LoadInteger(position);
    // Parts and positions must already be loaded, which is why the list reads its presets after
    // them.
    p.Object = Owner ? Owner->Objects(object) : nullptr;
    p.Position = Owner ? Owner->Positions(position) : nullptr;
    // From version 377 on, shift and rotation are always stored. Earlier records have a shift only
    // where the position can move, so CanMove must give the same answer here as it did on saving,
    // or the next placement starts at the wrong byte.
    if (v >= 377) {
      Buffer.LoadCoordinate(p.Shift);
      Buffer.LoadCoordinate(p.Rotation);
    } else if (position != -1 && p.Position && p.Position->CanMove()) {
      Buffer.LoadCoordinate(p.Shift);
    }
    if (Buffer.ReadError) break;
  }
}

void TMavaMoveableObjectPreset::SaveBinary(TMavaFileBuffer& Buffer) const {
  const int v = Buffer.Version;
  Buffer.AddString(Name);
  Buffer.AddInteger(PlacementCount());
  for (const TMavaPresetPos& p : Placements) {
    Buffer.AddInteger(Owner ? Owner->IndexOfObject(p.Object) : -1);
    // An index other than -1 also proves that the position pointer is set, so it can be used below
    // without a null test.
    const int position = Owner ? Owner->IndexOfPosition(p.Position) : -1;
    Buffer.AddInteger(position);
    if (v >= 377) {
      Buffer.AddCoordinate(p.Shift);
      Buffer.AddCoordinate(p.Rotation);
    } else if (position != -1 && p.Position->CanMove()) {
      Buffer.AddCoordinate(p.Shift);
    }
  }
}

// --- the moveable object ------------------------------------------------------

TMavaMoveableObjectList::TMavaMoveableObjectList(IMavaMoveableObjectOwner* AOwner) : FOwner(AOwner) { Clear(); }

TMavaMoveableObjectList::~TMavaMoveableObjectList() { Clear(); }

void TMavaMoveableObjectList::Clear() {
  // Everything goes back to its starting value except FOwner, so a cleared list can be loaded
  // again under the same owner.
  Kind = 0;
  FPositions.clear();
  FObjects.clear();
  FPresets.clear();
  Name.clear();
  WeightGroup = nullptr;
  PositionOptionEnabled = WeighAsGroup = false;
  Picture.reset();
  ExtraOption = 0;
}

TMavaMoveableObject* TMavaMoveableObjectList::Objects(int Index) const { return ItemAt(FObjects, Index); }
TMavaMoveableObjectPosition* TMavaMoveableObjectList::Positions(int Index) const { return ItemAt(FPositions, Index); }
TMavaMoveableObjectPreset* TMavaMoveableObjectList::Presets(int Index) const { return ItemAt(FPresets, Index); }

TMavaMoveableObject* TMavaMoveableObjectList::AddObject() {
  // The new part is told its list, which stays the owner of it. The returned pointer remains valid
  // when the vector grows, because the vector moves only the owning pointers and not the parts.
  FObjects.push_back(std::make_unique<TMavaMoveableObject>(this));
  return FObjects.back().get();
}
TMavaMoveableObjectPosition* TMavaMoveableObjectList::AddPosition() {
  FPositions.push_back(std::make_unique<TMavaMoveableObjectPosition>(this));
  return FPositions.back().get();
}
TMavaMoveableObjectPreset* TMavaMoveableObjectList::AddPreset() {
  FPresets.push_back(std::make_unique<TMavaMoveableObjectPreset>(this));
  return FPresets.back().get();
}

int TMavaMoveableObjectList::IndexOfObject(const TMavaMoveableObject* Part) const { return IndexIn(FObjects, Part); }
int TMavaMoveableObjectList::IndexOfPosition(const TMavaMoveableObjectPosition* Position) const {
  return IndexIn(FPositions, Position);
}

int TMavaMoveableObjectList::GetIndex() const { return FOwner ? FOwner->IndexOfMoveableObject(this) : -1; }

template <class F>
void TMavaMoveableObjectList::ForCountedParts(F Visit) const {
  // A part counts when it has a default position that is not excluded. Extents, total weight and
  // centre of gravity share this test, so they cover the same parts.
  for (const auto& part : FObjects)
    if (part->DefaultPosition && !part->DefaultPosition->Excluded) Visit(*part);
}

double TMavaMoveableObjectList::MinimumCoordinate() const {
  bool any = false;
  double result = 0.0;
  ForCountedParts([&](const TMavaMoveableObject& part) {
    const double x = part.DefaultPosition->Location.X + part.GetAftEnd();
    // The flag is needed because 0 is no neutral start: parts beginning at 20 and 35 must give 20,
    // while a list without counted parts gives 0.
    if (!any || x < result) result = x;
    any = true;
  });
  return result;
}

double TMavaMoveableObjectList::MaximumCoordinate() const {
  bool any = false;
  double result = 0.0;
  ForCountedParts([&](const TMavaMoveableObject& part) {
    const double x = part.DefaultPosition->Location.X + part.GetForeEnd();
    // The same search for the largest value, where a start at 0 would hide that all parts lie at
    // negative x.
    if (!any || x > result) result = x;
    any = true;
  });
  return result;
}

double TMavaMoveableObjectList::TotalWeight() const {
  // The weight is reported only for a list weighed as a group; the ballast is left out by the
  // index -1.
  if (!WeighAsGroup) return 0.0;
  double total = 0.0;
  ForCountedParts([&](const TMavaMoveableObject& part) {
    double first, second;
    part.GetWeights(-1, first, second);
    total += first;
  });
  return total;
}

T3DCoordinate TMavaMoveableObjectList::CentreOfGravity() const {
  if (!WeighAsGroup) return {};
  T3DCoordinate moment;
  double total = 0.0;
  ForCountedParts([&](const TMavaMoveableObject& part) {
    double first, second;
    part.GetWeights(-1, first, second);
    // The location includes offset and stacking, so parts standing on others raise the centre.
    const T3DCoordinate p = part.GetLocation();
    moment.X += p.X * first;
    moment.Y += p.Y * first;
    moment.Z += p.Z * first;
    total += first;
  });
  // Weights of 10 at x = 2 and 30 at x = 6 add up to a moment of 200 and a total of 40, which
  // gives x = 5. A total within 1e-6 of zero is not used as a divisor.
  if (std::fabs(total) > 1e-6) moment = {moment.X / total, moment.Y / total, moment.Z / total};
  return moment;
}

bool TMavaMoveableObjectList::GetSharingPositions(std::vector<TMavaMoveableObjectPosition*>& List) const {
  bool found = false;
  if (!FOwner) return false;
  for (int i = 0; i < FOwner->MoveableObjectCount(); ++i) {
    const TMavaMoveableObjectList* other = FOwner->MoveableObject(i);
    if (!other || other == this) continue;
    for (const auto& position : other->FPositions) {
      // Finds matches only after ResolveMoveableObjectReferences has set SharedWith. Matches are
      // added to List, which keeps what it already held.
      if (position->SharedWith != this) continue;
      List.push_back(position.get());
      found = true;
    }
  }
  return found;
}

// Parts hold plain pointers to layers, so they have to be cleared here when a layer goes.
void TMavaMoveableObjectList::RemoveLayer(const TMavaSubdivisionLayer* Layer) {
  if (!Layer) return;
  for (const auto& part : FObjects) {
    if (part->LayerA == Layer) part->LayerA = nullptr;
    if (part->LayerB == Layer) part->LayerB = nullptr;
  }
}

void TMavaMoveableObjectList::RemoveTank(const TTavrenBase* Tank) {
  if (!Tank) return;
  // Both the positions' tank lists and the parts' links are cleared, as neither owns the tank.
  for (const auto& position : FPositions) position->RemoveTank(Tank);
  for (const auto& part : FObjects)
    if (part->Tank == Tank) part->Tank = nullptr;
}

void TMavaMoveableObjectList::ApplyToLoadCase(IMavaMoveableLoadCase* LoadCase, bool UseDefaults) {
  if (!LoadCase) return;
  for (const auto& part : FObjects) {
    TMavaMoveableObjectPosition* position = nullptr;
    for (const auto& item : LoadCase->PlacedItems()) {
      if (item.Part != part.get()) continue;
      // The first placement found for the part decides, and later ones are not looked at.
      position = item.Position;
      break;
    }
    // A part keeps its present place only if that position belongs to this list. A part not placed
    // at all, or placed at another list's position, goes to its default.
    if (UseDefaults || IndexOfPosition(position) < 0) position = part->DefaultPosition;
    LoadCase->SetMoveableObjectPosition(part.get(), position, -1, 1e10);
  }
}

void TMavaMoveableObjectList::LoadBinary(TMavaFileBuffer& Buffer) {
  Clear();
  const int v = Buffer.Version;
  const IMavaMoveableObjectOwner& o = FOwner ? *FOwner : NoOwner();
  const std::int64_t f = FloatSize(Buffer);
  Buffer.LoadString(Name);
  std::int32_t index = -1;
  Buffer.LoadInteger(index);
  WeightGroup = o.WeightGroup(index);
  Buffer.LoadBoolean(PositionOptionEnabled);
  Buffer.LoadBoolean(WeighAsGroup);
  if (v >= 206) {
    std::int32_t kind = 0;
    Buffer.LoadInteger(kind);
    Kind = static_cast<std::uint8_t>(kind);
  }
  std::int32_t n = 0;
  Buffer.LoadInteger(n);
  // A position takes at least a text length, three floats and a flag: 17 bytes in single
  // precision, 29 in double.
  if (!Buffer.CheckCount(n, 4 + 3 * f + 1)) return;
  for (std::int32_t i = 0; i < n && !Buffer.ReadError; ++i) AddPosition()->LoadBinary(Buffer);
  Buffer.LoadInteger(n);
  if (!Buffer.CheckCount(n, 4 + 3 * f)) return;
  for (std::int32_t i = 0; i < n && !Buffer.ReadError; ++i) AddObject()->LoadBinary(Buffer);
  // Runs as a separate pass once all parts exist, in the order in which the positions were read.
  for (const auto& position : FPositions) position->LoadObjectLists(Buffer);
  if (v >= 350) {
    Buffer.LoadInteger(n);
    if (!Buffer.CheckCount(n, 8)) return;
    for (std::int32_t i = 0; i < n && !Buffer.ReadError; ++i) AddPreset()->LoadBinary(Buffer);
  }
  if (v >= 358) {
    bool picture = false;
    Buffer.LoadBoolean(picture);
    if (picture) {
      Picture = std::make_unique<TMavaStoredPicture>();
      Buffer.LoadImage(*Picture);
    }
  }
  if (v >= 376) Buffer.LoadByte(ExtraOption);
}

void TMavaMoveableObjectList::SaveBinary(TMavaFileBuffer& Buffer) const {
  const int v = Buffer.Version;
  const IMavaMoveableObjectOwner& o = FOwner ? *FOwner : NoOwner();
  Buffer.AddString(Name);
  Buffer.AddInteger(WeightGroup ? o.WeightGroupIndex(WeightGroup) : -1);
  Buffer.AddBoolean(PositionOptionEnabled);
  Buffer.AddBoolean(WeighAsGroup);
  if (v >= 206) {
    std::int32_t kind = Kind;
    // Kind 7 is written from version 214 on and kind 8 from 354 on; for earlier versions both
    // become 0.
    if ((kind == 7 && v < 214) || (kind == 8 && v < 354)) kind = 0;
    Buffer.AddInteger(kind);
  }
  Buffer.AddInteger(PositionCount());
  for (const auto& position : FPositions) position->SaveBinary(Buffer);
  Buffer.AddInteger(ObjectCount());
  for (const auto& part : FObjects) part->SaveBinary(Buffer);
  for (const auto& position : FPositions) position->SaveObjectLists(Buffer);
  if (v >= 350) {
    Buffer.AddInteger(PresetCount());
    for (const auto& preset : FPresets) preset->SaveBinary(Buffer);
  }
  if (v >= 358) {
    // A picture object without content is written as no picture.
    const bool picture = Picture && !Picture->IsEmpty();
    Buffer.AddBoolean(picture);
    if (picture) Buffer.AddImage(*Picture);
  }
  if (v >= 376) Buffer.AddByte(ExtraOption);
}

// Turns the stored indices into pointers and has to run once all lists are loaded. A second run
// without new loading would clear the links, because each index is set to -1 after use and -1
// resolves to null.
void ResolveMoveableObjectReferences(const IMavaMoveableObjectOwner& Owner) {
  const int count = Owner.MoveableObjectCount();
  for (int i = 0; i < count; ++i) {
    TMavaMoveableObjectList* object = Owner.MoveableObject(i);
    if (!object) continue;
    for (int k = 0; k < object->PositionCount(); ++k) {
      TMavaMoveableObjectPosition* position = object->Positions(k);
      const std::int32_t index = position->SharedWithIndex;
      // An index outside the owner's lists leaves the position unshared.
      position->SharedWith = index >= 0 && index < count ? Owner.MoveableObject(index) : nullptr;
      position->SharedWithIndex = -1;
    }
  }
}

int FindPositionAt(const TPossiblePositions& Possible, int View, const T3DCoordinate& Picked, TMavaClipBox Box) {
  if (Box.Active) {
    // Box is a copy and is narrowed to its middle half on each axis: 0 to 8 becomes 2 to 6. An
    // inactive box is used as it came.
    const T3DCoordinate size{Box.Max.X - Box.Min.X, Box.Max.Y - Box.Min.Y, Box.Max.Z - Box.Min.Z};
    Box.Min = {Box.Min.X + size.X / 4, Box.Min.Y + size.Y / 4, Box.Min.Z + size.Z / 4};
    Box.Max = {Box.Max.X - size.X / 4, Box.Max.Y - size.Y / 4, Box.Max.Z - size.Z / 4};
  }
  // The first position in list order that falls inside the box is returned, even if a later one
  // lies nearer to the picked point.
  for (std::size_t i = 0; i < Possible.size(); ++i) {
    T3DCoordinate p = Possible[i].Location;
    switch (View) {
      case 0: p.X = Picked.Z; break;
      case 1: p.Y = Picked.Y; break;
      case 2: p.Z = Picked.Z; break;
      default: break;
    }
    if (PointInsideClipBox(Box, p)) return static_cast<int>(i);
  }
  // If no position is inside the box, the first one that can move is taken; -1 means there is none
  // of these either.
  for (std::size_t i = 0; i < Possible.size(); ++i)
    if (Possible[i].Position && Possible[i].Position->CanMove()) return static_cast<int>(i);
  return -1;
}
