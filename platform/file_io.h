#pragma once
// The program's file operations, each system call retried after an interrupt in one place. The
// template file object's go behind a small interface so that tests can make any step fail. Writing
// never touches the chosen path until the very end: the bytes go to a new file beside it, which is
// synced and renamed over the chosen name only when complete.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/result.h"

namespace lumo {

// Reading a template file takes it whole; no template comes near this.
inline constexpr uint64_t kMaxTemplateFileBytes = uint64_t(64) << 20;

class WritableFile {
 public:
  virtual ~WritableFile() = default;  // closes without syncing
  // All bytes or a failure.
  virtual Status Write(std::span<const uint8_t> bytes) = 0;
  virtual Status Seek(uint64_t position) = 0;
  virtual Result<uint64_t> Size() = 0;
  // Flushes the file's data to the disk.
  virtual Status Sync() = 0;
  // Starts writing the data out without waiting, so that a later Sync has less to wait for. Only
  // a hint: nothing is promised until Sync.
  virtual void StartWriteback() {}
  virtual Status Close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // A new, empty file with a unique name in the folder of `target`, created exclusively and never
  // through a link, with the permission bits of `target` when that is a file, else those of a
  // normal new file. Its name goes to *temporary_path.
  virtual Result<std::unique_ptr<WritableFile>> CreateTemporary(const std::string& target,
                                                                std::string* temporary_path) = 0;
  // The whole file, read-only; refused when larger than `limit`.
  virtual Result<std::vector<uint8_t>> ReadAll(const std::string& path, uint64_t limit) = 0;
  // Replaces `to` by `from` in one step. The new name is durable only once its folder is synced.
  virtual Status Rename(const std::string& from, const std::string& to) = 0;
  // Flushes the folder holding `path` (its names) to the disk.
  virtual Status SyncFolder(const std::string& path) = 0;
  virtual Status Remove(const std::string& path) = 0;
};

FileSystem& PosixFileSystem();

// Test double: passes everything to another file system, counting the steps (create, write, seek,
// size, sync, close, read, rename), and fails the step it was told to. Removing is
// clean-up and is never failed or counted. Steps may come from several threads.
class FailingFileSystem : public FileSystem {
 public:
  explicit FailingFileSystem(FileSystem& inner) : inner_(inner) {}

  // 1 fails the first counted step; 0 fails none. Restarts the count.
  void FailAtStep(int step) {
    std::lock_guard hold(lock_);
    fail_at_ = step;
    steps_.clear();
    folder_syncs_ = 0;
  }
  // The names of the steps counted so far, in order ("create", "write", ...).
  const std::vector<std::string>& steps() const { return steps_; }

  Result<std::unique_ptr<WritableFile>> CreateTemporary(const std::string& target,
                                                        std::string* temporary_path) override;
  Result<std::vector<uint8_t>> ReadAll(const std::string& path, uint64_t limit) override;
  Status Rename(const std::string& from, const std::string& to) override;
  // A folder's flush comes after the point of no return (its failure loses nothing), so it is
  // only counted apart.
  Status SyncFolder(const std::string& path) override {
    ++folder_syncs_;
    return inner_.SyncFolder(path);
  }
  int folder_syncs() const { return folder_syncs_; }
  Status Remove(const std::string& path) override { return inner_.Remove(path); }

  // True when this step is the one to fail.
  bool Step(const char* name);

 private:
  FileSystem& inner_;
  std::mutex lock_;
  int fail_at_ = 0;
  std::vector<std::string> steps_;
  std::atomic<int> folder_syncs_{0};
};

// A file being written to replace `target`. Until Commit the target is untouched; destroying or
// discarding an uncommitted file removes the temporary.
class ReplacingFile {
 public:
  static Result<std::unique_ptr<ReplacingFile>> Create(FileSystem& files, std::string target);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  const std::string& target() const { return target_; }
  const std::string& temporary_path() const { return temporary_; }
  bool open() const { return file_ != nullptr; }

  // The writer keeps its own position: a back-patch is a seek, a write and a seek back.
  Status Write(std::span<const uint8_t> bytes);
  Status SeekTo(uint64_t position);
  Result<uint64_t> Size();

  // Syncs, closes and renames the temporary over the target, then syncs the folder. On failure
  // the temporary is removed and the target is as it was.
  Status Commit();
  // The same in two halves, for committing many files with one folder sync: SyncData flushes the
  // temporary's bytes, PutInPlace (only after SyncData) closes and renames it over the target; the
  // caller then syncs the folder. A failure of either removes the temporary.
  Status SyncData();
  Status PutInPlace();
  // The written bytes start towards the disk (see WritableFile::StartWriteback).
  void StartWriteback() {
    if (file_) file_->StartWriteback();
  }
  // Closes and removes the temporary; the target is untouched.
  void Discard();

 private:
  ReplacingFile(FileSystem& files, std::string target, std::string temporary,
                std::unique_ptr<WritableFile> file);

  FileSystem& files_;
  std::string target_;
  std::string temporary_;
  std::unique_ptr<WritableFile> file_;
  bool synced_ = false;
};

// A picture or other small file whole, for the codecs' callers; the reasons do not name the file,
// the caller does.
Result<std::vector<uint8_t>> ReadFileBytes(const std::string& path);
// The same into the caller's buffer, whose memory is reused when it has room: for callers that
// read many files one after another. After a failure the buffer holds nothing of use.
Status ReadFileBytesInto(const std::string& path, std::vector<uint8_t>& bytes);
// Creates or truncates `path` and writes the bytes straight into it.
Status WriteFileBytes(const std::string& path, std::span<const uint8_t> bytes);

// Writes a whole file through a ReplacingFile: the old file stays until the new one is complete.
Status WriteFileReplacing(FileSystem& files, const std::string& path,
                          std::span<const uint8_t> bytes);

}  // namespace lumo
