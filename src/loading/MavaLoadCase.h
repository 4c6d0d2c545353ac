#pragma once
// A loading condition (TMavaLoadCase) and its items (TMavaLoadCaseItem),
// with the per-condition settings and the light-ship filters the items
// link to.
//
// An item's kind decides what it links to and how it weighs:
//   0 point load, 6 general cargo, 12 crane load: own values;
//   1 tank liquid, 2 tank solid, 7 grain, 8 open to the sea, 10 solid
//     spoil, 11 sliding cargo: a tank of the tank list (8 weighs nothing);
//   3 weight list entry, 4 light-ship filter, 5 crane, 9 A-frame.
// Code 13 exists only in old files: a tank entry of the list's legacy
// table, read as a tank-liquid item.
//
// A condition may follow another one of the same list (its template): its
// items then follow the template's items and are stored by that reference
// alone. Templates never form a cycle: the setter and the reader refuse a
// condition as its own ancestor.
//
// A condition owns its containers and general cargo objects; "Crane" and
// "A-frame" items can carry one of its cargo objects.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "loading/MavaCraneRecords.h"
#include "hydrostatics/MavaStabilityCurve.h"
#include "loading/MavaLoadCaseSolution.h"
#include "loading/MavaQuickSolution.h"
#include "model/MavaHydrostaticsData.h"
#include "model/MavaInputRanges.h"
#include "model/MavaLoadicatorData.h"
#include "model/MavaMoveableObjectUnit.h"
#include "model/MavaWaveSettings.h"
#include "model/MavaWeightGroup.h"

class QImage;
class TMavaFileBuffer;
class TReportLines;
class TReportPictures;
class TMavaHydrostaticCalc;
class TMavaLoadCraneBase;
class TMavaLoadCase;
class TMavaContainer;
class TMavaGeneralCargoObject;
class TMavaLoadCaseItem;
class TMavaLoadCaseList;
class TMavaTank;
class TMavaWeightItem;
class TTavren;
class TTavrenBase;
class IMavaCriterionSection;

enum TMavaLoadCaseItemKind : std::uint8_t {
  ikPointLoad = 0,
  ikTankLiquid = 1,
  ikTankSolid = 2,
  ikWeightlist = 3,
  ikLightship = 4,
  ikCrane = 5,
  ikGeneralCargo = 6,
  ikGrainTrimmed = 7,
  ikOpenToTheSea = 8,
  ikAFrame = 9,
  ikSolidSpoil = 10,
  ikSlidingCargo = 11,
  ikCraneLoad = 12,
  ikLegacyTank = 13,  // old files only
};
// 1, 2, 7, 8, 10, 11.
bool IsTankKind(std::uint8_t Kind);
// The tank kinds with results: 1, 2, 7, 10, 11.
bool HasTankResults(std::uint8_t Kind);

// The per-condition calculation settings.
class TMavaLoadcaseSettings {
public:
  double Density = 1.0;
  bool UseDensity = false;
  bool KeptFlag1 = true;
  std::uint8_t KeptValue1 = 1;
  bool KeptFlag2 = true;
  std::uint8_t RecalculateOverflowTanks = 0;
  std::uint8_t KeptValue2 = 0;
  TMavaWaveSettings Wave;
  bool AverageCrestTrough = false;

  void Clear();
  void Assign(const TMavaLoadcaseSettings& Source);
  // The record that conditions hold from version 217.
  void LoadBinary(TMavaFileBuffer& Buffer, int Version);
  void SaveBinary(TMavaFileBuffer& Buffer, int Version) const;
};

// What a light-ship filter sums: weight, centre and longitudinal extent.
struct TMavaWeightSum {
  double Weight = 0.0;
  T3DCoordinate Centre;
  double AftLimit = 0.0, ForwardLimit = 0.0;
};
// Weight and the three inertia sums about a reference point (x: about the
// longitudinal axis, y: transverse, z: vertical).
struct TMavaInertiaSums {
  double Weight = 0.0;
  T3DCoordinate Inertia;
};

// A named choice of the light-ship weight groups.
class TMavaLightshipFilter {
public:
  explicit TMavaLightshipFilter(TMavaLoadCaseList* AOwner) : Owner(AOwner) {}
  TMavaLoadCaseList* const Owner;
  std::string Name = "Lightship";
  bool UseAllLightshipGroups = true;
  // The admitted groups while UseAllLightshipGroups is off (not owned).
  std::vector<TMavaWeightGroup*> Groups;

  void Clear();
  // Trimmed of characters below 33; a change marks the model modified.
  void SetName(const std::string& Value);
  // A change marks the model modified and starts the list from all the
  // model's lightship groups.
  void SetUseAllLightshipGroups(bool Value);
  // Only while UseAllLightshipGroups is off, and once.
  void AddGroup(TMavaWeightGroup* Group);
  // The groups the filter admits: with UseAllLightshipGroups every
  // lightship group of the model in the model's order.
  std::vector<TMavaWeightGroup*> AdmittedGroups() const;
  // Takes the group out; a change makes every calculated condition of the
  // list not calculated.
  void RemoveGroup(const TMavaWeightGroup* Group);
  // The weight-list entries of admitted lightship groups, in list order.
  std::vector<TMavaWeightItem*> CollectEntries() const;
  // With a condition: its items that the lightship holds (placed items of
  // lightship objects, cranes and A-frames in use).
  std::vector<TMavaLoadCaseItem*> CollectItems(const TMavaLoadCase* Condition) const;
  // The sum over what the filter collects. Without a condition the
  // lightship moveable objects (IncludeMoveable) and the cranes in their
  // first stowage position (IncludeCranes, worked out on copies so that the
  // model does not change) count too. Contributions of 1e-5 or less are
  // left out, limits included.
  TMavaWeightSum GetWeight(const TMavaLoadCase* Condition, bool IncludeMoveable, bool IncludeCranes) const;
  // Adds what the filter collects to the sums about Reference.
  void AddInertia(const TMavaLoadCase* Condition, const T3DCoordinate& Reference, TMavaInertiaSums& Sums) const;
  void LoadBinary(TMavaFileBuffer& Buffer);
  void SaveBinary(TMavaFileBuffer& Buffer) const;
};

// A tank entry of old files (read only): old items of code 13 refer to one.
struct TMavaLegacyTankEntry {
  std::string Name;
  double Weight = 0.0, Density = 1.0;
  std::uint8_t FillingMode = 0;
  double FillingValue = 0.0;
  std::uint8_t FreeSurfaceMode = 0;
  TMavaTank* Tank = nullptr;
};

// The state of a crane or A-frame item in its condition: the item's
// settings for the gear (a crane's slew, luff, jib angle and extension, an
// A-frame's tilt in SecondAngle and its extension; the hook drop and the
// deck position) and the weights the gear has at them. The weight arrays
// are worked out from the gear (TMavaLoadCaseItem::UpdateCraneState) and
// kept while Calculated is set and the settings they were made for stand.
struct TMavaCraneProperties {
  std::uint8_t CraneMode = 0;   // 0: in use, its loads count
  mutable std::uint8_t Calculated = 0;  // the weights below match the crane
  std::int32_t PositionIndex = -1;
  double FirstAngle = 0.0, SecondAngle = 0.0, JibAngle = 0.0, Extension = 0.0, HookDrop = 0.0;
  // The gear's own parts, what of them the lightship takes (nothing: the
  // stowed gear of the lightship is its weight list's business), and the
  // load on the hook.
  mutable TMavaCraneWeights Structure, Working, Suspended;
  // What the arrays were worked out for: the gear and the settings.
  mutable const void* StateGear = nullptr;
  mutable std::array<double, 6> StateInputs{};
  double HookValue = 0.0;
  const void* Cargo = nullptr;  // a general cargo object of the condition
  bool KeptFlag = true;
  std::uint8_t KeptByte = 0;
  std::uint8_t SWLCurve = 0;
  std::uint8_t KeptByte2 = 0;
};

using TMavaItemResults = std::array<double, 29>;
namespace MavaItemResult {
enum : int {
  LiquidWeight = 0,
  Filling = 1,
  Centre = 2,
  LowestPoint = 5,
  HighestPoint = 8,
  BottomPlane = 11,
  LiquidPlane = 15,
  TankHeight = 19,
  Valid = 20,
  FreeSurfaceMoment = 23,
  LeverFreeSurfaceMoment = 24,
  AftEnd = 25,
  ForwardEnd = 26,
  Sounding = 27,
  Ullage = 28,
};
}

// The item calculation keeps what its rules allow it to keep (the contents
// for one liquid normal and position, the moments at fixed fillings) until
// its inputs change. Dropping every kept result makes the next calculation
// start afresh everywhere (benchmarks compare both).
void DropItemCalculationCaches() noexcept;
// The generation DropItemCalculationCaches counts up: what was kept under
// an older one is not used.
std::uint64_t ItemCalculationCacheGeneration() noexcept;

// Where the last calculation of a condition found the ship floating at each
// heel of its sweep, and what it asked: the next calculation of the same
// condition starts its balances there (see docs/architecture.md, "Loading
// conditions: the stability calculation").
struct TMavaLoadCaseStarts {
  struct TPosition {
    double Heel = 0.0, Trim = 0.0, Draft = 0.0;  // the engine's trim
    T3DPlane Plane{};
    // The hull's integration at Plane and the centre of gravity (ship
    // frame) the balance ended with there, for the first step of the next
    // calculation (Known false: none).
    bool Known = false;
    TMavaHydrostaticsData Data;
    T3DCoordinate G;
    // The weight and upright centre of the condition that floated there.
    double Weight = 0.0;
    T3DCoordinate Upright;
  };
  struct TKey {
    std::uint64_t Generation = 0;
    double Weight = 0.0;
    T3DCoordinate Centre;
    std::vector<double> Heels;
    std::uint8_t Options = 0;
    bool operator==(const TKey&) const;
  };
  bool Valid = false;
  TKey Key;
  std::vector<TPosition> Found;  // the floating positions of the sweep
  std::vector<TPosition> From;   // the ones its balances started from (none: from the condition alone)
};

class TMavaLoadCaseItem final : public IMavaWeightGroupMember {
public:
  explicit TMavaLoadCaseItem(TMavaLoadCase* AOwner) : Owner(AOwner) {}
  ~TMavaLoadCaseItem();
  TMavaLoadCaseItem(const TMavaLoadCaseItem&) = delete;
  TMavaLoadCaseItem& operator=(const TMavaLoadCaseItem&) = delete;

  TMavaLoadCase* const Owner;

  // The defaults; the item leaves its weight group.
  void Clear();
  // Copies the source (its template item too unless KeepTemplate).
  void Assign(const TMavaLoadCaseItem& Source, bool KeepTemplate);

  // --- what the item is
  std::uint8_t Kind() const noexcept { return FKind; }
  TMavaLoadCaseItem* TemplateItem = nullptr;
  std::string Name;
  T3DCoordinate CentreOfGravity;
  double Weight = 0.0;
  double FreeSurfaceMoment = 0.0;
  double Density = 1.0;
  std::uint8_t FillingMode = 0;
  double FillingValue = 0.0;
  std::uint8_t FreeSurfaceMode = 0;
  TMavaItemResults UprightResults{};
  TMavaItemResults Results{};
  TMavaCraneProperties CraneProperties;
  double AftLimit = 0.0, ForwardLimit = 0.0;
  bool TankInvalid = false;
  bool PlacementItem = false;
  // The fields keep the item record's names, but `Position` holds the part
  // of a moveable object (TMavaMoveableObject) and `Preset` the position
  // the part stands at (TMavaMoveableObjectPosition); the moveable object's
  // presets have no item field.
  TMavaMoveableObject* Position = nullptr;
  TMavaMoveableObjectPosition* Preset = nullptr;
  std::uint8_t BallastIndex = 255;
  T3DCoordinate PlacementOffset;
  T3DCoordinate PlacementAngles;
  // Index into the list's legacy tank entries while an old file is read.
  std::int32_t LegacyIndex = -1;

  // --- links (nil when the kind does not match)
  TMavaTank* Tank() const;
  TMavaLightshipFilter* LightshipFilter() const;
  // "Weightlist": the entry of the list's weight list.
  TMavaWeightItem* WeightItem() const;
  // "Crane" or "A-frame": the gear (a crane or an A-frame of the list).
  TMavaLoadCraneBase* Crane() const;
  // The crane position index when it names one of the crane's positions,
  // else -1.
  std::int32_t CranePositionIndex() const;
  // A tank, or a light-ship filter: the kind follows (a tank makes a
  // non-tank item a tank-liquid item and gives its density).
  void SetLinkedObject(TMavaTank* Value);
  void SetLightshipFilter(TMavaLightshipFilter* Value);
  // Makes the item a "Weightlist" item of the entry, in the entry's group.
  void SetLinkedObject(TMavaWeightItem* Value);
  // The entry goes: the item keeps its values as a point load (its own
  // weight when the entry gave it one) and the condition is not calculated.
  void TurnIntoPointLoad();
  // A crane makes the item a "Crane", an A-frame an "A-frame" item, both
  // with a hook drop of 2.
  void SetLinkedObject(TMavaLoadCraneBase* Value);
  // Reader's and template's links, without the setters' upkeep.
  void LinkTank(TMavaTank* Value) { FTank = Value; }
  void LinkFilter(TMavaLightshipFilter* Value) { FFilter = Value; }
  void LinkCrane(TMavaLoadCraneBase* Value) { FCrane = Value; }
  void LinkWeightItem(TMavaWeightItem* Value) { FWeightItem = Value; }

  // --- what it weighs
  std::string GetName() const;
  double GetWeight() const;
  T3DCoordinate GetCentreOfGravity() const;
  double GetAftLimit() const;
  double GetForwardLimit() const;
  double GetFreeSurfaceMoment() const;
  // The full tank at the item's density; 0 without a tank.
  double GetFullWeight() const;
  // The group follows the linked object (a tank's group); a change
  // re-registers the item.
  TMavaWeightGroup* GetWeightGroup();
  TMavaWeightGroup* StoredWeightGroup() const noexcept { return FWeightGroup; }
  bool IsPlaced() const { return FKind == ikPointLoad && Position && Preset; }
  bool IsFixed() const;
  bool ResultsValid() const { return FResultsValid && HasTankResults(FKind); }
  // The tank-invalid flag (kinds 1, 2, 3, 5, 7, 8, 10, 11), or for kinds 1,
  // 2, 7, 8 and 10 a tank with a compartment that gives no closed body; a
  // tank kind without its tank, and gear without its crane, too.
  bool HasInvalidTank() const;
  // Whether the item's free surface is left out: for tank liquids and
  // sliding cargo with a usable tank, a filling (weight over the full
  // weight, at least 1e-6) above the tank's threshold in modes 0, 1 and 5;
  // every other item gives true.
  bool FreeSurfaceSuppressed() const;

  // --- the calculation of tank contents (MavaLoadCaseItemCalc.cpp)
  // The result block for the condition's floating position, for tank kinds
  // from the tank's geometry: the liquid plane normal to the waterplane
  // (the shift of liquids included, or sliding cargo) or horizontal (solid
  // spoil, free-surface modes 1, 2 and 5), the contents' weight and centre
  // from the level search, the free-surface moment at upright; the upright
  // copy at upright (and zero trim when the option asks for it). The tank's
  // density is the item's for the duration, restored also on exceptions.
  void CalculateTank();
  // The free-surface moments for a liquid plane at a floating position.
  void CalculateAt(const T3DPlane& Plane, const TMavaHydrostaticCalc& Position);
  // --- item calculation, continued (MavaLoadCaseItemCalc.cpp)
  // CalculateAt with the condition's own calculation.
  void CalculateAtOwnEngine(const T3DPlane& Plane);
  // FreeSurfaceMoment := the tank's moment at the plane with the project's
  // water density as the tank's; nothing without a usable tank.
  void CalculateTankAt(const T3DPlane& Plane, const TMavaHydrostaticCalc& Position);
  // The larger of the tank's moments at Percentage % filling heeled +Heel
  // and -Heel (the trim of the condition's calculation), at the item's
  // density. Kept per tank body, percentage, heel, trim and density.
  double FreeSurfaceAtFilling(double Percentage, double Heel);
  // The part of sliding cargo of that density that behaves as a liquid.
  double SlidingCargoLiquidFraction(double Value) const;
  // The centre in the heeled, trimmed frame of the condition's calculation:
  // tank kinds with results take the current block's centre, crane and
  // A-frame items their suspended load (the rope point).
  T3DCoordinate GetFloatingCentreOfGravity() const;

  // --- the crane state of a "Crane" or "A-frame" item (MavaCraneState.cpp)
  // Brings CraneProperties' arrays up to date: the gear is copied, set to
  // the item's settings and asked for its parts (a crane's boom, weights,
  // jib and selected fly-jib; an A-frame's own and extra weights) and its
  // rope point; the suspended load is the item's weight at the rope point,
  // through which a hanging load acts at any heel (the hook drop is where
  // the hook is drawn, not where its weight acts). The gear itself and the
  // model stay as they are. Nothing for other kinds or an item without gear.
  void UpdateCraneState() const;
  // Whether the gear's own weight goes with the condition's item (the
  // gear's OwnWeightInLoadCases) rather than with the lightship.
  bool CraneStructureCounts() const;

  // The weight of the item that brings the condition's centre of gravity
  // over its centre of buoyancy athwartships (the quick solution's, or the
  // calculated upright one), limited to a tank's full weight; false when it
  // differs from the item's weight by less than the weight unit's last
  // decimal, or the item cannot balance (MavaQuickSolution.cpp).
  bool BalancingWeight(double& Result);

  // --- setters: each marks a calculated condition not calculated
  void SetKind(std::uint8_t Value);
  void SetWeight(double Value);
  void SetDensity(double Value);
  void SetFreeSurfaceMode(std::uint8_t Value);
  void SetAftLimit(double Value);
  void SetForwardLimit(double Value);
  void SetPlacementItem(bool Value);
  void SetWeightGroup(TMavaWeightGroup* Group);
  void SetResultsValid(bool Value);
  void ResetCraneState(bool Value);
  // Scale and Move change only the kinds with their own place.
  void Scale(const T3DCoordinate& Factors);
  void Move(const T3DCoordinate& Offset);

  // A tank that goes: the item forgets it.
  void ForgetTank(const TTavrenBase* Value);
  // --- IMavaWeightGroupMember
  void WeightGroupDestroyed(TMavaWeightGroup* Group) override;
  TMavaWeightGroupMemberKind WeightGroupMemberKind() const override {
    return TMavaWeightGroupMemberKind::LoadCaseItem;
  }

  void LoadFromStream(TMavaFileBuffer& Buffer);
  void SaveToStream(TMavaFileBuffer& Buffer);
  // Reading sets the kind as stored.
  void SetKindRaw(std::uint8_t Value) { FKind = Value; }
  // Registers the group without marking the model modified (reading).
  void JoinWeightGroup(TMavaWeightGroup* Group);

private:
  void CommonChange();
  void MarkModified();
  void Invalidate();
  std::uint8_t FKind = ikPointLoad;
  bool FResultsValid = false;
  TMavaTank* FTank = nullptr;
  TMavaLightshipFilter* FFilter = nullptr;
  TMavaLoadCraneBase* FCrane = nullptr;
  TMavaWeightItem* FWeightItem = nullptr;
  TMavaWeightGroup* FWeightGroup = nullptr;
  // What CalculateTank and FreeSurfaceAtFilling keep (see the .cpp).
  struct TCalcKey {
    // A mix of all below, first so that unequal keys part at once.
    std::uint64_t Hash = 0;
    std::uint64_t Generation = 0;
    // The stamp of the tank's contents key (ContentsStamp).
    std::uint64_t Contents = 0;
    std::array<double, 20> Inputs{};
    // A mix of the parts that do not change with the floating position
    // (all but the normal, the upright flag and its trim).
    std::uint64_t Fixed = 0;
    bool operator==(const TCalcKey&) const = default;
  };
  struct TKeptContents {
    bool Valid = false;
    TCalcKey Key;
    TMavaItemResults Results{};
    bool TankInvalid = false;
    double Weight = 0.0;
    // The free-surface area the level search took as its slope there (0:
    // none), for a search at a normal near this one to start from.
    double SurfaceArea = 0.0;
  };
  // The tank's contents key (ContentsKey) as last seen and a stamp that is
  // new whenever it, the tank or the cache generation changed: the keys of
  // what is kept carry the stamp, so a key is made without the list.
  std::vector<std::uint64_t> FContentsSeen;
  const TMavaTank* FContentsTank = nullptr;
  std::uint64_t FContentsGeneration = 0;
  std::uint64_t FContentsStamp = 0;
  std::uint64_t ContentsStamp();
  struct TKeptMoment {
    TCalcKey Key;
    double Moment = 0.0;
  };
  // The contents of the last liquid normals met, a ring that overwrites
  // the oldest: room for every heel of a sweep and the rounds of its
  // balances, so that a calculation repeated at the same floating positions
  // finds them.
  std::vector<TKeptContents> FKeptContents;
  // Beside each kept block, what the searches of the ring read, one array
  // per part so that a scan of the ring reads only the part it compares:
  // the key's two hashes, and the normal and whether its level can start a
  // search.
  struct TKeptIndex {
    std::vector<std::uint64_t> Hash, Fixed;
    std::vector<double> X, Y, Z;
    std::vector<std::uint8_t> StartsSearch;
    std::size_t size() const noexcept { return Hash.size(); }
    void clear() noexcept;
    void Put(std::size_t At, std::uint64_t AHash, std::uint64_t AFixed, const T3DCoordinate& N, bool Starts);
  };
  TKeptIndex FKeptIndex;
  std::size_t FKeptNext = 0;            // the slot a full list writes next
  std::size_t FKeptLast = 0;            // the slot met last, looked at first
  std::uint64_t FKeptGeneration = 0;    // the generation all of them belong to
  std::vector<TKeptMoment> FKeptMoments;
  TCalcKey ContentsKeyFor(const T3DCoordinate& Normal, bool Upright, double Trim);
  void CalculateTankContents(TMavaHydrostaticCalc& Engine, const T3DCoordinate& Normal, bool Upright);
};

class TMavaLoadCase : public IMavaMoveableLoadCase, public IMavaLoadicatorCondition {
public:
  // --- the floating position as the loading-computer views draw it
  // (MavaLoadCaseLoadicator.cpp): the mean draft, the outline turned by the
  // trim about the midpoint of the perpendiculars at that draft, the body
  // plan heeled about the centre line at the draft there, and the wave of
  // the condition's settings when it is active.
  double Draft() const override;
  TMavaTransformationMatrix TrimViewMatrix() const override;
  TMavaTransformationMatrix HeelViewMatrix(double X) const override;
  const TMavaWaveSettings* ActiveWave() const override;

  explicit TMavaLoadCase(TMavaLoadCaseList* AOwner);
  ~TMavaLoadCase() override;
  TMavaLoadCase(const TMavaLoadCase&) = delete;
  TMavaLoadCase& operator=(const TMavaLoadCase&) = delete;

  TMavaLoadCaseList* const Owner;
  TTavren* Model() const;

  void Clear();
  // Everything of the source, its template link included; items are copied
  // with their template items.
  void Assign(const TMavaLoadCase& Source);

  // --- identity
  const std::string& Name() const noexcept { return FName; }
  std::string Description;
  // Trimmed of characters below 33; a change marks the model modified.
  void SetName(const std::string& Value);
  std::int32_t Index() const;
  bool StoredFlag1 = false;
  bool StoredFlag2 = true;
  bool Locked = false;
  bool Default() const noexcept { return FDefault; }
  // True takes the flag from every other condition of the list.
  void SetDefault(bool Value);
  void ClearDefaultFlag() { FDefault = false; }
  TMavaLoadcaseSettings Settings;

  // --- template and derived conditions
  TMavaLoadCase* Template() const noexcept { return FTemplate; }
  // False (and nothing changes) for this condition itself or one derived
  // from it at any depth: templates never form a cycle.
  bool SetTemplate(TMavaLoadCase* Value);
  // How many templates stand above this condition.
  int TemplateDepth() const;
  std::int32_t DerivedConditionCount() const { return static_cast<std::int32_t>(FDerived.size()); }
  TMavaLoadCase* DerivedCondition(std::int32_t Index) const;
  void AddDerived(TMavaLoadCase* Condition);
  void RemoveDerived(const TMavaLoadCase* Condition);

  // --- items
  std::int32_t ItemCount() const { return static_cast<std::int32_t>(FItems.size()); }
  TMavaLoadCaseItem* Item(std::int32_t Index) const;
  std::int32_t IndexOfItem(const TMavaLoadCaseItem* Item) const;
  TMavaLoadCaseItem* AddItem();
  // A new item of the group; the model is marked modified.
  TMavaLoadCaseItem* AddItemInGroup(TMavaWeightGroup* Group);
  // Removes the item. When items of derived conditions follow it, the user
  // chooses ("Disconnect and keep descendants" or "Delete descendants");
  // Silent disconnects. False when the question was closed: nothing changes.
  bool RemoveItem(TMavaLoadCaseItem* Item, bool Silent);
  // Every item of the group, silently (a step of deleting the group).
  void RemoveItemsOfWeightGroup(const TTavrenBase* Group);
  // Every item's Scale, then not calculated (the model's scaling).
  void ScaleItems(const T3DCoordinate& Factors);
  // Every item of the tank, silently (the tank is deleted).
  void ForgetTank(const TTavrenBase* Tank);

  // --- containers and general cargo objects (MavaCargoConditions.cpp),
  // owned; items that carry a cargo object point into this list.
  std::int32_t ContainerCount() const { return static_cast<std::int32_t>(Containers.size()); }
  TMavaContainer* Container(std::int32_t Index) const;
  TMavaContainer* AddContainer();
  std::int32_t CargoObjectCount() const { return static_cast<std::int32_t>(CargoObjects.size()); }
  TMavaGeneralCargoObject* CargoObject(std::int32_t Index) const;
  std::int32_t IndexOfCargoObject(const TMavaGeneralCargoObject* Object) const;
  // A new object of the kind with the list's first cargo model (the
  // built-in models are made when the list has none), one attach point at
  // (0, 0, 0.5), standing on the base line.
  TMavaGeneralCargoObject* AddCargoObject(std::uint8_t AttachmentKind);
  // Appends an object made elsewhere (the general cargo drawing).
  void AppendCargoObject(std::unique_ptr<TMavaGeneralCargoObject> Object);
  // The records of both lists in the condition's record; crane items read
  // later name their cargo by its index here.
  void LoadCargo(TMavaFileBuffer& Buffer);
  void SaveCargo(TMavaFileBuffer& Buffer) const;
  // Frees both lists (items first forget the objects they carried).
  void ClearCargo();
  // Copies of the source's containers and objects; items copied from the
  // source are re-pointed to this condition's objects.
  void AssignCargo(const TMavaLoadCase& Source);
  // A crane or A-frame that goes: the objects' attach points fixed to it
  // let go (they would name freed gear when drawn, copied or saved).
  void ForgetCraneOfCargo(const TMavaLoadCraneBase* Crane);
  std::vector<std::unique_ptr<TMavaContainer>> Containers;
  std::vector<std::unique_ptr<TMavaGeneralCargoObject>> CargoObjects;

  // --- calculation state
  bool Calculated() const noexcept override { return Solution.Calculated; }
  // False: the solution, the item results that depend on the floating
  // position and the temporary objects go; the list's event is told.
  void SetCalculated(bool Value);
  // All: every tank item's results; otherwise only those the floating
  // position can change (see the function).
  void InvalidateItemResults(bool All);
  TTavrenBase* WindSilhouette() const noexcept { return FWindSilhouette; }
  void SetWindSilhouette(TTavrenBase* Value);
  // Resets the own calculation to heel 0 and trim 0.
  void ResetFloatingPosition();
  TMavaHydrostaticCalc& HydrostaticCalc() const { return *FHydrostaticCalc; }
  TMavaLoadCaseSolution Solution;

  // --- the stability calculation (MavaLoadCaseCalculate.cpp, see
  // docs/architecture.md). Each returns true when the condition ends
  // calculated with a floating position (not aborted, not NoEquilibrium).
  // Calculate: the options' heel list with the search of the equilibrium.
  virtual bool Calculate();
  bool CalculateHeels(bool Search, TMavaInputRange Heels);
  bool CalculateStability(bool Search, const TMavaInputRange& Heels);
  // What the calculation balances and integrates with; the default
  // forwards to HydrostaticCalc. Nil puts the default back.
  void SetEngine(std::unique_ptr<TMavaLoadCaseEngine> Value);
  TMavaLoadCaseEngine& Engine() const;
  // The quick solution, made on first use; dropped by SetCalculated(false).
  TMavaLoadcaseQuickSolution& QuickSolution();
  TMavaLoadcaseQuickSolution* ExistingQuickSolution() const { return FQuickSolution.get(); }
  // The floating positions the next calculation starts from; forgotten
  // with the hull, density or options (the list's InvalidateAll).
  TMavaLoadCaseStarts& CalculationStarts() noexcept { return FStarts; }

  // --- sums of the items (MavaLoadCaseSums.cpp). An item placed on a
  // lightship moveable object without ballast index is skipped: the
  // lightship item holds its weight. A crane or A-frame item counts as a
  // point load at its hook (the gear's rope point as the gear stands, less
  // the item's hook drop) until the items carry the gear's weight arrays.
  double TotalWeight() const;
  T3DCoordinate CentreOfGravity() const;
  // What floats the condition: a placed item on a lightship object counts
  // only its ballast (the lightship item holds the rest), so the weight
  // floated is the weight summed; never negative.
  double EquilibriumWeight() const;
  // Tank items' upright free-surface moments, point loads' and weight-list
  // items' own.
  double TotalFreeSurfaceMoment() const;
  // The first "Lightship" item's.
  double LightshipWeight() const;
  T3DCoordinate LightshipCentreOfGravity() const;
  double Deadweight() const;
  T3DCoordinate DeadweightCentreOfGravity() const;
  // About the centre of gravity; the zero point without weight.
  T3DCoordinate RadiiOfGyration() const;
  double SuspendedWeight() const;
  T3DCoordinate SuspensionPoint() const;
  bool HasSuspendedLoads() const;
  struct TGroupTotals {
    double Weight = 0.0, FreeSurfaceMoment = 0.0;
    T3DCoordinate Centre;
    bool HasFreeSurface = false;
  };
  // False when no item of the group contributed.
  bool WeightGroupTotals(const TMavaWeightGroup* Group, TGroupTotals& Totals) const;

  // --- criteria sets of the project (not owned)
  std::vector<IMavaCriterionSection*> CriterionSections;
  // Either makes the condition not calculated, or, when it is not, drops
  // its quick solution (whose least draft the sets' draft criteria give).
  void AddCriterionSection(IMavaCriterionSection* Section);
  void RemoveCriterionSection(IMavaCriterionSection* Section);

  // --- criteria checks and equilibrium sums (MavaLoadCaseSums.cpp)
  // Warning bit of the solution: a tank item has no valid contents (a failed
  // table lookup or level search, an open compartment, an inactive tank),
  // so the condition is lighter than loaded and never reported complying.
  static constexpr std::uint8_t WarningInvalidTankItem = 32;
  // The weight and centre in the floating frame that float the condition.
  T3DCoordinate EquilibriumCentreOfGravity() const;
  // Some tank item has no valid contents (HasInvalidTank).
  bool HasInvalidTankItems() const;
  // The sections to check: the condition's own (else the project's first),
  // the project's first grain section (kind 4) for trimmed grain, its first
  // container section (kind 3) for point loads of a containers group, its
  // first section of kind 5 for suspended loads; each prepared for the
  // model. Not owned.
  std::vector<IMavaCriterionSection*> CriterionSectionsToCheck() const;
  // Evaluates the sections (or Section alone) on the solution's criteria
  // input, the last first; Result receives the first section's graph of
  // Width x Height. False (nothing evaluated) unless the condition is
  // calculated with at least one row.
  bool CheckCriteria(int Width, int Height, QImage* Result, IMavaCriterionSection* Section, bool RedWhenFailing);
  // The same with each section's result table in Lines.
  bool WriteCriteriaReport(int Width, int Height, TReportLines& Lines, IMavaCriterionSection* Section,
                           bool WithGrainLimit);
  // The verdict of the sections with checks, under the condition's own
  // water density when it has one. Both false unless the equilibrium was
  // found; an invalid tank item fails the condition and sets the warning.
  void CriteriaComply(bool& Complies, bool& HasChecks);
  // Whether the loading computer's tanks take part (a section of kind 2 is
  // checked while the model carries loading-computer data with tanks).
  bool UsesLoadicatorTanks() const;
  // The active flag of every tank of the loading-computer data; the model
  // is not marked modified (the calculation switches them on and off).
  void SetLoadicatorTanksActive(bool Value) const;
  // The model's move and scale reach the items with their own place
  // (MoveItems, ScaleItems): every point load, general cargo and crane load.
  void MoveItems(const T3DCoordinate& Offset);

  // --- the report of the condition (MavaLoadCaseReport.cpp,
  // MavaLoadCaseWeightsTable.cpp). Every user text is escaped.
  // The chapters of the preferences' list in their order; the hydrostatic
  // calculation's heel and trim and the project's water density are as
  // before afterwards. An uncalculated condition writes nothing; one with no
  // floating position says so in one line. Pictures may be nil (no pictures).
  void WriteReport(TReportLines& Lines, TReportPictures* Pictures, std::int32_t Level);
  // The value of a quick-solution quantity for a calculated condition, in
  // the project's units as the particulars print it, and its unit text.
  // False for an ordinal out of range or a radius of gyration while the
  // project does not calculate them. Radii: the condition's, when computed.
  bool QuickSolutionValue(int Ordinal, const T3DCoordinate& Radii, std::string& Value, std::string& Unit) const;
  void ReportHydrostatics(TReportLines& Lines);
  void ReportSummary(TReportLines& Lines);
  void ReportRightingLevers(TReportLines& Lines);
  // The weights table: every item under its weight group, group totals,
  // the lightship's parts, the totals and the free-surface footnotes.
  // LightshipExtra: the items the lightship holds beyond its filter.
  void ReportCondition(TReportLines& Lines, const std::vector<TMavaLoadCaseItem*>& LightshipExtra);

  // --- IMavaMoveableLoadCase
  std::vector<TPlacedItem> PlacedItems() const override;
  void SetMoveableObjectPosition(TMavaMoveableObject* Part, TMavaMoveableObjectPosition* Position, int BallastIndex,
                                 double Value) override;

  // --- moveable objects placed in the condition (MavaLoadCasePlacement.cpp)
  // Placing changes what every condition shares: the tanks' Used flags, the
  // hull layers that travel with a part and the compartments cut from them.
  // Each change is made only when it changes something, so placing again
  // with nothing changed leaves the model as it is (not even modified), and
  // returning a part to its home position gives back the model as it was.
  //
  // Places Part at Position: the condition's one item for the part (a
  // surplus is removed silently, a missing one added in the moveable
  // object's group) takes its weight, name, centre and extents; the tanks
  // of the positions are switched, stacked parts raised, the holds
  // re-assigned. BallastIndex 255: none.
  TMavaLoadCaseItem* PlaceMoveableObject(TMavaMoveableObject* Part, TMavaMoveableObjectPosition* Position,
                                         std::uint8_t BallastIndex);
  // The same for a user's command: an undo snapshot is taken first and
  // dropped again when the placement changed nothing.
  TMavaLoadCaseItem* PlaceMoveableObjectByUser(TMavaMoveableObject* Part, TMavaMoveableObjectPosition* Position,
                                               std::uint8_t BallastIndex);
  // Every placed item whose limits were never set is placed again from its
  // own part, position and ballast index: the one step of a calculation
  // that may move objects of the model.
  void PlaceMoveableObjects();
  // The placed shape's centre and box (in the floating frame with
  // Floating); the box's x stays within the hull's length.
  void ItemExtents(const TMavaLoadCaseItem& Item, T3DCoordinate& Centre, T3DCoordinate& Minimum,
                   T3DCoordinate& Maximum, bool Floating) const;
  // The holds of the general-cargo arrangement that the placed dividers
  // leave: one "Tank solid" item per hold in the holds' group; items of
  // holds no longer chosen are removed without asking.
  void AssignHolds();
  T3DCoordinate ShipToFloatingPoint(const T3DCoordinate& Point) const;

  void LoadFromStream(TMavaFileBuffer& Buffer);
  void SaveToStream(TMavaFileBuffer& Buffer);
  // Reading: the template is set without the setter's upkeep.
  void LinkTemplate(TMavaLoadCase* Value) { FTemplate = Value; }

private:
  void MarkModified();
  void DetachDerived();
  void CriteriaChanged();
  std::string FName;
  bool FDefault = false;
  TMavaLoadCase* FTemplate = nullptr;
  std::vector<std::unique_ptr<TMavaLoadCaseItem>> FItems;
  std::vector<TMavaLoadCase*> FDerived;
  std::unique_ptr<TMavaHydrostaticCalc> FHydrostaticCalc;
  std::unique_ptr<TMavaLoadCaseEngine> FEngine;
  std::unique_ptr<TMavaLoadcaseQuickSolution> FQuickSolution;
  TMavaLoadCaseStarts FStarts;
  TTavrenBase* FWindSilhouette = nullptr;
};
