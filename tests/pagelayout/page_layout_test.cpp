/*
 * Tests the way of a document from the editor into a page-layout file and back. Document builds an
 * editor with patterned pictures and frames and runs Compose on it, because ExportPageLayout is
 * given no pictures and takes those kept in the editor. The export writes to the path that
 * ScriptedDialogs answers with; Read decodes that file with the engine for inspection, and Rewrite
 * changes it to make files the export would not write. ImportPageLayout then opens the file in a
 * new editor and fills a PageModeCopy with the page. Messages, busy state and titles are checked
 * along the way, as are failures of the library, the page size and the memory manager.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "document/page_size_table.h"
#include "editor/commands.h"
#include "editor/open_into_editor.h"
#include "editor/save_template.h"
#include "pagelayout/bridge/pagelayout_bridge.h"
#include "pagelayout/engine/vpg_file.h"
#include "pagelayout/page_layout.h"
#include "pagelayout/page_layout_rules.h"
#include "platform/file_io.h"
#include "platform/library.h"
#include "platform/qk_memory.h"
#include "tests/fileformat/template_builder.h"
#include "tests/support/fake_editor_host.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

// The bridge's dialog answers with `path`; its messages are kept.
class ScriptedDialogs : public PageLayoutDialogs {
 public:
  // Left empty, it stands for a cancelled dialog.
  std::optional<std::string> path;
  std::vector<std::string> shown;  // "caption: text"
  std::string proposed;
  std::vector<FileFilter> filters;
  std::string extension;

  // The arguments are kept before the answer is given, so a test can check what was proposed even
  // when the dialog is cancelled.
  std::optional<std::string> AskSavePath(const std::vector<FileFilter>& f, const std::string& e,
                                         const std::string& name) override {
    filters = f;
    extension = e;
    proposed = name;
    return path;
  }
  // Bridge messages land here, while the program's own boxes go to the editor host; the tests
  // count the two separately.
  void ShowBridgeMessage(const std::string& text, const std::string& caption) override {
    shown.push_back(caption + ": " + text);
  }
};

// Answers no question, so SaveTemplate can hand back composed pictures but gets no file name to
// write to.
class NoSaveDialogs : public SaveHost {
 public:
  std::optional<std::string> AskFileName(const std::string&, const std::string&,
                                         const std::string&) override {
    return std::nullopt;
  }
  std::optional<uint8_t> AskQuality(uint8_t) override { return std::nullopt; }
  void ShowMessage(const std::string&, const std::string&) override {}
  void SetBusy(bool) override {}
};

// Groups count from 1, which is A. The rectangle is left, top, right, bottom in page pixels.
struct FrameSpec {
  uint32_t group;
  Rect rect;
};

class PageLayoutTest : public test::MemoryTest {
 protected:
  // The editors were made with memory() and must be gone before the base class tears down; the
  // member's own destructor would run too late. The reset takes back any library or export a test
  // marked as missing, so that the next test finds them again.
  void TearDown() override {
    editors_.clear();
    ResetComponentControls();
    test::MemoryTest::TearDown();
  }

  // A 720M document with a template and mask of patterned pixels and these frames, composed as
  // Save composes it.
  EditorWindow& Document(int32_t paper_number, Orientation orientation,
                         const std::vector<FrameSpec>& frames, const std::string& name = "Menu") {
    const PaperKind paper = PaperKind(paper_number);
    // The host is shared by the documents of a test, so printer and name are set anew before the
    // editor is made from it.
    host_.printer = kPrinter720M;
    host_.name = name;
    auto editor = std::make_unique<EditorWindow>(host_, &memory());
    EXPECT_TRUE(editor->Open(kPrinter720M, paper, orientation, name + ".vpg --> P720M"));
    const PageSize page = PageSizeTable::Lookup(kPrinter720M, paper, orientation);
    // Colours of a pixel differ by 70 and neighbouring rows by 2, so exchanged channels or a
    // shifted row change the bytes. At x 10, y 20 the values are 50, 120 and 190.
    PlainPicture picture =
        test::MakePicture(int(page.width), int(page.height), 24,
                          [](int x, int y, int c) { return uint8_t(x + 2 * y + 70 * c); });
    // The mask takes the low eight bits of x ^ y, so a row shifted by one also differs from the
    // right one.
    PlainPicture mask = test::MakePicture(int(page.width), int(page.height), 8,
                                          [](int x, int y, int) { return uint8_t(x ^ y); });
    EXPECT_TRUE(editor->SetTemplatePictures(picture.get(), mask.get()));
    for (const FrameSpec& f : frames) EXPECT_TRUE(editor->AddPhotoFrame(f.rect, f.group));
    Compose(*editor);
    // The vector holds pointers, so references returned earlier stay valid when another document
    // makes it grow.
    editors_.push_back(std::move(editor));
    return *editors_.back();
  }

  // An ASSERT that fails here leaves this function but not the calling test, which goes on with
  // whatever pictures the editor had.
  static void Compose(EditorWindow& editor) {
    NoSaveDialogs save_host;
    SaveRequest request{editor.document(), editor.printer(), editor.paper()};
    ComposedPictures kept;
    ASSERT_EQ(SaveTemplate(request, save_host, &kept), SaveResult::kComposed);
    // The pictures are moved into the editor, which owns them from here on; the export reads them
    // there. Without this step an editor has frames but nothing composed to send.
    editor.composed_picture() = std::move(kept.template_picture);
    editor.composed_mask() = std::move(kept.mask);
  }

  // The page of a written file, as the engine reads it.
  struct ReadPage {
    // The record starts zeroed, so FreePage gets defined fields even when Read stopped before
    // decoding. The page's memory belongs to this object: pass it by pointer or reference, since a
    // copy would free the same blocks a second time.
    PageModeData record{};
    ~ReadPage() { vpg::FreePage(&record); }
  };
  // The page is filled through a pointer because ASSERT needs a function returning void.
  void Read(const std::string& path, ReadPage* page) {
    Result<std::vector<uint8_t>> bytes = PosixFileSystem().ReadAll(path, vpg::kMaxFileBytes);
    ASSERT_TRUE(bytes) << bytes.error();
    Status status = vpg::DecodePage(*bytes, &page->record);
    ASSERT_TRUE(status) << status.message();
  }

  // The file read, changed and written again as the engine writes it.
  void Rewrite(const std::string& path, const std::function<void(PageModeData&)>& change) {
    // The change works on the decoded record, and blocks it links in are released with the page
    // when this object goes out of scope. They must therefore come from the C allocator, like the
    // group added in the empty-group test.
    ReadPage page;
    Read(path, &page);
    change(page.record);
    Result<std::vector<uint8_t>> bytes = vpg::EncodePage(page.record);
    ASSERT_TRUE(bytes) << bytes.error();
    ASSERT_TRUE(WriteFileBytes(path, *bytes));
  }

  test::FakeEditorHost host_;
  test::ScratchFolder scratch_;
  // Declared last, so the editors are destroyed before the host they refer to, even without
  // TearDown.
  std::vector<std::unique_ptr<EditorWindow>> editors_;
};

TEST_F(PageLayoutTest, TitlesFollowTheTableWithOneBlankAfterExportAndTwoAfterImport) {
  // The height comes first: 2740 high and 1844 wide is the 6x9 page in portrait, and 1544 by 2140
  // the 5x7 page lying on its side.
  EXPECT_EQ(ExportTitle("Menu", 2740, 1844), "Menu.vpg --> P720M 6x9 Photo");
  EXPECT_EQ(ExportTitle("Menu", 1544, 2140), "Menu.vpg --> P720M 5x7 Photo");
  // For a size outside the table the export title loses the .vpg and falls back to 4x6, whereas
  // the import below gives no title at all.
  EXPECT_EQ(ExportTitle("Odd", 1000, 1000), "Odd --> P720M 4x6 Photo");
  EXPECT_EQ(ImportTitle("Spring", 1840, 1244), "Spring.vpg  --> P720M 4x6 Photo");
  EXPECT_EQ(ImportTitle("Wide", 1844, 2434), "Wide.vpg  --> P720M 6x8 Photo");
  EXPECT_EQ(ImportTitle("Odd", 1000, 1000), std::nullopt);
}

TEST_F(PageLayoutTest, NamesAreCutBetweenLettersAndShownAsValidText) {
  const std::string e = "\xC3\xA9";  // a two-byte letter
  // The limit is 39 bytes, not letters. With 38 n's the two-byte letter would end at byte 40, so
  // it is dropped whole and 38 bytes remain; with 37 it ends at 39 and stays. The four-byte letter
  // after 36 n's goes the same way as the first.
  const std::pair<std::string, std::string> cuts[] = {
      {std::string(39, 'n'), std::string(39, 'n')},
      {std::string(40, 'n'), std::string(39, 'n')},
      {std::string(38, 'n') + e, std::string(38, 'n')},
      {std::string(37, 'n') + e, std::string(37, 'n') + e},
      {std::string(36, 'n') + "\xF0\x9F\x8E\xA8", std::string(36, 'n')},
  };
  for (const auto& [name, cut] : cuts) {
    SCOPED_TRACE(name);
    EXPECT_EQ(CutPageName(name), cut);
  }
  const std::string kReplacement = "\xEF\xBF\xBD";
  // Each bad byte gets its own replacement: the overlong slash gives two and the surrogate three.
  // The literal with 0xA9 is split before the b because b is a hexadecimal digit and would be read
  // as part of the escape.
  const std::pair<std::string, std::string> shown[] = {
      {"Caf" + e, "Caf" + e},
      {"Caf\xC3", "Caf" + kReplacement},  // cut inside a letter
      {"a\xA9"
       "b",
       "a" + kReplacement + "b"},                                    // a lone continuation byte
      {"\xC0\xAF", kReplacement + kReplacement},                     // an overlong slash
      {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement},  // a surrogate
      {"\xF0\x9F\x8E\xA8!", "\xF0\x9F\x8E\xA8!"},
      {"\xFF", kReplacement},
  };
  for (const auto& [text, valid] : shown) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ValidUtf8(text), valid);
  }
}

TEST_F(PageLayoutTest, RedBlueExchangeLeavesRowPaddingAndTheNextRowAlone) {
  // One pixel a row is exchanged too.
  uint8_t narrow[8] = {1, 2, 3, 0xAA, 4, 5, 6, 0xBB};
  // The record says width 1, height 2, stride 4: one pixel of three bytes and one padding byte a
  // row. So 1 2 3 becomes 3 2 1 and 0xAA stays where it is.
  ExchangeRedBlue(PictureRecord{0, 1, 2, 4, 1, 24, narrow});
  EXPECT_EQ(std::vector<uint8_t>(narrow, narrow + 8),
            (std::vector<uint8_t>{3, 2, 1, 0xAA, 6, 5, 4, 0xBB}));
  // Width 2 at stride 8: two padding bytes a row, which a 3-byte walk up to the stride would
  // carry into the next row.
  uint8_t pixels[16] = {1, 2, 3, 4, 5, 6, 0xAA, 0xBB, 7, 8, 9, 10, 11, 12, 0xCC, 0xDD};
  // Row 0 has its pixels in bytes 0 to 5 and row 1 in bytes 8 to 13. The exchange has to stop
  // after two pixels and start again at the stride.
  ExchangeRedBlue(PictureRecord{0, 2, 2, 8, 1, 24, pixels});
  EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 16),
            (std::vector<uint8_t>{3, 2, 1, 6, 5, 4, 0xAA, 0xBB, 9, 8, 7, 12, 11, 10, 0xCC, 0xDD}));
}

// Every frame goes out whatever the numbers of the groups: the groups present, closed up.
TEST_F(PageLayoutTest, ExportWritesEveryGroupThatHoldsFramesInTheOrderAToD) {
  struct Case {
    const char* what;
    std::vector<uint32_t> groups;  // after adding, in list order
    std::vector<uint32_t> exported;
    std::vector<std::vector<int32_t>> expected;  // per group: count, width, height, x, y...
  };
  // In A, B, A the third frame is 50 x 60 but is written as 100 x 200, the size of the first A
  // frame. In D, B, D the file starts with B although a D frame comes first in the list, since the
  // order is that of the group numbers.
  const Case cases[] = {
      {"A, A, B", {1, 1, 2}, {1, 2}, {{2, 100, 200, 10, 20, 300, 40}, {1, 50, 60, 500, 600}}},
      {"A, B, A", {1, 2, 1}, {1, 2}, {{2, 100, 200, 10, 20, 500, 600}, {1, 300, 400, 300, 40}}},
      {"A, C, C", {1, 3, 3}, {1, 3}, {{1, 100, 200, 10, 20}, {2, 300, 400, 300, 40, 500, 600}}},
      {"D, B, D", {4, 2, 4}, {2, 4}, {{1, 300, 400, 300, 40}, {2, 100, 200, 10, 20, 500, 600}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Frames of one group of different sizes go out with the group's first size.
    EditorWindow& editor =
        Document(3, kPortrait,
                 {{1, {10, 20, 110, 220}}, {1, {300, 40, 600, 440}}, {1, {500, 600, 550, 660}}});
    // The index moves on for entries that hold a frame and skips the others, such as the
    // template's layer. So the first number goes to the frame at 10,20, the second to 300,40 and
    // the third to 500,600.
    int i = 0;
    for (LayerEntry* e = editor.document()->first(); e != nullptr; e = e->next())
      if (PhotoFrame* f = e->frame()) f->SetGroup(c.groups[std::size_t(i++)]);
    ASSERT_EQ(ExportedGroups(*editor.document()), c.exported);
    ScriptedDialogs dialogs;
    dialogs.path = scratch_.File("Menu.vpg");
    const PageLayoutExportOutcome outcome = ExportPageLayout(editor, dialogs);
    ASSERT_TRUE(outcome.written) << ::testing::PrintToString(dialogs.shown);
    EXPECT_EQ(dialogs.proposed, "Menu");
    ASSERT_EQ(dialogs.filters.size(), 1u);
    EXPECT_EQ(dialogs.filters[0].description, "P720M 4x6 Lumo File (*.vpg)");
    EXPECT_EQ(dialogs.filters[0].pattern, "*.vpg");
    EXPECT_EQ(dialogs.extension, "vpg");
    EXPECT_EQ(editor.title(), "Menu.vpg --> P720M 6x9 Photo");
    // The host is shared by the cases and its messages pile up, so the last one is the one of this
    // export.
    EXPECT_EQ(host_.messages.back().text, "Save the file succefully!");
    EXPECT_EQ(host_.busy_depth, 0);

    ReadPage page;
    Read(*dialogs.path, &page);
    EXPECT_EQ(page.record.content->frame_count, 3u);
    EXPECT_EQ(page.record.paper_code, 12);
    // Each group is flattened to count, width, height and then the corners in pairs, the shape of
    // the expected lists. The file has no right or bottom for a frame; they follow from the
    // group's size.
    std::vector<std::vector<int32_t>> groups;
    for (const FrameGroup* g = page.record.content->first_group; g != nullptr; g = g->next) {
      // The cast is needed because braces do not allow narrowing from an unsigned count to
      // int32_t.
      std::vector<int32_t> values{int32_t(g->frame_count), g->frame_width, g->frame_height};
      for (uint32_t k = 0; k < g->frame_count; ++k) {
        values.push_back(g->positions[k].x);
        values.push_back(g->positions[k].y);
      }
      groups.push_back(values);
    }
    EXPECT_EQ(groups, c.expected);
  }
}

struct PaperCase {
  int32_t paper;
  Orientation orientation;
};

class PageLayoutRoundTripTest : public PageLayoutTest,
                                public ::testing::WithParamInterface<PaperCase> {};

TEST_P(PageLayoutRoundTripTest, ExportThenImportGivesTheSamePixelsAndFrames) {
  const PaperCase c = GetParam();
  // Both frames of group 1 are 400 x 600. The file keeps one size for a group, so mixed sizes
  // could not come back unchanged. All four frames also fit the smallest page, 1244 pixels on its
  // short side.
  EditorWindow& editor = Document(c.paper, c.orientation,
                                  {{1, {10, 20, 410, 620}},
                                   {1, {500, 20, 900, 620}},
                                   {2, {30, 700, 330, 1000}},
                                   {3, {400, 700, 700, 1000}}},
                                  "Round");
  // Copied before the export, so the comparison does not depend on the state in which the export
  // leaves the editor's own pictures.
  PlainPicture composed = PlainPicture::CopyOf(editor.composed_picture().image());
  PlainPicture composed_mask = PlainPicture::CopyOf(editor.composed_mask().image());
  ScriptedDialogs dialogs;
  dialogs.path = scratch_.File("Round.vpg");
  ASSERT_TRUE(ExportPageLayout(editor, dialogs).written) << ::testing::PrintToString(dialogs.shown);

  PageModeCopy copy;
  // A host of its own shows that the imported editor takes its name, printer and paper from the
  // file and not from the exporting document.
  test::FakeEditorHost import_host;
  PageLayoutImportOutcome imported =
      ImportPageLayout(import_host, &memory(), *dialogs.path, dialogs, copy);
  ASSERT_TRUE(imported.page_read);
  ASSERT_NE(imported.editor, nullptr);
  EXPECT_EQ(imported.page_name, "Round");
  EXPECT_EQ(imported.editor->printer(), kPrinter720M);
  EXPECT_EQ(Index(imported.editor->paper()), c.paper);
  EXPECT_EQ(imported.editor->orientation(), c.orientation);

  const RasterImage& t = composed.image();
  const PictureRecord& back = *copy.template_picture();
  const PictureRecord& mask = *copy.mask();
  ASSERT_EQ((std::vector<int32_t>{back.width, back.height, back.bits, mask.bits}),
            (std::vector<int32_t>{t.width, t.height, 24, 8}));
  // Mask rows are rounded up to a multiple of four bytes: a width of 2434 gives 2437 & ~3 = 2436,
  // and 1244 stays 1244.
  EXPECT_EQ(mask.stride, (t.width + 3) & ~3);
  for (int32_t y = 0; y < t.height; ++y) {
    // Rows are compared one at a time, because the two strides may differ and the padding has no
    // defined content to compare. An ASSERT stops at the first bad row instead of reporting
    // thousands.
    ASSERT_EQ(std::memcmp(t.Row(y), back.pixels + std::size_t(y) * back.stride, 3 * t.width), 0)
        << "template row " << y;
    ASSERT_EQ(
        std::memcmp(composed_mask.Row(y), mask.pixels + std::size_t(y) * mask.stride, t.width), 0)
        << "mask row " << y;
  }
  // The rectangles are rebuilt from corner and group size: 500,20 with 400 x 600 gives
  // 500,20,900,620. List order counts too.
  std::vector<std::pair<uint32_t, Rect>> frames;
  for (const LayerEntry* e = imported.editor->document()->first(); e != nullptr; e = e->next())
    if (const PhotoFrame* f = e->frame()) frames.push_back({f->group(), f->page_rect()});
  EXPECT_EQ(frames, (std::vector<std::pair<uint32_t, Rect>>{{1, {10, 20, 410, 620}},
                                                            {1, {500, 20, 900, 620}},
                                                            {2, {30, 700, 330, 1000}},
                                                            {3, {400, 700, 700, 1000}}}));
}

// Four papers in both orientations make eight runs, so height and width mixed up anywhere on the
// way would show.
INSTANTIATE_TEST_SUITE_P(EveryPaper, PageLayoutRoundTripTest,
                         ::testing::Values(PaperCase{0, kPortrait}, PaperCase{0, kLandscape},
                                           PaperCase{1, kPortrait}, PaperCase{1, kLandscape},
                                           PaperCase{2, kPortrait}, PaperCase{2, kLandscape},
                                           PaperCase{3, kPortrait}, PaperCase{3, kLandscape}));

TEST_F(PageLayoutTest, ImportOpensAPrinterThreeWindowTitledAndEnabled) {
  EditorWindow& editor = Document(0, kPortrait, {{1, {10, 10, 100, 100}}}, "Spring");
  ScriptedDialogs dialogs;
  dialogs.path = scratch_.File("Spring.vpg");
  ASSERT_TRUE(ExportPageLayout(editor, dialogs).written);
  // Any case of the extension is a page-layout file.
  const std::string upper = scratch_.File("PHOTO.VPG");
  std::filesystem::copy_file(*dialogs.path, upper);
  test::FakeEditorHost host;
  // OpenIntoEditor merely reports that the path is a page-layout file; the import that follows is
  // a separate call by the caller.
  EXPECT_TRUE(OpenIntoEditor(host, &memory(), upper).page_layout);
  PageModeCopy copy;
  PageLayoutImportOutcome imported = ImportPageLayout(host, &memory(), upper, dialogs, copy);
  ASSERT_NE(imported.editor, nullptr);
  EXPECT_EQ(imported.editor->title(), "Spring.vpg  --> P720M 4x6 Photo");
  // The file is now called PHOTO.VPG, so Spring can come just from the name stored inside it.
  EXPECT_EQ(imported.page_name, "Spring");
  using namespace command;
  // These commands must be usable once the import has opened its window, both the menu entries and
  // their buttons.
  for (int c : {kSave, kClose, kPreview, kAddTemplate, kAddMask, kAddGroupA, kAddTemplateButton,
                kAddMaskButton, kAddGroupAButton, kPreviewButton, kSaveButton}) {
    SCOPED_TRACE(c);
    EXPECT_TRUE(host.IsEnabled(c));
  }
  EXPECT_EQ(host.busy_depth, 0);
  EXPECT_EQ(copy.record().size, sizeof(PageModeData));
  EXPECT_STREQ(copy.record().name, "Spring");
}

TEST_F(PageLayoutTest, APageWithoutGroupsBringsTemplateAndMaskOnly) {
  EditorWindow& editor = Document(1, kLandscape, {{1, {10, 10, 100, 100}}});
  ScriptedDialogs dialogs;
  dialogs.path = scratch_.File("NoGroups.vpg");
  ASSERT_TRUE(ExportPageLayout(editor, dialogs).written);
  // The same file with its group count 0 (and the group's bytes gone).
  Rewrite(*dialogs.path, [](PageModeData& page) { page.content->group_count = 0; });

  PageModeCopy copy;
  PageLayoutImportOutcome imported =
      ImportPageLayout(host_, &memory(), *dialogs.path, dialogs, copy);
  ASSERT_NE(imported.editor, nullptr);
  EXPECT_TRUE(imported.frames.empty());
  int frames = 0, pictures = 0;
  // The conditional picks which counter is raised. One picture entry is expected, since template
  // and mask share a layer, and the two low bits of its LoadedState must both be set.
  for (const LayerEntry* e = imported.editor->document()->first(); e != nullptr; e = e->next())
    (e->frame() != nullptr ? frames : pictures) += 1;
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(pictures, 1);
  EXPECT_EQ(imported.editor->document()->FindLayer(kTemplateName)->picture()->LoadedState() & 3, 3);
}

TEST_F(PageLayoutTest, AMissingBridgeOrExportGivesItsMessage) {
  struct Case {
    const char* what;
    const char* missing_export;  // null: the whole library
    bool import;
    std::string caption;
    std::string text_starts;
  };
  // The first two cases take away the whole library and the others a single export, which gives a
  // different caption and text. Export and import ask for different functions, so each has its own
  // case.
  const Case cases[] = {
      {"no bridge, export", nullptr, false, "Library Error", "LumoTo720MPagelayout.dll"},
      {"no bridge, import", nullptr, true, "Library Error", "LumoTo720MPagelayout.dll"},
      {"no export", "LumoTo720MPagelayout", false, "Error", "LumoTo720MPagelayoutFuction Error"},
      {"no import", "Pagelayout720MToLumo", true, "Error", "ExportFuction Error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditorWindow& editor = Document(0, kPortrait, {{1, {10, 10, 100, 100}}}, "Kept");
    if (c.missing_export != nullptr)
      SetExportMissing(LUMO_PAGELAYOUT_LIBRARY, c.missing_export, true);
    else
      SetComponentMissing(LUMO_PAGELAYOUT_LIBRARY, true);
    ScriptedDialogs dialogs;
    dialogs.path = scratch_.File("x.vpg");
    // The host serves all cases, so older messages are cleared for the count of one below to be
    // about this call.
    host_.messages.clear();
    if (c.import) {
      PageModeCopy copy;
      EXPECT_FALSE(
          ImportPageLayout(host_, &memory(), scratch_.File("x.vpg"), dialogs, copy).page_read);
    } else {
      EXPECT_FALSE(ExportPageLayout(editor, dialogs).exported);
    }
    // Put back before the assertions and the next case; otherwise a missing export would still be
    // missing when the next one is tried.
    ResetComponentControls();
    ASSERT_EQ(host_.messages.size(), 1u);
    EXPECT_EQ(host_.messages[0].caption, c.caption);
    // rfind with position 0 looks at the start of the text alone, so this is a prefix test. The
    // size check after it asks for some detail behind that prefix.
    EXPECT_EQ(host_.messages[0].text.rfind(c.text_starts, 0), 0u) << host_.messages[0].text;
    EXPECT_GT(host_.messages[0].text.size(), c.text_starts.size());
    EXPECT_FALSE(std::filesystem::exists(scratch_.File("x.vpg")));
    EXPECT_EQ(host_.busy_depth, 0);
    // The count must be back at 0 when an export is missing too, where the library itself could be
    // loaded.
    EXPECT_EQ(ModuleLoadCount(LUMO_PAGELAYOUT_LIBRARY), 0);
  }
}

TEST_F(PageLayoutTest, ACancelledExportStillNamesAndTitlesTheDocument) {
  const std::string e = "\xC3\xA9";
  // The second name is 38 + 2 = 40 bytes long, one too many, so the whole letter goes and 38 bytes
  // are kept.
  const std::pair<std::string, std::string> names[] = {
      {std::string(45, 'w'), std::string(39, 'w')},
      {std::string(38, 'w') + e, std::string(38, 'w')},  // no half letter
  };
  for (const auto& [name, kept] : names) {
    SCOPED_TRACE(name);
    EditorWindow& editor = Document(2, kLandscape, {{1, {10, 10, 100, 100}}}, name);
    ScriptedDialogs dialogs;  // cancels
    const PageLayoutExportOutcome outcome = ExportPageLayout(editor, dialogs);
    // The two results differ here: exported says that the bridge did its part, written that a file
    // was saved. Name and title change on the first, so cancelling does not undo them.
    EXPECT_TRUE(outcome.exported);
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(dialogs.proposed, kept);
    EXPECT_EQ(editor.name(), kept);
    EXPECT_EQ(editor.title(), kept + ".vpg --> P720M 6x8 Photo");
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(editor.composed_mask().image().bits, 8);  // the header the editor keeps is its own
  }
}

TEST_F(PageLayoutTest, AnImportedNameOfThirtyNineCharactersKeepsThemAll) {
  const std::string name(39, 'n');
  // The document is called Menu, so the 39 letters found after the import come from the chosen
  // file name. 39 bytes is the longest name CutPageName leaves whole.
  EditorWindow& editor = Document(0, kPortrait, {{1, {10, 10, 100, 100}}});
  ScriptedDialogs dialogs;
  dialogs.path = scratch_.File(name + ".vpg");
  ASSERT_TRUE(ExportPageLayout(editor, dialogs).written);
  PageModeCopy copy;
  PageLayoutImportOutcome imported =
      ImportPageLayout(host_, &memory(), *dialogs.path, dialogs, copy);
  ASSERT_NE(imported.editor, nullptr);
  EXPECT_EQ(imported.page_name, name);
  EXPECT_EQ(imported.editor->name(), name);
  EXPECT_EQ(imported.editor->title(), name + ".vpg  --> P720M 4x6 Photo");
}

// A file whose middle group is empty opens closed up, and a Save after it keeps every frame.
TEST_F(PageLayoutTest, AnEmptyGroupIsClosedUpOnImportAndNoFrameIsLost) {
  EditorWindow& editor = Document(
      0, kPortrait, {{1, {10, 20, 110, 220}}, {2, {300, 40, 400, 240}}, {2, {500, 600, 600, 800}}},
      "Gap");
  ScriptedDialogs dialogs;
  dialogs.path = scratch_.File("Gap.vpg");
  ASSERT_TRUE(ExportPageLayout(editor, dialogs).written);
  // A, -, C: an empty group put between the two (freed with the page).
  Rewrite(*dialogs.path, [](PageModeData& page) {
    PageContent& content = *page.content;
    ASSERT_EQ(content.group_count, 2u);
    // calloc leaves the frame count 0 and the pointers null, so the group is empty, and the memory
    // can be freed with the rest of the page. The next link is copied before the first group is
    // pointed here, or group C would be lost.
    auto* empty = static_cast<FrameGroup*>(std::calloc(1, sizeof(FrameGroup)));
    empty->size = sizeof(FrameGroup);
    empty->next = content.first_group->next;
    content.first_group->next = empty;
    // The count has to match the chain, because the encoder goes by it: a count of 0 drops the
    // groups in the test above.
    content.group_count = 3;
  });
  PageModeCopy copy;
  PageLayoutImportOutcome imported =
      ImportPageLayout(host_, &memory(), *dialogs.path, dialogs, copy);
  ASSERT_NE(imported.editor, nullptr);
  std::vector<uint32_t> groups;
  for (const LayerEntry* e = imported.editor->document()->first(); e != nullptr; e = e->next())
    if (const PhotoFrame* f = e->frame()) groups.push_back(f->group());
  // The frames stood in groups 1, 3 and 3 of the file and arrive as 1, 2, 2.
  EXPECT_EQ(groups, (std::vector<uint32_t>{1, 2, 2}));

  // The imported editor has to be composed before it can be exported, just as Document does for a
  // new one.
  Compose(*imported.editor);
  dialogs.path = scratch_.File("Again.vpg");
  ASSERT_TRUE(ExportPageLayout(*imported.editor, dialogs).written);
  ReadPage again;
  Read(*dialogs.path, &again);
  EXPECT_EQ(again.record.content->frame_count, 3u);
  ASSERT_EQ(again.record.content->group_count, 2u);
  EXPECT_EQ(again.record.content->first_group->frame_count, 1u);
  EXPECT_EQ(again.record.content->first_group->next->frame_count, 2u);
}

TEST_F(PageLayoutTest, FramesOfOneGroupMustShareTheirSizeForMake) {
  // The 5 x 5 frame is in group B by itself, so its size does not clash with the two A frames of
  // 100 x 200.
  EditorWindow& same = Document(
      0, kPortrait, {{1, {10, 20, 110, 220}}, {1, {300, 40, 400, 240}}, {2, {0, 0, 5, 5}}});
  EXPECT_TRUE(CheckGroupFrameSizes(*same.document()));
  // The first B frame sets the size, 100 x 200, and the A frame in between is passed over.
  // 300,40,350,90 is 350 - 300 by 90 - 40, so the message has to name it as 50 x 50.
  EditorWindow& mixed =
      Document(0, kPortrait, {{2, {10, 20, 110, 220}}, {1, {0, 0, 5, 5}}, {2, {300, 40, 350, 90}}});
  Status status = CheckGroupFrameSizes(*mixed.document());
  ASSERT_FALSE(status);
  EXPECT_NE(status.message().find("photo frame 300,40,350,90 of group B is 50 x 50"),
            std::string::npos)
      << status.message();
  EXPECT_NE(status.message().find("the frames of group B are 100 x 200"), std::string::npos)
      << status.message();
}

TEST_F(PageLayoutTest, AFileOfNoPaperOfThePrinterIsNotOpened) {
  // Written by the engine as the bridge hands it over, at a size no paper has.
  test::FakeEditorHost host;
  EditorWindow& editor = Document(0, kPortrait, {{1, {10, 10, 100, 100}}});
  ScriptedDialogs dialogs;
  dialogs.path = scratch_.File("Square.vpg");
  ASSERT_TRUE(ExportPageLayout(editor, dialogs).written);
  // Just the size in the record changes; the pictures stay as they were. It is the page size that
  // the refusal must name.
  Rewrite(*dialogs.path, [](PageModeData& page) { page.page_height = page.page_width = 1000; });
  dialogs.shown.clear();
  PageModeCopy copy;
  PageLayoutImportOutcome imported =
      ImportPageLayout(host, &memory(), *dialogs.path, dialogs, copy);
  EXPECT_FALSE(imported.page_read);
  EXPECT_EQ(imported.editor, nullptr);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  // The stored text is caption, colon, text, so the bridge's name in front is the caption of the
  // box. The message goes to the dialogs because the bridge refuses the file before any editor is
  // made.
  EXPECT_EQ(
      dialogs.shown[0].rfind("LumoTo720MPagelayout: OpenLayoutFile Failed: the page is 1000 x "
                             "1000 pixels",
                             0),
      0u)
      << dialogs.shown[0];
}

// Every step of opening the editor that can fail gives its reason in the box of Open and in the
// box of the page-layout import, after the program's message and the path.
TEST_F(PageLayoutTest, AnEditorThatCannotBeOpenedSaysWhyInOpenAndImport) {
  EditorWindow& made = Document(0, kPortrait, {{1, {10, 10, 100, 100}}}, "Spring");
  ScriptedDialogs dialogs;
  dialogs.path = scratch_.File("Spring.vpg");
  ASSERT_TRUE(ExportPageLayout(made, dialogs).written);
  const std::string layout = *dialogs.path;
  const std::string templ = scratch_.File("a.w4a");
  ASSERT_TRUE(WriteFileBytes(templ, test::SampleFile()));
  // Counted while the first editor is alive and after the files are written, so its blocks are in
  // the number and whatever a refused editor leaves behind shows as a difference at the end.
  const int live = qkmem::LiveBlocks(memory().instance());

  // The reasons are plain function pointers, which works because these lambdas capture nothing.
  // The openers below do capture, so they need std::function.
  struct Case {
    const char* step;
    FailureSchedule* refused;  // the first request of it fails; none: no memory manager
    std::string (*reason)(const std::string& page);
  } cases[] = {
      {"page block", &qkmem::AllocationFailures(),
       [](const std::string& page) {
         return "out of memory for the pages of " + page + " pixels";
       }},
      {"page lock", &qkmem::LockFailures(),
       [](const std::string&) {
         return std::string("the memory manager cannot lock the page block");
       }},
      {"memory manager", nullptr,
       [](const std::string&) { return std::string("no memory manager"); }},
  };
  // Both ways of opening end in the same reason and differ in the first line and the page size:
  // 1632 x 2448 for the sample template, 1244 x 1840 for paper 0 in portrait.
  struct Opened {
    std::string path;
    std::string page;  // its size
    const char* message;
    std::function<bool(test::FakeEditorHost&, MemoryManager*)> open;  // true: an editor came
  } opens[] = {
      {templ, "1632 x 2448", "The file format is error and can't open this file!",
       [&](test::FakeEditorHost& host, MemoryManager* memory) {
         return OpenIntoEditor(host, memory, templ).editor != nullptr;
       }},
      {layout, "1244 x 1840", "OpenLayoutFile Failed",
       [&](test::FakeEditorHost& host, MemoryManager* memory) {
         PageModeCopy copy;
         return ImportPageLayout(host, memory, layout, dialogs, copy).editor != nullptr;
       }},
  };
  for (const Opened& o : opens) {
    for (const Case& c : cases) {
      SCOPED_TRACE(o.path + ", " + c.step);
      test::FakeEditorHost host;
      // The schedule is shared by whatever allocates or locks, so it is set right before the call
      // and cleared right after, ahead of the assertions. A failed ASSERT then cannot leave it set
      // for later tests.
      if (c.refused != nullptr) c.refused->Set(0, 1);
      const bool opened = o.open(host, c.refused != nullptr ? &memory() : nullptr);
      if (c.refused != nullptr) c.refused->Clear();
      EXPECT_FALSE(opened);
      ASSERT_EQ(host.messages.size(), 1u);
      // A full text is the message, a line break, the path, and then for example: the page
      // pictures cannot be made: out of memory for the pages of 1244 x 1840 pixels.
      EXPECT_EQ(host.messages[0].text,
                std::string(o.message) + "\n" + o.path +
                    ": the page pictures cannot be made: " + c.reason(o.page));
      EXPECT_EQ(host.messages[0].caption, "Error");
      EXPECT_EQ(host.busy_depth, 0);
    }
  }
  // Six refusals have run by now, and the ones that failed at the lock already had a page block to
  // give back.
  EXPECT_EQ(qkmem::LiveBlocks(memory().instance()), live) << "the refused editors' blocks";
}

}  // namespace
}  // namespace lumo
