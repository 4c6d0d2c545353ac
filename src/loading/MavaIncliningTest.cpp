// The inclining test's data, its edits and its record in the model file.
#include "loading/MavaIncliningTest.h"

#include <cmath>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "platform/Translate.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"

// Holds the inclining test's data in memory, applies edits to it, and reads and writes its binary
// record. Edits go through setters that drop cached tank contents and mark the model modified,
// while the binary loaders mostly write fields directly after a Clear. The test owns its weights,
// pendulums and observations, but shifts point at test weights and weight entries at tanks by
// plain pointers. In the record those pointers become list indices, so the tanks and the test
// weights must be in place before anything that refers to them is read. Many fields depend on the
// file version, so SaveBinary and LoadBinary must keep the same order and the same version
// conditions.
std::unique_ptr<TMavaIncliningTestBase> CreateIncliningTest(TTavren* Owner) {
  return std::make_unique<TMavaIncliningTest>(Owner);
}

// Gives null for a null model. The downcast is unchecked, so the model must hold an object of this
// class, as CreateIncliningTest makes.
TMavaIncliningTest* IncliningTestOf(const TTavren* Model) {
  return Model ? static_cast<TMavaIncliningTest*>(Model->IncliningTest.get()) : nullptr;
}

namespace {

// Accepts a null model, and calls SetFileChanged only when the flag is not yet set, so a run of
// edits triggers it once.
void MarkModified(TTavren* M) {
  if (M && !M->GetFileChanged()) M->SetFileChanged(true);
}

// The smallest stored sizes, to bound counts read from a file by the bytes
// that are left: a string is at least its 4-byte length.
int FloatBytes(const TMavaFileBuffer& B) { return B.SinglePrecision ? 4 : 8; }

}  // namespace

// --- draft readings --------------------------------------------------------------------

double TMavaIncliningTestDraftReading::HeelAngle() const {
  const double B = Owner->Model()->ProjectSettings->Beam();
  // A beam of zero, a negative one or a NaN gives no heel instead of a division that makes no
  // sense.
  if (!(B > 0.0)) return 0.0;
  // Positive when the port side lies deeper. Drafts of 5.1 to port and 4.9 to starboard over a
  // beam of 20 give atan(0.01), about 0.573 degrees.
  return std::atan((DraftPS - DraftSB) / B) * 57.29577951308232;
}

// Common path of the setters below; Field must be a member of this reading.
bool TMavaIncliningTestDraftReading::Store(double& Field, double Value, bool Drafts) {
  // Written as a negated comparison so that a NaN is refused as well as a change within the
  // tolerance: moving 5.0 to 5.000005 stores nothing.
  if (!(std::fabs(Value - Field) > 1e-5)) return false;
  Field = Value;
  if (Drafts) Owner->LiquidsToRemove.InvalidateAll();
  // Runs for every accepted change, positions and keel values included, because they all enter the
  // observed waterplane from which tank contents and the evaluated position follow.
  Owner->InvalidateLiquids();
  MarkModified(Owner->Model());
  return true;
}

void TMavaIncliningTestDraftReading::SetPosition(double Value) { Store(Position, Value, false); }
void TMavaIncliningTestDraftReading::SetKeelPlateThickness(double Value) { Store(KeelPlateThickness, Value, false); }
void TMavaIncliningTestDraftReading::SetKeelHeight(double Value) { Store(KeelHeight, Value, false); }
void TMavaIncliningTestDraftReading::SetDraftPS(double Value) { Store(DraftPS, Value, true); }
void TMavaIncliningTestDraftReading::SetDraftSB(double Value) { Store(DraftSB, Value, true); }

// Writes the fields directly, without invalidating anything or marking the model modified; the
// test's own Clear resets the evaluation itself.
void TMavaIncliningTestDraftReading::Clear() {
  Position = DraftPS = DraftSB = KeelPlateThickness = KeelHeight = 0.0;
}

void TMavaIncliningTestDraftReading::LoadBinary(TMavaFileBuffer& B) {
  for (double* x : {&Position, &DraftPS, &DraftSB, &KeelPlateThickness}) B.LoadFloat(*x);
  // An older record has no keel height, so the field keeps the zero that the test's Clear gave it.
  if (B.Version >= Fv1130) B.LoadFloat(KeelHeight);
}

void TMavaIncliningTestDraftReading::SaveBinary(TMavaFileBuffer& B) const {
  for (double x : {Position, DraftPS, DraftSB, KeelPlateThickness}) B.AddFloat(x);
  if (B.Version >= Fv1130) B.AddFloat(KeelHeight);
}

// --- test weights and pendulums --------------------------------------------------------

std::string TMavaIncliningWeight::DisplayName() const {
  if (!Description.empty()) return Description;
  // The number is the place in the list counted from 1, so the entry at index 2 shows as 3, and it
  // shifts when an earlier weight is taken out.
  return Translate("Test weight") + " " + std::to_string(Owner->IndexOfWeight(this) + 1);
}

// Position is the middle of the block: a length of 2 at X = 10 spans 9 to 11. Without usable
// dimensions both corners fall on Position, giving a box of no size.
void TMavaIncliningWeight::GetBox(T3DCoordinate& Min, T3DCoordinate& Max) const {
  Min = Max = Position;
  if (!HasDimensions()) return;
  Min = {Position.X - Length / 2, Position.Y - Width / 2, Position.Z - Height / 2};
  Max = {Position.X + Length / 2, Position.Y + Width / 2, Position.Z + Height / 2};
}

void TMavaIncliningWeight::Clear() {
  Description.clear();
  Weight = Length = Width = Height = 0.0;
  Position = {};
}

void TMavaIncliningWeight::LoadBinary(TMavaFileBuffer& B) {
  B.LoadString(Description);
  B.LoadFloat(Weight);
  B.LoadCoordinate(Position);
  B.LoadFloat(Length);
  B.LoadFloat(Width);
  B.LoadFloat(Height);
}

void TMavaIncliningWeight::SaveBinary(TMavaFileBuffer& B) const {
  B.AddString(Description);
  B.AddFloat(Weight);
  B.AddCoordinate(Position);
  B.AddFloat(Length);
  B.AddFloat(Width);
  B.AddFloat(Height);
}

std::string TMavaIncliningPendulum::DisplayName() const {
  if (!Description.empty()) return Description;
  return Translate("Pendulum") + " " + std::to_string(Index() + 1);
}

// The place is searched in the owner's list at each call, so it stays right after the list
// changes; -1 if the pendulum is not in it.
std::int32_t TMavaIncliningPendulum::Index() const { return Owner->IndexOfPendulum(this); }

void TMavaIncliningPendulum::Clear() {
  Description.clear();
  Length = 0.0;
}

void TMavaIncliningPendulum::LoadBinary(TMavaFileBuffer& B) {
  B.LoadString(Description);
  B.LoadFloat(Length);
}

void TMavaIncliningPendulum::SaveBinary(TMavaFileBuffer& B) const {
  B.AddString(Description);
  B.AddFloat(Length);
}

// --- observations ----------------------------------------------------------------------

TMavaIncliningTestWeightShift* TMavaIncliningTestMove::AddShift() {
  // The list holds pointers to separately allocated shifts, so the returned pointer stays valid
  // when later additions make the vector grow.
  Shifts.push_back(std::make_unique<TMavaIncliningTestWeightShift>(this));
  return Shifts.back().get();
}

TMavaIncliningTestWeightShift* TMavaIncliningTestMove::Shift(std::int32_t I) const {
  return I >= 0 && I < ShiftCount() ? Shifts[static_cast<std::size_t>(I)].get() : nullptr;
}

void TMavaIncliningTestMove::Clear() {
  Shifts.clear();
  Readings.clear();
  Discard = false;
}

std::int32_t TMavaIncliningTestMove::Index() const { return Owner->IndexOfMove(this); }

void TMavaIncliningTestWeightShift::Clear() {
  TestWeight = nullptr;
  Distance = 0.0;
}

// --- weights ---------------------------------------------------------------------------

void TMavaWeight::Modified() { MarkModified(Owner->Test()->Model()); }

// Like the draft setters it ignores small differences and NaN, here with a tolerance of 1e-6, so
// that rewriting the same value does not mark the model modified.
void TMavaWeight::SetWeight(double Value) {
  if (!(std::fabs(Value - Weight) > 1e-6)) return;
  Weight = Value;
  Invalidate();
  Modified();
}

void TMavaWeight::SetTank(TMavaTank* Tank) {
  if (Tank == FTank) return;
  // The new tank's density is taken over only when there was no tank before or the weight group
  // changes. A density of 0.86 entered by hand thus survives a switch to another tank of the same
  // group, and unlinking with null keeps it too.
  if (Tank && (!FTank || FTank->GetWeightGroup() != Tank->GetWeightGroup())) Density = Tank->GetDensity();
  FTank = Tank;
  Invalidate();
  Modified();
}

void TMavaWeight::SetDensity(double Value) {
  if (Value == Density) return;
  Density = Value;
  Invalidate();
  Modified();
}

void TMavaWeight::SetIncludeFreeSurface(bool Value) {
  if (Value == IncludeFreeSurface) return;
  IncludeFreeSurface = Value;
  Invalidate();
  Modified();
}

// Matches by address and drops only the link and the cached contents. Description, Weight and
// Density stay, and DisplayName falls back to Description. The result tells whether this entry was
// linked to the tank.
bool TMavaWeight::RemoveTank(const TTavrenBase* Tank) {
  if (!FTank || static_cast<const TTavrenBase*>(FTank) != Tank) return false;
  FTank = nullptr;
  Modified();
  Invalidate();
  return true;
}

// Resets derived values only, so it does not mark the model modified; setters that change stored
// data do that themselves.
void TMavaWeight::Invalidate() {
  Calculated = false;
  for (double& f : Filling) f = 0.0;
  ActualWeight = CalculatedFreeSurfaceMoment = 0.0;
  LiquidPlane = {};
}

std::string TMavaWeight::DisplayName() const { return FTank ? FTank->GetDisplayName() : Description; }

void TMavaWeight::Clear() {
  Description.clear();
  Weight = 0.0;
  Position = OldPosition = {};
  FreeSurfaceMoment = 0.0;
  FTank = nullptr;
  IncludeFreeSurface = true;
  Density = 1.0;
  Invalidate();
}

void TMavaWeight::LoadBinary(TMavaFileBuffer& B) {
  // Puts defaults in place for what an older record lacks: OldPosition at the origin, no tank,
  // density 1.0 and the free surface included.
  Clear();
  const std::uint16_t v = B.Version;
  B.LoadString(Description);
  B.LoadFloat(Weight);
  // The old position comes before the new one in the record, so the two reads cannot be swapped.
  if (v >= Fv812) B.LoadCoordinate(OldPosition);
  B.LoadCoordinate(Position);
  B.LoadFloat(FreeSurfaceMoment);
  if (v >= Fv808) {
    std::int32_t Index = -1;
    B.LoadInteger(Index);
    // An index of -1 means no tank, and then no density follows in the record.
    if (Index != -1) {
      B.LoadFloat(Density);
      // Stored directly: the density is the record's, not the tank's.
      const TMavaTankList* L = TankListOf(Owner->Test()->Model());
      // An index outside the tank list leaves the entry without a tank, but its density has been
      // read by then, so the next field still starts at the right byte. The model's tank list must
      // already be filled when this runs.
      FTank = L && Index >= 0 && Index < L->TankCount() ? L->Tank(Index) : nullptr;
    }
  }
  if (v >= Fv1520) B.LoadBoolean(IncludeFreeSurface);
}

void TMavaWeight::SaveBinary(TMavaFileBuffer& B) const {
  const std::uint16_t v = B.Version;
  B.AddString(Description);
  B.AddFloat(Weight);
  if (v >= Fv812) B.AddCoordinate(OldPosition);
  B.AddCoordinate(Position);
  B.AddFloat(FreeSurfaceMoment);
  if (v >= Fv808) {
    const TMavaTankList* L = TankListOf(Owner->Test()->Model());
    // An entry without a tank, or a model without a tank list, is written as -1.
    const std::int32_t Index = FTank && L ? L->IndexOf(FTank) : -1;
    B.AddInteger(Index);
    // Must mirror the condition in LoadBinary. An entry without a tank therefore does not keep its
    // density in the file and comes back with 1.0.
    if (Index != -1) B.AddFloat(Density);
  }
  if (v >= Fv1520) B.AddBoolean(IncludeFreeSurface);
}

TMavaWeight* TMavaWeights::Item(std::int32_t I) const {
  return I >= 0 && I < Count() ? Items[static_cast<std::size_t>(I)].get() : nullptr;
}

// Adds an entry with default values and leaves invalidating and marking the model to the caller.
TMavaWeight* TMavaWeights::Add() {
  Items.push_back(std::make_unique<TMavaWeight>(this));
  return Items.back().get();
}

void TMavaWeights::InvalidateAll() {
  for (auto& w : Items) w->Invalidate();
}

bool TMavaWeights::RemoveTank(const TTavrenBase* Tank) {
  bool Any = false;
  // The call stands before the "or" on purpose: the other way round, the first hit would
  // short-circuit the rest and later entries would keep their link to the tank.
  for (auto& w : Items) Any = w->RemoveTank(Tank) || Any;
  return Any;
}

void TMavaWeights::LoadBinary(TMavaFileBuffer& B) {
  Clear();
  std::int32_t n = 0;
  B.LoadInteger(n);
  // Description, weight, position, free-surface moment at the least.
  if (!B.CheckCount(n, 4 + 5 * FloatBytes(B))) return;
  // Reserving is reasonable only after the count check. With 8-byte floats an entry takes at least
  // 4 + 5 * 8 = 44 bytes, so 440 bytes left allow no more than 10 entries.
  Items.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n && !B.ReadError; ++i) Add()->LoadBinary(B);
}

void TMavaWeights::SaveBinary(TMavaFileBuffer& B) const {
  B.AddInteger(Count());
  for (const auto& w : Items) w->SaveBinary(B);
}

// --- the test --------------------------------------------------------------------------

TMavaIncliningTest::TMavaIncliningTest(TTavren* AOwner)
    : TMavaIncliningTestBase(AOwner), FHydrostatics(std::make_unique<TMavaHydrostaticCalc>(AOwner, true)) {
  // Needs FHydrostatics to exist already, since Clear calls it. Inside the constructor the virtual
  // call resolves to this class's Clear.
  Clear();
}

TMavaIncliningTest::~TMavaIncliningTest() { ClearLists(); }

void TMavaIncliningTest::ClearLists() {
  // Shifts point at test weights: the observations go first.
  Moves.clear();
  Pendulums.clear();
  TestWeights.clear();
  LiquidsToRemove.Clear();
  WeightsToRemove.Clear();
  WeightsToRelocate.Clear();
  WeightsToAdd.Clear();
}

void TMavaIncliningTest::Clear() {
  for (std::string* s : {&ShipName, &CallSign, &IMONumber, &MMSINumber, &Flag, &Classification,
                         &ClassIdentification, &Builder, &YardNumber, &YearBuilt, &Location, &YardRepresentatives,
                         &OwnerRepresentatives, &ClassRepresentatives, &AdditionalAttendees, &ConductedBy,
                         &WindDirection, &Notes})
    s->clear();
  TestDate = 0.0;
  WindSpeed = 0.0;
  TestKind = TkInclining;
  Arrangement.Clear();
  FHydrostatics->SetCalculated(false);
  ClearLists();
  // Copies the project's density as a starting value, or takes 1.025 when there is no owner or no
  // project settings. LoadBinary later replaces it with the record's value.
  WaterDensity = Owner && Owner->ProjectSettings ? Owner->ProjectSettings->WaterDensity() : 1.025;
  DraftAft.Clear();
  DraftMid.Clear();
  DraftForward.Clear();
  Heel = Trim = LightshipVCG = 0.0;
  UseMidshipMarks = CorrectForDeflection = true;
  WeatherConditionsOK = SufficientWaterDepth = MooringLinesSlack = false;
  StoredOption = 0;
  FObserved = {};
  FObservedValid = FEvaluated = false;
}

void TMavaIncliningTest::SetWaterDensity(double Value) {
  // Compared exactly, without the tolerance the draft readings use, so the smallest change of
  // density drops the cached contents.
  if (Value == WaterDensity) return;
  WaterDensity = Value;
  InvalidateLiquids();
  MarkModified(Owner);
}

// The entries hold plain pointers, so a tank has to be announced here before it is destroyed;
// DisplayName would otherwise follow a dangling one.
bool TMavaIncliningTest::RemoveTank(const TTavrenBase* Tank) {
  // Every list may link a tank, so every list forgets it.
  bool Any = false;
  for (TMavaWeights* L : {&LiquidsToRemove, &WeightsToRemove, &WeightsToRelocate, &WeightsToAdd})
    Any = L->RemoveTank(Tank) || Any;
  return Any;
}

// Affects all four lists, since an entry in each of them can be linked to a tank. It does not mark
// the model modified; the setters that call it do.
void TMavaIncliningTest::InvalidateLiquids() {
  for (TMavaWeights* L : {&LiquidsToRemove, &WeightsToRemove, &WeightsToRelocate, &WeightsToAdd}) L->InvalidateAll();
  FEvaluated = false;
}

TMavaIncliningWeight* TMavaIncliningTest::AddTestWeight() {
  TestWeights.push_back(std::make_unique<TMavaIncliningWeight>(this));
  TMavaIncliningWeight* W = TestWeights.back().get();
  // A new weight gets a block of 2 by 1 by 1, which is enough for HasDimensions to hold, so GetBox
  // gives a real box from the start.
  W->Length = 2.0;
  W->Width = 1.0;
  W->Height = 1.0;
  return W;
}

TMavaIncliningPendulum* TMavaIncliningTest::AddPendulum() {
  Pendulums.push_back(std::make_unique<TMavaIncliningPendulum>(this));
  // Gives existing observations a zero reading for the new pendulum and keeps their other
  // readings. With two pendulums and four observations, each of the four goes from two readings to
  // three.
  for (auto& m : Moves) m->Readings.resize(Pendulums.size(), 0.0);
  return Pendulums.back().get();
}

TMavaIncliningTestMove* TMavaIncliningTest::AddMove() {
  Moves.push_back(std::make_unique<TMavaIncliningTestMove>(this));
  // Sizes the readings to the pendulums present now; LoadBinary relies on this to know how many
  // floats to read.
  Moves.back()->Readings.assign(Pendulums.size(), 0.0);
  return Moves.back().get();
}

namespace {
template <class T>
T* ItemAt(const std::vector<std::unique_ptr<T>>& List, std::int32_t I) {
  // The sign is tested before the cast, because a negative index would turn into a huge unsigned
  // one. Out of range gives null, so a stored index of -1 resolves to no item.
  return I >= 0 && static_cast<std::size_t>(I) < List.size() ? List[static_cast<std::size_t>(I)].get() : nullptr;
}
template <class T>
std::int32_t IndexIn(const std::vector<std::unique_ptr<T>>& List, const T* Item) {
  // Searches by address, not by content, so two weights with equal data stay distinct. Null or a
  // foreign item gives -1.
  for (std::size_t i = 0; i < List.size(); ++i)
    if (List[i].get() == Item) return static_cast<std::int32_t>(i);
  return -1;
}
}  // namespace

TMavaIncliningWeight* TMavaIncliningTest::TestWeight(std::int32_t I) const { return ItemAt(TestWeights, I); }
TMavaIncliningPendulum* TMavaIncliningTest::Pendulum(std::int32_t I) const { return ItemAt(Pendulums, I); }
TMavaIncliningTestMove* TMavaIncliningTest::Move(std::int32_t I) const { return ItemAt(Moves, I); }
std::int32_t TMavaIncliningTest::IndexOfWeight(const TMavaIncliningWeight* W) const { return IndexIn(TestWeights, W); }
std::int32_t TMavaIncliningTest::IndexOfPendulum(const TMavaIncliningPendulum* P) const {
  return IndexIn(Pendulums, P);
}
std::int32_t TMavaIncliningTest::IndexOfMove(const TMavaIncliningTestMove* M) const { return IndexIn(Moves, M); }

// --- the record ------------------------------------------------------------------------

void TMavaIncliningTest::SaveBinary(TMavaFileBuffer& B) {
  const std::uint16_t v = B.Version;
  if (v >= Fv812) {
    for (const std::string* s : {&ShipName, &CallSign, &IMONumber, &MMSINumber, &Flag, &Classification,
                                 &ClassIdentification, &Builder, &YardNumber, &YearBuilt, &Location})
      B.AddString(*s);
    // A date is a day number of 8 bytes whatever the precision of the file.
    B.AddDateTime(TestDate);
    for (const std::string* s :
         {&YardRepresentatives, &OwnerRepresentatives, &ClassRepresentatives, &AdditionalAttendees, &ConductedBy})
      B.AddString(*s);
    B.AddFloat(WindSpeed);
    B.AddString(WindDirection);
    B.AddString(Notes);
    if (v >= Fv813)
      for (bool f : {CorrectForDeflection, WeatherConditionsOK, SufficientWaterDepth, MooringLinesSlack})
        B.AddBoolean(f);
    if (v >= Fv814) B.AddBoolean(UseMidshipMarks);
    if (v >= Fv933) {
      B.AddByte(StoredOption);
      B.AddByte(TestKind);
    }
    // These versions have a boolean at this place that the test does not use. It is written as
    // false to keep the fields after it at their expected offset.
    if (v >= Fv1131 && v <= Fv1517) B.AddBoolean(false);
    if (v >= Fv1355) B.AddFloat(LightshipVCG);
  }
  Arrangement.SaveBinary(B);
  B.AddFloat(WaterDensity);
  B.AddInteger(WeightCount());
  // The test weights are written in list order because the shifts further down refer to them by
  // that index.
  for (const auto& w : TestWeights) w->SaveBinary(B);
  B.AddInteger(PendulumCount());
  for (const auto& p : Pendulums) p->SaveBinary(B);
  if (v >= Fv813) {
    for (const TMavaIncliningTestDraftReading* d : {&DraftAft, &DraftMid, &DraftForward}) d->SaveBinary(B);
  } else {
    B.AddInteger(0);  // the old block names draught marks; the readings cannot be kept
  }
  B.AddInteger(MoveCount());
  for (const auto& m : Moves) {
    if (v >= Fv1312) B.AddBoolean(m->Discard);
    B.AddInteger(m->ShiftCount());
    for (const auto& s : m->Shifts) {
      // A shift without a test weight is stored as -1, which reads back as null.
      B.AddInteger(IndexOfWeight(s->TestWeight));
      B.AddFloat(s->Distance);
    }
    // Writes exactly one float per pendulum, since the number of readings is not stored. An
    // observation with two readings in a test with three pendulums gets 0.0 for the third.
    for (std::size_t i = 0; i < Pendulums.size(); ++i) B.AddFloat(i < m->Readings.size() ? m->Readings[i] : 0.0);
  }
  LiquidsToRemove.SaveBinary(B);
  WeightsToRemove.SaveBinary(B);
  if (v >= Fv812) WeightsToRelocate.SaveBinary(B);
  WeightsToAdd.SaveBinary(B);
}

// Reads the older block, where each entry names a draught mark by index and gives the two drafts.
// The entries fill aft, midship and forward in the order they come.
void TMavaIncliningTest::LoadLegacyDraftReadings(TMavaFileBuffer& B) {
  std::int32_t n = 0;
  B.LoadInteger(n);
  // An entry is an integer, two floats and a boolean: 4 + 2 * 8 + 1 = 21 bytes with 8-byte floats.
  if (!B.CheckCount(n, 4 + 2 * FloatBytes(B) + 1)) return;
  TMavaIncliningTestDraftReading* Readings[3] = {&DraftAft, &DraftMid, &DraftForward};
  for (std::int32_t i = 0; i < n && !B.ReadError; ++i) {
    std::int32_t Mark = -1;
    double PS = 0.0, SB = 0.0;
    bool Ignored = false;
    B.LoadInteger(Mark);
    B.LoadFloat(PS);
    B.LoadFloat(SB);
    B.LoadBoolean(Ignored);
    // Entries after the third have no reading to go to, but they are skipped only after all their
    // fields are read, so the record stays aligned.
    if (i > 2) continue;
    TMavaIncliningTestDraftReading& d = *Readings[i];
    // If the mark is not found, position and plate thickness keep the zeros from Clear, while the
    // drafts are still taken over.
    if (const TMavaDraughtMark* M = Owner->ProjectSettings->DraughtMark(Mark)) {
      d.SetPosition(M->X);
      d.SetKeelPlateThickness(M->KeelPlateThickness);
    }
    d.SetDraftPS(PS);
    d.SetDraftSB(SB);
  }
}

void TMavaIncliningTest::LoadBinary(TMavaFileBuffer& B) {
  // Fields an older record does not contain keep the values set here; before Fv814, for instance,
  // UseMidshipMarks stays true.
  Clear();
  const std::uint16_t v = B.Version;
  const int F = FloatBytes(B);
  if (v >= Fv812) {
    for (std::string* s : {&ShipName, &CallSign, &IMONumber, &MMSINumber, &Flag, &Classification,
                           &ClassIdentification, &Builder, &YardNumber, &YearBuilt, &Location})
      B.LoadString(*s);
    B.LoadDateTime(TestDate);
    for (std::string* s :
         {&YardRepresentatives, &OwnerRepresentatives, &ClassRepresentatives, &AdditionalAttendees, &ConductedBy})
      B.LoadString(*s);
    B.LoadFloat(WindSpeed);
    B.LoadString(WindDirection);
    B.LoadString(Notes);
    if (v >= Fv813)
      for (bool* f : {&CorrectForDeflection, &WeatherConditionsOK, &SufficientWaterDepth, &MooringLinesSlack})
        B.LoadBoolean(*f);
    if (v >= Fv814) B.LoadBoolean(UseMidshipMarks);
    if (v >= Fv933) {
      B.LoadByte(StoredOption);
      B.LoadByte(TestKind);
      // Only two kinds exist; any other byte is damage.
      if (TestKind > TkLightweightSurvey) {
        // The kind is put back to a valid value before the read is failed, and the lists are still
        // empty on this return.
        TestKind = TkInclining;
        B.FailRead();
        return;
      }
    }
    if (v >= Fv1131 && v <= Fv1517) {
      // Takes up the unused boolean that SaveBinary writes for the same versions, so that the next
      // field is read from the right place.
      bool Ignored = false;
      B.LoadBoolean(Ignored);
    }
    if (v >= Fv1355) B.LoadFloat(LightshipVCG);
  }
  Arrangement.LoadBinary(B);
  // Stops before the counts below are interpreted, since after a failed read they would mean
  // nothing.
  if (B.ReadError) return;
  B.LoadFloat(WaterDensity);

  std::int32_t n = 0;
  B.LoadInteger(n);
  // A test weight is a string length and seven floats (weight, three coordinates, three
  // dimensions): at least 60 bytes with 8-byte floats, 32 with 4-byte ones.
  if (!B.CheckCount(n, 4 + 7 * F)) return;
  TestWeights.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n && !B.ReadError; ++i) {
    TMavaIncliningWeight* W = AddTestWeight();
    // Removes the default block that AddTestWeight gives to new weights, so the dimensions come
    // from the record.
    W->Clear();
    W->LoadBinary(B);
  }
  n = 0;
  B.LoadInteger(n);
  if (!B.CheckCount(n, 4 + F)) return;
  Pendulums.reserve(static_cast<std::size_t>(n));
  // The pendulums have to be complete before the first observation is added, because AddMove takes
  // the number of readings from them.
  for (std::int32_t i = 0; i < n && !B.ReadError; ++i) AddPendulum()->LoadBinary(B);

  if (v >= Fv813) {
    for (TMavaIncliningTestDraftReading* d : {&DraftAft, &DraftMid, &DraftForward}) d->LoadBinary(B);
  } else {
    LoadLegacyDraftReadings(B);
  }

  n = 0;
  B.LoadInteger(n);
  // Each observation holds at least its shift count and one float per pendulum.
  const std::int64_t MoveSize = 4 + static_cast<std::int64_t>(Pendulums.size()) * F;
  // With two pendulums and 8-byte floats an observation needs at least 4 + 2 * 8 = 20 bytes. The
  // size is computed in 64 bits so that a large pendulum count cannot overflow it.
  if (!B.CheckCount(n, MoveSize)) return;
  Moves.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n && !B.ReadError; ++i) {
    TMavaIncliningTestMove* M = AddMove();
    if (v >= Fv1312) B.LoadBoolean(M->Discard);
    std::int32_t Shifts = 0;
    B.LoadInteger(Shifts);
    // A shift takes an index and a float. A count that cannot fit ends the whole load, leaving the
    // observations read so far and the four weight lists empty.
    if (!B.CheckCount(Shifts, 4 + F)) return;
    M->Shifts.reserve(static_cast<std::size_t>(Shifts));
    for (std::int32_t k = 0; k < Shifts && !B.ReadError; ++k) {
      TMavaIncliningTestWeightShift* S = M->AddShift();
      std::int32_t W = -1;
      B.LoadInteger(W);
      // An index that matches no test weight gives null, and such a shift contributes no moment.
      S->TestWeight = TestWeight(W);
      B.LoadFloat(S->Distance);
    }
    // AddMove has already sized the readings, so this loop reads one float per pendulum.
    for (double& r : M->Readings) B.LoadFloat(r);
  }
  LiquidsToRemove.LoadBinary(B);
  WeightsToRemove.LoadBinary(B);
  // Before Fv812 the record has no list of relocated weights; it stays empty from Clear, and the
  // weights to add follow directly.
  if (v >= Fv812) WeightsToRelocate.LoadBinary(B);
  WeightsToAdd.LoadBinary(B);
}
