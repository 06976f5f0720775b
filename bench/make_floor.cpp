// The floor for `lumo make` of a 4x6 template: the same work done by hand with bare libjpeg-turbo
// and libpng calls and nothing of the document model. It decodes the template, mask, watermark and
// gold pictures, tiles and levels the watermark, thresholds the gold, lays the stored canvases
// out, composes the page for the thumbnail, encodes the five streams and writes them to OUT.
//
//   make_floor TEMPLATE.jpg MASK.png WATERMARK.png GOLD.png OUT
//
// Single-threaded on purpose: it is the plain program a careful C programmer would write.

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// jpeglib.h needs size_t and FILE first.
#include <jpeglib.h>
#include <png.h>

namespace {

// Rows are stored top down without padding, so a colour row 1632 wide takes 4896 bytes and the
// next one follows directly. Colour pixels are in blue, green, red order, as DecodeJpeg asks for
// them. Row widens to size_t before multiplying, so the offset is not computed in int.
struct Picture {
  int width = 0;
  int height = 0;
  int channels = 0;  // 1 grey, 3 colour
  std::vector<uint8_t> pixels;
  uint8_t* Row(int y) { return pixels.data() + size_t(y) * size_t(width) * size_t(channels); }
  const uint8_t* Row(int y) const {
    return pixels.data() + size_t(y) * size_t(width) * size_t(channels);
  }
};

// Marked noreturn so that callers can go on after a check without a return path of their own.
[[noreturn]] void Die(const char* what, const char* path) {
  std::fprintf(stderr, "make_floor: %s: %s\n", path, what);
  std::exit(2);
}

std::vector<uint8_t> ReadAll(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) Die("cannot open", path);
  std::vector<uint8_t> bytes;
  uint8_t buffer[1 << 16];
  size_t n;
  // The file is read in 64 KiB pieces until fread delivers nothing, so its size need not be known
  // beforehand; an empty file gives an empty vector.
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

// The manager must stay the first member: libjpeg hands back a pointer to it, and JpegFail casts
// that pointer to the whole struct to reach the jump buffer.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return, and its default handler ends the process.
// Jumping back into DecodeJpeg turns a bad stream into a false result instead.
void JpegFail(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

bool DecodeJpeg(const std::vector<uint8_t>& bytes, Picture& out) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegFail;
  // The jump target is set before the first call that can fail. On an error control comes back
  // here with a non-zero value, and the decoder's memory is released before returning false; out
  // may be partly filled by then.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  // The output format has to be chosen after the header, which tells the number of components, and
  // before jpeg_start_decompress, which fixes the output layout.
  info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  out.width = int(info.output_width);
  out.height = int(info.output_height);
  out.channels = int(info.output_components);
  out.pixels.resize(size_t(out.width) * size_t(out.height) * size_t(out.channels));
  // libjpeg advances output_scanline itself as it delivers rows, so the counter both picks the
  // target row and ends the loop.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.Row(int(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// A read position in a byte vector that it points to but does not own.
struct PngReading {
  const std::vector<uint8_t>* bytes;
  size_t at;
};

void PngRead(png_structp png, png_bytep data, png_size_t length) {
  auto* r = static_cast<PngReading*>(png_get_io_ptr(png));
  // libpng expects exactly the requested length. png_error does not return but jumps to the setjmp
  // in DecodePngGrey, so the copy below is not reached for a short file.
  if (r->at + length > r->bytes->size()) png_error(png, "truncated");
  std::memcpy(data, r->bytes->data() + r->at, length);
  r->at += length;
}

// Grey levels of any PNG, as the layer loaders take them.
bool DecodePngGrey(const std::vector<uint8_t>& bytes, Picture& out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Errors raised by libpng from here on land in this branch, which frees both structs.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  PngReading reading{&bytes, 0};
  png_set_read_fn(png, &reading, PngRead);
  png_read_info(png, info);
  // These calls just register conversions: 16 bits down to 8, alpha dropped, palettes and small
  // grey depths widened. They must come before png_read_update_info, which works out the resulting
  // row layout.
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_palette_to_rgb(png);
  png_set_expand_gray_1_2_4_to_8(png);
  // This is still the type stored in the file, as the conversions are not applied yet. Colour and
  // palette files get a grey conversion: the 1 makes it silent for pixels that are not grey, and
  // the negative weights select libpng's defaults.
  const png_byte type = png_get_color_type(png, info);
  if (type & PNG_COLOR_MASK_COLOR || type == PNG_COLOR_TYPE_PALETTE)
    png_set_rgb_to_gray_fixed(png, 1, -1, -1);
  png_read_update_info(png, info);
  out.width = int(png_get_image_width(png, info));
  out.height = int(png_get_image_height(png, info));
  out.channels = 1;
  out.pixels.resize(size_t(out.width) * size_t(out.height));
  // png_read_image takes a table of row pointers and fills the whole picture in one call,
  // including interlaced files that need several passes.
  std::vector<png_bytep> rows(size_t(out.height));
  for (int y = 0; y < out.height; ++y) rows[size_t(y)] = out.Row(y);
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

std::vector<uint8_t> EncodeJpeg(const Picture& p, int quality) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  // The standard error manager is kept here, so a failed encode prints a message and ends the
  // program, and callers get no error result to check.
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  // Starting from a null buffer makes libjpeg allocate the output with malloc and enlarge it as
  // needed. The caller owns that memory, hence the std::free after the copy.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(p.width);
  info.image_height = JDIMENSION(p.height);
  info.input_components = p.channels;
  info.in_color_space = p.channels == 1 ? JCS_GRAYSCALE : JCS_EXT_BGR;
  // The defaults depend on the input colour space, so that is set first; the quality comes after
  // them because they install tables of their own.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // The cast is needed because libjpeg's row type is not const; the compressor just reads the
    // pixels.
    JSAMPROW row = const_cast<uint8_t*>(p.Row(int(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> stream(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return stream;
}

constexpr int kQuality = 75;
constexpr int kStoredWidth = 1664;  // the printer's watermark and gold canvases

// The lowest rows and leftmost columns of a larger source, a smaller one repeated.
Picture TileLevels(const Picture& source, int width, int height, const uint8_t (&map)[256]) {
  Picture out{width, height, 1, std::vector<uint8_t>(size_t(width) * size_t(height))};
  // A larger source is cut to the output size and a smaller one used whole; the tile is the
  // smaller of the two in each direction.
  const int tile_width = std::min(width, source.width);
  const int tile_height = std::min(height, source.height);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = out.Row(y);
    // Rows past the first tile copy the finished row one tile higher. With a source 1000 high, row
    // 1000 repeats row 0 and row 2000 repeats row 1000.
    if (y >= tile_height) {
      std::memcpy(row, out.Row(y - tile_height), size_t(width));
      continue;
    }
    // For a source 3000 high and an output of 2448, row 0 reads source row 552, so the lowest rows
    // are kept. A smaller source starts at its row 0.
    const uint8_t* s = source.Row(source.height - tile_height + y);
    for (int x = 0; x < tile_width; ++x) row[x] = map[s[x]];
    // The filled part doubles with each copy: a tile 500 wide grows to 1000 and then takes 632
    // more to reach 1632. A copy is no longer than what is already filled, so source and target do
    // not overlap and the pattern stays in step.
    for (int done = tile_width; done < width;) {
      const int n = std::min(done, width - done);
      std::memcpy(row + done, row, size_t(n));
      done += n;
    }
  }
  return out;
}

Picture Centred(const Picture& p, int width, uint8_t pad) {
  Picture out{width, p.height, 1, std::vector<uint8_t>(size_t(width) * size_t(p.height), pad)};
  // The width must not be below the picture's own. From 1632 to 1664 the padding is (1664 - 1632)
  // / 2 = 16 columns on either side.
  const int left = (width - p.width) / 2;
  for (int y = 0; y < p.height; ++y) std::memcpy(out.Row(y) + left, p.Row(y), size_t(p.width));
  return out;
}

// trunc(x / 255) for the products of two levels, without a division.
inline uint32_t Div255(uint32_t x) {
  // Exact for the values used here: 254 gives 255 >> 8 = 0, 255 gives 256 >> 8 = 1, and the
  // largest, 255 x 255 = 65025, gives 65280 >> 8 = 255.
  return (x + 1 + (x >> 8)) >> 8;
}

// The page as printed: template through its mask over white, then watermark and gold. Rows are
// worked byte by byte so the compiler's vector units take them.
Picture ComposePage(const Picture& art, const Picture& mask, const Picture& watermark,
                    const Picture& gold) {
  Picture page{art.width, art.height, 3, std::vector<uint8_t>(art.pixels.size())};
  const size_t n = size_t(art.width) * 3;
  // The one-channel layers are spread to three bytes a pixel, so the blending loop can use a
  // single index for all its inputs. The layers must match the size of the art; main checks the
  // mask and tiles the other two to fit.
  std::vector<uint8_t> m3(n), w3(n), g3(n);
  for (int y = 0; y < art.height; ++y) {
    const uint8_t* m = mask.Row(y);
    const uint8_t* w = watermark.Row(y);
    const uint8_t* g = gold.Row(y);
    for (int x = 0; x < art.width; ++x)
      for (int c = 0; c < 3; ++c) {
        m3[size_t(3 * x + c)] = m[x];
        w3[size_t(3 * x + c)] = w[x];
        // Level 1 marks gold after the thresholding in main; it becomes full coverage and the
        // other level, 255, none.
        g3[size_t(3 * x + c)] = g[x] == 1 ? 255 : 0;
      }
    const uint8_t* a = art.Row(y);
    uint8_t* d = page.Row(y);
    for (size_t i = 0; i < n; ++i) {
      // A mask of 255 keeps the art and a mask of 0 gives 255 x 255 / 255 = 255, white.
      uint32_t v = Div255((255u - m3[i]) * 255u + uint32_t(m3[i]) * a[i]);
      // The weights 223 and 32 add up to 255. A level of 200 under a light watermark of 210
      // becomes (44600 + 6720) / 255 = 201, and under a dark one of 110 it becomes 188.
      v = Div255(223u * v + 32u * w3[i]);
      // Where gold covers, the old value drops out and 255 / 255 = 1 remains in the three
      // channels; elsewhere v passes unchanged.
      d[i] = uint8_t(Div255((255u - g3[i]) * v + g3[i]));
    }
  }
  return page;
}

// Box average to the thumbnail's portrait size, turned a quarter into 160 x 120, black around.
Picture Thumbnail(const Picture& page) {
  // A 1632 x 2448 page gives 160 / 2448 x 1632 = 106.67, rounded to a width of 107.
  const int tw = int(160.0 / page.height * page.width + 0.5), th = 160;
  Picture small{tw, th, 3, std::vector<uint8_t>(size_t(tw) * th * 3)};
  for (int y = 0; y < th; ++y) {
    // A box ends where the next begins, so no source row is skipped or counted twice: 2448 rows
    // over 160 give 0 to 15, 15 to 30 and so on, some boxes being a row taller than others.
    const int y0 = y * page.height / th, y1 = (y + 1) * page.height / th;
    for (int x = 0; x < tw; ++x) {
      const int x0 = x * page.width / tw, x1 = (x + 1) * page.width / tw;
      uint32_t sum[3] = {0, 0, 0};
      for (int sy = y0; sy < y1; ++sy) {
        const uint8_t* r = page.Row(sy);
        for (int sx = x0; sx < x1; ++sx)
          for (int c = 0; c < 3; ++c) sum[c] += r[3 * sx + c];
      }
      const uint32_t n = uint32_t((y1 - y0) * (x1 - x0));
      for (int c = 0; c < 3; ++c) small.Row(y)[3 * x + c] = uint8_t(sum[c] / n);
    }
  }
  Picture thumb{160, 120, 3, std::vector<uint8_t>(160 * 120 * 3, 0)};
  // The turned page is tw rows high; with 107 the black band above it is (120 - 107) / 2 = 6 rows
  // and the one below takes the remaining 7.
  const int top = (120 - tw) / 2;
  // A clockwise quarter turn: the output column picks the source row counted from the bottom and
  // the output row picks the source column, so the page's bottom left corner lands at the top
  // left.
  for (int y = 0; y < tw; ++y)
    for (int x = 0; x < 160; ++x)
      std::memcpy(thumb.Row(top + y) + 3 * x, small.Row(th - 1 - x) + 3 * y, 3);
  return thumb;
}

// Lowest byte first, whatever the machine's own order: 0x0001E240 is written as 40 E2 01 00.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: make_floor TEMPLATE.jpg MASK.png WATERMARK.png GOLD.png OUT\n");
    return 1;
  }
  Picture art, mask, watermark_source, gold_source;
  // The channel count is looked at after a successful decode, so a grey JPEG is refused as well as
  // an unreadable file.
  if (!DecodeJpeg(ReadAll(argv[1]), art) || art.channels != 3) Die("not a colour JPEG", argv[1]);
  if (!DecodePngGrey(ReadAll(argv[2]), mask)) Die("not a PNG", argv[2]);
  if (!DecodePngGrey(ReadAll(argv[3]), watermark_source)) Die("not a PNG", argv[3]);
  if (!DecodePngGrey(ReadAll(argv[4]), gold_source)) Die("not a PNG", argv[4]);
  if (mask.width != art.width || mask.height != art.height) Die("mask size differs", argv[2]);

  // Three lookup tables over the 256 levels. Watermark levels below 161 become 110 and the rest
  // 210; gold levels below 129 become 1 and the rest 255. The stored gold is the inverse, so 1
  // turns into 254 and 255 into 0.
  uint8_t watermark_map[256], gold_map[256], gold_stored[256];
  for (int l = 0; l < 256; ++l) {
    watermark_map[l] = l < 161 ? 110 : 210;
    gold_map[l] = l < 129 ? 1 : 255;
    gold_stored[l] = uint8_t(255 - l);
  }
  const Picture watermark = TileLevels(watermark_source, art.width, art.height, watermark_map);
  const Picture gold = TileLevels(gold_source, art.width, art.height, gold_map);
  // Padding comes before inverting, so the 255 in the side strips turns into 0 just like the area
  // without gold. The uninverted picture is kept for ComposePage, which looks for level 1.
  Picture gold_canvas = Centred(gold, kStoredWidth, 255);
  for (uint8_t& v : gold_canvas.pixels) v = gold_stored[v];

  // The order of these pushes is the order in the file: thumbnail, template, mask, watermark,
  // gold.
  std::vector<std::vector<uint8_t>> streams;
  streams.push_back(EncodeJpeg(Thumbnail(ComposePage(art, mask, watermark, gold)), kQuality));
  streams.push_back(EncodeJpeg(art, kQuality));
  streams.push_back(EncodeJpeg(mask, kQuality));
  // The padding of 210 is the level that light watermark pixels are mapped to, so the strips
  // continue the light ground.
  streams.push_back(EncodeJpeg(Centred(watermark, kStoredWidth, 210), kQuality));
  streams.push_back(EncodeJpeg(gold_canvas, kQuality));

  // The fixed bytes come first, then each stream as a four-byte length followed by its data.
  std::vector<uint8_t> file = {0x54, 0x50, 0x00, 0x03, 0, 0, 0};
  for (const auto& s : streams) {
    Put32(file, uint32_t(s.size()));
    file.insert(file.end(), s.begin(), s.end());
  }
  std::FILE* f = std::fopen(argv[5], "wb");
  // fclose is checked too, because buffered bytes may be written out there and a full disk can
  // show up that late.
  if (f == nullptr || std::fwrite(file.data(), 1, file.size(), f) != file.size() ||
      std::fclose(f) != 0)
    Die("cannot write", argv[5]);
  return 0;
}
