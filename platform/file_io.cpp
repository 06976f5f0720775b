/*
 * Carries out reads, writes and whole-file replacement over POSIX calls, turning errno into Status
 * or Result values. ReplacingFile drives a save: it gets a temporary from a FileSystem, takes
 * writes through a WritableFile, then syncs, closes and renames, in that order, because the old
 * file must stay whole until the new bytes are on the disk. FailingFileSystem and FailingFile wrap
 * another pair and share one step counter, so a test can break a save at a chosen point. The free
 * functions at the end read and write plain paths directly, except WriteFileReplacing, which runs
 * the full replacement.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

#include "platform/descriptor.h"

namespace lumo {
namespace {

// The messages name no file: the command that chose the path puts it in front, and the temporary
// file beside it is nobody's business. Each failed call's errno is copied before anything else
// runs; a step refused before any call gives the reason the call itself would have given.
Failure CallFailure(const char* what) {
  const int error = errno;
  return SystemFailure(error, what);
}

// All of `bytes`, again after an interrupt.
Status WriteAll(int fd, std::span<const uint8_t> bytes) {
  // A single write may take fewer bytes than asked, so the loop goes on from where it stopped.
  // With 10000 bytes and a first write of 4096, the next call starts at offset 4096 and asks for
  // 5904.
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    const int error = errno;
    if (n < 0 && error == EINTR) continue;
    if (n < 0) return SystemFailure(error, "cannot write");
    // Zero bytes taken is no error to the system, but going round again could loop forever.
    if (n == 0) return Status::Fail("cannot write: nothing was written");
    done += size_t(n);
  }
  return Status::Ok();
}

// Up to `bytes.size()` bytes, again after an interrupt; fewer only where the file ends.
Result<size_t> ReadUpTo(int fd, std::span<uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // A short read does not mean the end of the file; the loop stops at a read of zero or when the
    // buffer is full.
    ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    const int error = errno;
    if (n < 0 && error == EINTR) continue;
    if (n < 0) return SystemFailure(error, "cannot read");
    if (n == 0) break;
    done += size_t(n);
  }
  return done;
}

class PosixFile : public WritableFile {
 public:
  explicit PosixFile(Descriptor fd) : fd_(std::move(fd)) {}

  Status Write(std::span<const uint8_t> bytes) override {
    // An empty descriptor is refused before the loop, so that even a write of no bytes reports it.
    if (!fd_.valid()) return Status::Fail("write to a closed file");
    return WriteAll(fd_.get(), bytes);
  }
  Status Seek(uint64_t position) override {
    if (!fd_.valid()) return SystemFailure(EBADF, "cannot seek");
    // off_t is signed, so a larger position would turn negative in the cast below.
    if (position > uint64_t(INT64_MAX)) return SystemFailure(EINVAL, "cannot seek");
    if (::lseek(fd_.get(), off_t(position), SEEK_SET) != off_t(position))
      return CallFailure("cannot seek");
    return Status::Ok();
  }
  Result<uint64_t> Size() override {
    struct stat st;
    if (!fd_.valid()) return SystemFailure(EBADF, "cannot measure the file");
    if (::fstat(fd_.get(), &st) != 0) return CallFailure("cannot measure the file");
    return uint64_t(st.st_size);
  }
  Status Sync() override {
    if (!fd_.valid()) return SystemFailure(EBADF, "cannot flush to the disk");
    if (::fsync(fd_.get()) != 0) return CallFailure("cannot flush to the disk");
    return Status::Ok();
  }
  void StartWriteback() override {
    // Offset 0 with length 0 means from the start through to the end of the file. The result is
    // dropped because a later Sync reports what matters.
    if (fd_.valid()) (void)::sync_file_range(fd_.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
  }
  Status Close() override {
    // Closing with no valid descriptor succeeds, so clean-up can call Close without first asking
    // whether the file is still open.
    if (!fd_.valid()) return Status::Ok();
    if (!fd_.Close()) return CallFailure("cannot close");
    return Status::Ok();
  }

 private:
  Descriptor fd_;
};

// The result can be opened as a folder or have a slash and a name added: "a.png" gives ".",
// "/a.png" gives "/", and "/tmp/a.png" gives "/tmp".
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // Cutting at position 0 would give an empty string, which names no folder.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A path that ends in a slash gives an empty name, which CreateTemporary refuses.
std::string BaseOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Why no file can be made in `folder` (`error` the errno of the failed open), in the words a user
// can act on.
std::string CreateProblem(const std::string& folder, int error) {
  struct stat st;
  // ENOENT alone does not prove that the folder is gone, so stat has to fail on it too; otherwise
  // the general message below is used with the errno's text.
  if (error == ENOENT && ::stat(folder.c_str(), &st) != 0)
    return "the folder " + folder + " does not exist";
  if (error == ENOTDIR) return folder + " is not a folder";
  return std::string("cannot create a file in its folder: ") + std::strerror(error);
}

// Keeps no state of its own, so one shared instance serves all callers of PosixFileSystem.
class PosixFiles : public FileSystem {
 public:
  Result<std::unique_ptr<WritableFile>> CreateTemporary(const std::string& target,
                                                        std::string* temporary_path) override {
    std::string base = BaseOf(target);
    if (base.empty()) return Status::Fail("no file name");
    // Found only at the final rename otherwise, after all the work.
    struct stat existing;
    // The answer is used twice: to refuse a folder here, and to copy the permission bits once the
    // new file is open. A failed stat just counts as no existing file.
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return Status::Fail("is a folder, not a file");
    // Leave room in a 255-byte name for the dot and the suffix.
    if (base.size() > 200) base.resize(200);
    std::string folder = FolderOf(target);
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    // Only a name that is already taken leads to another try; any other error would come back for
    // each name, so it ends the search at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
      // The temporary sits in the target's own folder because rename cannot cross file systems.
      // For "/tmp/a.png" a name may be "/tmp/.a.png.k3x9qa.tmp". The longest name is 1 + 200 + 1 +
      // 6 + 4 = 212 bytes.
      std::string name = folder + "/." + base + ".";
      // The array's closing zero is left out of the choice by the - 1, which leaves 36 characters.
      for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof(kLetters) - 1)];
      name += ".tmp";
      // O_CREAT with O_EXCL makes the check for a free name and the creation one step, so two
      // writers cannot both get the same file. The mode 0666 is still cut down by the process's
      // umask.
      Descriptor fd(
          ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
      const int error = errno;
      if (!fd.valid() && error == EEXIST) continue;
      if (!fd.valid()) return Status::Fail(CreateProblem(folder, error));
      // A file saved over keeps who may read and write it. Where the file system has no such
      // bits to set (FAT), the new file keeps its own.
      if (exists && S_ISREG(existing.st_mode)) (void)::fchmod(fd.get(), existing.st_mode & 0777);
      *temporary_path = name;
      return std::unique_ptr<WritableFile>(std::make_unique<PosixFile>(std::move(fd)));
    }
    return Status::Fail("cannot find a free name for the new file in its folder");
  }

  // The type and size are checked on the open descriptor, not the path, so they describe the very
  // file that is read even if the name is given to another meanwhile.
  Result<std::vector<uint8_t>> ReadAll(const std::string& path, uint64_t limit) override {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return CallFailure("cannot open");
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return CallFailure("cannot measure the file");
    if (S_ISDIR(st.st_mode)) return Status::Fail("is a folder, not a file");
    if (!S_ISREG(st.st_mode)) return Status::Fail("is not a regular file");
    // This has to come before the buffer is made, so that a huge file costs no memory.
    if (uint64_t(st.st_size) > limit)
      return Status::Fail(std::to_string(st.st_size) +
                          " bytes long, more than a template file can be (" +
                          std::to_string(limit) + ")");
    std::vector<uint8_t> bytes(size_t(st.st_size));
    // The buffer's size caps the read, so bytes added to the file after it was measured are not
    // taken.
    Result<size_t> done = ReadUpTo(fd.get(), bytes);
    if (!done) return done.failure();
    bytes.resize(*done);  // shrank while being read: take what is there
    return bytes;
  }

  Status Rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0)
      return CallFailure("cannot put the new file in place");
    return Status::Ok();
  }

  // The argument is the path of a file, and its folder is what gets flushed. A rename changes the
  // folder's entries, which syncing the file itself does not cover.
  Status SyncFolder(const std::string& path) override {
    Descriptor folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) return CallFailure("cannot open the folder to flush it");
    if (::fsync(folder.get()) != 0) return CallFailure("cannot flush the folder to the disk");
    return Status::Ok();
  }

  Status Remove(const std::string& path) override {
    // A name that is already gone counts as removed, so clean-up may run twice without an error.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return CallFailure("cannot remove");
    return Status::Ok();
  }
};

// Counts and fails the steps of one file for FailingFileSystem.
class FailingFile : public WritableFile {
 public:
  // The owner is held by reference and asked at each counted step, so it must outlive this file.
  FailingFile(FailingFileSystem& owner, std::unique_ptr<WritableFile> inner)
      : owner_(owner), inner_(std::move(inner)) {}

  Status Write(std::span<const uint8_t> bytes) override {
    // The step is counted first, and when it is the one to fail the inner file is not touched.
    return owner_.Step("write") ? Injected("write") : inner_->Write(bytes);
  }
  Status Seek(uint64_t position) override {
    return owner_.Step("seek") ? Injected("seek") : inner_->Seek(position);
  }
  Result<uint64_t> Size() override {
    if (owner_.Step("size")) return Injected("size");
    return inner_->Size();
  }
  Status Sync() override { return owner_.Step("sync") ? Injected("sync") : inner_->Sync(); }
  // Passed on without being counted, since it is a hint with no result to fail.
  void StartWriteback() override { inner_->StartWriteback(); }
  Status Close() override {
    // The inner file is closed even when the failure is injected, so a test does not leave a
    // descriptor open until destruction.
    if (owner_.Step("close")) {
      (void)inner_->Close();
      return Injected("close");
    }
    return inner_->Close();
  }

 private:
  // Gives a Failure rather than a Status, so that Size, which returns a Result, can use it as
  // well.
  static Failure Injected(const char* what) {
    return Status::Fail(std::string("injected failure of ") + what);
  }
  FailingFileSystem& owner_;
  std::unique_ptr<WritableFile> inner_;
};

}  // namespace

FileSystem& PosixFileSystem() {
  static PosixFiles files;
  return files;
}

// The name is added before the comparison, which makes the count start at 1: with fail_at_ 3, two
// recorded steps pass and the third fails. Later steps pass again, so the clean-up after a failure
// runs normally but is still recorded.
bool FailingFileSystem::Step(const char* name) {
  std::lock_guard hold(lock_);
  steps_.push_back(name);
  return fail_at_ > 0 && int(steps_.size()) == fail_at_;
}

Result<std::unique_ptr<WritableFile>> FailingFileSystem::CreateTemporary(
    const std::string& target, std::string* temporary_path) {
  // Failing before the inner call means that no temporary file is made and none has to be removed.
  if (Step("create")) return Status::Fail("injected failure of create");
  auto file = inner_.CreateTemporary(target, temporary_path);
  if (!file) return file.failure();
  // The wrapper reports to this object, so steps on the file and steps on the file system share
  // one count.
  return std::unique_ptr<WritableFile>(
      std::make_unique<FailingFile>(*this, std::move(file.value())));
}

Result<std::vector<uint8_t>> FailingFileSystem::ReadAll(const std::string& path, uint64_t limit) {
  if (Step("read")) return Status::Fail("injected failure of read");
  return inner_.ReadAll(path, limit);
}

Status FailingFileSystem::Rename(const std::string& from, const std::string& to) {
  if (Step("rename")) return Status::Fail("injected failure of rename");
  return inner_.Rename(from, to);
}

Result<std::unique_ptr<ReplacingFile>> ReplacingFile::Create(FileSystem& files,
                                                             std::string target) {
  if (target.empty()) return Status::Fail("no file name");
  std::string temporary;
  // On failure no ReplacingFile exists yet, so nothing here has to be cleaned up.
  auto file = files.CreateTemporary(target, &temporary);
  if (!file) return file.failure();
  return std::unique_ptr<ReplacingFile>(
      new ReplacingFile(files, std::move(target), std::move(temporary), std::move(file.value())));
}

ReplacingFile::ReplacingFile(FileSystem& files, std::string target, std::string temporary,
                             std::unique_ptr<WritableFile> file)
    : files_(files),
      target_(std::move(target)),
      temporary_(std::move(temporary)),
      file_(std::move(file)) {}

// After a successful PutInPlace both the file and the temporary name are cleared, so this does
// nothing; on the other paths it removes what is left.
ReplacingFile::~ReplacingFile() {
  Discard();
}

Status ReplacingFile::Write(std::span<const uint8_t> bytes) {
  // The file is gone after Discard or PutInPlace, so a late write gets a failure instead of a null
  // call.
  if (!file_) return Status::Fail("no open file");
  return file_->Write(bytes);
}

Status ReplacingFile::SeekTo(uint64_t position) {
  if (!file_) return Status::Fail("no open file");
  return file_->Seek(position);
}

Result<uint64_t> ReplacingFile::Size() {
  if (!file_) return Status::Fail("no open file");
  return file_->Size();
}

Status ReplacingFile::Commit() {
  Status done = SyncData();
  // The rename is tried only after a successful sync. Otherwise a crash could leave the target's
  // name on a file whose bytes never reached the disk.
  if (done) done = PutInPlace();
  if (!done) return done;
  // The new name is only durable once the folder is; a failure here loses nothing written.
  (void)files_.SyncFolder(target_);
  return Status::Ok();
}

// Belongs after the last Write. A failed sync discards the temporary, so a following PutInPlace
// finds no open file and fails as well.
Status ReplacingFile::SyncData() {
  if (!file_) return Status::Fail("no open file to commit");
  Status done = file_->Sync();
  if (!done) {
    Discard();
    return done;
  }
  synced_ = true;
  return Status::Ok();
}

Status ReplacingFile::PutInPlace() {
  if (!file_) return Status::Fail("no open file to commit");
  // Nothing is discarded here: the temporary stays open, and the caller can still call SyncData
  // and try again.
  if (!synced_) return Status::Fail("the new file was not flushed to the disk");
  // Closing comes before the rename because a close can report an error too, and at this point the
  // old file is still in place.
  Status done = file_->Close();
  if (done) done = files_.Rename(temporary_, target_);
  if (!done) {
    Discard();
    return done;
  }
  // With both cleared, the Discard in the destructor has nothing to close or remove.
  file_.reset();
  temporary_.clear();
  return Status::Ok();
}

// Each half checks its own state and then clears it, so this can be called at any stage and more
// than once. The name is removed after the file is closed.
void ReplacingFile::Discard() {
  if (file_) {
    (void)file_->Close();
    file_.reset();
  }
  if (!temporary_.empty()) {
    (void)files_.Remove(temporary_);
    temporary_.clear();
  }
}

Result<std::vector<uint8_t>> ReadFileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (Status read = ReadFileBytesInto(path, bytes); !read) return read.failure();
  return bytes;
}

// Unlike ReadAll, this sets no size limit and treats a file that shrank as a failure, not as
// shorter content.
Status ReadFileBytesInto(const std::string& path, std::vector<uint8_t>& bytes) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return CallFailure("cannot open");
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return CallFailure("cannot read");
  if (S_ISDIR(st.st_mode)) return Status::Fail("is a folder, not a picture file");
  if (!S_ISREG(st.st_mode)) return Status::Fail("is not a regular file");
  bytes.resize(size_t(st.st_size));  // only what it grows by is zeroed: the read overwrites it
  Result<size_t> done = ReadUpTo(fd.get(), bytes);
  if (!done) return done.failure();
  // If 5000 bytes were measured and 3000 read, the last 2000 would be zeros or the caller's old
  // data, so the read is refused.
  if (*done < bytes.size()) return Status::Fail("cannot read: the file shrank while being read");
  return Status::Ok();
}

// The old content is gone as soon as the open succeeds, so a failed write leaves a partial file.
// Use WriteFileReplacing where the old file matters.
Status WriteFileBytes(const std::string& path, std::span<const uint8_t> bytes) {
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.valid()) return CallFailure("cannot create");
  return WriteAll(fd.get(), bytes);
}

Status WriteFileReplacing(FileSystem& files, const std::string& path,
                          std::span<const uint8_t> bytes) {
  auto file = ReplacingFile::Create(files, path);
  if (!file) return file.status();
  // Returning early destroys the ReplacingFile, which removes the temporary. Through a
  // FailingFileSystem a full run counts create, write, sync, close and rename, so FailAtStep(3)
  // fails the sync.
  if (Status s = (*file)->Write(bytes); !s) return s;
  return (*file)->Commit();
}

}  // namespace lumo
