// The model snapshots the crash-recovery tests use, written by the model
// document itself, so that the header reader is checked against the real
// model file and not against a copy of its layout. (A unit of its own: the
// model still uses its stand-in preferences type.)
#include "foundation/MavaFileBuffer.h"
#include "model/TavrenUnit.h"

bool MakeModelSnapshot(TMavaFileBuffer& B, const std::string& SnapshotName) {
  auto M = TTavren::Create();
  M->SnapshotFileName = SnapshotName;
  M->SaveBinary(B);
  return B.Compress(1);
}
