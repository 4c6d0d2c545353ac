#pragma once
// Parametric surfaces on a rectangular grid of control points. TMavaSurface
// owns the grid, resizes it, deletes rows and columns, samples the surface
// for its box and for drawing, and derives numeric derivatives and normals
// from the point evaluation Value(u, v) that descendants supply.
// TMavaParametricSurface adds a cached OpenGL mesh of the sampled surface.
//
// u runs along a row (over the columns), v across the rows, both 0 .. 1. The
// point of row r, column c is GetControlPoint(r, c).
#include <cstdint>
#include <vector>

#include "geometry/MavaEntity.h"
#include "drawing/MavaOpenGLVertex.h"

class TMavaSurface : public TMavaEntity {
public:
  // Samples per direction for drawing and extents. The drawing mesh has
  // Fragments^2 vertices addressed by 16-bit indices, so at most 256; the
  // sample parameters divide by Fragments - 1, so at least 2.
  static constexpr std::int32_t MinFragments = 2;
  static constexpr std::int32_t MaxFragments = 256;

  // Points per row and rows in use. Callers set them after making room with
  // the capacity operations; values beyond the capacities are not used.
  std::int32_t ColCount = 0;
  std::int32_t RowCount = 0;
  // Draw the control net with the surface (2D drawing).
  bool ShowControlNet = false;

  void Assign(const TMavaEntity& Source) override;
  void Clear() override;
  void Draw(IMavaViewport& Viewport) override;
  void DrawGL(IMavaOpenGLViewport& Viewport, const IMavaWaveSettings* Wave) override;
  // The box of the (F + 1)^2 samples (i / F, j / F); does not set the build
  // flag (descendants that cache set it before calling this).
  void Rebuild() override;

  std::int32_t GetColCapacity() const { return ColCapacity; }
  std::int32_t GetRowCapacity() const { return RowCapacity; }
  std::int32_t GetFragments() const { return Fragments; }
  const TMavaCoordinateGrid& ControlPoints() const { return FControlPoints; }

  virtual void SetColCapacity(std::int32_t Columns);
  virtual void SetRowCapacity(std::int32_t Rows);
  // Stored limited to MinFragments .. MaxFragments.
  virtual void SetFragments(std::int32_t Value);
  virtual std::int32_t GetDegree() const { return 0; }
  virtual void DeleteColumn(std::int32_t Column);
  virtual void DeleteRow(std::int32_t Row);
  // Forward differences with the step 0.001, the parameters first limited so
  // that every evaluation stays within 0 .. 1.
  virtual T3DCoordinate DerivativeU(double U, double V);
  virtual T3DCoordinate DiagonalDerivative(double U, double V);
  virtual T3DCoordinate DerivativeV(double U, double V);
  // Unit vector of DerivativeU x DerivativeV.
  virtual T3DCoordinate Normal(double U, double V);
  virtual T3DCoordinate SecondDerivativeU(double U, double V);
  virtual T3DCoordinate SecondDerivativeV(double U, double V);
  // The grid gets Rows rows of Columns points (existing points stay where
  // they fit); the counts are not changed.
  virtual void SetCapacity(std::int32_t Columns, std::int32_t Rows);
  // The surface point; the origin here.
  virtual T3DCoordinate Value(double U, double V);

  // The stored point; the origin outside the grid.
  T3DCoordinate GetControlPoint(std::int32_t Row, std::int32_t Col) const;
  // Stores the point (ignored outside the grid) and clears the build flag.
  void SetControlPoint(std::int32_t Row, std::int32_t Col, const T3DCoordinate& P);

protected:
  TMavaSurface() = default;

  // The counts limited to the capacities: the part of the grid in use.
  std::int32_t UsedCols() const;
  std::int32_t UsedRows() const;
  // The F^2 samples Value(a / (F - 1), b / (F - 1)) with their normals as
  // vertex a * F + b, and four indices per quadrilateral; texture coordinates
  // (u, v) only when asked for.
  void BuildMesh(TMavaOpenGLVertices& Vertices, std::vector<std::uint16_t>& Indices, bool TexCoords);

  std::int32_t ColCapacity = 0;
  std::int32_t RowCapacity = 0;
  std::int32_t Fragments = 20;
  TMavaCoordinateGrid FControlPoints;  // RowCapacity rows of ColCapacity points
};

class TMavaParametricSurface : public TMavaSurface {
public:
  // Clearing the flag also drops the cached mesh.
  void SetBuild(bool Value) override;
  void Clear() override;
  // Draws the cached mesh, building it first when needed.
  void DrawGL(IMavaOpenGLViewport& Viewport, const IMavaWaveSettings* Wave) override;
  // A changed value drops the cached mesh.
  void SetFragments(std::int32_t Value) override;
  virtual bool HasWeights() const { return false; }

  bool GetCached() const { return Cached; }
  std::int32_t GetIndexCount() const { return IndexCount; }
  const TMavaOpenGLVertices& GetMeshVertices() const { return MeshVertices; }
  const std::vector<std::uint16_t>& GetMeshIndices() const { return MeshIndices; }

protected:
  TMavaParametricSurface() = default;
  void DropMesh();

  bool Cached = false;
  std::int32_t IndexCount = 0;
  TMavaOpenGLVertices MeshVertices;
  std::vector<std::uint16_t> MeshIndices;
};
