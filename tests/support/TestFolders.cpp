#include "support/TestFolders.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

// The name the build gives the file beside the test programs.
constexpr const char* SourceFolderFile = "orlavo-test-source.txt";

std::string LookUpSourceFolder() {
  if (const char* Set = std::getenv("ORLAVO_TEST_SOURCE"); Set != nullptr && *Set != '\0') return Set;
  std::error_code Error;
  const std::filesystem::path Program = std::filesystem::read_symlink("/proc/self/exe", Error);
  std::string Folder;
  if (!Error) {
    std::ifstream In(Program.parent_path() / SourceFolderFile);
    std::getline(In, Folder);
  }
  while (!Folder.empty() && (Folder.back() == '/' || Folder.back() == '\r')) Folder.pop_back();
  if (Folder.empty()) {
    std::fprintf(stderr,
                 "The tests' source folder is unknown: neither ORLAVO_TEST_SOURCE nor %s beside the test "
                 "program names it.\n",
                 SourceFolderFile);
    std::exit(2);
  }
  return Folder;
}

}  // namespace

const char* TestSourceFolder() {
  // Built on first use, so that namespace-scope constants of test files
  // may call it during start-up.
  static const std::string Folder = LookUpSourceFolder();
  return Folder.c_str();
}

const char* TestDataFolder() {
  static const std::string Folder = std::string(TestSourceFolder()) + "/data";
  return Folder.c_str();
}
