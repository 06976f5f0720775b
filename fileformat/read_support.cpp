/*
 * Reads numbers from a byte span under bounds checks, and decodes the JPEG streams found there
 * into plain pictures. The cursor's number reads all go through Take, which either hands out the
 * bytes and moves on or records an error and stays put. Both decode functions go through
 * OpenStream, which checks depth and claimed size before memory for the pixels is allocated. They
 * fill a local picture and move it to the caller only on success, so a failure leaves the output
 * reset. TwoLevels and DropTopRows work on pictures that are already decoded.
 */
#include "fileformat/read_support.h"

#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imaging/picture_codec.h"
#include "platform/byte_order.h"

namespace lumo::fileread {

std::string Hex16(uint16_t value) {
  // "0x", four digits and the closing null take 7 of the 8 bytes.
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", unsigned(value));
  return text;
}

// Returns false so that a check can record its text and fail in one statement. The text stays
// until the next failure; a later success doesn't clear it.
bool ByteCursor::Fail(std::string text) {
  error_ = std::move(text);
  return false;
}

const uint8_t* ByteCursor::Take(uint64_t count, const char* what) {
  // `count` is compared with the size first, so that size() - count cannot wrap below zero. With
  // 10 bytes, position 8 and count 4, 8 > 6 fails.
  if (count > size() || position_ > size() - count) {
    Fail(std::string(what) + ": " + std::to_string(count) + " bytes wanted at offset " +
         std::to_string(position_) + ", but the file ends at " + std::to_string(size()));
    return nullptr;
  }
  // Points into the span given to the constructor; nothing is copied, so those bytes must outlive
  // the cursor's use.
  const uint8_t* at = bytes_.data() + position_;
  position_ += count;
  return at;
}

bool ByteCursor::Has(uint64_t count, const char* what) {
  if (count <= size() && position_ <= size() - count) return true;
  return Fail(std::string(what) + ": " + std::to_string(count) + " bytes needed from offset " +
              std::to_string(position_) + ", but the file ends at " + std::to_string(size()));
}

bool ByteCursor::Seek(uint64_t position, const char* what) {
  // The end itself is a valid position; only a read of one or more bytes from there fails.
  if (position > size())
    return Fail(std::string(what) + ": offset " + std::to_string(position) +
                " lies past the end of the file (" + std::to_string(size()) + " bytes)");
  position_ = position;
  return true;
}

bool ByteCursor::Skip(uint64_t count, const char* what) {
  return Take(count, what) != nullptr;
}

template <class T>
bool ByteCursor::Get(T* value, uint64_t count, T (*decode)(const uint8_t*), const char* what) {
  const uint8_t* p = Take(count, what);
  // On failure the caller's value is left as it was.
  if (p != nullptr) *value = decode(p);
  return p != nullptr;
}

bool ByteCursor::Byte(uint8_t* value, const char* what) {
  // The type is named here because it cannot be deduced from a lambda.
  return Get<uint8_t>(
      value, 1, [](const uint8_t* p) { return *p; }, what);
}
bool ByteCursor::BE16(uint16_t* value, const char* what) {
  return Get(value, 2, ReadBE16, what);
}
bool ByteCursor::BE32(uint32_t* value, const char* what) {
  return Get(value, 4, ReadBE32, what);
}
bool ByteCursor::LE16(uint16_t* value, const char* what) {
  return Get(value, 2, ReadLE16, what);
}
bool ByteCursor::LE32(uint32_t* value, const char* what) {
  return Get(value, 4, ReadLE32, what);
}

bool ByteCursor::Entry(uint16_t tag, uint32_t* value) {
  uint64_t at = position_;
  std::string what = "table entry " + Hex16(tag);
  uint16_t found = 0;
  // A tag cut short needs no step back, as Take didn't move.
  if (!BE16(&found, what.c_str())) return false;
  if (found != tag) {
    position_ = at;
    return Fail("tag " + Hex16(tag) + " expected at offset " + std::to_string(at) + ", found " +
                Hex16(found));
  }
  // The tag has been passed by now, so a missing value puts the cursor back before it: an entry is
  // read whole or not at all.
  if (!LE32(value, what.c_str())) {
    position_ = at;
    return false;
  }
  return true;
}

Result<std::unique_ptr<PictureDecoder>> OpenStream(std::span<const uint8_t> stream) {
  auto decoder = OpenPictureDecoder(stream, PictureType::kJpeg);
  if (!decoder) return decoder.failure();
  const PictureInfo& info = (*decoder)->info();
  if (info.bits != 8 && info.bits != 24)
    return Status::Fail("the picture has " + std::to_string(info.bits) +
                        " bits per pixel, not 8 or 24");
  // Multiplied in 64 bits so that the product of two large sides cannot overflow. A stream of 1000
  // bytes may claim up to 1,024,000 pixels: 1000 x 1000 passes, 1100 x 1000 is refused.
  uint64_t pixels = uint64_t(info.width) * uint64_t(info.height);
  if (pixels > kMaxPixelsPerStreamByte * stream.size())
    return Status::Fail("the picture claims " + std::to_string(info.width) + " x " +
                        std::to_string(info.height) + " pixels, more than its " +
                        std::to_string(stream.size()) + " bytes can hold");
  return decoder;
}

namespace {

Failure NoRoomFor(int32_t width, int32_t height) {
  return OutOfMemory("a " + std::to_string(width) + " x " + std::to_string(height) + " picture");
}

}  // namespace

Status DecodeStream(std::span<const uint8_t> stream, PlainPicture* out) {
  out->Reset();
  auto decoder = OpenStream(stream);
  if (!decoder) return decoder.status();
  const PictureInfo& info = (*decoder)->info();
  PlainPicture picture = PlainPicture::Create(info.width, info.height, info.bits);
  if (!picture) return NoRoomFor(info.width, info.height);
  if (Status read = (*decoder)->ReadInto(picture.image()); !read) return read;
  *out = std::move(picture);
  return Status::Ok();
}

Status DecodeFittedToWidth(std::span<const uint8_t> stream, int32_t width, uint8_t pad,
                           PlainPicture* scratch, PlainPicture* out) {
  out->Reset();
  auto decoder = OpenStream(stream);
  if (!decoder) return decoder.status();
  const PictureInfo& info = (*decoder)->info();
  if (info.bits != 8)
    return Status::Fail("the picture has " + std::to_string(info.bits) + " bits per pixel, not 8");
  // The fitted picture takes its width from elsewhere: hold it to the same budget as the stream.
  if (uint64_t(width) * uint64_t(info.height) > kMaxPixelsPerStreamByte * stream.size())
    return Status::Fail(std::to_string(width) + " columns of " + std::to_string(info.height) +
                        " rows are more than the picture's " + std::to_string(stream.size()) +
                        " bytes can fill");
  // The budget above has bounded this allocation: 1664 columns of 1000 rows need a stream of at
  // least 1625 bytes.
  PlainPicture fitted = PlainPicture::Create(width, info.height, 8);
  if (!fitted) return NoRoomFor(width, info.height);
  const RasterImage& f = fitted.image();
  if (info.width <= width) {
    // Straight into place: a view of the fitted rows, starting at the centring column.
    if (info.width < width) std::memset(f.pixels, pad, f.ByteSize());
    // Only the width and the first pixel change. The rest is the fitted picture's own, so the
    // decoder writes into its rows and leaves the padding on both sides alone.
    RasterImage view = f;
    view.width = info.width;
    // 1000 columns in 1664 start at column 332. An odd remainder leaves the extra column on the
    // right: 1001 columns get 331 before and 332 after.
    view.pixels = f.pixels + (width - info.width) / 2;
    if (Status read = (*decoder)->ReadInto(view); !read) return read;
  } else {
    // The scratch picture is reused only when size and depth match exactly; otherwise a new one
    // replaces it.
    const RasterImage& s = scratch->image();
    if (!*scratch || s.width != info.width || s.height != info.height || s.bits != 8)
      *scratch = PlainPicture::Create(info.width, info.height, 8);
    if (!*scratch) return NoRoomFor(info.width, info.height);
    if (Status read = (*decoder)->ReadInto(scratch->image()); !read) return read;
    // From 2000 columns to 1664 the copy starts at 168 and takes columns 168 to 1831.
    int32_t from = (info.width - width) / 2;
    for (int32_t y = 0; y < f.height; ++y)
      std::memcpy(fitted.Row(y), scratch->Row(y) + from, size_t(width));
  }
  *out = std::move(fitted);
  return Status::Ok();
}

void TwoLevels(const RasterImage& picture, uint8_t top, uint8_t low, uint8_t high) {
  // The whole block in one run, row padding included, 16 levels at a time where we can.
  uint8_t* p = picture.pixels;
  const size_t size = picture.ByteSize();
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i limit = _mm_set1_epi8(char(top));
  const __m128i lows = _mm_set1_epi8(char(low));
  const __m128i highs = _mm_set1_epi8(char(high));
  for (; i + 16 <= size; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // SSE2 has no unsigned "at most" for bytes, but min(v, limit) equals v just when v <= limit.
    // With limit 160, level 150 gives a mask of all ones, and 200 gives zero.
    __m128i at_most = _mm_cmpeq_epi8(_mm_min_epu8(v, limit), v);
    // The mask picks `low` where it is set and `high` elsewhere, without a branch.
    __m128i mapped = _mm_or_si128(_mm_and_si128(at_most, lows), _mm_andnot_si128(at_most, highs));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), mapped);
  }
#endif
  // Takes the last bytes, fewer than 16, or the whole block where SSE2 is not available.
  for (; i < size; ++i) p[i] = p[i] <= top ? low : high;
}

Result<PlainPicture> DropTopRows(const RasterImage& source, int32_t rows) {
  // At least one row must remain, so a picture of exactly `rows` rows is refused too.
  if (source.height <= rows)
    return Status::Fail("the picture has " + std::to_string(source.height) +
                        " rows, not more than the " + std::to_string(rows) +
                        " rows of the sticker margin");
  PlainPicture kept = PlainPicture::Create(source.width, source.height - rows, source.bits);
  if (!kept) return OutOfMemory("the picture without its margin");
  // Pixel bytes only, without row padding, since the two pictures need not pad their rows alike.
  // At 24 bits a pixel takes 3 bytes.
  size_t row_bytes = size_t(source.width) * (source.bits / 8);
  for (int32_t y = 0; y < kept.image().height; ++y)
    std::memcpy(kept.Row(y), source.Row(y + rows), row_bytes);
  return kept;
}

}  // namespace lumo::fileread
