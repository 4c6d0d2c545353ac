/*
 * Holds the model that ties the hull surface to its lists, calculation modules, viewports and undo
 * history. Create constructs the modules in order of dependence and then brings them to the state
 * of a new model with Clear, which the destructor uses again with Destroying set. A change of
 * geometry passes through Rebuild or RebuildAfterPointMove, which mark dependent results stale and
 * queue one drawing update on the event loop. The setters of the file state fire their event on a
 * real change only, so code that alters the model temporarily has to put the modified flag back
 * last.
 */
#include "model/TavrenUnit.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QUuid>
#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "foundation/MavaFileTools.h"
#include "model/MavaCFDMesh.h"
#include "model/MavaEdit.h"
#include "model/MavaFlowline.h"
#include "model/MavaReferenceImage.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "surface/MavaSubdivisionSurface.h"
#include "model/TavrenUndo.h"
#include "model/MavaWeightGroup.h"

namespace {

// Works byte by byte. The cast matters because tolower is undefined for a negative char, which a
// byte above 127 would be where char is signed.
std::string LowerCase(std::string S) {
  for (char& c : S) c = (char)std::tolower((unsigned char)c);
  return S;
}

// Name with its extension (after the last point of the last path element)
// replaced by Ext.
std::string ChangeFileExt(const std::string& Name, const std::string& Ext) {
  // A point in a directory name is no extension: with ".ovm", "/v1.2/hull" has its last point
  // before the last slash and becomes "/v1.2/hull.ovm", while "/v1.2/hull.old" also becomes
  // "/v1.2/hull.ovm".
  const std::size_t slash = Name.find_last_of('/');
  const std::size_t dot = Name.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return Name.substr(0, dot) + Ext;
  return Name + Ext;
}

// Bounds-checked access for the owned lists. RaiseInvalidIndex throws, so the element is reached
// with a valid index only and callers need no test for a bad one.
template <class T>
T* CheckedItem(const std::vector<std::unique_ptr<T>>& List, std::int32_t Index, const char* Word) {
  if (Index < 0 || Index >= (std::int32_t)List.size()) RaiseInvalidIndex(Translate(Word));
  return List[(std::size_t)Index].get();
}

// The same check for lists that hold base-class pointers; the caller casts the result where it
// needs the derived type.
TTavrenBase* CheckedItem(const TTavrenObjectList& List, std::int32_t Index, const char* Word) {
  if (Index < 0 || Index >= List.Count()) RaiseInvalidIndex(Translate(Word));
  return List.Items(Index);
}

}  // namespace

// Does not return. The word is translated by the caller and put in lower case here, so "Station"
// gives "Invalid station index!" when nothing is translated. A translation that lacks the
// placeholder is thrown as it stands, without the word.
void RaiseInvalidIndex(const std::string& Word) {
  std::string Text = Translate("Invalid %s index!");
  const std::size_t at = Text.find("%s");
  if (at != std::string::npos) Text.replace(at, 2, LowerCase(Word));
  throw std::out_of_range(Text);
}

// --- lifecycle ---------------------------------------------------------------

TTavren::TTavren(bool ADesigning) : Designing(ADesigning) {
  // The modules other modules use while they are made and cleared come first.
  Preferences = std::make_unique<TMavaPreferences>(this);
  ProjectSettings = std::make_unique<TMavaProjectSettings>(&SettingsOwner);
  ProjectUnits = std::make_unique<TMavaProjectUnits>(&UnitsOwner);
  TankList = CreateTankList(this);
  Loadcases = CreateLoadCaseList(this);
  ResistanceComponent = std::make_unique<TMavaResistanceModule>(this);
  Skeleton = std::make_unique<TMavaSkeleton>(this);
  StabilityBook = CreateStabilityBook(this);
  TonnageCalculation = std::make_unique<TMavaTonnageCalculation>(this);
  // Assigned directly, because SetFileVersion would mark the model modified.
  FileVersion = CurrentFileVersion;
  Surface = TMavaSubdivisionSurface::Create();
  // Needs Preferences, which is why they are made before the surface.
  Surface->LayerColor = Preferences->LayerColor;
  Display = std::make_unique<TMavaDisplay>(&DisplayOwner);
  CriticalPoints = std::make_unique<TMavaCriticalPointList>(this);
  Script = std::make_unique<TMavaScript>(this);
  HydrostaticCalc = CreateHydrostaticCalc(this, true);
  DraftMarkArrangement = std::make_unique<TMava2DDraftMarkArrangement>(this, TMava2DDraftMarkArrangement::akDraftMarks);
  ProbDamageStability = std::make_unique<TMavaProbDamageStability>(this);
  DamageStability = std::make_unique<TMavaDamageStability>(this);
  ProbOilOutflow = std::make_unique<TMavaProbOilOutflow>(this);
  BallastWaterExchange = CreateBallastWaterExchange(this);
  LoadicatorData = std::make_unique<TMavaLoadicatorData>(&LoadicatorOwner, this);
  IncliningTest = CreateIncliningTest(this);
  // Takes the water density from ProjectSettings, so the settings must exist by now.
  Launching = std::make_unique<TMavaLaunching>(ProjectSettings->WaterDensity());
  DraftSurvey = std::make_unique<TMavaDraftSurvey>(this);
  WeightEstimate = std::make_unique<TMavaWeightEstimate>(this);
}

// The way to get a model that is ready for use: the constructor alone leaves out Edit, the
// identities and the drawing update, and does not run Clear.
std::unique_ptr<TTavren> TTavren::Create(bool Designing) {
  std::unique_ptr<TTavren> Model(new TTavren(Designing));
  Model->ClearUndo();
  Model->Clear();
  Model->MachineId = MachineIdentity();
  Model->InstanceId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  Model->DragConstraint = 1;
  Model->Edit = std::make_unique<TMavaEdit>(*Model);
  // ScheduleDrawingUpdate returns at once while this object is missing, so nothing is queued
  // during the set-up above.
  Model->DrawingUpdateContext_ = std::make_unique<QObject>();
  TTavren* Self = Model.get();
  // Returning the unique_ptr moves the pointer and not the model, so the address captured here
  // stays the model's own.
  Model->Surface->OnDrawingStale = [Self] { Self->ScheduleDrawingUpdate(); };
  return Model;
}

TTavren::~TTavren() {
  // From here on nothing fires events, and no virtual call reaches a
  // derived class that is already gone.
  Destroying = true;
  // Runs while every module still exists, because Clear calls into nearly all of them without
  // testing for null.
  TTavren::Clear();
  ClearUndo();
  Edit.reset();
  DestroyObjectLists();
  Viewports.Clear();
  ProgressBar = nullptr;
  ControlPointForm = nullptr;
  // The survey's calculations remove themselves from the model's list of
  // calculations, which is declared after the modules and so goes first.
  DraftSurvey.reset();
  IncliningTest.reset();
  // The members go in reverse declaration order: every module before the
  // units and the preferences, which they may still consult.
}

// The selections and the picked object may refer to members of the lists below, so they are
// emptied first and never point to something destroyed.
void TTavren::DestroyObjectLists() {
  SelectedMarkers.Clear();
  SelectedFlowlines.Clear();
  SelectedCriticalPoints.Clear();
  PickedObject = nullptr;
  DestroyObjects(Markers);
  DestroyObjects(Flowlines);
  DestroyObjects(WindSilhouettes);
  DestroyObjects(CFDMeshes);
  DestroyObjects(WeightGroups);
  Stations.clear();
  Buttocks.clear();
  Waterlines.clear();
  Diagonals.clear();
  BackgroundImages.clear();
}


// Returns the model to the state of a new, unnamed one. It also serves the destructor, where
// Destroying leaves out the events, the control-point window and the default weight groups.
void TTavren::Clear() {
  PickedObject = nullptr;
  PickedElement = nullptr;
  PickedSerial = 0;
  LoadingComputerFlag = false;
  LoadingComputerText.clear();
  Precision = FpLow;
  FileVersion = CurrentFileVersion;
  // Set without SetFileChanged, since an event here would let listeners look at a half-cleared
  // model. The events follow once everything has been cleared.
  FileChanged = false;

  Surface->Clear();
  // Stored without an extension; GetFilename adds it when asked.
  FFilename = Translate("New model");
  Display->Clear();
  MouseOperation = 0;
  // Goes through the setter so that the control-point window drops the point and hides. During
  // destruction only the pointer is reset, by the next line.
  if (!Destroying) SetActiveControlPoint(nullptr);
  ActiveControlPoint = nullptr;
  SnapshotFileName.clear();

  SelectedMarkers.Clear();
  DestroyObjects(Markers);
  Stations.clear();
  Buttocks.clear();
  Waterlines.clear();
  Diagonals.clear();

  ResetCalculations();
  ProjectSettings->Clear();
  FileNameValid = false;
  KeepFileVersion = false;

  BackgroundImages.clear();
  SelectedFlowlines.Clear();
  DestroyObjects(Flowlines);
  CriticalPoints->Clear();
  SelectedCriticalPoints.Clear();
  TankList->Clear();
  Loadcases->Clear();
  DestroyObjects(WindSilhouettes);
  DestroyObjects(CFDMeshes);
  DestroyObjects(WeightGroups);

  ResistanceComponent->Clear();
  Skeleton->Clear();
  StabilityBook->Clear();
  // A model being destroyed needs no default groups (and must not make any).
  if (!Destroying) EnsureDefaultWeightGroups();
  ProbDamageStability->Clear();
  DamageStability->Clear();
  ProbOilOutflow->Clear();
  BallastWaterExchange->Clear();
  StabilityBook->Clear();
  TonnageCalculation->Clear();
  IncliningTest->Clear();
  // Comes after ProjectSettings->Clear, so that the launching defaults use the density of the
  // cleared settings and not that of the previous model.
  Launching->SetDefaults(ProjectSettings->WaterDensity());
  ProjectUnits->Clear();
  // A new model starts with the user's preferred units; a file opened later can replace them.
  ProjectUnits->AssignFrom(*Preferences->DefaultUnits);
  DraftSurvey->Clear();
  LoadicatorData->Clear();
  WeightEstimate->Clear();
  DraftMarkArrangement->Clear();
  DraftMarkArrangement->Option1 = false;
  DraftMarkArrangement->Option2 = false;

  if (!Destroying) {
    // Clearing the modules may have set the flag again, so it is reset just before the listeners
    // are told.
    FileChanged = false;
    Fire(OnFileChanged);
    Fire(OnUpdateGeometryInfo);
    Fire(OnUpdateEdgeLength);
    if (Surface->OnSelectItem) Surface->OnSelectItem(nullptr);
  }
  FileInformation.Reset();
  MouseOperation = 0;
}


// --- file state ----------------------------------------------------------------

void TTavren::SetFileChanged(bool Value) {
  // Returning on an equal value keeps listeners from being called at every edit of a model that is
  // already modified.
  if (Value == FileChanged) return;
  FileChanged = Value;
  if (!Destroying) Fire(OnFileChanged);
}

// Not const, because an empty name is replaced by the default one here. The result ends in ".ovm"
// whatever extension is stored.
std::string TTavren::GetFilename() {
  if (FFilename.empty()) FFilename = Translate("New model");
  return ChangeFileExt(FFilename, ".ovm");
}

void TTavren::SetFilename(const std::string& Value) {
  // "hull.old" is stored as "hull.ovm", and an empty value as the translated default name with
  // that extension.
  const std::string Name = ChangeFileExt(Value.empty() ? Translate("New model") : Value, ".ovm");
  if (Name != FFilename) FFilename = Name;
}

void TTavren::SetFileVersion(std::uint16_t Value) {
  if (Value == FileVersion) return;
  FileVersion = Value;
  // A new version marks the model modified. Code that switches the version for a while, as the
  // undo snapshots do, must therefore restore the version first and the modified flag after it.
  if (!FileChanged) SetFileChanged(true);
}

void TTavren::SetPrecision(TMavaPrecisionType Value) {
  if (Value == Precision) return;
  // A change of precision alone does not invalidate the probabilistic damage stability.
  const bool DamageModified = ProbDamageStability->Modified;
  Precision = Value;
  // The level is one above the numeric value of the precision, and is set before Rebuild marks the
  // surface unbuilt.
  Surface->SetSubdivisionLevel((std::uint8_t)(Value + 1));
  SetFileChanged(true);
  Rebuild();
  // Rebuild has just set this flag through RebuildAfterPointMove, so the value from before is put
  // back.
  ProbDamageStability->Modified = DamageModified;
  Redraw(nullptr);
}

// Points are drawn at the point size scaled to the screen's resolution, so
// they pick within that drawn size plus a margin.
std::int32_t TTavren::GetSelectDistance() const { return std::max(2, Preferences->GetPointSize() + 2); }

// --- accessors ------------------------------------------------------------------

TMavaIntersection* TTavren::Station(std::int32_t Index) const { return CheckedItem(Stations, Index, "Station"); }
// Like its neighbours, raises an error that names the kind of item when the index is outside the
// list.
TMavaIntersection* TTavren::Buttock(std::int32_t Index) const { return CheckedItem(Buttocks, Index, "Buttock"); }
TMavaIntersection* TTavren::Waterline(std::int32_t Index) const {
  return CheckedItem(Waterlines, Index, "Waterline");
}
TMavaIntersection* TTavren::Diagonal(std::int32_t Index) const { return CheckedItem(Diagonals, Index, "Diagonal"); }
TTavrenBase* TTavren::Marker(std::int32_t Index) const { return CheckedItem(Markers, Index, "Markers"); }
TTavrenBase* TTavren::WindSilhouette(std::int32_t Index) const {
  return CheckedItem(WindSilhouettes, Index, "Wind silhouette");
}

IMavaModelViewport* TTavren::Viewport(std::int32_t Index) const {
  // Uses a complete sentence of its own for translation instead of the shared text with a
  // placeholder.
  if (Index < 0 || Index >= Viewports.Count()) throw std::out_of_range(Translate("Invalid viewport index!"));
  return Viewports.Items(Index);
}

TMavaWeightGroup* TTavren::WeightGroup(std::int32_t Index) const {
  // The static_cast is unchecked and relies on this list holding nothing but weight groups.
  return static_cast<TMavaWeightGroup*>(WeightGroups.Items(Index));
}

TMavaReferenceImage* TTavren::BackgroundImage(std::int32_t Index) const {
  // Gives null for a bad index where the intersection accessors throw, so callers have to test the
  // result.
  if (Index < 0 || Index >= (std::int32_t)BackgroundImages.size()) return nullptr;
  return BackgroundImages[(std::size_t)Index].get();
}

std::int32_t TTavren::NumberOfLayers() const { return Surface->NumberOfLayers(); }
TMavaSubdivisionLayer* TTavren::Layer(std::int32_t Index) const { return Surface->GetLayer(Index); }

std::int32_t TTavren::NumberOfSelectedItems() const {
  return Surface->NumberOfSelectedControlPoints() + Surface->NumberOfSelectedControlEdges() +
         Surface->NumberOfSelectedControlFaces() + Surface->NumberOfSelectedControlCurves() +
         SelectedFlowlines.Count() + SelectedMarkers.Count() + SelectedCriticalPoints.Count() +
         TankList->NumberOfSelectedTanks() + Loadcases->NumberOfLoadicatorQuantities();
}

bool TTavren::SurfaceIsBuilt() const { return Surface->GetBuild(); }

void TTavren::SetActiveControlPoint(TMavaSubdivisionControlPoint* Point) {
  if (Point == ActiveControlPoint) {
    // The same address may be a new point (an undo, a redo or an open
    // rebuilt the net): the window takes it again rather than keep the one
    // it held, which has gone.
    if (Point && ControlPointForm) ControlPointForm->SetControlPoint(Point);
    return;
  }
  // Stored before the window is told, so that anything the window reads back from the model is
  // already the new point.
  ActiveControlPoint = Point;
  if (ControlPointForm) {
    ControlPointForm->SetControlPoint(Point);
    if (!Point) {
      if (ControlPointForm->IsVisible()) ControlPointForm->Hide();
    } else if (!ControlPointForm->IsVisible()) {
      ControlPointForm->ShowInactive();
    }
  }
  // Reached only when the point really changes: choosing the active point again returns above and
  // leaves a drag under way alone.
  Dragging = false;
}

// Used after a snapshot has been loaded, with WasShown telling whether the window was open before.
// The window receives the active point in any case, even null, but is reopened only if it was
// shown and there is a point to show. It is not hidden here.
void TTavren::RefreshControlPointWindow(bool WasShown) {
  if (!ControlPointForm) return;
  ControlPointForm->SetControlPoint(ActiveControlPoint);
  if (WasShown && ActiveControlPoint && !ControlPointForm->IsVisible()) ControlPointForm->ShowInactive();
}

// --- viewports ---------------------------------------------------------------------

void TTavren::AddViewport(IMavaModelViewport* Viewport) {
  // Null and a viewport already listed are ignored; a second entry would have Redraw and
  // ZoomExtentsAll handle the same viewport twice.
  if (Viewport && Viewports.IndexOf(Viewport) < 0) Viewports.Add(Viewport);
}

void TTavren::RemoveViewport(IMavaModelViewport* Viewport) {
  const int i = Viewports.IndexOf(Viewport);
  // A viewport that is not listed is ignored, so removing it twice does no harm.
  if (i >= 0) Viewports.Delete(i);
}

void TTavren::Redraw(IMavaModelViewport* Viewport) {
  // The given viewport is invalidated first and skipped in the loop; null simply means all of them
  // in list order.
  if (Viewport) Viewport->Invalidate();
  for (IMavaModelViewport* v : Viewports)
    if (v != Viewport) v->Invalidate();
}

void TTavren::ZoomExtentsAll(bool ResetZoom) {
  for (IMavaModelViewport* v : Viewports) v->ZoomExtents(ResetZoom);
}

void TTavren::RebuildAndZoomExtents() {
  TBusyCursor Busy;
  Rebuild();
  Surface->SetSubdivisionLevel((std::uint8_t)(Precision + 1));
  // Rebuild above only marks the surface unbuilt. Building it here lets the viewports fit their
  // zoom to the new shape instead of the old one.
  Surface->Rebuild();
  ZoomExtentsAll(false);
}

// --- invalidation ------------------------------------------------------------------

void TTavren::Rebuild() {
  // Marking the surface itself is all that this adds to RebuildAfterPointMove.
  Surface->SetBuild(false);
  RebuildAfterPointMove();
}

// Marks what depends on the hull as stale but leaves the build flag of the surface alone. Anything
// new that is derived from the geometry has to be invalidated here too, or it will keep showing
// results for the old shape.
void TTavren::RebuildAfterPointMove() {
  for (auto* List : {&Stations, &Buttocks, &Waterlines, &Diagonals})
    for (auto& Item : *List) Item->SetBuild(false);
  ResetCalculations();
  InvalidateResults();
  for (TTavrenBase* F : Flowlines) static_cast<TMavaFlowline*>(F)->SetBuild(false);
  TankList->RebuildAll(false);
  Loadcases->InvalidateAll();
  ProbDamageStability->Modified = true;
  Skeleton->InvalidatePlanes();
  // The update is only queued, so it runs after the caller has returned to the event loop and
  // finds all the flags above set.
  ScheduleDrawingUpdate();
}

void TTavren::ScheduleDrawingUpdate() {
  // Without an event loop (tools, headless use) nothing paints and nothing waits.
  if (DrawingUpdatePending_ || !DrawingUpdateContext_ || QCoreApplication::instance() == nullptr) return;
  // Folds many requests into one: fifty point moves handled before the event loop runs again queue
  // a single update.
  DrawingUpdatePending_ = true;
  // The context object is the receiver, and Qt discards a queued call whose receiver has been
  // destroyed. As the model owns the context, the lambda does not run on a model that is gone.
  QMetaObject::invokeMethod(
      DrawingUpdateContext_.get(),
      [this] {
        // Cleared before any work, so that a change made while the drawing is prepared can queue
        // another update.
        DrawingUpdatePending_ = false;
        // During a file operation the update is dropped, not postponed; the next call of
        // ScheduleDrawingUpdate queues a new one.
        if (FileOperationRunning) return;
        const bool Stale = !DrawingPrepared();
        PrepareDrawing();
        // Repaint only what the update brought up to date: a model that
        // cannot be made ready (a failed refinement) must not repaint for ever.
        if (Stale && DrawingPrepared()) Redraw();
      },
      Qt::QueuedConnection);
}

void TTavren::ResetCalculations() {
  // Only clears the flags; no calculation is run here.
  for (IMavaHydrostaticCalc* Calc : HydrostaticCalculations) Calc->SetCalculated(false);
}

void TTavren::RegisterHydrostaticCalc(IMavaHydrostaticCalc* Calc) {
  // Each calculation registers once, from its constructor: no search of the
  // list, which made reading a file of many loading conditions (each has
  // its own) quadratic.
  if (Calc) HydrostaticCalculations.push_back(Calc);
}

void TTavren::UnregisterHydrostaticCalc(IMavaHydrostaticCalc* Calc) {
  // Listed once: the search stops where it is found. Conditions are
  // destroyed first to last, in the order they registered, so that a model
  // of many conditions is cleared without comparing each with all the rest.
  auto it = std::find(HydrostaticCalculations.begin(), HydrostaticCalculations.end(), Calc);
  // A calculation that is not listed is ignored. The order of the others is kept, on which the
  // quick search for the first one depends.
  if (it != HydrostaticCalculations.end()) HydrostaticCalculations.erase(it);
}

void TTavren::InvalidateResults() {
  DraftMarkArrangement->Invalidate();
  CriticalPoints->Drawing.Invalidate();
  TankList->Arrangement.Invalidate();
  // IncliningTest is null until late in the constructor and again after the destructor has reset
  // it, so it is tested before use.
  if (IncliningTest) {
    IncliningTest->Arrangement.Invalidate();
    // Compartments or the hull changed: the liquids' contents are stale.
    IncliningTest->InvalidateLiquids();
  }
}

// --- progress ------------------------------------------------------------------------

void TTavren::InitProgress(std::int32_t Max, std::int32_t Position, const std::string& Caption) {
  if (!ProgressBar) return;
  ProgressBar->SetMax(Max);
  // The position follows the maximum, so that it is set against the new range.
  ProgressBar->SetPosition(Position);
  // An empty caption keeps the message already shown; ResetProgress is the call that blanks it.
  if (!Caption.empty()) ProgressBar->SetMessage(Caption);
}

void TTavren::StepProgress(std::int32_t Step) {
  // Relative to the present position, unlike SetProgress, which takes an absolute one.
  if (ProgressBar) ProgressBar->SetPosition(ProgressBar->GetPosition() + Step);
}

void TTavren::SetProgress(std::int32_t Position, const std::string& Caption) {
  if (!ProgressBar) return;
  ProgressBar->SetPosition(Position);
  if (!Caption.empty()) ProgressBar->SetMessage(Caption);
}

void TTavren::ResetProgress() {
  if (!ProgressBar) return;
  ProgressBar->SetPosition(0);
  ProgressBar->SetMessage(std::string());
}

void TTavren::SetStatusText(const std::string& Text) {
  if (ProgressBar) ProgressBar->SetStatusText(Text);
}

void TTavren::CloseSplash() {
  if (!SplashWindow) return;
  IMavaSplashWindow* Splash = SplashWindow;
  // Forgotten before it is closed, so that a call arriving during Close or the message processing
  // below returns at the first test. Later calls do nothing for the same reason.
  SplashWindow = nullptr;
  Splash->Close();
  if (Surface->OnSelectItem) Surface->OnSelectItem(nullptr);
  if (OnProcessMessages) OnProcessMessages();
}

// --- model services ----------------------------------------------------------------------

void TTavren::EnsureDefaultWeightGroups() {
  // Makes sure there is at least one group that is part of the light ship and one that is not. An
  // empty list gets both, a list with only a lightship group gets "Miscellaneous", and a list with
  // both kinds is left as it is, so repeated calls add nothing.
  bool HasLightShip = false, HasOther = false;
  for (TTavrenBase* Item : WeightGroups) {
    const auto* Group = static_cast<const TMavaWeightGroup*>(Item);
    (Group->PartOfLightShip ? HasLightShip : HasOther) = true;
  }
  if (!HasLightShip) {
    // The list holds plain pointers, so ownership is released to it; DestroyObjects(WeightGroups)
    // ends the group's life.
    TMavaWeightGroup* Group = TTavrenBase::Create<TMavaWeightGroup>(this).release();
    WeightGroups.Add(Group);
    Group->PartOfLightShip = true;
    Group->IncludeInLoadcases = false;
    Group->SetDescription(Translate("Lightship"));
  }
  if (!HasOther) {
    TMavaWeightGroup* Group = TTavrenBase::Create<TMavaWeightGroup>(this).release();
    WeightGroups.Add(Group);
    Group->SetDescription(Translate("Miscellaneous"));
  }
}

// Has each module that can refer to a layer let go of it. Call it while the layer still exists, as
// the modules receive its pointer. A new module that keeps layer pointers must be added here, or
// it would be left with a dangling one.
void TTavren::RemoveLayerReferences(TMavaSubdivisionLayer* Layer) {
  CriticalPoints->RemoveLayerReferences(Layer);
  DraftMarkArrangement->RemoveLayerReferences(Layer);
  if (IncliningTest) IncliningTest->Arrangement.RemoveLayerReferences(Layer);
  TankList->RemoveLayerReferences(Layer);
  Loadcases->RemoveLayerReferences(Layer);
  DamageStability->RemoveLayerReferences(Layer);
  ProbDamageStability->RemoveLayerReferences(Layer);
  // The meshes are held as base pointers; an item of another type is passed over.
  for (TTavrenBase* Item : CFDMeshes)
    if (auto* Mesh = dynamic_cast<TMavaCFDMesh*>(Item)) Mesh->RemoveLayer(Layer);
}

// Appends to Lines without clearing it, so the notes follow whatever the report already holds.
void TTavren::AddHydrostaticsNotes(std::vector<std::string>& Lines) {
  Lines.push_back("<br>");
  std::string Note = Translate("NOTE 1: Draft (and all other vertical heights) is measured from base Z=%s");
  const std::size_t at = Note.find("%s");
  // The base height is written in the project's own length units. A translation without the
  // placeholder is used unchanged.
  if (at != std::string::npos) Note.replace(at, 2, ProjectUnits->Dimensions()->FormatValue(ProjectSettings->BasePlaneHeight));
  Lines.push_back(Note + "<br>");
  // Basis 1 selects the note on actual dimensions; every other value gives the note on project
  // dimensions.
  Lines.push_back(ProjectSettings->CoefficientsBasis() == 1
                      ? Translate("NOTE 2: All calculated coefficients based on actual dimensions of submerged body.")
                      : Translate("NOTE 2: All calculated coefficients based on project length, draft and beam."));
}
