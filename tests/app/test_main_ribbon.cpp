// The main window's ribbon over the registry: every command in a menu or the
// ribbon, none twice in the ribbon, no ribbon item without its command.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/MavaMainRibbon.h"

TEST(MainRibbon, CoverageFindsMissingDoubledAndUnknownCommands) {
  TMavaCommandRegistry r;
  r.Add("file.open", "&Open...", "&File", [] {});
  r.Add("ribbon.only", "Only here", "", [] {});
  r.Add("nowhere", "Nowhere", "", [] {});
  TRibbonDescription d;
  TRibbonPaneDescription pane;
  pane.Name = "P";
  for (const char* id : {"file.open", "ribbon.only", "file.open", "ghost"}) {
    TRibbonItemDescription i;
    i.Command = id;
    pane.Items.push_back(i);
  }
  d.Tabs.push_back({"T", "T", "", 0, {pane}});
  const std::vector<std::string> p = RibbonCoverageProblems(r, d);
  auto has = [&](const std::string& Text) { return std::find(p.begin(), p.end(), Text) != p.end(); };
  EXPECT_TRUE(has("The command file.open is 2 times in the ribbon"));
  EXPECT_TRUE(has("The ribbon names the unknown command ghost"));
  EXPECT_TRUE(has("The command nowhere is neither in the ribbon nor in a menu"));
  EXPECT_EQ(p.size(), 3u);
}

TEST(MainRibbon, TheDescriptionHasNamedTabsAndPanesAndLargeButtonsForTheFrequentCommands) {
  const TRibbonDescription d = MainRibbonDescription();
  std::vector<std::string> tabs;
  for (const auto& t : d.Tabs) {
    tabs.push_back(t.Caption);
    for (const auto& p : t.Panes) {
      EXPECT_FALSE(p.Caption.empty()) << t.Name;
      EXPECT_FALSE(p.Items.empty()) << p.Name;
    }
  }
  EXPECT_EQ(tabs, (std::vector<std::string>{"Home", "View", "Import and export", "Calculations", "Settings"}));
  // Open carries the recent files in its drop-down.
  const TRibbonItemDescription& open = d.Tabs[0].Panes[0].Items[0];
  EXPECT_EQ(open.Command, "file.open");
  EXPECT_EQ(open.Kind, TRibbonItemKind::Large);
  EXPECT_TRUE(open.Dropdown);
}
