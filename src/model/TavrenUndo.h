#pragma once
// Snapshot undo: every undo step is a complete image of the model, written by
// TTavren::SaveBinary in the current file version and kept compressed (zlib,
// method 2) in the model's undo list. Accepting a step drops the redo tail,
// keeps the memory of all snapshots within the preference MaxUndoMemory
// (never fewer than two snapshots) and rewrites the instance's crash-recovery
// file with it. The snapshot is the state before an edit, so a crash loses
// the last edit and the one under way.
#include <cstdint>
#include <memory>
#include <string>

#include <QImage>

#include "foundation/MavaFileBuffer.h"

class TTavren;

class TMavaUndoObject {
public:
  explicit TMavaUndoObject(TTavren& AOwner) : Owner(&AOwner) {}

  TTavren* Owner;
  std::string Description;
  TMavaFileBuffer Buffer;
  bool FileChanged = false;
  bool FileNameValid = false;
  std::string Filename;
  bool ReadOnly = false;
  bool LastState = false;
  // The snapshot's header names the model's file (crash recovery reads it
  // there); the model's own header field, put back on restore, is this.
  std::string StoredSnapshotName;
  // The model's preview picture, which the file keeps in front of the model
  // and so the snapshot's record does not hold.
  QImage Preview;
  // Whether the control-point window was open when the snapshot was taken:
  // a dialog cancelled after deleting the active point (which closed the
  // window) puts the window back with the point.
  bool PointWindowShown = false;

  // Puts the snapshot on the model's undo list (which then owns it): drops
  // a trailing last-state snapshot and every snapshot after the undo
  // position, trims the oldest while the list exceeds MaxUndoMemory, and
  // rewrites the crash-recovery file. A crash file that cannot be written is
  // reported; the snapshot stays listed. Fires OnUpdateUndoData.
  void Accept();
  // Removes the snapshot from the undo list when it is there, fires
  // OnUpdateUndoData and destroys it: the pointer is invalid afterwards.
  void Delete();
  // Loads the snapshot into the model and restores its file state (name,
  // modified flag, read-only state), which saves and a lost claim keep up to
  // date (TMavaEdit::MarkUndoStepsSaved, MarkUndoStepsReadOnly). The
  // control-point window shows the active point again when it is open, or,
  // for a snapshot not on the list (a cancelled dialog's), when it was open
  // as the snapshot was taken.
  void Restore();
  std::int64_t Size() const { return Buffer.Size(); }

  // Whole-buffer compression of method 2 (zlib level 1), in place.
  static void CompressSnapshot(TMavaFileBuffer& Buffer);
};
