// The crash-recovery file as the start-up reads it: the container, unpacked
// without messages, and the model header with the stored model name. A name
// read is written into a new crash file (header as the model writes it,
// LZH-packed as the undo step hands it over) and must read back the same.
#include <QDir>
#include <QTemporaryDir>

#include <fstream>
#include <iterator>

#include "FuzzTarget.h"
#include "foundation/MavaVersionUnit.h"
#include "model/MavaCrashRecovery.h"

namespace {

// Files in memory where the system offers it.
std::string FileName(const char* Leaf) {
  static QTemporaryDir dir(QDir("/dev/shm").exists() ? QString("/dev/shm/orlavo-fuzz-XXXXXX")
                                                     : QDir::tempPath() + "/orlavo-fuzz-XXXXXX");
  return dir.filePath(Leaf).toStdString();
}

void WriteFile(const std::string& Name, const std::string& Bytes) {
  std::ofstream(Name, std::ios::binary | std::ios::trunc) << Bytes;
}

// A crash file whose header holds SnapshotName.
std::string CrashFile(const std::string& SnapshotName, std::uint8_t Compression) {
  TMavaFileBuffer b;
  b.AddString("Orlavo");
  b.SetVersion(CurrentVersion);
  b.AddString(SnapshotName);
  b.AddInteger(0);
  b.Compress(Compression);
  const std::string name = FileName("written.ovm");
  if (!b.SaveToFileNoPreview(name)) std::abort();
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TMavaFileBuffer::MaxDecompressedSize = fuzz::kFuzzCeiling;
  const std::string input = FileName("input.ovm");
  WriteFile(input, std::string(reinterpret_cast<const char*>(Data), Size));
  std::string name;
  if (!ReadSnapshotFileName(input, name)) return 0;
  std::string again;
  FUZZ_CHECK(ReadSnapshotFileName(CrashFile(name, 1), again), "a crash file written does not read back");
  FUZZ_CHECK(again == name, "the stored model name differs after a round trip");
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  // A crash file LZH-packed and one zlib-packed, named and unnamed.
  std::vector<std::string> seeds;
  for (const auto& [name, compression] :
       {std::pair<std::string, std::uint8_t>{"/ships/tug.ovm", 1}, {"/ships/ferry ä.ovm", 3}, {"", 1}}) {
    const std::string file = CrashFile(name, compression);
    std::string read;
    if (!ReadSnapshotFileName(file, read) || read != name) std::abort();  // a seed must reach the name
    std::ifstream in(file, std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return seeds;
}
