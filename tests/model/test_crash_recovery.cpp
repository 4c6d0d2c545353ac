// Crash-recovery files: written and kept locked, found and offered, deleted,
// panic-saved with numbering. A second process (fork) that holds a crash
// file stands for another running instance: its file is never offered,
// overwritten or deleted.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaFileContainer.h"
#include "model/MavaCrashRecovery.h"
#include "model/MavaPreferences.h"
#include "model/MavaUserFolders.h"
#include "support/RecordingDialogs.h"
#include "support/TempXdgHome.h"

// test_crash_recovery_model.cpp
bool MakeModelSnapshot(TMavaFileBuffer& B, const std::string& SnapshotName);

namespace {

// A model snapshot as the undo step hands it over: the model file of a
// model whose stored name is SnapshotName, LZH-compressed.
void MakeSnapshot(TMavaFileBuffer& B, const std::string& SnapshotName) {
  ASSERT_TRUE(MakeModelSnapshot(B, SnapshotName));
}

void WriteCrashFile(const std::string& FileName, const std::string& SnapshotName) {
  TMavaFileBuffer b;
  MakeSnapshot(b, SnapshotName);
  ASSERT_TRUE(b.SaveToFileNoPreview(FileName));
}

void SetAge(const std::string& FileName, int SecondsAgo) {
  QFile f(QString::fromStdString(FileName));
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-SecondsAgo), QFileDevice::FileModificationTime));
}

bool Exists(const std::string& FileName) { return QFileInfo::exists(QString::fromStdString(FileName)); }

// Another running instance: a child process that opens FileName, takes the
// lock as the program does and holds it until it is stopped.
class TOtherInstance {
public:
  explicit TOtherInstance(const std::string& FileName) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    Pid = ::fork();
    if (Pid == 0) {
      // Only async-signal-safe calls in the child.
      ::close(ready[0]);
      const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
      const char ok = (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ? 'y' : 'n';
      (void)!::write(ready[1], &ok, 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char ok = 'n';
    Holding = Pid > 0 && ::read(ready[0], &ok, 1) == 1 && ok == 'y';
    ::close(ready[0]);
  }
  // Ends the instance as a crash would: the kernel drops its lock.
  void Crash() {
    if (Pid > 0) {
      ::kill(Pid, SIGKILL);
      int status = 0;
      ::waitpid(Pid, &status, 0);
      Pid = -1;
    }
  }
  ~TOtherInstance() { Crash(); }
  bool Holding = false;

private:
  pid_t Pid = -1;
};

class TModelOwner final : public IMavaPreferencesOwner {
public:
  std::string FileName;
  bool OwnName = false;
  std::vector<std::string> Recovered;
  std::string ModelFileName() const override { return FileName; }
  bool ModelHasOwnFileName() const override { return OwnName; }
  void MarkRecovered(const std::string& Name) override { Recovered.push_back(Name); }
};

class CrashRecoveryTest : public ::testing::Test {
protected:
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  TModelOwner Owner;
  TMavaPreferences Prefs{&Owner};
  std::string Folder() { return Prefs.UserDirectory(); }
};

TEST_F(CrashRecoveryTest, WrittenFileStaysLockedAcrossRewrites) {
  TMavaFileBuffer snapshot;
  MakeSnapshot(snapshot, "/ships/tug.ovm");
  ASSERT_TRUE(Prefs.WriteCrashRecoveryFile(snapshot));
  const std::string name = Prefs.AutoBackupName();
  ASSERT_TRUE(Exists(name));
  EXPECT_EQ(OpenFileExclusive(name), 0);  // held by this instance
  std::string stored;
  ASSERT_TRUE(ReadSnapshotFileName(name, stored));
  EXPECT_EQ(stored, "/ships/tug.ovm");

  TMavaFileBuffer next;
  MakeSnapshot(next, "/ships/tug v2.ovm");
  ASSERT_TRUE(Prefs.WriteCrashRecoveryFile(next));
  EXPECT_EQ(OpenFileExclusive(name), 0);
  ASSERT_TRUE(ReadSnapshotFileName(name, stored));
  EXPECT_EQ(stored, "/ships/tug v2.ovm");
  // Nothing else is left in the folder (no temporary file).
  EXPECT_EQ(QDir(QString::fromStdString(Folder())).entryList(QDir::Files).size(), 1);
}

TEST_F(CrashRecoveryTest, AFileAnotherInstanceHoldsIsNotOverwritten) {
  const std::string name = Prefs.AutoBackupName();
  WriteCrashFile(name, "/theirs.ovm");
  TOtherInstance other(name);
  ASSERT_TRUE(other.Holding);
  TMavaFileBuffer mine;
  MakeSnapshot(mine, "/mine.ovm");
  EXPECT_FALSE(WriteLockedFile(name, mine, Prefs.RecoveryFileLock));
  std::string stored;
  ASSERT_TRUE(ReadSnapshotFileName(name, stored));
  EXPECT_EQ(stored, "/theirs.ovm");
}

TEST_F(CrashRecoveryTest, FileOfARunningInstanceIsNeitherOfferedNorDeleted) {
  const std::string live = Folder() + "live.ovm";
  WriteCrashFile(live, "/live.ovm");
  TOtherInstance other(live);
  ASSERT_TRUE(other.Holding);

  std::string file, model;
  double date = -1;
  Prefs.FindCrashRecoveryFile(file, false, model, date);
  EXPECT_EQ(file, "");
  EXPECT_GT(date, 40000.0);  // now: nothing was found
  Prefs.FindCrashRecoveryFile(file, true, model, date);  // safe mode and script runs
  EXPECT_TRUE(Exists(live));
  EXPECT_EQ(OfferCrashRecovery(Prefs, false, nullptr), TMavaCrashOffer::NoFile);
  EXPECT_EQ(Dialogs.Count(), 0u);
  EXPECT_TRUE(Exists(live));

  // Once that instance has crashed, its file is offered.
  other.Crash();
  Prefs.FindCrashRecoveryFile(file, false, model, date);
  EXPECT_EQ(file, live);
  EXPECT_EQ(model, "/live.ovm");
  Prefs.ReleaseFoundCrashRecoveryFile();
}

TEST_F(CrashRecoveryTest, TheLaterOfTwoStaleFilesIsOfferedAndTheDeleteFlagRemovesBoth) {
  const std::string older = Folder() + "1.ovm", newer = Folder() + "2.ovm";
  WriteCrashFile(older, "/older.ovm");
  WriteCrashFile(newer, "/newer.ovm");
  SetAge(newer, 60);
  SetAge(older, 3600);
  std::string file, model;
  double date = 0;
  Prefs.FindCrashRecoveryFile(file, false, model, date);
  EXPECT_EQ(file, newer);
  EXPECT_EQ(model, "/newer.ovm");
  EXPECT_NEAR(date, FileDateTime(newer), 1e-9);
  // While offered it is held: another instance starting now would skip it.
  EXPECT_EQ(OpenFileExclusive(newer), 0);
  Prefs.ReleaseFoundCrashRecoveryFile();

  SetAge(older, 1);  // now the other one is later
  Prefs.FindCrashRecoveryFile(file, false, model, date);
  EXPECT_EQ(file, older);

  Prefs.FindCrashRecoveryFile(file, true, model, date);
  EXPECT_EQ(file, "");
  EXPECT_EQ(date, 0.0);
  EXPECT_FALSE(Exists(older));
  EXPECT_FALSE(Exists(newer));
}

TEST_F(CrashRecoveryTest, ThisInstancesOwnFileIsNotFound) {
  TMavaFileBuffer snapshot;
  MakeSnapshot(snapshot, "/own.ovm");
  ASSERT_TRUE(Prefs.WriteCrashRecoveryFile(snapshot));
  std::string file, model;
  double date = 0;
  Prefs.FindCrashRecoveryFile(file, true, model, date);
  EXPECT_TRUE(Exists(Prefs.AutoBackupName()));
}

TEST_F(CrashRecoveryTest, DamagedCandidateIsOfferedWithoutAMessageOrAModelName) {
  const std::string bad = Folder() + "bad.ovm";
  QFile f(QString::fromStdString(bad));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("/#$&/ not an LZH stream at all");
  f.close();
  std::string file, model;
  double date = 0;
  Prefs.FindCrashRecoveryFile(file, false, model, date);
  EXPECT_EQ(file, bad);
  EXPECT_EQ(model, "");
  EXPECT_EQ(Dialogs.Count(), 0u);
  Prefs.ReleaseFoundCrashRecoveryFile();
}

TEST_F(CrashRecoveryTest, OfferAnswers) {
  const std::string name = Folder() + "left.ovm";
  Owner.FileName = "/ships/New model.ovm";
  auto load = [&](const std::string& F) {
    EXPECT_EQ(F, name);
    return true;
  };

  // Ignore: kept, and offered again at the next start.
  WriteCrashFile(name, "/ships/ferry.ovm");
  Dialogs.Answer(mrIgnore);
  EXPECT_EQ(OfferCrashRecovery(Prefs, false, load), TMavaCrashOffer::Ignored);
  ASSERT_EQ(Dialogs.Count(), 1u);
  const TRecordedMessage& m = Dialogs.Messages()[0];
  EXPECT_EQ(m.Buttons, mbYesNoIgnore);
  EXPECT_EQ(m.Kind, mtWarning);
  EXPECT_EQ(m.Text.rfind("A backup of file '/ships/ferry.ovm' created on ", 0), 0u) << m.Text;
  EXPECT_NE(m.Text.find("has been detected.\r\n\r\n Do you want to try to attempt to recover this file?\r\n Press "
                        "\"No\" to skip and delete the file."),
            std::string::npos)
      << m.Text;
  EXPECT_TRUE(Exists(name));
  const TFileHandle probe = OpenFileExclusive(name);
  EXPECT_NE(probe, 0) << "released after Ignore";
  UnlockAndCloseFile(name, probe);

  // Yes: opened, the model takes the stored name, the file goes.
  Dialogs.Answer(mrYes);
  EXPECT_EQ(OfferCrashRecovery(Prefs, false, load), TMavaCrashOffer::Recovered);
  EXPECT_EQ(Owner.Recovered, std::vector<std::string>{"/ships/ferry.ovm"});
  EXPECT_FALSE(Exists(name));
  // ... as this instance's own crash file, held: the recovered model is
  // never only in memory.
  std::string stored;
  EXPECT_TRUE(Prefs.HoldsCrashRecoveryFile());
  EXPECT_TRUE(ReadSnapshotFileName(Prefs.AutoBackupName(), stored));
  EXPECT_EQ(stored, "/ships/ferry.ovm");
  EXPECT_EQ(OpenFileExclusive(Prefs.AutoBackupName()), 0);

  // Yes on a snapshot without a stored name: the model keeps the name it had.
  WriteCrashFile(name, "");
  Dialogs.Answer(mrYes);
  EXPECT_EQ(OfferCrashRecovery(Prefs, false, load), TMavaCrashOffer::Recovered);
  EXPECT_EQ(Owner.Recovered.back(), "/ships/New model.ovm");
  // It took the place of the file recovered before.
  EXPECT_TRUE(ReadSnapshotFileName(Prefs.AutoBackupName(), stored));
  EXPECT_EQ(stored, "");
  EXPECT_EQ(OpenFileExclusive(Prefs.AutoBackupName()), 0);

  // Yes, but it cannot be opened: it stays for another attempt.
  WriteCrashFile(name, "/x.ovm");
  Dialogs.Answer(mrYes);
  EXPECT_EQ(OfferCrashRecovery(Prefs, false, [](const std::string&) { return false; }), TMavaCrashOffer::Failed);
  EXPECT_TRUE(Exists(name));

  // No: deleted.
  Dialogs.Answer(mrNo);
  EXPECT_EQ(OfferCrashRecovery(Prefs, false, load), TMavaCrashOffer::Deleted);
  EXPECT_FALSE(Exists(name));

  // Safe mode and script runs: no question, stale files deleted.
  WriteCrashFile(name, "/x.ovm");
  const std::size_t asked = Dialogs.Count();
  EXPECT_EQ(OfferCrashRecovery(Prefs, true, load), TMavaCrashOffer::NoFile);
  EXPECT_EQ(Dialogs.Count(), asked);
  EXPECT_FALSE(Exists(name));
}

TEST_F(CrashRecoveryTest, PanicSaveTakesTheNextFreeNumberAndKeepsTheLock) {
  const std::string models = Home.Root() + "/models";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(models)));
  Owner.FileName = models + "/tug.ovm";
  std::string saved;
  // No crash file yet.
  Owner.OwnName = true;
  EXPECT_FALSE(Prefs.PanicSave(saved));

  TMavaFileBuffer snapshot;
  MakeSnapshot(snapshot, Owner.FileName);
  ASSERT_TRUE(Prefs.WriteCrashRecoveryFile(snapshot));
  // A model never saved under a name of its own gets none.
  Owner.OwnName = false;
  EXPECT_FALSE(Prefs.PanicSave(saved));
  EXPECT_EQ(saved, "");

  Owner.OwnName = true;
  for (int n : {1, 2}) {
    QFile f(QString::fromStdString(models + "/tug (panic save " + std::to_string(n) + ").ovm"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(Prefs.PanicSave(saved));
  EXPECT_EQ(saved, models + "/tug (panic save 3).ovm");
  std::string stored;
  ASSERT_TRUE(ReadSnapshotFileName(saved, stored));
  EXPECT_EQ(stored, Owner.FileName);
  EXPECT_EQ(OpenFileExclusive(Prefs.AutoBackupName()), 0) << "still held";
  ASSERT_TRUE(Prefs.PanicSave(saved));
  EXPECT_EQ(saved, models + "/tug (panic save 4).ovm");
}

TEST(CrashRecoveryNames, PanicSaveNameGivesUpAfter999) {
  TTempXdgHome home;
  const std::string base = home.Root() + "/m";
  EXPECT_EQ(PanicSaveName(base + ".ovm"), base + " (panic save 1).ovm");
  for (int n = 1; n <= 999; ++n) {
    QFile f(QString::fromStdString(base + " (panic save " + std::to_string(n) + ").ovm"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  EXPECT_EQ(PanicSaveName(base + ".ovm"), "");
}

TEST_F(CrashRecoveryTest, DeleteAtCloseRemovesOnlyAFileThisInstanceHolds) {
  // Not held: a file under this instance's name is left alone.
  WriteCrashFile(Prefs.AutoBackupName(), "/x.ovm");
  Prefs.DeleteCrashRecoveryFile();
  EXPECT_TRUE(Exists(Prefs.AutoBackupName()));
  QFile::remove(QString::fromStdString(Prefs.AutoBackupName()));

  TMavaFileBuffer snapshot;
  MakeSnapshot(snapshot, "/x.ovm");
  ASSERT_TRUE(Prefs.WriteCrashRecoveryFile(snapshot));
  Prefs.DeleteCrashRecoveryFile();
  EXPECT_FALSE(Exists(Prefs.AutoBackupName()));
  EXPECT_FALSE(Prefs.HoldsCrashRecoveryFile());
}

}  // namespace

// A rewrite killed before its rename leaves "<stamp>-<pid>.ovm.new" (or the
// save's own temporary beside it), a whole model nobody reads. The search at
// start-up removes those of dead processes; those of a running process and
// names that hold no process stay, and none is offered.
TEST_F(CrashRecoveryTest, LeftoversOfKilledRewritesOfDeadProcessesAreRemoved) {
  const pid_t dead = fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) _exit(0);
  int status = 0;
  waitpid(dead, &status, 0);
  const std::string stampOf = "20261219-101010-";
  const std::vector<std::string> gone = {Folder() + stampOf + std::to_string(dead) + ".ovm.new",
                                         Folder() + stampOf + std::to_string(dead) + ".ovm.new.Ab12Cd"};
  const std::vector<std::string> kept = {Folder() + stampOf + std::to_string(::getppid()) + ".ovm.new",
                                         Folder() + "notes.ovm.new", Folder() + stampOf + "0.ovm.new"};
  for (const std::string& n : gone) WriteCrashFile(n, "/left.ovm");
  for (const std::string& n : kept) WriteCrashFile(n, "/left.ovm");
  std::string file, model;
  double date = 0;
  Prefs.FindCrashRecoveryFile(file, false, model, date);
  EXPECT_EQ(file, "");
  for (const std::string& n : gone) EXPECT_FALSE(Exists(n)) << n;
  for (const std::string& n : kept) EXPECT_TRUE(Exists(n)) << n;
}
