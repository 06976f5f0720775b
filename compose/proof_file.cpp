// Writing a proof: the encoder by the name's extension, then the file beside the target.
#include "compose/proof.h"
#include "imaging/picture_codec.h"
#include "platform/ascii.h"
#include "platform/file_io.h"

namespace lumo {

// Only the end of the name counts, in any case: "page.JPG" gives kJpeg. A name with none of the
// six endings gives kUnknown, which EncodeProof turns into a failure.
ProofFileType ProofFileTypeFromName(std::string_view path) {
  if (AsciiEndsWithIgnoringCase(path, ".jpg") || AsciiEndsWithIgnoringCase(path, ".jpeg"))
    return ProofFileType::kJpeg;
  if (AsciiEndsWithIgnoringCase(path, ".png")) return ProofFileType::kPng;
  if (AsciiEndsWithIgnoringCase(path, ".bmp")) return ProofFileType::kBmp;
  if (AsciiEndsWithIgnoringCase(path, ".tif") || AsciiEndsWithIgnoringCase(path, ".tiff"))
    return ProofFileType::kTiff;
  return ProofFileType::kUnknown;
}

// kUnknown leaves the switch and meets the failure below it. There is no default case, so a
// compiler that checks switches over enums can point here when a type is added.
Result<std::vector<uint8_t>> EncodeProof(ProofFileType type, const RasterImage& page, int quality) {
  switch (type) {
    case ProofFileType::kJpeg:
      return EncodePicture(PictureType::kJpeg, page, quality);
    case ProofFileType::kPng:
      return EncodePicture(PictureType::kPng, page, quality);
    case ProofFileType::kBmp:
      return EncodePicture(PictureType::kBmp, page, quality);
    case ProofFileType::kTiff:
      return EncodePicture(PictureType::kTiff, page, quality);
    case ProofFileType::kUnknown:
      break;
  }
  return Status::Fail("a proof is written as .jpg, .jpeg, .png, .bmp, .tif or .tiff");
}

Status WriteProof(const std::string& path, const RasterImage& page, int quality) {
  auto bytes = EncodeProof(ProofFileTypeFromName(path), page, quality);
  if (!bytes) return bytes.failure();
  // Reached only with a complete encoding in memory, so a page that cannot be encoded never
  // touches the file at `path`.
  return WriteFileReplacing(PosixFileSystem(), path, *bytes);
}

Status WriteProof(const std::string& path, const ProofPrint& print, int quality) {
  // Only JPEG is encoded band by band. Every other type, kUnknown included, is drawn as a whole
  // 24-bit page and handed to the overload above.
  if (ProofFileTypeFromName(path) != ProofFileType::kJpeg) {
    PlainPicture page = PlainPicture::Create(print.width(), print.height(), 24);
    if (!page) return OutOfMemory("the page");
    if (Status drawn = print.DrawBand(0, page.image()); !drawn) return drawn;
    return WriteProof(path, page.image(), quality);
  }
  // The encoder asks for a few rows at a time: they are drawn into its own scratch rows, which
  // stay in the cache, instead of into a page that every pass walks through memory again.
  Status drawn = Status::Ok();
  auto bytes =
      EncodeJpegRows(print.width(), print.height(), 24, quality,
                     [&](int32_t y, int32_t count, uint8_t* const* scratch, const uint8_t** rows) {
                       RasterImage band;
                       band.width = print.width();
                       band.height = count;
                       band.bits = 24;
                       // DrawBand gets scratch[0] alone as its base, so this counts on the scratch
                       // rows lying back to back without padding: a print 1200 wide needs them
                       // 3600 bytes apart.
                       band.stride = print.width() * 3;
                       band.pixels = scratch[0];
                       drawn = print.DrawBand(y, band);
                       for (int32_t i = 0; i < count; ++i) rows[i] = scratch[i];
                       return bool(drawn);
                     });
  // `drawn` is set inside the callback and checked before `bytes`, so the caller gets the
  // drawing's own reason and not the encoder's answer to a callback that returned false.
  if (!drawn) return drawn;
  if (!bytes) return bytes.failure();
  return WriteFileReplacing(PosixFileSystem(), path, *bytes);
}

}  // namespace lumo
