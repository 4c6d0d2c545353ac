#pragma once
// The root of every DXF object of the program: the drawing, its sections, the
// symbol tables and their records, layers and the graphical entities. It
// keeps the handle, the owner, the colour number (256 = BYLAYER), the line
// type and the points sampled from the object with their box, and it holds
// the shared reading loops (ReadItems, ReadEntities), the common entity
// groups that Write puts in front of every entity, and the drawing pipeline
// (sampling once, extents, 2D and OpenGL drawing, conversion into splines).
//
// Objects are made by DXFCreate<T>(owner) only: the owner is stored first and
// then the virtual Init runs, which gives the object the next handle of the
// drawing that its owner chain reaches (objects outside a drawing keep -1).
// An object owns nothing through these fields: the drawing owns its
// sections, sections and tables their children; a layer only refers to the
// entities on it.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/MavaDXFCore.h"
#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaColorTypes.h"

class IMavaViewport;
class IMavaOpenGLViewport;
class TMavaSpline;
class TMavaDXF2000Object;
class TMavaDXF2000Layer;

// Whether the polyline kinds split their curves at knuckles, and the angle in
// degrees above which a turn counts as one.
struct TDXFKnuckleOptions {
  bool DetectKnuckles = false;
  double KnuckleAngle = 45.0;
  // How far the chords between the samples of a spline, circle or arc may
  // stray from the curve (MavaCurveSampling.h); 0: a ten-thousandth of the
  // entity's own size.
  double ChordTolerance = 0.0;
};

// Splines made from a drawing; the list owns them.
using TDXFCurveList = std::vector<std::unique_ptr<TMavaSpline>>;

class TMavaDXF2000Entity {
public:
  std::int32_t Handle = -1;
  TMavaDXF2000Entity* Owner = nullptr;  // not owned
  std::int32_t Color = 256;
  std::string LineType = "ByLayer";
  T3DCoordinate BoxMin, BoxMax;
  bool Built = false;
  std::vector<T3DCoordinate> Points;
  std::int32_t PointCount = 0;

  TMavaDXF2000Entity() = default;
  TMavaDXF2000Entity(const TMavaDXF2000Entity&) = delete;
  TMavaDXF2000Entity& operator=(const TMavaDXF2000Entity&) = delete;
  virtual ~TMavaDXF2000Entity();

  // The entity class of a DXF name (upper case) with this object as owner;
  // null for names the program does not read.
  virtual std::unique_ptr<TMavaDXF2000Entity> CreateChild(std::string_view Name);
  virtual void ConvertToCurves(const TMavaTransformationMatrix& M, TDXFCurveList& Curves,
                               const TDXFKnuckleOptions& Options);
  // The palette entry of Color; BYLAYER asks the layer. Black where neither
  // gives a colour (no layer, BYBLOCK, an index outside the palette).
  virtual TColor RGBColor();
  virtual bool Closed() const { return false; }
  virtual TMavaDXF2000Layer* Layer() const;
  virtual std::int32_t SampleCount() const { return 0; }
  // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot.
  virtual std::int32_t PenStyle();
  virtual std::string DXFName() const { return "Entity"; }
  virtual std::string SubclassMarker() const;
  virtual TMavaDXF2000Object* GetDocument();
  virtual std::string EndMarker() const { return {}; }
  virtual TMavaTransformationMatrix Matrix() const;
  // Pairs up to the group 0 that carries EndMarker, each handed to ReadGroup.
  virtual bool ReadItems(const TDXFLines& Lines, std::int32_t& Index);
  virtual void ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value,
                         std::string_view PreviousValue, bool& Error);
  virtual void SetLayer(TMavaDXF2000Layer* Layer);
  virtual void WritePoint(TDXFWriter& Out, std::int32_t Code, const T3DCoordinate& P) const;
  virtual std::int32_t ReserveHandle(std::int32_t& NextHandle);
  virtual void Init();
  virtual void Extents(T3DCoordinate& Min, T3DCoordinate& Max, const TMavaTransformationMatrix& M);
  virtual void Draw(IMavaViewport& Viewport, const TMavaTransformationMatrix& M);
  virtual void DrawGL(IMavaOpenGLViewport& Viewport, const TMavaTransformationMatrix& M);
  virtual bool SupportedIn(TDXFVersion) const { return true; }
  virtual bool Read(const TDXFLines& Lines, TDXFNameList* Unsupported, std::int32_t& Index);
  // The common entity groups; throws std::runtime_error("No layer assigned")
  // for an object without a layer.
  virtual void Write(TDXFWriter& Out, TDXFVersion Version);
  virtual void Transform(const TMavaTransformationMatrix& M);
  virtual T3DCoordinate PointAt(double T) const;

  // What drawing or sampling the entity once costs, in points: bounds what
  // inserts of blocks expand.
  virtual std::int64_t ExpansionCost() { return 1 + std::max<std::int32_t>(0, SampleCount()); }

  // What an object is, without run-time type information.
  virtual TMavaDXF2000Layer* AsLayer() { return nullptr; }
  virtual TMavaDXF2000Object* AsDocument() { return nullptr; }

  void Build(const TMavaTransformationMatrix& M);
  void SetColor(TColor Colour);
  void SetLayerByName(std::string_view Name);
  void WritePoint2D(TDXFWriter& Out, std::int32_t Code, const T2DCoordinate& P) const;
  // A kind that Version does not know written as a 3D POLYLINE through its
  // samples (in world coordinates, Matrix applied), on its layer, BYLAYER.
  void WriteAsPolyline(TDXFWriter& Out, TDXFVersion Version);
  // Entities and blocks read from Index up to the group 0 carrying EndName
  // into Entities; this object is their container.
  bool ReadEntities(const TDXFLines& Lines, TDXFNameList* Unsupported,
                    std::vector<std::unique_ptr<TMavaDXF2000Entity>>& Entities, std::string_view EndName,
                    std::int32_t& Index);

  // Where a layer keeps this entity in its list (-1: on none).
  std::int32_t LayerSlot = -1;

protected:
  // False for objects whose group 8 names no layer of theirs (the HEADER's
  // "$CLAYER" arrives in group 8).
  virtual bool TakesLayerGroups() const { return true; }
  // Called by ReadEntities when the next object starts or the container ends:
  // an entity that collects its groups first and builds itself afterwards
  // finishes here.
  virtual void FinishRead() {}
  // A polyline's vertex records follow it as objects of their own.
  virtual bool TakesVertices() const { return false; }
  virtual void AddVertex(const T3DCoordinate&) {}
  virtual bool SetLastVertexCoordinate(std::int32_t, double) { return false; }
  // Groups 70 to 74 of the vertex record read last (a face record's flag
  // and indexes); false for a value the polyline refuses.
  virtual bool SetLastVertexInteger(std::int32_t, std::int32_t) { return true; }
  // Group 42 (the bulge) of the vertex record read last.
  virtual bool SetLastVertexReal(std::int32_t, double) { return true; }
  // The vertex records and the SEQEND read carried the handles Base + 1
  // onwards, one after another.
  virtual void SetRecordHandles(std::int32_t) {}
};

// The only way to make a DXF object: stores the owner, then runs Init.
template <class T>
std::unique_ptr<T> DXFCreate(TMavaDXF2000Entity* Owner) {
  auto object = std::make_unique<T>();
  object->Owner = Owner;
  object->Init();
  return object;
}

// The virtual constructor by DXF name: the entity classes the reader knows
// ("LINE", "POLYLINE", "TEXT", "3DFACE"), created with Owner. Null for every
// other name.
std::unique_ptr<TMavaDXF2000Entity> CreateDXFEntity(std::string_view Name, TMavaDXF2000Entity* Owner);
