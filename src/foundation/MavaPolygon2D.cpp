#include "foundation/MavaPolygon2D.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "foundation/MavaClipBox.h"

namespace {

using Int128 = __int128;

inline int UsableCount(int Count, std::size_t Size) {
  if (Count < 0) return 0;
  return static_cast<std::size_t>(Count) > Size ? static_cast<int>(Size) : Count;
}

// How a fan triangle's three turn codes count.
enum class TFanRule { AllOrNone, DropCollinear };

// The fan test shared by the three containment routines. Corner(i) gives
// corner i, Turn(A, B, C) the turn code, InBox(Min, Max) the box test of P,
// Sign() the orientation code of the polygon.
template <class TPoint, class TCorner, class TTurn, class TInBox>
bool FanContains(const TPoint& P, int N, TCorner Corner, TTurn Turn, TInBox InBox, std::uint8_t PolygonCode,
                 TFanRule Rule) {
  TPoint Min = Corner(0), Max = Min;
  for (int I = 1; I < N; ++I) {
    const TPoint V = Corner(I);
    if (V.X < Min.X) Min.X = V.X;
    if (V.X > Max.X) Max.X = V.X;
    if (V.Y < Min.Y) Min.Y = V.Y;
    if (V.Y > Max.Y) Max.Y = V.Y;
  }
  if (!InBox(Min, Max)) return false;

  int Same = 0, Opposite = 0;
  const TPoint V0 = Corner(0);
  TPoint Previous = Corner(1);
  for (int J = 2; J < N; ++J) {
    const TPoint Current = Corner(J);
    // The triangle (V0, V(j-1), Vj) walked against its own fan order.
    const std::uint8_t C[3] = {Turn(Previous, V0, P), Turn(V0, Current, P), Turn(Current, Previous, P)};
    if (Rule == TFanRule::AllOrNone) {
      if (C[0] == PolygonCode && C[1] == PolygonCode && C[2] == PolygonCode)
        ++Opposite;
      else if (C[0] != PolygonCode && C[1] != PolygonCode && C[2] != PolygonCode)
        ++Same;
    } else {
      int Left = -1;
      bool Equal = true;
      for (std::uint8_t Code : C) {
        if (Code == 2) continue;
        if (Left < 0)
          Left = Code;
        else if (Code != Left)
          Equal = false;
      }
      if (Left >= 0 && Equal) {
        if (Left == PolygonCode)
          ++Opposite;
        else
          ++Same;
      }
    }
    Previous = Current;
  }
  return Same > Opposite;
}

template <class TCorner>
std::uint8_t RealPolygonCode(int N, TCorner Corner) {
  double Sum = 0.0;
  T2DCoordinate Previous = Corner(N - 1);
  for (int I = 0; I < N; ++I) {
    const T2DCoordinate Current = Corner(I);
    Sum += Previous.X * Current.Y - Current.X * Previous.Y;
    Previous = Current;
  }
  return Sum >= 0.0 ? 0 : 1;
}

// The line value a*x + b*y + c of the line through P1 and P2 at Q, as in the
// crossing tests: a = y2 - y1, b = x1 - x2, c = x2*y1 - x1*y2.
inline double LineValue(const T2DCoordinate& P1, const T2DCoordinate& P2, const T2DCoordinate& Q) {
  return (P2.Y - P1.Y) * Q.X + (P1.X - P2.X) * Q.Y + (P2.X * P1.Y - P1.X * P2.Y);
}
inline Int128 LineValueInt(const TMavaIntPoint& P1, const TMavaIntPoint& P2, const TMavaIntPoint& Q) {
  return Int128(Int128(P2.Y) - P1.Y) * Q.X + Int128(Int128(P1.X) - P2.X) * Q.Y +
         (Int128(P2.X) * P1.Y - Int128(P1.X) * P2.Y);
}
inline bool SameStrictSign(double A, double B) { return (A > 0.0 && B > 0.0) || (A < 0.0 && B < 0.0); }
inline bool SameStrictSign(Int128 A, Int128 B) { return (A > 0 && B > 0) || (A < 0 && B < 0); }
inline bool Inside(double T) { return T > 1e-6 && T < 0.999999; }

}  // namespace

std::uint8_t Orientation2D(const T2DCoordinate& Q1, const T2DCoordinate& Q2, const T2DCoordinate& Q3) {
  const double Cross = (Q2.X - Q1.X) * (Q3.Y - Q1.Y) - (Q2.Y - Q1.Y) * (Q3.X - Q1.X);
  if (Cross > 1e-20) return 0;
  if (Cross < -1e-20) return 1;
  return 2;
}

std::uint8_t OrientationInt(const TMavaIntPoint& Q1, const TMavaIntPoint& Q2, const TMavaIntPoint& Q3) {
  // Differences of 32-bit values need 33 bits and their products 66, so the
  // cross value is formed in 128 bits; the sign is then exact.
  const Int128 Cross = (Int128(Q2.X) - Q1.X) * (Int128(Q3.Y) - Q1.Y) - (Int128(Q2.Y) - Q1.Y) * (Int128(Q3.X) - Q1.X);
  if (Cross > 0) return 0;
  if (Cross < 0) return 1;
  return 2;
}

bool PointInPolygon3D(const T3DCoordinate& P, const TMavaCoordinateArray& Polygon, int Count,
                      TMavaPlaneType PlaneType) {
  const int N = UsableCount(Count, Polygon.size());
  if (N < 3) return false;
  const T2DCoordinate Q = Project2D(P, PlaneType);
  auto Corner = [&](int I) { return Project2D(Polygon[I], PlaneType); };
  auto InBox = [&](const T2DCoordinate& Min, const T2DCoordinate& Max) {
    return Min.X <= Q.X && Q.X < Max.X && Min.Y < Q.Y && Q.Y < Max.Y;
  };
  return FanContains(Q, N, Corner, Orientation2D, InBox, RealPolygonCode(N, Corner), TFanRule::AllOrNone);
}

bool PointInPolygon2D(const T2DCoordinate& P, const TMava2DCoordinateArray& Polygon, int Count) {
  const int N = UsableCount(Count, Polygon.size());
  if (N < 3) return false;
  auto Corner = [&](int I) { return Polygon[I]; };
  auto InBox = [&](const T2DCoordinate& Min, const T2DCoordinate& Max) {
    return Min.X <= P.X && P.X <= Max.X && Min.Y <= P.Y && P.Y <= Max.Y;
  };
  return FanContains(P, N, Corner, Orientation2D, InBox, RealPolygonCode(N, Corner), TFanRule::DropCollinear);
}

bool PointInScreenPolygon(const TMavaIntPoint& P, const TMavaPointArray& Polygon, int Count) {
  const int N = UsableCount(Count, Polygon.size());
  if (N < 3) return false;
  auto Corner = [&](int I) { return Polygon[I]; };
  auto InBox = [&](const TMavaIntPoint& Min, const TMavaIntPoint& Max) {
    return Min.X <= P.X && P.X < Max.X && Min.Y < P.Y && P.Y < Max.Y;
  };
  Int128 Sum = 0;
  TMavaIntPoint Previous = Polygon[N - 1];
  for (int I = 0; I < N; ++I) {
    const TMavaIntPoint& Current = Polygon[I];
    Sum += (Int128(Current.X) + Previous.X) * (Int128(Current.Y) - Previous.Y);
    Previous = Current;
  }
  const std::uint8_t Code = Sum >= 0 ? 0 : 1;
  return FanContains(P, N, Corner, OrientationInt, InBox, Code, TFanRule::AllOrNone);
}

TScreenPolygonTest::TScreenPolygonTest(const TMavaPointArray& Polygon, int Count) {
  const int N = UsableCount(Count, Polygon.size());
  FCount = N;
  if (N < 3) return;
  Int128 Sum = 0;
  TMavaIntPoint Previous = Polygon[N - 1];
  for (int I = 0; I < N; ++I) {
    const TMavaIntPoint& Current = Polygon[I];
    Sum += (Int128(Current.X) + Previous.X) * (Int128(Current.Y) - Previous.Y);
    Previous = Current;
  }
  FCode = Sum >= 0 ? 0 : 1;
  FFirst = Polygon[0];
  FMin = FMax = FFirst;
  for (int I = 1; I < N; ++I) {
    FMin.X = std::min(FMin.X, Polygon[I].X);
    FMax.X = std::max(FMax.X, Polygon[I].X);
    FMin.Y = std::min(FMin.Y, Polygon[I].Y);
    FMax.Y = std::max(FMax.Y, Polygon[I].Y);
  }
  constexpr std::int32_t Small = 1 << 30;
  FSmall = FMin.X > -Small && FMin.Y > -Small && FMax.X < Small && FMax.Y < Small;
  FTriangles.reserve(static_cast<std::size_t>(N - 2));
  for (int J = 2; J < N; ++J) {
    const TMavaIntPoint& A = Polygon[J - 1];
    const TMavaIntPoint& B = Polygon[J];
    TTriangle T{std::min({FFirst.X, A.X, B.X}), std::max({FFirst.X, A.X, B.X}), std::min({FFirst.Y, A.Y, B.Y}),
                std::max({FFirst.Y, A.Y, B.Y}), A, B};
    // A point outside the closed triangle is strictly outside one of its
    // edges and strictly inside another unless the triangle is flat, so only
    // flat triangles can count for points outside their box.
    (OrientationInt(A, FFirst, B) == 2 ? FFlat : FTriangles).push_back(T);
  }
}

bool TScreenPolygonTest::Contains(const TMavaIntPoint& P) const {
  if (FCount < 3) return false;
  if (!(FMin.X <= P.X && P.X < FMax.X && FMin.Y < P.Y && P.Y < FMax.Y)) return false;
  // The fan test of PointInScreenPolygon: the turn codes of each triangle
  // walked against its own fan order.
  int Same = 0, Opposite = 0;
  // Inside the box of corners within +-2^30 differences stay below 2^31 and
  // the cross value below 2^63: the turn is exact in 64 bits.
  auto Turn = [this](const TMavaIntPoint& Q1, const TMavaIntPoint& Q2, const TMavaIntPoint& Q3) -> std::uint8_t {
    if (!FSmall) return OrientationInt(Q1, Q2, Q3);
    const std::int64_t Cross = (std::int64_t(Q2.X) - Q1.X) * (std::int64_t(Q3.Y) - Q1.Y) -
                               (std::int64_t(Q2.Y) - Q1.Y) * (std::int64_t(Q3.X) - Q1.X);
    return Cross > 0 ? 0 : Cross < 0 ? 1 : 2;
  };
  auto Count = [&](const TTriangle& T) {
    const std::uint8_t C0 = Turn(T.Previous, FFirst, P), C1 = Turn(FFirst, T.Current, P), C2 = Turn(T.Current, T.Previous, P);
    if (C0 == FCode && C1 == FCode && C2 == FCode)
      ++Opposite;
    else if (C0 != FCode && C1 != FCode && C2 != FCode)
      ++Same;
  };
  for (const TTriangle& T : FTriangles)
    if (T.MinX <= P.X && P.X <= T.MaxX && T.MinY <= P.Y && P.Y <= T.MaxY) Count(T);
  for (const TTriangle& T : FFlat) Count(T);
  return Same > Opposite;
}

bool SegmentsIntersect2D(const T2DCoordinate& P1, const T2DCoordinate& P2, const T2DCoordinate& P3,
                         const T2DCoordinate& P4, T2DCoordinate& X, double& T) {
  X = {};
  const double L1P3 = LineValue(P1, P2, P3), L1P4 = LineValue(P1, P2, P4);
  if (SameStrictSign(L1P3, L1P4)) return false;
  const double L2P1 = LineValue(P3, P4, P1), L2P2 = LineValue(P3, P4, P2);
  if (SameStrictSign(L2P1, L2P2)) return false;
  const double A1 = P2.Y - P1.Y, B1 = P1.X - P2.X;
  const double A2 = P4.Y - P3.Y, B2 = P3.X - P4.X;
  const double Det = A1 * B2 - A2 * B1;
  if (Det == 0.0) return false;
  T = -L2P1 / Det;
  const double U = L1P3 / Det;
  X = {P1.X + T * (P2.X - P1.X), P1.Y + T * (P2.Y - P1.Y)};
  return Inside(T) && Inside(U);
}

bool SegmentsIntersect2DEx(const T2DCoordinate& P1, const T2DCoordinate& P2, const T2DCoordinate& P3,
                           const T2DCoordinate& P4, T2DCoordinate& X, bool TestEnds) {
  X = {};
  if (TestEnds) {
    const T2DCoordinate* Pairs[4][2] = {{&P1, &P3}, {&P1, &P4}, {&P2, &P3}, {&P2, &P4}};
    for (const auto& Pair : Pairs) {
      if (std::fabs(Pair[0]->X - Pair[1]->X) < 1e-7 && std::fabs(Pair[0]->Y - Pair[1]->Y) < 1e-6) {
        X = *Pair[0];
        return true;
      }
    }
  }
  double T = 0.0;
  return SegmentsIntersect2D(P1, P2, P3, P4, X, T);
}

bool SegmentsIntersect2DByValue(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4, double Y4,
                                T2DCoordinate& X, bool TestEnds) {
  return SegmentsIntersect2DEx({X1, Y1}, {X2, Y2}, {X3, Y3}, {X4, Y4}, X, TestEnds);
}

bool SegmentsCrossInt(const TMavaIntPoint& P1, const TMavaIntPoint& P2, const TMavaIntPoint& P3,
                      const TMavaIntPoint& P4) {
  const Int128 L1P3 = LineValueInt(P1, P2, P3), L1P4 = LineValueInt(P1, P2, P4);
  if (SameStrictSign(L1P3, L1P4)) return false;
  const Int128 L2P1 = LineValueInt(P3, P4, P1), L2P2 = LineValueInt(P3, P4, P2);
  if (SameStrictSign(L2P1, L2P2)) return false;
  const Int128 A1 = Int128(P2.Y) - P1.Y, B1 = Int128(P1.X) - P2.X;
  const Int128 A2 = Int128(P4.Y) - P3.Y, B2 = Int128(P3.X) - P4.X;
  const Int128 Det = A1 * B2 - A2 * B1;
  if (Det == 0) return false;
  const double D = static_cast<double>(Det);
  return Inside(-static_cast<double>(L2P1) / D) && Inside(static_cast<double>(L1P3) / D);
}

bool ConvexHull2D(TMava2DCoordinateArray& Points, int& Count) {
  int N = UsableCount(Count, Points.size());
  if (N == 3) {
    Count = 3;
    return true;
  }
  if (N < 3) return false;

  // The pivot: the lowest point, on a near tie the one farther right.
  int PivotIndex = 0;
  for (int I = 1; I < N; ++I) {
    const T2DCoordinate& P = Points[I];
    const T2DCoordinate& Best = Points[PivotIndex];
    if (P.Y < Best.Y - 1e-5 || (std::fabs(P.Y - Best.Y) <= 1e-5 && P.X > Best.X)) PivotIndex = I;
  }
  const T2DCoordinate Pivot = Points[PivotIndex];
  Points[PivotIndex] = Points[N - 1];
  --N;

  // Order by angle around the pivot: the key runs from -1 (along +x) to 1 (along -x).
  struct TKeyed {
    double Key;
    double Distance;
    T2DCoordinate P;
  };
  // A copy of the pivot has no direction; were it kept it would sort among
  // the upright directions and, first or last in the list, stay in the hull
  // as a second pivot.
  std::vector<TKeyed> List;
  List.reserve(static_cast<std::size_t>(N));
  for (int I = 0; I < N; ++I) {
    const T2DCoordinate& P = Points[I];
    const double D = std::sqrt(SquaredDistance2D(Pivot, P));
    if (D == 0.0) continue;
    List.push_back({(Pivot.X - P.X) / D, D, P});
  }
  std::stable_sort(List.begin(), List.end(), [](const TKeyed& A, const TKeyed& B) { return A.Key < B.Key; });

  // Of neighbours in nearly the same direction the farther one stays, in the
  // earlier place. "Nearly" is an angle below 1e-4 rad, from the cross
  // product: the cosine key flattens out near the pivot's horizontal, where
  // a key difference of 1e-4 spans almost a degree and would drop true
  // corners of the hull.
  auto SameDirection = [&Pivot](const TKeyed& A, const TKeyed& B) {
    const double AX = A.P.X - Pivot.X, AY = A.P.Y - Pivot.Y;
    const double BX = B.P.X - Pivot.X, BY = B.P.Y - Pivot.Y;
    return AX * BX + AY * BY > 0.0 && std::fabs(AX * BY - AY * BX) < 1e-4 * A.Distance * B.Distance;
  };
  for (std::size_t I = 0; I + 1 < List.size();) {
    if (SameDirection(List[I], List[I + 1])) {
      if (List[I + 1].Distance > List[I].Distance) List[I] = List[I + 1];
      List.erase(List.begin() + static_cast<std::ptrdiff_t>(I) + 1);
    } else {
      ++I;
    }
  }

  // Graham scan between the first and the last point of the ordered list,
  // both of which lie on the hull.
  for (std::size_t I = 1; I + 1 < List.size();) {
    const T2DCoordinate& Prev = List[I - 1].P;
    const T2DCoordinate& Cur = List[I].P;
    const T2DCoordinate& Next = List[I + 1].P;
    const double UX = Prev.X - Cur.X, UY = Prev.Y - Cur.Y;
    const double VX = Next.X - Cur.X, VY = Next.Y - Cur.Y;
    if (UX * VY - UY * VX < 0.0) {
      ++I;
    } else {
      List.erase(List.begin() + static_cast<std::ptrdiff_t>(I));
      if (I > 1) --I;
    }
  }

  Count = static_cast<int>(List.size()) + 1;
  Points.resize(static_cast<std::size_t>(Count));
  for (std::size_t I = 0; I < List.size(); ++I) Points[I] = List[I].P;
  Points[List.size()] = Pivot;
  return true;
}
