// GIF writing through giflib: one frame of the whole picture. A mask or grey picture keeps its
// levels under a grey palette; a colour picture is reduced to 256 colours by giflib's median cut.

#include <gif_lib.h>

#include <cstring>
#include <unordered_map>
#include <vector>

#include "imaging/codec_formats.h"

namespace lumo::codec {
namespace {

// giflib hands over each chunk of output here; UserData is the vector whose address EncodeGif
// gives to EGifOpen. Returning the full length reports success, since giflib takes a shorter count
// as a write error.
int AppendGifBytes(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + length);
  return length;
}

// Serves the early returns in EncodeGif, which already carry a failure, so the result of closing
// is dropped. The success path releases the handle first and checks its own close.
struct GifWriterCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    EGifCloseFile(gif, &error);
  }
};

struct ColourMapFree {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

// Takes the code as a number, so nothing here depends on the GIF handle still being open.
// GifErrorString gives null for a code it does not know, and then `what` stands alone.
lumo::Failure GifWriteFailure(const char* what, int error) {
  const char* text = GifErrorString(error);
  return Status::Fail(std::string(what) + (text != nullptr ? std::string(": ") + text : ""));
}

// A picture of at most 256 colours keeps them exactly; the median cut would round them to five
// bits a channel, turning a white page light grey.
bool ExactPalette(const RasterImage& picture, std::vector<GifByteType>& indices,
                  ColorMapObject& map) {
  std::unordered_map<uint32_t, GifByteType> colours;
  const size_t w = size_t(picture.width);
  for (int32_t y = 0; y < picture.height; ++y) {
    const uint8_t* row = picture.Row(y);
    for (size_t x = 0; x < w; ++x) {
      const uint8_t* p = row + 3 * x;
      // The bytes lie blue, green, red: 0x10, 0x20, 0x30 give the key 0x302010.
      const uint32_t key = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
      // The size is read before the insertion, so colours are numbered from 0 in order of first
      // appearance. A 257th colour would wrap to index 0, but the size check below returns before
      // that index is used.
      auto [it, added] = colours.try_emplace(key, GifByteType(colours.size()));
      if (added) {
        if (colours.size() > 256) return false;
        map.Colors[it->second] = {p[2], p[1], p[0]};
      }
      indices[size_t(y) * w + x] = it->second;
    }
  }
  return true;
}

// One palette index per pixel, rows top-down, and the palette they index.
Status IndexPixels(const RasterImage& picture, std::vector<GifByteType>& indices,
                   std::unique_ptr<ColorMapObject, ColourMapFree>& map) {
  const size_t w = size_t(picture.width), h = size_t(picture.height);
  indices.assign(w * h, 0);
  // The colour count must be a power of two for giflib, so all 256 entries are made even when
  // fewer colours occur.
  map.reset(GifMakeMapObject(256, nullptr));
  if (!map) return OutOfMemory("the GIF palette");
  if (picture.bits == 8) {
    // An identity ramp: level 200 is index 200, so the grey bytes can serve as indices unchanged.
    for (int i = 0; i < 256; ++i) map->Colors[i] = {GifByteType(i), GifByteType(i), GifByteType(i)};
    for (size_t y = 0; y < h; ++y) std::memcpy(&indices[y * w], picture.Row(int32_t(y)), w);
    return Status::Ok();
  }
  // On false, `indices` and the palette are partly filled; that does no harm, because both are
  // outputs of GifQuantizeBuffer below.
  if (ExactPalette(picture, indices, *map)) return Status::Ok();
  // giflib's quantiser wants one plane per channel, so the interleaved pixels are split first.
  std::vector<GifByteType> red(w * h), green(w * h), blue(w * h);
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* row = picture.Row(int32_t(y));
    for (size_t x = 0; x < w; ++x) {
      blue[y * w + x] = row[3 * x];
      green[y * w + x] = row[3 * x + 1];
      red[y * w + x] = row[3 * x + 2];
    }
  }
  int size = 256;
  if (GifQuantizeBuffer(unsigned(w), unsigned(h), &size, red.data(), green.data(), blue.data(),
                        indices.data(), map->Colors) == GIF_ERROR)
    return Status::Fail("cannot reduce the picture to a GIF palette");
  return Status::Ok();
}

}  // namespace

Result<std::vector<uint8_t>> EncodeGif(const RasterImage& picture) {
  if (!picture.HasPixels() || (picture.bits != 8 && picture.bits != 24))
    return Status::Fail("only 8- and 24-bit pictures can be written as GIF");
  // GIF stores each side in 16 bits.
  if (picture.width > 65535 || picture.height > 65535)
    return Status::Fail("a GIF picture has at most 65535 pixels a side");
  std::vector<GifByteType> indices;
  std::unique_ptr<ColorMapObject, ColourMapFree> map;
  if (Status indexed = IndexPixels(picture, indices, map); !indexed) return indexed.failure();

  std::vector<uint8_t> bytes;
  int error = 0;
  // `bytes` is declared before `gif` and so outlives it; this matters because closing on an early
  // return can still append to it.
  std::unique_ptr<GifFileType, GifWriterCloser> gif(EGifOpen(&bytes, AppendGifBytes, &error));
  if (!gif) return GifWriteFailure("cannot start the GIF", error);
  // The palette goes in as the global one; the image descriptor then passes no local palette and
  // no interlacing, so rows follow from top to bottom.
  if (EGifPutScreenDesc(gif.get(), picture.width, picture.height, 8, 0, map.get()) == GIF_ERROR ||
      EGifPutImageDesc(gif.get(), 0, 0, picture.width, picture.height, false, nullptr) == GIF_ERROR)
    return GifWriteFailure("cannot write the GIF header", gif->Error);
  for (int32_t y = 0; y < picture.height; ++y) {
    if (EGifPutLine(gif.get(), &indices[size_t(y) * size_t(picture.width)], picture.width) ==
        GIF_ERROR)
      return GifWriteFailure("cannot write the GIF rows", gif->Error);
  }
  // Closing writes the trailer into `bytes`.
  GifFileType* raw = gif.release();
  // EGifCloseFile takes the handle with it, hence the release above: a handle still owned by `gif`
  // would be closed a second time.
  if (EGifCloseFile(raw, &error) == GIF_ERROR)
    return GifWriteFailure("cannot finish the GIF", error);
  return bytes;
}

}  // namespace lumo::codec
