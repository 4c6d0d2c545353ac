// Paging through a 100-page report in the report viewer at 100 % and 200 %
// zoom (96 pixels per inch): the first showing of each page (the page's
// metafile read from the page store and played into a picture), and a page
// change from the cache of pictures (a page seen before: copied into the
// page area of 1000 x 900 pixels). Goal for a page change from the cache:
// under 16 ms.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <memory>

#include "BenchGuiApplication.h"
#include "drawing/MavaMetafile.h"
#include "reports/MavaHTMLStyle.h"
#include "reports/MavaHTMLViewer.h"
#include "reports/MavaReportViewerLogic.h"
#include "reports/MavaReportWriter.h"

namespace {

// 100 pages, each a heading and a table of 60 rows by 6 numbers.
TMavaHTMLViewer& HundredPageReport() {
  static std::unique_ptr<TMavaHTMLViewer> viewer = [] {
    EnsureBenchGuiApplication();
    TReportLines lines;
    for (int page = 1; page <= 100; ++page) {
      lines.Add(HTMLHeader("Loading condition " + std::to_string(page), 2));
      TReportRows head, body, foot;
      AddReportLine(AddTableRow({"Item", "Weight", "LCG", "TCG", "VCG", "FSM"}, {}, {}), head);
      for (int r = 0; r < 60; ++r) {
        std::vector<std::string> cells;
        for (int c = 0; c < 6; ++c) {
          char buffer[32];
          std::snprintf(buffer, sizeof buffer, "%.3f", page * 0.5 + r * 1.25 + c * 0.125);
          cells.push_back(buffer);
        }
        AddReportLine(AddTableRow(cells, {}, {}), body);
      }
      TReportLines table;
      AddTable(table, "100%", head, body, foot, "Weights", "");
      for (int i = 0; i < table.Count(); ++i) lines.Add(table[i]);
      lines.Add("<p style=\"page-break-after: always\"></p>");
    }
    TMavaHTMLStyleSheet sheet("Default");
    HTMLDocument(&sheet, lines);
    std::vector<std::string> text = lines.Lines();
    auto v = TMavaHTMLViewer::Create();
    v->LoadReport("Bench", "", "", "", text);
    v->Render();
    return v;
  }();
  return *viewer;
}

// The page size in pixels at Percent on a 96 dpi screen.
void PageSize(TMavaHTMLViewer& Viewer, int Percent, int& Width, int& Height) {
  std::unique_ptr<TMetafile> first = Viewer.GetPage(0);
  const double factor = Percent / 100.0 * 96.0 / Viewer.DpiX;
  Width = static_cast<int>(std::nearbyint(first->Width() * factor));
  Height = static_cast<int>(std::nearbyint(first->Height() * factor));
}

void BM_ViewerFirstShowingOfAPage(benchmark::State& State) {
  TMavaHTMLViewer& viewer = HundredPageReport();
  int w = 0, h = 0;
  PageSize(viewer, static_cast<int>(State.range(0)), w, h);
  TMavaPageImageCache cache;
  int page = 0;
  for (auto _ : State) {
    cache.Clear();
    std::unique_ptr<TMetafile> metafile = viewer.GetPage(page);
    benchmark::DoNotOptimize(cache.Draw(page, *metafile, w, h));
    page = (page + 1) % viewer.PageCount();
  }
  State.counters["pages"] = viewer.PageCount();
  State.counters["page_px"] = static_cast<double>(w) * h;
}

void BM_ViewerPageChangeFromCache(benchmark::State& State) {
  TMavaHTMLViewer& viewer = HundredPageReport();
  int w = 0, h = 0;
  PageSize(viewer, static_cast<int>(State.range(0)), w, h);
  TMavaPageImageCache cache;
  const int kept = 6;
  for (int p = 0; p < kept; ++p) cache.Draw(p, *viewer.GetPage(p), w, h);
  QImage area(1000, 900, QImage::Format_RGB32);
  int page = 0;
  for (auto _ : State) {
    // The page area as the window paints it: background, page, frame.
    const QImage* picture = cache.Find(page, w, h);
    if (!picture) {
      State.SkipWithError("page not kept");
      break;
    }
    QPainter painter(&area);
    painter.fillRect(area.rect(), Qt::darkGray);
    painter.drawImage(std::max(0, (area.width() - w) / 2), 0, *picture);
    painter.drawRect(std::max(0, (area.width() - w) / 2), 0, w + 1, h + 1);
    painter.end();
    benchmark::DoNotOptimize(area.constBits());
    page = (page + 1) % kept;
  }
}

}  // namespace

BENCHMARK(BM_ViewerFirstShowingOfAPage)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerPageChangeFromCache)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
