#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

#include "app/MavaExceptionLogger.h"

namespace {

void Touch(const QString& Name, std::int64_t ModifiedSeconds) {
  QFile F(Name);
  ASSERT_TRUE(F.open(QIODevice::WriteOnly));
  F.write("x");
  F.close();
  ASSERT_TRUE(F.open(QIODevice::ReadWrite));
  ASSERT_TRUE(F.setFileTime(QDateTime::fromSecsSinceEpoch(ModifiedSeconds), QFileDevice::FileModificationTime));
}

TEST(ExceptionLogger, PruningDeletesOnlyOurLogsOfFourteenDaysOrMore) {
  QTemporaryDir Dir;
  const std::int64_t Now = 1'800'000'000;
  const std::int64_t Day = 86400;
  const QString P = Dir.path() + "/";
  Touch(P + "Exception log old.txt", Now - 20 * Day);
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
  EXPECT_NE(A, B);
  for (const auto& [Log, Message] : {std::pair{A, "first"}, std::pair{B, "second"}}) {
    QFile F(QString::fromStdString(Log));
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    EXPECT_NE(F.readAll().toStdString().find(std::string("Error Message: ") + Message + "\n"), std::string::npos);
  }
  // Both still fall under the pruning of old logs.
  EXPECT_EQ(PruneLogFolder(Dir.path().toStdString(), QDateTime::currentSecsSinceEpoch() + 30 * 86400), 2);
}

TEST(ExceptionLogger, NamesUseEnglishMonthsAndTwelveHourClock) {
  // 14 Nov 2023 22:13:20 UTC: the local zone shifts the hour, not the pattern.
  const std::string Name = ExceptionLogFileName(1'700'000'000);
  EXPECT_EQ(Name.rfind("Exception log ", 0), 0u);
  EXPECT_NE(Name.find(" Nov 2023 "), std::string::npos);
  EXPECT_EQ(Name.substr(Name.size() - 4), ".txt");
  const std::string Date = BugReportDate(1'700'000'000);
  EXPECT_NE(Date.find("-Nov-2023 "), std::string::npos);
  EXPECT_TRUE(Date.ends_with("AM") || Date.ends_with("PM"));
}

}  // namespace
