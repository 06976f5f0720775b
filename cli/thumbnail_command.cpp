#include <ostream>

#include "cli/lumo_cli.h"
#include "fileformat/template_file.h"
#include "imaging/picture_codec.h"

namespace lumo::cli {

int ThumbnailCommand(const std::vector<std::string>& args, std::ostream&, std::ostream& err) {
  if (args.size() != 2) {
    err << "Usage: lumo thumbnail FILE OUT\n";
    return 1;
  }
  const std::string& path = args[0];
  const std::string& output = args[1];
  PictureType type = PictureTypeFromName(output.c_str());
  if (type != PictureType::kPng && type != PictureType::kBmp && type != PictureType::kJpeg) {
    err << "lumo: " << output << ": the thumbnail is written as .png, .bmp or .jpg\n";
    return 1;
  }
  // The transfer dialog's steps: open, check, thumbnail.
  TemplateFile file(nullptr);
  Status opened = file.OpenFile(path.c_str(), FileAccess::kRead);
  if (opened) opened = file.IsTemplateFile();
  if (!opened) {
    err << "lumo: " << path << ": no thumbnail: " << opened.message() << "\n";
    return 2;
  }
  Result<PlainPicture> thumbnail = file.ReadThumbnail();
  if (!thumbnail) {
    if (thumbnail.code() == StatusCode::kOutOfMemory)
      err << "lumo: " << path << ": " << thumbnail.error() << "\n";
    else
      err << "lumo: " << path << ": no thumbnail: " << thumbnail.error() << "\n";
    return 2;
  }
  auto bytes = EncodePicture(type, thumbnail->image(), 90);
  if (!bytes) {
    err << "lumo: " << output << ": " << bytes.error() << "\n";
    return 2;
  }
  if (Status written = WriteFileReplacing(PosixFileSystem(), output, *bytes); !written) {
    err << "lumo: " << output << ": " << written.message() << "\n";
    return 2;
  }
  return 0;
}

}  // namespace lumo::cli
