// Dragging a container window that hosts an OpenGL viewport: the drag
// picture shows the viewport's frame where the window now is (environment
// of test_viewport_gl.cpp: Xvfb, two device pixels per logical pixel).
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "viewports/gui/MavaMDIFrame.h"
#include "viewports/gui/MavaOpenGLViewport.h"

TEST(MDIDragGL, DragPictureShowsTheViewportsFrame) {
  TMavaMDIFrame frame;
  frame.Random = [](int) { return 0; };
  frame.resize(400, 300);
  frame.show();
  frame.CreateChild();
  TMavaMDIChild* child = frame.CreateChild();  // 300 x 225 at (0, 0)
  auto* viewport = new TMavaOpenGLViewport;
  viewport->SetWallpaperMode(WmSolid);
  viewport->SetColor(MakeColor(0, 160, 0));
  viewport->OnRedraw = [](TMavaOpenGLViewport&, std::int32_t) {};
  child->SetContent(viewport);
  int viewportLocks = 0;
  child->OnLock = [&](TMavaMDIChild&) { viewport->BeginUpdate(), ++viewportLocks; };
  child->OnUnlock = [&](TMavaMDIChild&) { viewport->EndUpdate(); };
  for (int i = 0; i < 10; ++i) QApplication::processEvents();

  TMavaMDITitleBar* bar = child->TitleBar();
  const QPoint press(30, 5), origin = bar->mapToGlobal(press);
  auto send = [](QWidget* W, QEvent::Type T, QPoint Global, Qt::MouseButton B, Qt::MouseButtons Bs) {
    QMouseEvent e(T, QPointF(W->mapFromGlobal(Global)), QPointF(Global), B, Bs, Qt::NoModifier);
    QApplication::sendEvent(W, &e);
  };
  send(bar, QEvent::MouseButtonPress, origin, Qt::LeftButton, Qt::LeftButton);
  send(bar, QEvent::MouseMove, origin + QPoint(60, 40), Qt::NoButton, Qt::LeftButton);
  ASSERT_TRUE(frame.Dragging());
  EXPECT_EQ(child->pos(), QPoint(60, 40));
  EXPECT_GT(viewportLocks, 0);
  // The snapshot holds the viewport's green frame; the container paints it
  // at the window's new place.
  const QImage snapshot = child->Snapshot().toImage();
  const QPoint inside = viewport->geometry().center();
  const QColor s = snapshot.pixelColor(inside * snapshot.devicePixelRatio());
  EXPECT_EQ(s.green(), 160);
  EXPECT_EQ(s.red(), 0);
  const QImage picture = frame.grab().toImage();
  const QPoint there = (child->pos() + inside) * picture.devicePixelRatio();
  EXPECT_EQ(picture.pixelColor(there).green(), 160);
  send(&frame, QEvent::MouseButtonRelease, origin + QPoint(60, 40), Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(frame.Dragging());
  EXPECT_TRUE(child->isVisible());
  EXPECT_TRUE(viewport->isVisible());
}
