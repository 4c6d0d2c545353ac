// Skeleton planes with the compartments that use them (their sections in
// the plane, mirrored for centre-line compartments; renaming through the
// compartments; removal), the compartments' drag handles against the
// corners of a box, and the skeleton's report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "geometry/MavaPolygon.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/MavaSkeleton.h"
#include "model/TavrenUnit.h"
#include "reports/MavaGraph.h"
#include "reports/MavaReportWriter.h"
#include "support/RecordingViewports.h"
#include "support/ReportTables.h"
#include "surface/MavaSubdivisionElements.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"
#include "tank_fixtures.h"
#include "tanks/MavaCompartmentControlPoint.h"
#include "tanks/MavaSkeletonReport.h"
#include "tanks/MavaTanklist.h"

namespace {

// A box compartment between two corners with its six boundary records
// (0 aft, 1 forward, 2 the low-y side, 3 the high-y side, 4 floor, 5 top)
// and boundary expressions that name skeleton planes.
class TSkeletonBox : public TMavaTankCompartment, public IMavaBoxCompartment {
public:
  // The low and high corner. BuildGeometry and BoxCorners read them directly, but the planes in
  // Bounds are derived only in SetBox, so a change to Lo or Hi on its own leaves Bounds behind.
  T3DCoordinate Lo, Hi;
  // Heights of the top corners 4..7 (the top face need not be level).
  double TopZ[4] = {0, 0, 0, 0};
  // Must keep six entries: BoxBoundary checks the index against 6, not against the size of the
  // vector.
  std::vector<TMavaPlaneReference> Bounds = std::vector<TMavaPlaneReference>(6);
  std::vector<std::string> Expressions;
  // Counts replaced expressions, not calls: one renaming that matches two entries adds 2.
  int Renames = 0;
  // Storage behind the pointer that BoxCorners returns. The pointer lasts as long as the
  // compartment, but each call writes the eight points anew.
  T3DCoordinate CornerPoints[8];

  std::string ClassName() const override { return "TMavaTankBoxCompartment"; }
  // Only Lo and Hi shape the mesh. TopZ moves the corners seen by the drag handles and leaves the
  // body a level box.
  void BuildGeometry() override { Mesh->CreateBox(Lo, Hi); }
  void Rebuild() override {
    TMavaTankCompartment::Rebuild();
    BuildGeometry();
    FinishGeometry();
  }
  std::unique_ptr<TMavaTankBase> Copy() override { return nullptr; }
  void SkeletonBoundaryPlanes(std::vector<TMavaSkeletonBoundary>& Boundaries) override {
    // Appends in index order without clearing the list, and passes on boundaries whose plane was
    // never set as well.
    for (const TMavaPlaneReference& R : Bounds) Boundaries.push_back({R.CutPlane, R.IsHull});
  }
  // As the box does: the expressions change and the body is built again.
  void SkeletonPlaneRenamed(const std::string& OldName, const std::string& NewName, std::uint32_t Kinds) override {
    (void)Kinds;
    // The comparison is exact, case included, so the old name has to arrive in the spelling that
    // the expression holds.
    for (std::string& E : Expressions)
      if (E == OldName) {
        E = NewName;
        ++Renames;
      }
    // Runs even when no expression matched, so any call here makes the body count as out of date.
    SetBuilt(false);
  }
  const T3DCoordinate* BoxCorners() override {
    // Walks round the rectangle: corner 0 is low x and low y, 1 high x and low y, 2 high x and
    // high y, 3 low x and high y. Corners 4 to 7 lie above 0 to 3 in the same order, which the
    // face and edge lists of the handle test rely on.
    const double x[4] = {Lo.X, Hi.X, Hi.X, Lo.X}, y[4] = {Lo.Y, Lo.Y, Hi.Y, Hi.Y};
    for (int i = 0; i < 4; ++i) {
      CornerPoints[i] = {x[i], y[i], Lo.Z};
      // Zero in TopZ means "not set" and falls back to Hi.Z, so a top corner at exactly z = 0
      // cannot be asked for through TopZ.
      CornerPoints[i + 4] = {x[i], y[i], TopZ[i] != 0.0 ? TopZ[i] : Hi.Z};
    }
    return CornerPoints;
  }
  const TMavaPlaneReference* BoxBoundary(std::int32_t Index) override {
    return Index >= 0 && Index < 6 ? &Bounds[static_cast<std::size_t>(Index)] : nullptr;
  }
  // A must be the low corner and B the high one. Each plane is stored as a normal and a constant
  // with the normal pointing out of the box: for x from 2 to 6 the aft plane gives -x + 2 and the
  // forward one x - 6, both -2 at x = 4 inside. The IsHull flags are left as they were.
  void SetBox(const T3DCoordinate& A, const T3DCoordinate& B) {
    Lo = A, Hi = B;
    Bounds[0].CutPlane = {-1, 0, 0, A.X};
    Bounds[1].CutPlane = {1, 0, 0, -B.X};
    Bounds[2].CutPlane = {0, -1, 0, A.Y};
    Bounds[3].CutPlane = {0, 1, 0, -B.Y};
    Bounds[4].CutPlane = {0, 0, -1, A.Z};
    Bounds[5].CutPlane = {0, 0, 1, -B.Z};
  }

protected:
  friend class TTavrenBase;
  using TMavaTankCompartment::TMavaTankCompartment;
};

// The tank takes ownership; the pointer returned is only for looking and goes stale once the
// compartment is deleted or extracted and destroyed. The handles are created before the
// compartment is handed over.
TSkeletonBox* SkeletonAddBox(TMavaTank& Tank, const T3DCoordinate& A, const T3DCoordinate& B, std::uint8_t Side) {
  auto c = TTavrenBase::Create<TSkeletonBox>(Tank.GetOwner());
  c->SetBox(A, B);
  c->Side = Side;
  c->CreateControlPoints();
  // The cast relies on AddCompartment giving back the compartment just moved into it.
  return static_cast<TSkeletonBox*>(Tank.AddCompartment(std::move(c)));
}

// The sign of the result tells the side of a polygon that lies wholly on one side of the centre
// line. A polygon without points gives 1e30 and would count as the positive side.
double SkeletonLowY(const TMavaPolygon& P) {
  double y = 1e30;
  for (int i = 0; i < P.GetNumberOfPoints(); ++i) y = std::min(y, P.GetPoint(i).Y);
  return y;
}

}  // namespace

TEST(SkeletonPlanes, CentreLineSectionShowsOnBothSidesOfALongitudinalBulkhead) {
  auto M = HalfOpenBargeModel();
  auto Tank = TTavrenBase::Create<TMavaTank>(M.get());
  // From the centre plane out to the shell, x 20..40, under a deck at 6.
  TSkeletonBox* C = SkeletonAddBox(*Tank, {20, 0, 0}, {40, 10, 6}, MavaTanks::SideCentre);
  C->Bounds[3].IsHull = true;
  C->Bounds[4].IsHull = true;
  // The plane y - 2 = 0. Its kind is derived from the normal alone, which the next check confirms.
  TMavaSkeletonPlane* Bulkhead = M->Skeleton->NewPlane({0, 1, 0, -2});
  ASSERT_EQ(Bulkhead->PlaneType, MavaSkeletonKinds::LongitudinalBulkhead);
  Bulkhead->AddCompartment(C);
  Bulkhead->BuildPolygons();
  ASSERT_EQ(Bulkhead->PolygonCount(), 2);
  int AtPlus = 0, AtMinus = 0;
  for (int i = 0; i < 2; ++i) {
    TMavaPolygon& P = *Bulkhead->GetPolygon(i);
    double Area = 0.0;
    T3DCoordinate Centre;
    P.GetAreaAndCentroid(Area, Centre);
    EXPECT_NEAR(Area, 20.0 * 6.0, 1e-6);
    EXPECT_NEAR(Centre.X, 30.0, 1e-6);
    EXPECT_NEAR(Centre.Z, 3.0, 1e-6);
    // The absolute value lets both y = 2 and y = -2 pass; the two counters then prove that there
    // is one polygon on each side rather than two on the same one.
    for (int k = 0; k < P.GetNumberOfPoints(); ++k) EXPECT_NEAR(std::fabs(P.GetPoint(k).Y), 2.0, 1e-9);
    (SkeletonLowY(P) > 0 ? AtPlus : AtMinus)++;
  }
  EXPECT_EQ(AtPlus, 1);
  EXPECT_EQ(AtMinus, 1);
  // Two sections of 20 x 6 = 120 each. Their y values of 2 and -2 cancel in the common centroid.
  EXPECT_NEAR(Bulkhead->Area(), 240.0, 1e-6);
  EXPECT_NEAR(Bulkhead->Centroid().Y, 0.0, 1e-9);

  // Drawn as translucent fills in the skeleton colour; selected, with its area.
  TRecordingOpenGLViewport V;
  Bulkhead->Draw(V);
  const TColor Fill = M->Preferences->SkeletonColor;
  bool Filled = false;
  // One matching call among all colour changes is enough. Red, green and alpha are compared.
  for (const TViewportCall& Call : V.CallsOf("SetColor"))
    Filled = Filled || (Call.Values[0] == GetRValue(Fill) && Call.Values[1] == GetGValue(Fill) &&
                        Call.Values[3] == M->Preferences->SkeletonAlpha);
  EXPECT_TRUE(Filled);
  EXPECT_TRUE(V.CallsOf("DrawCentreOfGravity").empty());
  Bulkhead->SetSelected(true);
  // A fresh recorder, so that the calls of the unselected drawing do not mix with these.
  TRecordingOpenGLViewport Selected;
  Bulkhead->Draw(Selected);
  ASSERT_EQ(Selected.CallsOf("DrawCentreOfGravity").size(), 1u);
  EXPECT_EQ(Selected.CallsOf("DrawCentreOfGravity")[0].Text, M->ProjectUnits->Areas()->FormatValue(240.0));

  // A plane nobody uses builds no polygons; a second user is united with the first.
  TMavaSkeletonPlane* Deck = M->Skeleton->NewPlane({0, 0, 1, -3});
  Deck->BuildPolygons();
  EXPECT_EQ(Deck->PolygonCount(), 0);
  // Built means up to date, not that there is something to draw: a plane without users is built
  // with no polygons.
  EXPECT_TRUE(Deck->Built());
  // Overlaps the first box from x 30 to 40. Added separately, the two sections would come to 20 x
  // 20 + 30 x 20 = 1000; the 800 expected below shows that the shared part is counted once.
  TSkeletonBox* Next = SkeletonAddBox(*Tank, {30, 0, 0}, {60, 10, 6}, MavaTanks::SideCentre);
  Next->Bounds[3].IsHull = true;
  Deck->AddCompartment(C);
  Deck->AddCompartment(Next);
  Deck->BuildPolygons();
  // Both sides of x 20..60 in one outline: 40 x 20.
  ASSERT_EQ(Deck->PolygonCount(), 1);
  EXPECT_NEAR(Deck->Area(), 40.0 * 20.0, 1e-3);
  EXPECT_EQ(M->Skeleton->PlanesUsing(Next), std::vector<TMavaSkeletonPlane*>{Deck});
  // For a tank each plane is listed once: the deck has two of its compartments as users but the
  // result is still two planes, the bulkhead and the deck.
  EXPECT_EQ(M->Skeleton->PlanesUsing(Tank.get()).size(), 2u);

  // Deleting a compartment takes it out of every plane, removing a tank all of its.
  Next->Delete();
  EXPECT_EQ(Deck->CompartmentCount(), 1);
  EXPECT_FALSE(Deck->Built());
  M->Skeleton->RemoveTank(Tank.get());
  EXPECT_EQ(Deck->CompartmentCount(), 0);
  EXPECT_EQ(Bulkhead->CompartmentCount(), 0);
}

TEST(SkeletonPlanes, RenamingADeckRenamesItInEveryCompartmentThatUsesIt) {
  auto M = TTavren::Create();
  auto Tank = TTavrenBase::Create<TMavaTank>(M.get());
  TSkeletonBox* A = SkeletonAddBox(*Tank, {0, 0, 0}, {1, 1, 1}, MavaTanks::SideCentre);
  TSkeletonBox* B = SkeletonAddBox(*Tank, {1, 0, 0}, {2, 1, 1}, MavaTanks::SideCentre);
  TSkeletonBox* Other = SkeletonAddBox(*Tank, {2, 0, 0}, {3, 1, 1}, MavaTanks::SideCentre);
  TMavaSkeletonPlane* Deck = M->Skeleton->NewPlane({0, 0, 1, -1});
  Deck->SetName("DK1");
  // All three get the same texts, the unregistered one too. That its "DK1" survives shows that a
  // renaming goes through the registered users and does not search every compartment.
  for (TSkeletonBox* C : {A, B, Other}) C->Expressions = {"SHELL", "DK1"};
  // A and B name the deck: their boundary texts register them.
  A->BoundaryTextChanged("", "dk1", MavaSkeletonKinds::Bit(MavaSkeletonKinds::Deck));
  B->BoundaryTextChanged("", "DK1", MavaSkeletonKinds::Bit(MavaSkeletonKinds::Deck) |
                                        MavaSkeletonKinds::Bit(MavaSkeletonKinds::SlopedPlane));
  // The name fits but the mask admits only longitudinal bulkheads, so the deck is not matched and
  // this compartment is not registered.
  Other->BoundaryTextChanged("", "DK1", MavaSkeletonKinds::Bit(MavaSkeletonKinds::LongitudinalBulkhead));
  ASSERT_EQ(Deck->CompartmentCount(), 2);
  // Asking for the volume gets the bodies built. Without it the checks on Built after the renaming
  // could not tell a dropped body from one that was never made.
  for (TSkeletonBox* C : {A, B, Other}) (void)C->GetVolume();
  M->SetFileChanged(false);
  // The blanks at both ends are trimmed before the name is stored and passed to the users.
  Deck->SetName(" Main deck ");
  EXPECT_EQ(Deck->Name, "Main deck");
  EXPECT_EQ(A->Expressions[1], "Main deck");
  EXPECT_EQ(B->Expressions[1], "Main deck");
  EXPECT_EQ(Other->Expressions[1], "DK1");
  EXPECT_FALSE(A->Built());
  EXPECT_FALSE(B->Built());
  EXPECT_TRUE(Other->Built());
  EXPECT_EQ(Deck->CompartmentCount(), 2);
  EXPECT_TRUE(M->GetFileChanged());
  EXPECT_EQ(M->Skeleton->FindPlaneByName("MAIN DECK", MavaSkeletonKinds::All), Deck);

  // Changing a boundary text moves the compartment from one plane to another.
  TMavaSkeletonPlane* Upper = M->Skeleton->NewPlane({0, 0, 1, -2});
  Upper->SetName("DK2");
  // The old text takes the compartment off "Main deck", the new one puts it on "DK2": one count
  // falls from 2 to 1, the other rises from 0 to 1.
  A->BoundaryTextChanged("Main deck", "DK2", MavaSkeletonKinds::Bit(MavaSkeletonKinds::Deck));
  EXPECT_EQ(Deck->CompartmentCount(), 1);
  EXPECT_EQ(Upper->CompartmentCount(), 1);
  // A compartment that goes away leaves the planes, however it goes.
  std::unique_ptr<TMavaTankCompartment> Taken = Tank->ExtractCompartment(A);
  Taken.reset();
  EXPECT_EQ(Upper->CompartmentCount(), 0);
  // A deleted plane is released by its users first.
  Deck->Delete();
  EXPECT_EQ(M->Skeleton->PlaneCount(), 1);
}

TEST(CompartmentControlPoints, PositionsAndLabelsOfABoxAgainstItsCorners) {
  auto M = TTavren::Create();
  auto Tank = TTavrenBase::Create<TMavaTank>(M.get());
  TSkeletonBox* C = SkeletonAddBox(*Tank, {2, 1, 0.5}, {6, 3, 2.5}, MavaTanks::SideCentre);
  C->Bounds[5].IsHull = true;
  // Coincides with the high-y side of the box at y = 3, which is how handle 2 comes by a name in
  // its label.
  M->Skeleton->NewPlane({0, 1, 0, -3})->SetName("LB3");
  ASSERT_EQ(C->ControlPointCount(), 18);
  const T3DCoordinate* K = C->BoxCorners();
  // The average of the points, which must not be an empty list. For the aft face, corners 0, 3, 7
  // and 4 give (2, 2, 1.5).
  auto Mid = [](std::initializer_list<T3DCoordinate> Points) {
    T3DCoordinate S;
    for (const T3DCoordinate& P : Points) S = AddPoints(S, P);
    const double n = static_cast<double>(Points.size());
    return T3DCoordinate{S.X / n, S.Y / n, S.Z / n};
  };
  const TMavaProjectUnits& U = *M->ProjectUnits;
  // Expected values for each handle. Faces show the name of a matching skeleton plane with the
  // coordinate in brackets, "SHELL" on the hull, or else the coordinate alone. Kinds 10 and 11 are
  // not in the table; 10 has its label checked further down.
  struct {
    int Kind;
    T3DCoordinate Position;
    std::uint8_t Axes;
    std::string Label;
  } const Cases[] = {
      {0, Mid({K[0], K[3], K[7], K[4]}), 5, " X = " + U.FormatX(2)},
      {1, Mid({K[1], K[2], K[6], K[5]}), 5, " X = " + U.FormatX(6)},
      {2, Mid({K[2], K[3], K[7], K[6]}), 6, " LB3 (Y = " + U.FormatY(3) + ")"},
      {3, Mid({K[1], K[0], K[4], K[5]}), 6, " Y = " + U.FormatY(1)},
      {4, Mid({K[3], K[2], K[1], K[0]}), 7, " Z = " + U.FormatZ(0.5)},
      {5, Mid({K[4], K[5], K[6], K[7]}), 7, " SHELL"},
      {6, Mid({K[4], K[7]}), 7, "SHELL"},
      {7, Mid({K[0], K[3]}), 7, ""},
      {8, Mid({K[3], K[7]}), 6, ""},
      {9, Mid({K[0], K[4]}), 6, ""},
      {12, Mid({K[2], K[6]}), 6, ""},
      {13, Mid({K[1], K[5]}), 6, ""},
      {14, Mid({K[4], K[5]}), 2, ""},
      {15, Mid({K[0], K[1]}), 2, ""},
      {16, Mid({K[7], K[6]}), 2, ""},
      {17, Mid({K[3], K[2]}), 2, ""},
  };
  for (const auto& E : Cases) {
    SCOPED_TRACE(E.Kind);
    const TMavaCompartmentControlPoint& P = *C->GetControlPoint(E.Kind);
    const T3DCoordinate Q = P.GetPosition();
    EXPECT_NEAR(Q.X, E.Position.X, 1e-12);
    EXPECT_NEAR(Q.Y, E.Position.Y, 1e-12);
    EXPECT_NEAR(Q.Z, E.Position.Z, 1e-12);
    EXPECT_EQ(P.AxisSet(), E.Axes);
    EXPECT_EQ(P.Label(), E.Label);
    // With the compartment's initial kind only the six face handles can be used. Setting the kind
    // to an advanced box below opens an edge handle as well.
    EXPECT_EQ(P.IsAvailable(), E.Kind <= 5);
    EXPECT_EQ(P.GetColor(), E.Kind <= 5 ? TColor(0xFFFF00) : TColor(255));
  }
  EXPECT_EQ(C->GetControlPoint(2)->FindSkeletonPlane(), M->Skeleton->GetPlane(0));
  EXPECT_EQ(C->GetControlPoint(3)->FindSkeletonPlane(), nullptr);
  // Both corners of this edge lie at y = 3, in the plane LB3, yet no plane is found: the match is
  // made for faces, not for edges.
  EXPECT_EQ(C->GetControlPoint(8)->FindSkeletonPlane(), nullptr);
  C->Kind = MavaTanks::KindAdvancedBox;
  EXPECT_TRUE(C->GetControlPoint(17)->IsAvailable());

  // A top sloping up forward: no coordinate on the face, "Z = " on its edges.
  C->Bounds[5] = {};
  C->Bounds[5].CutPlane = {-0.2425356, 0, 0.9701425, -2.4253563};
  // The corners at x = 2 are at 2.5 and those at x = 6 at 3.5, a rise of 1 in 4 like that of the
  // plane's normal. The edges across the box stay level, so each still has one height to show.
  C->TopZ[0] = 2.5, C->TopZ[1] = 3.5, C->TopZ[2] = 3.5, C->TopZ[3] = 2.5;
  EXPECT_EQ(C->GetControlPoint(5)->Label(), "");
  EXPECT_EQ(C->GetControlPoint(6)->Label(), "Z = " + U.FormatZ(2.5));
  EXPECT_EQ(C->GetControlPoint(10)->Label(), "Z = " + U.FormatZ(3.5));

  // A selected handle draws its axis arrows and its label.
  TMavaCompartmentControlPoint& Handle = *C->GetControlPoint(2);
  Handle.Selected = true;
  EXPECT_EQ(Handle.GetColor(), M->Preferences->SelectColor);
  TRecordingOpenGLViewport V;
  V.Background = 0;
  Handle.Draw(V, true);
  std::vector<std::string> Texts;
  for (const TViewportCall& Call : V.CallsOf("DrawText")) Texts.push_back(Call.Text);
  EXPECT_EQ(Texts, (std::vector<std::string>{"Y", " LB3 (Y = " + U.FormatY(3) + ")"}));
  ASSERT_FALSE(V.CallsOf("DrawPoint").empty());
  // The handle itself is at y = 3. The box is a centre-line compartment, and the first point
  // recorded is the one on the opposite side.
  EXPECT_NEAR(V.CallsOf("DrawPoint")[0].Points[0].Y, -3.0, 1e-12);
  // Drawing a handle has to leave the depth test on for whatever is drawn next.
  EXPECT_TRUE(V.Capabilities[GcDepthTest]);
}

TEST(CompartmentControlPoints, HandlesOfAnotherCompartmentKindAreNotOffered) {
  auto M = TTavren::Create();
  auto Tank = TTavrenBase::Create<TMavaTank>(M.get());
  // Does not implement IMavaBoxCompartment, so a handle has no corners or boundaries to ask for
  // and must fall back to a zero position and an empty label.
  class TPlainCompartment : public TMavaTankCompartment {
  public:
    explicit TPlainCompartment(TTavrenOwner* Owner) : TMavaTankCompartment(Owner) {}
    std::string ClassName() const override { return "TMavaTankExtrusionCompartment"; }
    void BuildGeometry() override {}
    std::unique_ptr<TMavaTankBase> Copy() override { return nullptr; }
  };
  TPlainCompartment Plain(M.get());
  TMavaCompartmentControlPoint P(&Plain, 4);
  EXPECT_FALSE(P.IsAvailable());
  const T3DCoordinate Q = P.GetPosition();
  EXPECT_EQ(Q.X, 0.0);
  EXPECT_EQ(Q.Y, 0.0);
  EXPECT_EQ(Q.Z, 0.0);
  EXPECT_EQ(P.Label(), "");
  // Handles run from 0 to 17; the first number past the end gives an empty axis set.
  EXPECT_EQ(TMavaCompartmentControlPoint(&Plain, 18).AxisSet(), 0);
}

TEST(CompartmentControlPoints, FacePlaneFitsWarpedAndDegenerateFaces) {
  // Flat: the averaged plane itself.
  T3DPlane P = MavaControlPoints::FitFacePlane({0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1});
  // The normal may point up or down, hence the absolute value. Dividing D by C removes the sign
  // and leaves minus the height, here -1.
  EXPECT_NEAR(std::fabs(P.C), 1.0, 1e-12);
  EXPECT_NEAR(P.D / P.C, -1.0, 1e-12);
  // One corner 0.1 high: the least-squares plane lies closer to all four.
  const T3DCoordinate W[4] = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1.1}, {0, 1, 1}};
  P = MavaControlPoints::FitFacePlane(W[0], W[1], W[2], W[3]);
  double Off = 0.0;
  for (const T3DCoordinate& Q : W) Off = std::max(Off, std::fabs(DistanceToPlane(Q, P)));
  // A plane through three of the corners would miss the fourth by about 0.1. The best fit spreads
  // the error evenly, a quarter of 0.1 = 0.025 at each corner, and the limit leaves a little room
  // above that.
  EXPECT_LE(Off, 0.0251);
  EXPECT_GT(std::fabs(P.C), 0.99);
  // Every corner the same: no plane.
  P = MavaControlPoints::FitFacePlane({1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1});
  // An all-zero plane is the sign for "no plane", so a caller has to test for it before dividing
  // by a component of the normal.
  EXPECT_EQ(P.A, 0.0);
  EXPECT_EQ(P.B, 0.0);
  EXPECT_EQ(P.C, 0.0);
  EXPECT_EQ(P.D, 0.0);
}

TEST(SkeletonReport, ListsUsedPlanesByKindAndLeavesOutTheRest) {
  auto M = TTavren::Create();
  auto Tank = TTavrenBase::Create<TMavaTank>(M.get());
  TSkeletonBox* C = SkeletonAddBox(*Tank, {0, 0, 0}, {1, 1, 1}, MavaTanks::SideCentre);
  TMavaSkeleton& S = *M->Skeleton;
  S.NewPlane({1, 0, 0, -5})->SetName("frame b");
  S.NewPlane({1, 0, 0, -3})->SetName("Frame A");
  S.NewPlane({1, 0, 0, -9})->SetName("unused");
  S.NewPlane({0, 0, 1, -2})->SetName("Tank top");
  // Only the two frames get a user. The third transverse plane and the tank top stay without one,
  // and as no other deck exists the heading "Decks" has to be missing too.
  for (int i = 0; i < 2; ++i) S.GetPlane(i)->AddCompartment(C);
  TReportLines Lines;
  SkeletonReport(S, Lines, "Skeleton", 2);
  const std::string Text = Lines.Text();
  EXPECT_NE(Text.find("Skeleton"), std::string::npos);
  EXPECT_NE(Text.find("Transverse bulkheads"), std::string::npos);
  EXPECT_EQ(Text.find("Decks"), std::string::npos);
  EXPECT_EQ(Text.find("unused"), std::string::npos);
  EXPECT_EQ(Text.find("Tank top"), std::string::npos);
  const std::size_t A = Text.find("Frame A"), B = Text.find("frame b");
  ASSERT_NE(A, std::string::npos);
  ASSERT_NE(B, std::string::npos);
  // "frame b" was created first, so the list is not in order of creation.
  EXPECT_LT(A, B);
  EXPECT_NE(Text.find(M->ProjectUnits->FormatX(3.0)), std::string::npos);
}

// The distances printed are the planes' places in the project's reference
// (x from the forward perpendicular at 100, y positive to starboard), in
// metres and in feet, under the length unit's name, with the number of
// compartments that use each plane.
TEST(SkeletonReport, DistancesInTheProjectsReferenceAndUnits) {
  for (const int system : {0, 1}) {
    SCOPED_TRACE(system);
    auto M = TTavren::Create();
    M->ProjectSettings->UnitSystem = static_cast<std::uint8_t>(system);
    M->ProjectUnits->ApplyProjectSystem(system);
    M->ProjectSettings->LongitudinalReference = TMavaProjectRefPoint::RpForwardPP;
    M->ProjectSettings->TransverseReference = TMavaProjectTrvRefPoint::TrSB;
    M->ProjectSettings->ForwardPerpendicular = 100.0;
    auto Tank = TTavrenBase::Create<TMavaTank>(M.get());
    TSkeletonBox* C = SkeletonAddBox(*Tank, {0, 0, 0}, {1, 1, 1}, MavaTanks::SidePort);
    TSkeletonBox* D = SkeletonAddBox(*Tank, {0, 0, 0}, {1, 1, 1}, MavaTanks::SidePort);
    TMavaSkeleton& S = *M->Skeleton;
    S.NewPlane({1, 0, 0, -30})->SetName("BH30");
    S.NewPlane({0, 1, 0, -3})->SetName("LB3");
    S.NewPlane({0, 0, 1, -4})->SetName("DK4");
    for (int i = 0; i < 3; ++i) S.GetPlane(i)->AddCompartment(C);
    // A second user for the deck only, so that its count of 2 differs from the 1 of the other
    // planes.
    S.GetPlane(2)->AddCompartment(D);
    TReportLines Lines;
    SkeletonReport(S, Lines, "", 2);
    const std::string Text = Lines.Text();
    const std::string unit = M->ProjectUnits->Dimensions()->GetUnitName();
    EXPECT_EQ(unit, system == 0 ? "meters" : "feet");
    int tables = 0;
    for (const auto& table : ReportTableCells(Text)) {
      // Has to stop the test on failure, because the rows are indexed directly below: headings,
      // units, then the single plane of that kind.
      ASSERT_EQ(table.size(), 3u);
      EXPECT_EQ(table[1], (TReportTableRow{"", unit, ""}));
      const TReportTableRow& row = table[2];
      ASSERT_EQ(row.size(), 3u);
      // BH30 at x = 30 is 70 from the forward perpendicular, LB3 at y = 3 becomes -3 with
      // starboard positive, and the height of DK4 is unchanged. The same numbers hold for both
      // systems: model lengths are taken to be in the project's unit already and are not
      // converted.
      const double expected = row[0] == "BH30" ? 100 - 30 : row[0] == "LB3" ? -3 : 4;
      EXPECT_NEAR(ReportCellNumber(row[1]), expected, 1e-9) << row[0];
      EXPECT_EQ(row[2], row[0] == "DK4" ? "2" : "1");
      ++tables;
    }
    // Without this count the test would pass when the report holds no tables at all.
    EXPECT_EQ(tables, 3);
  }
}

TEST(SkeletonReport, FrameRulerInAGraph) {
  auto M = TTavren::Create();
  TMavaFrameTable& T = M->Skeleton->FrameTable;
  T.ZeroPosition = 10.0;
  T.Items = {{0, 600.0, 0.0}, {20, 700.0, 0.0}};
  // The frame positions are worked out from the spacings here, before anything asks for ticks.
  T.Recalculate(true);
  TMavaGraph Graph;
  DrawFrameTableInGraph(T, 15.0, 24.0, Graph);
  const std::vector<TMavaFrameTick> Ticks = T.RulerTicks(15.0, 24.0);
  // The base line, a tick per frame and a label series per multiple of five.
  ASSERT_EQ(Graph.SeriesCount(), static_cast<std::int32_t>(1 + Ticks.size() + 3));
  const TMavaGraphSeries& Base = *Graph.Series(0);
  ASSERT_EQ(Base.Count, 2);
  EXPECT_DOUBLE_EQ(Base.GetPoint(0).X, M->ConvertX(15.0));
  EXPECT_DOUBLE_EQ(Base.GetPoint(1).X, M->ConvertX(24.0));
  std::vector<std::string> Labels;
  for (std::int32_t i = 0; i < Graph.SeriesCount(); ++i)
    if (Graph.Series(i)->Kind == SkLabels) Labels.push_back(Graph.Series(i)->GetPoint(0).Text);
  EXPECT_EQ(Labels, (std::vector<std::string>{"10", "15", "20"}));
  T.Clear();
  TMavaGraph None;
  // An empty table draws nothing, not even the base line.
  DrawFrameTableInGraph(T, 15.0, 24.0, None);
  EXPECT_EQ(None.SeriesCount(), 0);
}

TEST(SkeletonPlanes, MovingAPlaneRebuildsItsUsersAndThePlanesTheyShare) {
  auto M = TTavren::Create();
  auto Tank = TTavrenBase::Create<TMavaTank>(M.get());
  TSkeletonBox* C = SkeletonAddBox(*Tank, {0, 0, 0}, {4, 2, 2}, MavaTanks::SidePort);
  TSkeletonBox* Alone = SkeletonAddBox(*Tank, {5, 0, 0}, {6, 2, 2}, MavaTanks::SidePort);
  TMavaSkeletonPlane* Bulkhead = M->Skeleton->NewPlane({1, 0, 0, -4});
  TMavaSkeletonPlane* Deck = M->Skeleton->NewPlane({0, 0, 1, -2});
  TMavaSkeletonPlane* Other = M->Skeleton->NewPlane({0, 0, 1, -1});
  Bulkhead->AddCompartment(C);
  Deck->AddCompartment(C);
  Other->AddCompartment(Alone);
  // Planes and bodies are all built beforehand, so that a later "not built" can only come from the
  // move.
  for (TMavaSkeletonPlane* P : {Bulkhead, Deck, Other}) P->BuildPolygons();
  (void)C->GetVolume();
  (void)Alone->GetVolume();
  M->SetFileChanged(false);
  Bulkhead->SetDistance(4.0 + 1e-6);  // within the tolerance: nothing
  EXPECT_FALSE(M->GetFileChanged());
  EXPECT_TRUE(C->Built());
  Bulkhead->SetDistance(3.5);
  EXPECT_TRUE(M->GetFileChanged());
  EXPECT_FALSE(C->Built());
  EXPECT_FALSE(Bulkhead->Built());
  // The deck itself did not move; it is dropped because it shares the compartment C with the
  // bulkhead. Other and Alone have no link to either.
  EXPECT_FALSE(Deck->Built());
  EXPECT_TRUE(Other->Built());
  EXPECT_TRUE(Alone->Built());
  // A side change of a user drops the polygons of its planes only.
  for (TMavaSkeletonPlane* P : {Bulkhead, Deck}) P->BuildPolygons();
  C->SetSide(MavaTanks::SideStarboard);
  EXPECT_FALSE(Bulkhead->Built());
  EXPECT_FALSE(Deck->Built());
  EXPECT_TRUE(Other->Built());
}

TEST(SkeletonPlanes, SlopedPlaneShowsStarboardUsersInItsMirrorImage) {
  auto M = HalfOpenBargeModel();
  auto Tank = TTavrenBase::Create<TMavaTank>(M.get());
  // Wing tanks outboard of y = 2 under a hopper plane rising outboard.
  TSkeletonBox* Port = SkeletonAddBox(*Tank, {20, 2, 0}, {40, 10, 8}, MavaTanks::SidePort);
  // Given with the same positive y range as the port tank: the side, not the coordinates, puts it
  // to starboard.
  TSkeletonBox* Starboard = SkeletonAddBox(*Tank, {20, 2, 0}, {40, 10, 8}, MavaTanks::SideStarboard);
  for (TSkeletonBox* C : {Port, Starboard}) C->Bounds[3].IsHull = C->Bounds[4].IsHull = true;
  const T3DCoordinate A{0, 2, 3}, B{100, 2, 3}, C{0, 10, 5};
  // Rises 2 over a width of 8, from z = 3 at y = 2 to z = 5 at y = 10, so it cuts the tanks below
  // their top at 8. The section is 20 x 8 seen from above, times the slope factor of about 1.031.
  TMavaSkeletonPlane* Hopper = M->Skeleton->NewPlane(PlanePoints(A, B, C));
  ASSERT_EQ(Hopper->PlaneType, MavaSkeletonKinds::SlopedPlane);
  Hopper->Points[0] = A, Hopper->Points[1] = B, Hopper->Points[2] = C;
  Hopper->AddCompartment(Port);
  Hopper->BuildPolygons();
  ASSERT_EQ(Hopper->PolygonCount(), 1);
  const double Slope = std::sqrt(1.0 + 0.25 * 0.25);
  EXPECT_NEAR(Hopper->Area(), 20.0 * 8.0 * Slope, 1e-3);
  Hopper->AddCompartment(Starboard);
  Hopper->BuildPolygons();
  ASSERT_EQ(Hopper->PolygonCount(), 2);
  EXPECT_NEAR(Hopper->Area(), 2 * 20.0 * 8.0 * Slope, 1e-3);
  // The plane itself continues downwards across the centre line, to z = 2 at y = -2, whereas its
  // mirror image is at z = 3 there. The distance check below therefore tells a true reflection
  // from a mere extension.
  const T3DPlane Mirrored = PlanePoints({0, -2, 3}, {100, -2, 3}, {0, -10, 5});
  int Images = 0;
  for (int i = 0; i < 2; ++i) {
    const TMavaPolygon& P = *Hopper->GetPolygon(i);
    const bool Image = SkeletonLowY(P) < 0;
    Images += Image;
    for (int k = 0; k < P.GetNumberOfPoints(); ++k)
      EXPECT_NEAR(DistanceToPlane(P.GetPoint(k), Image ? Mirrored : Hopper->Plane), 0.0, 1e-6);
  }
  EXPECT_EQ(Images, 1);
}
