#pragma once
// Small helpers of the shell's windows: translated texts that re-translate
// themselves when the language changes, and number fields in project units.
#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <string>

#include "ui/gui/MavaNumInput.h"

class QLabel;
class QCheckBox;
class QGroupBox;
class TMavaProjectUnitParameter;

// Translate() at the Qt boundary.
QString Tr(const char* Text);
QString Tr(const std::string& Text);

// Widgets whose caption is a program text: the untranslated text is kept
// with the widget, so that RetranslateWidgets can label it again later.
QLabel* TrLabel(const char* Text, QWidget* Parent = nullptr);
QCheckBox* TrCheckBox(const char* Text, QWidget* Parent = nullptr);
QGroupBox* TrGroupBox(const char* Text, QWidget* Parent = nullptr);
// Sets a window title (or tab text source) that re-translates.
void SetTrWindowTitle(QWidget* Window, const char* Text);
// Labels every widget below Root (Root included) made by the helpers above
// with its text in the current language.
void RetranslateWidgets(QWidget* Root);

// A number typed in the unit of Parameter (or as stored when null), shown
// with its decimals: a numeric input, so "." and "," are both accepted and
// nothing but a number can be typed.
class TMavaNumberField : public TMavaNumInput {
public:
  TMavaNumberField(const TMavaProjectUnitParameter* Parameter, double Stored, QWidget* Parent = nullptr,
                   int PlainDecimals = 3);
  // False when the text is not a number (Stored unchanged). An untouched
  // field gives back the value it was made with, not its rounded text.
  bool Value(double& Stored) const;
  // Shows Stored as if the field had been made with it.
  void Show(double Stored);

private:
  const TMavaProjectUnitParameter* FParameter;
  int FPlainDecimals = 3;
  QString FShownText;
  double FStored;
};
