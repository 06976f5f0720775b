#pragma once
// The New command without windows: the New dialog's state and lists, the window titles, the
// sticker papers' preset frames, opening an editor for a printer, paper and orientation, and the
// command states after New and Open.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/page_size_table.h"
#include "editor/editor_host.h"
#include "editor/editor_window.h"
#include "platform/memory_manager.h"
#include "platform/raster_record.h"

namespace lumo {

// Control numbers of the New dialog.
namespace new_dialog {
inline constexpr int kNameLabel = 1006, kNameBox = 1013;
inline constexpr int kPrinterLabel = 1001, kPrinterList = 1000;
inline constexpr int kPaperLabel = 1003, kPaperList = 1002;
inline constexpr int kPortrait = 1004, kLandscape = 1005;
inline constexpr int kOk = 1, kCancel = 2;
}  // namespace new_dialog

struct ListItem {
  std::string text;
  int32_t data = 0;  // the item's own index
};

struct ControlText {
  int control = 0;
  std::string text;
};

// What the dialog returns on OK.
struct NewDocumentChoice {
  std::string name;
  int32_t printer = 0;
  int32_t paper = 0;
  int32_t orientation = 1;
};

class NewDocumentDialog {
 public:
  // `number` is the frame's DocumentCounter + 1, the number in the default name.
  explicit NewDocumentDialog(int number);

  // Texts through LookupText in section "New".
  static std::string Caption();
  static std::vector<ControlText> ControlTexts();
  static std::vector<ListItem> PrinterItems();
  // A printer's paper list; printers outside 0-3 have printer 0's.
  static std::vector<ListItem> PaperItems(int32_t printer);

  // The edit box's starting text.
  const std::string& default_name() const { return default_name_; }
  const std::vector<ListItem>& paper_items() const { return paper_items_; }
  int32_t printer() const { return printer_; }
  int32_t paper() const { return paper_; }
  int32_t orientation() const { return orientation_; }

  // Selection confirmed in the printer list: the paper list starts again at its first item.
  void PrinterChosen(int32_t index);
  void PaperChosen(int32_t index);
  void PortraitClicked() { orientation_ = 1; }
  void LandscapeClicked() { orientation_ = 2; }
  // OK with the edit box's text (cut to 259 characters).
  NewDocumentChoice Accept(const std::string& name) const;

 private:
  int32_t printer_ = 0;
  int32_t paper_ = 0;
  int16_t orientation_ = 1;
  std::string default_name_;
  std::vector<ListItem> paper_items_;
};

// The new editor window's title for a printer and paper chosen in the New dialog.
std::string NewDocumentTitle(int32_t printer, int32_t paper, const std::string& name);

// The locked group-A frames of the sticker papers (printer 0 with paper 2 or 3), page rectangles
// in the order they are added; empty for every other printer and paper.
std::vector<Rect> PresetFrameLayout(int32_t printer, int32_t paper, int32_t orientation);

// An editor opened for a printer, paper and orientation with its empty page; null when the page
// pictures cannot be made. `fixed_zoom` (when positive) replaces the zoom that fits the area.
std::unique_ptr<EditorWindow> OpenEditorWindow(EditorHost& host, MemoryManager* memory,
                                               int32_t printer, int32_t paper, int32_t orientation,
                                               const std::string& title, double fixed_zoom = 0.0);

// The New command after the dialog's OK: titled editor, busy cursor, presets, command states.
// The frame keeps the printer and name and counts the document itself.
std::unique_ptr<EditorWindow> CreateNewDocument(EditorHost& host, MemoryManager* memory,
                                                const NewDocumentChoice& choice);

// The printer rules behind the enabling: only the KX-R900 takes a watermark and a gold layer, and
// only it and the 720M offer the next photo group once a group has a frame (the others stay at
// group A).
inline bool TakesWatermarkAndGold(int32_t printer) {
  return printer == kPrinterKxR900;
}
inline bool ChainsPhotoGroups(int32_t printer) {
  return printer == kPrinterKxR900 || printer == kPrinter720M;
}

// The frame's command states after a successful New or Open of a document of this printer.
void EnableAfterNew(EditorHost& host, int32_t printer);
void EnableAfterOpen(EditorHost& host, int32_t printer);

}  // namespace lumo
