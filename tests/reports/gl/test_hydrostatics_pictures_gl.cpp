// The pictures of the buoyant hull in the hydrostatics table, rendered by
// the real offscreen OpenGL viewport (Mesa under Xvfb) and read back: both
// hold the hull's shaded pixels, and the layers are as they were afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "model/MavaEdit.h"
#include "model/MavaInputRanges.h"
#include "model/TavrenUnit.h"
#include "model/gui/TavrenPictureViewport.h"
#include "reports/MavaReportGraphic.h"
#include "reports/MavaReportWriter.h"
#include "support/OpenGLTestApplication.h"
#include "support/RecordingDialogs.h"
#include "support/TempXdgHome.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"
#include "support/TestFolders.h"

extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

const testing::Environment* const HpGLEnvironment =
    testing::AddGlobalTestEnvironment(new TOpenGLTestEnvironment<QApplication>);

TEST(HydrostaticsPicturesGL, BothPicturesHoldTheHullAndTheLayersComeBack) {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  QTemporaryDir Dir;
  const std::string Copy = Dir.filePath("box_barge.ovm").toStdString();
  ASSERT_TRUE(QFile::copy(QString(ORLAVO_TEST_SOURCE) + "/../examples/box_barge.ovm", QString::fromStdString(Copy)));
  auto M = TTavren::Create();
  ASSERT_TRUE(M->Edit->LoadFile(Copy, false, false));
  // A layer that does not count is hidden in the pictures and shown again.
  TMavaSubdivisionLayer* Deck = M->Surface->AddNewLayer();
  Deck->SetUseInHydrostatics(false);
  struct TState {
    bool Visible;
    std::uint8_t Alpha;
    bool operator==(const TState&) const = default;
  };
  auto States = [&] {
    std::vector<TState> S;
    for (std::int32_t i = 0; i < M->NumberOfLayers(); ++i) S.push_back({M->Layer(i)->GetVisible(), M->Layer(i)->AlphaBlend});
    return S;
  };
  const std::vector<TState> Before = States();

  InstallPictureService();
  TMavaHydrostaticsInputData I;
  I.Drafts.UseRange = false;
  I.Drafts.SetValues({1.0});
  I.Trims.UseRange = false;
  I.Trims.SetValues({0.0});
  I.ShowHull = true;
  TReportLines Lines;
  TReportPictures Pictures;
  ASSERT_TRUE(M->Edit->DesignHydrostaticsReport(Lines, Pictures, "", I, 1));
  EXPECT_EQ(States(), Before);
  ASSERT_EQ(Pictures.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const auto Graphic = LoadReportImage(Pictures.Items(i), ".bmp");
    ASSERT_TRUE(Graphic);
    const QImage P = static_cast<const TBitmapGraphic&>(*Graphic).Bitmap.Image.convertToFormat(QImage::Format_RGB32);
    if (qEnvironmentVariableIsSet("ORLAVO_SAVE_FRAMES")) P.save(QString("/tmp/hp_hull_%1.png").arg(i));
    ASSERT_EQ(P.width(), 1750);
    ASSERT_EQ(P.height(), 875);
    EXPECT_EQ(P.pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu);  // white around the hull
    // The hull: shaded (not white) pixels over a good part of the middle.
    int Hull = 0;
    for (int y = 200; y < 675; y += 2)
      for (int x = 400; x < 1350; x += 2) Hull += qGray(P.pixel(x, y)) < 235;
    EXPECT_GT(Hull, 10000);
  }
  EXPECT_NE(Lines.Text().find("Buoyant hull"), std::string::npos);
}

}  // namespace
