// The numeric input driven by real key and focus events (Qt Test), each case
// under an English locale ("." as the program's separator) and a German one
// (","): what typing gives, range checks with and without a message, the
// focus kept once, relative entries, Escape, a key handler confirming the
// entry, queued focus moves, a Cancel that is never held up, and what a
// screen reader reads.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

#include "foundation/MavaBaseUnitText.h"
#include "platform/gui/QtDialogService.h"
#include "support/RecordingDialogs.h"
#include "support/WidgetTestApplication.h"
#include "ui/gui/MavaNumInput.h"

namespace {

// Kept only so that the registration runs as an initializer before the tests start. GoogleTest
// owns the environment.
const testing::Environment* const NumInputTestApp =
    testing::AddGlobalTestEnvironment(new TWidgetTestApplication("test_ui_gui"));

// One locale case. The program's separator and Qt's language are separate settings, so both are
// given.
struct TNumInputLocale {
  const char* Name;
  char Separator;
  QLocale::Language Language;
};

// Builds a dialog with two inputs, a labelled A and a plain B to receive the focus, and counts A's
// events in Before and After. A test that assigns its own handler to A replaces that counter.
class NumInputTest : public testing::TestWithParam<TNumInputLocale> {
 protected:
  void SetUp() override {
    // The separator is global to the program, so it is saved here and put back in TearDown. It is
    // changed before the inputs are built, so their first text already uses it.
    FOldSeparator = GetDecimalSeparator();
    SetDecimalSeparator(GetParam().Separator);
    QLocale::setDefault(QLocale(GetParam().Language));
    Dialog = std::make_unique<QDialog>();
    auto* Layout = new QVBoxLayout(Dialog.get());
    Label = new QLabel(QStringLiteral("&Draft \u0394T"), Dialog.get());
    A = new TMavaNumInput(Dialog.get());
    B = new TMavaNumInput(Dialog.get());
    // The buddy link gives A its accessible name, without the ampersand that marks the shortcut.
    Label->setBuddy(A);
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Dialog.get());
    // Only rejected is connected: Cancel closes the dialog, while OK leaves it open.
    QObject::connect(Buttons, &QDialogButtonBox::rejected, Dialog.get(), &QDialog::reject);
    Layout->addWidget(Label);
    Layout->addWidget(A);
    Layout->addWidget(B);
    Layout->addWidget(Buttons);
    A->OnBeforeSetValue = [this](TMavaNumInput*) { ++Before; };
    A->OnAfterSetValue = [this](TMavaNumInput*) { ++After; };
    Dialog->show();
    Dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Dialog.get()));
    // Focus arriving by Tab selects the whole text, so keys sent next replace the initial zero.
    A->setFocus(Qt::TabFocusReason);
    Settle();
  }
  void TearDown() override {
    // The inputs are destroyed while their locale is still in force, and only then are the global
    // settings put back. The raw pointers to the children are invalid from here on.
    Dialog.reset();
    SetDecimalSeparator(FOldSeparator);
    QLocale::setDefault(QLocale::c());
  }
  // Runs the queued focus moves and refusals.
  static void Settle() {
    // Several rounds, because handling one queued event can post another.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  // Text with "." standing for the locale's separator.
  QString T(const char* S) const {
    // Replaces every dot, so T("0.00") is "0,00" in German. Text with a full stop of its own must
    // not go through here.
    QString R = QString::fromUtf8(S);
    R.replace(u'.', QChar(GetParam().Separator));
    return R;
  }
  // Types S over the whole text, "." standing for the locale's separator.
  void Type(TMavaNumInput* W, const char* S) {
    W->selectAll();
    QTest::keyClicks(W, T(S));
  }
  // Types S at the caret.
  void TypeOn(TMavaNumInput* W, const char* S) { QTest::keyClicks(W, T(S)); }

  // Owns the label, inputs and buttons below through Qt's parent links.
  std::unique_ptr<QDialog> Dialog;
  QLabel* Label = nullptr;
  TMavaNumInput* A = nullptr;
  TMavaNumInput* B = nullptr;
  QDialogButtonBox* Buttons = nullptr;
  int Before = 0;
  int After = 0;
  char FOldSeparator = '.';
};

}  // namespace

TEST_P(NumInputTest, NewControlShowsZeroInItsDataType) {
  EXPECT_EQ(A->text(), T("0.00"));
  A->SetDataType(DtInteger);
  EXPECT_EQ(A->text(), QStringLiteral("0"));
  EXPECT_EQ(A->Decimals(), 0);
  A->SetDataType(DtFloat);
  // Has no effect yet, as the minimum still reads 0. The same call works once the maximum is 20,
  // so set the maximum first.
  A->SetMin(10);
  EXPECT_EQ(A->Min(), 0);
  A->SetMax(20);
  A->SetMin(10);
  EXPECT_EQ(A->Min(), 10);
  EXPECT_EQ(A->Max(), 20);
  // The digit count follows: 15 decimals give 16 digits.
  A->SetDecimals(15);
  EXPECT_EQ(A->Digits(), 16);
}

TEST_P(NumInputTest, BothSeparatorsTypeADecimalPoint) {
  // Typed without T(), so the comma arrives as it is in each locale and must become that locale's
  // separator.
  QTest::keyClicks(A, QStringLiteral("1,5"));
  EXPECT_EQ(A->text(), T("1.5"));
  QTest::keyClick(A, Qt::Key_Tab);
  Settle();
  EXPECT_EQ(A->Value(), 1.5);
  EXPECT_EQ(A->text(), T("1.50"));
  A->setFocus(Qt::TabFocusReason);
  Settle();
  QTest::keyClicks(A, QStringLiteral("2.25,7"));  // the second separator is ignored
  QTest::keyClick(A, Qt::Key_Return);
  // The 7 after the ignored separator does not count either. Tab and Return have each confirmed
  // one entry, hence two events.
  EXPECT_EQ(A->Value(), 2.25);
  EXPECT_EQ(After, 2);
}

TEST_P(NumInputTest, SilentClampFiresOnceAndKeepsTheFocusOnce) {
  A->SetMax(10);
  // With no message switched on, 12 is silently cut to 10. The first Tab leaves the focus in A so
  // the change can be seen, and the second moves on without firing again.
  A->SetValidate(true);
  Type(A, "12");
  QTest::keyClick(A, Qt::Key_Tab);
  Settle();
  EXPECT_EQ(A->Value(), 10);
  EXPECT_EQ(A->text(), T("10.00"));
  EXPECT_EQ(Before, 1);
  EXPECT_EQ(After, 1);
  EXPECT_TRUE(A->hasFocus());
  QTest::keyClick(A, Qt::Key_Tab);
  Settle();
  EXPECT_TRUE(B->hasFocus());
  EXPECT_EQ(Before, 1);
  // SetValue clamps as well and fires the events once.
  A->SetValue(12);
  EXPECT_EQ(A->Value(), 10);
  A->SetValue(-3);
  EXPECT_EQ(A->Value(), 0);
  // The count stood at 1 before the two SetValue calls, so together they add a single event.
  EXPECT_EQ(After, 2);
}

TEST_P(NumInputTest, RefusalNamesBothLimitsAfterTheFocusCameBack) {
  TDialogRecorder Recorder;
  A->SetMax(10);
  A->SetValidate(true);
  A->SetOutOfRangeMessage(true);
  // Gives the refusal a value to return to: with the message on, 12 is not cut to 10 but replaced
  // by the former 4.
  A->SetValue(4);
  // Runs at the moment of the message, which proves that the focus is back before it appears and
  // not merely afterwards.
  Recorder->OnMessage = [this](const TRecordedMessage&) { EXPECT_TRUE(A->hasFocus()); };
  A->setFocus(Qt::TabFocusReason);
  Settle();
  Type(A, "12");
  QTest::keyClick(A, Qt::Key_Tab);
  Settle();
  ASSERT_EQ(Recorder.Count(), 1u);
  EXPECT_EQ(Recorder.Messages()[0].Text, T("Value must be between 0.00 and 10.00").toStdString());
  EXPECT_EQ(A->text(), T("4.00"));
  EXPECT_TRUE(A->hasFocus());
  // Neither SetValue(4) nor the refused entry counts as a set value.
  EXPECT_EQ(After, 0);
}

TEST_P(NumInputTest, RealMessageBoxShowsOnceAndLeavesTheFocusInTheField) {
  // The desktop's message box takes the focus from the field while the
  // field refuses to let it go: one box, and the focus back afterwards.
  std::unique_ptr<IDialogService> Old = SetDialogService(std::make_unique<TQtDialogService>());
  A->SetMax(10);
  A->SetValidate(true);
  A->SetOutOfRangeMessage(true);
  int Boxes = 0;
  // A modal box runs its own event loop and holds up the code that opened it, so a timer has to
  // close it from inside that loop. The check against Dialog keeps the timer off the dialog under
  // test.
  QTimer Closer;
  QObject::connect(&Closer, &QTimer::timeout, [&] {
    if (QWidget* Box = QApplication::activeModalWidget(); Box && Box != Dialog.get()) {
      ++Boxes;
      Box->close();
    }
  });
  Closer.start(5);
  Type(A, "12");
  QTest::keyClick(A, Qt::Key_Tab);
  // Waits up to about half a second for the first box.
  for (int i = 0; i < 50 && Boxes == 0; ++i) QTest::qWait(10);
  // A refusal looping on the box's focus change would come back here.
  for (int i = 0; i < 5; ++i) Settle();
  Closer.stop();
  SetDialogService(std::move(Old));
  EXPECT_EQ(Boxes, 1);
  // Asks the dialog for its focus widget instead of A->hasFocus(), because this holds even if the
  // window is not active again after the box.
  EXPECT_EQ(Dialog->focusWidget(), A);
  EXPECT_EQ(A->text(), T("0.00"));
}

TEST_P(NumInputTest, CancelIsNeverHeldUpByARefusal) {
  TDialogRecorder Recorder;
  A->SetMax(10);
  A->SetValidate(true);
  A->SetOutOfRangeMessage(true);
  Type(A, "12");
  // The click takes the focus from A while it holds the invalid 12, yet the dialog must close with
  // no message.
  QTest::mouseClick(Buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
  Settle();
  EXPECT_EQ(Dialog->result(), QDialog::Rejected);
  EXPECT_FALSE(Dialog->isVisible());
  EXPECT_EQ(Recorder.Count(), 0u);
}

TEST_P(NumInputTest, RelativeEntryIsSeenInsideOnAfterSetValue) {
  A->SetAllowRelativeValues(true);
  bool Relative = false;
  double Seen = 0;
  // The relative mark holds only while this handler runs, so it is copied here. After the entry
  // IsRelative is false again.
  A->OnAfterSetValue = [&](TMavaNumInput* Sender) {
    Relative = Sender->IsRelative();
    Seen = Sender->Value();
  };
  Type(A, "@2.5");
  QTest::keyClick(A, Qt::Key_Return);
  EXPECT_TRUE(Relative);
  EXPECT_EQ(Seen, 2.5);
  EXPECT_FALSE(A->IsRelative());
}

TEST_P(NumInputTest, KeysKeepTheNumberWellFormed) {
  Type(A, "1234567890");  // the tenth integer digit becomes the separator
  EXPECT_EQ(A->text(), T("123456789."));
  // A minus is taken only at the front: ignored after 12, accepted after Home.
  Type(A, "12-");
  EXPECT_EQ(A->text(), QStringLiteral("12"));
  QTest::keyClick(A, Qt::Key_Home);
  TypeOn(A, "-");
  EXPECT_EQ(A->text(), QStringLiteral("-12"));
  QTest::keyClick(A, Qt::Key_End);
  // The first separator and the 5 are taken, the second separator is dropped.
  TypeOn(A, ".5.");
  EXPECT_EQ(A->text(), T("-12.5"));
  QTest::keyClick(A, Qt::Key_Home);
  QTest::keyClick(A, Qt::Key_Delete);
  EXPECT_EQ(A->text(), T("12.5"));
  QTest::keyClick(A, Qt::Key_Return);
  EXPECT_EQ(A->Value(), 12.5);
}

TEST_P(NumInputTest, PasteTakesANumberInTheInputsFormatAndNothingElse) {
  // The blanks are dropped and the comma becomes the locale's separator, so this pastes in the
  // English case too.
  QGuiApplication::clipboard()->setText(QStringLiteral(" 3,75 "));
  A->selectAll();
  QTest::keySequence(A, QKeySequence::Paste);
  EXPECT_EQ(A->text(), T("3.75"));
  // A refused paste leaves the selected text in place instead of deleting it.
  QGuiApplication::clipboard()->setText(QStringLiteral("inf"));
  A->selectAll();
  QTest::keySequence(A, QKeySequence::Paste);
  EXPECT_EQ(A->text(), T("3.75"));
  QTest::keyClick(A, Qt::Key_Return);
  EXPECT_EQ(A->Value(), 3.75);
  // Pasting itself fires nothing; the one event comes from Return.
  EXPECT_EQ(After, 1);
  // The context menu's paste passes no key filter: leaving converts it.
  A->selectAll();
  QGuiApplication::clipboard()->setText(QStringLiteral("7"));
  A->paste();
  QTest::keyClick(A, Qt::Key_Tab);
  Settle();
  EXPECT_EQ(A->Value(), 7);
  EXPECT_EQ(After, 2);
}

TEST_P(NumInputTest, EscapeRestoresTheTextAndSelectsIt) {
  A->SetValue(3);
  Type(A, "45");
  EXPECT_EQ(A->text(), QStringLiteral("45"));
  // An Escape passed on to the dialog would close it, so the field has to consume the key.
  QTest::keyClick(A, Qt::Key_Escape);
  EXPECT_EQ(A->text(), T("3.00"));
  EXPECT_EQ(A->selectedText(), A->text());
  EXPECT_TRUE(Dialog->isVisible());  // Escape stayed in the field
}

TEST_P(NumInputTest, KeyHandlerTurningAKeyIntoEnterTakesTheTextUnchecked) {
  A->SetMax(10);
  A->SetValidate(true);
  // The key comes by reference and can be swapped. Here the 9 becomes Enter (13) before it is
  // typed, so the text is still 12 and is taken although the maximum is 10.
  A->OnKeyPress = [](TMavaNumInput*, char16_t& Key) {
    if (Key == u'9') Key = 13;
  };
  Type(A, "129");
  EXPECT_EQ(Before, 1);
  EXPECT_EQ(After, 1);
  EXPECT_EQ(A->Value(), 12);
}

TEST_P(NumInputTest, EnterAndArrowsMoveTheFocusAfterTheKey) {
  A->SetTabOnEnterKey(true);
  Type(A, "7");
  QTest::keyClick(A, Qt::Key_Return);
  // The move is only queued while the key is handled, so A keeps the focus until Settle runs.
  EXPECT_TRUE(A->hasFocus());  // queued: not yet
  Settle();
  EXPECT_TRUE(B->hasFocus());
  EXPECT_EQ(A->Value(), 7);
  // Arrow keys need no SetTabOnEnterKey, which B never got.
  QTest::keyClick(B, Qt::Key_Up);
  Settle();
  EXPECT_TRUE(A->hasFocus());
  QTest::keyClick(A, Qt::Key_Down);
  Settle();
  EXPECT_TRUE(B->hasFocus());
}

TEST_P(NumInputTest, ScreenReaderReadsTheLabelAndTheValue) {
  A->SetValue(2.5);
  QAccessibleInterface* I = QAccessible::queryAccessibleInterface(A);
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(I->role(), QAccessible::EditableText);
  EXPECT_EQ(I->text(QAccessible::Name), QStringLiteral("Draft \u0394T"));
  EXPECT_EQ(I->text(QAccessible::Value), T("2.50"));
  EXPECT_TRUE(A->focusPolicy() & Qt::TabFocus);
}

// Runs every case once per locale. The name becomes part of the test's name, so it must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Locales, NumInputTest,
                         testing::Values(TNumInputLocale{"English", '.', QLocale::English},
                                         TNumInputLocale{"German", ',', QLocale::German},
                                         // French groups digits with a narrow no-break space.
                                         TNumInputLocale{"French", ',', QLocale::French}),
                         [](const testing::TestParamInfo<TNumInputLocale>& I) { return std::string(I.param.Name); });
