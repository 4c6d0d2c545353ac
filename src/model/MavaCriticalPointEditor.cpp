/*
 * Backs a table of critical points in which a row number is the point's global index in the
 * model's list. Each operation looks its point up again by row, and a row without a point makes
 * the operation do nothing or report failure. Rows are grouped by kind, so adding, pasting or
 * changing a kind can shift them; those operations return the point's new row. Edits that take
 * effect mark the file as changed, here or in the point's own setter.
 */
#include "model/MavaCriticalPointEditor.h"

#include "foundation/MavaBaseUnitText.h"
#include "model/MavaCriticalPoint.h"
#include "model/MavaEdit.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUndo.h"
#include "model/TavrenUnit.h"
#include "platform/Translate.h"

std::int32_t TMavaCriticalPointEditor::RowCount() const { return FModel.CriticalPoints->Count(); }

TMavaCriticalPoint* TMavaCriticalPointEditor::PointAt(std::int32_t Row) const {
  return FModel.CriticalPoints->Point(Row);
}

std::int32_t TMavaCriticalPointEditor::RowOf(const TMavaCriticalPoint* Point) const {
  // Compares addresses only and never reads through Point, so a pointer that is not in the list
  // simply gives -1.
  for (std::int32_t i = 0; i < RowCount(); ++i)
    if (PointAt(i) == Point) return i;
  return -1;
}

std::vector<std::string> TMavaCriticalPointEditor::Cells(std::int32_t Row) const {
  TMavaCriticalPoint* P = PointAt(Row);
  if (!P) return {};
  const TMavaProjectUnits& U = *FModel.ProjectUnits;
  auto Flag = [](bool B) { return Translate(B ? "Yes" : "No"); };
  return {P->Name,
          CriticalPointTypeName(P->PointType()),
          U.FormatX(P->Location.X),
          U.FormatY(P->Location.Y),
          U.FormatZ(P->Location.Z),
          Flag(P->Symmetric),
          Flag(P->Enabled)};
}

std::int32_t TMavaCriticalPointEditor::AddPoint(TMavaCriticalPointType Type) {
  TMavaCriticalPoint* P = FModel.CriticalPoints->Add(Type);
  FModel.SetFileChanged(true);
  // The new point ends its kind's group, not the table: with 2 markers and 5 deck lines a new
  // marker gets row 2 and the deck lines move down.
  return RowOf(P);
}

void TMavaCriticalPointEditor::DeletePoint(std::int32_t Row) {
  if (TMavaCriticalPoint* P = PointAt(Row)) {
    // The point is destroyed here, and the rows after it move up by one.
    P->Delete();
    FModel.SetFileChanged(true);
  }
}

void TMavaCriticalPointEditor::SetName(std::int32_t Row, const std::string& Name) {
  TMavaCriticalPoint* P = PointAt(Row);
  if (!P || P->Name == Name) return;
  P->Name = Name;
  FModel.SetFileChanged(true);
}

std::int32_t TMavaCriticalPointEditor::SetKind(std::int32_t Row, TMavaCriticalPointType Type) {
  TMavaCriticalPoint* P = PointAt(Row);
  if (!P) return -1;
  if (P->PointType() != Type) {
    P->SetPointType(Type);
    // SetPointType moves the point but invalidates nothing, so damage stability is flagged here
    // for any change of kind.
    FModel.ProbDamageStability->Modified = true;
    FModel.SetFileChanged(true);
  }
  return RowOf(P);
}

bool TMavaCriticalPointEditor::SetCoordinate(std::int32_t Row, std::int32_t Axis, const std::string& Text) {
  TMavaCriticalPoint* P = PointAt(Row);
  double Shown = 0.0;
  // A cleared cell is no coordinate (the number routine would read it as 0
  // and move the point to the origin), as in the control-point window.
  if (!P || Axis < 0 || Axis > 2 || Text.find_first_not_of(" \t") == std::string::npos ||
      !TextToFloat(Text, false, Shown))
    return false;
  // The text is in display units, so it is first converted to a model length and then, per axis,
  // back from the shown coordinate system. The other two coordinates keep their values.
  const double Value = FModel.ProjectUnits->Dimensions()->FromDisplay(Shown);
  T3DCoordinate At = P->Location;
  if (Axis == 0) At.X = FModel.ConvertXBack(Value);
  if (Axis == 1) At.Y = FModel.ConvertYBack(Value);
  if (Axis == 2) At.Z = FModel.ConvertZBack(Value);
  P->SetLocation(At);
  return true;
}

void TMavaCriticalPointEditor::SetSymmetric(std::int32_t Row, bool Value) {
  TMavaCriticalPoint* P = PointAt(Row);
  if (!P || P->Symmetric == Value) return;
  P->Symmetric = Value;
  FModel.SetFileChanged(true);
}

void TMavaCriticalPointEditor::SetEnabled(std::int32_t Row, bool Value) {
  TMavaCriticalPoint* P = PointAt(Row);
  if (!P || P->Enabled == Value) return;
  P->Enabled = Value;
  FModel.SetFileChanged(true);
}

void TMavaCriticalPointEditor::Copy(std::int32_t Row) {
  if (TMavaCriticalPoint* P = PointAt(Row)) P->CopyToClipboard();
}

std::int32_t TMavaCriticalPointEditor::Paste() {
  // Pasted into a detached point first: a block that is refused adds nothing.
  std::unique_ptr<TMavaCriticalPoint> Probe = TTavrenBase::Create<TMavaCriticalPoint>(&FModel);
  const bool Changed = FModel.GetFileChanged();
  // PasteFromClipboard returns nothing, so the file-changed flag is borrowed to tell success:
  // lowered here, it is raised again only by a complete paste.
  FModel.SetFileChanged(false);
  Probe->PasteFromClipboard();
  const bool Pasted = FModel.GetFileChanged();
  // Restores the earlier state after a refused block: a file that was already changed stays
  // changed, an unchanged one stays unchanged.
  FModel.SetFileChanged(Changed || Pasted);
  if (!Pasted) return -1;
  // Created with the pasted kind, so Assign has no need to move it to another list.
  TMavaCriticalPoint* P = FModel.CriticalPoints->Add(Probe->PointType());
  P->Assign(*Probe);
  FModel.SetFileChanged(true);
  return RowOf(P);
}

bool TMavaEdit::EditCriticalPoints() {
  TTavren& M = Owner;
  // Without a dialog handler nothing is run and no undo step is begun.
  if (!M.OnDialogExecute) return false;
  return ExecuteWithUndo(Translate("Critical points"), [&] { return M.OnDialogExecute(&M, dtCriticalPoints, 0); });
}
