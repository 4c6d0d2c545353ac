// End to end on a real X server with real events: start, open the box
// barge example, click the Hydrostatics command on the tool bar, set the
// drafts, click Calculate, read the table's page in the report viewer,
// save it as HTML (tidy reads it) and as PDF (qpdf checks it), close the
// viewer with Escape and accept the window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>

#include "app/gui/MavaApplication.h"
#include "app/gui/MavaMainForm.h"
#include "ui/RibbonBuilder.h"
#include "ui/gui/Ribbon.h"
#include "hydrostatics/gui/MavaHydrostaticsForm.h"
#include "hydrostatics/gui/MavaPlainRangePanel.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "reports/gui/MavaReportViewer.h"
#include "support/OpenGLTestApplication.h"
#include "support/OutsideTools.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingFileDialogs.h"
#include "support/TempXdgHome.h"
#include "support/TestFolders.h"

extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libGLX_mesa.so\nleak:libgallium\nleak:swrast_dri.so\nleak:libLLVM\n";
}

namespace {

const testing::Environment* const HydroSessionApp =
    testing::AddGlobalTestEnvironment(new TOpenGLTestEnvironment<TMavaApplication>);

// A click of the left button in the middle of Target, as the window system
// delivers it.
void HsClick(QWidget* Target) {
  ASSERT_NE(Target, nullptr);
  const QPointF at(Target->width() / 2.0, Target->height() / 2.0);
  const QPointF global = Target->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(Target, &release);
}

// Types Text into Field as the keyboard does, over what it held.
void HsType(QLineEdit* Field, const QString& Text) {
  Field->setFocus();
  QKeyEvent all(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
  QApplication::sendEvent(Field, &all);
  for (const QChar c : Text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(Field, &press);
  }
}

QWidget* HsButton(QWidget* Window, QAction* Action) {
  for (QToolBar* bar : Window->findChildren<QToolBar*>())
    if (QWidget* w = bar->widgetForAction(Action)) return w;
  return nullptr;
}

// A click in the middle of the main window's ribbon button of Action, on
// its tab, as the window system delivers it.
void HsClickRibbon(TMainForm& F, QAction* Action) {
  TRibbon* R = F.Ribbon();
  ASSERT_NE(R, nullptr);
  const std::vector<TRibbonBaseButton*> Buttons = RibbonButtonsOf(R->Control(), Action);
  ASSERT_EQ(Buttons.size(), 1u);
  R->Control().SetActiveTab(RibbonTabOf(R->Control(), Buttons.front()));
  R->Control().ValidateMetrics();
  const QPointF at = QRectF(R->ItemRect(Buttons.front())).center();
  const QPointF global = R->mapToGlobal(at);
  QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(R, &move);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(R, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(R, &release);
}

// Calls Step once a shown modal window of type T is active (polled from the
// event loop, so it runs inside that window's own loop).
template <class T>
void HsWhenModal(QObject* Context, std::function<void(T*)> Step) {
  auto* timer = new QTimer(Context);
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, Context, [timer, Step] {
    T* window = dynamic_cast<T*>(QApplication::activeModalWidget());
    if (!window || !window->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    Step(window);
  });
  timer->start();
}

}  // namespace

TEST(HydrostaticsSession, BoxBargeTableReadInTheViewerAndSaved) {
  TTempXdgHome Home;
  QTemporaryDir Dir;
  const QString Example = Dir.filePath("box_barge.ovm");
  ASSERT_TRUE(QFile::copy(QString(ORLAVO_TEST_SOURCE) + "/../examples/box_barge.ovm", Example));
  const std::string Html = Dir.filePath("table.html").toStdString();
  const std::string Pdf = Dir.filePath("table.pdf").toStdString();
  TDialogRecorder Dialogs;
  TFileDialogRecorder Files;
  TMainFormOptions O;
  TMainForm F(O);
  F.resize(1000, 700);
  F.show();
  ASSERT_TRUE(WaitFor([&] { return F.FormShown(); }));
  Files.Accept(Example.toStdString());
  ASSERT_TRUE(F.Commands().Execute("file.open"));
  F.UpdateMenu();
  QAction* Command = F.Action("calculations.hydrostatics");
  ASSERT_NE(Command, nullptr);
  ASSERT_TRUE(Command->isEnabled());

  bool FormSeen = false, ViewerSeen = false;
  int PagePixels = 0, Pages = 0;
  bool Accepted = false;
  HsWhenModal<TMavaHydrostaticsForm>(&F, [&](TMavaHydrostaticsForm* Form) {
    FormSeen = true;
    Form->DraftInput()->SetUseRange(true);
    HsType(Form->DraftInput()->StartEdit(), "0.5");
    HsType(Form->DraftInput()->EndEdit(), "2.5");
    HsType(Form->DraftInput()->StepEdit(), "0.5");
    EXPECT_EQ(Form->DraftInput()->EndEdit()->text(), "2.5");
    HsWhenModal<TMavaReportViewer>(Form, [&](TMavaReportViewer* Viewer) {
      ViewerSeen = true;
      ASSERT_TRUE(WaitFor([&] { return Viewer->PaintBox()->width() > 100; }));
      Pages = Viewer->PageCount();
      const QImage Shot = Viewer->PaintBox()->grab().toImage();
      for (int y = 0; y < Shot.height(); y += 2)
        for (int x = 0; x < Shot.width(); x += 2)
          if (qGray(Shot.pixel(x, y)) < 100) ++PagePixels;
      // Save as HTML through the tool bar.
      Files.Accept(Html);
      HsClick(HsButton(Viewer, Viewer->Action("SaveDocument")));
      // Save as PDF.
      Files.Accept(Pdf);
      HsClick(HsButton(Viewer, Viewer->Action("SaveToPDF")));
      QKeyEvent Escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(Viewer->PaintBox(), &Escape);
    });
    HsClick(HsButton(Form, Form->Action("Calculate")));
    // The viewer has closed; the table's window stays for more runs.
    HsClick(HsButton(Form, Form->Action("CloseWindow")));
    Accepted = true;
  });
  HsClickRibbon(F, Command);
  EXPECT_TRUE(FormSeen);
  EXPECT_TRUE(ViewerSeen);
  EXPECT_TRUE(Accepted);
  EXPECT_GE(Pages, 1);
  EXPECT_GT(PagePixels, 200);  // text and table rules on the white page
  for (const TRecordedMessage& M : Dialogs.Messages()) ADD_FAILURE() << "unexpected message: " << M.Text;
  // The accepted drafts went back into the project, which is now modified.
  EXPECT_EQ(F.Model().ProjectSettings->HydrostaticsInput.Drafts.GetValues().size(), 5u);
  EXPECT_TRUE(F.Model().GetFileChanged());

  ASSERT_TRUE(QFile::exists(QString::fromStdString(Html)));
  QFile Saved(QString::fromStdString(Html));
  ASSERT_TRUE(Saved.open(QIODevice::ReadOnly));
  EXPECT_TRUE(Saved.readAll().contains("Hydrostatics"));
  const QString Tidy = FindOutsideTool("tidy");
  if (Tidy.isEmpty()) {
    if (OutsideToolsRequired()) ADD_FAILURE() << "tidy is missing";
  } else {
    const TToolRun Run = RunOutsideTool(Tidy, {"-q", "-e", QString::fromStdString(Html)});
    EXPECT_TRUE(Run.Started && Run.Finished && Run.ExitCode < 2) << Run.Report();
  }
  // The PDF is there, qpdf finds it sound, and its text holds the table.
  ASSERT_TRUE(QFile::exists(QString::fromStdString(Pdf)));
  const QString Qpdf = FindOutsideTool("qpdf");
  if (Qpdf.isEmpty()) {
    if (OutsideToolsRequired()) ADD_FAILURE() << "qpdf is missing";
  } else {
    const TToolRun Run = RunOutsideTool(Qpdf, {"--check", QString::fromStdString(Pdf)});
    EXPECT_TRUE(Run.Ok()) << Run.Report();
  }
  const QString PdfToText = FindOutsideTool("pdftotext");
  if (PdfToText.isEmpty()) {
    if (OutsideToolsRequired()) ADD_FAILURE() << "pdftotext is missing";
  } else {
    const TToolRun Run = RunOutsideTool(PdfToText, {QString::fromStdString(Pdf), "-"});
    ASSERT_TRUE(Run.Ok()) << Run.Report();
    EXPECT_TRUE(Run.Out.contains("Hydrostatics")) << Run.Out.left(2000).toStdString();
  }
  F.Model().SetFileChanged(false);
}
