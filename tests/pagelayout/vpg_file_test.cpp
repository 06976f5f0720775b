/*
 * Checks the page file code by round trip and by damage. Pages built by TestPage go through
 * vpg::EncodePage, and the bytes come back through vpg::DecodePage into a record that
 * vpg::FreePage empties again. One test compares the fields, groups and pixels, the next changes a
 * good file one way at a time and expects a clean refusal, and the last two cover what the writer
 * refuses and the largest sides it accepts. The byte offsets below mirror the file layout, so a
 * layout change has to be repeated here.
 */
#include <gtest/gtest.h>

#include <functional>

#include "pagelayout/engine/vpg_file.h"
#include "platform/byte_order.h"
#include "tests/pagelayout/page_fixture.h"

namespace lumo {
namespace {

using test::GroupSpec;
using test::PixelAt;
using test::TestPage;

// An ASSERT macro cannot be used here, because it returns without a value. A failed encode is
// therefore recorded by EXPECT and an empty vector is handed on.
std::vector<uint8_t> Encode(const PageModeData& page) {
  Result<std::vector<uint8_t>> bytes = vpg::EncodePage(page);
  EXPECT_TRUE(bytes) << bytes.error();
  return bytes ? *bytes : std::vector<uint8_t>{};
}

// After a change inside the file: the length and the CRC fitted again, so the reader looks past
// them at what was changed.
void Reseal(std::vector<uint8_t>& file) {
  // The length goes in first because the CRC covers every byte before itself, the length field
  // included. The file must hold at least a header and a CRC, or these writes fall outside it.
  WriteLE32(file.data() + 8, uint32_t(file.size()));
  const std::size_t body = file.size() - vpg::kCrcBytes;
  WriteLE32(file.data() + body, vpg::Crc32({file.data(), body}));
}

// Offsets of the page block, straight after the header, and of the first group behind it. The
// damage cases add field offsets to them.
constexpr std::size_t kPage = vpg::kHeaderBytes;
constexpr std::size_t kFirstGroup = kPage + vpg::kPageBytes;

TEST(VpgFileTest, APageComesBackWithItsPixelsGroupsAndFields) {
  // An odd width pads every row; group 2 is empty, as older exports wrote some pages.
  TestPage page(9, 7, {{3, 4, {{1, 2}, {-5, 6}}}, {0, 0, {}}, {2, 2, {{0, 0}}}}, "Autumn.Set");
  page.record.paper_code = 12;
  const std::vector<uint8_t> file = Encode(page.record);

  PageModeData read{};
  Status status = vpg::DecodePage(file, &read);
  ASSERT_TRUE(status) << status.message();
  EXPECT_EQ(read.size, sizeof(PageModeData));
  EXPECT_EQ(read.page_height, 9);
  EXPECT_EQ(read.page_width, 7);
  EXPECT_EQ(read.orientation, 1);
  EXPECT_EQ(read.paper_code, 12);
  EXPECT_STREQ(read.name, "Autumn.Set");
  ASSERT_NE(read.content, nullptr);
  // The frame total is the sum over the groups: 2 + 0 + 1 = 3.
  EXPECT_EQ(read.content->frame_count, 3u);
  ASSERT_EQ(read.content->group_count, 3u);
  const FrameGroup* g = read.content->first_group;
  std::vector<std::vector<int32_t>> groups;
  // Flattens each group to its count, width, height and then x, y pairs, so one comparison covers
  // the order of the list, the empty group and the negative coordinate.
  for (; g != nullptr; g = g->next) {
    std::vector<int32_t> values{int32_t(g->frame_count), g->frame_width, g->frame_height};
    for (uint32_t i = 0; i < g->frame_count; ++i) {
      values.push_back(g->positions[i].x);
      values.push_back(g->positions[i].y);
    }
    groups.push_back(values);
  }
  EXPECT_EQ(groups, (std::vector<std::vector<int32_t>>{
                        {2, 3, 4, 1, 2, -5, 6}, {0, 0, 0}, {1, 2, 2, 0, 0}}));
  const PictureRecord* t = read.content->template_picture;
  const PictureRecord* m = read.content->mask;
  ASSERT_NE(t, nullptr);
  ASSERT_NE(m, nullptr);
  // Seven pixels of three bytes are 21 bytes, padded to a multiple of four: a stride of 24.
  EXPECT_EQ((std::vector<int32_t>{t->width, t->height, t->stride, t->bits}),
            (std::vector<int32_t>{7, 9, 24, 24}));
  // The engine's mask is 24-bit grey: three equal bytes of the program's level.
  EXPECT_EQ((std::vector<int32_t>{m->width, m->height, m->stride, m->bits}),
            (std::vector<int32_t>{7, 9, 24, 24}));
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 7; ++x) {
      for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(PixelAt(*t, x, y, c), PixelAt(page.templ, x, y, c)) << x << "," << y;
        // The source mask is read at one level per pixel, and each of the three bytes read back
        // has to equal it.
        ASSERT_EQ(PixelAt(*m, x, y, c), PixelAt(page.mask, x, y)) << x << "," << y;
      }
    }
  vpg::FreePage(&read);
  EXPECT_EQ(read.content, nullptr);
}

TEST(VpgFileTest, LyingOrBrokenFilesAreRefusedAndLeaveNothing) {
  TestPage page(6, 5, {{2, 2, {{1, 1}, {3, 3}}}});
  const std::vector<uint8_t> good = Encode(page.record);
  // The template picture follows the only group and its two positions of 8 bytes each. A page with
  // other groups or positions would move this offset.
  const std::size_t template_block = kFirstGroup + vpg::kGroupBytes + 2 * 8;
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    bool reseal;
  };
  // Cases marked true are resealed after the damage, so the refusal must come from the changed
  // field itself. Those marked false leave the length or the CRC wrong, and that is what the
  // reader has to notice.
  const Case cases[] = {
      {"empty", [](auto& f) { f.clear(); }, false},
      {"cut short", [](auto& f) { f.resize(f.size() - 9); }, false},
      {"another magic", [](auto& f) { f[0] = 'X'; }, true},
      {"a later version", [](auto& f) { WriteLE16(f.data() + 4, 2); }, true},
      {"a length that lies", [](auto& f) { WriteLE32(f.data() + 8, uint32_t(f.size() + 1)); },
       false},
      {"a byte changed under the CRC", [](auto& f) { f[kPage + 20] ^= 1; }, false},
      {"a page of no size", [](auto& f) { WriteLE32(f.data() + kPage + 4, 0); }, true},
      {"a huge page", [](auto& f) { WriteLE32(f.data() + kPage + 8, 1u << 30); }, true},
      {"more groups than bytes", [](auto& f) { WriteLE32(f.data() + kPage + 56, 1000); }, true},
      {"groups beyond any page", [](auto& f) { WriteLE32(f.data() + kPage + 56, 0xFFFFFFFFu); },
       true},
      {"more positions than bytes", [](auto& f) { WriteLE32(f.data() + kFirstGroup, 0x10000000u); },
       true},
      {"a picture of no width", [=](auto& f) { WriteLE32(f.data() + template_block, 0); }, true},
      {"a picture wider than its stream", [=](auto& f) { WriteLE32(f.data() + template_block, 6); },
       true},
      {"a huge picture",
       [=](auto& f) {
         // Each side alone is one the writer accepts for a page, but at 24 bits the two together
         // would need 49152 x 16384 = 805306368 bytes.
         WriteLE32(f.data() + template_block, 16384);
         WriteLE32(f.data() + template_block + 4, 16384);
       },
       true},
      {"a stream longer than the file",
       [=](auto& f) { WriteLE32(f.data() + template_block + 12, 0xFFFFFF00u); }, true},
      {"a damaged stream", [=](auto& f) { f[template_block + 16 + 40] ^= 0x5A; }, true},
      {"a mask stored as colour", [=](auto& f) { f[template_block + 9] = 1; }, true},
      {"bytes after the last picture",
       [](auto& f) { f.insert(f.end() - vpg::kCrcBytes, 3, uint8_t(0)); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> file = good;
    c.damage(file);
    // The size check keeps Reseal from writing into a file too short for a header and a CRC.
    if (c.reseal && file.size() >= vpg::kHeaderBytes + vpg::kCrcBytes) Reseal(file);
    PageModeData read{};
    read.page_width = 77;  // the reader starts from a clean record
    Status status = vpg::DecodePage(file, &read);
    EXPECT_FALSE(status);
    EXPECT_FALSE(status.message().empty());
    EXPECT_EQ(read.content, nullptr);
    // The 77 set above must be gone even though decoding failed, so a caller never sees old fields
    // mixed with a refusal. With no content left there is nothing to free either.
    EXPECT_EQ(read.page_width, 0);
  }
}

TEST(VpgFileTest, PagesTheEngineCannotWriteAreRefused) {
  struct Case {
    const char* what;
    std::function<void(TestPage&)> change;
    const char* says;
  };
  // Each change breaks one thing in a fresh, valid 4 x 4 page, and the last column is a piece of
  // the message that must name it. Groups are numbered from 1 there, and 156 + 8 gives the
  // reported size 164.
  const Case cases[] = {
      {"a record of another size", [](TestPage& p) { p.record.size = 156 + 8; }, "size 164"},
      {"no content", [](TestPage& p) { p.record.content = nullptr; }, "no content"},
      {"fewer groups than counted", [](TestPage& p) { p.content.group_count = 2; },
       "group 2 of 2 is missing"},
      {"frames without positions", [](TestPage& p) { p.groups[0].positions = nullptr; },
       "group 1 has no positions"},
      {"an 8-bit template", [](TestPage& p) { p.templ.bits = 8; }, "8 bits"},
      {"rows shorter than the width", [](TestPage& p) { p.templ.stride = 3; }, "shorter"},
      {"an announced mask that is missing", [](TestPage& p) { p.content.mask = nullptr; },
       "the mask is announced but missing"},
      {"a page wider than 16384", [](TestPage& p) { p.record.page_width = 16385; }, "1-16384"},
      {"a page taller than 16384", [](TestPage& p) { p.record.page_height = 16385; }, "1-16384"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestPage page(4, 4, {{1, 1, {{0, 0}}}});
    c.change(page);
    Result<std::vector<uint8_t>> bytes = vpg::EncodePage(page.record);
    ASSERT_FALSE(bytes);
    EXPECT_NE(bytes.error().find(c.says), std::string::npos) << bytes.error();
  }
}

TEST(VpgFileTest, PageSidesOfExactly16384AreWritten) {
  // One side is 16384 and the other 1, which reaches the limit in both directions while the
  // picture stays small. Together with the refused 16385 above, this fixes the limit as inclusive.
  for (const auto& [height, width] : {std::pair{1, 16384}, std::pair{16384, 1}}) {
    SCOPED_TRACE(std::to_string(height) + " x " + std::to_string(width));
    TestPage page(height, width, {{1, 1, {{0, 0}}}});
    PageModeData read{};
    Status status = vpg::DecodePage(Encode(page.record), &read);
    ASSERT_TRUE(status) << status.message();
    EXPECT_EQ(read.page_width, width);
    vpg::FreePage(&read);
  }
}

}  // namespace
}  // namespace lumo
