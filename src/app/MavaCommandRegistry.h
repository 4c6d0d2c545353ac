#pragma once
// Every command of the main window, described once: id, caption, hint,
// shortcut, the menu it belongs to, what it does and when it is enabled,
// checked or visible. The menus and the ribbon only place the one QAction
// the window makes for each command; the window's UpdateMenu asks every
// command for its state in one pass. Nothing here knows a widget.
//
// Execute never lets an exception out: the command's own work runs inside a
// handler that hands the exception to OnException (the exception logger),
// because an exception that leaves a Qt slot is undefined behaviour.
#include <QDateTime>

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TMavaCommandState {
  bool Enabled = true;
  bool Checked = false;
  bool Visible = true;
  bool operator==(const TMavaCommandState&) const = default;
};

struct TMavaCommand {
  std::string Id;        // stable, e.g. "file.save"
  std::string Caption;   // untranslated; the window translates it
  std::string Hint;      // untranslated
  std::string Shortcut;  // portable key sequence text, e.g. "Ctrl+S"
  std::string Menu;      // untranslated menu caption, e.g. "&File"
  bool Checkable = false;
  // A separator goes before the command in its menu.
  bool SeparatorBefore = false;
  // The ribbon glyph of the command (a name in the program's image lists)
  // and its help topic (0: none).
  std::string ImageName;
  int HelpContext = 0;
  std::function<void()> Execute;
  // Unset: always enabled, unchecked, visible.
  std::function<TMavaCommandState()> State;
};

class TMavaCommandRegistry {
public:
  // Adds a command; an id given twice replaces nothing and throws
  // std::logic_error (a programming error).
  TMavaCommand& Add(TMavaCommand Command);
  // The usual form: the rest of the fields are set on the result.
  TMavaCommand& Add(std::string Id, std::string Caption, std::string Menu, std::function<void()> Execute);
  TMavaCommand* Find(const std::string& Id);
  const std::vector<std::unique_ptr<TMavaCommand>>& Commands() const { return FCommands; }
  // The menus in the order their first command was added.
  std::vector<std::string> Menus() const;

  // Runs the command when it exists and is enabled; false otherwise or when
  // it threw (the exception went to OnException).
  bool Execute(const std::string& Id);
  TMavaCommandState StateOf(const TMavaCommand& Command) const;

  std::function<void(const std::exception* Error, const std::string& Where)> OnException;

private:
  std::vector<std::unique_ptr<TMavaCommand>> FCommands;
};

// The enabling rules of the file commands, from the model's state.
struct TMavaFileCommandInput {
  bool HasControlPoints = false;
  bool Modified = false;
  bool HasFileName = false;  // the model has a name of its own
  bool ReadOnly = false;
};
struct TMavaFileCommandStates {
  bool SaveAs = false;
  bool Save = false;
};
// Save As when the surface has control points, the model is modified or it
// has a file name; Save only when Save As is and the model is not read-only.
TMavaFileCommandStates FileCommandStates(const TMavaFileCommandInput& In);

// The enabling rules of the selection commands: each is enabled only when
// it has something to act on.
struct TMavaSelectionCommandInput {
  int SelectedItems = 0;   // points, edges, faces, curves, flowlines, markers ...
  bool ActivePoint = false;
  int SelectedFaces = 0;
  int Layers = 0;
  int EmptyLayers = 0;
};
struct TMavaSelectionCommandStates {
  bool DeselectAll = false;
  bool CopyFaces = false;
  bool DeleteEmptyLayers = false;
};
// Deselect all with anything selected (or an active point); Copy selected
// faces with a selected face; Delete empty layers with an empty layer that
// is not the surface's only one (the last layer is always kept).
TMavaSelectionCommandStates SelectionCommandStates(const TMavaSelectionCommandInput& In);

// The caption of an entry of the recent-file menu: "&N name" (N from 1, only
// the first nine get an accelerator), with " (in use by <claimant>)" when
// another instance holds the file's claim; an unknown claimant is
// "another user". Untranslated parts pass through Translate.
std::string RecentFileCaption(int Index, const std::string& FileName, bool ClaimActive,
                              const std::string& Claimant);

// The date line of a recent file: "Today" or "Yesterday" (translated) and
// the time for those two days, the long date otherwise, in the user's
// locale. Now is the present moment (a parameter, so tests fix it).
std::string RecentFileDateText(const QDateTime& Stamp, const QDateTime& Now);
