#pragma once
// TMavaIntersection: one plane through the hull (a station, buttock,
// waterline or diagonal) with the curves in which it cuts the hull surface.
// The model keeps four owning lists of them; the hydrostatics and other
// modules make private ones as a calculation tool.
//
// The curves are derived data: built on first use from the model's surface
// (CreateCurves), kept until SetBuild(false), stored in the model file with
// the plane. The area routines measure the region the curves enclose below a
// water plane: holes inside an outer curve are subtracted and islands in a
// hole added back, found by containment after sorting by area.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drawing/MavaOpenGLBuffers.h"
#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaColorTypes.h"
#include "geometry/MavaCurve.h"

class TTavren;
class TMavaSpline;
class TMavaFileBuffer;
class IMavaOpenGLViewport;
class IMavaWaveSettings;
class TMavaSubdivisionSurface;

enum TMavaIntersectionType : std::uint8_t { FiFree = 0, FiStation = 1, FiButtock = 2, FiWaterline = 3, FiDiagonal = 4 };

// A section polygon of a tank as the area calculation reads it. Tanks hand
// these over through IMavaSectionSource, so that the area routines do not
// depend on the tank classes.
using TMavaSectionPolygon = std::vector<T3DCoordinate>;

class IMavaSectionSource {
public:
  virtual ~IMavaSectionSource() = default;
  // The permeability the tank applies to its compartments (0..1).
  virtual double SectionPermeability() const = 0;
  // Cuts the tank with Plane: Ordinary gets the sections of the compartments
  // that are taken off the hull's area, Subtracted those the tank itself
  // subtracts (they are added back). False when the cut failed.
  virtual bool IntersectPlane(const T3DPlane& Plane, std::vector<TMavaSectionPolygon>& Ordinary,
                              std::vector<TMavaSectionPolygon>& Subtracted) = 0;
};

// The floating position of a hydrostatic calculation: ship coordinates to
// the system of the heeled and trimmed ship.
class IMavaFloatingSystem {
public:
  virtual ~IMavaFloatingSystem() = default;
  virtual T3DCoordinate ShipToFloating(const T3DCoordinate& P) const = 0;
};

class TMavaIntersection {
public:
  explicit TMavaIntersection(TTavren* AOwner);
  virtual ~TMavaIntersection();
  TMavaIntersection(const TMavaIntersection&) = delete;
  TMavaIntersection& operator=(const TMavaIntersection&) = delete;

  TTavren* GetOwner() const noexcept { return Owner; }

  // --- state
  // Frees the curves and resets the flags; the kind and plane stay.
  void Clear();
  // False frees the curves.
  void SetBuild(bool Value);
  bool GetBuild() const noexcept { return Build; }
  // Neither builds the curves.
  std::int32_t NumberOfItems() const noexcept { return (std::int32_t)Items.size(); }
  TMavaSpline* Item(std::int32_t Index) const noexcept;
  const T3DPlane& Plane() const noexcept { return FPlane; }
  // Sets the plane directly (creators of new intersections); drops the curves.
  void SetPlane(const T3DPlane& Value);

  // --- position and naming
  TColor GetColor() const;
  // Position in the project's reference system.
  double Distance() const;
  void SetDistance(double Value);
  double GetAngle() const;
  void SetAngle(double Value);
  std::string Description() const;
  // Kinds 1..4 have a list in the model; any other value is a free plane.
  bool IsFree() const noexcept { return IntersectionType < FiStation || IntersectionType > FiDiagonal; }

  // --- curves
  void CreateCurves(const IMavaWaveSettings* Wave = nullptr);
  // Takes curves computed elsewhere (a family cut in one walk) as this
  // intersection's curves and marks it built.
  void AdoptCurves(std::vector<std::unique_ptr<TMavaSpline>> Curves);
  T3DCoordinate GetMin();
  T3DCoordinate GetMax();
  void Extents(T3DCoordinate& Min, T3DCoordinate& Max);
  void ConvertToMarkers();
  void OrientCurves();
  // Removes the intersection from the model's list of its kind and destroys
  // it; an intersection not in its list is left alone (false).
  bool Delete(bool Redraw);
  // Draws the curves: from the kept line mesh when it is ready, curvature
  // plots from their kept samples, otherwise (and for curvature plots in
  // the body plan) by sampling the curves; it never cuts the hull, and asks
  // the model for an update when it meets curves, lines or samples not yet
  // built.
  void Draw(IMavaOpenGLViewport& Viewport);
  // Samples the curves once into the line mesh a frame draws (outside
  // painting, from the model's PrepareDrawing).
  void PrepareLines();
  // Both meshes ready, the body plan's for the model's midship, and the
  // curvature plots' samples when the plot is shown.
  bool LinesPrepared() const;
  const TMavaGLBufferedMesh& LineMesh() const noexcept { return Lines; }
  // Draws every frame by sampling the curves as before the line mesh was
  // kept (a comparison for the tests and benchmarks).
  static inline bool SampleCurvesInFrames = false;
  void DrawInAllViewports();

  // --- area properties
  // Moments: second moments of a waterline about the longitudinal and the
  // transverse axis through its centroid (0 for the other kinds). Raises
  // "Unknown intersection type!" for a diagonal or free plane with curves.
  virtual void CalculateAreaProperties(const T3DPlane& WaterPlane, double& Area, T3DCoordinate& Centroid,
                                       double Moments[2]);
  // Stations of a symmetric hull are measured from their half as cut; set,
  // every section is mirrored and joined first (a comparison for the tests
  // and benchmarks).
  static inline bool MeasureJoinedHalves = false;
  void CalculateArea(const T3DPlane& WaterPlane, double& Area, T3DCoordinate& Centroid, double Moments[2],
                     const std::vector<IMavaSectionSource*>* Tanks, const IMavaFloatingSystem* Calculation);

  // --- persistence (the model's file version gates the record)
  void LoadBinary(TMavaFileBuffer& Buffer);
  void SaveBinary(TMavaFileBuffer& Buffer);

  std::uint8_t IntersectionType = FiFree;
  bool ShowCurvature = false;
  bool UseHydrostaticLayers = false;
  bool BothSides = false;
  bool Selected = false;

private:
  void EnsureBuilt();
  // Drops what is derived from the curves for drawing (they changed).
  void DropDrawing();
  void PrepareAreaCurves();
  std::vector<std::unique_ptr<TMavaIntersection>>* OwnerList() const;

  TTavren* Owner;
  std::vector<std::unique_ptr<TMavaSpline>> Items;
  // Mirrored copies drawn for the other side; dropped with the curves.
  std::vector<std::unique_ptr<TMavaSpline>> MirroredItems;
  // The curves sampled as line segments (two indices each), one range per
  // intersection; the mirrored half is the same mesh under a mirrored matrix.
  TMavaGLBufferedMesh Lines;
  bool LinesReady = false;
  // The same for the body plan: split at midship (BodyPlanSplit), the
  // pieces on the far side mirrored into the near one.
  TMavaGLBufferedMesh BodyPlanLines;
  double BodyPlanSplit = 0.0;
  // The curvature plots' samples of Items and (when the other side is
  // shown) MirroredItems, taken outside painting while the plot is shown
  // and dropped with the curves; a frame draws the plots from them.
  std::vector<TMavaCurve::TCurvatureSamples> PlotSamples, MirroredPlotSamples;
  bool PlotReady = false;
  bool PlotWanted() const;
  bool MirrorShown() const;
  bool PlotPrepared() const;
  void PreparePlots();
  void MakeMirroredItems();
  T3DPlane FPlane{};
  bool Build = false;
  // The area calculation has added the mirrored half to Items and joined
  // the halves: a later calculation must not mirror them again.
  bool HalvesJoined = false;
};

// Builds every not yet built intersection of List in one walk over the
// hull (planes of one normal share it), as a lines plan needs them.
void CreateIntersectionCurves(TTavren& Model, const std::vector<std::unique_ptr<TMavaIntersection>>& List);
