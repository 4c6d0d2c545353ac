#pragma once
// Outside programs that tests check our output with (xmllint, admesh, lha,
// msgfmt, ...). All of them are in packages.txt, so under CI (the variable CI
// set, as .ci/run and test.sh do) a missing tool is a broken set-up and fails
// the test; a developer's own run without the tool skips it. A tool that runs
// and fails is always a failure, reported with its stderr.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

// True when every outside tool must be present: CI is set and not 0 or false.
bool OutsideToolsRequired();

// The tool's path: an absolute Name when that file exists, else Name looked up
// on PATH. Empty when missing.
QString FindOutsideTool(const QString& Name);

// What a run of an outside tool did.
struct TToolRun {
  bool Started = false;
  bool Finished = false;  // false: it crashed or ran past its time
  int ExitCode = -1;
  QByteArray Out;
  QByteArray Err;
  bool Ok() const { return Started && Finished && ExitCode == 0; }
  // "<program> exited with 2: <stderr>" and the like, for failure messages.
  std::string Report() const;
  QString Program;
};

// Runs Program with Args, feeding Input on its standard input.
TToolRun RunOutsideTool(const QString& Program, const QStringList& Args, const QByteArray& Input = {},
                        int TimeoutMs = 120000);

// Ends the test when something else that packages.txt installs (a font, a
// data file) is not there: it fails under CI and skips elsewhere.
#define ORLAVO_REQUIRE_INSTALLED(Present, What)                       \
  if (!(Present)) {                                                   \
    if (OutsideToolsRequired()) FAIL() << What << " is missing";      \
    GTEST_SKIP() << What << " is not installed";                      \
  }

// Declares `const QString Var`, the path of the tool, or ends the test: it
// fails under CI and skips elsewhere. Package names the Debian package.
#define ORLAVO_REQUIRE_TOOL(Var, Name, Package)                                                    \
  const QString Var = FindOutsideTool(Name);                                                       \
  if (Var.isEmpty()) {                                                                             \
    if (OutsideToolsRequired()) FAIL() << (Name) << " (Debian package " << (Package) << ") is missing"; \
    GTEST_SKIP() << (Name) << " (Debian package " << (Package) << ") is not installed";            \
  }
