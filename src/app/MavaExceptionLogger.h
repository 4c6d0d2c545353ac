#pragma once
// TMavaExceptionLogger: where every exception that reaches the application
// ends up (the application's notify override and the command wrapper hand
// it over). It builds a bug report, lets the main window panic-save the
// model (OnBugReport), writes the report as a log file in the log folder and
// shows it (OnShowReport: the window copies it to the clipboard and shows the
// error box). An exception that arrives while a report is being made is
// ignored, so a fault in the report path cannot recurse.
//
// The log folder is pruned when it is given: log files 14 days old or older
// are deleted. Only files named like our logs are touched.
#include <cstdint>
#include <functional>
#include <string>

struct TMavaBugReport {
  std::string Date;  // "dd-mmm-yyyy hh:nn:ss AM/PM"
  std::string UnitName;
  std::string Message;
  std::string ClassName;
  std::string ProgramFile;
  std::string Version;
  std::string StackTrace;
};

// The report's text, one field a line, the stack trace as a block.
std::string FormatBugReport(const TMavaBugReport& Report);
// "Exception log dd mmm yyyy hh-nn-ss.txt" for a local date-time given as
// seconds since the epoch.
std::string ExceptionLogFileName(std::int64_t SecondsSinceEpoch);
// The report's date text for the same moment.
std::string BugReportDate(std::int64_t SecondsSinceEpoch);
// Deletes the log files in Folder whose modification time is MaxAgeDays or
// more before Now (seconds since the epoch); returns how many went.
int PruneLogFolder(const std::string& Folder, std::int64_t NowSeconds, int MaxAgeDays = 14);
// A few frames of the current stack as text (empty where unavailable).
std::string CurrentStackTrace();

class TMavaExceptionLogger {
public:
  // Sets the folder the logs go to and prunes it.
  void SetLogFolder(const std::string& Folder);
  const std::string& LogFolder() const { return FLogFolder; }

  // Reports an exception (null for one of unknown type). UnitName says
  // where it was caught. Returns the log file written ("" when none).
  std::string HandleException(const std::exception* Error, const std::string& UnitName);
  bool Reporting() const { return FReporting; }

  // Called before the log is written: the main window's panic save.
  std::function<void()> OnBugReport;
  // Shows the finished report (clipboard, error box "Critical program error!").
  std::function<void(const std::string& Report)> OnShowReport;
  // Shown while the report is made; closed with an empty text.
  std::function<void(const std::string& Text)> OnWait;
  // The clock (seconds since the epoch); tests set it.
  std::function<std::int64_t()> Now;

private:
  std::string FLogFolder;
  bool FReporting = false;
};

// The program's one logger (made before the main window, lives for the run).
TMavaExceptionLogger& ExceptionLogger();
