#pragma once
// The units dialog: one row per quantity of the project's units, grouped by
// category, with the unit and its decimals; the unit-system box sets every
// row to the metric or imperial defaults. The dialog edits a copy and puts
// it into the units object only when the user accepts a change.
#include <QDialog>

#include <memory>
#include <vector>

class TMavaProjectUnits;
class TMavaProjectUnitParameter;
class QComboBox;
class QSpinBox;

class TMavaEditUnitsDialog : public QDialog {
public:
  explicit TMavaEditUnitsDialog(QWidget* Parent = nullptr);
  ~TMavaEditUnitsDialog() override;
  // True when the user closed the dialog with OK after a change (Units then
  // holds the new choice).
  bool Execute(TMavaProjectUnits& Units);

  // For tests: builds the rows for Units without showing the dialog, picks
  // a unit system, and takes the result as OK would.
  void Prepare(const TMavaProjectUnits& Units);
  void ChooseUnitSystem(int Code);
  bool TakeResult(TMavaProjectUnits& Units);
  struct TRow {
    TMavaProjectUnitParameter* Parameter;  // of the copy
    QComboBox* Unit;
    QSpinBox* Decimals;
  };
  const std::vector<TRow>& Rows() const { return FRows; }

private:
  void FitToContents();
  void Refresh();
  std::unique_ptr<TMavaProjectUnits> FCopy;
  std::vector<TRow> FRows;
  QComboBox* FSystem = nullptr;
  QWidget* FBody = nullptr;
  bool FUpdating = false;
};
