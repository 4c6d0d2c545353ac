#pragma once
// The points and edges of the subdivision hull: the refined kinds, the kinds
// with adjacency lists of their own and the editable control kinds. Who owns
// them: see MavaSubdivisionSurface.h.
#include <cstdint>
#include <utility>

#include "foundation/FasterList.h"
#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaClipBox.h"
#include "foundation/MavaColorTypes.h"
#include "geometry/MavaEntity.h"
#include "surface/MavaSubdivisionStorage.h"
#include "surface/MavaSubdivisionTypes.h"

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
  // The same for a refined point made by the refinement, -1 for any other
  // (never searched for).
  std::int32_t RefinedIndex() const;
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
  // Moved (or its normal changed) by a positions replay since the draw
  // caches last took it.
  bool DrawStale = false;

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
  void SetLocked(bool Value);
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

// The faces complete the family: the adjacency spans above need them.
#include "surface/MavaSubdivisionFaces.h"
