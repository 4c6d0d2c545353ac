// Convergence of the hull integration on two analytic hulls, each as a
// control net on the surface refined to levels 1-4 and as dense polygon
// meshes (nets at precision 0), against the closed forms of volume, KB, BMt,
// BMl, waterplane and midship areas. The closed forms are checked first
// against a dense quadrature of the same surface.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

#include "hydrostatics/MavaHydrostaticCalc.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

constexpr double FormL = 60.0, FormB = 10.0, FormD = 6.0, FormT = 4.0;

struct TFormValues {
  double Volume, KB, BMt, BMl, Waterplane, Midship;
};

// A half breadth y = B/2 X(xi) Z(u), xi = 2x/L - 1, u = z/D; the keel, the
// stem and the stern lie on the centre plane.
struct TAnalyticForm {
  const char* Name;
  std::function<double(double)> X, Z;
  TFormValues Closed;  // at draft FormT
};

double HalfBreadth(const TAnalyticForm& F, double x, double z) {
  return FormB / 2 * F.X(2 * x / FormL - 1) * F.Z(z / FormD);
}

// Wigley: X = 1 - xi^2, Z = 1 - (1 - u)^2. With t = T/D and b = B/2 Z(t):
// V = 2/3 B L D (t^2 - t^3/3), KB = D (2t/3 - t^2/4) / (1 - t/3),
// I_T = 32 L b^3 / 105, I_L = b L^3 / 15, Aw = 4/3 L b, Am = B D (t^2 - t^3/3).
TAnalyticForm Wigley() {
  const double t = FormT / FormD, b = FormB / 2 * (2 * t - t * t);
  const double v = 2.0 / 3 * FormB * FormL * FormD * (t * t - t * t * t / 3);
  return {"Wigley",
          [](double xi) { return 1 - xi * xi; },
          [](double u) { return 1 - (1 - u) * (1 - u); },
          {v, FormD * (2 * t / 3 - t * t / 4) / (1 - t / 3), 32 * FormL * b * b * b / 105 / v,
           b * FormL * FormL * FormL / 15 / v, 4.0 / 3 * FormL * b, FormB * FormD * (t * t - t * t * t / 3)}};
}

// A fuller form: X = 1 - xi^4, Z = 1 - (1 - u)^4. With F1 = t - (1 - (1-t)^5)/5,
// G = t^2/2 - (1/30 - (1-t)^5/5 + (1-t)^6/6) and b = B/2 Z(t):
// V = 4/5 B L D F1, KB = D G / F1, I_T = 256 L b^3 / 585, I_L = 2 b L^3 / 21,
// Aw = 8/5 L b, Am = B D F1.
TAnalyticForm Fuller() {
  const double t = FormT / FormD, s = 1 - t, b = FormB / 2 * (1 - s * s * s * s);
  const double f1 = t - (1 - std::pow(s, 5)) / 5, g = t * t / 2 - (1.0 / 30 - std::pow(s, 5) / 5 + std::pow(s, 6) / 6);
  const double v = 0.8 * FormB * FormL * FormD * f1;
  return {"Fuller",
          [](double xi) { return 1 - xi * xi * xi * xi; },
          [](double u) { return 1 - std::pow(1 - u, 4); },
          {v, FormD * g / f1, 256 * FormL * b * b * b / 585 / v, 2 * b * FormL * FormL * FormL / 21 / v,
           1.6 * FormL * b, FormB * FormD * f1}};
}

// The same values by a dense midpoint rule over the surface itself.
TFormValues Quadrature(const TAnalyticForm& F) {
  constexpr int N = 2000;
  double v = 0, mz = 0, it = 0, aw = 0, mx = 0, ix = 0, am = 0;
  const double dx = FormL / N, dz = FormT / N;
  for (int i = 0; i < N; ++i) {
    const double x = (i + 0.5) * dx;
    const double yw = HalfBreadth(F, x, FormT);
    aw += 2 * yw * dx;
    mx += 2 * yw * x * dx;
    ix += 2 * yw * x * x * dx;
    it += 2.0 / 3 * yw * yw * yw * dx;
    for (int k = 0; k < N; ++k) {
      const double z = (k + 0.5) * dz, y = HalfBreadth(F, x, z);
      v += 2 * y * dx * dz;
      mz += 2 * y * z * dx * dz;
    }
  }
  for (int k = 0; k < N; ++k) am += 2 * HalfBreadth(F, FormL / 2, (k + 0.5) * dz) * dz;
  const double xf = mx / aw;
  return {v, mz / v, it / v, (ix - aw * xf * xf) / v, aw, am};
}

std::unique_ptr<TTavren> FormModel(const TAnalyticForm& F, int NX, int NZ, int Level) {
  auto M = TTavren::Create();
  TMavaSubdivisionSurface& S = *M->Surface;
  std::vector<TMavaSubdivisionControlPoint*> P;
  for (int i = 0; i <= NX; ++i)
    for (int k = 0; k <= NZ; ++k) {
      const double x = FormL * i / NX, z = FormD * k / NZ;
      P.push_back(S.AddControlPoint({x, HalfBreadth(F, x, z), z}, false));
    }
  auto At = [&](int i, int k) { return P[static_cast<std::size_t>(i * (NZ + 1) + k)]; };
  for (int i = 0; i < NX; ++i)
    for (int k = 0; k < NZ; ++k)
      S.AddControlFaceFromPoints({At(i, k), At(i, k + 1), At(i + 1, k + 1), At(i + 1, k)}, true, nullptr);
  S.SetBoundaryCreases(1, 1);
  S.ActiveLayer->SetSymmetric(true);
  S.SetSubdivisionLevel(static_cast<std::uint8_t>(Level));
  S.Rebuild();
  M->ProjectSettings->AftPerpendicular = 0.0;
  M->ProjectSettings->ForwardPerpendicular = FormL;
  M->ProjectSettings->SetBeam(FormB);
  return M;
}

// The largest relative error over the six values.
double WorstError(const TMavaHydrostaticsData& D, const TFormValues& C, std::string& Which) {
  const std::pair<const char*, std::pair<double, double>> all[] = {
      {"volume", {D.MouldedVolume, C.Volume}}, {"KB", {D.CenterOfBuoyancy.Z, C.KB}},
      {"BMt", {D.BMt, C.BMt}},                 {"BMl", {D.BMl, C.BMl}},
      {"Aw", {D.WaterPlaneArea, C.Waterplane}}, {"Am", {D.MidshipArea, C.Midship}}};
  double worst = 0.0;
  for (const auto& [name, v] : all) {
    const double e = std::fabs(v.first - v.second) / std::fabs(v.second);
    if (e > worst) worst = e, Which = name;
  }
  return worst;
}

TEST(HullConvergence, AnalyticHullsApproachTheirClosedForms) {
  for (const TAnalyticForm& F : {Wigley(), Fuller()}) {
    SCOPED_TRACE(F.Name);
    const TFormValues q = Quadrature(F), c = F.Closed;
    EXPECT_NEAR(q.Volume, c.Volume, 1e-5 * c.Volume);
    EXPECT_NEAR(q.KB, c.KB, 1e-5 * c.KB);
    EXPECT_NEAR(q.BMt, c.BMt, 1e-5 * c.BMt);
    EXPECT_NEAR(q.BMl, c.BMl, 1e-5 * c.BMl);
    EXPECT_NEAR(q.Waterplane, c.Waterplane, 1e-5 * c.Waterplane);
    EXPECT_NEAR(q.Midship, c.Midship, 1e-5 * c.Midship);

    // A net with its points on the surface, refined: the error shrinks with
    // the level towards that of the net's limit surface, which lies a
    // little inside the points it was made from.
    double last = 1e300;
    for (int Level = 1; Level <= 4; ++Level) {
      auto M = FormModel(F, 48, 24, Level);
      TMavaHydrostaticCalc C(M.get(), false);
      C.SetDraft(FormT);
      C.Calculate();
      ASSERT_EQ(C.GetStatus(), 0);
      std::string which;
      const double e = WorstError(C.Data, c, which);
      std::printf("%s net 48 x 24, level %d: worst relative error %.3g (%s)\n", F.Name, Level, e, which.c_str());
      EXPECT_LT(e, last) << Level;
      last = e;
    }
    EXPECT_LT(last, 0.005);
    // Dense polygon meshes: the faceted surface itself, finer and finer.
    last = 1e300;
    for (int n : {48, 96, 192}) {
      auto M = FormModel(F, n, n / 2, 0);
      TMavaHydrostaticCalc C(M.get(), false);
      C.SetDraft(FormT);
      C.Calculate();
      ASSERT_EQ(C.GetStatus(), 0);
      std::string which;
      const double e = WorstError(C.Data, c, which);
      std::printf("%s mesh %d x %d: worst relative error %.3g (%s)\n", F.Name, n, n / 2, e, which.c_str());
      EXPECT_LT(e, last) << n;
      last = e;
    }
    EXPECT_LT(last, 1e-3);
  }
}

}  // namespace
