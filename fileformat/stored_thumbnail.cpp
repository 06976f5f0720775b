/*
 * Looks up the file's kind by its name, works out the page size that kind is stored at, and turns
 * the given thumbnail back to match.
 */
#include "fileformat/stored_thumbnail.h"

#include "fileformat/file_kind.h"
#include "fileformat/stored_layout.h"
#include "imaging/rotation.h"

namespace lumo {

Result<PlainPicture> ThumbnailAsStored(const RasterImage& thumbnail, std::string_view file_name) {
  QuarterTurn turn = QuarterTurn::kNone;
  if (const FileKind* kind = FindFileKind(NameKind(file_name));
      kind != nullptr && !kind->legacy && !kind->page_layout) {
    const bool landscape = StoresLandscape(kind->printer, kind->paper);
    const PageSize stored =
        PageSizeTable::Lookup(kind->printer, kind->paper, landscape ? kLandscape : kPortrait);
    // A square page is not turned, nor are legacy kinds and page-layout kinds, which never reach
    // this test.
    if (stored.height > stored.width) turn = QuarterTurn::kCounterClockwise;
  }
  PlainPicture shown;
  if (!RotateBy(thumbnail, turn, shown)) return Status::Fail("the thumbnail cannot be turned");
  return shown;
}

}  // namespace lumo
