#pragma once
// The subdivision hull surface: the control net that the user edits (control
// points, control edges, control faces in layers, control curves) and the
// refined mesh derived from it, one to four levels deep.
//
// Ownership (see docs/architecture.md, "Hull surface"):
// - The surface owns its control points, control edges, control faces,
//   control curves and layers (heap objects, destroyed by the surface).
// - Every refined point, edge and face lives in the storage of its level
//   (TLevelStore). A control face owns its child faces and child edges in
//   the sense that its Clear drops them; the surface owns the refined points
//   and the refined edges on control edges. Refined elements are never
//   deleted one by one: a level's storage is dropped as a whole.
// - Adjacency never owns anything. A refined level's elements find theirs in
//   rows of the level; control elements and elements made one by one keep
//   lists of their own (the "listed" kinds), and only those can be edited.
//
// The elements, the layer kind and the octree have headers of their own;
// this one holds the surface with its build state, editing, exchange and
// sections, and includes them all.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/FasterList.h"
#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaClipBox.h"
#include "foundation/MavaColorTypes.h"
#include "geometry/MavaEntity.h"
#include "surface/MavaSubdivisionDraw.h"
#include "surface/MavaSubdivisionElements.h"
#include "surface/MavaSubdivisionFaces.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionOctree.h"
#include "surface/MavaSubdivisionReplay.h"
#include "surface/MavaSubdivisionStorage.h"
#include "surface/MavaSubdivisionTypes.h"

// The hull surface.
class TMavaSubdivisionSurface : public TMavaEntity {
public:
  using TSenderEvent = std::function<void(void* Sender)>;
  using TLayerEvent = std::function<void(void* Sender, TMavaSubdivisionLayer* Layer)>;

  // Makes a cleared surface: one layer (id 0), active.
  static std::unique_ptr<TMavaSubdivisionSurface> Create();
  ~TMavaSubdivisionSurface() override;

  // --- entity operations
  void SetBuild(bool Value) override;
  void Assign(const TMavaEntity& Source) override;
  void Clear() override;
  void Extents(T3DCoordinate& AMin, T3DCoordinate& AMax) override;
  void Rebuild() override;
  // Draws the hull in the viewport's display mode: the faces (opaque layers,
  // then translucent faces back to front), the control net and the control
  // curves (MavaSubdivisionDraw.cpp).
  void DrawGL(IMavaOpenGLViewport& Viewport, const IMavaWaveSettings* Wave) override;
  // Brings what drawing needs up to date outside painting: the refined mesh,
  // the Gaussian curvature once a frame asked for it, and each layer's
  // buffers (TMavaSubdivisionLayer::BuildDrawCache).
  void PrepareDrawing();
  // Whether a frame finds everything PrepareDrawing makes.
  bool DrawingPrepared() const;
  // Called by a frame that met stale drawing data: it draws what it has and
  // leaves the update to the handler, which runs PrepareDrawing outside the
  // paint. Without a handler (a surface drawn on its own) the frame brings
  // the data up to date itself.
  std::function<void()> OnDrawingStale;
  // Counts every change of the refined geometry (full or positions only);
  // a layer's draw cache is current for one value.
  std::uint64_t DrawGeneration() const { return DrawGeneration_; }
  std::uint64_t TopologyGeneration() const { return TopologyGeneration_; }
  // The points a local replay moved or whose normal changed with them, by
  // their place in Points, since the last PrepareDrawing; false from
  // DrawStaleListed when one of them was not in Points.
  const std::vector<std::int32_t>& DrawStalePoints() const { return DrawStalePoints_; }
  bool DrawStaleListed() const { return !DrawStaleUnlisted_; }
  // The refined points' coordinates in the order of Points as one flat
  // array (the replay's own), while the last change of the refined
  // geometry was a replay of the positions; nullptr otherwise.
  const T3DCoordinate* ReplayedCoordinates() const;
  // Counts the changes of how the control net looks other than where its
  // points are (selection of points, edges and curves, locking, creases,
  // the layers' visibility, symmetry, use in hydrostatics and faces, any
  // change of the net), and the moves of control points; the net's drawing
  // buffers are kept for one pair of values (TMavaNetDrawCache).
  std::uint64_t NetLookGeneration() const { return NetLookGeneration_; }
  std::uint64_t NetPositionsGeneration() const { return NetPositionsGeneration_; }
  void NetLookChanged() { ++NetLookGeneration_; }
  // Counts changes of the faces' selection and of the net: the groups a
  // layer draws its faces in are kept for one value.
  std::uint64_t FaceLookGeneration() const { return FaceLookGeneration_; }
  // The net's drawing buffers (made by PrepareDrawing, drawn by DrawGL).
  const TMavaNetDrawCache& NetDrawCache() const { return NetDrawCache_; }
  TMavaNetDrawCache& NetDrawCache() { return NetDrawCache_; }
  // The hull's section of the model file (appends to the element lists of a
  // just-cleared surface). SaveBinary throws EMavaSaveError when the version
  // cannot hold the hull.
  void LoadBinary(TMavaFileBuffer& Source) override;
  void SaveBinary(TMavaFileBuffer& Destination) override;

  // --- counts and accessors (index out of range: nil)
  std::int32_t NumberOfControlPoints() const { return ControlPoints.Count(); }
  TMavaSubdivisionControlPoint* GetControlPoint(std::int32_t i) const { return ControlPoints.Items(i); }
  std::int32_t NumberOfControlEdges() const { return ControlEdges.Count(); }
  TMavaSubdivisionControlEdge* GetControlEdge(std::int32_t i) const { return ControlEdges.Items(i); }
  std::int32_t NumberOfControlFaces() const { return ControlFaces.Count(); }
  TMavaSubdivisionControlFace* GetControlFace(std::int32_t i) const { return ControlFaces.Items(i); }
  std::int32_t NumberOfControlCurves() const { return ControlCurves.Count(); }
  TMavaSubdivisionControlCurve* GetControlCurve(std::int32_t i) const { return ControlCurves.Items(i); }
  std::int32_t NumberOfLayers() const { return (std::int32_t)Layers.size(); }
  TMavaSubdivisionLayer* GetLayer(std::int32_t i);
  std::int32_t NumberOfPoints() const;
  TMavasubdivisionPoint* GetPoint(std::int32_t i) const;
  std::int32_t NumberOfEdges() const;
  TMavaSubdivisionEdge* GetEdge(std::int32_t i) const;
  std::int32_t NumberOfFaces() const;
  std::int32_t NumberOfSelectedControlPoints() const { return SelectedControlPoints.Count(); }
  TMavaSubdivisionControlPoint* GetSelectedControlPoint(std::int32_t i) const { return SelectedControlPoints.Items(i); }
  std::int32_t NumberOfSelectedControlEdges() const { return SelectedControlEdges.Count(); }
  TMavaSubdivisionControlEdge* GetSelectedControlEdge(std::int32_t i) const { return SelectedControlEdges.Items(i); }
  std::int32_t NumberOfSelectedControlFaces() const { return SelectedControlFaces.Count(); }
  TMavaSubdivisionControlFace* GetSelectedControlFace(std::int32_t i) const { return SelectedControlFaces.Items(i); }
  std::int32_t NumberOfSelectedControlCurves() const { return SelectedControlCurves.Count(); }
  TMavaSubdivisionControlCurve* GetSelectedControlCurve(std::int32_t i) const {
    return SelectedControlCurves.Items(i);
  }
  std::int32_t NumberOfLockedPoints() const;
  std::int32_t NumberOfSelectedLockedPoints() const;
  bool ContainsControlPoint(const TMavaSubdivisionControlPoint* Point) const;

  // --- layers
  std::int32_t NewLayerID() { return ++LastLayerID; }
  void SetActiveLayer(TMavaSubdivisionLayer* Layer);
  TMavaSubdivisionLayer* AddNewLayer();

  // Orders the layers by upper-case name; true (and OnChangeLayerData) when
  // anything moved.
  bool SortLayersByName();
  // Whether no layer other than Layer bears Name (trimmed, any case).
  bool IsLayerNameUnique(const std::string& Name, const TMavaSubdivisionLayer* Layer) const;

  // --- build state
  void SetSubdivisionLevel(std::uint8_t Value);
  void SetShowControlNet(bool Value) { ShowControlNet = Value; }
  // True when the last refinement failed and has not been retried since the
  // net last changed; the surface is then not built.
  bool RefinementFailed() const { return RefinementFailed_; }
  // How many rebuilds since creation recomputed only the positions on the
  // kept refined topology (after control points moved and nothing else).
  std::uint64_t PositionsOnlyUpdates() const { return PositionsOnlyUpdates_; }
  // Of those, the ones that computed only the points the moved control
  // points reach.
  std::uint64_t LocalPositionUpdates() const { return LocalPositionUpdates_; }

  // --- octree
  void CreateOctree(const T3DCoordinate& AMin, const T3DCoordinate& AMax);
  void DestroyOctree();

  // --- building the control net
  virtual TMavaSubdivisionControlPoint* AddControlPoint(const T3DCoordinate& P, bool CheckExisting = true,
                                                        double Tolerance = 1e-5);
  virtual TMavaSubdivisionControlEdge* AddControlEdge(TMavaSubdivisionControlPoint* A,
                                                      TMavaSubdivisionControlPoint* B);
  virtual TMavaSubdivisionControlFace* AddControlFace(const std::vector<T3DCoordinate>& Coordinates);
  TMavaSubdivisionControlFace* AddControlFaceFromPoints(const std::vector<TMavaSubdivisionControlPoint*>& Points,
                                                        bool CheckEdges, TMavaSubdivisionLayer* Layer);
  void AddControlCurve(TMavaSubdivisionControlCurve* Curve);
  void SetBoundaryCreases(std::int32_t FirstPoint, std::int32_t FirstEdge);
  TMavaSubdivisionEdge* EdgeExists(const TMavasubdivisionPoint* A, const TMavasubdivisionPoint* B) const;
  TMavaSubdivisionControlEdge* ControlEdgeExists(const TMavaSubdivisionControlPoint* A,
                                                 const TMavaSubdivisionControlPoint* B) const {
    return static_cast<TMavaSubdivisionControlEdge*>(EdgeExists(A, B));
  }
  void ClearSelection();

  // --- editing the control net
  // Adopts a control point object made elsewhere.
  void AddControlPointObject(TMavaSubdivisionControlPoint* Point);
  TMavaSubdivisionControlFace* AddControlFaceDefault(const std::vector<TMavaSubdivisionControlPoint*>& Points,
                                                     bool CheckEdges) {
    return AddControlFaceFromPoints(Points, CheckEdges, nullptr);
  }
  // Fills a closed loop of control points with triangles (ear clipping in
  // the plane Projection; PtFree: the loop's own plane).
  void AddTriangulatedFaces(const std::vector<TMavaSubdivisionControlPoint*>& PointList, bool CreaseBoundary,
                            TMavaPlaneType Projection);
  // Splits faces along new edges between the given points; returns the
  // number of edges made.
  std::int32_t ConnectPoints(TFasterList<TMavaSubdivisionControlPoint>& PointList, bool Ordered, bool Crease,
                             bool Select, bool CheckArea, TFasterList<TMavaSubdivisionControlEdge>* NewEdges);
  void ConnectSelectedPoints(bool Ordered);
  // Extrudes boundary edges by Vector; Edges returns the new outer edges.
  void ExtrudeEdges(TFasterList<TMavaSubdivisionControlEdge>& EdgeList, const T3DCoordinate& Vector);
  // Extrudes boundary edges towards the centre plane in NumberOfFaces rows,
  // straight or (Percentage not 0) along circular arcs; empties Edges.
  void ExtrudeEdgesCurved(TFasterList<TMavaSubdivisionControlEdge>& EdgeList, std::int32_t NumberOfFaces,
                          double Percentage);
  // Control points where the plane crosses visible control edges, joined by
  // new edges (and control curves along them when AddCurves is set).
  void InsertPlane(const T3DPlane& Plane, bool AddCurves, bool FixSurroundingPoints);
  void DeselectHiddenItems();
  // The control points touched by the selection, sorted by reference.
  void CollectSelectedPoints(TFasterList<TMavaSubdivisionControlPoint>& List, std::int32_t& LockedCount);
  void DeleteSelected();
  // Tells the user that an edit was refused because a control face would
  // get more than MaxControlFacePoints points.
  void ReportFaceTooLarge();

  // --- refinement
  // The flat arrays a refinement runs on (MavaSubdivisionRefine.cpp).
  struct TRefineWork;
  // One refinement step.
  void Subdivide();
  // After confirmation, replaces the control net by its refined mesh of one level.
  void SubdivideControlNet();
  // Whether GaussianCurvature holds one value per refined point of the built
  // surface (the drawing code fills it).
  bool GaussianCurvatureValid() const {
    return Build && GaussianCurvature.size() == static_cast<std::size_t>(Points.Count());
  }
  // Fills GaussianCurvature, parallel to Points sorted by creation, scaled so
  // that a range inside -1 .. 1 reaches -1 or 1 (rebuilds first when needed).
  void CalculateGaussianCurvature();
  // The (scaled) value of a refined point; 0 when the data do not hold it.
  double GaussianCurvatureOf(const TMavasubdivisionPoint* Point) const;

  // --- exchange (MavaSubdivisionExchange.cpp)
  // A patch of control faces from a grid of Rows x Columns coordinates; Grid
  // returns the control point made for each coordinate. Layer nil: layer 0.
  // CreaseColumnsBefore/After list column indices whose edges become
  // creases up to / from SplitRow (-1: none). A grid of fewer than two rows
  // or columns builds nothing.
  void ImportGrid(TMavaSubdivisionGrid& Grid, const TMavaCoordinateGrid& Coordinates, std::int32_t Columns,
                  std::int32_t Rows, TMavaSubdivisionLayer* Layer, bool SetCorners, bool CornersOnly,
                  bool CreaseBoundary, const std::vector<std::uint8_t>& CreaseColumnsBefore,
                  const std::vector<std::uint8_t>& CreaseColumnsAfter, std::int32_t SplitRow, bool AddCurves,
                  bool CloseToCentrePlane);
  // Appends Wavefront OBJ text of the refined surface (or the control net)
  // to Lines, each point through Transformation and written as y, z, x.
  void ExportOBJ(bool ControlNetOnly, std::vector<std::string>& Lines,
                 const TMavaTransformationMatrix& Transformation);
  // The same, each line handed to Emit as it is made (a file written as it
  // is produced).
  void ExportOBJ(bool ControlNetOnly, const std::function<void(std::string&&)>& Emit,
                 const TMavaTransformationMatrix& Transformation);
  // Replaces the net by the face sets (one layer each); faces that index
  // outside their coordinates, repeat a point or have fewer than three
  // points are skipped and reported once. False (net unchanged, "No
  // meshdata imported.") when there are no face sets.
  bool ImportFaceSets(const std::vector<TMavaFaceSet>& FaceSets);
  // ImportFaceSets of the face sets that Reader takes from a VRML 1.0 file;
  // nothing when the file does not exist.
  bool ImportVRML(const std::string& FileName, const TMavaFaceSetReader& Reader);

  // --- plane intersections (MavaSubdivisionIntersect.cpp)
  // The section of the layers used for hydrostatics (Hydrostatics) or for
  // intersections with the plane; see IntersectPlane.
  bool IntersectWithPlane(const T3DPlane& Plane, bool Hydrostatics, bool BothSides, TFasterList<TMavaSpline>& Result,
                          const IMavaWaveSettings* Wave);
  // Cuts the refined faces of the given layers' control faces (BothSides:
  // and the mirror image of symmetric layers) with the plane, or with the
  // wave surface through it when Wave is active, and appends the section as
  // splines with knuckles to Result (the caller owns them). True when the
  // call added a curve; planes that miss the surface's box cost one test.
  virtual bool IntersectPlane(const T3DPlane& Plane, bool BothSides, const TFasterList<TMavaSubdivisionLayer>& Layers,
                              TFasterList<TMavaSpline>& Result, const IMavaWaveSettings* Wave);
  // Many sections in one go (a lines plan): for each plane, the curves that
  // IntersectWithPlane(plane, Hydrostatics, BothSides, ...) would append,
  // in the same order, are appended to Result[i] (resized to the number of
  // planes; the caller owns the curves). Planes with the same normal are cut
  // in one walk over flat arrays of the refined faces (MavaLinesPlan.cpp).
  // With an active wave each plane is a single call.
  void IntersectWithPlanes(std::span<const T3DPlane> Planes, bool Hydrostatics, bool BothSides,
                           std::vector<TFasterList<TMavaSpline>>& Result, const IMavaWaveSettings* Wave);
  // The cut of the given control faces (the candidates of IntersectPlane).
  bool IntersectFaces(const T3DPlane& Plane, bool BothSides, const TFasterList<TMavaSubdivisionControlFace>& Faces,
                      TFasterList<TMavaSpline>& Result, const IMavaWaveSettings* Wave);
  // Sorts Edges into connected chains, appends one point list per chain to
  // Result and empties Edges. The lists belong to the caller, the points to
  // the surface.
  virtual void EdgesToChains(TFasterList<TMavaSubdivisionEdge>& Edges,
                             std::vector<std::unique_ptr<TFasterList<TMavasubdivisionPoint>>>& Result);
  // Turns edges of an ordered chain round (SwapPoints) so that each starts
  // where the previous one ends.
  virtual void OrientEdgeChain(TFasterList<TMavaSubdivisionEdge>& Chain);
  // The chain oriented, as its points: the first start, then every end; nil
  // for an empty chain.
  std::unique_ptr<TFasterList<TMavasubdivisionPoint>> PointsOfEdgeChain(TFasterList<TMavaSubdivisionEdge>& Chain);
  // One point list for every chain of refined crease edges.
  void CreaseEdgeChains(std::vector<std::unique_ptr<TFasterList<TMavasubdivisionPoint>>>& Lists);

  // --- refined elements (live in the level arena)
  TMavaSubdivisionListedPoint* NewRefinedPoint();
  TMavaSubdivisionListedEdge* NewRefinedEdge();
  TMavaSubdivisionListedFace* NewRefinedFace();
  // Where adjacency lists of refined elements spill (nil while not built).
  TLevelArena* LevelArena() const { return Level_ ? &Level_->Lists : nullptr; }

  // --- fields (names and defaults as the model document and drawing use them)
  std::unique_ptr<TSubdivisionOctreeCell> Octree;
  TFasterList<TMavaSubdivisionControlPoint> ControlPoints;
  TFasterList<TMavaSubdivisionControlEdge> ControlEdges;
  TFasterList<TMavaSubdivisionControlFace> ControlFaces;
  // Faces of placed copies of layers (TMavaSubdivisionLayer::CopyTransformed):
  // owned by the surface and refined like control faces, listed by their
  // layer, but not part of the control net (not in ControlFaces, not saved).
  // Their points and edges are in ControlPoints and ControlEdges.
  TFasterList<TMavaSubdivisionControlFace> PlacedFaces;
  // Every face that is refined: the control faces, then the faces of placed
  // copies, as one range.
  using TRefinedFaces = TMavaRefinedFaces;
  TRefinedFaces RefinedFaces() const { return TRefinedFaces(ControlFaces, PlacedFaces); }
  bool HasRefinedFaces() const { return ControlFaces.Count() + PlacedFaces.Count() > 0; }
  // The refined faces as flat arrays for the hydrostatic integration
  // (surface/MavaHullFlatFaces.h), made on first use of a built surface and
  // dropped with the build state, also by a move of control points.
  const TMavaHullFlatFaces& HullFlatFaces();
  TFasterList<TMavaSubdivisionControlCurve> ControlCurves;
  TFasterList<TMavasubdivisionPoint> Points;
  TFasterList<TMavaSubdivisionEdge> Edges;
  std::vector<std::unique_ptr<TMavaSubdivisionLayer>> Layers;
  // Selection lists mirror the elements' selection flags; change them only
  // through SetSelected and ClearSelection.
  TFasterList<TMavaSubdivisionControlPoint> SelectedControlPoints;
  TFasterList<TMavaSubdivisionControlEdge> SelectedControlEdges;
  TFasterList<TMavaSubdivisionControlCurve> SelectedControlCurves;
  TFasterList<TMavaSubdivisionControlFace> SelectedControlFaces;
  TMavaSubdivisionLayer* ActiveLayer = nullptr;
  bool ShowControlNet = true;
  bool NetChecked = false;
  bool ShowInteriorEdges = false;
  bool ShowBothSides = false;
  bool ShowSurfaceEdges = false;
  bool QuadSubdivision = false;
  bool UseLimitPoints = true;
  std::uint8_t SubdivisionLevel = 1;
  std::uint8_t CurrentSubdivisionLevel = 0;
  TColor CreaseColor = 0xff0000;
  TColor CreaseEdgeColor = 0x0000ff;
  std::int32_t LastLayerID = -1;
  TSenderEvent OnChangeLayerData;
  TLayerEvent OnChangeActiveLayer;
  TSenderEvent OnSelectItem;
  TColor UnderwaterColor = 0;
  T3DPlane WaterlinePlane;
  bool ShadeUnderwater = false;
  bool ShowNormals = true;
  bool ShowLeakPointsOnly = false;
  std::int32_t PointSize = 4;
  TColor EdgeColor = 0x808080;
  TColor SelectColor = 0x00ffff;
  TColor CreasePointColor = 0x00ff00;
  TColor RegularPointColor = 0xc0c0c0;
  TColor CornerPointColor = 0xffff00;
  TColor DartPointColor = 0xc08000;
  TColor LayerColor = 0xffff00;
  TColor NormalColor = 0xc0c0c0;
  TColor LeakPointColor = 0x0000ff;
  TColor CurvaturePlotColor = 0xffffff;
  TColor ControlCurveColor = 0x0000ff;
  TColor ZebraStripeColor = 0x000000;
  bool ShowCurvature = true;
  bool ShowControlCurves = true;
  double CurvatureScale = 0.25;
  TFloatArray GaussianCurvature;
  double MinGaussianCurvature = 0.0;
  double MaxGaussianCurvature = 0.0;
  double SplitSectionLocation = 1e10;
  std::int32_t CreaseEdgeThickness = 2;

protected:
  TMavaSubdivisionSurface();
  std::unique_ptr<TMavaEntity> NewInstance() const override;

private:
  // Takes a control edge out of the net and destroys it.
  void RemoveControlEdge(TMavaSubdivisionControlEdge* Edge);
  // While a bulk edit runs, refusals of too large faces are collected and
  // reported once at its end.
  class TFaceLimitHold;
  std::int32_t FaceLimitHold_ = 0;
  bool FaceLimitRefused_ = false;
  void FireChangeLayerData(void* Sender) {
    if (OnChangeLayerData) OnChangeLayerData(Sender);
  }
  void FireChangeActiveLayer(TMavaSubdivisionLayer* Layer) {
    if (OnChangeActiveLayer) OnChangeActiveLayer(this, Layer);
  }
  void FireSelectItem(void* Sender) {
    if (OnSelectItem) OnSelectItem(Sender);
  }
  void DestroyNet();
  // Empties the selection lists and clears the elements' flags, firing nothing.
  void DropSelection();
  void DropRefinedMesh();
  void ControlBox();

  void OctreeAdd(TMavasubdivisionPoint* Point);
  TMavasubdivisionPoint* OctreeFind(const T3DCoordinate& P, double Tolerance) const;

  // The layers as their owner list, for the layers' own bookkeeping.
  TMavaOwnedLayerList<TMavaSubdivisionLayer> LayerList_{Layers};
  // Points added while an octree exists that lie outside its root box.
  std::vector<TMavasubdivisionPoint*> OctreeOutside_;
  // The refinement runs on flat arrays, one set per level (MavaSubdivisionRefine.cpp);
  // only the finest level becomes element objects.
  struct TRefineWorkDeleter {
    void operator()(TRefineWork* Work) const;
  };
  std::unique_ptr<TRefineWork, TRefineWorkDeleter> RefineWork_;
  // Refines the current level (the control net while not built) Steps times
  // and replaces the refined mesh by the result; Limit moves the points of
  // the finest level to their limit positions.
  void RefineLevels(int Steps, bool Limit);
  // Makes the element objects of the finest level of Work, replacing the
  // refined mesh (the lists of the surface, its control faces and curves).
  void Materialize(TRefineWork& Work);
  // Set by Materialize, which also makes the control faces' boxes and child
  // points; the build's extents then need only gather them.
  bool FaceBoxesMade_ = false;
  // Storage of the current refinement level (nil while not built).
  std::unique_ptr<TLevelStore> Level_;
  bool RefinementFailed_ = false;
  // The serials of the refined points in creation order, parallel to
  // GaussianCurvature (a point's value is found by bisection).
  std::vector<std::uint64_t> CurvatureSerials_;

  // Control points moved and nothing else changed since the last build: the
  // refined topology is kept (Build is false), and Rebuild recomputes only
  // the positions, from Replay_ when the net is still the one it was
  // recorded for (ReplayNet_). The first Rebuild after a move records it.
  bool PositionsStale_ = false;
  bool RecordReplay_ = false;
  std::unique_ptr<TSubdivisionReplay> Replay_;
  std::vector<std::uint64_t> ReplayNet_;
  // The replay's box slot of each refined control face.
  std::unordered_map<const TMavaSubdivisionControlFace*, std::int32_t> ReplayBoxSlot_;
  std::uint64_t PositionsOnlyUpdates_ = 0, LocalPositionUpdates_ = 0;
  // The DrawGeneration_ the last replay of the positions made (0 none).
  std::uint64_t ReplayedGeneration_ = 0;
  std::uint64_t DrawGeneration_ = 1;
  // Counts changes of the refined elements themselves (not their positions).
  std::uint64_t TopologyGeneration_ = 1;
  // A frame in a curvature mode met no curvature: PrepareDrawing computes it.
  bool CurvatureWanted_ = false;
  // A replay moved every refined point (the draw caches take all anew).
  bool AllPositionsMoved_ = false;
  // The places in Points of the points a local replay marked DrawStale
  // since the last PrepareDrawing (a point may appear more than once), so
  // that the caches visit only those; DrawStaleUnlisted_ when a marked
  // point was not in Points (the caches then look at every corner).
  std::vector<std::int32_t> DrawStalePoints_;
  bool DrawStaleUnlisted_ = false;
  // The last list as the replay made it and as PrepareDrawing put it in
  // order (for that many points): the steps of a drag list the same points.
  std::vector<std::int32_t> DrawStaleAsListed_, DrawStaleInOrder_;
  std::size_t DrawStaleOrderedFor_ = 0;
  std::uint64_t NetLookGeneration_ = 1, NetPositionsGeneration_ = 1, FaceLookGeneration_ = 1;
  // The control points moved since the net's buffers were last made (each
  // move listed; NetMovesUnlisted_ once too many to be worth it).
  std::vector<TMavaSubdivisionControlPoint*> NetMovedPoints_;
  bool NetMovesUnlisted_ = false;
  void NoteNetPointMoved(TMavaSubdivisionControlPoint* Point);
  TMavaNetDrawCache NetDrawCache_;
  // What the net's buffers of the plain view (false) or the body plan are
  // made for now.
  TMavaNetDrawCache::TKey NetKey(bool BodyPlan) const;
  // Brings the net's buffers up to date (only the moved points' vertices
  // when nothing but positions changed).
  void PrepareNetDrawing();
  bool NetDrawingPrepared() const;
  friend class TMavaSubdivisionControlFace;
  // A control point moved (called instead of SetBuild(false)).
  void ControlPointMoved();
  // What the refinement's topology depends on: levels and rules, the
  // identity of every control element and how they are joined.
  std::vector<std::uint64_t> NetSignature() const;
  // Positions from the kept topology; false when the record does not fit.
  bool UpdatePositions();
  // Extents of the layers and the surface, and the control curves, from the
  // refined points.
  void FinishBuild(bool PositionsOnly = false);
  // The layer's and its faces' boxes as CalculateExtents makes them, on a
  // topology whose child points are already collected.
  void LayerBoxFromKeptTopology(TMavaSubdivisionLayer& Layer);
  // Flat arrays of the refined faces for IntersectWithPlanes, made on first
  // use and dropped with the build state.
  std::shared_ptr<TMavaHullSectionArrays> SectionArrays_;
  std::shared_ptr<TMavaHullFlatFaces> HullFlatFaces_;
  // Keeps the section arrays over a positions-only update (coordinates re-read on use).
  void MarkSectionCornersStale();

  friend class TMavaSubdivisionBase;
  friend class TMavasubdivisionPoint;
  friend class TMavaSubdivisionControlPoint;
  friend class TMavaSubdivisionEdge;
  friend class TMavaSubdivisionControlEdge;
  friend class TMavaSubdivisionFace;
  friend class TMavaSubdivisionControlFace;
  friend class TMavaSubdivisionControlCurve;
  friend class TMavaSubdivisionLayer;
};

#include "surface/MavaSubdivisionAdjacency.h"
