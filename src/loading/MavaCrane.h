#pragma once
// Lifting gear of a ship: pedestal cranes (TMavaLoadCrane) and A-frames
// (TMavaLoadAFrame, MavaAFrame.h) on one base. Both belong to the load-case
// list, which keeps one list of each (TMavaLoadCraneList) and reads and
// writes them inside its section of the model file. Loading-condition items
// of the kinds "Crane" and "A-frame" refer to them.
//
// The gear reaches its owner only through IMavaCraneOwner: the model (to
// mark it modified and to learn its units), the two lists, and the two
// things a crane asks of the loading conditions (drop the items that refer
// to it, reset their crane state).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/FasterList.h"
#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaColorTypes.h"
#include "loading/MavaCraneRecords.h"
#include "model/MavaHydrostaticsData.h"

class TMavaFileBuffer;
class TMavaPolyMesh;
class TMavaPolyMeshPoint;
class TTavren;
class TMavaLoadCraneBase;
class TMavaLoadCrane;
class TMavaLoadAFrame;
class TMavaLoadCraneList;
class IMavaOpenGLViewport;

// What lifting gear needs of the load-case list that owns it.
class IMavaCraneOwner {
public:
  virtual ~IMavaCraneOwner() = default;
  // The model: marked modified by the setters, its unit system converts the
  // metric defaults. Nil for gear standing on its own.
  virtual TTavren* CraneModel() const = 0;
  virtual TMavaLoadCraneList& CraneList() = 0;
  virtual TMavaLoadCraneList& AFrameList() = 0;
  // Every "Crane" or "A-frame" item that refers to Crane is removed silently
  // from every condition; a calculated condition that lost one becomes not
  // calculated.
  virtual void RemoveCraneItems(const TMavaLoadCraneBase& Crane) = 0;
  // Every such item gets its crane state reset (not calculated, working
  // weights emptied); a calculated condition with such an item becomes not
  // calculated.
  virtual void ResetCraneItems(const TMavaLoadCraneBase& Crane) = 0;
};

// The common part of cranes and A-frames.
class TMavaLoadCraneBase {
public:
  std::string Name;
  TColor Color = 0;
  std::unique_ptr<TMavaPolyMesh> Mesh;
  TFasterList<TMavaPolyMeshPoint> MovingPoints;  // mesh points that luff and slew; not owned
  bool AuxFlag = false;
  double RadiusOffset = 0.0;  // outreach minus the radius its curves are read at
  TMavaCranePositions Positions;
  std::int32_t PositionIndex = 0;
  double AuxValue1 = 0.0, AuxValue2 = 0.0;
  double HookDrop = 2.0;  // rope below the rope point; not stored
  bool OwnWeightInLoadCases = false;
  std::vector<std::unique_ptr<TMavaSWLCurve>> SWLCurves;
  double AuxValue3 = 0.0, AuxValue4 = 0.0;
  std::vector<TMavaCraneWeight> ExtraWeights;

  virtual ~TMavaLoadCraneBase();
  TMavaLoadCraneBase(const TMavaLoadCraneBase&) = delete;
  TMavaLoadCraneBase& operator=(const TMavaLoadCraneBase&) = delete;

  IMavaCraneOwner* Owner() const noexcept { return FOwner; }
  TTavren* Model() const;
  // Metres (a default written in metres) in the model's length unit.
  double MetricLength(double Metres) const;
  // The owner's list of this kind; nil without owner.
  virtual TMavaLoadCraneList* GetOwnerList() const { return nullptr; }

  T3DCoordinate CurrentPosition() const;
  // Sets the point of the current position, marks the model modified,
  // rebuilds and resets the crane state of the items.
  void SetPositionPoint(const T3DCoordinate& P);
  // Selects a position; an index outside the positions is ignored.
  virtual void SetPositionIndex(std::int32_t Index);
  int PositionCount() const noexcept { return static_cast<int>(Positions.size()); }
  int SWLCurveCount() const noexcept { return static_cast<int>(SWLCurves.size()); }
  int ExtraWeightCount() const noexcept { return static_cast<int>(ExtraWeights.size()); }
  // Nil outside 0 .. count - 1.
  TMavaSWLCurve* SWLCurve(int Index) const;
  // Nil without curves; the first for -1.
  virtual TMavaSWLCurve* GetSWLCurve(int Index) const;
  // The curve's name, or the object's name when that is empty; empty
  // without curve.
  virtual void GetSWLCurveName(int Index, std::string& Text) const;
  // Adds a curve owned by this object and returns it.
  TMavaSWLCurve* AddSWLCurve();

  virtual void Assign(const TMavaLoadCraneBase& Source);
  // Empties the mesh and the moving points; the kinds build their solids on it.
  virtual void Rebuild();
  virtual void Clear();
  // Drops the items that refer to the object, takes it out of its owner's
  // list and destroys it; an object in no list is left to whoever holds it.
  void Delete();
  virtual void LoadBinary(TMavaFileBuffer& Source);
  virtual void SaveBinary(TMavaFileBuffer& Destination) const;
  virtual void Scale(double Factor);
  virtual void MoveToStowage(int Index) = 0;
  // Tells the loading conditions that the object changed.
  void InvalidateItems();

  // Where the hoist rope leaves the gear, in ship coordinates.
  virtual T3DCoordinate RopePoint() = 0;
  // Sets the gear so that the rope hangs over Target (as near as its range
  // allows) and the hook drop reaches down to it.
  virtual void AimAt(const T3DCoordinate& Target) = 0;
  // The box of the solid as it stands at the current settings.
  virtual void Extents(T3DCoordinate& BoxMin, T3DCoordinate& BoxMax) = 0;
  // The solid, the rope (from the rope point along Direction over the hook
  // drop) and, on request, the centres of gravity; OnTop draws the symbols
  // through whatever stands in front of them.
  virtual void DrawGL(IMavaOpenGLViewport& Viewport, bool ShowWeights, const T3DCoordinate& Direction, bool OnTop,
                      bool ShowCoordinates) = 0;

protected:
  explicit TMavaLoadCraneBase(IMavaCraneOwner* AOwner);
  // TTavren.SetFileChanged(True) while the model is not yet marked.
  void MarkModified() const;
  // Copies every common field of Source, curves included, then rebuilds.
  void AssignBase(const TMavaLoadCraneBase& Source);

private:
  IMavaCraneOwner* FOwner;
};

// A pedestal crane: pedestal and column, a boom that slews and luffs, or a
// knuckle boom with a folding telescopic jib; fly-jibs may extend the boom.
class TMavaLoadCrane final : public TMavaLoadCraneBase {
public:
  double PedestalOffsetY = 0.0;
  double PedestalLength = 3.0, PedestalWidth = 1.25, PedestalHeight = 1.75;
  double TransitionHeight = 1.5;
  double ColumnBottomDiameter = 2.0, ColumnHeight = 12.0, ColumnTopDiameter = 1.5;
  double PivotHeight = 4.0, PivotOffset = 0.0;
  double BoomLength = 15.0, BoomDepth = 1.2, BoomPlateWidth = 0.9, BoomTipWidth = 0.5;
  double BoomWeight = 0.0;
  double BoomWaistFraction = 0.33;
  T3DCoordinate BoomCentreOfGravity{};
  double SheaveRadius = 0.5, SheaveHeight = 0.0;
  T3DCoordinate RopeLeadPoint{};
  bool AuxCraneFlag = false;
  double AuxCraneValue1 = 0.0, AuxCraneValue2 = 1.0;
  std::vector<TMavaCraneWeight> Weights;
  bool KnuckleBoom = false;
  double KnuckleOffset = 0.2, JibStart = -0.2, JibHeight = 0.35, JibLength = 5.0;
  double JibWidth = 0.75, JibDepth = 0.75;
  double JibAngle = 0.0, JibAngleMin = 0.0, JibAngleMax = 180.0;
  double ExtensionMax = 2.2, Extension = 0.0;
  double JibWeight = 0.0;
  T3DCoordinate JibCentreOfGravity{};
  TMavaCraneStowagePositions StowagePositions;
  std::vector<std::unique_ptr<TMavaFlyJib>> FlyJibs;
  std::int8_t FlyJibIndex = -1;
  double PivotLevel = 0.0;          // by Rebuild: position z + PivotHeight
  T3DCoordinate JibCentreLocal{};   // by the geometry
  double LuffAngleMin = 0.0, LuffAngleMax = 80.0;
  bool SlewLocked = false;

  static std::unique_ptr<TMavaLoadCrane> Create(IMavaCraneOwner* AOwner);

  TMavaLoadCraneList* GetOwnerList() const override;
  // FlyJibIndex brought into -1 .. count - 1.
  int GetFlyJibIndex() const;
  TMavaFlyJib* SelectedFlyJib() const;
  int FlyJibCount() const noexcept { return static_cast<int>(FlyJibs.size()); }
  TMavaFlyJib* AddFlyJib();
  int StowagePositionCount() const noexcept { return static_cast<int>(StowagePositions.size()); }
  TMavaSWLCurve* GetSWLCurve(int Index) const override;
  void GetSWLCurveName(int Index, std::string& Text) const override;

  double SlewAngle() const noexcept { return FSlewAngle; }
  double LuffAngle() const noexcept { return FLuffAngle; }
  // Clamped to 0 .. ExtensionMax; a change of 1e-4 or less is ignored.
  void SetExtension(double Value);
  // Clamped to the jib angle range; the same tolerance.
  void SetJibAngle(double Value);
  // With SlewLocked the first stowage position's slew angle instead; a
  // change of 0.001 or less is ignored; not clamped.
  void SetSlewAngle(double Value);
  // Clamped to the luff range.
  void SetLuffAngle(double Value);
  // A copy of a weight; the zero record outside the list.
  TMavaCraneWeight WeightRecord(int Index) const;

  void Assign(const TMavaLoadCraneBase& Source) override;
  void Rebuild() override;
  void Clear() override;
  void LoadBinary(TMavaFileBuffer& Source) override;
  void SaveBinary(TMavaFileBuffer& Destination) const override;
  void Scale(double Factor) override;
  // Stowage position Index, the first one when Index names none.
  void MoveToStowage(int Index) override;

  // --- Geometry (MavaCraneGeometry.cpp) ------------------------------------
  // The mesh is built for the crane as erected: slew 0, luff 0, the boom
  // lying along +x. A point of that frame in ship coordinates at the current
  // luff and slew.
  T3DCoordinate LocalToShip(const T3DCoordinate& P) const;
  T3DCoordinate RopePoint() override;
  // Horizontal distance from the position to the rope point.
  double Outreach();
  // The rope point's radius at luff 0 (the knuckle jib left out).
  double MaximumReach() const;
  // Luffs so that the outreach is Radius - RadiusOffset, as near as the
  // luff range allows.
  void SetRadius(double Radius);
  void AimAt(const T3DCoordinate& Target) override;
  T3DCoordinate BoomCentre() const;
  T3DCoordinate JibCentre() const;
  // The zero point without a selected fly-jib of some weight.
  T3DCoordinate FlyJibCentre() const;
  // Weights[Index] with its centre in ship coordinates; the zero record
  // outside the list.
  TMavaCraneWeight WeightInShip(int Index) const;
  // Moves the moving points to the current luff and slew; RestoreMesh puts
  // them back where Rebuild made them. Placing twice without restoring keeps
  // the first rest positions.
  void PlaceMesh();
  void RestoreMesh();
  bool MeshPlaced() const noexcept { return FPlaced; }
  void Extents(T3DCoordinate& BoxMin, T3DCoordinate& BoxMax) override;
  void DrawGL(IMavaOpenGLViewport& Viewport, bool ShowWeights, const T3DCoordinate& Direction, bool OnTop,
              bool ShowCoordinates) override;

private:
  explicit TMavaLoadCrane(IMavaCraneOwner* AOwner);
  void LoadStowage(TMavaFileBuffer& Source);
  void SaveStowage(TMavaFileBuffer& Destination) const;
  void BuildSolid();
  void BuildKnuckleBoom();
  void BuildGirderBoom();

  std::vector<T3DCoordinate> FRestCoordinates;  // the moving points as built, while placed
  bool FPlaced = false;

  double FLuffAngle = 45.0;
  double FSlewAngle = 0.0;
};

// One of the load-case list's two lists of lifting gear (cranes or
// A-frames). Owns its objects; indexes outside the list give nil.
class TMavaLoadCraneList {
public:
  enum class TKind { Cranes, AFrames };

  explicit TMavaLoadCraneList(TKind AKind) noexcept : FKind(AKind) {}
  TKind Kind() const noexcept { return FKind; }
  int Count() const noexcept { return static_cast<int>(FItems.size()); }
  TMavaLoadCraneBase* Items(int Index) const;
  TMavaLoadCrane* Crane(int Index) const;
  TMavaLoadAFrame* AFrame(int Index) const;
  int IndexOf(const TMavaLoadCraneBase* Item) const;
  // Appends an object of this list's kind (another kind is refused: nil).
  TMavaLoadCraneBase* Add(std::unique_ptr<TMavaLoadCraneBase> Item);
  // A new object of this list's kind, owned by Owner, appended.
  TMavaLoadCraneBase* AddNew(IMavaCraneOwner* Owner);
  // Takes the object out of the list and hands it over; nil when absent.
  std::unique_ptr<TMavaLoadCraneBase> Extract(const TMavaLoadCraneBase* Item);
  void Clear();

  // The list inside the load-case section: the cranes from version 39, the
  // A-frames from 91, each as a 32-bit count and the records; before its
  // version a list reads and writes nothing. The reader empties the list
  // first and creates each object with Owner.
  void LoadBinary(TMavaFileBuffer& Source, IMavaCraneOwner* Owner);
  void SaveBinary(TMavaFileBuffer& Destination) const;

private:
  TKind FKind;
  std::vector<std::unique_ptr<TMavaLoadCraneBase>> FItems;
};
