// Writing the lines of a 100-page report (a heading and a table of 60 rows
// by 8 columns per page, 10 pictures) against appending the same final
// strings to a vector, measured in the same run. Goal: at most twice the
// appending time, and far below 0.1 s per page.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <chrono>
#include <cstdio>

#include "reports/MavaReportWriter.h"

namespace {

// The static initializer runs on the first call only, so later calls cost nothing. If an
// application object already exists it is left in use and the pointer stays null. The platform
// becomes offscreen only when QT_QPA_PLATFORM is empty, so a value set by the caller wins.
void EnsureApplication() {
  static QGuiApplication* app = []() -> QGuiApplication* {
    if (QCoreApplication::instance()) return nullptr;
    // QGuiApplication keeps references to argc and argv, so both must live as long as it does;
    // locals would dangle once the lambda returns.
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(argc, argv);  // lives as long as the process
  }();
  (void)app;
}

// kPictures must not exceed kPages, because WriteReport takes the remainder by kPages / kPictures
// and a quotient of 0 would divide by zero.
constexpr int kPages = 100, kRows = 60, kColumns = 8, kPictures = 10;

// A graph-like vector picture of 650 x 475 pixels.
TMetafile GraphPicture() {
  TMetafile m;
  m.SetWidth(650);
  m.SetHeight(475);
  TMetafileCanvas canvas(m);
  QPainter p(&canvas);
  p.drawRect(40, 20, 580, 400);
  // Each line starts where the previous one ended: i = 0 runs from (40, 420) to (51, 413), and i =
  // 49 ends at (590, 70), inside the frame.
  for (int i = 0; i < 50; ++i) p.drawLine(40 + i * 11, 420 - i * 7, 51 + i * 11, 413 - i * 7);
  return m;
}

struct TInput {
  std::vector<std::vector<std::string>> Cells;  // per row, already formatted by the producer
  TMetafile Picture;
};

// Built once and shared by all pages and iterations, so the numbers are not formatted again for
// each page.
const TInput& Input() {
  static const TInput input = [] {
    TInput in;
    for (int r = 0; r < kRows; ++r) {
      std::vector<std::string> row;
      for (int c = 0; c < kColumns; ++c) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.3f", r * 1.25 + c * 0.5);
        row.push_back(buffer);
      }
      in.Cells.push_back(std::move(row));
    }
    in.Picture = GraphPicture();
    return in;
  }();
  return input;
}

void WriteReport(TReportLines& Lines, TReportPictures& Pictures) {
  const TInput& in = Input();
  static const std::vector<std::string> aligns(kColumns, "right");
  static const std::vector<std::string> header = {"Draft", "Displ.", "LCB", "VCB", "KMt", "KMl", "TPC", "MCT"};
  for (int page = 0; page < kPages; ++page) {
    Lines.Add(HTMLHeader("Hydrostatics, page " + std::to_string(page + 1), 2));
    TReportRows head, body, foot;
    AddReportLine(AddTableRowWithClass({"Hydrostatic particulars"}, {kColumns}, {}, "OV_Table_Title"), head);
    AddReportLine(AddTableRowWithClass(header, {}, aligns, "OV_Table_Header"), head);
    body.reserve(kRows);
    for (const std::vector<std::string>& row : in.Cells) AddReportLine(AddTableRow(row, {}, aligns), body);
    // The last body row serves again as the footer, so Cells must not be empty.
    AddReportLine(AddTableRowWithClass(in.Cells.back(), {}, aligns, "OV_Table_Footer_Row"), foot);
    AddTable(Lines, "100%", head, body, foot, "", "");
    // With 100 pages and 10 pictures the divisor is 10, so pages 0, 10, ... 90 get one.
    if (page % (kPages / kPictures) == 0) {
      auto graphic = std::make_unique<TMetafileGraphic>();
      graphic->Metafile.Assign(&in.Picture);
      HTMLImageCentered(std::move(graphic), "Curves of form", &Lines, Pictures, 650, 475);
      Lines.Add(HTMLPageBreak());
    }
  }
}

void BM_ReportLines100Pages(benchmark::State& State) {
  EnsureApplication();
  using Clock = std::chrono::steady_clock;
  double writer = 0.0, append = 0.0;
  std::int64_t n = 0;
  for (auto _ : State) {
    TReportLines lines;
    TReportPictures pictures;
    const auto t0 = Clock::now();
    WriteReport(lines, pictures);
    const auto t1 = Clock::now();
    std::vector<std::string> copy;
    // There is no reserve here, so the growth of the vector counts as part of the reference.
    for (const std::string& l : lines) copy.push_back(l);
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(copy.data());
    const double w = std::chrono::duration<double>(t1 - t0).count();
    writer += w;
    append += std::chrono::duration<double>(t2 - t1).count();
    ++n;
    // Only the writer's time goes to the framework, which UseManualTime requires; the appending
    // shows up in the counters alone.
    State.SetIterationTime(w);
  }
  State.counters["append_ms"] = append / n * 1e3;
  // Both sums cover the same iterations, so their number cancels out.
  State.counters["ratio_to_append"] = writer / append;
  State.counters["s_per_page"] = writer / n / kPages;
}
BENCHMARK(BM_ReportLines100Pages)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
