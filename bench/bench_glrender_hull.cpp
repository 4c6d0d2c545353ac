// The shaded hull in the OpenGL viewport: a frame of a level-3 hull of 2,000
// control faces once its meshes are cached (nothing is rebuilt per frame),
// and what moving one control point costs: the refined positions and every
// face's shading mesh anew, alone and as the next frame.
// Needs a display: run under xvfb-run (Mesa llvmpipe there).
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <QApplication>

#include <cmath>

#include "surface/MavaSubdivisionSurface.h"
#include "BenchGL.h"
#include "viewports/gui/MavaOpenGLSetup.h"
#include "viewports/gui/MavaOpenGLViewport.h"

namespace {

// A half hull of 50 x 40 control quads: 40 m long, sections of radius 4 m.
std::unique_ptr<TMavaSubdivisionSurface> Hull() {
  auto s = TMavaSubdivisionSurface::Create();
  const int nx = 50, ny = 40;
  std::vector<TMavaSubdivisionControlPoint*> p;
  for (int i = 0; i <= nx; ++i)
    for (int j = 0; j <= ny; ++j) {
      const double x = 40.0 * i / nx, a = M_PI / 2 * j / ny;
      const double r = 4.0 * (0.3 + 0.7 * std::sin(M_PI * i / nx));
      p.push_back(s->AddControlPoint({x, r * std::sin(a), 4.0 - r * std::cos(a)}, false));
    }
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j) {
      auto at = [&](int a, int b) { return p[a * (ny + 1) + b]; };
      s->AddControlFaceFromPoints({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)}, true, s->ActiveLayer);
    }
  s->SetSubdivisionLevel(3);
  s->Rebuild();
  return s;
}

struct THullScene {
  // The application must exist before the viewport widget is made.
  bool Application = (EnsureGLApplication(), true);
  std::unique_ptr<TMavaSubdivisionSurface> S = Hull();
  TBenchViewport V;
  bool Ready = false;
  THullScene() {
    V.resize(800, 600);
    V.OnRequestExtents = [this](TMavaOpenGLViewport&, T3DCoordinate& Min, T3DCoordinate& Max) {
      Min = {0, -4, 0};
      Max = {40, 4, 4};
    };
    V.OnRedraw = [this](TMavaOpenGLViewport& View, std::int32_t) { S->DrawGL(View, nullptr); };
    V.SetViewportMode(VmShade);
    S->ShowBothSides = true;
    V.ZoomExtents(true);
    V.show();
    QCoreApplication::processEvents();
    Ready = V.context() != nullptr;
    if (Ready) V.Frame();  // builds the meshes
  }
};

void BM_HullFrameLevel3(benchmark::State& State) {
  THullScene scene;
  if (!scene.Ready) {
    State.SkipWithError("no OpenGL context (run under xvfb-run)");
    return;
  }
  for (auto _ : State) scene.V.Frame();
  State.counters["control faces"] = scene.S->NumberOfControlFaces();
  State.counters["refined faces"] = scene.S->NumberOfFaces();
}
BENCHMARK(BM_HullFrameLevel3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Moving one point, then the refined positions and every shading mesh anew.
void BM_HullShadingRebuildAfterMove(benchmark::State& State) {
  THullScene scene;
  TMavaSubdivisionControlPoint* p = scene.S->GetControlPoint(1000);
  const T3DCoordinate home = p->Coordinate;
  int k = 0;
  for (auto _ : State) {
    p->SetCoordinate({home.X, home.Y + 0.01 * (++k % 2), home.Z});
    scene.S->Rebuild();
    for (TMavaSubdivisionControlFace* f : scene.S->ControlFaces) f->BuildGLMesh();
  }
}
BENCHMARK(BM_HullShadingRebuildAfterMove)->Unit(benchmark::kMillisecond);

// The same as the frame that follows the move.
void BM_HullFrameAfterMove(benchmark::State& State) {
  THullScene scene;
  if (!scene.Ready) {
    State.SkipWithError("no OpenGL context (run under xvfb-run)");
    return;
  }
  TMavaSubdivisionControlPoint* p = scene.S->GetControlPoint(1000);
  const T3DCoordinate home = p->Coordinate;
  int k = 0;
  for (auto _ : State) {
    p->SetCoordinate({home.X, home.Y + 0.01 * (++k % 2), home.Z});
    scene.V.Frame();
  }
}
BENCHMARK(BM_HullFrameAfterMove)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
