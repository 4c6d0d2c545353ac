/*
 * Marks a model file as in use through a neighbouring .lck file that names the user, machine and
 * instance and is held under an exclusive flock. ClaimFile creates, locks and fills it and keeps
 * the descriptor open; Handle, Name and ClaimFileAge describe that claim until Drop resets them.
 * CheckClaim asks whether someone else claims a model, taking a free lock as the sign of a stale
 * claim. VerifyClaim tests whether the held claim is still in place and turns the owner read-only
 * if it is lost. Files are compared by device and inode, since a path alone does not show a
 * replacement.
 */
#include "model/MavaFileClaims.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/MavaFileTools.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"

namespace {

// Bounds what is read from a claim file of any size. A longer file is cut here, and decoding fails
// if a field runs past the cut.
constexpr std::size_t MaxClaimFileSize = 64 * 1024;

// The modification time in nanoseconds, not an elapsed time: 2 s and 5 ns give 2000000005. It is
// only compared for equality, to notice that a claim file was written again.
std::int64_t AgeOf(const struct stat& S) {
  return static_cast<std::int64_t>(S.st_mtim.tv_sec) * 1'000'000'000 + S.st_mtim.tv_nsec;
}

bool WriteAllTo(int Fd, const std::uint8_t* Data, std::size_t Size) {
  // One write may take only part of the data, so the loop continues behind the bytes already
  // written. A result of 0 counts as failure, because retrying it might never end.
  while (Size > 0) {
    const ssize_t n = ::write(Fd, Data, Size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    Data += n;
    Size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadAllFrom(int Fd, std::vector<std::uint8_t>& Bytes) {
  Bytes.assign(MaxClaimFileSize, 0);
  std::size_t got = 0;
  while (got < Bytes.size()) {
    const ssize_t n = ::read(Fd, Bytes.data() + got, Bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  Bytes.resize(got);
  return true;
}

std::string FileNamePart(const std::string& FileName) {
  const std::size_t at = FileName.find_last_of('/');
  return at == std::string::npos ? FileName : FileName.substr(at + 1);
}

bool SameFile(const struct stat& A, const struct stat& B) { return A.st_dev == B.st_dev && A.st_ino == B.st_ino; }

}  // namespace

std::string ClaimFileName(const std::string& FileName) {
  const std::size_t slash = FileName.find_last_of('/');
  const std::size_t dot = FileName.find_last_of('.');
  // A dot before the last slash belongs to a directory: /a.b/ship gives /a.b/ship.lck, while
  // /a/ship.dat gives /a/ship.lck.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return FileName + ".lck";
  return FileName.substr(0, dot) + ".lck";
}

std::vector<std::uint8_t> EncodeClaimFields(const TMavaClaimFields& Fields) {
  std::vector<std::uint8_t> Bytes;
  for (const std::string* S : {&Fields.User, &Fields.Machine, &Fields.Instance}) {
    const std::uint32_t n = static_cast<std::uint32_t>(S->size());
    // The length goes low byte first on every machine: "ab" is stored as 02 00 00 00 61 62.
    // DecodeClaimFields relies on this and on the same field order.
    for (int k = 0; k < 4; ++k) Bytes.push_back(static_cast<std::uint8_t>(n >> (8 * k)));
    Bytes.insert(Bytes.end(), S->begin(), S->end());
  }
  return Bytes;
}

bool DecodeClaimFields(const std::uint8_t* Bytes, std::size_t Size, TMavaClaimFields& Fields) {
  Fields = {};
  std::size_t at = 0;
  for (std::string* S : {&Fields.User, &Fields.Machine, &Fields.Instance}) {
    if (at >= Size) break;  // a shorter file leaves the trailing fields empty
    if (Size - at < 4) return false;
    const std::uint32_t n = std::uint32_t(Bytes[at]) | std::uint32_t(Bytes[at + 1]) << 8 |
                            std::uint32_t(Bytes[at + 2]) << 16 | std::uint32_t(Bytes[at + 3]) << 24;
    at += 4;
    // Compared with the bytes left instead of adding n to the position, so a huge length cannot
    // overflow the sum.
    if (n > Size - at) return false;
    S->assign(reinterpret_cast<const char*>(Bytes + at), n);
    at += n;
  }
  return true;
}

bool ReadClaimFile(const std::string& ClaimName, TMavaClaimFields& Fields) {
  // O_NONBLOCK: a FIFO in the claim's place must not stall the open.
  const int fd = ::open(ClaimName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  std::vector<std::uint8_t> Bytes;
  const bool ok = ReadAllFrom(fd, Bytes);
  ::close(fd);
  return ok && DecodeClaimFields(Bytes.data(), Bytes.size(), Fields);
}

std::string FillIn(std::string Text, const std::vector<std::string>& Args) {
  std::size_t from = 0;
  for (const std::string& A : Args) {
    const std::size_t at = Text.find("%s", from);
    if (at == std::string::npos) break;
    Text.replace(at, 2, A);
    // The search resumes behind the inserted text, so a "%s" inside a user name is not filled in
    // itself.
    from = at + A.size();
  }
  return Text;
}

std::string QuotedFileName(const std::string& FileName) {
  std::string Out = "'";
  for (char c : FileNamePart(FileName)) {
    Out += c;
    // A quote within the name is doubled: it's.lck becomes 'it''s.lck'.
    if (c == '\'') Out += '\'';
  }
  return Out + "'";
}

// --------------------------------------------------------------------------

TMavaFileClaims::~TMavaFileClaims() { ReleaseClaim(); }

TMavaClaimFields TMavaFileClaims::OwnFields() const { return {CurrentUserName(), Owner.MachineId, Owner.InstanceId}; }

// Closing the descriptor gives up the lock, but the file stays on disk; deleting it is left to
// ReleaseClaim.
void TMavaFileClaims::Drop() {
  if (Handle >= 0) ::close(Handle);
  Handle = -1;
  Name.clear();
  ClaimFileAge = 0;
}

bool TMavaFileClaims::CheckClaim(const std::string& FileName, std::string& Claimant, bool& ClaimActive,
                                 bool DeleteStale) {
  Claimant.clear();
  ClaimActive = false;
  struct stat model;
  if (FileName.empty() || ::stat(FileName.c_str(), &model) != 0) return false;
  const std::string claim = ClaimFileName(FileName);
  struct stat onDisk;
  if (::lstat(claim.c_str(), &onDisk) != 0) return false;
  // Our own claim: the very file we hold (compared by identity, so that
  // another spelling of the same path is recognised), unchanged since.
  struct stat own;
  if (Handle >= 0 && ::fstat(Handle, &own) == 0 && SameFile(own, onDisk) && AgeOf(onDisk) == ClaimFileAge) return false;

  bool claimed = true;
  // The stale test: a lock nobody holds can be taken.
  const int probe = ::open(claim.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  // An flock belongs to one open of the file, so this probe would conflict even with our own
  // Handle; the test for our own claim therefore comes first.
  if (probe >= 0 && ::flock(probe, LOCK_EX | LOCK_NB) == 0) {
    struct stat probed;
    // Delete only the file we locked, and only while holding its lock.
    if (DeleteStale && ::fstat(probe, &probed) == 0 && ::lstat(claim.c_str(), &onDisk) == 0 &&
        SameFile(probed, onDisk) && ::unlink(claim.c_str()) == 0)
      claimed = false;
    ClaimActive = false;
  } else {
    // Also reached when the claim cannot be opened, so one that cannot be tested counts as active.
    ClaimActive = true;
  }
  if (probe >= 0) ::close(probe);
  // A stale claim left on disk is still reported: the result is true with ClaimActive false.
  if (!claimed) return false;

  TMavaClaimFields Fields;
  if (!ReadClaimFile(claim, Fields)) {
    Claimant = Translate("unknown user (file not accessible)");
    ClaimActive = true;
    return true;
  }
  if (!Fields.User.empty()) Claimant = "\"" + Fields.User + "\"";
  // A claim from this machine is described as another instance, which replaces the user name set
  // above.
  if (!Fields.Machine.empty() && Fields.Machine == Owner.MachineId)
    Claimant = FillIn(Translate("another instance of %s"), {"Orlavo"});
  if (Claimant.empty()) Claimant = Translate("another user");
  return true;
}

void TMavaFileClaims::ClaimFile(const std::string& FileName) {
  ReleaseClaim();
  struct stat model;
  if (FileName.empty() || ::stat(FileName.c_str(), &model) != 0 || !S_ISREG(model.st_mode)) return;
  const std::string claim = ClaimFileName(FileName);
  // Never O_TRUNC: the file may be held by a running instance, and only the
  // holder of its lock may change it.
  const int fd = ::open(claim.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return;
  struct stat locked, named;
  // The lock must sit on the file that carries the name (a stale file may
  // have been deleted between our open and our lock).
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &locked) != 0 || ::lstat(claim.c_str(), &named) != 0 ||
      !SameFile(locked, named)) {
    ::close(fd);
    return;
  }
  const std::vector<std::uint8_t> Bytes = EncodeClaimFields(OwnFields());
  // Truncation comes after the lock, so a running holder's fields are not wiped. The last fstat
  // must follow the write, which changes the modification time kept in ClaimFileAge.
  if (::ftruncate(fd, 0) != 0 || !WriteAllTo(fd, Bytes.data(), Bytes.size()) || ::lseek(fd, 0, SEEK_SET) != 0 ||
      ::fstat(fd, &locked) != 0) {
    // Ours (we hold the lock), but unusable: remove what we made.
    ::unlink(claim.c_str());
    ::close(fd);
    return;
  }
  // The descriptor stays open because the lock lasts only as long as it does. The earlier returns
  // leave Handle at -1, which is how a failed claim shows.
  Handle = fd;
  Name = claim;
  ClaimFileAge = AgeOf(locked);
}

void TMavaFileClaims::ReleaseClaim() {
  if (Handle < 0) return;
  // Delete the name only while it still is the file we hold.
  struct stat own, named;
  // The name is removed before Drop closes the handle, so the lock is still held during the
  // deletion.
  if (::fstat(Handle, &own) == 0 && ::lstat(Name.c_str(), &named) == 0 && SameFile(own, named)) ::unlink(Name.c_str());
  Drop();
}

bool TMavaFileClaims::VerifyClaim() {
  // Without a claim there is nothing to lose, so this counts as success.
  if (Handle < 0) return true;
  bool result = true;
  std::string Claimant;
  struct stat own, named;
  // A missing claim file also means the claim is lost; no name can be read then, so the message
  // falls back to "another user".
  if (::lstat(Name.c_str(), &named) != 0 || ::fstat(Handle, &own) != 0) {
    result = false;
  } else if (AgeOf(named) != ClaimFileAge || !SameFile(own, named)) {
    result = false;
    TMavaClaimFields Fields;
    if (!ReadClaimFile(Name, Fields)) {
      Claimant = Translate("unknown user (file not accessible)");
    } else if (Fields == OwnFields() && SameFile(own, named)) {
      // Touched but still ours.
      ClaimFileAge = AgeOf(named);
      result = true;
    } else {
      Claimant = Fields.User.empty() ? Translate("another user") : "\"" + Fields.User + "\"";
    }
  }
  if (result) return true;
  if (Claimant.empty()) Claimant = Translate("another user");
  // Copied because Drop clears Name, which the message still needs.
  const std::string claimName = Name;
  Drop();  // no longer ours: close without deleting
  // Handle is already -1 here, so a further VerifyClaim during the message returns at once and
  // does not warn twice.
  Owner.ReadOnly = true;
  Owner.CloseSplash();
  MessageDlg(FillIn(Translate("%s has been claimed by %s.%sOrlavo switches to read-only mode until you save this "
                              "model under a different name."),
                    {QuotedFileName(claimName), Claimant, "\n"}),
             mtWarning, mbOK);
  if (Owner.OnFileChanged) Owner.OnFileChanged(&Owner);
  return false;
}
