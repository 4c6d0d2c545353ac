#pragma once
// The program's command line, read once at start. Qt has already taken its
// own options (-platform, -style ...) out of the list.
//
//   --safe-mode         anywhere: safe mode, as if Shift were held at start
//   -OutVer FILE        exact case, first: write identification and version, no window
//   -r PROJECT [-l]     any case, first: run a script project and end
//   MODEL.ovm           a single argument with that extension (any case): open it
//
// Any other single argument is ignored, as are arguments after those above.
#include <string>
#include <vector>

enum class TMavaStartKind { Normal, OutputVersion, Script };

struct TMavaCommandLine {
  TMavaStartKind Kind = TMavaStartKind::Normal;
  bool SafeMode = false;
  // The model to open (Normal runs only).
  std::string ModelFile;
  // -OutVer's file.
  std::string OutputFile;
  // -r's project with its double quotes removed, and whether -l asks for a run log.
  std::string ScriptProject;
  bool SaveRunLog = false;
  // Set when the script project is refused: the name followed by
  // " is not a valid script project" (untranslated).
  std::string Error;
};

// Arguments without the program name.
TMavaCommandLine ParseCommandLine(const std::vector<std::string>& Args);

// Whether FileName ends in Extension (with its dot), ignoring ASCII case.
bool HasExtension(const std::string& FileName, const std::string& Extension);
