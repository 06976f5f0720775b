#pragma once
// The codec layer: picture files to RasterImages and back. Each decoder reports the bit depth as
// the file stores it (8 for grey and palette pictures, 24, or 32 when the file carries alpha) and
// delivers rows top-down into a 24-bit or 8-bit destination that the caller allocates, so large
// pictures can be decoded straight into their final storage.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/raster_image.h"
#include "platform/file_io.h"
#include "platform/result.h"

namespace lumo {

// The codec's numbering of file formats.
enum class PictureType : int32_t {
  kUnknown = 0,
  kBmp = 1,
  kGif = 2,
  kJpeg = 3,
  kPng = 4,
  kMng = 5,
  kIco = 6,
  kTiff = 7,
  kTga = 8,
  kPcx = 9,
  kWbmp = 10,
  kWmf = 11,
  kJpeg2000 = 12,
  kJbig = 13,
  kJpeg2000Stream = 15,
  kPgx = 16,
  kPnm = 17,
  kSunRaster = 18,
};

// Why a file of no known picture kind is refused, the name being all it is judged by.
inline constexpr const char* kNotAPictureName =
    "not a picture file this program reads (the name ends in none of .jpg, .jpeg, .bmp, .gif, "
    ".tif, .tiff, .png)";

// By the end of the name, ignoring case, no dot required; kUnknown for an absent name.
PictureType PictureTypeFromName(const char* name);
inline PictureType PictureTypeFromName(std::string_view name) {
  return PictureTypeFromName(std::string(name).c_str());
}

struct PictureInfo {
  int32_t width = 0;
  int32_t height = 0;
  int bits = 0;  // as stored: 8 (grey or palette), 24, or 32 (with alpha)
  bool palette = false;
};

// Refusal limits for outside files, checked before anything is allocated.
inline constexpr int32_t kMaxPictureSide = 65535;
inline constexpr uint64_t kMaxDecodedBytes = uint64_t(1) << 30;
inline constexpr int kMaxProgressiveScans = 100;

// Ok when a picture of this size may be decoded: sides 1..65535 and at most 1 GiB decoded
// (counting at least three bytes a pixel, four with alpha).
Status CheckPictureSize(int64_t width, int64_t height, int stored_bits);

class PictureDecoder {
 public:
  virtual ~PictureDecoder() = default;
  const PictureInfo& info() const { return info_; }
  // Fills `destination` (info's width and height, 24 or 8 bits, any stride) top row first. A
  // failure leaves the destination's content unspecified; callers drop it.
  virtual Status ReadInto(const RasterImage& destination) = 0;
  // After each band of rows: rows 0 .. rows - 1 of the destination are final and may be read
  // (from another thread too) while the decoder goes on below them.
  using RowsDecoded = std::function<void(int32_t rows)>;
  // ReadInto that reports as the rows arrive; formats that cannot tell report every row at the
  // end, and say so here.
  virtual Status ReadInBands(const RasterImage& destination, const RowsDecoded& rows_decoded);
  virtual bool ReportsBands() const { return false; }
  // A band holding rows top .. top + band.height - 1 of the picture; the next band is decoded over
  // it once this returns.
  using BandDecoded = std::function<void(const RasterImage& band, int32_t top)>;
  // The picture decoded through `band` (info's width, 24 or 8 bits, any stride, one row or more),
  // band after band, so it is never held whole. Formats that cannot decode part of a picture
  // (ReportsBands false) decode it whole and hand it over as one band, leaving `band` unused.
  virtual Status ReadThroughBand(const RasterImage& band, const BandDecoded& band_decoded);
  // Asks for the picture reduced by 1/2, 1/4 or 1/8 (1: full size) where the format can reduce
  // while it decodes (JPEG, in the DCT); info() then gives the reduced size. False, at full size,
  // where it cannot.
  virtual bool ReduceWhileDecoding(int denominator) { return denominator == 1; }

 protected:
  PictureInfo info_;
};

// Reads the header; the bytes must outlive the decoder.
Result<std::unique_ptr<PictureDecoder>> OpenPictureDecoder(std::span<const uint8_t> bytes,
                                                           PictureType type);

struct DecodedPicture {
  PictureInfo info;
  PlainPicture picture;
};

// Whole-picture conveniences for tools and tests: decode into a new plain picture of 24 or 8 bits.
Result<DecodedPicture> DecodePicture(std::span<const uint8_t> bytes, PictureType type,
                                     int destination_bits);
Result<DecodedPicture> DecodePictureFile(const std::string& path, int destination_bits);
Result<PictureInfo> ReadPictureInfo(const std::string& path);
// For previews: the file decoded as small as its format allows while each side stays at least
// `min_side` pixels (or at its full size when smaller); only JPEG decodes reduced.
Result<DecodedPicture> DecodePictureFileForPreview(const std::string& path, int destination_bits,
                                                   int32_t min_side);

// Encodes an 8- or 24-bit picture as BMP, JPEG (baseline, quality 1-100; 8-bit pictures as
// one-component JPEG), PNG, GIF (colour pictures reduced to 256 colours) or TIFF (LZW). 8-bit
// pictures are grey levels: a BMP carries the grey palette, a PNG is of the grey colour type.
Result<std::vector<uint8_t>> EncodePicture(PictureType type, const RasterImage& picture,
                                           int quality);

// Rows y .. y + count - 1 (count up to 16) of a picture that is never held whole: the source points
// rows[i] at a row of its own, or fills scratch[i] and points there. The scratch rows follow each
// other, width x bytes per pixel apart, so a band of them is one picture.
using RowBandSource =
    std::function<bool(int32_t y, int32_t count, uint8_t* const* scratch, const uint8_t** rows)>;
// Baseline JPEG of such a picture, byte for byte what EncodePicture gives for the same rows.
Result<std::vector<uint8_t>> EncodeJpegRows(int32_t width, int32_t height, int bits, int quality,
                                            const RowBandSource& source);

}  // namespace lumo
