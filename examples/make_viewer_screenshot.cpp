// Renders the README's picture of the report viewer with the hydrostatics
// table of the box barge:
//   make_viewer_screenshot MODEL.ovm PICTURE.png
// The model's hydrostatics table (drafts 0.5 to 2.5 m) is calculated and
// shown in the viewer window as the program shows it; the window is
// grabbed once it has drawn its first page.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/gui/MavaMainForm.h"
#include "foundation/MavaStartUp.h"
#include "model/MavaEdit.h"
#include "model/MavaInputRanges.h"
#include "reports/MavaReportViewerWindow.h"
#include "reports/MavaReportWriter.h"
#include "reports/gui/MavaReportViewer.h"
#include "viewports/gui/MavaOpenGLSetup.h"

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_viewer_screenshot MODEL.ovm PICTURE.png\n");
    return 2;
  }
  SetupOpenGLDefaults();
  QApplication app(argc, argv);
  QApplication::setApplicationName("Orlavo");
  RunStartUpDuties(QLocale::c());
  const QString picture = QString::fromLocal8Bit(argv[2]);
  bool saved = false;
  // The program's viewer, grabbed and closed once it shows its first page.
  SetReportViewerFactory([&]() -> std::unique_ptr<IMavaReportViewerWindow> {
    auto window = std::make_unique<TMavaReportViewer>();
    window->resize(1000, 860);
    TMavaReportViewer* w = window.get();
    QTimer::singleShot(1000, w, [w, &picture, &saved] {
      saved = w->grab().save(picture);
      w->done(0);
    });
    return window;
  });
  TMainFormOptions options;
  options.ReadPreferences = false;
  options.CommandLine.ModelFile = argv[1];
  TMainForm form(options);
  form.resize(1280, 800);
  form.show();
  QTimer::singleShot(500, &form, [&] {
    TMavaHydrostaticsInputData input;
    input.Drafts.InitRange(0.5, 2.5, 0.25);
    TReportLines lines;
    TReportPictures pictures;
    TMavaEdit& edit = *form.Model().Edit;
    if (edit.DesignHydrostaticsReport(lines, pictures, "Hydrostatics", input, 1))
      edit.ShowReport(lines, "Hydrostatics report", pictures);
    form.Model().SetFileChanged(false);
    QApplication::closeAllWindows();
  });
  app.exec();
  SetReportViewerFactory(nullptr);
  if (!saved) std::fprintf(stderr, "could not write %s\n", argv[2]);
  return saved ? 0 : 1;
}
