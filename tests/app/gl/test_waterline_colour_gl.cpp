// The underwater colour of the example hulls in a real OpenGL profile view
// (Mesa under Xvfb): the colour changes at the pixel row where the design
// waterline projects, on the Wigley hull and on the opaque box barge.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <functional>

#include "app/MavaExampleModels.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "support/OpenGLTestApplication.h"
#include "support/TempXdgHome.h"
#include "surface/MavaSubdivisionSurface.h"
#include "viewports/gui/MavaOpenGLViewport.h"

namespace {

const testing::Environment* const WaterlineColourGL =
    testing::AddGlobalTestEnvironment(new TOpenGLTestEnvironment<QApplication>);

TEST(WaterlineColourGL, ChangesAtTheWaterlineOnEveryExampleHull) {
  struct TCase {
    const char* Name;
    std::function<void(TTavren&)> Build;
    double Middle;  // a station where the side is seen square on
  };
  const TCase Cases[] = {{"Wigley hull", BuildWigleyHull, 20.0}, {"box barge", BuildBoxBarge, 15.0}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTempXdgHome Home;
    auto M = TTavren::Create();
    C.Build(*M);
    M->ProjectSettings->SetShadeUnderwater(true);
    M->ProjectSettings->SetUnderwaterColor(0xFF0000);  // blue (colours are 0xBBGGRR)
    M->Surface->ActiveLayer->SetColor(0x0000FF);        // red
    M->Display->SetShowControlNet(false);
    M->Display->SetShowGrid(false);
    TMavaOpenGLViewport V;
    V.resize(600, 240);
    V.OnRedraw = [&M](TMavaOpenGLViewport& Sender, std::int32_t) { M->Draw(Sender); };
    V.OnRequestExtents = [&M](TMavaOpenGLViewport&, T3DCoordinate& Min, T3DCoordinate& Max) {
      M->Extents(Min, Max, VLeft);
    };
    V.SetWallpaperMode(WmSolid);
    V.SetColor(0x000000);
    V.SetView(VLeft);
    V.SetViewportMode(VmShade);
    V.ZoomExtents(true);
    V.show();
    QCoreApplication::processEvents();
    const QImage Frame = V.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    if (qEnvironmentVariableIsSet("ORLAVO_SAVE_FRAMES")) Frame.save(QString("/tmp/waterline_%1.png").arg(C.Name));
    const double Ratio = Frame.width() / double(V.width());
    const double Draft = M->ProjectSettings->Draft();
    const T3DCoordinate W = V.Project({C.Middle, 0, Draft});
    const int X = int(W.X * Ratio), Row = int(std::lround(W.Y * Ratio));
    // Down the column: red (the hull's colour) above the waterline, blue
    // (under water) below; the change lies at the waterline's row.
    const auto Red = [&](int Y) {
      const QRgb P = Frame.pixel(X, Y);
      return qRed(P) > qBlue(P) + 40;
    };
    const auto Blue = [&](int Y) {
      const QRgb P = Frame.pixel(X, Y);
      return qBlue(P) > qRed(P) + 40;
    };
    int LastRed = -1, FirstBlue = -1;
    for (int Y = 0; Y < Frame.height(); ++Y) {
      if (Red(Y) && FirstBlue < 0) LastRed = Y;
      if (Blue(Y) && FirstBlue < 0) FirstBlue = Y;
    }
    ASSERT_GE(LastRed, 0) << "no hull colour above the waterline";
    ASSERT_GE(FirstBlue, 0) << "no underwater colour";
    EXPECT_NEAR(LastRed, Row, 1.5) << "waterline at row " << Row;
    EXPECT_NEAR(FirstBlue, Row, 1.5) << "waterline at row " << Row;
    // Wholly blue some rows below it, wholly red some rows above it.
    EXPECT_TRUE(Blue(Row + 4) && Blue(Row + 10)) << std::hex << Frame.pixel(X, Row + 4);
    EXPECT_TRUE(Red(Row - 4)) << std::hex << Frame.pixel(X, Row - 4);
  }
}

}  // namespace
