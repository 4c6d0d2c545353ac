// Laying out and painting a ribbon tab of 60 items, beside what a QToolBar
// with 60 actions takes to lay out and render into a picture, in the same
// run (offscreen). The ribbon should take at most twice the tool bar's time.
//   build/bench/bench_gui --benchmark_filter=Ribbon60
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QToolBar>
#include <memory>
#include <vector>

#include "ui/RibbonBuilder.h"
#include "ui/gui/Ribbon.h"

namespace {
void BenchWidgetsApp() {
  static QApplication* app = []() -> QApplication* {
    if (QCoreApplication::instance()) return nullptr;
    static int argc = 1;
    static char name[] = "bench_gui";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);  // lives as long as the process
  }();
  (void)app;
}

struct TBenchActions {
  std::vector<std::unique_ptr<QAction>> List;
  TBenchActions() {
    const char* images[] = {"open", "save", "undo", "redo", "print", "new"};
    for (int i = 0; i < 60; ++i) {
      auto a = std::make_unique<QAction>(QStringLiteral("Command %1").arg(i));
      a->setObjectName(QStringLiteral("c%1").arg(i));
      a->setProperty("ImageName", QString(images[i % 6]));
      List.push_back(std::move(a));
    }
  }
};

// 60 items: ten panes of six small buttons, two columns of three each.
void BM_Ribbon60LayoutAndPaint(benchmark::State& State) {
  BenchWidgetsApp();
  TBenchActions actions;
  QWidget window;
  auto* ribbon = new TRibbon(&window);
  ribbon->SetGlyphNames({"open", "save", "undo", "redo", "print", "new"});
  TRibbonDescription d;
  TRibbonTabDescription tab{"Home", "Home", "", 0, {}};
  for (int p = 0; p < 10; ++p) {
    TRibbonPaneDescription pane{"P" + std::to_string(p), "Pane " + std::to_string(p), "", 0, {}};
    for (int i = 0; i < 6; ++i) {
      TRibbonItemDescription item;
      item.Command = "c" + std::to_string(p * 6 + i);
      item.BeginsColumn = i % 3 == 0;
      pane.Items.push_back(item);
    }
    tab.Panes.push_back(pane);
  }
  d.Tabs.push_back(tab);
  TRibbonBuildServices s;
  s.ActionOf = [&](const std::string& Id) -> QAction* {
    for (auto& a : actions.List)
      if (a->objectName().toStdString() == Id) return a.get();
    return nullptr;
  };
  s.ImageIndexOf = ribbon->ImageIndexResolver();
  BuildRibbon(d, ribbon->Control(), ribbon, s);
  ribbon->Control().SetTabIndex(0);
  ribbon->setGeometry(0, 0, 1920, ribbon->height());
  window.resize(1920, ribbon->height());
  TRibbonControl& c = ribbon->Control();
  for (auto _ : State) {
    c.NotifyMetricsChanged();  // a full layout and a full buffer
    const QImage& picture = c.Paint();
    benchmark::DoNotOptimize(picture.constBits());
  }
}
BENCHMARK(BM_Ribbon60LayoutAndPaint)->Unit(benchmark::kMicrosecond);

void BM_ToolBar60LayoutAndRender(benchmark::State& State) {
  BenchWidgetsApp();
  TBenchActions actions;
  QToolBar bar;
  bar.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  for (auto& a : actions.List) bar.addAction(a.get());
  bar.resize(1920 * 4, 40);
  QImage picture(bar.size(), QImage::Format_RGB32);
  for (auto _ : State) {
    bar.layout()->invalidate();
    bar.layout()->activate();
    bar.render(&picture);
    benchmark::DoNotOptimize(picture.constBits());
  }
}
BENCHMARK(BM_ToolBar60LayoutAndRender)->Unit(benchmark::kMicrosecond);
}  // namespace
