/*
 * Keeps one piece of cargo of a loading condition: its placement matrix, the shared 3D model it
 * shows, and its link to the cranes that carry it. Points go from the object's own frame through
 * Transformation into the ship, and TransformPoint then passes them through Hook once equilibrium
 * has been found. For hanging cargo the crane items that name the object supply the suspension
 * point. SetPosition and SetModel drop the solution and mark the project as changed; Clear, Assign
 * and LoadBinary write the fields directly and do neither.
 */
#include "loading/MavaGeneralCargoObject.h"

#include <cmath>

#include "foundation/MavaBaseUnitColors.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaPolyMesh.h"
#include "loading/MavaCargoModel.h"
#include "loading/MavaCrane.h"
#include "loading/MavaCraneRecords.h"
#include "loading/MavaLoadCase.h"
#include "loading/MavaLoadCaseList.h"
#include "model/MavaPreferences.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"

namespace {
TMavaLoadCaseList* ListOf(const TMavaLoadCase* C) { return C ? C->Owner : nullptr; }

void MarkModified(const TMavaLoadCase* C) {
  if (TTavren* M = C ? C->Model() : nullptr) M->SetFileChanged(true);
}

void NotCalculated(TMavaLoadCase* C) {
  if (C && C->Calculated()) C->SetCalculated(false);
}
}  // namespace

TMavaGeneralCargoObject::TMavaGeneralCargoObject(TMavaLoadCase* AOwner) : Owner(AOwner) { Clear(); }

TMavaGeneralCargoObject::~TMavaGeneralCargoObject() = default;

void TMavaGeneralCargoObject::Clear() {
  Name.clear();
  Info1.clear();
  Info2.clear();
  Info3.clear();
  Weight = 0.0;
  CentreOfGravity = {};
  FModel = nullptr;
  Colour = RandomPastelColor();
  ObjectFlag = true;
  FAttachPoints.clear();
  AttachmentKind = 0;
  IdentityMatrix(Transformation);
}

void TMavaGeneralCargoObject::Assign(const TMavaGeneralCargoObject& Source) {
  // Without this test Clear would empty the source as well.
  if (&Source == this) return;
  Clear();
  Name = Source.Name;
  Weight = Source.Weight;
  CentreOfGravity = Source.CentreOfGravity;
  Colour = Source.Colour;
  AttachmentKind = Source.AttachmentKind;
  // Attach points are copied one by one, while the model is shared by pointer. Setting FModel
  // directly also avoids SetModel's question about unused models.
  for (const auto& P : Source.FAttachPoints) AddAttachPoint()->Assign(*P);
  FModel = Source.FModel;
  Transformation = Source.Transformation;
  ObjectFlag = Source.ObjectFlag;
  Info1 = Source.Info1;
  Info2 = Source.Info2;
  Info3 = Source.Info3;
}

std::string TMavaGeneralCargoObject::GetName() const {
  std::string Result;
  if (FModel) Result = FModel->GetName();
  if (!Name.empty()) Result = Name;
  return Result;
}

TColor TMavaGeneralCargoObject::DisplayColour() const {
  const TMavaLoadCaseList* L = ListOf(Owner);
  const TTavren* M = Owner ? Owner->Model() : nullptr;
  if (L && M && M->Preferences && L->GeneralCargoArrangement.SelectedObject == this) return M->Preferences->SelectColor;
  return Colour;
}

T3DCoordinate TMavaGeneralCargoObject::Position() const { return MatrixTranslation(Transformation); }

void TMavaGeneralCargoObject::SetPosition(const T3DCoordinate& Point) {
  SetMatrixTranslation(Transformation, Point);
  NotCalculated(Owner);
  MarkModified(Owner);
}

// Extents measures the object as it is turned and placed, so the shift is Z less its lowest point:
// with Z = 10, a lowest point at 4 and a position at 6, the new position is 12.
void TMavaGeneralCargoObject::PlaceOnHeight(double Z) {
  T3DCoordinate Min, Max;
  Extents(Min, Max);
  T3DCoordinate P = Position();
  P.Z = Z - Min.Z + P.Z;
  SetPosition(P);
}

void TMavaGeneralCargoObject::SetModel(TMavaGeneralCargoModel* Value) {
  if (Value == FModel) return;
  TMavaGeneralCargoModel* Old = FModel;
  const T3DCoordinate P = Position();
  IdentityMatrix(Transformation);
  // The old model is let go before UsageCount is asked, so this object no longer refers to it. The
  // position survives the change; turn and scale do not.
  FModel = Value;
  SetMatrixTranslation(Transformation, P);
  if (Old && Old->Shape == CsImported && Old->UsageCount() < 1) {
    bool Remove = !Old->LibraryID.empty();
    if (!Remove)
      Remove = MessageDlg(Translate("The following 3D model is no longer in use") + " : " + Old->FileNameWithoutFolder() +
                              "\n" + Translate("Do you want to delete it from the list with 3D models?"),
                          mtConfirmation, mbYesNo) == mrYes;
    if (Remove) Old->Delete();
  }
  NotCalculated(Owner);
  if (TMavaLoadCaseList* L = ListOf(Owner)) L->GeneralCargoArrangement.Invalidate();
  MarkModified(Owner);
}

// Cargo of kind 0 passes through Hook point by point. Kinds 1 and 2 are only shifted, by as much
// as Hook moves the suspension point: if that goes from (50, 0, 20) to (50, 2, 19.5), each point
// moves by (0, 2, -0.5) and the object keeps its attitude.
T3DCoordinate TMavaGeneralCargoObject::TransformPoint(const T3DCoordinate& Local) const {
  if (!Owner) return Local;
  T3DCoordinate Ship = ::TransformPoint(Transformation, Local);
  if (!Owner->Calculated() || !Owner->Solution.EquilibriumFound || !Hook) return Ship;
  if (AttachmentKind == 0) return Hook(Ship);
  if (AttachmentKind == 1 || AttachmentKind == 2) {
    T3DCoordinate H;
    if (!SuspensionPoint(H)) return Ship;
    const T3DCoordinate Moved = Hook(H);
    return {Ship.X + Moved.X - H.X, Ship.Y + Moved.Y - H.Y, Ship.Z + Moved.Z - H.Z};
  }
  return Ship;
}

T3DCoordinate TMavaGeneralCargoObject::PlacedCentreOfGravity() const {
  return ::TransformPoint(Transformation, CentreOfGravity);
}

T3DCoordinate TMavaGeneralCargoObject::GetCentreOfGravity() const { return TransformPoint(CentreOfGravity); }

TMavaPolyMesh* TMavaGeneralCargoObject::Mesh() const { return FModel ? FModel->Mesh() : nullptr; }

void TMavaGeneralCargoObject::Extents(T3DCoordinate& Min, T3DCoordinate& Max) const {
  // The box starts inside out. It stays so when nothing is measured, and the test at the end then
  // puts a unit box in its place.
  Min = {1e6, 1e6, 1e6};
  Max = {-1e6, -1e6, -1e6};
  if (TMavaPolyMesh* M = Mesh(); M && M->NumberOfPoints() > 0) {
    M->OnTransformPoint = [this](const T3DCoordinate& Source, T3DCoordinate& Destination) {
      Destination = TransformPoint(Source);
    };
    M->Color = DisplayColour();
    M->Extents(Min, Max);
    // The mesh is shared by every object of the model: the hook is this
    // object's only for the question asked.
    M->OnTransformPoint = nullptr;
  }
  if (Min.X > Max.X || Min.Y > Max.Y || Min.Z > Max.Z) {
    Min = {};
    Max = {1.0, 1.0, 1.0};
  }
}

TMavaCraneAttachPoint* TMavaGeneralCargoObject::AttachPoint(std::int32_t Index) const {
  return Index >= 0 && Index < AttachPointCount() ? FAttachPoints[static_cast<std::size_t>(Index)].get() : nullptr;
}

// Each point has its own allocation, so the returned pointer outlives later additions; Clear and
// ClearAttachPoints end it.
TMavaCraneAttachPoint* TMavaGeneralCargoObject::AddAttachPoint() {
  FAttachPoints.push_back(std::make_unique<TMavaCraneAttachPoint>());
  FAttachPoints.back()->Clear();
  return FAttachPoints.back().get();
}

void TMavaGeneralCargoObject::ClearAttachPoints() { FAttachPoints.clear(); }

namespace {
bool CarriesObject(const TMavaLoadCaseItem& I, const TMavaGeneralCargoObject* O) {
  return (I.Kind() == ikCrane || I.Kind() == ikAFrame) && I.CraneProperties.CraneMode == 0 &&
         I.CraneProperties.Cargo == O;
}
}  // namespace

std::int32_t TMavaGeneralCargoObject::CraneItemCount() const {
  std::int32_t n = 0;
  if (Owner)
    for (std::int32_t i = 0; i < Owner->ItemCount(); ++i) n += CarriesObject(*Owner->Item(i), this) ? 1 : 0;
  return n;
}

// Index counts down only on items that carry this object, since && stops before the decrement on
// others: with carriers at items 3 and 7, Index 1 returns item 7.
TMavaLoadCaseItem* TMavaGeneralCargoObject::CraneItem(std::int32_t Index) const {
  if (!Owner || Index < 0) return nullptr;
  for (std::int32_t i = 0; i < Owner->ItemCount(); ++i)
    if (TMavaLoadCaseItem* I = Owner->Item(i); CarriesObject(*I, this) && Index-- == 0) return I;
  return nullptr;
}

double TMavaGeneralCargoObject::HookValueSum() const {
  double Sum = 0.0;
  for (std::int32_t i = 0; i < CraneItemCount(); ++i) Sum += CraneItem(i)->CraneProperties.HookValue;
  return Sum;
}

// Only the first carrying item counts. UpdateCraneState must come before Suspended is read, since
// that list is a result kept in the item and may be behind its settings.
bool TMavaGeneralCargoObject::SuspensionPoint(T3DCoordinate& Point) const {
  const TMavaLoadCaseItem* I = CraneItem(0);
  if (!I || !I->Crane()) return false;
  I->UpdateCraneState();
  const TMavaCraneWeights& S = I->CraneProperties.Suspended;
  if (S.empty()) return false;
  double Total = 0.0;
  for (const TMavaCraneWeightItem& W : S) Total += W.Weight;
  // Without weight the centre says nothing; the first load is at the rope.
  Point = std::abs(Total) > 1e-12 ? CraneWeightCentre(S) : S.front().Centre;
  return true;
}

// Moves the object so that its first attach point, or its origin without one, meets the hook. With
// the rope at Z = 30, a drop of 5, the attach point at 12 and the position at 10, the new Z is 10
// + 25 - 12 = 23. The plain matrix is used, not the member TransformPoint, because SetPosition
// changes that matrix.
bool TMavaGeneralCargoObject::HangFromHook() {
  T3DCoordinate H;
  if (AttachmentKind == 0 || !SuspensionPoint(H)) return false;
  H.Z -= CraneItem(0)->CraneProperties.HookDrop;
  const T3DCoordinate Local = FAttachPoints.empty() ? T3DCoordinate{} : FAttachPoints.front()->Position;
  const T3DCoordinate Now = ::TransformPoint(Transformation, Local);
  const T3DCoordinate P = Position();
  SetPosition({P.X + H.X - Now.X, P.Y + H.Y - Now.Y, P.Z + H.Z - Now.Z});
  return true;
}

void TMavaGeneralCargoObject::LoadBinary(TMavaFileBuffer& B) {
  const std::uint16_t v = B.Version;
  const std::int64_t f = B.SinglePrecision ? 4 : 8;
  Clear();
  B.LoadString(Name);
  B.LoadFloat(Weight);
  B.LoadCoordinate(CentreOfGravity);
  if (v <= Fv379) {
    T3DCoordinate P;
    B.LoadCoordinate(P);
    SetMatrixTranslation(Transformation, P);
  }
  B.LoadInteger(Colour);
  B.LoadString(Info1);
  B.LoadString(Info2);
  B.LoadString(Info3);
  if (v < Fv374 || B.ReadError) return;
  std::int32_t Kind = 0;
  B.LoadInteger(Kind);
  AttachmentKind = static_cast<std::uint8_t>(Kind);
  if (v <= Fv379) {
    // Read only to keep the fields after it in step; SaveBinary writes a zero point here.
    T3DCoordinate Skipped;
    B.LoadCoordinate(Skipped);
  }
  TMavaLoadCaseList* L = ListOf(Owner);
  if (v >= Fv380) {
    B.LoadMatrix(Transformation);
    std::int32_t Index = -1;
    B.LoadInteger(Index);
    // An index of -1 is taken as the first model, the same one SaveBinary names for an object
    // without a model.
    if (Index == -1) Index = 0;
    FModel = L ? L->CargoModel(Index) : nullptr;
    B.LoadBoolean(ObjectFlag);
  }
  std::int32_t n = 0;
  B.LoadInteger(n);
  // Three floats are the least an attach point takes, its position alone: 12 bytes in single
  // precision, 24 in double.
  if (!B.CheckCount(n, 3 * f)) return;
  for (std::int32_t i = 0; i < n && !B.ReadError; ++i) AddAttachPoint()->LoadBinary(B, L);
  if (v == Fv374 && !B.ReadError) {
    B.LoadInteger(n);
    // A record is one integer and two coordinates, 28 or 52 bytes.
    if (!B.CheckCount(n, 4 + 6 * f)) return;
    for (std::int32_t i = 0; i < n && !B.ReadError; ++i) {
      std::int32_t Skipped = 0;
      T3DCoordinate First, Scale;
      B.LoadInteger(Skipped);
      B.LoadCoordinate(First);
      B.LoadCoordinate(Scale);
      FModel = L ? L->CargoModel(0) : nullptr;
      // Each record overwrites the one before, so the last sets the scale; the translation read
      // earlier stays.
      Transformation.M[0][0] = Scale.X;
      Transformation.M[1][1] = Scale.Y;
      Transformation.M[2][2] = Scale.Z;
    }
  }
}

void TMavaGeneralCargoObject::SaveBinary(TMavaFileBuffer& B) const {
  const std::uint16_t v = B.Version;
  B.AddString(Name);
  B.AddFloat(Weight);
  B.AddCoordinate(CentreOfGravity);
  if (v <= Fv379) B.AddCoordinate(Position());
  B.AddInteger(Colour);
  B.AddString(Info1);
  B.AddString(Info2);
  B.AddString(Info3);
  if (v < Fv374) return;
  // Up to Fv706 kind 2 is written as 1; TransformPoint treats the two alike.
  B.AddInteger(AttachmentKind == 2 && v <= Fv706 ? 1 : AttachmentKind);
  if (v <= Fv379) B.AddCoordinate({});
  TMavaLoadCaseList* L = ListOf(Owner);
  if (v >= Fv380) {
    B.AddMatrix(Transformation);
    // The file cannot say "no model": 0 names the first (built-in) model.
    const std::int32_t Index = L && FModel ? L->IndexOfCargoModel(FModel) : -1;
    B.AddInteger(Index < 0 ? 0 : Index);
    B.AddBoolean(ObjectFlag);
  }
  B.AddInteger(AttachPointCount());
  for (const auto& P : FAttachPoints) P->SaveBinary(B, L);
  // LoadBinary expects a second count in this version; 0 says that no records follow.
  if (v == Fv374) B.AddInteger(0);
}
