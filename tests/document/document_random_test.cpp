// The backbone: thousands of random edits, undos and redos on one document, with the structural
// invariants checked after every step and undo-then-redo round trips along the way.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/document/document_fixture.h"

namespace lumo {
namespace {

using test::DocumentTest;
using test::Parts;

// The generator is a member with a fixed seed, so a failing run can be repeated. The helpers draw
// from it in call order, and adding or removing one draw shifts the edits for the rest of the run.
class RandomEditTest : public DocumentTest {
 protected:
  // The result lies in 0 to bound - 1. A bound of 0 would divide by zero, which is why RandomEntry
  // and ResizeGroup test for emptiness first.
  uint32_t Next(uint32_t bound) { return uint32_t(rng_() % bound); }
  // Both ends are included: Between(-9, 9) asks Next for one of 19 values, 0 to 18, and adds low.
  // It needs low <= high.
  int32_t Between(int32_t low, int32_t high) {
    return low + int32_t(Next(uint32_t(high - low + 1)));
  }

  Rect RandomRect() {
    const int32_t left = Between(-60, 220), top = Between(-60, 320);
    // Now and then an empty or inside-out rectangle, which drawing must survive.
    if (Next(40) == 0) return Rect{left, top, left - Between(0, 5), top + Between(-5, 5)};
    return Rect{left, top, left + Between(1, 120), top + Between(1, 160)};
  }

  LayerEntry* RandomEntry() {
    if (doc().size() == 0) return nullptr;
    uint32_t index = Next(uint32_t(doc().size()));
    LayerEntry* e = doc().first();
    while (index-- > 0) e = e->next();
    return e;
  }

  std::vector<LayerEntry*> Frames(uint32_t group) {
    std::vector<LayerEntry*> frames;
    for (LayerEntry* e = doc().first(); e != nullptr; e = e->next())
      if (e->frame() != nullptr && e->frame()->group() == group) frames.push_back(e);
    return frames;
  }

  void AddPicture() {
    static const char* const kNames[] = {"Template", "WaterMark", "Gold", "Other"};
    const std::string name = kNames[Next(4)];
    const int width = Between(2, 24), height = Between(2, 24);
    const Parts parts = Next(2) == 0 ? Parts::kPictureAndMask : Parts::kPictureOnly;
    // This helper keeps Template, WaterMark and Gold to one layer: if one exists, its pictures are
    // replaced under an undo record. "Other" skips the search and so adds a new layer each time.
    if (LayerEntry* existing = name == "Other" ? nullptr : doc().FindLayer(name)) {
      PictureLayer* layer = existing->picture();
      if (layer == nullptr) return;
      PictureLayerState before = layer->TakeState();
      PlainPicture picture = test::MakePicture(
          width, height, 24, [](int x, int y, int c) { return uint8_t(x ^ y ^ c); });
      (void)layer->images().SetLayerPictures(picture.get(), nullptr);
      (void)history().Record(
          UndoRecord::PicturesReplaced(*existing, std::move(before), layer->TakeState()));
      return;
    }
    auto layer = PictureLayerOf(name, width, height, parts);
    // PlacePicture returns null for a layer without pictures, so that case adds a picture layer by
    // rectangle instead.
    if (layer->LoadedState() != 0) {
      const bool placed = Next(4) != 0;
      const Placement placement = Next(4) == 0 ? Placement::kFillPage : Placement::kCoverPage;
      LayerEntry* entry = placed ? doc().PlacePicture(std::move(layer), placement, nullptr)
                                 : doc().PlacePicture(std::move(layer), nullptr);
      ASSERT_NE(entry, nullptr);
    } else {
      AddNamedLayer(name, RandomRect(), Next(3) == 0 ? RandomEntry() : nullptr);
    }
  }

  void ChangeView(LayerEntry* e) {
    const Rect old = e->layer()->view_rect();
    const int32_t dx = Between(-9, 9), dy = Between(-9, 9);
    const Rect rect = Next(2) == 0
                          ? Rect{old.left + dx, old.top + dy, old.right + dx, old.bottom + dy}
                          : Rect{old.left, old.top, old.right + dx, old.bottom + dy};
    ASSERT_TRUE(history().Record(UndoRecord::ViewRectChanged(*e, old, rect)));
    e->layer()->SetViewRect(rect);
  }

  void ResizeGroup() {
    const std::vector<LayerEntry*> frames = Frames(Between(1, 4));
    if (frames.empty()) return;
    // One growth applies to the whole group while left and top stay put: with grow 8 a frame (10,
    // 10, 30, 20) becomes (10, 10, 38, 28). The list goes into a single record.
    const int32_t grow = Between(-4, 8);
    GroupResizeList list;
    for (LayerEntry* e : frames) {
      const Rect r = e->layer()->view_rect();
      list.push_back({e, r, {r.left, r.top, r.right + grow, r.bottom + grow}, false, {}, {}});
    }
    ASSERT_TRUE(history().Record(UndoRecord::GroupResize(*frames.front(), list)));
    for (const GroupResizeItem& item : list) item.entry->layer()->SetViewRect(item.after);
  }

  // Entries are compared by address, so a round trip must bring back the same objects and not
  // equal copies.
  struct Shape {
    const LayerEntry* entry;
    int rotation;
    bool operator==(const Shape&) const = default;
  };
  std::vector<Shape> Shapes() {
    std::vector<Shape> shapes;
    for (const LayerEntry* e = doc().first(); e != nullptr; e = e->next())
      shapes.push_back({e, e->layer()->rotation()});
    return shapes;
  }

  // Undoing some steps and redoing them gives the same stack, entry for entry.
  void RoundTrip() {
    const std::vector<Shape> before = Shapes();
    // CurrentDistance is -1 with nothing recorded and 1 after two records. Adding 2 gives bounds
    // of 1 and 3, so the step count runs from 0 up to the number of records that can be undone.
    const int steps = int(Next(uint32_t(history().CurrentDistance() + 2)));
    for (int i = 0; i < steps; ++i) {
      ASSERT_TRUE(doc().UndoStep().replayed);
      ExpectConsistent();
    }
    for (int i = 0; i < steps; ++i) {
      ASSERT_TRUE(doc().RedoStep().replayed);
      ExpectConsistent();
    }
    ASSERT_EQ(Shapes(), before) << "after " << steps << " undo and redo steps";
  }

  void Step() {
    // The thresholds below are running totals in percent: op < 10 is 10 percent, op < 24 another
    // 14, op < 34 another 10. Undo gets 15 percent and redo 10.
    const uint32_t op = Next(100);
    LayerEntry* e = RandomEntry();
    if (op < 10) {
      AddPicture();
    } else if (op < 24) {
      if (doc().size() < 40)
        AddFrame(Between(1, 4), RandomRect(),
                 Next(5) == 0 ? LayerLock::kLocked : LayerLock::kUnlocked);
    } else if (op < 34) {
      if (e != nullptr) {
        ASSERT_TRUE(doc().DeleteLayer(e));
      }
    } else if (op < 44) {
      if (e != nullptr) ChangeView(e);
    } else if (op < 49) {
      if (e != nullptr) {
        const Rect rect = RandomRect();
        ASSERT_TRUE(
            history().Record(UndoRecord::PageRectChanged(*e, e->layer()->page_rect(), rect)));
        e->layer()->SetPageRect(rect);
      }
    } else if (op < 55) {
      if (e != nullptr && e->picture() != nullptr) {
        const uint8_t old = e->layer()->rotation();
        // Adding 1 turns a quarter forward and adding 3 a quarter back: from 0 that gives 1 or 3,
        // from 3 it gives 0 or 2.
        const uint8_t code = uint8_t((old + (Next(2) == 0 ? 1 : 3)) % 4);
        ASSERT_TRUE(history().Record(UndoRecord::RotationChanged(*e, old, code)));
        e->layer()->SetRotation(code);
      }
    } else if (op < 59) {
      ResizeGroup();
    } else if (op < 61) {
      doc().RotatePage180();
    } else if (op < 76) {
      doc().UndoStep();
    } else if (op < 86) {
      doc().RedoStep();
    } else if (op < 90) {
      // Parked entries are not selectable.
      const int parked = history().ParkedCount();
      LayerEntry* target =
          parked > 0 && Next(2) == 0
              ? (*std::ranges::next(history().parked().begin(), Next(uint32_t(parked)))).get()
              : e;
      // Null counts as accepted, since it clears the selection, while a parked target has to be
      // refused.
      EXPECT_EQ(doc().SelectEntry(target), target == nullptr || doc().IsInList(target));
    } else if (op < 92) {
      if (e != nullptr) e->layer()->SetVisibility(uint8_t(Next(4)));
    } else if (op < 93) {
      if (e != nullptr) {
        ASSERT_TRUE(doc().RemoveEntry(e));
      }
    } else if (op < 97) {
      doc().RenderView();
    } else {
      RoundTrip();
    }
  }

  std::mt19937 rng_{20261218u};
};

TEST_F(RandomEditTest, InvariantsHoldThroughThousandsOfEdits) {
  for (PrinterModel printer : {kPrinterKxR900, kPrinter720M}) {
    SCOPED_TRACE(::testing::Message() << "printer " << Index(printer));
    // The generator is not reseeded here, so the second printer continues the sequence and gets
    // other edits than the first.
    MakeDocument(Index(printer), 200, 300, 0.5);
    for (int step = 0; step < 3000; ++step) {
      SCOPED_TRACE(step);
      ASSERT_NO_FATAL_FAILURE(Step());
      ASSERT_NO_FATAL_FAILURE(ExpectConsistent());
      // ASSERT_NO_FATAL_FAILURE reacts to fatal failures only. This check also stops the run at
      // the first failed EXPECT, whose step number is in the trace.
      if (HasFailure()) return;
    }
    ASSERT_NO_FATAL_FAILURE(RoundTrip());
  }
}

}  // namespace
}  // namespace lumo
