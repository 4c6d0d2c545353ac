// Runs a fuzz target over files and folders without libFuzzer (a plain
// regression runner over the corpus), or writes its seeds:
//   fuzz_<target>_replay FILE|DIR...
//   fuzz_<target>_replay --seeds DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "FuzzTarget.h"

namespace fs = std::filesystem;

namespace {

int RunFile(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--seeds") {
    fs::create_directories(argv[2]);
    int i = 0;
    for (const std::string& seed : FuzzSeeds()) {
      char name[32];
      std::snprintf(name, sizeof name, "seed-%02d", i++);
      std::ofstream(fs::path(argv[2]) / name, std::ios::binary) << seed;
    }
    std::printf("%d seeds written\n", i);
    return 0;
  }
  int runs = 0;
  for (int a = 1; a < argc; ++a) {
    const fs::path path(argv[a]);
    if (fs::is_directory(path)) {
      for (const auto& entry : fs::directory_iterator(path))
        if (entry.is_regular_file()) runs += RunFile(entry.path());
    } else {
      runs += RunFile(path);
    }
  }
  std::printf("%d inputs replayed\n", runs);
  return runs > 0 ? 0 : 1;
}
