// A box compartment's outline drawn over its body in real OpenGL viewports
// (Mesa under Xvfb), read back as pixels: the selection colour on screen,
// the edge colour and a wider line into a bitmap, red for a box in error,
// mirrored for a box defined on the other side, and the fixed-function
// state as it was.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QApplication>
#include <QImage>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "../tank_fixtures.h"
#include "model/MavaPreferences.h"
#include "model/TavrenUnit.h"
#include "support/OpenGLTestApplication.h"
#include "tanks/MavaBoxCompartment.h"
#include "viewports/gui/MavaOpenGLViewport.h"

// The leak checker's fontconfig hook comes with the other GL tank tests of
// this program.

namespace {

const testing::Environment* const BoxOutlineGLEnvironment =
    testing::AddGlobalTestEnvironment(new TOpenGLTestEnvironment<QApplication>);

struct TBoxOutlineGLState {
  GLfloat LineWidth = 0;
  GLdouble DepthRange[2] = {0, 0};
  GLboolean Lighting = GL_FALSE;
  static TBoxOutlineGLState Read() {
    TBoxOutlineGLState s;
    glGetFloatv(GL_LINE_WIDTH, &s.LineWidth);
    glGetDoublev(GL_DEPTH_RANGE, s.DepthRange);
    s.Lighting = glIsEnabled(GL_LIGHTING);
    return s;
  }
  bool operator==(const TBoxOutlineGLState& O) const {
    return LineWidth == O.LineWidth && DepthRange[0] == O.DepthRange[0] && DepthRange[1] == O.DepthRange[1] &&
           Lighting == O.Lighting;
  }
};

struct TBoxOutlineScene {
  std::unique_ptr<TTavren> Model = HalfOpenBargeModel();
  std::unique_ptr<TMavaTank> Tank = TTavrenBase::Create<TMavaTank>(Model.get());
  TMavaTankBoxCompartment* Box = nullptr;
  TBoxOutlineScene(const char* In, const char* Out) {
    Model->TankList->Display[2] = false;  // opaque bodies
    Model->Preferences->SelectColor = MakeColor(0, 200, 0);
    Model->Preferences->EdgeColor = MakeColor(0, 0, 220);
    Tank->Color = MakeColor(150, 150, 150);
    Box = static_cast<TMavaTankBoxCompartment*>(
        Tank->AddCompartment(TTavrenBase::Create<TMavaTankBoxCompartment>(Model.get())));
    const std::string texts[6] = {"10", "30", In, Out, "1", "5"};
    const int fields[6] = {MavaBoxExpressions::Aft, MavaBoxExpressions::Forward, 2, 4, 3, 7};
    for (int i = 0; i < 6; ++i) Box->SetExpression(fields[i], texts[i]);
    Box->Side = MavaTanks::SidePort;
  }
};

// A frame of the scene seen from above, the outline drawn with the body;
// the window positions of Points as the frame projected them land in
// Projected, the state around the drawing in Before and After.
QImage BoxOutlineFrame(TBoxOutlineScene& S, bool Bitmap, const std::vector<T3DCoordinate>& Points,
                       std::vector<T3DCoordinate>& Projected, TBoxOutlineGLState& Before, TBoxOutlineGLState& After) {
  TMavaOpenGLViewport V;
  V.resize(400, 400);
  V.SetColor(TColor(0xFFFFFF));
  V.SetViewportMode(VmSmooth);
  V.SetView(VTop);
  V.OnRedraw = [&](TMavaOpenGLViewport& Sender, std::int32_t) {
    Projected.clear();
    for (const T3DCoordinate& P : Points) Projected.push_back(Sender.Project(P));
    Before = TBoxOutlineGLState::Read();
    S.Box->DrawTank(Sender, false, false, true);
    After = TBoxOutlineGLState::Read();
  };
  V.OnRequestExtents = [](TMavaOpenGLViewport&, T3DCoordinate& Min, T3DCoordinate& Max) {
    Min = {5, -8, 0};
    Max = {35, 8, 10};
  };
  V.SetWallpaperMode(WmSolid);
  V.ZoomExtents(true);
  V.show();
  QCoreApplication::processEvents();
  if (Bitmap) return V.RenderToBitmap(400, 400, TColor(0xFFFFFF)).convertToFormat(QImage::Format_RGB32);
  const QImage I = V.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  // The screen frame may hold more pixels than the widget has points.
  const double ratio = I.width() / static_cast<double>(V.width());
  for (T3DCoordinate& P : Projected) P = {P.X * ratio, P.Y * ratio, P.Z};
  return I;
}

// The pixels within Radius of a window position that pass Test.
int BoxOutlinePixels(const QImage& I, const T3DCoordinate& W, int Radius, const std::function<bool(QRgb)>& Test) {
  const int cx = static_cast<int>(std::lround(W.X)), cy = static_cast<int>(std::lround(W.Y));
  int n = 0;
  for (int y = cy - Radius; y <= cy + Radius; ++y)
    for (int x = cx - Radius; x <= cx + Radius; ++x) n += I.valid(x, y) && Test(I.pixel(x, y));
  return n;
}

bool BoxOutlineGreen(QRgb P) { return qGreen(P) > 90 && 3 * qRed(P) < qGreen(P) && 3 * qBlue(P) < qGreen(P); }
bool BoxOutlineBlue(QRgb P) { return qBlue(P) > 90 && 3 * qRed(P) < qBlue(P) && 3 * qGreen(P) < qBlue(P); }
bool BoxOutlineRed(QRgb P) { return qRed(P) > 90 && 3 * qGreen(P) < qRed(P) && 3 * qBlue(P) < qRed(P); }
bool BoxOutlineWhite(QRgb P) { return qRed(P) > 245 && qGreen(P) > 245 && qBlue(P) > 245; }

}  // namespace

TEST(BoxOutlineGL, EdgesOverTheBodyMirroredAndRedInError) {
  struct TCase {
    const char* What;
    const char* In;
    const char* Out;
    bool Advanced;
    std::function<bool(QRgb)> Edge;
  } cases[] = {
      {"on its own side", "2", "6", false, BoxOutlineGreen},
      {"defined on the other side", "-6", "-2", false, BoxOutlineGreen},
      {"out of plane", "2", "6", true, BoxOutlineRed},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TBoxOutlineScene S(c.In, c.Out);
    if (c.Advanced) {
      S.Box->SetKind(MavaTanks::KindAdvancedBox);
      S.Box->SetExpression(17, "5.5");  // one top corner half a metre higher
    }
    // The top's outer edge, its inner edge, the body between (away from the
    // handles and their labels) and the mirror image of the outer edge.
    const std::vector<T3DCoordinate> points = {{20, 6, 5}, {20, 2, 5}, {16, 3.2, 5}, {20, -6, 5}};
    std::vector<T3DCoordinate> w;
    TBoxOutlineGLState before, after;
    const QImage I = BoxOutlineFrame(S, false, points, w, before, after);
    if (qEnvironmentVariableIsSet("ORLAVO_SAVE_FRAMES")) I.save(QString("/tmp/box_outline_%1.png").arg(c.Advanced));
    ASSERT_EQ(w.size(), 4u);
    EXPECT_GT(BoxOutlinePixels(I, w[0], 2, c.Edge), 0);
    EXPECT_GT(BoxOutlinePixels(I, w[1], 2, c.Edge), 0);
    // The body is grey where it is (a box in error has none), and nothing
    // shows on the other side.
    if (c.Advanced)
      EXPECT_EQ(BoxOutlinePixels(I, w[2], 1, BoxOutlineWhite), 9);
    else
      EXPECT_EQ(BoxOutlinePixels(I, w[2], 1, [](QRgb P) { return BoxOutlineGreen(P) || BoxOutlineWhite(P); }), 0);
    EXPECT_EQ(BoxOutlinePixels(I, w[3], 2, BoxOutlineWhite), 25);
    EXPECT_TRUE(before == after);
  }
}

TEST(BoxOutlineGL, IntoABitmapInTheEdgeColourAndWider) {
  const std::vector<T3DCoordinate> points = {{20, 6, 5}};
  int widths[2] = {0, 0};
  for (bool bitmap : {false, true}) {
    SCOPED_TRACE(bitmap);
    TBoxOutlineScene S("2", "6");
    std::vector<T3DCoordinate> w;
    TBoxOutlineGLState before, after;
    const QImage I = BoxOutlineFrame(S, bitmap, points, w, before, after);
    ASSERT_EQ(w.size(), 1u);
    const auto edge = bitmap ? BoxOutlineBlue : BoxOutlineGreen;
    const auto other = bitmap ? BoxOutlineGreen : BoxOutlineBlue;
    EXPECT_GT(BoxOutlinePixels(I, w[0], 2, edge), 0);
    EXPECT_EQ(BoxOutlinePixels(I, w[0], 4, other), 0);
    // Pixels of the line across it: the edge runs along x in this view.
    for (int dy = -5; dy <= 5; ++dy)
      widths[bitmap] += BoxOutlinePixels(I, {w[0].X, w[0].Y + dy, 0}, 0, edge);
    EXPECT_TRUE(before == after);
  }
  EXPECT_GT(widths[1], widths[0]);
}
