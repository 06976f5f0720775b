/*
 * Supplies the fixed list of file types offered when a template or page layout is opened.
 */
#include "dialogs/file_filters.h"

namespace lumo {

std::vector<FileFilter> OpenTemplateFilters() {
  // The first entry joins the patterns of the others with semicolons. A new type needs its own
  // entry and a place in that list, or the combined filter will hide its files.
  return {
      {"All Lumo Files", "*.w4a;*.w4b;*.w4c;*.w4d;*.v5a;*.v5f;*.v5j;*.v5d;*.v4a;*.v1a;*.vpg"},
      {"Vexa 4x6 Photo Paper File(*.w4a)", "*.w4a"},
      {"Vexa 4x6 Sticker 1X1 File(*.w4b)", "*.w4b"},
      {"Vexa 4x6 Sticker 4/2/4 File(*.w4c)", "*.w4c"},
      {"Vexa 4x6 Sticker 4X4 File(*.w4d)", "*.w4d"},
      {"Vexa 6x4 Photo Paper File(*.v5a)", "*.v5a"},
      {"Vexa 5x7 Photo Paper File(*.v5f)", "*.v5f"},
      {"Vexa 6x8 Photo Paper File(*.v5j)", "*.v5j"},
      {"Vexa 6x9 Photo Paper File(*.v5d)", "*.v5d"},
      {"Vexa 4x6 Photo Paper File(*.v1a)", "*.v1a"},
      {" 960Nalo Photo(*.v4a)", "*.v4a"},
      {"Vexa P720M photo Paper File(*.vpg)", "*.vpg"},
  };
}

}  // namespace lumo
