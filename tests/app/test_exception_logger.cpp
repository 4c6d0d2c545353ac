/*
 * Checks how the exception logger writes, shows and prunes its log files, and how it names and
 * dates them. The tests that report a fault first give the logger a fixed clock and a temporary
 * folder, so that the time in a file name is known. HandleException returns the path of the log,
 * which the tests open again to check its text. The naming test runs under a temporary UTC zone.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>

#include "app/MavaExceptionLogger.h"

namespace {

// A failed ASSERT leaves only this helper; the calling test goes on without the file or its time.
void Touch(const QString& Name, std::int64_t ModifiedSeconds) {
  QFile F(Name);
  ASSERT_TRUE(F.open(QIODevice::WriteOnly));
  F.write("x");
  F.close();
  // Closing first flushes the buffered byte, so that no late write renews the time set below.
  // ReadWrite keeps the content, where WriteOnly alone would empty the file again.
  ASSERT_TRUE(F.open(QIODevice::ReadWrite));
  ASSERT_TRUE(F.setFileTime(QDateTime::fromSecsSinceEpoch(ModifiedSeconds), QFileDevice::FileModificationTime));
}

TEST(ExceptionLogger, PruningDeletesOnlyOurLogsOfFourteenDaysOrMore) {
  QTemporaryDir Dir;
  const std::int64_t Now = 1'800'000'000;
  const std::int64_t Day = 86400;
  const QString P = Dir.path() + "/";
  Touch(P + "Exception log old.txt", Now - 20 * Day);
  // The limit itself counts as old: at exactly 14 days, 1'209'600 s, the file goes, while the one
  // 60 s younger stays.
  Touch(P + "Exception log edge.txt", Now - 14 * Day);
  Touch(P + "Exception log recent.txt", Now - 14 * Day + 60);
  Touch(P + "notes.txt", Now - 90 * Day);  // not ours
  EXPECT_EQ(PruneLogFolder(Dir.path().toStdString(), Now), 2);
  EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files),
            QStringList({"Exception log recent.txt", "notes.txt"}));
  EXPECT_EQ(PruneLogFolder(P.toStdString() + "missing", Now), 0);
}

TEST(ExceptionLogger, ReportPanicSavesWritesTheLogAndShowsIt) {
  QTemporaryDir Dir;
  TMavaExceptionLogger Logger;
  Logger.Now = [] { return std::int64_t(1'700'000'000); };
  Logger.SetLogFolder(Dir.path().toStdString());
  int PanicSaves = 0;
  std::string Shown;
  Logger.OnBugReport = [&] {
    ++PanicSaves;
    // A fault while the report is made is ignored, not reported again.
    std::runtime_error Inner("inner");
    EXPECT_EQ(Logger.HandleException(&Inner, "inner"), "");
  };
  Logger.OnShowReport = [&](const std::string& R) { Shown = R; };
  const std::runtime_error Error("index out of range");
  const std::string Log = Logger.HandleException(&Error, "TMainForm");
  // One save, although the handler raised a second fault: the nested call returned an empty path
  // and did not run the handler again.
  EXPECT_EQ(PanicSaves, 1);
  ASSERT_FALSE(Log.empty());
  EXPECT_EQ(Log.substr(Log.rfind('/') + 1), ExceptionLogFileName(1'700'000'000));
  QFile F(QString::fromStdString(Log));
  ASSERT_TRUE(F.open(QIODevice::ReadOnly));
  const std::string Text = F.readAll().toStdString();
  EXPECT_EQ(Text, Shown);
  EXPECT_NE(Text.find("Error Message: index out of range\n"), std::string::npos);
  EXPECT_NE(Text.find("Unit Name: TMainForm\n"), std::string::npos);
  EXPECT_NE(Text.find("Version    : "), std::string::npos);
  EXPECT_NE(Text.find("Stack Trace: "), std::string::npos);
  EXPECT_FALSE(Logger.Reporting());
  // An exception of unknown type is reported too.
  Logger.Now = [] { return std::int64_t(1'700'000'100); };
  EXPECT_FALSE(Logger.HandleException(nullptr, "notify").empty());
  // The second save shows that new faults are taken once the first report is done.
  EXPECT_EQ(PanicSaves, 2);
}

TEST(ExceptionLogger, FaultsWithinOneSecondKeepEveryLog) {
  QTemporaryDir Dir;
  TMavaExceptionLogger Logger;
  Logger.Now = [] { return std::int64_t(1'700'000'000); };
  Logger.SetLogFolder(Dir.path().toStdString());
  const std::runtime_error First("first"), Second("second");
  const std::string A = Logger.HandleException(&First, "one");
  const std::string B = Logger.HandleException(&Second, "two");
  ASSERT_FALSE(A.empty());
  ASSERT_FALSE(B.empty());
  // The clock gives both faults the same second, so the time alone can't tell the two names apart.
  EXPECT_NE(A, B);
  for (const auto& [Log, Message] : {std::pair{A, "first"}, std::pair{B, "second"}}) {
    QFile F(QString::fromStdString(Log));
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    EXPECT_NE(F.readAll().toStdString().find(std::string("Error Message: ") + Message + "\n"), std::string::npos);
  }
  // Both still fall under the pruning of old logs.
  EXPECT_EQ(PruneLogFolder(Dir.path().toStdString(), QDateTime::currentSecsSinceEpoch() + 30 * 86400), 2);
}

// The names go by local time: run in UTC, so that the whole name is known.
class TUtcZone {
public:
  TUtcZone() {
    // The value is copied before setenv, which may invalidate the pointer from getenv. Had tells
    // an unset TZ from an empty one.
    if (const char* Zone = std::getenv("TZ")) Kept = Zone;
    Had = std::getenv("TZ") != nullptr;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  ~TUtcZone() {
    if (Had)
      setenv("TZ", Kept.c_str(), 1);
    else
      unsetenv("TZ");
    // Without this the C library could go on using UTC in later tests.
    tzset();
  }

private:
  std::string Kept;
  bool Had = false;
};

TEST(ExceptionLogger, NamesUseEnglishMonthsAndTwelveHourClock) {
  TUtcZone Utc;
  // The log's name has the 24-hour clock; the report's date the 12-hour
  // clock with AM or PM. An hour below ten keeps its leading zero.
  struct TCase {
    std::int64_t Seconds;
    const char* Name;
    const char* Date;
  };
  const TCase Cases[] = {
      {1'700'000'000, "Exception log 14 Nov 2023 22-13-20.txt", "14-Nov-2023 10:13:20 PM"},  // evening
      {1'688'000'000, "Exception log 29 Jun 2023 00-53-20.txt", "29-Jun-2023 12:53:20 AM"},  // past midnight
      {1'704'114'245, "Exception log 01 Jan 2024 13-04-05.txt", "01-Jan-2024 01:04:05 PM"},  // past noon
  };
  for (const TCase& C : Cases) {
    // Hour 0 becomes 12 AM and hour 13 becomes 01 PM in the date, while the name keeps 00 and 13.
    EXPECT_EQ(ExceptionLogFileName(C.Seconds), C.Name);
    EXPECT_EQ(BugReportDate(C.Seconds), C.Date);
  }
}

}  // namespace
