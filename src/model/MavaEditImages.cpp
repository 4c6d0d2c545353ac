// The command object's background-image commands that work on the model's
// list as a whole. Loading a picture file and pasting one from the
// clipboard join them with the reference images' picture handling.
#include "model/MavaEdit.h"
#include "model/MavaReferenceImage.h"
#include "model/TavrenUndo.h"
#include "model/TavrenUnit.h"
#include "platform/Translate.h"

bool TMavaEdit::EditBackgroundImages(std::int32_t Tag) {
  TTavren& M = Owner;
  if (!M.OnDialogExecute) return false;
  TMavaUndoObject* Undo = CreateUndoObject(false, Translate("Background images"));
  if (!Undo) return false;
  if (M.OnDialogExecute(&M, dtBackgroundImages, Tag)) {
    Undo->Accept();
    if (M.OnUpdateBackgroundImages) M.OnUpdateBackgroundImages(&M);
    M.SetFileChanged(true);
    return true;
  }
  // Whatever the dialog changed goes back.
  Undo->Restore();
  Undo->Delete();
  return false;
}

void TMavaEdit::AddBackgroundImage(std::unique_ptr<TMavaReferenceImage> Image) {
  if (Image) Owner.BackgroundImages.push_back(std::move(Image));
}
