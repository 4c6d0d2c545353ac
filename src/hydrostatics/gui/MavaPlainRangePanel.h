#pragma once
// A plain panel that edits one input range (TMavaInputRange) in display
// units: a title, a switch between a start-end-step range and a list of
// values, the three range fields and the list (one value a line). It stands
// where the themed range-or-list input panel will go and offers the calls
// the hydrostatics window makes of it.
#include <QFrame>
#include <functional>
#include <string>

#include "hydrostatics/MavaHydrostaticsFormRules.h"
#include "model/MavaInputRanges.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

class TMavaPlainRangePanel : public QFrame {
public:
  explicit TMavaPlainRangePanel(QWidget* Parent = nullptr);

  void SetTitle(const std::string& Title);
  // The conversions from stored values to display values and back, and the
  // decimals shown. Steps are differences: they convert without the offset
  // a coordinate conversion may carry.
  void SetConverters(std::function<double(double)> FromDisplay, std::function<double(double)> ToDisplay,
                     int Decimals);
  void SetRange(const TMavaInputRange& Range);
  // The range in stored units, untouched fields with their exact values; a
  // field that is empty or no number gives a list without values (the range
  // then gives nothing to calculate).
  TMavaInputRange GetRange() const;
  // False, with the text refused, while a field or list line is no number.
  bool Readable(std::string& Refused) const;
  bool UseRange() const;
  void SetUseRange(bool Value);

  std::function<void()> OnChangeInputMode;
  std::function<void()> OnDataChanged;

  QLineEdit* StartEdit() const { return FStart; }
  QLineEdit* EndEdit() const { return FEnd; }
  QLineEdit* StepEdit() const { return FStep; }
  QPlainTextEdit* ListEdit() const { return FList; }

private:
  TMavaPlainRangeTexts Typed() const;
  bool Read(TMavaInputRange& Range, std::string& Refused) const;
  void ModeChanged();

  QLabel* FTitle = nullptr;
  QRadioButton* FRangeMode = nullptr;
  QRadioButton* FListMode = nullptr;
  QLineEdit* FStart = nullptr;
  QLineEdit* FEnd = nullptr;
  QLineEdit* FStep = nullptr;
  QLabel* FColumnTitle = nullptr;
  QPlainTextEdit* FList = nullptr;
  QWidget* FRangeBox = nullptr;
  std::function<double(double)> FFromDisplay = [](double V) { return V; };
  std::function<double(double)> FToDisplay = [](double V) { return V; };
  int FDecimals = 3;
  TMavaInputRange FRange;
  TMavaPlainRangeTexts FShown;  // the texts SetRange showed for FRange
  bool FFilling = false;
};
