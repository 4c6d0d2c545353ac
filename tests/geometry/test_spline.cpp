#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaSpline.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingViewports.h"

namespace {
T3DCoordinate P(double X, double Y, double Z) { return {X, Y, Z}; }

std::unique_ptr<TMavaSpline> SplineThrough(const std::vector<T3DCoordinate>& Points) {
  auto s = TMavaSpline::Create();
  for (const T3DCoordinate& p : Points) s->Add(p);
  return s;
}

struct TReferenceCase {
  std::string Name;
  std::unique_ptr<TMavaSpline> Spline;
  std::vector<std::array<double, 4>> Samples;  // t, x, y, z
};

// Cases written by tests/data/make_spline_reference.py from SciPy's CubicSpline.
std::vector<TReferenceCase> ReadReference() {
  std::ifstream in(std::string(ORLAVO_TEST_DATA) + "/spline_reference.txt");
  std::vector<TReferenceCase> cases;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "case") {
      cases.emplace_back();
      words >> cases.back().Name;
      cases.back().Spline = TMavaSpline::Create();
    } else if (key == "ends") {
      for (TMavaSplineEndCondition& end : cases.back().Spline->EndConditions) {
        int prescribed;
        words >> prescribed >> end.Derivative;
        end.Prescribed = prescribed != 0;
      }
    } else if (key == "point") {
      T3DCoordinate p;
      int knuckle;
      words >> p.X >> p.Y >> p.Z >> knuckle;
      cases.back().Spline->AddWithKnuckle(p, knuckle != 0);
    } else if (key == "eval") {
      std::array<double, 4> s;
      words >> s[0] >> s[1] >> s[2] >> s[3];
      cases.back().Samples.push_back(s);
    }
  }
  return cases;
}
}  // namespace

TEST(Spline, AgreesWithAnIndependentCubicSpline) {
  std::vector<TReferenceCase> cases = ReadReference();
  ASSERT_EQ(cases.size(), 6u);
  for (TReferenceCase& c : cases) {
    ASSERT_GT(c.Samples.size(), 10u) << c.Name;
    for (const auto& s : c.Samples) {
      const T3DCoordinate v = c.Spline->Value(s[0]);
      EXPECT_NEAR(v.X, s[1], 1e-12) << c.Name << " t=" << s[0];
      EXPECT_NEAR(v.Y, s[2], 1e-12) << c.Name << " t=" << s[0];
      EXPECT_NEAR(v.Z, s[3], 1e-12) << c.Name << " t=" << s[0];
    }
    // Samples in reverse order take the bisection path every time: same values.
    for (auto it = c.Samples.rbegin(); it != c.Samples.rend(); ++it) {
      EXPECT_NEAR(c.Spline->Value((*it)[0]).Y, (*it)[2], 1e-12) << c.Name;
    }
  }
}

// The cubics the area routines integrate are the ones Value evaluates, on
// every reference case (knuckles, prescribed ends) and at a jump between two
// points that share their parameter; the box, read after the rebuild, holds
// the curve's samples between the points.
TEST(Spline, PieceCoefficientsAreTheCubicsValueEvaluates) {
  std::vector<TReferenceCase> cases = ReadReference();
  auto twin = SplineThrough({P(0, 0, 0), P(1, 1, 0), P(1, 1, 0), P(2, 0, 3)});
  cases.push_back({"twin", std::move(twin), {}});
  for (TReferenceCase& c : cases) {
    TMavaSpline& S = *c.Spline;
    const TFloatArray& t = S.PointParameters();
    ASSERT_EQ(t.size(), (std::size_t)S.GetNumberOfPoints()) << c.Name;
    int Jumps = 0;
    for (std::int32_t hi = 1; hi < S.GetNumberOfPoints(); ++hi) {
      T3DCoordinate K[4];
      if (!S.PieceCoefficients(hi, K)) {
        ++Jumps;
        EXPECT_LT(t[hi] - t[hi - 1], 1e-6) << c.Name;
        continue;
      }
      for (const double s : {0.0, 0.17, 0.5, 0.83, 1.0}) {
        const T3DCoordinate v = S.Value(t[hi - 1] + s * (t[hi] - t[hi - 1]));
        auto At = [&](double T3DCoordinate::*X) { return K[0].*X + s * (K[1].*X + s * (K[2].*X + s * K[3].*X)); };
        EXPECT_NEAR(At(&T3DCoordinate::X), v.X, 1e-12) << c.Name << " piece " << hi << " s=" << s;
        EXPECT_NEAR(At(&T3DCoordinate::Y), v.Y, 1e-12) << c.Name << " piece " << hi << " s=" << s;
        EXPECT_NEAR(At(&T3DCoordinate::Z), v.Z, 1e-12) << c.Name << " piece " << hi << " s=" << s;
      }
    }
    EXPECT_EQ(Jumps, c.Name == "twin" ? 1 : 0) << c.Name;
    // The box holds the points and the drawing's samples between them.
    const T3DCoordinate Lo = S.GetMin(), Hi = S.GetMax();
    TFloatArray Samples;
    std::int32_t Count = 0;
    S.GetParameterArray(Samples, Count);
    for (std::int32_t k = 0; k < Count; ++k) {
      const T3DCoordinate v = S.Value(Samples[k]);
      EXPECT_TRUE(v.X >= Lo.X && v.X <= Hi.X && v.Y >= Lo.Y && v.Y <= Hi.Y && v.Z >= Lo.Z && v.Z <= Hi.Z)
          << c.Name << " t=" << Samples[k];
    }
  }
  // The box of a moved point follows the move, and reaches past the points where the curve bulges.
  auto arc = SplineThrough({P(0, 0, 0), P(1, 1, 0), P(4, 0, 0)});
  EXPECT_GT(arc->GetMax().Y, 1.0);
  arc->FSetPoint(1, P(1, 3, 0));
  EXPECT_GT(arc->GetMax().Y, 3.0);
  T3DCoordinate BoxMin{1e9, 1e9, 1e9}, BoxMax{-1e9, -1e9, -1e9};
  arc->Extents(BoxMin, BoxMax);
  EXPECT_EQ(BoxMax.Y, arc->GetMax().Y);
  EXPECT_EQ(BoxMin.X, 0.0);
}

TEST(Spline, CentripetalAndDegenerateParameters) {
  auto s = SplineThrough({P(0, 0, 0), P(1, 0, 0), P(5, 0, 0)});  // chords 1 and 4: roots 1 and 2
  EXPECT_DOUBLE_EQ(s->FGetParameter(1), 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(s->TotalLength(), 3.0);
  auto even = SplineThrough({P(0, 0, 0), P(1, 1, 1), P(2, 2, 2)});
  const T3DCoordinate mid = even->Value(0.5);
  EXPECT_NEAR(mid.X, 1.0, 1e-15);
  EXPECT_NEAR(mid.Z, 1.0, 1e-15);
  // All points (nearly) on top of each other: evenly spaced parameters.
  auto same = SplineThrough({P(1, 1, 1), P(1, 1, 1), P(1, 1, 1 + 1e-12)});
  EXPECT_DOUBLE_EQ(same->FGetParameter(1), 0.5);
  const T3DCoordinate v = same->Value(0.3);
  EXPECT_TRUE(std::isfinite(v.X));
  EXPECT_NEAR(v.Y, 1.0, 1e-9);
  // Two coincident points inside a curve (a zero-length interval) stay finite.
  auto twin = SplineThrough({P(0, 0, 0), P(1, 1, 0), P(1, 1, 0), P(2, 0, 0)});
  twin->EndConditions[0] = {true, 1.0};
  EXPECT_TRUE(std::isfinite(twin->Value(0.4).X));
  EXPECT_DOUBLE_EQ(twin->Value(twin->FGetParameter(2)).X, 1.0);
}

TEST(Spline, KnucklesSplitTheCurveIntoIndependentPieces) {
  auto s = SplineThrough({P(0, 0, 0), P(1, 1, 0), P(2, 0.5, 0), P(3, 2, 0), P(4, 0, 0)});
  s->FSetKnuckle(2, true);
  EXPECT_EQ(s->BreakPointCount(), 3);
  std::vector<T3DCoordinate> before;
  const double t2 = s->FGetParameter(2);
  for (int i = 0; i <= 20; ++i) before.push_back(s->Value(t2 * i / 20));
  s->FSetPoint(4, P(4, 7, 3));
  const double t2after = s->FGetParameter(2);
  for (int i = 0; i <= 20; ++i) {
    // The parameters move with the changed chord, the first piece's shape does not.
    const T3DCoordinate a = s->Value(t2after * i / 20);
    EXPECT_NEAR(a.X, before[i].X, 1e-12);
    EXPECT_NEAR(a.Y, before[i].Y, 1e-12);
  }
}

TEST(Spline, TwoPointsAndPrescribedEnds) {
  auto s = SplineThrough({P(0, 0, 0), P(1, 1, 0)});
  TFloatArray params;
  std::int32_t count;
  s->GetParameterArray(params, count);
  EXPECT_EQ(params, (TFloatArray{0.0, 1.0}));
  EXPECT_NEAR(s->Value(0.25).Y, 0.25, 1e-15);  // a straight segment
  s->EndConditions[0] = {true, 1.0};            // dx/dt = 1 at the start
  s->EndConditions[1] = {true, 0.0};            // dy/dt = 0 at the start
  s->SetBuild(false);
  const T3DCoordinate a = s->Value(0.0), b = s->Value(1e-7);
  EXPECT_NEAR((b.X - a.X) / 1e-7, 1.0, 1e-6);
  EXPECT_NEAR((b.Y - a.Y) / 1e-7, 0.0, 1e-6);
  s->GetParameterArray(params, count);
  EXPECT_EQ(count, 2);  // still only its two ends, although it bends
}

TEST(Spline, ParameterArrayDensity) {
  auto s = SplineThrough({P(0, 0, 0), P(1, 1, 0), P(2, 0, 0), P(3, 1, 0), P(4, 0, 0)});
  s->SetFragments(40);
  TFloatArray params;
  std::int32_t count;
  s->GetParameterArray(params, count);
  EXPECT_EQ(count, 1 + 4 * 10);  // four equal pieces of 40 * 0.25 samples
  EXPECT_EQ(params.front(), 0.0);
  EXPECT_EQ(params.back(), 1.0);
  // Knuckles at both ends of a piece make it straight: only its end.
  s->FSetKnuckle(1, true);
  s->FSetKnuckle(2, true);
  s->GetParameterArray(params, count);
  EXPECT_EQ(count, 1 + 1 + 1 + 10 + 10);  // first piece straight (its end is a knuckle), second straight
}

TEST(Spline, SimplifyKeepsEndsAndKnuckles) {
  auto s = TMavaSpline::Create();
  for (int i = 0; i <= 100; ++i) s->AddWithKnuckle(P(i * 0.01, 0, 0), i == 40);
  EXPECT_TRUE(s->Simplify(1e-3));
  ASSERT_EQ(s->GetNumberOfPoints(), 3);
  EXPECT_EQ(s->GetPoint(1).X, 0.4);
  EXPECT_TRUE(s->FGetKnuckle(1));
  EXPECT_EQ(s->GetCapacity(), 3);
  // A bend is kept.
  auto bent = SplineThrough({P(0, 0, 0), P(1, 0, 0), P(1, 1, 0)});
  EXPECT_TRUE(bent->Simplify(1e-3));
  EXPECT_EQ(bent->GetNumberOfPoints(), 3);
  auto zero = SplineThrough({P(1, 1, 1), P(1, 1, 1), P(1, 1, 1)});
  EXPECT_FALSE(zero->Simplify(1e-3));
}

TEST(Spline, CopyPartPutsKnucklesAtTheSeams) {
  auto s = SplineThrough({P(0, 0, 0), P(1, 1, 0), P(2, 0, 0), P(3, 1, 0), P(4, 0, 0)});
  auto dest = TMavaSpline::Create();
  s->CopyPart(0.25, 0.75, *dest);
  ASSERT_EQ(dest->GetNumberOfPoints(), 3);  // 0.25 and 0.75 are defining parameters: only the middle one lies between
  EXPECT_FALSE(dest->FGetKnuckle(0));
  EXPECT_TRUE(dest->FGetKnuckle(2));
  EXPECT_NEAR(dest->GetPoint(0).X, 1.0, 1e-12);
  s->CopyPart(0.75, 1.0, *dest);  // continues at the seam: no repeated point
  EXPECT_EQ(dest->GetNumberOfPoints(), 4);
  EXPECT_TRUE(dest->FGetKnuckle(2));
  auto whole = TMavaSpline::Create();
  s->FSetKnuckle(3, true);
  s->CopyPart(1.0, 0.0, *whole);
  EXPECT_EQ(whole->GetNumberOfPoints(), 5);
  EXPECT_TRUE(whole->FGetKnuckle(3));
  EXPECT_FALSE(whole->FGetKnuckle(4));
}

TEST(Spline, EditingPointsAndFlags) {
  auto s = SplineThrough({P(0, 0, 0), P(1, 0, 0), P(2, 0, 0), P(3, 0, 0), P(4, 0, 0)});
  try {
    s->InsertPoint(5, P(9, 9, 9));
    FAIL();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "Index out of range\r\n5 5");
  }
  EXPECT_THROW(s->FGetKnuckle(-1), std::out_of_range);
  try {
    s->FSetKnuckle(7, true);
    FAIL();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds in TMavaSpline.FSetKnuckle. (7).");
  }
  s->FSetKnuckle(3, true);
  s->InsertPoint(1, P(0.5, 0, 0));
  EXPECT_TRUE(s->FGetKnuckle(4));
  EXPECT_FALSE(s->FGetKnuckle(1));
  s->DeletePoint(0);
  EXPECT_TRUE(s->FGetKnuckle(3));
  s->InvertDirection();
  EXPECT_TRUE(s->FGetKnuckle(1));
  EXPECT_EQ(s->GetPoint(0).X, 4.0);
  auto copy = s->CreateCopy();
  auto* spline = dynamic_cast<TMavaSpline*>(copy.get());
  ASSERT_NE(spline, nullptr);
  EXPECT_TRUE(spline->FGetKnuckle(1));
  EXPECT_EQ(spline->GetNumberOfPoints(), 5);
}

TEST(Spline, RecordAtGatedVersions) {
  auto s = SplineThrough({P(1, 2, 3), P(4, 5, 6), P(7, 8, 10)});
  s->FSetKnuckle(1, true);
  s->ShowCurvature = true;
  s->CurvatureScale = 0.5;
  s->EndConditions[4] = {true, -2.5};
  TMavaFileBuffer at310, at311;
  at310.Version = Fv310;
  at311.Version = Fv311;
  s->SaveBinary(at310);
  s->SaveBinary(at311);
  EXPECT_EQ(at310.Size(), 1 + 8 + 4 + 3 * 25);
  EXPECT_EQ(at311.Size(), at310.Size() + 6 * 12);
  // The fifth end condition (end y): flag 1 as four bytes, then the double.
  const std::uint8_t* e = at311.GetBytes() + at310.Size() + 4 * 12;
  EXPECT_EQ(e[0], 1);
  double d;
  std::memcpy(&d, e + 4, 8);
  EXPECT_EQ(d, -2.5);

  auto back = TMavaSpline::Create();
  at311.Rewind();
  back->LoadBinary(at311);
  EXPECT_FALSE(at311.ReadError);
  EXPECT_EQ(back->GetNumberOfPoints(), 3);
  EXPECT_TRUE(back->FGetKnuckle(1));
  EXPECT_TRUE(back->ShowCurvature);
  EXPECT_TRUE(back->EndConditions[4].Prescribed);
  EXPECT_EQ(back->EndConditions[4].Derivative, -2.5);
  EXPECT_FALSE(back->GetBuild());
  EXPECT_EQ(back->Value(0.7).Z, s->Value(0.7).Z);
  // Before Fv311 the end conditions stay as they were.
  auto old = TMavaSpline::Create();
  old->EndConditions[0] = {true, 3.0};
  at310.Rewind();
  old->LoadBinary(at310);
  EXPECT_TRUE(old->EndConditions[0].Prescribed);
  EXPECT_FALSE(old->EndConditions[4].Prescribed);
}

TEST(Spline, HostilePointCountIsAReadError) {
  TDialogRecorder dialogs;
  TMavaFileBuffer buffer;
  buffer.Version = CurrentVersion;
  buffer.AddBoolean(false);
  buffer.AddFloat(0.1);
  buffer.AddInteger(0x7FFFFFFF);
  buffer.AddCoordinate(P(1, 2, 3));
  buffer.Rewind();
  auto s = TMavaSpline::Create();
  s->LoadBinary(buffer);
  EXPECT_TRUE(buffer.ReadError);
  EXPECT_EQ(s->GetNumberOfPoints(), 0);
  EXPECT_LT(s->GetCapacity(), 100);
  EXPECT_EQ(dialogs.Count(), 1u);
}

TEST(Spline, BodyPlanDrawingMirrorsEachSideOfTheSplit) {
  // Along x at y = 1, crossing the split at x = 5: the aft part is drawn at y = -1.
  auto s = SplineThrough({P(0, 1, 0), P(4, 1, 0), P(6, 1, 0), P(10, 1, 0)});
  TRecordingOpenGLViewport gl;
  s->DrawGLBodyplan(gl, T3DPlane{1, 0, 0, -5});
  auto strips = gl.CallsOf("LineStrip");
  ASSERT_EQ(strips.size(), 2u);
  for (const T3DCoordinate& p : strips[0].Points) {
    EXPECT_LE(p.X, 5.0 + 1e-9);
    EXPECT_NEAR(p.Y, -1.0, 1e-9);
  }
  for (const T3DCoordinate& p : strips[1].Points) {
    EXPECT_GE(p.X, 5.0 - 1e-9);
    EXPECT_NEAR(p.Y, 1.0, 1e-9);
  }
  EXPECT_EQ(s->GetPoint(0).Y, 1.0);  // mirrored back
  EXPECT_NEAR(s->Value(0.1).Y, 1.0, 1e-12);

  // Picking measures to the curve where the body plan shows it.
  double depth;
  const T3DCoordinate shown = gl.Project(P(2, -1, 0));
  EXPECT_EQ(s->DistanceToCursorMirrored(int(shown.X), int(shown.Y) + 3, gl, 5.0, depth), 3.0);
  T3DCoordinate point;
  EXPECT_GT(s->DistanceToCursorGL(int(shown.X), int(shown.Y) + 3, gl, point, depth), 10.0);
}

TEST(Spline, PickingInGLHonoursTheClippingBox) {
  auto s = SplineThrough({P(0, 0, 0), P(5, 0, 0), P(10, 0, 0)});
  TRecordingOpenGLViewport gl;  // pixel (100 + 10x, 100 - 10y)
  T3DCoordinate point;
  double depth;
  EXPECT_EQ(s->DistanceToCursorGL(170, 104, gl, point, depth), 4.0);
  EXPECT_NEAR(point.X, 7.0, 1e-9);
  gl.ClippingEnabled = true;
  SetClipBox(gl.ClippingBox, P(-1, -1, -1), P(5, 1, 1));
  EXPECT_EQ(s->DistanceToCursorGL(170, 104, gl, point, depth), NotPicked);
  EXPECT_EQ(s->DistanceToCursorGL(130, 104, gl, point, depth), 4.0);
}
