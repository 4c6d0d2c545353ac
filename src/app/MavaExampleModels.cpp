#include "app/MavaExampleModels.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/MavaProjectSettingsEdit.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

constexpr double WigleyL = 40.0, WigleyB = 4.0, WigleyT = 2.5, WigleyD = 3.5;

void Particulars(TTavren& M, const char* Name, double L, double B, double T) {
  TMavaProjectSettingsValues V = ReadProjectSettings(*M.ProjectSettings);
  V.ProjectName = Name;
  V.Designer = "Orlavo examples";
  V.Length = L, V.Beam = B, V.Draft = T;
  ApplyProjectSettings(*M.ProjectSettings, V);
  // The examples are half models shown with both sides: the profile looks
  // from starboard, where a half model shown on its own side would show its
  // inside.
  M.Display->SetModelView(TMavaModelView::MvBoth);
}

void NameLayer(TTavren& M, const char* Name) {
  TMavaSubdivisionLayer* Layer = M.Surface->ActiveLayer;
  Layer->SetName(Name);
  Layer->SetSymmetric(true);
}

// A face over points found or made at the corners, in the active layer.
void Face(TMavaSubdivisionSurface& S, const std::vector<T3DCoordinate>& Corners) {
  std::vector<TMavaSubdivisionControlPoint*> Points;
  for (const T3DCoordinate& C : Corners) Points.push_back(S.AddControlPoint(C, true));
  S.AddControlFaceFromPoints(Points, true, S.ActiveLayer);
}

// Quads between consecutive rows of a grid of points (Rows[i][j]); Flip
// reverses the corner order so that the normals point out of the hull.
void AddGridFaces(TMavaSubdivisionSurface& S, const std::vector<std::vector<T3DCoordinate>>& Rows, bool Flip) {
  for (std::size_t i = 0; i + 1 < Rows.size(); ++i)
    for (std::size_t j = 0; j + 1 < Rows[i].size(); ++j) {
      std::vector<T3DCoordinate> Q = {Rows[i][j], Rows[i + 1][j], Rows[i + 1][j + 1], Rows[i][j + 1]};
      if (Flip) std::reverse(Q.begin(), Q.end());
      Face(S, Q);
    }
}

void CreaseAll(TMavaSubdivisionSurface& S) {
  for (int i = 0; i < S.NumberOfControlEdges(); ++i) S.GetControlEdge(i)->SetCrease(true);
}

// Makes the control points at the given places corner points. A point where
// only two creases or open edges meet is a crease point, and the surface
// rounds it off; on a half hull that is where the centre line meets the deck,
// keel or an end, although the whole hull is sharp there.
void Corners(TMavaSubdivisionSurface& S, const std::vector<T3DCoordinate>& Places) {
  for (const T3DCoordinate& C : Places)
    for (int i = 0; i < S.NumberOfControlPoints(); ++i) {
      TMavaSubdivisionControlPoint* P = S.GetControlPoint(i);
      const T3DCoordinate Q = P->GetCoordinate();
      if (std::abs(Q.X - C.X) < 1e-9 && std::abs(Q.Y - C.Y) < 1e-9 && std::abs(Q.Z - C.Z) < 1e-9)
        P->VertexType = SvCorner;
    }
  S.SetBuild(false);
}

}  // namespace

double WigleyHalfBreadth(double X, double Z) {
  const double Xi = (X - WigleyL / 2) / WigleyL;             // -1/2 .. 1/2
  const double Zeta = std::max(0.0, (WigleyT - Z) / WigleyT);  // 1 at the keel, 0 at and above the waterline
  return WigleyB / 2 * (1 - 4 * Xi * Xi) * (1 - Zeta * Zeta);
}

void BuildBoxBarge(TTavren& M) {
  const double L = 30.0, B = 8.0, D = 3.0, T = 2.0;
  Particulars(M, "Box barge", L, B, T);
  NameLayer(M, "Hull");
  TMavaSubdivisionSurface& S = *M.Surface;
  const double H = B / 2;
  const std::vector<double> Xs = {0, 10, 20, 30};
  // Bottom, side (three panels each along the length), transom and bow.
  std::vector<std::vector<T3DCoordinate>> Bottom, Side;
  for (double X : Xs) {
    Bottom.push_back({{X, 0, 0}, {X, H, 0}});
    Side.push_back({{X, H, 0}, {X, H, D}});
  }
  // Corner order so that every face's normal points out of the hull, as the
  // ends' already do: the underwater colour of an opaque hull is drawn on
  // the outside only.
  AddGridFaces(S, Bottom, true);
  AddGridFaces(S, Side, true);
  Face(S, {{0, 0, 0}, {0, 0, D}, {0, H, D}, {0, H, 0}});
  Face(S, {{L, 0, 0}, {L, H, 0}, {L, H, D}, {L, 0, D}});
  CreaseAll(S);
  Corners(S, {{0, 0, 0}, {0, H, 0}, {0, H, D}, {0, 0, D}, {L, 0, 0}, {L, H, 0}, {L, H, D}, {L, 0, D}});
  M.SetPrecision(FpMedium);
}

void BuildWigleyHull(TTavren& M) {
  Particulars(M, "Wigley hull", WigleyL, WigleyB, WigleyT);
  NameLayer(M, "Hull");
  TMavaSubdivisionSurface& S = *M.Surface;
  const int Nx = 10;
  // Eight rows below the waterline: the limit surface lies inside its net,
  // and a dense net keeps it close to the formula.
  std::vector<double> Zs;
  for (int k = 0; k <= 8; ++k) Zs.push_back(WigleyT * k / 8);
  Zs.push_back(WigleyD);
  std::vector<std::vector<T3DCoordinate>> Rows;
  for (int i = 0; i <= Nx; ++i) {
    const double X = WigleyL * i / Nx;
    std::vector<T3DCoordinate> Row;
    for (double Z : Zs) Row.push_back({X, WigleyHalfBreadth(X, Z), Z});
    Rows.push_back(Row);
  }
  AddGridFaces(S, Rows, true);
  // The profile's corners: keel and deck at the stern and the stem.
  Corners(S, {{0, 0, 0}, {0, 0, WigleyD}, {WigleyL, 0, 0}, {WigleyL, 0, WigleyD}});
  M.SetPrecision(FpMedium);
}

void BuildHardChineWorkboat(TTavren& M) {
  const double L = 12.0, B = 4.0, T = 0.7;
  Particulars(M, "Hard-chine workboat", L, B, T);
  NameLayer(M, "Hull");
  TMavaSubdivisionSurface& S = *M.Surface;
  // Stations from the transom (x 0) to the stem (x 12): keel height, chine
  // half-breadth and height, sheer half-breadth and height.
  struct TStation {
    double X, Keel, ChineY, ChineZ, SheerY, SheerZ;
  };
  const std::vector<TStation> Stations = {
      {0.0, 0.10, 1.60, 0.45, 1.85, 1.60}, {3.0, 0.05, 1.70, 0.45, 1.95, 1.65},
      {6.0, 0.00, 1.65, 0.50, 2.00, 1.75}, {8.5, 0.10, 1.30, 0.70, 1.80, 1.90},
      {10.5, 0.45, 0.70, 1.00, 1.30, 2.05}, {12.0, 1.20, 0.02, 1.40, 0.02, 2.20},
  };
  std::vector<std::vector<T3DCoordinate>> Bottom, Side;
  for (const TStation& St : Stations) {
    Bottom.push_back({{St.X, 0, St.Keel}, {St.X, St.ChineY, St.ChineZ}});
    Side.push_back({{St.X, St.ChineY, St.ChineZ}, {St.X, St.SheerY, St.SheerZ}});
  }
  AddGridFaces(S, Bottom, true);
  AddGridFaces(S, Side, true);
  const TStation& A = Stations.front();
  Face(S, {{A.X, 0, A.Keel}, {A.X, 0, A.SheerZ}, {A.X, A.SheerY, A.SheerZ}, {A.X, A.ChineY, A.ChineZ}});
  // The chine, the transom's edges and the stem are creases; the rest stays smooth.
  for (int i = 0; i < S.NumberOfControlEdges(); ++i) {
    TMavaSubdivisionControlEdge* E = S.GetControlEdge(i);
    const T3DCoordinate P = E->StartPoint->GetCoordinate(), Q = E->EndPoint->GetCoordinate();
    auto OnChine = [&](const T3DCoordinate& C) {
      for (const TStation& St : Stations)
        if (std::abs(C.X - St.X) < 1e-9 && std::abs(C.Y - St.ChineY) < 1e-9 && std::abs(C.Z - St.ChineZ) < 1e-9)
          return true;
      return false;
    };
    const bool Chine = OnChine(P) && OnChine(Q);
    const bool Transom = std::abs(P.X) < 1e-9 && std::abs(Q.X) < 1e-9;
    const bool Stem = std::abs(P.X - L) < 1e-9 && std::abs(Q.X - L) < 1e-9;
    if (Chine || Transom || Stem) E->SetCrease(true);
  }
  // The transom's top at the centre line, the stem head and the forefoot are sharp.
  const TStation& F = Stations.back();
  Corners(S, {{A.X, 0, A.SheerZ}, {F.X, F.SheerY, F.SheerZ}, {F.X, 0, F.Keel}});
  M.SetPrecision(FpMedium);
}
