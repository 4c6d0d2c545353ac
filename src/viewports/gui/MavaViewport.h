#pragma once
// The 2D viewport: a widget that shows what its owner draws in OnRedraw, in
// the body plan, profile, plan or a perspective view, with plain 2D
// graphics. The camera arithmetic lives in TMava2DCamera (core); this class
// wires it to a widget, composes the picture and offers the drawing
// primitives (IMavaViewport and the 2D viewport's own).
//
// The picture is composed in an offscreen 24-bit bitmap (TFastBMP), where
// coloured lines are anti-aliased and fills may be translucent, and copied to
// the widget in one piece. The same primitives draw with plain QPainter
// operations on a printer page or into a metafile (canvas mode).
//
// The rubber band and the cursor-coordinate label are drawn over the finished
// picture in the paint event; moving them repaints only their pixels and
// never composes the picture again or calls OnRedraw.
//
// Positions handed to the owner are widget pixels with y measured below a
// pinned button bar.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <QFont>
#include <QPolygon>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaColorTypes.h"
#include "model/MavaPreferencesTypes.h"
#include "platform/MavaShiftState.h"
#include "viewports/MavaButtonBar.h"
#include "drawing/MavaFastBMP.h"
#include "drawing/MavaBitmapTools.h"
#include "drawing/MavaViewport2DCamera.h"
#include "drawing/MavaViewTypes.h"
#include "drawing/MavaZoomHistory.h"
#include "drawing/MavaViewportServices.h"

class QPrinter;
class QTimer;
class TMetafile;
class TMavaViewportPanel;

class TMavaViewport : public QWidget,
                      public IMavaViewport,
                      public IMavaZoomHistoryViewport,
                      public IMavaButtonBarViewport {
  Q_OBJECT

public:
  explicit TMavaViewport(QWidget* Parent = nullptr);
  ~TMavaViewport() override;

  // --- events (called only when assigned) -----------------------------------------
  // The owner draws the content with the primitives below (Shift is always 0).
  std::function<void(TMavaViewport& Sender, std::int32_t Shift)> OnRedraw;
  // The owner reports the content's box; Min and Max come in as they are.
  std::function<void(TMavaViewport& Sender, T3DCoordinate& Min, T3DCoordinate& Max)> OnRequestExtents;
  // Grid positions along one axis (NValues starts at 0).
  using TRequestValuesEvent = std::function<void(TMavaViewport& Sender, TFloatArray& Values, std::int32_t& NValues)>;
  TRequestValuesEvent OnRequestXAxisValues, OnRequestYAxisValues, OnRequestZAxisValues;
  std::function<void(std::uint8_t& Decimals)> OnRequestDecimals;
  // May change the coordinates shown, hide the label or give its text.
  std::function<void(const TMavaIntPoint& Pt, T2DCoordinate& P2D, bool& Show, std::string& Text)>
      OnRequestCursorCoordinates;
  std::function<void(TMavaViewport& Sender, const TMavaIntPoint& StartPoint, const TMavaIntPoint& EndPoint)>
      OnSelectWindowEvent;
  std::function<void(bool& AllowPanOrZoom)> OnAllowPanOrZoomRequest;
  std::function<void(TMavaViewport& Sender, std::int32_t X, std::int32_t Y)> OnDblClick;
  // Mouse and keys, as the OpenGL viewport hands them: positions are client
  // pixels below a pinned button bar; Shift is the shift state
  // (platform/MavaShiftState.h); Button is the button pressed or released
  // (SsLeft, SsRight or SsMiddle).
  using TMouseEvent =
      std::function<void(TMavaViewport& Sender, std::int32_t Button, TMavaShiftState Shift, std::int32_t X, std::int32_t Y)>;
  TMouseEvent OnMouseDown, OnMouseUp;
  std::function<void(TMavaViewport& Sender, TMavaShiftState Shift, std::int32_t X, std::int32_t Y)> OnMouseMove;
  // Keys as Windows virtual-key codes (platform/MavaKeyCodes.h); Key may be
  // set to 0 to mark it handled.
  using TKeyEvent = std::function<void(TMavaViewport& Sender, std::uint16_t& Key, TMavaShiftState Shift)>;
  TKeyEvent OnKeyDown, OnKeyUp;
  using TNotifyEvent = std::function<void(TMavaViewport& Sender)>;
  TNotifyEvent OnMouseEnter, OnMouseLeave, OnChangeViewType, OnChangeBackground;
  // A button of the bar acted.
  std::function<void(TMavaViewport& Sender, TMavaButtonOption Option)> OnButtonClick;
  // The bar's print and save buttons appear only while these are assigned.
  const TNotifyEvent& GetOnPrint() const { return FOnPrint; }
  void SetOnPrint(TNotifyEvent Event);
  const TNotifyEvent& GetOnSaveImage() const { return FOnSaveImage; }
  void SetOnSaveImage(TNotifyEvent Event);

  // --- camera ---------------------------------------------------------------------
  const TMava2DCamera& Camera() const { return FCamera; }
  TMavaViewType ViewType() const { return FCamera.ViewType; }
  void SetViewType(TMavaViewType Value);
  double Angle() const { return FCamera.Angle; }
  void SetAngle(double Degrees);
  double Elevation() const { return FCamera.Elevation; }
  void SetElevation(double Degrees);
  TMavaCameraType CameraType() const { return FCamera.CameraType; }
  void SetCameraType(TMavaCameraType Value);
  double Margin() const { return FCamera.Margin; }
  void SetMargin(double Value);
  double Zoom() const { return FCamera.Zoom; }
  double Scale() const { return FCamera.Scale; }
  TMavaIntPoint Pan() const { return FCamera.Pan; }
  void SetPan(const TMavaIntPoint& Value);
  TMavaIntPoint Offset() const { return FCamera.Offset; }
  const T3DCoordinate& ExtentsMin() const { return FCamera.ExtentsMin; }
  const T3DCoordinate& ExtentsMax() const { return FCamera.ExtentsMax; }

  // Scroll bars bound to Angle (horizontal) and Elevation (vertical), range
  // −180..180, shown only in the perspective view.
  QScrollBar* HorScrollbar() const { return FHorScrollbar; }
  void SetHorScrollbar(QScrollBar* Bar);
  QScrollBar* VertScrollbar() const { return FVertScrollbar; }
  void SetVertScrollbar(QScrollBar* Bar);

  // --- fitting and zoom -------------------------------------------------------------
  // Fits Min..Max into the drawing area (keeping zoom and pan) and repaints.
  void FitExtents(const T3DCoordinate& Min, const T3DCoordinate& Max);
  // Asks OnRequestExtents for the box and fits it at zoom 1 without pan.
  void ZoomExtents();
  void ZoomIn();
  void ZoomOut();
  // Zooms to the rubber band BandStart..BandEnd.
  void ZoomWindow();
  double MaxZoom() const { return FCamera.MaxZoom(); }
  void PushZoomHistory();
  TMavaZoomHistory& ZoomHistory() { return FZoomHistory; }
  bool IsZoomedOrPanned() const { return FCamera.IsZoomedOrPanned(); }

  // --- conversions ---------------------------------------------------------------------
  T3DCoordinate ModelToView(const T3DCoordinate& P) const { return FCamera.ModelToView(P); }
  T3DCoordinate ViewToModel(const T3DCoordinate& V) const { return FCamera.ViewToModel(V); }
  T2DCoordinate ScreenToView(const TMavaIntPoint& Pt) const { return FCamera.ScreenToView(Pt); }
  T2DCoordinate ScreenToModel2D(const TMavaIntPoint& Pt) const { return FCamera.ScreenToModel2D(Pt); }
  TMavaPixelRect ComputeViewExtents(const T3DCoordinate& Min, const T3DCoordinate& Max, double& Width,
                                    double& Height) const {
    return FCamera.ComputeViewExtents(Min, Max, Width, Height);
  }

  // --- appearance ------------------------------------------------------------------------
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TMavaViewportWallpaperMode WallpaperMode() const { return FWallpaperMode; }
  void SetWallpaperMode(TMavaViewportWallpaperMode Value) { FWallpaperMode = Value; }
  bool ShowAxis() const { return FShowAxis; }
  void SetShowAxis(bool Value);
  bool ShowAxisText() const { return FShowAxisText; }
  void SetShowAxisText(bool Value);
  TMavaCoordinateaxis AxisType = CaDefault;
  QFont& AxisFont() { return FAxisFont; }
  bool ShowCoordinates = false;

  // --- button bar ----------------------------------------------------------------------------
  bool TopPanelShow() const { return FTopPanelShow; }
  void SetTopPanelShow(bool Value);
  bool TopPanelPinned() const { return FTopPanelPinned; }
  void SetTopPanelPinned(bool Value);
  TMavaButtonOptions ButtonOptions() const { return FButtonOptions; }
  void SetButtonOptions(TMavaButtonOptions Value);
  // The height of the bar when it is pinned and shown, else 0.
  std::int32_t GetTopOffset() const;
  bool PinnedPanelShown() const;
  // The hover zone at the top that shows the bar after 200 ms.
  static constexpr std::int32_t PanelZoneHeight = 26;
  QTimer* PanelTimer() const { return FPanelTimer; }
  TMavaViewportPanel* Panel() const { return FPanel; }
  void CreatePanel();
  void StopPanelTimer();

  // --- updates and the drawing cycle ------------------------------------------------------------
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  // The picture is composed again on the next paint.
  void Invalidate();
  // Composes the picture now and shows it (nothing while an update is pending).
  void Refresh();
  // Composes the picture on the current output: the offscreen bitmap on
  // screen, or the printer, render bitmap or metafile of an output.
  void Draw();
  // A copy of the picture last composed for the screen.
  QImage ScreenPicture() const { return FOffscreenBitmap->Image().copy(); }
  // How often the picture was composed (tests look at it).
  std::int64_t ComposeCount() const { return FComposeCount; }

  // --- drawing primitives (inside OnRedraw) ----------------------------------------------------
  bool DrawingOffscreen() const { return FDrawingOffscreen; }
  std::int32_t DrawWidth() const { return FDrawWidth; }
  std::int32_t DrawHeight() const { return FDrawHeight; }
  std::int32_t OutputDPI() const { return FOutputDPI; }
  // Factor for line widths and symbol sizes while printing; 1 otherwise.
  double GetScale() const { return FPrintLineScale; }
  // True while drawing on a printer page.
  bool Printing() const { return FPrinting; }

  virtual void DrawArrow3D(const T3DCoordinate& P1, const T3DCoordinate& P2, std::int32_t Size, bool Filled);
  void DrawLine2D(const TMavaIntPoint& P1, const TMavaIntPoint& P2, std::int32_t Width, std::uint8_t R,
                  std::uint8_t G, std::uint8_t B, std::uint8_t Alpha) override;
  virtual void DrawTransparentPolygon(std::span<const TMavaIntPoint> Points, std::int32_t Alpha);
  virtual void FillTriangle(const TMavaIntPoint& P1, const TMavaIntPoint& P2, const TMavaIntPoint& P3,
                            std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t Alpha);
  void DrawArrow2D(const TMavaIntPoint& P1, const TMavaIntPoint& P2, std::int32_t Size, bool Filled);
  void DrawSegment3D(const T3DCoordinate& P1, const T3DCoordinate& P2, std::int32_t Width, std::uint8_t R,
                     std::uint8_t G, std::uint8_t B, std::uint8_t Alpha);
  void FillTriangle3D(const T3DCoordinate& P1, const T3DCoordinate& P2, const T3DCoordinate& P3, std::uint8_t R,
                      std::uint8_t G, std::uint8_t B, std::uint8_t Alpha);
  void DrawPolyline2D(std::span<const TMavaIntPoint> Points, std::int32_t Width, std::uint8_t R, std::uint8_t G,
                      std::uint8_t B, std::uint8_t Alpha) override;
  void DrawPolygon2D(std::span<const TMavaIntPoint> Points, std::int32_t Width, std::uint8_t R, std::uint8_t G,
                     std::uint8_t B);
  // NumPolygons polygons, Counts[i] points each, one after the other in Points.
  void DrawPolyPolygon2D(std::span<const TMavaIntPoint> Points, std::span<const std::int32_t> Counts,
                         std::int32_t NumPolygons, std::int32_t Width, std::uint8_t R, std::uint8_t G, std::uint8_t B);
  void DrawTransparentRect(const TRect& Rect, std::int32_t Alpha);
  bool DrawSquareMarker(const T3DCoordinate& P, TColor Color, std::int32_t HalfSize);
  void DrawCentreMarker(const T3DCoordinate& P, const std::string& Text, TColor FontColor, std::int32_t Size);
  // The font height for a height in model units, with a minimum size
  // (points) and a maximum size (points, or pixels when negative).
  void SetFontHeight(double Height, std::int32_t MinSize, std::int32_t MaxSize, const std::string& FontName);
  std::int32_t ScaleLineWidth(std::int32_t Width) const { return ::ScaleLineWidth(Width, FCamera.Zoom); }

  // Canvas state of the current output.
  TColor GetPenColor() const { return FPenColor; }
  TPenStyle GetPenStyle() const { return FPenStyle; }
  std::int32_t GetPenWidth() const { return FPenWidth; }
  TColor GetBrushColor() const { return FBrushColor; }
  TBrushStyle GetBrushStyle() const { return FBrushStyle; }
  const QFont& Font() const { return FFont; }
  TColor GetFontColor() const { return FFontColor; }

  // --- IMavaViewport ----------------------------------------------------------------------------
  std::int32_t ClientWidth() const override { return width(); }
  std::int32_t ClientHeight() const override { return height(); }
  TMavaIntPoint Project(const T3DCoordinate& P) const override { return FCamera.Project(P); }
  void SetPenColor(TColor Color) override { FPenColor = Color; }
  void SetPenStyle(TPenStyle Style) override { FPenStyle = Style; }
  void SetPenWidth(std::int32_t Width) override { FPenWidth = Width; }
  void SetBrushColor(TColor Color) override { FBrushColor = Color; }
  void SetBrushStyle(TBrushStyle Style) override { FBrushStyle = Style; }
  void SetFontName(const std::string& Name) override;
  void SetFontSize(std::int32_t Points) override;
  void SetFontColor(TColor Color) override { FFontColor = Color; }
  void Rectangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2) override;
  void TextOut(std::int32_t X, std::int32_t Y, const std::string& Text) override;
  void Polyline(std::span<const TMavaIntPoint> Points) override;
  // Further canvas operations with the current pen and brush.
  void Line(const TMavaIntPoint& P1, const TMavaIntPoint& P2);
  void Polygon(std::span<const TMavaIntPoint> Points);
  void Ellipse(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2);
  // The size of Text in the current font, in pixels of the current output.
  TMavaIntPoint TextExtent(const std::string& Text);

  // --- IMavaZoomHistoryViewport -----------------------------------------------------------------
  bool TurnsWithAngles() const override { return false; }
  double GetAngle() const override { return FCamera.Angle; }
  double GetElevation() const override { return FCamera.Elevation; }
  void RestoreZoomRecord(const TMavaZoomRecord& Record, bool Angles) override;

  // --- printing, pictures and metafiles ------------------------------------------------------------
  // Asks for a printer and (with AskScale) a scale 1:N, then prints the view
  // on one page. Units: 0 the model is in metres, 1 in feet.
  void Print(std::uint8_t Units, bool AskScale, const std::string& Title);
  // Prints on a printer that is set up already. AskScale gets the scale the
  // page fits at and the one to offer, and returns false to print nothing;
  // without it the view fills the page. True when a page was printed.
  using TAskScale = std::function<bool(double Nfit, std::int32_t Offered, double& N)>;
  bool PrintOn(QPrinter& Printer, std::uint8_t Units, const TAskScale& AskScale, const std::string& Title);
  // The view as a 24-bit picture; the size may change to the model's shape.
  TMavaBitmap RenderToBitmap(std::int32_t Width, std::int32_t Height, bool MatchOrientation, bool WhiteBackground);
  // The view as a metafile; the size may change to the model's shape.
  std::unique_ptr<TMetafile> RenderToMetafile(std::int32_t Width, std::int32_t Height, bool MatchOrientation,
                                              bool WhiteBackground);
  // Saves the view as BMP, PNG or (any other extension) JPEG; with ShowDialog
  // the size and name are asked first. FileName returns the name written.
  // True only when a file was written; failures are told.
  bool SaveAsImage(std::string& FileName, bool ShowDialog);

  // --- mouse state (tests and the bar look at it) -------------------------------------------------
  std::uint8_t MouseMode() const { return FMouseMode; }
  bool MouseIsDown() const { return FMouseIsDown; }
  TMavaIntPoint LastMouse() const { return FLastMouse; }
  TMavaIntPoint BandStart() const { return FBandStart; }
  TMavaIntPoint BandEnd() const { return FBandEnd; }
  // The band and the label as shown over the picture (empty when hidden).
  QRect BandRect() const { return FBandVisible ? FBandRect : QRect(); }
  QRect CoordinateLabelRect() const { return FLabelVisible ? FLabelRect : QRect(); }
  const std::string& CoordinateLabelText() const { return FLabelText; }
  std::int32_t CoordinateLabelTop() const { return 5 + (PinnedPanelShown() ? GetTopOffset() : 0); }
  void ShowCursorCoordinates(std::int32_t X, std::int32_t Y);
  void DrawRubberBand(const TMavaIntPoint& Start, const TMavaIntPoint& Current, bool Show);

  // --- IMavaButtonBarViewport ------------------------------------------------------------------
  TMavaBarOwnerKind BarOwnerKind() const override { return Bk2D; }
  TColor BarColor() const override { return FColor; }
  std::int32_t BarClientWidth() const override { return width(); }
  TMavaButtonOptions BarButtonOptions() const override { return FButtonOptions; }
  bool BarPinned() const override { return FTopPanelPinned; }
  void SetBarPinned(bool Value) override { SetTopPanelPinned(Value); }
  bool BarShowAxis() const override { return FShowAxis; }
  void SetBarShowAxis(bool Value) override { SetShowAxis(Value); }
  bool BarCanPrint() const override { return static_cast<bool>(FOnPrint); }
  void BarPrint() override {
    if (FOnPrint) FOnPrint(*this);
  }
  bool BarCanSaveImage() const override { return static_cast<bool>(FOnSaveImage); }
  void BarSaveImage() override {
    if (FOnSaveImage) FOnSaveImage(*this);
  }
  void BarButtonClicked(TMavaButtonOption Option) override {
    if (OnButtonClick) OnButtonClick(*this, Option);
  }
  std::int32_t BarZoomHistoryCount() const override { return FZoomHistory.Count(); }
  void BarZoomPrevious() override { FZoomHistory.Previous(); }
  void BarPushZoomHistory() override { PushZoomHistory(); }
  void BarZoomExtents() override { ZoomExtents(); }
  void BarZoomIn() override { ZoomIn(); }
  void BarZoomOut() override { ZoomOut(); }
  void BarStopPanelTimer() override { StopPanelTimer(); }
  std::int32_t BarHoverHeight() const override { return PanelZoneHeight; }
  TMavaViewType BarViewType() const override { return FCamera.ViewType; }
  void SetBarViewType(TMavaViewType Value) override { SetViewType(Value); }

protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;

  void DrawGradientBackground(QPainter& Canvas, std::int32_t Width, std::int32_t Height);
  void DrawAxes();
  void DrawGridXZ(double Y, const T3DCoordinate& Min, const T3DCoordinate& Max);
  void DrawGridYZ(double X, const T3DCoordinate& Min, const T3DCoordinate& Max);
  void DrawGridXY(double Z, const T3DCoordinate& Min, const T3DCoordinate& Max);
  // The grid in the plane whose normal is axis Normal (0 x, 1 y, 2 z) at
  // Level: lines of both in-plane axes with their values, then the plane.
  void DrawGridPlane(int Normal, double Level, const T3DCoordinate& Min, const T3DCoordinate& Max, std::uint8_t R,
                     std::uint8_t G, std::uint8_t B);
  bool IsBackFace(const T3DCoordinate& P, const T3DCoordinate& Normal) const;
  void DrawGridLine(const T3DCoordinate& P1, const T3DCoordinate& P2, std::int32_t Width, std::uint8_t R,
                    std::uint8_t G, std::uint8_t B);

private:
  // The state every output saves and restores.
  struct TOutputState {
    TMava2DCamera Camera;
    QPainter* Canvas = nullptr;
    TFastBMP* Raster = nullptr;
    TColor Color = 0;
    std::int32_t DrawWidth = 0, DrawHeight = 0;
  };
  TOutputState SaveOutputState() const;
  void RestoreOutputState(const TOutputState& State, bool RestoreSizes);
  // The fit of an output of Width x Height: zoom 1, no pan, the extents'
  // unscaled size measured; with a parent, the screen's centre and zoom.
  void FitToOutput(std::int32_t& Width, std::int32_t& Height, bool MatchOrientation, bool ScreenCentre);
  void ComposeScreenPicture();
  void PaintBand(QPainter& P);
  void PaintLabel(QPainter& P);
  // Applies the canvas state to the painter of the current output.
  void ApplyPen(QPainter& P) const;
  void ApplyBrush(QPainter& P) const;
  bool RasterMode() const { return FRasterTarget != nullptr; }
  void FillPolygons(std::span<const TMavaIntPoint> Points, std::span<const std::int32_t> Counts);
  void CanvasTranslucentPolygon(QPainter& P, const QPolygon& Polygon, std::uint8_t Alpha);
  // The translucent plane of an axis grid (alpha 80).
  void FillGridPlane(const T3DCoordinate& A, const T3DCoordinate& B, const T3DCoordinate& C, const T3DCoordinate& D,
                     std::uint8_t R, std::uint8_t G, std::uint8_t Bl);
  void UpdateDrawingArea();
  void RefitStoredBox();
  void SyncScrollBars();
  void PanelTimerTimer();
  // Refreshes the bar's buttons from the viewport (when it exists).
  void UpdatePanelButtons();
  void CancelBand();
  TMavaIntPoint ToDrawingArea(const QPointF& P) const;

  TMava2DCamera FCamera;
  TMavaZoomHistory FZoomHistory{this};
  TColor FColor = MakeColor(80, 80, 80);
  TMavaViewportWallpaperMode FWallpaperMode = WmGradient;
  bool FShowAxis = false, FShowAxisText = false;
  QFont FAxisFont;
  std::int32_t FUpdateCount = 0;

  // Output.
  std::unique_ptr<TFastBMP> FOffscreenBitmap;
  QPainter* FDrawCanvas = nullptr;
  TFastBMP* FRasterTarget = nullptr;
  bool FCanvasIsMetafile = false;
  bool FDrawingOffscreen = false;
  bool FPrinting = false;
  std::int32_t FOutputDPI = 1;
  double FPrintLineScale = 1.0;
  std::int32_t FDrawWidth = 0, FDrawHeight = 0;
  bool FPictureDirty = true;
  std::int64_t FComposeCount = 0;

  // Canvas state.
  TColor FPenColor = clBlack;
  TPenStyle FPenStyle = psSolid;
  std::int32_t FPenWidth = 1;
  TColor FBrushColor = clWhite;
  TBrushStyle FBrushStyle = bsSolid;
  QFont FFont;
  TColor FFontColor = clBlack;

  // Mouse.
  std::uint8_t FMouseMode = 0;
  bool FMouseIsDown = false;
  TMavaIntPoint FLastMouse{}, FBandStart{}, FBandEnd{}, FBandPrevious{};
  QRect FBandRect;
  bool FBandVisible = false;
  TColor FBandColor = clRed;
  QRect FLabelRect;
  bool FLabelVisible = false;
  std::string FLabelText;
  bool FMouseInside = false;
  double FWheelRemainder = 0.0;

  // Button bar.
  bool FTopPanelShow = true;
  bool FTopPanelPinned = false;
  TMavaButtonOptions FButtonOptions = 0;
  QTimer* FPanelTimer = nullptr;
  TMavaViewportPanel* FPanel = nullptr;
  TNotifyEvent FOnPrint, FOnSaveImage;

  QPointer<QScrollBar> FHorScrollbar, FVertScrollbar;
  QMetaObject::Connection FHorConnection, FVertConnection;
  // Joins a camera scroll bar (or none) to the camera angle it turns.
  void AttachAngleBar(QPointer<QScrollBar>& Slot, QMetaObject::Connection& Connection, QScrollBar* Bar,
                      double TMava2DCamera::*Angle, void (TMavaViewport::*Set)(double));
};
