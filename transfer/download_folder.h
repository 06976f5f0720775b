#pragma once
// The transfer's working folder: a private folder made for one session (mode 0700, a unique name
// in the temporary folder), so that nobody else can plant a file or a link in it, and removed at
// the end without following links. The folder stays locked while its session lives and a lock file
// in it names the owner's process, so a folder whose session died is known and removed by the
// next one.

#include <string>
#include <vector>

#include "platform/descriptor.h"
#include "platform/result.h"

namespace lumo {

inline constexpr const char* kDownloadFolderPrefix = "NaloDownloadTemp-";
inline constexpr const char* kDownloadLockName = ".lock";

class DownloadFolder {
 public:
  // A new folder in `parent`, empty but for its lock. Folders of this user left there by
  // sessions that died are removed first.
  static Result<DownloadFolder> Create(const std::string& parent);
  // Removes the folders of this user in `parent` whose lock no live session holds; the count.
  static int RemoveLeftovers(const std::string& parent);
  DownloadFolder() = default;
  ~DownloadFolder();
  DownloadFolder(DownloadFolder&& other) noexcept;
  DownloadFolder& operator=(DownloadFolder&& other) noexcept;
  DownloadFolder(const DownloadFolder&) = delete;
  DownloadFolder& operator=(const DownloadFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // The names of the regular files in it, in byte order; the lock is not one of them.
  std::vector<std::string> Names() const;
  // Removes the folder and everything in it; links are removed, never followed.
  void Remove();

 private:
  std::string path_;
  Descriptor lock_;
};

}  // namespace lumo
