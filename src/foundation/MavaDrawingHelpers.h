#pragma once
// Drawing helpers shared by the lines plan, the arrangement drawings, the DXF
// output, the graphs and the viewports: the patterned pens of the lines plan,
// lines drawn as a coloured outline with a dashed white core, a flipped copy
// of a rendered picture, and the thinning of polylines before they are drawn.
// Canvases are QPainters (screen bitmap, printer, metafile recorder alike).
#include <cstdint>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPen>

#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaColorTypes.h"

// Number of line patterns of the lines plan (styles 0 .. 23).
constexpr int LinePatternCount = 24;

// The drawn and blank stretches of a line style at a scale, drawn stretch
// first: the runs of equal bits of the style's 32-bit mask from bit 0 up,
// each scaled and rounded (halves to even, at least 1). A continuous line
// gives its one run followed by a blank of 0.
std::vector<std::int32_t> PatternLengths(std::int32_t LineStyle, double Scale);

// A pen of the line style, colour and width whose pattern is
// PatternLengths(LineStyle, Scale), set on Canvas; PreviousPen receives the
// pen it replaced, which the caller sets back after drawing.
QPen CreatePatternPen(QPainter& Canvas, std::int32_t LineStyle, TColor Colour, std::int32_t Width, double Scale,
                      QPen& PreviousPen);

// Each length times the scale, rounded to the nearest integer (halves to even).
std::vector<std::int32_t> ScaleDashes(const std::vector<std::int32_t>& Lengths, double Scale);

// A line of width round(Width * Scale) in the colour whose core is a white
// line with coloured dashes (5, 5 scaled). The canvas pen is left changed.
void DrawOutlinedPolyline(QPainter& Canvas, const TMavaPointArray& Points, TColor Colour, double Scale,
                          std::int32_t Width);
void DrawOutlinedLine(QPainter& Canvas, const TMavaIntPoint& P1, const TMavaIntPoint& P2, TColor Colour, double Scale,
                      std::int32_t Width);

// Copies the Width x Height rectangle of Source at (SourceX, SourceY) upside
// down into the rectangle at (X, Y) of the destination.
void CopyFlippedVertically(QPainter& Destination, std::int32_t X, std::int32_t Y, std::int32_t Width,
                           std::int32_t Height, const QImage& Source, std::int32_t SourceX, std::int32_t SourceY);

// Removes inner vertices of the first Count screen points while the least
// significant one (its squared distance from the line of its neighbours times
// their spacing, relative to the squared total of the squared segment
// lengths) stays below 1e-4. Count drops accordingly and the array is cut to it.
void SimplifyScreenPolyline(TMavaPointArray& Points, std::int32_t& Count);
// The same for model points with the plain total length and the caller's
// tolerance; the array keeps its length and Count tells the valid part.
void SimplifyPolyline3D(TMavaCoordinateArray& Points, std::int32_t& Count, double Tolerance);
