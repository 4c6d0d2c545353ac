/*
 * Holds the data of deck cranes, keeps their settings within limits, and copies, scales, reads and
 * writes them. The base class deals with what cranes and A-frames share, and TMavaLoadCrane adds
 * pedestal, boom, jib and stowage around calls to it. A list creates an object with defaults, lets
 * it read its record and owns it until it is extracted. Records have no field tags, so each
 * LoadBinary must follow its SaveBinary field by field, with the same version tests. The mesh is
 * derived data: Rebuild has to run after the fields it is built from have changed.
 */
#include "loading/MavaCrane.h"

#include <algorithm>
#include <cmath>

#include "foundation/MavaBaseUnitColors.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaPolyMesh.h"
#include "loading/MavaAFrame.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"

namespace {

// Where the base record and the crane record gained or lost a field.
constexpr std::uint16_t CraneListVersion = Fv334;          // 39: cranes in the load-case section
constexpr std::uint16_t CraneBoomRangeVersion = Fv347;     // 52: the record goes on past the boom
constexpr std::uint16_t CraneLuffRangeVersion = Fv374;     // 79: boom centre as a point, luff range
constexpr std::uint16_t CraneSheaveVersion = Fv381;        // 86
constexpr std::uint16_t AFrameListVersion = Fv401;         // 91: A-frames; AuxValue1 in the base record
constexpr std::uint16_t CraneWeightsVersion = Fv446;       // 136
constexpr std::uint16_t CraneSheaveHeightVersion = Fv456;  // 146
constexpr std::uint16_t CraneCurveVersion = Fv700;         // 206
constexpr std::uint16_t CraneAuxFlagVersion = Fv704;       // 210
constexpr std::uint16_t CraneOwnWeightVersion = Fv717;     // 223
constexpr std::uint16_t CraneWaistVersion = Fv720;         // 226
constexpr std::uint16_t CraneAuxValue2Version = Fv808;     // 238
constexpr std::uint16_t CraneRadiusOffsetVersion = Fv911;  // 251
constexpr std::uint16_t CraneKnuckleVersion = Fv1023;      // 277: jib range stored inverted in 277 only
constexpr std::uint16_t CraneJibRangeVersion = Fv1024;     // 278
constexpr std::uint16_t CraneJibWeightVersion = Fv1030;    // 279
constexpr std::uint16_t CraneAuxCraneVersion = Fv1212;     // 301
constexpr std::uint16_t CranePositionsVersion = Fv1220;    // 302
constexpr std::uint16_t CraneAuxValue3Version = Fv1513;    // 343
constexpr std::uint16_t CraneCurveListVersion = Fv1543;    // 357
// Versions 52 to 78 hold the stowage angles only at the early place, 79 to 358 at both places, and
// 359 and later only at the later one.
constexpr std::uint16_t CraneStowageTwiceUntil = Fv1544;   // 358: last version with the early stowage copy
constexpr std::uint16_t CraneStowageListVersion = Fv1545;  // 359
constexpr std::uint16_t CraneFlyJibsVersion = Fv1613;      // 363
constexpr std::uint16_t CraneWeightNameVersion = Fv1614;   // 364
constexpr std::uint16_t CraneExtraWeightsVersion = Fv1630; // 372
// Ties the names to the numbers found in files. If an Fv constant were renumbered, the build would
// stop here instead of the records being read with a shifted layout.
static_assert(CraneListVersion == 39 && CraneBoomRangeVersion == 52 && CraneLuffRangeVersion == 79 &&
              CraneSheaveVersion == 86 && AFrameListVersion == 91 && CraneWeightsVersion == 136 &&
              CraneSheaveHeightVersion == 146 && CraneCurveVersion == 206 && CraneAuxFlagVersion == 210 &&
              CraneOwnWeightVersion == 223 && CraneWaistVersion == 226 && CraneAuxValue2Version == 238 &&
              CraneRadiusOffsetVersion == 251 && CraneKnuckleVersion == 277 && CraneJibRangeVersion == 278 &&
              CraneJibWeightVersion == 279 && CraneAuxCraneVersion == 301 && CranePositionsVersion == 302 &&
              CraneAuxValue3Version == 343 && CraneCurveListVersion == 357 && CraneStowageTwiceUntil == 358 &&
              CraneStowageListVersion == 359 && CraneFlyJibsVersion == 363 && CraneWeightNameVersion == 364 &&
              CraneExtraWeightsVersion == 372);

// The fewest bytes a record can take, so that a count read from a file is
// checked against what is left before anything is made for it.
std::int64_t FloatSize(const TMavaFileBuffer& B) { return B.SinglePrecision ? 4 : 8; }
// An empty name takes 4 bytes for its length, then come four floats and one flag byte: 37 bytes in
// double precision, 21 in single, and 4 fewer before version 364.
std::int64_t CraneWeightSize(const TMavaFileBuffer& B) {
  return (B.Version >= CraneWeightNameVersion ? 4 : 0) + 4 * FloatSize(B) + 1;
}

// Replaces the list's contents; it stays empty when the count is zero or fails the check.
void LoadCraneWeights(TMavaFileBuffer& Source, std::vector<TMavaCraneWeight>& Weights) {
  Weights.clear();
  std::int32_t n = 0;
  Source.LoadInteger(n);
  // A negative count is a damaged file, as in every other list (CheckCount).
  if (!Source.CheckCount(n, CraneWeightSize(Source)) || n == 0) return;
  // Memory is taken only after the count has been checked against what is left in the buffer.
  Weights.resize(static_cast<std::size_t>(n));
  for (TMavaCraneWeight& w : Weights) w.LoadBinary(Source, Source.Version);
}

// The count comes first and the records follow in list order, as LoadCraneWeights expects them.
void SaveCraneWeights(TMavaFileBuffer& Destination, const std::vector<TMavaCraneWeight>& Weights) {
  Destination.AddInteger(static_cast<std::int32_t>(Weights.size()));
  for (const TMavaCraneWeight& w : Weights) w.SaveBinary(Destination, Destination.Version);
}

void Scale3(T3DCoordinate& P, double F) {
  P.X *= F;
  P.Y *= F;
  P.Z *= F;
}

}  // namespace

// --- TMavaLoadCraneBase ---------------------------------------------------------

TMavaLoadCraneBase::TMavaLoadCraneBase(IMavaCraneOwner* AOwner) : Mesh(TMavaPolyMesh::Create()), FOwner(AOwner) {}

TMavaLoadCraneBase::~TMavaLoadCraneBase() = default;

// Null for a crane without an owner; the callers here treat that as a metric project with no file
// to mark.
TTavren* TMavaLoadCraneBase::Model() const { return FOwner ? FOwner->CraneModel() : nullptr; }

// Turns the defaults, which are given in metres, into project units. Without a model or settings,
// or in unit system 0, the value passes through unchanged.
double TMavaLoadCraneBase::MetricLength(double Metres) const {
  const TTavren* m = Model();
  if (!m || !m->ProjectSettings || m->ProjectSettings->UnitSystem == 0) return Metres;
  return TMavaProjectUnits::ConvertLength(Metres, 0, m->ProjectSettings->UnitSystem);
}

void TMavaLoadCraneBase::MarkModified() const {
  TTavren* m = Model();
  // The flag is set only when it is still clear, so a run of changes calls SetFileChanged once.
  if (m && !m->GetFileChanged()) m->SetFileChanged(true);
}

T3DCoordinate TMavaLoadCraneBase::CurrentPosition() const {
  // An index outside the list gives the zero point, which SaveBinary would then write for versions
  // before 302.
  if (PositionIndex < 0 || PositionIndex >= PositionCount()) return {};
  return Positions[static_cast<std::size_t>(PositionIndex)].Point;
}

// The point must be stored before Rebuild, which throws away the mesh made for the old place. The
// owner is then told to reset the items that belong to this crane.
void TMavaLoadCraneBase::SetPositionPoint(const T3DCoordinate& P) {
  if (PositionIndex < 0 || PositionIndex >= PositionCount()) return;
  Positions[static_cast<std::size_t>(PositionIndex)].Point = P;
  MarkModified();
  Rebuild();
  InvalidateItems();
}

// Choosing the position that is already current returns early as well, so it neither marks the
// file nor rebuilds the mesh.
void TMavaLoadCraneBase::SetPositionIndex(std::int32_t Index) {
  // Scripts can pass any number; an index that names no position would make
  // every later use of the current position read past the list.
  if (Index < 0 || Index >= PositionCount() || Index == PositionIndex) return;
  PositionIndex = Index;
  MarkModified();
  Rebuild();
}

// Takes the index literally: -1 finds nothing here, while GetSWLCurve reads it as the first curve.
TMavaSWLCurve* TMavaLoadCraneBase::SWLCurve(int Index) const {
  if (Index < 0 || Index >= SWLCurveCount()) return nullptr;
  return SWLCurves[static_cast<std::size_t>(Index)].get();
}

// -1 asks for the first curve; other numbers outside the list give null through SWLCurve.
TMavaSWLCurve* TMavaLoadCraneBase::GetSWLCurve(int Index) const {
  if (SWLCurves.empty()) return nullptr;
  return Index == -1 ? SWLCurves.front().get() : SWLCurve(Index);
}

void TMavaLoadCraneBase::GetSWLCurveName(int Index, std::string& Text) const {
  Text.clear();
  // The class name in the call switches off virtual dispatch. TMavaLoadCrane's version would
  // return the selected fly-jib's curve, whereas this text is to describe the crane's own curve. A
  // curve without a name takes the crane's name, and without a curve the text stays empty.
  if (const TMavaSWLCurve* c = TMavaLoadCraneBase::GetSWLCurve(Index)) Text = c->Name.empty() ? Name : c->Name;
}

// The new curve gets this crane as its owner. The returned pointer survives later additions, since
// the vector holds pointers to the curves, but not a clearing of SWLCurves.
TMavaSWLCurve* TMavaLoadCraneBase::AddSWLCurve() {
  SWLCurves.push_back(std::make_unique<TMavaSWLCurve>(this));
  return SWLCurves.back().get();
}

// Source must be another object: clearing the curves would otherwise empty the list about to be
// copied. The callers test for this.
void TMavaLoadCraneBase::AssignBase(const TMavaLoadCraneBase& Source) {
  Name = Source.Name;
  Color = Source.Color;
  Positions = Source.Positions;
  RadiusOffset = Source.RadiusOffset;
  AuxValue1 = Source.AuxValue1;
  AuxValue2 = Source.AuxValue2;
  HookDrop = Source.HookDrop;
  OwnWeightInLoadCases = Source.OwnWeightInLoadCases;
  AuxValue3 = Source.AuxValue3;
  AuxValue4 = Source.AuxValue4;
  ExtraWeights = Source.ExtraWeights;
  // A copy is to equal its source: curves, flag and the selected position too.
  AuxFlag = Source.AuxFlag;
  SWLCurves.clear();
  // Curves are made anew rather than moved or shared, so that each copy belongs to this crane.
  for (const auto& c : Source.SWLCurves) AddSWLCurve()->Assign(*c);
  // Keeps the index inside the copied list: index 5 with three positions becomes 2, and an empty
  // list gives 0.
  PositionIndex = std::clamp(Source.PositionIndex, 0, std::max(PositionCount() - 1, 0));
  // One position must exist at the least, as index 0 refers to it.
  if (Positions.empty()) Positions.emplace_back();
  // Virtual: for a TMavaLoadCrane this builds the solid as well, so its own fields have to be
  // copied before AssignBase is called.
  Rebuild();
}

void TMavaLoadCraneBase::Assign(const TMavaLoadCraneBase& Source) {
  if (&Source != this) AssignBase(Source);
}

// Only empties the derived data; TMavaLoadCrane fills the mesh again in its override.
void TMavaLoadCraneBase::Rebuild() {
  Mesh->Clear();
  MovingPoints.Clear();
}

void TMavaLoadCraneBase::Clear() {
  Name.clear();
  Mesh->Clear();
  MovingPoints.Clear();
  Color = RandomPastelColor();
  // Exactly one position is left. LoadBinary writes into it directly for versions before 302 and
  // keeps it when a newer record stores none.
  Positions.assign(1, TMavaCranePosition{});
  PositionIndex = 0;
  AuxFlag = false;
  RadiusOffset = 0.0;
  AuxValue1 = AuxValue2 = AuxValue3 = AuxValue4 = 0.0;
  // Two metres in project units. The value is not part of the saved record.
  HookDrop = MetricLength(2.0);
  OwnWeightInLoadCases = false;
  SWLCurves.clear();
  ExtraWeights.clear();
}

// The owner's items go first, while the crane still exists. The list lookup and the modified mark
// also work through this object, so they must come before Extract. Without a list the crane is not
// destroyed here, and whoever owns it keeps it.
void TMavaLoadCraneBase::Delete() {
  if (FOwner) FOwner->RemoveCraneItems(*this);
  TMavaLoadCraneList* list = GetOwnerList();
  MarkModified();
  if (list) {
    // The list hands the object over and it ends here; nothing of it is
    // touched afterwards.
    std::unique_ptr<TMavaLoadCraneBase> self = list->Extract(this);
    self.reset();
  }
}

// Does nothing for a crane without an owner.
void TMavaLoadCraneBase::InvalidateItems() {
  if (FOwner) FOwner->ResetCraneItems(*this);
}

// Expects a cleared object: Positions must hold one entry, and SWLCurves must be empty because the
// curves read are appended.
void TMavaLoadCraneBase::LoadBinary(TMavaFileBuffer& Source) {
  const std::uint16_t v = Source.Version;
  Source.LoadString(Name);
  std::int32_t colour = 0;
  Source.LoadInteger(colour);
  Color = colour;
  if (v < CranePositionsVersion) {
    // Before version 302 a crane has a single position without a name.
    Source.LoadCoordinate(Positions.front().Point);
  } else {
    std::int32_t n = 0;
    Source.LoadInteger(n);
    // None stored keeps the default position; a negative count fails the read.
    if (Source.CheckCount(n, 4 + 3 * FloatSize(Source)) && n > 0) {
      Positions.resize(static_cast<std::size_t>(n));
      for (TMavaCranePosition& p : Positions) {
        Source.LoadString(p.Name);
        Source.LoadCoordinate(p.Point);
      }
    }
  }
  // Versions 52 to 90 hold this value too, but further on in the crane's own record, where
  // TMavaLoadCrane::LoadBinary picks it up.
  if (v >= AFrameListVersion) Source.LoadFloat(AuxValue1);
  if (v >= CraneCurveVersion) {
    if (v < CraneCurveListVersion) {
      auto c = std::make_unique<TMavaSWLCurve>(this);
      // The curve is kept only if its LoadBinary reports success; otherwise it is discarded and
      // the crane has no curve.
      if (c->LoadBinary(Source)) SWLCurves.push_back(std::move(c));
    } else {
      std::int32_t n = 0;
      Source.LoadInteger(n);
      // Name, two floats and the point count at least.
      if (Source.CheckCount(n, 8 + 2 * FloatSize(Source)) && n > 0) {
        for (std::int32_t i = 0; i < n && !Source.ReadError; ++i) {
          auto c = std::make_unique<TMavaSWLCurve>(this);
          if (c->LoadBinary(Source)) SWLCurves.push_back(std::move(c));
        }
      }
    }
  }
  if (v >= CraneAuxFlagVersion) Source.LoadBoolean(AuxFlag);
  if (v >= CraneOwnWeightVersion) Source.LoadBoolean(OwnWeightInLoadCases);
  if (v >= CraneAuxValue2Version) Source.LoadFloat(AuxValue2);
  if (v >= CraneRadiusOffsetVersion) Source.LoadFloat(RadiusOffset);
  if (v >= CraneAuxValue3Version) Source.LoadFloat(AuxValue3);
  // Before version 357 one stored value serves for both fields. Before 343 neither is stored and
  // both keep the zero from Clear.
  if (v >= CraneCurveListVersion)
    Source.LoadFloat(AuxValue4);
  else
    AuxValue4 = AuxValue3;
  if (v >= CraneExtraWeightsVersion) LoadCraneWeights(Source, ExtraWeights);
}

// The selected position and the hook drop are not written, so a crane that is read back starts
// with the values from Clear.
void TMavaLoadCraneBase::SaveBinary(TMavaFileBuffer& Destination) const {
  const std::uint16_t v = Destination.Version;
  Destination.AddString(Name);
  Destination.AddInteger(Color);
  if (v < CranePositionsVersion) {
    // Older versions have room for one point, so only the selected position is kept; its name and
    // the other positions are left out.
    Destination.AddCoordinate(CurrentPosition());
  } else {
    Destination.AddInteger(static_cast<std::int32_t>(Positions.size()));
    for (const TMavaCranePosition& p : Positions) {
      Destination.AddString(p.Name);
      Destination.AddCoordinate(p.Point);
    }
  }
  if (v >= AFrameListVersion) Destination.AddFloat(AuxValue1);
  if (v >= CraneCurveVersion) {
    if (v < CraneCurveListVersion) {
      // These versions hold one curve; without one an empty curve stands in.
      if (SWLCurves.empty())
        TMavaSWLCurve().SaveBinary(Destination);
      else
        SWLCurves.front()->SaveBinary(Destination);
    } else {
      Destination.AddInteger(static_cast<std::int32_t>(SWLCurves.size()));
      for (const auto& c : SWLCurves) c->SaveBinary(Destination);
    }
  }
  if (v >= CraneAuxFlagVersion) Destination.AddBoolean(AuxFlag);
  if (v >= CraneOwnWeightVersion) Destination.AddBoolean(OwnWeightInLoadCases);
  if (v >= CraneAuxValue2Version) Destination.AddFloat(AuxValue2);
  if (v >= CraneRadiusOffsetVersion) Destination.AddFloat(RadiusOffset);
  if (v >= CraneAuxValue3Version) Destination.AddFloat(AuxValue3);
  // In versions before 357 this value is lost, and reading puts AuxValue3 in its place.
  if (v >= CraneCurveListVersion) Destination.AddFloat(AuxValue4);
  if (v >= CraneExtraWeightsVersion) SaveCraneWeights(Destination, ExtraWeights);
}

// Changes the shared lengths without rebuilding the mesh; TMavaLoadCrane::Scale does that once its
// own lengths are scaled too. AuxValue1 to AuxValue4 keep their numbers.
void TMavaLoadCraneBase::Scale(double Factor) {
  RadiusOffset *= Factor;
  for (TMavaCranePosition& p : Positions) Scale3(p.Point, Factor);
  HookDrop *= Factor;
  for (const auto& c : SWLCurves) c->ScaleRadii(Factor);
  // The attached weights sit in the object's own frame: they move with it.
  for (TMavaCraneWeight& w : ExtraWeights) Scale3(w.CenterOfGravity, Factor);
}

// --- TMavaLoadCrane --------------------------------------------------------------

TMavaLoadCrane::TMavaLoadCrane(IMavaCraneOwner* AOwner) : TMavaLoadCraneBase(AOwner) {}

// Neither step can be left out: Clear sets the default sizes but leaves the mesh empty, and
// Rebuild then makes the solid from them.
std::unique_ptr<TMavaLoadCrane> TMavaLoadCrane::Create(IMavaCraneOwner* AOwner) {
  std::unique_ptr<TMavaLoadCrane> c(new TMavaLoadCrane(AOwner));
  c->Clear();
  c->Rebuild();
  return c;
}

TMavaLoadCraneList* TMavaLoadCrane::GetOwnerList() const { return Owner() ? &Owner()->CraneList() : nullptr; }

// FlyJibIndex itself may be out of date after jibs were removed, so the limit is applied on each
// request. With two jibs an index of 3 gives 1; with none the result is -1, which means no jib is
// selected. The upper limit has to come first, as it can itself be -1.
int TMavaLoadCrane::GetFlyJibIndex() const {
  int i = FlyJibIndex;
  if (i > FlyJibCount() - 1) i = FlyJibCount() - 1;
  if (i < -1) i = -1;
  return i;
}

TMavaFlyJib* TMavaLoadCrane::SelectedFlyJib() const {
  const int i = GetFlyJibIndex();
  return i < 0 ? nullptr : FlyJibs[static_cast<std::size_t>(i)].get();
}

TMavaFlyJib* TMavaLoadCrane::AddFlyJib() {
  FlyJibs.push_back(std::make_unique<TMavaFlyJib>(this));
  return FlyJibs.back().get();
}

// A selected fly-jib replaces the crane's curves altogether: its one curve is returned whatever
// the index is.
TMavaSWLCurve* TMavaLoadCrane::GetSWLCurve(int Index) const {
  if (TMavaFlyJib* j = SelectedFlyJib()) return &j->SWLCurve;
  return TMavaLoadCraneBase::GetSWLCurve(Index);
}

// The base text stands unless a fly-jib is selected. Then the jib's curve name comes first, the
// jib's own name second and a fixed text last.
void TMavaLoadCrane::GetSWLCurveName(int Index, std::string& Text) const {
  TMavaLoadCraneBase::GetSWLCurveName(Index, Text);
  if (const TMavaFlyJib* j = SelectedFlyJib()) {
    if (!j->SWLCurve.Name.empty())
      Text = j->SWLCurve.Name;
    else if (!j->Name.empty())
      Text = j->Name;
    else
      Text = "Fly-Jib";
  }
}

void TMavaLoadCrane::SetExtension(double Value) {
  // std::clamp needs its lower bound not to exceed its upper one. Raising a negative ExtensionMax
  // to 0 ensures that, and the extension is then 0.
  const double x = std::clamp(Value, 0.0, std::max(ExtensionMax, 0.0));
  // Differences up to 0.0001 are dropped, so rounding in a caller does not mark the file as
  // changed. The mesh is not rebuilt here.
  if (std::fabs(x - Extension) > 1e-4) {
    Extension = x;
    MarkModified();
  }
}

void TMavaLoadCrane::SetJibAngle(double Value) {
  double x = Value;
  // Two separate tests stay defined even if a file brings a reversed range, where std::clamp would
  // not. The upper limit then wins: with limits 100 and 50 an angle of 70 ends at 50.
  if (x < JibAngleMin) x = JibAngleMin;
  if (x > JibAngleMax) x = JibAngleMax;
  if (std::fabs(x - JibAngle) > 1e-4) {
    JibAngle = x;
    MarkModified();
  }
}

void TMavaLoadCrane::SetSlewAngle(double Value) {
  // With the slew locked the requested value is ignored and the first stowage position's angle is
  // used. An unlocked angle is taken as given and is not wrapped: 370 stays 370.
  const double x = SlewLocked && !StowagePositions.empty() ? StowagePositions.front().SlewAngle : Value;
  if (std::fabs(x - FSlewAngle) > 0.001) {
    FSlewAngle = x;
    MarkModified();
  }
}

void TMavaLoadCrane::SetLuffAngle(double Value) {
  double x = Value;
  if (x < LuffAngleMin) x = LuffAngleMin;
  if (x > LuffAngleMax) x = LuffAngleMax;
  // Compared exactly, unlike the other setters, so the smallest change within the limits is stored
  // and marks the file.
  if (x != FLuffAngle) {
    FLuffAngle = x;
    MarkModified();
  }
}

// Returns a copy, so changing it leaves the crane as it was; an index outside the list gives a
// default record.
TMavaCraneWeight TMavaLoadCrane::WeightRecord(int Index) const {
  if (Index < 0 || Index >= static_cast<int>(Weights.size())) return {};
  return Weights[static_cast<std::size_t>(Index)];
}

void TMavaLoadCrane::Assign(const TMavaLoadCraneBase& Source) {
  const auto* s = dynamic_cast<const TMavaLoadCrane*>(&Source);
  // A source of another kind, such as an A-frame, leaves this crane untouched. Copying from itself
  // must stop here, because the fly-jibs are cleared before they are copied.
  if (!s || s == this) return;
  PedestalOffsetY = s->PedestalOffsetY;
  PedestalLength = s->PedestalLength;
  PedestalWidth = s->PedestalWidth;
  PedestalHeight = s->PedestalHeight;
  TransitionHeight = s->TransitionHeight;
  ColumnBottomDiameter = s->ColumnBottomDiameter;
  ColumnHeight = s->ColumnHeight;
  ColumnTopDiameter = s->ColumnTopDiameter;
  PivotHeight = s->PivotHeight;
  PivotOffset = s->PivotOffset;
  BoomLength = s->BoomLength;
  BoomDepth = s->BoomDepth;
  BoomPlateWidth = s->BoomPlateWidth;
  BoomTipWidth = s->BoomTipWidth;
  BoomWeight = s->BoomWeight;
  BoomWaistFraction = s->BoomWaistFraction;
  BoomCentreOfGravity = s->BoomCentreOfGravity;
  SheaveRadius = s->SheaveRadius;
  SheaveHeight = s->SheaveHeight;
  RopeLeadPoint = s->RopeLeadPoint;
  AuxCraneFlag = s->AuxCraneFlag;
  AuxCraneValue1 = s->AuxCraneValue1;
  AuxCraneValue2 = s->AuxCraneValue2;
  Weights = s->Weights;
  KnuckleBoom = s->KnuckleBoom;
  KnuckleOffset = s->KnuckleOffset;
  JibStart = s->JibStart;
  JibHeight = s->JibHeight;
  JibLength = s->JibLength;
  JibWidth = s->JibWidth;
  JibDepth = s->JibDepth;
  JibAngle = s->JibAngle;
  JibAngleMin = s->JibAngleMin;
  JibAngleMax = s->JibAngleMax;
  ExtensionMax = s->ExtensionMax;
  Extension = s->Extension;
  JibWeight = s->JibWeight;
  JibCentreOfGravity = s->JibCentreOfGravity;
  StowagePositions = s->StowagePositions;
  FlyJibs.clear();
  // AddFlyJib makes this crane the owner of each new jib before the values are copied in.
  for (const auto& j : s->FlyJibs) AddFlyJib()->Assign(*j);
  FlyJibIndex = s->FlyJibIndex;
  PivotLevel = s->PivotLevel;
  FLuffAngle = s->FLuffAngle;
  FSlewAngle = s->FSlewAngle;
  LuffAngleMin = s->LuffAngleMin;
  LuffAngleMax = s->LuffAngleMax;
  SlewLocked = s->SlewLocked;
  // Has to be last: it ends in Rebuild, which builds the solid from the fields copied above.
  AssignBase(*s);
}

void TMavaLoadCrane::Rebuild() {
  // The old mesh is emptied first, so that BuildSolid does not start on top of it.
  TMavaLoadCraneBase::Rebuild();
  BuildSolid();
}

void TMavaLoadCrane::Clear() {
  FlyJibs.clear();
  TMavaLoadCraneBase::Clear();
  // One metre in project units, about 3.281 in feet, so the lengths below can be read as metres.
  // Angles and fractions are not multiplied by it.
  const double m = MetricLength(1.0);
  PedestalOffsetY = 0.0;
  PedestalLength = 3.0 * m;
  PedestalWidth = 1.25 * m;
  PedestalHeight = 1.75 * m;
  TransitionHeight = 1.5 * m;
  ColumnBottomDiameter = 2.0 * m;
  ColumnHeight = 12.0 * m;
  ColumnTopDiameter = 1.5 * m;
  PivotHeight = 4.0 * m;
  PivotOffset = 0.0;
  BoomLength = 15.0 * m;
  BoomDepth = 1.2 * m;
  BoomPlateWidth = 0.9 * m;
  BoomTipWidth = 0.5 * m;
  BoomWeight = 0.0;
  BoomWaistFraction = 0.33;
  // Uses BoomLength and so must follow it: 0.45 of 15 m puts the centre at 6.75 m along the boom.
  BoomCentreOfGravity = {0.45 * BoomLength, 0.0, 0.0};
  SheaveRadius = 0.5 * m;
  SheaveHeight = 0.0;
  RopeLeadPoint = {};
  AuxCraneFlag = false;
  AuxCraneValue1 = 0.9 * BoomLength;
  AuxCraneValue2 = 1.0 * m;
  Weights.clear();
  KnuckleBoom = false;
  KnuckleOffset = 0.2 * m;
  JibStart = -0.2 * m;
  JibHeight = 0.35 * m;
  JibLength = 5.0 * m;
  JibWidth = 0.75 * m;
  JibDepth = 0.75 * m;
  JibAngleMin = 0.0;
  JibAngleMax = 180.0;
  JibAngle = JibAngleMin;
  ExtensionMax = 2.2 * m;
  Extension = 0.0;
  JibWeight = 0.0;
  JibCentreOfGravity = {2.5 * m, 0.0, 0.6 * m};
  // One entry is kept here, since a locked slew takes its angle from the first.
  StowagePositions.assign(1, TMavaCraneStowagePosition{});
  FlyJibIndex = -1;
  PivotLevel = 0.0;
  JibCentreLocal = {};
  FLuffAngle = 45.0;
  FSlewAngle = 0.0;
  LuffAngleMin = 0.0;
  LuffAngleMax = 80.0;
  SlewLocked = false;
}

void TMavaLoadCrane::LoadStowage(TMavaFileBuffer& Source) {
  // Before version 359 there is one pair of angles with neither count nor name.
  if (Source.Version < CraneStowageListVersion) {
    TMavaCraneStowagePosition p;
    Source.LoadFloat(p.LuffAngle);
    Source.LoadFloat(p.SlewAngle);
    StowagePositions.assign(1, p);
    return;
  }
  std::uint8_t n = 0;
  Source.LoadByte(n);
  StowagePositions.clear();
  // An empty name and two floats take at least 20 bytes in double precision. If the check fails,
  // the list is empty at this point and gets its default entry below.
  if (Source.CheckCount(n, 4 + 2 * FloatSize(Source))) {
    StowagePositions.resize(n);
    for (TMavaCraneStowagePosition& p : StowagePositions) {
      Source.LoadString(p.Name);
      Source.LoadFloat(p.LuffAngle);
      Source.LoadFloat(p.SlewAngle);
    }
  }
  // A locked slew and the stowage moves read the first entry.
  if (StowagePositions.empty()) StowagePositions.emplace_back();
}

// Versions before 359 receive only the first position, without its name.
void TMavaLoadCrane::SaveStowage(TMavaFileBuffer& Destination) const {
  if (Destination.Version < CraneStowageListVersion) {
    const TMavaCraneStowagePosition p = StowagePositions.empty() ? TMavaCraneStowagePosition{}
                                                                 : StowagePositions.front();
    Destination.AddFloat(p.LuffAngle);
    Destination.AddFloat(p.SlewAngle);
    return;
  }
  // The count is a byte: more entries than it can tell would be read as
  // fields of whatever follows.
  const std::size_t n = std::min<std::size_t>(StowagePositions.size(), 255);
  Destination.AddByte(static_cast<std::uint8_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    const TMavaCraneStowagePosition& p = StowagePositions[i];
    Destination.AddString(p.Name);
    Destination.AddFloat(p.LuffAngle);
    Destination.AddFloat(p.SlewAngle);
  }
}

void TMavaLoadCrane::LoadBinary(TMavaFileBuffer& Source) {
  // Fields that the file's version lacks keep these defaults, and the base reader relies on the
  // single position and the empty curve list left by it.
  Clear();
  TMavaLoadCraneBase::LoadBinary(Source);
  const std::uint16_t v = Source.Version;
  // The order is the file's order and must match the list in SaveBinary. TransitionHeight is
  // missing here because it joined the record later, in version 79.
  for (double* f : {&PedestalOffsetY, &PedestalLength, &PedestalWidth, &PedestalHeight, &ColumnBottomDiameter,
                    &ColumnHeight, &ColumnTopDiameter, &PivotHeight, &BoomLength, &BoomDepth, &BoomPlateWidth,
                    &BoomTipWidth})
    Source.LoadFloat(*f);
  if (v >= CraneBoomRangeVersion) {
    // Versions 79 to 358 repeat the angles further on; the second reading replaces this one, but
    // these bytes still have to be consumed.
    if (v <= CraneStowageTwiceUntil) LoadStowage(Source);
    Source.LoadFloat(PivotOffset);
    Source.LoadFloat(BoomWeight);
    if (v >= CraneLuffRangeVersion) {
      Source.LoadCoordinate(BoomCentreOfGravity);
    } else {
      double fraction = 0.0;
      Source.LoadFloat(fraction);
      // Older files give the centre as a share of the boom length, which has already been read
      // above: 0.4 of a 15 m boom gives 6 m.
      BoomCentreOfGravity = {fraction * BoomLength, 0.0, 0.0};
    }
    // From version 91 the base record has already read this value.
    if (v < AFrameListVersion) Source.LoadFloat(AuxValue1);
    if (v >= CraneLuffRangeVersion) {
      Source.LoadFloat(TransitionHeight);
      LoadStowage(Source);
      Source.LoadFloat(LuffAngleMin);
      Source.LoadFloat(LuffAngleMax);
      if (v >= CraneSheaveVersion) Source.LoadFloat(SheaveRadius);
      if (v >= CraneWeightsVersion) LoadCraneWeights(Source, Weights);
      if (v >= CraneSheaveHeightVersion) Source.LoadFloat(SheaveHeight);
      if (v >= CraneWaistVersion) {
        Source.LoadFloat(BoomWaistFraction);
        Source.LoadBoolean(SlewLocked);
        Source.LoadCoordinate(RopeLeadPoint);
      }
      if (v >= CraneKnuckleVersion) {
        Source.LoadBoolean(KnuckleBoom);
        // The jib's fields are in the file only when the flag is set. Without it the defaults from
        // Clear stay, so a straight boom can be made a knuckle boom with usable sizes.
        if (KnuckleBoom) {
          for (double* f : {&KnuckleOffset, &JibStart, &JibHeight, &JibLength, &JibWidth, &JibDepth, &JibAngle})
            Source.LoadFloat(*f);
          if (v >= CraneJibRangeVersion) {
            Source.LoadFloat(JibAngleMin);
            Source.LoadFloat(JibAngleMax);
          } else {
            // 277 stored the range measured from the straight boom.
            double a = 0.0, b = 0.0;
            Source.LoadFloat(a);
            Source.LoadFloat(b);
            // The two limits change places: a stored range of 0 to 150 becomes 30 to 180.
            JibAngleMin = 180.0 - b;
            JibAngleMax = 180.0 - a;
          }
          Source.LoadFloat(ExtensionMax);
          Source.LoadFloat(Extension);
          if (v >= CraneJibWeightVersion) {
            Source.LoadFloat(JibWeight);
            Source.LoadCoordinate(JibCentreOfGravity);
          }
        }
      }
      // These two values are stored whether or not the flag is set, unlike the jib's fields.
      if (v >= CraneAuxCraneVersion) {
        Source.LoadBoolean(AuxCraneFlag);
        Source.LoadFloat(AuxCraneValue1);
        Source.LoadFloat(AuxCraneValue2);
      }
      if (v >= CraneFlyJibsVersion) {
        std::int32_t n = 0;
        Source.LoadInteger(n);
        // Name, five floats and two coordinates at least.
        if (Source.CheckCount(n, 4 + 11 * FloatSize(Source)) && n > 0) {
          // The jib is added before it is read, so one cut short by a read error stays in the list
          // and the loop ends after it.
          for (std::int32_t i = 0; i < n && !Source.ReadError; ++i) AddFlyJib()->LoadBinary(Source);
        }
      }
    }
  }
  // Comes after the last field, since Clear and the base reader leave the mesh empty.
  Rebuild();
}

// The current luff and slew angles and the selected fly-jib are not written; a crane that is read
// back has them as Clear sets them.
void TMavaLoadCrane::SaveBinary(TMavaFileBuffer& Destination) const {
  TMavaLoadCraneBase::SaveBinary(Destination);
  const std::uint16_t v = Destination.Version;
  for (double f : {PedestalOffsetY, PedestalLength, PedestalWidth, PedestalHeight, ColumnBottomDiameter, ColumnHeight,
                   ColumnTopDiameter, PivotHeight, BoomLength, BoomDepth, BoomPlateWidth, BoomTipWidth})
    Destination.AddFloat(f);
  if (v < CraneBoomRangeVersion) return;
  if (v <= CraneStowageTwiceUntil) SaveStowage(Destination);
  Destination.AddFloat(PivotOffset);
  Destination.AddFloat(BoomWeight);
  // Before version 79 only the share along the boom can be stored, so Y and Z are lost. A boom of
  // zero length writes 0 instead of dividing by zero.
  if (v >= CraneLuffRangeVersion)
    Destination.AddCoordinate(BoomCentreOfGravity);
  else
    Destination.AddFloat(BoomLength == 0.0 ? 0.0 : BoomCentreOfGravity.X / BoomLength);
  if (v < AFrameListVersion) Destination.AddFloat(AuxValue1);
  if (v < CraneLuffRangeVersion) return;
  Destination.AddFloat(TransitionHeight);
  SaveStowage(Destination);
  Destination.AddFloat(LuffAngleMin);
  Destination.AddFloat(LuffAngleMax);
  if (v >= CraneSheaveVersion) Destination.AddFloat(SheaveRadius);
  if (v >= CraneWeightsVersion) SaveCraneWeights(Destination, Weights);
  if (v >= CraneSheaveHeightVersion) Destination.AddFloat(SheaveHeight);
  if (v >= CraneWaistVersion) {
    Destination.AddFloat(BoomWaistFraction);
    Destination.AddBoolean(SlewLocked);
    Destination.AddCoordinate(RopeLeadPoint);
  }
  if (v >= CraneKnuckleVersion) {
    Destination.AddBoolean(KnuckleBoom);
    if (KnuckleBoom) {
      for (double f : {KnuckleOffset, JibStart, JibHeight, JibLength, JibWidth, JibDepth, JibAngle})
        Destination.AddFloat(f);
      if (v >= CraneJibRangeVersion) {
        Destination.AddFloat(JibAngleMin);
        Destination.AddFloat(JibAngleMax);
      } else {
        // The reverse of the reading step: limits 30 and 180 are written as 0 and 150.
        Destination.AddFloat(180.0 - JibAngleMax);
        Destination.AddFloat(180.0 - JibAngleMin);
      }
      Destination.AddFloat(ExtensionMax);
      Destination.AddFloat(Extension);
      if (v >= CraneJibWeightVersion) {
        Destination.AddFloat(JibWeight);
        Destination.AddCoordinate(JibCentreOfGravity);
      }
    }
  }
  if (v >= CraneAuxCraneVersion) {
    Destination.AddBoolean(AuxCraneFlag);
    Destination.AddFloat(AuxCraneValue1);
    Destination.AddFloat(AuxCraneValue2);
  }
  if (v >= CraneFlyJibsVersion) {
    Destination.AddInteger(static_cast<std::int32_t>(FlyJibs.size()));
    for (const auto& j : FlyJibs) j->SaveBinary(Destination);
  }
}

// Angles, weights and BoomWaistFraction do not depend on the length unit and stay as they are.
// With a factor of 2 a boom of 15 becomes 30.
void TMavaLoadCrane::Scale(double Factor) {
  TMavaLoadCraneBase::Scale(Factor);
  for (double* f : {&PedestalOffsetY, &PedestalLength, &PedestalWidth, &PedestalHeight, &TransitionHeight,
                    &ColumnBottomDiameter, &ColumnHeight, &ColumnTopDiameter, &PivotHeight, &PivotOffset, &BoomLength,
                    &BoomDepth, &BoomPlateWidth, &BoomTipWidth, &SheaveRadius, &SheaveHeight, &AuxCraneValue1,
                    &AuxCraneValue2, &KnuckleOffset, &JibStart, &JibHeight, &JibLength, &JibWidth, &JibDepth,
                    &ExtensionMax, &Extension})
    *f *= Factor;
  Scale3(BoomCentreOfGravity, Factor);
  Scale3(RopeLeadPoint, Factor);
  Scale3(JibCentreOfGravity, Factor);
  for (TMavaCraneWeight& w : Weights) Scale3(w.CenterOfGravity, Factor);
  // Last, so the solid is built from the scaled sizes, including those the base has changed.
  Rebuild();
}

// An unknown index falls back to the first stowage position, or to a default one if the list is
// empty.
void TMavaLoadCrane::MoveToStowage(int Index) {
  const TMavaCraneStowagePosition p = Index >= 0 && Index < StowagePositionCount()
                                          ? StowagePositions[static_cast<std::size_t>(Index)]
                                      : StowagePositions.empty() ? TMavaCraneStowagePosition{}
                                                                 : StowagePositions.front();
  // Goes through the setter, so with a locked slew the first position's angle is used even when
  // another index was asked for; the luff angle still comes from the chosen one.
  SetSlewAngle(p.SlewAngle);
  SetLuffAngle(p.LuffAngle);
  HookDrop = MetricLength(1.0);
  if (KnuckleBoom) {
    // Set directly, because the lower limit needs no clamping; the mesh must then be rebuilt here,
    // as no setter does it.
    JibAngle = JibAngleMin;
    Rebuild();
  }
  // Returns the crane to its first position, which marks the file and rebuilds once more.
  if (PositionIndex > 0) SetPositionIndex(0);
}

// --- TMavaLoadCraneList ----------------------------------------------------------

TMavaLoadCraneBase* TMavaLoadCraneList::Items(int Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return FItems[static_cast<std::size_t>(Index)].get();
}

// Null for an index outside the list and also when the object there is an A-frame.
TMavaLoadCrane* TMavaLoadCraneList::Crane(int Index) const { return dynamic_cast<TMavaLoadCrane*>(Items(Index)); }

TMavaLoadAFrame* TMavaLoadCraneList::AFrame(int Index) const { return dynamic_cast<TMavaLoadAFrame*>(Items(Index)); }

// Compares addresses, not contents; -1 when the object is not in this list.
int TMavaLoadCraneList::IndexOf(const TMavaLoadCraneBase* Item) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == Item) return static_cast<int>(i);
  return -1;
}

// Takes ownership in every case: an object of the wrong kind is refused with null and destroyed on
// return. A list therefore holds either A-frames or other cranes, not a mixture.
TMavaLoadCraneBase* TMavaLoadCraneList::Add(std::unique_ptr<TMavaLoadCraneBase> Item) {
  if (!Item) return nullptr;
  const bool isAFrame = dynamic_cast<TMavaLoadAFrame*>(Item.get()) != nullptr;
  if (isAFrame != (FKind == TKind::AFrames)) return nullptr;
  FItems.push_back(std::move(Item));
  return FItems.back().get();
}

TMavaLoadCraneBase* TMavaLoadCraneList::AddNew(IMavaCraneOwner* Owner) {
  if (FKind == TKind::AFrames) return Add(TMavaLoadAFrame::Create(Owner));
  return Add(TMavaLoadCrane::Create(Owner));
}

// Hands ownership to the caller, and the indexes of later objects move down by one. An object not
// in the list gives null and changes nothing.
std::unique_ptr<TMavaLoadCraneBase> TMavaLoadCraneList::Extract(const TMavaLoadCraneBase* Item) {
  const int i = IndexOf(Item);
  if (i < 0) return nullptr;
  std::unique_ptr<TMavaLoadCraneBase> result = std::move(FItems[static_cast<std::size_t>(i)]);
  FItems.erase(FItems.begin() + i);
  return result;
}

void TMavaLoadCraneList::Clear() { FItems.clear(); }

void TMavaLoadCraneList::LoadBinary(TMavaFileBuffer& Source, IMavaCraneOwner* Owner) {
  Clear();
  // Older files have no such section, so not even a count may be read. The list has been cleared
  // by then and stays empty.
  if (Source.Version < (FKind == TKind::AFrames ? AFrameListVersion : CraneListVersion)) return;
  std::int32_t n = 0;
  Source.LoadInteger(n);
  // A record holds a name, a colour and a position at least.
  if (!Source.CheckCount(n, 8 + 3 * FloatSize(Source)) || n == 0) return;
  // AddNew makes the kind this list accepts, so its result can be used directly. An object whose
  // reading fails remains as the last entry.
  for (std::int32_t i = 0; i < n && !Source.ReadError; ++i) AddNew(Owner)->LoadBinary(Source);
}

void TMavaLoadCraneList::SaveBinary(TMavaFileBuffer& Destination) const {
  // Must be the same test as in LoadBinary: a count written for an older version would be read as
  // part of whatever follows.
  if (Destination.Version < (FKind == TKind::AFrames ? AFrameListVersion : CraneListVersion)) return;
  Destination.AddInteger(Count());
  for (const auto& c : FItems) c->SaveBinary(Destination);
}
