#pragma once
// The hand-over of a saved report to the user's spreadsheet program or word
// processor. LibreOffice is used when it is installed (localc or lowriter,
// else soffice or libreoffice with --calc or --writer); otherwise the
// document opens with the desktop's associated program. Programs are started
// with an argument vector, never through a shell, and the file is always
// passed as an absolute path, so that a name beginning with "-" cannot read
// as an option. A missing program or a failed start is a message and the
// export reports failure.
#include <functional>
#include <string>
#include <vector>

class TMavaHTMLViewer;

enum class TMavaOfficeKind { Spreadsheet, WordProcessor };

// A program and its arguments, as they are handed to the process.
struct TMavaOfficeCommand {
  std::string Program;  // the full path of the program
  std::vector<std::string> Arguments;
};

// What the hand-over uses of the system; the defaults look programs up on
// the PATH, start them detached and open documents through the desktop.
struct TMavaOfficeSystem {
  // The full path of an executable of that name, empty when none.
  std::function<std::string(const std::string& Name)> FindProgram;
  // Starts the program detached; false when it could not be started.
  std::function<bool(const TMavaOfficeCommand& Command)> Start;
  // Opens the document with the desktop's associated program (silently);
  // false when nothing took it.
  std::function<bool(const std::string& FileName)> OpenWithDesktop;
};
// The system's services as the hand-over uses them (tests replace them);
// SetOfficeSystem returns the previous ones.
TMavaOfficeSystem& OfficeSystem();
TMavaOfficeSystem SetOfficeSystem(TMavaOfficeSystem System);

// The LibreOffice command that opens FileName in the program of Kind; an
// empty Program when LibreOffice is not installed.
TMavaOfficeCommand OfficeCommand(TMavaOfficeKind Kind, const std::string& FileName);

// Opens FileName in the program of Kind: LibreOffice when installed, else
// the desktop's program. A failure is shown ("Unable to start %s." or
// "Unable to open document %s.") and gives false.
bool OpenInOfficeProgram(TMavaOfficeKind Kind, const std::string& FileName);

// The viewer's exports: the report is saved as HTML with its images in a
// new folder of the user's temporary folder and handed over. False when it
// could not be saved or opened (the user has been told).
bool ExportToWordProcessor(TMavaHTMLViewer& Viewer);
bool ExportToSpreadsheet(TMavaHTMLViewer& Viewer);
