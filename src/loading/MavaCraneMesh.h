#pragma once
// The pieces a crane or A-frame builds its drawn solid from, on its own
// mesh: points from coordinates, strips of quadrilaterals between two rings
// (tubes, from MakeCylinderRings), the joint of a square section to a round
// one, plain polygons, and the registration of points that luff and slew
// with the boom.
#include <vector>

#include "foundation/MavaBaseUnit.h"

class TMavaLoadCraneBase;
class TMavaPolyMeshPoint;

using TMavaCraneMeshPoints = std::vector<TMavaPolyMeshPoint*>;

void AppendCoordinate(double X, double Y, double Z, TMavaCoordinateArray& Coordinates);
// Appends Points to the crane's list of points that move with the boom.
void AddMovingPoints(TMavaLoadCraneBase& Crane, const TMavaCraneMeshPoints& Points);
// One new mesh point per coordinate, in order (no merging with points
// already there), returned in Points.
void CreateMeshPoints(TMavaLoadCraneBase& Crane, const TMavaCoordinateArray& Coordinates, TMavaCraneMeshPoints& Points);
// For rings of equal length n the quadrilaterals (A[i-1], A[i], B[i], B[i-1])
// for i = 1 .. n-1 and the closing (A[n-1], A[0], B[0], B[n-1]); nothing when
// the lengths differ or a ring has fewer than two points.
void AddQuadStrip(TMavaLoadCraneBase& Crane, const TMavaCraneMeshPoints& RingA, const TMavaCraneMeshPoints& RingB);
// Joins a square of 4 points to a ring of 36: four triangles from the
// square's sides to the ring points 18, 27, 0 and 9, whose new edges are
// creased, then a fan of nine triangles from each corner to its quarter of
// the ring. Nothing unless the square has 4 points and the ring at least 36.
void AddSquareToRing(TMavaLoadCraneBase& Crane, const TMavaCraneMeshPoints& Square, const TMavaCraneMeshPoints& Ring);
// One face through all the points (none for fewer than three).
void AddPolygon(TMavaLoadCraneBase& Crane, const TMavaCraneMeshPoints& Points);
