#pragma once
// The arithmetic of a template file's stored form: the printer's orientation, the sticker band,
// even rectangles, frame positions, and the two small boxes the printer previews frames in. Each
// rule is written once here so both writers and their tests share it.

#include <cstdint>

#include "document/page_size_table.h"
#include "imaging/rotation.h"
#include "platform/raster_record.h"
#include "platform/result.h"

namespace lumo {

inline constexpr int32_t kStickerMargin = 40;         // rows above a w4c or w4d page
inline constexpr int32_t kPrinter0LevelWidth = 1664;  // watermark and gold width on printer 0

// The KX-R900 sticker papers 4/2/4 and 4x4 (w4c, w4d) store a band of rows above the page.
inline bool HasStickerMargin(PrinterModel printer, PaperKind paper) {
  return printer == kPrinterKxR900 &&
         (paper == PaperKind::kSticker424 || paper == PaperKind::kSticker4x4);
}
// Only v5a (printer 1, paper 0) is stored landscape.
inline bool StoresLandscape(PrinterModel printer, PaperKind paper) {
  return printer == kPrinterP810T && paper == PaperKind::kPhoto;
}
// A square page counts as portrait.
inline bool IsLandscapePage(int32_t page_width, int32_t page_height) {
  return page_width > page_height;
}

// How a page picture is turned into stored orientation.
QuarterTurn StoredTurn(int32_t page_width, int32_t page_height, PrinterModel printer,
                       PaperKind paper);

// Left and top raised, right and bottom lowered to even values.
Rect EvenRect(const Rect& r);
// Page rectangle turned with the page: (top, W - right, bottom, W - left).
Rect TurnRectCounterClockwise(const Rect& r, int32_t page_width);
// (H - bottom, left, H - top, right).
Rect TurnRectClockwise(const Rect& r, int32_t page_height);

// A frame's page rectangle in stored coordinates: turned, moved below the sticker band, even.
Rect StoredFrameRect(const Rect& page_rect, int32_t page_width, int32_t page_height,
                     PrinterModel printer, PaperKind paper);
// The width of the stored template picture.
int32_t StoredTemplateWidth(int32_t page_width, int32_t page_height, PrinterModel printer,
                            PaperKind paper);
// The height of the stored template picture, the sticker band included.
int32_t StoredTemplateHeight(int32_t page_width, int32_t page_height, PrinterModel printer,
                             PaperKind paper);
// The byte offset of the frame's top-left pixel at two bytes a pixel; the file keeps 32 bits.
uint32_t FramePosition(const Rect& stored, int32_t stored_width);
// Whether a frame's stored rectangle can be written for a stored picture of this size: not empty,
// inside the picture, and its position within the record's 32 bits. The failure names the frame
// (`number` counts from 1) and what is wrong with it.
Status CheckStoredFrame(int number, const Rect& stored, int32_t stored_width,
                        int32_t stored_height);
// A frame that hangs over the picture's edges, cut to the part inside it as its crop is. Fails,
// naming the frame, when nothing of it lies inside the picture or CheckStoredFrame refuses the
// part that does.
Result<Rect> ClipFrameToPicture(int number, const Rect& frame, int32_t stored_width,
                                int32_t stored_height);

// The frame preview list's box: the page seen portrait, scaled to fit L x S.
struct PreviewBox {
  double scale = 0.0;
  int32_t short_offset = 0;  // along x
  int32_t long_offset = 0;   // along y
};
PreviewBox PreviewBoxFor(PrinterModel printer, PaperKind paper, int32_t short_side,
                         int32_t long_side);
// A rectangle in portrait-sense page coordinates into the preview box, even.
Rect PreviewRect(const PreviewBox& box, const Rect& portrait_rect);

// Where the representative frame of a group is previewed.
struct GroupBox {
  int32_t width = 0;
  int32_t height = 0;
  int32_t x0 = 0;
  int32_t y0 = 0;
};
GroupBox GroupBoxFor(PrinterModel printer);
inline constexpr GroupBox kConvertedGroupBox = {220, 220, 8, 4};

struct GroupFit {
  int32_t width = 0;
  int32_t height = 0;
  Rect rect;
};
// Fits a frame of `width` x `height` into the box (exchanged first when `turned`), centred on the
// short axis; the evenness rule then trims the fitted size by one per adjusted side.
GroupFit FitInGroupBox(const GroupBox& box, int32_t width, int32_t height, bool turned);

}  // namespace lumo
