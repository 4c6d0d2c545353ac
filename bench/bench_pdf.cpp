// A long report saved as PDF: 100 pages of 2,000 drawing operators each
// (lines, rectangles and text of a hydrostatics table), headings and links,
// deflated and written into a memory stream as the report viewer does.
#include <benchmark/benchmark.h>

#include "pdf/MavaPDFDocument.h"

namespace {

void DrawPage(TMavaPDFWrite& W, int Page) {
  // 2,000 operators: 500 rows of a line, a filled cell and a number.
  for (int i = 0; i < 500; ++i) {
    const double y = 800 - (i % 60) * 12.5;
    W.AddReal(40.25);
    W.AddReal(y);
    W.AddString("m ");
    W.AddReal(555.75);
    W.AddReal(y);
    W.AddString("l S\n");
    W.AddColor(0x00F0F0F0u + static_cast<std::uint32_t>(i % 3));
    W.AddString("rg ");
    W.AddReal(40.25);
    W.AddReal(y);
    W.AddReal(515.5);
    W.AddReal(12.5);
    W.AddString("re f\nBT /F0 9 Tf ");
    W.AddReal(500 - (i % 7) * 0.125);
    W.AddReal(y + 2.75);
    W.AddString("Td (");
    W.AddInteger(Page * 1000 + i);
    W.AddString(".25) Tj ET\n");
  }
}

void BM_PdfHundredPages(benchmark::State& State) {
  std::int64_t bytes = 0;
  for (auto _ : State) {
    TMavaPDFDocument doc(true, 0);
    for (int page = 1; page <= 100; ++page) {
      DrawPage(doc.AddPage().Contents()->Writer(), page);
      doc.AddOutline("Chapter " + std::to_string(page), 1 + page % 3, 800);
      doc.AddLink({40, 40, 200, 60}, "page" + std::to_string(page % 100 + 1));
      doc.AddBookmark("page" + std::to_string(page), 800);
    }
    THeapMemoryStream out;
    doc.SaveToStream(out, 0);
    bytes = out.Size();
    benchmark::DoNotOptimize(out.Memory());
  }
  State.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PdfHundredPages)->Unit(benchmark::kMillisecond);

}  // namespace
