#pragma once
// Converts a page metafile record by record onto the current page of a PDF
// document: paths, fills, strokes, text and images through the canvas, and
// the heading markers, named destinations and links of its comment records
// into the document's outline and annotations.
#include "drawing/MavaMetafile.h"
#include "pdf/MavaPDFDocument.h"

// Draws Metafile on the canvas's current page: metafile pixels times Scale
// are PDF points, y pointing down from the page's top. VerticalFactor and
// the last four values are kept on the canvas and change nothing here.
// Records that do not decode are skipped and the page goes on; a selection
// of an object that does not exist ends the page's drawing, keeping what
// was drawn. The canvas's state is restored ("Q") also when the writer
// raises.
void PdfDrawMetafile(TMavaPDFCanvas& Canvas, const TMetafile& Metafile, double Scale, double VerticalFactor,
                     const void* Reference = nullptr, bool Flag = true, double LimitLow = 99, double LimitHigh = 101);
