/*
 * Composes the page for saving in two phases: every picture layer's output cache is built first,
 * then the layers are laid on a clean working page under the memory lock. ComposeSavePage runs
 * both and juggles the caller's lock between them. ComposeCachedSavePage is the second phase
 * alone, for a caller that holds the lock and has called BuildOutputCaches.
 */
#include "fileformat/compose_save_page.h"

namespace lumo {

Status BuildOutputCaches(TemplateDocument& document) {
  for (LayerEntry* e = document.first(); e != nullptr; e = e->next()) {
    PictureLayer* layer = e->picture();
    if (layer == nullptr) continue;
    if (Status built = layer->images().BuildOutputCache(); !built)
      return Status::Fail("the " + layer->name() +
                          " layer's output picture cannot be made: " + built.message());
  }
  return Status::Ok();
}

Status ComposeSavePage(TemplateDocument& document, std::optional<MemoryLock>& lock,
                       RasterImage* page) {
  MemoryManager* memory = document.memory();
  if (memory == nullptr) return Status::Fail("no memory manager");
  if (document.page_picture() == 0) return Status::Fail("the document has no page picture");
  if (page == nullptr) return Status::Fail("no page to compose into");
  // Read before the reset, which lets the caller's lock go while the caches are built.
  const bool held = lock.has_value() && lock->locked();
  lock.reset();
  // Every exit below goes through here, so success or failure, a caller that came with the lock
  // gets one back and one without is left without.
  auto finish = [&](Status status) {
    if (held && !lock) lock.emplace(*memory);
    if (!held) lock.reset();
    return status;
  };

  if (Status built = BuildOutputCaches(document); !built) return finish(built);
  lock.emplace(*memory);
  if (!lock->locked()) return finish(Status::Fail("cannot lock the memory manager"));
  return finish(ComposeCachedSavePage(document, *lock, page));
}

// Writes `page` only after the last layer is laid, so a failure leaves it as it was.
Status ComposeCachedSavePage(TemplateDocument& document, MemoryLock& lock, RasterImage* page) {
  if (document.memory() == nullptr) return Status::Fail("no memory manager");
  if (page == nullptr) return Status::Fail("no page to compose into");
  if (!lock.locked()) return Status::Fail("the memory manager is not locked");
  std::optional<RasterImage> working =
      document.WorkingPage(lock, TemplateDocument::PageContent::kClean);
  if (!working) return Status::Fail("the working page cannot be made");
  for (LayerEntry* e = document.first(); e != nullptr; e = e->next()) {
    PictureLayer* layer = e->picture();
    // Layers with another name are passed over here, though their caches were built too.
    if (layer == nullptr || layer->name() != kTemplateName) continue;
    if (Status laid = layer->images().ComposeLayerOnPage(*working, &lock); !laid)
      return Failure(
          "the " + layer->name() + " layer cannot be laid on the page: " + laid.message(),
          laid.code());
  }
  *page = *working;
  return Status::Ok();
}

}  // namespace lumo
