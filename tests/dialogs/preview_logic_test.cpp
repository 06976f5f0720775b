// The Preview's samples: which photo fills which frame, the switch between the sets, and the
// document given back as it was.
#include "dialogs/preview_logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "document/undo_history.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

using test::MemoryTest;

// A name is a set letter, a group letter, A to D for groups 1 to 4, and 1 for a frame wider than
// tall or else 2. The rectangle holds edges, not sizes: {10, 10, 60, 60} is 50 by 50. Groups 0 and
// 7 fall back to A.
TEST(SampleFileNameTest, SetGroupAndShape) {
  struct Case {
    Orientation set;
    uint32_t group;
    Rect rect;
    const char* name;
  };
  const Case cases[] = {
      {kLandscape, 1, {0, 0, 200, 100}, "LA1.jpg"}, {kLandscape, 3, {0, 0, 100, 200}, "LC2.jpg"},
      {kPortrait, 1, {0, 0, 200, 100}, "PA1.jpg"},  {kPortrait, 3, {0, 0, 100, 200}, "PC2.jpg"},
      {kLandscape, 2, {10, 10, 60, 60}, "LB2.jpg"},  // square: 2
      {kPortrait, 4, {0, 0, 101, 100}, "PD1.jpg"},  {kLandscape, 0, {0, 0, 5, 9}, "LA2.jpg"},
      {kLandscape, 7, {0, 0, 9, 5}, "LA1.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SampleFileName(c.set, c.group, c.rect), c.name);
  }
}

// The client area is 400 + 100 wide, 50 on either side of the view, and 300 + 90 high, 20 above it
// and 70 below. The radio buttons are at 20 + 300 + 30 = 350, and the 32 by 32 OK button is
// centred on 500 / 2 = 250.
TEST(PreviewLayoutTest, ItemsAroundTheView) {
  const PreviewLayout l = PreviewLayoutFor(400, 300);
  EXPECT_EQ(l.client_width, 500);
  EXPECT_EQ(l.client_height, 390);
  EXPECT_EQ(l.view, (ViewPoint{50, 20}));
  EXPECT_EQ(l.landscape_radio, (ViewPoint{50, 350}));
  EXPECT_EQ(l.landscape_icon, (ViewPoint{70, 345}));
  EXPECT_EQ(l.portrait_radio, (ViewPoint{130, 350}));
  EXPECT_EQ(l.portrait_icon, (ViewPoint{150, 345}));
  EXPECT_EQ(l.ok, (Rect{234, 333, 266, 365}));
}

class PreviewSessionTest : public MemoryTest {
 protected:
  void SetUp() override {
    MemoryTest::SetUp();
    history_ = std::make_unique<UndoHistory>(memory_.get());
    doc_ = std::make_unique<TemplateDocument>(memory_.get(), kPrinterKxR900);
    doc_->SetUndoHistory(history_.get());
    doc_->SetDisplayScale(0.25);
    ASSERT_TRUE(doc_->SetPageSize(1632, 2448));
  }
  // The document was given the history's pointer and goes first; both were built on the memory
  // manager and go before the base class cleans up.
  void TearDown() override {
    doc_.reset();
    history_.reset();
    MemoryTest::TearDown();
  }

  // Every sample file with a size of its own, so the loaded picture tells which file it was.
  void WriteSamples(const std::vector<std::string>& leave_out = {}) {
    int i = 0;
    for (char set : {'L', 'P'})
      for (char group : {'A', 'B', 'C', 'D'})
        for (char shape : {'1', '2'}) {
          const std::string name = std::string{set, group, shape} + ".jpg";
          // The counter moves on for left-out files too, so a width does not depend on what is
          // missing: LA1 is 16, LA2 is 18 and LC1 is 24. JPEG may alter pixels but keeps the
          // dimensions, which makes the width a usable mark.
          const int width = 16 + 2 * i++;
          sizes_[width] = name;
          if (std::find(leave_out.begin(), leave_out.end(), name) != leave_out.end()) continue;
          PlainPicture picture = test::MakePhotoLike(width, 12, 24);
          auto bytes = EncodePicture(PictureType::kJpeg, picture.image(), 90);
          ASSERT_TRUE(bytes);
          ASSERT_TRUE(WriteFileBytes(scratch_.File(name), *bytes).ok());
        }
  }

  LayerEntry* Frame(uint32_t group, const Rect& rect) {
    return doc_->AddLayer(std::make_unique<PhotoFrame>(group, history_.get()),
                          LayerKind::kPhotoFrame, rect, nullptr);
  }

  // The stack from the bottom: a sample by the file it was loaded from, else the layer's name.
  std::vector<std::string> Stack() const {
    std::vector<std::string> out;
    for (const LayerEntry* e = doc_->first(); e != nullptr; e = e->next()) {
      const PictureLayer* picture = e->picture();
      // Samples are told from other picture layers by their layer name. A sample with no picture
      // size, or with a width that is not in sizes_, is listed as "?".
      if (picture != nullptr && picture->name() == kPreviewLayerName) {
        auto size = picture->PictureSize();
        auto known = size ? sizes_.find(size->first) : sizes_.end();
        out.push_back(known != sizes_.end() ? known->second : "?");
      } else {
        out.push_back(e->layer()->name());
      }
    }
    return out;
  }

  test::ScratchFolder scratch_;
  std::map<int, std::string> sizes_;
  std::unique_ptr<UndoHistory> history_;
  std::unique_ptr<TemplateDocument> doc_;
};

// The first frame is 600 by 300 in group 1, hence LA1; the second is 300 by 800 in group 3, hence
// LC2. The inner block ends the session, so the checks after it see what its destructor put back.
TEST_F(PreviewSessionTest, FillsFramesSwitchesSetsAndPutsTheDocumentBack) {
  WriteSamples();
  LayerEntry* wide_a = Frame(1, {100, 100, 700, 400});
  LayerEntry* tall_c = Frame(3, {800, 100, 1100, 900});
  doc_->SelectEntry(wide_a);
  tall_c->layer()->SetVisibility(0);  // hidden by the user: stays hidden afterwards
  // Equal distances afterwards show that adding, switching and removing samples left no undo
  // records behind.
  const int records = history_->NewestDistance(), current = history_->CurrentDistance();
  {
    PreviewSession session(*doc_, scratch_.path().string());
    EXPECT_EQ(Stack(), (std::vector<std::string>{"LA1.jpg", "LC2.jpg", "Shape", "Shape"}));
    EXPECT_EQ(wide_a->layer()->visibility(), 0);
    // Each sample covers its frame.
    EXPECT_EQ(doc_->first()->layer()->page_rect(), wide_a->layer()->page_rect());
    EXPECT_EQ(doc_->first()->next()->layer()->page_rect(), tall_c->layer()->page_rect());
    ASSERT_NE(doc_->GetViewPicture(), nullptr);

    session.ShowSet(true);
    EXPECT_EQ(Stack(), (std::vector<std::string>{"PA1.jpg", "PC2.jpg", "Shape", "Shape"}));
    session.ShowSet(false);
    EXPECT_EQ(Stack(), (std::vector<std::string>{"LA1.jpg", "LC2.jpg", "Shape", "Shape"}));
  }
  EXPECT_EQ(Stack(), (std::vector<std::string>{"Shape", "Shape"}));
  EXPECT_EQ(doc_->first(), wide_a);
  EXPECT_NE(wide_a->layer()->visibility(), 0);
  // Making both frames visible at the end would fail here: the earlier state has to come back
  // frame by frame.
  EXPECT_EQ(tall_c->layer()->visibility(), 0);
  EXPECT_EQ(doc_->selected(), wide_a);
  EXPECT_EQ(history_->NewestDistance(), records);
  EXPECT_EQ(history_->CurrentDistance(), current);
}

// The page is taller than wide, yet the session starts with the landscape set. The square frame
// takes LA2, the 800 by 300 one LB1 and the 300 by 900 one LB2, so two frames of one group can get
// different files.
TEST_F(PreviewSessionTest, SamplesGoBelowEverythingInFrameOrder) {
  WriteSamples();
  auto layer = std::make_unique<PictureLayer>(memory_.get(), nullptr);
  layer->SetName(kTemplateName);
  doc_->AddLayer(std::move(layer), LayerKind::kPicture, {0, 0, 1632, 2448}, nullptr);
  Frame(1, {0, 0, 500, 500});
  Frame(2, {0, 600, 800, 900});
  Frame(2, {0, 1000, 300, 1900});
  PreviewSession session(*doc_, scratch_.path().string());
  EXPECT_EQ(Stack(), (std::vector<std::string>{"LA2.jpg", "LB1.jpg", "LB2.jpg", "Template", "Shape",
                                               "Shape", "Shape"}));
}

// The frames are 500 by 300, so they ask for LC1, LB1 and LA1 in turn. LA1 is on disk, and its
// absence from the stack shows that filling stops at the gap instead of skipping it.
TEST_F(PreviewSessionTest, AMissingSampleStopsTheFilling) {
  WriteSamples({"LB1.jpg"});
  Frame(1, {0, 0, 500, 300});
  Frame(2, {0, 400, 500, 700});
  Frame(3, {0, 800, 500, 1100});
  PreviewSession session(*doc_, scratch_.path().string());
  // From the last frame back: C is filled, B's file is missing, A is not reached.
  EXPECT_EQ(Stack(), (std::vector<std::string>{"LC1.jpg", "Shape", "Shape", "Shape"}));
}

// The session opens with LC1 in place, and a failed switch must leave that picture there instead
// of an empty frame.
TEST_F(PreviewSessionTest, MissingPortraitFileKeepsTheLandscapePicture) {
  WriteSamples({"PC1.jpg"});
  Frame(3, {0, 800, 500, 1100});
  PreviewSession session(*doc_, scratch_.path().string());
  session.ShowSet(true);
  EXPECT_EQ(Stack(), (std::vector<std::string>{"LC1.jpg", "Shape"}));
}

// The view picture is made even when there is no frame to fill.
TEST_F(PreviewSessionTest, WithoutFramesNothingIsAdded) {
  WriteSamples();
  {
    PreviewSession session(*doc_, scratch_.path().string());
    EXPECT_EQ(doc_->size(), 0u);
    EXPECT_NE(doc_->GetViewPicture(), nullptr);
  }
  EXPECT_EQ(doc_->size(), 0u);
}

}  // namespace
}  // namespace lumo
