// Union, difference and intersection of closed polygon meshes through BSP
// trees: every face of one mesh is pushed through the tree of the other, split
// where it spans a node plane, and its pieces are kept or dropped by the side
// of the other body on which they end.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "geometry/MavaBSPTree.h"
#include "geometry/MavaPolyMesh.h"

namespace {

constexpr double Epsilon = 1e-5;     // side of a point against a node plane
constexpr double WeldDistance = 1e-6;  // pieces' corners closer than this are one point

}  // namespace

// The pieces kept from both meshes, as corner coordinates with the flag and
// normal of the face they came from.
struct TMavaBooleanPieces {
  struct TPiece {
    TMavaCoordinateArray Points;
    std::uint8_t Flag;
    T3DCoordinate Normal;
  };
  std::vector<TPiece> Pieces;
};

namespace {

// Corners closer than the weld distance become one point: a small hash grid
// that hands out indexes in first-seen order.
class TWeldGrid {
public:
  explicit TWeldGrid(double Distance) : FDistance(Distance), FCell(Distance * 4.0) {}
  int Find(const T3DCoordinate& P) {
    const std::int64_t x0 = Cell(P.X - FDistance), x1 = Cell(P.X + FDistance);
    const std::int64_t y0 = Cell(P.Y - FDistance), y1 = Cell(P.Y + FDistance);
    const std::int64_t z0 = Cell(P.Z - FDistance), z1 = Cell(P.Z + FDistance);
    int best = -1;
    for (std::int64_t x = x0; x <= x1; ++x)
      for (std::int64_t y = y0; y <= y1; ++y)
        for (std::int64_t z = z0; z <= z1; ++z) {
          auto it = FCells.find(Key(x, y, z));
          if (it == FCells.end()) continue;
          for (int i : it->second)
            if ((best < 0 || i < best) && Distance3D(Points[i], P) < FDistance) best = i;
        }
    if (best >= 0) return best;
    Points.push_back(P);
    const int index = static_cast<int>(Points.size()) - 1;
    FCells[Key(Cell(P.X), Cell(P.Y), Cell(P.Z))].push_back(index);
    return index;
  }
  std::vector<T3DCoordinate> Points;

private:
  double FDistance, FCell;
  std::unordered_map<std::uint64_t, std::vector<int>> FCells;
  std::int64_t Cell(double V) const {
    double c = std::floor(V / FCell);
    c = std::clamp(c, -4e18, 4e18);
    return static_cast<std::int64_t>(c);
  }
  static std::uint64_t Key(std::int64_t X, std::int64_t Y, std::int64_t Z) {
    std::uint64_t h = static_cast<std::uint64_t>(X) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(Y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= static_cast<std::uint64_t>(Z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return h;
  }
};

std::uint64_t EdgeKey(int A, int B) {
  if (A > B) std::swap(A, B);
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(A)) << 32) | static_cast<std::uint32_t>(B);
}

// Splits a ring at a corner it visits twice (after welding), so that every
// ring is simple; rings of fewer than three corners are dropped.
void SimpleRings(std::vector<int> Ring, std::vector<std::vector<int>>& Out) {
  std::vector<std::vector<int>> stack{std::move(Ring)};
  while (!stack.empty()) {
    std::vector<int> ring = std::move(stack.back());
    stack.pop_back();
    // Consecutive repeats (also last to first) go first.
    std::vector<int> r;
    for (int v : ring)
      if (r.empty() || r.back() != v) r.push_back(v);
    while (r.size() > 1 && r.front() == r.back()) r.pop_back();
    bool split = false;
    for (std::size_t i = 0; i < r.size() && !split; ++i)
      for (std::size_t j = i + 1; j < r.size(); ++j)
        if (r[i] == r[j]) {
          stack.emplace_back(r.begin() + static_cast<std::ptrdiff_t>(i), r.begin() + static_cast<std::ptrdiff_t>(j));
          std::vector<int> rest(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(i));
          rest.insert(rest.end(), r.begin() + static_cast<std::ptrdiff_t>(j), r.end());
          stack.push_back(std::move(rest));
          split = true;
          break;
        }
    if (!split && r.size() >= 3) Out.push_back(std::move(r));
  }
}

}  // namespace

std::unique_ptr<TMavaBSPRootNode> TMavaPolyMesh::BuildBSPTree() {
  if (!Build) Rebuild();
  std::unique_ptr<TMavaBSPRootNode> root;
  TMavaCoordinateArray points;
  for (TMavaPolyMeshFace* face : Faces) {
    points.clear();
    for (const TMavaPolyMeshPoint* p : face->Points) points.push_back(p->Coordinate);
    if (points.empty()) continue;
    T3DCoordinate normal = face->Normal();
    if (VectorLength(normal) < 0.1) {
      normal = T3DCoordinate{};
      for (const TMavaPolyMeshPoint* p : face->Points) AddCoordinate(normal, p->VertexNormal());
      NormalizeVector(normal);
      face->SetCachedNormal(normal);
    }
    if (!(VectorLength(normal) > 0.5)) continue;
    if (!root)
      root = std::make_unique<TMavaBSPRootNode>(PlaneFromPointAndNormal(points[0], normal));
    else
      root->AddPolygon(points, static_cast<int>(points.size()), normal);
  }
  return root;
}

void TMavaPolyMesh::ClipMeshByTree(const TMavaBSPRootNode& Tree, int RetainSide, int CoplanarRule, int OppositeRule,
                                   bool Reverse, TMavaBooleanPieces& Pieces) {
  struct TWork {
    TMavaCoordinateArray Points;
    const TMavaBSPNode* Node;
  };
  std::vector<TWork> stack;
  TMavaCoordinateArray back, front;
  for (const TMavaPolyMeshFace* face : Faces) {
    const T3DCoordinate faceNormal = face->CachedNormal();
    auto retain = [&](TMavaCoordinateArray& P) {
      TMavaBooleanPieces::TPiece piece{P, face->Flag, faceNormal};
      if (piece.Flag != 0) piece.Flag |= 1;
      if (Reverse) {
        // The piece bounds the difference from the other side: turned, so
        // that its normal points out of the remaining material.
        std::reverse(piece.Points.begin() + 1, piece.Points.end());
        FlipFaceNormal(piece.Normal);
      }
      Pieces.Pieces.push_back(std::move(piece));
    };
    stack.clear();
    TWork first{{}, &Tree};
    for (const TMavaPolyMeshPoint* p : face->Points) first.Points.push_back(p->Coordinate);
    if (first.Points.size() < 3) continue;
    stack.push_back(std::move(first));
    while (!stack.empty()) {
      TWork w = std::move(stack.back());
      stack.pop_back();
      const TMavaBSPNode* node = w.Node;
      TMavaCoordinateArray p = std::move(w.Points);
      while (node) {
        double lo = 1e9, hi = -1e9;
        for (const T3DCoordinate& c : p) {
          const double v = DistanceToPlane(c, node->Plane);
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
        int side;  // 1 back, 2 front, 3 spanning, 0 dropped
        if (hi < -Epsilon || (hi < Epsilon && lo < -Epsilon)) {
          side = 1;
        } else if (lo > Epsilon || (lo > -Epsilon && hi > Epsilon)) {
          side = 2;
        } else if (lo <= -Epsilon || hi >= Epsilon) {
          side = 3;
        } else {
          const T3DCoordinate n{node->Plane.A, node->Plane.B, node->Plane.C};
          const int rule = DotProduct(faceNormal, n) <= 0.0 ? OppositeRule : CoplanarRule;
          side = rule == 1 ? 2 : rule == 2 ? 1 : 0;
        }
        if (side == 0) break;
        if (side == 1) {
          if (node->Back) {
            node = node->Back.get();
            continue;
          }
          if (RetainSide == 1) retain(p);
          break;
        }
        if (side == 2) {
          if (node->Front) {
            node = node->Front.get();
            continue;
          }
          if (RetainSide == 2) retain(p);
          break;
        }
        SplitPolygonByPlane(p.data(), static_cast<int>(p.size()), node->Plane, back, front);
        if (back.size() >= 3) {
          if (node->Back)
            stack.push_back({back, node->Back.get()});
          else if (RetainSide == 1)
            retain(back);
        }
        if (front.size() < 3) break;
        if (!node->Front) {
          if (RetainSide == 2) retain(front);
          break;
        }
        p = front;
        node = node->Front.get();
      }
    }
  }
}

namespace {

// Makes the faces of Result from the pieces. Corners of different pieces at
// the same place become one point, and a corner of one piece that lies on a
// side of another is inserted into that side, so that pieces which meet
// along a cut share their edges and closed inputs give a closed result.
void BuildFromPieces(TMavaPolyMesh& Result, const TMavaBooleanPieces& Pieces) {
  TWeldGrid weld(WeldDistance);
  struct TRing {
    std::vector<int> Corners;
    std::size_t Piece;
  };
  std::vector<TRing> rings;
  for (std::size_t k = 0; k < Pieces.Pieces.size(); ++k) {
    std::vector<int> corners;
    for (const T3DCoordinate& p : Pieces.Pieces[k].Points) corners.push_back(weld.Find(p));
    std::vector<std::vector<int>> simple;
    SimpleRings(std::move(corners), simple);
    for (auto& r : simple) rings.push_back({std::move(r), k});
  }
  const std::vector<T3DCoordinate>& at = weld.Points;

  // Corners lying on a side that only one ring uses are put into that side.
  for (int pass = 0; pass < 3; ++pass) {
    std::unordered_map<std::uint64_t, int> uses;
    for (const TRing& r : rings)
      for (std::size_t i = 0; i < r.Corners.size(); ++i)
        ++uses[EdgeKey(r.Corners[i], r.Corners[(i + 1) % r.Corners.size()])];
    // Corners at the ends of open sides, in a grid sized by those sides.
    std::vector<int> loose;
    double longest = 0.0;
    for (const TRing& r : rings)
      for (std::size_t i = 0; i < r.Corners.size(); ++i) {
        const int a = r.Corners[i], b = r.Corners[(i + 1) % r.Corners.size()];
        if (uses[EdgeKey(a, b)] != 1) continue;
        loose.push_back(a);
        loose.push_back(b);
        longest = std::max(longest, Distance3D(at[a], at[b]));
      }
    if (loose.empty()) break;
    std::sort(loose.begin(), loose.end());
    loose.erase(std::unique(loose.begin(), loose.end()), loose.end());
    double cell = std::max(longest / 4.0, WeldDistance * 16.0);
    auto cellOf = [&](double V) { return static_cast<std::int64_t>(std::clamp(std::floor(V / cell), -4e18, 4e18)); };
    auto key = [](std::int64_t X, std::int64_t Y, std::int64_t Z) {
      std::uint64_t h = static_cast<std::uint64_t>(X) * 0x9E3779B97F4A7C15ull;
      h ^= static_cast<std::uint64_t>(Y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
      h ^= static_cast<std::uint64_t>(Z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
      return h;
    };
    std::unordered_map<std::uint64_t, std::vector<int>> grid;
    for (int v : loose) grid[key(cellOf(at[v].X), cellOf(at[v].Y), cellOf(at[v].Z))].push_back(v);
    bool changed = false;
    for (TRing& r : rings) {
      std::vector<int> out;
      const std::size_t n = r.Corners.size();
      for (std::size_t i = 0; i < n; ++i) {
        const int a = r.Corners[i], b = r.Corners[(i + 1) % n];
        out.push_back(a);
        if (uses[EdgeKey(a, b)] != 1) continue;
        const T3DCoordinate& pa = at[a];
        const T3DCoordinate& pb = at[b];
        const T3DCoordinate ab = SubtractPoints(pb, pa);
        const double len2 = DotProduct(ab, ab);
        if (len2 <= 0.0) continue;
        std::vector<std::pair<double, int>> inside;
        const std::int64_t x0 = cellOf(std::min(pa.X, pb.X) - WeldDistance), x1 = cellOf(std::max(pa.X, pb.X) + WeldDistance);
        const std::int64_t y0 = cellOf(std::min(pa.Y, pb.Y) - WeldDistance), y1 = cellOf(std::max(pa.Y, pb.Y) + WeldDistance);
        const std::int64_t z0 = cellOf(std::min(pa.Z, pb.Z) - WeldDistance), z1 = cellOf(std::max(pa.Z, pb.Z) + WeldDistance);
        for (std::int64_t x = x0; x <= x1; ++x)
          for (std::int64_t y = y0; y <= y1; ++y)
            for (std::int64_t z = z0; z <= z1; ++z) {
              auto it = grid.find(key(x, y, z));
              if (it == grid.end()) continue;
              for (int v : it->second) {
                if (v == a || v == b) continue;
                const T3DCoordinate av = SubtractPoints(at[v], pa);
                const double t = DotProduct(av, ab) / len2;
                if (t <= 0.0 || t >= 1.0) continue;
                const T3DCoordinate foot{pa.X + ab.X * t, pa.Y + ab.Y * t, pa.Z + ab.Z * t};
                if (Distance3D(foot, at[v]) < WeldDistance && Distance3D(at[v], pa) >= WeldDistance &&
                    Distance3D(at[v], pb) >= WeldDistance)
                  inside.push_back({t, v});
              }
            }
        std::sort(inside.begin(), inside.end());
        for (const auto& [t, v] : inside)
          if (out.back() != v) out.push_back(v);
        changed = changed || !inside.empty();
      }
      r.Corners.swap(out);
    }
    if (!changed) break;
    // Inserted corners can repeat a corner of the ring: keep the rings simple.
    std::vector<TRing> simple;
    for (TRing& r : rings) {
      std::vector<std::vector<int>> parts;
      SimpleRings(std::move(r.Corners), parts);
      for (auto& part : parts) simple.push_back({std::move(part), r.Piece});
    }
    rings.swap(simple);
  }

  std::vector<TMavaPolyMeshPoint*> points(at.size(), nullptr);
  std::vector<TMavaPolyMeshPoint*> corners;
  for (const TRing& r : rings) {
    corners.clear();
    for (int v : r.Corners) {
      if (!points[v]) points[v] = Result.AppendNewPoint(at[v]);
      corners.push_back(points[v]);
    }
    const TMavaBooleanPieces::TPiece& piece = Pieces.Pieces[r.Piece];
    if (TMavaPolyMeshFace* f = Result.AddFaceChecked(corners.data(), static_cast<int>(corners.size()), false)) {
      f->Flag = piece.Flag;
      f->SetCachedNormal(piece.Normal);
    }
  }
}

}  // namespace

std::unique_ptr<TMavaPolyMesh> TMavaPolyMesh::BooleanOperation(TMavaPolyMesh& Other, std::uint8_t Operation,
                                                               bool MergeCoplanar) {
  std::unique_ptr<TMavaPolyMesh> result = Create();
  if (Faces.Count() == 0) {
    if (Operation == 0) result->Assign(Other);
    return result;
  }
  if (Other.Faces.Count() == 0) {
    // Nothing to add or take away: the union and the difference are this body.
    if (Operation == 0 || Operation == 1) {
      result->Assign(*this);
      return result;
    }
    return nullptr;
  }
  std::unique_ptr<TMavaBSPRootNode> treeM = BuildBSPTree();
  std::unique_ptr<TMavaBSPRootNode> treeN = Other.BuildBSPTree();
  if (treeM && treeN) {
    if (!Faces.Sorted()) Faces.Sort();
    if (!Other.Faces.Sorted()) Other.Faces.Sort();
    TMavaBooleanPieces pieces;
    // Faces of the two bodies that lie in one plane facing each other are
    // where the bodies touch: material on both sides for the union (both
    // dropped as inside), on neither side for the intersection (both dropped
    // as outside), and for the difference the first body's face bounds what
    // is left (kept as outside the other body, the other's dropped likewise).
    switch (Operation) {
      case 0:
        ClipMeshByTree(*treeN, 2, 2, 2, false, pieces);
        Other.ClipMeshByTree(*treeM, 2, 1, 2, false, pieces);
        break;
      case 1:
        ClipMeshByTree(*treeN, 2, 2, 1, false, pieces);
        Other.ClipMeshByTree(*treeM, 1, 1, 1, true, pieces);
        break;
      case 2:
        ClipMeshByTree(*treeN, 1, 1, 1, false, pieces);
        Other.ClipMeshByTree(*treeM, 1, 2, 1, false, pieces);
        break;
      default:
        break;
    }
    BuildFromPieces(*result, pieces);
  }
  if (result->Faces.Count() == 0) return nullptr;
  if (MergeCoplanar) MergeCoplanarFaces(*result);
  return result;
}

void TMavaPolyMesh::MergeCoplanarFaces(TMavaPolyMesh& Result) {
  // Whether the corner P, S, Q of the merged face turns the way its normal says.
  auto goodCorner = [](const T3DCoordinate& Normal, const T3DCoordinate& A, const T3DCoordinate& S,
                       const T3DCoordinate& B) {
    const T3DCoordinate n1 = TriangleNormal(A, S, B);
    if (VectorLength(n1) >= 1e-5) return DotProduct(Normal, n1) > 0.99999;
    return SquaredDistance3D(A, B) > 0.001;
  };
  auto before = [](const TMavaPolyMeshFace* F, const TMavaPolyMeshPoint* P) {
    const int n = F->Points.Count();
    return F->Points.Items((F->Points.IndexOf(P) + n - 1) % n);
  };
  auto after = [](const TMavaPolyMeshFace* F, const TMavaPolyMeshPoint* P) {
    const int n = F->Points.Count();
    return F->Points.Items((F->Points.IndexOf(P) + 1) % n);
  };
  int i = 0;
  while (i < Result.Edges.Count()) {
    TMavaPolyMeshEdge* e = Result.Edges.Items(i);
    if (e->Faces.Count() != 2) {
      ++i;
      continue;
    }
    TMavaPolyMeshFace* q = e->Faces.Items(0);
    TMavaPolyMeshFace* s = e->Faces.Items(1);
    const T3DCoordinate nq = q->Normal();
    if (!(DotProduct(nq, s->Normal()) > 0.99999)) {
      ++i;
      continue;
    }
    if (after(q, e->EndPoint) == e->StartPoint) e->SwapEnds();
    const TMavaPolyMeshPoint* sp = e->StartPoint;
    const TMavaPolyMeshPoint* tp = e->EndPoint;
    bool good = goodCorner(nq, before(q, sp)->Coordinate, sp->Coordinate, after(s, sp)->Coordinate);
    if (good) good = goodCorner(nq, before(s, tp)->Coordinate, tp->Coordinate, after(q, tp)->Coordinate);
    if (good && e->Collapse()) continue;  // the same position holds the next edge now
    e->Crease = false;
    ++i;
  }
}
