#pragma once
// The two tool windows as data: their buttons, their creation parameters, and how the buttons are
// arranged and how small the window may become at each docking side. No widgets here, so the
// numbers can be checked without a display.

#include <span>
#include <vector>

namespace lumo::ui {

enum class ToolWindowKind { kImageTools, kAddTools };

// Docking side codes as the frame layout knows them; 0 (or negative) is floating.
inline constexpr int kSideFloating = 0;
inline constexpr int kSideLeft = 1;
inline constexpr int kSideRight = 2;
inline constexpr int kSideTop = 4;
inline constexpr int kSideBottom = 8;

struct ToolButtonRow {
  int command = 0;
  int x = 0;  // initial position in the window's client area
  int y = 0;
  const char* icon =
      "";  // base name of its four icons: <icon>_normal.svg, _hover, _pressed, _disabled
  const char* label_section = "";
  const char* label = "";
  const char* tip_section = "";
  const char* tip = "";
};

struct ToolWindowTable {
  ToolWindowKind kind;
  const char* title;  // looked up in section "View"
  int icon_size;
  std::span<const ToolButtonRow> buttons;
  int floating_x, floating_y, floating_width, floating_height;
  int initial_side;
  int docked_thickness;
};

const ToolWindowTable& ToolWindowTableFor(ToolWindowKind kind);

struct ButtonPlace {
  int x = 0;
  int y = 0;
  bool operator==(const ButtonPlace&) const = default;
};

struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

inline bool IsRowSide(int side) {
  return side == kSideTop || side == kSideBottom;
}
inline bool IsColumnSide(int side) {
  return side == kSideLeft || side == kSideRight;
}

// Where the buttons go after a change to a row (docked top or bottom) or to a column (left or
// right), for buttons of the given size.
std::vector<ButtonPlace> ArrangeButtons(ToolWindowKind kind, bool row, int button_width,
                                        int button_height);
// The docked thickness after such a change.
inline int DockedThicknessFor(bool row) {
  return row ? 50 : 70;
}

// The window's smallest size, from the first button's size. `row` says whether the window is laid
// out as a row: Image Tools keeps its long side across only as a row, Add Tools only as a column.
WindowSize MinimumSize(ToolWindowKind kind, bool row, int button_width, int button_height);

inline WindowSize RaiseToMinimum(WindowSize size, WindowSize minimum) {
  return {size.width < minimum.width ? minimum.width : size.width,
          size.height < minimum.height ? minimum.height : size.height};
}

}  // namespace lumo::ui
