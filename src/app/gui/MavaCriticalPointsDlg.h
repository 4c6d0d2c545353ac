#pragma once
// The critical-point window: the model's points in a table (name, kind,
// position, symmetric, enabled) with buttons to add, delete, copy and paste
// points. It edits the model directly through TMavaCriticalPointEditor; the
// command that opens it keeps the session as one undo step and puts the
// model back when the window is cancelled.
#include <QDialog>

#include <memory>

class TTavren;
class TMavaCriticalPointEditor;
class QTableWidget;
class QComboBox;

class TMavaCriticalPointsDialog : public QDialog {
public:
  TMavaCriticalPointsDialog(TTavren& Model, QWidget* Parent = nullptr);
  ~TMavaCriticalPointsDialog() override;
  TMavaCriticalPointEditor& Editor() { return *FEditor; }
  QTableWidget* Table() const { return FTable; }
  // Fills the table from the model, selecting Row.
  void Refresh(int Row = -1);

private:
  void CellEdited(int Row, int Column);
  std::unique_ptr<TMavaCriticalPointEditor> FEditor;
  QTableWidget* FTable = nullptr;
  QComboBox* FNewKind = nullptr;
  bool FFilling = false;
};
