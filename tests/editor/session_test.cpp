// Whole sessions the way a user drives the program: New, the add commands, edits, Save, Open.
#include <gtest/gtest.h>

#include <cstdlib>

#include "editor/commands.h"
#include "editor/new_document.h"
#include "editor/open_into_editor.h"
#include "editor/save_template.h"
#include "platform/failure_injection.h"
#include "tests/editor/editor_fixture.h"
#include "tests/fileformat/template_builder.h"

namespace lumo {
namespace {

using test::EditorTest;

// Runs whole editor sessions against files in a scratch folder. The first test builds a sticker
// document through commands, saves it, opens the file in a second editor and compares frames,
// layer order, row names and pixels between the two. Later tests open one file per extension, then
// files that must be refused, then a good file while picture allocations fail. AnsweringSaveHost
// plays the user of the save dialogs: it gives back a fixed path and records titles and messages
// for the test to read afterwards. Frame rectangles are rounded as the writer rounds them before
// the two editors are compared.
class AnsweringSaveHost : public SaveHost {
 public:
  explicit AnsweringSaveHost(std::string path) : path_(std::move(path)) {}
  std::optional<std::string> AskFileName(const std::string& title, const std::string& description,
                                         const std::string&) override {
    titles.push_back(title + " | " + description);
    return path_;
  }
  std::optional<uint8_t> AskQuality(uint8_t) override { return std::nullopt; }
  void ShowMessage(const std::string& text, const std::string&) override {
    messages.push_back(text);
  }
  void SetBusy(bool) override {}

  std::vector<std::string> titles;
  std::vector<std::string> messages;

 private:
  std::string path_;
};

// The writer stores even left and top (raised) and even right and bottom (lowered).
Rect Stored(const Rect& r) {
  // For odd values v & 1 is 1, negatives included, so 301 goes up to 302 and down to 300, and -3
  // goes to -2 or -4. Even values pass unchanged. Left and top move inward and so do right and
  // bottom, which keeps the stored rectangle inside the original.
  auto up = [](int32_t v) { return v + (v & 1); };
  auto down = [](int32_t v) { return v - (v & 1); };
  return Rect{up(r.left), up(r.top), down(r.right), down(r.bottom)};
}

// Averages the absolute difference per byte, from 0 for equal pictures to 255. Pictures of
// different size or depth give 1e9 instead, far above the limits used below, so a mismatch fails
// the comparison and no row is read out of range.
double MeanDifference(const RasterImage& a, const RasterImage& b) {
  if (a.width != b.width || a.height != b.height || a.bits != b.bits) return 1e9;
  double sum = 0;
  // Counts pixel bytes alone, for example 816 * 3 = 2448 for a 24-bit row, so anything a row holds
  // beyond its pixels stays out of the mean.
  const int bytes = a.width * (a.bits / 8);
  for (int32_t y = 0; y < a.height; ++y)
    for (int x = 0; x < bytes; ++x) sum += std::abs(int(a.Row(y)[x]) - int(b.Row(y)[x]));
  // The product is taken in double to avoid integer overflow. An empty picture would give 0.0 /
  // 0.0, a NaN, and EXPECT_LT fails on that rather than passing by accident.
  return sum / (double(bytes) * a.height);
}

class SessionTest : public EditorTest {
 protected:
  // What must survive a save for each frame. The defaulted comparison lets EXPECT_EQ compare whole
  // vectors, so the order of the frames counts too.
  struct FrameSummary {
    uint32_t group;
    Rect rect;
    bool operator==(const FrameSummary&) const = default;
  };
  // Walks the layer list from first() and skips entries that hold no photo frame. Pass as_stored =
  // true for a document that has not been through a file, and false for one read back, whose
  // rectangles already carry the writer's rounding.
  std::vector<FrameSummary> FramesOf(const TemplateDocument& doc, bool as_stored) const {
    std::vector<FrameSummary> out;
    for (const LayerEntry* e = doc.first(); e != nullptr; e = e->next())
      if (const PhotoFrame* f = e->frame())
        out.push_back({f->group(), as_stored ? Stored(f->page_rect()) : f->page_rect()});
    return out;
  }
};

TEST_F(SessionTest, StickerTemplateFromScratchSavesAndOpensAgain) {
  // New: 4/2/4 stickers, portrait.
  NewDocumentDialog dialog(1);
  dialog.PaperChosen(2);
  auto made = CreateNewDocument(host_, &memory(), dialog.Accept(dialog.default_name()));
  ASSERT_TRUE(made) << made.error();
  editor_ = std::move(*made);
  ASSERT_NE(editor_, nullptr);
  EXPECT_EQ(editor().title(), "Unknown 1 --> 4/2/4 Sticker");
  editor().Activate();
  EXPECT_EQ(rows_.rows().size(), 11u);

  // Template, mask and watermark through their commands.
  Run(&EditorWindow::AddTemplateCommand, PictureFile("art/template.jpg", 816, 1162));
  Run(&EditorWindow::AddMaskCommand, PictureFile("art/mask.png", 816, 1162, 8));
  Run(&EditorWindow::AddWatermarkCommand, PictureFile("art/mark.bmp", 200, 100, 8));
  EXPECT_EQ(Stack().front(), "Template");
  EXPECT_EQ(Stack()[1], "WaterMark");

  // Edits: a group-B frame, copied, the copy nudged and deleted, the deletion undone; the mask
  // hidden and shown again from the Layer window.
  ASSERT_TRUE(editor().AddPhotoFrame(Rect{300, 700, 900, 1100}, 2));
  // No selection step comes between adding and copying: the copy is made from the frame just
  // added, and the new entry is the last one in Frames().
  EXPECT_TRUE(editor().HandleCommand(command::kContextCopy));
  LayerEntry* copy = Frames().back();
  // Ten screen pixels right at the zoom of one half.
  EXPECT_EQ(copy->layer()->page_rect(), (Rect{320, 700, 920, 1100}));
  EXPECT_TRUE(editor().HandleCommand(command::kDownKey));
  EXPECT_TRUE(editor().HandleCommand(command::kDeleteKey));
  EXPECT_FALSE(doc().IsInList(copy));
  EXPECT_TRUE(editor().HandleCommand(command::kUndo));
  // Undo has to bring back the very same entry, not an equal new one, because the lookup uses the
  // pointer taken before the deletion.
  EXPECT_TRUE(doc().IsInList(copy));
  LayerEntry* templ = doc().FindLayer(kTemplateName);
  rows_.UserSetChecked(size_t(rows_.RowOf(templ, LayerRowKind::kMask)), false);
  EXPECT_EQ(templ->layer()->visibility(), kShowPicture);
  // Row 0 is the template's mask row here: checking it puts kShowMask back beside kShowPicture.
  rows_.UserSetChecked(0, true);
  EXPECT_EQ(templ->layer()->visibility(), kShowPicture | kShowMask);
  ExpectConsistentRows();
  // Taken before the save, with the rounding already applied, so it can be compared directly with
  // what the reopened document holds.
  const std::vector<FrameSummary> frames = FramesOf(doc(), true);
  // Ten frames from the 4/2/4 layout, the added group-B frame and its copy. Eleven would mean that
  // the undo did not restore the copy.
  ASSERT_EQ(frames.size(), 12u);

  // Save.
  const std::string path = scratch_.File("sticker.w4c");
  AnsweringSaveHost saver(path);
  SaveRequest request;
  request.document = &doc();
  request.printer = editor().printer();
  request.paper = editor().paper();
  ComposedPictures kept;
  ASSERT_EQ(SaveTemplate(request, saver, &kept), SaveResult::kSaved);
  EXPECT_EQ(saver.messages, std::vector<std::string>{"Save the file succefully!"});
  EXPECT_EQ(saver.titles,
            std::vector<std::string>{"Save Lumo Template File (Vexa 4x6 Sticker 4/2/4) | "
                                     "Vexa 4x6 Sticker 4/2/4 File(*.w4c)"});

  // Open it again beside the first editor, as the frame does.
  test::FakeEditorHost second_host;
  // The second editor gets a row model of its own, so rows_ still describes the first editor when
  // the row names are compared at the end.
  LayerWindowModel second_rows;
  second_host.layer_window_model = &second_rows;
  OpenIntoEditorOutcome opened = OpenIntoEditor(second_host, &memory(), path);
  ASSERT_NE(opened.editor, nullptr) << opened.detail;
  EXPECT_TRUE(second_host.messages.empty());
  EditorWindow& again = *opened.editor;
  EXPECT_EQ(again.title(), path);
  // Printer 0, paper 2, orientation 1: the same triple that the a.w4c case expects further down.
  EXPECT_EQ((std::vector<int32_t>{Index(again.printer()), Index(again.paper()),
                                  Index(again.orientation())}),
            (std::vector<int32_t>{0, 2, 1}));
  EXPECT_EQ(again.document()->GetPageSize(), doc().GetPageSize());
  // No rounding on this side. Applying it here as well would hide a writer that stored odd edges.
  EXPECT_EQ(FramesOf(*again.document(), false), frames);

  std::vector<std::string> stack;
  for (const LayerEntry* e = again.document()->first(); e != nullptr; e = e->next())
    stack.push_back(test::Describe(e));
  EXPECT_EQ(stack, Stack());
  const LayerEntry* reopened = again.document()->FindLayer(kTemplateName);
  ASSERT_NE(reopened, nullptr);
  // The 816 x 1162 picture covers the page at two page units per pixel: 816 * 2 = 1632 and 1162 *
  // 2 = 2324.
  EXPECT_EQ(reopened->layer()->page_rect(), (Rect{0, 0, 1632, 2324}));
  EXPECT_TRUE(again.document()->FindLayer(kWaterMarkName)->layer()->locked());

  // The pictures come back as they were composed, within what JPEG keeps.
  MemoryLock lock(memory());
  PlainPicture mask_before = templ->picture()->images().OutputCopy(LayerPart::kMask, &lock);
  PlainPicture mask_after = reopened->picture()->images().OutputCopy(LayerPart::kMask, &lock);
  PlainPicture picture_before = templ->picture()->images().OutputCopy(LayerPart::kPicture, &lock);
  PlainPicture picture_after = reopened->picture()->images().OutputCopy(LayerPart::kPicture, &lock);
  // One lock spans the four copies and is released before the pixel loops, which work on the
  // PlainPicture results.
  lock.Release();
  ASSERT_TRUE(mask_before && mask_after && picture_before && picture_after);
  // Limits are mean differences per byte on a scale of 255. The mask is held to a tighter one than
  // the colour picture.
  EXPECT_LT(MeanDifference(mask_before.image(), mask_after.image()), 3.0);
  EXPECT_LT(MeanDifference(picture_before.image(), picture_after.image()), 6.0);

  again.Activate();
  std::vector<std::string> names;
  for (const LayerRow& r : second_rows.rows()) names.push_back(r.name);
  EXPECT_EQ(names, RowNames());
  EXPECT_TRUE(second_host.IsEnabled(command::kAddGroupA + 2));
  opened.editor.reset();
}

// One file name and what opening it must give. The printer, paper and orientation are the numbers
// that Index() returns.
struct KindCase {
  const char* name;
  int32_t printer;
  int32_t paper;
  int32_t orientation;
  PageSize page;
  // Two matches the frames put into the sample shape. The v4a row overrides it, as its bytes come
  // from SampleLegacyFile.
  std::size_t frames = 2;
};

class OpenKindTest : public EditorTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(OpenKindTest, ExtensionGivesPrinterPaperAndOrientation) {
  const KindCase& c = GetParam();
  test::SampleShape shape;
  shape.height = 128;
  shape.frames = {{8, 48, 16, 24, 1, 0}, {24, 60, 16, 16, 2, 0}};
  // This suffix test is case-sensitive, so a legacy row has to be spelled in lower case or it
  // would be given current-layout bytes.
  const std::vector<uint8_t> bytes =
      std::string(c.name).ends_with("v4a") ? test::SampleLegacyFile() : test::SampleFile(shape);
  const std::string path = scratch_.File(c.name);
  ASSERT_TRUE(WriteFileBytes(path, bytes));
  // Set to false beforehand so that the check below shows opening a file does not switch the
  // command on.
  host_.enabled[command::kDownload] = false;
  OpenIntoEditorOutcome opened = OpenIntoEditor(host_, &memory(), path);
  ASSERT_NE(opened.editor, nullptr) << opened.detail;
  editor_ = std::move(opened.editor);
  EXPECT_EQ(Index(editor().printer()), c.printer);
  EXPECT_EQ(Index(editor().paper()), c.paper);
  EXPECT_EQ(Index(editor().orientation()), c.orientation);
  EXPECT_EQ(doc().GetPageSize(), c.page);
  EXPECT_EQ(editor().title(), path);
  EXPECT_NE(doc().FindLayer(kTemplateName), nullptr);
  EXPECT_EQ(Frames().size(), c.frames);
  EXPECT_TRUE(host_.IsEnabled(command::kSave));
  EXPECT_FALSE(host_.IsEnabled(command::kDownload));
  EXPECT_EQ(host_.IsEnabled(command::kTemplateMaker), c.printer == 0);
  EXPECT_EQ(host_.busy_depth, 0);
  EXPECT_TRUE(host_.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(EveryKind, OpenKindTest,
                         ::testing::Values(KindCase{"a.w4a", 0, 0, 1, {1632, 2448}},
                                           KindCase{"a.w4b", 0, 1, 1, {1632, 2448}},
                                           KindCase{"a.w4c", 0, 2, 1, {1632, 2324}},
                                           KindCase{"a.W4D", 0, 3, 1, {1632, 2324}},
                                           KindCase{"x.V5A", 1, 0, 2, {1844, 1240}},
                                           KindCase{"a.v5f", 1, 1, 1, {1544, 2140}},
                                           KindCase{"a.v5j", 1, 2, 1, {1844, 2434}},
                                           KindCase{"a.v5d", 1, 3, 1, {1844, 2740}},
                                           KindCase{"a.v1a", 2, 0, 1, {1248, 1836}},
                                           KindCase{"a.v4a", 0, 0, 1, {1632, 2448}, 3},
                                           KindCase{"a.tpl", 0, 0, 1, {1632, 2448}}),
                         [](const ::testing::TestParamInfo<KindCase>& param_info) {
                           // Test names may not contain a dot and must be unique. Dropping the
                           // first two characters and adding the index turns a.W4D at index 3 into
                           // W4D3, so each file name needs a one-letter stem.
                           std::string name = param_info.param.name;
                           return name.substr(2) + std::to_string(param_info.index);
                         });

TEST_F(SessionTest, OpenRefusesWhatItCannotRead) {
  // Has to be at least 200 bytes long, since the truncated case copies up to begin() + 200.
  const std::vector<uint8_t> sample = test::SampleFile();
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;  // nothing written when empty
    const char* message;
  } cases[] = {
      {"missing.w4a", {}, "Can't open the file !"},
      {"garbage.w4a",
       {1, 2, 3, 4, 5, 6, 7, 8},
       "The file format is error and can't open this file!"},
      {"truncated.v5a", std::vector<uint8_t>(sample.begin(), sample.begin() + 200),
       "The file format is error and can't open this file!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_.messages.clear();
    const std::string path = scratch_.File(c.name);
    if (!c.bytes.empty()) {
      ASSERT_TRUE(WriteFileBytes(path, c.bytes));
    }
    OpenIntoEditorOutcome opened = OpenIntoEditor(host_, &memory(), path);
    EXPECT_EQ(opened.editor, nullptr);
    EXPECT_FALSE(opened.detail.empty());
    ASSERT_EQ(host_.messages.size(), 1u);
    // The program's message first, then which file and why, as the command-line tool says it.
    EXPECT_EQ(host_.messages[0].text, std::string(c.message) + "\n" + path + ": " + opened.detail);
    EXPECT_EQ(host_.messages[0].caption, "Error");
    EXPECT_EQ(host_.busy_depth, 0);
  }
  // A page-layout file is the import's: nothing is read and nothing shown.
  host_.messages.clear();
  // page.VPG is never written, so an attempt to read it would have brought up a message, as
  // missing.w4a did.
  OpenIntoEditorOutcome layout = OpenIntoEditor(host_, &memory(), scratch_.File("page.VPG"));
  EXPECT_TRUE(layout.page_layout);
  EXPECT_EQ(layout.editor, nullptr);
  EXPECT_TRUE(host_.messages.empty());
}

// Reading takes the first picture allocations; refusing every later one fails the editor's copies
// of what was read, and the box says so with the reason.
TEST_F(SessionTest, OpenSaysWhyThePicturesReadCannotBeGivenToTheEditor) {
  const std::string path = scratch_.File("a.w4a");
  ASSERT_TRUE(WriteFileBytes(path, test::SampleFile()));
  std::string last_refusal;
  // Allows one more allocation per round until an open succeeds. last_refusal is overwritten each
  // time, so it ends up holding the failure from the last round before success, which is the
  // latest point at which an open can run out.
  for (int allowed = 0;; ++allowed) {
    ASSERT_LT(allowed, 100) << "an open that never succeeds";
    host_.messages.clear();
    PlainAllocationFailures().Set(allowed, 1000);
    OpenIntoEditorOutcome opened = OpenIntoEditor(host_, &memory(), path);
    // Cleared before the break and the assertion below, so that neither way out leaves failures
    // switched on for later tests.
    PlainAllocationFailures().Clear();
    if (opened.editor != nullptr) break;
    ASSERT_EQ(host_.messages.size(), 1u);
    last_refusal = host_.messages[0].text;
  }
  EXPECT_EQ(last_refusal, "The file format is error and can't open this file!\n" + path +
                              ": the pictures read cannot be given to the editor: out of memory "
                              "for a 48 x 64 picture of 24 bits");
}

}  // namespace
}  // namespace lumo
