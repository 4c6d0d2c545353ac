#pragma once
// The general polygon mesh: points, edges and faces of any number of sides
// with full adjacency (each point knows its edges and faces, each edge its two
// end points and its faces, each face its points in order). Tank
// compartments, CFD meshes, envelopes, cargo objects, damaged compartments and
// imported meshes are all held as polygon meshes.
//
// Ownership. The mesh owns every point, edge and face in its three lists; the
// element lists (Faces and Edges of a point, Faces of an edge, Points of a
// face) only refer to elements of the same mesh. Elements are destroyed by
// Clear, by the mesh's destructor and by the Delete operations, which cascade:
// deleting an edge deletes its faces; a face's deletion deletes the edges it
// leaves without faces; an edge's deletion deletes the end points it leaves
// without edges. After any Delete, Collapse or Split, element pointers that
// the caller held to removed elements are invalid.
//
// Orientation. The order of a face's Points defines its normal: the side from
// which the points run counter-clockwise (TriangleNormal). Rebuild turns
// every closed shell so that its normals point outward.
//
// Structure changes go through the operations of these classes (SetCoordinate,
// AddEdge, AddFace..., Delete, Split, Collapse); the point lookup of
// FindOrAddPoint keeps a spatial index that these operations keep current.
// Code that writes a point's Coordinate, an edge's end points or the element
// lists directly must call TMavaPolyMesh::InvalidatePointIndex afterwards.
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "foundation/FasterList.h"
#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaWaveInterface.h"
#include "foundation/SerialObject.h"
#include "geometry/MavaElementPool.h"
#include "geometry/MavaEntity.h"
#include "geometry/MavaMeshRefList.h"
#include "geometry/MavaPolyMeshPlanes.h"
#include "drawing/MavaOpenGLMesh.h"

class TMavaFileBuffer;
class TMavaPolyMesh;
class TMavaPolyMeshEdge;
class TMavaPolyMeshFace;
class TMavaPolyLine;

// Result of the volume routines.
struct TMavaMeshVolumeData {
  double Area = 0.0;
  T3DCoordinate AreaCentre;
  double Volume = 0.0;
  T3DCoordinate VolumeCentre;
};

// Element layout. Points, edges and faces come from TMavaElementPool and
// refer to each other by 32-bit handles (TMavaMeshRefList, TMavaElementRef),
// they have no vtable, and their flags share words with their counts: a
// closed triangle mesh (half a point, one and a half edges and a face per
// triangle) takes under 200 bytes per triangle. An element must therefore
// only be made with new.
class TMavaPolyMeshPoint final : public TSerialObject {
public:
  TMavaPolyMesh* Owner = nullptr;
  TMavaMeshRefList<TMavaPolyMeshFace, 6> Faces;  // faces that use the point, each once
  TMavaMeshRefList<TMavaPolyMeshEdge, 6> Edges;  // edges that end at the point, each once
  T3DCoordinate Coordinate;

  // Does not add itself to the mesh.
  explicit TMavaPolyMeshPoint(TMavaPolyMesh* AOwner) : Owner(AOwner) {}
  MAVA_POOLED_ELEMENT(TMavaPolyMeshPoint)
  ~TMavaPolyMeshPoint() = default;
  TMavaPolyMeshPoint(const TMavaPolyMeshPoint&) = delete;
  TMavaPolyMeshPoint& operator=(const TMavaPolyMeshPoint&) = delete;

  // Origin, both lists emptied.
  void Clear();
  int NumberOfEdges() const { return Edges.Count(); }
  TMavaPolyMeshEdge* GetEdge(int Index) const { return Edges.Items(Index); }
  int NumberOfFaces() const { return Faces.Count(); }
  TMavaPolyMeshFace* GetFace(int Index) const { return Faces.Items(Index); }
  // Position in the owner's Points; -1 when absent.
  int GetIndex() const;
  // Stores the position; a built mesh only loses its build flag (its box,
  // volume and OpenGL mesh stay until the next SetBuild(false)).
  void SetCoordinate(const T3DCoordinate& P);
  void AddEdge(TMavaPolyMeshEdge* Edge);
  void AddFace(TMavaPolyMeshFace* Face);
  void DeleteEdge(TMavaPolyMeshEdge* Edge);
  void DeleteFace(TMavaPolyMeshFace* Face);
  // Removes the point from the mesh with every edge at it (and what those
  // deletions cascade to), and destroys it.
  void Delete();
  // The unit normal averaged over the point's faces.
  T3DCoordinate VertexNormal() const;
  void LoadBinary(TMavaFileBuffer& Source);
  void SaveBinary(TMavaFileBuffer& Destination) const;
  // A 5 x 5 pixel marker: grey without edges, green with four edges, red otherwise.
  void DrawMarker(IMavaViewport& Viewport) const;

private:
  friend class TMavaPolyMesh;
  friend class TMavaPolyMeshEdge;
  friend class TMavaPolyMeshFace;
  bool FListed = false;  // in the owner's list
  bool FDead = false;    // removed from the mesh, destroyed when the deletion ends
  std::int32_t FTag = 0;  // scratch of the mesh's algorithms
};

class TMavaPolyMeshEdge final : public TSerialObject {
public:
  TMavaElementRef<TMavaPolyMeshPoint> StartPoint;
  TMavaElementRef<TMavaPolyMeshPoint> EndPoint;
  TMavaMeshRefList<TMavaPolyMeshFace, 2> Faces;  // 2 for an interior edge, 1 on the boundary
  bool Crease = false;                   // drawn as a line, kept sharp in vertex normals

  TMavaPolyMeshEdge() = default;
  MAVA_POOLED_ELEMENT(TMavaPolyMeshEdge)
  ~TMavaPolyMeshEdge() = default;
  TMavaPolyMeshEdge(const TMavaPolyMeshEdge&) = delete;
  TMavaPolyMeshEdge& operator=(const TMavaPolyMeshEdge&) = delete;

  // End points nil, Faces emptied, no crease.
  void Clear();
  // The owner of StartPoint, else of EndPoint, else nil.
  TMavaPolyMesh* Owner() const;
  int NumberOfFaces() const { return Faces.Count(); }
  TMavaPolyMeshFace* GetFace(int Index) const { return Faces.Items(Index); }
  void SetCrease(bool Value) { Crease = Value; }
  void AddFace(TMavaPolyMeshFace* Face);
  // Removes the face; an edge left with one face becomes a crease, one left
  // with none loses its crease flag.
  void DeleteFace(TMavaPolyMeshFace* Face);
  void SwapEnds();
  // Removes the edge from the mesh with its faces and the end points it
  // leaves without edges, and destroys it. Nothing happens to an edge that
  // is not in its mesh's Edges.
  void Delete();
  // Inserts a new point at C: the edge now ends at it and a new edge runs
  // from it to the old end point; the faces of the edge get the point too.
  TMavaPolyMeshPoint* Split(const T3DCoordinate& C);
  // Merges the edge's two faces into one and destroys the edge. False, and
  // nothing changed, when the edge does not have exactly two faces, an end
  // point has fewer than three edges, or the merged face would not have
  // count(F) + count(G) - 2 points (the faces share more than this edge).
  bool Collapse();
  // 2D drawing in the given colour (boundary edges in the crease colour or magenta).
  void Draw(IMavaViewport& Viewport, std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue);
  // Whole pixels from the cursor to the projected edge.
  std::int32_t DistanceToCursor(std::int32_t X, std::int32_t Y, const IMavaViewport& Viewport) const;
  // Pixels from the cursor to the projected edge, the nearest point on it and
  // its parameter; 1e6 when the edge lies outside the clipping box.
  double DistanceToCursorGL(std::int32_t X, std::int32_t Y, const IMavaOpenGLViewport& Viewport,
                            const TMavaClipBox& ClipBox, T3DCoordinate& Point, double& T) const;
  void LoadBinary(TMavaFileBuffer& Source, TMavaPolyMesh& Mesh);
  void SaveBinary(TMavaFileBuffer& Destination, const TMavaPolyMesh& Mesh) const;

private:
  friend class TMavaPolyMesh;
  friend class TMavaPolyMeshPoint;
  friend class TMavaPolyMeshFace;
  bool FListed = false;
  bool FDead = false;
};

// NumberOfFaces of a possibly nil edge (0 for nil).
inline int NumberOfFaces(const TMavaPolyMeshEdge* Edge) { return Edge ? Edge->NumberOfFaces() : 0; }

class TMavaPolyMeshDataFace;

class TMavaPolyMeshFace : public TSerialObject {
public:
  TMavaMeshRefList<TMavaPolyMeshPoint, 4> Points;  // corners in order around the face

private:
  std::int32_t FTag = 0;  // scratch of the mesh's algorithms

protected:
  T3DCoordinate FNormal;  // unit normal, (10, 10, 10) while not computed

public:
  // 0 plain; 1 marked (edges drawn in the wire frame); 2 hidden (never
  // shaded, picked or used for edge drawing).
  std::uint8_t Flag = 0;

private:
  // Beside Flag, so that these share one word.
  bool FListed = false;
  bool FDead = false;

protected:
  bool FHasData = false;  // this is a TMavaPolyMeshDataFace

public:
  TMavaPolyMeshFace() { ResetFaceNormal(FNormal); }
  // From the pools like every element (a data face from the pool of its own
  // size); deletion destroys a data face as one, without a vtable.
  static void* operator new(std::size_t Size);
  static void operator delete(TMavaPolyMeshFace* Face, std::destroying_delete_t) noexcept;
  // Gives the block back when a new face's construction fails (delete
  // expressions take the destroying delete above).
  static void operator delete(void* Block) noexcept { TMavaElementPool::FreeBlock(Block); }
  ~TMavaPolyMeshFace() = default;
  TMavaPolyMeshFace(const TMavaPolyMeshFace&) = delete;
  TMavaPolyMeshFace& operator=(const TMavaPolyMeshFace&) = delete;

  // The face as a data face; nil for a plain face.
  TMavaPolyMeshDataFace* AsDataFace() noexcept;
  const TMavaPolyMeshDataFace* AsDataFace() const noexcept;

  // Points emptied, Flag 0, normal not computed (and Data 0 for a data face).
  void Clear();
  // The owner of the first point; nil without points.
  TMavaPolyMesh* Owner() const;
  int NumberOfPoints() const { return Points.Count(); }
  TMavaPolyMeshPoint* GetPoint(int Index) const { return Points.Items(Index); }
  int IndexOf(const TMavaPolyMeshPoint* Point) const { return Points.IndexOf(Point); }
  // Appends the point and registers the face at it.
  void AddPoint(TMavaPolyMeshPoint* Point);
  // The edge from point Index - 1 (cyclically) to point Index; nil when
  // either is missing or both are the same point.
  TMavaPolyMeshEdge* GetEdge(int Index) const;
  // Mean of the points; the origin with fewer than two points.
  T3DCoordinate GetCentre() const;
  // Sum of the unit normals of the triangles from the centre, normalised.
  T3DCoordinate CalculateNormal() const;
  // The cached normal, computed first when it is not.
  T3DCoordinate Normal();
  // The cached normal as it stands ((10, 10, 10) when not computed).
  const T3DCoordinate& CachedNormal() const { return FNormal; }
  void SetCachedNormal(const T3DCoordinate& N) { FNormal = N; }
  bool HasFlag() const { return Flag != 0; }
  // True sets bit 0; False clears the flag.
  void SetFlag(bool Value) {
    if (Value)
      Flag |= 1;
    else
      Flag = 0;
  }
  // P0, P1, ..., Pn-1 becomes P0, Pn-1, ..., P1; a computed normal is negated.
  void Reverse();
  // Splits the face along a new edge between two of its points; returns
  // that edge (nil when A and B are not both in the face). This face is
  // destroyed.
  TMavaPolyMeshEdge* Split(TMavaPolyMeshPoint* A, TMavaPolyMeshPoint* B);
  // Removes the face from the mesh, deletes the edges it leaves without
  // faces (and their orphaned points), and destroys it.
  void Delete();
  void LoadBinary(TMavaFileBuffer& Source, TMavaPolyMesh& Mesh);
  void SaveBinary(TMavaFileBuffer& Destination, const TMavaPolyMesh& Mesh) const;

private:
  friend class TMavaPolyMesh;
  friend class TMavaPolyMeshPoint;
  friend class TMavaPolyMeshEdge;
};

// A face carrying a 64-bit value of the caller's; the mesh never interprets it.
class TMavaPolyMeshDataFace final : public TMavaPolyMeshFace {
public:
  std::uint64_t Data = 0;
  TMavaPolyMeshDataFace() { FHasData = true; }
};

inline TMavaPolyMeshDataFace* TMavaPolyMeshFace::AsDataFace() noexcept {
  return FHasData ? static_cast<TMavaPolyMeshDataFace*>(this) : nullptr;
}
inline const TMavaPolyMeshDataFace* TMavaPolyMeshFace::AsDataFace() const noexcept {
  return FHasData ? static_cast<const TMavaPolyMeshDataFace*>(this) : nullptr;
}

class TMavaPointGrid;
class TMavaBSPRootNode;
struct TMavaBooleanPieces;

class TMavaPolyMesh : public TMavaEntity {
public:
  TFasterList<TMavaPolyMeshPoint> Points;
  TFasterList<TMavaPolyMeshEdge> Edges;  // after Rebuild the crease edges stand first
  TFasterList<TMavaPolyMeshFace> Faces;
  bool Closed = false;          // by Rebuild: at least one edge, every edge with two faces
  bool HasHiddenFaces = false;  // by Rebuild: closed and some face has Flag 2
  bool ShowVertices = false;    // markers at the ends of boundary edges in 2D views
  TColor CreaseColor = 255;
  std::int32_t LastCreaseEdge = -1;  // index of the last crease edge; -1 when none or not built
  bool ShowCreaseEdgesOnly = false;
  double Volume = 0.0;  // valid while built and Closed
  T3DCoordinate CentreOfVolume;
  // Cached triangles for shaded OpenGL drawing; made by the first OpenGL
  // drawing, released whenever the build state is cleared.
  std::unique_ptr<TMavaOpenGLTriangleMesh> GLMesh;

  static std::unique_ptr<TMavaPolyMesh> Create() { return Make<TMavaPolyMesh>(); }
  ~TMavaPolyMesh() override;
  // A new mesh with this one's contents; the caller owns it.
  std::unique_ptr<TMavaPolyMesh> CreateCopy() const;

  // --- Entity operations ---------------------------------------------------
  T3DCoordinate GetMin() override;
  T3DCoordinate GetMax() override;
  void SetBuild(bool Value) override;
  // Source must be a TMavaPolyMesh (std::bad_cast otherwise).
  void Assign(const TMavaEntity& Source) override;
  void Clear() override;
  void Extents(T3DCoordinate& BoxMin, T3DCoordinate& BoxMax) override;
  void Rebuild() override;
  void Draw(IMavaViewport& Viewport) override;
  // Shaded faces (in shaded viewports) and the marked and crease edges; the
  // wave is not used.
  void DrawGL(IMavaOpenGLViewport& Viewport, const IMavaWaveSettings* Wave) override;
  std::int32_t DistanceToCursor(std::int32_t X, std::int32_t Y, const IMavaViewport& Viewport) override;
  double DistanceToCursorGL(std::int32_t X, std::int32_t Y, const IMavaOpenGLViewport& Viewport, T3DCoordinate& Point,
                            double& Depth) override;
  void LoadBinary(TMavaFileBuffer& Source) override;
  // Sorts the point list by creation and the face list by flag (hidden
  // faces first, then marked ones) before writing.
  void SaveBinary(TMavaFileBuffer& Destination) override;

  // --- Counts and accessors (nil out of range) -----------------------------
  int NumberOfPoints() const { return Points.Count(); }
  int NumberOfEdges() const { return Edges.Count(); }
  int NumberOfFaces() const { return Faces.Count(); }
  TMavaPolyMeshPoint* GetPoint(int Index) const { return Points.Items(Index); }
  TMavaPolyMeshEdge* GetEdge(int Index) const { return Edges.Items(Index); }
  TMavaPolyMeshFace* GetFace(int Index) const { return Faces.Items(Index); }
  bool IsClosed();
  T3DCoordinate GetCentreOfVolume();

  // --- Building --------------------------------------------------------------
  // Appends the point (made with this mesh as owner) and clears the build state.
  void AddPoint(TMavaPolyMeshPoint* Point);
  // The edge joining A and B in either direction; nil when there is none or
  // either is nil.
  TMavaPolyMeshEdge* FindEdge(const TMavaPolyMeshPoint* A, const TMavaPolyMeshPoint* B) const;
  virtual TMavaPolyMeshEdge* AddEdge(TMavaPolyMeshPoint* A, TMavaPolyMeshPoint* B);
  // A face through the first Count coordinates, merged with the open
  // boundary and isolated points of the mesh; nil with fewer than three
  // distinct points. A face whose corners would merge into the same point
  // twice is refused (nil, the mesh unchanged).
  virtual TMavaPolyMeshFace* AddFace(const TMavaCoordinateArray& Coordinates, int Count);
  virtual TMavaPolyMeshFace* AddDataFace(const TMavaCoordinateArray& Coordinates, int Count, std::uint64_t Data);
  // Adds the triangles (Corners[3 i], Corners[3 i + 1], Corners[3 i + 2]) in
  // order, giving exactly the mesh that one AddFace call per triangle gives
  // (same points, edges, faces and list orders), and returns the number of
  // faces made. An empty mesh and a soup whose distinct corners lie farther
  // apart than the merge distance take a fast road: corners merged by a hash
  // of their coordinates; anything else goes through AddFace.
  int AddTriangles(std::span<const T3DCoordinate> Corners);
  // The first point on the open boundary (in edge order) or the first
  // isolated point (in point order) nearer than 1e-4; otherwise a new point.
  virtual TMavaPolyMeshPoint* FindOrAddPoint(const T3DCoordinate& P);
  TMavaPolyMeshFace* AddFaceFromPoints(const TFasterList<TMavaPolyMeshPoint>& FacePoints);
  // A face through points of this mesh; with Check, nil when an edge of it
  // already has two faces.
  TMavaPolyMeshFace* AddFaceChecked(TMavaPolyMeshPoint* const* FacePoints, int Count, bool Check);

  // --- Construction and checks -----------------------------------------------
  // Replaces the mesh by a box of six outward quadrilaterals, all edges creased.
  virtual void CreateBox(const T3DCoordinate& P, const T3DCoordinate& Q);
  virtual std::unique_ptr<TMavaPolyMesh> PartBelowPlane(const T3DPlane& Plane);
  // The part below the plane as a new mesh, the cut closed by cap faces
  // (always with AlwaysCap, else when the mesh is closed); nil when nothing
  // lies below.
  std::unique_ptr<TMavaPolyMesh> CutByPlane(const T3DPlane& Plane, bool AlwaysCap);
  // Fills a closed loop of points of this mesh with triangles.
  void FillPointLoop(TFasterList<TMavaPolyMeshPoint>& Loop, bool CreaseBoundary, bool Unused,
                     TMavaPlaneType Projection);
  // Sorts the edges (emptied) into chains and appends each as a list of points;
  // a closed chain lists its first point again at the end.
  void EdgesToChains(TFasterList<TMavaPolyMeshEdge>& EdgeList, std::vector<TFasterList<TMavaPolyMeshPoint>>& Chains);
  virtual void OrientEdgeChain(TFasterList<TMavaPolyMeshEdge>& Chain);
  // Creases every edge whose face normals are more than Angle degrees apart,
  // and every edge without exactly two faces.
  void CreaseEdgesByAngle(double Angle);
  virtual void MirrorY();
  void MirrorInPlane(const T3DPlane& Plane);
  // The box of the points; left alone without points.
  void CalculateExtents();

  // --- Plane intersection ----------------------------------------------------
  // The cut by the plane as polylines appended to Result (the caller owns
  // them); True when Result holds at least one polyline afterwards.
  bool Intersect(const T3DPlane& Plane, std::vector<std::unique_ptr<TMavaPolyLine>>& Result);
  // Joins open polylines end to end whose ends lie closer than the squared
  // distance Gap (any with Force); joined polylines are removed.
  void JoinPolylines(double Gap, bool Force, std::vector<std::unique_ptr<TMavaPolyLine>>& List);
  // 0 when the face's points other than the edge's ends lie on the plane
  // (within 1e-5), 1 when some lie above and none below, 2 the reverse, 3 both.
  std::uint8_t ClassifyFaceToPlane(const TMavaPolyMeshEdge* Edge, const TMavaPolyMeshFace* Face,
                                   const T3DPlane& Plane) const;

  // --- Volumes, areas, drawing and output ---------------------------------------
  // Volume (about the origin) and area of all faces as they are.
  TMavaMeshVolumeData VolumeAndArea() const;
  TMavaMeshVolumeData VolumeAndAreaOfFaces(const TFasterList<TMavaPolyMeshFace>& FaceList) const;
  // Volume and centre of the part below the plane (below the wave surface
  // when the wave is active); the box test uses the rebuilt mesh.
  virtual TMavaMeshVolumeData VolumeBelowPlane(const T3DPlane& Plane, const IMavaWaveSettings* Wave);
  // Volume and centre of the part below all planes; the wave, when active,
  // applies to the second plane. The caller's planes are not changed.
  TMavaMeshVolumeData VolumeBelowPlanes(const T3DPlanes& Planes, const IMavaWaveSettings* Wave);
  // For each plane, Volume and VolumeCentre as VolumeBelowPlane(plane, Wave)
  // gives them, and Area and AreaCentre of the faces' parts below the plane
  // (the wetted surface). Planes with the same normal (A, B, C) are answered
  // together from terms cached with the build state: faces sorted once along
  // the normal with prefix sums, only the faces a plane cuts clipped. With an
  // active wave each plane is a single call (areas zero).
  std::vector<TMavaMeshVolumeData> VolumesBelowParallelPlanes(const T3DPlanes& Planes, const IMavaWaveSettings* Wave);
  // Volume and VolumeCentre as VolumesBelowParallelPlanes gives them, no
  // areas (tank soundings). Sixteen or more planes of one normal (or any
  // after such a call) are answered from polynomial pieces of the faces
  // kept with the plane table: a plane then costs a binary search, not the
  // clipping of the faces it cuts.
  std::vector<TMavaMeshVolumeData> SoundingsBelowParallelPlanes(const T3DPlanes& Planes);
  // The part below the plane opaque, the part above with the given alpha,
  // and the cut filled.
  virtual void DrawGLWithPlane(IMavaOpenGLViewport& Viewport, std::uint8_t AlphaAbove, const T3DPlane& Plane);
  void DrawCreaseEdgesGL(IMavaOpenGLViewport& Viewport);
  // Writes every fan triangle of every face, transformed by M, as a binary STL
  // facet (normal, three vertices, attribute word) and returns their number.
  int SaveSTLTriangles(TMavaFileBuffer& Destination, const TMavaTransformationMatrix& M) const;

  // --- Boolean operations ----------------------------------------------------
  // 0 union, 1 this minus Other, 2 intersection of two closed, outward
  // meshes, as a new mesh (nil when empty). Faces that meet along the cuts
  // share their points, so the result of closed inputs is closed. Both face
  // lists are sorted by creation and may get their normals cached.
  virtual std::unique_ptr<TMavaPolyMesh> BooleanOperation(TMavaPolyMesh& Other, std::uint8_t Operation,
                                                          bool MergeCoplanar);
  // A BSP tree of the planes of all faces (nil when no face has a normal).
  std::unique_ptr<TMavaBSPRootNode> BuildBSPTree();
  // Merges neighbouring coplanar faces of Result where the merged face stays convex.
  static void MergeCoplanarFaces(TMavaPolyMesh& Result);

  // --- Internal helpers shared with the surface copy and the Boolean operations
  // Appends a face with Flag 1 through points of this mesh, finding or making
  // the edges between consecutive points (room for two faces); no check for
  // a third face, the build state is left alone.
  TMavaPolyMeshFace* AddFlaggedFace(TMavaPolyMeshPoint* const* FacePoints, int Count);
  // A new point of this mesh at P, appended without touching the build state.
  TMavaPolyMeshPoint* AppendNewPoint(const T3DCoordinate& P);
  // Drops the spatial index of FindOrAddPoint; it is rebuilt on the next use.
  void InvalidatePointIndex() { FIndexValid = false; }
  // Appends an element made for this mesh to its list (no build change).
  void ListPoint(TMavaPolyMeshPoint* Point);
  void ListEdge(TMavaPolyMeshEdge* Edge);
  void ListFace(TMavaPolyMeshFace* Face);
  // Clears the build flag without releasing the cached box, volume or OpenGL mesh.
  void ClearBuildFlag() { Build = false; }

protected:
  TMavaPolyMesh();
  std::unique_ptr<TMavaEntity> NewInstance() const override { return Create(); }

private:
  friend class TMavaEntity;
  friend class TMavaPolyMeshPoint;
  friend class TMavaPolyMeshEdge;
  friend class TMavaPolyMeshFace;

  // Deletions cascade through the element operations; the elements they
  // remove are taken out of the mesh lists and destroyed together when the
  // outermost deletion ends, so no pointer dangles while the cascade runs.
  int FDeleteDepth = 0;
  bool FPointsRemoved = false, FEdgesRemoved = false, FFacesRemoved = false;
  std::vector<TMavaPolyMeshPoint*> FDeadPoints;
  std::vector<TMavaPolyMeshEdge*> FDeadEdges;
  std::vector<TMavaPolyMeshFace*> FDeadFaces;
  void BeginDelete() { ++FDeleteDepth; }
  void EndDelete();
  void KillPoint(TMavaPolyMeshPoint* Point);
  void KillEdge(TMavaPolyMeshEdge* Edge);
  void KillFace(TMavaPolyMeshFace* Face);
  void DestroyElements();

  // Spatial index of the candidates of FindOrAddPoint.
  std::unique_ptr<TMavaPointGrid> FGrid;

  // The faces as flat arrays of point positions and corner indexes, for the
  // volume routines that sound a built mesh many times; made on first use,
  // dropped with the build state.
  struct TVolumeCache {
    TMavaCoordinateArray Points;
    std::vector<std::int32_t> Start;  // per face, into Corners; one more at the end
    std::vector<std::int32_t> Corners;
    std::vector<double> Values;  // scratch: plane values of the points
    TMavaPlaneTable Table;       // for tables of parallel planes, made on first use
    TMavaPlaneBuckets Buckets;   // the one-pass road of a table at a new normal
  };
  std::unique_ptr<TVolumeCache> FVolumeCache;
  TVolumeCache& VolumeCache();
  TMavaPlaneTable& PlaneTable(double A, double B, double C);
  std::vector<TMavaMeshVolumeData> ParallelPlaneRows(const T3DPlanes& Planes, bool Areas);
  // The one-pass road of ParallelPlaneRows for the group Order[From..To) (see there).
  bool OnePassRows(const T3DPlanes& Planes, const std::vector<std::size_t>& Order, std::size_t From, std::size_t To,
                   std::vector<TMavaMeshVolumeData>& Result);
  // The same for soundings (volume and centre): each face's pieces summed
  // straight into the rows they span.
  bool OnePassSoundings(const T3DPlanes& Planes, const std::vector<std::size_t>& Order, std::size_t From,
                        std::size_t To, std::vector<TMavaMeshVolumeData>& Result);
  bool FIndexValid = false;

  TMavaPolyMeshFace* AddFaceFromCoordinates(const TMavaCoordinateArray& Coordinates, int Count,
                                            const std::uint64_t* HasData, std::uint64_t Data);
  bool HasEdgeListed(const TMavaPolyMeshEdge* Edge) const;
  bool HasFaceListed(const TMavaPolyMeshFace* Face) const;
  void ReleaseGLMesh();
  void OrientShells();
  void BuildGLMesh();
  void DrawEdgesGL(IMavaOpenGLViewport& Viewport, bool CreasesOnly);
  // CoplanarRule decides for pieces lying in a node's plane and facing the
  // way the node does, OppositeRule for those facing the other way (both:
  // 1 as in front, 2 as behind, anything else drops them).
  void ClipMeshByTree(const TMavaBSPRootNode& Tree, int RetainSide, int CoplanarRule, int OppositeRule, bool Reverse,
                      TMavaBooleanPieces& Pieces);
  // Removes the elements flagged dead from a list, keeping the order of the rest.
  template <class T>
  static void CompactList(TFasterList<T>& List) {
    const int n = List.Count();
    int j = 0;
    for (int i = 0; i < n; ++i) {
      T* item = List.Items(i);
      if (item && item->FDead) continue;
      if (i != j) List.SetItem(j, item);
      ++j;
    }
    while (List.Count() > j) List.Delete(List.Count() - 1);
  }
};
