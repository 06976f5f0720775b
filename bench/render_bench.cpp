// Rendering the editor's view of a full template (template picture with its mask, watermark,
// gold layer and ten photo frames on a 1632 x 2448 page at zoom 0.5) against a plain copy of the
// view picture's bytes, the floor any render has to pay.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_support.h"
#include "document/template_document.h"
#include "document/undo_history.h"
#include "imaging/raster_image.h"

namespace lumo {
namespace {

constexpr uint32_t kPageWidth = 1632;
constexpr uint32_t kPageHeight = 2448;
constexpr double kZoom = 0.5;

PlainPicture MakeArtwork(int width, int height, int bits) {
  PlainPicture p = PlainPicture::Create(width, height, bits);
  const int channels = bits / 8;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = p.Row(y);
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c)
        row[x * channels + c] =
            uint8_t(128 + 100 * std::sin(x * 0.01 + c) * std::cos(y * 0.013 - c));
  }
  return p;
}

// Opaque border with soft-edged windows where the photos show through.
PlainPicture MakeMask(int width, int height) {
  PlainPicture p = PlainPicture::Create(width, height, 8);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = p.Row(y);
    for (int x = 0; x < width; ++x) {
      const double dx = std::abs(std::fmod(x, width / 2.0) - width / 4.0) / (width / 4.0);
      const double dy = std::abs(std::fmod(y, height / 3.0) - height / 6.0) / (height / 6.0);
      row[x] = uint8_t(std::clamp(255.0 * (std::max(dx, dy) - 0.6) / 0.2, 0.0, 255.0));
    }
  }
  return p;
}

struct Scene {
  std::unique_ptr<MemoryManager> memory;
  std::unique_ptr<UndoHistory> history;
  std::unique_ptr<TemplateDocument> document;
  bool ready = false;
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

bool BuildScene(Scene& s) {
  s.memory = MemoryManager::Create("/nonexistent/Nalo2Temporary.tmp");
  if (!s.memory) return false;
  s.history = std::make_unique<UndoHistory>(s.memory.get());
  s.document = std::make_unique<TemplateDocument>(s.memory.get(), lumo::kPrinterKxR900);
  TemplateDocument& d = *s.document;
  d.SetDisplayScale(kZoom);
  if (!d.SetPageSize(kPageWidth, kPageHeight)) return false;
  d.SetUndoHistory(s.history.get());

  auto layer = [&](const char* name) {
    auto l = std::make_unique<PictureLayer>(s.memory.get(), s.history.get());
    l->SetName(name);
    return l;
  };
  const Rect page{0, 0, int32_t(kPageWidth), int32_t(kPageHeight)};
  {
    PlainPicture art = MakeArtwork(kPageWidth, kPageHeight, 24);
    PlainPicture mask = MakeMask(kPageWidth, kPageHeight);
    auto t = layer(kTemplateName);
    if (!t->images().SetLayerPictures(art.get(), mask.get())) return false;
    if (d.PlacePicture(std::move(t), true, true, nullptr) == nullptr) return false;
  }
  {
    PlainPicture source = MakeArtwork(kPageWidth, kPageHeight, 24);
    auto w = layer(kWaterMarkName);
    if (!w->images().SetWatermark(source.image())) return false;
    if (d.AddLayer(std::move(w), LayerKind::kPicture, page, nullptr) == nullptr) return false;
  }
  {
    PlainPicture source = MakeArtwork(kPageWidth / 2, kPageHeight / 2, 8);
    auto g = layer(kGoldName);
    if (!g->images().SetGold(source.image())) return false;
    if (d.AddLayer(std::move(g), LayerKind::kPicture, {400, 600, 1216, 1824}, nullptr) == nullptr)
      return false;
  }
  for (int i = 0; i < 10; ++i) {
    auto frame = std::make_unique<PhotoFrame>(uint32_t(1 + i % 4), s.history.get());
    frame->SetLineWidth(6);
    frame->SetLocked(i % 3 == 0);
    const int32_t x = 60 + (i % 2) * 800, y = 60 + (i / 2) * 470;
    if (d.AddLayer(std::move(frame), LayerKind::kPhotoFrame, {x, y, x + 700, y + 420}, nullptr) ==
        nullptr)
      return false;
  }
  return d.RenderView();
}

void BM_RenderView(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ready) {
    state.SkipWithError("scene not built");
    return;
  }
  for (auto _ : state) {
    s.document->MarkViewStale();
    const RasterImage* view = s.document->GetViewPicture();
    benchmark::DoNotOptimize(view->pixels[0]);
  }
}

void BM_CopyViewPicture(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ready) {
    state.SkipWithError("scene not built");
    return;
  }
  const RasterImage* view = s.document->GetViewPicture();
  std::vector<uint8_t> copy(view->ByteSize());
  for (auto _ : state) {
    std::memcpy(copy.data(), view->pixels, view->ByteSize());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_RenderView)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_CopyViewPicture)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace lumo

int main(int argc, char** argv) {
  lumo::Scene& scene = lumo::TheScene();
  scene.ready = lumo::BuildScene(scene);
  if (!scene.ready) std::fprintf(stderr, "render_bench: the template could not be built\n");
  int result = lumo::bench::RunWithRatios(argc, argv,
                                          {{"render_view", "BM_RenderView", "BM_CopyViewPicture"}});
  scene.document.reset();
  scene.history.reset();
  scene.memory.reset();
  return result;
}
