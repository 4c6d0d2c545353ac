#pragma once
// The integration pieces that the volume routines of the polygon mesh share:
// the signed tetrahedron sum, the clipping of one face below a plane, and the
// cached per-face terms that let a table of many parallel planes (hydrostatic
// drafts, tank soundings) be answered without visiting every face per plane.
//
// Why the cached terms give the single-plane answer: about a reference point
// O, the tetrahedron value of a triangle is det_O = det_R - (O - R) . N, with
// N = (P1 - P0) x (P2 - P0), for any fixed R. So the sums over the faces that
// lie wholly below a plane follow from prefix sums of plane-independent terms
// about one R (det_R, det_R * S, N and S (x) N with S = P0 + P1 + P2 - 3R),
// taken over the faces sorted by their highest point along the plane normal.
// Only the faces the plane cuts are clipped, exactly as VolumeBelowPlane
// clips them.
//
// Soundings (volume and centre only, many levels of one normal) need not
// clip even those. Between two corner heights of a face the part of it
// below the level u has a fixed shape whose cut corners move linearly with
// u, and the apex O(u) (the origin projected on the plane) does too; so its
// tetrahedron sums are polynomials in u: degree 3 for det_O, degree 4 for
// the centre sums. These pieces are summed once per normal (TMavaCutTable);
// a level then costs a binary search and one polynomial. Polynomials summed
// about a far centre lose the digits of pieces whose cut corners move fast
// (a nearly level edge), so the height range is split into short segments
// with a centre each, and a piece whose crossing edges rise less than a
// quarter of a segment is left out: levels inside it clip the face. So is
// every level within the plane tolerance of a corner (the clip keeps such a
// corner where it is), so that each level equals the clipped sum to
// rounding.
#include <cstdint>
#include <vector>

#include "foundation/MavaBaseUnit.h"

// (P0 - O) . ((P1 - O) x (P2 - O)): six times the signed volume of the tetrahedron.
inline double MavaTetraDet(const T3DCoordinate& P0, const T3DCoordinate& P1, const T3DCoordinate& P2,
                           const T3DCoordinate& O) {
  const double ax = P0.X - O.X, ay = P0.Y - O.Y, az = P0.Z - O.Z;
  const double bx = P1.X - O.X, by = P1.Y - O.Y, bz = P1.Z - O.Z;
  const double cx = P2.X - O.X, cy = P2.Y - O.Y, cz = P2.Z - O.Z;
  return ax * (by * cz - bz * cy) + ay * (bz * cx - bx * cz) + az * (bx * cy - by * cx);
}

// Running sums of det and det-weighted tetrahedron centroids about O.
struct TMavaTetraSum {
  T3DCoordinate O;
  double Det = 0.0;
  T3DCoordinate Centre;

  void Add(const T3DCoordinate& P0, const T3DCoordinate& P1, const T3DCoordinate& P2) {
    const double d = MavaTetraDet(P0, P1, P2, O);
    Det += d;
    const double w = 0.25 * d;
    Centre.X += (P0.X + P1.X + P2.X - 3.0 * O.X) * w;
    Centre.Y += (P0.Y + P1.Y + P2.Y - 3.0 * O.Y) * w;
    Centre.Z += (P0.Z + P1.Z + P2.Z - 3.0 * O.Z) * w;
  }
};

// The part of a face (corner indexes C[0..N) into Points) where the plane
// value is at most Tolerance, as a ring: a crossing of an edge whose ends lie
// beyond the tolerance on opposite sides, then each kept corner. Value(i)
// gives the plane value of corner i. The ring is fanned by the caller.
template <class TValue>
void MavaClipFaceBelow(const T3DCoordinate* Points, const std::int32_t* C, int N, double Tolerance, TValue&& Value,
                       std::vector<T3DCoordinate>& Ring) {
  Ring.clear();
  int prev = N - 1;
  for (int i = 0; i < N; ++i) {
    const double d = Value(prev), e = Value(i);
    const T3DCoordinate& a = Points[C[prev]];
    const T3DCoordinate& b = Points[C[i]];
    if ((d < -Tolerance && e > Tolerance) || (d > Tolerance && e < -Tolerance)) {
      const double t = -d / (e - d);
      Ring.push_back({a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t, a.Z + (b.Z - a.Z) * t});
    }
    if (e <= Tolerance) Ring.push_back(b);
    prev = i;
  }
}

// The plane-independent sums of a set of faces about the reference point R
// (see the top of this file), and their area terms.
struct TMavaFaceTerms {
  double Det = 0.0;        // sum of det_R
  double DetS[3] = {};     // sum of det_R * S
  double N[3] = {};        // sum of N
  double SN[3][3] = {};    // sum of S_i * N_j
  double Area = 0.0;       // sum of triangle areas
  double AreaS[3] = {};    // sum of area * S
  // Sums of |det_R| and |N|: how far the rounding of the sums above can
  // reach, against the part below a plane.
  double AbsDet = 0.0, AbsN = 0.0;

  void Add(const TMavaFaceTerms& T) {
    Det += T.Det;
    Area += T.Area;
    AbsDet += T.AbsDet;
    AbsN += T.AbsN;
    for (int i = 0; i < 3; ++i) {
      DetS[i] += T.DetS[i];
      N[i] += T.N[i];
      AreaS[i] += T.AreaS[i];
      for (int j = 0; j < 3; ++j) SN[i][j] += T.SN[i][j];
    }
  }
};

// The clipped faces' sums below a level u about O(u) as polynomials in
// t = u - c for a segment centre c: Det[k] t^k (det_O) and Centre[i][k] t^k
// (the tetrahedra's det-weighted centre sums, as TMavaTetraSum keeps them).
struct TMavaCutTerms {
  double Det[4] = {};
  double Centre[3][5] = {};
};

// The faces' pieces summed along the normal of a plane table. Segment s
// covers the levels (First + s Step, First + (s + 1) Step]; its entries are
// the sum of the pieces that span its lower end, then the running sum after
// each of its events (a piece starting or ending) in order of height. A
// piece counts for a < u <= b. Levels in a face's Direct interval
// (Lo < u <= Hi: near a corner, or a piece left out) clip that face.
//
// Size: some 320 bytes a piece (two events) and 24 a clipped interval; a
// quad face of a hull gives one piece or two.
struct TMavaCutTable {
  bool Valid = false;
  double First = 0.0, Step = 0.0;
  std::int32_t Segments = 0;
  std::vector<double> Centres;            // per segment
  std::vector<std::int32_t> EventStart;   // per segment, into Events; one more at the end
  std::vector<double> Events;             // event heights, segment by segment
  std::vector<TMavaCutTerms> Sums;        // segment s: Sums[EventStart[s] + s ...]
  struct TDirect {
    double Lo, Hi;
    std::int32_t Position;  // in the plane table's order
  };
  // Sorted by Lo; the short ones (corners) apart from the long ones, so that
  // a level looks back no further than the longest of its kind.
  std::vector<TDirect> Short, Long;
  double ShortReach = 0.0, LongReach = 0.0;

  std::int32_t SegmentOf(double U) const;
  // The pieces' sums at level U, about O(U).
  void SumsAt(double U, double& Det, double Centre[3]) const;
};

// Cached with the build state of a mesh for one plane normal (A, B, C): the
// height A x + B y + C z of every point, the faces sorted by their highest
// corner, and prefix sums of their terms in that order.
struct TMavaPlaneTable {
  bool Valid = false;
  double A = 0.0, B = 0.0, C = 0.0;  // the normal the table was made for
  T3DCoordinate Reference;           // R: the middle of the mesh box
  std::vector<double> Heights;       // per point
  // Per face in sorted order: the face index (into the volume cache), its
  // lowest and highest corner height.
  std::vector<std::int32_t> Order;
  std::vector<double> Low, High;
  std::vector<TMavaFaceTerms> Prefix;  // Prefix[k]: the first k faces of Order
  // Faces taller than Extent (by High - Low), in sorted order; every other
  // face a plane cuts lies in a short window of the order above the faces
  // wholly below it.
  double Extent = 0.0;
  std::vector<std::int32_t> Tall;  // sorted positions
  double TotalArea = 0.0;
  T3DCoordinate AreaCentre;
  TMavaCutTable Cut;  // made when soundings ask for it
  // Scratch of a table's planes, reused from call to call: the faces each
  // plane cuts as (face << 32 | the plane's row), to be clipped in face order.
  std::vector<std::uint64_t> Clips, ClipScratch;
};

// The first table at a plane normal is not sorted: every face adds its terms
// to the bucket of the first of the given planes that it lies wholly below
// and is clipped by the planes it crosses, one pass for all of them. The
// normal of that pass is kept, so that a second call at the same normal
// (tank soundings, repeated tables) builds the sorted table, which then
// answers any plane. The arrays are scratch, reused from call to call.
struct TMavaPlaneBuckets {
  bool Valid = false;
  double A = 0.0, B = 0.0, C = 0.0;  // the normal of the last bucketed pass
  std::vector<double> Heights;       // per point
  std::vector<std::int32_t> Bucket;  // per face: the first plane it lies wholly below (or -1)
  std::vector<double> U, V;          // soundings: per point, its coordinates within the planes
};
