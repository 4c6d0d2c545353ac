#pragma once
// The skeleton: the named planes of the ship's structure (decks,
// longitudinal and transverse bulkheads, sloped planes) and the frame
// table. Box compartments name these planes, or frame designations, as
// their boundaries; each plane shows, as filled polygons, where it bounds
// the compartments that use it.
//
// Plane kinds are the ordinals of TMavaPlaneType: 0 deck (z fixed, PtXY),
// 1 longitudinal bulkhead (y fixed, PtXZ), 2 transverse bulkhead (x fixed,
// PtYZ), 3 sloped plane (three points, PtFree). Where several kinds are
// allowed a mask holds bit k for kind k (MavaSkeletonKinds).
//
// Compartments. The compartments live above the model (tanks/), so a plane
// knows its users through IMavaSkeletonCompartment, which the compartment
// base implements; the users register with AddCompartment and leave with
// RemoveCompartment (TMavaSkeleton::RemoveCompartment when one is deleted).
// The plane does not own them.
//
// The report of the skeleton and the frame ruler in graphs are written with
// the report writer and the graphs (tanks/MavaSkeletonReport.h).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "model/MavaFrameTable.h"
#include "model/MavaSettingsRecords.h"
#include "model/TavrenBase.h"

class TTavren;
class TMavaIntersection;
class TMavaPolygon;
class TMavaSpline;
class TMavaSkeleton;
class TMavaSkeletonPlane;
class IMavaOpenGLModelViewport;

namespace MavaSkeletonKinds {
enum : std::uint8_t { Deck = 0, LongitudinalBulkhead = 1, TransverseBulkhead = 2, SlopedPlane = 3 };
constexpr std::uint32_t Bit(std::uint8_t Kind) { return 1u << Kind; }
constexpr std::uint32_t All = 15;
}  // namespace MavaSkeletonKinds

// One boundary of a compartment as a skeleton plane clips its section: the
// cutting plane (the compartment lies where its value is <= 0) and whether
// the boundary is the hull.
struct TMavaSkeletonBoundary {
  T3DPlane Plane;
  bool IsHull = false;
};

// What a skeleton plane needs of a compartment that uses it.
class IMavaSkeletonCompartment {
public:
  virtual ~IMavaSkeletonCompartment() = default;
  // The compartment as a model object, and its tank (nil without one).
  virtual TTavrenBase* SkeletonObject() = 0;
  virtual TTavrenBase* SkeletonTank() = 0;
  // 0 port, 1 starboard, 2 centre line.
  virtual std::uint8_t SkeletonSide() = 0;
  // The boundary planes; false when the compartment has no body (it then
  // adds nothing to the plane). A body dropped earlier is built first;
  // Drawing tells that this happens inside a paint, where nothing modal
  // may run.
  virtual bool SkeletonBoundaries(std::vector<TMavaSkeletonBoundary>& Boundaries, bool Drawing) = 0;
  // Drops the compartment's cached body.
  virtual void SkeletonInvalidate() = 0;
  // Replaces the old name by the new one in the boundary expressions that
  // name a plane of the kinds in the mask.
  virtual void RenameSkeletonReferences(const std::string& OldName, const std::string& NewName,
                                        std::uint32_t PlaneKinds) = 0;
  // Drops every reference to the plane (it is about to go).
  virtual void ReleaseSkeletonPlane(TMavaSkeletonPlane& Plane) = 0;
  // The polygon-offset level the compartment draws with (-1 or -2).
  virtual std::int32_t SkeletonDepthOffset() = 0;
};

class TMavaSkeletonPlane : public TTavrenBase {
  friend class TTavrenBase;

public:
  ~TMavaSkeletonPlane() override;

  // --- overrides, in slot order
  TColor GetColor() override;
  TTavrenObjectList* GetSelectionList() override;
  TTavrenObjectList* GetOwnerList() override;
  // From another plane: plane, name, frame reference, kind, points and the
  // stored flag; the users stay.
  void Assign(const TTavrenBase& Source) override;
  void Clear() override;
  // Releases the users, then leaves the lists and is destroyed.
  void Delete() override;
  void Draw(IMavaOpenGLViewport& Viewport) override;
  void Extents(T3DCoordinate& Min, T3DCoordinate& Max) override;
  void LoadBinary(TMavaFileBuffer& Source) override;
  void SaveBinary(TMavaFileBuffer& Destination) override;
  void Scale(const T3DCoordinate& Factors) override;
  void Move(const T3DCoordinate& Offset) override;

  std::int32_t CompartmentCount() const noexcept { return static_cast<std::int32_t>(Compartments.size()); }
  IMavaSkeletonCompartment* GetCompartment(std::int32_t Index) const;
  // -D of the stored plane.
  double GetDistance() const noexcept { return -Plane.D; }
  // The frame reference of a transverse bulkhead, else empty.
  std::string GetFrameReference() const;
  // The effective plane: a transverse bulkhead with a frame reference
  // stands at the reference's position while it resolves; one that no
  // longer resolves loses the reference and keeps its stored x.
  T3DPlane GetPlane();
  // Stores the plane and derives the kind (an axis normal within 0.9999
  // makes a deck or bulkhead, turned to the positive axis).
  void SetPlane(const T3DPlane& Value);
  // Moves a deck or bulkhead; marks the model modified.
  void SetDistance(double Value);
  // Renames the plane (trimmed) and the references of its users.
  void SetName(const std::string& Text);
  // "DK" + z, "LB" + y, "BH" + frame designation or x, or the first free
  // "Pl" + n.
  std::string DefaultName(bool WholeFramesOnly);
  void AddCompartment(IMavaSkeletonCompartment* Compartment);
  void RemoveCompartment(IMavaSkeletonCompartment* Compartment);
  // Detaches the plane from every user (each drops its references to it).
  void ReleaseCompartments();
  // Drops the bodies of the users and the polygons of every plane that
  // shares one of them.
  void InvalidateCompartments();
  // Whether the object is one of the users or the tank of one.
  bool UsesCompartment(const TTavrenBase* Object) const;
  void SetBuilt(bool Value);
  bool Built() const noexcept { return FBuilt; }
  // The outlines of the users' sections in the plane, united.
  void BuildPolygons();
  double Area();
  T3DCoordinate Centroid();
  std::int32_t DepthOffset();
  std::int32_t GetAlpha();
  static void SetCurveFragments(TMavaSpline& Curve);
  std::int32_t PolygonCount() const noexcept { return static_cast<std::int32_t>(Polygons.size()); }
  TMavaPolygon* GetPolygon(std::int32_t Index) const;
  TMavaIntersection& GetIntersection() noexcept { return *Intersection; }
  TMavaSkeleton* Skeleton() const;

  T3DPlane Plane{0.0, 0.0, 0.0, 0.0};
  std::string Name;
  // A frame designation that fixes a transverse bulkhead's position.
  std::string FrameReference;
  std::uint8_t PlaneType = MavaSkeletonKinds::SlopedPlane;
  // The defining points of a sloped plane.
  T3DCoordinate Points[3];
  // Stored from version 711 and copied; no role otherwise.
  bool Flag711 = false;

protected:
  explicit TMavaSkeletonPlane(TTavrenOwner* AOwner);

private:
  void EnsureCurves();
  void CollectPolygons(IMavaSkeletonCompartment& Compartment, std::vector<std::unique_ptr<TMavaPolygon>>& Into);
  // Unites the list in plane P into Target (the list is emptied).
  void MergePolygons(std::vector<std::unique_ptr<TMavaPolygon>>& List, const T3DPlane& P,
                     std::vector<std::unique_ptr<TMavaPolygon>>& Target);
  void MarkModified();

  std::vector<IMavaSkeletonCompartment*> Compartments;
  // Set while the plane draws: polygons built then show no busy cursor.
  bool FDrawing = false;
  std::vector<std::unique_ptr<TMavaPolygon>> Polygons;
  bool FBuilt = false;
  std::unique_ptr<TMavaIntersection> Intersection;
};

// The skeleton owns its planes (it is their TTavrenOwner), so a plane always
// finds its own skeleton, also one that is not the model's (a record being
// read apart from the model).
class TMavaSkeleton : public TTavrenOwner {
public:
  explicit TMavaSkeleton(TTavren* AOwner);
  ~TMavaSkeleton() override;
  TTavren* Model() noexcept override { return Owner; }
  TMavaSkeleton(const TMavaSkeleton&) = delete;
  TMavaSkeleton& operator=(const TMavaSkeleton&) = delete;
  static constexpr bool ExactEmptyRecord = true;

  TTavren* OwnerShip() const noexcept { return Owner; }

  // Settings to their defaults, every plane destroyed, the frame table cleared.
  virtual void Clear();
  std::int32_t PlaneCount() const noexcept { return Planes.Count(); }
  TMavaSkeletonPlane* GetPlane(std::int32_t Index) const;
  // A new plane at the end of the list with the plane set.
  TMavaSkeletonPlane* NewPlane(const T3DPlane& Plane);
  // The command: a plane through three selected control points of the hull,
  // named by the user. Nil when not exactly three points are selected, the
  // points give no plane, such a plane exists or the name is refused.
  TMavaSkeletonPlane* AddPlane();
  TMavaSkeletonPlane* FindPlane(const T3DPlane& Plane);
  // Case-insensitive; only planes whose kind's bit is in the mask. An empty
  // name finds nothing.
  TMavaSkeletonPlane* FindPlaneByName(const std::string& Name, std::uint32_t KindMask) const;
  // A frame designation (when transverse bulkheads are allowed) or a plane
  // name, as a boundary's plane.
  bool FindBoundaryPlane(const std::string& Text, std::uint32_t KindMask, T3DPlane& Plane);
  // Not empty, not "shell" or "s", not beginning with "#", not a number and
  // not the name of another plane (ignoring case).
  bool ValidName(const std::string& Name, bool ShowMessage, const TMavaSkeletonPlane* Skip) const;
  void PlanesOfType(std::uint8_t Kind, std::vector<TMavaSkeletonPlane*>& List) const;
  // The planes that the compartment (or a compartment of the tank) uses.
  std::vector<TMavaSkeletonPlane*> PlanesUsing(const TTavrenBase* Object) const;
  void CompartmentChanged(IMavaSkeletonCompartment* Compartment);
  void RemoveCompartment(IMavaSkeletonCompartment* Compartment);
  // RemoveCompartment for every compartment of the tank.
  void RemoveTank(const TTavrenBase* Tank);
  // Marks every plane for rebuilding (the model's Rebuild).
  void InvalidatePlanes();
  void Draw(IMavaOpenGLModelViewport& Viewport);
  void Extents(T3DCoordinate& Min, T3DCoordinate& Max);
  void DrawFrameTable(IMavaOpenGLModelViewport& Viewport) { FrameTable.DrawInViewport(Viewport); }
  void Scale(const T3DCoordinate& Factors);
  void Move(const T3DCoordinate& Offset);
  // The plane count (checked against the bytes left) and the planes; from
  // version 628 the frame table and the settings.
  void LoadBinary(TMavaFileBuffer& Source);
  void SaveBinary(TMavaFileBuffer& Destination);

  // The owner list of the planes (owning: Clear and the destructor destroy
  // them) and their selection.
  TTavrenObjectList Planes;
  TTavrenObjectList Selection;
  TMavaFrameTable FrameTable;
  TMavaSkeletonSettings Settings;

private:
  TTavren* Owner;
};
