#pragma once
// TMavaLoadCaseList: the loading-condition module of the model. It owns the
// conditions and what they share (light-ship filters, moveable objects, the
// loading-computer view, the three drawings, the options and display
// flags), reads and writes all of it as one section of the model file, and
// is where a change of a calculation option makes every condition not
// calculated.
//
// The section is one stream without lengths (see docs/architecture.md,
// "Loading conditions"): the lists whose classes are not built yet
// (cargo models, the stowage bays, containers and
// general cargo objects) are written empty, each by one function of
// MavaLoadCaseListFile.cpp, and a file that holds an entry of one of them is
// refused with the buffer's read error.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "loading/MavaAFrame.h"
#include "loading/MavaCrane.h"
#include "loading/MavaLoadCase.h"
#include "loading/MavaLoadCaseDrawings.h"
#include "loading/MavaWeightItem.h"
#include "model/MavaInputRanges.h"
#include "model/MavaLoadCaseListBase.h"
#include "model/MavaLoadicatorData.h"
#include "model/MavaLoadicatorView.h"
#include "model/MavaMoveableObjectUnit.h"
#include "model/MavaSettingsRecords.h"

class TMavaLoadCaseList;
class TMavaGeneralCargoModel;

enum TMavaPreferredHeel : std::uint8_t { phPort = 0, phStarboard = 1, phWorstSide = 2 };
enum TMavaStabilityFSCThreshold : std::uint8_t { ftAbove98 = 0, ftAboveOrEqual98 = 1, ftCustom = 2 };

// The calculation and report options all conditions share. Setters that
// invalidate do nothing for an unchanged value; otherwise they store it,
// make every calculated condition not calculated and mark the model modified.
class TMavaLoadCaseListOptions {
public:
  explicit TMavaLoadCaseListOptions(TMavaLoadCaseList* AOwner) : Owner(AOwner) { Clear(); }
  TMavaLoadCaseList* const Owner;

  TMavaInputRange HeelAngles;
  bool IncludeShiftOfCOG = true;
  bool ShowStabilityLimits = false;
  bool FreeTrim = true;
  std::uint8_t HydrostaticsHeel = 0;  // TMavaHydrostaticsHeel: auto, port, starboard
  TMavaPreferredHeel DefaultHeelingSide = phWorstSide;
  std::uint8_t HopperStability = 1;    // 0 lost buoyancy, 1 added weight
  std::uint8_t HopperCalculations = 0;  // 0 default, 1 DR28
  double HopperLiquidDensity = 1.4;
  double HopperSolidDensity = 2.0;
  TMavaReportOptions ReportOptions;
  TMavaStabilityFSCThreshold FSCThreshold = ftAboveOrEqual98;
  bool IncludeMarkersInReport = false;
  bool KestrumShowProjectSettings = false;
  bool CalculateFSMEvenKeel = true;

  void Clear();
  void SetIncludeShiftOfCOG(bool Value);
  void SetHydrostaticsHeel(std::uint8_t Value);
  void SetHopperStability(std::uint8_t Value);
  void SetHopperCalculations(std::uint8_t Value);
  // These two also drop every tank item's results.
  void SetFSCThreshold(TMavaStabilityFSCThreshold Value);
  // Clamped to 0..1; used while the threshold is ftCustom.
  void SetFSCThresholdValue(double Value);
  void SetCalculateFSMEvenKeel(bool Value);
  // 0.98009 above 98 %, 0.9799 from 98 %, else the stored value in 0..1.
  double GetFSCThresholdValue() const;
  double StoredFSCThresholdValue() const noexcept { return FFSCThresholdValue; }
  // The threshold of the tank's group when it has one above 1e-4 %.
  double TankFSCThreshold(const TMavaTank* Tank) const;

  // Reading clears first; the record ends early in old files.
  void LoadFromStream(TMavaFileBuffer& Buffer);
  void SaveToStream(TMavaFileBuffer& Buffer) const;

private:
  void Changed(bool Items);
  double FFSCThresholdValue = 0.98;
};

// Thirteen stored display flags, all true after Reset.
class TMavaLoadCaseListDisplay {
public:
  bool Flags[13];
  TMavaLoadCaseListDisplay() { Reset(); }
  void Reset() {
    for (bool& f : Flags) f = true;
  }
  void LoadFromStream(TMavaFileBuffer& Buffer);
  void SaveToStream(TMavaFileBuffer& Buffer) const;
};

// The places that a file being written gives by index (weight groups,
// light-ship filters, weight-list entries, moveable objects, conditions in
// their written order, each condition's items), each found by pointer in
// one look-up: a search of the list for every entry that names one made
// writing a large list quadratic. The list's writer keeps one for the
// length of a write; what no list holds is -1, as the searches give.
class TMavaLoadCaseSavePlaces {
public:
  // Everything but the conditions, whose order the writer changes first.
  explicit TMavaLoadCaseSavePlaces(const TMavaLoadCaseList& List);
  void IndexConditions(const std::vector<std::unique_ptr<TMavaLoadCase>>& Conditions);
  std::int32_t Group(const TMavaWeightGroup* G) const;
  std::int32_t Filter(const TMavaLightshipFilter* F) const { return Find(Filters, F); }
  std::int32_t Entry(const TMavaWeightItem* W) const { return Find(Entries, W); }
  std::int32_t Object(const TMavaMoveableObjectList* O) const { return Find(Objects, O); }
  std::int32_t Condition(const TMavaLoadCase* C) const { return Find(Conditions, C); }
  // The item's place in Condition's items (-1 when it is not one of them).
  std::int32_t Item(const TMavaLoadCase* Condition, const TMavaLoadCaseItem* I) const;

private:
  using TPlaces = std::unordered_map<const void*, std::int32_t>;
  static std::int32_t Find(const TPlaces& Places, const void* Key) {
    const auto it = Places.find(Key);
    return it == Places.end() ? -1 : it->second;
  }
  TPlaces Groups, Filters, Entries, Objects, Conditions, Items;
};

class TMavaLoadCaseList final : public TMavaLoadCaseListBase,
                                public IMavaMoveableObjectOwner,
                                public IMavaCraneOwner {
public:
  explicit TMavaLoadCaseList(TTavren* AOwner);
  ~TMavaLoadCaseList() override;

  // Called, when assigned, each time a condition becomes not calculated
  // (with true); detached while a file is read.
  std::function<void(TMavaLoadCase* Condition, bool Value)> OnLoadCaseChange;

  TMavaLoadCaseListDisplay Display;
  TMavaLoadCaseListOptions Options{this};
  TMava2DContainerArrangement ContainerArrangement;
  TMava2DGeneralCargoArrangement GeneralCargoArrangement;
  TMava2DCraneArrangement CraneArrangement;
  // The outline curves behind the loading-condition views (profile plane);
  // their colours and reference images come from the model.
  TMavaLoadicatorView LoadicatorView;
  TMavaLoadicatorView* LoadicatorOutlineView() override { return &LoadicatorView; }

  // --- conditions (nil out of range)
  std::int32_t Count() const override { return static_cast<std::int32_t>(FLoadCases.size()); }
  // (Also the moveable objects' view of a condition.)
  TMavaLoadCase* LoadCase(int Index) const override;
  std::int32_t IndexOf(const TMavaLoadCase* Condition) const;
  TMavaLoadCase* AddLoadCase();
  // Removes the condition: its derived conditions lose their template.
  void DeleteLoadCase(TMavaLoadCase* Condition);

  // --- cranes and A-frames (owned)
  TMavaLoadCraneList Cranes{TMavaLoadCraneList::TKind::Cranes};
  TMavaLoadCraneList AFrames{TMavaLoadCraneList::TKind::AFrames};

  // --- light-ship filters: at least one after Clear
  std::int32_t LightshipFilterCount() const { return static_cast<std::int32_t>(FFilters.size()); }
  TMavaLightshipFilter* LightshipFilter(std::int32_t Index) const;
  std::int32_t IndexOfLightshipFilter(const TMavaLightshipFilter* Filter) const;
  TMavaLightshipFilter* AddLightshipFilter();
  void ClearLightshipFilters();

  // --- moveable objects (owned)
  TMavaMoveableObjectList* AddMoveableObject();

  // --- the weight list (owned; nil out of range)
  std::int32_t WeightItemCount() const { return static_cast<std::int32_t>(FWeightItems.size()); }
  TMavaWeightItem* WeightItem(std::int32_t Index) const;
  std::int32_t IndexOfWeightItem(const TMavaWeightItem* Item) const;
  TMavaWeightItem* AddWeightItem();
  // Takes the entry out of the list and destroys it (its Delete does the
  // upkeep of the items that use it first).
  void RemoveWeightItem(TMavaWeightItem* Item);

  // --- legacy tank entries of an old file, emptied once it is read
  std::vector<TMavaLegacyTankEntry> LegacyTankEntries;

  // --- TMavaLoadCaseListBase
  void Clear() override;
  void LoadBinary(TMavaFileBuffer& Source) override;
  void SaveBinary(TMavaFileBuffer& Destination) override;
  void InvalidateAll() override;
  void RemoveLayerReferences(const TMavaSubdivisionLayer* Layer) override;
  void RemoveItemsOfWeightGroup(const TTavrenBase* Group) override;
  void ForgetWeightGroupOfMoveableObjects(const TTavrenBase* Group) override;
  void DropWeightGroupFromLightshipFilters(const TTavrenBase* Group) override;
  void ForgetGeneralCargoWeightGroup(const TTavrenBase* Group) override;
  std::int32_t TankNumber(const TTavrenBase* Tank) const override;
  std::vector<std::int32_t> TankNumbers(const std::vector<TTavrenBase*>& Tanks) const override;
  void Scale(const T3DCoordinate& Factors) override;
  void Move(const T3DCoordinate& Offset) override;
  void RemoveCriterionSectionReferences(IMavaCriterionSection* Section) override;
  // The drawings, moveable objects, and every condition drop the tank.
  void ForgetTank(const TTavrenBase* Tank) override;
  // Every condition that uses the silhouette drops it.
  void ForgetWindSilhouette(const TTavrenBase* Silhouette) override;
  void NotifyChange(TMavaLoadCase* Condition, bool Value) {
    if (OnLoadCaseChange) OnLoadCaseChange(Condition, Value);
  }

  // --- IMavaMoveableObjectOwner
  int MoveableObjectCount() const override { return static_cast<int>(FMoveableObjects.size()); }
  TMavaMoveableObjectList* MoveableObject(int Index) const override;
  int IndexOfMoveableObject(const TMavaMoveableObjectList* Object) const override;
  int LoadCaseCount() const override { return Count(); }
  bool LoadingComputerFlag() const override;
  int WeightGroupIndex(const TMavaWeightGroup* Group) const override;
  TMavaWeightGroup* WeightGroup(int Index) const override;
  int TankIndex(const TTavrenBase* Tank) const override;
  TTavrenBase* Tank(int Index) const override;
  bool TankGeometry(const TTavrenBase* Tank, T3DCoordinate& Min, T3DCoordinate& Max,
                    T3DCoordinate& VolumeCentre) const override;
  TColor TankColor(const TTavrenBase* Tank) const override;
  std::string TankName(const TTavrenBase* Tank) const override;
  int CompartmentsWithoutLayer(const TTavrenBase* Tank, const TMavaSubdivisionLayer* Layer) const override;
  int LayerIndex(const TMavaSubdivisionLayer* Layer) const override;
  TMavaSubdivisionLayer* Layer(int Index) const override;
  std::string LayerName(const TMavaSubdivisionLayer* Layer) const override;

  // --- IMavaCraneOwner
  TTavren* CraneModel() const override { return Owner; }
  TMavaLoadCraneList& CraneList() override { return Cranes; }
  TMavaLoadCraneList& AFrameList() override { return AFrames; }
  void RemoveCraneItems(const TMavaLoadCraneBase& Crane) override;
  void ResetCraneItems(const TMavaLoadCraneBase& Crane) override;

  // --- general cargo models (loading/MavaCargoModel.h), owned; their
  // order is the index the cargo objects store.
  TTavrenObjectList CargoModels;
  std::int32_t CargoModelCount() const { return CargoModels.Count(); }
  TMavaGeneralCargoModel* CargoModel(std::int32_t Index) const;
  std::int32_t IndexOfCargoModel(const TMavaGeneralCargoModel* Model) const;
  // Appends the seven built-in models (box to hemisphere) with their meshes.
  void CreateDefaultCargoModels();
  // Frees every model.
  void ClearCargoModels();
  // The cargo objects of all conditions that use Model.
  std::int32_t CargoModelUsageCount(const TMavaGeneralCargoModel* Model) const;

  // The group "Miscellaneous" that a file read gives to items without one;
  // made on first need, appended to the model's groups when the read ends.
  TMavaWeightGroup* MiscellaneousGroup();
  // The same for "Lightship": weight-list entries of old files flagged as
  // lightship and read without a group.
  TMavaWeightGroup* LightshipReadGroup();

  // While the list is written: the places its entries are named by.
  const TMavaLoadCaseSavePlaces* SavePlaces() const { return FSavePlaces.get(); }

private:
  friend class TMavaLoadCaseListFile;
  std::unique_ptr<TMavaLoadCaseSavePlaces> FSavePlaces;
  std::vector<std::unique_ptr<TMavaLoadCase>> FLoadCases;
  std::vector<std::unique_ptr<TMavaLightshipFilter>> FFilters;
  std::vector<std::unique_ptr<TMavaMoveableObjectList>> FMoveableObjects;
  std::vector<std::unique_ptr<TMavaWeightItem>> FWeightItems;
  TMavaWeightGroup* FMiscellaneous = nullptr;  // only while a file is read
  TMavaWeightGroup* FLightshipRead = nullptr;  // only while a file is read
  bool FReading = false;
};

// The model's list (nil without a model).
TMavaLoadCaseList* LoadCaseListOf(const TTavren* Model);
