// The drawing primitives of the OpenGL viewport (text, points, symbols,
// quadrics, line styles, overlays), the coordinate planes and the clipping
// planes. All of them run inside a frame, with the viewport's context current.
#define GL_GLEXT_PROTOTYPES 1
#include <algorithm>
#include <cmath>

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include "platform/ScreenMetrics.h"
#include "viewports/gui/MavaGLDrawCalls.h"
#include "viewports/gui/MavaGLText.h"
#include "viewports/gui/MavaOpenGLViewport.h"

namespace {

// The colour set here is also the text colour: DrawTextAtWindow reads the current GL colour back,
// so this has to come before the text it is meant for.
void Colour3(TColor C) { glColor3ub(GetRValue(C), GetGValue(C), GetBValue(C)); }

// Switches a GL capability for the lifetime of the guard and restores it.
class TCapabilityOff {
public:
  // The state is asked from GL itself, so a capability that was off already stays off when the
  // guard ends.
  explicit TCapabilityOff(GLenum Cap) : FCap(Cap), FWasOn(glIsEnabled(Cap) == GL_TRUE) {
    if (FWasOn) glDisable(Cap);
  }
  ~TCapabilityOff() {
    if (FWasOn) glEnable(FCap);
  }
  // A copy would switch the capability on again at its own end, while the first guard still needs
  // it off.
  TCapabilityOff(const TCapabilityOff&) = delete;
  TCapabilityOff& operator=(const TCapabilityOff&) = delete;

private:
  GLenum FCap;
  bool FWasOn;
};

// Draws straight from the vector's memory, so no GL_ARRAY_BUFFER may be bound: GL would take the
// pointer as an offset into that buffer. The normal and colour arrays have to be off too, or GL
// would read them along with these points. Stride 0 relies on T3DCoordinate being exactly three
// doubles.
void DrawArray(GLenum Mode, const std::vector<T3DCoordinate>& Points) {
  if (Points.empty()) return;
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_DOUBLE, 0, Points.data());
  MavaGLDrawCalls().DrawArrays(Mode, 0, static_cast<GLsizei>(Points.size()));
  glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace

// --- fonts and text ------------------------------------------------------------------

std::int32_t TMavaOpenGLViewport::NormalFontheight() { return MavaGLText::RequestedHeight(MavaGLText::NormalFont); }
// The height goes to MavaGLText by font kind, with no viewport named, so it is not a setting of
// this viewport alone.
void TMavaOpenGLViewport::SetNormalFontheight(std::int32_t Value) {
  MavaGLText::SetRequestedHeight(MavaGLText::NormalFont, Value);
}
std::int32_t TMavaOpenGLViewport::SmallFontheight() { return MavaGLText::RequestedHeight(MavaGLText::SmallFont); }
void TMavaOpenGLViewport::SetSmallFontheight(std::int32_t Value) {
  MavaGLText::SetRequestedHeight(MavaGLText::SmallFont, Value);
}

void TMavaOpenGLViewport::DrawText(const T3DCoordinate& P, const std::string& Text, std::uint8_t Alignment) {
  DrawTextWithFont(P, Text, MavaGLText::NormalFont, Alignment);
}

void TMavaOpenGLViewport::DrawTextW(const T3DCoordinate& P, const std::string& Text, std::uint8_t Alignment) {
  DrawTextWithFont(P, Text, MavaGLText::SmallFont, Alignment);
}

// Project gives logical pixels counted down from the top, while DrawTextAtWindow wants device
// pixels counted up from the bottom. With a height of 600, a ratio of 2 and no shift, a Y of 100
// becomes (600 - 100) * 2 = 1000.
void TMavaOpenGLViewport::DrawTextWithFont(const T3DCoordinate& P, const std::string& Text, int Font,
                                           std::uint8_t Alignment) {
  if (Text.empty() || !FFrameReady) return;
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  // Enabled texturing would also apply to the pixels of glDrawPixels and change the colours of the
  // text picture.
  const TCapabilityOff rectangle(GL_TEXTURE_RECTANGLE), texture(GL_TEXTURE_2D);
  const bool lighting = FLightingOn;
  SetLighting(false);
  const auto kind = static_cast<MavaGLText::TFontKind>(Font);
  // Only alignments 3 to 8 have the text measured; for the others TextAlignmentShift gets a width
  // of 0 and must not depend on it.
  const double w = Alignment >= 3 && Alignment <= 8 ? MavaGLText::TextWidth(kind, Text) : 0.0;
  const T2DCoordinate shift = TextAlignmentShift(Alignment, w, MavaGLText::TextHeight(kind));
  const T3DCoordinate s = Project(P);
  const double ratio = PixelRatio();
  DrawTextAtWindow((s.X + shift.X) * ratio, (FRenderHeight - (s.Y + shift.Y)) * ratio, s.Z, Text, Font);
  SetLighting(lighting);
}

void TMavaOpenGLViewport::DrawTextAtWindow(double X, double Y, double Depth, const std::string& Text, int Font) {
  GLfloat c[4] = {1, 1, 1, 1};
  glGetFloatv(GL_CURRENT_COLOR, c);
  // Clamps before scaling, so that no channel spills into its neighbour when packed; 0.5 gives
  // 127.5, rounded to 128.
  auto byte = [](GLfloat V) { return static_cast<std::uint32_t>(std::lround(std::clamp(V, 0.0f, 1.0f) * 255)); };
  // Red is in the top byte and alpha in the lowest: opaque red is 0xFF0000FF.
  const std::uint32_t rgba = byte(c[0]) << 24 | byte(c[1]) << 16 | byte(c[2]) << 8 | byte(c[3]);
  const MavaGLText::TTextPicture& picture =
      MavaGLText::Picture(static_cast<MavaGLText::TFontKind>(Font), Text, rgba, PixelRatio());
  // A window position skips the matrices and clipping, so text starting left of or below the
  // window still shows its visible part; glRasterPos would drop it whole. Whole pixels keep the
  // picture's pixels on the screen's.
  glWindowPos3d(std::floor(X), std::floor(Y), std::clamp(Depth, 0.0, 1.0));
  // Down from the baseline to the picture's bottom row.
  glBitmap(0, 0, 0, 0, 0, static_cast<GLfloat>(-picture.Descent), nullptr);
  // The unpack settings are saved because other pixel transfers share them. Row length 0 means
  // that rows are as long as the picture is wide.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glDrawPixels(picture.Image.width(), picture.Image.height(), GL_RGBA, GL_UNSIGNED_BYTE, picture.Image.constBits());
  glPopClientAttrib();
}

// --- points and symbols --------------------------------------------------------------

void TMavaOpenGLViewport::DrawPoint(const T3DCoordinate& P, std::uint8_t Size, TColor Colour, bool Halo) {
  const bool lighting = FLightingOn;
  SetLighting(false);
  const TCapabilityOff smooth(GL_POINT_SMOOTH);
  const double ratio = PixelRatio();
  const GLubyte r = GetRValue(Colour), g = GetGValue(Colour), b = GetBValue(Colour);
  // Takes logical pixels and skips sizes of 0 or less. Size 3 gives dots of 4, 6 and 8, each one
  // pixel wider all round than the last; size 1 has no inner dot, only the black one of 2.
  auto dot = [&](int PixelSize, GLubyte R, GLubyte G, GLubyte B) {
    if (PixelSize <= 0) return;
    glPointSize(static_cast<GLfloat>(PixelSize * ratio));
    glColor3ub(R, G, B);
    MavaGLDrawCalls().Begin(GL_POINTS);
    glVertex3d(P.X, P.Y, P.Z);
    glEnd();
  };
  const int size = Size;
  if (glIsEnabled(GL_DEPTH_TEST)) {
    // The inner dot first: the black point behind it only passes the depth
    // test (less) around it, leaving a ring.
    glDepthFunc(GL_LESS);
    dot(2 * size - 2, r, g, b);
    dot(2 * size, 0, 0, 0);
    if (Halo) dot(2 * size + 2, r, g, b);
    glDepthFunc(GL_LEQUAL);
  } else {
    // Without a depth test the later dot covers the earlier, so the order is reversed: largest
    // first.
    if (Halo) dot(2 * size + 2, r, g, b);
    dot(2 * size, 0, 0, 0);
    dot(2 * size - 2, r, g, b);
  }
  // The point size is set to a fixed 4 logical pixels, not to what it was before the call.
  glPointSize(static_cast<GLfloat>(4.0 * ratio));
  SetLighting(lighting);
}

void TMavaOpenGLViewport::DrawCentreOfGravity(const T3DCoordinate& P, const std::string& Label, TColor LabelColour,
                                              double Size, std::int32_t FontBase, bool Force, std::int64_t Colour) {
  if (!FFrameReady) return;
  // The visibility test reads the depth buffer, so whatever may hide the symbol has to be drawn
  // already. Force skips the test.
  if (!Force && !IsPointVisible(P)) return;
  const bool lighting = FLightingOn;
  SetLighting(false);
  T3DCoordinate s = Project(P);
  BeginOverlay2D();
  // The overlay counts Y up from the bottom, Project down from the top.
  s.Y = FRenderHeight - s.Y;
  const double r = CentreOfGravityRadius(Zoom(), Size);
  glLineWidth(static_cast<GLfloat>(0.9 * PixelRatio()));
  TColor light = 0, dark = 0;
  CentreOfGravityColours(Colour, light, dark);
  // One quadrant: the centre and ten points on the arc, 10 degrees apart.
  std::vector<T3DCoordinate> fan(11);
  for (int q = 0; q < 4; ++q) {
    fan[0] = {s.X, s.Y, 0};
    for (int k = 1; k <= 10; ++k) {
      // For q = 1 and k = 4 this is 90 + 3/9 * 90 = 120 degrees.
      const double a = (q * 90.0 + (k - 1) / 9.0 * 90.0) * M_PI / 180.0;
      fan[static_cast<std::size_t>(k)] = {s.X + r * std::cos(a), s.Y + r * std::sin(a), 0};
    }
    const bool lightQuadrant = q % 2 == 0;
    Colour3(lightQuadrant ? light : dark);
    DrawArray(GL_TRIANGLE_FAN, fan);
    Colour3(lightQuadrant ? dark : light);
    // Leaves out the centre, so only the arc is outlined, in the colour the quadrant is not filled
    // with.
    DrawArray(GL_LINE_STRIP, std::vector<T3DCoordinate>(fan.begin() + 1, fan.end()));
  }
  if (!Label.empty()) {
    Colour3(LabelColour);
    const double ratio = PixelRatio();
    // The overlay works in logical pixels but the text in device pixels, hence the ratio. The
    // label starts a tenth of the radius beyond the circle.
    DrawTextAtWindow((s.X + 1.1 * r) * ratio, s.Y * ratio, s.Z, Label,
                     FontBase == 0 ? MavaGLText::NormalFont : MavaGLText::SmallFont);
  }
  EndOverlay2D();
  SetLighting(lighting);
}

void TMavaOpenGLViewport::DrawSphere(const T3DCoordinate& P, double Radius, std::int32_t Slices) {
  const bool lighting = FLightingOn;
  glPushMatrix();
  SetLighting(true);
  glTranslated(P.X, P.Y, P.Z);
  GLUquadric* quadric = gluNewQuadric();
  if (quadric != nullptr) {
    gluQuadricNormals(quadric, GLU_SMOOTH);
    // GLU needs at least 3 slices; the same number serves for the stacks.
    const GLint n = std::max(3, Slices);
    gluSphere(quadric, Radius, n, n);
    gluDeleteQuadric(quadric);
  }
  glPopMatrix();
  SetLighting(lighting);
}

// Only the circle round P1 is computed; the one round P2 is the same points moved by the axis. The
// side and the caps are separate meshes, because their normals differ along the shared edge.
void TMavaOpenGLViewport::DrawCylinder(const T3DCoordinate& P1, const T3DCoordinate& P2, double Radius,
                                       std::int32_t Segments, bool Capped) {
  const std::vector<T3DCoordinate> bottom = CylinderCircle(P1, P2, Radius, Segments);
  const T3DCoordinate axis{P2.X - P1.X, P2.Y - P1.Y, P2.Z - P1.Z};
  const double length = std::sqrt(axis.X * axis.X + axis.Y * axis.Y + axis.Z * axis.Z);
  // When both ends coincide the axis has no direction; Z stands in and avoids a division by zero.
  const T3DCoordinate unit = length > 0 ? T3DCoordinate{axis.X / length, axis.Y / length, axis.Z / length}
                                        : T3DCoordinate{0, 0, 1};
  std::vector<TMavaOpenGLVertex> side;
  side.reserve(2 * bottom.size());
  auto vertex = [](const T3DCoordinate& P, const T3DCoordinate& N) {
    TMavaOpenGLVertex v{};
    v.SetPosition(P.X, P.Y, P.Z);
    v.Normal[0] = static_cast<float>(N.X);
    v.Normal[1] = static_cast<float>(N.Y);
    v.Normal[2] = static_cast<float>(N.Z);
    return v;
  };
  for (const T3DCoordinate& p : bottom) {
    // The normal points from P1 out to the circle's point. With a zero radius it stays zero rather
    // than being divided by its length.
    T3DCoordinate n{p.X - P1.X, p.Y - P1.Y, p.Z - P1.Z};
    const double l = std::sqrt(n.X * n.X + n.Y * n.Y + n.Z * n.Z);
    if (l > 0) n = {n.X / l, n.Y / l, n.Z / l};
    // Bottom and top points alternate, as a triangle strip needs. The side closes only if the
    // circle ends on its first point.
    side.push_back(vertex(p, n));
    side.push_back(vertex({p.X + axis.X, p.Y + axis.Y, p.Z + axis.Z}, n));
  }
  DrawFill(GfTriangleStrip, side);
  if (!Capped) return;
  for (int end = 0; end < 2; ++end) {
    const T3DCoordinate centre = end == 0 ? P1 : P2;
    std::vector<TMavaOpenGLVertex> cap;
    cap.push_back(vertex(centre, unit));
    for (const T3DCoordinate& p : bottom)
      cap.push_back(vertex(end == 0 ? p : T3DCoordinate{p.X + axis.X, p.Y + axis.Y, p.Z + axis.Z}, unit));
    DrawFill(GfTriangleFan, cap);
  }
}

void TMavaOpenGLViewport::SetLineStyle(TMavaPenStyle Style) {
  // Kept so that DrawClippingPlanes can put the style back after its own.
  FLineStyle = Style;
  std::int32_t factor = 1;
  std::uint16_t pattern = 0xFFFF;
  // The pattern depends on the zoom at the time of this call, so a new zoom shows only after the
  // style is set again. A false result means a solid line.
  if (!LineStipple(Style, Zoom(), factor, pattern)) {
    glDisable(GL_LINE_STIPPLE);
    return;
  }
  glLineStipple(factor, pattern);
  glEnable(GL_LINE_STIPPLE);
}

bool TMavaOpenGLViewport::IsPointVisible(const T3DCoordinate& P) {
  // Wire frame hides nothing, so this answers even before a frame is ready.
  if (FViewportMode == VmWireFrame) return true;
  if (!FFrameReady) return false;
  const T3DCoordinate s = Project(P);
  const double ratio = PixelRatio();
  const GLint column = static_cast<GLint>(std::lround(s.X * ratio));
  const GLint row = static_cast<GLint>(std::lround((FRenderHeight - s.Y) * ratio));
  const GLint w = static_cast<GLint>(std::lround(FRenderWidth * ratio)),
              h = static_cast<GLint>(std::lround(FRenderHeight * ratio));
  // Off the frame nothing hides the point from view, nor does the frame show it.
  if (column < 0 || row < 0 || column >= w || row >= h) return false;
  // Starts at the far end of the depth range, so a read that fails leaves the point visible.
  GLfloat depth = 1.0f;
  glReadPixels(column, row, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  // The small allowance keeps a point lying on a drawn surface visible despite rounding: against a
  // depth of 0.5, 0.5000005 passes and 0.500002 does not.
  return s.Z <= depth + 1e-6;
}

// Sets up logical pixels with the origin at the bottom left. Each call needs its EndOverlay2D, and
// they should not be nested: GL promises only two levels of the projection stack.
void TMavaOpenGLViewport::BeginOverlay2D() {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  gluOrtho2D(0, FRenderWidth, 0, FRenderHeight);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
}

void TMavaOpenGLViewport::EndOverlay2D() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  // Depth testing comes on whether or not it was on before BeginOverlay2D.
  glEnable(GL_DEPTH_TEST);
}

// --- coordinate planes ------------------------------------------------------------

void TMavaOpenGLViewport::DrawAxes() {
  const bool lighting = FLightingOn;
  SetLighting(false);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glEnable(GL_BLEND);
  glDisable(GL_POLYGON_SMOOTH);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glShadeModel(GL_SMOOTH);
  glLineWidth(static_cast<GLfloat>(0.8 * ScreenMetrics().PixelsPerInch / 96.0 * PixelRatio()));
  // The offset moves only the filled planes, not the grid lines. The factor of -2 draws a slanted
  // plane nearer to the viewer, in proportion to its depth slope.
  glPolygonOffset(-2.0f, 1.0f);

  T3DCoordinate min = FCamera.BoxMin(), max = FCamera.BoxMax();
  AxisExtents(min, max);
  auto positions = [&](int Axis) {
    std::vector<double> values;
    const TAxisValuesEvent& event = Axis == 0 ? OnRequestXAxisValues : Axis == 1 ? OnRequestYAxisValues : OnRequestZAxisValues;
    // A handler's values replace the whole-number grid and are used as they are, even outside the
    // extents.
    if (event) {
      event(*this, values);
      return values;
    }
    const double lo = Axis == 0 ? min.X : Axis == 1 ? min.Y : min.Z, hi = Axis == 0 ? max.X : Axis == 1 ? max.Y : max.Z;
    std::int32_t first = 0, last = 0;
    GridRange(lo, hi, 1.0, first, last);
    for (std::int32_t i = first; i <= last; ++i) values.push_back(i);
    return values;
  };
  auto at = [](int Axis, double V, const T3DCoordinate& Base) {
    T3DCoordinate p = Base;
    (Axis == 0 ? p.X : Axis == 1 ? p.Y : p.Z) = V;
    return p;
  };
  auto component = [](int Axis, const T3DCoordinate& P) { return Axis == 0 ? P.X : Axis == 1 ? P.Y : P.Z; };
  // One plane: Normal is the axis held at 0, U and V the two in the plane.
  auto plane = [&](int Normal, TColor Fill) {
    // The axes follow in a cycle: for Normal = 1 (y = 0), u is 2 (Z) and v is 0 (X).
    const int u = (Normal + 1) % 3, v = (Normal + 2) % 3;
    std::vector<T3DCoordinate> lines;
    T3DCoordinate origin = min;
    origin = at(Normal, 0.0, origin);
    for (int axis : {u, v}) {
      const int other = axis == u ? v : u;
      for (double value : positions(axis)) {
        const T3DCoordinate p = at(axis, value, origin);
        // Each value gives one line across the whole plane: z = 3 in the plane y = 0 runs from
        // (min.X, 0, 3) to (max.X, 0, 3).
        lines.push_back(at(other, component(other, min), p));
        lines.push_back(at(other, component(other, max), p));
      }
    }
    glColor3ub(80, 80, 80);
    DrawArray(GL_LINES, lines);
    // The corners go round the rectangle, c being reached from b; any crossing order would fold
    // the quad.
    const T3DCoordinate a = origin, b = at(u, component(u, max), origin), c = at(v, component(v, max), b),
                        d = at(v, component(v, max), origin);
    // An alpha of 50 out of 255 is about a fifth, which shows as a tint only because blending is
    // on.
    glColor4ub(GetRValue(Fill), GetGValue(Fill), GetBValue(Fill), 50);
    DrawArray(GL_QUADS, {a, b, c, d});
  };
  const TMavaAxisPlanes planes = AxisPlanesOfView(FCamera.View);
  if (planes.Y0) plane(1, MakeColor(43, 213, 81));
  if (planes.X0) plane(0, MakeColor(0, 128, 255));
  if (planes.Z0) plane(2, MakeColor(215, 105, 0));
  // Offsetting stays enabled, now pushing later fills back so that lines on their surface stay in
  // front.
  glPolygonOffset(1.0f, 1.0f);
  SetLighting(lighting);
}

// --- clipping planes --------------------------------------------------------------------

void TMavaOpenGLViewport::SetClippingEnabled(bool Value) {
  if (Value == FClippingEnabled) {
    Invalidate();
    return;
  }
  FClippingEnabled = Value;
  if (Value) {
    // Planes that were set before keep their place.
    FClipping.SetDefaultsForUnset(FCamera.BoxMin(), FCamera.BoxMax());
  } else if (context() != nullptr) {
    // This can be called outside a frame, so the context has to be made current before GL calls.
    // Without a context there is nothing to switch off.
    makeCurrent();
    DisableClipPlanes();
    doneCurrent();
  }
  RefreshPanel();
  if (OnRequestExtents) {
    ZoomExtents(true);
  } else {
    Invalidate();
  }
}

// Replaces the whole set but does not switch clipping on or off.
void TMavaOpenGLViewport::SetClippingPlanes(const TMavaClippingPlanes& Planes) {
  FClipping = Planes;
  Invalidate();
}

T3DPlane TMavaOpenGLViewport::GetClippingPlane(int Index) const {
  // An index out of range gives a plane with default values instead of reading past the array.
  if (Index < 0 || Index >= TMavaClippingPlanes::Count) return {};
  return FClipping.Planes[static_cast<std::size_t>(Index)];
}

TMavaClipBox TMavaOpenGLViewport::GetClippingBox() const {
  const TMavaClippingBox b = FClipping.Box(FCamera.BoxMin(), FCamera.BoxMax(), FClippingEnabled);
  return {b.Valid, b.Min, b.Max};
}

void TMavaOpenGLViewport::LimitBoxToClippingPlanes(T3DCoordinate& Min, T3DCoordinate& Max) const {
  if (FClippingEnabled) FClipping.LimitBox(Min, Max);
}

// GL transforms each equation by the modelview matrix of this moment, so the scene's view must
// already be loaded. It keeps points where A*x + B*y + C*z + D is at least 0: with A = -1 and D =
// 5, x = 3 gives 2 and stays, x = 6 gives -1 and is cut.
void TMavaOpenGLViewport::EnableClipPlanes() {
  for (int i = 0; i < TMavaClippingPlanes::Count; ++i) {
    const T3DPlane& p = FClipping.Planes[static_cast<std::size_t>(i)];
    const GLdouble equation[4] = {p.A, p.B, p.C, p.D};
    glClipPlane(static_cast<GLenum>(GL_CLIP_PLANE0 + i), equation);
    if (FClipping.IsSet(i))
      glEnable(static_cast<GLenum>(GL_CLIP_PLANE0 + i));
    else
      glDisable(static_cast<GLenum>(GL_CLIP_PLANE0 + i));
  }
}

void TMavaOpenGLViewport::DisableClipPlanes() {
  for (int i = 0; i < TMavaClippingPlanes::Count; ++i) glDisable(static_cast<GLenum>(GL_CLIP_PLANE0 + i));
}

void TMavaOpenGLViewport::DrawClippingPlanes() {
  // The outlines lie on the planes themselves and would be cut by them. The planes stay off
  // afterwards, so clipped geometry has to be drawn before this.
  DisableClipPlanes();
  const bool lighting = FLightingOn;
  SetLighting(false);
  glColor3ub(0, 255, 0);
  SetLineWidth(2.0f);
  // Must be read before SetLineStyle, which overwrites the field.
  const TMavaPenStyle style = FLineStyle;
  SetLineStyle(FpDotSmall);
  for (int i = 0; i < TMavaClippingPlanes::Count; ++i) {
    std::array<T3DCoordinate, 4> corners;
    if (!FClipping.IsSet(i) || !FClipping.Outline(i, corners)) continue;
    DrawArray(GL_LINE_LOOP, {corners.begin(), corners.end()});
  }
  SetLineStyle(style);
  // Integer arithmetic: 96 pixels per inch gives 3, 144 gives 4. The clamp below keeps at least 1
  // and fits the result into a byte.
  const int size = ScreenMetrics().PixelsPerInch * 3 / 96;
  for (const T3DCoordinate& h : FClipping.Handles())
    DrawPoint(h, static_cast<std::uint8_t>(std::clamp(size, 1, 255)), MakeColor(0, 255, 0), true);
  SetLighting(lighting);
}
