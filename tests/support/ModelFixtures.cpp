/*
 * Builds small hull meshes with known geometry in a model, adds section planes to it, and turns
 * models and files into bytes for comparison. The three mesh builders work in one order: they add
 * the control faces, walk ControlEdges to set creases, mark the active layer symmetric, set the
 * subdivision level and call Rebuild last. The crease loop has to follow the faces because it
 * covers just the edges that exist by then. The barge and prism builders also make the model and
 * set its perpendiculars and beam, while AddHalfBox and AddPlane change a model the caller owns.
 */
#include "support/ModelFixtures.h"

#include <fstream>
#include <memory>
#include <numbers>
#include <sstream>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "model/MavaProjectSettings.h"
#include "surface/MavaSubdivisionSurface.h"

// No face is made at y = 0, so the half box stays open along its centre plane. The corners of each
// quad are listed so that the normal by the right-hand rule points out of the box.
void AddHalfBox(TTavren& M, int Level, bool CreaseAll) {
  TMavaSubdivisionSurface& S = *M.Surface;
  const double L = 8, B = 1.5, D = 2;
  auto Quad = [&](T3DCoordinate P, T3DCoordinate Q, T3DCoordinate R, T3DCoordinate T) {
    std::vector<TMavaSubdivisionControlPoint*> F;
    for (const T3DCoordinate& X : {P, Q, R, T}) F.push_back(S.AddControlPoint(X, true));
    S.AddControlFaceFromPoints(F, true, S.ActiveLayer);
  };
  // Eight strips of length 1 cover the length L = 8, so the loop count and L must change together.
  for (int i = 0; i < 8; ++i) {
    Quad({i * 1.0, 0, 0}, {i * 1.0, B, 0}, {i + 1.0, B, 0}, {i + 1.0, 0, 0});
    Quad({i * 1.0, 0, D}, {i + 1.0, 0, D}, {i + 1.0, B, D}, {i * 1.0, B, D});
    Quad({i * 1.0, B, 0}, {i * 1.0, B, D}, {i + 1.0, B, D}, {i + 1.0, B, 0});
  }
  Quad({0, 0, 0}, {0, 0, D}, {0, B, D}, {0, B, 0});
  Quad({L, 0, 0}, {L, B, 0}, {L, B, D}, {L, 0, D});
  for (TMavaSubdivisionControlEdge* E : S.ControlEdges) {
    const T3DCoordinate A = E->StartPoint->GetCoordinate(), C = E->EndPoint->GetCoordinate();
    // An edge of the box lies in two of its side planes.
    const int Sides =
        ((A.X == 0 || A.X == L) && A.X == C.X) + (A.Y == B && C.Y == B) + ((A.Z == 0 || A.Z == D) && A.Z == C.Z);
    // The edge (0, 1.5, 0)-(1, 1.5, 0) lies in the planes y = B and z = 0, giving Sides = 2 and a
    // crease. The edge (1, 0, 0)-(1, 1.5, 0) between two strips lies in z = 0 alone, giving 1, and
    // stays smooth unless CreaseAll is set. The exact comparisons work because these coordinates
    // have exact binary values.
    if (CreaseAll || Sides >= 2) E->SetCrease(true);
  }
  S.ActiveLayer->SetSymmetric(true);
  S.SetSubdivisionLevel(Level);
  S.Rebuild();
}

TMavaIntersection* AddPlane(TTavren& M, std::uint8_t Kind, const T3DPlane& Plane) {
  auto I = std::make_unique<TMavaIntersection>(&M);
  I->IntersectionType = Kind;
  I->SetPlane(Plane);
  TMavaIntersection* Result = I.get();
  switch (Kind) {
    case FiStation: M.Stations.push_back(std::move(I)); break;
    case FiButtock: M.Buttocks.push_back(std::move(I)); break;
    case FiWaterline: M.Waterlines.push_back(std::move(I)); break;
    default: M.Diagonals.push_back(std::move(I)); break;
  }
  return Result;
}

namespace {

std::unique_ptr<TTavren> HalfBoxBarge(double L, double B, double H, double Bottom, bool Deck) {
  auto M = TTavren::Create();
  TMavaSubdivisionSurface& S = *M->Surface;
  const double b = B / 2.0;
  // Spans a parallelogram from corner O along the edges U and V, in the order O, O+U, O+U+V, O+V.
  // Swapping U and V turns the face over: the bottom uses U = (0, b, 0) and V = (L, 0, 0), whose
  // cross product points down, out of the hull.
  auto Quad = [&](T3DCoordinate O, T3DCoordinate U, T3DCoordinate V) {
    auto At = [&](double s, double t) {
      return S.AddControlPoint({O.X + U.X * s + V.X * t, O.Y + U.Y * s + V.Y * t, O.Z + U.Z * s + V.Z * t}, true);
    };
    S.AddControlFaceFromPoints({At(0, 0), At(1, 0), At(1, 1), At(0, 1)}, true, nullptr);
  };
  const double z = Bottom;
  Quad({0, 0, z}, {0, b, 0}, {L, 0, 0});
  Quad({0, b, z}, {0, 0, H}, {L, 0, 0});
  Quad({0, 0, z}, {0, 0, H}, {0, b, 0});
  Quad({L, 0, z}, {0, b, 0}, {0, 0, H});
  if (Deck) Quad({0, 0, z + H}, {L, 0, 0}, {0, b, 0});
  for (TMavaSubdivisionControlEdge* E : S.ControlEdges) E->SetCrease(true);
  S.ActiveLayer->SetSymmetric(true);
  S.SetSubdivisionLevel(1);
  S.Rebuild();
  TMavaProjectSettings& P = *M->ProjectSettings;
  P.AftPerpendicular = 0.0;
  P.ForwardPerpendicular = L;
  P.SetBeam(B);
  return M;
}

}  // namespace

std::unique_ptr<TTavren> OpenBoxBarge(double L, double B, double H, double Bottom) {
  return HalfBoxBarge(L, B, H, Bottom, false);
}

std::unique_ptr<TTavren> ClosedBoxBarge(double L, double B, double H) { return HalfBoxBarge(L, B, H, 0.0, true); }

std::vector<std::uint8_t> ModelFileBytes(TTavren& M) {
  const bool changed = M.GetFileChanged();
  TMavaFileBuffer B;
  M.SaveBinary(B);
  if (changed) M.SetFileChanged(true);
  return std::vector<std::uint8_t>(B.GetBytes(), B.GetBytes() + B.Size());
}

void WriteWholeFile(const std::string& Name, const std::string& Bytes) {
  std::ofstream out(Name, std::ios::binary);
  out << Bytes;
}

std::string ReadWholeFile(const std::string& Name) {
  std::ifstream in(Name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Steps through N + 1 corners from the keel at z = 0 to the top at z = 2 R. For N = 2 and R = 1
// they are (y, z) = (0, 0), (1, 1) and (0, 2). N must be at least 2, since one step joins two
// points on the centre line and encloses no area.
std::unique_ptr<TTavren> PolygonPrism(int N, double R) {
  auto M = TTavren::Create();
  TMavaSubdivisionSurface& S = *M->Surface;
  const double L = 20.0;
  std::vector<TMavaSubdivisionControlPoint*> Aft, Fore;
  for (int k = 0; k <= N; ++k) {
    const double a = -std::numbers::pi / 2 + std::numbers::pi * k / N;
    // The cosine of a rounded half pi is a tiny number rather than 0, so the first and last
    // corners get y = 0 outright to lie exactly on the centre plane.
    const double y = k == 0 || k == N ? 0.0 : R * std::cos(a), z = R + R * std::sin(a);
    Aft.push_back(S.AddControlPoint({0, y, z}, true));
    Fore.push_back(S.AddControlPoint({L, y, z}, true));
  }
  // Each end is closed by a fan of N triangles around these centre points.
  TMavaSubdivisionControlPoint* AftCentre = S.AddControlPoint({0, 0, R}, true);
  TMavaSubdivisionControlPoint* ForeCentre = S.AddControlPoint({L, 0, R}, true);
  for (int k = 0; k < N; ++k) {
    S.AddControlFaceFromPoints({Aft[k + 1], Fore[k + 1], Fore[k], Aft[k]}, true, nullptr);
    S.AddControlFaceFromPoints({AftCentre, Aft[k + 1], Aft[k]}, true, nullptr);
    S.AddControlFaceFromPoints({ForeCentre, Fore[k], Fore[k + 1]}, true, nullptr);
  }
  for (TMavaSubdivisionControlEdge* E : S.ControlEdges) E->SetCrease(true);
  S.ActiveLayer->SetSymmetric(true);
  S.SetSubdivisionLevel(1);
  S.Rebuild();
  TMavaProjectSettings& P = *M->ProjectSettings;
  P.AftPerpendicular = 0.0;
  P.ForwardPerpendicular = L;
  P.SetBeam(2 * R);
  return M;
}
