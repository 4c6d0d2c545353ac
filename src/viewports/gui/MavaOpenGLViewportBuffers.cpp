// The buffered drawing of the OpenGL viewport: meshes the model keeps for
// the graphics card (TMavaGLBufferedMesh) live there as vertex, index and
// colour buffers, shared by every context of the program (the contexts
// share one group). A mesh is uploaded on the first draw after it changed,
// only the changed run of vertices when nothing else changed, and its
// indices are checked once per upload rather than on every draw. The
// buffers go with the mesh; Qt deletes them once a context of the group is
// current.
#define GL_GLEXT_PROTOTYPES 1
#include <algorithm>
#include <cstddef>
#include <vector>

#include <GL/gl.h>
#include <GL/glext.h>
#include <QOpenGLBuffer>

#include "viewports/gui/MavaGLDrawCalls.h"
#include "viewports/gui/MavaOpenGLViewport.h"

namespace {

// Changed runs closer than this many vertices go up as one: sending the
// unchanged ones between costs less than another call.
constexpr std::size_t kUploadGap = 32;

struct TGLMeshDevice {
  QOpenGLBuffer Vertices{QOpenGLBuffer::VertexBuffer};
  QOpenGLBuffer Indices{QOpenGLBuffer::IndexBuffer};
  QOpenGLBuffer Colours{QOpenGLBuffer::VertexBuffer};
  std::size_t VertexCount = 0, IndexCount = 0, ColourCount = 0;
  bool IndicesValid = false;
  // The runs of the last upload, kept so that an upload allocates nothing.
  std::vector<TMavaGLVertexRun> Runs;
  // Whether the vertices went up in runs once (their buffer is dynamic since).
  bool Dynamic = false;
};

template <typename T>
void Allocate(QOpenGLBuffer& Buffer, const std::vector<T>& Data,
              QOpenGLBuffer::UsagePattern Usage = QOpenGLBuffer::StaticDraw) {
  if (!Buffer.isCreated()) Buffer.create();
  Buffer.setUsagePattern(Usage);
  Buffer.bind();
  Buffer.allocate(Data.data(), static_cast<int>(Data.size() * sizeof(T)));
  Buffer.release();
}

// The mesh's buffers, brought up to date; null when they cannot be made.
TGLMeshDevice* Upload(TMavaGLBufferedMesh& Mesh) {
  auto device = std::static_pointer_cast<TGLMeshDevice>(Mesh.Device);
  if (!device) {
    device = std::make_shared<TGLMeshDevice>();
    Mesh.Device = device;
  }
  TGLMeshDevice& d = *device;
  // A new vertex count can leave kept indices pointing past the end (or
  // bring named vertices back), so it reopens the index check even when the
  // indices themselves stayed.
  bool resized = false;
  // Vertices that have been sent in runs are kept as dynamic from then on:
  // written in parts again and again, as a drag does. (A static buffer
  // written in parts also has Mesa format a performance warning for the
  // debug log on every write, whether anyone reads the log or not.)
  const QOpenGLBuffer::UsagePattern usage = d.Dynamic ? QOpenGLBuffer::DynamicDraw : QOpenGLBuffer::StaticDraw;
  if (!d.Vertices.isCreated() || d.VertexCount != Mesh.Vertices.size()) {
    Allocate(d.Vertices, Mesh.Vertices, usage);
    d.VertexCount = Mesh.Vertices.size();
    resized = true;
  } else if (Mesh.DirtyFrom() < Mesh.DirtyTo() && !d.Dynamic) {
    // The first upload in runs: the whole buffer once more, as dynamic.
    d.Dynamic = true;
    Allocate(d.Vertices, Mesh.Vertices, QOpenGLBuffer::DynamicDraw);
  } else if (Mesh.DirtyFrom() < Mesh.DirtyTo()) {
    // The changed runs each by itself: a drag step changes a few vertices
    // of every row of faces near the point, spread over a long stretch.
    // The runs' list is kept with the buffers, and the writes go straight
    // to GL: the buffer object's bind and write look up the current
    // context and its group on every call, a drag step's dozen of them
    // some tenth of the upload.
    Mesh.DirtyRuns(kUploadGap, d.Runs);
    glBindBuffer(GL_ARRAY_BUFFER, d.Vertices.bufferId());
    for (const TMavaGLVertexRun& r : d.Runs)
      glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(r.From * sizeof(TMavaOpenGLVertex)),
                      static_cast<GLsizeiptr>((r.To - r.From) * sizeof(TMavaOpenGLVertex)), Mesh.Vertices.data() + r.From);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  if (!d.Indices.isCreated() || Mesh.IndicesDirty() || d.IndexCount != Mesh.Indices.size()) {
    Allocate(d.Indices, Mesh.Indices);
    d.IndexCount = Mesh.Indices.size();
    d.IndicesValid = Mesh.IndicesInRange();
  } else if (resized) {
    d.IndicesValid = Mesh.IndicesInRange();
  }
  if (Mesh.ColoursDirty() || d.ColourCount != Mesh.Colours.size()) {
    if (!Mesh.Colours.empty()) Allocate(d.Colours, Mesh.Colours);
    d.ColourCount = Mesh.Colours.size();
  }
  Mesh.TakeUpload();
  if (!d.Vertices.isCreated() || !d.Indices.isCreated()) return nullptr;
  return &d;
}

// Draws Ranges of the bound index buffer with one call.
void DrawRanges(GLenum Mode, std::span<const TMavaGLIndexRange> Ranges, std::size_t IndexCount) {
  std::vector<GLsizei> counts;
  std::vector<const void*> offsets;
  counts.reserve(Ranges.size());
  offsets.reserve(Ranges.size());
  for (const TMavaGLIndexRange& r : Ranges) {
    if (r.Count == 0 || std::size_t(r.First) + r.Count > IndexCount) continue;
    counts.push_back(static_cast<GLsizei>(r.Count));
    offsets.push_back(reinterpret_cast<const void*>(std::size_t(r.First) * sizeof(std::uint32_t)));
  }
  if (counts.size() == 1)
    MavaGLDrawCalls().DrawElements(Mode, counts[0], GL_UNSIGNED_INT, offsets[0]);
  else if (!counts.empty())
    MavaGLDrawCalls().MultiDrawElements(Mode, counts.data(), GL_UNSIGNED_INT, offsets.data(),
                                        static_cast<GLsizei>(counts.size()));
}

// The mirror image in y = 0 through the modelview matrix; the front faces
// turn with it so that the outside stays the front.
class TMirrorScope {
public:
  explicit TMirrorScope(bool On) : FOn(On) {
    if (!FOn) return;
    glGetIntegerv(GL_FRONT_FACE, &FFront);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glScaled(1.0, -1.0, 1.0);
    glFrontFace(FFront == GL_CCW ? GL_CW : GL_CCW);
  }
  ~TMirrorScope() {
    if (!FOn) return;
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glFrontFace(static_cast<GLenum>(FFront));
  }
  TMirrorScope(const TMirrorScope&) = delete;
  TMirrorScope& operator=(const TMirrorScope&) = delete;

private:
  bool FOn;
  GLint FFront = GL_CCW;
};

void UnbindBuffers() {
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

}  // namespace

bool TMavaOpenGLViewport::UploadBuffers(TMavaGLBufferedMesh& Mesh) {
  const TGLMeshDevice* d = Upload(Mesh);
  return d != nullptr && d->IndicesValid;
}

void TMavaOpenGLViewport::DrawBufferedTriangles(TMavaGLBufferedMesh& Mesh, std::span<const TMavaGLIndexRange> Ranges,
                                                bool Mirrored, bool Coloured) {
  if (!UseBuffers) {
    IMavaOpenGLViewport::DrawBufferedTriangles(Mesh, Ranges, Mirrored, Coloured);
    return;
  }
  if (Ranges.empty() || Mesh.Indices.empty()) return;
  TGLMeshDevice* d = Upload(Mesh);
  if (d == nullptr || !d->IndicesValid) return;
  if (Coloured && d->ColourCount != d->VertexCount) Coloured = false;
  d->Vertices.bind();
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, sizeof(TMavaOpenGLVertex),
                  reinterpret_cast<const void*>(offsetof(TMavaOpenGLVertex, Position)));
  glNormalPointer(GL_FLOAT, sizeof(TMavaOpenGLVertex), reinterpret_cast<const void*>(offsetof(TMavaOpenGLVertex, Normal)));
  if (Coloured) {
    d->Colours.bind();
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, nullptr);
  }
  d->Indices.bind();
  {
    const TMirrorScope mirror(Mirrored);
    DrawRanges(GL_TRIANGLES, Ranges, d->IndexCount);
  }
  if (Coloured) glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  UnbindBuffers();
}

void TMavaOpenGLViewport::DrawBufferedLines(TMavaGLBufferedMesh& Mesh, std::span<const TMavaGLIndexRange> Ranges,
                                            bool Mirrored) {
  if (!UseBuffers) {
    IMavaOpenGLViewport::DrawBufferedLines(Mesh, Ranges, Mirrored);
    return;
  }
  if (Ranges.empty() || Mesh.Indices.empty()) return;
  TGLMeshDevice* d = Upload(Mesh);
  if (d == nullptr || !d->IndicesValid) return;
  d->Vertices.bind();
  glDisableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, sizeof(TMavaOpenGLVertex),
                  reinterpret_cast<const void*>(offsetof(TMavaOpenGLVertex, Position)));
  d->Indices.bind();
  {
    const TMirrorScope mirror(Mirrored);
    DrawRanges(GL_LINES, Ranges, d->IndexCount);
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  UnbindBuffers();
}

void TMavaOpenGLViewport::DrawBufferedPoints(TMavaGLBufferedMesh& Mesh, TMavaGLIndexRange All, TMavaGLIndexRange Halos,
                                             std::uint8_t Size) {
  if (!UseBuffers) {
    IMavaOpenGLViewport::DrawBufferedPoints(Mesh, All, Halos, Size);
    return;
  }
  if (All.Count == 0 || Mesh.Indices.empty()) return;
  TGLMeshDevice* d = Upload(Mesh);
  if (d == nullptr || !d->IndicesValid || d->ColourCount != d->VertexCount) return;
  const bool lighting = FLightingOn;
  SetLighting(false);
  const bool smooth = glIsEnabled(GL_POINT_SMOOTH) == GL_TRUE;
  if (smooth) glDisable(GL_POINT_SMOOTH);
  const double ratio = PixelRatio();
  d->Vertices.bind();
  glDisableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, sizeof(TMavaOpenGLVertex),
                  reinterpret_cast<const void*>(offsetof(TMavaOpenGLVertex, Position)));
  d->Colours.bind();
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, nullptr);
  d->Indices.bind();
  auto dots = [&](int PixelSize, TMavaGLIndexRange R, bool Coloured) {
    if (PixelSize <= 0 || R.Count == 0 || std::size_t(R.First) + R.Count > d->IndexCount) return;
    glPointSize(static_cast<GLfloat>(PixelSize * ratio));
    if (Coloured)
      glEnableClientState(GL_COLOR_ARRAY);
    else
      glColor3ub(0, 0, 0);
    MavaGLDrawCalls().DrawElements(GL_POINTS, static_cast<GLsizei>(R.Count), GL_UNSIGNED_INT,
                                   reinterpret_cast<const void*>(std::size_t(R.First) * sizeof(std::uint32_t)));
    if (Coloured) glDisableClientState(GL_COLOR_ARRAY);
  };
  const int size = Size;
  if (glIsEnabled(GL_DEPTH_TEST)) {
    // The inner dots first: the black points behind them only pass the
    // depth test (less) around them, leaving rings.
    glDepthFunc(GL_LESS);
    dots(2 * size - 2, All, true);
    dots(2 * size, All, false);
    dots(2 * size + 2, Halos, true);
    glDepthFunc(GL_LEQUAL);
  } else {
    dots(2 * size + 2, Halos, true);
    dots(2 * size, All, false);
    dots(2 * size - 2, All, true);
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  UnbindBuffers();
  glPointSize(static_cast<GLfloat>(4.0 * ratio));
  if (smooth) glEnable(GL_POINT_SMOOTH);
  SetLighting(lighting);
}

void TMavaOpenGLViewport::DrawPoints(std::span<const T3DCoordinate> Points, std::span<const TColor> Colours,
                                     std::span<const std::uint8_t> Halos, std::uint8_t Size) {
  if (!UseBuffers) {
    IMavaOpenGLViewport::DrawPoints(Points, Colours, Halos, Size);
    return;
  }
  const std::size_t n = std::min(Points.size(), Colours.size());
  if (n == 0) return;
  const bool lighting = FLightingOn;
  SetLighting(false);
  const bool smooth = glIsEnabled(GL_POINT_SMOOTH) == GL_TRUE;
  if (smooth) glDisable(GL_POINT_SMOOTH);
  const double ratio = PixelRatio();
  std::vector<T3DCoordinate> haloPoints;
  std::vector<TColor> haloColours;
  for (std::size_t i = 0; i < n && i < Halos.size(); ++i)
    if (Halos[i] != 0) {
      haloPoints.push_back(Points[i]);
      haloColours.push_back(Colours[i]);
    }
  glDisableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_VERTEX_ARRAY);
  // Colours are 0x00BBGGRR: red, green and blue bytes first in memory.
  auto dots = [&](int PixelSize, const T3DCoordinate* P, const TColor* C, std::size_t Count) {
    if (PixelSize <= 0 || Count == 0) return;
    glPointSize(static_cast<GLfloat>(PixelSize * ratio));
    glVertexPointer(3, GL_DOUBLE, 0, P);
    if (C != nullptr) {
      glEnableClientState(GL_COLOR_ARRAY);
      glColorPointer(3, GL_UNSIGNED_BYTE, sizeof(TColor), C);
    } else {
      glColor3ub(0, 0, 0);
    }
    MavaGLDrawCalls().DrawArrays(GL_POINTS, 0, static_cast<GLsizei>(Count));
    if (C != nullptr) glDisableClientState(GL_COLOR_ARRAY);
  };
  const int size = Size;
  if (glIsEnabled(GL_DEPTH_TEST)) {
    // The inner dots first: the black points behind them only pass the
    // depth test (less) around them, leaving rings.
    glDepthFunc(GL_LESS);
    dots(2 * size - 2, Points.data(), Colours.data(), n);
    dots(2 * size, Points.data(), nullptr, n);
    dots(2 * size + 2, haloPoints.data(), haloColours.data(), haloPoints.size());
    glDepthFunc(GL_LEQUAL);
  } else {
    dots(2 * size + 2, haloPoints.data(), haloColours.data(), haloPoints.size());
    dots(2 * size, Points.data(), nullptr, n);
    dots(2 * size - 2, Points.data(), Colours.data(), n);
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glPointSize(static_cast<GLfloat>(4.0 * ratio));
  if (smooth) glEnable(GL_POINT_SMOOTH);
  SetLighting(lighting);
}
