// The main window headless (offscreen): commands and their enabling rules,
// the status bar, Cancel, closing, the claim of a second instance, crash
// recovery after a killed process, language changes and the dialogs.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <set>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/MavaExceptionLogger.h"
#include "app/MavaLanguageSupport.h"
#include "app/MavaMainRibbon.h"
#include "ui/RibbonBuilder.h"
#include "ui/gui/Ribbon.h"
#include "ui/gui/RibbonPaneView.h"
#include "ui/gui/RibbonFileMenuItem.h"
#include "app/gui/MavaApplication.h"
#include "app/gui/MavaEditProjectUnitsDlg.h"
#include "app/gui/MavaMainForm.h"
#include "app/gui/MavaProgressBar.h"
#include "app/gui/MavaPreferencesDlg.h"
#include "app/gui/MavaProjectSettingsDlg.h"
#include "app/gui/MavaShellWidgets.h"
#include "foundation/MavaFileBuffer.h"
#include "hydrostatics/gui/MavaHydrostaticsForm.h"
#include "model/MavaEdit.h"
#include "model/MavaPreferences.h"
#include "model/MavaIntersection.h"
#include "reports/MavaReportViewerWindow.h"
#include "reports/MavaShownReport.h"
#include "model/MavaProjectUnits.h"
#include "model/MavaReferenceImage.h"
#include "model/TavrenUndo.h"
#include "model/gui/MavaSelectLayersDialog.h"
#include "support/OpenGLTestApplication.h"
#include "support/HullFixtures.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingFileDialogs.h"
#include "support/TempXdgHome.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"
#include "viewports/gui/MavaClippingPlanesDialog.h"
#include "viewports/gui/MavaSaveImageDialog.h"
#include "support/TestFolders.h"

// LeakSanitizer looks this function up by its fixed name, hence the C linkage, and drops the leaks
// whose stack passes through the named library. The definition is weak, so a program that links
// another one gets no duplicate symbol.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// The initializer runs before main, which is what registers the environment; the variable itself
// is not read. GoogleTest takes ownership of the object and deletes it. The application type
// matters: the exception logger test below requires the running application to be a
// TMavaApplication.
const testing::Environment* const App =
    testing::AddGlobalTestEnvironment(new TGuiTestEnvironment<TMavaApplication>);

// Returned by value, so a test can add a command line model or safe mode to its own copy before it
// builds the form. The form gets its options in the constructor, so they must be complete by then.
TMainFormOptions Headless() {
  TMainFormOptions O;
  O.CheckOpenGL = false;
  return O;
}

// A saved model with a small net, claimed by nobody.
std::string SaveSmallModel(const QTemporaryDir& Dir, const char* Name = "hull.ovm") {
  auto M = TTavren::Create();
  // A grid of 3 by 2 quads gives 6 control faces, the count that the command line test expects
  // after loading the file.
  AddQuadGrid(*M->Surface, 3, 2, 1.0);
  const std::string File = Dir.filePath(Name).toStdString();
  // The recorder must exist and hold its answer before SaveFileAs runs, since that call asks for
  // the file name at once.
  TFileDialogRecorder Files;
  Files.Accept(File);
  EXPECT_TRUE(M->Edit->SaveFileAs());
  return File;
}

TEST(MainForm, EveryCommandIsOneActionInItsMenu) {
  TTempXdgHome Home;
  TMainForm F(Headless());
  for (const auto& C : F.Commands().Commands()) {
    SCOPED_TRACE(C->Id);
    QAction* A = F.Action(C->Id);
    ASSERT_NE(A, nullptr);
    // Counts over the direct entries of every top-level menu. An action listed twice, even within
    // one menu, gives 2 and fails; an entry that sits in a submenu is not counted.
    int InMenus = 0;
    for (QAction* MenuAction : F.menuBar()->actions())
      if (MenuAction->menu()) InMenus += MenuAction->menu()->actions().count(A);
    // The ribbon's combo boxes are commands of no menu (their state is a command's).
    EXPECT_EQ(InMenus, C->Menu.empty() ? 0 : 1);
  }
}

TEST(MainForm, TheRibbonShowsTheRegistryEveryCommandOnceAndTheMenuBarCanGo) {
  TTempXdgHome Home;
  TMainForm F(Headless());
  // Every command is in a menu or the ribbon, none twice in the ribbon.
  const std::vector<std::string> Problems = RibbonCoverageProblems(F.Commands(), MainRibbonDescription());
  for (const std::string& P : Problems) ADD_FAILURE() << P;
  ASSERT_NE(F.Ribbon(), nullptr);
  TRibbonControl& R = F.Ribbon()->Control();
  for (const std::string& Id : RibbonCommandIds(MainRibbonDescription()))
    EXPECT_EQ(RibbonButtonsOf(R, F.Action(Id)).size(), 1u) << Id;
  // No tool bar: the ribbon replaced it.
  EXPECT_TRUE(F.findChildren<QToolBar*>().isEmpty());
  // State reaches the buttons only through the actions UpdateMenu sets.
  TRibbonBaseButton* Save = RibbonButtonsOf(R, F.Action("file.save")).front();
  EXPECT_FALSE(Save->Enabled());
  AddQuadGrid(*F.Model().Surface, 2, 2, 1.0);
  F.Model().SetFileChanged(true);
  // Neither the new faces nor the modified flag reaches the Save button alone. The enabled states
  // are worked out here and set on the actions, from which the button takes them.
  F.UpdateMenu();
  EXPECT_TRUE(Save->Enabled());
  // The menu bar goes and comes back by its View command; its shortcut
  // stays with the window.
  F.Action("view.menubar")->trigger();
  // The form is never shown in this test, so isVisible would be false with the menu bar on or off.
  // isHidden tells whether the bar itself was hidden.
  EXPECT_TRUE(F.menuBar()->isHidden());
  EXPECT_FALSE(F.Action("view.menubar")->isChecked());
  EXPECT_TRUE(F.actions().contains(F.Action("file.save")));
  F.Action("view.menubar")->trigger();
  EXPECT_FALSE(F.menuBar()->isHidden());

  // A narrow window: the Home tab's panes shrink (the control net's first,
  // the file pane's last) and then overflow at the right; what is cut off
  // is still in a menu.
  R.SetWidth(120);
  // The item rectangles are read straight afterwards and the window is never painted here, so the
  // layout for the width of 120 has to be settled first.
  R.ValidateMetrics();
  TRibbonTab* HomeTab = R.Tabs().Items(0);
  int Cut = 0;
  for (std::int32_t p = 0; p < HomeTab->Panes().Count(); ++p)
    for (std::int32_t i = 0; i < HomeTab->Panes().Items(p)->Items().Count(); ++i) {
      auto* B = dynamic_cast<TRibbonBaseButton*>(HomeTab->Panes().Items(p)->Items().Items(i));
      if (!B || B->ItemRect().Right <= R.TabContentsRect().Right) continue;
      // The precision and layer boxes are the ribbon's alone.
      if (const TMavaCommand* C = F.Commands().Find(B->Action()->objectName().toStdString()); C && C->Menu.empty())
        continue;
      // Reached only by a button whose right edge lies beyond the visible tab contents and whose
      // command has a menu. Each of these must appear in exactly one place in the menus.
      ++Cut;
      int InMenus = 0;
      for (QAction* M : F.menuBar()->actions())
        if (M->menu()) InMenus += M->menu()->actions().count(B->Action());
      EXPECT_EQ(InMenus, 1) << B->Action()->objectName().toStdString();
    }
  // Without this the loop could pass with nothing cut off at all, and the menu check would prove
  // nothing.
  EXPECT_GT(Cut, 0);
  EXPECT_NE(RibbonButtonsOf(R, F.Action("file.open")).front()->CurrentState(), TRibbonItemState::isLarge);
  F.Model().SetFileChanged(false);
}

// The design hydrostatics, Bonjean and draught-mark commands run their
// reports (the viewer window left out) and Bonjean asks through the dialog
// service; the first two need a hull.
TEST(MainForm, TheHydrostaticReportCommandsShowTheirReports) {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  // The factory is shared by the whole program, so the earlier one is kept and put back at the
  // end. The inner block destroys the form before that, while the factory without windows is still
  // in place.
  TMavaReportViewerFactory Previous =
      SetReportViewerFactory([]() -> std::unique_ptr<IMavaReportViewerWindow> { return nullptr; });
  {
    TMainForm F(Headless());
    TTavren& M = F.Model();
    F.UpdateMenu();
    EXPECT_FALSE(F.Action("calculations.designhydrostatics")->isEnabled());
    EXPECT_FALSE(F.Action("calculations.bonjean")->isEnabled());
    EXPECT_TRUE(F.Action("calculations.draughtmarks")->isEnabled());
    QTemporaryDir Dir;
    const QString Copy = Dir.filePath("box_barge.ovm");
    ASSERT_TRUE(QFile::copy(QString(ORLAVO_TEST_SOURCE) + "/../examples/box_barge.ovm", Copy));
    ASSERT_TRUE(M.Edit->LoadFile(Copy.toStdString(), false, false));
    ASSERT_NE(M.Edit->AddIntersection(1, 15.0, 0.0), nullptr);
    F.UpdateMenu();
    // Clearing the last report first makes a command that produces none return "(none)" instead of
    // the title of the run before it.
    const auto Run = [&](const char* Id) {
      M.Edit->LastReport.reset();
      F.Action(Id)->trigger();
      return M.Edit->LastReport ? M.Edit->LastReport->Title : std::string("(none)");
    };
    // One set of answers for the three prompts: start draft 0, end draft 3, step 0.5. The first
    // Bonjean run uses it up, so the second finds no answer waiting and counts as cancelled.
    Dialogs->InputAnswers.push_back({"0", "3", "0.5"});
    EXPECT_EQ(Run("calculations.bonjean"), "Bonjean curves");
    ASSERT_EQ(Dialogs->Inputs.size(), 1u);
    EXPECT_EQ(Dialogs->Inputs[0].first, "Bonjean curves");
    EXPECT_EQ(Dialogs->Inputs[0].second, (std::vector<std::string>{"Start draft", "End draft", "Draft step"}));
    EXPECT_EQ(Run("calculations.bonjean"), "(none)");  // cancelled
    EXPECT_EQ(Run("calculations.designhydrostatics"), "Design hydrostatics report");
    EXPECT_EQ(Run("calculations.draughtmarks"), "Draught marks");
    M.SetFileChanged(false);
  }
  SetReportViewerFactory(std::move(Previous));
}

TEST(MainForm, OneUpdateMenuPassRedrawsTheRibbonOnce) {
  TTempXdgHome Home;
  TMainForm F(Headless());
  // No viewport windows: there is no OpenGL offscreen.
  F.OnCreateDefaultViewport = [](TMainForm&) {};
  F.resize(1200, 700);
  F.show();
  TRibbonControl& R = F.Ribbon()->Control();
  // The first drawing has to be over before the counters are read, and the events still queued are
  // then worked off. Otherwise the drawing that belongs to showing the window would be counted
  // against the calculation.
  ASSERT_TRUE(WaitFor([&] { return R.BufferCount() > 0; }));
  QCoreApplication::processEvents();
  const int Buffers = R.BufferCount(), Layouts = R.LayoutCount();
  // Starting at -1 makes the check for exactly one drawing fail if the calculation body never
  // runs.
  int Drawn = -1, Laid = -1;
  bool AllOff = true;
  // The calculation's UpdateMenu disables every command at once: dozens of
  // actions change, the ribbon draws once.
  F.RunCalculation([&] {
    for (const auto& C : F.Commands().Commands()) AllOff = AllOff && !F.Action(C->Id)->isEnabled();
    // Repaints wait in the event queue. They are delivered here, inside the calculation, because
    // its end enables the commands again and would add a redraw of its own to the count.
    QCoreApplication::processEvents();
    Drawn = R.BufferCount() - Buffers;
    Laid = R.LayoutCount() - Layouts;
  });
  EXPECT_TRUE(AllOff);
  EXPECT_EQ(Drawn, 1);
  EXPECT_LE(Laid, 1);
  F.close();
}

TEST(MainForm, TheRibbonTakesTheStoredSchemeAndTheRecentFilesWithTheirClaims) {
  TTempXdgHome Home;
  QTemporaryDir Dir;
  const std::string File = SaveSmallModel(Dir);
  TMainForm F(Headless());
  // The stored index alone does not change the ribbon; ApplyRibbonStyle reads it and sets the
  // style. Index 7 gives the black scheme, and the later 42 leaves that scheme standing.
  F.Model().Preferences->SetSkinIndex(7);
  F.ApplyRibbonStyle();
  EXPECT_EQ(F.Ribbon()->Control().Style(), TRibbonStyle::rsOffice2019Black);
  F.Model().Preferences->SetSkinIndex(42);  // out of range: kept
  F.ApplyRibbonStyle();
  EXPECT_EQ(F.Ribbon()->Control().Style(), TRibbonStyle::rsOffice2019Black);
  F.Model().Edit->AddToRecentFiles(File);
  F.RebuildRecentFileMenu();
  ASSERT_NE(F.RecentFilesDropdown(), nullptr);
  const QList<QAction*> Entries = F.RecentFilesDropdown()->Menu()->actions();
  ASSERT_EQ(Entries.size(), 1);
  // This pointer is used through the rest of the test, across two more openings of the menu. The
  // opening must therefore refresh the existing item in place; replacing the items would leave the
  // pointer dangling.
  auto* Entry = dynamic_cast<TRibbonFileMenuItem*>(Entries[0]);
  ASSERT_NE(Entry, nullptr);
  EXPECT_EQ(Entry->text(), "hull.ovm");
  EXPECT_EQ(Entry->FileName, QFileInfo(QString::fromStdString(File)).absoluteFilePath());
  EXPECT_EQ(Entry->Folder, QDir::toNativeSeparators(Dir.path()));
  EXPECT_TRUE(Entry->DateText.startsWith("Today"));
  EXPECT_FALSE(Entry->Locked);
  EXPECT_TRUE(Entry->isEnabled());
  // Starts as true, so a calculation that never calls its body cannot pass the check that the
  // entry was disabled.
  bool During = true;
  F.RunCalculation([&] { During = Entry->isEnabled(); });
  EXPECT_FALSE(During);
  // Another instance claims the file: the next opening shows the lock.
  auto Other = TTavren::Create();
  {
    TDialogRecorder Quiet;
    ASSERT_TRUE(Other->Edit->LoadFile(File, true, true));
  }
  std::string Claimant;
  bool Active = false;
  // Fills in the claimant's name as the claim gives it, to be compared with the name that the menu
  // entry shows.
  ASSERT_TRUE(F.Model().Edit->CheckClaim(File, Claimant, Active, false));
  emit F.RecentFilesDropdown()->Menu()->aboutToShow();
  EXPECT_TRUE(Entry->Locked);
  EXPECT_EQ(Entry->LockedBy.toStdString(), Claimant);
  // Destroying the other model releases its claim. With the file removed as well, the entry must
  // end up disabled but no longer locked.
  Other.reset();
  // A file that went away is disabled at the next opening.
  QFile::remove(QString::fromStdString(File));
  emit F.RecentFilesDropdown()->Menu()->aboutToShow();
  EXPECT_FALSE(Entry->isEnabled());
  EXPECT_FALSE(Entry->Locked);
}

TEST(MainForm, RecentFileDatesSayTodayAndYesterday) {
  // A fixed present moment, passed in as an argument, keeps the test independent of the clock.
  const QDateTime Now(QDate(2026, 3, 10), QTime(15, 0));
  EXPECT_EQ(RecentFileDateText(QDateTime(QDate(2026, 3, 10), QTime(9, 5)), Now).rfind("Today ", 0), 0u);
  // Only 15 hours and 1 minute lie between the two moments, yet the text says yesterday: the
  // calendar day decides, not a span of 24 hours. Finding the prefix at position 0 means the text
  // starts with it.
  EXPECT_EQ(RecentFileDateText(QDateTime(QDate(2026, 3, 9), QTime(23, 59)), Now).rfind("Yesterday ", 0), 0u);
  // Nine days back the text is the locale's long date alone, without the time of day.
  EXPECT_EQ(RecentFileDateText(QDateTime(QDate(2026, 3, 1), QTime(9, 5)), Now),
            QLocale().toString(QDate(2026, 3, 1), QLocale::LongFormat).toStdString());
}

TEST(MainForm, PastingABackgroundImageTakesTheClipboardPictureAsOneStep) {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  TMainForm F(Headless());
  TTavren& M = F.Model();
  // Nothing on the clipboard: said so, nothing added.
  QGuiApplication::clipboard()->clear();
  F.Action("view.pastebackgroundimage")->trigger();
  EXPECT_EQ(M.NumberOfBackgroundImages(), 0);
  ASSERT_EQ(Dialogs.Count(), 1u);
  EXPECT_EQ(Dialogs.Messages()[0].Text, "The clipboard holds no picture.");

  QImage Picture(32, 16, QImage::Format_RGB32);
  Picture.fill(Qt::darkCyan);
  QGuiApplication::clipboard()->setImage(Picture);
  F.Action("view.pastebackgroundimage")->trigger();
  ASSERT_EQ(M.NumberOfBackgroundImages(), 1);
  EXPECT_EQ(M.BackgroundImage(0)->PictureWidth, 32);
  EXPECT_EQ(M.BackgroundImage(0)->PictureHeight, 16);
  F.UpdateMenu();
  EXPECT_TRUE(F.Action("edit.undo")->isEnabled());
  // A single undo has to take the picture away again, which shows that pasting made one step and
  // not several.
  F.Action("edit.undo")->trigger();
  EXPECT_EQ(M.NumberOfBackgroundImages(), 0);
}

TEST(MainForm, SaveFollowsTheModelAndTheClaim) {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  TMainForm F(Headless());
  QAction* Save = F.Action("file.save");
  QAction* SaveAs = F.Action("file.saveas");
  F.UpdateMenu();
  EXPECT_FALSE(Save->isEnabled());
  EXPECT_FALSE(SaveAs->isEnabled());
  EXPECT_FALSE(F.Action("edit.undo")->isEnabled());
  // An edit as commands make it: snapshot, change, modified.
  F.Model().Edit->CreateUndoObject(true, "grid");
  AddQuadGrid(*F.Model().Surface, 2, 2, 1.0);
  F.Model().SetFileChanged(true);
  F.UpdateMenu();
  EXPECT_TRUE(Save->isEnabled());
  EXPECT_TRUE(SaveAs->isEnabled());
  EXPECT_TRUE(F.Action("edit.undo")->isEnabled());
  EXPECT_TRUE(F.windowTitle().endsWith("*"));
  // The model is still modified, so only the read-only state can turn Save off. Save As stays on,
  // because it writes to another file.
  F.Model().ReadOnly = true;
  F.UpdateMenu();
  EXPECT_FALSE(Save->isEnabled());
  EXPECT_TRUE(SaveAs->isEnabled());
}

TEST(MainForm, SecondInstanceOpensAClaimedModelReadOnlyAndNamesTheClaimant) {
  TTempXdgHome Home;
  QTemporaryDir Dir;
  const std::string File = SaveSmallModel(Dir);
  // The first instance: a model that holds the file's claim.
  auto First = TTavren::Create();
  {
    // Scoped to this one load, so that whatever it might ask is not mixed into the messages
    // counted for the second instance.
    TDialogRecorder Quiet;
    ASSERT_TRUE(First->Edit->LoadFile(File, true, true));
  }
  // The claim is a file beside the model with the extension .lck in place of .ovm.
  ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(File).replace(".ovm", ".lck")));
  TDialogRecorder Dialogs;
  Dialogs->ChoiceAnswers = {0};  // "Open read only"
  TMainForm F(Headless());
  ASSERT_TRUE(F.OpenModel(File));
  EXPECT_TRUE(F.Model().ReadOnly);
  ASSERT_EQ(Dialogs.Messages().size(), 1u);
  std::string Claimant;
  bool Active = false;
  // The first model is still alive here, so the claim must be reported as active and with a name.
  // That same name has to appear in the question put to the second instance.
  ASSERT_TRUE(F.Model().Edit->CheckClaim(File, Claimant, Active, false));
  EXPECT_TRUE(Active);
  ASSERT_FALSE(Claimant.empty());
  EXPECT_NE(Dialogs.Messages()[0].Text.find(Claimant), std::string::npos) << Dialogs.Messages()[0].Text;
  F.UpdateMenu();
  EXPECT_FALSE(F.Action("file.save")->isEnabled());
  EXPECT_TRUE(F.Action("file.saveas")->isEnabled());
  EXPECT_TRUE(F.windowTitle().contains("read only"));
  // The recent-file menu marks the claimed file.
  ASSERT_EQ(F.Model().Edit->RecentFiles.size(), 1u);
  // The entry texts are made when the menu is rebuilt, not when a claim changes. That is why the
  // menu is rebuilt here and once more after the first model has gone.
  F.RebuildRecentFileMenu();
  ASSERT_EQ(F.RecentFilesMenu()->actions().size(), 1);
  EXPECT_TRUE(F.RecentFilesMenu()->actions()[0]->text().contains("(in use by"));
  // Once the first instance lets go, the mark goes too.
  First.reset();
  F.RebuildRecentFileMenu();
  EXPECT_FALSE(F.RecentFilesMenu()->actions()[0]->text().contains("(in use by"));
}

TEST(MainForm, CommandLineModelThatIsMissingIsReported) {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  TMainFormOptions O = Headless();
  O.CommandLine.ModelFile = "/nonexistent/where.ovm";
  int DefaultViewports = 0;
  TMainForm F(O);
  // Set before FormShow, which is where the default viewport is asked for. Counting the calls
  // stands in for creating a window that would need OpenGL.
  F.OnCreateDefaultViewport = [&](TMainForm&) { ++DefaultViewports; };
  ASSERT_TRUE(F.FormShow());
  ASSERT_GE(Dialogs.Messages().size(), 1u);
  EXPECT_EQ(Dialogs.Messages()[0].Text, "Unable to open file /nonexistent/where.ovm");
  // Nothing opened: one 3D viewport window on the empty model.
  EXPECT_EQ(DefaultViewports, 1);
}

TEST(MainForm, CommandLineOpensTheModelWithItsClaim) {
  TTempXdgHome Home;
  QTemporaryDir Dir;
  const std::string File = SaveSmallModel(Dir);
  TDialogRecorder Dialogs;
  TMainFormOptions O = Headless();
  O.CommandLine.ModelFile = File;
  TMainForm F(O);
  ASSERT_TRUE(F.FormShow());
  EXPECT_EQ(F.Model().GetFilename(), File);
  EXPECT_EQ(F.Model().Surface->NumberOfControlFaces(), 6);
  EXPECT_TRUE(F.Model().Edit->Claims.HasClaim());
  EXPECT_FALSE(F.Model().ReadOnly);
  EXPECT_TRUE(Dialogs.Messages().empty());
  // The next start lists it among the recent files (kept in the preferences).
  ASSERT_TRUE(F.FormClose());
  // Both forms use the same temporary home, so the second one reads the preferences that closing
  // the first has written. It has to be closed before this one shows.
  TMainForm Next(Headless());
  ASSERT_TRUE(Next.FormShow());
  ASSERT_EQ(Next.RecentFilesMenu()->actions().size(), 1);
  EXPECT_TRUE(Next.RecentFilesMenu()->actions()[0]->isEnabled());
  EXPECT_TRUE(Next.RecentFilesMenu()->actions()[0]->text().contains("hull"));
}

TEST(MainForm, ACommandLineModelNamedRelativeIsKeptByItsFullName) {
  TTempXdgHome Home;
  QTemporaryDir Dir;
  const std::string File = SaveSmallModel(Dir);
  const QString Before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(Dir.path()));
  TDialogRecorder Dialogs;
  TMainFormOptions O = Headless();
  O.CommandLine.ModelFile = "hull.ovm";
  TMainForm F(O);
  // The result is kept in a variable because a failing ASSERT returns from the test at once. The
  // working directory belongs to the whole process, so it is put back before anything is asserted.
  const bool Shown = F.FormShow();
  QDir::setCurrent(Before);
  ASSERT_TRUE(Shown);
  EXPECT_EQ(F.Model().GetFilename(), QFileInfo(QString::fromStdString(File)).absoluteFilePath().toStdString());
  ASSERT_EQ(F.Model().Edit->RecentFiles.size(), 1u);
  EXPECT_TRUE(QFileInfo(QString::fromStdString(F.Model().Edit->RecentFiles[0])).isAbsolute());
}

TEST(MainForm, CrashRecoveryAfterAKilledProcessRestoresTheEdit) {
  TTempXdgHome Home;
  // The child inherits the temporary home through its environment, so the crash file it writes
  // lies where the parent's form looks for one.
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    // The crashing instance: an accepted edit writes its crash file, then
    // the process dies without any chance to clean up.
    auto M = TTavren::Create();
    M->Edit->CreateUndoObject(true, "before");
    // A grid of 4 by 1 quads: the 4 faces that the parent must find in the recovered model.
    AddQuadGrid(*M->Surface, 4, 1, 0.5);
    M->SetFileChanged(true);
    M->Edit->CreateUndoObject(true, "grid");
    ::kill(::getpid(), SIGKILL);
    // Reached only if the signal did not end the process. It leaves without going back into the
    // test runner, and a normal exit makes the parent's check for a signal fail.
    _exit(3);
  }
  int Status = 0;
  // Waiting for the child also orders the two processes: it is dead, and its crash file as
  // complete as it will get, before the parent's form starts.
  ASSERT_EQ(waitpid(Child, &Status, 0), Child);
  ASSERT_TRUE(WIFSIGNALED(Status));
  ASSERT_EQ(WTERMSIG(Status), SIGKILL);

  TDialogRecorder Dialogs;
  // Accepts the offer to recover.
  Dialogs->Answers = {mrYes};
  TMainForm F(Headless());
  ASSERT_TRUE(F.FormShow());
  ASSERT_EQ(Dialogs.Messages().size(), 1u);
  EXPECT_NE(Dialogs.Messages()[0].Text.find("Do you want to try to attempt to recover"), std::string::npos);
  EXPECT_EQ(F.Model().Surface->NumberOfControlFaces(), 4);
  // The recovered edits exist in no file of the user's, so the model must count as modified and
  // closing it will ask.
  EXPECT_TRUE(F.Model().GetFileChanged());
  // The crash file is no project of the user's.
  EXPECT_TRUE(F.Model().Edit->RecentFiles.empty());
  EXPECT_EQ(F.Model().Preferences->LastProject, "");
  EXPECT_FALSE(F.Model().Edit->Claims.HasClaim());
  // Taken over: the next start has nothing to offer.
  TDialogRecorder Again;
  // Started in the same home while the first form still exists. No message may come, because the
  // first recovery has already dealt with the crash file.
  TMainForm Second(Headless());
  ASSERT_TRUE(Second.FormShow());
  EXPECT_TRUE(Again.Messages().empty());
}

// A long import lets the window repaint while it builds the model; a close
// asked for meanwhile is refused, and the import ends as it would have.
TEST(MainForm, AnImportUnderWayKeepsTheWindowOpen) {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  TFileDialogRecorder Files;
  QTemporaryDir Dir;
  TMainForm F(Headless());
  // The layout of a binary STL file: 80 bytes of header, a 32-bit triangle count, then 50 bytes
  // for each triangle. With 2400 triangles that makes 84 + 2400 * 50 = 120084 bytes.
  std::string stl(80, ' ');
  const std::uint32_t n = 2400;
  stl.append(reinterpret_cast<const char*>(&n), 4);
  for (std::uint32_t t = 0; t < n; ++t) {
    // The triangles lie in two rows. For t = 5, x is 2 and y is 1, so the corners are (2, 1, 0),
    // (3, 1, 0) and (2, 2, 0.5).
    const float x = float(t / 2), y = float(t % 2);
    // Twelve floats: a normal left at zero, then the three corners.
    const float tri[12] = {0, 0, 0, x, y, 0, x + 1, y, 0, x, y + 1, 0.5f};
    stl.append(reinterpret_cast<const char*>(tri), sizeof tri);
    // The two attribute bytes that end each record. The length is given because a plain C string
    // would stop at the first zero and append nothing.
    stl.append("\0\0", 2);
  }
  const std::string File = Dir.filePath("strip.stl").toStdString();
  {
    // The inner block closes the file, and so flushes it, before the import reads it.
    QFile Out(QString::fromStdString(File));
    ASSERT_TRUE(Out.open(QIODevice::WriteOnly));
    Out.write(stl.data(), (qint64)stl.size());
  }
  bool Tried = false, Closed = true;
  // A timer of zero milliseconds fires at the next pass through the event loop. Nothing runs the
  // loop between here and the trigger below, so the close request arrives while the import command
  // is at work. Tried proves that it did arrive.
  QTimer::singleShot(0, [&] {
    Tried = true;
    Closed = F.FormClose();
  });
  Files.Accept(File);
  Dialogs.Answer(mrNo);  // the main particulars: not now
  F.Action("import.stl")->trigger();
  EXPECT_TRUE(Tried);
  EXPECT_FALSE(Closed);
  // The flag has to be cleared at the end, or the window could not be closed afterwards; the last
  // line of the test closes it.
  EXPECT_FALSE(F.Model().Edit->ImportRunning);
  // One control face for each triangle, so the refused close has cost the import nothing.
  EXPECT_EQ(F.Model().Surface->NumberOfControlFaces(), (std::int32_t)n);
  Dialogs.Answer(mrNo);  // the imported model: not saved
  EXPECT_TRUE(F.FormClose());
}

TEST(MainForm, ClosingAModifiedModelAsksAndKeepsTheCrashFileOnlyWithShift) {
  for (const bool Shift : {false, true}) {
    SCOPED_TRACE(Shift ? "Shift held" : "no Shift");
    TTempXdgHome Home;
    TDialogRecorder Dialogs;
    TMainForm F(Headless());
    // Replaces the reading of the keyboard, so that both cases run without a real key being held.
    F.ShiftHeld = [Shift] { return Shift; };
    F.Model().Edit->CreateUndoObject(true, "x");
    F.Model().SetFileChanged(true);
    const std::string Crash = F.Model().Preferences->AutoBackupName();
    // The crash file is there as soon as the edit is recorded and marked. The test needs it in
    // place, or its absence after closing would say nothing.
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(Crash)));
    // The first close is answered with Cancel and must be refused; the second is answered with No
    // and goes through without saving.
    Dialogs->Answers = {mrCancel, mrNo};
    EXPECT_FALSE(F.FormClose());
    EXPECT_TRUE(F.FormClose());
    EXPECT_EQ(Dialogs.Messages()[0].Text, "The current model has been changed!\nDo you want to save it first?");
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(F.Model().Preferences->Filename())));
    // Closing removes the crash file unless Shift is held, so its presence must equal the value of
    // Shift.
    EXPECT_EQ(QFileInfo::exists(QString::fromStdString(Crash)), Shift);
  }
}

// Exit, the window's close button and Ctrl+Q offer to save the edits, throw
// them away or stay; a save that is cancelled or fails keeps the program open.
TEST(MainForm, ExitWithUnsavedChangesOffersSaveDiscardAndCancel) {
  struct TCase {
    const char* Name;
    TModalResult Answer;
    bool SaveDialogAccepted, Closes, Saved;
  };
  const TCase Cases[] = {
      {"cancel", mrCancel, false, false, false},
      {"save", mrYes, true, true, true},
      {"save, then the save dialog is cancelled", mrYes, false, false, false},
      {"discard", mrNo, false, true, false},
  };
  // Four answers, each by two ways of leaving, make eight runs. Each has its own home, folder and
  // form, so that nothing saved in one is found in the next.
  for (const TCase& C : Cases)
    for (const bool ByWindow : {false, true}) {
      SCOPED_TRACE(std::string(C.Name) + (ByWindow ? ", window closed" : ", File > Exit"));
      TTempXdgHome Home;
      QTemporaryDir Dir;
      const std::string Target = Dir.filePath("edited.ovm").toStdString();
      TDialogRecorder Dialogs;
      TFileDialogRecorder Files;
      TMainForm F(Headless());
      ASSERT_TRUE(F.FormShow());
      F.Model().Edit->CreateUndoObject(true, "x");
      F.Model().SetFileChanged(true);
      Dialogs->Answers = {C.Answer};
      if (C.SaveDialogAccepted)
        Files.Accept(Target);
      else
        Files.Cancel();
      // The form has to be visible first, because the outcome is judged by whether it still is
      // afterwards.
      F.show();
      // Closing the window returns whether it was accepted. The exit command is run without a
      // result, so the visibility check below covers both ways.
      if (ByWindow)
        EXPECT_EQ(F.close(), C.Closes);
      else
        F.Commands().Execute("file.exit");
      EXPECT_EQ(!F.isVisible(), C.Closes);
      ASSERT_FALSE(Dialogs.Messages().empty());
      EXPECT_EQ(Dialogs.Messages()[0].Text, "The current model has been changed!\nDo you want to save it first?");
      EXPECT_EQ(QFileInfo::exists(QString::fromStdString(Target)), C.Saved);
      // Discarding closes the window but leaves the model marked as modified; only a save that
      // succeeded clears the mark.
      EXPECT_EQ(F.Model().GetFileChanged(), !C.Saved);
    }
}

TEST(MainForm, SafeModeNeitherReadsNorSavesThePreferences) {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  TMainFormOptions O = Headless();
  O.SafeMode = true;
  TMainForm F(O);
  ASSERT_TRUE(F.FormShow());
  ASSERT_TRUE(F.FormClose());
  // The home is new, so a preferences file could only come from this run.
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(F.Model().Preferences->Filename())));
  EXPECT_TRUE(F.windowTitle().contains("Safe mode"));
}

TEST(MainForm, ProgressIsShownThroughTheModelAndCancelAborts) {
  TTempXdgHome Home;
  TMainForm F(Headless());
  TTavren& M = F.Model();
  // This text has to survive the progress display: the bar shows "Calculating" while the steps run
  // and must return to "Ready" after the reset.
  M.SetStatusText("Ready");
  M.InitProgress(100000, 0, "Calculating");
  EXPECT_EQ(F.ProgressBar()->State().Max(), 100000);
  // Taken after the setup, so that only the repaints caused by the steps are counted.
  const int Before = F.ProgressBar()->Repaints();
  for (int i = 0; i < 100000; ++i) M.StepProgress(1);
  EXPECT_EQ(F.ProgressBar()->State().Position(), 100000);
  EXPECT_EQ(F.ProgressBar()->State().ShownText(), "Calculating");
  // Tens of thousands of steps, a handful of repaints.
  EXPECT_LT(F.ProgressBar()->Repaints() - Before, 200);
  M.ResetProgress();
  EXPECT_EQ(F.ProgressBar()->State().ShownText(), "Ready");

  auto* Cancel = F.findChild<QPushButton*>("CancelCalculation");
  ASSERT_NE(Cancel, nullptr);
  EXPECT_FALSE(Cancel->isEnabled());
  // Declared outside the calculation because the count is checked after it has ended.
  int Steps = 0;
  const bool Completed = F.RunCalculation([&] {
    EXPECT_TRUE(Cancel->isEnabled());
    EXPECT_FALSE(F.Action("file.open")->isEnabled());
    for (; Steps < 1000; ++Steps) {
      // The click takes effect at once, so the CalculationStep in this same pass already reports
      // the cancel. The loop breaks before Steps is raised, which leaves it at exactly 10.
      if (Steps == 10) Cancel->click();
      if (M.Edit->CalculationStep()) break;
    }
  });
  EXPECT_FALSE(Completed);
  EXPECT_EQ(Steps, 10);
  EXPECT_FALSE(Cancel->isEnabled());
  EXPECT_TRUE(F.Action("file.open")->isEnabled());
  // The hook that lets a calculation notice Cancel is only lent to it. It must be gone afterwards,
  // or later work on the model would still call into the finished run.
  EXPECT_FALSE(M.Edit->OnCalculationStep);
}

TEST(MainForm, UndoIsOfferedOnlyWhileThereIsAStateToGoBackTo) {
  TTempXdgHome Home;
  TMainForm F(Headless());
  TTavren& M = F.Model();
  // Refreshes the menu before it looks, because an action keeps its old state until UpdateMenu
  // runs.
  auto Enabled = [&](const char* Id) {
    F.UpdateMenu();
    return F.Action(Id)->isEnabled();
  };
  EXPECT_FALSE(Enabled("edit.undo"));
  // The snapshot comes before the change. Taken afterwards, it would already hold the new faces
  // and the undo could not return to the empty model.
  M.Edit->CreateUndoObject(true, "grid");
  AddQuadGrid(*M.Surface, 2, 1, 1.0);
  M.SetFileChanged(true);
  ASSERT_TRUE(Enabled("edit.undo"));
  EXPECT_FALSE(Enabled("edit.redo"));
  F.Action("edit.undo")->trigger();
  EXPECT_EQ(M.Surface->NumberOfControlFaces(), 0);
  // Back at the first state: nothing older to restore.
  EXPECT_FALSE(Enabled("edit.undo"));
  ASSERT_TRUE(Enabled("edit.redo"));
  // One redo brings the change back.
  F.Action("edit.redo")->trigger();
  EXPECT_EQ(M.Surface->NumberOfControlFaces(), 2);
  EXPECT_TRUE(Enabled("edit.undo"));
  EXPECT_FALSE(Enabled("edit.redo"));
}

TEST(MainForm, NoRecentFileOpensWhileACalculationRuns) {
  // The calculation processes user input so that Cancel can be pressed; a
  // recent file opened then would replace the model under the calculation.
  TTempXdgHome Home;
  QTemporaryDir Dir;
  const std::string File = SaveSmallModel(Dir);
  TMainForm F(Headless());
  F.Model().Edit->AddToRecentFiles(File);
  ASSERT_TRUE(F.RecentFilesMenu()->isEnabled());
  // Starts as true, so the test fails if the calculation body never runs.
  bool EnabledDuring = true;
  F.RunCalculation([&] { EnabledDuring = F.RecentFilesMenu()->isEnabled(); });
  EXPECT_FALSE(EnabledDuring);
  EXPECT_TRUE(F.RecentFilesMenu()->isEnabled());
}

TEST(MainForm, ChangingTheLanguageRelabelsTheWindow) {
  TTempXdgHome Home;
  QTemporaryDir Dir;
  {
    // The file name is made of the application name and the language code that LoadLanguage is
    // given below. The block closes the file before it is read.
    QFile Po(Dir.filePath("Orlavo.de.po"));
    ASSERT_TRUE(Po.open(QIODevice::WriteOnly));
    Po.write("msgid \"&File\"\nmsgstr \"&Datei\"\n\nmsgid \"&Save\"\nmsgstr \"&Speichern\"\n\n"
             "msgid \"Units\"\nmsgstr \"Einheiten\"\n\nmsgid \"Home\"\nmsgstr \"Start\"\n\n"
             "msgid \"File\"\nmsgstr \"Datei\"\n");
  }
  TMainForm F(Headless());
  TMavaEditUnitsDialog Open(&F);  // an open window re-translates too
  Open.show();
  F.LoadLanguage("de", Dir.path().toStdString() + "/", "Orlavo", false);
  // Loading the language alone does not change labels that already exist; this call sets them
  // again, in the form and in the other open windows.
  F.Retranslate();
  EXPECT_EQ(F.Action("file.save")->text(), "&Speichern");
  EXPECT_EQ(F.menuBar()->actions()[0]->text(), "&Datei");
  EXPECT_EQ(Open.windowTitle(), "Einheiten");
  // The ribbon: tab and pane captions, and the buttons through their actions.
  TRibbonControl& R = F.Ribbon()->Control();
  EXPECT_EQ(R.Tabs().Items(0)->Caption(), "Start");
  EXPECT_EQ(R.Tabs().Items(0)->Panes().Items(0)->Caption(), "Datei");
  // The action's text is "&Speichern"; the ribbon button shows it without the mnemonic mark.
  EXPECT_EQ(RibbonButtonsOf(R, F.Action("file.save")).front()->Caption(), "Speichern");
  // Going back to English must bring the source texts back everywhere, including in the units
  // window opened before the first change.
  F.LoadLanguage("en", "", "Orlavo", false);
  F.Retranslate();
  EXPECT_EQ(F.Action("file.save")->text(), "&Save");
  EXPECT_EQ(Open.windowTitle(), "Units");
  EXPECT_EQ(R.Tabs().Items(0)->Caption(), "Home");
}

TEST(MainForm, ExceptionsFromEventHandlersReachTheLogger) {
  ASSERT_NE(dynamic_cast<TMavaApplication*>(QCoreApplication::instance()), nullptr);
  QTemporaryDir Dir;
  TMavaExceptionLogger& L = ExceptionLogger();
  L.SetLogFolder(Dir.path().toStdString());
  std::string Shown;
  L.OnShowReport = [&](const std::string& R) { Shown = R; };
  // An object whose event handler does nothing but throw. Sending it an event passes through the
  // application object, which is where the exception has to be caught.
  struct TThrower : QObject {
    bool event(QEvent*) override { throw std::runtime_error("thrown in a handler"); }
  } Thrower;
  QEvent E(QEvent::User);
  // The call must return normally and report the event as handled. An exception that got past the
  // application would end the test here.
  EXPECT_TRUE(QCoreApplication::sendEvent(&Thrower, &E));
  EXPECT_NE(Shown.find("thrown in a handler"), std::string::npos);
  // The callback refers to a local variable of this test, and the logger outlives it. Clearing it
  // keeps later reports from writing to a string that is gone.
  L.OnShowReport = nullptr;
  L.SetLogFolder("");
}

TEST(ShellDialogs, ProjectSettingsAreTypedInProjectUnits) {
  TTempXdgHome Home;
  auto M = TTavren::Create();
  // Lengths shown in millimetres; the model keeps metres.
  TMavaProjectUnitParameter* Length = M->ProjectUnits->Dimensions();
  const std::vector<std::string> Names = Length->GetUnitNames();
  int Mm = -1;
  // Looks the unit up by a piece of its name that leaves out the first letter, so that capital or
  // small spelling does not matter. It stays at -1 if no name fits.
  for (int i = 0; i < (int)Names.size(); ++i)
    if (Names[i].find("illimet") != std::string::npos) Mm = i;
  ASSERT_GE(Mm, 0);
  Length->SetUnit((std::uint8_t)Mm);
  TMavaProjectSettingsDialog D(*M->ProjectUnits);
  TMavaProjectSettingsValues V = ReadProjectSettings(*M->ProjectSettings);
  D.Fill(V);
  auto* Field = D.findChild<QLineEdit*>("Length");
  ASSERT_NE(Field, nullptr);
  EXPECT_EQ(Field->text().toDouble(), 1000.0);  // the default 1 m
  // Typed in millimetres with a decimal comma: 12500.5 mm is stored as 12.5005 m.
  Field->setText("12500,5");
  ASSERT_TRUE(D.Read(V));
  EXPECT_NEAR(V.Length, 12.5005, 1e-12);
  // Text that is no number makes Read fail with one message, and the length read before must stay
  // in the values.
  Field->setText("ten");
  TDialogRecorder Dialogs;
  EXPECT_FALSE(D.Read(V));
  ASSERT_EQ(Dialogs.Messages().size(), 1u);
  EXPECT_NEAR(V.Length, 12.5005, 1e-12);
}

TEST(ShellDialogs, OkWithoutTypingKeepsEveryValueExact) {
  // The fields show rounded values; untouched ones must not store the
  // rounding. Checked for lengths, densities and plain numbers.
  TTempXdgHome Home;
  auto M = TTavren::Create();
  TMavaProjectSettingsValues V = ReadProjectSettings(*M->ProjectSettings);
  // These values have more digits than the fields show, so a value read back from the displayed
  // text would differ.
  V.Length = 12.3456789;
  V.Beam = 3.14159265;
  V.WaterDensity = 1.0256789;
  V.AppendageCoefficient = 1.0012345;
  V.GZScale.MinGZ = 0.123456789;
  ASSERT_TRUE(ApplyProjectSettings(*M->ProjectSettings, V));
  V = ReadProjectSettings(*M->ProjectSettings);
  TMavaProjectSettingsDialog D(*M->ProjectUnits);
  D.Fill(V);
  TMavaProjectSettingsValues Read = V;
  ASSERT_TRUE(D.Read(Read));
  // Compared exactly on purpose, here and in the lines below. A tolerance would hide the very
  // rounding that the test looks for.
  EXPECT_EQ(Read.Length, 12.3456789);
  EXPECT_EQ(Read.Beam, 3.14159265);
  EXPECT_EQ(Read.WaterDensity, 1.0256789);
  EXPECT_EQ(Read.AppendageCoefficient, 1.0012345);
  EXPECT_EQ(Read.GZScale.MinGZ, 0.123456789);
  // Cleared so that the next call starts clean. Applying values equal to the stored ones must
  // return false and leave the model unmarked.
  M->SetFileChanged(false);
  EXPECT_FALSE(ApplyProjectSettings(*M->ProjectSettings, Read));
  EXPECT_FALSE(M->GetFileChanged());
}

// The number fields are numeric inputs: typed keys pass the filter, and a
// field nobody typed into gives back its exact value.
TEST(ShellDialogs, NumberFieldsTakeOnlyNumbersFromTheKeyboard) {
  TMavaNumberField F(nullptr, 1.23456, nullptr, 2);
  EXPECT_EQ(F.text(), QStringLiteral("1.23"));
  double V = 0;
  ASSERT_TRUE(F.Value(V));
  EXPECT_EQ(V, 1.23456);
  // With all the text selected, the first key typed replaces it instead of adding to "1.23".
  F.selectAll();
  // The letter is refused and the comma becomes a decimal point, so four keys leave "2.5". From
  // then on the value comes from the text and no longer from the number preset.
  QTest::keyClicks(&F, QStringLiteral("2x,5"));
  EXPECT_EQ(F.text(), QStringLiteral("2.5"));
  ASSERT_TRUE(F.Value(V));
  EXPECT_EQ(V, 2.5);
}

TEST(ShellDialogs, UnitsDialogSwitchesSystemsAndReportsOnlyChanges) {
  TTempXdgHome Home;
  auto M = TTavren::Create();
  TMavaEditUnitsDialog D;
  D.Prepare(*M->ProjectUnits);
  EXPECT_EQ((int)D.Rows().size(), (int)M->ProjectUnits->RecordOrder().size());
  // Nothing was chosen yet, so there must be no change to report.
  EXPECT_FALSE(D.TakeResult(*M->ProjectUnits));
  D.ChooseUnitSystem(2);
  EXPECT_TRUE(D.TakeResult(*M->ProjectUnits));
  EXPECT_EQ(M->ProjectUnits->Dimensions()->GetUnitSystemOfUnit(), 2);
  EXPECT_NEAR(M->ProjectUnits->Dimensions()->ToDisplay(0.304801), 1.0, 1e-12);
}

// Ticked, "Default at 0.5*L" shows the midship halfway between the
// perpendiculars, read only, and keeps the user's own value; the water
// density names its unit; every tab title and every field shows whole.
TEST(ShellDialogs, MidshipDefaultDensityUnitAndEverythingInView) {
  TTempXdgHome Home;
  auto M = TTavren::Create();
  TMavaProjectSettingsValues V = ReadProjectSettings(*M->ProjectSettings);
  V.Length = 40;
  V.AftPerpendicular = 2;
  V.DefaultMidship = true;
  V.UserMidshipLocation = 7.25;
  TMavaProjectSettingsDialog D(*M->ProjectUnits);
  D.Fill(V);
  auto* Midship = D.findChild<QLineEdit*>("Midship location");
  ASSERT_NE(Midship, nullptr);
  // The aft perpendicular at 2 plus half of the length 40 gives 22. The user's own 7.25 is kept
  // aside while the box is ticked.
  EXPECT_EQ(Midship->text().toDouble(), 22.0);
  EXPECT_FALSE(Midship->isEnabled());
  TMavaProjectSettingsValues R = V;
  ASSERT_TRUE(D.Read(R));
  EXPECT_TRUE(R.DefaultMidship);
  EXPECT_EQ(R.UserMidshipLocation, 7.25);
  QCheckBox* Default = nullptr;
  for (QCheckBox* C : D.findChildren<QCheckBox*>())
    if (C->text() == "Default at 0.5*L") Default = C;
  ASSERT_NE(Default, nullptr);
  // Taking the tick away enables the field and brings the user's 7.25 back into it.
  Default->setChecked(false);
  EXPECT_TRUE(Midship->isEnabled());
  EXPECT_EQ(Midship->text().toDouble(), 7.25);
  R = V;
  ASSERT_TRUE(D.Read(R));
  EXPECT_EQ(R.UserMidshipLocation, 7.25);  // untouched: exact
  Midship->setText("9.5");
  ASSERT_TRUE(D.Read(R));
  EXPECT_FALSE(R.DefaultMidship);
  EXPECT_EQ(R.UserMidshipLocation, 9.5);

  // Stays false if no such label exists, so a missing caption fails as well as one without its
  // unit.
  bool DensityNamed = false;
  for (QLabel* L : D.findChildren<QLabel*>())
    if (L->text().startsWith("Water density")) DensityNamed = L->text().contains("(specific gravity)");
  EXPECT_TRUE(DensityNamed);

  D.show();
  // Sizes and positions hold only after the dialog was shown and its pending layout events were
  // handled.
  QCoreApplication::processEvents();
  QTabBar* Bar = D.Pages()->tabBar();
  for (int i = 0; i < Bar->count(); ++i) {
    const QRect Tab = Bar->tabRect(i);
    EXPECT_TRUE(Bar->rect().contains(Tab)) << Bar->tabText(i).toStdString();
    EXPECT_GE(Tab.width(), Bar->fontMetrics().horizontalAdvance(Bar->tabText(i))) << Bar->tabText(i).toStdString();
  }
  for (int i = 0; i < D.Pages()->count(); ++i) {
    QWidget* Page = D.Pages()->widget(i);
    // The pages of a tab widget share one area, so the size of the current page can be held
    // against the needs of each page without turning to it.
    EXPECT_GE(D.Pages()->currentWidget()->width(), Page->minimumSizeHint().width()) << i;
    EXPECT_GE(D.Pages()->currentWidget()->height(), Page->sizeHint().height()) << i;
  }
}

TEST(ShellDialogs, UnitsDialogShowsEveryRowWhole) {
  TTempXdgHome Home;
  auto M = TTavren::Create();
  TMavaEditUnitsDialog D;
  D.Prepare(*M->ProjectUnits);
  D.show();
  QCoreApplication::processEvents();
  bool Acceleration = false;
  for (QLabel* L : D.findChildren<QLabel*>()) {
    EXPECT_FALSE(L->text().contains("Accelleration"));
    Acceleration = Acceleration || L->text() == "Acceleration";
  }
  EXPECT_TRUE(Acceleration);
  for (const auto& Row : D.Rows()) {
    // Climbs from the field to the widget whose parent is the scroll area, which is its viewport.
    // If there is no scroll area the climb ends at null, and the assertion below reports it.
    QWidget* Viewport = Row.Decimals->parentWidget();
    while (Viewport && !qobject_cast<QScrollArea*>(Viewport->parentWidget())) Viewport = Viewport->parentWidget();
    ASSERT_NE(Viewport, nullptr);
    // The field's right edge is converted into the viewport's coordinates. An edge equal to the
    // viewport's width still fits.
    const QPoint RightEdge = Row.Decimals->mapTo(Viewport, QPoint(Row.Decimals->width(), 0));
    EXPECT_LE(RightEdge.x(), Viewport->width()) << Row.Parameter->GetDescription();
    EXPECT_GE(Row.Decimals->width(), Row.Decimals->sizeHint().width()) << Row.Parameter->GetDescription();
  }
}

// What a shown dialog keeps out of sight: a scroll bar (contents larger
// than their area), a widget reaching beyond its parent, a caption, button,
// box or field squeezed below its size hint, a tab title cut or elided, a
// tab page smaller than its contents.
std::vector<std::string> WhatTheShownDialogHides(QDialog& D) {
  std::vector<std::string> Faults;
  // Names a widget by its class and, for labels and buttons, by its text, so that a failure can be
  // traced to one control.
  auto Describe = [](const QWidget* W) {
    QString Text;
    if (auto* L = qobject_cast<const QLabel*>(W)) Text = L->text();
    if (auto* B = qobject_cast<const QAbstractButton*>(W)) Text = B->text();
    return std::string(W->metaObject()->className()) + " \"" + Text.toStdString() + "\"";
  };
  for (QWidget* W : D.findChildren<QWidget*>()) {
    // Skips hidden widgets, among them everything on the tab pages that are not in front. The
    // caller therefore has to turn the pages and call this once for each.
    if (!W->isVisibleTo(&D)) continue;
    if (qobject_cast<QScrollBar*>(W)) {
      // Only a screen too small for the dialog may make a list scroll (up
      // and down); a combo box's own scroll bars are its.
      const QScreen* Screen = D.screen();
      // Counts the screen as filled from 64 pixels below its available height on: with 800
      // available, a dialog 736 or more high may scroll up and down.
      const bool FillsTheScreen = Screen && D.frameGeometry().height() >= Screen->availableGeometry().height() - 64;
      auto* Bar = static_cast<QScrollBar*>(W);
      // A scroll area keeps each bar in a small container of its own, so the area is the bar's
      // grandparent. A horizontal bar is a fault at any size, a vertical one only while the dialog
      // could still grow.
      if (qobject_cast<QAbstractScrollArea*>(W->parentWidget() ? W->parentWidget()->parentWidget() : nullptr) &&
          (Bar->orientation() == Qt::Horizontal || !FillsTheScreen))
        Faults.push_back("a scroll bar in " + Describe(W->parentWidget()->parentWidget()));
      continue;
    }
    // The contents of a scroll area may be larger than its viewport: its
    // scroll bars tell.
    QWidget* P = W->parentWidget();
    auto* Area = P ? qobject_cast<QAbstractScrollArea*>(P->parentWidget()) : nullptr;
    if (P && !(Area && Area->viewport() == P) && !P->rect().contains(W->geometry()))
      Faults.push_back(Describe(W) + " reaching beyond " + Describe(P));
    // A label that wraps can trade width for height, so being narrower than its size hint does not
    // mean that text is cut.
    const bool Wrapped = qobject_cast<QLabel*>(W) && qobject_cast<QLabel*>(W)->wordWrap();
    if (!Wrapped && (qobject_cast<QLabel*>(W) || qobject_cast<QAbstractButton*>(W) || qobject_cast<QComboBox*>(W) ||
                     qobject_cast<QAbstractSpinBox*>(W))) {
      // The width is held against the full hint, since a narrower control cuts its text. For the
      // height the minimum is enough.
      if (W->width() < W->sizeHint().width() || W->height() < W->minimumSizeHint().height())
        Faults.push_back(Describe(W) + " squeezed to " + std::to_string(W->width()) + "x" +
                         std::to_string(W->height()) + " of " + std::to_string(W->sizeHint().width()) + "x" +
                         std::to_string(W->sizeHint().height()));
    } else if (qobject_cast<QLineEdit*>(W) && !qobject_cast<QAbstractSpinBox*>(P) && !qobject_cast<QComboBox*>(P) &&
               W->width() < W->minimumSizeHint().width()) {
      Faults.push_back(Describe(W) + " squeezed");
    }
    if (auto* Bar = qobject_cast<QTabBar*>(W))
      for (int i = 0; i < Bar->count(); ++i) {
        const QRect Tab = Bar->tabRect(i);
        // A tab can lie inside the bar and still have its title shortened, so its width is also
        // compared with that of the whole text.
        if (!Bar->rect().contains(Tab) || Tab.width() < Bar->fontMetrics().horizontalAdvance(Bar->tabText(i)))
          Faults.push_back("the tab \"" + Bar->tabText(i).toStdString() + "\" cut");
      }
    if (auto* Tabs = qobject_cast<QTabWidget*>(W))
      for (int i = 0; i < Tabs->count(); ++i) {
        // What counts is the space the current page has, because each of the other pages gets the
        // same area when it comes to the front.
        const QSize Need = Tabs->widget(i)->sizeHint(), Have = Tabs->currentWidget()->size();
        if (Have.width() < Need.width() || Have.height() < Need.height())
          Faults.push_back("the page \"" + Tabs->tabText(i).toStdString() + "\" needs " +
                           std::to_string(Need.width()) + "x" + std::to_string(Need.height()) + ", has " +
                           std::to_string(Have.width()) + "x" + std::to_string(Have.height()));
      }
  }
  return Faults;
}

// Every dialog the main window and its viewport windows open, filled as a
// user would meet it, opens at a size that shows all it holds.
TEST(ShellDialogs, EveryDialogOpensShowingAllItsContents) {
  TTempXdgHome Home;
  auto M = TTavren::Create();
  AddQuadGrid(*M->Surface, 3, 2, 1.0);
  M->Surface->GetLayer(0)->SetName("Hull");
  M->Surface->AddNewLayer()->SetName("Deck and superstructure");
  M->Surface->AddNewLayer()->SetName("Keel");
  // The dialog is made by a function so that each one is built only when its turn comes, and
  // destroyed before the next.
  struct TCase {
    const char* Name;
    std::function<std::unique_ptr<QDialog>()> Make;
  };
  const TCase Cases[] = {
      {"project settings",
       [&] {
         auto D = std::make_unique<TMavaProjectSettingsDialog>(*M->ProjectUnits);
         D->Fill(ReadProjectSettings(*M->ProjectSettings));
         return std::unique_ptr<QDialog>(std::move(D));
       }},
      {"units",
       [&] {
         auto D = std::make_unique<TMavaEditUnitsDialog>();
         D->Prepare(*M->ProjectUnits);
         return std::unique_ptr<QDialog>(std::move(D));
       }},
      {"preferences",
       [&] {
         // What the preferences give their dialog, taken on its way.
         struct TTakeData final : IMavaPreferencesShell {
           TMavaPreferencesDialogData Data;
           bool RunPreferencesDialog(TMavaPreferencesDialogData& D) override {
             Data = D;
             // Answering as if cancelled leaves the preferences unchanged; the data has been
             // copied by then.
             return false;
           }
         } Take;
         M->Preferences->Shell = &Take;
         M->Preferences->Edit(false);
         // The shell is a local object of this function. The pointer has to be cleared before it
         // goes, or the preferences would keep an address that is no longer valid.
         M->Preferences->Shell = nullptr;
         TMavaPreferencesDialogData Data = Take.Data;
         Data.Languages = {"", "de", "nl"};
         auto D = std::make_unique<TMavaPreferencesDialog>();
         D->Fill(Data);
         return std::unique_ptr<QDialog>(std::move(D));
       }},
      {"select layers",
       [&] {
         auto D = std::make_unique<TMavaSelectLayersDialog>();
         D->Prepare(*M, 0);
         return std::unique_ptr<QDialog>(std::move(D));
       }},
      {"clipping planes",
       [&] {
         auto D = std::make_unique<TMavaViewportClippingPlanesDialog>();
         std::array<T3DPlane, 6> Planes{};
         D->Load({-1.5, -4.25, 0}, {120.75, 4.25, 12.5}, 3, nullptr, Planes);
         return std::unique_ptr<QDialog>(std::move(D));
       }},
      {"hydrostatics",
       [&] {
         auto D = std::make_unique<TMavaHydrostaticsForm>();
         TMavaHydrostaticsInputData Input;
         Input.Assign(M->ProjectSettings->HydrostaticsInput);
         D->Setup(*M, Input, false, std::string());
         return std::unique_ptr<QDialog>(std::move(D));
       }},
      {"save image",
       [&] {
         auto D = std::make_unique<TSaveImageDialog>();
         D->SetImageWidth(1920);
         D->SetImageHeight(1080);
         D->SetFileName("/home/designer/ships/hull.png");
         return std::unique_ptr<QDialog>(std::move(D));
       }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::unique_ptr<QDialog> D = C.Make();
    D->show();
    QCoreApplication::processEvents();
    // Each page of a tabbed dialog in turn.
    std::set<std::string> Faults;
    const QList<QTabWidget*> Tabbed = D->findChildren<QTabWidget*>();
    // A dialog without tabs still gets one pass. Otherwise the pages of the first tab widget found
    // are brought to the front one after another.
    for (int Page = 0; Page < (Tabbed.empty() ? 1 : Tabbed.front()->count()); ++Page) {
      if (!Tabbed.empty()) Tabbed.front()->setCurrentIndex(Page);
      QCoreApplication::processEvents();
      // A control outside the pages would be reported again for each page; the set keeps one copy
      // of each text.
      for (const std::string& Fault : WhatTheShownDialogHides(*D)) Faults.insert(Fault);
    }
    for (const std::string& Fault : Faults) ADD_FAILURE() << Fault;
    // And no larger than the screen it opens on.
    const QRect Screen = D->screen()->availableGeometry();
    EXPECT_LE(D->frameGeometry().width(), Screen.width());
    EXPECT_LE(D->frameGeometry().height(), Screen.height());
  }
}

}  // namespace

#include <QAction>
#include <QDialog>

#include "app/MavaFormStorage.h"
#include "app/gui/MavaFormStorageGui.h"

namespace {

TEST(FormLayouts, AWindowGetsBackItsBoundsAndTheStateOfItsParts) {
  // The storage is shared by the whole program, so it is emptied first; the check that nothing can
  // be restored yet depends on it.
  ClearFormStorage();
  // Gives both sets of objects the same names. The names are all that the second window has in
  // common with the first, so the layout has to be found by them.
  auto Make = [](QDialog& D, QAction& A, QObject& Part) {
    D.setObjectName("BackgroundImagesDialog");
    A.setObjectName("ShowImages");
    A.setCheckable(true);
    Part.setObjectName("Viewport");
  };
  {
    QDialog D;
    QAction A(&D);
    QObject Part;
    Make(D, A, Part);
    // Nothing is stored yet, so restoring must report false.
    EXPECT_FALSE(RestoreFormLayout(&D, {&A, &Part}));
    D.setGeometry(40, 50, 300, 200);
    A.setChecked(true);
    // A plain object takes part through its property "layoutState", whose text is stored and given
    // back like the tick of the action.
    Part.setProperty("layoutState", "top view");
    StoreFormLayout(&D, {&A, &Part});
  }
  QDialog D;
  QAction A(&D);
  QObject Part;
  Make(D, A, Part);
  ASSERT_TRUE(RestoreFormLayout(&D, {&A, &Part}));
  // Only the size is compared, not the position.
  EXPECT_EQ(D.geometry().size(), QSize(300, 200));
  EXPECT_TRUE(A.isChecked());
  EXPECT_EQ(Part.property("layoutState").toString(), "top view");
  ClearFormStorage();
  EXPECT_FALSE(RestoreFormLayout(&D, {&A, &Part}));
}

}  // namespace

// An open that ends in a throw (here from the message box of a damaged
// file) is a refused open: the model that was open comes back, and the
// title follows the model afterwards instead of staying as it was for the
// rest of the session.
TEST(MainForm, AnOpenEndedByAThrowLeavesTheTitleFollowingTheModel) {
  TTempXdgHome Home;
  QTemporaryDir Dir;
  const std::string Good = SaveSmallModel(Dir);
  // Plain, uncompressed contents cut short: the model's reading meets the
  // end and says so, while the file is being opened.
  const std::string Bad = Dir.filePath("damaged.ovm").toStdString();
  {
    auto M = TTavren::Create();
    AddQuadGrid(*M->Surface, 3, 2, 1.0);
    TMavaFileBuffer Whole;
    M->SaveBinary(Whole);
    QFile Out(QString::fromStdString(Bad));
    ASSERT_TRUE(Out.open(QIODevice::WriteOnly));
    // Half of the bytes, so that the reading starts well and then runs out of data.
    Out.write(reinterpret_cast<const char*>(Whole.GetBytes()), Whole.Size() / 2);
  }
  TDialogRecorder Dialogs;
  TMainFormOptions O = Headless();
  O.CommandLine.ModelFile = Good;
  TMainForm F(O);
  ASSERT_TRUE(F.FormShow());
  const int Points = F.Model().Surface->NumberOfControlPoints();
  ASSERT_GT(Points, 0);
  // The exception comes out of the message box in the middle of opening, so the cleanup has to
  // work while the call is being left by a throw.
  Dialogs->OnMessage = [](const TRecordedMessage&) { throw std::runtime_error("the message box failed"); };
  EXPECT_THROW(F.OpenModel(Bad), std::runtime_error);
  // Taken away again at once, or any later message in this test would throw too.
  Dialogs->OnMessage = nullptr;
  EXPECT_FALSE(F.Model().OpeningFile);
  EXPECT_EQ(F.Model().GetFilename(), Good);
  EXPECT_EQ(F.Model().Surface->NumberOfControlPoints(), Points);
  const QString Name = QFileInfo(QString::fromStdString(Good)).fileName();
  // Cleared before it is set, so that the next line is a real change of the flag, to which the
  // title must react with the star.
  F.Model().SetFileChanged(false);
  F.Model().SetFileChanged(true);
  EXPECT_EQ(F.windowTitle().toStdString(), ("Orlavo - " + Name + " *").toStdString());
  F.Model().SetFileChanged(false);
  EXPECT_EQ(F.windowTitle().toStdString(), ("Orlavo - " + Name).toStdString());
}

// A damaged file: every message names it, the title keeps naming the model
// that stays on screen, and a start with it on the command line says so and
// opens no other model in its place.
TEST(MainForm, ARefusedFileIsNamedAndTheTitleKeepsTheModelShown) {
  TTempXdgHome Home;
  QTemporaryDir Dir;
  const std::string Good = SaveSmallModel(Dir);
  const std::string Bad = Dir.filePath("damaged.ovm").toStdString();
  {
    QFile In(QString::fromStdString(Good)), Out(QString::fromStdString(Bad));
    ASSERT_TRUE(In.open(QIODevice::ReadOnly) && Out.open(QIODevice::WriteOnly));
    const QByteArray Bytes = In.readAll();
    // Cuts the file in half just as it was saved. Both files are closed at the end of this block,
    // before the form reads them.
    Out.write(Bytes.left(Bytes.size() / 2));
  }
  TDialogRecorder Dialogs;
  {
    TMainFormOptions O = Headless();
    O.CommandLine.ModelFile = Good;
    TMainForm F(O);
    ASSERT_TRUE(F.FormShow());
    const QString Title = F.windowTitle();
    ASSERT_TRUE(Title.contains("hull.ovm"));
    std::vector<QString> TitlesShown;
    // Notes the title at the moment each message appears, because it could change during the
    // attempt and be put right again before the call returns.
    Dialogs->OnMessage = [&](const TRecordedMessage&) { TitlesShown.push_back(F.windowTitle()); };
    EXPECT_FALSE(F.OpenModel(Bad));
    Dialogs->OnMessage = nullptr;
    ASSERT_GE(Dialogs.Count(), 1u);
    for (const auto& M : Dialogs.Messages()) EXPECT_NE(M.Text.find(Bad), std::string::npos) << M.Text;
    for (const QString& T : TitlesShown) EXPECT_EQ(T, Title);
    EXPECT_EQ(F.windowTitle(), Title);
    EXPECT_EQ(F.Model().GetFilename(), Good);
    // Has to be set before closing, which writes the preferences. The next start then has a last
    // project to open, and the test can show that it does not do so in place of the damaged file.
    F.Model().Preferences->ReopenLastproject = true;
    ASSERT_TRUE(F.FormClose());
  }
  // The recorder keeps the messages of the first form too, so this count is the index of the first
  // message that the second form shows.
  const std::size_t Before = Dialogs.Count();
  TMainFormOptions O = Headless();
  O.CommandLine.ModelFile = Bad;
  TMainForm G(O);
  ASSERT_TRUE(G.FormShow());
  ASSERT_GT(Dialogs.Count(), Before);
  EXPECT_NE(Dialogs.Messages()[Before].Text.find(Bad), std::string::npos) << Dialogs.Messages()[Before].Text;
  EXPECT_NE(G.Model().GetFilename(), Good) << "the last project opened in place of the refused file";
  EXPECT_EQ(G.Model().Surface->NumberOfControlPoints(), 0);
}
