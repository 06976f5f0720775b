#pragma once
// Frames over a stream socket, each send and receive bounded by a time-out, so that a printer that
// stops answering gives an error instead of a hang. The channel owns its descriptor.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/descriptor.h"
#include "platform/result.h"

namespace lumo::printer {

class FrameChannel {
 public:
  FrameChannel() = default;
  FrameChannel(Descriptor fd, int timeout_ms);

  // Connects to a Unix domain socket within the time-out.
  static Result<FrameChannel> Connect(const std::string& socket_path, int timeout_ms);

  bool open() const { return fd_.valid(); }
  // True when the process at the other end runs as this user or as the system (root).
  bool PeerIsTrusted() const;
  void Close();
  Status Send(const std::vector<uint8_t>& body);
  // The next frame's body. A peer that closes between frames gives a failure that says so.
  Result<std::vector<uint8_t>> Receive();
  // True when the peer closed the connection cleanly before the last Receive.
  bool peer_closed() const { return peer_closed_; }

 private:
  // A peer that closes before a frame's header has ended the talk; anywhere else it cut a frame.
  enum class FramePart { kHeader, kBody };
  Status WaitFor(short events);
  Status ReadExactly(uint8_t* data, size_t size, FramePart part);

  Descriptor fd_;
  int timeout_ms_ = 0;
  bool peer_closed_ = false;
};

}  // namespace lumo::printer
