// The viewport-window container with real widgets (offscreen): tiling,
// cascading, states, closing, and title-bar and border drags driven by
// mouse events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <memory>

#include "platform/ScreenMetrics.h"
#include "viewports/gui/MavaMDIFrame.h"

using namespace MavaMDILayout;

namespace {

// Qt allows one application object per process, so this environment creates one only when no other
// test in the binary has done so. It is never deleted and serves the rest of the run.
class TFrameApp : public testing::Environment {
public:
  void SetUp() override {
    if (QCoreApplication::instance() != nullptr) return;
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these must
    // outlast SetUp.
    static int argc = 1;
    static char name[] = "test_viewports_gui";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
};
const testing::Environment* const FrameApp = testing::AddGlobalTestEnvironment(new TFrameApp);

// Every expected rectangle in these tests rests on this fixture: a 1000 by 900 container, fixed
// screen metrics and a Random that returns 0, so that new children land at the origin.
class MDIFrame : public testing::Test {
protected:
  void SetUp() override {
    // SetScreenMetrics hands back the previous metrics, which TearDown needs. They are
    // process-wide, so leaving them changed would affect later tests.
    FOld = SetScreenMetrics({1920, 1080, 96});
    Frame = std::make_unique<TMavaMDIFrame>();
    Frame->Random = [](int) { return 0; };
    Frame->resize(1000, 900);
    Frame->show();
  }
  void TearDown() override {
    // The frame goes first, while the metrics it was built under still hold.
    Frame.reset();
    SetScreenMetrics(FOld);
  }
  // Numbering restarts on each call, so calling Create(1) twice gives two children named "Window
  // 1".
  void Create(int N) {
    for (int i = 0; i < N; ++i) Frame->CreateChild()->SetCaption("Window " + std::to_string(i + 1));
    QApplication::processEvents();  // lays out the title bars
  }
  // A mouse event at a point of Widget, with its global position.
  static void Send(QWidget* Widget, QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Buttons) {
    QMouseEvent e(Type, QPointF(At), QPointF(Widget->mapToGlobal(At)), Button, Buttons, Qt::NoModifier);
    // sendEvent returns after the widget has handled the event, so tests can check the result at
    // once without running the event loop.
    QApplication::sendEvent(Widget, &e);
  }
  std::unique_ptr<TMavaMDIFrame> Frame;
  TScreenMetrics FOld;
};

}  // namespace

TEST_F(MDIFrame, FirstChildFillsTheAreaAndLaterOnesTakeThreeQuarters) {
  Create(1);
  EXPECT_EQ(Frame->ActiveChild()->geometry(), QRect(0, 0, 1000, 900));
  // Random now returns the largest offset it may. A 750 by 675 child leaves 250 by 225 free, hence
  // the position 249, 224.
  Frame->Random = [](int Bound) { return Bound - 1; };
  Create(1);
  EXPECT_EQ(Frame->ActiveChild()->geometry(), QRect(249, 224, 750, 675));
  EXPECT_EQ(Frame->ChildCount(), 2);
  EXPECT_EQ(Frame->Children(2), nullptr);
  EXPECT_EQ(Frame->Children(-1), nullptr);
}

TEST_F(MDIFrame, FiveChildrenTileTwoByThree) {
  Create(5);
  Frame->Children(1)->SetWindowState(WsMaximised);
  Frame->Tile(true);
  EXPECT_EQ(Frame->UpdateLevel(), 0);
  EXPECT_EQ(Frame->Children(0)->geometry(), QRect(0, 0, 500, 300));
  EXPECT_EQ(Frame->Children(1)->geometry(), QRect(500, 0, 500, 300));
  EXPECT_EQ(Frame->Children(1)->WindowState(), WsNormal);
  EXPECT_EQ(Frame->Children(3)->geometry(), QRect(500, 300, 500, 300));
  // Two columns of 500 and three rows of 300 give six cells for five children, so the last one,
  // alone in its row, takes the full width of 1000.
  EXPECT_EQ(Frame->Children(4)->geometry(), QRect(0, 600, 1000, 300));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Frame->Children(i)->LockCount(), 0);
}

TEST_F(MDIFrame, CascadeSkipsMinimisedChildrenAndPutsTheActiveInFront) {
  Create(4);
  Frame->Children(3)->SetWindowState(WsMinimised);
  Frame->Cascade(true);
  // Index 0 is the active child, so the cascade runs from the highest remaining index down to 0,
  // each step moving 7 right and 19 down.
  EXPECT_EQ(Frame->Children(2)->pos(), QPoint(0, 0));
  EXPECT_EQ(Frame->Children(1)->pos(), QPoint(7, 19));
  EXPECT_EQ(Frame->Children(0)->pos(), QPoint(14, 38));
  EXPECT_EQ(Frame->Children(0)->size(), QSize(1000 - 36, 900 - 72));
  // The minimised one stays in the row at the bottom.
  EXPECT_EQ(Frame->Children(3)->geometry(), QRect(0, 876, 250, 24));
}

TEST_F(MDIFrame, TitleDragOfFourPixelsDoesNotMoveAndSixDoes) {
  Create(2);
  TMavaMDIChild* child = Frame->ActiveChild();
  TMavaMDITitleBar* bar = child->TitleBar();
  const QPoint start = child->pos();
  const QPoint press(20, 5);
  // The global press point is taken before the drag, because the bar moves with its child and
  // mapToGlobal would give another point afterwards.
  const QPoint origin = bar->mapToGlobal(press);
  Send(bar, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
  Send(bar, QEvent::MouseMove, press + QPoint(4, -4), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(child->pos(), start);
  EXPECT_FALSE(Frame->Dragging());
  Send(bar, QEvent::MouseMove, press + QPoint(6, 0), Qt::NoButton, Qt::LeftButton);
  // Once the threshold is passed the child moves by the whole distance from the press, 6 pixels,
  // not just by the excess.
  EXPECT_EQ(child->pos(), start + QPoint(6, 0));
  EXPECT_TRUE(Frame->Dragging());
  // While dragging every child is locked behind its snapshot; every pixel
  // now counts.
  EXPECT_GT(child->LockCount(), 0);
  EXPECT_FALSE(child->Snapshot().isNull());
  // This is only 2 right and 1 down from the last position, less than the move that was ignored
  // before the drag began. From here the events go to the frame instead of the title bar.
  const QPoint global = origin + QPoint(8, 1);
  QMouseEvent move(QEvent::MouseMove, QPointF(Frame->mapFromGlobal(global)), QPointF(global), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Frame.get(), &move);
  EXPECT_EQ(child->pos(), start + QPoint(8, 1));
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(Frame->mapFromGlobal(global)), QPointF(global),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(Frame.get(), &release);
  EXPECT_FALSE(Frame->Dragging());
  EXPECT_EQ(Frame->UpdateLevel(), 0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Frame->Children(i)->LockCount(), 0);
    EXPECT_TRUE(Frame->Children(i)->isVisible());
  }
}

TEST_F(MDIFrame, TitleButtonsMinimiseMaximiseAndClose) {
  Create(2);
  TMavaMDIChild* child = Frame->ActiveChild();
  TMavaMDITitleBar* bar = child->TitleBar();
  // Clicks the centre of a button, in title-bar coordinates. Callers fetch ButtonRects anew each
  // time, since the bar's width changes with the window state.
  auto click = [&](const TRect& R) {
    const QPoint at((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
    Send(bar, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Send(bar, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  };
  click(bar->ButtonRects().Minimise);
  EXPECT_EQ(child->WindowState(), WsMinimised);
  EXPECT_EQ(child->geometry(), QRect(0, 876, 250, 24));
  click(bar->ButtonRects().Maximise);  // restores a minimised child
  EXPECT_EQ(child->WindowState(), WsNormal);
  EXPECT_EQ(child->geometry(), child->NormalBounds);
  click(bar->ButtonRects().Maximise);
  EXPECT_EQ(child->WindowState(), WsMaximised);
  EXPECT_EQ(child->geometry(), Frame->rect());
  EXPECT_FALSE(child->TitleBar()->isVisible());
  // A maximised child has no visible title bar, so it must return to normal, and the bar be laid
  // out again, before Close can be clicked.
  child->SetWindowState(WsNormal);
  QApplication::processEvents();
  click(bar->ButtonRects().Close);
  EXPECT_EQ(Frame->ChildCount(), 1);
  // The survivor fills the area.
  EXPECT_EQ(Frame->ActiveChild()->geometry(), Frame->rect());
}

TEST_F(MDIFrame, ClosingTheActiveMaximisedChildMaximisesTheNext) {
  Create(3);
  int deleted = 0;
  Frame->OnDeleteChild = [&](TMavaMDIFrame&, TMavaMDIChild&) { ++deleted; };
  // Taken before closing, since the indices shift once the active child is gone.
  TMavaMDIChild* next = Frame->Children(1);
  Frame->ActiveChild()->SetWindowState(WsMaximised);
  Frame->ActiveChild()->Close();
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(Frame->ActiveChild(), next);
  EXPECT_EQ(next->WindowState(), WsMaximised);
  EXPECT_EQ(next->geometry(), Frame->rect());
  // A new child after a maximised one starts maximised but remembers the
  // normal place it would have had.
  TMavaMDIChild* created = Frame->CreateChild();
  EXPECT_EQ(created->WindowState(), WsMaximised);
  // Three quarters of 1000 by 900, at the origin because Random returns 0.
  EXPECT_EQ(created->NormalBounds, QRect(0, 0, 750, 675));
  QApplication::processEvents();  // the closed child goes
}

TEST_F(MDIFrame, BorderDragResizesANormalChild) {
  Create(2);
  TMavaMDIChild* child = Frame->ActiveChild();
  child->setGeometry(100, 100, 300, 200);
  const QPoint left(2, 100);
  Send(child, QEvent::MouseButtonPress, left, Qt::LeftButton, Qt::LeftButton);
  Send(child, QEvent::MouseMove, left + QPoint(-10, 3), Qt::NoButton, Qt::LeftButton);
  Send(child, QEvent::MouseButtonRelease, left + QPoint(-10, 3), Qt::LeftButton, Qt::NoButton);
  // The left edge follows the mouse from 100 to 90 while the right edge stays at 400, so the width
  // grows to 310. The 3 pixels of vertical movement are ignored on a side border, and the release
  // resizes nothing further.
  EXPECT_EQ(child->geometry(), QRect(90, 100, 310, 200));
  EXPECT_EQ(child->cursor().shape(), Qt::ArrowCursor);
  // The child is now 310 by 200, so this is its bottom right pixel. With no button down, the move
  // only changes the cursor.
  Send(child, QEvent::MouseMove, QPoint(309, 199), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(child->cursor().shape(), Qt::SizeFDiagCursor);
}

TEST_F(MDIFrame, ChildrenScaleWithTheContainer) {
  Create(2);
  Frame->Children(0)->setGeometry(100, 90, 400, 300);
  Frame->Children(1)->SetWindowState(WsMaximised);
  Frame->resize(500, 450);
  QApplication::processEvents();
  // The container was halved in both directions, and so are the child's position and size.
  EXPECT_EQ(Frame->Children(0)->geometry(), QRect(50, 45, 200, 150));
  EXPECT_EQ(Frame->Children(1)->geometry(), QRect(0, 0, 500, 450));
}

TEST_F(MDIFrame, UpdatesNestAndLockEveryChild) {
  Create(2);
  int locks = 0, unlocks = 0;
  for (int i = 0; i < 2; ++i) {
    Frame->Children(i)->OnLock = [&](TMavaMDIChild&) { ++locks; };
    Frame->Children(i)->OnUnlock = [&](TMavaMDIChild&) { ++unlocks; };
  }
  const int outer = Frame->BeginUpdate();
  // Each BeginUpdate locks every child once more, and its return value goes back to the matching
  // EndUpdate, inner one first. Two levels times two children make the four lock and four unlock
  // calls counted below.
  const int inner = Frame->BeginUpdate();
  EXPECT_EQ(Frame->Children(0)->LockCount(), 2);
  Frame->EndUpdate(inner);
  EXPECT_EQ(Frame->Children(1)->LockCount(), 1);
  Frame->EndUpdate(outer);
  EXPECT_EQ(Frame->Children(1)->LockCount(), 0);
  EXPECT_EQ(locks, 4);
  EXPECT_EQ(unlocks, 4);
  EXPECT_TRUE(Frame->Children(0)->updatesEnabled());
}

// The active child's border and title bar take the active colours, the
// others the inactive ones; the caption is written in the font colour.
TEST_F(MDIFrame, ActiveChildIsPaintedInTheActiveColours) {
  Frame->MDIBorderColorActive = QColor(0, 90, 200);
  Frame->MDIBorderColorInActive = QColor(150, 150, 150);
  Frame->MDIFontColorActive = Qt::white;
  Create(2);
  Frame->Tile(true);
  QApplication::processEvents();
  QImage image = Frame->grab().toImage();
  // Both rectangles are kept from before the activation below, which reorders the children. They
  // go on naming the same two windows, which tiling keeps from overlapping.
  const QRect front = Frame->Children(0)->geometry(), back = Frame->Children(1)->geometry();
  // Three pixels in from the left edge at mid-height lies on the border, clear of the title bar.
  EXPECT_EQ(image.pixelColor(front.left() + 3, front.center().y()), Frame->MDIBorderColorActive);
  EXPECT_EQ(image.pixelColor(back.left() + 3, back.center().y()), Frame->MDIBorderColorInActive);
  // The caption leaves white pixels in the front title bar.
  const QRect title = Frame->Children(0)->TitleBar()->geometry().translated(front.topLeft());
  // Only pure white counts, and smoothed glyph edges are blended, so the check asks for a handful
  // of pixels rather than an exact number.
  int white = 0;
  for (int x = title.left(); x < title.left() + 60; ++x)
    for (int y = title.top(); y <= title.bottom(); ++y) white += image.pixelColor(x, y) == QColor(Qt::white);
  EXPECT_GT(white, 5);
  Frame->Children(1)->Activate();
  QApplication::processEvents();
  image = Frame->grab().toImage();
  EXPECT_EQ(image.pixelColor(back.left() + 3, back.center().y()), Frame->MDIBorderColorActive);
  EXPECT_EQ(image.pixelColor(front.left() + 3, front.center().y()), Frame->MDIBorderColorInActive);
}
