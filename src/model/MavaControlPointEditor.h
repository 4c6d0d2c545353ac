#pragma once
// What the control-point window shows and edits, without the window: the
// active control point's coordinates in the project's reference system,
// typed coordinates applied as an undoable move, and the "Snap to line"
// setting of the project. The point is held with its serial, so a point
// that an edit or an undo took away is never touched again.
#include <cstdint>
#include <string>

class TTavren;
class TMavaSubdivisionControlPoint;

class TMavaControlPointEditor {
public:
  // Decimals of the shown coordinates in metres or feet; a smaller unit
  // shows fewer, so that every unit resolves about the same length.
  static constexpr int Decimals = 4;
  // The decimals shown in the project's length unit now.
  int ShownDecimals() const;
  // The project's length unit ("m", "mm", "ft" ...), shown beside the fields.
  std::string Unit() const;

  explicit TMavaControlPointEditor(TTavren& AModel) : Model(AModel) {}

  void SetControlPoint(TMavaSubdivisionControlPoint* Point);
  // The point shown, while it is still part of the hull; nil otherwise.
  TMavaSubdivisionControlPoint* ControlPoint() const;
  // A point is shown and not locked.
  bool Editable() const;
  // Coordinate Axis (0 longitudinal, 1 transverse, 2 vertical) as shown, in
  // the project's reference system and length unit; empty without a point.
  std::string Text(int Axis) const;
  // Moves the point so that coordinate Axis shows Value (in the project's
  // length unit, typed with "." or ","): an undo snapshot, the move, the model modified and redrawn. False
  // (nothing changed) for text that is no number, a locked point or no
  // point; text showing the current value changes nothing and is true.
  bool Apply(int Axis, const std::string& Value);

  bool SnapToLine() const;
  void SetSnapToLine(bool Value);

  TTavren& Model;

private:
  TMavaSubdivisionControlPoint* Point_ = nullptr;
  std::uint64_t Serial_ = 0;
};
