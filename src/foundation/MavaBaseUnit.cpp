#include "foundation/MavaBaseUnit.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

constexpr double DegreesToRadians = 0.017453292519943295;
constexpr double Pi = 3.141592653589793;

// Inserts at Index; an index outside 0..size lands at the nearer end, so a
// caller's slip can neither corrupt memory nor lose the value.
template <typename T>
void InsertAt(std::vector<T>& Values, int Index, const T& Value) {
  const auto Size = static_cast<std::ptrdiff_t>(Values.size());
  const std::ptrdiff_t At = Index < 0 ? 0 : (Index > Size ? Size : Index);
  Values.insert(Values.begin() + At, Value);
}

template <typename T>
void DeleteAt(std::vector<T>& Values, int Index) {
  if (Index < 0 || static_cast<std::size_t>(Index) >= Values.size()) return;
  Values.erase(Values.begin() + Index);
}

// Ascending order with not-a-number values placed last: a strict weak
// order, so std::sort stays within the array whatever the data hold.
inline bool FloatBefore(double A, double B) { return A < B || (B != B && A == A); }

int OutCode(std::int64_t X, std::int64_t Y, std::int64_t Left, std::int64_t Top, std::int64_t Right,
            std::int64_t Bottom) {
  int Code = 0;
  if (Y > Bottom)
    Code = 8;
  else if (Y < Top)
    Code = 4;
  if (X > Right)
    Code |= 2;
  else if (X < Left)
    Code |= 1;
  return Code;
}

// X1 + (X2 - X1)*(Edge - Y1)/(Y2 - Y1), the product exact in 128 bits and the
// division truncating towards zero. The caller guarantees that Edge lies
// between Y1 and Y2, so the result lies between X1 and X2.
std::int64_t CrossAt(std::int64_t X1, std::int64_t Y1, std::int64_t X2, std::int64_t Y2, std::int64_t Edge) {
  const __int128 Num = static_cast<__int128>(X2 - X1) * static_cast<__int128>(Edge - Y1);
  return X1 + static_cast<std::int64_t>(Num / (Y2 - Y1));
}

std::int32_t RoundSingleToInt(float V) {
  const float R = std::nearbyint(V);  // halves to even under the default rounding mode
  if (std::isnan(R)) return 0;
  if (R >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (R < -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(R);
}

void MultiplyInto(TMavaTransformationMatrix& M, const TMavaTransformationMatrix& R) { M = MultiplyMatrix(M, R); }

}  // namespace

// ---------------------------------------------------------------------------
// Lines and planes
// ---------------------------------------------------------------------------

bool ClosestPointOfSegments(const T3DCoordinate& P1, const T3DCoordinate& P2, const T3DCoordinate& P3,
                            const T3DCoordinate& P4, T3DCoordinate& Point) {
  const T3DCoordinate D43 = SubtractPoints(P4, P3);
  if (std::fabs(D43.X) < 1e-6 && std::fabs(D43.Y) < 1e-6 && std::fabs(D43.Z) < 1e-6) return false;
  const T3DCoordinate D21 = SubtractPoints(P2, P1);
  if (std::fabs(D21.X) < 1e-6 && std::fabs(D21.Y) < 1e-6 && std::fabs(D21.Z) < 1e-6) return false;
  const T3DCoordinate D13 = SubtractPoints(P1, P3);
  const double D1343 = DotProduct(D13, D43);
  const double D4321 = DotProduct(D43, D21);
  const double D1321 = DotProduct(D13, D21);
  const double D4343 = DotProduct(D43, D43);
  const double D2121 = DotProduct(D21, D21);
  const double Denominator = D2121 * D4343 - D4321 * D4321;
  if (std::fabs(Denominator) < 1e-6) return false;
  const double MuA = (D1343 * D4321 - D1321 * D4343) / Denominator;
  const double MuB = (D1343 + D4321 * MuA) / D4343;
  if (!(MuA > -1e-6 && MuA < 0.999999 && MuB > -1e-6 && MuB < 0.999999)) return false;
  Point = {P1.X + MuA * D21.X, P1.Y + MuA * D21.Y, P1.Z + MuA * D21.Z};
  return true;
}

T3DPlane PlanePoints(const T3DCoordinate& P1, const T3DCoordinate& P2, const T3DCoordinate& P3) {
  const double UX = P2.X - P1.X, UY = P2.Y - P1.Y, UZ = P2.Z - P1.Z;
  const double VX = P3.X - P1.X, VY = P3.Y - P1.Y, VZ = P3.Z - P1.Z;
  double NX = UY * VZ - UZ * VY, NY = UZ * VX - UX * VZ, NZ = UX * VY - UY * VX;
  double L = std::sqrt(NX * NX + NY * NY + NZ * NZ);
  if (!(L > 0.0)) L = 1e-7;
  NX /= L;
  NY /= L;
  NZ /= L;
  return {NX, NY, NZ, -(P1.X * NX + P1.Y * NY + P1.Z * NZ)};
}

bool PlanesEqualTol(const T3DPlane& P, const T3DPlane& Q, double Tolerance, double& Largest) {
  double M = std::max(std::max(std::fabs(P.A - Q.A), std::fabs(P.B - Q.B)),
                      std::max(std::fabs(P.C - Q.C), std::fabs(P.D - Q.D)));
  if (Tolerance > M) {
    Largest = M;
    return true;
  }
  // The same plane may be described with the opposite normal.
  M = std::max(std::max(std::fabs(P.A + Q.A), std::fabs(P.B + Q.B)),
               std::max(std::fabs(P.C + Q.C), std::fabs(P.D + Q.D)));
  Largest = M;
  return Tolerance > M;
}

T3DPlane MidPlane(const T3DPlane& P1, const T3DPlane& P2) {
  T3DCoordinate N = {P1.A + P2.A, P1.B + P2.B, P1.C + P2.C};
  NormalizeVector(N);
  const T3DCoordinate Origin;
  const T3DCoordinate F1 = ProjectPointOnPlane(Origin, P1);
  const T3DCoordinate F2 = ProjectPointOnPlane(Origin, P2);
  return PlaneFromPointAndNormal(MidPoint(F1, F2), N);
}

void MirrorPlane(T3DPlane& Plane) {
  if (std::fabs(Plane.B) < 1e-6) return;
  // The foot F of the origin is -D/|n|^2 * n. Mirroring F and the normal in
  // y = 0 gives D' = -(n'.F') = D * |n|^2 / |n|^2 = D, so only B changes sign.
  Plane.B = -Plane.B;
}

void OffsetPlane(T3DPlane& Plane, double Distance) {
  // The plane through (foot of the origin) + Distance*n with the same normal.
  Plane.D -= Distance * (Plane.A * Plane.A + Plane.B * Plane.B + Plane.C * Plane.C);
}

TMavaLine IntersectTwoPlanes(const T3DPlane& P, const T3DPlane& Q) {
  TMavaLine Line;
  const double DX = P.B * Q.C - P.C * Q.B;
  const double DY = P.C * Q.A - P.A * Q.C;
  const double DZ = P.A * Q.B - P.B * Q.A;
  Line.Direction = {DX, DY, DZ};
  const double AX = std::fabs(DX), AY = std::fabs(DY), AZ = std::fabs(DZ);
  // The point is where the line crosses the coordinate plane of the
  // direction's largest component (the two plane equations solved there).
  if ((AX > AY && AX > AZ) || (AX == AY && AX > 0.0 && DZ == 0.0)) {
    Line.Point = {0.0, (P.C * Q.D - Q.C * P.D) / DX, (P.B * Q.D - Q.B * P.D) / (P.C * Q.B - P.B * Q.C)};
  } else if (AY > AX && AY > AZ) {
    Line.Point = {(P.C * Q.D - Q.C * P.D) / (P.A * Q.C - P.C * Q.A), 0.0, (P.A * Q.D - Q.A * P.D) / DY};
  } else if (DZ != 0.0) {
    Line.Point = {(P.B * Q.D - Q.B * P.D) / DZ, (P.A * Q.D - Q.A * P.D) / (P.B * Q.A - P.A * Q.B), 0.0};
  }
  // Parallel planes: zero direction, which callers read as "no line".
  return Line;
}

T3DCoordinate IntersectThreePlanes(const T3DPlane& P1, const T3DPlane& P2, const T3DPlane& P3) {
  const double Det = Determinant3x3(P1.A, P1.B, P1.C, P2.A, P2.B, P2.C, P3.A, P3.B, P3.C);
  if (std::fabs(Det) <= 1e-6) return {};
  return {-Determinant3x3(P1.D, P1.B, P1.C, P2.D, P2.B, P2.C, P3.D, P3.B, P3.C) / Det,
          -Determinant3x3(P1.A, P1.D, P1.C, P2.A, P2.D, P2.C, P3.A, P3.D, P3.C) / Det,
          -Determinant3x3(P1.A, P1.B, P1.D, P2.A, P2.B, P2.D, P3.A, P3.B, P3.D) / Det};
}

// ---------------------------------------------------------------------------
// Rotations
// ---------------------------------------------------------------------------

T3DCoordinate RotatePointAboutAxis(const T3DCoordinate& P, const T3DCoordinate& A, const T3DCoordinate& B,
                                   double Angle) {
  const T3DCoordinate D = SubtractPoints(A, B);
  T3DCoordinate Q = SubtractPoints(P, A);
  // Turn the axis into the x-z plane, then onto +z, turn about z, and undo.
  const double L = std::sqrt(D.Y * D.Y + D.Z * D.Z);
  const bool TurnX = L > 1e-8;
  if (TurnX) Q = RotatePointAboutX(Q, D.Y / L, D.Z / L);
  const double Len = std::sqrt(D.X * D.X + L * L);
  const bool TurnY = Len > 1e-8;
  if (TurnY) Q = RotatePointAboutY(Q, -D.X / Len, L / Len);
  const double Rad = Angle * DegreesToRadians;
  Q = RotatePointAboutZ(Q, std::sin(Rad), std::cos(Rad));
  if (TurnY) Q = RotatePointAboutY(Q, D.X / Len, L / Len);
  if (TurnX) Q = RotatePointAboutX(Q, -D.Y / L, D.Z / L);
  return AddPoints(Q, A);
}

T3DCoordinate RotatePointToDirection(const T3DCoordinate& P, const T3DCoordinate& Centre,
                                     const T3DCoordinate& Direction) {
  const T3DCoordinate& D = Direction;
  const double R = std::sqrt(D.Y * D.Y + D.Z * D.Z);
  double SX = 0.0, CX = 1.0;
  if (D.Y != 0.0 || D.Z != 0.0) {
    SX = -D.Y / R;
    CX = D.Z / R;
  }
  const double L = VectorLength(D);
  if (L == 0.0) return P;
  const T3DCoordinate Dd = SubtractPoints(P, Centre);
  const double X = Dd.Z * (D.X / L) + Dd.X * (R / L);
  const double W = Dd.Z * (R / L) - Dd.X * (D.X / L);
  const double Y = Dd.Y * CX - W * SX;
  const double Z = W * CX + Dd.Y * SX;
  return {Centre.X + X, Centre.Y + Y, Centre.Z + Z};
}

void MakeCylinderRings(const T3DCoordinate& Centre, const T3DCoordinate& EndPoint, double Radius, int Count,
                       TMavaCoordinateArray& Ring1, TMavaCoordinateArray& Ring2) {
  const std::size_t N = Count > 0 ? static_cast<std::size_t>(Count) : 0;
  Ring1.resize(N);
  Ring2.resize(N);
  const T3DCoordinate Axis = SubtractPoints(EndPoint, Centre);
  for (std::size_t I = 0; I < N; ++I) {
    const double A = N > 1 ? -2.0 * Pi * static_cast<double>(I) / static_cast<double>(N - 1) : 0.0;
    const T3DCoordinate Flat = {Centre.X + Radius * std::sin(A), Centre.Y + Radius * std::cos(A), Centre.Z};
    Ring1[I] = RotatePointToDirection(Flat, Centre, Axis);
    Ring2[I] = AddPoints(Ring1[I], Axis);
  }
}

// ---------------------------------------------------------------------------
// Matrices
// ---------------------------------------------------------------------------

void IdentityMatrix(TMavaTransformationMatrix& M) {
  M = TMavaTransformationMatrix{};
  M.M[0][0] = M.M[1][1] = M.M[2][2] = M.M[3][3] = 1.0;
}

TMavaTransformationMatrix MultiplyMatrix(const TMavaTransformationMatrix& A, const TMavaTransformationMatrix& B) {
  TMavaTransformationMatrix R;
  for (int I = 0; I < 4; ++I)
    for (int J = 0; J < 4; ++J) {
      double S = 0.0;
      for (int K = 0; K < 4; ++K) S += A.M[I][K] * B.M[K][J];
      R.M[I][J] = S;
    }
  return R;
}

void RotationMatrixX(TMavaTransformationMatrix& M, double Angle, bool Convention) {
  IdentityMatrix(M);
  const double Rad = Angle * DegreesToRadians, C = std::cos(Rad), S = std::sin(Rad);
  M.M[1][1] = M.M[2][2] = C;
  M.M[2][1] = Convention ? S : -S;
  M.M[1][2] = Convention ? -S : S;
}

void RotationMatrixY(TMavaTransformationMatrix& M, double Angle, bool Convention) {
  IdentityMatrix(M);
  const double Rad = Angle * DegreesToRadians, C = std::cos(Rad), S = std::sin(Rad);
  M.M[0][0] = M.M[2][2] = C;
  M.M[0][2] = Convention ? S : -S;
  M.M[2][0] = Convention ? -S : S;
}

void RotationMatrixZ(TMavaTransformationMatrix& M, double Angle, bool Convention) {
  IdentityMatrix(M);
  const double Rad = Angle * DegreesToRadians, C = std::cos(Rad), S = std::sin(Rad);
  M.M[0][0] = M.M[1][1] = C;
  M.M[1][0] = Convention ? S : -S;
  M.M[0][1] = Convention ? -S : S;
}

void TranslationMatrix(TMavaTransformationMatrix& M, const T3DCoordinate& T, bool Convention) {
  IdentityMatrix(M);
  if (Convention) {
    M.M[3][0] = T.X;
    M.M[3][1] = T.Y;
    M.M[3][2] = T.Z;
  } else {
    M.M[0][3] = T.X;
    M.M[1][3] = T.Y;
    M.M[2][3] = T.Z;
  }
}

void RotateMatrixX(TMavaTransformationMatrix& M, double Angle, bool Convention) {
  TMavaTransformationMatrix R;
  RotationMatrixX(R, Angle, Convention);
  MultiplyInto(M, R);
}

void RotateMatrixY(TMavaTransformationMatrix& M, double Angle, bool Convention) {
  TMavaTransformationMatrix R;
  RotationMatrixY(R, Angle, Convention);
  MultiplyInto(M, R);
}

void RotateMatrixZ(TMavaTransformationMatrix& M, double Angle, bool Convention) {
  TMavaTransformationMatrix R;
  RotationMatrixZ(R, Angle, Convention);
  MultiplyInto(M, R);
}

void TranslateMatrix(TMavaTransformationMatrix& M, const T3DCoordinate& T, bool Convention) {
  TMavaTransformationMatrix R;
  TranslationMatrix(R, T, Convention);
  MultiplyInto(M, R);
}

// ---------------------------------------------------------------------------
// Integer screen geometry
// ---------------------------------------------------------------------------

bool ClipSegmentToRect(TMavaIntPoint& P1, TMavaIntPoint& P2, const TMavaIntPoint& TopLeft,
                       const TMavaIntPoint& BottomRight) {
  const std::int64_t Left = TopLeft.X, Top = TopLeft.Y, Right = BottomRight.X, Bottom = BottomRight.Y;
  std::int64_t X1 = P1.X, Y1 = P1.Y, X2 = P2.X, Y2 = P2.Y;
  int C1 = OutCode(X1, Y1, Left, Top, Right, Bottom);
  int C2 = OutCode(X2, Y2, Left, Top, Right, Bottom);
  bool Accepted = false;
  // Each end moves at most twice, once onto a horizontal and once onto a
  // vertical border; the bound only guards against a malformed rectangle.
  for (int Step = 0; Step < 16; ++Step) {
    if ((C1 | C2) == 0) {
      Accepted = true;
      break;
    }
    if ((C1 & C2) != 0) break;
    const int C = C1 != 0 ? C1 : C2;
    std::int64_t X, Y;
    if (C & 8) {
      if (Y2 == Y1) break;
      X = CrossAt(X1, Y1, X2, Y2, Bottom);
      Y = Bottom;
    } else if (C & 4) {
      if (Y2 == Y1) break;
      X = CrossAt(X1, Y1, X2, Y2, Top);
      Y = Top;
    } else if (C & 2) {
      if (X2 == X1) break;
      Y = CrossAt(Y1, X1, Y2, X2, Right);
      X = Right;
    } else {
      if (X2 == X1) break;
      Y = CrossAt(Y1, X1, Y2, X2, Left);
      X = Left;
    }
    if (C == C1) {
      X1 = X;
      Y1 = Y;
      C1 = OutCode(X1, Y1, Left, Top, Right, Bottom);
    } else {
      X2 = X;
      Y2 = Y;
      C2 = OutCode(X2, Y2, Left, Top, Right, Bottom);
    }
  }
  // Every moved end lies between the two original ends, so it fits in 32 bits.
  P1 = {static_cast<std::int32_t>(X1), static_cast<std::int32_t>(Y1)};
  P2 = {static_cast<std::int32_t>(X2), static_cast<std::int32_t>(Y2)};
  return Accepted;
}

bool ClipLine(std::int32_t& X1, std::int32_t& Y1, std::int32_t& X2, std::int32_t& Y2, std::int32_t Left,
              std::int32_t Top, std::int32_t Right, std::int32_t Bottom) {
  TMavaIntPoint P1{X1, Y1}, P2{X2, Y2};
  if (!ClipSegmentToRect(P1, P2, TMavaIntPoint{Left, Top}, TMavaIntPoint{Right, Bottom})) return false;
  X1 = P1.X;
  Y1 = P1.Y;
  X2 = P2.X;
  Y2 = P2.Y;
  return true;
}

TMavaIntPoint TransformPointByXForm(const TXForm& Form, const TMavaIntPoint& P) {
  // Every step is stored in a float so that each product and sum is rounded
  // to single precision, as the device context computes it.
  const float X = static_cast<float>(P.X), Y = static_cast<float>(P.Y);
  const float AX = X * Form.eM11, BX = Y * Form.eM21;
  const float AY = X * Form.eM12, BY = Y * Form.eM22;
  const float SX = AX + BX, SY = AY + BY;
  const float RX = SX + Form.eDx, RY = SY + Form.eDy;
  return {RoundSingleToInt(RX), RoundSingleToInt(RY)};
}

void XFormBoundingBox(const TXForm& Form, const TMavaIntPoint& TopLeft, const TMavaIntPoint& BottomRight,
                      TMavaIntPoint& Min, TMavaIntPoint& Max) {
  const TMavaIntPoint Corners[4] = {
      TopLeft, {BottomRight.X, TopLeft.Y}, BottomRight, {TopLeft.X, BottomRight.Y}};
  Min = Max = TransformPointByXForm(Form, Corners[0]);
  for (int I = 1; I < 4; ++I) {
    const TMavaIntPoint Q = TransformPointByXForm(Form, Corners[I]);
    if (Q.X < Min.X) Min.X = Q.X;
    if (Q.Y < Min.Y) Min.Y = Q.Y;
    if (Q.X > Max.X) Max.X = Q.X;
    if (Q.Y > Max.Y) Max.Y = Q.Y;
  }
}

// ---------------------------------------------------------------------------
// Arrays
// ---------------------------------------------------------------------------

void InsertFloat(TFloatArray& Values, int Index, double Value) { InsertAt(Values, Index, Value); }

void DeleteFloat(TFloatArray& Values, int Index) { DeleteAt(Values, Index); }

void ReverseArray(TFloatArray& Values) { std::reverse(Values.begin(), Values.end()); }

void SortFloatArray(TFloatArray& Values, int& Count, bool Shrink, bool Merge) {
  if (Count > static_cast<int>(Values.size())) Count = static_cast<int>(Values.size());
  if (Count < 2) return;
  double* A = Values.data();
  // Introsort rather than a plain middle-pivot quicksort, which turns
  // quadratic on organ-pipe data; the sorted result is the same.
  std::sort(A, A + Count, FloatBefore);
  if (!Merge) return;
  // A run of values each within 1e-5 of the next collapses to one value: the
  // later of two close neighbours is kept, except that the array's last value
  // is dropped in favour of the one before it. One pass, in place.
  const int N = Count;
  int W = 0;
  double Current = A[0];
  for (int R = 1; R < N; ++R) {
    const double X = A[R];
    if (std::fabs(Current - X) < 1e-5) {
      if (R != N - 1) Current = X;
    } else {
      A[W++] = Current;
      Current = X;
    }
  }
  A[W++] = Current;
  Count = W;
  if (Shrink) Values.resize(static_cast<std::size_t>(Count));
}

void SortFloats(TFloatArray& Values) {
  int Count = static_cast<int>(Values.size());
  SortFloatArray(Values, Count, true, true);
}

int FindFloat(const TFloatArray& Values, double Value, double Tolerance) {
  int Low = 0, High = static_cast<int>(Values.size()) - 1;
  while (Low <= High) {
    const int Middle = Low + (High - Low) / 2;
    if (std::fabs(Values[static_cast<std::size_t>(Middle)] - Value) <= Tolerance) return Middle;
    if (Value >= Values[static_cast<std::size_t>(Middle)])
      Low = Middle + 1;
    else
      High = Middle - 1;
  }
  return -1;
}

void InsertCoordinate(TMavaCoordinateArray& Points, int Index, const T3DCoordinate& P) { InsertAt(Points, Index, P); }

void InsertCoordinate2D(TMava2DCoordinateArray& Points, int Index, const T2DCoordinate& P) {
  InsertAt(Points, Index, P);
}

void CoordinateArrayExtents(const TMavaCoordinateArray& Points, T3DCoordinate& Min, T3DCoordinate& Max) {
  Min = Max = T3DCoordinate{};
  if (Points.empty()) return;
  Min = Max = Points.front();
  for (std::size_t I = 1; I < Points.size(); ++I) MinMax(Points[I], Min, Max);
}

void MakeValueRange(double Start, double Stop, double Step, int MaxCount, int& Count, TFloatArray& Values) {
  if (Start > Stop) std::swap(Start, Stop);
  Step = std::fabs(Step);
  Values.clear();
  const bool Single = !std::isfinite(Start) || !std::isfinite(Stop) || !std::isfinite(Step) || Step <= 1e-6 || Start == Stop;
  const double Range = Single ? 0.0 : (Stop - Start) / Step;
  if (Single || !std::isfinite(Range)) {
    Values.push_back(Start);
    Count = 1;
    return;
  }
  const int Limit = (MaxCount > 0 && MaxCount < MaxValueRangeCount) ? MaxCount : MaxValueRangeCount;
  // Values stored: floor(Range + 0.01) + 1, the stop included within 1 % of a step.
  if (Range + 0.01 >= static_cast<double>(Limit)) {
    if (Limit < 2) {
      Values.push_back(Start);
      Count = 1;
      return;
    }
    // The smallest whole K with Range/K + 0.01 < Limit.
    Step *= std::floor(Range / (static_cast<double>(Limit) - 0.01)) + 1.0;
  }
  Values.reserve(static_cast<std::size_t>(std::min<double>(Limit, std::floor((Stop - Start) / Step + 0.01) + 2.0)));
  // The levels are built by repeated addition (not Start + I*Step); the 1 %
  // allowance of the stop test absorbs the drift of the running sum.
  double V = Start;
  do {
    Values.push_back(V);
    V += Step;
  } while ((V <= Stop || std::fabs(Stop - V) <= 0.01 * Step) && static_cast<int>(Values.size()) < Limit);
  Count = static_cast<int>(Values.size());
}

void DeletePlane(T3DPlanes& Planes, int Index) { DeleteAt(Planes, Index); }
