#pragma once
// TMavaDisplay: what the viewports of one model show (hull parts, control
// net, intersections, markers, overlays, backgrounds), one side or both, the
// scale of curvature plots and the step of the keyboard cursor. The settings
// travel with the model: the model file holds them as its first section.
//
// The display knows its model only through IMavaDisplayOwner: the model
// implements it (marking itself modified, redrawing, deselecting what turns
// invisible), so this unit needs nothing of the model document.
#include <cstdint>

class TMavaFileBuffer;

// One side of the hull or both (stored as a 32-bit integer, kept as a byte).
enum class TMavaModelView : std::uint8_t { MvPort = 0, MvBoth = 1 };

// What a setter of the display asks of the model. Every operation has an
// empty default so an owner implements only what it has.
class IMavaDisplayOwner {
public:
  virtual ~IMavaDisplayOwner() = default;
  // TTavren.SetFileChanged(True).
  virtual void MarkModified() {}
  // TTavren.Redraw.
  virtual void Redraw() {}
  // Every viewport that was zoomed or panned is invalidated, every other
  // one framed to the model's extents.
  virtual void RefreshViews() {}
  // Every viewport repainted without refitting.
  virtual void RepaintViewports() {}
  // TTavren.ZoomExtentsAll(False): frame again, keeping zoom and pan.
  virtual void ZoomExtentsAll() {}
  // While the model is being destroyed the display fires no events.
  virtual bool IsDestroying() const { return false; }

  // Deselection when something is switched off. The owner detaches its
  // selection-changed handler around the control-net deselections so that
  // the window refreshes once, and deselects lists from last to first.
  virtual void DeselectControlEdgesAndPoints() {}
  virtual void DeselectControlFaces() {}
  virtual void DeselectControlCurves() {}
  virtual void DeselectMarkers() {}
  virtual void DeselectFlowlines() {}
  virtual void DeselectCriticalPoints() {}
  virtual void DeselectLoadicatorView() {}
  // The design-hydrostatics overlay must be computed again.
  virtual void InvalidateDesignHydrostatics() {}

  // What the model holds (to skip needless redraws).
  virtual bool HasMarkers() const { return false; }
  virtual bool HasFlowlines() const { return false; }
  virtual bool HasCriticalPoints() const { return false; }
  virtual bool HasControlCurves() const { return false; }
  virtual bool HasSelectedControlFaces() const { return false; }

  // The model's events: OnChangeCursorIncrement and OnUpdateGeometryInfo,
  // each with the display as sender.
  virtual void ChangeCursorIncrement() {}
  virtual void UpdateGeometryInfo() {}
};

class TMavaDisplay {
public:
  explicit TMavaDisplay(IMavaDisplayOwner* Owner = nullptr);

  IMavaDisplayOwner* Owner() const { return FOwner; }
  void SetOwner(IMavaDisplayOwner* Owner) { FOwner = Owner; }

  // Every field to its default; fires the cursor-increment event (unless
  // the model is being destroyed). Does not mark the model modified.
  void Clear();
  // Clear, then the section at the buffer's Version; fields an older file
  // does not hold keep their defaults.
  void LoadBinary(TMavaFileBuffer& Buffer);
  // The section for the buffer's Version.
  void SaveBinary(TMavaFileBuffer& Buffer) const;

  void IncreaseCurvatureScale();
  void DecreaseCurvatureScale();

  // --- Properties --------------------------------------------------------
  bool ShowControlNet() const { return FShowControlNet; }
  bool ShowInteriorEdges() const { return FShowInteriorEdges; }
  bool ShowStations() const { return FShowStations; }
  bool ShowButtocks() const { return FShowButtocks; }
  bool ShowWaterlines() const { return FShowWaterlines; }
  bool ShowDiagonals() const { return FShowDiagonals; }
  TMavaModelView ModelView() const { return FModelView; }
  bool ShowNormals() const { return FShowNormals; }
  bool ShowGrid() const { return FShowGrid; }
  bool ShowMarkers() const { return FShowMarkers; }
  bool ShowMarkerPoints() const { return FShowMarkerPoints; }
  bool ShowControlCurves() const { return FShowControlCurves; }
  bool ShowCurvature() const { return FShowCurvature; }
  bool ShowHydrostaticData() const { return FShowHydrostaticData; }
  bool ShowFlowlines() const { return FShowFlowlines; }
  bool ShowCriticalPoints() const { return FShowCriticalPoints; }
  bool ShowLeakPointsOnly() const { return FShowLeakPointsOnly; }
  bool ShowDXFBackground() const { return FShowDXFBackground; }
  bool ShowBackgroundImages() const { return FShowBackgroundImages; }
  double CurvatureScale() const { return FCurvatureScale; }
  double CursorIncrement() const { return FCursorIncrement; }
  bool ShowFrameNumbers() const { return FShowFrameNumbers; }
  bool ShowWeightEstimate() const { return FShowWeightEstimate; }

  void SetShowControlNet(bool Value);
  void SetShowInteriorEdges(bool Value);
  void SetShowStations(bool Value);
  void SetShowButtocks(bool Value);
  void SetShowWaterlines(bool Value);
  void SetShowDiagonals(bool Value);
  void SetModelView(TMavaModelView Value);
  void SetShowNormals(bool Value);
  void SetShowGrid(bool Value);
  void SetShowMarkers(bool Value);
  void SetShowMarkerPoints(bool Value);
  void SetShowControlCurves(bool Value);
  void SetShowCurvature(bool Value);
  void SetShowHydrostaticData(bool Value);
  void SetShowFlowlines(bool Value);
  void SetShowCriticalPoints(bool Value);
  void SetShowLeakPointsOnly(bool Value);
  void SetShowDXFBackground(bool Value);
  void SetShowBackgroundImages(bool Value);
  // The field alone: no modified mark and no zoom (a new background image
  // switches the images on, and its command redraws and marks the model).
  void SetShowBackgroundImagesField(bool Value) { FShowBackgroundImages = Value; }
  void SetCurvatureScale(double Value);
  void SetCursorIncrement(double Value);
  void SetShowFrameNumbers(bool Value);
  void SetShowWeightEstimate(bool Value);

  // The six items of the hydrostatic overlay are plain fields: changing one
  // neither marks the model modified nor redraws.
  bool ShowHydrostDisplacement = true;
  bool ShowHydrostPrismCoeff = true;
  bool ShowHydrostLateralArea = true;
  bool ShowHydrostSectionalAreas = false;
  bool ShowHydrostMetacentricHeight = true;
  bool ShowHydrostLCF = true;

private:
  void Modified();
  void Redraw();
  void RefreshViews();
  void FireCursorIncrement();

  IMavaDisplayOwner* FOwner = nullptr;
  bool FShowControlNet = true;
  bool FShowInteriorEdges = false;
  bool FShowStations = true;
  bool FShowButtocks = true;
  bool FShowWaterlines = true;
  bool FShowDiagonals = true;
  TMavaModelView FModelView = TMavaModelView::MvPort;
  bool FShowNormals = true;
  bool FShowGrid = true;
  bool FShowMarkers = true;
  bool FShowMarkerPoints = true;
  bool FShowControlCurves = true;
  bool FShowCurvature = true;
  bool FShowHydrostaticData = true;
  bool FShowFlowlines = true;
  bool FShowCriticalPoints = true;
  bool FShowLeakPointsOnly = false;
  bool FShowDXFBackground = true;
  bool FShowBackgroundImages = true;
  double FCurvatureScale = 1.0;
  double FCursorIncrement = 0.1;
  bool FShowFrameNumbers = true;
  bool FShowWeightEstimate = true;
};
