#include "fileformat/template_file.h"

#include <algorithm>

#include "fileformat/file_kind.h"

namespace lumo {

TemplateFile::TemplateFile(MemoryManager* memory, FileSystem* files)
    : memory_(memory),
      files_(files != nullptr ? files : &PosixFileSystem()),
      scaler_(LoadComponent<ScalerObject>(kScalerLibrary)),
      image_filter_(LoadComponent<ImageFilterObject>(kImageFilterLibrary)) {}

TemplateFile::~TemplateFile() {
  CloseFile();
}

bool TemplateFile::Fail(std::string detail) {
  last_error_ = std::move(detail);
  return false;
}

bool TemplateFile::HasStickerMargin() const {
  return printer_ == 0 && (paper_ == 2 || paper_ == 3);
}

void TemplateFile::DiscardOutput() {
  if (output_) output_->Discard();
  output_.reset();
  write_complete_ = false;
}

bool TemplateFile::OpenFile(const char* path, bool for_writing) {
  DiscardOutput();
  input_.clear();
  input_.shrink_to_fit();
  reading_ = false;
  legacy_ = false;
  path_.clear();
  last_error_.clear();
  if (path == nullptr || *path == '\0') return Fail("no file name");
  if (for_writing) {
    auto file = ReplacingFile::Create(*files_, path);
    if (!file) return Fail(file.error());
    output_ = std::move(file.value());
  } else {
    auto bytes = files_->ReadAll(path, kMaxTemplateFileBytes);
    if (!bytes) return Fail(bytes.error());
    input_ = std::move(bytes.value());
    reading_ = true;
    legacy_ = NameEndsWithKind(path, "v4a");
  }
  path_ = path;
  return true;
}

bool TemplateFile::OpenMemory(std::span<const uint8_t> bytes, std::string_view name) {
  DiscardOutput();
  last_error_.clear();
  path_.clear();
  if (bytes.size() > kMaxTemplateFileBytes) {
    reading_ = false;
    legacy_ = false;
    input_.clear();
    return Fail("more bytes than a template file can have");
  }
  input_.assign(bytes.begin(), bytes.end());
  reading_ = true;
  legacy_ = NameEndsWithKind(name, "v4a");
  path_ = name;
  return true;
}

void TemplateFile::CloseFile() {
  DiscardOutput();
  input_.clear();
  input_.shrink_to_fit();
  reading_ = false;
  path_.clear();
  document_ = nullptr;
  printer_ = -1;
  paper_ = -1;
  legacy_ = false;
}

bool TemplateFile::CommitFile() {
  if (!writing()) return Fail("no file is being written");
  if (!write_complete_) {
    DiscardOutput();
    return Fail("the file was not written completely; the chosen file is unchanged");
  }
  Status done = output_->Commit();
  output_.reset();
  write_complete_ = false;
  if (!done) return Fail(done.message());
  return true;
}

bool TemplateFile::SetDocument(TemplateDocument* document) {
  if (document == nullptr) return false;
  document_ = document;
  return true;
}

bool TemplateFile::SetKind(int32_t printer, int32_t paper) {
  if (paper < 0 || paper > 3) return false;
  printer_ = printer;
  paper_ = paper;
  return true;
}

void TemplateFile::SetQuality(int quality) {
  quality_ = uint8_t(std::clamp(quality, 0, 100));
}

bool TemplateFile::CheckSizeLimit(uint64_t limit) {
  if (!writing()) return Fail("no file is being written");
  auto size = output_->Size();
  if (!size) return Fail(size.error());
  if (*size > limit) {
    DiscardOutput();
    return Fail("the file would be " + std::to_string(*size) + " bytes long, more than the " +
                std::to_string(limit) + " bytes a template may have");
  }
  return true;
}

}  // namespace lumo
