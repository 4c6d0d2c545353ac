// Frame time of the OpenGL viewport with a large cached mesh: the mesh is
// built once, and each frame only draws it (no rebuild, nothing sorted).
// Needs a display: run under xvfb-run (Mesa llvmpipe there).
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <QApplication>
#include <QImage>

#include <cmath>

#include "BenchMeshes.h"
#include "drawing/MavaOpenGLMesh.h"
#include "BenchGL.h"
#include "viewports/gui/MavaOpenGLSetup.h"
#include "viewports/gui/MavaOpenGLViewport.h"

namespace {

void SetupView(TMavaOpenGLViewport& V, TMavaOpenGLTriangleMesh& Mesh) {
  V.resize(800, 600);
  V.OnRequestExtents = [](TMavaOpenGLViewport&, T3DCoordinate& Min, T3DCoordinate& Max) {
    Min = {0, 0, -1};
    Max = {10, 10, 1};
  };
  V.OnRedraw = [&Mesh](TMavaOpenGLViewport& View, std::int32_t) {
    View.SetColor(200, 180, 120, 255);
    Mesh.DrawIndexed(View);
  };
  V.ZoomExtents(true);
}

// 500 x 500 quads: 500,000 triangles, drawn in the shaded perspective view.
void BM_FrameOfCachedMesh(benchmark::State& State) {
  EnsureGLApplication();
  TMavaOpenGLTriangleMesh mesh = WavyGrid(static_cast<int>(State.range(0)));
  TBenchViewport v;
  SetupView(v, mesh);
  v.show();
  QCoreApplication::processEvents();
  if (v.context() == nullptr) {
    State.SkipWithError("no OpenGL context (run under xvfb-run)");
    return;
  }
  v.Frame();  // the first frame (context state, lights) is not timed
  for (auto _ : State) v.Frame();
  State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(mesh.TriangleCount()));
  State.counters["triangles"] = static_cast<double>(mesh.TriangleCount());
}
BENCHMARK(BM_FrameOfCachedMesh)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

// One 1000 x 1000 picture of the same scene offscreen, read back.
void BM_OffscreenPicture(benchmark::State& State) {
  EnsureGLApplication();
  TMavaOpenGLTriangleMesh mesh = WavyGrid(static_cast<int>(State.range(0)));
  TMavaOpenGLViewport v;
  SetupView(v, mesh);
  v.RenderToBitmap(100, 100, ViewportColorNone);
  for (auto _ : State) benchmark::DoNotOptimize(v.RenderToBitmap(1000, 1000, ViewportColorNone).constBits());
}
BENCHMARK(BM_OffscreenPicture)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
