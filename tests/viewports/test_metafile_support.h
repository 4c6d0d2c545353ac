#pragma once
// Shared pieces of the metafile tests: the Qt application the fonts need,
// a sample picture drawn with plain QPainter calls, and pixel comparison.
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>

#include "drawing/MavaMetafile.h"
#include "drawing/MavaMetafileRecords.h"

constexpr int SampleWidth = 320;
constexpr int SampleHeight = 240;

// The sample picture: lines of two widths, a dashed line, a polyline, a
// filled polygon, rectangles, an ellipse, text in three fonts and two
// angles, a stretched bitmap and a clip rectangle.
void DrawSampleScene(QPainter& P);

// The sample drawn straight onto a white image.
QImage RenderDirect();
// The sample recorded into a new metafile of the sample's size.
std::unique_ptr<TMetafile> RecordSample();
// A metafile played onto a white image of the sample's size.
QImage RenderMetafile(const TMetafile& M);

// Share of pixels whose colour differs by more than Threshold in any channel.
double DifferingShare(const QImage& A, const QImage& B, int Threshold = 96);

// A picture of W x H pixels on the default screen from the given records
// (header and end-of-file record added).
TMetafile FromRecords(std::int32_t W, std::int32_t H, std::vector<TEmfRecord> Body);
// A picture of pens, brushes, a clip region, arcs, a pie, a chord, a path
// bracket filled and one clipping, and a Bezier curve: the records that
// pictures from other programs bring.
TMetafile ForeignSample();

std::vector<std::uint8_t> ReadFileBytes(const std::string& FileName);
// A fresh folder below the system's temporary folder for one test.
std::string TestFolder(const std::string& Name);
