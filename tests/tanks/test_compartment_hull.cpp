// Compartment bodies cut from the hull between boundary planes: an open
// box barge gives exact boxes and wedges, on each side of the centre plane;
// a boundary lying in a hull face is moved for the cut and put back.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "geometry/MavaPolyMesh.h"
#include "model/TavrenUnit.h"
#include "support/RecordingDialogs.h"
#include "support/WigleyNet.h"
#include "surface/MavaPolyMeshFromSurface.h"
#include "surface/MavaSubdivisionElements.h"
#include "surface/MavaSubdivisionFaces.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"
#include "tanks/MavaBoxCompartment.h"
#include "tanks/MavaTanklist.h"

namespace {

constexpr double HullL = 100.0, HullHalfB = 10.0, HullH = 10.0;

// Half of an open-decked box barge (x 0..L, y 0..B/2, z 0..H), one
// symmetric layer, every edge creased, refined to Level.
std::unique_ptr<TTavren> HullBargeModel(int Level) {
  auto M = TTavren::Create();
  TMavaSubdivisionSurface& S = *M->Surface;
  auto Patch = [&](T3DCoordinate O, T3DCoordinate U, T3DCoordinate V) {
    auto At = [&](double s, double t) {
      return S.AddControlPoint({O.X + U.X * s + V.X * t, O.Y + U.Y * s + V.Y * t, O.Z + U.Z * s + V.Z * t}, true);
    };
    S.AddControlFaceFromPoints({At(0, 0), At(1, 0), At(1, 1), At(0, 1)}, true, nullptr);
  };
  Patch({0, 0, 0}, {0, HullHalfB, 0}, {HullL, 0, 0});
  Patch({0, HullHalfB, 0}, {0, 0, HullH}, {HullL, 0, 0});
  Patch({0, 0, 0}, {0, 0, HullH}, {0, HullHalfB, 0});
  Patch({HullL, 0, 0}, {0, HullHalfB, 0}, {0, 0, HullH});
  for (TMavaSubdivisionControlEdge* E : S.ControlEdges) E->SetCrease(true);
  S.ActiveLayer->SetSymmetric(true);
  S.SetSubdivisionLevel(static_cast<std::uint8_t>(Level));
  S.Rebuild();
  return M;
}

// A box compartment with six boundaries, cut from the hull.
class THullTestCompartment : public TMavaTankCompartment {
public:
  std::vector<TMavaPlaneReference> Boundaries = std::vector<TMavaPlaneReference>(6);
  T3DCoordinate BoxMin, BoxMax;
  std::string ClassName() const override { return "TMavaTankBoxCompartment"; }
  bool Bounded = true;
  bool IsBoundedByHull() override { return Bounded; }
  void BuildGeometry() override { BuildFromHull(Boundaries, BoxMin, BoxMax, {BoxMin, BoxMax}); }
  void Rebuild() override {
    TMavaTankCompartment::Rebuild();
    BuildGeometry();
    FinishGeometry();
  }
  std::unique_ptr<TMavaTankBase> Copy() override { return nullptr; }
  void SetBoundary(int Number, const T3DPlane& Plane) { Boundaries[static_cast<std::size_t>(Number - 1)].CutPlane = Plane; }
  void SetHull(int Number) { Boundaries[static_cast<std::size_t>(Number - 1)].IsHull = true; }

protected:
  friend class TTavrenBase;
  using TMavaTankCompartment::TMavaTankCompartment;
};

// Ends at x = X0 and X1, the deck plane given, sides and floor as stated.
THullTestCompartment* HullAdd(TMavaTank& Tank, std::uint8_t Side, double X0, double X1, const T3DPlane& Deck) {
  auto c = TTavrenBase::Create<THullTestCompartment>(Tank.GetOwner());
  c->Side = Side;
  c->Permeability = 1.0;
  c->SetBoundary(1, {-1, 0, 0, X0});
  c->SetBoundary(2, {1, 0, 0, -X1});
  c->SetBoundary(3, {0, -1, 0, 0});
  c->SetHull(4);
  c->SetHull(5);
  c->SetBoundary(6, Deck);
  c->BoxMin = {X0, 0, 0};
  c->BoxMax = {X1, HullHalfB, HullH};
  return static_cast<THullTestCompartment*>(Tank.AddCompartment(std::move(c)));
}

void HullExpectBody(THullTestCompartment& C, double Volume, const T3DCoordinate& Centre, double Tolerance) {
  C.SetBuilt(false);
  EXPECT_NEAR(C.GetVolume(), Volume, Tolerance * Volume);
  EXPECT_FALSE(C.NotClosed);
  const T3DCoordinate g = C.GetCenterOfGravity();
  EXPECT_NEAR(g.X, Centre.X, Tolerance * HullL);
  EXPECT_NEAR(g.Y, Centre.Y, Tolerance * HullL);
  EXPECT_NEAR(g.Z, Centre.Z, Tolerance * HullL);
}

}  // namespace

TEST(CompartmentHull, BoxesBetweenPlanesOnEachSide) {
  for (const int level : {1, 2}) {
    SCOPED_TRACE(level);
    auto M = HullBargeModel(level);
    auto tank = TTavrenBase::Create<TMavaTank>(M.get());
    // Centre line, from the centre plane out to the hull side, deck at 6.
    THullTestCompartment* c = HullAdd(*tank, MavaTanks::SideCentre, 20, 40, {0, 0, 1, -6});
    HullExpectBody(*c, 20 * 20 * 6, {30, 0, 3}, 1e-12);
    EXPECT_TRUE(c->HasHullFaces);
    EXPECT_NEAR(c->GetMin().Y, -HullHalfB, 1e-12);
    EXPECT_NEAR(c->GetMax().Y, HullHalfB, 1e-12);

    // A wing tank outboard of y = 2: on the port side, and mirrored to starboard.
    c->SetBoundary(3, {0, -1, 0, 2});
    c->Side = MavaTanks::SidePort;
    HullExpectBody(*c, 20 * 8 * 6, {30, 6, 3}, 1e-12);
    c->Side = MavaTanks::SideStarboard;
    HullExpectBody(*c, 20 * 8 * 6, {30, -6, 3}, 1e-12);

    // Under a deck sloping up forward, z = 3 + x / 10: a wedge-topped body with
    // h(x) = 3 + x / 10, V = 20 * integral of h, and its moments.
    THullTestCompartment* w = HullAdd(*tank, MavaTanks::SideCentre, 20, 40, {-0.1, 0, 1, -3});
    const double area = 120.0, mx = 3666.0 + 2.0 / 3.0, mz = (726.0 + 2.0 / 3.0) / 2.0;
    HullExpectBody(*w, 20 * area, {mx / area, 0, mz / area}, 1e-12);
  }
}

TEST(CompartmentHull, BoundaryInAHullFaceIsMovedAndPutBack) {
  auto M = HullBargeModel(1);
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  THullTestCompartment* c = HullAdd(*tank, MavaTanks::SideCentre, 20, 40, {0, 0, 1, -6});
  // Floor and outer side given as planes that lie in the hull's bottom and side.
  c->Boundaries[3].IsHull = false;
  c->SetBoundary(4, {0, 1, 0, -HullHalfB});
  c->Boundaries[4].IsHull = false;
  c->SetBoundary(5, {0, 0, -1, 0});
  HullExpectBody(*c, 20 * 20 * 6, {30, 0, 3}, 1e-12);
  EXPECT_EQ(c->GetMin().Z, 0.0);
  EXPECT_EQ(c->GetMax().Y, HullHalfB);
  EXPECT_EQ(c->GetMin().Y, -HullHalfB);
}

TEST(CompartmentHull, NotTrimmedByTheHullIsBuiltFromCorners) {
  auto M = HullBargeModel(1);
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  // The box reaches out past the hull's side: untrimmed, it keeps its corners.
  THullTestCompartment* c = HullAdd(*tank, MavaTanks::SidePort, 20, 40, {0, 0, 1, -6});
  c->BoxMax = {40, 15, 6};
  c->Bounded = false;
  c->TrimByHull = false;
  HullExpectBody(*c, 20 * 15 * 6, {30, 7.5, 3}, 1e-12);
  EXPECT_FALSE(c->HasHullFaces);
}

namespace {

constexpr double CurvedL = 60, CurvedB = 10, CurvedH = 6;

// A curved half hull with its net on y = B/2 (1 - xi^2)(1 - zeta^2),
// xi = 2x/L - 1, zeta = 1 - z/H: open at the deck, its other boundary on
// the centre plane, one symmetric layer.
std::unique_ptr<TTavren> HullCurvedModel(int Level) {
  return WigleyNetSupport::WigleyNetModel(CurvedL, CurvedB, CurvedH, 16, 8, Level, false);
}

}  // namespace

TEST(CompartmentHull, CurvedHullSideAgainstTheMeshAndTheForm) {
  auto M = HullCurvedModel(3);
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  // Planes along lines of the refined net, so that no warped face is cut
  // (where one is, the two routines split it differently by about 1e-6).
  const double x0 = 15, x1 = 45, deck = 4.5;
  THullTestCompartment* c = HullAdd(*tank, MavaTanks::SideCentre, x0, x1, {0, 0, 1, -deck});
  c->BoxMax = {x1, CurvedB / 2, deck};
  c->SetBuilt(false);
  const double v = c->GetVolume();
  const T3DCoordinate g = c->GetCenterOfGravity();
  ASSERT_FALSE(c->NotClosed);

  // The same refined hull, both sides, integrated below the planes by the
  // mesh's own clipping. The centre-line body is cut 0.5 mm off the centre
  // plane and put back, which moves the warped faces along the keel a
  // little; a wing tank outboard of y = 2 meets the reference to rounding
  // and the warped faces the deck cuts.
  TFasterList<TMavaSubdivisionControlFace> faces;
  for (std::int32_t i = 0; i < M->Surface->NumberOfControlFaces(); ++i) faces.Add(M->Surface->GetControlFace(i));
  auto hull = TMavaPolyMesh::Create();
  CopySurfaceMesh(*hull, true, faces, false);
  // (The port half, doubled.)
  TMavaMeshVolumeData d =
      hull->VolumeBelowPlanes({{-1, 0, 0, x0}, {1, 0, 0, -x1}, {0, 0, 1, -deck}, {0, -1, 0, 0}}, nullptr);
  d.Volume *= 2.0;
  EXPECT_NEAR(v, d.Volume, 1e-5 * d.Volume);
  EXPECT_NEAR(g.X, d.VolumeCentre.X, 1e-5);
  EXPECT_NEAR(g.Y, 0.0, 1e-9);
  EXPECT_NEAR(g.Z, d.VolumeCentre.Z, 1e-5);
  THullTestCompartment* wing = HullAdd(*tank, MavaTanks::SidePort, x0, x1, {0, 0, 1, -deck});
  wing->SetBoundary(3, {0, -1, 0, 2});
  wing->BoxMax = c->BoxMax;
  wing->SetBuilt(false);
  const TMavaMeshVolumeData w =
      hull->VolumeBelowPlanes({{-1, 0, 0, x0}, {1, 0, 0, -x1}, {0, 0, 1, -deck}, {0, -1, 0, 2}}, nullptr);
  EXPECT_NEAR(wing->GetVolume(), w.Volume, 1e-6 * w.Volume);
  EXPECT_NEAR(wing->GetCenterOfGravity().X, w.VolumeCentre.X, 1e-5);
  EXPECT_NEAR(wing->GetCenterOfGravity().Y, w.VolumeCentre.Y, 1e-5);
  EXPECT_NEAR(wing->GetCenterOfGravity().Z, w.VolumeCentre.Z, 1e-5);

  // And near the form the net was made from (Simpson's rule is exact for its
  // quadratic factors); the limit surface of this coarse net lies about
  // 1.5 % inside it.
  double form = 0.0, momentZ = 0.0;
  constexpr int N = 2;
  const double hx = (x1 - x0) / N, hz = deck / N;
  for (int i = 0; i <= N; ++i)
    for (int k = 0; k <= N; ++k) {
      const double x = x0 + i * hx, z = k * hz, xi = 2 * x / CurvedL - 1, zeta = 1 - z / CurvedH;
      const double w = (i == 0 || i == N ? 1 : (i % 2 ? 4 : 2)) * (k == 0 || k == N ? 1 : (k % 2 ? 4 : 2));
      const double y = CurvedB / 2 * (1 - xi * xi) * (1 - zeta * zeta);
      form += w * 2 * y;
      momentZ += w * 2 * y * z;
    }
  form *= hx * hz / 9.0;
  momentZ *= hx * hz / 9.0;
  EXPECT_NEAR(v, form, 0.02 * form);
  EXPECT_LT(v, form);
  EXPECT_NEAR(g.Z, momentZ / form, 0.01 * deck);
}

TEST(CompartmentHull, SoundingTableOfTheCurvedHullEqualsSingleLevels) {
  // A centre-line compartment against the curved hull (warped faces cut by
  // its boundaries, plane faces of many corners): every row of a sounding
  // table, upright, heeled and trimmed, as one VolumeAndCentreAtPlane.
  auto M = HullCurvedModel(3);
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  THullTestCompartment* c = HullAdd(*tank, MavaTanks::SideCentre, 12, 47, {0, 0, 1, -4.5});
  c->Permeability = 0.98;
  c->BoxMax = {47, CurvedB / 2, 4.5};
  c->SetBuilt(false);
  ASSERT_GT(tank->GetVolume(), 0.0);
  ASSERT_FALSE(c->NotClosed);
  const double full = tank->GetVolume();
  const double size = Distance3D(tank->GetMin(), tank->GetMax()) + VectorLength(tank->GetMax());
  for (const T3DCoordinate& n : {T3DCoordinate{0, 0, 1}, T3DCoordinate{0, -std::sin(0.2), std::cos(0.2)},
                                 T3DCoordinate{std::sin(0.03), std::sin(0.05), 1}}) {
    TMavaTankExtremes ex;
    tank->ExtremesAtPlane({n.X, n.Y, n.Z, 0.0}, ex);
    T3DPlanes rows;
    for (int i = 0; i < 80; ++i) rows.push_back({n.X, n.Y, n.Z, ex.Plane.D - ex.Depth * (i + 0.5) / 80});
    const std::vector<TMavaTankVolumeData> table = tank->VolumesAtParallelPlanes(rows, MavaTanks::PermeabilityOwn);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "normal " << n.X << " " << n.Y << " " << n.Z << ", row " << i);
      TMavaTankVolumeData d;
      tank->VolumeAndCentreAtPlane(d, rows[i], MavaTanks::PermeabilityOwn);
      EXPECT_NEAR(table[i].Volume, d.Volume, 1e-12 * full);
      EXPECT_NEAR(table[i].Centre.X, d.Centre.X, 1e-12 * size);
      EXPECT_NEAR(table[i].Centre.Y, d.Centre.Y, 1e-12 * size);
      EXPECT_NEAR(table[i].Centre.Z, d.Centre.Z, 1e-12 * size);
    }
  }
}

TEST(CompartmentHull, BusyCursorOnlyOutsideDrawing) {
  TDialogRecorder dialogs;
  auto M = HullBargeModel(1);
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  THullTestCompartment* c = HullAdd(*tank, MavaTanks::SideCentre, 20, 40, {0, 0, 1, -6});
  {
    // A body first used while tanks are drawn is built without the cursor.
    const MavaTanks::TDrawingScope drawing;
    EXPECT_NEAR(c->GetVolume(), 2400.0, 1e-9);
  }
  EXPECT_EQ(dialogs->BusyCalls, 0);
  c->SetBuilt(false);
  EXPECT_NEAR(c->GetVolume(), 2400.0, 1e-9);
  EXPECT_EQ(dialogs->BusyCalls, 1);
  EXPECT_EQ(dialogs->BusyDepth, 0);
  // A quiet tank builds without it too.
  tank->Quiet = true;
  c->SetBuilt(false);
  c->GetVolume();
  EXPECT_EQ(dialogs->BusyCalls, 1);
  EXPECT_EQ(dialogs.Count(), 0u);
}

// Wing tanks outboard of 2 m off the centre line, from end to end of the
// curved hull, from the shell to a deck at 4.5, one given by port numbers, one by
// starboard numbers and one mirrored from port numbers: each is the
// other's mirror image to rounding. (The hull's starboard faces are copied
// turned round from their first point, as the centre-plane step mirrors a
// body; turned round from their last, the warped ones were split along
// the other diagonal and the starboard tank's centre lay 5 mm further
// forward on this hull, 5 cm on a coarser one.)
TEST(CompartmentHull, WingTanksOnEachSideAreMirrorImages) {
  auto M = HullCurvedModel(2);
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  const struct {
    const char *In, *Out;
    std::uint8_t Side;
  } wings[] = {{"2", "SHELL", MavaTanks::SidePort},
               {"SHELL", "-2", MavaTanks::SideStarboard},
               {"2", "SHELL", MavaTanks::SideStarboard}};
  std::vector<TMavaTankBoxCompartment*> boxes;
  for (const auto& w : wings) {
    auto* B = static_cast<TMavaTankBoxCompartment*>(
        tank->AddCompartment(TTavrenBase::Create<TMavaTankBoxCompartment>(M.get())));
    for (const auto& [i, text] : {std::pair{0, "SHELL"}, std::pair{1, "SHELL"}, std::pair{2, w.In},
                                  std::pair{4, w.Out}, std::pair{3, "SHELL"}, std::pair{7, "4.5"}})
      B->SetExpression(i, text);
    B->SetSide(w.Side);
    boxes.push_back(B);
  }
  const double v = boxes[0]->GetVolume();
  const T3DCoordinate g = boxes[0]->GetCenterOfGravity();
  ASSERT_FALSE(boxes[0]->NotClosed);
  EXPECT_GT(g.Y, 2.0);
  for (std::size_t i = 1; i < boxes.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_FALSE(boxes[i]->NotClosed);
    EXPECT_NEAR(boxes[i]->GetVolume(), v, 1e-9 * v);
    const T3DCoordinate m = boxes[i]->GetCenterOfGravity();
    // Cut along its other side, a warped face's piece starts at another
    // corner: 0.06 mm apart in x here (4.8 mm with the faces turned round
    // from their last point).
    EXPECT_NEAR(m.X, g.X, 2e-4);
    EXPECT_NEAR(m.Y, -g.Y, 1e-9);
    EXPECT_NEAR(m.Z, g.Z, 1e-9);
  }
}
