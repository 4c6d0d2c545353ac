// Label placement without overlap, and drawing with leader lines.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <memory>
#include <QImage>
#include <random>

#include "drawing/MavaTextOptimizer.h"

namespace {

bool Overlap(const TMavaTextLabel& A, const TMavaTextLabel& B) {
  const int AX = A.X + A.DX, AY = A.Y + A.DY, BX = B.X + B.DX, BY = B.Y + B.DY;
  return AX < BX + B.Width && BX < AX + A.Width && AY < BY + B.Height && BY < AY + A.Height;
}

}  // namespace

TEST(Labels, DuplicatesAndLabelsOutsideAreIgnored) {
  TMavaTextOptimizer O(nullptr, 100, 50);
  O.AddLabel(10, 10, "A", 20, 10, false, {});
  O.AddLabel(10, 10, "A", 20, 10, false, {});
  EXPECT_EQ(O.Count(), 1);
  O.AddLabel(12, 10, "A", 20, 10, false, {});
  O.AddLabel(10, 10, "B", 20, 10, false, {});
  EXPECT_EQ(O.Count(), 3);
  // Touching an edge of the bounds counts as outside.
  O.AddLabel(100, 10, "R", 20, 10, false, {});
  O.AddLabel(-20, 10, "L", 20, 10, false, {});
  O.AddLabel(10, -10, "T", 20, 10, false, {});
  O.AddLabel(10, 50, "Bt", 20, 10, false, {});
  EXPECT_EQ(O.Count(), 3);
  O.AddLabel(-19, 10, "L", 20, 10, false, {});
  EXPECT_EQ(O.Count(), 4);
}

TEST(Labels, SecondLabelAtTheSamePlaceGoesBelow) {
  TMavaTextOptimizer O(nullptr, 200, 100);
  O.AddLabel(10, 20, "first", 31, 13, false, {});
  O.AddLabel(10, 20, "other", 31, 13, false, {});
  O.Optimize({0, 0, 200, 100});
  EXPECT_EQ(O.Label(0).DX, 0);
  EXPECT_EQ(O.Label(0).DY, 0);
  EXPECT_EQ(O.Label(1).DX, 0);
  EXPECT_EQ(O.Label(1).DY, 14);  // the height rounded up to whole cells
}

TEST(Labels, LabelAtTheBottomMovesUpWhenBelowIsTaken) {
  TMavaTextOptimizer O(nullptr, 100, 40);
  O.AddLabel(0, 20, "block", 60, 20, false, {});
  O.AddLabel(0, 24, "late", 40, 10, false, {});
  O.Optimize({0, 0, 100, 40});
  EXPECT_LT(O.Label(1).DY, 0);
  EXPECT_FALSE(Overlap(O.Label(0), O.Label(1)));
}

TEST(Labels, WideLabelStartsAtTheLeftAndRightEdgeIsKept) {
  TMavaTextOptimizer O(nullptr, 100, 40);
  O.AddLabel(30, 0, "wide", 150, 10, false, {});
  O.AddLabel(80, 20, "edge", 30, 10, false, {});
  O.Optimize({10, 0, 100, 40});
  EXPECT_EQ(O.Label(0).X + O.Label(0).DX, 10);
  EXPECT_EQ(O.Label(1).X + O.Label(1).DX + O.Label(1).Width, 100);
}

TEST(Labels, MarkerSizesAndLeaderSide) {
  TMavaTextOptimizer O(nullptr, 100, 40);
  O.AddLabel(10, 10, "x", 40, 10, true, {5, 30});
  EXPECT_EQ(O.MarkerRadius(), 0);  // before Optimize: the circle is a point
  O.Optimize({0, 0, 3000, 2000});
  EXPECT_EQ(O.MarkerWidth(), 10);
  EXPECT_EQ(O.MarkerHeight(), 7);
  EXPECT_EQ(O.MarkerRadius(), 4);
  // A leader label starts up and to the right of its point.
  EXPECT_EQ(O.Label(0).DX, 10);
  EXPECT_EQ(O.Label(0).DY, -8);  // -7 on the 2-pixel grid

  TMavaTextLabel L;
  L.X = 100;
  L.Y = 50;
  L.Width = 40;
  L.Height = 10;
  L.Target = {110, 80};  // left of the centre: the leader leaves bottom-left
  TMavaLeaderPath P = TMavaTextOptimizer::LeaderPath(L);
  EXPECT_EQ(P.Start, QPoint(140, 60));
  EXPECT_EQ(P.Corner, QPoint(100, 60));
  L.Target = {130, 80};
  P = TMavaTextOptimizer::LeaderPath(L);
  EXPECT_EQ(P.Corner, QPoint(140, 60));
  EXPECT_EQ(P.Target, QPoint(130, 80));
}

TEST(Labels, ManyLabelsEndWithoutOverlap) {
  std::mt19937 Rng(7);
  TMavaTextOptimizer O(nullptr, 3000, 2000);
  for (int I = 0; I < 500; ++I)
    O.AddLabel(static_cast<int>(Rng() % 2900), static_cast<int>(Rng() % 1950), "L" + std::to_string(I),
               20 + static_cast<int>(Rng() % 120), 9 + static_cast<int>(Rng() % 10), I % 3 == 0,
               {static_cast<int>(Rng() % 3000), static_cast<int>(Rng() % 2000)});
  O.Optimize({0, 0, 3000, 2000});
  for (int I = 0; I < O.Count(); ++I) {
    const TMavaTextLabel& A = O.Label(I);
    ASSERT_GE(A.X + A.DX, 0);
    ASSERT_LE(A.X + A.DX + A.Width, 3000);
    for (int J = 0; J < I; ++J) ASSERT_FALSE(Overlap(A, O.Label(J))) << I << " " << J;
  }
}

TEST(Labels, DrawUnderlinesLeadsAndMarks) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int Argc = 1;
  char Name[] = "test";
  char* Argv[] = {Name, nullptr};
  // The test executable may already hold the application (other suites
  // register one for the whole run); a second one would crash at exit.
  std::unique_ptr<QGuiApplication> App;
  if (!QGuiApplication::instance()) App = std::make_unique<QGuiApplication>(Argc, Argv);
  QImage Page(300, 200, QImage::Format_RGB32);
  Page.fill(Qt::white);
  {
    QPainter P(&Page);
    P.setPen(QColor(200, 0, 0));
    TMavaTextOptimizer O(&P, 300, 200);
    O.AddText(100, 50, "<b>Frame 12</b>", true, {40, 150});
    O.AddText(100, 50, "<b>Frame 12</b>", true, {40, 150});
    ASSERT_EQ(O.Count(), 1);
    EXPECT_GT(O.Label(0).Width, 30);  // plain text: the tags are measured too
    O.Optimize({0, 0, 300, 200});
    O.Draw();
    const TMavaTextLabel L = O.Label(0);
    const TMavaLeaderPath Path = TMavaTextOptimizer::LeaderPath(L);
    P.end();
    auto Red = [&](QPoint Q) { return qRed(Page.pixel(Q)) > 150 && qGreen(Page.pixel(Q)) < 100; };
    // Underline, the corner nearer the target, the leader's middle and the circle's rim.
    EXPECT_TRUE(Red((Path.Start + Path.Corner) / 2));
    EXPECT_TRUE(Red(Path.Corner));
    EXPECT_TRUE(Red((Path.Corner + Path.Target) / 2));
    EXPECT_TRUE(Red(QPoint(40 - O.MarkerRadius(), 150)));
    EXPECT_EQ(Page.pixel(40, 150), qRgb(255, 255, 255));  // filled white inside
    // The text itself: red pixels inside the label's box.
    int Text = 0;
    for (int Y = L.Y + L.DY; Y < L.Y + L.DY + L.Height - 1; ++Y)
      for (int X = L.X + L.DX; X < L.X + L.DX + L.Width; ++X) Text += Red(QPoint(X, Y));
    EXPECT_GT(Text, 20);
  }
}
