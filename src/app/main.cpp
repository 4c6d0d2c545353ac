// Start routine of Orlavo.
#include <QApplication>
#include <QIODevice>
#include <QMainWindow>
#include <QScreen>
#include <cmath>
#include <cstring>

#include "foundation/MavaFileTools.h"
#include "foundation/MavaStartUp.h"
#include "foundation/MavaVersionUnit.h"
#include "platform/DialogService.h"
#include "platform/ScreenMetrics.h"
#include "platform/gui/QtDialogService.h"
#include "platform/gui/QtFileDialogService.h"
#include "viewports/gui/MavaOpenGLSetup.h"

namespace {

// "-OutVer FILE": identification and version, no window.
int WriteVersionFile(const char* fileName) {
  const std::string text = "Orlavo\n" + VersionText() + "\n";
  std::string error;
  const bool ok = SaveFileAtomically(
      QString::fromLocal8Bit(fileName).toStdString(),
      [&](QIODevice& file) {
        return file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
      },
      error);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Floating-point exceptions stay masked for the whole run (the C runtime
  // starts that way and nothing unmasks them): a division by zero yields an
  // infinity or NaN, never a trap.
  if (argc >= 3 && std::strcmp(argv[1], "-OutVer") == 0) return WriteVersionFile(argv[2]);

  SetupOpenGLDefaults();
  QApplication app(argc, argv);
  QApplication::setApplicationName("Orlavo");
  RunStartUpDuties(QLocale::system());
  SetDialogService(std::make_unique<TQtDialogService>());
  SetFileDialogService(std::make_unique<TQtFileDialogService>());
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    TScreenMetrics metrics;
    metrics.Width = screen->size().width();
    metrics.Height = screen->size().height();
    metrics.PixelsPerInch = static_cast<int>(std::lround(screen->logicalDotsPerInch()));
    SetScreenMetrics(metrics);
  }

  QMainWindow window;
  window.setWindowTitle("Orlavo");
  window.resize(1200, 800);
  window.show();
  return app.exec();
}
