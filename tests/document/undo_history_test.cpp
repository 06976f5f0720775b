/*
 * Checks that undo and redo bring a template document back to exactly the states it had before and
 * after each kind of change. A parameterised test snapshots the whole layer stack around one
 * recorded change, then replays it both ways twice and compares the snapshots. The other tests fix
 * the rules underneath: a ring that holds ten records, entries parked in the history while a
 * record may still bring them back, shared picture blocks released with their last holder, and the
 * selection after a replay. Recording and changing are separate steps in many tests, so a test
 * must pass the record the values it really applies.
 */
#include "document/undo_history.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/failure_injection.h"
#include "platform/qk_memory.h"
#include "tests/document/document_fixture.h"

namespace lumo {
namespace {

using test::DocumentTest;
using test::Parts;

// Everything a replay may touch, per entry from the bottom up (the selection aside).
struct EntryState {
  // Compared as an address, so a replay that rebuilt an equal layer in a new entry would fail:
  // later records refer to the entry itself.
  const LayerEntry* entry;
  std::string name;
  Rect page, view;
  int rotation, visibility, locked, group;
  FrameColour colour;
  int loaded;
  std::optional<std::pair<int32_t, int32_t>> picture_size;
  bool operator==(const EntryState&) const = default;
};

// GoogleTest prints this when a comparison fails. Visibility, lock, group, colour and picture size
// are compared but not written here, so two states may look alike in the message and still differ.
std::ostream& operator<<(std::ostream& out, const EntryState& s) {
  return out << test::Describe(s.entry) << " page " << s.page.left << "," << s.page.top << ","
             << s.page.right << "," << s.page.bottom << " view " << s.view.left << "," << s.view.top
             << "," << s.view.right << "," << s.view.bottom << " rot " << s.rotation << " loaded "
             << s.loaded;
}

// Walks from the bottom entry upwards, so the order of the vector is the stacking order and
// comparing two captures also compares the order.
std::vector<EntryState> Capture(const TemplateDocument& d) {
  std::vector<EntryState> states;
  for (const LayerEntry* e = d.first(); e != nullptr; e = e->next()) {
    const Layer* l = e->layer();
    // The initialisers are positional and must follow the member order of EntryState. Group,
    // colour, loaded state and picture size start neutral, so entries they do not apply to compare
    // equal.
    EntryState s{e,
                 l->name(),
                 l->page_rect(),
                 l->view_rect(),
                 l->rotation(),
                 l->visibility(),
                 l->locked(),
                 0,
                 {},
                 0,
                 std::nullopt};
    if (const PhotoFrame* f = e->frame()) {
      s.group = int(f->group());
      s.colour = f->colour();
    }
    if (const PictureLayer* p = e->picture()) {
      s.loaded = p->LoadedState();
      s.picture_size = p->PictureSize();
    }
    states.push_back(s);
  }
  return states;
}

// One row of the parameterised test. A fatal assertion inside either function leaves only that
// function, not the test; a change that stops early is then caught by the check that one record
// was added.
struct ActionCase {
  const char* name;
  // Expected from both the undo and the redo replay of the change.
  UndoAction action;
  // Runs before the first capture, so whatever it records itself lies outside the comparison.
  std::function<void(DocumentTest&)> prepare;
  std::function<void(DocumentTest&)> change;  // makes and records one change
};

class ActionTest : public DocumentTest, public ::testing::WithParamInterface<ActionCase> {};

// The history position and the first capture are taken between prepare and change. Everything that
// differs afterwards therefore belongs to the one change under test.
TEST_P(ActionTest, UndoRestoresAndRedoRepeats) {
  const ActionCase& c = GetParam();
  MakeDocument(0, 160, 240, 0.5);
  c.prepare(*this);
  const int distance = history().CurrentDistance();
  const auto before = Capture(doc());
  c.change(*this);
  ASSERT_EQ(history().CurrentDistance(), distance + 1) << "the change was not recorded";
  const auto after = Capture(doc());
  // Without a visible difference the comparisons below would pass even if the replay did nothing.
  ASSERT_NE(before, after);
  ExpectConsistent();

  // The second round shows that a redo leaves the record as usable as it was, for example that
  // snapshots or the parked entry were not used up by the first replay.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    UndoReplay undo = doc().UndoStep();
    EXPECT_TRUE(undo.replayed);
    EXPECT_EQ(undo.action, c.action);
    EXPECT_EQ(Capture(doc()), before);
    EXPECT_FALSE(doc().view_stale()) << "replays render at once";
    EXPECT_TRUE(history().CanRedo());
    ExpectConsistent();

    UndoReplay redo = doc().RedoStep();
    EXPECT_TRUE(redo.replayed);
    EXPECT_EQ(redo.action, c.action);
    // Both directions must report the same entry; for a change to the whole page that is null both
    // times.
    EXPECT_EQ(redo.entry, undo.entry);
    EXPECT_EQ(Capture(doc()), after);
    EXPECT_FALSE(history().CanRedo());
    ExpectConsistent();
  }
}

LayerEntry* Find(DocumentTest& t, const char* name) {
  return t.doc().FindLayer(name);
}

// The last argument turns each case's name into the test name, so names must be unique and made of
// characters GoogleTest accepts, without spaces or hyphens.
INSTANTIATE_TEST_SUITE_P(
    EveryAction, ActionTest,
    ::testing::Values(
        ActionCase{"AddFrame", UndoAction::kAdded,
                   [](DocumentTest& fixture) {
                     fixture.AddNamedLayer("Template", {0, 0, 160, 240});
                   },
                   [](DocumentTest& fixture) {
                     fixture.AddFrame(1, {10, 10, 50, 50});
                   }},
        ActionCase{"AddTemplate", UndoAction::kAdded,
                   [](DocumentTest& fixture) {
                     fixture.AddFrame(1, {10, 10, 50, 50});
                   },
                   [](DocumentTest& fixture) {
                     // The stack already holds a frame, so the replay has to put the layer back at
                     // the right place relative to it and not merely into an empty list.
                     ASSERT_NE(
                         fixture.doc().PlacePicture(
                             fixture.PictureLayerOf("Template", 40, 30, Parts::kPictureAndMask),
                             Placement::kCoverPage, nullptr),
                         nullptr);
                   }},
        ActionCase{"ReplacePictures", UndoAction::kPicturesReplaced,
                   [](DocumentTest& fixture) {
                     fixture.doc().PlacePicture(
                         fixture.PictureLayerOf("Template", 40, 30, Parts::kPictureAndMask),
                         Placement::kCoverPage, nullptr);
                   },
                   [](DocumentTest& fixture) {
                     LayerEntry* e = Find(fixture, "Template");
                     ASSERT_NE(e, nullptr);
                     PictureLayer* layer = e->picture();
                     // The old state has to be taken before the new pictures go in, and the new
                     // one after, which is why this change is recorded last. The picture size goes
                     // from 40 x 30 to 30 x 60, so the captures differ.
                     PictureLayerState before = layer->TakeState();
                     PlainPicture other = test::MakePicture(
                         30, 60, 24, [](int x, int y, int) { return uint8_t(x + y); });
                     ASSERT_TRUE(layer->images().SetLayerPictures(other.get(), nullptr));
                     ASSERT_TRUE(fixture.history().Record(
                         UndoRecord::PicturesReplaced(*e, std::move(before), layer->TakeState())));
                   }},
        ActionCase{"Delete", UndoAction::kDeleted,
                   [](DocumentTest& fixture) {
                     fixture.AddFrame(1, {10, 10, 50, 50});
                     // With two frames, deleting the bottom one means undo must insert it below a
                     // survivor; appending it would change the captured order.
                     fixture.AddFrame(1, {60, 10, 100, 50});
                   },
                   [](DocumentTest& fixture) { fixture.doc().DeleteLayer(fixture.doc().first()); }},
        ActionCase{"MoveView", UndoAction::kViewRectChanged,
                   [](DocumentTest& fixture) {
                     fixture.AddFrame(2, {20, 20, 60, 60});
                   },
                   [](DocumentTest& fixture) {
                     Layer* layer = fixture.doc().last()->layer();
                     const Rect old = layer->view_rect();
                     const Rect moved{old.left + 3, old.top, old.right + 3, old.bottom};
                     // The record gets both rectangles explicitly, so it can be made before the
                     // move. The rectangle set afterwards must be the recorded one, or redo would
                     // not reproduce the captured state.
                     fixture.history().Record(
                         UndoRecord::ViewRectChanged(*fixture.doc().last(), old, moved));
                     layer->SetViewRect(moved);
                   }},
        ActionCase{"PageRect", UndoAction::kPageRectChanged,
                   [](DocumentTest& fixture) {
                     fixture.AddNamedLayer("Template", {0, 0, 40, 40});
                   },
                   [](DocumentTest& fixture) {
                     LayerEntry* e = Find(fixture, "Template");
                     const Rect fitted{10, 10, 70, 50};
                     // The old rectangle is read from the layer here, so this has to come before
                     // SetPageRect.
                     fixture.history().Record(
                         UndoRecord::PageRectChanged(*e, e->layer()->page_rect(), fitted));
                     e->layer()->SetPageRect(fitted);
                   }},
        ActionCase{
            "GroupResize", UndoAction::kGroupResize,
            [](DocumentTest& fixture) {
              fixture.AddFrame(1, {0, 0, 40, 40});
              fixture.AddFrame(1, {50, 50, 70, 60});
              fixture.AddFrame(2, {100, 100, 140, 140});
            },
            [](DocumentTest& fixture) {
              GroupResizeList frames;
              for (LayerEntry* e = fixture.doc().first(); e != nullptr; e = e->next()) {
                // Group 2 stays out of the record, and the captures then show that the replay
                // leaves it alone. The frame pointer is used unchecked because the preparation
                // adds nothing but frames.
                if (e->frame()->group() != 1) continue;
                const Rect r = e->layer()->view_rect();
                // Only the right edge moves, by half the width: a view rectangle from 0 to 20 ends
                // at 30.
                frames.push_back(
                    {e, r, {r.left, r.top, r.right + r.Width() / 2, r.bottom}, false, {}, {}});
              }
              ASSERT_EQ(frames.size(), 2u);
              fixture.history().Record(UndoRecord::GroupResize(*fixture.doc().first(), frames));
              for (const GroupResizeItem& item : frames)
                item.entry->layer()->SetViewRect(item.after);
            }},
        ActionCase{"Rotation", UndoAction::kRotationChanged,
                   [](DocumentTest& fixture) {
                     fixture.AddNamedLayer("Template", {10, 10, 110, 50});
                   },
                   [](DocumentTest& fixture) {
                     LayerEntry* e = Find(fixture, "Template");
                     // The 0 must match the layer's actual rotation before the change, because
                     // undo writes it back and the result is compared with the first capture.
                     fixture.history().Record(UndoRecord::RotationChanged(*e, 0, 1));
                     e->layer()->SetRotation(1);
                   }},
        ActionCase{"Rotate180", UndoAction::kPageRotated180,
                   [](DocumentTest& fixture) {
                     fixture.AddNamedLayer("Template", {0, 0, 160, 240});
                     // The frame lies off centre so that the turn moves it: on the 160 x 240 page,
                     // {10, 20, 50, 60} becomes {110, 180, 150, 220}.
                     fixture.AddFrame(1, {10, 20, 50, 60});
                   },
                   [](DocumentTest& fixture) { ASSERT_TRUE(fixture.doc().RotatePage180()); }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Adding the frame makes record one and the ten moves make eleven, one more than the ring holds,
// so the add falls out and the first move becomes the oldest record.
TEST_F(DocumentTest, ElevenRecordsDropTheFirst) {
  MakeDocument();
  LayerEntry* frame = AddFrame(1, {0, 0, 40, 40});
  ASSERT_TRUE(history().RecordAt(0) != nullptr);
  // Holds the rectangle before the first move and after each one, eleven in all; views[i] is the
  // state after move i.
  std::vector<Rect> views = {frame->layer()->view_rect()};
  for (int i = 1; i <= 10; ++i) {
    const Rect old = frame->layer()->view_rect();
    const Rect moved{old.left + 1, old.top, old.right + 1, old.bottom};
    ASSERT_TRUE(history().Record(UndoRecord::ViewRectChanged(*frame, old, moved)));
    frame->layer()->SetViewRect(moved);
    views.push_back(moved);
  }
  EXPECT_EQ(history().CurrentDistance(), 9);
  EXPECT_EQ(history().NewestDistance(), 9);
  EXPECT_EQ(history().RecordAt(0)->action, UndoAction::kViewRectChanged) << "the add is gone";
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(doc().UndoStep().replayed);
    // The first undo takes back move 10 and must show views[9]; the tenth takes back move 1 and
    // must show views[0].
    EXPECT_EQ(frame->layer()->view_rect(), views[9 - i]);
  }
  // Distance -1 means every remaining record is undone; the history still holds all ten for redo.
  EXPECT_EQ(history().CurrentDistance(), -1);
  EXPECT_FALSE(doc().UndoStep().replayed);
  EXPECT_TRUE(doc().IsInList(frame)) << "the dropped add cannot be undone";
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(doc().RedoStep().replayed);
  EXPECT_FALSE(doc().RedoStep().replayed);
  EXPECT_EQ(frame->layer()->view_rect(), views[10]);
}

TEST_F(DocumentTest, ANewChangeAfterUndoDropsRedo) {
  MakeDocument();
  LayerEntry* frame = AddFrame(1, {0, 0, 40, 40});
  LayerEntry* second = AddFrame(1, {50, 0, 90, 40});
  ASSERT_TRUE(doc().UndoStep().replayed);
  EXPECT_TRUE(history().IsParked(second));
  EXPECT_TRUE(history().CanRedo());
  const Rect old = frame->layer()->view_rect();
  const Rect moved{old.left, old.top + 2, old.right, old.bottom + 2};
  // Recording while a redo is pending discards the undone add, and with it the last reason to keep
  // the second frame parked.
  ASSERT_TRUE(history().Record(UndoRecord::ViewRectChanged(*frame, old, moved)));
  EXPECT_FALSE(history().CanRedo());
  EXPECT_FALSE(doc().RedoStep().replayed);
  EXPECT_EQ(history().ParkedCount(), 0) << "no record can bring the withdrawn frame back";
  // The records left are the first add at distance 0 and this move at distance 1.
  EXPECT_EQ(history().NewestDistance(), 1);
  ExpectConsistent();
}

// Runs once for the bottom, the middle and the top entry, since each has different neighbours to
// be restored between.
TEST_F(DocumentTest, UndoOfDeletionPutsTheEntryBackInItsPlace) {
  // A stack that the insertion rules alone would not build: Template on top of the frames.
  for (int removed = 0; removed < 3; ++removed) {
    SCOPED_TRACE(removed);
    MakeDocument();
    LayerEntry* layer = AddNamedLayer("Template", {0, 0, 40, 40});
    // Passing the layer as the last argument inserts each frame directly below it, which overrides
    // the usual placement.
    auto frame = [&](uint32_t group) {
      return doc().AddLayer(std::make_unique<PhotoFrame>(group, &history()), LayerKind::kPhotoFrame,
                            {0, 0, 30, 30}, layer);
    };
    // A braced list is evaluated from left to right, so the frame of group 1 is inserted first and
    // ends up at the bottom. The indices then match the stacking order.
    std::vector<LayerEntry*> entries = {frame(1), frame(2), layer};
    const auto stack = Stack();
    ASSERT_EQ(stack, (std::vector<std::string>{"A", "B", "Template"}));
    ASSERT_TRUE(doc().DeleteLayer(entries[removed]));
    ASSERT_TRUE(doc().UndoStep().replayed);
    EXPECT_EQ(Stack(), stack);
    ASSERT_TRUE(doc().RedoStep().replayed);
    EXPECT_FALSE(doc().IsInList(entries[removed]));
    ExpectConsistent();
  }
}

// Two adds and the deletion make three records. Nine more make twelve, which pushes out just the
// two adds; the tenth pushes out the deletion, and the parked frame goes with it.
TEST_F(DocumentTest, ParkedDeletionLivesAsLongAsItsRecord) {
  MakeDocument();
  LayerEntry* keep = AddFrame(1, {0, 0, 40, 40});
  LayerEntry* doomed = AddFrame(2, {50, 0, 90, 40});
  ASSERT_TRUE(doc().DeleteLayer(doomed));
  EXPECT_TRUE(history().IsParked(doomed));
  for (int i = 0; i < 9; ++i) {
    const Rect r = keep->layer()->view_rect();
    // The old and new rectangles are equal because only the number of records matters here.
    ASSERT_TRUE(history().Record(UndoRecord::ViewRectChanged(*keep, r, r)));
  }
  EXPECT_TRUE(history().IsParked(doomed)) << "the deletion is still the oldest record";
  const Rect r = keep->layer()->view_rect();
  ASSERT_TRUE(history().Record(UndoRecord::ViewRectChanged(*keep, r, r)));
  EXPECT_EQ(history().ParkedCount(), 0);
  ExpectConsistent();
}

// The parked entry must not keep a pointer that a later entry could reuse.
TEST_F(DocumentTest, AnEntryGoneForGoodIsNoParkedEntrysNeighbour) {
  MakeDocument();
  LayerEntry* parked = AddFrame(1, {0, 0, 40, 40});
  // Built without a history, so no record mentions this frame and RemoveEntry can drop it for good
  // instead of parking it.
  LayerEntry* above = doc().AddLayer(std::make_unique<PhotoFrame>(1, nullptr),
                                     LayerKind::kPhotoFrame, {50, 0, 90, 40}, nullptr);
  ASSERT_EQ(parked->next(), above);
  ASSERT_TRUE(doc().DeleteLayer(parked));
  ASSERT_EQ(parked->former_next(), above);
  ASSERT_TRUE(doc().RemoveEntry(above));
  EXPECT_TRUE(history().IsParked(parked)) << "no record referred to the removed frame";
  // Both are checked: the pointer is cleared, and the flag says that the former place is no longer
  // known. Undo must still return the entry to the list.
  EXPECT_EQ(parked->former_next(), nullptr);
  EXPECT_FALSE(parked->former_known());
  ASSERT_TRUE(doc().UndoStep().replayed);
  EXPECT_TRUE(doc().IsInList(parked));
  ExpectConsistent();
}

// The picture is large enough to get a memory-manager block, whose reference count shows who holds
// it. An undo followed by a new change must release both the parked layer's reference and the
// record's.
TEST_F(DocumentTest, RecordedSnapshotsHoldTheirReferences) {
  MakeDocument(0, 1632, 2448, 0.1);
  LayerEntry* entry = doc().PlacePicture(
      PictureLayerOf("Template", 1100, 1000, Parts::kPictureOnly), Placement::kCoverPage, nullptr);
  ASSERT_NE(entry, nullptr);
  const uint32_t handle = entry->picture()->images().managed_picture();
  ASSERT_NE(handle, 0u) << "a picture above the plain limit";
  EXPECT_EQ(qkmem::References(memory().instance(), handle), 2) << "layer and added record";

  ASSERT_TRUE(doc().UndoStep().replayed);
  EXPECT_TRUE(history().IsParked(entry));
  // The new record discards the undone add, the only thing that kept the picture layer parked.
  LayerEntry* frame = AddFrame(1, {0, 0, 40, 40});
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(history().ParkedCount(), 0);
  EXPECT_EQ(qkmem::LiveBlocks(memory().instance()), 1) << "only the page block";
}

TEST_F(DocumentTest, SelectionAfterReplay) {
  MakeDocument();
  LayerEntry* free_frame = AddFrame(1, {0, 0, 40, 40});
  LayerEntry* locked = AddFrame(1, {50, 0, 90, 40}, LayerLock::kLocked);
  // These records are not applied to the frames; the test looks only at which entry a replay
  // reports and selects.
  for (LayerEntry* e : {free_frame, locked}) {
    const Rect r = e->layer()->view_rect();
    ASSERT_TRUE(history().Record(
        UndoRecord::ViewRectChanged(*e, r, {r.left, r.top + 1, r.right, r.bottom + 1})));
  }
  doc().SelectEntry(free_frame);
  EXPECT_EQ(doc().UndoStep().entry, locked);
  EXPECT_EQ(doc().selected(), nullptr) << "a locked layer is not selected";
  EXPECT_EQ(doc().UndoStep().entry, free_frame);
  EXPECT_EQ(doc().selected(), free_frame);

  // Adds and deletions change the selection only by removing the entry.
  doc().SelectEntry(nullptr);
  // Both moves are undone, so this repeats the older one, the free frame's.
  ASSERT_TRUE(doc().RedoStep().replayed);
  doc().SelectEntry(locked);
  // Recording the deletion also drops the locked frame's pending redo, so the next undo and redo
  // concern this deletion alone.
  ASSERT_TRUE(doc().DeleteLayer(free_frame));
  ASSERT_TRUE(doc().UndoStep().replayed);
  EXPECT_EQ(doc().selected(), locked);
  doc().SelectEntry(free_frame);
  // Repeating the deletion removes the selected entry, and the selection must be cleared rather
  // than left pointing at an entry outside the list.
  ASSERT_TRUE(doc().RedoStep().replayed);
  EXPECT_EQ(doc().selected(), nullptr);
}

TEST_F(DocumentTest, RecordsAreRefusedOrSkippedWhenIncomplete) {
  MakeDocument();
  LayerEntry* frame = AddFrame(1, {0, 0, 40, 40});
  EXPECT_FALSE(history().Record(UndoRecord())) << "an empty record";
  UndoHistory without_memory(nullptr);
  EXPECT_FALSE(without_memory.Record(UndoRecord::Deleted(*frame)));
  EXPECT_FALSE(without_memory.CanUndo());

  // A record whose payload is missing does nothing and leaves the position.
  UndoRecord bare = UndoRecord::ViewRectChanged(*frame, {}, {});
  // The action and the entry stay in place, so the history accepts the record and only the replay
  // finds that there is nothing to restore.
  bare.payload = std::monostate();
  ASSERT_TRUE(history().Record(std::move(bare)));
  const Rect view = frame->layer()->view_rect();
  EXPECT_FALSE(doc().UndoStep().replayed);
  // The add is at distance 0 and the bare record at 1; a skipped undo must not step past it.
  EXPECT_EQ(history().CurrentDistance(), 1);
  EXPECT_EQ(frame->layer()->view_rect(), view);

  // A replaced-pictures record needs a picture layer and snapshots that hold all its pictures.
  EXPECT_TRUE(UndoRecord::PicturesReplaced(*frame, {}, {}).empty());
  LayerEntry* layer = doc().PlacePicture(PictureLayerOf("Template", 20, 10, Parts::kPictureAndMask),
                                         Placement::kCoverPage, nullptr);
  ASSERT_NE(layer, nullptr);
  PictureLayerState whole = layer->picture()->TakeState();
  EXPECT_TRUE(whole.complete());
  // Makes a plain allocation fail while the snapshot is taken, leaving it without all its
  // pictures. The failure is cleared at once so that later allocations are not affected.
  PlainAllocationFailures().Set(0, 1);
  PictureLayerState holed = layer->picture()->TakeState();
  PlainAllocationFailures().Clear();
  EXPECT_FALSE(holed.complete());
  EXPECT_TRUE(UndoRecord::PicturesReplaced(*layer, std::move(whole), std::move(holed)).empty());
}

using UndoRingTest = test::MemoryTest;

// Uses page-turn records because they refer to no entry, so the ring can be tested without a
// document. Distances count from the oldest record, while oldest(), current() and newest() are
// slot numbers.
TEST_F(UndoRingTest, DistancesAndBounds) {
  UndoHistory history(&memory());
  EXPECT_EQ(history.CurrentDistance(), -1);
  EXPECT_EQ(history.NewestDistance(), -1);
  EXPECT_FALSE(history.CanUndo());
  EXPECT_FALSE(history.CanRedo());
  for (int i = 0; i < 13; ++i) ASSERT_TRUE(history.Record(UndoRecord::PageRotated180()));
  // Thirteen records in ten slots wrap round: the last three overwrite slots 0 to 2, so the oldest
  // record sits in slot 3 and the current one in slot 2.
  EXPECT_EQ(history.oldest(), 3);
  EXPECT_EQ(history.current(), 2);
  EXPECT_EQ(history.CurrentDistance(), 9);
  EXPECT_EQ(history.RecordAt(-1), nullptr);
  EXPECT_EQ(history.RecordAt(10), nullptr);
  ASSERT_NE(history.RecordAt(9), nullptr);
  EXPECT_EQ(history.RecordAt(9)->layer_kind, kWholeDocument);
  EXPECT_FALSE(history.SetCurrent(10));
  EXPECT_TRUE(history.SetCurrent(4));
  // Slot 3 plus distance 4 gives slot 7.
  EXPECT_EQ(history.current(), 7);
  EXPECT_TRUE(history.CanRedo());
  // A distance below zero is accepted and means that everything is undone, unlike one beyond the
  // newest record, which is refused.
  EXPECT_TRUE(history.SetCurrent(-3));
  EXPECT_EQ(history.current(), -1);
  // Everything undone: the next record starts the ring afresh.
  ASSERT_TRUE(history.Record(UndoRecord::PageRotated180()));
  EXPECT_EQ(history.oldest(), 0);
  EXPECT_EQ(history.NewestDistance(), 0);
  EXPECT_EQ(history.RecordAt(1), nullptr);
}

TEST_F(UndoRingTest, ClearedHistoryIsLikeANewOne) {
  UndoHistory history(&memory());
  for (int i = 0; i < 13; ++i) ASSERT_TRUE(history.Record(UndoRecord::PageRotated180()));
  // Clears from a wrapped ring with records on both sides of the position, so that the oldest
  // slot, the current one and the newest all have to be reset.
  ASSERT_TRUE(history.SetCurrent(5));
  history.Clear();
  EXPECT_EQ(history.oldest(), 0);
  EXPECT_EQ(history.current(), -1);
  EXPECT_EQ(history.newest(), -1);
  EXPECT_EQ(history.CurrentDistance(), -1);
  EXPECT_EQ(history.NewestDistance(), -1);
  EXPECT_FALSE(history.CanUndo());
  EXPECT_FALSE(history.CanRedo());
  for (int d = 0; d < kUndoSlots; ++d) EXPECT_EQ(history.RecordAt(d), nullptr) << d;
  ASSERT_TRUE(history.Record(UndoRecord::PageRotated180()));
  EXPECT_EQ(history.CurrentDistance(), 0);
  EXPECT_EQ(history.NewestDistance(), 0);
  EXPECT_EQ(history.RecordAt(1), nullptr);
}

TEST_F(DocumentTest, ClearingGivesBackWhatTheRecordsHeld) {
  MakeDocument(0, 1632, 2448, 0.1);
  LayerEntry* entry = doc().PlacePicture(
      PictureLayerOf("Template", 1100, 1000, Parts::kPictureOnly), Placement::kCoverPage, nullptr);
  ASSERT_NE(entry, nullptr);
  const uint32_t handle = entry->picture()->images().managed_picture();
  ASSERT_NE(handle, 0u);
  // Taken out by Undo: only the record keeps the entry and its block.
  ASSERT_TRUE(doc().UndoStep().replayed);
  // The parked layer and the record hold one reference each, and Clear must give back both.
  ASSERT_EQ(qkmem::References(memory().instance(), handle), 2);
  history().Clear();
  EXPECT_FALSE(history().CanRedo());
  EXPECT_EQ(qkmem::LiveBlocks(memory().instance()), 1) << "only the page block";
  EXPECT_FALSE(doc().RedoStep().replayed);
  ExpectConsistent();
}

// Frames and layers turn differently: a frame gets a new page rectangle, while a picture layer
// keeps its rectangle and has its rotation changed by two quarter turns.
TEST_F(DocumentTest, RotatePage180TurnsFramesAndLayers) {
  MakeDocument(0, 2324, 1632, 0.25);
  // An empty page must also leave no record behind, or Undo would offer a step with no effect.
  EXPECT_FALSE(doc().RotatePage180()) << "nothing to turn";
  EXPECT_FALSE(history().CanUndo());
  LayerEntry* frame = AddFrame(1, {1796, 65, 2320, 423});
  LayerEntry* layer = AddNamedLayer("Template", {0, 0, 100, 50});
  layer->layer()->SetRotation(1);
  const Rect turned_layer = layer->layer()->page_rect();
  ASSERT_TRUE(doc().RotatePage180());
  // Each edge is mirrored in the 2324 x 1632 page: left is 2324 - 2320 = 4, top 1632 - 423 = 1209,
  // right 2324 - 1796 = 528 and bottom 1632 - 65 = 1567.
  EXPECT_EQ(frame->layer()->page_rect(), (Rect{4, 1209, 528, 1567}));
  // Two steps on from 1; undo must return to 1, not to the unrotated 0.
  EXPECT_EQ(layer->layer()->rotation(), 3);
  EXPECT_EQ(layer->layer()->page_rect(), turned_layer);
  EXPECT_EQ(history().RecordAt(history().CurrentDistance())->layer_kind, kWholeDocument);
  UndoReplay undo = doc().UndoStep();
  EXPECT_TRUE(undo.replayed);
  // The record covers the whole page, so the replay has no single entry to report.
  EXPECT_EQ(undo.entry, nullptr);
  EXPECT_EQ(frame->layer()->page_rect(), (Rect{1796, 65, 2320, 423}));
  EXPECT_EQ(layer->layer()->rotation(), 1);
}

}  // namespace
}  // namespace lumo
