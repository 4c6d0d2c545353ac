#pragma once
// Points the XDG data and config folders ($XDG_DATA_HOME, $XDG_CONFIG_HOME)
// into a fresh temporary folder for the lifetime of the object, so that
// tests of the user folders, the preferences file and the crash-recovery
// files never touch the real home folder. The previous values come back
// afterwards.
#include <QTemporaryDir>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

class TTempXdgHome {
public:
  TTempXdgHome() {
    Data = Dir.path().toStdString() + "/data";
    Config = Dir.path().toStdString() + "/config";
    Keep("XDG_DATA_HOME", Data);
    Keep("XDG_CONFIG_HOME", Config);
  }
  ~TTempXdgHome() {
    for (const TKept& k : Previous) {
      if (k.WasSet)
        ::setenv(k.Name.c_str(), k.Value.c_str(), 1);
      else
        ::unsetenv(k.Name.c_str());
    }
  }
  TTempXdgHome(const TTempXdgHome&) = delete;
  TTempXdgHome& operator=(const TTempXdgHome&) = delete;

  std::string Root() const { return Dir.path().toStdString(); }

  QTemporaryDir Dir;
  std::string Data, Config;

private:
  struct TKept {
    std::string Name;
    bool WasSet;
    std::string Value;
  };
  void Keep(const std::string& Name, const std::string& Value) {
    const char* old = std::getenv(Name.c_str());
    Previous.push_back({Name, old != nullptr, old ? std::string(old) : std::string()});
    ::setenv(Name.c_str(), Value.c_str(), 1);
  }
  std::vector<TKept> Previous;
};
