#pragma once
// The program's side of page-layout files: a printer-3 document exported through the page-layout
// bridge after Save has composed it, and a layout file imported into a new editor window. The
// bridge is loaded by name for each export or import and unloaded after it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/editor_host.h"
#include "editor/editor_window.h"
#include "pagelayout/page_records.h"
#include "platform/memory_manager.h"
#include "platform/result.h"

namespace lumo {

// Fixed texts of the export and import (not looked up); the system's text follows each.
inline constexpr const char* kLibraryErrorCaption = "Library Error";
inline constexpr const char* kExportFunctionError = "LumoTo720MPagelayoutFuction Error";
inline constexpr const char* kImportFunctionError = "ExportFuction Error";
inline constexpr const char* kReleaseFunctionError = "g_ReleasePagelayout Error";
// The bridge's text for a file it cannot read; the program says it too for a page of no paper.
inline constexpr const char* kOpenLayoutFileFailedText = "OpenLayoutFile Failed";

// What the bridge shows through the program: its Save As dialog and its message boxes.
class PageLayoutDialogs {
 public:
  virtual ~PageLayoutDialogs() = default;
  // The full path chosen, nothing on Cancel. The dialog asks before replacing a file and adds
  // `default_extension` to a name typed without one.
  virtual std::optional<std::string> AskSavePath(const std::vector<FileFilter>& filters,
                                                 const std::string& default_extension,
                                                 const std::string& proposed_name) = 0;
  // One OK button, warning icon.
  virtual void ShowBridgeMessage(const std::string& text, const std::string& caption) = 0;
  // What exactly went wrong behind the bridge's last message.
  virtual void ReportDetail(const std::string&) {}
};

// One of the eight page sizes of the page-layout printer.
struct PageLayoutKind {
  int32_t height = 0;
  int32_t width = 0;
  int32_t paper = 0;
  int32_t orientation = 1;
  const char* label = "";  // "4x6"
};
std::optional<PageLayoutKind> PageLayoutKindFor(int32_t page_height, int32_t page_width);
// "%s.vpg --> P720M 6x9 Photo" after an export, with two blanks before "-->" after an import;
// an unknown size gives the export fallback "%s --> P720M 4x6 Photo" and no import title.
std::string ExportTitle(const std::string& name, int32_t page_height, int32_t page_width);
std::optional<std::string> ImportTitle(const std::string& name, int32_t page_height,
                                       int32_t page_width);

// Exchanges the first and third byte of each pixel of a 24-bit picture in its own block. Only the
// width's pixels are touched: a row's padding and the next row stay as they are.
void ExchangeRedBlue(const PictureRecord& picture);

// The groups (1-4) that hold frames, in the order A to D: what an export writes, closed up, so
// that every frame goes out whatever the numbers of the groups around it.
std::vector<uint32_t> ExportedGroups(const TemplateDocument& document);
// A page-layout file keeps one frame size a group; the failure names the first frame of another
// size than its group's first frame, and that size.
Status CheckGroupFrameSizes(const TemplateDocument& document);

// The bridge's filter text ("description|pattern|...") as filter pairs.
std::vector<FileFilter> ParseBridgeFilter(const std::string& filter);

struct PageLayoutExportOutcome {
  bool exported = false;  // the document had what an export needs and the bridge was called
  bool written = false;   // the bridge wrote the file
};

// Exports the editor's document (composed by Save just before); its name and title follow the
// page's name whatever the bridge returned. Messages and the busy cursor go to the editor's host.
PageLayoutExportOutcome ExportPageLayout(EditorWindow& editor, PageLayoutDialogs& dialogs);

// The main window's own copy of the most recently imported page; zero-filled until then.
class PageModeCopy {
 public:
  PageModeCopy();
  PageModeCopy(const PageModeCopy&) = delete;
  PageModeCopy& operator=(const PageModeCopy&) = delete;

  // Drops the earlier content and copies the page, its pictures and (for 1 to 4 groups) its
  // groups. False when the page's records do not hold together; the copy is then empty.
  bool Replace(const PageModeData& page);
  PageModeData& record() { return record_; }
  const PageModeData& record() const { return record_; }
  const PictureRecord* template_picture() const { return content_.template_picture; }
  const PictureRecord* mask() const { return content_.mask; }

 private:
  void Clear();

  PageModeData record_{};
  PageContent content_{};
  PictureRecord template_{};
  PictureRecord mask_{};
  std::vector<uint8_t> template_pixels_;
  std::vector<uint8_t> mask_pixels_;
  std::vector<FrameGroup> groups_;
  std::vector<std::vector<FramePosition>> positions_;
};

struct ImportedFrame {
  Rect rect;
  uint32_t group = 0;
};

// The frames a page gives, in order: each group's positions with the group's frame size, at most
// the low byte of the frame count. Groups without frames are closed up (A, -, C gives A, B), as
// the editor never leaves a gap.
std::vector<ImportedFrame> ImportedFrames(const PageModeData& page);

struct PageLayoutImportOutcome {
  // The bridge handed a page back; the frame's printer becomes 3 and its name the page's.
  bool page_read = false;
  std::string page_name;
  std::vector<ImportedFrame> frames;
  // The filled editor; null when no page came back or its window could not be made (a box said
  // why).
  std::unique_ptr<EditorWindow> editor;
};

// Imports the layout file into a new editor window of printer 3, keeping the page in `copy`.
// The frame counts the document on success. `fixed_zoom` (when positive) replaces the zoom that
// fits the document area.
PageLayoutImportOutcome ImportPageLayout(EditorHost& host, MemoryManager* memory,
                                         const std::string& path, PageLayoutDialogs& dialogs,
                                         PageModeCopy& copy, double fixed_zoom = 0.0);

}  // namespace lumo
