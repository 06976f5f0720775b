// JPEG decode and encode through our codec layer against bare libjpeg-turbo with the same settings
// (default DCT, quality 75), on a photo-sized picture in colour and in grey.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/bare_jpeg.h"
#include "bench/bench_support.h"
#include "imaging/picture_codec.h"

namespace {

using lumo::PictureType;
using lumo::PlainPicture;

// A colour picture at this size holds 1632 x 2448 x 3 = 11,985,408 bytes of pixels and a grey one
// a third of that.
constexpr int kWidth = 1632;
constexpr int kHeight = 2448;
constexpr int kQuality = 75;

// Gradients, soft detail and sensor-like noise: close enough to a photo for the entropy coder.
PlainPicture MakePhoto(int bits) {
  PlainPicture picture = PlainPicture::Create(kWidth, kHeight, bits);
  // The seed is fixed, so runs built with the same standard library encode the same pixels, and
  // their times can be compared.
  std::mt19937 random(1234);
  std::uniform_int_distribution<int> noise(-6, 6);
  // 24 bits give 3 channels and 8 bits give 1, so the inner loop also serves the grey picture.
  int channels = bits / 8;
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = picture.Row(y);
    double fy = double(y) / kHeight;
    for (int x = 0; x < kWidth; ++x) {
      double fx = double(x) / kWidth;
      for (int c = 0; c < channels; ++c) {
        // Adding c to the sine's angle shifts the wave between channels, so the colour picture has
        // real chroma to code. At x = y = c = 0 the sines vanish and v is 128 plus the noise, so
        // 122 to 134.
        double v = 128 + 70 * std::sin(6.0 * fx + c) * std::cos(4.0 * fy) + 40 * fx - 30 * fy;
        v += 12 * std::sin(x * 0.05 + y * 0.03) + noise(random);
        // The terms can reach 128 + 70 + 40 + 12 + 6 = 256 at the very most; the clamp keeps such
        // a sum at 255 where the cast would wrap it to 0.
        row[x * channels + c] = uint8_t(std::clamp(int(v), 0, 255));
      }
    }
  }
  return picture;
}

// Members are initialised in declaration order, so the pictures must stay above the streams that
// are encoded from them. Both decoders are fed these same streams, which makes their times
// comparable.
struct Inputs {
  PlainPicture colour = MakePhoto(24);
  PlainPicture grey = MakePhoto(8);
  std::vector<uint8_t> colour_jpeg =
      lumo::EncodePicture(PictureType::kJpeg, colour.image(), kQuality).value();
  std::vector<uint8_t> grey_jpeg =
      lumo::EncodePicture(PictureType::kJpeg, grey.image(), kQuality).value();
};

// The static is built on the first call, which main makes ahead of the benchmarks; later calls
// hand out the same object.
const Inputs& GetInputs() {
  static const Inputs inputs;
  return inputs;
}

// The target is allocated once, outside the timed loop, while opening the decoder is part of the
// time, since the bare side also starts from the compressed bytes in each round. The depth in bits
// has to match the stream: 24 for colour, 8 for grey.
void OurDecode(benchmark::State& state, const std::vector<uint8_t>& jpeg, int bits) {
  PlainPicture target = PlainPicture::Create(kWidth, kHeight, bits);
  for (auto _ : state) {
    auto decoder = lumo::OpenPictureDecoder(jpeg, PictureType::kJpeg);
    if (!decoder || !(*decoder)->ReadInto(target.image())) state.SkipWithError("decode failed");
    // Using a byte of the last row gives the optimiser a visible use of the decoded pixels.
    benchmark::DoNotOptimize(target.Row(kHeight - 1)[0]);
  }
}

void BM_OurDecodeRgb(benchmark::State& state) {
  OurDecode(state, GetInputs().colour_jpeg, 24);
}
void BM_OurDecodeGrey(benchmark::State& state) {
  OurDecode(state, GetInputs().grey_jpeg, 8);
}

void BareDecodeLoop(benchmark::State& state, const std::vector<uint8_t>& jpeg, int bits) {
  PlainPicture target = PlainPicture::Create(kWidth, kHeight, bits);
  // The row pointers stay valid for the whole loop because the target is not reallocated, so
  // building them is kept out of the time.
  std::vector<JSAMPROW> rows = lumo::bench::RowsOf(target.image());
  for (auto _ : state) {
    // JCS_EXT_BGR is a libjpeg-turbo extension that writes blue first during its own colour
    // conversion, so the reference needs no extra pass to swap channels.
    lumo::bench::BareDecode(jpeg, bits == 24 ? JCS_EXT_BGR : JCS_GRAYSCALE, rows);
    benchmark::DoNotOptimize(target.Row(kHeight - 1)[0]);
  }
}

void BM_BareDecodeRgb(benchmark::State& state) {
  BareDecodeLoop(state, GetInputs().colour_jpeg, 24);
}
void BM_BareDecodeGrey(benchmark::State& state) {
  BareDecodeLoop(state, GetInputs().grey_jpeg, 8);
}

// The encoded bytes are local to the loop body, so creating and releasing them counts in the time.
void OurEncode(benchmark::State& state, const PlainPicture& picture) {
  for (auto _ : state) {
    auto bytes = lumo::EncodePicture(PictureType::kJpeg, picture.image(), kQuality);
    if (!bytes) state.SkipWithError("encode failed");
    benchmark::DoNotOptimize(bytes->data());
  }
}

void BM_OurEncodeRgb(benchmark::State& state) {
  OurEncode(state, GetInputs().colour);
}
void BM_OurEncodeGrey(benchmark::State& state) {
  OurEncode(state, GetInputs().grey);
}

void BareEncodeLoop(benchmark::State& state, const PlainPicture& picture) {
  std::vector<JSAMPROW> rows = lumo::bench::RowsOf(picture.image());
  for (auto _ : state)
    benchmark::DoNotOptimize(lumo::bench::BareEncode(picture.image(), kQuality, rows));
}

void BM_BareEncodeRgb(benchmark::State& state) {
  BareEncodeLoop(state, GetInputs().colour);
}
void BM_BareEncodeGrey(benchmark::State& state) {
  BareEncodeLoop(state, GetInputs().grey);
}

// Medians of several repetitions, ours and the reference side by side, so drift hits both.
#define LUMO_CODEC_BENCH(name)        \
  BENCHMARK(name)                     \
      ->Unit(benchmark::kMillisecond) \
      ->MinTime(0.5)                  \
      ->Repetitions(7)                \
      ->ReportAggregatesOnly(true)

// With at least 0.5 s per repetition and 7 repetitions, a benchmark measures for 3.5 s or more,
// and the eight together for about 28 s.
LUMO_CODEC_BENCH(BM_OurDecodeRgb);
LUMO_CODEC_BENCH(BM_BareDecodeRgb);
LUMO_CODEC_BENCH(BM_OurDecodeGrey);
LUMO_CODEC_BENCH(BM_BareDecodeGrey);
LUMO_CODEC_BENCH(BM_OurEncodeRgb);
LUMO_CODEC_BENCH(BM_BareEncodeRgb);
LUMO_CODEC_BENCH(BM_OurEncodeGrey);
LUMO_CODEC_BENCH(BM_BareEncodeGrey);

}  // namespace

int main(int argc, char** argv) {
  GetInputs();  // build the pictures before any timing
  // The second and third strings repeat the function names that the macro registers, ours first
  // and the bare one after it. Renaming a benchmark means changing its string here too.
  return lumo::bench::RunWithRatios(argc, argv,
                                    {
                                        {"decode_rgb", "BM_OurDecodeRgb", "BM_BareDecodeRgb"},
                                        {"decode_grey", "BM_OurDecodeGrey", "BM_BareDecodeGrey"},
                                        {"encode_rgb", "BM_OurEncodeRgb", "BM_BareEncodeRgb"},
                                        {"encode_grey", "BM_OurEncodeGrey", "BM_BareEncodeGrey"},
                                    });
}
