// A picture file taken as a background image: the first input byte picks
// the kind the file's extension names (JPEG, bitmap, PNG), the rest is the
// file. What is taken is written as the reference-image record and read
// again: the picture bytes and their kind come back unchanged, and the kind
// is the kind of the bytes (a record's kind must match its bytes).
#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include "FuzzTarget.h"
#include "foundation/MavaVersionUnit.h"
#include "model/MavaEdit.h"
#include "model/MavaReferenceImage.h"
#include "model/TavrenUnit.h"

namespace {

constexpr std::uint8_t Kinds[] = {0, 2, 3};

std::uint8_t KindOfBytes(const std::vector<std::uint8_t>& Bytes) {
  QByteArray Data = QByteArray::fromRawData(reinterpret_cast<const char*>(Bytes.data()), (qsizetype)Bytes.size());
  QBuffer Device(&Data);
  Device.open(QIODevice::ReadOnly);
  const QByteArray Format = QImageReader::imageFormat(&Device).toLower();
  if (Format == "png") return 3;
  if (Format == "bmp") return 2;
  if (Format == "jpeg" || Format == "jpg") return 0;
  return 255;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  const std::uint8_t Kind = Kinds[Data[0] % 3];
  TMavaReferenceImage First(nullptr);
  if (!TakePictureFileBytes(First, std::vector<std::uint8_t>(Data + 1, Data + Size), Kind)) {
    FUZZ_CHECK(!First.HasPicture(), "a refused picture was kept");
    return 0;
  }
  FUZZ_CHECK(First.HasPicture(), "a taken picture is empty");
  FUZZ_CHECK(KindOfBytes(First.PictureBytes) == First.FormatOfPicture(), "picture kind differs from its bytes");
  TMavaFileBuffer B;
  B.Version = TTavren::CurrentFileVersion;
  B.ShowReadError = false;
  First.SaveToStream(B);
  B.Rewind();
  TMavaReferenceImage Second(nullptr);
  Second.LoadFromStream(B);
  FUZZ_CHECK(!B.ReadError, "written record unreadable");
  FUZZ_CHECK(Second.PictureBytes == First.PictureBytes, "picture bytes differ");
  FUZZ_CHECK(Second.FormatOfPicture() == First.FormatOfPicture(), "picture kind differs");
  FUZZ_CHECK(Second.PictureWidth == First.PictureWidth && Second.PictureHeight == First.PictureHeight,
             "picture size differs");
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> Seeds;
  QImage Picture(6, 4, QImage::Format_RGB32);
  Picture.fill(qRgb(200, 30, 30));
  Picture.setPixel(1, 1, qRgb(10, 120, 250));
  // Each picture kind under its own extension and under another's, and a
  // format of none of the three (stored anew).
  const std::pair<const char*, std::uint8_t> Files[] = {{"PNG", 2}, {"BMP", 2}, {"JPG", 0},
                                                        {"PNG", 0}, {"PPM", 3}, {"XPM", 0}};
  for (const auto& [Format, Extension] : Files) {
    QByteArray Data;
    QBuffer Out(&Data);
    Out.open(QIODevice::WriteOnly);
    if (!Picture.save(&Out, Format)) continue;
    Seeds.push_back(std::string(1, (char)(Extension == 0 ? 0 : Extension == 2 ? 1 : 2)) + Data.toStdString());
  }
  return Seeds;
}
