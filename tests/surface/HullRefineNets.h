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

struct TNamedNet {
  const char* Name;
  std::function<std::unique_ptr<TMavaSubdivisionSurface>()> Make;
};

inline std::vector<TNamedNet> Nets() {
  return {{"creased-grid", CreasedGrid},
          {"mixed", [] { return MixedFaces(false); }},
          {"mixed-quads", [] { return MixedFaces(true); }},
          {"cube", PulledCube},
          {"placed", GridWithPlacedCopy}};
}

}  // namespace hullnets
