/*
 * Checks the rules an entity inherits, using a box whose corners the test sets. Reading the box
 * through GetMin or GetMax calls Rebuild if the entity is not built; Rebuild copies BoxMin and
 * BoxMax into Min and Max and counts itself. BoxMin and BoxMax must therefore be set before the
 * first read, as a built entity keeps its old box until SetBuild(false).
 */
#include <gtest/gtest.h>

#include "geometry/MavaEntity.h"
#include "support/RecordingViewports.h"

namespace {
// An entity with a fixed box, so the base rules can be watched.
class TBoxEntity : public TMavaEntity {
public:
  TBoxEntity() = default;
  static std::unique_ptr<TBoxEntity> Create() { return Make<TBoxEntity>(); }
  T3DCoordinate BoxMin{0, 0, 0}, BoxMax{1, 1, 1};
  int Rebuilds = 0;
  void Rebuild() override {
    ++Rebuilds;
    // Without this GetMin and GetMax would rebuild on each read, and the count would not stay at
    // 1.
    Build = true;
    Min = BoxMin;
    Max = BoxMax;
  }
  T3DCoordinate StoredMin() const { return Min; }
  void SetStoredMin(const T3DCoordinate& P) { Min = P; }

protected:
  // CreateCopy relies on this to make an object of the same type, which the copy test checks with
  // a dynamic_cast.
  std::unique_ptr<TMavaEntity> NewInstance() const override { return Create(); }
};
}  // namespace

TEST(Entity, FreshEntityIsEmptyAndNotBuilt) {
  auto e = TMavaEntity::Create();
  EXPECT_FALSE(e->GetBuild());
  const T3DCoordinate m = e->GetMin();
  EXPECT_EQ(m.X, 0.0);
  EXPECT_EQ(m.Z, 0.0);
  EXPECT_EQ(e->Alpha, 255);
  EXPECT_EQ(e->PenWidth, 1.0f);
  EXPECT_EQ(e->PenStyle, psSolid);
  T3DCoordinate p;
  double depth;
  TRecordingOpenGLViewport gl;
  EXPECT_EQ(e->DistanceToCursorGL(1, 1, gl, p, depth), NotPicked);
  EXPECT_EQ(depth, NotPicked);
}

TEST(Entity, SetBuildFalseDropsTheBoxOnlyWhenBuilt) {
  auto e = TBoxEntity::Create();
  e->BoxMin = {2, 3, 4};
  EXPECT_EQ(e->GetMin().Y, 3.0);
  EXPECT_EQ(e->Rebuilds, 1);
  e->GetMax();
  EXPECT_EQ(e->Rebuilds, 1);  // built: no second rebuild
  e->SetBuild(false);
  EXPECT_EQ(e->StoredMin().Y, 0.0);
  // Not built: SetBuild(false) leaves the box alone.
  e->SetStoredMin({5, 5, 5});
  e->SetBuild(false);
  EXPECT_EQ(e->StoredMin().Y, 5.0);
}

TEST(Entity, AssignAndCreateCopyLeaveOwnerStateBehind) {
  auto e = TBoxEntity::Create();
  e->Color = 0x123456;
  e->PenWidth = 3.0f;
  e->Alpha = 100;
  e->PenStyle = psDot;
  e->Selected = true;
  e->DepthOffset = 4;
  e->OnTransformPoint = [](const T3DCoordinate& s, T3DCoordinate& d) { d = s; };
  auto copy = e->CreateCopy();
  ASSERT_NE(dynamic_cast<TBoxEntity*>(copy.get()), nullptr);
  EXPECT_EQ(copy->Color, 0x123456);
  EXPECT_EQ(copy->PenWidth, 3.0f);
  EXPECT_EQ(copy->Alpha, 100);
  EXPECT_EQ(copy->PenStyle, psDot);
  EXPECT_FALSE(copy->Selected);
  EXPECT_EQ(copy->DepthOffset, 0);
  EXPECT_FALSE(copy->OnTransformPoint);
}

TEST(Entity, DrawSetsThePenWithWidthRoundedHalfToEven) {
  struct Case {
    float Width;
    int Expected;
  } cases[] = {{1.5f, 2}, {2.5f, 2}, {0.5f, 0}, {2.6f, 3}};
  for (const Case& c : cases) {
    auto e = TBoxEntity::Create();
    e->Color = 0x00FF00;
    e->PenStyle = psDash;
    e->PenWidth = c.Width;
    TRecordingViewport vp;
    e->Draw(vp);
    // 2.5 gives 2, where rounding halves away from zero would give 3; 0.5 gives 0.
    EXPECT_EQ(vp.PenWidth, c.Expected) << c.Width;
    EXPECT_EQ(vp.PenColor, 0x00FF00);
    EXPECT_EQ(vp.PenStyle, psDash);
  }
}

TEST(Entity, InsideRectExcludesTheRightAndBottomEdges) {
  TRecordingOpenGLViewport gl;  // pixel (100 + 10x, 100 - 10y)
  auto e = TBoxEntity::Create();
  e->BoxMin = {0, 0, 0};
  e->BoxMax = {2, 2, 0};  // pixels (100, 100) and (120, 80)
  // The right and bottom edges lie one past the corner pixels, 121 over 120 and 101 over 100,
  // which makes this the smallest rectangle that holds both corners.
  EXPECT_TRUE(e->InsideRect(gl, {100, 80, 121, 101}, false));
  EXPECT_FALSE(e->InsideRect(gl, {100, 80, 120, 101}, false));  // max corner on the right edge
  EXPECT_FALSE(e->InsideRect(gl, {100, 80, 121, 100}, false));  // min corner on the bottom edge
}

TEST(Entity, ExtentsWidenTheCallersBox) {
  auto e = TBoxEntity::Create();
  e->BoxMin = {-1, 0, 0};
  e->BoxMax = {1, 5, 0};
  // Extents only grows the box it is given, so the start value stays inside the result: here the
  // origin.
  T3DCoordinate lo{0, 0, 0}, hi{0, 0, 0};
  e->Extents(lo, hi);
  EXPECT_EQ(lo.X, -1.0);
  EXPECT_EQ(hi.Y, 5.0);
}
