// The GUI application of the report and graph benchmarks (fonts, pictures),
// offscreen unless a platform is set: made on first use, unless one exists,
// and kept as long as the process.
#pragma once

#include <QCoreApplication>
#include <QGuiApplication>

inline void EnsureBenchGuiApplication() {
  static QGuiApplication* app = []() -> QGuiApplication* {
    if (QCoreApplication::instance()) return nullptr;
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(argc, argv);  // lives as long as the process
  }();
  (void)app;
}
