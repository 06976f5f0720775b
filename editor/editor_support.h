#pragma once
// Texts and small rules the editor's commands share: the picture file dialog, the status-bar
// help texts, the group letters and the busy cursor of one command.

#include <cstdint>
#include <string>
#include <vector>

#include "document/template_document.h"
#include "editor/editor_host.h"

namespace lumo {

// English keys for LookupText; their sections are named beside them.
inline constexpr const char* kAddSection = "Add";  // the file dialog titles
inline constexpr const char* kOpenTemplateTitle = "Open Lumo Template";
inline constexpr const char* kOpenMaskTitle = "Open Mask";
inline constexpr const char* kOpenWatermarkTitle = "Open Watermark";
inline constexpr const char* kOpenGoldTitle = "Open Gold";
inline constexpr const char* kStatusSection = "Status";  // pane 2 help
inline constexpr const char* kPictureHelp =
    "Using \"Shift\" Key with cursor and moving the square corner at the same time to change the "
    "selected area size with the same ratio.";
inline constexpr const char* kFrameHelp =
    "Using \"Shift\" Key with cursor and moving the square corner at the same time to change the "
    "selected area size with the same ratio. It will change any photo size in the same group.";
// Message boxes without caption, section "Error".
inline constexpr const char* kImageFileIncorrect = "Image file incorrect!";
inline constexpr const char* kWithoutPictureLibrary = "Without QKImgRW.dll";
// The deletion rule's messages, section "Error", caption "Warnning".
inline constexpr const char* kDeleteGroupAFirst =
    "You must delete Group A before you delete Group B";
inline constexpr const char* kDeleteGroupBFirst =
    "You must delete Group B before you delete Group C";
inline constexpr const char* kDeleteGroupCFirst =
    "You must delete Group C before you delete Group D";

// Every frame the editor makes has this line width (page pixels).
inline constexpr uint32_t kEditorFrameLineWidth = 6;

// The open dialog's filters for pictures, in their order.
std::vector<FileFilter> PictureFileFilters();

// "Group A" ... "Group D" (groups outside 1-4 show as A).
std::string GroupName(uint32_t group);

// The first photo frame of the group from the bottom, or null.
LayerEntry* FirstFrameOfGroup(const TemplateDocument& document, uint32_t group);
int CountFramesOfGroup(const TemplateDocument& document, uint32_t group);

// The deletion rule: removing `entry` would leave its group (A-C) empty while a frame of a higher
// group exists. The message key then, else null.
const char* GroupRemovalRefusal(const TemplateDocument& document, const LayerEntry& entry);

// The busy cursor for the length of one command, or until Off (before a message of the command).
class BusyCursor {
 public:
  explicit BusyCursor(EditorHost& host) : host_(host) { host_.SetBusy(true); }
  ~BusyCursor() { Off(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
  void Off() {
    if (on_) host_.SetBusy(false);
    on_ = false;
  }

 private:
  EditorHost& host_;
  bool on_ = true;
};

}  // namespace lumo
