// What the display settings and the units of measure ask of the model.
#include "model/TavrenUnit.h"
#include "model/MavaEnvelopes.h"
#include "model/MavaFlowline.h"
#include "model/MavaLoadicatorView.h"
#include "model/MavaReferenceImage.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {
// Runs Deselect with the surface's selection handler detached, so that the
// window is not refreshed once per element.
template <class F>
void WithoutSelectionEvents(TMavaSubdivisionSurface& S, F Deselect) {
  auto Kept = std::move(S.OnSelectItem);
  // A moved-from handler is not guaranteed to be empty, so it is cleared explicitly; otherwise the
  // old handler might still fire during Deselect.
  S.OnSelectItem = nullptr;
  Deselect();
  // The handler comes back without being called, so a caller that wants the window refreshed has
  // to see to that itself.
  S.OnSelectItem = std::move(Kept);
}

template <class List>
void DeselectBackwards(List& L) {
  // Counting down keeps the indices still to visit valid even if deselecting takes an element out
  // of the list. With three items the order is 2, 1, 0, and losing item 2 leaves 0 and 1 in place;
  // counting up would skip every other one.
  for (int i = L.Count() - 1; i >= 0; --i) L.Items(i)->SetSelected(false);
}
}  // namespace

void TTavrenDisplayOwner::MarkModified() { M.SetFileChanged(true); }
void TTavrenDisplayOwner::Redraw() { M.Redraw(nullptr); }
void TTavrenDisplayOwner::RefreshViews() {
  for (IMavaModelViewport* V : M.Viewports) {
    // A view the user has zoomed or panned keeps its position and is only repainted; the others
    // are fitted again, because the extents may have changed.
    if (V->IsZoomedOrPanned())
      V->Invalidate();
    else
      V->ZoomExtents(false);
  }
}
void TTavrenDisplayOwner::RepaintViewports() { M.Redraw(nullptr); }
void TTavrenDisplayOwner::ZoomExtentsAll() { M.ZoomExtentsAll(false); }
bool TTavrenDisplayOwner::IsDestroying() const { return M.IsDestroying(); }

// Edges and points are cleared under one detachment, so the handler is put back only after both
// lists are done.
void TTavrenDisplayOwner::DeselectControlEdgesAndPoints() {
  WithoutSelectionEvents(*M.Surface, [&] {
    DeselectBackwards(M.Surface->SelectedControlEdges);
    DeselectBackwards(M.Surface->SelectedControlPoints);
  });
}
void TTavrenDisplayOwner::DeselectLoadicatorView() {
  // Both the load cases and their outline view may be absent; in either case there is nothing to
  // deselect.
  if (M.Loadcases)
    if (TMavaLoadicatorView* View = M.Loadcases->LoadicatorOutlineView()) View->DeselectAll();
}
void TTavrenDisplayOwner::DeselectControlFaces() {
  WithoutSelectionEvents(*M.Surface, [&] { DeselectBackwards(M.Surface->SelectedControlFaces); });
}
void TTavrenDisplayOwner::DeselectControlCurves() {
  // Walks through all control curves of the surface, selected or not, and unlike the faces, edges
  // and points it leaves the selection handler attached.
  for (int i = M.Surface->NumberOfControlCurves() - 1; i >= 0; --i) M.Surface->GetControlCurve(i)->SetSelected(false);
}
void TTavrenDisplayOwner::DeselectMarkers() { M.SelectedMarkers.Clear(); }
void TTavrenDisplayOwner::DeselectFlowlines() { M.SelectedFlowlines.Clear(); }
void TTavrenDisplayOwner::DeselectCriticalPoints() { DeselectBackwards(M.SelectedCriticalPoints); }
// Only drops the calculated state; no calculation is started here.
void TTavrenDisplayOwner::InvalidateDesignHydrostatics() { M.HydrostaticCalc->SetCalculated(false); }
bool TTavrenDisplayOwner::HasMarkers() const { return M.NumberOfMarkers() > 0; }
bool TTavrenDisplayOwner::HasFlowlines() const { return M.NumberOfFlowlines() > 0; }
bool TTavrenDisplayOwner::HasCriticalPoints() const { return M.CriticalPoints->Count() > 0; }
bool TTavrenDisplayOwner::HasControlCurves() const { return M.Surface->NumberOfControlCurves() > 0; }
bool TTavrenDisplayOwner::HasSelectedControlFaces() const { return M.Surface->NumberOfSelectedControlFaces() > 0; }
void TTavrenDisplayOwner::ChangeCursorIncrement() {
  // Stays silent while the model is being destroyed, so the handler is not handed a model that is
  // partly gone.
  if (!M.IsDestroying() && M.OnChangeCursorIncrement) M.OnChangeCursorIncrement(&M);
}
void TTavrenDisplayOwner::UpdateGeometryInfo() {
  // Reading a file swaps this handler out for the duration (THandlersDetached), so a call made
  // then raises nothing.
  if (M.OnUpdateGeometryInfo) M.OnUpdateGeometryInfo(&M);
}

// The project settings may not exist yet while the model is made.
std::uint8_t TTavrenUnitsOwner::ProjectUnitSystem() const {
  // The setting leaves as a plain byte, and 0 stands in while there are no project settings; the
  // two queries below follow the same rule.
  return M.ProjectSettings ? (std::uint8_t)M.ProjectSettings->UnitSystem : 0;
}
std::uint8_t TTavrenUnitsOwner::ProjectTransverseReference() const {
  return M.ProjectSettings ? (std::uint8_t)M.ProjectSettings->TransverseReference : 0;
}
std::uint8_t TTavrenUnitsOwner::ProjectTrimConvention() const {
  return M.ProjectSettings ? M.ProjectSettings->TrimConvention : 0;
}
bool TTavrenUnitsOwner::FileChanged() const { return M.GetFileChanged(); }
void TTavrenUnitsOwner::SetFileChanged(bool Value) { M.SetFileChanged(Value); }
// The model's conversions are used only once project settings exist. Until then all six functions
// return their argument, so 12.5 converted and converted back is still 12.5.
double TTavrenUnitsOwner::ConvertX(double X) const { return M.ProjectSettings ? M.ConvertX(X) : X; }
double TTavrenUnitsOwner::ConvertY(double Y) const { return M.ProjectSettings ? M.ConvertY(Y) : Y; }
double TTavrenUnitsOwner::ConvertZ(double Z) const { return M.ProjectSettings ? M.ConvertZ(Z) : Z; }
double TTavrenUnitsOwner::ConvertXBack(double X) const { return M.ProjectSettings ? M.ConvertXBack(X) : X; }
double TTavrenUnitsOwner::ConvertYBack(double Y) const { return M.ProjectSettings ? M.ConvertYBack(Y) : Y; }
double TTavrenUnitsOwner::ConvertZBack(double Z) const { return M.ProjectSettings ? M.ConvertZBack(Z) : Z; }

// --- project settings --------------------------------------------------------


void TTavrenProjectSettingsOwner::MarkModified() { M.SetFileChanged(true); }
void TTavrenProjectSettingsOwner::InvalidateLoadCases() { M.Loadcases->InvalidateAll(); }
void TTavrenProjectSettingsOwner::InvalidateProbabilisticDamage() { M.ProbDamageStability->Modified = true; }
void TTavrenProjectSettingsOwner::ResetCalculations() { M.ResetCalculations(); }
void TTavrenProjectSettingsOwner::InvalidateFlowlines() {
  // The list stores base pointers and the cast is unchecked, so Flowlines may hold nothing but
  // TMavaFlowline objects. Each one is only marked as not built; no flowline is traced here.
  for (TTavrenBase* F : M.Flowlines) static_cast<TMavaFlowline*>(F)->SetBuild(false);
}
bool TTavrenProjectSettingsOwner::IsDestroying() const { return M.IsDestroying(); }
bool TTavrenProjectSettingsOwner::HasPreferences() const { return M.Preferences != nullptr; }
// Reads the preferences directly, as do the transverse reference and the underwater colour below,
// so HasPreferences must be true before any of them is asked for.
TMavaProjectRefPoint TTavrenProjectSettingsOwner::DefaultRefPoint() const { return M.Preferences->DefaultRefPoint; }
TMavaProjectTrvRefPoint TTavrenProjectSettingsOwner::DefaultTransverseReference() const {
  return M.Preferences->DefaultTransverseReference;
}
std::uint32_t TTavrenProjectSettingsOwner::UnderwaterColor() const {
  return static_cast<std::uint32_t>(M.Preferences->UnderWaterColor);
}
double TTavrenProjectSettingsOwner::DensityToProject(double Density) const {
  // Without project units the density is returned unchanged.
  return M.ProjectUnits ? M.ProjectUnits->DensityToProject(Density) : Density;
}
int TTavrenProjectSettingsOwner::CriticalPointCount() const { return M.CriticalPoints ? M.CriticalPoints->Count() : 0; }
int TTavrenProjectSettingsOwner::WindSilhouetteCount() const { return M.NumberOfWindSilhouettes(); }
int TTavrenProjectSettingsOwner::LoadCaseCount() const { return M.Loadcases ? M.Loadcases->Count() : 0; }
// Load cases and stability booklet are both told, each only if it exists, so that neither goes on
// referring to the removed section.
void TTavrenProjectSettingsOwner::RemoveCriterionSectionReferences(IMavaCriterionSection* Section) {
  if (M.Loadcases) M.Loadcases->RemoveCriterionSectionReferences(Section);
  if (M.StabilityBook) M.StabilityBook->NotifyCriterionSectionRemoved(Section);
}
QImage TTavrenProjectSettingsOwner::CreatePreviewImage() { return M.CreatePreviewImage(); }
std::unique_ptr<IMavaEnvelope> TTavrenProjectSettingsOwner::CreateEnvelope() {
  // The concrete envelope class is named only here; the project settings receive it through its
  // interface and own the result.
  return std::make_unique<TMavaEnvelope>();
}

// --- loading-computer data ---------------------------------------------------

std::unique_ptr<IMavaLoadicatorRecordPart> TTavrenLoadicatorOwner::CreateTabulatedHydrostatics() {
  return CreateImportedTables(&M);
}
std::int32_t TTavrenLoadicatorOwner::TankNumber(const TTavrenBase* Tank) const {
  // A result of -1 means that no number is available because the model has no load cases.
  return M.Loadcases ? M.Loadcases->TankNumber(Tank) : -1;
}
std::vector<std::int32_t> TTavrenLoadicatorOwner::TankNumbers(const std::vector<TTavrenBase*>& Tanks) const {
  // The fallback keeps one entry per tank, so callers can still match results to tanks by index:
  // three tanks without load cases give -1, -1, -1.
  return M.Loadcases ? M.Loadcases->TankNumbers(Tanks) : std::vector<std::int32_t>(Tanks.size(), -1);
}
// The preferences must exist by the time the colour is asked for.
TColor TTavrenLoadicatorOwner::SelectColor() const { return M.Preferences->SelectColor; }

namespace {
// The reference images the loading computer's views stand in for: usage 8
// in the profile, or in the body plan.
bool LoadicatorImage(const TMavaReferenceImage& Image, bool Transverse) {
  // The flag is tested as a bit, so other flags may be set beside it: 9 (8 + 1) passes, 7 (4 + 2 +
  // 1) does not. The view must match as well, so an image serves either the profile or the body
  // plan, never both.
  return (Image.Flags & 8) != 0 && Image.View == (Transverse ? FvBodyplan : FvProfile);
}
}  // namespace

void TTavrenLoadicatorOwner::DrawReferenceImages(IMavaOpenGLModelViewport& Viewport, bool Transverse) {
  // The drawing itself is done by the handler; without one, the images are not touched at all.
  if (!M.OnDrawReferenceImage) return;
  for (auto& Image : M.BackgroundImages) {
    if (!Image || !LoadicatorImage(*Image, Transverse)) continue;
    // Drawn opaque; the user's translucency comes back afterwards.
    const std::int32_t Alpha = Image->Alpha;
    // Alpha belongs to the model's own image, so a changed value would outlast this drawing. An
    // image at 100 goes to 255 for the call and back to 100 after it, which is why the restore has
    // to follow the handler.
    Image->Alpha = 255;
    M.OnDrawReferenceImage(*Image, Viewport);
    Image->Alpha = Alpha;
  }
}

void TTavrenLoadicatorOwner::ExtendByReferenceImages(T3DCoordinate& Min, T3DCoordinate& Max) const {
  // Only profile images count here, so one in the body plan does not widen the box. If none
  // qualifies, Min and Max keep the values they came in with.
  for (const auto& Image : M.BackgroundImages)
    if (Image && LoadicatorImage(*Image, false)) Image->ExtendBounds(Min, Max);
}
