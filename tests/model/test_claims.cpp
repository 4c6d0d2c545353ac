// File claims: the claim file's bytes, own/foreign/stale claims in one
// process, and the real case of two processes (one killed while holding).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "foundation/MavaFileTools.h"
#include "model/MavaFileClaims.h"
#include "model/TavrenUnit.h"
#include "support/RecordingDialogs.h"

namespace {

// Reads the whole file unchanged. A file that cannot be opened gives an empty vector, the same as
// an empty file.
std::vector<std::uint8_t> FileBytes(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(In), {});
}

// Creates the file or replaces its content. The temporary stream is closed at the end of the
// statement, so the next line of a test already sees the bytes.
void WriteBytes(const std::string& Name, const std::vector<std::uint8_t>& Bytes) {
  std::ofstream(Name, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()), (std::streamsize)Bytes.size());
}

// Dir has to stay the first member, since the two paths are built from it. The model file is
// written at once because a missing model never counts as claimed; the claim file is left for each
// test to make. The folder goes with the object.
struct TClaimFolder {
  QTemporaryDir Dir;
  std::string Model = Dir.path().toStdString() + "/hull.ovm";
  std::string Claim = Dir.path().toStdString() + "/hull.lck";
  TClaimFolder() { WriteBytes(Model, {1, 2, 3}); }
};

}  // namespace

TEST(FileClaims, ClaimFileBytesAreThreeLengthPrefixedStrings) {
  EXPECT_EQ(ClaimFileName("/a/b.c/hull.ovm"), "/a/b.c/hull.lck");
  // The dot in the folder name must not be taken for the start of an extension.
  EXPECT_EQ(ClaimFileName("/a/b.c/hull"), "/a/b.c/hull.lck");
  const std::vector<std::uint8_t> Bytes = EncodeClaimFields({"ann", "m1", ""});
  // Each length takes four bytes, lowest first, and an empty string still writes its four zeros: 7
  // + 6 + 4 = 17 bytes.
  EXPECT_EQ(Bytes, (std::vector<std::uint8_t>{3, 0, 0, 0, 'a', 'n', 'n', 2, 0, 0, 0, 'm', '1', 0, 0, 0, 0}));
  struct TCase {
    std::vector<std::uint8_t> In;
    bool Ok;
    TMavaClaimFields Out;
  };
  // Data may end between two fields, and the remaining fields are then empty. Ending inside a
  // length or inside a string is refused: a length of 9 with one byte left fails.
  const TCase Cases[] = {
      {{}, true, {}},                                        // empty file: every field empty
      {{1, 0, 0, 0, 'x'}, true, {"x", "", ""}},              // ends after the user
      {{9, 0, 0, 0, 'x'}, false, {}},                        // length past the end
      {{0xFF, 0xFF, 0xFF, 0xFF}, false, {}},                 // hostile length
      {{1, 0}, false, {}},                                   // torn length
      {Bytes, true, {"ann", "m1", ""}},
  };
  for (const TCase& C : Cases) {
    TMavaClaimFields F;
    EXPECT_EQ(DecodeClaimFields(C.In.data(), C.In.size(), F), C.Ok);
    // The fields are compared only after a success; nothing is laid down about their content after
    // a refusal.
    if (C.Ok) {
      EXPECT_EQ(F, C.Out);
    }
  }
}

TEST(FileClaims, OwnClaimIsNotClaimedAndReleaseDeletesIt) {
  TClaimFolder F;
  auto M = TTavren::Create();
  TMavaFileClaims Claims(*M);
  Claims.ClaimFile(F.Model);
  ASSERT_TRUE(Claims.HasClaim());
  TMavaClaimFields Read;
  ASSERT_TRUE(ReadClaimFile(F.Claim, Read));
  EXPECT_EQ(Read, (TMavaClaimFields{CurrentUserName(), M->MachineId, M->InstanceId}));
  std::string Claimant;
  bool Active = true;
  // With false as the last argument the check only looks; with true it also deletes a claim that
  // is stale.
  EXPECT_FALSE(Claims.CheckClaim(F.Model, Claimant, Active, false));
  // Another spelling of the same path is still our own file.
  EXPECT_FALSE(Claims.CheckClaim(F.Dir.path().toStdString() + "/./hull.ovm", Claimant, Active, false));
  EXPECT_TRUE(Claims.VerifyClaim());
  Claims.ReleaseClaim();
  EXPECT_FALSE(std::filesystem::exists(F.Claim));
  // A model file that does not exist is never claimed, whatever lies beside it.
  WriteBytes(F.Dir.path().toStdString() + "/gone.lck", {});
  EXPECT_FALSE(Claims.CheckClaim(F.Dir.path().toStdString() + "/gone.ovm", Claimant, Active, false));
}

TEST(FileClaims, LiveClaimOfAnotherInstanceIsNeverTouched) {
  TClaimFolder F;
  auto A = TTavren::Create();
  auto B = TTavren::Create();
  TMavaFileClaims ClaimsA(*A), ClaimsB(*B);
  ClaimsA.ClaimFile(F.Model);
  // Kept to show later that the second instance neither deleted nor rewrote the claim file.
  const std::vector<std::uint8_t> Held = FileBytes(F.Claim);
  std::string Claimant;
  bool Active = false;
  // Even a check that may delete leaves this claim alone, because its holder is still active. Both
  // models share one machine, so the claimant is described as another instance and not by user
  // name.
  EXPECT_TRUE(ClaimsB.CheckClaim(F.Model, Claimant, Active, true));
  EXPECT_TRUE(Active);
  EXPECT_EQ(Claimant, "another instance of Orlavo");
  ClaimsB.ClaimFile(F.Model);  // silently without a claim
  EXPECT_FALSE(ClaimsB.HasClaim());
  EXPECT_EQ(FileBytes(F.Claim), Held);
  EXPECT_TRUE(ClaimsA.VerifyClaim());
}

TEST(FileClaims, StaleClaimNamesTheUserAndCanBeTakenOver) {
  TClaimFolder F;
  auto M = TTavren::Create();
  TMavaFileClaims Claims(*M);
  struct TCase {
    std::vector<std::uint8_t> Bytes;
    std::string Claimant;
  };
  // The wording depends on what can be read: a user on another machine is quoted by name, with
  // markup characters left as they are; the same machine gives another instance; an empty file
  // decodes to an empty user; and a length of 200 with one byte behind it cannot be decoded.
  const TCase Cases[] = {
      {EncodeClaimFields({"<b>bob</b>", "other machine", "x"}), "\"<b>bob</b>\""},
      {EncodeClaimFields({"bob", M->MachineId, "x"}), "another instance of Orlavo"},
      {{}, "another user"},
      {{200, 0, 0, 0, 'b'}, "unknown user (file not accessible)"},
  };
  for (const TCase& C : Cases) {
    WriteBytes(F.Claim, C.Bytes);
    std::string Claimant;
    bool Active = true;
    EXPECT_TRUE(Claims.CheckClaim(F.Model, Claimant, Active, false));
    EXPECT_EQ(Claimant, C.Claimant);
    EXPECT_TRUE(std::filesystem::exists(F.Claim));
  }
  WriteBytes(F.Claim, Cases[0].Bytes);
  std::string Claimant;
  bool Active = true;
  // A stale claim is removed on request and the file then counts as free, hence false.
  EXPECT_FALSE(Claims.CheckClaim(F.Model, Claimant, Active, true));
  EXPECT_FALSE(std::filesystem::exists(F.Claim));
  // Claiming over a stale file that is still there replaces its content.
  WriteBytes(F.Claim, Cases[0].Bytes);
  Claims.ClaimFile(F.Model);
  EXPECT_TRUE(Claims.HasClaim());
  TMavaClaimFields Read;
  ASSERT_TRUE(ReadClaimFile(F.Claim, Read));
  EXPECT_EQ(Read.Instance, M->InstanceId);
}

TEST(FileClaims, VerifyNoticesALostClaimAndAcceptsATouch) {
  TClaimFolder F;
  auto M = TTavren::Create();
  TMavaFileClaims Claims(*M);
  Claims.ClaimFile(F.Model);
  // Touching without changing the content keeps the claim.
  const auto Before = std::filesystem::last_write_time(F.Claim);
  // Five seconds is a step that even a file system with coarse time stamps records, so the check
  // really meets a changed time and has to go by the content.
  std::filesystem::last_write_time(F.Claim, Before + std::chrono::seconds(5));
  EXPECT_TRUE(Claims.VerifyClaim());
  EXPECT_FALSE(M->ReadOnly);
  int Changed = 0;
  M->OnFileChanged = [&](TTavren*) { ++Changed; };
  // In place before the check that fails, since that check raises the message.
  TDialogRecorder Dialogs;
  std::filesystem::remove(F.Claim);
  // One failed check does everything tested below: it makes the model read-only, gives up the
  // claim, calls OnFileChanged once and shows one message.
  EXPECT_FALSE(Claims.VerifyClaim());
  EXPECT_TRUE(M->ReadOnly);
  EXPECT_FALSE(Claims.HasClaim());
  EXPECT_EQ(Changed, 1);
  ASSERT_EQ(Dialogs.Count(), 1u);
  EXPECT_EQ(Dialogs.Messages()[0].Text,
            "'hull.lck' has been claimed by another user.\nOrlavo switches to read-only mode until you save this "
            "model under a different name.");
}

TEST(FileClaims, AcrossTwoProcessesAKilledHolderLeavesAStaleClaim) {
  TClaimFolder F;
  // The pipe is the signal between the processes: the child sends one byte once it has tried to
  // claim, and the parent's read blocks until then, so no waiting time has to be guessed.
  int Ready[2];
  ASSERT_EQ(pipe(Ready), 0);
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  // The child must never leave this block. It holds a copy of F, whose destructor would delete the
  // folder under the parent, and it would go on to run the remaining tests. So it leaves by _exit,
  // which runs no destructors, or sleeps until it is killed.
  if (Child == 0) {
    auto M = TTavren::Create();
    // Both processes run on one machine, so the child takes another machine name; the parent then
    // reports the quoted user name.
    M->MachineId = "the other machine";
    TMavaFileClaims Claims(*M);
    Claims.ClaimFile(F.Model);
    const char c = Claims.HasClaim() ? 'y' : 'n';
    if (write(Ready[1], &c, 1) != 1) _exit(2);
    for (;;) pause();
  }
  // With the parent's own write end closed, the read returns 0 if the child dies before writing,
  // instead of blocking for ever.
  close(Ready[1]);
  char c = 0;
  ASSERT_EQ(read(Ready[0], &c, 1), 1);
  close(Ready[0]);
  ASSERT_EQ(c, 'y');
  auto M = TTavren::Create();
  TMavaFileClaims Claims(*M);
  std::string Claimant;
  bool Active = false;
  EXPECT_TRUE(Claims.CheckClaim(F.Model, Claimant, Active, true));  // a live claim is never deleted
  EXPECT_TRUE(Active);
  EXPECT_EQ(Claimant, "\"" + CurrentUserName() + "\"");
  Claims.ClaimFile(F.Model);
  EXPECT_FALSE(Claims.HasClaim());
  // SIGKILL cannot be caught, so the child has no chance to release its claim and the file stays
  // behind. Waiting for the child makes sure that it has ended before the claim is checked again.
  kill(Child, SIGKILL);
  int Status = 0;
  waitpid(Child, &Status, 0);
  // The claim is still reported, but no longer as active; only the next check, which may delete,
  // clears the way for a new claim.
  EXPECT_TRUE(Claims.CheckClaim(F.Model, Claimant, Active, false));
  EXPECT_FALSE(Active);
  EXPECT_TRUE(std::filesystem::exists(F.Claim));
  EXPECT_FALSE(Claims.CheckClaim(F.Model, Claimant, Active, true));
  Claims.ClaimFile(F.Model);
  EXPECT_TRUE(Claims.HasClaim());
}
