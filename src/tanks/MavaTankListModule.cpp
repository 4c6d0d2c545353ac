/*
 * Owns a model's tanks, external tanks, cross flooding devices and anti-heeling pairs, and writes
 * and reads them as one section of the model file. Devices, pairs and the selection refer to tanks
 * by pointer in memory and by list index in the file, so ForgetTank has to clear the pointers when
 * a tank goes and Reindex has to run before indexes are saved. The collecting methods filter the
 * one tank list by use, buoyancy or weight group, and the drawing, checks and reports work on what
 * they return. Saving and loading pass the same version gates in the same order.
 */
#include "tanks/MavaTankListModule.h"

#include "tanks/MavaBoxCompartment.h"

#include <algorithm>
#include <cmath>

#include "drawing/MavaOpenGLModelServices.h"
#include "foundation/MavaBaseUnitText.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "model/MavaCriticalPoint.h"
#include "model/MavaEdit.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectUnits.h"
#include "model/MavaSkeleton.h"
#include "model/MavaWeightGroup.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "reports/MavaReportWriter.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"
#include "tanks/MavaCrossflooding.h"
#include "tanks/MavaDisplacementLosses.h"
#include "tanks/MavaTankParts.h"
#include "tanks/MavaTanklist.h"
#include "tanks/MavaWaterlineDistance.h"

namespace {

// The smallest records a count read from the file can announce: a tank
// holds at least its two names, colour, density, permeability and group;
// an external tank its name and a mesh's counts; a device its name, five
// floats, two points and three integers; a pair its name and two indexes.
constexpr std::int64_t MinTankRecord = 4 + 4 + 4 + 8 + 8 + 4;
constexpr std::int64_t MinExternalTankRecord = 4 + 4;
// Counts the name's length and the three integers, 16 bytes in all, and leaves the floats and
// points out. A bound above the true smallest record would turn down valid files; one below it
// merely checks less strictly.
constexpr std::int64_t MinDeviceRecord = 4 + 3 * 4;
constexpr std::int64_t MinPairRecord = 4 + 4 + 4;

// Bytes one float takes in this file, for the record sizes given to CheckCount: a point is 3 * 8 =
// 24 bytes, or 12 in single precision.
std::int64_t FloatSize(const TMavaFileBuffer& B) { return B.SinglePrecision ? 4 : 8; }

// The cast is unchecked, so nothing but a TMavaTank may enter the lists it is used on; AddTank
// keeps this for FTanks by its parameter type.
TMavaTank* TankOf(TTavrenBase* Item) { return static_cast<TMavaTank*>(Item); }

// Names compare by their upper-cased bytes (ASCII letters; other bytes as they are).
std::string UpperCase(std::string Text) {
  for (char& c : Text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return Text;
}

}  // namespace

std::unique_ptr<TMavaTankListBase> CreateTankList(TTavren* Owner) { return std::make_unique<TMavaTankList>(Owner); }

TMavaTankList* TankListOf(const TTavren* Model) {
  // The model makes its list only through CreateTankList.
  return Model && Model->TankList ? static_cast<TMavaTankList*>(Model->TankList.get()) : nullptr;
}

TMavaTankList::TMavaTankList(TTavren* AOwner) : TMavaTankListBase(AOwner) { TMavaTankList::Clear(); }

TMavaTankList::~TMavaTankList() { TMavaTankList::Clear(); }

void TMavaTankList::Clear() {
  // The selection holds plain pointers to the tanks destroyed below, so it is emptied before them.
  FSelected.Clear();
  // The devices and pairs keep tanks by reference: they go first.
  FPairs.clear();
  DestroyObjects(FDevices);
  DestroyObjects(FTanks);
  FExternal.clear();
  TMavaTankListBase::Clear();
}

// --- contents -------------------------------------------------------------------------

TMavaTank* TMavaTankList::Tank(std::int32_t Index) const { return TankOf(FTanks.Items(Index)); }

IMavaLinkedTank* TMavaTankList::GetTank(std::int32_t Index) const { return Tank(Index); }

// A linked tank of another class fails the cast, becomes null and gives -1, the same answer as a
// tank that is not in the list.
std::int32_t TMavaTankList::IndexOfTank(const IMavaLinkedTank* Tank) const {
  return IndexOf(dynamic_cast<const TMavaTank*>(Tank));
}

std::int32_t TMavaTankList::IndexOf(const TMavaTank* Tank) const {
  // ListIndex is no more than a hint: it counts only when the list really holds this tank at that
  // place. A stale or out-of-range value costs a linear search but cannot give a wrong index.
  if (!Tank) return -1;
  // The index Reindex gave is checked first, so saving stays linear.
  const std::int32_t i = Tank->ListIndex;
  if (i >= 0 && i < FTanks.Count() && FTanks.Items(i) == Tank) return i;
  return FTanks.IndexOf(Tank);
}

// The list takes ownership from the unique_ptr and gives back a plain pointer, which stays good
// until the tank is destroyed. A tank already in the list is not entered twice, since Clear would
// then destroy it twice.
TMavaTank* TMavaTankList::AddTank(std::unique_ptr<TMavaTank> Tank) {
  if (!Tank) return nullptr;
  TMavaTank* t = Tank.release();
  if (FTanks.IndexOf(t) < 0) {
    t->ListIndex = FTanks.Count();
    FTanks.Add(t);
  }
  return t;
}

// Compares the name text, not the display name, without regard to ASCII case. When several tanks
// share a name, the first in list order is returned.
TMavaTank* TMavaTankList::FindTank(const std::string& Name) const {
  const std::string Key = UpperCase(Name);
  for (TTavrenBase* Item : FTanks)
    if (UpperCase(TankOf(Item)->GetNameText()) == Key) return TankOf(Item);
  return nullptr;
}

TMavaTank* TMavaTankList::SelectedTank(std::int32_t Index) const { return TankOf(FSelected.Items(Index)); }

void TMavaTankList::ClearSelection() { FSelected.Clear(); }

TMavaTankExternal* TMavaTankList::GetExternalTank(std::int32_t Index) const {
  return Index >= 0 && Index < ExternalTankCount() ? FExternal[static_cast<std::size_t>(Index)].get() : nullptr;
}

// The vector holds pointers to the objects, so the returned address stays valid when later
// additions make the vector grow; Clear ends it.
TMavaTankExternal* TMavaTankList::AddExternalTank() {
  FExternal.push_back(std::make_unique<TMavaTankExternal>(Owner));
  return FExternal.back().get();
}

TMavaCrossfloodingDevice* TMavaTankList::GetCrossfloodingDevice(std::int32_t Index) const {
  return static_cast<TMavaCrossfloodingDevice*>(FDevices.Items(Index));
}

// The device is released into FDevices, which from then on owns it through DestroyObjects in
// Clear.
TMavaCrossfloodingDevice* TMavaTankList::AddCrossfloodingDevice() {
  TMavaCrossfloodingDevice* d = TTavrenBase::Create<TMavaCrossfloodingDevice>(Owner).release();
  FDevices.Add(d);
  return d;
}

TMavaAntiHeelingTankPair* TMavaTankList::GetAntiHeelingPair(std::int32_t Index) const {
  return Index >= 0 && Index < AntiHeelingPairCount() ? FPairs[static_cast<std::size_t>(Index)].get() : nullptr;
}

TMavaAntiHeelingTankPair* TMavaTankList::AddAntiHeelingPair() {
  FPairs.push_back(std::make_unique<TMavaAntiHeelingTankPair>(this));
  return FPairs.back().get();
}

// Clears what this list's devices, pairs and selection keep of the tank. It neither takes the tank
// out of FTanks nor destroys it, and a pair stays in place with an empty side. It has to run
// before the tank is destroyed, or these pointers would dangle.
void TMavaTankList::ForgetTank(const TMavaTank* Tank) {
  for (TTavrenBase* d : FDevices) static_cast<TMavaCrossfloodingDevice*>(d)->ForgetTank(Tank);
  for (auto& p : FPairs) {
    if (p->Tank1 == Tank) p->Tank1 = nullptr;
    if (p->Tank2 == Tank) p->Tank2 = nullptr;
  }
  const std::int32_t i = FSelected.IndexOf(Tank);
  if (i >= 0) FSelected.Delete(i);
}

// --- the model's calls ------------------------------------------------------------------

void TMavaTankList::Reindex() {
  for (std::int32_t i = 0; i < FTanks.Count(); ++i) Tank(i)->ListIndex = i;
}

// Sets the built mark of every compartment and computes no geometry itself. With false, bodies are
// made anew where the code asks Built() and calls Rebuild, as CollectHopperTanks does.
void TMavaTankList::RebuildAll(bool Value) {
  if (Frozen) return;
  for (TTavrenBase* Item : FTanks)
    for (TMavaTankCompartment* c : TankOf(Item)->Compartments()) c->SetBuilt(Value);
}

// Puts the tanks of one weight group next to each other, in the order of the model's groups. Names
// are not sorted, so within a group the order stays as it was, and tanks without a group end up
// last.
void TMavaTankList::RegroupLegacyTanks() {
  std::vector<TMavaTank*> Tanks;
  Tanks.reserve(static_cast<std::size_t>(FTanks.Count()));
  for (TTavrenBase* Item : FTanks) Tanks.push_back(TankOf(Item));
  SortTanks(Tanks, true, false);
  // This empties the list without destroying the tanks; the local vector holds them until they are
  // added again. The places have changed by then, hence the Reindex at the end.
  FTanks.Clear();
  for (TMavaTank* t : Tanks) FTanks.Add(t);
  Reindex();
}

void TMavaTankList::RemoveLayerReferences(const TMavaSubdivisionLayer* Layer) {
  Arrangement.RemoveLayerReferences(Layer);
  bool Removed = false;
  for (TTavrenBase* Item : FTanks) {
    TMavaTank* t = TankOf(Item);
    for (TMavaTankCompartment* c : t->Compartments()) {
      const std::int32_t i = c->IndexOfLayer(Layer);
      if (i < 0) continue;
      c->Layers.Delete(i);
      Removed = true;
      // A compartment that uses all layers did not depend on its own list, so its body still
      // holds. This has to be asked before the flag is switched on below, or a compartment losing
      // its last layer would keep its old body.
      if (!c->UseAllLayers) {
        c->SetBuilt(false);
        t->Invalidate();
      }
      // Without a layer left the compartment cuts every hull layer.
      if (c->LayerCount() == 0) c->UseAllLayers = true;
    }
  }
  // The model is marked as modified only if a compartment really lost the layer and the mark is
  // not set yet.
  if (Removed && Owner && !Owner->GetFileChanged()) Owner->SetFileChanged(true);
}

// Extends Min and Max by the visible tanks. The caller has to supply starting values, because a
// frozen list or one without visible tanks leaves them as they are.
void TMavaTankList::TanksExtents(T3DCoordinate& Min, T3DCoordinate& Max) {
  if (Frozen) return;
  for (TTavrenBase* Item : FTanks)
    if (TankOf(Item)->IsVisible()) Item->Extents(Min, Max);
}

// Unlike TanksExtents, this looks at neither Frozen nor visibility: the non-buoyant tanks count
// even when hidden, and with IncludeAll the unused ones too.
void TMavaTankList::CollectedTanksExtents(bool IncludeAll, T3DCoordinate& Min, T3DCoordinate& Max) {
  for (TMavaTank* t : CollectNonBuoyantTanks(IncludeAll)) t->Extents(Min, Max);
}

void TMavaTankList::DrawCollectedTanks(bool IncludeAll, IMavaOpenGLViewport& Viewport) {
  for (TMavaTank* t : CollectNonBuoyantTanks(IncludeAll)) t->DrawGL(Viewport, false, false);
}

std::vector<std::string> TMavaTankList::CollectTankNames(bool IncludeAll) {
  std::vector<std::string> Names;
  for (TMavaTank* t : CollectNonBuoyantTanks(IncludeAll)) Names.push_back(t->GetDisplayName());
  return Names;
}

// Sorts the visible tanks by the distance from their centre of gravity to the eye, farthest first:
// distances 5, 12 and 8 are drawn as 12, 8, 5. Tanks equally far away keep their list order, so
// they do not swap places between frames.
std::vector<TMavaTank*> TMavaTankList::DrawingOrder(const T3DCoordinate& Eye) const {
  std::vector<std::pair<double, TMavaTank*>> Order;
  for (TTavrenBase* Item : FTanks)
    if (TMavaTank* t = TankOf(Item); t->IsVisible()) Order.emplace_back(Distance3D(t->GetCenterOfGravity(), Eye), t);
  std::stable_sort(Order.begin(), Order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<TMavaTank*> Result;
  Result.reserve(Order.size());
  for (auto& [Distance, t] : Order) Result.push_back(t);
  return Result;
}

void TMavaTankList::Draw(IMavaOpenGLViewport& Viewport) {
  if (!ShowTanks() || Frozen) return;
  // The devices that link a shown tank (or miss one) first; the tanks
  // follow from the farthest to the nearest, so that transparent bodies
  // blend over those behind them.
  for (TTavrenBase* d : FDevices)
    if (static_cast<TMavaCrossfloodingDevice*>(d)->IsVisible()) d->Draw(Viewport);
  // Each tank draws its own name and sounding pipes by the list's display
  // flags, so nothing more is drawn here.
  for (TMavaTank* t : DrawingOrder(Viewport.EyePosition())) t->DrawGL(Viewport, false, false);
}

// --- lists of tanks ---------------------------------------------------------------------

std::vector<TMavaTank*> TMavaTankList::CollectNonBuoyantTanks(bool IncludeUnused) const {
  std::vector<TMavaTank*> Result;
  for (TTavrenBase* Item : FTanks)
    if (TMavaTank* t = TankOf(Item); t->NonBuoyant && (t->Used || IncludeUnused)) Result.push_back(t);
  return Result;
}

std::vector<TMavaTank*> TMavaTankList::CollectUsedTanks(bool IncludeNonBuoyant) const {
  std::vector<TMavaTank*> Result;
  for (TTavrenBase* Item : FTanks)
    if (TMavaTank* t = TankOf(Item); t->Used && (!t->NonBuoyant || IncludeNonBuoyant)) Result.push_back(t);
  return Result;
}

std::vector<TMavaTank*> TMavaTankList::CollectHopperTanks() const {
  std::vector<TMavaTank*> Result;
  for (TTavrenBase* Item : FTanks) {
    TMavaTank* t = TankOf(Item);
    const TMavaWeightGroup* g = t->GetWeightGroup();
    // HasOverflows is asked last, after the cheap tests and the null check on the group, which may
    // be missing.
    if (!t->Used || !g || !g->HopperFlag || !t->HasOverflows()) continue;
    // The callers get tanks whose compartments have been built, so this const query can start a
    // costly rebuild the first time.
    for (TMavaTankCompartment* c : t->Compartments())
      if (!c->Built()) c->Rebuild();
    Result.push_back(t);
  }
  return Result;
}

// --- checks ---------------------------------------------------------------------------

bool TMavaTankList::CheckTanks(const std::vector<TMavaTank*>* Tanks) {
  // A null pointer stands for all used tanks, non-buoyant ones included, while an empty vector
  // checks nothing and passes.
  const std::vector<TMavaTank*> All = Tanks ? *Tanks : CollectUsedTanks(true);
  std::string Names;
  for (TMavaTank* t : All) {
    if (!t || !t->HasInvalidCompartment()) continue;
    Names += "\n" + t->GetDisplayName();
    // Boundary values that did not evaluate are told here, once, rather
    // than each time the planes are computed.
    for (TMavaTankCompartment* c : t->Compartments())
      if (auto* box = dynamic_cast<TMavaTankBoxCompartment*>(c))
        for (const std::string& e : box->BoundaryErrors) Names += "\n    " + e;
  }
  if (Names.empty()) return true;
  // One message names all faulty tanks. Each name brings its own leading line break, so the first
  // one starts on a new line below the heading.
  MessageDlg(Translate("The following tanks contain errors") + ":" + Names, mtWarning, mbOK);
  return false;
}

bool TMavaTankList::CheckNonBuoyantTanks() {
  const std::vector<TMavaTank*> Tanks = CollectNonBuoyantTanks(false);
  return CheckTanks(&Tanks);
}

double TMavaTankList::GeometryTolerance() const {
  // The tolerance grows with the hull: extents of 50 by 10 by 2 give a volume of 1000, whose cube
  // root 10 makes 0.005. Under a volume of 8 the result would fall below 0.001, which is the
  // floor.
  double Result = 0.001;
  if (!Owner || !Owner->Surface) return Result;
  T3DCoordinate Min{1e30, 1e30, 1e30}, Max{-1e30, -1e30, -1e30};
  // The whole hull, both sides, whatever the views show.
  TMavaSubdivisionSurface& S = *Owner->Surface;
  // The display setting is borrowed for the measurement and put back right after it, so the views
  // stay as the user set them.
  const bool BothSides = S.ShowBothSides;
  S.ShowBothSides = true;
  S.Extents(Min, Max);
  S.ShowBothSides = BothSides;
  // The box starts inside out, from 1e30 to -1e30. If it still is, the surface added no points and
  // there is no size to scale by.
  if (Max.X < Min.X || Max.Y < Min.Y || Max.Z < Min.Z) return Result;
  const double Volume = (Max.X - Min.X) * (Max.Y - Min.Y) * (Max.Z - Min.Z);
  if (Volume > 0.001) Result = 0.0005 * std::cbrt(Volume);
  return std::max(Result, 0.001);
}

// --- maintenance --------------------------------------------------------------------------

void TMavaTankList::DeleteTanksOfGroup(const TMavaWeightGroup* Group) {
  // Without this test a null group would match the tanks that have no group, and they would all be
  // deleted.
  if (!Group) return;
  // Runs backwards, so that a tank leaving the list while it is deleted does not shift the ones
  // still to be visited.
  for (std::int32_t i = FTanks.Count() - 1; i >= 0; --i)
    if (TMavaTank* t = Tank(i); t && t->GetWeightGroup() == Group) t->Delete();
}

// Looks among the used tanks only. A null Group is allowed here and collects those that belong to
// no group.
std::vector<TMavaTank*> TMavaTankList::CollectTanksOfGroup(const TMavaWeightGroup* Group,
                                                           bool IncludeNonBuoyant) const {
  std::vector<TMavaTank*> Result;
  for (TMavaTank* t : CollectUsedTanks(IncludeNonBuoyant))
    if (t->GetWeightGroup() == Group) Result.push_back(t);
  return Result;
}

// Sorts in place. Without ByGroup the whole list is sorted, by display name or by name text as
// ByName says; with ByGroup the groups come in model order and ByName decides whether each is
// sorted by display name.
void TMavaTankList::SortTanks(std::vector<TMavaTank*>& Tanks, bool ByGroup, bool ByName) {
  auto Key = [ByName](TMavaTank* t) { return UpperCase(ByName ? t->GetDisplayName() : t->GetNameText()); };
  auto Sort = [&](std::vector<TMavaTank*>& List) {
    // The keys are made once per tank, since building and upper-casing a name inside the
    // comparison would repeat it for every pair compared.
    std::vector<std::pair<std::string, TMavaTank*>> Keyed;
    Keyed.reserve(List.size());
    for (TMavaTank* t : List) Keyed.emplace_back(Key(t), t);
    // Equal keys keep their order: an exchange sort would not.
    std::stable_sort(Keyed.begin(), Keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < List.size(); ++i) List[i] = Keyed[i].second;
  };
  if (!ByGroup) {
    Sort(Tanks);
    return;
  }
  // One pass files every tank under its group's place in the model.
  const std::int32_t Groups = Owner ? Owner->NumberOfWeightGroups() : 0;
  // One run for each group and one more at the end for tanks without a usable group. With two
  // groups, tanks a (group 1), b (none), c (group 0) and d (group 1) fill the runs c / a, d / b
  // and come out as c, a, d, b.
  std::vector<std::vector<TMavaTank*>> Runs(static_cast<std::size_t>(Groups) + 1);
  for (TMavaTank* t : Tanks) {
    const TMavaWeightGroup* g = t->GetWeightGroup();
    std::int32_t i = g ? const_cast<TMavaWeightGroup*>(g)->GetIndex() : -1;
    if (i < 0 || i >= Groups) i = Groups;  // no group of this model: after the groups' runs
    Runs[static_cast<std::size_t>(i)].push_back(t);
  }
  Tanks.clear();
  for (std::size_t r = 0; r < Runs.size(); ++r) {
    // The last run, the tanks without a group of this model, keeps its incoming order even when
    // names are sorted.
    if (ByName && r + 1 < Runs.size()) Sort(Runs[r]);
    Tanks.insert(Tanks.end(), Runs[r].begin(), Runs[r].end());
  }
}

// --- reports ----------------------------------------------------------------------------

void TMavaTankList::ReportDisplacementLosses(TReportLines& Lines) {
  ::ReportDisplacementLosses(CollectTankNames(false), Lines);
}

// Goes through the model's weight groups, so the rows stand in group order and a used tank without
// a group gets no row.
void TMavaTankList::DistanceBelowWaterlineTable(const TMavaPolyMesh& Waterline, TReportLines& Lines) {
  const TMavaWaterlineFaces Faces(Waterline);
  const TMavaProjectDimensions* Length = Owner && Owner->ProjectUnits ? Owner->ProjectUnits->Dimensions() : nullptr;
  TReportRows Head, Body, Foot;
  AddReportLine(AddTableRow({HTMLText(Translate("Tank")), HTMLText(Translate("Distance below wl"))}, {1, 1},
                            {"left", "right"}),
                Head);
  AddReportLine(AddTableRowWithClass({"", Length ? HTMLText(Length->GetUnitName()) : std::string()}, {1, 1},
                                     {"left", "right"}, "OV_Table_Units"),
                Head);
  const std::int32_t Groups = Owner ? Owner->NumberOfWeightGroups() : 0;
  for (std::int32_t g = 0; g < Groups; ++g)
    for (TMavaTank* t : CollectTanksOfGroup(Owner->WeightGroup(g), true)) {
      const double Distance = TankDistanceBelowWaterline(*t, Faces);
      // A negative distance means below the waterline and is shown with its sign turned: -1.25
      // appears as 1.25. Values from -1e-6 upwards count as above, so rounding at the surface
      // gives no tiny depth.
      const std::string Cell = Distance >= -1e-6 ? HTMLText(Translate("Above wl"))
                               : Length          ? Length->FormatValue(-Distance)
                                                 : FloatToStrFixed(-Distance, 15, 3);
      AddReportLine(AddTableRow({HTMLText(t->GetDisplayName()), Cell}, {1, 1}, {"left", "right"}), Body);
    }
  Lines.Add("<center>");
  AddTable(Lines, "60%", Head, Body, Foot, "", "");
  Lines.Add("</center>");
}

void TMavaTankList::DistanceBelowWaterlineReport(const TMavaPolyMesh& Waterline) {
  TReportLines Lines;
  TReportPictures Pictures;
  DistanceBelowWaterlineTable(Waterline, Lines);
  if (Owner && Owner->Edit) Owner->Edit->ShowReport(Lines, "", Pictures);
}

void TMavaTankList::CrossfloodingReport() {
  // With no devices no report window is opened at all.
  if (CrossfloodingDeviceCount() == 0) return;
  TReportLines Lines;
  TReportPictures Pictures;
  Lines.Add(HTMLHeader(HTMLText(Translate("Cross flooding devices")), 1));
  for (TTavrenBase* d : FDevices) static_cast<TMavaCrossfloodingDevice*>(d)->Report(Lines, 2, &Pictures);
  if (Owner && Owner->Edit) Owner->Edit->ShowReport(Lines, Translate("Cross flooding angle and equalisation time"), Pictures);
}

void TMavaTankList::SoundingTablesReport(const std::vector<TMavaTank*>& Tanks, TReportLines& Lines,
                                         const std::string& Title) {
  (void)Tanks;
  (void)Lines;
  (void)Title;
}

// --- display flags ----------------------------------------------------------------------

void TMavaTankList::SetDisplayFlag(int Flag, bool Value, bool Shown) {
  // Setting a flag to the value it has does nothing, so it neither redraws nor marks the model as
  // modified.
  if (Display[Flag] == Value) return;
  Display[Flag] = Value;
  // Flag 0 shows the tanks; once they are hidden the selection is dropped, so that no invisible
  // tank stays selected.
  if (Flag == 0 && !Value) ClearSelection();
  if (!Owner) return;
  // Shown tells whether the change can be seen now. The flag is saved with the model, so the model
  // counts as modified either way.
  if (Shown) Owner->Redraw();
  Owner->SetFileChanged(true);
}

void TMavaTankList::SetShowTanks(bool Value) { SetDisplayFlag(0, Value, TankCount() > 0); }
void TMavaTankList::SetShowSoundingPipes(bool Value) { SetDisplayFlag(1, Value, TankCount() > 0); }
void TMavaTankList::SetShowTransparent(bool Value) { SetDisplayFlag(2, Value, TankCount() > 0); }
void TMavaTankList::SetShowTankNames(bool Value) { SetDisplayFlag(3, Value, TankCount() > 0); }
void TMavaTankList::SetShowSkeleton(bool Value) {
  // What this flag shows is the skeleton, so the redraw depends on its planes and not on the
  // number of tanks.
  SetDisplayFlag(5, Value, Owner && Owner->Skeleton && Owner->Skeleton->PlaneCount() > 0);
}

// --- the section of the model file ------------------------------------------------------

void TMavaTankList::SaveLegacyTankConnections(TMavaFileBuffer& B) {
  // The points are gathered first because their count goes ahead of them in the file; those
  // lacking either compartment are left out of it.
  std::vector<TMavaCriticalPoint*> Points;
  if (Owner && Owner->CriticalPoints)
    for (TMavaCriticalPoint* P : Owner->CriticalPoints->CollectTypes(1u << CtTankConnectionUnprotected, false))
      if (P->Compartment1() && P->Compartment2()) Points.push_back(P);
  B.AddInteger(static_cast<std::int32_t>(Points.size()));
  for (TMavaCriticalPoint* P : Points) {
    B.AddInteger(IndexOfTank(P->Compartment1()));
    B.AddInteger(IndexOfTank(P->Compartment2()));
    // The loader reads this number and ignores it; the 1 after it is the number of locations that
    // follow, as each point is written as a record of its own.
    B.AddInteger(0);
    B.AddInteger(1);
    B.AddCoordinate(P->Location);
  }
}

void TMavaTankList::LoadLegacyTankConnections(TMavaFileBuffer& B) {
  std::int32_t n = 0;
  B.LoadInteger(n);
  if (!B.CheckCount(n, 4)) return;
  const std::int64_t CoordinateSize = 3 * FloatSize(B);
  for (std::int32_t i = 0; i < n && !B.ReadError; ++i) {
    std::int32_t First = -1, Second = -1, Ignored = 0, m = 0;
    B.LoadInteger(First);
    if (First == -1) continue;
    B.LoadInteger(Second);
    B.LoadInteger(Ignored);
    B.LoadInteger(m);
    // The count comes from the file and is checked against the bytes its points need before the
    // loop trusts it, 24 for each in double precision.
    if (!B.CheckCount(m, CoordinateSize)) return;
    for (std::int32_t j = 0; j < m && !B.ReadError; ++j) {
      T3DCoordinate P;
      B.LoadCoordinate(P);
      // Tested after the coordinate has been read: without a list of critical points the data
      // still has to be consumed, or what follows would be read from the wrong place.
      if (!Owner || !Owner->CriticalPoints) continue;
      TMavaCriticalPoint* Point = Owner->CriticalPoints->Add(CtTankConnectionUnprotected);
      Point->SetCompartment1(Tank(First));
      // An index of -1 stands for a connection with a single tank, so the second side stays empty.
      Point->SetCompartment2(Second == -1 ? nullptr : Tank(Second));
      Point->Symmetric = false;
      Point->Location = P;
    }
  }
}

void TMavaTankList::SaveBinary(TMavaFileBuffer& B) {
  // Tanks are referred to by index in what follows, and SaveTankRefs writes ListIndex unchecked,
  // so the indexes have to match the list before anything is written.
  Reindex();
  const std::uint16_t v = B.Version;
  for (int i = 0; i < 4; ++i) B.AddBoolean(Display[i]);
  // Later versions added flags behind the first four. Each gate here needs its twin at the same
  // place in LoadBinary, since the file holds no marks to find the next field by.
  if (v >= Fv620) {
    B.AddBoolean(Display[4]);
    B.AddBoolean(Display[5]);
  }
  if (v >= Fv719) B.AddBoolean(Display[6]);
  if (v >= Fv935) B.AddBoolean(Display[7]);
  if (v >= Fv1412) B.AddBoolean(Display[8]);
  // The groups of that era: the model's groups are not written here.
  if (v <= Fv313) B.AddInteger(0);
  if (v >= Fv333) {
    B.AddInteger(ExternalTankCount());
    for (auto& e : FExternal) e->SaveBinary(B);
  }
  B.AddInteger(TankCount());
  for (TTavrenBase* Item : FTanks) Item->SaveBinary(B);
  // In versions before Fv321 the section ends with the tanks.
  if (v < Fv321) return;
  if (v <= Fv325) SaveLegacyTankConnections(B);
  Arrangement.SaveBinary(B);
  auto IndexOfDeviceTank = [this](const TMavaTank* t) { return IndexOf(t); };
  // Devices and pairs come after the tanks, because on loading their indexes are looked up in the
  // finished tank list.
  if (v >= Fv618) {
    B.AddInteger(CrossfloodingDeviceCount());
    for (TTavrenBase* d : FDevices) static_cast<TMavaCrossfloodingDevice*>(d)->SaveBinary(B, IndexOfDeviceTank);
  }
  if (v >= Fv706) {
    B.AddInteger(AntiHeelingPairCount());
    for (auto& p : FPairs) p->SaveBinary(B);
  }
  if (v >= Fv802) B.AddBoolean(PermeabilityInFSM);
}

void TMavaTankList::LoadBinary(TMavaFileBuffer& B) {
  // Loading replaces the contents: tanks, devices and pairs from before are destroyed first.
  Clear();
  const std::uint16_t v = B.Version;
  for (int i = 0; i < 4; ++i) B.LoadBoolean(Display[i]);
  if (v >= Fv620) {
    B.LoadBoolean(Display[4]);
    B.LoadBoolean(Display[5]);
  }
  if (v >= Fv719) B.LoadBoolean(Display[6]);
  if (v >= Fv935) B.LoadBoolean(Display[7]);
  if (v >= Fv1412) B.LoadBoolean(Display[8]);

  // Up to version 27 the groups lived here, each with its tanks' density.
  std::vector<double> Densities;
  std::int32_t FirstEraGroup = 0;
  if (v <= Fv313) {
    std::int32_t n = 0;
    B.LoadInteger(n);
    // The smallest group record is a string length, a colour, one byte for the flag and a float:
    // 17 bytes in double precision.
    if (!B.CheckCount(n, 4 + 4 + 1 + FloatSize(B))) return;
    // The model may hold groups already, so the place of the first one added here is kept to match
    // Densities with them later.
    FirstEraGroup = Owner ? Owner->NumberOfWeightGroups() : 0;
    for (std::int32_t i = 0; i < n && !B.ReadError; ++i) {
      std::string Description;
      std::int32_t Colour = 0;
      bool Ignored = false;
      double Density = 0.0;
      B.LoadString(Description);
      B.LoadInteger(Colour);
      B.LoadBoolean(Ignored);
      B.LoadFloat(Density);
      // The fields are read before this test, so the position in the file is right even when no
      // model takes the group.
      if (!Owner) continue;
      TMavaWeightGroup* Group = TTavrenBase::Create<TMavaWeightGroup>(Owner).release();
      Owner->WeightGroups.Add(Group);
      Group->SetDescription(Description);
      Group->Color = static_cast<TColor>(Colour);
      Densities.push_back(Density);
    }
  }
  if (B.ReadError) return;
  if (v >= Fv333) {
    std::int32_t n = 0;
    B.LoadInteger(n);
    if (!B.CheckCount(n, MinExternalTankRecord)) return;
    for (std::int32_t i = 0; i < n && !B.ReadError; ++i) AddExternalTank()->LoadBinary(B);
  }
  if (B.ReadError) return;
  std::int32_t n = 0;
  B.LoadInteger(n);
  if (!B.CheckCount(n, MinTankRecord)) return;
  // Made when the first tank without a group turns up and shared by the later ones, so a file
  // whose tanks all have groups gets no extra group.
  TMavaWeightGroup* Miscellaneous = nullptr;
  for (std::int32_t i = 0; i < n && !B.ReadError; ++i) {
    TMavaTank* t = AddTank(TTavrenBase::Create<TMavaTank>(Owner));
    t->LoadBinary(B);
    // The rest of the loop concerns the oldest files alone, where the density belonged to the
    // group and a tank could lack one.
    if (B.ReadError || v > Fv313 || !Owner) continue;
    if (TMavaWeightGroup* g = t->GetWeightGroup()) {
      // With three groups in the model beforehand, a tank in group 4 has place 1 and takes the
      // second density read. Groups that were there before give a negative place and leave the
      // tank's own density alone.
      const std::int32_t Place = g->GetIndex() - FirstEraGroup;
      if (Place >= 0 && Place < static_cast<std::int32_t>(Densities.size()))
        t->Density = Densities[static_cast<std::size_t>(Place)];
    } else {
      if (!Miscellaneous) {
        Miscellaneous = TTavrenBase::Create<TMavaWeightGroup>(Owner).release();
        Owner->WeightGroups.Add(Miscellaneous);
        Miscellaneous->SetDescription(Translate("Miscellaneous tanks"));
      }
      t->SetWeightGroup(Miscellaneous);
    }
  }
  if (B.ReadError || v < Fv321) return;
  // The connections name their tanks by index, so they can be read only once all tanks are in the
  // list.
  if (v <= Fv325) LoadLegacyTankConnections(B);
  if (B.ReadError) return;
  Arrangement.LoadBinary(B);
  if (B.ReadError) return;
  auto TankAt = [this](std::int32_t Index) { return Tank(Index); };
  if (v >= Fv618) {
    std::int32_t m = 0;
    B.LoadInteger(m);
    if (!B.CheckCount(m, MinDeviceRecord)) return;
    for (std::int32_t i = 0; i < m && !B.ReadError; ++i) AddCrossfloodingDevice()->LoadBinary(B, TankAt);
  }
  if (B.ReadError) return;
  if (v >= Fv706) {
    std::int32_t m = 0;
    B.LoadInteger(m);
    if (!B.CheckCount(m, MinPairRecord)) return;
    // Captures nothing and gets the list through Context, which it casts unchecked; the pointer
    // passed has to be the list itself.
    auto Lookup = [](void* Context, std::int32_t Index) -> TMavaTank* {
      return static_cast<TMavaTankList*>(Context)->Tank(Index);
    };
    for (std::int32_t i = 0; i < m && !B.ReadError; ++i) AddAntiHeelingPair()->LoadBinary(B, Lookup);
  }
  if (v >= Fv802) B.LoadBoolean(PermeabilityInFSM);
}

// --- tank-reference arrays --------------------------------------------------------------

void SaveTankRefs(const std::vector<TMavaTank*>& Tanks, TMavaFileBuffer& B, bool Compact) {
  if (Compact) {
    // The count is stored as an unsigned 16-bit number, so references past 65535 are left out. A
    // count of 40000 goes out as -25536 and LoadTankRefs turns it back by the same cast.
    const std::size_t n = std::min<std::size_t>(Tanks.size(), 0xFFFF);
    B.AddSmallInt(static_cast<std::int16_t>(static_cast<std::uint16_t>(n)));
    for (std::size_t i = 0; i < n; ++i)
      B.AddSmallInt(static_cast<std::int16_t>(Tanks[i] && Tanks[i]->ListIndex <= 0x7FFF ? Tanks[i]->ListIndex : -1));
    return;
  }
  B.AddInteger(static_cast<std::int32_t>(Tanks.size()));
  for (TMavaTank* t : Tanks) B.AddInteger(t ? t->ListIndex : -1);
}

// Has to be called with the same Compact as the saving side, and after the tanks are loaded,
// because each index is resolved at once.
void LoadTankRefs(std::vector<TMavaTank*>& Tanks, TMavaFileBuffer& B, bool Compact, const TTavren& Model) {
  Tanks.clear();
  const TMavaTankList* List = TankListOf(&Model);
  std::int32_t n = 0;
  if (Compact) {
    std::int16_t w = 0;
    B.LoadSmallInt(w);
    n = static_cast<std::uint16_t>(w);
  } else {
    B.LoadInteger(n);
  }
  if (!B.CheckCount(n, Compact ? 2 : 4)) return;
  for (std::int32_t i = 0; i < n && !B.ReadError; ++i) {
    std::int32_t Index = -1;
    if (Compact) {
      std::int16_t s = -1;
      B.LoadSmallInt(s);
      Index = s;
    } else {
      B.LoadInteger(Index);
    }
    // References that lead to no tank are dropped rather than kept as null, so the array can be
    // shorter than the count read and its places can differ from the saved ones.
    if (TMavaTank* t = List ? List->Tank(Index) : nullptr) Tanks.push_back(t);
  }
}

// Removes the first occurrence only and closes the gap. Index receives its former place: taking B
// out of A, B, C gives 1; a tank that is not there gives -1 and leaves the array unchanged.
bool RemoveFromArray(std::vector<TMavaTank*>& Tanks, const TMavaTank* Tank, std::int32_t& Index) {
  const auto it = std::find(Tanks.begin(), Tanks.end(), Tank);
  if (it == Tanks.end()) {
    Index = -1;
    return false;
  }
  Index = static_cast<std::int32_t>(it - Tanks.begin());
  Tanks.erase(it);
  return true;
}

bool RemoveFromArrayNoIndex(std::vector<TMavaTank*>& Tanks, const TMavaTank* Tank) {
  std::int32_t Index = -1;
  return RemoveFromArray(Tanks, Tank, Index);
}
