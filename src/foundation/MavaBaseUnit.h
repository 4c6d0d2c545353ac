#pragma once
// Geometry records, growable arrays and the 4x4 transformation matrix that
// every subsystem passes around, and the small routines that build, combine
// and transform them. Plain functions; nothing here allocates except the
// arrays it is asked to grow, and nothing throws.
#include <cmath>
#include <cstdint>
#include <vector>

struct T3DCoordinate {
  double X = 0.0, Y = 0.0, Z = 0.0;
};

struct T2DCoordinate {
  double X = 0.0, Y = 0.0;
};

// The plane A*x + B*y + C*z + D = 0; (A, B, C) is its normal, of any length
// unless a routine says otherwise.
struct T3DPlane {
  double A = 0.0, B = 0.0, C = 0.0, D = 0.0;
};

enum TMavaPlaneType : std::uint8_t { PtXY, PtXZ, PtYZ, PtFree };

// 4x4 doubles indexed [row][column], stored row by row. Points are column
// vectors (x, y, z, 1), so the translation lies in column 3.
struct TMavaTransformationMatrix {
  double M[4][4] = {};
};

struct TMavaIntPoint {
  std::int32_t X = 0, Y = 0;
};

using TFloatArray = std::vector<double>;
using TFloatGrid = std::vector<TFloatArray>;
using TMavaIntegerArray = std::vector<std::int32_t>;
using TMavaCoordinateArray = std::vector<T3DCoordinate>;
using TMava2DCoordinateArray = std::vector<T2DCoordinate>;
using TMavaCoordinateGrid = std::vector<TMavaCoordinateArray>;
using TMava2DCoordinateGrid = std::vector<TMava2DCoordinateArray>;
using T3DPlanes = std::vector<T3DPlane>;
using TMavaPointArray = std::vector<TMavaIntPoint>;

// The routines of the base unit follow below this line.
//
// Records are taken by constant reference and results returned by value; an
// argument that a routine changes in place is a non-constant reference. The
// small routines are inline because subdivision, intersection, drawing and
// hydrostatic integration call them in their innermost loops.

// A line through Point along Direction; the direction is not normalised.
struct TMavaLine {
  T3DCoordinate Direction;
  T3DCoordinate Point;
};

// The world transform of a GDI device context, six singles in this order.
struct TXForm {
  float eM11 = 1.0f, eM12 = 0.0f, eM21 = 0.0f, eM22 = 1.0f, eDx = 0.0f, eDy = 0.0f;
};

// ---------------------------------------------------------------------------
// Coordinates
// ---------------------------------------------------------------------------

inline T3DCoordinate SetPoint(double X, double Y, double Z) { return {X, Y, Z}; }
inline T3DCoordinate Point3D(double X, double Y, double Z) { return {X, Y, Z}; }
inline T2DCoordinate SetPoint2D(double X, double Y) { return {X, Y}; }
inline T3DCoordinate CopyCoordinate(const T3DCoordinate& Source) { return Source; }
// Dest := Source.
inline void AssignPoint(T3DCoordinate& Dest, const T3DCoordinate& Source) { Dest = Source; }
// The same copy with the arguments the other way round.
inline void CopyPoint(const T3DCoordinate& Source, T3DCoordinate& Dest) { Dest = Source; }

inline void AddCoordinate(T3DCoordinate& P, const T3DCoordinate& Q) {
  P.X += Q.X;
  P.Y += Q.Y;
  P.Z += Q.Z;
}
inline T3DCoordinate AddPoints(const T3DCoordinate& P, const T3DCoordinate& Q) {
  return {P.X + Q.X, P.Y + Q.Y, P.Z + Q.Z};
}
inline T3DCoordinate SubtractCoordinates(const T3DCoordinate& P, const T3DCoordinate& Q) {
  return {P.X - Q.X, P.Y - Q.Y, P.Z - Q.Z};
}
inline T3DCoordinate SubtractPoints(const T3DCoordinate& P, const T3DCoordinate& Q) {
  return {P.X - Q.X, P.Y - Q.Y, P.Z - Q.Z};
}
// Component-wise product, in place.
inline void MultiplyCoordinate(T3DCoordinate& P, const T3DCoordinate& Q) {
  P.X *= Q.X;
  P.Y *= Q.Y;
  P.Z *= Q.Z;
}
inline void ScaleCoordinate(T3DCoordinate& P, double Factor) {
  P.X *= Factor;
  P.Y *= Factor;
  P.Z *= Factor;
}
// Factor first.
inline T3DCoordinate ScalePoint(double Factor, const T3DCoordinate& P) {
  return {Factor * P.X, Factor * P.Y, Factor * P.Z};
}
inline T3DCoordinate MidPoint(const T3DCoordinate& P, const T3DCoordinate& Q) {
  return {(P.X + Q.X) * 0.5, (P.Y + Q.Y) * 0.5, (P.Z + Q.Z) * 0.5};
}
inline double Average(double A, double B) { return (A + B) * 0.5; }
inline double MinOfFour(double A, double B, double C, double D) {
  double M = A;
  if (B < M) M = B;
  if (C < M) M = C;
  if (D < M) M = D;
  return M;
}

inline double SquaredLength(const T3DCoordinate& P) { return P.X * P.X + P.Y * P.Y + P.Z * P.Z; }
inline double VectorLength(const T3DCoordinate& P) { return std::sqrt(P.X * P.X + P.Y * P.Y + P.Z * P.Z); }
inline double SafeVectorLength(const T3DCoordinate& V) {
  const double S = V.X * V.X + V.Y * V.Y + V.Z * V.Z;
  return S < 0.0 ? 0.0 : std::sqrt(S);
}
inline double DotProduct(const T3DCoordinate& P, const T3DCoordinate& Q) {
  return P.X * Q.X + P.Y * Q.Y + P.Z * Q.Z;
}
// Note the operand order: this is Q x P, the second operand crossed with the
// first. Every caller relies on it, so (1,0,0), (0,1,0) gives (0,0,-1).
inline T3DCoordinate CrossProduct(const T3DCoordinate& P, const T3DCoordinate& Q) {
  return {Q.Y * P.Z - Q.Z * P.Y, Q.Z * P.X - Q.X * P.Z, Q.X * P.Y - Q.Y * P.X};
}
inline double Distance3D(const T3DCoordinate& P, const T3DCoordinate& Q) {
  const double DX = Q.X - P.X, DY = Q.Y - P.Y, DZ = Q.Z - P.Z;
  return std::sqrt(DX * DX + DY * DY + DZ * DZ);
}
inline double SquaredDistance3D(const T3DCoordinate& P, const T3DCoordinate& Q) {
  const double DX = Q.X - P.X, DY = Q.Y - P.Y, DZ = Q.Z - P.Z;
  return DX * DX + DY * DY + DZ * DZ;
}
inline double SquaredDistance2D(const T2DCoordinate& P, const T2DCoordinate& Q) {
  const double DX = Q.X - P.X, DY = Q.Y - P.Y;
  return DX * DX + DY * DY;
}

// Returns the length; a zero vector stays zero and 0 is returned.
inline double NormalizeVector(T3DCoordinate& P) {
  const double L = std::sqrt(P.X * P.X + P.Y * P.Y + P.Z * P.Z);
  if (L != 0.0) {
    P.X /= L;
    P.Y /= L;
    P.Z /= L;
  }
  return L;
}
// Divides only when the length exceeds 1e-6; returns the (possibly unchanged) vector.
inline T3DCoordinate NormalizeVectorSafe(T3DCoordinate& P) {
  const double L = std::sqrt(P.X * P.X + P.Y * P.Y + P.Z * P.Z);
  if (L > 1e-6) {
    P.X /= L;
    P.Y /= L;
    P.Z /= L;
  }
  return P;
}
// A zero vector gives (0, 0, 0).
inline T3DCoordinate UnitVector(const T3DCoordinate& V) {
  const double S = V.X * V.X + V.Y * V.Y + V.Z * V.Z;
  const double L = S > 0.0 ? std::sqrt(S) : 1e-6;
  return {V.X / L, V.Y / L, V.Z / L};
}

// Bounds included.
inline bool PointInBox(const T3DCoordinate& P, const T3DCoordinate& Min, const T3DCoordinate& Max) {
  return Min.X <= P.X && P.X <= Max.X && Min.Y <= P.Y && P.Y <= Max.Y && Min.Z <= P.Z && P.Z <= Max.Z;
}
// Widens Min and Max per component to take in P. (Written as selections,
// which compile to min/max instructions instead of branches that the
// coordinates of a mesh make hard to predict; a NaN in P changes nothing.)
inline void MinMax(const T3DCoordinate& P, T3DCoordinate& Min, T3DCoordinate& Max) {
  Min.X = P.X < Min.X ? P.X : Min.X;
  Max.X = P.X > Max.X ? P.X : Max.X;
  Min.Y = P.Y < Min.Y ? P.Y : Min.Y;
  Max.Y = P.Y > Max.Y ? P.Y : Max.Y;
  Min.Z = P.Z < Min.Z ? P.Z : Min.Z;
  Max.Z = P.Z > Max.Z ? P.Z : Max.Z;
}
inline void MinMax2D(const T2DCoordinate& P, T2DCoordinate& Min, T2DCoordinate& Max) {
  if (P.X < Min.X) Min.X = P.X;
  if (P.X > Max.X) Max.X = P.X;
  if (P.Y < Min.Y) Min.Y = P.Y;
  if (P.Y > Max.Y) Max.Y = P.Y;
}

// True for coincident points and for a straight continuation or a reversal.
inline bool PointsNearlyCollinear(const T3DCoordinate& P1, const T3DCoordinate& P2, const T3DCoordinate& P3) {
  const T3DCoordinate D1 = SubtractPoints(P2, P1), D2 = SubtractPoints(P3, P2);
  const double L = VectorLength(D1) * VectorLength(D2);
  if (L < 1e-6) return true;
  return std::fabs(DotProduct(D1, D2)) / L > 0.999;
}

// ---------------------------------------------------------------------------
// Triangles
// ---------------------------------------------------------------------------

// Unit normal of the side from which P1, P2, P3 run counter-clockwise; a
// degenerate triangle gives a vector shorter than 1 (zero for equal points).
inline T3DCoordinate TriangleNormal(const T3DCoordinate& P1, const T3DCoordinate& P2, const T3DCoordinate& P3) {
  const double UX = P2.X - P1.X, UY = P2.Y - P1.Y, UZ = P2.Z - P1.Z;
  const double VX = P3.X - P1.X, VY = P3.Y - P1.Y, VZ = P3.Z - P1.Z;
  const double NX = UY * VZ - UZ * VY, NY = UZ * VX - UX * VZ, NZ = UX * VY - UY * VX;
  double L = std::sqrt(NX * NX + NY * NY + NZ * NZ);
  if (L < 1e-6) L = 1e-6;
  return {NX / L, NY / L, NZ / L};
}
inline double TriangleArea(const T3DCoordinate& P1, const T3DCoordinate& P2, const T3DCoordinate& P3) {
  // The three projected areas on the coordinate planes, as one vector.
  const double AX = (P2.Y - P1.Y) * (P3.Z - P1.Z) - (P2.Z - P1.Z) * (P3.Y - P1.Y);
  const double AY = (P2.Z - P1.Z) * (P3.X - P1.X) - (P2.X - P1.X) * (P3.Z - P1.Z);
  const double AZ = (P2.X - P1.X) * (P3.Y - P1.Y) - (P2.Y - P1.Y) * (P3.X - P1.X);
  return 0.5 * std::sqrt(AX * AX + AY * AY + AZ * AZ);
}
// Whether P1 and P2 lie on the same side of the line through A and B, within
// the plane of the four points.
inline bool SameSide(const T3DCoordinate& P1, const T3DCoordinate& P2, const T3DCoordinate& A,
                     const T3DCoordinate& B, double Tolerance) {
  const T3DCoordinate BA = SubtractPoints(B, A);
  const T3DCoordinate C1 = CrossProduct(SubtractPoints(P1, A), BA);
  const T3DCoordinate C2 = CrossProduct(SubtractPoints(P2, A), BA);
  return DotProduct(C1, C2) >= Tolerance;
}
// With tolerance 0 a point on an edge or at a vertex counts as inside.
inline bool PointInTriangle3D(const T3DCoordinate& P, const T3DCoordinate& A, const T3DCoordinate& B,
                              const T3DCoordinate& C, double Tolerance) {
  return SameSide(P, A, B, C, Tolerance) && SameSide(P, B, A, C, Tolerance) && SameSide(P, C, A, B, Tolerance);
}

// ---------------------------------------------------------------------------
// Lines
// ---------------------------------------------------------------------------

// Direction P1 - P2, point P1.
inline TMavaLine LineFromPoints(const T3DCoordinate& P1, const T3DCoordinate& P2) {
  return {SubtractPoints(P1, P2), P1};
}
// Distance from the infinite line through A and B; |P - A| when A and B coincide.
inline double DistancePointToLine(const T3DCoordinate& P, const T3DCoordinate& A, const T3DCoordinate& B) {
  const T3DCoordinate AB = SubtractPoints(A, B);
  const double L = VectorLength(AB);
  if (L <= 1e-6) return Distance3D(P, A);
  return VectorLength(CrossProduct(SubtractPoints(P, A), AB)) / L;
}
// Foot of P on the line through A and B, with its parameter T (A at 0, B at 1).
// In segment mode a foot that is not strictly inside the segment gives P itself,
// not the nearer end. A and B that coincide give T = 0 (so A, or P in segment
// mode) instead of an undefined parameter.
inline T3DCoordinate ProjectPointOnLineParam(const T3DCoordinate& P, const T3DCoordinate& A,
                                             const T3DCoordinate& B, double& T, bool SegmentOnly) {
  const T3DCoordinate AB = SubtractPoints(B, A);
  const double Den = DotProduct(AB, AB);
  T = Den != 0.0 ? DotProduct(SubtractPoints(P, A), AB) / Den : 0.0;
  if (SegmentOnly && !(T > 1e-6 && T < 0.999999)) return P;
  return {A.X + T * AB.X, A.Y + T * AB.Y, A.Z + T * AB.Z};
}
inline T3DCoordinate ProjectPointOnLine(const T3DCoordinate& P, const T3DCoordinate& A, const T3DCoordinate& B,
                                        bool SegmentOnly) {
  double T;
  return ProjectPointOnLineParam(P, A, B, T, SegmentOnly);
}
// The point of the line with the given X (Y, Z); the origin when the line
// runs (nearly) perpendicular to that axis.
inline T3DCoordinate LinePointAtX(const TMavaLine& Line, double X) {
  const T3DCoordinate& D = Line.Direction;
  const T3DCoordinate& P = Line.Point;
  if (std::fabs(D.X) < 1e-8) return {};
  const double F = (X - P.X) / D.X;
  return {X, P.Y + F * D.Y, P.Z + F * D.Z};
}
inline T3DCoordinate LinePointAtY(const TMavaLine& Line, double Y) {
  const T3DCoordinate& D = Line.Direction;
  const T3DCoordinate& P = Line.Point;
  if (std::fabs(D.Y) < 1e-8) return {};
  const double F = (Y - P.Y) / D.Y;
  return {P.X + F * D.X, Y, P.Z + F * D.Z};
}
inline T3DCoordinate LinePointAtZ(const TMavaLine& Line, double Z) {
  const T3DCoordinate& D = Line.Direction;
  const T3DCoordinate& P = Line.Point;
  if (std::fabs(D.Z) < 1e-8) return {};
  const double F = (Z - P.Z) / D.Z;
  return {P.X + F * D.X, P.Y + F * D.Y, Z};
}
// The point of segment P1-P2 nearest to segment P3-P4. False for a degenerate
// segment, for parallel segments, and when either nearest point falls outside
// its segment. The distance between the two segments is not tested.
bool ClosestPointOfSegments(const T3DCoordinate& P1, const T3DCoordinate& P2, const T3DCoordinate& P3,
                            const T3DCoordinate& P4, T3DCoordinate& Point);

// ---------------------------------------------------------------------------
// Planes
// ---------------------------------------------------------------------------

inline T3DPlane SetPlane(double A, double B, double C, double D) { return {A, B, C, D}; }
inline T3DPlane MakePlane(double A, double B, double C, double D) { return {A, B, C, D}; }
inline void ClearPlane(T3DPlane& Plane) { Plane = T3DPlane{}; }
// Same plane, opposite normal; changes the plane and returns it.
inline T3DPlane FlipPlane(T3DPlane& Plane) {
  Plane.A = -Plane.A;
  Plane.B = -Plane.B;
  Plane.C = -Plane.C;
  Plane.D = -Plane.D;
  return Plane;
}
// N is not normalised.
inline T3DPlane PlaneFromPointAndNormal(const T3DCoordinate& P, const T3DCoordinate& N) {
  return {N.X, N.Y, N.Z, -(P.X * N.X + P.Y * N.Y + P.Z * N.Z)};
}
// The value of the plane at P: a signed distance when the normal has length 1.
inline double DistanceToPlane(const T3DCoordinate& P, const T3DPlane& Plane) {
  return Plane.A * P.X + Plane.B * P.Y + Plane.C * P.Z + Plane.D;
}
inline double PointPlaneDistance(const T3DCoordinate& P, const T3DPlane& Plane) { return DistanceToPlane(P, Plane); }
// 2 below -Tolerance, 1 above +Tolerance, 0 on the plane (both limits included).
inline std::uint8_t ClassifyPointToPlane(const T3DCoordinate& P, const T3DPlane& Plane, double Tolerance) {
  const double V = DistanceToPlane(P, Plane);
  if (V < -Tolerance) return 2;
  if (V > Tolerance) return 1;
  return 0;
}
inline bool PlaneIsValid(const T3DPlane& Plane) {
  return std::fabs(Plane.A) > 1e-6 || std::fabs(Plane.B) > 1e-6 || std::fabs(Plane.C) > 1e-6;
}
// Orientation from the normal's largest component; ties go to z, then y.
inline TMavaPlaneType PlaneTypeOfVector(const T3DCoordinate& N) {
  const double AX = std::fabs(N.X), AY = std::fabs(N.Y), AZ = std::fabs(N.Z);
  if (AZ >= AX && AZ >= AY) return PtXY;
  if (AY >= AX && AY >= AZ) return PtXZ;
  return PtYZ;
}
inline TMavaPlaneType PlaneTypeOfNormal(const T3DCoordinate& N) { return PlaneTypeOfVector(N); }
inline TMavaPlaneType PlaneTypeOfNormal(const T3DPlane& Plane) {
  return PlaneTypeOfVector(T3DCoordinate{Plane.A, Plane.B, Plane.C});
}
// Foot of P on the plane; the origin for a plane without a normal.
inline T3DCoordinate ProjectPointOnPlane(const T3DCoordinate& P, const T3DPlane& Plane) {
  const double H = Plane.A * Plane.A + Plane.B * Plane.B + Plane.C * Plane.C;
  if (H == 0.0) return {};
  const double F = (Plane.A * P.X + Plane.B * P.Y + Plane.C * P.Z + Plane.D) / H;
  return {P.X - F * Plane.A, P.Y - F * Plane.B, P.Z - F * Plane.C};
}
// A plane without a normal gives -P.
inline T3DCoordinate MirrorPointInPlane(const T3DCoordinate& P, const T3DPlane& Plane) {
  const T3DCoordinate F = ProjectPointOnPlane(P, Plane);
  return {P.X + 2.0 * (F.X - P.X), P.Y + 2.0 * (F.Y - P.Y), P.Z + 2.0 * (F.Z - P.Z)};
}
// The plane through three points with a unit normal; collinear points give
// the zero plane.
T3DPlane PlanePoints(const T3DCoordinate& P1, const T3DCoordinate& P2, const T3DCoordinate& P3);
// Compares value by value, also against the flipped plane; Largest returns the
// last difference formed. Normals of different length do not compare equal.
bool PlanesEqualTol(const T3DPlane& P, const T3DPlane& Q, double Tolerance, double& Largest);
inline bool PlanesEqual(const T3DPlane& P, const T3DPlane& Q) {
  double Largest;
  return PlanesEqualTol(P, Q, 1e-5, Largest);
}
// The plane halfway between two planes (their normals summed and normalised).
T3DPlane MidPlane(const T3DPlane& P1, const T3DPlane& P2);
// Mirrors the plane in y = 0; a plane with |B| < 1e-6 is its own image.
void MirrorPlane(T3DPlane& Plane);
// Moves the plane by Distance times its normal: D becomes D - Distance*|n|^2.
void OffsetPlane(T3DPlane& Plane, double Distance);
// Moves P1 and P2, each within the plane through it parallel to Plane and
// keeping x, to y = 0: Q = (X, 0, Z + Y*B/C). Q2 belongs to P2, Q1 to P1.
// The plane's C must not be 0 (vertical planes have no such move).
inline void ProjectToCentreplaneInPlane(const T3DCoordinate& P1, const T3DCoordinate& P2, const T3DPlane& Plane,
                                        T3DCoordinate& Q2, T3DCoordinate& Q1) {
  const double R = Plane.B / Plane.C;
  const T3DCoordinate A = {P1.X, 0.0, P1.Z + P1.Y * R};
  const T3DCoordinate B = {P2.X, 0.0, P2.Z + P2.Y * R};
  Q1 = A;
  Q2 = B;
}
// Where the line meets the plane; a line (nearly) parallel to the plane leaves
// Result as the caller set it and returns False.
inline bool IntersectRayWithPlane(const TMavaLine& Line, const T3DPlane& Plane, T3DCoordinate& Result) {
  const T3DCoordinate& D = Line.Direction;
  const T3DCoordinate& P = Line.Point;
  const double Den = Plane.A * D.X + Plane.B * D.Y + Plane.C * D.Z;
  if (std::fabs(Den) < 1e-6) return false;
  const double T = (Plane.A * P.X + Plane.B * P.Y + Plane.C * P.Z + Plane.D) / Den;
  Result = {P.X - T * D.X, P.Y - T * D.Y, P.Z - T * D.Z};
  return true;
}
// The infinite line through P1 and P2 against the plane, as above.
inline bool IntersectLineWithPlane(const T3DCoordinate& P1, const T3DCoordinate& P2, const T3DPlane& Plane,
                                   T3DCoordinate& Result) {
  return IntersectRayWithPlane(LineFromPoints(P1, P2), Plane, Result);
}
// P1 + t*(P2 - P1) where the plane's value along the line is zero; t is not
// limited to the segment. Equal values at both points give the origin.
inline T3DCoordinate IntersectPlaneBetweenPoints(const T3DCoordinate& P1, const T3DCoordinate& P2,
                                                 const T3DPlane& Plane) {
  const double E1 = DistanceToPlane(P1, Plane), E2 = DistanceToPlane(P2, Plane);
  if (E1 == E2) return {};
  const double T = -E1 / (E2 - E1);
  return {P1.X + T * (P2.X - P1.X), P1.Y + T * (P2.Y - P1.Y), P1.Z + T * (P2.Z - P1.Z)};
}
// The line common to two planes, its direction the first normal crossed with
// the second. Parallel planes give the zero direction (and the origin as point).
TMavaLine IntersectTwoPlanes(const T3DPlane& P, const T3DPlane& Q);
// The point common to three planes; the origin when they do not meet in one point.
T3DCoordinate IntersectThreePlanes(const T3DPlane& P1, const T3DPlane& P2, const T3DPlane& P3);
inline double Determinant3x3(double A1, double B1, double C1, double A2, double B2, double C2, double A3, double B3,
                             double C3) {
  return A1 * (B2 * C3 - C2 * B3) - B1 * (A2 * C3 - C2 * A3) + C1 * (A2 * B3 - B2 * A3);
}

// ---------------------------------------------------------------------------
// Rotations of points (angles given by sine and cosine)
// ---------------------------------------------------------------------------

inline T3DCoordinate RotatePointAboutX(const T3DCoordinate& P, double S, double C) {
  return {P.X, P.Y * C - P.Z * S, P.Z * C + P.Y * S};
}
inline T3DCoordinate RotatePointAboutY(const T3DCoordinate& P, double S, double C) {
  return {P.X * C + P.Z * S, P.Y, P.Z * C - P.X * S};
}
inline T3DCoordinate RotatePointAboutZ(const T3DCoordinate& P, double S, double C) {
  return {P.X * C - P.Y * S, P.Y * C + P.X * S, P.Z};
}
// Three angles at once. For the first angle alone this turns the opposite way
// to RotatePointAboutX with the same sine and cosine.
inline T3DCoordinate RotatePoint(const T3DCoordinate& P, double S1, double C1, double S2, double C2, double S3,
                                 double C3) {
  return {P.X * (C2 * C3) + P.Y * (C2 * S3) - P.Z * S2,
          P.X * (S1 * S2 * C3 - C1 * S3) + P.Y * (S1 * S2 * S3 + C1 * C3) + P.Z * (S1 * C2),
          P.X * (C1 * S2 * C3 + S1 * S3) + P.Y * (C1 * S2 * S3 - S1 * C3) + P.Z * (C1 * C2)};
}
inline T3DCoordinate RotatePointAboutCentre(const T3DCoordinate& P, const T3DCoordinate& Centre, double S1,
                                            double C1, double S2, double C2, double S3, double C3) {
  return AddPoints(Centre, RotatePoint(SubtractPoints(P, Centre), S1, C1, S2, C2, S3, C3));
}
// Right-handed turn by Angle degrees about the axis through A with direction A - B.
T3DCoordinate RotatePointAboutAxis(const T3DCoordinate& P, const T3DCoordinate& A, const T3DCoordinate& B,
                                   double Angle);
// The turn that carries the z axis into Direction, applied about Centre; a
// zero direction returns P.
T3DCoordinate RotatePointToDirection(const T3DCoordinate& P, const T3DCoordinate& Centre,
                                     const T3DCoordinate& Direction);
// Two rings of Count points (the last repeating the first) of radius Radius
// around the axis from Centre to EndPoint, at its two ends. A count below 1
// gives empty rings, a count of 1 a single point.
void MakeCylinderRings(const T3DCoordinate& Centre, const T3DCoordinate& EndPoint, double Radius, int Count,
                       TMavaCoordinateArray& Ring1, TMavaCoordinateArray& Ring2);

// ---------------------------------------------------------------------------
// Transformation matrices
// ---------------------------------------------------------------------------

void IdentityMatrix(TMavaTransformationMatrix& M);
// Indexes outside 0..3 read 0 and write nothing.
inline double GetMatrixElement(const TMavaTransformationMatrix& M, int Row, int Column) {
  if (static_cast<unsigned>(Row) > 3u || static_cast<unsigned>(Column) > 3u) return 0.0;
  return M.M[Row][Column];
}
inline void SetMatrixElement(TMavaTransformationMatrix& M, int Row, int Column, double Value) {
  if (static_cast<unsigned>(Row) > 3u || static_cast<unsigned>(Column) > 3u) return;
  M.M[Row][Column] = Value;
}
inline T3DCoordinate MatrixTranslation(const TMavaTransformationMatrix& M) {
  return {M.M[0][3], M.M[1][3], M.M[2][3]};
}
inline void SetMatrixTranslation(TMavaTransformationMatrix& M, const T3DCoordinate& T) {
  M.M[0][3] = T.X;
  M.M[1][3] = T.Y;
  M.M[2][3] = T.Z;
}
// The lengths of the first three columns.
inline T3DCoordinate MatrixScaleFactors(const TMavaTransformationMatrix& M) {
  return {std::sqrt(M.M[0][0] * M.M[0][0] + M.M[1][0] * M.M[1][0] + M.M[2][0] * M.M[2][0]),
          std::sqrt(M.M[0][1] * M.M[0][1] + M.M[1][1] * M.M[1][1] + M.M[2][1] * M.M[2][1]),
          std::sqrt(M.M[0][2] * M.M[0][2] + M.M[1][2] * M.M[1][2] + M.M[2][2] * M.M[2][2])};
}
inline T3DCoordinate MatrixAxisScales(const TMavaTransformationMatrix& M) { return MatrixScaleFactors(M); }
// Sets the diagonal to the three factors; the convention flag has no effect.
inline void MatrixFromCoordinate(TMavaTransformationMatrix& M, const T3DCoordinate& S, bool Convention) {
  M.M[0][0] = S.X;
  M.M[1][1] = S.Y;
  M.M[2][2] = S.Z;
}
inline T3DCoordinate TransformPoint(const TMavaTransformationMatrix& M, const T3DCoordinate& P) {
  return {M.M[0][0] * P.X + M.M[0][1] * P.Y + M.M[0][2] * P.Z + M.M[0][3],
          M.M[1][0] * P.X + M.M[1][1] * P.Y + M.M[1][2] * P.Z + M.M[1][3],
          M.M[2][0] * P.X + M.M[2][1] * P.Y + M.M[2][2] * P.Z + M.M[2][3]};
}
// Directions and normals: no translation.
inline T3DCoordinate TransformVector(const TMavaTransformationMatrix& M, const T3DCoordinate& V) {
  return {M.M[0][0] * V.X + M.M[0][1] * V.Y + M.M[0][2] * V.Z,
          M.M[1][0] * V.X + M.M[1][1] * V.Y + M.M[1][2] * V.Z,
          M.M[2][0] * V.X + M.M[2][1] * V.Y + M.M[2][2] * V.Z};
}
inline T2DCoordinate Transform2DPoint(const TMavaTransformationMatrix& M, const T2DCoordinate& P) {
  return {M.M[0][0] * P.X + M.M[0][1] * P.Y + M.M[0][3], M.M[1][0] * P.X + M.M[1][1] * P.Y + M.M[1][3]};
}
// A * B; the result may be assigned to either operand.
TMavaTransformationMatrix MultiplyMatrix(const TMavaTransformationMatrix& A, const TMavaTransformationMatrix& B);
// Rotation by Angle degrees. With the convention flag set the matrix turns a
// column vector counter-clockwise seen from the positive axis; clear, clockwise.
void RotationMatrixX(TMavaTransformationMatrix& M, double Angle, bool Convention);
void RotationMatrixY(TMavaTransformationMatrix& M, double Angle, bool Convention);
void RotationMatrixZ(TMavaTransformationMatrix& M, double Angle, bool Convention);
// Identity with T in column 3 (flag clear) or in row 3 (flag set).
void TranslationMatrix(TMavaTransformationMatrix& M, const T3DCoordinate& T, bool Convention);
// M := M * R (or M * T) with the matrices built above.
void RotateMatrixX(TMavaTransformationMatrix& M, double Angle, bool Convention);
void RotateMatrixY(TMavaTransformationMatrix& M, double Angle, bool Convention);
void RotateMatrixZ(TMavaTransformationMatrix& M, double Angle, bool Convention);
void TranslateMatrix(TMavaTransformationMatrix& M, const T3DCoordinate& T, bool Convention);

// ---------------------------------------------------------------------------
// Integer screen geometry (y grows downwards)
// ---------------------------------------------------------------------------

// Clips the segment P1-P2 to the rectangle TopLeft..BottomRight, bounds
// included. True when something remains; the ends that lay outside are then
// moved onto the border. On False the points may have been moved part way.
bool ClipSegmentToRect(TMavaIntPoint& P1, TMavaIntPoint& P2, const TMavaIntPoint& TopLeft,
                       const TMavaIntPoint& BottomRight);
// The same with loose coordinates, written back only when the result is True.
bool ClipLine(std::int32_t& X1, std::int32_t& Y1, std::int32_t& X2, std::int32_t& Y2, std::int32_t Left,
              std::int32_t Top, std::int32_t Right, std::int32_t Bottom);
// Applies a GDI world transform to an integer point in single precision,
// rounding halves to even; results beyond the 32-bit range are clamped.
TMavaIntPoint TransformPointByXForm(const TXForm& Form, const TMavaIntPoint& P);
// The integer box around the four transformed corners of the rectangle
// TopLeft..BottomRight (a picture drawn rotated into a metafile).
void XFormBoundingBox(const TXForm& Form, const TMavaIntPoint& TopLeft, const TMavaIntPoint& BottomRight,
                      TMavaIntPoint& Min, TMavaIntPoint& Max);

// ---------------------------------------------------------------------------
// Arrays
// ---------------------------------------------------------------------------

inline void AddFloat(TFloatArray& Values, double Value) { Values.push_back(Value); }
// Index 0..length; an index outside that range stores the value at the nearer end.
void InsertFloat(TFloatArray& Values, int Index, double Value);
// An index outside 0..length-1 does nothing.
void DeleteFloat(TFloatArray& Values, int Index);
inline void CopyFloatArray(TFloatArray& Dest, const TFloatArray& Source) { Dest = Source; }
void ReverseArray(TFloatArray& Values);
inline void ClearFloatArray(TFloatArray& Values) { Values.clear(); }
inline int FloatArrayLength(const TFloatArray& Values) { return static_cast<int>(Values.size()); }
// Sorts Values[0..Count-1] ascending. With Merge, neighbours closer than 1e-5
// collapse to one value and Count drops accordingly; with Merge and Shrink the
// array is then cut to Count (values behind Count are otherwise unspecified).
// A Count beyond the array's length is taken as its length.
void SortFloatArray(TFloatArray& Values, int& Count, bool Shrink, bool Merge);
// Sorts, merges near-equal neighbours and shortens the array.
void SortFloats(TFloatArray& Values);
// Binary search in an ascending array; -1 when no value lies within Tolerance.
int FindFloat(const TFloatArray& Values, double Value, double Tolerance);

inline void AddCoordinateToArray(TMavaCoordinateArray& Points, const T3DCoordinate& P) { Points.push_back(P); }
// Inserts like InsertFloat.
void InsertCoordinate(TMavaCoordinateArray& Points, int Index, const T3DCoordinate& P);
inline void CopyCoordinateArray(TMavaCoordinateArray& Dest, const TMavaCoordinateArray& Source) { Dest = Source; }
inline void ClearCoordinateArray(TMavaCoordinateArray& Points) { Points.clear(); }
inline int CoordinateArrayLength(const TMavaCoordinateArray& Points) { return static_cast<int>(Points.size()); }
// Box of the points; an empty array gives the origin for both corners.
void CoordinateArrayExtents(const TMavaCoordinateArray& Points, T3DCoordinate& Min, T3DCoordinate& Max);
inline void CopyCoordinate2DArray(TMava2DCoordinateArray& Dest, const TMava2DCoordinateArray& Source) {
  Dest = Source;
}
void InsertCoordinate2D(TMava2DCoordinateArray& Points, int Index, const T2DCoordinate& P);
inline int Coordinate2DArrayLength(const TMava2DCoordinateArray& Points) { return static_cast<int>(Points.size()); }

// Upper bound on the values of MakeValueRange, also when the caller gives no
// maximum: a tiny step over a long range must not exhaust memory.
inline constexpr int MaxValueRangeCount = 100000;
// The values from the lower to the upper limit by |Step|, the upper limit
// included when the running sum overshoots it by at most 1 % of the step. A
// step of at most 1e-6, equal limits or a limit or step that is not finite
// give the single value Start (the lower limit). When the range would hold
// more than MaxCount values (MaxCount <= 0: no maximum of the caller) or more
// than MaxValueRangeCount, the step is widened to the smallest whole multiple
// of itself that fits, so the values still span the range.
void MakeValueRange(double Start, double Stop, double Step, int MaxCount, int& Count, TFloatArray& Values);

// ---------------------------------------------------------------------------
// Arrays of planes and the cached normal of a mesh face
// ---------------------------------------------------------------------------

inline int PlaneArrayLength(const T3DPlanes& Planes) { return static_cast<int>(Planes.size()); }
inline void ClearPlanes(T3DPlanes& Planes) { Planes.clear(); }
inline void CopyPlanes(T3DPlanes& Dest, const T3DPlanes& Source) { Dest = Source; }
// An index outside 0..length-1 does nothing.
void DeletePlane(T3DPlanes& Planes, int Index);
// (10, 10, 10) marks a face normal that has not been computed yet.
inline void ResetFaceNormal(T3DCoordinate& N) { N = {10.0, 10.0, 10.0}; }
// Negates a computed normal; leaves the not-computed marker alone.
inline void FlipFaceNormal(T3DCoordinate& N) {
  if (N.X < 10.0 && N.Y < 10.0 && N.Z < 10.0) {
    N.X = -N.X;
    N.Y = -N.Y;
    N.Z = -N.Z;
  }
}
