/*
 * Computes where page rectangles land in the stored picture and in the printer's preview boxes.
 * StoredTurn decides the orientation, and the frame rectangle and the stored width and height all
 * follow it, so the three agree. Sums that could leave 32 bits are made in 64 and narrowed
 * afterwards. Rectangles for the file or a preview end in EvenRect, which only moves edges inward.
 * CheckStoredFrame must accept a rectangle before FramePosition is used on it, because the latter
 * casts without a check.
 */
#include "fileformat/stored_layout.h"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "document/geometry.h"

namespace lumo {
namespace {

// Odd and even keep their arithmetic meaning for negative values: -3 rises to -2, falls to -4.
// The largest value has no even value above it and takes the one below.
int32_t RaiseToEven(int32_t v) {
  if ((v & 1) == 0) return v;
  return v == std::numeric_limits<int32_t>::max() ? v - 1 : v + 1;
}
int32_t LowerToEven(int32_t v) {
  return v - (v & 1);  // the smallest value is even
}

// Callers widen an operand to 64 bits first, so the sum itself cannot overflow before it is
// brought back to 32.
int32_t Narrow(int64_t v) {
  return ClampToInt32(v);
}

}  // namespace

// Pages already in the stored sense are not turned. A portrait page turns clockwise where storage
// is landscape; a landscape page turns counter-clockwise where it is portrait.
QuarterTurn StoredTurn(int32_t page_width, int32_t page_height, PrinterModel printer,
                       PaperKind paper) {
  const bool landscape = IsLandscapePage(page_width, page_height);
  if (StoresLandscape(printer, paper))
    return landscape ? QuarterTurn::kNone : QuarterTurn::kClockwise;
  return landscape ? QuarterTurn::kCounterClockwise : QuarterTurn::kNone;
}

// (3, 4, 9, 11) becomes (4, 4, 8, 10). A rectangle one wide can end up empty: edges 3 and 4 both
// become 4. Callers that need an area must check afterwards.
Rect EvenRect(const Rect& r) {
  return {RaiseToEven(r.left), RaiseToEven(r.top), LowerToEven(r.right), LowerToEven(r.bottom)};
}

// On a page 100 wide, (10, 20, 30, 50) becomes (20, 70, 50, 90): 20 x 30 turns into 30 x 20.
Rect TurnRectCounterClockwise(const Rect& r, int32_t page_width) {
  return {r.top, Narrow(int64_t(page_width) - r.right), r.bottom,
          Narrow(int64_t(page_width) - r.left)};
}

// On a page 200 high, (10, 20, 30, 50) becomes (150, 10, 180, 30).
Rect TurnRectClockwise(const Rect& r, int32_t page_height) {
  return {Narrow(int64_t(page_height) - r.bottom), r.left, Narrow(int64_t(page_height) - r.top),
          r.right};
}

Rect StoredFrameRect(const Rect& page_rect, int32_t page_width, int32_t page_height,
                     PrinterModel printer, PaperKind paper) {
  Rect r = page_rect;
  switch (StoredTurn(page_width, page_height, printer, paper)) {
    case QuarterTurn::kCounterClockwise:
      r = TurnRectCounterClockwise(r, page_width);
      break;
    case QuarterTurn::kClockwise:
      r = TurnRectClockwise(r, page_height);
      break;
    default:
      break;
  }
  // The band lies above the stored picture, so it is added after the turn, when top and bottom are
  // already the stored ones.
  if (HasStickerMargin(printer, paper)) {
    r.top = Narrow(int64_t(r.top) + kStickerMargin);
    r.bottom = Narrow(int64_t(r.bottom) + kStickerMargin);
  }
  return EvenRect(r);
}

int32_t StoredTemplateWidth(int32_t page_width, int32_t page_height, PrinterModel printer,
                            PaperKind paper) {
  const QuarterTurn turn = StoredTurn(page_width, page_height, printer, paper);
  return turn == QuarterTurn::kNone ? page_width : page_height;
}

int32_t StoredTemplateHeight(int32_t page_width, int32_t page_height, PrinterModel printer,
                             PaperKind paper) {
  const QuarterTurn turn = StoredTurn(page_width, page_height, printer, paper);
  // A quarter turn either way exchanges the sides, so the stored height is then the page's width.
  const int32_t height = turn == QuarterTurn::kNone ? page_height : page_width;
  return HasStickerMargin(printer, paper) ? Narrow(int64_t(height) + kStickerMargin) : height;
}

Status CheckStoredFrame(int number, const Rect& r, int32_t stored_width, int32_t stored_height) {
  auto text = [&](const std::string& what) {
    return Status::Fail("photo frame " + std::to_string(number) + " (" + std::to_string(r.left) +
                        ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
                        std::to_string(r.bottom) + " as stored) " + what);
  };
  if (r.right <= r.left || r.bottom <= r.top) return text("has no area");
  if (r.left < 0 || r.top < 0 || r.right > stored_width || r.bottom > stored_height)
    return text("lies outside the stored " + std::to_string(stored_width) + " x " +
                std::to_string(stored_height) + " picture");
  // The same formula as FramePosition, kept in 64 bits to see whether the result fits the unsigned
  // 32-bit field.
  if ((int64_t(r.left) + int64_t(r.top) * stored_width) * 2 > int64_t(UINT32_MAX))
    return text("starts beyond what the frame record can address");
  return Status::Ok();
}

Result<Rect> ClipFrameToPicture(int number, const Rect& frame, int32_t stored_width,
                                int32_t stored_height) {
  // The even form is what gets checked, but the cut rectangle is returned as it is. In a 100 x 80
  // picture, (-5, 10, 101, 50) comes back as (0, 10, 100, 50).
  const Rect inside = Intersect(frame, Rect{0, 0, stored_width, stored_height});
  // A frame wholly outside is told as it stands, not as the empty rest.
  if (Status s = CheckStoredFrame(number, IsEmpty(inside) ? frame : EvenRect(inside), stored_width,
                                  stored_height);
      !s)
    return s.failure();
  return inside;
}

// For left 10, top 20 and a width of 1000 this is (10 + 20000) * 2 = 40020.
uint32_t FramePosition(const Rect& stored, int32_t stored_width) {
  return uint32_t((int64_t(stored.left) + int64_t(stored.top) * stored_width) * 2);
}

PreviewBox PreviewBoxFor(PrinterModel printer, PaperKind paper, int32_t short_side,
                         int32_t long_side) {
  double l = 256, s = 192;
  if (printer == kPrinterKxR900) {
    l = 228;
    s = HasStickerMargin(printer, paper) ? 162 : 152;
  }
  PreviewBox box;
  // The smaller scale wins so that both sides fit; the side that sets it fills the box and keeps
  // offset 0. For a 1000 x 1500 page in 192 x 256 the long side decides, the short side becomes
  // 170, and its offset is (192 - 170) / 2 = 11.
  const double by_short = s / short_side;
  const double by_long = l / long_side;
  if (by_short < by_long) {
    box.scale = by_short;
    box.long_offset = (int32_t(l) - TruncateToInt32(long_side * box.scale)) / 2;
  } else {
    box.scale = by_long;
    box.short_offset = (int32_t(s) - TruncateToInt32(short_side * box.scale)) / 2;
  }
  return box;
}

// Each edge is scaled, cut to a whole number and then shifted, so the offset itself is never
// scaled.
Rect PreviewRect(const PreviewBox& box, const Rect& r) {
  auto x = [&](int32_t v) {
    return Narrow(int64_t(TruncateToInt32(box.scale * v)) + box.short_offset);
  };
  auto y = [&](int32_t v) {
    return Narrow(int64_t(TruncateToInt32(box.scale * v)) + box.long_offset);
  };
  return EvenRect({x(r.left), y(r.top), x(r.right), y(r.bottom)});
}

GroupBox GroupBoxFor(PrinterModel printer) {
  if (printer == kPrinterP810T) return {244, 164, 0, 0};
  if (printer == kPrinterP230T) return {240, 160, 0, 0};
  return kConvertedGroupBox;
}

GroupFit FitInGroupBox(const GroupBox& box, int32_t width, int32_t height, bool turned) {
  double w = width, h = height;
  if (turned) std::swap(w, h);
  const double rw = box.width / w;
  const double rh = box.height / h;
  GroupFit fit;
  // As in PreviewBoxFor, the tighter side fills the box and the other is centred. A 300 x 200
  // frame in the 220 x 220 box at (8, 4) becomes 220 x 146 with top 4 + 37 = 41 and bottom 187.
  if (rw < rh) {
    fit.width = box.width;
    fit.height = TruncateToInt32(h * rw);
    fit.rect.left = box.x0;
    fit.rect.top = Narrow(box.y0 + (int64_t(box.height) - fit.height) / 2);
  } else {
    fit.height = box.height;
    fit.width = TruncateToInt32(w * rh);
    fit.rect.left = Narrow(box.x0 + (int64_t(box.width) - fit.width) / 2);
    fit.rect.top = box.y0;
  }
  fit.rect.right = Narrow(int64_t(fit.rect.left) + fit.width);
  fit.rect.bottom = Narrow(int64_t(fit.rect.top) + fit.height);
  const Rect even = EvenRect(fit.rect);
  // Each comparison counts as 0 or 1, which keeps the size equal to the evened rectangle's. In the
  // example above, top 41 rises to 42 and bottom 187 falls to 186, so height 146 becomes 144.
  fit.width -= (even.left != fit.rect.left) + (even.right != fit.rect.right);
  fit.height -= (even.top != fit.rect.top) + (even.bottom != fit.rect.bottom);
  fit.rect = even;
  return fit;
}

}  // namespace lumo
