// The status-bar progress bar painted offscreen with an injected clock: the
// done part in the progress colour and the rest white, the label white over
// the done part and black over the rest, the times appearing after a second
// at the right, the status text while idle, and what a screen reader reads.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QImage>

#include "app/gui/MavaProgressBar.h"
#include "support/WidgetTestApplication.h"

namespace {

const testing::Environment* const ProgressBarTestApp =
    testing::AddGlobalTestEnvironment(new TWidgetTestApplication("test_app_gui"));

class TBarTestClock : public IMavaMonotonicClock {
public:
  std::int64_t NowMs() const override { return Now; }
  std::int64_t Now = 0;
};

QImage BarPicture(TMavaProgressBar& Bar) { return Bar.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Pixels of text in the columns [X0, X1) inside the outline: dark ones
// (Dark) or light ones; text is smoothed, so near its colour counts.
int CountText(const QImage& I, int X0, int X1, bool Dark) {
  int n = 0;
  for (int y = 2; y < I.height() - 2; ++y)
    for (int x = X0; x < X1; ++x) {
      const int g = qGray(I.pixel(x, y));
      n += Dark ? g < 96 : g > 224;
    }
  return n;
}

TEST(ProgressBar, PaintsTheSplitLabelAndTimes) {
  TBarTestClock C;
  TMavaProgressBar Bar(nullptr, &C);
  Bar.resize(402, 24);
  Bar.SetMax64(1000);
  Bar.SetPosition64(0);
  Bar.SetMessage("Calculating");
  Bar.SetPosition64(250);
  const QImage I = BarPicture(Bar);
  // Bar inside a 1-pixel margin: 400 wide, split at 100.
  const QRgb Done = qRgb(0x0C, 0x2A, 0x4C);
  EXPECT_EQ(I.pixel(50, 3) & 0xFFFFFF, Done & 0xFFFFFF);
  EXPECT_EQ(I.pixel(100, 3) & 0xFFFFFF, Done & 0xFFFFFF);
  EXPECT_EQ(I.pixel(101, 3) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(I.pixel(1, 12) & 0xFFFFFF, 0u);  // the outline
  EXPECT_EQ(I.pixel(400, 12) & 0xFFFFFF, 0u);
  // The label is centred, entirely over the white rest: black text, none white-on-colour.
  EXPECT_GT(CountText(I, 150, 252, true), 20);
  EXPECT_EQ(Bar.ShownText(), "Calculating 25.0%");
  // No times yet at the right.
  EXPECT_EQ(CountText(I, 300, 390, true), 0);
  C.Now = 2000;
  const QImage Later = BarPicture(Bar);
  EXPECT_GT(CountText(Later, 300, 390, true), 10);
  EXPECT_EQ(CountText(Later, 392, 400, true), 0);  // 10 pixels from the right end
  EXPECT_EQ(Bar.ShownText(), "Calculating 25.0%   2   / 6");
  // A label over the done part is written in white.
  Bar.SetMessage("");
  Bar.SetPosition64(900);
  C.Now = 2050;
  const QImage Most = BarPicture(Bar);
  EXPECT_GT(CountText(Most, 150, 252, false), 10);
}

TEST(ProgressBar, CrispAtTwiceTheScale) {
  TBarTestClock C;
  TMavaProgressBar Bar(nullptr, &C);
  Bar.resize(402, 24);
  Bar.SetMax64(1000);
  Bar.SetPosition64(0);
  Bar.SetPosition64(250);
  QImage I(804, 48, QImage::Format_RGB32);
  I.setDevicePixelRatio(2);
  Bar.render(&I);
  // The split at 101 logical pixels falls between two device pixels, with no blend.
  EXPECT_EQ(I.pixel(201, 6) & 0xFFFFFF, 0x0C2A4Cu);
  EXPECT_EQ(I.pixel(202, 6) & 0xFFFFFF, 0xFFFFFFu);
  // The outline is whole device pixels of black.
  EXPECT_EQ(I.pixel(300, 2) & 0xFFFFFF, 0u);
  EXPECT_EQ(I.pixel(300, 4) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(ProgressBar, StatusTextOnWhiteWhileIdleAndAPlainPanelWithout) {
  TBarTestClock C;
  TMavaProgressBar Bar(nullptr, &C);
  Bar.resize(300, 24);
  Bar.SetPosition64(0);
  const QImage Empty = BarPicture(Bar);
  EXPECT_EQ(CountText(Empty, 2, 298, true), 0);
  EXPECT_NE(Empty.pixel(5, 12) & 0xFFFFFF, 0xFFFFFFu);
  Bar.SetStatusText("12 points, 3 faces");
  const QImage Status = BarPicture(Bar);
  EXPECT_EQ(Status.pixel(5, 12) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_GT(CountText(Status, 11, 200, true), 20);
  EXPECT_EQ(CountText(Status, 2, 11, true), 0);  // 10 pixels in
}

TEST(ProgressBar, IsAProgressIndicatorForScreenReaders) {
  TBarTestClock C;
  TMavaProgressBar Bar(nullptr, &C);
  Bar.resize(300, 24);
  Bar.SetMax64(200);
  Bar.SetPosition64(0);
  Bar.SetMessage("Saving");
  Bar.SetPosition64(50);
  QAccessibleInterface* A = QAccessible::queryAccessibleInterface(&Bar);
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->role(), QAccessible::ProgressBar);
  EXPECT_EQ(A->text(QAccessible::Name), "Progress");
  EXPECT_EQ(A->text(QAccessible::Value), "Saving 25.0%");
  QAccessibleValueInterface* V = A->valueInterface();
  ASSERT_NE(V, nullptr);
  EXPECT_EQ(V->currentValue().toLongLong(), 50);
  EXPECT_EQ(V->maximumValue().toLongLong(), 200);
  EXPECT_EQ(V->minimumValue().toLongLong(), 0);
  Bar.SetPosition64(0);
  Bar.SetStatusText("Ready");
  EXPECT_EQ(A->text(QAccessible::Value), "Ready");
}

}  // namespace
