// The main window's ribbon as a screen reader reads it through QAccessible:
// the tab list and its tabs, the active tab's panes as named groups, the
// items as buttons and check boxes named by their captions without "&",
// described by their hints, with their states, and a press action that
// runs the command.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>

#include "app/gui/MavaApplication.h"
#include "app/gui/MavaMainForm.h"
#include "model/gui/MavaControlPointForm.h"
#include "support/OpenGLTestApplication.h"
#include "support/TempXdgHome.h"
#include "ui/RibbonBuilder.h"
#include "model/MavaEdit.h"
#include "ui/RibbonComboBox.h"
#include "ui/RibbonGallery.h"
#include "ui/gui/Ribbon.h"

namespace {
TMainFormOptions AccessHeadless() {
  TMainFormOptions O;
  O.CheckOpenGL = false;
  return O;
}
QAccessibleInterface* AccessChildNamed(QAccessibleInterface* Parent, const QString& Name) {
  for (int i = 0; i < Parent->childCount(); ++i)
    if (QAccessibleInterface* c = Parent->child(i); c && c->text(QAccessible::Name) == Name) return c;
  return nullptr;
}
}  // namespace

TEST(RibbonAccess, TabsPanesAndItemsWithNamesRolesStatesAndPress) {
  TTempXdgHome Home;
  TMainForm F(AccessHeadless());
  // No viewport windows: there is no OpenGL offscreen.
  F.OnCreateDefaultViewport = [](TMainForm&) {};
  F.resize(1200, 700);
  F.show();
  TRibbon& R = *F.Ribbon();
  R.Control().SetTabIndex(0);
  F.UpdateMenu();
  QAccessibleInterface* Ribbon = QAccessible::queryAccessibleInterface(&R);
  ASSERT_NE(Ribbon, nullptr);
  EXPECT_EQ(Ribbon->role(), QAccessible::ToolBar);
  EXPECT_EQ(Ribbon->text(QAccessible::Name), "Ribbon");

  QAccessibleInterface* Tabs = Ribbon->child(0);
  ASSERT_NE(Tabs, nullptr);
  EXPECT_EQ(Tabs->role(), QAccessible::PageTabList);
  EXPECT_EQ(Tabs->parent()->object(), &R);
  ASSERT_EQ(Tabs->childCount(), 5);
  QStringList Names;
  for (int i = 0; i < Tabs->childCount(); ++i) {
    EXPECT_EQ(Tabs->child(i)->role(), QAccessible::PageTab);
    EXPECT_EQ(Tabs->child(i)->parent()->object(), Tabs->object());
    Names << Tabs->child(i)->text(QAccessible::Name);
  }
  EXPECT_EQ(Names, QStringList({"Home", "View", "Import and export", "Calculations", "Settings"}));
  EXPECT_TRUE(Tabs->child(0)->state().selected);
  EXPECT_FALSE(Tabs->child(1)->state().selected);
  EXPECT_TRUE(Tabs->child(0)->rect().isValid());

  // Home's panes: File, Edit, Control net, Surface.
  ASSERT_EQ(Ribbon->childCount(), 1 + 4);
  QAccessibleInterface* File = Ribbon->child(1);
  EXPECT_EQ(File->role(), QAccessible::Grouping);
  EXPECT_EQ(File->text(QAccessible::Name), "File");
  EXPECT_EQ(Ribbon->indexOfChild(File), 1);
  QAccessibleInterface* Open = AccessChildNamed(File, "Open...");
  ASSERT_NE(Open, nullptr);
  EXPECT_EQ(Open->role(), QAccessible::ButtonDropDown);
  EXPECT_EQ(Open->text(QAccessible::Description), "Open a model file");
  EXPECT_TRUE(Open->state().hasPopup);
  EXPECT_FALSE(Open->state().disabled);
  EXPECT_EQ(Open->parent()->object(), File->object());
  EXPECT_TRUE(File->rect().contains(Open->rect().center()));
  QAccessibleInterface* Save = AccessChildNamed(File, "Save");  // "&Save"
  ASSERT_NE(Save, nullptr);
  EXPECT_EQ(Save->role(), QAccessible::Button);
  EXPECT_TRUE(Save->state().disabled);  // nothing to save
  EXPECT_TRUE(Save->actionInterface()->actionNames().isEmpty());
  // A hidden command's button says so.
  F.Action("file.print")->setVisible(false);
  EXPECT_TRUE(AccessChildNamed(File, "Print...")->state().invisible);
  F.Action("file.print")->setVisible(true);
  EXPECT_FALSE(AccessChildNamed(File, "Print...")->state().invisible);

  // The keyboard's focus shows in the states.
  R.EnterKeyboard();
  EXPECT_TRUE(Tabs->child(0)->state().focused);
  R.Control().KeyPress(TRibbonKey::Down);
  EXPECT_TRUE(Open->state().focused);
  EXPECT_FALSE(Tabs->child(0)->state().focused);
  R.Control().KeyPress(TRibbonKey::Escape);

  // Pressing a tab selects it; the View tab's toggle is a check box whose
  // press runs the command.
  Tabs->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(R.Control().TabIndex(), 1);
  QAccessibleInterface* Show = AccessChildNamed(Ribbon, "Show");
  ASSERT_NE(Show, nullptr);
  QAccessibleInterface* Points = AccessChildNamed(Show, "Control point window");
  ASSERT_NE(Points, nullptr);
  EXPECT_EQ(Points->role(), QAccessible::CheckBox);
  EXPECT_TRUE(Points->state().checkable);
  EXPECT_FALSE(Points->state().checked);
  ASSERT_EQ(Points->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::toggleAction()});
  Points->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  F.UpdateMenu();
  EXPECT_TRUE(F.Action("view.controlpoint")->isChecked());
  EXPECT_TRUE(Points->state().checked);
  Points->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  F.UpdateMenu();
  EXPECT_FALSE(Points->state().checked);
  F.close();
}

TEST(RibbonAccess, ComboBoxesAndGalleriesWithTheirTextsEntriesAndHeadings) {
  TTempXdgHome Home;
  TMainForm F(AccessHeadless());
  F.OnCreateDefaultViewport = [](TMainForm&) {};
  F.resize(1400, 700);
  F.show();
  TRibbon& R = *F.Ribbon();
  F.UpdateMenu();
  // The precision box: a combo box whose value is the shown text.
  R.Control().SetActiveTab(RibbonTabOf(R.Control(), F.PrecisionBox()));
  QAccessibleInterface* Box = QAccessible::queryAccessibleInterface(F.PrecisionBox());
  ASSERT_NE(Box, nullptr);
  EXPECT_EQ(Box->role(), QAccessible::ComboBox);
  EXPECT_EQ(Box->text(QAccessible::Name), "Precision");
  EXPECT_EQ(Box->text(QAccessible::Value), F.PrecisionBox()->GetDisplayText());
  EXPECT_FALSE(Box->text(QAccessible::Value).isEmpty());
  EXPECT_TRUE(Box->state().hasPopup);
  EXPECT_FALSE(Box->state().disabled);
  QAccessibleInterface* Surface = Box->parent();
  ASSERT_NE(Surface, nullptr);
  EXPECT_EQ(Surface->text(QAccessible::Name), "Surface");
  EXPECT_GE(Surface->indexOfChild(Box), 0);
  QAccessibleInterface* Layers = QAccessible::queryAccessibleInterface(F.LayerBox());
  ASSERT_NE(Layers, nullptr);
  EXPECT_EQ(Layers->role(), QAccessible::ComboBox);
  EXPECT_EQ(Layers->text(QAccessible::Value), F.LayerBox()->GetDisplayText());

  // The scheme gallery: a list of its schemes, the current one selected; a
  // press on an entry picks that scheme.
  R.Control().SetActiveTab(RibbonTabOf(R.Control(), F.ColorSchemeGallery()));
  QAccessibleInterface* Schemes = QAccessible::queryAccessibleInterface(F.ColorSchemeGallery());
  ASSERT_NE(Schemes, nullptr);
  EXPECT_EQ(Schemes->role(), QAccessible::List);
  EXPECT_EQ(Schemes->text(QAccessible::Name), "Colour scheme");
  ASSERT_EQ(Schemes->childCount(), 9);
  QAccessibleInterface* Dark = AccessChildNamed(Schemes, "Dark");
  ASSERT_NE(Dark, nullptr);
  EXPECT_EQ(Dark->role(), QAccessible::ListItem);
  EXPECT_EQ(Dark->parent(), Schemes);
  EXPECT_EQ(Schemes->indexOfChild(Dark), 4);
  EXPECT_FALSE(Dark->state().selected);
  ASSERT_NE(Dark->actionInterface(), nullptr);
  Dark->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(R.Control().Style(), TRibbonStyle::rsMetroDark);
  EXPECT_TRUE(Dark->state().selected);

  // The reference images: category items as headings, images by their names.
  QImage Picture(40, 20, QImage::Format_RGB32);
  Picture.fill(Qt::gray);
  F.Model().Edit->PasteBackgroundImage(Picture, 3)->Name = "lines <plan>";
  F.FillReferenceImages();
  QAccessibleInterface* Images = QAccessible::queryAccessibleInterface(F.ReferenceImageGallery());
  ASSERT_NE(Images, nullptr);
  EXPECT_EQ(Images->role(), QAccessible::List);
  ASSERT_EQ(Images->childCount(), 2);
  EXPECT_EQ(Images->child(0)->role(), QAccessible::Heading);
  EXPECT_EQ(Images->child(0)->text(QAccessible::Name), "Profile view");
  EXPECT_EQ(Images->child(1)->role(), QAccessible::ListItem);
  EXPECT_EQ(Images->child(1)->text(QAccessible::Name), "lines <plan>");
  F.Model().SetFileChanged(false);
}
