/*
 * Builds the main window's ribbon as plain data and checks such a description against the command
 * registry. Small helper functions fill in items, panes and tabs, and one function nests them into
 * the full layout, naming commands by id only. Since a mistyped id still compiles, the coverage
 * check compares the ids placed in the ribbon with the registered ones and returns its findings as
 * text.
 */
#include "app/MavaMainRibbon.h"

#include <map>

namespace {
// Dropdown is off unless asked for; in this ribbon only file.open turns it on.
TRibbonItemDescription Large(const char* Command, bool Dropdown = false) {
  TRibbonItemDescription i;
  i.Command = Command;
  i.Kind = TRibbonItemKind::Large;
  i.Dropdown = Dropdown;
  return i;
}
// Kind is not set here, so a small button relies on the default kind of the item description.
// BeginsColumn marks the item that starts a new column; in the layout below no more than three
// small items follow one another before the next mark.
TRibbonItemDescription Small(const char* Command, bool BeginsColumn = false) {
  TRibbonItemDescription i;
  i.Command = Command;
  i.BeginsColumn = BeginsColumn;
  return i;
}
// Built on Small without its second argument, so a toggle never carries the column mark.
TRibbonItemDescription Toggle(const char* Command) {
  TRibbonItemDescription i = Small(Command);
  i.Toggle = true;
  return i;
}
// Starts as a small item and then replaces the kind; Width is passed on unchanged, 80 for the
// precision box and 110 for the layer box.
TRibbonItemDescription Combo(const char* Command, std::int32_t Width) {
  TRibbonItemDescription i = Small(Command);
  i.Kind = TRibbonItemKind::Combo;
  i.Width = Width;
  return i;
}
// A gallery fills Event and leaves Command unset, so it has no command to take a caption or hint
// from and must bring both itself.
TRibbonItemDescription Gallery(const char* Event, const char* Caption, const char* Hint) {
  TRibbonItemDescription i;
  i.Event = Event;
  i.Caption = Caption;
  i.Hint = Hint;
  i.Kind = TRibbonItemKind::Gallery;
  return i;
}
// Items is taken by value and moved into the pane, so a braced list at the call is not copied a
// second time here. Priority ranks the pane against the others of its tab.
TRibbonPaneDescription Pane(const char* Name, const char* Caption, TPriorityValue Priority,
                            std::vector<TRibbonItemDescription> Items) {
  TRibbonPaneDescription p;
  p.Name = Name;
  p.Caption = Caption;
  p.Priority = Priority;
  p.Items = std::move(Items);
  return p;
}
TRibbonTabDescription Tab(const char* Name, const char* Caption, std::vector<TRibbonPaneDescription> Panes) {
  TRibbonTabDescription t;
  t.Name = Name;
  t.Caption = Caption;
  t.Panes = std::move(Panes);
  return t;
}
}  // namespace

// Each call builds a new description from constants. Tabs, panes and items are listed in the order
// they are appended, so moving a line here changes the layout order.
TRibbonDescription MainRibbonDescription() {
  TRibbonDescription d;
  // Priorities: the panes a user needs most shrink last (lowest value).
  d.Tabs.push_back(Tab("Home", "Home",
                       {Pane("File", "File", 0,
                             {Large("file.open", true), Large("file.save"), Small("file.new", true),
                              Small("file.saveas"), Small("file.print")}),
                        Pane("Edit", "Edit", 1,
                             {Small("edit.undo", true), Small("edit.redo"), Small("edit.deselectall"),
                              Small("edit.copyfaces", true), Small("edit.deleteemptylayers")}),
                        Pane("ControlNet", "Control net", 2,
                             {Large("edit.checkmodel"), Small("edit.creasebyangle", true),
                              Small("edit.uncreasebyangle")}),
                        Pane("SurfaceBoxes", "Surface", 3,
                             {Combo("surface.precision", 80), Combo("layer.active", 110)})}));
  // Windows has priority 0 and so keeps its size longest, while the pane with the background
  // images has 2 and gives way first.
  d.Tabs.push_back(Tab("View", "View",
                       {Pane("Windows", "Viewport windows", 0,
                             {Large("window.new3d"), Small("window.newprofile", true), Small("window.newbodyplan"),
                              Small("window.newplan"), Small("window.tile", true), Small("window.cascade")}),
                        Pane("Show", "Show", 1,
                             {Large("view.zoomextents"), Toggle("view.controlpoint"), Toggle("view.menubar")}),
                        Pane("BackgroundImages", "Background images", 2,
                             {Small("view.backgroundimages", true), Small("view.loadbackgroundimage"),
                              Small("view.pastebackgroundimage"),
                              Gallery("view.referenceimages", "Reference images",
                                      "The model's reference images; the eye shows or hides one in the viewports")})}));
  // Priorities run against the listing order here: Import stands first but has 3 and shrinks
  // first, and Surface stands last but has 0 and shrinks last.
  d.Tabs.push_back(Tab("Exchange", "Import and export",
                       {Pane("Import", "Import", 3,
                             {Small("import.coordinates", true), Small("import.part"), Small("import.chines"),
                              Small("import.stl", true), Small("import.vrml"), Small("import.markers"),
                              Small("import.surface", true), Small("import.offsets")}),
                        Pane("Points", "Points", 2,
                             {Small("export.markers", true), Small("export.controlpoints"),
                              Small("export.coordinates")}),
                        Pane("Sections", "Sections", 1,
                             {Small("export.stations", true), Small("export.offsets"), Small("export.ghs"),
                              Small("export.dxf2d", true)}),
                        Pane("Surface", "Surface", 0,
                             {Small("export.obj", true), Small("export.stl"), Small("export.part"),
                              Small("export.dxf3dcurves", true), Small("export.dxfsurface")})}));
  d.Tabs.push_back(Tab("Calculations", "Calculations",
                       {Pane("Hydrostatics", "Hydrostatics", 0,
                             {Large("calculations.hydrostatics"), Small("calculations.designhydrostatics", true),
                              Small("calculations.bonjean"), Small("calculations.draughtmarks")})}));
  // The colour scheme pane mixes both item forms: the gallery is tied to an event, the toggle to a
  // registered command.
  d.Tabs.push_back(Tab("Settings", "Settings",
                       {Pane("Project", "Project", 0,
                             {Large("project.settings"), Small("project.units", true),
                              Small("project.criticalpoints")}),
                        Pane("Program", "Program", 1, {Small("tools.preferences", true), Small("help.about")}),
                        Pane("Style", "Colour scheme", 2,
                             {Gallery("tools.colorscheme", "Colour scheme", "The colours of the ribbon and the windows"),
                              Toggle("tools.applytheme")})}));
  return d;
}

// Works in two passes: first from the ribbon to the registry, for unknown and repeated ids, then
// from the registry to the ribbon, for commands that can't be reached. One id can yield two
// messages, for example when it is unknown and also placed twice.
std::vector<std::string> RibbonCoverageProblems(const TMavaCommandRegistry& Registry, const TRibbonDescription& D) {
  std::vector<std::string> problems;
  std::map<std::string, int> placed;
  // Counting in a map merges repeats, so an id placed three times gives one message with the
  // number 3, and messages of this pass come out in id order.
  for (const std::string& id : RibbonCommandIds(D)) ++placed[id];
  for (const auto& [id, count] : placed) {
    bool known = false;
    // Scans the whole registry for each distinct id, so the cost grows with the product of both
    // sizes.
    for (const auto& c : Registry.Commands()) known = known || c->Id == id;
    if (!known) problems.push_back("The ribbon names the unknown command " + id);
    if (count > 1) problems.push_back("The command " + id + " is " + std::to_string(count) + " times in the ribbon");
  }
  // A command with a menu passes even when the ribbon omits it; only one with an empty Menu has to
  // be placed. These messages follow the registry's order.
  for (const auto& c : Registry.Commands())
    if (c->Menu.empty() && placed.count(c->Id) == 0)
      problems.push_back("The command " + c->Id + " is neither in the ribbon nor in a menu");
  return problems;
}
