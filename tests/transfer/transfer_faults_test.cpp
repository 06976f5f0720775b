// Printers that misbehave on purpose, idle limits, leftovers, and the device library's own
// contract, against the real library and the real emulator process.

#include <malloc.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/byte_order.h"
#include "platform/descriptor.h"
#include "platform/library.h"
#include "tests/support/run_lumo.h"
#include "tests/transfer/printer_sim_fixture.h"
#include "transfer/device/printer_device.h"
#include "transfer/download_folder.h"
#include "transfer/download_session.h"
#include "transfer/protocol/frame_channel.h"
#include "transfer/protocol/printer_protocol.h"

namespace lumo::test {
namespace {

namespace fs = std::filesystem;
using namespace lumo::printer;

// Binds and listens at `path`. Connections can queue from then on, even before anything accepts
// them.
Descriptor Listener(const std::string& path, int backlog) {
  Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies at most one byte less than the field holds; the zeroed struct supplies the terminator.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(::listen(fd.get(), backlog), 0);
  return fd;
}

// A printer of our own making on a thread: it answers each request with what `answer` gives,
// each reply's bytes `drip_ms` apart when that is set.
class FakePrinter {
 public:
  using Answer = std::function<Reply(const Request&)>;
  // `stall_after`: after that many requests it reads nothing more, as a printer that hangs.
  FakePrinter(const std::string& path, Answer answer, int drip_ms = 0, int stall_after = -1)
      : listener_(Listener(path, 4)),
        answer_(std::move(answer)),
        drip_ms_(drip_ms),
        stall_after_(stall_after) {
    // Started in the constructor's body, when every member that Serve reads has been set up.
    thread_ = std::thread([this] { Serve(); });
  }
  ~FakePrinter() {
    // The flag must be set before the shutdown, which wakes a blocked accept; the join then keeps
    // the members alive until Serve has returned.
    stop_ = true;
    ::shutdown(listener_.get(), SHUT_RDWR);
    thread_.join();
  }

 private:
  // Serves one client at a time. A failed receive, decode or send drops that client and goes back
  // to accept; a failed accept ends the thread.
  void Serve() {
    while (!stop_) {
      Descriptor client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (!client.valid()) return;
      // Taken before the move empties `client`. The channel owns the descriptor, so this number is
      // good only while the channel lives.
      const int raw = client.get();
      FrameChannel channel(std::move(client), 5000);
      for (int served = 0; !stop_; ++served) {
        // `served` starts at 0, so the default of -1 never matches. With 1, the first request is
        // answered and the second is left unread while the connection stays open, so the client
        // sees no hang-up.
        if (served == stall_after_) {
          while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
          break;
        }
        auto body = channel.Receive(DeadlineIn(5000));
        if (!body) break;
        auto request = DecodeRequest(*body);
        if (!request) break;
        const std::vector<uint8_t> reply = EncodeReply(answer_(*request));
        if (drip_ms_ == 0) {
          if (!channel.Send(reply, DeadlineIn(5000))) break;
          continue;
        }
        // A frame that announces a kilobyte and comes a byte at a time, for ever: only the
        // client's deadline ends it.
        std::vector<uint8_t> header(kFrameHeaderBytes);
        // At 20 ms a byte, the 1024 announced bytes alone would take more than 20 seconds, far
        // beyond a time-out of 300 ms.
        WriteLE32(header.data(), 1024);
        for (size_t sent = 0; !stop_; ++sent) {
          const uint8_t byte = sent < header.size() ? header[sent] : 0;
          // MSG_NOSIGNAL turns a write to a client that has gone into an error, where SIGPIPE
          // would end the test process.
          if (::send(raw, &byte, 1, MSG_NOSIGNAL) != 1) break;
          std::this_thread::sleep_for(std::chrono::milliseconds(drip_ms_));
        }
        break;
      }
    }
  }

  Descriptor listener_;
  Answer answer_;
  int drip_ms_;
  int stall_after_;
  // Atomic because the test's thread sets it while the serving thread reads it.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Repeats the request's code, against which the device decodes the reply. Only a query gets data,
// a free space of 1,048,576 bytes; a list request gets an empty list.
Reply Ok(const Request& request) {
  Reply reply;
  reply.code = request.code;
  if (request.code == RequestCode::kQuery) reply.data = FreeSpaceReply(1 << 20);
  return reply;
}

class TransferFaultsTest : public PrinterSimTest {
 protected:
  // The session is kept even when Connect fails, so a test can still look at its folder or destroy
  // it.
  TransferStep ConnectTo(const std::string& printer) {
    auto made = DownloadSession::Create(local_.path().string());
    EXPECT_TRUE(made.ok());
    session_ = std::move(*made);
    return session_->Connect(printer);
  }
  ScratchFolder local_;
  // Declared after local_ and so destroyed before it: the session ends while the parent folder
  // still exists.
  std::unique_ptr<DownloadSession> session_;
};

TEST_F(TransferFaultsTest, ASendAfterTheIdleLimitReconnectsTransparently) {
  Store("01.w4a", Samples().a);
  StartPrinter({"--idle-timeout", "600"});
  ASSERT_TRUE(ConnectTo(kSimPrinter).ok);
  session_->FillList();
  ASSERT_TRUE(session_->Add(Samples().b).ok);
  // 1000 ms against an idle limit of 600. With no set open, the device's next call finds the
  // hang-up and connects again before it sends its request.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // the emulator lets us go
  SendReport report = session_->Send();
  ASSERT_FALSE(report.message) << report.message->text << "\n" << report.reason;
  EXPECT_EQ(Storage().size(), 2u);
}

// Two sessions that read the same set: the one that sends second would throw away what the first
// sent, so the printer refuses it.
TEST_F(TransferFaultsTest, ASendOverASetThatChangedSinceItWasReadIsRefused) {
  Store("01.w4a", Samples().a);
  StartPrinter({"--idle-timeout", "600"});
  ASSERT_TRUE(ConnectTo(kSimPrinter).ok);
  session_->FillList();
  std::this_thread::sleep_for(std::chrono::milliseconds(800));  // let go, so another can come
  {
    // The inner block ends this session, and with it its connection, before the first session
    // sends.
    auto other = DownloadSession::Create(local_.path().string());
    ASSERT_TRUE(other.ok());
    ASSERT_TRUE((*other)->Connect(kSimPrinter).ok);
    (*other)->FillList();
    ASSERT_TRUE((*other)->Add(Samples().b).ok);
    ASSERT_FALSE((*other)->Send().message);
  }
  const auto theirs = Storage();
  ASSERT_EQ(theirs.size(), 2u);
  // Gives the first session a change to send. Its reconnect keeps the generation from its own
  // listing, which is older than the one the other commit made, so the printer refuses the begin.
  ASSERT_TRUE(session_->Delete({0}).ok);
  SendReport report = session_->Send();
  ASSERT_TRUE(report.message);
  EXPECT_NE(report.reason.find("changed since they were read"), std::string::npos) << report.reason;
  EXPECT_EQ(Storage(), theirs);
}

// The emulator killed in the middle of a commit: started again, it finishes the commit, and the
// dialog's retry goes through although the set it read has changed (to its own).
TEST_F(TransferFaultsTest, AnEmulatorKilledDuringTheCommitEndsInTheNewSetAndTheRetryWorks) {
  Store("01.w4a", Samples().a);
  // The delay stretches the commit so that the killer thread has time to hit it.
  StartPrinter({"--commit-step-delay", "300"});
  ASSERT_TRUE(ConnectTo(kSimPrinter).ok);
  session_->FillList();
  ASSERT_TRUE(session_->Add(Samples().b).ok);
  std::thread killer([this] {
    // The journal's appearance shows that the commit is under way. The wait is at most 1000 turns
    // of 5 ms, about five seconds, and the kill follows in either case.
    for (int i = 0; i < 1000 && !fs::exists(storage_path() + "/.journal"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(pid_, SIGKILL);
  });
  SendReport report = session_->Send();
  // Joined before the first ASSERT, because returning from the test with a joinable thread would
  // terminate the process.
  killer.join();
  ASSERT_TRUE(report.message);
  EXPECT_NE(report.reason.find("during the commit"), std::string::npos) << report.reason;
  EXPECT_NE(report.message->text.find("either its old templates or the new ones"),
            std::string::npos);
  EXPECT_EQ(DiscardQuestionAfter(report),
            "The printer holds either its old templates or the new ones. Discard your changes?");
  // Started on the same storage, the emulator finds the journal and completes the commit, so the
  // new set is there before any retry.
  StartPrinter();
  const std::map<std::string, std::vector<uint8_t>> new_set = {{"01.w4a", Contents(Samples().a)},
                                                               {"02.w4a", Contents(Samples().b)}};
  EXPECT_EQ(Storage(), new_set);
  // After a commit whose answer was lost, the device begins and commits with kAnyGeneration, so
  // the changed generation does not block the retry.
  report = session_->Send();
  EXPECT_FALSE(report.message) << report.reason;
  EXPECT_EQ(Storage(), new_set);
}

// A byte comes every 20 ms, so a limit on each single read would never run out. The device sets
// one deadline for the whole exchange, and 300 ms lets in only about 15 bytes.
TEST_F(TransferFaultsTest, EveryCallEndsWithinTheTimeOutHoweverTheBytesTrickle) {
  const std::string path = scratch_.File("drip.sock");
  FakePrinter printer(path, Ok, 20);
  RegisterPrinters({{"Drip", "Vexa KX-R900", path, "300"}});
  const auto start = std::chrono::steady_clock::now();
  TransferStep step = ConnectTo("Drip");
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(step.ok);
  EXPECT_NE(step.reason.find("did not answer within 300 ms"), std::string::npos) << step.reason;
  // A bound against a hang, far above the time-out: not a speed check.
  EXPECT_LT(took, std::chrono::seconds(5));
  // Ending the session must remove its working folder even though the connection never came about.
  session_.reset();
  EXPECT_TRUE(fs::is_empty(local_.path())) << "the working folder stays behind";
}

TEST_F(TransferFaultsTest, AWriteToAPrinterThatStopsReadingEndsWithinTheTimeOut) {
  const std::string path = scratch_.File("stall.sock");
  // Answers one request, the device's open, and then stops reading, so the write that follows
  // meets a silent printer.
  FakePrinter printer(path, Ok, 0, 1);
  RegisterPrinters({{"Stall", "Vexa KX-R900", path, "300"}});
  auto device = LoadComponent<PrinterDeviceObject>(kPrinterDeviceLibrary);
  ASSERT_TRUE(device);
  ASSERT_EQ(device->Open("Stall"), 0) << device->LastError();
  // 8,388,608 bytes, far more than the socket's buffers take, so the send itself blocks and must
  // be ended by the deadline.
  const std::vector<uint8_t> big(8 << 20, 1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_NE(device->WriteFile(1, "01.w4a", 6, big.data(), int32_t(big.size())), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_NE(std::string(device->LastError()).find("did not answer within 300 ms"),
            std::string::npos)
      << device->LastError();
}

TEST_F(TransferFaultsTest, AFetchLargerThanListedIsRefused) {
  const std::string path = scratch_.File("large.sock");
  // Lists the file with 10 bytes but sends 100,000 for it. The device works out the longest reply
  // it accepts from the listed size and refuses this one by its header.
  FakePrinter printer(path, [](const Request& request) {
    Reply reply = Ok(request);
    if (request.code == RequestCode::kList) reply.files = {{"01.w4a", 10}};
    if (request.code == RequestCode::kFetch) reply.data.assign(100000, 7);
    return reply;
  });
  RegisterPrinters({{"Large", "Vexa KX-R900", path, "2000"}});
  // Connecting already fetches the listed files, so the refusal shows up in this step.
  TransferStep step = ConnectTo("Large");
  EXPECT_FALSE(step.ok);
  EXPECT_NE(step.reason.find("at most"), std::string::npos) << step.reason;
  // The device stores a file only after the whole reply has passed its checks, so nothing was
  // written.
  EXPECT_FALSE(fs::exists(session_->folder() + "/01.w4a"));
}

TEST_F(TransferFaultsTest, PrinterTextsReachTheTerminalCleaned) {
  const std::string path = scratch_.File("noisy.sock");
  FakePrinter printer(path, [](const Request& request) {
    Reply reply = Ok(request);
    if (request.code == RequestCode::kMode) {
      reply.status = ReplyStatus::kRefused;
      // Holds escape sequences, a line break followed by a forged report line, a carriage return,
      // the two-byte control character U+0085 and a byte that is not UTF-8.
      reply.message = "\x1b[2J\x1b[31mwiped\nlumo transfer: all sent\r\xc2\x85\xff!";
    }
    return reply;
  });
  RegisterPrinters({{"Noisy", "Vexa KX-R900", path, "2000"}});
  LumoOutcome run = RunLumo({"transfer", "Noisy"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find('\r'), std::string::npos);
  EXPECT_EQ(run.err.find("\xc2\x85"), std::string::npos);
  // Each control character becomes one question mark, also the two-byte one, and the stray byte
  // becomes U+FFFD.
  EXPECT_NE(run.err.find("?[2J?[31mwiped?lumo transfer: all sent??\xEF\xBF\xBD!"),
            std::string::npos)
      << run.err;
  size_t start = 0;
  // Every line must start with the program's own 15-character prefix, so the printer's text cannot
  // pass for a line of its own. Without a final line break, find gives npos, and adding 1 makes it
  // 0, which ends the loop.
  while (start < run.err.size()) {
    EXPECT_EQ(run.err.compare(start, 15, "lumo transfer: "), 0) << run.err.substr(start);
    start = run.err.find('\n', start) + 1;
    if (start == 0) break;
  }
  // The euro sign stays as valid UTF-8, while the encoded surrogate is replaced byte by byte,
  // giving three marks. The literal is split because the c would otherwise be read as part of the
  // hex escape.
  EXPECT_EQ(CleanText("a\tb\x7f"
                      "c\xe2\x82\xac\xed\xa0\x80"),
            "a?b?c\xe2\x82\xac\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST_F(TransferFaultsTest, AFullQueueSaysThePrinterIsBusy) {
  const std::string path = scratch_.File("busy.sock");
  Descriptor listener = Listener(path, 0);  // never accepts
  std::vector<Descriptor> waiting;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  // Linux still queues a connection at backlog 0, so the loop fills the queue until a non-blocking
  // connect fails; eight tries are more than that takes.
  for (int i = 0; i < 8; ++i) {
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) break;
    // Held until the test ends, so the connections stay pending while the device tries its own.
    waiting.push_back(std::move(fd));
  }
  RegisterPrinters({{"Busy", "Vexa KX-R900", path, "200"}});
  TransferStep step = ConnectTo("Busy");
  EXPECT_FALSE(step.ok);
  EXPECT_NE(step.reason.find("the printer is busy"), std::string::npos) << step.reason;
  // A full queue must not be reported as a socket served by another user, which is a separate
  // refusal in the device's Connect.
  EXPECT_EQ(step.reason.find("another user"), std::string::npos);
}

TEST_F(TransferFaultsTest, APrinterEntryWithoutSocketSaysSo) {
  // With an empty socket, Open fails from the settings alone, before any connection is tried.
  RegisterPrinters({{"Nowhere", "Vexa KX-R900", ""}});
  TransferStep step = ConnectTo("Nowhere");
  EXPECT_FALSE(step.ok);
  EXPECT_NE(step.reason.find("printer 'Nowhere' has no socket in the settings"), std::string::npos)
      << step.reason;
}

// The device object itself, as the transfer calls it.
TEST_F(TransferFaultsTest, TheDeviceLeavesNameChecksToThePrinterAndFreesItsLists) {
  // Writes 00.w4a to 99.w4a straight into the storage folder before the emulator starts, to make a
  // list long enough for the memory check below.
  for (int i = 0; i < 100; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%.2d.w4a", i);
    ASSERT_TRUE(WriteFileBytes(storage_path() + "/" + name, std::vector<uint8_t>{1}));
  }
  StartPrinter();
  auto device = LoadComponent<PrinterDeviceObject>(kPrinterDeviceLibrary);
  ASSERT_TRUE(device);
  ASSERT_EQ(device->Open(kSimPrinter), 0) << device->LastError();
  const uint8_t bytes[] = {1, 2, 3};
  // The device rejects only null pointers and negative sizes by itself, so the empty name travels
  // to the printer, and the error text shows that the refusal came from there.
  EXPECT_NE(device->WriteFile(1, "", 0, bytes, 3), 0);
  EXPECT_NE(std::string(device->LastError()).find("the printer answered: refused"),
            std::string::npos)
      << device->LastError();
  // A null list is allowed and does nothing.
  device->FreeList(nullptr);
  const std::string folder = local_.path().string();
  ZovList* list = nullptr;
  ASSERT_EQ(device->ListFiles(folder.c_str(), &list), 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, 100u);
  device->FreeList(list);
#if !defined(__SANITIZE_ADDRESS__)
  // Lists that were not freed would pile up; under the sanitizer the leak check sees them.
  const size_t before = mallinfo2().uordblks;
  // Fifty lists of 100 entries at 544 bytes come to 2,720,000 bytes if none is freed, over five
  // times the margin allowed below.
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(device->ListFiles(folder.c_str(), &list), 0);
    device->FreeList(list);
  }
  EXPECT_LT(mallinfo2().uordblks, before + 500000) << "a list is 100 entries of 544 bytes";
#endif
}

TEST(DownloadFolderTest, TheNextSessionRemovesTheFoldersOfSessionsThatDied) {
  ScratchFolder parent;
  const fs::path dead = parent.path() / "NaloDownloadTemp-dead";
  fs::create_directories(dead);
  // A lock file left without a live session to hold it marks the folder as abandoned.
  std::ofstream(dead / ".lock") << "999999\n";
  std::ofstream(dead / "01.w4a") << "x";
  // It has no lock file yet but is fresh, so it may belong to a session that is just starting and
  // must stay.
  const fs::path unlocked = parent.path() / "NaloDownloadTemp-new";  // still being made
  fs::create_directories(unlocked);
  const fs::path emptied = parent.path() / "NaloDownloadTemp-emptied";  // killed as it went
  fs::create_directories(emptied);
  // Age is what sets this folder apart from the fresh one: both are empty and without a lock, but
  // five minutes is too old for one still being made.
  fs::last_write_time(emptied, fs::file_time_type::clock::now() - std::chrono::minutes(5));
  const fs::path outside = parent.path() / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / ".lock") << "1\n";
  // The link has the name of a session folder but points elsewhere; the clean-up must not follow
  // it and delete files outside.
  fs::create_directory_symlink(outside, parent.path() / "NaloDownloadTemp-link");
  // Create clears the leftovers as it makes its own folder, so the checks below need no further
  // call.
  auto live = DownloadFolder::Create(parent.path().string());
  ASSERT_TRUE(live.ok()) << live.error();
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(unlocked));
  EXPECT_FALSE(fs::exists(emptied));
  EXPECT_TRUE(fs::exists(outside / ".lock"));
  EXPECT_EQ(Contents(live->path() + "/.lock").empty(), false) << "names its owner";
  EXPECT_TRUE(live->Names().empty()) << "the lock is no file of the session";
  // A second Create runs the clean-up again, this time beside a folder whose session is alive.
  auto second = DownloadFolder::Create(parent.path().string());
  ASSERT_TRUE(second.ok());
  EXPECT_TRUE(fs::exists(live->path())) << "a live session's folder stays";
}

}  // namespace
}  // namespace lumo::test
