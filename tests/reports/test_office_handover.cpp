// The hand-over of a report to the word processor or spreadsheet, with a
// stand-in program (a script that records its argument vector): names with
// a leading "-", blanks and quotes arrive as one argument each, unchanged;
// a missing program or one that cannot start is a message and false.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "reports/MavaHTMLViewer.h"
#include "reports/MavaOfficeHandOver.h"
#include "support/RecordingDialogs.h"

namespace {

// Installs the stand-in: programs are looked up only in Folder.
class TOfficeStandIn {
public:
  explicit TOfficeStandIn(const QString& Folder) {
    TMavaOfficeSystem system;
    system.FindProgram = [Folder](const std::string& Name) {
      return QStandardPaths::findExecutable(QString::fromStdString(Name), {Folder}).toStdString();
    };
    system.OpenWithDesktop = [this](const std::string& FileName) {
      DesktopOpened.push_back(FileName);
      return DesktopAnswer;
    };
    FPrevious = SetOfficeSystem(std::move(system));
  }
  ~TOfficeStandIn() { SetOfficeSystem(std::move(FPrevious)); }
  std::vector<std::string> DesktopOpened;
  bool DesktopAnswer = false;

private:
  TMavaOfficeSystem FPrevious;
};

// A program Name in Folder that writes its arguments, each ended by a NUL,
// to Folder/argv.
void WriteRecordingProgram(const QString& Folder, const QString& Name) {
  QFile script(QDir(Folder).filePath(Name));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(
      "#!/bin/sh\n"
      "out=\"$(dirname \"$0\")/argv\"\n"
      "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$out.part\"\n"
      "mv \"$out.part\" \"$out\"\n");
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The arguments the program recorded, once it has run (at most 20 s of waiting).
std::vector<std::string> RecordedArguments(const QString& Folder) {
  const QString file = QDir(Folder).filePath("argv");
  QElapsedTimer timer;
  timer.start();
  while (!QFile::exists(file) && timer.elapsed() < 20000) QThread::msleep(10);
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = f.readAll();
  f.close();
  QFile::remove(file);
  std::vector<std::string> args;
  for (const QByteArray& a : bytes.split('\0')) args.push_back(a.toStdString());
  if (!args.empty() && args.back().empty()) args.pop_back();
  return args;
}

}  // namespace

TEST(OfficeHandOver, NamesArriveAsOneArgumentUnchanged) {
  QTemporaryDir bin, docs;
  WriteRecordingProgram(bin.path(), "lowriter");
  TOfficeStandIn standIn(bin.path());
  TDialogRecorder dialogs;
  const QString here = QDir::currentPath();
  for (const QString name : {QString("report.html"), QString("-report.html"), QString("--writer x.html"),
                             QString("my \"quoted\" 'report' $HOME.html")}) {
    const QString path = QDir(docs.path()).filePath(name);
    // Relative to the current folder too: a leading "-" must not read as an option.
    ASSERT_TRUE(QDir::setCurrent(docs.path()));
    ASSERT_TRUE(OpenInOfficeProgram(TMavaOfficeKind::WordProcessor, name.toStdString())) << name.toStdString();
    const std::vector<std::string> args = RecordedArguments(bin.path());
    ASSERT_EQ(args.size(), 1u) << name.toStdString();
    EXPECT_EQ(args[0], path.toStdString());
  }
  QDir::setCurrent(here);
  EXPECT_EQ(dialogs.Count(), 0u);
  EXPECT_TRUE(standIn.DesktopOpened.empty());
}

TEST(OfficeHandOver, SofficeTakesTheProgramSwitch) {
  QTemporaryDir bin, docs;
  WriteRecordingProgram(bin.path(), "soffice");
  TOfficeStandIn standIn(bin.path());
  const std::string file = QDir(docs.path()).filePath("-sheet.html").toStdString();
  ASSERT_TRUE(OpenInOfficeProgram(TMavaOfficeKind::Spreadsheet, file));
  EXPECT_EQ(RecordedArguments(bin.path()), (std::vector<std::string>{"--calc", file}));
  ASSERT_TRUE(OpenInOfficeProgram(TMavaOfficeKind::WordProcessor, file));
  EXPECT_EQ(RecordedArguments(bin.path()), (std::vector<std::string>{"--writer", file}));
}

TEST(OfficeHandOver, MissingOrBrokenProgramIsAMessageAndFalse) {
  QTemporaryDir bin;
  TOfficeStandIn standIn(bin.path());
  TDialogRecorder dialogs;
  // No LibreOffice and the desktop takes nothing.
  EXPECT_FALSE(OpenInOfficeProgram(TMavaOfficeKind::WordProcessor, "/tmp/none.html"));
  ASSERT_EQ(dialogs.Count(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].Text, "Unable to open document /tmp/none.html.");
  EXPECT_EQ(standIn.DesktopOpened, std::vector<std::string>{"/tmp/none.html"});
  // The desktop's program takes it.
  standIn.DesktopAnswer = true;
  EXPECT_TRUE(OpenInOfficeProgram(TMavaOfficeKind::Spreadsheet, "/tmp/none.html"));
  EXPECT_EQ(dialogs.Count(), 1u);
  // A program that is found but cannot start (no interpreter for it).
  QFile broken(QDir(bin.path()).filePath("localc"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("#!/nonexistent/interpreter\n");
  broken.close();
  broken.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_FALSE(OpenInOfficeProgram(TMavaOfficeKind::Spreadsheet, "/tmp/none.html"));
  ASSERT_EQ(dialogs.Count(), 2u);
  EXPECT_EQ(dialogs.Messages()[1].Text, "Unable to start " + broken.fileName().toStdString() + ".");
}

TEST(OfficeHandOver, WordProcessorExportSavesTheReportAndHandsItOver) {
  QTemporaryDir bin;
  WriteRecordingProgram(bin.path(), "lowriter");
  TOfficeStandIn standIn(bin.path());
  auto viewer = TMavaHTMLViewer::Create();
  std::vector<std::string> lines{"<html><body><h1>Hand-over</h1><p>Draft 2.000 m</p></body></html>"};
  viewer->LoadReport("Hand-over", "", "", "", lines);
  ASSERT_TRUE(viewer->Render());
  ASSERT_TRUE(ExportToWordProcessor(*viewer));
  const std::vector<std::string> args = RecordedArguments(bin.path());
  ASSERT_EQ(args.size(), 1u);
  QFile saved(QString::fromStdString(args[0]));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_TRUE(saved.readAll().contains("Draft 2.000 m"));
  EXPECT_TRUE(QDir(QFileInfo(saved).absolutePath()).exists("images"));
  QDir(QFileInfo(saved).absolutePath()).removeRecursively();
  // A report without pages is not handed over.
  auto empty = TMavaHTMLViewer::Create();
  EXPECT_FALSE(ExportToWordProcessor(*empty));
}
