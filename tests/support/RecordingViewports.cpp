/*
 * Stands in for a 2D canvas and an OpenGL view: drawing calls and setters append a TViewportCall
 * to Calls, which CallsOf and Ops then query. Pixels, 3D points, numbers and text go to separate
 * fields of the entry, and the numbers keep a fixed order per operation that assertions can rely
 * on. Some setters also update a public field, so a test can check the present state as well as
 * the history. Projection and picking go through TFakeProjection and leave the log alone.
 */
#include "support/RecordingViewports.h"

#include <cmath>

namespace {
double Dot(const T3DCoordinate& A, const T3DCoordinate& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }

// Pixels, Points and Text stay empty for the caller to fill. Callers cast integers and flags to
// double because brace initialisation rejects a narrowing conversion.
TViewportCall Call(std::string Op, std::vector<double> Values = {}) {
  TViewportCall c;
  c.Op = std::move(Op);
  c.Values = std::move(Values);
  return c;
}

// Returns copies, so the result stays valid while Calls grows; no exact match gives an empty
// vector.
std::vector<TViewportCall> Filter(const std::vector<TViewportCall>& Calls, const std::string& Name) {
  std::vector<TViewportCall> out;
  for (const TViewportCall& c : Calls)
    if (c.Op == Name) out.push_back(c);
  return out;
}
}  // namespace

// With the defaults, P = (2, 3, 10) gives x = 100 + 10 * 2 = 120, y = 100 + 10 * -3 = 70 and depth
// = 0.5 + 0.01 * -10 = 0.4.
T3DCoordinate TFakeProjection::Window(const T3DCoordinate& P) const {
  return {OriginX + Scale * Dot(P, U), OriginY + Scale * Dot(P, V), DepthBase + DepthScale * Dot(P, W)};
}

// Undoes Window: offsets and scales are removed first, then a, b and c weight the axes. Window
// point (120, 70) at depth 0.4 gives a = 2, b = -3, c = -10 and so (2, 3, 10). Scale and
// DepthScale must not be zero.
T3DCoordinate TFakeProjection::Model(double X, double Y, double Depth) const {
  const double a = (X - OriginX) / Scale, b = (Y - OriginY) / Scale, c = (Depth - DepthBase) / DepthScale;
  return {a * U.X + b * V.X + c * W.X, a * U.Y + b * V.Y + c * W.Y, a * U.Z + b * V.Z + c * W.Z};
}

// Drops the depth. nearbyint follows the current rounding mode, by default nearest with ties to
// even, so 102.5 becomes 102 and 107.5 becomes 108.
TMavaIntPoint TRecordingViewport::Project(const T3DCoordinate& P) const {
  const T3DCoordinate w = Projection.Window(P);
  return {static_cast<std::int32_t>(std::nearbyint(w.X)), static_cast<std::int32_t>(std::nearbyint(w.Y))};
}

void TRecordingViewport::SetPenColor(TColor Color) {
  PenColor = Color;
  Calls.push_back(Call("SetPenColor", {double(Color)}));
}
void TRecordingViewport::SetPenStyle(TPenStyle Style) {
  PenStyle = Style;
  Calls.push_back(Call("SetPenStyle", {double(Style)}));
}
void TRecordingViewport::SetPenWidth(std::int32_t W) {
  PenWidth = W;
  Calls.push_back(Call("SetPenWidth", {double(W)}));
}
void TRecordingViewport::SetBrushColor(TColor Color) {
  BrushColor = Color;
  Calls.push_back(Call("SetBrushColor", {double(Color)}));
}
void TRecordingViewport::SetBrushStyle(TBrushStyle Style) {
  BrushStyle = Style;
  Calls.push_back(Call("SetBrushStyle", {double(Style)}));
}
void TRecordingViewport::SetFontName(const std::string& Name) {
  FontName = Name;
  TViewportCall c = Call("SetFontName");
  c.Text = Name;
  Calls.push_back(c);
}
void TRecordingViewport::SetFontSize(std::int32_t Points) {
  FontSize = Points;
  Calls.push_back(Call("SetFontSize", {double(Points)}));
}
void TRecordingViewport::SetFontColor(TColor Color) {
  FontColor = Color;
  Calls.push_back(Call("SetFontColor", {double(Color)}));
}
// The corners are kept as passed, neither ordered nor clipped. Pen and brush are not in the entry;
// a test finds them in the setters logged before it.
void TRecordingViewport::Rectangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2) {
  TViewportCall c = Call("Rectangle");
  c.Pixels = {{X1, Y1}, {X2, Y2}};
  Calls.push_back(c);
}
void TRecordingViewport::TextOut(std::int32_t X, std::int32_t Y, const std::string& Text) {
  TViewportCall c = Call("TextOut");
  c.Pixels = {{X, Y}};
  c.Text = Text;
  Calls.push_back(c);
}
// The pen's colour and width at this moment go into the entry, so later setters do not alter it;
// the points are copied since a span does not own them.
void TRecordingViewport::Polyline(std::span<const TMavaIntPoint> Points) {
  TViewportCall c = Call("Polyline", {double(PenColor), double(PenWidth)});
  c.Pixels.assign(Points.begin(), Points.end());
  Calls.push_back(c);
}
// Takes its own width and colour: the pen fields are neither read nor changed.
void TRecordingViewport::DrawLine2D(const TMavaIntPoint& P1, const TMavaIntPoint& P2, std::int32_t W, std::uint8_t R,
                                    std::uint8_t G, std::uint8_t B, std::uint8_t Alpha) {
  TViewportCall c = Call("DrawLine2D", {double(W), double(R), double(G), double(B), double(Alpha)});
  c.Pixels = {P1, P2};
  Calls.push_back(c);
}
void TRecordingViewport::DrawPolyline2D(std::span<const TMavaIntPoint> Points, std::int32_t W, std::uint8_t R,
                                        std::uint8_t G, std::uint8_t B, std::uint8_t Alpha) {
  TViewportCall c = Call("DrawPolyline2D", {double(W), double(R), double(G), double(B), double(Alpha)});
  c.Pixels.assign(Points.begin(), Points.end());
  Calls.push_back(c);
}
std::vector<TViewportCall> TRecordingViewport::CallsOf(const std::string& Name) const { return Filter(Calls, Name); }

// The ray runs from depth 0 to depth 1 through the pixel; with the default projection, pixel (120,
// 70) gives Near (2, 3, 50) and Far (2, 3, -50).
void TRecordingOpenGLViewport::PickRay(std::int32_t X, std::int32_t Y, T3DCoordinate& Near, T3DCoordinate& Far) const {
  Near = Projection.Model(X, Y, 0.0);
  Far = Projection.Model(X, Y, 1.0);
}
// GetLighting returns this field, so code that saves and restores the state sees its own change.
void TRecordingOpenGLViewport::SetLighting(bool On) {
  Calls.push_back(Call("SetLighting", {double(On)}));
  Lighting = On;
}
void TRecordingOpenGLViewport::DrawPoint(const T3DCoordinate& P, std::uint8_t Size, TColor Colour, bool Halo) {
  TViewportCall c = Call("DrawPoint", {double(Size), double(Colour), double(Halo)});
  c.Points = {P};
  Calls.push_back(c);
}
void TRecordingOpenGLViewport::SetColor(std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t Alpha) {
  Calls.push_back(Call("SetColor", {double(R), double(G), double(B), double(Alpha)}));
}
void TRecordingOpenGLViewport::SetLineWidth(float W) { Calls.push_back(Call("SetLineWidth", {double(W)})); }
void TRecordingOpenGLViewport::SetDepthMask(bool Write) { Calls.push_back(Call("SetDepthMask", {double(Write)})); }
void TRecordingOpenGLViewport::SetPolygonFill(bool Fill) { Calls.push_back(Call("SetPolygonFill", {double(Fill)})); }
void TRecordingOpenGLViewport::SetTextureGeneration(bool On) {
  Calls.push_back(Call("SetTextureGeneration", {double(On)}));
}
void TRecordingOpenGLViewport::SetPointSmooth(bool On) { Calls.push_back(Call("SetPointSmooth", {double(On)})); }
// Op becomes the primitive's name, not DrawPrimitive, so tests filter on "LineStrip" and the like.
// names is indexed by Kind and must follow the order of TMavaGLPrimitive.
void TRecordingOpenGLViewport::DrawPrimitive(TMavaGLPrimitive Kind, std::span<const T3DCoordinate> Points) {
  static const char* const names[] = {"Points", "Lines", "LineStrip", "QuadStrip"};
  TViewportCall c = Call(names[Kind]);
  c.Points.assign(Points.begin(), Points.end());
  Calls.push_back(c);
}
void TRecordingOpenGLViewport::SetPolygonOffset(float Factor, float Units) {
  Calls.push_back(Call("SetPolygonOffset", {double(Factor), double(Units)}));
}
void TRecordingOpenGLViewport::DrawFill(TMavaGLFillPrimitive Kind, std::span<const TMavaOpenGLVertex> Vertices) {
  static const char* const names[] = {"Triangles", "TriangleStrip", "TriangleFan"};
  TViewportCall c = Call(names[Kind]);
  for (const TMavaOpenGLVertex& v : Vertices) {
    c.Points.push_back(v.GetPosition());
    // Normals are flattened three per vertex: that of vertex i starts at Values[3 * i], so vertex
    // 2 has Values[6] to Values[8].
    c.Values.insert(c.Values.end(), {v.Normal[0], v.Normal[1], v.Normal[2]});
  }
  Calls.push_back(c);
}
// Indices are only counted, so Points lists the vertices in buffer order and does not show how the
// quads connect them.
void TRecordingOpenGLViewport::DrawQuadMesh(const TMavaOpenGLVertices& Vertices,
                                            std::span<const std::uint16_t> Indices) {
  TViewportCall c = Call("DrawQuadMesh", {double(Vertices.size()), double(Indices.size())});
  for (const TMavaOpenGLVertex& v : Vertices) c.Points.push_back(v.GetPosition());
  Calls.push_back(c);
}
void TRecordingOpenGLViewport::SetTexture2D(bool On) { Calls.push_back(Call("SetTexture2D", {double(On)})); }
void TRecordingOpenGLViewport::DrawTriangleMesh(const TMavaOpenGLVertices& Vertices,
                                                std::span<const std::uint32_t> Indices) {
  // Points: the corners of each triangle in index order.
  TViewportCall c = Call("DrawTriangleMesh", {double(Vertices.size()), double(Indices.size())});
  // A vertex shared by two triangles appears twice, so Points gets one entry per index; each index
  // must be below Vertices.size().
  for (std::uint32_t i : Indices) c.Points.push_back(Vertices[i].GetPosition());
  Calls.push_back(c);
}
void TRecordingOpenGLViewport::SetColorMaterial(TMavaGLFaceSide Side) {
  Calls.push_back(Call("SetColorMaterial", {double(Side)}));
}
// Leaves Projection alone, so Project, PickRay and UnProject give the same results whatever range
// is set.
void TRecordingOpenGLViewport::SetDepthRange(double Near, double Far) {
  Calls.push_back(Call("SetDepthRange", {Near, Far}));
}
void TRecordingOpenGLViewport::DrawColoredTriangles(std::span<const TMavaOpenGLVertex> Vertices,
                                                    std::span<const std::uint32_t> Colours) {
  TViewportCall c = Call("ColoredTriangles");
  for (const TMavaOpenGLVertex& v : Vertices) c.Points.push_back(v.GetPosition());
  // A double holds any 32-bit value exactly, so a colour can be cast back without loss.
  for (std::uint32_t colour : Colours) c.Values.push_back(double(colour));
  Calls.push_back(c);
}
std::vector<TViewportCall> TRecordingOpenGLViewport::CallsOf(const std::string& Name) const {
  return Filter(Calls, Name);
}
std::vector<std::string> TRecordingOpenGLViewport::Ops() const {
  std::vector<std::string> ops;
  for (const TViewportCall& c : Calls) ops.push_back(c.Op);
  return ops;
}

void TRecordingOpenGLViewport::DrawText(const T3DCoordinate& P, const std::string& Text, std::uint8_t Alignment) {
  TViewportCall c = Call("DrawText", {double(Alignment)});
  c.Points = {P};
  c.Text = Text;
  Calls.push_back(c);
}
void TRecordingOpenGLViewport::DrawTextW(const T3DCoordinate& P, const std::string& Text, std::uint8_t Alignment) {
  TViewportCall c = Call("DrawTextW", {double(Alignment)});
  c.Points = {P};
  c.Text = Text;
  Calls.push_back(c);
}
void TRecordingOpenGLViewport::DrawCentreOfGravity(const T3DCoordinate& P, const std::string& Label,
                                                   TColor LabelColour, double Size, std::int32_t FontBase, bool Force,
                                                   std::int64_t Colour) {
  TViewportCall c = Call("DrawCentreOfGravity",
                         {double(LabelColour), Size, double(FontBase), double(Force), double(Colour)});
  c.Points = {P};
  c.Text = Label;
  Calls.push_back(c);
}
void TRecordingOpenGLViewport::DrawSphere(const T3DCoordinate& P, double Radius, std::int32_t Slices) {
  TViewportCall c = Call("DrawSphere", {Radius, double(Slices)});
  c.Points = {P};
  Calls.push_back(c);
}

void TRecordingOpenGLViewport::SetLineStyle(TMavaPenStyle Style) {
  Calls.push_back(Call("SetLineStyle", {double(Style)}));
}
void TRecordingOpenGLViewport::SetCapability(TMavaGLCapability Capability, bool On) {
  // GetCapability reads the same array, so a switch set here is seen by later queries. Capability
  // is the index and must be 0, 1 or 2.
  Capabilities[Capability] = On;
  Calls.push_back(Call("SetCapability", {double(Capability), double(On)}));
}
void TRecordingOpenGLViewport::SetFrontFaceCounterClockwise() { Calls.push_back(Call("SetFrontFaceCounterClockwise")); }
void TRecordingOpenGLViewport::SetPointSize(float Size) { Calls.push_back(Call("SetPointSize", {double(Size)})); }
