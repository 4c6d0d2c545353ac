/*
 * Keeps a picture as the encoded bytes it came in and decodes only to check them or to hand out an
 * image. Loading and saving therefore copy bytes, while SetImage is the one path that encodes.
 */
#include "model/MavaStoredPicture.h"

#include <QBuffer>
#include <QImage>

void TMavaStoredPicture::SaveToBytes(std::vector<std::uint8_t>& Bytes) const {
  Bytes.insert(Bytes.end(), FBytes.begin(), FBytes.end());
}

bool TMavaStoredPicture::LoadFromBytes(const std::uint8_t* Data, std::size_t Size) {
  // ToImage passes the size to Qt as an int, so larger data is refused; any failure here leaves
  // the earlier picture in place.
  if (Size > static_cast<std::size_t>(INT32_MAX)) return false;
  const QImage image = ReadPictureBytes(Data, Size);
  if (image.isNull()) return false;
  FBytes.assign(Data, Data + Size);
  FWidth = image.width();
  FHeight = image.height();
  return true;
}

void TMavaStoredPicture::Clear() {
  FBytes.clear();
  FWidth = 0;
  FHeight = 0;
}

void TMavaStoredPicture::SetImage(const QImage& Image) {
  Clear();
  if (Image.isNull()) return;
  QByteArray data;
  QBuffer device(&data);
  device.open(QIODevice::WriteOnly);
  // When encoding fails the picture stays empty, since Clear has already run.
  if (!Image.convertToFormat(QImage::Format_RGB32).save(&device, "JPG")) return;
  FBytes.assign(data.begin(), data.end());
  FWidth = Image.width();
  FHeight = Image.height();
}

QImage TMavaStoredPicture::ToImage() const {
  QImage image;
  if (!FBytes.empty()) image.loadFromData(FBytes.data(), static_cast<int>(FBytes.size()));
  return image;
}
