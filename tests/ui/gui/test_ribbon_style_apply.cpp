// The theme applied to a dialog's widgets for every scheme.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/gui/QtTextMeasurer.h"
#include "ui/ThemeTools.h"

// fontconfig and the desktop bus keep start-up blocks until exit.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

namespace {
class TThemeApplyApp : public testing::Environment {
 public:
  void SetUp() override {
    // A process can hold one QApplication, so this steps back when another environment of the same
    // program has already made it.
    if (QCoreApplication::instance() != nullptr) return;
    // QApplication keeps references to argc and argv for as long as it lives, so they are static
    // and outlast SetUp.
    static int argc = 1;
    static char name[] = "test_ui_gui";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
};
// Registered during static initialisation, before the tests run; GoogleTest takes ownership of the
// environment object.
const testing::Environment* const ThemeApplyApp = testing::AddGlobalTestEnvironment(new TThemeApplyApp);

// The pointers are not owned here: adding a widget to a layout gives it the layout's widget as
// parent, so Dialog deletes them all. Skipped sits directly in the dialog, beside the group.
struct TThemedDialog {
  QDialog Dialog;
  QLabel* Label;
  QLineEdit* Edit;
  QLineEdit* Disabled;
  QLineEdit* Skipped;
  QGroupBox* Group;
  QTableWidget* Grid;
  TThemedDialog() {
    auto* layout = new QVBoxLayout(&Dialog);
    Group = new QGroupBox(QStringLiteral("Group"));
    auto* inner = new QVBoxLayout(Group);
    Label = new QLabel(QStringLiteral("Label"));
    Edit = new QLineEdit;
    Disabled = new QLineEdit;
    Disabled->setEnabled(false);
    Skipped = new QLineEdit;
    inner->addWidget(Label);
    inner->addWidget(Edit);
    inner->addWidget(Disabled);
    Grid = new QTableWidget(2, 2);
    layout->addWidget(Group);
    layout->addWidget(Skipped);
    layout->addWidget(Grid);
  }
};
QColor Q(TGraphicsColor C) { return ToQColor(C); }
}  // namespace

TEST(ribbon_style_Apply, RecoloursEverySchemeAndSkipsWhatItIsTold) {
  for (int s = 0; s < RibbonStyleCount; ++s) {
    // The theme is shared by the whole program, so the scheme and mode set in the previous round
    // are dropped first.
    TThemeTools::ResetTheme();
    TRibbonAppearance a;
    a.Reset(static_cast<TRibbonStyle>(s));
    TThemeTools::SetTheme(s, &a);
    TThemeTools::SetGlobalMode(TComponentThemeMode::ctForceAllComponents);
    TThemedDialog d;
    // Read before ApplyTheme, since the palette found afterwards has to equal this one.
    const QColor skippedBase = d.Skipped->palette().color(QPalette::Base);
    TThemeTools::ApplyTheme(&d.Dialog, {d.Skipped});
    EXPECT_EQ(d.Edit->palette().color(QPalette::Base), Q(a.Element.EditItemBackgroundColor)) << s;
    EXPECT_EQ(d.Edit->palette().color(QPalette::Text), Q(a.Element.EditItemTextColor)) << s;
    // A disabled widget's palette() looks colours up in the disabled group, so this pair checks
    // colours that the enabled edit above does not show.
    EXPECT_EQ(d.Disabled->palette().color(QPalette::Base), Q(a.Tab.GradientFromColor)) << s;
    EXPECT_EQ(d.Disabled->palette().color(QPalette::Text), Q(a.Element.EditItemDisabledTextColor)) << s;
    EXPECT_EQ(d.Group->palette().color(QPalette::Window), Q(a.Tab.GradientFromColor)) << s;
    EXPECT_EQ(d.Group->palette().color(QPalette::WindowText), Q(a.Element.IdleCaptionColor)) << s;
    EXPECT_EQ(d.Grid->palette().color(QPalette::Base), Q(a.Element.EditItemBackgroundColor)) << s;
    EXPECT_EQ(d.Skipped->palette().color(QPalette::Base), skippedBase) << s;
  }
  // Leaves no scheme behind that points the next test at the colours of this one.
  TThemeTools::ResetTheme();
}

TEST(ribbon_style_Apply, PlatformThemeModeChangesNothing) {
  TThemeTools::ResetTheme();
  TRibbonAppearance a;
  a.Reset(TRibbonStyle::rsMetroDark);
  // A scheme is set on purpose: the test shows that it alone recolours nothing while the mode is
  // unchanged.
  TThemeTools::SetTheme(4, &a);  // global mode stays ctWindowsTheme
  TThemedDialog d;
  const QPalette before = d.Edit->palette(), group = d.Group->palette();
  TThemeTools::ApplyTheme(&d.Dialog, {});
  EXPECT_EQ(d.Edit->palette(), before);
  EXPECT_EQ(d.Group->palette(), group);

  // A themed control in the skip list falls back to the desktop's look.
  TThemeTools::SetGlobalMode(TComponentThemeMode::ctForceAllComponents);
  QWidget themed;
  themed.setProperty("ThemeMode", static_cast<int>(TComponentThemeMode::ctForceAllComponents));
  QWidget other;
  other.setProperty("ThemeMode", static_cast<int>(TComponentThemeMode::ctForceAllComponents));
  // ShouldTheme also writes to the widget: for a control in the skip list it answers false and
  // sets the ThemeMode property from 2 to 0.
  EXPECT_FALSE(TThemeTools::ShouldTheme(&themed, {&themed}));
  EXPECT_EQ(themed.property("ThemeMode").toInt(), 0);
  // The same list does not name this widget, so the answer is true and its property keeps the 2 it
  // was given.
  EXPECT_TRUE(TThemeTools::ShouldTheme(&other, {&themed}));
  EXPECT_EQ(other.property("ThemeMode").toInt(), 2);
  TThemeTools::ResetTheme();
}

TEST(ribbon_style_Apply, MissingSchemeFontsFallBackToTheInterfaceFont) {
  const QString desktop = QGuiApplication::font().family();
  // An unknown family and the name "default" lead to the same place, the application font's
  // family, whatever size is asked for.
  EXPECT_EQ(TQtTextMeasurer::ToQFont({"No Such Family 7f3c", 12, true}).family(), desktop);
  EXPECT_EQ(TQtTextMeasurer::ToQFont({"default", 0, false}).family(), desktop);
  const QFont sized = TQtTextMeasurer::ToQFont({"default", 14, true});
  // The size is in pixels, not points, so 14 does not change with the screen's resolution.
  EXPECT_EQ(sized.pixelSize(), 14);
  EXPECT_TRUE(sized.bold());
  TQtTextMeasurer m;
  const TTextExtent one = m.Extent(u"M", {"default", 20}), two = m.Extent(u"MM", {"default", 20});
  EXPECT_GT(one.Width, 0);
  EXPECT_GT(two.Width, one.Width);
}
