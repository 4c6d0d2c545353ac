#pragma once
// A few small nets that exercise every refinement rule (creases, a corner,
// a control curve, triangles, a pentagon, valence 3 and 5, a placed copy),
// and digests of a built surface: a hash of the refined coordinates' bits in
// point order and a hash of the saved bytes.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <algorithm>
#include <unordered_map>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "support/HullFixtures.h"
#include "surface/MavaSubdivisionSurface.h"

namespace hullnets {

inline std::uint64_t Fnv(std::uint64_t H, const void* Data, std::size_t Size) {
  const auto* b = static_cast<const unsigned char*>(Data);
  for (std::size_t i = 0; i < Size; ++i) H = (H ^ b[i]) * 1099511628211ull;
  return H;
}
constexpr std::uint64_t kFnvStart = 14695981039346656037ull;

// Every refined coordinate, bit for bit, in the order of the surface's points.
inline std::uint64_t CoordinateHash(const TMavaSubdivisionSurface& S) {
  std::uint64_t h = kFnvStart;
  for (TMavasubdivisionPoint* p : S.Points) {
    const double xyz[3] = {p->Coordinate.X, p->Coordinate.Y, p->Coordinate.Z};
    h = Fnv(h, xyz, sizeof xyz);
  }
  return h;
}

// The refined topology and every order in it: each point's faces and edges,
// each edge's ends, flags, curve and faces, each control face's children,
// child edges and boundary edges, the surface's edge list, the curves'
// refined points, and the order of creation (serials) over all refined
// elements. Elements are named by their place in the surface's lists.
inline std::uint64_t TopologyHash(const TMavaSubdivisionSurface& S) {
  std::unordered_map<const void*, std::int64_t> id;
  std::vector<std::pair<std::uint64_t, std::int64_t>> serials;
  for (std::int32_t i = 0; i < S.Points.Count(); ++i) {
    id[S.Points.Items(i)] = i;
    serials.push_back({S.Points.Items(i)->Serial, i});
  }
  for (std::int32_t i = 0; i < S.ControlPoints.Count(); ++i) id[S.ControlPoints.Items(i)] = -1 - i;
  std::int64_t edges = 0, faces = 0;
  auto edge = [&](const TMavaSubdivisionEdge* e) {
    if (id.emplace(e, 1000000000 + edges).second) {
      serials.push_back({e->Serial, 1000000000 + edges});
      ++edges;
    }
  };
  for (TMavaSubdivisionEdge* e : S.Edges) edge(e);
  for (TMavaSubdivisionControlFace* cf : S.RefinedFaces()) {
    for (TMavaSubdivisionEdge* e : cf->ChildEdges) edge(e);
    for (TMavaSubdivisionFace* f : cf->Children) {
      id[f] = 2000000000 + faces;
      serials.push_back({f->Serial, 2000000000 + faces});
      ++faces;
    }
  }
  std::uint64_t h = kFnvStart;
  auto put = [&h](std::int64_t v) { h = Fnv(h, &v, sizeof v); };
  auto ref = [&](const void* p) { put(p ? (id.count(p) ? id.at(p) : -999999999) : -888888888); };
  for (TMavasubdivisionPoint* p : S.Points) {
    put(p->VertexType);
    put(p->NumberOfFaces());
    for (TMavaSubdivisionFace* f : p->Faces()) ref(f);
    put(p->NumberOfEdges());
    for (TMavaSubdivisionEdge* e : p->Edges()) ref(e);
    put(p->GetIndex());
  }
  std::vector<const TMavaSubdivisionEdge*> all(edges);
  for (const auto& [p, i] : id)
    if (i >= 1000000000 && i < 2000000000) all[i - 1000000000] = static_cast<const TMavaSubdivisionEdge*>(p);
  for (const TMavaSubdivisionEdge* e : all) {
    ref(e->StartPoint);
    ref(e->EndPoint);
    put(e->Crease * 2 + e->ControlEdge);
    put(e->Curve ? S.ControlCurves.IndexOf(e->Curve) : -1);
    for (TMavaSubdivisionFace* f : e->Faces()) ref(f);
  }
  for (TMavaSubdivisionControlFace* cf : S.RefinedFaces()) {
    put(cf->NumberOfChildren());
    for (TMavaSubdivisionFace* f : cf->Children) {
      put(f->NumberOfPoints());
      for (TMavasubdivisionPoint* p : f->Points()) ref(p);
    }
    for (TMavaSubdivisionEdge* e : cf->ChildEdges) ref(e);
    put(-5);
    for (TMavaSubdivisionEdge* e : cf->BoundaryEdges) ref(e);
    put(-6);
  }
  for (TMavaSubdivisionControlCurve* c : S.ControlCurves) {
    for (TMavasubdivisionPoint* p : c->RefinedPoints) ref(p);
    put(-7);
    for (int i = 0; i < c->ControlPoints.Count(); ++i) ref(c->ControlPoints.Data(i));
    put(-8);
  }
  std::sort(serials.begin(), serials.end());
  for (const auto& s : serials) put(s.second);
  return h;
}

inline std::vector<std::uint8_t> SavedBytes(TMavaSubdivisionSurface& S) {
  TMavaFileBuffer b;
  b.Version = CurrentVersion;
  b.SinglePrecision = false;
  S.SaveBinary(b);
  return std::vector<std::uint8_t>(b.GetBytes(), b.GetBytes() + b.Size());
}

inline std::uint64_t BytesHash(const std::vector<std::uint8_t>& Bytes) {
  return Fnv(kFnvStart, Bytes.data(), Bytes.size());
}

// A 4 x 3 grid over a wavy height field with a crease line, a corner and a
// control curve along the crease.
inline std::unique_ptr<TMavaSubdivisionSurface> CreasedGrid() {
  auto s = TMavaSubdivisionSurface::Create();
  auto g = AddQuadGrid(*s, 4, 3, 0.7, 0, 0, [](double x, double y) { return std::sin(1.3 * x) * std::cos(0.9 * y); });
  // Row 1 (points 5..9) is a crease line with a curve along it.
  auto* c = new TMavaSubdivisionControlCurve(s.get());
  for (int i = 5; i <= 9; ++i) c->AddControlPoint(g[i]);
  s->AddControlCurve(c);
  for (int i = 6; i <= 9; ++i) {
    TMavaSubdivisionEdge* e = s->EdgeExists(g[i - 1], g[i]);
    e->SetCrease(true);
    e->Curve = c;
  }
  g[12]->VertexType = SvCorner;
  return s;
}

// A triangle, a quad and a pentagon sharing edges.
inline std::unique_ptr<TMavaSubdivisionSurface> MixedFaces(bool Quads) {
  auto m = TMavaSubdivisionSurface::Create();
  std::vector<TMavaSubdivisionControlPoint*> p;
  for (auto c : std::vector<T3DCoordinate>{{0, 0, 0}, {1, 0, 0.2}, {2, 0, 0}, {0, 1, 0.1}, {1, 1, 0.5}, {2, 1, 0.3},
                                           {3, 0.5, 0}, {1, 2, 0}})
    p.push_back(m->AddControlPoint(c, false));
  m->AddControlFaceFromPoints({p[0], p[1], p[4], p[3]}, true, nullptr);
  m->AddControlFaceFromPoints({p[1], p[2], p[6], p[5], p[4]}, true, nullptr);
  m->AddControlFaceFromPoints({p[3], p[4], p[7]}, true, nullptr);
  m->QuadSubdivision = Quads;
  return m;
}

// A closed cube (valence 3 everywhere) with one corner pulled out.
inline std::unique_ptr<TMavaSubdivisionSurface> PulledCube() {
  auto s = TMavaSubdivisionSurface::Create();
  AddCube(*s, 2.0);
  TMavaSubdivisionControlPoint* p = s->GetControlPoint(0);
  p->SetCoordinate({p->Coordinate.X - 0.4, p->Coordinate.Y - 0.3, p->Coordinate.Z - 0.5});
  return s;
}

// A small grid and a placed, turned copy of it in a second layer.
inline std::unique_ptr<TMavaSubdivisionSurface> GridWithPlacedCopy() {
  auto s = TMavaSubdivisionSurface::Create();
  TMavaSubdivisionLayer* source = s->ActiveLayer;
  AddQuadGrid(*s, 2, 2, 1.0, 0, 0, [](double x, double y) { return 0.2 * x * x - 0.1 * x * y; });
  s->SetSubdivisionLevel(1);
  s->Rebuild();
  TMavaSubdivisionLayer* target = s->AddNewLayer();
  target->SetSymmetric(false);
  source->CopyTransformed(*target, {1, 1, 0}, {0, 0, 3}, {0, 30, 90});
  return s;
}

// The creased grid with a control edge that no face uses (hanging off the
// net) and a control point that belongs to nothing.
inline std::unique_ptr<TMavaSubdivisionSurface> LooseEnds() {
  auto s = CreasedGrid();
  TMavaSubdivisionControlPoint* tip = s->AddControlPoint({-1.0, -1.0, 0.5}, false);
  s->AddControlEdge(s->GetControlPoint(0), tip);
  s->AddControlPoint({5.0, 5.0, 5.0}, false);
  return s;
}

struct TNamedNet {
  const char* Name;
  std::function<std::unique_ptr<TMavaSubdivisionSurface>()> Make;
};

inline std::vector<TNamedNet> Nets() {
  return {{"creased-grid", CreasedGrid},
          {"mixed", [] { return MixedFaces(false); }},
          {"mixed-quads", [] { return MixedFaces(true); }},
          {"cube", PulledCube},
          {"placed", GridWithPlacedCopy},
          {"loose", LooseEnds}};
}

}  // namespace hullnets
