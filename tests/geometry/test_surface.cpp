#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "geometry/MavaSurface.h"
#include "support/RecordingViewports.h"

namespace {

// A surface whose points come from a formula: (2u, 3v, 0) by default, or
// (u^2, v, 0) to check the difference quotients.
class TFormulaSurface : public TMavaParametricSurface {
  friend class TMavaEntity;

public:
  bool Curved = false;
  int Evaluations = 0;
  static std::unique_ptr<TFormulaSurface> Create() { return Make<TFormulaSurface>(); }
  T3DCoordinate Value(double U, double V) override {
    ++Evaluations;
    return Curved ? T3DCoordinate{U * U, V, 0} : T3DCoordinate{2 * U, 3 * V, 0};
  }
  bool IsBuilt() const { return Build; }
};

bool SamePixel(const TMavaIntPoint& A, const TMavaIntPoint& B) { return A.X == B.X && A.Y == B.Y; }

// A 3 x 2 grid: point (r, c) = (c, r, 10 r + c).
void FillGrid(TMavaSurface& S) {
  S.SetCapacity(3, 2);
  S.ColCount = 3;
  S.RowCount = 2;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) S.SetControlPoint(r, c, {double(c), double(r), 10.0 * r + c});
}

}  // namespace

TEST(ControlGridSurface, CapacityAndDeletion) {
  auto s = TFormulaSurface::Create();
  EXPECT_EQ(s->GetFragments(), 20);
  s->ColCount = 1;
  s->RowCount = 1;
  s->SetCapacity(3, 2);
  ASSERT_EQ(s->ControlPoints().size(), 2u);
  EXPECT_EQ(s->ControlPoints()[0].size(), 3u);
  EXPECT_EQ(s->ColCount, 1);  // counts stay
  EXPECT_EQ(s->RowCount, 1);

  FillGrid(*s);
  s->SetColCapacity(5);  // existing points stay where they fit
  EXPECT_EQ(s->GetControlPoint(1, 2).Z, 12);
  EXPECT_EQ(s->GetRowCapacity(), 2);
  s->SetCapacity(3, 2);

  s->DeleteColumn(0);
  EXPECT_EQ(s->ColCount, 2);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) EXPECT_EQ(s->GetControlPoint(r, c).Z, 10 * r + c + 1) << r << c;
  s->DeleteRow(0);
  EXPECT_EQ(s->RowCount, 1);
  EXPECT_EQ(s->GetControlPoint(0, 0).Z, 11);
  EXPECT_EQ(s->GetControlPoint(0, 1).Z, 12);

  // Indexes outside the grid are harmless.
  s->DeleteColumn(7);
  s->DeleteRow(-1);
  EXPECT_EQ(s->ColCount, 2);
  EXPECT_EQ(s->RowCount, 1);
  EXPECT_EQ(s->GetControlPoint(5, 5).X, 0);
}

TEST(ControlGridSurface, DifferencesAndNormal) {
  auto s = TFormulaSurface::Create();
  // Flat surface in z = 0, u along x and v along y.
  const T3DCoordinate n = s->Normal(0.3, 0.6);
  EXPECT_NEAR(n.X, 0, 1e-12);
  EXPECT_NEAR(n.Y, 0, 1e-12);
  EXPECT_NEAR(n.Z, 1, 1e-12);
  EXPECT_NEAR(s->DerivativeV(0.2, 1.0).Y, 3, 1e-9);
  const T3DCoordinate d = s->DiagonalDerivative(1.0, 1.0);
  EXPECT_NEAR(d.X, 2, 1e-9);
  EXPECT_NEAR(d.Y, 3, 1e-9);

  // x = u^2: at u = 1 the forward differences are taken at 0.999 and 0.998.
  s->Curved = true;
  EXPECT_NEAR(s->DerivativeU(1.0, 0.5).X, (1.0 - 0.999 * 0.999) / 0.001, 1e-9);
  EXPECT_NEAR(s->DerivativeU(0.5, 0.5).X, (0.501 * 0.501 - 0.25) / 0.001, 1e-9);
  EXPECT_NEAR(s->SecondDerivativeU(1.0, 0.5).X, 2, 1e-6);
  EXPECT_NEAR(s->SecondDerivativeV(0.5, 1.0).Y, 0, 1e-6);
}

TEST(ControlGridSurface, ExtentsAndAssign) {
  auto s = TFormulaSurface::Create();
  s->SetFragments(4);
  const T3DCoordinate mn = s->GetMin(), mx = s->GetMax();
  // (F + 1)^2 samples per read: the base class never counts as built.
  EXPECT_EQ(s->Evaluations, 2 * 25);
  EXPECT_EQ(mn.X, 0);
  EXPECT_EQ(mx.X, 2);
  EXPECT_EQ(mx.Y, 3);
  EXPECT_FALSE(s->IsBuilt());  // the base rebuild does not set the flag

  FillGrid(*s);
  s->ShowControlNet = true;
  auto t = TFormulaSurface::Create();
  t->Color = 5;
  t->SetBuild(true);
  t->Assign(*s);
  EXPECT_FALSE(t->IsBuilt());
  EXPECT_EQ(t->ColCount, 3);
  EXPECT_EQ(t->RowCount, 2);
  EXPECT_EQ(t->GetFragments(), 4);
  EXPECT_TRUE(t->ShowControlNet);
  EXPECT_EQ(t->GetControlPoint(1, 2).Z, 12);
  EXPECT_EQ(t->Color, 0);

  t->Clear();
  EXPECT_EQ(t->ColCount, 0);
  EXPECT_EQ(t->GetColCapacity(), 0);
  EXPECT_EQ(t->GetFragments(), 20);
  EXPECT_FALSE(t->ShowControlNet);
}

TEST(ControlGridSurface, CachedMesh) {
  auto s = TFormulaSurface::Create();
  s->Color = MakeColor(10, 20, 30);
  TRecordingOpenGLViewport vp;
  s->DrawGL(vp, nullptr);
  ASSERT_TRUE(s->GetCached());
  EXPECT_EQ(s->GetMeshVertices().size(), 400u);
  EXPECT_EQ(s->GetIndexCount(), 1444);
  const auto& idx = s->GetMeshIndices();
  EXPECT_EQ(std::vector<std::uint16_t>(idx.begin(), idx.begin() + 8),
            (std::vector<std::uint16_t>{0, 20, 21, 1, 1, 21, 22, 2}));
  const TMavaOpenGLVertex& v = s->GetMeshVertices()[3 * 20 + 5];  // u = 3/19, v = 5/19
  EXPECT_FLOAT_EQ(v.TexCoord[0], 3.0f / 19);
  EXPECT_FLOAT_EQ(v.TexCoord[1], 5.0f / 19);
  EXPECT_FLOAT_EQ(v.Position[0], 6.0f / 19);
  EXPECT_FLOAT_EQ(v.Position[1], 15.0f / 19);
  EXPECT_FLOAT_EQ(v.Normal[2], 1.0f);

  auto draws = vp.CallsOf("DrawQuadMesh");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].Values, (std::vector<double>{400, 1444}));
  ASSERT_EQ(vp.CallsOf("SetColor").size(), 1u);
  EXPECT_EQ(vp.CallsOf("SetColor")[0].Values, (std::vector<double>{10, 20, 30, 255}));

  // The cache serves the next draw without evaluating the surface again.
  const int evaluations = s->Evaluations;
  s->DrawGL(vp, nullptr);
  EXPECT_EQ(s->Evaluations, evaluations);

  s->SetFragments(10);
  EXPECT_FALSE(s->GetCached());
  EXPECT_EQ(s->GetIndexCount(), 0);
  s->DrawGL(vp, nullptr);
  EXPECT_EQ(s->GetMeshVertices().size(), 100u);
  EXPECT_EQ(s->GetIndexCount(), 324);

  s->SetBuild(false);
  EXPECT_FALSE(s->GetCached());
  EXPECT_TRUE(s->GetMeshVertices().empty());
}

// The mesh is addressed by 16-bit indices and sampled at i / (F - 1): the
// number of fragments stays within 2 .. 256 whatever a caller asks for.
TEST(ControlGridSurface, FragmentsStayWithinTheIndexRange) {
  auto s = TFormulaSurface::Create();
  TRecordingOpenGLViewport vp;
  s->SetFragments(1000);
  EXPECT_EQ(s->GetFragments(), 256);
  s->DrawGL(vp, nullptr);
  EXPECT_EQ(s->GetMeshVertices().size(), 65536u);
  EXPECT_EQ(s->GetIndexCount(), 4 * 255 * 255);
  const auto& idx = s->GetMeshIndices();
  EXPECT_EQ(*std::max_element(idx.begin(), idx.end()), 65535);
  EXPECT_EQ(idx[idx.size() - 2], 65535);  // the last quadrilateral's far corner

  for (int f : {1, 0, -3}) {
    s->SetFragments(f);
    EXPECT_EQ(s->GetFragments(), 2);
    s->DrawGL(vp, nullptr);
    ASSERT_EQ(s->GetMeshVertices().size(), 4u);
    for (const TMavaOpenGLVertex& v : s->GetMeshVertices()) EXPECT_TRUE(std::isfinite(v.Position[0]));
    EXPECT_EQ(s->GetMeshVertices()[3].GetPosition().X, 2);
  }
}

TEST(ControlGridSurface, Draw2DShowsIsoLinesAndControlNet) {
  auto s = TFormulaSurface::Create();
  FillGrid(*s);
  s->SetFragments(3);
  s->Color = 77;
  TRecordingViewport vp;
  s->Draw(vp);
  EXPECT_TRUE(s->ShowControlNet);  // always drawn with the net
  const auto lines = vp.CallsOf("Polyline");
  ASSERT_EQ(lines.size(), 2u * 3 + 2 + 3);  // iso-lines, rows, columns
  EXPECT_EQ(lines[0].Values[0], 77);
  // The first iso-line runs along v at u = 0: (0, 0), (0, 1.5), (0, 3).
  EXPECT_TRUE(SamePixel(lines[0].Pixels[2], vp.Project({0, 3, 0})));
  EXPECT_TRUE(SamePixel(lines[1].Pixels[2], vp.Project({2, 0, 0})));
  EXPECT_EQ(lines[6].Values[0], MakeColor(128, 128, 128));
  EXPECT_EQ(lines[6].Pixels.size(), 3u);   // a row of the net
  EXPECT_EQ(lines[10].Pixels.size(), 2u);  // a column of the net
  const auto boxes = vp.CallsOf("Rectangle");
  ASSERT_EQ(boxes.size(), 6u);
  const TMavaIntPoint p = vp.Project({1, 1, 11});
  ASSERT_EQ(boxes[4].Pixels.size(), 2u);
  EXPECT_TRUE(SamePixel(boxes[4].Pixels[0], {p.X - 2, p.Y - 2}));
  EXPECT_TRUE(SamePixel(boxes[4].Pixels[1], {p.X + 2, p.Y + 2}));
}
