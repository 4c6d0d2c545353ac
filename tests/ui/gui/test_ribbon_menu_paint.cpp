// A drop-down QMenu drawn by the ribbon: its entries take the sizes the
// ribbon measures, the gutter the header colour, separators the tab's
// border colour, the selected entry the hot-track frame, and a recent-file
// entry its lock line in red.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>

#include "ui/RibbonAppearance.h"
#include "ui/RibbonImageList.h"
#include "ui/gui/RibbonPaneView.h"

namespace {
class TRibbonMenuPaintApp : public testing::Environment {
 public:
  void SetUp() override {
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "test_ui_gui";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
};
const testing::Environment* const RibbonMenuPaintApp = testing::AddGlobalTestEnvironment(new TRibbonMenuPaintApp);

QColor RibbonMenuPixel(const QImage& Picture, const QPoint& P) { return Picture.pixelColor(P); }
}  // namespace

TEST(ribbon_MenuPaint, QMenuEntriesAreDrawnByTheRibbon) {
  QWidget owner;
  TRibbonAppearance look;
  look.Reset(TRibbonStyle::rsOffice2019Gray);
  TRibbonImageList images(16, 16);
  QImage red(16, 16, QImage::Format_ARGB32);
  red.fill(qRgba(255, 0, 0, 255));
  images.Add(red);

  TRibbonDropdownQMenu menu(&owner);
  QAction* open = menu.Menu()->addAction("&Open");
  open->setProperty("ImageIndex", 0);
  menu.Menu()->addSeparator();
  QAction* file = menu.Menu()->addAction("hull.fbm");
  QAction* off = menu.Menu()->addAction("Disabled");
  off->setEnabled(false);
  TRibbonMenuEntry details;
  details.Folder = u"/ships";
  details.VersionText = u"Version 5";
  details.DateText = u"Today";
  details.Locked = true;
  details.LockedBy = u"bob";
  QImage preview(60, 60, QImage::Format_ARGB32);
  preview.fill(qRgba(0, 200, 0, 255));
  menu.SetFileEntry(file, details, preview);
  menu.SetImages(&images);
  menu.PrepareDropdownMenu(look);
  menu.Menu()->ensurePolished();
  menu.Menu()->adjustSize();

  const QRect ro = menu.Menu()->actionGeometry(open), rs = menu.Menu()->actionGeometry(menu.Menu()->actions()[1]);
  const QRect rf = menu.Menu()->actionGeometry(file);
  EXPECT_EQ(rs.height(), 10);       // a separator, whatever the font
  EXPECT_GE(ro.height(), 16 + 2);   // the image cell and 2
  EXPECT_GE(rf.height(), 60 + 2);   // the preview at its own size
  EXPECT_GT(rf.width(), 60);

  QImage shot = menu.Menu()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(RibbonMenuPixel(shot, ro.topLeft() + QPoint(2, 1)), ToQColor(look.Headercolor()));
  EXPECT_EQ(RibbonMenuPixel(shot, ro.topLeft() + QPoint((32 - 16) / 2 + 2, ro.height() / 2)), QColor(255, 0, 0));
  EXPECT_EQ(RibbonMenuPixel(shot, QPoint(rs.left() + rs.width() / 2, rs.bottom())), ToQColor(look.Tab.BorderColor));
  // The recent file's lock line is red somewhere right of its gutter.
  bool redLine = false;
  for (int y = rf.top(); y <= rf.bottom() && !redLine; ++y)
    for (int x = rf.left() + 40; x <= rf.right() && !redLine; ++x)
      redLine = shot.pixelColor(x, y) == QColor(255, 0, 0);
  EXPECT_TRUE(redLine);
  EXPECT_EQ(RibbonMenuPixel(shot, rf.topLeft() + QPoint(33, rf.height() / 2)), QColor(0, 200, 0));  // the preview

  menu.Menu()->setActiveAction(open);
  shot = menu.Menu()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(RibbonMenuPixel(shot, ro.topLeft()), ToQColor(look.Element.HotTrackFrameColor));
  EXPECT_EQ(RibbonMenuPixel(shot, ro.topLeft() + QPoint(ro.width() / 2, 1)), ToQColor(look.Element.HotTrackGradientToColor));
}
