#pragma once
// Template documents built the way the editor builds them (page from the size table, layers
// through the document's public operations), for the writer's tests and the save benchmark.
// Header-only and free of the test framework on purpose.

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "document/page_size_table.h"
#include "document/template_document.h"
#include "document/undo_history.h"
#include "imaging/raster_image.h"

namespace lumo::test {

struct BuiltDocument {
  int32_t printer = 0;
  int32_t paper = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::unique_ptr<UndoHistory> history;
  std::unique_ptr<TemplateDocument> document;

  Rect Page() const { return {0, 0, width, height}; }
  TemplateDocument& doc() { return *document; }

  // The Template layer with the given pictures (either may be null), over `rect` or the page.
  LayerEntry* AddTemplate(const RasterImage* picture, const RasterImage* mask,
                          std::optional<Rect> rect = std::nullopt) {
    auto layer = std::make_unique<PictureLayer>(document->memory(), history.get());
    layer->SetName(kTemplateName);
    if (!layer->images().SetLayerPictures(picture, mask)) return nullptr;
    return document->AddLayer(std::move(layer), LayerKind::kPicture, rect.value_or(Page()),
                              nullptr);
  }
  // A picture layer of any name holding `picture` as its main picture.
  LayerEntry* AddPictureLayer(const char* name, const RasterImage& picture,
                              std::optional<Rect> rect = std::nullopt) {
    auto layer = std::make_unique<PictureLayer>(document->memory(), history.get());
    layer->SetName(name);
    if (!layer->images().SetLayerPictures(&picture, nullptr)) return nullptr;
    return document->AddLayer(std::move(layer), LayerKind::kPicture, rect.value_or(Page()),
                              nullptr);
  }
  // The watermark or gold pair made from `source` (levels of any depth), over the page.
  LayerEntry* AddLevelLayer(bool gold, const RasterImage& source) {
    auto layer = std::make_unique<PictureLayer>(document->memory(), history.get());
    layer->SetName(gold ? kGoldName : kWaterMarkName);
    const Status ok = gold ? layer->images().SetGold(source) : layer->images().SetWatermark(source);
    if (!ok) return nullptr;
    return document->AddLayer(std::move(layer), LayerKind::kPicture, Page(), nullptr);
  }
  LayerEntry* AddFrame(uint32_t group, const Rect& rect) {
    auto frame = std::make_unique<PhotoFrame>(group, history.get());
    frame->SetLineWidth(6);
    return document->AddLayer(std::move(frame), LayerKind::kPhotoFrame, rect, nullptr);
  }
};

// A document of `width` x `height` (any size; 0 takes the size table's page).
inline BuiltDocument MakeDocument(MemoryManager& memory, int32_t printer, int32_t paper,
                                  int32_t orientation, int32_t width = 0, int32_t height = 0) {
  BuiltDocument built;
  built.printer = printer;
  built.paper = paper;
  const PageSize page = PageSizeTable::Lookup(printer, paper, orientation);
  built.width = width > 0 ? width : int32_t(page.width);
  built.height = height > 0 ? height : int32_t(page.height);
  built.history = std::make_unique<UndoHistory>(&memory);
  built.document = std::make_unique<TemplateDocument>(&memory, printer);
  // A small zoom keeps the display copies cheap.
  built.document->SetDisplayScale(0.05);
  if (!built.document->SetPageSize(uint32_t(built.width), uint32_t(built.height)))
    built.document.reset();
  else
    built.document->SetUndoHistory(built.history.get());
  return built;
}

// A picture whose every byte is `level`.
inline PlainPicture Flat(int32_t width, int32_t height, int bits, uint8_t level) {
  PlainPicture p = PlainPicture::Create(width, height, bits);
  if (p) std::memset(p.image().pixels, level, p.image().ByteSize());
  return p;
}

// Sets an 8-bit picture to 0 inside `hole` (clipped).
inline void Cut(const PlainPicture& p, const Rect& hole) {
  const RasterImage& m = p.image();
  const int32_t x0 = std::clamp(hole.left, 0, m.width), x1 = std::clamp(hole.right, x0, m.width);
  for (int32_t y = std::max(0, hole.top); y < std::min(m.height, hole.bottom); ++y)
    std::memset(m.Row(y) + x0, 0, size_t(x1 - x0));
}

// A mask of `width` x `height`: 255 (template shows) except 0 inside `hole`.
inline PlainPicture MaskWithHole(int32_t width, int32_t height, const Rect& hole) {
  PlainPicture p = Flat(width, height, 8, 255);
  if (!p) return p;
  Cut(p, hole);
  return p;
}

}  // namespace lumo::test
