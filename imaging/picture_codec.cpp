/*
 * Turns a file name into a picture type, a type into a decoder or encoder, and file bytes into a
 * plain picture. The decoding functions follow one path: name to type, file to bytes, bytes to an
 * opened decoder, a destination allocated from the decoder's info, then ReadInto. A failure at one
 * of these steps ends the path and goes back to the caller as a Status. The two size checks are
 * shared with the format codecs, and PictureDecoder's default band methods serve formats that can
 * only deliver a whole picture.
 */
#include "imaging/picture_codec.h"

#include <algorithm>

#include "imaging/codec_formats.h"
#include "platform/ascii.h"

namespace lumo {

PictureType PictureTypeFromName(const char* name) {
  if (name == nullptr) return PictureType::kUnknown;
  std::string_view n(name);
  struct Rule {
    const char* patterns[3];
    PictureType type;
  };
  // The first matching rule wins, so wbmp must stand before bmp: "scan.wbmp" ends in both and
  // would otherwise be taken for a BMP.
  static const Rule kRules[] = {
      {{"wbmp"}, PictureType::kWbmp},
      {{"bmp"}, PictureType::kBmp},
      {{"jpg", "jpeg"}, PictureType::kJpeg},
      {{"gif"}, PictureType::kGif},
      {{"png"}, PictureType::kPng},
      {{"mng", "jng"}, PictureType::kMng},
      {{"ico"}, PictureType::kIco},
      {{"tif", "tiff"}, PictureType::kTiff},
      {{"tga"}, PictureType::kTga},
      {{"pcx"}, PictureType::kPcx},
      {{"wmf", "emf"}, PictureType::kWmf},
      {{"j2k", "jp2"}, PictureType::kJpeg2000},
      {{"jbg"}, PictureType::kJbig},
      {{"jpc", "j2c"}, PictureType::kJpeg2000Stream},
      {{"pgx"}, PictureType::kPgx},
      {{"ras"}, PictureType::kSunRaster},
      {{"pnm", "pgm", "ppm"}, PictureType::kPnm},
  };
  for (const Rule& rule : kRules) {
    for (const char* p : rule.patterns) {
      // Slots a rule leaves out of its three patterns are null and must be skipped.
      if (p != nullptr && AsciiEndsWithIgnoringCase(n, p)) return rule.type;
    }
  }
  return PictureType::kUnknown;
}

// Takes 64-bit sides so that a decoder can pass unsigned 32-bit header values unchanged.
Status CheckPictureSize(int64_t width, int64_t height, int stored_bits) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
  if (width <= 0 || height <= 0) return Status::Fail("the picture has no pixels (" + size + ")");
  if (width > kMaxPictureSide || height > kMaxPictureSide)
    return Status::Fail(size + " is more than the 65535 pixels a side may have");
  uint64_t bytes_per_pixel = stored_bits > 24 ? 4 : 3;
  // The side limit above keeps this product far below 64-bit overflow. Exactly 1 GiB still passes:
  // 16384 x 16384 at 32 bits stored is 4 bytes x 2^28 pixels = 2^30, and one more column is
  // refused.
  if (uint64_t(width) * uint64_t(height) * bytes_per_pixel > kMaxDecodedBytes)
    return Status::Fail(size + " is more than the 1 GiB a decoded picture may take");
  return Status::Ok();
}

namespace codec {
// The destination's depth need not equal the stored one, since decoders convert. The stride may
// exceed the row but not fall short: 100 pixels at 24 bits need at least 300 bytes.
Status CheckDestination(const PictureInfo& info, const RasterImage& d) {
  if (d.pixels == nullptr || d.width != info.width || d.height != info.height ||
      (d.bits != 8 && d.bits != 24) || d.stride < d.width * (d.bits / 8))
    return Status::Fail("destination does not fit the picture");
  return Status::Ok();
}
}  // namespace codec

// The caller's type alone picks the codec; the content is not examined here to choose another.
Result<std::unique_ptr<PictureDecoder>> OpenPictureDecoder(std::span<const uint8_t> bytes,
                                                           PictureType type) {
  if (bytes.empty()) return Status::Fail("empty picture file");
  switch (type) {
    case PictureType::kJpeg:
      return codec::OpenJpeg(bytes);
    case PictureType::kPng:
      return codec::OpenPng(bytes);
    case PictureType::kGif:
      return codec::OpenGif(bytes);
    case PictureType::kTiff:
      return codec::OpenTiff(bytes);
    case PictureType::kBmp:
      return codec::OpenBmp(bytes);
    case PictureType::kUnknown:
      return Status::Fail("unknown picture type");
    default:
      return Status::Fail("picture type " + std::to_string(int(type)) + " is not supported");
  }
}

// On failure the callback is never called, so no row is reported as final.
Status PictureDecoder::ReadInBands(const RasterImage& destination,
                                   const RowsDecoded& rows_decoded) {
  Status read = ReadInto(destination);
  if (read) rows_decoded(destination.height);
  return read;
}

// Only the depth of `band` is used here. The picture passed to the callback is freed on return, so
// the callback must not keep its pixels.
Status PictureDecoder::ReadThroughBand(const RasterImage& band, const BandDecoded& band_decoded) {
  PlainPicture whole = PlainPicture::Create(info_.width, info_.height, band.bits);
  if (!whole) return OutOfMemory("the decoded picture");
  Status read = ReadInto(whole.image());
  if (read) band_decoded(whole.image(), 0);
  return read;
}

Result<DecodedPicture> DecodePicture(std::span<const uint8_t> bytes, PictureType type,
                                     int destination_bits) {
  auto decoder = OpenPictureDecoder(bytes, type);
  if (!decoder) return decoder.failure();
  DecodedPicture out;
  // This keeps the depth as stored, which can differ from the picture's: a PNG with alpha decoded
  // to 24 bits still says 32.
  out.info = (*decoder)->info();
  out.picture = PlainPicture::Create(out.info.width, out.info.height, destination_bits);
  if (!out.picture) return OutOfMemory("the decoded picture");
  Status read = (*decoder)->ReadInto(out.picture.image());
  if (!read) return read.failure();
  return out;
}

Result<DecodedPicture> DecodePictureFile(const std::string& path, int destination_bits) {
  PictureType type = PictureTypeFromName(path.c_str());
  if (type == PictureType::kUnknown) return Status::Fail("unknown picture type: " + path);
  auto bytes = ReadFileBytes(path);
  if (!bytes) return bytes.failure();
  return DecodePicture(*bytes, type, destination_bits);
}

Result<DecodedPicture> DecodePictureFileForPreview(const std::string& path, int destination_bits,
                                                   int32_t min_side) {
  const PictureType type = PictureTypeFromName(path.c_str());
  if (type == PictureType::kUnknown) return Status::Fail("unknown picture type: " + path);
  auto bytes = ReadFileBytes(path);
  if (!bytes) return bytes.failure();
  auto decoder = OpenPictureDecoder(*bytes, type);
  if (!decoder) return decoder.failure();
  const PictureInfo full = (*decoder)->info();
  // The strongest reduction is tried first. With min_side 200, 1000 x 600 fails at 8 (125 x 75)
  // and at 4 (250 x 150) and is asked for at 2 (500 x 300). If no request is granted, the decoder
  // stays at full size.
  for (int denominator : {8, 4, 2}) {
    if (full.width / denominator >= min_side && full.height / denominator >= min_side &&
        (*decoder)->ReduceWhileDecoding(denominator))
      break;
  }
  DecodedPicture out;
  // Asked again because a granted reduction changes the size, and the destination must match the
  // new one exactly.
  out.info = (*decoder)->info();
  out.picture = PlainPicture::Create(out.info.width, out.info.height, destination_bits);
  if (!out.picture) return OutOfMemory("the decoded picture");
  if (Status read = (*decoder)->ReadInto(out.picture.image()); !read) return read.failure();
  return out;
}

// Reads the whole file but decodes no rows. A type the name reveals but no codec opens fails here
// too.
Result<PictureInfo> ReadPictureInfo(const std::string& path) {
  PictureType type = PictureTypeFromName(path.c_str());
  if (type == PictureType::kUnknown) return Status::Fail("unknown picture type: " + path);
  auto bytes = ReadFileBytes(path);
  if (!bytes) return bytes.failure();
  auto decoder = OpenPictureDecoder(*bytes, type);
  if (!decoder) return decoder.failure();
  return (*decoder)->info();
}

Result<std::vector<uint8_t>> EncodePicture(PictureType type, const RasterImage& picture,
                                           int quality) {
  if (!picture.HasPixels() || (picture.bits != 8 && picture.bits != 24))
    return Status::Fail("only 8- and 24-bit pictures can be encoded");
  switch (type) {
    case PictureType::kJpeg:
      // The quality dialog lets 0 through; the encoder's own floor is 1.
      return codec::EncodeJpeg(picture, std::clamp(quality, 1, 100));
    case PictureType::kBmp:
      return codec::EncodeBmp(picture);
    case PictureType::kPng:
      return codec::EncodePng(picture);
    case PictureType::kGif:
      return codec::EncodeGif(picture);
    case PictureType::kTiff:
      return codec::EncodeTiff(picture);
    default:
      return Status::Fail("picture type " + std::to_string(int(type)) + " cannot be encoded");
  }
}

// Clamps quality just as EncodePicture does, so both give the same bytes for values such as 0 or
// 101 too.
Result<std::vector<uint8_t>> EncodeJpegRows(int32_t width, int32_t height, int bits, int quality,
                                            const RowBandSource& source) {
  return codec::EncodeJpegRows(width, height, bits, std::clamp(quality, 1, 100), source);
}

}  // namespace lumo
