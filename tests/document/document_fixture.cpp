/*
 * Builds documents with an undo history on the test's memory manager, fills them with frames and
 * picture layers, and checks that document and history agree. A test calls MakeDocument before it
 * adds or lists layers, since SetUp creates a history but no document. Layers are handed the
 * current history as they are made, and the document takes them over in AddLayer. TearDown
 * releases document and history and then expects the memory manager to hold no blocks.
 */
#include "tests/document/document_fixture.h"

#include "platform/qk_memory.h"

namespace lumo::test {

void DocumentTest::SetUp() {
  MemoryTest::SetUp();
  history_ = std::make_unique<UndoHistory>(&memory());
}

void DocumentTest::TearDown() {
  // The block count needs the manager's instance, so it is taken after document and history are
  // gone but before the base class cleans up.
  if (memory_ != nullptr) {
    document_.reset();
    history_.reset();
    EXPECT_EQ(qkmem::LiveBlocks(memory().instance()), 0) << "memory-manager blocks left behind";
  }
  MemoryTest::TearDown();
}

// Replaces the history as well, so a layer from PictureLayerOf that was made earlier still refers
// to the old one. The old document is released first because it points at that history. The new
// history is attached last, after scale and page size are set.
TemplateDocument& DocumentTest::MakeDocument(int32_t printer, uint32_t width, uint32_t height,
                                             double zoom) {
  document_.reset();
  history_ = std::make_unique<UndoHistory>(&memory());
  document_ = std::make_unique<TemplateDocument>(&memory(), PrinterModel(printer));
  document_->SetDisplayScale(zoom);
  EXPECT_TRUE(document_->SetPageSize(width, height));
  document_->SetUndoHistory(history_.get());
  return *document_;
}

LayerEntry* DocumentTest::AddFrame(uint32_t group, const Rect& rect, LayerLock lock) {
  auto frame = std::make_unique<PhotoFrame>(group, history_.get());
  frame->SetLineWidth(6);
  frame->SetLocked(lock == LayerLock::kLocked);
  return document_->AddLayer(std::move(frame), LayerKind::kPhotoFrame, rect, nullptr);
}

LayerEntry* DocumentTest::AddNamedLayer(const std::string& name, const Rect& rect,
                                        LayerEntry* below) {
  auto layer = std::make_unique<PictureLayer>(&memory(), history_.get());
  layer->SetName(name);
  return document_->AddLayer(std::move(layer), LayerKind::kPicture, rect, below);
}

// The caller owns the layer, which is not yet in a document. Picture bytes wrap at 256: x = 40, y
// = 0, c = 0 gives 280, stored as 24.
std::unique_ptr<PictureLayer> DocumentTest::PictureLayerOf(const std::string& name, int width,
                                                           int height, Parts parts) {
  auto layer = std::make_unique<PictureLayer>(&memory(), history_.get());
  layer->SetName(name);
  PlainPicture picture = MakePicture(
      width, height, 24, [](int x, int y, int c) { return uint8_t(x * 7 + y * 3 + c); });
  PlainPicture mask = MakePicture(width, height, 8, [](int x, int, int) { return uint8_t(x * 9); });
  (void)layer->images().SetLayerPictures(picture.get(),
                                         parts == Parts::kPictureAndMask ? mask.get() : nullptr);
  return layer;
}

// Frames are named by group letter, so group 3 gives 'A' + 3 - 1 = 'C'; other layers go by their
// own name.
std::string Describe(const LayerEntry* entry) {
  if (const PhotoFrame* frame = entry->frame())
    return std::string(1, char('A' + int(frame->group()) - 1));
  return entry->layer()->name();
}

std::vector<std::string> DocumentTest::Stack() const {
  std::vector<std::string> names;
  for (const LayerEntry* e = document_->first(); e != nullptr; e = e->next())
    names.push_back(Describe(e));
  return names;
}

void DocumentTest::ExpectConsistent() const {
  const TemplateDocument& d = *document_;
  std::vector<const LayerEntry*> forward;
  const LayerEntry* previous = nullptr;
  // The size bound ends the walk if the links form a loop: with 3 owned entries it stops after
  // collecting 4, and the count check below then fails.
  for (const LayerEntry* e = d.first(); e != nullptr && forward.size() <= d.size(); e = e->next()) {
    ASSERT_EQ(e->previous(), previous) << "previous link of " << Describe(e);
    ASSERT_TRUE(d.IsInList(e));
    ASSERT_NE(e->layer(), nullptr);
    ASSERT_EQ(int(e->kind()), int(e->layer()->kind()));
    forward.push_back(e);
    previous = e;
  }
  ASSERT_EQ(forward.size(), d.size()) << "walk does not cover the owned entries";
  ASSERT_EQ(d.last(), previous);
  std::size_t back = forward.size();
  // Walking back must meet the same entries in reverse and use up the whole count; the check on
  // back also ends a loop.
  for (const LayerEntry* e = d.last(); e != nullptr; e = e->previous()) {
    ASSERT_GT(back, 0u);
    ASSERT_EQ(forward[--back], e);
  }
  ASSERT_EQ(back, 0u);
  if (d.selected() != nullptr) {
    ASSERT_TRUE(d.IsInList(d.selected()));
  }

  const UndoHistory& h = *history_;
  for (const auto& parked : h.parked()) {
    ASSERT_FALSE(d.IsInList(parked.get())) << "parked entry still in the list";
    ASSERT_TRUE(h.Refers(parked.get())) << "parked entry that no record refers to";
  }
  ASSERT_LE(h.CurrentDistance(), h.NewestDistance());
  for (int i = 0; i < kUndoSlots; ++i) {
    const UndoRecord* record = h.RecordAt(i);
    if (record == nullptr || record->entry == nullptr) continue;
    // Comes before the layer comparison, which follows the entry pointer: the entry must still be
    // held by the document or parked in the history.
    ASSERT_TRUE(d.IsInList(record->entry) || h.IsParked(record->entry))
        << "record " << i << " refers to an entry that is gone";
    ASSERT_EQ(record->layer, record->entry->layer());
    if (const auto* frames = std::get_if<GroupResizeList>(&record->payload)) {
      for (const GroupResizeItem& item : *frames) {
        ASSERT_TRUE(d.IsInList(item.entry) || h.IsParked(item.entry));
      }
    }
  }
}

}  // namespace lumo::test
