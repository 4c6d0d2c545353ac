#pragma once
// File claims: the instance that edits a model keeps a claim file beside it
// ("<model>.lck": user name, machine identity and instance identity, three
// 32-bit-length-prefixed UTF-8 strings) open and locked for as long as it
// edits. Other instances read who holds it and may open the model read-only,
// or take the claim over when it is stale.
//
// On Linux nothing stops another process from renaming or deleting an open
// file, so "held" means: an exclusive flock lock on the claim file is held
// (docs/architecture.md, "File locks"). A claim whose lock cannot be taken
// belongs to a running instance and is never truncated, deleted or taken
// over; a claim file whose lock can be taken was left behind (stale).
#include <cstdint>
#include <string>
#include <vector>

class TTavren;

// The three fields of a claim file.
struct TMavaClaimFields {
  std::string User, Machine, Instance;
  bool operator==(const TMavaClaimFields&) const = default;
};

// The claim file's name: FileName with its extension replaced by ".lck".
std::string ClaimFileName(const std::string& FileName);
// The bytes of a claim file holding Fields.
std::vector<std::uint8_t> EncodeClaimFields(const TMavaClaimFields& Fields);
// Reads the fields from Bytes; a field past the end stays empty. False when a
// length runs past the end of the bytes (a damaged or foreign file).
bool DecodeClaimFields(const std::uint8_t* Bytes, std::size_t Size, TMavaClaimFields& Fields);
// Reads a claim file (at most 64 KiB of it); false when it cannot be opened,
// read or decoded.
bool ReadClaimFile(const std::string& ClaimName, TMavaClaimFields& Fields);

// Text with each "%s" replaced by the next of Args, left to right.
std::string FillIn(std::string Text, const std::vector<std::string>& Args);
// The name of FileName without its folder in single quotes, a single quote
// inside doubled.
std::string QuotedFileName(const std::string& FileName);

// The claim held by one model (one program instance).
class TMavaFileClaims {
public:
  explicit TMavaFileClaims(TTavren& AOwner) : Owner(AOwner) {}
  ~TMavaFileClaims();
  TMavaFileClaims(const TMavaFileClaims&) = delete;
  TMavaFileClaims& operator=(const TMavaFileClaims&) = delete;

  // True when FileName is claimed by another user or instance. Claimant gets
  // the text that names the claimant in messages, ClaimActive whether a
  // running instance holds the claim. With DeleteStale a stale claim file is
  // deleted (while its lock is held, so nobody can take it in between) and
  // the file counts as not claimed. A live claim is never touched.
  bool CheckClaim(const std::string& FileName, std::string& Claimant, bool& ClaimActive, bool DeleteStale);
  // Releases the current claim and claims FileName. A claim file that another
  // instance holds, or a folder that cannot take one, leaves the model
  // without a claim, silently.
  void ClaimFile(const std::string& FileName);
  // Closes and deletes this instance's claim file; nothing without a claim.
  void ReleaseClaim();
  // True without a claim or while the claim is still this instance's;
  // otherwise the model becomes read-only, the user is told and the result
  // is false.
  bool VerifyClaim();

  bool HasClaim() const noexcept { return Handle >= 0; }
  const std::string& ClaimName() const noexcept { return Name; }
  // Modification time (ns) of the claim file when this instance last wrote
  // or confirmed it; 0 without a claim.
  std::int64_t ClaimFileAge = 0;

private:
  // Closes the handle (which drops the lock) without deleting the file.
  void Drop();
  TMavaClaimFields OwnFields() const;

  TTavren& Owner;
  int Handle = -1;
  std::string Name;
};
