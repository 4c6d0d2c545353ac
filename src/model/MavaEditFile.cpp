// The command object's model-file commands: open, save, save as, the
// version question, backups, the window layout behind the model's sections
// and image export.
//
// A save never reports success for a failed write and never leaves a partial
// file under the model's name: the buffer is built first, written to a new
// file in the same folder, synced and renamed into place (SaveFileAtomically);
// the backup is prepared as a second name of the old file and only put in
// place of the old backup once the new file is there. The modified flag is
// cleared only after success.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaFileContainer.h"
#include "foundation/MavaFileTools.h"
#include "foundation/MavaVersionUnit.h"
#include "model/MavaEdit.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUndo.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/FileDialogService.h"
#include "platform/Translate.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {


std::string FolderOf(const std::string& FileName) {
  const std::size_t at = FileName.find_last_of('/');
  return at == std::string::npos ? std::string() : FileName.substr(0, at + 1);
}

std::string NameOf(const std::string& FileName) {
  const std::size_t at = FileName.find_last_of('/');
  return at == std::string::npos ? FileName : FileName.substr(at + 1);
}

std::string WithExtension(const std::string& FileName, const std::string& Extension) {
  const std::size_t slash = FileName.find_last_of('/');
  const std::size_t dot = FileName.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return FileName + Extension;
  return FileName.substr(0, dot) + Extension;
}

bool Exists(const std::string& FileName) { return !FileName.empty() && QFileInfo::exists(QString::fromStdString(FileName)); }

std::string Canonical(const std::string& FileName) {
  const QString c = QFileInfo(QString::fromStdString(FileName)).canonicalFilePath();
  return c.isEmpty() ? FileName : c.toStdString();
}

// Removes "<backup>.tmp<pid>" names left by saves whose process no longer
// runs (killed or crashed between making the name and committing it): each
// holds a whole old model. A name whose process still runs, or whose number
// cannot be a process, stays.
void RemoveStaleBackupLinks(const std::string& Backup) {
  const std::string Prefix = NameOf(Backup) + ".tmp";
  std::string Folder = FolderOf(Backup);
  DIR* D = ::opendir(Folder.empty() ? "." : Folder.c_str());
  if (!D) return;
  std::vector<std::string> Stale;
  while (const dirent* E = ::readdir(D)) {
    const std::string Name = E->d_name;
    if (Name.size() <= Prefix.size() || Name.compare(0, Prefix.size(), Prefix) != 0) continue;
    const std::string Digits = Name.substr(Prefix.size());
    if (Digits.size() > 9 || Digits[0] == '0' || Digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t Pid = static_cast<pid_t>(std::stol(Digits));
    if (Pid == ::getpid()) continue;  // this process's own, handled by its save
    if (::kill(Pid, 0) == 0 || errno != ESRCH) continue;  // running (or not ours to judge)
    Stale.push_back(Folder + Name);
  }
  ::closedir(D);
  for (const std::string& Name : Stale) ::unlink(Name.c_str());
}

// A second name for the old model file, made before the save so that the
// old file survives as the backup whatever the save does.
class TPendingBackup {
public:
  explicit TPendingBackup(const std::string& FileName) : Target(FileName), Backup(WithExtension(FileName, ".bak")) {
    RemoveStaleBackupLinks(Backup);
    if (!Exists(FileName)) return;
    Temp = Backup + ".tmp" + std::to_string(::getpid());
    QFile::remove(QString::fromStdString(Temp));
    // The link's target when the model is reached through a symbolic link:
    // the save replaces that file, so it is the one to keep.
    Made = ::linkat(AT_FDCWD, FileName.c_str(), AT_FDCWD, Temp.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
           QFile::copy(QString::fromStdString(FileName), QString::fromStdString(Temp));
    Needed = true;
  }
  ~TPendingBackup() {
    if (!Temp.empty()) QFile::remove(QString::fromStdString(Temp));
  }
  bool Needed = false, Made = false;
  // After a successful save: the old backup goes to the trash (or is
  // deleted), the old file takes its name.
  bool Commit() {
    if (!Needed) return true;
    if (!Made) return false;
    if (Exists(Backup) && !MoveToRecycleBin(Backup)) QFile::remove(QString::fromStdString(Backup));
    if (::rename(Temp.c_str(), Backup.c_str()) != 0) return false;
    Temp.clear();
    return true;
  }

private:
  std::string Target, Backup, Temp;
};

}  // namespace

TMavaEdit::TMavaEdit(TTavren& AOwner) : Owner(AOwner), Claims(AOwner) {}

TMavaEdit::~TMavaEdit() = default;

void TMavaEdit::OpenFileDialog() {
  TFileDialogRequest R;
  R.Title = Translate("Open");
  R.InitialFolder = Owner.Preferences->OpenDirectory();
  R.Filter = Translate("Orlavo files (*.ovm;*.bak)") + "|*.ovm; *.bak";
  const TFileDialogResult Result = FileDialogService().OpenFile(R);
  if (Result.Accepted && CheckSaveChanges()) LoadFile(Result.FileName, true, true);
}

bool TMavaEdit::CheckSaveChanges() {
  if (!Owner.GetFileChanged()) return true;
  const TModalResult r = MessageDlg(
      Translate("The current model has been changed!") + "\n" + Translate("Do you want to save it first?"),
      mtConfirmation, mbYesNoCancel);
  if (r == mrYes) {
    SaveFileAs();
    return !Owner.GetFileChanged();
  }
  return r == mrNo;
}

bool TMavaEdit::LoadFile(const std::string& FileName, bool ClaimBeforeReading, bool RestoreWorkspace) {
  return OpenModelFile(FileName, ClaimBeforeReading, RestoreWorkspace, false);
}

bool TMavaEdit::LoadDetached(const std::string& FileName) {
  TTavren& M = Owner;
  TMavaFileBuffer Buffer;
  TMavaFileBufferPreviewData Preview;
  const bool Read = Buffer.LoadFromFileWithProgress(FileName, Preview, [](void*, std::int64_t, std::int64_t) {});
  bool Ok = false;
  if (!Read) {
    if (!Buffer.FileError.empty())
      MessageDlg(FillIn(Translate("Unable to open file %s"), {FileName}) + "\n" + Buffer.FileError, mtError, mbOK);
  } else {
    Ok = M.LoadBinary(Buffer);
    if (Ok && M.LoadingComputerFlag) {
      MessageDlg(FillIn(Translate("%s is not a valid %s file, it can not be opened!"), {FileName, "Orlavo"}), mtError, mbOK);
      Ok = false;
    }
  }
  if (!Ok) M.Clear();
  M.SetFilename("");
  M.FileNameValid = false;
  M.ClearUndo();
  M.SetFileChanged(false);
  return Ok;
}

bool TMavaEdit::RecoverFile(const std::string& FileName) { return OpenModelFile(FileName, false, true, true); }

bool TMavaEdit::OpenModelFile(const std::string& FileName, bool ClaimBeforeReading, bool RestoreWorkspace,
                              bool Recovery) {
  TTavren& M = Owner;
  bool OpenReadOnly = false;
  std::string Claimant;
  bool Active = false;
  if (!Recovery && CheckClaim(FileName, Claimant, Active, false)) {
    M.CloseSplash();
    const std::string Text = FillIn(Translate("File %s is claimed for editing by %s."), {QuotedFileName(FileName), Claimant}) +
                             "\n" + Translate("Select how to open the model:");
    if (Active) {
      if (ChoiceDlg(Text, mtConfirmation, {Translate("Open read only"), Translate("Cancel")}) != 0) return false;
      OpenReadOnly = true;
    } else {
      const int r = ChoiceDlg(Text, mtWarning, {Translate("Open read only"), Translate("Claim file"), Translate("Cancel")});
      if (r == 0)
        OpenReadOnly = true;
      else if (r == 1)
        CheckClaim(FileName, Claimant, Active, true);
      else
        return false;
    }
  }
  TMavaFileBuffer Buffer;
  TMavaFileBufferPreviewData Preview;
  // The bytes first: a file that cannot be read at all leaves the open model
  // as it is. The progress reaches the window through the model; the window
  // pumps its messages without user input, so no command runs meanwhile.
  const bool Read = Buffer.LoadFromFileWithProgress(FileName, Preview, [&](void*, std::int64_t Position, std::int64_t Size) {
    if (Size > 0) M.SetProgress(static_cast<std::int32_t>(Position * 100 / Size), Translate("Reading file"));
  });
  M.ResetProgress();
  if (!Read) {
    // Damaged contents were reported by the buffer; a file that could not
    // even be opened is reported here.
    if (!Buffer.FileError.empty())
      MessageDlg(FillIn(Translate("Unable to open file %s"), {FileName}) + "\n" + Buffer.FileError, mtError, mbOK);
    return false;
  }
  // The open model, put back when the file is refused, so that a damaged or
  // foreign file costs the user neither the model nor its undo steps.
  const std::uint16_t PreviousVersion = M.GetFileVersion();
  const bool PreviousKeep = M.KeepFileVersion, PreviousChanged = M.GetFileChanged();
  const std::string PreviousClaim = Claims.HasClaim() ? M.GetFilename() : std::string();
  TMavaUndoObject* Previous = nullptr;
  try {
    Previous = CreateUndoObject(false, std::string());
  } catch (const std::exception&) {
    Previous = nullptr;
  }
  TMavaSubdivisionSurface& S = *M.Surface;
  const bool PointWindowShown = M.ControlPointForm && M.ControlPointForm->IsVisible();
  auto LayerData = std::move(S.OnChangeLayerData);
  auto ActiveLayer = std::move(S.OnChangeActiveLayer);
  S.OnChangeLayerData = nullptr;
  S.OnChangeActiveLayer = nullptr;
  ReleaseClaim();
  M.ReadOnly = false;
  // The model is "being opened" until just before OnAfterOpenFile, or until
  // a throw leaves the read: a flag left set would freeze the title.
  struct TOpening {
    bool& Flag;
    explicit TOpening(bool& AFlag) : Flag(AFlag) { Flag = true; }
    ~TOpening() { Flag = false; }
  };
  std::optional<TOpening> Opening(std::in_place, M.OpeningFile);
  // Never a model that carries the name of a file it could not read: Save
  // would write it over that file.
  auto Refuse = [&] {
    ReleaseClaim();
    if (Previous) {
      Previous->Restore();  // the model, its name and read-only state
      M.SetFileVersion(PreviousVersion);
      M.KeepFileVersion = PreviousKeep;
      M.SetFileChanged(PreviousChanged);
      // The claim was given up for the read: taken meanwhile, the model
      // that comes back is read-only.
      if (!PreviousClaim.empty()) Reclaim(PreviousClaim);
    } else {
      M.Clear();
      M.SetFilename("");
      M.FileNameValid = false;
      M.ReadOnly = false;
    }
  };
  if (M.OnBeforeOpenFile) M.OnBeforeOpenFile(&M);
  bool Ok = false;
  try {
    M.SetFilename(FileName);
    if (OpenReadOnly)
      M.ReadOnly = true;
    else if (ClaimBeforeReading)
      ClaimFile(FileName);
    Ok = M.LoadBinary(Buffer);
    if (Ok && M.LoadingComputerFlag) {
      M.Clear();
      MessageDlg(FillIn(Translate("%s is not a valid %s file, it can not be opened!"), {FileName, "Orlavo"}), mtError, mbOK);
      Ok = false;
    } else if (Ok) {
      S.ClearSelection();
      // The picture in front of the file is the model's preview from now on.
      if (!Preview.Image.isNull()) M.ProjectSettings->PreviewImage = Preview.Image;
      if (RestoreWorkspace && M.GetFileVersion() >= Fv311 && Window && Buffer.Position() < Buffer.Size()) {
        TBusyCursor busy;
        Window->LoadWindowLayout(Buffer);
      }
      // Only a model actually opened moves the open folder, the last
      // project and the recent files: a refused file changes nothing saved,
      // and a crash file is no project of the user's.
      if (Recovery) {
        M.SnapshotFileName.clear();
      } else {
        M.Preferences->SetOpenDirectory(FolderOf(FileName));
        M.Preferences->LastProject = FileName;
        if (RestoreWorkspace) AddToRecentFiles(FileName);
      }
      M.FileNameValid = true;
      M.KeepFileVersion = false;
      if (OpenReadOnly)
        M.ReadOnly = true;
      else if (!Recovery)
        ClaimFile(FileName);
    }
    if (!Ok) Refuse();
  } catch (...) {
    // A throw while reading refuses the file too: the model that was open
    // comes back with its handlers, its snapshot goes, and the exception
    // goes on to be reported.
    try {
      Refuse();
    } catch (...) {
    }
    if (Previous) Previous->Delete();
    S.OnChangeLayerData = std::move(LayerData);
    S.OnChangeActiveLayer = std::move(ActiveLayer);
    throw;
  }
  if (Previous) Previous->Delete();
  if (Ok || !Previous) M.ClearUndo();
  M.Surface->OnChangeLayerData = std::move(LayerData);
  M.Surface->OnChangeActiveLayer = std::move(ActiveLayer);
  // The file set the active point without telling the control-point window.
  M.RefreshControlPointWindow(PointWindowShown);
  Opening.reset();
  if (M.OnAfterOpenFile) M.OnAfterOpenFile(&M);
  if (Ok || !Previous) M.SetFileChanged(false);
  return Ok;
}

bool TMavaEdit::SaveFile() {
  TTavren& M = Owner;
  if (!M.FileNameValid) return SaveFileAs();
  // The claim on the very file about to be written is checked now, not only
  // at the window's last look: taken over meanwhile, the model goes
  // read-only (and says so) and the other instance's file stays.
  if (Claims.HasClaim() && Claims.ClaimName() == ClaimFileName(M.GetFilename()) && !VerifyClaim()) return false;
  if (M.GetFileVersion() < TTavren::CurrentFileVersion && !M.KeepFileVersion) {
    const TModalResult r =
        MessageDlg(FillIn(Translate("The current file version is %s.%sDo you want to save as version %s?"),
                          {VersionToString(M.GetFileVersion(), true), "\n", VersionToString(TTavren::CurrentFileVersion, true)}),
                   mtInformation, mbYesNoCancel);
    if (r != mrYes && r != mrNo) return false;
    if (r == mrYes)
      M.SetFileVersion(TTavren::CurrentFileVersion);
    else
      M.KeepFileVersion = true;
    // Let the box vanish before writing starts (user input stays excluded).
    if (M.OnProcessMessages) {
      M.OnProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      M.OnProcessMessages();
    }
  }
  M.FileNameValid = true;
  return WriteModel(M.GetFilename());
}

bool TMavaEdit::WriteModel(const std::string& FileName) {
  TTavren& M = Owner;
  const bool Changed = M.GetFileChanged(), ReadOnly = M.ReadOnly;
  TMavaFileBuffer Buffer;
  TMavaFileBufferPreviewData Preview;
  try {
    M.SaveBinary(Buffer);
  } catch (const std::exception& E) {
    M.ReadOnly = ReadOnly;
    M.SetFileChanged(true);
    MessageDlg(E.what(), mtError, mbOK);
    return false;
  }
  // Writing the sections marks the model saved; it is saved only once the file is.
  M.ReadOnly = ReadOnly;
  M.SetFileChanged(Changed);
  const std::uint16_t v = M.GetFileVersion();
  if (v >= Fv311 && Window) Window->SaveWindowLayout(Buffer);
  const std::uint8_t Mode = v < Fv519 ? 1 : 3;
  if (v >= Fv604) M.ProjectSettings->FillPreviewHeader(Preview, v);
  if (v < Fv710) Preview.HasHeader = false;
  TPendingBackup Backup(FileName);
  const bool Written = Buffer.SaveToFileCompressed(FileName, Preview, Mode, [&](void*, std::int64_t Position, std::int64_t Size) {
    if (Size > 0) M.SetProgress(static_cast<std::int32_t>(Position * 100 / Size), Translate("Saving file"));
  });
  M.ResetProgress();
  if (!Written) {
    M.SetFileChanged(true);
    MessageDlg(FillIn(Translate("The model could not be saved as %s.%s%s"), {FileName, "\n", Buffer.FileError}), mtError,
               mbOK);
    return false;
  }
  if (!Backup.Commit()) MessageDlg(Translate("Unable to create a backup file!"), mtError, mbOK);
  M.ReadOnly = false;
  M.SetFileChanged(false);
  // The file now holds this state: undoing to any other must show the model modified.
  MarkUndoStepsSaved();
  M.Preferences->LastProject = FileName;
  M.Preferences->SetSaveDirectory(FolderOf(FileName));
  AddToRecentFiles(FileName);
  return true;
}

bool TMavaEdit::SaveFileAs() {
  TTavren& M = Owner;
  TFileDialogRequest R;
  R.Title = Translate("Save as");
  R.InitialFolder = M.FileNameValid ? FolderOf(M.GetFilename()) : M.Preferences->SaveDirectory();
  R.FileName = NameOf(M.GetFilename());
  TMavaFileVersionArray Versions;
  std::int32_t Preselected = 0;
  M.GetSaveVersions(Versions, Preselected);
  for (std::size_t i = 0; i < Versions.size(); ++i) {
    if (i) R.Filter += "|";
    R.Filter += FillIn(Translate("Version %s"), {VersionToString(Versions[i], true)}) + " |*.ovm";
  }
  R.FilterIndex = Preselected + 1;
  R.DefaultSuffix = "ovm";
  R.OverwritePrompt = true;
  const TFileDialogResult Result = FileDialogService().SaveFile(R);
  if (!Result.Accepted || Result.FileName.empty()) return false;
  // The model is always stored with ".ovm": when that changes the chosen
  // name, the dialog has not asked about the file that will be replaced.
  const std::string Chosen = WithExtension(Result.FileName, ".ovm");
  if (Chosen != Result.FileName && Exists(Chosen) &&
      MessageDlg(FillIn(Translate("%s already exists.%sDo you want to replace it?"), {QuotedFileName(Chosen), "\n"}),
                 mtConfirmation, mbYesNo) != mrYes)
    return false;
  std::string Claimant;
  bool Active = false;
  if (CheckClaim(Chosen, Claimant, Active, false)) {
    const std::string Text =
        FillIn(Translate("File %s is claimed for editing by %s."), {QuotedFileName(Chosen), Claimant}) + "\n";
    if (Active) {
      MessageDlg(Text + Translate("You can not overwrite this file."), mtError, mbOK);
      return false;
    }
    if (ChoiceDlg(Text + Translate("The claim seems no longer active."), mtWarning,
                  {Translate("Cancel"), Translate("Claim file")}) != 1)
      return false;
  }
  const std::string OldName = M.FileNameValid ? M.GetFilename() : std::string();
  const std::uint16_t OldVersion = M.GetFileVersion();
  const bool OldKeep = M.KeepFileVersion;
  // The old file stays claimed until the new one is written: released
  // first, another instance could claim it during the save, and a failed
  // save would leave this model under its name, unclaimed and writable.
  M.Preferences->SetSaveDirectory(FolderOf(Chosen));
  const int Index = Result.FilterIndex - 1;
  if (Index >= 0 && Index < (int)Versions.size() && Versions[(std::size_t)Index] != M.GetFileVersion()) {
    const bool Changed = M.GetFileChanged();
    M.SetFileVersion(Versions[(std::size_t)Index]);
    M.SetFileChanged(Changed || true);
    M.KeepFileVersion = true;
  }
  M.SetFilename(Chosen);
  M.FileNameValid = true;
  if (SaveFile()) {
    ClaimFile(M.GetFilename());
    return true;
  }
  // Nothing was written: the model keeps its old name, version and claim.
  M.SetFilename(OldName);
  M.FileNameValid = !OldName.empty();
  M.SetFileVersion(OldVersion);
  M.SetFileChanged(true);
  M.KeepFileVersion = OldKeep;
  return false;
}

void TMavaEdit::Reclaim(const std::string& FileName) {
  ClaimFile(FileName);
  if (Claims.HasClaim()) return;
  std::string Claimant;
  bool Active = false;
  if (!CheckClaim(FileName, Claimant, Active, false)) return;
  // Taken by another instance while the claim was given up: as a lost claim.
  Owner.ReadOnly = true;
  MarkUndoStepsReadOnly();
  MessageDlg(FillIn(Translate("%s has been claimed by %s.%sOrlavo switches to read-only mode until you save this "
                              "model under a different name."),
                    {QuotedFileName(ClaimFileName(FileName)), Claimant, "\n"}),
             mtWarning, mbOK);
  if (Owner.OnFileChanged) Owner.OnFileChanged(&Owner);
}

bool TMavaEdit::ExportImage(IMavaImageViewport& Viewport) {
  std::string Name = Owner.Preferences->ExportDirectory();
  if (!Name.empty() && Name.back() != '/') Name += '/';
  Name += WithExtension(NameOf(Owner.GetFilename()), ".jpg");
  if (!Viewport.SaveAsImage(Name)) return false;
  Owner.Preferences->SetExportDirectory(FolderOf(Name));
  return true;
}

void TMavaEdit::AddToRecentFiles(const std::string& FileName) {
  // Entries are model files without their extension, so that opening a
  // model's backup and saving the model give one entry. Paths are compared
  // as the files they name (Linux names are case-sensitive; links and "..")
  // rather than upper-cased.
  const std::string Entry = WithExtension(FileName, "");
  const std::string Key = Canonical(WithExtension(FileName, ".ovm"));
  const auto Same = [&](const std::string& Item) { return Item == Entry || Canonical(Item + ".ovm") == Key; };
  const bool AtTop = !RecentFiles.empty() && Same(RecentFiles.front());
  for (std::size_t i = AtTop ? 1 : 0; i < RecentFiles.size();)
    if (Same(RecentFiles[i]))
      RecentFiles.erase(RecentFiles.begin() + (std::ptrdiff_t)i);
    else
      ++i;
  if (!AtTop) RecentFiles.insert(RecentFiles.begin(), Entry);
  const std::size_t Max = (std::size_t)std::max<std::int32_t>(Owner.Preferences->MaxRecentFiles, 1);
  if (RecentFiles.size() > Max) RecentFiles.resize(Max);
  if (Owner.OnUpdateRecentFileList) Owner.OnUpdateRecentFileList(&Owner);
}

bool TMavaEdit::CalculationStep() {
  bool Abort = false;
  if (OnCalculationStep) OnCalculationStep(this, Abort);
  if (Owner.OnProcessMessages) Owner.OnProcessMessages();
  return Abort;
}
