// The metafile reader: any bytes are read as a metafile (an enhanced one or
// a placeable Windows one); a picture that is accepted is played onto a
// small image, written back in its own kind, read again and written again.
// The written form must be readable, an enhanced metafile must come back
// record for record, and from the second writing on the bytes must not
// change (a Windows metafile settles after one translation).
#include <cstdlib>
#include <span>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "FuzzTarget.h"
#include "drawing/MavaMetafile.h"
#include "drawing/MavaMetafileRecords.h"

namespace {

// Text playback needs the font database of a GUI application. One made here
// is deleted at exit, before Qt's own globals go, so that the font database
// is released (the leak checker would report it otherwise).
QGuiApplication* OwnApplication = nullptr;

void EnsureGuiApplication() {
  if (QGuiApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "fuzz_metafile";
  static char* argv[] = {name, nullptr};
  OwnApplication = new QGuiApplication(argc, argv);
  std::atexit([] {
    delete OwnApplication;
    OwnApplication = nullptr;
  });
}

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

// Empty when the round trip holds, otherwise what went wrong. The tests run
// it over mutated samples as well.
[[maybe_unused]] static std::string MetafileRoundTripFault(std::span<const std::uint8_t> Data) {
  EnsureGuiApplication();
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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string fault = MetafileRoundTripFault(std::span<const std::uint8_t>(Data, Size));
  FUZZ_CHECK(fault.empty(), fault.c_str());
  // Qt trims its font cache from timer events; without them the cache of
  // every font size and weight that inputs ask for would only grow.
  QCoreApplication::processEvents();
  return 0;
}

// Qt keeps the fontconfig patterns of fallback fonts in its per-thread font
// cache, which is never torn down for the main thread; those blocks are
// still held at exit and are no finding of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

std::vector<std::string> FuzzSeeds() {
  EnsureGuiApplication();
  // A small picture with a line, a polygon, a rectangle, an ellipse, text,
  // an image and a clip, as EMF and as placeable WMF; and records of other
  // programs' pictures (arcs, a pie, a path bracket, a clip path).
  TMetafile m;
  m.SetWidth(64);
  m.SetHeight(48);
  {
    TMetafileCanvas canvas(m, nullptr, "Orlavo", "seed");
    QPainter p(&canvas);
    p.setPen(QPen(QColor(0, 0, 160), 2, Qt::DashLine));
    p.drawLine(2, 2, 60, 10);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(250, 200, 0));
    const QPoint triangle[] = {{40, 20}, {60, 20}, {50, 40}};
    p.drawPolygon(triangle, 3);
    p.drawRect(2, 14, 20, 10);
    p.setBrush(QBrush(QColor(0, 120, 0), Qt::CrossPattern));
    p.drawEllipse(QRect(24, 14, 14, 10));
    QFont f("Liberation Sans");
    f.setPixelSize(9);
    p.setFont(f);
    p.drawText(QPointF(2, 36), "GZ 0.5");
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(qRgba(200, 0, 0, 128));
    p.drawImage(QRect(44, 40, 12, 6), image);
    p.setClipRect(QRect(0, 38, 30, 10));
    p.fillRect(QRect(0, 36, 40, 12), QColor(100, 100, 255));
  }
  std::vector<std::string> seeds;
  auto add = [&](const TMetafile& Picture, bool Enhanced) {
    TMetafile copy;
    copy.Assign(&Picture);
    copy.SetEnhanced(Enhanced);
    std::vector<std::uint8_t> bytes = Save(copy);
    seeds.emplace_back(bytes.begin(), bytes.end());
  };
  add(m, true);
  add(m, false);

  std::vector<TEmfRecord> r;
  TEmfHeader h;
  h.Frame = TEmfRectL{0, 0, 1693, 1270};
  r.push_back(EncodeHeader(h));
  r.push_back(EncodeExtCreatePen(TEmfExtCreatePen{1, PS_GEOMETRIC | PS_USERSTYLE, 2, BS_SOLID, 0x800000, 0, {4, 2}}));
  r.push_back(EncodeValue(EMR_SELECTOBJECT, 1));
  r.push_back(EncodeArc(EMR_ARC, TEmfArc{TEmfRectL{2, 2, 30, 20}, TEmfPointL{30, 10}, TEmfPointL{2, 10}}));
  r.push_back(EncodeValue(EMR_SETARCDIRECTION, AD_CLOCKWISE));
  r.push_back(EncodeArc(EMR_PIE, TEmfArc{TEmfRectL{32, 2, 60, 30}, TEmfPointL{60, 16}, TEmfPointL{46, 2}}));
  r.push_back(TEmfRecord{EMR_BEGINPATH, {}});
  r.push_back(EncodePoint(EMR_MOVETOEX, TEmfPointL{4, 44}));
  const TEmfPointL curve[] = {{14, 24}, {40, 60}, {60, 34}};
  r.push_back(EncodePoly(EMR_POLYBEZIERTO16, curve));
  r.push_back(TEmfRecord{EMR_CLOSEFIGURE, {}});
  r.push_back(TEmfRecord{EMR_ENDPATH, {}});
  r.push_back(EncodeRect(EMR_STROKEANDFILLPATH, TEmfRectL{4, 24, 60, 60}));
  r.push_back(TEmfRecord{EMR_BEGINPATH, {}});
  r.push_back(EncodeRect(EMR_ELLIPSE, TEmfRectL{4, 30, 40, 46}));
  r.push_back(TEmfRecord{EMR_ENDPATH, {}});
  r.push_back(EncodeValue(EMR_SELECTCLIPPATH, RGN_COPY));
  r.push_back(EncodeRect(EMR_RECTANGLE, TEmfRectL{0, 30, 64, 48}));
  r.push_back(EncodeEof());
  TMetafile foreign;
  std::vector<std::uint8_t> bytes = SerializeEmf(r);
  foreign.LoadFromStream(bytes);
  add(foreign, true);
  add(foreign, false);
  return seeds;
}
