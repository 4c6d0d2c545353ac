// Intersections of the model: area properties against closed forms (a box
// hull's stations, buttocks and waterlines; a Wigley waterplane; holes,
// islands and twin hulls; tank sections checked against a second geometry
// library), plane handling (distance, diagonal angles), the record at its
// version gates and through the model file, and drawing.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaSpline.h"
#include "model/MavaIntersection.h"
#include "model/MavaMarker.h"
#include "model/TavrenUnit.h"
#include "support/ModelFixtures.h"
#include "support/RecordingViewports.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

// The half box of AddHalfBox.
constexpr double BoxL = 8, BoxHalfB = 1.5, BoxD = 2;

std::unique_ptr<TMavaSpline> Polygon(const std::vector<T3DCoordinate>& Points) {
  auto S = TMavaSpline::Create();
  for (const T3DCoordinate& P : Points) S->AddWithKnuckle(P, true);
  S->Add(Points.front());
  return S;
}

// A rectangle in a station plane at x, spanning y0..y1 and z0..z1.
std::unique_ptr<TMavaSpline> StationRect(double X, double Y0, double Y1, double Z0, double Z1) {
  return Polygon({{X, Y0, Z0}, {X, Y1, Z0}, {X, Y1, Z1}, {X, Y0, Z1}});
}

constexpr T3DPlane Water{0, 0, 1, -1};  // z = 1

struct TBoxCase {
  const char* Name;
  std::uint8_t Kind;
  T3DPlane Plane;
  double Area;
  T3DCoordinate Centroid;
  double Ix, Iy;  // waterline moments about its centroid
};

TEST(IntersectionArea, BoxHullSectionsAreRectangles) {
  // Full beam 3, draught 1, length 8.
  const TBoxCase Cases[] = {
      {"station", FiStation, {1, 0, 0, -3.5}, 3.0 * 1.0, {3.5, 0, 0.5}, 0, 0},
      {"buttock", FiButtock, {0, 1, 0, -0.75}, 8.0 * 1.0, {4, 0.75, 0.5}, 0, 0},
      // I about x: L B^3 / 12 = 8 * 27 / 12; about y: B L^3 / 12 = 3 * 512 / 12.
      {"waterline", FiWaterline, {0, 0, 1, -1}, 8.0 * 3.0, {4, 0, 1}, 18.0, 128.0},
  };
  for (const TBoxCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto M = TTavren::Create();
    AddHalfBox(*M, 2);
    TMavaIntersection* I = AddPlane(*M, C.Kind, C.Plane);
    double Area = 0, Moments[2] = {-1, -1};
    T3DCoordinate Centroid{};
    I->CalculateAreaProperties(Water, Area, Centroid, Moments);
    // Straight sides: exact up to rounding.
    EXPECT_NEAR(Area, C.Area, 1e-9 * C.Area);
    EXPECT_NEAR(Centroid.X, C.Centroid.X, 1e-9 * BoxL);
    EXPECT_NEAR(Centroid.Y, C.Centroid.Y, 1e-9 * BoxL);
    EXPECT_NEAR(Centroid.Z, C.Centroid.Z, 1e-9 * BoxL);
    EXPECT_NEAR(Moments[0], C.Ix, 1e-9 * (1 + C.Ix));
    EXPECT_NEAR(Moments[1], C.Iy, 1e-9 * (1 + C.Iy));
  }
}

// A caller that keeps the intersection (a table of areas at several
// draughts) asks it again and again: the half section it mirrored for the
// first call must not be mirrored a second time.
TEST(IntersectionArea, RepeatedCallsOnOneIntersectionAgreeWithTheBox) {
  for (std::uint8_t Kind : {FiStation, FiWaterline}) {
    SCOPED_TRACE(int(Kind));
    auto M = TTavren::Create();
    AddHalfBox(*M, 2);
    TMavaIntersection* I =
        AddPlane(*M, Kind, Kind == FiStation ? T3DPlane{1, 0, 0, -3.5} : T3DPlane{0, 0, 1, -1});
    for (double Z : {1.0, 1.5, 0.5, 1.0}) {
      double Area = 0, Moments[2];
      T3DCoordinate Centroid{};
      I->CalculateAreaProperties({0, 0, 1, -Z}, Area, Centroid, Moments);
      if (Kind == FiStation) {
        EXPECT_NEAR(Area, 3.0 * Z, 1e-9 * 3.0 * Z) << "water at " << Z;
        EXPECT_NEAR(Centroid.Y, 0.0, 1e-9);
        EXPECT_NEAR(Centroid.Z, Z / 2, 1e-9 * Z);
      } else {
        // A waterline counts whole whatever the water plane.
        EXPECT_NEAR(Area, 24.0, 1e-9 * 24.0) << "water at " << Z;
        EXPECT_NEAR(Centroid.X, 4.0, 1e-9 * 4.0);
        EXPECT_NEAR(Moments[0], 18.0, 1e-9 * 18.0);
        EXPECT_NEAR(Moments[1], 128.0, 1e-9 * 128.0);
      }
    }
  }
}

TEST(IntersectionArea, ShellPlatingAddsTheSubmergedGirthOnly) {
  auto M = TTavren::Create();
  AddHalfBox(*M, 2);
  M->ProjectSettings->SetShellThickness(0.01);
  TMavaIntersection* I = AddPlane(*M, FiStation, {1, 0, 0, -3.5});
  double Area = 0, Moments[2];
  T3DCoordinate Centroid{};
  I->CalculateAreaProperties(Water, Area, Centroid, Moments);
  // Girth below z = 1: two sides of 1 and the bottom of 3; the chord along
  // the water is not plating.
  EXPECT_NEAR(Area, 3.0 + 5.0 * 0.01, 1e-9 * 3.05);
  EXPECT_NEAR(Centroid.Z, 0.5, 1e-9);
}

TEST(IntersectionArea, NoSubmergedPartGivesTheDefaultCentroid) {
  auto M = TTavren::Create();
  AddHalfBox(*M, 2);
  // A station beyond the hull has no curves; one inside with the water below the keel has no area.
  for (double X : {12.0, 3.5}) {
    TMavaIntersection* I = AddPlane(*M, FiStation, {1, 0, 0, -X});
    double Area = 1, Moments[2];
    T3DCoordinate Centroid{1, 1, 1};
    I->CalculateAreaProperties({0, 0, 1, 1}, Area, Centroid, Moments);
    EXPECT_EQ(Area, 0.0);
    EXPECT_EQ(Centroid.X, X);
    EXPECT_EQ(Centroid.Y, 0.0);
    EXPECT_EQ(Centroid.Z, 0.0);
  }
}

// A Wigley hull y = B/2 (1 - xi^2) (1 - zeta^2) below the waterline with wall
// sides above it, every control edge creased so that the surface runs
// through the control net: its waterplane is the parabola's 2/3 L B up to
// the trapezoid rule's error on the net, B h^2 / (3 L) per side.
TEST(IntersectionArea, WigleyWaterplaneIsTwoThirdsOfLB) {
  const double L = 20, B = 4, T = 1.5, D = 2.5;
  const int NX = 40, NZ = 5;
  auto M = TTavren::Create();
  TMavaSubdivisionSurface& S = *M->Surface;
  std::vector<TMavaSubdivisionControlPoint*> P;
  for (int i = 0; i <= NX; ++i)
    for (int k = 0; k <= NZ; ++k) {
      const double x = L * i / NX, z = D * k / NZ, xi = 2 * x / L - 1;
      const double zeta = z < T ? (T - z) / T : 0.0;
      P.push_back(S.AddControlPoint({x, 0.5 * B * (1 - xi * xi) * (1 - zeta * zeta), z}, false));
    }
  auto At = [&](int i, int k) { return P[(std::size_t)(i * (NZ + 1) + k)]; };
  for (int i = 0; i < NX; ++i)
    for (int k = 0; k < NZ; ++k)
      S.AddControlFaceFromPoints({At(i, k), At(i + 1, k), At(i + 1, k + 1), At(i, k + 1)}, true, nullptr);
  for (TMavaSubdivisionControlEdge* E : S.ControlEdges) E->SetCrease(true);
  S.ActiveLayer->SetSymmetric(true);
  S.SetSubdivisionLevel(1);
  S.Rebuild();

  // z = 1.5 is a row of the net (k = 3).
  TMavaIntersection* I = AddPlane(*M, FiWaterline, {0, 0, 1, -T});
  double Area = 0, Moments[2];
  T3DCoordinate Centroid{};
  I->CalculateAreaProperties({0, 0, 1, -T}, Area, Centroid, Moments);
  const double h = L / NX;
  const double Expected = 2.0 / 3.0 * L * B - 2 * B * h * h / (3 * L);
  EXPECT_NEAR(Area, Expected, 1e-4 * Expected);
  EXPECT_NEAR(Centroid.X, L / 2, 1e-6);
  EXPECT_NEAR(Centroid.Y, 0.0, 1e-9);
  // I_x = 2 * int y^3 / 3 dx, with int (1 - xi^2)^3 dx = 16 L / 35.
  EXPECT_NEAR(Moments[0], 2.0 / 3.0 * std::pow(B / 2, 3) * 16.0 * L / 35.0, 0.01 * Moments[0]);
}

// Curves given directly (both sides already, so nothing is mirrored).
TMavaIntersection* StationWithCurves(TTavren& M, std::vector<std::unique_ptr<TMavaSpline>> Curves) {
  TMavaIntersection* I = AddPlane(M, FiStation, {1, 0, 0, -2});
  I->BothSides = true;
  I->AdoptCurves(std::move(Curves));
  return I;
}

TEST(IntersectionArea, HolesAreSubtractedAndIslandsAddedBack) {
  auto M = TTavren::Create();
  std::vector<std::unique_ptr<TMavaSpline>> C;
  C.push_back(StationRect(2, 0.5, 1, 1.5, 2));  // the island, listed first on purpose
  C.push_back(StationRect(2, -2, 2, 0, 4));     // outer 16
  C.push_back(StationRect(2, -1, 1, 1, 3));     // tunnel 4
  TMavaIntersection* I = StationWithCurves(*M, std::move(C));
  double Area = 0, Moments[2];
  T3DCoordinate Centroid{};
  I->CalculateAreaProperties({0, 0, 1, -10}, Area, Centroid, Moments);
  EXPECT_NEAR(Area, 16 - 4 + 0.25, 1e-9);
  EXPECT_NEAR(Centroid.X, 2, 1e-12);
  EXPECT_NEAR(Centroid.Y, 0.25 * 0.75 / 12.25, 1e-9);
  EXPECT_NEAR(Centroid.Z, (16 * 2 - 4 * 2 + 0.25 * 1.75) / 12.25, 1e-9);
}

// Green's sums of a closed polygon in its plane's (u, v): area, centroid and
// second moments about the axes through the origin.
struct TDenseSections {
  double Area = 0, U = 0, V = 0, Iuu = 0, Ivv = 0;
};

TDenseSections DenseSectionsOf(const std::vector<std::array<double, 2>>& Ring) {
  double a2 = 0, su = 0, sv = 0, iuu = 0, ivv = 0;
  for (std::size_t i = 0; i < Ring.size(); ++i) {
    const auto& p = Ring[i];
    const auto& q = Ring[(i + 1) % Ring.size()];
    const double c = p[0] * q[1] - q[0] * p[1];
    a2 += c;
    su += (p[0] + q[0]) * c;
    sv += (p[1] + q[1]) * c;
    iuu += (p[0] * p[0] + p[0] * q[0] + q[0] * q[0]) * c;
    ivv += (p[1] * p[1] + p[1] * q[1] + q[1] * q[1]) * c;
  }
  return {a2 / 2, su / (3 * a2), sv / (3 * a2), iuu / 12, ivv / 12};
}

// The spline walked with Steps samples in each interval between its points,
// as (Axis0, Axis1) pairs, clipped to Axis1 <= Below (Sutherland-Hodgman).
std::vector<std::array<double, 2>> DenseRing(TMavaSpline& S, int Axis0, int Axis1, double Below, int Steps) {
  auto coord = [](const T3DCoordinate& P, int Axis) { return Axis == 0 ? P.X : Axis == 1 ? P.Y : P.Z; };
  std::vector<std::array<double, 2>> ring;
  for (std::int32_t i = 0; i + 1 < S.GetNumberOfPoints(); ++i) {
    const double t0 = S.FGetParameter(i), t1 = S.FGetParameter(i + 1);
    for (int j = i == 0 ? 0 : 1; j <= Steps; ++j) {
      const T3DCoordinate P = S.Value(t0 + (t1 - t0) * j / Steps);
      ring.push_back({coord(P, Axis0), coord(P, Axis1)});
    }
  }
  std::vector<std::array<double, 2>> clipped;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const auto& p = ring[i];
    const auto& q = ring[(i + 1) % ring.size()];
    const bool pIn = p[1] <= Below, qIn = q[1] <= Below;
    if (pIn) clipped.push_back(p);
    if (pIn != qIn) {
      const double s = (Below - p[1]) / (q[1] - p[1]);
      clipped.push_back({p[0] + (q[0] - p[0]) * s, Below});
    }
  }
  return clipped;
}

// Smooth closed curves with a knuckle, given by their points: the area
// properties follow the spline itself, so they equal those of a polygon of a
// million samples on the same spline, whether the water cuts the section or
// lies above it, and for a waterline's second moments.
TEST(IntersectionArea, CurvedSectionsEqualADenseWalkOfTheSameSpline) {
  constexpr int Steps = 40000;
  auto Closed = [](auto&& At, int Count, int KnuckleAt) {
    auto S = TMavaSpline::Create();
    for (int k = 0; k <= Count; ++k) S->AddWithKnuckle(At(2 * M_PI * (k % Count) / Count), k == KnuckleAt);
    return S;
  };
  struct TCase {
    const char* Name;
    double Water, Shell;
  };
  for (const TCase& Case : {TCase{"water cuts the station", 1.3, 0.0}, TCase{"station below the water", 5.0, 0.0},
                            TCase{"shell plating on a cut station", 1.3, 0.02}}) {
    auto M = TTavren::Create();
    M->ProjectSettings->SetShellThickness(Case.Shell);
    std::vector<std::unique_ptr<TMavaSpline>> C;
    C.push_back(Closed(
        [](double A) { return T3DCoordinate{2, 1.5 * std::cos(A) + 0.2 * std::cos(2 * A), 1 + std::sin(A)}; }, 13, 4));
    TMavaSpline& Curve = *C.front();
    TMavaIntersection* I = StationWithCurves(*M, std::move(C));
    double Area = 0, Moments[2];
    T3DCoordinate Centroid{};
    I->CalculateAreaProperties({0, 0, 1, -Case.Water}, Area, Centroid, Moments);
    const std::vector<std::array<double, 2>> Ring = DenseRing(Curve, 1, 2, Case.Water, Steps);
    const TDenseSections Ref = DenseSectionsOf(Ring);
    // The plating's girth: the ring's length less the chord along the water.
    double Girth = 0;
    for (std::size_t k = 0; k < Ring.size(); ++k) {
      const auto &p = Ring[k], &q = Ring[(k + 1) % Ring.size()];
      if (!(p[1] == Case.Water && q[1] == Case.Water)) Girth += std::hypot(q[0] - p[0], q[1] - p[1]);
    }
    const double Plated = std::fabs(Ref.Area) + Case.Shell * Girth;
    EXPECT_NEAR(Area, Plated, 1e-9 * Plated) << Case.Name;
    if (Case.Shell == 0.0) {
      EXPECT_NEAR(Centroid.Y, Ref.U, 1e-9) << Case.Name;
      EXPECT_NEAR(Centroid.Z, Ref.V, 1e-9) << Case.Name;
    }
  }

  auto M = TTavren::Create();
  TMavaIntersection* I = AddPlane(*M, FiWaterline, {0, 0, 1, -1});
  I->BothSides = true;
  std::vector<std::unique_ptr<TMavaSpline>> C;
  C.push_back(Closed(
      [](double A) { return T3DCoordinate{5 + 4 * std::cos(A), 1.5 * std::sin(A) + 0.3 * std::sin(3 * A), 1}; }, 17, 6));
  TMavaSpline& Curve = *C.front();
  I->AdoptCurves(std::move(C));
  double Area = 0, Moments[2];
  T3DCoordinate Centroid{};
  I->CalculateAreaProperties({0, 0, 1, -1}, Area, Centroid, Moments);
  const TDenseSections Ref = DenseSectionsOf(DenseRing(Curve, 0, 1, 1e9, Steps));
  const double A = std::fabs(Ref.Area);
  EXPECT_NEAR(Area, A, 1e-9 * A);
  EXPECT_NEAR(Centroid.X, Ref.U, 1e-9 * 10);
  EXPECT_NEAR(Centroid.Y, Ref.V, 1e-9 * 10);
  // About the axes through the centroid (the sums are signed like the area).
  const double Ix = std::fabs(Ref.Ivv) - Ref.V * Ref.V * A, Iy = std::fabs(Ref.Iuu) - Ref.U * Ref.U * A;
  EXPECT_NEAR(Moments[0], Ix, 1e-9 * Ix);
  EXPECT_NEAR(Moments[1], Iy, 1e-9 * Iy);
}

// A station cut as one open half from the keel on the centre plane is
// measured from the half: it equals a dense walk of the section the area
// routines define (the half mirrored and joined at the keel into one
// spline, closed across the top), and the route through the joined curve,
// whether the keel is a knuckle or the joined spline runs smoothly through
// it, the half runs from or to the keel, and the water cuts it or lies
// above it.
TEST(IntersectionArea, HalfStationsEqualTheirJoinedSection) {
  constexpr int Points = 21, Steps = 12000;
  auto HalfAt = [](int K) {
    const double A = 2.0 * K / (Points - 1);
    return T3DCoordinate{2, 1.5 * std::sin(A) + 0.1 * A * A, 2 * (1 - std::cos(A))};
  };
  struct TCase {
    const char* Name;
    bool KeelKnuckle, FromKeel;
    double Water, Shell;
  };
  for (const TCase& Case : {TCase{"knuckle at the keel, water cuts", true, true, 1.3, 0.0},
                            TCase{"smooth keel, water cuts", false, true, 1.3, 0.0},
                            TCase{"smooth keel, run to the keel", false, false, 1.3, 0.0},
                            TCase{"knuckle at the keel, run to the keel, plated", true, false, 2.1, 0.02},
                            TCase{"smooth keel, whole section below the water", false, true, 5.0, 0.0},
                            TCase{"smooth keel, plated", false, true, 0.7, 0.02}}) {
    SCOPED_TRACE(Case.Name);
    // The half as the cut gives it, and the joined section by hand.
    auto Half = TMavaSpline::Create();
    for (int k = 0; k < Points; ++k) {
      const int K = Case.FromKeel ? k : Points - 1 - k;
      Half->AddWithKnuckle(HalfAt(K), K == 0 && Case.KeelKnuckle);
    }
    auto Joined = TMavaSpline::Create();
    for (int k = Points - 1; k > 0; --k) {
      T3DCoordinate P = HalfAt(k);
      P.Y = -P.Y;
      Joined->Add(P);
    }
    for (int k = 0; k < Points; ++k) Joined->AddWithKnuckle(HalfAt(k), k == 0 && Case.KeelKnuckle);
    const std::vector<std::array<double, 2>> Ring = DenseRing(*Joined, 1, 2, Case.Water, Steps);
    const TDenseSections Ref = DenseSectionsOf(Ring);
    double Girth = 0;
    for (std::size_t k = 0; k < Ring.size(); ++k) {
      const auto &p = Ring[k], &q = Ring[(k + 1) % Ring.size()];
      if (!(p[1] == Case.Water && q[1] == Case.Water)) Girth += std::hypot(q[0] - p[0], q[1] - p[1]);
    }
    const double Plated = std::fabs(Ref.Area) + Case.Shell * Girth;

    double Results[2][3];
    for (const bool JoinedRoute : {false, true}) {
      auto M = TTavren::Create();
      M->ProjectSettings->SetShellThickness(Case.Shell);
      TMavaIntersection* I = AddPlane(*M, FiStation, {1, 0, 0, -2});
      auto Copy = TMavaSpline::Create();
      Copy->Assign(*Half);
      std::vector<std::unique_ptr<TMavaSpline>> C;
      C.push_back(std::move(Copy));
      I->AdoptCurves(std::move(C));
      TMavaIntersection::MeasureJoinedHalves = JoinedRoute;
      double Area = 0, Moments[2];
      T3DCoordinate Centroid{};
      I->CalculateAreaProperties({0, 0, 1, -Case.Water}, Area, Centroid, Moments);
      TMavaIntersection::MeasureJoinedHalves = false;
      Results[JoinedRoute][0] = Area;
      Results[JoinedRoute][1] = Centroid.Y;
      Results[JoinedRoute][2] = Centroid.Z;
    }
    for (const auto& R : Results) {
      EXPECT_NEAR(R[0], Plated, 1e-9 * Plated);
      EXPECT_NEAR(R[1], 0.0, 1e-12);
      if (Case.Shell == 0.0) EXPECT_NEAR(R[2], Ref.V, 1e-9);
    }
    EXPECT_NEAR(Results[0][0], Results[1][0], 1e-12 * Plated);
    EXPECT_NEAR(Results[0][2], Results[1][2], 1e-12);
  }
}

// Stations of a creased prism whose section is a regular 24-gon of radius
// R about z = R: each is cut as one half polygon from the keel to the top,
// both on the centre plane, and measured from that half (the curve is left
// as cut). Whole, its area is 12 R^2 sin(pi / 12) with the centroid at the
// axis; to the axis, half of it with the centroid (2/3) R cos(pi / 24) /
// (12 sin(pi / 24)) below the axis (the triangles about the axis).
TEST(IntersectionArea, PrismStationsFromTheirHalfAreTheRegularPolygon) {
  constexpr int N = 12;
  constexpr double R = 2.0, Pi = 3.14159265358979323846;
  auto M = PolygonPrism(N, R);
  const double Whole = N * R * R * std::sin(Pi / N);
  const double Drop = 2.0 / 3.0 * R * std::cos(Pi / (2 * N)) / (N * std::sin(Pi / (2 * N)));
  const struct {
    double Water, Area, CentroidZ;
  } Cases[] = {{3 * R, Whole, R}, {R, Whole / 2, R - Drop}};
  for (const double X : {5.0, 13.3})
    for (const auto& C : Cases) {
      SCOPED_TRACE(testing::Message() << "station " << X << ", water " << C.Water);
      TMavaIntersection* I = AddPlane(*M, FiStation, {1, 0, 0, -X});
      double Area = 0, Moments[2];
      T3DCoordinate Centroid{};
      I->CalculateAreaProperties({0, 0, 1, -C.Water}, Area, Centroid, Moments);
      EXPECT_NEAR(Area, C.Area, 1e-12 * C.Area);
      EXPECT_NEAR(Centroid.X, X, 1e-12);
      EXPECT_NEAR(Centroid.Y, 0.0, 1e-12);
      EXPECT_NEAR(Centroid.Z, C.CentroidZ, 1e-12);
      ASSERT_EQ(I->NumberOfItems(), 1);
      EXPECT_EQ(I->Item(0)->GetNumberOfPoints(), 2 * N + 1);
    }
}

// Half a box 0..8 x 0..1.5 x 0..2 with a tunnel 0..0.5 x 0.5..1 along its
// whole length on the centre plane, every edge creased (open ends). A
// station of the half gives two open curves; mirrored and joined they are
// the 3 x 2 outline and the 1 x 0.5 tunnel inside it.
TEST(IntersectionArea, TunnelHullStationSubtractsTheTunnel) {
  auto M = TTavren::Create();
  TMavaSubdivisionSurface& S = *M->Surface;
  auto Strip = [&](T3DCoordinate A, T3DCoordinate B) {  // quads from A-B at x to x + 1
    for (int i = 0; i < 8; ++i) {
      std::vector<TMavaSubdivisionControlPoint*> Q;
      for (const T3DCoordinate& X : {T3DCoordinate{A.X + i, A.Y, A.Z}, T3DCoordinate{B.X + i, B.Y, B.Z},
                                     T3DCoordinate{B.X + i + 1, B.Y, B.Z}, T3DCoordinate{A.X + i + 1, A.Y, A.Z}})
        Q.push_back(S.AddControlPoint(X, true));
      S.AddControlFaceFromPoints(Q, true, S.ActiveLayer);
    }
  };
  Strip({0, 0, 0}, {0, 1.5, 0});      // bottom
  Strip({0, 1.5, 0}, {0, 1.5, 2});    // side
  Strip({0, 1.5, 2}, {0, 0, 2});      // deck
  Strip({0, 0, 1}, {0, 0.5, 1});      // tunnel roof
  Strip({0, 0.5, 1}, {0, 0.5, 0.5});  // tunnel wall
  Strip({0, 0.5, 0.5}, {0, 0, 0.5});  // tunnel floor
  for (TMavaSubdivisionControlEdge* E : S.ControlEdges) E->SetCrease(true);
  S.ActiveLayer->SetSymmetric(true);
  S.SetSubdivisionLevel(2);
  S.Rebuild();

  const struct {
    double Water, Area, CentroidZ;
  } Cases[] = {
      {1.5, 3 * 1.5 - 0.5, (4.5 * 0.75 - 0.5 * 0.75) / 4.0},  // the whole tunnel below the water
      {0.8, 3 * 0.8 - 0.3, (2.4 * 0.4 - 0.3 * 0.65) / 2.1},   // the water inside the tunnel
      {0.4, 3 * 0.4, 0.2},                                    // below the tunnel
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Water);
    TMavaIntersection* I = AddPlane(*M, FiStation, {1, 0, 0, -3.5});
    double Area = 0, Moments[2];
    T3DCoordinate Centroid{};
    I->CalculateAreaProperties({0, 0, 1, -C.Water}, Area, Centroid, Moments);
    EXPECT_NEAR(Area, C.Area, 1e-9 * C.Area);
    EXPECT_NEAR(Centroid.Y, 0, 1e-9);
    EXPECT_NEAR(Centroid.Z, C.CentroidZ, 1e-9);
  }
}

TEST(IntersectionArea, TwinHullWaterlineMomentsAboutTheCommonCentroid) {
  auto M = TTavren::Create();
  TMavaIntersection* I = AddPlane(*M, FiWaterline, {0, 0, 1, -1});
  I->BothSides = true;
  std::vector<std::unique_ptr<TMavaSpline>> C;
  // Two demi-hulls 10 x 1 at y = -3..-2 and 2..3.
  C.push_back(Polygon({{0, 2, 1}, {10, 2, 1}, {10, 3, 1}, {0, 3, 1}}));
  C.push_back(Polygon({{0, -3, 1}, {10, -3, 1}, {10, -2, 1}, {0, -2, 1}}));
  I->AdoptCurves(std::move(C));
  double Area = 0, Moments[2];
  T3DCoordinate Centroid{};
  I->CalculateAreaProperties({0, 0, 1, -1}, Area, Centroid, Moments);
  EXPECT_NEAR(Area, 20, 1e-9);
  EXPECT_NEAR(Centroid.Y, 0, 1e-12);
  EXPECT_NEAR(Moments[0], 2 * (10.0 / 12 + 10 * 2.5 * 2.5), 1e-9);  // parallel axes
  EXPECT_NEAR(Moments[1], 2 * (1 * 1000.0 / 12), 1e-9);
}

TEST(IntersectionArea, TinyCurvesAreDroppedAndUnknownKindsRefused) {
  auto M = TTavren::Create();
  std::vector<std::unique_ptr<TMavaSpline>> C;
  C.push_back(StationRect(2, 0, 1, 0, 1));
  C.push_back(StationRect(2, 3, 3.001, 0, 0.001));  // 1e-6 square: below the threshold
  TMavaIntersection* I = StationWithCurves(*M, std::move(C));
  double Area = 0, Moments[2];
  T3DCoordinate Centroid{};
  I->CalculateAreaProperties({0, 0, 1, -10}, Area, Centroid, Moments);
  EXPECT_EQ(I->NumberOfItems(), 1);
  EXPECT_NEAR(Area, 1, 1e-9);

  TMavaIntersection* D = AddPlane(*M, FiDiagonal, {0, 0.6, 0.8, -1});
  D->BothSides = true;
  std::vector<std::unique_ptr<TMavaSpline>> DC;
  DC.push_back(StationRect(0, 0, 1, 0, 1));
  D->AdoptCurves(std::move(DC));
  EXPECT_THROW(D->CalculateAreaProperties({0, 0, 1, -10}, Area, Centroid, Moments), std::runtime_error);
}

class TFakeTank : public IMavaSectionSource {
public:
  double Permeability = 0.5;
  std::vector<TMavaSectionPolygon> Ordinary, Subtracted;
  bool Fails = false;
  double SectionPermeability() const override { return Permeability; }
  bool IntersectPlane(const T3DPlane&, std::vector<TMavaSectionPolygon>& O,
                      std::vector<TMavaSectionPolygon>& S) override {
    O = Ordinary;
    S = Subtracted;
    return !Fails;
  }
};

TEST(IntersectionArea, TankSectionsAreTakenOffBelowTheWater) {
  auto M = TTavren::Create();
  AddHalfBox(*M, 2);
  TMavaIntersection* I = AddPlane(*M, FiStation, {1, 0, 0, -3.5});
  TFakeTank Tank;
  // A triangular tank section in the station plane, cut by z = 1. Its
  // submerged part by a second library (shapely 1.8):
  //   Polygon([(-1,0.2),(1.5,0.2),(0.3,2.2)]).intersection(box(-10,-10,10,1))
  //   area 1.6, centroid (0.2591666666666667, 0.5666666666666667)
  Tank.Ordinary.push_back({{3.5, -1, 0.2}, {3.5, 1.5, 0.2}, {3.5, 0.3, 2.2}});
  std::vector<IMavaSectionSource*> Tanks{&Tank};
  double Area = 0, Moments[2];
  T3DCoordinate Centroid{};
  I->CalculateArea(Water, Area, Centroid, Moments, &Tanks, nullptr);
  const double Hull = 3.0, Taken = 0.5 * 1.6;
  EXPECT_NEAR(Area, Hull - Taken, 1e-9);
  EXPECT_NEAR(Centroid.X, 3.5, 1e-9);
  EXPECT_NEAR(Centroid.Y, (Hull * 0 - Taken * 0.2591666666666667) / (Hull - Taken), 1e-9);
  EXPECT_NEAR(Centroid.Z, (Hull * 0.5 - Taken * 0.5666666666666667) / (Hull - Taken), 1e-9);

  // A compartment the tank subtracts gives its area back; a failed cut gives nothing.
  Tank.Subtracted = Tank.Ordinary;
  I->SetBuild(false);
  I->CalculateArea(Water, Area, Centroid, Moments, &Tanks, nullptr);
  EXPECT_NEAR(Area, Hull, 1e-9);
  Tank.Fails = true;
  Tank.Permeability = 1.0;
  I->SetBuild(false);
  I->CalculateArea(Water, Area, Centroid, Moments, &Tanks, nullptr);
  EXPECT_NEAR(Area, Hull, 1e-9);

  // A tank that fills the whole section leaves zero area and the zero point.
  Tank.Fails = false;
  Tank.Subtracted.clear();
  Tank.Ordinary = {{{3.5, -1.5, 0}, {3.5, 1.5, 0}, {3.5, 1.5, 3}, {3.5, -1.5, 3}}};
  I->SetBuild(false);
  I->CalculateArea(Water, Area, Centroid, Moments, &Tanks, nullptr);
  EXPECT_NEAR(Area, 0, 1e-9);
  if (Area == 0) {
    EXPECT_EQ(Centroid.X, 0.0);
    EXPECT_EQ(Centroid.Z, 0.0);
  }
}

TEST(IntersectionPlane, DiagonalAnglesAreClampedAndSigned) {
  auto M = TTavren::Create();
  TMavaIntersection* D = AddPlane(*M, FiDiagonal, {0, 0, 1, -1});
  const struct {
    double Set, Get;
  } Cases[] = {{30, 30}, {-30, 30}, {0, 1}, {200, 179}, {90, 90}};
  for (const auto& C : Cases) {
    D->SetAngle(C.Set);
    EXPECT_NEAR(D->GetAngle(), C.Get, 1e-9) << C.Set;
  }
  // The diagonal keeps its height on the centre line while it turns.
  D->SetAngle(45);
  const double H = D->Distance();
  D->SetAngle(60);
  EXPECT_NEAR(D->Distance(), H, 1e-9);
  // Other kinds have no angle.
  TMavaIntersection* S = AddPlane(*M, FiStation, {1, 0, 0, -2});
  S->SetAngle(45);
  EXPECT_EQ(S->GetAngle(), 0.0);
  EXPECT_EQ(S->Plane().A, 1.0);
}

TEST(IntersectionPlane, SetDistanceToTheSamePlaceChangesNothing) {
  auto M = TTavren::Create();
  AddHalfBox(*M, 2);
  TMavaIntersection* I = AddPlane(*M, FiStation, {1, 0, 0, -3.5});
  I->CreateCurves();
  ASSERT_GT(I->NumberOfItems(), 0);
  M->SetFileChanged(false);
  I->SetDistance(I->Distance());
  EXPECT_FALSE(M->GetFileChanged());
  EXPECT_TRUE(I->GetBuild());
  EXPECT_GT(I->NumberOfItems(), 0);
  I->SetDistance(I->Distance() + 1);
  EXPECT_TRUE(M->GetFileChanged());
  EXPECT_FALSE(I->GetBuild());
  EXPECT_NEAR(-I->Plane().D, 4.5, 1e-12);
  EXPECT_EQ(I->Description().rfind("Station ", 0), 0u);
}

TEST(IntersectionCurves, FamilyCutEqualsSingleCuts) {
  auto M = TTavren::Create();
  AddHalfBox(*M, 2);
  for (int i = 0; i < 6; ++i) AddPlane(*M, FiStation, {1, 0, 0, -(0.5 + 1.3 * i)});
  CreateIntersectionCurves(*M, M->Stations);
  for (auto& I : M->Stations) {
    ASSERT_TRUE(I->GetBuild());
    TMavaIntersection Single(M.get());
    Single.IntersectionType = FiStation;
    Single.SetPlane(I->Plane());
    Single.CreateCurves();
    ASSERT_EQ(I->NumberOfItems(), Single.NumberOfItems());
    for (int c = 0; c < I->NumberOfItems(); ++c) {
      ASSERT_EQ(I->Item(c)->GetNumberOfPoints(), Single.Item(c)->GetNumberOfPoints());
      for (int p = 0; p < I->Item(c)->GetNumberOfPoints(); ++p)
        EXPECT_EQ(Distance3D(I->Item(c)->GetPoint(p), Single.Item(c)->GetPoint(p)), 0.0);
    }
  }
  EXPECT_EQ(M->Station(0)->Item(-1), nullptr);
  EXPECT_EQ(M->Station(0)->Item(M->Station(0)->NumberOfItems()), nullptr);
}

TEST(IntersectionCurves, ConvertToMarkersAndDelete) {
  auto M = TTavren::Create();
  AddHalfBox(*M, 2);
  TMavaIntersection* I = AddPlane(*M, FiWaterline, {0, 0, 1, -1});
  I->ConvertToMarkers();
  ASSERT_EQ(M->NumberOfMarkers(), I->NumberOfItems());
  ASSERT_GT(M->NumberOfMarkers(), 0);
  EXPECT_EQ(static_cast<TMavaMarker*>(M->Marker(0))->PlaneType(), PtXY);
  // A free plane and an intersection outside its list are left alone.
  TMavaIntersection Free(M.get());
  EXPECT_FALSE(Free.Delete(false));
  EXPECT_EQ(Free.Description(), "Free");
  EXPECT_TRUE(I->Delete(false));
  EXPECT_EQ(M->NumberOfWaterlines(), 0);
}

// --- the record ------------------------------------------------------------------------

std::unique_ptr<TMavaIntersection> ReadBack(TTavren& M, TMavaIntersection& I, std::uint16_t Version,
                                            bool Single = false) {
  TMavaFileBuffer B;
  B.Version = Version;
  B.SinglePrecision = Single;
  I.SaveBinary(B);
  TMavaFileBuffer R;
  R.AddData(B.GetBytes(), B.Size());
  R.Version = Version;
  R.SinglePrecision = Single;
  R.Seek(0);
  auto Back = std::make_unique<TMavaIntersection>(&M);
  Back->LoadBinary(R);
  EXPECT_FALSE(R.ReadError);
  EXPECT_EQ(R.Position(), R.Size());
  return Back;
}

TEST(IntersectionRecord, RoundTripsAtTheGates) {
  auto M = TTavren::Create();
  AddHalfBox(*M, 2);
  const T3DPlane Planes[] = {{1, 0, 0, -3.5}, {0, 1, 0, -0.75}, {0, 0, 1, -1}, {0, 0.6, 0.8, -1.2}};
  for (std::uint8_t Kind = FiStation; Kind <= FiDiagonal; ++Kind) {
    TMavaIntersection* I = AddPlane(*M, Kind, Planes[Kind - 1]);
    I->ShowCurvature = true;
    I->CreateCurves();
    ASSERT_GT(I->NumberOfItems(), 0) << int(Kind);
    for (std::uint16_t v : {std::uint16_t(Fv150), std::uint16_t(Fv160), std::uint16_t(Fv190),
                            std::uint16_t(Fv191), TTavren::CurrentFileVersion}) {
      SCOPED_TRACE(testing::Message() << "kind " << int(Kind) << " version " << v);
      auto Back = ReadBack(*M, *I, v);
      EXPECT_EQ(Back->IntersectionType, Kind);
      EXPECT_EQ(Back->ShowCurvature, v >= Fv191);
      EXPECT_TRUE(Back->GetBuild());
      ASSERT_EQ(Back->NumberOfItems(), I->NumberOfItems());
      for (int c = 0; c < I->NumberOfItems(); ++c) {
        ASSERT_EQ(Back->Item(c)->GetNumberOfPoints(), I->Item(c)->GetNumberOfPoints());
        for (int p = 0; p < I->Item(c)->GetNumberOfPoints(); ++p) {
          // The coordinate along the plane's axis comes back as the plane's position.
          EXPECT_LT(Distance3D(Back->Item(c)->GetPoint(p), I->Item(c)->GetPoint(p)), 1e-12);
          EXPECT_EQ(Back->Item(c)->FGetKnuckle(p), I->Item(c)->FGetKnuckle(p));
        }
      }
    }
  }
}

TEST(IntersectionRecord, HostileRecordsAreRefused) {
  auto M = TTavren::Create();
  auto Read = [&](std::int32_t Kind, std::int32_t Curves, std::int32_t Points) {
    TMavaFileBuffer B;
    B.ShowReadError = false;
    B.AddInteger(Kind);
    B.AddBoolean(false);
    B.AddPlane({1, 0, 0, -1});
    B.AddBoolean(true);
    B.AddInteger(Curves);
    B.AddInteger(Points);
    B.Version = TTavren::CurrentFileVersion;
    B.Seek(0);
    TMavaIntersection I(M.get());
    I.LoadBinary(B);
    return B.ReadError;
  };
  EXPECT_TRUE(Read(0, 0, 0));           // a free plane is never stored
  EXPECT_TRUE(Read(5, 0, 0));           // no such kind
  EXPECT_TRUE(Read(1, 0x7FFFFFFF, 0));  // more curves than bytes
  EXPECT_TRUE(Read(1, 1, 0x7FFFFFFF));  // more points than bytes
  EXPECT_TRUE(Read(1, 1, -1));
  EXPECT_FALSE(Read(1, 1, 0));
}

TEST(IntersectionRecord, StationsComeBackThroughTheModelFile) {
  auto M = TTavren::Create();
  AddHalfBox(*M, 2);
  AddPlane(*M, FiStation, {1, 0, 0, -3.5})->CreateCurves();
  AddPlane(*M, FiButtock, {0, 1, 0, -0.5});
  AddPlane(*M, FiWaterline, {0, 0, 1, -1})->CreateCurves();
  AddPlane(*M, FiDiagonal, {0, 0.6, 0.8, -1});
  TMavaFileBuffer B;
  M->SaveBinary(B);
  auto Back = TTavren::Create();
  ASSERT_TRUE(Back->LoadBinary(B));
  ASSERT_EQ(Back->NumberOfStations(), 1);
  ASSERT_EQ(Back->NumberOfButtocks(), 1);
  ASSERT_EQ(Back->NumberOfWaterlines(), 1);
  ASSERT_EQ(Back->NumberOfDiagonals(), 1);
  EXPECT_EQ(Back->Station(0)->NumberOfItems(), M->Station(0)->NumberOfItems());
  double A1 = 0, A2 = 0, Mo[2];
  T3DCoordinate C;
  M->Station(0)->CalculateAreaProperties(Water, A1, C, Mo);
  Back->Station(0)->CalculateAreaProperties(Water, A2, C, Mo);
  EXPECT_NEAR(A1, A2, 1e-12);
  EXPECT_NEAR(Back->Diagonal(0)->GetAngle(), M->Diagonal(0)->GetAngle(), 1e-12);
}

// --- drawing ---------------------------------------------------------------------------

TEST(IntersectionDraw, BothSidesDrawTheMirroredHalfInTheKindsColour) {
  auto M = TTavren::Create();
  AddHalfBox(*M, 2);
  TMavaIntersection* I = AddPlane(*M, FiStation, {1, 0, 0, -3.5});
  TRecordingOpenGLViewport V;
  V.View = VPerspective;
  M->Display->SetModelView(TMavaModelView::MvPort);
  // A frame never cuts the hull: unbuilt, nothing is drawn.
  I->Draw(V);
  EXPECT_FALSE(I->GetBuild());
  EXPECT_TRUE(V.CallsOf("Lines").empty() && V.CallsOf("LineStrip").empty());
  M->Display->SetShowStations(true);
  M->PrepareDrawing();
  ASSERT_TRUE(I->LinesPrepared());
  I->Draw(V);
  const auto OneSide = V.CallsOf("Lines").size();
  ASSERT_GT(OneSide, 0u);
  bool AnyNegative = false;
  for (const auto& C : V.CallsOf("Lines"))
    for (const T3DCoordinate& P : C.Points) AnyNegative |= P.Y < -1e-9;
  EXPECT_FALSE(AnyNegative);

  V.Calls.clear();
  M->Display->SetModelView(TMavaModelView::MvBoth);
  I->Draw(V);
  EXPECT_EQ(V.CallsOf("Lines").size(), 2 * OneSide);
  for (const auto& C : V.CallsOf("Lines"))
    for (const T3DCoordinate& P : C.Points) AnyNegative |= P.Y < -1e-9;
  EXPECT_TRUE(AnyNegative);
  const TColor Red = M->Preferences->StationColor;
  bool Coloured = false;
  for (const auto& C : V.CallsOf("SetColor"))
    Coloured |= C.Values[0] == (Red & 0xFF) && C.Values[1] == ((Red >> 8) & 0xFF) && C.Values[2] == ((Red >> 16) & 0xFF);
  EXPECT_TRUE(Coloured);
}

}  // namespace
