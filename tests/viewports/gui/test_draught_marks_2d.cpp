// Draught marks in a 2D viewport (offscreen platform): the box barge's body
// plan with a mark's scale read back from the composed picture, red on both
// sides of a symmetric mark, in the centre plane for a mark on one side,
// nothing for an unused mark, and the zoom box that takes the marks in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "model/MavaDraftMarkSection.h"
#include "model/MavaDraftMarkUnit.h"
#include "model/MavaEdit.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "support/OpenGLTestApplication.h"
#include "support/RecordingDialogs.h"
#include "support/TempXdgHome.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"
#include "viewports/gui/MavaViewport.h"
#include "support/TestFolders.h"


namespace {

const testing::Environment* const MarksApp =
    testing::AddGlobalTestEnvironment(new TGuiTestEnvironment<QApplication>);

// The box barge example (30 x 8 x 3 m) in a body-plan viewport that shows
// the model's draught marks and frames the model's box.
struct TMarksScene {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  QTemporaryDir Dir;
  std::unique_ptr<TTavren> Model = TTavren::Create();
  QWidget Host;
  TMavaViewport* View = nullptr;
  TMavaDraughtMark* Mark = nullptr;

  TMarksScene() {
    const QString Copy = Dir.filePath("box_barge.ovm");
    EXPECT_TRUE(QFile::copy(QString(ORLAVO_TEST_SOURCE) + "/../examples/box_barge.ovm", Copy));
    EXPECT_TRUE(Model->Edit->LoadFile(Copy.toStdString(), false, false));
    InstallDraughtMarkDrawing(*Model);
    Mark = Model->ProjectSettings->AddDraughtMark();
    Mark->Name = "Mid";
    Mark->X = 12.0;
    Mark->MinLevel = 0.5;
    Mark->MaxLevel = 2.5;
    Host.resize(400, 300);
    View = new TMavaViewport(&Host);
    View->resize(400, 300);
    View->SetWallpaperMode(WmSolid);
    View->OnRedraw = [this](TMavaViewport& V, std::int32_t) { Model->DrawDraughtMarks(V); };
    View->OnRequestExtents = [this](TMavaViewport&, T3DCoordinate& Min, T3DCoordinate& Max) {
      Model->Extents(Min, Max, VFront);
    };
    View->SetViewType(FvBodyplan);
    Host.show();
    QCoreApplication::processEvents();
  }
  QImage Picture() {
    View->ZoomExtents();
    View->Draw();
    return View->ScreenPicture();
  }
  // Whether the pixel where the model point lies is the mark's red.
  bool RedAt(const QImage& I, const T3DCoordinate& P) const {
    const TMavaIntPoint Pt = View->Project(P);
    const QColor C = I.pixelColor(Pt.X, Pt.Y);
    return C.red() > 200 && C.green() < 60 && C.blue() < 60;
  }
  static int RedPixels(const QImage& I) {
    int N = 0;
    for (int Y = 0; Y < I.height(); ++Y)
      for (int X = 0; X < I.width(); ++X) {
        const QColor C = I.pixelColor(X, Y);
        N += C.red() > 200 && C.green() < 60 && C.blue() < 60;
      }
    return N;
  }
};

}  // namespace

TEST(DraughtMarks2D, TheScaleIsRedOnTheHullSidesBetweenItsLevels) {
  TMarksScene S;
  QImage I = S.Picture();
  // Symmetric: on the side at +y and at -y, between the levels only.
  for (double Y : {4.0, -4.0}) {
    EXPECT_TRUE(S.RedAt(I, {12.0, Y, 1.5})) << Y;
    EXPECT_TRUE(S.RedAt(I, {12.0, Y, 0.7})) << Y;
    EXPECT_FALSE(S.RedAt(I, {12.0, Y, 0.2})) << Y;
    EXPECT_FALSE(S.RedAt(I, {12.0, Y, 2.8})) << Y;
  }
  EXPECT_FALSE(S.RedAt(I, {12.0, 0.0, 1.5}));
  // On one side only: drawn once, in the centre plane.
  S.Mark->Symmetric = false;
  I = S.Picture();
  EXPECT_TRUE(S.RedAt(I, {12.0, 0.0, 1.5}));
  EXPECT_FALSE(S.RedAt(I, {12.0, 4.0, 1.5}));
  EXPECT_FALSE(S.RedAt(I, {12.0, -4.0, 1.5}));
  // Equal levels: no scale; hidden or unused: nothing.
  S.Mark->MaxLevel = S.Mark->MinLevel;
  EXPECT_EQ(TMarksScene::RedPixels(S.Picture()), 0);
  S.Mark->MaxLevel = 2.5;
  EXPECT_GT(TMarksScene::RedPixels(S.Picture()), 0);
  S.Mark->Visible = false;
  EXPECT_EQ(TMarksScene::RedPixels(S.Picture()), 0);
  S.Mark->Visible = true;
  S.Mark->Use = false;
  EXPECT_EQ(TMarksScene::RedPixels(S.Picture()), 0);
}

// Zoom to fit frames the marks' sections even for an unused mark: with the
// hull's layer hidden, the box is the section at the mark alone.
TEST(DraughtMarks2D, ZoomToFitTakesInTheMarksUsedOrNot) {
  TMarksScene S;
  S.Mark->Use = false;
  S.Model->Surface->Layers[0]->SetVisible(false);
  S.View->ZoomExtents();
  EXPECT_NEAR(S.View->ExtentsMin().X, 12.0, 1e-6);
  EXPECT_NEAR(S.View->ExtentsMax().X, 12.0, 1e-6);
  EXPECT_NEAR(S.View->ExtentsMin().Z, 0.0, 1e-6);
  EXPECT_NEAR(S.View->ExtentsMax().Z, 3.0, 1e-6);
  EXPECT_NEAR(S.View->ExtentsMax().Y, 4.0, 1e-6);
}
