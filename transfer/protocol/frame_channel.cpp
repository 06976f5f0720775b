#include "transfer/protocol/frame_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "transfer/protocol/printer_protocol.h"

namespace lumo::printer {

FrameChannel::FrameChannel(Descriptor fd, int timeout_ms)
    : fd_(std::move(fd)), timeout_ms_(timeout_ms) {}

void FrameChannel::Close() {
  fd_.Close();
}

Result<FrameChannel> FrameChannel::Connect(const std::string& socket_path, int timeout_ms) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket_path.empty() || socket_path.size() >= sizeof address.sun_path)
    return Result<FrameChannel>::Fail("socket path '" + socket_path + "' is empty or too long");
  std::memcpy(address.sun_path, socket_path.data(), socket_path.size());
  Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket.valid()) return SystemFailure(errno, "socket");
  const int fd = socket.get();
  FrameChannel channel(std::move(socket), timeout_ms);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (const int error = errno; error != EINPROGRESS && error != EAGAIN)
      return SystemFailure(error, "connect to " + socket_path);
    if (Status ready = channel.WaitFor(POLLOUT); !ready) return ready.failure();
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
      return SystemFailure(errno, "connect to " + socket_path);
    if (error != 0) return SystemFailure(error, "connect to " + socket_path);
  }
  return channel;
}

bool FrameChannel::PeerIsTrusted() const {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (!fd_.valid() || ::getsockopt(fd_.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
    return false;
  return peer.uid == ::geteuid() || peer.uid == 0;
}

Status FrameChannel::WaitFor(short events) {
  pollfd p{fd_.get(), events, 0};
  for (;;) {
    const int n = ::poll(&p, 1, timeout_ms_);
    if (n > 0) return Status::Ok();
    if (n == 0)
      return Status::Fail("the printer did not answer within " + std::to_string(timeout_ms_) +
                          " ms");
    if (errno != EINTR) return SystemFailure(errno, "poll");
  }
}

Status FrameChannel::Send(const std::vector<uint8_t>& body) {
  if (!fd_.valid()) return Status::Fail("the connection is closed");
  const std::vector<uint8_t> frame = Framed(body);
  size_t done = 0;
  while (done < frame.size()) {
    const ssize_t n = ::send(fd_.get(), frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (Status ready = WaitFor(POLLOUT); !ready) return ready;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return SystemFailure(errno, "send");
  }
  return Status::Ok();
}

Status FrameChannel::ReadExactly(uint8_t* data, size_t size, FramePart part) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::recv(fd_.get(), data + done, size - done, 0);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    if (n == 0) {
      peer_closed_ = part == FramePart::kHeader && done == 0;
      return Status::Fail(peer_closed_ ? "the connection was closed"
                                       : "the connection was closed inside a frame");
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (Status ready = WaitFor(POLLIN); !ready) return ready;
      continue;
    }
    if (errno == EINTR) continue;
    return SystemFailure(errno, "recv");
  }
  return Status::Ok();
}

Result<std::vector<uint8_t>> FrameChannel::Receive() {
  if (!fd_.valid()) return Result<std::vector<uint8_t>>::Fail("the connection is closed");
  peer_closed_ = false;
  uint8_t header[kFrameHeaderBytes];
  if (Status read = ReadExactly(header, sizeof header, FramePart::kHeader); !read)
    return read.failure();
  Result<uint32_t> length = FrameBodyLength(std::span<const uint8_t, kFrameHeaderBytes>(header));
  if (!length) return length.failure();
  std::vector<uint8_t> body(*length);
  if (Status read = ReadExactly(body.data(), body.size(), FramePart::kBody); !read)
    return read.failure();
  return body;
}

}  // namespace lumo::printer
