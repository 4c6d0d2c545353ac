/*
 * Turns report pictures into bytes and back, and paints them into a rectangle. Raster pictures are
 * decoded by ReadPictureBytes and encoded by Qt, while metafiles go both ways through TMetafile. A
 * compressed picture holds two states that must agree: the decoded image, which is drawn, and the
 * source bytes, which saving prefers. A change to how the picture looks has to empty the bytes, or
 * saving would write the old picture.
 */
#include "reports/MavaReportGraphic.h"

#include <QBuffer>
#include <QPainter>
#include <QTransform>
#include <span>

namespace {

// Qt writes into a temporary array, so a null image or a failed save leaves Bytes as they were; a
// good result is appended to what they already hold.
bool Encode(const QImage& Image, const char* Format, std::vector<std::uint8_t>& Bytes) {
  if (Image.isNull()) return false;
  QByteArray data;
  QBuffer device(&data);
  device.open(QIODevice::WriteOnly);
  // JPEG holds no transparency: opaque pixels are what it can keep.
  const QImage source = std::string_view(Format) == "JPG" ? Image.convertToFormat(QImage::Format_RGB32) : Image;
  if (!source.save(&device, Format)) return false;
  Bytes.insert(Bytes.end(), data.begin(), data.end());
  return true;
}

}  // namespace

// --- bitmap ----------------------------------------------------------------------

void TBitmapGraphic::SaveToBytes(std::vector<std::uint8_t>& Bytes) const { Encode(Bitmap.Image, "BMP", Bytes); }

bool TBitmapGraphic::LoadFromBytes(const std::uint8_t* Data, std::size_t Size) {
  QImage image = ReadPictureBytes(Data, Size);
  if (image.isNull()) return false;
  // A loaded bitmap ends in one of two pixel formats, whatever the source had.
  Bitmap.Image = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32)
                                         : image.convertToFormat(QImage::Format_BGR888);
  return true;
}

std::unique_ptr<TReportGraphic> TBitmapGraphic::Clone() const { return std::make_unique<TBitmapGraphic>(*this); }

void TBitmapGraphic::Draw(QPainter& Painter, const QRect& Rect) const {
  TMavaBitmapTools::StretchDrawBitmap(Painter, Rect, Bitmap);
}

// --- JPEG and PNG ----------------------------------------------------------------

void TCompressedRasterGraphic::SetImage(QImage Image) {
  FImage = std::move(Image);
  FBytes.clear();
}

void TCompressedRasterGraphic::SaveToBytes(std::vector<std::uint8_t>& Bytes) const {
  if (!FBytes.empty())
    Bytes.insert(Bytes.end(), FBytes.begin(), FBytes.end());
  else
    Encode(FImage, Format(), Bytes);
}

bool TCompressedRasterGraphic::LoadFromBytes(const std::uint8_t* Data, std::size_t Size) {
  QImage image = ReadPictureBytes(Data, Size);
  if (image.isNull()) return false;
  FImage = std::move(image);
  FBytes.assign(Data, Data + Size);
  return true;
}

void TCompressedRasterGraphic::Draw(QPainter& Painter, const QRect& Rect) const {
  // The restore below gives the caller's painter its own smoothing setting back.
  Painter.save();
  Painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  Painter.drawImage(Rect, FImage);
  Painter.restore();
}

void TCompressedRasterGraphic::Rotate(float Angle) {
  // The image takes the bounds of the turned picture, so Width and Height can change: 200 by 100
  // turned by 90 degrees becomes 100 by 200.
  FImage = FImage.transformed(QTransform().rotate(Angle));
  FBytes.clear();
}

// --- metafile --------------------------------------------------------------------

void TMetafileGraphic::SaveToBytes(std::vector<std::uint8_t>& Bytes) const { Metafile.SaveToStream(Bytes); }

bool TMetafileGraphic::LoadFromBytes(const std::uint8_t* Data, std::size_t Size) {
  try {
    // Reading into a local object keeps the present metafile when LoadFromStream throws.
    TMetafile m;
    m.LoadFromStream(std::span<const std::uint8_t>(Data, Size));
    Metafile = std::move(m);
    return !Metafile.Empty();
  } catch (const std::exception&) {
    return false;
  }
}

std::unique_ptr<TReportGraphic> TMetafileGraphic::Clone() const {
  auto copy = std::make_unique<TMetafileGraphic>();
  copy->Metafile.Assign(&Metafile);
  return copy;
}

void TMetafileGraphic::Draw(QPainter& Painter, const QRect& Rect) const { Metafile.Draw(Painter, QRectF(Rect)); }
