// libZovAR3.so: the printer device library. It finds the printer's socket in the settings'
// printers list and speaks our printer protocol over it; every call waits at most the printer's
// time-out.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <thread>

#include "platform/descriptor.h"
#include "settings/ini_settings_store.h"
#include "transfer/device/printer_device.h"
#include "transfer/protocol/frame_channel.h"
#include "transfer/protocol/printer_entries.h"
#include "transfer/protocol/printer_protocol.h"

namespace lumo {
namespace {

using namespace lumo::printer;

constexpr int32_t kFailed = 1;
constexpr int32_t kMaxPauseMs = 10000;

Request MakeRequest(RequestCode code, uint32_t value = 0, std::string text = {}) {
  Request request;
  request.code = code;
  request.value = value;
  request.text = std::move(text);
  return request;
}

class ZovDevice final : public PrinterDeviceObject {
 public:
  explicit ZovDevice(ModuleHandle module) : module_(module) {}

  void Delete(int) override { delete this; }
  ModuleHandle Module() const override { return module_; }

  int32_t Open(const char* printer_name) override {
    Close();
    const std::string name = printer_name != nullptr ? printer_name : "";
    const std::string settings_path = SettingsFilePath();
    IniSettingsStore settings(settings_path);
    auto entry = FindPrinterEntry(ReadPrinterEntries(settings), name);
    if (!entry)
      return Fail("no printer '" + CleanText(name) + "' in the printers list of " + settings_path);
    if (entry->socket.empty())
      return Fail("printer '" + CleanText(name) + "' has no socket in the settings");
    entry_ = *entry;
    entry_.name = name;
    generation_ = kAnyGeneration;
    commit_unknown_ = false;
    mode_.reset();
    if (Status connected = Connect(); !connected) {
      entry_ = {};
      return Fail(connected.message());
    }
    return 0;
  }

  void Close() override {
    if (channel_.open() && !channel_.PeerHungUp()) (void)Exchange(MakeRequest(RequestCode::kClose));
    channel_.Close();
    entry_ = {};
    set_ = {};
  }

  int32_t Command(uint32_t code) override {
    if (code == kCommandClearStorage) {
      // Clearing begins a new set beside the printer's: nothing is removed until it is committed.
      set_ = {};
      // After a commit whose answer was lost the printer holds this client's set or the one it
      // read; either may be replaced.
      const uint32_t read = commit_unknown_ ? kAnyGeneration : generation_;
      if (!Call(MakeRequest(RequestCode::kBeginSet, read)).ok()) return kFailed;
      set_.open = true;
      return 0;
    }
    if (code == kCommandEndSession && set_.open) {
      if (set_.failed) {
        set_ = {};
        return Fail("the send was given up after a failed step; the printer keeps its templates");
      }
      // The end right after the clearing only closes that step; the next one commits the set.
      if (set_.writes == 0 && !set_.ended) {
        set_.ended = true;
        return Call(MakeRequest(RequestCode::kCommand, code)).ok() ? 0 : kFailed;
      }
      auto committed =
          Call(MakeRequest(RequestCode::kCommit, commit_unknown_ ? kAnyGeneration : generation_));
      set_ = {};
      if (!committed) {
        if (!channel_.open()) {
          commit_unknown_ = true;
          Fail(error_ +
               " (the connection broke during the commit: the printer holds either its "
               "old set or the new one)");
          return kCommitOutcomeUnknown;
        }
        return kFailed;
      }
      commit_unknown_ = false;
      generation_ = committed->generation;
      return 0;
    }
    return Call(MakeRequest(RequestCode::kCommand, code)).ok() ? 0 : kFailed;
  }

  int32_t Query(uint32_t code, uint8_t* reply, uint32_t reply_size) override {
    if (reply == nullptr) return Fail("no reply buffer");
    std::memset(reply, 0, reply_size);
    Request request = MakeRequest(RequestCode::kQuery, code);
    request.reply_size = std::min(reply_size, kMaxQueryReply);
    auto answer = Call(request);
    if (!answer) return kFailed;
    std::memcpy(reply, answer->data.data(), std::min<size_t>(answer->data.size(), reply_size));
    return 0;
  }

  int32_t SetMode(int32_t mode) override {
    if (!Call(MakeRequest(RequestCode::kMode, uint32_t(mode))).ok()) return kFailed;
    mode_ = mode;
    return 0;
  }

  int32_t ListFiles(const char* folder, ZovList** list) override {
    if (list == nullptr) return Fail("no list pointer");
    *list = nullptr;
    const std::string where = folder != nullptr ? folder : "";
    if (where.empty() || where.size() >= sizeof(ZovList::folder)) return Fail("bad folder");
    auto answer = Call(MakeRequest(RequestCode::kList));
    if (!answer) return kFailed;
    // A name the printer should never have sent would land outside the folder: refuse the list.
    for (const ListedFile& file : answer->files) {
      if (std::string problem = NameProblem(file.name); !problem.empty())
        return Fail("the printer listed " + problem + " (" + CleanText(file.name) + ")");
    }
    auto* made = new (std::nothrow) ZovList{};
    if (made == nullptr) return Fail("out of memory");
    std::memcpy(made->folder, where.data(), where.size());
    ZovListEntry** tail = &made->first;
    for (const ListedFile& file : answer->files) {
      auto* entry = new (std::nothrow) ZovListEntry{};
      if (entry == nullptr) {
        FreeList(made);
        return Fail("out of memory");
      }
      std::memcpy(entry->name, file.name.data(), file.name.size());
      entry->size = file.size;
      std::memcpy(entry->folder, where.data(), where.size());
      *tail = entry;
      tail = &entry->next;
      ++made->count;
    }
    generation_ = answer->generation;
    commit_unknown_ = false;
    *list = made;
    return 0;
  }

  void FreeList(ZovList* list) override {
    if (list == nullptr) return;
    for (ZovListEntry* entry = list->first; entry != nullptr;) {
      ZovListEntry* next = entry->next;
      delete entry;
      entry = next;
    }
    delete list;
  }

  int32_t FetchFile(ZovListEntry* entry, int32_t, int32_t) override {
    if (entry == nullptr) return Fail("no list entry");
    const std::string name(entry->name, strnlen(entry->name, sizeof entry->name));
    const std::string folder(entry->folder, strnlen(entry->folder, sizeof entry->folder));
    if (std::string problem = NameProblem(name); !problem.empty() || folder.empty())
      return Fail("bad list entry");
    if (entry->size > kMaxFileBytes)
      return Fail(name + " is listed with " + std::to_string(entry->size) +
                  " bytes, more than the " + std::to_string(kMaxFileBytes) +
                  " a file on the printer may have");
    // The reply may hold the listed bytes and no more; a longer one is refused from its header.
    const uint32_t most = std::max<uint32_t>(3 + 4 + entry->size, 3 + 2 + kMaxTextBytes);
    auto answer = Call(MakeRequest(RequestCode::kFetch, 0, name), most);
    if (!answer) return kFailed;
    if (answer->data.size() != entry->size)
      return Fail("the printer sent " + std::to_string(answer->data.size()) + " bytes of " + name +
                  ", listed with " + std::to_string(entry->size));
    Status stored = StoreWhole(folder, name, answer->data);
    return stored ? 0 : Fail(stored.message());
  }

  void Pause(int32_t milliseconds, int32_t) override {
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::clamp(milliseconds, 0, kMaxPauseMs)));
  }

  int32_t WriteFile(int32_t flag, const char* name, int32_t name_length, const uint8_t* contents,
                    int32_t size) override {
    if (name == nullptr || name_length < 0 || size < 0 || (contents == nullptr && size > 0)) {
      set_.failed = set_.open;
      return Fail("bad write arguments");
    }
    Request request =
        MakeRequest(RequestCode::kWrite, uint32_t(flag), std::string(name, size_t(name_length)));
    request.data.assign(contents, contents + size);
    if (!Call(request).ok()) return kFailed;
    if (set_.open) ++set_.writes;
    return 0;
  }

  const char* LastError() const override { return error_.c_str(); }

 private:
  // Into a new hidden file of the folder, then renamed over the name: a fetch that fails leaves
  // no half file behind.
  static Status StoreWhole(const std::string& folder, const std::string& name,
                           const std::vector<uint8_t>& data) {
    std::string temporary = folder + "/.fetch-XXXXXX";
    Descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.valid()) return SystemFailure(errno, "cannot create a file in " + folder);
    size_t done = 0;
    bool ok = true;
    while (ok && done < data.size()) {
      const ssize_t n = ::write(fd.get(), data.data() + done, data.size() - done);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) done += size_t(n);
    }
    const std::string why = ok ? "" : std::strerror(errno);
    ok = fd.Close() && ok;
    const std::string target = folder + "/" + name;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
      ::unlink(temporary.c_str());
      return Status::Fail("cannot write " + target + (why.empty() ? "" : ": " + why));
    }
    return Status::Ok();
  }

  int32_t Fail(std::string why) {
    error_ = std::move(why);
    return kFailed;
  }

  // A new connection to the opened printer: connect, check who serves it, open, and the mode
  // again if one was set.
  Status Connect() {
    const std::string shown = "printer '" + CleanText(entry_.name) + "': ";
    channel_.Close();
    auto channel = FrameChannel::Connect(entry_.socket, entry_.timeout_ms);
    if (!channel) return Status::Fail(shown + channel.error());
    // A socket in a shared folder could be taken by someone else: templates go only to a printer
    // served by this user or by the system.
    if (!channel->PeerIsTrusted())
      return Status::Fail(shown + entry_.socket + " is served by another user");
    channel_ = std::move(*channel);
    if (auto opened = Exchange(MakeRequest(RequestCode::kOpen, 0, entry_.name)); !opened)
      return Status::Fail(opened.error());
    if (mode_) {
      if (auto moded = Exchange(MakeRequest(RequestCode::kMode, uint32_t(*mode_))); !moded)
        return Status::Fail(moded.error());
    }
    return Status::Ok();
  }

  // One request and its reply, on a connection that is there. A connection the printer let go
  // while idle is made again, once; within a send it is not, as the staged set went with it.
  Result<Reply> Call(const Request& request, uint32_t max_body = kMaxFrameBody) {
    if (!channel_.open() || channel_.PeerHungUp()) {
      if (entry_.socket.empty()) {
        Fail("the printer is not connected");
        return Result<Reply>::Fail(error_);
      }
      if (set_.open) {
        channel_.Close();
        set_ = {};
        Fail(
            "the connection to the printer was lost during the send; the printer keeps its "
            "templates");
        return Result<Reply>::Fail(error_);
      }
      if (Status again = Connect(); !again) {
        channel_.Close();
        Fail(again.message());
        return Result<Reply>::Fail(error_);
      }
    }
    auto reply = Exchange(request, max_body);
    if (!reply && set_.open) {
      set_.failed = true;
      if (!channel_.open())
        Fail(error_ +
             "; the connection to the printer was lost during the send, the printer "
             "keeps its templates");
    }
    return reply;
  }

  // Sends and receives within the printer's time-out for the whole call. A broken connection is
  // closed, so the next call makes a new one.
  Result<Reply> Exchange(const Request& request, uint32_t max_body = kMaxFrameBody) {
    const Deadline deadline = DeadlineIn(entry_.timeout_ms);
    Status sent = channel_.Send(EncodeRequest(request), deadline);
    Result<std::vector<uint8_t>> body =
        sent ? channel_.Receive(deadline, max_body) : Result<std::vector<uint8_t>>(sent.failure());
    Result<Reply> reply = body ? DecodeReply(*body, request.code) : Result<Reply>(body.failure());
    if (!reply) {
      channel_.Close();
      Fail(CleanText(reply.error()));
      return Result<Reply>::Fail(error_);
    }
    if (reply->status != ReplyStatus::kOk) {
      Fail(std::string("the printer answered: ") + StatusText(reply->status) +
           (reply->message.empty() ? "" : ": " + CleanText(reply->message)));
      return Result<Reply>::Fail(error_);
    }
    return reply;
  }

  // Where a send stands between the clearing and the last end.
  struct SetState {
    bool open = false;
    bool ended = false;   // the end after the clearing came
    bool failed = false;  // a step failed: the last end must not commit
    int writes = 0;
  };

  ModuleHandle module_;
  PrinterEntry entry_;  // the opened printer; no socket when none is
  std::optional<int32_t> mode_;
  uint32_t generation_ = kAnyGeneration;  // of the set last listed or committed
  bool commit_unknown_ = false;           // a commit was sent and its answer lost
  SetState set_;
  FrameChannel channel_;
  std::string error_;
};

}  // namespace
}  // namespace lumo

extern "C" __attribute__((visibility("default"))) lumo::LibraryObject* CreateClassOnce(
    lumo::ModuleHandle module) {
  return new (std::nothrow) lumo::ZovDevice(module);
}
