#include "model/MavaControlPointEditor.h"

#include "foundation/MavaBaseUnitText.h"
#include "model/MavaEdit.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "surface/MavaSubdivisionSurface.h"

void TMavaControlPointEditor::SetControlPoint(TMavaSubdivisionControlPoint* Point) {
  Point_ = Point;
  Serial_ = Point ? Point->Serial : 0;
}

TMavaSubdivisionControlPoint* TMavaControlPointEditor::ControlPoint() const {
  if (!Point_) return nullptr;
  for (TMavaSubdivisionControlPoint* P : Model.Surface->ControlPoints)
    if (P == Point_ && P->Serial == Serial_) return P;
  return nullptr;
}

bool TMavaControlPointEditor::Editable() const {
  const TMavaSubdivisionControlPoint* P = ControlPoint();
  return P && !P->Locked;
}

std::string TMavaControlPointEditor::Text(int Axis) const {
  const TMavaSubdivisionControlPoint* P = ControlPoint();
  if (!P) return {};
  const T3DCoordinate C = Model.ConvertPoint(P->GetCoordinate());
  return FloatToDec(Axis == 0 ? C.X : Axis == 1 ? C.Y : C.Z, Decimals);
}

bool TMavaControlPointEditor::Apply(int Axis, const std::string& Value) {
  TMavaSubdivisionControlPoint* P = ControlPoint();
  if (!P || P->Locked || Axis < 0 || Axis > 2) return false;
  double Shown = 0.0;
  if (Value.find_first_not_of(" \t") == std::string::npos || !TextToFloat(Value, false, Shown)) return false;
  if (Value == Text(Axis)) return true;
  T3DCoordinate C = P->GetCoordinate();
  switch (Axis) {
    case 0: C.X = Model.ConvertXBack(Shown); break;
    case 1: C.Y = Model.ConvertYBack(Shown); break;
    default: C.Z = Model.ConvertZBack(Shown); break;
  }
  Model.Edit->CreateUndoObject(true, "");
  P->SetCoordinate(C);
  Model.SetFileChanged(true);
  Model.RebuildAfterPointMove();
  if (Model.OnUpdateEdgeLength) Model.OnUpdateEdgeLength(&Model);
  Model.Redraw();
  return true;
}

bool TMavaControlPointEditor::SnapToLine() const { return Model.ProjectSettings->SnapToLine(); }

void TMavaControlPointEditor::SetSnapToLine(bool Value) { Model.ProjectSettings->SetSnapToLine(Value); }
