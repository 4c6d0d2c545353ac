#include "model/TavrenUndo.h"

#include <libdeflate.h>

#include <algorithm>
#include <exception>
#include <vector>

#include "model/MavaEdit.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

constexpr double BytesPerMegabyte = 1048576.0;

// Fires the model's OnUpdateUndoData when assigned.
void FireUndoData(TTavren& M) {
  if (M.OnUpdateUndoData && !M.IsDestroying()) M.OnUpdateUndoData(&M);
}

// Sets RefreshPreview without marking the model modified (a direct
// assignment: snapshots change nothing the user sees).
void SetRefreshPreviewQuietly(TTavren& M, bool Value) {
  const bool changed = M.GetFileChanged();
  M.ProjectSettings->SetRefreshPreview(Value);
  if (M.GetFileChanged() != changed) M.SetFileChanged(changed);
}

// OnUpdateUndoData set aside for the life of the object, put back and fired
// at its end (also when writing a snapshot fails).
class TUndoDataPause {
public:
  explicit TUndoDataPause(TTavren& AModel) : M(AModel), Saved(std::move(AModel.OnUpdateUndoData)) {
    M.OnUpdateUndoData = nullptr;
  }
  ~TUndoDataPause() {
    M.OnUpdateUndoData = std::move(Saved);
    FireUndoData(M);
  }

private:
  TTavren& M;
  TTavren::TNotifyEvent Saved;
};

// Deletes the list's snapshots from index From to the end, newest first.
void DropFrom(TTavren& M, std::size_t From) {
  while (M.UndoList.size() > From) M.UndoList.pop_back();
}

}  // namespace

void TMavaUndoObject::CompressSnapshot(TMavaFileBuffer& Buffer) {
  if (Buffer.IsCompressed()) return;
  // One pass over the whole buffer: the same zlib stream (level 1) that
  // TMavaFileBuffer::Compress(2) makes, at a fraction of its time.
  libdeflate_compressor* C = libdeflate_alloc_compressor(1);
  if (!C) {
    Buffer.Compress(2);
    return;
  }
  const std::size_t size = static_cast<std::size_t>(Buffer.Size());
  std::vector<std::uint8_t> Out(libdeflate_zlib_compress_bound(C, size));
  const std::size_t n = libdeflate_zlib_compress(C, Buffer.GetBytes(), size, Out.data(), Out.size());
  libdeflate_free_compressor(C);
  if (n == 0) {
    Buffer.Compress(2);
    return;
  }
  Buffer.Reset();
  Buffer.AddData(Out.data(), static_cast<std::int64_t>(n));
  Buffer.Rewind();
  Buffer.CompressionMode = 2;
}

void TMavaUndoObject::Accept() {
  TTavren& M = *Owner;
  for (const auto& U : M.UndoList)
    if (U.get() == this) return;  // accepted already
  // The model owns the snapshot from here on, whatever happens below.
  std::unique_ptr<TMavaUndoObject> Self(this);
  if (!M.UndoList.empty() && M.UndoList.back()->LastState) M.UndoList.pop_back();
  DropFrom(M, static_cast<std::size_t>(std::clamp<std::int32_t>(M.UndoPosition, 0, (std::int32_t)M.UndoList.size())));
  CompressSnapshot(Buffer);
  M.UndoList.push_back(std::move(Self));
  M.UndoPosition = static_cast<std::int32_t>(M.UndoList.size());
  const double limit = std::max<std::int32_t>(M.Preferences->MaxUndoMemory, 0);
  while (M.UndoList.size() > 2 && M.UndoMemoryUsed() / BytesPerMegabyte > limit) {
    M.UndoList.erase(M.UndoList.begin());
    --M.UndoPosition;
  }
  // Last, so that a failure cannot cost the history: the snapshot stays
  // listed and the user learns that the crash file is out of date.
  if (!M.Preferences->WriteCrashRecoveryFile(Buffer))
    MessageDlg(FillIn(Translate("Unable to write the crash-recovery file %s!"), {M.Preferences->AutoBackupName()}),
               mtError, mbOK);
  FireUndoData(M);
}

void TMavaUndoObject::Delete() {
  TTavren& M = *Owner;
  for (std::size_t i = 0; i < M.UndoList.size(); ++i)
    if (M.UndoList[i].get() == this) {
      std::unique_ptr<TMavaUndoObject> Self = std::move(M.UndoList[i]);
      M.UndoList.erase(M.UndoList.begin() + (std::ptrdiff_t)i);
      if (M.UndoPosition > (std::int32_t)i) --M.UndoPosition;
      FireUndoData(M);
      return;  // Self destroys the snapshot
    }
  FireUndoData(M);
  delete this;
}

void TMavaUndoObject::Restore() {
  TTavren& M = *Owner;
  TMavaSubdivisionSurface& S = *M.Surface;
  // Reading the snapshot builds the net anew and hides the control-point
  // window with the point it showed; it takes the active point again after
  // an undo, a redo and a cancelled dialog alike.
  // A snapshot that is not listed is a dialog's, restored because it was
  // cancelled: the window comes back as it was before the dialog, also when
  // the dialog closed it by deleting the active point.
  const bool Listed = std::any_of(M.UndoList.begin(), M.UndoList.end(), [this](const auto& U) { return U.get() == this; });
  const bool PointWindowShown =
      (M.ControlPointForm && M.ControlPointForm->IsVisible()) || (!Listed && this->PointWindowShown);
  auto Select = std::move(S.OnSelectItem);
  auto LayerData = std::move(S.OnChangeLayerData);
  auto ActiveLayer = std::move(S.OnChangeActiveLayer);
  S.OnSelectItem = nullptr;
  S.OnChangeLayerData = nullptr;
  S.OnChangeActiveLayer = nullptr;
  // The version the model is saved in belongs to its file, not to the state
  // undone: a snapshot holds the current version, and taking that over would
  // let the next save convert an older-version file without asking.
  const std::uint16_t Version = M.GetFileVersion();
  const bool KeepVersion = M.KeepFileVersion;
  Buffer.Rewind();
  M.LoadBinary(Buffer);
  M.ProjectSettings->PreviewImage = Preview;
  M.SetFileVersion(Version);  // the modified flag is set from the snapshot below
  M.KeepFileVersion = KeepVersion;
  M.PickedObject = nullptr;
  M.DragPoint = T3DCoordinate{};
  M.DragVector = T3DCoordinate{};
  M.Dragging = false;
  CompressSnapshot(Buffer);
  M.SnapshotFileName = StoredSnapshotName;
  M.SetFilename(Filename);
  M.FileNameValid = FileNameValid;
  M.ReadOnly = ReadOnly;
  M.SetFileChanged(FileChanged);
  M.Surface->OnSelectItem = std::move(Select);
  M.Surface->OnChangeLayerData = std::move(LayerData);
  if (M.Surface->OnChangeLayerData) M.Surface->OnChangeLayerData(&M);
  M.Surface->OnChangeActiveLayer = std::move(ActiveLayer);
  if (M.Surface->OnChangeActiveLayer) M.Surface->OnChangeActiveLayer(&M, M.Surface->ActiveLayer);
  if (M.OnUpdateGeometryInfo) M.OnUpdateGeometryInfo(&M);
  if (M.OnUpdateEdgeLength) M.OnUpdateEdgeLength(&M);
  if (M.OnUpdateBackgroundImages) M.OnUpdateBackgroundImages(&M);
  M.RefreshControlPointWindow(PointWindowShown);
  M.Redraw();
  if (M.Edit) M.Edit->VerifyClaim();
}

// --------------------------------------------------------------------------

std::int64_t TTavren::UndoMemoryUsed() const {
  std::int64_t Sum = 0;
  for (const auto& U : UndoList) Sum += U->Size();
  return Sum;
}

TMavaUndoObject* TTavren::UndoObject(std::int32_t Index) const {
  return Index >= 0 && Index < (std::int32_t)UndoList.size() ? UndoList[(std::size_t)Index].get() : nullptr;
}

void TTavren::ClearUndo() {
  UndoList.clear();
  UndoPosition = 0;
  if (!Destroying && OnUpdateUndoData) OnUpdateUndoData(this);
}

// --------------------------------------------------------------------------

bool TMavaEdit::ExecuteWithUndo(const std::string& Description, const std::function<bool()>& Execute) {
  TTavren& M = Owner;
  TMavaUndoObject* Undo = CreateUndoObject(false, Description);
  bool Accepted = false;
  try {
    Accepted = Execute();
  } catch (...) {
    if (Undo) Undo->Restore(), Undo->Delete();
    throw;
  }
  if (Accepted) {
    if (!Undo || AcceptUnlessUnchanged(Undo)) M.SetFileChanged(true);
    M.Redraw();
  } else if (Undo) {
    Undo->Restore();
    Undo->Delete();
  }
  return Accepted;
}

bool TMavaEdit::AcceptUnlessUnchanged(TMavaUndoObject* Undo) {
  if (!Undo) return false;
  // A snapshot of the model as it is now, made as Undo was: equal bytes
  // mean the dialog changed nothing.
  bool Same = false;
  try {
    TMavaUndoObject* Now = CreateUndoObject(false, std::string());
    Same = Now->Buffer.Size() == Undo->Buffer.Size() &&
           std::equal(Now->Buffer.GetBytes(), Now->Buffer.GetBytes() + Now->Buffer.Size(), Undo->Buffer.GetBytes());
    Now->Delete();
  } catch (const std::exception&) {
    Same = false;
  }
  if (!Same) {
    Undo->Accept();
    return true;
  }
  Owner.SetFileChanged(Undo->FileChanged);
  Undo->Delete();
  return false;
}

TMavaUndoObject* TMavaEdit::CreateUndoObject(bool Accept, const std::string& Description) {
  TTavren& M = Owner;
  TUndoDataPause pause(M);
  auto U = std::make_unique<TMavaUndoObject>(M);
  U->Description = Description;
  const std::uint16_t version = M.GetFileVersion();
  const bool preview = M.ProjectSettings->RefreshPreview();
  const TMavaFileInformationRecord information = M.FileInformation;
  const bool readOnly = M.ReadOnly;
  // The redo tail stays until a snapshot is really accepted: a snapshot
  // that a cancelled dialog discards must not cost the user his redo steps.
  U->FileChanged = M.GetFileChanged();
  U->Filename = M.GetFilename();
  U->FileNameValid = M.FileNameValid;
  U->ReadOnly = readOnly;
  U->StoredSnapshotName = M.SnapshotFileName;
  U->Preview = M.ProjectSettings->PreviewImage;
  U->PointWindowShown = M.ControlPointForm && M.ControlPointForm->IsVisible();
  struct TPutBack {
    TTavren& M;
    std::uint16_t Version;
    bool Preview, Changed, ReadOnly;
    TMavaFileInformationRecord Information;
    std::string SnapshotName;
    ~TPutBack() {
      SetRefreshPreviewQuietly(M, Preview);
      M.SetFileVersion(Version);
      M.SnapshotFileName = std::move(SnapshotName);
      M.FileInformation = Information;
      M.ReadOnly = ReadOnly;
      M.SetFileChanged(Changed);
    }
  } putBack{M, version, preview, U->FileChanged, readOnly, information, U->StoredSnapshotName};
  SetRefreshPreviewQuietly(M, false);
  M.SetFileVersion(TTavren::CurrentFileVersion);
  M.SetFileChanged(false);
  M.SnapshotFileName = U->Filename;
  M.SaveBinary(U->Buffer);  // may throw: putBack restores the model
  TMavaUndoObject* Result = U.release();
  if (Accept)
    Result->Accept();
  else
    TMavaUndoObject::CompressSnapshot(Result->Buffer);
  return Result;
}

TMavaUndoObject* TMavaEdit::CreateLastStateUndo() {
  TTavren& M = Owner;
  TUndoDataPause pause(M);
  auto U = std::make_unique<TMavaUndoObject>(M);
  U->Description = Translate("Last state");
  const std::uint16_t version = M.GetFileVersion();
  const bool preview = M.ProjectSettings->RefreshPreview();
  const bool readOnly = M.ReadOnly;
  const bool changed = M.GetFileChanged();
  U->FileChanged = changed;
  U->Filename = M.GetFilename();
  U->FileNameValid = M.FileNameValid;
  U->ReadOnly = readOnly;
  U->LastState = true;
  U->StoredSnapshotName = M.SnapshotFileName;
  U->Preview = M.ProjectSettings->PreviewImage;
  struct TPutBack {
    TTavren& M;
    std::uint16_t Version;
    bool Preview, Changed, ReadOnly;
    std::string SnapshotName;
    ~TPutBack() {
      SetRefreshPreviewQuietly(M, Preview);
      M.SetFileVersion(Version);
      M.SnapshotFileName = std::move(SnapshotName);
      M.ReadOnly = ReadOnly;
      M.SetFileChanged(Changed);
    }
  } putBack{M, version, preview, changed, readOnly, U->StoredSnapshotName};
  SetRefreshPreviewQuietly(M, false);
  M.SetFileVersion(TTavren::CurrentFileVersion);
  M.SnapshotFileName = U->Filename;
  M.SaveBinary(U->Buffer);
  TMavaUndoObject* Result = U.release();
  Result->Accept();
  return Result;
}

void TMavaEdit::Undo() {
  TTavren& M = Owner;
  if (M.UndoList.empty()) return;
  const bool preview = M.ProjectSettings->RefreshPreview();
  SetRefreshPreviewQuietly(M, false);
  if (M.UndoPosition == (std::int32_t)M.UndoList.size() && !M.UndoList.back()->LastState) CreateLastStateUndo();
  if (M.UndoPosition > 0) --M.UndoPosition;
  if (TMavaUndoObject* U = M.UndoObject(M.UndoPosition - 1); U && M.UndoPosition >= 1) {
    U->Restore();
  }
  SetRefreshPreviewQuietly(M, preview);
}

void TMavaEdit::Redo() {
  TTavren& M = Owner;
  if (M.UndoList.empty()) return;
  const bool preview = M.ProjectSettings->RefreshPreview();
  if ((std::int32_t)M.UndoList.size() > M.UndoPosition) ++M.UndoPosition;
  if (TMavaUndoObject* U = M.UndoObject(M.UndoPosition - 1)) {
    U->Restore();
  }
  SetRefreshPreviewQuietly(M, preview);
}

void TMavaEdit::ClearUndo() { Owner.ClearUndo(); }

bool TMavaEdit::VerifyClaim() {
  if (Claims.VerifyClaim()) return true;
  MarkUndoStepsReadOnly();
  return false;
}

void TMavaEdit::MarkUndoStepsReadOnly() {
  for (const auto& U : Owner.UndoList) U->ReadOnly = true;
}

void TMavaEdit::MarkUndoStepsSaved() {
  TTavren& M = Owner;
  for (const auto& U : M.UndoList) {
    U->FileChanged = true;
    U->Filename = M.GetFilename();
    U->FileNameValid = M.FileNameValid;
    U->ReadOnly = M.ReadOnly;
  }
  // The step that is the model's state now: the one undo or redo restored
  // last (the first when undo went past it), or none after a new edit.
  const std::int32_t Count = static_cast<std::int32_t>(M.UndoList.size());
  if (Count == 0) return;
  if (M.UndoPosition < Count || M.UndoList.back()->LastState)
    M.UndoList[(std::size_t)std::clamp<std::int32_t>(M.UndoPosition - 1, 0, Count - 1)]->FileChanged = false;
}
