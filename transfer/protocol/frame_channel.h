#pragma once
// Frames over a stream socket. Every call runs against a deadline for the whole of it, so a
// printer that stops answering, or trickles its answer a byte at a time, gives an error within
// its time-out instead of a hang. The channel owns its descriptor.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/descriptor.h"
#include "platform/result.h"
#include "transfer/protocol/printer_protocol.h"

namespace lumo::printer {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

inline Deadline DeadlineIn(int milliseconds) {
  return Clock::now() + std::chrono::milliseconds(milliseconds);
}

class FrameChannel {
 public:
  FrameChannel() = default;
  // `timeout_ms` only names the time-out in the failure a passed deadline gives.
  FrameChannel(Descriptor fd, int timeout_ms);

  // Connects to a Unix domain socket within the time-out. A printer whose queue of waiting
  // connections is full is tried again until then, and then said to be busy.
  static Result<FrameChannel> Connect(const std::string& socket_path, int timeout_ms);

  bool open() const { return fd_.valid(); }
  // True when the process at the other end runs as this user or as the system (root).
  bool PeerIsTrusted() const;
  void Close();
  Status Send(const std::vector<uint8_t>& body, Deadline deadline);
  // The next frame's body, at most `max_body` bytes (a longer one is refused from its header). A
  // peer that closes between frames gives a failure that says so.
  Result<std::vector<uint8_t>> Receive(Deadline deadline, uint32_t max_body = kMaxFrameBody);
  // Waits at most `idle_ms` for the next frame to begin; a failure when none did.
  Status WaitForFrame(int idle_ms);
  // True when the peer has closed its end while we sent nothing: a connection it let go idle.
  bool PeerHungUp() const;
  // True when the peer closed the connection cleanly before the last Receive.
  bool peer_closed() const { return peer_closed_; }
  int timeout_ms() const { return timeout_ms_; }

 private:
  // A peer that closes before a frame's header has ended the talk; anywhere else it cut a frame.
  enum class FramePart { kHeader, kBody };
  Status WaitFor(short events, Deadline deadline);
  Status ReadExactly(uint8_t* data, size_t size, FramePart part, Deadline deadline);

  Descriptor fd_;
  int timeout_ms_ = 0;
  bool peer_closed_ = false;
};

}  // namespace lumo::printer
