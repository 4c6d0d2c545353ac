// The polygon mesh record of the model file and binary STL facets.
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/MavaBaseUnitColors.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaPolyMesh.h"
#include "geometry/MavaPolygon.h"

namespace {

// Point indexes take 1 byte up to 254 points, 4 bytes from 65535 points, else 2.
int IndexWidth(int PointCount) {
  if (PointCount <= 254) return 1;
  if (PointCount >= 65535) return 4;
  return 2;
}

void WriteIndex(TMavaFileBuffer& B, int Width, int Index) {
  if (Width == 1)
    B.AddByte(static_cast<std::uint8_t>(Index));
  else if (Width == 2)
    B.AddSmallInt(static_cast<std::int16_t>(static_cast<std::uint16_t>(Index)));
  else
    B.AddInteger(Index);
}

std::int64_t ReadIndex(TMavaFileBuffer& B, int Width) {
  if (Width == 1) {
    std::uint8_t v = 0;
    B.LoadByte(v);
    return v;
  }
  if (Width == 2) {
    std::int16_t v = 0;
    B.LoadSmallInt(v);
    return static_cast<std::uint16_t>(v);
  }
  std::int32_t v = 0;
  B.LoadInteger(v);
  return v;
}

// The largest point count the one-byte count of a face record can hold.
constexpr int MaxRecordPoints = 255;

// Corner indexes (into the face's ring) of the pieces a face is written as:
// the face itself, or, with more corners than a record holds, the triangles
// of its triangulation (a fan when that fails).
std::vector<std::vector<int>> RecordPieces(const TMavaPolyMeshFace* Face) {
  const int n = Face->Points.Count();
  std::vector<std::vector<int>> pieces;
  if (n <= MaxRecordPoints) {
    std::vector<int> all(n);
    for (int i = 0; i < n; ++i) all[i] = i;
    pieces.push_back(std::move(all));
    return pieces;
  }
  std::unique_ptr<TMavaPolygon> polygon = TMavaPolygon::Create();
  polygon->SetCapacity(n);
  for (const TMavaPolyMeshPoint* p : Face->Points) polygon->Add(p->Coordinate);
  if (polygon->Triangulate(nullptr, false, PtFree)) {
    for (int t = 0; t < polygon->TriangleCount; ++t) {
      const TMavaPolygonTriangle& tri = polygon->GetTriangle(t);
      if (tri.Index1 < static_cast<std::uint32_t>(n) && tri.Index2 < static_cast<std::uint32_t>(n) &&
          tri.Index3 < static_cast<std::uint32_t>(n))
        pieces.push_back({int(tri.Index1), int(tri.Index2), int(tri.Index3)});
    }
  }
  if (pieces.empty())
    for (int k = 2; k < n; ++k) pieces.push_back({0, k - 1, k});
  return pieces;
}

}  // namespace

// ---------------------------------------------------------------------------
// Elements
// ---------------------------------------------------------------------------

void TMavaPolyMeshPoint::LoadBinary(TMavaFileBuffer& Source) { Source.LoadCoordinate(Coordinate); }

void TMavaPolyMeshPoint::SaveBinary(TMavaFileBuffer& Destination) const { Destination.AddCoordinate(Coordinate); }

void TMavaPolyMeshEdge::SaveBinary(TMavaFileBuffer& Destination, const TMavaPolyMesh& Mesh) const {
  const int width = IndexWidth(Mesh.Points.Count());
  WriteIndex(Destination, width, StartPoint ? StartPoint->GetIndex() : -1);
  WriteIndex(Destination, width, EndPoint ? EndPoint->GetIndex() : -1);
  Destination.AddBoolean(Crease);
}

void TMavaPolyMeshEdge::LoadBinary(TMavaFileBuffer& Source, TMavaPolyMesh& Mesh) {
  const int width = IndexWidth(Mesh.Points.Count());
  StartPoint = Mesh.Points.Items(static_cast<int>(std::min<std::int64_t>(ReadIndex(Source, width), INT32_MAX)));
  EndPoint = Mesh.Points.Items(static_cast<int>(std::min<std::int64_t>(ReadIndex(Source, width), INT32_MAX)));
  Source.LoadBoolean(Crease);
}

void TMavaPolyMeshFace::SaveBinary(TMavaFileBuffer& Destination, const TMavaPolyMesh& Mesh) const {
  // Faces of more points than a record holds are written by the mesh as
  // triangles; a face written alone holds at most 255 points.
  const int width = IndexWidth(Mesh.Points.Count());
  const int n = std::min(Points.Count(), MaxRecordPoints);
  Destination.AddByte(static_cast<std::uint8_t>(n));
  for (int i = 0; i < n; ++i) WriteIndex(Destination, width, Points.Items(i)->GetIndex());
}

void TMavaPolyMeshFace::LoadBinary(TMavaFileBuffer& Source, TMavaPolyMesh& Mesh) {
  const int width = IndexWidth(Mesh.Points.Count());
  std::uint8_t n = 0;
  Source.LoadByte(n);
  Points.Clear();
  Points.SetCapacity(n);
  for (int i = 0; i < n; ++i) {
    const std::int64_t index = ReadIndex(Source, width);
    // An index outside the point list reads as no point, which is skipped.
    if (TMavaPolyMeshPoint* p = Mesh.Points.Items(static_cast<int>(std::min<std::int64_t>(index, INT32_MAX))))
      Points.Add(p);
  }
}

// ---------------------------------------------------------------------------
// Mesh record
// ---------------------------------------------------------------------------

void TMavaPolyMesh::SaveBinary(TMavaFileBuffer& Destination) {
  if (!Points.Sorted()) {
    Points.Sort();
    InvalidatePointIndex();
  }
  const int n = Points.Count();
  Destination.AddInteger(n);
  for (const TMavaPolyMeshPoint* p : Points) p->SaveBinary(Destination);

  // Faces by flag, largest first (hidden faces, then marked ones, then plain
  // ones); equal flags keep their order.
  std::vector<TMavaPolyMeshFace*> faces(Faces.begin(), Faces.end());
  std::stable_sort(faces.begin(), faces.end(),
                   [](const TMavaPolyMeshFace* A, const TMavaPolyMeshFace* B) { return A->Flag > B->Flag; });
  Faces.Clear();
  Faces.SetCapacity(static_cast<int>(faces.size()));
  for (TMavaPolyMeshFace* f : faces) Faces.Add(f);

  // The records of the faces; a face of more points than a record can count
  // goes as triangles, whose inner edges are written with the others.
  struct TRecord {
    const TMavaPolyMeshFace* Face;
    std::vector<int> Corners;  // indexes into the point list
  };
  std::vector<TRecord> records;
  records.reserve(faces.size());
  std::vector<std::pair<int, int>> extraEdges;
  for (const TMavaPolyMeshFace* f : faces) {
    std::vector<int> ring(f->Points.Count());
    for (int i = 0; i < f->Points.Count(); ++i) ring[i] = f->Points.Items(i)->GetIndex();
    if (f->Points.Count() <= MaxRecordPoints) {
      records.push_back({f, std::move(ring)});
      continue;
    }
    for (const std::vector<int>& piece : RecordPieces(f)) {
      TRecord r{f, {}};
      for (int k : piece) r.Corners.push_back(ring[k]);
      for (std::size_t k = 0; k < piece.size(); ++k) {
        const int a = piece[k], b = piece[(k + 1) % piece.size()];
        if (FindEdge(f->Points.Items(a), f->Points.Items(b))) continue;
        const std::pair<int, int> e{std::min(ring[a], ring[b]), std::max(ring[a], ring[b])};
        if (std::find(extraEdges.begin(), extraEdges.end(), e) == extraEdges.end()) extraEdges.push_back(e);
      }
      records.push_back(std::move(r));
    }
  }

  const int width = IndexWidth(n);
  Destination.AddInteger(Edges.Count() + static_cast<int>(extraEdges.size()));
  for (const TMavaPolyMeshEdge* e : Edges) e->SaveBinary(Destination, *this);
  for (const auto& e : extraEdges) {
    WriteIndex(Destination, width, e.first);
    WriteIndex(Destination, width, e.second);
    Destination.AddBoolean(false);
  }

  int flagged = 0, hidden = 0;
  while (flagged < static_cast<int>(records.size()) && records[flagged].Face->Flag != 0) {
    if (records[flagged].Face->Flag >= 2) ++hidden;
    ++flagged;
  }
  Destination.AddInteger(static_cast<std::int32_t>(records.size()));
  Destination.AddInteger(flagged);
  if (Destination.Version >= Fv524) Destination.AddInteger(hidden);
  for (const TRecord& r : records) {
    Destination.AddByte(static_cast<std::uint8_t>(r.Corners.size()));
    for (int index : r.Corners) WriteIndex(Destination, width, index);
  }
}

void TMavaPolyMesh::LoadBinary(TMavaFileBuffer& Source) {
  const int coordinateSize = Source.SinglePrecision ? 12 : 24;
  std::int32_t n = 0;
  Source.LoadInteger(n);
  if (!Source.CheckCount(n, coordinateSize)) {
    SetBuild(false);
    return;
  }
  const int first = Points.Count();
  Points.SetCapacity(first + n);
  for (int i = 0; i < n; ++i) {
    TMavaPolyMeshPoint* p = AppendNewPoint(T3DCoordinate{});
    p->LoadBinary(Source);
  }
  // Indexes in the record count from the first point it brought.
  const int width = IndexWidth(n);
  auto pointAt = [&](std::int64_t Index) { return Index >= 0 && Index < n ? Points.Items(first + int(Index)) : nullptr; };

  // Reading stays linear in the record's size whatever it holds: the points
  // of the record join only each other, so edges are found by their point
  // indexes in a hash, new elements are appended to their neighbours' lists
  // without searching them, and a repeated face is found by a hash of its
  // sorted point indexes (one point may carry any number of edges or faces
  // in a damaged file).
  std::unordered_map<std::uint64_t, TMavaPolyMeshEdge*> edgeByPoints;
  auto edgeKey = [](std::int64_t A, std::int64_t B) {
    if (A > B) std::swap(A, B);
    return (std::uint64_t(A) << 32) | std::uint64_t(B);
  };
  auto newEdge = [&](TMavaPolyMeshPoint* A, TMavaPolyMeshPoint* B, std::int64_t IA, std::int64_t IB) {
    auto* edge = new TMavaPolyMeshEdge();
    edge->StartPoint = A;
    edge->EndPoint = B;
    edge->Faces.SetCapacity(2);
    A->Edges.Add(edge);
    B->Edges.Add(edge);
    ListEdge(edge);
    edgeByPoints.emplace(edgeKey(IA, IB), edge);
    return edge;
  };

  std::int32_t e = 0;
  Source.LoadInteger(e);
  if (!Source.CheckCount(e, 2 * width + 1)) e = 0;
  Edges.SetCapacity(Edges.Count() + e);
  edgeByPoints.reserve(static_cast<std::size_t>(e));
  for (int i = 0; i < e; ++i) {
    const std::int64_t ia = ReadIndex(Source, width);
    const std::int64_t ib = ReadIndex(Source, width);
    TMavaPolyMeshPoint* a = pointAt(ia);
    TMavaPolyMeshPoint* b = pointAt(ib);
    bool crease = false;
    Source.LoadBoolean(crease);
    // Edges that name no point, one point twice or an existing pair are not made.
    if (!a || !b || a == b || edgeByPoints.count(edgeKey(ia, ib))) continue;
    newEdge(a, b, ia, ib)->Crease = crease;
  }

  std::int32_t f = 0, flagged = 0, hidden = 0;
  Source.LoadInteger(f);
  Source.LoadInteger(flagged);
  if (Source.Version >= Fv524) Source.LoadInteger(hidden);
  if (!Source.CheckCount(f, 1)) f = 0;
  Faces.SetCapacity(Faces.Count() + f);
  std::vector<TMavaPolyMeshPoint*> ring;
  std::vector<std::int32_t> indexes, sorted;
  std::unordered_set<std::string> faceKeys;
  for (int i = 1; i <= f && !Source.ReadError; ++i) {
    std::uint8_t count = 0;
    Source.LoadByte(count);
    ring.clear();
    indexes.clear();
    bool valid = true;
    for (int k = 0; k < count; ++k) {
      const std::int64_t index = ReadIndex(Source, width);
      TMavaPolyMeshPoint* p = pointAt(index);
      if (!p) continue;  // no such point: skipped
      if (std::find(ring.begin(), ring.end(), p) != ring.end()) valid = false;
      ring.push_back(p);
      indexes.push_back(static_cast<std::int32_t>(index));
    }
    // A face needs three distinct points. A second face through the same
    // points in the same cyclic order is damage, and the first one stays;
    // the same points the other way round are the back of the face (a
    // surface with both sides, which the mesh can hold) and are kept.
    if (!valid || ring.size() < 3) continue;
    const auto smallest = std::min_element(indexes.begin(), indexes.end());
    sorted.assign(smallest, indexes.end());
    sorted.insert(sorted.end(), indexes.begin(), smallest);
    if (!faceKeys.emplace(reinterpret_cast<const char*>(sorted.data()), sorted.size() * sizeof(std::int32_t)).second)
      continue;
    auto* face = new TMavaPolyMeshFace();
    if (i <= hidden)
      face->Flag = 2;
    else if (i <= flagged)
      face->Flag = 1;
    ListFace(face);
    face->Points.SetCapacity(static_cast<int>(ring.size()));
    const std::size_t m = ring.size();
    for (std::size_t k = 0; k < m; ++k) {
      face->Points.Add(ring[k]);
      ring[k]->Faces.Add(face);
    }
    for (std::size_t k = 0; k < m; ++k) {
      const std::size_t j = (k + m - 1) % m;
      const auto it = edgeByPoints.find(edgeKey(indexes[j], indexes[k]));
      // A damaged record misses the edge: it is made.
      TMavaPolyMeshEdge* edge = it != edgeByPoints.end() ? it->second : newEdge(ring[j], ring[k], indexes[j], indexes[k]);
      edge->Faces.Add(face);
    }
  }

  // Edges that no face uses are dropped; the list of each point they leave
  // is filtered once rather than searched per edge.
  BeginDelete();
  std::vector<TMavaPolyMeshPoint*> touched;
  for (int i = Edges.Count() - 1; i >= 0; --i) {
    TMavaPolyMeshEdge* edge = Edges.Items(i);
    if (edge->Faces.Count() > 0) continue;
    KillEdge(edge);
    touched.push_back(edge->StartPoint);
    touched.push_back(edge->EndPoint);
  }
  // Sorted only to visit each point once; the lists come out the same in
  // any order of visits.
  std::sort(touched.begin(), touched.end());
  touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
  std::vector<TMavaPolyMeshEdge*> kept;
  for (TMavaPolyMeshPoint* p : touched) {
    kept.clear();
    for (TMavaPolyMeshEdge* edge : p->Edges)
      if (!edge->FDead) kept.push_back(edge);
    p->Edges.ClearKeepStorage();
    for (TMavaPolyMeshEdge* edge : kept) p->Edges.Add(edge);
  }
  EndDelete();
  InvalidatePointIndex();
  SetBuild(false);
}

// ---------------------------------------------------------------------------
// STL
// ---------------------------------------------------------------------------

int TMavaPolyMesh::SaveSTLTriangles(TMavaFileBuffer& Destination, const TMavaTransformationMatrix& M) const {
  const TColor rgb = ColorToRGB(Color);
  const std::uint16_t attribute = static_cast<std::uint16_t>(0x8000 + (GetRValue(rgb) / 8) * 1024 +
                                                             (GetGValue(rgb) / 8) * 32 + GetBValue(rgb) / 8);
  int count = 0;
  for (const TMavaPolyMeshFace* face : Faces) {
    const int n = face->Points.Count();
    if (n < 3) continue;
    const T3DCoordinate p0 = TransformPoint(M, face->Points.Items(0)->Coordinate);
    for (int k = 2; k < n; ++k) {
      const T3DCoordinate p1 = TransformPoint(M, face->Points.Items(k - 1)->Coordinate);
      const T3DCoordinate p2 = TransformPoint(M, face->Points.Items(k)->Coordinate);
      Destination.AddCoordinate(TriangleNormal(p0, p1, p2));
      Destination.AddCoordinate(p0);
      Destination.AddCoordinate(p1);
      Destination.AddCoordinate(p2);
      Destination.AddSmallInt(static_cast<std::int16_t>(attribute));
      ++count;
    }
  }
  return count;
}
