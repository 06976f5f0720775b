// The Template Maker without its window: the page and its regions, the view background, drops
// onto regions as template picture or mask, and the composed pictures it saves.

#include "templatemaker/template_maker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "imaging/picture_codec.h"
#include "tests/support/fake_editor_host.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

// Checks the region tables, the checkerboard painter and a TemplateMaker that runs against a fake
// host. The host plays back answers queued for messages and save dialogs and records what was
// shown, so a test queues its answers first, then drops or saves, then reads the record. Photos
// are flat one-colour files in a scratch folder, which lets one pixel of a composed page tell
// which picture a region shows. Apart from the test of saving without a page, the maker tests call
// Open before anything else, because regions and composed pages come from the opened page.
struct RegionCase {
  const char* name;
  // Paper and orientation pass through NormaliseTemplateMakerKind before use, so a row may hold
  // values out of range.
  int32_t paper;
  int32_t orientation;
  PageSize page;
  // The whole count is compared, but only the two end rectangles are; those between are just
  // checked to be non-empty and on the page.
  std::size_t count;
  // Page pixels with right and bottom exclusive: {65, 4, 423, 528} is 358 wide and 524 high, and a
  // region filling the page ends at the page size itself.
  Rect first;
  Rect last;
};

class RegionTableTest : public ::testing::TestWithParam<RegionCase> {};

TEST_P(RegionTableTest, RegionsOfEveryPaperAndOrientation) {
  const RegionCase& c = GetParam();
  const TemplateMakerKind kind = NormaliseTemplateMakerKind(c.paper, c.orientation);
  EXPECT_EQ(TemplateMakerPageSize(kind), c.page);
  const std::vector<Rect> regions = TemplateMakerRegions(kind);
  // Stops the test on a wrong count, since front() and back() on an empty vector would be
  // undefined.
  ASSERT_EQ(regions.size(), c.count);
  EXPECT_EQ(regions.front(), c.first);
  EXPECT_EQ(regions.back(), c.last);
  for (const Rect& r : regions) {
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= int32_t(c.page.width) &&
                r.bottom <= int32_t(c.page.height) && r.Width() > 0 && r.Height() > 0);
  }
}

// The expected rectangles are written out, not computed. In 4x4 landscape they are the portrait
// ones turned a quarter clockwise on a page 2324 wide: {65, 4, 423, 528} becomes left 2324 - 528 =
// 1796 and right 2324 - 4 = 2320, while 65 and 423 become top and bottom. The first region is
// therefore at the top right. The name field becomes part of the test name, so it must be unique
// and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Papers, RegionTableTest,
    ::testing::Values(
        RegionCase{"PhotoPortrait", 0, 1, {1632, 2448}, 1, {0, 0, 1632, 2448}, {0, 0, 1632, 2448}},
        RegionCase{
            "OneByOneLandscape", 1, 2, {2448, 1632}, 1, {0, 0, 2448, 1632}, {0, 0, 2448, 1632}},
        RegionCase{"FourTwoFourPortrait",
                   2,
                   1,
                   {1632, 2324},
                   10,
                   {65, 4, 423, 528},
                   {1229, 1695, 1587, 2219}},
        RegionCase{"FourTwoFourLandscape",
                   2,
                   2,
                   {2324, 1632},
                   10,
                   {1796, 65, 2320, 423},
                   {110, 1229, 634, 1587}},
        RegionCase{"FourByFourPortrait",
                   3,
                   1,
                   {1632, 2324},
                   16,
                   {65, 4, 423, 528},
                   {1229, 1690, 1587, 2214}},
        RegionCase{"FourByFourLandscape",
                   3,
                   2,
                   {2324, 1632},
                   16,
                   {1796, 65, 2320, 423},
                   {110, 1229, 634, 1587}},
        // Out of range: paper 0, and anything but portrait is landscape.
        RegionCase{"UnknownPaperAndOrientation",
                   9,
                   0,
                   {2448, 1632},
                   1,
                   {0, 0, 2448, 1632},
                   {0, 0, 2448, 1632}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(CheckerboardTest, FiveByFiveCellsWithTheRemainderAtTheEnd) {
  PlainPicture picture = PlainPicture::Create(1632, 2448, 24);
  ASSERT_TRUE(picture);
  PaintCheckerboard(picture.image());
  // 327 x 490 cells: the last column is 2 pixels wide (x 1630-1631) and the last row 3 high.
  for (int32_t y = 0; y < picture.image().height; ++y) {
    const uint8_t* row = picture.Row(y);
    for (int32_t x = 0; x < picture.image().width; ++x) {
      // A cell is grey when its column and row are both even or both odd: pixel (0, 0) is grey,
      // (5, 0) is white and (5, 5) is grey again.
      const bool grey = (x / 5) % 2 == (y / 5) % 2;
      const uint8_t want = grey ? 160 : 255;
      // One failure ends the test here; an EXPECT for each of the nearly four million pixels could
      // flood the log.
      if (row[3 * x] != want || row[3 * x + 1] != want || row[3 * x + 2] != want) {
        FAIL() << "pixel " << x << "," << y << " is " << int(row[3 * x]) << ", not " << int(want);
      }
    }
  }
  EXPECT_EQ(picture.Row(2447)[3 * 1631], 255);  // cell (326, 489): even and odd
  EXPECT_EQ(picture.Row(2447)[3 * 1626], 160);  // cell (325, 489): both odd
}

class TemplateMakerTest : public test::MemoryTest {
 protected:
  // A failed ASSERT in this helper returns from the helper only, so the calling test runs on. The
  // host's area must be set before this call if the test depends on the zoom.
  void Open(int32_t paper, int32_t orientation = Index(kPortrait)) {
    maker_ = std::make_unique<TemplateMaker>(host_, &memory());
    ASSERT_TRUE(maker_->Open(paper, orientation));
  }
  void TearDown() override {
    // The maker was given a pointer to the fixture's memory, so it is destroyed before the base
    // class tears down.
    maker_.reset();
    MemoryTest::TearDown();
  }

  // A photo file of one colour, so which one a region shows can be told apart.
  std::string Photo(const std::string& name, uint8_t level, int width = 90, int height = 120) {
    PlainPicture picture =
        test::MakePicture(width, height, 24, [level](int, int, int) { return level; });
    // The extension of the name picks the format. A .bmp keeps the level exactly, while a .jpg may
    // shift it slightly, which is why some checks below allow a difference of 3.
    auto bytes = EncodePicture(PictureTypeFromName(name), picture.image(), 95);
    EXPECT_TRUE(bytes) << bytes.error();
    const std::string path = scratch_.File(name);
    EXPECT_TRUE(WriteFileBytes(path, *bytes));
    return path;
  }
  // A client point inside the region's view rectangle.
  std::pair<int32_t, int32_t> PointIn(const LayerEntry& region) const {
    // The layer's rectangle is relative to the view, so the view's own place in the client area is
    // added. The centre is used to stay clear of the edges, where rounding could matter.
    const Rect& v = region.layer()->view_rect();
    const Rect& o = maker_->view_origin();
    return {o.left + (v.left + v.right) / 2, o.top + (v.top + v.bottom) / 2};
  }
  bool Drop(const std::string& path, const LayerEntry& region, MessageAnswer answer) {
    // The question is asked inside DropFile, so its answer has to be waiting before the call.
    host_.message_answers.push_back(answer);
    const auto [x, y] = PointIn(region);
    return maker_->DropFile(path, x, y);
  }
  std::vector<PictureLayer*> PictureLayers() const {
    std::vector<PictureLayer*> layers;
    // The list also holds the region frames; for those picture() is null and they are left out.
    for (LayerEntry* e = maker_->document()->first(); e != nullptr; e = e->next())
      if (e->picture() != nullptr) layers.push_back(e->picture());
    return layers;
  }
  // The level of the composed page at the centre of a page rectangle.
  uint8_t ComposedAt(SavedPicture which, const Rect& r) const {
    PlainPicture page = maker_->ComposePage(which);
    EXPECT_TRUE(page);
    // The EXPECT above does not stop the function, so a missing page has to be caught before its
    // rows are read.
    if (!page) return 0;
    // A composed mask has one byte per pixel and the template three, so the column offset differs.
    // Only the first channel is read, which is enough for flat grey photos.
    const int bytes = which == SavedPicture::kMask ? 1 : 3;
    return page.Row((r.top + r.bottom) / 2)[bytes * ((r.left + r.right) / 2)];
  }

  // Declared before maker_, which is built on it; members are destroyed in reverse order, so the
  // host outlives the maker.
  test::FakeEditorHost host_;
  test::ScratchFolder scratch_;
  std::unique_ptr<TemplateMaker> maker_;
};

TEST_F(TemplateMakerTest, OpensWithFittedZoomCheckerboardAndRegionFrames) {
  host_.area = {836, 1284};  // (836 - 20) / 1632 = (1284 - 60) / 2448 = 0.5
  Open(3);
  EXPECT_EQ(maker_->title(), "Template 4x4 Sticker");
  EXPECT_EQ(host_.status[0], "\t50 %");
  // The 4x4 page is 1632 x 2324, which at 50 % gives a view of 816 x 1162.
  EXPECT_EQ(maker_->view_origin(), (Rect{0, 0, 816, 1162}));
  // The window is the view plus 50 across and 60 down: 816 + 50 = 866 and 1162 + 60 = 1222.
  EXPECT_EQ(maker_->WindowSize(), std::make_pair(866, 1222));

  const RasterImage* background = maker_->document()->ViewBackground();
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->Row(0)[0], 160);
  // The cells are five view pixels wide although the zoom is 50 %. A pattern scaled with the page
  // would already be in its third cell here, which is grey.
  EXPECT_EQ(background->Row(0)[3 * 5], 255);

  // The regions must come in table order, since the loop pairs them by index.
  const std::vector<Rect> table = TemplateMakerRegions({3, Index(kPortrait)});
  const std::vector<LayerEntry*> regions = maker_->Regions();
  ASSERT_EQ(regions.size(), table.size());
  for (std::size_t k = 0; k < regions.size(); ++k) {
    const PhotoFrame* frame = regions[k]->frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->page_rect(), table[k]) << k;
    EXPECT_EQ(frame->name(), "Shape");
    EXPECT_EQ(frame->group(), 0u);
    EXPECT_EQ(frame->line_width(), 6u);
    EXPECT_EQ(frame->colour(), (FrameColour{255, 0, 255}));
    EXPECT_EQ(frame->visibility(), 1);
    EXPECT_TRUE(frame->confined());
  }
  // The magenta border lies over the checkerboard in the view.
  const RasterImage* view = maker_->document()->GetViewPicture();
  ASSERT_NE(view, nullptr);
  const Rect& v = regions[0]->layer()->view_rect();
  // Half way down the left edge of the first region. Magenta reads the same in RGB and BGR order,
  // so the check does not depend on the channel order.
  const uint8_t* border = view->Row((v.top + v.bottom) / 2) + 3 * v.left;
  EXPECT_EQ((std::array<uint8_t, 3>{border[0], border[1], border[2]}),
            (std::array<uint8_t, 3>{255, 0, 255}));
}

TEST_F(TemplateMakerTest, ResizeCentresTheViewOnlyWhereTheClientIsLarger) {
  host_.area = {836, 1284};
  Open(0);
  maker_->Resize(1017, 1000);  // wider by 201, lower than the view
  // The spare width is 1017 - 816 = 201, and half of it in whole pixels is 100. The height of 1000
  // is less than 1224, so the top stays at 0 and does not turn negative.
  EXPECT_EQ(maker_->view_origin(), (Rect{100, 0, 916, 1224}));
  // A point on the moved view finds the region; left of it there is none.
  EXPECT_NE(maker_->RegionAt(101, 5), nullptr);
  // This paper has a single region covering the page, so finding nothing means the point is off
  // the view, one pixel left of its edge at 100.
  EXPECT_EQ(maker_->RegionAt(99, 5), nullptr);
}

TEST_F(TemplateMakerTest, DropsReplaceTheRegionsPictureAndSetItsMask) {
  Open(2, Index(kLandscape));
  const std::vector<LayerEntry*> regions = maker_->Regions();
  // A copy, so the later drops cannot change the rectangle they are compared with.
  const Rect target = regions[4]->layer()->page_rect();

  ASSERT_TRUE(Drop(Photo("dark.jpg", 40), *regions[4], MessageAnswer::kYes));
  ASSERT_EQ(host_.messages.size(), 1u);
  // The wording is compared letter by letter, spelling and spaces included.
  EXPECT_EQ(host_.messages[0].text, "Do you apply to template? If No , apply to mask.");
  EXPECT_EQ(host_.messages[0].caption, "Warnning");
  ASSERT_EQ(PictureLayers().size(), 1u);
  // The layer takes the region's rectangle and not the 90 x 120 shape of the photo.
  EXPECT_EQ(PictureLayers()[0]->page_rect(), target);
  EXPECT_NEAR(ComposedAt(SavedPicture::kTemplate, target), 40, 3);

  // A second Yes replaces the picture of the same layer; No gives that layer its mask.
  ASSERT_TRUE(Drop(Photo("light.bmp", 200), *regions[4], MessageAnswer::kYes));
  ASSERT_TRUE(Drop(Photo("mask.bmp", 120), *regions[4], MessageAnswer::kNo));
  ASSERT_EQ(PictureLayers().size(), 1u);
  // The state is 1 with only a picture loaded, as the next test shows, and 3 once the mask is
  // there too.
  EXPECT_EQ(PictureLayers()[0]->LoadedState(), 3);
  // Still 200, so the mask with level 120 did not touch the picture. Both files are bitmaps, hence
  // the exact comparison.
  EXPECT_EQ(ComposedAt(SavedPicture::kTemplate, target), 200);
  EXPECT_EQ(ComposedAt(SavedPicture::kMask, target), 120);
  // Another region stays white and black.
  EXPECT_EQ(ComposedAt(SavedPicture::kTemplate, regions[0]->layer()->page_rect()), 255);
  EXPECT_EQ(ComposedAt(SavedPicture::kMask, regions[0]->layer()->page_rect()), 0);
}

TEST_F(TemplateMakerTest, CancelAnUnreadablePhotoOrNoRegionChangeNothing) {
  Open(3);
  const std::vector<LayerEntry*> regions = maker_->Regions();
  const std::string photo = Photo("photo.jpg", 90);
  const std::string broken = scratch_.File("broken.jpg");
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // drop reads it.
  std::ofstream(broken) << "not a picture";

  EXPECT_FALSE(Drop(photo, *regions[0], MessageAnswer::kCancel));
  EXPECT_FALSE(Drop(broken, *regions[0], MessageAnswer::kYes));
  // Neither a cancelled question nor an unreadable photo may leave an empty layer behind.
  EXPECT_TRUE(PictureLayers().empty());

  ASSERT_TRUE(Drop(photo, *regions[0], MessageAnswer::kYes));
  const std::size_t asked = host_.messages.size();
  // The existing layer keeps its picture when the next photo cannot be read.
  EXPECT_FALSE(Drop(broken, *regions[0], MessageAnswer::kYes));
  EXPECT_FALSE(Drop(broken, *regions[0], MessageAnswer::kNo));
  ASSERT_EQ(PictureLayers().size(), 1u);
  // A state of 1 means the failed mask drop added no mask either.
  EXPECT_EQ(PictureLayers()[0]->LoadedState(), 1);
  EXPECT_NEAR(ComposedAt(SavedPicture::kTemplate, regions[0]->layer()->page_rect()), 90, 3);

  // Between the regions nobody is asked.
  const Rect& a = regions[0]->layer()->view_rect();
  const Rect& b = regions[1]->layer()->view_rect();
  const Rect& o = maker_->view_origin();
  // Calls DropFile directly, because Drop would queue an answer that no question takes.
  EXPECT_FALSE(maker_->DropFile(photo, o.left + (a.right + b.left) / 2, o.top + a.top + 1));
  // The two extra messages are the questions for the broken photos, so the question comes before
  // the file is read and the drop between regions adds none.
  EXPECT_EQ(host_.messages.size(), asked + 2);
}

// What the close question asks about: a picture with photos dropped in since it was last saved.
TEST_F(TemplateMakerTest, DropsChangeTheirPictureUntilItIsSaved) {
  Open(0);
  const LayerEntry& region = *maker_->Regions()[0];
  // Opening a page does not count as a change.
  EXPECT_FALSE(maker_->changed());
  ASSERT_TRUE(Drop(Photo("photo.jpg", 90), region, MessageAnswer::kYes));
  EXPECT_TRUE(maker_->changed(SavedPicture::kTemplate));
  EXPECT_FALSE(maker_->changed(SavedPicture::kMask));
  ASSERT_TRUE(Drop(Photo("mask.jpg", 40), region, MessageAnswer::kNo));

  // Saving the changes asks for each changed picture and stops at the first dialog cancelled.
  const std::string template_file = scratch_.File("t.bmp");
  // The template is asked for first and gets a path; the empty answer then cancels the dialog for
  // the mask.
  host_.save_answers = {template_file, std::nullopt};
  EXPECT_FALSE(maker_->SaveChanges());
  EXPECT_TRUE(std::filesystem::exists(template_file));
  // A later cancel does not undo a save already made, so only the mask is still pending.
  EXPECT_FALSE(maker_->changed(SavedPicture::kTemplate));
  EXPECT_TRUE(maker_->changed(SavedPicture::kMask));
  host_.save_answers = {scratch_.File("m.bmp")};
  EXPECT_TRUE(maker_->SaveChanges());
  EXPECT_FALSE(maker_->changed());
  // Two dialogs in the first round and one in the second, where the saved template is not asked
  // for again.
  EXPECT_EQ(host_.dialog_titles.size(), 3u);
}

struct SaveCase {
  const char* name;
  SavedPicture which;
  const char* file;
  PictureType type;
  int bits;  // as the file stores it
  uint8_t level;
};

// The fixture already derives from the test base class, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class TemplateMakerSaveTest : public TemplateMakerTest,
                              public ::testing::WithParamInterface<SaveCase> {};

TEST_P(TemplateMakerSaveTest, NothingDroppedSavesAFlatPageInTheNamedFormat) {
  const SaveCase& c = GetParam();
  Open(1, Index(kLandscape));
  const std::string path = scratch_.File(c.file);
  host_.save_answers.push_back(path);
  maker_->SaveCommand(c.which);
  EXPECT_EQ(host_.dialog_titles.back(), "Save Template");
  ASSERT_EQ(host_.dialog_filters.back().size(), 2u);
  EXPECT_EQ(host_.dialog_filters.back()[0].pattern, "*.BMP");
  // The dialog offers only these two patterns, yet the cases also save .gif and .png, because the
  // format follows the typed name.
  EXPECT_EQ(host_.dialog_filters.back()[1].pattern, "*.jpg");

  auto bytes = ReadFileBytes(path);
  ASSERT_TRUE(bytes) << bytes.error();
  // Decoding to 24 bits lets every format be read at 3 * x below, while info.bits still reports
  // the depth in the file.
  auto decoded = DecodePicture(*bytes, c.type, 24);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->info.width, 2448);
  EXPECT_EQ(decoded->info.height, 1632);
  EXPECT_EQ(decoded->info.bits, c.bits);
  const RasterImage& p = decoded->picture.image();
  // A grid of 17 rows by 28 columns samples the page, which is much quicker than reading each
  // pixel.
  for (int32_t y = 0; y < p.height; y += 97)
    for (int32_t x = 0; x < p.width; x += 89) ASSERT_EQ(p.Row(y)[3 * x], c.level) << x << "," << y;
  EXPECT_TRUE(host_.messages.empty());
}

// The upper-case t.BMP checks that the extension is matched without regard to case.
INSTANTIATE_TEST_SUITE_P(
    Formats, TemplateMakerSaveTest,
    ::testing::Values(
        SaveCase{"TemplateBmp", SavedPicture::kTemplate, "t.BMP", PictureType::kBmp, 24, 255},
        SaveCase{"TemplateGif", SavedPicture::kTemplate, "t.gif", PictureType::kGif, 8, 255},
        SaveCase{"MaskJpeg", SavedPicture::kMask, "m.jpg", PictureType::kJpeg, 8, 0},
        SaveCase{"MaskPng", SavedPicture::kMask, "m.png", PictureType::kPng, 8, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(TemplateMakerTest, AFailedSaveLeavesTheOldPictureAndNoTemporaryFile) {
  Open(0);
  const std::string kept = Photo("kept.bmp", 7);
  const auto before = ReadFileBytes(kept);
  ASSERT_TRUE(before);
  // A name without a format writes nothing at all.
  EXPECT_FALSE(maker_->SavePicture(SavedPicture::kTemplate, scratch_.File("page.xyz")));
  // A folder where the file should be cannot be replaced; the folder keeps only what it had.
  std::filesystem::create_directory(scratch_.File("taken.bmp"));
  EXPECT_FALSE(maker_->SavePicture(SavedPicture::kTemplate, scratch_.File("taken.bmp")));
  EXPECT_TRUE(std::filesystem::is_directory(scratch_.File("taken.bmp")));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(scratch_.path()))
    names.push_back(e.path().filename().string());
  // A directory iterator gives no fixed order. The exact list then shows up any temporary file
  // left by the failed saves.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"kept.bmp", "taken.bmp"}));
  // A good save over an existing picture replaces it whole.
  EXPECT_TRUE(maker_->SavePicture(SavedPicture::kMask, kept));
  auto after = DecodePictureFile(kept, 8);
  ASSERT_TRUE(after) << after.error();
  // The old file was 90 x 120 with level 7, so the page width and a black pixel prove that new
  // content is there.
  EXPECT_EQ(after->info.width, 1632);
  EXPECT_EQ(after->picture.Row(100)[100], 0);
}

// Without a page nothing is asked or written, and the saving says why.
TEST_F(TemplateMakerTest, SavingWithoutAPageAsksNothingAndSaysWhy) {
  TemplateMaker maker(host_, &memory());
  // With a usable answer waiting, a dialog opened by mistake would go on to write a file, and the
  // last check would notice it.
  host_.save_answers.push_back(scratch_.File("never.bmp"));
  maker.SaveCommand(SavedPicture::kTemplate);
  EXPECT_TRUE(host_.dialog_titles.empty());
  Status saved = maker.SavePicture(SavedPicture::kMask, scratch_.File("never.bmp"));
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.message(), scratch_.File("never.bmp") + ": the window has no page to save yet");
  EXPECT_FALSE(std::filesystem::exists(scratch_.File("never.bmp")));
}

// What an editor left in the status bar does not stay with a Template Maker window.
TEST_F(TemplateMakerTest, BecomingActiveClearsTheGroupAndHelpPanes) {
  Open(0);
  // Stands in for texts left by another window; Activate has to empty both panes and show the zoom
  // in the first.
  host_.status[1] = "\tGroup A";
  host_.status[2] = "Drag the photo frame";
  maker_->Activate();
  EXPECT_EQ(host_.status[1], "");
  EXPECT_EQ(host_.status[2], "");
  EXPECT_NE(host_.status[0].find('%'), std::string::npos) << host_.status[0];
}

}  // namespace
}  // namespace lumo
