// Renders the README's picture of the main window with an example model:
//   make_screenshot MODEL.ovm PICTURE.png
// Run it on an X server (make_screenshot.sh starts one with Xvfb): the
// viewports draw through OpenGL, and the window is grabbed with them.
#include <QApplication>
#include <QEventLoop>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

#include "app/gui/MavaMainForm.h"
#include "foundation/MavaStartUp.h"
#include "platform/DialogService.h"
#include "platform/gui/QtDialogService.h"
#include "viewports/gui/MavaOpenGLSetup.h"

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_screenshot MODEL.ovm PICTURE.png\n");
    return 2;
  }
  SetupOpenGLDefaults();
  QApplication app(argc, argv);
  QApplication::setApplicationName("Orlavo");
  RunStartUpDuties(QLocale::c());
  TMainFormOptions Options;
  // The picture must not depend on the preferences of whoever makes it.
  Options.ReadPreferences = false;
  Options.CommandLine.ModelFile = argv[1];
  TMainForm Form(Options);
  Form.resize(1280, 800);
  Form.show();
  // FormShow runs on the first turn of the event loop; give the viewports
  // time to paint their first frames.
  QEventLoop Wait;
  QTimer::singleShot(1500, &Wait, &QEventLoop::quit);
  Wait.exec();
  if (!Form.FormShown()) return 1;
  const QPixmap Picture = Form.grab();
  if (!Picture.save(QString::fromLocal8Bit(argv[2]))) {
    std::fprintf(stderr, "could not write %s\n", argv[2]);
    return 1;
  }
  Form.Model().SetFileChanged(false);
  return 0;
}
