#include "foundation/MavaFileTools.h"

#include "platform/ScreenMetrics.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QTransform>
#include <QUrl>
#include <QUuid>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/DialogService.h"
#include "platform/Translate.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

bool IsDelimiter(char c) { return c == '/' || c == '\\'; }

std::string WithTrailingDelimiter(std::string Folder) {
  if (!Folder.empty() && !IsDelimiter(Folder.back())) Folder += '/';
  return Folder;
}

std::string TrimBlanks(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// The name with its extension (from the last "." of the name part) replaced.
std::string ChangeFileExt(const std::string& FileName, const std::string& Ext) {
  size_t nameStart = 0;
  for (size_t i = FileName.size(); i > 0; --i) {
    if (IsDelimiter(FileName[i - 1])) {
      nameStart = i;
      break;
    }
  }
  const size_t dot = FileName.rfind('.');
  if (dot == std::string::npos || dot < nameStart) return FileName + Ext;
  return FileName.substr(0, dot) + Ext;
}

// Days since 1899-12-30, the unit of the cache's check times.
double Now() { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 86400000.0 + 25569.0; }

// The texts the program shows for the desktop's failure codes, translated;
// the codes are those of the Windows shell, whose texts the translations
// already carry. Only 2, 3 and 31 arise here.
std::string ShellErrorText(int Code) {
  const char* text = nullptr;
  switch (Code) {
    case 0: text = "The operating system is out of memory or resources."; break;
    case 2: text = "The specified file was not found"; break;
    case 3: text = "The specified path was not found."; break;
    case 5: text = "Windows 95 only: The operating system denied access to the specified file"; break;
    case 8: text = "Windows 95 only: There was not enough memory to complete the operation."; break;
    case 10: text = "Wrong Windows version"; break;
    case 11: text = "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image)"; break;
    case 12: text = "Application was designed for a different operating system"; break;
    case 13: text = "Application was designed for MS-DOS 4.0"; break;
    case 15: text = "Attempt to load a real-mode program"; break;
    case 16: text = "Attempt to load a second instance of an application with non-readonly data segments."; break;
    case 19: text = "Attempt to load a compressed application file."; break;
    case 20: text = "Dynamic-link library (DLL) file failure."; break;
    case 26: text = "A sharing violation occurred."; break;
    case 27: text = "The filename association is incomplete or invalid."; break;
    case 28: text = "The DDE transaction could not be completed because the request timed out."; break;
    case 29: text = "The DDE transaction failed."; break;
    case 30: text = "The DDE transaction could not be completed because other DDE transactions were being processed."; break;
    case 31: text = "There is no application associated with the given extension."; break;
    case 32: text = "Windows 95 only: The specified dynamic-link library was not found."; break;
    default: return Translate("An unknown error occurred (") + std::to_string(Code) + ").";
  }
  return Translate(text);
}

// A web address or other URL carries a scheme of two or more letters; a
// Windows drive ("C:") does not count.
bool LooksLikeUrl(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '+' || s[i] == '-' || s[i] == '.'))
    ++i;
  return i >= 2 && i < s.size() && s[i] == ':' && std::isalpha(static_cast<unsigned char>(s[0]));
}


}  // namespace

// ---------------------------------------------------------------------------
// Files

bool MoveToRecycleBin(const std::string& FileName) { return QFile::moveToTrash(Q(FileName)); }

bool SyncFolder(const std::string& Folder, std::string& ErrorText) {
  ErrorText.clear();
  const int fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    ErrorText = std::strerror(errno);
    return false;
  }
  int rc;
  do rc = ::fsync(fd);
  while (rc != 0 && errno == EINTR);
  // EINVAL: this file system does not sync folders (its renames are as
  // durable as it makes them); nothing more can be done.
  const bool ok = rc == 0 || errno == EINVAL;
  if (!ok) ErrorText = std::strerror(errno);
  ::close(fd);
  return ok;
}

bool SaveFileAtomically(const std::string& FileName, const std::function<bool(QIODevice& File)>& Write,
                        std::string& ErrorText) {
  ErrorText.clear();
  // QSaveFile writes a unique temporary file in the target's folder and
  // renames it over the target on commit; cancelled or destroyed without a
  // commit, it removes the temporary file.
  QSaveFile file(Q(FileName));
  if (!file.open(QIODevice::WriteOnly)) {
    ErrorText = file.errorString().toStdString();
    return false;
  }
  // A write the disk refuses (full, or past the file size allowed) reaches
  // Qt as a short write with no error of its own ("Unknown error"): the
  // system's reason is what the user is told.
  errno = 0;
  if (!Write(file) || !file.flush()) {
    const int reason = errno;
    ErrorText = reason != 0 ? std::strerror(reason) : file.errorString().toStdString();
    file.cancelWriting();
    return false;
  }
  // The contents reach the disk before the rename can.
  int rc;
  do rc = ::fsync(file.handle());
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    ErrorText = std::strerror(errno);
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) {
    ErrorText = file.errorString().toStdString();
    file.cancelWriting();
    return false;
  }
  // The rename lives in the folder's entries: sync them too. The folder is
  // the one the file was written in (QSaveFile follows symbolic links).
  QString written = QFileInfo(Q(FileName)).canonicalFilePath();
  if (written.isEmpty()) written = QFileInfo(Q(FileName)).absoluteFilePath();
  return SyncFolder(QFileInfo(written).absolutePath().toStdString(), ErrorText);
}

bool BackupFile(const std::string& FileName) {
  const QString name = Q(FileName);
  if (!QFileInfo::exists(name)) return true;
  const QString backup = Q(ChangeFileExt(FileName, ".bak"));
  // "x.bak" is its own backup name: sending it to the trash and then failing
  // to move it would leave nothing under either name.
  if (QFileInfo(backup).absoluteFilePath() == QFileInfo(name).absoluteFilePath()) return false;
  bool result = true;
  if (QFileInfo::exists(backup) || QFileInfo(backup).isSymLink()) {
    if (!QFile::moveToTrash(backup)) result = QFile::remove(backup);
  }
  // QFile::rename never replaces an existing file, so a backup that could
  // not be removed stays as it is.
  const bool moved = QFile::rename(name, backup);
  return result && moved;
}

TFileHandle OpenFileExclusive(const std::string& FileName) {
  // O_NONBLOCK so that a FIFO under this name cannot stall the caller.
  int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return 0;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return 0;
  }
  if (fd == 0) {  // 0 means "no handle" to callers
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    if (moved < 0) return 0;
    fd = moved;
  }
  // flock locks belong to the open file description: a second open, in this
  // process or another, cannot take the lock, closing any other descriptor
  // of the file does not drop it, and the kernel drops it when the holder
  // dies. Unlike fcntl write locks it needs no write access.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return 0;
  }
  return fd;
}

bool UnlockAndCloseFile(const std::string& FileName, TFileHandle Handle) {
  if (Handle != 0 && Handle != -1) {
    const bool unlocked = ::flock(Handle, LOCK_UN) == 0;
    ::close(Handle);
    return unlocked;
  }
  // A lock can only be released through the descriptor that holds it; by
  // name we can only tell whether the file is free now.
  const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (free) ::flock(fd, LOCK_UN);
  ::close(fd);
  return free;
}

bool OpenRegularFileForReading(QFile& File, const std::string& FileName, std::string& ErrorText) {
  ErrorText.clear();
  const QByteArray native = QFile::encodeName(Q(FileName));
  // Without O_NONBLOCK opening a FIFO waits for a writer.
  const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    ErrorText = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ErrorText = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : Translate("This is not a regular file.");
    ::close(fd);
    return false;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (!File.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ErrorText = File.errorString().toStdString();
    ::close(fd);
    return false;
  }
  return true;
}

bool FileIsWritable(const std::string& FileName, std::string& ErrorText) {
  const int fd = ::open(FileName.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    ErrorText = std::strerror(errno);
    return false;
  }
  ::close(fd);
  ErrorText.clear();
  return true;
}

// ---------------------------------------------------------------------------
// Shell

bool ShellOpen(const std::string& FileName, const std::string& /*Parameters*/, bool Silent) {
  const QString name = Q(FileName);
  int code = 31;  // no program takes the document
  if (LooksLikeUrl(FileName)) {
    if (QDesktopServices::openUrl(QUrl(name))) return true;
  } else {
    const QFileInfo info(name);
    if (!info.exists()) {
      code = info.absoluteDir().exists() ? 2 : 3;
    } else if (QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()))) {
      return true;
    }
  }
  std::string text = ShellErrorText(code);
  if (name.size() > 2048) text = Translate("URL length too long.");
  if (!Silent) MessageDlg(text, mtError, mbOK);
  return false;
}

// ---------------------------------------------------------------------------
// Folders and names

std::string ChangeFileFolder(const std::string& FileName, const std::string& Folder) {
  size_t nameStart = 0;
  for (size_t i = FileName.size(); i > 0; --i) {
    if (IsDelimiter(FileName[i - 1])) {
      nameStart = i;
      break;
    }
  }
  return WithTrailingDelimiter(Folder) + FileName.substr(nameStart);
}

std::string TempFolderPath() {
  std::string folder = qEnvironmentVariable("TEMP").toStdString();
  if (folder.empty()) folder = qEnvironmentVariable("TMP").toStdString();
  if (folder.empty()) folder = QDir::tempPath().toStdString();
  return WithTrailingDelimiter(folder);
}

std::string WindowsFolderPath() { return {}; }

std::string LocalAppDataFolderPath() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (folder.isEmpty() || !QDir().mkpath(folder)) return {};
  return WithTrailingDelimiter(folder.toStdString());
}

std::string CurrentUserName() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  if (size <= 0) size = 16384;
  std::vector<char> buffer(static_cast<size_t>(size));
  passwd pwd {};
  passwd* result = nullptr;
  while (true) {
    const int rc = ::getpwuid_r(::geteuid(), &pwd, buffer.data(), buffer.size(), &result);
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || !result || !result->pw_name) return {};
    return TrimBlanks(result->pw_name);
  }
}

std::string MachineIdentity(const std::string& MachineIdFile) {
  auto readId = [](const QString& file) -> QByteArray {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray id = f.read(256).trimmed();
    return id.size() >= 16 ? id : QByteArray();
  };
  QByteArray raw = readId(Q(MachineIdFile));
  if (raw.isEmpty()) {
    // No system id: a random one, kept in the user folder so that it stays.
    static QByteArray unsaved;  // when even that cannot be written
    const std::string appData = LocalAppDataFolderPath();
    const QString folder = Q(appData) + "Orlavo";
    const QString file = folder + "/machine-id";
    raw = appData.empty() ? QByteArray() : readId(file);
    if (raw.isEmpty()) {
      raw = QUuid::createUuid().toByteArray(QUuid::Id128);
      std::string error;
      const bool saved = !appData.empty() && QDir().mkpath(folder) &&
                         SaveFileAtomically(
                             file.toStdString(),
                             [&](QIODevice& out) { return out.write(raw + '\n') == raw.size() + 1; }, error);
      if (!saved) {
        if (unsaved.isEmpty()) unsaved = raw;
        raw = unsaved;
      }
    }
  }
  // The id itself is confidential: only a derivation of our own goes out.
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(QByteArrayView("Orlavo machine identity 1\n"));
  hash.addData(raw);
  return hash.result().toHex().toStdString();
}

std::string MachineIdentity() { return MachineIdentity("/etc/machine-id"); }

// ---------------------------------------------------------------------------
// Resources

bool LoadResourceData(const std::string& Name, std::unique_ptr<QIODevice>& Stream, const std::string& Type) {
  Stream.reset();
  const QString type = Type.empty() ? QStringLiteral("RCDATA") : Q(Type).toUpper();
  auto file = std::make_unique<QFile>(":/" + type + "/" + Q(Name).toUpper());
  if (!file->open(QIODevice::ReadOnly)) return false;
  Stream = std::move(file);
  return true;
}

// ---------------------------------------------------------------------------
// Screen

int ScreenDPI() { return ScreenMetrics().PixelsPerInch; }

int ScaleToDPI(int Size) {
  const int dpi = ScreenDPI();
  if (dpi <= 96) return Size;
  // C++ integer division truncates towards zero, as the designed sizes expect.
  return static_cast<int>(static_cast<std::int64_t>(Size) * dpi / 96);
}

double ScaleToDPIFloat(double Size) {
  const int dpi = ScreenDPI();
  return dpi <= 96 ? Size : Size * dpi / 96.0;
}

void RotateBitmap(QImage& Bitmap, float Angle, bool Resize, std::uint32_t Background) {
  if (Bitmap.isNull()) return;
  constexpr float kPi = 3.14159265358979f;
  const float c = std::cos(Angle * kPi / 180.0f);
  const float s = std::sin(Angle * kPi / 180.0f);
  const int w = Bitmap.width(), h = Bitmap.height();
  const auto rnd = [](float v) { return static_cast<int>(std::nearbyint(v)); };
  int w2 = w, h2 = h;
  if (Resize) {
    w2 = rnd(std::fabs(c) * w + std::fabs(s) * h);
    h2 = rnd(std::fabs(s) * w + std::fabs(c) * h);
  }
  const float x0 = (w2 - w * c + h * s) / 2.0f;
  const float y0 = (h2 - w * s - h * c) / 2.0f;
  // Corners of the parallelogram that the source's upper-left, upper-right
  // and lower-left corners land on, in whole pixels.
  const QPoint p0(rnd(x0), rnd(y0));
  const QPoint p1(rnd(x0 + w * c), rnd(y0 + w * s));
  const QPoint p2(rnd(x0 - h * s), rnd(y0 + h * c));
  QImage::Format format = Bitmap.format();
  if (Bitmap.colorCount() > 0 || format == QImage::Format_Invalid) format = QImage::Format_ARGB32;
  QImage rotated(std::max(w2, 1), std::max(h2, 1), format);
  rotated.setDotsPerMeterX(Bitmap.dotsPerMeterX());
  rotated.setDotsPerMeterY(Bitmap.dotsPerMeterY());
  rotated.fill(QColor(Background & 0xFF, (Background >> 8) & 0xFF, (Background >> 16) & 0xFF));
  {
    QPainter painter(&rotated);
    const QTransform map(double(p1.x() - p0.x()) / w, double(p1.y() - p0.y()) / w, double(p2.x() - p0.x()) / h,
                         double(p2.y() - p0.y()) / h, p0.x(), p0.y());
    painter.setTransform(map);
    painter.drawImage(QPoint(0, 0), Bitmap);
  }
  Bitmap = std::move(rotated);
}

// ---------------------------------------------------------------------------
// Network

namespace {

constexpr int kPingTimeoutMs = 1500;
constexpr std::uint16_t kProbePorts[] = {445, 2049};  // SMB, NFS

// A host is a name of letters, digits, "-", "_" and ".", or an IP address;
// anything else (blanks, quotes, shell characters) is refused unseen.
bool IsPlausibleHost(const std::string& Host) {
  if (Host.empty() || Host.size() > 253) return false;
  return std::all_of(Host.begin(), Host.end(), [](char ch) {
    const auto u = static_cast<unsigned char>(ch);
    return std::isalnum(u) || ch == '-' || ch == '_' || ch == '.' || ch == ':' || ch == '%';
  });
}

// Name lookups that outlived their time-out: the resolver still writes into
// them, so they are kept until it is done and freed by a later call.
struct TPendingLookup {
  std::string Name;
  addrinfo Hints {};
  gaicb Request {};
};
std::vector<std::unique_ptr<TPendingLookup>>& PendingLookups() {
  static std::vector<std::unique_ptr<TPendingLookup>> pending;
  return pending;
}

void ReapLookups() {
  auto& pending = PendingLookups();
  std::erase_if(pending, [](const std::unique_ptr<TPendingLookup>& p) {
    if (gai_error(&p->Request) == EAI_INPROGRESS) return false;
    if (p->Request.ar_result) freeaddrinfo(p->Request.ar_result);
    return true;
  });
}

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point Deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Resolves Host within the deadline; nullptr when it cannot.
addrinfo* Resolve(const std::string& Host, Clock::time_point Deadline) {
  ReapLookups();
  auto lookup = std::make_unique<TPendingLookup>();
  lookup->Name = Host;
  lookup->Hints.ai_family = AF_UNSPEC;
  lookup->Hints.ai_socktype = SOCK_STREAM;
  lookup->Request.ar_name = lookup->Name.c_str();
  lookup->Request.ar_request = &lookup->Hints;
  gaicb* list[1] = {&lookup->Request};
  if (getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0) return nullptr;
  while (gai_error(&lookup->Request) == EAI_INPROGRESS) {
    const int ms = RemainingMs(Deadline);
    if (ms <= 0) break;
    const timespec ts {ms / 1000, (ms % 1000) * 1000000L};
    gai_suspend(list, 1, &ts);
  }
  const int rc = gai_error(&lookup->Request);
  if (rc == EAI_INPROGRESS) {
    if (gai_cancel(&lookup->Request) != EAI_CANCELED) PendingLookups().push_back(std::move(lookup));
    return nullptr;
  }
  return rc == 0 ? lookup->Request.ar_result : nullptr;
}

}  // namespace

bool PingHost(const std::string& Host) {
  std::string host = Host;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (!IsPlausibleHost(host)) return false;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kPingTimeoutMs);
  addrinfo* addresses = Resolve(host, deadline);
  if (!addresses) return false;

  // Knock at the file-sharing ports of every address at once; a connection,
  // or a refusal, shows that the host is there.
  bool answered = false;
  std::vector<pollfd> probes;
  int addressCount = 0;
  for (const addrinfo* a = addresses; a && addressCount < 4 && !answered; a = a->ai_next, ++addressCount) {
    if (a->ai_family != AF_INET && a->ai_family != AF_INET6) continue;
    for (const std::uint16_t port : kProbePorts) {
      sockaddr_storage target {};
      std::memcpy(&target, a->ai_addr, std::min<size_t>(a->ai_addrlen, sizeof target));
      if (a->ai_family == AF_INET) reinterpret_cast<sockaddr_in*>(&target)->sin_port = htons(port);
      else reinterpret_cast<sockaddr_in6*>(&target)->sin6_port = htons(port);
      const int fd = ::socket(a->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (fd < 0) continue;
      if (::connect(fd, reinterpret_cast<sockaddr*>(&target), a->ai_addrlen) == 0 || errno == ECONNREFUSED) {
        answered = true;
        ::close(fd);
        break;
      }
      if (errno == EINPROGRESS) probes.push_back({fd, POLLOUT, 0});
      else ::close(fd);
    }
  }
  freeaddrinfo(addresses);
  while (!answered && !probes.empty()) {
    const int ms = RemainingMs(deadline);
    if (ms <= 0) break;
    const int n = ::poll(probes.data(), probes.size(), ms);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (auto it = probes.begin(); it != probes.end();) {
      if (it->revents == 0) {
        ++it;
        continue;
      }
      int err = 0;
      socklen_t len = sizeof err;
      ::getsockopt(it->fd, SOL_SOCKET, SO_ERROR, &err, &len);
      if (err == 0 || err == ECONNREFUSED) answered = true;
      ::close(it->fd);
      it = probes.erase(it);
    }
  }
  for (const pollfd& p : probes) ::close(p.fd);
  return answered;
}

bool IsInternetConnected() {
  // IPv4: a default route (destination 0) that is up.
  std::ifstream v4("/proc/net/route");
  std::string line;
  std::getline(v4, line);  // header
  while (std::getline(v4, line)) {
    std::istringstream in(line);
    std::string iface, dest, gateway, flags;
    if (!(in >> iface >> dest >> gateway >> flags)) continue;
    const unsigned long f = std::strtoul(flags.c_str(), nullptr, 16);
    if (dest == "00000000" && (f & 0x1) && iface != "lo") return true;
  }
  // IPv6: a default route that is up and not a reject route.
  std::ifstream v6("/proc/net/ipv6_route");
  while (std::getline(v6, line)) {
    std::istringstream in(line);
    std::string dest, prefix, src, srcPrefix, nextHop, metric, refCount, use, flags, iface;
    if (!(in >> dest >> prefix >> src >> srcPrefix >> nextHop >> metric >> refCount >> use >> flags >> iface)) continue;
    const unsigned long f = std::strtoul(flags.c_str(), nullptr, 16);
    if (prefix == "00" && dest == std::string(32, '0') && (f & 0x1) && !(f & 0x200) && iface != "lo") return true;
  }
  return false;
}

namespace {

TNetworkDrivesInfo& Cache() {
  static TNetworkDrivesInfo cache;
  return cache;
}

// Mount table fields escape blanks, tabs, newlines and backslashes as \ooo.
std::string UnescapeMountField(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isdigit(static_cast<unsigned char>(s[i + 2])) && std::isdigit(static_cast<unsigned char>(s[i + 3]))) {
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool IsNetworkFileSystem(const std::string& Type) {
  static const char* const kTypes[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph",
                                       "glusterfs", "9p", "fuse.sshfs", "fuse.glusterfs", "fuse.rclone"};
  return std::any_of(std::begin(kTypes), std::end(kTypes), [&](const char* t) { return Type == t; });
}

// The server named by a mount source: "//server/share" (SMB),
// "server:/export" or "[addr]:/export" (NFS), "user@server:/path" (sshfs).
std::string HostOfMountSource(const std::string& Source) {
  std::string s = Source;
  if (s.size() > 2 && ((s[0] == '/' && s[1] == '/') || (s[0] == '\\' && s[1] == '\\'))) {
    s = s.substr(2);
    const size_t end = s.find_first_of("/\\");
    return s.substr(0, end);
  }
  if (!s.empty() && s[0] == '[') {
    const size_t end = s.find(']');
    return end == std::string::npos ? std::string() : s.substr(1, end - 1);
  }
  const size_t colon = s.find(':');
  if (colon == std::string::npos) return {};
  s = s.substr(0, colon);
  if (const size_t at = s.rfind('@'); at != std::string::npos) s = s.substr(at + 1);
  return s.substr(0, s.find(','));
}

std::string ReadMountTable() {
  std::ifstream in("/proc/self/mounts");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

const TNetworkDrivesInfo& NetworkDrivesCache() { return Cache(); }

bool IsPathReachable(const std::string& Path) {
  // Only paths that can lie on a mounted file system need the table.
  if (Path.empty() || Path[0] != '/') return IsPathReachable(Path, std::string());
  return IsPathReachable(Path, ReadMountTable());
}

bool IsPathReachable(const std::string& Path, const std::string& MountTable) {
  auto& cache = Cache();
  const double now = Now();
  std::erase_if(cache, [now](const TNetworkDriveInfo& e) { return std::trunc(std::fabs(now - e.CheckTime) * 1440.0) > 15; });

  // Windows drive and UNC paths (from preferences written elsewhere) name
  // nothing on this system.
  if (Path.size() >= 2 && Path[1] == ':') return false;
  if (Path.size() >= 2 && Path[0] == '\\' && Path[1] == '\\') return false;
  if (Path.empty() || Path[0] != '/') return true;  // relative: nothing to wait for

  // The mount that holds the path: the longest mount point that is a prefix
  // of it at a folder boundary; a later line mounted over an earlier one
  // wins. The path itself is never touched, so a dead server cannot stall us.
  std::string mountPoint, type, source;
  std::istringstream lines(MountTable);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string src, point, fsType;
    if (!(in >> src >> point >> fsType)) continue;
    point = UnescapeMountField(point);
    const bool holds = point == "/" || Path == point ||
                       (Path.size() > point.size() && Path.compare(0, point.size(), point) == 0 && Path[point.size()] == '/');
    if (holds && point.size() >= mountPoint.size()) {
      mountPoint = point;
      type = fsType;
      source = UnescapeMountField(src);
    }
  }
  if (!IsNetworkFileSystem(type)) return true;

  for (const auto& e : cache)
    if (e.Drive == mountPoint) return e.Reachable;
  const std::string host = HostOfMountSource(source);
  if (host.empty()) return false;
  for (const auto& e : cache)
    if (e.Host == host) return e.Reachable;
  const bool reachable = PingHost(host);
  cache.push_back({mountPoint, host, Now(), reachable});
  return reachable;
}
