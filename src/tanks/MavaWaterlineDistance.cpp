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

// The cell of a plane coordinate X cells from the grid's low end: floor and
// clamp to 0..Cells-1 without a call of floor (truncation is floor for
// what is not negative; anything below 0, and a NaN, is cell 0).
int CellOf(double X, int Cells) {
  if (!(X >= 0)) return 0;
  if (X >= Cells) return Cells - 1;
  return static_cast<int>(X);
}

// A face as its grid files it: its index and its box in the grid's plane
// coordinates, side by side, so that filing walks one small array instead
// of the faces' records.
struct TMember {
  std::int32_t Face;
  double Box[4];
};

}  // namespace

TMavaWaterlineFaces::TMavaWaterlineFaces(const TMavaPolyMesh& Waterline) {
  std::unordered_map<std::uint64_t, std::int32_t> GridOf;
  std::vector<std::vector<TMember>> Members;
  const std::size_t FaceCount = static_cast<std::size_t>(Waterline.Faces.Count());
  // Room for every face and corner at once; what degenerate faces leave
  // unused is cut off at the end.
  std::size_t CornerCount = 0;
  for (TMavaPolyMeshFace* f : Waterline.Faces) CornerCount += static_cast<std::size_t>(f->NumberOfPoints());
  // Faces are appended (not made and then overwritten); the corners' plane
  // coordinates are written into room made once.
  FFaces.reserve(FaceCount);
  FUV.resize(2 * CornerCount);
  std::size_t UsedUV = 0;
  std::vector<T3DCoordinate> Corners;
  std::int32_t Last = -1;
  for (TMavaPolyMeshFace* f : Waterline.Faces) {
    const int n = f->NumberOfPoints();
    if (n < 3) continue;
    Corners.resize(static_cast<std::size_t>(n));
    // Newell's normal of the corner loop: the plane of a planar face.
    T3DCoordinate N{0, 0, 0};
    for (int i = 0; i < n; ++i) Corners[static_cast<std::size_t>(i)] = f->GetPoint(i)->Coordinate;
    for (int i = 0; i < n; ++i) {
      const T3DCoordinate& A = Corners[static_cast<std::size_t>(i)];
      const T3DCoordinate& B = Corners[static_cast<std::size_t>(i + 1 < n ? i + 1 : 0)];
      N.X += (A.Y - B.Y) * (A.Z + B.Z);
      N.Y += (A.Z - B.Z) * (A.X + B.X);
      N.Z += (A.X - B.X) * (A.Y + B.Y);
    }
    const double ll = Dot(N, N);
    if (!(ll > 0) || !std::isfinite(ll)) continue;  // no plane (degenerate or not a number)
    TFace& Face = FFaces.emplace_back();
    Face.First = Corners[0];
    Face.PointCount = n;
    // A planar waterline keeps one grid: the last one is tried first, by
    // the angle between the normals (no root needed).
    std::int32_t g = -1;
    bool Same = false;
    if (Last >= 0) {
      const T3DCoordinate& M = FGrids[static_cast<std::size_t>(Last)].Normal;
      const T3DCoordinate C = Cross(N, M);
      Same = Dot(C, C) < 1e-18 * ll && Dot(N, M) > 0;
    }
    if (Same) {
      g = Last;
      Face.Normal = FGrids[static_cast<std::size_t>(g)].Normal;
    } else {
      const double l = std::sqrt(ll);
      Face.Normal = {N.X / l, N.Y / l, N.Z / l};
      const auto [It, Added] = GridOf.try_emplace(NormalKey(Face.Normal), static_cast<std::int32_t>(FGrids.size()));
      if (Added) {
        TGrid G;
        G.Normal = Face.Normal;
        // Two directions in the plane: along the face's first edge, so that
        // the cells of a regular waterline line up with its faces and a
        // point's cell holds about one face (cells askew to the faces hold
        // parts of up to four); from the axis least along the normal when
        // that edge has no length in the plane.
        const T3DCoordinate& M = Face.Normal;
        const T3DCoordinate E = Sub(Corners[1], Corners[0]);
        const double along = Dot(E, M);
        G.U = {E.X - along * M.X, E.Y - along * M.Y, E.Z - along * M.Z};
        double lu = Length(G.U);
        if (!(lu > 1e-9 * Length(E)) || !std::isfinite(lu)) {
          const double ax = std::abs(M.X), ay = std::abs(M.Y), az = std::abs(M.Z);
          const T3DCoordinate Axis = ax <= ay && ax <= az ? T3DCoordinate{1, 0, 0}
                                     : ay <= az          ? T3DCoordinate{0, 1, 0}
                                                         : T3DCoordinate{0, 0, 1};
          G.U = Cross(Axis, M);
          lu = Length(G.U);
        }
        G.U = {G.U.X / lu, G.U.Y / lu, G.U.Z / lu};
        G.V = Cross(M, G.U);
        G.MinU = G.MinV = 1e300;
        G.MaxU = G.MaxV = -1e300;
        FGrids.push_back(G);
        Members.emplace_back();
        if (Members.size() == 1) Members.back().reserve(FaceCount);
      }
      g = It->second;
    }
    Last = g;
    TGrid& G = FGrids[static_cast<std::size_t>(g)];
    const double Deviation = Same ? 0.0 : Length(Sub(Face.Normal, G.Normal));
    Face.InPlane = Deviation < 1e-9;
    // Only faces tested along a normal of their own see a point aside.
    if (!Face.InPlane) G.Deviation = std::max(G.Deviation, Deviation);
    Face.PointStart = static_cast<std::int32_t>(Face.InPlane ? UsedUV / 2 : FPoints.size());
    double u0 = 1e300, v0 = 1e300, u1 = -1e300, v1 = -1e300;
    const T3DCoordinate GU = G.U, GV = G.V;
    double* UV = FUV.data() + UsedUV;
    const bool InPlane = Face.InPlane;
    for (int i = 0; i < n; ++i) {
      const T3DCoordinate& P = Corners[static_cast<std::size_t>(i)];
      const double u = Dot(P, GU), v = Dot(P, GV);
      if (InPlane) {
        UV[2 * i] = u;
        UV[2 * i + 1] = v;
      } else {
        FPoints.push_back(P);
        G.Low = {std::min(G.Low.X, P.X), std::min(G.Low.Y, P.Y), std::min(G.Low.Z, P.Z)};
        G.High = {std::max(G.High.X, P.X), std::max(G.High.Y, P.Y), std::max(G.High.Z, P.Z)};
      }
      u0 = std::min(u0, u), u1 = std::max(u1, u), v0 = std::min(v0, v), v1 = std::max(v1, v);
    }
    if (InPlane) UsedUV += 2 * static_cast<std::size_t>(n);
    // The grid's extent grows with each face (min and max do not depend on
    // the order), so no later pass over the faces is needed for it.
    G.MinU = std::min(G.MinU, u0), G.MinV = std::min(G.MinV, v0);
    G.MaxU = std::max(G.MaxU, u1), G.MaxV = std::max(G.MaxV, v1);
    Members[static_cast<std::size_t>(g)].push_back({static_cast<std::int32_t>(FFaces.size() - 1), {u0, v0, u1, v1}});
    G.SumU += u1 - u0, G.SumV += v1 - v0;
  }
  FUV.resize(UsedUV);
  for (std::size_t g = 0; g < FGrids.size(); ++g) {
    TGrid& G = FGrids[g];
    const std::vector<TMember>& List = Members[g];
    // The sphere about the faces that see points aside (none for a plane).
    if (G.Deviation > 0) {
      G.Centre = {(G.Low.X + G.High.X) / 2, (G.Low.Y + G.High.Y) / 2, (G.Low.Z + G.High.Z) / 2};
      G.Radius = Length(Sub(G.High, G.Low)) / 2;
    }
    const double Extent = std::max(G.MaxU - G.MinU, G.MaxV - G.MinV);
    // Cells as large as the faces are on average along each direction: a
    // regular waterline then has about one face per cell and each point
    // tests about one face (cells smaller than the faces would make most
    // faces straddle two cells and most points test two). Faces spread so
    // thinly that this would make many more cells than faces take square
    // cells of about one face each instead.
    const double W = G.MaxU - G.MinU, H = G.MaxV - G.MinV;
    const double Faces = static_cast<double>(std::max<std::size_t>(List.size(), 1));
    const double SumU = G.SumU, SumV = G.SumV;
    auto Along = [](double Extent, double Mean) {
      if (!(Mean > 0) || !(Extent > 0)) return 1;
      return static_cast<int>(std::clamp(std::floor(Extent / Mean + 1e-6), 1.0, 4096.0));
    };
    G.CountU = Along(W, SumU / Faces);
    G.CountV = Along(H, SumV / Faces);
    if (static_cast<double>(G.CountU) * G.CountV > 2 * Faces + 16) {
      const double Cell = W > 0 && H > 0 ? std::sqrt(W * H / Faces) : std::max(W, H) / Faces;
      auto Count = [&](double Extent) {
        if (!(Cell > 0) || !(Extent > 0)) return 1;
        return static_cast<int>(std::clamp(std::ceil(Extent / Cell), 1.0, 4096.0));
      };
      G.CountU = Count(W);
      G.CountV = Count(H);
    }
    // Cells per unit of length: a product per look-up instead of a quotient.
    G.CellsPerU = W > 0 ? G.CountU / W : 1.0;
    G.CellsPerV = H > 0 ? G.CountV / H : 1.0;
    auto CellRange = [&](double Lo, double Hi, double Min, double PerUnit, int Cells, int& From, int& To) {
      From = CellOf((Lo - Min) * PerUnit, Cells);
      To = CellOf((Hi - Min) * PerUnit, Cells);
    };
    // Two passes: counts, then the faces in cell order. A face's box is
    // shrunk by a trace, so that faces meeting on a cell line stay in their
    // own cells; the query widens by more than that.
    G.Pad = 1e-9 * (1.0 + Extent);
    const double Trace = G.Pad / 10;
    const std::size_t Cells = static_cast<std::size_t>(G.CountU) * static_cast<std::size_t>(G.CountV);
    G.CellStart.assign(Cells + 1, 0);
    std::vector<std::int32_t> Fill;
    std::vector<std::int32_t> Ranges(4 * List.size());
    for (std::size_t k = 0; k < List.size(); ++k) {
      const double* B = List[k].Box;
      std::int32_t* R = &Ranges[4 * k];
      CellRange(B[0] + Trace, B[2] - Trace, G.MinU, G.CellsPerU, G.CountU, R[0], R[1]);
      CellRange(B[1] + Trace, B[3] - Trace, G.MinV, G.CellsPerV, G.CountV, R[2], R[3]);
    }
    for (int Pass = 0; Pass < 2; ++Pass) {
      if (Pass == 1) {
        for (std::size_t c = 0; c < Cells; ++c) G.CellStart[c + 1] += G.CellStart[c];
        G.Faces.resize(static_cast<std::size_t>(G.CellStart[Cells]));
        Fill.assign(G.CellStart.begin(), G.CellStart.end() - 1);
      }
      for (std::size_t kk = 0; kk < List.size(); ++kk) {
        const std::int32_t k = List[kk].Face;
        const std::int32_t* R = &Ranges[4 * kk];
        const int u0 = R[0], u1 = R[1], v0 = R[2], v1 = R[3];
        for (int v = v0; v <= v1; ++v)
          for (int u = u0; u <= u1; ++u) {
            const std::size_t c = static_cast<std::size_t>(v) * static_cast<std::size_t>(G.CountU) + u;
            if (Pass == 0)
              ++G.CellStart[c + 1];
            else
              G.Faces[static_cast<std::size_t>(Fill[c]++)] = k;
          }
      }
    }
  }
}

bool TMavaWaterlineFaces::Holds(const TFace& F, const T3DCoordinate& P, double U, double V, double& Distance) const {
  const T3DCoordinate& N = F.Normal;
  if (F.InPlane) {
    // The projection's plane coordinates are the point's own.
    const double* UV = FUV.data() + 2 * static_cast<std::size_t>(F.PointStart);
    const double au = UV[0], av = UV[1];
    for (std::int32_t i = 1; i + 1 < F.PointCount; ++i) {
      const double bu = UV[2 * i], bv = UV[2 * i + 1], cu = UV[2 * i + 2], cv = UV[2 * i + 3];
      const double c1 = (bu - au) * (V - av) - (bv - av) * (U - au);
      const double c2 = (cu - bu) * (V - bv) - (cv - bv) * (U - bu);
      const double c3 = (au - cu) * (V - cv) - (av - cv) * (U - cu);
      // On an edge counts as inside.
      const double e = 1e-12 * ((bu - au) * (bu - au) + (bv - av) * (bv - av) + (cu - au) * (cu - au) +
                                (cv - av) * (cv - av));
      if ((c1 >= -e && c2 >= -e && c3 >= -e) || (c1 <= e && c2 <= e && c3 <= e)) {
        // The distance only of a face that holds the point.
        Distance = Dot(Sub(P, F.First), N);
        return true;
      }
    }
    return false;
  }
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
    const double u = Dot(P, G.U), v = Dot(P, G.V);
    // Faces whose normal differs a little from the grid's see the point a
    // little aside: widen the search by the most that can be.
    double Reach = G.Pad;
    if (G.Deviation > 0) Reach += (Length(Sub(P, G.Centre)) + G.Radius) * G.Deviation;
    if (u + Reach < G.MinU || u - Reach > G.MaxU || v + Reach < G.MinV || v - Reach > G.MaxV) continue;
    auto Range = [](double Lo, double Hi, double Min, double PerUnit, int Cells, int& From, int& To) {
      From = CellOf((Lo - Min) * PerUnit, Cells);
      To = CellOf((Hi - Min) * PerUnit, Cells);
    };
    int u0, u1, v0, v1;
    Range(u - Reach, u + Reach, G.MinU, G.CellsPerU, G.CountU, u0, u1);
    Range(v - Reach, v + Reach, G.MinV, G.CellsPerV, G.CountV, v0, v1);
    for (int cv = v0; cv <= v1; ++cv)
      for (int cu = u0; cu <= u1; ++cu) {
        const std::size_t c = static_cast<std::size_t>(cv) * static_cast<std::size_t>(G.CountU) + cu;
        for (std::int32_t k = G.CellStart[c]; k < G.CellStart[c + 1]; ++k) {
          double d = 0.0;
          if (Holds(FFaces[static_cast<std::size_t>(G.Faces[static_cast<std::size_t>(k)])], P, u, v, d) &&
              d < Current)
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
