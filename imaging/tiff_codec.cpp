// TIFF through libtiff, first directory only, decoded by its RGBA reader. The handle has its own
// error and warning handlers, so nothing reaches the process-wide ones (or stderr), and any error
// reported while decoding fails the picture even where libtiff itself would carry on.

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "imaging/codec_formats.h"

namespace lumo::codec {
namespace {

// The state behind one libtiff handle, passed to the I/O callbacks as their handle and to the
// error handler as its user data. One position serves reading, writing and seeking. Its address
// must stay fixed while the handle is open.
struct TiffSource {
  std::span<const uint8_t> bytes;
  uint64_t position = 0;
  int errors = 0;
  std::string first_error;
  // Set when writing: the file being made, which reads and sizes then see.
  std::vector<uint8_t>* written = nullptr;
  // The span is made afresh at each call because growing the written vector can move its storage.
  std::span<const uint8_t> Seen() const {
    return written != nullptr ? std::span<const uint8_t>(*written) : bytes;
  }
};

tmsize_t ReadTiff(thandle_t handle, void* out, tmsize_t size) {
  auto* source = static_cast<TiffSource*>(handle);
  const std::span<const uint8_t> seen = source->Seen();
  // A seek may have left the position past the end; testing that first keeps the subtraction below
  // from wrapping. With 10 bytes seen and the position at 8, a request for 4 returns 2.
  if (size <= 0 || source->position >= seen.size()) return 0;
  uint64_t n = std::min<uint64_t>(uint64_t(size), seen.size() - source->position);
  std::memcpy(out, seen.data() + source->position, size_t(n));
  source->position += n;
  return tmsize_t(n);
}

// Writes at the current position, over existing bytes or past them, since libtiff goes back to
// fill in offsets it learns later. If a seek went beyond the end, resize fills the gap with zeros:
// 8 bytes, a seek to 20 and a write of 4 give 24 bytes. A source opened for reading refuses with
// -1.
tmsize_t WriteTiff(thandle_t handle, void* data, tmsize_t size) {
  auto* source = static_cast<TiffSource*>(handle);
  if (source->written == nullptr || size < 0) return -1;
  const uint64_t end = source->position + uint64_t(size);
  if (end > kMaxDecodedBytes) return -1;
  if (end > source->written->size()) source->written->resize(size_t(end));
  std::memcpy(source->written->data() + source->position, data, size_t(size));
  source->position = end;
  return size;
}

toff_t SeekTiff(thandle_t handle, toff_t offset, int whence) {
  auto* source = static_cast<TiffSource*>(handle);
  uint64_t base = 0;
  if (whence == SEEK_CUR) base = source->position;
  if (whence == SEEK_END) base = source->Seen().size();
  // Relative seeks arrive as unsigned offsets; wrapping arithmetic gives the intended target.
  uint64_t target = base + offset;
  // With the position at 100, an offset of -20 arrives as 2^64 - 20 and the sum wraps to 80. A
  // target before the start wraps to a value above INT64_MAX and fails here, leaving the position
  // unchanged. A target past the end is accepted.
  if (target > uint64_t(INT64_MAX)) return toff_t(-1);
  source->position = target;
  return target;
}

// Nothing is released here: the bytes and the TiffSource belong to whoever opened the handle.
int CloseTiff(thandle_t) {
  return 0;
}
toff_t SizeTiff(thandle_t handle) {
  return static_cast<TiffSource*>(handle)->Seen().size();
}
// Zero tells libtiff that no mapping is available, so it falls back to ReadTiff.
int MapTiff(thandle_t, void**, toff_t*) {
  return 0;
}
void UnmapTiff(thandle_t, void*, toff_t) {}

// Counts the errors but keeps the text of the first, since later ones often just follow from it.
// The text is cut to 255 characters. The count is what lets ReadInto and EncodeTiff fail when
// libtiff's own return values report success.
int OnTiffError(TIFF*, void* user, const char*, const char* format, va_list arguments) {
  auto* source = static_cast<TiffSource*>(user);
  if (source->errors++ == 0) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, arguments);
    source->first_error = text;
  }
  return 1;  // handled: the process-wide handler stays silent
}

// Returning nonzero marks the warning as handled. It is not counted, so a file that merely draws
// warnings still decodes.
int OnTiffWarning(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
struct OptionsFree {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};
struct RasterFree {
  void operator()(uint32_t* raster) const { delete[] raster; }
};

// Ends an RGBA reading on every path once it has begun.
struct RgbaReading {
  TIFFRGBAImage image{};
  bool begun = false;
  ~RgbaReading() {
    // TIFFRGBAImageEnd frees what a successful Begin set up, so it is skipped when Begin was not
    // reached or failed.
    if (begun) TIFFRGBAImageEnd(&image);
  }
};

// Chosen in Open from the photometric tag; ReadInto consults it to decide how an 8-bit destination
// gets its level.
enum class TiffKind { kGrey, kPalette, kColour };

// Open must succeed before ReadInto is called: it sets the handle, the picture info and the alpha
// choice that ReadInto relies on. Pixels pass from libtiff's RGBA raster into the destination's
// blue, green, red or single-level rows.
class TiffDecoder final : public PictureDecoder {
 public:
  // The source sits on the heap so that libtiff's pointer to it stays valid wherever the decoder
  // goes. The bytes are not copied, so the caller must keep them alive as long as the decoder.
  explicit TiffDecoder(std::span<const uint8_t> bytes) : source_(std::make_unique<TiffSource>()) {
    source_->bytes = bytes;
  }

  Status Open() {
    std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options) return OutOfMemory("the TIFF reader");
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnTiffError, source_.get());
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnTiffWarning, source_.get());
    // Limits any single allocation libtiff makes, so a wrong size field in the file cannot demand
    // more than the decoder's own ceiling.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(kMaxDecodedBytes));
    // "m": read through our callbacks rather than a mapping of the caller's bytes.
    tif_.reset(TIFFClientOpenExt("picture", "rm", source_.get(), ReadTiff, WriteTiff, SeekTiff,
                                 CloseTiff, SizeTiff, MapTiff, UnmapTiff, options.get()));
    if (!tif_) return TiffFailure("TIFF file unreadable");
    TIFF* tif = tif_.get();

    uint32_t width = 0;
    uint32_t height = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height))
      return Status::Fail("TIFF without a picture size");
    // The RGBA reader needs four bytes a pixel whatever the file stores.
    Status size = CheckPictureSize(width, height, 32);
    if (!size) return size;
    char message[1024] = "";
    if (!TIFFRGBAImageOK(tif, message))
      return Status::Fail(std::string("TIFF picture not readable: ") + message);

    uint16_t samples = 1;
    uint16_t extra_count = 0;
    uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra_count, &extra);
    // The first extra sample alone decides. An unspecified one is not treated as alpha, and the
    // picture then reports no alpha channel.
    const bool declared_alpha =
        extra_count >= 1 && extra != nullptr &&
        (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA);
    uint16_t photometric = 0;
    // Without the tag, colour channels are what remains after the extra samples: 2 samples with 1
    // extra leave 1 and mean grey, while 4 with 1 extra leave 3 and mean RGB.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) {
      // The same guess the RGBA reader makes.
      photometric = samples - extra_count == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB;
    }
    switch (photometric) {
      case PHOTOMETRIC_MINISBLACK:
      case PHOTOMETRIC_MINISWHITE:
        kind_ = TiffKind::kGrey;
        alpha_ = declared_alpha;
        info_.bits = alpha_ ? 32 : 8;
        break;
      // The picture is announced as 8-bit with a palette, yet the RGBA reader resolves the indices
      // itself, so ReadInto delivers colours or their grey and not indices.
      case PHOTOMETRIC_PALETTE:
        kind_ = TiffKind::kPalette;
        info_.bits = 8;
        info_.palette = true;
        break;
      case PHOTOMETRIC_RGB:
        kind_ = TiffKind::kColour;
        alpha_ = declared_alpha;
        info_.bits = alpha_ ? 32 : 24;
        break;
      // Other photometrics, such as CMYK or YCbCr, come out of the RGBA reader as plain colour.
      // alpha_ stays false, so an 8-bit destination receives the grey of the colour.
      default:
        kind_ = TiffKind::kColour;
        info_.bits = 24;
        break;
    }
    // Without the relabelling, a stored red of 200 with alpha 128 would come back as about 100.
    // The tag changes on the open handle alone, and it has to change before TIFFRGBAImageBegin
    // reads it. extra is not null here, because alpha_ required it.
    if (alpha_ && photometric == PHOTOMETRIC_RGB && extra[0] == EXTRASAMPLE_UNASSALPHA) {
      // The RGBA reader premultiplies unassociated alpha; calling it associated keeps the
      // colours as stored, as every other format delivers them.
      std::vector<uint16_t> relabelled(extra, extra + extra_count);
      relabelled[0] = EXTRASAMPLE_ASSOCALPHA;
      if (!TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, extra_count, relabelled.data()))
        return TiffFailure("TIFF extra samples unreadable");
    }
    info_.width = int32_t(width);
    info_.height = int32_t(height);
    return Status::Ok();
  }

  // Decodes the whole picture into a raster first and touches the destination only in the last
  // loop, so a failed decode leaves it as it was.
  Status ReadInto(const RasterImage& destination) override {
    Status fits = CheckDestination(info_, destination);
    if (!fits) return fits;
    const uint32_t width = uint32_t(info_.width);
    const uint32_t height = uint32_t(info_.height);
    // Zeroed: no put routine of the reader can leave stale memory in the picture.
    std::unique_ptr<uint32_t[], RasterFree> raster(new (std::nothrow)
                                                       uint32_t[size_t(width) * height]());
    if (!raster) return OutOfMemory("the TIFF picture");

    // Errors reported during Open are forgotten, so the check after decoding judges this reading
    // alone.
    source_->errors = 0;
    source_->first_error.clear();
    RgbaReading reading;
    char message[1024] = "";
    if (!TIFFRGBAImageBegin(&reading.image, tif_.get(), 1, message))
      return Status::Fail(std::string("TIFF picture not readable: ") + message);
    reading.begun = true;
    // Has to be set between Begin and Get. The reader's default is a bottom-left origin, which
    // would deliver the rows upside down for the loop below.
    reading.image.req_orientation = ORIENTATION_TOPLEFT;
    // The raster was sized from the values Open recorded, so a different size here would no longer
    // match the buffer.
    if (reading.image.width != width || reading.image.height != height)
      return Status::Fail("TIFF picture size changed while reading");
    if (!TIFFRGBAImageGet(&reading.image, raster.get(), width, height) || source_->errors > 0)
      return TiffFailure("TIFF picture data unreadable");

    for (uint32_t y = 0; y < height; ++y) {
      const uint32_t* src = raster.get() + size_t(y) * width;
      uint8_t* dst = destination.Row(int32_t(y));
      if (destination.bits == 24) {
        for (uint32_t x = 0; x < width; ++x, dst += 3) {
          // Each raster element packs red, green, blue and alpha into 32 bits. The macros take
          // them apart by value, so the byte order of the machine does not matter.
          dst[0] = uint8_t(TIFFGetB(src[x]));
          dst[1] = uint8_t(TIFFGetG(src[x]));
          dst[2] = uint8_t(TIFFGetR(src[x]));
        }
      } else if (alpha_) {
        // An 8-bit destination is a mask: when the picture has alpha, its level is the alpha and
        // the colours are ignored.
        for (uint32_t x = 0; x < width; ++x) dst[x] = uint8_t(TIFFGetA(src[x]));
      } else if (kind_ == TiffKind::kGrey) {
        // Grey pictures decode with equal red, green and blue, so one channel is the level. Files
        // where zero means white have already been inverted by the reader.
        for (uint32_t x = 0; x < width; ++x) dst[x] = uint8_t(TIFFGetR(src[x]));
      } else {
        for (uint32_t x = 0; x < width; ++x)
          dst[x] = GreyOf(uint8_t(TIFFGetB(src[x])), uint8_t(TIFFGetG(src[x])),
                          uint8_t(TIFFGetR(src[x])));
      }
    }
    return Status::Ok();
  }

 private:
  // Appends libtiff's first message when there is one; a failure that reported nothing keeps the
  // plain text.
  Failure TiffFailure(const std::string& what) const {
    if (source_->first_error.empty()) return Status::Fail(what);
    return Status::Fail(what + ": " + source_->first_error);
  }

  // The source outlives the handle that reads from it.
  std::unique_ptr<TiffSource> source_;
  std::unique_ptr<TIFF, TiffCloser> tif_;
  TiffKind kind_ = TiffKind::kColour;
  bool alpha_ = false;
};

}  // namespace

// Baseline TIFF, LZW with the horizontal predictor: RGB for a 24-bit picture, grey for an 8-bit
// one.
Result<std::vector<uint8_t>> EncodeTiff(const RasterImage& picture) {
  std::vector<uint8_t> file;
  TiffSource sink;
  // Switches the shared callbacks to the output vector. The file and sink are declared before the
  // handle because closing it can still write through them.
  sink.written = &file;
  std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
  if (!options) return Status::Fail("out of memory for the TIFF writer");
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnTiffError, &sink);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnTiffWarning, &sink);
  {
    // The inner scope closes the handle before the final error check and before the file is
    // returned, as TIFFClose may flush data.
    std::unique_ptr<TIFF, TiffCloser> tif(
        TIFFClientOpenExt("picture", "w", &sink, ReadTiff, WriteTiff, SeekTiff, CloseTiff, SizeTiff,
                          MapTiff, UnmapTiff, options.get()));
    if (!tif) return Status::Fail("the TIFF writer cannot start: " + sink.first_error);
    TIFF* t = tif.get();
    const bool colour = picture.bits == 24;
    // The results of these setters are not tested one by one; an error they report raises
    // sink.errors, which is examined after each scanline and again at the end.
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(picture.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(picture.height));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, colour ? 3 : 1);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, colour ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // The predictor tag belongs to the LZW codec, so the compression must be chosen before it.
    TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    // Zero asks for libtiff's default strip height, which it works out from the row size; width,
    // samples and depth must therefore be set already.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    // A scratch row without padding: 5 colour pixels take 15 bytes although the picture's stride
    // may be 16. The predictor differences the buffer it is given in place, so passing the
    // picture's own row would alter the picture.
    std::vector<uint8_t> row(size_t(picture.width) * (colour ? 3 : 1));
    for (int32_t y = 0; y < picture.height; ++y) {
      const uint8_t* s = picture.Row(y);
      if (colour) {
        for (size_t x = 0; x < size_t(picture.width); ++x) {  // blue, green, red as stored
          row[3 * x] = s[3 * x + 2];
          row[3 * x + 1] = s[3 * x + 1];
          row[3 * x + 2] = s[3 * x];
        }
      } else {
        std::memcpy(row.data(), s, row.size());
      }
      if (TIFFWriteScanline(t, row.data(), uint32_t(y), 0) < 0 || sink.errors > 0)
        return Status::Fail("the TIFF writer failed: " + sink.first_error);
    }
    // Writes out the last strip and the directory that describes the strips; without the directory
    // the file could not be read back.
    if (!TIFFWriteDirectory(t)) return Status::Fail("the TIFF writer failed: " + sink.first_error);
  }
  // Catches errors raised while the handle was closing, after the last check inside the scope.
  if (sink.errors > 0) return Status::Fail("the TIFF writer failed: " + sink.first_error);
  return file;
}

// The decoder is handed out only once Open has accepted the file, and otherwise its failure is
// passed on. The result still reads from the caller's bytes.
Result<std::unique_ptr<PictureDecoder>> OpenTiff(std::span<const uint8_t> bytes) {
  auto decoder = std::make_unique<TiffDecoder>(bytes);
  Status opened = decoder->Open();
  if (!opened) return opened.failure();
  return std::unique_ptr<PictureDecoder>(std::move(decoder));
}

}  // namespace lumo::codec
