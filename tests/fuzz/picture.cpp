// The buffer's picture record: read a picture, write it (as PNG, which keeps
// every pixel), read that again; the two pictures agree pixel for pixel.
#include <QBuffer>
#include <QImage>

#include "FuzzTarget.h"

namespace {

QImage Normalised(const QImage& I) { return I.convertToFormat(QImage::Format_ARGB32); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TMavaFileBuffer b;
  fuzz::Fill(b, Data, Size);
  QImage first;
  if (!b.LoadImage(first)) return 0;
  // Pictures of a model are small; a huge one only costs the fuzzer time.
  // Beyond 65,535 pixels a side no JPEG holds them and PNG readers refuse
  // them (libpng's limit is 1,000,000), so those are not written faithfully
  // by any format a record uses.
  if (std::int64_t(first.width()) * first.height() > 4096 * 4096 || first.width() > 65535 || first.height() > 65535)
    return 0;
  TMavaFileBuffer written;
  written.AddImage(first, "PNG");
  written.Rewind();
  QImage second;
  FUZZ_CHECK(written.LoadImage(second), "written picture unreadable");
  FUZZ_CHECK(second.size() == first.size(), "picture size differs");
  FUZZ_CHECK(Normalised(second) == Normalised(first), "picture pixels differ");
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  QImage image(6, 4, QImage::Format_RGB32);
  image.fill(Qt::white);
  image.setPixel(1, 1, qRgb(200, 30, 30));
  image.setPixel(4, 2, qRgb(10, 120, 250));
  for (const char* format : {"PNG", "BMP", "JPG"}) {
    TMavaFileBuffer b;
    b.AddImage(image, format);
    seeds.push_back(fuzz::Bytes(b));
  }
  return seeds;
}
