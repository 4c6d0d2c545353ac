// The recent-file list: newest first, one entry per model file however it
// is spelled or opened (backup or model), bounded by the preferences, and
// kept in the preferences file between runs.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "model/MavaEdit.h"
#include "model/MavaPreferences.h"
#include "model/TavrenUnit.h"
#include "support/TempXdgHome.h"

namespace {

// Dir comes before Folder because members initialise in declaration order and Folder reads its
// path. The callback holds this, so an instance must stay where it was built.
struct TRecent {
  QTemporaryDir Dir;
  std::string Folder = Dir.path().toStdString();
  std::unique_ptr<TTavren> M = TTavren::Create();
  int Events = 0;
  TRecent() {
    M->OnUpdateRecentFileList = [this](TTavren*) { ++Events; };
  }
  // Creates a one-byte file and returns its full path with the extension, whereas the list holds
  // paths without it.
  std::string Touch(const std::string& Name) {
    const std::string Path = Folder + "/" + Name;
    std::ofstream(Path) << "x";
    return Path;
  }
  std::vector<std::string>& List() { return M->Edit->RecentFiles; }
};

}  // namespace

TEST(RecentFiles, NewestFirstAndAKnownFileMovesToTheTop) {
  TRecent R;
  const std::string A = R.Touch("a.ovm"), B = R.Touch("b.ovm"), C = R.Touch("c.ovm");
  for (const std::string& F : {A, B, C}) R.M->Edit->AddToRecentFiles(F);
  EXPECT_EQ(R.List(), (std::vector<std::string>{R.Folder + "/c", R.Folder + "/b", R.Folder + "/a"}));
  // One event for each of the three calls, not one for the finished list.
  EXPECT_EQ(R.Events, 3);
  // The same file spelled another way (through "..") moves to the top in the
  // new spelling; the count stays.
  const std::string Other = R.Folder + "/../" + std::filesystem::path(R.Folder).filename().string() + "/a.ovm";
  R.M->Edit->AddToRecentFiles(Other);
  ASSERT_EQ(R.M->Edit->NumberOfRecentFiles(), 3);
  // Size() - 4 cuts ".ovm", so the expected entry still contains "..".
  EXPECT_EQ(R.M->Edit->RecentFile(0), Other.substr(0, Other.size() - 4));
  EXPECT_EQ(R.M->Edit->RecentFile(1), R.Folder + "/c");
  // Index 3 is one past the last of three entries and gives an empty string, not an error.
  EXPECT_EQ(R.M->Edit->RecentFile(3), "");
  // Opening the top entry again leaves the list as it is.
  R.M->Edit->AddToRecentFiles(A);
  // A names the same file in its plain spelling, yet the top entry keeps the ".." one.
  EXPECT_EQ(R.M->Edit->RecentFile(0), Other.substr(0, Other.size() - 4));
  EXPECT_EQ(R.M->Edit->NumberOfRecentFiles(), 3);
}

TEST(RecentFiles, LetterCaseNamesAnotherFileOnLinux) {
  TRecent R;
  const std::string Lower = R.Touch("hull.ovm"), Upper = R.Touch("HULL.ovm");
  R.M->Edit->AddToRecentFiles(Lower);
  R.M->Edit->AddToRecentFiles(Upper);
  EXPECT_EQ(R.List(), (std::vector<std::string>{R.Folder + "/HULL", R.Folder + "/hull"}));
}

TEST(RecentFiles, TheBackupAndTheModelAreOneEntry) {
  TRecent R;
  const std::string Model = R.Touch("ship.ovm"), Backup = R.Touch("ship.bak");
  // The backup goes in first and "other" lands above it, so the model has to lift the existing
  // "ship" entry rather than add a third.
  R.M->Edit->AddToRecentFiles(Backup);
  R.M->Edit->AddToRecentFiles(R.Touch("other.ovm"));
  R.M->Edit->AddToRecentFiles(Model);
  EXPECT_EQ(R.List(), (std::vector<std::string>{R.Folder + "/ship", R.Folder + "/other"}));
}

TEST(RecentFiles, TheOldestEntryGoesBeyondTheLimit) {
  TRecent R;
  // The loop below relies on this default: 36 names, m0 to m35, overflow it by exactly one, so m0
  // drops out. None of these files exist on disk; adding does not require it.
  ASSERT_EQ(R.M->Preferences->MaxRecentFiles, 35);
  for (int i = 0; i < 36; ++i) R.M->Edit->AddToRecentFiles(R.Folder + "/m" + std::to_string(i) + ".ovm");
  ASSERT_EQ(R.M->Edit->NumberOfRecentFiles(), 35);
  EXPECT_EQ(R.List().front(), R.Folder + "/m35");
  EXPECT_EQ(R.List().back(), R.Folder + "/m1");
}

TEST(RecentFiles, ThePreferencesFileKeepsTheModelsList) {
  TTempXdgHome Home;
  TRecent R;
  R.M->Edit->AddToRecentFiles(R.Folder + "/first.ovm");
  R.M->Edit->AddToRecentFiles(R.Folder + "/second.ovm");
  ASSERT_TRUE(R.M->Preferences->Save());
  auto N = TTavren::Create();
  int Announced = 0;
  // Attached before Load, or the announcement would be missed.
  N->OnUpdateRecentFileList = [&](TTavren*) { ++Announced; };
  ASSERT_TRUE(N->Preferences->Load(true));
  EXPECT_EQ(N->Edit->RecentFiles, R.List());
  // Two entries are loaded but announced once, for the list as a whole.
  EXPECT_EQ(Announced, 1);
  EXPECT_TRUE(N->Preferences->KeptRecentFiles.empty());
}
