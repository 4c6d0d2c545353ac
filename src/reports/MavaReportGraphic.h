#pragma once
// The pictures a report carries: bitmaps, JPEG and PNG pictures and vector
// pictures (metafiles). Each kind knows its own stream form (a BMP file, the
// JPEG or PNG file bytes, the EMF data) and reads itself back from it; the
// report writer stores that form in the report's picture list.
#include <QImage>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "drawing/MavaBitmapTools.h"
#include "drawing/MavaMetafile.h"

enum class TReportGraphicKind { Bitmap, JPEG, PNG, Metafile };

class TReportGraphic : public TMavaGraphic {
public:
  virtual TReportGraphicKind Kind() const = 0;
  // A new graphic of the same kind holding a copy of the picture.
  virtual std::unique_ptr<TReportGraphic> Clone() const = 0;
  // Draws the picture stretched into Rect.
  virtual void Draw(QPainter& Painter, const QRect& Rect) const = 0;
  bool IsRaster() const { return Kind() != TReportGraphicKind::Metafile; }
};

// A bitmap; its stream form is a BMP file.
class TBitmapGraphic final : public TReportGraphic {
public:
  TBitmapGraphic() = default;
  explicit TBitmapGraphic(QImage Image) { Bitmap.Image = std::move(Image); }
  TMavaBitmap Bitmap;
  TReportGraphicKind Kind() const override { return TReportGraphicKind::Bitmap; }
  int Width() const override { return Bitmap.Width(); }
  int Height() const override { return Bitmap.Height(); }
  void SaveToBytes(std::vector<std::uint8_t>& Bytes) const override;
  bool LoadFromBytes(const std::uint8_t* Data, std::size_t Size) override;
  std::unique_ptr<TReportGraphic> Clone() const override;
  void Draw(QPainter& Painter, const QRect& Rect) const override;
};

// A JPEG or PNG picture: the decoded image and, when it came from a file, the
// file's own bytes, which are what it writes (no second, lossier encoding).
class TCompressedRasterGraphic : public TReportGraphic {
public:
  int Width() const override { return FImage.width(); }
  int Height() const override { return FImage.height(); }
  const QImage& Image() const { return FImage; }
  // Takes a decoded picture; the stream form is encoded from it when needed.
  void SetImage(QImage Image);
  // The file bytes (encoded from the image when none were read).
  void SaveToBytes(std::vector<std::uint8_t>& Bytes) const override;
  bool LoadFromBytes(const std::uint8_t* Data, std::size_t Size) override;
  void Draw(QPainter& Painter, const QRect& Rect) const override;
  // Turns the picture (the stored file bytes are dropped).
  void Rotate(float Angle);
  // Takes pixels that show the same picture in another pixel format (the
  // same colours): the stored file bytes stay what is written.
  void ConvertPixels(QImage Image) { FImage = std::move(Image); }

protected:
  virtual const char* Format() const = 0;
  QImage FImage;
  std::vector<std::uint8_t> FBytes;
};

class TJPEGGraphic final : public TCompressedRasterGraphic {
public:
  TJPEGGraphic() = default;
  explicit TJPEGGraphic(QImage Image) { SetImage(std::move(Image)); }
  TReportGraphicKind Kind() const override { return TReportGraphicKind::JPEG; }
  std::unique_ptr<TReportGraphic> Clone() const override { return std::make_unique<TJPEGGraphic>(*this); }

protected:
  const char* Format() const override { return "JPG"; }
};

class TPNGGraphic final : public TCompressedRasterGraphic {
public:
  TPNGGraphic() = default;
  explicit TPNGGraphic(QImage Image) { SetImage(std::move(Image)); }
  TReportGraphicKind Kind() const override { return TReportGraphicKind::PNG; }
  std::unique_ptr<TReportGraphic> Clone() const override { return std::make_unique<TPNGGraphic>(*this); }

protected:
  const char* Format() const override { return "PNG"; }
};

// A vector picture; its stream form is EMF data.
class TMetafileGraphic final : public TReportGraphic {
public:
  TMetafileGraphic() = default;
  explicit TMetafileGraphic(TMetafile&& AMetafile) : Metafile(std::move(AMetafile)) {}
  TMetafile Metafile;
  TReportGraphicKind Kind() const override { return TReportGraphicKind::Metafile; }
  int Width() const override { return Metafile.Width(); }
  int Height() const override { return Metafile.Height(); }
  void SaveToBytes(std::vector<std::uint8_t>& Bytes) const override;
  bool LoadFromBytes(const std::uint8_t* Data, std::size_t Size) override;
  std::unique_ptr<TReportGraphic> Clone() const override;
  void Draw(QPainter& Painter, const QRect& Rect) const override;
};
