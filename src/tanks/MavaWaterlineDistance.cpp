#include "tanks/MavaWaterlineDistance.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "geometry/MavaPolyMesh.h"
#include "tanks/MavaTanklist.h"

namespace {

T3DCoordinate Sub(const T3DCoordinate& A, const T3DCoordinate& B) { return {A.X - B.X, A.Y - B.Y, A.Z - B.Z}; }
T3DCoordinate Cross(const T3DCoordinate& A, const T3DCoordinate& B) {
  return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
}
double Dot(const T3DCoordinate& A, const T3DCoordinate& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }
double Length(const T3DCoordinate& A) { return std::sqrt(Dot(A, A)); }

// Normals that agree to about a millionth share a grid.
std::uint64_t NormalKey(const T3DCoordinate& N) {
  auto q = [](double c) { return static_cast<std::uint64_t>(std::llround(c * 1e6) + 2000000) & 0x1FFFFF; };
  return (q(N.X) << 42) | (q(N.Y) << 21) | q(N.Z);
}

}  // namespace

TMavaWaterlineFaces::TMavaWaterlineFaces(const TMavaPolyMesh& Waterline) {
  std::unordered_map<std::uint64_t, std::int32_t> GridOf;
  std::vector<std::vector<std::int32_t>> Members;
  for (TMavaPolyMeshFace* f : Waterline.Faces) {
    const int n = f->NumberOfPoints();
    if (n < 3) continue;
    const T3DCoordinate N = f->CalculateNormal();
    if (!(Length(N) > 0.5)) continue;  // no plane (degenerate or not a number)
    TFace Face;
    Face.First = f->GetPoint(0)->Coordinate;
    Face.Normal = N;
    Face.PointStart = static_cast<std::int32_t>(FPoints.size());
    Face.PointCount = n;
    for (int i = 0; i < n; ++i) FPoints.push_back(f->GetPoint(i)->Coordinate);
    const auto [It, Added] = GridOf.try_emplace(NormalKey(N), static_cast<std::int32_t>(FGrids.size()));
    if (Added) {
      TGrid G;
      G.Normal = N;
      // Two directions in the plane, from the axis least along the normal.
      const double ax = std::abs(N.X), ay = std::abs(N.Y), az = std::abs(N.Z);
      const T3DCoordinate Axis = ax <= ay && ax <= az ? T3DCoordinate{1, 0, 0}
                                 : ay <= az          ? T3DCoordinate{0, 1, 0}
                                                     : T3DCoordinate{0, 0, 1};
      G.U = Cross(Axis, N);
      const double l = Length(G.U);
      G.U = {G.U.X / l, G.U.Y / l, G.U.Z / l};
      G.V = Cross(N, G.U);
      FGrids.push_back(G);
      Members.emplace_back();
    }
    Members[static_cast<std::size_t>(It->second)].push_back(static_cast<std::int32_t>(FFaces.size()));
    FFaces.push_back(Face);
  }
  for (std::size_t g = 0; g < FGrids.size(); ++g) {
    TGrid& G = FGrids[g];
    const std::vector<std::int32_t>& List = Members[g];
    // The faces' boxes in the plane's coordinates, and the sphere about them.
    std::vector<double> Box(List.size() * 4);
    G.MinU = G.MinV = 1e300;
    G.MaxU = G.MaxV = -1e300;
    T3DCoordinate Low{1e300, 1e300, 1e300}, High{-1e300, -1e300, -1e300};
    for (std::size_t k = 0; k < List.size(); ++k) {
      const TFace& F = FFaces[static_cast<std::size_t>(List[k])];
      double u0 = 1e300, v0 = 1e300, u1 = -1e300, v1 = -1e300;
      for (std::int32_t i = 0; i < F.PointCount; ++i) {
        const T3DCoordinate& P = FPoints[static_cast<std::size_t>(F.PointStart + i)];
        const double u = Dot(P, G.U), v = Dot(P, G.V);
        u0 = std::min(u0, u), u1 = std::max(u1, u), v0 = std::min(v0, v), v1 = std::max(v1, v);
        Low = {std::min(Low.X, P.X), std::min(Low.Y, P.Y), std::min(Low.Z, P.Z)};
        High = {std::max(High.X, P.X), std::max(High.Y, P.Y), std::max(High.Z, P.Z)};
      }
      Box[4 * k] = u0, Box[4 * k + 1] = v0, Box[4 * k + 2] = u1, Box[4 * k + 3] = v1;
      G.MinU = std::min(G.MinU, u0), G.MinV = std::min(G.MinV, v0);
      G.MaxU = std::max(G.MaxU, u1), G.MaxV = std::max(G.MaxV, v1);
      G.Deviation = std::max(G.Deviation, Length(Sub(F.Normal, G.Normal)));
    }
    G.Centre = {(Low.X + High.X) / 2, (Low.Y + High.Y) / 2, (Low.Z + High.Z) / 2};
    G.Radius = Length(Sub(High, Low)) / 2;
    // About one face per cell, square cells over the faces' extent.
    const double W = G.MaxU - G.MinU, H = G.MaxV - G.MinV;
    const double Faces = static_cast<double>(std::max<std::size_t>(List.size(), 1));
    const double Cell = W > 0 && H > 0 ? std::sqrt(W * H / Faces) : std::max(W, H) / Faces;
    auto Count = [&](double Extent) {
      if (!(Cell > 0) || !(Extent > 0)) return 1;
      return static_cast<int>(std::clamp(std::ceil(Extent / Cell), 1.0, 4096.0));
    };
    G.CountU = Count(W);
    G.CountV = Count(H);
    G.CellU = W > 0 ? W / G.CountU : 1.0;
    G.CellV = H > 0 ? H / G.CountV : 1.0;
    auto CellRange = [&](double Lo, double Hi, double Min, double Size, int Cells, int& From, int& To) {
      From = std::clamp(static_cast<int>(std::floor((Lo - Min) / Size)), 0, Cells - 1);
      To = std::clamp(static_cast<int>(std::floor((Hi - Min) / Size)), 0, Cells - 1);
    };
    // Two passes: counts, then the faces in cell order.
    const std::size_t Cells = static_cast<std::size_t>(G.CountU) * static_cast<std::size_t>(G.CountV);
    G.CellStart.assign(Cells + 1, 0);
    for (int Pass = 0; Pass < 2; ++Pass) {
      std::vector<std::int32_t> Fill;
      if (Pass == 1) {
        for (std::size_t c = 0; c < Cells; ++c) G.CellStart[c + 1] += G.CellStart[c];
        G.Faces.resize(static_cast<std::size_t>(G.CellStart[Cells]));
        Fill.assign(G.CellStart.begin(), G.CellStart.end() - 1);
      }
      for (std::size_t k = 0; k < List.size(); ++k) {
        int u0, u1, v0, v1;
        CellRange(Box[4 * k], Box[4 * k + 2], G.MinU, G.CellU, G.CountU, u0, u1);
        CellRange(Box[4 * k + 1], Box[4 * k + 3], G.MinV, G.CellV, G.CountV, v0, v1);
        for (int v = v0; v <= v1; ++v)
          for (int u = u0; u <= u1; ++u) {
            const std::size_t c = static_cast<std::size_t>(v) * static_cast<std::size_t>(G.CountU) + u;
            if (Pass == 0)
              ++G.CellStart[c + 1];
            else
              G.Faces[static_cast<std::size_t>(Fill[c]++)] = List[k];
          }
      }
    }
  }
}

bool TMavaWaterlineFaces::Holds(const TFace& F, const T3DCoordinate& P, double& Distance) const {
  const T3DCoordinate& N = F.Normal;
  const double d = Dot(Sub(P, F.First), N);
  const T3DCoordinate Q{P.X - d * N.X, P.Y - d * N.Y, P.Z - d * N.Z};
  const T3DCoordinate* Pts = FPoints.data() + F.PointStart;
  const T3DCoordinate& A = Pts[0];
  for (std::int32_t i = 1; i + 1 < F.PointCount; ++i) {
    const T3DCoordinate& B = Pts[i];
    const T3DCoordinate& C = Pts[i + 1];
    const double c1 = Dot(Cross(Sub(B, A), Sub(Q, A)), N);
    const double c2 = Dot(Cross(Sub(C, B), Sub(Q, B)), N);
    const double c3 = Dot(Cross(Sub(A, C), Sub(Q, C)), N);
    // On an edge counts as inside.
    const T3DCoordinate AB = Sub(B, A), AC = Sub(C, A);
    const double e = 1e-12 * (Dot(AB, AB) + Dot(AC, AC));
    if ((c1 >= -e && c2 >= -e && c3 >= -e) || (c1 <= e && c2 <= e && c3 <= e)) {
      Distance = d;
      return true;
    }
  }
  return false;
}

double TMavaWaterlineFaces::MinimumDistance(const T3DCoordinate& P, double Current) const {
  for (const TGrid& G : FGrids) {
    // Faces whose normal differs a little from the grid's see the point a
    // little aside: widen the search by the most that can be.
    const double Reach = (Length(Sub(P, G.Centre)) + G.Radius) * G.Deviation + 1e-9 * (1.0 + G.Radius);
    const double u = Dot(P, G.U), v = Dot(P, G.V);
    if (u + Reach < G.MinU || u - Reach > G.MaxU || v + Reach < G.MinV || v - Reach > G.MaxV) continue;
    auto Range = [](double Lo, double Hi, double Min, double Size, int Cells, int& From, int& To) {
      From = std::clamp(static_cast<int>(std::floor((Lo - Min) / Size)), 0, Cells - 1);
      To = std::clamp(static_cast<int>(std::floor((Hi - Min) / Size)), 0, Cells - 1);
    };
    int u0, u1, v0, v1;
    Range(u - Reach, u + Reach, G.MinU, G.CellU, G.CountU, u0, u1);
    Range(v - Reach, v + Reach, G.MinV, G.CellV, G.CountV, v0, v1);
    for (int cv = v0; cv <= v1; ++cv)
      for (int cu = u0; cu <= u1; ++cu) {
        const std::size_t c = static_cast<std::size_t>(cv) * static_cast<std::size_t>(G.CountU) + cu;
        for (std::int32_t k = G.CellStart[c]; k < G.CellStart[c + 1]; ++k) {
          double d = 0.0;
          if (Holds(FFaces[static_cast<std::size_t>(G.Faces[static_cast<std::size_t>(k)])], P, d) && d < Current)
            Current = d;
        }
      }
  }
  return Current;
}

double TankDistanceBelowWaterline(TMavaTank& Tank, const TMavaWaterlineFaces& Faces) {
  double Result = 0.0;
  for (TMavaTankCompartment* c : Tank.Compartments()) {
    if (!c->Built()) c->Rebuild();
    if (!c->Mesh) continue;
    for (TMavaPolyMeshPoint* p : c->Mesh->Points) Result = Faces.MinimumDistance(p->Coordinate, Result);
    for (TMavaPolyMeshFace* f : c->Mesh->Faces) Result = Faces.MinimumDistance(f->GetCentre(), Result);
  }
  return Result;
}
