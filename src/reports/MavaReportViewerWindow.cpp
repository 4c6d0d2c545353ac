/*
 * Keeps one process-wide factory in a function-local static, built on first use; installing swaps
 * it out, and creating a window calls it when set.
 */
#include "reports/MavaReportViewerWindow.h"

#include <utility>

namespace {
TMavaReportViewerFactory& InstalledFactory() {
  static TMavaReportViewerFactory factory;
  return factory;
}
}  // namespace

TMavaReportViewerFactory SetReportViewerFactory(TMavaReportViewerFactory Factory) {
  return std::exchange(InstalledFactory(), std::move(Factory));
}

std::unique_ptr<IMavaReportViewerWindow> CreateReportViewerWindow() {
  const auto& factory = InstalledFactory();
  return factory ? factory() : nullptr;
}
