/*
 * Keeps hold of one control point of the hull and turns its coordinates into display text and
 * typed text back into a move. Every read or edit first looks the point up again in the surface's
 * list, so the stored pointer is only compared, never followed. A typed value passes through
 * parsing, unit conversion and a finite check before the model is touched.
 */
#include "model/MavaControlPointEditor.h"

#include <algorithm>
#include <cmath>

#include "foundation/MavaBaseUnitText.h"
#include "model/MavaEdit.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "surface/MavaSubdivisionSurface.h"

void TMavaControlPointEditor::SetControlPoint(TMavaSubdivisionControlPoint* Point) {
  Point_ = Point;
  Serial_ = Point ? Point->Serial : 0;
}

TMavaSubdivisionControlPoint* TMavaControlPointEditor::ControlPoint() const {
  if (!Point_) return nullptr;
  // The address is compared before the serial is read, so a deleted point is not dereferenced. The
  // serial tells apart a new point allocated at the same address.
  for (TMavaSubdivisionControlPoint* P : Model.Surface->ControlPoints)
    if (P == Point_ && P->Serial == Serial_) return P;
  return nullptr;
}

bool TMavaControlPointEditor::Editable() const {
  const TMavaSubdivisionControlPoint* P = ControlPoint();
  return P && !P->Locked;
}

int TMavaControlPointEditor::ShownDecimals() const {
  const double PerStoredUnit = Model.ProjectUnits->Dimensions()->DisplayFactor();
  if (!(PerStoredUnit > 0) || !std::isfinite(PerStoredUnit)) return Decimals;
  // With 1000 display units per stored unit, 4 - 3 leaves 1 decimal; with a factor of 1 all 4
  // stay. The small addend keeps a logarithm just below a whole number from being floored one too
  // low.
  return std::clamp(Decimals - (int)std::floor(std::log10(PerStoredUnit) + 1e-9), 0, 8);
}

std::string TMavaControlPointEditor::Unit() const { return Model.ProjectUnits->Dimensions()->GetUnitSymbol(); }

std::string TMavaControlPointEditor::Text(int Axis) const {
  const TMavaSubdivisionControlPoint* P = ControlPoint();
  if (!P) return {};
  const T3DCoordinate C = Model.ProjectUnits->PointToDisplay(P->GetCoordinate());
  return FloatToDec(Axis == 0 ? C.X : Axis == 1 ? C.Y : C.Z, ShownDecimals());
}

bool TMavaControlPointEditor::Apply(int Axis, const std::string& Value) {
  TMavaSubdivisionControlPoint* P = ControlPoint();
  if (!P || P->Locked || Axis < 0 || Axis > 2) return false;
  double Shown = 0.0;
  if (Value.find_first_not_of(" \t") == std::string::npos || !TextToFloat(Value, false, Shown)) return false;
  // The shown text is rounded, so applying it unchanged would shift the point to the rounded
  // value.
  if (Value == Text(Axis)) return true;
  const TMavaProjectUnits& U = *Model.ProjectUnits;
  T3DCoordinate C = P->GetCoordinate();
  switch (Axis) {
    case 0: C.X = U.DisplayToX(Shown); break;
    case 1: C.Y = U.DisplayToY(Shown); break;
    default: C.Z = U.DisplayToZ(Shown); break;
  }
  if (!std::isfinite(C.X) || !std::isfinite(C.Y) || !std::isfinite(C.Z)) return false;
  // Must precede the move, so that the snapshot holds the old position.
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
