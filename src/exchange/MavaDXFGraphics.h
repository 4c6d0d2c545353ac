#pragma once
// The graphical entities of a drawing that the exports write and the reader
// takes back: LINE, 3DFACE, POLYLINE (3D polylines and polyface meshes, with
// their VERTEX and SEQEND records), LWPOLYLINE, CIRCLE, ARC and TEXT.
//
// Kinds with an extrusion direction keep their geometry in the object's
// coordinate system (OCS) and map it to the world through Matrix(), the
// arbitrary-axis frame of the extrusion.
//
// A polyline's vertex and face records and its SEQEND take the handles right
// after the polyline's own (ReserveHandle keeps them free), so a polyline
// with handle C8 and three vertices writes C9, CA, CB and the SEQEND CC. A
// polyline read from a file may have its records elsewhere
// (RecordHandleBase).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "exchange/MavaDXFEntity.h"

class TMavaDXF2000Line : public TMavaDXF2000Entity {
public:
  T3DCoordinate StartPoint, EndPoint;

  std::string DXFName() const override { return "LINE"; }
  std::int32_t SampleCount() const override { return 2; }
  T3DCoordinate PointAt(double T) const override;
  void ConvertToCurves(const TMavaTransformationMatrix& M, TDXFCurveList& Curves,
                       const TDXFKnuckleOptions& Options) override;
  void ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value, std::string_view PreviousValue,
                 bool& Error) override;
  void Init() override;
  void Write(TDXFWriter& Out, TDXFVersion Version) override;
  void Transform(const TMavaTransformationMatrix& M) override;
};

class TMavaDXF20003DFace : public TMavaDXF2000Entity {
public:
  // Bit k set: edge k + 1 is invisible (edge 1 runs from corner 1 to 2,
  // edge 4 from corner 4 to 1).
  std::int32_t EdgeFlags = 0;
  std::array<T3DCoordinate, 4> Corners{};

  std::string DXFName() const override { return "3DFACE"; }
  std::string SubclassMarker() const override { return "AcDbFace"; }
  // The closed outline of the corners.
  std::int32_t SampleCount() const override { return 5; }
  T3DCoordinate PointAt(double T) const override;
  void ConvertToCurves(const TMavaTransformationMatrix& M, TDXFCurveList& Curves,
                       const TDXFKnuckleOptions& Options) override;
  void ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value, std::string_view PreviousValue,
                 bool& Error) override;
  void Init() override;
  void Write(TDXFWriter& Out, TDXFVersion Version) override;
  void Transform(const TMavaTransformationMatrix& M) override;
};

// One face record of a polyface mesh: 1-based vertex indexes, negative when
// the edge that starts at the vertex is invisible; a triangle repeats its
// third index.
using TDXFFaceRecord = std::array<std::int32_t, 4>;

class TMavaDXF2000Polyline : public TMavaDXF2000Entity {
public:
  static constexpr std::uint8_t FlagClosed = 1, Flag3D = 8, FlagPolygonMesh = 16, FlagPolyFace = 64;
  std::int32_t MeshM = 0;  // group 71: the vertex count of a polyface mesh, the rows of a polygon mesh
  std::int32_t MeshN = 0;  // group 72: the face record count of a polyface mesh, the columns of a polygon mesh
  std::vector<T3DCoordinate> Vertices;
  // Group 42 of the vertex records, one per vertex (missing ones are 0): a
  // 2D polyline's bulge curves the segment to the next vertex as an
  // LWPOLYLINE's does.
  std::vector<double> Bulges;
  std::vector<TDXFFaceRecord> Faces;
  T3DCoordinate Extrusion{0, 0, 1};
  double Elevation = 0.0;
  std::uint8_t Flags = Flag3D;
  // The records (vertices, faces, SEQEND) take the handles from this one
  // plus one; -1: from Handle plus one. A drawing read from a file keeps
  // the run its records carried, or gets a fresh one where that run (or the
  // one after the polyline's handle) is taken by other objects.
  std::int32_t RecordHandleBase = -1;

  // The handle before the first record's.
  std::int32_t RecordHandles() const { return RecordHandleBase >= 0 ? RecordHandleBase : Handle; }
  // Vertex and face records plus the SEQEND.
  std::int32_t RecordCount() const { return VertexCount() + FaceCount() + 1; }
  // A 2D polyline (none of the flags 8, 16 and 64) keeps its vertices in
  // the frame of its extrusion (Matrix), at the height of Elevation
  // whatever z a vertex gives.
  bool Is2D() const { return (Flags & (Flag3D | FlagPolygonMesh | FlagPolyFace)) == 0; }
  // Vertex I in the polyline's own frame.
  T3DCoordinate VertexPoint(std::int32_t I) const;
  std::int32_t VertexCount() const { return static_cast<std::int32_t>(Vertices.size()); }
  std::int32_t FaceCount() const { return static_cast<std::int32_t>(Faces.size()); }
  void SetVertexCapacity(std::int32_t N) {
    Vertices.resize(static_cast<std::size_t>(N < 0 ? 0 : N));
    Bulges.resize(Vertices.size());
    FOutlineValid = false;
  }
  // The bulge of vertex I, 0 where none was given.
  double BulgeOf(std::size_t I) const { return I < Bulges.size() ? Bulges[I] : 0.0; }
  // A 2D polyline with a bulge is sampled along its arcs (Outline).
  bool IsBulged2D() const;
  // The outline in the polyline's frame at z = Elevation: the vertices with
  // the arcs of their bulges sampled in between (a closed one includes its
  // closing segment); Corner[i] is true at a vertex.
  void Outline(std::vector<T3DCoordinate>& Points, std::vector<bool>& Corner) const;

  std::string DXFName() const override { return "POLYLINE"; }
  std::string SubclassMarker() const override;
  TMavaTransformationMatrix Matrix() const override;
  bool Closed() const override {
    return (Flags & FlagClosed) != 0 && (Flags & (FlagPolygonMesh | FlagPolyFace)) == 0;
  }
  std::int32_t SampleCount() const override;
  T3DCoordinate PointAt(double T) const override;
  void ConvertToCurves(const TMavaTransformationMatrix& M, TDXFCurveList& Curves,
                       const TDXFKnuckleOptions& Options) override;
  void ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value, std::string_view PreviousValue,
                 bool& Error) override;
  std::int32_t ReserveHandle(std::int32_t& NextHandle) override;
  void Init() override;
  void Write(TDXFWriter& Out, TDXFVersion Version) override;
  void Transform(const TMavaTransformationMatrix& M) override;
  void Draw(IMavaViewport& Viewport, const TMavaTransformationMatrix& M) override;
  void DrawGL(IMavaOpenGLViewport& Viewport, const TMavaTransformationMatrix& M) override;

protected:
  bool TakesVertices() const override { return true; }
  void AddVertex(const T3DCoordinate& P) override;
  bool SetLastVertexCoordinate(std::int32_t Axis, double Value) override;
  bool SetLastVertexInteger(std::int32_t Code, std::int32_t Value) override;
  bool SetLastVertexReal(std::int32_t Code, double Value) override;
  // Its vertices and, for a polyface, up to four edges per face.
  std::int64_t ExpansionCost() override { return 1 + static_cast<std::int64_t>(VertexCount()) + 4LL * FaceCount(); }
  void SetRecordHandles(std::int32_t Base) override { RecordHandleBase = Base; }

private:
  // The record read last was a face record (its 10/20/30 are no point).
  bool FLastWasFace = false;
  mutable std::vector<T3DCoordinate> FOutline;  // cache of Outline for PointAt
  mutable bool FOutlineValid = false;
  const std::vector<T3DCoordinate>& CachedOutline() const;
  // The faces' visible edges as point pairs, for drawing and curves.
  void FaceEdges(std::vector<std::pair<T3DCoordinate, T3DCoordinate>>& Edges) const;
};

class TMavaDXF2000Text : public TMavaDXF2000Entity {
public:
  T3DCoordinate InsertionPoint;
  std::string Text;
  std::string Style = "Standard";
  double Height = 0.1;
  std::uint8_t HorizontalAlignment = 0;  // 0 left, 1 centre, 2 right
  std::uint8_t VerticalAlignment = 0;    // 0 baseline, 1 bottom, 2 middle, 3 top
  double Rotation = 0.0;

  // 0 left, 1 right, 2 centre (other values change nothing).
  void SetHorizontalAlignment(std::int32_t K);
  // 0 bottom, 1 middle, 2 top (other values change nothing).
  void SetVerticalAlignment(std::int32_t K);

  std::string DXFName() const override { return "TEXT"; }
  void ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value, std::string_view PreviousValue,
                 bool& Error) override;
  void Init() override;
  void Write(TDXFWriter& Out, TDXFVersion Version) override;
  void Transform(const TMavaTransformationMatrix& M) override;
  void Draw(IMavaViewport& Viewport, const TMavaTransformationMatrix& M) override;
  void DrawGL(IMavaOpenGLViewport&, const TMavaTransformationMatrix&) override {}
};

// A 2D polyline in its OCS. A bulge b on a vertex curves the segment to the
// next vertex into an arc of included angle 4 atan(b), counter-clockwise for
// b > 0; the sampled outline follows those arcs, and a closed polyline
// (flag bit 1) includes its closing segment.
class TMavaDXF2000LWPolyline : public TMavaDXF2000Entity {
public:
  std::vector<T2DCoordinate> Vertices;
  std::vector<double> Bulges;  // one per vertex
  T3DCoordinate Extrusion{0, 0, 1};
  double Elevation = 0.0;
  std::uint8_t Flags = 0;

  std::int32_t VertexCount() const { return static_cast<std::int32_t>(Vertices.size()); }
  void AddVertex2D(const T2DCoordinate& P, double Bulge = 0.0);

  std::string DXFName() const override { return "LWPOLYLINE"; }
  std::string SubclassMarker() const override { return "AcDbPolyline"; }
  bool Closed() const override { return Flags == 1; }
  std::int32_t SampleCount() const override;
  T3DCoordinate PointAt(double T) const override;
  TMavaTransformationMatrix Matrix() const override;
  void ConvertToCurves(const TMavaTransformationMatrix& M, TDXFCurveList& Curves,
                       const TDXFKnuckleOptions& Options) override;
  void ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value, std::string_view PreviousValue,
                 bool& Error) override;
  void Init() override;
  bool SupportedIn(TDXFVersion Version) const override { return Version != VAcad12; }
  void Write(TDXFWriter& Out, TDXFVersion Version) override;
  void Transform(const TMavaTransformationMatrix& M) override;

  // The outline in the OCS at z = Elevation: the vertices with the arcs of
  // their bulges sampled in between; Corner[i] is true at a vertex.
  void Outline(std::vector<T3DCoordinate>& Points, std::vector<bool>& Corner) const;

private:
  mutable std::vector<T3DCoordinate> FOutline;  // cache of Outline for PointAt
  mutable bool FOutlineValid = false;
  const std::vector<T3DCoordinate>& CachedOutline() const;
};

class TMavaDXF2000Circle : public TMavaDXF2000Entity {
public:
  T3DCoordinate Center;  // in the OCS
  T3DCoordinate Extrusion{0, 0, 1};
  double Radius = 1.0;
  double Thickness = 0.0;

  std::string DXFName() const override { return "CIRCLE"; }
  std::int32_t SampleCount() const override;
  T3DCoordinate PointAt(double T) const override;
  TMavaTransformationMatrix Matrix() const override;
  void ConvertToCurves(const TMavaTransformationMatrix& M, TDXFCurveList& Curves,
                       const TDXFKnuckleOptions& Options) override;
  void ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value, std::string_view PreviousValue,
                 bool& Error) override;
  void Init() override;
  void Write(TDXFWriter& Out, TDXFVersion Version) override;
  void Transform(const TMavaTransformationMatrix& M) override;
};

class TMavaDXF2000Arc : public TMavaDXF2000Circle {
public:
  double StartAngle = 0.0;  // degrees
  double EndAngle = 180.0;

  // The start angle from which the arc runs counter-clockwise to EndAngle:
  // 360 less when the end lies below the start (350 to 10 passes 0).
  double EffectiveStart() const { return EndAngle < StartAngle ? StartAngle - 360.0 : StartAngle; }

  std::string DXFName() const override { return "ARC"; }
  std::string SubclassMarker() const override { return "AcDbCircle"; }
  std::int32_t SampleCount() const override;
  T3DCoordinate PointAt(double T) const override;
  void ConvertToCurves(const TMavaTransformationMatrix& M, TDXFCurveList& Curves,
                       const TDXFKnuckleOptions& Options) override;
  void ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value, std::string_view PreviousValue,
                 bool& Error) override;
  void Init() override;
  void Write(TDXFWriter& Out, TDXFVersion Version) override;
};

// A B-spline curve, rational when weights (group 41) are given. The counts
// in groups 72, 73 and 74 only announce: the arrays grow with the knots,
// weights and points actually read, so a file cannot make them larger than
// itself.
class TMavaDXF2000Spline : public TMavaDXF2000Entity {
public:
  std::int32_t Degree = 3;
  bool ClosedFlag = false, PeriodicFlag = false, RationalFlag = false, PlanarFlag = false;
  std::vector<double> Knots;
  std::vector<double> Weights;  // one per control point, or none
  std::vector<T3DCoordinate> ControlPoints;
  std::vector<T3DCoordinate> FitPoints;
  T3DCoordinate Normal{0, 0, 1};

  std::int32_t KnotCount() const { return static_cast<std::int32_t>(Knots.size()); }
  std::int32_t ControlPointCount() const { return static_cast<std::int32_t>(ControlPoints.size()); }
  std::int32_t FitPointCount() const { return static_cast<std::int32_t>(FitPoints.size()); }
  // The curve at knot parameter U (weights used when there is one for every
  // control point); the origin when the arrays describe no curve.
  T3DCoordinate Evaluate(double U) const;

  std::string DXFName() const override { return "SPLINE"; }
  bool Closed() const override { return ClosedFlag; }
  std::int32_t SampleCount() const override;
  // T runs over the curve's domain, Knots[Degree] to Knots[n].
  T3DCoordinate PointAt(double T) const override;
  void ConvertToCurves(const TMavaTransformationMatrix& M, TDXFCurveList& Curves,
                       const TDXFKnuckleOptions& Options) override;
  void ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value, std::string_view PreviousValue,
                 bool& Error) override;
  void Init() override;
  void Draw(IMavaViewport& Viewport, const TMavaTransformationMatrix& M) override;
  void DrawGL(IMavaOpenGLViewport& Viewport, const TMavaTransformationMatrix& M) override;
  bool SupportedIn(TDXFVersion Version) const override { return Version != VAcad12; }
  void Write(TDXFWriter& Out, TDXFVersion Version) override;
  void Transform(const TMavaTransformationMatrix& M) override;

protected:
  // The knots mapped onto 0 .. 1.
  void FinishRead() override;

private:
  bool Valid() const;
};

class TMavaDXF2000Block;

// A reference to a block read from the BLOCKS section. A block point p lands
// at OCS(Extrusion) (InsertionPoint + Rz(Rotation) S(ScaleFactors) (p -
// BasePoint)): the block's base point first, scale before rotation, the
// extrusion's frame last. One copy is drawn whatever the column and row
// counts say. A block met again inside its own expansion is left out, and
// the expansion as a whole is bounded (TDXFInsertBudget).
class TMavaDXF2000Insert : public TMavaDXF2000Entity {
public:
  std::string BlockName;
  T3DCoordinate InsertionPoint;
  T3DCoordinate ScaleFactors{1, 1, 1};
  double Rotation = 0.0;  // degrees
  std::int16_t ColumnCount = 1, RowCount = 1;
  double ColumnSpacing = 0.0, RowSpacing = 0.0;
  T3DCoordinate Extrusion{0, 0, 1};

  // The block of BlockName, looked up once; null when the drawing has none.
  TMavaDXF2000Block* GetBlock();
  // Block coordinates to the world coordinates of the insert's copy in
  // Column and Row (a multiple insert, MINSERT, has ColumnCount x RowCount).
  TMavaTransformationMatrix InsertMatrix(std::int32_t Column = 0, std::int32_t Row = 0);
  // The copies in each direction: at least one.
  std::int32_t Columns() const { return std::max<std::int32_t>(1, ColumnCount); }
  std::int32_t Rows() const { return std::max<std::int32_t>(1, RowCount); }

  std::string DXFName() const override { return "INSERT"; }
  std::string SubclassMarker() const override { return "AcDbBlockReference"; }
  void ConvertToCurves(const TMavaTransformationMatrix& M, TDXFCurveList& Curves,
                       const TDXFKnuckleOptions& Options) override;
  void ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value, std::string_view PreviousValue,
                 bool& Error) override;
  void Init() override;
  void Extents(T3DCoordinate& Min, T3DCoordinate& Max, const TMavaTransformationMatrix& M) override;
  void Draw(IMavaViewport& Viewport, const TMavaTransformationMatrix& M) override;
  void DrawGL(IMavaOpenGLViewport& Viewport, const TMavaTransformationMatrix& M) override;
  void Write(TDXFWriter& Out, TDXFVersion Version) override;
  void Transform(const TMavaTransformationMatrix& M) override;

private:
  TMavaDXF2000Block* FBlock = nullptr;  // not owned
  bool FBlockResolved = false;
};

// A few blocks that each insert the next one many times multiply: ten
// blocks of ten inserts give 10^9 copies from a file of a few kilobytes.
// One drawing operation expands at most this much through inserts, all
// inserts together, counted in ExpansionCost (about the points of each
// block entity); the rest is left out.
constexpr std::int64_t kDXFMostInsertedPoints = 2'000'000;

// Opened by each drawing operation that expands inserts (sampling, drawing,
// converting into curves): while one is open, all inserts together expand
// at most kDXFMostInsertedPoints. An insert used on its own opens one
// itself; an inner one leaves the outer budget in force.
class TDXFInsertBudget {
public:
  TDXFInsertBudget();
  ~TDXFInsertBudget();
  TDXFInsertBudget(const TDXFInsertBudget&) = delete;
  TDXFInsertBudget& operator=(const TDXFInsertBudget&) = delete;

private:
  bool FOpened;
};

// Applies A, then B.
TMavaTransformationMatrix DXFThen(const TMavaTransformationMatrix& A, const TMavaTransformationMatrix& B);
