#pragma once
// The project-settings dialog: edits a copy of the project settings
// (TMavaProjectSettingsValues) with lengths and densities in the project's
// units; the caller applies the copy after OK.
#include <QDialog>

#include <functional>
#include <vector>

#include "app/MavaProjectSettingsEdit.h"

class TMavaProjectUnits;
class QTabWidget;
class TMavaNumberField;

class TMavaProjectSettingsDialog : public QDialog {
public:
  TMavaProjectSettingsDialog(const TMavaProjectUnits& Units, QWidget* Parent = nullptr);
  // Shows Values on page PageIndex; true (and Values changed) when accepted.
  bool Execute(TMavaProjectSettingsValues& Values, int PageIndex);

  // For tests: fills the controls from Values and reads them back as OK would.
  void Fill(const TMavaProjectSettingsValues& Values);
  bool Read(TMavaProjectSettingsValues& Values);
  QTabWidget* Pages() const { return FTabs; }

private:
  void Build(const TMavaProjectSettingsValues& Values);
  void FitToContents();
  const TMavaProjectUnits& FUnits;
  QTabWidget* FTabs = nullptr;
  TMavaNumberField* FLastField = nullptr;  // the number field made last, while building
  // Moves each control's value into the result; false when a number is bad.
  std::vector<std::function<bool(TMavaProjectSettingsValues&)>> FReaders;
};
