#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "foundation/MavaFileTools.h"
#include "platform/ScreenMetrics.h"
#include "support/FileSizeLimit.h"
#include "support/OutsideTools.h"
#include "support/RecordingDialogs.h"
#include "support/ToolMode.h"

namespace {

void WriteFile(const QString& path, const std::string& text) { std::ofstream(path.toStdString(), std::ios::binary) << text; }

std::string ReadFile(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Points the per-user data folder (and so the desktop trash) at a private
// folder for the lifetime of the object.
class TPrivateDataHome {
public:
  TPrivateDataHome() : old_(qgetenv("XDG_DATA_HOME")), had_(qEnvironmentVariableIsSet("XDG_DATA_HOME")) {
    qputenv("XDG_DATA_HOME", dir_.path().toLocal8Bit());
  }
  ~TPrivateDataHome() {
    if (had_) qputenv("XDG_DATA_HOME", old_);
    else qunsetenv("XDG_DATA_HOME");
  }
  QString Path() const { return dir_.path(); }

private:
  QTemporaryDir dir_;
  QByteArray old_;
  bool had_;
};

// Runs Body in a child process and returns its exit code.
template <class F>
int InChild(F Body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(Body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(FileTools, BackupFileMovesTheFileAndSendsTheOldBackupAway) {
  TPrivateDataHome home;
  QTemporaryDir dir;
  const QString model = dir.filePath("hull.ovm");
  const QString backup = dir.filePath("hull.bak");

  EXPECT_TRUE(BackupFile(model.toStdString()));  // nothing to back up
  EXPECT_FALSE(QFileInfo::exists(backup));

  WriteFile(model, "new");
  WriteFile(backup, "old");
  EXPECT_TRUE(BackupFile(model.toStdString()));
  EXPECT_FALSE(QFileInfo::exists(model));
  EXPECT_EQ(ReadFile(backup), "new");
  // The old backup went to the trash, or was deleted where there is none.
  const QString trashed = home.Path() + "/Trash/files/hull.bak";
  if (QFileInfo::exists(trashed)) {
    EXPECT_EQ(ReadFile(trashed), "old");
  }

  // A file named like its own backup stays where it is.
  EXPECT_FALSE(BackupFile(backup.toStdString()));
  EXPECT_EQ(ReadFile(backup), "new");
  // No extension: ".bak" is appended.
  const QString bare = dir.filePath("notes");
  WriteFile(bare, "n");
  EXPECT_TRUE(BackupFile(bare.toStdString()));
  EXPECT_EQ(ReadFile(dir.filePath("notes.bak")), "n");
}

TEST(FileTools, AtomicSaveReplacesOrKeepsTheOldFile) {
  QTemporaryDir dir;
  const std::string target = dir.filePath("plan.txt").toStdString();
  std::string error = "stale";
  auto write = [](const char* text) {
    return [text](QIODevice& f) { return f.write(text) == qint64(std::strlen(text)); };
  };
  ASSERT_TRUE(SaveFileAtomically(target, write("first"), error));
  EXPECT_EQ(error, "");
  ASSERT_TRUE(SaveFileAtomically(target, write("second"), error));
  EXPECT_EQ(ReadFile(dir.filePath("plan.txt")), "second");
  // A writer that fails half-way: the old file stays, nothing is left behind.
  EXPECT_FALSE(SaveFileAtomically(target, [](QIODevice& f) { return f.write("par") == 3 && false; }, error));
  EXPECT_EQ(ReadFile(dir.filePath("plan.txt")), "second");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"plan.txt"});
  // A folder that does not exist: false with the platform's reason.
  EXPECT_FALSE(SaveFileAtomically(dir.filePath("no/such/plan.txt").toStdString(), write("x"), error));
  EXPECT_NE(error, "");
  EXPECT_TRUE(SyncFolder(dir.path().toStdString(), error));
  EXPECT_FALSE(SyncFolder(dir.filePath("missing").toStdString(), error));
  EXPECT_NE(error, "");
}

// A disk that fills during the save (files of this process may not grow
// past 4 KiB, which fails writes as a full disk does): the user is told the system's reason, not
// "Unknown error", the old file stays and nothing is left beside it.
TEST(FileTools, AtomicSaveOnAFullDiskSaysWhyAndKeepsTheOldFile) {
  QTemporaryDir dir;
  const std::string target = dir.filePath("plan.txt").toStdString();
  WriteFile(dir.filePath("plan.txt"), "old");
  const std::string big(64 * 1024, 'x');
  // One large write the writer sees fall short, and small writes held in
  // the device's buffer until the save flushes them.
  std::string error, bufferedError;
  bool large = true, buffered = true;
  {
    TFileSizeLimit limit(4096);
    ASSERT_TRUE(limit.Held);
    large = SaveFileAtomically(
        target, [&](QIODevice& f) { return f.write(big.data(), qint64(big.size())) == qint64(big.size()); }, error);
    buffered = SaveFileAtomically(
        target,
        [&](QIODevice& f) {
          for (int i = 0; i < 64; ++i)
            if (f.write(big.data(), 1024) != 1024) return false;
          return true;
        },
        bufferedError);
  }
  EXPECT_FALSE(large);
  EXPECT_FALSE(buffered);
  EXPECT_EQ(error, std::strerror(EFBIG));
  EXPECT_EQ(bufferedError, std::strerror(EFBIG));
  EXPECT_EQ(ReadFile(dir.filePath("plan.txt")), "old");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"plan.txt"});
}

// The child half of the test below, run by it under strace: one atomic save
// to the file named by the environment. Not a test of its own.
[[maybe_unused]] static const bool TracedSaveMode =
    toolmode::Register("ORLAVO_TRACED_SAVE", "FileTools", "AtomicSaveTracedChild", __FILE__, __LINE__, [] {
      std::string error;
      EXPECT_TRUE(SaveFileAtomically(
          qgetenv("ORLAVO_TRACED_SAVE").toStdString(), [](QIODevice& f) { return f.write("new", 3) == 3; }, error));
    });

// Durability: after the rename (or the link of a new name) the folder that
// holds the file is opened and synced, so the new name survives a power loss.
TEST(FileTools, AtomicSaveSyncsTheFolderAfterTheRename) {
  ORLAVO_REQUIRE_TOOL(strace, "/usr/bin/strace", "strace");
  QTemporaryDir dir;
  const QString folder = QFileInfo(dir.path()).canonicalFilePath();
  const QString target = folder + "/model.ovm";
  for (bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "replacing a file" : "a new file");
    QFile::remove(target);
    if (existing) WriteFile(target, "old");
    const QString log = dir.filePath("trace.txt");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORLAVO_TRACED_SAVE", target);
    env.insert("ASAN_OPTIONS", "detect_leaks=0");  // the leak checker cannot run under ptrace
    child.setProcessEnvironment(env);
    child.start(strace, {"-f", "-qq", "-o", log, "-e", "trace=openat,fsync,fdatasync,rename,renameat,renameat2,linkat",
                                    QFileInfo("/proc/self/exe").canonicalFilePath(),
                                    "--gtest_filter=FileTools.AtomicSaveTracedChild"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray errors = child.readAllStandardError();
    // A machine that forbids tracing (a container without ptrace) cannot
    // run this check: a broken set-up under CI, a skip elsewhere.
    if (child.exitCode() != 0 && (errors.contains("ptrace") || ReadFile(log).empty())) {
      if (OutsideToolsRequired()) FAIL() << "strace cannot trace here: " << errors.toStdString();
      GTEST_SKIP() << "strace cannot trace here: " << errors.toStdString();
    }
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString() << errors.toStdString();
    EXPECT_EQ(ReadFile(target), "new");
    // The name goes in place, then an fd opened on the folder is synced.
    std::istringstream lines(ReadFile(log));
    std::string line;
    bool renamed = false, synced = false;
    std::string folderFd;
    const std::string quotedTarget = "\"" + target.toStdString() + "\"";
    const std::string quotedFolder = "\"" + folder.toStdString() + "\"";
    while (std::getline(lines, line)) {
      const bool linking = line.find("rename") != std::string::npos || line.find("linkat(") != std::string::npos;
      if (linking && line.find(quotedTarget) != std::string::npos && line.find("= 0") != std::string::npos) {
        renamed = true;
        folderFd.clear();
      } else if (renamed && line.find("openat(") != std::string::npos && line.find(quotedFolder) != std::string::npos &&
                 line.find("O_DIRECTORY") != std::string::npos) {
        folderFd = line.substr(line.rfind("= ") + 2);
      } else if (renamed && !folderFd.empty() && line.find("fsync(" + folderFd + ")") != std::string::npos &&
                 line.find("= 0") != std::string::npos) {
        synced = true;
      }
    }
    EXPECT_TRUE(renamed) << ReadFile(log);
    EXPECT_TRUE(synced) << ReadFile(log);
  }
}

TEST(FileTools, ExclusiveOpenIsSeenByOtherHoldersAndDiesWithItsProcess) {
  QTemporaryDir dir;
  const std::string file = dir.filePath("recovery.ovm").toStdString();
  EXPECT_EQ(OpenFileExclusive(file), 0);  // missing file
  WriteFile(QString::fromStdString(file), "data");

  const TFileHandle held = OpenFileExclusive(file);
  ASSERT_GT(held, 0);
  EXPECT_EQ(OpenFileExclusive(file), 0);                // a second open in this process
  EXPECT_EQ(InChild([&] { return OpenFileExclusive(file) == 0 ? 0 : 1; }), 0);  // another process
  EXPECT_FALSE(UnlockAndCloseFile(file, 0));            // by name: still held
  EXPECT_TRUE(UnlockAndCloseFile(file, held));
  EXPECT_EQ(InChild([&] { return OpenFileExclusive(file) > 0 ? 0 : 1; }), 0);
  EXPECT_TRUE(UnlockAndCloseFile(file, -1));            // by name: free

  // A holder that dies without releasing leaves the file free.
  EXPECT_EQ(InChild([&] { return OpenFileExclusive(file) > 0 ? 0 : 1; }), 0);
  const TFileHandle again = OpenFileExclusive(file);
  EXPECT_GT(again, 0);
  EXPECT_TRUE(UnlockAndCloseFile(file, again));
  EXPECT_FALSE(UnlockAndCloseFile(dir.filePath("missing").toStdString(), 0));
}

TEST(FileTools, FileIsWritableNeverCreatesOrTruncates) {
  QTemporaryDir dir;
  const QString file = dir.filePath("claim.lck");
  std::string error = "stale";
  EXPECT_FALSE(FileIsWritable(file.toStdString(), error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(QFileInfo::exists(file));
  WriteFile(file, "content");
  EXPECT_TRUE(FileIsWritable(file.toStdString(), error));
  EXPECT_EQ(error, "");
  EXPECT_EQ(ReadFile(file), "content");
}

TEST(FileTools, ShellOpenReportsFailures) {
  QTemporaryDir dir;
  struct {
    std::string Name;
    std::string Text;
  } cases[] = {
      {dir.filePath("missing.pdf").toStdString(), "The specified file was not found"},
      {dir.filePath("no/such/folder/x.pdf").toStdString(), "The specified path was not found."},
      {dir.filePath(QString(2049, 'a')).toStdString(), "URL length too long."},
  };
  for (const auto& c : cases) {
    TDialogRecorder rec;
    EXPECT_FALSE(ShellOpen(c.Name, "", true));
    EXPECT_EQ(rec.Count(), 0u);
    EXPECT_FALSE(ShellOpen(c.Name, "", false));
    ASSERT_EQ(rec.Count(), 1u);
    EXPECT_EQ(rec.Messages()[0].Text, c.Text);
    EXPECT_EQ(rec.Messages()[0].Kind, mtError);
    EXPECT_EQ(rec.Messages()[0].Buttons, mbOK);
  }
}

TEST(FileTools, FoldersAndNames) {
  struct {
    const char* Name;
    const char* Folder;
    const char* Result;
  } cases[] = {
      {"/home/u/hull.ovm", "/tmp", "/tmp/hull.ovm"},
      {"/home/u/hull.ovm", "/tmp/", "/tmp/hull.ovm"},
      {"C:\\Models\\hull.ovm", "/srv/models", "/srv/models/hull.ovm"},
      {"hull.ovm", "", "hull.ovm"},
      {"/home/u/hull.ovm", "", "hull.ovm"},
  };
  for (const auto& c : cases) EXPECT_EQ(ChangeFileFolder(c.Name, c.Folder), c.Result) << c.Name << " " << c.Folder;

  EXPECT_EQ(TempFolderPath().back(), '/');
  EXPECT_EQ(WindowsFolderPath(), "");

  TPrivateDataHome home;
  QDir(home.Path()).removeRecursively();
  EXPECT_EQ(LocalAppDataFolderPath(), home.Path().toStdString() + "/");
  EXPECT_TRUE(QFileInfo(home.Path()).isDir());  // created when missing

  QProcess id;
  id.start("id", {"-un"});
  ASSERT_TRUE(id.waitForFinished(10000));
  EXPECT_EQ(CurrentUserName(), id.readAllStandardOutput().trimmed().toStdString());
}

TEST(FileTools, MachineIdentityIsAStableOneWayDerivation) {
  const std::string id = MachineIdentity();
  ASSERT_EQ(id.size(), 64u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(MachineIdentity(), id);
  const std::string raw = QString::fromStdString(ReadFile("/etc/machine-id")).trimmed().toStdString();
  if (!raw.empty()) {
    EXPECT_EQ(id.find(raw), std::string::npos);
  }

  // Without a system id: a random one kept in the user folder.
  TPrivateDataHome home;
  const std::string fallback = MachineIdentity("/nonexistent/machine-id");
  EXPECT_EQ(fallback.size(), 64u);
  EXPECT_NE(fallback, id);
  EXPECT_EQ(MachineIdentity("/nonexistent/machine-id"), fallback);
  const std::string kept = QString::fromStdString(ReadFile(home.Path() + "/Orlavo/machine-id")).trimmed().toStdString();
  EXPECT_EQ(kept.size(), 32u);
  EXPECT_EQ(fallback.find(kept), std::string::npos);
}

TEST(FileTools, MissingResourceGivesNoStream) {
  std::unique_ptr<QIODevice> stream;
  EXPECT_FALSE(LoadResourceData("NoSuchResource", stream));
  EXPECT_EQ(stream, nullptr);
  EXPECT_FALSE(LoadResourceData("zebra", stream, "jpeg"));
  EXPECT_EQ(stream, nullptr);
}

TEST(FileTools, ScaleToDPITruncatesTowardsZero) {
  struct {
    int DPI, Size, Scaled;
    double Exact;
  } cases[] = {
      {144, 100, 150, 150.0}, {96, 100, 100, 100.0}, {72, 100, 100, 100.0},
      {120, -7, -8, -8.75},   {120, 7, 8, 8.75},     {144, -1, -1, -1.5},
  };
  const TScreenMetrics saved = ScreenMetrics();
  for (const auto& c : cases) {
    TScreenMetrics m = saved;
    m.PixelsPerInch = c.DPI;
    SetScreenMetrics(m);
    EXPECT_EQ(ScaleToDPI(c.Size), c.Scaled) << c.Size << " at " << c.DPI;
    EXPECT_DOUBLE_EQ(ScaleToDPIFloat(c.Size), c.Exact) << c.Size << " at " << c.DPI;
  }
  SetScreenMetrics(saved);
  EXPECT_EQ(ScreenDPI(), 96);  // nothing installed real metrics in this test
}

TEST(FileTools, RotateBitmapTurnsClockwiseAboutTheCentre) {
  QImage source(100, 50, QImage::Format_RGB32);
  source.fill(Qt::white);
  source.setPixelColor(0, 0, Qt::red);      // upper left
  source.setPixelColor(99, 49, Qt::blue);   // lower right
  const std::uint32_t green = 0x0000FF00;   // 0x00BBGGRR

  QImage turned = source;
  RotateBitmap(turned, 90.0f, true, green);
  ASSERT_EQ(turned.size(), QSize(50, 100));
  EXPECT_EQ(turned.format(), source.format());
  EXPECT_EQ(turned.pixelColor(49, 0), QColor(Qt::red));   // upper left went to upper right
  EXPECT_EQ(turned.pixelColor(0, 99), QColor(Qt::blue));  // lower right went to lower left
  EXPECT_EQ(turned.pixelColor(25, 50), QColor(Qt::white));

  QImage kept = source;
  RotateBitmap(kept, 90.0f, false, green);
  ASSERT_EQ(kept.size(), QSize(100, 50));
  // The turned 50 x 100 picture is centred: columns 25..74 are covered, the
  // corners show the background.
  EXPECT_EQ(kept.pixelColor(0, 0), QColor(0, 255, 0));
  EXPECT_EQ(kept.pixelColor(99, 49), QColor(0, 255, 0));
  EXPECT_EQ(kept.pixelColor(50, 25), QColor(Qt::white));
  EXPECT_EQ(kept.pixelColor(74, 0), QColor(Qt::white));  // source rows 25..49 of column 0
}

TEST(FileTools, PingHostNeverHandsTheNameToAShell) {
  QTemporaryDir dir;
  const QString marker = dir.filePath("pwned");
  EXPECT_FALSE(PingHost("localhost; touch " + marker.toStdString()));
  EXPECT_FALSE(PingHost("$(touch " + marker.toStdString() + ")"));
  EXPECT_FALSE(PingHost(""));
  EXPECT_FALSE(QFileInfo::exists(marker));
  // The loopback host answers (a refused connection is an answer).
  EXPECT_TRUE(PingHost("127.0.0.1"));
  EXPECT_TRUE(PingHost("localhost"));
}

TEST(FileTools, PathReachability) {
  // Never touches the path itself, so a missing file is fine.
  EXPECT_TRUE(IsPathReachable("report.ovm"));
  EXPECT_TRUE(IsPathReachable(QDir::tempPath().toStdString() + "/missing/model.ovm"));
  EXPECT_FALSE(IsPathReachable("C:\\model.ovm"));
  EXPECT_FALSE(IsPathReachable("\\\\TSCLIENT\\C\\model.ovm"));

  const std::string mounts =
      "/dev/vda / ext4 rw 0 0\n"
      "127.0.0.1:/export /mnt/net nfs4 rw 0 0\n"
      "//localhost/share /mnt/my\\040share cifs rw 0 0\n"
      "//127.0.0.1/other /mnt/other cifs rw 0 0\n"
      "evil;touch\\040x:/e /mnt/evil nfs rw 0 0\n"
      "tmpfs /mnt/net/scratch tmpfs rw 0 0\n";
  const size_t before = NetworkDrivesCache().size();
  EXPECT_TRUE(IsPathReachable("/mnt/network/model.ovm", mounts));  // not under /mnt/net
  EXPECT_TRUE(IsPathReachable("/mnt/net/scratch/model.ovm", mounts));  // local mount on top
  EXPECT_EQ(NetworkDrivesCache().size(), before);

  EXPECT_TRUE(IsPathReachable("/mnt/net/model.ovm", mounts));
  ASSERT_EQ(NetworkDrivesCache().size(), before + 1);
  EXPECT_EQ(NetworkDrivesCache().back().Drive, "/mnt/net");
  EXPECT_EQ(NetworkDrivesCache().back().Host, "127.0.0.1");
  EXPECT_TRUE(NetworkDrivesCache().back().Reachable);
  EXPECT_TRUE(IsPathReachable("/mnt/net/other.ovm", mounts));    // from the cache by mount
  EXPECT_TRUE(IsPathReachable("/mnt/other/a.ovm", mounts));      // from the cache by host
  EXPECT_EQ(NetworkDrivesCache().size(), before + 1);
  EXPECT_TRUE(IsPathReachable("/mnt/my share/a.ovm", mounts));   // escaped blank, host "localhost"
  EXPECT_EQ(NetworkDrivesCache().size(), before + 2);
  EXPECT_FALSE(IsPathReachable("/mnt/evil/a.ovm", mounts));
}

// Only regular files are read, but links to them still are (a model reached
// through a link, a link to a link); a FIFO, a device, a folder and a link
// to nothing are refused at once with a reason. The FIFO must not wait for a
// writer: an alarm fails the test instead of stalling it.
TEST(FileTools, OnlyRegularFilesOrLinksToThemAreOpenedForReading) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  const std::string regular = folder + "/hull.ovm";
  WriteFile(QString::fromStdString(regular), "model bytes");
  ASSERT_EQ(::symlink(regular.c_str(), (folder + "/link.ovm").c_str()), 0);
  ASSERT_EQ(::symlink((folder + "/link.ovm").c_str(), (folder + "/link2.ovm").c_str()), 0);
  ASSERT_EQ(::symlink((folder + "/gone.ovm").c_str(), (folder + "/dangling.ovm").c_str()), 0);
  ASSERT_EQ(::mkfifo((folder + "/pipe.ovm").c_str(), 0600), 0);
  ASSERT_EQ(::symlink((folder + "/pipe.ovm").c_str(), (folder + "/pipelink.ovm").c_str()), 0);
  ASSERT_EQ(::mkdir((folder + "/folder.ovm").c_str(), 0700), 0);
  const struct {
    std::string Name;
    bool Opens;
  } cases[] = {{regular, true},
               {folder + "/link.ovm", true},
               {folder + "/link2.ovm", true},
               {folder + "/dangling.ovm", false},
               {folder + "/pipe.ovm", false},
               {folder + "/pipelink.ovm", false},
               {folder + "/folder.ovm", false},
               {"/dev/null", false},
               {folder + "/missing.ovm", false}};
  ::alarm(20);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QFile file;
    std::string error = "left over";
    const bool opened = OpenRegularFileForReading(file, c.Name, error);
    EXPECT_EQ(opened, c.Opens);
    EXPECT_EQ(file.isOpen(), c.Opens);
    EXPECT_EQ(error.empty(), c.Opens) << error;
    if (opened) EXPECT_EQ(file.readAll().toStdString(), "model bytes");
  }
  ::alarm(0);
}
