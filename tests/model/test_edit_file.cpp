// The command object's file commands: save as for unnamed models, backups,
// the version question, failed saves (full or read-only target, a save
// killed at each step), failed and claimed opens.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "foundation/MavaFileTools.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaEdit.h"
#include "model/MavaPreferences.h"
#include "model/TavrenUnit.h"
#include "support/HullFixtures.h"
#include "support/OutsideTools.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingFileDialogs.h"
#include "support/TempXdgHome.h"
#include "support/ToolMode.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

std::vector<std::uint8_t> FileBytes(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(In), {});
}

struct TFiles {
  TTempXdgHome Home;
  QTemporaryDir Dir;
  std::string Folder = Dir.path().toStdString();
  std::string Model = Folder + "/hull.ovm";
  std::string Backup = Folder + "/hull.bak";
  // Old backups go to the trash under the private data folder.
  TFiles() { std::filesystem::create_directories(Home.Data + "/Trash"); }

  static std::unique_ptr<TTavren> NewModel(double State, int Grid = 3) {
    auto M = TTavren::Create();
    AddQuadGrid(*M->Surface, Grid, Grid, 0.5);
    M->Display->SetCursorIncrement(State);
    M->SetFileChanged(true);
    return M;
  }
  // The state of the model in FileName, read by a model of its own; -1 when it cannot be read.
  static double StateIn(const std::string& FileName) {
    TDialogRecorder Quiet;
    Quiet.Choose(0);  // read-only when the file is held
    auto M = TTavren::Create();
    if (!M->Edit->LoadFile(FileName, false, false)) return -1;
    return M->Display->CursorIncrement();
  }
  // Saves a model with State as Model (named, not asked).
  void SaveAs(double State) {
    auto M = NewModel(State);
    M->SetFilename(Model);
    M->FileNameValid = true;
    ASSERT_TRUE(M->Edit->SaveFile());
  }
};

}  // namespace

TEST(EditFile, SavingAnUnnamedModelRunsSaveAsOnce) {
  TFiles F;
  TDialogRecorder Dialogs;
  TFileDialogRecorder Files;
  auto M = TFiles::NewModel(2);
  Files.Accept(F.Folder + "/hull");  // typed without the extension
  EXPECT_TRUE(M->Edit->SaveFile());
  ASSERT_EQ(Files->Saved.size(), 1u);
  EXPECT_EQ(Files->Saved[0].FileName, "New model.ovm");
  EXPECT_EQ(Files->Saved[0].Filter, "Version 17.10 |*.ovm|Version 16.40 |*.ovm");
  EXPECT_EQ(Files->Saved[0].FilterIndex, 1);
  EXPECT_EQ(M->GetFilename(), F.Model);
  EXPECT_TRUE(M->FileNameValid);
  EXPECT_FALSE(M->GetFileChanged());
  EXPECT_TRUE(std::filesystem::exists(F.Folder + "/hull.lck"));
  EXPECT_FALSE(std::filesystem::exists(F.Backup));  // nothing to back up the first time
  EXPECT_EQ(Dialogs.Count(), 0u);
  EXPECT_EQ(TFiles::StateIn(F.Model), 2);
  // Saving again asks nothing and keeps the first file as the backup.
  const auto First = FileBytes(F.Model);
  M->Display->SetCursorIncrement(3);
  EXPECT_TRUE(M->Edit->SaveFile());
  EXPECT_EQ(Files->Saved.size(), 1u);
  EXPECT_EQ(FileBytes(F.Backup), First);
  const auto Second = FileBytes(F.Model);
  M->Display->SetCursorIncrement(4);
  EXPECT_TRUE(M->Edit->SaveFile());
  EXPECT_EQ(FileBytes(F.Backup), Second);
  EXPECT_EQ(TFiles::StateIn(F.Model), 4);
  EXPECT_EQ(TFiles::StateIn(F.Backup), 3);
  EXPECT_EQ(M->Edit->RecentFiles, std::vector<std::string>{F.Folder + "/hull"});
}

// A model file reached through a symbolic link: the save replaces the file
// the link names, and the backup holds the previous contents, not a second
// link to the new ones.
TEST(EditFile, BackupOfAModelReachedThroughALinkHoldsTheOldContents) {
  TFiles F;
  const std::string Store = F.Folder + "/store.ovm";
  {
    auto M = TFiles::NewModel(1);
    M->SetFilename(Store);
    M->FileNameValid = true;
    ASSERT_TRUE(M->Edit->SaveFile());
  }
  std::filesystem::create_symlink("store.ovm", F.Model);
  auto M = TFiles::NewModel(2);
  M->SetFilename(F.Model);
  M->FileNameValid = true;
  ASSERT_TRUE(M->Edit->SaveFile());
  M.reset();
  EXPECT_TRUE(std::filesystem::is_symlink(F.Model));
  EXPECT_FALSE(std::filesystem::is_symlink(F.Backup));
  EXPECT_EQ(TFiles::StateIn(Store), 2);
  EXPECT_EQ(TFiles::StateIn(F.Backup), 1);
}

TEST(EditFile, VersionQuestionIsAskedOnceAndNoKeepsTheOldVersion) {
  TFiles F;
  TMavaFileVersionArray Versions;
  std::int32_t Pre = 0;
  TTavren::Create()->GetSaveVersions(Versions, Pre);
  ASSERT_EQ(Versions.size(), 2u);
  const std::uint16_t Old = Versions[1];
  for (const TModalResult Answer : {mrNo, mrYes, mrCancel}) {
    std::filesystem::remove(F.Model);
    auto M = TFiles::NewModel(5);
    M->SetFilename(F.Model);
    M->FileNameValid = true;
    M->SetFileVersion(Old);
    TDialogRecorder Dialogs;
    Dialogs.Answer(Answer);
    const bool Saved = M->Edit->SaveFile();
    ASSERT_EQ(Dialogs.Count(), 1u);
    EXPECT_EQ(Dialogs.Messages()[0].Text,
              "The current file version is 16.40.\nDo you want to save as version 17.10?");
    EXPECT_EQ(Saved, Answer != mrCancel);
    EXPECT_EQ(std::filesystem::exists(F.Model), Answer != mrCancel);
    if (Answer == mrCancel) continue;
    auto Back = TTavren::Create();
    ASSERT_TRUE(Back->Edit->LoadFile(F.Model, false, false));
    EXPECT_EQ(Back->GetFileVersion(), Answer == mrNo ? Old : TTavren::CurrentFileVersion);
    M->SetFileChanged(true);
    EXPECT_TRUE(M->Edit->SaveFile());
    EXPECT_EQ(Dialogs.Count(), 1u);  // not asked again
  }
}

// A save that cannot be written: reported, the model stays modified, the old
// file and its backup stay byte-identical. Both run in a child process (a
// file-size limit stands for a full disk; an unprivileged user for a
// read-only target, which root would not notice).
TEST(EditFile, AFailedSaveKeepsTheOldFileAndTheModelModified) {
  for (const bool Full : {true, false}) {
    TFiles F;
    F.SaveAs(1);
    F.SaveAs(2);
    const auto OldModel = FileBytes(F.Model), OldBackup = FileBytes(F.Backup);
    ::chmod(F.Folder.c_str(), 0755);
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
      if (Full) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit Limit{512, 512};
        setrlimit(RLIMIT_FSIZE, &Limit);
      } else if (setgid(65534) != 0 || setuid(65534) != 0) {
        _exit(10);
      }
      TDialogRecorder Dialogs;
      auto M = TFiles::NewModel(3, 12);
      M->SetFilename(F.Model);
      M->FileNameValid = true;
      const bool Saved = M->Edit->SaveFile();
      const bool Reported = Dialogs.Count() == 1 && Dialogs.Messages()[0].Kind == mtError;
      _exit(Saved ? 1 : !Reported ? 2 : !M->GetFileChanged() ? 3 : 0);
    }
    int Status = 0;
    waitpid(Child, &Status, 0);
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 0) << (Full ? "full" : "read-only");
    EXPECT_EQ(FileBytes(F.Model), OldModel);
    EXPECT_EQ(FileBytes(F.Backup), OldBackup);
  }
}

namespace {

// The save that the test below kills, as a tool mode of this program (not a
// test): the model of state 2 saved over the file named by the environment.
[[maybe_unused]] const bool KilledSaveMode =
    toolmode::Register("ORLAVO_KILLED_SAVE", "EditFile", "KilledSave", __FILE__, __LINE__, [] {
      TDialogRecorder Quiet;
      auto M = TFiles::NewModel(2, 40);
      M->SetFilename(qgetenv("ORLAVO_KILLED_SAVE").toStdString());
      M->FileNameValid = true;
      EXPECT_TRUE(M->Edit->SaveFile());
    });

// One system call of the save, as strace names it: the call and which call
// of that name it is in the saving thread (from 1).
struct TSaveStep {
  std::string Call;
  int Occurrence;
  std::string Line;
};

}  // namespace

// The save runs in a child under strace, once to list its steps (every
// write, sync, open, link and rename in the model's folder and between),
// then killed at the entry of each step in turn: the steps before it done,
// it and the rest not. Up to the rename of the new file onto the model's
// name the old file is there byte for byte; from the rename on, the new one.
TEST(EditFile, ASaveKilledAtEachStepLeavesTheOldOrTheNewFile) {
  ORLAVO_REQUIRE_TOOL(Strace, "/usr/bin/strace", "strace");
  TFiles F;
  F.SaveAs(1);
  const auto OldModel = FileBytes(F.Model);
  const QString Self = QFileInfo("/proc/self/exe").canonicalFilePath();
  const QString Calls = "openat,write,pwrite64,writev,fsync,fdatasync,rename,renameat,renameat2,link,linkat,unlink,unlinkat";
  auto RunSave = [&](const QStringList& StraceArguments) {
    QProcess Child;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert("ORLAVO_KILLED_SAVE", QString::fromStdString(F.Model));
    Env.insert("ASAN_OPTIONS", "detect_leaks=0");  // the leak checker cannot run under ptrace
    Child.setProcessEnvironment(Env);
    Child.start(Strace, StraceArguments + QStringList{Self, "--gtest_filter=EditFile.KilledSave"});
    EXPECT_TRUE(Child.waitForFinished(120000));
    return std::pair<int, std::string>{Child.exitCode(), Child.readAllStandardError().toStdString()};
  };

  // The steps of a whole save.
  QTemporaryDir TraceFolder;
  const QString Log = TraceFolder.filePath("trace.txt");
  const auto [Code, Errors] = RunSave({"-f", "-qq", "-o", Log, "-e", "trace=" + Calls});
  ASSERT_EQ(Code, 0) << Errors;
  ASSERT_EQ(TFiles::StateIn(F.Model), 2);
  std::vector<TSaveStep> Steps;
  std::map<std::string, int> Seen;
  std::string Saver;  // the thread that saves: the one that names the folder
  std::size_t First = std::string::npos, Last = 0, Rename = std::string::npos;
  {
    const std::vector<std::uint8_t> Trace = FileBytes(Log.toStdString());
    std::istringstream Lines(std::string(Trace.begin(), Trace.end()));
    std::string Line;
    std::vector<std::pair<std::string, std::string>> All;  // thread, line
    while (std::getline(Lines, Line)) {
      const std::size_t Space = Line.find(' ');
      if (Space == std::string::npos) continue;
      All.push_back({Line.substr(0, Space), Line.substr(Space + 1)});
    }
    for (const auto& [Thread, Call] : All)
      if (Call.find(F.Folder) != std::string::npos) {
        Saver = Thread;
        break;
      }
    ASSERT_FALSE(Saver.empty()) << "the save never named its folder";
    for (const auto& [Thread, Call] : All) {
      if (Thread != Saver) continue;
      const std::string Name = Call.substr(0, Call.find('('));
      Steps.push_back({Name, ++Seen[Name], Call});
      if (Call.find(F.Folder) != std::string::npos) {
        if (First == std::string::npos) First = Steps.size() - 1;
        Last = Steps.size() - 1;
      }
      // The new file goes in place: a rename whose target is the model.
      if (Name.rfind("rename", 0) == 0 && Call.find("\"" + F.Model + "\"") != std::string::npos &&
          Call.find("\"" + F.Model + "\"") > Call.find(','))
        Rename = Steps.size() - 1;
    }
  }
  ASSERT_NE(First, std::string::npos);
  ASSERT_NE(Rename, std::string::npos) << "no rename onto the model's name";
  ASSERT_LT(Rename, Last) << "the folder is synced after the rename";

  // Killed at each step of the save.
  int Old = 0, New = 0;
  std::ofstream(F.Model, std::ios::binary).write((const char*)OldModel.data(), (std::streamsize)OldModel.size());
  for (std::size_t k = First; k <= Last; ++k) {
    const TSaveStep& S = Steps[k];
    SCOPED_TRACE("killed at " + S.Line);
    const QString Inject = QString::fromStdString(S.Call) + ":signal=KILL:when=" + QString::number(S.Occurrence);
    RunSave({"-f", "-qq", "-o", "/dev/null", "-e", "trace=" + QString::fromStdString(S.Call), "-e", "inject=" + Inject});
    const double State = TFiles::StateIn(F.Model);
    if (k <= Rename) {
      EXPECT_EQ(FileBytes(F.Model), OldModel);
      ++Old;
    } else {
      EXPECT_EQ(State, 2);
      ++New;
      std::ofstream(F.Model, std::ios::binary).write((const char*)OldModel.data(), (std::streamsize)OldModel.size());
    }
  }
  EXPECT_GT(Old, 2);
  EXPECT_GT(New, 0);
  RecordProperty("steps", int(Last - First + 1));
}

// A file that cannot be opened, or whose contents are refused, leaves the
// open model as it was: its data, name, claim, modified flag and undo steps;
// saving it then writes its own file, never the one that failed.
TEST(EditFile, AFailedOpenLeavesTheOpenModelAsItWas) {
  TFiles F;
  F.SaveAs(1);
  const std::string Bad = F.Folder + "/bad.ovm";
  std::ofstream(Bad, std::ios::binary) << "Orlavo but not a model at all";
  const std::string Folder = F.Folder + "/folder.ovm";
  std::filesystem::create_directory(Folder);
  const auto BadBytes = FileBytes(Bad);
  TDialogRecorder Dialogs;
  TFileDialogRecorder Files;
  auto M = TTavren::Create();
  ASSERT_TRUE(M->Edit->LoadFile(F.Model, true, true));
  EXPECT_TRUE(std::filesystem::exists(F.Folder + "/hull.lck"));
  M->Edit->CreateUndoObject(true, "edit");
  M->Display->SetCursorIncrement(5);
  M->SetFileChanged(true);
  for (const std::string& Failing : {Bad, Folder, F.Folder + "/missing.ovm"}) {
    const std::size_t Before = Dialogs.Count();
    EXPECT_FALSE(M->Edit->LoadFile(Failing, true, true)) << Failing;
    ASSERT_EQ(Dialogs.Count(), Before + 1) << Failing;  // always told, once
    EXPECT_EQ(Dialogs.Messages().back().Kind, mtError);
    EXPECT_EQ(M->GetFilename(), F.Model);
    EXPECT_TRUE(M->FileNameValid);
    EXPECT_TRUE(M->GetFileChanged());
    EXPECT_EQ(M->Display->CursorIncrement(), 5);
    EXPECT_EQ(M->NumberOfUndoObjects(), 1);
    EXPECT_TRUE(M->Edit->Claims.HasClaim());
    EXPECT_TRUE(std::filesystem::exists(F.Folder + "/hull.lck"));
    EXPECT_FALSE(std::filesystem::exists(F.Folder + "/bad.lck"));
  }
  M->Edit->Undo();
  EXPECT_EQ(M->Display->CursorIncrement(), 1);
  M->Edit->Redo();
  EXPECT_TRUE(M->Edit->SaveFile());
  EXPECT_EQ(Files->Saved.size(), 0u);
  EXPECT_EQ(FileBytes(Bad), BadBytes);
  M.reset();
  EXPECT_EQ(TFiles::StateIn(F.Model), 5);
}

TEST(EditFile, SaveAsAppliesTheExtensionBeforeAskingAboutOverwriting) {
  TFiles F;
  F.SaveAs(1);
  const auto Old = FileBytes(F.Model);
  TDialogRecorder Dialogs;
  TFileDialogRecorder Files;
  auto M = TFiles::NewModel(2);
  Files.Accept(F.Folder + "/hull.txt");
  Dialogs.Answer(mrNo);
  EXPECT_FALSE(M->Edit->SaveFileAs());
  ASSERT_EQ(Dialogs.Count(), 1u);
  EXPECT_EQ(Dialogs.Messages()[0].Text, "'hull.ovm' already exists.\nDo you want to replace it?");
  EXPECT_EQ(FileBytes(F.Model), Old);
  EXPECT_TRUE(M->GetFileChanged());
}

TEST(EditFile, CheckSaveChanges) {
  TFiles F;
  TDialogRecorder Dialogs;
  TFileDialogRecorder Files;
  auto M = TFiles::NewModel(1);
  M->SetFileChanged(false);
  EXPECT_TRUE(M->Edit->CheckSaveChanges());
  EXPECT_EQ(Dialogs.Count(), 0u);
  M->SetFileChanged(true);
  Dialogs.Answer(mrYes);  // then the save dialog is cancelled
  EXPECT_FALSE(M->Edit->CheckSaveChanges());
  Dialogs.Answer(mrCancel);
  EXPECT_FALSE(M->Edit->CheckSaveChanges());
  Dialogs.Answer(mrNo);
  EXPECT_TRUE(M->Edit->CheckSaveChanges());
  EXPECT_EQ(Dialogs.Messages()[0].Text, "The current model has been changed!\nDo you want to save it first?");
}

// While one process holds a model, another opens it read-only and is told who
// holds it; after the holder is killed the claim is stale and can be taken over.
TEST(EditFile, OpeningAModelClaimedByAnotherProcess) {
  TFiles F;
  F.SaveAs(1);
  int Ready[2];
  ASSERT_EQ(pipe(Ready), 0);
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    TDialogRecorder Quiet;
    auto M = TTavren::Create();
    M->MachineId = "another machine";
    const char c = M->Edit->LoadFile(F.Model, true, true) && M->Edit->Claims.HasClaim() ? 'y' : 'n';
    if (write(Ready[1], &c, 1) != 1) _exit(2);
    for (;;) pause();
  }
  close(Ready[1]);
  char c = 0;
  ASSERT_EQ(read(Ready[0], &c, 1), 1);
  close(Ready[0]);
  ASSERT_EQ(c, 'y');
  TDialogRecorder Dialogs;
  auto M = TTavren::Create();
  Dialogs.Choose(1);  // Cancel: nothing happens
  EXPECT_FALSE(M->Edit->LoadFile(F.Model, true, true));
  EXPECT_FALSE(M->FileNameValid);
  Dialogs.Choose(0);  // Open read only
  EXPECT_TRUE(M->Edit->LoadFile(F.Model, true, true));
  ASSERT_EQ(Dialogs.Count(), 2u);
  EXPECT_EQ(Dialogs.Messages()[1].Text, "File 'hull.ovm' is claimed for editing by \"" + CurrentUserName() +
                                            "\".\nSelect how to open the model:");
  EXPECT_EQ(Dialogs.Messages()[1].Choices, (std::vector<std::string>{"Open read only", "Cancel"}));
  EXPECT_TRUE(M->ReadOnly);
  EXPECT_FALSE(M->Edit->Claims.HasClaim());
  kill(Child, SIGKILL);
  int Status = 0;
  waitpid(Child, &Status, 0);
  Dialogs.Choose(1);  // Claim file
  EXPECT_TRUE(M->Edit->LoadFile(F.Model, true, true));
  EXPECT_EQ(Dialogs.Messages().back().Choices, (std::vector<std::string>{"Open read only", "Claim file", "Cancel"}));
  EXPECT_FALSE(M->ReadOnly);
  EXPECT_TRUE(M->Edit->Claims.HasClaim());
}
