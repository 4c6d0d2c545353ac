#pragma once
// The rules of the critical-point window, without widgets: the model's
// points as rows in list order (kinds in order) with the cells the window
// shows, and the edits it makes. The window edits the model directly; the
// command that opens it (TMavaEdit::EditCriticalPoints) keeps the whole
// session as one undo step and puts the model back when it is cancelled.
#include <cstdint>
#include <string>
#include <vector>

#include "model/MavaCriticalPointTypes.h"

class TTavren;
class TMavaCriticalPoint;

class TMavaCriticalPointEditor {
public:
  // Columns: name, kind, x, y, z (display units and origin), symmetric, enabled.
  enum TColumn { CpName, CpKind, CpX, CpY, CpZ, CpSymmetric, CpEnabled, CpColumnCount };

  explicit TMavaCriticalPointEditor(TTavren& Model) : FModel(Model) {}
  std::int32_t RowCount() const;
  // Nil out of range.
  TMavaCriticalPoint* PointAt(std::int32_t Row) const;
  std::int32_t RowOf(const TMavaCriticalPoint* Point) const;
  // The row's cells as shown (the flags as "Yes" / "No"); empty out of range.
  std::vector<std::string> Cells(std::int32_t Row) const;
  // A new point of the kind; its row.
  std::int32_t AddPoint(TMavaCriticalPointType Type);
  void DeletePoint(std::int32_t Row);
  void SetName(std::int32_t Row, const std::string& Name);
  // The point's row afterwards (its kind's place in the list).
  std::int32_t SetKind(std::int32_t Row, TMavaCriticalPointType Type);
  // A coordinate typed in display units from the project's origin; false
  // (nothing changed) when the text is blank or no number.
  bool SetCoordinate(std::int32_t Row, std::int32_t Axis, const std::string& Text);
  void SetSymmetric(std::int32_t Row, bool Value);
  void SetEnabled(std::int32_t Row, bool Value);
  void Copy(std::int32_t Row);
  // A point from the clipboard as a new row; -1 when the clipboard holds
  // none this program can read.
  std::int32_t Paste();

private:
  TTavren& FModel;
};
