// The command object's project-settings commands (the dialog as one undo
// step, the question for missing main particulars) and the extents handlers
// of the hidden viewports that draw pictures for reports.
#include <cstdint>
#include <string>

#include "model/MavaDisplaySettings.h"
#include "model/MavaEdit.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUndo.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "surface/MavaSubdivisionSurface.h"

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
    // OK on settings left as they were leaves no step and no mark.
    if (!Undo || AcceptUnlessUnchanged(Undo)) Model.SetFileChanged(true);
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

void TMavaEdit::RequestModelExtents(T3DCoordinate& Min, T3DCoordinate& Max) { Owner.Extents(Min, Max, VPerspective); }

void TMavaEdit::RequestHullExtents(T3DCoordinate& Min, T3DCoordinate& Max) {
  TMavaSubdivisionSurface& S = *Owner.Surface;
  Owner.SetupSurface(S);
  // The hull as a report shows it: both sides, no control net or curves.
  // The surface's own display settings come back afterwards; the next
  // drawing sets them from the model again anyway.
  const bool BothSides = S.ShowBothSides, Net = S.ShowControlNet, Curves = S.ShowControlCurves;
  S.ShowBothSides = true;
  S.SetShowControlNet(false);
  S.ShowControlCurves = false;
  S.Extents(Min, Max);
  S.ShowBothSides = BothSides;
  S.SetShowControlNet(Net);
  S.ShowControlCurves = Curves;
}

void TMavaEdit::RequestHullAndTankExtents(T3DCoordinate& Min, T3DCoordinate& Max) {
  RequestHullExtents(Min, Max);
  Owner.TankList->CollectedTanksExtents(false, Min, Max);
}
