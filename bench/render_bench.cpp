// Rendering the editor's view of a full template (template picture with its mask, watermark,
// gold layer and ten photo frames on a 1632 x 2448 page at zoom 0.5) against a plain copy of the
// view picture's bytes, the floor any render has to pay, and against QPainter drawing the same
// scene from cached layers.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>

#include "bench/bench_support.h"
#include "document/template_document.h"
#include "document/undo_history.h"
#include "imaging/compositing.h"
#include "imaging/raster_image.h"
#include "imaging/view_render.h"

namespace lumo {
namespace {

// Builds one document scene and one QPainter scene up front, then times redraws of the document, a
// plain copy of its view picture and the QPainter drawing. The document benchmarks share one
// static scene and stop with an error while its ready flag is false. The redraw benchmarks mark
// the view stale, wholly or by a rectangle, and then fetch the view picture, which makes the fetch
// do the drawing. Variants wrap the full redraw with another pixel path or thread count and set it
// back afterwards. The document scene is taken down in main, users before what they use.
constexpr uint32_t kPageWidth = 1632;
constexpr uint32_t kPageHeight = 2448;
constexpr double kZoom = 0.5;

// The level is 128 plus or minus at most 100, so it stays within 28 to 228 and the cast to a byte
// cannot wrap. The result depends on the arguments alone, which gives the document and the
// QPainter scene identical artwork.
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
      // Distance from the centre of the current window, 0 at the centre and 1 at its edge. With a
      // width of 1632 the pattern repeats every 816 pixels: x = 408 gives 0 and x = 0 gives 1.
      // Rows repeat every third of the height, which makes two columns of three windows.
      const double dx = std::abs(std::fmod(x, width / 2.0) - width / 4.0) / (width / 4.0);
      const double dy = std::abs(std::fmod(y, height / 3.0) - height / 6.0) / (height / 6.0);
      // Up to 0.6 of the way out the mask is 0, from 0.8 on it is 255, and it rises linearly
      // between them: 0.7 gives about 127. Taking the larger of the two distances makes the
      // windows rectangular.
      row[x] = uint8_t(std::clamp(255.0 * (std::max(dx, dy) - 0.6) / 0.2, 0.0, 255.0));
    }
  }
  return p;
}

// The document and the history hold raw pointers into the members declared above them. Members are
// destroyed in reverse order, so keep memory first and document last.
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

  // Each picture layer gets the same memory manager and undo history as the document. The caller
  // owns the layer until it is moved into the document.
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
    if (d.PlacePicture(std::move(t), Placement::kFillPage, nullptr) == nullptr) return false;
  }
  {
    PlainPicture source = MakeArtwork(kPageWidth, kPageHeight, 24);
    auto w = layer(kWaterMarkName);
    if (!w->images().SetWatermark(source.image())) return false;
    if (d.AddLayer(std::move(w), LayerKind::kPicture, page, nullptr) == nullptr) return false;
  }
  {
    // The gold source is 816 x 1224, exactly the size of the rectangle it is placed in (1216 - 400
    // by 1824 - 600), so it is not stretched on the page.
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
    // Two columns and five rows. The last frame, i = 9, starts at (860, 1940) and ends at (1560,
    // 2360), still inside the page. BuildPainterScene repeats this formula, so change both
    // together.
    const int32_t x = 60 + (i % 2) * 800, y = 60 + (i / 2) * 470;
    if (d.AddLayer(std::move(frame), LayerKind::kPhotoFrame, {x, y, x + 700, y + 420}, nullptr) ==
        nullptr)
      return false;
  }
  // A first render here lets a failure show up as an unready scene instead of inside a timed loop.
  return d.RenderView();
}

void BM_RenderView(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ready) {
    state.SkipWithError("scene not built");
    return;
  }
  for (auto _ : state) {
    // Marking inside the loop gives each iteration the whole view to redraw; otherwise the loop
    // would time little more than the fetch.
    s.document->MarkViewStale();
    const RasterImage* view = s.document->GetViewPicture();
    benchmark::DoNotOptimize(view->pixels[0]);
  }
}

// The redraw after a drag moves one frame back and forth by 40 view pixels: only where the frame
// was and is now is drawn again.
void BM_RenderDrag(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ready) {
    state.SkipWithError("scene not built");
    return;
  }
  Layer* frame = s.document->last()->layer();
  const Rect home = frame->view_rect();
  const Rect away{home.left + 40, home.top + 40, home.right + 40, home.bottom + 40};
  bool out = false;
  for (auto _ : state) {
    // The old rectangle has to be read before the move, because the stale area must cover both
    // places. A 350 x 210 frame moved by 40 both ways gives a union of 390 x 250, about a tenth of
    // the 816 x 1224 view.
    const Rect before = frame->view_rect();
    frame->SetViewRect(out ? home : away);
    out = !out;
    s.document->MarkViewStale(UnionOf(before, frame->view_rect()));
    const RasterImage* view = s.document->GetViewPicture();
    benchmark::DoNotOptimize(view->pixels[0]);
  }
  // The loop may stop after an odd number of moves, so the frame is put back and the whole view
  // marked stale for whichever benchmark comes next.
  frame->SetViewRect(home);
  s.document->MarkViewStale();
}

void BM_CopyViewPicture(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ready) {
    state.SkipWithError("scene not built");
    return;
  }
  // Fetched before the loop, so any pending redraw is finished and only the copy is timed.
  const RasterImage* view = s.document->GetViewPicture();
  std::vector<uint8_t> copy(view->ByteSize());
  for (auto _ : state) {
    std::memcpy(copy.data(), view->pixels, view->ByteSize());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
}

// The same scene drawn by QPainter from view-size layers cached as premultiplied ARGB (its
// fastest source form): template with the mask as alpha, watermark at its opacity, gold with its
// mask, and the ten frames as rectangles, onto a 32-bit view.
struct PainterScene {
  QImage background, target, art, watermark, gold;
  QRect gold_rect;
  std::vector<std::pair<QRect, QColor>> frames;
};

// Reads 24-bit pixels as blue, green, red and other depths as one grey byte. The alpha comes from
// the mask, which must cover the picture's full size, or else from the constant. It is set before
// scaling, so soft mask edges are smoothed along with the colours.
QImage ToArgb(const PlainPicture& picture, const PlainPicture* mask, int alpha, int width,
              int height) {
  const RasterImage& p = picture.image();
  QImage out(p.width, p.height, QImage::Format_ARGB32);
  for (int y = 0; y < p.height; ++y) {
    const uint8_t* s = p.pixels + size_t(y) * size_t(p.stride);
    const uint8_t* m =
        mask ? mask->image().pixels + size_t(y) * size_t(mask->image().stride) : nullptr;
    auto* d = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < p.width; ++x) {
      const int a = m ? m[x] : alpha;
      d[x] = p.bits == 24 ? qRgba(s[3 * x + 2], s[3 * x + 1], s[3 * x], a)
                          : qRgba(s[x], s[x], s[x], a);
    }
  }
  return out.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

PainterScene& ThePainterScene() {
  static PainterScene scene;
  return scene;
}

bool BuildPainterScene(PainterScene& s) {
  const int vw = int(kPageWidth * kZoom), vh = int(kPageHeight * kZoom);
  s.background = QImage(vw, vh, QImage::Format_RGB32);
  s.background.fill(Qt::white);
  // A deep copy with the same size and format, so both images have equal byte counts and the
  // memcpy in BM_RenderQPainter fits.
  s.target = s.background.copy();
  PlainPicture art = MakeArtwork(kPageWidth, kPageHeight, 24);
  PlainPicture mask = MakeMask(kPageWidth, kPageHeight);
  s.art = ToArgb(art, &mask, 255, vw, vh);
  s.watermark = ToArgb(MakeArtwork(kPageWidth, kPageHeight, 24), nullptr, 32, vw, vh);
  // The document's gold rectangle at zoom 0.5: origin (200, 300), size 408 x 612.
  s.gold_rect = QRect(int(400 * kZoom), int(600 * kZoom), int(816 * kZoom), int(1224 * kZoom));
  s.gold = ToArgb(MakeArtwork(kPageWidth / 2, kPageHeight / 2, 8), nullptr, 255,
                  s.gold_rect.width(), s.gold_rect.height());
  for (int i = 0; i < 10; ++i) {
    const int x = 60 + (i % 2) * 800, y = 60 + (i / 2) * 470;
    s.frames.push_back({QRect(int(x * kZoom), int(y * kZoom), int(700 * kZoom), int(420 * kZoom)),
                        QColor::fromHsv(i * 36, 255, 255)});
  }
  return !s.art.isNull() && !s.watermark.isNull() && !s.gold.isNull();
}

void BM_RenderQPainter(benchmark::State& state) {
  PainterScene& s = ThePainterScene();
  for (auto _ : state) {
    // Starts from a white page again; without this the translucent layers would pile up over the
    // previous iteration's result.
    std::memcpy(s.target.bits(), s.background.constBits(), size_t(s.target.sizeInBytes()));
    QPainter painter(&s.target);
    painter.drawImage(0, 0, s.art);
    painter.drawImage(0, 0, s.watermark);
    painter.drawImage(s.gold_rect.topLeft(), s.gold);
    for (const auto& [rect, colour] : s.frames) {
      // A pen of 3 is the document's line width of 6 at zoom 0.5.
      painter.setPen(QPen(colour, 3));
      painter.drawRect(rect);
    }
    painter.end();
    benchmark::DoNotOptimize(s.target.constBits());
  }
}

// The render again with each instruction set this processor can run.
void BM_RenderViewOn(benchmark::State& state, PixelPath path) {
  // Remembers the path in use so that benchmarks running later are not left on the one tried here.
  const PixelPath chosen = CurrentPixelPath();
  UsePixelPath(path);
  BM_RenderView(state);
  UsePixelPath(chosen);
}

// On the calling thread alone, as QPainter draws.
void BM_RenderViewOneThread(benchmark::State& state) {
  SetViewRenderThreads(1);
  BM_RenderView(state);
  SetViewRenderThreads(4);
}

// Real time is used because a render may spread over several threads, and the main thread's CPU
// time would miss the others' work.
BENCHMARK(BM_RenderView)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RenderViewOneThread)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RenderDrag)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_CopyViewPicture)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RenderQPainter)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace lumo

int main(int argc, char** argv) {
  lumo::Scene& scene = lumo::TheScene();
  scene.ready = lumo::BuildScene(scene);
  if (!scene.ready) std::fprintf(stderr, "render_bench: the template could not be built\n");
  if (!lumo::BuildPainterScene(lumo::ThePainterScene()))
    std::fprintf(stderr, "render_bench: the QPainter scene could not be built\n");
  // Goals refer to benchmarks by their registered names, so renaming a function or changing the
  // prefix built below means changing the strings here too.
  std::vector<lumo::bench::RatioGoal> goals = {
      {"render_view", "BM_RenderView", "BM_CopyViewPicture"},
      {"render_vs_qpainter", "BM_RenderView", "BM_RenderQPainter"},
      {"render_vs_qpainter_1thread", "BM_RenderViewOneThread", "BM_RenderQPainter"},
      {"render_drag_vs_view", "BM_RenderDrag", "BM_RenderView"}};
  std::printf("render_bench: blend loops for %s\n", lumo::PixelPathName(lumo::CurrentPixelPath()));
  // These benchmarks have to be registered before RunWithRatios starts, and each adds a goal under
  // the same name.
  for (lumo::PixelPath path : lumo::AvailablePixelPaths()) {
    const std::string name = std::string("BM_RenderView_") + lumo::PixelPathName(path);
    benchmark::RegisterBenchmark(name.c_str(), lumo::BM_RenderViewOn, path)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    goals.push_back({std::string("render_vs_qpainter.") + lumo::PixelPathName(path), name,
                     "BM_RenderQPainter"});
  }
  int result = lumo::bench::RunWithRatios(argc, argv, goals);
  scene.document.reset();
  scene.history.reset();
  scene.memory.reset();
  return result;
}
