/*
 * Lets the user enter a range as start, end and step, or as a list of values, and shows one of the
 * two sets of controls at a time. User input goes to FRules, which accepts, corrects or refuses
 * it; the widgets are then refreshed from FRules, and DataChanged updates the buttons and tells
 * the owner. The grid stores no values but asks FRules for each cell, so after a change it needs
 * only the right row count and a repaint. A mode change must run UpdateVisibility before DoLayout,
 * which skips hidden children.
 */
#include "ui/gui/MavaInputPanel.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>

#include "platform/Translate.h"
#include "ui/gui/MavaNumInput.h"
#include "ui/gui/MavaThemedStringGrid.h"

namespace {

QString PanelTr(const char* Text) { return QString::fromStdString(Translate(Text)); }

int ScaledSize(const QWidget* W, int Value) {
  const int Ppi = W->logicalDpiY();
  // Adding 48, half of 96, rounds to the nearest pixel: 28 at 144 dpi gives 4080 / 96 = 42. At 96
  // dpi or less the value stays as it is.
  return Ppi > 96 ? (Value * Ppi + 48) / 96 : Value;
}

}  // namespace

TMavaInputPanel::TMavaInputPanel(QWidget* Parent) : QFrame(Parent) {
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  // A hidden widget gets its resize event only when shown, so DoLayout does not run here on
  // children that are still null.
  resize(115, 200);
  // OnCanChange is looked up at each question, so the owner may set it after construction; without
  // a handler the answer is yes.
  FRules.OnCanChange = [this] {
    bool Can = true;
    if (OnCanChange) OnCanChange(Can);
    return Can;
  };
  FSelector = new QComboBox(this);
  // The index is cast to TMavaInputMode below, so the order must follow that enum. The entries are
  // added before the signal is connected, because the first one becomes current and the handler
  // would use inputs not yet created.
  FSelector->addItems({PanelTr("Range"), PanelTr("List")});
  FSelector->setAccessibleName(PanelTr("Input mode"));
  QObject::connect(FSelector, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int Index) {
    if (Index < 0) return;
    // The handler runs after the selector has already changed, so a refused switch has to set it
    // back.
    if (!FRules.SwitchMode(static_cast<TMavaInputMode>(Index), FStart->Value(), FEnd->Value(), FStep->Value())) {
      ShowModeInSelector();
      return;
    }
    // SwitchMode stored the mode; the setter shows it.
    UpdateVisibility();
    DoLayout();
    UpdateDisplay();
    if (OnChangeInputMode) OnChangeInputMode();
    DataChanged();
  });
  struct TButtonText {
    QToolButton** Button;
    const char* Name;
    const char* Glyph;
  };
  // The position in this array is the number ListButton receives: 0 adds, 1 inserts, 2 deletes.
  const TButtonText Buttons[] = {{&FAdd, "Add row", ":/ribbon/addrow.svg"},
                                 {&FInsert, "Insert row", ":/ribbon/insertrow.svg"},
                                 {&FDelete, "Delete row", ":/ribbon/deleterow.svg"}};
  for (int i = 0; i < 3; ++i) {
    auto* B = new QToolButton(this);
    B->setIcon(QIcon(QString::fromLatin1(Buttons[i].Glyph)));
    B->setAccessibleName(PanelTr(Buttons[i].Name));
    B->setToolTip(PanelTr(Buttons[i].Name));
    B->setAutoRaise(true);
    B->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(B, &QToolButton::clicked, this, [this, i] { ListButton(i); });
    *Buttons[i].Button = B;
  }
  FList = new TThemedStringGrid(this);
  FList->SetColCount(2);
  FList->SetFixedCols(1);
  // Row 0 is the header, so the row count is the number of values plus one, and value rows start
  // at 1.
  FList->SetRowCount(1);
  FList->Options |= GridOption::goHorzLine;
  FList->setFrameShape(QFrame::NoFrame);
  FList->OnGetCellText = [this](int C, int R, std::string& V) { V = FRules.CellText(C, R); };
  FList->OnGetCellSettings = [this](int, int, TMavaCellSettings& S) {
    S.Alignment = taRightJustify;
    if (!isEnabled()) {
      S.FontColor = clThemeDisabledText;
      S.Color = clThemeDisabledBackground;
    }
  };
  FList->OnSetEditText = [this](int C, int R, const std::string& V) {
    if (C != 1 || R < 1) return;
    if (FRules.SetListText(R, V)) DataChanged();
    // Repaints even when the text was refused, so the cell shows the stored value again.
    FList->viewport()->update();
  };
  struct TInputText {
    QLabel** Label;
    TMavaNumInput** Input;
    const char* Caption;
  };
  const TInputText Inputs[] = {{&FStartLabel, &FStart, "Start value"},
                               {&FEndLabel, &FEnd, "End value"},
                               {&FStepLabel, &FStep, "Interval"}};
  for (const TInputText& T : Inputs) {
    *T.Label = new QLabel(PanelTr(T.Caption), this);
    *T.Input = new TMavaNumInput(this);
    (*T.Input)->SetAlignment(Qt::AlignRight);
    (*T.Input)->SetDecimals(FRules.Decimals);
    (*T.Label)->setBuddy(*T.Input);
  }
  // EditStart gets Shown by reference and may correct it; the input is rewritten only when the
  // value came back different, and the owner is told only when the edit was taken. The end and
  // step handlers work the same way.
  FStart->OnAfterSetValue = [this](TMavaNumInput* I) {
    double Shown = I->Value();
    const bool Taken = FRules.EditStart(Shown);
    if (Shown != I->Value()) I->SetValue(Shown);
    if (Taken) DataChanged();
  };
  FEnd->OnAfterSetValue = [this](TMavaNumInput* I) {
    double Shown = I->Value();
    const bool Taken = FRules.EditEnd(Shown);
    if (Shown != I->Value()) I->SetValue(Shown);
    if (Taken) DataChanged();
  };
  FStep->OnAfterSetValue = [this](TMavaNumInput* I) {
    double Shown = I->Value();
    const bool Taken = FRules.EditStep(Shown);
    if (Shown != I->Value()) I->SetValue(Shown);
    if (Taken) DataChanged();
  };
  UpdateVisibility();
  DoLayout();
  EnableButtons();
}

void TMavaInputPanel::SetTitle(const QString& Title) {
  if (Title == FTitle) return;
  FTitle = Title;
  // Only a missing column title is filled in; one already set survives later title changes.
  if (FRules.ColumnTitle.empty()) SetColumnTitle(Title);
  update();
}

void TMavaInputPanel::SetColumnTitle(const QString& Title) {
  FRules.ColumnTitle = Title.toStdString();
  FList->viewport()->update();
}

void TMavaInputPanel::SetDecimals(int N) {
  FRules.Decimals = N;
  for (TMavaNumInput* I : {FStart, FEnd, FStep}) I->SetDecimals(N);
  FList->viewport()->update();
}

void TMavaInputPanel::ShowModeInSelector() {
  // Without the blocker, setting the index would run the selector's handler as if the user had
  // switched the mode.
  const QSignalBlocker Block(FSelector);
  FSelector->setCurrentIndex(static_cast<int>(FRules.InputMode()));
}

void TMavaInputPanel::SetInputMode(TMavaInputMode Mode) {
  if (!FRules.InputModeAllowSwitch()) {
    UpdateDisplay();
    return;
  }
  FRules.SetInputMode(Mode);
  UpdateVisibility();
  ShowModeInSelector();
  DoLayout();
  UpdateDisplay();
  // A mode set by code is reported as a mode change, but not through OnDataChanged.
  if (OnChangeInputMode) OnChangeInputMode();
}

void TMavaInputPanel::SetInputModeAllowSwitch(bool B) {
  FRules.SetInputModeAllowSwitch(B);
  FSelector->setVisible(B);
  // The controls below move up or down as the selector goes or comes.
  DoLayout();
}

void TMavaInputPanel::SetConverters(TMavaInputPanelRules::TConverter In, TMavaInputPanelRules::TConverter Out,
                                    int DecimalCount) {
  FRules.SetConverters(std::move(In), std::move(Out), DecimalCount);
  SetDecimals(DecimalCount);
  // Refreshes the shown values, as they depend on the converters just replaced.
  UpdateDisplay();
}

void TMavaInputPanel::SetRange(const TMavaInputRange& Range) {
  // The rules must hold the new range before SetInputMode, which refreshes the widgets from them.
  FRules.SetRange(Range);
  // With switching off the panel keeps its mode.
  SetInputMode(Range.UseRange ? ImRange : ImValues);
  FList->SetColumnWidthFactor(0, 0.25f);
  FList->SetColumnWidthFactor(1, 0.75f);
  FList->UpdateRowHeights();
  // Set here for both modes, since UpdateDisplay sets the row count only in list mode.
  FList->SetRowCount(FRules.ValueCount() + 1);
  ShowModeInSelector();
  UpdateDisplay();
}

void TMavaInputPanel::GetRange(TMavaInputRange& Range) const {
  // The numbers now in the three inputs are handed over too, and the rules build the result from
  // them and their own state.
  Range = FRules.GetRange(FStart->Value(), FEnd->Value(), FStep->Value());
}

void TMavaInputPanel::UpdateVisibility() {
  const bool List = FRules.InputMode() == ImValues;
  for (QWidget* W : std::initializer_list<QWidget*>{FList, FAdd, FInsert, FDelete}) W->setVisible(List);
  for (QWidget* W : std::initializer_list<QWidget*>{FStartLabel, FEndLabel, FStepLabel, FStart, FEnd, FStep})
    W->setVisible(!List);
  FSelector->setVisible(FRules.InputModeAllowSwitch());
}

void TMavaInputPanel::DoLayout() {
  const int M = ScaledSize(this, 4), H = ScaledSize(this, 28);
  const int W = width(), D = W - 2 * M;
  FSelector->setGeometry(M, 30, D, FSelector->sizeHint().height());
  // The top 30 pixels are kept for the title and do not scale. isHidden is used because isVisible
  // would be false for every child until the panel itself is shown.
  int Y = !FSelector->isHidden() ? FSelector->height() + 33 : 30;
  // Three buttons and four margins fill the width: at 115 pixels and 96 dpi, M is 4 and F is 99 /
  // 3 = 33, so the buttons start at 4, 41 and 78. The delete button is placed from the right edge,
  // so a remainder of the division widens the gap before it.
  const int F = (W - 4 * M) / 3;
  FAdd->setGeometry(M, Y, F, H);
  FInsert->setGeometry(FAdd->x() + FAdd->width() + M, Y, F, H);
  FDelete->setGeometry(W - M - F, Y, F, H);
  if (!FAdd->isHidden()) Y += (2 * logicalDpiY() + 48) / 96 + H;
  // The list takes the height that is left, and none when the panel is too low.
  if (!FList->isHidden()) FList->setGeometry(M, Y, D, std::max(height() - Y - M - 1, 0));
  const int G = std::max(FStartLabel->sizeHint().height(), QFontMetrics(FStartLabel->font()).height());
  int Top = Y;
  for (auto [Label, Input] : {std::pair{FStartLabel, FStart}, std::pair{FEndLabel, FEnd}, std::pair{FStepLabel, FStep}}) {
    // Hidden pairs take no space; each shown label has its input 2 pixels below it.
    if (Label->isHidden()) continue;
    Label->setGeometry(M, Top, D, G);
    Input->setGeometry(M, Top + G + 2, D, Input->sizeHint().height());
    Top = Input->y() + Input->height() + M;
  }
}

void TMavaInputPanel::UpdateDisplay() {
  if (FRules.InputMode() == ImRange) {
    FStart->SetValue(FRules.ShownStart());
    FEnd->SetValue(FRules.ShownEnd());
    FStep->SetValue(FRules.ShownStep());
    FStart->setEnabled(FRules.StartEnabled());
  } else {
    FList->SetRowCount(FRules.ValueCount() + 1);
    FList->viewport()->update();
  }
  EnableButtons();
}

void TMavaInputPanel::EnableButtons() {
  const bool On = isEnabled();
  FAdd->setEnabled(FRules.AddEnabled(On));
  FDelete->setEnabled(FRules.DeleteEnabled(On));
  // Insert follows the same condition as delete.
  FInsert->setEnabled(FRules.DeleteEnabled(On));
}

void TMavaInputPanel::DataChanged() {
  // The buttons are brought up to date before the owner's handler runs.
  EnableButtons();
  if (OnDataChanged) OnDataChanged();
}

void TMavaInputPanel::ListButton(int Which) {
  // A pending edit of the list is written back before rows change.
  FList->CloseEditor();
  // Read after the editor is closed, so the row and the values the rules work on are settled.
  const int Row = FList->Row();
  const bool Taken = Which == 0 ? FRules.AddValue() : Which == 1 ? FRules.InsertValue(Row) : FRules.DeleteValue(Row);
  if (Taken) {
    FList->SetRowCount(FRules.ValueCount() + 1);
    // Moves to the last row after an add, ready for typing the new value.
    if (Which == 0) FList->MoveTo(1, FList->RowCount() - 1);
    DataChanged();
    FList->viewport()->update();
  }
  // The click gave the button the focus; this returns it to the list even when the change was
  // refused.
  FList->setFocus(Qt::OtherFocusReason);
}

void TMavaInputPanel::paintEvent(QPaintEvent* Event) {
  QFrame::paintEvent(Event);
  if (FTitle.isEmpty()) return;
  QPainter P(this);
  P.setFont(font());
  P.setPen(isEnabled() ? palette().color(QPalette::WindowText) : palette().color(QPalette::Disabled, QPalette::WindowText));
  const QRect Client = contentsRect();
  const QFontMetrics FM(font());
  if (FM.horizontalAdvance(FTitle) <= Client.width()) {
    // Centres the line near pixel 13: with a font height of 16, Top is 14 - 1 - 8 = 5.
    const int Top = 29 / 2 - 1 - FM.height() / 2;
    P.drawText(QRect(Client.left(), Top, Client.width(), FM.height()), Qt::AlignHCenter | Qt::TextSingleLine,
               FM.elidedText(FTitle, Qt::ElideRight, Client.width()));
  } else {
    const QRect Band(Client.left(), Client.top(), Client.width(), 30);
    // A title too wide for one line is wrapped, and what does not fit the band is cut off instead
    // of running over the controls.
    P.setClipRect(Band);
    P.drawText(Band, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, FTitle);
  }
}

void TMavaInputPanel::resizeEvent(QResizeEvent* Event) {
  QFrame::resizeEvent(Event);
  DoLayout();
}

void TMavaInputPanel::showEvent(QShowEvent* Event) {
  QFrame::showEvent(Event);
  // Size hints and resolution can change while the panel is hidden, so positions are worked out
  // again.
  DoLayout();
}

void TMavaInputPanel::changeEvent(QEvent* Event) {
  QFrame::changeEvent(Event);
  if (Event->type() == QEvent::EnabledChange) {
    FList->Color = isEnabled() ? clWindow : clBtnFace;
    // The start input needs both the panel and the rules to allow it, so enabling the panel does
    // not unlock a start value the rules keep fixed.
    FStart->setEnabled(isEnabled() && FRules.StartEnabled());
    EnableButtons();
    FList->viewport()->update();
    update();
  }
}
