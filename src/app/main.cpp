// Start routine of Orlavo.
#include <QGuiApplication>
#include <QIODevice>
#include <QScreen>
#include <cmath>
#include <cstring>

#include "app/MavaCommandLine.h"
#include "app/MavaExceptionLogger.h"
#include "app/MavaLanguageSupport.h"
#include "app/gui/MavaApplication.h"
#include "app/gui/MavaMainForm.h"
#include "app/gui/MavaSplashWndw.h"
#include "foundation/MavaAllocatorSettings.h"
#include "foundation/MavaFileTools.h"
#include "foundation/MavaStartUp.h"
#include "foundation/MavaVersionUnit.h"
#include "model/MavaPreferences.h"
#include "model/MavaWeightEstimate.h"
#include "model/gui/TavrenPictureViewport.h"
#include "platform/DialogService.h"
#include "platform/ScreenMetrics.h"
#include "platform/gui/QtDialogService.h"
#include "platform/gui/QtFileDialogService.h"
#include "reports/MavaReportLanguage.h"
#include "viewports/gui/MavaOpenGLSetup.h"
#include "ui/ThemeTools.h"

namespace {

// "-OutVer FILE": identification and version, no window.
int WriteVersionFile(const std::string& FileName) {
  const std::string text = "Orlavo\n" + VersionText() + "\n";
  std::string error;
  const bool ok = SaveFileAtomically(
      FileName,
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
  if (argc >= 3 && std::strcmp(argv[1], "-OutVer") == 0) return WriteVersionFile(QString::fromLocal8Bit(argv[2]).toStdString());

  // Rebuilds free and retake their level stores on every edit: freed memory
  // stays in the process so that they do not fault it in again each time
  // (the reason and the limit are in MavaAllocatorSettings.h).
  KeepFreedMemoryForRebuilds();
  SetupOpenGLDefaults();
  TMavaApplication app(argc, argv);
  QApplication::setApplicationName("Orlavo");
  RunStartUpDuties(QLocale::system());
  // The bulb-flat profiles, shared by every model (none while the program
  // carries no table).
  MavaBulbFlats::Load();
  TThemeTools::InstallColorResolver();
  SetDialogService(std::make_unique<TQtDialogService>());
  SetFileDialogService(std::make_unique<TQtFileDialogService>());
  // Previews and report pictures of the model render in hidden viewports.
  InstallPictureService();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    TScreenMetrics metrics;
    metrics.Width = screen->size().width();
    metrics.Height = screen->size().height();
    metrics.PixelsPerInch = static_cast<int>(std::lround(screen->logicalDotsPerInch()));
    metrics.FromScreen = true;
    SetScreenMetrics(metrics);
  }

  // Qt has taken its own options out of the arguments by now.
  std::vector<std::string> args;
  const QStringList all = QCoreApplication::arguments();
  for (int i = 1; i < all.size(); ++i) args.push_back(all[i].toStdString());
  TMainFormOptions options;
  options.CommandLine = ParseCommandLine(args);
  options.SafeMode =
      options.CommandLine.SafeMode || (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);

  TMainForm form(options);
  ExceptionLogger().SetLogFolder(form.Model().Preferences->LogFolder());
  // A report laid out in another language has the program speak it for the
  // layout (the page engine sits below the language support).
  TReportLanguageService reportLanguage;
  reportLanguage.CurrentLanguageCode = [] { return CurrentLanguageCode(); };
  reportLanguage.LoadLanguage = [&form](const std::string& Code) {
    const TMavaPreferences& p = *form.Model().Preferences;
    return LoadLanguage(Code, p.LanguageDirectory(), "Orlavo", p.LanguageShowFuzzyEntries);
  };
  SetReportLanguageService(std::move(reportLanguage));
  TMavaSplashWindow splash(options.SafeMode);
  splash.show();
  form.Model().SplashWindow = &splash;
  form.show();
  const int result = app.exec();
  form.Model().SplashWindow = nullptr;
  SetReportLanguageService({});
  return result;
}
