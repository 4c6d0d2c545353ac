/*
 * Keeps a wind silhouette's polygons and numeric wind areas, edits them and carries them to and
 * from the versioned model file. A geometry change on an item copies its points, alters the copy
 * and rebuilds the outline from it; the silhouette passes such changes on to its items and then
 * adjusts its horizontal areas. Loading and saving must handle the same fields in the same order
 * under the same version tests, names included, or later fields would be misread.
 */
#include "model/MavaWindSilhouette.h"

#include <algorithm>
#include <cmath>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaSpline.h"
#include "model/MavaObjectUsers.h"
#include "model/MavaPreferences.h"
#include "model/TavrenUnit.h"

namespace {

void SaveName(TMavaFileBuffer& B, const std::string& Name) {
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

// Smallest horizontal-area record: name count, three single floats, shape.
constexpr std::int64_t MinAreaRecord = 4 + 3 * 4 + 1;

}  // namespace

// --- items -------------------------------------------------------------------------

TMavaWindSilhouetteItem::TMavaWindSilhouetteItem(TMavaWindSilhouette* ASilhouette)
    : Silhouette(ASilhouette), Outline(TMavaSpline::Create()) {
  // Clear reads Silhouette and dereferences Outline, so it can run only here, after both members
  // are initialised.
  Clear();
}

// Defined here because the header only declares TMavaSpline, and unique_ptr needs the complete
// type to destroy the outline.
TMavaWindSilhouetteItem::~TMavaWindSilhouetteItem() = default;

void TMavaWindSilhouetteItem::Clear() {
  Name.clear();
  ItemMode = 0;
  ItemFlag = false;
  Outline->Clear();
  Kind = 0;
  TTavren* M = Silhouette ? Silhouette->Model() : nullptr;
  Color = M ? M->Preferences->SilhouetteColor : 0;
  Oriented = false;
  ShapeKind = 2;
}

void TMavaWindSilhouetteItem::Assign(const TMavaWindSilhouetteItem& Source) {
  if (&Source == this) return;
  Name = Source.Name;
  ItemMode = Source.ItemMode;
  ItemFlag = Source.ItemFlag;
  Kind = Source.Kind;
  Color = Source.Color;
  SetPoints(Source.Points());
  ShapeKind = Source.ShapeKind;
  Oriented = false;
}

std::vector<T3DCoordinate> TMavaWindSilhouetteItem::Points() const {
  std::vector<T3DCoordinate> Result;
  const std::int32_t n = Outline->GetNumberOfPoints();
  Result.reserve(static_cast<std::size_t>(std::max(n, 0)));
  for (std::int32_t i = 0; i < n; ++i) Result.push_back(Outline->GetPoint(i));
  return Result;
}

void TMavaWindSilhouetteItem::SetPoints(const std::vector<T3DCoordinate>& Points) {
  Outline->Clear();
  Outline->SetCapacity(static_cast<std::int32_t>(Points.size()));
  for (const T3DCoordinate& P : Points) Outline->AddWithKnuckle(P, true);
}

void TMavaWindSilhouetteItem::Scale(const T3DCoordinate& Factors) {
  std::vector<T3DCoordinate> P = Points();
  for (T3DCoordinate& Q : P) Q = {Q.X * Factors.X, Q.Y * Factors.Y, Q.Z * Factors.Z};
  SetPoints(P);
}

void TMavaWindSilhouetteItem::Move(const T3DCoordinate& Offset) {
  std::vector<T3DCoordinate> P = Points();
  for (T3DCoordinate& Q : P) Q = AddPoints(Q, Offset);
  SetPoints(P);
}

TColor TMavaWindSilhouetteItem::DisplayColor() const { return Kind != 0 ? UnitedItemColor : Color; }

// Sums cross products of successive points, the first paired with the last to close the polygon,
// which gives twice the signed area. In x, z the outline (0,0), (0,1), (1,1), (1,0) gives 0 + 0 -
// 1 - 1 = -2, so it is clockwise and is stored in reverse. A sum of zero leaves the order as it
// is.
void TMavaWindSilhouetteItem::Orient() {
  if (Oriented) return;
  const std::vector<T3DCoordinate> P = Points();
  double Twice = 0.0;
  for (std::size_t i = 0; i < P.size(); ++i) {
    const T3DCoordinate& Prev = P[i == 0 ? P.size() - 1 : i - 1];
    Twice += Prev.X * P[i].Z - P[i].X * Prev.Z;
  }
  if (Twice < 0.0) SetPoints(std::vector<T3DCoordinate>(P.rbegin(), P.rend()));
  Oriented = true;
}

// For a box from 0 to 3 in x and 0 to 4 in z the diagonal is 5 and the margin 0.025, so the frame
// runs from (-0.025, -0.025) to (3.025, 4.025). When the result is false, Corners is left
// unwritten.
bool TMavaWindSilhouetteItem::SelectionFrame(T3DCoordinate Corners[4]) const {
  const std::vector<T3DCoordinate> P = Points();
  if (P.size() <= 1) return false;
  double X0 = P[0].X, X1 = X0, Z0 = P[0].Z, Z1 = Z0;
  for (const T3DCoordinate& Q : P) {
    X0 = std::min(X0, Q.X), X1 = std::max(X1, Q.X);
    Z0 = std::min(Z0, Q.Z), Z1 = std::max(Z1, Q.Z);
  }
  if (X1 - X0 <= 0.001 || Z1 - Z0 <= 0.001) return false;
  const double e = 0.005 * std::hypot(X1 - X0, Z1 - Z0);
  Corners[0] = {X0 - e, 0.0, Z0 - e};
  Corners[1] = {X1 + e, 0.0, Z0 - e};
  Corners[2] = {X1 + e, 0.0, Z1 + e};
  Corners[3] = {X0 - e, 0.0, Z1 + e};
  return true;
}

void TMavaWindSilhouetteItem::LoadBinary(TMavaFileBuffer& B) {
  const std::uint16_t v = B.Version;
  LoadName(B, Name);
  std::int32_t Mode = 0;
  B.LoadInteger(Mode);
  ItemMode = static_cast<std::uint8_t>(Mode);
  B.LoadBoolean(ItemFlag);
  Kind = 0;
  if (v >= 32) B.LoadInteger(Kind);
  if (v >= 56) {
    std::int32_t c = 0;
    B.LoadInteger(c);
    Color = static_cast<TColor>(c);
  }
  if (v >= 248) B.LoadByte(ShapeKind);
  Outline->LoadBinary(B);
  Oriented = false;
}

void TMavaWindSilhouetteItem::SaveBinary(TMavaFileBuffer& B) const {
  const std::uint16_t v = B.Version;
  SaveName(B, Name);
  B.AddInteger(ItemMode);
  B.AddBoolean(ItemFlag);
  if (v >= 32) B.AddInteger(Kind);
  if (v >= 56) B.AddInteger(static_cast<std::int32_t>(Color));
  if (v >= 248) B.AddByte(ShapeKind);
  Outline->SaveBinary(B);
}

// --- the silhouette ------------------------------------------------------------------

TMavaWindSilhouette::TMavaWindSilhouette(TTavrenOwner* AOwner) : TTavrenBase(AOwner) {}

TMavaWindSilhouette::~TMavaWindSilhouette() = default;

TMavaWindSilhouetteItem* TMavaWindSilhouette::GetItem(std::int32_t Index) const {
  return Index >= 0 && Index < ItemCount() ? FItems[static_cast<std::size_t>(Index)].get() : nullptr;
}

// Each item is its own allocation, so the pointer stays valid while the list grows; it ends with
// DeleteItem, Clear or a load, which destroy the item.
TMavaWindSilhouetteItem* TMavaWindSilhouette::AddItem() {
  FItems.push_back(std::make_unique<TMavaWindSilhouetteItem>(this));
  return FItems.back().get();
}

void TMavaWindSilhouette::DeleteItem(std::int32_t Index) {
  if (Index >= 0 && Index < ItemCount()) FItems.erase(FItems.begin() + Index);
}

TTavrenObjectList* TMavaWindSilhouette::GetOwnerList() {
  TTavren* M = GetOwnerModel();
  return M ? &M->WindSilhouettes : nullptr;
}

void TMavaWindSilhouette::Assign(const TTavrenBase& Source) {
  TTavrenBase::Assign(Source);
  const auto* S = dynamic_cast<const TMavaWindSilhouette*>(&Source);
  // A source of another class gives only what the base copies. The test for the object itself must
  // come before Clear, which would empty the source.
  if (!S || S == this) return;
  Clear();
  Name = S->Name;
  SilhouetteKind = S->SilhouetteKind;
  SilhouetteValue = S->SilhouetteValue;
  SilhouetteFlag2 = S->SilhouetteFlag2;
  for (const auto& Item : S->FItems) AddItem()->Assign(*Item);
  HorizontalAreas = S->HorizontalAreas;
}

void TMavaWindSilhouette::Clear() {
  TTavrenBase::Clear();
  Name.clear();
  SilhouetteValue = 0.0;
  SilhouetteFlag1 = SilhouetteFlag2 = true;
  FItems.clear();
  HorizontalAreas.clear();
}

void TMavaWindSilhouette::Delete() {
  // The users are told while the object still exists, since the base Delete ends by destroying it.
  // Nothing may touch a member after that call.
  if (TTavren* M = Model()) {
    LoadCaseUsers().ForgetWindSilhouette(*M, this);
    DrawingUsers().ObjectRemoved(*M, this);
    DamageUsers().ForgetWindSilhouette(*M, this);
  }
  TTavrenBase::Delete();
}

void TMavaWindSilhouette::Extents(T3DCoordinate& Min, T3DCoordinate& Max) {
  for (const auto& Item : FItems)
    for (const T3DCoordinate& P : Item->Points()) MinMax(P, Min, Max);
}

// The horizontal wind areas are windage given by number beside the drawn
// items: they keep their place on the silhouette, and an area (seen by the
// wind, as the items are) scales with length and height.
void TMavaWindSilhouette::Scale(const T3DCoordinate& Factors) {
  for (const auto& Item : FItems) Item->Scale(Factors);
  for (TMavaModuHorizontalWindArea& A : HorizontalAreas) {
    A.X *= Factors.X;
    A.Z *= Factors.Z;
    // Factors 2 in length and 3 in height multiply an area by 6. The absolute value keeps it
    // positive when a factor of -1 mirrors the silhouette.
    A.Area *= std::fabs(Factors.X * Factors.Z);
  }
}

void TMavaWindSilhouette::Move(const T3DCoordinate& Offset) {
  for (const auto& Item : FItems) Item->Move(Offset);
  for (TMavaModuHorizontalWindArea& A : HorizontalAreas) {
    A.X += Offset.X;
    A.Z += Offset.Z;
  }
}

void TMavaWindSilhouette::LoadBinary(TMavaFileBuffer& B) {
  TTavrenBase::LoadBinary(B);
  const std::uint16_t v = B.Version;
  FItems.clear();
  HorizontalAreas.clear();
  LoadName(B, Name);
  std::int32_t Kind = 0;
  B.LoadInteger(Kind);
  SilhouetteKind = static_cast<std::uint8_t>(Kind);
  B.LoadFloat(SilhouetteValue);
  // Versions up to 26 hold a number and a flag that have no field here; they are read and dropped
  // to reach what follows. Versions 27 to 31 hold SilhouetteFlag1 alone, and from 32 on both flags
  // are stored.
  if (v <= 26) {
    double Discarded = 0.0;
    bool Flag = false;
    B.LoadFloat(Discarded);
    B.LoadBoolean(Flag);
    SilhouetteFlag2 = true;
  }
  if (v >= 27) B.LoadBoolean(SilhouetteFlag1);
  if (v >= 32) B.LoadBoolean(SilhouetteFlag2);
  std::int32_t n = 0;
  if (v >= 258) {
    B.LoadInteger(n);
    // The count is checked before the resize relies on it: the smallest area takes 17 bytes, so 10
    // areas need at least 170. A refused count ends the load with no areas and no items.
    if (!B.CheckCount(n, MinAreaRecord)) return;
    HorizontalAreas.resize(static_cast<std::size_t>(n));
    for (TMavaModuHorizontalWindArea& A : HorizontalAreas) {
      B.LoadUtf8String(A.Name);
      B.LoadFloat(A.Area);
      B.LoadFloat(A.X);
      B.LoadFloat(A.Z);
      B.LoadByte(A.ShapeKind);
    }
  }
  // n still holds the number of areas and must not pass for a number of items if the read leaves
  // it unset.
  n = 0;
  B.LoadInteger(n);
  if (!B.CheckCount(n, TMavaWindSilhouetteItem::MinRecordSize)) return;
  // A read error stops the loop, and the items read so far stay in the list, the one that failed
  // included.
  for (std::int32_t i = 0; i < n && !B.ReadError; ++i) AddItem()->LoadBinary(B);
}

void TMavaWindSilhouette::SaveBinary(TMavaFileBuffer& B) {
  TTavrenBase::SaveBinary(B);
  const std::uint16_t v = B.Version;
  SaveName(B, Name);
  B.AddInteger(SilhouetteKind);
  B.AddFloat(SilhouetteValue);
  if (v <= 26) {
    B.AddFloat(1.0);
    B.AddBoolean(true);
  }
  if (v >= 27) B.AddBoolean(SilhouetteFlag1);
  if (v >= 32) B.AddBoolean(SilhouetteFlag2);
  if (v >= 258) {
    B.AddInteger(static_cast<std::int32_t>(HorizontalAreas.size()));
    for (const TMavaModuHorizontalWindArea& A : HorizontalAreas) {
      B.AddUtf8String(A.Name);
      B.AddFloat(A.Area);
      B.AddFloat(A.X);
      B.AddFloat(A.Z);
      B.AddByte(A.ShapeKind);
    }
  }
  B.AddInteger(ItemCount());
  for (const auto& Item : FItems) Item->SaveBinary(B);
}

// The default of damage stability: the probabilistic module's reference.
void IMavaDamageUsers::ForgetWindSilhouette(TTavren& Model, const TMavaWindSilhouette* Silhouette) {
  // Only a reference to this very silhouette is cleared; one to another stays.
  if (Silhouette && Model.ProbDamageStability->WindSilhouette == static_cast<const TTavrenBase*>(Silhouette))
    Model.ProbDamageStability->WindSilhouette = nullptr;
}
