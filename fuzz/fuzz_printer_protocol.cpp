// The printer protocol's two frame parsers, the emulator's (requests, and its answer to each) and
// the device library's (replies to every request), over arbitrary bytes. Whatever decodes must
// encode back to the same request or reply.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "transfer/protocol/printer_protocol.h"
#include "transfer/sim/printer_emulator.h"

namespace {

using namespace lumo::printer;

// The emulator's storage, removed when the run ends.
struct Storage {
  std::string path = (std::filesystem::temp_directory_path() / "lumo-fuzz-printer-XXXXXX").string();
  Storage() {
    if (::mkdtemp(path.data()) == nullptr) std::abort();
  }
  ~Storage() {
    std::error_code error;
    std::filesystem::remove_all(path, error);
  }
};

PrinterEmulator& Emulator() {
  static Storage storage;
  static PrinterEmulator* emulator = [] {
    auto made = PrinterEmulator::Create(storage.path, 65536, {});
    if (!made) std::abort();
    return new PrinterEmulator(std::move(*made));
  }();
  return *emulator;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  if (size >= kFrameHeaderBytes)
    (void)FrameBodyLength(std::span<const uint8_t, kFrameHeaderBytes>(data, kFrameHeaderBytes));

  if (auto request = DecodeRequest(bytes)) {
    auto again = DecodeRequest(EncodeRequest(*request));
    if (!again || !(*again == *request)) std::abort();
  }
  PrinterEmulator& emulator = Emulator();
  emulator.BeginConnection();
  Request open;
  open.code = RequestCode::kOpen;
  (void)emulator.Answer(EncodeRequest(open));
  (void)emulator.Answer(bytes);

  for (uint8_t code = uint8_t(RequestCode::kOpen); code <= uint8_t(RequestCode::kCommit); ++code) {
    if (auto reply = DecodeReply(bytes, RequestCode(code))) {
      auto again = DecodeReply(EncodeReply(*reply), RequestCode(code));
      if (!again || !(*again == *reply)) std::abort();
      (void)FreeSpaceFromReply(reply->data);
    }
  }
  return 0;
}
