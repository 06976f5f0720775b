// Our own BMP reader and writer. Every header field is checked against the file before it is
// used, all size arithmetic is 64-bit, and compressed data is walked once at open time so that a
// broken file fails before any pixel is delivered.

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "imaging/codec_formats.h"
#include "platform/byte_order.h"

namespace lumo::codec {
namespace {

constexpr uint64_t kFileHeaderSize = 14;
// The core header has 16-bit width and height at other offsets and 3-byte palette entries, so
// ReadLayout and ReadPalette branch on this size.
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
// An 8-bit index reaches 256 entries, so a larger declared palette is refused.
constexpr uint32_t kPaletteLimit = 256;

// Values as stored in the header. BmpLayout keeps the raw uint32_t, so an unknown value can be
// held until ReadLayout refuses it.
enum Compression : uint32_t {
  kRgb = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitfields = 3,
  kAlphaBitfields = 6,
};

// The size decides which fields exist and where the palette starts. From 52 bytes the three colour
// masks lie inside the header, and from 56 the alpha mask does too.
bool KnownHeaderSize(uint32_t size) {
  switch (size) {
    case kCoreHeaderSize:
    case kInfoHeaderSize:
    case 52:
    case 56:
    case 108:
    case 124:
      return true;
    default:
      return false;
  }
}

// One channel of a bit-field pixel.
struct Channel {
  // A zero mask means the channel is absent; width then stays 0 and Level returns 0.
  uint32_t mask = 0;
  int shift = 0;
  int width = 0;

  // False when the mask is not one run of bits or reaches past the pixel.
  bool Set(uint32_t m, int pixel_bits) {
    *this = Channel();
    // An absent channel is valid here; ReadMasks itself refuses empty colour masks that come from
    // the file.
    if (m == 0) return true;
    if (pixel_bits < 32 && (uint64_t(m) >> pixel_bits) != 0) return false;
    uint32_t run = m >> std::countr_zero(m);
    // Shifted down, a single run is all ones from bit 0, so it shares no bit with itself plus one:
    // 0x1F & 0x20 is 0, while 0x1B & 0x1C is 0x18 and fails.
    if ((uint64_t(run) & (uint64_t(run) + 1)) != 0) return false;
    mask = m;
    shift = std::countr_zero(m);
    width = std::popcount(m);
    return true;
  }

  // Scaled to 0-255: wide channels keep their top 8 bits, narrow ones are stretched.
  uint8_t Level(uint32_t value) const {
    // Without this, an absent channel would make max 0 and divide by zero below.
    if (width == 0) return 0;
    uint64_t c = (uint64_t(value) & mask) >> shift;
    // A 10-bit channel shifts right by 2, so 1023 becomes 255.
    if (width >= 8) return uint8_t(c >> (width - 8));
    uint64_t max = (uint64_t(1) << width) - 1;
    // Adding half of max rounds to the nearest level: 16 in a 5-bit channel gives (16 * 255 + 15)
    // / 31 = 132, and 31 gives 255.
    return uint8_t((c * 255 + max / 2) / max);
  }
};

// Filled and checked by ReadLayout; BmpDecoder then reads pixels without testing the offsets
// again. The sign of the stored height is moved into top_down.
struct BmpLayout {
  int32_t width = 0;
  int32_t height = 0;
  bool top_down = false;
  int bits = 0;
  uint32_t compression = kRgb;
  uint64_t pixel_offset = 0;
  // Distance between stored rows, padding included. Run-length data has no fixed rows and does not
  // use it.
  uint64_t row_bytes = 0;
  Channel red, green, blue, alpha;
  bool has_alpha = false;
  Palette palette;
};

// Walks RLE8 or RLE4 data, handing every pixel to `put(x, file_row, index)`; file rows count
// from the first row stored. Runs and deltas that leave the picture fail rather than clip.
template <class Put>
Status WalkRle(std::span<const uint8_t> data, const BmpLayout& layout, Put&& put) {
  const bool nibbles = layout.compression == kRle4;
  const int64_t width = layout.width;
  const int64_t height = layout.height;
  size_t i = 0;
  int64_t x = 0;
  int64_t row = 0;
  // k counts pixels within the run, not columns. RLE4 takes the high nibble first, so byte 0x12
  // with a count of 3 gives 1, 2, 1.
  auto index_at = [&](uint8_t byte, int k) -> uint8_t {
    if (!nibbles) return byte;
    return (k & 1) ? uint8_t(byte & 15) : uint8_t(byte >> 4);
  };
  for (;;) {
    // i never passes the end, so the unsigned subtraction cannot wrap. Data that stops without an
    // end mark is accepted once row has moved past the last row.
    if (data.size() - i < 2) {
      if (row >= height) return Status::Ok();
      return Status::Fail("BMP run-length data ends inside the picture");
    }
    const int count = data[i];
    const int value = data[i + 1];
    i += 2;
    if (count > 0) {
      // Checked before the first put, so the callback needs no bounds test of its own. A run does
      // not continue on the next row.
      if (row >= height || x + count > width)
        return Status::Fail("BMP run-length run leaves the picture");
      for (int k = 0; k < count; ++k) put(x + k, row, index_at(uint8_t(value), k));
      x += count;
      continue;
    }
    switch (value) {
      // row may reach or pass height here without failing; the run checks refuse any pixel stored
      // after that.
      case 0:  // end of line
        x = 0;
        ++row;
        break;
      // Accepted even when rows are missing, because ReadRle has already filled the picture with
      // index 0.
      case 1:  // end of picture
        return Status::Ok();
      // Both bytes are unsigned, so a delta only moves forward. Landing exactly on width or height
      // is allowed, since no pixel is stored yet.
      case 2: {  // delta
        if (data.size() - i < 2) return Status::Fail("BMP run-length data truncated");
        x += data[i];
        row += data[i + 1];
        i += 2;
        if (x > width || row > height)
          return Status::Fail("BMP run-length delta leaves the picture");
        break;
      }
      default: {  // absolute run of `value` pixels, padded to a 16-bit boundary
        // value is 3 to 255 here. Five RLE4 pixels need (5 + 1) / 2 = 3 bytes and take up 4 with
        // padding; the whole padded length must be present.
        const size_t bytes = nibbles ? size_t(value + 1) / 2 : size_t(value);
        const size_t padded = (bytes + 1) & ~size_t(1);
        if (data.size() - i < padded) return Status::Fail("BMP run-length data truncated");
        if (row >= height || x + value > width)
          return Status::Fail("BMP run-length run leaves the picture");
        for (int k = 0; k < value; ++k)
          put(x + k, row, index_at(data[i + size_t(nibbles ? k / 2 : k)], k));
        x += value;
        i += padded;
        break;
      }
    }
  }
}

// Takes the masks from the file or falls back to fixed ones, then lets each channel validate its
// own. table_start moves on only when masks follow a plain info header.
Status ReadMasks(std::span<const uint8_t> bytes, uint32_t header_size, BmpLayout& layout,
                 uint64_t& table_start) {
  const uint8_t* h = bytes.data() + kFileHeaderSize;
  uint32_t masks[4] = {};
  if (layout.compression == kBitfields || layout.compression == kAlphaBitfields) {
    if (header_size == kInfoHeaderSize) {
      // The masks follow a plain info header.
      int count = layout.compression == kAlphaBitfields ? 4 : 3;
      if (table_start + 4u * count > bytes.size()) return Status::Fail("BMP masks truncated");
      for (int m = 0; m < count; ++m) masks[m] = ReadLE32(bytes.data() + table_start + 4 * m);
      table_start += 4u * count;
    } else {
      for (int m = 0; m < 3; ++m) masks[m] = ReadLE32(h + 40 + 4 * m);
      // A 52-byte header ends after the colour masks. Its alpha mask stays 0, which leaves the
      // channel absent.
      if (header_size >= 56) masks[3] = ReadLE32(h + 52);
    }
    if (masks[0] == 0 || masks[1] == 0 || masks[2] == 0)
      return Status::Fail("BMP colour mask is empty");
  } else if (layout.bits == 16) {
    // Without stored masks, a 16-bit pixel has five bits a channel and its top bit is ignored.
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  } else {
    masks[0] = 0x00FF0000;
    masks[1] = 0x0000FF00;
    masks[2] = 0x000000FF;
    // Provisional: whether the fourth byte really is alpha is settled at the end of ReadLayout,
    // once the pixel data is known to fit the file.
    masks[3] = 0xFF000000;
  }
  if (!layout.red.Set(masks[0], layout.bits) || !layout.green.Set(masks[1], layout.bits) ||
      !layout.blue.Set(masks[2], layout.bits) || !layout.alpha.Set(masks[3], layout.bits))
    return Status::Fail("BMP colour mask is not one run of bits");
  return Status::Ok();
}

Status ReadPalette(std::span<const uint8_t> bytes, uint64_t table_start, uint32_t colours_used,
                   bool core, BmpLayout& layout) {
  if (colours_used > kPaletteLimit)
    return Status::Fail("BMP palette of " + std::to_string(colours_used) + " colours");
  // Zero means the full table for the bit depth.
  uint32_t count = colours_used != 0 ? colours_used : kPaletteLimit;
  // Entries no index can reach are dropped: a 4-bit picture that declares 256 colours reads only
  // 16.
  count = std::min(count, uint32_t(1) << layout.bits);
  // Entries start with blue, green and red; the fourth byte of the longer form is skipped by the
  // 3-byte copy.
  const uint64_t entry = core ? 3 : 4;
  if (table_start + entry * count > bytes.size())
    return Status::Fail("BMP palette runs past the end of the file");
  for (uint32_t c = 0; c < count; ++c)
    std::memcpy(layout.palette.bgr[c], bytes.data() + table_start + entry * c, 3);
  layout.palette.count = int(count);
  return Status::Ok();
}

// A plain 32-bit file only has alpha when some fourth byte says so; most writers leave it zero.
bool AnyAlphaByte(std::span<const uint8_t> bytes, const BmpLayout& layout) {
  // Reads rows without bounds tests, so it must run after ReadLayout has compared the pixel data
  // with the file size.
  for (int64_t r = 0; r < layout.height; ++r) {
    const uint8_t* row = bytes.data() + layout.pixel_offset + uint64_t(r) * layout.row_bytes;
    for (int32_t x = 0; x < layout.width; ++x)
      if (row[4 * x + 3] != 0) return true;
  }
  return false;
}

// The order matters: the header must fit before its fields are read, the picture size is limited
// before row arithmetic, and the pixel data is measured before anything reads it.
Result<BmpLayout> ReadLayout(std::span<const uint8_t> bytes) {
  // The 4 extra bytes are the header size field, read below at offset 14.
  if (bytes.size() < kFileHeaderSize + 4) return Status::Fail("BMP header truncated");
  const uint8_t* p = bytes.data();
  if (p[0] != 'B' || p[1] != 'M') return Status::Fail("not a BMP file");
  BmpLayout layout;
  layout.pixel_offset = ReadLE32(p + 10);
  const uint32_t header_size = ReadLE32(p + 14);
  if (!KnownHeaderSize(header_size))
    return Status::Fail("BMP header of " + std::to_string(header_size) + " bytes");
  if (kFileHeaderSize + header_size > bytes.size()) return Status::Fail("BMP header truncated");
  const uint8_t* h = p + kFileHeaderSize;
  const bool core = header_size == kCoreHeaderSize;
  int64_t height = 0;
  uint32_t colours_used = 0;
  if (core) {
    // Core dimensions are unsigned, so these pictures are bottom-up, and compression keeps its
    // kRgb default.
    layout.width = ReadLE16(h + 4);
    height = ReadLE16(h + 6);
    layout.bits = ReadLE16(h + 10);
  } else {
    layout.width = ReadLE32s(h + 4);
    height = ReadLE32s(h + 8);
    layout.bits = ReadLE16(h + 14);
    layout.compression = ReadLE32(h + 16);
    colours_used = ReadLE32(h + 32);
  }
  layout.top_down = height < 0;
  // height is 64-bit, so negating the smallest 32-bit value cannot overflow.
  height = height < 0 ? -height : height;
  switch (layout.bits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return Status::Fail("BMP with " + std::to_string(layout.bits) + " bits a pixel");
  }
  // Alpha is not known yet, so a 32-bit file is measured at its larger possible output depth.
  Status size = CheckPictureSize(layout.width, height, layout.bits == 32 ? 32 : 24);
  if (!size) return size.failure();
  layout.height = int32_t(height);

  switch (layout.compression) {
    case kRgb:
    case kBitfields:
    case kAlphaBitfields:
      break;
    case kRle8:
    case kRle4:
      if (layout.bits != (layout.compression == kRle8 ? 8 : 4))
        return Status::Fail("BMP run-length coding does not match the bits a pixel");
      break;
    default:
      return Status::Fail("BMP compression " + std::to_string(layout.compression));
  }

  uint64_t table_start = kFileHeaderSize + header_size;
  if (layout.bits == 16 || layout.bits == 32) {
    Status masks = ReadMasks(bytes, header_size, layout, table_start);
    if (!masks) return masks.failure();
  } else if (layout.compression == kBitfields || layout.compression == kAlphaBitfields) {
    return Status::Fail("BMP bit fields need 16 or 32 bits a pixel");
  } else if (layout.bits <= 8) {
    Status palette = ReadPalette(bytes, table_start, colours_used, core, layout);
    if (!palette) return palette.failure();
  }

  if (layout.pixel_offset < kFileHeaderSize + header_size || layout.pixel_offset >= bytes.size())
    return Status::Fail("BMP pixel data offset outside the file");
  // Rows are padded to whole 32-bit words: 5 pixels at 24 bits are 120 bits, and (120 + 31) / 32 *
  // 4 = 16 bytes.
  layout.row_bytes = (uint64_t(layout.width) * uint64_t(layout.bits) + 31) / 32 * 4;
  if (layout.compression == kRle8 || layout.compression == kRle4) {
    // A dry run with an empty put; ReadRle later repeats the same walk with one that writes.
    Status walk =
        WalkRle(bytes.subspan(layout.pixel_offset), layout, [](int64_t, int64_t, uint8_t) {});
    if (!walk) return walk.failure();
  } else if (layout.row_bytes * uint64_t(layout.height) > bytes.size() - layout.pixel_offset) {
    return Status::Fail("BMP pixel data truncated");
  }

  // Stored masks state whether alpha exists; a plain file has to be searched for it.
  if (layout.bits == 32) {
    layout.has_alpha =
        layout.compression == kRgb ? AnyAlphaByte(bytes, layout) : layout.alpha.width > 0;
  }
  return layout;
}

// Holds a view of the file, not a copy, so the bytes must outlive the decoder and stay unchanged:
// ReadInto relies on the checks made at open time.
class BmpDecoder final : public PictureDecoder {
 public:
  BmpDecoder(std::span<const uint8_t> bytes, const BmpLayout& layout)
      : bytes_(bytes), layout_(layout) {
    info_.width = layout.width;
    info_.height = layout.height;
    info_.palette = layout.bits <= 8;
    // Describes the decoded form, not the stored one: 1- and 4-bit pictures report 8, and 16-bit
    // ones report 24.
    info_.bits = info_.palette ? 8 : (layout.has_alpha ? 32 : 24);
  }

  Status ReadInto(const RasterImage& destination) override {
    Status fits = CheckDestination(info_, destination);
    if (!fits) return fits;
    if (layout_.compression == kRle8 || layout_.compression == kRle4) return ReadRle(destination);
    const int bits = destination.bits;
    const int width = layout_.width;
    // Four bytes a pixel hold the widest unpacked form, BGRA; palette indices use one.
    std::vector<uint8_t> scratch(size_t(width) * 4);
    for (int64_t r = 0; r < layout_.height; ++r) {
      const uint8_t* src = bytes_.data() + layout_.pixel_offset + uint64_t(r) * layout_.row_bytes;
      uint8_t* dst = DestinationRow(destination, r);
      switch (layout_.bits) {
        case 1:
        case 4:
          UnpackIndices(src, scratch.data());
          ConvertRow(SourceFormat::kPalette8, scratch.data(), &layout_.palette, width, bits, dst);
          break;
        case 8:
          ConvertRow(SourceFormat::kPalette8, src, &layout_.palette, width, bits, dst);
          break;
        case 24:
          ConvertRow(SourceFormat::kBgr24, src, nullptr, width, bits, dst);
          break;
        default:
          UnpackFields(src, scratch.data());
          ConvertRow(layout_.has_alpha ? SourceFormat::kBgra32 : SourceFormat::kBgr24,
                     scratch.data(), nullptr, width, bits, dst);
          break;
      }
    }
    return Status::Ok();
  }

 private:
  // In a bottom-up file of height 10, file row 0 lands on picture row 9.
  uint8_t* DestinationRow(const RasterImage& d, int64_t file_row) const {
    return d.Row(int32_t(layout_.top_down ? file_row : layout_.height - 1 - file_row));
  }

  // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12, so src[1] is
  // shifted by 8 - 4 - 4 = 0 and gives its low nibble.
  void UnpackIndices(const uint8_t* src, uint8_t* out) const {
    const int bits = layout_.bits;
    const int mask = (1 << bits) - 1;
    for (int x = 0; x < layout_.width; ++x) {
      const int bit = x * bits;
      out[x] = uint8_t((src[bit / 8] >> (8 - bits - bit % 8)) & mask);
    }
  }

  // Writes 4 bytes a pixel with alpha and 3 without, which must match the source format ReadInto
  // picks from the same flag.
  void UnpackFields(const uint8_t* src, uint8_t* out) const {
    const bool wide = layout_.bits == 32;
    for (int x = 0; x < layout_.width; ++x) {
      uint32_t v = wide ? ReadLE32(src + 4 * x) : ReadLE16(src + 2 * x);
      *out++ = layout_.blue.Level(v);
      *out++ = layout_.green.Level(v);
      *out++ = layout_.red.Level(v);
      if (layout_.has_alpha) *out++ = layout_.alpha.Level(v);
    }
  }

  // Pixels the data never reaches keep palette index 0.
  Status ReadRle(const RasterImage& d) {
    const Palette& palette = layout_.palette;
    // Grey levels are worked out once per palette entry, so the walk only looks them up.
    uint8_t grey[256];
    for (int c = 0; c < 256; ++c)
      grey[c] = GreyOf(palette.bgr[c][0], palette.bgr[c][1], palette.bgr[c][2]);
    const bool colour = d.bits == 24;
    const std::vector<uint8_t> zeros(size_t(d.width), 0);
    // Run-length data may skip pixels, so the whole picture is first set to colour 0: one row is
    // converted and then copied to the rest.
    ConvertRow(SourceFormat::kPalette8, zeros.data(), &palette, d.width, d.bits, d.Row(0));
    for (int32_t y = 1; y < d.height; ++y)
      std::memcpy(d.Row(y), d.Row(0), size_t(d.width) * (d.bits / 8));
    return WalkRle(bytes_.subspan(layout_.pixel_offset), layout_,
                   [&](int64_t x, int64_t file_row, uint8_t index) {
                     uint8_t* row = DestinationRow(d, file_row);
                     if (colour)
                       std::memcpy(row + 3 * x, palette.bgr[index], 3);
                     else
                       row[x] = grey[index];
                   });
  }

  std::span<const uint8_t> bytes_;
  BmpLayout layout_;
};

}  // namespace

Result<std::unique_ptr<PictureDecoder>> OpenBmp(std::span<const uint8_t> bytes) {
  auto layout = ReadLayout(bytes);
  if (!layout) return layout.failure();
  return std::unique_ptr<PictureDecoder>(std::make_unique<BmpDecoder>(bytes, *layout));
}

// A bottom-up BMP with a plain info header; 8-bit pictures carry the grey palette.
Result<std::vector<uint8_t>> EncodeBmp(const RasterImage& picture) {
  if (!picture.HasPixels() || (picture.bits != 8 && picture.bits != 24))
    return Status::Fail("only 8- and 24-bit pictures can be written as BMP");
  const int32_t stride = StrideFor(picture.width, picture.bits);
  const uint32_t palette_bytes = picture.bits == 8 ? 4 * kPaletteLimit : 0;
  const uint64_t offset = kFileHeaderSize + kInfoHeaderSize + palette_bytes;
  const uint64_t image_bytes = uint64_t(stride) * uint64_t(picture.height);
  const uint64_t total = offset + image_bytes;
  // The file's size fields are 32-bit, so a larger total could not be stored.
  if (stride == 0 || total > UINT32_MAX) return Status::Fail("picture too large for a BMP file");

  // The zeroed buffer already supplies the header fields not written below, the fourth palette
  // bytes and the row padding.
  std::vector<uint8_t> out(total);
  uint8_t* p = out.data();
  p[0] = 'B';
  p[1] = 'M';
  WriteLE32(p + 2, uint32_t(total));
  WriteLE32(p + 10, uint32_t(offset));
  uint8_t* h = p + kFileHeaderSize;
  WriteLE32(h + 0, kInfoHeaderSize);
  WriteLE32(h + 4, uint32_t(picture.width));
  // A positive height marks the rows as bottom-up, which the copy loop at the end must match.
  WriteLE32(h + 8, uint32_t(picture.height));
  WriteLE16(h + 12, 1);
  WriteLE16(h + 14, picture.bits);
  WriteLE32(h + 16, kRgb);
  WriteLE32(h + 20, uint32_t(image_bytes));
  if (picture.bits == 8) {
    WriteLE32(h + 32, kPaletteLimit);
    uint8_t* entry = h + kInfoHeaderSize;
    for (uint32_t i = 0; i < kPaletteLimit; ++i, entry += 4)
      entry[0] = entry[1] = entry[2] = uint8_t(i);
  }
  // Pixel bytes only, without the stride's padding: 5 pixels at 24 bits copy 15 bytes.
  const size_t row_bytes = size_t(picture.width) * (picture.bits / 8);
  for (int32_t r = 0; r < picture.height; ++r)
    std::memcpy(p + offset + uint64_t(r) * uint64_t(stride), picture.Row(picture.height - 1 - r),
                row_bytes);
  return out;
}

}  // namespace lumo::codec
