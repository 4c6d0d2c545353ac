#pragma once
// What the marker import takes from each kind of file, apart from the
// command's dialogs and the model (MavaEditMarkerImport.cpp), so that the
// rules can be tested and fuzzed on their own.
//
// IGES: every rational B-spline curve (126) and copious-data entity (106)
// becomes a curve, in the directory's order, through its chain of
// transformation matrices, scaled from the file's unit. Left out are curves
// that lie in a surface's parameter space (entity use 5: they are no curves
// in space) and copious data of the annotation forms 20 to 40 (centre
// lines, section and witness lines). A 126 curve is sampled over V0..V1 by
// the chord rule of MavaCurveSampling.h, to a ten-thousandth of the whole
// file's size, with a knuckle where a knot of the degree's multiplicity may
// turn a corner. A 106 path (forms 11 to 13, 63) keeps a knuckle at every
// point; a point list of another form becomes a smooth curve through its
// points.
//
// DXF: the drawing's curves as ExtractCurves gives them (lines, polylines
// with their corners, polyface edges, 3D faces, bulged outlines, splines,
// circles and arcs by the chord rule, inserted blocks), after the lines of
// each layer were joined into polylines when the user asks for it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TMavaSpline;
class TMavaIGESList;
class TMavaDXF2000Object;

using TMarkerCurves = std::vector<std::unique_ptr<TMavaSpline>>;

// The curves of a loaded IGES file, each point multiplied by Scale (model
// lengths per file unit). Problems of the transformations join the list's.
void IgesMarkerCurves(TMavaIGESList& List, double Scale, TMarkerCurves& Curves);

// Metres per drawing unit of a DXF "$INSUNITS" code (inch and foot as the
// program's foot of 0.304801 m); 0 for "unitless" and unknown codes.
double DxfUnitFactor(std::int32_t InsUnits);

// Joins the lines of every layer of the drawing whose ends meet within a
// ten-thousandth of the drawing's size into polylines.
void JoinDrawingLines(TMavaDXF2000Object& Drawing);
// The number of LINE entities of the drawing.
std::int32_t DrawingLineCount(TMavaDXF2000Object& Drawing);
