// One drag move in a hull viewport: the mouse handler moves a control point
// of a level-3 hull of 2,000 control faces, and the paint that follows
// updates the hull (positions only: the refined topology is kept) and cuts
// the 20 stations shown again. Measured per move, in the steady state of a
// drag (the first refinement and the first replay are done beforehand),
// with and without the stations.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BenchModels.h"
#include "model/MavaHullViewport.h"
#include "model/MavaIntersection.h"
#include "model/TavrenUnit.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

constexpr double HullLength = WigleyBenchLength;

// Half of a Wigley-like hull, 50 x 40 control quads, refined to level 3,
// with 20 stations.
std::unique_ptr<TTavren> MakeModel() {
  auto M = MakeWigleyBenchModel();
  for (int i = 0; i < 20; ++i) {
    auto I = std::make_unique<TMavaIntersection>(M.get());
    I->IntersectionType = FiStation;
    I->SetPlane({1, 0, 0, -HullLength * (i + 0.5) / 20});
    M->Stations.push_back(std::move(I));
  }
  return M;
}

// A side view (x right, z up) at 20 pixels per metre, looking along -y.
class TSideView final : public IMavaOpenGLViewport, public IMavaHullViewport {
public:
  static constexpr double Scale = 20.0, OX = 50.0, OY = 300.0;
  std::int32_t ClientWidth() const override { return 1200; }
  std::int32_t ClientHeight() const override { return 400; }
  TMavaViewportMode GetViewportMode() const override { return VmSmooth; }
  TMavaView GetView() const override { return VRight; }
  bool GetClippingEnabled() const override { return false; }
  bool Shaded() const override { return true; }
  bool GetLighting() const override { return true; }
  T3DCoordinate EyePosition() const override { return {0, 100, 0}; }
  TMavaClipBox GetClippingBox() const override { return {}; }
  double Zoom() const override { return 1.0; }
  T3DCoordinate Project(const T3DCoordinate& P) const override {
    return {OX + Scale * P.X, OY - Scale * P.Z, 0.5 - 0.01 * P.Y};
  }
  void PickRay(std::int32_t X, std::int32_t Y, T3DCoordinate& Near, T3DCoordinate& Far) const override {
    const double x = (X - OX) / Scale, z = (OY - Y) / Scale;
    Near = {x, 50, z};
    Far = {x, -50, z};
  }
  void SetLighting(bool) override {}
  void DrawPoint(const T3DCoordinate&, std::uint8_t, TColor, bool) override {}
  void SetColor(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) override {}
  void SetLineWidth(float) override {}
  void SetDepthMask(bool) override {}
  void SetPolygonFill(bool) override {}
  void SetTextureGeneration(bool) override {}
  void SetPointSmooth(bool) override {}
  void DrawPrimitive(TMavaGLPrimitive, std::span<const T3DCoordinate>) override {}
  void SetPolygonOffset(float, float) override {}
  void DrawFill(TMavaGLFillPrimitive, std::span<const TMavaOpenGLVertex>) override {}
  void DrawQuadMesh(const TMavaOpenGLVertices&, std::span<const std::uint16_t>) override {}
  void SetTexture2D(bool) override {}
  void DrawTriangleMesh(const TMavaOpenGLVertices&, std::span<const std::uint32_t>) override {}

  IMavaOpenGLViewport& GLViewport() override { return *this; }
  IMavaModelViewport* ModelViewport() override { return nullptr; }
  T3DCoordinate CameraCentre() const override { return {0, 0, 0}; }
  bool HasFocus() const override { return true; }
  void SetFocus() override {}
  void FocusParent() override {}
  void Repaint() override {}
  void BringOwnerToFront() override {}
  // The grabbed point by its pixel, everything else out of reach.
  double ElementDistance(TMavaSubdivisionBase& Element, std::int32_t X, std::int32_t Y, T3DCoordinate& Point,
                         double& Depth) override {
    auto* P = dynamic_cast<TMavaSubdivisionControlPoint*>(&Element);
    if (!P) return 1000000.0;
    const T3DCoordinate W = Project(P->GetCoordinate());
    Point = P->GetCoordinate();
    Depth = W.Z;
    return std::hypot(W.X - X, W.Y - Y);
  }
};

void BM_DragMoveControlPoint(benchmark::State& State) {
  // The drag's snapshot rewrites the crash file: in a temporary user folder.
  QTemporaryDir Home;
  ::setenv("XDG_DATA_HOME", Home.path().toUtf8().constData(), 1);
  auto M = MakeModel();
  TSideView V;
  // A point at mid-length, half-way up the side.
  TMavaSubdivisionControlPoint* P = M->Surface->GetControlPoint(25 * 41 + 20);
  const T3DCoordinate W = V.Project(P->GetCoordinate());
  const std::int32_t X = (std::int32_t)W.X, Y = (std::int32_t)W.Y;
  bool Picked = false;
  M->ViewportMouseDown(V, SsLeft, 0, X, Y, Picked);
  M->ViewportMouseMove(V, SsLeft, X, Y + 3);  // starts the drag (and takes its snapshot)
  int Step = 0;
  auto MoveAndPaint = [&]() {
    M->ViewportMouseMove(V, SsLeft, X + (Step & 1), Y + 3 + (Step % 7));
    ++Step;
    M->Surface->Rebuild();
    if (State.range(0)) CreateIntersectionCurves(*M, M->Stations);
  };
  for (int warm = 0; warm < 3; ++warm) MoveAndPaint();
  const std::uint64_t Before = M->Surface->PositionsOnlyUpdates();
  for (auto _ : State) MoveAndPaint();
  State.counters["picked"] = Picked;
  State.counters["positions_only"] =
      double(M->Surface->PositionsOnlyUpdates() - Before) / double(State.iterations());
  M->ViewportMouseUp(V, 0, X, Y + 3);
}
// Argument 0: the move and the hull's update only; 1: with the stations cut.
BENCHMARK(BM_DragMoveControlPoint)->Arg(0)->Arg(1)->ArgName("stations")->Unit(benchmark::kMillisecond);

}  // namespace
