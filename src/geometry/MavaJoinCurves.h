#pragma once
// Welding of curve pieces end to end. Plane intersections produce many short
// pieces in no particular order or direction; these routines join open
// pieces whose ends meet into as few curves as possible. The caller owns the
// list; a piece joined onto another is removed from the list and destroyed,
// the surviving curves hold the joined points and rebuild on their next use.
#include <memory>
#include <vector>

#include "geometry/MavaPolyline.h"
#include "geometry/MavaSpline.h"

// Joins open splines whose nearest ends lie closer than Tolerance (a
// distance), or every open spline with its nearest partner when Force is
// set. Closed splines and splines with fewer than two points are left alone.
// A joined end keeps the surviving spline's point; its knuckle flag is the OR
// of both ends' flags.
void JoinCurves(double Tolerance, bool Force, std::vector<std::unique_ptr<TMavaSpline>>& Curves);

// The same for polylines, where the squared end distance is compared with
// Gap as it stands; on equal distances the shorter partner wins.
void JoinPolylines(double Gap, bool Force, std::vector<std::unique_ptr<TMavaPolyLine>>& Polylines);
