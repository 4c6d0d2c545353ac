// The captured colour scheme: the first window's ribbon gives it, later
// windows take it (a one-tab ribbon without its tab bar), the viewport-window
// frames take the system caption colours under the white scheme and the
// ribbon element's colours under the others, and nothing is captured again
// until the scheme is reset.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/RibbonBuilder.h"
#include "ui/ThemeTools.h"
#include "ui/gui/Ribbon.h"
#include "ui/gui/RibbonColorScheme.h"
#include "viewports/gui/MavaMDIFrame.h"

namespace {
// A window with a ribbon of Tabs tabs in Style and a viewport-window container.
struct TSchemeWindow {
  QWidget Form;
  TRibbon* Ribbon;
  TMavaMDIFrame* Frame;
  QLineEdit* Edit;
  TSchemeWindow(TRibbonStyle Style, int Tabs) {
    auto* layout = new QVBoxLayout(&Form);
    Ribbon = new TRibbon(&Form);
    layout->addWidget(Ribbon);
    Frame = new TMavaMDIFrame(&Form);
    layout->addWidget(Frame);
    Edit = new QLineEdit(&Form);
    layout->addWidget(Edit);
    TRibbonDescription d;
    for (int t = 0; t < Tabs; ++t) {
      TRibbonTabDescription tab;
      tab.Name = tab.Caption = "Tab" + std::to_string(t);
      TRibbonPaneDescription pane;
      pane.Name = pane.Caption = "Pane";
      TRibbonItemDescription item;
      item.Event = "event" + std::to_string(t);
      item.Caption = "Go";
      pane.Items.push_back(item);
      tab.Panes.push_back(pane);
      d.Tabs.push_back(tab);
    }
    TRibbonBuildServices s;
    s.EventOf = [](const std::string&) { return [] {}; };
    BuildRibbon(d, Ribbon->Control(), Ribbon, s);
    Ribbon->SetStyle(Style);
  }
};

struct TSchemeReset {
  TSchemeReset() { ResetRibbonColorScheme(); }
  ~TSchemeReset() { ResetRibbonColorScheme(); }
};

QColor Qc(TGraphicsColor C) { return ToQColor(C); }
}  // namespace

TEST(RibbonColorScheme, TheFirstRibbonGivesTheSchemeToTheOthers) {
  TSchemeReset reset;
  // A window without a ribbon before anything is captured stays as it is.
  QWidget plain;
  auto* frame = new TMavaMDIFrame(&plain);
  const QColor before = frame->MDIBorderColorActive;
  ApplyRibbonColorScheme(&plain);
  EXPECT_FALSE(RibbonColorSchemeCaptured());
  EXPECT_EQ(frame->MDIBorderColorActive, before);

  TSchemeWindow main(TRibbonStyle::rsOrlavo2020, 2);
  ApplyRibbonColorScheme(&main.Form);
  ASSERT_TRUE(RibbonColorSchemeCaptured());
  EXPECT_EQ(CapturedRibbonStyle(), TRibbonStyle::rsOrlavo2020);
  EXPECT_TRUE(main.Ribbon->Control().ShowTabs());
  // Scheme 8: the frames take the ribbon element's colours.
  TRibbonAppearance table;
  table.Reset(TRibbonStyle::rsOrlavo2020);
  EXPECT_EQ(main.Frame->MDIBorderColorActive, Qc(table.Element.HotTrackGradientFromColor));
  EXPECT_EQ(main.Frame->MDIFontColorActive, Qc(table.Element.HotTrackCaptionColor));
  EXPECT_EQ(main.Frame->MDIBorderColorInActive, Qc(table.Element.IdleGradientFromColor));
  EXPECT_EQ(main.Frame->MDIFontColorInActive, Qc(table.Element.DisabledCaptionColor));
  EXPECT_EQ(main.Frame->Color,
            Qc(TThemeTools::ThemeColor(clThemeViewport, TComponentThemeMode::ctThemedComponentsOnly)));

  // A dialog with a one-tab ribbon: the captured style, no tab bar.
  TSchemeWindow dialog(TRibbonStyle::rs2007Blue, 1);
  ApplyRibbonColorScheme(&dialog.Form);
  EXPECT_EQ(dialog.Ribbon->Control().Style(), TRibbonStyle::rsOrlavo2020);
  EXPECT_FALSE(dialog.Ribbon->Control().ShowTabs());
  EXPECT_EQ(CapturedRibbonStyle(), TRibbonStyle::rsOrlavo2020);
  // The window without a ribbon now takes the frame's background colour.
  ApplyRibbonColorScheme(&plain);
  EXPECT_EQ(frame->MDIBorderColorActive, before);
  EXPECT_EQ(frame->Color, main.Frame->Color);
}

TEST(RibbonColorScheme, TheWhiteSchemeGivesTheFramesTheSystemCaptionColours) {
  TSchemeReset reset;
  TSchemeWindow main(TRibbonStyle::rsOffice2019White, 3);
  ApplyRibbonColorScheme(&main.Form);
  EXPECT_EQ(main.Frame->MDIBorderColorActive, Qc(clActiveCaption));
  EXPECT_EQ(main.Frame->MDIBorderColorInActive, Qc(SystemColor(0x03)));
  EXPECT_EQ(main.Frame->MDIFontColorActive, Qc(clCaptionText));
  EXPECT_EQ(main.Frame->MDIFontColorInActive, Qc(clInactiveCaptionText));
  // After a reset the next window's ribbon is captured anew.
  ResetRibbonColorScheme();
  TSchemeWindow other(TRibbonStyle::rsMetroDark, 2);
  ApplyRibbonColorScheme(&other.Form);
  EXPECT_EQ(CapturedRibbonStyle(), TRibbonStyle::rsMetroDark);
}

TEST(RibbonColorScheme, ForcedThemeColoursTheControlsFromTheSchemeTable) {
  TSchemeReset reset;
  TSchemeWindow main(TRibbonStyle::rsMetroDark, 2);
  ApplyRibbonColorScheme(&main.Form);
  TThemeTools::SetGlobalMode(TComponentThemeMode::ctForceAllComponents);
  TSchemeWindow dialog(TRibbonStyle::rs2007Blue, 2);
  ApplyRibbonColorScheme(&dialog.Form);
  TRibbonAppearance table;
  table.Reset(TRibbonStyle::rsMetroDark);
  EXPECT_EQ(dialog.Edit->palette().color(QPalette::Base), Qc(table.Element.EditItemBackgroundColor));
  EXPECT_EQ(dialog.Edit->palette().color(QPalette::Text), Qc(table.Element.EditItemTextColor));
}
