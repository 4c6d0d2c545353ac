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
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaFileContainer.h"
#include "foundation/MavaFileTools.h"
#include "model/MavaCrashRecovery.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaEdit.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenProgress.h"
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
  // One trace file per thread (-ff): calls of other threads never split a
  // line of the saver's into unfinished and resumed halves.
  const auto [Code, Errors] = RunSave({"-f", "-ff", "-qq", "-o", Log, "-e", "trace=" + Calls});
  ASSERT_EQ(Code, 0) << Errors;
  ASSERT_EQ(TFiles::StateIn(F.Model), 2);
  std::vector<TSaveStep> Steps;
  std::map<std::string, int> Seen;
  std::string Saver;  // the thread that saves: the one that names the folder
  std::size_t First = std::string::npos, Last = 0, Rename = std::string::npos;
  {
    std::vector<std::pair<std::string, std::string>> All;  // thread, line
    std::vector<std::filesystem::path> Traces;
    for (const auto& E : std::filesystem::directory_iterator(TraceFolder.path().toStdString()))
      if (E.path().filename().string().rfind("trace.txt.", 0) == 0) Traces.push_back(E.path());
    std::sort(Traces.begin(), Traces.end());
    for (const auto& T : Traces) {
      const std::vector<std::uint8_t> Trace = FileBytes(T.string());
      std::istringstream Lines(std::string(Trace.begin(), Trace.end()));
      std::string Line;
      while (std::getline(Lines, Line))
        if (!Line.empty()) All.push_back({T.extension().string(), Line});
    }
    // The new file goes in place: a rename whose target is the model.
    auto RenamesOntoTheModel = [&](const std::string& Call) {
      const std::string Name = Call.substr(0, Call.find('('));
      const std::size_t Target = Call.find("\"" + F.Model + "\"");
      return Name.rfind("rename", 0) == 0 && Target != std::string::npos && Target > Call.find(',');
    };
    // The saver is the thread that puts the new file in place: another
    // thread of the process may touch the folder first.
    for (const auto& [Thread, Call] : All)
      if (RenamesOntoTheModel(Call)) {
        Saver = Thread;
        break;
      }
    ASSERT_FALSE(Saver.empty()) << "no rename onto the model's name";
    for (const auto& [Thread, Call] : All) {
      if (Thread != Saver) continue;
      const std::string Name = Call.substr(0, Call.find('('));
      Steps.push_back({Name, ++Seen[Name], Call});
      if (Call.find(F.Folder) != std::string::npos) {
        if (First == std::string::npos) First = Steps.size() - 1;
        Last = Steps.size() - 1;
      }
      if (RenamesOntoTheModel(Call)) Rename = Steps.size() - 1;
    }
  }
  ASSERT_NE(First, std::string::npos);
  ASSERT_NE(Rename, std::string::npos) << "no rename onto the model's name";
  ASSERT_LT(Rename, Last) << "the folder is synced after the rename";

  // Killed at each step of the save, each from the folder the traced save
  // began with (the old file alone), so that its steps are the same.
  auto Reset = [&] {
    for (const auto& E : std::filesystem::directory_iterator(F.Folder))
      if (E.path().string() != F.Model) std::filesystem::remove(E.path());
    std::ofstream(F.Model, std::ios::binary).write((const char*)OldModel.data(), (std::streamsize)OldModel.size());
  };
  int Old = 0, New = 0;
  for (std::size_t k = First; k <= Last; ++k) {
    const TSaveStep& S = Steps[k];
    SCOPED_TRACE("killed at " + S.Line);
    Reset();
    const QString Inject = QString::fromStdString(S.Call) + ":signal=KILL:when=" + QString::number(S.Occurrence);
    RunSave({"-f", "-qq", "-o", "/dev/null", "-e", "trace=" + QString::fromStdString(S.Call), "-e", "inject=" + Inject});
    const double State = TFiles::StateIn(F.Model);
    if (k <= Rename) {
      EXPECT_EQ(FileBytes(F.Model), OldModel);
      ++Old;
    } else {
      EXPECT_EQ(State, 2);
      ++New;
    }
  }
  EXPECT_GT(Old, 2);
  EXPECT_GT(New, 0);
  RecordProperty("steps", int(Last - First + 1));
  // The killed saves' backup links each hold a whole old model; the next
  // save removes them.
  auto M = TFiles::NewModel(2, 40);
  M->SetFilename(F.Model);
  M->FileNameValid = true;
  ASSERT_TRUE(M->Edit->SaveFile());
  for (const auto& E : std::filesystem::directory_iterator(F.Folder))
    EXPECT_EQ(E.path().filename().string().find(".bak.tmp"), std::string::npos) << E.path();
}

// Only links of processes that no longer run are stale: a save under way in
// another process keeps its link, and names that hold no process number stay.
TEST(EditFile, ASaveRemovesBackupLinksOfDeadProcessesOnly) {
  TFiles F;
  F.SaveAs(1);
  const auto LinkFor = [&](pid_t Pid) { return F.Backup + ".tmp" + std::to_string(Pid); };
  const pid_t Dead = fork();
  ASSERT_GE(Dead, 0);
  if (Dead == 0) _exit(::link(F.Model.c_str(), LinkFor(::getpid()).c_str()) == 0 ? 0 : 1);
  int Status = 0;
  waitpid(Dead, &Status, 0);
  ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
  int Ready[2];
  ASSERT_EQ(pipe(Ready), 0);
  const pid_t Live = fork();
  ASSERT_GE(Live, 0);
  if (Live == 0) {
    const char c = ::link(F.Model.c_str(), LinkFor(::getpid()).c_str()) == 0 ? 'y' : 'n';
    if (write(Ready[1], &c, 1) != 1) _exit(2);
    for (;;) pause();
  }
  close(Ready[1]);
  char c = 0;
  ASSERT_EQ(read(Ready[0], &c, 1), 1);
  close(Ready[0]);
  ASSERT_EQ(c, 'y');
  const std::vector<std::string> Foreign = {F.Backup + ".tmp", F.Backup + ".tmp0", F.Backup + ".tmp12x",
                                            F.Folder + "/other.bak.tmp" + std::to_string(Dead)};
  for (const std::string& Name : Foreign) std::ofstream(Name) << "not ours";
  auto M = TFiles::NewModel(2);
  M->SetFilename(F.Model);
  M->FileNameValid = true;
  ASSERT_TRUE(M->Edit->SaveFile());
  EXPECT_FALSE(std::filesystem::exists(LinkFor(Dead)));
  EXPECT_TRUE(std::filesystem::exists(LinkFor(Live)));
  for (const std::string& Name : Foreign) EXPECT_TRUE(std::filesystem::exists(Name)) << Name;
  EXPECT_EQ(TFiles::StateIn(F.Backup), 1);
  kill(Live, SIGKILL);
  waitpid(Live, &Status, 0);
  M->Display->SetCursorIncrement(3);
  ASSERT_TRUE(M->Edit->SaveFile());
  EXPECT_FALSE(std::filesystem::exists(LinkFor(Live)));
  EXPECT_EQ(TFiles::StateIn(F.Backup), 2);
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

// A refused open (an empty file, a model whose first byte is damaged) is
// reported and keeps the open model; what the model and the preferences save
// afterwards is what they saved before, with no trace of the refused file.
TEST(EditFile, ARefusedOpenChangesNothingThatIsSaved) {
  TFiles F;
  F.SaveAs(1);
  const std::string Elsewhere = F.Folder + "/elsewhere";
  std::filesystem::create_directory(Elsewhere);
  const std::string Empty = Elsewhere + "/empty.ovm", Damaged = Elsewhere + "/damaged.ovm";
  std::ofstream(Empty, std::ios::binary).flush();
  auto Bytes = FileBytes(F.Model);
  Bytes[0] ^= 0x5A;
  std::ofstream(Damaged, std::ios::binary).write((const char*)Bytes.data(), (std::streamsize)Bytes.size());
  TDialogRecorder Dialogs;
  auto M = TTavren::Create();
  ASSERT_TRUE(M->Edit->LoadFile(F.Model, true, true));
  M->Display->SetCursorIncrement(5);
  M->SetFileChanged(true);
  const auto Saved = [&] {
    const bool Changed = M->GetFileChanged();
    TMavaFileBuffer B;
    M->SaveBinary(B);
    M->SetFileChanged(Changed);
    return std::string((const char*)B.GetBytes(), (std::size_t)B.Size());
  };
  const std::string Before = Saved();
  const std::string OpenFolder = M->Preferences->OpenDirectory(), LastProject = M->Preferences->LastProject;
  const auto Recent = M->Edit->RecentFiles;
  for (const std::string& Refused : {Empty, Damaged}) {
    const std::size_t Reported = Dialogs.Count();
    EXPECT_FALSE(M->Edit->LoadFile(Refused, true, true)) << Refused;
    EXPECT_GT(Dialogs.Count(), Reported) << Refused;
    EXPECT_EQ(M->GetFilename(), F.Model);
    const std::string After = Saved();
    EXPECT_EQ(After.find(F.Folder), std::string::npos) << Refused;  // no file name at all
    EXPECT_EQ(After, Before) << Refused;
    EXPECT_EQ(M->Preferences->OpenDirectory(), OpenFolder);
    EXPECT_EQ(M->Preferences->LastProject, LastProject);
    EXPECT_EQ(M->Edit->RecentFiles, Recent);
  }
  ASSERT_TRUE(M->Edit->SaveFile());
  M.reset();
  EXPECT_EQ(TFiles::StateIn(F.Model), 5);
}

namespace {

// Renders every picture in one colour, as a display would render the model.
class TOneColourPictures final : public IMavaPictureService {
public:
  QColor Colour;
  explicit TOneColourPictures(QColor C) : Colour(C) {}
  struct TViewport final : IMavaPictureViewport {
    QColor Colour;
    void Setup(TMavaView, TMavaViewportMode, TColor, double, double) override {}
    void SetHandlers(TRedraw, TExtents) override {}
    void ZoomExtents(bool) override {}
    void SetZoom(double) override {}
    QImage Render(std::int32_t W, std::int32_t H, TColor) override {
      QImage I(W, H, QImage::Format_RGB32);
      I.fill(Colour);
      return I;
    }
  };
  std::unique_ptr<IMavaPictureViewport> CreatePictureViewport() override {
    auto V = std::make_unique<TViewport>();
    V->Colour = Colour;
    return V;
  }
  QImage GrabMainWindow() override { return {}; }
};

// The preview's colour in its middle (JPEG keeps a flat colour within a few steps).
bool PreviewIs(const QImage& Picture, QColor Colour) {
  if (Picture.isNull()) return false;
  const QColor C = Picture.pixelColor(Picture.width() / 2, Picture.height() / 2);
  return std::abs(C.red() - Colour.red()) < 12 && std::abs(C.green() - Colour.green()) < 12 &&
         std::abs(C.blue() - Colour.blue()) < 12;
}

}  // namespace

// The preview in front of a model file is the model's preview once opened;
// without a picture service (scripts, headless runs) it survives opening,
// an undo and saving again, with its header.
TEST(EditFile, ThePreviewSurvivesOpenAndSaveWithOrWithoutAPictureService) {
  TFiles F;
  TDialogRecorder Dialogs;
  const QColor Red(230, 20, 20), Blue(20, 20, 230);
  IMavaPictureService* Kept = PictureService();
  TOneColourPictures Pictures(Red);
  SetPictureService(&Pictures);
  F.SaveAs(1);
  TMavaFileBufferPreviewData Stored;
  ASSERT_TRUE(TMavaFileBuffer().LoadPreview(F.Model, Stored));
  ASSERT_TRUE(PreviewIs(Stored.Image, Red));
  ASSERT_TRUE(Stored.HasHeader);
  {
    Pictures.Colour = Blue;
    auto M = TTavren::Create();
    ASSERT_TRUE(M->Edit->LoadFile(F.Model, true, true));
    EXPECT_TRUE(PreviewIs(M->ProjectSettings->PreviewImage, Red));
  }
  SetPictureService(nullptr);
  const std::string Copy = F.Folder + "/copy.ovm";
  {
    auto M = TTavren::Create();
    ASSERT_TRUE(M->Edit->LoadFile(F.Model, true, true));
    M->Edit->CreateUndoObject(true, "edit");
    M->Display->SetCursorIncrement(2);
    M->Edit->Undo();
    const std::string Empty = F.Folder + "/empty.ovm";
    std::ofstream(Empty, std::ios::binary).flush();
    EXPECT_FALSE(M->Edit->LoadFile(Empty, true, true));  // refused: the model as it was
    M->SetFilename(Copy);
    ASSERT_TRUE(M->Edit->SaveFile());
  }
  SetPictureService(Kept);
  TMavaFileBufferPreviewData Again;
  ASSERT_TRUE(TMavaFileBuffer().LoadPreview(Copy, Again));
  EXPECT_TRUE(PreviewIs(Again.Image, Red));
  EXPECT_TRUE(Again.HasHeader);
  EXPECT_EQ(Again.FileVersion, Stored.FileVersion);
  EXPECT_EQ(Again.UserName, Stored.UserName);
  EXPECT_EQ(Dialogs.Count(), 1u);  // the refused file
}

// Recovering the crash file of an instance that was killed restores its
// model under the name it had, unclaimed and modified; the crash file is no
// project of the user's, so the recent files, the last project and the open
// folder stay as they were.
TEST(EditFile, CrashRecoveryLeavesTheRecentFilesLastProjectAndOpenFolder) {
  TFiles F;
  F.SaveAs(1);
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    auto M = TFiles::NewModel(7);
    M->SetFilename("/ships/ferry.ovm");
    M->FileNameValid = true;
    M->Edit->CreateUndoObject(true, "edit");
    ::kill(::getpid(), SIGKILL);
    _exit(3);
  }
  int Status = 0;
  ASSERT_EQ(waitpid(Child, &Status, 0), Child);
  ASSERT_TRUE(WIFSIGNALED(Status));
  TDialogRecorder Dialogs;
  auto M = TTavren::Create();
  ASSERT_TRUE(M->Edit->LoadFile(F.Model, true, true));
  const std::string Elsewhere = F.Folder + "/elsewhere/";
  std::filesystem::create_directory(Elsewhere);
  M->Preferences->SetOpenDirectory(Elsewhere);
  const auto Recent = M->Edit->RecentFiles;
  ASSERT_EQ(Recent, std::vector<std::string>{F.Folder + "/hull"});
  ASSERT_EQ(M->Preferences->LastProject, F.Model);
  Dialogs.Answer(mrYes);
  EXPECT_EQ(OfferCrashRecovery(*M->Preferences, false, [&](const std::string& File) { return M->Edit->RecoverFile(File); }),
            TMavaCrashOffer::Recovered);
  EXPECT_EQ(M->Display->CursorIncrement(), 7);
  EXPECT_EQ(M->GetFilename(), "/ships/ferry.ovm");
  EXPECT_FALSE(M->FileNameValid);
  EXPECT_TRUE(M->GetFileChanged());
  EXPECT_FALSE(M->Edit->Claims.HasClaim());
  EXPECT_EQ(M->SnapshotFileName, "");
  EXPECT_EQ(M->Edit->RecentFiles, Recent);
  EXPECT_EQ(M->Preferences->LastProject, F.Model);
  EXPECT_EQ(M->Preferences->OpenDirectory(), Elsewhere);
  // No claim is left in the user folder; the crash file is this instance's
  // own now and still holds the recovered model, for a second crash.
  for (const auto& E : std::filesystem::directory_iterator(M->Preferences->UserDirectory()))
    EXPECT_NE(E.path().extension(), ".lck") << E.path();
  EXPECT_TRUE(M->Preferences->HoldsCrashRecoveryFile());
  auto Again = TTavren::Create();
  ASSERT_TRUE(Again->Edit->LoadDetached(M->Preferences->AutoBackupName()));
  EXPECT_EQ(Again->Display->CursorIncrement(), 7);
}

// Undo and redo across saves: a step from before a Save As still belongs to
// the new file (saving it never writes the old one, whose claim was given
// up), a step from before a save shows the model modified, and a model that
// lost its claim stays read-only whatever state it is taken back to.
TEST(EditFile, UndoAcrossSavesKeepsTheFileAndTellsWhetherItHoldsTheState) {
  TFiles F;
  F.SaveAs(1);
  const std::string Other = F.Folder + "/other.ovm";
  const auto First = FileBytes(F.Model);
  TDialogRecorder Dialogs;
  TFileDialogRecorder Files;
  auto M = TTavren::Create();
  ASSERT_TRUE(M->Edit->LoadFile(F.Model, true, true));
  M->Edit->CreateUndoObject(true, "edit");
  M->Display->SetCursorIncrement(2);
  M->SetFileChanged(true);
  Files.Accept(Other);
  ASSERT_TRUE(M->Edit->SaveFileAs());
  struct TStep {
    void (TMavaEdit::*Step)();
    double State;
    bool Changed;  // the model differs from other.ovm
  };
  // other.ovm holds 2 until the save below, then 1.
  for (const TStep& S : {TStep{&TMavaEdit::Undo, 1, true}, TStep{&TMavaEdit::Redo, 2, false}, TStep{&TMavaEdit::Undo, 1, true}}) {
    (M->Edit.get()->*S.Step)();
    EXPECT_EQ(M->Display->CursorIncrement(), S.State);
    EXPECT_EQ(M->GetFileChanged(), S.Changed) << S.State;
    EXPECT_EQ(M->GetFilename(), Other);
    EXPECT_TRUE(M->FileNameValid);
    EXPECT_EQ(M->Edit->Claims.ClaimName(), F.Folder + "/other.lck");
  }
  ASSERT_TRUE(M->Edit->SaveFile());
  EXPECT_EQ(TFiles::StateIn(Other), 1);
  EXPECT_EQ(FileBytes(F.Model), First);
  for (const TStep& S : {TStep{&TMavaEdit::Redo, 2, true}, TStep{&TMavaEdit::Undo, 1, false}}) {
    (M->Edit.get()->*S.Step)();
    EXPECT_EQ(M->Display->CursorIncrement(), S.State);
    EXPECT_EQ(M->GetFileChanged(), S.Changed) << S.State;
  }
  // Another instance takes the claim over (a new claim file in its place):
  // a save right after it notices, writes nothing and leaves the model
  // read-only; undo and redo do not lift that.
  std::filesystem::remove(F.Folder + "/other.lck");
  std::ofstream(F.Folder + "/other.lck") << "someone else";
  const auto Theirs = FileBytes(Other);
  M->SetFileChanged(true);
  const std::size_t Before = Dialogs.Count();
  EXPECT_FALSE(M->Edit->SaveFile());
  EXPECT_EQ(FileBytes(Other), Theirs);
  ASSERT_EQ(Dialogs.Count(), Before + 1);
  EXPECT_EQ(Dialogs.Messages().back().Text.rfind("'other.lck' has been claimed by", 0), 0u);
  ASSERT_TRUE(M->ReadOnly);
  M->Edit->Redo();
  EXPECT_TRUE(M->ReadOnly);
  M->Edit->Undo();
  EXPECT_TRUE(M->ReadOnly);
}

// A FIFO under a model's name, or in the place of its claim file, is refused
// or read around at once; before, opening it waited for a writer for ever.
// Run in a child with an alarm, so that a hang fails instead of stalling.
TEST(EditFile, AFifoInPlaceOfAModelOrItsClaimNeverBlocks) {
  TFiles F;
  F.SaveAs(1);
  const std::string Fifo = F.Folder + "/pipe.ovm";
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  std::filesystem::remove(F.Folder + "/hull.lck");
  ASSERT_EQ(::mkfifo((F.Folder + "/hull.lck").c_str(), 0600), 0);
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    alarm(20);
    TDialogRecorder Dialogs;
    auto M = TFiles::NewModel(5);
    M->SetFilename(F.Model);
    M->FileNameValid = true;
    // Refused with one error, the open model kept.
    if (M->Edit->LoadFile(Fifo, true, true)) _exit(1);
    if (Dialogs.Count() != 1 || Dialogs.Messages()[0].Kind != mtError) _exit(2);
    if (M->Display->CursorIncrement() != 5 || M->GetFilename() != F.Model) _exit(3);
    // A claim that cannot be read names nobody: the model opens read-only.
    Dialogs.Choose(0);
    if (!M->Edit->LoadFile(F.Model, true, true) || !M->ReadOnly) _exit(4);
    TMavaFileBuffer B;
    TMavaFileBufferPreviewData Preview;
    if (B.LoadFromFile(Fifo, Preview, true) || B.LoadFromFileSimple(Fifo)) _exit(5);
    _exit(0);
  }
  int Status = 0;
  waitpid(Child, &Status, 0);
  ASSERT_TRUE(WIFEXITED(Status)) << "blocked (killed by the alarm)";
  EXPECT_EQ(WEXITSTATUS(Status), 0);
}

// A model file or crash file cut at every eighth of its length (nothing but
// its magic, inside the preview block, inside the compressed model) or with
// one byte of the compressed stream changed is refused with one message,
// and the open model stays as it was, name and claim included.
TEST(EditFile, CutOrDamagedFilesAreRefusedAndKeepTheOpenModel) {
  TFiles F;
  F.SaveAs(1);
  std::string Crash;
  {
    auto Crashed = TFiles::NewModel(3);
    Crashed->SetFilename("/ships/ferry.ovm");
    Crashed->Edit->CreateUndoObject(true, "edit");
    Crash = F.Folder + "/crash-copy.ovm";
    std::filesystem::copy_file(Crashed->Preferences->AutoBackupName(), Crash);
  }
  TDialogRecorder Dialogs;
  auto M = TTavren::Create();
  ASSERT_TRUE(M->Edit->LoadFile(F.Model, true, true));
  M->Display->SetCursorIncrement(5);
  M->SetFileChanged(true);
  const std::string Cut = F.Folder + "/cut.ovm";
  for (const std::string& Source : {F.Model, Crash}) {
    const auto Whole = FileBytes(Source);
    std::vector<std::vector<std::uint8_t>> Damaged;
    for (std::size_t k = 0; k < 8; ++k) Damaged.emplace_back(Whole.begin(), Whole.begin() + (std::ptrdiff_t)(Whole.size() * k / 8));
    Damaged.push_back(Whole);
    Damaged.back()[Whole.size() * 3 / 4] ^= 0x10;
    for (std::size_t i = 0; i < Damaged.size(); ++i) {
      SCOPED_TRACE(Source + " case " + std::to_string(i));
      std::ofstream(Cut, std::ios::binary | std::ios::trunc)
          .write((const char*)Damaged[i].data(), (std::streamsize)Damaged[i].size());
      const std::size_t Before = Dialogs.Count();
      const bool Opened = Source == Crash ? M->Edit->RecoverFile(Cut) : M->Edit->LoadFile(Cut, true, true);
      EXPECT_FALSE(Opened);
      EXPECT_EQ(Dialogs.Count(), Before + 1);
      EXPECT_EQ(M->Display->CursorIncrement(), 5);
      EXPECT_EQ(M->GetFilename(), F.Model);
      EXPECT_TRUE(M->GetFileChanged());
      EXPECT_TRUE(M->Edit->Claims.HasClaim());
      EXPECT_FALSE(std::filesystem::exists(F.Folder + "/cut.lck"));
    }
  }
}

// Names with blanks, quotes, a percent sign, a newline, a leading dash,
// non-Latin letters and a second dot: saved twice (a backup the second
// time), claimed beside themselves and read back by another model.
TEST(EditFile, OddNamesSaveBackUpClaimAndOpen) {
  TFiles F;
  for (const std::string Name : {"two  blanks", "it's \"quoted\"", "100%s done", "line\nbreak", "-dash",
                                 "\xC3\xA6gir \xD0\xBA\xD0\xBE\xD1\x80\xD0\xB0\xD0\xB1\xD0\xBB\xD1\x8C", "hull.v2"}) {
    SCOPED_TRACE(Name);
    const std::string Model = F.Folder + "/" + Name + ".ovm", Backup = F.Folder + "/" + Name + ".bak";
    TDialogRecorder Dialogs;
    auto M = TFiles::NewModel(1);
    M->SetFilename(Model);
    M->FileNameValid = true;
    ASSERT_TRUE(M->Edit->SaveFile());
    M->Edit->ClaimFile(M->GetFilename());
    EXPECT_TRUE(std::filesystem::exists(F.Folder + "/" + Name + ".lck"));
    M->Display->SetCursorIncrement(2);
    ASSERT_TRUE(M->Edit->SaveFile());
    EXPECT_EQ(Dialogs.Count(), 0u);
    EXPECT_EQ(TFiles::StateIn(Model), 2);
    EXPECT_EQ(TFiles::StateIn(Backup), 1);
  }
}

namespace {

// A progress bar that runs Hook at each caption the model shows: what another
// instance does while a file is read or written.
class THookedProgressBar final : public IMavaProgressBar {
public:
  std::function<void(const std::string&)> Hook;
  void SetMax(std::int32_t) override {}
  std::int32_t GetPosition() const override { return 0; }
  void SetPosition(std::int32_t) override {}
  void SetMessage(const std::string& Text) override {
    if (Hook && !Text.empty()) Hook(Text);
  }
  void SetStatusText(const std::string&) override {}
};

}  // namespace

// While a refused file is read into the model, another instance claims its
// file: the model comes back read-only and says so, instead of unclaimed
// and writable. A Save As that fails keeps the old file claimed throughout,
// so no other instance can take it meanwhile (a child process: a file-size
// limit fails the write).
TEST(EditFile, TheOpenModelsFileStaysClaimedOrTheModelReadOnlyAcrossFailures) {
  TFiles F;
  F.SaveAs(1);
  const std::string Bad = F.Folder + "/bad.ovm";
  std::ofstream(Bad, std::ios::binary) << "Orlavo but not a model at all";
  for (const bool SaveAs : {false, true}) {
    SCOPED_TRACE(SaveAs ? "save as" : "open");
    std::filesystem::remove(F.Folder + "/hull.lck");  // left by the child before
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
      TDialogRecorder Dialogs;
      TFileDialogRecorder Files;
      THookedProgressBar Bar;
      auto M = TTavren::Create();
      M->ProgressBar = &Bar;
      if (!M->Edit->LoadFile(F.Model, true, true) || !M->Edit->Claims.HasClaim()) _exit(10);
      auto Other = TTavren::Create();
      Other->MachineId = "another machine";
      bool OtherClaimed = false;
      Bar.Hook = [&](const std::string&) {
        if (!OtherClaimed) Other->Edit->ClaimFile(F.Model);
        OtherClaimed = Other->Edit->Claims.HasClaim();
      };
      if (SaveAs) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit Limit{2048, 2048};
        setrlimit(RLIMIT_FSIZE, &Limit);
        AddQuadGrid(*M->Surface, 30, 30, 0.5);
        Files.Accept(F.Folder + "/elsewhere.ovm");
        if (M->Edit->SaveFileAs()) _exit(11);
        // The old file never was free: still ours, and writable.
        _exit(OtherClaimed ? 12 : !M->Edit->Claims.HasClaim() ? 13 : M->ReadOnly ? 14 : 0);
      }
      // The window hears of the open once the model's claim is given up for it.
      M->OnBeforeOpenFile = [&](TTavren*) { Bar.Hook(std::string()); };
      if (M->Edit->LoadFile(Bad, true, true)) _exit(11);
      if (!OtherClaimed) _exit(12);  // the claim was given up during the read
      if (M->GetFilename() != F.Model || !M->ReadOnly) _exit(13);
      const auto& Last = Dialogs.Messages().back();
      _exit(Last.Kind == mtWarning && Last.Text.find("'hull.lck' has been claimed by") == 0 ? 0 : 14);
    }
    int Status = 0;
    waitpid(Child, &Status, 0);
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 0);
  }
}
