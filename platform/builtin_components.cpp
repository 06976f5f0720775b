/*
 * Looks a name up in a fixed table of component descriptors; the comparison is exact, so callers
 * pass lower case, and an unknown name gives null.
 */
#include "platform/builtin_components.h"

#include "platform/qk_image_filter.h"
#include "platform/qk_memory.h"
#include "platform/qk_picture_reader.h"
#include "platform/qk_scaler.h"

namespace lumo {

const BuiltinComponent* FindBuiltinComponent(std::string_view name) {
  static const BuiltinComponent* const kAll[] = {
      &qkmem::kComponent,
      &qkimgrw::kComponent,
      &qksip::kComponent,
      &qkscl::kComponent,
  };
  for (const BuiltinComponent* c : kAll) {
    if (name == c->file_name) return c;
  }
  return nullptr;
}

}  // namespace lumo
