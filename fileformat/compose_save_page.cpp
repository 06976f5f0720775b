#include "fileformat/compose_save_page.h"

namespace lumo {

bool ComposeSavePage(TemplateDocument& document, std::optional<MemoryLock>& lock,
                     RasterImage* page) {
  MemoryManager* memory = document.memory();
  if (memory == nullptr || document.page_picture() == 0 || page == nullptr) return false;
  const bool held = lock.has_value() && lock->locked();
  lock.reset();
  auto finish = [&](bool ok) {
    if (held && !lock) lock.emplace(*memory);
    if (!held) lock.reset();
    return ok;
  };

  for (LayerEntry* e = document.first(); e != nullptr; e = e->next()) {
    if (PictureLayer* layer = e->picture(); layer != nullptr && !layer->images().BuildOutputCache())
      return finish(false);
  }

  lock.emplace(*memory);
  if (!lock->locked()) return finish(false);
  if (!ComposeCachedSavePage(document, *lock, page)) return finish(false);
  return finish(true);
}

bool ComposeCachedSavePage(TemplateDocument& document, MemoryLock& lock, RasterImage* page) {
  if (document.memory() == nullptr || page == nullptr || !lock.locked()) return false;
  std::optional<RasterImage> working =
      document.WorkingPage(lock, TemplateDocument::PageContent::kClean);
  if (!working) return false;
  for (LayerEntry* e = document.first(); e != nullptr; e = e->next()) {
    PictureLayer* layer = e->picture();
    if (layer == nullptr || layer->name() != kTemplateName) continue;
    if (!layer->images().ComposeLayerOnPage(*working, &lock)) return false;
  }
  *page = *working;
  return true;
}

}  // namespace lumo
