// The page-layout engine's file on a 6x9 page (template and mask, three groups): writing and
// reading a whole vpg against libpng's own compression and decompression of the same two pictures
// with the same settings, the floor under any lossless layout.

#include <png.h>

#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "pagelayout/engine/vpg_file.h"

namespace {

constexpr int32_t kWidth = 1844, kHeight = 2740;

uint8_t TemplateLevel(int x, int y, int c) {
  // The slope in x grows with the channel, and the product term bends the ramps so that
  // neighbouring rows differ. The sum wraps at 256: x = 100, y = 10, c = 1 gives 200 + 30 + 7 =
  // 237.
  return uint8_t((x * (c + 1) + y * 3 + ((x * y) >> 7)) & 0xFF);
}
uint8_t MaskLevel(int x, int y, int) {
  // Two rectangular holes; the second runs on to the right and bottom edges of the page. The
  // channel is ignored, so the three bytes of a mask pixel are equal.
  const bool hole = (x > 100 && x < 900 && y > 150 && y < 1300) || (x > 950 && y > 1400);
  return hole ? 0 : 255;
}

// The records, groups and content point at one another and at the pictures inside this same
// object, so it must stay where it was built; a copy would still point into the original.
struct Page {
  lumo::PlainPicture templ = lumo::bench::MakeLevels(kWidth, kHeight, 24, TemplateLevel);
  // The engine's mask: 24-bit grey, as the bridge hands it over.
  lumo::PlainPicture mask = lumo::bench::MakeLevels(kWidth, kHeight, 24, MaskLevel);
  PictureRecord t{}, m{};
  std::vector<FramePosition> positions{{120, 170}, {950, 170}, {120, 1420}};
  FrameGroup groups[3]{};
  PageContent content{};
  PageModeData record{};

  Page() {
    for (auto [p, r] : {std::pair{&templ, &t}, std::pair{&mask, &m}}) {
      // The record borrows the pixels and stride of the picture, which keeps ownership and lives
      // as long as the page.
      const lumo::RasterImage& i = p->image();
      *r = {0, i.width, i.height, i.stride, 1, 24, i.pixels};
    }
    for (int g = 0; g < 3; ++g) {
      // Each group gets one position and a link to the next; the last keeps its null link, which
      // ends the list.
      groups[g] = {sizeof(FrameGroup), 1, &positions[std::size_t(g)], 700, 1000, {}, nullptr};
      if (g < 2) groups[g].next = &groups[g + 1];
    }
    content.size = sizeof(PageContent);
    // Both counts are 3 because the three groups hold a single position each. They have to be
    // changed along with the list.
    content.frame_count = content.group_count = 3;
    content.template_present = content.mask_present = 1;
    content.template_picture = &t;
    content.mask = &m;
    content.first_group = groups;
    record.size = sizeof(PageModeData);
    record.page_height = kHeight;
    record.page_width = kWidth;
    record.content = &content;
  }
};

// The static gives the page one fixed address, as its inner pointers need, and lets the benchmarks
// share the same pictures.
Page& SharedPage() {
  static Page page;
  return page;
}

// libpng alone: the template as RGB and the mask's first bytes as grey, fast compression.
std::vector<uint8_t> BarePng(const PictureRecord& p, bool grey, std::vector<uint8_t>* scratch) {
  const uint8_t* rows = p.pixels;
  png_int_32 stride = p.stride;
  if (grey) {
    // The caller passes the scratch buffer in, so after the first round its memory is reused and
    // not allocated anew in the timed loop.
    scratch->resize(std::size_t(p.width) * p.height);
    // Taking the first of three bytes loses nothing, since the mask's channels are equal, and
    // leaves libpng a third of the data to compress.
    for (int32_t y = 0; y < p.height; ++y)
      for (int32_t x = 0; x < p.width; ++x)
        (*scratch)[std::size_t(y) * p.width + x] = p.pixels[std::size_t(y) * p.stride + 3 * x];
    rows = scratch->data();
    stride = p.width;
  }
  png_image image;
  // The simplified libpng interface needs a zeroed struct with the version filled in before its
  // first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(p.width);
  image.height = png_uint_32(p.height);
  image.format = grey ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
  image.flags = PNG_IMAGE_FLAG_FAST;
  // The macro gives an upper bound for the compressed size, so one call is enough. The call then
  // sets size to the real length, and the vector is cut to it.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  std::vector<uint8_t> out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, rows, stride, nullptr);
  out.resize(size);
  return out;
}

void BM_VpgWrite(benchmark::State& state) {
  Page& page = SharedPage();
  for (auto _ : state) {
    auto bytes = lumo::vpg::EncodePage(page.record);
    if (!bytes) state.SkipWithError(bytes.error().c_str());
    benchmark::DoNotOptimize(bytes);
  }
}

void BM_PngWriteBare(benchmark::State& state) {
  Page& page = SharedPage();
  std::vector<uint8_t> scratch;
  for (auto _ : state) {
    // One round writes two separate PNGs, the counterpart of the template and mask in a single
    // vpg.
    auto a = BarePng(page.t, false, &scratch);
    auto b = BarePng(page.m, true, &scratch);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
  }
}

void BM_VpgRead(benchmark::State& state) {
  // The page is encoded once before the loop, so just reading is timed.
  auto bytes = lumo::vpg::EncodePage(SharedPage().record);
  for (auto _ : state) {
    PageModeData read{};
    if (!lumo::vpg::DecodePage(*bytes, &read)) state.SkipWithError("unreadable");
    // Releasing the decoded page in the same round keeps memory from piling up, and its cost is
    // part of the measured time.
    lumo::vpg::FreePage(&read);
  }
}

void BM_PngReadBare(benchmark::State& state) {
  Page& page = SharedPage();
  std::vector<uint8_t> scratch;
  const std::vector<uint8_t> streams[2] = {BarePng(page.t, false, &scratch),
                                           BarePng(page.m, true, &scratch)};
  // Sized for the larger picture, the template with at least 1844 x 3 = 5532 bytes a row; the grey
  // mask needs 1844 a row and reuses the same buffer.
  std::vector<uint8_t> pixels(std::size_t(page.t.stride) * kHeight);
  for (auto _ : state) {
    for (int i = 0; i < 2; ++i) {
      png_image image;
      std::memset(&image, 0, sizeof image);
      image.version = PNG_IMAGE_VERSION;
      png_image_begin_read_from_memory(&image, streams[i].data(), streams[i].size());
      // The format is set between the two calls because the first one fills it in from the header
      // and the second delivers pixels in whatever it says. Both match how BarePng wrote the
      // streams.
      image.format = i == 0 ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
      png_image_finish_read(&image, nullptr, pixels.data(), i == 0 ? page.t.stride : kWidth,
                            nullptr);
    }
    benchmark::DoNotOptimize(pixels.data());
  }
}

// These run without repetitions, so each result is a single measurement of at least one second.
BENCHMARK(BM_VpgWrite)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PngWriteBare)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_VpgRead)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PngReadBare)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  // Each entry has a label, our benchmark and its libpng floor; the last two must equal the
  // registered function names.
  return lumo::bench::RunWithRatios(argc, argv,
                                    {{"vpg_write", "BM_VpgWrite", "BM_PngWriteBare"},
                                     {"vpg_read", "BM_VpgRead", "BM_PngReadBare"}});
}
