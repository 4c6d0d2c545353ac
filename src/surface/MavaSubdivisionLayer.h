#pragma once
// The layer kind of the hull surface: a group of control faces with its
// properties, placed copies and intersections.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/MavaBaseUnit.h"
#include "geometry/MavaLayerBase.h"
#include "surface/MavaSubdivisionFaces.h"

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
