#pragma once
// One emulated printer: its template storage in a folder, a capacity in bytes, and the answers to
// the protocol's requests. The storage keeps each file whole or not at all: a file is written
// under a hidden temporary name and renamed into place only when complete.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/descriptor.h"
#include "platform/result.h"
#include "transfer/protocol/printer_protocol.h"

namespace lumo::printer {

inline constexpr uint64_t kDefaultCapacity = uint64_t(8) << 20;

// The steps a test can make fail: each step's n-th request (counted over the emulator's life, from
// 1) gets an error reply. kDrop closes the connection without a reply once n requests of that
// connection have been answered.
enum class FailStep { kOpen, kQuery, kMode, kList, kFetch, kWrite, kCommand, kDrop };

struct FailRule {
  FailStep step = FailStep::kOpen;
  int n = 1;
};

// "write", "write:3", "drop:5"; nothing when the text is not one of those forms.
std::optional<FailRule> ParseFailRule(const std::string& text);

class PrinterEmulator {
 public:
  // The folder must exist; stale temporary files of an interrupted write are removed.
  static Result<PrinterEmulator> Create(const std::string& storage, uint64_t capacity,
                                        std::vector<FailRule> rules);
  PrinterEmulator(PrinterEmulator&& other) noexcept = default;
  PrinterEmulator& operator=(PrinterEmulator&&) = delete;

  // Call at the start of each connection.
  void BeginConnection();
  // True when this connection is to be dropped now, before the request is answered.
  bool DropBeforeNextReply() const;
  // The reply to one request body; malformed bodies get an error reply too.
  Reply Answer(std::span<const uint8_t> body);

  // The stored files in byte order of their names.
  Result<std::vector<ListedFile>> Listing() const;
  uint64_t capacity() const { return capacity_; }

 private:
  PrinterEmulator(Descriptor folder, uint64_t capacity, std::vector<FailRule> rules);
  bool Injected(FailStep step);
  Reply Handle(const Request& request);
  Reply Store(const Request& request);
  Reply Fetch(const std::string& name);
  Reply ClearStorage();

  Descriptor folder_;  // the storage folder, opened once
  uint64_t capacity_;
  std::vector<FailRule> rules_;
  std::map<FailStep, int> seen_;
  int answered_ = 0;  // in this connection
  bool opened_ = false;
};

}  // namespace lumo::printer
