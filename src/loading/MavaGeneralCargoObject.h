#pragma once
// A piece of general cargo in a loading condition: a weight with its
// centre of gravity, drawn as a general cargo model that a transformation
// matrix scales, turns and places. It stands on the ship (attachment kind
// 0) or hangs from a crane or A-frame (1 and 2) by its attach points.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaColorTypes.h"

class TMavaCraneAttachPoint;
class TMavaFileBuffer;
class TMavaGeneralCargoModel;
class TMavaLoadCase;
class TMavaLoadCaseItem;
class TMavaPolyMesh;

class TMavaGeneralCargoObject {
public:
  // Maps a point in ship coordinates to where it is drawn or evaluated
  // (set by whoever shows or floats the object; never stored).
  using TPointHook = std::function<T3DCoordinate(const T3DCoordinate&)>;

  explicit TMavaGeneralCargoObject(TMavaLoadCase* AOwner);
  ~TMavaGeneralCargoObject();
  TMavaGeneralCargoObject(const TMavaGeneralCargoObject&) = delete;
  TMavaGeneralCargoObject& operator=(const TMavaGeneralCargoObject&) = delete;

  TMavaLoadCase* const Owner;
  std::string Name, Info1, Info2, Info3;
  double Weight = 0.0;
  T3DCoordinate CentreOfGravity{};  // in the object's own coordinates
  TColor Colour = 0;
  bool ObjectFlag = true;
  std::uint8_t AttachmentKind = 0;
  TMavaTransformationMatrix Transformation{};
  TPointHook Hook;

  void Clear();
  void Assign(const TMavaGeneralCargoObject& Source);
  TMavaGeneralCargoModel* Model() const { return FModel; }
  // The model's name, replaced by Name when that is not empty.
  std::string GetName() const;
  TColor DisplayColour() const;
  T3DCoordinate Position() const;
  // Marks the condition not calculated and the model modified.
  void SetPosition(const T3DCoordinate& Point);
  // Moves the object up or down so that its lowest point lies at Z.
  void PlaceOnHeight(double Z);
  // Keeps the position, drops scale and rotation. An imported model that no
  // object uses any more is offered for deletion (library models go
  // without asking).
  void SetModel(TMavaGeneralCargoModel* Value);
  // The reader's link, without upkeep.
  void LinkModel(TMavaGeneralCargoModel* Value) { FModel = Value; }
  // The matrix, then, in a condition whose equilibrium was found, the hook:
  // a standing object is mapped by it, a hanging one shifted by what the
  // hook does to its suspension point (so it stays upright).
  T3DCoordinate TransformPoint(const T3DCoordinate& Local) const;
  T3DCoordinate PlacedCentreOfGravity() const;
  T3DCoordinate GetCentreOfGravity() const;
  // The transformed extents of the model's mesh; (0, 0, 0) to (1, 1, 1)
  // without a model or mesh.
  void Extents(T3DCoordinate& Min, T3DCoordinate& Max) const;
  TMavaPolyMesh* Mesh() const;

  std::int32_t AttachPointCount() const { return static_cast<std::int32_t>(FAttachPoints.size()); }
  TMavaCraneAttachPoint* AttachPoint(std::int32_t Index) const;
  TMavaCraneAttachPoint* AddAttachPoint();
  void ClearAttachPoints();

  // The condition's "Crane" and "A-frame" items in use that carry this
  // object, in item order.
  std::int32_t CraneItemCount() const;
  TMavaLoadCaseItem* CraneItem(std::int32_t Index) const;
  double HookValueSum() const;
  // The centre of the suspended loads of the first crane item that
  // carries the object (its crane state brought up to date first: the
  // gear's rope point at the item's settings); false without such an item.
  bool SuspensionPoint(T3DCoordinate& Point) const;
  // A hanging object is moved so that its first attach point is at the
  // hook (the item's hook drop below that point); false when nothing
  // carries it.
  bool HangFromHook();

  void LoadBinary(TMavaFileBuffer& Buffer);
  void SaveBinary(TMavaFileBuffer& Buffer) const;

private:
  TMavaGeneralCargoModel* FModel = nullptr;
  std::vector<std::unique_ptr<TMavaCraneAttachPoint>> FAttachPoints;
};
