/*
 * Finds outside programs, runs them to completion and describes the result for failure messages.
 * RunOutsideTool fills a TToolRun step by step and returns early when the program does not start,
 * leaving the defaults in the later fields.
 */
#include "support/OutsideTools.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

bool OutsideToolsRequired() {
  const QByteArray Ci = qgetenv("CI").trimmed().toLower();
  return !Ci.isEmpty() && Ci != "0" && Ci != "false";
}

QString FindOutsideTool(const QString& Name) {
  if (QFileInfo(Name).isAbsolute()) return QFileInfo(Name).isExecutable() ? Name : QString();
  return QStandardPaths::findExecutable(Name);
}

std::string TToolRun::Report() const {
  std::string Result = Program.toStdString();
  if (!Started)
    Result += " did not start";
  else if (!Finished)
    Result += " crashed or ran out of time";
  else
    Result += " exited with " + std::to_string(ExitCode);
  // Keeps the last 4000 bytes, so a long error output does not swamp the message.
  const QByteArray Tail = Err.size() > 4000 ? Err.right(4000) : Err;
  if (!Tail.trimmed().isEmpty()) Result += ": " + Tail.trimmed().toStdString();
  return Result;
}

TToolRun RunOutsideTool(const QString& Program, const QStringList& Args, const QByteArray& Input, int TimeoutMs) {
  TToolRun Run;
  Run.Program = QFileInfo(Program).fileName();
  QProcess P;
  P.start(Program, Args);
  Run.Started = P.waitForStarted(TimeoutMs);
  if (!Run.Started) return Run;
  if (!Input.isEmpty()) P.write(Input);
  // Sends end of file, without which a tool that reads its input to the end would wait until the
  // time-out.
  P.closeWriteChannel();
  const bool Done = P.waitForFinished(TimeoutMs);
  Run.Finished = Done && P.exitStatus() == QProcess::NormalExit;
  if (!Done) {
    // The second wait lets the killed process end before its output is collected and P is
    // destroyed.
    P.kill();
    P.waitForFinished();
  }
  Run.ExitCode = Run.Finished ? P.exitCode() : -1;
  Run.Out = P.readAllStandardOutput();
  Run.Err = P.readAllStandardError();
  return Run;
}
