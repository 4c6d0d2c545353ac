/*
 * Manages a grid of control points and turns the point evaluation Value(u, v) into derivatives,
 * normals, a bounding box, 2D lines and an OpenGL quad mesh. Everything geometric goes through the
 * virtual Value, so a descendant that overrides it gets the sampling and the forward differences
 * with it. Loops over the grid use the clamped counts from UsedCols and UsedRows, because the
 * public counts may disagree with the allocated size. Edits end in SetBuild(false), which in the
 * parametric class also discards the cached mesh, so the next DrawGL samples the surface again.
 */
#include "geometry/MavaSurface.h"

#include <algorithm>

namespace {

// The limits 0.999 and 0.998 below are 1 - Step and 1 - 2 * Step written out, so they have to
// change together with this value.
constexpr double Step = 0.001;  // of the forward differences

T3DCoordinate Difference(const T3DCoordinate& P1, const T3DCoordinate& P0) {
  return ScalePoint(1.0 / Step, SubtractPoints(P1, P0));
}

}  // namespace

// ---- TMavaSurface -----------------------------------------------------------

std::int32_t TMavaSurface::UsedCols() const { return std::clamp(ColCount, 0, ColCapacity); }
std::int32_t TMavaSurface::UsedRows() const { return std::clamp(RowCount, 0, RowCapacity); }

void TMavaSurface::SetCapacity(std::int32_t Columns, std::int32_t Rows) {
  Columns = std::max(Columns, 0);
  Rows = std::max(Rows, 0);
  FControlPoints.resize(static_cast<size_t>(Rows));
  // Each row is its own vector, so changing the column count leaves the surviving points at the
  // same row and column.
  for (TMavaCoordinateArray& Row : FControlPoints) Row.resize(static_cast<size_t>(Columns));
  ColCapacity = Columns;
  RowCapacity = Rows;
}

void TMavaSurface::SetColCapacity(std::int32_t Columns) {
  if (Columns != ColCapacity) SetCapacity(Columns, RowCapacity);
}

void TMavaSurface::SetRowCapacity(std::int32_t Rows) {
  if (Rows != RowCapacity) SetCapacity(ColCapacity, Rows);
}

void TMavaSurface::SetFragments(std::int32_t Value) { Fragments = std::clamp(Value, MinFragments, MaxFragments); }

T3DCoordinate TMavaSurface::GetControlPoint(std::int32_t Row, std::int32_t Col) const {
  // The test is against the capacities, not the counts, so allocated points beyond the used part
  // can be read as well.
  if (Row < 0 || Row >= RowCapacity || Col < 0 || Col >= ColCapacity) return T3DCoordinate{};
  return FControlPoints[Row][Col];
}

void TMavaSurface::SetControlPoint(std::int32_t Row, std::int32_t Col, const T3DCoordinate& P) {
  if (Row >= 0 && Row < RowCapacity && Col >= 0 && Col < ColCapacity) FControlPoints[Row][Col] = P;
  SetBuild(false);
}

void TMavaSurface::DeleteColumn(std::int32_t Column) {
  const std::int32_t Cols = UsedCols();
  if (Column < 0 || Column >= Cols) return;
  for (std::int32_t r = 0; r < UsedRows(); ++r) {
    TMavaCoordinateArray& Row = FControlPoints[r];
    // Closes the gap within each row: with 4 columns, deleting column 1 moves columns 2 and 3 to 1
    // and 2. The capacity stays, and the last slot keeps its old point outside the used part.
    std::copy(Row.begin() + Column + 1, Row.begin() + Cols, Row.begin() + Column);
  }
  ColCount = Cols - 1;
  SetBuild(false);
}

void TMavaSurface::DeleteRow(std::int32_t Row) {
  const std::int32_t Rows = UsedRows();
  if (Row < 0 || Row >= Rows) return;
  const std::int32_t Cols = UsedCols();
  for (std::int32_t r = Row; r + 1 < Rows; ++r)
    std::copy(FControlPoints[r + 1].begin(), FControlPoints[r + 1].begin() + Cols, FControlPoints[r].begin());
  RowCount = Rows - 1;
  SetBuild(false);
}

T3DCoordinate TMavaSurface::Value(double, double) { return T3DCoordinate{}; }

T3DCoordinate TMavaSurface::DerivativeU(double U, double V) {
  // U = 1 is evaluated as 0.999, so the derivative at the end is the slope between 0.999 and 1.
  U = std::min(U, 0.999);
  return Difference(Value(U + Step, V), Value(U, V));
}

T3DCoordinate TMavaSurface::DerivativeV(double U, double V) {
  V = std::min(V, 0.999);
  return Difference(Value(U, V + Step), Value(U, V));
}

T3DCoordinate TMavaSurface::DiagonalDerivative(double U, double V) {
  U = std::min(U, 0.999);
  V = std::min(V, 0.999);
  // Both parameters advance by Step and the result is divided by Step, not by the diagonal's
  // length, so it approximates DerivativeU + DerivativeV.
  return Difference(Value(U + Step, V + Step), Value(U, V));
}

T3DCoordinate TMavaSurface::SecondDerivativeU(double U, double V) {
  // The limit is one step lower than in DerivativeU. At U = 0.999 both inner calls would be
  // limited to 0.999 and their difference would be zero.
  U = std::min(U, 0.998);
  return Difference(DerivativeU(U + Step, V), DerivativeU(U, V));
}

T3DCoordinate TMavaSurface::SecondDerivativeV(double U, double V) {
  V = std::min(V, 0.998);
  return Difference(DerivativeV(U, V + Step), DerivativeV(U, V));
}

T3DCoordinate TMavaSurface::Normal(double U, double V) {
  // CrossProduct(P, Q) is Q x P: this is DerivativeU x DerivativeV.
  return UnitVector(CrossProduct(DerivativeV(U, V), DerivativeU(U, V)));
}

void TMavaSurface::Assign(const TMavaEntity& Source) {
  TMavaEntity::Assign(Source);
  if (const auto* S = dynamic_cast<const TMavaSurface*>(&Source); S && S != this) {
    // The capacities must match the source before UsedCols and UsedRows are read below, since
    // these clamp to this object's own grid.
    SetCapacity(S->ColCapacity, S->RowCapacity);
    ColCount = S->ColCount;
    RowCount = S->RowCount;
    Fragments = S->Fragments;
    const std::int32_t Cols = UsedCols();
    for (std::int32_t r = 0; r < UsedRows(); ++r)
      std::copy(S->FControlPoints[r].begin(), S->FControlPoints[r].begin() + Cols, FControlPoints[r].begin());
    ShowControlNet = S->ShowControlNet;
  }
  SetBuild(false);
}

void TMavaSurface::Clear() {
  TMavaEntity::Clear();
  SetCapacity(0, 0);
  ColCount = 0;
  RowCount = 0;
  // Written directly, not through SetFragments, so a mesh that depends on it has to be dropped
  // separately, as TMavaParametricSurface::Clear does.
  Fragments = 20;
  ShowControlNet = false;
}

void TMavaSurface::Rebuild() {
  const std::int32_t F = Fragments;
  for (std::int32_t i = 0; i <= F; ++i)
    for (std::int32_t j = 0; j <= F; ++j) {
      const T3DCoordinate P = Value(double(i) / F, double(j) / F);
      // The first sample replaces the old box; otherwise a surface that shrank would keep its
      // former extents.
      if (i == 0 && j == 0) {
        Min = P;
        Max = P;
      } else {
        MinMax(P, Min, Max);
      }
    }
}

void TMavaSurface::Draw(IMavaViewport& Viewport) {
  ShowControlNet = true;
  if (!Build) Rebuild();
  const std::int32_t F = Fragments;
  TMavaCoordinateGrid S(F, TMavaCoordinateArray(F));
  for (std::int32_t i = 0; i < F; ++i)
    for (std::int32_t j = 0; j < F; ++j) S[i][j] = Value(double(i) / (F - 1), double(j) / (F - 1));

  Viewport.SetPenColor(Color);
  Viewport.SetPenStyle(psSolid);
  TMavaPointArray Line(F);
  // One pass draws two lines: the first holds u fixed at sample i, the second holds v fixed.
  for (std::int32_t i = 0; i < F; ++i) {
    for (std::int32_t j = 0; j < F; ++j) Line[j] = Viewport.Project(S[i][j]);
    Viewport.Polyline(Line);
    for (std::int32_t j = 0; j < F; ++j) Line[j] = Viewport.Project(S[j][i]);
    Viewport.Polyline(Line);
  }

  if (!ShowControlNet) return;
  Viewport.SetPenColor(MakeColor(128, 128, 128));
  Viewport.SetBrushStyle(bsSolid);
  Viewport.SetBrushColor(MakeColor(0, 255, 0));
  Viewport.SetBrushStyle(bsClear);
  const std::int32_t Rows = UsedRows(), Cols = UsedCols();
  TMavaPointArray Net(Cols);
  for (std::int32_t r = 0; r < Rows; ++r) {
    for (std::int32_t c = 0; c < Cols; ++c) Net[c] = Viewport.Project(FControlPoints[r][c]);
    Viewport.Polyline(Net);
    // Markers are drawn in the row pass only, so each control point gets one.
    for (const TMavaIntPoint& P : Net) Viewport.Rectangle(P.X - 2, P.Y - 2, P.X + 2, P.Y + 2);
  }
  Net.resize(Rows);
  for (std::int32_t c = 0; c < Cols; ++c) {
    for (std::int32_t r = 0; r < Rows; ++r) Net[r] = Viewport.Project(FControlPoints[r][c]);
    Viewport.Polyline(Net);
  }
}

void TMavaSurface::BuildMesh(TMavaOpenGLVertices& Vertices, std::vector<std::uint16_t>& Indices, bool TexCoords) {
  const std::int32_t F = Fragments;  // 2 .. 256, so F^2 - 1 fits the 16-bit indices
  Vertices.assign(static_cast<size_t>(F) * F, TMavaOpenGLVertex{});
  for (std::int32_t a = 0; a < F; ++a)
    for (std::int32_t b = 0; b < F; ++b) {
      const double U = double(a) / (F - 1), V = double(b) / (F - 1);
      TMavaOpenGLVertex& Vertex = Vertices[static_cast<size_t>(a) * F + b];
      const T3DCoordinate P = Value(U, V);
      // With the base class derivatives a normal costs four more calls of Value, so 20 fragments
      // take 5 * 400 = 2000 evaluations per mesh.
      const T3DCoordinate N = Normal(U, V);
      Vertex.SetPosition(P.X, P.Y, P.Z);
      Vertex.Normal[0] = static_cast<float>(N.X);
      Vertex.Normal[1] = static_cast<float>(N.Y);
      Vertex.Normal[2] = static_cast<float>(N.Z);
      if (TexCoords) Vertex.SetTexCoord(U, V);
    }
  Indices.clear();
  Indices.reserve(static_cast<size_t>(4) * (F - 1) * (F - 1));
  for (std::int32_t a = 0; a + 1 < F; ++a)
    for (std::int32_t b = 0; b + 1 < F; ++b) {
      // The corners go round the cell, first along u and then along v, which is counterclockwise
      // seen from the side the normal points to. With F = 3 the first cell is 0, 3, 4, 1.
      Indices.push_back(static_cast<std::uint16_t>(a * F + b));
      Indices.push_back(static_cast<std::uint16_t>((a + 1) * F + b));
      Indices.push_back(static_cast<std::uint16_t>((a + 1) * F + b + 1));
      Indices.push_back(static_cast<std::uint16_t>(a * F + b + 1));
    }
}

void TMavaSurface::DrawGL(IMavaOpenGLViewport& Viewport, const IMavaWaveSettings*) {
  ShowControlNet = true;
  if (!Build) Rebuild();
  TMavaOpenGLVertices Vertices;
  std::vector<std::uint16_t> Indices;
  BuildMesh(Vertices, Indices, false);
  Viewport.SetColor(GetRValue(Color), GetGValue(Color), GetBValue(Color), 255);
  Viewport.DrawQuadMesh(Vertices, Indices);
}

// ---- TMavaParametricSurface -------------------------------------------------

void TMavaParametricSurface::DropMesh() {
  Cached = false;
  MeshVertices.clear();
  MeshIndices.clear();
  IndexCount = 0;
}

void TMavaParametricSurface::SetBuild(bool Value) {
  if (!Value) DropMesh();
  TMavaSurface::SetBuild(Value);
}

void TMavaParametricSurface::Clear() {
  TMavaSurface::Clear();
  DropMesh();
}

void TMavaParametricSurface::SetFragments(std::int32_t Value) {
  // Compares the limited value before the base class overwrites Fragments: asking for 300 when 256
  // is set keeps the mesh.
  if (std::clamp(Value, MinFragments, MaxFragments) != Fragments) DropMesh();
  TMavaSurface::SetFragments(Value);
}

void TMavaParametricSurface::DrawGL(IMavaOpenGLViewport& Viewport, const IMavaWaveSettings*) {
  if (!Cached) {
    if (!Build) Rebuild();
    BuildMesh(MeshVertices, MeshIndices, true);
    IndexCount = static_cast<std::int32_t>(MeshIndices.size());
    // Set last, so an exception during sampling leaves the flag false and the next draw builds the
    // mesh again.
    Cached = true;
  }
  if (IndexCount >= 1) {
    Viewport.SetColor(GetRValue(Color), GetGValue(Color), GetBValue(Color), 255);
    Viewport.DrawQuadMesh(MeshVertices, std::span<const std::uint16_t>(MeshIndices.data(), IndexCount));
  }
}
