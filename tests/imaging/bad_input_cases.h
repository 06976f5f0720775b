#pragma once
// The bad-input table every decoder test runs: each broken file must fail cleanly, at open when
// its header already gives it away, otherwise when its rows are read into either destination.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/picture_codec.h"

namespace lumo::test {

struct BadInput {
  std::string name;
  std::vector<uint8_t> bytes;
  bool refused_at_open;
};

inline std::vector<uint8_t> Cut(const std::vector<uint8_t>& bytes, size_t size) {
  return std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(std::min(size, bytes.size())));
}

inline void ExpectCleanFailures(PictureType type, const std::vector<BadInput>& cases) {
  for (const BadInput& bad : cases) {
    SCOPED_TRACE(bad.name);
    auto decoder = OpenPictureDecoder(bad.bytes, type);
    EXPECT_EQ(decoder.ok(), !bad.refused_at_open) << decoder.error();
    if (!decoder.ok()) {
      EXPECT_FALSE(decoder.error().empty());
      continue;
    }
    for (int bits : {24, 8}) {
      auto decoded = DecodePicture(bad.bytes, type, bits);
      EXPECT_FALSE(decoded.ok()) << bits << "-bit destination";
    }
  }
}

}  // namespace lumo::test
