// The command object's project-settings commands: the dialog as one undo
// step, and the question for missing main particulars.
#include <cstdint>
#include <string>

#include "model/MavaEdit.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUndo.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"

bool TMavaEdit::EditProjectSettings(std::int32_t PageIndex) {
  TTavren& Model = Owner;
  if (!Model.OnDialogExecute) return false;
  TMavaUndoObject* Undo = CreateUndoObject(false, "");
  const std::uint8_t System = Model.ProjectSettings->UnitSystem;
  bool Accepted = false;
  try {
    Accepted = Model.OnDialogExecute(&Model, dtProjectSettings, PageIndex);
  } catch (...) {
    if (Undo) Undo->Restore(), Undo->Delete();
    throw;
  }
  if (Accepted) {
    if (Model.ProjectSettings->UnitSystem != System)
      Model.ProjectUnits->ApplyProjectSystem(Model.ProjectSettings->UnitSystem);
    if (Undo) Undo->Accept();
    Model.SetFileChanged(true);
    Model.Redraw();
  } else if (Undo) {
    Undo->Restore();
    Undo->Delete();
  }
  return Accepted;
}

bool TMavaEdit::CheckMainParticulars() {
  if (Owner.ProjectSettings->MainParticularsSet) return true;
  const std::string Text = Translate("The main particulars have not been specified") + ".\n" +
                           Translate("Do you want to enter the values now") + "?";
  if (MessageDlg(Text, mtConfirmation, mbYesNo) == mrYes) EditProjectSettings(0);
  return Owner.ProjectSettings->MainParticularsSet;
}
