/*
 * Checks polylines and the joining of polylines and splines on small curves whose results can be
 * worked out by hand. PolylineThrough and Piece make the input curves, and ExpectPoints compares a
 * result point by point, order included. TRing stands in for a closed curve, so that clipping can
 * be tried with and without a closing side. The join functions work in place on a list that owns
 * its curves: the list shrinks as pieces merge, and the tests read the results back from it.
 */
#include <gtest/gtest.h>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaJoinCurves.h"
#include "geometry/MavaPolyline.h"
#include "geometry/MavaSpline.h"

namespace {
T3DCoordinate P(double X, double Y, double Z) { return {X, Y, Z}; }

std::unique_ptr<TMavaPolyLine> PolylineThrough(const std::vector<T3DCoordinate>& Points) {
  auto p = TMavaPolyLine::Create();
  for (const T3DCoordinate& q : Points) p->Add(q);
  return p;
}

void ExpectPoints(const TMavaCurve& C, const std::vector<T3DCoordinate>& Expected) {
  // Stops the helper when the counts differ, so the loop never asks for a point that does not
  // exist.
  ASSERT_EQ(C.GetNumberOfPoints(), static_cast<int>(Expected.size()));
  for (size_t i = 0; i < Expected.size(); ++i) {
    EXPECT_NEAR(C.GetPoint(int(i)).X, Expected[i].X, 1e-12) << i;
    EXPECT_NEAR(C.GetPoint(int(i)).Y, Expected[i].Y, 1e-12) << i;
    EXPECT_NEAR(C.GetPoint(int(i)).Z, Expected[i].Z, 1e-12) << i;
  }
}

// A polyline closed into a ring, as the polygon sees its points.
class TRing : public TMavaPolyLine {
public:
  TRing() = default;
  static std::unique_ptr<TRing> Create() { return Make<TRing>(); }

protected:
  // Makes the step from the last point back to the first a real side, without a repeated point in
  // the list.
  bool IsClosedRing() const override { return true; }
  // Lets a curve derived from a ring be a ring again; the clipping test checks this with a
  // dynamic_cast.
  std::unique_ptr<TMavaEntity> NewInstance() const override { return Create(); }
};
}  // namespace

TEST(Polyline, EvenParametersAndExactLengths) {
  auto p = PolylineThrough({P(0, 0, 0), P(1, 0, 0), P(1, 10, 0)});
  // Each segment takes an equal share of the parameter range, whatever its length. The middle
  // point of three therefore lies at 0.5, although the sides measure 1 and 10.
  const T3DCoordinate mid = p->Value(0.5);
  EXPECT_EQ(mid.X, 1.0);
  EXPECT_EQ(mid.Y, 0.0);
  EXPECT_DOUBLE_EQ(p->Value(0.75).Y, 5.0);
  EXPECT_DOUBLE_EQ(p->Length(0, 1), 11.0);
  // From (0.5, 0) to (1, 5) along the curve: half of the first side and half of the second.
  EXPECT_DOUBLE_EQ(p->Length(0.25, 0.75), 0.5 + 5.0);
  EXPECT_DOUBLE_EQ(p->Length(0.75, 0.25), std::hypot(0.5, 5.0));  // reversed: the straight distance
  EXPECT_EQ(p->GetFragments(), 3);
  EXPECT_EQ(p->GetMax().Y, 10.0);
}

TEST(Polyline, ExtractPart) {
  auto p = PolylineThrough({P(0, 0, 0), P(1, 0, 0), P(2, 0, 0), P(3, 0, 0), P(4, 0, 0)});
  auto part = TMavaPolyLine::Create();
  // With four segments x = 4t, so the part runs from 1.2 to 1.8. No stored point lies between
  // them, and only the two ends are written.
  p->ExtractPart(0.3, 0.45, *part);
  ExpectPoints(*part, {P(1.2, 0, 0), P(1.8, 0, 0)});
  auto reversed = TMavaPolyLine::Create();
  p->ExtractPart(1, 0, *reversed);
  ExpectPoints(*reversed, {P(4, 0, 0), P(3, 0, 0), P(2, 0, 0), P(1, 0, 0), P(0, 0, 0)});
  // The target is not cleared: five points are already there, and (1, 0, 0) and (2, 0, 0) are
  // added.
  p->ExtractPart(0.0, 0.5, *reversed);  // continues from (0,0,0) without repeating it
  EXPECT_EQ(reversed->GetNumberOfPoints(), 7);
}

TEST(Polyline, ClipByPlaneWalksOnlyRealSegments) {
  const T3DPlane keepNegativeX{1, 0, 0, 0};
  auto above = PolylineThrough({P(1, 0, 0), P(2, 1, 0)});
  // Nothing lies on the kept side x <= 0, and the result is null rather than an empty curve.
  EXPECT_EQ(above->ClipByPlane(keepNegativeX), nullptr);
  auto below = PolylineThrough({P(-1, 0, 0), P(-2, 1, 0)});
  auto copy = below->ClipByPlane(keepNegativeX);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetNumberOfPoints(), 2);
  // An open L: the segment from the last point back to the first does not exist.
  auto open = PolylineThrough({P(-1, 0, 0), P(-1, 1, 0), P(1, 1, 0)});
  auto clipped = open->ClipByPlane(keepNegativeX);
  ASSERT_NE(clipped, nullptr);
  // Only the last segment crosses the plane, at (0, 1, 0), and the result ends there.
  ExpectPoints(*clipped, {P(-1, 0, 0), P(-1, 1, 0), P(0, 1, 0)});
  EXPECT_EQ(clipped->GetCapacity(), 3);
  // A square ring is cut along its closing side too.
  auto ring = TRing::Create();
  for (const T3DCoordinate& q : {P(0, 0, 0), P(2, 0, 0), P(2, 2, 0), P(0, 2, 0)}) ring->Add(q);
  // Keeps x <= 1. The bottom and top sides are cut at (1, 0) and (1, 2), and the result stores no
  // closing point either.
  auto half = ring->ClipByPlane(T3DPlane{1, 0, 0, -1});
  ASSERT_NE(dynamic_cast<TRing*>(half.get()), nullptr);
  ExpectPoints(*half, {P(0, 0, 0), P(1, 0, 0), P(1, 2, 0), P(0, 2, 0)});
}

TEST(Polyline, FaceNormalSimplifyAndJoin) {
  T3DCoordinate n;
  EXPECT_FALSE(PolylineThrough({P(0, 0, 0), P(1, 0, 0), P(2, 0, 0), P(3, 0, 0)})->FaceNormal(n));
  EXPECT_EQ(n.X, 0.0);
  // The first three points lie on a line, so the normal cannot come from them alone.
  EXPECT_TRUE(PolylineThrough({P(0, 0, 0), P(1, 0, 0), P(2, 0, 0), P(2, 1, 0)})->FaceNormal(n));
  EXPECT_DOUBLE_EQ(n.Z, 1.0);

  auto straight = PolylineThrough({P(0, 0, 0), P(1, 0, 0), P(2, 0, 0), P(3, 0, 0), P(4, 0, 0)});
  // The result tells whether points were removed. The ends stay, and the points between them go
  // because they lie on the straight line.
  EXPECT_TRUE(straight->Simplify(1e-6));
  ExpectPoints(*straight, {P(0, 0, 0), P(4, 0, 0)});
  auto square = PolylineThrough({P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)});
  EXPECT_FALSE(square->Simplify(1e-6));
  EXPECT_EQ(square->GetNumberOfPoints(), 4);

  auto a = PolylineThrough({P(1, 0, 0), P(2, 0, 0)});
  auto b = PolylineThrough({P(5, 0, 0), P(4, 0, 0), P(2, 0, 0)});
  a->InsertPolyline(2, true, *b);  // at the end, b backwards without the shared point
  ExpectPoints(*a, {P(1, 0, 0), P(2, 0, 0), P(4, 0, 0), P(5, 0, 0)});
  auto c = PolylineThrough({P(-1, 0, 0), P(1, 0, 0)});
  // Index 0 puts c in front in its own direction; the shared point (1, 0, 0) is stored once.
  a->InsertPolyline(0, false, *c);
  ExpectPoints(*a, {P(-1, 0, 0), P(1, 0, 0), P(2, 0, 0), P(4, 0, 0), P(5, 0, 0)});
}

TEST(Polyline, RecordRoundTrip) {
  auto p = PolylineThrough({P(1, 2, 3), P(4, 5, 6)});
  TMavaFileBuffer buffer;
  buffer.Version = CurrentVersion;
  p->SaveBinary(buffer);
  // Each point takes three 8-byte doubles, and 4 more bytes are written besides them: 52 in all.
  EXPECT_EQ(buffer.Size(), 4 + 2 * 24);
  buffer.Rewind();
  auto back = TMavaPolyLine::Create();
  back->LoadBinary(buffer);
  ExpectPoints(*back, {P(1, 2, 3), P(4, 5, 6)});
}

namespace {
// Points at whole x values, both ends included, running up or down. Odd positions are raised by
// 0.3, so the curve is not straight, and a given x has the same point in either direction, which
// lets pieces meet exactly.
std::unique_ptr<TMavaSpline> Piece(int From, int To, double Y = 0.0) {
  auto s = TMavaSpline::Create();
  const int step = From <= To ? 1 : -1;
  for (int i = From;; i += step) {
    s->Add(P(i, i % 2 == 0 ? Y : Y + 0.3, 0));
    if (i == To) break;
  }
  return s;
}
}  // namespace

TEST(JoinCurves, ThreePiecesBecomeOneOrderedCurve) {
  std::vector<std::unique_ptr<TMavaSpline>> curves;
  curves.push_back(Piece(0, 3));
  curves.push_back(Piece(3, 6));
  // This piece runs from 9 down to 6, so it has to be turned round to continue the curve. Its
  // knuckle sits on its last point, which becomes the joint.
  curves.push_back(Piece(9, 6));
  curves[2]->FSetKnuckle(curves[2]->GetNumberOfPoints() - 1, true);  // the end at P6
  JoinCurves(1e-3, false, curves);
  ASSERT_EQ(curves.size(), 1u);
  const TMavaSpline& s = *curves[0];
  // Three pieces of four points, with the two shared points stored once each.
  ASSERT_EQ(s.GetNumberOfPoints(), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(s.GetPoint(i).X, double(i));
  EXPECT_TRUE(s.FGetKnuckle(6));  // the knuckle at the shared point survives
  EXPECT_FALSE(s.FGetKnuckle(3));
  EXPECT_FALSE(s.GetBuild());
}

TEST(JoinCurves, ToleranceForceAndClosedPieces) {
  auto twoPieces = [] {
    std::vector<std::unique_ptr<TMavaSpline>> curves;
    curves.push_back(Piece(0, 2));
    auto b = TMavaSpline::Create();
    b->Add(P(2.01, 0, 0));
    b->Add(P(3, 1, 0));
    curves.push_back(std::move(b));
    return curves;
  };
  auto curves = twoPieces();
  // The ends are 0.01 apart, within 0.02.
  JoinCurves(0.02, false, curves);
  ASSERT_EQ(curves.size(), 1u);
  EXPECT_EQ(curves[0]->GetNumberOfPoints(), 4);  // the partner's nearby end is dropped
  EXPECT_EQ(curves[0]->GetPoint(2).X, 2.0);
  curves = twoPieces();
  JoinCurves(0.005, false, curves);
  EXPECT_EQ(curves.size(), 2u);
  // The same two curves are still in the list. With force the gap no longer matters.
  JoinCurves(0.005, true, curves);
  EXPECT_EQ(curves.size(), 1u);

  std::vector<std::unique_ptr<TMavaSpline>> closed;
  auto ring = TMavaSpline::Create();
  for (const T3DCoordinate& q : {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 0, 0)}) ring->Add(q);
  closed.push_back(std::move(ring));
  closed.push_back(Piece(0, 2, 0.0));  // ends on the ring's start
  // The tolerance is far wider than the distance, so the curves stay apart only because the first
  // one is closed.
  JoinCurves(1.0, false, closed);
  ASSERT_EQ(closed.size(), 2u);
  EXPECT_EQ(closed[0]->GetNumberOfPoints(), 4);
  std::vector<std::unique_ptr<TMavaSpline>> single;
  single.push_back(Piece(0, 2));
  // Even with force, a lone curve has no partner, and the call has to end with the list as it was.
  JoinCurves(1.0, true, single);
  EXPECT_EQ(single.size(), 1u);
}

TEST(JoinPolylines, GapIsComparedWithTheSquaredDistance) {
  auto pair = [](double Gap) {
    std::vector<std::unique_ptr<TMavaPolyLine>> list;
    list.push_back(PolylineThrough({P(0, 0, 0), P(1, 0, 0)}));
    list.push_back(PolylineThrough({P(1 + Gap, 0, 0), P(2, 0, 0)}));
    return list;
  };
  // The gap itself, 0.03, is larger than 0.001; only its square is smaller.
  auto near = pair(0.03);  // squared 0.0009 < 0.001
  JoinPolylines(0.001, false, near);
  ASSERT_EQ(near.size(), 1u);
  EXPECT_EQ(near[0]->GetNumberOfPoints(), 3);
  auto far = pair(0.04);  // squared 0.0016
  // Remembers the object itself, to show later that the list still holds it and not a copy.
  TMavaPolyLine* second = far[1].get();
  JoinPolylines(0.001, false, far);
  ASSERT_EQ(far.size(), 2u);
  EXPECT_EQ(far[1].get(), second);  // a partner that was not joined stays alive and listed
  EXPECT_EQ(second->GetNumberOfPoints(), 2);
}

TEST(JoinPolylines, EqualDistancesPreferTheShorterPartner) {
  std::vector<std::unique_ptr<TMavaPolyLine>> list;
  list.push_back(PolylineThrough({P(0, 0, 0), P(1, 0, 0)}));
  list.push_back(PolylineThrough({P(1, 0, 0), P(1, 5, 0)}));
  list.push_back(PolylineThrough({P(1, 0, 0), P(1, -2, 0)}));
  // Both partners touch the end of the first line at distance 0. Their lengths are 5 and 2, so the
  // second partner wins despite its later place in the list. The other one then finds no free end
  // near enough and stays.
  JoinPolylines(0.001, false, list);
  ASSERT_EQ(list.size(), 2u);
  ExpectPoints(*list[0], {P(0, 0, 0), P(1, 0, 0), P(1, -2, 0)});
}
