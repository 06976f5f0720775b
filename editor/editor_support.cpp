/*
 * Supplies the picture file filters and the photo group rules that the editor's commands share.
 * The group functions walk the document's layer list from first() through next() and consider only
 * entries that carry a photo frame. They keep no state, so a result holds only until the list
 * changes.
 */
#include "editor/editor_support.h"

namespace lumo {

std::vector<FileFilter> PictureFileFilters() {
  return {{"All Files", "*.jpg;*.jpeg;*.bmp;*.gif;*.tif"},
          {"Jpeg Files(*.jpg)", "*.jpg"},
          {"Jpeg Files(*.jpeg)", "*.jpeg"},
          {"BMP(*.BMP)", "*.BMP"},
          {"GIF (*.GIF)", "*.gif"},
          {"TIFF (*.TIF)", "*.tif"}};
}

std::string GroupName(uint32_t group) {
  return "Group " + GroupLetter(IsPhotoGroup(group) ? group : 1);
}

LayerEntry* FirstFrameOfGroup(const TemplateDocument& document, uint32_t group) {
  for (LayerEntry* e = document.first(); e != nullptr; e = e->next())
    if (const PhotoFrame* frame = e->frame(); frame != nullptr && frame->group() == group) return e;
  return nullptr;
}

int CountFramesOfGroup(const TemplateDocument& document, uint32_t group) {
  int count = 0;
  for (const LayerEntry* e = document.first(); e != nullptr; e = e->next())
    if (const PhotoFrame* frame = e->frame(); frame != nullptr && frame->group() == group) ++count;
  return count;
}

const char* GroupRemovalRefusal(const TemplateDocument& document, const LayerEntry& entry) {
  const PhotoFrame* frame = entry.frame();
  if (frame == nullptr || !document.IsInList(&entry)) return nullptr;
  const uint32_t group = frame->group();
  // Group 4 has no higher group to protect, and a second frame would keep the group occupied after
  // the removal. The range test also keeps group - 1 inside the three entries of kOrder.
  if (group < 1 || group > 3 || CountFramesOfGroup(document, group) != 1) return nullptr;
  for (const LayerEntry* e = document.first(); e != nullptr; e = e->next()) {
    if (const PhotoFrame* other = e->frame(); other != nullptr && other->group() > group) {
      static const char* const kOrder[] = {kDeleteGroupAFirst, kDeleteGroupBFirst,
                                           kDeleteGroupCFirst};
      return kOrder[group - 1];
    }
  }
  return nullptr;
}

}  // namespace lumo
