// Writing a proof: the encoder by the name's extension, then the file beside the target.
#include <cctype>

#include "compose/proof.h"
#include "imaging/picture_codec.h"
#include "platform/file_io.h"

namespace lumo {
namespace {

bool EndsWith(std::string_view name, std::string_view end) {
  if (name.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[name.size() - end.size() + i])) != end[i])
      return false;
  return true;
}

}  // namespace

ProofFileType ProofFileTypeFromName(std::string_view path) {
  if (EndsWith(path, ".jpg") || EndsWith(path, ".jpeg")) return ProofFileType::kJpeg;
  if (EndsWith(path, ".png")) return ProofFileType::kPng;
  if (EndsWith(path, ".bmp")) return ProofFileType::kBmp;
  if (EndsWith(path, ".tif") || EndsWith(path, ".tiff")) return ProofFileType::kTiff;
  return ProofFileType::kUnknown;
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
      return EncodePicture(PictureType::kTiff, page, quality);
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
