#pragma once
// The format converter without its window: which names of a folder are legacy templates, what
// each becomes, and the conversion of one legacy v4a file into a current w4a file (4x6 photo),
// optionally turned upside down on the way.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fileformat/template_file.h"
#include "imaging/raster_image.h"
#include "platform/file_io.h"
#include "platform/result.h"

namespace lumo {

// Texts of the dialog, looked up in this section with the English text as key.
inline constexpr const char* kConvertSection = "FormatConvert";
inline constexpr const char* kConvertCaption = "Format Converter";
inline constexpr const char* kConvertRotateText = "Rotate 180";
inline constexpr const char* kConvertButtonText = "Convert";
inline constexpr const char* kConvertCancelText = "Cancel";
inline constexpr const char* kConvertSourceLabel = "Source";
inline constexpr const char* kConvertDestinationLabel = "Destination";
// The labels above the two fields.
inline constexpr const char* kConvertSourceFieldLabel = "Source folder";
inline constexpr const char* kConvertDestinationFieldLabel = "Destination folder";
// The progress window of a run.
inline constexpr const char* kConvertProgressText = "Converting";
// Shown as they are, without a lookup; %s stands for the field's text.
inline constexpr const char* kSourceWrongPathMessage = "Source %s is wrong path";
inline constexpr const char* kDestinationWrongPathMessage = "Destination %s is wrong path";
inline constexpr const char* kConvertErrorMessage = "Format Convert Error";
inline constexpr const char* kConvertErrorCaption = "Error";

// Control numbers of the Format Converter dialog (218).
namespace convert_dialog {
inline constexpr int kDialog = 218;
inline constexpr int kSource = 1023, kDestination = 1024, kRotate = 1027, kConvert = 1025;
inline constexpr int kCancel = 2;
}  // namespace convert_dialog

// Every w4a file the converter writes is printer 0, paper 0 at this JPEG quality.
inline constexpr int kConvertQuality = 75;
// The stored width handed to the legacy frame reading, which does not use it.
inline constexpr int32_t kConvertStoredWidth = 1632;

// Longer than four characters and ending in "v4a" in any case; no dot is needed before it.
bool IsLegacyTemplateName(std::string_view name);
// The name with its last three characters replaced by "w4a"; the rest keeps its case.
std::string ConvertedTemplateName(std::string_view name);

// `message` with the first %s replaced by `text` (the text is never read as a format).
std::string WithPathText(std::string_view message, std::string_view text);
// The wrong-path message for the first of the two that is empty or not an existing folder, or
// an empty text when both are folders.
std::string CheckConvertFolders(const std::string& source, const std::string& destination);

// What a drop on a folder field puts in: the first dropped item that is a folder, or else the
// folder of the first dropped file; empty when nothing was dropped.
std::string FolderForDrop(const std::vector<std::string>& dropped);

// What a legacy file holds, for the time of its conversion.
struct LegacyContent {
  uint16_t flags = 0;  // kFlagWatermark, kFlagGold
  uint8_t frame_count = 0;
  uint8_t group_count = 0;
  PlainPicture template_picture;
  PlainPicture mask;
  PlainPicture watermark;  // used only when the flags announce it
  PlainPicture gold;       // likewise
  std::vector<FrameRecord> frames;
};

// Reads the file with the template reader in the converter's order; a file without frames or
// groups is refused. `files` null means the real file system.
Result<LegacyContent> ReadLegacyContent(const std::string& path, FileSystem* files = nullptr);
// The turn by 180 degrees: template and mask, the watermark and gold when announced (pictures of
// 8 and 24 bits; others stay as they are), and every frame about the template's size.
Status TurnContentHalf(LegacyContent& content);
// Writes `content` as a w4a file. An existing target is replaced only by a complete file; a
// target that nobody may write stays as it is. The template is blended in place.
Status WriteConvertedContent(LegacyContent& content, const std::string& target,
                             FileSystem* files = nullptr);
// All three steps for one file; on failure the target is as it was.
Status ConvertLegacyFile(const std::string& source, const std::string& target, bool rotate_half,
                         FileSystem* files = nullptr);

}  // namespace lumo
