// Fuzz target of the metafile reader: any bytes are read as a metafile; a
// picture that is accepted is played onto a small image, written back in its
// own kind, read again and written again. The written form must be readable,
// an enhanced metafile must come back record for record, and from the second
// writing on the bytes must not change.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "viewports/metafile.h"

namespace {

std::vector<std::uint8_t> Save(const TMetafile& M) {
  std::vector<std::uint8_t> bytes;
  M.SaveToStream(bytes);
  return bytes;
}

void Play(const TMetafile& M) {
  QImage image(48, 48, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  M.Draw(p, QRectF(0, 0, 48, 48));
}

}  // namespace

// Empty when the round trip holds, otherwise what went wrong.
[[maybe_unused]] static std::string MetafileRoundTripFault(std::span<const std::uint8_t> Data) {
  TMetafile first;
  try {
    first.LoadFromStream(Data);
  } catch (const EInvalidImage&) {
    return first.Empty() ? std::string() : "a refused picture left a picture behind";
  }
  try {
    Play(first);
    std::vector<std::uint8_t> once = Save(first);
    TMetafile second;
    second.LoadFromStream(once);
    if (second.Enhanced() != first.Enhanced()) return "the kind changed";
    if (first.Enhanced()) {
      if (second.Records().size() != first.Records().size()) return "the record count changed";
      for (std::size_t i = 0; i < first.Records().size(); ++i)
        if (!(second.Records()[i] == first.Records()[i])) return "record " + std::to_string(i) + " changed";
      if (second.FrameWidth() != first.FrameWidth() || second.FrameHeight() != first.FrameHeight())
        return "the frame changed";
    }
    std::vector<std::uint8_t> twice = Save(second);
    if (first.Enhanced() && twice != once) return "EMF bytes changed on the second writing";
    TMetafile third;
    third.LoadFromStream(twice);
    Play(third);
    if (Save(third) != twice) return "bytes changed on the third writing";
  } catch (const std::exception& e) {
    return std::string("a written picture failed: ") + e.what();
  }
  return {};
}

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv) {
  // Fonts and painting need a GUI application; there is no display.
  if (!QGuiApplication::instance()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(*Argc, *Argv);  // lives as long as the fuzzer
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  std::string fault = MetafileRoundTripFault(std::span<const std::uint8_t>(Data, Size));
  if (!fault.empty()) {
    std::fprintf(stderr, "metafile round trip: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
