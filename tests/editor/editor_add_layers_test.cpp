/*
 * Drives the editor commands that add template, mask, watermark, gold and frame layers, against a
 * fake host that records messages, command states and dialogs. A test normally opens a page with
 * Open, queues a picture path for the open dialog through Run, then reads the document, the Layer
 * window rows, the host and the undo history. host_ outlives a call of Open, so loops that reopen
 * the page clear the host state they check exactly. The later tests pass decoded pictures straight
 * to the editor or copy a frame. LoadedState reads 1 for a picture alone, 2 for a mask alone and 3
 * for both.
 */
#include <gtest/gtest.h>

#include "editor/commands.h"
#include "editor/editor_support.h"
#include "platform/qk_picture_reader.h"
#include "tests/editor/editor_fixture.h"

namespace lumo {
namespace {

using test::EditorTest;
using test::MakePhotoLike;

class AddLayersTest : public EditorTest {
 protected:
  // Looks the layer up afresh on each call, so it follows deletion and undo. It is null while the
  // document has no template layer; a mask alone is enough to create one.
  LayerEntry* TemplateEntry() { return doc().FindLayer(kTemplateName); }
  // Gives {0, 0} when the layer holds no picture size, so a comparison fails with readable
  // numbers. The layer itself must exist, since the entry is dereferenced unchecked.
  std::pair<int32_t, int32_t> TemplateSize() {
    return TemplateEntry()->picture()->PictureSize().value_or(std::pair{0, 0});
  }
};

TEST_F(AddLayersTest, TemplateCoversThePageAndAsksWithTheDialogsTexts) {
  Open(0, 0, 1);
  Run(&EditorWindow::AddTemplateCommand, PictureFile("t.jpg", 1000, 1000));
  ASSERT_NE(TemplateEntry(), nullptr);
  // The square picture is scaled to the page height, 1000 to 2448, which is 816 wider than the
  // 1632 page. Half of that, 408, hangs over on each side. Fitting the same picture later with
  // FitMode::kPage starts at -407 instead, so the two roundings must not be merged.
  EXPECT_EQ(TemplateEntry()->layer()->page_rect(), (Rect{-408, 0, 2040, 2448}));
  EXPECT_EQ(doc().selected(), TemplateEntry());
  EXPECT_EQ(host_.dialog_titles, std::vector<std::string>{"Open Lumo Template"});
  ASSERT_EQ(host_.dialog_filters.size(), 1u);
  ASSERT_EQ(host_.dialog_filters[0].size(), 6u);
  EXPECT_EQ(host_.dialog_filters[0][0].pattern, "*.jpg;*.jpeg;*.bmp;*.gif;*.tif");
  EXPECT_EQ(host_.dialog_filters[0][3].description, "BMP(*.BMP)");
  EXPECT_EQ(host_.status[1], "\tTemplate & Mask");
  EXPECT_EQ(host_.status[2], kPictureHelp);
  EXPECT_TRUE(host_.IsEnabled(command::kUndo));
  EXPECT_FALSE(host_.IsEnabled(command::kRedo));
  EXPECT_TRUE(host_.IsEnabled(command::kFitWidth));
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"All", "Template"}));
  // Back at zero: each busy mark the command set was also taken off.
  EXPECT_EQ(host_.busy_depth, 0);
  EXPECT_TRUE(host_.messages.empty());
}

// The order is checked from the bottom up: template, watermark, gold, then frames. Each case
// starts with a stack that lacks one role and expects the command to insert it at its place, not
// simply on top.
TEST_F(AddLayersTest, EachPictureRoleLandsAtItsPlaceInTheStack) {
  struct Case {
    const char* name;
    std::vector<std::string> before;  // added bottom up: frames by letter, layers by name
    Status (EditorWindow::*command)();
    std::vector<std::string> after;
  } cases[] = {
      {"template over frames", {"A"}, &EditorWindow::AddTemplateCommand, {"Template", "A"}},
      {"template below gold",
       {"Gold", "A", "B"},
       &EditorWindow::AddTemplateCommand,
       {"Template", "Gold", "A", "B"}},
      {"template below watermark",
       {"WaterMark", "Gold", "A"},
       &EditorWindow::AddTemplateCommand,
       {"Template", "WaterMark", "Gold", "A"}},
      {"watermark below gold",
       {"Template", "Gold", "A"},
       &EditorWindow::AddWatermarkCommand,
       {"Template", "WaterMark", "Gold", "A"}},
      {"gold below the first frame",
       {"Template", "A", "A"},
       &EditorWindow::AddGoldCommand,
       {"Template", "Gold", "A", "A"}},
      {"gold alone on top", {}, &EditorWindow::AddGoldCommand, {"Gold"}},
  };
  const std::string file = PictureFile("p.bmp", 40, 60);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh page for each case, or the layers of the previous case would still be in the stack.
    Open(0, 0, 1);
    for (const std::string& layer : c.before) {
      // A one-letter name stands for a frame, and its letter gives the group: "A" is 1, "B" is 2.
      // Longer names are picture layers.
      if (layer.size() == 1)
        AddFrame(uint32_t(layer[0] - 'A' + 1), Rect{0, 0, 100, 100});
      else
        AddPicture(layer, 10, 10, Rect{0, 0, 100, 100});
    }
    Run(c.command, file);
    EXPECT_EQ(Stack(), c.after);
  }
}

TEST_F(AddLayersTest, SecondTemplateReplacesThePicturesInOneUndoStep) {
  Open(0, 0, 1);
  Run(&EditorWindow::AddTemplateCommand, PictureFile("a.jpg", 1000, 1000));
  LayerEntry* first = TemplateEntry();
  Run(&EditorWindow::AddTemplateCommand, PictureFile("b.bmp", 500, 800));
  EXPECT_EQ(doc().CountLayers(kTemplateName), 1);
  // The same entry stays in the list and only its pictures change, so a LayerEntry pointer held
  // from before the second command is still good.
  EXPECT_EQ(TemplateEntry(), first);
  EXPECT_EQ(TemplateSize(), (std::pair<int32_t, int32_t>{500, 800}));
  EXPECT_TRUE(host_.IsEnabled(command::kUndo));
  EXPECT_FALSE(host_.IsEnabled(command::kRedo));

  editor().Undo();
  // One Undo is enough to get the first picture's size back, so the replacement may not be split
  // into several records.
  EXPECT_EQ(TemplateSize(), (std::pair<int32_t, int32_t>{1000, 1000}));
  EXPECT_EQ(doc().CountLayers(kTemplateName), 1);
  editor().Redo();
  EXPECT_EQ(TemplateSize(), (std::pair<int32_t, int32_t>{500, 800}));
  ExpectConsistentRows();
}

TEST_F(AddLayersTest, ThirtyTwoBitPicturesBringTheirMaskUnlessTheyLookLikeJpeg) {
  struct Case {
    const char* name;
    Status (EditorWindow::*command)();
    const char* file;
    bool refused;
  } cases[] = {
      {"template", &EditorWindow::AddTemplateCommand, "alpha.bmp", false},
      {"mask", &EditorWindow::AddMaskCommand, "alpha.bmp", false},
      {"template in a jpg folder", &EditorWindow::AddTemplateCommand, "jpg/alpha.bmp", true},
      {"mask in a jpeg folder", &EditorWindow::AddMaskCommand, "jpeg/alpha.bmp", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(0, 0, 1);
    // host_ is kept between cases, and a refused case expects exactly one message.
    host_.messages.clear();
    Run(c.command, Bmp32File(c.file, 32, 24));
    if (c.refused) {
      ASSERT_EQ(host_.messages.size(), 1u);
      EXPECT_EQ(host_.messages[0].text, "Image file incorrect!");
      EXPECT_EQ(host_.messages[0].caption, "");
      EXPECT_EQ(doc().size(), 0u);
      // A refused picture leaves no template layer, so the checks below would dereference null.
      continue;
    }
    EXPECT_TRUE(host_.messages.empty());
    ASSERT_NE(TemplateEntry(), nullptr);
    EXPECT_EQ(doc().size(), 1u);
    const LayerImages& images = TemplateEntry()->picture()->images();
    EXPECT_EQ(TemplateEntry()->picture()->LoadedState(), 3);
    // The fourth channel is the mask: clear on the left, opaque on the right.
    ASSERT_FALSE(images.mask().empty());
    // Column 2 lies left of the step at x = 8 and column 20 right of it, so a mirrored or missing
    // mask fails one of the two checks.
    EXPECT_EQ(images.mask().Row(3)[2], 0);
    EXPECT_EQ(images.mask().Row(3)[20], 255);
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"All", "Template", "Mask"}));
  }
}

// Template and mask share one layer whichever comes first. The second command fills the free half
// of that layer, raising the state from 2 to 3, and adds a row instead of a layer.
TEST_F(AddLayersTest, MaskAloneMakesTheTemplateLayerAndATemplateJoinsIt) {
  Open(0, 0, 1);
  Run(&EditorWindow::AddMaskCommand, PictureFile("m.png", 60, 90, 8));
  ASSERT_NE(TemplateEntry(), nullptr);
  EXPECT_EQ(TemplateEntry()->picture()->LoadedState(), 2);
  EXPECT_EQ(host_.dialog_titles.back(), "Open Mask");
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"All", "Mask"}));
  EXPECT_EQ(host_.status[1], "\tTemplate & Mask");

  Run(&EditorWindow::AddTemplateCommand, PictureFile("t.jpg", 60, 90));
  EXPECT_EQ(doc().size(), 1u);
  EXPECT_EQ(TemplateEntry()->picture()->LoadedState(), 3);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"All", "Template", "Mask"}));
  // Undo takes the picture out of the layer again and its row with it.
  editor().Undo();
  EXPECT_EQ(TemplateEntry()->picture()->LoadedState(), 2);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"All", "Mask"}));
}

TEST_F(AddLayersTest, FailuresLeaveTheDocumentAsItWas) {
  Open(0, 0, 1);
  const std::string broken = scratch_.File("broken.jpg");
  // Three bytes hold no complete picture, so the file can be opened but not decoded.
  ASSERT_TRUE(WriteFileBytes(broken, std::vector<uint8_t>{0xFF, 0xD8, 0xFF}));

  // An empty answer stands for a cancelled dialog. The command is called directly here because Run
  // queues a path each time.
  host_.open_answers.push_back(std::nullopt);
  (void)editor().AddTemplateCommand();
  Run(&EditorWindow::AddTemplateCommand, broken);
  Run(&EditorWindow::AddWatermarkCommand, broken);
  Run(&EditorWindow::AddGoldCommand, broken);
  Run(&EditorWindow::AddMaskCommand, broken);
  EXPECT_EQ(doc().size(), 0u);
  EXPECT_FALSE(host_.IsEnabled(command::kUndo));
  // Neither a cancelled dialog nor an undecodable file shows a message; the commands fail quietly.
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_EQ(host_.busy_depth, 0);

  // Into an existing layer: the pictures stay and nothing is recorded.
  Run(&EditorWindow::AddTemplateCommand, PictureFile("ok.jpg", 100, 150));
  // Taken after the successful add, so that the next checks see just what the failing commands
  // record.
  const int recorded = history().NewestDistance();
  Run(&EditorWindow::AddTemplateCommand, broken);
  EXPECT_EQ(TemplateSize(), (std::pair<int32_t, int32_t>{100, 150}));
  EXPECT_EQ(history().NewestDistance(), recorded);
  // The mask from file is the exception: it keeps the layer's state and records all the same.
  EXPECT_FALSE(editor().AddMaskFromFile(broken));
  EXPECT_EQ(TemplateEntry()->picture()->LoadedState(), 1);
  EXPECT_EQ(history().NewestDistance(), recorded + 1);
}

TEST_F(AddLayersTest, WithoutThePictureLibraryNothingIsAdded) {
  Open(0, 0, 1);
  // The picture file is written first, while the library still counts as present.
  const std::string file = PictureFile("t.jpg", 50, 50);
  // TearDown of the fixture calls ResetComponentControls, so the test does not put this back
  // itself.
  SetComponentMissing(kPictureReaderLibrary, true);
  Run(&EditorWindow::AddTemplateCommand, file);
  EXPECT_EQ(doc().size(), 0u);
  ASSERT_FALSE(host_.messages.empty());
  EXPECT_EQ(host_.messages[0].text, "Without QKImgRW.dll");
}

TEST_F(AddLayersTest, WatermarkIsLockedUnselectedAndPageSized) {
  Open(0, 2, 2);
  Run(&EditorWindow::AddTemplateCommand, PictureFile("t.jpg", 200, 100));
  Run(&EditorWindow::AddWatermarkCommand, PictureFile("w.jpg", 300, 200, 8));
  LayerEntry* mark = doc().FindLayer(kWaterMarkName);
  ASSERT_NE(mark, nullptr);
  EXPECT_TRUE(mark->layer()->locked());
  EXPECT_EQ(doc().selected(), TemplateEntry());
  // The 3:2 picture is stretched to the whole 2324 x 1632 page. Scaled in its own shape to cover
  // the page it would be 2448 wide, so the watermark does not go by the template's rule.
  EXPECT_EQ(mark->layer()->page_rect(), (Rect{0, 0, 2324, 1632}));
  EXPECT_EQ(host_.status[1], "\tWater Mark");
  EXPECT_EQ(host_.status[2], "");
  // The fit command is off after adding the watermark, although the template is still the selected
  // layer.
  EXPECT_FALSE(host_.IsEnabled(command::kFitPage));
  EXPECT_EQ(host_.dialog_titles.back(), "Open Watermark");

  Run(&EditorWindow::AddGoldCommand, PictureFile("g.png", 80, 60, 8));
  LayerEntry* gold = doc().FindLayer(kGoldName);
  ASSERT_NE(gold, nullptr);
  EXPECT_FALSE(gold->layer()->locked());
  EXPECT_EQ(doc().selected(), gold);
  EXPECT_EQ(host_.status[1], "\tGold");
  EXPECT_EQ(host_.status[2], kPictureHelp);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"All", "Template", "WaterMark", "Gold"}));
}

// The first group command makes a frame of page size. The next one takes the size of the first
// frame but puts the new frame at the page's top left corner, and it adds nothing when the first
// frame already covers the page.
TEST_F(AddLayersTest, GroupCommandCopiesTheFirstFrameSizeUnlessItCoversThePage) {
  Open(0, 0, 1);
  editor().AddPhotoGroupCommand(1);
  ASSERT_EQ(Frames().size(), 1u);
  EXPECT_EQ(Frames()[0]->layer()->page_rect(), (Rect{0, 0, 1632, 2448}));
  EXPECT_EQ(doc().selected(), Frames()[0]);
  EXPECT_EQ(host_.status[1], "\tGroup A");
  EXPECT_EQ(host_.status[2], kFrameHelp);
  editor().AddPhotoGroupCommand(1);
  EXPECT_EQ(Frames().size(), 1u);

  // An edge up to 4 pixels off the page border, inwards or outwards, still counts as covering the
  // page. An offset of 5 on a single edge, such as a left of 5 or a right of 1627 on the 1632
  // page, is enough for a frame to be added.
  struct Case {
    Rect first;
    bool adds;
  } cases[] = {
      {{4, -4, 1636, 2452}, false}, {{-4, 4, 1628, 2444}, false}, {{5, 0, 1632, 2448}, true},
      {{0, 0, 1627, 2448}, true},   {{100, 200, 500, 500}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.first));
    Open(0, 0, 1);
    AddFrame(1, c.first);
    editor().AddPhotoGroupCommand(1);
    ASSERT_EQ(Frames().size(), c.adds ? 2u : 1u);
    if (c.adds) {
      // Size only, not position: {100, 200, 500, 500} gives {0, 0, 400, 300}.
      EXPECT_EQ(Frames()[1]->layer()->page_rect(), (Rect{0, 0, c.first.Width(), c.first.Height()}));
    }
  }
}

TEST_F(AddLayersTest, AFrameEnablesTheNextGroupOnThe720MAndTheFirstPrinterOnly) {
  for (int32_t printer : {0, 1, 2, 3}) {
    SCOPED_TRACE(printer);
    // Command states from the previous printer would otherwise remain in host_ and could satisfy
    // the checks.
    host_.enabled.clear();
    Open(printer, 0, 1);
    editor().AddPhotoGroupCommand(1);
    EXPECT_EQ(host_.IsEnabled(command::kAddGroupA + 1), printer == 0 || printer == 3);
    EXPECT_EQ(host_.IsEnabled(command::kAddGroupAButton + 1), printer == 0 || printer == 3);
    EXPECT_FALSE(host_.IsEnabled(command::kFitWidth));
  }
}

TEST_F(AddLayersTest, DecodedPicturesReplaceTheirLayer) {
  Open(0, 0, 1);
  PlainPicture picture = MakePhotoLike(64, 96, 24);
  PlainPicture mask = MakePhotoLike(64, 96, 8);
  // With neither a picture nor a mask there is nothing to set, and the call reports false.
  EXPECT_FALSE(editor().SetTemplatePictures(nullptr, nullptr));
  ASSERT_TRUE(editor().SetTemplatePictures(picture.get(), mask.get()));
  // A whole replacement, not a merge: the mask of the first call is gone, hence no "Mask" row.
  ASSERT_TRUE(editor().SetTemplatePictures(picture.get(), nullptr));
  EXPECT_EQ(doc().CountLayers(kTemplateName), 1);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"All", "Template"}));
  ASSERT_TRUE(editor().SetWatermarkPicture(mask.image()));
  LayerEntry* first_mark = doc().FindLayer(kWaterMarkName);
  ASSERT_TRUE(editor().SetWatermarkPicture(mask.image()));
  ASSERT_TRUE(editor().SetGoldPicture(mask.image()));
  EXPECT_EQ(Stack(), (std::vector<std::string>{"Template", "WaterMark", "Gold"}));
  EXPECT_TRUE(doc().FindLayer(kWaterMarkName)->layer()->locked());
  EXPECT_EQ(doc().selected(), doc().FindLayer(kGoldName));
  // The replaced layers went as recorded deletions: undoing the gold, the new watermark and the
  // deletion brings the old watermark back.
  for (int i = 0; i < 3; ++i) editor().Undo();
  // Undoing a deletion brings back the very same entry, not a copy, so the pointer taken earlier
  // still matches.
  EXPECT_EQ(doc().FindLayer(kWaterMarkName), first_mark);
  EXPECT_EQ(doc().CountLayers(kWaterMarkName), 1);
  ExpectConsistentRows();
}

TEST_F(AddLayersTest, CopyMovesTenPixelsRightWithinThePage) {
  // Ten pixels on the screen, and at least ten on the page.
  const auto fixture_area = host_.area;
  // The area is the page times the zoom plus a margin of 20 by 60. The step is 10 / zoom but at
  // least 10: zoom 2 would give 5 and is raised to 10, one half gives 20, one third gives 30.
  const struct {
    std::pair<int32_t, int32_t> area;  // the document area the zoom fits
    int32_t step;
  } zooms[] = {{{1632 * 2 + 20, 2448 * 2 + 60}, 10},
               {{1632 + 20, 2448 + 60}, 10},
               {{816 + 20, 1224 + 60}, 20},
               {{544 + 20, 816 + 60}, 30}};
  for (const auto& z : zooms) {
    SCOPED_TRACE(z.step);
    // Set before Open, which fits the zoom to this area.
    host_.area = z.area;
    Open(0, 0, 1);
    ASSERT_TRUE(editor().AddPhotoFrame(Rect{100, 50, 600, 450}, 1));
    editor().CopyPhotoFrame(Frames()[0]);
    ASSERT_EQ(Frames().size(), 2u);
    EXPECT_EQ(Frames()[1]->frame()->page_rect(), (Rect{100 + z.step, 50, 600 + z.step, 450}));
  }
  host_.area = fixture_area;
  Open(0, 0, 1);
  ASSERT_TRUE(editor().AddPhotoFrame(Rect{100, 50, 600, 450}, 2, LayerLock::kLocked));
  ASSERT_TRUE(editor().AddPhotoFrame(Rect{1100, 50, 1630, 450}, 3));
  // Groups run from 1 to 4, so 5 is refused and the frame count below stays at two plus the copy.
  EXPECT_FALSE(editor().AddPhotoFrame(Rect{0, 0, 10, 10}, 5));
  // At the fixture's zoom of one half the copy goes twenty page pixels right.
  editor().CopyPhotoFrame(Frames()[0]);
  ASSERT_EQ(Frames().size(), 3u);
  const PhotoFrame* copy = Frames()[2]->frame();
  EXPECT_EQ(copy->page_rect(), (Rect{120, 50, 620, 450}));
  EXPECT_EQ(copy->group(), 2u);
  EXPECT_EQ(copy->colour(), GroupColour(2));
  // The lock is not copied, whereas group, colour and size are.
  EXPECT_FALSE(copy->locked());
  EXPECT_EQ(doc().selected(), Frames()[2]);
  editor().CopyPhotoFrame(Frames()[1]);
  // The second frame ends at 1630, and 20 further right would be 1650, past the page width of
  // 1632, so no copy is made.
  EXPECT_EQ(Frames().size(), 3u);
  // Three frames and the "All" row.
  EXPECT_EQ(rows_.rows().size(), 4u);
}

}  // namespace
}  // namespace lumo
