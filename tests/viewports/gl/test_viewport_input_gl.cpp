// The OpenGL viewport driven by mouse, wheel and key events under a real
// context (Mesa under Xvfb, two device pixels per logical pixel, set up by
// the environment of test_viewport_gl.cpp): click or drag, zoom and
// selection windows, turning, the wheel, Alt letters of the button bar, and
// the overlays read back from the frame.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/ScreenMetrics.h"
#include "viewports/gui/MavaOpenGLViewport.h"
#include "viewports/gui/MavaViewportPanel.h"

namespace {

class ViewportInput : public testing::Test {
protected:
  void SetUp() override {
    FOld = SetScreenMetrics({1920, 1080, 96});
    V = std::make_unique<TMavaOpenGLViewport>();
    V->resize(400, 300);
    V->OnRequestExtents = [](TMavaOpenGLViewport&, T3DCoordinate& Min, T3DCoordinate& Max) {
      Min = {-4, -4, 0};
      Max = {4, 4, 2};
    };
    V->SetWallpaperMode(WmSolid);
    V->ZoomExtents(true);
    V->show();
    QApplication::processEvents();
    Frame();
  }
  void TearDown() override {
    V.reset();
    SetScreenMetrics(FOld);
  }
  QImage Frame() {
    QApplication::processEvents();
    return V->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  }
  void Mouse(QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Buttons,
             Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    QMouseEvent e(Type, QPointF(At), QPointF(V->mapToGlobal(At)), Button, Buttons, Modifiers);
    QApplication::sendEvent(V.get(), &e);
  }
  void Wheel(QPoint At, int Delta) {
    QWheelEvent e(QPointF(At), QPointF(V->mapToGlobal(At)), QPoint(), QPoint(0, Delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(V.get(), &e);
  }
  void Key(int Key, Qt::KeyboardModifiers Modifiers) {
    QKeyEvent e(QEvent::KeyPress, Key, Modifiers);
    QApplication::sendEvent(V.get(), &e);
  }
  std::unique_ptr<TMavaOpenGLViewport> V;
  TScreenMetrics FOld;
};

}  // namespace

TEST_F(ViewportInput, TwoPixelDragStaysAClickAndThreeOpensTheZoomWindow) {
  int downs = 0;
  V->OnMouseDown = [&](TMavaOpenGLViewport&, std::int32_t Button, TMavaShiftState Shift, std::int32_t X,
                       std::int32_t Y) {
    ++downs;
    EXPECT_EQ(Button, SsLeft);
    EXPECT_EQ(Shift, SsLeft);
    EXPECT_EQ(X, 100);
    EXPECT_EQ(Y, 100);
  };
  const QImage before = Frame();
  Mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(downs, 1);
  Mouse(QEvent::MouseMove, {102, 100}, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(V->MouseState(), MsIdle);
  Mouse(QEvent::MouseMove, {103, 100}, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(V->MouseState(), MsZoomWindow);
  Mouse(QEvent::MouseMove, {160, 150}, Qt::NoButton, Qt::LeftButton);
  const TRect band = V->RubberBand();
  EXPECT_EQ(band.Left, 102);
  EXPECT_EQ(band.Bottom, 150);
  // The band over the frame: a black frame, and inside each pixel a third
  // of the way to the zoom-window grey (175 on this dark background).
  const QImage after = Frame();
  const int r = 2;  // device pixels per logical pixel
  EXPECT_EQ(qGray(after.pixel(102 * r, 125 * r)), 0);
  const QRgb was = before.pixel(130 * r, 125 * r), is = after.pixel(130 * r, 125 * r);
  EXPECT_NEAR(qRed(is), (qRed(was) * 170 + 175 * 85) / 255, 3);
  EXPECT_NEAR(qBlue(is), (qBlue(was) * 170 + 175 * 85) / 255, 3);
  // Far from the band nothing changed.
  EXPECT_EQ(after.pixel(20 * r, 280 * r), before.pixel(20 * r, 280 * r));
}

TEST_F(ViewportInput, RightButtonCancelsTheZoomWindowAndAReleaseZooms) {
  Mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, {150, 130}, Qt::NoButton, Qt::LeftButton);
  ASSERT_EQ(V->MouseState(), MsZoomWindow);
  Mouse(QEvent::MouseButtonPress, {150, 130}, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
  EXPECT_EQ(V->MouseState(), MsIdle);
  EXPECT_EQ(V->RubberBand().Right, 0);
  Mouse(QEvent::MouseButtonRelease, {150, 130}, Qt::LeftButton, Qt::RightButton);
  Mouse(QEvent::MouseButtonRelease, {150, 130}, Qt::RightButton, Qt::NoButton);
  EXPECT_DOUBLE_EQ(V->Zoom(), 1.0);
  // A band of 98 x 50 in 400 x 300 zooms by the tighter 400 / 98.
  Mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, {102, 100}, Qt::NoButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, {103, 100}, Qt::NoButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, {200, 150}, Qt::LeftButton, Qt::NoButton);
  EXPECT_DOUBLE_EQ(V->Zoom(), 400.0 / 98);
  EXPECT_EQ(V->ZoomHistory().Count(), 1);
  EXPECT_EQ(V->RubberBand().Right, 0);
}

TEST_F(ViewportInput, CtrlDragReportsTheSelectionWindow) {
  TMavaIntPoint from, to;
  V->OnSelectWindowEvent = [&](TMavaOpenGLViewport&, const TMavaIntPoint& A, const TMavaIntPoint& B) {
    from = A;
    to = B;
  };
  Mouse(QEvent::MouseButtonPress, {200, 100}, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
  Mouse(QEvent::MouseMove, {150, 140}, Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(V->MouseState(), MsSelectWindow);
  Mouse(QEvent::MouseButtonRelease, {120, 160}, Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
  EXPECT_EQ(from.X, 200);
  EXPECT_EQ(to.X, 120);
  EXPECT_EQ(to.Y, 160);
  EXPECT_DOUBLE_EQ(V->Zoom(), 1.0);
}

TEST_F(ViewportInput, EightHundredPixelTurnFromTwentyDegreesGivesMinus140) {
  ASSERT_DOUBLE_EQ(V->Angle(), 20.0);
  Mouse(QEvent::MouseButtonPress, {50, 50}, Qt::MiddleButton, Qt::MiddleButton);
  EXPECT_EQ(V->cursor().shape(), Qt::BitmapCursor);
  Mouse(QEvent::MouseMove, {850, 50}, Qt::NoButton, Qt::MiddleButton);
  EXPECT_DOUBLE_EQ(V->Angle(), -140.0);
  EXPECT_EQ(V->ZoomHistory().Count(), 1);
  Mouse(QEvent::MouseButtonRelease, {850, 50}, Qt::MiddleButton, Qt::NoButton);
  EXPECT_EQ(V->cursor().shape(), Qt::CrossCursor);
}

TEST_F(ViewportInput, RightDragPans) {
  Mouse(QEvent::MouseButtonPress, {100, 100}, Qt::RightButton, Qt::RightButton);
  Mouse(QEvent::MouseMove, {130, 90}, Qt::NoButton, Qt::RightButton);
  Mouse(QEvent::MouseMove, {131, 90}, Qt::NoButton, Qt::RightButton);
  EXPECT_EQ(V->Pan().X, 31);
  EXPECT_EQ(V->Pan().Y, -10);
  EXPECT_EQ(V->ZoomHistory().Count(), 1);
}

// At the centre a wheel step scales zoom and pan by 1.04; touchpad deltas
// add up to one step per 120.
TEST_F(ViewportInput, WheelStepZoomsAboutTheCentre) {
  V->SetPan({100, -50});
  Wheel({200, 150}, 120);
  EXPECT_DOUBLE_EQ(V->Zoom(), 1.04);
  EXPECT_EQ(V->Pan().X, 104);
  EXPECT_EQ(V->Pan().Y, -52);
  for (int i = 0; i < 3; ++i) Wheel({200, 150}, 30);
  EXPECT_DOUBLE_EQ(V->Zoom(), 1.04);
  Wheel({200, 150}, 30);
  EXPECT_DOUBLE_EQ(V->Zoom(), 1.04 * 1.04);
  Wheel({200, 150}, -120);
  EXPECT_NEAR(V->Zoom(), 1.04, 1e-12);
  // Outside the picture the wheel does nothing.
  Wheel({500, 150}, 120);
  EXPECT_NEAR(V->Zoom(), 1.04, 1e-12);
}

// Alt+Shift+N runs the pin button although the pin has no caption; the
// pinned bar takes its height off the rendered area.
TEST_F(ViewportInput, AltNTogglesThePin) {
  EXPECT_EQ(V->ClientHeight(), 300);
  Key(Qt::Key_N, Qt::AltModifier);  // plain Alt is the menu bar's
  EXPECT_FALSE(V->TopPanelPinned());
  Key(Qt::Key_N, Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_TRUE(V->TopPanelPinned());
  ASSERT_NE(V->Panel(), nullptr);
  EXPECT_TRUE(V->Panel()->Showing());
  Frame();
  EXPECT_EQ(V->BarHeight(), V->Panel()->PanelHeight());
  EXPECT_EQ(V->ClientHeight(), 300 - V->BarHeight());
  // Mouse positions are measured below the pinned bar.
  std::int32_t y = -1;
  V->OnMouseDown = [&](TMavaOpenGLViewport&, std::int32_t, TMavaShiftState, std::int32_t, std::int32_t Y) { y = Y; };
  Mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, {100, 100}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(y, 100 - V->BarHeight());
  Key(Qt::Key_N, Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_FALSE(V->TopPanelPinned());
  // Alt with a letter no button has goes to the owner's key handler.
  std::uint16_t seen = 0;
  TMavaShiftState seenShift = 0;
  V->OnKeyDown = [&](TMavaOpenGLViewport&, std::uint16_t& Key, TMavaShiftState Shift) {
    seen = Key;
    seenShift = Shift;
  };
  Key(Qt::Key_M, Qt::AltModifier);
  EXPECT_EQ(seen, 77);
  EXPECT_EQ(seenShift, SsAlt);
  Key(Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_EQ(seen, 107);
}

// An image rendered offscreen leaves the projection as the screen shows it:
// with the bar pinned the rendered area is shorter than the control, and the
// picks and the coordinate label that follow (drawn over the kept scene,
// without a new frame) must use that area.
TEST_F(ViewportInput, OffscreenImageKeepsTheScreenProjectionUnderAPinnedBar) {
  Key(Qt::Key_N, Qt::AltModifier | Qt::ShiftModifier);
  ASSERT_TRUE(V->TopPanelPinned());
  Frame();
  ASSERT_GT(V->BarHeight(), 0);
  const T3DCoordinate corner{4, 4, 2};
  const T3DCoordinate before = V->Project(corner);
  ASSERT_FALSE(V->RenderToBitmap(800, 600, ViewportColorNone).isNull());
  const T3DCoordinate after = V->Project(corner);
  EXPECT_NEAR(after.X, before.X, 1e-9);
  EXPECT_NEAR(after.Y, before.Y, 1e-9);
  EXPECT_NEAR(after.Z, before.Z, 1e-9);
}

// The coordinate label follows the pointer without rendering the scene
// again, and goes when the pointer leaves.
TEST_F(ViewportInput, CoordinateLabelIsDrawnOverTheKeptScene) {
  const QImage before = Frame();
  const int scenes = V->ScenesRendered();
  Mouse(QEvent::MouseMove, {200, 150}, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(V->CursorCoordinatesText().rfind("X=", 0), 0u);
  // The frame the move asked for draws the label over the kept scene.
  const QImage with = V->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(V->ScenesRendered(), scenes);
  // The label sits at the top right, 5 pixels in, much lighter than the
  // dark background (x = 393 lies between the text and the label's edge).
  const int r = 2;
  EXPECT_GT(qGray(with.pixel(393 * r, 12 * r)), qGray(before.pixel(393 * r, 12 * r)) + 60);
  EXPECT_EQ(with.pixel(20 * r, 12 * r), before.pixel(20 * r, 12 * r));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(V.get(), &leave);
  EXPECT_TRUE(V->CursorCoordinatesText().empty());
  EXPECT_EQ(Frame().pixel(393 * r, 12 * r), before.pixel(393 * r, 12 * r));
  V->ShowCoordinates = false;
  Mouse(QEvent::MouseMove, {210, 150}, Qt::NoButton, Qt::NoButton);
  EXPECT_TRUE(V->CursorCoordinatesText().empty());
}

// A press on a clipping handle drags its plane to the pointer, but never
// closer than half a percent of the framed box's diagonal to the opposite
// plane's handle.
TEST_F(ViewportInput, DraggingAClippingHandleMovesItsPlaneUpToTheOppositeOne) {
  V->SetView(VTop);
  V->ZoomExtents(true);
  V->SetClippingEnabled(true);
  Frame();
  const auto handles = V->GetClippingHandles();
  const T3DCoordinate s = V->Project(handles[0]);
  const QPoint at(static_cast<int>(std::lround(s.X)), static_cast<int>(std::lround(s.Y)));
  int downs = 0;
  V->OnMouseDown = [&](TMavaOpenGLViewport&, std::int32_t, TMavaShiftState, std::int32_t, std::int32_t) { ++downs; };
  Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(V->MouseState(), MsDragPlane);
  EXPECT_EQ(downs, 0);  // the handle takes the press
  // To the middle of the view: x = 0 there, within a pixel's width.
  const T3DCoordinate centre = V->Project({0, 0, 0});
  Mouse(QEvent::MouseMove, {static_cast<int>(std::lround(centre.X)), at.y()}, Qt::NoButton, Qt::LeftButton);
  const double pixel = 8.0 / V->ClientHeight() * 2;
  EXPECT_NEAR(-V->GetClippingPlane(0).D, 0.0, pixel);
  // Far past the opposite handle.
  Mouse(QEvent::MouseMove, {395, at.y()}, Qt::NoButton, Qt::LeftButton);
  const double margin = 0.005 * Distance3D(V->Camera().BoxMin(), V->Camera().BoxMax());
  EXPECT_NEAR(-V->GetClippingPlane(0).D, V->GetClippingHandles()[1].X - margin, 1e-9);
  Mouse(QEvent::MouseButtonRelease, {395, at.y()}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(V->MouseState(), MsIdle);
}

// The second press of a double click reaches the owner as a press with the
// double-click bit, then as a double click.
TEST_F(ViewportInput, DoubleClickIsAPressWithTheDoubleBitAndThenADoubleClick) {
  std::vector<std::string> seen;
  V->OnMouseDown = [&](TMavaOpenGLViewport&, std::int32_t, TMavaShiftState Shift, std::int32_t, std::int32_t) {
    seen.push_back((Shift & SsDouble) != 0 ? "double press" : "press");
  };
  V->OnDblClick = [&](TMavaOpenGLViewport&, std::int32_t X, std::int32_t Y) {
    seen.push_back("double click at " + std::to_string(X) + "," + std::to_string(Y));
  };
  Mouse(QEvent::MouseButtonPress, {40, 60}, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, {40, 60}, Qt::LeftButton, Qt::NoButton);
  Mouse(QEvent::MouseButtonDblClick, {40, 60}, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, {40, 60}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(seen, (std::vector<std::string>{"press", "double press", "double click at 40,60"}));
  EXPECT_EQ(V->MouseState(), MsIdle);
}
