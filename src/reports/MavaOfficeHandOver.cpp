/*
 * Saves a viewer's report as HTML in a new temporary folder and passes the file to an office
 * program or, when none is found, to the desktop. Both exports take the same path: SaveForHandOver
 * gives the file name, OfficeCommand picks a program with its arguments, and OpenInOfficeProgram
 * starts it and tells the user of a failure. Program lookup, start and desktop opening go through
 * one shared TMavaOfficeSystem, so replacing it with SetOfficeSystem changes what later calls do.
 */
#include "reports/MavaOfficeHandOver.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <utility>

#include "foundation/MavaFileTools.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "reports/MavaHTMLViewer.h"

namespace {

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

// Fills in the first "%s" by text replacement, not by a format call, so a percent sign within Name
// stays as it is; a translation without "%s" comes back unchanged.
std::string WithName(const char* Text, const std::string& Name) {
  std::string text = Translate(Text);
  if (const auto p = text.find("%s"); p != std::string::npos) text.replace(p, 2, Name);
  return text;
}

TMavaOfficeSystem DefaultOfficeSystem() {
  TMavaOfficeSystem s;
  s.FindProgram = [](const std::string& Name) {
    return QStandardPaths::findExecutable(Q(Name)).toStdString();
  };
  s.Start = [](const TMavaOfficeCommand& Command) {
    QStringList arguments;
    for (const std::string& a : Command.Arguments) arguments << Q(a);
    return QProcess::startDetached(Q(Command.Program), arguments);
  };
  s.OpenWithDesktop = [](const std::string& FileName) { return ShellOpen(FileName, std::string(), true); };
  return s;
}

// A saved report in a folder of its own (the images folder goes beside
// it); the folder stays for the office program to read.
std::string SaveForHandOver(TMavaHTMLViewer& Viewer) {
  QTemporaryDir folder(QDir(Q(TempFolderPath())).filePath("Orlavo-report-XXXXXX"));
  if (!folder.isValid()) {
    MessageDlg(WithName("Unable to save document to %s.", TempFolderPath()), mtError);
    return {};
  }
  // Without this the folder's destructor would delete the report on return, before the detached
  // program could read it.
  folder.setAutoRemove(false);
  const std::string file = folder.filePath("report.html").toStdString();
  if (!Viewer.SaveAsHTML(file)) {
    MessageDlg(WithName("Unable to save document to %s.", file) + "\r\n" + Viewer.SaveError, mtError);
    return {};
  }
  return file;
}

}  // namespace

TMavaOfficeSystem& OfficeSystem() {
  static TMavaOfficeSystem system = DefaultOfficeSystem();
  return system;
}

TMavaOfficeSystem SetOfficeSystem(TMavaOfficeSystem System) {
  // Calling an empty std::function throws, so each gap is filled from the defaults; passing an
  // empty TMavaOfficeSystem thus brings the defaults back.
  TMavaOfficeSystem defaults = DefaultOfficeSystem();
  if (!System.FindProgram) System.FindProgram = defaults.FindProgram;
  if (!System.Start) System.Start = defaults.Start;
  if (!System.OpenWithDesktop) System.OpenWithDesktop = defaults.OpenWithDesktop;
  return std::exchange(OfficeSystem(), std::move(System));
}

TMavaOfficeCommand OfficeCommand(TMavaOfficeKind Kind, const std::string& FileName) {
  TMavaOfficeCommand command;
  const bool sheet = Kind == TMavaOfficeKind::Spreadsheet;
  // An absolute path never begins with "-", so no name reads as an option.
  const std::string path = QFileInfo(Q(FileName)).absoluteFilePath().toStdString();
  const TMavaOfficeSystem& system = OfficeSystem();
  std::string program = system.FindProgram(sheet ? "localc" : "lowriter");
  if (!program.empty()) {
    command.Program = program;
    command.Arguments = {path};
    return command;
  }
  // These launchers serve both kinds of document, so unlike localc and lowriter they need the
  // option that names the program.
  for (const char* name : {"soffice", "libreoffice"}) {
    program = system.FindProgram(name);
    if (program.empty()) continue;
    command.Program = program;
    command.Arguments = {sheet ? "--calc" : "--writer", path};
    return command;
  }
  return command;
}

bool OpenInOfficeProgram(TMavaOfficeKind Kind, const std::string& FileName) {
  const TMavaOfficeCommand command = OfficeCommand(Kind, FileName);
  const TMavaOfficeSystem& system = OfficeSystem();
  if (!command.Program.empty()) {
    // A program that was found but fails to start ends the attempt; the desktop is tried only when
    // no program was found.
    if (system.Start(command)) return true;
    MessageDlg(WithName("Unable to start %s.", command.Program), mtError);
    return false;
  }
  if (system.OpenWithDesktop(FileName)) return true;
  MessageDlg(WithName("Unable to open document %s.", FileName), mtError);
  return false;
}

bool ExportToWordProcessor(TMavaHTMLViewer& Viewer) {
  // A report without pages gives false before a folder is made or a message shown.
  if (Viewer.PageCount() == 0) return false;
  const std::string file = SaveForHandOver(Viewer);
  return !file.empty() && OpenInOfficeProgram(TMavaOfficeKind::WordProcessor, file);
}

bool ExportToSpreadsheet(TMavaHTMLViewer& Viewer) {
  if (Viewer.PageCount() == 0) return false;
  const std::string file = SaveForHandOver(Viewer);
  return !file.empty() && OpenInOfficeProgram(TMavaOfficeKind::Spreadsheet, file);
}
