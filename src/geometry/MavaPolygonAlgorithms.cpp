/*
 * Works on rings of 3D points passed as spans: face normal, area and centroid, convexity, trimming
 * by a plane, triangulation and GLU tessellation. Triangulation projects the outer ring and the
 * holes to 2D, joins each hole to the outer ring by a bridge that is walked in both directions,
 * and lets the ear clipper eat up the single ring that results. The 2D records carry an index into
 * TriangulationPoints, so triangles found in the plane refer back to 3D points. Tessellation
 * instead collects its primitives through GLU callbacks that share one context.
 */
#include "geometry/MavaPolygonAlgorithms.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>

#include "foundation/MavaClipBox.h"
#include "foundation/MavaPolygon2D.h"

namespace {

// The Newell normal of a ring: twice its vector area.
T3DCoordinate NewellNormal(std::span<const T3DCoordinate> P) {
  // Summing over all edges makes the result independent of any single corner, so concave corners
  // cannot flip it. The unit square in the XY plane, counter-clockwise, gives (0, 0, 2).
  T3DCoordinate N;
  const std::size_t Count = P.size();
  for (std::size_t J = 0; J < Count; ++J) {
    const T3DCoordinate& A = P[J];
    const T3DCoordinate& B = P[(J + 1) % Count];
    N.X += (A.Y - B.Y) * (A.Z + B.Z);
    N.Y += (A.Z - B.Z) * (A.X + B.X);
    N.Z += (A.X - B.X) * (A.Y + B.Y);
  }
  return N;
}

// The ring without a last point that repeats the first within 1e-6.
std::span<const T3DCoordinate> WithoutClosingPoint(std::span<const T3DCoordinate> P) {
  if (P.size() >= 2 && Distance3D(P.front(), P.back()) < 1e-6) return P.first(P.size() - 1);
  return P;
}

// ---------------------------------------------------------------------------
// Ear clipping
// ---------------------------------------------------------------------------

// Whether the edge A-B and the segment C-D cannot cross because both ends of
// one lie beyond both ends of the other on one side, in x or in y.
inline bool BoxesApart(const TTriangulationRec& A, const TTriangulationRec& B, const T2DCoordinate& C,
                       const T2DCoordinate& D) {
  // The comparisons are strict, so boxes that merely touch still go on to the exact test.
  const double MinX = std::min(C.X, D.X), MaxX = std::max(C.X, D.X);
  const double MinY = std::min(C.Y, D.Y), MaxY = std::max(C.Y, D.Y);
  return (A.X > MaxX && B.X > MaxX) || (A.X < MinX && B.X < MinX) || (A.Y > MaxY && B.Y > MaxY) ||
         (A.Y < MinY && B.Y < MinY);
}

inline bool ProperCrossing(const T2DCoordinate& P1, const T2DCoordinate& P2, const T2DCoordinate& P3,
                           const T2DCoordinate& P4) {
  T2DCoordinate X;
  double T;
  return SegmentsIntersect2D(P1, P2, P3, P4, X, T);
}

inline T2DCoordinate At(const TTriangulationRec& R) { return {R.X, R.Y}; }

// Whether the segment C-D properly crosses an edge (j-1, j) of Ring whose end
// vertex j is none of Skip1..Skip3 (-1 skips nothing).
bool CrossesRing(const TTriangulationArray& Ring, const T2DCoordinate& C, const T2DCoordinate& D, int Skip1 = -1,
                 int Skip2 = -1, int Skip3 = -1) {
  const int N = static_cast<int>(Ring.size());
  for (int J = 0; J < N; ++J) {
    // An edge is named by its end vertex, so skipping J leaves out the edge that arrives at J, not
    // the one that leaves it.
    if (J == Skip1 || J == Skip2 || J == Skip3) continue;
    const TTriangulationRec& A = Ring[J == 0 ? N - 1 : J - 1];
    const TTriangulationRec& B = Ring[J];
    if (BoxesApart(A, B, C, D)) continue;
    if (ProperCrossing(C, D, At(A), At(B))) return true;
  }
  return false;
}

class TEarClipper {
public:
  // Ring, triangles and count are held by reference: clipping shrinks the caller's ring in place,
  // and the caller's objects must outlive the clipper.
  TEarClipper(TTriangulationArray& Ring, const TMavaCoordinateArray& Points, TMavaPolygonTriangleArray& Triangles,
              std::int32_t& TriangleCount, bool RemoveDuplicates)
      : Ring(Ring),
        Points(Points),
        Triangles(Triangles),
        TriangleCount(TriangleCount),
        RemoveDuplicates(RemoveDuplicates) {}

  std::uint8_t Code = 0;  // orientation of the ring: 0 counter-clockwise, 1 clockwise
  // Number of ring entries whose Convex flag is set. Classify and Clip keep it in step, and Run
  // uses it as the limit of failed tries.
  int ConvexCount = 0;
  // Grows with each classification that finds a straight corner and never falls, so it is a count
  // of corners only after the first sweep over the ring.
  int StraightCount = 0;

  // Must run before the first Classify, since Turn falls back on Code for straight corners and
  // Classify compares with it. A sum of 0 counts as counter-clockwise.
  void SetOrientation() {
    const int N = Size();
    double Sum = Ring[N - 1].X * Ring[0].Y - Ring[0].X * Ring[N - 1].Y;
    for (int I = 1; I < N; ++I) Sum += Ring[I - 1].X * Ring[I].Y - Ring[I].X * Ring[I - 1].Y;
    Code = Sum < 0.0 ? 1 : 0;
  }

  // The turn of A, B, C; a straight corner takes the ring's code.
  std::uint8_t Turn(const TTriangulationRec& A, const TTriangulationRec& B, const TTriangulationRec& C,
                    bool& Straight) const {
    // For (0,0), (1,0), (1,1) this is 1 * 1 - 0 * 0 = 1, a left turn, code 0.
    const double Cross = (C.Y - B.Y) * (B.X - A.X) - (C.X - B.X) * (B.Y - A.Y);
    Straight = false;
    if (Cross > 1e-20) return 0;
    if (Cross < -1e-20) return 1;
    Straight = true;
    return Code;
  }

  // Straight corners count as convex because Turn gives them the ring's code. ConvexCount moves
  // only when the flag flips, so a vertex can be classified again without being counted twice;
  // flags and count must both start from zero.
  void Classify(int I) {
    const int N = Size();
    if (N < 3) return;
    bool Straight;
    const bool Convex = Turn(Ring[Prev(I)], Ring[I], Ring[Next(I)], Straight) == Code;
    if (Straight) ++StraightCount;
    if (Convex != Ring[I].Convex) {
      ConvexCount += Convex ? 1 : -1;
      Ring[I].Convex = Convex;
    }
  }

  bool AllConvex() const {
    return std::all_of(Ring.begin(), Ring.end(), [](const TTriangulationRec& R) { return R.Convex; });
  }

  // Clips ears until two vertices are left. Each round either removes a vertex or raises Pass;
  // once Pass exceeds the number of convex vertices, the full sweep and then the looser fallback
  // must remove one or the loop ends. Triangles written before such an end are kept.
  void Run() {
    int Pass = 0;
    int Cur = -1;
    while (Size() > 2) {
      const int N = Size();
      // Next candidate: the next vertex that turns with the ring.
      int Candidate = -1;
      // The last three vertices are tried in turn whatever their Convex flags say.
      if (N == 3) {
        Candidate = (Cur + 1) % 3;
      } else {
        for (int K = 1; K <= N; ++K) {
          // The search starts behind Cur and wraps: with Cur = 4 and N = 5, K = 1 gives vertex 0,
          // and K = N comes back to Cur itself.
          const int I = ((Cur + K) % N + N) % N;
          if (Ring[I].Convex) {
            Candidate = I;
            break;
          }
        }
      }
      if (Candidate < 0) {
        ConvexCount = 0;
        return;
      }
      Cur = Candidate;
      if (++Pass > ConvexCount) {
        // Every convex vertex failed since the last ear: sweep the whole ring.
        bool Clipped = false;
        // Size is read anew in each round because Clip removes a vertex. The turn is computed
        // afresh here instead of being taken from the flag.
        for (int I = 0; I < Size() && Size() > 2; ++I) {
          bool Straight;
          if (Turn(Ring[Prev(I)], Ring[I], Ring[Next(I)], Straight) == Code && IsEar(Prev(I), I, Next(I))) {
            Clip(Prev(I), I, Next(I));
            Pass = 0;
            Clipped = true;
          }
        }
        if (Size() < 3) return;
        if (Clipped) {
          Cur = -1;
          continue;
        }
        int A, B, C;
        // Not even a loose triangle fits, so the rest of the ring stays uncut.
        if (!FindFallback(A, B, C)) return;
        Clip(A, B, C);
        Pass = 0;
        Cur = 0;
        if (Size() < 3) return;
      }
      if (IsEar(Prev(Cur), Cur, Next(Cur))) {
        Cur = Clip(Prev(Cur), Cur, Next(Cur));
        Pass = 0;
      }
    }
  }

private:
  TTriangulationArray& Ring;
  const TMavaCoordinateArray& Points;
  TMavaPolygonTriangleArray& Triangles;
  std::int32_t& TriangleCount;
  bool RemoveDuplicates;

  int Size() const { return static_cast<int>(Ring.size()); }
  int Prev(int I) const { return I == 0 ? Size() - 1 : I - 1; }
  int Next(int I) const { return I + 1 == Size() ? 0 : I + 1; }

  // Whether V blocks the ear (P, C, N), which turns with the ring: V lies in
  // the closed triangle without being one of its corners. A reflex vertex
  // exactly on the diagonal blocks it too, so that the rest of the ring never
  // pinches at that vertex; copies of a corner (the two ends of a bridge)
  // do not block.
  bool Blocks(int P, int C, int N, const TTriangulationRec& V) const {
    const TTriangulationRec &A = Ring[P], &B = Ring[C], &D = Ring[N];
    auto Same = [&](const TTriangulationRec& Q) { return Q.X == V.X && Q.Y == V.Y; };
    if (Same(A) || Same(B) || Same(D)) return false;
    // A cheap box test that spares most vertices the three products.
    if (V.X < std::min({A.X, B.X, D.X}) || V.X > std::max({A.X, B.X, D.X}) || V.Y < std::min({A.Y, B.Y, D.Y}) ||
        V.Y > std::max({A.Y, B.Y, D.Y}))
      return false;
    auto Cross = [&](const TTriangulationRec& E, const TTriangulationRec& F) {
      return (F.X - E.X) * (V.Y - E.Y) - (F.Y - E.Y) * (V.X - E.X);
    };
    // The sides are taken against the ear's direction, so inside a counter-clockwise ear all three
    // are negative. With corners (0,0), (2,0), (0,2) and V at (0.5,0.5) they are -1, -1 and -2; a
    // zero means V lies on a side and still blocks.
    const double C1 = Cross(B, A), C2 = Cross(A, D), C3 = Cross(D, B);
    if (Code == 0) return C1 <= 0.0 && C2 <= 0.0 && C3 <= 0.0;
    return C1 >= 0.0 && C2 >= 0.0 && C3 >= 0.0;
  }

  bool IsEar(int P, int C, int N) const {
    // The diagonal N-P is the new edge the clip would leave behind. The edges arriving at P, C and
    // N meet its ends or belong to the ear and are left out.
    if (CrossesRing(Ring, At(Ring[N]), At(Ring[P]), P, C, N)) return false;
    if (Size() > 3) {
      for (int K = 0; K < Size(); ++K) {
        if (K == P || K == C || K == N) continue;
        if (Blocks(P, C, N, Ring[K])) return false;
      }
    }
    return true;
  }

  // Takes two neighbours A and B and any later vertex C, provided the triangle turns with the ring
  // and its sides A-C and B-C cross no tested edge. Unlike IsEar it does not look for vertices
  // inside. A, B and C are meaningful only when the result is true.
  bool FindFallback(int& A, int& B, int& C) const {
    const int N = Size();
    for (A = 0, B = 1; B <= N - 2; A = B, ++B) {
      for (C = B + 1; C <= N - 1; ++C) {
        bool Straight;
        if (Turn(Ring[A], Ring[B], Ring[C], Straight) != Code) continue;
        if (CrossesRing(Ring, At(Ring[A]), At(Ring[C]), A, B, C)) continue;
        if (CrossesRing(Ring, At(Ring[B]), At(Ring[C]), A, B, C)) continue;
        return true;
      }
    }
    return false;
  }

  // Writes the triangle (P, C, N), drops C from the ring and reclassifies the
  // corners around the gap; returns the index now at C's place.
  int Clip(int P, int C, int N) {
    // The point indices are copied first, since erasing C shifts the positions behind it.
    const TMavaPolygonTriangle T = {static_cast<std::uint32_t>(Ring[P].Index), static_cast<std::uint32_t>(Ring[C].Index),
                                    static_cast<std::uint32_t>(Ring[N].Index)};
    if (static_cast<std::size_t>(TriangleCount) >= Triangles.size()) Triangles.resize(Triangles.size() + 25);
    Triangles[TriangleCount] = T;
    // A triangle without area stays in its slot uncounted and is overwritten by the next one; its
    // vertex leaves the ring all the same.
    if (!RemoveDuplicates || !PointsNearlyCollinear(Points[T.Index1], Points[T.Index2], Points[T.Index3]))
      ++TriangleCount;
    // Has to happen before the erase, while the flag of C can still be read.
    if (Ring[C].Convex) --ConvexCount;
    Ring.erase(Ring.begin() + C);
    // When the last entry was erased, the index steps back: of 5 vertices, removing number 4 gives
    // 3.
    if (C >= Size()) C = Size() - 1;
    if (Size() >= 3) {
      // The three corners include both neighbours of the removed vertex in either case: normally
      // they are Before and C, after a step back C and After.
      const int Before = Prev(C), After = Next(C);
      Classify(Before);
      Classify(C);
      Classify(After);
    }
    return C;
  }
};

// Joins a hole ring into the outer ring by a bridge from the nearest visible
// point of an outer edge to a hole vertex. False when no bridge is visible.
// Holes not bridged yet (Pending) must not be crossed either, and the hole
// vertex must lie on the inner side of the edge: after a first hole is in,
// each bridge is an edge twice, once in each direction, and only one of the
// two faces the next hole.
bool BridgeHole(TTriangulationArray& Ring, const TTriangulationArray& Hole,
                std::span<const TTriangulationArray> Pending, bool Clockwise, TMavaCoordinateArray& Points,
                TMavaPlaneType Projection) {
  const int N = static_cast<int>(Ring.size());
  const int M = static_cast<int>(Hole.size());
  double Best = 1e30;
  int Start = -1, Vertex = -1;
  T3DCoordinate Bridge;
  for (int I = 0; I < N; ++I) {
    const TTriangulationRec& A = Ring[I == 0 ? N - 1 : I - 1];
    const TTriangulationRec& B = Ring[I];
    const double DX = B.X - A.X, DY = B.Y - A.Y;
    const double Len2 = DX * DX + DY * DY;
    // An edge without length has no direction and would divide by zero below.
    if (Len2 == 0.0) continue;
    for (int J = 0; J < M; ++J) {
      const TTriangulationRec& H = Hole[J];
      // Position of the foot of the perpendicular along the edge, 0 at A and 1 at B. For A =
      // (0,0), B = (4,0), H = (1,3) it is 4 / 16 = 0.25, the foot is (1,0) and the squared
      // distance 9.
      const double T = ((H.X - A.X) * DX + (H.Y - A.Y) * DY) / Len2;
      if (T < 0.0 || T > 1.0) continue;
      const double Side = DX * (H.Y - A.Y) - DY * (H.X - A.X);
      // A hole vertex exactly on the line of the edge is rejected too, as Side is then 0.
      if (Clockwise ? !(Side < 0.0) : !(Side > 0.0)) continue;
      const double FX = A.X + T * DX - H.X, FY = A.Y + T * DY - H.Y;
      const double D = FX * FX + FY * FY;
      // Distance comes before the crossing tests, which walk whole rings.
      if (!(D < Best)) continue;
      const T3DCoordinate& PA = Points[A.Index];
      const T3DCoordinate& PB = Points[B.Index];
      // The same fraction is applied to the 3D ends, so the bridge point lies on the real edge and
      // not merely in the projection.
      const T3DCoordinate Q = {PA.X + T * (PB.X - PA.X), PA.Y + T * (PB.Y - PA.Y), PA.Z + T * (PB.Z - PA.Z)};
      const T2DCoordinate Q2 = Project2D(Q, Projection);
      if (CrossesRing(Ring, Q2, At(H)) || CrossesRing(Hole, Q2, At(H))) continue;
      if (std::any_of(Pending.begin(), Pending.end(),
                      [&](const TTriangulationArray& Other) { return CrossesRing(Other, Q2, At(H)); }))
        continue;
      Best = D;
      // The start vertex of the edge; the hole is inserted right behind it.
      Start = I == 0 ? N - 1 : I - 1;
      Vertex = J;
      Bridge = Q;
    }
  }
  // Up to here neither the ring nor Points has been changed.
  if (Start < 0) return false;

  const T2DCoordinate Q2 = Project2D(Bridge, Projection);
  // The index is the current size of Points, so the record must be made before the bridge point is
  // appended.
  const TTriangulationRec QRec = {Q2.X, Q2.Y, false, static_cast<std::int32_t>(Points.size())};
  Points.push_back(Bridge);
  TTriangulationArray Insert;
  Insert.reserve(static_cast<std::size_t>(M) + 3);
  Insert.push_back(QRec);
  // K runs to M inclusive, so the hole returns to the vertex it started from. With M = 4 and
  // Vertex = 2 the insert is Q, 2, 3, 0, 1, 2, Q: M + 3 records, with the bridge walked once in
  // and once out.
  for (int K = 0; K <= M; ++K) Insert.push_back(Hole[(Vertex + K) % M]);
  Insert.push_back(QRec);
  if (Ring.capacity() < Ring.size() + Insert.size()) Ring.reserve(Ring.size() + Insert.size() + 10);
  Ring.insert(Ring.begin() + Start + 1, Insert.begin(), Insert.end());
  return true;
}

// ---------------------------------------------------------------------------
// GLU tessellation
// ---------------------------------------------------------------------------

// Everything one tessellation writes, handed to the callbacks as polygon data.
struct TTessContext {
  // Count is the number of records begun; the open one is at Count - 1.
  TMavaOpenGLTessArray* Records;
  std::int32_t Count = 0;
  std::deque<T3DCoordinate> CombineVertices;  // stable addresses until the tessellator is done
};

void GLAPIENTRY TessBegin(GLenum Type, void* Data) {
  auto* Context = static_cast<TTessContext*>(Data);
  if (static_cast<std::size_t>(Context->Count) >= Context->Records->size())
    Context->Records->resize(Context->Records->size() + 1);
  TMavaOpenGLTessRecord& R = (*Context->Records)[Context->Count++];
  R.PrimitiveType = static_cast<std::int32_t>(Type);
  R.Count = 0;
  R.Points.clear();
}

void GLAPIENTRY TessVertex(void* Vertex, void* Data) {
  auto* Context = static_cast<TTessContext*>(Data);
  if (Context->Count == 0) return;
  TMavaOpenGLTessRecord& R = (*Context->Records)[Context->Count - 1];
  // Vertex points either to an input point or to an entry of CombineVertices. The point is copied,
  // so the records do not depend on either once tessellation is over.
  R.Points.push_back(*static_cast<const T3DCoordinate*>(Vertex));
  ++R.Count;
}

void GLAPIENTRY TessEnd(void*) {}

// GLU asks for a new vertex where edges cross or vertices merge, and cannot finish such a contour
// without this callback. The address returned here comes back later as the Vertex argument of
// TessVertex.
void GLAPIENTRY TessCombine(GLdouble Coords[3], void* /*VertexData*/[4], GLfloat /*Weights*/[4], void** Out,
                            void* Data) {
  auto* Context = static_cast<TTessContext*>(Data);
  Context->CombineVertices.push_back({Coords[0], Coords[1], Coords[2]});
  *Out = &Context->CombineVertices.back();
}

struct TTessDeleter {
  void operator()(GLUtesselator* Tess) const { gluDeleteTess(Tess); }
};

}  // namespace

// Uses the first corner with real edges and a real turn, so at a concave corner the normal opposes
// the winding of the ring. On failure Normal is set to zero.
bool RingFaceNormal(std::span<const T3DCoordinate> P, T3DCoordinate& Normal) {
  for (std::size_t B = 2; B < P.size(); ++B) {
    const T3DCoordinate E = SubtractPoints(P[B - 1], P[B - 2]);
    const T3DCoordinate F = SubtractPoints(P[B], P[B - 1]);
    const double L = VectorLength(E) * VectorLength(F);
    // Also keeps the division in the next test away from zero.
    if (L < 1e-6) continue;
    // The cosine limit drops corners within about a quarter of a degree of straight, and spikes
    // that double back as well.
    if (std::fabs(DotProduct(E, F)) / L > 0.99999) continue;
    Normal = TriangleNormal(P[B - 2], P[B - 1], P[B]);
    return true;
  }
  Normal = {};
  return false;
}

void RingAreaAndCentroid(std::span<const T3DCoordinate> P, double& Area, T3DCoordinate& Centroid) {
  Area = 0.0;
  Centroid = {};
  const std::size_t N = P.size();
  if (N < 3) return;
  // The reference is the normal of the first fan triangle that is not
  // degenerate; it signs every triangle of the fan, also the slivers before it.
  T3DCoordinate Reference;
  for (std::size_t I = 2; I < N; ++I) {
    const T3DCoordinate TN = TriangleNormal(P[0], P[I - 1], P[I]);
    if (VectorLength(TN) > 0.1) {
      Reference = TN;
      break;
    }
  }
  for (std::size_t I = 2; I < N; ++I) {
    const T3DCoordinate &P0 = P[0], &P1 = P[I - 1], &P2 = P[I];
    double A = TriangleArea(P0, P1, P2);
    // Parts of the fan that fall outside a concave ring turn the other way and are subtracted.
    if (DotProduct(Reference, TriangleNormal(P0, P1, P2)) < 0.0) A = -A;
    Area += A;
    // Sums the three corners and leaves the division by 3 to the end. For (0,0), (3,0), (0,3) the
    // area is 4.5 and the X sum 3 * 4.5 = 13.5; divided by 3 * 4.5 this gives 1.
    Centroid.X += (P0.X + P1.X + P2.X) * A;
    Centroid.Y += (P0.Y + P1.Y + P2.Y) * A;
    Centroid.Z += (P0.Z + P1.Z + P2.Z) * A;
  }
  // Must precede the change of sign below: sums and area carry the same sign here, which cancels
  // in the division.
  if (Area != 0.0) ScaleCoordinate(Centroid, 1.0 / (3.0 * Area));
  if (Area < 0.0) Area = -Area;
}

bool RingIsConvex(std::span<const T3DCoordinate> Points) {
  const std::span<const T3DCoordinate> P = WithoutClosingPoint(Points);
  const std::size_t N = P.size();
  if (N < 3) return true;
  // The corner normals, each the cross product of the corner's two edges.
  auto CornerNormal = [&](std::size_t I, double& Scale) {
    const T3DCoordinate& A = P[(I + N - 1) % N];
    const T3DCoordinate& B = P[I];
    const T3DCoordinate& C = P[(I + 1) % N];
    const T3DCoordinate E = SubtractPoints(B, A), F = SubtractPoints(C, B);
    Scale = VectorLength(E) * VectorLength(F);
    return T3DCoordinate{E.Y * F.Z - E.Z * F.Y, E.Z * F.X - E.X * F.Z, E.X * F.Y - E.Y * F.X};
  };
  // Corners whose sine of turn lies below this count as straight.
  constexpr double Straight = 1e-12;
  T3DCoordinate Reference = NewellNormal(P);
  double RefLength = VectorLength(Reference);
  double Extent2 = 0.0;
  {
    T3DCoordinate Min = P[0], Max = P[0];
    for (const T3DCoordinate& Q : P) MinMax(Q, Min, Max);
    Extent2 = SquaredDistance3D(Min, Max);
  }
  // The limit scales with the squared size of the ring, so the test behaves alike for tiny and
  // huge rings.
  if (!(RefLength > Straight * Extent2)) {
    // A ring whose turns cancel out (a bow tie): the first real turn is the reference.
    RefLength = 0.0;
    for (std::size_t I = 0; I < N && RefLength == 0.0; ++I) {
      double Scale;
      const T3DCoordinate C = CornerNormal(I, Scale);
      if (Scale > 0.0 && VectorLength(C) > Straight * Scale) {
        Reference = C;
        RefLength = VectorLength(C);
      }
    }
    // No corner turns at all, as with points on one line, and that counts as convex.
    if (RefLength == 0.0) return true;
  }
  bool Left = false, Right = false;
  for (std::size_t I = 0; I < N; ++I) {
    double Scale;
    const T3DCoordinate C = CornerNormal(I, Scale);
    // Component of the corner normal along the reference. Dividing it by Scale would give the sine
    // of the turn; comparing with Straight * Scale avoids that division, and an edge without
    // length, where both are 0, sets neither flag.
    const double S = DotProduct(C, Reference) / RefLength;
    if (S > Straight * Scale)
      Left = true;
    else if (S < -Straight * Scale)
      Right = true;
    if (Left && Right) return false;
  }
  return true;
}

TTrimOutcome TrimRingByPlane(std::span<const T3DCoordinate> P, const T3DPlane& Plane, TMavaCoordinateArray& Result) {
  // Result is emptied before P is read, so it must not be the array P looks into.
  Result.clear();
  if (P.empty()) return TTrimOutcome::Unchanged;
  double VMin = 1e300, VMax = -1e300;
  for (const T3DCoordinate& Q : P) {
    const double V = DistanceToPlane(Q, Plane);
    VMin = std::min(VMin, V);
    VMax = std::max(VMax, V);
  }
  // The tolerance only decides between the outcomes; the walk below cuts at exactly 0.
  if (VMin > 1e-4) return TTrimOutcome::Emptied;
  if (VMax <= 1e-4) return TTrimOutcome::Unchanged;

  // Walk the ring with its closing segment, also when no closing copy is stored.
  const bool Closed = P.size() >= 2 && Distance3D(P.front(), P.back()) <= 1e-6;
  // An open ring takes one step more, whose index wraps to 0: with 4 points, I = 4 reads P[0]
  // again.
  const std::size_t Steps = Closed ? P.size() : P.size() + 1;
  Result.reserve(Steps + 2);
  T3DCoordinate Previous = P[0];
  double VPrevious = DistanceToPlane(Previous, Plane);
  if (VPrevious <= 0.0) Result.push_back(Previous);
  // The square (0,0), (2,0), (2,2), (0,2) trimmed to x <= 1 has distances -1, 1, 1, -1 and yields
  // (0,0), (1,0), (1,2), (0,2), (0,0).
  for (std::size_t I = 1; I < Steps; ++I) {
    const T3DCoordinate& Q = P[I % P.size()];
    const double V = DistanceToPlane(Q, Plane);
    // Both signs must be strict. A point lying on the plane is kept by the test below, and
    // counting it as a crossing would store it twice.
    if ((VPrevious < 0.0 && V > 0.0) || (VPrevious > 0.0 && V < 0.0)) {
      const double T = V == VPrevious ? 0.5 : -VPrevious / (V - VPrevious);
      Result.push_back({Previous.X + T * (Q.X - Previous.X), Previous.Y + T * (Q.Y - Previous.Y),
                        Previous.Z + T * (Q.Z - Previous.Z)});
    }
    if (V <= 0.0) Result.push_back(Q);
    Previous = Q;
    VPrevious = V;
  }
  // Needed when the first point was cut away: the result then begins with a crossing that the walk
  // does not reach again.
  if (!Result.empty() && Distance3D(Result.back(), Result.front()) > 1e-6) Result.push_back(Result.front());
  return TTrimOutcome::Cut;
}

bool TRingTriangulation::Run() {
  CentreUsed = false;
  TriangulationPoints.clear();
  Triangles.clear();
  TriangleCount = 0;
  const int N0 = static_cast<int>(Outer.size());
  if (N0 < 3) return false;

  TTriangulationArray Ring(Outer.size());
  TriangulationPoints.assign(Outer.begin(), Outer.end());
  double OuterSum = 0.0;
  for (int I = 0; I < N0; ++I) {
    const T2DCoordinate Q = Project2D(Outer[I], Projection);
    // The outer points are copied first, so a vertex's position is also its index in
    // TriangulationPoints.
    Ring[I] = {Q.X, Q.Y, false, I};
  }
  for (int I = 0; I < N0; ++I) {
    const TTriangulationRec &A = Ring[I == 0 ? N0 - 1 : I - 1], &B = Ring[I];
    OuterSum += A.X * B.Y - B.X * A.Y;
  }

  if (Holes) {
    // The usable holes, each turned to run against the outer ring.
    struct THole {
      std::span<const T3DCoordinate> Points;
      bool Reverse;
    };
    std::vector<THole> Usable;
    std::vector<TTriangulationArray> Rings;
    for (const std::span<const T3DCoordinate>& H : *Holes) {
      T3DCoordinate HoleNormal;
      // Holes with fewer than three points or without a real corner are left out.
      if (!RingFaceNormal(H, HoleNormal)) continue;
      const int M = static_cast<int>(H.size());
      double HoleSum = 0.0;
      for (int I = 0; I < M; ++I) {
        const T2DCoordinate A = Project2D(H[I == 0 ? M - 1 : I - 1], Projection), B = Project2D(H[I], Projection);
        HoleSum += A.X * B.Y - B.X * A.Y;
      }
      // A hole has to run against the outer ring, so that after bridging the joined ring keeps its
      // inside on one side throughout.
      const bool Reverse = (HoleSum < 0.0) == (OuterSum < 0.0);
      TTriangulationArray HoleRing(H.size());
      for (int I = 0; I < M; ++I) {
        const T2DCoordinate Q = Project2D(H[Reverse ? M - 1 - I : I], Projection);
        // The index is a placeholder until the joining loop, because it depends on the points and
        // bridges of the holes before it.
        HoleRing[I] = {Q.X, Q.Y, false, 0};
      }
      Usable.push_back({H, Reverse});
      Rings.push_back(std::move(HoleRing));
    }
    for (std::size_t K = 0; K < Usable.size(); ++K) {
      const THole& H = Usable[K];
      const int M = static_cast<int>(H.Points.size());
      TTriangulationArray& HoleRing = Rings[K];
      for (int I = 0; I < M; ++I) {
        HoleRing[I].Index = static_cast<std::int32_t>(TriangulationPoints.size());
        // Reads in the same direction as the projection above; otherwise records and points would
        // no longer match.
        TriangulationPoints.push_back(H.Points[H.Reverse ? M - 1 - I : I]);
      }
      // The holes behind K are passed as obstacles, which is why all of them are projected before
      // the first is joined.
      BridgeHole(Ring, HoleRing, std::span<const TTriangulationArray>(Rings).subspan(K + 1), OuterSum < 0.0,
                 TriangulationPoints, Projection);
    }
  }

  if (RemoveDuplicates) {
    for (std::size_t I = 2; I <= Ring.size();) {
      const TTriangulationRec &A = Ring[I - 2], &B = Ring[I - 1];
      // The limit is 1e-6 squared. Measured in the plane, this also catches points that differ
      // only along the dropped axis.
      if ((A.X - B.X) * (A.X - B.X) + (A.Y - B.Y) * (A.Y - B.Y) < 1e-12)
        Ring.erase(Ring.begin() + static_cast<std::ptrdiff_t>(I) - 1);
      else
        ++I;
    }
  }
  const int N = static_cast<int>(Ring.size());
  if (N < 3) return false;
  // Matches the clipper's ConvexCount of 0, from which Classify counts up.
  for (TTriangulationRec& R : Ring) R.Convex = false;

  TEarClipper Clipper(Ring, TriangulationPoints, Triangles, TriangleCount, RemoveDuplicates);
  Clipper.SetOrientation();
  for (int I = 0; I < N; ++I) Clipper.Classify(I);

  if (N == 3 || Clipper.AllConvex()) {
    if (AllowCentre && Clipper.StraightCount >= 1) {
      CentreUsed = true;
      const auto C = static_cast<std::uint32_t>(N);
      Triangles.resize(static_cast<std::size_t>(N));
      // For N = 4 the fan is (4,0,1), (4,1,2), (4,2,3), and the line after the loop closes it with
      // (4,3,0).
      for (int I = 2; I <= N; ++I)
        Triangles[I - 2] = {C, static_cast<std::uint32_t>(I - 2), static_cast<std::uint32_t>(I - 1)};
      Triangles[N - 1] = {C, static_cast<std::uint32_t>(N - 1), 0};
      TriangleCount = N;
    } else {
      Triangles.resize(static_cast<std::size_t>(N - 2));
      // A convex ring needs no ear search: N = 5 gives the corners 0-1-2, 0-2-3 and 0-3-4, N - 2
      // triangles.
      for (int I = 2; I < N; ++I)
        Triangles[I - 2] = {static_cast<std::uint32_t>(Ring[0].Index), static_cast<std::uint32_t>(Ring[I - 1].Index),
                            static_cast<std::uint32_t>(Ring[I].Index)};
      TriangleCount = N - 2;
    }
    return TriangleCount > 0;
  }

  Clipper.Run();
  // True says that at least one triangle was written, also when the clipper stopped early.
  return TriangleCount > 0;
}

bool TessellateRing(std::span<const T3DCoordinate> Points, const T3DCoordinate& Normal, TMavaOpenGLTessArray& Records,
                    std::int32_t& Count) {
  Records.clear();
  Count = 0;
  if (Points.empty()) return false;
  std::span<const T3DCoordinate> P = Points;
  if (P.size() >= 2 && Distance3D(P.front(), P.back()) < 1e-4) P = P.first(P.size() - 1);

  TTessContext Context;
  Context.Records = &Records;
  std::unique_ptr<GLUtesselator, TTessDeleter> Tess(gluNewTess());
  if (!Tess) return false;
  // The _DATA variants pass on the pointer given to gluTessBeginPolygon, through which the
  // callbacks reach Context without globals.
  gluTessCallback(Tess.get(), GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&TessBegin));
  gluTessCallback(Tess.get(), GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&TessVertex));
  gluTessCallback(Tess.get(), GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&TessEnd));
  gluTessCallback(Tess.get(), GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&TessCombine));
  gluTessNormal(Tess.get(), Normal.X, Normal.Y, Normal.Z);
  gluTessBeginPolygon(Tess.get(), &Context);
  gluTessBeginContour(Tess.get());
  for (const T3DCoordinate& Q : P) {
    GLdouble Coords[3] = {Q.X, Q.Y, Q.Z};
    // The address of the point itself is the vertex data handed back to TessVertex, so the points
    // must stay where they are until gluTessEndPolygon returns. The cast is harmless to them, as
    // TessVertex only reads.
    gluTessVertex(Tess.get(), Coords, const_cast<T3DCoordinate*>(&Q));
  }
  gluTessEndContour(Tess.get());
  gluTessEndPolygon(Tess.get());
  Tess.reset();
  Records.resize(static_cast<std::size_t>(Context.Count));
  Count = Context.Count;
  return Count > 0;
}
