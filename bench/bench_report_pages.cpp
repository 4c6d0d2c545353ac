// A report laid out on pages and kept in the page store: 100 and 1,000
// pages, each a heading and a table of 60 rows (the 1,000-page run also
// crosses into the page file). Goals: at most 0.1 s per page, and the
// 1,000-page run at most 12 times the 100-page run in the same run.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdio>

#include "BenchGuiApplication.h"
#include "reports/MavaHTMLStyle.h"
#include "reports/MavaHTMLViewer.h"
#include "reports/MavaReportWriter.h"

namespace {

// Per page a heading, a page break after it and a table of 60 rows by 6
// numbers.
std::string ReportOfPages(int Pages) {
  TReportLines lines;
  for (int page = 1; page <= Pages; ++page) {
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
  std::string all;
  for (int i = 0; i < lines.Count(); ++i) all += lines[i] + "\r\n";
  return all;
}

void BM_ReportPages(benchmark::State& State) {
  EnsureBenchGuiApplication();
  const std::string text = ReportOfPages(static_cast<int>(State.range(0)));
  std::int32_t pages = 0;
  for (auto _ : State) {
    auto viewer = TMavaHTMLViewer::Create();
    viewer->StyleSheet = std::make_unique<TMavaHTMLStyleSheet>("Default");
    viewer->ParseDocument(text);
    viewer->Render();
    pages = viewer->PageCount();
    benchmark::DoNotOptimize(viewer->GetPage(pages - 1));
  }
  State.counters["pages"] = pages;
  State.counters["s_per_page"] =
      benchmark::Counter(static_cast<double>(pages) * static_cast<double>(State.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReportPages)->Arg(100)->Arg(1000)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
