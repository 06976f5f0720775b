#include "cli/cli_report.h"

#include "imaging/picture_codec.h"

namespace lumo::cli {

std::string PictureFileProblem(const std::string& path) {
  const PictureType type = PictureTypeFromName(path);
  if (type == PictureType::kUnknown)
    return "not a picture file this program reads (the name ends in none of .jpg, .jpeg, .bmp, "
           ".gif, .tif, .tiff, .png)";
  auto bytes = ReadFileBytes(path);
  if (!bytes) return bytes.error();
  auto decoder = OpenPictureDecoder(*bytes, type);
  if (!decoder) return decoder.error();
  const int bits = (*decoder)->info().bits;
  if (bits != 8 && bits != 24 && bits != 32)
    return "a picture of " + std::to_string(bits) + " bits per pixel; 8, 24 and 32 are read";
  auto decoded = DecodePicture(*bytes, type, 24);
  if (!decoded) return decoded.error();
  return "the picture reads, but the layer's pictures cannot be made from it (out of memory?)";
}

}  // namespace lumo::cli
