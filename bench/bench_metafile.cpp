// Report pages are metafiles of a few thousand records; viewers play them
// onto screen-sized images while the user pages through a report.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "drawing/MavaMetafile.h"

namespace {

// The static initialiser runs once per process, so each page can call this before it draws text,
// which needs a QGuiApplication.
void EnsureApplication() {
  static QGuiApplication* app = [] {
    // Must precede the constructor, which picks the platform; a value already set by the user is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because Qt keeps referring to argc and argv for as long as the application lives.
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    return new QGuiApplication(argc, argv);  // lives as long as the process
  }();
  (void)app;
}

// An A4 page at 96 dpi of a hydrostatics table: about 5000 records of
// grid lines, cell fills and numbers.
std::unique_ptr<TMetafile> ReportPage() {
  EnsureApplication();
  auto m = std::make_unique<TMetafile>();
  m->SetWidth(794);
  m->SetHeight(1123);
  // Locals are destroyed in reverse order, so the painter ends before the canvas it paints on
  // goes.
  TMetafileCanvas canvas(*m);
  QPainter p(&canvas);
  QFont font("Liberation Sans");
  font.setPixelSize(11);
  p.setFont(font);
  for (int row = 0; row < 60; ++row) {
    // The last row starts at 60 + 59 * 17 = 1063 and ends at 1080, inside the page height of 1123.
    int y = 60 + row * 17;
    p.setPen(Qt::NoPen);
    p.setBrush(row % 2 ? QColor(240, 240, 240) : QColor(255, 255, 255));
    p.drawRect(40, y, 714, 17);
    p.setPen(QPen(QColor(160, 160, 160), 1));
    p.drawLine(40, y, 754, y);
    for (int col = 0; col < 10; ++col) {
      p.setPen(col % 3 ? QColor(0, 0, 0) : QColor(0, 0, 128));
      p.drawText(QPointF(46 + col * 71, y + 13), QString::number(row * 0.125 + col * 1.5, 'f', 3));
      // The text pen may be black or blue, so grey is set again for the grid line.
      p.setPen(QPen(QColor(160, 160, 160), 1));
      p.drawLine(40 + col * 71, y, 40 + col * 71, y + 17);
    }
  }
  return m;
}

void BM_MetafileRecordReportPage(benchmark::State& State) {
  for (auto _ : State) benchmark::DoNotOptimize(ReportPage());
}
BENCHMARK(BM_MetafileRecordReportPage)->Unit(benchmark::kMillisecond);

void BM_MetafilePlayReportPage(benchmark::State& State) {
  // Recorded outside the loop, so only clearing the image and playing the records are timed.
  std::unique_ptr<TMetafile> page = ReportPage();
  State.counters["records"] = static_cast<double>(page->Records().size());
  QImage image(794, 1123, QImage::Format_RGB32);
  for (auto _ : State) {
    image.fill(Qt::white);
    // The painter ends with each turn, so the next fill meets an image nobody is painting on.
    QPainter p(&image);
    page->Draw(p, QRectF(0, 0, 794, 1123));
  }
}
BENCHMARK(BM_MetafilePlayReportPage)->Unit(benchmark::kMillisecond);

void BM_MetafileLoadReportPage(benchmark::State& State) {
  std::unique_ptr<TMetafile> page = ReportPage();
  std::vector<std::uint8_t> bytes;
  page->SaveToStream(bytes);
  State.SetBytesProcessed(0);
  for (auto _ : State) {
    // A new metafile each turn keeps records from piling up across loads.
    TMetafile m;
    m.LoadFromStream(bytes);
    benchmark::DoNotOptimize(m.Records().size());
  }
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * bytes.size()));
}
BENCHMARK(BM_MetafileLoadReportPage)->Unit(benchmark::kMicrosecond);

}  // namespace
