// Opening a 4x6 template (template, mask, watermark, gold, two frames of group A) the way Open
// and `lumo info` do, against bare libjpeg-turbo decodes of the same five streams.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "bench/bench_support.h"
#include "bench/card_levels.h"
#include "editor/open_template.h"
#include "imaging/picture_codec.h"
#include "tests/fileformat/template_builder.h"

namespace {

using lumo::PlainPicture;

constexpr int kWidth = 1632, kHeight = 2448, kWide = 1664;

using lumo::bench::CardGold;
using lumo::bench::CardMask;
using lumo::bench::CardPhoto;
using lumo::bench::CardWatermark;
using lumo::bench::MakeLevels;

// Holds both sides of the comparison: the path of the finished file for BM_OpenTemplate, and the
// builder with the separate streams that went into it for BM_BareDecodes.
struct Fixture {
  lumo::test::TemplateBuilder builder;
  std::string path;

  Fixture() {
    auto jpeg = [](const PlainPicture& p) { return lumo::test::JpegOf(p.image(), 75); };
    builder.thumbnail = jpeg(MakeLevels(160, 120, 24, CardPhoto));
    builder.template_stream = jpeg(MakeLevels(kWidth, kHeight, 24, CardPhoto));
    builder.mask_stream = jpeg(MakeLevels(kWidth, kHeight, 8, CardMask));
    builder.watermark_stream = jpeg(MakeLevels(kWide, kHeight, 8, CardWatermark));
    builder.gold_stream = jpeg(MakeLevels(kWide, kHeight, 8, CardGold));
    builder.frames = {{200, 240, 1232, 900, 1, 0}, {200, 1300, 1232, 900, 1, 0}};
    builder.stored_width = kWidth;
    // The process id keeps runs at the same time from sharing a file.
    path = (std::filesystem::temp_directory_path() /
            ("lumo-open-bench-" + std::to_string(::getpid()) + ".w4a"))
               .string();
    std::vector<uint8_t> bytes = builder.Build().bytes;
    // Without the file there is nothing to measure, so the program stops here.
    if (!lumo::WriteFileBytes(path, bytes)) std::abort();
    std::printf("template file: %zu bytes\n", bytes.size());
  }
  ~Fixture() { std::filesystem::remove(path); }
};

// A static in a function, so the file is made when the first benchmark asks for it, ahead of its
// timed loop, and removed when the program exits normally.
Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_OpenTemplate(benchmark::State& state) {
  const Fixture& f = Shared();
  for (auto _ : state) {
    // The template is opened by path, so finding and reading the file counts here, while the
    // reference decodes streams already in memory. The outcome is local to the loop, so its
    // release is timed as well.
    lumo::OpenTemplateOutcome outcome = lumo::OpenTemplate(f.path);
    // The opened template is used after this check has passed; a failure reports the detail text
    // and leaves the loop.
    if (!outcome.ok()) {
      state.SkipWithError(outcome.detail.c_str());
      break;
    }
    benchmark::DoNotOptimize(outcome.opened->template_picture.image().pixels);
  }
}
BENCHMARK(BM_OpenTemplate)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// The pixels come from calloc, so they must go back through free; the default deleter would call
// delete.
struct FreeBlock {
  void operator()(uint8_t* p) const { std::free(p); }
};
using Block = std::unique_ptr<uint8_t, FreeBlock>;

// libjpeg-turbo straight into a new buffer, at the stream's own depth.
Block BareDecode(const std::vector<uint8_t>& stream) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr error;
  // The standard error manager ends the process on a broken stream, which is enough for streams
  // the fixture has just encoded.
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_decompress(&cinfo);
  // libjpeg reads straight from the vector without copying it, so the stream must outlive the
  // decode.
  jpeg_mem_src(&cinfo, stream.data(), stream.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = cinfo.num_components == 1 ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_start_decompress(&cinfo);
  // Rows are rounded up to a multiple of four bytes: 321 becomes 324, while 4896 for a colour row
  // of 1632 stays as it is.
  size_t row = (size_t(cinfo.output_width) * cinfo.output_components + 3) & ~size_t(3);
  auto* pixels = static_cast<uint8_t*>(std::calloc(row, cinfo.output_height));
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW line = pixels + row * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &line, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  // Passing the pointer on makes the buffer count as used, so the decoded pixels cannot be
  // optimised away.
  benchmark::DoNotOptimize(pixels);
  return Block(pixels);
}

void BM_BareDecodes(benchmark::State& state) {
  const lumo::test::TemplateBuilder& b = Shared().builder;
  for (auto _ : state) {
    // All five pictures live until the end, as an opened template's do.
    Block pictures[5];
    int i = 0;
    // The array above has one slot for each stream in this list, so the two must grow together.
    // The blocks add up to about 24 MB, nearly half of it the colour template, and are freed at
    // the end of each round.
    for (const auto* stream :
         {&b.thumbnail, &b.template_stream, &b.mask_stream, &b.watermark_stream, &b.gold_stream})
      pictures[i++] = BareDecode(*stream);
  }
}
// Same unit, minimum time and repetitions as BM_OpenTemplate, so the two results can be divided.
BENCHMARK(BM_BareDecodes)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  // Repetitions of the two alternate in random order, so that both meet the same machine load.
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  // The flag goes behind the program name, which must remain first, and the count is taken
  // afterwards so that it includes the new entry.
  args.insert(args.begin() + 1, interleave);
  int count = int(args.size());
  return lumo::bench::RunWithRatios(count, args.data(),
                                    {{"open", "BM_OpenTemplate", "BM_BareDecodes"}});
}
