// The hull drawn from buffers on the graphics card (Mesa under Xvfb): the
// shipped models look the same drawn from buffers as from client arrays in
// every display mode, one side and both; a frame's draw calls do not grow
// with the number of control faces; a paint after an edit does no building;
// the depth under the cursor is read once per frame.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <span>

#include "support/HullFixtures.h"
#include "support/ModelFixtures.h"
#include "support/OpenGLTestApplication.h"
#include "drawing/MavaOpenGLBuffers.h"
#include "drawing/MavaPaintScope.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaFileContainer.h"
#include "geometry/MavaSpline.h"
#include "model/MavaIntersection.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "surface/MavaSubdivisionSurface.h"
#include "viewports/gui/MavaGLDrawCalls.h"
#include "viewports/gui/MavaOpenGLSetup.h"
#include "viewports/gui/MavaOpenGLViewport.h"
#include "support/TestFolders.h"


namespace {

const testing::Environment* const GLBuffersEnvironment =
    testing::AddGlobalTestEnvironment(new TOpenGLTestEnvironment<QApplication>);

std::unique_ptr<TTavren> LoadExample(const QString& Name) {
  const QDir Examples(QString(ORLAVO_TEST_SOURCE) + "/../examples");
  TMavaFileBuffer In;
  TMavaFileBufferPreviewData Preview;
  if (!In.LoadFromFileWithProgress(Examples.filePath(Name).toStdString(), Preview, {})) return nullptr;
  auto M = TTavren::Create();
  if (!M->LoadBinary(In)) return nullptr;
  return M;
}

void AttachBuffersView(TMavaOpenGLViewport& V, TTavren& M) {
  V.OnRedraw = [&M](TMavaOpenGLViewport& Sender, std::int32_t) { M.Draw(Sender); };
  V.OnRequestExtents = [&M](TMavaOpenGLViewport&, T3DCoordinate& Min, T3DCoordinate& Max) {
    M.Extents(Min, Max, VPerspective);
  };
}

// A frame once the model's drawing is up to date.
QImage PreparedFrame(TMavaOpenGLViewport& V, TTavren& M) {
  V.show();
  QCoreApplication::processEvents();
  M.PrepareDrawing();
  return V.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
}

// Pixels whose channels differ by more than one step.
int DifferingPixels(const QImage& A, const QImage& B) {
  if (A.size() != B.size()) return A.width() * A.height();
  int n = 0;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x) {
      const QRgb a = A.pixel(x, y), b = B.pixel(x, y);
      if (std::abs(qRed(a) - qRed(b)) > 1 || std::abs(qGreen(a) - qGreen(b)) > 1 || std::abs(qBlue(a) - qBlue(b)) > 1)
        ++n;
    }
  return n;
}

int BackgroundDiffers(const QImage& A) {
  int n = 0;
  const QRgb bg = A.pixel(0, 0);
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x) n += A.pixel(x, y) != bg;
  return n;
}

// Counts the draw calls made through the viewport's table while alive.
struct TDrawCallCounter {
  static inline int Calls = 0;
  static inline TMavaGLDrawCalls Real{};
  TDrawCallCounter() {
    Real = MavaGLDrawCalls();
    Calls = 0;
    TMavaGLDrawCalls& t = MavaGLDrawCalls();
    t.DrawArrays = [](GLenum M, GLint F, GLsizei C) { ++Calls, Real.DrawArrays(M, F, C); };
    t.DrawElements = [](GLenum M, GLsizei C, GLenum T, const void* I) { ++Calls, Real.DrawElements(M, C, T, I); };
    t.MultiDrawElements = [](GLenum M, const GLsizei* C, GLenum T, const void* const* I, GLsizei N) {
      ++Calls, Real.MultiDrawElements(M, C, T, I, N);
    };
    t.Begin = [](GLenum M) { ++Calls, Real.Begin(M); };
  }
  ~TDrawCallCounter() { MavaGLDrawCalls() = Real; }
};

const TMavaViewportMode AllModes[] = {VmWireFrame,       VmShade,      VmSmooth,        VmShadeGauss,
                                      VmShadeDevelopable, VmShadeZebra, VmEnvironmentMap};

}  // namespace

TEST(ModelBuffersGL, ExampleModelsLookTheSameFromBuffersAsFromClientArrays) {
  for (const QString& Name : {QString("box_barge.ovm"), QString("hard_chine_workboat.ovm"), QString("wigley_hull.ovm")}) {
    auto M = LoadExample(Name);
    ASSERT_NE(M, nullptr) << Name.toStdString();
    M->Display->SetShowControlNet(true);
    M->Display->SetShowInteriorEdges(true);
    TMavaOpenGLViewport V;
    V.resize(320, 240);
    AttachBuffersView(V, *M);
    V.SetWallpaperMode(WmSolid);
    V.SetColor(0x202020);
    for (TMavaModelView side : {TMavaModelView::MvPort, TMavaModelView::MvBoth})
      for (TMavaView view : {VPerspective, VFront})
        for (TMavaViewportMode mode : AllModes) {
          SCOPED_TRACE(Name.toStdString() + " mode " + std::to_string(int(mode)) + " view " + std::to_string(int(view)) +
                       " side " + std::to_string(int(side)));
          M->Display->SetModelView(side);
          V.SetView(view);
          V.SetViewportMode(mode);
          V.ZoomExtents(true);
          V.UseBuffers = false;
          const QImage arrays = PreparedFrame(V, *M);
          V.UseBuffers = true;
          const QImage buffers = PreparedFrame(V, *M);
          EXPECT_GT(BackgroundDiffers(buffers), 500);
          EXPECT_EQ(DifferingPixels(arrays, buffers), 0);
          if (qEnvironmentVariableIsSet("ORLAVO_SAVE_FRAMES") && DifferingPixels(arrays, buffers) > 0) {
            arrays.save("/tmp/buffers_a.png");
            buffers.save("/tmp/buffers_b.png");
          }
        }
  }
}

TEST(ModelBuffersGL, DrawCallsPerFrameDoNotGrowWithTheControlFaces) {
  // 20 and 2,000 control faces of one symmetric layer, both sides shown,
  // with the control net, interior edges and crease edges. Each net is
  // refined and shown once and drawn in every mode in turn: the large one
  // takes seconds to refine under the sanitisers.
  struct TDrawCallScene {
    std::unique_ptr<TTavren> M = TTavren::Create();
    TMavaOpenGLViewport V;
    TDrawCallScene(int Columns, int Rows) {
      AddQuadGrid(*M->Surface, Columns, Rows, 0.1, 0, 0,
                  [](double x, double y) { return 0.05 * std::sin(x) * std::cos(y); });
      M->Surface->ActiveLayer->SetSymmetric(true);
      M->Display->SetModelView(TMavaModelView::MvBoth);
      M->Display->SetShowControlNet(true);
      M->Display->SetShowInteriorEdges(true);
      M->Preferences->ShowSurfaceEdges = true;
      M->Surface->SetSubdivisionLevel(2);
      M->Rebuild();
      V.resize(200, 150);
      AttachBuffersView(V, *M);
      V.SetView(VPerspective);
    }
    int Calls(TMavaViewportMode Mode) {
      V.SetViewportMode(Mode);
      V.ZoomExtents(true);
      PreparedFrame(V, *M);
      const TDrawCallCounter counter;
      V.grabFramebuffer();
      return TDrawCallCounter::Calls;
    }
  };
  TDrawCallScene few(5, 4), many(50, 40);
  for (TMavaViewportMode mode : AllModes) {
    const int fewCalls = few.Calls(mode), manyCalls = many.Calls(mode);
    EXPECT_EQ(manyCalls, fewCalls) << "mode " << int(mode);
    EXPECT_LE(manyCalls, 40) << "mode " << int(mode);
  }
}

TEST(ModelBuffersGL, APaintAfterAnEditOnlyDraws) {
  auto M = LoadExample("wigley_hull.ovm");
  ASSERT_NE(M, nullptr);
  M->Surface->Rebuild();
  T3DCoordinate Lo{1e30, 1e30, 1e30}, Hi{-1e30, -1e30, -1e30};
  M->Surface->Extents(Lo, Hi);
  AddPlane(*M, FiStation, {1, 0, 0, -0.5 * (Lo.X + Hi.X)});
  M->Rebuild();
  M->Display->SetShowStations(true);
  M->Display->SetShowHydrostaticData(true);
  TMavaOpenGLViewport V;
  V.resize(240, 180);
  AttachBuffersView(V, *M);
  V.SetViewportMode(VmWireFrame);
  V.ZoomExtents(true);
  auto inPaint = [] {
    return MavaPaintScope::WorkInsidePaint(TMavaBuildWork::Subdivision) +
           MavaPaintScope::WorkInsidePaint(TMavaBuildWork::Intersection) +
           MavaPaintScope::WorkInsidePaint(TMavaBuildWork::Hydrostatics);
  };
  const std::uint64_t before = inPaint();
  const std::uint64_t built = MavaPaintScope::WorkDone(TMavaBuildWork::Subdivision);
  const std::uint64_t cut = MavaPaintScope::WorkDone(TMavaBuildWork::Intersection);
  const std::uint64_t hydro = MavaPaintScope::WorkDone(TMavaBuildWork::Hydrostatics);
  // A frame straight after loading and one after moving a control point:
  // each meets stale data, draws what it has and leaves the work to the
  // update that the event loop runs next.
  V.show();
  V.grabFramebuffer();
  QCoreApplication::processEvents();
  TMavaSubdivisionControlPoint* P = M->Surface->GetControlPoint(0);
  T3DCoordinate C = P->Coordinate;
  C.Z += 0.05;
  P->SetCoordinate(C);
  M->RebuildAfterPointMove();
  V.grabFramebuffer();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  const QImage I = V.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(inPaint(), before);
  EXPECT_TRUE(M->DrawingPrepared());
  // The work was done, outside the paints.
  EXPECT_GT(MavaPaintScope::WorkDone(TMavaBuildWork::Subdivision), built);
  EXPECT_GT(MavaPaintScope::WorkDone(TMavaBuildWork::Intersection), cut);
  EXPECT_GT(MavaPaintScope::WorkDone(TMavaBuildWork::Hydrostatics), hydro);
  EXPECT_GT(BackgroundDiffers(I), 500);
}

// Drag steps send only the changed runs of vertices: after steps at points
// far apart, each drawn, the card's copy must show what the client arrays
// show, shaded and as wire frame.
TEST(ModelBuffersGL, DragStepsUploadedInShortRunsLookAsFromClientArrays) {
  auto M = TTavren::Create();
  const std::vector<TMavaSubdivisionControlPoint*> P =
      AddQuadGrid(*M->Surface, 16, 12, 0.25, -2.0, -1.5, [](double x, double y) { return 0.1 * x * x + 0.05 * y; });
  M->Surface->ActiveLayer->SetSymmetric(false);
  M->Display->SetShowControlNet(false);
  M->Display->SetShowInteriorEdges(true);
  M->Surface->SetSubdivisionLevel(2);
  M->Rebuild();
  TMavaOpenGLViewport V;
  V.resize(240, 180);
  AttachBuffersView(V, *M);
  V.SetWallpaperMode(WmSolid);
  V.SetColor(0x202020);
  V.SetView(VPerspective);
  for (TMavaViewportMode mode : {VmShade, VmWireFrame}) {
    SCOPED_TRACE(int(mode));
    V.SetViewportMode(mode);
    V.ZoomExtents(true);
    PreparedFrame(V, *M);
    const TMavaLayerDrawCache& cache = M->Surface->ActiveLayer->DrawCache;
    std::size_t scattered = 0;
    // The first moves record the replay; the later ones replay locally.
    for (const int at : {20, 20, 150, 40, 200, 100}) {
      T3DCoordinate c = P[static_cast<std::size_t>(at)]->Coordinate;
      c.Z += 0.3;
      P[static_cast<std::size_t>(at)]->SetCoordinate(c);
      M->Surface->Rebuild();
      M->Surface->PrepareDrawing();
      const TMavaGLBufferedMesh& mesh = mode == VmShade ? cache.Faces : cache.Lines;
      if (!mesh.IndicesDirty()) scattered = std::max(scattered, mesh.DirtyRuns(32).size());
      V.grabFramebuffer();
    }
    EXPECT_GT(scattered, 1u);  // some step went up in several runs
    EXPECT_GT(M->Surface->LocalPositionUpdates(), 0u);
    const QImage buffers = PreparedFrame(V, *M);
    V.UseBuffers = false;
    const QImage arrays = PreparedFrame(V, *M);
    V.UseBuffers = true;
    EXPECT_GT(BackgroundDiffers(buffers), 2000);
    EXPECT_EQ(DifferingPixels(arrays, buffers), 0);
  }
}

TEST(ModelBuffersGL, DepthUnderTheCursorIsReadOncePerFrame) {
  auto M = LoadExample("wigley_hull.ovm");
  ASSERT_NE(M, nullptr);
  TMavaOpenGLViewport V;
  V.resize(240, 180);
  AttachBuffersView(V, *M);
  V.SetViewportMode(VmShade);
  V.SetView(VLeft);
  V.ZoomExtents(true);
  PreparedFrame(V, *M);
  V.grabFramebuffer();
  const int reads = V.DepthReads();
  const T3DCoordinate centre = V.PointUnderCursor(120, 90);
  for (int x = 100; x < 140; x += 4) V.PointUnderCursor(x, 90);
  EXPECT_EQ(V.DepthReads(), reads + 1);
  // The depth found lies on the hull: projected back it is the pixel asked for.
  const T3DCoordinate w = V.Project(centre);
  EXPECT_NEAR(w.X, 120.5, 1.0);
  EXPECT_NEAR(w.Y, 90.5, 1.0);
  V.grabFramebuffer();
  V.PointUnderCursor(120, 90);
  EXPECT_EQ(V.DepthReads(), reads + 2);
}

TEST(ModelBuffersGL, SetViewWithScrollBarsRendersOneFrame) {
  auto M = LoadExample("box_barge.ovm");
  ASSERT_NE(M, nullptr);
  TMavaOpenGLViewport V;
  QScrollBar H(Qt::Horizontal), Vert(Qt::Vertical);
  V.resize(200, 150);
  AttachBuffersView(V, *M);
  V.SetHorScrollbar(&H);
  V.SetVertScrollbar(&Vert);
  PreparedFrame(V, *M);
  for (TMavaView view : {VLeft, VPerspective, VTop}) {
    const int scenes = V.ScenesRendered();
    V.SetView(view);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(V.ScenesRendered(), scenes + 1) << int(view);
  }
}

// Kept indices are checked again when only the number of vertices changes:
// a triangle whose corner fell off the end is not drawn (no read past the
// buffer), and it is drawn again once the vertex is back.
TEST(ModelBuffersGL, KeptIndicesAreCheckedAgainWhenTheVertexCountChanges) {
  TMavaGLBufferedMesh Mesh;
  Mesh.Vertices.resize(3);
  Mesh.Vertices[0].SetPosition(-0.5, -0.5, 0.0);
  Mesh.Vertices[1].SetPosition(0.5, -0.5, 0.0);
  Mesh.Vertices[2].SetPosition(0.0, 0.5, 0.0);
  Mesh.Indices = {0, 1, 2};
  Mesh.Changed();
  const TMavaGLIndexRange Whole{0, 3};
  bool DrawMesh = true;
  TMavaOpenGLViewport V;
  V.resize(64, 64);
  V.OnRedraw = [&](TMavaOpenGLViewport& Sender, std::int32_t) {
    if (DrawMesh) Sender.DrawBufferedTriangles(Mesh, std::span(&Whole, 1), false, false);
  };
  V.show();
  QCoreApplication::processEvents();
  auto callsInAFrame = [&V] {
    const TDrawCallCounter counter;
    V.grabFramebuffer();
    return TDrawCallCounter::Calls;
  };
  const int withTriangle = callsInAFrame();
  DrawMesh = false;
  const int withoutMesh = callsInAFrame();
  DrawMesh = true;
  ASSERT_EQ(withTriangle, withoutMesh + 1);
  // The last vertex goes, the indices are left as they were.
  Mesh.Vertices.pop_back();
  Mesh.VerticesChanged(0, Mesh.Vertices.size());
  ASSERT_FALSE(Mesh.IndicesDirty());
  EXPECT_EQ(callsInAFrame(), withoutMesh);
  Mesh.Vertices.emplace_back();
  Mesh.Vertices.back().SetPosition(0.0, 0.5, 0.0);
  Mesh.VerticesChanged(0, Mesh.Vertices.size());
  EXPECT_EQ(callsInAFrame(), withTriangle);
}

namespace {

// The example hull cut by stations, waterlines, buttocks and a diagonal,
// all shown, one station selected.
std::unique_ptr<TTavren> HullWithShownPlanes() {
  auto M = LoadExample("wigley_hull.ovm");
  if (!M) return nullptr;
  M->Surface->Rebuild();
  T3DCoordinate Lo{1e30, 1e30, 1e30}, Hi{-1e30, -1e30, -1e30};
  M->Surface->Extents(Lo, Hi);
  for (int i = 1; i <= 5; ++i) AddPlane(*M, FiStation, {1, 0, 0, -(Lo.X + (Hi.X - Lo.X) * i / 6)});
  for (int i = 1; i <= 3; ++i) AddPlane(*M, FiWaterline, {0, 0, 1, -(Lo.Z + (Hi.Z - Lo.Z) * i / 4)});
  for (int i = 1; i <= 2; ++i) AddPlane(*M, FiButtock, {0, 1, 0, -(Lo.Y + (Hi.Y - Lo.Y) * i / 3)});
  AddPlane(*M, FiDiagonal, {0, 0.7071, 0.7071, -0.7071 * (0.5 * (Lo.Y + Hi.Y) + 0.5 * (Lo.Z + Hi.Z))});
  M->Stations[2]->Selected = true;
  M->Rebuild();
  M->Display->SetShowStations(true);
  M->Display->SetShowWaterlines(true);
  M->Display->SetShowButtocks(true);
  M->Display->SetShowDiagonals(true);
  return M;
}

// Restores the drawing from the kept lines however a test ends.
struct TSampledCurvesScope {
  explicit TSampledCurvesScope(bool Sampled) { TMavaIntersection::SampleCurvesInFrames = Sampled; }
  ~TSampledCurvesScope() { TMavaIntersection::SampleCurvesInFrames = false; }
};

}  // namespace

TEST(ModelBuffersGL, IntersectionsFromKeptLinesLookAsWhenSampledInEveryFrame) {
  auto M = HullWithShownPlanes();
  ASSERT_NE(M, nullptr);
  TMavaOpenGLViewport V;
  V.resize(320, 240);
  AttachBuffersView(V, *M);
  V.SetWallpaperMode(WmSolid);
  V.SetColor(0x202020);
  for (bool buffers : {false, true})
    for (TMavaModelView side : {TMavaModelView::MvPort, TMavaModelView::MvBoth})
      for (TMavaView view : {VPerspective, VLeft, VTop, VFront})
        for (TMavaViewportMode mode : {VmWireFrame, VmShade}) {
          SCOPED_TRACE("mode " + std::to_string(int(mode)) + " view " + std::to_string(int(view)) + " side " +
                       std::to_string(int(side)) + " buffers " + std::to_string(buffers));
          V.UseBuffers = buffers;
          M->Display->SetModelView(side);
          V.SetView(view);
          V.SetViewportMode(mode);
          V.ZoomExtents(true);
          M->Display->SetShowStations(false);
          M->Display->SetShowWaterlines(false);
          const QImage bare = PreparedFrame(V, *M);
          M->Display->SetShowStations(true);
          M->Display->SetShowWaterlines(true);
          QImage sampled;
          {
            const TSampledCurvesScope old(true);
            sampled = PreparedFrame(V, *M);
          }
          const QImage kept = PreparedFrame(V, *M);
          ASSERT_TRUE(M->Stations[0]->LinesPrepared());
          ASSERT_FALSE(M->Stations[0]->LineMesh().Indices.empty());
          // The planes show, so that the comparison below means something.
          EXPECT_GT(DifferingPixels(bare, kept), 50);
          EXPECT_EQ(DifferingPixels(sampled, kept), 0);
          if (qEnvironmentVariableIsSet("ORLAVO_SAVE_FRAMES") && DifferingPixels(sampled, kept) > 0) {
            sampled.save("/tmp/lines_sampled.png");
            kept.save("/tmp/lines_kept.png");
          }
        }
}

// Curvature plots drawn from the samples the update keeps look as those
// sampled in the frame, on one side and both; showing the plot leaves the
// drawing out of date until the update took the samples.
TEST(ModelBuffersGL, CurvaturePlotsFromKeptSamplesLookAsWhenSampledInEveryFrame) {
  auto M = HullWithShownPlanes();
  ASSERT_NE(M, nullptr);
  TMavaOpenGLViewport V;
  V.resize(320, 240);
  AttachBuffersView(V, *M);
  V.SetWallpaperMode(WmSolid);
  V.SetColor(0x202020);
  for (auto* list : {&M->Stations, &M->Waterlines})
    for (auto& I : *list) I->ShowCurvature = true;
  M->Display->SetCurvatureScale(5.0);
  for (TMavaModelView side : {TMavaModelView::MvPort, TMavaModelView::MvBoth})
    for (TMavaView view : {VPerspective, VTop}) {
      SCOPED_TRACE("view " + std::to_string(int(view)) + " side " + std::to_string(int(side)));
      M->Display->SetModelView(side);
      V.SetView(view);
      V.SetViewportMode(VmShade);
      V.ZoomExtents(true);
      M->Display->SetShowCurvature(false);
      const QImage plain = PreparedFrame(V, *M);
      M->Display->SetShowCurvature(true);
      if (side == TMavaModelView::MvPort && view == VPerspective) EXPECT_FALSE(M->DrawingPrepared());
      QImage sampled;
      {
        const TSampledCurvesScope old(true);
        sampled = PreparedFrame(V, *M);
      }
      const QImage kept = PreparedFrame(V, *M);
      ASSERT_TRUE(M->DrawingPrepared());
      // The plots show, so that the comparison below means something.
      EXPECT_GT(DifferingPixels(plain, kept), 50);
      EXPECT_EQ(DifferingPixels(sampled, kept), 0);
    }
}

TEST(ModelBuffersGL, IntersectionDrawCallsDoNotGrowWithTheirPoints) {
  // Three stations across a coarse and a fine wavy sheet: the fine one cuts
  // curves of many more points.
  struct TCount {
    int Calls = 0;
    std::int32_t Points = 0;
  };
  auto count = [](int Columns, int Rows) {
    auto M = TTavren::Create();
    AddQuadGrid(*M->Surface, Columns, Rows, 0.1, 0, 0,
                [](double x, double y) { return 0.05 * std::sin(3 * x) * std::cos(2 * y); });
    M->Surface->ActiveLayer->SetSymmetric(true);
    M->Surface->SetSubdivisionLevel(1);
    M->Surface->Rebuild();
    for (int i = 1; i <= 3; ++i) AddPlane(*M, FiStation, {1, 0, 0, -0.1 * Columns * i / 4});
    M->Rebuild();
    M->Display->SetModelView(TMavaModelView::MvBoth);
    M->Display->SetShowStations(true);
    TMavaOpenGLViewport V;
    V.resize(200, 150);
    AttachBuffersView(V, *M);
    V.SetViewportMode(VmWireFrame);
    V.SetView(VPerspective);
    V.ZoomExtents(true);
    PreparedFrame(V, *M);
    TCount C;
    for (auto& S : M->Stations)
      for (std::int32_t i = 0; i < S->NumberOfItems(); ++i) C.Points += S->Item(i)->GetNumberOfPoints();
    const TDrawCallCounter counter;
    V.grabFramebuffer();
    C.Calls = TDrawCallCounter::Calls;
    return C;
  };
  const TCount few = count(5, 4), many = count(50, 40);
  EXPECT_GT(many.Points, 4 * few.Points);
  EXPECT_EQ(many.Calls, few.Calls);
}

TEST(ModelBuffersGL, AFrameMeetingStaleLinesDrawsTheCurvesAndLeavesTheLinesToTheUpdate) {
  auto M = HullWithShownPlanes();
  ASSERT_NE(M, nullptr);
  TMavaOpenGLViewport V;
  V.resize(240, 180);
  AttachBuffersView(V, *M);
  V.SetWallpaperMode(WmSolid);
  V.SetColor(0x202020);
  V.SetViewportMode(VmWireFrame);
  V.SetView(VLeft);
  V.ZoomExtents(true);
  const QImage kept = PreparedFrame(V, *M);
  ASSERT_TRUE(M->DrawingPrepared());
  // Turning the curves drops what was sampled from them.
  M->Stations[1]->OrientCurves();
  ASSERT_FALSE(M->Stations[1]->LinesPrepared());
  ASSERT_FALSE(M->DrawingPrepared());
  const std::uint64_t before = MavaPaintScope::WorkInsidePaint(TMavaBuildWork::Intersection);
  const std::uint64_t done = MavaPaintScope::WorkDone(TMavaBuildWork::Intersection);
  const QImage stale = V.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  // The station is still drawn (turned round, it may differ at its ends).
  EXPECT_LE(DifferingPixels(kept, stale), 12);
  EXPECT_FALSE(M->Stations[1]->LinesPrepared());
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(DifferingPixels(V.grabFramebuffer().convertToFormat(QImage::Format_RGB32), stale), 0);
  EXPECT_TRUE(M->Stations[1]->LinesPrepared());
  EXPECT_TRUE(M->DrawingPrepared());
  EXPECT_GT(MavaPaintScope::WorkDone(TMavaBuildWork::Intersection), done);
  EXPECT_EQ(MavaPaintScope::WorkInsidePaint(TMavaBuildWork::Intersection), before);
  // The body plan's lines are split at midship: moving it makes them stale.
  M->ProjectSettings->SetDefaultMidship(false);
  M->ProjectSettings->SetMidshipLocation(M->ProjectSettings->MidshipLocation() + 0.1);
  EXPECT_FALSE(M->Stations[1]->LinesPrepared());
  V.grabFramebuffer();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(M->DrawingPrepared());
  EXPECT_EQ(MavaPaintScope::WorkInsidePaint(TMavaBuildWork::Intersection), before);
}

namespace {

// The pixel a quarter of a marker's width beside the projected point, off
// the net's edges (which run along the screen's axes in the plan view).
QRgb BesideNetPoint(TMavaOpenGLViewport& V, const QImage& Frame, const T3DCoordinate& P) {
  const T3DCoordinate s = V.Project(P);
  const double r = Frame.width() / double(V.width());
  return Frame.pixel(int((s.X + 1.5) * r), int((s.Y + 1.5) * r));
}

bool IsColour(QRgb Pixel, TColor C) {
  return std::abs(qRed(Pixel) - GetRValue(C)) <= 1 && std::abs(qGreen(Pixel) - GetGValue(C)) <= 1 &&
         std::abs(qBlue(Pixel) - GetBValue(C)) <= 1;
}

}  // namespace

// The control net is drawn from buffers kept between frames: a frame that
// meets a changed selection draws the old buffers and leaves the new ones
// to the update; a move writes only the moved point's vertices; the pixels
// show the selection colour where the point now projects.
TEST(ModelBuffersGL, ControlNetBuffersFollowSelectionAndMovesOutsidePaint) {
  auto M = TTavren::Create();
  const std::vector<TMavaSubdivisionControlPoint*> P = AddQuadGrid(*M->Surface, 6, 4, 1.0);
  M->Display->SetShowControlNet(true);
  M->Surface->SetSubdivisionLevel(1);
  M->Rebuild();
  TMavaOpenGLViewport V;
  V.resize(240, 180);
  AttachBuffersView(V, *M);
  V.SetWallpaperMode(WmSolid);
  V.SetColor(0x202020);
  V.SetView(VTop);
  V.SetViewportMode(VmWireFrame);
  V.ZoomExtents(true);
  TMavaSubdivisionControlPoint* Point = P[2 * 5 + 2];  // inside the grid
  const TMavaNetDrawCache& Net = M->Surface->NetDrawCache();
  QImage Frame = PreparedFrame(V, *M);
  const TColor Regular = M->Surface->RegularPointColor, Select = M->Surface->SelectColor;
  EXPECT_TRUE(IsColour(BesideNetPoint(V, Frame, Point->Coordinate), Regular));

  const std::uint64_t Builds = Net.Builds;
  Frame = V.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(Net.Builds, Builds);  // nothing changed, nothing made
  Point->SetSelected(true);
  Frame = V.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(Net.Builds, Builds);  // the paint only drew
  EXPECT_TRUE(IsColour(BesideNetPoint(V, Frame, Point->Coordinate), Regular));
  EXPECT_FALSE(M->DrawingPrepared());
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(Net.Builds, Builds + 1);
  Frame = V.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(IsColour(BesideNetPoint(V, Frame, Point->Coordinate), Select));

  // Half a cell along x: the point's vertices move, nothing is made anew
  // (once the hull's positions replay; the first moves refine in full).
  for (const double z : {0.1, 0.0}) {
    P[0]->SetCoordinate({P[0]->Coordinate.X, P[0]->Coordinate.Y, z});
    M->RebuildAfterPointMove();
    PreparedFrame(V, *M);
  }
  const T3DCoordinate Was = Point->Coordinate;
  const std::uint64_t Moves = Net.Moves, Made = Net.Builds;
  Point->SetCoordinate({Was.X + 0.5, Was.Y, Was.Z});
  M->RebuildAfterPointMove();
  Frame = PreparedFrame(V, *M);
  EXPECT_EQ(Net.Builds, Made);
  EXPECT_EQ(Net.Moves, Moves + 1);
  EXPECT_TRUE(IsColour(BesideNetPoint(V, Frame, Point->Coordinate), Select));
  EXPECT_FALSE(IsColour(BesideNetPoint(V, Frame, Was), Select));

  // Locking and a layer hidden change the look without a rebuild of the hull.
  Point->SetSelected(false);
  Point->SetLocked(true);
  Frame = PreparedFrame(V, *M);
  EXPECT_TRUE(IsColour(BesideNetPoint(V, Frame, Point->Coordinate), 0x808080));
  M->Surface->ActiveLayer->SetVisible(false);
  Frame = PreparedFrame(V, *M);
  EXPECT_TRUE(IsColour(BesideNetPoint(V, Frame, Point->Coordinate), 0x202020));
}

// The control net costs the same few calls whatever its size, in the plan
// views and in the body plan (where the far half's edges are cut and
// mirrored): the points in three, the edges in one per colour and width.
TEST(ModelBuffersGL, ControlNetDrawCallsDoNotGrowWithTheNet) {
  struct TNetScene {
    std::unique_ptr<TTavren> M = TTavren::Create();
    TMavaOpenGLViewport V;
    TNetScene(int Columns, int Rows) {
      std::vector<TMavaSubdivisionControlPoint*> p = AddQuadGrid(*M->Surface, Columns, Rows, 0.1, 0, -0.05 * Rows);
      M->Surface->ActiveLayer->SetSymmetric(true);
      p[3]->SetSelected(true);
      M->Surface->GetControlEdge(5)->SetSelected(true);
      M->Display->SetShowControlNet(true);
      M->Surface->SetSubdivisionLevel(1);
      M->Rebuild();
      M->ProjectSettings->SetDefaultMidship(false);
      M->ProjectSettings->SetMidshipLocation(0.05 * Columns);
      V.resize(200, 150);
      AttachBuffersView(V, *M);
      V.SetViewportMode(VmWireFrame);
    }
    int NetCalls(TMavaView View) {
      V.SetView(View);
      V.ZoomExtents(true);
      auto calls = [&] {
        PreparedFrame(V, *M);
        const TDrawCallCounter counter;
        V.grabFramebuffer();
        return TDrawCallCounter::Calls;
      };
      M->Display->SetShowControlNet(true);
      const int with = calls();
      M->Display->SetShowControlNet(false);
      const int without = calls();
      M->Display->SetShowControlNet(true);
      return with - without;
    }
  };
  TNetScene few(5, 4), many(50, 40);
  for (TMavaView view : {VPerspective, VTop, VFront}) {
    const int fewCalls = few.NetCalls(view), manyCalls = many.NetCalls(view);
    EXPECT_EQ(manyCalls, fewCalls) << int(view);
    EXPECT_LE(manyCalls, 8) << int(view);
    EXPECT_GE(manyCalls, 4) << int(view);  // dots, rings, halos, edges
  }
}

// Faces cut by the waterline and the body plan's cut edges, kept once a
// frame asked for them, look as the frame that cut them itself (the body
// plan up to single-precision rounding of its lines), and cost fewer
// calls; the example models, both sides and one.
TEST(ModelBuffersGL, KeptWaterlineCutsAndBodyPlanEdgesLookAsCutInTheFrame) {
  for (const QString& Name : {QString("hard_chine_workboat.ovm"), QString("wigley_hull.ovm")})
    for (TMavaModelView side : {TMavaModelView::MvPort, TMavaModelView::MvBoth})
      for (TMavaView view : {VFront, VPerspective})
        for (TMavaViewportMode mode : {VmShade, VmWireFrame}) {
          SCOPED_TRACE(Name.toStdString() + " mode " + std::to_string(int(mode)) + " view " +
                       std::to_string(int(view)) + " side " + std::to_string(int(side)));
          auto M = LoadExample(Name);
          ASSERT_NE(M, nullptr);
          M->ProjectSettings->SetShadeUnderwater(true);
          M->Preferences->ShowSurfaceEdges = true;
          M->Display->SetShowControlNet(false);
          M->Display->SetShowInteriorEdges(true);
          M->Display->SetModelView(side);
          TMavaOpenGLViewport V;
          V.resize(320, 240);
          AttachBuffersView(V, *M);
          V.SetWallpaperMode(WmSolid);
          V.SetColor(0x202020);
          V.SetView(view);
          V.SetViewportMode(mode);
          V.ZoomExtents(true);
          V.show();
          M->PrepareDrawing();
          auto frame = [&V](int& Calls) {
            const TDrawCallCounter counter;
            QImage I = V.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
            Calls = TDrawCallCounter::Calls;
            return I;
          };
          int cutInFrame = 0, kept = 0;
          frame(kept);  // asks for the parts, made next
          M->PrepareDrawing();
          // A control point "moved" where it was: the kept parts are out of
          // date, the next frame cuts itself from the same geometry.
          TMavaSubdivisionControlPoint* Same = M->Surface->GetControlPoint(0);
          Same->SetCoordinate(Same->Coordinate);
          const QImage first = frame(cutInFrame);
          const bool asked = !M->DrawingPrepared();
          M->PrepareDrawing();
          ASSERT_TRUE(M->DrawingPrepared());
          const QImage second = frame(kept);
          EXPECT_GT(BackgroundDiffers(second), 500);
          // The body plan's cut edges now go through single-precision
          // vertices (the frame cut them in double precision): where a wide
          // line's side falls on pixel centres, as in the orthographic
          // views, a row of pixels may change hands.
          if (view == VFront)
            EXPECT_LT(DifferingPixels(first, second), first.width() * first.height() / 20);
          else
            EXPECT_EQ(DifferingPixels(first, second), 0);
          if (view == VFront || mode == VmShade) {
            EXPECT_TRUE(asked);
            EXPECT_LT(kept, cutInFrame);
          }
        }
}

// Drag steps near the waterline: small ones that move the cut pieces in
// place, and ones across it that change how many pieces a triangle gives.
// The kept cuts then look as the frame that cuts every face itself, seen
// from either side (the mirrored half's cut follows the first half's while
// the waterline is upright, and is cut by itself when it is heeled: the
// surface drawn alone under a plane with a y term).
TEST(ModelBuffersGL, WaterlineCutsKeptThroughDragStepsLookAsCutInTheFrame) {
  for (const std::pair<double, bool>& view : {std::pair{0.0, false}, std::pair{180.0, false}, std::pair{180.0, true}}) {
    const double turn = view.first;
    const bool heeled = view.second;
    SCOPED_TRACE("turned " + std::to_string(turn) + (heeled ? " heeled" : ""));
    auto M = LoadExample("wigley_hull.ovm");
    ASSERT_NE(M, nullptr);
    M->ProjectSettings->SetShadeUnderwater(true);
    M->Display->SetShowControlNet(false);
    M->Display->SetModelView(TMavaModelView::MvBoth);
    TMavaOpenGLViewport V;
    V.resize(320, 240);
    AttachBuffersView(V, *M);
    V.SetWallpaperMode(WmSolid);
    V.SetColor(0x202020);
    V.SetView(VPerspective);
    V.SetAngle(V.Angle() + turn);
    V.SetViewportMode(VmShade);
    V.ZoomExtents(true);
    PreparedFrame(V, *M);
    TMavaSubdivisionSurface& S = *M->Surface;
    if (heeled) {
      // The model hands its settings to the surface in its frame; from here
      // on the surface is drawn alone, its waterline heeled by 5 degrees.
      const T3DPlane upright = S.WaterlinePlane;
      const double a = 5.0 * M_PI / 180.0;
      const T3DPlane plane{0.0, std::sin(a), std::cos(a), upright.D * std::cos(a)};
      V.OnRedraw = [&S, plane](TMavaOpenGLViewport& Sender, std::int32_t) {
        S.WaterlinePlane = plane;
        Sender.SetFrontFaceCounterClockwise();
        S.DrawGL(Sender, nullptr);
      };
      S.WaterlinePlane = plane;
    }
    // The model's update hands it its settings again: the heeled surface
    // is brought up to date by itself.
    auto frame = [&] {
      QCoreApplication::processEvents();
      heeled ? S.PrepareDrawing() : M->PrepareDrawing();
      return V.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    };
    auto prepared = [&] { return heeled ? S.DrawingPrepared() : M->DrawingPrepared(); };
    frame();  // the first frame asked for the cuts
    T3DCoordinate lo, hi;
    M->Extents(lo, hi, VPerspective);
    const double height = hi.Z - lo.Z;
    ASSERT_GT(height, 0.0);
    // The control point nearest the waterline.
    const T3DPlane& w = S.WaterlinePlane;
    TMavaSubdivisionControlPoint* near = nullptr;
    double best = 0.0;
    for (std::int32_t i = 0; i < S.NumberOfControlPoints(); ++i) {
      const T3DCoordinate& c = S.GetControlPoint(i)->Coordinate;
      const double d = std::abs(w.A * c.X + w.B * c.Y + w.C * c.Z + w.D);
      if (!near || d < best) near = S.GetControlPoint(i), best = d;
    }
    ASSERT_NE(near, nullptr);
    const std::size_t localBefore = S.LocalPositionUpdates();
    for (const double dz : {0.05, -0.05, 0.05, 0.3, -0.3, -0.3, 0.05}) {
      T3DCoordinate c = near->Coordinate;
      c.Z += dz * height;
      near->SetCoordinate(c);
      S.Rebuild();
      S.PrepareDrawing();
      V.grabFramebuffer();
    }
    EXPECT_GT(S.LocalPositionUpdates(), localBefore);
    const QImage kept = frame();
    ASSERT_TRUE(prepared());
    // "Moved" where it is: the kept parts are out of date and the frame cuts.
    near->SetCoordinate(near->Coordinate);
    const QImage inFrame = V.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    EXPECT_FALSE(prepared());
    EXPECT_GT(BackgroundDiffers(kept), 500);
    EXPECT_EQ(DifferingPixels(kept, inFrame), 0);
  }
}
