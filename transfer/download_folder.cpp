#include "transfer/download_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace lumo {
namespace {

// True when nobody holds the folder's lock: its session is gone. A folder without a lock is a
// session between making its folder and locking it, or not ours: it stays.
bool Abandoned(const std::string& folder) {
  const Descriptor lock(
      ::open((folder + "/" + kDownloadLockName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!lock.valid()) return false;
  return ::flock(lock.get(), LOCK_EX | LOCK_NB) == 0;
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
    if (!Abandoned(path)) continue;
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
  const std::string lock_path = pattern + "/" + kDownloadLockName;
  folder.lock_ = Descriptor(
      ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!folder.lock_.valid() || ::flock(folder.lock_.get(), LOCK_EX | LOCK_NB) != 0)
    return SystemFailure(errno, "cannot lock " + lock_path);
  const std::string pid = std::to_string(::getpid()) + "\n";
  (void)!::write(folder.lock_.get(), pid.data(), pid.size());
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
  std::error_code error;
  std::filesystem::remove_all(path_, error);  // removes links themselves, not their targets
  path_.clear();
  lock_.Close();
}

}  // namespace lumo
