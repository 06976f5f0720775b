/*
 * Keeps a printer's files in one folder and answers one connection's requests against them. Answer
 * decodes a body and Handle routes it, counting it against the fail rules where a step applies.
 * Writes go straight into the folder or, after BeginSet, into a hidden staged folder that Commit
 * moves in by way of a journal, so an interruption leaves the old set or one that Create can
 * finish. The generation number changes with a commit and tells a client that its listing is
 * stale. Create must finish a journal before it clears leftovers, because the journal still needs
 * its staged folder.
 */
#include "transfer/sim/printer_emulator.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

namespace lumo::printer {
namespace {

// The working names below start with a dot, which NameProblem refuses. So they stay out of
// listings, and a client can neither fetch nor overwrite them.
constexpr const char* kIncomingPrefix = ".incoming-";
constexpr const char* kStagedPrefix = ".staged-";
constexpr const char* kJournal = ".journal";
// A journal under this name does not count yet; Create deletes it. Renaming it to kJournal is what
// decides a commit.
constexpr const char* kJournalNew = ".journal-new";
constexpr const char* kGeneration = ".generation";
constexpr const char* kJournalMagic = "lumo-printer-journal 1";

// Reads errno, so call it before any cleanup that could change errno; BeginSet and Commit store
// its text first for that reason.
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

// A bare success, to which the caller adds data, files or a generation where the request calls for
// them.
Reply Done(RequestCode code) {
  Reply reply;
  reply.code = code;
  return reply;
}

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

bool StartsWith(const std::string& name, const char* prefix) {
  return name.rfind(prefix, 0) == 0;
}

// The entries of a folder, by name, with their stat; "." and ".." left out.
Result<std::vector<std::pair<std::string, struct stat>>> FolderEntries(int folder) {
  using Entries = std::vector<std::pair<std::string, struct stat>>;
  // closedir closes the descriptor it was given, and the caller still needs `folder`, hence the
  // copy. The two share one read position, so without the rewind below a second listing would
  // start where the first one stopped.
  Descriptor copy(::dup(folder));
  if (!copy.valid()) return Result<Entries>::Fail(SystemError("dup"));
  std::unique_ptr<DIR, DirCloser> dir(::fdopendir(copy.get()));
  if (!dir) return Result<Entries>::Fail(SystemError("opendir"));
  copy.Release();  // the DIR closes it
  ::rewinddir(dir.get());
  Entries entries;
  while (dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // An entry that vanished since readdir is passed over. Links are described as themselves, not
    // as their targets, so the callers' file type checks leave them out.
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    entries.emplace_back(name, st);
  }
  return entries;
}

// Every regular, acceptably named file of the folder: what the printer stores.
Result<std::vector<ListedFile>> StoredFiles(int folder) {
  auto entries = FolderEntries(folder);
  if (!entries) return entries.failure();
  std::vector<ListedFile> files;
  for (const auto& [name, st] : *entries) {
    if (!NameProblem(name).empty() || !S_ISREG(st.st_mode)) continue;
    // The listed size has 32 bits. A larger file shows the maximum and does not wrap: 4294967296
    // bytes are listed as 4294967295, not as 0.
    files.push_back({name, uint32_t(std::min<uint64_t>(uint64_t(st.st_size), UINT32_MAX))});
  }
  // readdir promises no order; sorting makes the listing the same from one call to the next.
  std::sort(files.begin(), files.end(),
            [](const ListedFile& a, const ListedFile& b) { return a.name < b.name; });
  return files;
}

// write may take fewer bytes than offered, so the loop goes on from where it stopped. A result of
// 0 counts as a failure, as retrying it could loop for ever. Empty data succeeds without a write.
Status WriteAll(int fd, std::span<const uint8_t> data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Status::Fail(SystemError("write"));
    done += size_t(n);
  }
  return Status::Ok();
}

// `name` in `folder` holds `data` whole, or is as it was: a hidden temporary renamed over it,
// synced first unless the caller makes it durable another way.
enum class Sync { kFile, kNone };
// The data is synced before the rename, so that after a crash the name does not point at missing
// contents. The rename itself lasts only once the folder is synced, which is left to Commit,
// ApplyJournal or the end-session command.
Status WriteWhole(int folder, const std::string& name, std::span<const uint8_t> data,
                  Sync sync = Sync::kFile) {
  std::string temporary;
  Descriptor fd;
  // Names run .incoming-PID-0, .incoming-PID-1 and so on. O_EXCL makes a taken name fail with
  // EEXIST, which moves on to the next number; another error would recur, so it ends the loop.
  for (int attempt = 0; attempt < 100 && !fd.valid(); ++attempt) {
    temporary =
        std::string(kIncomingPrefix) + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd = Descriptor(::openat(folder, temporary.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd.valid() && errno != EEXIST) break;
  }
  if (!fd.valid()) return Status::Fail(SystemError("create"));
  // From here `written` holds the first error, and a later step neither runs on top of it nor
  // replaces it. The close is attempted in either case.
  Status written = WriteAll(fd.get(), data);
  if (written && sync == Sync::kFile && ::fsync(fd.get()) != 0)
    written = Status::Fail(SystemError("sync"));
  if (!fd.Close() && written) written = Status::Fail(SystemError("close"));
  if (written && ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0)
    written = Status::Fail(SystemError("rename"));
  // After a failed rename or write the old file under `name` is untouched; just the temporary
  // goes.
  if (!written) (void)::unlinkat(folder, temporary.c_str(), 0);
  return written;
}

// A hidden folder of regular files, gone.
void RemoveFolder(int parent, const std::string& name) {
  // Best effort: results are ignored, and what stays behind is tried again by the next Create.
  // Files must go first, since a folder that is not empty cannot be removed.
  Descriptor inner(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (inner.valid()) {
    if (auto entries = FolderEntries(inner.get())) {
      for (const auto& [file, st] : *entries) (void)::unlinkat(inner.get(), file.c_str(), 0);
    }
  }
  (void)::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// What a commit does, written down before it is done: the new generation, the staged folder, the
// templates it removes and the staged files it moves in.
struct Journal {
  uint32_t generation = 0;
  std::string staged;
  // Stored templates the new set has no file for. One with the same name as a staged file is not
  // listed, because the move replaces it.
  std::vector<std::string> removed;
  std::vector<std::string> moved;
};

// Generation 8 that drops 02.w4b and brings 01.w4a gives, after the magic line, "generation 8",
// "staged .staged-120-1", "remove 02.w4b", "move 01.w4a" and "end". One name a line works because
// stored names hold no control characters. The last line shows that the text is whole.
std::string JournalText(const Journal& journal) {
  std::string text = std::string(kJournalMagic) + "\n";
  text += "generation " + std::to_string(journal.generation) + "\n";
  text += "staged " + journal.staged + "\n";
  for (const std::string& name : journal.removed) text += "remove " + name + "\n";
  for (const std::string& name : journal.moved) text += "move " + name + "\n";
  text += "end\n";
  return text;
}

// Accepts the text whole or not at all, since ApplyJournal deletes and moves files on its word.
// Names are checked again here, so that a damaged journal cannot lead outside the storage folder.
Result<Journal> ParseJournal(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  Journal journal;
  bool ended = false;
  if (!std::getline(in, line) || line != kJournalMagic)
    return Result<Journal>::Fail("the journal does not start with its magic line");
  while (std::getline(in, line) && !ended) {
    // Split at the first blank only, so a name may hold blanks itself: "move a b.w4a" gives the
    // key "move" and the value "a b.w4a".
    const size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (key == "end") {
      ended = true;
    } else if (key == "generation") {
      auto [at, error] =
          std::from_chars(value.data(), value.data() + value.size(), journal.generation);
      if (error != std::errc() || at != value.data() + value.size())
        return Result<Journal>::Fail("bad generation in the journal: " + value);
    } else if (key == "staged" && StartsWith(value, kStagedPrefix) &&
               value.find('/') == std::string::npos) {
      journal.staged = value;
    } else if ((key == "remove" || key == "move") && NameProblem(value).empty()) {
      (key == "remove" ? journal.removed : journal.moved).push_back(value);
    } else {
      return Result<Journal>::Fail("bad journal line: " + line);
    }
  }
  // Without "end" the text may have been cut short, and applying half a list would mix two sets.
  if (!ended || journal.staged.empty()) return Result<Journal>::Fail("the journal is incomplete");
  return journal;
}

// A missing file is a failure like any other; Create looks for the journal first and takes a
// missing generation file as no number stored. The size is checked after each piece, so a huge
// file is given up soon after 1 MiB.
Result<std::string> ReadSmallFile(int folder, const char* name) {
  const Descriptor fd(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return SystemFailure(errno, name);
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SystemFailure(errno, name);
    if (n == 0) break;
    text.append(buffer, size_t(n));
    if (text.size() > (size_t(1) << 20))
      return Result<std::string>::Fail(std::string(name) + " is too large");
  }
  return text;
}

// Finishes a commit; every step may already have been done by an interrupted run.
Status ApplyJournal(int folder, const Journal& journal, const std::function<void()>& pause) {
  const Descriptor staged(
      ::openat(folder, journal.staged.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  // The staged folder goes only after the moves and removals are synced: without it they are
  // done, and files stored since must not be touched.
  if (!staged.valid()) {
    if (::unlinkat(folder, kJournal, 0) != 0 && errno != ENOENT)
      return Status::Fail(SystemError("remove the journal"));
    return Status::Ok();
  }
  // A rename replaces a template of the same name in one step, so nothing has to be removed
  // beforehand. ENOENT means that an earlier run already moved this file.
  for (const std::string& name : journal.moved) {
    if (::renameat(staged.get(), name.c_str(), folder, name.c_str()) != 0 && errno != ENOENT)
      return Status::Fail(SystemError("move " + name));
    // Commit passes a sleep here, so that a test can stop the process between two steps; Create
    // passes a function that does nothing.
    pause();
  }
  // As with the moves, a name that is already gone counts as done, which lets the list be run
  // again from the top.
  for (const std::string& name : journal.removed) {
    if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT)
      return Status::Fail(SystemError("remove " + name));
    pause();
  }
  // The journal stays until the folder is synced below, so a lost generation is written again.
  const std::string generation = std::to_string(journal.generation) + "\n";
  if (Status written = WriteWhole(
          folder, kGeneration,
          std::span(reinterpret_cast<const uint8_t*>(generation.data()), generation.size()),
          Sync::kNone);
      !written)
    return written;
  if (::fsync(folder) != 0) return Status::Fail(SystemError("sync"));
  pause();
  RemoveFolder(folder, journal.staged);
  // Not synced: a journal that comes back is finished again, every step of it being done.
  if (::unlinkat(folder, kJournal, 0) != 0 && errno != ENOENT)
    return Status::Fail(SystemError("remove the journal"));
  return Status::Ok();
}

}  // namespace

// Reads STEP or STEP:N. "write:3" fails the third write, "drop:2" closes the connection after two
// answers, and "drop" alone means "drop:0", at the first request. Another step without a number
// keeps the default of FailRule. An unknown step or a bad number gives nullopt.
std::optional<FailRule> ParseFailRule(const std::string& text) {
  static const std::pair<const char*, FailStep> kSteps[] = {
      {"open", FailStep::kOpen},       {"query", FailStep::kQuery}, {"mode", FailStep::kMode},
      {"list", FailStep::kList},       {"fetch", FailStep::kFetch}, {"write", FailStep::kWrite},
      {"command", FailStep::kCommand}, {"drop", FailStep::kDrop},
  };
  const size_t colon = text.find(':');
  // Without a colon, `colon` is npos and substr takes the whole text.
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
    // drop counts answers already given, so 0 makes sense. The other steps are counted from 1, and
    // a rule with 0 would never match.
    if (rule.n < (rule.step == FailStep::kDrop ? 0 : 1)) return std::nullopt;
  } else if (rule.step == FailStep::kDrop) {
    rule.n = 0;
  }
  return rule;
}

// The order matters: finish the journal, then remove leftovers, then read the generation, because
// finishing the journal may write a new one.
Result<PrinterEmulator> PrinterEmulator::Create(const std::string& storage, uint64_t capacity,
                                                std::vector<FailRule> rules) {
  Descriptor opened(::open(storage.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!opened.valid()) return Result<PrinterEmulator>::Fail(SystemError("storage " + storage));
  // Taken before `opened` is moved away; the emulator owns the descriptor from the next line on,
  // and the number is still needed below.
  const int folder = opened.get();
  PrinterEmulator emulator(std::move(opened), capacity, std::move(rules));
  // A journal on disk is a commit that was decided: finish it before anything else.
  struct stat st {};
  // A journal that cannot be read, parsed or finished stops the start, since the folder may hold a
  // half-changed set. The staged files are then not swept away.
  if (::fstatat(folder, kJournal, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    auto text = ReadSmallFile(folder, kJournal);
    if (!text) return text.failure();
    auto journal = ParseJournal(*text);
    if (!journal)
      return Result<PrinterEmulator>::Fail(storage + "/" + kJournal + ": " + journal.error());
    if (Status applied = ApplyJournal(folder, *journal, [] {}); !applied)
      return Result<PrinterEmulator>::Fail("finishing the interrupted send: " + applied.message());
  }
  // With the journal finished, a staged folder found here belongs to a set that was not committed.
  // The type checks leave alone an entry that has such a name but is of another kind.
  if (auto entries = FolderEntries(folder)) {
    for (const auto& [name, entry] : *entries) {
      if (StartsWith(name, kStagedPrefix) && S_ISDIR(entry.st_mode))
        RemoveFolder(folder, name);
      else if ((StartsWith(name, kIncomingPrefix) || name == kJournalNew) && S_ISREG(entry.st_mode))
        (void)::unlinkat(folder, name.c_str(), 0);
    }
  }
  // The file ends with a newline, so trailing characters are accepted here. Without a readable
  // number generation_ keeps its initial value.
  if (auto text = ReadSmallFile(folder, kGeneration)) {
    uint32_t value = 0;
    const std::string& t = *text;
    auto [at, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (error == std::errc()) emulator.generation_ = value;
  }
  return emulator;
}

PrinterEmulator::PrinterEmulator(Descriptor folder, uint64_t capacity, std::vector<FailRule> rules)
    : folder_(std::move(folder)), capacity_(capacity), rules_(std::move(rules)) {}

PrinterEmulator::~PrinterEmulator() {
  DropStaged();
}

// answered_ starts again for each connection, so a drop rule strikes every one of them at the same
// point. The counts in seen_ are not reset: "write:3" is the third write of the whole run,
// whichever client sends it.
void PrinterEmulator::BeginConnection() {
  DropStaged();
  answered_ = 0;
  opened_ = false;
}

// A set begun but not committed ends with its connection, so the next client cannot commit files
// it did not send.
void PrinterEmulator::EndConnection() {
  DropStaged();
  opened_ = false;
}

// A valid staged_folder_ is what marks a set as begun; Store and Commit test nothing else. The
// name is needed to remove the folder, so it is cleared after that.
void PrinterEmulator::DropStaged() {
  if (!staged_folder_.valid()) return;
  staged_folder_.Close();
  RemoveFolder(folder_.get(), staged_name_);
  staged_name_.clear();
  staged_.clear();
}

void PrinterEmulator::StepPause() const {
  if (commit_step_delay_ms_ > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(commit_step_delay_ms_));
}

// With n = 2 the calls made at answered_ 0 and 1 pass, and the one at 2, for the third request,
// drops the connection. It counts nothing itself; Answer does.
bool PrinterEmulator::DropBeforeNextReply() const {
  for (const FailRule& rule : rules_) {
    if (rule.step == FailStep::kDrop && answered_ == rule.n) return true;
  }
  return false;
}

// Must be called once for each request of the step, as the call itself counts. The count is raised
// before the comparison, so the first request is number 1. Several rules may name one step:
// write:1 and write:3 fail the first and third writes.
bool PrinterEmulator::Injected(FailStep step) {
  const int count = ++seen_[step];
  for (const FailRule& rule : rules_) {
    if (rule.step == step && rule.n == count) return true;
  }
  return false;
}

// Read from disk at each call; no listing is kept that could differ from the folder.
Result<std::vector<ListedFile>> PrinterEmulator::Listing() const {
  return StoredFiles(folder_.get());
}

Reply PrinterEmulator::Answer(std::span<const uint8_t> body) {
  // Counted before decoding, so a request that cannot be decoded also brings a drop rule closer.
  ++answered_;
  Result<Request> request = DecodeRequest(body);
  if (!request) {
    // The code is the second byte, after the version. It is echoed even if it names no known
    // request, and a body too short to hold one is answered with 0.
    const RequestCode code = body.size() >= 2 ? RequestCode(body[1]) : RequestCode(0);
    return Failure(
        code, HasOurVersion(body) ? ReplyStatus::kBadRequest : ReplyStatus::kUnsupportedVersion,
        request.error());
  }
  return Handle(*request);
}

Reply PrinterEmulator::Handle(const Request& request) {
  const RequestCode code = request.code;
  // Gives a ready failure, or nothing when the request should go on. The cases call it before they
  // touch the storage, so an injected failure changes no file.
  auto injected = [&](FailStep step) {
    return Injected(step) ? std::optional<Reply>(
                                Failure(code, ReplyStatus::kInjectedFailure, "injected failure"))
                          : std::nullopt;
  };
  // The one request taken on a printer that is not open. The name in it is not looked at, and
  // opening twice is no error.
  if (code == RequestCode::kOpen) {
    if (auto failure = injected(FailStep::kOpen)) return *failure;
    opened_ = true;
    return Done(code);
  }
  if (!opened_) return Failure(code, ReplyStatus::kNotOpen, "the printer is not open");
  switch (code) {
    // Close has no fail step. It gives up a set that was begun, and its success is what makes the
    // server end the connection.
    case RequestCode::kClose:
      DropStaged();
      opened_ = false;
      return Done(code);
    case RequestCode::kCommand:
      if (auto failure = injected(FailStep::kCommand)) return *failure;
      // WriteWhole syncs a file's contents but not its name in the folder; this sync makes the
      // files written outside a set last.
      if (request.value == kCommandEndSession) {
        if (::fsync(folder_.get()) != 0)
          return Failure(code, ReplyStatus::kStorageFailed, SystemError("sync"));
        return Done(code);
      }
      if (request.value == kCommandClearStorage)
        return Failure(code, ReplyStatus::kRefused,
                       "the storage is replaced by a commit, never cleared on its own");
      return Failure(code, ReplyStatus::kRefused,
                     "unknown device command " + std::to_string(request.value));
    // Begin and commit are counted as commands, together with the device commands: in a run whose
    // first ones are a begin and a commit, "command:2" fails the commit.
    case RequestCode::kBeginSet:
      if (auto failure = injected(FailStep::kCommand)) return *failure;
      return BeginSet(request);
    case RequestCode::kCommit:
      if (auto failure = injected(FailStep::kCommand)) return *failure;
      return Commit(request);
    case RequestCode::kQuery: {
      if (auto failure = injected(FailStep::kQuery)) return *failure;
      if (request.value != kQueryFreeSpace)
        return Failure(code, ReplyStatus::kRefused,
                       "unknown query " + std::to_string(request.value));
      auto files = Listing();
      if (!files) return Failure(code, ReplyStatus::kStorageFailed, files.error());
      uint64_t used = 0;
      for (const ListedFile& f : *files) used += f.size;
      Reply reply = Done(code);
      // The folder may hold more than the capacity, for instance when it was filled under a larger
      // one. The free space is then 0, where the unsigned subtraction would wrap to a huge number.
      reply.data = FreeSpaceReply(used < capacity_ ? capacity_ - used : 0);
      // Cuts the reply to the bytes asked for but does not pad it: asking for 9 gives the first 9,
      // asking for 100 gives the reply as it is.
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
      // The client hands this number back with its begin and commit, which are refused if another
      // commit came in between.
      reply.generation = generation_;
      return reply;
    }
    case RequestCode::kFetch:
      if (auto failure = injected(FailStep::kFetch)) return *failure;
      return Fetch(request.text);
    case RequestCode::kWrite:
      if (auto failure = injected(FailStep::kWrite)) return *failure;
      return Store(request);
    // Dealt with above; named here so that the switch lists every code.
    case RequestCode::kOpen:
      break;
  }
  return Failure(code, ReplyStatus::kBadRequest, "unexpected request");
}

// The generation is checked before DropStaged, so a refused begin leaves an earlier staged set as
// it was, while an accepted one replaces it with an empty set.
Reply PrinterEmulator::BeginSet(const Request& request) {
  const RequestCode code = RequestCode::kBeginSet;
  if (request.value != kAnyGeneration && request.value != generation_)
    return Failure(code, ReplyStatus::kChanged,
                   "the templates on the printer changed since they were read (set " +
                       std::to_string(generation_) + ", read " + std::to_string(request.value) +
                       "); read them again");
  DropStaged();
  // staged_count_ rises over the emulator's life, so process 120 tries .staged-120-1, then
  // .staged-120-2. A name left by an earlier process with the same number is stepped over.
  for (int attempt = 0; attempt < 100 && !staged_folder_.valid(); ++attempt) {
    const std::string name = std::string(kStagedPrefix) + std::to_string(::getpid()) + "-" +
                             std::to_string(++staged_count_);
    if (::mkdirat(folder_.get(), name.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return Failure(code, ReplyStatus::kStorageFailed, SystemError("stage"));
    }
    staged_folder_ = Descriptor(
        ::openat(folder_.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!staged_folder_.valid()) {
      // Saved before the cleanup below, which may change errno.
      const std::string why = SystemError("stage");
      (void)::unlinkat(folder_.get(), name.c_str(), AT_REMOVEDIR);
      return Failure(code, ReplyStatus::kStorageFailed, why);
    }
    // Set only when the folder is open, so the name and the descriptor are either both there or
    // both absent.
    staged_name_ = name;
  }
  if (!staged_folder_.valid())
    return Failure(code, ReplyStatus::kStorageFailed, "no name for the staged set");
  return Done(code);
}

// A refusal for a changed generation, or a failure to list the files or to sync the staged folder,
// leaves the set begun, so the client may send the commit again.
Reply PrinterEmulator::Commit(const Request& request) {
  const RequestCode code = RequestCode::kCommit;
  if (!staged_folder_.valid())
    return Failure(code, ReplyStatus::kNoSet, "no send was begun on this connection");
  if (request.value != kAnyGeneration && request.value != generation_)
    return Failure(code, ReplyStatus::kChanged,
                   "the templates on the printer changed since they were read");
  auto files = Listing();
  if (!files) return Failure(code, ReplyStatus::kStorageFailed, files.error());
  // Store has synced the contents of the staged files; this syncs their names. It must come before
  // the journal, which would otherwise promise files that a crash could lose.
  if (::fsync(staged_folder_.get()) != 0)
    return Failure(code, ReplyStatus::kStorageFailed, SystemError("sync the staged set"));
  Journal journal;
  // kAnyGeneration is reserved for clients that accept whatever is there, so it is skipped:
  // 4294967294 is followed by 1.
  journal.generation = generation_ + 1 == kAnyGeneration ? 1 : generation_ + 1;
  journal.staged = staged_name_;
  // With 01.w4a, 02.w4b and logo.bin stored and 01.w4a and 03.w4c staged, 02.w4b is removed,
  // 01.w4a and 03.w4c are moved in, and logo.bin stays. A commit with nothing staged removes all
  // the stored templates.
  for (const ListedFile& f : *files) {
    if (IsTemplateKindName(f.name) && !staged_.count(f.name)) journal.removed.push_back(f.name);
  }
  for (const auto& [name, size] : staged_) journal.moved.push_back(name);
  // The commit point: the journal renamed into place. Before it the old set stands, after it the
  // new one, finished by the next start if need be.
  const std::string text = JournalText(journal);
  if (Status written =
          WriteWhole(folder_.get(), kJournalNew,
                     std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
      !written)
    return Failure(code, ReplyStatus::kStorageFailed, "journal: " + written.message());
  // A process stopped here leaves the old set in force; the next start deletes the unfinished
  // journal and the staged folder.
  StepPause();
  if (::renameat(folder_.get(), kJournalNew, folder_.get(), kJournal) != 0 ||
      ::fsync(folder_.get()) != 0) {
    const std::string why = SystemError("journal");
    (void)::unlinkat(folder_.get(), kJournalNew, 0);
    return Failure(code, ReplyStatus::kStorageFailed, why);
  }
  StepPause();
  // From here the staged folder belongs to the journal. Forgetting it keeps DropStaged, at the end
  // of the connection or in the destructor, from deleting files that still have to be moved, even
  // if the next step fails.
  staged_folder_.Close();
  staged_name_.clear();
  staged_.clear();
  if (Status applied = ApplyJournal(folder_.get(), journal, [this] { StepPause(); }); !applied)
    return Failure(code, ReplyStatus::kStorageFailed,
                   "the send was taken but not finished; it will be when the printer starts "
                   "again: " +
                       applied.message());
  // Follows the files: the number changes in memory once the new set is in place and the
  // generation file is written.
  generation_ = journal.generation;
  Reply reply = Done(code);
  reply.generation = generation_;
  return reply;
}

// Reads from the printer's own files even while a set is staged, so a client does not get back
// what it has not committed.
Reply PrinterEmulator::Fetch(const std::string& name) {
  const RequestCode code = RequestCode::kFetch;
  if (std::string problem = NameProblem(name); !problem.empty())
    return Failure(code, ReplyStatus::kRefused, "refused " + problem);
  // The name has passed NameProblem, so it holds no separator and stays within the folder. A
  // symbolic link does not open and is reported as not found.
  const Descriptor fd(::openat(folder_.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return Failure(code, ReplyStatus::kNotFound, SystemError(name));
  Reply reply = Done(code);
  struct stat st {};
  // The size limit keeps the reply within what a frame body may hold.
  bool ok =
      ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= kMaxFileBytes;
  if (ok) {
    reply.data.resize(size_t(st.st_size));
    size_t done = 0;
    while (ok && done < reply.data.size()) {
      const ssize_t n = ::read(fd.get(), reply.data.data() + done, reply.data.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // A read of 0 bytes means that the file has become shorter since fstat. That is a failure,
      // as the rest of the buffer would go out as zeros. An empty file skips the loop and
      // succeeds.
      ok = n > 0;
      if (ok) done += size_t(n);
    }
  }
  if (!ok) return Failure(code, ReplyStatus::kStorageFailed, "cannot read " + name);
  return reply;
}

// A write goes into the staged set while a send is begun, else straight to the printer's files.
Reply PrinterEmulator::Store(const Request& request) {
  const RequestCode code = RequestCode::kWrite;
  const std::string& name = request.text;
  const bool staging = staged_folder_.valid();
  if (std::string problem = NameProblem(name); !problem.empty())
    return Failure(code, ReplyStatus::kRefused, "refused " + problem);
  auto files = Listing();
  if (!files) return Failure(code, ReplyStatus::kStorageFailed, files.error());
  uint64_t used = 0;
  if (staging) {
    // What the printer will hold after the commit: the files a send leaves alone, and the set.
    for (const ListedFile& f : *files) {
      // Stored templates are not counted, because the commit removes or replaces them. With
      // capacity 1000, 01.w4a of 600 and logo.bin of 100 stored and 300 bytes staged, a new 03.w4c
      // of 500 finds 400 used and fits; outside a set it would be refused, at 700 + 500.
      if (!IsTemplateKindName(f.name) && !staged_.count(f.name) && f.name != name) used += f.size;
    }
    for (const auto& [staged, size] : staged_) {
      // Writing a name again within a set replaces the first copy, so its old size does not count.
      if (staged != name) used += size;
    }
  } else {
    for (const ListedFile& f : *files) {
      if (f.name != name) used += f.size;  // a file of the same name is replaced
    }
  }
  // Filling the capacity to the last byte is allowed. The text below guards its subtraction,
  // because `used` alone may already be above the capacity.
  if (used + request.data.size() > capacity_)
    return Failure(code, ReplyStatus::kNoSpace,
                   name + " needs " + std::to_string(request.data.size()) + " bytes, " +
                       std::to_string(capacity_ > used ? capacity_ - used : 0) + " free");
  if (!staging) {
    if (Status written = WriteWhole(folder_.get(), name, request.data); !written)
      return Failure(code, ReplyStatus::kStorageFailed, "store " + name + ": " + written.message());
    return Done(code);
  }
  if (Status written = WriteWhole(staged_folder_.get(), name, request.data); !written) {
    // An earlier staged copy of this name goes too, so staged_ keeps to files the folder holds and
    // a commit does not list one that is missing.
    staged_.erase(name);
    (void)::unlinkat(staged_folder_.get(), name.c_str(), 0);
    return Failure(code, ReplyStatus::kStorageFailed, "stage " + name + ": " + written.message());
  }
  // Entered once the file is whole: the name goes into the journal's move list, and the size into
  // the space check of later writes.
  staged_[name] = request.data.size();
  return Done(code);
}

}  // namespace lumo::printer
