#pragma once
// Opening a template file the way the editor's Open command does, without any window: the kind
// from the name, then the reader's steps in the opener's order. The editor fills a new document
// from the result; `lumo info` prints it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "document/page_size_table.h"
#include "fileformat/file_kind.h"
#include "fileformat/template_file.h"
#include "imaging/raster_image.h"

namespace lumo {

// The opener's messages, as English keys for LookupText (section "Error", caption "Error").
inline constexpr const char* kCantOpenMessage = "Can't open the file !";
inline constexpr const char* kFormatErrorMessage =
    "The file format is error and can't open this file!";

struct OpenedTemplate {
  std::string kind;  // the name's last three characters, lower case
  PrinterModel printer = kPrinterKxR900;
  PaperKind paper = PaperKind::kPhoto;
  Orientation orientation = kPortrait;  // 1 portrait, 2 landscape
  bool legacy = false;
  uint16_t flags = 0;
  uint8_t frame_count = 0;
  uint8_t group_count = 0;
  std::vector<TagEntry> tags;  // empty for the legacy layout
  PlainPicture template_picture;
  PlainPicture mask;
  PlainPicture watermark;  // empty unless flag bit 0
  PlainPicture gold;       // empty unless flag bit 1
  std::vector<FrameRecord> frames;
  PlainPicture thumbnail;         // current layout; empty when absent or unreadable
  std::string thumbnail_problem;  // why it is empty, when it is
};

struct OpenTemplateOutcome {
  std::optional<OpenedTemplate> opened;
  // On failure: the program's message (one of the two above; empty for a page-layout file, which
  // the page-layout import opens) and what exactly was wrong.
  std::string message;
  std::string detail;
  bool ok() const { return opened.has_value(); }
};

// How the picture streams are decoded: one after the other, or side by side on threads.
enum class StreamDecoding { kOneByOne, kSideBySide };

OpenTemplateOutcome OpenTemplate(const std::string& path, FileSystem* files = nullptr,
                                 StreamDecoding decoding = StreamDecoding::kOneByOne);
// The same steps on bytes in memory, the file's name giving its kind.
OpenTemplateOutcome OpenTemplateBytes(std::span<const uint8_t> bytes, std::string_view name,
                                      StreamDecoding decoding = StreamDecoding::kOneByOne);

// OpenTemplate of one file on a thread of its own, its streams side by side, started before the
// program is ready to show the file, so the reading and decoding overlap the rest of the start.
// Take() waits for the outcome; without a thread to be had it reads the file itself.
class OpenTemplateAhead {
 public:
  explicit OpenTemplateAhead(std::string path);
  ~OpenTemplateAhead();
  OpenTemplateAhead(const OpenTemplateAhead&) = delete;
  OpenTemplateAhead& operator=(const OpenTemplateAhead&) = delete;

  const std::string& path() const { return path_; }
  // Once only.
  OpenTemplateOutcome Take();

 private:
  std::string path_;
  OpenTemplateOutcome outcome_;
  std::thread reader_;
};

}  // namespace lumo
