#pragma once
// Plain routines of the model document that several subsystems call: the
// heel and draughts of a floating plane, the area properties of closed
// outlines, Boolean combination of outlines (Clipper), the texts of a few
// enumerations, the text of a duration, a JPEG picture from the program's
// resources and the loading computer's table of maximum deck loads.
//
// Nothing here reads the model: whatever a routine needs of it is passed in.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnit.h"

class QImage;
class TMavaFileBuffer;
class TMavaPolyLine;

namespace TavrenUnit {

// Heel of the floating plane A*x + B*y + C*z + D = 0 in degrees (only B and C
// count): 0 for a level plane, 180 for one whose normal points down, +-90
// for a vertical plane.
double VectorAngle(const T3DPlane& Plane);

// A position along the ship at which a draught is read, with the keel offset
// below the base height there.
struct TDraughtPosition {
  double X = 0.0;
  double KeelOffset = 0.0;
};

struct TPlaneDraughts {
  double Heel = 0.0;  // degrees
  double T1 = 0.0, T2 = 0.0, T3 = 0.0;
  double Trim = 0.0;  // T3 - T1
};

// The draughts of the plane above (Base - offset) at three positions. A
// plane parallel to the vertical line gives the draught 0 there.
TPlaneDraughts PlaneDraughts(const T3DPlane& Plane, double Base, const TDraughtPosition& P1,
                             const TDraughtPosition& P2, const TDraughtPosition& P3);
// The same at XAft, midway and XFore with keel offsets 0.
TPlaneDraughts PlaneDraughtsAtEnds(const T3DPlane& Plane, double Base, double XAft, double XFore);

// Area, centre and second moments of closed outlines in the x-y plane, each
// walked as a closed polygon (first edge from its last point to its first).
// Every outline adds its own area: outlines are added, never subtracted, so
// a hole must be bridged into its outline (as ClipPolygons returns it).
//   Centroid[0] = y, Centroid[1] = x of the centre ((0, 0) without area);
//   Moments[0]  = second moment about the transverse axis through the
//                 centre (integral of (x - cx)^2),
//   Moments[1]  = about the longitudinal axis (integral of (y - cy)^2).
// Result: the total area.
double PolygonAreaProperties(const TMava2DCoordinateGrid& Outlines, double Centroid[2], double Moments[2]);
// The same for polyline objects (x and y of their points). The routine owns
// what it is given: the objects are destroyed and the list is emptied.
double PolygonAreaProperties(std::vector<std::unique_ptr<TMavaPolyLine>>& Outlines, double Centroid[2],
                             double Moments[2]);

// Boolean combination of outlines seen on the coordinate plane Plane (PtXY,
// PtXZ or PtYZ): the union of the subject outlines minus the union of the
// clip outlines (Clips may be null: union only). Coordinates are multiplied
// by Scale and snapped to integers (multiples of 10) for the Clipper
// library, so Scale sets the resolution: 1 / Scale units.
//
// Result: outer outlines in the plane's two coordinates, largest first, each
// counter-clockwise with its own holes bridged into it (the outline runs into
// the hole and back along the same bridge), so that PolygonAreaProperties
// and polygon fills see the right region. A hole is always bridged into the
// outline that encloses it.
void ClipPolygons(const TMavaCoordinateGrid& Subjects, const TMavaCoordinateGrid* Clips, TMavaPlaneType Plane,
                  TMava2DCoordinateGrid& Result, std::int64_t Scale);
void ClipPolygons(const std::vector<const TMavaPolyLine*>& Subjects, const std::vector<const TMavaPolyLine*>* Clips,
                  TMavaPlaneType Plane, TMava2DCoordinateGrid& Result, std::int64_t Scale);

// Texts of enumerations; values outside 0..2 give the empty text.
std::string EnvelopeDisplayText(int Value);
std::string SideText(int Value);
std::string HeelSideText(int Value);
std::string ExchangeMethodText(int Value);
std::string UpdateStatusText(int Value);

// The time separator of the user's locale (":" when it has none).
char TimeSeparator();
// "01:01:01", with "Nd " in front from one day on ("1d 01:01:01" for 90061 s).
std::string FormatDuration(double Seconds, char Separator = TimeSeparator());

// Loads the JPEG picture of the program's resources with that name into
// Picture; nothing happens (false) when there is none.
bool LoadJpegResource(const std::string& Name, QImage& Picture);

// The loading computer's table of maximum deck loads: two texts per entry
// (their meaning is the loading-computer data's).
struct TMavaMaxDeckLoad {
  std::string Text1;
  std::string Text2;
};
using TMavaMaxDeckLoads = std::vector<TMavaMaxDeckLoad>;

void ClearMaxDeckLoads(TMavaMaxDeckLoads& Table);
int MaxDeckLoadCount(const TMavaMaxDeckLoads& Table);
// Stored from model-file version 362 on: a 32-bit count, then the text pairs.
void LoadMaxDeckLoads(TMavaMaxDeckLoads& Table, TMavaFileBuffer& Buffer, std::uint16_t Version);
void SaveMaxDeckLoads(const TMavaMaxDeckLoads& Table, TMavaFileBuffer& Buffer, std::uint16_t Version);

}  // namespace TavrenUnit
