/*
 * Converts one legacy template file into the current format and supplies the name and folder
 * checks a run needs around that. The data travels in a LegacyContent: reading fills and validates
 * it, the optional half turn rewrites its pictures and frames, and writing clips the frames and
 * hands everything to the template writer. Turning and writing both change the content in place,
 * so one LegacyContent serves one target. The flags from the header decide in each of these steps
 * whether the watermark and the gold picture take part.
 */
#include "convert/format_converter.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "fileformat/file_kind.h"
#include "fileformat/stored_layout.h"
#include "imaging/rotation.h"

namespace lumo {
namespace {

constexpr std::string_view kLegacyKind = "v4a";
constexpr std::string_view kConvertedKind = "w4a";

bool IsFolder(const std::string& path) {
  // With the error_code overload a path that cannot be examined counts as no folder instead of
  // throwing.
  std::error_code error;
  return !path.empty() && std::filesystem::is_directory(path, error);
}

// Opening anything but a regular file could block (a pipe) or read a device.
Status CheckRegularFile(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  // Tested before `error`, because a missing file may set the error code as well and would then
  // get the general message.
  if (status.type() == fs::file_type::not_found)
    return Status::Fail("cannot open " + path + ": no such file");
  if (error) return Status::Fail("cannot open " + path + ": " + error.message());
  if (status.type() == fs::file_type::directory) return Status::Fail(path + " is a folder");
  if (status.type() != fs::file_type::regular) return Status::Fail(path + " is not a regular file");
  return Status::Ok();
}

// A target that exists and is read-only is left alone, as a plain overwrite would leave it;
// replacing it by renaming would not ask the file's own permissions.
Status CheckTargetWritable(const std::string& target) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(target, error);
  // A target that does not exist yet, or cannot be examined, passes here; opening it for writing
  // decides what happens.
  if (error || status.type() != fs::file_type::regular) return Status::Ok();
  constexpr fs::perms kAnyWrite =
      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  // The mode bits are tested as well as access(), since access() lets root write even to a file
  // with mode 0444.
  if ((status.permissions() & kAnyWrite) == fs::perms::none || ::access(target.c_str(), W_OK) != 0)
    return Status::Fail(target + " is read-only");
  return Status::Ok();
}

// Turns one picture by 180 degrees in place; other depths than 8 and 24 bits stay as they are.
Status TurnPictureHalf(PlainPicture& picture, const char* what) {
  // A picture the file does not have needs no turning and counts as done.
  if (!picture) return Status::Ok();
  const int bits = picture.image().bits;
  if (bits != 8 && bits != 24) return Status::Ok();
  // The turn goes into a second picture that replaces the first only on success, so a failure
  // leaves `picture` unchanged.
  PlainPicture turned;
  if (Status s = RotateHalf(picture.image(), turned); !s) {
    if (s.code() == StatusCode::kOutOfMemory)
      return OutOfMemory(std::string("the ") + what + " turned");
    return Status::Fail(std::string("the ") + what + " cannot be turned: " + s.message());
  }
  picture = std::move(turned);
  return Status::Ok();
}

}  // namespace

bool IsLegacyTemplateName(std::string_view name) {
  // "a.v4a" has five characters and passes; ".v4a" has four and does not.
  return name.size() > 4 && NameEndsWithKind(name, kLegacyKind);
}

std::string ConvertedTemplateName(std::string_view name) {
  // "Card.V4A" becomes "Card.w4a". The test for fewer than three characters keeps the unsigned
  // subtraction from wrapping round; such a name becomes just "w4a".
  std::string out(name.substr(0, name.size() < 3 ? 0 : name.size() - 3));
  return out + std::string(kConvertedKind);
}

std::string WithPathText(std::string_view message, std::string_view text) {
  std::string out(message);
  const size_t at = out.find("%s");
  // The text goes in after the only search, so a "%s" inside a path stays as it is.
  if (at != std::string::npos) out.replace(at, 2, text);
  return out;
}

std::string CheckConvertFolders(const std::string& source, const std::string& destination) {
  if (!IsFolder(source)) return WithPathText(kSourceWrongPathMessage, source);
  if (!IsFolder(destination)) return WithPathText(kDestinationWrongPathMessage, destination);
  return {};
}

std::string FolderForDrop(const std::vector<std::string>& dropped) {
  for (const std::string& path : dropped)
    if (IsFolder(path)) return path;
  if (dropped.empty()) return {};
  // Only the first item counts here: "/a/b.v4a" gives "/a".
  return std::filesystem::path(dropped.front()).parent_path().string();
}

Result<LegacyContent> ReadLegacyContent(const std::string& path, FileSystem* files) {
  if (Status s = CheckRegularFile(path); !s) return s.failure();
  TemplateFile reader(nullptr, files);
  auto refused = [](const char* step, const Status& why) {
    return Status::Fail(std::string(step) + ": " + why.message());
  };
  if (Status s = reader.OpenFile(path.c_str(), FileAccess::kRead); !s) return s.failure();
  if (Status s = reader.IsTemplateFile(); !s) return refused("not a template file", s);
  LegacyContent c;
  auto header = reader.ReadHeader();
  if (!header) return refused("the header cannot be read", header.status());
  c.flags = header->flags;
  c.frame_count = header->frame_count;
  c.group_count = header->group_count;
  // Checked before the pictures are read, so a header without frames or groups is refused early.
  if (c.frame_count == 0 || c.group_count == 0)
    return Status::Fail("the header gives " + std::to_string(c.frame_count) + " photo frames in " +
                        std::to_string(c.group_count) + " groups; both must be above 0");
  auto pictures = reader.ReadPictures();
  if (!pictures) return refused("the pictures cannot be read", pictures.status());
  c.template_picture = std::move(pictures->template_picture);
  c.mask = std::move(pictures->mask);
  c.watermark = std::move(pictures->watermark);
  c.gold = std::move(pictures->gold);
  if (!c.template_picture) return Status::Fail("the file has no template picture");
  if (!c.mask) return Status::Fail("the file has no mask picture");
  auto frames = reader.ReadFrames(kConvertStoredWidth);
  if (!frames) return refused("the photo frames cannot be read", frames.status());
  c.frames = std::move(*frames);
  // The header keeps only the low byte of a single group's frame count; writing that many of
  // more records would drop frames without a word.
  if (c.frames.size() != c.frame_count)
    return Status::Fail("the file holds " + std::to_string(c.frames.size()) +
                        " photo frames; a template holds at most 255");
  // A picture the flags do not announce is dropped, even if the reader returned one, so the
  // content and its flags agree from here on.
  if (!(c.flags & kFlagWatermark)) c.watermark.Reset();
  if (!(c.flags & kFlagGold)) c.gold.Reset();
  return c;
}

Status TurnContentHalf(LegacyContent& content) {
  if (Status s = TurnPictureHalf(content.template_picture, "template"); !s) return s;
  if (Status s = TurnPictureHalf(content.mask, "mask"); !s) return s;
  if (content.flags & kFlagWatermark)
    if (Status s = TurnPictureHalf(content.watermark, "watermark"); !s) return s;
  if (content.flags & kFlagGold)
    if (Status s = TurnPictureHalf(content.gold, "gold picture"); !s) return s;
  // A half turn keeps width and height, so the size read after turning the template is also the
  // one the frames were placed in.
  const int32_t w = content.template_picture.image().width;
  const int32_t h = content.template_picture.image().height;
  if (w < 1 || h < 1) return Status::Ok();
  for (FrameRecord& f : content.frames) {
    // The copy is needed because each new edge comes from the opposite old one, and `left` is
    // overwritten before `right` is worked out. With w = 1800, a frame from 100 to 700 moves to
    // 1100 to 1700 and stays 600 wide.
    const FrameRecord old = f;
    f.left = w - old.right;
    f.top = h - old.bottom;
    f.right = w - old.left;
    f.bottom = h - old.top;
  }
  return Status::Ok();
}

Status WriteConvertedContent(LegacyContent& content, const std::string& target, FileSystem* files) {
  // Legacy files may let a frame hang over the picture's edge; what lies inside is converted.
  for (std::size_t k = 0; k < content.frames.size(); ++k) {
    // The clipped edges go back into `content`, and the frame number passed on counts from 1. A
    // frame that cannot be clipped ends the conversion before the target is opened.
    FrameRecord& f = content.frames[k];
    Result<Rect> inside = ClipFrameToPicture(int(k) + 1, Rect{f.left, f.top, f.right, f.bottom},
                                             content.template_picture.image().width,
                                             content.template_picture.image().height);
    if (!inside) return inside.status();
    f.left = inside->left;
    f.top = inside->top;
    f.right = inside->right;
    f.bottom = inside->bottom;
  }
  if (Status s = CheckTargetWritable(target); !s) return s;
  TemplateFile writer(nullptr, files);
  if (Status s = writer.OpenFile(target.c_str(), FileAccess::kWrite); !s) return s;
  (void)writer.SetKind(kPrinterKxR900, PaperKind::kPhoto);
  writer.SetQuality(kConvertQuality);
  // A null pointer tells the writer that there is no such picture; the flag decides, not whether
  // pixels are present.
  const RasterImage* watermark =
      (content.flags & kFlagWatermark) ? content.watermark.get() : nullptr;
  const RasterImage* gold = (content.flags & kFlagGold) ? content.gold.get() : nullptr;
  // The writer blends the template's pixels in place through this copy of its header.
  RasterImage template_picture = content.template_picture.image();
  // The span takes its length from frame_count, not from the vector. ReadLegacyContent makes sure
  // the two agree; a caller that fills the content itself must do the same, or the writer reads
  // past the frames.
  if (Status s = writer.WriteConverted(
          template_picture, content.mask.image(), watermark, gold,
          std::span<const FrameRecord>(content.frames.data(), content.frame_count),
          content.group_count);
      !s)
    return s;
  // The commit comes last, so each failure above returns before the target is replaced.
  return writer.CommitFile();
}

Status ConvertLegacyFile(const std::string& source, const std::string& target, bool rotate_half,
                         FileSystem* files) {
  auto content = ReadLegacyContent(source, files);
  if (!content) return content.status();
  if (rotate_half)
    if (Status s = TurnContentHalf(*content); !s) return s;
  // The turn has to be finished by now, because writing blends into the same template pixels and
  // clips the same frames.
  return WriteConvertedContent(*content, target, files);
}

}  // namespace lumo
