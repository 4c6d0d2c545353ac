#pragma once
// The program's help: a folder of HTML pages named by context number
// ("<n>.html", "index.html" for context 0), opened in the desktop's browser.
// Without a help folder (none installed) nothing shows.
#include <cstdint>
#include <functional>
#include <string>

class THelpService {
 public:
  static void SetHelpFolder(const std::string& Folder);
  static const std::string& HelpFolder();
  static bool HasHelp() { return !HelpFolder().empty(); }
  // The page of a context: empty without a help folder or for a negative
  // context.
  static std::string PageOf(std::int32_t Context);
  // Replaces what opens a page (tests; the default asks the desktop).
  static void SetOpener(std::function<void(const std::string& Path)> Opener);
};

// Opens the topic of Context (0: the start page); nothing without help.
void ShowHelpContext(std::int32_t Context);
