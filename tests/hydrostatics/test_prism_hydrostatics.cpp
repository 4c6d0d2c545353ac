// Hydrostatic figures of prismatic hulls against their closed forms, where
// the box barge's own tests do not reach: the inertias of a heeled and of a
// trimmed waterplane about the right axes, the moment to change trim from
// rho I_L / (100 Lpp) with perpendiculars inside the hull, a box in feet and
// long tons (TPI, MCT per inch), a V-section whose coefficients are not 1,
// and a circular cylinder whose metacentre stays at its axis.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "hydrostatics/MavaHydrostaticCalc.h"
#include "model/MavaEdit.h"
#include "model/MavaInputRanges.h"
#include "model/MavaIntersection.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "support/HullFixtures.h"
#include "reports/MavaReportWriter.h"
#include "support/RecordingDialogs.h"
#include "support/ReportTables.h"
#include "support/TempXdgHome.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

struct TPrismPoint {
  double Y, Z;
};

// Half of a prism x 0..Length in one symmetric layer: HalfSection runs from
// the keel (y 0) outward and up; the ends close it to the centre plane at
// the top (unless the section ends there). Every edge creased, outward
// normals.
std::unique_ptr<TTavren> PrismModel(double Length, const std::vector<TPrismPoint>& HalfSection, double Beam,
                                    int Level = 1) {
  auto M = TTavren::Create();
  TMavaSubdivisionSurface& S = *M->Surface;
  auto At = [&](double X, const TPrismPoint& P) { return S.AddControlPoint({X, P.Y, P.Z}, true); };
  for (std::size_t i = 0; i + 1 < HalfSection.size(); ++i)
    S.AddControlFaceFromPoints({At(0.0, HalfSection[i]), At(0.0, HalfSection[i + 1]), At(Length, HalfSection[i + 1]),
                                At(Length, HalfSection[i])},
                               true, nullptr);
  const bool closed = HalfSection.back().Y == 0.0;
  std::vector<TMavaSubdivisionControlPoint*> aft, fore;
  aft.push_back(At(0.0, HalfSection.front()));
  if (!closed) aft.push_back(At(0.0, {0.0, HalfSection.back().Z}));
  for (std::size_t i = HalfSection.size() - 1; i >= 1; --i) aft.push_back(At(0.0, HalfSection[i]));
  for (std::size_t i = 0; i < HalfSection.size(); ++i) fore.push_back(At(Length, HalfSection[i]));
  if (!closed) fore.push_back(At(Length, {0.0, HalfSection.back().Z}));
  S.AddControlFaceFromPoints(aft, true, nullptr);
  S.AddControlFaceFromPoints(fore, true, nullptr);
  FinishCreasedHull(*M, Level, Length, Beam);
  return M;
}

std::unique_ptr<TTavren> PrismBox(double L, double B, double H) {
  return PrismModel(L, {{0.0, 0.0}, {B / 2, 0.0}, {B / 2, H}}, B);
}

void ExpectPrismRel(double Got, double Want, double Rel, const char* What) {
  EXPECT_NEAR(Got, Want, Rel * std::max(1.0, std::fabs(Want))) << What;
}

constexpr double PrismRad = std::numbers::pi / 180.0;

TEST(PrismHydrostatics, HeeledWaterplaneInertiasAreTakenAboutItsOwnAxes) {
  // Wall-sided box heeled to either side, the deck and bilge kept dry: the
  // waterplane is L x B / cos(phi), centred on the centre line at the draft.
  const double L = 100.0, B = 20.0, H = 10.0, T = 5.0, rho = 1.025;
  auto M = PrismBox(L, B, H);
  for (double Heel : {-25.0, -10.0, 10.0, 25.0}) {
    SCOPED_TRACE(Heel);
    TMavaHydrostaticCalc C(M.get(), false);
    C.SetDraft(T);
    C.SetHeel(Heel);
    C.Calculate();
    ASSERT_EQ(C.GetStatus(), 0);
    const TMavaHydrostaticsData& D = C.Data;
    const double b = B / std::cos(Heel * PrismRad), V = L * B * T;
    ExpectPrismRel(D.WaterPlaneArea, L * b, 1e-9, "waterplane");
    ExpectPrismRel(D.TransverseInertia, L * b * b * b / 12, 1e-9, "I_T");
    ExpectPrismRel(D.LongitudinalInertia, b * L * L * L / 12, 1e-9, "I_L");
    ExpectPrismRel(D.BMt, L * b * b * b / 12 / V, 1e-9, "BMt");
    ExpectPrismRel(D.BMl, b * L * L * L / 12 / V, 1e-9, "BMl");
    ExpectPrismRel(D.TPC, rho * L * b / 100, 1e-9, "TPC");
    ExpectPrismRel(D.CenterOfFlotation.X, L / 2, 1e-9, "LCF");
    EXPECT_NEAR(D.CenterOfFlotation.Y, 0.0, 1e-9);
    EXPECT_NEAR(D.CenterOfFlotation.Z, T, 1e-9);
    // The centre of buoyancy moves to the side that goes down.
    EXPECT_GT(D.CenterOfBuoyancy.Y * Heel, 0.0);
  }
}

TEST(PrismHydrostatics, HeeledAndTrimmedWaterplaneMatchesItsPolygon) {
  // Heeled and trimmed at once the box's waterplane is the quadrilateral
  // its four vertical edges pierce; taken into the floating frame, its
  // area, centre and second moments about its own centre follow from the
  // polygon's formulas.
  const double L = 100.0, B = 20.0, H = 10.0, T = 5.0;
  auto M = PrismBox(L, B, H);
  for (const auto& [Heel, Trim] : {std::pair{15.0, 2.5}, std::pair{-15.0, 2.5}, std::pair{8.0, -3.0}}) {
    SCOPED_TRACE(testing::Message() << "heel " << Heel << " trim " << Trim);
    TMavaHydrostaticCalc C(M.get(), false);
    C.SetDraft(T);
    C.SetHeel(Heel);
    C.SetTrim(Trim);
    C.Calculate();
    ASSERT_EQ(C.GetStatus(), 0);
    const T3DPlane& W = C.Data.WaterlinePlane;
    double px[4], py[4];
    const double cx[4] = {0.0, L, L, 0.0}, cy[4] = {-B / 2, -B / 2, B / 2, B / 2};
    for (int i = 0; i < 4; ++i) {
      const double z = -(W.A * cx[i] + W.B * cy[i] + W.D) / W.C;
      ASSERT_GT(z, 0.0);
      ASSERT_LT(z, H);
      const T3DCoordinate f = C.ShipToFloating({cx[i], cy[i], z});
      px[i] = f.X, py[i] = f.Y;
    }
    double a = 0, sx = 0, sy = 0, sxx = 0, syy = 0;
    for (int i = 0; i < 4; ++i) {
      const int j = (i + 1) % 4;
      const double c = px[i] * py[j] - px[j] * py[i];
      a += c / 2;
      sx += (px[i] + px[j]) * c / 6;
      sy += (py[i] + py[j]) * c / 6;
      sxx += (px[i] * px[i] + px[i] * px[j] + px[j] * px[j]) * c / 12;
      syy += (py[i] * py[i] + py[i] * py[j] + py[j] * py[j]) * c / 12;
    }
    const double xc = sx / a, yc = sy / a;
    const TMavaHydrostaticsData& D = C.Data;
    ExpectPrismRel(D.WaterPlaneArea, a, 1e-9, "waterplane");
    ExpectPrismRel(D.LongitudinalInertia, sxx - a * xc * xc, 1e-9, "I_L");
    ExpectPrismRel(D.TransverseInertia, syy - a * yc * yc, 1e-9, "I_T");
    const T3DCoordinate f = C.ShipToFloating(D.CenterOfFlotation);
    EXPECT_NEAR(f.X, xc, 1e-9);
    EXPECT_NEAR(f.Y, yc, 1e-9);
    ExpectPrismRel(D.BMt, (syy - a * yc * yc) / D.MouldedVolume, 1e-9, "BMt");
  }
}

TEST(PrismHydrostatics, KNIsTakenFromTheBasePlanesPointOnTheCentreLine) {
  // KN = GZ + KG sin(phi) with KG from the base plane: for the wall-sided
  // box, |TCB| cos + (VCB - base) sin, the same to either side.
  const double L = 100.0, B = 20.0, H = 10.0, T = 5.0;
  auto M = PrismBox(L, B, H);
  for (double Base : {0.0, 0.7})
    for (double Heel : {-20.0, 20.0}) {
      SCOPED_TRACE(testing::Message() << "base " << Base << " heel " << Heel);
      M->ProjectSettings->BasePlaneHeight = Base;
      TMavaHydrostaticCalc C(M.get(), false);
      C.SetDraft(T);
      C.SetHeel(Heel);
      C.Calculate();
      ASSERT_EQ(C.GetStatus(), 0);
      const double phi = std::fabs(Heel) * PrismRad, t = std::tan(phi);
      const double yb = B * B * t / (12 * T), zb = T / 2 + B * B * t * t / (24 * T);
      EXPECT_NEAR(C.Data.KN, yb * std::cos(phi) + (zb - Base) * std::sin(phi), 1e-9);
    }
}

TEST(PrismHydrostatics, TrimmedBoxByBowAndSternWithInsetPerpendiculars) {
  // Perpendiculars 10 m inside the ends: the draft is taken at their mean
  // (x 50, the box's middle), the trim angle over Lpp 80, and the moment to
  // change trim one centimetre is rho I_L / (100 Lpp).
  const double L = 100.0, B = 20.0, H = 10.0, T = 5.0, rho = 1.025, Lpp = 80.0;
  auto M = PrismBox(L, B, H);
  M->ProjectSettings->AftPerpendicular = 10.0;
  M->ProjectSettings->ForwardPerpendicular = 90.0;
  for (double Trim : {-2.4, 0.0, 1.6}) {
    SCOPED_TRACE(Trim);
    TMavaHydrostaticCalc C(M.get(), false);
    C.SetDraft(T);
    C.SetTrim(Trim);
    C.Calculate();
    ASSERT_EQ(C.GetStatus(), 0);
    const TMavaHydrostaticsData& D = C.Data;
    const double s = Trim / Lpp, l = L * std::sqrt(1 + s * s), V = L * B * T;
    // The water stands at T + s (x - 50): at the perpendiculars T -/+ Trim/2.
    const T3DPlane& W = D.WaterlinePlane;
    auto WaterAt = [&](double X) { return -(W.A * X + W.D) / W.C; };
    EXPECT_NEAR(WaterAt(10.0), T - Trim / 2, 1e-9);
    EXPECT_NEAR(WaterAt(90.0), T + Trim / 2, 1e-9);
    ExpectPrismRel(D.MouldedVolume, V, 1e-9, "volume");
    ExpectPrismRel(D.LengthWaterline, l, 1e-9, "Lwl");
    ExpectPrismRel(D.WaterPlaneArea, l * B, 1e-9, "waterplane");
    ExpectPrismRel(D.LongitudinalInertia, B * l * l * l / 12, 1e-9, "I_L");
    ExpectPrismRel(D.TransverseInertia, l * B * B * B / 12, 1e-9, "I_T");
    ExpectPrismRel(D.CenterOfFlotation.X, L / 2, 1e-9, "LCF");
    EXPECT_NEAR(D.CenterOfFlotation.Z, T, 1e-9);
    EXPECT_NEAR(D.LCFPercentage, 0.0, 1e-9);
    // By the head the buoyancy moves forward, by the stern aft.
    EXPECT_NEAR(D.CenterOfBuoyancy.X - L / 2, s * L * L / (12 * T), 1e-9);
    if (Trim == 0.0) ExpectPrismRel(D.MCT, rho * (B * L * L * L / 12) / (100 * Lpp), 1e-6, "MCT");
  }
}

TEST(PrismHydrostatics, BoxInFeetAndLongTons) {
  // 300 x 60 x 15 ft in sea water of specific gravity 1.025: a cubic foot
  // weighs 1.025 x 28.316846592 kg, a long ton is 1016.0469088 kg (about
  // 35 cubic feet to the ton). TPI and MCT are per inch. The program's foot
  // (0.304801 m) and pound (0.4535924 kg), kept for stored models, put the
  // figures 10 ppm from these.
  const double L = 300.0, B = 60.0, H = 30.0, T = 15.0;
  const double rho = 1.025 * 28.316846592 / 1016.0469088;
  auto M = PrismBox(L, B, H);
  M->ProjectSettings->UnitSystem = 1;
  TMavaHydrostaticCalc C(M.get(), false);
  C.SetDraft(T);
  C.Calculate();
  ASSERT_EQ(C.GetStatus(), 0);
  const TMavaHydrostaticsData& D = C.Data;
  ExpectPrismRel(D.Displacement, rho * L * B * T, 2e-5, "displacement");
  EXPECT_NEAR(L * B * T / D.Displacement, 35.0, 0.05);
  ExpectPrismRel(D.TPC, rho * L * B / 12, 2e-5, "TPI");
  ExpectPrismRel(D.MCT, rho * (B * L * L * L / 12) / (12 * L), 2e-5, "MCT per inch");
  ExpectPrismRel(D.KMt, T / 2 + B * B / (12 * T), 1e-9, "KMt");
}

TEST(PrismHydrostatics, VSectionGivesItsOwnCoefficientsAndCentres) {
  // Half-breadth y = k z / 2 (k = 2 b / H): at draft T the breadth is kT,
  // V = L k T^2 / 2, KB = 2T/3, BMt = k^2 T / 6, the midship section half
  // its box and the block coefficient on the actual dimensions 1/2.
  const double L = 50.0, b = 6.0, H = 8.0, k = 2 * b / H;
  auto M = PrismModel(L, {{0.0, 0.0}, {b, H}}, 2 * b);
  M->ProjectSettings->SetCoefficientsBasis(1);
  for (double T : {2.0, 5.5}) {
    SCOPED_TRACE(T);
    TMavaHydrostaticCalc C(M.get(), false);
    C.SetDraft(T);
    C.Calculate();
    ASSERT_EQ(C.GetStatus(), 0);
    const TMavaHydrostaticsData& D = C.Data;
    ExpectPrismRel(D.MouldedVolume, L * k * T * T / 2, 1e-9, "volume");
    ExpectPrismRel(D.CenterOfBuoyancy.Z, 2 * T / 3, 1e-9, "KB");
    ExpectPrismRel(D.BMt, k * k * T / 6, 1e-9, "BMt");
    ExpectPrismRel(D.KMt, 2 * T / 3 + k * k * T / 6, 1e-9, "KMt");
    ExpectPrismRel(D.BMl, L * L / (12 * T / 2), 1e-9, "BMl");
    ExpectPrismRel(D.MidshipArea, k * T * T / 2, 1e-9, "midship area");
    ExpectPrismRel(D.MidshipCentroid.Z, 2 * T / 3, 1e-9, "midship centroid");
    ExpectPrismRel(D.BeamWaterline, k * T, 1e-9, "Bwl");
    ExpectPrismRel(D.WettedSurface, 2 * L * T * std::sqrt(1 + k * k / 4) + k * T * T, 1e-9, "wetted surface");
    EXPECT_NEAR(D.BlockCoefficient, 0.5, 1e-9);
    EXPECT_NEAR(D.MidshipCoefficient, 0.5, 1e-9);
    EXPECT_NEAR(D.PrismaticCoefficient, 1.0, 1e-9);
    EXPECT_NEAR(D.WaterplaneCoefficient, 1.0, 1e-9);
    EXPECT_NEAR(D.VerticalPrismaticCoefficient, 0.5, 1e-9);
  }
}

TEST(PrismHydrostatics, LayerPlatingWeighsAreaTimesThicknessTimesDensity) {
  // Steel plating of 490 lb/ft3, 0.05 ft thick, over the open box's bottom,
  // sides and ends (both sides of the ship): area x thickness x 490 pounds,
  // 2240 pounds to the long ton; in a metric project 7.85 t/m3.
  const double L = 300.0, B = 60.0, H = 30.0, t = 0.05;
  const double area = L * B + 2 * L * H + 2 * B * H;
  struct TCase {
    std::uint8_t Units;
    double Density, Weight;
  } cases[] = {{1, 490.0, area * t * 490.0 / 2240.0}, {0, 7.85, area * t * 7.85}};
  for (const TCase& k : cases) {
    SCOPED_TRACE(int(k.Units));
    TTempXdgHome home;
    TDialogRecorder dialogs;
    auto M = PrismBox(L, B, H);
    M->ProjectSettings->UnitSystem = k.Units;
    M->ProjectUnits->ApplyProjectSystem(k.Units);
    M->ProjectSettings->SetDraft(15.0);
    M->Surface->ActiveLayer->Density = k.Density;
    M->Surface->ActiveLayer->Thickness = t;
    TReportLines lines;
    TReportPictures pictures;
    ASSERT_TRUE(M->Edit->DesignWaterlineReport(lines, pictures, "Design", 1, false));
    bool found = false;
    for (const auto& table : ReportTableCells(lines.Text()))
      for (const auto& row : table)
        if (row.size() == 7 && !row[1].empty() && std::isdigit(static_cast<unsigned char>(row[1][0])) &&
            std::fabs(std::stod(row[2]) - t) < 1e-9) {
          found = true;
          EXPECT_NEAR(std::stod(row[1]), area, 0.05);
          const std::size_t dot = row[3].find('.');
          const int decimals = dot == std::string::npos ? 0 : int(row[3].size() - dot - 1);
          EXPECT_NEAR(std::stod(row[3]), k.Weight, 0.5 * std::pow(10.0, -decimals) + 1e-9 * k.Weight) << row[3];
        }
    EXPECT_TRUE(found);
  }
}

void PrismStations(TTavren& M, const std::vector<double>& Xs) {
  for (double x : Xs) {
    auto S = std::make_unique<TMavaIntersection>(&M);
    S->IntersectionType = FiStation;
    S->SetPlane({1, 0, 0, -x});
    M.Stations.push_back(std::move(S));
  }
}

TEST(PrismHydrostatics, VSectionStationAreasFollowTheTrimmedWaterline) {
  // Trimmed by the head and by the stern, a station at x stands in
  // t(x) = T + Trim (x - 25) / 50 of water: its area is k t^2 / 2; the
  // Bonjean table gives k h^2 / 2 below each height with its centre at 2h/3.
  const double L = 50.0, b = 6.0, H = 8.0, k = 2 * b / H, T = 4.0;
  auto M = PrismModel(L, {{0.0, 0.0}, {b, H}}, 2 * b);
  const std::vector<double> xs = {5.0, 15.0, 25.0, 35.0, 45.0};
  PrismStations(*M, xs);
  for (double Trim : {-1.5, 2.0}) {
    SCOPED_TRACE(Trim);
    TMavaHydrostaticCalc C(M.get(), false);
    C.Options = TMavaHydrostaticCalc::CoStandard | TMavaHydrostaticCalc::CoSectionalAreas;
    C.SetDraft(T);
    C.SetTrim(Trim);
    C.Calculate();
    ASSERT_EQ(C.GetStatus(), 0);
    ASSERT_EQ(C.Data.SectionalAreas.size(), xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i) {
      const double t = T + Trim * (xs[i] - L / 2) / L;
      EXPECT_NEAR(C.Data.SectionalAreas[i].X, xs[i], 1e-12);
      ExpectPrismRel(C.Data.SectionalAreas[i].Y, k * t * t / 2, 1e-9, "station area");
    }
    // The midship section is the one at x 25, where the draft is T.
    ExpectPrismRel(C.Data.MidshipArea, k * T * T / 2, 1e-9, "midship area");
  }
  TTempXdgHome home;
  TDialogRecorder dialogs;
  TReportLines lines;
  ASSERT_TRUE(M->Edit->BonjeanReport(lines, "Bonjean curves", 1.0, 7.0, 1.5, 1));
  const auto tables = ReportTableCells(lines.Text());
  ASSERT_EQ(tables.size(), 1u);
  int checked = 0;
  for (const auto& row : tables[0]) {
    if (row.size() != 9) continue;
    for (int g = 0; g < 3; ++g) {
      if (row[3 * g].empty() || !std::isdigit(static_cast<unsigned char>(row[3 * g][0]))) continue;
      const double h = std::stod(row[3 * g]);
      if (h < 0.5) continue;
      SCOPED_TRACE(h);
      EXPECT_NEAR(std::stod(row[3 * g + 1]), k * h * h / 2, 0.005 + 1e-9 * h * h);
      EXPECT_NEAR(std::stod(row[3 * g + 2]), 2 * h / 3, 0.0005 + 1e-9);
      ++checked;
    }
  }
  EXPECT_EQ(checked, 5 * 5);  // 1, 2.5, 4, 5.5 and 7 at each station
}

TEST(PrismHydrostatics, CylinderKeepsItsMetacentreAtTheAxis) {
  // A circular cylinder along x (radius R, axis at z = R) as a 96-sided
  // prism: KMt = KB + BMt = R at every draft and every heel, to the
  // polygon's own departure from the circle.
  const double L = 40.0, R = 3.0;
  const int n = 48;
  std::vector<TPrismPoint> half;
  for (int i = 0; i <= n; ++i) {
    const double t = std::numbers::pi * i / n;
    half.push_back({i == n ? 0.0 : R * std::sin(t), R - R * std::cos(t)});
  }
  auto M = PrismModel(L, half, 2 * R, 0);
  for (double T : {0.6, 1.5, 3.0, 4.7})
    for (double Heel : {0.0, 20.0, -35.0}) {
      SCOPED_TRACE(testing::Message() << "draft " << T << " heel " << Heel);
      TMavaHydrostaticCalc C(M.get(), false);
      C.SetDraft(T);
      C.SetHeel(Heel);
      C.Calculate();
      ASSERT_EQ(C.GetStatus(), 0);
      const TMavaHydrostaticsData& D = C.Data;
      // The metacentre in the heeled section: B plus BMt up the floating
      // frame's normal lands on the axis (0, R).
      const double phi = Heel * PrismRad;
      const double my = D.CenterOfBuoyancy.Y - D.BMt * std::sin(phi);
      const double mz = D.CenterOfBuoyancy.Z + D.BMt * std::cos(phi);
      EXPECT_NEAR(my, 0.0, 2e-3 * R);
      EXPECT_NEAR(mz, R, 2e-3 * R);
      if (Heel == 0.0) EXPECT_NEAR(D.KMt, R, 2e-3 * R);
    }
}

TEST(PrismHydrostatics, ImperialTableShowsFeetLongTonsAndPerInchFigures) {
  // The printed table of a box in feet: the unit row names the imperial
  // units and every cell holds the closed form in them to its decimals.
  TTempXdgHome home;
  TDialogRecorder dialogs;
  const double L = 300.0, B = 60.0, H = 30.0;
  const double rho = 1.025 * 28.316846592 / 1016.0469088;
  auto M = PrismBox(L, B, H);
  M->ProjectSettings->UnitSystem = 1;
  M->ProjectUnits->ApplyProjectSystem(1);
  for (TMavaHydrostaticQuantity& Q : M->Preferences->HydrostaticsColumns) Q.Shown = true;
  TMavaHydrostaticsInputData input;
  input.Drafts.UseRange = false;
  input.Drafts.SetValueArray(TFloatArray{8.0, 15.0});
  input.Trims.UseRange = false;
  input.Trims.SetValueArray(TFloatArray{0.0});
  TReportLines lines;
  TReportPictures pictures;
  ASSERT_TRUE(M->Edit->DesignHydrostaticsReport(lines, pictures, "Hydrostatics", input, 1));
  const auto tables = ReportTableCells(lines.Text());
  ASSERT_GE(tables.size(), 1u);
  const auto& rows = tables[0];
  ASSERT_GE(rows.size(), 4u);
  const auto& names = rows[0];
  const auto& units = rows[1];
  auto Unit = [&](const std::string& Name) {
    for (std::size_t c = 0; c < names.size(); ++c)
      if (names[c] == Name) return units[c];
    ADD_FAILURE() << "no column " << Name;
    return std::string();
  };
  EXPECT_EQ(Unit("Draft"), "ft");
  EXPECT_EQ(Unit("TpCm"), "l.ton/in");
  EXPECT_EQ(Unit("MCT"), "l.ton*ft/in");
  EXPECT_NE(Unit("Displ.").find("ton"), std::string::npos);
  auto Closed = [&](const std::string& Name, double T, bool& Known) {
    const double V = L * B * T, Aw = L * B, IL = B * L * L * L / 12, IT = L * B * B * B / 12;
    Known = true;
    if (Name == "Draft") return T;
    if (Name == "Lwl") return L;
    if (Name == "Bwl") return B;
    if (Name == "Vol. mould" || Name == "Volume") return V;
    if (Name == "Displ.") return rho * V;
    if (Name == "Displ FW") return rho / 1.025 * V;
    if (Name == "LCB" || Name == "LCF") return L / 2;
    if (Name == "VCB") return T / 2;
    if (Name == "Am") return B * T;
    if (Name == "Aw") return Aw;
    if (Name == "S") return L * B + 2 * (L + B) * T;
    if (Name == "KMt") return T / 2 + IT / V;
    if (Name == "KMl") return T / 2 + IL / V;
    if (Name == "BMt") return IT / V;
    if (Name == "BMl") return IL / V;
    if (Name == "It") return IT;
    if (Name == "Il") return IL;
    if (Name == "MCT") return rho * IL / (12 * L);
    if (Name == "TpCm") return rho * Aw / 12;
    Known = false;
    return 0.0;
  };
  int checked = 0;
  for (std::size_t r = 2; r < 4; ++r) {
    const double T = r == 2 ? 8.0 : 15.0;
    ASSERT_EQ(rows[r].size(), names.size());
    for (std::size_t c = 0; c < names.size(); ++c) {
      bool known = false;
      const double want = Closed(names[c], T, known);
      if (!known) continue;
      const std::string& cell = rows[r][c];
      SCOPED_TRACE(names[c] + " at " + std::to_string(T) + ": " + cell);
      const std::size_t dot = cell.find('.');
      const int decimals = dot == std::string::npos ? 0 : int(cell.size() - dot - 1);
      EXPECT_LE(std::fabs(std::stod(cell) - want), 0.5 * std::pow(10.0, -decimals) + 2e-5 * std::fabs(want));
      ++checked;
    }
  }
  EXPECT_EQ(checked, 2 * 21);
}

}  // namespace

TEST(PrismHydrostatics, BonjeanKeepsSeriesEndsJustInsideASectionThatOverhangsTheSeries) {
  // A V whose keel lies half a millimetre below the series' start and whose
  // deck half a millimetre above its end: the series values 0 and 8 lie
  // within a millimetre of the section's ends, but those ends are outside
  // the series and not tabulated, so the values themselves stay. Below h the
  // V holds k (h - z0)^2 / 2 with its centre two thirds of the way up.
  const double b = 6.0, z0 = -0.0005, z1 = 8.0005, k = 2 * b / (z1 - z0);
  auto M = PrismModel(50.0, {{0.0, z0}, {b, z1}}, 2 * b);
  PrismStations(*M, {25.0});
  TTempXdgHome home;
  TDialogRecorder dialogs;
  TReportLines lines;
  ASSERT_TRUE(M->Edit->BonjeanReport(lines, "Bonjean curves", 0.0, 8.0, 1.0, 1));
  const auto tables = ReportTableCells(lines.Text());
  ASSERT_EQ(tables.size(), 1u);
  std::vector<double> heights;
  for (const auto& row : tables[0]) {
    if (row.size() != 9) continue;
    for (int g = 0; g < 3; ++g) {
      if (row[3 * g].empty() || !std::isdigit(static_cast<unsigned char>(row[3 * g][0]))) continue;
      const double h = std::stod(row[3 * g]);
      SCOPED_TRACE(h);
      heights.push_back(h);
      EXPECT_NEAR(std::stod(row[3 * g + 1]), k * (h - z0) * (h - z0) / 2, 0.005);
      if (h > 0.5) EXPECT_NEAR(std::stod(row[3 * g + 2]), z0 + 2 * (h - z0) / 3, 0.0005 + 1e-9);
    }
  }
  EXPECT_EQ(heights, (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}
