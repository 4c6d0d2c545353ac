/*
 * Runs the modal pick dialogs and plays the user from inside them. A dialog call blocks until its
 * dialog closes, so a test first hands WhenDialogOpens a callback and then makes the call; the
 * timer fires within the dialog's own event loop, finds the active modal widget and passes it on.
 * The callback looks up widgets by object name through Child and must close the dialog, or the
 * call does not return. The fixture creates the shared application and resets the screen metrics
 * after a test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <functional>

#include "platform/ScreenMetrics.h"
#include "foundation/MavaFileTools.h"
#include "foundation/gui/MavaPickDialogs.h"

// fontconfig keeps its configuration until process exit, which the leak
// checker reports once the offscreen platform has loaded fonts. Weak, so that
// other GUI test files may carry the same hook.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

void EnsureApplication() {
  if (QCoreApplication::instance()) return;
  // The platform is chosen while QApplication is constructed, so this must come first. A value set
  // by the caller wins.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // QApplication keeps a reference to argc and uses argv later, so they must outlive this
  // function.
  static int argc = 1;
  static char name[] = "test_foundation_gui";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // lives for the whole test run
}

// Plays the user: once the dialog is up, Answer looks at it and closes it.
void WhenDialogOpens(std::function<void(QDialog&)> Answer) {
  auto* poll = new QTimer;
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [poll, Answer] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    // Stopped before Answer runs, so that events processed there cannot start it a second time.
    // deleteLater, because deleting the timer here would destroy the lambda that is still running.
    poll->stop();
    poll->deleteLater();
    Answer(*dialog);
  });
  poll->start();
}

template <class T>
T* Child(QDialog& d, const char* name) {
  T* w = d.findChild<T*>(name);
  EXPECT_NE(w, nullptr) << name;
  return w;
}

class PickDialogs : public ::testing::Test {
protected:
  void SetUp() override { EnsureApplication(); }
  void TearDown() override { SetScreenMetrics(TScreenMetrics{}); }
};

}  // namespace

TEST_F(PickDialogs, PickItemsAcceptedTakesTheNewMarks) {
  std::vector<bool> checked = {true, false, true};
  int rowsShown = 0;
  // Without this flag, a dialog call that returned before the callback ran would skip the checks
  // inside it unnoticed.
  bool answered = false;
  WhenDialogOpens([&](QDialog& d) {
    auto* list = Child<QListWidget>(d, "ItemList");
    EXPECT_EQ(d.windowTitle(), "Apply to");
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    // Undoes height = rows * (font height + 2) + 10. With a font 14 high, a list of 138 gives 128
    // / 16 = 8, although it holds just three items.
    rowsShown = (list->height() - 10) / (QFontMetrics(list->font()).height() + 2);
    list->item(1)->setCheckState(Qt::Checked);
    list->item(2)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(Child<QPushButton>(d, "OkButton")->text(), "Ok");
    Child<QPushButton>(d, "OkButton")->click();
    answered = true;
  });
  EXPECT_TRUE(PickItemsDialog("Apply to", "Which items?", {"Points", "Edges", "Faces"}, checked));
  EXPECT_TRUE(answered);
  EXPECT_EQ(checked, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(rowsShown, 8);  // at least 8 rows
}

TEST_F(PickDialogs, PickItemsCancelledLeavesTheMarks) {
  std::vector<bool> checked = {false, true};
  WhenDialogOpens([&](QDialog& d) {
    // Changed before cancelling, so that marks copied back by mistake would show up as {true,
    // true}.
    Child<QListWidget>(d, "ItemList")->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(Child<QPushButton>(d, "CancelButton")->text(), "Cancel");
    Child<QPushButton>(d, "CancelButton")->click();
  });
  EXPECT_FALSE(PickItemsDialog("Apply to", "Which?", {"a", "b"}, checked));
  EXPECT_EQ(checked, (std::vector<bool>{false, true}));
}

TEST_F(PickDialogs, PickItemsShowsAtMostTwentyRowsAndScalesWithTheScreen) {
  TScreenMetrics m;
  // 144 / 96 gives a scale of 1.5: a button height of 22 becomes 33 and a margin of 8 becomes 12.
  m.PixelsPerInch = 144;
  SetScreenMetrics(m);
  std::vector<std::string> items;
  for (int i = 0; i < 50; ++i) items.push_back("Item " + std::to_string(i));
  std::vector<bool> checked(items.size(), false);
  WhenDialogOpens([&](QDialog& d) {
    auto* list = Child<QListWidget>(d, "ItemList");
    EXPECT_EQ((list->height() - 10) / (QFontMetrics(list->font()).height() + 2), 20);
    EXPECT_GT(list->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(d.width(), 405);
    auto* ok = Child<QPushButton>(d, "OkButton");
    auto* cancel = Child<QPushButton>(d, "CancelButton");
    EXPECT_EQ(ok->size(), QSize(120, 33));
    EXPECT_EQ(ok->x(), 57);                       // s(38)
    EXPECT_EQ(cancel->x(), 405 - 120 - 57);
    EXPECT_EQ(cancel->y(), list->y() + list->height() + 15);
    EXPECT_EQ(d.height(), cancel->y() + 33 + 13);
    EXPECT_EQ(list->x(), 12);                      // s(8)
    EXPECT_EQ(list->width(), 405 - 24);
    // Escape cancels.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, so an event on the stack will do.
    QApplication::sendEvent(&d, &esc);
  });
  EXPECT_FALSE(PickItemsDialog("Kinds", "Pick", items, checked));
}

TEST_F(PickDialogs, PickItemReturnsTheChosenIndexOrMinusOne) {
  const std::vector<std::string> items = {"English", "Deutsch", "Nederlands", "Français"};
  WhenDialogOpens([&](QDialog& d) {
    auto* combo = Child<QComboBox>(d, "ItemCombo");
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(combo->maxVisibleItems(), 25);
    EXPECT_EQ(combo->currentIndex(), 2);  // preselected
    EXPECT_EQ(d.width(), 350);
    EXPECT_EQ(Child<QPushButton>(d, "OkButton")->size(), QSize(50, 22));
    combo->setCurrentIndex(3);
    Child<QPushButton>(d, "OkButton")->click();
  });
  EXPECT_EQ(PickItemDialog("Language", "Start from", items, 2), 3);

  WhenDialogOpens([&](QDialog& d) {
    auto* combo = Child<QComboBox>(d, "ItemCombo");
    EXPECT_EQ(combo->currentIndex(), 0);  // -1: the first entry
    combo->setCurrentIndex(1);
    Child<QPushButton>(d, "CancelButton")->click();
  });
  EXPECT_EQ(PickItemDialog("Language", "Start from", items, -1), -1);

  // An empty combo box has current index -1, so accepting gives the same result as cancelling.
  WhenDialogOpens([&](QDialog& d) { Child<QPushButton>(d, "OkButton")->click(); });
  EXPECT_EQ(PickItemDialog("Language", "Start from", {}, -1), -1);  // nothing to choose
}
