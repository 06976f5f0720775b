/*
 * Turns a page picture and its layer pictures into the pixels and bytes a template file stores.
 * For a layer, CanvasFor chooses the canvas size and position, LayOnWhiteCanvas or TurnedCanvas
 * builds that canvas, and EncodeStoredCanvas goes on to a JPEG stream, working in bands of rows
 * when there is no turn. The thumbnail has its own path: MakeThumbnail scales it,
 * DrawWatermarkMark stamps it, and after encoding WriteThumbnailSegment writes it behind a fixed
 * header. Rectangles are half-open, and a layer rectangle may reach past its canvas, so the laying
 * code clips before it touches pixels.
 */
#include "fileformat/embedded_pictures.h"

#include <algorithm>
#include <cstring>

#include "document/geometry.h"
#include "imaging/compositing.h"
#include "imaging/picture_codec.h"
#include "imaging/rotation.h"
#include "platform/byte_order.h"

namespace lumo {
namespace {

constexpr uint8_t kWhite = 255;
constexpr int kGoldLevel = 128;

// The letter, '#' for its pixels. Rows 4-28, columns 4-27: three prongs on top, the outer strokes
// meeting the widening middle one at rows 15-17, two feet at the bottom.
constexpr const char* kMarkRows[kMarkSide] = {
    "................................",  // 0
    "................................",  //
    "................................",  //
    "................................",  //
    "....###........##........###....",  // 4
    "....####......####......####....",  //
    "....####.....######.....####....",  //
    ".....####....######....####.....",  //
    ".....####....######....####.....",  // 8
    ".....####....######....####.....",  //
    ".....####....######....####.....",  //
    ".....####....######....####.....",  //
    "......####...######...####......",  // 12
    "......####..########..####......",  //
    "......####.##########.####......",  //
    "......####################......",  //
    ".......##################.......",  // 16
    ".......########..########.......",  //
    ".......########..########.......",  //
    ".......#######....#######.......",  //
    ".......#######....#######.......",  // 20
    "........######....######........",  //
    "........######....######........",  //
    "........#####......#####........",  //
    "........#####......#####........",  // 24
    "........#####......#####........",  //
    ".........####......####.........",  //
    ".........###........###.........",  //
    ".........###........###.........",  // 28
    "................................",  //
    "................................",  //
    "................................",  //
};

// Starts from white in the three planes and clears blue and green under each '#', so red stays at
// 255 there. Row 4, column 4, the first letter pixel, is index 4 * 32 + 4 = 132.
MarkPlanes MakeMark() {
  MarkPlanes planes;
  for (auto& plane : planes) plane.fill(kWhite);
  for (int y = 0; y < kMarkSide; ++y) {
    for (int x = 0; x < kMarkSide; ++x) {
      if (kMarkRows[y][x] != '#') continue;
      planes[0][y * kMarkSide + x] = 0;  // red: no blue, no green
      planes[1][y * kMarkSide + x] = 0;
    }
  }
  return planes;
}

// The stride may be larger than the row needs but not smaller: a 24-bit picture 100 wide needs at
// least 300 bytes. The product is taken in 64 bits so that a huge width cannot wrap and pass.
bool Usable(const RasterImage& picture) {
  return picture.HasPixels() && (picture.bits == 8 || picture.bits == 24) &&
         int64_t(picture.stride) >= int64_t(picture.width) * (picture.bits / 8);
}

// Gives an empty picture when the allocation fails, so callers test the result before use. One
// memset serves both depths because white is 255 in every channel.
PlainPicture WhiteCanvas(int32_t width, int32_t height, int bits) {
  PlainPicture canvas = PlainPicture::Create(width, height, bits);
  if (canvas) std::memset(canvas.image().pixels, kWhite, canvas.image().ByteSize());
  return canvas;
}

// The part of the canvas the picture covers, [x0, x1) x [y0, y1), clipped to the canvas.
struct Covered {
  int64_t x0, x1, y0, y1;
  bool empty() const { return x0 == x1 || y0 == y1; }
};

// The far edges are clamped from x0 and y0 rather than from 0, so x1 >= x0 and y1 >= y0 hold even
// for a rectangle wholly outside. On a canvas 50 wide, left -20 and right 80 give 0 to 50; left 70
// and right 90 give 50 to 50, which is empty. Width and height must not be negative, as std::clamp
// needs ordered bounds.
Covered CoveredPart(const Rect& rect, int32_t width, int32_t height) {
  Covered c;
  c.x0 = std::clamp<int64_t>(rect.left, 0, width);
  c.x1 = std::clamp<int64_t>(rect.right, c.x0, width);
  c.y0 = std::clamp<int64_t>(rect.top, 0, height);
  c.y1 = std::clamp<int64_t>(rect.bottom, c.y0, height);
  return c;
}

// Placement copies pixels one to one and does no scaling, so a rectangle of another size is
// refused. The 64-bit measures keep extreme coordinates from overflowing in the subtraction.
Status CheckPlacement(const RasterImage& picture, const Rect& rect) {
  if (!Usable(picture)) return Status::Fail("not an 8- or 24-bit picture");
  if (Width64(rect) != picture.width || Height64(rect) != picture.height)
    return Status::Fail("the rectangle does not measure the picture");
  return Status::Ok();
}

// The covered part of the picture as a picture of its own, sharing the pixels.
RasterImage CoveredView(const RasterImage& picture, const Rect& rect, const Covered& c) {
  // The copied header keeps the full picture's stride, so stepping down the view's rows passes
  // over the pixels clipped at the sides.
  RasterImage view = picture;
  view.width = int32_t(c.x1 - c.x0);
  view.height = int32_t(c.y1 - c.y0);
  // Canvas coordinates become picture coordinates by subtracting the rectangle's corner. With
  // rect.left at -20 and x0 at 0, the view starts 20 pixels into the row, 60 bytes at 24 bits. The
  // view owns nothing and must not outlive the picture.
  view.pixels = picture.Row(int32_t(c.y0 - rect.top)) + (c.x0 - rect.left) * (picture.bits / 8);
  return view;
}

// Source and destination are the same picture, so the levels are overwritten. Callers pass a
// canvas or scratch rows of their own, not the layer's pixels.
Status InvertGold(ImageFilterObject* filter, const RasterImage& levels) {
  if (filter == nullptr) return Status::Fail("no image-filter component for the gold picture");
  if (!filter->Filter(levels, levels, kFilterInvertLevels, 0, 0, 0, kGoldLevel))
    return Status::Fail("the image filter failed on the gold picture");
  return Status::Ok();
}

// One intermediate row into a 24-bit thumbnail row.
void ThumbnailRow(const uint8_t* from, int bits, int32_t width, uint8_t* to) {
  // The width counts pixels, so the target row needs three times as many bytes. An 8-bit level is
  // repeated in the three channels, which gives grey.
  if (bits == 24) {
    std::memcpy(to, from, size_t(width) * 3);
    return;
  }
  for (int32_t x = 0; x < width; ++x, to += 3) to[0] = to[1] = to[2] = from[x];
}

}  // namespace

Result<PlainPicture> MakeThumbnail(ScalerObject* scaler, const RasterImage& source) {
  if (!Usable(source)) return Status::Fail("the thumbnail source is not an 8- or 24-bit picture");
  if (scaler == nullptr) return Status::Fail("no scaling component for the thumbnail");
  // The long side becomes 160 and the short side follows in proportion, rounded to nearest by
  // adding 0.5 before truncation: 3000 x 2000 gives 160 / 3000 * 2000 + 0.5 = 107.17, so 107. A
  // square source takes the second branch and is not turned.
  const double w = source.width, h = source.height;
  int32_t target_width = kThumbnailWidth, target_height = kThumbnailWidth;
  float angle = 0.0f;
  if (source.height > source.width) {
    target_width = TruncateToInt32(kThumbnailWidth / h * w + 0.5);
    angle = 90.0f;
  } else {
    target_height = TruncateToInt32(kThumbnailWidth / w * h + 0.5);
  }
  // The scaler reports the size it will really produce, after any turn. The buffer and the copy
  // below use that size and not the targets, which for a portrait source describe the picture
  // before its quarter turn.
  int32_t iw = 0, ih = 0;
  if (!scaler->Prepare(target_width, target_height, angle, &iw, &ih) || iw <= 0 || ih <= 0)
    return Status::Fail("the scaler refused a thumbnail of " + std::to_string(target_width) +
                        " x " + std::to_string(target_height));
  const int bytes = source.bits / 8;
  // Rows are padded to an even number of bytes: 107 pixels at 24 bits take 321 bytes and get a
  // stride of 322.
  PlainPicture middle = PlainPicture::CreateWithStride(iw, ih, source.bits, (bytes * iw + 1) & ~1);
  if (!middle) return Status::Fail("no memory for the thumbnail");
  if (!scaler->Resample(source, middle.image())) return Status::Fail("the scaler failed");

  PlainPicture thumbnail = PlainPicture::Create(kThumbnailWidth, kThumbnailHeight, 24);
  if (!thumbnail) return Status::Fail("no memory for the thumbnail");
  // Rows outside the picture stay black; a picture taller than the thumbnail gives its middle.
  const int32_t rows = std::min(ih, kThumbnailHeight);
  // At most one of these two offsets is above zero. A height of 107 gives top 6 and skip 0, so the
  // picture fills rows 6 to 112; a height of 160 gives top 0 and skip 20, so its rows 20 to 139
  // are shown.
  const int32_t top = std::max(0, (kThumbnailHeight - ih) / 2);
  const int32_t skip = std::max(0, (ih - kThumbnailHeight) / 2);
  // Limits the copy to the narrower of the two rows, so neither the read nor the write runs past
  // its row.
  const int32_t columns = std::min(iw, kThumbnailWidth);
  for (int32_t y = 0; y < rows; ++y)
    ThumbnailRow(middle.Row(skip + y), source.bits, columns, thumbnail.Row(top + y));
  return thumbnail;
}

// The planes are built on the first call and shared from then on; the static's initialisation is
// thread-safe and the reference stays valid until the program ends.
const MarkPlanes& WatermarkMark() {
  static const MarkPlanes kMark = MakeMark();
  return kMark;
}

// The whole 32 x 32 square is replaced, the white around the letter included, so the thumbnail
// must already hold its final picture. The size test needs 63 + 32 = 95 columns and 32 rows, which
// keeps the unchecked writes below inside the pixels.
bool DrawWatermarkMark(const RasterImage& thumbnail) {
  if (!thumbnail.HasPixels() || thumbnail.bits != 24 || thumbnail.width < kMarkLeft + kMarkSide ||
      thumbnail.height < kMarkSide)
    return false;
  const MarkPlanes& mark = WatermarkMark();
  for (int y = 0; y < kMarkSide; ++y) {
    uint8_t* to = thumbnail.Row(y) + kMarkLeft * 3;
    for (int x = 0; x < kMarkSide; ++x, to += 3)
      for (int c = 0; c < 3; ++c) to[c] = mark[c][y * kMarkSide + x];
  }
  return true;
}

// Offsets inside the directories count from the byte-order mark at byte 10, not from the segment's
// start. The second directory at 14 is therefore byte 24, and the stream at 56 is byte 66,
// directly after this header. Moving a field means changing those offsets too.
std::array<uint8_t, kThumbnailSegmentHeader> ThumbnailSegmentHeader(uint32_t jpeg_length) {
  std::array<uint8_t, kThumbnailSegmentHeader> h{};
  uint8_t* p = h.data();
  p[0] = 0xFF;
  p[1] = 0xE1;
  // The length leaves out the two marker bytes, hence 66 - 2 = 64: a stream of 5000 bytes stores
  // 5064. It is big-endian, unlike the fields from byte 10 on. The cast would wrap from 65472
  // bytes upwards, which WriteThumbnailSegment refuses beforehand.
  WriteBE16(p + 2, uint16_t(jpeg_length + 64));
  std::memcpy(p + 4, "Exif\0\0", 6);
  p[10] = 0x49;  // "II": little-endian from here on
  p[11] = 0x49;
  WriteLE16(p + 12, 42);
  WriteLE32(p + 14, 8);   // first directory
  WriteLE16(p + 18, 0);   // ... with no entries
  WriteLE32(p + 20, 14);  // second directory
  WriteLE16(p + 24, 3);
  // Compression JPEG, stream length, stream offset: in this order, not ascending.
  const uint32_t entries[3][3] = {{0x0103, 3, 6}, {0x0202, 4, jpeg_length}, {0x0201, 4, 56}};
  uint8_t* e = p + 26;
  for (const auto& entry : entries) {
    // Each entry is tag, type, count and value, 12 bytes in all, so three entries fill bytes 26 to
    // 61 and the closing link falls on byte 62. The 16-bit compression value can be written as 32
    // bits because little-endian order puts its low half first.
    WriteLE16(e, uint16_t(entry[0]));
    WriteLE16(e + 2, uint16_t(entry[1]));
    WriteLE32(e + 4, 1);
    WriteLE32(e + 8, entry[2]);
    e += 12;
  }
  WriteLE32(p + 62, 0);  // no next directory
  return h;
}

Result<uint32_t> WriteThumbnailSegment(ReplacingFile& file, std::span<const uint8_t> jpeg) {
  // The largest stream accepted is 65471 bytes, whose length field is 65535, the top of its 16
  // bits. An empty stream is refused before anything is written.
  if (jpeg.empty() || jpeg.size() >= kMaxThumbnailStream)
    return Status::Fail("a thumbnail stream of " + std::to_string(jpeg.size()) +
                        " bytes does not fit its segment");
  const uint32_t length = uint32_t(jpeg.size());
  const auto header = ThumbnailSegmentHeader(length);
  if (Status s = file.Write(header); !s) return s.failure();
  if (Status s = file.Write(jpeg); !s) return s.failure();
  // Adds the two marker bytes back to the stored length: 5000 bytes of stream return 5066. The
  // check above keeps the 16-bit cast from losing anything.
  return uint32_t(uint16_t(length + 64)) + 2;
}

// Starts from the page itself and the layer's own rectangle, then enlarges the canvas for the
// cases that need it. Template and mask depend on the sticker margin alone; watermark and gold
// change just for kPrinterKxR900. The result is in unturned page orientation, and the rectangle
// keeps its size unless a coordinate saturates.
CanvasPlacement CanvasFor(PictureRole role, const Rect& layer_rect, int32_t page_width,
                          int32_t page_height, PrinterModel printer, PaperKind paper) {
  CanvasPlacement placement{page_width, page_height, layer_rect};
  const bool landscape = IsLandscapePage(page_width, page_height);
  auto move = [&](int32_t dx, int32_t dy) {
    Rect& r = placement.rect;
    r = {ClampToInt32(int64_t(r.left) + dx), ClampToInt32(int64_t(r.top) + dy),
         ClampToInt32(int64_t(r.right) + dx), ClampToInt32(int64_t(r.bottom) + dy)};
  };
  if (role == PictureRole::kTemplate || role == PictureRole::kMask) {
    if (!HasStickerMargin(printer, paper)) return placement;
    // The band lies right of a landscape page, which the counter-clockwise turn puts on top.
    if (landscape) {
      // Widening to the right leaves the origin in place, so the rectangle stays where it is. The
      // portrait case puts its band at the top and has to move the rectangle down by the same
      // amount.
      placement.width += kStickerMargin;
    } else {
      placement.height += kStickerMargin;
      move(0, kStickerMargin);
    }
    return placement;
  }
  if (printer != kPrinterKxR900) return placement;
  if (landscape) {
    // The side across the page is set to the fixed width and the layer moves by half the
    // difference, which keeps it centred. If the canvas is 41 pixels higher than the page, the
    // layer moves 20 and the odd pixel falls below.
    placement.height = kPrinter0LevelWidth;
    move(0, (kPrinter0LevelWidth - page_height) / 2);
  } else {
    placement.width = kPrinter0LevelWidth;
    move((kPrinter0LevelWidth - page_width) / 2, 0);
  }
  return placement;
}

Result<PlainPicture> LayOnWhiteCanvas(const RasterImage& picture, const Rect& rect, int32_t width,
                                      int32_t height) {
  if (Status s = CheckPlacement(picture, rect); !s) return s.failure();
  PlainPicture canvas = PlainPicture::Create(width, height, picture.bits);
  if (!canvas) return Status::Fail("no memory for a canvas");
  // Only what the picture leaves uncovered is whitened: a page-sized canvas is filled once.
  const RasterImage& c = canvas.image();
  const int bytes = picture.bits / 8;
  const Covered part = CoveredPart(rect, width, height);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = c.Row(y);
    if (y < part.y0 || y >= part.y1 || part.empty()) {
      std::memset(row, kWhite, size_t(c.stride));
      continue;
    }
    std::memset(row, kWhite, size_t(part.x0 * bytes));
    // The right part runs to the stride, so row padding turns white as well. For a 24-bit row with
    // stride 300 covered from column 10 to 60, bytes 0 to 29 and 180 to 299 are filled, and
    // LayOver writes the 150 between them.
    std::memset(row + part.x1 * bytes, kWhite, size_t(c.stride - part.x1 * bytes));
  }
  // Clipped on every side; a rectangle wholly outside leaves the canvas white.
  if (!part.empty()) {
    if (Status laid = LayOver(&picture, nullptr, rect, c); !laid)
      return Status::Fail("the picture cannot be laid on its canvas: " + laid.message());
  }
  return canvas;
}

Result<PlainPicture> StorePicture(PictureRole role, const RasterImage& picture,
                                  const Rect& layer_rect, int32_t page_width, int32_t page_height,
                                  PrinterModel printer, PaperKind paper) {
  const CanvasPlacement at = CanvasFor(role, layer_rect, page_width, page_height, printer, paper);
  return LayOnWhiteCanvas(picture, at.rect, at.width, at.height);
}

Status TurnPicture(PlainPicture& picture, QuarterTurn turn) {
  // Tested before emptiness, so an empty picture with no turn counts as success.
  if (turn == QuarterTurn::kNone) return Status::Ok();
  if (picture.empty()) return Status::Fail("the picture cannot be turned: it is empty");
  return RotateBy(picture.image(), turn, picture);
}

Result<PlainPicture> GoldToStoredForm(ImageFilterObject* filter, const RasterImage& gold) {
  if (filter == nullptr) return Status::Fail("no image-filter component for the gold picture");
  if (!Usable(gold)) return Status::Fail("the gold picture has no pixels");
  // The filter writes into a new picture with the source's stride, so both have the same row
  // layout and the caller's gold picture is kept, unlike in InvertGold.
  PlainPicture stored =
      PlainPicture::CreateWithStride(gold.width, gold.height, gold.bits, gold.stride);
  if (!stored) return Status::Fail("no memory for the gold picture");
  if (!filter->Filter(gold, stored.image(), kFilterInvertLevels, 0, 0, 0, kGoldLevel))
    return Status::Fail("the image filter failed on the gold picture");
  return stored;
}

// Rotates just the covered part of the picture and writes it straight to its final place on a
// canvas that is already white. The uncovered area needs no rotation, as white stays white under
// any turn.
Result<PlainPicture> TurnedCanvas(const RasterImage& picture, const CanvasPlacement& at,
                                  QuarterTurn turn) {
  if (turn == QuarterTurn::kNone) return LayOnWhiteCanvas(picture, at.rect, at.width, at.height);
  if (Status s = CheckPlacement(picture, at.rect); !s) return s.failure();
  const bool quarter = turn != QuarterTurn::kHalf;
  const int32_t w = at.width, h = at.height;
  PlainPicture turned = WhiteCanvas(quarter ? h : w, quarter ? w : h, picture.bits);
  if (!turned) return Status::Fail("no memory for a canvas");
  const Covered c = CoveredPart(at.rect, w, h);
  if (c.empty()) return turned;
  // Where the covered part lands once the canvas is turned.
  int64_t left = 0, top = 0;
  switch (turn) {
    case QuarterTurn::kClockwise:  // (x, y) goes to (h - 1 - y, x)
      // The exclusive end y1 becomes the left edge, since the last covered row y1 - 1 lands in
      // column h - y1. On a 100 x 60 canvas covered at x 10 to 40 and y 5 to 25, the part lands at
      // left 35, top 10 of the 60 x 100 result, 20 wide and 30 high. Counter-clockwise, the same
      // part lands at left 5, top 60.
      left = h - c.y1;
      top = c.x0;
      break;
    case QuarterTurn::kCounterClockwise:  // (x, y) goes to (y, w - 1 - x)
      left = c.y0;
      top = w - c.x1;
      break;
    default:  // (x, y) goes to (w - 1 - x, h - 1 - y)
      left = w - c.x1;
      top = h - c.y1;
      break;
  }
  const RasterImage from = CoveredView(picture, at.rect, c);
  // A window on the turned canvas: it keeps the canvas's stride while its size and first pixel are
  // narrowed to the landing place, so RotateInto leaves the white around it alone.
  RasterImage to = turned.image();
  to.width = quarter ? from.height : from.width;
  to.height = quarter ? from.width : from.height;
  to.pixels = turned.Row(int32_t(top)) + left * (picture.bits / 8);
  if (Status rotated = RotateInto(from, turn, to); !rotated)
    return Status::Fail("the picture cannot be turned: " + rotated.message());
  return turned;
}

Result<std::vector<uint8_t>> EncodeStoredCanvas(const RasterImage& picture,
                                                const CanvasPlacement& at, QuarterTurn turn,
                                                bool gold, ImageFilterObject* filter, int quality) {
  // Checked before any canvas or stream is made, on both routes.
  if (gold && filter == nullptr)
    return Status::Fail("no image-filter component for the gold picture");
  if (turn != QuarterTurn::kNone) {
    auto canvas = TurnedCanvas(picture, at, turn);
    if (!canvas) return canvas.failure();
    // The inversion comes after the laying, so the white surround is inverted together with the
    // picture. The band route keeps the same order, which the two streams need to agree.
    if (gold) {
      if (Status s = InvertGold(filter, canvas->image()); !s) return s.failure();
    }
    return EncodePicture(PictureType::kJpeg, canvas->image(), quality);
  }
  if (Status s = CheckPlacement(picture, at.rect); !s) return s.failure();
  if (at.width <= 0 || at.height <= 0) return Status::Fail("an empty canvas");
  const int bytes = picture.bits / 8;
  // Scratch rows are filled without padding, and the gold filter below uses this same value as its
  // stride.
  const size_t row_bytes = size_t(at.width) * size_t(bytes);
  const Covered c = CoveredPart(at.rect, at.width, at.height);
  const RasterImage covered = c.empty() ? RasterImage{} : CoveredView(picture, at.rect, c);
  // A row the picture spans from edge to edge is read where it lies, unless gold changes it.
  const bool spans = !c.empty() && c.x0 == 0 && c.x1 == at.width && !gold;
  // Fills rows y to y + count - 1 for the encoder. Each entry of rows points either into the
  // source picture or at the matching scratch row, and a false return reports that the gold filter
  // failed.
  auto band = [&](int32_t y, int32_t count, uint8_t* const* scratch, const uint8_t** rows) {
    for (int32_t i = 0; i < count; ++i) {
      const int64_t row = int64_t(y) + i;
      const bool inside = !c.empty() && row >= c.y0 && row < c.y1;
      if (inside && spans) {
        rows[i] = covered.Row(int32_t(row - c.y0));
        continue;
      }
      uint8_t* to = scratch[i];
      if (!inside) {
        std::memset(to, kWhite, row_bytes);
      } else {
        // Three pieces make up exactly one row: for a 24-bit canvas 100 wide covered from column
        // 10 to 60 they are 30 white bytes, 150 copied bytes and 120 white bytes.
        std::memset(to, kWhite, size_t(c.x0 * bytes));
        std::memcpy(to + c.x0 * bytes, covered.Row(int32_t(row - c.y0)),
                    size_t(covered.width) * size_t(bytes));
        std::memset(to + c.x1 * bytes, kWhite, row_bytes - size_t(c.x1 * bytes));
      }
      rows[i] = to;
    }
    if (!gold) return true;
    // The scratch rows follow each other, so the band is one picture for the filter.
    RasterImage levels;
    // Gold turns spans off, so each row of the band has been written to scratch by now. That lets
    // one filter call cover the band and keeps the in-place inversion away from the layer's own
    // pixels.
    levels.width = at.width;
    levels.height = count;
    levels.stride = int32_t(row_bytes);
    levels.bits = picture.bits;
    levels.pixels = scratch[0];
    return InvertGold(filter, levels).ok();
  };
  return EncodeJpegRows(at.width, at.height, picture.bits, quality, band);
}

// The printer is tested first: for kPrinterKxR900 the frame's shape and the paper play no part.
// For the others, a high frame on a portrait page turns clockwise on every paper, while a frame
// that is not high gets a half turn on photo paper and none elsewhere.
QuarterTurn CropTurn(bool landscape_page, PrinterModel printer, PaperKind paper, bool high) {
  if (landscape_page) {
    if (printer == kPrinterKxR900) return QuarterTurn::kCounterClockwise;
    if (!high) return QuarterTurn::kNone;
    return paper == PaperKind::kPhoto ? QuarterTurn::kClockwise : QuarterTurn::kCounterClockwise;
  }
  if (printer == kPrinterKxR900) return QuarterTurn::kNone;
  if (high) return QuarterTurn::kClockwise;
  return paper == PaperKind::kPhoto ? QuarterTurn::kHalf : QuarterTurn::kNone;
}

Result<PlainPicture> CutFrameCrop(ScalerObject* scaler, const RasterImage& source, const Rect& rect,
                                  QuarterTurn turn, int32_t fitted_width, int32_t fitted_height) {
  if (!Usable(source)) return Status::Fail("the crop source is not an 8- or 24-bit picture");
  const int64_t w = Width64(rect), h = Height64(rect);
  // The size is limited to 32 bits here because the casts below would otherwise cut it short.
  if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX)
    return Status::Fail("an empty frame cannot be cut");
  PlainPicture crop = WhiteCanvas(int32_t(w), int32_t(h), source.bits);
  if (!crop) return OutOfMemory("a frame crop");
  // The source laid at minus the rectangle's corner puts the rectangle at the crop's origin.
  const Rect source_at{ClampToInt32(-int64_t(rect.left)), ClampToInt32(-int64_t(rect.top)),
                       ClampToInt32(int64_t(source.width) - rect.left),
                       ClampToInt32(int64_t(source.height) - rect.top)};
  // A rectangle at left 200 on a source 1000 wide puts the source at -200 to 800, still 1000 wide.
  // If clamping moved an edge, the size no longer matches, the copy is skipped and the crop stays
  // white.
  if (Width64(source_at) == source.width && Height64(source_at) == source.height) {
    if (Status laid = LayOver(&source, nullptr, source_at, crop.image()); !laid)
      return Status::Fail("the frame crop cannot be cut: " + laid.message());
  }
  // Turning comes before scaling, so the fitted width and height describe the crop as it lies
  // after the turn. The scaler is therefore prepared with angle 0.
  if (Status s = TurnPicture(crop, turn); !s) return s.failure();
  if (scaler == nullptr) return Status::Fail("no scaling component for the frame crop");
  PlainPicture fitted = PlainPicture::Create(fitted_width, fitted_height, source.bits);
  if (!fitted) return OutOfMemory("a fitted frame crop");
  if (!scaler->Prepare(fitted_width, fitted_height, 0.0f, nullptr, nullptr) ||
      !scaler->Resample(crop.image(), fitted.image()))
    return Status::Fail("the scaler failed on a frame crop");
  return fitted;
}

// Overwrites the template's pixels in place, so a second call would blend them again. The mask is
// only read.
Status BlendOverWhite(const RasterImage& t, const RasterImage& m) {
  if (!Usable(t) || !Usable(m) || m.bits != 8 || t.width != m.width || t.height != m.height)
    return Status::Fail("the template and mask cannot be blended");
  // The result depends on the two bytes alone; one table keeps the rule's arithmetic exact.
  static const auto kTable = [] {
    std::array<std::array<uint8_t, 256>, 256> table{};
    // The conversion to a byte truncates, so changing the order of the arithmetic could move a
    // result by one. Level 128 with byte 100 gives 50.196 + 127 = 177.196, stored as 177.
    const double kInverse255 = 1.0 / 255;
    for (int level = 0; level < 256; ++level)
      for (int byte = 0; byte < 256; ++byte)
        table[size_t(level)][size_t(byte)] = uint8_t(level * kInverse255 * byte + (255 - level));
    return table;
  }();
  const int bytes = t.bits / 8;
  for (int32_t y = 0; y < t.height; ++y) {
    uint8_t* row = t.Row(y);
    const uint8_t* levels = m.Row(y);
    // Masks are mostly runs of 255 (the table leaves the byte) and 0 (the table gives white).
    for (int32_t x = 0; x < t.width;) {
      const uint8_t level = levels[x];
      int32_t end = x + 1;
      while (end < t.width && levels[end] == level) ++end;
      // A run is counted in pixels but applied in bytes, the three channels sharing one level: at
      // 24 bits, a run from column 10 to 14 starts at byte 30 and covers 12 bytes.
      uint8_t* p = row + size_t(x) * size_t(bytes);
      const size_t n = size_t(end - x) * size_t(bytes);
      if (level == 0) {
        std::memset(p, 255, n);
      } else if (level != 255) {
        const auto& blend = kTable[level];
        for (size_t k = 0; k < n; ++k) p[k] = blend[p[k]];
      }
      x = end;
    }
  }
  return Status::Ok();
}

}  // namespace lumo
