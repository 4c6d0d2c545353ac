#pragma once
// The layer kind of the hull surface: a group of control faces with its
// properties, placed copies and intersections.
#include <cstdint>
#include <memory>
#include <string>

#include <unordered_set>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "drawing/MavaOpenGLBuffers.h"
#include "geometry/MavaLayerBase.h"
#include "surface/MavaSubdivisionFaces.h"

// What a layer keeps for the frames of particular views and modes (the
// faces cut by the waterline, the body plan's edges), made outside
// painting with the drawing (MavaSubdivisionDraw.cpp).
struct TMavaLayerViewParts;

// What a layer keeps for drawing, made from the refined mesh outside
// painting (BuildDrawCache) and only drawn by a frame.
struct TMavaLayerDrawCache {
  // Shaded triangles: one vertex per refined point where its corners share
  // the shading normal (creases and corners get one per normal), the fan
  // triangles of every child face; Colours hold the curvature colours of
  // ColourMode (0 none).
  TMavaGLBufferedMesh Faces;
  // Refined edges: one vertex per refined point, the index list holds the
  // edges inside the control faces, then those on their borders, then the
  // crease edges among the latter.
  TMavaGLBufferedMesh Lines;
  // Per face of Items, in order: its runs of the index lists.
  std::vector<TMavaGLIndexRange> FaceTriangles, FaceInner, FaceOuter, FaceCreases;
  // Items when built, so that a change of the layer's faces shows.
  std::vector<const TMavaSubdivisionControlFace*> Members;
  std::vector<std::uint32_t> GaussColours, DevelopableColours;
  int ColourMode = 0;
  std::uint64_t Generation = 0, Topology = 0;
  // Where each vertex comes from, so that a move updates only the vertices
  // of the points it reached.
  struct TCorner {
    TMavasubdivisionPoint* Point;
    TMavaSubdivisionFace* Child;
  };
  std::vector<TCorner> FaceCorners;
  std::vector<TMavasubdivisionPoint*> LinePoints;
  // The same the other way, by a point's place in the surface's refined
  // points: its vertices in Faces (one per shading normal; PointCorners
  // from CornerStart[i] to CornerStart[i + 1]) and in Lines (LineVertexOf,
  // NoVertex for none), so that a drag step reaches the few vertices of the
  // points it moved without looking at the rest. Empty when a vertex came
  // from a point outside that list.
  static constexpr std::uint32_t NoVertex = 0xFFFFFFFFu;
  std::vector<std::uint32_t> CornerStart, PointCorners, LineVertexOf;
  // The shading normal of a smooth point (regular or dart, all its faces of
  // three or four corners) as the corner triangles that make it, by the
  // same place: the places of its neighbours before and after it in each of
  // its faces, in the order of its faces (NormalPairs from 2 x
  // NormalStart[i] to 2 x NormalStart[i + 1]). A drag step then computes
  // the normal from the refined points' coordinates without walking the
  // faces; an empty run (crease and corner points, larger faces) takes
  // the face's ShadingNormal.
  std::vector<std::uint32_t> NormalStart, NormalPairs;
  // How often BuildDrawCache ran (the drawing tests count it).
  std::uint64_t Builds = 0;
  std::shared_ptr<TMavaLayerViewParts> ViewParts;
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
  void DeleteControlFace(TMavaSubdivisionControlFace* Face);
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
  // Makes DrawCache from the refined mesh; when only positions moved, the
  // changed run of vertices is all that is marked for upload.
  // With PositionsOnly, while the refined elements are the same ones, only
  // the vertices of points marked DrawStale (moved, or their normal changed)
  // are made again.
  void BuildDrawCache(bool PositionsOnly = false);
  // Whether DrawCache belongs to the current refined mesh and faces.
  bool DrawCacheCurrent() const;
  // Whether DrawCache was made for the layer's faces as they are: a frame
  // that meets it out of date draws it (the last geometry) until the
  // update comes.
  bool DrawCacheUsable() const;
  TMavaLayerDrawCache DrawCache;

  TMavaSubdivisionSurface* Owner;

protected:
  explicit TMavaSubdivisionLayer(TMavaSubdivisionSurface* AOwner) : Owner(AOwner) {}
  friend class TMavaLayerBase;
  friend class TMavaSubdivisionSurface;
};
