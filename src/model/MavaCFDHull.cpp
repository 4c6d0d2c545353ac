#include "model/MavaCFDHull.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "geometry/MavaPolyMesh.h"
#include "geometry/MavaPolyline.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

// What the polygon mesh's cut counts as lying on the plane.
constexpr double PlaneTolerance = 1e-5;
// Faces whose box comes this near a cutting plane join its part mesh: wider
// than the cut's own tolerance, so nothing the cut would see is missed.
constexpr double PartTolerance = 1e-4;

// A coordinate by its bits: the points a cut copies keep their coordinates
// exactly, so they are found again this way.
struct TCoordinateKey {
  std::uint64_t X, Y, Z;
  bool operator==(const TCoordinateKey&) const = default;
};

struct TCoordinateHash {
  std::size_t operator()(const TCoordinateKey& K) const noexcept {
    std::uint64_t h = K.X * 0x9E3779B97F4A7C15ull;
    h ^= K.Y + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h ^= K.Z + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h);
  }
};

TCoordinateKey KeyOf(const T3DCoordinate& P) {
  return {std::bit_cast<std::uint64_t>(P.X), std::bit_cast<std::uint64_t>(P.Y), std::bit_cast<std::uint64_t>(P.Z)};
}

}  // namespace

void TMavaCFDHull::Clear() {
  Points.clear();
  Corners.clear();
  FaceStart.assign(1, 0);
  FBoxes.clear();
  FOpen = -1;
}

namespace {

// Whether some key occurs only once (an edge that only one face uses, when
// the keys name each face's edges); sorts Keys.
template <class K>
bool SomeKeyOnce(std::vector<K>& Keys) {
  std::sort(Keys.begin(), Keys.end());
  for (std::size_t i = 0; i < Keys.size();) {
    std::size_t j = i + 1;
    while (j < Keys.size() && Keys[j] == Keys[i]) ++j;
    if (j - i == 1) return true;
    i = j;
  }
  return false;
}

// Whether some edge of the control faces belongs to only one of them.
bool ControlNetOpen(const TFasterList<TMavaSubdivisionControlFace>& ControlFaces) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> Keys;
  for (const TMavaSubdivisionControlFace* Face : ControlFaces) {
    const std::int32_t n = Face->NumberOfPoints();
    for (std::int32_t k = 0; k < n; ++k) {
      const std::uint64_t a = Face->GetPoint(k == 0 ? n - 1 : k - 1)->Serial, b = Face->GetPoint(k)->Serial;
      Keys.emplace_back(std::min(a, b), std::max(a, b));
    }
  }
  return SomeKeyOnce(Keys);
}

}  // namespace

bool TMavaCFDHull::Open() {
  if (FOpen < 0) FOpen = HasBoundaryEdge() ? 1 : 0;
  return FOpen == 1;
}

void TMavaCFDHull::AssignSurface(const TFasterList<TMavaSubdivisionControlFace>& ControlFaces) {
  Clear();
  // Each refined point once. Serials are unique and a rebuild hands them out
  // nearly densely, so a table over their range finds a point's index
  // without hashing; a range far wider than the points falls back to a map.
  std::uint64_t Lo = std::numeric_limits<std::uint64_t>::max(), Hi = 0;
  std::size_t Count = 0, CornerCount = 0, FaceCount = 0;
  for (TMavaSubdivisionControlFace* Face : ControlFaces) {
    if (Face->Owner && !Face->Owner->GetBuild()) Face->Owner->Rebuild();
    for (const TMavasubdivisionPoint* P : Face->ChildPoints) {
      Lo = std::min(Lo, P->Serial);
      Hi = std::max(Hi, P->Serial);
      ++Count;
    }
    for (const TMavaSubdivisionFace* Child : Face->Children) CornerCount += (std::size_t)Child->NumberOfPoints();
    FaceCount += Face->Children.size();
  }
  if (Count == 0) return;
  const bool Dense = Hi - Lo < 8 * (std::uint64_t)Count + 4096;
  std::vector<std::int32_t> Slot;
  std::unordered_map<const TMavasubdivisionPoint*, std::int32_t> Map;
  if (Dense)
    Slot.assign((std::size_t)(Hi - Lo + 1), -1);
  else
    Map.reserve(Count);
  Points.reserve(Count);
  for (TMavaSubdivisionControlFace* Face : ControlFaces)
    for (const TMavasubdivisionPoint* P : Face->ChildPoints) {
      const auto n = static_cast<std::int32_t>(Points.size());
      const bool New = Dense ? Slot[(std::size_t)(P->Serial - Lo)] < 0 : Map.try_emplace(P, n).second;
      if (!New) continue;
      if (Dense) Slot[(std::size_t)(P->Serial - Lo)] = n;
      Points.push_back(P->GetCoordinate());
    }
  const auto Find = [&](const TMavasubdivisionPoint* P) -> std::int32_t {
    if (!P) return -1;
    if (Dense) return P->Serial >= Lo && P->Serial <= Hi ? Slot[(std::size_t)(P->Serial - Lo)] : -1;
    const auto It = Map.find(P);
    return It == Map.end() ? -1 : It->second;
  };

  Corners.reserve(CornerCount);
  FaceStart.reserve(FaceCount + 1);
  for (TMavaSubdivisionControlFace* Face : ControlFaces)
    for (const TMavaSubdivisionFace* Child : Face->Children) {
      const std::int32_t n = Child->NumberOfPoints();
      if (n < 3) continue;
      const std::size_t Start = Corners.size();
      bool Whole = true;
      for (std::int32_t k = 0; k < n && Whole; ++k) {
        const std::int32_t I = Find(Child->GetPoint(k));
        Whole = I >= 0;
        Corners.push_back(I);
      }
      // A corner that is none of the control faces' refined points: the
      // face cannot be placed and is left out.
      if (!Whole) {
        Corners.resize(Start);
        continue;
      }
      FaceStart.push_back(static_cast<std::int32_t>(Corners.size()));
    }
  // Faces left out may open a closed net: then the faces themselves tell.
  if (NumberOfFaces() == static_cast<std::int32_t>(FaceCount)) FOpen = ControlNetOpen(ControlFaces) ? 1 : 0;
}

void TMavaCFDHull::AssignMesh(const TMavaPolyMesh& Mesh) {
  Clear();
  std::unordered_map<const TMavaPolyMeshPoint*, std::int32_t> Index;
  Index.reserve((std::size_t)Mesh.Points.Count());
  Points.reserve((std::size_t)Mesh.Points.Count());
  for (const TMavaPolyMeshPoint* P : Mesh.Points) {
    Index.emplace(P, static_cast<std::int32_t>(Points.size()));
    Points.push_back(P->Coordinate);
  }
  for (const TMavaPolyMeshFace* F : Mesh.Faces) {
    const std::size_t Start = Corners.size();
    bool Whole = F->Points.Count() >= 3;
    for (const TMavaPolyMeshPoint* P : F->Points) {
      const auto It = Index.find(P);
      if (It == Index.end()) {
        Whole = false;
        break;
      }
      Corners.push_back(It->second);
    }
    if (!Whole) {
      Corners.resize(Start);
      continue;
    }
    FaceStart.push_back(static_cast<std::int32_t>(Corners.size()));
  }
}

std::unique_ptr<TMavaPolyMesh> TMavaCFDHull::CreateMesh() const {
  std::unique_ptr<TMavaPolyMesh> Mesh = TMavaPolyMesh::Create();
  std::vector<TMavaPolyMeshPoint*> Made;
  Made.reserve(Points.size());
  Mesh->Points.SetCapacity(static_cast<int>(Points.size()));
  for (const T3DCoordinate& P : Points) Made.push_back(Mesh->AppendNewPoint(P));
  Mesh->Faces.SetCapacity(NumberOfFaces());
  std::vector<TMavaPolyMeshPoint*> Face;
  for (std::int32_t f = 0; f < NumberOfFaces(); ++f) {
    Face.clear();
    for (std::int32_t k = FaceStart[f]; k < FaceStart[f + 1]; ++k) Face.push_back(Made[(std::size_t)Corners[k]]);
    Mesh->AddFlaggedFace(Face.data(), static_cast<int>(Face.size()));
  }
  return Mesh;
}

std::unique_ptr<TMavaPolyMesh> TMavaCFDHull::PartMesh(const std::vector<std::int32_t>& Faces) const {
  // The faces in their order, their points in the order they first appear,
  // shared where the faces share them.
  std::unique_ptr<TMavaPolyMesh> Part = TMavaPolyMesh::Create();
  std::unordered_map<std::int32_t, TMavaPolyMeshPoint*> Copies;
  Copies.reserve(Faces.size() * 2);
  std::vector<TMavaPolyMeshPoint*> Face;
  for (std::int32_t f : Faces) {
    Face.clear();
    for (std::int32_t k = FaceStart[f]; k < FaceStart[f + 1]; ++k) {
      auto [It, New] = Copies.try_emplace(Corners[k], nullptr);
      if (New) It->second = Part->AppendNewPoint(Points[(std::size_t)Corners[k]]);
      Face.push_back(It->second);
    }
    Part->AddFlaggedFace(Face.data(), static_cast<int>(Face.size()));
  }
  return Part;
}

bool TMavaCFDHull::Box(T3DCoordinate& Min, T3DCoordinate& Max) const {
  if (NumberOfFaces() == 0 || Points.empty()) return false;
  Min = Max = Points[0];
  for (const T3DCoordinate& P : Points) MinMax(P, Min, Max);
  return true;
}

bool TMavaCFDHull::HasBoundaryEdge() const {
  std::vector<std::uint64_t> Keys;
  Keys.reserve(Corners.size());
  for (std::int32_t f = 0; f < NumberOfFaces(); ++f) {
    const std::int32_t First = FaceStart[f], End = FaceStart[f + 1];
    for (std::int32_t k = First; k < End; ++k) {
      const std::uint32_t a = (std::uint32_t)Corners[k == First ? End - 1 : k - 1], b = (std::uint32_t)Corners[k];
      Keys.push_back(a < b ? (std::uint64_t)a << 32 | b : (std::uint64_t)b << 32 | a);
    }
  }
  return SomeKeyOnce(Keys);
}

void TMavaCFDHull::Compact() {
  std::vector<std::int32_t> NewIndex(Points.size(), -1);
  std::int32_t n = 0;
  for (std::int32_t& C : Corners) {
    std::int32_t& I = NewIndex[(std::size_t)C];
    if (I < 0) I = n++;
    C = I;
  }
  std::vector<T3DCoordinate> Kept((std::size_t)n);
  for (std::size_t i = 0; i < NewIndex.size(); ++i)
    if (NewIndex[i] >= 0) Kept[(std::size_t)NewIndex[i]] = Points[i];
  Points = std::move(Kept);
}

bool TMavaCFDHull::Trim(const T3DPlane& Plane) {
  FBoxes.clear();
  std::vector<double> D(Points.size());
  bool AnyAbove = false, AnyKept = false;
  for (std::size_t i = 0; i < Points.size(); ++i) {
    D[i] = DistanceToPlane(Points[i], Plane);
    (D[i] > PlaneTolerance ? AnyAbove : AnyKept) = true;
  }
  if (!AnyKept) {
    Clear();
    return false;
  }
  if (!AnyAbove) return true;

  // The whole hull as one polygon mesh: the cut closes a closed hull with a
  // cap, and keeps every face of an open one that touches the part below.
  const auto CutWhole = [&] {
    std::unique_ptr<TMavaPolyMesh> Cut = CreateMesh()->CutByPlane(Plane, false);
    if (!Cut) {
      Clear();
      return false;
    }
    AssignMesh(*Cut);
    return true;
  };
  if (!Open()) return CutWhole();

  // An open hull: faces wholly on the kept side stay as they are, faces
  // wholly above (or above and on the plane) go, and only the faces that
  // cross the plane are cut, as a polygon mesh of their own. Their cut does
  // not depend on the rest: every face at a crossing edge crosses too.
  std::vector<std::int32_t> Kept, Crossing;
  for (std::int32_t f = 0; f < NumberOfFaces(); ++f) {
    bool Up = false, Down = false;
    for (std::int32_t k = FaceStart[f]; k < FaceStart[f + 1]; ++k) {
      const double v = D[(std::size_t)Corners[k]];
      Up = Up || v > PlaneTolerance;
      Down = Down || v < -PlaneTolerance;
    }
    if (!Up)
      Kept.push_back(f);
    else if (Down)
      Crossing.push_back(f);
  }
  std::unique_ptr<TMavaPolyMesh> Part = PartMesh(Crossing);
  // The cut finds the points it copied by their coordinates; points that
  // coincide could not be told apart, and a part without a boundary would
  // be capped where the hull is not: both are cut as the whole hull.
  std::unordered_map<TCoordinateKey, std::int32_t, TCoordinateHash> ByCoordinate;
  ByCoordinate.reserve((std::size_t)Part->Points.Count());
  for (std::int32_t f : Crossing)
    for (std::int32_t k = FaceStart[f]; k < FaceStart[f + 1]; ++k) {
      const auto [It, New] = ByCoordinate.try_emplace(KeyOf(Points[(std::size_t)Corners[k]]), Corners[k]);
      if (!New && It->second != Corners[k]) return CutWhole();
    }
  bool PartOpen = Crossing.empty();
  for (const TMavaPolyMeshEdge* E : Part->Edges)
    if (E->NumberOfFaces() == 1) {
      PartOpen = true;
      break;
    }
  if (!PartOpen) return CutWhole();
  std::unique_ptr<TMavaPolyMesh> Pieces = Crossing.empty() ? nullptr : Part->CutByPlane(Plane, false);

  std::vector<std::int32_t> NewCorners, NewStart{0};
  NewCorners.reserve(Corners.size());
  NewStart.reserve(Kept.size() + 1);
  for (std::int32_t f : Kept) {
    NewCorners.insert(NewCorners.end(), Corners.begin() + FaceStart[f], Corners.begin() + FaceStart[f + 1]);
    NewStart.push_back(static_cast<std::int32_t>(NewCorners.size()));
  }
  if (Pieces) {
    std::unordered_map<const TMavaPolyMeshPoint*, std::int32_t> Index;
    Index.reserve((std::size_t)Pieces->Points.Count());
    for (const TMavaPolyMeshPoint* P : Pieces->Points) {
      const auto It = ByCoordinate.find(KeyOf(P->Coordinate));
      if (It != ByCoordinate.end()) {
        Index.emplace(P, It->second);
      } else {
        Index.emplace(P, static_cast<std::int32_t>(Points.size()));
        Points.push_back(P->Coordinate);
      }
    }
    for (const TMavaPolyMeshFace* F : Pieces->Faces) {
      if (F->Points.Count() < 3) continue;
      for (const TMavaPolyMeshPoint* P : F->Points) NewCorners.push_back(Index.at(P));
      NewStart.push_back(static_cast<std::int32_t>(NewCorners.size()));
    }
  }
  Corners = std::move(NewCorners);
  FaceStart = std::move(NewStart);
  Compact();
  // Cut faces leave an open edge along the plane; dropping whole faces alone
  // may have taken away every boundary.
  FOpen = Pieces && Pieces->NumberOfFaces() > 0 ? 1 : -1;
  return true;
}

void TMavaCFDHull::Intersect(const T3DPlane& W, std::vector<std::unique_ptr<TMavaPolyLine>>& Result) {
  if (FBoxes.size() != (std::size_t)NumberOfFaces()) {
    FBoxes.resize((std::size_t)NumberOfFaces());
    for (std::int32_t f = 0; f < NumberOfFaces(); ++f) {
      TFaceBox& B = FBoxes[(std::size_t)f];
      B.Min = B.Max = Points[(std::size_t)Corners[FaceStart[f]]];
      for (std::int32_t k = FaceStart[f] + 1; k < FaceStart[f + 1]; ++k)
        MinMax(Points[(std::size_t)Corners[k]], B.Min, B.Max);
    }
  }
  // The plane crosses only a small part of the hull: it is cut from a mesh
  // of the faces whose box meets it, in their order and with their shared
  // edges, which gives the cut of the whole hull. An edge lying in the
  // plane keeps all its faces, since each of them touches the plane.
  std::vector<std::int32_t> Near;
  for (std::size_t f = 0; f < FBoxes.size(); ++f) {
    const TFaceBox& B = FBoxes[f];
    const double Lo = W.D + std::min(W.A * B.Min.X, W.A * B.Max.X) + std::min(W.B * B.Min.Y, W.B * B.Max.Y) +
                      std::min(W.C * B.Min.Z, W.C * B.Max.Z);
    const double Hi = W.D + std::max(W.A * B.Min.X, W.A * B.Max.X) + std::max(W.B * B.Min.Y, W.B * B.Max.Y) +
                      std::max(W.C * B.Min.Z, W.C * B.Max.Z);
    if (Lo > PartTolerance || Hi < -PartTolerance) continue;
    Near.push_back(static_cast<std::int32_t>(f));
  }
  if (Near.empty()) return;
  PartMesh(Near)->Intersect(W, Result);
}
