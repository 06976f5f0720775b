#pragma once
// What an editor window needs of the program around it. The desktop program implements it with
// widgets; tests and the command-line tool with fakes. Texts arrive already localised.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/page_size_table.h"
#include "platform/raster_record.h"

namespace lumo {

class LayerWindowModel;

struct FileFilter {
  std::string description;
  std::string pattern;  // "*.jpg;*.jpeg"
};

struct MenuItem {
  std::string text;  // empty for a separator
  int command = 0;
};

enum class MessageButtons { kOk, kOkCancel, kYesNo, kYesNoCancel };
enum class MessageAnswer { kOk, kCancel, kYes, kNo };

// The editing cursors, valued by their resource numbers; the arrow is the ordinary cursor.
enum class CursorShape : int {
  kArrow = 0,
  kDiagonalDown = 210,  // top-left / bottom-right
  kDiagonalUp = 212,    // top-right / bottom-left
  kHorizontal = 213,
  kVertical = 215,
  kMove = 216,
};
inline constexpr CursorShape kCursorArrow = CursorShape::kArrow;
inline constexpr CursorShape kCursorDiagonalDown = CursorShape::kDiagonalDown;
inline constexpr CursorShape kCursorDiagonalUp = CursorShape::kDiagonalUp;
inline constexpr CursorShape kCursorHorizontal = CursorShape::kHorizontal;
inline constexpr CursorShape kCursorVertical = CursorShape::kVertical;
inline constexpr CursorShape kCursorMove = CursorShape::kMove;

class EditorHost {
 public:
  virtual ~EditorHost() = default;

  // A command's menu item and tool-window button together.
  virtual void EnableCommand(int command, bool enabled) = 0;
  virtual void CheckCommand(int command, bool checked) = 0;
  // Status-bar panes 0, 1, 2.
  virtual void SetStatusText(int pane, const std::string& text) = 0;
  // A modal message box; an empty caption shows the platform's default.
  virtual MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                                    MessageButtons buttons) = 0;
  // Full path of the chosen file, or nothing on Cancel.
  virtual std::optional<std::string> AskOpenFile(const std::string& title,
                                                 const std::vector<FileFilter>& filters) = 0;
  virtual std::optional<std::string> AskSaveFile(const std::string& title,
                                                 const std::vector<FileFilter>& filters) = 0;
  virtual void SetCursorShape(CursorShape cursor) = 0;
  virtual void SetBusy(bool busy) = 0;
  virtual void Repaint() = 0;
  // Exclusive-or outline in window coordinates: drawing the same rectangle twice erases it.
  virtual void DrawOutline(const Rect& window_rect) = 0;
  // The chosen command, or nothing when the menu was dismissed.
  virtual std::optional<int> ShowContextMenu(const std::vector<MenuItem>& items, int32_t x,
                                             int32_t y) = 0;
  // The frame's Layer window, or null when it does not exist.
  virtual LayerWindowModel* layer_window() = 0;
  // The frame's printer kind (of the last New dialog or page-layout import) and document name.
  virtual PrinterModel current_printer() const = 0;
  virtual std::string document_name() const = 0;
  // Client size of the area that holds the document windows.
  virtual std::pair<int32_t, int32_t> document_area_size() const = 0;
  // Message 55055: open a Template Maker for this printer, paper and orientation.
  virtual void OpenTemplateMaker(PrinterModel printer, PaperKind paper,
                                 Orientation orientation) = 0;
};

}  // namespace lumo
