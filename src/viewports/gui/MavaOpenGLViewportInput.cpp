// The OpenGL viewport's mouse, keys, overlays and button bar. The rules
// (click or drag, bands, pans, turns, wheel steps, handle picks) are
// TMavaViewportMouse's; this file feeds it Qt's events and applies what it
// decides.
#include <algorithm>
#include <cmath>

#include <GL/gl.h>
#include <GL/glext.h>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLFramebufferObject>
#include <QWheelEvent>

#include "foundation/MavaBaseUnitColors.h"
#include "platform/MavaKeyCodes.h"
#include "platform/ScreenMetrics.h"
#include "viewports/gui/MavaGLDrawCalls.h"
#include "viewports/gui/MavaGLText.h"
#include "viewports/gui/MavaOpenGLViewport.h"
#include "viewports/gui/MavaViewportPanel.h"
#include "viewports/gui/MavaViewportPictures.h"

using namespace MavaViewportMouse;

namespace {

// Other buttons, such as the side buttons, give 0, and that is what the owner's mouse handlers
// then receive.
std::int32_t ButtonBit(Qt::MouseButton Button) {
  switch (Button) {
    case Qt::LeftButton: return SsLeft;
    case Qt::RightButton: return SsRight;
    case Qt::MiddleButton: return SsMiddle;
    default: return 0;
  }
}

}  // namespace

// --- button bar -------------------------------------------------------------------

std::int32_t TMavaOpenGLViewport::BarHeight() const {
  // Only a pinned bar takes room from the picture. An unpinned one lies on top of it and counts as
  // 0, so the rendered area and the mouse coordinates do not shift when it slides in or out.
  if (!FTopPanelShow || !FTopPanelPinned || FPanel == nullptr || !FPanel->Showing()) return 0;
  return FPanel->PanelHeight();
}

void TMavaOpenGLViewport::CreatePanel() {
  // Safe to call repeatedly: the bar is made once, when first needed. It starts hidden, so
  // creating it for an accelerator key does not make it appear.
  if (FPanel != nullptr) return;
  FPanel = new TMavaViewportPanel(this, this);
  FPanel->setGeometry(0, 0, width(), FPanel->PanelHeight());
  FPanel->hide();
}

void TMavaOpenGLViewport::StopPanelTimer() {
  if (FPanelTimer.isActive()) FPanelTimer.stop();
}

void TMavaOpenGLViewport::PanelTimerTick() {
  // Stopping first makes this a single tick per hover; the next mouse move in the top strip can
  // start the wait again.
  StopPanelTimer();
  CreatePanel();
  FPanel->ShowPanel();
}

void TMavaOpenGLViewport::UpdatePanelButtons() {
  if (FPanel == nullptr) return;
  FPanel->Bar().UpdateCaptions();
  FPanel->UpdateButtons();
}

void TMavaOpenGLViewport::RefreshPanel() {
  if (FPanel != nullptr && FPanel->Showing()) FPanel->UpdateButtons();
}

void TMavaOpenGLViewport::SetButtonOptions(TMavaButtonOptions Value) {
  // Bits outside AllButtonOptions are dropped. The value is kept even while there is no panel, so
  // it can be set before the bar exists.
  FButtonOptions = Value & AllButtonOptions;
  if (FPanel == nullptr) return;
  FPanel->Bar().UpdateVisibility();
  FPanel->UpdateButtons();
}

void TMavaOpenGLViewport::SetTopPanelShow(bool Value) {
  if (Value == FTopPanelShow) return;
  FTopPanelShow = Value;
  if (Value) {
    // Without a parent no panel is made here, which is why FPanel is tested again below.
    if (parentWidget() != nullptr) CreatePanel();
    // An unpinned bar is not shown at once; it waits until mouseMoveEvent sees the pointer rest in
    // the top strip.
    if (FTopPanelPinned) {
      StopPanelTimer();
      if (FPanel != nullptr) FPanel->ShowPanel();
    }
  } else {
    if (FPanel != nullptr && FPanel->Showing()) FPanel->HidePanel();
    // A hover wait still running would otherwise bring the bar up after it was switched off.
    StopPanelTimer();
  }
  Invalidate();
}

void TMavaOpenGLViewport::SetTopPanelPinned(bool Value) {
  // Stored even while the bar is switched off, so that SetTopPanelShow finds the choice later.
  FTopPanelPinned = Value;
  if (!FTopPanelShow) return;
  if (Value) {
    if (parentWidget() != nullptr) CreatePanel();
    if (FPanel != nullptr && !FPanel->Showing()) FPanel->ShowPanel();
  } else if (FPanel != nullptr && FPanel->Showing()) {
    FPanel->update();
    // With the pointer on it, an unpinned bar stays open for now, so it does not vanish under the
    // user's click on the pin.
    if (!FPanel->underMouse()) FPanel->HidePanel();
  }
  // The rendered area changed height.
  if (isVisible() && parentWidget() != nullptr) {
    // A view the user has zoomed or panned is kept and merely repainted; an untouched one is
    // fitted again to the new height.
    if (IsZoomedOrPanned())
      Invalidate();
    else
      ZoomExtents(false);
  }
  Invalidate();
}

// Returns true only if a button has this letter and was clicked. On false, keyPressEvent treats
// the key like any other.
bool TMavaOpenGLViewport::RunAccelerator(char Key) {
  CreatePanel();
  TMavaButtonBar& bar = FPanel->Bar();
  // The bar may have been created just now or be out of date while hidden, so its buttons are
  // brought up to date before the search.
  bar.UpdateVisibility();
  bar.UpdateButtons();
  TMavaViewportButton* button = bar.FindAccelerator(Key);
  if (button == nullptr) return false;
  bar.ButtonClick(*button);
  FPanel->UpdateButtons();
  FPanel->update();
  return true;
}

void TMavaOpenGLViewport::BarPrint() {
  if (OnPrint) OnPrint(*this);
}

void TMavaOpenGLViewport::BarSaveImage() {
  if (OnSaveImage) OnSaveImage(*this);
}

void TMavaOpenGLViewport::BarButtonClicked(TMavaButtonOption Option) {
  if (OnButtonClick) OnButtonClick(*this, Option);
}

// --- zooming -------------------------------------------------------------------------

void TMavaOpenGLViewport::ZoomToWindow() {
  // Remembered before the change, so that the user can return to the view as it was.
  PushZoomHistory();
  // The band's corners come from FMouse, so whoever calls this must have set DownPosition and
  // BandEnd; mouseReleaseEvent does so just before.
  const TZoomAndPan r = MavaViewportMouse::ZoomToWindow({Zoom(), FCamera.PanX, FCamera.PanY}, FMouse.DownPosition,
                                                        FMouse.BandEnd, width(), height(), BarHeight());
  // The zoom goes first because SetZoom rescales the current pan. The result's pan already fits
  // the new zoom and must not be rescaled.
  FCamera.SetZoom(r.Zoom);
  FCamera.PanX = r.PanX;
  FCamera.PanY = r.PanY;
  Invalidate();
}

// --- mouse ----------------------------------------------------------------------------

std::int32_t TMavaOpenGLViewport::AdjustY(double Y) const {
  // Converts from widget to picture coordinates: with a pinned bar 30 high, 100.7 becomes 100 - 30
  // = 70, and a point on the bar becomes negative. floor, unlike a plain cast, also rounds -0.4
  // down to -1, so a point just above the edge stays outside.
  return static_cast<std::int32_t>(std::floor(Y)) - BarHeight();
}

void TMavaOpenGLViewport::mousePressEvent(QMouseEvent* Event) { HandlePress(Event, false); }

void TMavaOpenGLViewport::HandlePress(QMouseEvent* Event, bool DoubleClick) {
  const TMavaShiftState shift = ShiftStateFromQt(Event->modifiers(), Event->buttons(), DoubleClick);
  FShiftState = shift;
  const std::int32_t x = static_cast<std::int32_t>(std::floor(Event->position().x()));
  const std::int32_t y = AdjustY(Event->position().y());
  // Taken anew for each press and move, since the owner may set or remove the handler at any time.
  FMouse.CanSelectWindow = static_cast<bool>(OnSelectWindowEvent);
  // When the mouse rules refuse the press, a band still on screen is erased and the owner hears
  // nothing of it.
  if (!FMouse.Press(shift, {x, y})) {
    DrawRubberBand({}, {}, false);
    return;
  }
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  // The handles are picked where they appear on screen, so this needs a frame whose projection
  // Project can use.
  if (FClippingEnabled && Event->button() == Qt::LeftButton && FFrameReady) {
    std::array<T3DCoordinate, 6> projected;
    const auto handles = GetClippingHandles();
    for (std::size_t i = 0; i < handles.size(); ++i) projected[i] = Project(handles[i]);
    const std::int32_t handle = PickHandle(projected, x, y, HandleTolerance(ScreenMetrics().PixelsPerInch));
    if (handle >= 0) {
      // Taking hold of a handle uses up the press: OnMouseDown is not called, and the following
      // moves drag the plane.
      FMouse.GrabPlane(handle);
      return;
    }
  }
  if (OnMouseDown && !FDrawing) OnMouseDown(*this, ButtonBit(Event->button()), shift, x, y);
  // The owner's handler may have moved the focus elsewhere, so it is checked a second time.
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  if ((shift & SsMiddle) != 0 && FCamera.View == VPerspective && !FDrawing)
    setCursor(MavaViewportCursor(CkRotateViewport));
}

void TMavaOpenGLViewport::mouseMoveEvent(QMouseEvent* Event) {
  if (FDrawing) return;
  const TMavaShiftState shift = ShiftStateFromQt(Event->modifiers(), Event->buttons());
  FShiftState = shift;
  const double rawY = Event->position().y();
  // The bar slides in when the pointer rests in the top strip, no button or
  // modifier held.
  if (rawY >= 0 && rawY < PanelHoverHeight && shift == 0 && FTopPanelShow) {
    // Only started when not yet running; restarting it on every move would keep putting the bar
    // off while the pointer trembles in the strip.
    if (!FPanelTimer.isActive()) FPanelTimer.start();
  } else {
    StopPanelTimer();
  }
  const std::int32_t x = static_cast<std::int32_t>(std::floor(Event->position().x()));
  const std::int32_t y = AdjustY(rawY);
  FMouse.CanSelectWindow = static_cast<bool>(OnSelectWindowEvent);
  FMouse.OnAllowPanOrZoom = OnAllowPanOrZoomRequest;
  // Move decides what the pointer's motion means; the rest of this method carries out its answer,
  // and more than one part may apply to a single move.
  const TMavaViewportMouse::TMove m = FMouse.Move(shift, {x, y});
  if (m.Unmoved) return;
  ShowCursorCoordinates(x, y);
  if (m.BandStarted || m.BandChanged) DrawRubberBand(FMouse.DownPosition, FMouse.BandEnd, true);
  // While a band is being stretched the moves belong to it, and OnMouseMove is not called.
  if (m.BandChanged) return;
  if (m.DragPlane) {
    // One number serves three arrays: it picks the handle, the plane, and the axis limits in
    // LimitPlaneDrag, so their order must agree.
    const std::size_t i = static_cast<std::size_t>(FMouse.DraggedPlane);
    const auto handles = GetClippingHandles();
    // The pointer has no depth of its own, so it borrows the handle's: unprojecting with s.Z keeps
    // the dragged point level with the handle as seen from the viewer.
    const T3DCoordinate s = Project(handles[i]);
    // Half a percent of the box's diagonal: a diagonal of 200 gives a margin of 1.
    const double margin = 0.005 * Distance3D(FCamera.BoxMin(), FCamera.BoxMax());
    const T3DCoordinate p = LimitPlaneDrag(FMouse.DraggedPlane, UnProject(x, y, s.Z), handles, margin);
    TMavaClippingPlanes planes = FClipping;
    planes.Planes[i] = PlaneThrough(planes.Planes[i], p);
    SetClippingPlanes(planes);
  }
  if (m.PushZoomHistory) PushZoomHistory();
  if (m.Panned && (m.PanBy.X != 0 || m.PanBy.Y != 0)) SetPan({FCamera.PanX + m.PanBy.X, FCamera.PanY + m.PanBy.Y});
  if (m.Rotated) {
    // Holds back repaints while both angles change, so a turn costs one frame instead of two. The
    // counter has to be lowered again before Invalidate.
    BeginUpdate();
    SetAngle(WrapDegrees(Angle() + m.AngleBy));
    SetElevation(WrapDegrees(Elevation() + m.ElevationBy));
    --FUpdateCounter;
    Invalidate();
  }
  if (m.PanCursor) setCursor(MavaViewportCursor(CkPanViewport));
  // Called after the viewport's own changes, so the handler already sees the new pan, angles and
  // planes.
  if (OnMouseMove) OnMouseMove(*this, shift, x, y);
}

void TMavaOpenGLViewport::mouseReleaseEvent(QMouseEvent* Event) {
  // Qt no longer lists the released button in buttons(), so shift lacks it. OnMouseUp learns of it
  // through its separate button argument.
  const TMavaShiftState shift = ShiftStateFromQt(Event->modifiers(), Event->buttons());
  FShiftState = shift;
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  if (FDrawing) return;
  const std::int32_t x = static_cast<std::int32_t>(std::floor(Event->position().x()));
  const std::int32_t y = AdjustY(Event->position().y());
  const TMavaViewportMouse::TRelease r = FMouse.Release({x, y});
  if (r.EraseBand) DrawRubberBand(r.Start, r.End, false);
  if (r.ZoomToWindow) {
    // ZoomToWindow reads its corners from FMouse, so the corners of the finished band are written
    // back first.
    FMouse.DownPosition = r.Start;
    FMouse.BandEnd = r.End;
    ZoomToWindow();
  }
  if (r.SelectWindow && OnSelectWindowEvent) OnSelectWindowEvent(*this, r.Start, r.End);
  if (OnMouseUp) OnMouseUp(*this, ButtonBit(Event->button()), shift, x, y);
  // Ends the turning or panning cursor that a press or move may have set.
  if (cursor().shape() != Qt::CrossCursor) setCursor(Qt::CrossCursor);
}

// The second press of a double click is a press with the double-click bit
// (the owner's handlers see it as such), followed by OnDblClick.
void TMavaOpenGLViewport::mouseDoubleClickEvent(QMouseEvent* Event) {
  HandlePress(Event, true);
  if (Event->button() == Qt::LeftButton && OnDblClick)
    OnDblClick(*this, static_cast<std::int32_t>(std::floor(Event->position().x())), AdjustY(Event->position().y()));
}

void TMavaOpenGLViewport::wheelEvent(QWheelEvent* Event) {
  // Accepted even when nothing is zoomed, so that a scrolling parent does not move while the
  // pointer is over the viewport.
  Event->accept();
  const std::int32_t x = static_cast<std::int32_t>(std::floor(Event->position().x()));
  const std::int32_t y = AdjustY(Event->position().y());
  // Over a pinned bar y is negative, so the wheel does nothing there.
  if (x < 0 || x >= FRenderWidth || y < 0 || y >= FRenderHeight) return;
  // Zooming now would shift the picture beneath a band whose corners are fixed in pixels.
  if (FMouse.State == MsZoomWindow || FMouse.State == MsSelectWindow) return;
  const QPoint angle = Event->angleDelta();
  // Some platforms report the wheel as horizontal while Alt is held, so the x part stands in when
  // there is no y part.
  const std::int32_t step = FWheel.Add(angle.y() != 0 ? angle.y() : angle.x());
  // Leaving before PushZoomHistory keeps wheel events that make no step out of the history.
  if (step == 0) return;
  PushZoomHistory();
  const double old = Zoom();
  const TZoomAndPan r = WheelZoom({old, FCamera.PanX, FCamera.PanY}, x, y, FRenderWidth, FRenderHeight, step);
  FCamera.SetZoom(r.Zoom);
  FCamera.PanX = r.PanX;
  FCamera.PanY = r.PanY;
  if (std::fabs(r.Zoom - old) > 1e-5) Invalidate();
  // The point under the pointer changed although the pointer did not move:
  // the label follows now, with the camera's new projection (the depth is
  // the last frame's; the two coordinates of a plane view need none).
  if (ShowCoordinates && FFrameReady) {
    TMavaOpenGLCamera::TModelTransformation transformation;
    if (OnModelTransformation)
      transformation = [this](TMavaTransformationMatrix& M, T3DCoordinate& Eye) { OnModelTransformation(*this, M, Eye); };
    FCamera.SetupProjection(FRenderWidth, FRenderHeight, transformation);
    ShowCursorCoordinates(x, y);
  }
}

void TMavaOpenGLViewport::enterEvent(QEnterEvent* Event) {
  QOpenGLWidget::enterEvent(Event);
  if (OnMouseEnter) OnMouseEnter(*this);
}

void TMavaOpenGLViewport::leaveEvent(QEvent* Event) {
  QOpenGLWidget::leaveEvent(Event);
  // Otherwise the bar could slide in after the pointer has left.
  StopPanelTimer();
  if (cursor().shape() != Qt::CrossCursor) setCursor(Qt::CrossCursor);
  if (ShowCoordinates && !FLabelText.empty()) {
    FLabelText.clear();
    InvalidateOverlays();
  }
  if (OnMouseLeave) OnMouseLeave(*this);
}

// --- keys -----------------------------------------------------------------------------

void TMavaOpenGLViewport::keyPressEvent(QKeyEvent* Event) {
  const TMavaShiftState shift = ShiftStateFromQt(Event->modifiers());
  const int key = Event->key();
  // Alt, Shift and a letter click the bar's button with that letter (plain
  // Alt and a letter is the menu bar's).
  if (BarAcceleratorChord(shift) && FTopPanelShow && key >= Qt::Key_A && key <= Qt::Key_Z &&
      RunAccelerator(static_cast<char>('A' + (key - Qt::Key_A)))) {
    Event->accept();
    return;
  }
  std::uint16_t vk = VirtualKeyFromQt(key, Event->modifiers());
  if (vk != 0 && OnKeyDown) {
    // The handler can change vk: setting it to 0 marks the key as used. Any other value passes the
    // key on to Qt, which offers it to the parent widget.
    OnKeyDown(*this, vk, shift);
    if (vk == 0) {
      Event->accept();
      return;
    }
  }
  QOpenGLWidget::keyPressEvent(Event);
}

void TMavaOpenGLViewport::keyReleaseEvent(QKeyEvent* Event) {
  std::uint16_t vk = VirtualKeyFromQt(Event->key(), Event->modifiers());
  if (vk != 0 && OnKeyUp) {
    OnKeyUp(*this, vk, ShiftStateFromQt(Event->modifiers()));
    // Unlike a key press, a release counts as used whenever a handler is set, whatever it does
    // with vk.
    Event->accept();
    return;
  }
  QOpenGLWidget::keyReleaseEvent(Event);
}

void TMavaOpenGLViewport::resizeEvent(QResizeEvent* Event) {
  // The base class resizes the widget's framebuffer here, so this call must stay.
  QOpenGLWidget::resizeEvent(Event);
  if (FPanel != nullptr) FPanel->LayoutPanel();
}

// --- overlays ----------------------------------------------------------------------------

void TMavaOpenGLViewport::DrawRubberBand(const TMavaIntPoint& Start, const TMavaIntPoint& End, bool Show) {
  // Erasing ignores the corners and asks for a repaint only if a band was showing, so callers need
  // not check first.
  if (!Show) {
    if (FBandVisible) {
      FBandVisible = false;
      InvalidateOverlays();
    }
    return;
  }
  FBand = BandRect(Start, End, FRenderWidth, FRenderHeight);
  FBandColour = BandColour(FMouse.State, FColor, Start, End);
  FBandVisible = true;
  InvalidateOverlays();
}

void TMavaOpenGLViewport::ShowCursorCoordinates(std::int32_t X, std::int32_t Y) {
  if (!ShowCoordinates) return;
  T3DCoordinate p = PointUnderCursor(X, Y);
  std::uint8_t decimals = 3;
  if (OnRequestDecimals) OnRequestDecimals(decimals);
  bool show = true;
  // The owner may change the point or clear show; in the latter case the label keeps its previous
  // text.
  if (OnRequestCursorCoordinates) OnRequestCursorCoordinates({0, 0}, p, show);
  if (!show) return;
  std::string text = CoordinateText(p, LabelDecimals(decimals, Zoom()), FCamera.View);
  // Small moves often round to the same text, and then no repaint is needed.
  if (text == FLabelText) return;
  FLabelText = std::move(text);
  InvalidateOverlays();
}

void TMavaOpenGLViewport::InvalidateOverlays() {
  // Nothing is requested while updates are held back, but the band and label already hold their
  // new values for the next frame.
  if (FUpdateCounter > 0) return;
  // A frame already due renders everything anyway.
  if (!FFullFramePending) FOverlaysOnly = true;
  update();
}

void TMavaOpenGLViewport::KeepScene() {
  // Cleared first, so that each early return below leaves RestoreScene refusing the old copy.
  FSceneValid = false;
  if (FSceneCacheFailed || !QOpenGLFramebufferObject::hasOpenGLFramebufferBlit()) return;
  // The framebuffer is counted in device pixels: a widget 800 wide at a ratio of 1.5 needs a copy
  // 1200 wide.
  const double ratio = PixelRatio();
  const QSize size(static_cast<int>(std::lround(width() * ratio)), static_cast<int>(std::lround(height() * ratio)));
  if (size.isEmpty()) return;
  if (FScene == nullptr || FScene->size() != size)
    FScene = std::make_unique<QOpenGLFramebufferObject>(size, QOpenGLFramebufferObject::CombinedDepthStencil);
  while (glGetError() != GL_NO_ERROR) {
  }
  // A null source means the context's default framebuffer, here the widget's. Depth is copied
  // along with the colours so that depth reads still work on a restored scene; GL allows depth
  // copies only with GL_NEAREST.
  QOpenGLFramebufferObject::blitFramebuffer(FScene.get(), QRect(QPoint(), size), nullptr, QRect(QPoint(), size),
                                            GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  if (glGetError() != GL_NO_ERROR || !FScene->isValid()) {
    // Keep rendering whole frames on a driver that cannot copy the scene.
    FSceneCacheFailed = true;
    FScene.reset();
    return;
  }
  FSceneValid = true;
}

bool TMavaOpenGLViewport::RestoreScene() {
  // A false result means nothing usable was restored and the caller has to render the whole scene.
  if (!FSceneValid || FScene == nullptr || FSceneCacheFailed) return false;
  const double ratio = PixelRatio();
  const QSize size(static_cast<int>(std::lround(width() * ratio)), static_cast<int>(std::lround(height() * ratio)));
  // The copy is pixel for pixel, so one made before a resize or a change of pixel ratio cannot be
  // used.
  if (FScene->size() != size) return false;
  while (glGetError() != GL_NO_ERROR) {
  }
  QOpenGLFramebufferObject::blitFramebuffer(nullptr, QRect(QPoint(), size), FScene.get(), QRect(QPoint(), size),
                                            GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  if (glGetError() != GL_NO_ERROR) {
    FSceneCacheFailed = true;
    return false;
  }
  return true;
}

void TMavaOpenGLViewport::DrawOverlays() {
  // Overlays are for the screen only, and with neither band nor label the GL state is left
  // untouched.
  if (FOffscreen || (!FBandVisible && FLabelText.empty())) return;
  const double ratio = PixelRatio();
  // GL counts from the bottom left, so starting at 0 with the rendered height leaves out exactly
  // the strip under a pinned bar.
  glViewport(0, 0, static_cast<GLsizei>(std::lround(FRenderWidth * ratio)),
             static_cast<GLsizei>(std::lround(FRenderHeight * ratio)));
  // Remembered so that the last line can hand the lighting back as the scene had it.
  const bool lighting = FLightingOn;
  SetLighting(false);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_LINE_STIPPLE);
  glDisable(GL_LINE_SMOOTH);
  // A wireframe scene may have left line mode on, which would turn the filled rectangles into
  // outlines.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  BeginOverlay2D();
  const double h = FRenderHeight;
  // A rectangle of window pixels (y down) in the overlay's y-up space.
  auto fill = [&](double L, double T, double R, double B) {
    MavaGLDrawCalls().Begin(GL_QUADS);
    glVertex2d(L, h - T);
    glVertex2d(R, h - T);
    glVertex2d(R, h - B);
    glVertex2d(L, h - B);
    glEnd();
  };
  auto frame = [&](double L, double T, double R, double B) {
    // The width is in device pixels, so multiplying by the ratio keeps the frame one widget pixel
    // thick.
    glLineWidth(static_cast<GLfloat>(ratio));
    MavaGLDrawCalls().Begin(GL_LINE_LOOP);
    // Half a pixel inwards puts the line on pixel centres: a left edge of 10 is drawn at 10.5 and
    // stays inside the rectangle.
    glVertex2d(L + 0.5, h - T - 0.5);
    glVertex2d(R - 0.5, h - T - 0.5);
    glVertex2d(R - 0.5, h - B + 0.5);
    glVertex2d(L + 0.5, h - B + 0.5);
    glEnd();
  };
  // A band without width or height, as right after the press, is skipped.
  if (FBandVisible && FBand.Right > FBand.Left && FBand.Bottom > FBand.Top) {
    // Each pixel a third of the way towards the band's colour, in a black frame.
    glColor4ub(GetRValue(FBandColour), GetGValue(FBandColour), GetBValue(FBandColour), 85);
    fill(FBand.Left, FBand.Top, FBand.Right, FBand.Bottom);
    glColor4ub(0, 0, 0, 255);
    frame(FBand.Left, FBand.Top, FBand.Right, FBand.Bottom);
  }
  if (!FLabelText.empty()) {
    const double textWidth = MavaGLText::TextWidth(MavaGLText::SmallFont, FLabelText);
    const double textHeight = MavaGLText::TextHeight(MavaGLText::SmallFont);
    // Leaves 3 pixels on each side and 2 above and below: a text 50.2 wide gets a box of 51 + 6 =
    // 57.
    const double w = std::ceil(textWidth) + 6, lh = std::ceil(textHeight) + 4;
    const double right = FRenderWidth - 5;
    // Below an unpinned bar that covers the top of the picture.
    const double top = 5 + (FTopPanelShow && FPanel != nullptr && FPanel->Showing() && BarHeight() == 0
                                ? FPanel->PanelHeight()
                                : 0);
    // The background shows through, blended most of the way to white.
    glColor4ub(255, 255, 255, 165);
    fill(right - w, top, right, top + lh);
    // Estimates the colour the label really has, using the same 165 as the box's alpha above;
    // change the two together. Light results get black text and dark ones white.
    const TColor under = BlendColors(clWhite, FColor, 165);
    const bool dark = GrayValue(under) > 127;
    glColor4ub(dark ? 0 : 255, dark ? 0 : 255, dark ? 0 : 255, 255);
    const QFontMetricsF metrics(MavaGLText::Font(MavaGLText::SmallFont, 1.0));
    // The text position is in device pixels measured from the bottom, hence the scaling and the
    // subtraction from h. Adding the ascent to the top margin gives the baseline.
    DrawTextAtWindow((right - w + 3) * ratio, (h - (top + 2 + metrics.ascent())) * ratio, 0.0, FLabelText,
                     MavaGLText::SmallFont);
  }
  EndOverlay2D();
  // Back to GL's default width, as the frame may have widened it.
  glLineWidth(1.0f);
  SetLighting(lighting);
}
