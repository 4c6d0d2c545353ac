// The half Wigley net y = B/2 (1 - xi^2)(1 - zeta^2), xi = 2x/L - 1,
// zeta = 1 - z/H, as NX x NZ control quads: open at the deck, its other
// boundary on the centre plane, one symmetric layer. Shared by the tests
// that need a curved hull with a closed form and by the benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "surface/MavaSubdivisionElements.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"

namespace WigleyNetSupport {

// Refined to Level. With SetMainDimensions the perpendiculars are put at
// x = 0 and x = L and the beam at B, as the hydrostatic calculation wants.
inline std::unique_ptr<TTavren> WigleyNetModel(double L, double B, double H, int NX, int NZ, int Level,
                                               bool SetMainDimensions) {
  auto M = TTavren::Create();
  TMavaSubdivisionSurface& S = *M->Surface;
  std::vector<TMavaSubdivisionControlPoint*> P;
  for (int i = 0; i <= NX; ++i)
    for (int k = 0; k <= NZ; ++k) {
      const double x = L * i / NX, z = H * k / NZ, xi = 2 * x / L - 1, zeta = 1 - z / H;
      P.push_back(S.AddControlPoint({x, B / 2 * (1 - xi * xi) * (1 - zeta * zeta), z}, false));
    }
  auto At = [&](int i, int k) { return P[static_cast<std::size_t>(i * (NZ + 1) + k)]; };
  for (int i = 0; i < NX; ++i)
    for (int k = 0; k < NZ; ++k)
      S.AddControlFaceFromPoints({At(i, k), At(i, k + 1), At(i + 1, k + 1), At(i + 1, k)}, true, nullptr);
  S.SetBoundaryCreases(1, 1);
  S.ActiveLayer->SetSymmetric(true);
  S.SetSubdivisionLevel(static_cast<std::uint8_t>(Level));
  S.Rebuild();
  if (SetMainDimensions) {
    M->ProjectSettings->AftPerpendicular = 0.0;
    M->ProjectSettings->ForwardPerpendicular = L;
    M->ProjectSettings->SetBeam(B);
  }
  return M;
}

}  // namespace WigleyNetSupport
