#pragma once
// The pictures a template file embeds, made ready for encoding: the thumbnail with its watermark
// mark and application segment, the canvases of the layer pictures in stored orientation, the gold
// picture's stored form, the frame crops, and the converter's blend over white.

#include <array>
#include <cstdint>
#include <span>

#include "document/page_size_table.h"
#include "fileformat/stored_layout.h"
#include "imaging/raster_image.h"
#include "platform/file_io.h"
#include "platform/qk_image_filter.h"
#include "platform/qk_scaler.h"
#include "platform/result.h"

namespace lumo {

inline constexpr int32_t kThumbnailWidth = 160;
inline constexpr int32_t kThumbnailHeight = 120;
inline constexpr uint32_t kThumbnailSegmentHeader = 66;  // segment bytes before the stream
// The segment length (J + 64) must fit its 16 bits.
inline constexpr uint32_t kMaxThumbnailStream = 65472;

// 160 x 120, 24 bits: the source scaled to 160 on its long side (a portrait source turned a
// quarter by the scaler in the same pass) between black bands. An 8-bit source gives a grey
// thumbnail in 24 bits, so the mark and the segment are the same for every file.
Result<PlainPicture> MakeThumbnail(ScalerObject* scaler, const RasterImage& source);

inline constexpr int kMarkSide = 32;
inline constexpr int32_t kMarkLeft = 63;
// The 32 x 32 red W on white, plane 0 blue, 1 green, 2 red, rows top-down.
using MarkPlanes = std::array<std::array<uint8_t, kMarkSide * kMarkSide>, 3>;
const MarkPlanes& WatermarkMark();
// Copies the mark into rows 0-31, columns 63-94 of a 24-bit thumbnail; false for anything else.
bool DrawWatermarkMark(const RasterImage& thumbnail);

// The 66 bytes that wrap a thumbnail stream of `jpeg_length` bytes into its segment.
std::array<uint8_t, kThumbnailSegmentHeader> ThumbnailSegmentHeader(uint32_t jpeg_length);
// Writes the segment header and the stream; the bytes written (J + 66).
Result<uint32_t> WriteThumbnailSegment(ReplacingFile& file, std::span<const uint8_t> jpeg);

enum class PictureRole { kTemplate, kMask, kWatermark, kGold };

// The canvas a layer picture is laid on and where it goes on it.
struct CanvasPlacement {
  int32_t width = 0;
  int32_t height = 0;
  Rect rect;
};
CanvasPlacement CanvasFor(PictureRole role, const Rect& layer_rect, int32_t page_width,
                          int32_t page_height, PrinterModel printer, PaperKind paper);

// A canvas of `width` x `height` in the picture's depth, every byte 255, with the picture copied
// in at `rect` (which must measure exactly the picture) and clipped to the canvas.
Result<PlainPicture> LayOnWhiteCanvas(const RasterImage& picture, const Rect& rect, int32_t width,
                                      int32_t height);
// The layer picture on its stored canvas, not yet turned.
Result<PlainPicture> StorePicture(PictureRole role, const RasterImage& picture,
                                  const Rect& layer_rect, int32_t page_width, int32_t page_height,
                                  PrinterModel printer, PaperKind paper);
// Replaces the picture by its turned copy; no turn leaves it as it is.
Status TurnPicture(PlainPicture& picture, QuarterTurn turn);

// Foil light, the rest dark, through the image-filter component's level inversion.
Result<PlainPicture> GoldToStoredForm(ImageFilterObject* filter, const RasterImage& gold);

// The layer picture laid on its canvas and turned in one pass: the same pixels as StorePicture
// followed by TurnPicture, without the unturned canvas.
Result<PlainPicture> TurnedCanvas(const RasterImage& picture, const CanvasPlacement& at,
                                  QuarterTurn turn);
// The JPEG stream of a layer picture on its canvas, in stored orientation and, for gold, in
// stored form (through `filter`): byte for byte the stream of the canvas made whole. Unturned,
// the canvas is never held whole: its rows are made a band at a time, or read straight from the
// picture where it covers them.
Result<std::vector<uint8_t>> EncodeStoredCanvas(const RasterImage& picture,
                                                const CanvasPlacement& at, QuarterTurn turn,
                                                bool gold, ImageFilterObject* filter, int quality);

// How the editor's writer turns a frame crop; `high` when the frame is higher than wide.
QuarterTurn CropTurn(bool landscape_page, PrinterModel printer, PaperKind paper, bool high);
// The part of the source inside `rect` (source coordinates; outside the source stays white),
// turned, then resampled to the fitted size.
Result<PlainPicture> CutFrameCrop(ScalerObject* scaler, const RasterImage& source, const Rect& rect,
                                  QuarterTurn turn, int32_t fitted_width, int32_t fitted_height);

// Each template byte t becomes trunc(m / 255 t + 255 - m) through the mask level m: opaque keeps
// the pixel, transparent turns white. Template 8 or 24 bits, mask 8 bits, the same size.
Status BlendOverWhite(const RasterImage& template_picture, const RasterImage& mask);

}  // namespace lumo
