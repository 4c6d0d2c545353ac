// Snapshot undo: the worked example of undo and redo with the last state,
// the memory bound, the file state a snapshot carries, and failures.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <filesystem>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaFileContainer.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaEdit.h"
#include "model/MavaPreferences.h"
#include "model/TavrenUndo.h"
#include "model/TavrenUnit.h"
#include "support/HullFixtures.h"
#include "support/RecordingDialogs.h"
#include "support/TempXdgHome.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

// A model whose state is numbered by its cursor increment (stored in the file).
struct TUndoModel {
  TTempXdgHome Home;
  std::unique_ptr<TTavren> M = TTavren::Create();
  TUndoModel() { AddQuadGrid(*M->Surface, 4, 3, 0.5); }
  double State() const { return M->Display->CursorIncrement(); }
  // An edit as a command makes it: snapshot, change, mark modified.
  void Edit(double NewState) {
    M->Edit->CreateUndoObject(true, "edit");
    M->Display->SetCursorIncrement(NewState);
    M->SetFileChanged(true);
  }
  std::vector<std::string> Descriptions() const {
    std::vector<std::string> D;
    for (auto& U : M->UndoList) D.push_back(U->LastState ? "L" : U->Description);
    return D;
  }
};

}  // namespace

TEST(SnapshotUndo, WorkedExampleOfUndoRedoAndANewEdit) {
  TUndoModel T;
  T.M->Display->SetCursorIncrement(1);
  T.Edit(2);  // S1 holds 1
  T.Edit(3);  // S2 holds 2
  T.Edit(4);  // S3 holds 3
  ASSERT_EQ(T.M->NumberOfUndoObjects(), 3);
  EXPECT_EQ(T.M->UndoPosition, 3);
  // Every listed snapshot is compressed, and the crash file holds the last one.
  for (auto& U : T.M->UndoList) EXPECT_TRUE(U->Buffer.IsCompressed());
  EXPECT_TRUE(std::filesystem::exists(T.M->Preferences->AutoBackupName()));

  struct TStep {
    void (TMavaEdit::*Step)();
    std::int32_t Position, Count;
    double State;
  };
  const TStep Steps[] = {
      {&TMavaEdit::Undo, 3, 4, 3},  // takes the last state L, restores S3
      {&TMavaEdit::Undo, 2, 4, 2},  // S2
      {&TMavaEdit::Redo, 3, 4, 3},  // S3
      {&TMavaEdit::Redo, 4, 4, 4},  // L
      {&TMavaEdit::Redo, 4, 4, 4},  // the end of the list: nothing
      {&TMavaEdit::Undo, 3, 4, 3},
      {&TMavaEdit::Undo, 2, 4, 2},
  };
  for (const TStep& S : Steps) {
    (T.M->Edit.get()->*S.Step)();
    EXPECT_EQ(T.M->UndoPosition, S.Position);
    EXPECT_EQ(T.M->NumberOfUndoObjects(), S.Count);
    EXPECT_EQ(T.State(), S.State);
  }
  EXPECT_EQ(T.Descriptions(), (std::vector<std::string>{"edit", "edit", "edit", "L"}));
  // A new edit at position 2 drops S3 and L before its snapshot is appended.
  T.Edit(7);
  EXPECT_EQ(T.Descriptions(), (std::vector<std::string>{"edit", "edit", "edit"}));
  EXPECT_EQ(T.M->UndoPosition, 3);
  T.M->Edit->Undo();
  EXPECT_EQ(T.State(), 2);
  T.M->Edit->Redo();
  EXPECT_EQ(T.State(), 7);
}

TEST(SnapshotUndo, UndoAtTheFirstSnapshot) {
  TUndoModel T;
  T.M->Display->SetCursorIncrement(1);
  T.Edit(2);
  T.M->Edit->Undo();  // the last state is taken first, then S1 restored
  EXPECT_EQ(T.State(), 1);
  EXPECT_EQ(T.M->UndoPosition, 1);
  T.M->Edit->Undo();  // at position 1 with L behind it: position 0, nothing restored
  EXPECT_EQ(T.M->UndoPosition, 0);
  EXPECT_EQ(T.State(), 1);
  T.M->Edit->Redo();
  EXPECT_EQ(T.State(), 1);
  T.M->Edit->Redo();
  EXPECT_EQ(T.State(), 2);
}

TEST(SnapshotUndo, MemoryBoundKeepsTwoSnapshots) {
  TUndoModel T;
  T.M->Preferences->MaxUndoMemory = 0;
  for (int k = 1; k <= 5; ++k) T.Edit(k);
  EXPECT_EQ(T.M->NumberOfUndoObjects(), 2);
  EXPECT_EQ(T.M->UndoPosition, 2);
  EXPECT_GT(T.M->UndoMemoryUsed(), 0);
  T.M->Edit->Undo();
  EXPECT_EQ(T.State(), 4);
}

TEST(SnapshotUndo, RestoreBringsBackTheFileStateOfTheSnapshot) {
  TUndoModel T;
  T.M->SetFilename("/ships/first.ovm");
  T.M->FileNameValid = true;
  T.M->ReadOnly = true;
  T.M->SetFileChanged(false);
  T.M->SetFileVersion(300);  // loaded from an older version
  T.M->SetFileChanged(false);
  TMavaUndoObject* U = T.M->Edit->CreateUndoObject(true, "edit");
  // The model keeps its version and read-only state; the snapshot holds the current version.
  EXPECT_EQ(T.M->GetFileVersion(), 300);
  EXPECT_TRUE(T.M->ReadOnly);
  EXPECT_FALSE(T.M->GetFileChanged());
  EXPECT_EQ(U->Filename, "/ships/first.ovm");
  EXPECT_EQ(T.M->SnapshotFileName, "");  // the name goes into the snapshot only
  T.M->SetFilename("/ships/second.ovm");
  T.M->ReadOnly = false;
  T.M->FileNameValid = false;
  T.M->SetFileChanged(true);
  T.M->Edit->Undo();
  EXPECT_EQ(T.M->GetFilename(), "/ships/first.ovm");
  EXPECT_TRUE(T.M->FileNameValid);
  EXPECT_TRUE(T.M->ReadOnly);
  EXPECT_FALSE(T.M->GetFileChanged());
  // The version stays the one the model's file is in.
  EXPECT_EQ(T.M->GetFileVersion(), 300);
}

// A model kept in an older version (the user answered No to converting it)
// stays in that version across undo: the next save neither converts the file
// silently nor asks again.
TEST(SnapshotUndo, UndoKeepsTheVersionTheFileIsSavedIn) {
  TUndoModel T;
  QTemporaryDir Dir;
  const std::string File = Dir.path().toStdString() + "/hull.ovm";
  TMavaFileVersionArray Versions;
  std::int32_t Pre = 0;
  T.M->GetSaveVersions(Versions, Pre);
  ASSERT_EQ(Versions.size(), 2u);
  const std::uint16_t Old = Versions[1];
  T.M->SetFilename(File);
  T.M->FileNameValid = true;
  T.M->SetFileVersion(Old);
  TDialogRecorder Dialogs;
  Dialogs.Answer(mrNo);
  ASSERT_TRUE(T.M->Edit->SaveFile());
  ASSERT_EQ(Dialogs.Count(), 1u);
  T.Edit(2);
  T.Edit(3);
  T.M->Edit->Undo();
  EXPECT_EQ(T.State(), 2);
  EXPECT_EQ(T.M->GetFileVersion(), Old);
  EXPECT_TRUE(T.M->KeepFileVersion);
  T.M->SetFileChanged(true);
  ASSERT_TRUE(T.M->Edit->SaveFile());
  EXPECT_EQ(Dialogs.Count(), 1u);
  // The file's own header, read without the model.
  TMavaFileBuffer B;
  TMavaFileBufferPreviewData Preview;
  ASSERT_TRUE(B.LoadFromFileWithProgress(File, Preview, nullptr));
  std::string Header;
  std::uint16_t Version = 0;
  B.LoadString(Header);
  B.LoadVersion(Version);
  EXPECT_EQ(Header, "Orlavo");
  EXPECT_EQ(Version, Old);
}

TEST(SnapshotUndo, ADiscardedSnapshotKeepsTheRedoSteps) {
  TUndoModel T;
  T.Edit(2);
  T.Edit(3);
  T.M->Edit->Undo();
  T.M->Edit->Undo();
  const std::int32_t Count = T.M->NumberOfUndoObjects();
  int Updates = 0;
  T.M->OnUpdateUndoData = [&](TTavren*) { ++Updates; };
  TMavaUndoObject* U = T.M->Edit->CreateUndoObject(false, "dialog");
  EXPECT_TRUE(U->Buffer.IsCompressed());
  EXPECT_EQ(T.M->NumberOfUndoObjects(), Count);
  U->Delete();
  EXPECT_EQ(T.M->NumberOfUndoObjects(), Count);
  EXPECT_EQ(Updates, 2);
  T.M->Edit->Redo();
  T.M->Edit->Redo();
  EXPECT_EQ(T.State(), 3);
}

TEST(SnapshotUndo, ACrashFileThatCannotBeWrittenIsReportedAndTheSnapshotStays) {
  TUndoModel T;
  T.Edit(2);
  const std::string Crash = T.M->Preferences->AutoBackupName();
  T.M->Preferences->DeleteCrashRecoveryFile();
  std::filesystem::remove(Crash);
  std::filesystem::create_directories(Crash + "/blocked");  // no file can take this name
  TDialogRecorder Dialogs;
  T.Edit(3);
  EXPECT_EQ(T.M->NumberOfUndoObjects(), 2);
  ASSERT_EQ(Dialogs.Count(), 1u);
  EXPECT_EQ(Dialogs.Messages()[0].Kind, mtError);
  T.M->Edit->Undo();
  EXPECT_EQ(T.State(), 2);
  std::filesystem::remove_all(Crash);
}

namespace {

// What an ordinary save of the model writes, without changing its modified flag.
std::vector<std::uint8_t> SavedBytes(TTavren& M) {
  const bool Changed = M.GetFileChanged();
  TMavaFileBuffer B;
  M.SaveBinary(B);
  M.SetFileChanged(Changed);
  return std::vector<std::uint8_t>(B.GetBytes(), B.GetBytes() + B.Size());
}

}  // namespace

// A snapshot stores the model's file name for crash recovery; the model
// itself must not take it over, or every save after an edit would carry it
// and undoing every edit would not give back the file it started from.
TEST(SnapshotUndo, SnapshotsLeaveTheSavedBytesAndUndoingEveryEditGivesThemBack) {
  for (const std::string& Stored : {std::string(), std::string("/ships/earlier.ovm")}) {
    TUndoModel T;
    T.M->Preferences->MaxUndoMemory = 1000;
    T.M->SetFilename("/ships/first.ovm");
    T.M->FileNameValid = true;
    T.M->SnapshotFileName = Stored;  // as a file read may hold
    T.M->Display->SetCursorIncrement(1);
    const auto First = SavedBytes(*T.M);
    T.M->Edit->CreateUndoObject(false, "dialog")->Delete();
    EXPECT_EQ(SavedBytes(*T.M), First) << Stored;
    for (int k = 2; k <= 31; ++k) T.Edit(k);
    ASSERT_EQ(T.M->NumberOfUndoObjects(), 30);
    EXPECT_EQ(T.M->SnapshotFileName, Stored);
    for (int k = 0; k < 30; ++k) T.M->Edit->Undo();
    EXPECT_EQ(T.State(), 1);
    EXPECT_EQ(SavedBytes(*T.M), First) << Stored;
    // The snapshots themselves still name the model's file.
    TMavaFileBuffer Snapshot;
    Snapshot.AddData(T.M->UndoList[0]->Buffer.GetBytes(), T.M->UndoList[0]->Buffer.Size());
    Snapshot.Rewind();
    Snapshot.CompressionMode = 2;
    ASSERT_TRUE(Snapshot.Decompress());
    std::string Header, Name;
    std::uint16_t Version = 0;
    Snapshot.LoadString(Header);
    Snapshot.LoadVersion(Version);
    Snapshot.LoadString(Name);
    EXPECT_EQ(Name, "/ships/first.ovm");
  }
}

// A dialog accepted without a change, on a list at its memory bound and
// after undoing: the comparison snapshot is never listed, so no step is
// trimmed, the redo steps stay, and the modified flag is the one before the
// dialog. A dialog that changes something takes its step and the bound
// trims the oldest as for any edit.
TEST(SnapshotUndo, AnUntouchedDialogAtTheMemoryBoundLeavesTheListAsItWas) {
  TUndoModel T;
  T.M->Preferences->MaxUndoMemory = 0;
  for (int k = 1; k <= 4; ++k) T.Edit(k);
  T.M->Edit->Undo();
  ASSERT_EQ(T.Descriptions(), (std::vector<std::string>{"edit", "L"}));
  const std::int32_t Position = T.M->UndoPosition;
  std::vector<const TMavaUndoObject*> Before;
  for (auto& U : T.M->UndoList) Before.push_back(U.get());
  for (const bool Modified : {false, true}) {
    SCOPED_TRACE(Modified);
    T.M->SetFileChanged(Modified);
    EXPECT_TRUE(T.M->Edit->ExecuteWithUndo("dialog", [] { return true; }));
    std::vector<const TMavaUndoObject*> After;
    for (auto& U : T.M->UndoList) After.push_back(U.get());
    EXPECT_EQ(After, Before);
    EXPECT_EQ(T.M->UndoPosition, Position);
    EXPECT_EQ(T.M->GetFileChanged(), Modified);
  }
  T.M->Edit->Redo();
  EXPECT_EQ(T.State(), 4);
  T.M->Edit->Undo();
  EXPECT_TRUE(T.M->Edit->ExecuteWithUndo("dialog", [&] {
    T.M->Display->SetCursorIncrement(7);
    return true;
  }));
  EXPECT_EQ(T.Descriptions(), (std::vector<std::string>{"edit", "dialog"}));
  EXPECT_TRUE(T.M->GetFileChanged());
  T.M->Edit->Undo();
  EXPECT_EQ(T.State(), 3);
}
