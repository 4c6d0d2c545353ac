/*
 * Keeps the planes that bound the model's compartments, the outlines of those compartments on each
 * plane, and the frame table that can place transverse planes. A plane cuts the hull surface into
 * curves, its registered compartments trim them by their boundaries, and the resulting polygons
 * are merged into outlines. Outlines are built on demand for drawing, area, centroid and extents,
 * and SetBuilt(false) drops them after a change. Planes hold plain pointers to compartments, so a
 * compartment must be taken off its planes before it goes. In files the frame table comes after
 * the planes.
 */
#include "model/MavaSkeleton.h"

#include <algorithm>
#include <cmath>

#include "drawing/MavaOpenGLModelServices.h"
#include "foundation/MavaBaseUnitColors.h"
#include "foundation/MavaBaseUnitText.h"
#include "foundation/MavaClipBox.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaPolygon.h"
#include "geometry/MavaSpline.h"
#include "model/MavaIntersection.h"
#include "model/TavrenRoutines.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

// Strips bytes below 33, which are spaces and control codes, from both ends. The cast to unsigned
// keeps the bytes of accented UTF-8 letters from counting as negative and being cut. A blank text
// gives an empty one.
std::string TrimControl(const std::string& Text) {
  std::size_t b = 0, e = Text.size();
  while (b < e && static_cast<unsigned char>(Text[b]) < 33) ++b;
  while (e > b && static_cast<unsigned char>(Text[e - 1]) < 33) --e;
  return Text.substr(b, e - b);
}

// Bytes outside A to Z pass unchanged, so names that differ in the case of an accented letter stay
// different.
std::string LowerAscii(std::string Text) {
  for (char& c : Text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return Text;
}

// The stored form of a name changes at Fv447. This test and the one in SaveName must stay alike,
// or the fields after the name are read from the wrong place.
void LoadName(TMavaFileBuffer& Source, std::string& Name) {
  if (Source.Version >= Fv447)
    Source.LoadWideString(Name);
  else
    Source.LoadString(Name);
}

void SaveName(TMavaFileBuffer& Destination, const std::string& Name) {
  if (Destination.Version >= Fv447)
    Destination.AddWideString(Name);
  else
    Destination.AddString(Name);
}

// Falls back to the plane y = 0 when there is no model or it has no project settings, so callers
// need no null test.
T3DPlane CentrePlaneOf(TTavren* M) {
  return M && M->ProjectSettings ? M->ProjectSettings->CenterPlane() : T3DPlane{0.0, 1.0, 0.0, 0.0};
}

// The projection a sloped plane's outlines are united in: the coordinate
// plane its normal is most nearly perpendicular to.
TMavaPlaneType ProjectionOf(std::uint8_t Kind, const T3DPlane& P) {
  // The axis-aligned kinds are cast straight to the projection, so their numbers must stay in step
  // with TMavaPlaneType.
  if (Kind <= MavaSkeletonKinds::TransverseBulkhead) return static_cast<TMavaPlaneType>(Kind);
  // A normal of (0.2, 0.5, 0.8) is largest along Z and gives XY. Dropping the largest component
  // keeps the projected outline from shrinking to a line.
  const double a = std::fabs(P.A), b = std::fabs(P.B), c = std::fabs(P.C);
  if (c >= a && c >= b) return PtXY;
  if (b >= a && b >= c) return PtXZ;
  return PtYZ;
}

// A polygon without points gives 1e30; CollectPolygons drops those with fewer than three points
// before it asks.
double LowestY(const TMavaPolygon& P) {
  double y = 1e30;
  for (std::int32_t i = 0; i < P.GetNumberOfPoints(); ++i) y = std::min(y, P.GetPoint(i).Y);
  return y;
}

double HighestY(const TMavaPolygon& P) {
  double y = -1e30;
  for (std::int32_t i = 0; i < P.GetNumberOfPoints(); ++i) y = std::max(y, P.GetPoint(i).Y);
  return y;
}

void MirrorInPlane(TMavaPolygon& P, const T3DPlane& Centre) {
  for (std::int32_t i = 0; i < P.GetNumberOfPoints(); ++i) P.FSetPoint(i, MirrorPointInPlane(P.GetPoint(i), Centre));
  // Reflection reverses the sense in which the points run round the outline, and this turns it
  // back.
  P.InvertDirection();
}

}  // namespace

// --- the plane ---------------------------------------------------------------------

TMavaSkeletonPlane::TMavaSkeletonPlane(TTavrenOwner* AOwner)
    : TTavrenBase(AOwner), Intersection(std::make_unique<TMavaIntersection>(AOwner ? AOwner->Model() : nullptr)) {}

TMavaSkeletonPlane::~TMavaSkeletonPlane() = default;

TMavaSkeleton* TMavaSkeletonPlane::Skeleton() const { return dynamic_cast<TMavaSkeleton*>(GetOwner()); }

void TMavaSkeletonPlane::MarkModified() {
  if (TTavren* M = Model(); M && !M->GetFileChanged()) M->SetFileChanged(true);
}

TColor TMavaSkeletonPlane::GetColor() {
  TTavren* M = Model();
  if (!M || !M->Preferences) return MakeColor(192, 192, 192);
  return IsSelected() ? M->Preferences->SelectColor : M->Preferences->SkeletonColor;
}

TTavrenObjectList* TMavaSkeletonPlane::GetSelectionList() {
  TMavaSkeleton* S = Skeleton();
  return S ? &S->Selection : nullptr;
}

TTavrenObjectList* TMavaSkeletonPlane::GetOwnerList() {
  TMavaSkeleton* S = Skeleton();
  return S ? &S->Planes : nullptr;
}

// Copies the definition but not the users: this plane's compartment list stays as it was. A source
// of another type passes on no more than the base fields.
void TMavaSkeletonPlane::Assign(const TTavrenBase& Source) {
  TTavrenBase::Assign(Source);
  const auto* P = dynamic_cast<const TMavaSkeletonPlane*>(&Source);
  if (!P) return;
  Plane = P->Plane;
  Name = P->Name;
  FrameReference = P->FrameReference;
  PlaneType = P->PlaneType;
  for (int i = 0; i < 3; ++i) Points[i] = P->Points[i];
  Flag711 = P->Flag711;
  Intersection->SetPlane(Plane);
  SetBuilt(false);
}

void TMavaSkeletonPlane::Clear() {
  TTavrenBase::Clear();
  Name.clear();
  FrameReference.clear();
  Plane = {0.0, 0.0, 0.0, 0.0};
  PlaneType = MavaSkeletonKinds::SlopedPlane;
  // Users are told, so that none keeps a reference to a plane that is no
  // longer what it named.
  ReleaseCompartments();
  Intersection->Clear();
  for (T3DCoordinate& P : Points) P = {};
  Flag711 = false;
  SetBuilt(false);
}

void TMavaSkeletonPlane::Delete() {
  // Users are told while the plane still exists, because they receive a reference to it.
  ReleaseCompartments();
  TTavrenBase::Delete();
}

IMavaSkeletonCompartment* TMavaSkeletonPlane::GetCompartment(std::int32_t Index) const {
  if (Index < 0 || Index >= CompartmentCount()) return nullptr;
  return Compartments[static_cast<std::size_t>(Index)];
}

std::string TMavaSkeletonPlane::GetFrameReference() const {
  return PlaneType == MavaSkeletonKinds::TransverseBulkhead ? FrameReference : std::string();
}

// For a transverse bulkhead the frame reference outranks the stored distance: with D stored as -12
// and the frame now at 14.4, the result has D = -14.4 while Plane keeps -12. A reference that
// cannot be resolved is erased, and from then on the stored distance counts. This getter can
// therefore change the plane, and must not run on a plane with a reference before the frame table
// is filled.
T3DPlane TMavaSkeletonPlane::GetPlane() {
  T3DPlane Result = Plane;
  if (PlaneType == MavaSkeletonKinds::TransverseBulkhead && !FrameReference.empty()) {
    double x = 0.0;
    TMavaSkeleton* S = Skeleton();
    if (S && S->FrameTable.PositionOfFrame(FrameReference, x))
      Result.D = -x;
    else
      FrameReference.clear();
  }
  return Result;
}

// Derives the kind from the normal, which must have unit length for the 0.9999 limits to work. The
// plane (-1, 0, 0, 5) becomes (1, 0, 0, -5), a transverse bulkhead at x = 5.
void TMavaSkeletonPlane::SetPlane(const T3DPlane& Value) {
  Plane = Value;
  // The normal is turned to the positive axis when it points the other way.
  auto turn = [this](double Component) {
    if (Component < 0.0) Plane = {-Plane.A, -Plane.B, -Plane.C, -Plane.D};
  };
  if (std::fabs(Plane.A) > 0.9999) {
    PlaneType = MavaSkeletonKinds::TransverseBulkhead;
    turn(Plane.A);
  } else if (std::fabs(Plane.B) > 0.9999) {
    PlaneType = MavaSkeletonKinds::LongitudinalBulkhead;
    turn(Plane.B);
  } else if (std::fabs(Plane.C) > 0.9999) {
    PlaneType = MavaSkeletonKinds::Deck;
    turn(Plane.C);
  } else {
    PlaneType = MavaSkeletonKinds::SlopedPlane;
  }
  Intersection->SetPlane(Plane);
  SetBuilt(false);
}

void TMavaSkeletonPlane::SetDistance(double Value) {
  // A change of 0.00001 or less counts as none, so it neither marks the model modified nor drops
  // outlines.
  if (std::fabs(Value - GetDistance()) <= 1e-5) return;
  Plane.D = -Value;
  InvalidateCompartments();
  MarkModified();
  // Without users the call to InvalidateCompartments does nothing, so the plane has to drop its
  // own outlines here.
  if (FBuilt) SetBuilt(false);
  Intersection->SetPlane(Plane);
}

void TMavaSkeletonPlane::SetName(const std::string& Text) {
  const std::string NewName = TrimControl(Text);
  if (NewName == Name) return;
  const std::string OldName = Name;
  // The users rename their expressions first: they find the plane by its old name.
  const std::vector<IMavaSkeletonCompartment*> Users = Compartments;
  // The loop walks a copy of the list, since a user may take itself off this plane or add itself
  // again while it renames.
  for (IMavaSkeletonCompartment* C : Users)
    C->RenameSkeletonReferences(OldName, NewName, MavaSkeletonKinds::Bit(PlaneType));
  Name = NewName;
  // A user that renamed through its boundary setters has left the plane by
  // the old name and found no plane by the new one yet: a rename keeps the
  // users the plane had.
  for (IMavaSkeletonCompartment* C : Users) AddCompartment(C);
  MarkModified();
}

std::string TMavaSkeletonPlane::DefaultName(bool WholeFramesOnly) {
  // The distance comes from GetPlane, so a bulkhead placed by a frame is named after where that
  // frame is now.
  const double distance = -GetPlane().D;
  TTavren* M = Model();
  const TMavaProjectUnits* U = M ? M->ProjectUnits.get() : nullptr;
  auto format = [&](int Axis) {
    if (!U) return FloatToDec(distance, 3);
    return Axis == 0 ? U->FormatX(distance) : Axis == 1 ? U->FormatY(distance) : U->FormatZ(distance);
  };
  switch (PlaneType) {
    case MavaSkeletonKinds::Deck:
      return "DK" + format(2);
    case MavaSkeletonKinds::LongitudinalBulkhead:
      return "LB" + format(1);
    case MavaSkeletonKinds::TransverseBulkhead: {
      if (TMavaSkeleton* S = Skeleton(); S && S->FrameTable.Count() > 0) {
        const std::string frame = S->FrameTable.FrameText(distance, WholeFramesOnly);
        // An empty frame text falls through to the distance form below.
        if (!frame.empty()) return "BH" + frame;
      }
      return "BH" + format(0);
    }
    default: {
      TMavaSkeleton* S = Skeleton();
      // The search tries Pl1 up to Pl followed by the plane count. This plane is skipped in the
      // test, so with three planes in the list, the others named Pl1 and Pl3, it gets Pl2.
      const std::int32_t n = S ? S->PlaneCount() : 0;
      std::string Result = "Pl" + std::to_string(n);
      for (std::int32_t i = 1; S && i <= n; ++i)
        if (S->ValidName("Pl" + std::to_string(i), false, this)) return "Pl" + std::to_string(i);
      return Result;
    }
  }
}

void TMavaSkeletonPlane::AddCompartment(IMavaSkeletonCompartment* Compartment) {
  // Null and already listed users are ignored, so a compartment stands in the list at most once.
  // CompartmentChanged relies on this when it stops at the first match.
  if (!Compartment || std::find(Compartments.begin(), Compartments.end(), Compartment) != Compartments.end()) return;
  Compartments.push_back(Compartment);
  if (FBuilt) SetBuilt(false);
}

// Does not call the compartment back, unlike ReleaseCompartments, and does nothing for one that is
// not listed.
void TMavaSkeletonPlane::RemoveCompartment(IMavaSkeletonCompartment* Compartment) {
  const auto it = std::find(Compartments.begin(), Compartments.end(), Compartment);
  if (it == Compartments.end()) return;
  Compartments.erase(it);
  if (FBuilt) SetBuilt(false);
}

void TMavaSkeletonPlane::ReleaseCompartments() {
  // The list is emptied before the users are told. A user that answers with RemoveCompartment then
  // finds nothing to erase, and the loop runs over a list that cannot change under it.
  const std::vector<IMavaSkeletonCompartment*> Users = std::move(Compartments);
  Compartments.clear();
  for (IMavaSkeletonCompartment* C : Users) C->ReleaseSkeletonPlane(*this);
  if (FBuilt) SetBuilt(false);
}

// Spreads a change of this plane to its users and to the built planes that share a user with it.
// If a deck and a bulkhead bound the same tank, moving the deck also changes the tank's outline on
// the bulkhead, so both must be rebuilt.
void TMavaSkeletonPlane::InvalidateCompartments() {
  TMavaSkeleton* S = Skeleton();
  const std::vector<IMavaSkeletonCompartment*> Users = Compartments;
  for (IMavaSkeletonCompartment* C : Users) {
    C->SkeletonInvalidate();
    if (!S) continue;
    for (TTavrenBase* Item : S->Planes) {
      auto* P = static_cast<TMavaSkeletonPlane*>(Item);
      if (P->FBuilt && std::find(P->Compartments.begin(), P->Compartments.end(), C) != P->Compartments.end())
        P->SetBuilt(false);
    }
  }
}

// Matches a user by its own object or by the tank it reports, so the same query serves both kinds
// of caller.
bool TMavaSkeletonPlane::UsesCompartment(const TTavrenBase* Object) const {
  if (!Object) return false;
  for (IMavaSkeletonCompartment* C : Compartments)
    if (C->SkeletonObject() == Object || C->SkeletonTank() == Object) return true;
  return false;
}

// Passing false also destroys the polygons and marks the intersection curves as not built, so a
// pointer taken from GetPolygon is dead afterwards. Passing true just sets the flag and builds
// nothing.
void TMavaSkeletonPlane::SetBuilt(bool Value) {
  FBuilt = Value;
  if (Value) return;
  Polygons.clear();
  Intersection->SetBuild(false);
}

TMavaPolygon* TMavaSkeletonPlane::GetPolygon(std::int32_t Index) const {
  if (Index < 0 || Index >= PolygonCount()) return nullptr;
  return Polygons[static_cast<std::size_t>(Index)].get();
}

void TMavaSkeletonPlane::EnsureCurves() {
  if (Intersection->GetBuild()) return;
  TTavren* M = Model();
  // Without a surface there is nothing to cut; the intersection stays unbuilt, so a later call
  // tries again.
  if (!M || !M->Surface) return;
  // The plane is set again through GetPlane because the frame it refers to may have moved since
  // the last cut.
  Intersection->SetPlane(GetPlane());
  Intersection->UseHydrostaticLayers = true;
  Intersection->BothSides = true;
  Intersection->CreateCurves();
}

// Adds the outlines of one user on this plane to Into, starting from the full hull curves and
// cutting them back by the user's other boundaries. Nothing is added when the user cannot give its
// boundaries.
void TMavaSkeletonPlane::CollectPolygons(IMavaSkeletonCompartment& Compartment,
                                         std::vector<std::unique_ptr<TMavaPolygon>>& Into) {
  std::vector<TMavaSkeletonBoundary> Boundaries;
  if (!Compartment.SkeletonBoundaries(Boundaries, FDrawing)) return;
  const std::uint8_t Side = Compartment.SkeletonSide();
  const T3DPlane Own = GetPlane();
  const T3DPlane Centre = CentrePlaneOf(Model());
  // On the centre plane the outline and its mirrored copy would lie on top of each other, so a
  // user with side 2 adds nothing there.
  if (Side == 2 && PlanesEqual(Own, Centre)) return;
  for (std::int32_t c = 0; c < Intersection->NumberOfItems(); ++c) {
    const TMavaSpline* Curve = Intersection->Item(c);
    if (!Curve) continue;
    std::unique_ptr<TMavaPolygon> Polygon = TMavaPolygon::Create();
    for (std::int32_t i = 0; i < Curve->GetNumberOfPoints(); ++i) Polygon->Add(Curve->GetPoint(i));
    for (const TMavaSkeletonBoundary& B : Boundaries) {
      // Trimming can use up the whole polygon, in which case the remaining boundaries are skipped
      // and the curve is dropped below.
      if (Polygon->GetNumberOfPoints() < 3) break;
      // The hull needs no trim because the curve already follows it, and a cut by the plane the
      // polygon lies in would have no meaning.
      if (B.IsHull || PlanesEqual(B.Plane, Own)) continue;
      Polygon->TrimByPlane(B.Plane);
    }
    if (Polygon->GetNumberOfPoints() < 3) continue;
    // Side 0 belongs at positive Y and side 1 at negative Y. With side 0 and the centre plane at y
    // = 0, a polygon from Y = -6 to -2 is mirrored to 2 to 6. One that reaches across the centre
    // is kept where it is.
    if ((Side == 0 && HighestY(*Polygon) < 0.0001) || (Side == 1 && LowestY(*Polygon) > -0.0001))
      MirrorInPlane(*Polygon, Centre);
    // Side 2 stands for both sides, so the polygon goes in together with a mirrored copy.
    if (Side == 2) {
      std::unique_ptr<TMavaPolygon> Copy = TMavaPolygon::Create();
      Copy->Assign(*Polygon);
      MirrorInPlane(*Copy, Centre);
      Into.push_back(std::move(Polygon));
      Into.push_back(std::move(Copy));
    } else {
      Into.push_back(std::move(Polygon));
    }
  }
}

// Unites the polygons of List into Target and leaves List empty. They must lie in the plane P,
// because the union is made in two dimensions and P supplies the third coordinate on the way back.
void TMavaSkeletonPlane::MergePolygons(std::vector<std::unique_ptr<TMavaPolygon>>& List, const T3DPlane& P,
                                       std::vector<std::unique_ptr<TMavaPolygon>>& Target) {
  if (List.empty()) return;
  // A single polygon has nothing to unite with, so it moves over with its exact points and is not
  // simplified.
  if (List.size() == 1) {
    Target.push_back(std::move(List.front()));
    List.clear();
    return;
  }
  const TMavaPlaneType Projection = ProjectionOf(PlaneType, P);
  std::vector<const TMavaPolyLine*> Subjects;
  for (const auto& Item : List) Subjects.push_back(Item.get());
  TMava2DCoordinateGrid Contours;
  TavrenUnit::ClipPolygons(Subjects, nullptr, Projection, Contours, 100000);
  // The subjects are plain pointers into List, so it may be emptied only after the union is made.
  List.clear();
  for (const auto& Contour : Contours) {
    std::unique_ptr<TMavaPolygon> Polygon = TMavaPolygon::Create();
    for (const T2DCoordinate& Q : Contour) Polygon->Add(Unproject2D(Q, Projection, P));
    // Simplifying can remove points, so the count is tested after it, not before.
    Polygon->Simplify(0.01);
    if (Polygon->GetNumberOfPoints() >= 3) Target.push_back(std::move(Polygon));
  }
}

// Rebuilds the outlines from scratch: curves first, then the polygons of each user, then the
// union. The steps depend on that order, since SetBuilt(false) invalidates the curves that
// CollectPolygons reads.
void TMavaSkeletonPlane::BuildPolygons() {
  std::unique_ptr<TBusyCursor> Busy;
  // While drawing there is no busy cursor.
  if (!FDrawing) Busy = std::make_unique<TBusyCursor>();
  SetBuilt(false);
  EnsureCurves();
  // A plane without users counts as built with no outlines, which saves repeating the work at the
  // next call.
  if (Compartments.empty()) {
    FBuilt = true;
    return;
  }
  std::vector<std::unique_ptr<TMavaPolygon>> Collected;
  const std::vector<IMavaSkeletonCompartment*> Users = Compartments;
  for (IMavaSkeletonCompartment* C : Users) CollectPolygons(*C, Collected);
  const T3DPlane Own = GetPlane();
  const T3DPlane Centre = CentrePlaneOf(Model());
  // A plane whose normal has a Y part does not coincide with its mirror image, so the outlines of
  // the two sides lie in different planes and need separate unions. Decks and transverse bulkheads
  // are their own mirror image and take the single union below.
  if (std::fabs(Own.B) > 1e-5 && !PlanesEqual(Own, Centre)) {
    std::vector<std::unique_ptr<TMavaPolygon>> Positive, Negative;
    for (auto& Polygon : Collected) {
      const double y = LowestY(*Polygon);
      if (y > 0.001)
        Positive.push_back(std::move(Polygon));
      else if (y < -0.001)
        Negative.push_back(std::move(Polygon));
    }
    T3DPlane P = Own;
    if (P.B < 0.0) P = {-P.A, -P.B, -P.C, -P.D};
    MergePolygons(Positive, P, Polygons);
    if (PlaneType == MavaSkeletonKinds::SlopedPlane) {
      // The mirrored sloped plane is worked out from its three mirrored definition points, so
      // Points must match Plane.
      P = PlanePoints(MirrorPointInPlane(Points[0], Centre), MirrorPointInPlane(Points[1], Centre),
                      MirrorPointInPlane(Points[2], Centre));
    } else {
      // Changing the sign of B mirrors the plane in y = 0: a bulkhead at y = 4 is (0, 1, 0, -4),
      // and (0, -1, 0, -4) lies at y = -4.
      P.B = -P.B;
    }
    MergePolygons(Negative, P, Polygons);
  } else {
    MergePolygons(Collected, Own, Polygons);
  }
  FBuilt = true;
}

// Builds the outlines if needed, so this can be slow after a change. Overlapping users were united
// before, so their shared part is not counted twice.
double TMavaSkeletonPlane::Area() {
  if (!FBuilt) BuildPolygons();
  double Sum = 0.0;
  for (const auto& Polygon : Polygons) {
    double a = 0.0;
    T3DCoordinate c;
    Polygon->GetAreaAndCentroid(a, c);
    Sum += a;
  }
  return Sum;
}

// Weights the centroid of each outline by its area: areas of 10 at X = 2 and 30 at X = 6 give X =
// 5. Without area the result is the origin, which avoids a division by zero.
T3DCoordinate TMavaSkeletonPlane::Centroid() {
  if (!FBuilt) BuildPolygons();
  double Sum = 0.0;
  T3DCoordinate Moment;
  for (const auto& Polygon : Polygons) {
    double a = 0.0;
    T3DCoordinate c;
    Polygon->GetAreaAndCentroid(a, c);
    Sum += a;
    Moment.X += a * c.X, Moment.Y += a * c.Y, Moment.Z += a * c.Z;
  }
  if (Sum == 0.0) return {};
  return {Moment.X / Sum, Moment.Y / Sum, Moment.Z / Sum};
}

// The search starts at 0, so positive offsets have no effect: users with 3 and -2 give -1, and a
// plane without users gives 1.
std::int32_t TMavaSkeletonPlane::DepthOffset() {
  std::int32_t Smallest = 0;
  for (IMavaSkeletonCompartment* C : Compartments) Smallest = std::min(Smallest, C->SkeletonDepthOffset());
  return 1 + Smallest;
}

std::int32_t TMavaSkeletonPlane::GetAlpha() {
  TTavren* M = Model();
  return M && M->Preferences ? M->Preferences->SkeletonAlpha : 125;
}

void TMavaSkeletonPlane::SetCurveFragments(TMavaSpline& Curve) {
  // A curve of 80 points gets 1200 fragments; up to 66 points the floor of 1000 holds.
  Curve.SetFragments(std::max(1000, 15 * Curve.GetNumberOfPoints()));
  if (Curve.GetFragments() < 100) Curve.SetFragments(100);
}

void TMavaSkeletonPlane::Draw(IMavaOpenGLViewport& Viewport) {
  EnsureCurves();
  if (!FBuilt) {
    // The flag is passed on to the users when they are asked for their boundaries and also keeps
    // the busy cursor away.
    FDrawing = true;
    BuildPolygons();
    FDrawing = false;
  }
  const bool Selected = IsSelected();
  const TColor Colour = GetColor();
  const std::int32_t Alpha = GetAlpha();
  const std::int32_t Offset = DepthOffset();
  for (const auto& Polygon : Polygons) {
    Polygon->Color = Selected ? Colour : TColor(0xFFFFFF);
    Polygon->FillColor = Colour;
    // The clamps come before the narrowing casts, as an alpha of 300 would otherwise wrap round to
    // 44.
    Polygon->Alpha = static_cast<std::uint8_t>(std::clamp(Alpha, 0, 255));
    Polygon->DepthOffset = static_cast<std::int8_t>(std::clamp(Offset, -128, 127));
    if (!Polygon->GetBuild()) Polygon->Rebuild();
    Polygon->DrawGL(Viewport, nullptr);
  }
  // What follows is extra marking for a selected plane: the hull curves, the centroid with the
  // area, and the definition points.
  if (!Selected) return;
  for (std::int32_t i = 0; i < Intersection->NumberOfItems(); ++i)
    if (TMavaSpline* Curve = Intersection->Item(i)) {
      Curve->Color = Colour;
      SetCurveFragments(*Curve);
      Curve->DrawGL(Viewport, nullptr);
    }
  TTavren* M = Model();
  // The mark needs a viewport that also offers the model interface; others go without it.
  if (auto* Model = dynamic_cast<IMavaOpenGLModelViewport*>(&Viewport); Model && M && M->ProjectUnits)
    Model->DrawCentreOfGravity(Centroid(), M->ProjectUnits->Areas()->FormatValue(Area()), TColor(0xFFFF00), 3.0, 1,
                               false, -1);
  if (PlaneType == MavaSkeletonKinds::SlopedPlane && M && M->Preferences) {
    // Lighting is switched off for the points and lines, then put back as it was found so that
    // later drawing is not affected.
    const bool Lighting = Viewport.GetLighting();
    Viewport.SetLighting(false);
    const TColor Select = M->Preferences->SelectColor;
    const std::uint8_t Size = static_cast<std::uint8_t>(std::clamp(M->Preferences->GetPointSize(), 1, 255));
    for (const T3DCoordinate& P : Points) Viewport.DrawPoint(P, Size, Select, false);
    // The first point is repeated because a line strip does not close itself.
    const T3DCoordinate Triangle[4] = {Points[0], Points[1], Points[2], Points[0]};
    Viewport.SetColor(GetRValue(Select), GetGValue(Select), GetBValue(Select), 255);
    Viewport.SetLineWidth(1.2f);
    Viewport.DrawPrimitive(GpLineStrip, Triangle);
    Viewport.SetLineWidth(1.0f);
    Viewport.SetLighting(Lighting);
  }
}

// Widens the given box by the outlines. A plane without outlines leaves Min and Max as they came.
void TMavaSkeletonPlane::Extents(T3DCoordinate& Min, T3DCoordinate& Max) {
  if (!FBuilt) BuildPolygons();
  for (const auto& Polygon : Polygons)
    for (std::int32_t i = 0; i < Polygon->GetNumberOfPoints(); ++i) MinMax(Polygon->GetPoint(i), Min, Max);
}

void TMavaSkeletonPlane::LoadBinary(TMavaFileBuffer& Source) {
  TTavrenBase::LoadBinary(Source);
  Source.LoadPlane(Plane);
  LoadName(Source, Name);
  std::int32_t Kind = 0;
  Source.LoadInteger(Kind);
  // The kind decides which fields follow: any other value leaves the rest
  // of the record unreadable.
  if (Kind < 0 || Kind > MavaSkeletonKinds::SlopedPlane) {
    Source.FailRead();
    PlaneType = MavaSkeletonKinds::SlopedPlane;
    return;
  }
  PlaneType = static_cast<std::uint8_t>(Kind);
  // The three definition points are stored for sloped planes alone; the other kinds are fully
  // given by Plane.
  if (PlaneType == MavaSkeletonKinds::SlopedPlane)
    for (T3DCoordinate& P : Points) Source.LoadCoordinate(P);
  // The reference is read as text and not looked up yet, because the skeleton loads its frame
  // table after the planes. Calling GetPlane at this stage would find no frame and erase the
  // reference.
  if (Source.Version >= Fv628 && PlaneType == MavaSkeletonKinds::TransverseBulkhead) LoadName(Source, FrameReference);
  if (Source.Version >= Fv711) Source.LoadBoolean(Flag711);
  Intersection->SetPlane(Plane);
  SetBuilt(false);
}

void TMavaSkeletonPlane::SaveBinary(TMavaFileBuffer& Destination) {
  TTavrenBase::SaveBinary(Destination);
  Destination.AddPlane(Plane);
  SaveName(Destination, Name);
  Destination.AddInteger(PlaneType);
  // These conditions must match those in LoadBinary, since the stored kind and the version are
  // what tell a reader which fields follow.
  if (PlaneType == MavaSkeletonKinds::SlopedPlane)
    for (const T3DCoordinate& P : Points) Destination.AddCoordinate(P);
  if (Destination.Version >= Fv628 && PlaneType == MavaSkeletonKinds::TransverseBulkhead)
    SaveName(Destination, FrameReference);
  if (Destination.Version >= Fv711) Destination.AddBoolean(Flag711);
}

// An axis-aligned plane scales its distance by the factor of its own axis, so a deck at 5 with a Z
// factor of 2 goes to 10. A sloped plane scales its three points and is derived from them again.
void TMavaSkeletonPlane::Scale(const T3DCoordinate& Factors) {
  switch (PlaneType) {
    case MavaSkeletonKinds::Deck:
      SetDistance(GetDistance() * Factors.Z);
      break;
    case MavaSkeletonKinds::LongitudinalBulkhead:
      SetDistance(GetDistance() * Factors.Y);
      break;
    case MavaSkeletonKinds::TransverseBulkhead:
      SetDistance(GetDistance() * Factors.X);
      break;
    default:
      for (T3DCoordinate& P : Points) P = {P.X * Factors.X, P.Y * Factors.Y, P.Z * Factors.Z};
      // Plane is set directly and not through SetPlane, so the kind stays sloped even if the new
      // normal comes close to an axis.
      Plane = PlanePoints(Points[0], Points[1], Points[2]);
      Intersection->SetPlane(Plane);
      break;
  }
  SetBuilt(false);
}

void TMavaSkeletonPlane::Move(const T3DCoordinate& Offset) {
  switch (PlaneType) {
    case MavaSkeletonKinds::Deck:
      SetDistance(GetDistance() + Offset.Z);
      break;
    case MavaSkeletonKinds::LongitudinalBulkhead:
      SetDistance(GetDistance() + Offset.Y);
      break;
    case MavaSkeletonKinds::TransverseBulkhead:
      SetDistance(GetDistance() + Offset.X);
      break;
    default:
      for (T3DCoordinate& P : Points) P = {P.X + Offset.X, P.Y + Offset.Y, P.Z + Offset.Z};
      // As in Scale, the points are moved first and the plane follows from them, which keeps the
      // two in agreement.
      Plane = PlanePoints(Points[0], Points[1], Points[2]);
      Intersection->SetPlane(Plane);
      break;
  }
  SetBuilt(false);
}

// --- the skeleton ------------------------------------------------------------------

TMavaSkeleton::TMavaSkeleton(TTavren* AOwner) : FrameTable(this), Owner(AOwner) { Clear(); }

TMavaSkeleton::~TMavaSkeleton() {
  // Not the virtual Clear: the planes and the table go the same way.
  for (TTavrenBase* Item : Planes) static_cast<TMavaSkeletonPlane*>(Item)->ReleaseCompartments();
  // The selection goes before the planes are destroyed, so that it never holds pointers to dead
  // planes.
  Selection.Clear();
  DestroyObjects(Planes);
}

void TMavaSkeleton::Clear() {
  Settings.Init();
  // Users that outlive the planes must forget them first.
  for (TTavrenBase* Item : Planes) static_cast<TMavaSkeletonPlane*>(Item)->ReleaseCompartments();
  Selection.Clear();
  DestroyObjects(Planes);
  // The table is emptied last, so frame positions can still be looked up while users let go of
  // their planes.
  FrameTable.Clear();
}

TMavaSkeletonPlane* TMavaSkeleton::GetPlane(std::int32_t Index) const {
  return static_cast<TMavaSkeletonPlane*>(Planes.Items(Index));
}

// Ownership passes from the unique pointer to the Planes list, and DestroyObjects later frees the
// plane. The returned pointer is for use, not for deletion.
TMavaSkeletonPlane* TMavaSkeleton::NewPlane(const T3DPlane& Plane) {
  std::unique_ptr<TMavaSkeletonPlane> P = TTavrenBase::Create<TMavaSkeletonPlane>(this);
  TMavaSkeletonPlane* Result = P.release();
  Planes.Add(Result);
  Result->SetPlane(Plane);
  return Result;
}

// Makes a plane through exactly three selected control points and asks for its name. Returns null
// when the selection does not fit, the plane is invalid or already there, or the name is refused.
TMavaSkeletonPlane* TMavaSkeleton::AddPlane() {
  if (!Owner || !Owner->Surface || Owner->Surface->NumberOfSelectedControlPoints() != 3) return nullptr;
  const TMavaSubdivisionSurface& S = *Owner->Surface;
  const T3DCoordinate P0 = S.GetSelectedControlPoint(0)->GetCoordinate();
  const T3DCoordinate P1 = S.GetSelectedControlPoint(1)->GetCoordinate();
  const T3DCoordinate P2 = S.GetSelectedControlPoint(2)->GetCoordinate();
  const T3DPlane Plane = PlanePoints(P0, P1, P2);
  // Points on one line have no normal. The test is written as a negation so that a normal of NaN
  // values, which fails the comparisons, is rejected too.
  if (!(std::fabs(Plane.A) > 1e-6 || std::fabs(Plane.B) > 1e-6 || std::fabs(Plane.C) > 1e-6)) {
    MessageDlg(Translate("This is not a valid plane"), mtError, mbOK);
    return nullptr;
  }
  if (TMavaSkeletonPlane* Existing = FindPlane(Plane)) {
    MessageDlg(Translate("A plane with this definition already exists") + "\n" + Existing->Name, mtInformation, mbOK);
    return nullptr;
  }
  // The plane joins the list before the user is asked, because its default name depends on its
  // kind and on the plane count.
  TMavaSkeletonPlane* Result = NewPlane(Plane);
  Result->Points[0] = P0;
  Result->Points[1] = P1;
  Result->Points[2] = P2;
  std::vector<std::string> Values = {Result->DefaultName(true)};
  if (InputQuery("Orlavo", {Translate("Description") + ":"}, Values) && !Values.empty() &&
      ValidName(Values[0], true, Result)) {
    Result->SetName(Values[0]);
    return Result;
  }
  // Cancelling the box or giving an invalid name both end here.
  Result->Delete();
  return nullptr;
}

// Compares through GetPlane, so a bulkhead on a frame is matched by where that frame is now and
// not by its stored distance.
TMavaSkeletonPlane* TMavaSkeleton::FindPlane(const T3DPlane& Plane) {
  for (TTavrenBase* Item : Planes) {
    auto* P = static_cast<TMavaSkeletonPlane*>(Item);
    if (PlanesEqual(P->GetPlane(), Plane)) return P;
  }
  return nullptr;
}

// KindMask has one bit for each kind that may match, and ASCII case is ignored. Among equal names
// the first in the list wins.
TMavaSkeletonPlane* TMavaSkeleton::FindPlaneByName(const std::string& Name, std::uint32_t KindMask) const {
  const std::string Wanted = LowerAscii(Name);
  // An empty text (an unset boundary) names no plane, not an unnamed one.
  if (Wanted.empty()) return nullptr;
  for (TTavrenBase* Item : Planes) {
    auto* P = static_cast<TMavaSkeletonPlane*>(Item);
    if ((KindMask & MavaSkeletonKinds::Bit(P->PlaneType)) && LowerAscii(P->Name) == Wanted) return P;
  }
  return nullptr;
}

bool TMavaSkeleton::FindBoundaryPlane(const std::string& Text, std::uint32_t KindMask, T3DPlane& Plane) {
  Plane = {0.0, 0.0, 0.0, 0.0};
  double x = 0.0;
  if ((KindMask & MavaSkeletonKinds::Bit(MavaSkeletonKinds::TransverseBulkhead)) &&
      FrameTable.PositionOfFrame(Text, x)) {
    Plane = {1.0, 0.0, 0.0, -x};
    return true;
  }
  if (TMavaSkeletonPlane* P = FindPlaneByName(Text, KindMask)) {
    Plane = P->GetPlane();
    return true;
  }
  return false;
}

bool TMavaSkeleton::ValidName(const std::string& Name, bool ShowMessage, const TMavaSkeletonPlane* Skip) const {
  const std::string S = LowerAscii(TrimControl(Name));
  double Number = 0.0;
  // Texts that read as a number are refused as names, which helps keep plane names apart from the
  // frame positions that FindBoundaryPlane tries first.
  bool Valid = !S.empty() && S != "shell" && S != "s" && S[0] != '#' && !MavaFrames::ReadNumber(S, Number);
  if (Valid)
    for (TTavrenBase* Item : Planes) {
      auto* P = static_cast<TMavaSkeletonPlane*>(Item);
      // Case is ignored, so bh12 clashes with BH12. Skip lets a plane keep its own name.
      if (P != Skip && LowerAscii(P->Name) == S) {
        Valid = false;
        break;
      }
    }
  if (!Valid && ShowMessage) MessageDlg(Translate("Invalid name!"), mtError, mbOK);
  return Valid;
}

void TMavaSkeleton::PlanesOfType(std::uint8_t Kind, std::vector<TMavaSkeletonPlane*>& List) const {
  List.clear();
  for (TTavrenBase* Item : Planes)
    if (static_cast<TMavaSkeletonPlane*>(Item)->PlaneType == Kind) List.push_back(static_cast<TMavaSkeletonPlane*>(Item));
}

std::vector<TMavaSkeletonPlane*> TMavaSkeleton::PlanesUsing(const TTavrenBase* Object) const {
  std::vector<TMavaSkeletonPlane*> Result;
  for (TTavrenBase* Item : Planes)
    if (static_cast<TMavaSkeletonPlane*>(Item)->UsesCompartment(Object))
      Result.push_back(static_cast<TMavaSkeletonPlane*>(Item));
  return Result;
}

// Drops the outlines of the planes that list this compartment. The compartment is not called back,
// so it can call this itself after a change.
void TMavaSkeleton::CompartmentChanged(IMavaSkeletonCompartment* Compartment) {
  for (TTavrenBase* Item : Planes) {
    auto* P = static_cast<TMavaSkeletonPlane*>(Item);
    for (std::int32_t i = 0; i < P->CompartmentCount(); ++i)
      if (P->GetCompartment(i) == Compartment) {
        P->SetBuilt(false);
        break;
      }
  }
}

// The planes keep plain pointers, so this must run before the compartment is destroyed.
void TMavaSkeleton::RemoveCompartment(IMavaSkeletonCompartment* Compartment) {
  for (TTavrenBase* Item : Planes) static_cast<TMavaSkeletonPlane*>(Item)->RemoveCompartment(Compartment);
}

void TMavaSkeleton::RemoveTank(const TTavrenBase* Tank) {
  if (!Tank) return;
  for (TTavrenBase* Item : Planes) {
    auto* P = static_cast<TMavaSkeletonPlane*>(Item);
    // Counts down because RemoveCompartment shortens the list: erasing entry 1 of 4 moves entries
    // 2 and 3, which have been visited by then.
    for (std::int32_t i = P->CompartmentCount() - 1; i >= 0; --i)
      if (IMavaSkeletonCompartment* C = P->GetCompartment(i); C->SkeletonTank() == Tank) P->RemoveCompartment(C);
  }
}

// Drops the outlines of the planes alone; their users are not told.
void TMavaSkeleton::InvalidatePlanes() {
  for (TTavrenBase* Item : Planes) static_cast<TMavaSkeletonPlane*>(Item)->SetBuilt(false);
}

void TMavaSkeleton::Draw(IMavaOpenGLModelViewport& Viewport) {
  for (TTavrenBase* Item : Planes) Item->Draw(Viewport);
}

void TMavaSkeleton::Extents(T3DCoordinate& Min, T3DCoordinate& Max) {
  for (TTavrenBase* Item : Planes) Item->Extents(Min, Max);
}

void TMavaSkeleton::Scale(const T3DCoordinate& Factors) {
  for (TTavrenBase* Item : Planes) Item->Scale(Factors);
  // The table follows the planes, so a frame position looked up while they scale is still the old
  // one. Move keeps the same order.
  FrameTable.Scale(Factors);
}

void TMavaSkeleton::Move(const T3DCoordinate& Offset) {
  for (TTavrenBase* Item : Planes) Item->Move(Offset);
  FrameTable.Move(Offset);
}

void TMavaSkeleton::LoadBinary(TMavaFileBuffer& Source) {
  Clear();
  const std::uint16_t v = Source.Version;
  std::int32_t n = 0;
  Source.LoadInteger(n);
  // A plane holds at least its four plane values, a name count and its kind.
  const int FloatSize = Source.SinglePrecision ? 4 : 8;
  // The smallest plane takes 40 bytes with double values and 24 in single precision. The count is
  // checked against this before room is reserved for it.
  if (!Source.CheckCount(n, 4 * FloatSize + 8)) return;
  Planes.SetCapacity(n);
  for (std::int32_t i = 0; i < n && !Source.ReadError; ++i) {
    std::unique_ptr<TMavaSkeletonPlane> P = TTavrenBase::Create<TMavaSkeletonPlane>(this);
    TMavaSkeletonPlane* Plane = P.release();
    // The plane joins the list before it is read, so one that fails halfway still has an owner.
    Planes.Add(Plane);
    Plane->LoadBinary(Source);
  }
  if (Source.ReadError) return;
  // Older files end here, and the frame table and settings keep the state that Clear gave them.
  if (v < Fv628) return;
  FrameTable.LoadBinary(Source);
  Settings.LoadBinary(Source, v);
}

void TMavaSkeleton::SaveBinary(TMavaFileBuffer& Destination) {
  const std::uint16_t v = Destination.Version;
  Destination.AddInteger(PlaneCount());
  // The planes must come before the frame table, since LoadBinary reads them in that order.
  for (TTavrenBase* Item : Planes) Item->SaveBinary(Destination);
  if (v < Fv628) return;
  FrameTable.SaveBinary(Destination);
  Settings.SaveBinary(Destination, v);
}
