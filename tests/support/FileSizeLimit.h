#pragma once
// While it lives, files of this process may not grow past Bytes: writes
// beyond fail as on a full disk (EFBIG), and the signal that would end the
// process is ignored. Put back as it was when it goes.
#include <sys/resource.h>

#include <csignal>

class TFileSizeLimit {
public:
  explicit TFileSizeLimit(rlim_t Bytes) {
    Held = getrlimit(RLIMIT_FSIZE, &Saved) == 0;
    Previous = std::signal(SIGXFSZ, SIG_IGN);
    if (!Held) return;
    struct rlimit Small = Saved;
    Small.rlim_cur = Bytes;
    Held = setrlimit(RLIMIT_FSIZE, &Small) == 0;
  }
  ~TFileSizeLimit() {
    if (Held) setrlimit(RLIMIT_FSIZE, &Saved);
    std::signal(SIGXFSZ, Previous);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
  // Whether the limit is in force.
  bool Held = false;

private:
  struct rlimit Saved {};
  void (*Previous)(int) = SIG_DFL;
};
