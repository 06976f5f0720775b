/*
 * Checks the life of a TemplateFile: opening for reading or writing, the size check, and the
 * commit that puts a new file in place of the chosen one. Writes go through a ReplacingFile to a
 * temporary in the same folder, and CommitFile moves it over the chosen name only after the write
 * was marked complete. Every other way out, be it a close, a reopen, destruction or a failed step,
 * must leave the old bytes and no temporary. FailingFileSystem records the file steps and fails a
 * chosen one, so each point of a save can be tried.
 */
#include "fileformat/template_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/fileformat/template_builder.h"
#include "tests/support/test_support.h"

namespace lumo {

// Stands in for the writers, which are not part of these tests: writes through the object's open
// file and marks the write complete as a writer does on success.
struct TemplateFileTestPeer {
  // The object keeps ownership; the pointer is null when no file is open for writing and is good
  // only until the object closes, reopens or commits.
  static ReplacingFile* Output(TemplateFile& file) { return file.output_.get(); }
  // Without this mark CommitFile refuses, whatever has been written.
  static void MarkComplete(TemplateFile& file) { file.write_complete_ = true; }
};

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty result, so comparing with the non-empty old bytes
// also catches a file that has vanished.
std::vector<uint8_t> Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Directory iteration has no fixed order, so the names are sorted before they are compared.
std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The writer's kind of work: a placeholder, a large block, a back-patch, and the end.
bool WriteLikeAWriter(TemplateFile& file, size_t block_bytes) {
  ReplacingFile* out = TemplateFileTestPeer::Output(file);
  if (out == nullptr) return false;
  // The result is 6 head bytes, the block and 1 last byte, or block_bytes + 7 in all. The head
  // holds the big-endian magic and four zero bytes that are filled in later with the offset of the
  // last byte.
  std::vector<uint8_t> head(6, 0), block(block_bytes, 0x5A), end_value(4), last = {0};
  WriteBE16(head.data(), kTemplateMagic);
  const uint64_t end = head.size() + block.size();
  WriteLE32(end_value.data(), uint32_t(end));
  // The second seek is needed because the patch at offset 2 leaves the position at 6, where the
  // last byte would overwrite the start of the block.
  if (!out->Write(head) || !out->Write(block) || !out->SeekTo(2) || !out->Write(end_value) ||
      !out->SeekTo(end) || !out->Write(last)) {
    out->Discard();  // the writer's clean-up
    return false;
  }
  TemplateFileTestPeer::MarkComplete(file);
  return true;
}

class TemplateFileTest : public ::testing::Test {
 protected:
  std::string Chosen() const { return scratch_.File("chosen.w4a"); }
  void WriteOld() { ASSERT_TRUE(WriteFileBytes(Chosen(), old_)); }
  // Comparing the whole folder listing, not just the chosen file, is what reveals a temporary left
  // behind under any name.
  void ExpectOldUntouchedAndNoTemporary() {
    EXPECT_EQ(Contents(Chosen()), old_);
    EXPECT_EQ(FolderNames(scratch_.path()), std::vector<std::string>{"chosen.w4a"});
  }

  test::ScratchFolder scratch_;
  std::vector<uint8_t> old_ = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};
};

TEST_F(TemplateFileTest, SettersKeepTheirRanges) {
  TemplateFile file(nullptr);
  EXPECT_EQ(Index(file.printer()), -1);
  EXPECT_EQ(Index(file.paper()), -1);
  // Quality is clamped rather than refused: 150 becomes 100 and -5 becomes 0.
  for (auto [given, kept] : {std::pair{150, 100}, {100, 100}, {75, 75}, {1, 1}, {-5, 0}}) {
    file.SetQuality(given);
    EXPECT_EQ(file.quality(), kept) << given;
  }
  EXPECT_TRUE(file.SetKind(PrinterModel(7), PaperKind(3)));  // the printer is not checked
  // A refused paper changes nothing at all: the valid printer passed with it is not taken over
  // either.
  for (int paper : {4, -1}) {
    EXPECT_FALSE(file.SetKind(kPrinterKxR900, PaperKind(paper)));
    EXPECT_EQ(Index(file.printer()), 7);
    EXPECT_EQ(Index(file.paper()), 3);
  }
  // Closing also forgets the kind, back to -1 for both, so it has to be set again for the next
  // file.
  file.CloseFile();
  EXPECT_EQ(Index(file.printer()), -1);
  EXPECT_EQ(Index(file.paper()), -1);
}

TEST_F(TemplateFileTest, LegacyFlagFollowsTheNameEnd) {
  struct Case {
    const char* name;
    bool legacy;
  } cases[] = {{"x.V4A", true}, {"x.v4a", true}, {"x.v4a.w4a", false},
               {"v4a", true},   {"4a", false},   {"x.w4a", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteFileBytes(scratch_.File(c.name), old_));
    TemplateFile file(nullptr);
    ASSERT_TRUE(file.OpenFile(scratch_.File(c.name).c_str(), FileAccess::kRead));
    EXPECT_EQ(file.legacy(), c.legacy);
    EXPECT_EQ(file.path(), scratch_.File(c.name));
    // A failed open clears the flag and the path.
    EXPECT_FALSE(file.OpenFile(scratch_.File("missing.v4a").c_str(), FileAccess::kRead));
    // The missing name ends in v4a as well, so the flag depends on a successful open and not on
    // the name alone.
    EXPECT_FALSE(file.legacy());
    EXPECT_TRUE(file.path().empty());
    EXPECT_FALSE(file.IsTemplateFile());
  }
  TemplateFile file(nullptr);
  EXPECT_FALSE(file.OpenFile(nullptr, FileAccess::kRead));
  EXPECT_FALSE(file.OpenFile("", FileAccess::kWrite));
}

TEST_F(TemplateFileTest, WritingGoesToANewFileBesideTheChosenOne) {
  WriteOld();
  TemplateFile file(nullptr);
  Status opened = file.OpenFile(Chosen().c_str(), FileAccess::kWrite);
  ASSERT_TRUE(opened) << opened.message();
  std::string temporary = TemplateFileTestPeer::Output(file)->temporary_path();
  // The temporary has to be in the same folder because a rename cannot cross file systems.
  EXPECT_EQ(fs::path(temporary).parent_path(), scratch_.path());
  EXPECT_NE(temporary, Chosen());
  struct stat st;
  ASSERT_EQ(::stat(temporary.c_str(), &st), 0);
  // The umask can be read only by setting it, so it is set to 0 and put back at once.
  mode_t mask = ::umask(0);
  ::umask(mask);
  // The temporary already has the rights of an ordinary new file; with a umask of 022 that is
  // 0644.
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
  EXPECT_EQ(Contents(Chosen()), old_);

  ASSERT_TRUE(WriteLikeAWriter(file, 100));
  Status committed = file.CommitFile();
  ASSERT_TRUE(committed) << committed.message();
  std::vector<uint8_t> now = Contents(Chosen());
  // For a block of 100 the parts are magic, patched value, block and last byte, 107 in all; the
  // patched value is the last byte's offset, 2 + 4 + 100 = 106.
  ASSERT_EQ(now.size(), 2u + 4u + 100u + 1u);
  EXPECT_EQ(ReadLE32(now.data() + 2), 106u);
  EXPECT_EQ(FolderNames(scratch_.path()), std::vector<std::string>{"chosen.w4a"});
}

// On failure all bits are set, which no real result can equal because those are masked to 0777.
mode_t PermissionsOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : mode_t(-1);
}

// Who may read and write a file stays as it was when it is saved over; a new file gets what any
// new file gets.
TEST_F(TemplateFileTest, SavingOverAFileKeepsItsPermissions) {
  const std::vector<uint8_t> bytes = {'n', 'e', 'w'};
  // Even a read-only 0444 file is replaced, since a rename needs write permission on the folder
  // and not on the file. Each mode is tried through both ways of saving, TemplateFile and
  // WriteFileReplacing.
  for (mode_t mode : {0600, 0640, 0604, 0755, 0444}) {
    SCOPED_TRACE(testing::Message() << std::oct << mode);
    WriteOld();
    ASSERT_EQ(::chmod(Chosen().c_str(), mode), 0);
    TemplateFile file(nullptr);
    const Status opened = file.OpenFile(Chosen().c_str(), FileAccess::kWrite);
    ASSERT_TRUE(opened) << opened.message();
    ASSERT_TRUE(WriteLikeAWriter(file, 10));
    const Status committed = file.CommitFile();
    ASSERT_TRUE(committed) << committed.message();
    EXPECT_EQ(PermissionsOf(Chosen()), mode);
    ASSERT_TRUE(WriteFileReplacing(PosixFileSystem(), Chosen(), bytes));
    EXPECT_EQ(PermissionsOf(Chosen()), mode);
    EXPECT_EQ(Contents(Chosen()), bytes);
  }
  // With the old file gone there are no permissions to carry over, so the umask decides again.
  fs::remove(Chosen());
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ASSERT_TRUE(WriteFileReplacing(PosixFileSystem(), Chosen(), bytes));
  EXPECT_EQ(PermissionsOf(Chosen()), 0666 & ~mask);
}

TEST_F(TemplateFileTest, UncommittedWritesLeaveNoTrace) {
  WriteOld();
  {
    TemplateFile file(nullptr);
    ASSERT_TRUE(file.OpenFile(Chosen().c_str(), FileAccess::kWrite));
    ASSERT_TRUE(WriteLikeAWriter(file, 10));
  }  // destroyed without commit
  ExpectOldUntouchedAndNoTemporary();
  TemplateFile file(nullptr);
  ASSERT_TRUE(file.OpenFile(Chosen().c_str(), FileAccess::kWrite));
  // The refused commit also cleans up: the temporary is gone although the object still exists.
  EXPECT_FALSE(file.CommitFile());  // nothing complete was written
  ExpectOldUntouchedAndNoTemporary();
  ASSERT_TRUE(file.OpenFile(Chosen().c_str(), FileAccess::kWrite));
  ASSERT_TRUE(WriteLikeAWriter(file, 10));
  // Closing discards even a completed write; only a commit keeps it, and a commit after the close
  // has nothing left to work on.
  file.CloseFile();
  EXPECT_FALSE(file.CommitFile());
  ExpectOldUntouchedAndNoTemporary();
  ASSERT_TRUE(file.OpenFile(Chosen().c_str(), FileAccess::kWrite));
  ASSERT_TRUE(
      file.OpenFile(Chosen().c_str(), FileAccess::kWrite));  // reopening drops the first temporary
  file.CloseFile();
  ExpectOldUntouchedAndNoTemporary();
}

TEST_F(TemplateFileTest, SizeLimitIsInclusive) {
  struct Case {
    uint64_t size;
    bool kept;
  } cases[] = {{kSaveSizeLimit, true}, {kSaveSizeLimit + 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    WriteOld();
    TemplateFile file(nullptr);
    ASSERT_TRUE(file.OpenFile(Chosen().c_str(), FileAccess::kWrite));
    // The helper adds 6 head bytes and 1 last byte, so a block of size - 7 gives a file of exactly
    // the wanted size.
    ASSERT_TRUE(WriteLikeAWriter(file, size_t(c.size) - 7));
    EXPECT_EQ(file.CheckSizeLimit(kSaveSizeLimit).ok(), c.kept);
    if (c.kept) {
      EXPECT_TRUE(file.CommitFile());
      EXPECT_EQ(fs::file_size(Chosen()), c.size);
    } else {
      // A failed size check has already ended the write and removed the temporary, so the later
      // commit can only fail.
      EXPECT_FALSE(file.writing());
      EXPECT_FALSE(file.CommitFile());
      ExpectOldUntouchedAndNoTemporary();
    }
  }
  TemplateFile closed(nullptr);
  EXPECT_FALSE(closed.CheckSizeLimit(kSaveSizeLimit));
}

TEST_F(TemplateFileTest, EveryFailingFileStepKeepsTheOldFile) {
  FailingFileSystem files(PosixFileSystem());
  // Each call uses a new object that is destroyed before the result is checked, so the clean-up by
  // the destructor is part of what is tested.
  auto save = [&] {
    TemplateFile file(nullptr, &files);
    return file.OpenFile(Chosen().c_str(), FileAccess::kWrite).ok() &&
           WriteLikeAWriter(file, 5000) && file.CheckSizeLimit(kSaveSizeLimit).ok() &&
           file.CommitFile().ok();
  };
  WriteOld();
  // Step 0 means that nothing fails; this first save records the list of steps for the loop below.
  files.FailAtStep(0);
  ASSERT_TRUE(save());
  std::vector<uint8_t> saved = Contents(Chosen());
  const std::vector<std::string> steps = files.steps();
  // The lower bound keeps the loop from passing with hardly any steps to fail.
  ASSERT_GE(steps.size(), 8u);
  EXPECT_EQ(steps.front(), "create");
  // The rename must come last: once it is done the old file is gone, and a later failure could not
  // bring it back.
  EXPECT_EQ(steps.back(), "rename");
  for (size_t step = 1; step <= steps.size(); ++step) {
    SCOPED_TRACE(testing::Message() << "step " << step << " (" << steps[step - 1] << ")");
    WriteOld();
    // Setting the step restarts the count, and steps are counted from 1, so step 1 is the create.
    files.FailAtStep(int(step));
    EXPECT_FALSE(save());
    ExpectOldUntouchedAndNoTemporary();
  }
  files.FailAtStep(0);
  ASSERT_TRUE(save());
  // After all the failures a normal save gives the same bytes as the first one.
  EXPECT_EQ(Contents(Chosen()), saved);
}

TEST_F(TemplateFileTest, ReadingTakesTheFileWhole) {
  std::vector<uint8_t> bytes = test::SampleFile();
  ASSERT_TRUE(WriteFileBytes(Chosen(), bytes));
  FailingFileSystem files(PosixFileSystem());
  TemplateFile file(nullptr, &files);
  ASSERT_TRUE(file.OpenFile(Chosen().c_str(), FileAccess::kRead));
  // Opening reads everything in a single step, so the later calls on the object need no further
  // file access.
  EXPECT_EQ(files.steps(), std::vector<std::string>{"read"});
  EXPECT_TRUE(file.reading());
  EXPECT_TRUE(file.IsTemplateFile());
  files.FailAtStep(1);
  Status failed = file.OpenFile(Chosen().c_str(), FileAccess::kRead);
  EXPECT_FALSE(failed);
  // The failed reopen does not fall back to the file that was open before it.
  EXPECT_FALSE(file.reading());
  EXPECT_FALSE(failed.message().empty());
}

TEST_F(TemplateFileTest, LibrariesLiveAsLongAsTheObject) {
  for (const char* library : {kScalerLibrary, kImageFilterLibrary}) {
    SCOPED_TRACE(library);
    // Counts are compared with this starting value, so copies loaded elsewhere do not matter; the
    // constructor adds one and the destructor takes it away.
    int before = ModuleLoadCount(library);
    {
      TemplateFile file(nullptr);
      EXPECT_EQ(ModuleLoadCount(library), before + 1);
    }
    EXPECT_EQ(ModuleLoadCount(library), before);
    // Missing, the object is still made and still reads.
    SetComponentMissing(library, true);
    TemplateFile file(nullptr);
    ASSERT_TRUE(file.OpenMemory(test::SampleFile(), "x.w4a"));
    EXPECT_TRUE(file.ReadHeader());
    ResetComponentControls();
  }
}

TEST_F(TemplateFileTest, ReplacingFileCreatesFreshNames) {
  std::vector<std::string> names;
  std::vector<std::unique_ptr<ReplacingFile>> open;
  // All five are kept open at once for the same target, so each must find a name that is free
  // beside the others.
  for (int i = 0; i < 5; ++i) {
    auto file = ReplacingFile::Create(PosixFileSystem(), Chosen());
    ASSERT_TRUE(file) << file.error();
    names.push_back((*file)->temporary_path());
    open.push_back(std::move(file.value()));
  }
  std::sort(names.begin(), names.end());
  // unique finds only neighbouring duplicates, which is why the names are sorted first.
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
  // Destroying the files without a commit removes their temporaries, and since the chosen file was
  // never made the folder ends up empty.
  open.clear();
  EXPECT_TRUE(FolderNames(scratch_.path()).empty());
  EXPECT_FALSE(ReplacingFile::Create(PosixFileSystem(), scratch_.File("no/such/folder/x.w4a")));
}

TEST_F(TemplateFileTest, ARefusedSeekGivesItsOwnReasonNotALeftOverOne) {
  auto file = ReplacingFile::Create(PosixFileSystem(), Chosen());
  ASSERT_TRUE(file) << file.error();
  // A seek refused before any system call would leave errno as it was, and the message would then
  // blame a full disk instead of the offset.
  errno = ENOSPC;  // left over from some earlier call
  Status seek = (*file)->SeekTo(UINT64_MAX);
  ASSERT_FALSE(seek);
  EXPECT_EQ(seek.message(), std::string("cannot seek: ") + std::strerror(EINVAL));
}

}  // namespace
}  // namespace lumo
