/*
 * Exercises a whole document: its page and view pictures, the placing and stacking of layers,
 * selection, removal and drawing. Tests working on the fixture's document call MakeDocument first,
 * and calling it again inside a loop starts the next case from a fresh one. GetViewPicture draws
 * the view again if it is stale. Adding a layer marks it stale, but a change made directly through
 * layer() does not count on that, so those tests mark the view themselves or add another layer
 * before reading pixels. ExpectConsistent then checks the links of the list after structural
 * edits.
 */
#include "document/template_document.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/failure_injection.h"
#include "platform/qk_memory.h"
#include "tests/document/document_fixture.h"

namespace lumo {
namespace {

using test::DocumentTest;
using test::Parts;
using Names = std::vector<std::string>;

// Clears an injected failure schedule at the end of the scope.
struct ScheduleGuard {
  FailureSchedule& schedule;
  // The schedules are reached through functions and outlive the scope, so a failure left set would
  // hit later allocations or locks. The destructor clears it on an early return too.
  ~ScheduleGuard() { schedule.Clear(); }
};

// Stops at the first byte that differs. A size of 0 counts as a match, so a caller has to know
// that the picture is not empty.
bool AllBytesAre(const uint8_t* bytes, std::size_t size, uint8_t value) {
  for (std::size_t i = 0; i < size; ++i)
    if (bytes[i] != value) return false;
  return true;
}

struct ViewSizeCase {
  uint32_t width, height;
  double zoom;
  int32_t view_width, view_height, view_stride, canvas_stride;
};

TEST_F(DocumentTest, PageAndViewPicturesAreWhiteAndSizedByTheirRules) {
  // View sides are truncated, 101 * 0.5 to 50, and view strides round up to a multiple of 4: 50 *
  // 3 = 150 becomes 152. Page strides round up to an even number only: 303 becomes 304, while 7302
  // stays.
  const ViewSizeCase cases[] = {
      {2448, 1632, 0.25, 612, 408, 1836, 7344},
      {2434, 10, 1.0, 2434, 10, 7304, 7302},
      {101, 33, 0.5, 50, 16, 152, 304},
  };
  for (const ViewSizeCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " at " << c.zoom);
    TemplateDocument& d = MakeDocument(0, c.width, c.height, c.zoom);
    EXPECT_EQ(d.GetPageSize(), (PageSize{c.width, c.height}));
    const RasterImage* view = d.GetViewPicture();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->width, c.view_width);
    EXPECT_EQ(view->height, c.view_height);
    EXPECT_EQ(view->stride, c.view_stride);
    EXPECT_EQ(view->bits, 24);
    EXPECT_TRUE(AllBytesAre(view->pixels, view->ByteSize(), 0xFF));
    ASSERT_NE(d.ViewBackground(), nullptr);
    EXPECT_TRUE(d.ViewBackground()->SameLayout(*view));

    // The lock lives for one pass of the loop, so it is gone before the next MakeDocument replaces
    // the document whose block it gives access to.
    MemoryLock lock(memory());
    std::optional<RasterImage> page = d.WorkingPage(lock, TemplateDocument::PageContent::kAsLeft);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->width, int32_t(c.width));
    EXPECT_EQ(page->height, int32_t(c.height));
    EXPECT_EQ(page->stride, c.canvas_stride);
    EXPECT_EQ(page->planes, 1);
    EXPECT_EQ(page->bits, 24);
    const uint8_t* block = lock.Address(d.page_picture());
    // The block holds 24 bytes, then the clean page, then the working page. For 101 by 33 a page
    // takes 304 * 33 = 10032 bytes, so the working page starts at 10056.
    EXPECT_EQ(page->pixels, block + 24 + page->ByteSize()) << "the working page is the second";
    EXPECT_TRUE(AllBytesAre(block + 24, 2 * page->ByteSize(), 0xFF));
  }
}

TEST_F(DocumentTest, WorkingPageIsResetFromTheCleanPage) {
  TemplateDocument& d = MakeDocument(0, 30, 20, 0.5);
  MemoryLock lock(memory());
  std::optional<RasterImage> page = d.WorkingPage(lock, TemplateDocument::PageContent::kAsLeft);
  ASSERT_TRUE(page.has_value());
  // Marks the working page, so that the next two calls can be told apart: kAsLeft has to keep the
  // 7s and kClean has to overwrite them.
  std::memset(page->pixels, 7, page->ByteSize());
  page = d.WorkingPage(lock, TemplateDocument::PageContent::kAsLeft);
  EXPECT_EQ(page->pixels[0], 7) << "kept without reset";
  page = d.WorkingPage(lock, TemplateDocument::PageContent::kClean);
  EXPECT_TRUE(AllBytesAre(page->pixels, page->ByteSize(), 0xFF));
  lock.Release();
  // This object exists but holds no lock any more, so WorkingPage has to test the state of the
  // lock it is given and return nothing.
  MemoryLock unlocked_session(memory());
  unlocked_session.Release();
  EXPECT_FALSE(d.WorkingPage(unlocked_session, TemplateDocument::PageContent::kAsLeft).has_value())
      << "needs the caller's lock";
}

// A save asks for a reset page first; the clean page is still white when it is read later.
TEST_F(DocumentTest, AResetBeforeAnyReadGivesWhitePages) {
  TemplateDocument& d = MakeDocument(0, 30, 20, 0.5);
  MemoryLock lock(memory());
  std::optional<RasterImage> page = d.WorkingPage(lock, TemplateDocument::PageContent::kClean);
  ASSERT_TRUE(page.has_value());
  EXPECT_TRUE(AllBytesAre(page->pixels, page->ByteSize(), 0xFF));
  std::memset(page->pixels, 7, page->ByteSize());
  page = d.WorkingPage(lock, TemplateDocument::PageContent::kAsLeft);
  EXPECT_EQ(page->pixels[page->ByteSize() - 1], 7) << "kept without reset";
  // The clean page lies one page size, here 90 * 20 = 1800 bytes, below the working page. Painting
  // the working page must leave it white, or the reset that follows would copy the paint back.
  EXPECT_TRUE(AllBytesAre(page->pixels - page->ByteSize(), page->ByteSize(), 0xFF));
  page = d.WorkingPage(lock, TemplateDocument::PageContent::kClean);
  EXPECT_TRUE(AllBytesAre(page->pixels, page->ByteSize(), 0xFF));
}

TEST_F(DocumentTest, SetPageSizeFailures) {
  TemplateDocument& d = MakeDocument(0, 30, 20, 0.5);
  // A failed call does not keep the earlier page: both the page block and the view picture are
  // gone afterwards.
  EXPECT_FALSE(d.SetPageSize(0, 20));
  EXPECT_EQ(d.page_picture(), 0u);
  EXPECT_EQ(d.GetViewPicture(), nullptr);

  {
    ScheduleGuard guard{qkmem::AllocationFailures()};
    qkmem::AllocationFailures().Set(0, 1);
    EXPECT_FALSE(d.SetPageSize(30, 20));
    EXPECT_EQ(d.page_picture(), 0u);
  }
  {
    ScheduleGuard guard{qkmem::LockFailures()};
    // The block can be allocated here but not locked, and the document must not hold on to a page
    // it could not fill.
    qkmem::LockFailures().Set(0, 1);
    EXPECT_FALSE(d.SetPageSize(30, 20));
    EXPECT_EQ(d.page_picture(), 0u);
  }
  {
    // Without view pictures the document still works.
    ScheduleGuard guard{PlainAllocationFailures()};
    PlainAllocationFailures().Set(0, 2);
    // The view pictures come from a separate allocator, and losing them does not fail the call.
    // The page exists, GetViewPicture returns null and RenderView returns false.
    EXPECT_TRUE(d.SetPageSize(30, 20));
    EXPECT_NE(d.page_picture(), 0u);
    EXPECT_EQ(d.GetViewPicture(), nullptr);
    EXPECT_FALSE(d.RenderView());
  }
  // A width of 2147483648 pixels needs 6442450944 bytes per row, more than a 32-bit stride can
  // hold.
  EXPECT_FALSE(d.SetPageSize(0x80000000u, 2)) << "too wide for a stride";
  // One page alone would take 60000 * 3 * 60000 = 10800000000 bytes.
  EXPECT_FALSE(d.SetPageSize(60000, 60000)) << "block beyond the manager's 32-bit sizes";

  // A document may be built on a null memory manager; page and layer requests then fail by their
  // return values.
  TemplateDocument without_memory(nullptr, kPrinterKxR900);
  EXPECT_FALSE(without_memory.SetPageSize(30, 20));
  EXPECT_EQ(without_memory.AddLayer(std::make_unique<PhotoFrame>(1, nullptr),
                                    LayerKind::kPhotoFrame, {0, 0, 5, 5}, nullptr),
            nullptr);
}

struct PlacementCase {
  int32_t width, height;
  Placement placement;
  Rect expected;
};

TEST(Placement, CoversThePageCentredAndKeepsTheAspect) {
  // The larger of the two scales wins, so the picture covers the page and the excess is split
  // between both sides. For 1000 by 1000 that is 2.448, giving 2448 by 2448, and 2448 - 1632 = 816
  // leaves 408 over on the left and right. kFillPage stretches to the page and ignores the aspect.
  const PlacementCase cases[] = {
      {1000, 1000, Placement::kCoverPage, {-408, 0, 2040, 2448}},
      {2000, 1000, Placement::kCoverPage, {-1632, 0, 3264, 2448}},
      {100, 1000, Placement::kCoverPage, {0, -6936, 1632, 9384}},
      {1632, 2448, Placement::kCoverPage, {0, 0, 1632, 2448}},
      {500, 300, Placement::kFillPage, {0, 0, 1632, 2448}},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    EXPECT_EQ(PlacementRect(1632, 2448, c.width, c.height, c.placement), c.expected);
  }
}

TEST_F(DocumentTest, PlacePictureNeedsAPictureAndPlacesIt) {
  TemplateDocument& d = MakeDocument(0, 1632, 2448, 0.1);
  auto empty = std::make_unique<PictureLayer>(&memory(), &history());
  EXPECT_EQ(d.PlacePicture(std::move(empty), Placement::kCoverPage, nullptr), nullptr);
  EXPECT_EQ(history().CurrentDistance(), -1) << "nothing recorded";

  LayerEntry* square = d.PlacePicture(PictureLayerOf("Template", 50, 50, Parts::kPictureAndMask),
                                      Placement::kCoverPage, nullptr);
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(square->layer()->page_rect(), (Rect{-408, 0, 2040, 2448}));
  // The view truncates towards zero: -40.8 becomes -40, and the size 244.8 becomes 244, which puts
  // the right edge at 204.
  EXPECT_EQ(square->layer()->view_rect(), (Rect{-40, 0, 204, 244}));
  EXPECT_EQ(d.selected(), square);

  auto kept = PictureLayerOf("Gold", 20, 10, Parts::kPictureOnly);
  kept->SetPageRect({5, 6, 25, 16});
  // The overload without a Placement keeps the page rectangle that the layer already has.
  LayerEntry* own = d.PlacePicture(std::move(kept), nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->layer()->page_rect(), (Rect{5, 6, 25, 16}));
}

struct InsertCase {
  const char* what;
  int32_t printer;
  Names before;  // built bottom to top: names, or "A".."D" for frames
  std::string added;
  Names after;
};

class InsertionTest : public DocumentTest, public ::testing::WithParamInterface<InsertCase> {
 protected:
  // A single letter stands for a frame, "A" for group 1 up to "D" for group 4. Longer names make
  // picture layers, so a picture name in the table must have more than one letter.
  LayerEntry* Add(const std::string& what) {
    if (what.size() == 1) return AddFrame(uint32_t(what[0] - 'A' + 1), {0, 0, 40, 40});
    return AddNamedLayer(what, {0, 0, 40, 40});
  }
};

TEST_P(InsertionTest, NewEntriesFollowTheStackingRules) {
  const InsertCase& c = GetParam();
  MakeDocument(c.printer);
  // The starting stack is built by the same insertion rules that are under test. A case must
  // therefore list an order the rules leave alone, and the assertion below catches one that does
  // not.
  for (const std::string& name : c.before) Add(name);
  ASSERT_EQ(Stack(), c.before);
  LayerEntry* added = Add(c.added);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(Stack(), c.after);
  EXPECT_EQ(doc().selected(), added);
  ExpectConsistent();
}

// On printer 0 Template goes to the bottom, WaterMark below Gold and the frames, Gold below the
// first frame, and other names and frames go on top. On printer 3 a frame goes above the frames of
// its own and lower groups, so A lands below B. With B alone in the list, A still goes on top.
INSTANTIATE_TEST_SUITE_P(
    Rules, InsertionTest,
    ::testing::Values(
        InsertCase{"TemplateAlone", 0, {}, "Template", {"Template"}},
        InsertCase{"TemplateBelowFrames", 0, {"A", "B"}, "Template", {"Template", "A", "B"}},
        InsertCase{"TemplateBelowGold", 0, {"Gold", "A"}, "Template", {"Template", "Gold", "A"}},
        InsertCase{"TemplateBelowWaterMark",
                   0,
                   {"WaterMark", "Gold", "A"},
                   "Template",
                   {"Template", "WaterMark", "Gold", "A"}},
        InsertCase{"WaterMarkBelowFrames",
                   0,
                   {"Template", "A"},
                   "WaterMark",
                   {"Template", "WaterMark", "A"}},
        InsertCase{"WaterMarkBelowGold",
                   0,
                   {"Template", "Gold", "A"},
                   "WaterMark",
                   {"Template", "WaterMark", "Gold", "A"}},
        InsertCase{"GoldBelowFirstFrame",
                   0,
                   {"Template", "WaterMark", "A", "B"},
                   "Gold",
                   {"Template", "WaterMark", "Gold", "A", "B"}},
        InsertCase{"GoldOnTopWithoutFrames", 0, {"Template"}, "Gold", {"Template", "Gold"}},
        InsertCase{"OtherNameOnTop", 0, {"Template", "A"}, "Other", {"Template", "A", "Other"}},
        InsertCase{
            "FrameOnTop", 0, {"Template", "A", "A", "B"}, "A", {"Template", "A", "A", "B", "A"}},
        InsertCase{"Printer3GroupOrder",
                   3,
                   {"Template", "A", "A", "B"},
                   "A",
                   {"Template", "A", "A", "A", "B"}},
        InsertCase{
            "Printer3BetweenGroups", 3, {"Template", "A", "C"}, "B", {"Template", "A", "B", "C"}},
        InsertCase{
            "Printer3HighestOnTop", 3, {"Template", "A", "B"}, "C", {"Template", "A", "B", "C"}},
        InsertCase{"Printer3OnlyFrames", 3, {"B"}, "A", {"B", "A"}}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

TEST_F(DocumentTest, Printer3FrameLandsAfterTheSecondGroupAFrame) {
  MakeDocument(Index(kPrinter720M));
  AddNamedLayer("Template", {0, 0, 40, 40});
  AddFrame(1, {0, 0, 30, 30});
  LayerEntry* second = AddFrame(1, {0, 0, 30, 30});
  LayerEntry* group_b = AddFrame(2, {0, 0, 30, 30});
  LayerEntry* added = AddFrame(1, {0, 0, 30, 30});
  // The three frames of group A have the same name in Stack, so the position is checked by the
  // addresses of the neighbours.
  EXPECT_EQ(added->previous(), second);
  EXPECT_EQ(added->next(), group_b);
}

TEST_F(DocumentTest, AddLayerWithAReferenceGoesDirectlyBelowIt) {
  MakeDocument();
  LayerEntry* a = AddFrame(1, {0, 0, 30, 30});
  LayerEntry* b = AddFrame(2, {0, 0, 30, 30});
  // The reference overrides the naming rules: without it Gold would go below the first frame, here
  // A.
  LayerEntry* middle = AddNamedLayer("Gold", {0, 0, 40, 40}, b);
  EXPECT_EQ(Stack(), (Names{"A", "Gold", "B"}));
  EXPECT_EQ(middle->previous(), a);
  LayerEntry* bottom = AddNamedLayer("Other", {0, 0, 40, 40}, a);
  EXPECT_EQ(doc().first(), bottom);
  EXPECT_EQ(Stack(), (Names{"Other", "A", "Gold", "B"}));
  ExpectConsistent();
}

TEST_F(DocumentTest, AddLayerSetsGeometrySelectionAndRecord) {
  MakeDocument(0, 160, 240, 0.5);
  // Drawing first leaves the view up to date, so the stale flag checked below must come from
  // adding the frame.
  doc().RenderView();
  LayerEntry* frame = AddFrame(1, {10, 20, 50, 60});
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->layer()->view_rect(), (Rect{5, 10, 25, 30}));
  EXPECT_EQ(frame->frame()->view_line_width(), 3u);
  EXPECT_TRUE(doc().view_stale());
  EXPECT_EQ(doc().selected(), frame);
  const UndoRecord* record = history().RecordAt(0);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->action, UndoAction::kAdded);
  EXPECT_EQ(record->entry, frame);
  EXPECT_EQ(record->layer_kind, 2);

  LayerEntry* locked = AddFrame(1, {0, 0, 30, 30}, LayerLock::kLocked);
  ASSERT_NE(locked, nullptr);
  EXPECT_EQ(doc().selected(), frame) << "a locked layer is not selected";

  // Refused kinds leave the document as it was.
  EXPECT_EQ(doc().AddLayer(std::make_unique<PhotoFrame>(1, nullptr), LayerKind(3), {}, nullptr),
            nullptr);
  // The kind has to match the object, so a PhotoFrame offered as a picture is refused.
  EXPECT_EQ(
      doc().AddLayer(std::make_unique<PhotoFrame>(1, nullptr), LayerKind::kPicture, {}, nullptr),
      nullptr);
  EXPECT_EQ(doc().AddLayer(nullptr, LayerKind::kPicture, {}, nullptr), nullptr);
  EXPECT_EQ(doc().size(), 2u);
  // A distance of 1 stands for two records, those of the two frames; the refused calls left none.
  EXPECT_EQ(history().CurrentDistance(), 1);
}

TEST_F(DocumentTest, FindAndCountByNameFromTheBottom) {
  MakeDocument();
  LayerEntry* first = AddNamedLayer("Other", {0, 0, 10, 10});
  AddNamedLayer("Other", {0, 0, 10, 10});
  AddFrame(1, {0, 0, 30, 30});
  // Both layers are called "Other" and the later one was stacked on top, so the search must return
  // the lower one.
  EXPECT_EQ(doc().FindLayer("Other"), first);
  EXPECT_EQ(doc().CountLayers("Other"), 2);
  // A frame answers to its default name "Shape", so it is found and counted like a named layer.
  EXPECT_EQ(doc().CountLayers("Shape"), 1);
  EXPECT_EQ(doc().FindLayer("other"), nullptr) << "names compare case-sensitively";
  EXPECT_EQ(doc().CountLayers("Gold"), 0);
}

struct RemovalCase {
  const char* what;
  int removed;   // index from the bottom of a stack of three frames A, B, C
  int selected;  // index selected before, -1 for none
  Names after;
  int selected_after;  // index in the new stack, -1 for none
};

TEST_F(DocumentTest, RemovalFixesFirstLastAndSelection) {
  // Removing the selected entry clears the selection. Removing another leaves it on the same
  // entry, whose index may drop: C goes from 2 to 1 once A is gone.
  const RemovalCase cases[] = {
      {"selected", 1, 1, {"A", "C"}, -1},
      {"last", 2, 0, {"A", "B"}, 0},
      {"first", 0, 2, {"B", "C"}, 1},
  };
  for (const RemovalCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The two ways of removal must leave the same list. They differ in what becomes of the entry:
    // DeleteLayer parks it for undo, RemoveEntry deletes it for good.
    for (bool undoable : {false, true}) {
      MakeDocument();
      std::vector<LayerEntry*> entries = {AddFrame(1, {0, 0, 30, 30}), AddFrame(2, {0, 0, 30, 30}),
                                          AddFrame(3, {0, 0, 30, 30})};
      ASSERT_TRUE(doc().SelectEntry(c.selected < 0 ? nullptr : entries[c.selected]));
      if (undoable)
        EXPECT_TRUE(doc().DeleteLayer(entries[c.removed]));
      else
        EXPECT_TRUE(doc().RemoveEntry(entries[c.removed]));
      EXPECT_EQ(Stack(), c.after);
      EXPECT_EQ(doc().last()->next(), nullptr);
      if (c.selected_after < 0) {
        EXPECT_EQ(doc().selected(), nullptr);
      } else {
        // Turns the selected entry into an index by walking up from the bottom. The walk relies on
        // the selection being in the list, which the constructor of the index cannot check.
        int index = 0;
        for (LayerEntry* e = doc().first(); e != doc().selected(); e = e->next()) ++index;
        EXPECT_EQ(index, c.selected_after);
      }
      EXPECT_EQ(history().IsParked(entries[c.removed]), undoable);
      ExpectConsistent();
    }
  }
}

TEST_F(DocumentTest, RemovingTheOnlyEntryEmptiesTheList) {
  MakeDocument();
  LayerEntry* only = AddFrame(1, {0, 0, 30, 30});
  EXPECT_TRUE(doc().RemoveEntry(only));
  EXPECT_EQ(doc().first(), nullptr);
  EXPECT_EQ(doc().last(), nullptr);
  EXPECT_EQ(doc().selected(), nullptr);
  EXPECT_FALSE(history().CanUndo()) << "records of a layer deleted for good are dropped";
  EXPECT_FALSE(doc().RemoveEntry(only));
  EXPECT_FALSE(doc().DeleteLayer(nullptr));
}

TEST_F(DocumentTest, SelectionAcceptsOnlyEntriesOfTheList) {
  MakeDocument();
  LayerEntry* a = AddFrame(1, {0, 0, 30, 30});
  LayerEntry* b = AddFrame(1, {0, 0, 30, 30});
  ASSERT_TRUE(doc().DeleteLayer(b));
  EXPECT_TRUE(doc().SelectEntry(a));
  EXPECT_FALSE(doc().SelectEntry(b)) << "parked";
  // A refused call leaves the previous selection in place.
  EXPECT_EQ(doc().selected(), a);
  // Null is a valid argument that clears the selection.
  EXPECT_TRUE(doc().SelectEntry(nullptr));
  EXPECT_EQ(doc().selected(), nullptr);
  EXPECT_TRUE(doc().IsInList(a));
  EXPECT_FALSE(doc().IsInList(b));
}

// Expected view of a group-A frame at (0, 0, 20, 10) with view line width 2 on a white view.
std::function<bool(int, int)> FrameBorder() {
  // Right and bottom are exclusive, so the border covers rows 0, 1, 8 and 9 and columns 0, 1, 18
  // and 19.
  return [](int x, int y) { return x < 20 && y < 10 && (y < 2 || y >= 8 || x < 2 || x >= 18); };
}

TEST_F(DocumentTest, RenderDrawsFramesByColourAndLock) {
  struct Case {
    bool locked;
    uint8_t border[3];  // blue, green, red
  };
  for (const Case& c : {Case{false, {0, 0, 255}}, Case{true, {0, 0, 0}}}) {
    SCOPED_TRACE(c.locked ? "locked" : "unlocked");
    MakeDocument(0, 30, 20, 1.0);
    auto frame = std::make_unique<PhotoFrame>(1, &history());
    // At zoom 1.0 the view line is as wide as the page line, which gives the 2 pixels that
    // FrameBorder expects.
    frame->SetLineWidth(2);
    frame->SetLocked(c.locked);
    ASSERT_NE(doc().AddLayer(std::move(frame), LayerKind::kPhotoFrame, {0, 0, 20, 10}, nullptr),
              nullptr);
    const RasterImage* view = doc().GetViewPicture();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(doc().view_stale());
    auto border = FrameBorder();
    for (int y = 0; y < view->height; ++y) {
      for (int x = 0; x < view->width; ++x) {
        const uint8_t* p = view->Row(y) + 3 * x;
        // A locked frame has a black border and a red square of 2 by 2 pixels near its middle, at
        // columns 9 and 10 and rows 5 and 6.
        const bool in_square = c.locked && (x == 9 || x == 10) && (y == 5 || y == 6);
        const uint8_t white[3] = {255, 255, 255}, red[3] = {0, 0, 255};
        const uint8_t* want = in_square ? red : border(x, y) ? c.border : white;
        ASSERT_EQ(std::memcmp(p, want, 3), 0) << "pixel " << x << ", " << y;
      }
    }
  }
}

TEST_F(DocumentTest, FramesAreClippedToTheViewAndSkippedWhenHidden) {
  MakeDocument(0, 30, 20, 1.0);
  LayerEntry* outside = AddFrame(1, {-40, 0, -1, 10});
  LayerEntry* hidden = AddFrame(2, {0, 0, 30, 20});
  // The flag is set directly on the layer; adding the next frame marks the view stale, so the
  // picture read below takes it into account.
  hidden->layer()->SetVisibility(0);
  LayerEntry* overhang = AddFrame(3, {-5, -5, 10, 10});
  const RasterImage* view = doc().GetViewPicture();
  ASSERT_NE(view, nullptr);
  // Only the blue frame shows: its clipped border reaches x, y = 0..4 and its right/bottom edge.
  EXPECT_EQ(view->Row(0)[0], 255);
  // The blue byte is 255 in white as well, so a 0 in red or green is what tells the blue frame
  // from the background.
  EXPECT_EQ(view->Row(0)[2], 0);
  EXPECT_EQ(view->Row(9)[3 * 9], 255);
  EXPECT_EQ(view->Row(9)[3 * 9 + 1], 0);
  EXPECT_EQ(view->Row(19)[3 * 29 + 1], 255) << "the hidden green frame is not drawn";
  EXPECT_EQ(view->Row(5)[3 * 20], 255);
  (void)outside;
  (void)overhang;
}

TEST_F(DocumentTest, RenderStartsFromTheBackground) {
  MakeDocument(0, 30, 20, 0.5);
  const RasterImage* background = doc().ViewBackground();
  ASSERT_NE(background, nullptr);
  // A copy of the current background has the layout that SetViewBackground demands; the picture
  // one pixel wider, further down, is refused.
  PlainPicture grey = PlainPicture::CopyOf(*background);
  std::memset(grey.image().pixels, 128, grey.image().ByteSize());
  EXPECT_TRUE(doc().SetViewBackground(grey.image()));
  PlainPicture other = PlainPicture::Create(background->width + 1, background->height, 24);
  EXPECT_FALSE(doc().SetViewBackground(other.image())) << "layouts must match";

  AddFrame(1, {0, 0, 10, 10});
  const RasterImage* view = doc().GetViewPicture();
  ASSERT_NE(view, nullptr);
  // The view is 15 by 10 and the frame ends at 5, so the far corner shows the bare background.
  EXPECT_EQ(view->Row(view->height - 1)[3 * (view->width - 1)], 128);
  EXPECT_EQ(view->Row(0)[2], 255) << "the frame on top of it";
}

TEST_F(DocumentTest, RenderLaysVisiblePictureLayers) {
  MakeDocument(0, 40, 40, 0.5);
  auto layer = std::make_unique<PictureLayer>(&memory(), &history());
  layer->SetName("Template");
  // The colour is the same in each pixel, so scaling cannot change it and the view can be compared
  // with exact bytes 0, 10 and 20.
  PlainPicture flat =
      test::MakePicture(16, 16, 24, [](int, int, int c) { return uint8_t(10 * c); });
  ASSERT_TRUE(layer->images().SetLayerPictures(flat.get(), nullptr));
  LayerEntry* entry =
      doc().AddLayer(std::move(layer), LayerKind::kPicture, {8, 8, 24, 24}, nullptr);
  ASSERT_NE(entry, nullptr);
  const RasterImage* view = doc().GetViewPicture();
  ASSERT_NE(view, nullptr);
  // The page rectangle 8 to 24 becomes 4 to 12 in the view, so pixel (6, 6) lies inside the
  // picture and (2, 2) outside.
  const uint8_t* inside = view->Row(6) + 3 * 6;
  EXPECT_EQ(inside[0], 0);
  EXPECT_EQ(inside[1], 10);
  EXPECT_EQ(inside[2], 20);
  EXPECT_EQ(view->Row(2)[3 * 2], 255);

  entry->layer()->SetVisibility(0);
  doc().MarkViewStale();
  view = doc().GetViewPicture();
  EXPECT_EQ(view->Row(6)[3 * 6], 255) << "hidden layers leave the view white";
}

// A moved layer redraws only where it was and is: the pixels are those of a whole render.
TEST_F(DocumentTest, RedrawingTheAreaOfAMoveGivesTheWholeRendersPixels) {
  struct Case {
    const char* name;
    int layer;  // 0: the template picture, 1: the small picture, 2: the locked frame
    Rect to;
  };
  const Case cases[] = {
      {"picture moved over the frames", 0, {30, 25, 110, 85}},
      {"picture grown past the right edge", 0, {100, 10, 190, 100}},
      {"small picture moved a pixel", 1, {41, 40, 71, 60}},
      {"small picture moved wholly off the view", 1, {-50, -40, -20, -20}},
      {"locked frame moved under the picture", 2, {12, 14, 62, 64}},
      {"locked frame moved to the corner", 2, {0, 95, 40, 120}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeDocument(0, 160, 120, 1.0);
    // With a grey background, a partial redraw that cleared to white instead of copying the
    // background would differ from the whole render.
    PlainPicture grey = PlainPicture::CopyOf(*doc().ViewBackground());
    std::memset(grey.image().pixels, 140, grey.image().ByteSize());
    ASSERT_TRUE(doc().SetViewBackground(grey.image()));
    // The order of this list is the numbering used by Case::layer. The last frame is left out
    // because no case moves it.
    std::vector<LayerEntry*> layers;
    layers.push_back(doc().AddLayer(PictureLayerOf("Template", 64, 48, Parts::kPictureAndMask),
                                    LayerKind::kPicture, {10, 10, 74, 58}, nullptr));
    layers.push_back(doc().AddLayer(PictureLayerOf("WaterMark", 30, 20, Parts::kPictureAndMask),
                                    LayerKind::kPicture, {40, 40, 70, 60}, nullptr));
    layers.push_back(AddFrame(1, {60, 30, 110, 80}, LayerLock::kLocked));
    layers.back()->frame()->SetLineWidth(3);
    AddFrame(2, {5, 70, 150, 115});
    for (LayerEntry* e : layers) ASSERT_NE(e, nullptr);
    // Draws the whole view once, so that the area marked later is the only part still to be
    // redrawn.
    ASSERT_NE(doc().GetViewPicture(), nullptr);

    Layer* moved = layers[size_t(c.layer)]->layer();
    const Rect before = moved->view_rect();
    moved->SetViewRect(c.to);
    // The area has to cover the old place, to uncover what lay beneath, and the new one. For the
    // move by one pixel it is (40, 40, 71, 60).
    doc().MarkViewStale(UnionOf(before, moved->view_rect()));
    const RasterImage* part = doc().GetViewPicture();
    ASSERT_NE(part, nullptr);
    // The document draws into its own view picture, so the partial result is copied before the
    // whole render replaces it.
    PlainPicture redrawn = PlainPicture::CopyOf(*part);
    doc().MarkViewStale();
    const RasterImage* whole = doc().GetViewPicture();
    ASSERT_NE(whole, nullptr);
    // Rows of 160 pixels take 480 bytes, a multiple of 4, so the comparison meets no padding
    // bytes.
    EXPECT_EQ(std::memcmp(redrawn.image().pixels, whole->pixels, whole->ByteSize()), 0);
  }
}

TEST_F(DocumentTest, AreasAddUpUntilTheWholeViewIsStale) {
  MakeDocument(0, 40, 40, 1.0);
  LayerEntry* frame = AddFrame(1, {0, 0, 10, 10});
  ASSERT_NE(doc().GetViewPicture(), nullptr);
  frame->layer()->SetViewRect({20, 20, 30, 30});
  // The two areas are marked separately and have to be joined. If the second replaced the first,
  // the red border would stay at the old place, where the blue byte is 0 and not 255.
  doc().MarkViewStale(Rect{0, 0, 10, 10});
  doc().MarkViewStale(Rect{20, 20, 30, 30});
  const RasterImage* view = doc().GetViewPicture();
  EXPECT_EQ(view->Row(0)[0], 255) << "the old place is cleared";
  EXPECT_EQ(view->Row(20)[3 * 20], 0) << "the new place is drawn";
  // A whole-view change is not narrowed by a later area.
  frame->layer()->SetViewRect({0, 0, 10, 10});
  doc().MarkViewStale();
  // If this small area replaced the whole-view mark, the frame drawn at (20, 20) would remain and
  // its blue byte would still be 0.
  doc().MarkViewStale(Rect{0, 0, 1, 1});
  view = doc().GetViewPicture();
  EXPECT_EQ(view->Row(20)[3 * 20], 255);
  EXPECT_EQ(view->Row(9)[3 * 9], 0);
}

}  // namespace
}  // namespace lumo
