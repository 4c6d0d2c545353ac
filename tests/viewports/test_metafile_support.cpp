/*
 * Supplies the pictures and helpers that the metafile tests share. One scene function draws either
 * straight onto a white image or through a recording canvas, so both results come from the same
 * calls and can be compared pixel by pixel. A second picture is put together from EMF records by
 * hand and loaded through the stream reader, which covers records without going through the
 * recorder. The remaining helpers play a metafile onto a white page, measure how far two images
 * differ, read files and prepare temporary folders.
 */
#include "test_metafile_support.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <gtest/gtest.h>
#include "support/OffscreenGuiApplication.h"

namespace {

// The initialiser is run for its effect during static initialisation; the value itself is not
// read.
[[maybe_unused]] const bool Registered = UseOffscreenGuiApplication();

QImage Checker() {
  QImage image(8, 8, QImage::Format_RGB32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) image.setPixel(x, y, (x + y) % 2 ? qRgb(200, 30, 30) : qRgb(30, 30, 200));
  return image;
}

QImage White() {
  QImage image(SampleWidth, SampleHeight, QImage::Format_RGB32);
  // A new QImage has undefined contents, so without the fill two renderings could differ where
  // nothing was drawn.
  image.fill(Qt::white);
  return image;
}

}  // namespace

// The reader tests count these shapes and compare the texts, and the stored sample files hold a
// recording of the scene. A change here means adapting those expectations and writing the samples
// again.
void DrawSampleScene(QPainter& P) {
  P.setPen(QPen(QColor(0, 0, 0), 1));
  P.drawLine(10, 10, 150, 10);
  P.setPen(QPen(QColor(0, 128, 0), 3));
  P.drawLine(10, 20, 150, 40);
  P.setPen(QPen(QColor(0, 0, 160), 1, Qt::DashLine));
  P.drawLine(10, 50, 150, 50);
  P.setPen(QPen(QColor(120, 0, 120), 2));
  const QPoint zigzag[] = {{170, 10}, {190, 40}, {210, 10}, {230, 40}, {250, 10}};
  P.drawPolyline(zigzag, 5);
  P.setPen(QPen(Qt::black, 1));
  P.setBrush(QColor(250, 200, 0));
  const QPoint triangle[] = {{260, 60}, {310, 60}, {285, 100}};
  P.drawPolygon(triangle, 3);
  P.setBrush(QColor(0, 160, 200));
  P.drawRect(10, 60, 60, 30);
  P.setBrush(Qt::NoBrush);
  P.drawRect(80, 60, 60, 30);
  P.setBrush(QColor(220, 80, 80));
  P.drawEllipse(QRect(150, 60, 80, 40));

  QFont sans("Liberation Sans");
  // Sizes in pixels keep the text height independent of the resolution a paint device reports;
  // point sizes would be converted through it.
  sans.setPixelSize(16);
  P.setFont(sans);
  P.setPen(QColor(0, 0, 0));
  P.drawText(QPointF(10, 125), "Hydrostatics 1.025");
  QFont serif("Liberation Serif");
  serif.setPixelSize(20);
  serif.setBold(true);
  P.setFont(serif);
  P.setPen(QColor(160, 0, 0));
  P.drawText(QPointF(10, 155), "Body plan");
  QFont mono("Liberation Mono");
  mono.setPixelSize(14);
  P.setFont(mono);
  P.setPen(QColor(0, 0, 120));
  P.save();
  P.translate(200, 200);
  P.rotate(-30);
  P.drawText(QPointF(0, 0), "GZ curve");
  P.restore();

  P.drawImage(QRect(250, 130, 48, 48), Checker());

  P.save();
  // The rectangle below is larger than this clip on all sides, so a lost clip shows up as a much
  // larger green area.
  P.setClipRect(QRect(20, 170, 60, 40));
  P.setPen(Qt::NoPen);
  P.setBrush(QColor(0, 120, 0));
  P.drawRect(0, 160, 160, 80);
  P.restore();
}

QImage RenderDirect() {
  QImage image = White();
  QPainter p(&image);
  DrawSampleScene(p);
  return image;
}

std::unique_ptr<TMetafile> RecordSample() {
  auto m = std::make_unique<TMetafile>();
  m->SetWidth(SampleWidth);
  m->SetHeight(SampleHeight);
  {
    TMetafileCanvas canvas(*m);
    QPainter p(&canvas);
    DrawSampleScene(p);
  }
  return m;
}

QImage RenderMetafile(const TMetafile& M) {
  QImage image = White();
  QPainter p(&image);
  M.Draw(p, QRectF(0, 0, SampleWidth, SampleHeight));
  return image;
}

// A pixel counts once when at least one colour channel differs by more than Threshold; a
// difference equal to it passes. Images of different size count as wholly different. For example,
// 50 such pixels in a 100 x 100 image give 0.005.
double DifferingShare(const QImage& A, const QImage& B, int Threshold) {
  if (A.size() != B.size()) return 1.0;
  QImage a = A.convertToFormat(QImage::Format_RGB32), b = B.convertToFormat(QImage::Format_RGB32);
  long differing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) > Threshold || std::abs(qGreen(p) - qGreen(q)) > Threshold ||
          std::abs(qBlue(p) - qBlue(q)) > Threshold)
        ++differing;
    }
  return double(differing) / (a.width() * a.height());
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& FileName) {
  QFile f(QString::fromStdString(FileName));
  // A file that cannot be opened gives the same empty result as an empty file, so callers have to
  // check for it.
  if (!f.open(QIODevice::ReadOnly)) return {};
  QByteArray data = f.readAll();
  return std::vector<std::uint8_t>(data.begin(), data.end());
}

std::string TestFolder(const std::string& Name) {
  QString path = QDir::tempPath() + "/orlavo_metafile_" + QString::number(QCoreApplication::applicationPid()) + "_" +
                 QString::fromStdString(Name);
  // Starts from an empty folder, so a second call with the same name in one process deletes the
  // first call's files. The process id in the path keeps parallel test runs apart.
  QDir(path).removeRecursively();
  QDir().mkpath(path);
  return path.toStdString();
}

TMetafile FromRecords(std::int32_t W, std::int32_t H, std::vector<TEmfRecord> Body) {
  TEmfHeader h;
  // The frame is in hundredths of a millimetre, 2540 to the inch, taken at 96 pixels per inch: a
  // width of 96 gives 2540.
  h.Frame = TEmfRectL{0, 0, MulDiv(W, 2540, 96), MulDiv(H, 2540, 96)};
  h.HasMicrometers = true;
  h.Micrometers = TEmfSizeL{508000, 285750};
  std::vector<TEmfRecord> records{EncodeHeader(h)};
  records.insert(records.end(), Body.begin(), Body.end());
  records.push_back(EncodeEof());
  TMetafile m;
  m.LoadFromStream(SerializeEmf(records));
  return m;
}

TMetafile ForeignSample() {
  std::vector<TEmfRecord> b;
  // Objects are created under indices 1 and 2 and selected by those numbers, so creation has to
  // come first. Colours are stored as blue, green, red from the high byte down: 0x804000 has blue
  // 0x80, green 0x40 and no red.
  b.push_back(EncodeExtCreatePen(TEmfExtCreatePen{1, PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 3, BS_SOLID, 0x804000, 0, {6, 3}}));
  b.push_back(EncodeValue(EMR_SELECTOBJECT, 1));
  b.push_back(EncodeCreateBrush(TEmfCreateBrush{2, BS_HATCHED, 0x008000, HS_CROSS}));
  b.push_back(EncodeValue(EMR_SELECTOBJECT, 2));
  b.push_back(EncodeArc(EMR_ARC, TEmfArc{TEmfRectL{10, 10, 90, 70}, TEmfPointL{90, 40}, TEmfPointL{10, 40}}));
  b.push_back(EncodeArc(EMR_CHORD, TEmfArc{TEmfRectL{100, 10, 180, 70}, TEmfPointL{180, 20}, TEmfPointL{100, 60}}));
  // Applies to the pie and the later ARCTO; the arc and chord above are drawn before it.
  b.push_back(EncodeValue(EMR_SETARCDIRECTION, AD_CLOCKWISE));
  b.push_back(EncodeArc(EMR_PIE, TEmfArc{TEmfRectL{190, 10, 250, 70}, TEmfPointL{250, 40}, TEmfPointL{220, 10}}));
  // The 20-unit gap between the two rectangles cuts through the path filled below.
  b.push_back(EncodeClipRegion(TEmfClipRegion{RGN_COPY, {TEmfRectL{0, 80, 120, 140}, TEmfRectL{140, 80, 260, 140}}}));
  b.push_back(TEmfRecord{EMR_BEGINPATH, {}});
  b.push_back(EncodePoint(EMR_MOVETOEX, TEmfPointL{20, 130}));
  const TEmfPointL curve[] = {{60, 70}, {140, 190}, {240, 90}};
  b.push_back(EncodePoly(EMR_POLYBEZIERTO16, curve));
  b.push_back(EncodeArc(EMR_ARCTO, TEmfArc{TEmfRectL{200, 100, 260, 150}, TEmfPointL{260, 125}, TEmfPointL{200, 125}}));
  b.push_back(TEmfRecord{EMR_CLOSEFIGURE, {}});
  b.push_back(TEmfRecord{EMR_ENDPATH, {}});
  b.push_back(EncodeRect(EMR_STROKEANDFILLPATH, TEmfRectL{20, 70, 260, 190}));
  b.push_back(EncodeClipRegion(TEmfClipRegion{RGN_COPY, {}}));
  b.push_back(TEmfRecord{EMR_BEGINPATH, {}});
  // Inside the path bracket the ellipse is not painted but becomes the clip. The rectangle that
  // follows starts at y = 170, so only the part of the ellipse from 170 to 200 is filled.
  b.push_back(EncodeRect(EMR_ELLIPSE, TEmfRectL{20, 150, 120, 200}));
  b.push_back(TEmfRecord{EMR_ENDPATH, {}});
  b.push_back(EncodeValue(EMR_SELECTCLIPPATH, RGN_COPY));
  b.push_back(EncodeValue(EMR_SELECTOBJECT, BLACK_BRUSH));
  b.push_back(EncodeRect(EMR_RECTANGLE, TEmfRectL{0, 170, 200, 240}));
  // Stock objects need no create record. Selecting one first takes the created pen, and then the
  // brush, out of use before it is deleted.
  b.push_back(EncodeValue(EMR_SELECTOBJECT, WHITE_PEN));
  b.push_back(EncodeValue(EMR_DELETEOBJECT, 1));
  b.push_back(EncodeValue(EMR_SELECTOBJECT, GRAY_BRUSH));
  b.push_back(EncodeValue(EMR_DELETEOBJECT, 2));
  return FromRecords(SampleWidth, SampleHeight, b);
}
