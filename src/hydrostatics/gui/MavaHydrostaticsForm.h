#pragma once
// TMavaHydrostaticsForm: the modal window in which the user sets the drafts
// and trims of the hydrostatics table, runs it and reads the report. It
// edits a copy of the project's hydrostatics input and hands it back when
// accepted. A tool bar stands where the ribbon will be. While a calculation
// runs the window can be aborted but not closed, and Calculate cannot start
// a second run.
#include <QDialog>
#include <functional>
#include <map>
#include <string>

#include "hydrostatics/MavaHydrostaticsFormRules.h"
#include "model/MavaInputRanges.h"

class QAction;
class QComboBox;
class QFrame;
class QToolBar;
class TMavaPlainRangePanel;
class TTavren;

class TMavaHydrostaticsForm : public QDialog {
public:
  explicit TMavaHydrostaticsForm(QWidget* Parent = nullptr);

  // Shows the window modally on a copy of Input; True (Input replaced by
  // the edited record) when accepted. SettingsOnly hides Calculate.
  bool Execute(TTavren& Model, TMavaHydrostaticsInputData& Input, bool SettingsOnly, const std::string& Caption);
  // The steps of Execute before the window shows (for tests that show it).
  void Setup(TTavren& Model, const TMavaHydrostaticsInputData& Input, bool SettingsOnly, const std::string& Caption);

  // The form-layout store of the application.
  std::function<void(QWidget*)> OnRestoreLayout;
  std::function<void(QWidget*)> OnStoreLayout;

  TMavaHydrostaticsInputData ReadInput() const;
  void UpdateCalculateEnabled();
  void CalculateExecute();
  void AbortCalculationExecute();
  void CancelEditExecute();
  void PanelResize();
  bool Calculating() const { return FCalculating; }

  QAction* Action(const std::string& Name) const;
  TMavaPlainRangePanel* DraftInput() const { return FDraftInput; }
  TMavaPlainRangePanel* TrimInput() const { return FTrimInput; }
  QComboBox* CurveType() const { return FCurveType; }
  QComboBox* HopperCombo() const { return FHopperCombo; }
  QFrame* Panel() const { return FPanel; }

  void done(int Result) override;
  void reject() override;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

private:
  void CreateActions();

  TTavren* FModel = nullptr;
  bool FStopRequested = false;
  bool FCalculating = false;
  TMavaHydrostaticsInputData FSavedInput;
  std::map<std::string, QAction*> FActions;
  QToolBar* FRibbon = nullptr;
  QAction* FCalculatePane = nullptr;  // the Calculate group's separator
  QComboBox* FHopperCombo = nullptr;
  QComboBox* FCurveType = nullptr;
  QAction* FHopperItem = nullptr;
  QFrame* FPanel = nullptr;
  TMavaPlainRangePanel* FDraftInput = nullptr;
  TMavaPlainRangePanel* FTrimInput = nullptr;
};
