#pragma once
// Shared pieces of the metafile tests: the Qt application the fonts need,
// a sample picture drawn with plain QPainter calls, and pixel comparison.
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>

#include "viewports/metafile.h"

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

std::vector<std::uint8_t> ReadFileBytes(const std::string& FileName);
// A fresh folder below the system's temporary folder for one test.
std::string TestFolder(const std::string& Name);
