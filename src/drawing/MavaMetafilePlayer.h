#pragma once
// Plays enhanced-metafile records onto any QPainter, as the system's
// metafile playback would: the picture's frame fills the target rectangle,
// and the records' pens, brushes, fonts, text alignment, clipping, mapping
// modes and world transforms apply in order. Records it does not know, and
// records that fail to decode, are skipped; playing never reads outside the
// records and never stops early.
#include <span>

#include <QImage>
#include <QRectF>

#include "drawing/MavaMetafileRecords.h"

class QPainter;
class QPainterPath;
class QPointF;
class QFont;

void PlayEmfRecords(QPainter& Painter, std::span<const TEmfRecord> Records, const QRectF& Target);

// The picture frame of a header in pixels of its reference device (origin and
// size, the size rounded as the metafile's width and height are).
QRectF EmfFramePixels(const TEmfHeader& Header);

// A device-independent bitmap (BITMAPINFO and bits) as an image; a null image
// when the header is not understood or the bits are too few for it. Premultiplied
// alpha is kept when Alpha is true (alpha-blended bitmaps), otherwise the
// picture is opaque.
QImage DibToImage(std::span<const std::uint8_t> Bmi, std::span<const std::uint8_t> Bits, bool Alpha);

// The font a logical font stands for: Windows face names map to their
// metric-compatible Debian fonts, the size is the em height in pixels. A
// fractional size keeps its fraction as a point size for a device of Dpi
// pixels per inch (pixel sizes are whole numbers); without Dpi it is rounded.
QFont LogFontToQFont(const TEmfLogFont& Font, double EmPixels, int Dpi = 0);

// The outline of an ARC, CHORD, PIE or ARCTO record in logical units (a pie
// from its centre, a chord closed); Arc, when given, gets the arc alone.
QPainterPath EmfArcOutline(std::uint32_t Type, const TEmfArc& A, std::uint32_t ArcDirection, QPainterPath* Arc);

// Adds a drawing record to a path under construction, as inside a path
// bracket, and moves Position along; false for records that draw nothing
// into paths.
bool AddRecordToPath(const TEmfRecord& R, QPainterPath& Path, QPointF& Position, std::uint32_t ArcDirection);
