// A 1300 x 950 graph of 10 curves of 500 points, a filled and a hatched
// area and a legend, rendered to a bitmap and to a metafile, each timed in
// turn with drawing the same polylines and polygons by plain QPainter calls
// on the same kind of target. Goal: at most 50 ms a picture and at most five
// times the plain drawing. On the shared build machine under a load of 40 to
// 50 (Release, gcc): about 35 to 40 ms to a bitmap (1.5 times) and about
// 0.85 ms to a metafile (4.7 to 5.0 times; 3.9 times counted in
// instructions). "ratio" is the median of the per-iteration ratios; the
// record counters show how much more the graph's metafile holds.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <cmath>

#include "BenchGuiApplication.h"
#include "BenchInTurn.h"
#include "drawing/MavaMetafileRecords.h"
#include "reports/MavaGraph.h"

namespace {

void BuildGraph(TMavaGraph& G) {
  G.Options.SetTitle("Ten curves of 500 points");
  G.Legend.Visible = true;
  for (int S = 0; S < 10; ++S) {
    TMavaGraphSeries* Curve = TMavaGraphSeries::Create(G);
    Curve->Kind = SkPolyline;
    Curve->Name = "Curve " + std::to_string(S + 1);
    Curve->ShowName = true;
    Curve->SetCapacity(500);
    for (int I = 0; I < 500; ++I) Curve->AddPoint(I * 0.2, S + std::sin(I * 0.05 + S) + 0.3 * std::sin(I * 0.7));
  }
  TMavaGraphSeries* Area = TMavaGraphSeries::Create(G);
  Area->Kind = SkFilled;
  TMavaGraphSeries* Hatch = TMavaGraphSeries::Create(G);
  Hatch->Kind = SkFilled;
  Hatch->FillStyle = bsDiagCross;
  for (int I = 0; I <= 100; ++I) {
    Area->AddPoint(I * 0.5, 2 + std::sin(I * 0.1));
    Hatch->AddPoint(40 + I * 0.4, 6 + std::cos(I * 0.1));
  }
  Area->AddPoint(50, -1);
  Area->AddPoint(0, -1);
  Hatch->AddPoint(80, 4);
  Hatch->AddPoint(40, 4);
}

// What a metafile holds, for the counters that show how much more the graph
// records than the plain drawing: records, text records among them, bytes.
void CountRecords(benchmark::State& State, const TMetafile& M, const std::string& Prefix) {
  double Records = 0, Texts = 0, Bytes = 0;
  for (const TEmfRecord& R : M.Records()) {
    ++Records;
    Texts += R.Type == EMR_EXTTEXTOUTW;
    Bytes += R.Size();
  }
  State.counters[Prefix + "records"] = Records;
  State.counters[Prefix + "texts"] = Texts;
  State.counters[Prefix + "kB"] = Bytes / 1024;
}

// The pixel polygons of every series after a layout.
std::vector<QPolygon> Polylines(TMavaGraph& G) {
  G.Layout();
  std::vector<QPolygon> Out;
  for (const auto& S : G.SeriesList) {
    QPolygon P;
    for (int I = 0; I < S->Count; ++I) {
      const TMavaIntPoint Px = S->ToPixel(S->Points[I].X, S->Points[I].Y);
      P << QPoint(Px.X, Px.Y);
    }
    Out.push_back(P);
  }
  return Out;
}

void PlainDrawing(QPainter& P, const std::vector<QPolygon>& Lines) {
  P.fillRect(0, 0, 1300, 950, Qt::white);
  P.setPen(QPen(Qt::red, 2));
  for (size_t I = 0; I < Lines.size(); ++I) {
    if (I >= 10) {
      P.setBrush(Qt::blue);
      P.drawPolygon(Lines[I]);
    } else {
      P.drawPolyline(Lines[I]);
    }
  }
}

void BM_GraphToBitmap(benchmark::State& State) {
  EnsureBenchGuiApplication();
  TMavaGraph G;
  BuildGraph(G);
  const std::vector<QPolygon> Lines = Polylines(G);
  QImage Target(1300, 950, QImage::Format_BGR888);
  InTurn(
      State, [&] { benchmark::DoNotOptimize(G.GetBitmap()); },
      [&] {
        QPainter P(&Target);
        PlainDrawing(P, Lines);
      });
}
BENCHMARK(BM_GraphToBitmap)->Unit(benchmark::kMillisecond);

void BM_GraphToMetafile(benchmark::State& State) {
  EnsureBenchGuiApplication();
  TMavaGraph G;
  BuildGraph(G);
  const std::vector<QPolygon> Lines = Polylines(G);
  auto Plain = [&](TMetafile& M) {
    M.SetWidth(1300);
    M.SetHeight(950);
    TMetafileCanvas Canvas(M);
    QPainter P(&Canvas);
    PlainDrawing(P, Lines);
  };
  InTurn(
      State, [&] { benchmark::DoNotOptimize(G.GetMetafile()); },
      [&] {
        TMetafile M;
        Plain(M);
      });
  CountRecords(State, *G.GetMetafile(), "");
  TMetafile Reference;
  Plain(Reference);
  CountRecords(State, Reference, "reference ");
}
BENCHMARK(BM_GraphToMetafile)->Unit(benchmark::kMillisecond);

}  // namespace
