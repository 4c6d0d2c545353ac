#pragma once
// The parts of the skeleton and the frame table that write reports and
// graphs, which the model document may not include.
#include <cstdint>
#include <string>

class TMavaSkeleton;
class TMavaFrameTable;
class TMavaGraph;
class TReportLines;

// The skeleton's report: with a title a header of Level and the sections
// one level lower; then transverse bulkheads, longitudinal bulkheads, decks
// and sloped planes, each listing (by upper-cased name) the planes of its
// kind that a compartment uses. A kind without such planes writes nothing.
void SkeletonReport(TMavaSkeleton& Skeleton, TReportLines& Lines, const std::string& Title, std::int32_t Level);

// The frame ruler as black graph series between XFrom and XTo (model
// positions): the base line at the project's base height, a tick per frame
// (a frame's length for multiples of five, half of it otherwise) and for
// multiples of five a series holding the frame number as a point label.
// Positions pass the model's reference conversion and the display unit.
void DrawFrameTableInGraph(const TMavaFrameTable& Table, double XFrom, double XTo, TMavaGraph& Graph);
