#pragma once
// The panel in which a user enters one calculation range: start, end and
// interval in three numeric inputs, or a list of values in a themed grid
// with add, insert and delete buttons, chosen with a selector. The rules
// (model/MavaInputPanelRules) hold the range and decide every change; this
// widget lays out its children, paints its title and passes input on.
//
// A caller hands the panel its unit conversions first (SetConverters), then
// the range (SetRange), and reads it back when the dialog is accepted
// (GetRange); nothing is written to the caller's range before that.
#include <QFrame>

#include <functional>

#include "model/MavaInputPanelRules.h"

class QComboBox;
class QLabel;
class QToolButton;
class TMavaNumInput;
class TThemedStringGrid;

class TMavaInputPanel : public QFrame {
 public:
  explicit TMavaInputPanel(QWidget* Parent = nullptr);

  const QString& Title() const { return FTitle; }
  // Also gives the list's column its title while that has none.
  void SetTitle(const QString& Title);
  QString ColumnTitle() const { return QString::fromStdString(FRules.ColumnTitle); }
  void SetColumnTitle(const QString& Title);
  int Decimals() const { return FRules.Decimals; }
  void SetDecimals(int N);
  TMavaInputMode InputMode() const { return FRules.InputMode(); }
  // With switching off the mode stays and only the shown values refresh.
  void SetInputMode(TMavaInputMode Mode);
  bool InputModeAllowSwitch() const { return FRules.InputModeAllowSwitch(); }
  void SetInputModeAllowSwitch(bool B);

  void SetConverters(TMavaInputPanelRules::TConverter In, TMavaInputPanelRules::TConverter Out, int Decimals);
  void SetRange(const TMavaInputRange& Range);
  void GetRange(TMavaInputRange& Range) const;

  std::function<void()> OnDataChanged;
  std::function<void()> OnChangeInputMode;
  // Asked before every change by the user; CanChange starts true.
  std::function<void(bool& CanChange)> OnCanChange;

  // The children, for callers that place labels beside them and for tests.
  QComboBox* ModeSelector() const { return FSelector; }
  TMavaNumInput* StartInput() const { return FStart; }
  TMavaNumInput* EndInput() const { return FEnd; }
  TMavaNumInput* StepInput() const { return FStep; }
  TThemedStringGrid* List() const { return FList; }
  QToolButton* AddButton() const { return FAdd; }
  QToolButton* InsertButton() const { return FInsert; }
  QToolButton* DeleteButton() const { return FDelete; }

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  void UpdateVisibility();
  void DoLayout();
  void UpdateDisplay();
  void EnableButtons();
  void DataChanged();
  void ShowModeInSelector();
  void ListButton(int Which);

  TMavaInputPanelRules FRules;
  QString FTitle;
  QComboBox* FSelector = nullptr;
  QToolButton* FAdd = nullptr;
  QToolButton* FInsert = nullptr;
  QToolButton* FDelete = nullptr;
  QLabel* FStartLabel = nullptr;
  QLabel* FEndLabel = nullptr;
  QLabel* FStepLabel = nullptr;
  TMavaNumInput* FStart = nullptr;
  TMavaNumInput* FEnd = nullptr;
  TMavaNumInput* FStep = nullptr;
  TThemedStringGrid* FList = nullptr;
};
