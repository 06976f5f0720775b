#include <ostream>

#include "cli/cli_report.h"
#include "cli/lumo_cli.h"
#include "imaging/picture_codec.h"

namespace lumo::cli {

int PictureInfoCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const Reporter report(err, "picture-info");
  if (args.size() != 1) {
    err << "Usage: lumo picture-info FILE\n";
    return kExitUsage;
  }
  const std::string& path = args[0];
  PictureType type = PictureTypeFromName(path.c_str());
  if (type == PictureType::kUnknown) {
    report.Reason(path, kNotAPictureName);
    return kExitFailed;
  }
  // The header alone can look fine in a truncated file: decode it all before vouching for it.
  auto decoded = DecodePictureFile(path, 24);
  if (!decoded) {
    report.Reason(path, decoded.error());
    return kExitFailed;
  }
  const PictureInfo& info = decoded->info;
  out << "type " << int(type) << "\n"
      << "width " << info.width << "\n"
      << "height " << info.height << "\n"
      << "bits " << info.bits << "\n";
  return kExitSuccess;
}

}  // namespace lumo::cli
