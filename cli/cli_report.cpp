/*
 * Number parsing and picture output for the command line tool, with failures told through a
 * Reporter and returned as an exit status.
 */
#include "cli/cli_report.h"

#include <cerrno>
#include <cstdlib>

#include "cli/lumo_cli.h"
#include "imaging/picture_codec.h"
#include "platform/file_io.h"

namespace lumo::cli {

std::optional<long long> ParseWholeNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  // strtoll reports overflow only by setting errno, so an old value must be cleared first.
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // "12x" stops at the 'x' and is refused.
  if (errno != 0 || *end != '\0') return std::nullopt;
  return value;
}

int WritePictureOut(const Reporter& report, const std::string& path, PictureType type,
                    const RasterImage& picture) {
  auto bytes = EncodePicture(type, picture, 90);
  if (!bytes) {
    report.Reason(path, bytes.error());
    return kExitFailed;
  }
  if (Status written = WriteFileReplacing(PosixFileSystem(), path, *bytes); !written) {
    report.Reason(path, written.message());
    return kExitFailed;
  }
  return kExitSuccess;
}

}  // namespace lumo::cli
