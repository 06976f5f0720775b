// lumo-printer-sim: serves one emulated printer's template storage on a Unix domain socket, one
// client after another, for the device library and its tests. Only the user who started it may
// connect.

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "transfer/protocol/frame_channel.h"
#include "transfer/sim/printer_emulator.h"

namespace {

using namespace lumo::printer;

// A client that sends nothing for this long is let go, so the next one can come.
constexpr int kDefaultIdleTimeoutMs = 60000;
// A request that has begun must be whole, and its reply taken, within this.
constexpr int kDefaultCallTimeoutMs = 10000;

// Set once, after the socket is listening and before the handlers are installed. A signal handler
// takes no argument of ours, so the path has to be reachable from here; the characters belong to
// main's socket_path, which must stay unchanged from then on.
const char* g_socket_path = nullptr;

// Keeps to unlink and _exit, which POSIX allows in a signal handler. _exit runs no destructors, so
// a staged set stays on disk too, and PrinterEmulator::Create clears it or, when its journal is in
// place, finishes the commit.
void StopOnSignal(int) {
  // A write in progress leaves only a hidden temporary, removed at the next start.
  if (g_socket_path != nullptr) ::unlink(g_socket_path);
  ::_exit(0);
}

// Returns the exit code for a bad command line, so main can write "return Usage(...)"; --help
// ignores it and exits with 0.
int Usage(const char* why) {
  if (why != nullptr) std::cerr << "lumo-printer-sim: " << why << "\n";
  std::cerr << "Usage: lumo-printer-sim --storage DIR --socket PATH [--capacity BYTES]"
               " [--idle-timeout MS] [--call-timeout MS] [--fail STEP[:N]]...\n"
               "  STEP: open, query, mode, list, fetch, write, command (the N-th such request"
               " fails),\n"
               "        drop (the connection is closed after N answered requests)\n"
               "  --commit-step-delay MS waits after each step of a commit (for kill tests)\n";
  return 1;
}

// Compares the user the kernel recorded for the connecting process with our own effective user. If
// the credentials cannot be read, the client counts as a stranger.
bool SamePeer(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::geteuid();
}

// call_ms is spent afresh on the receive and on the send, so one exchange may take up to twice
// that, besides the work between them.
struct Timeouts {
  int idle_ms = kDefaultIdleTimeoutMs;
  int call_ms = kDefaultCallTimeoutMs;
};

// Returning is how a connection ends, whatever the cause; Serve then tidies up and main accepts
// the next client.
void ServeRequests(PrinterEmulator& printer, FrameChannel& channel, const Timeouts& timeouts) {
  for (;;) {
    if (lumo::Status waited = channel.WaitForFrame(timeouts.idle_ms); !waited) {
      std::cerr << "lumo-printer-sim: let an idle client go: " << waited.message() << "\n";
      return;
    }
    auto body = channel.Receive(DeadlineIn(timeouts.call_ms));
    if (!body) {
      // A client that hangs up between requests is an ordinary end, so it is not logged.
      if (!channel.peer_closed()) std::cerr << "lumo-printer-sim: " << body.error() << "\n";
      return;
    }
    // Asked after the request has arrived but before it is carried out: with drop:2 the third
    // request is read, has no effect and gets no reply.
    if (printer.DropBeforeNextReply()) {
      std::cerr << "lumo-printer-sim: dropping the connection as told\n";
      return;
    }
    const Reply reply = printer.Answer(*body);
    if (lumo::Status sent = channel.Send(EncodeReply(reply), DeadlineIn(timeouts.call_ms)); !sent) {
      std::cerr << "lumo-printer-sim: " << sent.message() << "\n";
      return;
    }
    // A close sent before an open is answered with kNotOpen, and the connection goes on.
    if (reply.code == RequestCode::kClose && reply.status == ReplyStatus::kOk) return;
  }
}

// The emulator outlives its connections, so the begin and end calls must enclose the requests:
// they keep one client's open state and staged files from reaching the next.
void Serve(PrinterEmulator& printer, lumo::Descriptor fd, const Timeouts& timeouts) {
  FrameChannel channel(std::move(fd), timeouts.call_ms);
  printer.BeginConnection();
  ServeRequests(printer, channel, timeouts);
  printer.EndConnection();
}

// The end check refuses trailing characters, such as "10s". *out may be overwritten even when the
// result is false ("0" stores 0), so a caller must stop on false, as main does.
bool PositiveNumber(const std::string& value, int* out) {
  auto [at, error] = std::from_chars(value.data(), value.data() + value.size(), *out);
  return error == std::errc() && at == value.data() + value.size() && *out > 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string storage, socket_path;
  uint64_t capacity = kDefaultCapacity;
  std::vector<FailRule> rules;
  Timeouts timeouts;
  int commit_step_delay_ms = 0;
  // Options come in pairs of name and value, --help excepted; that is why --help is tested before
  // the check for a missing value. A repeated option overrides the earlier one, while --fail adds
  // a rule.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      Usage(nullptr);
      return 0;
    }
    if (i + 1 >= argc) return Usage(("missing value after " + arg).c_str());
    const std::string value = argv[++i];
    if (arg == "--storage") {
      storage = value;
    } else if (arg == "--socket") {
      socket_path = value;
    } else if (arg == "--capacity") {
      auto [at, error] = std::from_chars(value.data(), value.data() + value.size(), capacity);
      if (error != std::errc() || at != value.data() + value.size() || capacity == 0)
        return Usage("--capacity takes a positive number of bytes");
    } else if (arg == "--idle-timeout") {
      if (!PositiveNumber(value, &timeouts.idle_ms))
        return Usage("--idle-timeout takes a positive number of milliseconds");
    } else if (arg == "--call-timeout") {
      if (!PositiveNumber(value, &timeouts.call_ms))
        return Usage("--call-timeout takes a positive number of milliseconds");
    } else if (arg == "--commit-step-delay") {
      if (!PositiveNumber(value, &commit_step_delay_ms))
        return Usage("--commit-step-delay takes a positive number of milliseconds");
    } else if (arg == "--fail") {
      auto rule = ParseFailRule(value);
      if (!rule) return Usage(("bad --fail " + value).c_str());
      rules.push_back(*rule);
    } else {
      return Usage(("unknown option " + arg).c_str());
    }
  }
  if (storage.empty() || socket_path.empty()) return Usage("--storage and --socket are needed");

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Equality is refused too, because the path needs a terminating zero: the copy below adds none
  // and relies on the zeroed address.
  if (socket_path.size() >= sizeof address.sun_path) return Usage("the socket path is too long");
  std::memcpy(address.sun_path, socket_path.data(), socket_path.size());

  // Done before the socket exists, so an interrupted commit is finished before a client can
  // connect.
  auto printer = PrinterEmulator::Create(storage, capacity, rules);
  if (!printer) {
    std::cerr << "lumo-printer-sim: " << printer.error() << "\n";
    return 2;
  }
  printer->set_commit_step_delay_ms(commit_step_delay_ms);

  // A socket left by an earlier run is replaced; any other file in the way is not.
  struct stat st {};
  // lstat looks at the entry itself, so a symbolic link to a socket is refused as well.
  if (::lstat(socket_path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      std::cerr << "lumo-printer-sim: " << socket_path << " exists and is not a socket\n";
      return 2;
    }
    ::unlink(socket_path.c_str());
  }
  const lumo::Descriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // bind creates the socket file with the permissions the umask leaves, so narrowing it first
  // means the file is at no moment open to other users.
  const mode_t old_mask = ::umask(0077);
  const bool bound =
      listener.valid() &&
      ::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::umask(old_mask);
  if (!bound || ::listen(listener.get(), 4) != 0) {
    std::cerr << "lumo-printer-sim: " << socket_path << ": " << std::strerror(errno) << "\n";
    return 2;
  }
  g_socket_path = socket_path.c_str();
  // SIGPIPE is ignored further down because a client may vanish before its reply is written; that
  // must fail the send and not end the process.
  struct sigaction stop {};
  stop.sa_handler = StopOnSignal;
  ::sigaction(SIGTERM, &stop, nullptr);
  ::sigaction(SIGINT, &stop, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  std::cerr << "lumo-printer-sim: serving " << storage << " (" << capacity << " bytes) on "
            << socket_path << "\n";

  for (;;) {
    // The flags are given again here because on Linux an accepted socket does not inherit them
    // from the listener.
    lumo::Descriptor client(
        ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!client.valid()) {
      // These errors concern one call or one lost client, not the listener.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      std::cerr << "lumo-printer-sim: accept: " << std::strerror(errno) << "\n";
      return 2;
    }
    if (!SamePeer(client.get())) {
      std::cerr << "lumo-printer-sim: refused a client of another user\n";
      continue;
    }
    Serve(*printer, std::move(client), timeouts);
  }
}
