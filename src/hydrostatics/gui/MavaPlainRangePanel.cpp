/*
 * Edits one set of numbers either as start, end and step or as a free list, shown in display units
 * and stored in the caller's units. SetRange fills the fields and remembers both the source range
 * and the texts shown; GetRange and Readable pass these with the typed texts to one common reader.
 * Converters must be set before SetRange, since it formats with them. FFilling silences the change
 * hooks while the fields are filled by code.
 */
#include "hydrostatics/gui/MavaPlainRangePanel.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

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
  // Called directly because the toggled signal is not connected yet.
  ModeChanged();
  auto changed = [this] {
    if (!FFilling && OnDataChanged) OnDataChanged();
  };
  for (QLineEdit* e : {FStart, FEnd, FStep}) connect(e, &QLineEdit::textChanged, this, changed);
  connect(FList, &QPlainTextEdit::textChanged, this, changed);
  // The two radio buttons share a parent and exclude each other, so every switch toggles this one
  // exactly once. Connecting the other as well would report each change twice.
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

// An empty function leaves the present converter in place. Texts already shown are not reformatted
// until the next SetRange.
void TMavaPlainRangePanel::SetConverters(std::function<double(double)> FromDisplay,
                                         std::function<double(double)> ToDisplay, int Decimals) {
  if (FromDisplay) FFromDisplay = std::move(FromDisplay);
  if (ToDisplay) FToDisplay = std::move(ToDisplay);
  FDecimals = Decimals;
}

void TMavaPlainRangePanel::SetRange(const TMavaInputRange& Range) {
  FFilling = true;
  FRange.Assign(Range);
  FShown = PlainRangeShownTexts(FRange, FToDisplay, FDecimals);
  FStart->setText(QString::fromStdString(FShown.Start));
  FEnd->setText(QString::fromStdString(FShown.End));
  FStep->setText(QString::fromStdString(FShown.Step));
  FList->setPlainText(QString::fromStdString(FShown.List));
  // The list as the edit gives it back (line ends, no trailing blank).
  FShown.List = FList->toPlainText().toStdString();
  FRangeMode->setChecked(Range.UseRange);
  // Qt refuses to uncheck the checked button of an exclusive pair, so for a list it is this call
  // that moves the choice.
  FListMode->setChecked(!Range.UseRange);
  ModeChanged();
  FFilling = false;
}

TMavaPlainRangeTexts TMavaPlainRangePanel::Typed() const {
  TMavaPlainRangeTexts t;
  t.UseRange = UseRange();
  t.Start = FStart->text().toStdString();
  t.End = FEnd->text().toStdString();
  t.Step = FStep->text().toStdString();
  t.List = FList->toPlainText().toStdString();
  return t;
}

bool TMavaPlainRangePanel::Read(TMavaInputRange& Range, std::string& Refused) const {
  return ReadPlainRange(Typed(), FShown, FRange, FFromDisplay, Range, Refused);
}

// Never fails: unreadable input comes back as a list without values, and the refused text is
// dropped. Callers that must tell this from an empty list ask Readable first.
TMavaInputRange TMavaPlainRangePanel::GetRange() const {
  TMavaInputRange range;
  range.Assign(FRange);
  std::string refused;
  if (!Read(range, refused)) {
    range.UseRange = false;
    range.Values.clear();
  }
  return range;
}

// Reads into a throwaway range by the same path as GetRange, so the two cannot disagree about what
// is valid.
bool TMavaPlainRangePanel::Readable(std::string& Refused) const {
  TMavaInputRange range;
  return Read(range, Refused);
}

bool TMavaPlainRangePanel::UseRange() const { return FRangeMode->isChecked(); }

// Unlike SetRange, this leaves FFilling alone, so an actual change of mode calls the hooks.
void TMavaPlainRangePanel::SetUseRange(bool Value) {
  FRangeMode->setChecked(Value);
  FListMode->setChecked(!Value);
}

// Only enables and disables; the texts of the inactive mode stay, so switching back loses nothing.
void TMavaPlainRangePanel::ModeChanged() {
  const bool range = FRangeMode->isChecked();
  FRangeBox->setEnabled(range);
  FList->setEnabled(!range);
  FColumnTitle->setEnabled(!range);
}
