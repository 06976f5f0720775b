// PNG through libpng. The decoder keeps the depth as stored (palette and grey 8, RGB 24, any alpha
// 32) and lets libpng reduce every sample to 8 bits; the rows then go through ConvertRow unless
// libpng can already produce the destination's layout.
#include <png.h>

#include <strings.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "imaging/codec_formats.h"
#include "imaging/codec_guard.h"
#include "platform/failure_injection.h"

namespace lumo::codec {
namespace {

// Ancillary chunks (profiles, texts) are never needed; this only keeps a hostile one small.
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t(8) << 20;

struct PngState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::jmp_buf jump;
  char message[256] = {};
  bool out_of_memory = false;
};

// libpng's own failed allocations say "Out of memory", zlib's "insufficient memory"; ours say
// "out of memory ...".
bool SaysOutOfMemory(const char* message) {
  return strncasecmp(message, "out of memory", 13) == 0 ||
         std::strstr(message, "insufficient memory") != nullptr;
}

// libpng's allocator is ours only so that tests can refuse its allocations and count what it
// holds.
png_voidp AllocateForPng(png_structp, png_alloc_size_t size) {
  LibraryAllocations& allocations = PngLibraryAllocations();
  if (allocations.failures.Next()) return nullptr;
  png_voidp block = std::malloc(size);
  if (block != nullptr) allocations.live.fetch_add(1, std::memory_order_relaxed);
  return block;
}

void FreeForPng(png_structp, png_voidp block) {
  if (block == nullptr) return;
  PngLibraryAllocations().live.fetch_sub(1, std::memory_order_relaxed);
  std::free(block);
}

[[noreturn]] void FailPng(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  state->out_of_memory = SaysOutOfMemory(message);
  std::longjmp(state->jump, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// libpng reports a failed creation by an empty pointer instead of its error callback.
void CreateInfo(PngState* state) {
  if (state->png == nullptr) {
    std::snprintf(state->message, sizeof state->message, "out of memory");
    state->out_of_memory = true;
    std::longjmp(state->jump, 1);
  }
  state->info = png_create_info_struct(state->png);
  if (state->info == nullptr) png_error(state->png, "out of memory");
}

Failure PngFailure(const char* what, const PngState& state, const char* memory_for) {
  if (state.out_of_memory) return OutOfMemory(memory_for);
  return Status::Fail(std::string(what) + ": " + state.message);
}

struct PngReader : PngState {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t offset = 0;
  ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

void ReadFromMemory(png_structp png, png_bytep out, size_t length) {
  auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
  if (length > reader->size - reader->offset) png_error(png, "file is truncated");
  std::memcpy(out, reader->data + reader->offset, length);
  reader->offset += length;
}

// Runs under RunGuarded: trivially destructible locals only.
void ReadHeaderGuarded(PngReader* reader) {
  reader->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, reader, FailPng, IgnoreWarning,
                                         nullptr, AllocateForPng, FreeForPng);
  CreateInfo(reader);
  png_set_read_fn(reader->png, reader, ReadFromMemory);
  // libpng refuses these in IHDR, before any row buffer exists.
  png_set_user_limits(reader->png, kMaxPictureSide, kMaxPictureSide);
  png_set_chunk_malloc_max(reader->png, kMaxChunkBytes);
  png_read_info(reader->png, reader->info);
}

struct RowPlan {
  SourceFormat format = SourceFormat::kGrey8;
  int channels = 1;
  bool direct = false;        // libpng writes the destination's own layout
  uint8_t* buffer = nullptr;  // one row, or the whole picture when interlaced and not direct
  size_t row_bytes = 0;
};

// Runs under RunGuarded: trivially destructible locals only.
void ReadRowsGuarded(PngReader* reader, const RasterImage& d, const RowPlan& plan,
                     const Palette* palette, int passes) {
  png_structp png = reader->png;
  bool whole_picture = passes > 1 && !plan.direct;
  for (int pass = 0; pass < passes; ++pass) {
    for (int32_t y = 0; y < d.height; ++y) {
      uint8_t* row = plan.direct     ? d.Row(y)
                     : whole_picture ? plan.buffer + size_t(y) * plan.row_bytes
                                     : plan.buffer;
      png_read_row(png, row, nullptr);
      if (!plan.direct && !whole_picture)
        ConvertRow(plan.format, row, palette, d.width, d.bits, d.Row(y));
    }
  }
  if (whole_picture) {
    for (int32_t y = 0; y < d.height; ++y)
      ConvertRow(plan.format, plan.buffer + size_t(y) * plan.row_bytes, palette, d.width, d.bits,
                 d.Row(y));
  }
}

class PngDecoder final : public PictureDecoder {
 public:
  explicit PngDecoder(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  // Starts over from the first byte; libpng reads forward only.
  Status ReadHeader() {
    reader_ = std::make_unique<PngReader>();
    PngReader* reader = reader_.get();
    reader->data = bytes_.data();
    reader->size = bytes_.size();
    if (!RunGuarded(reader->jump, [reader] { ReadHeaderGuarded(reader); }))
      return PngFailure("bad PNG file", *reader, "decoding the PNG file");
    png_uint_32 width = png_get_image_width(reader->png, reader->info);
    png_uint_32 height = png_get_image_height(reader->png, reader->info);
    color_type_ = png_get_color_type(reader->png, reader->info);
    bit_depth_ = png_get_bit_depth(reader->png, reader->info);
    info_.width = int32_t(width);
    info_.height = int32_t(height);
    info_.palette = color_type_ == PNG_COLOR_TYPE_PALETTE;
    switch (color_type_) {
      case PNG_COLOR_TYPE_RGB:
        info_.bits = 24;
        break;
      case PNG_COLOR_TYPE_RGB_ALPHA:
      case PNG_COLOR_TYPE_GRAY_ALPHA:
        info_.bits = 32;
        break;
      default:  // grey and palette, whatever their transparency
        info_.bits = 8;
    }
    if (info_.palette) ReadPalette();
    fresh_ = true;
    return CheckPictureSize(width, height, info_.bits);
  }

  Status ReadInto(const RasterImage& destination) override {
    if (Status fits = CheckDestination(info_, destination); !fits) return fits;
    if (!fresh_) {
      if (Status again = ReadHeader(); !again) return again;
    }
    fresh_ = false;
    RowPlan plan = PlanFor(destination.bits);
    PngReader* reader = reader_.get();
    int passes = 1;
    size_t row_bytes = 0;
    if (!RunGuarded(reader->jump, [this, reader, &plan, &passes, &row_bytes] {
          SetTransforms(plan);
          passes = png_set_interlace_handling(reader->png);
          png_read_update_info(reader->png, reader->info);
          row_bytes = png_get_rowbytes(reader->png, reader->info);
        }))
      return PngFailure("bad PNG file", *reader, "decoding the PNG file");
    if (row_bytes != size_t(destination.width) * size_t(plan.channels))
      return Status::Fail("PNG rows do not have the expected size");
    plan.row_bytes = row_bytes;
    std::unique_ptr<uint8_t[]> buffer;
    if (!plan.direct) {
      // Interlaced rows arrive in seven passes, so the conversion waits for the whole picture.
      size_t rows = passes > 1 ? size_t(destination.height) : 1;
      buffer.reset(new (std::nothrow) uint8_t[row_bytes * rows]);
      if (!buffer) return OutOfMemory("PNG rows");
      plan.buffer = buffer.get();
    }
    const RasterImage* d = &destination;
    const Palette* palette = &palette_;
    if (!RunGuarded(reader->jump, [reader, d, &plan, palette, passes] {
          ReadRowsGuarded(reader, *d, plan, palette, passes);
        }))
      return PngFailure("bad PNG data", *reader, "decoding the PNG file");
    return Status::Ok();
  }

 private:
  // Entries past the file's count stay black (Palette starts zeroed), so an index beyond the
  // palette reads black instead of whatever memory follows.
  void ReadPalette() {
    png_colorp entries = nullptr;
    int count = 0;
    palette_ = Palette();
    if (png_get_PLTE(reader_->png, reader_->info, &entries, &count) == 0) return;
    palette_.count = count < 0 ? 0 : count > 256 ? 256 : count;
    for (int i = 0; i < palette_.count; ++i) {
      palette_.bgr[i][0] = entries[i].blue;
      palette_.bgr[i][1] = entries[i].green;
      palette_.bgr[i][2] = entries[i].red;
    }
  }

  RowPlan PlanFor(int destination_bits) const {
    RowPlan plan;
    switch (color_type_) {
      case PNG_COLOR_TYPE_PALETTE:
        plan.format = SourceFormat::kPalette8;
        break;
      case PNG_COLOR_TYPE_GRAY:
        plan.format = SourceFormat::kGrey8;
        plan.direct = destination_bits == 8;
        break;
      case PNG_COLOR_TYPE_GRAY_ALPHA:  // widened to RGBA by libpng
        plan.format = SourceFormat::kBgra32;
        plan.channels = 4;
        break;
      case PNG_COLOR_TYPE_RGB:
        plan.format = SourceFormat::kBgr24;
        plan.channels = 3;
        plan.direct = destination_bits == 24;
        break;
      default:
        plan.format = SourceFormat::kBgra32;
        plan.channels = 4;
    }
    return plan;
  }

  // Called under RunGuarded. Transparency (tRNS) is left out on purpose: the depth stays what
  // the colour type says.
  void SetTransforms(const RowPlan& plan) const {
    png_structp png = reader_->png;
    if (bit_depth_ == 16) png_set_strip_16(png);
    if (color_type_ == PNG_COLOR_TYPE_PALETTE) png_set_packing(png);
    if (color_type_ == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png);
    if (color_type_ == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (plan.channels >= 3) png_set_bgr(png);
  }

  std::span<const uint8_t> bytes_;
  std::unique_ptr<PngReader> reader_;
  Palette palette_;
  int color_type_ = 0;
  int bit_depth_ = 0;
  bool fresh_ = false;  // header read, rows not yet started
};

struct PngWriter : PngState {
  std::vector<uint8_t> bytes;
  ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

bool Append(std::vector<uint8_t>& bytes, const uint8_t* data, size_t length) {
  try {
    bytes.insert(bytes.end(), data, data + length);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void WriteToMemory(png_structp png, png_bytep data, size_t length) {
  auto* writer = static_cast<PngWriter*>(png_get_io_ptr(png));
  if (!Append(writer->bytes, data, length)) png_error(png, "out of memory for the PNG file");
}

void FlushNothing(png_structp) {}

// Runs under RunGuarded: trivially destructible locals only.
void WriteGuarded(PngWriter* writer, const RasterImage& picture) {
  writer->png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, writer, FailPng, IgnoreWarning,
                                          nullptr, AllocateForPng, FreeForPng);
  CreateInfo(writer);
  png_set_write_fn(writer->png, writer, WriteToMemory, FlushNothing);
  png_set_IHDR(writer->png, writer->info, png_uint_32(picture.width), png_uint_32(picture.height),
               8, picture.bits == 24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(writer->png, writer->info);
  if (picture.bits == 24) png_set_bgr(writer->png);
  for (int32_t y = 0; y < picture.height; ++y) png_write_row(writer->png, picture.Row(y));
  png_write_end(writer->png, nullptr);
}

}  // namespace

Result<std::unique_ptr<PictureDecoder>> OpenPng(std::span<const uint8_t> bytes) {
  auto decoder = std::make_unique<PngDecoder>(bytes);
  if (Status header = decoder->ReadHeader(); !header) return header.failure();
  return std::unique_ptr<PictureDecoder>(std::move(decoder));
}

Result<std::vector<uint8_t>> EncodePng(const RasterImage& picture) {
  if (!picture.HasPixels() || (picture.bits != 8 && picture.bits != 24))
    return Status::Fail("only 8- and 24-bit pictures can be written as PNG");
  auto writer = std::make_unique<PngWriter>();
  PngWriter* raw = writer.get();
  const RasterImage* p = &picture;
  if (!RunGuarded(raw->jump, [raw, p] { WriteGuarded(raw, *p); }))
    return PngFailure("cannot write PNG", *raw, "encoding the PNG file");
  return std::move(writer->bytes);
}

}  // namespace lumo::codec
