#pragma once
// The base of every drawable geometric object: curves, splines, polylines,
// polygons, NURBS, surfaces, polygon meshes and the hull surface. It holds the
// build flag with lazy rebuilding, the cached bounding box, the pen and alpha
// used to draw, an optional point-transformation event, and the virtual
// operations for extents, drawing and picking in 2D and OpenGL viewports,
// rectangle selection and the file record.
//
// Lazy rebuilding: an operation that changes the input clears the build flag
// (SetBuild(false)), which drops the derived data at once; every read of
// derived data calls Rebuild first when the flag is clear.
//
// Entities are made with the static Create of their class, which constructs
// and then runs the virtual Clear (a constructor cannot dispatch to it);
// copies of any run-time class come from CreateCopy.
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaClipBox.h"
#include "foundation/MavaColorTypes.h"
#include "foundation/MavaWaveInterface.h"
#include "drawing/MavaViewportServices.h"

class TMavaFileBuffer;

class TMavaEntity {
public:
  // Called with a source point and a destination; descendants pass points
  // through it before drawing (2D curves) or computing extents (meshes).
  using TTransformPointEvent = std::function<void(const T3DCoordinate& Source, T3DCoordinate& Destination)>;

  std::uint8_t Alpha = 255;         // glColor4ub alpha; 255 is opaque
  bool Selected = false;            // set by the owner, whose drawing picks the colour by it
  float PenWidth = 1.0f;            // pixels; 2D rounds it, OpenGL scales it by the screen resolution
  TColor Color = 0;
  TPenStyle PenStyle = psSolid;
  std::int8_t DepthOffset = 0;      // polygon-offset level for descendants' OpenGL drawing
  TTransformPointEvent OnTransformPoint;

  static std::unique_ptr<TMavaEntity> Create();
  virtual ~TMavaEntity() = default;
  TMavaEntity(const TMavaEntity&) = delete;
  TMavaEntity& operator=(const TMavaEntity&) = delete;

  // A new entity of this run-time class with this one's data; the caller owns it.
  std::unique_ptr<TMavaEntity> CreateCopy() const;

  bool GetBuild() const { return Build; }
  virtual T3DCoordinate GetMin();
  virtual T3DCoordinate GetMax();
  virtual void SetBuild(bool Value);
  // Copies the build state, box, pen, colour and alpha; Selected, DepthOffset
  // and OnTransformPoint stay as they are.
  virtual void Assign(const TMavaEntity& Source);
  virtual void Clear();
  // Whole pixels to the cursor in a 2D viewport; NotPicked when not near.
  virtual std::int32_t DistanceToCursor(std::int32_t X, std::int32_t Y, const IMavaViewport& Viewport);
  // Pixels to the cursor in an OpenGL viewport, with the picked model point
  // and its window depth; NotPicked when not near.
  virtual double DistanceToCursorGL(std::int32_t X, std::int32_t Y, const IMavaOpenGLViewport& Viewport,
                                    T3DCoordinate& Point, double& Depth);
  // Widens the caller's box by this entity's box.
  virtual void Extents(T3DCoordinate& BoxMin, T3DCoordinate& BoxMax);
  virtual void Draw(IMavaViewport& Viewport);
  virtual void DrawGLBodyplan(IMavaOpenGLViewport& Viewport, const T3DPlane& SplitPlane);
  virtual void DrawGL(IMavaOpenGLViewport& Viewport, const IMavaWaveSettings* Wave);
  virtual bool InsideRect(const IMavaOpenGLViewport& Viewport, const TRect& Rect, bool Touching);
  virtual void LoadBinary(TMavaFileBuffer& Source);
  virtual void Rebuild();
  virtual void SaveBinary(TMavaFileBuffer& Destination);

protected:
  TMavaEntity() = default;

  // The virtual constructor: a new, cleared entity of the run-time class.
  virtual std::unique_ptr<TMavaEntity> NewInstance() const;

  // Second phase of construction, run by Create after the constructor.
  void Initialize();

  template <class T>
  static std::unique_ptr<T> Make() {
    std::unique_ptr<T> entity(new T());
    entity->Initialize();
    return entity;
  }

  bool Build = false;
  T3DCoordinate Min;  // valid while Build is set
  T3DCoordinate Max;
};
