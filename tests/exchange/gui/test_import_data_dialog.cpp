// The import-data dialog driven by real clicks: load a source, tick a weight
// group on its image, Import, read the messages, Accept; Undo takes it back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "exchange/MavaImportData.h"
#include "exchange/gui/MavaImportDataDlg.h"
#include "model/MavaEdit.h"
#include "model/TavrenUnit.h"
#include "surface/MavaSubdivisionSurface.h"
#include "support/LoadCaseFixtures.h"
#include "support/ModelFixtures.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingFileDialogs.h"
#include "support/TempXdgHome.h"
#include "support/WidgetTestApplication.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"

namespace {

// Registered during static initialisation, so that it is in place before the tests run. GoogleTest
// takes ownership of the environment, hence the bare new.
const testing::Environment* const ImportDialogTestApp =
    testing::AddGlobalTestEnvironment(new TWidgetTestApplication("test_exchange_gui"));

// Adds one weight group and its tanks to the model. The tanks are linked to the group through
// SetWeightGroup, which is what lets the dialog list them below it.
void ImportDialogGroup(TTavren& M, const std::string& Name, std::initializer_list<const char*> Tanks) {
  TMavaWeightGroup* G = TTavrenBase::Create<TMavaWeightGroup>(&M).release();
  M.WeightGroups.Add(G);
  G->SetDescription(Name);
  for (const char* T : Tanks) {
    TMavaTank* Tank = TankListOf(&M)->AddTank(TTavrenBase::Create<TMavaTank>(&M));
    Tank->Name = T;
    Tank->SetWeightGroup(G);
  }
}

// Follows a path such as "Tanks/Ballast tanks" one level at a time, comparing the text of column 0
// exactly. The first match on a level wins, and a part that isn't found gives nullptr. Names that
// contain a slash can't be reached this way.
QTreeWidgetItem* ImportDialogItem(QTreeWidget* Tree, const QString& Path) {
  QTreeWidgetItem* Item = nullptr;
  for (const QString& Part : Path.split('/')) {
    QTreeWidgetItem* Next = nullptr;
    const int n = Item ? Item->childCount() : Tree->topLevelItemCount();
    // The loop also ends once Next is set, so later items with the same text are not looked at.
    for (int i = 0; i < n && !Next; ++i) {
      QTreeWidgetItem* C = Item ? Item->child(i) : Tree->topLevelItem(i);
      if (C->text(0) == Part) Next = C;
    }
    if (!Next) return nullptr;
    Item = Next;
  }
  return Item;
}

// Clicks the middle of the item's icon instead of its text. The item must be scrolled into view
// first, because visualItemRect gives viewport coordinates and the click is sent to the viewport.
void ImportDialogClickImage(QTreeWidget* Tree, QTreeWidgetItem* Item) {
  Tree->scrollToItem(Item);
  const QRect R = Tree->visualItemRect(Item);
  QTest::mouseClick(Tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(R.left() + Tree->iconSize().width() / 2 + 1, R.center().y()));
}

TEST(ImportDataDialog, LoadTickImportAcceptThenUndo) {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  TFileDialogRecorder Files;
  QTemporaryDir Dir;
  auto Source = TTavren::Create();
  ImportDialogGroup(*Source, "Ballast tanks", {"WB 1", "WB 2"});
  ImportDialogGroup(*Source, "Fuel", {"FO 1"});
  const std::string File = Dir.path().toStdString() + "/source.ovm";
  const std::vector<std::uint8_t> Bytes = ModelFileBytes(*Source);
  WriteWholeFile(File, std::string(Bytes.begin(), Bytes.end()));
  auto Target = TTavren::Create();
  TMavaTankList& Tanks = *TankListOf(Target.get());
  // The answer to the file dialog has to be queued before the Load button is clicked, since the
  // click asks for it at once.
  Files.Accept(File);

  bool Clicked = false;
  // RunImportDataDialog blocks in the dialog's own event loop. The zero timer fires inside that
  // loop, when the dialog is the active modal widget, and does the clicking from there.
  QTimer::singleShot(0, [&] {
    auto* D = dynamic_cast<TMavaImportDataDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(D, nullptr);
    // Before a source is loaded the tree is empty, and neither Import nor OK can be pressed.
    EXPECT_EQ(D->ImportTree()->topLevelItemCount(), 0);
    EXPECT_FALSE(D->ImportButton()->isEnabled());
    EXPECT_FALSE(D->OKButton()->isEnabled());
    QTest::mouseClick(D->LoadButton(), Qt::LeftButton);
    ASSERT_EQ(Files->Opened.size(), 1u);
    EXPECT_EQ(Files->Opened[0].Filter, "Orlavo files (*.ovm)|*.ovm");
    // An item below a collapsed parent has no visible rectangle, so the tree must be open before
    // the image can be clicked.
    D->ImportTree()->expandAll();
    QTreeWidgetItem* Group = ImportDialogItem(D->ImportTree(), "Tanks/Ballast tanks");
    ASSERT_NE(Group, nullptr);
    ImportDialogClickImage(D->ImportTree(), Group);
    TImportNode* Category = D->Importer().CategoryNode(TImportCategory::Tanks);
    // Ticking the group ticks both of its tanks but leaves "Fuel" alone, so the category above
    // them is only partly ticked.
    EXPECT_EQ(Category->State, csPartly);
    for (const auto& T : Category->Children[0]->Children) EXPECT_EQ(T->State, csTicked);
    EXPECT_EQ(Category->Children[1]->State, csUnticked);
    EXPECT_TRUE(D->ImportButton()->isEnabled());
    QTest::mouseClick(D->ImportButton(), Qt::LeftButton);
    EXPECT_TRUE(D->LogPanel()->isVisible());
    EXPECT_EQ(D->LogPanel()->currentIndex(), 0);
    // One of the two groups and its two tanks are counted; "Fuel" and "FO 1" were not ticked.
    EXPECT_EQ(D->InfoLog()->toPlainText(), "Imported 1 weight groups\nImported 2 tanks");
    EXPECT_TRUE(D->ErrorLog()->toPlainText().isEmpty());
    // Saves a picture of the dialog when the variable holds a file path; unset or empty, nothing
    // is saved.
    if (const QByteArray Shot = qgetenv("ORLAVO_IMPORT_SCREENSHOT"); !Shot.isEmpty())
      D->grab().save(QString::fromLocal8Bit(Shot));
    // An ASSERT in the lambda only leaves the lambda. The flag shows the outer test that the steps
    // before the last click were all reached.
    Clicked = true;
    QTest::mouseClick(D->OKButton(), Qt::LeftButton);
  });
  EXPECT_TRUE(RunImportDataDialog(*Target, nullptr));
  EXPECT_TRUE(Clicked);
  // Asserted, because the next check reads the tank at index 1.
  ASSERT_EQ(Tanks.TankCount(), 2);
  EXPECT_EQ(Tanks.Tank(1)->Name, "WB 2");
  EXPECT_TRUE(Target->GetFileChanged());
  // A single undo step takes back the group and both tanks together.
  Target->Edit->Undo();
  EXPECT_EQ(TankListOf(Target.get())->TankCount(), 0);
}

TEST(ImportDataDialog, CancelWithoutASourceChangesNothing) {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  auto Target = TTavren::Create();
  // The model's file bytes serve as its fingerprint: equal bytes afterwards mean that nothing
  // which gets stored has changed.
  const std::vector<std::uint8_t> Before = ModelFileBytes(*Target);
  QTimer::singleShot(0, [&] {
    auto* D = dynamic_cast<TMavaImportDataDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(D, nullptr);
    EXPECT_FALSE(D->OKButton()->isEnabled());
    QTest::mouseClick(D->CancelButton(), Qt::LeftButton);
  });
  // Cancelling makes the call return false, and no undo step is added.
  EXPECT_FALSE(RunImportDataDialog(*Target, nullptr));
  EXPECT_EQ(ModelFileBytes(*Target), Before);
  EXPECT_EQ(Target->NumberOfUndoObjects(), 0);
}

// Imports made while the dialog was open, twice, into a model with tanks,
// conditions and layers, all go when it is cancelled: the bytes come back
// and no undo step is left.
TEST(ImportDataDialog, CancelAfterImportsGivesTheModelBackToTheByte) {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  TFileDialogRecorder Files;
  QTemporaryDir Dir;
  auto Source = TTavren::Create();
  ImportDialogGroup(*Source, "Ballast tanks", {"WB 1", "WB 2"});
  const std::string File = Dir.path().toStdString() + "/source.ovm";
  const std::vector<std::uint8_t> Bytes = ModelFileBytes(*Source);
  WriteWholeFile(File, std::string(Bytes.begin(), Bytes.end()));
  auto Target = TTavren::Create();
  // The target starts with content of its own, so the test can tell restoring the model from
  // merely emptying it.
  BuildLoadCaseExample(*Target);
  Target->Surface->AddNewLayer();
  // Building the example may leave undo steps and the changed flag behind. Both are cleared, so
  // the checks at the end see only what the dialog did.
  Target->ClearUndo();
  Target->SetFileChanged(false);
  const int TanksBefore = TankListOf(Target.get())->TankCount();
  const std::vector<std::uint8_t> Before = ModelFileBytes(*Target);
  // Cleared once more after the bytes are taken, so that the flag starts out false for the dialog.
  Target->SetFileChanged(false);
  Files.Accept(File);
  bool Imported = false;
  QTimer::singleShot(0, [&] {
    auto* D = dynamic_cast<TMavaImportDataDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(D, nullptr);
    QTest::mouseClick(D->LoadButton(), Qt::LeftButton);
    D->ImportTree()->expandAll();
    QTreeWidgetItem* Group = ImportDialogItem(D->ImportTree(), "Tanks/Ballast tanks");
    ASSERT_NE(Group, nullptr);
    ImportDialogClickImage(D->ImportTree(), Group);
    QTest::mouseClick(D->ImportButton(), Qt::LeftButton);
    // The second import runs with the same ticks, so cancelling has to take back more than one
    // import.
    QTest::mouseClick(D->ImportButton(), Qt::LeftButton);
    // Has to be read before Cancel, since afterwards the count is back at TanksBefore and would
    // not show that an import took place.
    Imported = TankListOf(Target.get())->TankCount() > TanksBefore;
    QTest::mouseClick(D->CancelButton(), Qt::LeftButton);
  });
  EXPECT_FALSE(RunImportDataDialog(*Target, nullptr));
  EXPECT_TRUE(Imported);
  EXPECT_EQ(TankListOf(Target.get())->TankCount(), TanksBefore);
  EXPECT_EQ(ModelFileBytes(*Target), Before);
  EXPECT_EQ(Target->NumberOfUndoObjects(), 0);
  EXPECT_FALSE(Target->GetFileChanged());
}

}  // namespace
