// The range-or-list panel with real keys and clicks: a thousandfold
// converter shown and stored, limits pulling start and end, a list entry
// beyond the limits refused through the grid's editor, the selector filling
// an empty list, the switch turned off, the fixed zero, the buttons of an
// empty list, and what Tab and a screen reader reach.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "foundation/MavaBaseUnitText.h"
#include "support/RecordingDialogs.h"
#include "support/WidgetTestApplication.h"
#include "ui/gui/MavaInputPanel.h"
#include "ui/gui/MavaNumInput.h"
#include "ui/gui/MavaThemedStringGrid.h"

namespace {

// Registered during static initialization, so the environment is in place before the tests run.
// GoogleTest takes ownership of the pointer, so nothing here may delete it.
const testing::Environment* const InputPanelTestApp =
    testing::AddGlobalTestEnvironment(new TWidgetTestApplication("test_ui_gui"));

// Each test gets a new panel, already shown and active, with the thousandfold converter set. Tests
// pass and read stored values, while the inputs show and take values a thousand times larger.
class InputPanelWidget : public testing::Test {
 protected:
  void SetUp() override {
    Panel = std::make_unique<TMavaInputPanel>();
    // The narrow width also matters to the title test, which needs its long title to wrap.
    Panel->resize(160, 260);
    // The first function turns a typed value into the stored one (250 gives 0.25), the second a
    // stored value into the shown one (5 gives 5000).
    Panel->SetConverters([](double V) { return V / 1000; }, [](double V) { return V * 1000; }, 1);
    Panel->SetTitle(QStringLiteral("Draft"));
    Panel->show();
    Panel->activateWindow();
    // Keyboard focus needs an active window. A failed assertion here makes GoogleTest skip the
    // test body.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Panel.get()));
  }
  // Builds a range in stored units. Options are cleared after InitRange, so a test that needs
  // limits or the fixed zero must set them on the result.
  static TMavaInputRange Range(bool UseRange, double Start, double End, double Step) {
    TMavaInputRange R;
    R.InitRange(Start, End, Step);
    R.Options = 0;
    R.UseRange = UseRange;
    return R;
  }
  // Types Text over the input's whole text and confirms it with Tab.
  void Enter(TMavaNumInput* I, const char* Text) {
    // The entry is confirmed by leaving the field, so the input must really hold the focus before
    // the keys are sent.
    I->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    I->selectAll();
    QTest::keyClicks(I, QString::fromLatin1(Text));
    QTest::keyClick(I, Qt::Key_Tab);
    // Lets work queued by the focus change finish before the caller checks the panel.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  // Returns what the panel would hand to its caller, in stored units and not as shown.
  TMavaInputRange Read() const {
    TMavaInputRange R;
    Panel->GetRange(R);
    return R;
  }

  std::unique_ptr<TMavaInputPanel> Panel;
};

}  // namespace

TEST_F(InputPanelWidget, ThousandfoldConverterShowsAndStores) {
  // The counter is connected before SetRange, so the single change expected below also proves that
  // loading a range reports none.
  int Changes = 0;
  Panel->OnDataChanged = [&] { ++Changes; };
  Panel->SetRange(Range(true, 0, 5, 0.5));
  EXPECT_EQ(Panel->InputMode(), ImRange);
  EXPECT_EQ(Panel->StartInput()->text(), QStringLiteral("0.0"));
  EXPECT_EQ(Panel->EndInput()->text(), QStringLiteral("5000.0"));
  EXPECT_EQ(Panel->StepInput()->text(), QStringLiteral("500.0"));
  EXPECT_FALSE(Panel->StepInput()->isHidden());
  EXPECT_TRUE(Panel->List()->isHidden());
  Enter(Panel->StepInput(), "250");
  EXPECT_EQ(Changes, 1);
  const TMavaInputRange R = Read();
  // The typed 250 is divided by 1000 on its way back, which gives 0.25.
  EXPECT_DOUBLE_EQ(R.StepSize, 0.25);
  EXPECT_DOUBLE_EQ(R.EndValue, 5);
  EXPECT_TRUE(R.UseRange);
}

TEST_F(InputPanelWidget, LimitsPullStartAndEndToTheNearerOne) {
  TMavaInputRange R = Range(true, 1, 5, 1);
  // The limits are in stored units: 0 to 10 here means 0 to 10000 in the inputs. The typed -1000
  // stands for -1 and is pulled to 0, and 12000 stands for 12 and is pulled to 10.
  R.Options = InputRangeOption::Limits;
  R.MinValue = 0;
  R.MaxValue = 10;
  Panel->SetRange(R);
  Enter(Panel->StartInput(), "-1000");
  EXPECT_EQ(Panel->StartInput()->text(), QStringLiteral("0.0"));
  Enter(Panel->EndInput(), "12000");
  EXPECT_EQ(Panel->EndInput()->text(), QStringLiteral("10000.0"));
  Enter(Panel->EndInput(), "10000");
  EXPECT_DOUBLE_EQ(Read().EndValue, 10);
  EXPECT_DOUBLE_EQ(Read().StartValue, 0);
}

TEST_F(InputPanelWidget, ListEntryBeyondTheLimitsIsRefusedInTheGrid) {
  // Must exist before the edit, since the refusal's message is read from it.
  TDialogRecorder Recorder;
  TMavaInputRange R = Range(false, 0, 1, 1);
  R.SetValues({0.002, 0.004});
  R.Options = InputRangeOption::Limits;
  R.MinValue = 0;
  // Shown as 10, so the typed 10.1 (0.0101) lies just beyond it and the typed 10 exactly on it.
  R.MaxValue = 0.01;
  Panel->SetRange(R);
  TThemedStringGrid* G = Panel->List();
  // One heading row and two values. Cells are addressed column first, so (1, 2) is the second
  // value, 0.004 shown as 4.0.
  ASSERT_EQ(G->RowCount(), 3);
  EXPECT_EQ(G->CellText(1, 2), "4.0");
  G->setFocus(Qt::TabFocusReason);
  G->MoveTo(1, 2);
  QTest::keyClick(G, Qt::Key_F2);
  // The editor is used right after this, so the test stops here if it did not open.
  ASSERT_TRUE(G->EditorOpen());
  G->Editor()->selectAll();
  QTest::keyClicks(G->Editor(), QStringLiteral("10.1"));
  QTest::keyClick(G->Editor(), Qt::Key_Return);
  ASSERT_EQ(Recorder.Count(), 1u);
  EXPECT_EQ(Recorder.Messages()[0].Text, "Invalid value: 10.1");
  EXPECT_EQ(Read().Values, (TFloatArray{0.002, 0.004}));
  QTest::keyClick(G, Qt::Key_F2);
  G->Editor()->selectAll();
  // The limit itself is allowed: 10 is stored as 0.01, and the message count stays at one.
  QTest::keyClicks(G->Editor(), QStringLiteral("10"));
  QTest::keyClick(G->Editor(), Qt::Key_Return);
  EXPECT_EQ(Recorder.Count(), 1u);
  EXPECT_EQ(Read().Values, (TFloatArray{0.002, 0.01}));
}

TEST_F(InputPanelWidget, SelectorFillsOnlyAnEmptyList) {
  Panel->SetRange(Range(true, 0, 1, 0.5));
  int ModeChanges = 0;
  Panel->OnChangeInputMode = [&] { ++ModeChanges; };
  // Index 1 is the list and index 0 the range. The empty list is filled from start 0, end 1 and
  // step 0.5, giving 0, 0.5 and 1, and the grid adds its heading row.
  Panel->ModeSelector()->setCurrentIndex(1);
  EXPECT_EQ(Panel->InputMode(), ImValues);
  EXPECT_EQ(ModeChanges, 1);
  EXPECT_EQ(Read().Values, (TFloatArray{0, 0.5, 1}));
  EXPECT_EQ(Panel->List()->RowCount(), 4);
  EXPECT_FALSE(Panel->List()->isHidden());
  EXPECT_TRUE(Panel->StartInput()->isHidden());
  // Back and forth again: the list keeps what it has.
  Panel->ModeSelector()->setCurrentIndex(0);
  // Shown 200 is stored 0.2, so a list filled anew would no longer begin at 0.
  Panel->StartInput()->SetValue(200);
  Panel->ModeSelector()->setCurrentIndex(1);
  EXPECT_EQ(Read().Values, (TFloatArray{0, 0.5, 1}));
  // A refusal puts the selector back.
  Panel->OnCanChange = [](bool& Can) { Can = false; };
  Panel->ModeSelector()->setCurrentIndex(0);
  EXPECT_EQ(Panel->ModeSelector()->currentIndex(), 1);
  EXPECT_EQ(Panel->InputMode(), ImValues);
}

TEST_F(InputPanelWidget, SwitchOffHidesTheSelectorAndKeepsTheMode) {
  // Must come before SetRange: with switching off, the range's own UseRange no longer changes the
  // panel's mode.
  Panel->SetInputModeAllowSwitch(false);
  Panel->SetRange(Range(true, 0, 1, 0.5));
  EXPECT_TRUE(Panel->ModeSelector()->isHidden());
  EXPECT_EQ(Panel->InputMode(), ImValues);
  EXPECT_EQ(Panel->AddButton()->y(), 30);
  // GetRange reports the panel's mode, not the true that was passed in.
  EXPECT_FALSE(Read().UseRange);
}

TEST_F(InputPanelWidget, FixedZeroDisablesTheStart) {
  TMavaInputRange R = Range(true, 2, 4, 1);
  // The start of 2 gives way to zero, while the end stays editable.
  R.Options = InputRangeOption::BeginsAtZero;
  Panel->SetRange(R);
  EXPECT_FALSE(Panel->StartInput()->isEnabled());
  EXPECT_EQ(Panel->StartInput()->text(), QStringLiteral("0.0"));
  EXPECT_TRUE(Panel->EndInput()->isEnabled());
}

TEST_F(InputPanelWidget, ButtonsOfAnEmptyListAndWhatTheyDo) {
  Panel->SetRange(Range(false, 0, 1, 1));
  EXPECT_TRUE(Panel->AddButton()->isEnabled());
  EXPECT_FALSE(Panel->InsertButton()->isEnabled());
  EXPECT_FALSE(Panel->DeleteButton()->isEnabled());
  QTest::mouseClick(Panel->AddButton(), Qt::LeftButton);
  QTest::mouseClick(Panel->AddButton(), Qt::LeftButton);
  // Two added rows below the heading. The newest is selected and the grid has the focus, so typing
  // can go on there.
  EXPECT_EQ(Panel->List()->RowCount(), 3);
  EXPECT_EQ(Panel->List()->Row(), 2);
  EXPECT_TRUE(Panel->List()->hasFocus());
  EXPECT_TRUE(Panel->DeleteButton()->isEnabled());
  QTest::mouseClick(Panel->DeleteButton(), Qt::LeftButton);
  EXPECT_EQ(Read().Values.size(), 1u);
  // The literals differ in length, but std::pair deduces const char* for each, so the three pairs
  // share one type and fit in one initializer list.
  for (auto [Button, Name] : {std::pair{Panel->AddButton(), "Add row"}, std::pair{Panel->InsertButton(), "Insert row"},
                              std::pair{Panel->DeleteButton(), "Delete row"}}) {
    QAccessibleInterface* I = QAccessible::queryAccessibleInterface(Button);
    ASSERT_NE(I, nullptr);
    EXPECT_EQ(I->text(QAccessible::Name), QString::fromLatin1(Name));
    EXPECT_EQ(I->role(), QAccessible::Button);
  }
}

TEST_F(InputPanelWidget, TabReachesEveryInputAndTheyAreNamedByTheirLabels) {
  Panel->SetRange(Range(true, 0, 5, 0.5));
  Panel->ModeSelector()->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  std::vector<QWidget*> Seen;
  // The focus is noted before each Tab, so four rounds cover the selector and three inputs. Where
  // the last Tab leads is not checked.
  for (int i = 0; i < 4; ++i) {
    Seen.push_back(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    for (int k = 0; k < 3; ++k) QCoreApplication::processEvents();
  }
  const std::vector<QWidget*> Expected{Panel->ModeSelector(), Panel->StartInput(), Panel->EndInput(),
                                       Panel->StepInput()};
  EXPECT_EQ(Seen, Expected);
  QAccessibleInterface* I = QAccessible::queryAccessibleInterface(Panel->EndInput());
  EXPECT_EQ(I->text(QAccessible::Name), QStringLiteral("End value"));
  // A screen reader gets the shown text, not the stored 5.
  EXPECT_EQ(I->text(QAccessible::Value), QStringLiteral("5000.0"));
}

TEST_F(InputPanelWidget, LongTitleWrapsAndStaysInItsBand) {
  Panel->SetInputModeAllowSwitch(false);
  Panel->SetRange(Range(false, 0, 1, 1));
  Panel->SetTitle(QStringLiteral("Heel angles of the cross curves \u03c6 in degrees"));
  EXPECT_EQ(Panel->ColumnTitle(), QStringLiteral("Draft"));  // kept from the first title
  const QImage I = Panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The background colour is sampled just below the title band, which ends above row 30.
  const QRgb Back = I.pixel(I.width() / 2, 31);
  // Tells whether a row holds any pixel unlike the background, leaving out three pixels at each
  // side.
  auto Inked = [&](int Y) {
    for (int x = 3; x < I.width() - 3; ++x)
      if (I.pixel(x, Y) != Back) return true;
    return false;
  };
  bool Second = false;
  // Starts below the first line of text, so ink found here must belong to a second one. With a
  // font height of 14 it would scan rows 16 to 29.
  for (int y = QFontMetrics(Panel->font()).height() + 2; y < 30; ++y) Second |= Inked(y);
  EXPECT_TRUE(Second);  // a second line of the wrapped title
  EXPECT_FALSE(Inked(30));  // nothing below the band but the buttons further down
}
