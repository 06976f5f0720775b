#pragma once
// A document with its undo history on a checked memory manager, helpers that add layers, and the
// structural checks every document test can run.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "document/template_document.h"
#include "document/undo_history.h"
#include "tests/support/test_support.h"

namespace lumo {

inline std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

}  // namespace lumo

namespace lumo::test {

// Which pictures PictureLayerOf gives a layer.
enum class Parts { kPictureOnly, kPictureAndMask };

class DocumentTest : public MemoryTest {
 public:
  void SetUp() override;
  void TearDown() override;

  // A fresh document (replacing any earlier one) with its page and view at `zoom`.
  TemplateDocument& MakeDocument(int32_t printer = 0, uint32_t width = 160, uint32_t height = 240,
                                 double zoom = 0.5);
  TemplateDocument& doc() { return *document_; }
  UndoHistory& history() { return *history_; }

  LayerEntry* AddFrame(uint32_t group, const Rect& rect, LayerLock lock = LayerLock::kUnlocked);
  // A picture layer without pictures, added at `rect`.
  LayerEntry* AddNamedLayer(const std::string& name, const Rect& rect, LayerEntry* below = nullptr);
  // A picture layer whose pictures are made from a small in-memory picture.
  std::unique_ptr<PictureLayer> PictureLayerOf(const std::string& name, int width, int height,
                                               Parts parts);

  // Names of the list from the bottom up; frames as "A".."D".
  std::vector<std::string> Stack() const;
  // Links both ways, first/last/selection, parking and record targets.
  void ExpectConsistent() const;

  std::unique_ptr<UndoHistory> history_;
  std::unique_ptr<TemplateDocument> document_;
};

std::string Describe(const LayerEntry* entry);

}  // namespace lumo::test
