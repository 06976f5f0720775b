#pragma once
// Bounds-checked reading of template file bytes, shared by the current and the legacy reader.
// Every read states what it wanted, so a failure can say where the file went wrong.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "imaging/picture_codec.h"
#include "imaging/raster_image.h"
#include "platform/result.h"

namespace lumo::fileread {

std::string Hex16(uint16_t value);

class ByteCursor {
 public:
  explicit ByteCursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  uint64_t position() const { return position_; }
  uint64_t size() const { return bytes_.size(); }
  const std::string& error() const { return error_; }

  // Each fails, without moving, when the file is too short; `what` names the field for error().
  bool Seek(uint64_t position, const char* what);
  bool Skip(uint64_t count, const char* what);
  bool Byte(uint8_t* value, const char* what);
  bool BE16(uint16_t* value, const char* what);
  bool BE32(uint32_t* value, const char* what);
  bool LE16(uint16_t* value, const char* what);
  bool LE32(uint32_t* value, const char* what);
  // Succeeds when `count` bytes are left from the position on.
  bool Has(uint64_t count, const char* what);
  // Reads a table entry (tag high byte first, value little-endian) whose tag must be `tag`.
  bool Entry(uint16_t tag, uint32_t* value);

  // Makes the cursor's error text, for checks done by the caller.
  bool Fail(std::string text);

 private:
  const uint8_t* Take(uint64_t count, const char* what);
  template <class T>
  bool Get(T* value, uint64_t count, T (*decode)(const uint8_t*), const char* what);
  std::span<const uint8_t> bytes_;
  uint64_t position_ = 0;
  std::string error_;
};

// A baseline stream expands at most a few hundred pixels per byte even when it is one flat
// colour; a header that promises far more than its bytes can hold is not decoded.
inline constexpr uint64_t kMaxPixelsPerStreamByte = 1024;

// Opens the JPEG stream that starts the span, refusing depths other than 8 and 24 and sizes its
// bytes cannot hold.
Result<std::unique_ptr<PictureDecoder>> OpenStream(std::span<const uint8_t> stream);

// Decodes the JPEG stream that starts the span (the decoder finds its end) into a new plain
// picture of the stream's own depth, 8 or 24 bits; StatusCode::kOutOfMemory when only the
// allocation fails.
Status DecodeStream(std::span<const uint8_t> stream, PlainPicture* out);

// Decodes an 8-bit stream into a picture of `width` columns and the stream's height: each row the
// decoded row's middle when the stream is wider, else the decoded row centred on `pad`. A wider
// stream is decoded through `scratch`, which is kept for the next call.
Status DecodeFittedToWidth(std::span<const uint8_t> stream, int32_t width, uint8_t pad,
                           PlainPicture* scratch, PlainPicture* out);

// Every level up to `top` becomes `low`, every other level `high` (8-bit pictures).
void TwoLevels(const RasterImage& picture, uint8_t top, uint8_t low, uint8_t high);

// The picture without its first `rows` rows.
Result<PlainPicture> DropTopRows(const RasterImage& source, int32_t rows);

}  // namespace lumo::fileread
