/*
 * Holds the choices of the New dialog and turns them into an open editor window with its title,
 * starting frames and enabled commands. The dialog object only records selections and supplies
 * translated texts; Accept packs them into a NewDocumentChoice. CreateNewDocument takes that
 * choice, opens the window through OpenEditorWindow, adds the rectangles from PresetFrameLayout
 * and finally sets the command states. The label and title tables share one indexing, printer
 * first and paper second, so a new printer or paper needs an entry in both.
 */
#include "editor/new_document.h"

#include <cstdio>

#include "document/page_size_table.h"
#include "editor/commands.h"
#include "editor/editor_support.h"
#include "settings/localisation.h"

namespace lumo {
namespace {

constexpr const char* kNewSection = "New";

// A null label means the printer does not offer that paper, and PaperItems leaves it out. The
// third printer therefore lists a single paper.
const char* const kPaperLabels[kPrinterCount][kPaperCount] = {
    {"Vexa 4x6 Photo Paper", "Vexa 4x6 Sticker 1X1", "Vexa 4x6 Sticker 4/2/4",
     "Vexa 4x6 Sticker 4X4"},
    {"Vexa 6x4 Photo Paper", "Vexa 5x7 Photo Paper", "Vexa 6x8 Photo Paper",
     "Vexa 6x9 Photo Paper"},
    {"Vexa 4x6 Photo Paper", nullptr, nullptr, nullptr},
    {"Vexa 4x6 Photo Paper", "Vexa 5x7 Photo Paper", "Vexa 6x8 Photo Paper",
     "Vexa 6x9 Photo Paper"},
};

// Each format must contain "%s", since NewDocumentTitle replaces it without checking that it was
// found. The third printer repeats one text so that every paper index still yields a title.
const char* const kTitleFormats[kPrinterCount][kPaperCount] = {
    {"%s --> Photo", "%s --> 1x1 Sticker", "%s --> 4/2/4 Sticker", "%s --> 4x4 Sticker"},
    {"%s --> 6x4 Photo", "%s --> 5x7 Photo", "%s --> 6x8 Photo", "%s --> 6x9 Photo"},
    {"%s --> P230T 4x6 Photo", "%s --> P230T 4x6 Photo", "%s --> P230T 4x6 Photo",
     "%s --> P230T 4x6 Photo"},
    {"%s.vpg --> P720M 4x6 Photo", "%s.vpg --> P720M 5x7 Photo", "%s.vpg --> P720M 6x8 Photo",
     "%s.vpg --> P720M 6x9 Photo"},
};

// A column of frames shares its x span and steps down through the standard spans; a row shares
// its y span and steps across.
enum class RunShape { kColumn, kRow };

// The frames of one run: `fixed` is the span of the axis they share.
void AddRun(std::vector<Rect>& out, RunShape shape, int32_t fixed_from, int32_t fixed_to,
            const int32_t (*spans)[2], int count) {
  // With the fixed span 1796 to 2320 and the first small span, a column gives Rect{1796, 65, 2320,
  // 423}. With the fixed span 4 to 528, a row gives Rect{65, 4, 423, 528}.
  for (int i = 0; i < count; ++i) {
    const int32_t from = spans[i][0], to = spans[i][1];
    out.push_back(shape == RunShape::kColumn ? Rect{fixed_from, from, fixed_to, to}
                                             : Rect{from, fixed_from, to, fixed_to});
  }
}

// The small spans are 358 long with gaps of 30, the large ones 760 long with a gap of 22. Both
// sets are centred on 826, so small and large runs line up on the same middle.
constexpr int32_t kSmallSpans[4][2] = {{65, 423}, {453, 811}, {841, 1199}, {1229, 1587}};
constexpr int32_t kLargeSpans[2][2] = {{55, 815}, {837, 1597}};

void SetCommands(EditorHost& host, std::initializer_list<int> commands, bool on) {
  for (int c : commands) host.EnableCommand(c, on);
}

}  // namespace

NewDocumentDialog::NewDocumentDialog(int number) {
  char name[64];
  std::snprintf(name, sizeof name, "Unknown %d", number);
  default_name_ = name;
  // Filled for the same printer that printer_ starts with, so list and selection agree before the
  // user chooses anything.
  paper_items_ = PaperItems(kPrinterKxR900);
}

std::string NewDocumentDialog::Caption() {
  return LookupText(kNewSection, "New NaloMaruvel Deluxe File");
}

std::vector<ControlText> NewDocumentDialog::ControlTexts() {
  namespace d = new_dialog;
  const std::pair<int, const char*> texts[] = {{d::kNameLabel, "Name : "},
                                               {d::kPrinterLabel, "Select Printer : "},
                                               {d::kPaperLabel, "Select Paper : "},
                                               {d::kPortrait, "Portrait"},
                                               {d::kLandscape, "Landscape"},
                                               {d::kOk, "OK"},
                                               {d::kCancel, "Cancel"}};
  std::vector<ControlText> out;
  for (const auto& [control, english] : texts)
    out.push_back({control, LookupText(kNewSection, english)});
  return out;
}

std::vector<ListItem> NewDocumentDialog::PrinterItems() {
  std::vector<ListItem> out;
  // The item's data is the printer's own number, the value PrinterChosen converts back.
  for (int32_t p = 0; p < kPrinterCount; ++p)
    out.push_back({LookupText(kNewSection, PageSizeTable::PrinterLabel(PrinterModel(p))), p});
  return out;
}

std::vector<ListItem> NewDocumentDialog::PaperItems(PrinterModel printer) {
  std::vector<ListItem> out;
  // The data is the paper's index in the table. Null labels stand only at the end of a row, so an
  // item's position in the list equals its data; a gap in the middle would break that for callers
  // passing positions to PaperChosen.
  for (int32_t q = 0; q < kPaperCount; ++q)
    if (const char* label = kPaperLabels[Index(NormalisePrinter(printer))][q])
      out.push_back({LookupText(kNewSection, label), q});
  return out;
}

void NewDocumentDialog::PrinterChosen(int32_t index) {
  printer_ = NormalisePrinter(PrinterModel(index));
  paper_items_ = PaperItems(printer_);
  // The earlier paper may not exist for the new printer, so the choice returns to the first one,
  // which every printer in the table offers.
  paper_ = PaperKind::kPhoto;
}

void NewDocumentDialog::PaperChosen(int32_t index) {
  paper_ = NormalisePaper(PaperKind(index));
}

NewDocumentChoice NewDocumentDialog::Accept(const std::string& name) const {
  // The name is passed on as typed apart from the cut; default_name_ is not put in place of an
  // empty one.
  return {CutToTextBuffer(name), printer_, paper_, orientation_};
}

std::string NewDocumentTitle(PrinterModel printer, PaperKind paper, const std::string& name) {
  const char* format =
      kTitleFormats[Index(NormalisePrinter(printer))][Index(NormalisePaper(paper))];
  std::string title = format;
  // The name is inserted by text replacement rather than by printf formatting, so a percent sign
  // in it stays literal. "Trip" with the fourth printer's first paper becomes "Trip.vpg --> P720M
  // 4x6 Photo".
  title.replace(title.find("%s"), 2, name);
  return title;
}

std::vector<Rect> PresetFrameLayout(PrinterModel printer, PaperKind paper,
                                    Orientation orientation) {
  std::vector<Rect> out;
  if (printer != kPrinterKxR900 ||
      (paper != PaperKind::kSticker424 && paper != PaperKind::kSticker4x4))
    return out;
  // Landscape uses columns and portrait uses rows, so the same small and large spans serve both
  // orientations along the short side.
  const bool landscape = NormaliseOrientation(orientation) == kLandscape;
  if (paper == PaperKind::kSticker424) {
    // 4/2/4: four small, two large, four small, across the long side.
    if (landscape) {
      // The columns run from the right edge leftwards, and this order is the order in which the
      // frames are added. The three runs give 4 + 2 + 4 = 10 frames.
      AddRun(out, RunShape::kColumn, 1796, 2320, kSmallSpans, 4);
      AddRun(out, RunShape::kColumn, 653, 1773, kLargeSpans, 2);
      AddRun(out, RunShape::kColumn, 110, 634, kSmallSpans, 4);
    } else {
      AddRun(out, RunShape::kRow, 4, 528, kSmallSpans, 4);
      AddRun(out, RunShape::kRow, 551, 1671, kLargeSpans, 2);
      AddRun(out, RunShape::kRow, 1695, 2219, kSmallSpans, 4);
    }
    return out;
  }
  // 4x4: four columns from the right in landscape, four rows from the top in portrait.
  if (landscape) {
    // Each column is 524 wide and starts 562 to the left of the one before, which leaves gaps of
    // 38. The portrait rows use the same steps, and either way the result is 16 frames.
    for (const auto& column : {std::pair{1796, 2320}, {1234, 1758}, {672, 1196}, {110, 634}})
      AddRun(out, RunShape::kColumn, column.first, column.second, kSmallSpans, 4);
  } else {
    for (const auto& row : {std::pair{4, 528}, {566, 1090}, {1128, 1652}, {1690, 2214}})
      AddRun(out, RunShape::kRow, row.first, row.second, kSmallSpans, 4);
  }
  return out;
}

Result<std::unique_ptr<EditorWindow>> OpenEditorWindow(EditorHost& host, MemoryManager* memory,
                                                       PrinterModel printer, PaperKind paper,
                                                       Orientation orientation,
                                                       const std::string& title,
                                                       double fixed_zoom) {
  auto editor = std::make_unique<EditorWindow>(host, memory);
  // The zoom is handed over before Open so that it is already in place while the window is being
  // opened.
  editor->SetFixedZoom(fixed_zoom);
  // On failure the unique_ptr destroys the half-opened editor and the caller receives only the
  // reason.
  if (Status opened = editor->Open(printer, paper, orientation, title); !opened)
    return opened.failure();
  return editor;
}

std::string PagePicturesProblem(const Status& made) {
  return "the page pictures cannot be made: " + made.message();
}

Result<std::unique_ptr<EditorWindow>> CreateNewDocument(EditorHost& host, MemoryManager* memory,
                                                        const NewDocumentChoice& choice) {
  const std::string title = NewDocumentTitle(choice.printer, choice.paper, choice.name);
  // Lives until the function returns, so it spans both the opening and the adding of frames, and
  // ends on the failure path too.
  BusyCursor busy(host);
  Result<std::unique_ptr<EditorWindow>> opened =
      OpenEditorWindow(host, memory, choice.printer, choice.paper, choice.orientation, title);
  if (!opened) return opened.failure();
  std::unique_ptr<EditorWindow> editor = std::move(*opened);
  // A preset frame that cannot be added is left out; the others still come.
  for (const Rect& rect :
       PresetFrameLayout(editor->printer(), editor->paper(), editor->orientation()))
    (void)editor->AddPhotoFrame(rect, 1, LayerLock::kLocked);
  // Reached only after a successful opening, so a failed New leaves the command states as they
  // were. The printer is read from the editor, not from the choice.
  EnableAfterNew(host, editor->printer());
  return editor;
}

void EnableAfterNew(EditorHost& host, PrinterModel printer) {
  using namespace command;
  const bool kx = printer == kPrinterKxR900;
  host.EnableCommand(kTemplateMaker, kx);
  SetCommands(host, {kSave, kClose, kPreview, kCheckTemplate, kAddTemplate, kAddMask, kAddGroupA},
              true);
  // Passing the printer test as the state also switches these two off for other printers, clearing
  // what an earlier document enabled.
  SetCommands(host, {kAddWatermark, kAddGold}, TakesWatermarkAndGold(printer));
  host.EnableCommand(kDownload, kx);
}

// Differs from EnableAfterNew in what it leaves alone: for printers other than the KX-R900, the
// watermark and gold commands keep their previous state instead of being switched off.
void EnableAfterOpen(EditorHost& host, PrinterModel printer) {
  using namespace command;
  const bool kx = printer == kPrinterKxR900;
  host.EnableCommand(kTemplateMaker, kx);
  SetCommands(host, {kSave, kClose, kPreview, kCheckTemplate, kAddTemplate, kAddMask, kAddGroupA},
              true);
  // Download keeps its state; watermark and gold are only switched on.
  if (kx) SetCommands(host, {kAddWatermark, kAddGold}, true);
}

}  // namespace lumo
