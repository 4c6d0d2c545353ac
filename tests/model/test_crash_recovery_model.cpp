// The model snapshots the crash-recovery tests use, written by the model
// document itself, so that the header reader is checked against the real
// model file and not against a copy of its layout; and the preferences as
// the model owns them.
#include "foundation/MavaFileBuffer.h"
#include "model/TavrenUnit.h"

bool MakeModelSnapshot(TMavaFileBuffer& B, const std::string& SnapshotName) {
  auto M = TTavren::Create();
  M->SnapshotFileName = SnapshotName;
  M->SaveBinary(B);
  return B.Compress(1);
}

#include <gtest/gtest.h>

#include "support/RecordingDialogs.h"
#include "support/TempXdgHome.h"

// The model's own preferences reach the model through its members.
TEST(ModelPreferences, ReachTheModel) {
  TTempXdgHome home;
  TDialogRecorder dialogs;
  auto M = TTavren::Create();
  ASSERT_NE(M->Preferences->Owner, nullptr);

  // The script project goes through the preferences file.
  M->Script->ProjectFileName = "/scripts/stability.ovp";
  TMavaFileBuffer b;
  M->Preferences->SaveToBuffer(b);
  auto N = TTavren::Create();
  b.Rewind();
  ASSERT_TRUE(N->Preferences->LoadFromBuffer(b, false));
  EXPECT_EQ(N->Script->ProjectFileName, "/scripts/stability.ovp");

  // Events carry the model as sender.
  std::vector<TTavren*> senders;
  M->OnBeforeUpdateLanguage = [&](TTavren* S) { senders.push_back(S); };
  M->OnAfterUpdateLanguage = [&](TTavren* S) { senders.push_back(S); };
  M->Preferences->SetLanguage("nl");
  EXPECT_EQ(senders, (std::vector<TTavren*>{M.get(), M.get()}));

  // A recovered snapshot: the stored name, no name of its own, modified.
  M->FileNameValid = true;
  M->KeepFileVersion = true;
  M->Preferences->Owner->MarkRecovered("/ships/ferry.ovm");
  EXPECT_EQ(M->GetFilename(), "/ships/ferry.ovm");
  EXPECT_FALSE(M->FileNameValid);
  EXPECT_FALSE(M->KeepFileVersion);
  EXPECT_TRUE(M->GetFileChanged());
  EXPECT_EQ(M->Preferences->TildeBackupName(), "");

  // New projects take the preferences' default reference and underwater colour.
  M->Preferences->UnderWaterColor = MakeColor(1, 2, 3);
  M->Preferences->DefaultRefPoint = TMavaProjectRefPoint::RpMidship;
  M->Clear();
  EXPECT_EQ(M->ProjectSettings->UnderwaterColor(), static_cast<std::uint32_t>(MakeColor(1, 2, 3)));
  EXPECT_EQ(M->ProjectSettings->LongitudinalReference, TMavaProjectRefPoint::RpMidship);
}
