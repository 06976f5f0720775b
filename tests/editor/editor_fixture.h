#pragma once
// The editing fixture with a Layer window wired the way the frame wires it (its messages go to
// the editor), picture files in a scratch folder for the add commands, and row and stack
// descriptions for the checks.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/layer_window_model.h"
#include "platform/byte_order.h"
#include "platform/library.h"
#include "tests/editor/editing_fixture.h"

namespace lumo {

inline void PrintTo(const LayerRow& r, std::ostream* out) {
  *out << "{" << r.name << " entry " << static_cast<const void*>(r.entry) << " part " << int(r.part)
       << (r.checked ? " checked" : " unchecked") << " " << r.left << "," << r.top << "," << r.width
       << "," << r.height << "}";
}

}  // namespace lumo

namespace lumo::test {

// A 32-bit BMP (bottom-up, blue-green-red-alpha) whose alpha is alpha(x, y) and colour a ramp.
inline std::vector<uint8_t> Bmp32(int width, int height, uint8_t (*alpha)(int x, int y)) {
  const uint32_t row = uint32_t(width) * 4, pixels = row * uint32_t(height);
  std::vector<uint8_t> out(54 + pixels, 0);
  out[0] = 'B';
  out[1] = 'M';
  WriteLE32(out.data() + 2, uint32_t(out.size()));
  WriteLE32(out.data() + 10, 54);
  WriteLE32(out.data() + 14, 40);
  WriteLE32(out.data() + 18, uint32_t(width));
  WriteLE32(out.data() + 22, uint32_t(height));
  out[26] = 1;
  out[28] = 32;
  for (int y = 0; y < height; ++y) {
    uint8_t* p = out.data() + 54 + row * uint32_t(height - 1 - y);
    for (int x = 0; x < width; ++x, p += 4) {
      p[0] = uint8_t(x);
      p[1] = uint8_t(y);
      p[2] = 128;
      p[3] = alpha(x, y);
    }
  }
  return out;
}

class EditorTest : public EditingTest, public LayerWindowListener {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    host_.layer_window_model = &rows_;
    rows_.SetListener(this);
  }
  void TearDown() override {
    ResetComponentControls();
    EditingTest::TearDown();
  }

  // The frame forwards the Layer window's messages to the active editor.
  void LayerVisibilityChanged(LayerEntry* entry, bool checked) override {
    if (editor_) editor_->VisibilityChanged(entry, checked);
  }
  void LayerDeleteRequested(LayerEntry* entry) override {
    if (editor_) editor_->DeleteFromLayerWindow(entry);
  }

  // A picture file in the scratch folder (`name` may hold folders); its path.
  std::string PictureFile(const std::string& name, int width, int height, int bits = 24) {
    const std::string path = scratch_.File(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    PlainPicture picture = MakePhotoLike(width, height, bits);
    auto bytes = EncodePicture(PictureTypeFromName(name), picture.image(), 90);
    EXPECT_TRUE(bytes) << bytes.error();
    if (bytes) {
      EXPECT_TRUE(WriteFileBytes(path, *bytes));
    }
    return path;
  }
  std::string Bmp32File(const std::string& name, int width, int height) {
    const std::string path = scratch_.File(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    EXPECT_TRUE(WriteFileBytes(
        path, Bmp32(width, height, [](int x, int) { return uint8_t(x < 8 ? 0 : 255); })));
    return path;
  }
  // Runs an add command with the open dialog answering `path`.
  void Run(Status (EditorWindow::*command)(), const std::string& path) {
    host_.open_answers.push_back(path);
    (void)(editor().*command)();
  }

  // Names of the rows, top first.
  std::vector<std::string> RowNames() const {
    std::vector<std::string> names;
    for (const LayerRow& r : rows_.rows()) names.push_back(r.name);
    return names;
  }
  std::vector<bool> RowChecks() const {
    std::vector<bool> checks;
    for (const LayerRow& r : rows_.rows()) checks.push_back(r.checked);
    return checks;
  }
  // The document's list from the bottom up; frames as "A".."D".
  std::vector<std::string> Stack() const {
    std::vector<std::string> names;
    for (const LayerEntry* e = editor_->document()->first(); e != nullptr; e = e->next())
      names.push_back(Describe(e));
    return names;
  }
  std::vector<LayerEntry*> Frames() const {
    std::vector<LayerEntry*> frames;
    for (LayerEntry* e = editor_->document()->first(); e != nullptr; e = e->next())
      if (e->frame() != nullptr) frames.push_back(e);
    return frames;
  }
  // What the rows would be if the Layer window were built afresh.
  std::vector<LayerRow> RebuiltRows() const {
    LayerWindowModel fresh;
    fresh.SetPageSize(rows_.page_width(), rows_.page_height());
    fresh.SetPrinter(rows_.printer());
    fresh.LayerWindowRebuild(editor_->document()->first());
    return fresh.rows();
  }

  // The rows kept in step by the editor are the rows a fresh build gives, but for the "All" box,
  // which a build always leaves unchecked.
  void ExpectConsistentRows() const {
    std::vector<LayerRow> kept = rows_.rows();
    if (!kept.empty()) kept[0].checked = false;
    EXPECT_EQ(kept, RebuiltRows());
  }

  ScratchFolder scratch_;
  LayerWindowModel rows_;
};

}  // namespace lumo::test
