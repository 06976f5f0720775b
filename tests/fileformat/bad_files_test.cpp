// Broken files of both layouts: each must be refused with the format message and a detail, and
// (under the sanitizers) without reading outside the bytes.

#include <gtest/gtest.h>

#include <functional>

#include "editor/open_template.h"
#include "tests/fileformat/template_builder.h"

namespace lumo {
namespace {

struct BadFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

void ExpectRefused(const BadFile& bad, const char* kind_name) {
  SCOPED_TRACE(bad.name);
  OpenTemplateOutcome o = OpenTemplateBytes(bad.bytes, kind_name);
  EXPECT_FALSE(o.ok());
  EXPECT_EQ(o.message, kFormatErrorMessage);
  EXPECT_FALSE(o.detail.empty());
  // Decoded side by side, the streams fail as they do one after the other.
  OpenTemplateOutcome side = OpenTemplateBytes(bad.bytes, kind_name, StreamDecoding::kSideBySide);
  EXPECT_FALSE(side.ok());
  EXPECT_EQ(side.message, o.message);
  EXPECT_EQ(side.detail, o.detail);
}

std::vector<BadFile> Truncations(const std::vector<uint8_t>& good) {
  std::vector<BadFile> cuts;
  for (size_t size = 0; size < good.size(); size += size < 64 ? 1 : 37)
    cuts.push_back({"cut to " + std::to_string(size), {good.begin(), good.begin() + size}});
  cuts.push_back({"last byte cut", {good.begin(), good.end() - 1}});
  return cuts;
}

BadFile Patched(std::string name, std::vector<uint8_t> bytes,
                const std::function<void(std::vector<uint8_t>&)>& patch) {
  patch(bytes);
  return {std::move(name), std::move(bytes)};
}

TEST(BadFilesTest, CurrentLayout) {
  test::TemplateBuilder builder =
      test::SampleBuilder({.watermark_width = 64,
                           .gold_width = 48,
                           .frames = {{8, 16, 16, 24, 1, 0}, {24, 8, 16, 16, 2, 0}}});
  test::BuiltTemplate built = builder.Build();
  const std::vector<uint8_t>& good = built.bytes;
  ASSERT_TRUE(OpenTemplateBytes(good, "x.w4a").ok());
  const uint32_t size = uint32_t(good.size());

  std::vector<BadFile> cases = Truncations(good);
  for (auto [tag, entry] : built.entries) {
    cases.push_back(Patched("entry " + std::to_string(tag) + " renamed", good,
                            [&](auto& b) { b[entry + 1] ^= 0x40; }));
    // Open never goes where these point.
    if (tag == 0xAAE0 || tag == 0xABE6 || (tag & 0xFF00) == 0xAC00) continue;
    for (uint32_t offset : {size, size - 1, size + 1000, 0xFFFFFFFFu, 0xFFFFFFF0u}) {
      cases.push_back(Patched("entry " + std::to_string(tag) + " -> " + std::to_string(offset),
                              good, [&](auto& b) { WriteLE32(b.data() + entry + 2, offset); }));
    }
  }
  for (uint16_t tag : {0xAAE1, 0xAAE2, 0xAAE3, 0xAAE4}) {
    uint32_t block = built.blocks.at(tag);
    for (uint32_t length : {0u, 1u, 20u, size, 0xFFFFFFFFu}) {
      cases.push_back(Patched("length of " + std::to_string(tag) + " = " + std::to_string(length),
                              good, [&](auto& b) { WriteLE32(b.data() + block, length); }));
    }
    cases.push_back(Patched("stream of " + std::to_string(tag) + " not a JPEG", good,
                            [&](auto& b) { b[block + 4] = 0x00; }));
  }
  uint32_t members = built.blocks.at(0xAD00);
  cases.push_back(Patched("frame count 255", good, [](auto& b) { b[4] = 255; }));
  cases.push_back(Patched("group count 200", good, [](auto& b) { b[5] = 200; }));
  cases.push_back(Patched("group preview count 255", good, [](auto& b) { b[6] = 255; }));
  cases.push_back(Patched("flags without gold, table with it", good, [](auto& b) { b[3] = 0x01; }));
  cases.push_back(
      Patched("flags without watermark, table with it", good, [](auto& b) { b[3] = 0x02; }));
  cases.push_back(Patched("member count 255", good, [&](auto& b) { b[members + 1] = 255; }));
  cases.push_back(Patched("member index 255", good, [&](auto& b) { b[members + 2] = 255; }));
  cases.push_back(Patched("magic 50 54", good, [](auto& b) { std::swap(b[0], b[1]); }));
  cases.push_back(Patched("picture taller than its bytes allow", good, [&](auto& b) {
    // 4000 x 4000 in the template stream's frame header, a size the codec itself would take.
    uint32_t block = built.blocks.at(0xAAE1);
    for (uint32_t i = block + 4; i + 9 < block + 4 + builder.template_stream.size(); ++i) {
      if (b[i] == 0xFF && b[i + 1] == 0xC0) {
        WriteBE16(b.data() + i + 5, 4000);
        WriteBE16(b.data() + i + 7, 4000);
        break;
      }
    }
  }));
  for (const BadFile& bad : cases) ExpectRefused(bad, "x.w4a");

  // A long thin template and a tall thin watermark: fitted to the template's width, the
  // watermark would be far larger than either stream could hold.
  test::TemplateBuilder thin = test::SampleBuilder({.width = 4096, .height = 8, .frames = {}});
  thin.watermark_stream = test::JpegOf(test::FlatPicture(8, 4096, 8, 110).image());
  thin.frames = {{0, 0, 4, 4, 1, 0}};
  ExpectRefused({"watermark fitted beyond its bytes", thin.Build().bytes}, "x.w4a");
}

// A file laid out consistently for five groups is refused for the count alone; four are fine.
TEST(BadFilesTest, FiveGroupsAreRefused) {
  std::vector<test::StoredFrame> frames;
  for (int group = 1; group <= 5; ++group) frames.push_back({8 * group, 8, 8, 8, group, 0});
  test::TemplateBuilder five = test::SampleBuilder({.frames = frames});
  ExpectRefused({"five groups", five.Build().bytes}, "x.w4a");
  frames.pop_back();
  test::TemplateBuilder four = test::SampleBuilder({.frames = frames});
  OpenTemplateOutcome o = OpenTemplateBytes(four.Build().bytes, "x.w4a");
  ASSERT_TRUE(o.ok()) << o.detail;
  EXPECT_EQ(o.opened->frames.size(), 4u);
}

// Open never shows the thumbnail: one that cannot be decoded leaves it empty with the reason.
TEST(BadFilesTest, BadThumbnailsDoNotRefuseTheFile) {
  auto claiming = [](int32_t width, int32_t height) {
    std::vector<uint8_t> jpeg = test::JpegOf(test::FlatPicture(160, 120, 24, 90).image());
    for (size_t i = 0; i + 9 < jpeg.size(); ++i) {
      if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
        WriteBE16(jpeg.data() + i + 5, uint16_t(height));
        WriteBE16(jpeg.data() + i + 7, uint16_t(width));
        break;
      }
    }
    return jpeg;
  };
  std::vector<uint8_t> corrupt = test::JpegOf(test::FlatPicture(160, 120, 24, 90).image());
  corrupt[0] = 0x00;  // no start of image
  const struct {
    const char* name;
    std::vector<uint8_t> stream;
  } cases[] = {
      {"not a JPEG", corrupt},
      {"a size its bytes cannot hold", claiming(30000, 30000)},
      {"empty", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TemplateBuilder builder = test::SampleBuilder({});
    builder.thumbnail = c.stream;
    OpenTemplateOutcome o = OpenTemplateBytes(builder.Build().bytes, "x.w4a");
    ASSERT_TRUE(o.ok()) << o.detail;
    EXPECT_FALSE(o.opened->thumbnail);
    EXPECT_NE(o.opened->thumbnail_problem.find("thumbnail"), std::string::npos)
        << o.opened->thumbnail_problem;
    EXPECT_EQ(o.opened->frames.size(), 2u);
  }
}

TEST(BadFilesTest, LegacyLayout) {
  uint32_t frames_at = 0;
  std::vector<uint8_t> good = test::SampleLegacyFile(&frames_at);
  ASSERT_TRUE(OpenTemplateBytes(good, "x.v4a").ok());
  // The frame chunk comes last, so every cut damages or removes it.
  std::vector<BadFile> cases = Truncations(good);
  const uint32_t size = uint32_t(good.size());
  // The multi-group chunk: tag, length, G, counts, 12 x G, then the entries.
  uint32_t entries = uint32_t(frames_at) + 6 + 1 + 2 + 24;
  for (uint32_t offset : {size, size - 12, 0xFFFFFFFFu}) {
    cases.push_back(Patched("group offset " + std::to_string(offset), good,
                            [&](auto& b) { WriteLE32(b.data() + entries + 2, offset); }));
  }
  cases.push_back(
      Patched("frame count 255 in group 1", good, [&](auto& b) { b[frames_at + 7] = 255; }));
  cases.push_back(Patched("group count 0", good, [&](auto& b) { b[frames_at + 6] = 0; }));
  cases.push_back(Patched("first chunk runs past the end", good,
                          [](auto& b) { WriteBE32(b.data() + 2, 0x7FFFFFFF); }));
  cases.push_back(Patched("template chunk shorter than its stream", good,
                          [](auto& b) { WriteBE32(b.data() + 2, 30); }));
  for (const BadFile& bad : cases) ExpectRefused(bad, "x.v4a");

  // A huge single-group count with few bytes behind it.
  test::LegacyBuilder huge;
  huge.Chunk(0xAAE3, test::JpegOf(test::FlatPicture(8, 8, 24, 1).image()));
  huge.Chunk(0xAAE4, test::JpegOf(test::FlatPicture(8, 8, 8, 1).image()));
  test::Bytes data;
  data.LE16(65535);
  data.LE16(1);
  huge.Chunk(0xAAEE, data.data);
  ExpectRefused({"65535 single-group frames", huge.out.data}, "x.v4a");
}

}  // namespace
}  // namespace lumo
