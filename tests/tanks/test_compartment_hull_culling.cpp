// Compartment bodies are cut from a copy of only the hull faces they keep,
// and a conversion takes the hull sections of planes it met before: both
// give the bodies the whole copy and fresh sections gave.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "HullCullShapes.h"
#include "surface/MavaSubdivisionElements.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

struct TCullBody {
  double Volume;
  T3DCoordinate Centre;
};

void CullExpectBody(TMavaTank& Tank, const TCullBody& Expected) {
  EXPECT_NEAR(Tank.GetVolume(), Expected.Volume, 1e-9 * Expected.Volume);
  const T3DCoordinate g = Tank.GetCenterOfGravity();
  // Relative to the hull's length.
  EXPECT_NEAR(g.X, Expected.Centre.X, 60e-9);
  EXPECT_NEAR(g.Y, Expected.Centre.Y, 60e-9);
  EXPECT_NEAR(g.Z, Expected.Centre.Z, 60e-9);
}

}  // namespace

TEST(CompartmentHullCulling, BodiesAsTheWholeHullCopyGaveThem) {
  // Built from the whole copy of the hull, before it was culled.
  const TCullBody before[] = {
      {387.11745367861676, {29.999604314597303, 1.939718983961475, 3.9045600594398824}},
      {1.5680000000000023, {16.799999999999997, 0.79999999999999971, 3.4999999999999987}},
      {767.93378172667349, {29.996638636137643, 1.3850763875818919e-15, 2.5762029404602393}},
      {1160.3782922797091, {29.996059543046336, 1.5916982776761806e-15, 3.1781045945524871}},
      {40.348275274721949, {29.999248081696095, -1.7295805030566189, 1.870081390920032}},
      {197.87366436228154, {15.74917647941438, 1.4958748335867247, 3.7554410684875084}},
  };
  auto M = HullCullShapes::Model();
  const auto& shapes = HullCullShapes::Shapes();
  ASSERT_EQ(shapes.size(), std::size(before));
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    SCOPED_TRACE(i);
    auto tank = TTavrenBase::Create<TMavaTank>(M.get());
    tank->Quiet = true;
    HullCullShapes::AddShape(*tank, shapes[i]);
    CullExpectBody(*tank, before[i]);
    EXPECT_FALSE(tank->GetCompartment(0)->NotClosed);
  }
}

TEST(CompartmentHullCulling, ConversionAsWithFreshSections) {
  auto M = HullCullShapes::Model();
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  HullCullShapes::AddShape(*tank, {"15", "45", "0", "SHELL", "2", "5.5", MavaTanks::SidePort});
  std::vector<std::string> ends;
  for (int i = 0; i < 4; ++i) {
    ends.push_back(std::to_string(16.0 + 7 * i));
    ends.push_back(std::to_string(17.6 + 7 * i));
  }
  for (int i = 0; i < 4; ++i)
    HullCullShapes::AddShape(*tank, {ends[2 * i].c_str(), ends[2 * i + 1].c_str(), "0.3", "3.5", "3", "4",
                                     MavaTanks::SidePort, true});
  tank->GetVolume();
  ASSERT_TRUE(tank->Convert(true, true));
  EXPECT_EQ(tank->CompartmentCount(), 21);
  CullExpectBody(*tank, {367.40415625157345, {30.134425932547124, 1.9432415655721889, 3.9260747539748606}});
}

TEST(CompartmentHullCulling, SectionsAreNotTakenAgainAfterAHullEdit) {
  auto M = HullCullShapes::Model();
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  tank->Quiet = true;
  HullCullShapes::AddShape(*tank, HullCullShapes::Shapes()[0]);
  double edited = 0.0;
  {
    MavaTanks::TSectionScope scope;
    const double first = tank->GetVolume();
    // Widen the hull: every control point off the centre plane moves out.
    for (TMavaSubdivisionControlPoint* p : M->Surface->ControlPoints) {
      T3DCoordinate c = p->GetCoordinate();
      c.Y *= 1.2;
      p->SetCoordinate(c);
    }
    M->Surface->Rebuild();
    tank->GetCompartment(0)->SetBuilt(false);
    edited = tank->GetVolume();
    EXPECT_GT(edited, 1.1 * first);
  }
  // Outside any scope every section is cut afresh.
  tank->GetCompartment(0)->SetBuilt(false);
  EXPECT_NEAR(tank->GetVolume(), edited, 1e-12 * edited);
}

TEST(CompartmentHullCulling, ClosedHullKeepsItsCappedCuts) {
  // A decked box barge 100 x 20 x 10 (half modelled, symmetric): its whole
  // copy is closed, so the cuts cap it and the copy must not lose faces.
  auto M = TTavren::Create();
  TMavaSubdivisionSurface& S = *M->Surface;
  auto patch = [&](T3DCoordinate O, T3DCoordinate U, T3DCoordinate V) {
    auto at = [&](double s, double t) {
      return S.AddControlPoint({O.X + U.X * s + V.X * t, O.Y + U.Y * s + V.Y * t, O.Z + U.Z * s + V.Z * t}, true);
    };
    S.AddControlFaceFromPoints({at(0, 0), at(1, 0), at(1, 1), at(0, 1)}, true, nullptr);
  };
  patch({0, 0, 0}, {0, 10, 0}, {100, 0, 0});
  patch({0, 10, 0}, {0, 0, 10}, {100, 0, 0});
  patch({0, 0, 0}, {0, 0, 10}, {0, 10, 0});
  patch({100, 0, 0}, {0, 10, 0}, {0, 0, 10});
  patch({0, 0, 10}, {100, 0, 0}, {0, 10, 0});
  for (TMavaSubdivisionControlEdge* E : S.ControlEdges) E->SetCrease(true);
  S.ActiveLayer->SetSymmetric(true);
  S.SetSubdivisionLevel(2);
  S.Rebuild();
  const struct {
    HullCullShapes::TShape Shape;
    TCullBody Body;
  } cases[] = {
      // Away from the shell: only the caps make it.
      {{"30", "40", "2", "5", "2", "5", MavaTanks::SidePort}, {90, {35, 3.5, 3.5}}},
      {{"20", "40", "0", "SHELL", "SHELL", "6", MavaTanks::SideCentre}, {2400, {30, 0, 3}}},
      {{"-5", "105", "0", "SHELL", "SHELL", "12", MavaTanks::SideCentre}, {20000, {50, 0, 5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Shape.Aft);
    auto tank = TTavrenBase::Create<TMavaTank>(M.get());
    tank->Quiet = true;
    HullCullShapes::AddShape(*tank, c.Shape)->Permeability = 1.0;
    CullExpectBody(*tank, c.Body);
  }
}
