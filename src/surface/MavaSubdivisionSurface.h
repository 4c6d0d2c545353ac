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
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/FasterList.h"
#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaClipBox.h"
#include "foundation/MavaColorTypes.h"
#include "geometry/MavaEntity.h"
#include "geometry/MavaLayerBase.h"
#include "surface/MavaSubdivisionReplay.h"
#include "surface/MavaSubdivisionStorage.h"

class TMavaFileBuffer;
class TMavaSpline;
class TMavaSubdivisionSurface;
class TMavaSubdivisionFace;
class TMavaSubdivisionControlFace;
class TMavaSubdivisionEdge;
class TMavaSubdivisionControlEdge;
class TMavaSubdivisionControlCurve;
class TMavaSubdivisionLayer;
class TMavaHullSectionArrays;
class TMavasubdivisionPoint;
class TMavaSubdivisionControlPoint;

// Rows of control points made from a grid of coordinates (ImportGrid).
using TMavaSubdivisionGrid = std::vector<std::vector<TMavaSubdivisionControlPoint*>>;

// The points of one coordinate node of an exchange file; face sets that
// share a node share this object.
struct TMavaFaceSetCoordinates {
  std::vector<T3DCoordinate> Points;
};
// One indexed face set of an exchange file (as the VRML 1.0 reader hands it
// over): its coordinate node and its faces as indices into it, unchecked.
struct TMavaFaceSet {
  std::shared_ptr<const TMavaFaceSetCoordinates> Coordinates;
  std::vector<std::vector<std::int32_t>> Faces;
};
// Reads the face sets of a file, in file order; empty when there are none
// (the reader reports unreadable files itself).
using TMavaFaceSetReader = std::function<std::vector<TMavaFaceSet>(const std::string& FileName)>;

// The kind of a hull point; one byte, stored in the model file.
enum TMavaVertexType : std::uint8_t { SvRegular = 0, SvCrease = 1, SvDart = 2, SvCorner = 3 };

// Control faces may not grow beyond this many points: the model file stores a
// face's point count in one byte.
constexpr int MaxControlFacePoints = 255;

// Thrown by SaveBinary when the hull cannot be stored in the buffer's file
// version (a face of more than 255 points from 2.99 on). Nothing of the
// section has been written then; the saving code reports the (translated)
// message and keeps the old file.
class EMavaSaveError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Common base of every element of the surface.
class TMavaSubdivisionBase : public TSerialObject {
public:
  explicit TMavaSubdivisionBase(TMavaSubdivisionSurface* AOwner) : Owner(AOwner) {}
  // An element of the refined mesh with its serial given (see TSerialObject::TGiven).
  TMavaSubdivisionBase(TMavaSubdivisionSurface* AOwner, TSerialObject::TGiven Given)
      : TSerialObject(Given), Owner(AOwner), Pooled_(true) {}
  TMavaSubdivisionBase(const TMavaSubdivisionBase&) = delete;
  TMavaSubdivisionBase& operator=(const TMavaSubdivisionBase&) = delete;
  virtual ~TMavaSubdivisionBase() = default;

  // Pixel distance to the cursor; 1000000 means "not near".
  virtual double DistanceToCursorGL(std::int32_t X, std::int32_t Y, const IMavaOpenGLViewport& Viewport,
                                    T3DCoordinate& Point, double& Depth);
  // Whether the element shows inside the screen rectangle (rectangle
  // selection); Touching: partly inside is enough. False in the base.
  virtual bool InsideRect(const IMavaOpenGLViewport& Viewport, const TRect& Rect, bool Touching);

  TMavaSubdivisionSurface* Owner;

protected:
  // Set on elements that live in a level arena; their lists spill there too.
  bool Pooled_ = false;
  // Set on elements with adjacency lists of their own (control elements,
  // refined elements made one by one); the others are in a level's slabs
  // and find their adjacency in the level's rows.
  bool Listed_ = false;
  TLevelArena* ListArena() const;
  friend class TMavaSubdivisionSurface;
};

// A point of the refined mesh; also the base of control points.
class TMavasubdivisionPoint : public TMavaSubdivisionBase {
protected:
  // (Only the kinds with lists of their own are made one by one.)
  explicit TMavasubdivisionPoint(TMavaSubdivisionSurface* AOwner) : TMavaSubdivisionBase(AOwner) {}

public:
  TMavasubdivisionPoint(TMavaSubdivisionSurface* AOwner, TSerialObject::TGiven Given)
      : TMavaSubdivisionBase(AOwner, Given) {}

  // Coordinate (0, 0, 0), adjacency emptied (of a point with lists of its
  // own), regular, no cached normal.
  void Clear();

  // Faces that use the point, in registration order; edges that end here.
  TRefSpan<TMavaSubdivisionFace> Faces() const;
  TRefSpan<TMavaSubdivisionEdge> Edges() const;
  std::int32_t NumberOfFaces() const { return Faces().Count(); }
  TMavaSubdivisionFace* GetFace(std::int32_t Index) const { return Faces().Get(Index); }
  std::int32_t NumberOfEdges() const { return Edges().Count(); }
  TMavaSubdivisionEdge* GetEdge(std::int32_t Index) const { return Edges().Get(Index); }
  std::int32_t IndexOfFace(const TMavaSubdivisionFace* Face) const { return Faces().IndexOf(Face); }
  bool HasOwnLists() const { return Listed_; }

  const T3DCoordinate& GetCoordinate() const { return Coordinate; }
  virtual void SetCoordinate(const T3DCoordinate& Value) { Coordinate = Value; }
  // Position in the surface's refined Points list, -1 when absent.
  virtual std::int32_t GetIndex() const;
  // Copies vertex type and coordinate.
  virtual void Assign(const TMavasubdivisionPoint& Source);
  // A new plain point of the same surface with the same type and coordinate;
  // control curves along this point's edges follow the copy.
  virtual TMavasubdivisionPoint* CreateCopy();

  bool IsBoundaryVertex() const;
  bool IsRegularPoint() const;
  T3DCoordinate GetNormal();
  // Discrete Gaussian curvature: the angle deficit 2 pi - sum of the corner
  // angles, divided by the area of the corner triangles; 0 on an open boundary.
  double GaussianCurvature() const;
  // The point's rounded projection lies in Rect (inside the clipping box when
  // the viewport clips); Touching does not matter for a point.
  bool InsideRect(const IMavaOpenGLViewport& Viewport, const TRect& Rect, bool Touching) override;
  // Refinement rules.
  T3DCoordinate Averaging() const;
  T3DCoordinate LimitPoint() const;

  // (The one-byte fields and the step slot come first so that they share
  // the base's padding.)
  TMavaVertexType VertexType = SvRegular;
  bool NormalValid = false;

private:
  // Set while a control face collects its distinct child points.
  bool Collected_ = false;
  // A refined point's position in Points (GetIndex checks it against the
  // list); a control point's place in ControlPoints while a refinement
  // reads the net; -1 otherwise.
  std::int32_t StepIndex_ = -1;

public:
  // The fields the drawing and section passes read for every point
  // come first, so that these scattered visits touch as few cache lines as
  // possible.
  T3DCoordinate Coordinate;

private:
  // Where GetNormal keeps the shading normal: in the point when it has lists
  // of its own, else in its level (made on first use: the normals are for
  // drawing, and a refinement need not carry them).
  T3DCoordinate& NormalCache();
  friend class TMavaSubdivisionSurface;
  friend class TMavaSubdivisionFace;
  friend class TMavaSubdivisionControlFace;
};

// A point with adjacency lists of its own: control points, and refined
// points made one by one (placed copies, copies of refined points).
class TMavaSubdivisionListedPoint : public TMavasubdivisionPoint {
public:
  explicit TMavaSubdivisionListedPoint(TMavaSubdivisionSurface* AOwner) : TMavasubdivisionPoint(AOwner) {
    Listed_ = true;
  }

  void AddFace(TMavaSubdivisionFace* Face) { FaceList.AppendUnique(Face, ListArena()); }
  void AddEdge(TMavaSubdivisionEdge* Edge) { EdgeList.AppendUnique(Edge, ListArena()); }
  void DeleteFace(TMavaSubdivisionFace* Face) { FaceList.Remove(Face); }
  void DeleteEdge(TMavaSubdivisionEdge* Edge) { EdgeList.Remove(Edge); }

  TRefList<TMavaSubdivisionFace, 4> FaceList;
  TRefList<TMavaSubdivisionEdge, 4> EdgeList;
  T3DCoordinate Normal;
};

// An editable point of the control net.
class TMavaSubdivisionControlPoint : public TMavaSubdivisionListedPoint {
public:
  explicit TMavaSubdivisionControlPoint(TMavaSubdivisionSurface* AOwner) : TMavaSubdivisionListedPoint(AOwner) {}

  std::int32_t GetIndex() const override;
  // Ignored while locked; otherwise stores and unbuilds the surface.
  void SetCoordinate(const T3DCoordinate& Value) override;
  void Assign(const TMavasubdivisionPoint& Source) override;
  TMavasubdivisionPoint* CreateCopy() override;

  bool GetSelected() const { return Selected_; }
  void SetSelected(bool Value);
  bool GetLocked() const { return Locked; }
  void SetLocked(bool Value) { Locked = Value; }
  bool IsVisible() const;
  bool IsLeak() const;
  TColor GetColor() const;

  // --- drawing and picking (MavaSubdivisionDraw.cpp)
  // Where the viewport shows the point: mirrored in y = 0 in a body plan
  // when all its faces are symmetric and it belongs to the other half.
  T3DCoordinate ShownCoordinate(const IMavaOpenGLViewport& Viewport) const;
  void DrawGL(IMavaOpenGLViewport& Viewport);
  double DistanceToCursorGL(std::int32_t X, std::int32_t Y, const IMavaOpenGLViewport& Viewport, T3DCoordinate& Point,
                            double& Depth) override;
  // InsideRect, with the point mirrored in y = 0 when its value in Plane is
  // not positive.
  bool InsideRectMirrored(const IMavaOpenGLViewport& Viewport, const TRect& Rect, const T3DPlane& Plane,
                          bool Touching);

  // --- editing the net
  // Removes an unlocked point with all its edges and the faces around them.
  void Delete();
  // Removes an unlocked point and closes the net over the hole; KeepShape
  // moves neighbours so that the refined surface keeps its extent.
  void Collapse(bool KeepShape);
  // The pairs of this point's edges that run nearly straight through it:
  // items are the first edges, data the second edges.
  void CollinearEdgePairs(TFasterList<TMavaSubdivisionControlEdge, TMavaSubdivisionControlEdge>& List,
                          double Tolerance);

private:
  // Set while Delete takes the point's edges away, so that the last of them
  // does not destroy the point under it.
  bool Deleting_ = false;

public:

  bool Locked = false;

private:
  bool Selected_ = false;
  friend class TMavaSubdivisionSurface;
};

// An edge of the refined mesh; also the base of control edges.
class TMavaSubdivisionEdge : public TMavaSubdivisionBase {
protected:
  // (Only the kinds with lists of their own are made one by one.)
  explicit TMavaSubdivisionEdge(TMavaSubdivisionSurface* AOwner) : TMavaSubdivisionBase(AOwner) {}

public:
  TMavaSubdivisionEdge(TMavaSubdivisionSurface* AOwner, TSerialObject::TGiven Given)
      : TMavaSubdivisionBase(AOwner, Given) {}

  // Ends and curve nil, faces emptied (of an edge with a list of its own),
  // flags cleared.
  void Clear();

  TRefSpan<TMavaSubdivisionFace> Faces() const;
  std::int32_t NumberOfFaces() const { return Faces().Count(); }
  TMavaSubdivisionFace* GetFace(std::int32_t Index) const { return Faces().Get(Index); }
  std::int32_t IndexOfFace(const TMavaSubdivisionFace* Face) const { return Faces().IndexOf(Face); }
  bool HasOwnLists() const { return Listed_; }
  double Length() const;
  void SwapPoints() { std::swap(StartPoint, EndPoint); }
  TMavaSubdivisionEdge* NextEdgeAtStart() { return NextEdgeAt(StartPoint); }
  TMavaSubdivisionEdge* NextEdgeAtEnd() { return NextEdgeAt(EndPoint); }

  // Position in the refined Edges list, else in ControlEdges, else 0.
  virtual std::int32_t GetIndex() const;
  virtual bool IsBoundary() const;
  // Sets the flag and recomputes the vertex types of both ends.
  virtual void SetCrease(bool Value);
  // Copies Crease and ControlEdge.
  virtual void Assign(const TMavaSubdivisionEdge& Source);
  // Picking of a refined edge: the segment's screen distance, the model
  // point under the cursor and its interpolated depth.
  double DistanceToCursorGL(std::int32_t X, std::int32_t Y, const IMavaOpenGLViewport& Viewport, T3DCoordinate& Point,
                            double& Depth) override;
  bool InsideRect(const IMavaOpenGLViewport& Viewport, const TRect& Rect, bool Touching) override;

  bool Crease = false;
  bool ControlEdge = false;

private:
  // While a refinement reads the level the edge belongs to: its number
  // there; -1 otherwise.
  std::int32_t StepIndex_ = -1;

public:
  TMavasubdivisionPoint* StartPoint = nullptr;
  TMavasubdivisionPoint* EndPoint = nullptr;
  TMavaSubdivisionControlCurve* Curve = nullptr;

protected:
  static void UpdateVertexType(TMavasubdivisionPoint* Point);

private:
  TMavaSubdivisionEdge* NextEdgeAt(TMavasubdivisionPoint* Point);
  friend class TMavaSubdivisionSurface;
  friend class TMavaSubdivisionFace;
  friend class TMavaSubdivisionControlFace;
};

// An edge with a face list of its own: control edges, and refined edges
// made one by one.
class TMavaSubdivisionListedEdge : public TMavaSubdivisionEdge {
public:
  explicit TMavaSubdivisionListedEdge(TMavaSubdivisionSurface* AOwner) : TMavaSubdivisionEdge(AOwner) {
    Listed_ = true;
  }

  void AddFace(TMavaSubdivisionFace* Face) { FaceList.AppendUnique(Face, ListArena()); }
  // Removes the face; one face left makes the edge a crease, none removes it.
  void DeleteFace(TMavaSubdivisionFace* Face);

  TRefList<TMavaSubdivisionFace, 2> FaceList;
};

// An edge of the control net.
class TMavaSubdivisionControlEdge : public TMavaSubdivisionListedEdge {
public:
  explicit TMavaSubdivisionControlEdge(TMavaSubdivisionSurface* AOwner) : TMavaSubdivisionListedEdge(AOwner) {}

  std::int32_t GetIndex() const override;
  bool IsBoundary() const override;
  virtual bool IsBoundaryOfSelection() const;
  bool IsValidBoundary() const;
  bool GetSelected() const { return Selected_; }
  void SetSelected(bool Value);
  bool IsVisible() const;
  void AutoCrease();

  // --- drawing, picking and selecting (MavaSubdivisionDraw.cpp)
  // SelectColor when selected; with three or more faces green (fewer than
  // three of them hydrostatic) or magenta; else the crease or edge colour.
  TColor GetColor() const;
  // Faces of the edge in layers used for hydrostatics.
  std::int32_t NumberOfHydrostaticFaces() const;
  // All faces in symmetric layers and an end on the mirrored side of the
  // body plan.
  bool MirroredInBodyPlan() const;
  void DrawGL(IMavaOpenGLViewport& Viewport, std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue);
  double DistanceToCursorGL(std::int32_t X, std::int32_t Y, const IMavaOpenGLViewport& Viewport, T3DCoordinate& Point,
                            double& Depth) override;
  bool InsideRectMirrored(const IMavaOpenGLViewport& Viewport, const TRect& Rect, const T3DPlane& Plane,
                          bool Touching);
  // Gives the edges that continue this one straight on through regular
  // points this edge's selected state; OnSelectItem fires once at the end.
  void SelectEdgeLoop(const TMavaClipBox& ClipBox);

  // --- editing the net
  // Removes the edge and every face that uses it.
  void Delete();
  // Merges the two faces on either side into one face (when IsCollapsible).
  void Collapse(bool KeepShape);
  bool IsCollapsible() const;
  // Splits the edge at a new control point; nil when a face of the edge may
  // not grow any further.
  TMavaSubdivisionControlPoint* InsertControlPoint(const T3DCoordinate& Position, bool KeepShape);

private:
  bool Selected_ = false;
  friend class TMavaSubdivisionSurface;
};

// A face of the refined mesh; also the base of control faces.
class TMavaSubdivisionFace : public TMavaSubdivisionBase {
protected:
  // (Only the kinds with lists of their own are made one by one.)
  explicit TMavaSubdivisionFace(TMavaSubdivisionSurface* AOwner) : TMavaSubdivisionBase(AOwner) {}

public:
  TMavaSubdivisionFace(TMavaSubdivisionSurface* AOwner, TSerialObject::TGiven Given)
      : TMavaSubdivisionBase(AOwner, Given) {}

  TRefSpan<TMavasubdivisionPoint> Points() const;
  std::int32_t NumberOfPoints() const { return Points().Count(); }
  TMavasubdivisionPoint* GetPoint(std::int32_t Index) const { return Points().Get(Index); }
  std::int32_t IndexOfPoint(const TMavasubdivisionPoint* Point) const { return Points().IndexOf(Point); }
  bool HasOwnLists() const { return Listed_; }
  std::int32_t NumberOfEdges() const { return Points().Count(); }
  // The edge joining point i-1 and point i, found in the surface.
  TMavaSubdivisionEdge* GetEdge(std::int32_t Index) const;
  T3DCoordinate GetCentre() const;
  // Mean of the unit normals of the triangles (centre, point i-1, point i);
  // returns the number of points.
  std::int32_t AverageNormal(T3DCoordinate& Normal) const;
  T3DCoordinate AverageNormal() const {
    T3DCoordinate n;
    AverageNormal(n);
    return n;
  }
  double Area() const;

private:
  friend class TMavaSubdivisionSurface;
  friend class TMavaSubdivisionControlFace;
};

// A face with a point list of its own: control faces, and refined faces made
// one by one.
class TMavaSubdivisionListedFace : public TMavaSubdivisionFace {
public:
  explicit TMavaSubdivisionListedFace(TMavaSubdivisionSurface* AOwner) : TMavaSubdivisionFace(AOwner) {
    Listed_ = true;
  }

  // Empties the point list (the points are untouched).
  virtual void Clear() { PointList.Clear(); }
  // Appends the point and registers the face in it (a point with lists of
  // its own).
  void AddPoint(TMavasubdivisionPoint* Point);
  void FlipNormal() { PointList.Reverse(); }

  TRefList<TMavasubdivisionPoint, 4> PointList;
};

class TMavaOpenGLTriangleMesh;

// A face of the control net, with the refined faces made from it.
class TMavaSubdivisionControlFace : public TMavaSubdivisionListedFace {
public:
  explicit TMavaSubdivisionControlFace(TMavaSubdivisionSurface* AOwner) : TMavaSubdivisionListedFace(AOwner) {}
  ~TMavaSubdivisionControlFace() override;

  // Drops the refined children and cached meshes, empties Points, no layer.
  void Clear() override;

  std::int32_t NumberOfChildren() const { return (std::int32_t)Children.size(); }
  TMavaSubdivisionFace* GetChild(std::int32_t Index) const {
    return (std::size_t)Index < Children.size() ? Children[Index] : nullptr;
  }
  std::int32_t NumberOfChildEdges() const { return (std::int32_t)ChildEdges.size(); }
  TMavaSubdivisionEdge* GetChildEdge(std::int32_t Index) const {
    return (std::size_t)Index < ChildEdges.size() ? ChildEdges[Index] : nullptr;
  }
  // For control faces these two name the refined boundary edges.
  std::int32_t NumberOfEdges() const { return (std::int32_t)BoundaryEdges.size(); }
  TMavaSubdivisionEdge* GetEdge(std::int32_t Index) const {
    return (std::size_t)Index < BoundaryEdges.size() ? BoundaryEdges[Index] : nullptr;
  }
  // The control edge joining point i-1 and point i.
  TMavaSubdivisionControlEdge* GetControlEdge(std::int32_t Index) const;

  bool GetSelected() const { return Selected_; }
  void SetSelected(bool Value);
  bool IsVisible() const;
  TColor GetColor() const;
  void SetLayer(TMavaSubdivisionLayer* Value);
  TMavaSubdivisionLayer* GetLayer() const { return Layer; }
  void CalculateExtents();
  void AutoCreaseEdges();
  // Drops the refined children, child edges, boundary edges, child points and
  // cached meshes (the surface's SetBuild(False) and Clear use it).
  void DropRefinement();
  void DropMeshes();
  // Asks for what a rebuild writes here (box, child lists, meshes) before
  // it is needed: the loops over the control faces call it a few faces
  // ahead, as the faces lie apart in memory and their loads then overlap.
  void PrefetchRefinement() const {
    __builtin_prefetch(&Children, 1);
    __builtin_prefetch(&ChildEdges, 1);
    __builtin_prefetch(&ChildPoints, 1);
    __builtin_prefetch(&GLMesh, 1);
  }

  // --- drawing, picking and selecting (MavaSubdivisionDraw.cpp)
  // Draws the refined face in the viewport's mode; Mirror draws the mirror
  // image in y = 0 (only for a symmetric layer).
  void DrawGL(IMavaOpenGLViewport& Viewport, bool Mirror, const IMavaWaveSettings* Wave);
  // Fills GLMesh (and GLMirrorMesh for a symmetric layer) from the children.
  void BuildGLMesh();
  // The normal with which Point is shaded as a corner of Child: creases and
  // corners give sharp shading edges.
  T3DCoordinate ShadingNormal(TMavasubdivisionPoint* Point, const TMavaSubdivisionFace* Child) const;
  double DistanceToCursorGL(std::int32_t X, std::int32_t Y, const IMavaOpenGLViewport& Viewport, T3DCoordinate& Point,
                            double& Depth) override;
  bool InsideRect(const IMavaOpenGLViewport& Viewport, const TRect& Rect, bool Touching) override;
  // InsideRect with the parts of the refined edges on the non-positive side
  // of Plane mirrored in y = 0.
  bool InsideRectMirrored(const IMavaOpenGLViewport& Viewport, const TRect& Rect, const T3DPlane& Plane,
                          bool Touching);
  // Flood selection: the faces of the same layer reached across non-crease
  // edges (inside ClipBox) take this face's selected state.
  void SelectConnectedFaces(const TMavaClipBox& ClipBox);

  // --- editing the net
  // Removes the face; edges left without faces go too.
  void Delete();
  // Splits the face along a new edge A-B. Split tells whether the face was
  // replaced (the face is then destroyed), also when no edge results.
  TMavaSubdivisionControlEdge* InsertEdge(TMavaSubdivisionControlPoint* A, TMavaSubdivisionControlPoint* B,
                                          bool CheckArea, bool& Split);
  // Drops repeated points (each point's first place stays) and mends the
  // face's edges; True when anything was removed.
  bool RemoveDoublePoints();

  TMavaSubdivisionLayer* Layer = nullptr;
  // A face of a placed copy of a layer: listed in the surface's PlacedFaces,
  // not in ControlFaces.
  bool Placed = false;
  TChildList<TMavaSubdivisionFace> Children;
  T3DCoordinate Min, Max;
  TChildList<TMavaSubdivisionEdge> ChildEdges;
  TPointerRun<TMavaSubdivisionEdge> BoundaryEdges;
  TPointerRun<TMavasubdivisionPoint> ChildPoints;  // distinct, in creation order
  std::shared_ptr<TMavaOpenGLTriangleMesh> GLMesh, GLMirrorMesh;

private:
  bool Selected_ = false;
  friend class TMavaSubdivisionSurface;
};

// A line of the hull along a chain of control edges.
class TMavaSubdivisionControlCurve : public TMavaSubdivisionBase {
public:
  explicit TMavaSubdivisionControlCurve(TMavaSubdivisionSurface* AOwner);
  ~TMavaSubdivisionControlCurve() override;

  void Clear();
  std::int32_t NumberOfControlPoints() const { return ControlPoints.Count(); }
  TMavaSubdivisionControlPoint* GetControlPoint(std::int32_t Index) const { return ControlPoints.Items(Index); }
  void AddControlPoint(TMavaSubdivisionControlPoint* Point);
  void SetBuild(bool Value) { Build = Value; }
  bool GetSelected() const { return Selected_; }
  void SetSelected(bool Value);
  TColor GetColor() const;
  bool IsVisible() const;
  bool InSymmetricLayers() const;
  void InsertControlPoint(TMavaSubdivisionControlPoint* P, TMavaSubdivisionControlPoint* Q,
                          TMavaSubdivisionControlPoint* New);
  // One point of a refinement step at a time (the refinement itself follows
  // the curves on its arrays): New goes between P and Q wherever they are
  // neighbours in RefinedPoints; Old is replaced by New in both lists.
  void InsertRefinedPoint(TMavasubdivisionPoint* P, TMavasubdivisionPoint* Q, TMavasubdivisionPoint* New);
  void ReplacePoint(TMavasubdivisionPoint* Old, TMavasubdivisionPoint* New);
  void Rebuild();
  // Removes the curve from the surface, detaches its edges and destroys it.
  void Delete();
  // Splits the curve at one of its control edges; destroys this curve.
  void DeleteEdge(TMavaSubdivisionEdge* Edge);
  // Restarts the refined point list from the control points.
  void ResetRefinement();
  void DrawGL(IMavaOpenGLViewport& Viewport);
  double DistanceToCursorGL(std::int32_t X, std::int32_t Y, const IMavaOpenGLViewport& Viewport, T3DCoordinate& Point,
                            double& Depth) override;

  // Control points in chain order; each entry's data is the refined point that
  // stands for it at the current level.
  TFasterList<TMavaSubdivisionControlPoint, TMavasubdivisionPoint> ControlPoints;
  TFasterList<TMavasubdivisionPoint> RefinedPoints;
  std::unique_ptr<TMavaSpline> Curve;
  bool Build = false;

private:
  void DetachEdges();
  void MirrorSpline();
  bool Selected_ = false;
  friend class TMavaSubdivisionSurface;
};

// One cell of the octree that finds an existing control point near a
// coordinate while a net is built in bulk.
class TSubdivisionOctreeCell {
public:
  TSubdivisionOctreeCell(const T3DCoordinate& AMin, const T3DCoordinate& AMax, int ADepth = 0);
  ~TSubdivisionOctreeCell();

  void Clear();
  void AddPoint(TMavasubdivisionPoint* Point);
  // The nearest point whose squared distance to P is at most Tolerance.
  TMavasubdivisionPoint* FindPoint(const T3DCoordinate& P, double Tolerance) const;
  void Subdivide();
  std::int32_t NumberOfChildren() const { return (std::int32_t)Children.size(); }
  TSubdivisionOctreeCell* GetChild(std::int32_t Index) const {
    return (std::size_t)Index < Children.size() ? Children[Index].get() : nullptr;
  }
  bool Contains(const T3DCoordinate& P) const;

  // Cells deeper than this never split, so coincident points cannot make
  // the tree recurse without end.
  static constexpr int MaxDepth = 24;
  static constexpr int SplitCount = 100;

  T3DCoordinate Min, Max;
  std::vector<TMavasubdivisionPoint*> Points;
  std::vector<std::unique_ptr<TSubdivisionOctreeCell>> Children;
  std::int32_t Count = 0;
  int Depth = 0;

private:
  void Search(const T3DCoordinate& P, double Tolerance, const T3DCoordinate& Lo, const T3DCoordinate& Hi,
              TMavasubdivisionPoint*& Best, double& BestDist, bool& Exact) const;
};

// The layer kind of the hull surface: a group of control faces.
class TMavaSubdivisionLayer : public TMavaLayerWithItems<TMavaSubdivisionControlFace> {
public:
  // A cleared layer of the surface (not yet in its list).
  static std::unique_ptr<TMavaSubdivisionLayer> Create(TMavaSubdivisionSurface* AOwner);

  TMavaLayerOwnerList* GetOwnerList() const override;
  void SetName(const std::string& Value) override;
  void Changed() override;
  void Clear() override;
  // Widens the box by the layer's faces (and their mirror image when both
  // sides are shown); only for a visible layer with faces.
  void Extents(T3DCoordinate& BoxMin, T3DCoordinate& BoxMax) override;
  // The box of the layer's faces, each face's box recomputed first.
  void CalculateExtents();
  // The box of the layer's faces from their boxes as they are.
  void ExtentsOfFaces();
  // CalculateExtents, then the surface's box from all layers with faces.
  void CalculateSurfaceExtents();
  // Area, weight and centre of the refined faces (and their mirror image for
  // a symmetric layer), optionally clipped by Planes; zeros while not built.
  void CalculateProperties(TMavaLayerProperties& Properties, const T3DPlanes& Planes) override;
  // Places a rotated (Angles in degrees about Centre) and moved copy of this
  // layer's faces, with their refined meshes, in Target; the copy needs no
  // refinement and the surface stays built.
  void CopyTransformed(TMavaSubdivisionLayer& Target, const T3DCoordinate& Centre, const T3DCoordinate& Translation,
                       const T3DCoordinate& Angles);
  // Removes the layer's faces with all their points and edges (for a placed
  // copy, whose geometry belongs to it alone).
  void DeleteGeometry();

  TMavaSubdivisionControlFace* GetItem(std::int32_t Index) const { return Items.Items(Index); }
  void AddControlFace(TMavaSubdivisionControlFace* Face, bool CheckExisting = true);
  void DeleteControlFace(TMavaSubdivisionControlFace* Face) { Items.Remove(Face); }
  // Splits this layer's control edges where they cross the refined faces of
  // Other and joins the new points by crease edges; True when a point was made.
  bool IntersectLayer(TMavaSubdivisionLayer* Other);
  // Deletes every face of the layer (with what the faces leave without
  // support), leaves the surface without an active layer when it was the
  // active one, and destroys the layer.
  bool Delete() override;
  // Deletes every face of the layer.
  void ClearItems() override;
  // Each face of a visible layer, followed by its mirror image when the layer
  // is symmetric and both sides are shown (Draw: without a wave).
  void Draw(IMavaOpenGLViewport& Viewport) override;
  void DrawGL(IMavaOpenGLViewport& Viewport, const IMavaWaveSettings* Wave);

  TMavaSubdivisionSurface* Owner;

protected:
  explicit TMavaSubdivisionLayer(TMavaSubdivisionSurface* AOwner) : Owner(AOwner) {}
  friend class TMavaLayerBase;
  friend class TMavaSubdivisionSurface;
};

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
  class TRefinedFaces {
  public:
    class iterator {
    public:
      iterator(TMavaSubdivisionControlFace* const* P, const TRefinedFaces& R) : P_(P), R_(R) { Skip(); }
      TMavaSubdivisionControlFace* operator*() const { return *P_; }
      iterator& operator++() {
        ++P_;
        Skip();
        return *this;
      }
      bool operator!=(const iterator& O) const { return P_ != O.P_; }

    private:
      // From the end of the first list on to the start of the second.
      void Skip() {
        if (P_ == R_.A_.end()) P_ = R_.B_.begin();
      }
      TMavaSubdivisionControlFace* const* P_;
      const TRefinedFaces& R_;
    };
    TRefinedFaces(const TFasterList<TMavaSubdivisionControlFace>& A, const TFasterList<TMavaSubdivisionControlFace>& B)
        : A_(A), B_(B) {}
    iterator begin() const { return iterator(A_.begin(), *this); }
    iterator end() const { return iterator(B_.end(), *this); }

  private:
    const TFasterList<TMavaSubdivisionControlFace>& A_;
    const TFasterList<TMavaSubdivisionControlFace>& B_;
  };
  TRefinedFaces RefinedFaces() const { return TRefinedFaces(ControlFaces, PlacedFaces); }
  bool HasRefinedFaces() const { return ControlFaces.Count() + PlacedFaces.Count() > 0; }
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

inline TLevelArena* TMavaSubdivisionBase::ListArena() const { return Pooled_ ? Owner->LevelArena() : nullptr; }

// An element as one with lists of its own, for the code that edits
// adjacency: the elements of a refined level's slabs cannot take new
// neighbours (their lists are rows of the level), so handing one over is a
// programming error.
inline TMavaSubdivisionListedPoint* WithOwnLists(TMavasubdivisionPoint* P) {
  if (!P->HasOwnLists()) throw std::logic_error("a refined level's point cannot be edited");
  return static_cast<TMavaSubdivisionListedPoint*>(P);
}
inline TMavaSubdivisionListedEdge* WithOwnLists(TMavaSubdivisionEdge* E) {
  if (!E->HasOwnLists()) throw std::logic_error("a refined level's edge cannot be edited");
  return static_cast<TMavaSubdivisionListedEdge*>(E);
}
inline TMavaSubdivisionListedFace* WithOwnLists(TMavaSubdivisionFace* F) {
  if (!F->HasOwnLists()) throw std::logic_error("a refined level's face cannot be edited");
  return static_cast<TMavaSubdivisionListedFace*>(F);
}

inline T3DCoordinate& TMavasubdivisionPoint::NormalCache() {
  if (Listed_) return static_cast<TMavaSubdivisionListedPoint*>(this)->Normal;
  TLevelStore& l = *Owner->Level_;
  if (l.Normals.empty()) l.Normals.resize(l.PointCount);
  return l.Normals[std::size_t(this - l.PointSlab)];
}

inline TRefSpan<TMavaSubdivisionFace> TMavasubdivisionPoint::Faces() const {
  if (Listed_) return static_cast<const TMavaSubdivisionListedPoint*>(this)->FaceList.Span();
  const TLevelStore& l = *Owner->Level_;
  return TLevelStore::Row(l.PointFaceStart, l.PointFaceItems, this - l.PointSlab, l.FaceSlab);
}

inline TRefSpan<TMavaSubdivisionEdge> TMavasubdivisionPoint::Edges() const {
  if (Listed_) return static_cast<const TMavaSubdivisionListedPoint*>(this)->EdgeList.Span();
  const TLevelStore& l = *Owner->Level_;
  return TLevelStore::Row(l.PointEdgeStart, l.PointEdgeItems, this - l.PointSlab, l.EdgeSlab);
}

inline TRefSpan<TMavaSubdivisionFace> TMavaSubdivisionEdge::Faces() const {
  if (Listed_) return static_cast<const TMavaSubdivisionListedEdge*>(this)->FaceList.Span();
  const TLevelStore& l = *Owner->Level_;
  return TLevelStore::Row(l.EdgeFaceStart, l.EdgeFaceItems, this - l.EdgeSlab, l.FaceSlab);
}

inline TRefSpan<TMavasubdivisionPoint> TMavaSubdivisionFace::Points() const {
  if (Listed_) return static_cast<const TMavaSubdivisionListedFace*>(this)->PointList.Span();
  const TLevelStore& l = *Owner->Level_;
  return TLevelStore::Row(l.FaceStart, l.FaceVerts, this - l.FaceSlab, l.PointSlab);
}

// --- curvature colours (MavaSubdivisionDraw.cpp)
// The angle at P2 between the unit vectors to P1 and to P3, and (Area) half
// the length of their cross product, the area of the triangle.
double AngleAndArea(const T3DCoordinate& P1, const T3DCoordinate& P2, const T3DCoordinate& P3, double& Area);
// Position 0..1 on the curvature colour scale: 0 at Maximum (domes, red),
// 0.5 for (nearly) zero curvature, 1 at Minimum (saddles, violet).
double CurvatureColorValue(double Value, double Minimum, double Maximum);
// Green where the curvature is (nearly) zero, red elsewhere.
void DevelopabilityColor(double Value, std::uint8_t& Red, std::uint8_t& Green, std::uint8_t& Blue);
