/*
 * Describes the two tool windows as constant tables and does the pixel arithmetic for turning a
 * strip of buttons between row and column. ToolWindow creates its buttons in table order at the
 * tables' own x and y; when docking later turns the strip, it moves the i-th button to the i-th
 * place from ArrangeButtons. Table order is therefore also the order along the strip after a turn.
 * MinimumSize gives the floor that ToolWindow applies while floating.
 */
#include "app/ui/tool_window_layout.h"

#include "editor/commands.h"

namespace lumo::ui {
namespace {

using namespace lumo::command;

constexpr ToolButtonRow kImageToolButtons[] = {
    {kFitWidthButton, 10, 0, "fit_width", "Tools", "Fit to Width", "Tools", "Fit Image to Width"},
    {kFitHeightButton, 60, 0, "fit_height", "Tools", "Fit to Height", "Tools",
     "Fit Image to Height"},
    {kFitPageButton, 110, 0, "fit_page", "Tools", "Fit to Page", "Tools", "Fit Image to Page"},
    {kOneToOneButton, 160, 0, "one_to_one", "Tools", "1 : 1", "Tools",
     "Fit Image to Original Size 1 : 1"},
    {kRotate180Button, 210, 0, "rotate_180", "Tools", "Rotate 180", "Tools",
     "Rotate the all  image and layer 180"},
};

// A step of 50 is the 45-pixel button plus a gap of 5; a step of 65, as from 155 to 220, starts a
// new group. The four photo groups need consecutive command numbers.
constexpr ToolButtonRow kAddToolButtons[] = {
    {kAddTemplateButton, 15, 5, "add_template", "Add", "Add Lumo Template", "Add",
     "Add Lumo Template"},
    {kAddMaskButton, 15, 55, "add_mask", "Add", "Add Mask", "Add", "Add Mask"},
    {kAddWatermarkButton, 15, 105, "add_watermark", "Add", "Add Watermark", "Add", "Add Watermark"},
    {kAddGoldButton, 15, 155, "add_gold", "Add", "Add Gold Format", "Add", "Add Gold Format"},
    {kAddGroupAButton, 15, 220, "group_a", "Add", "Add Photo Group A", "Add",
     "Add a Group-A Photo"},
    {kAddGroupAButton + 1, 15, 270, "group_b", "Add", "Add Photo Group B", "Add",
     "Add a Group-B Photo"},
    {kAddGroupAButton + 2, 15, 320, "group_c", "Add", "Add Photo Group C", "Add",
     "Add a Group-C Photo"},
    {kAddGroupAButton + 3, 15, 370, "group_d", "Add", "Add Photo Group D", "Add",
     "Add a Group-D Photo"},
    {kPreviewButton, 15, 435, "preview", "View", "Preview", "View", "Preview Lumo Template"},
    {kSaveButton, 15, 500, "save", "File", "Save", "File", "Save Lumo Template File"},
    {kDownloadButton, 15, 550, "download", "File", "Download", "File",
     "Download & Upload the File from Vexa Printer"},
};

constexpr ToolWindowTable kImageTools = {ToolWindowKind::kImageTools,
                                         "Image Tools",
                                         40,
                                         kImageToolButtons,
                                         50,
                                         50,
                                         400,
                                         200,
                                         kSideTop,
                                         50};
constexpr ToolWindowTable kAddTools = {
    ToolWindowKind::kAddTools, "Add Tools", 45, kAddToolButtons, 50, 50, 200, 630, kSideLeft, 80};

}  // namespace

// The tables have static storage, so the reference ToolWindow keeps stays valid. A new kind needs
// its own branch, or it gets the Add Tools table.
const ToolWindowTable& ToolWindowTableFor(ToolWindowKind kind) {
  return kind == ToolWindowKind::kImageTools ? kImageTools : kAddTools;
}

std::vector<ButtonPlace> ArrangeButtons(ToolWindowKind kind, bool row, int button_width,
                                        int button_height) {
  const bool add_tools = kind == ToolWindowKind::kAddTools;
  const int count = int(ToolWindowTableFor(kind).buttons.size());
  // Add Tools keeps its groups of four apart.
  const int gap = add_tools ? 5 : 10;
  const int group_gap = add_tools ? 15 : 0;
  std::vector<ButtonPlace> places;
  int along = row ? 10 : (add_tools ? 5 : 0);
  const int across = row ? 0 : (add_tools ? 15 : 10);
  // A column of 45-pixel Add Tools buttons starts at 5, 55, 105 and 155, then jumps to 220.
  for (int i = 0; i < count; ++i) {
    places.push_back(row ? ButtonPlace{along, across} : ButtonPlace{across, along});
    along += (row ? button_width : button_height) + gap;
    if ((i + 1) % 4 == 0) along += group_gap;
  }
  return places;
}

// The factors 5 and 11 repeat the tables' button counts and must change with them. A row of
// 40-pixel Image Tools buttons gives 260 by 70, a column of 45-pixel Add Tools buttons 80 by 635.
WindowSize MinimumSize(ToolWindowKind kind, bool row, int button_width, int button_height) {
  int long_side, short_side;
  if (kind == ToolWindowKind::kImageTools) {
    long_side = (button_width + 12) * 5;
    short_side = button_height + 30;
  } else {
    short_side = button_width + 35;
    long_side = button_height * 11 + 140;
  }
  return row ? WindowSize{long_side, short_side} : WindowSize{short_side, long_side};
}

}  // namespace lumo::ui
