/*
 * Gives a freight container its measures, its place in the stowage drawing and its label and
 * colour, and moves it to and from versioned binary records. The slots and ports a container
 * refers to belong to the arrangement and the port list, and newer records hold them as indexes
 * into those. Both lists must therefore be filled before a container is read, or its references
 * stay empty. Sizes come from a table in metres and are converted to project units only when asked
 * for. Reading and writing must test the same versions in the same order, since the records carry
 * no field names.
 */
#include "loading/MavaContainer.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "foundation/MavaBaseUnitColors.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "loading/MavaLoadCase.h"
#include "loading/MavaLoadCaseDrawings.h"
#include "loading/MavaLoadCaseList.h"
#include "model/MavaLoadicatorData.h"
#include "model/MavaPortList.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"

namespace {
// One row per TMavaContainerSize value, in the enum's order: Cs20x8x86 is 2 and finds 6.058 x
// 2.438 x 2.591. The same number is saved in files, so a row put in between would change the size
// of stored containers.
struct TSizeRow {
  double Length, Width, Height;
};
// Series 1 freight containers and the common non-ISO lengths, in metres.
constexpr std::array<TSizeRow, ContainerSizeCount> SizeTable{{
    {2.991, 2.438, 2.438},  {6.058, 2.438, 2.438},  {6.058, 2.438, 2.591},  {6.058, 2.438, 2.896},
    {6.058, 2.462, 2.896},  {6.058, 2.5, 2.591},    {6.058, 2.5, 2.896},    {7.316, 2.438, 2.438},
    {7.316, 2.438, 2.591},  {7.43, 2.595, 2.591},   {7.43, 2.595, 2.896},   {9.125, 2.438, 2.438},
    {9.125, 2.438, 2.591},  {9.125, 2.438, 2.896},  {10.659, 2.43, 2.59},   {12.192, 2.438, 2.438},
    {12.192, 2.438, 2.591}, {12.192, 2.438, 2.896}, {12.192, 2.462, 2.896}, {12.192, 2.5, 2.591},
    {12.192, 2.5, 2.896},   {13.107, 2.438, 2.591}, {13.716, 2.438, 2.591}, {13.716, 2.438, 2.896},
    {13.716, 2.5, 2.896},   {14.63, 2.591, 2.908},  {14.935, 2.595, 2.591}, {14.935, 2.595, 2.896},
    {16.154, 2.591, 2.908},
}};

// Null when the model has no load-case list; the callers below then use a default size, the normal
// text order or no slots.
TMava2DContainerArrangement* ArrangementOf(const TTavren* Model) {
  TMavaLoadCaseList* L = LoadCaseListOf(Model);
  return L ? &L->ContainerArrangement : nullptr;
}

// Pads to two digits but cuts nothing: 7 gives "07" and 112 gives "112".
std::string TwoDigits(std::int32_t Value) {
  char Text[16];
  std::snprintf(Text, sizeof Text, "%02d", Value);
  return Text;
}
}  // namespace

void ContainerDimensions(std::uint8_t Size, double& Length, double& Width, double& Height) {
  // Size may come straight from a file as any byte, so the test keeps the index inside the table.
  const TSizeRow& r = SizeTable[Size < ContainerSizeCount ? Size : 0];
  Length = r.Length;
  Width = r.Width;
  Height = r.Height;
}

// Null also when the data holds a port list of another type, because the cast fails.
TMavaPortList* PortListOf(const TTavren* Model) {
  return Model && Model->LoadicatorData ? dynamic_cast<TMavaPortList*>(Model->LoadicatorData->Ports.get()) : nullptr;
}

// --- trip --------------------------------------------------------------------

void TMavaTripData::Assign(const TMavaTripData& Source) {
  // The pointers are shared, not cloned: both trips then refer to the same port objects, which the
  // port list keeps.
  Port1 = Source.Port1;
  Port2 = Source.Port2;
  Port3 = Source.Port3;
}

void TMavaTripData::LoadBinary(TMavaFileBuffer& B) {
  // Starts empty, so a port that can't be resolved below stays unset.
  Clear();
  TMavaPortList* Ports = PortListOf(Owner);
  for (TMavaPortData** P : {&Port1, &Port2, &Port3}) {
    if (B.Version >= Fv351) {
      std::int32_t Index = -1;
      B.LoadInteger(Index);
      *P = Ports ? Ports->Port(Index) : nullptr;
    } else {
      std::string Name;
      B.LoadString(Name);
      // An empty name means no port. After a read error the name may be incomplete and must not
      // reach the port list.
      if (Name.empty() || !Ports || B.ReadError) continue;
      *P = Ports->FindPort(Name);
      // Reading an old file can thus lengthen the model's port list.
      if (!*P) *P = Ports->AddPort(Name);
    }
  }
}

void TMavaTripData::SaveBinary(TMavaFileBuffer& B) const {
  const TMavaPortList* Ports = PortListOf(Owner);
  for (const TMavaPortData* P : {Port1, Port2, Port3}) {
    // Without a port list -1 is written. In older versions a port that is no longer in the list
    // becomes an empty name, which LoadBinary takes as no port.
    if (B.Version >= Fv351)
      B.AddInteger(Ports ? Ports->IndexOf(P) : -1);
    else
      B.AddString(P && Ports && Ports->IndexOf(P) >= 0 ? P->Name : std::string());
  }
}

// --- container -----------------------------------------------------------------

TMavaContainer::TMavaContainer(TMavaLoadCase* AOwner) : Owner(AOwner), Trip(AOwner ? AOwner->Model() : nullptr) {
  // Owner is already set here, which Clear needs to find the drawing's default size.
  Clear();
}

TTavren* TMavaContainer::Model() const { return Owner ? Owner->Model() : nullptr; }

void TMavaContainer::Clear() {
  Slots.clear();
  Weight = 0.0;
  VCGFraction = 0.45;
  const TMava2DContainerArrangement* A = ArrangementOf(Model());
  Size = A ? A->DefaultSize : static_cast<std::uint8_t>(Cs20x8x8);
  Colour = RandomPastelColor();
  Trip.Clear();
  Index = -1;
}

void TMavaContainer::Assign(const TMavaContainer& Source) {
  Weight = Source.Weight;
  VCGFraction = Source.VCGFraction;
  Size = Source.Size;
  Trip.Assign(Source.Trip);
}

void TMavaContainer::AddSlot(TMavaStowageSlot* Slot) {
  if (Slot) Slots.push_back(Slot);
}

void TMavaContainer::Dimensions(double& Length, double& Width, double& Height) const {
  ContainerDimensions(Size, Length, Width, Height);
  const TTavren* M = Model();
  const int System = M && M->ProjectSettings ? M->ProjectSettings->UnitSystem : 0;
  // The table is in metres, which is unit system 0, so nothing needs converting; a missing model
  // or missing settings count as 0 too.
  if (System == 0) return;
  Length = TMavaProjectUnits::ConvertLength(Length, 0, System);
  Width = TMavaProjectUnits::ConvertLength(Width, 0, System);
  Height = TMavaProjectUnits::ConvertLength(Height, 0, System);
}

void TMavaContainer::SlotExtents(T3DCoordinate& Min, T3DCoordinate& Max) const {
  Min = Max = {};
  if (Slots.empty()) return;
  Min = Slots.front()->Min;
  Max = Slots.front()->Max;
  double Bottom = Min.Z;
  for (const TMavaStowageSlot* S : Slots) {
    Min = {std::min(Min.X, S->Min.X), std::min(Min.Y, S->Min.Y), std::min(Min.Z, S->Min.Z)};
    Max = {std::max(Max.X, S->Max.X), std::max(Max.Y, S->Max.Y), std::max(Max.Z, S->Max.Z)};
    Bottom = std::max(Bottom, S->Min.Z);
  }
  // Replaces the union's lowest bottom: slots with bottoms at 2.0 and 2.3 give 2.3.
  Min.Z = Bottom;
}

void TMavaContainer::Extents(T3DCoordinate& Min, T3DCoordinate& Max) const {
  T3DCoordinate SMin, SMax;
  SlotExtents(SMin, SMax);
  double L = 0.0, W = 0.0, H = 0.0;
  Dimensions(L, W, H);
  const double cx = 0.5 * (SMin.X + SMax.X), cy = 0.5 * (SMin.Y + SMax.Y);
  // The first slot decides for the whole container. For a length of 6.058 in slots from X 10 to
  // 16.2, the container spans 10 to 16.058, or is centred on 13.1 in a turned bay.
  if (!Slots.empty() && Slots.front()->Turned) {
    Min.X = cx - 0.5 * W;
    Max.X = cx + 0.5 * W;
    Min.Y = cy - 0.5 * L;
    Max.Y = cy + 0.5 * L;
  } else {
    Min.X = SMin.X;
    Max.X = SMin.X + L;
    Min.Y = cy - 0.5 * W;
    Max.Y = cy + 0.5 * W;
  }
  Min.Z = SMin.Z;
  Max.Z = SMin.Z + H;
}

// Row and tier come from the first slot. Bays 1 and 3 give bay "02"; with no slot, or more than
// two, the bay shows as "00".
std::string TMavaContainer::PositionText() const {
  std::int32_t Bay = 0, Row = 0, Tier = 0;
  if (!Slots.empty()) {
    const TMavaStowageSlot& S = *Slots.front();
    Row = S.Row;
    Tier = S.Tier;
    if (Slots.size() == 1)
      Bay = S.Bay;
    else if (Slots.size() == 2)
      Bay = (Slots[0]->Bay + Slots[1]->Bay) / 2;
  }
  const TMava2DContainerArrangement* A = ArrangementOf(Model());
  const bool Alternative = A && A->AlternativeOrder;
  return TwoDigits(Bay) + " " + TwoDigits(Alternative ? Tier : Row) + " " + TwoDigits(Alternative ? Row : Tier);
}

TColor TMavaContainer::DisplayColour() const {
  for (const TMavaPortData* P : {Trip.Port3, Trip.Port2, Trip.Port1})
    if (P) return P->Colour;
  return Colour;
}

void TMavaContainer::LoadBinary(TMavaFileBuffer& B) {
  Clear();
  B.LoadFloat(Weight);
  B.LoadFloat(VCGFraction);
  std::int32_t S = 0;
  B.LoadInteger(S);
  // Cut to a byte; a number outside the table is kept here and handled in ContainerDimensions.
  Size = static_cast<std::uint8_t>(S);
  B.LoadInteger(Colour);
  Trip.LoadBinary(B);
  if (B.Version < Fv352) return;
  std::uint8_t n = 0;
  B.LoadByte(n);
  const TMava2DContainerArrangement* A = ArrangementOf(Model());
  for (int i = 0; i < n && !B.ReadError; ++i) {
    // Hides the member of the same name, which keeps the -1 set by Clear.
    std::int32_t Index = -1;
    B.LoadInteger(Index);
    // An index that finds no slot is dropped, so the container can end up with fewer slots than
    // were stored.
    if (TMavaStowageSlot* Slot = A ? A->Slot(Index) : nullptr) Slots.push_back(Slot);
  }
}

void TMavaContainer::SaveBinary(TMavaFileBuffer& B) const {
  B.AddFloat(Weight);
  B.AddFloat(VCGFraction);
  B.AddInteger(Size);
  B.AddInteger(Colour);
  Trip.SaveBinary(B);
  if (B.Version < Fv352) return;
  const TMava2DContainerArrangement* A = ArrangementOf(Model());
  // The count is one byte, and exactly that many indexes must follow it: 300 slots would be
  // written as 255 and 255 indexes.
  const std::size_t n = std::min<std::size_t>(Slots.size(), 255);
  B.AddByte(static_cast<std::uint8_t>(n));
  for (std::size_t i = 0; i < n; ++i) B.AddInteger(A ? A->IndexOfSlot(Slots[i]) : -1);
}
