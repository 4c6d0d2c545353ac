#include "hydrostatics/gui/MavaPlainRangePanel.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

#include "foundation/MavaBaseUnitText.h"
#include "platform/Translate.h"

namespace {
QString TrPanel(const char* Text) { return QString::fromStdString(Translate(Text)); }
}  // namespace

TMavaPlainRangePanel::TMavaPlainRangePanel(QWidget* Parent) : QFrame(Parent) {
  setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(this);
  FTitle = new QLabel(this);
  FTitle->setTextFormat(Qt::PlainText);
  QFont bold = FTitle->font();
  bold.setBold(true);
  FTitle->setFont(bold);
  layout->addWidget(FTitle);
  FRangeMode = new QRadioButton(TrPanel("Range"), this);
  FRangeMode->setObjectName("RangeMode");
  FListMode = new QRadioButton(TrPanel("List of values"), this);
  FListMode->setObjectName("ListMode");
  layout->addWidget(FRangeMode);
  layout->addWidget(FListMode);
  FRangeBox = new QWidget(this);
  auto* form = new QFormLayout(FRangeBox);
  form->setContentsMargins(0, 0, 0, 0);
  FStart = new QLineEdit(FRangeBox);
  FStart->setObjectName("Start");
  FEnd = new QLineEdit(FRangeBox);
  FEnd->setObjectName("End");
  FStep = new QLineEdit(FRangeBox);
  FStep->setObjectName("Step");
  form->addRow(TrPanel("Start"), FStart);
  form->addRow(TrPanel("End"), FEnd);
  form->addRow(TrPanel("Step"), FStep);
  layout->addWidget(FRangeBox);
  FColumnTitle = new QLabel(this);
  FColumnTitle->setTextFormat(Qt::PlainText);
  layout->addWidget(FColumnTitle);
  FList = new QPlainTextEdit(this);
  FList->setObjectName("Values");
  layout->addWidget(FList, 1);
  FRangeMode->setChecked(true);
  ModeChanged();
  auto changed = [this] {
    if (!FFilling && OnDataChanged) OnDataChanged();
  };
  for (QLineEdit* e : {FStart, FEnd, FStep}) connect(e, &QLineEdit::textChanged, this, changed);
  connect(FList, &QPlainTextEdit::textChanged, this, changed);
  connect(FRangeMode, &QRadioButton::toggled, this, [this] {
    ModeChanged();
    if (FFilling) return;
    if (OnChangeInputMode) OnChangeInputMode();
    if (OnDataChanged) OnDataChanged();
  });
}

void TMavaPlainRangePanel::SetTitle(const std::string& Title) {
  FTitle->setText(QString::fromStdString(Title));
  FColumnTitle->setText(QString::fromStdString(Title));
}

void TMavaPlainRangePanel::SetConverters(std::function<double(double)> FromDisplay,
                                         std::function<double(double)> ToDisplay, int Decimals) {
  if (FromDisplay) FFromDisplay = std::move(FromDisplay);
  if (ToDisplay) FToDisplay = std::move(ToDisplay);
  FDecimals = Decimals;
}

QString TMavaPlainRangePanel::Shown(double Stored, bool Difference) const {
  // A step is a size: a conversion that turns the sign (trims shown by the
  // stern) leaves it positive, as the range that uses it takes it.
  const double shown = Difference ? std::fabs(FToDisplay(Stored) - FToDisplay(0.0)) : FToDisplay(Stored);
  return QString::fromStdString(FloatToDec(shown, FDecimals));
}

bool TMavaPlainRangePanel::Read(const QString& Text, bool Difference, double& Stored) const {
  double shown = 0;
  if (!TextToFloat(Text.trimmed().toStdString(), false, shown) || !std::isfinite(shown)) return false;
  Stored = Difference ? std::fabs(FFromDisplay(shown) - FFromDisplay(0.0)) : FFromDisplay(shown);
  return std::isfinite(Stored);
}

void TMavaPlainRangePanel::SetRange(const TMavaInputRange& Range) {
  FFilling = true;
  FRange.Assign(Range);
  FStart->setText(Shown(Range.StartValue, false));
  FEnd->setText(Shown(Range.EndValue, false));
  FStep->setText(Shown(Range.StepSize, true));
  QStringList lines;
  for (const double v : Range.Values) lines << Shown(v, false);
  FList->setPlainText(lines.join('\n'));
  FRangeMode->setChecked(Range.UseRange);
  FListMode->setChecked(!Range.UseRange);
  ModeChanged();
  FFilling = false;
}

TMavaInputRange TMavaPlainRangePanel::GetRange() const {
  TMavaInputRange range;
  range.Assign(FRange);
  range.UseRange = UseRange();
  bool valid = true;
  if (range.UseRange) {
    valid = Read(FStart->text(), false, range.StartValue) && Read(FEnd->text(), false, range.EndValue) &&
            Read(FStep->text(), true, range.StepSize);
    // A step stored with a sign reads back as the one it came in with when
    // only its size is shown, so that an untouched range stays unmodified.
    if (valid && std::fabs(range.StepSize - std::fabs(FRange.StepSize)) <= 1e-5) range.StepSize = FRange.StepSize;
  } else {
    TFloatArray values;
    for (const QString& line : FList->toPlainText().split('\n')) {
      if (line.trimmed().isEmpty()) continue;
      double v = 0;
      if (!Read(line, false, v)) {
        valid = false;
        break;
      }
      values.push_back(v);
    }
    if (valid) range.SetValueArray(values);
  }
  if (!valid) {
    range.UseRange = false;
    range.Values.clear();
  }
  return range;
}

bool TMavaPlainRangePanel::UseRange() const { return FRangeMode->isChecked(); }

void TMavaPlainRangePanel::SetUseRange(bool Value) {
  FRangeMode->setChecked(Value);
  FListMode->setChecked(!Value);
}

void TMavaPlainRangePanel::ModeChanged() {
  const bool range = FRangeMode->isChecked();
  FRangeBox->setEnabled(range);
  FList->setEnabled(!range);
  FColumnTitle->setEnabled(!range);
}
