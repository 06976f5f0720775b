/*
 * Carries length-prefixed frames over a non-blocking Unix stream socket. Connect makes the
 * channel, Send writes header and body, and Receive reads the header, checks the length and then
 * reads exactly that many bytes. When the socket is not ready they wait in WaitFor, passing on the
 * same absolute deadline, so retries share one span of time. WaitForFrame and PeerHungUp serve the
 * idle time between frames. A failure part-way leaves the stream inside a frame, and nothing here
 * looks for the next frame's start.
 */
#include "transfer/protocol/frame_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

namespace lumo::printer {
namespace {

// What is left until the deadline, in whole milliseconds rounded up, for poll.
int MillisecondsLeft(Deadline deadline) {
  // Rounding up keeps a remainder of 0.4 ms from becoming 0, which WaitFor takes as time run out.
  // A deadline already passed gives a negative count, raised to 0.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return int(std::clamp<int64_t>(left, 0, INT32_MAX));
}

}  // namespace

FrameChannel::FrameChannel(Descriptor fd, int timeout_ms)
    : fd_(std::move(fd)), timeout_ms_(timeout_ms) {}

void FrameChannel::Close() {
  fd_.Close();
}

Result<FrameChannel> FrameChannel::Connect(const std::string& socket_path, int timeout_ms) {
  const Deadline deadline = DeadlineIn(timeout_ms);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path as long as sun_path is refused too, because the zero byte after it, which the zeroed
  // address supplies, needs room.
  if (socket_path.empty() || socket_path.size() >= sizeof address.sun_path)
    return Result<FrameChannel>::Fail("socket path '" + socket_path + "' is empty or too long");
  std::memcpy(address.sun_path, socket_path.data(), socket_path.size());
  for (;;) {
    // Each try gets a new socket. It is non-blocking so that connect returns at once and the
    // deadline stays in charge.
    Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.valid()) return SystemFailure(errno, "socket");
    // The number is read before the move; from then on the channel owns the descriptor and closes
    // it on a retry or a failure.
    const int fd = socket.get();
    FrameChannel channel(std::move(socket), timeout_ms);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return channel;
    const int error = errno;
    // On a Unix socket EAGAIN means the listener's queue is full: the printer is busy serving.
    if (error == EAGAIN) {
      if (Clock::now() >= deadline)
        return Result<FrameChannel>::Fail("the printer is busy: " + socket_path +
                                          " takes no more connections for now (waited " +
                                          std::to_string(timeout_ms) + " ms)");
      // After EAGAIN no connection is under way, so poll would have nothing to wait for; the loop
      // sleeps briefly and starts over.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (error != EINPROGRESS) return SystemFailure(error, "connect to " + socket_path);
    if (Status ready = channel.WaitFor(POLLOUT, deadline); !ready) return ready.failure();
    int result = 0;
    // A socket also turns writable when its connect has failed, so the real outcome has to be read
    // from SO_ERROR.
    socklen_t length = sizeof result;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &length) != 0)
      return SystemFailure(errno, "connect to " + socket_path);
    if (result != 0) return SystemFailure(result, "connect to " + socket_path);
    return channel;
  }
}

// The kernel records the peer's user id when the connection is set up, so the answer does not rest
// on anything the peer sends. A closed channel or a failed query gives false.
bool FrameChannel::PeerIsTrusted() const {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (!fd_.valid() || ::getsockopt(fd_.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
    return false;
  return peer.uid == ::geteuid() || peer.uid == 0;
}

bool FrameChannel::PeerHungUp() const {
  if (!fd_.valid()) return false;
  pollfd p{fd_.get(), POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  if (p.revents & (POLLHUP | POLLERR)) return true;
  uint8_t byte = 0;
  // A readable socket that yields 0 bytes is at its end. Peeking leaves a waiting byte in place
  // for the next Receive.
  return ::recv(fd_.get(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// Success can also mean an error or a hang-up on the socket, which the caller's next socket call
// reports. After an interrupted poll the time left is worked out again.
Status FrameChannel::WaitFor(short events, Deadline deadline) {
  pollfd p{fd_.get(), events, 0};
  for (;;) {
    const int left = MillisecondsLeft(deadline);
    const int n = left > 0 ? ::poll(&p, 1, left) : 0;
    if (n > 0) return Status::Ok();
    if (n == 0)
      return Status::Fail("the printer did not answer within " + std::to_string(timeout_ms_) +
                          " ms");
    if (errno != EINTR) return SystemFailure(errno, "poll");
  }
}

// A closing peer makes the socket readable too, so success may mean the end of the stream, which
// the next Receive then reports.
Status FrameChannel::WaitForFrame(int idle_ms) {
  if (!fd_.valid()) return Status::Fail("the connection is closed");
  pollfd p{fd_.get(), POLLIN, 0};
  for (;;) {
    const int n = ::poll(&p, 1, idle_ms);
    if (n > 0) return Status::Ok();
    if (n == 0) return Status::Fail("nothing came for " + std::to_string(idle_ms) + " ms");
    if (errno != EINTR) return SystemFailure(errno, "poll");
  }
}

Status FrameChannel::Send(const std::vector<uint8_t>& body, Deadline deadline) {
  if (!fd_.valid()) return Status::Fail("the connection is closed");
  const std::vector<uint8_t> frame = Framed(body);
  size_t done = 0;
  while (done < frame.size()) {
    // One call may take just part of the frame, so done moves on by what was taken. MSG_NOSIGNAL
    // turns a vanished peer into an EPIPE failure instead of a signal that ends the process.
    const ssize_t n = ::send(fd_.get(), frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (Status ready = WaitFor(POLLOUT, deadline); !ready) return ready;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return SystemFailure(errno, "send");
  }
  return Status::Ok();
}

Status FrameChannel::ReadExactly(uint8_t* data, size_t size, FramePart part, Deadline deadline) {
  size_t done = 0;
  while (done < size) {
    // The deadline is for the whole frame: a peer that trickles bytes does not stretch it.
    if (Clock::now() >= deadline) return WaitFor(POLLIN, deadline);
    const ssize_t n = ::recv(fd_.get(), data + done, size - done, 0);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    if (n == 0) {
      // End of stream before the first header byte is a clean close; after 2 header bytes, or
      // anywhere in the body, the frame was cut.
      peer_closed_ = part == FramePart::kHeader && done == 0;
      return Status::Fail(peer_closed_ ? "the connection was closed"
                                       : "the connection was closed inside a frame");
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (Status ready = WaitFor(POLLIN, deadline); !ready) return ready;
      continue;
    }
    if (errno == EINTR) continue;
    return SystemFailure(errno, "recv");
  }
  return Status::Ok();
}

Result<std::vector<uint8_t>> FrameChannel::Receive(Deadline deadline, uint32_t max_body) {
  if (!fd_.valid()) return Result<std::vector<uint8_t>>::Fail("the connection is closed");
  // Cleared first so that peer_closed() speaks of this call and not of an earlier one.
  peer_closed_ = false;
  uint8_t header[kFrameHeaderBytes];
  if (Status read = ReadExactly(header, sizeof header, FramePart::kHeader, deadline); !read)
    return read.failure();
  Result<uint32_t> length = FrameBodyLength(std::span<const uint8_t, kFrameHeaderBytes>(header));
  if (!length) return length.failure();
  // Checked before the body is allocated, so a huge announced length costs no memory.
  if (*length > max_body)
    return Result<std::vector<uint8_t>>::Fail("a frame of " + std::to_string(*length) +
                                              " bytes where at most " + std::to_string(max_body) +
                                              " were expected");
  std::vector<uint8_t> body(*length);
  if (Status read = ReadExactly(body.data(), body.size(), FramePart::kBody, deadline); !read)
    return read.failure();
  return body;
}

}  // namespace lumo::printer
