#pragma once
// The faces of the subdivision hull (refined, listed and control faces, the
// last with the refined faces and meshes made from them), the control curves
// along chains of control edges, and the range of every refined face.
#include <cstdint>
#include <memory>

#include "foundation/FasterList.h"
#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaClipBox.h"
#include "foundation/MavaColorTypes.h"
#include "surface/MavaSubdivisionElements.h"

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
  }

  // --- drawing, picking and selecting (MavaSubdivisionDraw.cpp)
  // Draws the refined face in the viewport's mode; Mirror draws the mirror
  // image in y = 0 (only for a symmetric layer).
  void DrawGL(IMavaOpenGLViewport& Viewport, bool Mirror, const IMavaWaveSettings* Wave);
  // Parts of DrawGL that the layer's batched drawing also uses: the filled
  // face of the plain shaded modes (split at the waterline where it crosses
  // it), the normals of a selected face in the wire frame.
  void DrawShadedFill(IMavaOpenGLViewport& Viewport, bool Mirror, const IMavaWaveSettings* Wave);
  void DrawNormals(IMavaOpenGLViewport& Viewport);
  // 1 above the waterline (or not shaded underwater), 2 below, 3 cut by it.
  std::uint8_t WaterlineCode(bool Mirror, const IMavaWaveSettings* Wave) const;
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
  // The face's place in its layer's draw cache (-1: none).
  std::int32_t DrawSlot = -1;
  // A face of a placed copy of a layer: listed in the surface's PlacedFaces,
  // not in ControlFaces.
  bool Placed = false;
  TChildList<TMavaSubdivisionFace> Children;
  T3DCoordinate Min, Max;
  TChildList<TMavaSubdivisionEdge> ChildEdges;
  TPointerRun<TMavaSubdivisionEdge> BoundaryEdges;
  TPointerRun<TMavasubdivisionPoint> ChildPoints;  // distinct, in creation order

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

// Every face that is refined: the control faces, then the faces of placed
// copies, as one range (TMavaSubdivisionSurface::RefinedFaces).
class TMavaRefinedFaces {
public:
  class iterator {
  public:
    iterator(TMavaSubdivisionControlFace* const* P, const TMavaRefinedFaces& R) : P_(P), R_(R) { Skip(); }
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
    const TMavaRefinedFaces& R_;
  };
  TMavaRefinedFaces(const TFasterList<TMavaSubdivisionControlFace>& A, const TFasterList<TMavaSubdivisionControlFace>& B)
      : A_(A), B_(B) {}
  iterator begin() const { return iterator(A_.begin(), *this); }
  iterator end() const { return iterator(B_.end(), *this); }

private:
  const TFasterList<TMavaSubdivisionControlFace>& A_;
  const TFasterList<TMavaSubdivisionControlFace>& B_;
};
// The inline adjacency of the elements needs the surface's level storage.
#include "surface/MavaSubdivisionSurface.h"

