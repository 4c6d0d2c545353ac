#pragma once
// Pictures in PDF files: an image external object made from a bitmap or a
// JPEG picture, and the document's registry that stores equal bitmaps once
// and draws them on the current page. The PDF writer below knows only
// bytes; the pixels come from Qt's images, so this half lives with the
// reports that draw them.
#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <memory>
#include <string>

#include "pdf/MavaPDFDocument.h"

// One picture as the writer takes it.
struct TMavaPDFPicture {
  // The pixels. Bits per pixel says what the picture is: 1, 4 or 8 give an
  // indexed image with the picture's colour table, 32 keeps a fourth byte
  // that is dropped, anything else is plain red, green and blue.
  QImage Bitmap;
  std::int32_t BitsPerPixel = 24;
  // A colour-keyed bitmap (fixed transparent mode): pixels of the
  // transparent colour (0x00BBGGRR) are not painted.
  bool Transparent = false;
  std::uint32_t TransparentColor = 0;
  // The coverage of each pixel (8-bit grey, the bitmap's size) of a picture
  // with an alpha channel, written as the image's soft mask; null: opaque.
  // The bitmap then holds the colours unpremultiplied.
  QImage Alpha;
  // A JPEG picture's own file data; not empty: the picture is that JPEG.
  QByteArray Jpeg;
};

// An image external object: JPEG data ("DCTDecode") or the samples,
// compressed by the stream's Flate filter.
class TMavaPDFImage : public TPdfXObject {
public:
  // Builds the image from Picture with the document's JPEG quality (0:
  // lossless). The picture stays the caller's. Not registered: the caller
  // registers it with the document.
  static std::unique_ptr<TMavaPDFImage> Create(TMavaPDFDocument& Document, const TMavaPDFPicture& Picture);
  TMavaPDFImage(TMavaPDFDocument& Document);
  std::int32_t PixelWidth = 0;
  std::int32_t PixelHeight = 0;
};

// The 256 palette entries of an indexed image as the colour space's text:
// "<", six upper-case hexadecimal digits and a space per entry, ">".
std::string PdfPaletteText(const QImage& Indexed);

// The fingerprint of a picture (bits per pixel, palette, scan lines).
void PdfPictureHash(const TMavaPDFPicture& Picture, std::uint32_t Hash[4]);

// Registers the picture once (an equal one already in the document is
// reused) and, with a destination in page points, draws it there, clipped
// to Clip when one is given. Returns the image's name.
std::string PdfAddImage(TMavaPDFDocument& Document, const TMavaPDFPicture& Picture,
                        const TMavaPDFCanvas::TRect* Destination, const TMavaPDFCanvas::TRect* Clip = nullptr);
