#pragma once
// Ownership of a POSIX file descriptor.

#include <unistd.h>

namespace lumo {

// Owns a file descriptor; closes it unless it was released. -1 holds none.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = other.Release();
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now, for a caller to whom the moment or the outcome matters; false with errno set when
  // the close reported an error. Holding none is not an error.
  bool Close() { return fd_ < 0 || ::close(Release()) == 0; }

 private:
  int fd_ = -1;
};

}  // namespace lumo
