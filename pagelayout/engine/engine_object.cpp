// libQKPgLo3.so: the engine object that CreateClassOnce hands out.
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "pagelayout/engine/page_layout_engine.h"
#include "pagelayout/engine/vpg_file.h"
#include "platform/file_io.h"

namespace lumo {
namespace {

// Writes and reads layout files for its caller. Writing takes two calls: CreateLayoutFile opens
// the pending file and CreatePage encodes, writes and commits it. Methods that can fail return 1
// or 0 and leave the reason in one shared error text, which a success clears.
class Engine final : public PageLayoutEngine {
 public:
  explicit Engine(ModuleHandle module) : module_(module) {}

  // The object was made with new in CreateClassOnce and must not be used after this call.
  void Delete(int) override { delete this; }
  ModuleHandle Module() const override { return module_; }

  void SetWorkFolder(const char* folder, const uint32_t*, int32_t) override {
    work_folder_ = folder != nullptr ? folder : "";
  }

  int32_t CreateLayoutFile(const char* path, int32_t kind, EngineZeros10, char* notes, EngineZeros9,
                           char* notes2) override {
    // An earlier file that never received its page is dropped first, so a failed call leaves none
    // pending.
    pending_.reset();
    int32_t result = 0;
    if (path == nullptr || *path == '\0') {
      error_ = "no layout file path";
    } else if (kind != kLayoutFileKind) {
      error_ = "layout file kind " + std::to_string(kind) + " is not known";
    } else if (auto file = ReplacingFile::Create(PosixFileSystem(), path); !file) {
      error_ = std::string(path) + ": " + file.error();
    } else {
      pending_ = std::move(file.value());
      error_.clear();
      result = 1;
    }
    // The first buffer receives the reason, or an empty text on success; the second is always
    // emptied.
    Note(notes, error_);
    Note(notes2, "");
    return result;
  }

  int32_t CreatePage(int32_t, const PageModeData* page, int32_t version, int32_t,
                     int32_t) override {
    // The file is used up either way: a second page needs a new CreateLayoutFile.
    std::unique_ptr<ReplacingFile> file = std::move(pending_);
    if (file == nullptr) return Fail("no layout file was created for the page");
    if (page == nullptr || version != kEngineVersion) return Fail("no page of this engine");
    // The page is encoded in full before anything is written, and the commit comes only after a
    // complete write.
    Result<std::vector<uint8_t>> bytes = vpg::EncodePage(*page);
    if (!bytes) return Fail(bytes.error());
    if (Status s = file->Write(*bytes); !s) return Fail(file->target() + ": " + s.message());
    if (Status s = file->Commit(); !s) return Fail(file->target() + ": " + s.message());
    error_.clear();
    return 1;
  }

  int32_t OpenLayoutFile(const char* path, PageModeData* page, int32_t version) override {
    if (path == nullptr || page == nullptr || version != kEngineVersion)
      return Fail("no path or record");
    Result<std::vector<uint8_t>> bytes = PosixFileSystem().ReadAll(path, vpg::kMaxFileBytes);
    if (!bytes) return Fail(std::string(path) + ": " + bytes.error());
    if (Status s = vpg::DecodePage(*bytes, page); !s)
      return Fail(std::string(path) + ": " + s.message());
    error_.clear();
    return 1;
  }

  int32_t ReleasePageModeData(PageModeData* page, int32_t version) override {
    if (page == nullptr || version != kEngineVersion) return Fail("no record to release");
    vpg::FreePage(page);
    error_.clear();
    return 1;
  }

  // The pointer leads into this object, so its text must be copied before another call changes it
  // or the object is deleted.
  const char* LastError() const override { return error_.c_str(); }

 private:
  int32_t Fail(std::string why) {
    error_ = std::move(why);
    return 0;
  }
  static void Note(char* buffer, const std::string& text) {
    // Longer text is cut to fit with its terminating zero, so a buffer must hold kLayoutBufferSize
    // bytes.
    if (buffer != nullptr) std::snprintf(buffer, kLayoutBufferSize, "%s", text.c_str());
  }

  ModuleHandle module_;
  std::string work_folder_;
  std::string error_;
  std::unique_ptr<ReplacingFile> pending_;
};

}  // namespace
}  // namespace lumo

extern "C" __attribute__((visibility("default"))) lumo::LibraryObject* CreateClassOnce(
    lumo::ModuleHandle module) {
  // Out of memory gives null, which callers can test, and no exception has to cross the C
  // interface.
  return new (std::nothrow) lumo::Engine(module);
}
