/*
 * Turns a page record into the bytes of a layout file and back, entirely in memory. EncodePage
 * checks the record's sizes, pointers and limits before it writes a byte, then puts out header,
 * page fields, groups and pictures in one fixed order and closes with the length and the CRC.
 * DecodePage zero-fills the record and lets DecodeInto read the same order back, trying the length
 * and CRC before it uses the page fields. Each block allocated on the way is hooked into the page
 * or held by a unique_ptr, so a failure at any point can be undone by FreePage.
 */
#include "pagelayout/engine/vpg_file.h"

#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/byte_order.h"

namespace lumo::vpg {
namespace {

// The sample count does three jobs: it picks the PNG format, is stored in the picture header, and
// tells ReadPicture whether it is reading template or mask. The two values must therefore stay
// different and match what existing files hold.
constexpr uint8_t kTemplateChannels = 3;
constexpr uint8_t kMaskChannels = 1;

std::string Number(uint64_t value) {
  return std::to_string(value);
}

// Both sides within 1 to kMaxSide, told first x second.
Status CheckSides(const std::string& what, int32_t first, int32_t second) {
  // The bounds keep later products small: 16384 x 16384 pixels of 3 bytes is 805306368, which
  // still fits in 32 bits. Zero and negative sides fail here, so code after this check may divide
  // or cast to unsigned freely.
  if (first >= 1 && second >= 1 && first <= kMaxSide && second <= kMaxSide) return Status::Ok();
  return Status::Fail(what + " size " + std::to_string(first) + " x " + std::to_string(second) +
                      " is outside 1-" + std::to_string(kMaxSide));
}

// --- writing ---------------------------------------------------------------------------------

struct Output {
  std::vector<uint8_t> bytes;
  void U8(uint8_t v) { bytes.push_back(v); }
  void LE16(uint16_t v) {
    // The position is kept as an index because resize may move the block; a pointer taken before
    // it would dangle.
    const std::size_t at = bytes.size();
    bytes.resize(at + 2);
    WriteLE16(bytes.data() + at, v);
  }
  void LE32(uint32_t v) {
    const std::size_t at = bytes.size();
    bytes.resize(at + 4);
    WriteLE32(bytes.data() + at, v);
  }
  void Append(std::span<const uint8_t> data) {
    bytes.insert(bytes.end(), data.begin(), data.end());
  }
};

// Which pixel depths a picture may have: the template 24 bits only, the mask 24 or 8.
enum class Depths { kColour, kColourOrGrey };

// Makes sure AppendPicture can read every row without further checks, so it must run before it. A
// null record is reported as a picture whose present flag is set without one behind it.
Status CheckPicture(const PictureRecord* picture, const char* what, Depths depths) {
  const bool mask = depths == Depths::kColourOrGrey;
  const std::string name = what;
  if (picture == nullptr) return Status::Fail(name + " is announced but missing");
  if (Status s = CheckSides(name, picture->width, picture->height); !s) return s;
  const bool bits_ok = picture->bits == 24 || (mask && picture->bits == 8);
  if (!bits_ok)
    return Status::Fail(name + " has " + std::to_string(picture->bits) + " bits a pixel");
  // The bytes of real pixels in a row, without padding: 5 pixels of 24 bits need 15, so a stride
  // of 16 passes and 14 fails. As the row is at least 1 byte, a zero or negative stride fails too.
  const int64_t row = int64_t(picture->width) * (picture->bits / 8);
  if (picture->stride < row) return Status::Fail(name + " rows are shorter than its width");
  if (picture->pixels == nullptr) return Status::Fail(name + " has no pixels");
  return Status::Ok();
}

// A PNG of the picture: RGB samples in the record's byte order for the template, one grey
// sample (each pixel's first byte) for the mask.
Status AppendPicture(Output& out, const PictureRecord& picture, uint8_t channels) {
  const int32_t w = picture.width, h = picture.height;
  const int bytes_per_pixel = picture.bits / 8;
  std::vector<uint8_t> grey;
  const uint8_t* rows = picture.pixels;
  png_int_32 row_stride = picture.stride;
  // Only a 24-bit mask needs a packed copy: a pixel of 90, 12, 7 becomes the single sample 90, and
  // the copy has no row padding. An 8-bit mask and the template go to libpng straight from the
  // caller's block with their own stride.
  if (channels == kMaskChannels && bytes_per_pixel != 1) {
    grey.resize(std::size_t(w) * std::size_t(h));
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* source = picture.pixels + std::ptrdiff_t(y) * picture.stride;
      uint8_t* target = grey.data() + std::ptrdiff_t(y) * w;
      for (int32_t x = 0; x < w; ++x) target[x] = source[std::ptrdiff_t(x) * bytes_per_pixel];
    }
    rows = grey.data();
    row_stride = w;
  }
  png_image image;
  // libpng requires the control structure to be zeroed and its version set before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(w);
  image.height = png_uint_32(h);
  image.format = channels == kTemplateChannels ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  image.flags = PNG_IMAGE_FLAG_FAST;
  // An upper bound for the finished PNG, so one write into memory is enough. The call gets the
  // room in `size` and leaves the bytes really used there; only those are stored and appended.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  std::vector<uint8_t> png(size);
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, rows, row_stride, nullptr))
    return Status::Fail(std::string("the picture cannot be compressed: ") + image.message);
  out.LE32(uint32_t(w));
  out.LE32(uint32_t(h));
  out.U8(24);  // what a reader hands back: the mask too comes back as 24-bit grey
  out.U8(channels);
  out.LE16(0);
  out.LE32(uint32_t(size));
  out.Append({png.data(), std::size_t(size)});
  return Status::Ok();
}

// --- reading ---------------------------------------------------------------------------------

struct Input {
  std::span<const uint8_t> bytes;
  std::size_t at = 0;

  // Holds only while `at` does not pass the end, otherwise the subtraction wraps round to a huge
  // number. Need compares against this remainder instead of adding to `at`, so a very large `n`
  // cannot overflow.
  std::size_t left() const { return bytes.size() - at; }
  // Fails without moving when fewer than `n` bytes are left.
  Status Need(std::size_t n, const char* what) const {
    if (n <= left()) return Status::Ok();
    return Status::Fail(std::string(what) + " at byte " + Number(at) + " needs " + Number(n) +
                        " bytes, " + Number(left()) + " are left");
  }
  // Moves on without a check of its own: a Need covering these bytes must have succeeded first.
  // One Need may cover several calls, as for the positions of a group.
  const uint8_t* Take(std::size_t n) {
    const uint8_t* p = bytes.data() + at;
    at += n;
    return p;
  }
};

// The engine's blocks are plain C allocations, freed by FreePage alone.
void* Zeroed(std::size_t size) {
  // The zero fill matters: pointers not yet set are null, which is what lets FreePage walk a page
  // that was only half built. The result is null when memory runs out.
  return std::calloc(1, size);
}

struct FreeBlock {
  void operator()(void* block) const { std::free(block); }
};

struct PngImageFree {
  void operator()(png_image* image) const { png_image_free(image); }
};

Status ReadGroups(Input& in, PageContent* content) {
  // Points at the place where the next group belongs, first the content's head and then each
  // group's `next`. This keeps the file's order without a special case for the first group.
  FrameGroup** link = &content->first_group;
  uint64_t frames = 0;
  for (uint32_t g = 0; g < content->group_count; ++g) {
    if (Status s = in.Need(kGroupBytes, "a group"); !s) return s;
    const uint8_t* p = in.Take(kGroupBytes);
    const uint32_t count = ReadLE32(p);
    // The sum is 64 bits wide so that large counts cannot wrap below the limit. Groups of 40000
    // and 30000 frames pass singly, but the second brings the sum to 70000 and fails.
    frames += count;
    if (frames > kMaxFrames)
      return Status::Fail("the groups hold more than " + Number(kMaxFrames) + " frames");
    // Tried before anything is allocated for the group, so a count that the file cannot back costs
    // no memory. At the frame limit this is 65536 * 8 = 524288 bytes.
    if (Status s = in.Need(std::size_t(count) * 8, "a group's positions"); !s) return s;
    auto* group = static_cast<FrameGroup*>(Zeroed(sizeof(FrameGroup)));
    if (group == nullptr) return OutOfMemory("the groups");
    *link = group;  // linked at once, so FreePage finds it on any later failure
    link = &group->next;
    group->size = sizeof(FrameGroup);
    group->frame_count = count;
    group->frame_width = ReadLE32s(p + 4);
    group->frame_height = ReadLE32s(p + 8);
    // An empty group stays in the chain with null positions; it still counts towards group_count.
    if (count == 0) continue;
    group->positions = static_cast<FramePosition*>(Zeroed(sizeof(FramePosition) * count));
    if (group->positions == nullptr) return OutOfMemory("the frame positions");
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* q = in.Take(8);
      group->positions[i] = {ReadLE32s(q), ReadLE32s(q + 4)};
    }
  }
  return Status::Ok();
}

// A picture block: the header, then its PNG, decoded into a new 24-bit record (the mask as grey
// with the three bytes equal).
Status ReadPicture(Input& in, uint8_t channels, PictureRecord** slot) {
  const char* what = channels == kTemplateChannels ? "the template" : "the mask";
  if (Status s = in.Need(kPictureHeaderBytes, what); !s) return s;
  const uint8_t* p = in.Take(kPictureHeaderBytes);
  const int32_t w = ReadLE32s(p), h = ReadLE32s(p + 4);
  const uint8_t bits = p[8], stored = p[9];
  const uint32_t length = ReadLE32(p + 12);
  const std::string name = what;
  if (Status s = CheckSides(name, w, h); !s) return s;
  if (bits != 24 || stored != channels)
    return Status::Fail(name + " is stored with " + std::to_string(bits) + " bits and " +
                        std::to_string(stored) + " samples a pixel");
  // Rows are rounded up to a multiple of 4 bytes: a width of 5 gives 15 + 3 = 18, cut down to 16.
  const int32_t stride = int32_t((int64_t(w) * 3 + 3) & ~int64_t(3));
  const uint64_t block = uint64_t(stride) * uint64_t(h);
  // The side limits alone do not ensure this: at the full width of 16384 a row takes 49152 bytes,
  // so 5461 rows fit into the 268435456 allowed and 5462 do not.
  if (block > kMaxPictureBytes) return Status::Fail(name + " is larger than the engine takes");
  if (Status s = in.Need(length, what); !s) return s;
  const uint8_t* stream = in.Take(length);

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // The reader's state goes on every way out; finishing the read has freed it already, and
  // freeing it twice is harmless.
  const std::unique_ptr<png_image, PngImageFree> reading(&image);
  if (!png_image_begin_read_from_memory(&image, stream, length))
    return Status::Fail(name + "'s PNG stream is unreadable: " + image.message);
  // The buffers below are sized from the picture header, while libpng writes as many rows and
  // pixels as the stream says. The two must agree before decoding, or it would write past the end.
  if (image.width != png_uint_32(w) || image.height != png_uint_32(h))
    return Status::Fail(name + "'s PNG stream is of another size than its header says");
  // Set after the header was read, this asks libpng to convert the samples to the wanted form, so
  // the output size depends on the format and sides alone.
  image.format = channels == kTemplateChannels ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  const int32_t png_stride = channels == kTemplateChannels ? stride : w;
  // The mask's grey samples arrive one a pixel and are spread to three afterwards.
  std::unique_ptr<uint8_t, FreeBlock> grey(
      channels == kMaskChannels ? static_cast<uint8_t*>(Zeroed(std::size_t(w) * std::size_t(h)))
                                : nullptr);
  std::unique_ptr<PictureRecord, FreeBlock> made(
      static_cast<PictureRecord*>(Zeroed(sizeof(PictureRecord))));
  std::unique_ptr<uint8_t, FreeBlock> made_pixels(
      static_cast<uint8_t*>(Zeroed(std::size_t(block))));
  // All three allocations are tested together while the unique_ptrs still own them, so whichever
  // succeeded is freed on this return.
  if (!made || !made_pixels || (channels == kMaskChannels && !grey))
    return OutOfMemory("the pictures");
  // From here the page owns both, so FreePage finds them on any later failure.
  PictureRecord* record = made.release();
  uint8_t* pixels = made_pixels.release();
  *slot = record;
  record->type = 0;
  record->width = w;
  record->height = h;
  record->stride = stride;
  record->planes = 1;
  record->bits = 24;
  record->pixels = pixels;
  uint8_t* target = channels == kTemplateChannels ? pixels : grey.get();
  if (!png_image_finish_read(&image, nullptr, target, png_stride, nullptr))
    return Status::Fail(name + "'s PNG stream is damaged: " + image.message);
  if (channels == kMaskChannels) {
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* source = grey.get() + std::ptrdiff_t(y) * w;
      uint8_t* row = pixels + std::ptrdiff_t(y) * stride;
      // A grey sample of 90 becomes the bytes 90, 90, 90. The padding at the end of each row keeps
      // the zeros it was allocated with.
      for (int32_t x = 0; x < w; ++x) std::memset(row + std::ptrdiff_t(x) * 3, source[x], 3);
    }
  }
  return Status::Ok();
}

Status DecodeInto(std::span<const uint8_t> bytes, PageModeData* page) {
  Input in{bytes};
  // The smallest possible file is 16 + 60 + 4 = 80 bytes, a page without groups or pictures. This
  // check also keeps the subtraction of the CRC's size further down from wrapping.
  if (Status s = in.Need(kHeaderBytes + kPageBytes + kCrcBytes, "a layout file"); !s) return s;
  const uint8_t* header = in.Take(kHeaderBytes);
  if (std::memcmp(header, kMagic, sizeof kMagic) != 0)
    return Status::Fail("not a layout file (no LVPG at its start)");
  const uint16_t version = ReadLE16(header + 4);
  if (version != kVersion)
    return Status::Fail("layout file version " + Number(version) + " is not " + Number(kVersion));
  const uint32_t length = ReadLE32(header + 8);
  if (length != bytes.size())
    return Status::Fail("the file says it has " + Number(length) + " bytes, it has " +
                        Number(bytes.size()));
  const std::size_t body = bytes.size() - kCrcBytes;
  const uint32_t stored_crc = ReadLE32(bytes.data() + body);
  if (Crc32(bytes.first(body)) != stored_crc)
    return Status::Fail("the file's CRC-32 does not match its bytes");
  // The CRC is cut off the input, so no group or picture can read into it and the final test for
  // leftover bytes comes out at zero. The read position stays behind the header.
  in.bytes = bytes.first(body);

  const uint8_t* p = in.Take(kPageBytes);
  const uint8_t orientation = p[0];
  const int32_t height = ReadLE32s(p + 4), width = ReadLE32s(p + 8);
  if (Status s = CheckSides("page", height, width); !s) return s;
  const uint32_t frames = ReadLE32(p + 52), groups = ReadLE32(p + 56);
  if (groups > kMaxGroups) return Status::Fail(Number(groups) + " groups are too many");
  if (frames > kMaxFrames) return Status::Fail(Number(frames) + " frames are too many");
  // A cheap lower bound, 12 bytes a group, refused before the page gets any block. ReadGroups
  // checks again because each group's positions lie between the group headers.
  if (Status s = in.Need(std::size_t(groups) * kGroupBytes, "the groups"); !s) return s;

  SetPageConstants(page);
  page->orientation = orientation;
  page->paper_code = p[1];
  page->page_height = height;
  page->page_width = width;
  // The name field is 40 bytes, of which 39 are taken; the last is set to zero, so a name stored
  // without a terminator still ends inside the record.
  std::memcpy(page->name, p + 12, kPageNameCapacity - 1);
  page->name[kPageNameCapacity - 1] = '\0';

  auto* content = static_cast<PageContent*>(Zeroed(sizeof(PageContent)));
  if (content == nullptr) return OutOfMemory("the page content");
  // Hooked into the page before it is filled, so DecodePage can free it whatever fails from here
  // on.
  page->content = content;
  content->size = sizeof(PageContent);
  content->frame_count = frames;
  content->group_count = groups;
  content->template_present = p[2] != 0;
  content->mask_present = p[3] != 0;
  if (Status s = ReadGroups(in, content); !s) return s;
  if (content->template_present) {
    if (Status s = ReadPicture(in, kTemplateChannels, &content->template_picture); !s) return s;
  }
  if (content->mask_present) {
    if (Status s = ReadPicture(in, kMaskChannels, &content->mask); !s) return s;
  }
  if (in.left() != 0) return Status::Fail(Number(in.left()) + " bytes follow the last picture");
  return Status::Ok();
}

void FreePicture(PictureRecord* picture) {
  if (picture == nullptr) return;
  std::free(picture->pixels);
  std::free(picture);
}

}  // namespace

uint32_t Crc32(std::span<const uint8_t> bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes lengths as uInt; a file is fed in pieces that fit.
  const uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    // At most 1 GiB a step: 2.5 GiB would go in as 1, 1 and 0.5. Empty input skips the loop and
    // gives zlib's starting value, 0.
    const uInt piece = uInt(std::min<std::size_t>(left, 1u << 30));
    crc = crc32(crc, p, piece);
    p += piece;
    left -= piece;
  }
  return uint32_t(crc);
}

// Only reads the page; the caller keeps its blocks. The size fields are compared first, since a
// record built to another layout would make every later field meaningless.
Result<std::vector<uint8_t>> EncodePage(const PageModeData& page) {
  if (page.size != sizeof(PageModeData))
    return Result<std::vector<uint8_t>>::Fail("the page record has size " + Number(page.size) +
                                              ", not " + Number(sizeof(PageModeData)));
  const PageContent* content = page.content;
  if (content == nullptr || content->size != sizeof(PageContent))
    return Result<std::vector<uint8_t>>::Fail("the page has no content record of its size");
  if (page.page_height < 1 || page.page_width < 1 || page.page_height > kMaxSide ||
      page.page_width > kMaxSide)
    return Result<std::vector<uint8_t>>::Fail("the page size is outside 1-" +
                                              std::to_string(kMaxSide));
  if (content->group_count > kMaxGroups || content->frame_count > kMaxFrames)
    return Result<std::vector<uint8_t>>::Fail("the page has too many groups or frames");
  if (content->template_present) {
    if (Status s = CheckPicture(content->template_picture, "the template", Depths::kColour); !s)
      return s.failure();
  }
  if (content->mask_present) {
    if (Status s = CheckPicture(content->mask, "the mask", Depths::kColourOrGrey); !s)
      return s.failure();
  }

  Output out;
  // A byte at a time: GCC 12 at -O3 warns falsely (-Wstringop-overflow) on inserting the array.
  for (const uint8_t byte : kMagic) out.U8(byte);
  out.LE16(kVersion);
  out.LE16(0);
  out.LE32(0);  // the length, once known
  out.LE32(0);
  out.U8(page.orientation);
  out.U8(page.paper_code);
  out.U8(content->template_present ? 1 : 0);
  out.U8(content->mask_present ? 1 : 0);
  out.LE32(uint32_t(page.page_height));
  out.LE32(uint32_t(page.page_width));
  char name[kPageNameCapacity] = {};
  std::memcpy(name, page.name, kPageNameCapacity - 1);  // a missing terminator cuts at 39
  out.Append({reinterpret_cast<const uint8_t*>(name), sizeof name});
  out.LE32(content->frame_count);
  out.LE32(content->group_count);

  const FrameGroup* group = content->first_group;
  uint64_t frames = 0;
  for (uint32_t g = 0; g < content->group_count; ++g, group = group->next) {
    // Tested before the loop steps to `next`, so a chain shorter than group_count ends in a
    // failure and not in a null access. Groups beyond the count are ignored.
    if (group == nullptr || group->size != sizeof(FrameGroup))
      return Result<std::vector<uint8_t>>::Fail("group " + Number(g + 1) + " of " +
                                                Number(content->group_count) + " is missing");
    frames += group->frame_count;
    if (frames > kMaxFrames || (group->frame_count > 0 && group->positions == nullptr))
      return Result<std::vector<uint8_t>>::Fail("group " + Number(g + 1) +
                                                " has no positions for its frames");
    out.LE32(group->frame_count);
    out.LE32(uint32_t(group->frame_width));
    out.LE32(uint32_t(group->frame_height));
    for (uint32_t i = 0; i < group->frame_count; ++i) {
      out.LE32(uint32_t(group->positions[i].x));
      out.LE32(uint32_t(group->positions[i].y));
    }
  }
  if (content->template_present) {
    if (Status s = AppendPicture(out, *content->template_picture, kTemplateChannels); !s)
      return s.failure();
  }
  if (content->mask_present) {
    if (Status s = AppendPicture(out, *content->mask, kMaskChannels); !s) return s.failure();
  }
  // Also keeps the length within the 32-bit field it is written to.
  if (out.bytes.size() + kCrcBytes > kMaxFileBytes)
    return Result<std::vector<uint8_t>>::Fail("the layout file would be too large");
  // The length sits at byte 8, after the magic (4), version (2) and a zero field (2), and includes
  // the CRC still to come. It has to be filled in before the next line, because the CRC covers it.
  WriteLE32(out.bytes.data() + 8, uint32_t(out.bytes.size() + kCrcBytes));
  out.LE32(Crc32(out.bytes));
  return std::move(out.bytes);
}

// Old pointers in the record are overwritten, not freed, so a page decoded earlier must go through
// FreePage first. Zeroing before decoding also makes FreePage right for a failure before the
// content exists.
Status DecodePage(std::span<const uint8_t> bytes, PageModeData* page) {
  if (page == nullptr) return Status::Fail("no record to fill");
  std::memset(page, 0, sizeof *page);
  Status status = DecodeInto(bytes, page);
  if (!status) FreePage(page);
  return status;
}

// Copes with a page at any stage of decoding, as unset pointers are null. It is meant for
// DecodePage's blocks only: pages built from vectors or other memory must not be passed. The
// record ends up zeroed, so a second call does nothing.
void FreePage(PageModeData* page) {
  if (page == nullptr) return;
  if (PageContent* content = page->content) {
    for (FrameGroup* group = content->first_group; group != nullptr;) {
      FrameGroup* next = group->next;
      std::free(group->positions);
      std::free(group);
      group = next;
    }
    FreePicture(content->template_picture);
    FreePicture(content->mask);
    std::free(content);
  }
  std::memset(page, 0, sizeof *page);
}

}  // namespace lumo::vpg
