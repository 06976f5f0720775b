/*
 * Checks how a new document comes about: the preset sticker frames, the title, the dialog's
 * choices, the commands switched on afterwards, and then the whole path through CreateNewDocument.
 * The first tests call these parts on their own with plain values. The later ones pass a choice of
 * name, printer, paper and orientation to the creation call with a fake host, then read the
 * outcome from the editor and the host. In the title and the dialog, a paper number out of range
 * falls back to the first paper.
 */
#include "editor/new_document.h"

#include <gtest/gtest.h>

#include "editor/commands.h"
#include "tests/editor/editor_fixture.h"

namespace lumo {
namespace {

using test::EditorTest;

// One frame picked out of one layout: count is the size of the whole list and index the place
// where expected must stand. Orientation 1 is portrait and 2 is landscape.
struct PresetCase {
  int32_t paper;
  int32_t orientation;
  std::size_t count;
  std::size_t index;
  Rect expected;
};

class PresetLayoutTest : public ::testing::TestWithParam<PresetCase> {};

TEST_P(PresetLayoutTest, FramesInOrderInsideThePage) {
  const PresetCase& c = GetParam();
  const std::vector<Rect> frames =
      PresetFrameLayout(kPrinterKxR900, PaperKind(c.paper), Orientation(c.orientation));
  ASSERT_EQ(frames.size(), c.count);
  EXPECT_EQ(frames[c.index], c.expected);
  const PageSize page =
      PageSizeTable::Lookup(kPrinterKxR900, PaperKind(c.paper), Orientation(c.orientation));
  // Checks the whole list, not just the picked frame. A frame may touch the page edge but must
  // have some width and height.
  for (const Rect& r : frames) {
    SCOPED_TRACE(::testing::PrintToString(r));
    EXPECT_GE(r.left, 0);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.right, int32_t(page.width));
    EXPECT_LE(r.bottom, int32_t(page.height));
    EXPECT_LT(r.left, r.right);
    EXPECT_LT(r.top, r.bottom);
  }
}

// In portrait the 4x4 sheet runs row by row: frame 4 is one row of 562 below frame 0, and frame 15
// starts at 4 + 3 * 562 = 1690. In landscape the order runs down the columns from the right, so
// frame 4 is at the top of a new column and frame 15 at the bottom left. On the 4/2/4 sheet frames
// 4 and 5 are the large ones, 760 by 1120 in portrait.
INSTANTIATE_TEST_SUITE_P(StickerPapers, PresetLayoutTest,
                         ::testing::Values(PresetCase{3, 1, 16, 0, {65, 4, 423, 528}},
                                           PresetCase{3, 1, 16, 15, {1229, 1690, 1587, 2214}},
                                           PresetCase{3, 1, 16, 4, {65, 566, 423, 1090}},
                                           PresetCase{3, 2, 16, 4, {1234, 65, 1758, 423}},
                                           PresetCase{3, 2, 16, 15, {110, 1229, 634, 1587}},
                                           PresetCase{2, 2, 10, 1, {1796, 453, 2320, 811}},
                                           PresetCase{2, 2, 10, 5, {653, 837, 1773, 1597}},
                                           PresetCase{2, 2, 10, 9, {110, 1229, 634, 1587}},
                                           PresetCase{2, 1, 10, 4, {55, 551, 815, 1671}},
                                           PresetCase{2, 1, 10, 9, {1229, 1695, 1587, 2219}}));

TEST(PresetLayout, OnlyTheStickerPapersOfTheFirstPrinter) {
  // Pairs of printer and paper. Papers 2 and 3 have presets on printer 0, but on printers 1 and 3
  // the same numbers mean photo sizes. Paper 1 of printer 0 is a sticker too, yet has no preset.
  const int32_t others[][2] = {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 0}, {3, 2}, {3, 3}};
  for (const auto& [printer, paper] : others) {
    SCOPED_TRACE(std::to_string(printer) + "/" + std::to_string(paper));
    EXPECT_TRUE(PresetFrameLayout(PrinterModel(printer), PaperKind(paper), kPortrait).empty());
    EXPECT_TRUE(PresetFrameLayout(PrinterModel(printer), PaperKind(paper), kLandscape).empty());
  }
}

TEST(NewDocumentTitle, FormatsByPrinterAndPaper) {
  const char* const expected[4][4] = {
      {"abc --> Photo", "abc --> 1x1 Sticker", "abc --> 4/2/4 Sticker", "abc --> 4x4 Sticker"},
      {"abc --> 6x4 Photo", "abc --> 5x7 Photo", "abc --> 6x8 Photo", "abc --> 6x9 Photo"},
      {"abc --> P230T 4x6 Photo", "abc --> P230T 4x6 Photo", "abc --> P230T 4x6 Photo",
       "abc --> P230T 4x6 Photo"},
      {"abc.vpg --> P720M 4x6 Photo", "abc.vpg --> P720M 5x7 Photo", "abc.vpg --> P720M 6x8 Photo",
       "abc.vpg --> P720M 6x9 Photo"}};
  for (int32_t printer = 0; printer < 4; ++printer)
    for (int32_t paper = 0; paper < 4; ++paper)
      EXPECT_EQ(NewDocumentTitle(PrinterModel(printer), PaperKind(paper), "abc"),
                expected[printer][paper]);
  // An unknown paper number falls back to the printer's first title. The name is joined as plain
  // text, so the percent signs in the second call come through unchanged.
  EXPECT_EQ(NewDocumentTitle(PrinterModel(1), PaperKind(7), "abc"), "abc --> 6x4 Photo");
  EXPECT_EQ(NewDocumentTitle(kPrinterKxR900, PaperKind(-1), "50% %s"), "50% %s --> Photo");
}

TEST(NewDocumentDialogModel, StartsWithTheDefaults) {
  NewDocumentDialog dialog(1);
  EXPECT_EQ(dialog.default_name(), "Unknown 1");
  EXPECT_EQ(Index(dialog.printer()), 0);
  EXPECT_EQ(Index(dialog.paper()), 0);
  EXPECT_EQ(Index(dialog.orientation()), 1);
  ASSERT_EQ(dialog.paper_items().size(), 4u);
  EXPECT_EQ(dialog.paper_items()[2].text, "Vexa 4x6 Sticker 4/2/4");
  const std::vector<ListItem> printers = NewDocumentDialog::PrinterItems();
  ASSERT_EQ(printers.size(), 4u);
  EXPECT_EQ(printers[1].text, "Vexa P810T/P818T");
  for (std::size_t i = 0; i < printers.size(); ++i) EXPECT_EQ(printers[i].data, int32_t(i));
  EXPECT_EQ(NewDocumentDialog::Caption(), "New NaloMaruvel Deluxe File");
  EXPECT_EQ(NewDocumentDialog::ControlTexts().front().text, "Name : ");
  EXPECT_EQ(NewDocumentDialog(7).default_name(), "Unknown 7");

  // A name longer than 259 characters is cut: 300 go in and 259 come out.
  const NewDocumentChoice choice = dialog.Accept(std::string(300, 'n'));
  EXPECT_EQ(choice.name.size(), 259u);
}

TEST(NewDocumentDialogModel, ChangingThePrinterStartsThePaperAgain) {
  NewDocumentDialog dialog(1);
  dialog.PaperChosen(2);
  // Paper lists differ by printer, so a number kept from the old printer could mean another paper
  // or lie past the end; printer 2 has a single item. A change of printer therefore goes back to
  // paper 0.
  dialog.PrinterChosen(1);
  EXPECT_EQ(Index(dialog.paper()), 0);
  EXPECT_EQ(dialog.paper_items()[0].text, "Vexa 6x4 Photo Paper");
  dialog.PrinterChosen(2);
  ASSERT_EQ(dialog.paper_items().size(), 1u);
  // Numbers out of range, above or below, select entry 0.
  dialog.PrinterChosen(9);
  EXPECT_EQ(Index(dialog.printer()), 0);
  dialog.PaperChosen(-3);
  EXPECT_EQ(Index(dialog.paper()), 0);
  dialog.LandscapeClicked();
  EXPECT_EQ(Index(dialog.Accept("x").orientation), 2);
  dialog.PortraitClicked();
  EXPECT_EQ(Index(dialog.Accept("x").orientation), 1);
}

TEST(NewDocumentEnabling, AfterNewAndOpenByPrinter) {
  using namespace command;
  const int always[] = {kSave,
                        kClose,
                        kPreview,
                        kAddTemplate,
                        kAddMask,
                        kAddGroupA,
                        kAddTemplateButton,
                        kAddMaskButton,
                        kAddGroupAButton,
                        kPreviewButton,
                        kSaveButton};
  const int first_printer_only[] = {kTemplateMaker, kAddWatermark, kAddGold, kAddGoldButton,
                                    kAddWatermarkButton};
  for (int32_t printer = 0; printer < 4; ++printer) {
    SCOPED_TRACE(printer);
    test::FakeEditorHost after_new;
    EnableAfterNew(after_new, PrinterModel(printer));
    test::FakeEditorHost after_open;
    // Two commands are switched on beforehand, so that an open which cleared them would show.
    after_open.enabled[kDownload] = true;
    after_open.enabled[kAddGold] = true;
    EnableAfterOpen(after_open, PrinterModel(printer));
    for (int c : always) {
      EXPECT_TRUE(after_new.IsEnabled(c)) << c;
      EXPECT_TRUE(after_open.IsEnabled(c)) << c;
    }
    for (int c : first_printer_only) EXPECT_EQ(after_new.IsEnabled(c), printer == 0) << c;
    EXPECT_EQ(after_new.IsEnabled(kDownload), printer == 0);
    EXPECT_EQ(after_new.IsEnabled(kDownloadButton), printer == 0);
    // Open leaves Download alone and only ever switches the watermark and gold commands on.
    EXPECT_TRUE(after_open.IsEnabled(kDownload));
    EXPECT_TRUE(after_open.IsEnabled(kAddGold));
    // WasSet tells a command that was never touched from one that was set to off; IsEnabled is
    // false for both.
    EXPECT_FALSE(after_open.WasSet(kDownloadButton));
    EXPECT_EQ(after_open.IsEnabled(kAddWatermark), printer == 0);
    EXPECT_EQ(after_open.IsEnabled(kTemplateMaker), printer == 0);
  }
}

class NewDocumentTest : public EditorTest {};

TEST_F(NewDocumentTest, ZoomFitsTheDocumentArea) {
  // At zoom 0.5 the 1632 x 2448 page is 816 x 1224, which leaves 20 of the area's width and 60 of
  // its height. The window is then 816 + 50 wide and 1224 + 60 high.
  host_.area = {836, 1284};
  auto opened = OpenEditorWindow(host_, &memory(), kPrinterKxR900, PaperKind(0), kPortrait, "t");
  ASSERT_TRUE(opened) << opened.error();
  auto& editor = *opened;
  EXPECT_DOUBLE_EQ(editor->document()->zoom(), 0.5);
  EXPECT_EQ(host_.status[0], "\t50 %");
  EXPECT_EQ(editor->view_origin(), (Rect{0, 0, 816, 1224}));
  EXPECT_EQ(editor->WindowSize(), (std::pair<int32_t, int32_t>{866, 1284}));
  EXPECT_TRUE(host_.IsEnabled(command::kRotate180));
  EXPECT_TRUE(host_.IsEnabled(command::kRotate180Button));
  EXPECT_EQ(editor->title(), "t");
}

TEST_F(NewDocumentTest, UnchangedDialogGivesAnEmptyPhotoPage) {
  NewDocumentDialog dialog(1);
  auto made = CreateNewDocument(host_, &memory(), dialog.Accept(dialog.default_name()));
  ASSERT_TRUE(made) << made.error();
  auto& editor = *made;
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->title(), "Unknown 1 --> Photo");
  EXPECT_EQ(editor->document()->GetPageSize(), (PageSize{1632, 2448}));
  EXPECT_EQ(editor->document()->size(), 0u);
  // The busy state has to be ended as often as it was begun, or the depth would stay above 0.
  EXPECT_EQ(host_.busy_depth, 0);
}

TEST_F(NewDocumentTest, StickerPresetsAreLockedUnselectedGroupAFrames) {
  struct Case {
    int32_t paper;
    int32_t orientation;
  } cases[] = {{3, 1}, {2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paper);
    // A fresh host for each case, so that commands enabled by the first do not count for the
    // second. The first editor is already gone, as it ended with its pass of the loop.
    host_ = test::FakeEditorHost();
    auto made = CreateNewDocument(
        host_, &memory(), {"s", kPrinterKxR900, PaperKind(c.paper), Orientation(c.orientation)});
    ASSERT_TRUE(made) << made.error();
    auto& editor = *made;
    ASSERT_NE(editor, nullptr);
    const std::vector<Rect> expected =
        PresetFrameLayout(kPrinterKxR900, PaperKind(c.paper), Orientation(c.orientation));
    std::vector<Rect> found;
    // Walks the stack from its first entry and compares it with the layout list in order, so the
    // frames must be stacked as the layout lists them, with no other layer between them.
    for (const LayerEntry* e = editor->document()->first(); e != nullptr; e = e->next()) {
      ASSERT_NE(e->frame(), nullptr);
      EXPECT_EQ(e->frame()->group(), 1u);
      EXPECT_TRUE(e->layer()->locked());
      EXPECT_EQ(e->frame()->line_width(), 6u);
      found.push_back(e->layer()->page_rect());
    }
    EXPECT_EQ(found, expected);
    EXPECT_EQ(editor->document()->selected(), nullptr);
    // Group A exists, so group B may be added.
    EXPECT_TRUE(host_.IsEnabled(command::kAddGroupA + 1));
  }
}

TEST_F(NewDocumentTest, PrinterOneKeepsDownloadAndTheLevelLayersGreyed) {
  auto made =
      CreateNewDocument(host_, &memory(), {"p", kPrinterP810T, PaperKind::kPhoto, kPortrait});
  ASSERT_TRUE(made) << made.error();
  auto& editor = *made;
  ASSERT_NE(editor, nullptr);
  EXPECT_FALSE(host_.IsEnabled(command::kDownload));
  EXPECT_FALSE(host_.IsEnabled(command::kAddWatermark));
  EXPECT_FALSE(host_.IsEnabled(command::kAddGold));
  EXPECT_EQ(editor->document()->GetPageSize(), (PageSize{1240, 1844}));
}

TEST_F(NewDocumentTest, NamesOf720MDocumentsEndInVpg) {
  auto made =
      CreateNewDocument(host_, &memory(), {"abc", kPrinter720M, PaperKind::kPhoto6x9, kPortrait});
  ASSERT_TRUE(made) << made.error();
  auto& editor = *made;
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->title(), "abc.vpg --> P720M 6x9 Photo");
  EXPECT_EQ(editor->document()->GetPageSize(), (PageSize{1844, 2740}));
}

TEST_F(NewDocumentTest, APagePictureThatCannotBeMadeSaysWhy) {
  // The null memory manager makes the page picture fail. The error text has to reach the caller,
  // and the host must not be left busy on this path either.
  auto made = CreateNewDocument(host_, nullptr, {"n", kPrinterKxR900, PaperKind(0), kPortrait});
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error(), "no memory manager");
  EXPECT_EQ(host_.busy_depth, 0);
}

}  // namespace
}  // namespace lumo
