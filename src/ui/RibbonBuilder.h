#pragma once
// A ribbon described in code: a window lists its contexts, tabs, panes and
// items, each item naming a command id of the window's registry (bound to
// the command's QAction, which carries caption, hint, state, shortcut and
// image) or an event for items that are not commands. BuildRibbon makes the
// components, owned by the window; RetranslateRibbon relabels the captions
// that do not come from actions after a language change.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/RibbonButtons.h"
#include "ui/RibbonControl.h"

class QAction;

// A combo box binds to its command's action for caption, hint and state
// (its entries are the window's); a gallery is an event item the window
// fills.
enum class TRibbonItemKind : std::uint8_t { Large, Small, Spacer, Combo, Gallery };

struct TRibbonItemDescription {
  std::string Command;  // a registry command id, or
  std::string Event;    // an event the window handles
  // Untranslated caption and hint of an event item (commands take theirs
  // from the action).
  std::string Caption, Hint, ImageName;
  TRibbonItemKind Kind = TRibbonItemKind::Small;
  bool Toggle = false;    // shows the command's checked state
  bool Dropdown = false;  // carries a drop-down menu the window gives
  bool BeginsColumn = false;
  // A combo box's width at 96 pixels per inch (0: its own).
  std::int32_t Width = 0;
};

struct TRibbonPaneDescription {
  std::string Name, Caption, Hint;
  // Shrunk first when highest, grown last.
  TPriorityValue Priority = 0;
  std::vector<TRibbonItemDescription> Items;
};

struct TRibbonTabDescription {
  std::string Name, Caption, Context;
  std::int32_t HelpContext = 0;
  std::vector<TRibbonPaneDescription> Panes;
};

struct TRibbonContextDescription {
  std::string Name, Caption;
  TGraphicsColor Color = 0x00C0C0C0;
  bool Visible = true;
};

struct TRibbonDescription {
  std::vector<TRibbonContextDescription> Contexts;
  std::vector<TRibbonTabDescription> Tabs;
};

struct TRibbonBuildServices {
  std::function<QAction*(const std::string& Command)> ActionOf;
  std::function<std::function<void()>(const std::string& Event)> EventOf;
  std::function<IRibbonDropdownMenu*(const std::string& CommandOrEvent)> DropdownOf;
  std::function<std::int32_t(const QString& ImageName)> ImageIndexOf;
};

// Builds the description into Ribbon inside one update. Components are
// children of Owner named after the description ("Tab<Name>", "Pane<Name>",
// the command id or event for items). Throws std::invalid_argument for a
// command ActionOf does not know, a context no context names, or an item
// with neither command nor event.
void BuildRibbon(const TRibbonDescription& Description, TRibbonControl& Ribbon, QObject* Owner,
                 const TRibbonBuildServices& Services);
// Tabs, contexts, panes and event items take Translate() of their
// untranslated captions again.
void RetranslateRibbon(TRibbonControl& Ribbon);
// Every command id the description places, in order, repeats kept.
std::vector<std::string> RibbonCommandIds(const TRibbonDescription& Description);
// The buttons bound to Action, on every tab.
std::vector<TRibbonBaseButton*> RibbonButtonsOf(TRibbonControl& Ribbon, const QAction* Action);
// The tab that shows Item (null when none).
TRibbonTab* RibbonTabOf(TRibbonControl& Ribbon, const TRibbonBaseItem* Item);
