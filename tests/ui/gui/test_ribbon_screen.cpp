// The ribbon metrics of the screen a widget is on: the 96 set on a plain
// screen, the 192 set at device pixel ratio 2 (the program run again with
// Qt's scale factor 2, as on a 2x screen), and the 96 set without a widget.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QWidget>

#include "ui/gui/RibbonScreen.h"

namespace {
class TRibbonScreenApp : public testing::Environment {
 public:
  void SetUp() override {
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "test_ui_gui";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
};
const testing::Environment* const RibbonScreenApp = testing::AddGlobalTestEnvironment(new TRibbonScreenApp);

// Values of the metrics table, columns 96 and 192.
void ExpectRibbonScreenSet(const TRibbonMetrics& M, bool Double) {
  EXPECT_EQ(M.LargeButtonImageSize, Double ? 64 : 32);
  EXPECT_EQ(M.SmallItemImageSize, Double ? 42 : 21);
  EXPECT_EQ(M.PaneColumnHeight, Double ? 132 : 66);
  EXPECT_EQ(M.LargeButtonTextLine2Y, Double ? 116 : 58);
}
}  // namespace

TEST(ribbon_style_Screen, MetricsFollowTheWidgetsScreenRatio) {
  const bool child = qEnvironmentVariableIsSet("ORLAVO_RIBBON_SCREEN_CHILD");
  QWidget w;
  w.resize(50, 20);
  w.show();
  if (child) {
    ASSERT_EQ(w.devicePixelRatioF(), 2.0);
    EXPECT_EQ(EffectivePixelsPerInchOf(&w), 192);
    ExpectRibbonScreenSet(RibbonMetricsFor(&w), true);
    return;
  }
  ASSERT_EQ(w.devicePixelRatioF(), 1.0);
  EXPECT_EQ(EffectivePixelsPerInchOf(&w), 96);
  ExpectRibbonScreenSet(RibbonMetricsFor(&w), false);
  ExpectRibbonScreenSet(RibbonMetricsFor(nullptr), false);

  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ORLAVO_RIBBON_SCREEN_CHILD", "1");
  env.insert("QT_SCALE_FACTOR", "2");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QCoreApplication::applicationFilePath(),
          {QStringLiteral("--gtest_filter=ribbon_style_Screen.MetricsFollowTheWidgetsScreenRatio")});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
}
