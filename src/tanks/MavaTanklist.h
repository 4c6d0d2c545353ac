#pragma once
// Tanks and their compartments as model objects.
//
// TMavaTankBase is what tanks and compartments share (a name and the tank
// operations in slot order); TMavaTank groups compartments, sounding
// devices, overflows and optional tables, with the contents' density and
// permeability and the weight group; TMavaTankCompartment is one closed body
// of a tank. The concrete compartments (box and extruded) supply the body by
// overriding the compartment's virtual slots, and make themselves known to
// the tank reader with RegisterCompartmentClass under their file keyword.
//
// The tank's "quiet" flag is a run-time switch only (never stored, false for
// a new tank): while set, compartments that drop their cached body do not
// mark the model's results outdated, so a caller that rebuilds many
// compartments in a row can invalidate once at the end.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/FasterList.h"
#include "foundation/MavaBaseUnit.h"
#include "hydrostatics/MavaDeductedSpaces.h"
#include "model/MavaIntersection.h"
#include "model/MavaLinkedTank.h"
#include "model/MavaSkeleton.h"
#include "model/MavaWeightGroup.h"
#include "geometry/MavaPolyMesh.h"
#include "surface/MavaSubdivisionLayer.h"
#include "model/TavrenBase.h"
#include "tanks/MavaCompartmentControlPoint.h"
#include "tanks/MavaTankHelpers.h"
#include "tanks/MavaTankParts.h"

class TMavaPolyMesh;
class TMavaPolyMeshPoint;
class TMavaSubdivisionLayer;
class TMavaTankTables;
class TMavaTankCompartment;
class TMavaDXF2000Entity;
class TReportLines;
class TReportPictures;
class IMavaPictureViewport;
class TMavaPolyLine;
class IMavaFloatingSystem;
class TMavaCalculationProgress;

// The result of the tank volume routines: four values these routines leave
// at 0, then the signed volume (negative compartments subtract) and the
// centre of the contents.
struct TMavaTankVolumeData {
  double Reserved[4] = {0.0, 0.0, 0.0, 0.0};
  double Volume = 0.0;
  T3DCoordinate Centre;
};

// The lowest and highest mesh points of a tank measured along a plane's
// normal, the plane through the lowest one with that normal, and the depth
// between them.
struct TMavaTankExtremes {
  T3DCoordinate Lowest, Highest;
  T3DPlane Plane{0.0, 0.0, 1.0, 0.0};
  double Depth = 0.0;
};

// A start for the level search at a normal: a point on a liquid plane that
// held the same volume at a normal near it (the same tank at the nearest
// heel, or at the trial plane before), about which the plane turns to the
// new normal, and the free-surface area there as the slope of the volume
// over the level; and the extremes along the new normal when the caller
// has them already (ExtremesAtPlane at the plane with that normal through
// the origin).
struct TMavaLevelStart {
  bool HasLevel = false;
  T3DCoordinate Point;
  double Area = 0.0;
  const TMavaTankExtremes* Extremes = nullptr;
};

// Permeability modes of the tank contents routines: each compartment's own
// permeability, the tank's uniform permeability, or (any other value) the
// moulded volume.
namespace MavaTanks {
enum : std::uint8_t { PermeabilityOwn = 0, PermeabilityUniform = 1, PermeabilityNone = 2 };
}

// Where a tank or compartment sends its body in a DXF export: a DXF layer
// that adds a mesh as a polyface-mesh entity (nil when it adds none). An
// entity keeps the layer's colour unless the exporter sets its own.
class IMavaDXFMeshTarget {
public:
  virtual ~IMavaDXFMeshTarget() = default;
  virtual TMavaDXF2000Entity* AddPolyFaceMesh(TMavaPolyMesh& Mesh) = 0;
};

class TMavaTankBase : public TTavrenBase {
public:
  std::string Name;

  // --- the tank operations, in slot order
  virtual bool CanConvert() { return false; }
  virtual T3DCoordinate GetCenterOfGravity() = 0;
  // 0 port, 1 starboard, 2 centre line.
  virtual std::uint8_t GetSide() = 0;
  // Name, or the class name without its first character when empty.
  virtual std::string GetNameText();
  virtual T3DCoordinate GetMax() { return {}; }
  virtual double GetVolume() { return 0.0; }
  virtual T3DCoordinate GetMin() { return {}; }
  virtual bool IsVisible() { return false; }
  virtual void SetSide(std::uint8_t Value) = 0;
  // The trimmed text replaces Name when different; marks the model modified.
  virtual void SetName(const std::string& Text);
  virtual void SetPermeability(double Value) = 0;
  virtual void SetVisible(bool Value) { (void)Value; }
  virtual bool Convert(bool Ask, bool Silent) {
    (void)Ask;
    (void)Silent;
    return false;
  }
  virtual std::unique_ptr<TMavaTankBase> Copy() = 0;
  virtual void DrawGL(IMavaOpenGLViewport& Viewport, bool EdgesOnly, bool WithRelated) {
    (void)Viewport;
    (void)EdgesOnly;
    (void)WithRelated;
  }
  virtual void CollectBoundaryPlanes(std::vector<T3DPlane>& Planes) { (void)Planes; }
  virtual void Mirror() {}
  virtual void Rebuild() {}
  // Implemented by box compartments only.
  virtual void ConvertBoundaries() {}
  // Appends the object's property table to Lines (its picture, rendered in
  // Viewport when one is given, to Pictures).
  virtual void PropertyReport(TReportPictures& Pictures, IMavaPictureViewport* Viewport, TReportLines& Lines) {
    (void)Pictures;
    (void)Viewport;
    (void)Lines;
  }
  virtual void ExportDXF(IMavaDXFMeshTarget& Layer) { (void)Layer; }
  virtual std::int32_t ExportTriangles(TMavaFileBuffer& Buffer, const TMavaTransformationMatrix& Matrix) {
    (void)Buffer;
    (void)Matrix;
    return 0;
  }

  // The class name as the program spells it ("TMavaTank", ...).
  virtual std::string ClassName() const = 0;
  void Assign(const TTavrenBase& Source) override;
  void Clear() override;
  // The name: 8-bit before version 447, wide from it.
  void LoadBinary(TMavaFileBuffer& Source) override;
  void SaveBinary(TMavaFileBuffer& Destination) override;

protected:
  using TTavrenBase::TTavrenBase;
  void MarkModified();
};

class TMavaTank : public TMavaTankBase,
                  public IMavaLinkedTank,
                  public IMavaWeightGroupMember,
                  public IMavaDeductedSpace,
                  public IMavaSectionSource {
public:
  ~TMavaTank() override;

  TColor Color = 0;
  bool Visible = true;
  bool Used = true;
  std::string ShortName;
  std::string TankNumber;
  double Density = 1.0;
  double UniformPermeability = 0.95;
  bool Flag310 = false;  // stored, copied, no role here
  bool NonBuoyant = false;
  std::int32_t ListIndex = -1;
  bool Flag412 = false;     // stored, reset by Clear and Assign
  double Value436 = 0.0;    // stored, copied
  double Values914[2] = {0.0, 0.0};  // stored, copied
  std::vector<std::string> Labels;   // at most 255 (a one-byte count); add through AddLabel
  // Run-time only; see the unit's comment.
  bool Quiet = false;
  std::unique_ptr<TMavaGrainMomentTable> GrainMomentTable;
  std::unique_ptr<TMavaHopperVolumeTable> HopperVolumeTable;
  std::unique_ptr<TMavaTankTables> TankTables;

  // --- TTavrenBase
  TColor GetColor() override;
  // The model's tank list owns the tank and keeps its selection (in the
  // order tanks are picked).
  TTavrenObjectList* GetSelectionList() override;
  bool SelectionListSorted() override { return false; }
  TTavrenObjectList* GetOwnerList() override;
  void Assign(const TTavrenBase& Source) override;
  void Clear() override;
  void Extents(T3DCoordinate& Min, T3DCoordinate& Max) override;
  void LoadBinary(TMavaFileBuffer& Source) override;
  void SaveBinary(TMavaFileBuffer& Destination) override;
  void Scale(const T3DCoordinate& Factors) override;
  void Move(const T3DCoordinate& Offset) override;

  // --- TMavaTankBase
  bool CanConvert() override;
  T3DCoordinate GetCenterOfGravity() override;
  std::uint8_t GetSide() override;
  std::string GetNameText() override;
  T3DCoordinate GetMax() override;
  double GetVolume() override;
  T3DCoordinate GetMin() override;
  bool IsVisible() override { return Visible && Used; }
  void SetSide(std::uint8_t Value) override;
  void SetPermeability(double Value) override;
  void SetVisible(bool Value) override;
  std::unique_ptr<TMavaTankBase> Copy() override;
  // Converts the negative box compartments into the others on a copy first;
  // with Ask (and not Silent) the user confirms when the gross volume or
  // centre moved by more than 0.001. False, nothing changed, when no
  // compartment converted or the user declined.
  bool Convert(bool Ask, bool Silent) override;
  // The compartment the cursor hits: within the pick radius the one nearest
  // the viewer, else the nearest on screen.
  void DistanceToCursor(std::int32_t X, std::int32_t Y, IMavaOpenGLViewport& Viewport, T3DCoordinate& Point,
                        double& Distance) override;
  double DistanceToCursorDepth(std::int32_t X, std::int32_t Y, IMavaOpenGLViewport& Viewport, T3DCoordinate& Point,
                               double& Depth) override;
  // The overflows (without their level), then the compartments, farthest
  // from the camera first.
  void DrawGL(IMavaOpenGLViewport& Viewport, bool EdgesOnly, bool WithRelated) override;
  void CollectBoundaryPlanes(std::vector<T3DPlane>& Planes) override;
  void Mirror() override;
  void ExportDXF(IMavaDXFMeshTarget& Layer) override;
  std::int32_t ExportTriangles(TMavaFileBuffer& Buffer, const TMavaTransformationMatrix& Matrix) override;
  std::string ClassName() const override { return "TMavaTank"; }

  // 1.0 without compartments; the first one's (unclamped) when all agree;
  // else the gross-volume weighted mean of the non-zero ones, in 0..1.
  virtual double GetPermeability();

  // --- the deducted-space interface of the hull integration (own permeabilities)
  void VolumeAndCentreAtPlane(const T3DPlane& Plane, double& Volume, T3DCoordinate& Centre) override;

  // --- contents (see MavaTankContents.cpp)
  // Contents below the plane; NotClosed compartments give nothing.
  void VolumeAndCentreAtPlane(TMavaTankVolumeData& Data, const T3DPlane& Plane, std::uint8_t Mode);
  // The same below every plane of the list (the wave, when active, on the second).
  void HydrostaticsAtPlane(TMavaTankVolumeData& Data, const T3DPlanes& Planes, std::uint8_t Mode,
                           const IMavaWaveSettings* Wave);
  // One record per plane as VolumeAndCentreAtPlane gives it; planes of one
  // normal share the meshes' sorted tables (sounding tables, level search).
  std::vector<TMavaTankVolumeData> VolumesAtParallelPlanes(const T3DPlanes& Planes, std::uint8_t Mode);
  void ExtremesAtPlane(const T3DPlane& Plane, TMavaTankExtremes& Extremes);
  // The liquid plane with unit normal Normal that holds Volume: first the
  // plane of the same volume upright turned about its free surface's
  // centre, then secant steps; regula falsi and bisection when those do not
  // converge. False (record zeroed) when nothing converges or the tank
  // tables have no row for the volume.
  // Not thread-safe: the search writes the tank's last sorted normal, its
  // upright tables and counters, and the meshes' kept tables, so one tank
  // (with its compartments) is searched by one thread at a time; every
  // caller runs on the calling thread (docs/architecture.md, "One thread").
  bool FindLevelForVolume(double Volume, std::uint8_t Mode, const T3DCoordinate& Normal, T3DPlane& Plane,
                          TMavaTankVolumeData& Data);
  // The same search from a start the caller kept (see TMavaLevelStart):
  // the plane through the start's point at Normal, then Newton's step with
  // the start's free-surface area as the slope (V(h + dh) = V(h) + A dh) and
  // secant steps inside the bracket; what does not converge so goes on as
  // the search without a start. It ends within the same tolerance. Area,
  // when given, receives the slope the search last took for the plane found
  // (0 when none was taken), for a start of the next search.
  bool FindLevelForVolume(double Volume, std::uint8_t Mode, const T3DCoordinate& Normal, T3DPlane& Plane,
                          TMavaTankVolumeData& Data, const TMavaLevelStart& Start, double* Area = nullptr);
  // Searches made by FindLevelForVolume, the volumes they evaluated, the
  // searches that needed the full regula falsi and those that took volumes
  // from the faces sorted along the normal (counters for measurement).
  std::uint64_t LevelSearches = 0, LevelEvaluations = 0, LevelFallbacks = 0, LevelSortedSearches = 0;
  // The transverse free-surface moment of the liquid in the plane times the
  // density (t m); with a floating position the section is measured in its
  // frame. Area receives the free-surface area.
  double FreeSurfaceAt(const T3DPlane& Plane, const IMavaFloatingSystem* Position, double& Area, std::uint8_t Mode);
  double LiquidSurfaceAtPlane(const T3DPlane& Plane, std::uint8_t Mode);
  // FreeSurfaceAt for planes of one normal, in one pass over the faces: each
  // face adds the segment it cuts from every plane between its lowest and
  // highest corner. Areas receives the free-surface areas.
  std::vector<double> FreeSurfacesAtParallelPlanes(const T3DPlanes& Planes, const IMavaFloatingSystem* Position,
                                                   std::vector<double>& Areas, std::uint8_t Mode);
  // The largest free-surface moment over the tank's height (at least 0);
  // kept until a compartment changes.
  double MaxFreeSurfaceMoment();
  // What the contents depend on: each compartment's body stamp and sign
  // (compartments waiting for a rebuild are rebuilt first). Results kept
  // for one key are good while the key stays the same.
  std::vector<std::uint64_t> ContentsKey();
  // Whether ContentsKey() would give Key, without making it.
  bool ContentsKeyIs(const std::vector<std::uint64_t>& Key);
  // Sections of the compartments: positive ones into Positive, negative ones
  // into Negative (skipped without it). Whether any polyline was added.
  bool IntersectPlane(const T3DPlane& Plane, std::vector<std::unique_ptr<TMavaPolyLine>>& Positive,
                      std::vector<std::unique_ptr<TMavaPolyLine>>* Negative);
  bool HasTankTables() const;
  // The compartments' sections as the hull's sections and waterplane lose
  // them (IMavaSectionSource): the tank's permeability over all of them.
  IMavaSectionSource* SectionSource() override { return this; }
  double SectionPermeability() const override;
  bool IntersectPlane(const T3DPlane& Plane, std::vector<TMavaSectionPolygon>& Ordinary,
                      std::vector<TMavaSectionPolygon>& Subtracted) override;

  // --- compartments, devices, overflows (nil / empty out of range)
  std::int32_t CompartmentCount() const { return FCompartments.Count(); }
  TMavaTankCompartment* GetCompartment(std::int32_t Index) const;
  // Takes ownership; the tank becomes the compartment's owner tank.
  TMavaTankCompartment* AddCompartment(std::unique_ptr<TMavaTankCompartment> Compartment);
  // Hands the compartment back to the caller (nil when it is not this tank's).
  std::unique_ptr<TMavaTankCompartment> ExtractCompartment(TMavaTankCompartment* Compartment);
  // The compartments in list order (a copy: safe while the list changes).
  std::vector<TMavaTankCompartment*> Compartments() const;
  // The compartments' owner list.
  TTavrenObjectList& CompartmentList() noexcept { return FCompartments; }
  std::int32_t SoundingDeviceCount() const { return static_cast<std::int32_t>(FDevices.size()); }
  TMavaSoundingDevice* GetSoundingDevice(std::int32_t Index) const;
  TMavaSoundingDevice* AddSoundingDevice(std::uint8_t Kind);
  TMavaSoundingDevice* AddSoundingDeviceObject(std::unique_ptr<TMavaSoundingDevice> Device);
  void ClearSoundingDevices() { FDevices.clear(); }
  // Hands the device back to the caller (nil when it is not this tank's).
  std::unique_ptr<TMavaSoundingDevice> ExtractSoundingDevice(TMavaSoundingDevice* Device);
  // The active device of the kind, else the last of the kind, else nil.
  TMavaSoundingDevice* FindSoundingDevice(std::uint8_t Kind) const;
  void NormalizeActiveSoundingDevices();
  std::int32_t OverflowCount() const { return static_cast<std::int32_t>(FOverflows.size()); }
  TMavaTankOverflow* GetOverflow(std::int32_t Index) const;
  TMavaTankOverflow* AddOverflow();
  std::int32_t IndexOfOverflow(const TMavaTankOverflow* Overflow) const;
  bool HasOverflows() const { return !FOverflows.empty(); }
  std::string GetLabel(std::int32_t Index) const;
  // Appends a label; a 256th is refused with a warning (the record counts
  // labels in one byte), and False returned.
  bool AddLabel(const std::string& Text);
  // Rebuilds what is not built; whether any compartment gives no closed body.
  bool HasInvalidCompartment();

  TMavaWeightGroup* GetWeightGroup() const noexcept { return FWeightGroup; }
  // Leaves the old group's items and joins the new one's (nil: none).
  void SetWeightGroup(TMavaWeightGroup* Group);
  void WeightGroupDestroyed(TMavaWeightGroup* Group) override;
  TMavaWeightGroupMemberKind WeightGroupMemberKind() const override { return TMavaWeightGroupMemberKind::Tank; }
  bool CountsInLegend() override { return Used && !NonBuoyant; }
  // A tank of a deleted group is deleted with it.
  void DeleteWithGroup(TMavaWeightGroup* Group) override;

  double GetDensity();
  double GetWeightFull();
  // The name as the project's tank naming mode shows it.
  std::string GetDisplayName() override;
  void SetUsed(bool Value);
  // A copy of a table with rows, or nil to drop the tank's table.
  void SetGrainMomentTable(const TMavaGrainMomentTable* Source);
  std::vector<double> GetPermeabilities() const;
  void SetPermeabilities(const std::vector<double>& Values);
  // Marks the model's results outdated, unless the tank is quiet.
  void Invalidate();
  bool HasNegativeCompartment() const;

  // --- reports (MavaTankReports.cpp)
  // One sounding table for a heel (degrees) and a trim: rows at the points
  // the kind-0 device gives at Step. Mode 2 lists heights (tank tables when
  // the tank has them); modes 2 and 3 may add the free-surface area. A tank
  // without a device measures with a temporary one that is never attached,
  // so that the model stays unmodified. Nothing for an open compartment.
  // The rows step the status bar's progress (Progress when the caller runs
  // one for several tables, else a run of its own) and ask for Cancel as
  // they go; a cancelled table writes nothing at all and returns False.
  bool SoundingTableReport(TReportLines& Lines, double Step, double Heel, double Trim, std::uint8_t Mode,
                           bool HeightAboveBottom, std::int32_t HeaderLevel, bool WithoutTitle,
                           TMavaCalculationProgress* Progress = nullptr);
  // Removes every reference to the tank (critical points, the loading-
  // computer hand-over, the skeleton through the compartments, its weight
  // group), deletes its compartments from the last and then the tank.
  void Delete() override;
  // The tank's properties, then each compartment's own table.
  void PropertyReport(TReportPictures& Pictures, IMavaPictureViewport* Viewport, TReportLines& Lines) override;

protected:
  friend class TTavrenBase;
  explicit TMavaTank(TTavrenOwner* AOwner);

private:
  void ClearWeightGroup();
  // Owns the compartments (model objects, destroyed by Clear); it is their
  // owner list, so that a compartment's Delete and MoveToIndex act on it.
  TTavrenObjectList FCompartments;
  std::vector<std::unique_ptr<TMavaSoundingDevice>> FDevices;
  std::vector<std::unique_ptr<TMavaTankOverflow>> FOverflows;
  TMavaWeightGroup* FWeightGroup = nullptr;
  bool FSelected = false;
  // The largest raw transverse moment over the height, and the compartment
  // bodies (stamps and signs) it was found for.
  std::vector<std::uint64_t> FMaxMomentKey;
  double FMaxMoment = 0.0;
  // The liquid normal the level search last sorted the bodies' faces for.
  T3DCoordinate FTableNormal;
  bool FHasTableNormal = false;
  // Upright contents at evenly spaced levels, per permeability mode: the
  // level search's first guess. Key: the bodies and the mode's factors.
  struct TUprightLevels {
    std::vector<std::uint64_t> Key;
    std::vector<double> Z, V, MX, MY;
  };
  TUprightLevels FUpright[3];
  const TUprightLevels* UprightLevels(std::uint8_t Mode);
  double CompartmentFactor(TMavaTankCompartment& Compartment, std::uint8_t Mode) const;
  double RawFreeSurface(const T3DPlane& Plane, const IMavaFloatingSystem* Position, double& Area);
};

// What cutting a negative compartment out of its tank's positive ones came
// to: nothing cut, done (the compartment is gone and the tank holds the same
// space in positive bodies), or stopped half-way, which leaves the tank in
// no state to keep.
enum class TMavaCutResult : std::uint8_t { Unchanged, Done, Incomplete };

class TMavaTankCompartment : public TMavaTankBase, public IMavaSkeletonCompartment {
public:
  ~TMavaTankCompartment() override;

  std::uint8_t Kind = 0;
  T3DCoordinate CenterOfGravity;
  double Volume = 0.0;
  double Permeability = 0.98;
  TMavaTank* Tank = nullptr;
  bool Negative = false;
  std::uint8_t Side = 2;
  std::unique_ptr<TMavaPolyMesh> Mesh;
  bool NotClosed = false;
  bool TrimByHull = true;
  bool HasMarkedPoints = false;
  bool HasHullFaces = false;
  T3DCoordinate Min, Max;
  bool UseAllLayers = true;
  TFasterList<TMavaSubdivisionLayer> Layers;
  TFasterList<TMavaPolyMeshPoint> MarkedPoints;
  std::vector<std::unique_ptr<TMavaCompartmentControlPoint>> ControlPoints;

  bool Built() const noexcept { return FBuilt; }
  // Changes whenever the body is dropped or built again.
  std::uint64_t BodyStamp() const noexcept { return FBodyStamp; }

  // --- TTavrenBase
  TColor GetColor() override;
  // The tank's compartment list; nil without a tank.
  TTavrenObjectList* GetOwnerList() override { return Tank ? &Tank->CompartmentList() : nullptr; }
  // Takes the compartment out of its tank, marks the results outdated and
  // destroys it.
  void Delete() override;
  void Assign(const TTavrenBase& Source) override;
  void Clear() override;
  void Extents(T3DCoordinate& BoxMin, T3DCoordinate& BoxMax) override;
  void LoadBinary(TMavaFileBuffer& Source) override;
  void SaveBinary(TMavaFileBuffer& Destination) override;
  void Move(const T3DCoordinate& Offset) override;
  // The mesh's distance in pixels; its faces are hit only when the body is
  // closed, an open body by its edges.
  void DistanceToCursor(std::int32_t X, std::int32_t Y, IMavaOpenGLViewport& Viewport, T3DCoordinate& Point,
                        double& Distance) override;
  double DistanceToCursorDepth(std::int32_t X, std::int32_t Y, IMavaOpenGLViewport& Viewport, T3DCoordinate& Point,
                               double& Depth) override;

  // --- TMavaTankBase
  T3DCoordinate GetCenterOfGravity() override;
  std::uint8_t GetSide() override { return Side; }
  std::string GetNameText() override;
  T3DCoordinate GetMax() override;
  double GetVolume() override;
  T3DCoordinate GetMin() override;
  bool IsVisible() override { return Tank && Tank->IsVisible(); }
  void SetSide(std::uint8_t Value) override;
  void SetPermeability(double Value) override;
  void Mirror() override;
  void Rebuild() override;
  // As the tank draws its compartments: open edges shown, no siblings.
  void DrawGL(IMavaOpenGLViewport& Viewport, bool EdgesOnly, bool WithRelated) override;
  // The body through the mesh's drawing, then its open edges (magenta) and
  // marked edges; with WithSiblings the tank's other compartments in white
  // behind it. Line width, depth range, depth test, depth mask and lighting
  // are as they were when it returns.
  virtual void DrawGL(IMavaOpenGLViewport& Viewport, bool EdgesOnly, bool WithRelated, bool ShowOpenEdges,
                      bool WithSiblings);
  // The "Compartment" table: the picture (rendered in Viewport when given),
  // type, position, sign, volume and centre of gravity.
  void PropertyReport(TReportPictures& Pictures, IMavaPictureViewport* Viewport, TReportLines& Lines) override;
  void ExportDXF(IMavaDXFMeshTarget& Layer) override;
  std::int32_t ExportTriangles(TMavaFileBuffer& Buffer, const TMavaTransformationMatrix& Matrix) override;

  // --- the compartment slots the concrete kinds override
  virtual bool LiesOnOtherSide() { return false; }
  // Permeability limited to 0..1.03.
  virtual double GetPermeability();
  virtual bool IsBoundedByHull() { return false; }
  virtual void SetBuilt(bool Value);
  virtual void SetKind(std::uint8_t Value);
  virtual void AddCharacteristicLevels(TFloatArray& Levels);
  // Leaves the skeleton plane named OldText (of a kind in the mask) and
  // joins the one named NewText.
  virtual void BoundaryTextChanged(const std::string& OldText, const std::string& NewText, std::uint32_t PlaneKinds);
  virtual void EvaluateBoundaries() {}
  virtual void BuildGeometry() = 0;
  virtual void AttachSkeletonPlane(TMavaSkeletonPlane* Plane) { (void)Plane; }
  virtual void SkeletonPlaneRenamed(const std::string& OldName, const std::string& NewName, std::uint32_t PlaneKinds) {
    (void)OldName;
    (void)NewName;
    (void)PlaneKinds;
  }
  // --- the skeleton's view of the compartment (see model/MavaSkeleton.h)
  TTavrenBase* SkeletonObject() override { return this; }
  TTavrenBase* SkeletonTank() override { return Tank; }
  std::uint8_t SkeletonSide() override { return GetSide(); }
  // Builds a dropped body (quietly while drawing); false without faces,
  // else the planes of SkeletonBoundaryPlanes.
  bool SkeletonBoundaries(std::vector<TMavaSkeletonBoundary>& Boundaries, bool Drawing) override;
  // The planes of CollectBoundaryPlanes, none of them the hull; the box
  // answers with its boundary records.
  virtual void SkeletonBoundaryPlanes(std::vector<TMavaSkeletonBoundary>& Boundaries);
  void SkeletonInvalidate() override { SetBuilt(false); }
  void RenameSkeletonReferences(const std::string& OldName, const std::string& NewName,
                                std::uint32_t PlaneKinds) override {
    SkeletonPlaneRenamed(OldName, NewName, PlaneKinds);
  }
  // The box drops its references to the plane.
  void ReleaseSkeletonPlane(TMavaSkeletonPlane& Plane) override { (void)Plane; }
  // -2 for a positive compartment of a tank with a negative one, else -1.
  std::int32_t SkeletonDepthOffset() override;

  // --- drag handles (made by the box compartment)
  std::int32_t ControlPointCount() const { return static_cast<std::int32_t>(ControlPoints.size()); }
  TMavaCompartmentControlPoint* GetControlPoint(std::int32_t Index) const;
  // The eighteen handles, kinds 0 to 17 (once).
  void CreateControlPoints();

  // Cuts the compartment out of the tank's positive compartments in place;
  // the conversions call it on a working copy of the tank and keep the copy
  // only when it answers Done. Only negative box compartments cut.
  virtual TMavaCutResult CutFromPositives() { return TMavaCutResult::Unchanged; }

  // Extruded compartments answer True (older files cannot hold them).
  virtual bool IsExtruded() const { return false; }
  // The record's class keyword: the class name without "T", upper case.
  std::string ClassKeyword() const;

  // --- hull layers to cut from
  std::int32_t LayerCount() const { return Layers.Count(); }
  TMavaSubdivisionLayer* GetLayer(std::int32_t Index) const { return Layers.Items(Index); }
  std::int32_t IndexOfLayer(const TMavaSubdivisionLayer* Layer) const { return Layers.IndexOf(Layer); }
  void DeleteLayer(std::int32_t Index);
  void AddLayer(TMavaSubdivisionLayer* Layer, bool Quiet);
  // Turning it off without a chosen layer chooses the layers that take part
  // in the hydrostatics and lets the user change the choice (SelectLayers);
  // the choice stays and the value is stored off even when that is cancelled.
  void SetUseAllLayers(bool Value);
  // The model's layer dialog with the chosen layers checked; on OK the
  // checked ones become the choice. False, nothing changed, when cancelled
  // or when there is no dialog.
  bool SelectLayers();
  // The layers to cut from: every hull layer with faces, or with a choice
  // the chosen ones with faces. No choice with UseAllLayers off is taken as
  // UseAllLayers (and stored so, without notification).
  void CollectLayers(TFasterList<TMavaSubdivisionLayer>& List);

  // --- building the body (MavaCompartmentBody.cpp), for the concrete kinds
  // Closes what is open, sets NotClosed unless the mesh is a closed body of
  // more than two faces, stores its volume, centre and box, marks it built.
  void FinishGeometry();
  // A box of two corners (minimum, maximum) or a hexahedron of eight
  // (bottom 1-4, top 5-8, counter-clockwise from above); coinciding corners
  // are one point and faces left with two points are dropped; every edge a
  // crease. Any other count leaves the mesh alone.
  void BuildFromCorners(const TMavaCoordinateArray& Corners);
  // Starboard bodies lying on the port side of the plane and port bodies on
  // the starboard side are mirrored in it; a centre-line body on one side
  // is completed by its mirror image.
  void ApplySide(const T3DPlane& Plane);
  // Fills the planar loops of open edges (a centre-line loop on the centre
  // plane stays open for ApplySide).
  void CloseOpenBoundaries();
  // The project's centre plane y = Y0.
  T3DPlane CentrePlane();
  // The body between the boundaries (numbered from 1: ends 1 and 2, sides 3
  // and 4, floor and deck 5 and 6), cut out of the hull faces whose boxes
  // meet Min..Max, or from the corners when the compartment is not trimmed
  // by the hull; then ApplySide. The caller ends with FinishGeometry.
  // Nothing is built while the tank list is frozen (a buoyant tank only).
  void BuildFromHull(const std::vector<TMavaPlaneReference>& Boundaries, const T3DCoordinate& BoxMin,
                     const T3DCoordinate& BoxMax, const TMavaCoordinateArray& Corners);

protected:
  explicit TMavaTankCompartment(TTavrenOwner* AOwner);

private:
  void StoreSide(std::uint8_t Value);
  // The tank is invalidated, the model marked modified, the body dropped and
  // the views redrawn when tanks are shown.
  void LayersChanged();
  void RedrawIfShown();
  void DrawEdgeLines(IMavaOpenGLViewport& Viewport, TColor Colour, float Width);
  void DrawOpenEdges(IMavaOpenGLViewport& Viewport, bool Wire);
  void DrawMarkedEdges(IMavaOpenGLViewport& Viewport, bool Wire);
  void EnsureBuilt();
  void MarkBuilt();
  void CompleteByMirror(const T3DPlane& Plane);
  void AdjustBoundaryPlanes(std::vector<T3DPlane>& Working, const TFasterList<TMavaSubdivisionLayer>& HullLayers);
  void AddPlaneFaces(const std::vector<TMavaPlaneReference>& Boundaries, const std::vector<T3DPlane>& Working,
                     const TFasterList<TMavaSubdivisionLayer>& HullLayers);
  bool FBuilt = false;
  std::uint64_t FBodyStamp = 0;
};

namespace MavaTanks {
// Marks the drawing of tanks: a body built on the way (its first use after
// it was dropped) shows no busy cursor, and the message of a failed cut
// waits until the next body is built outside drawing, so that nothing
// modal happens inside a paint.
class TDrawingScope {
public:
  TDrawingScope();
  ~TDrawingScope();
  TDrawingScope(const TDrawingScope&) = delete;
  TDrawingScope& operator=(const TDrawingScope&) = delete;
  static bool Active();
};

// While one is open, the hull sections that compartment bodies are closed
// with are kept and handed to the next body with the same boundary plane:
// a conversion or a rebuild of many compartments cuts the hull with the
// same few planes over and over. A section is taken again only for the
// same surface, layers and refined geometry; everything kept goes when the
// outermost scope closes.
class TSectionScope {
public:
  TSectionScope();
  ~TSectionScope();
  TSectionScope(const TSectionScope&) = delete;
  TSectionScope& operator=(const TSectionScope&) = delete;
};
}  // namespace MavaTanks

// Makes an empty compartment of one concrete kind with the model as owner.
using TMavaCompartmentFactory = std::unique_ptr<TMavaTankCompartment> (*)(TTavrenOwner* Owner);
// The tank reader makes compartments by their keyword ("MAVATANK...COMPARTMENT").
void RegisterCompartmentClass(const std::string& Keyword, TMavaCompartmentFactory Factory);
void UnregisterCompartmentClass(const std::string& Keyword);
