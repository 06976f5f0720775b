// The Download session against the real device library and the real emulator process.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/descriptor.h"
#include "platform/library.h"
#include "settings/startup.h"
#include "tests/transfer/printer_sim_fixture.h"
#include "transfer/download_session.h"

namespace lumo::test {
namespace {

namespace fs = std::filesystem;

// Runs DownloadSession through the device library against an emulated printer whose storage is a
// folder the tests can read. A test stores files, starts the printer and calls Connected, which
// creates a session with its own working folder, fetches the files and fills the list. Add and
// Delete change only that local set, and Send writes it back under new numbers. The tests
// therefore compare the printer's storage before and after, and look at the working folder for
// what the session keeps or removes.
class DownloadSessionTest : public PrinterSimTest {
 protected:
  std::unique_ptr<DownloadSession> Connected(const std::string& printer = kSimPrinter) {
    auto made = DownloadSession::Create(local_.path().string());
    EXPECT_TRUE(made.ok()) << made.error();
    // Returns null on failure, so each caller has to assert the session before using it.
    if (!made) return nullptr;
    std::unique_ptr<DownloadSession> session = std::move(*made);
    TransferStep step = session->Connect(printer);
    EXPECT_TRUE(step.ok) << step.reason;
    if (!step.ok) return nullptr;
    // Connect brings the files over and the list is filled in a second step, so tests that read
    // items() need both.
    session->FillList();
    return session;
  }
  static std::vector<std::string> Names(const DownloadSession& session) {
    std::vector<std::string> names;
    for (const DownloadItem& item : session.items()) names.push_back(item.name);
    return names;
  }
  static std::vector<int> Numbers(const DownloadSession& session) {
    std::vector<int> numbers;
    for (const DownloadItem& item : session.items()) numbers.push_back(item.number);
    return numbers;
  }
  static std::vector<std::string> DownloadFolderNames(const DownloadSession& session) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(session.folder())) {
      // Hidden names are passed over, so only visible files count. The order is that of the
      // directory and not sorted.
      if (entry.path().filename().string().front() != '.')
        names.push_back(entry.path().filename().string());
    }
    return names;
  }
  std::vector<std::string> StorageNames() const {
    std::vector<std::string> names;
    // The names keep the order in which Storage() gives them; the tests compare them with lists in
    // name order.
    for (const auto& [name, bytes] : Storage()) names.push_back(name);
    return names;
  }

  // Kept apart from scratch_, so that an empty local_ proves the session removed its folder.
  ScratchFolder local_;  // the temporary folder the session works in
};

TEST_F(DownloadSessionTest, ListsTheTemplatesInNameOrderWithTheirThumbnails) {
  // Stored out of order, with one file of another kind that must not be listed.
  Store("07.w4a", Samples().c);
  Store("01.w4a", Samples().a);
  Store("05.W4B", Samples().b);
  Store("02.v5a", Samples().other_kind);
  StartPrinter();
  auto session = Connected();
  ASSERT_TRUE(session);
  EXPECT_EQ(Names(*session), (std::vector<std::string>{"01.w4a", "05.W4B", "07.w4a"}));
  // The numbers count the items from 1 and are not read from the names: 05.W4B is number 2 and
  // 07.w4a is number 3.
  EXPECT_EQ(Numbers(*session), (std::vector<int>{1, 2, 3}));
  const std::string sources[] = {Samples().a, Samples().b, Samples().c};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(sources[i]);
    const DownloadItem& item = session->items()[i];
    EXPECT_EQ(item.size, fs::file_size(sources[i]));
    auto expected = ReadTemplateThumbnail(sources[i]);
    ASSERT_TRUE(expected.ok());
    ASSERT_EQ(item.thumbnail.image().width, kThumbnailWidth);
    EXPECT_TRUE(SamePixels(item.thumbnail.image(), expected->image()));
  }
  // The file of the other kind is not listed but still takes up space on the printer.
  const uint64_t used = fs::file_size(Samples().a) + fs::file_size(Samples().b) +
                        fs::file_size(Samples().c) + fs::file_size(Samples().other_kind);
  // The capacity is 8388608 bytes, and the free space is rounded down to whole blocks of 512. With
  // 1000 bytes used, 8387608 would be reported as 16382 * 512 = 8387584.
  EXPECT_EQ(uint64_t(session->free_space()), (8388608 - used) / 512 * 512);
}

TEST_F(DownloadSessionTest, TheWorkingFolderIsPrivateAndGoesWithoutFollowingLinks) {
  StartPrinter();
  const fs::path outside = scratch_.path() / "outside";
  fs::create_directories(outside);
  ASSERT_TRUE(WriteFileBytes((outside / "keep.w4a").string(), std::vector<uint8_t>{1, 2, 3}));
  std::string folder;
  {
    auto session = Connected();
    ASSERT_TRUE(session);
    folder = session->folder();
    struct stat st {};
    // lstat does not follow links, so a link standing in for the folder would fail the directory
    // check.
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The folder must not have this fixed name; each session gets one of its own, as the last line
    // of the test also checks.
    EXPECT_NE(fs::path(folder).filename(), "NaloDownloadTemp");
    // Links to a folder and to a file outside are planted in the working folder. Ending the
    // session must remove the links themselves and leave what they point to.
    fs::create_directory_symlink(outside, fs::path(folder) / "link");
    fs::create_symlink(outside / "keep.w4a", fs::path(folder) / "03.w4a");
  }
  // symlink_status looks at the entry itself, so even a dangling link left under this name would
  // be found.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
  EXPECT_EQ(Contents((outside / "keep.w4a").string()), (std::vector<uint8_t>{1, 2, 3}));
  auto second = DownloadSession::Create(local_.path().string());
  ASSERT_TRUE(second.ok());
  EXPECT_NE((*second)->folder(), folder);
}

TEST_F(DownloadSessionTest, AddTakesTheFirstFreeNumberAndTheChosenFilesExtension) {
  Store("01.w4a", Samples().a);
  Store("02.w4a", Samples().b);
  Store("03.w4a", Samples().c);
  StartPrinter();
  auto session = Connected();
  ASSERT_TRUE(session);
  ASSERT_TRUE(session->Add(Samples().a).ok);
  EXPECT_EQ(session->items().back().name, "04.w4a");
  EXPECT_EQ(session->items().back().number, 4);
  // Delete takes positions in the list, counted from 0, so 2 means the third item, 03.w4a.
  ASSERT_TRUE(session->Delete({2}).ok);  // numbers 1, 2, 4 remain
  // Read after the deletion, so the difference below is due to the added file alone.
  const int32_t free_before = session->free_space();
  ASSERT_TRUE(session->Add(Samples().b).ok);
  // The freed number 3 is used again, yet the new item goes to the end of the list, behind 04.w4a.
  EXPECT_EQ(session->items().back().name, "03.w4a");
  EXPECT_EQ(session->items().back().number, 3);
  // Adding subtracts the exact file size; the rounding to 512 applies to what the printer reported
  // at the start.
  EXPECT_EQ(free_before - session->free_space(), int32_t(fs::file_size(Samples().b)));
  EXPECT_TRUE(session->changed());
}

TEST_F(DownloadSessionTest, AddRefusesWhatDoesNotFitOrDoesNotOpen) {
  Store("01.w4a", Samples().a);
  // Room for the stored file and a little more, not for another template.
  StartPrinter({"--capacity", std::to_string(fs::file_size(Samples().a) + 4096)});
  auto session = Connected();
  ASSERT_TRUE(session);
  // The first path exists but is larger than the room left, the second does not exist; each has
  // its own text and caption.
  struct Case {
    std::string path;
    const char* text;
    const char* caption;
  } cases[] = {
      {Samples().b, "There is no enough memory!", "Warnning"},
      {scratch_.File("missing.w4a"), "Can't open the file !", "Error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TransferStep step = session->Add(c.path);
    EXPECT_FALSE(step.ok);
    ASSERT_TRUE(step.message);
    EXPECT_EQ(step.message->text, c.text);
    EXPECT_EQ(step.message->caption, c.caption);
  }
  EXPECT_EQ(Names(*session), (std::vector<std::string>{"01.w4a"}));
  // A refused file leaves the session unchanged, so there is nothing new to send.
  EXPECT_FALSE(session->changed());
}

TEST_F(DownloadSessionTest, DeletingTwoAdjacentItemsKeepsEachRemainingThumbnailItsOwn) {
  Store("01.w4a", Samples().a);
  Store("02.w4a", Samples().b);
  Store("03.w4a", Samples().c);
  Store("04.w4a", Samples().a);
  StartPrinter();
  auto session = Connected();
  ASSERT_TRUE(session);
  const int32_t free_before = session->free_space();
  // Both positions refer to the list as it was before the call: 2 and 1 remove 03.w4a and 02.w4a,
  // whichever is taken first.
  ASSERT_TRUE(session->Delete({2, 1}).ok);
  EXPECT_EQ(Names(*session), (std::vector<std::string>{"01.w4a", "04.w4a"}));
  // The remaining items keep their numbers, so 4 does not move up to 2 after the deletion.
  EXPECT_EQ(Numbers(*session), (std::vector<int>{1, 4}));
  EXPECT_EQ(session->free_space() - free_before,
            int32_t(fs::file_size(Samples().b) + fs::file_size(Samples().c)));
  for (const DownloadItem& item : session->items()) {
    // Reads the thumbnail again from the item's own file, so a picture left behind by a deleted
    // neighbour would show.
    auto own = ReadTemplateThumbnail(session->folder() + "/" + item.name);
    ASSERT_TRUE(own.ok());
    EXPECT_TRUE(SamePixels(item.thumbnail.image(), own->image())) << item.name;
  }
  // Deleting removes the local copy as well as the list entry.
  EXPECT_FALSE(fs::exists(session->folder() + "/02.w4a"));
}

TEST_F(DownloadSessionTest, SaveCopiesAnItemOverAnExistingFile) {
  Store("01.w4a", Samples().b);
  StartPrinter();
  auto session = Connected();
  ASSERT_TRUE(session);
  const std::string target = scratch_.File("copy.w4a");
  // The target already holds two other bytes, so equal contents afterwards mean it was replaced
  // and not appended to.
  ASSERT_TRUE(WriteFileBytes(target, std::vector<uint8_t>{9, 9}));
  ASSERT_TRUE(session->Save(0, target).ok);
  EXPECT_EQ(Contents(target), Contents(Samples().b));
  // The filter follows the extension of the item's name, so a w4c item offers only *.w4c.
  EXPECT_EQ(SaveFilter("01.w4a").description, "Vexa 4x6 Photo Paper File(*.w4a)");
  EXPECT_EQ(SaveFilter("01.w4c").patterns, "*.w4c");
}

TEST_F(DownloadSessionTest, SendRenumbersInNameOrderAndLeavesOtherFilesAlone) {
  Store("01.w4a", Samples().a);
  Store("05.w4b", Samples().b);
  Store("07.w4a", Samples().c);
  Store("02.v5a", Samples().other_kind);
  // Written straight into the storage as a file that is no template; sending must not clear it.
  ASSERT_TRUE(WriteFileBytes(storage_path() + "/settings.cfg", std::vector<uint8_t>{4, 5, 6}));
  StartPrinter();
  auto session = Connected();
  ASSERT_TRUE(session);
  // Starting at -1 makes a progress callback that is never called fail the checks below.
  int last_done = -1, last_total = -1;
  SendReport report = session->Send([&](int done, int total) {
    last_done = done;
    last_total = total;
  });
  EXPECT_FALSE(report.message);
  // The report lists the local names here; the names given on the printer are in sent_as.
  EXPECT_EQ(report.sent, (std::vector<std::string>{"01.w4a", "05.w4b", "07.w4a"}));
  EXPECT_EQ(last_done, 3);
  EXPECT_EQ(last_total, 3);
  auto stored = Storage();
  // 05.w4b is stored as 02.w4b and 07.w4a as 03.w4a. The existing 02.v5a shares number 02 but has
  // another extension, so the two stand side by side.
  EXPECT_EQ(StorageNames(),
            (std::vector<std::string>{"01.w4a", "02.v5a", "02.w4b", "03.w4a", "settings.cfg"}));
  EXPECT_EQ(stored["02.w4b"], Contents(Samples().b));
  EXPECT_EQ(stored["03.w4a"], Contents(Samples().c));
  EXPECT_EQ(stored["02.v5a"], Contents(Samples().other_kind));
  EXPECT_EQ(stored["settings.cfg"], (std::vector<uint8_t>{4, 5, 6}));
}

TEST_F(DownloadSessionTest, AnUnreadableThumbnailEndsTheListButTheFileIsStillSent) {
  Store("01.w4a", Samples().a);
  // Nine bytes of plain text under a template name: it can be fetched, but no thumbnail can be
  // read from it.
  ASSERT_TRUE(WriteFileBytes(storage_path() + "/02.w4a",
                             std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 't', 'e', 'm'}));
  Store("03.w4a", Samples().c);
  StartPrinter();
  auto session = Connected();
  ASSERT_TRUE(session);
  // The list stops at the first unreadable file, so 03.w4a is missing too although it is a good
  // template.
  EXPECT_EQ(Names(*session), (std::vector<std::string>{"01.w4a"}));
  SendReport report = session->Send();
  // Three files go out while one is listed, so sending does not depend on the list being complete.
  EXPECT_EQ(report.sent.size(), 3u);
  EXPECT_EQ(StorageNames(), (std::vector<std::string>{"01.w4a", "02.w4a", "03.w4a"}));
}

TEST_F(DownloadSessionTest, EndingWithoutSendingLeavesThePrinterAsItWas) {
  Store("01.w4a", Samples().a);
  StartPrinter();
  // Taken before the session starts; it must still match after a session that adds and deletes but
  // never sends.
  const auto before = Storage();
  std::string folder;
  {
    auto session = Connected();
    ASSERT_TRUE(session);
    folder = session->folder();
    ASSERT_TRUE(session->Add(Samples().b).ok);
    ASSERT_TRUE(session->Delete({0}).ok);
  }
  EXPECT_EQ(Storage(), before);
  EXPECT_FALSE(fs::exists(folder));
  // The emulator takes the next client as well.
  auto again = Connected();
  ASSERT_TRUE(again);
  // Neither the added nor the deleted file of the first session shows up here.
  EXPECT_EQ(Names(*again), (std::vector<std::string>{"01.w4a"}));
}

// A printer that cannot be opened, in every way, gives the "Can't open " message with the name.
TEST_F(DownloadSessionTest, ConnectFailuresSayCantOpenThePrinter) {
  Store("01.w4a", Samples().a);
  Store("02.w4a", Samples().b);
  // The capacity equals the size of the two stored files, which leaves 0 bytes free; connecting
  // treats that as a failure.
  const std::string full = std::to_string(fs::file_size(Samples().a) + fs::file_size(Samples().b));
  // Rows that need no other printer or missing library rely on the defaults. A drop:N option cuts
  // the connection after N requests: drop:1 comes right after open, drop:4 after open, query, mode
  // and list, so during the first fetch.
  struct Case {
    const char* label;
    std::vector<std::string> options;
    std::string printer = kSimPrinter;
    bool library_missing = false;
  } cases[] = {
      {"open fails", {"--fail", "open"}},
      {"query fails", {"--fail", "query"}},
      {"mode fails", {"--fail", "mode"}},
      {"listing fails", {"--fail", "list"}},
      {"second fetch fails", {"--fail", "fetch:2"}},
      {"dropped during the first fetch", {"--fail", "drop:4"}},
      {"dropped after open", {"--fail", "drop:1"}},
      {"no free space", {"--capacity", full}},
      {"unknown printer", {}, "Somebody Else"},
      {"no printer chosen", {}, ""},
      {"library missing", {}, kSimPrinter, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    StartPrinter(c.options);
    const auto before = Storage();
    SetComponentMissing(kPrinterDeviceLibrary, c.library_missing);
    auto made = DownloadSession::Create(local_.path().string());
    ASSERT_TRUE(made.ok());
    TransferStep step = (*made)->Connect(c.printer);
    // Restored before the checks, since a failed ASSERT leaves the test at once and would keep the
    // library missing for later ones.
    SetComponentMissing(kPrinterDeviceLibrary, false);
    EXPECT_FALSE(step.ok);
    ASSERT_TRUE(step.message);
    // With a name the text is fixed and has two spaces before the name; with no printer chosen it
    // says that none is installed.
    EXPECT_EQ(step.message->text,
              c.printer.empty()
                  ? "Can't open a printer: no printer with a Vexa KX-R900 driver is installed."
                  : "Can't open  " + c.printer);
    EXPECT_EQ(step.message->caption, "Error");
    EXPECT_FALSE(step.reason.empty());
    // Ends the session here, because its working folder goes only then and the last check needs it
    // gone.
    made->reset();
    EXPECT_EQ(Storage(), before);
    EXPECT_TRUE(fs::is_empty(local_.path())) << "the working folder stays behind";
  }
}

TEST_F(DownloadSessionTest, APrinterThatStopsAnsweringTimesOut) {
  // A socket that takes the connection and never answers.
  const std::string path = scratch_.File("mute.sock");
  // Held to the end of the test, so the socket keeps listening while the session waits.
  const Descriptor listener(::socket(AF_UNIX, SOCK_STREAM, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts zeroed and one byte less than the field is copied, so the path always ends
  // in a zero.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // accept is never called. The system completes the connection from the listen queue, so the
  // session gets connected and then waits for an answer that does not come.
  ASSERT_EQ(::listen(listener.get(), 1), 0);
  RegisterPrinters({{"Mute", "Vexa KX-R900", path, "200"}});
  auto made = DownloadSession::Create(local_.path().string());
  ASSERT_TRUE(made.ok());
  TransferStep step = (*made)->Connect("Mute");
  EXPECT_FALSE(step.ok);
  // The user's message is the general one; only the reason tells a timeout from other failures.
  EXPECT_NE(step.reason.find("did not answer"), std::string::npos) << step.reason;
}

// A send that fails at any step, by the printer's refusal or a lost connection: the printer keeps
// exactly its old set, the report says nothing reached it, and the local copies stay.
TEST_F(DownloadSessionTest, ASendThatFailsAtAnyStepLeavesTheOldSet) {
  // Commands and writes are counted apart. Command 1 begins the clearing, 2 ends it and 3 commits,
  // with the two writes between 2 and 3.
  struct Case {
    const char* label;
    std::vector<std::string> options;
  } cases[] = {
      {"clearing refused", {"--fail", "command:1"}},
      {"end of clearing refused", {"--fail", "command:2"}},
      {"commit refused", {"--fail", "command:3"}},
      {"first write refused", {"--fail", "write:1"}},
      {"second write refused", {"--fail", "write:2"}},
      // open, query, mode, list, 2 fetches, then begin, end, the writes and the commit
      {"dropped before clearing", {"--fail", "drop:6"}},
      {"dropped before the first write", {"--fail", "drop:8"}},
      {"dropped before the second write", {"--fail", "drop:9"}},
      {"dropped before the commit", {"--fail", "drop:10"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The cases share one storage folder, so what the last one left is removed first.
    for (const auto& entry : fs::directory_iterator(storage_path())) fs::remove_all(entry.path());
    Store("01.w4a", Samples().a);
    Store("02.w4a", Samples().b);
    const auto before = Storage();
    StartPrinter(c.options);
    // Connecting and fetching two files takes six requests, so even drop:6 lets this succeed and
    // fails only in the send.
    auto session = Connected();
    ASSERT_TRUE(session);
    // Removes 02.w4a, which frees number 2 for the file added next. The new set then differs from
    // the old under the same names, so a partly replaced set would show in the storage.
    ASSERT_TRUE(session->Delete({1}).ok);
    ASSERT_TRUE(session->Add(Samples().c).ok);  // 01.w4a and 02.w4a (c) go back
    SendReport report = session->Send();
    EXPECT_TRUE(report.sent.empty());
    // Both files are reported as not sent even when the first write went through, because nothing
    // counts until the commit.
    EXPECT_EQ(report.not_sent, (std::vector<std::string>{"01.w4a", "02.w4a"}));
    ASSERT_TRUE(report.message);
    EXPECT_TRUE(report.message->text.starts_with("Not every file reached the printer.\nSent: none"))
        << report.message->text;
    EXPECT_NE(report.message->text.find("old templates"), std::string::npos);
    EXPECT_FALSE(report.reason.empty());
    EXPECT_EQ(Storage(), before);
    // The local copies must outlast the failure, or the user's changes would be lost with it.
    EXPECT_TRUE(fs::exists(session->folder() + "/01.w4a"));
    EXPECT_TRUE(fs::exists(session->folder() + "/02.w4a"));
  }
}

// Adding gives a number that no item and no file name has, so nothing is ever replaced, and the
// send numbers the whole set 01, 02 ... in name order.
TEST_F(DownloadSessionTest, NumberingNeverReplacesAFile) {
  // In the first row the items are numbered 1 and 2, so 3 would be next, but 03.w4a exists as a
  // file and the new one becomes 04.w4a. In the row with high numbers 03.w4a is free; in name
  // order it comes before 98 and 99, so it is sent as 01.w4a.
  struct Case {
    const char* label;
    std::vector<std::string> stored;
    // Positions in the list, counted from 0; an empty list skips the Delete call.
    std::vector<size_t> deleted;
    std::string added;  // the name the added file gets
    std::vector<std::string> sent_as;
  } cases[] = {
      {"a gap in the names", {"01.w4c", "03.w4a"}, {}, "04.w4a", {"01.w4c", "02.w4a", "03.w4a"}},
      {"a gap in the items",
       {"01.w4a", "02.w4a", "03.w4a"},
       {1},
       "02.w4a",
       {"01.w4a", "02.w4a", "03.w4a"}},
      {"same number, other kinds",
       {"01.w4a", "01.w4b"},
       {},
       "03.w4a",
       {"01.w4a", "02.w4b", "03.w4a"}},
      {"high numbers", {"98.w4a", "99.w4a"}, {}, "03.w4a", {"01.w4a", "02.w4a", "03.w4a"}},
      {"unnumbered names", {"art.w4a", "1.w4a"}, {}, "03.w4a", {"01.w4a", "02.w4a", "03.w4a"}},
  };
  const std::string sources[] = {Samples().a, Samples().b, Samples().c};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (const auto& entry : fs::directory_iterator(storage_path())) fs::remove_all(entry.path());
    // Neighbouring files get different samples, so one replaced by another would show in its
    // bytes.
    for (size_t i = 0; i < c.stored.size(); ++i) Store(c.stored[i], sources[i % 3]);
    StartPrinter();
    auto session = Connected();
    ASSERT_TRUE(session);
    if (!c.deleted.empty()) {
      ASSERT_TRUE(session->Delete(c.deleted).ok);
    }
    // A copy of each local file before the add, to prove afterwards that none was overwritten.
    std::map<std::string, std::vector<uint8_t>> kept;
    for (const DownloadItem& item : session->items())
      kept[item.name] = Contents(session->folder() + "/" + item.name);
    ASSERT_TRUE(session->Add(Samples().c).ok);
    EXPECT_EQ(session->items().back().name, c.added);
    for (const auto& [name, bytes] : kept)
      EXPECT_EQ(Contents(session->folder() + "/" + name), bytes) << name << " was replaced";
    SendReport report = session->Send();
    ASSERT_FALSE(report.message) << report.message->text;
    EXPECT_EQ(report.sent_as, c.sent_as);
    // The storage holds just the new names, so the old ones such as 98.w4a are gone after a send.
    EXPECT_EQ(StorageNames(), c.sent_as);
  }
}

TEST_F(DownloadSessionTest, AddRefusesTemplatesOfOtherPrintersByNameAndByContent) {
  // Nothing is stored, so this also shows that an empty printer can be connected to.
  StartPrinter();
  auto session = Connected();
  ASSERT_TRUE(session);
  // The right extension with the wrong content, so the refusal has to come from reading the file.
  const std::string disguised = scratch_.File("disguised.w4a");  // a v5a under a w4a name
  fs::copy_file(Samples().other_kind, disguised);
  const std::string photo = scratch_.File("photo.jpg");
  fs::copy_file(ExecutableFolder() + "/LA1.jpg", photo);
  struct Case {
    std::string path;
    std::string says;
  } cases[] = {
      {Samples().other_kind,
       "d.v5a: a template for the Vexa P810T/P818T; this printer takes KX-R900 templates (w4a, "
       "w4b, w4c, w4d)"},
      {disguised, "disguised.w4a: a template for the Vexa P810T/P818T; this printer takes"},
      {photo, "photo.jpg: not a Lumo template; this printer takes KX-R900 templates"},
  };
  const int32_t free_before = session->free_space();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TransferStep step = session->Add(c.path);
    EXPECT_FALSE(step.ok);
    ASSERT_TRUE(step.message);
    EXPECT_TRUE(step.message->text.starts_with(c.says)) << step.message->text;
    EXPECT_EQ(step.message->caption, "Error");
  }
  EXPECT_TRUE(session->items().empty());
  EXPECT_EQ(session->free_space(), free_before);
  // A refused file must not leave a copy behind, or the next send could pick it up.
  EXPECT_EQ(DownloadFolderNames(*session), std::vector<std::string>{});
  // The patterns offered for choosing a file must not include the other printer's kinds either.
  for (const TransferFilter& filter : AddFilters())
    EXPECT_EQ(filter.patterns.find("v5"), std::string::npos) << filter.patterns;
}

TEST(TransferNames, NumbersNamesAndKinds) {
  // The result is the smallest number from 1 up that is not taken: a gap is filled first, as with
  // {1, 2, 4}, and a missing 1 comes before all else.
  EXPECT_EQ(NextItemNumber({1, 2, 4}), 3);
  EXPECT_EQ(NextItemNumber({1, 2, 3}), 4);
  EXPECT_EQ(NextItemNumber({}), 1);
  EXPECT_EQ(NextItemNumber({2, 3}), 1);
  EXPECT_EQ(NumberedName(3, "/photos/x.w4b"), "03.w4b");
  // Numbers are padded to two digits but never cut, so 123 keeps all three. The extension keeps
  // its case.
  EXPECT_EQ(NumberedName(123, "a.W4C"), "123.W4C");
  EXPECT_EQ(PrinterFileName(2, "05.w4b"), "02.w4b");
  // Case does not matter, but the extension must be one of the four kinds a to d in full, and a
  // name that is nothing but an extension is refused.
  struct {
    const char* name;
    bool sent;
  } kinds[] = {{"01.w4a", true},  {"x.W4D", true},   {".w4a", false},
               {"01.v5a", false}, {"01.w4e", false}, {"01.w4", false}};
  for (const auto& k : kinds) EXPECT_EQ(IsPrinterTemplateName(k.name), k.sent) << k.name;
  EXPECT_EQ(CantOpenPrinterMessage("Studio").text, "Can't open  Studio");
  EXPECT_EQ(CantOpenPrinterMessage("").text,
            "Can't open a printer: no printer with a Vexa KX-R900 driver is installed.");
}

}  // namespace
}  // namespace lumo::test
