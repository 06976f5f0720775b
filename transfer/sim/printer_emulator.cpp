#include "transfer/sim/printer_emulator.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <utility>

namespace lumo::printer {
namespace {

constexpr const char* kIncomingPrefix = ".incoming-";

std::string SystemError(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

Reply Failure(RequestCode code, ReplyStatus status, std::string message) {
  Reply reply;
  reply.code = code;
  reply.status = status;
  reply.message = std::move(message);
  return reply;
}

Reply Done(RequestCode code) {
  Reply reply;
  reply.code = code;
  return reply;
}

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

// Every regular, acceptably named file of the folder, or only our own hidden temporary files.
enum class Scan { kStoredFiles, kTemporaries };

Result<std::vector<ListedFile>> ScanFolder(int folder, Scan scan) {
  const bool temporaries = scan == Scan::kTemporaries;
  Descriptor copy(::dup(folder));
  if (!copy.valid()) return Result<std::vector<ListedFile>>::Fail(SystemError("dup"));
  std::unique_ptr<DIR, DirCloser> dir(::fdopendir(copy.get()));
  if (!dir) return Result<std::vector<ListedFile>>::Fail(SystemError("opendir"));
  copy.Release();  // the DIR closes it
  ::rewinddir(dir.get());
  std::vector<ListedFile> files;
  while (dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    const bool temporary = name.rfind(kIncomingPrefix, 0) == 0;
    if (temporaries != temporary) continue;
    if (!temporaries && !NameProblem(name).empty()) continue;
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
      continue;
    files.push_back({name, uint32_t(std::min<uint64_t>(uint64_t(st.st_size), UINT32_MAX))});
  }
  std::sort(files.begin(), files.end(),
            [](const ListedFile& a, const ListedFile& b) { return a.name < b.name; });
  return files;
}

uint64_t UsedBytes(const std::vector<ListedFile>& files) {
  uint64_t used = 0;
  for (const ListedFile& f : files) used += f.size;
  return used;
}

}  // namespace

std::optional<FailRule> ParseFailRule(const std::string& text) {
  static const std::pair<const char*, FailStep> kSteps[] = {
      {"open", FailStep::kOpen},       {"query", FailStep::kQuery}, {"mode", FailStep::kMode},
      {"list", FailStep::kList},       {"fetch", FailStep::kFetch}, {"write", FailStep::kWrite},
      {"command", FailStep::kCommand}, {"drop", FailStep::kDrop},
  };
  const size_t colon = text.find(':');
  const std::string step = text.substr(0, colon);
  FailRule rule;
  bool known = false;
  for (const auto& [name, value] : kSteps) {
    if (step == name) {
      rule.step = value;
      known = true;
    }
  }
  if (!known) return std::nullopt;
  if (colon != std::string::npos) {
    const char* begin = text.data() + colon + 1;
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(begin, end, rule.n);
    if (error != std::errc() || at != end || begin == end) return std::nullopt;
    if (rule.n < (rule.step == FailStep::kDrop ? 0 : 1)) return std::nullopt;
  } else if (rule.step == FailStep::kDrop) {
    rule.n = 0;
  }
  return rule;
}

Result<PrinterEmulator> PrinterEmulator::Create(const std::string& storage, uint64_t capacity,
                                                std::vector<FailRule> rules) {
  Descriptor opened(::open(storage.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!opened.valid()) return Result<PrinterEmulator>::Fail(SystemError("storage " + storage));
  const int folder = opened.get();
  PrinterEmulator emulator(std::move(opened), capacity, std::move(rules));
  if (auto stale = ScanFolder(folder, Scan::kTemporaries)) {
    for (const ListedFile& f : *stale) (void)::unlinkat(folder, f.name.c_str(), 0);
  }
  return emulator;
}

PrinterEmulator::PrinterEmulator(Descriptor folder, uint64_t capacity, std::vector<FailRule> rules)
    : folder_(std::move(folder)), capacity_(capacity), rules_(std::move(rules)) {}

void PrinterEmulator::BeginConnection() {
  answered_ = 0;
  opened_ = false;
}

bool PrinterEmulator::DropBeforeNextReply() const {
  for (const FailRule& rule : rules_) {
    if (rule.step == FailStep::kDrop && answered_ == rule.n) return true;
  }
  return false;
}

bool PrinterEmulator::Injected(FailStep step) {
  const int count = ++seen_[step];
  for (const FailRule& rule : rules_) {
    if (rule.step == step && rule.n == count) return true;
  }
  return false;
}

Result<std::vector<ListedFile>> PrinterEmulator::Listing() const {
  return ScanFolder(folder_.get(), Scan::kStoredFiles);
}

Reply PrinterEmulator::Answer(std::span<const uint8_t> body) {
  ++answered_;
  Result<Request> request = DecodeRequest(body);
  if (!request) {
    const RequestCode code = body.size() >= 2 ? RequestCode(body[1]) : RequestCode(0);
    return Failure(
        code, HasOurVersion(body) ? ReplyStatus::kBadRequest : ReplyStatus::kUnsupportedVersion,
        request.error());
  }
  return Handle(*request);
}

Reply PrinterEmulator::Handle(const Request& request) {
  const RequestCode code = request.code;
  auto injected = [&](FailStep step) {
    return Injected(step) ? std::optional<Reply>(
                                Failure(code, ReplyStatus::kInjectedFailure, "injected failure"))
                          : std::nullopt;
  };
  if (code == RequestCode::kOpen) {
    if (auto failure = injected(FailStep::kOpen)) return *failure;
    opened_ = true;
    return Done(code);
  }
  if (!opened_) return Failure(code, ReplyStatus::kNotOpen, "the printer is not open");
  switch (code) {
    case RequestCode::kClose:
      opened_ = false;
      return Done(code);
    case RequestCode::kCommand:
      if (auto failure = injected(FailStep::kCommand)) return *failure;
      if (request.value == kCommandClearStorage) return ClearStorage();
      if (request.value == kCommandEndSession) {
        if (::fsync(folder_.get()) != 0)
          return Failure(code, ReplyStatus::kStorageFailed, SystemError("sync"));
        return Done(code);
      }
      return Failure(code, ReplyStatus::kRefused,
                     "unknown device command " + std::to_string(request.value));
    case RequestCode::kQuery: {
      if (auto failure = injected(FailStep::kQuery)) return *failure;
      if (request.value != kQueryFreeSpace)
        return Failure(code, ReplyStatus::kRefused,
                       "unknown query " + std::to_string(request.value));
      auto files = Listing();
      if (!files) return Failure(code, ReplyStatus::kStorageFailed, files.error());
      const uint64_t used = UsedBytes(*files);
      Reply reply = Done(code);
      reply.data = FreeSpaceReply(used < capacity_ ? capacity_ - used : 0);
      reply.data.resize(std::min<size_t>(reply.data.size(), request.reply_size));
      return reply;
    }
    case RequestCode::kMode:
      if (auto failure = injected(FailStep::kMode)) return *failure;
      if (request.value != kModeTransfer)
        return Failure(code, ReplyStatus::kRefused,
                       "unknown mode " + std::to_string(request.value));
      return Done(code);
    case RequestCode::kList: {
      if (auto failure = injected(FailStep::kList)) return *failure;
      auto files = Listing();
      if (!files) return Failure(code, ReplyStatus::kStorageFailed, files.error());
      Reply reply = Done(code);
      reply.files = std::move(*files);
      return reply;
    }
    case RequestCode::kFetch:
      if (auto failure = injected(FailStep::kFetch)) return *failure;
      return Fetch(request.text);
    case RequestCode::kWrite:
      if (auto failure = injected(FailStep::kWrite)) return *failure;
      return Store(request);
    case RequestCode::kOpen:
      break;
  }
  return Failure(code, ReplyStatus::kBadRequest, "unexpected request");
}

Reply PrinterEmulator::ClearStorage() {
  auto files = Listing();
  if (!files) return Failure(RequestCode::kCommand, ReplyStatus::kStorageFailed, files.error());
  for (const ListedFile& f : *files) {
    if (::unlinkat(folder_.get(), f.name.c_str(), 0) != 0 && errno != ENOENT)
      return Failure(RequestCode::kCommand, ReplyStatus::kStorageFailed,
                     SystemError("remove " + f.name));
  }
  return Done(RequestCode::kCommand);
}

Reply PrinterEmulator::Fetch(const std::string& name) {
  const RequestCode code = RequestCode::kFetch;
  if (std::string problem = NameProblem(name); !problem.empty())
    return Failure(code, ReplyStatus::kRefused, "refused " + problem);
  const Descriptor fd(::openat(folder_.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return Failure(code, ReplyStatus::kNotFound, SystemError(name));
  Reply reply = Done(code);
  struct stat st {};
  bool ok =
      ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= kMaxFileBytes;
  if (ok) {
    reply.data.resize(size_t(st.st_size));
    size_t done = 0;
    while (ok && done < reply.data.size()) {
      const ssize_t n = ::read(fd.get(), reply.data.data() + done, reply.data.size() - done);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) done += size_t(n);
    }
  }
  if (!ok) return Failure(code, ReplyStatus::kStorageFailed, "cannot read " + name);
  return reply;
}

Reply PrinterEmulator::Store(const Request& request) {
  const RequestCode code = RequestCode::kWrite;
  const std::string& name = request.text;
  if (std::string problem = NameProblem(name); !problem.empty())
    return Failure(code, ReplyStatus::kRefused, "refused " + problem);
  auto files = Listing();
  if (!files) return Failure(code, ReplyStatus::kStorageFailed, files.error());
  uint64_t used = UsedBytes(*files);
  for (const ListedFile& f : *files) {
    if (f.name == name) used -= f.size;  // replaced
  }
  if (used + request.data.size() > capacity_)
    return Failure(code, ReplyStatus::kNoSpace,
                   name + " needs " + std::to_string(request.data.size()) + " bytes, " +
                       std::to_string(capacity_ > used ? capacity_ - used : 0) + " free");
  // Whole or not at all: a hidden temporary, synced, then renamed over the name.
  std::string temporary;
  Descriptor fd;
  for (int attempt = 0; attempt < 100 && !fd.valid(); ++attempt) {
    temporary =
        std::string(kIncomingPrefix) + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd = Descriptor(::openat(folder_.get(), temporary.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd.valid() && errno != EEXIST) break;
  }
  if (!fd.valid()) return Failure(code, ReplyStatus::kStorageFailed, SystemError("create"));
  size_t done = 0;
  bool ok = true;
  while (ok && done < request.data.size()) {
    const ssize_t n = ::write(fd.get(), request.data.data() + done, request.data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += size_t(n);
  }
  ok = ok && ::fsync(fd.get()) == 0;
  ok = fd.Close() && ok;
  ok = ok && ::renameat(folder_.get(), temporary.c_str(), folder_.get(), name.c_str()) == 0;
  if (!ok) {
    const std::string why = SystemError("store " + name);
    (void)::unlinkat(folder_.get(), temporary.c_str(), 0);
    return Failure(code, ReplyStatus::kStorageFailed, why);
  }
  return Done(code);
}

}  // namespace lumo::printer
