// Parsing a 1 MB report and measuring its tree once (the first pass, as a
// table asks its cells for their narrowest and widest widths), against one
// pass of a plain tag scanner over the same bytes, measured in the same run.
// Goal: at most three times the scanner. The headline measures the first
// report of a run (no word widths known); a second figure the same report
// made again, whose words the viewers of the thread know.
// Hostile shapes (nested tags, inline tags, flat paragraphs) are parsed at
// a quarter, a half and all of 1 MB: the time per kilobyte stays flat when
// the parse is linear.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdio>

#include "BenchGuiApplication.h"
#include "reports/MavaHTMLStyle.h"
#include "reports/MavaHTMLViewer.h"
#include "reports/MavaReportCanvas.h"
#include "reports/MavaReportWriter.h"

namespace {

// A report as the calculations write them: per page a heading, a paragraph
// with inline markup and a table of 40 rows by 8 numbers, up to 1 MB.
const std::string& ReportOf1MB() {
  static const std::string text = [] {
    TReportLines lines;
    int page = 0;
    std::size_t size = 0;
    while (size < (1u << 20)) {
      ++page;
      std::vector<std::string> some;
      some.push_back(HTMLHeader("Loading condition " + std::to_string(page), 2));
      some.push_back("<p>Draft at the " + HTMLBold("aft") + " perpendicular, trim by the stern, H" +
                     HTMLSubscript("2") + "O at 1.025 t/m" + HTMLSuperscript("3") + ".</p>");
      TReportRows head, body, foot;
      AddReportLine(AddTableRow({"Item", "Weight", "LCG", "TCG", "VCG", "FSM", "Long.", "Vert."}, {}, {}), head);
      for (int r = 0; r < 40; ++r) {
        std::vector<std::string> cells;
        for (int c = 0; c < 8; ++c) {
          char buffer[32];
          std::snprintf(buffer, sizeof buffer, "%.3f", page * 0.5 + r * 1.25 + c * 0.125);
          cells.push_back(buffer);
        }
        AddReportLine(AddTableRow(cells, {}, {}), body);
      }
      TReportLines table;
      AddTable(table, "100%", head, body, foot, "Weights", "");
      for (int i = 0; i < table.Count(); ++i) some.push_back(table[i]);
      for (std::string& l : some) {
        size += l.size() + 2;
        lines.Add(std::move(l));
      }
    }
    TMavaHTMLStyleSheet sheet("Default");
    HTMLDocument(&sheet, lines);
    std::string all;
    for (int i = 0; i < lines.Count(); ++i) all += lines[i] + "\r\n";
    return all;
  }();
  return text;
}

// One pass of a plain tag scanner: every "<...>" and its upper-cased name,
// the names written one after the other into one buffer kept between calls
// (a string a name would time the allocator's small-string path as well).
std::size_t ScanTags(const std::string& Text, std::string& Names) {
  Names.clear();
  std::size_t tags = 0;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != '<') continue;
    const std::size_t close = Text.find('>', i + 1);
    if (close == std::string::npos) break;
    for (std::size_t end = i + 1; end < close && Text[end] != ' '; ++end) {
      const char c = Text[end];
      Names.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
    }
    Names.push_back('\0');
    ++tags;
    i = close;
  }
  return tags;
}

void BM_ReportHTMLTagScanner(benchmark::State& State) {
  const std::string& text = ReportOf1MB();
  std::string names;
  std::size_t tags = 0;
  for (auto _ : State) benchmark::DoNotOptimize(tags = ScanTags(text, names));
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * static_cast<std::int64_t>(text.size()));
  State.counters["tags"] = static_cast<double>(tags);
}
BENCHMARK(BM_ReportHTMLTagScanner)->Unit(benchmark::kMillisecond);

void BM_ReportHTMLParse(benchmark::State& State) {
  const std::string& text = ReportOf1MB();
  for (auto _ : State) {
    auto viewer = TMavaHTMLViewer::Create();
    viewer->ParseDocument(text);
    benchmark::DoNotOptimize(viewer->ChildCount());
  }
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReportHTMLParse)->Unit(benchmark::kMillisecond);

// One report parsed and measured in a fresh viewer, as the program shows it.
void ParseAndMeasureOnce(const std::string& Text, std::size_t& ArenaBytes) {
  auto viewer = TMavaHTMLViewer::Create();
  viewer->StyleSheet = std::make_unique<TMavaHTMLStyleSheet>("Default");
  viewer->Left = 180;
  viewer->Right = 2220;
  viewer->ParseDocument(Text);
  std::int32_t mn = 0, mx = 0, h = 0;
  if (viewer->Body) viewer->Body->MeasureBox(mn, mx, h);
  benchmark::DoNotOptimize(h);
  ArenaBytes = viewer->DocumentArena()->BlockBytes();
}

// The first report of a run: the word widths the viewers of the thread
// share are let go before each iteration (outside the timing), so every
// word is measured with Qt once, as in a viewer of its own. The headline.
void BM_ReportHTMLParseAndMeasure(benchmark::State& State) {
  EnsureBenchGuiApplication();
  const std::string& text = ReportOf1MB();
  std::size_t arenaBytes = 0;
  for (auto _ : State) {
    State.PauseTiming();
    TReportWidthStore::ForgetShared();
    State.ResumeTiming();
    ParseAndMeasureOnce(text, arenaBytes);
  }
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * static_cast<std::int64_t>(text.size()));
  // The memory the tree takes, besides what its nodes hold on the heap.
  State.counters["arena MB"] = static_cast<double>(arenaBytes) / (1 << 20);
}
BENCHMARK(BM_ReportHTMLParseAndMeasure)->Unit(benchmark::kMillisecond);

// The report made again (after an edit, say): its words are known to the
// thread's viewers from the report made before, and none is measured with
// Qt.
void BM_ReportHTMLParseAndMeasureAgain(benchmark::State& State) {
  EnsureBenchGuiApplication();
  const std::string& text = ReportOf1MB();
  std::size_t arenaBytes = 0;
  TReportWidthStore::ForgetShared();
  ParseAndMeasureOnce(text, arenaBytes);
  for (auto _ : State) ParseAndMeasureOnce(text, arenaBytes);
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * static_cast<std::int64_t>(text.size()));
  State.counters["arena MB"] = static_cast<double>(arenaBytes) / (1 << 20);
}
BENCHMARK(BM_ReportHTMLParseAndMeasureAgain)->Unit(benchmark::kMillisecond);

// Text of about Bytes bytes in one of three shapes, inside a document:
// 0 DIVs nested as deep as the text goes, 1 paragraphs of nested inline
// tags (bold, italic, underline, subscript), 2 flat paragraphs whose end
// tags are left out.
std::string HostileShape(int Shape, std::size_t Bytes) {
  std::string body;
  body.reserve(Bytes + 64);
  if (Shape == 0) {
    const std::size_t depth = Bytes / 11;
    for (std::size_t i = 0; i < depth; ++i) body += "<div>";
    body += "deep";
    for (std::size_t i = 0; i < depth; ++i) body += "</div>";
  } else if (Shape == 1) {
    while (body.size() < Bytes) {
      body += "<p>";
      for (int i = 0; i < 40; ++i) body += "<b><i>bold italic <u>under<sub>2</sub></u></i></b> plain ";
      body += "</p>\r\n";
    }
  } else {
    while (body.size() < Bytes) body += "<p>para\r\n";
  }
  return "<html><head><title>t</title></head><body>" + body + "</body></html>";
}

void BM_ReportHTMLParseShape(benchmark::State& State) {
  const int shape = static_cast<int>(State.range(0));
  const std::string text = HostileShape(shape, static_cast<std::size_t>(State.range(1)) << 10);
  for (auto _ : State) {
    auto viewer = TMavaHTMLViewer::Create();
    viewer->ParseDocument(text);
    benchmark::DoNotOptimize(viewer->ChildCount());
  }
  State.SetLabel(shape == 0 ? "nested DIVs" : shape == 1 ? "inline tags" : "flat paragraphs");
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * static_cast<std::int64_t>(text.size()));
  State.counters["us per kB"] = benchmark::Counter(static_cast<double>(text.size()) / 1024,
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReportHTMLParseShape)
    ->ArgsProduct({{0, 1, 2}, {256, 512, 1024}})
    ->ArgNames({"shape", "kB"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
