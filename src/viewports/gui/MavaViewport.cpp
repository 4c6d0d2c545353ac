/*
 * Shows a model in a Qt widget and sends the same drawing to a bitmap, a metafile or a printer.
 * Camera and appearance changes mark the picture dirty; paintEvent then has it composed into an
 * offscreen bitmap, copies that to the widget and lays the rubber band and coordinate label on
 * top. Draw paints the background, the axes and, through OnRedraw, the owner's content, which uses
 * the primitives here on whatever target is set. Each output saves the camera and targets, sets
 * its own, calls Draw and restores them.
 */
#include "viewports/gui/MavaViewport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QKeyEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QWheelEvent>

#include "foundation/MavaBaseUnitColors.h"
#include "foundation/MavaBaseUnitText.h"
#include "foundation/MavaFileTools.h"
#include "platform/DialogService.h"
#include "platform/MavaKeyCodes.h"
#include "platform/ScreenMetrics.h"
#include "platform/Translate.h"
#include "drawing/MavaViewportDrawing.h"
#include "viewports/gui/MavaSaveImageDialog.h"
#include "viewports/gui/MavaViewportPanel.h"
#include "viewports/gui/MavaViewportPictures.h"
#include "drawing/MavaMetafile.h"

namespace {

QColor ToQColor(TColor C) { return QColor(GetRValue(C), GetGValue(C), GetBValue(C)); }

QPoint ToQPoint(const TMavaIntPoint& P) { return QPoint(P.X, P.Y); }

Qt::PenStyle ToQtPenStyle(TPenStyle Style) {
  switch (Style) {
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    case psClear: return Qt::NoPen;
    // Covers psSolid and any style without a counterpart in the list.
    default: return Qt::SolidLine;
  }
}

// Puts Value in place of the first "%s" of Text.
std::string Substitute(std::string Text, const std::string& Value) {
  const size_t At = Text.find("%s");
  if (At != std::string::npos) Text.replace(At, 2, Value);
  return Text;
}

QPolygon ToQPolygon(std::span<const TMavaIntPoint> Points) {
  QPolygon Result(static_cast<int>(Points.size()));
  for (size_t I = 0; I < Points.size(); ++I) Result[static_cast<int>(I)] = ToQPoint(Points[I]);
  return Result;
}

constexpr TMavaButtonOptions Default2DButtons =
    ButtonOption(BoPrint) | ButtonOption(BoSave) | ButtonOption(BoZoomExtents) | ButtonOption(BoZoomOut) |
    ButtonOption(BoZoomIn) | ButtonOption(BoZoomPrevious) | ButtonOption(BoViewPerspective) |
    ButtonOption(BoViewFront) | ButtonOption(BoViewRight) | ButtonOption(BoViewTop) | ButtonOption(BoWireFrame) |
    ButtonOption(BoShade) | ButtonOption(BoPin);

}  // namespace

TMavaViewport::TMavaViewport(QWidget* Parent) : QWidget(Parent) {
  FButtonOptions = Default2DButtons;
  FAxisFont = QFont("Arial");
  FAxisFont.setPointSize(8);
  FFont = font();
  // The widget promises Qt to paint its whole area itself, so nothing is erased beforehand and the
  // picture does not flicker.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  // Moves must arrive with no button held too, for the coordinate label and for the timer that
  // opens the button bar.
  setMouseTracking(true);
  setFocusPolicy(Qt::WheelFocus);
  setCursor(Qt::CrossCursor);
  resize(300, 150);
  // The bitmap must exist from here on, because the drawing methods fall back on its canvas when
  // FDrawCanvas is null.
  FOffscreenBitmap = std::make_unique<TFastBMP>(10, 10);
  FOffscreenBitmap->SetSize(width(), height());
  FCamera.SetViewType(FvPerspective);
  // The timer is made only if the flag is already set here, so the other methods test the pointer.
  // It repeats, but PanelTimerTimer stops it at its first tick; the bar opens once the pointer has
  // spent 200 ms in the top zone.
  if (FTopPanelShow) {
    FPanelTimer = new QTimer(this);
    FPanelTimer->setSingleShot(false);
    FPanelTimer->setInterval(200);
    connect(FPanelTimer, &QTimer::timeout, this, [this] { PanelTimerTimer(); });
  }
}

TMavaViewport::~TMavaViewport() {
  if (FPanelTimer) FPanelTimer->stop();
  // The connections call setters that use FCamera. QObject would cut them only in its own
  // destructor, after the members of this class are gone.
  if (FHorScrollbar) QObject::disconnect(FHorConnection);
  if (FVertScrollbar) QObject::disconnect(FVertConnection);
}

// --- updates --------------------------------------------------------------------------------

void TMavaViewport::EndUpdate() {
  // The count stops at zero, so an EndUpdate too many still only asks for a repaint. In nested
  // updates the outermost EndUpdate is the one that repaints.
  if (FUpdateCount > 0) --FUpdateCount;
  if (FUpdateCount == 0) Invalidate();
}

void TMavaViewport::Invalidate() {
  // The flag is set even while updates are locked, so the change is not lost when a paint comes
  // later.
  FPictureDirty = true;
  if (FUpdateCount <= 0) update();
}

void TMavaViewport::Refresh() {
  // Unlike Invalidate, this paints before it returns. While updates are locked it does nothing,
  // since the last EndUpdate marks the picture dirty anyway.
  if (FUpdateCount > 0) return;
  FPictureDirty = true;
  repaint();
}

bool TMavaViewport::PinnedPanelShown() const {
  // Only a pinned bar takes height from the picture. An unpinned one lies over the drawing and
  // leaves the top offset at 0.
  return FTopPanelShow && FTopPanelPinned && FPanel != nullptr && FPanel->Showing();
}

std::int32_t TMavaViewport::GetTopOffset() const { return PinnedPanelShown() ? FPanel->PanelHeight() : 0; }

void TMavaViewport::UpdateDrawingArea() {
  // An output has put its own size in these fields, and the widget's size must not replace it
  // halfway.
  if (FDrawingOffscreen) return;
  FDrawWidth = width();
  // A widget 400 high under a pinned bar of 30 leaves 370 for drawing; a widget lower than the bar
  // leaves 0, not a negative height.
  FDrawHeight = std::max(0, height() - GetTopOffset());
}

// --- camera ---------------------------------------------------------------------------------

void TMavaViewport::SyncScrollBars() {
  const bool Perspective = FCamera.ViewType == FvPerspective;
  if (FHorScrollbar) {
    // With its signals blocked, the bar can follow the camera without reporting the new position
    // as a change made by the user.
    const QSignalBlocker Block(FHorScrollbar.data());
    FHorScrollbar->setValue(RoundToPixel(FCamera.Angle));
    FHorScrollbar->setVisible(Perspective);
  }
  if (FVertScrollbar) {
    const QSignalBlocker Block(FVertScrollbar.data());
    FVertScrollbar->setValue(RoundToPixel(FCamera.Elevation));
    FVertScrollbar->setVisible(Perspective);
  }
}

void TMavaViewport::SetViewType(TMavaViewType Value) {
  if (Value == FCamera.ViewType) return;
  FCamera.SetViewType(Value);
  // The records hold zooms and pans made for the old view, which mean nothing in the new one.
  FZoomHistory.Clear();
  SyncScrollBars();
  FLabelVisible = false;
  // The stored box is the starting value, so without a handler the new view is fitted to the box
  // already known. OnChangeViewType comes last, when the camera has been fitted.
  T3DCoordinate Min = FCamera.ExtentsMin, Max = FCamera.ExtentsMax;
  if (OnRequestExtents) OnRequestExtents(*this, Min, Max);
  FitExtents(Min, Max);
  UpdatePanelButtons();
  if (OnChangeViewType) OnChangeViewType(*this);
}

void TMavaViewport::SetAngle(double Degrees) {
  // Differences of up to 0.001 degree count as no change and save a refit.
  if (std::fabs(Degrees - FCamera.Angle) <= 0.001) return;
  FCamera.Angle = Degrees;
  // The angle is written straight into the camera, so UpdateAngles has to run before the refit
  // below uses it.
  FCamera.UpdateAngles();
  if (FHorScrollbar) {
    const QSignalBlocker Block(FHorScrollbar.data());
    FHorScrollbar->setValue(RoundToPixel(Degrees));
  }
  RefitStoredBox();
}

void TMavaViewport::SetElevation(double Degrees) {
  if (Degrees == FCamera.Elevation) return;
  FCamera.Elevation = Degrees;
  FCamera.UpdateAngles();
  // The bar holds whole degrees, so it is touched only when the rounded elevation differs from its
  // position.
  if (FVertScrollbar && FVertScrollbar->value() != RoundToPixel(Degrees)) {
    const QSignalBlocker Block(FVertScrollbar.data());
    FVertScrollbar->setValue(RoundToPixel(Degrees));
  }
  RefitStoredBox();
}

void TMavaViewport::SetCameraType(TMavaCameraType Value) {
  if (Value == FCamera.CameraType) return;
  FCamera.SetCameraType(Value);
  RefitStoredBox();
}

void TMavaViewport::SetMargin(double Value) {
  // A negative margin is taken as none, and only then compared with the present one.
  if (Value < 0) Value = 0;
  if (Value == FCamera.Margin) return;
  FCamera.Margin = Value;
  // At zoom 1 the model is framed afresh, so the new margin shows at once. At any other zoom the
  // user's framing is kept and the picture is only repainted.
  if (FCamera.Zoom != 1.0)
    Invalidate();
  else
    ZoomExtents();
}

void TMavaViewport::SetPan(const TMavaIntPoint& Value) {
  if (Value.X == FCamera.Pan.X && Value.Y == FCamera.Pan.Y) return;
  FCamera.Pan = Value;
  Invalidate();
}

void TMavaViewport::AttachAngleBar(QPointer<QScrollBar>& Slot, QMetaObject::Connection& Connection,
                                   QScrollBar* Bar, double TMava2DCamera::*Angle,
                                   void (TMavaViewport::*Set)(double)) {
  // Both angle bars share this routine; the member pointers choose the camera field and its
  // setter. The old connection goes first, so a replaced bar no longer steers the camera. A null
  // Bar only detaches.
  if (Slot) QObject::disconnect(Connection);
  Slot = Bar;
  if (!Bar) return;
  Bar->setRange(-180, 180);
  // Done before connecting, so giving the bar its first position does not turn the camera.
  if (Bar->value() != RoundToPixel(FCamera.*Angle)) Bar->setValue(RoundToPixel(FCamera.*Angle));
  Bar->setVisible(FCamera.ViewType == FvPerspective);
  Connection = connect(Bar, &QScrollBar::valueChanged, this, [this, Angle, Set](int Position) {
    // The bar knows only whole degrees. With the camera at 30.4 a report of 30 is ignored and the
    // fraction survives; a move to 31 sets exactly 31.
    if (Position != RoundToPixel(FCamera.*Angle)) (this->*Set)(Position);
  });
}

void TMavaViewport::SetHorScrollbar(QScrollBar* Bar) {
  AttachAngleBar(FHorScrollbar, FHorConnection, Bar, &TMava2DCamera::Angle, &TMavaViewport::SetAngle);
}

void TMavaViewport::SetVertScrollbar(QScrollBar* Bar) {
  AttachAngleBar(FVertScrollbar, FVertConnection, Bar, &TMava2DCamera::Elevation, &TMavaViewport::SetElevation);
}

// --- fitting and zoom -------------------------------------------------------------------------

void TMavaViewport::RefitStoredBox() { FitExtents(FCamera.ExtentsMin, FCamera.ExtentsMax); }

void TMavaViewport::FitExtents(const T3DCoordinate& Min, const T3DCoordinate& Max) {
  // On screen the widget's present size is used, because the stored drawing size is renewed only
  // when the picture is composed. An output, or a viewport with no parent that is not visible,
  // uses the stored size, so that size must be set before the call.
  std::int32_t W = FDrawWidth, H = FDrawHeight;
  const bool OnScreen = parentWidget() != nullptr || isVisible();
  if (OnScreen && !FDrawingOffscreen) {
    W = width();
    H = std::max(0, height() - GetTopOffset());
  }
  FCamera.Fit(Min, Max, W, H);
  if (OnScreen && !FDrawingOffscreen) Invalidate();
}

void TMavaViewport::ZoomExtents() {
  if (!OnRequestExtents) return;
  // The box starts inside out so that a handler can widen it by simple minimum and maximum. An
  // axis that nothing widened still has Max below Min and becomes 0 to 1, which gives the camera a
  // box it can fit even for an empty model.
  T3DCoordinate Min{1e10, 1e10, 1e10}, Max{-1e10, -1e10, -1e10};
  OnRequestExtents(*this, Min, Max);
  FCamera.Zoom = 1.0;
  FCamera.Pan = {0, 0};
  if (Max.X < Min.X) Min.X = 0, Max.X = 1;
  if (Max.Y < Min.Y) Min.Y = 0, Max.Y = 1;
  if (Max.Z < Min.Z) Min.Z = 0, Max.Z = 1;
  FitExtents(Min, Max);
  Invalidate();
}

void TMavaViewport::ZoomIn() {
  FCamera.ZoomIn();
  Invalidate();
}

void TMavaViewport::ZoomOut() {
  FCamera.ZoomOut();
  Invalidate();
}

void TMavaViewport::ZoomWindow() {
  // Stored before the camera changes, so the record holds the view to return to.
  PushZoomHistory();
  FCamera.ZoomWindow(FBandStart, FBandEnd, width(), std::max(0, height() - GetTopOffset()));
  Invalidate();
}

void TMavaViewport::PushZoomHistory() {
  FZoomHistory.Add(FCamera.Zoom, FCamera.Angle, FCamera.Elevation, FCamera.Pan.X, FCamera.Pan.Y);
  if (FPanel != nullptr && FPanel->isVisible()) FPanel->UpdateButtons();
}

void TMavaViewport::RestoreZoomRecord(const TMavaZoomRecord& Record, bool /*Angles*/) {
  // A zoom of zero or less would flatten or mirror the picture, so 1 takes its place. The angles
  // stored with the record are not applied here.
  FCamera.Zoom = Record.Zoom > 0 ? Record.Zoom : 1.0;
  FCamera.Pan = {Record.PanX, Record.PanY};
  Invalidate();
}

// --- appearance -------------------------------------------------------------------------------

void TMavaViewport::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Invalidate();
}

void TMavaViewport::SetShowAxis(bool Value) {
  if (Value == FShowAxis) return;
  FShowAxis = Value;
  Invalidate();
}

void TMavaViewport::SetShowAxisText(bool Value) {
  if (Value == FShowAxisText) return;
  FShowAxisText = Value;
  // The values are drawn only along with the axes, so with hidden axes nothing visible has
  // changed.
  if (FShowAxis) Invalidate();
}

// --- button bar -----------------------------------------------------------------------------------

void TMavaViewport::CreatePanel() {
  // Made when first needed and then kept, so callers can ask for it as often as they like. It
  // starts hidden; ShowPanel is a separate step.
  if (FPanel != nullptr) return;
  FPanel = new TMavaViewportPanel(this, this);
  FPanel->setGeometry(0, 0, width(), FPanel->PanelHeight());
  FPanel->hide();
}

void TMavaViewport::UpdatePanelButtons() {
  if (FPanel == nullptr) return;
  FPanel->Bar().UpdateCaptions();
  FPanel->UpdateButtons();
}

void TMavaViewport::SetTopPanelShow(bool Value) {
  if (Value == FTopPanelShow) return;
  FTopPanelShow = Value;
  if (Value) {
    // A viewport without a parent gets no bar yet; the timer or a key chord can still make one
    // later.
    if (parentWidget() != nullptr) CreatePanel();
    if (FTopPanelPinned && FPanel != nullptr) FPanel->ShowPanel();
  } else {
    if (FPanel != nullptr && FPanel->Showing()) FPanel->HidePanel();
    StopPanelTimer();
  }
  Invalidate();
}

void TMavaViewport::SetTopPanelPinned(bool Value) {
  FTopPanelPinned = Value;
  if (!FTopPanelShow) return;
  if (Value) {
    if (parentWidget() != nullptr) CreatePanel();
    if (FPanel != nullptr && !FPanel->Showing()) FPanel->ShowPanel();
  } else if (FPanel != nullptr && FPanel->Showing()) {
    FPanel->update();
    // After unpinning, the bar stays as long as the pointer is on it, so it does not vanish under
    // the user's hand.
    if (!FPanel->underMouse()) FPanel->HidePanel();
  }
  // The drawing area changed height.
  if (IsZoomedOrPanned())
    Invalidate();
  else
    ZoomExtents();
}

void TMavaViewport::SetButtonOptions(TMavaButtonOptions Value) {
  // Bits that stand for no known button are dropped.
  FButtonOptions = Value & AllButtonOptions;
  if (FPanel == nullptr) return;
  FPanel->Bar().UpdateVisibility();
  FPanel->UpdateButtons();
}

void TMavaViewport::SetOnPrint(TNotifyEvent Event) {
  FOnPrint = std::move(Event);
  if (FTopPanelShow && FPanel != nullptr && FPanel->Showing()) {
    FPanel->UpdateButtons();
    FPanel->update();
  }
}

void TMavaViewport::SetOnSaveImage(TNotifyEvent Event) {
  FOnSaveImage = std::move(Event);
  if (FTopPanelShow && FPanel != nullptr && FPanel->Showing()) {
    FPanel->UpdateButtons();
    FPanel->update();
  }
}

void TMavaViewport::StopPanelTimer() {
  if (FPanelTimer && FPanelTimer->isActive()) FPanelTimer->stop();
}

void TMavaViewport::PanelTimerTimer() {
  StopPanelTimer();
  CreatePanel();
  FPanel->ShowPanel();
}

void TMavaViewport::keyPressEvent(QKeyEvent* Event) {
  const TMavaShiftState Shift = ShiftStateFromQt(Event->modifiers());
  const int Key = Event->key();
  // Alt, Shift and a letter click the bar's button with that letter.
  if (BarAcceleratorChord(Shift) && FTopPanelShow && Key >= Qt::Key_A && Key <= Qt::Key_Z) {
    CreatePanel();
    TMavaButtonBar& Bar = FPanel->Bar();
    // The bar may have been made just now or may be out of date, so its buttons are refreshed
    // before the search. The letter comes from the distance to Key_A: Key_C is 2 further and gives
    // 'C'.
    Bar.UpdateVisibility();
    Bar.UpdateButtons();
    if (TMavaViewportButton* Button = Bar.FindAccelerator(static_cast<char>('A' + (Key - Qt::Key_A)))) {
      Bar.ButtonClick(*Button);
      FPanel->UpdateButtons();
      FPanel->update();
      Event->accept();
      return;
    }
  }
  std::uint16_t VirtualKey = VirtualKeyFromQt(Key, Event->modifiers());
  // The handler can claim the key by setting it to 0. An unclaimed key goes on to QWidget, which
  // leaves the event to the parent. A key without a virtual code skips the handler.
  if (VirtualKey != 0 && OnKeyDown) {
    OnKeyDown(*this, VirtualKey, Shift);
    if (VirtualKey == 0) {
      Event->accept();
      return;
    }
  }
  QWidget::keyPressEvent(Event);
}

void TMavaViewport::keyReleaseEvent(QKeyEvent* Event) {
  std::uint16_t VirtualKey = VirtualKeyFromQt(Event->key(), Event->modifiers());
  if (VirtualKey != 0 && OnKeyUp) {
    OnKeyUp(*this, VirtualKey, ShiftStateFromQt(Event->modifiers()));
    if (VirtualKey == 0) {
      Event->accept();
      return;
    }
  }
  QWidget::keyReleaseEvent(Event);
}

// --- drawing cycle ----------------------------------------------------------------------------------

void TMavaViewport::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  // The lock joins the bar's layout and the refit into one repaint, which EndUpdate requests.
  BeginUpdate();
  if (FPanel != nullptr && FTopPanelShow) FPanel->LayoutPanel();
  RefitStoredBox();
  EndUpdate();
}

void TMavaViewport::ComposeScreenPicture() {
  UpdateDrawingArea();
  Draw();
}

void TMavaViewport::paintEvent(QPaintEvent* /*Event*/) {
  const std::int32_t T = GetTopOffset();
  // The picture is composed again only when it is dirty or its size no longer fits. A repaint
  // asked for by the band or the label just copies the bitmap. While updates are locked the old
  // picture is shown.
  if (FPictureDirty || FOffscreenBitmap->Width() != width() ||
      FOffscreenBitmap->Height() != std::max(0, height() - T)) {
    if (FUpdateCount <= 0) {
      ComposeScreenPicture();
      // With a new picture the model point under a resting pointer may have changed, so the label
      // is worked out again.
      if (FMouseInside && ShowCoordinates) ShowCursorCoordinates(FLastMouse.X, FLastMouse.Y);
    }
  }
  QPainter P(this);
  FOffscreenBitmap->EndCanvas();
  FOffscreenBitmap->Draw(P, 0, T);
  // The band and the label go onto the widget, not into the bitmap, so removing them needs no new
  // composition. The label comes last and stays readable over the band.
  PaintBand(P);
  PaintLabel(P);
}

void TMavaViewport::Draw() {
  if (FUpdateCount > 0) return;
  // The page gets no background fill, just the axes and the owner's drawing. With no raster target
  // the primitives use the printer's painter, which PrintOn has set as FDrawCanvas.
  if (FPrinting) {
    FRasterTarget = nullptr;
    if (FShowAxis) DrawAxes();
    if (OnRedraw) OnRedraw(*this, 0);
    return;
  }
  const bool Screen = !FDrawingOffscreen;
  QPainter* Saved = FDrawCanvas;
  if (Screen) {
    // On screen both targets lead to the same bitmap: some primitives write its pixels directly,
    // the others paint through its canvas. For an output the caller has already set the targets
    // and the size.
    UpdateDrawingArea();
    if (FOffscreenBitmap->Width() != FDrawWidth || FOffscreenBitmap->Height() != FDrawHeight)
      FOffscreenBitmap->SetSize(FDrawWidth, FDrawHeight);
    FDrawCanvas = &FOffscreenBitmap->Canvas();
    FRasterTarget = FOffscreenBitmap.get();
    FCanvasIsMetafile = false;
  }
  QPainter* Canvas = FDrawCanvas ? FDrawCanvas : &FOffscreenBitmap->Canvas();
  if (Canvas->isActive()) {
    Canvas->save();
    Canvas->setRenderHint(QPainter::Antialiasing, false);
    // Background.
    FPenWidth = 1;
    FPenStyle = psSolid;
    FPenColor = FColor;
    FBrushColor = FColor;
    FBrushStyle = bsSolid;
    // The gradient belongs to the screen only; bitmaps and metafiles get the plain background
    // colour.
    if (Screen && FWallpaperMode == WmGradient) {
      DrawGradientBackground(*Canvas, FDrawWidth, FDrawHeight);
    } else {
      Canvas->fillRect(QRect(-1, -1, FDrawWidth + 3, FDrawHeight + 3), ToQColor(FColor));
    }
    Canvas->restore();
    if (FShowAxis) DrawAxes();
    // DrawAxes can call the owner's value handlers, and one of them may have begun an update, so
    // the lock is tested again.
    if (FUpdateCount == 0 && OnRedraw) OnRedraw(*this, 0);
  }
  // The raster target is valid only during a draw; primitives called later go through a painter.
  FRasterTarget = nullptr;
  if (Screen) {
    FDrawCanvas = Saved;
    // Cleared even when the canvas was not active; otherwise every paint would compose again.
    FPictureDirty = false;
    ++FComposeCount;
  }
}

void TMavaViewport::DrawGradientBackground(QPainter& Canvas, std::int32_t Width, std::int32_t Height) {
  // The colours run from light at the top to dark at the bottom, with thin diagonal lines over
  // them.
  const TMavaGradientColours C = GradientColours(FColor);
  QLinearGradient Gradient(0, 0, 0, std::max(1, Height - 1));
  Gradient.setColorAt(0.0, ToQColor(C.Light));
  Gradient.setColorAt(1.0, ToQColor(C.Dark));
  Canvas.fillRect(QRect(0, 0, Width, Height), Gradient);
  Canvas.setPen(QPen(ToQColor(C.Hatch), 1));
  const std::int32_t K = std::max(1, ScaleToDPI(5));
  // S is the distance from the top right corner along both edges: at width 100 and S = 30 the line
  // runs from (70, 0) to (100, 30). Going on to Width + Height is needed to reach the bottom left
  // corner; the parts outside the bitmap are cut off.
  for (std::int32_t S = 0; S < Width + Height; S += K) Canvas.drawLine(Width - S, 0, Width, S);
}

// --- axes ---------------------------------------------------------------------------------------------

bool TMavaViewport::IsBackFace(const T3DCoordinate& P, const T3DCoordinate& Normal) const {
  // Compares the direction from the camera to P with the face's outward normal. A positive product
  // means that the face points away and is seen from inside: for the top side, normal (0, 0, 1), a
  // camera below looks up and gets a positive value, one above a negative value. A face seen
  // exactly edge-on gives 0 and does not count.
  const T3DCoordinate Camera = FCamera.ViewToModel(FCamera.CameraPosition);
  const T3DCoordinate D = UnitVector({P.X - Camera.X, P.Y - Camera.Y, P.Z - Camera.Z});
  return Normal.X * D.X + Normal.Y * D.Y + Normal.Z * D.Z > 0;
}

void TMavaViewport::DrawGridLine(const T3DCoordinate& P1, const T3DCoordinate& P2, std::int32_t Width,
                                 std::uint8_t R, std::uint8_t G, std::uint8_t B) {
  SetPenColor(MakeColor(R, G, B));
  SetPenStyle(psSolid);
  SetPenWidth(Width);
  Line(Project(P1), Project(P2));
}

namespace {

// One axis of a grid: the handler's values or the whole units inside Lo..Hi.
TFloatArray GridValues(const TMavaViewport::TRequestValuesEvent& Handler, TMavaViewport& Sender, double Lo,
                       double Hi) {
  TFloatArray Values;
  if (Handler) {
    std::int32_t N = 0;
    Handler(Sender, Values, N);
    // The handler reports how many values it filled in. The count is kept between 0 and the
    // array's size, so a wrong one can neither add made-up values nor run past the end.
    Values.resize(static_cast<size_t>(std::clamp<std::int32_t>(N, 0, static_cast<std::int32_t>(Values.size()))));
    return Values;
  }
  // This pair is an empty range, so the loop draws nothing unless AxisRange finds whole units in
  // the box.
  std::int32_t First = 0, Last = -1;
  AxisRange(Lo, Hi, 1.0, First, Last);
  // A huge box would ask for millions of lines that nobody could see apart.
  if (static_cast<std::int64_t>(Last) - First > 10000) return Values;
  for (std::int32_t I = First; I <= Last; ++I) Values.push_back(I);
  return Values;
}

}  // namespace

namespace {

// The first overload returns a reference, so that a point can be filled in by axis number; the
// second reads from constant points.
double& Component(T3DCoordinate& P, int Axis) { return Axis == 0 ? P.X : Axis == 1 ? P.Y : P.Z; }
double Component(const T3DCoordinate& P, int Axis) { return Axis == 0 ? P.X : Axis == 1 ? P.Y : P.Z; }

}  // namespace

void TMavaViewport::DrawGridPlane(int Normal, double Level, const T3DCoordinate& Min, const T3DCoordinate& Max,
                                  std::uint8_t R, std::uint8_t G, std::uint8_t B) {
  const TRequestValuesEvent* Handlers[3] = {&OnRequestXAxisValues, &OnRequestYAxisValues, &OnRequestZAxisValues};
  // The lines of each in-plane axis, in the order x, y, z, each spanning the
  // other in-plane axis; values are labelled at both ends.
  for (int Axis = 0; Axis < 3; ++Axis) {
    if (Axis == Normal) continue;
    // The axis numbers 0, 1 and 2 add up to 3, so the rest is the third axis: a plane normal to y
    // (1) with lines for x (0) gives 2, and the lines run along z.
    const int Across = 3 - Normal - Axis;
    const double Lo = Component(Min, Axis), Hi = Component(Max, Axis);
    for (const double V : GridValues(*Handlers[Axis], *this, Lo, Hi)) {
      T3DCoordinate P1, P2;
      Component(P1, Normal) = Level;
      Component(P2, Normal) = Level;
      Component(P1, Axis) = V;
      Component(P2, Axis) = V;
      Component(P1, Across) = Component(Min, Across);
      Component(P2, Across) = Component(Max, Across);
      DrawGridLine(P1, P2, 1, 80, 80, 80);
      if (FShowAxisText) {
        // The number of decimals follows the length of the axis, so a short axis gets finer labels
        // than a long one.
        const std::string Text = FloatToDec(V, AutoDecimals(std::fabs(Hi - Lo)), 3);
        const TMavaIntPoint A = Project(P1), E = Project(P2);
        TextOut(A.X, A.Y, Text);
        TextOut(E.X, E.Y, Text);
      }
    }
  }
  // Corners in the order (lo, lo), (hi, lo), (hi, hi), (lo, hi) of the two
  // in-plane axes taken in x, y, z order.
  const int U = Normal == 0 ? 1 : 0, W = Normal == 2 ? 1 : 2;
  // For a plane normal to y, U is x and W is z. The corners must run round the rectangle, because
  // FillGridPlane cuts it along the line from the first to the third corner.
  T3DCoordinate C[4];
  for (int I = 0; I < 4; ++I) {
    Component(C[I], Normal) = Level;
    Component(C[I], U) = (I == 1 || I == 2) ? Component(Max, U) : Component(Min, U);
    Component(C[I], W) = I >= 2 ? Component(Max, W) : Component(Min, W);
  }
  // The fill comes after the lines and is translucent, so the grid shows through it.
  FillGridPlane(C[0], C[1], C[2], C[3], R, G, B);
}

void TMavaViewport::DrawGridXZ(double Y, const T3DCoordinate& Min, const T3DCoordinate& Max) {
  DrawGridPlane(1, Y, Min, Max, 43, 213, 81);
}

void TMavaViewport::DrawGridYZ(double X, const T3DCoordinate& Min, const T3DCoordinate& Max) {
  DrawGridPlane(0, X, Min, Max, 0, 128, 255);
}

void TMavaViewport::DrawGridXY(double Z, const T3DCoordinate& Min, const T3DCoordinate& Max) {
  DrawGridPlane(2, Z, Min, Max, 215, 105, 0);
}

void TMavaViewport::DrawAxes() {
  if (FShowAxisText) {
    QFont F = FAxisFont;
    // The label size follows the zoom within 1 to 11 points: zoom 1 gives 6, and zoom 2 would give
    // 12 but is held at 11.
    F.setPointSize(std::clamp(RoundToPixel(FCamera.Zoom * 6), 1, 11));
    FFont = F;
    FFontColor = clBlack;
  }
  // With any other brush TextOut fills a box behind every label and would cover the grid lines
  // there.
  SetBrushStyle(bsClear);
  T3DCoordinate Min = FCamera.ExtentsMin, Max = FCamera.ExtentsMax;
  const TMavaViewType View = FCamera.ViewType;
  const bool Persp = View == FvPerspective;
  if (AxisType == CaBoundingBox) {
    const T3DCoordinate C{(Min.X + Max.X) / 2, (Min.Y + Max.Y) / 2, (Min.Z + Max.Z) / 2};
    if (View == FvPlan || Persp) {
      // A side is drawn only when it is seen from inside, which keeps the grid behind the model.
      // From a camera level with the model, both the bottom and the top can qualify, since each
      // side is tested on its own.
      if (IsBackFace({C.X, C.Y, Min.Z}, {0, 0, -1})) DrawGridXY(Min.Z, Min, Max);
      if (IsBackFace({C.X, C.Y, Max.Z}, {0, 0, 1})) DrawGridXY(Max.Z, Min, Max);
    }
    if (View == FvBodyplan || Persp) {
      if (IsBackFace({Min.X, C.Y, C.Z}, {-1, 0, 0})) DrawGridYZ(Min.X, Min, Max);
      if (IsBackFace({Max.X, C.Y, C.Z}, {1, 0, 0})) DrawGridYZ(Max.X, Min, Max);
    }
    if (View == FvProfile || Persp) {
      if (IsBackFace({C.X, Min.Y, C.Z}, {0, -1, 0})) DrawGridXZ(Min.Y, Min, Max);
      if (IsBackFace({C.X, Max.Y, C.Z}, {0, 1, 0})) DrawGridXZ(Max.Y, Min, Max);
    }
  } else {
    // For the other axis type the planes pass through the origin instead of lying on the sides of
    // the box.
    AxisExtents(Min, Max);
    if (View == FvPlan || Persp) DrawGridXY(0, Min, Max);
    if (View == FvBodyplan || Persp) DrawGridYZ(0, Min, Max);
    if (View == FvProfile || Persp) DrawGridXZ(0, Min, Max);
  }
  // The axis arrows.
  SetBrushStyle(bsClear);
  SetPenColor(clBlack);
  SetPenWidth(2);
  SetPenStyle(psSolid);
  QFont F = FFont;
  // The arrow labels grow with the zoom, 15 pixels at zoom 1. Qt does not accept a pixel size of
  // zero, hence the lower bound.
  F.setPixelSize(std::max(1, RoundToPixel(FCamera.Zoom * 15)));
  F.setBold(true);
  FFont = F;
  FFontColor = clBlack;
  // Each arrow lies on its own axis through the origin, from the lowest to the highest value of
  // the box, and is labelled at its tip.
  const struct {
    T3DCoordinate A, B;
    const char* Text;
  } Arrows[] = {{{Min.X, 0, 0}, {Max.X, 0, 0}, "X+"}, {{0, Min.Y, 0}, {0, Max.Y, 0}, "Y+"},
                {{0, 0, Min.Z}, {0, 0, Max.Z}, "Z+"}};
  for (const auto& A : Arrows) {
    DrawArrow3D(A.A, A.B, 15, true);
    const TMavaIntPoint Tip = Project(A.B);
    TextOut(Tip.X, Tip.Y, A.Text);
  }
}

// --- canvas -------------------------------------------------------------------------------------------

void TMavaViewport::ApplyPen(QPainter& P) const {
  // Pen, brush and font settings are plain fields, handed to the painter just before each shape.
  // They therefore work on any canvas and survive a change of canvas between two shapes.
  if (FPenStyle == psClear) {
    P.setPen(Qt::NoPen);
    return;
  }
  QPen Pen(ToQColor(FPenColor));
  // In Qt a width of 0 is a line of one pixel at any scale; negative widths end up there too.
  Pen.setWidth(std::max(0, FPenWidth));
  Pen.setStyle(ToQtPenStyle(FPenStyle));
  P.setPen(Pen);
}

void TMavaViewport::ApplyBrush(QPainter& P) const {
  if (FBrushStyle == bsClear)
    P.setBrush(Qt::NoBrush);
  else
    P.setBrush(ToQColor(FBrushColor));
}

namespace {

// Null when there is no canvas or its painter is not active. The callers then draw nothing instead
// of painting into a closed painter.
QPainter* ActiveCanvas(QPainter* Canvas) { return Canvas && Canvas->isActive() ? Canvas : nullptr; }

}  // namespace

void TMavaViewport::SetFontName(const std::string& Name) {
  const QString Family = QString::fromStdString(Name);
  if (FFont.family() != Family) FFont.setFamily(Family);
}

void TMavaViewport::SetFontSize(std::int32_t Points) {
  // Zero and negative sizes are ignored, and so is the present size.
  if (Points > 0 && FFont.pointSize() != Points) FFont.setPointSize(Points);
}

void TMavaViewport::Rectangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2) {
  // During a draw or an output FDrawCanvas names the target. Outside of these the shape lands on
  // the screen bitmap and is lost at the next composition.
  QPainter* P = ActiveCanvas(FDrawCanvas ? FDrawCanvas : &FOffscreenBitmap->Canvas());
  if (!P) return;
  ApplyPen(*P);
  ApplyBrush(*P);
  // The box excludes its right and bottom edges, as the system's rectangles do.
  P->drawRect(QRect(std::min(X1, X2), std::min(Y1, Y2), std::abs(X2 - X1) - 1, std::abs(Y2 - Y1) - 1));
}

void TMavaViewport::Ellipse(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2) {
  QPainter* P = ActiveCanvas(FDrawCanvas ? FDrawCanvas : &FOffscreenBitmap->Canvas());
  if (!P) return;
  ApplyPen(*P);
  ApplyBrush(*P);
  // The same box as in Rectangle: from 10 to 20 it is 9 wide, and a one pixel outline then covers
  // 10 to 19.
  P->drawEllipse(QRect(std::min(X1, X2), std::min(Y1, Y2), std::abs(X2 - X1) - 1, std::abs(Y2 - Y1) - 1));
}

void TMavaViewport::TextOut(std::int32_t X, std::int32_t Y, const std::string& Text) {
  QPainter* P = ActiveCanvas(FDrawCanvas ? FDrawCanvas : &FOffscreenBitmap->Canvas());
  if (!P || Text.empty()) return;
  P->setFont(FFont);
  const QString S = QString::fromStdString(Text);
  // Measured for the painter's own device, so the background box also fits the text on a printer.
  const QFontMetrics M(FFont, P->device());
  const QRect Box(X, Y, M.horizontalAdvance(S), M.height());
  if (FBrushStyle != bsClear) P->fillRect(Box, ToQColor(FBrushColor));
  P->setPen(ToQColor(FFontColor));
  // Y is the top of the text, but drawText wants the baseline, which lies one ascent lower.
  P->drawText(QPointF(X, Y + M.ascent()), S);
}

TMavaIntPoint TMavaViewport::TextExtent(const std::string& Text) {
  QPainter* P = ActiveCanvas(FDrawCanvas ? FDrawCanvas : &FOffscreenBitmap->Canvas());
  // Without an active canvas the text is measured for the screen.
  const QFontMetrics M = P ? QFontMetrics(FFont, P->device()) : QFontMetrics(FFont);
  return {M.horizontalAdvance(QString::fromStdString(Text)), M.height()};
}

void TMavaViewport::Polyline(std::span<const TMavaIntPoint> Points) {
  QPainter* P = ActiveCanvas(FDrawCanvas ? FDrawCanvas : &FOffscreenBitmap->Canvas());
  if (!P || Points.size() < 2) return;
  ApplyPen(*P);
  P->drawPolyline(ToQPolygon(Points));
}

void TMavaViewport::Line(const TMavaIntPoint& P1, const TMavaIntPoint& P2) {
  QPainter* P = ActiveCanvas(FDrawCanvas ? FDrawCanvas : &FOffscreenBitmap->Canvas());
  if (!P) return;
  ApplyPen(*P);
  P->drawLine(ToQPoint(P1), ToQPoint(P2));
}

void TMavaViewport::Polygon(std::span<const TMavaIntPoint> Points) {
  QPainter* P = ActiveCanvas(FDrawCanvas ? FDrawCanvas : &FOffscreenBitmap->Canvas());
  if (!P || Points.size() < 2) return;
  ApplyPen(*P);
  ApplyBrush(*P);
  P->drawPolygon(ToQPolygon(Points));
}

// --- primitives -------------------------------------------------------------------------------------------

void TMavaViewport::DrawLine2D(const TMavaIntPoint& P1, const TMavaIntPoint& P2, std::int32_t Width,
                               std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t Alpha) {
  if (RasterMode()) {
    TMavaIntPoint A = P1, C = P2;
    // Cut to the drawing area first, so a line with far-off ends costs no more than its visible
    // part; one that misses the area is dropped. Alpha has an effect only in this branch.
    if (ClipSegmentToRect(A, C, {0, 0}, {FDrawWidth, FDrawHeight}))
      FRasterTarget->DrawLine(ToQPoint(A), ToQPoint(C), Width, SetPixelRGB(R, G, B), Alpha);
    return;
  }
  SetPenColor(MakeColor(R, G, B));
  SetPenWidth(Width);
  Line(P1, P2);
}

void TMavaViewport::DrawSegment3D(const T3DCoordinate& P1, const T3DCoordinate& P2, std::int32_t Width,
                                  std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t Alpha) {
  DrawLine2D(Project(P1), Project(P2), Width, R, G, B, Alpha);
}

void TMavaViewport::FillTriangle(const TMavaIntPoint& P1, const TMavaIntPoint& P2, const TMavaIntPoint& P3,
                                 std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t Alpha) {
  // The raster target can blend by Alpha. The painter path below fills with the solid colour and
  // leaves that colour set as pen and brush.
  if (FRasterTarget) {
    FRasterTarget->FillTriangle(ToQPoint(P1), ToQPoint(P2), ToQPoint(P3), R, G, B, Alpha);
    return;
  }
  SetPenColor(MakeColor(R, G, B));
  SetBrushColor(MakeColor(R, G, B));
  const TMavaIntPoint Points[3] = {P1, P2, P3};
  Polygon(Points);
}

void TMavaViewport::FillTriangle3D(const T3DCoordinate& P1, const T3DCoordinate& P2, const T3DCoordinate& P3,
                                   std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t Alpha) {
  FillTriangle(Project(P1), Project(P2), Project(P3), R, G, B, Alpha);
}

void TMavaViewport::DrawPolyline2D(std::span<const TMavaIntPoint> Points, std::int32_t Width, std::uint8_t R,
                                   std::uint8_t G, std::uint8_t B, std::uint8_t Alpha) {
  if (RasterMode()) {
    for (size_t I = 1; I < Points.size(); ++I) DrawLine2D(Points[I - 1], Points[I], Width, R, G, B, Alpha);
    return;
  }
  Polyline(Points);
}

void TMavaViewport::FillPolygons(std::span<const TMavaIntPoint> Points, std::span<const std::int32_t> Counts) {
  QPainter* P = ActiveCanvas(FDrawCanvas ? FDrawCanvas : &FOffscreenBitmap->Canvas());
  if (!P) return;
  QPainterPath Path;
  // With this rule a polygon inside another one becomes a hole, whatever the direction of its
  // points.
  Path.setFillRule(Qt::OddEvenFill);
  size_t Start = 0;
  for (const std::int32_t Count : Counts) {
    const size_t N = static_cast<size_t>(std::max(0, Count));
    // Counts cut the point list into consecutive runs. With 7 points, counts of 4 and 3 use 0 to 3
    // and 4 to 6; a further count of 1 would pass the end and stops the loop. Runs of fewer than
    // two points are skipped, but their points are used up.
    if (Start + N > Points.size()) break;
    if (N >= 2) Path.addPolygon(QPolygonF(ToQPolygon(Points.subspan(Start, N))));
    Start += N;
  }
  // The fill has no outline of its own; DrawPolyPolygon2D draws the edges separately.
  P->setPen(Qt::NoPen);
  ApplyBrush(*P);
  P->drawPath(Path);
}

void TMavaViewport::DrawPolygon2D(std::span<const TMavaIntPoint> Points, std::int32_t Width, std::uint8_t R,
                                  std::uint8_t G, std::uint8_t B) {
  const std::int32_t Count = static_cast<std::int32_t>(Points.size());
  // The span points at the local Count, which lives until the call returns.
  DrawPolyPolygon2D(Points, std::span<const std::int32_t>(&Count, 1), 1, Width, R, G, B);
}

void TMavaViewport::DrawPolyPolygon2D(std::span<const TMavaIntPoint> Points, std::span<const std::int32_t> Counts,
                                      std::int32_t NumPolygons, std::int32_t Width, std::uint8_t R, std::uint8_t G,
                                      std::uint8_t B) {
  // NumPolygons may be smaller than the list; a value outside 0 to its length is brought back into
  // that range.
  Counts = Counts.first(static_cast<size_t>(std::clamp<std::int32_t>(NumPolygons, 0, std::int32_t(Counts.size()))));
  if (RasterMode()) {
    if (FBrushStyle != bsClear) FillPolygons(Points, Counts);
    size_t Start = 0;
    for (const std::int32_t C : Counts) {
      const size_t N = static_cast<size_t>(std::max(0, C));
      if (Start + N > Points.size()) break;
      // The remainder closes the ring: of four points, the last edge runs from 3 to (3 + 1) % 4 =
      // 0. The test of N leaves out single points.
      for (size_t I = 0; I < N && N >= 2; ++I)
        DrawLine2D(Points[Start + I], Points[Start + (I + 1) % N], Width, R, G, B, 255);
      Start += N;
    }
    return;
  }
  QPainter* P = ActiveCanvas(FDrawCanvas ? FDrawCanvas : &FOffscreenBitmap->Canvas());
  if (!P) return;
  size_t Start = 0;
  QPainterPath Path;
  Path.setFillRule(Qt::OddEvenFill);
  for (const std::int32_t C : Counts) {
    const size_t N = static_cast<size_t>(std::max(0, C));
    if (Start + N > Points.size()) break;
    if (N >= 2) {
      QPolygonF Poly(ToQPolygon(Points.subspan(Start, N)));
      // A path is not closed by itself when it is stroked, so the first point is repeated to get
      // the last edge.
      Poly.append(Poly.first());
      Path.addPolygon(Poly);
    }
    Start += N;
  }
  ApplyPen(*P);
  ApplyBrush(*P);
  P->drawPath(Path);
}

void TMavaViewport::DrawTransparentPolygon(std::span<const TMavaIntPoint> Points, std::int32_t Alpha) {
  if (Points.size() < 2) return;
  std::int32_t MinX = Points[0].X, MaxX = MinX, MinY = Points[0].Y, MaxY = MinY;
  for (const TMavaIntPoint& P : Points) {
    MinX = std::min(MinX, P.X), MaxX = std::max(MaxX, P.X);
    MinY = std::min(MinY, P.Y), MaxY = std::max(MaxY, P.Y);
  }
  // A polygon whose bounding box misses the drawing area costs nothing further.
  if (!(MaxX > 0 && MaxY > 0 && MinX < FDrawWidth && MinY < FDrawHeight)) return;
  MinX = std::max(0, MinX);
  MinY = std::max(0, MinY);
  // The work is limited to the visible part of the box: a polygon from x = -20 to 50 on a wide
  // area starts at 0 and is 51 wide. The 64-bit sum keeps the + 1 from overflowing for very
  // distant points.
  const std::int32_t W = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{MaxX} - MinX + 1, FDrawWidth - MinX));
  const std::int32_t H = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{MaxY} - MinY + 1, FDrawHeight - MinY));
  if (W <= 0 || H <= 0) return;
  QPolygon Shifted = ToQPolygon(Points);
  // Moved by the cut corner, not the polygon's own, so that point (MinX, MinY) of the picture
  // falls on pixel (0, 0) of the small bitmap.
  Shifted.translate(-MinX, -MinY);
  const std::uint8_t A = static_cast<std::uint8_t>(std::clamp(Alpha, 0, 255));
  if (FRasterTarget) {
    // The polygon on white, blended onto the picture without its white pixels.
    TFastBMP F(W, H);
    F.Fill(clWhite);
    QPainter& FP = F.Canvas();
    ApplyPen(FP);
    ApplyBrush(FP);
    FP.drawPolygon(Shifted);
    F.EndCanvas();
    FRasterTarget->Blend(F, MinX, MinY, W, H, 0, 0, W, H, A, clWhite);
    return;
  }
  // Here only an explicitly set canvas counts; the screen bitmap is no fallback.
  if (QPainter* P = ActiveCanvas(FDrawCanvas)) CanvasTranslucentPolygon(*P, ToQPolygon(Points), A);
}

void TMavaViewport::CanvasTranslucentPolygon(QPainter& P, const QPolygon& Polygon, std::uint8_t Alpha) {
  // What lies under the polygon stays visible: a printer takes the opacity
  // as it is; a metafile gets the polygon's own pixels with their alpha.
  if (!FCanvasIsMetafile) {
    // The opacity would otherwise stay on the painter and fade whatever is drawn after this.
    P.save();
    P.setOpacity(Alpha / 255.0);
    ApplyPen(P);
    ApplyBrush(P);
    P.drawPolygon(Polygon);
    P.restore();
    return;
  }
  // The layer is limited to the output's area, so a polygon reaching far outside does not need a
  // huge image.
  const QRect Box = Polygon.boundingRect().intersected(QRect(0, 0, FDrawWidth, FDrawHeight));
  if (Box.isEmpty()) return;
  QImage Layer(Box.size(), QImage::Format_ARGB32);
  Layer.fill(Qt::white);
  {
    QPainter LP(&Layer);
    ApplyPen(LP);
    ApplyBrush(LP);
    LP.drawPolygon(Polygon.translated(-Box.topLeft()));
  }
  for (int Y = 0; Y < Layer.height(); ++Y) {
    auto* Row = reinterpret_cast<QRgb*>(Layer.scanLine(Y));
    for (int X = 0; X < Layer.width(); ++X) {
      const QRgb C = Row[X];
      // White marks what the polygon did not cover and becomes fully transparent; white of the
      // polygon itself goes the same way. ARGB32 is not premultiplied, so the colours are stored
      // unchanged beside their alpha.
      Row[X] = (C & 0xFFFFFF) == 0xFFFFFF ? 0u : qRgba(qRed(C), qGreen(C), qBlue(C), Alpha);
    }
  }
  P.drawImage(Box.topLeft(), Layer);
}

void TMavaViewport::FillGridPlane(const T3DCoordinate& A, const T3DCoordinate& B, const T3DCoordinate& C,
                                  const T3DCoordinate& D, std::uint8_t R, std::uint8_t G, std::uint8_t Bl) {
  if (FRasterTarget) {
    // The two triangles share the diagonal from A to C. An alpha of 80 out of 255 lets about two
    // thirds of the background through.
    FillTriangle3D(A, B, C, R, G, Bl, 80);
    FillTriangle3D(A, C, D, R, G, Bl, 80);
    return;
  }
  // On a printer or a metafile the plane is one translucent quadrilateral,
  // not two opaque triangles that would hide the grid (or, with the clear
  // brush of the axes, leave a stray diagonal on the page).
  QPainter* P = ActiveCanvas(FDrawCanvas);
  if (!P) return;
  const TPenStyle PenStyle = FPenStyle;
  const TColor BrushColor = FBrushColor;
  const TBrushStyle BrushStyle = FBrushStyle;
  // The painter takes its settings from these fields, so they are changed for this one shape and
  // put back afterwards. DrawAxes sets the clear brush once and relies on it for the labels of the
  // planes that follow.
  FPenStyle = psClear;
  FBrushColor = MakeColor(R, G, Bl);
  FBrushStyle = bsSolid;
  const TMavaIntPoint Q[4] = {Project(A), Project(B), Project(C), Project(D)};
  CanvasTranslucentPolygon(*P, ToQPolygon(Q), 80);
  FPenStyle = PenStyle;
  FBrushColor = BrushColor;
  FBrushStyle = BrushStyle;
}

void TMavaViewport::DrawTransparentRect(const TRect& Rect, std::int32_t Alpha) {
  const TMavaIntPoint Points[4] = {{Rect.Left, Rect.Top}, {Rect.Left, Rect.Bottom}, {Rect.Right, Rect.Bottom},
                                   {Rect.Right, Rect.Top}};
  DrawTransparentPolygon(Points, Alpha);
}

void TMavaViewport::DrawArrow3D(const T3DCoordinate& P1, const T3DCoordinate& P2, std::int32_t Size, bool Filled) {
  const TMavaIntPoint A = Project(P1), B = Project(P2);
  const std::int32_t S = ScaleLineWidth(Size);
  DrawLine2D(A, B, 1, GetRValue(FPenColor), GetGValue(FPenColor), GetBValue(FPenColor), 255);
  // Two ends on the same pixel give no direction, and the division by the length below would be by
  // zero.
  if (A.X == B.X && A.Y == B.Y) return;
  const double L = std::hypot(double(B.X) - A.X, double(B.Y) - A.Y);
  // (DX, DY) is the unit vector along the arrow and (NX, NY) stands at right angles to it. The
  // head's base lies S behind the tip and S / 3 to either side: with S = 15, an arrow from (0, 0)
  // to (100, 0) has its base corners at (85, 5) and (85, -5).
  const double DX = (B.X - A.X) / L, DY = (B.Y - A.Y) / L, NX = -DY, NY = DX;
  const std::int32_t S3 = S / 3;
  const TMavaIntPoint Left{RoundToPixel(B.X - S * DX + S3 * NX), RoundToPixel(B.Y - S * DY + S3 * NY)};
  const TMavaIntPoint Right{RoundToPixel(B.X - S * DX - S3 * NX), RoundToPixel(B.Y - S * DY - S3 * NY)};
  if (Filled) FillTriangle(B, Left, Right, 255, 255, 255, 150);
  const TMavaIntPoint Head[4] = {B, Left, Right, B};
  Polyline(Head);
}

void TMavaViewport::DrawArrow2D(const TMavaIntPoint& P1, const TMavaIntPoint& P2, std::int32_t Size, bool Filled) {
  const std::int32_t S = ScaleLineWidth(Size);
  Line(P1, P2);
  // The length must not be zero, for the same reason as in DrawArrow3D.
  if (P1.X == P2.X && P1.Y == P2.Y) return;
  const double L = std::hypot(double(P2.X) - P1.X, double(P2.Y) - P1.Y);
  const double DX = (P2.X - P1.X) / L, DY = (P2.Y - P1.Y) / L, NX = -DY, NY = DX;
  const std::int32_t S3 = S / 3;
  const TMavaIntPoint Left{RoundToPixel(P2.X - S * DX + S3 * NX), RoundToPixel(P2.Y - S * DY + S3 * NY)};
  const TMavaIntPoint Right{RoundToPixel(P2.X - S * DX - S3 * NX), RoundToPixel(P2.Y - S * DY - S3 * NY)};
  if (Filled) {
    // A polygon closes itself, so three points are enough; the open outline below has to repeat
    // the tip.
    const TMavaIntPoint Head[3] = {P2, Left, Right};
    Polygon(Head);
  } else {
    const TMavaIntPoint Head[4] = {P2, Left, Right, P2};
    Polyline(Head);
  }
}

bool TMavaViewport::DrawSquareMarker(const T3DCoordinate& P, TColor Color, std::int32_t HalfSize) {
  const TMavaIntPoint Q = Project(P);
  SetPenWidth(1);
  SetPenColor(clBlack);
  SetPenStyle(psSolid);
  SetBrushColor(Color);
  SetBrushStyle(bsSolid);
  // The marker keeps its size at every zoom. Because Rectangle leaves out the right and bottom
  // edges, a HalfSize of 3 covers the pixels from Q - 3 to Q + 2.
  Rectangle(Q.X - HalfSize, Q.Y - HalfSize, Q.X + HalfSize, Q.Y + HalfSize);
  return true;
}

void TMavaViewport::DrawCentreMarker(const T3DCoordinate& P, const std::string& Text, TColor FontColor,
                                     std::int32_t Size) {
  const TMavaIntPoint Q = Project(P);
  std::int32_t R = 0, FontSize = 0;
  CentreMarkerMetrics(FCamera.Zoom, Size, FPrinting, FOutputDPI, R, FontSize);
  SetFontName("Arial");
  SetFontColor(FontColor);
  SetPenWidth(1);
  SetFontSize(FontSize);
  SetPenColor(MakeColor(128, 128, 128));
  SetPenStyle(psSolid);
  SetBrushColor(clWhite);
  SetBrushStyle(bsSolid);
  // The white disc with its grey rim goes first; the two black quarters are then painted over it.
  Ellipse(Q.X - R, Q.Y - R, Q.X + R, Q.Y + R);
  SetBrushColor(clBlack);
  if (QPainter* Canvas = ActiveCanvas(FDrawCanvas ? FDrawCanvas : &FOffscreenBitmap->Canvas())) {
    ApplyPen(*Canvas);
    ApplyBrush(*Canvas);
    // The same box that Ellipse works out from the corners, so the quarters match the disc. Qt
    // counts the angles in sixteenths of a degree, counter-clockwise from three o'clock.
    const QRect Box(Q.X - R, Q.Y - R, 2 * R - 1, 2 * R - 1);
    Canvas->drawPie(Box, 90 * 16, 90 * 16);   // upper left: from the top to the left
    Canvas->drawPie(Box, 270 * 16, 90 * 16);  // lower right: from the bottom to the right
  }
  SetBrushStyle(bsClear);
  TextOut(Q.X + 2 * R, Q.Y, Text);
}

void TMavaViewport::SetFontHeight(double Height, std::int32_t MinSize, std::int32_t MaxSize,
                                  const std::string& FontName) {
  SetFontName(FontName);
  const std::int32_t ScreenDpi = ScreenMetrics().PixelsPerInch;
  // Negative limits are pixel heights and grow with the screen's resolution: -12 at 144 dots per
  // inch becomes -18. Positive limits are point sizes, which do not depend on it.
  if (ScreenDpi > 96) {
    if (MinSize < 0) MinSize = MinSize * ScreenDpi / 96;
    if (MaxSize < 0) MaxSize = MaxSize * ScreenDpi / 96;
  }
  QPainter* P = ActiveCanvas(FDrawCanvas ? FDrawCanvas : &FOffscreenBitmap->Canvas());
  const double Dpi = P && P->device() ? P->device()->logicalDpiY() : 96.0;
  // Heights are negative pixel counts and sizes are points, whichever way the font was last set. A
  // font of 16 pixels on a device of 96 dots per inch has a height of -16 and a size of 16 * 72 /
  // 96 = 12.
  auto HeightOf = [&]() -> std::int32_t {
    if (FFont.pixelSize() > 0) return -FFont.pixelSize();
    return -RoundToPixel(FFont.pointSizeF() * Dpi / 72.0);
  };
  auto SizeOf = [&]() -> std::int32_t { return RoundToPixel(-HeightOf() * 72.0 / Dpi); };
  const std::int32_t H = ModelFontHeight(Height, FCamera.Scale, FCamera.Zoom, FDrawHeight);
  // A computed height of 0 leaves the font as it is. Both signs give the same pixel size.
  if (H != 0 && H != HeightOf()) FFont.setPixelSize(std::abs(H));
  if (MinSize != 0 && SizeOf() < MinSize) FFont.setPointSize(MinSize);
  // Heights are negative, so the smaller number is the taller font: -20 is below a limit of -18,
  // and the font is reduced to 18 pixels.
  if (MaxSize < 0 && HeightOf() < MaxSize)
    FFont.setPixelSize(-MaxSize);
  else if (MaxSize > 0 && SizeOf() > MaxSize)
    FFont.setPointSize(MaxSize);
}

// --- mouse ---------------------------------------------------------------------------------------------------

TMavaIntPoint TMavaViewport::ToDrawingArea(const QPointF& P) const {
  // Floor puts a position of -0.4 on pixel -1 rather than 0, so a point just outside stays
  // outside. Y is counted from the lower edge of a pinned bar, as in the picture.
  return {RoundToPixel(std::floor(P.x())), RoundToPixel(std::floor(P.y())) - GetTopOffset()};
}

void TMavaViewport::CancelBand() {
  // Giving up the band neither zooms nor selects. With FMouseIsDown cleared, moving on with the
  // left button still held does not open a new one.
  FMouseMode = 0;
  FMouseIsDown = false;
  DrawRubberBand(FBandStart, FBandEnd, false);
  Invalidate();
}

void TMavaViewport::mousePressEvent(QMouseEvent* Event) {
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  const Qt::MouseButtons Buttons = Event->buttons();
  // FMouseMode is 0 with nothing open, 1 for a zoom band, 2 while panning and 3 for a selection
  // band. The right button pressed during a band cancels it, and the owner hears nothing of that
  // press.
  if ((Buttons & Qt::RightButton) && (FMouseMode == 1 || FMouseMode == 3)) {
    CancelBand();
    return;
  }
  const TMavaIntPoint P = ToDrawingArea(Event->position());
  FLastMouse = P;
  // Also marks the start of a rotation: mouseMoveEvent compares it with FLastMouse to recognise
  // the first move.
  FBandStart = P;
  FMouseMode = 0;
  FMouseIsDown = true;
  if (OnMouseDown)
    OnMouseDown(*this, ShiftStateFromQt(Qt::NoModifier, Event->button()), ShiftStateFromQt(Event->modifiers(), Buttons),
                P.X, P.Y);
  // Asked for again, since the owner's handler may have moved the focus elsewhere.
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  if ((Buttons & Qt::MiddleButton) && FCamera.ViewType == FvPerspective) setCursor(MavaViewportCursor(CkRotateViewport));
}

void TMavaViewport::mouseMoveEvent(QMouseEvent* Event) {
  const Qt::MouseButtons Buttons = Event->buttons();
  const Qt::KeyboardModifiers Modifiers = Event->modifiers();
  const double RawY = Event->position().y();
  // The top zone is measured on the widget itself, because P is counted from below a pinned bar. A
  // held button or modifier key means that the user is busy with something else, so the bar does
  // not open.
  if (RawY >= 0 && RawY < PanelZoneHeight && Buttons == Qt::NoButton && Modifiers == Qt::NoModifier && FTopPanelShow) {
    if (FPanelTimer && !FPanelTimer->isActive()) FPanelTimer->start();
  } else {
    StopPanelTimer();
  }
  const TMavaIntPoint P = ToDrawingArea(Event->position());
  FMouseInside = true;
  // Positions are compared in whole pixels; a move within the same pixel needs no work.
  if (P.X == FLastMouse.X && P.Y == FLastMouse.Y) return;
  ShowCursorCoordinates(P.X, P.Y);

  // A band opens only after more than 2 pixels in one direction, so a click with a slightly
  // unsteady hand remains a click.
  if (FMouseMode == 0 && (Buttons & Qt::LeftButton) && FMouseIsDown &&
      (std::abs(P.X - FBandStart.X) > 2 || std::abs(P.Y - FBandStart.Y) > 2)) {
    if (Modifiers & Qt::ControlModifier) {
      // Ctrl and drag is for selecting; without a handler it opens no band at all.
      if (OnSelectWindowEvent) FMouseMode = 3;
    } else {
      bool Allow = true;
      // The owner can refuse, for instance because it is dragging something itself; the moves then
      // go on to its OnMouseMove.
      if (OnAllowPanOrZoomRequest) OnAllowPanOrZoomRequest(Allow);
      if (Allow) FMouseMode = 1;
    }
    if (FMouseMode == 1 || FMouseMode == 3) {
      FBandStart = FBandEnd = FBandPrevious = FLastMouse;
      DrawRubberBand(FBandStart, FBandEnd, true);
    }
  } else if ((FMouseMode == 1 || FMouseMode == 3) && FMouseIsDown) {
    // While a band is open, only its far corner follows the pointer. The owner gets no OnMouseMove
    // and FLastMouse stands still.
    FBandEnd = P;
    DrawRubberBand(FBandStart, FBandEnd, true);
    return;
  }

  if (Buttons & Qt::RightButton) {
    // A selection band forbids panning by default, but the owner has the last word. With the left
    // button held as well, nothing is panned.
    bool Allow = FMouseMode != 3;
    if (OnAllowPanOrZoomRequest) OnAllowPanOrZoomRequest(Allow);
    if (Allow && !(Buttons & Qt::LeftButton)) {
      // The mode becomes 2 below, so a whole pan adds one record to the history, not one per move.
      if (FMouseMode != 2) PushZoomHistory();
      if (P.X != FLastMouse.X || P.Y != FLastMouse.Y) {
        // The picture moves with the pointer: from (100, 50) to (104, 47) the pan changes by (4,
        // -3).
        SetPan({FCamera.Pan.X + P.X - FLastMouse.X, FCamera.Pan.Y + P.Y - FLastMouse.Y});
        FLastMouse = P;
        ShowCursorCoordinates(P.X, P.Y);
      }
      FMouseMode = 2;
    }
  } else if ((Buttons & Qt::MiddleButton) && FCamera.ViewType == FvPerspective) {
    // The press set both points alike, so they agree on the first move and the view is stored
    // before it starts to turn.
    if (FLastMouse.X == FBandStart.X && FLastMouse.Y == FBandStart.Y) PushZoomHistory();
    FCamera.RotateByMouse(P.X - FLastMouse.X, P.Y - FLastMouse.Y);
    // RotateByMouse changes the angles in the camera itself, past SetAngle and SetElevation, so
    // the bars and the fit are brought up to date here.
    SyncScrollBars();
    RefitStoredBox();
  }
  FLastMouse = P;
  if (OnMouseMove) {
    OnMouseMove(*this, ShiftStateFromQt(Modifiers, Buttons), P.X, P.Y);
    ShowCursorCoordinates(P.X, P.Y);
  }
}

void TMavaViewport::mouseReleaseEvent(QMouseEvent* Event) {
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  const TMavaIntPoint P = ToDrawingArea(Event->position());
  const std::uint8_t Mode = FMouseMode;
  if (Mode == 1 || Mode == 3) {
    FBandEnd = P;
    // The band is taken away first, so it does not appear over the zoomed picture.
    DrawRubberBand(FBandStart, FBandEnd, false);
    if (Mode == 1) {
      // Both sides must be longer than 3 pixels, since a narrower band would ask for an extreme
      // zoom: 40 x 3 does nothing. A selection is reported at any size.
      if (std::abs(P.X - FBandStart.X) > 3 && std::abs(P.Y - FBandStart.Y) > 3) ZoomWindow();
    } else if (OnSelectWindowEvent) {
      OnSelectWindowEvent(*this, FBandStart, FBandEnd);
    }
  }
  // After a zoom band or a pan the release is kept from the owner, because the press did not turn
  // out to be a click. After a selection band it does arrive.
  if (OnMouseUp && Mode != 1 && Mode != 2)
    OnMouseUp(*this, ShiftStateFromQt(Qt::NoModifier, Event->button()),
              ShiftStateFromQt(Event->modifiers(), Event->buttons()), P.X, P.Y);
  setCursor(Qt::CrossCursor);
  FMouseMode = 0;
  FMouseIsDown = false;
}

void TMavaViewport::mouseDoubleClickEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton && OnDblClick) {
    const TMavaIntPoint P = ToDrawingArea(Event->position());
    OnDblClick(*this, P.X, P.Y);
    return;
  }
  // Without a handler, or for another button, QWidget treats the second press as an ordinary one
  // and calls mousePressEvent.
  QWidget::mouseDoubleClickEvent(Event);
}

void TMavaViewport::wheelEvent(QWheelEvent* Event) {
  // Accepted even when nothing is zoomed, so the wheel does not scroll a parent behind the
  // viewport.
  Event->accept();
  if (!hasFocus()) return;
  const TMavaIntPoint P = ToDrawingArea(Event->position());
  if (P.X < 0 || P.Y < 0 || P.X >= width() || P.Y >= height() || FMouseMode == 1 || FMouseMode == 3) return;
  // The sideways delta is used only when there is no vertical one.
  const int Delta = Event->angleDelta().y() != 0 ? Event->angleDelta().y() : Event->angleDelta().x();
  if (Delta == 0) return;
  // One notch (120) is one step, however large the delta; touchpads send
  // small deltas that add up to a notch.
  FWheelRemainder += Delta;
  if (std::fabs(FWheelRemainder) < 120) return;
  const bool In = FWheelRemainder > 0;
  // Whatever exceeds a notch is dropped: deltas of 50, 50 and 50 add up to 150 and give one step,
  // and the count starts again at 0. Turning back before a notch is full works against the sum.
  FWheelRemainder = 0;
  PushZoomHistory();
  FCamera.WheelZoom(In, P);
  Invalidate();
}

void TMavaViewport::enterEvent(QEnterEvent* Event) {
  QWidget::enterEvent(Event);
  FMouseInside = true;
  if (OnMouseEnter) OnMouseEnter(*this);
}

void TMavaViewport::leaveEvent(QEvent* Event) {
  QWidget::leaveEvent(Event);
  FMouseInside = false;
  StopPanelTimer();
  setCursor(Qt::CrossCursor);
  if (FCamera.ViewType != FvPerspective && ShowCoordinates && FLabelVisible) {
    // Only the label's own area is repainted, from the existing bitmap.
    FLabelVisible = false;
    update(FLabelRect);
  }
  if (OnMouseLeave) OnMouseLeave(*this);
}

// --- overlays ------------------------------------------------------------------------------------------------------

void TMavaViewport::DrawRubberBand(const TMavaIntPoint& Start, const TMavaIntPoint& Current, bool Show) {
  const std::int32_t T = GetTopOffset();
  FBandColor = RubberBandColor(FMouseMode, FColor, Start.X, Current.X);
  // The band is kept in the picture's coordinates and shifted by T for the widget. The repaint
  // covers the old and the new band together, with a pixel to spare, so that a shrinking band
  // leaves no trace.
  const QRect Old = FBandVisible ? FBandRect.translated(0, T) : QRect();
  if (Show) {
    FBandRect = QRect(QPoint(std::min(Start.X, Current.X), std::min(Start.Y, Current.Y)),
                      QPoint(std::max(Start.X, Current.X), std::max(Start.Y, Current.Y)));
    // A QRect made from two points includes both, so 10 to 20 would be 11 wide; the size is set to
    // the plain difference of 10.
    FBandRect.setSize(QSize(std::abs(Current.X - Start.X), std::abs(Current.Y - Start.Y)));
    FBandVisible = true;
    update(Old.united(FBandRect.translated(0, T)).adjusted(-1, -1, 1, 1));
  } else {
    FBandVisible = false;
    if (!Old.isNull()) update(Old.adjusted(-1, -1, 1, 1));
  }
  FBandPrevious = Current;
}

void TMavaViewport::PaintBand(QPainter& P) {
  if (!FBandVisible || FBandRect.width() <= 0 || FBandRect.height() <= 0) return;
  const QImage& Picture = FOffscreenBitmap->Image();
  // Works on a copy, so the bitmap stays as it was composed and the band can be redrawn at every
  // move.
  QImage Band = Picture.copy(FBandRect).convertToFormat(QImage::Format_RGB32);
  const int CR = GetRValue(FBandColor), CG = GetGValue(FBandColor), CB = GetBValue(FBandColor);
  for (int Y = 0; Y < Band.height(); ++Y) {
    auto* Row = reinterpret_cast<QRgb*>(Band.scanLine(Y));
    for (int X = 0; X < Band.width(); ++X) {
      const QRgb C = Row[X];
      // Two thirds band colour and one third picture, as 170 and 85 add up to 255. Full red over
      // black gives 170.
      Row[X] = qRgb((CR * 170 + qRed(C) * 85) / 255, (CG * 170 + qGreen(C) * 85) / 255,
                    (CB * 170 + qBlue(C) * 85) / 255);
    }
  }
  {
    // The enclosing block ends this painter before the image itself is drawn.
    QPainter BP(&Band);
    BP.setPen(QPen(Qt::black, 1));
    BP.setBrush(Qt::NoBrush);
    BP.drawRect(0, 0, Band.width() - 1, Band.height() - 1);
  }
  P.drawImage(FBandRect.left(), FBandRect.top() + GetTopOffset(), Band);
}

void TMavaViewport::ShowCursorCoordinates(std::int32_t X, std::int32_t Y) {
  if (FCamera.ViewType == FvPerspective || !ShowCoordinates) return;
  // Three decimals unless the owner asks for another number.
  std::uint8_t Decimals = 3;
  if (OnRequestDecimals) OnRequestDecimals(Decimals);
  const std::int32_t Shown = CursorDecimals(Decimals, FCamera.Zoom);
  T2DCoordinate P2D = FCamera.ScreenToModel2D({X, Y});
  bool Show = true;
  std::string Text;
  // The owner can hide the label or supply its own text; an empty text gets the standard one for
  // this view.
  if (OnRequestCursorCoordinates) OnRequestCursorCoordinates({X, Y}, P2D, Show, Text);
  if (Show && Text.empty()) Text = CursorCoordinateText(FCamera.ViewType, P2D, Shown);
  const QRect Old = FLabelVisible ? FLabelRect : QRect();
  FLabelText = Text;
  const QFontMetrics M(font());
  // The additions leave 3 pixels at the sides and 2 above and below, which matches the text
  // position in PaintLabel.
  const int W = M.horizontalAdvance(QString::fromStdString(Text)) + 6, H = M.height() + 4;
  // The label ends 5 pixels before the right edge: in a widget 300 wide, a label of 80 starts at
  // 215.
  FLabelRect = QRect(width() - 5 - W, CoordinateLabelTop(), W, H);
  FLabelVisible = Show;
  update(Old.united(FLabelRect));
}

void TMavaViewport::PaintLabel(QPainter& P) {
  if (!FLabelVisible || FLabelRect.width() <= 0 || FLabelRect.height() <= 0) return;
  const std::int32_t T = GetTopOffset();
  // The picture's pixels under the label, in its own coordinates.
  QImage Under(FLabelRect.size(), QImage::Format_RGB32);
  // The label may reach beyond the picture, and those pixels then show the background colour.
  Under.fill(ToQColor(FColor));
  {
    QPainter UP(&Under);
    // The label is placed in the widget, while the picture begins T lower, so the source rectangle
    // moves up by T.
    UP.drawImage(QPoint(0, 0), FOffscreenBitmap->Image(), FLabelRect.translated(0, -T));
  }
  QImage Label(FLabelRect.size(), QImage::Format_RGB32);
  Label.fill(Qt::white);
  {
    QPainter LP(&Label);
    LP.setFont(font());
    LP.setPen(Qt::black);
    LP.drawText(QPoint(3, 2 + QFontMetrics(font()).ascent()), QString::fromStdString(FLabelText));
  }
  for (int Y = 0; Y < Label.height(); ++Y) {
    auto* L = reinterpret_cast<QRgb*>(Label.scanLine(Y));
    const auto* U = reinterpret_cast<const QRgb*>(Under.constScanLine(Y));
    for (int X = 0; X < Label.width(); ++X)
      L[X] = qRgb((qRed(U[X]) * 165 + qRed(L[X]) * 90) >> 8, (qGreen(U[X]) * 165 + qGreen(L[X]) * 90) >> 8,
                  (qBlue(U[X]) * 165 + qBlue(L[X]) * 90) >> 8);
  }
  {
    QPainter LP(&Label);
    // The frame is drawn after blending, so it keeps its full contrast.
    LP.setPen(QPen(ToQColor(ContrastTextColor(FColor)), 1));
    LP.setBrush(Qt::NoBrush);
    LP.drawRect(0, 0, Label.width() - 1, Label.height() - 1);
  }
  P.drawImage(FLabelRect.topLeft(), Label);
}

// --- outputs ------------------------------------------------------------------------------------------------------

TMavaViewport::TOutputState TMavaViewport::SaveOutputState() const {
  // Holds what an output replaces. The drawing flags are not stored, because RestoreOutputState
  // resets them to fixed values.
  TOutputState S;
  S.Camera = FCamera;
  S.Canvas = FDrawCanvas;
  S.Raster = FRasterTarget;
  S.Color = FColor;
  S.DrawWidth = FDrawWidth;
  S.DrawHeight = FDrawHeight;
  return S;
}

// Puts the screen's state back after an output. The flags get their screen values rather than
// earlier ones, so one output must not run inside another. The colour is left to the callers that
// changed it, and without RestoreSizes the next composition for the screen sets the size again.
void TMavaViewport::RestoreOutputState(const TOutputState& State, bool RestoreSizes) {
  FCamera = State.Camera;
  FDrawCanvas = State.Canvas;
  FRasterTarget = State.Raster;
  if (RestoreSizes) {
    FDrawWidth = State.DrawWidth;
    FDrawHeight = State.DrawHeight;
  }
  FDrawingOffscreen = false;
  FPrinting = false;
  FCanvasIsMetafile = false;
  FOutputDPI = 1;
  FPrintLineScale = 1.0;
}

bool TMavaViewport::PrintOn(QPrinter& Printer, std::uint8_t Units, const TAskScale& AskScale,
                            const std::string& Title) {
  // Checked before anything is changed, so there is nothing to restore.
  if (Units > 1) throw std::invalid_argument("Unknown unit type!");
  const TBusyCursor Busy;
  const TOutputState Saved = SaveOutputState();
  bool Printed = false;
  try {
    const std::int32_t PageW = Printer.width(), PageH = Printer.height();
    FOutputDPI = (Printer.logicalDpiX() + Printer.logicalDpiY()) / 2;
    // With zoom and scale 1 and no pan, the camera yields the model's extent before scaling, from
    // which the fit to the page is worked out.
    FCamera.Zoom = 1.0;
    FCamera.Scale = 1.0;
    FCamera.Pan = {0, 0};
    FCamera.Offset = {PageW / 2, PageH / 2};
    double W = 0, H = 0;
    FCamera.UnscaledExtents(W, H);
    const TMavaPrintFit Fit = PrintFitToPage(W, H, PageW, PageH, FOutputDPI, Units);
    FCamera.Scale = Fit.Scale;
    double N = Fit.Nfit;
    bool Go = true;
    // An asked-for scale must be finite and positive, since it is the divisor in the next step.
    if (AskScale) Go = AskScale(Fit.Nfit, Fit.DefaultScale, N) && std::isfinite(N) && N > 0;
    // The fitted scale stands for 1:Nfit, and a larger number gives a smaller print: with Nfit 80
    // and an answer of 100 the scale becomes 0.8 of the fitted one.
    if (Go) FCamera.Scale = Fit.Scale * Fit.Nfit / N;
    double VW = 0, VH = 0;
    const TMavaPixelRect Box = FCamera.ComputeViewExtents(FCamera.ExtentsMin, FCamera.ExtentsMax, VW, VH);
    // ComputeViewExtents grows the box by a pixel on each side.
    const std::int64_t X1 = std::int64_t{Box.Left} + 1, X2 = std::int64_t{Box.Right} - 1;
    const std::int64_t Y1 = std::int64_t{Box.Top} + 1, Y2 = std::int64_t{Box.Bottom} - 1;
    // Moves the middle of the box to the middle of the page: on a page 2000 wide, a box from 300
    // to 900 has its middle at 600 and gets a pan of 400.
    FCamera.Pan = {static_cast<std::int32_t>(PageW / 2 - (X1 + X2) / 2),
                   static_cast<std::int32_t>(PageH / 2 - (Y1 + Y2) / 2)};
    FDrawingOffscreen = true;
    FDrawWidth = PageW;
    // When the user declines the scale, no print job is started and the result is false.
    if (Go) {
      FPrintLineScale = PrintLineScaleFor(double(std::max(X2 - X1, Y2 - Y1)), FOutputDPI);
      FDrawHeight = PageH;
      Printer.setDocName(QString::fromStdString(Title));
      QPainter Painter;
      if (Painter.begin(&Printer)) {
        FDrawCanvas = &Painter;
        FRasterTarget = nullptr;
        FPrinting = true;
        Draw();
        FPrinting = false;
        // The result is true only if the painter also finished the job properly.
        Printed = Painter.end();
      }
    }
  } catch (...) {
    // Without this the screen would keep the page's camera and targets, among them a pointer to a
    // painter that no longer exists.
    RestoreOutputState(Saved, false);
    Invalidate();
    throw;
  }
  RestoreOutputState(Saved, false);
  Invalidate();
  return Printed;
}

void TMavaViewport::Print(std::uint8_t Units, bool AskScale, const std::string& Title) {
  QPrinter Printer(QPrinter::HighResolution);
  if (!Printer.isValid()) {
    MessageDlg(Translate("There is no printer assigned!"), mtError, mbOK);
    return;
  }
  QPrintDialog Dialog(&Printer, this);
  if (Dialog.exec() != QDialog::Accepted) return;
  TAskScale Ask;
  // Without the question Ask stays empty, and PrintOn keeps the scale that fits the page.
  if (AskScale) {
    Ask = [this](double /*Nfit*/, std::int32_t Offered, double& N) {
      bool Ok = false;
      // A scale is a positive number; anything else prints nothing.
      N = QInputDialog::getDouble(this, QString::fromStdString(Translate("Print scale")),
                                  QString::fromStdString(Translate("Enter the printscale") + " 1:"), Offered, 0.001,
                                  1e9, 3, &Ok);
      return Ok && N > 0;
    };
  }
  PrintOn(Printer, Units, Ask, Title);
}

void TMavaViewport::FitToOutput(std::int32_t& Width, std::int32_t& Height, bool MatchOrientation,
                                bool ScreenCentre) {
  const bool OnScreen = parentWidget() != nullptr || isVisible();
  T2DCoordinate C{};
  if (OnScreen) {
    const std::int32_t T = ScreenCentre ? GetTopOffset() : 0;
    // Remembers which point of the view lies in the middle of the widget, so the output can show
    // the same part at another size.
    C = FCamera.ScreenToView({width() / 2, (height() - T) / 2});
  }
  const double SavedZoom = FCamera.Zoom;
  FCamera.Zoom = 1.0;
  FCamera.Scale = 1.0;
  FCamera.Pan = {0, 0};
  FCamera.Offset = {Width / 2, Height / 2};
  double DU = 0, DW = 0;
  FCamera.UnscaledExtents(DU, DW);
  double Scale = 0.99;
  // The size and the scale are passed in to be adjusted, so the caller must check the width and
  // height again afterwards.
  RenderImageSize(Width, Height, DU, DW, MatchOrientation, Scale);
  FCamera.Scale = Scale;
  if (OnScreen) {
    FCamera.Zoom = SavedZoom;
    const double F = FCamera.Zoom * FCamera.Scale;
    // Finds where the remembered point would land without a pan, then shifts it to the middle.
    // With C = (10, 5), F = 2 and an offset of (400, 300) it lands at (420, 290); an output of 800
    // x 600 gets a pan of (-20, 10). Y is negated because it grows downwards on the screen.
    const std::int64_t PX = RoundToPixel(C.X * F + FCamera.Offset.X);
    const std::int64_t PY = RoundToPixel(-C.Y * F + FCamera.Offset.Y);
    FCamera.Pan = {static_cast<std::int32_t>(std::clamp<std::int64_t>(Width / 2 - PX, INT32_MIN, INT32_MAX)),
                   static_cast<std::int32_t>(std::clamp<std::int64_t>(Height / 2 - PY, INT32_MIN, INT32_MAX))};
  }
}

TMavaBitmap TMavaViewport::RenderToBitmap(std::int32_t Width, std::int32_t Height, bool MatchOrientation,
                                          bool WhiteBackground) {
  // An impossible size gives an empty bitmap, which SaveAsImage reports as a failed rendering.
  if (Width <= 0 || Height <= 0) return {};
  const TOutputState Saved = SaveOutputState();
  const bool OnScreen = parentWidget() != nullptr || isVisible();
  FitToOutput(Width, Height, MatchOrientation, true);
  // FitToOutput may have changed the size, and it has already changed the camera, so the state
  // must be restored before leaving.
  if (Width <= 0 || Height <= 0) {
    RestoreOutputState(Saved, true);
    return {};
  }
  auto Bitmap = std::make_unique<TFastBMP>(Width, Height);
  // Both targets lead to the new bitmap, just as Draw arranges it for the screen.
  FDrawCanvas = &Bitmap->Canvas();
  FRasterTarget = Bitmap.get();
  if (WhiteBackground) FColor = clWhite;
  FDrawingOffscreen = true;
  FDrawWidth = Width;
  FDrawHeight = Height;
  // Without a widget on screen FitToOutput had no view to keep, so the stored box is fitted to the
  // output. This relies on the drawing size set just before.
  if (!OnScreen) FitExtents(FCamera.ExtentsMin, FCamera.ExtentsMax);
  Draw();
  // Both pointers are dropped before the bitmap they lead to is handed over.
  FRasterTarget = nullptr;
  FDrawCanvas = nullptr;
  TMavaBitmap Result = TFastBMP::ToBitmap(std::move(Bitmap));
  RestoreOutputState(Saved, true);
  FColor = Saved.Color;
  Invalidate();
  return Result;
}

std::unique_ptr<TMetafile> TMavaViewport::RenderToMetafile(std::int32_t Width, std::int32_t Height,
                                                           bool MatchOrientation, bool WhiteBackground) {
  auto Result = std::make_unique<TMetafile>();
  // A size that is not positive returns an empty metafile, not a null pointer.
  if (Width <= 0 || Height <= 0) return Result;
  const TOutputState Saved = SaveOutputState();
  const bool OnScreen = parentWidget() != nullptr || isVisible();
  FitToOutput(Width, Height, MatchOrientation, false);
  if (Width > 0 && Height > 0) {
    Result->SetWidth(Width);
    Result->SetHeight(Height);
    TMetafileCanvas Canvas(*Result);
    QPainter Painter(&Canvas);
    FDrawCanvas = &Painter;
    FRasterTarget = nullptr;
    // Tells CanvasTranslucentPolygon to put the transparency into pixels instead of using the
    // painter's opacity.
    FCanvasIsMetafile = true;
    if (WhiteBackground) FColor = clWhite;
    FDrawingOffscreen = true;
    FDrawWidth = Width;
    FDrawHeight = Height;
    if (!OnScreen) FitExtents(FCamera.ExtentsMin, FCamera.ExtentsMax);
    Draw();
    FDrawCanvas = nullptr;
    // The painter must end before its canvas is finished, so that everything drawn is in the
    // recording.
    Painter.end();
    Canvas.Finish();
  }
  RestoreOutputState(Saved, true);
  FColor = Saved.Color;
  Invalidate();
  return Result;
}

bool TMavaViewport::SaveAsImage(std::string& FileName, bool ShowDialog) {
  // The proposed size is the whole widget, including the height of a pinned bar.
  std::int32_t W = width(), H = height();
  std::string Name = FileName;
  if (ShowDialog) {
    TSaveImageDialog Dialog(this);
    Dialog.SetImageWidth(W);
    Dialog.SetImageHeight(H);
    Dialog.SetFileName(FileName);
    if (!Dialog.Execute()) return false;
    W = Dialog.GetImageWidth();
    H = Dialog.GetImageHeight();
    Name = Dialog.GetFileName();  // the dialog applied the extension and asked about overwriting
  }
  if (W <= 0 || H <= 0) return false;
  // The name may get another extension here, which the test below detects.
  const TMavaImageFormat Format = ImageFileFormat(Name);
  // Without the dialog, the caller chose the name and an existing file of that name is replaced
  // without a question. Only a name changed by the extension is asked about, since the caller does
  // not know of it.
  if (!ShowDialog && Name != FileName) {
    std::error_code Error;
    if (std::filesystem::exists(Name, Error)) {
      const std::string Text = Substitute(Translate("The file \"%s\" already exists."), Name) + "\n" +
                               Translate("Do you want to overwrite it?");
      if (MessageDlg(Text, mtConfirmation, mbYesNo) != mrYes) return false;
    }
  }
  TMavaBitmap Picture;
  {
    // The block ends the busy cursor before a message can appear.
    const TBusyCursor Busy;
    Picture = RenderToBitmap(W, H, false, false);
  }
  if (Picture.Image.isNull()) {
    MessageDlg(Translate("The image could not be rendered."), mtError);
    return false;
  }
  std::string Reason;
  // The picture is written to the device handed to the callback. JPEG gets a quality of 90, and -1
  // leaves the choice to Qt for the other formats.
  const bool Written = SaveFileAtomically(
      Name,
      [&](QIODevice& File) { return Picture.Image.save(&File, ImageFormatName(Format), Format == IfJpeg ? 90 : -1); },
      Reason);
  if (!Written) {
    MessageDlg(Substitute(Translate("The image could not be saved to \"%s\"."), Name), mtError);
    return false;
  }
  // The caller's name changes only after a successful save.
  FileName = Name;
  return true;
}
