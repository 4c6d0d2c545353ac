// Compartments drawn into real OpenGL viewports (Mesa under Xvfb): a closed
// body shaded in its tank's colour, an open one in a wire-frame view with its
// open edges in magenta over the red body, an overflow's rings in the
// spilling colour or black, the OpenGL state read back after each drawing,
// the property report's picture rendered offscreen, and sounding devices:
// a pipe as a line in its colour (the selection colour when highlighted)
// and a sensor as a lit sphere.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QApplication>
#include <QImage>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <regex>

#include "../tank_fixtures.h"
#include "model/MavaPreferences.h"
#include "model/TavrenStandIns.h"
#include "model/TavrenUnit.h"
#include "model/gui/TavrenPictureViewport.h"
#include "reports/MavaReportWriter.h"
#include "support/OpenGLTestApplication.h"
#include "viewports/gui/MavaOpenGLViewport.h"

// fontconfig keeps its configuration until process exit, which the leak
// checker reports once a label has been drawn. Weak, so that other test
// files may carry the same hook.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

const testing::Environment* const TankGLEnvironment =
    testing::AddGlobalTestEnvironment(new TOpenGLTestEnvironment<QApplication>);


// The fixed-function state a compartment's drawing may touch.
struct TGLTankState {
  GLfloat LineWidth = 0;
  GLdouble DepthRange[2] = {0, 0};
  GLboolean DepthTest = GL_FALSE, DepthMask = GL_FALSE, Lighting = GL_FALSE;

  static TGLTankState Read() {
    TGLTankState s;
    glGetFloatv(GL_LINE_WIDTH, &s.LineWidth);
    glGetDoublev(GL_DEPTH_RANGE, s.DepthRange);
    s.DepthTest = glIsEnabled(GL_DEPTH_TEST);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &s.DepthMask);
    s.Lighting = glIsEnabled(GL_LIGHTING);
    return s;
  }
};

void ExpectSameGLState(const TGLTankState& Before, const TGLTankState& After) {
  EXPECT_FLOAT_EQ(After.LineWidth, Before.LineWidth);
  EXPECT_DOUBLE_EQ(After.DepthRange[0], Before.DepthRange[0]);
  EXPECT_DOUBLE_EQ(After.DepthRange[1], Before.DepthRange[1]);
  EXPECT_EQ(After.DepthTest, Before.DepthTest);
  EXPECT_EQ(After.DepthMask, Before.DepthMask);
  EXPECT_EQ(After.Lighting, Before.Lighting);
}

// Shows the compartment in V and returns the frame; the state around the
// drawing lands in Before and After.
QImage DrawCompartmentFrame(TMavaOpenGLViewport& V, TMavaTankCompartment& C, TGLTankState& Before,
                            TGLTankState& After) {
  V.OnRedraw = [&](TMavaOpenGLViewport& Sender, std::int32_t) {
    Before = TGLTankState::Read();
    C.DrawGL(Sender, false, false, true, false);
    After = TGLTankState::Read();
  };
  V.OnRequestExtents = [&](TMavaOpenGLViewport&, T3DCoordinate& Min, T3DCoordinate& Max) { C.Extents(Min, Max); };
  V.SetWallpaperMode(WmSolid);
  V.ZoomExtents(true);
  V.show();
  QCoreApplication::processEvents();
  return V.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
}

// Whether a pixel within Radius of the model point's place passes Test.
template <class TTest>
bool PixelNear(const QImage& I, TMavaOpenGLViewport& V, const T3DCoordinate& P, int Radius, TTest Test) {
  const double ratio = I.width() / static_cast<double>(V.width());
  const T3DCoordinate w = V.Project(P);
  const int cx = static_cast<int>(std::lround(w.X * ratio)), cy = static_cast<int>(std::lround(w.Y * ratio));
  for (int y = cy - Radius; y <= cy + Radius; ++y)
    for (int x = cx - Radius; x <= cx + Radius; ++x)
      if (I.valid(x, y) && Test(I.pixel(x, y))) return true;
  return false;
}

// Thin lines are smoothed over two rows of pixels at half strength.
bool IsMagenta(QRgb P) { return qRed(P) > 90 && qBlue(P) > 90 && 3 * qGreen(P) < std::min(qRed(P), qBlue(P)); }
bool IsRed(QRgb P) { return qRed(P) > 90 && 3 * qGreen(P) < qRed(P) && 3 * qBlue(P) < qRed(P); }

TEST(TankDrawGL, ClosedBodyShadedInItsTanksColour) {
  auto M = TTavren::Create();
  M->TankList->Display[2] = false;  // opaque
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  tank->Color = 0x00C000;
  auto box = TTavrenBase::Create<TTestBoxCompartment>(M.get());
  box->Corner2 = {2.0, 1.0, 1.0};
  TMavaTankCompartment* c = tank->AddCompartment(std::move(box));
  TMavaOpenGLViewport V;
  V.resize(200, 200);
  V.SetColor(TColor(0xFFFFFF));
  V.SetViewportMode(VmSmooth);
  V.SetView(VPerspective);
  TGLTankState before, after;
  const QImage I = DrawCompartmentFrame(V, *c, before, after);
  if (qEnvironmentVariableIsSet("ORLAVO_SAVE_FRAMES")) I.save("/tmp/tank_shaded.png");
  EXPECT_TRUE(PixelNear(I, V, {1.0, 0.5, 1.0}, 2, [](QRgb P) {
    return qGreen(P) > 60 && qGreen(P) > 2 * qRed(P) && qGreen(P) > 2 * qBlue(P);
  }));
  EXPECT_EQ(I.pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
  ExpectSameGLState(before, after);
}

TEST(TankDrawGL, OpenBodyInWireFrameWithMagentaOpenEdges) {
  auto M = TTavren::Create();
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  tank->Color = 0x00C000;
  TMavaTankCompartment* c = tank->AddCompartment(TTavrenBase::Create<TTestOpenBoxCompartment>(M.get()));
  TMavaOpenGLViewport V;
  V.resize(240, 240);
  V.SetColor(TColor(0x000000));
  V.SetViewportMode(VmWireFrame);
  V.SetView(VLeft);  // x across, z up: the open rim is the top line
  TGLTankState before, after;
  const QImage I = DrawCompartmentFrame(V, *c, before, after);
  if (qEnvironmentVariableIsSet("ORLAVO_SAVE_FRAMES")) I.save("/tmp/tank_open.png");
  EXPECT_TRUE(PixelNear(I, V, {1.0, 0.5, 1.0}, 2, IsMagenta));
  EXPECT_FALSE(PixelNear(I, V, {1.0, 0.5, 1.0}, 2, IsRed));
  EXPECT_TRUE(PixelNear(I, V, {1.0, 0.5, 0.0}, 2, IsRed));
  EXPECT_FALSE(PixelNear(I, V, {1.0, 0.5, 0.0}, 2, IsMagenta));
  ExpectSameGLState(before, after);
}

TEST(TankDrawGL, OverflowRingsInTheSpillingColourOnlyWhereTheLevelStands) {
  auto M = TTavren::Create();
  M->Preferences->SpillingEdgeColor = MakeColor(0, 200, 0);
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  TMavaTankOverflow* o = tank->AddOverflow();
  o->LowerHeight = 1.0;
  o->UpperHeight = 3.0;
  o->Outline = {{0, 0}, {4, 0}, {4, 2}, {0, 2}};
  o->SetLevel(3.0);
  auto IsSpilling = [](QRgb P) { return qGreen(P) > 90 && 3 * qRed(P) < qGreen(P) && 3 * qBlue(P) < qGreen(P); };
  // A thin black line is smoothed to grey.
  auto IsDark = [](QRgb P) {
    return qGreen(P) < 170 && qRed(P) < 170 && qBlue(P) < 170 && std::abs(qGreen(P) - qRed(P)) < 30;
  };
  for (bool ShowLevel : {true, false}) {
    SCOPED_TRACE(ShowLevel);
    TMavaOpenGLViewport V;
    V.resize(240, 240);
    V.SetColor(TColor(0xFFFFFF));
    V.SetViewportMode(VmWireFrame);
    V.SetView(VTop);  // the upper ring in front of the lower one
    TGLTankState before, after;
    V.OnRedraw = [&](TMavaOpenGLViewport& Sender, std::int32_t) {
      before = TGLTankState::Read();
      o->Draw(Sender, ShowLevel);
      after = TGLTankState::Read();
    };
    V.OnRequestExtents = [&](TMavaOpenGLViewport&, T3DCoordinate& Min, T3DCoordinate& Max) { o->Extents(Min, Max); };
    V.SetWallpaperMode(WmSolid);
    V.ZoomExtents(true);
    V.show();
    QCoreApplication::processEvents();
    const QImage I = V.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    if (qEnvironmentVariableIsSet("ORLAVO_SAVE_FRAMES"))
      I.save(ShowLevel ? "/tmp/overflow_level.png" : "/tmp/overflow.png");
    // The middle of the long side at the top: green where the level stands
    // at the upper height, black without the level.
    EXPECT_EQ(PixelNear(I, V, {2.0, 0.0, 3.0}, 2, IsSpilling), ShowLevel);
    EXPECT_EQ(PixelNear(I, V, {2.0, 0.0, 3.0}, 2, IsDark), !ShowLevel);
    EXPECT_EQ(I.pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
    ExpectSameGLState(before, after);
  }
}

TEST(TankDrawGL, PropertyReportPictureCroppedAndPlaced) {
  InstallPictureService();
  auto M = TTavren::Create();
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  tank->Color = 0x00C000;
  auto box = TTavrenBase::Create<TTestBoxCompartment>(M.get());
  box->Corner2 = {4.0, 1.0, 1.0};
  TMavaTankCompartment* c = tank->AddCompartment(std::move(box));
  M->TankList->Display[2] = false;
  std::unique_ptr<IMavaPictureViewport> V = PictureService()->CreatePictureViewport();
  ASSERT_TRUE(V);
  V->Setup(VPerspective, VmSmooth, 0xFFFFFF, -70.0, 30.0);
  TReportPictures pictures;
  TReportLines lines;
  c->PropertyReport(pictures, V.get(), lines);
  ASSERT_EQ(pictures.Count(), 1);
  // A long box: wider than high, placed 158 wide.
  const std::string text = lines.Text();
  EXPECT_TRUE(std::regex_search(text, std::regex("<img[^>]*width=\"158\"")));
  std::unique_ptr<TReportGraphic> graphic = LoadReportImage(pictures.Items(0), ".bmp");
  ASSERT_TRUE(graphic);
  const QImage picture = static_cast<TBitmapGraphic&>(*graphic).Bitmap.Image.convertToFormat(QImage::Format_RGB32);
  if (qEnvironmentVariableIsSet("ORLAVO_SAVE_FRAMES")) picture.save("/tmp/tank_report.png");
  ASSERT_FALSE(picture.isNull());
  EXPECT_LE(picture.width(), 475);
  EXPECT_LE(picture.height(), 365);
  EXPECT_GT(picture.width(), picture.height());
  // Cropped: something other than white reaches each border.
  auto notWhite = [](QRgb P) { return (P & 0xFFFFFF) != 0xFFFFFFu; };
  bool left = false, right = false, top = false, bottom = false;
  for (int y = 0; y < picture.height(); ++y) {
    left |= notWhite(picture.pixel(0, y));
    right |= notWhite(picture.pixel(picture.width() - 1, y));
  }
  for (int x = 0; x < picture.width(); ++x) {
    top |= notWhite(picture.pixel(x, 0));
    bottom |= notWhite(picture.pixel(x, picture.height() - 1));
  }
  EXPECT_TRUE(left && right && top && bottom);
  int green = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb P = picture.pixel(x, y);
      green += qGreen(P) > qRed(P) + 30 && qGreen(P) > qBlue(P) + 30;
    }
  EXPECT_GT(green, picture.width() * picture.height() / 10);
  // The display setting the picture switched on is back as it was.
  EXPECT_FALSE(M->TankList->Display[2]);
}

// Draws the device in V (a side view, x across and z up) and returns the frame.
QImage DrawSoundingDeviceFrame(TMavaOpenGLViewport& V, TMavaSoundingDevice& D, bool Editing, TGLTankState& Before,
                               TGLTankState& After) {
  V.OnRedraw = [&](TMavaOpenGLViewport& Sender, std::int32_t) {
    Before = TGLTankState::Read();
    D.Draw(Sender, Editing);
    After = TGLTankState::Read();
  };
  V.OnRequestExtents = [&](TMavaOpenGLViewport&, T3DCoordinate& Min, T3DCoordinate& Max) {
    Min = {-1.0, -1.0, -0.5};
    Max = {1.0, 1.0, 4.5};
  };
  V.SetWallpaperMode(WmSolid);
  V.ZoomExtents(true);
  V.show();
  QCoreApplication::processEvents();
  return V.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
}

TEST(TankDrawGL, SoundingPipeInItsColourOrTheSelectionColour) {
  auto M = TTavren::Create();
  M->Preferences->ManualSoundingDevices = MakeColor(0, 200, 0);
  M->Preferences->SelectColor = MakeColor(0, 0, 220);
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  TMavaSoundingDevice d(tank.get());
  d.Manual = true;
  d.Points = {{0, 0, 0}, {0, 0, 4}};
  d.Knuckles = {true, true};
  auto IsGreen = [](QRgb P) { return qGreen(P) > 90 && 3 * qRed(P) < qGreen(P) && 3 * qBlue(P) < qGreen(P); };
  auto IsBlue = [](QRgb P) { return qBlue(P) > 90 && 3 * qRed(P) < qBlue(P) && 3 * qGreen(P) < qBlue(P); };
  for (bool Highlighted : {false, true}) {
    SCOPED_TRACE(Highlighted);
    d.Highlighted = Highlighted;
    TMavaOpenGLViewport V;
    V.resize(200, 240);
    V.SetColor(TColor(0xFFFFFF));
    V.SetViewportMode(VmSmooth);
    V.SetView(VLeft);
    TGLTankState before, after;
    const QImage I = DrawSoundingDeviceFrame(V, d, false, before, after);
    if (qEnvironmentVariableIsSet("ORLAVO_SAVE_FRAMES")) I.save(Highlighted ? "/tmp/pipe_selected.png" : "/tmp/pipe.png");
    EXPECT_EQ(PixelNear(I, V, {0, 0, 2}, 2, IsGreen), !Highlighted);
    EXPECT_EQ(PixelNear(I, V, {0, 0, 2}, 2, IsBlue), Highlighted);
    // Nothing beside the pipe.
    EXPECT_EQ(I.pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_FALSE(PixelNear(I, V, {0.6, 0, 2}, 2, [](QRgb P) { return (P & 0xFFFFFF) != 0xFFFFFFu; }));
    ExpectSameGLState(before, after);
  }
}

TEST(TankDrawGL, SensorAsALitMagentaSphere) {
  auto M = TTavren::Create();
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  TMavaSoundingDevice d(tank.get());
  d.Kind = 1;
  d.Name.clear();  // no label beside the sphere
  d.Points = {{0, 0, 2}};
  d.Knuckles = {true};
  TMavaOpenGLViewport V;
  V.resize(200, 240);
  V.SetColor(TColor(0xFFFFFF));
  V.SetViewportMode(VmSmooth);
  V.SetView(VLeft);
  TGLTankState before, after;
  const QImage I = DrawSoundingDeviceFrame(V, d, false, before, after);
  if (qEnvironmentVariableIsSet("ORLAVO_SAVE_FRAMES")) I.save("/tmp/sensor.png");
  EXPECT_TRUE(PixelNear(I, V, {0, 0, 2}, 1, IsMagenta));
  // Radius 0.125: the sphere ends well before 0.3 from its centre.
  EXPECT_FALSE(PixelNear(I, V, {0, 0, 2.3}, 1, IsMagenta));
  EXPECT_FALSE(PixelNear(I, V, {0, 0, 1.7}, 1, IsMagenta));
  ExpectSameGLState(before, after);
}

}  // namespace
