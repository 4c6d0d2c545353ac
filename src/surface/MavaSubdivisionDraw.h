#pragma once
// The curvature colours of the hull's shading and the control net's drawing
// buffers (MavaSubdivisionDraw.cpp).
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "drawing/MavaOpenGLBuffers.h"
#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaColorTypes.h"

// The angle at P2 between the unit vectors to P1 and to P3, and (Area) half
// the length of their cross product, the area of the triangle.
double AngleAndArea(const T3DCoordinate& P1, const T3DCoordinate& P2, const T3DCoordinate& P3, double& Area);
// Position 0..1 on the curvature colour scale: 0 at Maximum (domes, red),
// 0.5 for (nearly) zero curvature, 1 at Minimum (saddles, violet).
double CurvatureColorValue(double Value, double Minimum, double Maximum);
// Green where the curvature is (nearly) zero, red elsewhere.
void DevelopabilityColor(double Value, std::uint8_t& Red, std::uint8_t& Green, std::uint8_t& Blue);

// Whether a drag step may sum the corner normals of smooth points four
// triangles at a time where the processor can (the default); the same
// bits either way, which the tests check by turning it off.
void SetWideCornerNormals(bool Allowed);

class TMavaSubdivisionControlPoint;

// What the control net looks like, made outside painting and drawn by a
// frame with a few calls: the shown control points with their colours (the
// selected ones again as halos) and the shown control edges in batches of
// one colour and width. One set for the views that see the net as it is,
// one for the body plan (points and edges of the far half mirrored, edges
// cut at the split station), made once a body-plan frame asked for it.
struct TMavaNetDrawCache {
  // What a set was made for: the surface's change counters and the
  // settings that colour or hide the net (compared whole, each frame).
  struct TKey {
    std::uint64_t Look = 0, Positions = 0;
    std::int32_t Points = 0, Edges = 0, Curves = 0;
    bool ShowNet = false, LeakPointsOnly = false;
    TColor Select = 0, Edge = 0, CreaseEdge = 0, Leak = 0, CreasePoint = 0, DartPoint = 0, CornerPoint = 0,
           RegularPoint = 0;
    double Split = 0.0;
    bool operator==(const TKey&) const = default;
  };
  struct TBatch {
    TColor Colour = 0;
    bool Crease = false;
    TMavaGLIndexRange Range;
  };
  struct TSet {
    // One vertex per shown point, its colour beside it; the indices are
    // every point (AllPoints), then the selected ones (Halos).
    TMavaGLBufferedMesh Points;
    TMavaGLIndexRange AllPoints, Halos;
    // The edges' ends (one vertex per control point where nothing is cut),
    // two indices an edge, grouped by batch.
    TMavaGLBufferedMesh Lines;
    std::vector<TBatch> Batches;
    // A control point's vertex in Points and in Lines, so that a move
    // updates those alone (the plain set only).
    std::unordered_map<const TMavaSubdivisionControlPoint*, std::uint32_t> PointVertex, LineVertex;
    TKey Key;
    bool Made = false;
  };
  TSet Plain, BodyPlan;
  bool BodyPlanWanted = false;
  // How often a set was made whole and how often only moved points were
  // written (the drawing tests count them).
  std::uint64_t Builds = 0, Moves = 0;
};
