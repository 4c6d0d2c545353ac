/*
 * Implements the editing, drawing, table output and versioned storage of a point, the list that
 * owns the points, and the replaceable hooks through which other calculations hear of removed
 * objects. Which list holds a point follows from its kind, so a kind change goes through
 * SetPointType, which moves a listed point. The location and compartment setters end in
 * Invalidate, which flags the results that depend on the point. The model file and the clipboard
 * share WriteRecord and ReadRecord, whose version branches must stay in step field by field.
 */
#include "model/MavaCriticalPoint.h"
#include "model/MavaWindSilhouette.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "drawing/MavaOpenGLModelServices.h"
#include "drawing/MavaViewportServices.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "foundation/MavaWaveInterface.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaObjectUsers.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "platform/Translate.h"

// --- kinds ---------------------------------------------------------------------

std::string CriticalPointTypeName(TMavaCriticalPointType Type) {
  // Indexed by the kind's number, so the order must follow the enumeration. The length is fixed by
  // CriticalPointTypeCount: a kind added without a name here would hand Translate a null pointer.
  static const char* const Names[CriticalPointTypeCount] = {
      "Marker",     "Unprotected",     "Weathertight", "Deck line",        "Margin line", "Connection",
      "Connection (WT)", "Pipe",       "Escape route", "Class A bulkhead", "Water tight"};
  return Type < CriticalPointTypeCount ? Translate(Names[Type]) : std::string();
}

bool IsDamageRelevantType(TMavaCriticalPointType Type) {
  // Leaves out CtMarker, CtDeckLine and CtMarginline, so Invalidate does not touch the damage
  // stability flag for them.
  return Type == CtDownFlooding || Type == CtWeatherTight || (Type >= CtTankConnectionUnprotected && Type <= CtWatertight);
}

bool IsConnectionType(TMavaCriticalPointType Type) {
  // A range test, so these kinds must stay adjacent in the enumeration. It also decides whether a
  // record holds a second tank index, so changing the range changes the file layout.
  return Type >= CtTankConnectionUnprotected && Type <= CtWatertight;
}

TMavaPointTypeArray TypeSetToArray(TMavaCriticalPointTypeSet Set) {
  TMavaPointTypeArray Result;
  // Bit i stands for kind i, so the array comes out in ascending order: a set of 5 gives kinds 0
  // and 2.
  for (int i = 0; i < CriticalPointTypeCount; ++i)
    if (Set & (1u << i)) Result.push_back(static_cast<TMavaCriticalPointType>(i));
  return Result;
}

namespace {

std::string EscapeCellText(const std::string& S) {
  std::string r;
  r.reserve(S.size());
  // Each input character is replaced once, so the ampersands brought in by the replacements are
  // not escaped again.
  for (char c : S) {
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      default: r += c;
    }
  }
  return r;
}

void SaveName(TMavaFileBuffer& B, const std::string& Name) {
  // LoadName must switch at the same version, or a name would be read in the wrong form and shift
  // the fields after it.
  if (B.Version >= Fv447)
    B.AddWideString(Name);
  else
    B.AddString(Name);
}

void LoadName(TMavaFileBuffer& B, std::string& Name) {
  if (B.Version >= Fv447)
    B.LoadWideString(Name);
  else
    B.LoadString(Name);
}

std::string ShownName(IMavaLinkedTank* Tank) { return Tank ? Tank->GetDisplayName() : std::string(); }

// The smallest point record (the oldest form): a name count, the type, the
// symmetry flag and a location in single floats.
constexpr std::int64_t MinPointRecord = 4 + 4 + 1 + 3 * 4;

}  // namespace

// --- the point -------------------------------------------------------------------

TMavaCriticalPoint::TMavaCriticalPoint(TTavrenOwner* AOwner) : TTavrenBase(AOwner) {}

TMavaCriticalPoint::~TMavaCriticalPoint() = default;

TMavaCriticalPointList* TMavaCriticalPoint::List() const {
  // A point without a model has no list, so callers test the result for null.
  TTavren* M = Model();
  return M ? M->CriticalPoints.get() : nullptr;
}

void TMavaCriticalPoint::SetPointType(TMavaCriticalPointType Value) {
  // An out-of-range kind becomes a marker, which keeps FPointType valid as an index into the
  // lists.
  if (Value >= CriticalPointTypeCount) Value = CtMarker;
  if (Value == FPointType) return;
  // The old list is fetched before FPointType changes, because GetOwnerList picks the list by the
  // current kind. An unlisted point skips the search and only changes its kind.
  TTavrenObjectList* From = FListed ? GetOwnerList() : nullptr;
  const int Index = From ? From->IndexOf(this) : -1;
  FPointType = Value;
  // A listed point goes to the end of its new list, so its global index changes, and so may those
  // of other points.
  if (Index >= 0) {
    From->Delete(Index);
    if (TTavrenObjectList* To = GetOwnerList()) To->Add(this);
  }
}

TColor TMavaCriticalPoint::GetColor() {
  TTavren* M = Model();
  // Selection overrides the kind's colour. Without a model there are no preferences, so the
  // configurable kinds give 0 while the fixed colours still apply.
  if (IsSelected() && M) return M->Preferences->SelectColor;
  const TMavaPreferences* P = M ? M->Preferences.get() : nullptr;
  switch (FPointType) {
    case CtMarker: return P ? P->CpMarkerColor : 0;
    case CtDownFlooding: return P ? P->CpDowFlooding : 0;
    case CtWeatherTight: return P ? P->CpWeatherTight : 0;
    case CtDeckLine: return P ? P->CpDeckLine : 0;
    case CtMarginline: return P ? P->CpMarginLine : 0;
    case CtTankConnectionUnprotected: return P ? P->CpConnectionUP : 0;
    case CtTankConnectionProtected: return 0xFF00FF;
    case CtPipe: return 0x00FF00;
    case CtEscapeRoute: return 9775567;
    case CtWatertight: return 0x008000;
    case CtClassABulkhead: return 255;
  }
  return 0;
}

TTavrenObjectList* TMavaCriticalPoint::GetSelectionList() {
  TTavren* M = Model();
  return M ? &M->SelectedCriticalPoints : nullptr;
}

TTavrenObjectList* TMavaCriticalPoint::GetOwnerList() {
  TMavaCriticalPointList* L = List();
  return L ? &L->TypeList(FPointType) : nullptr;
}

void TMavaCriticalPoint::Assign(const TTavrenBase& Source) {
  TTavrenBase::Assign(Source);
  const auto* S = dynamic_cast<const TMavaCriticalPoint*>(&Source);
  // A source of another class passes on its base part only, and assignment to itself stops here.
  if (!S || S == this) return;
  Name = S->Name;
  Location = S->Location;
  Symmetric = S->Symmetric;
  Enabled = S->Enabled;
  // Goes through the setter so that a listed target also changes list. FListed and Attachment are
  // not copied, as they describe the target itself.
  SetPointType(S->FPointType);
  PointByte = S->PointByte;
  PointTag = S->PointTag;
  FCompartment1 = S->FCompartment1;
  FCompartment2 = S->FCompartment2;
  Protected = S->Protected;
  PointValue = S->PointValue;
}

void TMavaCriticalPoint::Clear() {
  TTavrenBase::Clear();
  Name = "<>";
  Location = T3DCoordinate{};
  Symmetric = false;
  Enabled = true;
  // A listed point moves to the list of markers as part of being cleared.
  SetPointType(CtMarker);
  PointByte = 0;
  PointTag = 0;
  FCompartment1 = FCompartment2 = nullptr;
  Protected = false;
  PointValue = 0.0;
}

// Acts on the kind the point has at the time of the call. MarkModified governs the file-changed
// flag alone; the compartment setters pass false and still flag the calculations.
void TMavaCriticalPoint::Invalidate(bool MarkModified) {
  TTavren* M = Model();
  if (!M) return;
  if (FPointType == CtDownFlooding) M->Loadcases->InvalidateAll();
  if (IsDamageRelevantType(FPointType)) M->ProbDamageStability->Modified = true;
  if (MarkModified) M->SetFileChanged(true);
}

void TMavaCriticalPoint::SetLocation(const T3DCoordinate& Value) {
  // Moves of up to 1e-5 are dropped without storing the value, so conversion noise does not
  // discard load case results.
  if (Distance3D(Value, Location) <= 1e-5) return;
  Location = Value;
  Invalidate(true);
}

void TMavaCriticalPoint::SetCompartment1(IMavaLinkedTank* Tank) {
  if (Tank == FCompartment1) return;
  FCompartment1 = Tank;
  Invalidate(false);
}

void TMavaCriticalPoint::SetCompartment2(IMavaLinkedTank* Tank) {
  if (Tank == FCompartment2) return;
  FCompartment2 = Tank;
  Invalidate(false);
}

void TMavaCriticalPoint::SetProtected(bool Value) {
  if (Value == Protected) return;
  Protected = Value;
  TTavren* M = Model();
  if (!M) return;
  // Flags damage stability but leaves the load cases as they are, which Invalidate would not do
  // for a CtDownFlooding point.
  if (IsDamageRelevantType(FPointType)) M->ProbDamageStability->Modified = true;
  M->SetFileChanged(true);
}

IMavaLinkedTank* TMavaCriticalPoint::OtherCompartment(const IMavaLinkedTank* Tank) const {
  // Tank is tested first because a null would otherwise equal an unset compartment and return the
  // opposite one.
  if (Tank && Tank == FCompartment1) return FCompartment2;
  if (Tank && Protected && Tank == FCompartment2) return FCompartment1;
  return nullptr;
}

std::int32_t TMavaCriticalPoint::GlobalIndex() {
  TMavaCriticalPointList* L = List();
  if (!L) return -1;
  const int Index = L->TypeList(FPointType).IndexOf(this);
  if (Index < 0) return -1;
  std::int32_t Result = Index;
  // The inverse of TMavaCriticalPointList::Point. With 3 points of kind 0 and 4 of kind 1, the
  // second point of kind 2 gets 1 + 3 + 4 = 8.
  for (int t = 0; t < FPointType; ++t) Result += L->TypeList(static_cast<TMavaCriticalPointType>(t)).Count();
  return Result;
}

std::string TMavaCriticalPoint::DisplayName() const {
  std::string Text = Name;
  switch (FPointType) {
    case CtDownFlooding:
    case CtWeatherTight:
    case CtTankConnectionUnprotected:
    case CtTankConnectionProtected:
    case CtEscapeRoute:
    case CtClassABulkhead:
    case CtWatertight:
      if (FCompartment1) {
        const std::string Tank = FCompartment1->GetDisplayName();
        // The tank is left out when the point already bears its name: "Vent" in tank "WB1" shows
        // as "Vent [WB1]", but a point named "WB1" stays "WB1".
        if (Name != Tank) {
          if (!Text.empty()) Text += ' ';
          Text += "[" + Tank + "]";
        }
      }
      break;
    default:
      break;
  }
  if (IsConnectionType(FPointType) && FCompartment2) {
    // Escape routes get the two-way arrow whatever Protected says; the other kinds get it only
    // when protected.
    Text += (Protected || FPointType == CtEscapeRoute) ? " <=> " : " => ";
    Text += "[" + FCompartment2->GetDisplayName() + "]";
  }
  return Text;
}

void TMavaCriticalPoint::TableRow(std::vector<std::string>& Cells, bool Short, bool WithDisplayName) {
  // Empties the caller's vector and fixes its length, so cells that do not apply to a kind stay
  // blank and the columns keep their places.
  Cells.assign(Short ? 5 : 9, std::string());
  Cells[0] = EscapeCellText(WithDisplayName ? DisplayName() : Name);
  Cells[1] = CriticalPointTypeName(FPointType);
  TTavren* M = Model();
  // A class A bulkhead shows no coordinates, and its symmetry cell below reads "No" whatever the
  // flag says.
  if (FPointType != CtClassABulkhead && M) {
    const TMavaProjectUnits& U = *M->ProjectUnits;
    Cells[2] = U.FormatX(Location.X);
    Cells[3] = U.FormatY(Location.Y);
    Cells[4] = U.FormatZ(Location.Z);
  }
  if (Short) return;
  Cells[5] = Translate(Symmetric && FPointType != CtClassABulkhead ? "Yes" : "No");
  if (!IsDamageRelevantType(FPointType)) return;
  Cells[6] = EscapeCellText(ShownName(FCompartment1));
  // These two kinds lead from a tank to the sea, so FCompartment2 is not shown and the last cell
  // stays empty.
  if (FPointType == CtDownFlooding || FPointType == CtWeatherTight) {
    Cells[7] = Translate("Sea");
    return;
  }
  Cells[7] = EscapeCellText(ShownName(FCompartment2));
  if (FPointType == CtEscapeRoute) return;
  // The last column has two meanings: the length PointValue for watertight points, the protection
  // flag for the kinds that remain.
  if (FPointType == CtWatertight)
    Cells[8] = M ? M->ProjectUnits->Dimensions()->FormatValue(PointValue) : std::string();
  else
    Cells[8] = Translate(Protected ? "Yes" : "No");
}

double TMavaCriticalPoint::ImmersionDistance(const T3DPlane& Plane, const IMavaWaveSettings* Wave) const {
  // P is taken by value, so the wave's offset never reaches the stored Location. The mirror image
  // gets an offset of its own.
  auto Distance = [&](T3DCoordinate P) {
    if (Wave) {
      T3DCoordinate Offset{};
      Wave->TransformPoint(Offset, P, T3DCoordinate{Plane.A, Plane.B, Plane.C});
      P = AddPoints(P, Offset);
    }
    return DistanceToPlane(P, Plane);
  };
  double Result = Distance(Location);
  // The smaller signed distance is the deeper one: 0.4 and -0.1 give -0.1, which IsImmersed counts
  // as immersed.
  if (Symmetric) Result = std::min(Result, Distance({Location.X, -Location.Y, Location.Z}));
  return Result;
}

void TMavaCriticalPoint::Delete() {
  if (TTavren* M = Model()) {
    // The notification and the kind test need the living point, so they come before the base
    // Delete, which destroys it.
    DamageUsers().ForgetCriticalPoint(*M, this);
    if (IsDamageRelevantType(FPointType)) M->ProbDamageStability->Modified = true;
  }
  TTavrenBase::Delete();
}

void TMavaCriticalPoint::DrawAt(IMavaOpenGLViewport& Viewport, const T3DCoordinate& At, const std::string& Label,
                                double Size) {
  // The marker's size is a length of the model: its largest projection on
  // the screen along the three axes gives the dot's size in pixels.
  const T3DCoordinate Centre = Viewport.Project(At);
  double Pixels = 0.0;
  for (const T3DCoordinate& D : {T3DCoordinate{Size, 0, 0}, T3DCoordinate{0, Size, 0}, T3DCoordinate{0, 0, Size}}) {
    const T3DCoordinate Q = Viewport.Project(AddPoints(At, D));
    // A NaN projection fails the comparison in std::max and leaves Pixels unchanged, so the test
    // below has only infinity to catch.
    Pixels = std::max(Pixels, std::hypot(Q.X - Centre.X, Q.Y - Centre.Y));
  }
  // A projection of 5 pixels gives a dot of 10, 0.5 is raised to 3 and 40 is cut to 64. The limits
  // keep the value inside the byte that DrawPoint receives; an infinite projection falls back to
  // 3.
  const double Dot = std::isfinite(Pixels) ? std::clamp(2.0 * Pixels, 3.0, 64.0) : 3.0;
  const TColor Colour = GetColor();
  Viewport.DrawPoint(At, static_cast<std::uint8_t>(Dot), Colour, IsSelected());
  // Other viewports get the dot without its label.
  if (auto* V = dynamic_cast<IMavaOpenGLModelViewport*>(&Viewport)) {
    V->SetColor(Colour & 0xFF, (Colour >> 8) & 0xFF, (Colour >> 16) & 0xFF, 255);
    V->DrawText(At, Label, 0);
  }
}

void TMavaCriticalPoint::Draw(IMavaOpenGLViewport& Viewport) {
  if (FPointType == CtClassABulkhead) return;
  TTavren* M = Model();
  // A length of 100 gives a marker size of 0.2. Without a model the size is 0, every projection
  // meets the centre and DrawAt falls back to its minimum dot.
  const double Size = 0.002 * (M ? M->ProjectSettings->LengthBetweenPerpendiculars() : 0.0);
  const std::string Base = DisplayName();
  // The sign of Y names the side: a symmetric point at -2.5 gets (S) and its mirror image (P).
  // Within 1e-4 of the centre plane neither gets a suffix.
  auto Suffix = [&](double Y) {
    if (!Symmetric) return std::string();
    if (Y < -1e-4) return std::string(" (S)");
    if (Y > 1e-4) return std::string(" (P)");
    return std::string();
  };
  DrawAt(Viewport, Location, Base + Suffix(Location.Y), Size);
  if (Symmetric) {
    const T3DCoordinate Mirror{Location.X, -Location.Y, Location.Z};
    DrawAt(Viewport, Mirror, Base + Suffix(Mirror.Y), Size);
  }
}

void TMavaCriticalPoint::Extents(T3DCoordinate& Min, T3DCoordinate& Max) {
  MinMax(Location, Min, Max);
  TTavren* M = Model();
  // The mirror image widens the extents only while both halves of the model are shown.
  if (Symmetric && M && M->Display->ModelView() == TMavaModelView::MvBoth)
    MinMax({Location.X, -Location.Y, Location.Z}, Min, Max);
}

// Rotate, Scale and Move write Location directly, without the threshold and the invalidation of
// SetLocation.
void TMavaCriticalPoint::Rotate(double S1, double C1, double S2, double C2, double S3, double C3) {
  Location = RotatePoint(Location, S1, C1, S2, C2, S3, C3);
}

void TMavaCriticalPoint::Scale(const T3DCoordinate& Factors) {
  Location = {Location.X * Factors.X, Location.Y * Factors.Y, Location.Z * Factors.Z};
}

void TMavaCriticalPoint::Move(const T3DCoordinate& Offset) { Location = AddPoints(Location, Offset); }

// --- the record ------------------------------------------------------------------

TMavaCriticalPointType TMavaCriticalPoint::TypeForVersion(TMavaCriticalPointType Type, std::uint16_t Version) {
  // A protected connection is still stored as unprotected at version 142 and keeps its kind from
  // 143 on. The later kinds fall back to markers, as a watertight point does at 239. FPointType
  // itself is not changed.
  if (Type == CtTankConnectionProtected && Version <= 142) return CtTankConnectionUnprotected;
  if (Type == CtEscapeRoute && Version < 223) return CtMarker;
  if (Type == CtClassABulkhead && Version < 231) return CtMarker;
  if (Type == CtWatertight && Version < 240) return CtMarker;
  return Type;
}

void TMavaCriticalPoint::WriteRecord(TMavaFileBuffer& B) const {
  const std::uint16_t v = B.Version;
  TTavren* M = Model();
  // The index -1 stands for no tank and is also written when the point has no model.
  auto IndexOf = [&](IMavaLinkedTank* Tank) { return M && Tank ? M->TankList->IndexOfTank(Tank) : -1; };
  SaveName(B, Name);
  // The layout depends on the kind as written, not on FPointType, since the reader has only the
  // stored number to go by. An escape route saved at version 200 becomes a marker and stores one
  // tank index.
  const TMavaCriticalPointType Written = TypeForVersion(FPointType, v);
  if (v >= 30) {
    B.AddInteger(Written);
    B.AddInteger(IndexOf(FCompartment1));
    if (v >= 35 && IsConnectionType(Written)) B.AddInteger(IndexOf(FCompartment2));
  } else {
    // Before version 30 the numbering was shorter: CtWeatherTight (2) merges into 1, CtDeckLine
    // (3) becomes 2, and kinds written as 4 or above become 3.
    int Old = std::min<int>(Written, 4);
    if (Old >= 2) --Old;
    B.AddInteger(Old);
  }
  B.AddBoolean(Symmetric);
  if (v >= 62) B.AddBoolean(Protected);
  B.AddCoordinate(Location);
  if (v >= 240) B.AddFloat(PointValue);
  if (v >= 311) B.AddBoolean(Enabled);
}

void TMavaCriticalPoint::ReadRecord(TMavaFileBuffer& B) {
  const std::uint16_t v = B.Version;
  TTavren* M = Model();
  auto Tank = [&](std::int32_t Index) { return M ? M->TankList->GetTank(Index) : nullptr; };
  LoadName(B, Name);
  std::int32_t Type = 0;
  IMavaLinkedTank* First = nullptr;
  IMavaLinkedTank* Second = nullptr;
  if (v >= 30) {
    B.LoadInteger(Type);
    std::int32_t Index = -1;
    B.LoadInteger(Index);
    First = Tank(Index);
    // Tests the stored number before it is corrected to a known kind. The condition must match the
    // one in WriteRecord, or the fields that follow would be read from the wrong place.
    if (v >= 35 && Type >= CtTankConnectionUnprotected && Type <= CtWatertight) {
      Index = -1;
      B.LoadInteger(Index);
      Second = Tank(Index);
    }
  } else {
    B.LoadInteger(Type);
    // Undoes the shift of WriteRecord: 2 becomes 3 and 3 becomes 4, while 1 stays CtDownFlooding.
    if (Type > 1 && Type < CriticalPointTypeCount) ++Type;
  }
  // A kind the program does not know reads as a marker.
  if (Type < 0 || Type >= CriticalPointTypeCount) Type = CtMarker;
  // A lone tank of an escape route is kept as the first compartment, the one from which
  // OtherCompartment starts.
  if (Type == CtEscapeRoute && Second && !First) std::swap(First, Second);
  SetPointType(static_cast<TMavaCriticalPointType>(Type));
  // Assigned directly rather than through the setters, so reading a record does not invalidate any
  // results.
  FCompartment1 = First;
  FCompartment2 = Second;
  B.LoadBoolean(Symmetric);
  // Fields that the version does not store get a fixed default first, so reading over a used point
  // leaves no old value behind.
  Protected = false;
  if (v >= 62) B.LoadBoolean(Protected);
  B.LoadCoordinate(Location);
  PointValue = 0.0;
  if (v >= 240) B.LoadFloat(PointValue);
  Enabled = true;
  if (v >= 311) B.LoadBoolean(Enabled);
}

void TMavaCriticalPoint::LoadBinary(TMavaFileBuffer& Source) {
  // SaveBinary writes the base part ahead of the record, so it must be read first. The clipboard
  // carries the record alone.
  TTavrenBase::LoadBinary(Source);
  ReadRecord(Source);
}

void TMavaCriticalPoint::SaveBinary(TMavaFileBuffer& Destination) {
  TTavrenBase::SaveBinary(Destination);
  WriteRecord(Destination);
}

void TMavaCriticalPoint::CopyToClipboard() {
  TMavaFileBuffer B;
  B.SetVersion(CurrentVersion);
  B.SinglePrecision = false;
  // The indexes are renewed before WriteRecord looks up the tanks.
  if (TTavren* M = Model()) M->TankList->Reindex();
  WriteRecord(B);
  B.CopyToClipboard(CriticalPointClipboardFormat);
}

void TMavaCriticalPoint::PasteFromClipboard() {
  TMavaFileBuffer B;
  B.ShowReadError = false;
  if (!B.LoadFromClipboard(CriticalPointClipboardFormat)) return;
  // Starts at the highest value, so a version that was not read counts as too new and is refused.
  std::uint16_t Version = 0xFFFF;
  B.LoadVersion(Version);
  // One record takes at least 4 + 4 + 1 + 12 = 21 bytes.
  if (B.ReadError || Version > CurrentVersion || !B.CheckCount(1, MinPointRecord)) return;
  B.Version = Version;
  // Must be set before ReadRecord, so that the floats are read in the width in which the version
  // stores them.
  B.SinglePrecision = Version < SinglePrecisionBelowVersion;
  // Read into a detached copy first, so that a damaged block changes nothing.
  std::unique_ptr<TMavaCriticalPoint> Read = TTavrenBase::Create<TMavaCriticalPoint>(GetOwner());
  Read->ReadRecord(B);
  if (B.ReadError) return;
  Assign(*Read);
  // Reached only after a complete paste. TMavaCriticalPointEditor::Paste takes this flag as its
  // sign of success, so setting it on a refused block would add an empty point there.
  if (TTavren* M = Model()) M->SetFileChanged(true);
}

// --- the list --------------------------------------------------------------------

TMavaCriticalPointList::TMavaCriticalPointList(TTavren* AOwner)
    : Drawing(AOwner, StandIn::TMava2DArrangement::akCriticalPoints), Owner(AOwner) {}

TMavaCriticalPointList::~TMavaCriticalPointList() {
  for (TTavrenObjectList& L : FLists) DestroyObjects(L);
}

void TMavaCriticalPointList::Clear() {
  // Every selected critical point is one of these: none may stay selected.
  if (Owner) Owner->SelectedCriticalPoints.Clear();
  for (TTavrenObjectList& L : FLists) DestroyObjects(L);
  Drawing.Clear();
}

std::int32_t TMavaCriticalPointList::Count() const {
  std::int32_t n = 0;
  for (const TTavrenObjectList& L : FLists) n += L.Count();
  return n;
}

TMavaCriticalPoint* TMavaCriticalPointList::Point(std::int32_t Index) const {
  if (Index < 0) return nullptr;
  for (const TTavrenObjectList& L : FLists) {
    if (Index < L.Count()) return static_cast<TMavaCriticalPoint*>(L.Items(Index));
    // Makes the index relative to the next list: 8 after lists of 3 and 4 points leaves 1, the
    // second point of the third list.
    Index -= L.Count();
  }
  return nullptr;
}

TMavaCriticalPoint* TMavaCriticalPointList::Add(TMavaCriticalPointType Type) {
  TMavaCriticalPoint* P = TTavrenBase::Create<TMavaCriticalPoint>(Owner).release();
  P->SetPointType(Type);
  // Uses the point's own kind, because SetPointType may have replaced an out-of-range Type.
  // FListed is set last, so the kind change above searched no list.
  FLists[P->FPointType].Add(P);
  P->FListed = true;
  return P;
}

std::vector<TMavaCriticalPoint*> TMavaCriticalPointList::CollectTypes(TMavaCriticalPointTypeSet Set,
                                                                      bool EnabledOnly) const {
  // The result is a separate vector, so a caller may move points between lists while walking it.
  std::vector<TMavaCriticalPoint*> Result;
  for (int t = 0; t < CriticalPointTypeCount; ++t) {
    if (!(Set & (1u << t))) continue;
    for (TTavrenBase* Item : FLists[t]) {
      auto* P = static_cast<TMavaCriticalPoint*>(Item);
      if (!EnabledOnly || P->Enabled) Result.push_back(P);
    }
  }
  return Result;
}

void TMavaCriticalPointList::DrawAll(IMavaOpenGLViewport& Viewport, TMavaCriticalPointTypeSet Set) {
  for (TMavaCriticalPoint* P : CollectTypes(Set == 0 ? 0xFFFF : Set, true)) P->Draw(Viewport);
}

void TMavaCriticalPointList::ExtentsAll(T3DCoordinate& Min, T3DCoordinate& Max, TMavaCriticalPointTypeSet Set) {
  for (TMavaCriticalPoint* P : CollectTypes(Set == 0 ? 0xFFFF : Set, true)) P->Extents(Min, Max);
}

TMavaCriticalPointTypeSet TMavaCriticalPointList::PresentTypes() const {
  TMavaCriticalPointTypeSet Set = 0;
  // Disabled points count too.
  for (int t = 0; t < CriticalPointTypeCount; ++t)
    if (FLists[t].Count() > 0) Set |= static_cast<TMavaCriticalPointTypeSet>(1u << t);
  return Set;
}

void TMavaCriticalPointList::RemoveCompartment(const IMavaLinkedTank* Tank) {
  if (!Tank) return;
  // Disabled points are included, as their pointers would dangle just the same once the tank is
  // gone. The setters flag the dependent results.
  for (TMavaCriticalPoint* P : CollectAll(false)) {
    if (P->Compartment1() == Tank) P->SetCompartment1(nullptr);
    if (P->Compartment2() == Tank) P->SetCompartment2(nullptr);
  }
}

void TMavaCriticalPointList::SaveBinary(TMavaFileBuffer& B) {
  const std::uint16_t v = B.Version;
  // Versions below 35 leave out both tank connection kinds. The count and the writing loops share
  // this test, or the stored number would not match the records.
  auto Written = [&](int Type) { return v >= 35 || (Type != CtTankConnectionUnprotected && Type != CtTankConnectionProtected); };
  std::int32_t n = 0;
  for (int t = 0; t < CriticalPointTypeCount; ++t)
    if (Written(t)) n += FLists[t].Count();
  // Each kind has one stored kind per version, so the loops below write every counted point once.
  // At version 200 escape routes, bulkheads and watertight points follow the markers, since all
  // are stored as markers.
  B.AddInteger(n);
  // In the order of the kinds as the version stores them, so that the file
  // reads back in the order it was written.
  for (int w = 0; w < CriticalPointTypeCount; ++w)
    for (int t = 0; t < CriticalPointTypeCount; ++t)
      if (Written(t) && TMavaCriticalPoint::TypeForVersion(static_cast<TMavaCriticalPointType>(t), v) == w)
        for (TTavrenBase* P : FLists[t]) P->SaveBinary(B);
}

void TMavaCriticalPointList::LoadBinary(TMavaFileBuffer& B) {
  Clear();
  std::int32_t n = 0;
  B.LoadInteger(n);
  // The count is checked before any point is created. A refused one leaves the list empty, as
  // Clear has already run.
  if (!B.CheckCount(n, MinPointRecord)) return;
  for (std::int32_t i = 0; i < n && !B.ReadError; ++i) {
    // Read first, then listed under its kind: no list is searched per point.
    std::unique_ptr<TMavaCriticalPoint> P = TTavrenBase::Create<TMavaCriticalPoint>(Owner);
    P->LoadBinary(B);
    // Added before the release, so the unique_ptr still owns the point if Add throws.
    FLists[P->FPointType].Add(P.get());
    P.release()->FListed = true;
  }
}

TMavaCriticalPointTypeSet DefaultTypeSet(TTavren& Model) {
  // The four fixed bits make 1 + 2 + 4 + 8 = 15. A protected connection adds 64 and a pipe 128, so
  // a model with both gives 207.
  TMavaCriticalPointTypeSet Set = (1u << CtMarker) | (1u << CtDownFlooding) | (1u << CtWeatherTight) | (1u << CtDeckLine);
  const TMavaCriticalPointTypeSet Present = Model.CriticalPoints->PresentTypes();
  for (TMavaCriticalPointType t : {CtTankConnectionProtected, CtPipe})
    if (Present & (1u << t)) Set |= static_cast<TMavaCriticalPointTypeSet>(1u << t);
  return Set;
}

// --- the default users -------------------------------------------------------------

namespace {
IMavaLoadCaseUsers NoLoadCaseUsers;
IMavaDamageUsers DefaultDamageUsers;
IMavaDrawingUsers DefaultDrawingUsers;
// Not owned: an installed object must outlive its use or be replaced first. Installing null brings
// the default back, so the accessors below have an object to return in either case.
IMavaLoadCaseUsers* InstalledLoadCaseUsers = nullptr;
IMavaDamageUsers* InstalledDamageUsers = nullptr;
IMavaDrawingUsers* InstalledDrawingUsers = nullptr;
}  // namespace

IMavaLoadCaseUsers& LoadCaseUsers() { return InstalledLoadCaseUsers ? *InstalledLoadCaseUsers : NoLoadCaseUsers; }
void InstallLoadCaseUsers(IMavaLoadCaseUsers* Users) { InstalledLoadCaseUsers = Users; }
IMavaDamageUsers& DamageUsers() { return InstalledDamageUsers ? *InstalledDamageUsers : DefaultDamageUsers; }
void InstallDamageUsers(IMavaDamageUsers* Users) { InstalledDamageUsers = Users; }
IMavaDrawingUsers& DrawingUsers() { return InstalledDrawingUsers ? *InstalledDrawingUsers : DefaultDrawingUsers; }
void InstallDrawingUsers(IMavaDrawingUsers* Users) { InstalledDrawingUsers = Users; }

void IMavaDrawingUsers::ObjectRemoved(TTavren& Model, const TTavrenBase* Object) {
  if (Model.StabilityBook) Model.StabilityBook->NotifyRemoved(Object);
}

void IMavaLoadCaseUsers::ForgetWindSilhouette(TTavren& Model, const TMavaWindSilhouette* Silhouette) {
  // The upcast needs the full definition of TMavaWindSilhouette, which is why its header is
  // included above.
  if (Model.Loadcases) Model.Loadcases->ForgetWindSilhouette(static_cast<const TTavrenBase*>(Silhouette));
}

void IMavaLoadCaseUsers::ForgetTank(TTavren& Model, const TTavrenBase* Tank) {
  if (Model.Loadcases) Model.Loadcases->ForgetTank(Tank);
}
