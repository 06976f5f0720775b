#pragma once
// An editor window on a recording host, with helpers that put frames and picture layers straight
// into its document and drive the mouse in view coordinates.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "editor/editor_window.h"
#include "editor/layer_window_model.h"
#include "platform/qk_memory.h"
#include "tests/document/document_fixture.h"
#include "tests/support/fake_editor_host.h"
#include "tests/support/test_support.h"

namespace lumo::test {

// The state of the left button and of Shift in a test's mouse event.
enum class LeftButton { kHeld, kUp };
enum class ShiftKey { kUp, kDown };

class EditingTest : public MemoryTest {
 protected:
  void TearDown() override {
    editor_.reset();
    if (memory_ != nullptr) {
      EXPECT_EQ(qkmem::LiveBlocks(memory().instance()), 0) << "memory-manager blocks left behind";
    }
    MemoryTest::TearDown();
  }

  // The portrait photo page at zoom 1 (view = page), placed at kOriginX, kOriginY in a larger
  // window.
  EditorWindow& OpenAtZoomOne(int32_t printer = 0) {
    const PageSize page =
        PageSizeTable::Lookup(PrinterModel(printer), PaperKind::kPhoto, kPortrait);
    const int32_t w = int32_t(page.width), h = int32_t(page.height);
    host_.area = {w + 20, h + 60};
    EditorWindow& e = Open(printer, 0, 1);
    EXPECT_EQ(doc().zoom(), 1.0);
    e.Resize(w + 2 * kOriginX, h + 2 * kOriginY);
    EXPECT_EQ(e.view_origin(), (Rect{kOriginX, kOriginY, kOriginX + w, kOriginY + h}));
    return e;
  }

  // Printer, paper and orientation by their indices.
  EditorWindow& Open(int32_t printer, int32_t paper, int32_t orientation) {
    editor_ = std::make_unique<EditorWindow>(host_, &memory());
    EXPECT_TRUE(editor_->Open(PrinterModel(printer), PaperKind(paper), Orientation(orientation),
                              "Unknown 1"));
    return *editor_;
  }

  EditorWindow& editor() { return *editor_; }
  TemplateDocument& doc() { return *editor_->document(); }
  UndoHistory& history() { return *editor_->undo_history(); }

  LayerEntry* AddFrame(uint32_t group, const Rect& page_rect,
                       LayerLock lock = LayerLock::kUnlocked) {
    auto frame = std::make_unique<PhotoFrame>(group, editor_->undo_history());
    frame->SetLineWidth(6);
    frame->SetLocked(lock == LayerLock::kLocked);
    return doc().AddLayer(std::move(frame), LayerKind::kPhotoFrame, page_rect, nullptr);
  }

  // A picture layer holding a `width` x `height` picture, at `page_rect`.
  LayerEntry* AddPicture(const std::string& name, int width, int height, const Rect& page_rect) {
    auto layer = std::make_unique<PictureLayer>(&memory(), editor_->undo_history());
    layer->SetName(name);
    PlainPicture picture =
        MakePicture(width, height, 24, [](int x, int y, int c) { return uint8_t(x + y + c); });
    EXPECT_TRUE(layer->images().SetLayerPictures(picture.get(), nullptr));
    return doc().AddLayer(std::move(layer), LayerKind::kPicture, page_rect, nullptr);
  }

  // Mouse events at view coordinates.
  MouseEvent At(int32_t x, int32_t y, LeftButton left = LeftButton::kHeld,
                ShiftKey shift = ShiftKey::kUp) const {
    return MouseEvent{x + editor_->view_origin().left, y + editor_->view_origin().top,
                      left == LeftButton::kHeld, shift == ShiftKey::kDown};
  }
  // Button down at the first point, moves through the others, button up at the last.
  void Drag(const std::vector<std::pair<int32_t, int32_t>>& path, ShiftKey shift = ShiftKey::kUp) {
    ASSERT_FALSE(path.empty());
    editor().LeftButtonDown(At(path[0].first, path[0].second, LeftButton::kHeld, shift));
    for (std::size_t i = 1; i < path.size(); ++i)
      editor().MouseMove(At(path[i].first, path[i].second, LeftButton::kHeld, shift));
    editor().LeftButtonUp(At(path.back().first, path.back().second, LeftButton::kUp, shift));
  }

  // Window rectangles still on screen after the recorded exclusive-or drawing, given what was
  // shown before it.
  std::vector<Rect> OutlinesOnScreen(std::vector<Rect> shown) const {
    for (const Rect& r : host_.outlines) {
      auto it = std::find(shown.begin(), shown.end(), r);
      if (it != shown.end())
        shown.erase(it);
      else
        shown.push_back(r);
    }
    return shown;
  }
  Rect InWindow(const Rect& view) const {
    const Rect& o = editor_->view_origin();
    return Rect{view.left + o.left, view.top + o.top, view.right + o.left, view.bottom + o.top};
  }

  static constexpr int32_t kOriginX = 184;
  static constexpr int32_t kOriginY = 76;

  // Outlives the editor, which clears it when it closes.
  LayerWindowModel layer_rows_;
  FakeEditorHost host_;
  std::unique_ptr<EditorWindow> editor_;
};

}  // namespace lumo::test
