/*
 * Builds hull models in code, so the same arguments give the same geometry on each run. Each
 * builder lays a grid of control points, keeps their pointers in a flat vector and joins them into
 * control faces by index, so the order of the point loops and the index formula must change
 * together. The two Wigley builders then set creases, symmetry and level before a single Rebuild,
 * while the large model adds groups, tonnage entries and a picture instead. The caller owns the
 * returned model.
 */
#include "BenchModels.h"

#include <random>
#include <string>
#include <vector>

#include "model/MavaProjectSettings.h"
#include "model/MavaReferenceImage.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"
#include "model/MavaWeightGroup.h"

namespace {

// A hull of Nx x Ny quads over a gently curved bottom.
void AddHull(TMavaSubdivisionSurface& S, int Nx, int Ny) {
  std::vector<TMavaSubdivisionControlPoint*> P;
  P.reserve((std::size_t)(Nx + 1) * (Ny + 1));
  for (int j = 0; j <= Ny; ++j)
    for (int i = 0; i <= Nx; ++i) {
      const double x = i * 0.5, y = j * 0.05;
      P.push_back(S.AddControlPoint(T3DCoordinate{x, y, 0.02 * y * y + 0.001 * x}, false));
    }
  for (int j = 0; j < Ny; ++j)
    for (int i = 0; i < Nx; ++i) {
      // Points run along x first, so the next row starts Nx + 1 later: with Nx = 160, the first
      // face joins points 0, 1, 162 and 161.
      const int a = j * (Nx + 1) + i;
      S.AddControlFaceFromPoints({P[a], P[a + 1], P[a + Nx + 2], P[a + Nx + 1]}, true, nullptr);
    }
}

}  // namespace

std::unique_ptr<TTavren> MakeTenMegabyteModel() {
  auto m = TTavren::Create();
  AddHull(*m->Surface, 160, 124);
  for (int g = 0; g < 200; ++g) {
    auto* Group = TTavrenBase::Create<TMavaWeightGroup>(m.get()).release();
    m->WeightGroups.Add(Group);
    Group->SetDescription("Group " + std::to_string(g));
  }
  for (int i = 0; i < 20000; ++i)
    m->TonnageCalculation->FirstParameters.push_back({"Space " + std::to_string(i), i * 0.25});
  auto Image = std::make_unique<TMavaReferenceImage>(m.get());
  Image->View = FvProfile;
  Image->PictureWidth = 2000;
  Image->PictureHeight = 1000;
  // Four bytes for each of the 2000 x 1000 pixels; this count must follow the two sizes above.
  Image->PictureBytes.resize(8'000'000, 0xFF);
  // The fixed seed repeats the same noise on each run. The step of 7 shares no factor with 4, so
  // the noise reaches all four bytes of a pixel in turn: bytes 0, 7, 14 and 21 are positions 0, 3,
  // 2 and 1.
  std::mt19937 r(1);
  for (std::size_t k = 0; k < Image->PictureBytes.size(); k += 7) Image->PictureBytes[k] = (std::uint8_t)r();
  m->BackgroundImages.push_back(std::move(Image));
  return m;
}

std::unique_ptr<TTavren> MakeWigleyBenchModel(bool KeelOnCentrePlane) {
  constexpr int NX = 50, NG = 40;
  constexpr double L = WigleyBenchLength, B = WigleyBenchBeam, D = WigleyBenchDepth;
  auto M = TTavren::Create();
  TMavaSubdivisionSurface& S = *M->Surface;
  std::vector<TMavaSubdivisionControlPoint*> P;
  for (int i = 0; i <= NX; ++i)
    for (int k = 0; k <= NG; ++k) {
      const double x = L * i / NX, z = D * k / NG;
      const double xi = 2 * x / L - 1, zeta = z / D;
      // In the bottom row zeta is 0, which leaves 1 - fullness: 0 puts the keel at y = 0, while
      // 0.2 gives 0.8 m amidships (4 x 0.2). The 0.01 below keeps the higher rows off the centre
      // plane at the ends, where 1 - xi^2 is 0.
      const double fullness = KeelOnCentrePlane ? 1.0 : 0.8;
      const double y = 0.5 * B * (1 - xi * xi) * (1 - (1 - zeta) * (1 - zeta) * fullness) + (k > 0 ? 0.01 : 0.0);
      P.push_back(S.AddControlPoint({x, y, z}, false));
    }
  auto At = [&](int i, int k) { return P[(std::size_t)(i * (NG + 1) + k)]; };
  for (int i = 0; i < NX; ++i)
    for (int k = 0; k < NG; ++k)
      S.AddControlFaceFromPoints({At(i, k), At(i + 1, k), At(i + 1, k + 1), At(i, k + 1)}, true, nullptr);
  S.SetBoundaryCreases(1, 1);
  S.ActiveLayer->SetSymmetric(true);
  S.SetSubdivisionLevel(3);
  S.Rebuild();
  return M;
}

// The half Wigley form y = B/2 (1 - xi^2)(1 - zeta^2) of NX x NZ control
// quads with a flat deck, so no heel up to 90 degrees floods it.
std::unique_ptr<TTavren> DeckedWigley(int NX, int NZ, int Level) {
  constexpr double BenchLcL = DeckedWigleyLength, BenchLcB = DeckedWigleyBeam, BenchLcH = DeckedWigleyDepth;
  auto M = TTavren::Create();
  TMavaSubdivisionSurface& S = *M->Surface;
  std::vector<TMavaSubdivisionControlPoint*> P;
  for (int i = 0; i <= NX; ++i)
    for (int k = 0; k <= NZ; ++k) {
      const double x = BenchLcL * i / NX, z = BenchLcH * k / NZ, xi = 2 * x / BenchLcL - 1, zeta = 1 - z / BenchLcH;
      P.push_back(S.AddControlPoint({x, BenchLcB / 2 * (1 - xi * xi) * (1 - zeta * zeta), z}, false));
    }
  auto At = [&](int i, int k) { return P[static_cast<std::size_t>(i * (NZ + 1) + k)]; };
  for (int i = 0; i < NX; ++i)
    for (int k = 0; k < NZ; ++k)
      S.AddControlFaceFromPoints({At(i, k), At(i, k + 1), At(i + 1, k + 1), At(i + 1, k)}, true, nullptr);
  // Slots 0 and NX stay null and are not read below: at both ends the top hull point already lies
  // on the centre plane, where a deck point would coincide with it.
  std::vector<TMavaSubdivisionControlPoint*> Deck(static_cast<std::size_t>(NX + 1));
  for (int i = 1; i < NX; ++i) Deck[static_cast<std::size_t>(i)] = S.AddControlPoint({BenchLcL * i / NX, 0.0, BenchLcH}, false);
  // The end faces are triangles and the others quads: NX = 4 gives 3, 4, 4 and 3 corners. NX must
  // be at least 2, since with 1 the face would have two points.
  for (int i = 0; i < NX; ++i) {
    std::vector<TMavaSubdivisionControlPoint*> F{At(i, NZ)};
    if (i > 0) F.push_back(Deck[static_cast<std::size_t>(i)]);
    if (i + 1 < NX) F.push_back(Deck[static_cast<std::size_t>(i + 1)]);
    F.push_back(At(i + 1, NZ));
    S.AddControlFaceFromPoints(F, true, nullptr);
  }
  S.SetBoundaryCreases(1, 1);
  S.ActiveLayer->SetSymmetric(true);
  S.SetSubdivisionLevel(static_cast<std::uint8_t>(Level));
  S.Rebuild();
  M->ProjectSettings->AftPerpendicular = 0.0;
  M->ProjectSettings->ForwardPerpendicular = BenchLcL;
  M->ProjectSettings->SetBeam(BenchLcB);
  return M;
}
