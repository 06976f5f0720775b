#pragma once
// One emulated printer: its template storage in a folder, a capacity in bytes, and the answers to
// the protocol's requests. The folder holds the printer's files as plain files by name; the
// emulator's own entries there start with a dot. A file is written whole or not at all, and a
// send replaces the printer's templates in one step: the writes are staged in a hidden folder and
// a commit goes through a journal that the next start finishes, so a kill at any moment leaves
// the old set or the new one.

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
// 1) gets an error reply. kCommand counts every device command: begin, end and commit of a send.
// kDrop closes the connection without a reply once n requests of that connection have been
// answered.
enum class FailStep { kOpen, kQuery, kMode, kList, kFetch, kWrite, kCommand, kDrop };

struct FailRule {
  FailStep step = FailStep::kOpen;
  int n = 1;
};

// "write", "write:3", "drop:5"; nothing when the text is not one of those forms.
std::optional<FailRule> ParseFailRule(const std::string& text);

class PrinterEmulator {
 public:
  // The folder must exist. A commit that a kill interrupted is finished first; staged sets and
  // temporary files of an interrupted send are removed.
  static Result<PrinterEmulator> Create(const std::string& storage, uint64_t capacity,
                                        std::vector<FailRule> rules);
  PrinterEmulator(PrinterEmulator&& other) noexcept = default;
  PrinterEmulator& operator=(PrinterEmulator&&) = delete;
  ~PrinterEmulator();

  // Call at the start and at the end of each connection: a set staged by a client that went away
  // is dropped.
  void BeginConnection();
  void EndConnection();
  // True when this connection is to be dropped now, before the request is answered.
  bool DropBeforeNextReply() const;
  // The reply to one request body; malformed bodies get an error reply too.
  Reply Answer(std::span<const uint8_t> body);

  // The stored files in byte order of their names.
  Result<std::vector<ListedFile>> Listing() const;
  uint64_t capacity() const { return capacity_; }
  uint32_t generation() const { return generation_; }
  // For the kill tests: waits this long after each step of a commit, so that a kill can land
  // between any two of them.
  void set_commit_step_delay_ms(int ms) { commit_step_delay_ms_ = ms; }

 private:
  PrinterEmulator(Descriptor folder, uint64_t capacity, std::vector<FailRule> rules);
  bool Injected(FailStep step);
  Reply Handle(const Request& request);
  Reply Store(const Request& request);
  Reply Fetch(const std::string& name);
  Reply BeginSet(const Request& request);
  Reply Commit(const Request& request);
  void DropStaged();
  void StepPause() const;

  Descriptor folder_;  // the storage folder, opened once
  uint64_t capacity_;
  std::vector<FailRule> rules_;
  std::map<FailStep, int> seen_;
  int answered_ = 0;  // in this connection
  bool opened_ = false;
  uint32_t generation_ = 1;
  // The set being staged by this connection: its hidden folder and its files.
  std::string staged_name_;
  Descriptor staged_folder_;
  std::map<std::string, uint64_t> staged_;
  int staged_count_ = 0;
  int commit_step_delay_ms_ = 0;
};

}  // namespace lumo::printer
