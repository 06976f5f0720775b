// The page-layout engine's reader: the bytes as they come, then with their length and CRC-32
// fitted so that the fuzzer reaches the page, group and picture fields behind them. A page read
// goes on through the bridge's copy and release, and is written again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pagelayout/bridge/bridge_core.h"
#include "pagelayout/engine/vpg_file.h"
#include "platform/byte_order.h"

namespace {

void ReadOne(std::span<const uint8_t> bytes) {
  PageModeData page{};
  if (!lumo::vpg::DecodePage(bytes, &page)) return;
  if (PageModeData* copy = lumo::bridge::CopyEnginePage(page)) lumo::bridge::ReleasePage(copy);
  (void)lumo::vpg::EncodePage(page);
  lumo::vpg::FreePage(&page);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  ReadOne(bytes);
  if (size < lumo::vpg::kHeaderBytes + lumo::vpg::kCrcBytes) return 0;
  std::vector<uint8_t> sealed(data, data + size);
  lumo::WriteLE32(sealed.data() + 8, uint32_t(size));
  const std::size_t body = size - lumo::vpg::kCrcBytes;
  lumo::WriteLE32(sealed.data() + body, lumo::vpg::Crc32({sealed.data(), body}));
  ReadOne(sealed);
  return 0;
}
