// Pictures of a ribbon compared pixel by pixel with reviewed references in
// tests/data/ribbon/ (written by tests/data/ribbon/make_references.sh): the
// nine colour schemes at 1x, and at 2x (the program run again with Qt's
// scale factor 2) the tab bar, the pane borders and a separator where the
// 192 column of the metrics puts them, worked out by hand.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include "support/ToolMode.h"
#include "support/WidgetTestApplication.h"
#include "ui/RibbonBuilder.h"
#include "ui/RibbonImageList.h"
#include "ui/gui/Ribbon.h"
#include "support/TestFolders.h"

namespace {

const testing::Environment* const ScreensApp =
    testing::AddGlobalTestEnvironment(new TWidgetTestApplication("test_ui_gui"));

// A ribbon of two tabs and a context tab: "File" with two large buttons and
// a separator between them, "Edit" with three small buttons (the middle
// one disabled, the last one checked).
struct TScreenRibbon {
  QWidget Window;
  TRibbon* R;
  std::vector<std::unique_ptr<QAction>> Actions;
  explicit TScreenRibbon(int Scheme) {
    R = new TRibbon(&Window);
    R->SetGlyphNames({"open", "save", "undo", "redo", "checkmodel"});
    auto add = [&](const char* Id, const char* Text, const char* Image, bool Enabled = true, bool Checked = false) {
      auto a = std::make_unique<QAction>(Text);
      a->setObjectName(Id);
      a->setProperty("ImageName", QString(Image));
      a->setStatusTip(Text);
      a->setEnabled(Enabled);
      a->setCheckable(Checked);
      a->setChecked(Checked);
      Actions.push_back(std::move(a));
    };
    add("open", "&Open", "open");
    add("save", "&Save", "save");
    add("undo", "&Undo", "undo");
    add("redo", "&Redo", "redo", false);
    add("check", "&Check", "checkmodel", true, true);
    TRibbonDescription d;
    d.Contexts.push_back({"Picture", "Picture", RGBHex(0xE07020), true});
    TRibbonItemDescription open, spacer, save, undo, redo, check;
    open.Command = "open", open.Kind = TRibbonItemKind::Large;
    spacer.Kind = TRibbonItemKind::Spacer;
    save.Command = "save", save.Kind = TRibbonItemKind::Large;
    undo.Command = "undo", undo.BeginsColumn = true;
    redo.Command = "redo";
    check.Command = "check", check.Toggle = true;
    d.Tabs.push_back({"Home", "Home", "", 0, {{"File", "File", "", 0, {open, spacer, save}},
                                               {"Edit", "Edit", "", 1, {undo, redo, check}}}});
    d.Tabs.push_back({"View", "View", "", 0, {}});
    d.Tabs.push_back({"Picture", "Picture", "Picture", 0, {}});
    TRibbonBuildServices s;
    s.ActionOf = [this](const std::string& Id) -> QAction* {
      for (auto& a : Actions)
        if (a->objectName().toStdString() == Id) return a.get();
      return nullptr;
    };
    s.ImageIndexOf = R->ImageIndexResolver();
    BuildRibbon(d, R->Control(), R, s);
    TRibbonStyle style;
    EXPECT_TRUE(RibbonStyleFromIndex(Scheme, style));
    R->SetStyle(style);
    R->Control().SetTabIndex(0);
    R->setGeometry(0, 0, 420, R->height());
    Window.resize(420, R->height());
    Window.show();
    QCoreApplication::processEvents();
  }
  QImage Picture() { return R->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

QString ReferencePath(const QString& Name) { return QString(ORLAVO_TEST_DATA) + "/ribbon/" + Name; }

void ExpectSamePicture(const QImage& Actual, const QString& Name) {
  const QImage Ref = QImage(ReferencePath(Name)).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(Ref.isNull()) << "no reference " << Name.toStdString();
  ASSERT_EQ(Actual.size(), Ref.size()) << Name.toStdString();
  int Differ = 0;
  QPoint First(-1, -1);
  for (int y = 0; y < Ref.height(); ++y)
    for (int x = 0; x < Ref.width(); ++x)
      if (Actual.pixel(x, y) != Ref.pixel(x, y)) {
        if (Differ++ == 0) First = {x, y};
      }
  if (Differ > 0) {
    const QString Kept = QDir::temp().filePath(QStringLiteral("actual_") + Name);
    Actual.save(Kept);
    ADD_FAILURE() << Name.toStdString() << ": " << Differ << " pixels differ, the first at " << First.x() << ","
                  << First.y() << " (the picture made is " << Kept.toStdString() << ")";
  }
}

QColor RgbOf(TGraphicsColor C) { return ToQColor(C); }

// The checks of the 2x picture, against positions from the 192 column.
void CheckDoublePicture(TScreenRibbon& S, const QImage& P) {
  ASSERT_EQ(S.R->devicePixelRatioF(), 2.0);
  TRibbonControl& C = S.R->Control();
  EXPECT_EQ(C.Metrics().PixelsPerInch, 192);
  // 420 logical pixels wide, RibbonTotalHeight 224 high.
  ASSERT_EQ(P.size(), QSize(840, 224));
  const TRibbonAppearance& A = C.Appearance();
  // The tab bar: rows 0..43 are the strip; row 44 (TabStripHeight) is the
  // body's top line right of the last tab, up to Width - RibbonRounding.
  const T2DIntRect& last = C.TabRects().back();
  EXPECT_EQ(C.TabRects().front().Left, 6);  // RibbonRounding
  EXPECT_EQ(P.pixelColor(last.Right + 10, 44), RgbOf(A.Tab.BorderColor));
  EXPECT_EQ(P.pixelColor(840 - 6, 44), RgbOf(A.Tab.BorderColor));
  EXPECT_EQ(P.pixelColor(last.Right + 10, 20), RgbOf(A.Headercolor()));
  // The body's side lines at x = 0 and 839 from 44 + 6 to 224 - 6.
  EXPECT_EQ(P.pixelColor(0, 120), RgbOf(A.Tab.BorderColor));
  EXPECT_EQ(P.pixelColor(839, 120), RgbOf(A.Tab.BorderColor));
  // The contents: left RibbonFrameSize 2 + TabBodyLeftGap 4 = 6, top
  // 44 + 2 + 4 = 50, bottom 224 - 2 - 2 - 1 = 219.
  EXPECT_EQ(C.TabContentsRect(), T2DIntRect(6, 50, 840 - 2 - 4 - 1, 219));
  TRibbonTab* home = C.ActiveTab();
  TRibbonPane* file = home->Panes().Items(0);
  TRibbonPane* edit = home->Panes().Items(1);
  EXPECT_EQ(file->Rect().Left, 6);
  EXPECT_EQ(file->Rect().Top, 50);
  EXPECT_EQ(file->Rect().Bottom, 219);
  // The next pane PaneSpacing (6) to the right.
  EXPECT_EQ(edit->Rect().Left, file->Rect().Right + 1 + 6);
  // Pane borders half-way down: a frame's left edge, or a divider
  // PaneHalfFrameSize (2) right of the pane.
  const TGraphicsColor dark = A.Pane.BorderDarkColor, light = A.Pane.BorderLightColor;
  for (TRibbonPane* pane : {file, edit}) {
    const std::int32_t L = pane->Rect().Left, R = pane->Rect().Right;
    switch (A.Pane.Style) {
      case TRibbonPaneStyle::PsRectangleFlat:
      case TRibbonPaneStyle::PsRectangleEtched: EXPECT_EQ(P.pixelColor(L, 120), RgbOf(dark)); break;
      case TRibbonPaneStyle::PsRectangleRaised: EXPECT_EQ(P.pixelColor(L, 120), RgbOf(light)); break;
      case TRibbonPaneStyle::PsDividerFlat: EXPECT_EQ(P.pixelColor(R + 2, 120), RgbOf(dark)); break;
      case TRibbonPaneStyle::PsDividerEtched:
        EXPECT_EQ(P.pixelColor(R + 1, 120), RgbOf(dark));
        EXPECT_EQ(P.pixelColor(R + 2, 120), RgbOf(light));
        break;
      case TRibbonPaneStyle::PsDividerRaised:
        EXPECT_EQ(P.pixelColor(R + 1, 120), RgbOf(light));
        EXPECT_EQ(P.pixelColor(R + 2, 120), RgbOf(dark));
        break;
    }
  }
  // The separator: 3 scaled to 6 plus two SmallItemGaps of 4, 14 wide; its
  // line in the middle column from 2 below the item's top to 2 above its
  // bottom.
  auto* spacer = dynamic_cast<TRibbonSpacer*>(file->Items().Items(1));
  ASSERT_NE(spacer, nullptr);
  const T2DIntRect sr = spacer->ItemRect();
  EXPECT_EQ(sr.Width(), 14);
  const int sx = (sr.Left + sr.Right) / 2;
  EXPECT_EQ(P.pixelColor(sx, sr.Top + 2), RgbOf(A.Element.ActiveInnerDarkColor));
  EXPECT_EQ(P.pixelColor(sx, sr.Bottom - 2), RgbOf(A.Element.ActiveInnerDarkColor));
  EXPECT_NE(P.pixelColor(sx, sr.Top + 1), RgbOf(A.Element.ActiveInnerDarkColor));
  // The large buttons' images are 64 device pixels (LargeButtonImageSize).
  EXPECT_EQ(S.R->Control().Images()->Width(), 64);
}

int RunDoubleChild(const char* Filter, const QString& WriteTo) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ORLAVO_RIBBON_2X_CHILD", "1");
  env.insert("QT_SCALE_FACTOR", "2");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  if (!WriteTo.isEmpty()) env.insert("ORLAVO_RIBBON_REFERENCES", WriteTo);
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + Filter});
  if (!p.waitForFinished(120000)) return -1;
  if (p.exitCode() != 0) ADD_FAILURE() << p.readAll().toStdString();
  return p.exitCode();
}

// Writes the references: the nine schemes here, the 2x picture in a child.
const bool ScreensToolRegistered = toolmode::Register(
    "ORLAVO_RIBBON_REFERENCES", "ribbon_ScreensTool", "Write", __FILE__, __LINE__, [] {
      const QString dir = qEnvironmentVariable("ORLAVO_RIBBON_REFERENCES");
      QDir().mkpath(dir);
      if (qEnvironmentVariableIsSet("ORLAVO_RIBBON_2X_CHILD")) {
        TScreenRibbon s(3);
        ASSERT_TRUE(s.Picture().save(dir + "/ribbon_2x.png"));
        return;
      }
      for (int scheme = 0; scheme < RibbonStyleCount; ++scheme) {
        TScreenRibbon s(scheme);
        ASSERT_TRUE(s.Picture().save(dir + QStringLiteral("/scheme_%1.png").arg(scheme)));
      }
      EXPECT_EQ(RunDoubleChild("ribbon_ScreensTool.Write", dir), 0);
    });

}  // namespace

TEST(ribbon_Screens, TheNineSchemesAt1xLookAsReviewed) {
  for (int scheme = 0; scheme < RibbonStyleCount; ++scheme) {
    SCOPED_TRACE(scheme);
    TScreenRibbon s(scheme);
    ASSERT_EQ(s.R->devicePixelRatioF(), 1.0);
    ExpectSamePicture(s.Picture(), QStringLiteral("scheme_%1.png").arg(scheme));
  }
}

TEST(ribbon_Screens, At2xBarBordersAndSeparatorsSitWhereTheMetricsPutThem) {
  if (!qEnvironmentVariableIsSet("ORLAVO_RIBBON_2X_CHILD")) {
    EXPECT_EQ(RunDoubleChild("ribbon_Screens.At2xBarBordersAndSeparatorsSitWhereTheMetricsPutThem", QString()), 0);
    return;
  }
  TScreenRibbon s(3);
  const QImage p = s.Picture();
  CheckDoublePicture(s, p);
  ExpectSamePicture(p, QStringLiteral("ribbon_2x.png"));
}
