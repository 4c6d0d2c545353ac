/*
 * Sorts the program's arguments into one start record in two passes. The first takes --safe-mode
 * out wherever it stands, so the rest keep their order; the second picks the kind of start from
 * the first of these.
 */
#include "app/MavaCommandLine.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string Text) {
  // tolower is undefined for negative values, so bytes above 0x7F must arrive unsigned.
  std::transform(Text.begin(), Text.end(), Text.begin(), [](unsigned char c) { return (char)std::tolower(c); });
  return Text;
}

std::string WithoutQuotes(std::string Text) {
  Text.erase(std::remove(Text.begin(), Text.end(), '"'), Text.end());
  return Text;
}

}  // namespace

bool HasExtension(const std::string& FileName, const std::string& Extension) {
  // Keeps the subtraction below from wrapping, and refuses a bare ".ovm", which has no name before
  // it.
  if (FileName.size() <= Extension.size()) return false;
  return Lower(FileName.substr(FileName.size() - Extension.size())) == Lower(Extension);
}

TMavaCommandLine ParseCommandLine(const std::vector<std::string>& Args) {
  TMavaCommandLine Result;
  std::vector<std::string> Rest;
  for (const std::string& A : Args) {
    if (A == "--safe-mode")
      Result.SafeMode = true;
    else
      Rest.push_back(A);
  }
  if (Rest.empty()) return Result;
  if (Rest[0] == "-OutVer") {
    // Without a file name there is nothing to write: a normal start.
    if (Rest.size() >= 2) {
      Result.Kind = TMavaStartKind::OutputVersion;
      Result.OutputFile = Rest[1];
    }
    return Result;
  }
  if (Lower(Rest[0]) == "-r") {
    Result.Kind = TMavaStartKind::Script;
    Result.ScriptProject = Rest.size() >= 2 ? WithoutQuotes(Rest[1]) : std::string();
    Result.SaveRunLog = Rest.size() >= 3 && Lower(Rest[2]) == "-l";
    // A missing project is an empty name and is refused here too; Kind stays Script, so callers
    // must look at Error.
    if (!HasExtension(Result.ScriptProject, ".ovp"))
      Result.Error = Result.ScriptProject + " is not a valid script project";
    return Result;
  }
  if (Rest.size() == 1 && HasExtension(Rest[0], ".ovm")) Result.ModelFile = Rest[0];
  return Result;
}
