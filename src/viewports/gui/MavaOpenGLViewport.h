#pragma once
// The OpenGL viewport: a QOpenGLWidget that shows a scene its owner draws in
// OnRedraw, through a camera (seven views, angle and elevation, the framed
// box, zoom and pan) whose maths lives in TMavaOpenGLCamera. It implements
// the drawing interface the geometry uses (IMavaOpenGLViewport) and keeps the
// zoom history of its camera.
//
// Window coordinates are logical pixels (as mouse events give them), y down
// from the top of the rendered area; OpenGL works in device pixels, so the
// GL viewport and every read-back are scaled by the device pixel ratio.
// GL calls outside a frame make the context current first.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QOpenGLWidget>

#include <array>
#include <QTimer>
#include <QPointer>
#include <QScrollBar>

#include <QImage>

#include "foundation/MavaColorTypes.h"
#include "model/MavaPreferencesTypes.h"
#include "viewports/MavaButtonBar.h"
#include "drawing/MavaClippingPlanes.h"
#include "drawing/MavaOpenGLCamera.h"
#include "drawing/MavaViewportDrawing.h"
#include "viewports/MavaViewportMouse.h"
#include "drawing/MavaViewportSettings.h"
#include "drawing/MavaZoomHistory.h"
#include "drawing/MavaOpenGLModelServices.h"
#include "drawing/MavaViewportServices.h"

class TMavaTexture;
class TMavaFileBuffer;
class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;
class TMavaViewportPanel;



class TMavaOpenGLViewport : public QOpenGLWidget,
                            public IMavaOpenGLModelViewport,
                            public IMavaZoomHistoryViewport,
                            public IMavaButtonBarViewport {
  Q_OBJECT

public:
  explicit TMavaOpenGLViewport(QWidget* Parent = nullptr);
  ~TMavaOpenGLViewport() override;

  // --- events (called only when assigned) -------------------------------------
  // Every frame: the owner draws the content; Shift is the shift state of the
  // last mouse event.
  std::function<void(TMavaOpenGLViewport& Sender, std::int32_t Shift)> OnRedraw;
  // The content's bounding box.
  std::function<void(TMavaOpenGLViewport& Sender, T3DCoordinate& Min, T3DCoordinate& Max)> OnRequestExtents;
  std::function<void(TMavaOpenGLViewport& Sender)> OnChangeViewType;
  // Every frame after the camera is set: may return a model transformation
  // (starting as identity) and the eye in model space.
  std::function<void(TMavaOpenGLViewport& Sender, TMavaTransformationMatrix& Matrix, T3DCoordinate& Eye)>
      OnModelTransformation;
  // Grid positions of the coordinate planes along one axis; without a
  // handler every whole metre (unit) inside the framed box is used.
  using TAxisValuesEvent = std::function<void(TMavaOpenGLViewport& Sender, std::vector<double>& Values)>;
  TAxisValuesEvent OnRequestXAxisValues, OnRequestYAxisValues, OnRequestZAxisValues;
  // Decimals of the clipping-planes dialog (3 unless the handler says otherwise).
  std::function<void(std::uint8_t& Decimals)> OnRequestDecimals;
  // Mouse and keys. Positions are client pixels below a pinned button bar;
  // Shift is the shift state (platform/MavaShiftState.h). Button is the
  // button pressed or released (SsLeft, SsRight or SsMiddle).
  using TMouseEvent = std::function<void(TMavaOpenGLViewport& Sender, std::int32_t Button, TMavaShiftState Shift,
                                         std::int32_t X, std::int32_t Y)>;
  TMouseEvent OnMouseDown, OnMouseUp;
  std::function<void(TMavaOpenGLViewport& Sender, TMavaShiftState Shift, std::int32_t X, std::int32_t Y)> OnMouseMove;
  std::function<void(TMavaOpenGLViewport& Sender, std::int32_t X, std::int32_t Y)> OnDblClick;
  std::function<void(TMavaOpenGLViewport& Sender)> OnMouseEnter, OnMouseLeave;
  // Keys as Windows virtual-key codes (platform/MavaKeyCodes.h); Key may be
  // set to 0 to mark it handled.
  using TKeyEvent = std::function<void(TMavaOpenGLViewport& Sender, std::uint16_t& Key, TMavaShiftState Shift)>;
  TKeyEvent OnKeyDown, OnKeyUp;
  // A Ctrl-drag window was drawn from StartPoint to EndPoint (a selection
  // window is only offered while this is assigned).
  std::function<void(TMavaOpenGLViewport& Sender, const TMavaIntPoint& StartPoint, const TMavaIntPoint& EndPoint)>
      OnSelectWindowEvent;
  // Asked before a zoom window or a pan; clearing Allow refuses it.
  std::function<void(bool& Allow)> OnAllowPanOrZoomRequest;
  // The model point shown in the coordinate label (P arrives as the point
  // under the cursor; Show false hides the label).
  std::function<void(const TMavaIntPoint& Pt, T3DCoordinate& P, bool& Show)> OnRequestCursorCoordinates;
  // The button bar's print and save buttons (enabled only while assigned)
  // and any button click after the button acted.
  std::function<void(TMavaOpenGLViewport& Sender)> OnPrint, OnSaveImage;
  std::function<void(TMavaOpenGLViewport& Sender, TMavaButtonOption Option)> OnButtonClick;
  // Model <-> project coordinates of the values the clipping dialog shows.
  std::function<void(const T3DCoordinate& Point, T3DCoordinate& Transformed)> OnModelToProjectCoordinate;
  std::function<void(const T3DCoordinate& Point, T3DCoordinate& Transformed)> OnProjectToModelCoordinate;

  // --- properties ---------------------------------------------------------------
  double Angle() const { return FCamera.Angle(); }
  void SetAngle(double Degrees);
  double Elevation() const { return FCamera.Elevation(); }
  void SetElevation(double Degrees);
  void SetView(TMavaView Value);
  void SetViewportMode(TMavaViewportMode Value);
  TMavaViewportWallpaperMode WallpaperMode() const { return FWallpaperMode; }
  void SetWallpaperMode(TMavaViewportWallpaperMode Value);
  bool AutoFit() const { return FCamera.AutoFit; }
  void SetAutoFit(bool Value);
  bool ShowAxis() const { return FShowAxis; }
  void SetShowAxis(bool Value);
  // The background colour (0x00BBGGRR); RGB (80, 80, 80) at creation.
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TMavaButtonOptions ButtonOptions() const { return FButtonOptions; }
  void SetButtonOptions(TMavaButtonOptions Value);
  // The button bar slides in when the pointer rests in the top strip
  // (TopPanelShow); a pinned bar stays and the rendered area starts below it.
  bool TopPanelShow() const { return FTopPanelShow; }
  void SetTopPanelShow(bool Value);
  bool TopPanelPinned() const { return FTopPanelPinned; }
  void SetTopPanelPinned(bool Value);
  // The bar, nullptr until first needed.
  TMavaViewportPanel* Panel() const { return FPanel; }
  void CreatePanel();
  void StopPanelTimer();
  // Refreshes the bar's buttons (after a language change: their captions).
  void UpdatePanelButtons();
  // The height of the bar when it takes room (pinned and shown), else 0.
  std::int32_t BarHeight() const;
  // The coordinate label follows the pointer while this is set.
  bool ShowCoordinates = true;
  // The name of the environment map of VmEnvironmentMap, in upper case.
  const std::string& EnvironmentMap() const { return FEnvironmentMap; }
  void SetEnvironmentMap(const std::string& Name);

  // Scroll bars bound to Angle (horizontal) and Elevation (vertical), range
  // -180..180, shown only in perspective. SetHorScrollbar ignores nullptr.
  QScrollBar* HorScrollbar() const { return FHorScrollbar; }
  void SetHorScrollbar(QScrollBar* Bar);
  QScrollBar* VertScrollbar() const { return FVertScrollbar; }
  void SetVertScrollbar(QScrollBar* Bar);

  // The GL_VERSION text and major + minor / 10 of the context (1.0 until read).
  const std::string& VersionText() const { return FVersionText; }
  double GLVersion() const { return FGLVersion; }

  // --- updates --------------------------------------------------------------
  // Frames and invalidation are suppressed while the counter is above 0;
  // EndUpdate to 0 repaints.
  void BeginUpdate() { ++FUpdateCounter; }
  void EndUpdate();
  // Repaints while no update is pending (Qt composes a GL widget's frame on
  // the next pass of the event loop, so the frame follows from there).
  void Repaint();
  // Schedules a frame while no update is pending.
  void Invalidate();

  // --- camera ---------------------------------------------------------------------
  const TMavaOpenGLCamera& Camera() const { return FCamera; }
  // Stores the box, places the camera on it and schedules a frame.
  void UpdateCamera(const T3DCoordinate& Min, const T3DCoordinate& Max);
  // Frames the content of OnRequestExtents; ResetZoom sets zoom 1 and no pan.
  void ZoomExtents(bool ResetZoom);
  double Zoom() const override { return FCamera.Zoom(); }
  void SetZoom(double Value);
  TMavaIntPoint Pan() const { return {FCamera.PanX, FCamera.PanY}; }
  void SetPan(const TMavaIntPoint& Pan);
  void ZoomIn();
  void ZoomOut();
  bool IsZoomedOrPanned() const { return FCamera.IsZoomedOrPanned(); }
  // Records the current camera for "Zoom previous".
  void PushZoomHistory();
  // Zooms to the last rubber band.
  void ZoomToWindow();
  TMavaZoomHistory& ZoomHistory() { return FZoomHistory; }

  // --- conversions ----------------------------------------------------------------
  // The model point at a window position and depth (clamped to 0..1); the
  // origin before the first frame.
  T3DCoordinate UnProject(std::int32_t X, std::int32_t Y, double Depth) const override;
  // The model point drawn under a window position (depth read back from the
  // frame; the far plane counts as the near one); the origin before the first
  // frame.
  virtual T3DCoordinate PointUnderCursor(std::int32_t X, std::int32_t Y);

  // --- drawing primitives (inside OnRedraw) ---------------------------------------
  // Text at a model point in the normal (DrawText) or the small font
  // (DrawTextW), in the current colour; Alignment 0..8 places the point at
  // the text's top, middle or baseline and left, centre or right. Any
  // Unicode text (UTF-8).
  void DrawText(const T3DCoordinate& P, const std::string& Text, std::uint8_t Alignment) override;
  void DrawTextW(const T3DCoordinate& P, const std::string& Text, std::uint8_t Alignment) override;
  // The centre-of-gravity symbol with a label right of it. FontBase 0 takes
  // the normal font, any other value the small one; Colour -1 draws white and
  // black quadrants. Nothing when Force is false and the point is hidden.
  void DrawCentreOfGravity(const T3DCoordinate& P, const std::string& Label, TColor LabelColour, double Size,
                           std::int32_t FontBase, bool Force, std::int64_t Colour) override;
  void DrawSphere(const T3DCoordinate& P, double Radius, std::int32_t Slices) override;
  void DrawCylinder(const T3DCoordinate& P1, const T3DCoordinate& P2, double Radius, std::int32_t Segments,
                    bool Capped);
  TMavaPenStyle LineStyle() const { return FLineStyle; }
  void SetLineStyle(TMavaPenStyle Style) override;
  // Whether P is not hidden behind what the frame drew so far (always in
  // wire frame).
  bool IsPointVisible(const T3DCoordinate& P);
  // A 2D projection over the rendered area in pixels (y up), depth test off.
  void BeginOverlay2D();
  void EndOverlay2D();

  // The process-wide heights of the normal and the small font in points at
  // 96 pixels per inch (12 and 9 at start); 0 and unchanged values are ignored.
  static std::int32_t NormalFontheight();
  static void SetNormalFontheight(std::int32_t Value);
  static std::int32_t SmallFontheight();
  static void SetSmallFontheight(std::int32_t Value);

  // --- offscreen images ------------------------------------------------------------
  // The view rendered offscreen at Width x Height (with a parent, fitted to
  // the control's shape and the GL limits), cleared with Background
  // (ViewportColorNone: Color()) and never with the gradient. A null image
  // when no framebuffer can be made; framebuffer errors are shown.
  QImage RenderToBitmap(std::int32_t Width, std::int32_t Height, TColor Background);
  // Saves the view as BMP, PNG or (any other extension) JPEG; with
  // ShowDialog the size and name are asked first. FileName returns the name
  // written. True only when a file was written; failures are told.
  bool SaveImage(std::string& FileName, bool ShowDialog);
  // The last frame shown on screen.
  QImage ScreenCopy();

  // --- clipping planes -------------------------------------------------------------
  void SetClippingEnabled(bool Value);
  // Edits the planes in the clipping-planes dialog; true when accepted.
  bool EditClippingPlanes();
  const TMavaClippingPlanes& ClippingPlanes() const { return FClipping; }
  void SetClippingPlanes(const TMavaClippingPlanes& Planes);
  T3DPlane GetClippingPlane(int Index) const;
  std::array<T3DCoordinate, TMavaClippingPlanes::Count> GetClippingHandles() const { return FClipping.Handles(); }
  void LimitBoxToClippingPlanes(T3DCoordinate& Min, T3DCoordinate& Max) const;

  // --- settings record ---------------------------------------------------------------
  TMavaViewportSettings Settings() const;
  // Takes the record's camera, mode and axis flag (the texture is rebuilt and
  // the zoom history cleared).
  void ApplySettings(const TMavaViewportSettings& Settings);
  void SaveBinary(TMavaFileBuffer& Buffer) const { Settings().SaveBinary(Buffer); }
  void LoadBinary(TMavaFileBuffer& Buffer);

  // --- IMavaOpenGLViewport ------------------------------------------------------------
  std::int32_t ClientWidth() const override { return FRenderWidth; }
  std::int32_t ClientHeight() const override { return FRenderHeight; }
  TMavaViewportMode GetViewportMode() const override { return FViewportMode; }
  TMavaView GetView() const override { return FCamera.View; }
  bool GetClippingEnabled() const override { return FClippingEnabled; }
  bool Shaded() const override { return FViewportMode != VmWireFrame; }
  bool GetLighting() const override { return FLightingOn; }
  T3DCoordinate EyePosition() const override { return FCamera.TransformedEye(); }
  TMavaClipBox GetClippingBox() const override;
  T3DCoordinate Project(const T3DCoordinate& P) const override;
  void PickRay(std::int32_t X, std::int32_t Y, T3DCoordinate& Near, T3DCoordinate& Far) const override;
  void SetLighting(bool On) override;
  void DrawPoint(const T3DCoordinate& P, std::uint8_t Size, TColor Colour, bool Halo) override;
  void SetColor(std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t Alpha) override;
  void SetLineWidth(float Width) override;
  void SetDepthMask(bool Write) override;
  void SetPolygonFill(bool Fill) override;
  void SetTextureGeneration(bool On) override;
  void SetPointSmooth(bool On) override;
  void DrawPrimitive(TMavaGLPrimitive Kind, std::span<const T3DCoordinate> Points) override;
  void SetPolygonOffset(float Factor, float Units) override;
  void DrawFill(TMavaGLFillPrimitive Kind, std::span<const TMavaOpenGLVertex> Vertices) override;
  void DrawQuadMesh(const TMavaOpenGLVertices& Vertices, std::span<const std::uint16_t> Indices) override;
  void SetTexture2D(bool On) override;
  void DrawTriangleMesh(const TMavaOpenGLVertices& Vertices, std::span<const std::uint32_t> Indices) override;
  void SetColorMaterial(TMavaGLFaceSide Side) override;
  void SetDepthRange(double Near, double Far) override;
  void DrawColoredTriangles(std::span<const TMavaOpenGLVertex> Vertices,
                            std::span<const std::uint32_t> Colours) override;
  // From buffers on the graphics card (uploaded on the first draw after
  // the mesh changed, only the changed run of vertices when that is all),
  // one call per list of ranges; the mirror half through a mirrored matrix.
  void DrawBufferedTriangles(TMavaGLBufferedMesh& Mesh, std::span<const TMavaGLIndexRange> Ranges, bool Mirrored,
                             bool Coloured) override;
  void DrawBufferedLines(TMavaGLBufferedMesh& Mesh, std::span<const TMavaGLIndexRange> Ranges,
                         bool Mirrored) override;
  // All markers in three calls: the coloured dots, the black rings, the halos.
  void DrawPoints(std::span<const T3DCoordinate> Points, std::span<const TColor> Colours,
                  std::span<const std::uint8_t> Halos, std::uint8_t Size) override;
  // The same from the mesh's buffers, also in three calls.
  void DrawBufferedPoints(TMavaGLBufferedMesh& Mesh, TMavaGLIndexRange All, TMavaGLIndexRange Halos,
                          std::uint8_t Size) override;
  // False draws buffered meshes from client arrays as the interface's
  // bodies do (the drawing tests compare the two).
  bool UseBuffers = true;
  // Brings the card's copy of Mesh up to date without drawing (what the
  // first draw after a change does; with the context current). False when
  // the buffers cannot be made or an index names no vertex.
  bool UploadBuffers(TMavaGLBufferedMesh& Mesh);

  // --- IMavaOpenGLModelViewport (MavaOpenGLViewportModel.cpp) -------------------------
  bool GetCapability(TMavaGLCapability Capability) const override;
  void SetCapability(TMavaGLCapability Capability, bool On) override;
  void SetFrontFaceCounterClockwise() override;
  void SetPointSize(float Size) override;
  T3DCoordinate ModelBoxMin() const override { return FCamera.BoxMin(); }
  T3DCoordinate ModelBoxMax() const override { return FCamera.BoxMax(); }
  bool DragInProgress() const override;
  TColor BackgroundColor() const override {
    return FOffscreen && FOffscreenBackground != ViewportColorNone ? FOffscreenBackground : FColor;
  }
  bool RendersToBitmap() const override { return FOffscreen; }

  // --- mouse state (read by tests and the owner) ----------------------------------
  const TMavaViewportMouse& Mouse() const { return FMouse; }
  TMavaMouseState MouseState() const { return FMouse.State; }
  // The rubber band shown, empty when none.
  TRect RubberBand() const { return FBandVisible ? FBand : TRect{}; }
  // The text of the coordinate label shown, empty when none.
  const std::string& CursorCoordinatesText() const { return FLabelText; }
  // Scenes rendered so far (overlays drawn over the kept scene do not count).
  std::int32_t ScenesRendered() const { return FScenesRendered; }
  // Depth buffers read back for the point under the cursor (one per frame
  // at most).
  std::int32_t DepthReads() const { return FDepthReads; }
  void ShowCursorCoordinates(std::int32_t X, std::int32_t Y);

  // --- IMavaButtonBarViewport -----------------------------------------------------------
  TMavaBarOwnerKind BarOwnerKind() const override { return BkOpenGL; }
  TColor BarColor() const override { return FColor; }
  std::int32_t BarClientWidth() const override { return width(); }
  TMavaButtonOptions BarButtonOptions() const override { return FButtonOptions; }
  bool BarPinned() const override { return FTopPanelPinned; }
  void SetBarPinned(bool Value) override { SetTopPanelPinned(Value); }
  bool BarShowAxis() const override { return FShowAxis; }
  void SetBarShowAxis(bool Value) override { SetShowAxis(Value); }
  bool BarCanPrint() const override { return static_cast<bool>(OnPrint); }
  void BarPrint() override;
  bool BarCanSaveImage() const override { return static_cast<bool>(OnSaveImage); }
  void BarSaveImage() override;
  void BarButtonClicked(TMavaButtonOption Option) override;
  std::int32_t BarZoomHistoryCount() const override { return FZoomHistory.Count(); }
  void BarZoomPrevious() override { FZoomHistory.Previous(); }
  void BarPushZoomHistory() override { PushZoomHistory(); }
  void BarZoomExtents() override { ZoomExtents(true); }
  void BarZoomIn() override { ZoomIn(); }
  void BarZoomOut() override { ZoomOut(); }
  void BarStopPanelTimer() override { StopPanelTimer(); }
  std::int32_t BarHoverHeight() const override { return MavaViewportMouse::PanelHoverHeight; }
  TMavaView BarView() const override { return FCamera.View; }
  void SetBarView(TMavaView Value) override { SetView(Value); }
  TMavaViewportMode BarViewportMode() const override { return FViewportMode; }
  void SetBarViewportMode(TMavaViewportMode Value) override { SetViewportMode(Value); }
  bool BarClippingEnabled() const override { return FClippingEnabled; }
  void SetBarClippingEnabled(bool Value) override { SetClippingEnabled(Value); }
  void BarEditClippingPlanes() override { EditClippingPlanes(); }
  std::string BarEnvironmentMap() const override { return FEnvironmentMap; }
  void SetBarEnvironmentMap(const std::string& Name) override { SetEnvironmentMap(Name); }

  // --- IMavaZoomHistoryViewport ---------------------------------------------------------
  bool TurnsWithAngles() const override { return FCamera.View == VPerspective; }
  double GetAngle() const override { return FCamera.Angle(); }
  double GetElevation() const override { return FCamera.Elevation(); }
  void RestoreZoomRecord(const TMavaZoomRecord& Record, bool Angles) override;

protected:
  void initializeGL() override;
  void resizeGL(int W, int H) override;
  void paintGL() override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

  // One frame (called by paintGL with the context current).
  void Render();
  void DrawGradientBackground();
  void DrawBox();
  void DrawAxes();
  void EnableClipPlanes();
  void DisableClipPlanes();
  void DrawClippingPlanes();

private:
  // Device pixels per logical pixel (1 in offscreen pictures).
  double PixelRatio() const { return FOffscreen ? 1.0 : devicePixelRatioF(); }
  // Sets the GL state every context of the viewport starts with.
  void InitialiseGLState();
  void DrawTextWithFont(const T3DCoordinate& P, const std::string& Text, int Font, std::uint8_t Alignment);
  // Draws Text with its baseline-left at window position (X, Y up, Depth) in
  // device pixels.
  void DrawTextAtWindow(double X, double Y, double Depth, const std::string& Text, int Font);
  // The offscreen picture with a current context (Width x Height device pixels).
  QImage RenderOffscreen(std::int32_t Width, std::int32_t Height, TColor Background);
  // Deletes the texture with the context current (the next frame loads the
  // one the mode needs).
  void DestroyTexture();
  void SyncScrollBars();
  // The rubber band and the coordinate label over the frame (GL, 2D).
  void DrawOverlays();
  // Schedules a frame that only redraws the overlays over the kept scene.
  void InvalidateOverlays();
  void KeepScene();
  bool RestoreScene();
  void HandlePress(QMouseEvent* Event, bool DoubleClick);
  // Y of a mouse event measured below a pinned bar.
  std::int32_t AdjustY(double Y) const;
  void DrawRubberBand(const TMavaIntPoint& Start, const TMavaIntPoint& End, bool Show);
  // Runs the bar's button with Alt letter Key; false when none has it.
  bool RunAccelerator(char Key);
  void PanelTimerTick();
  // A shown bar follows changes of view, mode, axes and clipping made
  // elsewhere (menus, scripts).
  void RefreshPanel();

  TMavaOpenGLCamera FCamera;
  TMavaZoomHistory FZoomHistory{this};
  TMavaViewportMode FViewportMode = VmSmooth;
  TMavaViewportWallpaperMode FWallpaperMode = WmGradient;
  TColor FColor = 0x505050;
  TMavaButtonOptions FButtonOptions = DefaultButtonOptions;
  bool FShowAxis = false;
  // The side whose material follows the colour (a GLenum), and the colour
  // last set.
  unsigned FColorMaterialSide = 0x0408;  // GL_FRONT_AND_BACK
  std::array<float, 4> FCurrentColour{1, 1, 1, 1};
  bool FTopPanelShow = true;
  bool FTopPanelPinned = false;
  bool FClippingEnabled = false;
  TMavaClippingPlanes FClipping;
  TMavaPenStyle FLineStyle = FpSolid;
  bool FOffscreen = false;
  TColor FOffscreenBackground = ViewportColorNone;
  // A context of our own for pictures of a viewport never shown.
  std::unique_ptr<QOffscreenSurface> FOffscreenSurface;
  std::unique_ptr<QOpenGLContext> FOffscreenContext;
  std::string FEnvironmentMap = "ANGMAP";
  std::unique_ptr<TMavaTexture> FTexture;
  QPointer<QScrollBar> FHorScrollbar, FVertScrollbar;
  QMetaObject::Connection FHorConnection, FVertConnection;

  std::string FVersionText;
  double FGLVersion = 1.0;
  bool FLightingOn = false;
  bool FDrawing = false;      // OnRedraw is running
  bool FFrameReady = false;   // the camera matrices belong to a rendered frame
  std::int32_t FUpdateCounter = 0;
  std::int32_t FRenderWidth = 0, FRenderHeight = 0;
  std::int32_t FShiftState = 0;

  TMavaViewportMouse FMouse;
  MavaViewportMouse::TWheelAccumulator FWheel;
  QTimer FPanelTimer;
  TMavaViewportPanel* FPanel = nullptr;
  bool FBandVisible = false;
  TRect FBand;
  TColor FBandColour = 0;
  std::string FLabelText;
  // The last scene, kept to draw moving overlays without rendering again.
  std::unique_ptr<QOpenGLFramebufferObject> FScene;
  bool FSceneValid = false;
  // The depth buffer of the last frame, read once on the first question
  // after the frame (PointUnderCursor), in device pixels, bottom row first.
  std::vector<float> FDepth;
  std::int32_t FDepthWidth = 0, FDepthHeight = 0;
  bool FDepthKept = false;
  std::int32_t FDepthReads = 0;
  void KeepDepth(std::int32_t Width, std::int32_t Height);
  bool FOverlaysOnly = false;
  bool FFullFramePending = false;
  std::int32_t FScenesRendered = 0;
  bool FSceneCacheFailed = false;
};
