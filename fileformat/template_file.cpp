/*
 * Opens, closes and commits the one file a TemplateFile works on, and keeps the state its readers
 * and writers share. Reading holds the whole file in input_; writing holds a ReplacingFile in
 * output_, which reaches the chosen path only once a writer has set write_complete_. A save runs
 * OpenFile, SetKind and SetDocument, a writer, CheckSizeLimit, then CommitFile or TakeWrittenFile.
 * Opening again drops the old input or output but keeps document, printer, paper and quality.
 */
#include "fileformat/template_file.h"

#include <algorithm>

#include "fileformat/file_kind.h"
#include "fileformat/stored_layout.h"

namespace lumo {

TemplateFile::TemplateFile(MemoryManager* memory, FileSystem* files)
    : memory_(memory),
      files_(files != nullptr ? files : &PosixFileSystem()),
      scaler_(LoadComponent<ScalerObject>(kScalerLibrary)),
      image_filter_(LoadComponent<ImageFilterObject>(kImageFilterLibrary)) {}

TemplateFile::~TemplateFile() {
  composed_pending_ = false;  // nobody is left to ask for them
  CloseFile();
}

bool TemplateFile::HasStickerMargin() const {
  return lumo::HasStickerMargin(printer_, paper_);
}

void TemplateFile::DiscardOutput() {
  if (output_) output_->Discard();
  output_.reset();
  write_complete_ = false;
}

Status TemplateFile::CheckReading() const {
  if (!reading_) return Status::Fail("no file is open for reading");
  return Status::Ok();
}

Status TemplateFile::OpenFile(const char* path, FileAccess access) {
  // The old state goes first, so a failure further down leaves no file open and an empty path.
  DiscardOutput();
  input_.clear();
  input_.shrink_to_fit();
  reading_ = false;
  legacy_ = false;
  path_.clear();
  if (path == nullptr || *path == '\0') return Status::Fail("no file name");
  if (access == FileAccess::kWrite) {
    auto file = ReplacingFile::Create(*files_, path);
    if (!file) return file.failure();
    output_ = std::move(file.value());
  } else {
    auto bytes = files_->ReadAll(path, kMaxTemplateFileBytes);
    if (!bytes) return bytes.failure();
    input_ = std::move(bytes.value());
    reading_ = true;
    legacy_ = NameEndsWithKind(path, "v4a");
  }
  path_ = path;
  return Status::Ok();
}

Status TemplateFile::OpenMemory(std::span<const uint8_t> bytes, std::string_view name) {
  DiscardOutput();
  path_.clear();
  if (bytes.size() > kMaxTemplateFileBytes) {
    reading_ = false;
    legacy_ = false;
    input_.clear();
    return Status::Fail("more bytes than a template file can have");
  }
  input_.assign(bytes.begin(), bytes.end());
  reading_ = true;
  legacy_ = NameEndsWithKind(name, "v4a");
  path_ = name;
  return Status::Ok();
}

void TemplateFile::CloseFile() {
  // Laying them also needs printer_ and paper_, so those too are reset only after this call.
  MakePendingComposed();  // they stay, and the document is about to be forgotten
  DiscardOutput();
  input_.clear();
  input_.shrink_to_fit();
  reading_ = false;
  path_.clear();
  document_ = nullptr;
  printer_ = kNoPrinter;
  paper_ = kNoPaper;
  legacy_ = false;
}

Status TemplateFile::CommitFile() {
  if (!writing()) return Status::Fail("no file is being written");
  if (!write_complete_) {
    // With the output gone, a second CommitFile reports that no file is being written.
    DiscardOutput();
    return Status::Fail("the file was not written completely; the chosen file is unchanged");
  }
  Status done = output_->Commit();
  // Released whether or not Commit succeeded, so a failed commit cannot be tried again on this
  // object.
  output_.reset();
  write_complete_ = false;
  return done;
}

Result<std::unique_ptr<ReplacingFile>> TemplateFile::TakeWrittenFile() {
  if (!writing()) return Status::Fail("no file is being written");
  if (!write_complete_) {
    DiscardOutput();
    return Status::Fail("the file was not written completely; the chosen file is unchanged");
  }
  write_complete_ = false;
  // The move leaves output_ null: writing() turns false and a later DiscardOutput cannot reach the
  // caller's file.
  return std::move(output_);
}

void TemplateFile::SetDocument(TemplateDocument& document) {
  document_ = &document;
}

Status TemplateFile::SetKind(PrinterModel printer, PaperKind paper) {
  if (Index(paper) < 0 || Index(paper) >= kPaperCount)
    return Status::Fail("paper " + std::to_string(Index(paper)) + " is not 0-3");
  printer_ = printer;
  paper_ = paper;
  return Status::Ok();
}

void TemplateFile::SetQuality(int quality) {
  // Clamped before the cast, because uint8_t(300) would wrap to 44.
  quality_ = uint8_t(std::clamp(quality, 0, 100));
}

Status TemplateFile::CheckSizeLimit(uint64_t limit) {
  if (!writing()) return Status::Fail("no file is being written");
  auto size = output_->Size();
  if (!size) return size.failure();
  if (*size > limit) {
    DiscardOutput();
    return Status::Fail("the file would be " + std::to_string(*size) +
                        " bytes long, more than the " + std::to_string(limit) +
                        " bytes a template may have");
  }
  return Status::Ok();
}

}  // namespace lumo
