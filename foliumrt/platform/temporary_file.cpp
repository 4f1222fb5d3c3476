#include "platform/temporary_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <folium/core/exception.h>
#include <folium/platform/temporary_files.h>

namespace folium {
namespace {

// The list is a fixed table that a signal handler can read without taking a
// lock or allocating: a slot is claimed (Busy), filled, then published (Listed).
enum : int { kFree = 0, kBusy = 1, kListed = 2 };
struct TSlot {
  std::atomic<int> State{kFree};
  char Path[PATH_MAX];
};
constexpr int kSlots = 64;
TSlot gSlots[kSlots];
static_assert(std::atomic<int>::is_always_lock_free);

int Claim(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (gSlots[i].State.compare_exchange_strong(expected, kBusy)) {
      std::memcpy(gSlots[i].Path, path.c_str(), path.size() + 1);
      gSlots[i].State.store(kListed);
      return i;
    }
  }
  return -1;  // more files at once than the table holds: those are not listed
}

void Release(int slot) {
  if (slot >= 0) gSlots[slot].State.store(kFree);
}

// The name of a file beside target, with room for mkstemp's six characters:
// the target's own name is cut (at a whole UTF-8 character) when it would
// not fit in a folder entry with the suffix.
std::string TemplateFor(const std::string& target) {
  constexpr size_t kSuffix = 7;  // ".XXXXXX"
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.size() + kSuffix > NAME_MAX) {
    size_t cut = NAME_MAX - kSuffix;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return folder + name + ".XXXXXX";
}

const int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void OnSignal(int signal) {
  RemoveTemporaryFiles();
  // Ends the program as the signal would have, so its parent sees why.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Holds the cleanup signals back on this thread for its lifetime, so that a
// file is never on disk unlisted when a handler runs: a signal that comes
// while it is held is delivered when it ends.
class TSignalsHeld {
 public:
  TSignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kCleanupSignals) sigaddset(&set, signal);
    FHeld = ::pthread_sigmask(SIG_BLOCK, &set, &FOld) == 0;
  }
  ~TSignalsHeld() {
    if (FHeld) ::pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
  }
  TSignalsHeld(const TSignalsHeld&) = delete;
  TSignalsHeld& operator=(const TSignalsHeld&) = delete;

 private:
  sigset_t FOld{};
  bool FHeld = false;
};

}  // namespace

void RemoveTemporaryFiles() noexcept {
  for (TSlot& slot : gSlots)
    if (slot.State.load() == kListed) ::unlink(slot.Path);
}

void RemoveTemporaryFilesOnSignals() {
  for (int signal : kCleanupSignals) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

TTemporaryFile::TTemporaryFile(const std::string& target, const std::string& displayName)
    : FPath(TemplateFor(target)), FTarget(target), FDisplayName(displayName) {
  const TSignalsHeld held;
  const int fd = ::mkstemp(FPath.data());
  if (fd < 0)
    throw EFolium(TErrorCode::kFileError, "Cannot create file \"" + FDisplayName + "\". " + std::strerror(errno));
  ::close(fd);
  FSlot = Claim(FPath);
}

TTemporaryFile::~TTemporaryFile() {
  if (!FDone) ::unlink(FPath.c_str());
  Release(FSlot);
}

void TTemporaryFile::SetMode(unsigned mode) { ::chmod(FPath.c_str(), static_cast<mode_t>(mode)); }

void TTemporaryFile::Commit() {
  if (std::rename(FPath.c_str(), FTarget.c_str()) != 0)
    throw EFolium(TErrorCode::kFileError, "Cannot create file \"" + FDisplayName + "\". " + std::strerror(errno));
  FDone = true;
  Release(FSlot);
  FSlot = -1;
}

}  // namespace folium
