/*
 * Holds the display settings of one model, tells the owner about changes and stores the settings
 * in the model file. A setter ignores an unchanged value; otherwise it stores the new one, marks
 * the model modified and asks for the deselection and repaint that the setting needs. Clear and
 * LoadBinary write the fields directly, so apart from the cursor-increment event they notify
 * nobody. LoadBinary and SaveBinary walk the same fields in the same order under the same version
 * limits and must be changed together. Without an owner the settings still work and the
 * notifications fall away.
 */
#include "model/MavaDisplaySettings.h"

#include <cmath>

#include "foundation/MavaFileBuffer.h"

namespace {
// Smallest step of the keyboard cursor.
constexpr double MinCursorIncrement = 1e-5;
}  // namespace

// Clear already calls back into the owner here, so ChangeCursorIncrement can arrive before this
// constructor has returned.
TMavaDisplay::TMavaDisplay(IMavaDisplayOwner* Owner) : FOwner(Owner) { Clear(); }

void TMavaDisplay::Modified() {
  if (FOwner) FOwner->MarkModified();
}

void TMavaDisplay::Redraw() {
  if (FOwner) FOwner->Redraw();
}

void TMavaDisplay::RefreshViews() {
  if (FOwner) FOwner->RefreshViews();
}

// The one notification held back while the model is being destroyed; the other three helpers test
// just for an owner.
void TMavaDisplay::FireCursorIncrement() {
  if (FOwner && !FOwner->IsDestroying()) FOwner->ChangeCursorIncrement();
}

void TMavaDisplay::Clear() {
  FShowControlNet = true;
  FShowInteriorEdges = false;
  FShowStations = true;
  FShowButtocks = true;
  FShowWaterlines = true;
  FShowDiagonals = true;
  FModelView = TMavaModelView::MvPort;
  FShowNormals = true;
  FShowGrid = true;
  FShowMarkers = true;
  FShowMarkerPoints = true;
  FShowControlCurves = true;
  FShowCurvature = true;
  FShowHydrostaticData = true;
  ShowHydrostDisplacement = true;
  ShowHydrostPrismCoeff = true;
  ShowHydrostLateralArea = true;
  ShowHydrostSectionalAreas = false;
  ShowHydrostMetacentricHeight = true;
  ShowHydrostLCF = true;
  FShowFlowlines = true;
  FShowCriticalPoints = true;
  FShowLeakPointsOnly = false;
  FShowDXFBackground = true;
  FShowBackgroundImages = true;
  FCurvatureScale = 1.0;
  FCursorIncrement = 0.1;
  FShowFrameNumbers = true;
  FShowWeightEstimate = true;
  // Comes last so that a handler reading the settings finds the defaults in place.
  FireCursorIncrement();
}

// The limits that end the read rise down the method, so an early return leaves the later fields at
// the defaults from Clear. Version 150, for example, reads up to FShowMarkerPoints and stops at
// the test for 184, with FShowDXFBackground still true.
void TMavaDisplay::LoadBinary(TMavaFileBuffer& Buffer) {
  Clear();
  const int v = Buffer.Version;
  std::int32_t view = 0;
  Buffer.LoadInteger(view);
  // The model view is kept as a byte; a value no view has is damage.
  const std::uint8_t viewByte = static_cast<std::uint8_t>(view & 0xFF);
  // Just the low byte counts: 257 gives 1 and is accepted as MvBoth, while 2 fails the read and
  // leaves the settings at their defaults.
  if (viewByte > static_cast<std::uint8_t>(TMavaModelView::MvBoth)) {
    Buffer.FailRead();
    return;
  }
  FModelView = static_cast<TMavaModelView>(viewByte);
  Buffer.LoadBoolean(FShowControlNet);
  Buffer.LoadBoolean(FShowInteriorEdges);
  Buffer.LoadBoolean(FShowStations);
  Buffer.LoadBoolean(FShowButtocks);
  Buffer.LoadBoolean(FShowWaterlines);
  Buffer.LoadBoolean(FShowNormals);
  Buffer.LoadBoolean(FShowGrid);
  Buffer.LoadBoolean(FShowDiagonals);
  Buffer.LoadBoolean(FShowMarkers);
  Buffer.LoadBoolean(FShowCurvature);
  Buffer.LoadFloat(FCurvatureScale);
  if (v < 12) return;
  Buffer.LoadBoolean(FShowControlCurves);
  if (v < 16) return;
  Buffer.LoadFloat(FCursorIncrement);
  // A step too small falls back to the default here, whereas SetCursorIncrement raises it to the
  // minimum.
  if (!(std::fabs(FCursorIncrement) >= MinCursorIncrement)) FCursorIncrement = 0.1;  // also NaN
  // Clear has announced 0.1 already; this second event announces the step from the file.
  FireCursorIncrement();
  if (v < 17) return;
  Buffer.LoadBoolean(FShowHydrostaticData);
  Buffer.LoadBoolean(ShowHydrostDisplacement);
  Buffer.LoadBoolean(ShowHydrostLateralArea);
  Buffer.LoadBoolean(ShowHydrostSectionalAreas);
  Buffer.LoadBoolean(ShowHydrostMetacentricHeight);
  Buffer.LoadBoolean(ShowHydrostLCF);
  // Sits between fields that older files hold too, so a lower version skips this one value and
  // reads on instead of returning.
  if (v >= 146) Buffer.LoadBoolean(ShowHydrostPrismCoeff);
  if (v < 20) return;
  Buffer.LoadBoolean(FShowFlowlines);
  if (v < 22) return;
  Buffer.LoadBoolean(FShowCriticalPoints);
  if (v < 25) return;
  Buffer.LoadBoolean(FShowLeakPointsOnly);
  Buffer.LoadBoolean(FShowMarkerPoints);
  if (v < 184) return;
  Buffer.LoadBoolean(FShowDXFBackground);
  if (v >= 198) Buffer.LoadBoolean(FShowFrameNumbers);
  if (v >= 206) Buffer.LoadBoolean(FShowBackgroundImages);
  if (v >= 336) Buffer.LoadBoolean(FShowWeightEstimate);
}

// The buffer's Version decides the layout: a save for an older version leaves out the newer
// settings, which are back at their defaults after loading.
void TMavaDisplay::SaveBinary(TMavaFileBuffer& Buffer) const {
  const int v = Buffer.Version;
  Buffer.AddInteger(static_cast<std::int32_t>(FModelView));
  Buffer.AddBoolean(FShowControlNet);
  Buffer.AddBoolean(FShowInteriorEdges);
  Buffer.AddBoolean(FShowStations);
  Buffer.AddBoolean(FShowButtocks);
  Buffer.AddBoolean(FShowWaterlines);
  Buffer.AddBoolean(FShowNormals);
  Buffer.AddBoolean(FShowGrid);
  Buffer.AddBoolean(FShowDiagonals);
  Buffer.AddBoolean(FShowMarkers);
  Buffer.AddBoolean(FShowCurvature);
  Buffer.AddFloat(FCurvatureScale);
  if (v < 12) return;
  Buffer.AddBoolean(FShowControlCurves);
  if (v < 16) return;
  Buffer.AddFloat(FCursorIncrement);
  if (v < 17) return;
  Buffer.AddBoolean(FShowHydrostaticData);
  Buffer.AddBoolean(ShowHydrostDisplacement);
  Buffer.AddBoolean(ShowHydrostLateralArea);
  Buffer.AddBoolean(ShowHydrostSectionalAreas);
  Buffer.AddBoolean(ShowHydrostMetacentricHeight);
  Buffer.AddBoolean(ShowHydrostLCF);
  if (v >= 146) Buffer.AddBoolean(ShowHydrostPrismCoeff);
  if (v < 20) return;
  Buffer.AddBoolean(FShowFlowlines);
  if (v < 22) return;
  Buffer.AddBoolean(FShowCriticalPoints);
  if (v < 25) return;
  Buffer.AddBoolean(FShowLeakPointsOnly);
  Buffer.AddBoolean(FShowMarkerPoints);
  if (v < 184) return;
  Buffer.AddBoolean(FShowDXFBackground);
  if (v >= 198) Buffer.AddBoolean(FShowFrameNumbers);
  if (v >= 206) Buffer.AddBoolean(FShowBackgroundImages);
  if (v >= 336) Buffer.AddBoolean(FShowWeightEstimate);
}

// DecreaseCurvatureScale divides by the same factor, so a step up and a step down lead back to the
// start but for rounding: 1.0, 1.1, 1.0.
void TMavaDisplay::IncreaseCurvatureScale() {
  SetCurvatureScale(FCurvatureScale * 1.1);
  if (FOwner) FOwner->UpdateGeometryInfo();
}

void TMavaDisplay::DecreaseCurvatureScale() {
  SetCurvatureScale(FCurvatureScale / 1.1);
  if (FOwner) FOwner->UpdateGeometryInfo();
}

void TMavaDisplay::SetCurvatureScale(double Value) {
  // Negated so that NaN is refused too; a change of 1e-5 or less counts as none.
  if (!(std::fabs(Value - FCurvatureScale) > 1e-5)) return;
  FCurvatureScale = Value;
  Modified();
  if (FOwner) FOwner->RepaintViewports();
}

void TMavaDisplay::SetCursorIncrement(double Value) {
  if (!(Value >= MinCursorIncrement)) Value = MinCursorIncrement;  // NaN too
  // Tested after the limit, so asking for 0 when the step is already 1e-5 does nothing.
  if (Value == FCursorIncrement) return;
  Modified();
  FCursorIncrement = Value;
  FireCursorIncrement();
}

void TMavaDisplay::SetModelView(TMavaModelView Value) {
  if (Value == FModelView) return;
  FModelView = Value;
  Modified();
  if (FOwner) FOwner->ZoomExtentsAll();
}

void TMavaDisplay::SetShowControlNet(bool Value) {
  if (Value == FShowControlNet) return;
  FShowControlNet = Value;
  // The field is set already, so an owner that asks during the deselection sees the net as hidden.
  if (!Value && FOwner) FOwner->DeselectControlEdgesAndPoints();
  Modified();
  RefreshViews();
}

void TMavaDisplay::SetShowInteriorEdges(bool Value) {
  if (Value == FShowInteriorEdges) return;
  FShowInteriorEdges = Value;
  if (!Value && FOwner) FOwner->DeselectControlFaces();
  Modified();
  Redraw();
}

void TMavaDisplay::SetShowLeakPointsOnly(bool Value) {
  if (Value == FShowLeakPointsOnly) return;
  FShowLeakPointsOnly = Value;
  Modified();
  // With the control net off the change is stored and marked, but the views need no redraw.
  if (FShowControlNet) Redraw();
}

void TMavaDisplay::SetShowNormals(bool Value) {
  if (Value == FShowNormals) return;
  FShowNormals = Value;
  Modified();
  // Without selected control faces the switch changes nothing on screen, so the redraw is saved.
  if (FOwner && FOwner->HasSelectedControlFaces()) Redraw();
}

void TMavaDisplay::SetShowMarkers(bool Value) {
  if (Value == FShowMarkers) return;
  FShowMarkers = Value;
  Modified();
  if (FOwner && FOwner->HasMarkers()) RefreshViews();
  // Here the deselection follows the refresh, and it is asked for even when HasMarkers is false.
  if (!Value && FOwner) FOwner->DeselectMarkers();
}

void TMavaDisplay::SetShowMarkerPoints(bool Value) {
  if (Value == FShowMarkerPoints) return;
  FShowMarkerPoints = Value;
  Modified();
  // The points can show just where markers exist and are switched on themselves; the setting is
  // stored and marked modified regardless.
  if (FOwner && FOwner->HasMarkers() && FShowMarkers) RefreshViews();
}

void TMavaDisplay::SetShowFlowlines(bool Value) {
  if (Value == FShowFlowlines) return;
  FShowFlowlines = Value;
  if (!Value && FOwner) FOwner->DeselectFlowlines();
  Modified();
  if (FOwner && FOwner->HasFlowlines()) Redraw();
}

void TMavaDisplay::SetShowControlCurves(bool Value) {
  if (Value == FShowControlCurves) return;
  FShowControlCurves = Value;
  if (!Value && FOwner) FOwner->DeselectControlCurves();
  // The redraw comes before the modified mark here and in SetShowCriticalPoints, the reverse of
  // SetShowFlowlines.
  if (FOwner && FOwner->HasControlCurves()) Redraw();
  Modified();
}

void TMavaDisplay::SetShowCriticalPoints(bool Value) {
  if (Value == FShowCriticalPoints) return;
  FShowCriticalPoints = Value;
  if (!Value && FOwner) FOwner->DeselectCriticalPoints();
  if (FOwner && FOwner->HasCriticalPoints()) Redraw();
  Modified();
}

void TMavaDisplay::SetShowDXFBackground(bool Value) {
  if (Value == FShowDXFBackground) return;
  FShowDXFBackground = Value;
  if (!Value && FOwner) FOwner->DeselectLoadicatorView();
  Modified();
  Redraw();
}

void TMavaDisplay::SetShowHydrostaticData(bool Value) {
  if (Value == FShowHydrostaticData) return;
  FShowHydrostaticData = Value;
  // Must precede Redraw, so that the overlay drawn next is computed again.
  if (FOwner) FOwner->InvalidateDesignHydrostatics();
  Modified();
  Redraw();
}

void TMavaDisplay::SetShowBackgroundImages(bool Value) {
  if (Value == FShowBackgroundImages) return;
  FShowBackgroundImages = Value;
  Modified();
  if (FOwner) FOwner->ZoomExtentsAll();
}

namespace {
// The Boolean settings whose only effects are "modified; redraw".
bool Store(bool& Field, bool Value) {
  // The result tells the setters below whether to go on: setting the same value twice neither
  // marks the model modified nor redraws.
  if (Value == Field) return false;
  Field = Value;
  return true;
}
}  // namespace

void TMavaDisplay::SetShowStations(bool Value) {
  if (!Store(FShowStations, Value)) return;
  Modified();
  Redraw();
}

void TMavaDisplay::SetShowButtocks(bool Value) {
  if (!Store(FShowButtocks, Value)) return;
  Modified();
  Redraw();
}

void TMavaDisplay::SetShowWaterlines(bool Value) {
  if (!Store(FShowWaterlines, Value)) return;
  Modified();
  Redraw();
}

void TMavaDisplay::SetShowDiagonals(bool Value) {
  if (!Store(FShowDiagonals, Value)) return;
  Modified();
  Redraw();
}

void TMavaDisplay::SetShowGrid(bool Value) {
  if (!Store(FShowGrid, Value)) return;
  Modified();
  Redraw();
}

void TMavaDisplay::SetShowCurvature(bool Value) {
  if (!Store(FShowCurvature, Value)) return;
  Modified();
  Redraw();
}

// A file saved for a version below 198 does not hold this choice, and loading it shows the frame
// numbers again.
void TMavaDisplay::SetShowFrameNumbers(bool Value) {
  if (!Store(FShowFrameNumbers, Value)) return;
  Modified();
  Redraw();
}

// Stored from version 336 on; an older file loads with the estimate shown.
void TMavaDisplay::SetShowWeightEstimate(bool Value) {
  if (!Store(FShowWeightEstimate, Value)) return;
  Modified();
  Redraw();
}
