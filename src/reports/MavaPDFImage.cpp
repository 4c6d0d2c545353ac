/*
 * Turns a picture into a PDF image object and places it on the current page. PdfAddImage takes the
 * picture's fingerprint, asks the document for an equal bitmap, and has TMavaPDFImage::Create
 * build a new object when there is none. Create picks one of three forms, JPEG data, palette
 * indexes or plain RGB samples, and writes the attributes that tell a reader how to decode them.
 * The attributes and the bytes must agree, so each branch sets both.
 */
#include "reports/MavaPDFImage.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <cstdio>

namespace {

// The picture's JPEG file data at Quality (0: the writer's own).
QByteArray JpegData(const QImage& Image, std::int32_t Quality) {
  // Three channels whatever the source format, to match the DeviceRGB colour space that
  // SetJpegContent declares.
  QImage rgb = Image.convertToFormat(QImage::Format_RGB888);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  if (Quality > 0) writer.setQuality(Quality);
  if (!writer.write(rgb)) throw EPdfInvalidValue("TMavaPDFImage: JPEG " + writer.errorString().toStdString());
  return data;
}

void SetJpegContent(TMavaPDFImage& Image, const QByteArray& Data) {
  Image.Attributes().AddNameItem("ColorSpace", "DeviceRGB");
  // A reader decodes the bytes by the filters listed, so the JPEG filter has to take the place of
  // Flate.
  if (TMavaPDFArray* filter = Image.Filter()) {
    filter->RemoveName("FlateDecode");
    filter->Add(std::make_unique<TPdfName>("DCTDecode"));
  }
  Image.Content().WriteBytes(Data.constData(), static_cast<std::size_t>(Data.size()));
}

// An 8-bit indexed picture of Image: its own colour table when it has one,
// else the exact colours when they are at most 256.
QImage Indexed8(const QImage& Image) {
  if (Image.format() == QImage::Format_Indexed8) return Image;
  return Image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
}

}  // namespace

TMavaPDFImage::TMavaPDFImage(TMavaPDFDocument& Document)
    : TPdfXObject(&Document.Xref(), Document.CompressionMethod, Document.CodePage()) {}

std::string PdfPaletteText(const QImage& Indexed) {
  const QList<QRgb> table = Indexed.colorTable();
  std::string text = "<";
  // 256 entries of 7 characters and the two brackets: 256 * 7 + 2 = 1794. One entry, such as
  // "FF8000 " for orange, fills the 8 bytes of the buffer with its closing zero.
  text.reserve(1794);
  char entry[8];
  for (int i = 0; i < 256; ++i) {
    // Entries the picture does not have are black.
    const QRgb c = i < table.size() ? table[i] : 0;
    std::snprintf(entry, sizeof entry, "%02X%02X%02X ", qRed(c), qGreen(c), qBlue(c));
    text += entry;
  }
  text += ">";
  return text;
}

std::unique_ptr<TMavaPDFImage> TMavaPDFImage::Create(TMavaPDFDocument& Document, const TMavaPDFPicture& Picture) {
  auto image = std::make_unique<TMavaPDFImage>(Document);
  const QImage& bitmap = Picture.Bitmap;
  image->PixelWidth = Picture.Jpeg.isEmpty() ? bitmap.width() : 0;
  image->PixelHeight = Picture.Jpeg.isEmpty() ? bitmap.height() : 0;
  TMavaPDFDictionary& a = image->Attributes();
  a.AddNameItem("Type", "XObject");
  a.AddNameItem("Subtype", "Image");
  const std::int32_t quality = Document.JPEGQuality;
  if (!Picture.Jpeg.isEmpty()) {
    // A JPEG picture: saved again at the chosen quality, or its own data.
    QImage decoded;
    // Decoded even when the file data is kept as it is: this gives the size in pixels and rejects
    // data that is no JPEG.
    decoded.loadFromData(Picture.Jpeg, "JPEG");
    if (decoded.isNull()) throw EPdfInvalidValue("TMavaPDFImage: no JPEG picture");
    image->PixelWidth = decoded.width();
    image->PixelHeight = decoded.height();
    SetJpegContent(*image, quality != 0 ? JpegData(decoded, quality) : Picture.Jpeg);
  } else if (quality != 0 && Picture.BitsPerPixel == 24 && !Picture.Transparent && Picture.Alpha.isNull()) {
    // JPEG changes colours slightly, so colour-keyed pictures, whose key must match exactly, stay
    // out of this branch and go out as plain samples.
    SetJpegContent(*image, JpegData(bitmap, quality));
  } else if (Picture.BitsPerPixel == 1 || Picture.BitsPerPixel == 4 || Picture.BitsPerPixel == 8) {
    // Pictures of 1 and 4 bits are widened to one byte per pixel as well, which is why
    // BitsPerComponent is 8 for them too.
    const QImage indexed = Indexed8(bitmap);
    auto space = std::make_unique<TMavaPDFArray>(&Document.Xref());
    space->Add(std::make_unique<TPdfName>("Indexed"));
    space->Add(std::make_unique<TPdfName>("DeviceRGB"));
    space->Add(std::make_unique<TPdfNumber>(255));
    space->Add(std::make_unique<TPdfRawText>(PdfPaletteText(indexed)));
    a.AddItem("ColorSpace", std::move(space));
    for (int y = 0; y < indexed.height(); ++y)
      image->Content().WriteBytes(indexed.constScanLine(y), static_cast<std::size_t>(indexed.width()));
  } else {
    a.AddNameItem("ColorSpace", "DeviceRGB");
    const QImage rgb = bitmap.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < rgb.height(); ++y)
      image->Content().WriteBytes(rgb.constScanLine(y), static_cast<std::size_t>(rgb.width()) * 3);
    if (Picture.Transparent && Picture.BitsPerPixel == 24) {
      const std::uint32_t c = Picture.TransparentColor;
      // The key has red in its lowest byte: 0x000000FF gives r = 255, g = 0, b = 0 and the mask
      // 255 255 0 0 0 0. Equal lower and upper bounds hide that one colour and no neighbour of it.
      const std::int32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
      a.AddItem("Mask", TMavaPDFArray::OfNumbers(&Document.Xref(), {r, r, g, g, b, b}));
    }
    const QImage& alpha = Picture.Alpha;
    // Coverage of another size than the picture is left out, and the picture is then written
    // opaque.
    if (!alpha.isNull() && alpha.size() == rgb.size()) {
      // The soft mask: the reader blends the picture onto the page by it.
      const QImage grey = alpha.convertToFormat(QImage::Format_Grayscale8);
      // A soft mask is a stream, which PDF allows only as an indirect object, so it is registered
      // in the cross-reference table and the image refers to it.
      TPdfStream* mask = TPdfStream::CreateRegistered(Document.Xref(), Document.CompressionMethod, Document.CodePage());
      TMavaPDFDictionary& m = mask->Attributes();
      m.AddNameItem("Type", "XObject");
      m.AddNameItem("Subtype", "Image");
      m.AddNumberItem("Width", grey.width());
      m.AddNumberItem("Height", grey.height());
      m.AddNameItem("ColorSpace", "DeviceGray");
      m.AddNumberItem("BitsPerComponent", 8);
      for (int y = 0; y < grey.height(); ++y)
        mask->Content().WriteBytes(grey.constScanLine(y), static_cast<std::size_t>(grey.width()));
      a.AddItem("SMask", *mask);
    }
  }
  // Written last because the size of a JPEG picture is known only after decoding.
  a.AddNumberItem("Width", image->PixelWidth);
  a.AddNumberItem("Height", image->PixelHeight);
  a.AddNumberItem("BitsPerComponent", 8);
  return image;
}

void PdfPictureHash(const TMavaPDFPicture& Picture, std::uint32_t Hash[4]) {
  // Starting from the bit depth keeps pictures with equal bytes but different depths apart.
  TPdfImageHash hash(static_cast<std::uint8_t>(Picture.BitsPerPixel));
  if (!Picture.Jpeg.isEmpty()) {
    hash.Update(Picture.Jpeg.constData(), static_cast<std::size_t>(Picture.Jpeg.size()));
  } else {
    const QImage& b = Picture.Bitmap;
    const QList<QRgb> table = b.colorTable();
    if (!table.isEmpty()) hash.Update(table.constData(), static_cast<std::size_t>(table.size()) * sizeof(QRgb));
    for (int y = 0; y < b.height(); ++y) hash.Update(b.constScanLine(y), static_cast<std::size_t>(b.bytesPerLine()));
    // A colour key changes the image, so it is part of what makes two equal.
    if (Picture.Transparent) hash.Update(&Picture.TransparentColor, sizeof Picture.TransparentColor);
    const QImage& a = Picture.Alpha;
    // The samples only: a grey line's padding holds no pixel.
    const QImage grey = a.isNull() ? a : a.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) hash.Update(grey.constScanLine(y), static_cast<std::size_t>(grey.width()));
  }
  std::copy(hash.Words, hash.Words + 4, Hash);
}

std::string PdfAddImage(TMavaPDFDocument& Document, const TMavaPDFPicture& Picture,
                        const TMavaPDFCanvas::TRect* Destination, const TMavaPDFCanvas::TRect* Clip) {
  std::uint32_t hash[4];
  PdfPictureHash(Picture, hash);
  std::int32_t width = Picture.Bitmap.width(), height = Picture.Bitmap.height();
  std::string name;
  // Bitmaps are looked up by fingerprint and size; for JPEG data Picture.Bitmap need not hold
  // anything, so its width and height say nothing.
  if (Picture.Jpeg.isEmpty()) name = Document.FindImage(hash, width, height);
  if (name.empty()) {
    std::unique_ptr<TMavaPDFImage> image = TMavaPDFImage::Create(Document, Picture);
    // The new object must carry its hash before it is registered, for later lookups to compare
    // with.
    std::copy(hash, hash + 4, image->Hash);
    // The count is taken before the image is added, so the first object of a document becomes
    // PDFIMG0.
    name = "PDFIMG" + std::to_string(Document.XObjectCount());
    Document.AddXObject(name, std::move(image));
  }
  // Without a destination the image is just registered, and the caller places it by the returned
  // name, as DrawBitmap does for turned pictures.
  if (Destination) {
    TMavaPDFCanvas& canvas = Document.Canvas();
    const TMavaPDFCanvas::TRect& d = *Destination;
    if (Clip)
      canvas.DrawImageClipped(d.Left, d.Top, d.Right, d.Bottom, Clip->Left, Clip->Top, Clip->Right, Clip->Bottom, name);
    else
      canvas.DrawImage(d.Left, d.Top, d.Right, d.Bottom, name);
  }
  return name;
}
