// The shaded hull in the OpenGL viewport: a frame of a level-3 hull of 2,000
// control faces (512,000 triangles with both sides shown) with its control
// net of 2,091 points and 20 stations, against a minimal frame that draws
// the same triangles, net lines, net points and station lines from buffers
// with one call each; and a drag step (one control point moved, positions
// replayed) alone and with the drawing buffers brought up to date and
// uploaded.
// NO_UNDERWATER set in the environment turns the underwater shading off
// (then no face is cut at the waterline, in a frame or a drag step).
// Needs a display: run under xvfb-run (Mesa llvmpipe there). A software
// renderer hides most of what draw calls and uploads cost on a graphics
// card: the ratios here bound the overhead of the program's own drawing.
#define GL_GLEXT_PROTOTYPES 1
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "model/MavaDisplaySettings.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaIntersection.h"
#include "model/TavrenUnit.h"
#include "surface/MavaSubdivisionSurface.h"
#include "BenchGL.h"
#include "BenchInTurn.h"
#include "geometry/MavaSpline.h"
#include "viewports/gui/MavaOpenGLSetup.h"
#include "viewports/gui/MavaOpenGLViewport.h"

namespace {

// A half hull of 50 x 40 control quads: 40 m long, sections of radius 4 m.
void AddHull(TMavaSubdivisionSurface& S) {
  const int nx = 50, ny = 40;
  std::vector<TMavaSubdivisionControlPoint*> p;
  for (int i = 0; i <= nx; ++i)
    for (int j = 0; j <= ny; ++j) {
      const double x = 40.0 * i / nx, a = M_PI / 2 * j / ny;
      const double r = 4.0 * (0.3 + 0.7 * std::sin(M_PI * i / nx));
      p.push_back(S.AddControlPoint({x, r * std::sin(a), 4.0 - r * std::cos(a)}, false));
    }
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j) {
      auto at = [&](int a, int b) { return p[a * (ny + 1) + b]; };
      S.AddControlFaceFromPoints({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)}, true, S.ActiveLayer);
    }
  S.SetSubdivisionLevel(3);
}

struct THullModelScene {
  bool Application = (EnsureGLApplication(), true);
  std::unique_ptr<TTavren> M = TTavren::Create();
  TBenchViewport V;
  bool Ready = false;
  THullModelScene() {
    AddHull(*M->Surface);
    M->Surface->ActiveLayer->SetSymmetric(true);
    M->Display->SetModelView(TMavaModelView::MvBoth);
    M->Display->SetShowControlNet(true);
    M->Display->SetShowStations(true);
    M->Display->SetShowGrid(false);
    if (std::getenv("NO_UNDERWATER") != nullptr) M->ProjectSettings->SetShadeUnderwater(false);
    for (int k = 0; k < 20; ++k) {
      auto I = std::make_unique<TMavaIntersection>(M.get());
      I->IntersectionType = FiStation;
      I->SetPlane({1, 0, 0, -(1.0 + 38.0 * k / 19.0)});
      M->Stations.push_back(std::move(I));
    }
    M->Rebuild();
    M->PrepareDrawing();
    V.resize(800, 600);
    V.OnRequestExtents = [](TMavaOpenGLViewport&, T3DCoordinate& Min, T3DCoordinate& Max) {
      Min = {0, -4, 0};
      Max = {40, 4, 4};
    };
    V.OnRedraw = [this](TMavaOpenGLViewport& View, std::int32_t) { M->Draw(View); };
    V.SetViewportMode(VmShade);
    V.SetView(VPerspective);
    V.ZoomExtents(true);
    V.show();
    QCoreApplication::processEvents();
    Ready = V.context() != nullptr;
    if (Ready) V.Frame();  // uploads the buffers
  }
};

void BM_HullFrameWithNetAndStations(benchmark::State& State) {
  THullModelScene scene;
  if (!scene.Ready) {
    State.SkipWithError("no OpenGL context (run under xvfb-run)");
    return;
  }
  for (auto _ : State) scene.V.Frame();
  State.counters["refined faces"] = scene.M->Surface->NumberOfFaces();
}
BENCHMARK(BM_HullFrameWithNetAndStations)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frame with the stations sampled from their splines in every
// frame, as they were drawn before their lines were kept.
void BM_HullFrameStationsSampledEachFrame(benchmark::State& State) {
  THullModelScene scene;
  if (!scene.Ready) {
    State.SkipWithError("no OpenGL context (run under xvfb-run)");
    return;
  }
  TMavaIntersection::SampleCurvesInFrames = true;
  for (auto _ : State) scene.V.Frame();
  TMavaIntersection::SampleCurvesInFrames = false;
}
BENCHMARK(BM_HullFrameStationsSampledEachFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frame with the stations' curvature plots shown: from the samples the
// drawing update keeps (0) or sampled in every frame (1). Thread CPU time
// is the figure to read: the sampling is the drawing thread's work.
void BM_HullFrameWithCurvaturePlots(benchmark::State& State) {
  THullModelScene scene;
  if (!scene.Ready) {
    State.SkipWithError("no OpenGL context (run under xvfb-run)");
    return;
  }
  for (auto& I : scene.M->Stations) I->ShowCurvature = true;
  scene.M->Display->SetShowCurvature(true);
  scene.M->PrepareDrawing();
  TMavaIntersection::SampleCurvesInFrames = State.range(0) != 0;
  scene.V.Frame();
  std::vector<double> times;
  for (auto _ : State) {
    const double t0 = ThreadSeconds();
    scene.V.Frame();
    times.push_back(ThreadSeconds() - t0);
  }
  TMavaIntersection::SampleCurvesInFrames = false;
  std::sort(times.begin(), times.end());
  State.counters["drawing thread ms"] = 1e3 * times[times.size() / 2];
}
BENCHMARK(BM_HullFrameWithCurvaturePlots)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same content drawn the plainest way: one buffer and one call each for
// the triangles (both halves), the net lines, the net points and the
// station lines (both halves, the samples the frame draws: the software
// renderer's smoothed lines are dear enough for their number to weigh),
// lit and coloured alike.
struct TReferenceScene {
  THullModelScene Scene;
  GLuint Buffers[8] = {};
  GLsizei Triangles = 0, NetLines = 0, NetPoints = 0, StationLines = 0;
  TReferenceScene() {
    if (!Scene.Ready) return;
    TMavaSubdivisionSurface& S = *Scene.M->Surface;
    const TMavaLayerDrawCache& cache = S.ActiveLayer->DrawCache;
    // Both halves as one vertex list.
    TMavaOpenGLVertices vertices = cache.Faces.Vertices;
    std::vector<std::uint32_t> indices = cache.Faces.Indices;
    const std::uint32_t n = static_cast<std::uint32_t>(vertices.size());
    for (std::uint32_t i = 0; i < n; ++i) {
      TMavaOpenGLVertex v = vertices[i];
      v.Position[1] = -v.Position[1];
      v.Normal[1] = -v.Normal[1];
      vertices.push_back(v);
    }
    const std::size_t t = indices.size();
    for (std::size_t i = 0; i < t; i += 3) indices.insert(indices.end(), {indices[i + 1] + n, indices[i] + n, indices[i + 2] + n});
    Triangles = static_cast<GLsizei>(indices.size());
    std::vector<float> net, points, stations;
    for (int i = 0; i < S.NumberOfControlEdges(); ++i) {
      const TMavaSubdivisionControlEdge* e = S.GetControlEdge(i);
      for (const T3DCoordinate& p : {e->StartPoint->Coordinate, e->EndPoint->Coordinate})
        net.insert(net.end(), {float(p.X), float(p.Y), float(p.Z)});
    }
    for (int i = 0; i < S.NumberOfControlPoints(); ++i) {
      const T3DCoordinate p = S.GetControlPoint(i)->Coordinate;
      points.insert(points.end(), {float(p.X), float(p.Y), float(p.Z)});
    }
    // The stations as the frame draws them: their kept samples, on both
    // halves (the model shows both sides).
    for (const float side : {1.0f, -1.0f})
      for (auto& I : Scene.M->Stations) {
        const TMavaGLBufferedMesh& lines = I->LineMesh();
        for (const std::uint32_t k : lines.Indices) {
          const float* p = lines.Vertices[k].Position;
          stations.insert(stations.end(), {p[0], side * p[1], p[2]});
        }
      }
    NetLines = static_cast<GLsizei>(net.size() / 3);
    NetPoints = static_cast<GLsizei>(points.size() / 3);
    StationLines = static_cast<GLsizei>(stations.size() / 3);
    Scene.V.makeCurrent();
    glGenBuffers(5, Buffers);
    auto upload = [](GLenum Kind, GLuint B, const auto& Data) {
      glBindBuffer(Kind, B);
      glBufferData(Kind, static_cast<GLsizeiptr>(Data.size() * sizeof(Data[0])), Data.data(), GL_STATIC_DRAW);
    };
    upload(GL_ARRAY_BUFFER, Buffers[0], vertices);
    upload(GL_ELEMENT_ARRAY_BUFFER, Buffers[1], indices);
    upload(GL_ARRAY_BUFFER, Buffers[2], net);
    upload(GL_ARRAY_BUFFER, Buffers[3], points);
    upload(GL_ARRAY_BUFFER, Buffers[4], stations);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    Scene.V.doneCurrent();
    Scene.V.OnRedraw = [this](TMavaOpenGLViewport&, std::int32_t) { Draw(); };
  }
  void Draw() {
    glColor3ub(200, 200, 200);
    glBindBuffer(GL_ARRAY_BUFFER, Buffers[0]);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(TMavaOpenGLVertex), reinterpret_cast<void*>(offsetof(TMavaOpenGLVertex, Position)));
    glNormalPointer(GL_FLOAT, sizeof(TMavaOpenGLVertex), reinterpret_cast<void*>(offsetof(TMavaOpenGLVertex, Normal)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, Buffers[1]);
    glDrawElements(GL_TRIANGLES, Triangles, GL_UNSIGNED_INT, nullptr);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisable(GL_LIGHTING);
    glColor3ub(0, 0, 0);
    for (auto [buffer, mode, count] : {std::tuple{Buffers[2], GLenum(GL_LINES), NetLines},
                                       std::tuple{Buffers[3], GLenum(GL_POINTS), NetPoints},
                                       std::tuple{Buffers[4], GLenum(GL_LINES), StationLines}}) {
      glBindBuffer(GL_ARRAY_BUFFER, buffer);
      glVertexPointer(3, GL_FLOAT, 0, nullptr);
      glDrawArrays(mode, 0, count);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glEnable(GL_LIGHTING);
  }
};

void BM_ReferenceFrameFromBuffers(benchmark::State& State) {
  TReferenceScene reference;
  if (!reference.Scene.Ready) {
    State.SkipWithError("no OpenGL context (run under xvfb-run)");
    return;
  }
  for (auto _ : State) reference.Scene.V.Frame();
  State.counters["triangles"] = reference.Triangles / 3;
  State.counters["net points"] = reference.NetPoints;
  State.counters["station segments"] = reference.StationLines / 2;
}
BENCHMARK(BM_ReferenceFrameFromBuffers)->Unit(benchmark::kMillisecond)->UseRealTime();

// The hull frame and the reference frame in turn, each iteration one of
// each on the wall clock (the renderer's threads do most of a frame's
// work), the median of the per-iteration ratios reported.
void BM_FrameRatioInTurn(benchmark::State& State) {
  THullModelScene scene;
  TReferenceScene reference;
  if (!scene.Ready || !reference.Scene.Ready) {
    State.SkipWithError("no OpenGL context (run under xvfb-run)");
    return;
  }
  std::vector<double> ratios;
  double ours = 0.0, plain = 0.0;
  for (auto _ : State) {
    const auto t0 = std::chrono::steady_clock::now();
    scene.V.Frame();
    const auto t1 = std::chrono::steady_clock::now();
    reference.Scene.V.Frame();
    const auto t2 = std::chrono::steady_clock::now();
    const double a = std::chrono::duration<double>(t1 - t0).count(), b = std::chrono::duration<double>(t2 - t1).count();
    ours += a;
    plain += b;
    ratios.push_back(a / b);
  }
  std::sort(ratios.begin(), ratios.end());
  State.counters["ours ms"] = 1e3 * ours / static_cast<double>(ratios.size());
  State.counters["reference ms"] = 1e3 * plain / static_cast<double>(ratios.size());
  State.counters["ratio"] = ratios[ratios.size() / 2];
}
BENCHMARK(BM_FrameRatioInTurn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

// One drag step: a control point moved, the refined positions replayed.
void BM_DragStep(benchmark::State& State) {
  THullModelScene scene;
  TMavaSubdivisionControlPoint* p = scene.M->Surface->GetControlPoint(1000);
  const T3DCoordinate home = p->Coordinate;
  int k = 0;
  for (auto _ : State) {
    p->SetCoordinate({home.X, home.Y + 0.01 * (++k % 2), home.Z});
    scene.M->Surface->Rebuild();
  }
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond);

// The drawing buffers brought up to date after a step and uploaded,
// finished, with the viewport's context current (the caller makes it so:
// in the program the next paint uploads, its context current anyway, so
// making it current is frame work, not the step's). With Draw, one
// triangle and one line are drawn from them as well (the first draw of a
// frame uploads): then the software renderer's flush of that drawing in
// glFinish is timed too, which on this renderer costs the drawing thread
// more than the upload itself.
void PrepareAndUpload(THullModelScene& scene, bool Draw = false) {
  TMavaSubdivisionSurface& S = *scene.M->Surface;
  S.PrepareDrawing();
  TMavaLayerDrawCache& cache = S.ActiveLayer->DrawCache;
  if (Draw) {
    const TMavaGLIndexRange triangle{0, 3}, line{0, 2};
    scene.V.DrawBufferedTriangles(cache.Faces, std::span(&triangle, 1), false, false);
    scene.V.DrawBufferedLines(cache.Lines, std::span(&line, 1), false);
  } else {
    scene.V.UploadBuffers(cache.Faces);
    scene.V.UploadBuffers(cache.Lines);
  }
  // The control net's buffers: the moved point's vertices.
  TMavaNetDrawCache& net = S.NetDrawCache();
  scene.V.UploadBuffers(net.Plain.Points);
  scene.V.UploadBuffers(net.Plain.Lines);
  glFinish();
}

// The same with the drawing buffers brought up to date and uploaded (the
// changed run of vertices) as the next frame would find them.
void BM_DragStepWithBufferUpdate(benchmark::State& State) {
  THullModelScene scene;
  if (!scene.Ready) {
    State.SkipWithError("no OpenGL context (run under xvfb-run)");
    return;
  }
  TMavaSubdivisionSurface& S = *scene.M->Surface;
  TMavaSubdivisionControlPoint* p = S.GetControlPoint(1000);
  const T3DCoordinate home = p->Coordinate;
  int k = 0;
  scene.V.makeCurrent();
  for (auto _ : State) {
    p->SetCoordinate({home.X, home.Y + 0.01 * (++k % 2), home.Z});
    PrepareAndUpload(scene);
  }
  scene.V.doneCurrent();
  State.counters["local replays"] = static_cast<double>(S.LocalPositionUpdates());
  State.counters["cache builds"] = static_cast<double>(S.ActiveLayer->DrawCache.Builds);
  State.counters["full replays"] = static_cast<double>(S.PositionsOnlyUpdates() - S.LocalPositionUpdates());
}
BENCHMARK(BM_DragStepWithBufferUpdate)->Unit(benchmark::kMillisecond);

// The two in turn on one scene, each iteration a step with the buffer
// update and then a step without: both meet the same machine load, and
// the median of the per-iteration ratios is the figure to read (thread CPU
// time, as above: the renderer's own threads are not counted on either side).
// Argument 1 draws a triangle and a line after the upload (PrepareAndUpload).
// DRAG_STEPS set in the environment times that many steps instead of 200
// (for a profile of the steps, which the scene's set-up then no longer hides).
void BM_DragStepRatioInTurn(benchmark::State& State) {
  THullModelScene scene;
  if (!scene.Ready) {
    State.SkipWithError("no OpenGL context (run under xvfb-run)");
    return;
  }
  TMavaSubdivisionSurface& S = *scene.M->Surface;
  TMavaSubdivisionControlPoint* p = S.GetControlPoint(1000);
  const T3DCoordinate home = p->Coordinate;
  int k = 0;
  scene.V.makeCurrent();
  // The first moves record the replay and replay in full; the steps timed
  // are the local ones a drag makes.
  for (int i = 0; i < 3; ++i) {
    p->SetCoordinate({home.X, home.Y + 0.01 * (++k % 2), home.Z});
    PrepareAndUpload(scene);
  }
  const bool draw = State.range(0) != 0;
  InTurn(
      State,
      [&] {
        p->SetCoordinate({home.X, home.Y + 0.01 * (++k % 2), home.Z});
        PrepareAndUpload(scene, draw);
      },
      [&] {
        p->SetCoordinate({home.X, home.Y + 0.01 * (++k % 2), home.Z});
        S.Rebuild();
      });
  scene.V.doneCurrent();
}
BENCHMARK(BM_DragStepRatioInTurn)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(std::getenv("DRAG_STEPS") ? std::max(1, std::atoi(std::getenv("DRAG_STEPS"))) : 200);

}  // namespace
