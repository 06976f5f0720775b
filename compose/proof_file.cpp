// Writing a proof: the encoders by the name's extension, and a TIFF writer, which the codec layer
// does not have (templates never hold TIFF).
#include <tiffio.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstring>
#include <memory>

#include "compose/proof.h"
#include "fileformat/file_io.h"
#include "imaging/picture_codec.h"

namespace lumo {
namespace {

bool EndsWith(std::string_view name, std::string_view end) {
  if (name.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[name.size() - end.size() + i])) != end[i])
      return false;
  return true;
}

// libtiff writes through these into memory; it seeks back to patch the directory offset.
struct TiffSink {
  std::vector<uint8_t> bytes;
  uint64_t position = 0;
  std::string error;
};

tmsize_t SinkRead(thandle_t handle, void* out, tmsize_t size) {
  auto* sink = static_cast<TiffSink*>(handle);
  if (size <= 0 || sink->position >= sink->bytes.size()) return 0;
  const uint64_t n = std::min<uint64_t>(uint64_t(size), sink->bytes.size() - sink->position);
  std::memcpy(out, sink->bytes.data() + sink->position, size_t(n));
  sink->position += n;
  return tmsize_t(n);
}

tmsize_t SinkWrite(thandle_t handle, void* data, tmsize_t size) {
  auto* sink = static_cast<TiffSink*>(handle);
  if (size < 0) return -1;
  const uint64_t end = sink->position + uint64_t(size);
  if (end > sink->bytes.size()) sink->bytes.resize(size_t(end));
  std::memcpy(sink->bytes.data() + sink->position, data, size_t(size));
  sink->position = end;
  return size;
}

toff_t SinkSeek(thandle_t handle, toff_t offset, int whence) {
  auto* sink = static_cast<TiffSink*>(handle);
  uint64_t base = 0;
  if (whence == SEEK_CUR) base = sink->position;
  if (whence == SEEK_END) base = sink->bytes.size();
  sink->position = base + offset;
  return sink->position;
}

int SinkClose(thandle_t) {
  return 0;
}
toff_t SinkSize(thandle_t handle) {
  return static_cast<TiffSink*>(handle)->bytes.size();
}
int SinkMap(thandle_t, void**, toff_t*) {
  return 0;
}
void SinkUnmap(thandle_t, void*, toff_t) {}

int OnTiffError(TIFF*, void* user, const char*, const char* format, va_list arguments) {
  auto* sink = static_cast<TiffSink*>(user);
  if (sink->error.empty()) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, arguments);
    sink->error = text;
  }
  return 1;
}
int OnTiffWarning(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
struct OptionsFree {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

}  // namespace

ProofFileType ProofFileTypeFromName(std::string_view path) {
  if (EndsWith(path, ".jpg") || EndsWith(path, ".jpeg")) return ProofFileType::kJpeg;
  if (EndsWith(path, ".png")) return ProofFileType::kPng;
  if (EndsWith(path, ".bmp")) return ProofFileType::kBmp;
  if (EndsWith(path, ".tif") || EndsWith(path, ".tiff")) return ProofFileType::kTiff;
  return ProofFileType::kUnknown;
}

Result<std::vector<uint8_t>> EncodeTiff(const RasterImage& page) {
  if (!page.HasPixels() || page.bits != 24) return Status::Fail("only 24-bit pages are written");
  TiffSink sink;
  std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
  if (!options) return Status::Fail(StatusCode::kOutOfMemory, "out of memory for the TIFF writer");
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnTiffError, &sink);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnTiffWarning, &sink);
  {
    std::unique_ptr<TIFF, TiffCloser> tif(
        TIFFClientOpenExt("proof", "w", &sink, SinkRead, SinkWrite, SinkSeek, SinkClose, SinkSize,
                          SinkMap, SinkUnmap, options.get()));
    if (!tif) return Status::Fail("the TIFF writer cannot start: " + sink.error);
    TIFF* t = tif.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(page.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(page.height));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    std::vector<uint8_t> row(size_t(page.width) * 3);
    for (int32_t y = 0; y < page.height; ++y) {
      const uint8_t* s = page.Row(y);
      for (int32_t x = 0; x < page.width; ++x) {  // blue, green, red to red, green, blue
        row[size_t(x) * 3] = s[x * 3 + 2];
        row[size_t(x) * 3 + 1] = s[x * 3 + 1];
        row[size_t(x) * 3 + 2] = s[x * 3];
      }
      if (TIFFWriteScanline(t, row.data(), uint32_t(y), 0) < 0)
        return Status::Fail("the TIFF writer failed: " + sink.error);
    }
    if (!TIFFWriteDirectory(t)) return Status::Fail("the TIFF writer failed: " + sink.error);
  }
  if (!sink.error.empty()) return Status::Fail("the TIFF writer failed: " + sink.error);
  return std::move(sink.bytes);
}

Result<std::vector<uint8_t>> EncodeProof(ProofFileType type, const RasterImage& page, int quality) {
  switch (type) {
    case ProofFileType::kJpeg:
      return EncodePicture(PictureType::kJpeg, page, quality);
    case ProofFileType::kPng:
      return EncodePicture(PictureType::kPng, page, quality);
    case ProofFileType::kBmp:
      return EncodePicture(PictureType::kBmp, page, quality);
    case ProofFileType::kTiff:
      return EncodeTiff(page);
    case ProofFileType::kUnknown:
      break;
  }
  return Status::Fail("a proof is written as .jpg, .jpeg, .png, .bmp, .tif or .tiff");
}

Status WriteProof(const std::string& path, const RasterImage& page, int quality) {
  auto bytes = EncodeProof(ProofFileTypeFromName(path), page, quality);
  if (!bytes) return bytes.failure();
  return WriteFileReplacing(PosixFileSystem(), path, *bytes);
}

}  // namespace lumo
