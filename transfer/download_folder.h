#pragma once
// The transfer's working folder: a private folder made for one session (mode 0700, a unique name
// in the temporary folder), so that nobody else can plant a file or a link in it, and removed at
// the end without following links.

#include <string>
#include <vector>

#include "platform/result.h"

namespace lumo {

inline constexpr const char* kDownloadFolderPrefix = "NaloDownloadTemp-";

class DownloadFolder {
 public:
  // A new, empty folder in `parent`.
  static Result<DownloadFolder> Create(const std::string& parent);
  DownloadFolder() = default;
  ~DownloadFolder();
  DownloadFolder(DownloadFolder&& other) noexcept;
  DownloadFolder& operator=(DownloadFolder&& other) noexcept;
  DownloadFolder(const DownloadFolder&) = delete;
  DownloadFolder& operator=(const DownloadFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // The names of the regular files in it, in byte order.
  std::vector<std::string> Names() const;
  // Removes the folder and everything in it; links are removed, never followed.
  void Remove();

 private:
  std::string path_;
};

}  // namespace lumo
