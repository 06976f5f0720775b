#include "check/check_document.h"

#include <optional>

#include "check/template_check.h"
#include "fileformat/embedded_pictures.h"
#include "fileformat/stored_layout.h"

namespace lumo {
namespace {

const PictureLayer* TemplateLayer(const TemplateDocument& document) {
  const LayerEntry* entry = document.FindLayer(kTemplateName);
  return entry != nullptr ? entry->picture() : nullptr;
}

// The layer's mask at output size where the layer lies, on a white page.
PlainPicture ComposedMask(const TemplateDocument& document, const PictureLayer& layer) {
  MemoryManager* memory = document.memory();
  if (memory == nullptr || (layer.LoadedState() & 2) == 0) return {};
  PlainPicture output;
  {
    MemoryLock lock(*memory);
    if (!lock) return {};
    output = layer.images().OutputCopy(LayerPart::kMask, &lock);
  }
  if (!output) return {};
  const PageSize page = document.GetPageSize();
  Result<PlainPicture> placed = LayOnWhiteCanvas(output.image(), layer.page_rect(),
                                                 int32_t(page.width), int32_t(page.height));
  return placed ? std::move(*placed) : PlainPicture();
}

}  // namespace

Rect SavedFrameRect(const Rect& page_rect) {
  // Save makes the stored rectangle even after turning it and moving it below the sticker band.
  // Every page side and the band are even, so that is the same as making it even on the page.
  return EvenRect(page_rect);
}

std::vector<Finding> CheckDocument(const TemplateDocument& document) {
  const PageSize page = document.GetPageSize();
  CheckInput in;
  in.page_width = page.width;
  in.page_height = page.height;
  int index = 0;
  for (const LayerEntry* e = document.first(); e != nullptr; e = e->next()) {
    if (const PhotoFrame* frame = e->frame())
      in.frames.push_back({index++, frame->group(), SavedFrameRect(frame->page_rect())});
  }
  PlainPicture mask;
  if (const PictureLayer* layer = TemplateLayer(document)) mask = ComposedMask(document, *layer);
  in.mask = mask.get();
  return CheckTemplate(in);
}

LayerEntry* FrameEntry(TemplateDocument& document, int index) {
  int at = 0;
  for (LayerEntry* e = document.first(); e != nullptr; e = e->next()) {
    if (e->frame() == nullptr) continue;
    if (at++ == index) return e;
  }
  return nullptr;
}

}  // namespace lumo
