#include "transfer/download_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>

namespace lumo {
namespace {

// How long a folder may stand empty and unlocked: a session makes its folder, then locks it.
constexpr auto kUnlockedGrace = std::chrono::seconds(10);

// The folder, locked for removal, when no live session holds it: one that names its owner, or
// one left empty for a while (a session killed as it removed its folder).
Descriptor LockIfAbandoned(const std::string& folder) {
  Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return {};
  struct stat st {};
  if (::fstatat(fd.get(), kDownloadLockName, &st, AT_SYMLINK_NOFOLLOW) == 0) return fd;
  std::error_code error;
  if (!std::filesystem::is_empty(folder, error) || error) return {};
  if (::fstat(fd.get(), &st) != 0) return {};
  const auto changed = std::chrono::system_clock::from_time_t(st.st_mtime);
  if (std::chrono::system_clock::now() - changed < kUnlockedGrace) return {};
  return fd;
}

}  // namespace

int DownloadFolder::RemoveLeftovers(const std::string& parent) {
  int removed = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(parent, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kDownloadFolderPrefix, 0) != 0) continue;
    struct stat st {};
    const std::string path = entry.path().string();
    // Only real folders of this user: a link or someone else's folder is never followed.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
      continue;
    const Descriptor held = LockIfAbandoned(path);
    if (!held.valid()) continue;
    std::error_code gone;
    std::filesystem::remove_all(path, gone);
    if (!gone) ++removed;
  }
  return removed;
}

Result<DownloadFolder> DownloadFolder::Create(const std::string& parent) {
  if (parent.empty()) return Result<DownloadFolder>::Fail("there is no temporary folder");
  RemoveLeftovers(parent);
  std::string pattern = parent;
  if (pattern.back() != '/') pattern += '/';
  pattern += std::string(kDownloadFolderPrefix) + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr)  // mode 0700
    return SystemFailure(errno, "cannot make a folder in " + parent);
  DownloadFolder folder;
  folder.path_ = pattern;
  // The folder itself is locked while the session lives; the lock file names the owner.
  folder.lock_ = Descriptor(::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.lock_.valid() || ::flock(folder.lock_.get(), LOCK_EX | LOCK_NB) != 0)
    return SystemFailure(errno, "cannot lock " + pattern);
  const std::string lock_path = pattern + "/" + kDownloadLockName;
  const Descriptor owner(
      ::open(lock_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!owner.valid()) return SystemFailure(errno, "cannot write " + lock_path);
  const std::string pid = std::to_string(::getpid()) + "\n";
  (void)!::write(owner.get(), pid.data(), pid.size());
  return folder;
}

DownloadFolder::~DownloadFolder() {
  Remove();
}

DownloadFolder::DownloadFolder(DownloadFolder&& other) noexcept
    : path_(std::move(other.path_)), lock_(std::move(other.lock_)) {
  other.path_.clear();
}

DownloadFolder& DownloadFolder::operator=(DownloadFolder&& other) noexcept {
  if (this != &other) {
    Remove();
    path_ = std::move(other.path_);
    lock_ = std::move(other.lock_);
    other.path_.clear();
  }
  return *this;
}

std::vector<std::string> DownloadFolder::Names() const {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(path_, error)) {
    std::error_code type_error;
    const std::string name = entry.path().filename().string();
    if (name == kDownloadLockName) continue;
    if (entry.is_regular_file(type_error) && !entry.is_symlink(type_error)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void DownloadFolder::Remove() {
  if (path_.empty()) return;
  // The lock file goes last, so a session killed in the middle leaves a folder that names its
  // dead owner, which the next session removes.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(path_, error)) {
    if (entry.path().filename() == kDownloadLockName) continue;
    std::error_code gone;
    std::filesystem::remove_all(entry.path(), gone);  // links themselves, not their targets
  }
  std::filesystem::remove_all(path_, error);
  path_.clear();
  lock_.Close();
}

}  // namespace lumo
