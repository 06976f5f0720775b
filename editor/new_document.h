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
#include "platform/result.h"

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
  PrinterModel printer = kPrinterKxR900;
  PaperKind paper = PaperKind::kPhoto;
  Orientation orientation = kPortrait;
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
  static std::vector<ListItem> PaperItems(PrinterModel printer);

  // The edit box's starting text.
  const std::string& default_name() const { return default_name_; }
  const std::vector<ListItem>& paper_items() const { return paper_items_; }
  PrinterModel printer() const { return printer_; }
  PaperKind paper() const { return paper_; }
  Orientation orientation() const { return orientation_; }

  // Selection confirmed in the printer list: the paper list starts again at its first item.
  void PrinterChosen(int32_t index);
  void PaperChosen(int32_t index);
  void PortraitClicked() { orientation_ = kPortrait; }
  void LandscapeClicked() { orientation_ = kLandscape; }
  // OK with the edit box's text (cut to 259 characters).
  NewDocumentChoice Accept(const std::string& name) const;

 private:
  PrinterModel printer_ = kPrinterKxR900;
  PaperKind paper_ = PaperKind::kPhoto;
  Orientation orientation_ = kPortrait;
  std::string default_name_;
  std::vector<ListItem> paper_items_;
};

// The new editor window's title for a printer and paper chosen in the New dialog.
std::string NewDocumentTitle(PrinterModel printer, PaperKind paper, const std::string& name);

// The locked group-A frames of the sticker papers (printer 0 with paper 2 or 3), page rectangles
// in the order they are added; empty for every other printer and paper.
std::vector<Rect> PresetFrameLayout(PrinterModel printer, PaperKind paper, Orientation orientation);

// An editor opened for a printer, paper and orientation with its empty page; fails, with the
// reason, when the page pictures cannot be made. `fixed_zoom` (when positive) replaces the zoom
// that fits the area.
Result<std::unique_ptr<EditorWindow>> OpenEditorWindow(EditorHost& host, MemoryManager* memory,
                                                       PrinterModel printer, PaperKind paper,
                                                       Orientation orientation,
                                                       const std::string& title,
                                                       double fixed_zoom = 0.0);

// What a refused Open or page-layout import says when OpenEditorWindow failed.
std::string PagePicturesProblem(const Status& made);

// The New command after the dialog's OK: titled editor, busy cursor, presets, command states.
// The frame keeps the printer and name and counts the document itself. Fails, with the reason,
// when the page pictures cannot be made.
Result<std::unique_ptr<EditorWindow>> CreateNewDocument(EditorHost& host, MemoryManager* memory,
                                                        const NewDocumentChoice& choice);

// The printer rules behind the enabling: only the KX-R900 takes a watermark and a gold layer, and
// only it and the 720M offer the next photo group once a group has a frame (the others stay at
// group A).
inline bool TakesWatermarkAndGold(PrinterModel printer) {
  return printer == kPrinterKxR900;
}
inline bool ChainsPhotoGroups(PrinterModel printer) {
  return printer == kPrinterKxR900 || printer == kPrinter720M;
}

// The frame's command states after a successful New or Open of a document of this printer.
void EnableAfterNew(EditorHost& host, PrinterModel printer);
void EnableAfterOpen(EditorHost& host, PrinterModel printer);

}  // namespace lumo
