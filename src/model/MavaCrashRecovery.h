#pragma once
// Crash-recovery files: after every accepted undo step the running instance
// keeps a complete image of its model in "<user folder>/<instance>.ovm",
// locked for as long as the instance lives (an flock lock: see
// docs/architecture.md, "File locks"). After a crash the lock is gone with
// the process, so the next start can tell a file left behind ("stale": a
// non-blocking lock attempt succeeds) from the file of an instance that is
// still running (the lock cannot be taken). A file of a running instance is
// never offered, overwritten or deleted, in any mode.
//
// These routines work on explicit names and handles; TMavaPreferences
// applies them to this instance's file (AutoBackupName, RecoveryFileLock).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/MavaFileTools.h"

class TMavaFileBuffer;
class TMavaPreferences;

// Local date and time as days since 30 December 1899.
double CurrentDateTime();
// The modification time of FileName in the same measure (0 when unknown).
double FileDateTime(const std::string& FileName);
// A date-time in that measure as the user's locale shows it.
std::string DateTimeText(double DateTime);

// Reads a container file (MavaFileContainer.h) into B and restores its
// plain contents (position 0). LZH contents are unpacked without telling the
// user about damage; false when the file cannot be read or unpacked.
bool ReadContainerFile(const std::string& FileName, TMavaFileBuffer& B);

// Reads only the header of a model file (container, possibly compressed):
// the snapshot's stored file name. False when the file is not a readable
// model file. Builds no model and touches no window.
bool ReadSnapshotFileName(const std::string& FileName, std::string& SnapshotName);

// Writes Snapshot (as it is: the undo step has compressed it) to FileName
// and leaves the new file locked in Lock. The new contents are written under
// a temporary name and locked before they replace the old file, whose lock
// is released only then, so the name is never free in between. A file under
// FileName that another holder has locked is not overwritten. On failure the
// old file and Lock stay as they were.
bool WriteLockedFile(const std::string& FileName, TMavaFileBuffer& Snapshot, TFileHandle& Lock);

// A crash file left behind, as found.
struct TMavaCrashFileCandidate {
  std::string FileName;
  TFileHandle Lock = 0;  // taken while it is looked at
  double DateTime = 0.0;
};

// The "*.ovm" files directly in Folder whose lock can be taken now, in name
// order, each returned locked (the caller releases or deletes them).
std::vector<TMavaCrashFileCandidate> LockStaleCrashFiles(const std::string& Folder);
// Removes what a rewrite of a crash file leaves when its instance dies
// during it ("<stamp>-<pid>.ovm.new", and the save's own temporary
// "<...>.ovm.new.<suffix>"): each is a whole model nobody will read again.
// Only names whose process no longer runs go.
void RemoveStaleCrashFileTemporaries(const std::string& Folder);
// Deletes (unlinks while still locked) and releases the candidates.
void DeleteCandidates(std::vector<TMavaCrashFileCandidate>& Candidates);
// The index of the candidate with the latest modification time (the first of
// equal times), -1 for none.
int NewestCandidate(const std::vector<TMavaCrashFileCandidate>& Candidates);

// The panic-save name for a model: its file name without the extension +
// " (panic save N).ovm" for the first N in 1..999 that does not exist; empty
// when all do.
std::string PanicSaveName(const std::string& ModelFileName);

// Answer of the offer at start-up.
enum class TMavaCrashOffer : std::uint8_t {
  NoFile,     // nothing to offer (or, in safe mode and script runs, stale files deleted)
  Recovered,  // opened; the file is this instance's crash file from now on, and the start-up does not reopen the last project
  Failed,     // the user chose to recover but the file could not be opened (it stays)
  Deleted,    // the user chose No: the file is gone
  Ignored,    // kept for the next start
};

// Offers the newest stale crash file at start-up (outside safe mode and
// script runs; there the stale files are deleted instead). LoadFile opens
// the file into the model (claiming it, restoring the workspace) and tells
// whether that worked.
TMavaCrashOffer OfferCrashRecovery(TMavaPreferences& Preferences, bool SafeModeOrScript,
                                   const std::function<bool(const std::string& FileName)>& LoadFile);
