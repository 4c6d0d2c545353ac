// Coordinates, planes, matrices, screen clipping and arrays of the base unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>

#include "foundation/MavaBaseUnit.h"

namespace {

void ExpectNear(const T3DCoordinate& A, const T3DCoordinate& B, double Tol = 1e-12) {
  EXPECT_NEAR(A.X, B.X, Tol);
  EXPECT_NEAR(A.Y, B.Y, Tol);
  EXPECT_NEAR(A.Z, B.Z, Tol);
}

void ExpectPlane(const T3DPlane& P, double A, double B, double C, double D, double Tol = 1e-12) {
  EXPECT_NEAR(P.A, A, Tol);
  EXPECT_NEAR(P.B, B, Tol);
  EXPECT_NEAR(P.C, C, Tol);
  EXPECT_NEAR(P.D, D, Tol);
}

}  // namespace

TEST(BaseUnitCoordinates, NormalizeKeepsZeroAndReturnsLength) {
  T3DCoordinate Zero;
  EXPECT_EQ(NormalizeVector(Zero), 0.0);
  ExpectNear(Zero, {0, 0, 0}, 0.0);

  T3DCoordinate V{3, 4, 0};
  EXPECT_EQ(NormalizeVector(V), 5.0);
  ExpectNear(V, {0.6, 0.8, 0});

  T3DCoordinate Tiny{1e-7, 0, 0};
  NormalizeVectorSafe(Tiny);
  EXPECT_EQ(Tiny.X, 1e-7);
  T3DCoordinate Long{0, 0, -2};
  ExpectNear(NormalizeVectorSafe(Long), {0, 0, -1});
  ExpectNear(Long, {0, 0, -1});
}

TEST(BaseUnitCoordinates, InPlaceArithmeticAndBox) {
  T3DCoordinate P{1, 2, 3};
  AddCoordinate(P, {1, 1, 1});
  ExpectNear(P, {2, 3, 4}, 0.0);
  MultiplyCoordinate(P, {2, -1, 0.5});
  ExpectNear(P, {4, -3, 2}, 0.0);
  ScaleCoordinate(P, -0.5);
  ExpectNear(P, {-2, 1.5, -1}, 0.0);
  ExpectNear(SubtractCoordinates({1, 1, 1}, {0.5, 2, 1}), {0.5, -1, 0}, 0.0);
  EXPECT_EQ(SquaredLength({1, 2, 2}), 9.0);
  EXPECT_EQ(VectorLength({1, 2, 2}), 3.0);
  EXPECT_EQ(Average(1, 4), 2.5);

  // Bounds are included on every axis.
  EXPECT_TRUE(PointInBox({0, 0, 0}, {0, 0, 0}, {1, 1, 1}));
  EXPECT_TRUE(PointInBox({1, 1, 1}, {0, 0, 0}, {1, 1, 1}));
  EXPECT_FALSE(PointInBox({0.5, 0.5, 1.0000001}, {0, 0, 0}, {1, 1, 1}));
  EXPECT_FALSE(PointInBox({-1e-12, 0.5, 0.5}, {0, 0, 0}, {1, 1, 1}));
}

TEST(BaseUnitPlanes, PlaneTypeTiesGoToZThenY) {
  struct {
    T3DCoordinate N;
    TMavaPlaneType Type;
  } Cases[] = {{{1, 1, 1}, PtXY}, {{1, 1, 0}, PtXZ}, {{1, 0.5, 0}, PtYZ},   {{0, 0, -3}, PtXY},
               {{0, -2, 1}, PtXZ}, {{-5, 1, 2}, PtYZ}, {{0, 0, 0}, PtXY}};
  for (const auto& C : Cases) {
    EXPECT_EQ(PlaneTypeOfNormal(SetPlane(C.N.X, C.N.Y, C.N.Z, 7)), C.Type) << C.N.X << " " << C.N.Y << " " << C.N.Z;
    EXPECT_EQ(PlaneTypeOfVector(C.N), C.Type);
  }
}

TEST(BaseUnitPlanes, FlipClearMirrorOffset) {
  T3DPlane P = SetPlane(1, -2, 3, -4);
  const T3DPlane F = FlipPlane(P);
  ExpectPlane(P, -1, 2, -3, 4, 0.0);
  ExpectPlane(F, -1, 2, -3, 4, 0.0);
  ClearPlane(P);
  ExpectPlane(P, 0, 0, 0, 0, 0.0);

  T3DPlane Y2 = SetPlane(0, 1, 0, -2);  // y = 2
  MirrorPlane(Y2);
  ExpectPlane(Y2, 0, -1, 0, -2);  // y = -2
  T3DPlane X5 = SetPlane(1, 0, 0, -5);
  MirrorPlane(X5);
  ExpectPlane(X5, 1, 0, 0, -5, 0.0);

  // A slanted plane: every point on it, mirrored in y = 0, lies on the image.
  T3DPlane S = SetPlane(0.3, -1.7, 2.2, 0.9);
  const T3DPlane Original = S;
  MirrorPlane(S);
  for (T3DCoordinate Q : {T3DCoordinate{1, 2, 0}, T3DCoordinate{-3, 0.5, 4}}) {
    // Put Q on the original plane by solving for z.
    Q.Z = -(Original.A * Q.X + Original.B * Q.Y + Original.D) / Original.C;
    EXPECT_NEAR(DistanceToPlane({Q.X, -Q.Y, Q.Z}, S), 0.0, 1e-12);
  }

  T3DPlane Z1 = SetPlane(0, 0, 1, -1);
  OffsetPlane(Z1, 0.5);
  ExpectPlane(Z1, 0, 0, 1, -1.5);
  // With a normal of length 2 the plane moves by 2 * 0.5 * 2 along the axis: D - d*|n|^2.
  T3DPlane Z2 = SetPlane(0, 0, 2, -2);
  OffsetPlane(Z2, 0.5);
  ExpectPlane(Z2, 0, 0, 2, -4);
}

TEST(BaseUnitPlanes, MidPlaneBisects) {
  // z = 1 and z = 3 give z = 2.
  ExpectPlane(MidPlane(SetPlane(0, 0, 1, -1), SetPlane(0, 0, 1, -3)), 0, 0, 1, -2);
  // x = 0 and y = 0 give the bisector x + y = 0 with a unit normal.
  const double H = std::sqrt(0.5);
  ExpectPlane(MidPlane(SetPlane(1, 0, 0, 0), SetPlane(0, 1, 0, 0)), H, H, 0, 0);
  // Normals of different length: the foot points are averaged (z = 1 and z = 5).
  ExpectPlane(MidPlane(SetPlane(0, 0, 2, -2), SetPlane(0, 0, 1, -5)), 0, 0, 1, -3);
  // Opposite normals sum to zero: the zero plane, not a division by zero.
  ExpectPlane(MidPlane(SetPlane(0, 0, 1, -1), SetPlane(0, 0, -1, 3)), 0, 0, 0, 0, 0.0);
}

TEST(BaseUnitMatrices, IdentityElementsAndTransforms) {
  TMavaTransformationMatrix M;
  M.M[2][1] = 9;
  IdentityMatrix(M);
  for (int R = 0; R < 4; ++R)
    for (int C = 0; C < 4; ++C) EXPECT_EQ(GetMatrixElement(M, R, C), R == C ? 1.0 : 0.0);
  const T3DCoordinate P{1.5, -2, 7};
  ExpectNear(TransformPoint(M, P), P, 0.0);

  SetMatrixTranslation(M, {10, 20, 30});
  ExpectNear(MatrixTranslation(M), {10, 20, 30}, 0.0);
  ExpectNear(TransformPoint(M, P), {11.5, 18, 37}, 0.0);
  ExpectNear(TransformVector(M, P), P, 0.0);
  const T2DCoordinate Q = Transform2DPoint(M, {1, 2});
  EXPECT_EQ(Q.X, 11.0);
  EXPECT_EQ(Q.Y, 22.0);

  // Element (r, c) is the (4r + c)-th double.
  SetMatrixElement(M, 1, 2, 5.5);
  EXPECT_EQ(reinterpret_cast<const double*>(&M)[4 * 1 + 2], 5.5);
  // Indexes outside 0..3 neither read nor write outside the matrix.
  const TMavaTransformationMatrix Before = M;
  SetMatrixElement(M, 4, 0, 1.0);
  SetMatrixElement(M, 0, -1, 1.0);
  EXPECT_EQ(std::memcmp(&Before, &M, sizeof M), 0);
  EXPECT_EQ(GetMatrixElement(M, 0, 4), 0.0);

  TMavaTransformationMatrix S;
  IdentityMatrix(S);
  MatrixFromCoordinate(S, {2, 3, 4}, true);
  SetMatrixTranslation(S, {1, 1, 1});
  ExpectNear(TransformPoint(S, {1, 1, 1}), {3, 4, 5}, 0.0);
  ExpectNear(MatrixScaleFactors(S), {2, 3, 4}, 0.0);
  // Scaling first, then a turn: the columns keep their lengths.
  TMavaTransformationMatrix R;
  IdentityMatrix(R);
  RotateMatrixZ(R, 30, true);
  RotateMatrixX(R, -50, false);
  ExpectNear(MatrixAxisScales(MultiplyMatrix(R, S)), {2, 3, 4}, 1e-14);
}

TEST(BaseUnitMatrices, RotationSenseAndOrderOfProduct) {
  // Flag set: counter-clockwise seen from the positive axis; clear: clockwise.
  struct {
    void (*Rotate)(TMavaTransformationMatrix&, double, bool);
    T3DCoordinate In, OutSet;
  } Cases[] = {{RotateMatrixX, {0, 1, 0}, {0, 0, 1}},
               {RotateMatrixY, {0, 0, 1}, {1, 0, 0}},
               {RotateMatrixZ, {1, 0, 0}, {0, 1, 0}}};
  for (const auto& C : Cases) {
    TMavaTransformationMatrix M;
    IdentityMatrix(M);
    C.Rotate(M, 90, true);
    ExpectNear(TransformPoint(M, C.In), C.OutSet, 1e-15);
    IdentityMatrix(M);
    C.Rotate(M, 90, false);
    ExpectNear(TransformPoint(M, C.In), {-C.OutSet.X, -C.OutSet.Y, -C.OutSet.Z}, 1e-15);
  }

  // M := M x R: the rotation acts on the point first, then the translation.
  TMavaTransformationMatrix M;
  IdentityMatrix(M);
  TranslateMatrix(M, {5, 0, 0}, false);
  RotateMatrixZ(M, 90, true);
  ExpectNear(TransformPoint(M, {1, 0, 0}), {5, 1, 0}, 1e-15);
  // And the other way round: translate, then rotate.
  IdentityMatrix(M);
  RotateMatrixZ(M, 90, true);
  TranslateMatrix(M, {5, 0, 0}, false);
  ExpectNear(TransformPoint(M, {1, 0, 0}), {0, 6, 0}, 1e-14);

  // A general angle against the closed form.
  IdentityMatrix(M);
  RotateMatrixX(M, 37, true);
  const double A = 37 * std::numbers::pi / 180;
  ExpectNear(TransformPoint(M, {2, 3, 4}), {2, 3 * std::cos(A) - 4 * std::sin(A), 3 * std::sin(A) + 4 * std::cos(A)},
             1e-14);

  // With the flag set the translation lands in row 3 and plays no part in TransformPoint.
  IdentityMatrix(M);
  TranslateMatrix(M, {1, 2, 3}, true);
  EXPECT_EQ(GetMatrixElement(M, 3, 0), 1.0);
  EXPECT_EQ(GetMatrixElement(M, 3, 2), 3.0);
  ExpectNear(TransformPoint(M, {1, 1, 1}), {1, 1, 1}, 0.0);
}

TEST(BaseUnitMatrices, ProductIsRowByColumnAndMayOverwriteAnOperand) {
  TMavaTransformationMatrix A, B;
  for (int R = 0; R < 4; ++R)
    for (int C = 0; C < 4; ++C) {
      A.M[R][C] = R * 4 + C + 1;
      B.M[R][C] = (R == C) ? 2.0 : (C == R + 1 ? 1.0 : 0.0);
    }
  const TMavaTransformationMatrix P = MultiplyMatrix(A, B);
  for (int R = 0; R < 4; ++R)
    for (int C = 0; C < 4; ++C) {
      const double Expected = 2 * A.M[R][C] + (C > 0 ? A.M[R][C - 1] : 0.0);
      EXPECT_EQ(P.M[R][C], Expected) << R << "," << C;
    }
  A = MultiplyMatrix(A, A);
  EXPECT_EQ(A.M[0][0], 1 * 1 + 2 * 5 + 3 * 9 + 4 * 13);
}

TEST(BaseUnitScreen, ClipSegmentToRect) {
  const TMavaIntPoint TL{0, 0}, BR{100, 50};
  struct {
    TMavaIntPoint P1, P2;
    bool Visible;
    TMavaIntPoint R1, R2;
  } Cases[] = {
      {{10, 10}, {20, 20}, true, {10, 10}, {20, 20}},        // inside
      {{0, 0}, {100, 50}, true, {0, 0}, {100, 50}},          // on the corners: bounds included
      {{-10, 20}, {110, 20}, true, {0, 20}, {100, 20}},      // through, horizontally
      {{50, -10}, {50, 60}, true, {50, 0}, {50, 50}},        // through, vertically
      {{-10, -10}, {-1, 60}, false, {}, {}},                 // left of the rectangle
      {{-10, 60}, {110, 60}, false, {}, {}},                 // below it
      {{-20, 40}, {20, 80}, false, {}, {}},                  // misses the lower left corner
      {{-50, 25}, {50, 75}, true, {0, 50}, {0, 50}},         // touches the corner only
      {{-7, -7}, {3, -4}, false, {}, {}},                    // above, both ends
      // Above and beside: onto the top edge at x = -7 + 10*1/3 = -4 (truncated),
      // then onto the left edge at y = 0 + 2*4/7 = 1 (truncated).
      {{-7, -1}, {3, 2}, true, {0, 1}, {3, 2}},
      // Below and beside: onto the bottom edge at x = 160 - 110*50/100 = 105,
      // then onto the right edge at y = 50 - 50*5/55 = 46 (truncated towards zero).
      {{160, 100}, {50, 0}, true, {100, 46}, {50, 0}},
  };
  for (const auto& C : Cases) {
    TMavaIntPoint P1 = C.P1, P2 = C.P2;
    const bool Visible = ClipSegmentToRect(P1, P2, TL, BR);
    EXPECT_EQ(Visible, C.Visible) << C.P1.X << "," << C.P1.Y << " " << C.P2.X << "," << C.P2.Y;
    if (Visible && C.Visible) {
      EXPECT_EQ(P1.X, C.R1.X);
      EXPECT_EQ(P1.Y, C.R1.Y);
      EXPECT_EQ(P2.X, C.R2.X);
      EXPECT_EQ(P2.Y, C.R2.Y);
    }
  }

  // Extreme coordinates: the products overflow 64 bits unless handled.
  const std::int32_t Lo = std::numeric_limits<std::int32_t>::min(), Hi = std::numeric_limits<std::int32_t>::max();
  TMavaIntPoint P1{Lo, Lo}, P2{Hi, Hi};
  ASSERT_TRUE(ClipSegmentToRect(P1, P2, {-1000, -1000}, {1000, 1000}));
  EXPECT_EQ(P1.X, -1000);
  EXPECT_EQ(P2.Y, 1000);
  P1 = {Lo, Lo};
  P2 = {Hi, Hi};
  ASSERT_TRUE(ClipSegmentToRect(P1, P2, {1000000000, 1000000000}, {2000000000, 2000000000}));
  EXPECT_EQ(P1.X, 1000000000);
  EXPECT_EQ(P1.Y, 1000000000);
  EXPECT_EQ(P2.X, 2000000000);
  EXPECT_EQ(P2.Y, 2000000000);

  // ClipLine writes back only when something remains.
  std::int32_t X1 = -10, Y1 = 20, X2 = 110, Y2 = 20;
  EXPECT_TRUE(ClipLine(X1, Y1, X2, Y2, 0, 0, 100, 50));
  EXPECT_EQ(X1, 0);
  EXPECT_EQ(X2, 100);
  X1 = -20, Y1 = 40, X2 = 20, Y2 = 80;
  EXPECT_FALSE(ClipLine(X1, Y1, X2, Y2, 0, 0, 100, 50));
  EXPECT_EQ(X1, -20);
  EXPECT_EQ(Y1, 40);
  EXPECT_EQ(X2, 20);
  EXPECT_EQ(Y2, 80);
}

TEST(BaseUnitScreen, XFormInSinglePrecisionWithHalvesToEven) {
  const TXForm Identity;
  TMavaIntPoint P = TransformPointByXForm(Identity, {16777217, -3});
  EXPECT_EQ(P.X, 16777216);  // 2^24 + 1 is not a single
  EXPECT_EQ(P.Y, -3);

  // 0.1f * 5 is 0.50000000745 in double but exactly 0.5 in single precision,
  // which then rounds to the even 0; likewise 2.5 -> 2 and -2.5 -> -2.
  TXForm Tenth;
  Tenth.eM11 = 0.1f;
  Tenth.eM22 = -0.1f;
  P = TransformPointByXForm(Tenth, {5, 25});
  EXPECT_EQ(P.X, 0);
  EXPECT_EQ(P.Y, -2);
  P = TransformPointByXForm(Tenth, {15, 0});
  EXPECT_EQ(P.X, 2);

  // A quarter turn with an offset: x' = -y + 100, y' = x + 7.
  TXForm Turn{0.0f, 1.0f, -1.0f, 0.0f, 100.0f, 7.0f};
  P = TransformPointByXForm(Turn, {3, 4});
  EXPECT_EQ(P.X, 96);
  EXPECT_EQ(P.Y, 10);

  TMavaIntPoint Min, Max;
  XFormBoundingBox(Turn, {0, 0}, {10, 20}, Min, Max);
  EXPECT_EQ(Min.X, 80);
  EXPECT_EQ(Min.Y, 7);
  EXPECT_EQ(Max.X, 100);
  EXPECT_EQ(Max.Y, 17);

  // Out of range and not-a-number results do not wrap around.
  TXForm Huge;
  Huge.eM11 = 1e30f;
  Huge.eM22 = std::numeric_limits<float>::quiet_NaN();
  P = TransformPointByXForm(Huge, {-1, 1});
  EXPECT_EQ(P.X, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(P.Y, 0);
}

// ---------------------------------------------------------------------------
// Arrays
// ---------------------------------------------------------------------------

namespace {

// The merge of neighbouring values exactly as described: remove the element
// at i - 2 (or the last one when i is the count) and compare the same place again.
int ReferenceMerge(TFloatArray& V, int Count) {
  int I = 2;
  while (I <= Count) {
    if (std::fabs(V[I - 2] - V[I - 1]) < 1e-5) {
      if (I == Count)
        V.erase(V.begin() + (Count - 1));
      else
        V.erase(V.begin() + (I - 2));
      --Count;
    } else {
      ++I;
    }
  }
  V.resize(Count);
  return Count;
}

}  // namespace

TEST(BaseUnitArrays, SortFloatsMergesNearEqualNeighbours) {
  struct {
    TFloatArray In, Out;
  } Cases[] = {{{3, 1, 1.000001, 2}, {1.000001, 2, 3}},
               {{1, 2, 2.000001}, {1, 2}},
               {{1, 2, 2.000001, 2.000002}, {1, 2.000001}},
               {{}, {}},
               {{4}, {4}},
               {{5, 5, 5, 5}, {5}},
               {{2, 1, 1.00002}, {1, 1.00002, 2}}};
  for (auto& C : Cases) {
    TFloatArray V = C.In;
    SortFloats(V);
    EXPECT_EQ(V, C.Out);
  }

  TFloatArray V{3, 1, 1.000001, 2};
  int Count = 4;
  SortFloatArray(V, Count, false, true);
  EXPECT_EQ(Count, 3);
  EXPECT_EQ(V.size(), 4u);  // without shrink the array keeps its length
  EXPECT_EQ(TFloatArray(V.begin(), V.begin() + 3), (TFloatArray{1.000001, 2, 3}));

  // Without merge nothing is dropped, shrink or not.
  V = {3, 1, 1.000001, 2};
  Count = 4;
  SortFloatArray(V, Count, true, false);
  EXPECT_EQ(Count, 4);
  EXPECT_EQ(V, (TFloatArray{1, 1.000001, 2, 3}));

  // Only the first Count values take part; a Count beyond the length is the length.
  V = {9, 8, 7, 1};
  Count = 3;
  SortFloatArray(V, Count, false, false);
  EXPECT_EQ(V, (TFloatArray{7, 8, 9, 1}));
  Count = 99;
  SortFloatArray(V, Count, true, true);
  EXPECT_EQ(Count, 4);
  EXPECT_EQ(V, (TFloatArray{1, 7, 8, 9}));
}

TEST(BaseUnitArrays, SortMatchesReferenceOnClusteredAndAdversarialData) {
  std::mt19937 Rng(12345);
  std::uniform_int_distribution<int> Cluster(0, 40);
  std::uniform_real_distribution<double> Jitter(-8e-6, 8e-6);
  for (int Round = 0; Round < 200; ++Round) {
    TFloatArray V(1 + Round % 37);
    for (double& X : V) X = Cluster(Rng) * 1e-5 + Jitter(Rng);
    TFloatArray Expected = V;
    std::sort(Expected.begin(), Expected.end());
    ReferenceMerge(Expected, static_cast<int>(Expected.size()));
    SortFloats(V);
    ASSERT_EQ(V, Expected) << "round " << Round;
  }

  // Patterns on which a middle-pivot quicksort degrades (organ pipe) or
  // recurses deeply.
  const int N = 100000;
  TFloatArray Patterns[4];
  for (int I = 0; I < N; ++I) {
    Patterns[0].push_back(I);                           // sorted
    Patterns[1].push_back(N - I);                       // reversed
    Patterns[2].push_back(I < N / 2 ? I : N - I);       // organ pipe
    Patterns[3].push_back(static_cast<double>(I % 3));  // few distinct values
  }
  for (TFloatArray& P : Patterns) {
    TFloatArray Expected = P;
    std::sort(Expected.begin(), Expected.end());
    int Count = N;
    SortFloatArray(P, Count, false, false);
    EXPECT_EQ(P, Expected);
  }

  // Not-a-number values cannot upset the sort; they end up last and are never merged.
  TFloatArray WithNaN{3, std::nan(""), 1, std::nan(""), 2, 0};
  SortFloats(WithNaN);
  ASSERT_EQ(WithNaN.size(), 6u);
  EXPECT_EQ(TFloatArray(WithNaN.begin(), WithNaN.begin() + 4), (TFloatArray{0, 1, 2, 3}));
  EXPECT_TRUE(std::isnan(WithNaN[4]) && std::isnan(WithNaN[5]));
}

TEST(BaseUnitArrays, FindFloat) {
  EXPECT_EQ(FindFloat({}, 1, 0.1), -1);
  EXPECT_EQ(FindFloat({1, 2, 3}, 2.0004, 0.001), 1);
  EXPECT_EQ(FindFloat({1, 2, 3}, 2.5, 0.001), -1);
  EXPECT_EQ(FindFloat({1, 2, 3}, 3.001, 0.001), 2);  // tolerance included
  const TFloatArray Many{-5, -1, 0, 0.5, 2, 7, 11, 12, 30};
  for (int I = 0; I < static_cast<int>(Many.size()); ++I) EXPECT_EQ(FindFloat(Many, Many[I], 0), I);
  EXPECT_EQ(FindFloat(Many, 100, 1), -1);
}

TEST(BaseUnitArrays, InsertDeleteCopyAndExtents) {
  TFloatArray V;
  AddFloat(V, 1);
  AddFloat(V, 3);
  InsertFloat(V, 1, 2);
  InsertFloat(V, 0, 0);
  InsertFloat(V, 4, 4);
  EXPECT_EQ(V, (TFloatArray{0, 1, 2, 3, 4}));
  // An insert index outside 0..length keeps the value at the nearer end.
  InsertFloat(V, -3, -1);
  InsertFloat(V, 100, 5);
  EXPECT_EQ(V, (TFloatArray{-1, 0, 1, 2, 3, 4, 5}));
  DeleteFloat(V, -1);
  DeleteFloat(V, 7);
  EXPECT_EQ(FloatArrayLength(V), 7);
  DeleteFloat(V, 0);
  DeleteFloat(V, 5);
  EXPECT_EQ(V, (TFloatArray{0, 1, 2, 3, 4}));
  ReverseArray(V);
  EXPECT_EQ(V, (TFloatArray{4, 3, 2, 1, 0}));
  TFloatArray Copy;
  CopyFloatArray(Copy, V);
  V[0] = 99;
  EXPECT_EQ(Copy[0], 4);
  ClearFloatArray(Copy);
  EXPECT_EQ(FloatArrayLength(Copy), 0);

  TMavaCoordinateArray Pts;
  T3DCoordinate Min{1, 1, 1}, Max{2, 2, 2};
  CoordinateArrayExtents(Pts, Min, Max);
  ExpectNear(Min, {0, 0, 0}, 0.0);
  ExpectNear(Max, {0, 0, 0}, 0.0);
  AddCoordinateToArray(Pts, {1, 5, -2});
  AddCoordinateToArray(Pts, {3, -1, 0});
  InsertCoordinate(Pts, 1, {2, 2, 9});
  EXPECT_EQ(CoordinateArrayLength(Pts), 3);
  EXPECT_EQ(Pts[1].Z, 9);
  CoordinateArrayExtents(Pts, Min, Max);
  ExpectNear(Min, {1, -1, -2}, 0.0);
  ExpectNear(Max, {3, 5, 9}, 0.0);
  // All points on the positive side: the box does not reach down to the origin.
  CoordinateArrayExtents({{5, 6, 7}, {8, 9, 10}}, Min, Max);
  ExpectNear(Min, {5, 6, 7}, 0.0);

  TMava2DCoordinateArray P2;
  InsertCoordinate2D(P2, 0, {1, 1});
  InsertCoordinate2D(P2, 0, {0, 0});
  TMava2DCoordinateArray P2Copy;
  CopyCoordinate2DArray(P2Copy, P2);
  EXPECT_EQ(Coordinate2DArrayLength(P2Copy), 2);
  EXPECT_EQ(P2Copy[1].X, 1);
}

TEST(BaseUnitArrays, MakeValueRange) {
  struct {
    double Start, Stop, Step;
    TFloatArray Out;
  } Cases[] = {{0, 1, 0.25, {0, 0.25, 0.5, 0.75, 1}},
               {1, 0, -0.25, {0, 0.25, 0.5, 0.75, 1}},
               {2, 2, 0.5, {2}},
               {5, 3, 0, {3}},
               {0, 1, 1e-6, {0}},
               {0, 1, 2, {0}}};
  for (const auto& C : Cases) {
    int Count = -1;
    TFloatArray V{42};
    MakeValueRange(C.Start, C.Stop, C.Step, 0, Count, V);
    EXPECT_EQ(V, C.Out) << C.Start << " " << C.Stop << " " << C.Step;
    EXPECT_EQ(Count, static_cast<int>(V.size()));
  }

  // 1.2 overshoots 1 by more than 1 % of the step; 1.0 overshoots 0.999 by less.
  int Count = 0;
  TFloatArray V;
  MakeValueRange(0, 1, 0.3, 0, Count, V);
  ASSERT_EQ(Count, 4);
  EXPECT_NEAR(V[3], 0.9, 1e-15);
  MakeValueRange(0, 0.999, 0.2, 0, Count, V);
  EXPECT_EQ(Count, 6);
  MakeValueRange(0, 0.995, 0.2, 0, Count, V);  // 1.0 is 2.5 % of the step beyond
  EXPECT_EQ(Count, 5);

  // Repeated addition: 0.1 added ten times is 0.9999999999999999, not 1.
  MakeValueRange(0, 1, 0.1, 0, Count, V);
  ASSERT_EQ(Count, 11);
  EXPECT_NE(V[10], 1.0);
  EXPECT_NEAR(V[10], 1.0, 1e-15);

  // More values than the maximum: the step becomes a whole multiple of itself.
  MakeValueRange(0, 10, 0.001, 1000, Count, V);  // 10001 values wanted
  EXPECT_LE(Count, 1000);
  EXPECT_GE(Count, 900);
  EXPECT_NEAR(V[1], 0.011, 1e-12);  // the smallest multiple that fits: 11 * 0.001
  EXPECT_EQ(V[0], 0.0);
  EXPECT_GT(V.back(), 10 - 0.011);
  // Exactly at the maximum nothing is widened.
  MakeValueRange(0, 999, 1, 1000, Count, V);
  EXPECT_EQ(Count, 1000);
  EXPECT_EQ(V[1], 1.0);

  // No maximum from the caller: a tiny step still cannot exhaust memory.
  MakeValueRange(0, 1e6, 1e-5, 0, Count, V);
  EXPECT_LE(Count, MaxValueRangeCount);
  EXPECT_GT(V.back(), 1e6 - 1e6 / 50000.0);
  MakeValueRange(0, 1, 1e-5, 0, Count, V);  // 100001 values: just above the cap
  EXPECT_LE(Count, MaxValueRangeCount);

  // Values that are not finite give the single lower limit.
  MakeValueRange(0, std::numeric_limits<double>::infinity(), 1, 0, Count, V);
  EXPECT_EQ(V, TFloatArray{0});
  MakeValueRange(0, 1, std::nan(""), 0, Count, V);
  EXPECT_EQ(Count, 1);
  MakeValueRange(-1e308, 1e308, 1, 0, Count, V);
  EXPECT_EQ(Count, 1);
}
