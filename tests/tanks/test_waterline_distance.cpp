// Depth of tanks below a waterline mesh: box tanks below a flat and a heeled
// waterline against the signed distance of each corner from the plane.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "geometry/MavaPolyMesh.h"
#include "model/MavaProjectUnits.h"
#include "model/MavaWeightGroup.h"
#include "model/TavrenUnit.h"
#include "reports/MavaReportWriter.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"
#include "tanks/MavaWaterlineDistance.h"
#include "tanks/tank_fixtures.h"

namespace {

// A grid of N x N quads over x, y in -Half..Half, turned by Yaw about the
// vertical (so that its edges run askew to the axes), lying in the plane
// through (0, 0, Z0) with normal (0, sin Heel, cos Heel), faces turned
// upwards.
std::unique_ptr<TMavaPolyMesh> WlPlaneMesh(double Z0, double Heel, int N, double Half, double Yaw = 0.0) {
  auto Mesh = TMavaPolyMesh::Create();
  const double s = std::sin(Heel), c = std::cos(Heel);
  auto At = [&](double x, double y) {
    const double xr = x * std::cos(Yaw) - y * std::sin(Yaw), yr = x * std::sin(Yaw) + y * std::cos(Yaw);
    return T3DCoordinate{xr, yr, Z0 - yr * s / c};
  };
  const double Step = 2 * Half / N;
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) {
      const double x = -Half + i * Step, y = -Half + j * Step;
      TMavaCoordinateArray Corners = {At(x, y), At(x + Step, y), At(x + Step, y + Step), At(x, y + Step)};
      Mesh->AddFace(Corners, 4);
    }
  return Mesh;
}

}  // namespace

TEST(WaterlineDistance, BoxCornersBelowFlatAndHeeledWaterlines) {
  auto M = TTavren::Create();
  const T3DCoordinate Low{1.0, -2.0, 0.5}, High{4.0, 1.5, 3.0};
  // Heel and yaw of the waterline's grid of faces, in degrees.
  for (const auto& [HeelDegrees, YawDegrees] :
       {std::pair{0.0, 0.0}, std::pair{10.0, 0.0}, std::pair{-25.0, 0.0}, std::pair{10.0, 30.0}}) {
    SCOPED_TRACE(testing::Message() << "heel " << HeelDegrees << " yaw " << YawDegrees);
    const double Heel = HeelDegrees * M_PI / 180.0;
    auto Waterline = WlPlaneMesh(5.0, Heel, 37, 10.0, YawDegrees * M_PI / 180.0);
    const TMavaWaterlineFaces Faces(*Waterline);
    const T3DCoordinate Normal{0.0, std::sin(Heel), std::cos(Heel)};
    double Deepest = 0.0;
    for (int k = 0; k < 8; ++k) {
      const T3DCoordinate P{k & 1 ? High.X : Low.X, k & 2 ? High.Y : Low.Y, k & 4 ? High.Z : Low.Z};
      const double Analytic = P.Y * Normal.Y + (P.Z - 5.0) * Normal.Z;
      EXPECT_NEAR(Faces.MinimumDistance(P, 0.0), Analytic, 1e-9) << "corner " << k;
      Deepest = std::min(Deepest, Analytic);
    }
    auto Tank = TTavrenBase::Create<TMavaTank>(M.get());
    auto Box = TTavrenBase::Create<TTestBoxCompartment>(M.get());
    Box->Corner1 = Low;
    Box->Corner2 = High;
    Tank->AddCompartment(std::move(Box));
    EXPECT_NEAR(TankDistanceBelowWaterline(*Tank, Faces), Deepest, 1e-9);
    // Above every face, or beside all of them: no depth.
    EXPECT_EQ(Faces.MinimumDistance({0.0, 0.0, 20.0}, 0.0), 0.0);
    EXPECT_EQ(Faces.MinimumDistance({50.0, 0.0, -3.0}, 0.0), 0.0);
  }
}

TEST(WaterlineDistance, TableListsGroupsTanksAndAboveWl) {
  TTestCompartmentClasses Classes;
  auto M = TTavren::Create();
  TMavaTankList& L = *TankListOf(M.get());
  auto Add = [&](const std::string& Name, T3DCoordinate Low, T3DCoordinate High, std::int32_t Group) {
    TMavaTank* t = L.AddTank(TTavrenBase::Create<TMavaTank>(M.get()));
    t->Name = Name;
    auto Box = TTavrenBase::Create<TTestBoxCompartment>(M.get());
    Box->Corner1 = Low;
    Box->Corner2 = High;
    t->AddCompartment(std::move(Box));
    t->SetWeightGroup(M->WeightGroup(Group));
    return t;
  };
  Add("Deep", {0, 0, 0}, {1, 1, 1}, 1);
  Add("High", {0, 0, 6}, {1, 1, 7}, 1);
  Add("First", {0, 0, 2}, {1, 1, 3}, 0);
  Add("Off", {0, 0, 2}, {1, 1, 3}, 0)->Used = false;
  auto Waterline = WlPlaneMesh(5.0, 0.0, 4, 10.0);
  TReportLines Lines;
  L.DistanceBelowWaterlineTable(*Waterline, Lines);
  std::string Html;
  for (std::int32_t i = 0; i < Lines.Count(); ++i) Html += Lines[i] + "\n";
  EXPECT_EQ(Html.rfind("<center>", 0), 0u);
  EXPECT_NE(Html.find("</center>"), std::string::npos);
  const std::size_t First = Html.find(">First<"), Deep = Html.find(">Deep<"), High = Html.find(">High<");
  ASSERT_NE(First, std::string::npos);
  EXPECT_LT(First, Deep) << "groups in the model's order";
  EXPECT_LT(Deep, High);
  EXPECT_EQ(Html.find(">Off<"), std::string::npos);
  EXPECT_NE(Html.find("OV_Table_Units"), std::string::npos);
  EXPECT_NE(Html.find(M->ProjectUnits->Dimensions()->FormatValue(5.0)), std::string::npos);
  EXPECT_NE(Html.find("Above wl", High), std::string::npos);
}
