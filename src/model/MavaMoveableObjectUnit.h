#pragma once
// Moveable objects: a group of parts of the ship (TMavaMoveableObject), each
// of which can stand at one of several predefined positions
// (TMavaMoveableObjectPosition), with named placements (presets). One
// moveable object is a TMavaMoveableObjectList. The loading-condition list
// owns them, reads and writes them inside its section of the model file and
// resolves their references to one another after reading; it reaches them,
// and they reach the model, through IMavaMoveableObjectOwner.
//
// Naming across the loading conditions: an item of a loading condition keeps
// the fields `Position` and `Preset`, which hold a part (TMavaMoveableObject)
// and a position (TMavaMoveableObjectPosition) of the classes here.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaClipBox.h"
#include "foundation/MavaColorTypes.h"

class TMavaFileBuffer;
class TMavaStoredPicture;
class TMavaSubdivisionLayer;
class TMavaWeightGroup;
class TTavrenBase;  // a tank of the model's tank list
class TMavaMoveableObject;
class TMavaMoveableObjectList;
class TMavaMoveableObjectPosition;

// A loading condition as the moveable objects see it.
class IMavaMoveableLoadCase {
public:
  // An item of the condition that places a part at a position, with the
  // item's extents (its placed shape) and its own item flag.
  struct TPlacedItem {
    TMavaMoveableObject* Part = nullptr;
    TMavaMoveableObjectPosition* Position = nullptr;
    T3DCoordinate Min, Max;
    bool ItemFlag = false;
  };
  virtual ~IMavaMoveableLoadCase() = default;
  // In item order.
  virtual std::vector<TPlacedItem> PlacedItems() const = 0;
  virtual void SetMoveableObjectPosition(TMavaMoveableObject* Part, TMavaMoveableObjectPosition* Position,
                                         int BallastIndex, double Value) = 0;
};

// What the moveable objects ask of the loading-condition list and, through
// it, of the model. Every operation has a harmless default.
class IMavaMoveableObjectOwner {
public:
  virtual ~IMavaMoveableObjectOwner() = default;
  virtual int MoveableObjectCount() const { return 0; }
  virtual TMavaMoveableObjectList* MoveableObject(int) const { return nullptr; }
  virtual int IndexOfMoveableObject(const TMavaMoveableObjectList*) const { return -1; }
  virtual int LoadCaseCount() const { return 0; }
  virtual IMavaMoveableLoadCase* LoadCase(int) const { return nullptr; }
  virtual bool LoadingComputerFlag() const { return false; }
  // Weight groups, tanks and layers by their index in the model (-1 / nil
  // when there is none).
  virtual int WeightGroupIndex(const TMavaWeightGroup*) const { return -1; }
  virtual TMavaWeightGroup* WeightGroup(int) const { return nullptr; }
  virtual int TankIndex(const TTavrenBase*) const { return -1; }
  virtual TTavrenBase* Tank(int) const { return nullptr; }
  // The tank's bounding box and volume centre; false when it has none.
  virtual bool TankGeometry(const TTavrenBase*, T3DCoordinate& /*Min*/, T3DCoordinate& /*Max*/,
                            T3DCoordinate& /*VolumeCentre*/) const {
    return false;
  }
  virtual TColor TankColor(const TTavrenBase*) const { return 0x1FFFFFFF; }
  virtual std::string TankName(const TTavrenBase*) const { return {}; }
  // Number of the tank's compartments (those without the exemption flag)
  // whose layer list does not hold the layer.
  virtual int CompartmentsWithoutLayer(const TTavrenBase*, const TMavaSubdivisionLayer*) const { return 0; }
  virtual int LayerIndex(const TMavaSubdivisionLayer*) const { return -1; }
  // The surface's layer of that index, by the surface's own rule.
  virtual TMavaSubdivisionLayer* Layer(int) const { return nullptr; }
  virtual std::string LayerName(const TMavaSubdivisionLayer*) const { return {}; }
};

struct TMavaBallastWeight {
  std::string Name;
  double Weight = 0.0;
};
using TMavaBallastWeights = std::vector<TMavaBallastWeight>;

struct TMavaPresetPos {
  TMavaMoveableObject* Object = nullptr;
  TMavaMoveableObjectPosition* Position = nullptr;
  T3DCoordinate Shift;
  T3DCoordinate Rotation;
  std::int64_t Reserved = 0;  // zeroed, never stored
};
using TMavaPresetPosArray = std::vector<TMavaPresetPos>;

struct TPossiblePosition {
  TMavaMoveableObjectPosition* Position = nullptr;
  T3DCoordinate Location;  // where the part would stand
  bool Raised = false;     // other parts already stand there
};
using TPossiblePositions = std::vector<TPossiblePosition>;

// One part of a moveable object.
class TMavaMoveableObject {
public:
  explicit TMavaMoveableObject(TMavaMoveableObjectList* AOwner) : Owner(AOwner) {}
  TMavaMoveableObjectList* const Owner;
  std::string Name;
  bool HasBallastWeights = false;
  TMavaBallastWeights BallastWeights;
  double Weight = 0.0;  // in the project's base weight unit
  T3DCoordinate Offset;
  double AftEnd = 0.0, ForeEnd = 0.0;  // without a tank
  bool ObjectFlag = false;             // kept as read
  std::uint8_t LinkKind = 0;           // 0 none, 1 shaped by Tank, 2 by LayerA and LayerB with Tank
  TMavaMoveableObjectPosition* DefaultPosition = nullptr;
  TTavrenBase* Tank = nullptr;
  TMavaSubdivisionLayer* LayerA = nullptr;
  TMavaSubdivisionLayer* LayerB = nullptr;

  void Clear();
  double GetAftEnd() const;
  double GetForeEnd() const;
  TColor GetColor() const;
  int GetIndex() const;
  T3DCoordinate GetLocation() const;
  // Ballast index -1 for none; an index outside the table counts as none.
  void GetWeights(int BallastIndex, double& First, double& Second) const;
  bool IsValid() const { return true; }
  void SetTank(TTavrenBase* ATank);
  void GetPossiblePositions(TPossiblePositions& Result, const IMavaMoveableLoadCase* LoadCase) const;
  void UpdateLoadCases();
  void LoadBinary(TMavaFileBuffer& Buffer);
  void SaveBinary(TMavaFileBuffer& Buffer) const;

private:
  IMavaMoveableObjectOwner* ListOwner() const;
};

class TMavaMoveableObjectPosition {
public:
  explicit TMavaMoveableObjectPosition(TMavaMoveableObjectList* AOwner) : Owner(AOwner) {}
  TMavaMoveableObjectList* const Owner;
  TMavaMoveableObjectList* SharedWith = nullptr;
  std::int32_t SharedWithIndex = -1;  // as read, until the owner resolves it
  std::string Name;
  T3DCoordinate Location;
  std::uint16_t MaxObjects = 1;  // 0: as many as the moveable object has parts
  bool PositionOption = false;
  bool Excluded = false;
  bool Moveable = false;
  T3DCoordinate MoveMinimum, MoveMaximum;
  T3DCoordinate RotationMinimum;
  T3DCoordinate RotationMaximum{360.0, 360.0, 360.0};
  T3DCoordinate Rotation;
  double StackGap = 0.0;
  std::vector<TTavrenBase*> Tanks;  // only for a moveable object of kind 4
  // Created on the first addition, dropped when emptied.
  std::unique_ptr<std::vector<TMavaMoveableObject*>> AllowedObjects;
  std::unique_ptr<std::vector<TMavaMoveableObject*>> ExcludedObjects;

  void Clear();
  int GetIndex() const;
  int MaxObjectCount() const;
  int TankCount() const;
  void GetTanks(std::vector<TTavrenBase*>& List) const;
  void RemoveTank(const TTavrenBase* Tank);
  void SetAllowed(TMavaMoveableObject* Part, bool Value);
  void SetExcluded(TMavaMoveableObject* Part, bool Value);
  bool IsAllowed(const TMavaMoveableObject* Part) const;
  bool IsExcluded(const TMavaMoveableObject* Part) const;
  bool MayUse(const TMavaMoveableObject* Part) const;
  bool CanMoveX() const;
  bool CanMoveY() const;
  bool CanMoveZ() const;
  bool CanMove() const { return CanMoveX() || CanMoveY() || CanMoveZ(); }
  bool CanRotateX() const;
  bool CanRotateY() const;
  bool CanRotateZ() const;
  bool IsOptionActive() const;
  // The weights of a part at this position as the loading conditions count
  // them: with the moveable object weighed as a group the part's own weight
  // belongs to the lightship and the condition carries the ballast weight;
  // otherwise the condition carries both.
  void GetWeightAndMoment(const TMavaMoveableObject* Object, int BallastIndex, double& LightshipWeight,
                          double& ConditionWeight) const;
  void LoadBinary(TMavaFileBuffer& Buffer);
  void SaveBinary(TMavaFileBuffer& Buffer) const;
  void LoadObjectLists(TMavaFileBuffer& Buffer);
  void SaveObjectLists(TMavaFileBuffer& Buffer) const;
};

class TMavaMoveableObjectPreset {
public:
  explicit TMavaMoveableObjectPreset(TMavaMoveableObjectList* AOwner) : Owner(AOwner) {}
  TMavaMoveableObjectList* const Owner;
  std::string Name;
  TMavaPresetPosArray Placements;

  void Clear();
  int PlacementCount() const { return static_cast<int>(Placements.size()); }
  void LoadBinary(TMavaFileBuffer& Buffer);
  void SaveBinary(TMavaFileBuffer& Buffer) const;
};

// One moveable object.
class TMavaMoveableObjectList {
public:
  explicit TMavaMoveableObjectList(IMavaMoveableObjectOwner* AOwner = nullptr);
  ~TMavaMoveableObjectList();
  TMavaMoveableObjectList(const TMavaMoveableObjectList&) = delete;
  TMavaMoveableObjectList& operator=(const TMavaMoveableObjectList&) = delete;

  std::string Name;
  TMavaWeightGroup* WeightGroup = nullptr;
  bool PositionOptionEnabled = false;
  bool WeighAsGroup = false;
  std::uint8_t Kind = 0;  // 4: every position has tanks; 7 stored from version 214, 8 from 354
  std::unique_ptr<TMavaStoredPicture> Picture;
  std::uint8_t ExtraOption = 0;  // stored from version 376, kept as read

  IMavaMoveableObjectOwner* Owner() const { return FOwner; }
  void Clear();
  int ObjectCount() const { return static_cast<int>(FObjects.size()); }
  int PositionCount() const { return static_cast<int>(FPositions.size()); }
  int PresetCount() const { return static_cast<int>(FPresets.size()); }
  // Nil out of range.
  TMavaMoveableObject* Objects(int Index) const;
  TMavaMoveableObjectPosition* Positions(int Index) const;
  TMavaMoveableObjectPreset* Presets(int Index) const;
  TMavaMoveableObject* AddObject();
  TMavaMoveableObjectPosition* AddPosition();
  TMavaMoveableObjectPreset* AddPreset();
  int IndexOfObject(const TMavaMoveableObject* Part) const;
  int IndexOfPosition(const TMavaMoveableObjectPosition* Position) const;

  int GetIndex() const;
  double MinimumCoordinate() const;
  double MaximumCoordinate() const;
  T3DCoordinate CentreOfGravity() const;
  double TotalWeight() const;
  // The positions of the other moveable objects shared with this one.
  bool GetSharingPositions(std::vector<TMavaMoveableObjectPosition*>& List) const;
  void RemoveLayer(const TMavaSubdivisionLayer* Layer);
  void RemoveTank(const TTavrenBase* Tank);
  void ApplyToLoadCase(IMavaMoveableLoadCase* LoadCase, bool UseDefaults);
  // The record at the buffer's version (the model's file version).
  void LoadBinary(TMavaFileBuffer& Buffer);
  void SaveBinary(TMavaFileBuffer& Buffer) const;

private:
  IMavaMoveableObjectOwner* FOwner;
  std::vector<std::unique_ptr<TMavaMoveableObject>> FObjects;
  std::vector<std::unique_ptr<TMavaMoveableObjectPosition>> FPositions;
  std::vector<std::unique_ptr<TMavaMoveableObjectPreset>> FPresets;
  template <class F>
  void ForCountedParts(F Visit) const;
};

// After all moveable objects are read: every position's stored index of the
// moveable object it is shared with becomes that object (none out of range)
// and the stored index is set to -1.
void ResolveMoveableObjectReferences(const IMavaMoveableObjectOwner& Owner);

// The index of the possible position chosen for a point picked in a 2D view
// (0, 1 or 2) of a drawing whose box is Box; -1 when there is none.
int FindPositionAt(const TPossiblePositions& Possible, int View, const T3DCoordinate& Picked, TMavaClipBox Box);
