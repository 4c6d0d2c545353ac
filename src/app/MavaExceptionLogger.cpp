/*
 * Turns a caught exception into a text report, lets the application react through hooks and keeps
 * the report in a log file. HandleException builds the report first, then calls OnBugReport,
 * writes the log and ends with OnShowReport, so a throw from either hook cannot cost the report.
 * One clock reading, from Now when it is set, dates both the report and the file name.
 * SetLogFolder must come first for a log to be written, and it also prunes old ones.
 */
#include "app/MavaExceptionLogger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QLocale>

#include <execinfo.h>

#include <ctime>
#include <typeinfo>

#include "foundation/MavaFileTools.h"
#include "foundation/MavaVersionUnit.h"
#include "platform/Translate.h"

namespace {

// File names and the pruning filter share this prefix; if they differed, old logs would no longer
// be found.
const char* const LogPrefix = "Exception log ";

QDateTime LocalTime(std::int64_t Seconds) { return QDateTime::fromSecsSinceEpoch(Seconds); }

}  // namespace

std::string FormatBugReport(const TMavaBugReport& R) {
  std::string Text;
  Text += "Date       : " + R.Date + "\n";
  Text += "Unit Name: " + R.UnitName + "\n";
  Text += "Error Message: " + R.Message + "\n";
  Text += "Error Class: " + R.ClassName + "\n";
  Text += "Program    : " + R.ProgramFile + "\n";
  Text += "Version    : " + R.Version + " (x64)\n";
  Text += "\nStack Trace: \n" + R.StackTrace;
  if (!Text.empty() && Text.back() != '\n') Text += '\n';
  return Text;
}

// Month names are English whatever the locale: log names must sort and read
// the same on every machine.
std::string ExceptionLogFileName(std::int64_t Seconds) {
  const QDateTime T = LocalTime(Seconds);
  return LogPrefix + QLocale::c().toString(T, "dd MMM yyyy hh-mm-ss").toStdString() + ".txt";
}

std::string BugReportDate(std::int64_t Seconds) {
  // AP makes hh a 12-hour value: 15:04:05 reads 03:04:05 PM.
  return QLocale::c().toString(LocalTime(Seconds), "dd-MMM-yyyy hh:mm:ss AP").toStdString();
}

int PruneLogFolder(const std::string& Folder, std::int64_t NowSeconds, int MaxAgeDays) {
  QDir Dir(QString::fromStdString(Folder));
  // An empty path means the working directory to QDir, so without the first test logs there would
  // be deleted.
  if (Folder.empty() || !Dir.exists()) return 0;
  // Widened before multiplying, since 24856 days in seconds already overflow a 32-bit int. A file
  // exactly MaxAgeDays old is deleted too.
  const std::int64_t Limit = NowSeconds - std::int64_t(MaxAgeDays) * 86400;
  int Deleted = 0;
  const QFileInfoList Files =
      Dir.entryInfoList({QString(LogPrefix) + "*.txt"}, QDir::Files | QDir::NoSymLinks | QDir::Hidden);
  for (const QFileInfo& F : Files) {
    if (F.lastModified().toSecsSinceEpoch() <= Limit && QFile::remove(F.absoluteFilePath())) ++Deleted;
  }
  return Deleted;
}

std::string CurrentStackTrace() {
  void* Frames[32];
  const int Count = backtrace(Frames, 32);
  char** Names = backtrace_symbols(Frames, Count);
  std::string Text;
  if (!Names) return Text;
  for (int i = 1; i < Count; ++i) Text += std::string("  ") + Names[i] + "\n";
  // backtrace_symbols allocates one block for the array and its strings, so a single free releases
  // both.
  std::free(Names);
  return Text;
}

void TMavaExceptionLogger::SetLogFolder(const std::string& Folder) {
  FLogFolder = Folder;
  PruneLogFolder(Folder, Now ? Now() : std::time(nullptr));
}

std::string TMavaExceptionLogger::HandleException(const std::exception* Error, const std::string& UnitName) {
  // An exception reported while a report is under way, say from a hook, returns an empty name
  // instead of recursing.
  if (FReporting) return {};
  FReporting = true;
  // Clears the flag on every way out, also when OnWait throws; otherwise no later exception would
  // be reported.
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } Reset{FReporting};

  if (OnWait)
    OnWait(Translate("A critical program error occurred!") + "\n" +
           Translate("Please wait while a bug report is being generated....."));
  const std::int64_t T = Now ? Now() : std::time(nullptr);
  TMavaBugReport R;
  R.Date = BugReportDate(T);
  R.UnitName = UnitName;
  R.Message = Error ? Error->what() : "Unknown exception";
  // Dereferencing gives the object's dynamic type, not plain std::exception.
  R.ClassName = Error ? typeid(*Error).name() : "unknown";
  R.ProgramFile = QCoreApplication::instance() ? QCoreApplication::applicationFilePath().toStdString() : "orlavo";
  R.Version = VersionText();
  R.StackTrace = CurrentStackTrace();
  const std::string Report = FormatBugReport(R);

  // The panic save must not be kept from running by a fault of its own.
  if (OnBugReport) {
    try {
      OnBugReport();
    } catch (...) {
    }
  }
  std::string LogFile;
  if (!FLogFolder.empty()) {
    QDir().mkpath(QString::fromStdString(FLogFolder));
    std::string Folder = FLogFolder;
    if (Folder.back() != '/') Folder += '/';
    LogFile = Folder + ExceptionLogFileName(T);
    // Names go by the second: a second fault within it gets a numbered name
    // instead of replacing the first fault's log.
    for (int n = 2; QFileInfo::exists(QString::fromStdString(LogFile)) && n < 1000; ++n) {
      const std::string Name = ExceptionLogFileName(T);
      // Cuts the four characters of ".txt", so "X.txt" becomes "X (2).txt", then "X (3).txt".
      LogFile = Folder + Name.substr(0, Name.size() - 4) + " (" + std::to_string(n) + ").txt";
    }
    std::string ErrorText;
    // A short write counts as failed; the name is then cleared, so the caller gets an empty string
    // just as when no folder is set.
    if (!SaveFileAtomically(
            LogFile,
            [&](QIODevice& F) { return F.write(Report.data(), (qint64)Report.size()) == (qint64)Report.size(); },
            ErrorText))
      LogFile.clear();
  }
  if (OnWait) OnWait({});
  if (OnShowReport) {
    try {
      OnShowReport(Report);
    } catch (...) {
    }
  }
  return LogFile;
}

TMavaExceptionLogger& ExceptionLogger() {
  static TMavaExceptionLogger Logger;
  return Logger;
}
