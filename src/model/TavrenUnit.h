#pragma once
// TTavren: the model document. One object owns everything a ship model
// consists of (the hull surface, intersection planes, markers, flowlines,
// meshes, background images, weight groups and every analysis module), the
// model-wide settings and the per-model working state (file name and
// version, modified flag, active control point, drag state, progress bar).
// Modules reach one another only through it, and it never calls a window: it
// fires its events and asks for dialogs through OnDialogExecute.
//
// Construction is two-phase (TTavren::Create constructs, then runs the
// virtual Clear). Destruction marks the model as being destroyed first, so
// that nothing fires events or reaches modules that are already gone; the
// preferences and units, which other modules use while they are cleared,
// are destroyed last.
//
// The model file: TavrenFile.cpp (header, sections, versions) with the
// registry of sections in TavrenSections.h. Coordinates and labels:
// TavrenCoordinates.cpp.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/FasterList.h"
#include "foundation/MavaBaseUnit.h"
#include "model/TavrenBase.h"
#include "model/TavrenModuleTypes.h"
#include "model/TavrenProgress.h"
#include "platform/MavaShiftState.h"
#include "drawing/MavaViewportServices.h"

#include <QImage>
#include <QObject>

class TMavaFileBuffer;
class TMavaSubdivisionSurface;
class TMavaSubdivisionControlPoint;
class TMavaSubdivisionLayer;
class TMavaReferenceImage;
class TMavaSubdivisionBase;
class IMavaHullViewport;
class TMavaDraughtMark;
class TMavaSpline;
class TMavaSubdivisionControlFace;
class TMavasubdivisionPoint;
class IMavaOpenGLModelViewport;
class IMavaViewport;
class IMavaLoadicatorRecordPart;

enum TMavaPrecisionType : std::uint8_t { FpLow, FpMedium, FpHigh, FpVeryHigh };
enum TMavaDialogType : std::uint8_t { dtProjectSettings, dtCriticalPoints, dtBackgroundImages };

// The record the model file carries from version 118 on (written anew at
// every save; the model keeps what it read but does not use it).
struct TMavaFileInformationRecord {
  bool Present = false;
  std::string VersionText;
  std::int32_t Number = 0;
  bool Extended = false;
  std::string SecondText;
  bool SecondFlag = false;
  bool ThirdFlag = false;
  std::int32_t SecondNumber = 0;
  void Reset() { *this = TMavaFileInformationRecord(); }
};

// File versions offered when saving in an older version, newest first.
using TMavaFileVersionArray = std::vector<std::uint16_t>;

// What the model needs of a viewport window that shows it: the viewport
// control implements it and registers through TTavren::AddViewport.
class IMavaModelViewport {
public:
  virtual ~IMavaModelViewport() = default;
  // Marks the viewport for repainting (it paints itself from the model later).
  virtual void Invalidate() = 0;
  virtual void ZoomExtents(bool ResetZoom) = 0;
  // Whether the user zoomed or panned it since it last framed the model.
  virtual bool IsZoomedOrPanned() const { return false; }
};

// The floating control-point window, as far as the model drives it.
class IMavaControlPointWindow {
public:
  virtual ~IMavaControlPointWindow() = default;
  virtual void SetControlPoint(TMavaSubdivisionControlPoint* Point) = 0;
  virtual void RefreshContent() = 0;
  virtual bool IsVisible() const = 0;
  // Shows the window without taking the focus.
  virtual void ShowInactive() = 0;
  virtual void Hide() = 0;
};

// The start-up splash window while it is shown.
class IMavaSplashWindow {
public:
  virtual ~IMavaSplashWindow() = default;
  virtual void Close() = 0;
};

class TTavren;


// A hidden OpenGL viewport that renders pictures of the model (previews,
// report pictures). The GUI makes them (TavrenPictureViewport.cpp); without
// it no picture can be rendered.
class IMavaPictureViewport {
public:
  using TRedraw = std::function<void(IMavaOpenGLModelViewport& Viewport)>;
  using TExtents = std::function<void(T3DCoordinate& Min, T3DCoordinate& Max)>;
  virtual ~IMavaPictureViewport() = default;
  virtual void Setup(TMavaView View, TMavaViewportMode Mode, TColor Background, double Angle, double Elevation) = 0;
  virtual void SetHandlers(TRedraw Redraw, TExtents Extents) = 0;
  virtual void ZoomExtents(bool ResetZoom) = 0;
  virtual void SetZoom(double Zoom) = 0;
  // The view rendered offscreen on Background; a null image on failure.
  virtual QImage Render(std::int32_t Width, std::int32_t Height, TColor Background) = 0;
};

// What the GUI offers the model for pictures.
class IMavaPictureService {
public:
  virtual ~IMavaPictureService() = default;
  virtual std::unique_ptr<IMavaPictureViewport> CreatePictureViewport() = 0;
  // The main window's client area; a null image when there is no main window.
  virtual QImage GrabMainWindow() = 0;
};
// The process's picture service (installed by the GUI at start; none in
// headless runs). Returns the previous one.
IMavaPictureService* SetPictureService(IMavaPictureService* Service);
IMavaPictureService* PictureService();

// A label of the reference frame: text at a model point with its alignment.
struct TReferenceLabel {
  T3DCoordinate Point;
  std::string Text;
  std::uint8_t Alignment = 0;
};

// The model as the display settings see it (TavrenOwners.cpp).
class TTavrenDisplayOwner final : public IMavaDisplayOwner {
public:
  explicit TTavrenDisplayOwner(TTavren& AModel) : M(AModel) {}
  void MarkModified() override;
  void Redraw() override;
  void RefreshViews() override;
  void RepaintViewports() override;
  void ZoomExtentsAll() override;
  bool IsDestroying() const override;
  void DeselectControlEdgesAndPoints() override;
  void DeselectControlFaces() override;
  void DeselectLoadicatorView() override;
  void DeselectControlCurves() override;
  void DeselectMarkers() override;
  void DeselectFlowlines() override;
  void DeselectCriticalPoints() override;
  void InvalidateDesignHydrostatics() override;
  bool HasMarkers() const override;
  bool HasFlowlines() const override;
  bool HasCriticalPoints() const override;
  bool HasControlCurves() const override;
  bool HasSelectedControlFaces() const override;
  void ChangeCursorIncrement() override;
  void UpdateGeometryInfo() override;

private:
  TTavren& M;
};

// The model as its project settings see it (TavrenOwners.cpp).
class TTavrenProjectSettingsOwner final : public IMavaProjectSettingsOwner {
public:
  explicit TTavrenProjectSettingsOwner(TTavren& AModel) : M(AModel) {}
  void MarkModified() override;
  void InvalidateLoadCases() override;
  void InvalidateProbabilisticDamage() override;
  void ResetCalculations() override;
  void InvalidateFlowlines() override;
  bool IsDestroying() const override;
  bool HasPreferences() const override;
  TMavaProjectRefPoint DefaultRefPoint() const override;
  TMavaProjectTrvRefPoint DefaultTransverseReference() const override;
  std::uint32_t UnderwaterColor() const override;
  double DensityToProject(double Density) const override;
  int CriticalPointCount() const override;
  int WindSilhouetteCount() const override;
  int LoadCaseCount() const override;
  void RemoveCriterionSectionReferences(IMavaCriterionSection* Section) override;
  QImage CreatePreviewImage() override;
  std::unique_ptr<IMavaEnvelope> CreateEnvelope() override;

private:
  TTavren& M;
};

// The model as its units of measure see it (TavrenOwners.cpp).
class TTavrenUnitsOwner final : public IMavaUnitsOwner {
public:
  explicit TTavrenUnitsOwner(TTavren& AModel) : M(AModel) {}
  std::uint8_t ProjectUnitSystem() const override;
  std::uint8_t ProjectTransverseReference() const override;
  std::uint8_t ProjectTrimConvention() const override;
  bool FileChanged() const override;
  void SetFileChanged(bool Value) override;
  double ConvertX(double X) const override;
  double ConvertY(double Y) const override;
  double ConvertZ(double Z) const override;
  double ConvertXBack(double X) const override;
  double ConvertYBack(double Y) const override;
  double ConvertZBack(double Z) const override;

private:
  TTavren& M;
};

// The model as its loading-computer data sees it (TavrenOwners.cpp): the
// parts are the defaults, the tabulated hydrostatics the model's imported
// tables, and a tank's number its place in the tank list.
class TTavrenLoadicatorOwner final : public IMavaLoadicatorOwner {
public:
  explicit TTavrenLoadicatorOwner(TTavren& AModel) : M(AModel) {}
  std::unique_ptr<IMavaLoadicatorRecordPart> CreateTabulatedHydrostatics() override;
  std::int32_t TankNumber(const TTavrenBase* Tank) const override;
  std::vector<std::int32_t> TankNumbers(const std::vector<TTavrenBase*>& Tanks) const override;
  TColor SelectColor() const override;
  void DrawReferenceImages(IMavaOpenGLModelViewport& Viewport, bool Transverse) override;
  void ExtendByReferenceImages(T3DCoordinate& Min, T3DCoordinate& Max) const override;

private:
  TTavren& M;
};

class TTavren : public TTavrenOwner {
public:
  using TNotifyEvent = std::function<void(TTavren* Sender)>;
  using TOnDialogExecute = std::function<bool(TTavren* Sender, TMavaDialogType Kind, std::int32_t Tag)>;

  // The version this program writes (fv1710).
  static constexpr std::uint16_t CurrentFileVersion = 384;

  // Makes a cleared model. A model made while designing has no
  // control-point window.
  static std::unique_ptr<TTavren> Create(bool Designing = false);
  ~TTavren() override;
  TTavren(const TTavren&) = delete;
  TTavren& operator=(const TTavren&) = delete;

  TTavren* AsModel() noexcept override { return this; }

  // --- the virtual operations, in slot order
  // Hands the display settings and the preference colours to a hull surface
  // before it is drawn (TavrenDraw.cpp).
  virtual void SetupSurface(TMavaSubdivisionSurface& S);
  virtual void Clear();
  virtual std::string FormatCoordinate(std::int32_t Index, const T3DCoordinate& P, bool WithSide);
  // Reads a model from the start of Source; false when it was refused or
  // damaged (the model is then empty). TavrenFile.cpp.
  virtual bool LoadBinary(TMavaFileBuffer& Source);
  // Appends the model in its FileVersion. Throws EMavaSaveError (nothing
  // valid written) when a part cannot be stored in that version.
  virtual void SaveBinary(TMavaFileBuffer& Destination);
  virtual void SetProgress(std::int32_t Position, const std::string& Caption);

  // --- file state
  bool GetFileChanged() const noexcept { return FileChanged; }
  void SetFileChanged(bool Value);
  std::string GetFilename();
  void SetFilename(const std::string& Value);
  std::uint16_t GetFileVersion() const noexcept { return FileVersion; }
  void SetFileVersion(std::uint16_t Value);
  TMavaPrecisionType GetPrecision() const noexcept { return Precision; }
  void SetPrecision(TMavaPrecisionType Value);
  std::int32_t GetSelectDistance() const;
  // Versions a model can be saved in and the one to preselect. TavrenFile.cpp.
  void GetSaveVersions(TMavaFileVersionArray& Versions, std::int32_t& Preselected) const;
  bool IsDestroying() const noexcept { return Destroying; }
  bool IsDesigning() const noexcept { return Designing; }

  // --- lists. Range-checked accessors raise "Invalid %s index!" (the word
  // lower-cased); the others give nil out of range.
  std::int32_t NumberOfStations() const { return (std::int32_t)Stations.size(); }
  TMavaIntersection* Station(std::int32_t Index) const;
  std::int32_t NumberOfButtocks() const { return (std::int32_t)Buttocks.size(); }
  TMavaIntersection* Buttock(std::int32_t Index) const;
  std::int32_t NumberOfWaterlines() const { return (std::int32_t)Waterlines.size(); }
  TMavaIntersection* Waterline(std::int32_t Index) const;
  std::int32_t NumberOfDiagonals() const { return (std::int32_t)Diagonals.size(); }
  TMavaIntersection* Diagonal(std::int32_t Index) const;
  std::int32_t NumberOfMarkers() const { return Markers.Count(); }
  TTavrenBase* Marker(std::int32_t Index) const;
  std::int32_t NumberOfWindSilhouettes() const { return WindSilhouettes.Count(); }
  TTavrenBase* WindSilhouette(std::int32_t Index) const;
  std::int32_t NumberOfViewports() const { return Viewports.Count(); }
  IMavaModelViewport* Viewport(std::int32_t Index) const;
  std::int32_t NumberOfFlowlines() const { return Flowlines.Count(); }
  TTavrenBase* Flowline(std::int32_t Index) const { return Flowlines.Items(Index); }
  std::int32_t NumberOfCFDMeshes() const { return CFDMeshes.Count(); }
  TTavrenBase* CFDMesh(std::int32_t Index) const { return CFDMeshes.Items(Index); }
  std::int32_t NumberOfWeightGroups() const { return WeightGroups.Count(); }
  class TMavaWeightGroup* WeightGroup(std::int32_t Index) const;
  std::int32_t NumberOfBackgroundImages() const { return (std::int32_t)BackgroundImages.size(); }
  TMavaReferenceImage* BackgroundImage(std::int32_t Index) const;
  std::int32_t NumberOfSelectedFlowlines() const { return SelectedFlowlines.Count(); }
  TTavrenBase* SelectedFlowline(std::int32_t Index) const { return SelectedFlowlines.Items(Index); }
  std::int32_t NumberOfSelectedMarkers() const { return SelectedMarkers.Count(); }
  TTavrenBase* SelectedMarker(std::int32_t Index) const { return SelectedMarkers.Items(Index); }
  std::int32_t NumberOfSelectedCriticalPoints() const { return SelectedCriticalPoints.Count(); }
  TTavrenBase* SelectedCriticalPoint(std::int32_t Index) const { return SelectedCriticalPoints.Items(Index); }
  std::int32_t NumberOfSelectedTanks() const { return TankList->NumberOfSelectedTanks(); }
  // Handed to the surface.
  std::int32_t NumberOfLayers() const;
  TMavaSubdivisionLayer* Layer(std::int32_t Index) const;
  std::int32_t NumberOfSelectedItems() const;
  bool SurfaceIsBuilt() const;

  void SetActiveControlPoint(TMavaSubdivisionControlPoint* Point);
  // After the net was built anew (undo, redo, an open): the control-point
  // window takes the active point, and comes back when it was shown before
  // and there is a point to show.
  void RefreshControlPointWindow(bool WasShown);
  TMavaSubdivisionControlPoint* GetActiveControlPoint() const noexcept { return ActiveControlPoint; }

  // --- viewports and redrawing
  void AddViewport(IMavaModelViewport* Viewport);
  void RemoveViewport(IMavaModelViewport* Viewport);
  // Invalidates Viewport first (when given), then every other listed one.
  void Redraw(IMavaModelViewport* Viewport = nullptr);
  void ZoomExtentsAll(bool ResetZoom);
  void RebuildAndZoomExtents();

  // --- invalidation: the one place where a change of geometry drops derived results
  void Rebuild();
  // The same after control points moved through SetCoordinate: the hull
  // keeps its refined topology and replays only the positions when it is
  // next refined.
  void RebuildAfterPointMove();
  // Brings what the viewports draw up to date outside painting: the hull's
  // buffers, the intersection curves shown, the hydrostatic data a frame
  // asked for. A frame that meets stale data draws what it has and calls
  // ScheduleDrawingUpdate, which runs this once from the event loop (however
  // often asked) and then repaints the viewports.
  void PrepareDrawing();
  void ScheduleDrawingUpdate();
  // Whether a frame would find everything PrepareDrawing makes.
  bool DrawingPrepared() const;

  // --- picking and dragging in the hull viewports (TavrenPicking.cpp).
  // Shift is a TMavaShiftState, Button the bit of the button (SsLeft,
  // SsRight, SsMiddle; platform/MavaShiftState.h), Key a virtual key
  // (platform/MavaKeyCodes.h).
  void ViewportMouseDown(IMavaHullViewport& Viewport, std::int32_t Button, TMavaShiftState Shift, std::int32_t X,
                         std::int32_t Y, bool& Picked);
  void ViewportMouseMove(IMavaHullViewport& Viewport, TMavaShiftState Shift, std::int32_t X, std::int32_t Y);
  void ViewportMouseUp(IMavaHullViewport& Viewport, TMavaShiftState Shift, std::int32_t X, std::int32_t Y);
  void ViewportKeyDown(IMavaHullViewport& Viewport, std::uint16_t& Key, TMavaShiftState Shift);
  // Refreshes the control-point window (when shown) with Point; gives the
  // viewport the focus and, with BringToFront, brings its panel forward.
  void UpdateControlPointWindow(TMavaSubdivisionControlPoint* Point, IMavaHullViewport* Viewport, bool BringToFront);
  // The displacement of a point at Start when the mouse moves from the
  // window position (FromX, FromY) to (X, Y): the cursor's movement at the
  // point's depth (or in the drag plane), under the drag constraint as the
  // viewport's view applies it. The point moves with the mouse and never
  // jumps to the cursor; a part of the movement below rounding noise (a
  // horizontal drag's height in a side view) is exactly 0. Mirror: the
  // point is drawn mirrored in the body plan.
  T3DCoordinate DragDisplacement(IMavaHullViewport& Viewport, const T3DCoordinate& Start, bool Mirror,
                                 std::int32_t FromX, std::int32_t FromY, std::int32_t X, std::int32_t Y) const;
  // The control point, edge or face grabbed at the last press, while it
  // still exists.
  TMavaSubdivisionBase* GetPickedElement() const;

  // --- drawing (TavrenDraw.cpp). Called inside a viewport's paint; builds
  // only what a change dropped (surface, curves, traces), once.
  void SetupModelSurface();
  void Draw(IMavaOpenGLModelViewport& Viewport);
  // The grid, base line, DWL, centre line and perpendiculars of an
  // orthographic view.
  void DrawReferenceLines(IMavaOpenGLModelViewport& Viewport);
  // The grid lines of the station, buttock and waterline planes in View
  // across the box Lo..Hi (pairs of points) and, when asked, their labels;
  // without BuildCurves (a frame) intersections not yet built are left out.
  void ReferenceGridLines(TMavaView View, const T3DCoordinate& Lo, const T3DCoordinate& Hi,
                          std::vector<T3DCoordinate>& Lines, std::vector<TReferenceLabel>* Labels,
                          bool BuildCurves = true);
  // The draught marks' scales in a 2D view (the drawings show the hull
  // with its marks there).
  void DrawDraughtMarks(IMavaViewport& Viewport);
  // The box of what is shown in View; (-1,-1,-1)..(1,1,1) when nothing is.
  // The draught marks' sections are in it whether the marks are used and
  // visible or not, so a mark switched off keeps the frame still.
  void Extents(T3DCoordinate& Min, T3DCoordinate& Max, TMavaView View);
  // Progress of reading or writing a model file. From its start (position
  // 0) until its end (position at or past the size) the model does not draw.
  void FileProgress(std::int64_t Position, std::int64_t Size);
  bool FileOperationRunning = false;
  // True while TMavaEdit::OpenModelFile reads a file, from before
  // OnBeforeOpenFile until just before OnAfterOpenFile, and cleared however
  // the open ends, a throw too: the main window's title keeps naming the
  // model on screen meanwhile, and follows the model again afterwards.
  bool OpeningFile = false;
  // Hooks of subsystems that draw into the model's viewports (called when
  // assigned): reference images and their box, draught marks in 3D and 2D
  // views and their box.
  std::function<void(TMavaReferenceImage& Image, IMavaOpenGLModelViewport& Viewport)> OnDrawReferenceImage;
  std::function<void(TMavaReferenceImage& Image, T3DCoordinate& Min, T3DCoordinate& Max)> OnReferenceImageExtents;
  std::function<void(TMavaDraughtMark& Mark, IMavaOpenGLModelViewport& Viewport)> OnDrawDraughtMark;
  std::function<void(TMavaDraughtMark& Mark, IMavaViewport& Viewport)> OnDrawDraughtMark2D;
  std::function<void(TMavaDraughtMark& Mark, T3DCoordinate& Min, T3DCoordinate& Max)> OnDraughtMarkExtents;

  // --- pictures and viewport helpers (TavrenPictures.cpp)
  // The hull's box; with BothSides the mirrored half is covered too.
  void SurfaceExtents(bool BothSides, T3DCoordinate& Min, T3DCoordinate& Max);
  // The box of the layers used in the hydrostatics (the surface's box when none is).
  void HydrostaticLayersExtents(T3DCoordinate& Min, T3DCoordinate& Max);
  // Appends new curves for the outlines of all stations, each running upward
  // (the caller owns them).
  void GetStationCurves(std::vector<std::unique_ptr<TMavaSpline>>& List, bool CloseAtCentreLine);
  // The displacement of a point dragged from Start to the window position
  // (X, Y), restricted by DragConstraint and DragPlane.
  T3DCoordinate DragVectorOf(const IMavaOpenGLModelViewport& Viewport, const T3DCoordinate& Start, bool Mirror,
                             std::int32_t X, std::int32_t Y) const;
  // A 640 x 360 picture of the model (null when none can be made).
  QImage CreatePreviewImage();
  // The hidden viewport for report pictures, set up for a picture with the
  // given handlers; nil without a picture service. It lives with the model.
  IMavaPictureViewport* PreparePictureViewport(IMavaPictureViewport::TRedraw Redraw,
                                               IMavaPictureViewport::TExtents Extents, double Angle,
                                               double Elevation, TColor Background);
  std::unique_ptr<IMavaPictureViewport> PictureViewport;

  // --- progress (nothing happens without a progress bar)
  void InitProgress(std::int32_t Max, std::int32_t Position, const std::string& Caption);
  void StepProgress(std::int32_t Step);
  void ResetProgress();
  void SetStatusText(const std::string& Text);
  // Closes the splash window (which stays on top) before anything may show
  // a message box, and lets pending window messages run.
  void CloseSplash();

  // --- model services
  // Builds a hard-chine hull from its chine curves (at least two, in the
  // order the strakes lie between them) with N control points along each
  // (TavrenChines.cpp). The curves are destroyed afterwards (Chines is
  // emptied); with N < 2 or fewer than two chines nothing is built.
  void BuildHullFromChines(std::int32_t N, std::vector<std::unique_ptr<TMavaSpline>>& Chines);
  // Part files and surface queries (TavrenParts.cpp). ExportPart asks for a
  // file name and writes the faces with what they need; false when nothing
  // was written (cancelled, no faces, or a failure that was shown).
  bool ExportPart(const std::vector<TMavaSubdivisionControlFace*>& Faces);
  // The box of the hydrostatic layers' refined surface below the plane
  // (A x + B y + C z + D <= 0) with the plane's crossings, mirrored for
  // symmetric layers; (0, 0, 0)-(1, 1, 1) when nothing lies below.
  void ExtentsBelowPlane(const T3DPlane& Plane, T3DCoordinate& Min, T3DCoordinate& Max);
  // Chains of the selected control edges that lie on the boundary; the list
  // is left alone unless more than one such edge is selected.
  void SelectedBoundaryEdges(std::vector<std::unique_ptr<TFasterList<TMavasubdivisionPoint>>>& Chains);
  void EnsureDefaultWeightGroups();
  void RemoveLayerReferences(TMavaSubdivisionLayer* Layer);
  void AddHydrostaticsNotes(std::vector<std::string>& Lines);
  void LoadCriteria() {}
  // Destroys every undo snapshot (TavrenUndo.cpp).
  void ClearUndo();
  std::int64_t UndoMemoryUsed() const;
  std::int32_t NumberOfUndoObjects() const { return (std::int32_t)UndoList.size(); }
  // No object for an index out of range.
  class TMavaUndoObject* UndoObject(std::int32_t Index) const;
  // Every registered hydrostatic calculation object not calculated.
  void ResetCalculations();
  // The list of registered calculations (TMavaHydrostaticCalc's constructor
  // and destructor call these; a calculation registers once).
  void RegisterHydrostaticCalc(IMavaHydrostaticCalc* Calc);
  void UnregisterHydrostaticCalc(IMavaHydrostaticCalc* Calc);
  // Every 2D arrangement drawing of the model invalid.
  void InvalidateResults();

  // --- coordinate conversion to the project's reference system (TavrenCoordinates.cpp)
  double ConvertX(double X) const;
  double ConvertY(double Y) const;
  double ConvertZ(double Z) const;
  double ConvertXBack(double X) const;
  double ConvertYBack(double Y) const;
  double ConvertZBack(double Z) const;
  T3DCoordinate ConvertPoint(const T3DCoordinate& P) const;
  std::string CoordinateText(std::int32_t Index, const std::string& XLabel, const std::string& YLabel,
                             const std::string& ZLabel) const;

  // --- owned modules (none is ever replaced; the preferences and units are
  // declared first so that they are destroyed last)
  TTavrenDisplayOwner DisplayOwner{*this};
  TTavrenUnitsOwner UnitsOwner{*this};
  TTavrenProjectSettingsOwner SettingsOwner{*this};
  TTavrenLoadicatorOwner LoadicatorOwner{*this};
  std::unique_ptr<TMavaPreferences> Preferences;
  std::unique_ptr<TMavaProjectUnits> ProjectUnits;
  std::unique_ptr<TMavaProjectSettings> ProjectSettings;
  std::unique_ptr<TMavaDisplay> Display;
  std::unique_ptr<TMavaSubdivisionSurface> Surface;
  std::unique_ptr<TMavaTankListBase> TankList;
  std::unique_ptr<TMava2DDraftMarkArrangement> DraftMarkArrangement;
  std::unique_ptr<TMavaLoadCaseListBase> Loadcases;
  std::unique_ptr<TMavaResistanceModule> ResistanceComponent;
  std::unique_ptr<TMavaProbDamageStability> ProbDamageStability;
  std::unique_ptr<TMavaDamageStability> DamageStability;
  std::unique_ptr<TMavaProbOilOutflow> ProbOilOutflow;
  std::unique_ptr<TMavaBallastWaterExchangeBase> BallastWaterExchange;
  std::unique_ptr<TMavaLoadicatorData> LoadicatorData;
  std::unique_ptr<TMavaSkeleton> Skeleton;
  std::unique_ptr<TMavaStabilityBookBase> StabilityBook;
  std::unique_ptr<TMavaTonnageCalculation> TonnageCalculation;
  std::unique_ptr<TMavaIncliningTestBase> IncliningTest;
  std::unique_ptr<TMavaLaunching> Launching;
  std::unique_ptr<TMavaDraftSurvey> DraftSurvey;
  std::unique_ptr<TMavaCriticalPointList> CriticalPoints;
  std::unique_ptr<TMavaWeightEstimate> WeightEstimate;
  std::unique_ptr<TMavaScript> Script;
  // Every registered hydrostatic calculation, the display's included (not
  // owned; each removes itself when destroyed, so the list is declared
  // before the display's calculation and outlives it).
  std::vector<IMavaHydrostaticCalc*> HydrostaticCalculations;
  // The display hydrostatics (registered).
  std::unique_ptr<IMavaHydrostaticCalc> HydrostaticCalc;

  // --- object lists (the model's Clear and destructor destroy the items)
  std::vector<std::unique_ptr<TMavaIntersection>> Stations, Buttocks, Waterlines, Diagonals;
  TTavrenObjectList Markers;
  std::vector<std::unique_ptr<TMavaReferenceImage>> BackgroundImages;
  TTavrenObjectList Flowlines;
  TTavrenObjectList WindSilhouettes;
  TTavrenObjectList WeightGroups;
  TTavrenObjectList CFDMeshes;
  // Selection lists (items not owned), kept in creation order.
  TTavrenObjectList SelectedFlowlines, SelectedMarkers, SelectedCriticalPoints;
  // Viewports that show this model (not owned).
  TFasterList<IMavaModelViewport> Viewports;
  // Accepted undo snapshots, oldest first; UndoPosition - 1 is the one that
  // undo or redo restored last (TavrenUndo.h).
  std::vector<std::unique_ptr<class TMavaUndoObject>> UndoList;
  std::int32_t UndoPosition = 0;
  // The command object (made with the model; holds its file claim).
  std::unique_ptr<class TMavaEdit> Edit;

  // --- working state
  std::uint8_t MouseOperation = 0;
  bool LoadingComputerFlag = false;
  // The loading condition whose floating position the loading-computer
  // outlines follow (trim in the profile, heel in the body plan, with its
  // water); nil or not calculated: upright, without water. Not owned; the
  // window that shows a condition sets it and clears it again.
  const IMavaLoadicatorCondition* LoadicatorCondition = nullptr;
  std::string LoadingComputerText;
  bool ReadOnly = false;
  bool FileNameValid = false;
  bool KeepFileVersion = false;
  std::string MachineId;
  std::string InstanceId;
  TMavaFileInformationRecord FileInformation;
  std::string SnapshotFileName;
  // Drag state of the viewports.
  TTavrenBase* PickedObject = nullptr;
  bool Dragging = false;
  std::int32_t PrevMouseX = 0, PrevMouseY = 0, MouseDownX = 0, MouseDownY = 0, MouseDownButton = 0;
  std::uint8_t DragConstraint = 1;
  T3DPlane DragPlane{};
  T3DCoordinate DragPoint{}, DragVector{};
  // The surface element grabbed at the press and its serial (see GetPickedElement).
  TMavaSubdivisionBase* PickedElement = nullptr;
  std::uint64_t PickedSerial = 0;

  // Not owned: given by the window.
  IMavaProgressBar* ProgressBar = nullptr;
  IMavaControlPointWindow* ControlPointForm = nullptr;
  IMavaSplashWindow* SplashWindow = nullptr;
  // Runs the application's pending messages (set by the window; user input
  // excluded, so that no command starts on a half-made state).
  std::function<void()> OnProcessMessages;

  // --- events (called only when assigned)
  TNotifyEvent OnAfterOpenFile, OnBeforeOpenFile, OnFileChanged, OnUpdateUndoData, OnUpdateRecentFileList,
      OnChangeCursorIncrement, OnUpdateGeometryInfo, OnUpdateEdgeLength, OnUpdateOutputUnits,
      OnUpdateBackgroundImages, OnBeforeUpdateLanguage, OnAfterUpdateLanguage;
  TOnDialogExecute OnDialogExecute;

protected:
  explicit TTavren(bool ADesigning);

private:
  friend struct TTavrenFileAccess;
  void DrawHydrostaticData(IMavaOpenGLModelViewport& Viewport);
  void DrawDragFeedback(IMavaOpenGLModelViewport& Viewport);
  // The sectional areas of the display hydrostatics as the curve's points.
  void DisplaySectionalAreaCurve(std::vector<T3DCoordinate>& Points) const;
  bool ActivePointMirroredInBodyPlan() const;
  IMavaOutlineDrawing* OutlineView(IMavaLoadicatorRecordPart* Part) const;
  // The loading conditions' own outline view (none while they are not built).
  IMavaOutlineDrawing* LoadCaseOutlines() const;
  void DestroyObjectLists();
  // TavrenPicking.cpp
  void SetPickedElement(TMavaSubdivisionBase* Element);
  bool IsMirroredElement(TMavaSubdivisionBase* Element, const IMavaOpenGLViewport& Viewport) const;
  void AfterPointsMoved(IMavaHullViewport& Viewport, TMavaSubdivisionControlPoint* Shown);
  void SnapActivePointToLine();
  void Fire(const TNotifyEvent& Event) {
    if (Event) Event(this);
  }

  TMavaPrecisionType Precision = FpLow;
  // Queued drawing updates run on this object's behalf, so that none
  // outlives the model.
  std::unique_ptr<QObject> DrawingUpdateContext_;
  bool DrawingUpdatePending_ = false;
  bool HydrostaticsWanted_ = false;
  std::uint16_t FileVersion = CurrentFileVersion;
  bool FileChanged = false;
  std::string FFilename;
  TMavaSubdivisionControlPoint* ActiveControlPoint = nullptr;
  bool Designing = false;
  bool Destroying = false;
};

// The drag constraint that takes effect in View for the set Code: in the
// orthographic views only movements possible in that view remain (0
// unrestricted, 1-4 within the drag plane, 5-7 along x, y, z, 8 none).
std::uint8_t EffectiveDragConstraint(std::uint8_t Code, TMavaView View);
// The displacement of a point dragged from Start to the window position
// (X, Y) under the effective constraint Code and the drag plane; in the
// front and aft views Mirror negates the y of the dragged point.
T3DCoordinate DragVector(std::uint8_t Code, const T3DPlane& DragPlane, const IMavaOpenGLModelViewport& Viewport,
                         const T3DCoordinate& Start, bool Mirror, std::int32_t X, std::int32_t Y);
// The axes ("X", "Y", "Z") the drag feedback shows for a constraint.
std::string DragFeedbackAxes(std::uint8_t Constraint, const T3DPlane& DragPlane);

// Raises the model's index error: "Invalid %s index!" with Word lower-cased.
[[noreturn]] void RaiseInvalidIndex(const std::string& Word);
