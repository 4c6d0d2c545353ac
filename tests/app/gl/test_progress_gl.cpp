// A calculation's step loop on the shown main window: the status bar's
// progress bar, grabbed while the loop holds the event loop, shows the done
// part, the percentage and, after a second, the times; Cancel still stops it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "app/gui/MavaApplication.h"
#include "app/gui/MavaMainForm.h"
#include "app/MavaProgressState.h"
#include "app/gui/MavaProgressBar.h"
#include "model/MavaEdit.h"
#include "model/TavrenUnit.h"
#include "support/OpenGLTestApplication.h"
#include "support/TempXdgHome.h"

namespace {

const testing::Environment* const ProgressGlApp =
    testing::AddGlobalTestEnvironment(new TOpenGLTestEnvironment<TMavaApplication>);

// Dark (text) pixels inside the bar's outline, columns [X0, X1).
int BlackIn(const QImage& I, int X0, int X1) {
  int n = 0;
  for (int y = 2; y < I.height() - 2; ++y)
    for (int x = std::max(X0, 0); x < std::min(X1, I.width()); ++x) n += qGray(I.pixel(x, y)) < 96;
  return n;
}

// The bar's clock, moved by the test: ten milliseconds a step, however long
// the machine takes for one (the times show after a second of the clock).
struct TProgressStepClock final : IMavaMonotonicClock {
  std::int64_t Now = 0;
  std::int64_t NowMs() const override { return Now; }
};

TEST(ProgressOnScreen, AStepLoopShowsBarPercentageAndTimesAndCancelStopsIt) {
  TTempXdgHome Home;
  TProgressStepClock Clock;
  TMainFormOptions O;
  O.CheckOpenGL = false;
  O.ProgressClock = &Clock;
  TMainForm F(O);
  F.resize(900, 600);
  F.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
  TTavren& M = F.Model();
  TMavaProgressBar* Bar = F.ProgressBar();
  auto* Cancel = F.findChild<QPushButton*>("CancelCalculation");
  ASSERT_NE(Cancel, nullptr);
  QImage Early, Late;
  QString EarlyText, LateText;
  int Steps = 0;
  const bool Completed = F.RunCalculation([&] {
    M.InitProgress(400, 0, "Calculating");
    for (; Steps < 400; ++Steps) {
      Clock.Now = 10 * Steps;
      M.StepProgress(1);
      QTest::qSleep(5);  // the work of a step
      if (Steps == 0) {
        Early = Bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EarlyText = Bar->ShownText();
      }
      if (Steps == 300) {
        Late = Bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
        LateText = Bar->ShownText();
        QTest::mouseClick(Cancel, Qt::LeftButton);
      }
      if (M.Edit->CalculationStep()) break;
    }
  });
  EXPECT_FALSE(Completed);
  EXPECT_EQ(Steps, 300);
  ASSERT_FALSE(Early.isNull());
  ASSERT_FALSE(Late.isNull());
  EXPECT_EQ(EarlyText, "Calculating 0.3%");  // no times within the first second of the clock
  EXPECT_TRUE(LateText.startsWith("Calculating 75.")) << LateText.toStdString();
  EXPECT_TRUE(LateText.contains("   / ")) << LateText.toStdString();
  // Three quarters done in the progress colour, the rest white.
  const int W = Late.width(), Y = 2;
  EXPECT_EQ(Late.pixel(W / 4, Y) & 0xFFFFFF, 0x0C2A4Cu);
  EXPECT_EQ(Late.pixel(W * 9 / 10, Y) & 0xFFFFFF, 0xFFFFFFu);
  // The times at the right: black text in the white rest that was not there early on.
  EXPECT_EQ(BlackIn(Early, W - 80, W - 11), 0);
  EXPECT_GT(BlackIn(Late, W - 80, W - 11), 10);
  // After the calculation the bar is idle again.
  EXPECT_FALSE(Bar->State().Running());
  EXPECT_FALSE(Cancel->isEnabled());
}

}  // namespace
