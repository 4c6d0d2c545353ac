#include "support/ModelFixtures.h"

#include <memory>
#include <vector>

#include "surface/MavaSubdivisionSurface.h"

void AddHalfBox(TTavren& M, int Level, bool CreaseAll) {
  TMavaSubdivisionSurface& S = *M.Surface;
  const double L = 8, B = 1.5, D = 2;
  auto Quad = [&](T3DCoordinate P, T3DCoordinate Q, T3DCoordinate R, T3DCoordinate T) {
    std::vector<TMavaSubdivisionControlPoint*> F;
    for (const T3DCoordinate& X : {P, Q, R, T}) F.push_back(S.AddControlPoint(X, true));
    S.AddControlFaceFromPoints(F, true, S.ActiveLayer);
  };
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
