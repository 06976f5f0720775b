// GIF through giflib, first frame only, read record by record so later frames are never decoded.
// The picture is the logical screen: the frame is drawn at its position over the background
// colour and clipped to the screen; a frame lying wholly outside leaves only background.

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/codec_formats.h"

namespace lumo::codec {
namespace {

// A read cursor over the encoded bytes. position never passes bytes.size(), so the subtraction in
// ReadGifBytes cannot wrap.
struct GifSource {
  std::span<const uint8_t> bytes;
  size_t position = 0;
};

// giflib's read callback. Near the end it hands over what is left and returns the short count:
// with 10 bytes left, a request for 16 gets 10 and the next gets 0, which giflib takes as a read
// error.
int ReadGifBytes(GifFileType* gif, GifByteType* out, int length) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  if (length <= 0) return 0;
  size_t n = std::min(size_t(length), source->bytes.size() - source->position);
  std::memcpy(out, source->bytes.data() + source->position, n);
  source->position += n;
  return int(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    // A deleter has no way to report, so the close error is dropped.
    DGifCloseFile(gif, &error);
  }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

Failure GifFailure(const char* what, int error) {
  // GifErrorString gives null for codes it does not know; the message is then `what` alone.
  const char* text = GifErrorString(error);
  return Status::Fail(std::string(what) + (text != nullptr ? std::string(": ") + text : ""));
}

// Leaves `gif` just past the first frame's descriptor.
Status OpenAtFirstFrame(GifSource& source, GifHandle& gif) {
  int error = 0;
  // giflib keeps the address of `source` as UserData, so callers declare the source before the
  // handle and it outlives every read.
  gif.reset(DGifOpen(&source, ReadGifBytes, &error));
  if (!gif) return GifFailure("GIF header unreadable", error);
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR)
      return GifFailure("GIF record unreadable", gif->Error);
    switch (type) {
      case IMAGE_DESC_RECORD_TYPE:
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
          return GifFailure("GIF frame header unreadable", gif->Error);
        return Status::Ok();
      case EXTENSION_RECORD_TYPE: {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
          return GifFailure("GIF extension unreadable", gif->Error);
        // An extension's sub-blocks must be drained up to the null block, or the next record type
        // would be read from the middle of its data.
        while (block != nullptr) {
          if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
            return GifFailure("GIF extension unreadable", gif->Error);
        }
        break;
      }
      case TERMINATE_RECORD_TYPE:
        return Status::Fail("GIF file without a picture");
      default:
        return Status::Fail("GIF record unreadable");
    }
  }
}

void CopyColours(const ColorMapObject* map, Palette& palette) {
  palette = Palette();
  if (map == nullptr || map->Colors == nullptr) return;
  // At most 256 entries, as many as a one-byte pixel can index.
  palette.count = std::clamp(map->ColorCount, 0, 256);
  for (int i = 0; i < palette.count; ++i) {
    palette.bgr[i][0] = map->Colors[i].Blue;
    palette.bgr[i][1] = map->Colors[i].Green;
    palette.bgr[i][2] = map->Colors[i].Red;
  }
}

struct FrameLayout {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool interlaced = false;
};

class GifDecoder final : public PictureDecoder {
 public:
  // Copies what it needs out of `gif`, because OpenGif closes that handle on return; only the view
  // of the bytes is kept.
  GifDecoder(std::span<const uint8_t> bytes, const GifFileType& gif) : bytes_(bytes) {
    info_.width = gif.SWidth;
    info_.height = gif.SHeight;
    info_.bits = 8;
    info_.palette = true;
    frame_ = {gif.Image.Left, gif.Image.Top, gif.Image.Width, gif.Image.Height,
              gif.Image.Interlace};
    // The frame's own colour map takes precedence over the global one.
    CopyColours(gif.Image.ColorMap != nullptr ? gif.Image.ColorMap : gif.SColorMap, palette_);
    // The background index belongs to the global map; without one the frame's colours serve.
    Palette global;
    CopyColours(gif.SColorMap, global);
    const Palette& background = gif.SColorMap != nullptr ? global : palette_;
    std::memcpy(background_, background.bgr[uint8_t(gif.SBackGroundColor)], 3);
  }

  Status ReadInto(const RasterImage& destination) override {
    Status fits = CheckDestination(info_, destination);
    if (!fits) return fits;
    // Each call parses again from the first byte with its own cursor, so ReadInto can be repeated.
    // A failure in the picture data leaves the destination partly drawn.
    GifSource source{bytes_};
    GifHandle gif;
    Status opened = OpenAtFirstFrame(source, gif);
    if (!opened) return opened;

    const uint8_t grey = GreyOf(background_[0], background_[1], background_[2]);
    uint8_t* first = destination.Row(0);
    for (int32_t x = 0; x < destination.width; ++x) {
      if (destination.bits == 8)
        first[x] = grey;
      else
        std::memcpy(first + 3 * x, background_, 3);
    }
    const size_t row_bytes = size_t(destination.width) * (destination.bits / 8);
    for (int32_t y = 1; y < destination.height; ++y)
      std::memcpy(destination.Row(y), first, row_bytes);

    // Frame positions are never negative, so only the right and bottom edges clip.
    const int32_t visible =
        frame_.left < info_.width ? std::min(frame_.width, info_.width - frame_.left) : 0;
    // giflib delivers whole frame lines, so the buffer has the frame's width even when clipped. On
    // a screen 100 wide, a frame 50 wide at left 80 has 20 visible pixels but still needs 50 bytes
    // here.
    std::vector<uint8_t> line(size_t(frame_.width));
    auto read_line = [&](int32_t y) -> bool {
      // The line is read before the clipping test: the compressed lines form one stream, and
      // skipping a hidden one would shift all that follow.
      if (DGifGetLine(gif.get(), line.data(), frame_.width) == GIF_ERROR) return false;
      const int64_t canvas_y = int64_t(frame_.top) + y;
      if (visible > 0 && canvas_y < info_.height) {
        uint8_t* row =
            destination.Row(int32_t(canvas_y)) + size_t(frame_.left) * size_t(destination.bits / 8);
        ConvertRow(SourceFormat::kPalette8, line.data(), &palette_, visible, destination.bits, row);
      }
      return true;
    };
    if (frame_.interlaced) {
      // Interlaced lines are stored in four passes. For a height of 10 they arrive as 0, 8, then
      // 4, then 2, 6, then 1, 3, 5, 7, 9.
      static constexpr int kStart[] = {0, 4, 2, 1};
      static constexpr int kStep[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass) {
        for (int32_t y = kStart[pass]; y < frame_.height; y += kStep[pass])
          if (!read_line(y)) return GifFailure("GIF picture data unreadable", gif->Error);
      }
    } else {
      for (int32_t y = 0; y < frame_.height; ++y)
        if (!read_line(y)) return GifFailure("GIF picture data unreadable", gif->Error);
    }
    return Status::Ok();
  }

 private:
  std::span<const uint8_t> bytes_;
  FrameLayout frame_;
  Palette palette_;
  uint8_t background_[3] = {};
};

}  // namespace

// Parses only up to the first frame's descriptor, so damaged picture data shows up in ReadInto and
// not here.
Result<std::unique_ptr<PictureDecoder>> OpenGif(std::span<const uint8_t> bytes) {
  GifSource source{bytes};
  GifHandle gif;
  Status opened = OpenAtFirstFrame(source, gif);
  if (!opened) return opened.failure();
  Status canvas = CheckPictureSize(gif->SWidth, gif->SHeight, 8);
  if (!canvas) return canvas.failure();
  // The frame can be larger than the screen and sets the size of ReadInto's line buffer, so it is
  // checked separately.
  Status frame = CheckPictureSize(gif->Image.Width, gif->Image.Height, 8);
  if (!frame) return Status::Fail("GIF frame size refused: " + frame.message());
  if (gif->Image.ColorMap == nullptr && gif->SColorMap == nullptr)
    return Status::Fail("GIF without a colour map");
  return std::unique_ptr<PictureDecoder>(std::make_unique<GifDecoder>(bytes, *gif));
}

}  // namespace lumo::codec
