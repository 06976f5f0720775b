#pragma once
// The page the template file writers start from: the document's working page, cleaned, with
// every "Template" picture layer laid over it at output size. It feeds the thumbnail.

#include <optional>

#include "document/template_document.h"
#include "platform/memory_manager.h"
#include "platform/raster_record.h"
#include "platform/result.h"

namespace lumo {

// Builds the output cache of every picture layer (with `lock` released, as that takes its own
// locks), then locks again and composes into the working page. A caller that came with the lock
// held gets it back held, on failure too when it can be taken; `page` then points into the locked
// page block. A caller without the lock finds it released, and the page is only a header.
Status ComposeSavePage(TemplateDocument& document, std::optional<MemoryLock>& lock,
                       RasterImage* page);

// The same composition under the caller's held lock, for a caller that has just built every
// picture layer's output cache; the lock stays held.
Status ComposeCachedSavePage(TemplateDocument& document, MemoryLock& lock, RasterImage* page);

// Every picture layer's output cache, or the first layer whose cache cannot be made.
Status BuildOutputCaches(TemplateDocument& document);

}  // namespace lumo
