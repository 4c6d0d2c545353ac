/*
 * Gives DXF entities their common behaviour: handles, layer, colour, line type, sampled points,
 * and reading and writing of groups. An entity is sampled once by Build, from PointAt and
 * SampleCount, and drawing, extents and curve conversion use the stored points until Transform
 * drops them. The layer is not a field but the entity's owner, so assigning a layer changes the
 * owner, and the drawing is found by following the owners upwards. ReadEntities fills a container
 * from the file's text, creating a child per object and passing it its groups through ReadGroup.
 */
#include "exchange/MavaDXFEntity.h"

#include <stdexcept>

#include "drawing/MavaViewportServices.h"
#include "exchange/MavaDXFDocument.h"
#include "exchange/MavaDXFTables.h"
#include "geometry/MavaSpline.h"

namespace {

// Whether a group 0 value names the record Upper as the reader takes object
// names: blanks around it and the case of its letters do not count.
bool IsRecordName(std::string_view Value, std::string_view Upper) {
  while (!Value.empty() && (Value.front() == ' ' || Value.front() == '\t')) Value.remove_prefix(1);
  while (!Value.empty() && (Value.back() == ' ' || Value.back() == '\t')) Value.remove_suffix(1);
  if (Value.size() != Upper.size()) return false;
  for (std::size_t i = 0; i < Value.size(); ++i) {
    char c = Value[i];
    // Only Value is folded to capitals, so Upper has to be passed in capitals already.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != Upper[i]) return false;
  }
  return true;
}

}  // namespace

TMavaDXF2000Entity::~TMavaDXF2000Entity() {
  if (Owner) {
    // The layer is called while the entity dies, so it has to be alive still; this is why the
    // drawing releases its entities and blocks before its tables.
    if (TMavaDXF2000Layer* layer = Owner->AsLayer()) layer->ForgetEntity(this);
  }
  Owner = nullptr;
}

std::unique_ptr<TMavaDXF2000Entity> TMavaDXF2000Entity::CreateChild(std::string_view Name) {
  return CreateDXFEntity(Name, this);
}

void TMavaDXF2000Entity::ConvertToCurves(const TMavaTransformationMatrix& M, TDXFCurveList& Curves,
                                         const TDXFKnuckleOptions&) {
  if (!Built) Build(M);
  // An entity with fewer than two samples stays unbuilt and adds no curve.
  if (!Built) return;
  auto spline = TMavaSpline::Create();
  spline->SetCapacity(PointCount + (Closed() ? 1 : 0));
  const TMavaTransformationMatrix m = MultiplyMatrix(Matrix(), M);
  for (std::int32_t i = 0; i < PointCount; ++i) spline->Add(TransformPoint(m, Points[static_cast<std::size_t>(i)]));
  // A closed entity repeats its first point, so four samples give a spline of five points. The
  // capacity above allows for it.
  if (Closed() && PointCount > 0) spline->Add(TransformPoint(m, Points[0]));
  Curves.push_back(std::move(spline));
}

// Indices 1 to 255 come from the palette and 256 from the layer, where -3 on a layer that is off
// still gives colour 3. Whatever is left, such as index 0 or an entity without a layer, is black.
TColor TMavaDXF2000Entity::RGBColor() {
  if (Color >= 1 && Color <= 255) return ACIPaletteColor(Color);
  if (Color == 256) {
    TMavaDXF2000Layer* layer = Layer();
    // A layer that is off keeps its colour as a negative number.
    if (layer && layer != this) {
      const std::int32_t c = layer->Color < 0 ? -layer->Color : layer->Color;
      if (c >= 1 && c <= 255) return ACIPaletteColor(c);
    }
  }
  return clBlack;
}

TMavaDXF2000Layer* TMavaDXF2000Entity::Layer() const { return Owner ? Owner->AsLayer() : nullptr; }

// The entity's own line type wins unless it is empty or "ByLayer" in any case. It is looked up
// through the layer under its original spelling; without a layer the style is 0, which Draw treats
// as a plain line.
std::int32_t TMavaDXF2000Entity::PenStyle() {
  TMavaDXF2000Layer* layer = Layer();
  if (!layer) return 0;
  std::string upper = LineType;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (!upper.empty() && upper != "BYLAYER") return layer->FindLinetypePenStyle(LineType);
  return layer->PenStyle();
}

// Keeps the first letter as a capital and lowers the others: "CIRCLE" gives "AcDbCircle".
std::string TMavaDXF2000Entity::SubclassMarker() const {
  std::string name = DXFName();
  for (std::size_t i = 0; i < name.size(); ++i) {
    char& c = name[i];
    if (i == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (i > 0 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return "AcDb" + name;
}

// The search begins at the owner, so an entity without one has no drawing and gets null; the
// drawing itself overrides this method.
TMavaDXF2000Object* TMavaDXF2000Entity::GetDocument() {
  // Iterative, so that a long chain of owners cannot exhaust the stack.
  TMavaDXF2000Entity* e = Owner;
  while (e) {
    if (TMavaDXF2000Object* doc = e->AsDocument()) return doc;
    e = e->Owner;
  }
  return nullptr;
}

TMavaTransformationMatrix TMavaDXF2000Entity::Matrix() const {
  TMavaTransformationMatrix m;
  IdentityMatrix(m);
  return m;
}

// Passes pairs to ReadGroup until group 0 holds this object's end marker, and leaves Index after
// that pair. Other group 0 values go to ReadGroup as well. A pair that cannot be read, or a group
// that reports an error, makes the result false.
bool TMavaDXF2000Entity::ReadItems(const TDXFLines& Lines, std::int32_t& Index) {
  std::int32_t previousCode = 0, code = 0;
  std::string_view previousValue, value;
  bool error = false, done = false;
  const std::string endMarker = EndMarker();
  do {
    if (!DXFNextPair(Lines, Index, code, value)) {
      error = true;
    } else if (code == 0) {
      done = value == endMarker;
    }
    if (!error && !done) ReadGroup(code, previousCode, value, previousValue, error);
    previousCode = code;
    previousValue = value;
  } while (!done && !error);
  return done && !error;
}

void TMavaDXF2000Entity::ReadGroup(std::int32_t Code, std::int32_t, std::string_view Value, std::string_view,
                                   bool& Error) {
  switch (Code) {
    case 5: {
      std::string_view v = Value;
      while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
      while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
      // An empty handle keeps the one taken in Init, whereas a malformed one fails the read.
      // Handles from the file can lie above the counter; the drawing raises it once all sections
      // are read.
      if (v.empty()) break;
      std::int32_t h = 0;
      if (DXFParseHandle(v, h))
        Handle = h;
      else
        Error = true;
      break;
    }
    case 6:
      LineType.assign(Value);
      break;
    case 8:
      SetLayerByName(Value);
      break;
    default:
      break;
  }
}

void TMavaDXF2000Entity::SetLayer(TMavaDXF2000Layer* Layer) {
  // Null is ignored, so the entity stays on the layer it has.
  if (Layer) Layer->AddEntity(this);
}

void TMavaDXF2000Entity::WritePoint(TDXFWriter& Out, std::int32_t Code, const T3DCoordinate& P) const {
  Out.Point(Code, P);
}

// Takes a handle if there is none yet, then lifts NextHandle above it: handle 500 with NextHandle
// at 309 gives 501. Without a drawing the handle stays -1 and a positive NextHandle is unchanged.
std::int32_t TMavaDXF2000Entity::ReserveHandle(std::int32_t& NextHandle) {
  if (Handle == -1) {
    if (TMavaDXF2000Object* doc = GetDocument()) Handle = doc->NextHandle();
  }
  if (Handle >= NextHandle) NextHandle = Handle + 1;
  return Handle;
}

void TMavaDXF2000Entity::Init() {
  Handle = -1;
  Color = 256;
  LineType = "ByLayer";
  Built = false;
  PointCount = 0;
  Points.clear();
  // The owner has to be set before Init, or no handle is taken. Each further Init takes another
  // one, which is why the drawing resets its counter before it initialises its sections.
  if (!Owner) return;
  TMavaDXF2000Object* doc = GetDocument();
  if (!doc) return;
  if (Handle == -1) Handle = doc->NextHandle();
  ReserveHandle(doc->HandleCounter);
}

void TMavaDXF2000Entity::Extents(T3DCoordinate& Min, T3DCoordinate& Max, const TMavaTransformationMatrix& M) {
  if (!Built) Build(M);
  if (!Built) return;
  // The stored box already has M applied, while the stored points do not; so M is not applied
  // here, but it is in Draw and DrawGL.
  MinMax(BoxMin, Min, Max);
  MinMax(BoxMax, Min, Max);
}

void TMavaDXF2000Entity::Draw(IMavaViewport& Viewport, const TMavaTransformationMatrix& M) {
  if (!Built) Build(M);
  // The count is checked before anything is projected, so front() below has a point to return.
  if (!Built || PointCount < 1) return;
  std::vector<TMavaIntPoint> screen;
  screen.reserve(static_cast<std::size_t>(PointCount) + 1);
  for (std::int32_t i = 0; i < PointCount; ++i)
    screen.push_back(Viewport.Project(TransformPoint(M, Points[static_cast<std::size_t>(i)])));
  if (Closed()) screen.push_back(screen.front());
  const TColor c = RGBColor();
  const std::int32_t style = PenStyle();
  if (style == 0) {
    // The colour is split from its lowest byte upwards: 0x0080FF gives 255, 128 and 0.
    Viewport.DrawPolyline2D(screen, 1, static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
                            static_cast<std::uint8_t>((c >> 16) & 0xFF), 255);
  } else {
    Viewport.SetPenStyle(static_cast<TPenStyle>(style));
    Viewport.SetPenColor(c);
    Viewport.SetBrushStyle(bsClear);
    Viewport.Polyline(screen);
  }
}

// Same course as Draw, but in model coordinates and as one unbroken strip: the pen style is not
// consulted.
void TMavaDXF2000Entity::DrawGL(IMavaOpenGLViewport& Viewport, const TMavaTransformationMatrix& M) {
  if (!Built) Build(M);
  if (!Built || PointCount < 1) return;
  std::vector<T3DCoordinate> points;
  points.reserve(static_cast<std::size_t>(PointCount) + 1);
  for (std::int32_t i = 0; i < PointCount; ++i)
    points.push_back(TransformPoint(M, Points[static_cast<std::size_t>(i)]));
  if (Closed()) points.push_back(points.front());
  const TColor c = RGBColor();
  Viewport.SetColor(static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
                    static_cast<std::uint8_t>((c >> 16) & 0xFF), 255);
  Viewport.DrawPrimitive(GpLineStrip, points);
}

// An entity gets its groups one by one through ReadGroup, so there is nothing to read here and
// Index does not move.
bool TMavaDXF2000Entity::Read(const TDXFLines&, TDXFNameList*, std::int32_t&) { return true; }

void TMavaDXF2000Entity::Write(TDXFWriter& Out, TDXFVersion Version) {
  TMavaDXF2000Layer* layer = Layer();
  // Thrown before the entity puts out any group; SaveToFile catches it and reports that saving
  // failed.
  if (!layer) throw std::runtime_error("No layer assigned");
  Out.Group(0, DXFName());
  // R12 output has neither handles nor subclass markers, so the three places that write them test
  // the version.
  if (Handle != -1 && Version != VAcad12) Out.Handle(5, Handle);
  if (Version != VAcad12) Out.Group(100, "AcDbEntity");
  Out.Group(8, layer->Name());
  // Values equal to the defaults, "ByLayer" here and 256 for the colour below, are left out of the
  // file.
  if (!LineType.empty()) {
    std::string lower = LineType;
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lower != "bylayer") Out.Group(6, LineType);
  }
  if (Color != 256) Out.Integer(62, Color);
  if (Version != VAcad12) Out.Group(100, SubclassMarker());
}

// Only drops the samples, so that the next use builds them anew. An override that changes the
// geometry needs the same reset, or Draw and Extents would go on with the old points.
void TMavaDXF2000Entity::Transform(const TMavaTransformationMatrix&) {
  Built = false;
  PointCount = 0;
}

T3DCoordinate TMavaDXF2000Entity::PointAt(double) const { return {}; }

void TMavaDXF2000Entity::Build(const TMavaTransformationMatrix& M) {
  const std::int32_t n = SampleCount();
  // Fewer than two samples leave Built false, which callers take as nothing to show; it also keeps
  // n - 1 below from being zero.
  if (n < 2) return;
  const TMavaTransformationMatrix own = Matrix();
  PointCount = n;
  Points.resize(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    // The parameter runs from 0 to 1 with both ends included: five samples lie at 0, 0.25, 0.5,
    // 0.75 and 1.
    const double t = static_cast<double>(i) / static_cast<double>(n - 1);
    Points[static_cast<std::size_t>(i)] = TransformPoint(own, PointAt(t));
    const T3DCoordinate q = TransformPoint(M, Points[static_cast<std::size_t>(i)]);
    if (i == 0) {
      BoxMin = q;
      BoxMax = q;
    } else {
      MinMax(q, BoxMin, BoxMax);
    }
  }
  Built = true;
}

void TMavaDXF2000Entity::SetColor(TColor Colour) {
  TMavaDXF2000Layer* layer = Layer();
  // A colour equal to the layer's is stored as 256, so the entity follows the layer if that
  // changes later. Other colours are reduced to the nearest index.
  if (layer && layer->RGBColor() == Colour)
    Color = 256;
  else
    Color = NearestACIColor(Colour);
}

void TMavaDXF2000Entity::SetLayerByName(std::string_view Name) {
  if (!TakesLayerGroups()) return;
  TMavaDXF2000Object* doc = GetDocument();
  if (!doc) return;
  TMavaDXF2000Layer* layer = Name.empty() ? nullptr : doc->FindLayer(Name);
  // A layer the table lacks is created on the spot, so entities may name layers that no LAYER
  // record declared. An empty name is not looked up and gives a new numbered layer each time.
  if (!layer) layer = doc->CreateLayer(Name);
  if (layer && layer != this) layer->AddEntity(this);
}

void TMavaDXF2000Entity::WritePoint2D(TDXFWriter& Out, std::int32_t Code, const T2DCoordinate& P) const {
  Out.Point2D(Code, P);
}

bool TMavaDXF2000Entity::ReadEntities(const TDXFLines& Lines, TDXFNameList* Unsupported,
                                      std::vector<std::unique_ptr<TMavaDXF2000Entity>>& Entities,
                                      std::string_view EndName, std::int32_t& Index) {
  TMavaDXF2000Entity* last = nullptr;
  bool atStart = true, ok = true;
  std::int32_t code = 0;
  std::string name;
  std::string_view value;
  while (ok && Index <= Lines.Count()) {
    const bool read = DXFReadPair(Lines, Index, code, name, 0);
    if (read && name == EndName) {
      // FinishRead can run more than once for the same entity: for a polyline at its first VERTEX
      // and again at the next object, so it has to bear repeated calls.
      if (last) last->FinishRead();
      Index += 2;
      return true;
    }
    if (read && !name.empty()) {
      if (last) last->FinishRead();
      if ((name == "VERTEX" || name == "SEQEND") && last && last->TakesVertices()) {
        // The vertex records of the polyline read last, up to its SEQEND
        // (which may come at once: a polyline without vertices still has
        // it, and its handle). Records (vertices, faces, SEQEND) whose
        // handles follow one another keep them; record is the one being
        // read. Their names compare as the name above did, so that every
        // record this loop leaves to the outer one is no VERTEX or SEQEND.
        bool seqend = false;
        std::int32_t record = -1;
        std::int64_t recordBase = -1;
        bool everyRecordHandled = true, recordHandled = false, consecutive = true;
        auto recordDone = [&] {
          if (record >= 0 && !recordHandled) everyRecordHandled = false;
          recordHandled = false;
        };
        while (ok && Index <= Lines.Count()) {
          const std::int32_t at = Index;
          if (!DXFNextPair(Lines, Index, code, value)) {
            ok = false;
            break;
          }
          // Only the first readable handle of a record counts. A malformed one does not fail the
          // read here; the record just counts as having none.
          if (code == 5 && !recordHandled && record >= 0) {
            std::int32_t h = 0;
            if (DXFParseHandle(value, h)) {
              recordHandled = true;
              // In an unbroken run each record gives the same base: handles 41, 42 and 43 for
              // records 0, 1 and 2 all give 40, whereas 50 for the third would give 47 and break
              // the run.
              const std::int64_t base = static_cast<std::int64_t>(h) - 1 - record;
              if (recordBase == -1 && record == 0) recordBase = base;
              if (base != recordBase) consecutive = false;
            }
            continue;
          }
          if (seqend) {
            if (code == 0) {
              // Index goes back to the group 0 just read, so that the outer loop sees the next
              // object from its start.
              Index = at;
              break;
            }
            continue;
          }
          if (code == 0 && IsRecordName(value, "VERTEX")) {
            // The polyline needs its layer before its first vertex; without one the read fails.
            if (!last->Layer()) {
              ok = false;
              break;
            }
            recordDone();
            ++record;
            // The vertex is added empty and then filled by the coordinate groups that follow it.
            last->AddVertex({});
          } else if (code == 0 && IsRecordName(value, "SEQEND")) {
            recordDone();
            ++record;
            seqend = true;
          } else if (code == 0) {
            // A polyline without its SEQEND: the next object ends the
            // vertices and is read as itself.
            Index = at;
            break;
          } else if (code == 10 || code == 20 || code == 30) {
            double v = 0.0;
            // Codes 10, 20 and 30 become the coordinate numbers 0, 1 and 2.
            if (!DXFParseReal(value, v) || !last->SetLastVertexCoordinate(code / 10 - 1, v)) ok = false;
          } else if (code >= 70 && code <= 74) {
            std::int32_t v = 0;
            if (!DXFParseInteger(value, v) || !last->SetLastVertexInteger(code, v)) ok = false;
          } else if (code == 42) {
            double v = 0.0;
            if (!DXFParseReal(value, v) || !last->SetLastVertexReal(code, v)) ok = false;
          }
        }
        // Settles the last record, since no further VERTEX or SEQEND does it. The file's numbers
        // are kept only if SEQEND was reached and each record, SEQEND included, had a handle in
        // the run.
        recordDone();
        if (ok && seqend && everyRecordHandled && consecutive && recordBase >= 0 && recordBase < INT32_MAX)
          last->SetRecordHandles(static_cast<std::int32_t>(recordBase));
        continue;
      }
      std::unique_ptr<TMavaDXF2000Entity> child = CreateChild(name);
      if (child) {
        atStart = false;
        // The plain pointer stays valid when the list grows, because the list moves the owning
        // pointers and not the entities.
        last = child.get();
        Entities.push_back(std::move(child));
        Index += 2;
        bool error = false;
        while (true) {
          const std::int32_t at = Index;
          if (!DXFNextPair(Lines, Index, code, value)) {
            ok = false;
            break;
          }
          // A group 0 without a name does not end the object; it is passed to ReadGroup like other
          // groups.
          if (code == 0 && !value.empty()) {
            Index = at;
            break;
          }
          last->ReadGroup(code, 0, value, {}, error);
          if (error) {
            ok = false;
            break;
          }
        }
        continue;
      }
      Index += 2;
      if (name == "EOF") continue;
      AddUnsupportedName(Unsupported, name);
      // Skip the object's groups up to the next group 0 or comment.
      while (Index <= Lines.Count()) {
        std::int32_t c = 0;
        // Only the group codes are parsed while skipping, so the values of an unknown object can
        // hold anything.
        if (!DXFParseGroupCode(Lines.Line(Index), c)) {
          ok = false;
          break;
        }
        if (c == 0 || c == 999) break;
        Index += 2;
      }
      continue;
    }
    // Not a group 0 with a name: the container's own groups before the first object.
    if (!atStart) {
      ok = false;
      break;
    }
    // The first attempt asked for group 0; -1 accepts whatever code the container's own group has.
    if (!DXFReadPair(Lines, Index, code, name, -1)) {
      ok = false;
      break;
    }
    bool error = false;
    ReadGroup(code, 0, name, {}, error);
    Index += 2;
    if (error) ok = false;
  }
  if (ok && last) last->FinishRead();
  return ok;
}
