// The underwater colour of the example hulls in real OpenGL views (Mesa
// under Xvfb): the colour changes at the pixel row where the design
// waterline projects, on the Wigley hull and on the opaque box barge, and
// in the main window's default windows for a half model shown on its own
// side as well as with both sides.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>

#include "app/MavaExampleModels.h"
#include "app/gui/MavaApplication.h"
#include "app/gui/MavaMainForm.h"
#include "app/gui/MavaViewportWindows.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaEdit.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "support/OpenGLTestApplication.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingFileDialogs.h"
#include "support/TempXdgHome.h"
#include "geometry/MavaSpline.h"
#include "surface/MavaSubdivisionSurface.h"
#include "viewports/gui/MavaOpenGLViewport.h"

namespace {

const testing::Environment* const WaterlineColourGL =
    testing::AddGlobalTestEnvironment(new TOpenGLTestEnvironment<TMavaApplication>);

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

// Down one pixel column of a frame, within Reach rows of the row where the
// waterline projects: the hull's colour (red) gives way to the underwater
// colour (blue) at that row, with no blue above it and no red below it.
void ExpectWaterlineColourChangeAt(const QImage& Frame, int X, int Row, int Reach) {
  const auto Red = [&](int Y) {
    const QRgb P = Frame.pixel(X, Y);
    return qRed(P) > qBlue(P) + 40;
  };
  const auto Blue = [&](int Y) {
    const QRgb P = Frame.pixel(X, Y);
    return qBlue(P) > qRed(P) + 40;
  };
  ASSERT_TRUE(X >= 0 && X < Frame.width() && Row - Reach >= 0 && Row + Reach < Frame.height())
      << "waterline at " << X << "," << Row << " outside the frame";
  int LastRed = -1, FirstBlue = -1;
  for (int Y = Row - Reach; Y <= Row + Reach; ++Y) {
    if (Red(Y) && FirstBlue < 0) LastRed = Y;
    if (Blue(Y) && FirstBlue < 0) FirstBlue = Y;
  }
  ASSERT_GE(LastRed, 0) << "no hull colour above the waterline";
  ASSERT_GE(FirstBlue, 0) << "no underwater colour";
  EXPECT_NEAR(LastRed, Row, 1.5) << "waterline at row " << Row;
  EXPECT_NEAR(FirstBlue, Row, 1.5) << "waterline at row " << Row;
  for (int Y = Row - Reach; Y <= Row + Reach; ++Y)
    if ((Y < Row - 1 && Blue(Y)) || (Y > Row + 1 && Red(Y)))
      ADD_FAILURE() << "row " << Y << " " << std::hex << Frame.pixel(X, Y) << std::dec << ", waterline at row " << Row;
}

// The half-breadth of the drawn hull at station X on the waterline Z: the
// outermost crossing of the station's section with the waterline.
double DrawnHalfBreadthAtTheWaterline(TMavaSubdivisionSurface& Surface, double X, double Z) {
  TFasterList<TMavaSpline> Sections;
  Surface.IntersectWithPlane({1, 0, 0, -X}, false, false, Sections, nullptr);
  double Half = 0.0;
  for (TMavaSpline* C : Sections) {
    for (int I = 0; I + 1 < C->GetNumberOfPoints(); ++I) {
      const T3DCoordinate A = C->GetPoint(I), B = C->GetPoint(I + 1);
      if ((A.Z - Z) * (B.Z - Z) > 0 || A.Z == B.Z) continue;
      Half = std::max(Half, std::abs(A.Y + (B.Y - A.Y) * (Z - A.Z) / (B.Z - A.Z)));
    }
    delete C;
  }
  return Half;
}

// New, imported and older models are half models shown on their own (port)
// side. The default windows look at them from starboard (the profile),
// from ahead (the body plan) and from starboard, ahead and above (the
// perspective): in each the colour changes at the waterline, whether the
// window sees the outside of the half or its inside. The plan looks down
// on the deck and has no waterline row.
TEST(WaterlineColourGL, ChangesAtTheWaterlineInTheDefaultWindowsOnEitherSide) {
  struct THull {
    const char* Name;
    std::function<void(TTavren&)> Build;
    double Middle;  // a station where the side is seen square on
  };
  const THull Hulls[] = {{"Wigley hull", BuildWigleyHull, 20.0},
                         {"box barge", BuildBoxBarge, 15.0},
                         {"hard chine workboat", BuildHardChineWorkboat, 6.0}};
  TTempXdgHome Home;
  QTemporaryDir Dir;
  TDialogRecorder Dialogs;
  TFileDialogRecorder Files;
  for (const THull& H : Hulls)
    for (const TMavaModelView Sides : {TMavaModelView::MvPort, TMavaModelView::MvBoth}) {
      const bool Both = Sides == TMavaModelView::MvBoth;
      SCOPED_TRACE(std::string(H.Name) + (Both ? ", both sides" : ", one side"));
      // The model as a file without a window layout, so that it opens in
      // the default windows.
      const std::string File = Dir.filePath(QString("%1_%2.ovm").arg(H.Name).arg(int(Sides))).toStdString();
      {
        auto M = TTavren::Create();
        H.Build(*M);
        M->Display->SetModelView(Sides);
        M->ProjectSettings->SetShadeUnderwater(true);
        M->ProjectSettings->SetUnderwaterColor(0xFF0000);  // blue (colours are 0xBBGGRR)
        M->Surface->ActiveLayer->SetColor(0x0000FF);        // red
        M->Display->SetShowControlNet(false);
        M->Display->SetShowGrid(false);
        Files.Accept(File);
        ASSERT_TRUE(M->Edit->SaveFileAs());
      }
      TMainFormOptions Options;
      Options.ReadPreferences = false;
      TMainForm F(Options);
      F.resize(1000, 700);
      F.show();
      ASSERT_TRUE(WaitFor([&] { return F.FormShown(); }));
      ASSERT_TRUE(F.OpenModel(File));
      QCoreApplication::sendPostedEvents();
      ASSERT_TRUE(WaitFor([&] {
        if (F.Windows().FitPending() || !F.Model().DrawingPrepared()) return false;
        for (int k = 0; k < F.Windows().Count(); ++k)
          if (!F.Windows().Viewport(k) || !F.Windows().Viewport(k)->isValid()) return false;
        return true;
      }));
      ASSERT_EQ(F.Windows().Count(), 4);
      const double Draft = F.Model().ProjectSettings->Draft();
      const double Half = DrawnHalfBreadthAtTheWaterline(*F.Model().Surface, H.Middle, Draft);
      ASSERT_GT(Half, 0.0);
      int Checked = 0;
      for (int k = 0; k < F.Windows().Count(); ++k) {
        TMavaOpenGLViewport& V = *F.Windows().Viewport(k);
        const TMavaView View = V.Settings().View;
        T3DCoordinate OnWaterline;
        if (View == VRight || View == VLeft)
          OnWaterline = {H.Middle, 0.0, Draft};
        else if (View == VFront)
          OnWaterline = {H.Middle, Half / 2, Draft};
        else if (View == VPerspective)
          // The side nearer the eye: the starboard one when it is drawn.
          OnWaterline = {H.Middle, Both ? -Half : Half, Draft};
        else
          continue;
        SCOPED_TRACE(View == VPerspective ? "perspective" : View == VFront ? "body plan" : "profile");
        const QImage Frame = V.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        if (qEnvironmentVariableIsSet("ORLAVO_SAVE_FRAMES"))
          Frame.save(QString("/tmp/waterline_%1_%2_%3.png").arg(H.Name).arg(int(Sides)).arg(int(View)));
        const double Ratio = Frame.width() / double(V.width());
        const T3DCoordinate W = V.Project(OnWaterline);
        // In the perspective the waterline runs aslant: its row at the
        // middle of the pixel column looked down, from the waterline's
        // slope about the projected point (the side is nearly straight
        // there).
        const T3DCoordinate Aft = V.Project({OnWaterline.X - 0.5, OnWaterline.Y, Draft}),
                            Fore = V.Project({OnWaterline.X + 0.5, OnWaterline.Y, Draft});
        const double Slope = Fore.X != Aft.X ? (Fore.Y - Aft.Y) / (Fore.X - Aft.X) : 0.0;
        const int X = int(W.X * Ratio);
        const double RowThere = (W.Y + Slope * ((X + 0.5) / Ratio - W.X)) * Ratio;
        // Rows to look through: a third of the way to the deck or the keel.
        const T3DCoordinate Up = V.Project({OnWaterline.X, OnWaterline.Y, Draft + 1.0});
        const int Reach = std::clamp(int(std::abs(Up.Y - W.Y) * Ratio * std::min(Draft, 1.0) / 3), 3, 12);
        ExpectWaterlineColourChangeAt(Frame, X, int(std::lround(RowThere)), Reach);
        ++Checked;
      }
      EXPECT_EQ(Checked, 3);
      F.Model().SetFileChanged(false);
      EXPECT_TRUE(F.close());
    }
  for (const auto& Message : Dialogs.Messages()) ADD_FAILURE() << "unexpected message: " << Message.Text;
}

}  // namespace
