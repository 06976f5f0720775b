#include "transfer/download_folder.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace lumo {

Result<DownloadFolder> DownloadFolder::Create(const std::string& parent) {
  if (parent.empty()) return Result<DownloadFolder>::Fail("there is no temporary folder");
  std::string pattern = parent;
  if (pattern.back() != '/') pattern += '/';
  pattern += std::string(kDownloadFolderPrefix) + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr)  // mode 0700
    return SystemFailure(errno, "cannot make a folder in " + parent);
  DownloadFolder folder;
  folder.path_ = pattern;
  return folder;
}

DownloadFolder::~DownloadFolder() {
  Remove();
}

DownloadFolder::DownloadFolder(DownloadFolder&& other) noexcept : path_(std::move(other.path_)) {
  other.path_.clear();
}

DownloadFolder& DownloadFolder::operator=(DownloadFolder&& other) noexcept {
  if (this != &other) {
    Remove();
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

std::vector<std::string> DownloadFolder::Names() const {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(path_, error)) {
    std::error_code type_error;
    if (entry.is_regular_file(type_error) && !entry.is_symlink(type_error))
      names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void DownloadFolder::Remove() {
  if (path_.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(path_, error);  // removes links themselves, not their targets
  path_.clear();
}

}  // namespace lumo
