// Painting a themed string grid of 50 x 10 visible cells whose owner gives
// every text and look through its events, against a QTableView painting the
// same texts from a QStandardItemModel, in the same run and on the same
// offscreen picture. Goal: the grid takes at most twice the table view's
// time (each is one whole repaint of the viewport).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>

#include <cstdio>
#include <memory>
#include <string>

#include "ui/gui/MavaThemedStringGrid.h"

namespace {

constexpr int GridRows = 50;
constexpr int GridCols = 10;
constexpr int CellWidth = 80;
// The grid's rows take their height from the font; the table view is given
// the same.
int GridRowHeight = 22;

void EnsureWidgetApplication() {
  static QApplication* App = []() -> QApplication* {
    if (QCoreApplication::instance()) return nullptr;
    static int Argc = 1;
    static char Name[] = "bench_gui";
    static char* Argv[] = {Name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(Argc, Argv);  // lives as long as the process
  }();
  (void)App;
}

std::string GridBenchText(int C, int R) {
  char Buffer[32];
  std::snprintf(Buffer, sizeof Buffer, "%.3f", R * 1.25 + C * 0.125);
  return Buffer;
}

void BM_ThemedGridPaint(benchmark::State& State) {
  EnsureWidgetApplication();
  TThemedStringGrid Grid;
  Grid.setFrameShape(QFrame::NoFrame);
  Grid.SetColCount(GridCols);
  Grid.SetRowCount(GridRows);
  Grid.SetFixedCols(0);
  Grid.FitCols = false;
  Grid.OnGetCellText = [](int C, int R, std::string& V) { V = R == 0 ? "Column " + std::to_string(C) : GridBenchText(C, R); };
  Grid.OnGetCellSettings = [](int, int, TMavaCellSettings& S) { S.Alignment = taRightJustify; };
  Grid.resize(GridCols * CellWidth, 200);
  Grid.show();
  QCoreApplication::processEvents();
  Grid.resize(GridCols * CellWidth, Grid.TotalHeight());
  QCoreApplication::processEvents();
  for (int c = 0; c < GridCols; ++c) Grid.SetColWidth(c, CellWidth);
  GridRowHeight = Grid.DefaultRowHeight();
  QImage Picture(Grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  if (Grid.VisibleRowCount() + Grid.FixedRows() < GridRows) State.SkipWithError("not every row is visible");
  for (auto _ : State) {
    Grid.viewport()->render(&Picture);
    benchmark::ClobberMemory();
  }
  State.counters["cells"] = GridRows * GridCols;
}
BENCHMARK(BM_ThemedGridPaint)->Unit(benchmark::kMillisecond);

void BM_TableViewPaint(benchmark::State& State) {
  EnsureWidgetApplication();
  QStandardItemModel Model(GridRows, GridCols);
  for (int r = 0; r < GridRows; ++r)
    for (int c = 0; c < GridCols; ++c) {
      auto* Item = new QStandardItem(QString::fromStdString(r == 0 ? "Column " + std::to_string(c) : GridBenchText(c, r)));
      Item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      Model.setItem(r, c, Item);
    }
  QTableView View;
  View.setFrameShape(QFrame::NoFrame);
  View.setModel(&Model);
  View.horizontalHeader()->hide();
  View.verticalHeader()->hide();
  View.verticalHeader()->setMinimumSectionSize(1);
  View.verticalHeader()->setDefaultSectionSize(GridRowHeight);
  View.horizontalHeader()->setDefaultSectionSize(CellWidth);
  View.resize(GridCols * CellWidth, GridRows * GridRowHeight);
  View.show();
  QCoreApplication::processEvents();
  QImage Picture(View.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : State) {
    View.viewport()->render(&Picture);
    benchmark::ClobberMemory();
  }
  State.counters["cells"] = GridRows * GridCols;
  State.counters["row_height"] = GridRowHeight;
}
BENCHMARK(BM_TableViewPaint)->Unit(benchmark::kMillisecond);

}  // namespace
