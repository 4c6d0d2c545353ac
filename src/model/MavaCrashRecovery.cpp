/*
 * Writes, finds, reads and offers the model images an instance leaves when it dies. A file lock is
 * what marks ownership: taking it without waiting shows that no live instance holds the file, and
 * the handle then travels with the candidate until the file is deleted, released or adopted.
 * Replacing an image goes through a temporary file that is locked before it gets the final name.
 * At start-up the offer obtains a file through the preferences, asks the user, and ends by
 * adopting, releasing or deleting it.
 */
#include "model/MavaCrashRecovery.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaFileContainer.h"
#include "foundation/MavaLZH.h"
#include "foundation/MavaVersionUnit.h"
#include "model/MavaPreferences.h"
#include "model/MavaUserFolders.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"

namespace {

const QDate& DayZero() {
  static const QDate zero(1899, 12, 30);
  return zero;
}

// Whole days plus the fraction of the day: 1 January 1900 at 18:00 gives 2.75.
double ToDateTime(const QDateTime& T) {
  return static_cast<double>(DayZero().daysTo(T.date())) + T.time().msecsSinceStartOfDay() / 86400000.0;
}

// Floor rather than truncation keeps the time part non-negative before day zero: -0.25 splits into
// day -1 and 0.75, which is 18:00 on 29 December 1899. Rounding to milliseconds absorbs the error
// of the binary fraction.
QDateTime FromDateTime(double Days) {
  const double whole = std::floor(Days);
  const qint64 ms = std::llround((Days - whole) * 86400000.0);
  return QDateTime(DayZero().addDays(static_cast<qint64>(whole)), QTime(0, 0)).addMSecs(ms);
}

// Fills only the first placeholder, so successive calls must supply the values in the order the
// text uses them.
std::string ReplaceNext(std::string Text, const std::string& With) {
  const std::size_t at = Text.find("%s");
  if (at != std::string::npos) Text.replace(at, 2, With);
  return Text;
}

}  // namespace

double CurrentDateTime() { return ToDateTime(QDateTime::currentDateTime()); }

double FileDateTime(const std::string& FileName) {
  const QFileInfo info(QString::fromStdString(FileName));
  return info.exists() ? ToDateTime(info.lastModified()) : 0.0;
}

std::string DateTimeText(double DateTime) {
  return QLocale().toString(FromDateTime(DateTime), QLocale::ShortFormat).toStdString();
}

bool ReadContainerFile(const std::string& FileName, TMavaFileBuffer& B) {
  B.Reset();
  B.ShowReadError = false;
  TMavaFileBufferPreviewData preview;
  if (!B.LoadFromFile(FileName, preview, false)) return false;
  if (B.CompressionMode == 1) {
    // Unpacked here rather than by the buffer, which would tell the user
    // about a damaged file: these files are read at start-up, unasked.
    std::vector<std::uint8_t> plain;
    try {
      LZHUnpack(B.GetBytes(), static_cast<std::size_t>(B.Size()), plain, TMavaFileBuffer::MaxDecompressedSize);
    } catch (const ELZHError&) {
      return false;
    }
    // The unpacked bytes are in their own vector by now, so the buffer that held the packed source
    // can be emptied and refilled.
    B.Reset();
    B.SetSize(static_cast<std::int64_t>(plain.size()));
    if (!plain.empty()) std::memcpy(B.GetBytes(), plain.data(), plain.size());
  } else if (B.IsCompressed() && !B.Decompress()) {
    return false;
  }
  B.Rewind();
  return true;
}

bool ReadSnapshotFileName(const std::string& FileName, std::string& SnapshotName) {
  SnapshotName.clear();
  TMavaFileBuffer b;
  if (!ReadContainerFile(FileName, b)) return false;
  std::string header;
  b.LoadString(header);
  if (header != "Orlavo" && header != "Tavren") return false;
  std::uint16_t v = 0;
  b.LoadVersion(v);
  // Files before this version carry no name here; they still succeed, with SnapshotName empty.
  if (v >= Fv514) b.LoadString(SnapshotName);
  return !b.ReadError;
}

bool WriteLockedFile(const std::string& FileName, TMavaFileBuffer& Snapshot, TFileHandle& Lock) {
  if (Lock == 0 && RegularFileExists(FileName)) {
    // Not ours: only a file nobody holds may be replaced.
    const TFileHandle probe = OpenFileExclusive(FileName);
    if (probe == 0) return false;
    UnlockAndCloseFile(FileName, probe);
  }
  // Not matching "*.ovm", so that no instance mistakes it for a crash file.
  const std::string temporary = FileName + ".new";
  if (!Snapshot.SaveToFileNoPreview(temporary)) {
    QFile::remove(QString::fromStdString(temporary));
    return false;
  }
  // The lock belongs to the open file and not to its name, so it survives the rename. The rename
  // replaces the old file in one step, and a failure up to here leaves both the old file and Lock
  // untouched.
  const TFileHandle fresh = OpenFileExclusive(temporary);
  if (fresh == 0 || std::rename(temporary.c_str(), FileName.c_str()) != 0) {
    if (fresh != 0) UnlockAndCloseFile(temporary, fresh);
    QFile::remove(QString::fromStdString(temporary));
    return false;
  }
  // This handle still refers to the replaced file, which the rename has already taken out of the
  // folder.
  if (Lock != 0) UnlockAndCloseFile(FileName, Lock);
  Lock = fresh;
  return true;
}

std::vector<TMavaCrashFileCandidate> LockStaleCrashFiles(const std::string& Folder) {
  std::vector<TMavaCrashFileCandidate> found;
  if (!FolderExists(Folder)) return found;
  const QDir dir(QString::fromStdString(Folder));
  const QStringList names = dir.entryList({"*.ovm"}, QDir::Files | QDir::Hidden, QDir::Name);
  for (const QString& name : names) {
    const std::string file = IncludeTrailingDelimiter(Folder) + name.toStdString();
    const TFileHandle lock = OpenFileExclusive(file);
    if (lock == 0) continue;  // held by a running instance (or unreadable)
    found.push_back({file, lock, FileDateTime(file)});
  }
  return found;
}

void RemoveStaleCrashFileTemporaries(const std::string& Folder) {
  if (!FolderExists(Folder)) return;
  const QDir dir(QString::fromStdString(Folder));
  const QStringList names = dir.entryList({"*.ovm.new", "*.ovm.new.*"}, QDir::Files | QDir::Hidden, QDir::Name);
  for (const QString& entry : names) {
    const std::string name = entry.toStdString();
    const std::size_t ext = name.find(".ovm.new");
    // Searching backwards from the extension ignores dashes in a trailing suffix:
    // "a-b-4321.ovm.new.x-y" yields "4321".
    const std::size_t dash = name.rfind('-', ext);
    if (dash == std::string::npos) continue;
    const std::string digits = name.substr(dash + 1, ext - dash - 1);
    // Nine digits fit the conversion and the process id type. Refusing a leading zero also keeps
    // out 0, which kill would take as the caller's whole process group.
    if (digits.empty() || digits.size() > 9 || digits[0] == '0' ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const pid_t pid = static_cast<pid_t>(std::stol(digits));
    if (pid == ::getpid()) continue;
    // Signal 0 delivers nothing and only tests whether the process exists. A permission error
    // means it exists under another user, so only ESRCH allows the deletion.
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;  // still running (or not ours to judge)
    ::unlink((IncludeTrailingDelimiter(Folder) + name).c_str());
  }
}

void DeleteCandidates(std::vector<TMavaCrashFileCandidate>& Candidates) {
  for (TMavaCrashFileCandidate& c : Candidates) {
    // Unlinked while still locked: nobody can have taken it over meanwhile.
    ::unlink(c.FileName.c_str());
    UnlockAndCloseFile(c.FileName, c.Lock);
    c.Lock = 0;
  }
  Candidates.clear();
}

int NewestCandidate(const std::vector<TMavaCrashFileCandidate>& Candidates) {
  int best = -1;
  for (int i = 0; i < static_cast<int>(Candidates.size()); ++i)
    if (best < 0 || Candidates[i].DateTime > Candidates[best].DateTime) best = i;
  return best;
}

std::string PanicSaveName(const std::string& ModelFileName) {
  const std::string base = ChangeFileExtension(ModelFileName, "");
  for (int n = 1; n <= 999; ++n) {
    const std::string name = base + " (panic save " + std::to_string(n) + ").ovm";
    if (!QFileInfo::exists(QString::fromStdString(name))) return name;
  }
  return {};
}

TMavaCrashOffer OfferCrashRecovery(TMavaPreferences& Preferences, bool SafeModeOrScript,
                                   const std::function<bool(const std::string& FileName)>& LoadFile) {
  std::string file, modelName;
  double date = 0.0;
  // Called before the safe-mode test because the search, given the flag, also does the clean-up of
  // stale files in that mode.
  Preferences.FindCrashRecoveryFile(file, SafeModeOrScript, modelName, date);
  if (SafeModeOrScript || file.empty()) return TMavaCrashOffer::NoFile;
  std::string text = Translate(
      "A backup of file %s created on %s has been detected.%s Do you want to try to attempt to recover this "
      "file?%s Press \"No\" to skip and delete the file.");
  // The four placeholders are, in order, the model name, the date, a blank line and a line break.
  text = ReplaceNext(text, "'" + modelName + "'");
  text = ReplaceNext(text, DateTimeText(date));
  text = ReplaceNext(text, "\r\n\r\n");
  text = ReplaceNext(text, "\r\n");
  switch (MessageDlg(text, mtWarning, mbYesNoIgnore)) {
    case mrYes: {
      IMavaPreferencesOwner* owner = Preferences.Owner;
      // Read before loading, since opening the crash file may change the owner's file name. It is
      // the fallback when the snapshot carries no name.
      const std::string previous = owner ? owner->ModelFileName() : std::string();
      bool opened = false;
      {
        TBusyCursor busy;
        // An empty LoadFile counts as a failed opening, so the file is kept.
        opened = LoadFile && LoadFile(file);
      }
      if (!opened) {
        // Kept for another attempt; released so that the next start sees it.
        Preferences.ReleaseFoundCrashRecoveryFile();
        return TMavaCrashOffer::Failed;
      }
      if (owner) owner->MarkRecovered(modelName.empty() ? previous : modelName);
      // The recovered model is saved nowhere yet: its file stays, as this
      // instance's own, until a normal close.
      Preferences.AdoptFoundCrashRecoveryFile();
      return TMavaCrashOffer::Recovered;
    }
    case mrNo:
      Preferences.DeleteFoundCrashRecoveryFile();
      return TMavaCrashOffer::Deleted;
    // Any answer other than Yes or No lands here, so closing the dialog never deletes the file.
    default:
      Preferences.ReleaseFoundCrashRecoveryFile();
      return TMavaCrashOffer::Ignored;
  }
}
