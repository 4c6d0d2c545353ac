#pragma once
// The routines that stand between the program and the operating system:
// backups before a model is overwritten, exclusive opening of the files the
// program holds for a long time (the crash-recovery file), opening documents
// with the desktop, special folders, the user name and the machine identity,
// embedded resources, scaling of designed sizes to the screen, rotation of a
// bitmap, and whether the network paths of the recent-file list can be touched
// without a long time-out.
//
// All of them run on the user-interface thread and report failure through
// their results (or a message box where stated); none throws.
#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QFile;
class QIODevice;

// ---- Files -----------------------------------------------------------------

// Moves FileName to FileName with the extension ".bak", first sending an
// existing backup to the trash (or deleting it when there is no trash). True
// when there was nothing to back up, or the old backup is gone and the move
// succeeded.
bool BackupFile(const std::string& FileName);
// Sends the file to the desktop's trash; True when it went there.
bool MoveToRecycleBin(const std::string& FileName);

// Writes FileName atomically. Write fills a new file in the target's folder;
// the file is flushed, synced to disk and renamed over FileName, and then the
// folder itself is synced, so that after a crash or a power loss the folder
// holds either the old or the new file, complete. On any failure (Write
// returning false included) the old file stays, no temporary file is left,
// ErrorText gets the platform's reason and the result is false. Should only
// the final folder sync fail, the new file is in place but its rename may not
// be durable: that too is reported as false.
bool SaveFileAtomically(const std::string& FileName, const std::function<bool(QIODevice& File)>& Write,
                        std::string& ErrorText);
// Syncs the list of entries of Folder to disk (what makes a rename or a new
// file in it durable). A file system that cannot sync folders counts as
// success; other failures give false with the reason in ErrorText.
bool SyncFolder(const std::string& Folder, std::string& ErrorText);

// A descriptor of a file held open and locked by OpenFileExclusive; 0 means none.
using TFileHandle = int;
// Opens an existing file for reading and takes an exclusive lock on it
// without waiting. Returns the descriptor, or 0 when the file does not exist,
// cannot be opened or is locked by another holder (another process, or
// another OpenFileExclusive of this process). The lock is advisory: it stops
// only those who ask for it (see docs/architecture.md, "File locks").
TFileHandle OpenFileExclusive(const std::string& FileName);
// Releases the lock and closes Handle. Without a valid handle (0 or -1) the
// file is opened by name: the result then tells whether nobody holds a lock
// on it. False when the file cannot be opened.
bool UnlockAndCloseFile(const std::string& FileName, TFileHandle Handle);
// Opens FileName (named as Qt names files) for reading into File, only when
// it is a regular file or a link to one: a FIFO under a model's name would
// block the open until some writer came, a device could give bytes without
// end. False with the system's reason in ErrorText otherwise.
bool OpenRegularFileForReading(QFile& File, const std::string& FileName, std::string& ErrorText);
// Whether the existing file can be opened for writing; ErrorText gets the
// system's reason when not (and is cleared when it can). Never creates or
// truncates the file.
bool FileIsWritable(const std::string& FileName, std::string& ErrorText);

// ---- Shell -----------------------------------------------------------------

// Opens a document, folder or web address with the desktop's associated
// program (through Qt's URL handler; nothing is passed to a shell).
// Parameters are accepted for the callers' sake but the desktop handler takes
// none. Unless Silent, a failure is shown in an error message box. True when
// the desktop accepted the request.
bool ShellOpen(const std::string& FileName, const std::string& Parameters, bool Silent);

// ---- Folders and names -------------------------------------------------------

// The name part of FileName (after the last "/" or "\") behind Folder, which
// gets a trailing "/" when it lacks one; an empty Folder gives the bare name.
std::string ChangeFileFolder(const std::string& FileName, const std::string& Folder);
// The user's temporary folder (TEMP, else TMP, else the system's) with a
// trailing "/".
std::string TempFolderPath();
// There is no Windows folder here: always empty.
std::string WindowsFolderPath();
// The per-user local application-data folder (~/.local/share/ or
// $XDG_DATA_HOME), created when missing, with a trailing "/"; empty when the
// platform gives none. The program's user folder is this + "Orlavo/".
std::string LocalAppDataFolderPath();
// The login name of the user running the program; empty when unknown.
std::string CurrentUserName();
// This machine's identity for claim files: 64 hexadecimal digits, a salted
// SHA-256 of /etc/machine-id, or of a random id kept in the user folder when
// that file is missing. The raw id never leaves this routine.
std::string MachineIdentity();
// The same with another system id file (tests).
std::string MachineIdentity(const std::string& MachineIdFile);

// ---- Resources -------------------------------------------------------------

// The embedded resource ":/<TYPE>/<NAME>" (both in upper case; TYPE
// "RCDATA" when none is given) as a read-only device positioned at 0, or
// nullptr and False when there is no such resource.
bool LoadResourceData(const std::string& Name, std::unique_ptr<QIODevice>& Stream, const std::string& Type = {});

// ---- Screen ----------------------------------------------------------------

// Pixels per inch of the primary screen, as installed in the screen metrics
// (96 until the GUI installs the real value).
int ScreenDPI();
// Size designed at 96 DPI for the screen: Size * DPI / 96 truncated towards
// zero above 96 DPI, otherwise unchanged.
int ScaleToDPI(int Size);
double ScaleToDPIFloat(double Size);

// Turns Bitmap by Angle degrees (positive: clockwise on the screen) about its
// centre. With Resize the bitmap grows to the bounding box of the turned
// picture; the uncovered parts take Background (0x00BBGGRR).
void RotateBitmap(QImage& Bitmap, float Angle, bool Resize, std::uint32_t Background);

// ---- Network ---------------------------------------------------------------

// Whether the machine has a default route (a configured connection to
// outside networks); sends nothing.
bool IsInternetConnected();
// Whether Host answers: a name lookup and a TCP connection attempt to the
// file-sharing ports (SMB, NFS), both bounded by a short time-out. A refused
// connection counts as an answer. The host name never reaches a shell.
bool PingHost(const std::string& Host);

// One remembered reachability result.
struct TNetworkDriveInfo {
  std::string Drive;  // mount point of the network file system, or empty
  std::string Host;
  double CheckTime = 0.0;  // days since 1899-12-30, local time
  bool Reachable = false;
};
using TNetworkDrivesInfo = std::vector<TNetworkDriveInfo>;

// Whether Path can be touched without a long network time-out. Relative
// paths and paths on local file systems are; a path on a network file system
// is when its server answers PingHost (each server's answer is kept for 15
// minutes); Windows drive and UNC paths are not (they name nothing here).
// The path itself is never touched: it is looked up in the mount table.
bool IsPathReachable(const std::string& Path);
// The same against a given mount table in the format of /proc/self/mounts.
bool IsPathReachable(const std::string& Path, const std::string& MountTable);
// The reachability cache (read-only; for diagnostics and tests).
const TNetworkDrivesInfo& NetworkDrivesCache();
