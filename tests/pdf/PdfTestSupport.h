// Helpers of the PDF writer's tests: bytes of one object, running the
// readers of PDF files that the system offers, and a scratch folder.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "pdf/MavaPDFObjects.h"

// The bytes an object writes in place (a reference for an indirect one).
inline std::string PdfBytes(const TMavaPDFObject& Object) {
  std::string s;
  TStringOutStream out(s);
  TMavaPDFWrite w(out, 1252);
  Object.WriteToStream(w);
  w.Flush();
  return s;
}

struct TCommandResult {
  int Status = -1;
  std::string Output;  // standard output and error together
};

// Runs a shell command line built by the test (fixed programs, quoted paths).
inline TCommandResult RunCommand(const std::string& CommandLine) {
  TCommandResult r;
  FILE* p = popen((CommandLine + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.Output.append(buf, n);
  const int status = pclose(p);
  r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

inline bool HaveProgram(const std::string& Name) {
  return RunCommand("command -v " + Name + " >/dev/null").Status == 0;
}

// A file in a folder of this process, removed with the object.
class TTempFile {
 public:
  TTempFile(const std::string& Name, const std::string& Bytes)
      : FDir(std::filesystem::temp_directory_path() / ("orlavo_pdf_tests_" + std::to_string(getpid()))) {
    std::filesystem::create_directories(FDir);
    FPath = (FDir / Name).string();
    std::ofstream(FPath, std::ios::binary).write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  }
  ~TTempFile() {
    std::error_code ec;
    std::filesystem::remove(FPath, ec);
    std::filesystem::remove(FDir, ec);  // only once empty
  }
  const std::string& Path() const { return FPath; }

 private:
  std::filesystem::path FDir;
  std::string FPath;
};
