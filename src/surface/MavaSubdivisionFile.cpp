// The hull surface's section of the model file: layers, the active layer,
// control points, control edges, control curves (from 1.95) and control
// faces. Elements refer to each other by their position in the lists written
// before them; nothing of the refined mesh is stored.
//
// Reading never raises and never trusts a count or an index: counts are
// checked against the bytes left before anything is allocated, indexes that
// name nothing are skipped, and elements that would break the net (an edge
// from a point to itself or a second edge between two points, a face with
// fewer than three points, a second face over the same points) are left out.
//
// Reading stays linear in the file's size whatever the file holds: a new
// element is known to be absent from its neighbours' lists, so it is appended
// without searching them, and a repeated face is found through a hash of its
// point indexes rather than through the faces of its points.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

// Smallest records, for bounding counts read from a file.
constexpr std::int64_t kMinLayerRecord = 15;  // name count, id, colour, three flags
constexpr std::int64_t kMinEdgeRecord = 10;
constexpr std::int64_t kMinCurveRecord = 5;

// A 64-bit mix (the finaliser of splitmix64), so that neighbouring keys
// spread over the table.
std::uint64_t MixBits(std::uint64_t X) {
  X ^= X >> 30;
  X *= 0xbf58476d1ce4e5b9ull;
  X ^= X >> 27;
  X *= 0x94d049bb133111ebull;
  return X ^ (X >> 31);
}

// Open-addressed tables in flat arrays: a model of many thousand faces is
// read without a heap block per edge or face key. Both grow by doubling at
// half full, so reading stays linear whatever the counts in the file say.
class TEdgeIndex {
public:
  void Reserve(std::size_t N) {
    if (2 * N > FKeys.size()) Rehash(2 * N);
  }
  TMavaSubdivisionControlEdge* Find(std::uint64_t Key) const {
    if (FKeys.empty()) return nullptr;
    for (std::size_t i = MixBits(Key) & FMask;; i = (i + 1) & FMask) {
      if (!FValues[i]) return nullptr;
      if (FKeys[i] == Key) return FValues[i];
    }
  }
  // Key must not be present.
  void Add(std::uint64_t Key, TMavaSubdivisionControlEdge* Value) {
    if (2 * (FSize + 1) > FKeys.size()) Rehash(2 * (FSize + 1));
    Place(Key, Value);
    ++FSize;
  }

private:
  std::vector<std::uint64_t> FKeys;
  std::vector<TMavaSubdivisionControlEdge*> FValues;  // nil: an empty slot
  std::size_t FMask = 0, FSize = 0;

  void Place(std::uint64_t Key, TMavaSubdivisionControlEdge* Value) {
    std::size_t i = MixBits(Key) & FMask;
    while (FValues[i]) i = (i + 1) & FMask;
    FKeys[i] = Key;
    FValues[i] = Value;
  }
  void Rehash(std::size_t AtLeast) {
    std::size_t n = 16;
    while (n < AtLeast) n *= 2;
    std::vector<std::uint64_t> keys(n);
    std::vector<TMavaSubdivisionControlEdge*> values(n, nullptr);
    keys.swap(FKeys);
    values.swap(FValues);
    FMask = n - 1;
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (values[i]) Place(keys[i], values[i]);
  }
};

// The faces read so far by their sorted point indexes, kept one after the
// other in one array.
class TFaceKeySet {
public:
  // Adds the key; false if it was there already.
  bool Insert(const std::vector<std::int32_t>& Key) {
    if (2 * (FStart.size() + 1) > FSlots.size()) Rehash(2 * (FStart.size() + 1));
    const std::uint64_t h = HashOf(Key.data(), Key.size());
    std::size_t i = h & FMask;
    for (; FSlots[i] >= 0; i = (i + 1) & FMask) {
      const std::size_t k = static_cast<std::size_t>(FSlots[i]);
      if (FHashes[k] == h && Length(k) == Key.size() &&
          std::equal(Key.begin(), Key.end(), FStore.begin() + static_cast<std::ptrdiff_t>(FStart[k])))
        return false;
    }
    FSlots[i] = static_cast<std::int64_t>(FStart.size());
    FStart.push_back(FStore.size());
    FHashes.push_back(h);
    FStore.insert(FStore.end(), Key.begin(), Key.end());
    return true;
  }

private:
  std::vector<std::int32_t> FStore;
  std::vector<std::size_t> FStart;    // per key, into FStore
  std::vector<std::uint64_t> FHashes;  // per key
  std::vector<std::int64_t> FSlots;    // key numbers; -1: empty
  std::size_t FMask = 0;

  std::size_t Length(std::size_t K) const {
    return (K + 1 < FStart.size() ? FStart[K + 1] : FStore.size()) - FStart[K];
  }
  static std::uint64_t HashOf(const std::int32_t* P, std::size_t N) {
    std::uint64_t h = MixBits(N);
    for (std::size_t i = 0; i < N; ++i) h = MixBits(h ^ static_cast<std::uint32_t>(P[i]));
    return h;
  }
  void Rehash(std::size_t AtLeast) {
    std::size_t n = 16;
    while (n < AtLeast) n *= 2;
    FSlots.assign(n, -1);
    FMask = n - 1;
    for (std::size_t k = 0; k < FStart.size(); ++k) {
      std::size_t i = FHashes[k] & FMask;
      while (FSlots[i] >= 0) i = (i + 1) & FMask;
      FSlots[i] = static_cast<std::int64_t>(k);
    }
  }
};

std::int64_t MinPointRecord(const TMavaFileBuffer& B) {
  const std::int64_t coordinate = B.SinglePrecision ? 12 : 24;
  const std::int64_t type = B.Version < Fv299 ? 4 : 1;
  return coordinate + type + 1 + (B.Version >= Fv198 ? 1 : 0);
}

std::int64_t MinFaceRecord(const TMavaFileBuffer& B) { return (B.Version < Fv299 ? 4 : 1) + 4 + 1; }

}  // namespace

// ---------------------------------------------------------------- writing

void TMavaSubdivisionSurface::SaveBinary(TMavaFileBuffer& Destination) {
  const bool byteCounts = Destination.Version >= Fv299;
  // A face count is one byte from 2.99 on: a larger face cannot be written,
  // and writing it anyway would shift every record after it.
  if (byteCounts)
    for (TMavaSubdivisionControlFace* f : ControlFaces)
      if (f->NumberOfPoints() > MaxControlFacePoints)
        throw EMavaSaveError(Translate("The hull has a face of more than 255 points, which this file version "
                                       "cannot store. Split the face before saving."));

  Destination.AddInteger(NumberOfLayers());
  for (const auto& layer : Layers) layer->SaveBinary(Destination);
  Destination.AddInteger(ActiveLayer ? ActiveLayer->GetLayerIndex() : -1);

  // Points in creation order; every index written below is a position in it.
  ControlPoints.Sort();
  // Placed copies of layers are a loading condition's passing view of a
  // moved layer, not part of the model: neither their faces nor the points
  // and edges that only they use are saved (without their faces those would
  // come back as loose geometry).
  std::vector<TMavaSubdivisionControlPoint*> points;
  std::vector<TMavaSubdivisionControlEdge*> edges;
  auto onlyPlaced = [](const auto& Faces) {
    if (Faces.Empty()) return false;
    for (const TMavaSubdivisionFace* f : Faces)
      if (!static_cast<const TMavaSubdivisionControlFace*>(f)->Placed) return false;
    return true;
  };
  if (PlacedFaces.Count() > 0) {
    for (TMavaSubdivisionControlPoint* p : ControlPoints)
      if (!onlyPlaced(p->Faces())) points.push_back(p);
    for (TMavaSubdivisionControlEdge* e : ControlEdges)
      if (!onlyPlaced(e->Faces())) edges.push_back(e);
  } else {
    points.assign(ControlPoints.begin(), ControlPoints.end());
    edges.assign(ControlEdges.begin(), ControlEdges.end());
  }
  auto indexOf = [&points](const TMavasubdivisionPoint* p) {
    auto it = std::lower_bound(points.begin(), points.end(), p,
                               [](const TMavasubdivisionPoint* a, const TMavasubdivisionPoint* b) {
                                 return a->Serial < b->Serial;
                               });
    return it != points.end() && *it == p ? static_cast<std::int32_t>(it - points.begin()) : -1;
  };

  Destination.AddInteger(static_cast<std::int32_t>(points.size()));
  for (TMavaSubdivisionControlPoint* p : points) {
    Destination.AddCoordinate(p->Coordinate);
    if (byteCounts)
      Destination.AddByte(p->VertexType);
    else
      Destination.AddInteger(p->VertexType);
    Destination.AddBoolean(p->GetSelected());
    if (Destination.Version >= Fv198) Destination.AddBoolean(p->Locked);
  }

  Destination.AddInteger(static_cast<std::int32_t>(edges.size()));
  for (TMavaSubdivisionControlEdge* e : edges) {
    Destination.AddInteger(indexOf(e->StartPoint));
    Destination.AddInteger(indexOf(e->EndPoint));
    Destination.AddBoolean(e->Crease);
    Destination.AddBoolean(e->GetSelected());
  }

  if (Destination.Version >= Fv195) {
    Destination.AddInteger(ControlCurves.Count());
    for (TMavaSubdivisionControlCurve* c : ControlCurves) {
      Destination.AddInteger(c->NumberOfControlPoints());
      for (TMavaSubdivisionControlPoint* p : c->ControlPoints) Destination.AddInteger(indexOf(p));
      Destination.AddBoolean(c->GetSelected());
    }
  }

  Destination.AddInteger(ControlFaces.Count());
  for (TMavaSubdivisionControlFace* f : ControlFaces) {
    if (byteCounts)
      Destination.AddByte(static_cast<std::uint8_t>(f->NumberOfPoints()));
    else
      Destination.AddInteger(f->NumberOfPoints());
    for (TMavasubdivisionPoint* p : f->Points()) Destination.AddInteger(indexOf(p));
    Destination.AddInteger(f->Layer ? f->Layer->GetLayerIndex() : -1);
    Destination.AddBoolean(f->GetSelected());
  }
}

// ---------------------------------------------------------------- reading

void TMavaSubdivisionSurface::LoadBinary(TMavaFileBuffer& Source) {
  std::int32_t count = 0;

  // Layers.
  Source.LoadInteger(count);
  if (count > 0 && Source.CheckCount(count, kMinLayerRecord)) {
    TSenderEvent held = std::move(OnChangeLayerData);
    OnChangeLayerData = nullptr;
    Layers.clear();
    ActiveLayer = nullptr;
    for (std::int32_t i = 0; i < count; ++i) AddNewLayer()->LoadBinary(Source);
    OnChangeLayerData = std::move(held);
  }
  FireChangeLayerData(this);

  // The active layer; -1 (no active layer when saved) quietly means the last.
  std::int32_t active = 0;
  Source.LoadInteger(active);
  if (Layers.empty()) AddNewLayer();
  SetActiveLayer(active == -1 ? Layers.back().get() : GetLayer(active));
  FireChangeActiveLayer(ActiveLayer);

  // Control points.
  const std::int32_t firstPoint = ControlPoints.Count();
  Source.LoadInteger(count);
  if (count > 0 && Source.CheckCount(count, MinPointRecord(Source))) {
    ControlPoints.SetCapacity(firstPoint + count);
    for (std::int32_t i = 0; i < count; ++i) {
      auto* p = new TMavaSubdivisionControlPoint(this);
      ControlPoints.Add(p);
      Source.LoadCoordinate(p->Coordinate);
      std::uint8_t type = 0;
      if (Source.Version < Fv299) {
        std::int32_t wide = 0;
        Source.LoadInteger(wide);
        type = static_cast<std::uint8_t>(wide & 0xff);
      } else {
        Source.LoadByte(type);
      }
      p->VertexType = type <= SvCorner ? static_cast<TMavaVertexType>(type) : SvRegular;
      bool selected = false;
      Source.LoadBoolean(selected);
      if (selected) p->SetSelected(true);
      if (Source.Version >= Fv198) Source.LoadBoolean(p->Locked);
    }
  }
  const std::int32_t pointCount = ControlPoints.Count() - firstPoint;
  // A point index of the file: -1 reads as 0; nil when it names no point.
  auto pointAt = [&](std::int32_t index) -> TMavaSubdivisionControlPoint* {
    if (index == -1) index = 0;
    return index >= 0 && index < pointCount ? ControlPoints.Items(firstPoint + index) : nullptr;
  };

  // The points of this record join only each other, so the edges between them
  // are found by their indexes in a hash rather than in the points' lists
  // (one point may carry any number of edges in a damaged file).
  TEdgeIndex edgeByPoints;
  auto edgeKey = [](std::int32_t A, std::int32_t B) {
    if (A == -1) A = 0;
    if (B == -1) B = 0;
    if (A > B) std::swap(A, B);
    return (std::uint64_t(std::uint32_t(A)) << 32) | std::uint32_t(B);
  };
  auto edgeBetween = [&](std::int32_t A, std::int32_t B) -> TMavaSubdivisionControlEdge* {
    return edgeByPoints.Find(edgeKey(A, B));
  };
  // A new edge from A to B (file indexes IA, IB); its points cannot list it yet.
  auto newEdge = [&](TMavaSubdivisionControlPoint* A, TMavaSubdivisionControlPoint* B, std::int32_t IA,
                     std::int32_t IB) {
    auto* e = new TMavaSubdivisionControlEdge(this);
    e->ControlEdge = true;
    ControlEdges.Add(e);
    e->StartPoint = A;
    e->EndPoint = B;
    A->EdgeList.Append(e, nullptr);
    B->EdgeList.Append(e, nullptr);
    edgeByPoints.Add(edgeKey(IA, IB), e);
    return e;
  };

  // Control edges.
  Source.LoadInteger(count);
  if (count > 0 && Source.CheckCount(count, kMinEdgeRecord)) {
    ControlEdges.SetCapacity(ControlEdges.Count() + count);
    edgeByPoints.Reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
      std::int32_t s = 0, t = 0;
      bool crease = false, selected = false;
      Source.LoadInteger(s);
      Source.LoadInteger(t);
      Source.LoadBoolean(crease);
      Source.LoadBoolean(selected);
      TMavaSubdivisionControlPoint* a = pointAt(s);
      TMavaSubdivisionControlPoint* b = pointAt(t);
      if (!a || !b || a == b || edgeBetween(s, t)) continue;
      TMavaSubdivisionControlEdge* e = newEdge(a, b, s, t);
      e->Crease = crease;
      if (selected) e->SetSelected(true);
    }
  }

  // Control curves.
  if (Source.Version >= Fv195) {
    Source.LoadInteger(count);
    if (count > 0 && Source.CheckCount(count, kMinCurveRecord)) {
      std::vector<std::int32_t> indexes;
      for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t n = 0;
        Source.LoadInteger(n);
        if (n < 0 || !Source.CheckCount(n, 4)) n = 0;
        indexes.resize(static_cast<std::size_t>(n));
        for (std::int32_t& index : indexes) Source.LoadInteger(index);
        bool selected = false;
        Source.LoadBoolean(selected);
        // A curve runs along control edges that refer to it: that is how a
        // deleted or collapsed edge or point reaches the curve. A stored
        // curve that jumps between points no edge joins, or follows an edge
        // that another curve (or itself) already holds, is kept as the runs
        // in between; indexes that name no point are skipped.
        TMavaSubdivisionControlCurve* curve = nullptr;
        auto finish = [&]() {
          if (!curve) return;
          if (curve->NumberOfControlPoints() < 2) {
            delete curve;
          } else {
            curve->ResetRefinement();
            ControlCurves.Add(curve);
            if (selected) curve->SetSelected(true);
          }
          curve = nullptr;
        };
        std::int32_t previousIndex = 0;
        for (const std::int32_t index : indexes) {
          TMavaSubdivisionControlPoint* p = index == -1 ? nullptr : pointAt(index);
          if (!p) continue;
          if (curve) {
            TMavaSubdivisionControlEdge* e = edgeBetween(previousIndex, index);
            if (e && !e->Curve)
              e->Curve = curve;
            else
              finish();
          }
          if (!curve) curve = new TMavaSubdivisionControlCurve(this);
          curve->AddControlPoint(p);
          previousIndex = index;
        }
        finish();
      }
    }
  }

  // Control faces.
  Source.LoadInteger(count);
  bool missingEdge = false;
  if (count > 0 && Source.CheckCount(count, MinFaceRecord(Source))) {
    ControlFaces.SetCapacity(ControlFaces.Count() + count);
    std::vector<TMavaSubdivisionControlPoint*> points;
    std::vector<std::int32_t> indexes, fileIndexes;  // the file's indexes of the points, sorted and in order
    TFaceKeySet faceKeys;  // sorted point indexes of each face read
    for (std::int32_t i = 0; i < count; ++i) {
      std::int32_t n = 0;
      if (Source.Version < Fv299) {
        Source.LoadInteger(n);
      } else {
        std::uint8_t small = 0;
        Source.LoadByte(small);
        n = small;
      }
      if (n < 0 || !Source.CheckCount(n, 4)) n = 0;
      // Distinct points in order; a point listed twice is taken once.
      points.clear();
      indexes.clear();
      for (std::int32_t k = 0; k < n; ++k) {
        std::int32_t index = 0;
        Source.LoadInteger(index);
        TMavaSubdivisionControlPoint* p = pointAt(index);
        if (p && !p->Collected_) {
          p->Collected_ = true;
          points.push_back(p);
          indexes.push_back(index == -1 ? 0 : index);
        }
      }
      for (TMavaSubdivisionControlPoint* p : points) p->Collected_ = false;
      std::int32_t layerIndex = 0;
      bool selected = false;
      Source.LoadInteger(layerIndex);
      Source.LoadBoolean(selected);
      if (points.size() < 3) continue;
      // A second face over the same points (in any order) is damage: the
      // first one stays.
      fileIndexes = indexes;
      std::sort(indexes.begin(), indexes.end());
      if (!faceKeys.Insert(indexes)) continue;

      // The face is new, so none of its points or edges lists it yet.
      auto* face = new TMavaSubdivisionControlFace(this);
      ControlFaces.Add(face);
      face->PointList.Reserve((std::uint32_t)points.size(), nullptr);
      for (TMavaSubdivisionControlPoint* p : points) {
        face->PointList.Append(p, nullptr);
        p->FaceList.Append(face, nullptr);
      }
      TMavaSubdivisionLayer* layer =
          layerIndex >= 0 && layerIndex < NumberOfLayers() ? Layers[layerIndex].get() : Layers[0].get();
      layer->AddControlFace(face, false);
      if (selected) face->SetSelected(true);
      const std::size_t m = points.size();
      for (std::size_t k = 0; k < m; ++k) {
        const std::size_t j = k == 0 ? m - 1 : k - 1;
        TMavaSubdivisionControlEdge* e = edgeBetween(fileIndexes[j], fileIndexes[k]);
        if (!e) {
          e = newEdge(points[j], points[k], fileIndexes[j], fileIndexes[k]);
          e->Crease = true;
          missingEdge = true;
        }
        e->FaceList.Append(face, nullptr);
      }
    }
  }
  // One report for the whole section, however many sides were repaired.
  if (missingEdge) MessageDlg(Translate("Could not find edge!"), mtError, mbOK);

  SetBuild(false);
  NetChecked = true;
  FireChangeLayerData(this);
  FireChangeActiveLayer(ActiveLayer);
}
