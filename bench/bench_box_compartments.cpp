// A dozen box compartments along a hull of 2,000 control faces refined to
// level 3 (the half Wigley net, 50 x 40 quads, stem, keel and stern on the
// centre plane),
// each from the centre plane to the shell, from the shell to a deck at
// z = 4, on both sides: their rebuild after their bodies were dropped,
// against six single plane cuts of the whole hull (both sides) for each
// compartment, in turn. Goal: the rebuild takes at most twice the cuts.
// Also the evaluation of the boundary planes alone, which drawing repeats
// every frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchInTurn.h"
#include "../tests/support/WigleyNet.h"
#include "foundation/FasterList.h"
#include "foundation/MavaBaseUnitText.h"
#include "geometry/MavaPolyMesh.h"
#include "model/TavrenUnit.h"
#include "surface/MavaPolyMeshFromSurface.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"
#include "tanks/MavaBoxCompartment.h"
#include "tanks/MavaTanklist.h"

namespace {

constexpr int BoxBenchCount = 12;
constexpr double BoxBenchL = 50.0, BoxBenchB = 8.0, BoxBenchH = 5.0;

struct TBoxBench {
  std::unique_ptr<TTavren> Model = WigleyNetSupport::WigleyNetModel(BoxBenchL, BoxBenchB, BoxBenchH, 50, 40, 3, false);
  std::unique_ptr<TMavaTank> Tank = TTavrenBase::Create<TMavaTank>(Model.get());
  std::vector<TMavaTankBoxCompartment*> Boxes;
  // The whole refined hull on both sides.
  std::unique_ptr<TMavaPolyMesh> Hull = TMavaPolyMesh::Create();

  TBoxBench() {
    Tank->Quiet = true;
    const double x0 = 5.0, length = (BoxBenchL - 10.0) / BoxBenchCount;
    for (int i = 0; i < BoxBenchCount; ++i) {
      auto* b = static_cast<TMavaTankBoxCompartment*>(
          Tank->AddCompartment(TTavrenBase::Create<TMavaTankBoxCompartment>(Model.get())));
      b->SetExpression(MavaBoxExpressions::Aft, FloatToDec(x0 + length * i, 3, 3, '.'));
      b->SetExpression(MavaBoxExpressions::Forward, FloatToDec(x0 + length * (i + 1), 3, 3, '.'));
      b->SetExpression(2, "0");      // inside: the centre plane
      b->SetExpression(4, "SHELL");  // outside
      b->SetExpression(3, "SHELL");  // bottom
      b->SetExpression(7, "4");      // top: a deck below the sheer
      b->Side = MavaTanks::SideCentre;
      Boxes.push_back(b);
    }
    TFasterList<TMavaSubdivisionControlFace> faces;
    for (std::int32_t l = 0; l < Model->NumberOfLayers(); ++l)
      for (std::int32_t f = 0; f < Model->Layer(l)->NumberOfItems(); ++f) faces.Add(Model->Layer(l)->GetItem(f));
    bool overlap = false;
    CopySubdivisionMesh(*Hull, true, faces, overlap, false);
  }
};

TBoxBench& BoxBench() {
  static TBoxBench bench;
  return bench;
}

void BM_BoxCompartmentsRebuild_RatioInTurn(benchmark::State& State) {
  TBoxBench& b = BoxBench();
  std::vector<std::vector<T3DPlane>> planes;
  for (TMavaTankBoxCompartment* c : b.Boxes) {
    planes.emplace_back();
    c->CollectBoundaryPlanes(planes.back());
  }
  double volume = 0.0;
  std::size_t faces = 0;
  InTurn(
      State,
      [&] {
        volume = 0.0;
        for (TMavaTankBoxCompartment* c : b.Boxes) volume += c->GetVolume();
        benchmark::DoNotOptimize(volume);
      },
      [&] {
        faces = 0;
        for (const std::vector<T3DPlane>& six : planes)
          for (const T3DPlane& p : six) {
            std::unique_ptr<TMavaPolyMesh> part = b.Hull->PartBelowPlane(p);
            faces += part ? static_cast<std::size_t>(part->NumberOfFaces()) : 0;
          }
        benchmark::DoNotOptimize(faces);
      },
      [&] {
        for (TMavaTankBoxCompartment* c : b.Boxes) c->SetBuilt(false);
      });
  std::size_t boxFaces = 0;
  bool closed = true;
  for (TMavaTankBoxCompartment* c : b.Boxes) {
    c->GetVolume();
    boxFaces += static_cast<std::size_t>(c->Mesh->NumberOfFaces());
    closed = closed && !c->NotClosed;
  }
  State.counters["control faces"] = static_cast<double>(b.Model->Surface->NumberOfControlFaces());
  State.counters["hull faces"] = static_cast<double>(b.Hull->NumberOfFaces());
  State.counters["faces per box"] = static_cast<double>(boxFaces) / BoxBenchCount;
  State.counters["volume"] = volume;
  State.counters["all closed"] = closed ? 1.0 : 0.0;
}
BENCHMARK(BM_BoxCompartmentsRebuild_RatioInTurn)->Unit(benchmark::kMillisecond)->Iterations(4);

// The six boundary records and eight corners of every box, as each frame
// that draws their outlines asks for them.
void BM_BoxCompartmentsBoundaryPlanes(benchmark::State& State) {
  TBoxBench& b = BoxBench();
  for (auto _ : State)
    for (TMavaTankBoxCompartment* c : b.Boxes) benchmark::DoNotOptimize(c->BoundaryPlanes());
}
BENCHMARK(BM_BoxCompartmentsBoundaryPlanes)->Unit(benchmark::kMicrosecond);

}  // namespace
