// JPEG through libjpeg-turbo. Rows are decoded straight into the destination wherever libjpeg can
// produce its layout; only the grey rule and CMYK go through a scanline of our own.
#include <cstdio>
// jpeglib.h needs FILE declared first,
#include <jpeglib.h>
// and jerror.h needs jpeglib.h's configuration.
#include <jerror.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "imaging/codec_formats.h"
#include "imaging/codec_guard.h"

namespace lumo::codec {
namespace {

// Sizes the row pointer arrays of Decode, Compress and EncodeJpegRows; no call may ask for more
// rows than this.
constexpr int kRowsPerCall = 16;

// JumpWith and ExitOnError fill in the text and the memory flag before jumping; JpegFailure reads
// them once the guarded call has returned false.
struct JpegErrors {
  jpeg_error_mgr manager;  // first, so the callbacks can find the rest from cinfo->err
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool out_of_memory = false;
};

JpegErrors& ErrorsOf(j_common_ptr cinfo) {
  return *reinterpret_cast<JpegErrors*>(cinfo->err);
}

// The text is copied into the error record because the jump abandons the stack frames below it.
// `errors.jump` must be armed, so this may run only inside RunGuarded.
[[noreturn]] void JumpWith(j_common_ptr cinfo, const char* text) {
  JpegErrors& errors = ErrorsOf(cinfo);
  std::snprintf(errors.message, sizeof errors.message, "%s", text);
  std::longjmp(errors.jump, 1);
}

[[noreturn]] void JumpOutOfMemory(j_common_ptr cinfo) {
  // Set before the call, since JumpWith does not return.
  ErrorsOf(cinfo).out_of_memory = true;
  JumpWith(cinfo, "out of memory for the JPEG file");
}

// libjpeg requires that error_exit does not return to it. The text is formatted first, while the
// message code and its parameters are still in the error manager.
[[noreturn]] void ExitOnError(j_common_ptr cinfo) {
  JpegErrors& errors = ErrorsOf(cinfo);
  (*cinfo->err->format_message)(cinfo, errors.message);
  errors.out_of_memory = cinfo->err->msg_code == JERR_OUT_OF_MEMORY;
  std::longjmp(errors.jump, 1);
}

// libjpeg only warns about damaged data and fills the rest of the picture with grey; a picture
// that is partly invented must not reach a template, so those warnings end the decoding.
void StopOnCorruptData(j_common_ptr cinfo, int level) {
  // libjpeg passes -1 for a warning and 0 or more for trace output.
  if (level >= 0) return;  // trace messages
  switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
      // Does not return, so there is no fall through into the default case.
      ExitOnError(cinfo);
    default:
      // Any other warning is just counted, and decoding goes on.
      ++cinfo->err->num_warnings;
  }
}

// Replaces the standard output_message, which would print to stderr.
void Silent(j_common_ptr) {}

// jpeg_std_error fills in the whole manager, so the three replacements have to come after it. Run
// this before creating the libjpeg object, because creation can already report an error.
void InstallErrors(JpegErrors& errors) {
  jpeg_std_error(&errors.manager);
  errors.manager.error_exit = ExitOnError;
  errors.manager.emit_message = StopOnCorruptData;
  errors.manager.output_message = Silent;
  errors.message[0] = '\0';
  errors.out_of_memory = false;
}

// A few bytes of scan headers can make libjpeg walk the whole coefficient buffer once per scan.
void LimitScans(j_common_ptr cinfo) {
  // Scan 100 is still accepted and scan 101 ends the decoding. The cast holds because Decode is
  // the one place that installs this monitor, on a decompressor.
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxProgressiveScans)
    JumpWith(cinfo, "JPEG file has more than 100 scans");
}
static_assert(kMaxProgressiveScans == 100, "the refusal text names the limit");

// `cinfo` points into `errors` and, for some files, `progress`, so the object must not move once
// set up; JpegDecoder keeps it on the heap. The zeroed `cinfo` lets the destructor run even if
// creation failed, as jpeg_destroy_decompress skips an object without a memory manager.
struct JpegDecompressor {
  jpeg_decompress_struct cinfo{};
  JpegErrors errors{};
  jpeg_progress_mgr progress{};
  ~JpegDecompressor() { jpeg_destroy_decompress(&cinfo); }
};

enum class RowPath { kDirect, kBgrToGrey, kCmyk };

// The defaults fit a 24-bit destination with a one- or three-component file: libjpeg-turbo writes
// BGR itself, expanding grey where needed.
struct DecodePlan {
  J_COLOR_SPACE space = JCS_EXT_BGR;
  RowPath path = RowPath::kDirect;
  bool inverted_cmyk = false;
};

DecodePlan PlanFor(const jpeg_decompress_struct& cinfo, int destination_bits) {
  DecodePlan plan;
  // Tested before the destination depth because CmykRow produces both 8- and 24-bit rows.
  if (cinfo.num_components == 4) {
    plan.space = JCS_CMYK;
    plan.path = RowPath::kCmyk;
    // Adobe's writers store CMYK inverted (255 = no ink) and mark the file with their marker.
    plan.inverted_cmyk = cinfo.saw_Adobe_marker;
  } else if (destination_bits == 8) {
    // libjpeg's own grey weights differ from our grey rule.
    plan.space = cinfo.num_components == 1 ? JCS_GRAYSCALE : JCS_EXT_BGR;
    plan.path = cinfo.num_components == 1 ? RowPath::kDirect : RowPath::kBgrToGrey;
  }
  return plan;
}

// Adding 127 rounds to nearest: 255 * 255 gives 255, and 128 * 128 = 16384 gives 64. The result
// stays within a byte as long as both factors do.
uint8_t TimesOver255(unsigned a, unsigned b) {
  return uint8_t((a * b + 127) / 255);
}

void CmykRow(const uint8_t* s, int width, bool inverted, int destination_bits, uint8_t* d) {
  // XOR with 255 is 255 - x, so after this step 255 means no ink in either convention. A plain
  // pixel 0, 128, 255, 0 becomes 255, 127, 0 with k = 255, which gives red 255, green 127, blue 0.
  // Full black ink gives k = 0 and a black pixel.
  const unsigned flip = inverted ? 0 : 255;
  for (int x = 0; x < width; ++x, s += 4) {
    unsigned k = s[3] ^ flip;
    uint8_t red = TimesOver255(s[0] ^ flip, k);
    uint8_t green = TimesOver255(s[1] ^ flip, k);
    uint8_t blue = TimesOver255(s[2] ^ flip, k);
    if (destination_bits == 24) {
      d[0] = blue;
      d[1] = green;
      d[2] = red;
      d += 3;
    } else {
      *d++ = GreyOf(blue, green, red);
    }
  }
}

// Runs under RunGuarded: trivially destructible locals only. With `band_decoded` the rows go
// through `d`, a band of the picture's width, refilled from its top each time it is full.
void Decode(JpegDecompressor* state, const RasterImage& d, const DecodePlan& plan, uint8_t* scan,
            const PictureDecoder::RowsDecoded* rows_decoded,
            const PictureDecoder::BandDecoded* band_decoded) {
  j_decompress_ptr cinfo = &state->cinfo;
  // Has to be set after the header is read, which chooses a default, and before
  // jpeg_start_decompress, which fixes the conversion.
  cinfo->out_color_space = plan.space;
  // Only a file with several scans can exceed the scan limit, so others run without the monitor.
  if (jpeg_has_multiple_scans(cinfo)) {
    state->progress.progress_monitor = LimitScans;
    cinfo->progress = &state->progress;
  }
  jpeg_start_decompress(cinfo);
  // Rows are written without further bounds checks, so the width must match exactly. A band is
  // shorter than the picture by design, so its height is not compared.
  if (int64_t(cinfo->output_width) != d.width ||
      (band_decoded == nullptr && int64_t(cinfo->output_height) != d.height))
    JumpWith(reinterpret_cast<j_common_ptr>(cinfo), "JPEG output size differs from its header");
  const int height = int(cinfo->output_height);
  JSAMPROW rows[kRowsPerCall];
  int top = 0;  // the picture row in d's first row
  while (cinfo->output_scanline < cinfo->output_height) {
    const int y = int(cinfo->output_scanline);
    // `end` is the picture row just past what `d` can hold now. With 100 rows and a band of 40 it
    // is 40, then 80, then 100.
    const int end = band_decoded != nullptr ? std::min(top + d.height, height) : d.height;
    int count = 1;
    if (plan.path == RowPath::kDirect) {
      // Stops at the band's end: a band of 40 rows is asked for as 16, 16 and 8. Without the
      // limit, d.Row would be called for rows beyond the band.
      count = std::min(kRowsPerCall, end - y);
      for (int i = 0; i < count; ++i) rows[i] = d.Row(y - top + i);
    } else {
      rows[0] = scan;
    }
    // libjpeg may deliver fewer rows than asked for, so progress is read from output_scanline and
    // not from `count`.
    JDIMENSION done = jpeg_read_scanlines(cinfo, rows, JDIMENSION(count));
    // Zero rows would leave output_scanline unchanged and the loop would never end.
    if (done == 0) JumpWith(reinterpret_cast<j_common_ptr>(cinfo), "JPEG decoding stalled");
    if (plan.path == RowPath::kBgrToGrey)
      ConvertRow(SourceFormat::kBgr24, scan, nullptr, d.width, 8, d.Row(y - top));
    else if (plan.path == RowPath::kCmyk)
      CmykRow(scan, d.width, plan.inverted_cmyk, d.bits, d.Row(y - top));
    const int now = int(cinfo->output_scanline);
    // Reports the total number of rows finished from the top, not the number added by this call.
    if (rows_decoded != nullptr) (*rows_decoded)(int32_t(now));
    // The last band also ends here because `end` is capped at the picture's height. With 100 rows
    // and a band of 40 the calls get 40, 40 and 20 rows, at tops 0, 40 and 80. The height is
    // changed in a copy, so `d` keeps its full size for the next band.
    if (band_decoded != nullptr && now == end) {
      RasterImage filled = d;
      filled.height = now - top;
      (*band_decoded)(filled, int32_t(top));
      top = now;
    }
  }
}

// Running out of memory gets its own kind of failure, which names the task instead of libjpeg's
// text.
Failure JpegFailure(const char* what, const JpegErrors& errors, const char* memory_for) {
  if (errors.out_of_memory) return OutOfMemory(memory_for);
  return Status::Fail(std::string(what) + ": " + errors.message);
}

class JpegDecoder final : public PictureDecoder {
 public:
  // Keeps a view and no copy: the caller's bytes must outlive the decoder, since every ReadHeader
  // and decode reads from them.
  explicit JpegDecoder(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  // Starts over from the first byte; libjpeg cannot rewind a finished decompressor.
  Status ReadHeader() {
    // Replacing the state destroys the previous decompressor, along with anything a decode left
    // half done.
    state_ = std::make_unique<JpegDecompressor>();
    JpegDecompressor* state = state_.get();
    InstallErrors(state->errors);
    // Must precede jpeg_create_decompress, which reports its own errors through this pointer.
    state->cinfo.err = &state->errors.manager;
    const uint8_t* data = bytes_.data();
    unsigned long size = bytes_.size();
    // The closure holds plain pointers and a number only, so a jump out of libjpeg skips no
    // destructor of its own.
    bool ok = RunGuarded(state->errors.jump, [state, data, size] {
      jpeg_create_decompress(&state->cinfo);
      jpeg_mem_src(&state->cinfo, data, size);
      jpeg_read_header(&state->cinfo, TRUE);
    });
    if (!ok) return JpegFailure("bad JPEG file", state->errors, "decoding the JPEG file");
    const jpeg_decompress_struct& cinfo = state->cinfo;
    // Also guards the choice of bits below, where everything but one component counts as 24-bit.
    if (cinfo.num_components != 1 && cinfo.num_components != 3 && cinfo.num_components != 4)
      return Status::Fail("JPEG with " + std::to_string(cinfo.num_components) +
                          " colour components is not supported");
    info_.width = int32_t(cinfo.image_width);
    info_.height = int32_t(cinfo.image_height);
    info_.bits = cinfo.num_components == 1 ? 8 : 24;
    info_.palette = false;
    fresh_ = true;
    // The limits are for the file as stored, whatever the reduction.
    if (Status fits = CheckPictureSize(cinfo.image_width, cinfo.image_height, info_.bits); !fits)
      return fits;
    // libjpeg rounds a reduced side up: 1001 pixels at a denominator of 8 become 126. From here on
    // `info_` describes the reduced picture, which is what ReadRows checks destinations against.
    if (denominator_ > 1) {
      const int denominator = denominator_;
      if (!RunGuarded(state->errors.jump, [state, denominator] {
            state->cinfo.scale_num = 1;
            state->cinfo.scale_denom = unsigned(denominator);
            jpeg_calc_output_dimensions(&state->cinfo);
          }))
        return JpegFailure("bad JPEG file", state->errors, "decoding the JPEG file");
      info_.width = int32_t(cinfo.output_width);
      info_.height = int32_t(cinfo.output_height);
    }
    return Status::Ok();
  }

  // Other denominators are refused with the decoder untouched. Success changes the reported size,
  // so a destination has to be made after this call.
  bool ReduceWhileDecoding(int denominator) override {
    if (denominator != 1 && denominator != 2 && denominator != 4 && denominator != 8) return false;
    const int before = denominator_;
    denominator_ = denominator;
    if (ReadHeader()) return true;
    // Reading the header again under the old denominator brings `info_` and the decompressor back
    // in step with it.
    denominator_ = before;
    (void)ReadHeader();
    return false;
  }

  Status ReadInto(const RasterImage& destination) override {
    return ReadRows(destination, nullptr, nullptr);
  }

  // The callback gets row counts while the destination holds the whole picture; ReadThroughBand
  // instead reuses a small band, whose rows are gone once the callback returns and the next ones
  // arrive.
  Status ReadInBands(const RasterImage& destination, const RowsDecoded& rows_decoded) override {
    return ReadRows(destination, &rows_decoded, nullptr);
  }

  Status ReadThroughBand(const RasterImage& band, const BandDecoded& band_decoded) override {
    return ReadRows(band, nullptr, &band_decoded);
  }

  bool ReportsBands() const override { return true; }

 private:
  Status ReadRows(const RasterImage& destination, const RowsDecoded* rows_decoded,
                  const BandDecoded* band_decoded) {
    // A band is checked as the whole picture it stands for.
    RasterImage whole = destination;
    // The copy takes the picture's height for the check alone; decoding still uses the band's own
    // height.
    if (band_decoded != nullptr && destination.height >= 1) whole.height = info_.height;
    if (Status fits = CheckDestination(info_, whole); !fits) return fits;
    // A second read on the same decoder starts again from the header, with the denominator still
    // applied.
    if (!fresh_) {
      if (Status again = ReadHeader(); !again) return again;
    }
    // Cleared before decoding starts, so a failed attempt also forces a new header read next time.
    fresh_ = false;
    DecodePlan plan = PlanFor(state_->cinfo, destination.bits);
    std::unique_ptr<uint8_t[]> scan;
    if (plan.path != RowPath::kDirect) {
      // Four bytes a pixel fit a CMYK row exactly and leave room to spare for BGR. The buffer is
      // owned here, outside the guarded call, because a jump out of Decode would skip its release.
      scan.reset(new (std::nothrow) uint8_t[size_t(destination.width) * 4]);
      if (!scan) return OutOfMemory("a JPEG scanline");
    }
    JpegDecompressor* state = state_.get();
    uint8_t* row = scan.get();
    const RasterImage* d = &destination;
    const DecodePlan* p = &plan;
    if (!RunGuarded(state->errors.jump, [state, d, p, row, rows_decoded, band_decoded] {
          Decode(state, *d, *p, row, rows_decoded, band_decoded);
        }))
      return JpegFailure("bad JPEG data", state->errors, "decoding the JPEG file");
    return Status::Ok();
  }

  std::span<const uint8_t> bytes_;
  std::unique_ptr<JpegDecompressor> state_;
  bool fresh_ = false;   // header read, decoding not yet started
  int denominator_ = 1;  // reduction in the DCT
};

// The stream grows in an uninitialised buffer of its own and leaves it as an exact-size copy:
// the pages the encoder never reaches are never touched, and a save holds several finished
// streams while the page is composed.
struct JpegCompressor {
  jpeg_compress_struct cinfo{};
  JpegErrors errors{};
  jpeg_destination_mgr destination{};
  uint8_t* buffer = nullptr;  // malloc'd
  size_t capacity = 0;
  // Set by EndOutput alone, so it is meaningful only after jpeg_finish_compress has succeeded.
  size_t used = 0;
  // An eighth of the pixel bytes plus 4096, so even a tiny picture starts with a usable buffer and
  // doubling never starts from zero.
  size_t first_size = 0;
  // The output buffer belongs to this struct and not to libjpeg, so destroying the compressor does
  // not free it.
  ~JpegCompressor() {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
  }
};

JpegCompressor& CompressorOf(j_compress_ptr cinfo) {
  return *static_cast<JpegCompressor*>(cinfo->client_data);
}

// The first call has a null buffer, and realloc then acts as malloc. On failure the old buffer
// stays in `state`, and the destructor frees it.
bool ResizeOutput(JpegCompressor& state, size_t size) {
  void* grown = std::realloc(state.buffer, size);
  if (grown == nullptr) return false;
  state.buffer = static_cast<uint8_t*>(grown);
  state.capacity = size;
  return true;
}

// libjpeg calls this from jpeg_start_compress, before it writes any byte.
void StartOutput(j_compress_ptr cinfo) {
  JpegCompressor& state = CompressorOf(cinfo);
  if (!ResizeOutput(state, state.first_size))
    JumpOutOfMemory(reinterpret_cast<j_common_ptr>(cinfo));
  cinfo->dest->next_output_byte = state.buffer;
  cinfo->dest->free_in_buffer = state.capacity;
}

// libjpeg hands back a full buffer; doubling keeps the copies linear.
boolean GrowOutput(j_compress_ptr cinfo) {
  JpegCompressor& state = CompressorOf(cinfo);
  // libjpeg calls here only when the buffer has run out, so the whole capacity counts as written.
  // A full 4096 grows to 8192, with writing resumed at offset 4096 and 4096 bytes free. The
  // pointer is recomputed because realloc may have moved the block.
  const size_t used = state.capacity;
  if (!ResizeOutput(state, used * 2)) JumpOutOfMemory(reinterpret_cast<j_common_ptr>(cinfo));
  cinfo->dest->next_output_byte = state.buffer + used;
  cinfo->dest->free_in_buffer = state.capacity - used;
  // FALSE would tell libjpeg to suspend instead of carrying on.
  return TRUE;
}

// jpeg_finish_compress calls this after its last byte: a capacity of 8192 with 1000 free means
// 7192 used.
void EndOutput(j_compress_ptr cinfo) {
  JpegCompressor& state = CompressorOf(cinfo);
  state.used = state.capacity - cinfo->dest->free_in_buffer;
}

// Runs under RunGuarded: trivially destructible locals only.
void Compress(JpegCompressor* state, int32_t width, int32_t height, int bits, int quality,
              const RowBandSource* source, uint8_t* const* scratch) {
  j_compress_ptr cinfo = &state->cinfo;
  jpeg_create_compress(cinfo);
  // Set after jpeg_create_compress, which clears the struct except for `err` and `client_data`;
  // those two can therefore be set by the caller beforehand.
  cinfo->dest = &state->destination;
  cinfo->image_width = JDIMENSION(width);
  cinfo->image_height = JDIMENSION(height);
  cinfo->input_components = bits == 24 ? 3 : 1;
  cinfo->in_color_space = bits == 24 ? JCS_EXT_BGR : JCS_GRAYSCALE;
  // Chooses its settings from in_color_space, which must already be set. It also installs default
  // quantisation tables, so the quality has to follow it.
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, quality, TRUE);
  jpeg_start_compress(cinfo, TRUE);
  const uint8_t* rows[kRowsPerCall];
  while (cinfo->next_scanline < cinfo->image_height) {
    int y = int(cinfo->next_scanline);
    int count = std::min(kRowsPerCall, height - y);
    // The source must set `count` pointers in `rows`, either to scratch rows it has filled or to
    // pixels of its own that stay valid until the write below.
    if (!(*source)(y, count, scratch, rows))
      JumpWith(reinterpret_cast<j_common_ptr>(cinfo), "the rows to encode cannot be made");
    // libjpeg only reads these rows; the cast is there because its interface takes non-const
    // pointers.
    jpeg_write_scanlines(cinfo, const_cast<JSAMPARRAY>(rows), JDIMENSION(count));
  }
  jpeg_finish_compress(cinfo);
}

}  // namespace

Result<std::vector<uint8_t>> EncodeJpegRows(int32_t width, int32_t height, int bits, int quality,
                                            const RowBandSource& source) {
  if (width <= 0 || height <= 0 || (bits != 8 && bits != 24))
    return Status::Fail("only 8- and 24-bit pictures can be written as JPEG");
  // No padding between scratch rows: 1000 pixels at 24 bits take 3000 bytes, and the band of 16
  // rows 48000.
  const size_t row_bytes = size_t(width) * size_t(bits / 8);
  std::unique_ptr<uint8_t[]> band(new (std::nothrow) uint8_t[row_bytes * kRowsPerCall]);
  if (!band) return OutOfMemory("the rows to encode");
  uint8_t* scratch[kRowsPerCall];
  for (int i = 0; i < kRowsPerCall; ++i) scratch[i] = band.get() + row_bytes * size_t(i);
  auto state = std::make_unique<JpegCompressor>();
  InstallErrors(state->errors);
  state->cinfo.err = &state->errors.manager;
  // Lets the three output callbacks find the compressor again through CompressorOf.
  state->cinfo.client_data = state.get();
  state->destination.init_destination = StartOutput;
  state->destination.empty_output_buffer = GrowOutput;
  state->destination.term_destination = EndOutput;
  // A photo at the usual qualities packs into about a tenth of its pixel bytes.
  state->first_size = size_t(StrideFor(width, bits)) * size_t(height) / 8 + 4096;
  JpegCompressor* raw = state.get();
  const RowBandSource* from = &source;
  uint8_t* const* rows = scratch;
  if (!RunGuarded(raw->errors.jump, [raw, width, height, bits, quality, from, rows] {
        Compress(raw, width, height, bits, quality, from, rows);
      }))
    return JpegFailure("cannot write JPEG", raw->errors, "encoding the JPEG file");
  std::vector<uint8_t> bytes;
  try {
    // Only the bytes used are copied. This happens after the guarded call, so a failed allocation
    // can be caught as an ordinary exception.
    bytes.assign(state->buffer, state->buffer + state->used);
  } catch (const std::bad_alloc&) {
    return OutOfMemory("the JPEG stream");
  }
  return bytes;
}

Result<std::vector<uint8_t>> EncodeJpeg(const RasterImage& picture, int quality) {
  if (!picture.HasPixels() || (picture.bits != 8 && picture.bits != 24))
    return Status::Fail("only 8- and 24-bit pictures can be written as JPEG");
  // The rows already lie in memory, so the source below ignores the scratch band and points
  // libjpeg at the picture itself. The caller's pixels must stay valid until encoding ends.
  const RasterImage p = picture;
  return EncodeJpegRows(p.width, p.height, p.bits, quality,
                        [p](int32_t y, int32_t count, uint8_t* const*, const uint8_t** rows) {
                          for (int32_t i = 0; i < count; ++i) rows[i] = p.Row(y + i);
                          return true;
                        });
}

Result<std::unique_ptr<PictureDecoder>> OpenJpeg(std::span<const uint8_t> bytes) {
  auto decoder = std::make_unique<JpegDecoder>(bytes);
  // The header is read here, so a decoder that is handed out already knows its size and depth.
  if (Status header = decoder->ReadHeader(); !header) return header.failure();
  return std::unique_ptr<PictureDecoder>(std::move(decoder));
}

}  // namespace lumo::codec
