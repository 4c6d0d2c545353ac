/*
 * Draws a 3D scene through fixed-function OpenGL in a Qt widget and turns cursor positions back
 * into model points. Setters change the camera or the display mode and ask for a frame through
 * Invalidate or Repaint; paintGL then either puts the kept scene back or calls Render, which
 * prepares the GL state and hands the content to OnRedraw. That handler draws with the primitives
 * at the end. An open update level drops frame requests, and FDrawing marks the time inside the
 * handler. Several members mirror GL state, so the GL call and the member have to change together.
 */
#include "viewports/gui/MavaGLDrawCalls.h"
#include "viewports/gui/MavaOpenGLViewport.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <GL/gl.h>
#include <GL/glext.h>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QScrollBar>
#include <QSignalBlocker>

#include "drawing/MavaPaintScope.h"
#include "platform/ScreenMetrics.h"
#include "viewports/gui/MavaGLArrays.h"
#include "viewports/gui/MavaTexture.h"
#include "viewports/gui/MavaViewportPanel.h"

namespace {

// Sets a flag for the lifetime of the guard, also when an exception leaves.
class TFlagGuard {
public:
  explicit TFlagGuard(bool& Flag) : FFlag(Flag) { FFlag = true; }
  ~TFlagGuard() { FFlag = false; }
  // A copy would clear the flag when it is destroyed, while the first guard still needs it set.
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
  bool& FFlag;
};

// Position and normal are read interleaved from the caller's own memory, so the vertices must stay
// in place until the draw call is done. No array buffer may be bound, or OpenGL would take these
// pointers as offsets into it.
void SetMeshVertexArrays(const TMavaOpenGLVertex* Vertices) {
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  const char* base = reinterpret_cast<const char*>(Vertices);
  glVertexPointer(3, GL_FLOAT, sizeof(TMavaOpenGLVertex), base + offsetof(TMavaOpenGLVertex, Position));
  glNormalPointer(GL_FLOAT, sizeof(TMavaOpenGLVertex), base + offsetof(TMavaOpenGLVertex, Normal));
}

void DisableVertexArrays() {
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
}

// Indices that name no vertex would make OpenGL read past the client array.
template <typename T>
bool IndicesInRange(std::span<const T> Indices, std::size_t VertexCount) {
  for (T i : Indices)
    if (static_cast<std::size_t>(i) >= VertexCount) return false;
  return true;
}

}  // namespace

TMavaOpenGLViewport::TMavaOpenGLViewport(QWidget* Parent) : QOpenGLWidget(Parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::CrossCursor);
  // The interval is set here, but the timer is not started.
  FPanelTimer.setInterval(200);
  FPanelTimer.setSingleShot(false);
  connect(&FPanelTimer, &QTimer::timeout, this, [this] { PanelTimerTick(); });
  resize(100, 100);
  // Gives the size members a usable value before the first resizeGL.
  FRenderWidth = width();
  FRenderHeight = height();
}

// GL objects can be freed only while a context that owns or shares them is current, so the scene
// and the texture are released here before the base class takes the widget's context down. The
// scroll bar links go first, because their handlers call back into this object.
TMavaOpenGLViewport::~TMavaOpenGLViewport() {
  if (FHorConnection) disconnect(FHorConnection);
  if (FVertConnection) disconnect(FVertConnection);
  // The bar talks to this viewport; it goes first.
  delete FPanel;
  FPanel = nullptr;
  if (FScene != nullptr && context() != nullptr) {
    makeCurrent();
    FScene.reset();
    doneCurrent();
  }
  // The widget's own context is preferred; a viewport that has none falls back to the context used
  // for offscreen pictures.
  if (FTexture != nullptr && context() != nullptr) {
    makeCurrent();
    FTexture.reset();
    doneCurrent();
  } else if (FTexture != nullptr && FOffscreenContext != nullptr &&
             FOffscreenContext->makeCurrent(FOffscreenSurface.get())) {
    FTexture.reset();
    FOffscreenContext->doneCurrent();
  }
}

// --- properties -----------------------------------------------------------------

void TMavaOpenGLViewport::SetAngle(double Degrees) {
  FCamera.SetAngle(Degrees);
  // Blocking the signals keeps this write from coming back as if the user had scrolled. The bar
  // holds whole degrees while the camera keeps the fraction: 30.4 shows as 30.
  if (FHorScrollbar != nullptr) {
    const QSignalBlocker block(FHorScrollbar.data());
    FHorScrollbar->setValue(static_cast<int>(std::nearbyint(Degrees)));
  }
  // Inside OnRedraw the angle is stored, but the matrices of the running frame stay as they are
  // and no new frame is requested.
  if (!FDrawing) UpdateCamera(FCamera.BoxMin(), FCamera.BoxMax());
}

void TMavaOpenGLViewport::SetElevation(double Degrees) {
  FCamera.SetElevation(Degrees);
  if (FVertScrollbar != nullptr) {
    const QSignalBlocker block(FVertScrollbar.data());
    FVertScrollbar->setValue(static_cast<int>(std::nearbyint(Degrees)));
  }
  if (!FDrawing) UpdateCamera(FCamera.BoxMin(), FCamera.BoxMax());
}

// Changing the view starts afresh: zoom 1, no pan and an empty zoom history, since the old records
// belong to another projection. Choosing the present view again changes nothing and fires no
// event.
void TMavaOpenGLViewport::SetView(TMavaView Value) {
  if (Value == FCamera.View) return;
  FCamera.View = Value;
  FCamera.SetZoom(1.0);
  FCamera.PanX = FCamera.PanY = 0;
  FZoomHistory.Clear();
  // Showing or hiding the scroll bars must not paint a frame with the old
  // eye position: the camera is set first, and one frame follows.
  const bool bars = FHorScrollbar != nullptr || FVertScrollbar != nullptr;
  if (bars) BeginUpdate();
  if (bars) SyncScrollBars();
  if (!FDrawing) {
    // The old box is the starting value, so it stays in use when no OnRequestExtents handler is
    // set.
    T3DCoordinate min = FCamera.BoxMin(), max = FCamera.BoxMax();
    if (OnRequestExtents) OnRequestExtents(*this, min, max);
    LimitBoxToClippingPlanes(min, max);
    FCamera.Centre = MidPoint(min, max);
    FCamera.UpdateCamera(min, max);
  }
  if (bars) {
    // The level is closed by hand because EndUpdate would repaint at once; the Invalidate below
    // queues the single frame instead. If a caller holds an outer level, that Invalidate is
    // dropped and the caller's EndUpdate paints.
    if (FUpdateCounter > 0) --FUpdateCounter;
  }
  if (FDrawing) return;
  Invalidate();
  RefreshPanel();
  if (OnChangeViewType) OnChangeViewType(*this);
}

// Refused while drawing, because the running frame may be using the texture that is destroyed
// here. Render loads the one for the new mode when it next needs it.
void TMavaOpenGLViewport::SetViewportMode(TMavaViewportMode Value) {
  if (Value == FViewportMode || FDrawing) return;
  FViewportMode = Value;
  DestroyTexture();
  RefreshPanel();
  Invalidate();
}

void TMavaOpenGLViewport::SetWallpaperMode(TMavaViewportWallpaperMode Value) {
  if (Value == FWallpaperMode) return;
  FWallpaperMode = Value;
  Invalidate();
}

void TMavaOpenGLViewport::SetAutoFit(bool Value) {
  if (Value == FCamera.AutoFit) return;
  FCamera.AutoFit = Value;
  Repaint();
}

void TMavaOpenGLViewport::SetShowAxis(bool Value) {
  if (Value == FShowAxis) return;
  FShowAxis = Value;
  ZoomExtents(false);
  RefreshPanel();
  // ZoomExtents returns without a frame when no extents handler is set, so the frame is requested
  // here as well.
  Invalidate();
}

// Sets the colour of the window background; the overload with four components sets the colour for
// drawing.
void TMavaOpenGLViewport::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Invalidate();
}

// The name is kept in upper case, so names that differ only in case count as the same. In other
// modes the texture can stay: switching to the environment mode goes through SetViewportMode,
// which drops it, and Render then loads the new name.
void TMavaOpenGLViewport::SetEnvironmentMap(const std::string& Name) {
  std::string upper = QString::fromStdString(Name).toUpper().toStdString();
  if (upper == FEnvironmentMap) return;
  FEnvironmentMap = std::move(upper);
  if (FViewportMode == VmEnvironmentMap) {
    DestroyTexture();
    Invalidate();
  }
}

// Copies the camera's angles to the bars without raising their signals, and shows the bars in the
// perspective view alone. Hiding or showing a bar can resize the viewport, which is why SetView
// holds an update level around this call.
void TMavaOpenGLViewport::SyncScrollBars() {
  const bool perspective = FCamera.View == VPerspective;
  if (FHorScrollbar != nullptr) {
    const QSignalBlocker block(FHorScrollbar.data());
    FHorScrollbar->setValue(static_cast<int>(std::nearbyint(Angle())));
    FHorScrollbar->setVisible(perspective);
  }
  if (FVertScrollbar != nullptr) {
    const QSignalBlocker block(FVertScrollbar.data());
    FVertScrollbar->setValue(static_cast<int>(std::nearbyint(Elevation())));
    FVertScrollbar->setVisible(perspective);
  }
}

void TMavaOpenGLViewport::SetHorScrollbar(QScrollBar* Bar) {
  if (Bar == nullptr) return;
  if (FHorConnection) disconnect(FHorConnection);
  FHorScrollbar = Bar;
  // The range comes before the sync, since a bar clamps its value to the range it has at that
  // moment.
  Bar->setRange(-180, 180);
  SyncScrollBars();
  FHorConnection = connect(Bar, &QScrollBar::valueChanged, this, [this](int Value) {
    // A value equal to the rounded angle is ignored, so a bar at 30 does not cut an angle of 30.4
    // down to 30.
    if (Value != static_cast<int>(std::nearbyint(Angle()))) SetAngle(Value);
  });
}

// A null bar detaches the present one: its link is cut and nothing is connected in its place.
void TMavaOpenGLViewport::SetVertScrollbar(QScrollBar* Bar) {
  if (FVertConnection) disconnect(FVertConnection);
  FVertScrollbar = Bar;
  if (Bar == nullptr) return;
  Bar->setRange(-180, 180);
  SyncScrollBars();
  FVertConnection = connect(Bar, &QScrollBar::valueChanged, this, [this](int Value) {
    if (Value != static_cast<int>(std::nearbyint(Elevation()))) SetElevation(Value);
  });
}

// --- updates ----------------------------------------------------------------------

void TMavaOpenGLViewport::EndUpdate() {
  // The counter stops at zero, so an unmatched call repaints instead of making the level negative.
  if (FUpdateCounter > 0) --FUpdateCounter;
  if (FUpdateCounter == 0) Repaint();
}

// Paints before it returns, whereas Invalidate queues a paint that Qt may merge with others. A
// request made while an update level is open is dropped and not remembered; the repaint on closing
// the outermost level stands in for it. For a hidden viewport the pending flag is still set, so
// its next paint renders the scene in full.
void TMavaOpenGLViewport::Repaint() {
  if (FUpdateCounter > 0) return;
  FOverlaysOnly = false;
  FFullFramePending = true;
  if (isVisible()) repaint();
}

void TMavaOpenGLViewport::Invalidate() {
  if (FUpdateCounter > 0) return;
  FOverlaysOnly = false;
  FFullFramePending = true;
  update();
}

// --- camera -------------------------------------------------------------------------

void TMavaOpenGLViewport::UpdateCamera(const T3DCoordinate& Min, const T3DCoordinate& Max) {
  FCamera.UpdateCamera(Min, Max);
  if (!FDrawing) Invalidate();
}

// Without a handler nothing happens at all, so even ResetZoom leaves zoom and pan alone.
void TMavaOpenGLViewport::ZoomExtents(bool ResetZoom) {
  if (!OnRequestExtents) return;
  // The box starts inside out, so a handler that merges points by minimum and maximum gets the
  // right result from the first one: a point at 3 turns 1e10 and -1e10 into 3 and 3.
  T3DCoordinate min{1e10, 1e10, 1e10}, max{-1e10, -1e10, -1e10};
  OnRequestExtents(*this, min, max);
  LimitBoxToClippingPlanes(min, max);
  if (ResetZoom) {
    FCamera.SetZoom(1.0);
    FCamera.PanX = FCamera.PanY = 0;
  }
  FCamera.FrameBox(min, max);
  if (!FDrawing) Invalidate();
}

void TMavaOpenGLViewport::SetZoom(double Value) {
  FCamera.SetZoom(Value);
  if (!FDrawing) Invalidate();
}

void TMavaOpenGLViewport::SetPan(const TMavaIntPoint& Pan) {
  FCamera.PanX = Pan.X;
  FCamera.PanY = Pan.Y;
  Invalidate();
}

void TMavaOpenGLViewport::ZoomIn() {
  FCamera.ZoomIn();
  if (!FDrawing) Invalidate();
}

void TMavaOpenGLViewport::ZoomOut() {
  FCamera.ZoomOut();
  if (!FDrawing) Invalidate();
}

void TMavaOpenGLViewport::PushZoomHistory() {
  const TMavaZoomRecord r = FCamera.ZoomRecord();
  FZoomHistory.Add(r.Zoom, r.Angle, r.Elevation, r.PanX, r.PanY);
  if (FPanel != nullptr && FPanel->Showing()) FPanel->UpdateButtons();
}

// The bars need a sync only when the record's angles are taken over; zoom and pan do not show on
// them.
void TMavaOpenGLViewport::RestoreZoomRecord(const TMavaZoomRecord& Record, bool Angles) {
  FCamera.Restore(Record, Angles);
  if (Angles) SyncScrollBars();
  Repaint();
}

// --- conversions --------------------------------------------------------------------

T3DCoordinate TMavaOpenGLViewport::Project(const T3DCoordinate& P) const {
  // Until Render has set up a projection there are no matrices to convert with, so the caller gets
  // a default point.
  if (!FFrameReady) return {};
  return FCamera.Project(P);
}

T3DCoordinate TMavaOpenGLViewport::UnProject(std::int32_t X, std::int32_t Y, double Depth) const {
  if (!FFrameReady) return {};
  return FCamera.UnProject(X, Y, Depth);
}

// Depth 0 lies on the near clipping plane and depth 1 on the far one, so the two points span the
// line of sight through the pixel.
void TMavaOpenGLViewport::PickRay(std::int32_t X, std::int32_t Y, T3DCoordinate& Near, T3DCoordinate& Far) const {
  Near = UnProject(X, Y, 0.0);
  Far = UnProject(X, Y, 1.0);
}

// X and Y are logical pixels, with Y counted down from the top of the rendered area. The result is
// the surface point under the cursor, found by looking up the kept depth there and unprojecting
// it.
T3DCoordinate TMavaOpenGLViewport::PointUnderCursor(std::int32_t X, std::int32_t Y) {
  if (!FFrameReady || context() == nullptr) return {};
  // OpenGL counts rows from the bottom. At a height of 400 and ratio 1, Y = 0 would give row 400,
  // one past the last row 399; Y = 1 gives 399.
  if (Y == 0) Y = 1;
  const double ratio = PixelRatio();
  const GLint column = static_cast<GLint>(std::floor(X * ratio));
  const GLint row = static_cast<GLint>(std::floor((FRenderHeight - Y) * ratio));
  const GLint deviceWidth = static_cast<GLint>(std::lround(FRenderWidth * ratio));
  const GLint deviceHeight = static_cast<GLint>(std::lround(FRenderHeight * ratio));
  // The depth comes from the last frame, read once after it, so that moving
  // the cursor never waits for the graphics card.
  if (!FDepthKept || FDepthWidth != deviceWidth || FDepthHeight != deviceHeight) KeepDepth(deviceWidth, deviceHeight);
  // A position outside the kept buffer reads as the far plane and is then treated like empty
  // background.
  GLfloat depth = 1.0f;
  if (column >= 0 && row >= 0 && column < FDepthWidth && row < FDepthHeight)
    depth = FDepth[static_cast<std::size_t>(row) * static_cast<std::size_t>(FDepthWidth) + static_cast<std::size_t>(column)];
  double d = depth;
  // Empty background holds the cleared depth of 1. It is replaced by 0, so the answer there is the
  // point on the near plane under the cursor.
  if (d > 0.99999) d = 0.0;  // nothing drawn there
  return UnProject(X, Y, d);
}

void TMavaOpenGLViewport::KeepDepth(std::int32_t Width, std::int32_t Height) {
  FDepthWidth = std::max(0, Width);
  FDepthHeight = std::max(0, Height);
  // Filled with the far depth first, so pixels that the read does not reach count as background.
  FDepth.assign(static_cast<std::size_t>(FDepthWidth) * static_cast<std::size_t>(FDepthHeight), 1.0f);
  // Set even for an empty area, so that a viewport of zero size does not come back here on each
  // mouse move.
  FDepthKept = true;
  if (FDepth.empty()) return;
  ++FDepthReads;
  makeCurrent();
  // The kept scene holds the frame's depth without the overlays drawn since.
  const bool scene = FSceneValid && FScene != nullptr && FScene->bind();
  // One float takes four bytes, so with this alignment the rows follow each other without padding,
  // as the index in PointUnderCursor expects.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, FDepthWidth, FDepthHeight, GL_DEPTH_COMPONENT, GL_FLOAT, FDepth.data());
  if (scene) FScene->release();
  doneCurrent();
}

// --- frames ---------------------------------------------------------------------------

void TMavaOpenGLViewport::initializeGL() {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  FVersionText = version != nullptr ? version : "";
  if (QOpenGLContext* c = context()) {
    const QSurfaceFormat f = c->format();
    // Version 3.3 becomes 3.3 as a number; a format with major version 0 counts as 1.0.
    FGLVersion = f.majorVersion() == 0 ? 1.0 : f.majorVersion() + 0.1 * f.minorVersion();
  }
  InitialiseGLState();
}

void TMavaOpenGLViewport::InitialiseGLState() {
  // A light position is transformed by the modelview matrix in force when it is set. The identity
  // matrix therefore fixes both lights to the eye, whatever camera is loaded later.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  // Mirrors the GL switch, so that SetLighting can skip calls that change nothing.
  FLightingOn = true;
  // Two directional lights fixed to the eye: from above right and from
  // below left behind.
  const GLfloat ambient[] = {0, 0, 0, 1}, diffuse[] = {0.7f, 0.7f, 0.7f, 1}, specular[] = {0.7f, 0.7f, 0.7f, 1};
  const GLfloat light0[] = {10, 0, 10, 0}, light1[] = {-10, -10, -10, 0};
  for (GLenum light : {GL_LIGHT0, GL_LIGHT1}) {
    glLightfv(light, GL_AMBIENT, ambient);
    glLightfv(light, GL_DIFFUSE, diffuse);
    glLightfv(light, GL_SPECULAR, specular);
    glEnable(light);
  }
  glLightfv(GL_LIGHT0, GL_POSITION, light0);
  glLightfv(GL_LIGHT1, GL_POSITION, light1);
}

void TMavaOpenGLViewport::resizeGL(int W, int H) {
  FRenderWidth = W;
  FRenderHeight = std::max(0, H - BarHeight());
  // The kept scene and depth have the old size, so neither may serve the next overlay paint or
  // cursor lookup.
  FSceneValid = false;
  FDepthKept = false;
  // The frame that follows a resize projects for the new size.
  FCamera.UpdateCamera(FCamera.BoxMin(), FCamera.BoxMax());
}

void TMavaOpenGLViewport::paintGL() {
  // Moving overlays (rubber band, coordinate label) are drawn over the kept
  // scene; anything else renders the scene anew.
  const bool overlaysOnly = FOverlaysOnly && !FFullFramePending;
  // Both flags are cleared before drawing, so a request made during the frame survives and applies
  // to the next one.
  FOverlaysOnly = false;
  FFullFramePending = false;
  // If the kept scene cannot be restored, control falls through to a full render.
  if (overlaysOnly && FUpdateCounter <= 0 && RestoreScene()) {
    DrawOverlays();
    return;
  }
  Render();
  // With an open update level Render has drawn nothing, and an offscreen picture is not the
  // widget's scene; neither may replace the kept one.
  if (FOffscreen || FUpdateCounter > 0) return;
  FDepthKept = false;
  ++FScenesRendered;
  // The scene is kept before the overlays are drawn, so a later overlay paint starts from a copy
  // without the old ones.
  KeepScene();
  DrawOverlays();
}

// Sets the GL state it relies on again for each frame, because the last frame's handler and the
// overlays may have changed it. The order is background, matrices, material and mode, content,
// clipping planes, axes.
void TMavaOpenGLViewport::Render() {
  if (FUpdateCounter > 0) return;
  const TMavaPaintScope painting;
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);

  // The zebra and environment modes texture the content.
  const bool textured = FViewportMode == VmShadeZebra || FViewportMode == VmEnvironmentMap;
  // The texture is made here on first need, where a context is current. The setters merely destroy
  // it.
  if (FTexture == nullptr && textured) {
    FTexture = std::make_unique<TMavaTexture>();
    const bool environment = FViewportMode == VmEnvironmentMap;
    FTexture->Mipmaps = environment;
    FTexture->LinearFilter = environment;
    FTexture->LoadFromResource(environment ? FEnvironmentMap : std::string("ZEBRA"));
  }

  // An offscreen picture keeps the size it was given instead of taking the widget's.
  if (!FOffscreen) {
    FRenderWidth = width();
    FRenderHeight = std::max(0, height() - BarHeight());
  }
  const double ratio = PixelRatio();
  // OpenGL wants device pixels while the camera works in logical ones: a width of 801 at ratio
  // 1.25 becomes 1001. The area starts at the bottom row, which leaves the bar's height free at
  // the top.
  glViewport(0, 0, static_cast<GLsizei>(std::lround(FRenderWidth * ratio)),
             static_cast<GLsizei>(std::lround(FRenderHeight * ratio)));
  TMavaOpenGLCamera::TModelTransformation transformation;
  if (OnModelTransformation)
    transformation = [this](TMavaTransformationMatrix& M, T3DCoordinate& Eye) { OnModelTransformation(*this, M, Eye); };
  FCamera.SetupProjection(FRenderWidth, FRenderHeight, transformation);
  FFrameReady = true;

  const TColor clear = BackgroundColor();
  glClearColor(GetRValue(clear) / 255.0f, GetGValue(clear) / 255.0f, GetBValue(clear) / 255.0f, 1.0f);
  glDisable(GL_LINE_STIPPLE);
  // The remembered line style is reset together with the stipple switch, so the two agree when the
  // content starts.
  FLineStyle = FpSolid;
  // The depth part obeys the depth mask, so drawing code that turns the mask off with SetDepthMask
  // has to turn it on again.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glHint(GL_LINE_SMOOTH_HINT, GL_DONT_CARE);
  glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
  // Pictures rendered offscreen always have a plain background.
  if (FWallpaperMode == WmGradient && !FOffscreen) DrawGradientBackground();
  glCullFace(GL_BACK);

  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(FCamera.ProjectionMatrix().data());
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixd(FCamera.ModelviewMatrix().data());
  // Normals are brought back to unit length after the modelview matrix, which keeps the lighting
  // right if that matrix scales.
  glEnable(GL_NORMALIZE);

  glEnable(GL_LINE_SMOOTH);
  glDisable(GL_POLYGON_SMOOTH);
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  FColorMaterialSide = GL_FRONT_AND_BACK;
  glEnable(GL_POLYGON_OFFSET_FILL);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  glDepthFunc(GL_LEQUAL);
  glFrontFace(GL_CCW);
  // Filled faces are pushed slightly away from the eye. With the less-or-equal depth test, lines
  // drawn on the same surface then stay visible instead of flickering through it.
  glPolygonOffset(1.0f, 1.0f);
  glPointSize(static_cast<GLfloat>(4.0 * ratio));
  const GLfloat white[] = {1, 1, 1, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 38.4f);

  if (FViewportMode == VmWireFrame) {
    SetLighting(false);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  } else {
    SetLighting(true);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glShadeModel(FViewportMode == VmShade ? GL_FLAT : GL_SMOOTH);
    glDisable(GL_TEXTURE_RECTANGLE);
    if (textured) {
      glEnable(GL_TEXTURE_2D);
      // Sphere mapping derives the texture coordinates from the normal and the viewing direction,
      // so the vertices need none of their own and the pattern moves over the surface as the model
      // turns.
      glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
      glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
      glEnable(GL_TEXTURE_GEN_S);
      glEnable(GL_TEXTURE_GEN_T);
      if (FTexture != nullptr) FTexture->Bind();
    }
  }

  // With no handler set, a red box stands in for the content.
  if (!OnRedraw) {
    glColor3ub(255, 0, 0);
    DrawBox();
  }
  if (FClippingEnabled) EnableClipPlanes();
  if (OnRedraw) {
    // While this flag is set, the setters that check it store their value without recomputing the
    // camera or asking for another frame from inside this one.
    const TFlagGuard drawing(FDrawing);
    OnRedraw(*this, FShiftState);
  }
  if (FClippingEnabled) DrawClippingPlanes();

  DisableVertexArrays();
  if (textured) {
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
  }
  if (FShowAxis) DrawAxes();
  // Clip planes belong to this frame's content only.
  if (FClippingEnabled) DisableClipPlanes();
  glDisable(GL_LINE_STIPPLE);
}

// Must run after the clear and before the content. It works in its own pixel projection and puts
// both matrices back at the end.
void TMavaOpenGLViewport::DrawGradientBackground() {
  const TMavaGradientColours colours = GradientColours(FColor);
  const double w = FRenderWidth, h = FRenderHeight;
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Logical pixels with the origin at the top left and Y running down.
  glOrtho(0, w, h, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  // No depth is written, so the content covers the background and PointUnderCursor still finds the
  // cleared depth where nothing else is drawn.
  glDepthMask(GL_FALSE);
  glDisable(GL_LIGHTING);
  // The previous frame may have left line mode on, which would reduce the backdrop to an outline.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_TEXTURE_2D);
  glShadeModel(GL_SMOOTH);

  MavaGLDrawCalls().Begin(GL_QUADS);
  glColor3ub(GetRValue(colours.Light), GetGValue(colours.Light), GetBValue(colours.Light));
  glVertex2d(0, 0);
  glVertex2d(w, 0);
  glColor3ub(GetRValue(colours.Dark), GetGValue(colours.Dark), GetBValue(colours.Dark));
  glVertex2d(w, h);
  glVertex2d(0, h);
  glEnd();

  // Hatch lines at 45 degrees, falling to the right.
  glLineWidth(static_cast<GLfloat>(0.6 * PixelRatio()));
  // Five pixels at 96 dots per inch, so 7.5 at 144. The lower limit of 1 keeps the loop below
  // moving forward.
  const double spacing = std::max(1.0, 5.0 * ScreenMetrics().PixelsPerInch / 96.0);
  glColor3ub(GetRValue(colours.Hatch), GetGValue(colours.Hatch), GetBValue(colours.Hatch));
  MavaGLDrawCalls().Begin(GL_LINES);
  // Starting at -h also covers the lower left: with a height of 600 the first line runs from
  // (-600, 0) to (0, 600), the bottom-left corner.
  for (double x = -h; x <= w + h; x += spacing) {
    glVertex2d(x, 0);
    glVertex2d(x + h, h);
  }
  glEnd();

  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  // Lighting was switched here without touching FLightingOn. It has to end up as the mode wants
  // it, because SetLighting in Render does nothing when the remembered value already matches.
  if (FViewportMode != VmWireFrame) glEnable(GL_LIGHTING);
}

// A box of 1.4 by 1.0 by 0.8 around the origin. The corners of each face run counter-clockwise
// seen from outside, in line with the front face rule set in Render.
void TMavaOpenGLViewport::DrawBox() {
  const double x0 = -0.7, x1 = 0.7, y0 = -0.5, y1 = 0.5, z0 = -0.4, z1 = 0.4;
  MavaGLDrawCalls().Begin(GL_QUADS);
  glNormal3d(0, 0, -1);  // bottom
  glVertex3d(x0, y0, z0), glVertex3d(x0, y1, z0), glVertex3d(x1, y1, z0), glVertex3d(x1, y0, z0);
  glNormal3d(0, 0, 1);  // top
  glVertex3d(x0, y0, z1), glVertex3d(x1, y0, z1), glVertex3d(x1, y1, z1), glVertex3d(x0, y1, z1);
  glNormal3d(0, -1, 0);
  glVertex3d(x0, y0, z0), glVertex3d(x1, y0, z0), glVertex3d(x1, y0, z1), glVertex3d(x0, y0, z1);
  glNormal3d(0, 1, 0);
  glVertex3d(x0, y1, z0), glVertex3d(x0, y1, z1), glVertex3d(x1, y1, z1), glVertex3d(x1, y1, z0);
  glNormal3d(-1, 0, 0);
  glVertex3d(x0, y0, z0), glVertex3d(x0, y0, z1), glVertex3d(x0, y1, z1), glVertex3d(x0, y1, z0);
  glNormal3d(1, 0, 0);
  glVertex3d(x1, y0, z0), glVertex3d(x1, y1, z0), glVertex3d(x1, y1, z1), glVertex3d(x1, y0, z1);
  glEnd();
}

void TMavaOpenGLViewport::DestroyTexture() {
  if (FTexture == nullptr) return;
  // A viewport without a context of its own can have loaded the texture in the offscreen context,
  // so it is freed there.
  if (FOffscreenContext != nullptr && context() == nullptr && FOffscreenContext->makeCurrent(FOffscreenSurface.get())) {
    FTexture.reset();
    FOffscreenContext->doneCurrent();
  } else if (context() != nullptr) {
    makeCurrent();
    FTexture.reset();
    doneCurrent();
  } else {
    FTexture.reset();
  }
}

// --- primitives ---------------------------------------------------------------------

void TMavaOpenGLViewport::SetLighting(bool On) {
  if (On == FLightingOn) return;
  if (On)
    glEnable(GL_LIGHTING);
  else
    glDisable(GL_LIGHTING);
  FLightingOn = On;
}

void TMavaOpenGLViewport::SetColor(std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t Alpha) {
  glColor4ub(R, G, B, Alpha);
  // Remembered as fractions for SetColorMaterial, which has to write the last colour into the
  // material itself.
  FCurrentColour = {R / 255.0f, G / 255.0f, B / 255.0f, Alpha / 255.0f};
}

void TMavaOpenGLViewport::SetLineWidth(float Width) {
  // Width is in logical pixels: 1.5 at ratio 2 draws 3 device pixels.
  glLineWidth(static_cast<GLfloat>(Width * PixelRatio()));
}

void TMavaOpenGLViewport::SetDepthMask(bool Write) { glDepthMask(Write ? GL_TRUE : GL_FALSE); }

void TMavaOpenGLViewport::SetPolygonFill(bool Fill) { glPolygonMode(GL_FRONT_AND_BACK, Fill ? GL_FILL : GL_LINE); }

void TMavaOpenGLViewport::SetTextureGeneration(bool On) {
  if (On) {
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
  } else {
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
  }
}

void TMavaOpenGLViewport::SetPointSmooth(bool On) {
  if (On)
    glEnable(GL_POINT_SMOOTH);
  else
    glDisable(GL_POINT_SMOOTH);
}

// Points are read straight from the caller's span, and an empty span draws nothing.
void TMavaOpenGLViewport::DrawPrimitive(TMavaGLPrimitive Kind, std::span<const T3DCoordinate> Points) {
  if (Points.empty()) return;
  GLenum mode = GL_POINTS;
  switch (Kind) {
    case GpPoints:
      mode = GL_POINTS;
      break;
    case GpLines:
      mode = GL_LINES;
      break;
    case GpLineStrip:
      mode = GL_LINE_STRIP;
      break;
    case GpQuadStrip:
      mode = GL_QUAD_STRIP;
      break;
  }
  // Without a normal array, all the points share the current normal if lighting is on.
  glDisableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_VERTEX_ARRAY);
  // Stride 0 means tightly packed, so T3DCoordinate must consist of exactly three doubles.
  glVertexPointer(3, GL_DOUBLE, 0, Points.data());
  MavaGLDrawCalls().DrawArrays(mode, 0, static_cast<GLsizei>(Points.size()));
  glDisableClientState(GL_VERTEX_ARRAY);
}

void TMavaOpenGLViewport::SetPolygonOffset(float Factor, float Units) { glPolygonOffset(Factor, Units); }

void TMavaOpenGLViewport::DrawFill(TMavaGLFillPrimitive Kind, std::span<const TMavaOpenGLVertex> Vertices) {
  if (Vertices.empty()) return;
  // Kinds other than strip and fan are drawn as separate triangles.
  const GLenum mode = Kind == GfTriangleStrip ? GL_TRIANGLE_STRIP : Kind == GfTriangleFan ? GL_TRIANGLE_FAN : GL_TRIANGLES;
  SetMeshVertexArrays(Vertices.data());
  MavaGLDrawCalls().DrawArrays(mode, 0, static_cast<GLsizei>(Vertices.size()));
  DisableVertexArrays();
}

void TMavaOpenGLViewport::DrawQuadMesh(const TMavaOpenGLVertices& Vertices, std::span<const std::uint16_t> Indices) {
  // A single index out of range drops the whole mesh: with 4 vertices, 0 to 3 pass and a 4 draws
  // nothing.
  if (Indices.empty() || !IndicesInRange(Indices, Vertices.size())) return;
  SetGLMeshArrays(Vertices);
  MavaGLDrawCalls().DrawElements(GL_QUADS, static_cast<GLsizei>(Indices.size()), GL_UNSIGNED_SHORT, Indices.data());
  DisableVertexArrays();
}

void TMavaOpenGLViewport::SetTexture2D(bool On) {
  if (On)
    glEnable(GL_TEXTURE_2D);
  else
    glDisable(GL_TEXTURE_2D);
}

void TMavaOpenGLViewport::DrawTriangleMesh(const TMavaOpenGLVertices& Vertices,
                                           std::span<const std::uint32_t> Indices) {
  if (Indices.empty() || !IndicesInRange(Indices, Vertices.size())) return;
  SetGLMeshArrays(Vertices);
  MavaGLDrawCalls().DrawElements(GL_TRIANGLES, static_cast<GLsizei>(Indices.size()), GL_UNSIGNED_INT, Indices.data());
  DisableVertexArrays();
}

// Chooses which side of the faces follows SetColor. Going from front to back after a red colour
// leaves the front red, and later colours reach the back alone.
void TMavaOpenGLViewport::SetColorMaterial(TMavaGLFaceSide Side) {
  const GLenum Face = Side == GsFront ? GL_FRONT : Side == GsBack ? GL_BACK : GL_FRONT_AND_BACK;
  if (Face == FColorMaterialSide) return;
  // The side that stops following the colour keeps the colour it was given
  // last. Mesa hands a colour to the material only at the next draw or
  // change of tracking, and then to the side tracked by that time: a front
  // colour set right before the tracking moved to the back was lost, and an
  // opaque hull's part under water showed the layer's colour outside. The
  // material is written with the tracking off, since a tracked side ignores
  // it.
  glDisable(GL_COLOR_MATERIAL);
  glMaterialfv(FColorMaterialSide, GL_AMBIENT_AND_DIFFUSE, FCurrentColour.data());
  glColorMaterial(Face, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  FColorMaterialSide = Face;
}

// The range stays in force after the call and Render does not reset it, so a caller that narrows
// it puts 0 and 1 back itself.
void TMavaOpenGLViewport::SetDepthRange(double Near, double Far) { glDepthRange(Near, Far); }

void TMavaOpenGLViewport::DrawColoredTriangles(std::span<const TMavaOpenGLVertex> Vertices,
                                               std::span<const std::uint32_t> Colours) {
  // An incomplete last triangle is left out: 8 vertices draw 6.
  const std::size_t n = Vertices.size() - Vertices.size() % 3;
  // One colour per drawn vertex is required; with fewer, nothing is drawn, since OpenGL would read
  // past the end of the span.
  if (n == 0 || Colours.size() < n) return;
  SetMeshVertexArrays(Vertices.data());
  glEnableClientState(GL_COLOR_ARRAY);
  // The four bytes are taken in memory order as red, green, blue and alpha, so on a little-endian
  // machine red is the lowest byte of the number.
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, Colours.data());
  MavaGLDrawCalls().DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(n));
  // OpenGL leaves the current colour undefined after drawing with a colour array, and
  // FCurrentColour is not updated, so set a colour before the next primitive.
  glDisableClientState(GL_COLOR_ARRAY);
  DisableVertexArrays();
}
