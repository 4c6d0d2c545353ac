#pragma once
// The preferences dialog: shows a copy of the user's preferences
// (TMavaPreferencesDialogData) on tabs and gives it back when accepted.
#include <QDialog>

#include <functional>
#include <vector>

#include "model/MavaPreferences.h"

class QTabWidget;

class TMavaPreferencesDialog : public QDialog {
public:
  explicit TMavaPreferencesDialog(QWidget* Parent = nullptr);
  // True when accepted (Data then holds the values).
  bool Execute(TMavaPreferencesDialogData& Data);

  // For tests: builds the controls from Data / reads them as OK would.
  void Fill(const TMavaPreferencesDialogData& Data);
  void Read(TMavaPreferencesDialogData& Data) const;
  QTabWidget* Pages() const { return FTabs; }

private:
  QTabWidget* FTabs = nullptr;
  std::vector<std::function<void(TMavaPreferencesDialogData&)>> FReaders;
};
