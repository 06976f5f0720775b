// Saving a 4x6 template (template, mask, watermark, gold, two frames of group A) the way the Save
// command does, against bare libjpeg-turbo encodes of the same five streams at the same quality.
// The save includes everything around the encodes: composing the page, the thumbnail, laying the
// canvases, the gold filter, the frame blocks, writing, the sync and the rename.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "bench/bare_jpeg.h"
#include "bench/bench_support.h"
#include "editor/open_template.h"
#include "editor/save_template.h"
#include "imaging/picture_codec.h"
#include "platform/memory_manager.h"
#include "tests/fileformat/document_builder.h"

namespace {

using lumo::PlainPicture;
using lumo::Rect;

// Times complete template saves against bare JPEG encodes of the pictures such a save stores. A
// shared fixture builds the document once, saves it, then reads the file back and decodes its
// pictures, so the bare encodes work on what was really written. Saves go through a host that
// answers the file question with a fixed path, and they write to that path again each time. The
// quality constant is passed to the bare encodes only.
constexpr int kQuality = 75;
const Rect kFrames[] = {{200, 240, 1432, 1140}, {200, 1300, 1432, 2200}};

using lumo::bench::MakeLevels;

// Right and bottom edges are exclusive: the first frame takes x from 200 to 1431, 1232 columns.
// The mask is 0 exactly where this returns true.
bool InFrame(int x, int y) {
  for (const Rect& r : kFrames)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

// Answers the file dialog with one path and shows nothing.
class QuietHost : public lumo::SaveHost {
 public:
  explicit QuietHost(std::string path) : path_(std::move(path)) {}
  std::optional<std::string> AskFileName(const std::string&, const std::string&,
                                         const std::string&) override {
    return path_;
  }
  std::optional<uint8_t> AskQuality(uint8_t) override { return std::nullopt; }
  void ShowMessage(const std::string& text, const std::string&) override { last = text; }
  void SetBusy(bool) override {}
  std::string last;

 private:
  std::string path_;
};

// The document is built on the memory manager, so it must go first; the destructor empties it
// before the members are destroyed. A setup step that fails aborts the program, since no timing
// would mean anything without it.
struct Fixture {
  std::unique_ptr<lumo::MemoryManager> memory;
  lumo::test::BuiltDocument document;
  PlainPicture photo;
  PlainPicture mask;
  std::string path;
  std::vector<PlainPicture> streams;  // the five stored pictures, decoded from a first save

  Fixture() {
    const std::string folder = std::filesystem::temp_directory_path().string();
    memory = lumo::MemoryManager::Create(folder + "/lumo-save-bench.swap");
    if (!memory) std::abort();
    document = lumo::test::MakeDocument(*memory, 0, 0, 1);
    // The waves add at most 70 and 20 to 128, so levels stay between 38 and 218 and the clamp does
    // not cut any off.
    photo = MakeLevels(1632, 2448, 24, [](int x, int y, int c) {
      double v = 128 + 70 * std::sin(x * 0.004 + c) * std::cos(y * 0.003) +
                 20 * std::sin(x * 0.05 + y * 0.03);
      return uint8_t(std::clamp(int(v), 0, 255));
    });
    mask = MakeLevels(1632, 2448, 8,
                      [](int x, int y, int) { return uint8_t(InFrame(x, y) ? 0 : 255); });
    // A 4 x 4 grid of 64-pixel tiles. Tiles whose column and row numbers add up to 0, 3 or 6 are
    // dark, which is 6 of the 16.
    PlainPicture watermark = MakeLevels(
        256, 256, 8, [](int x, int y, int) { return uint8_t(((x / 64 + y / 64) % 3) ? 240 : 40); });
    PlainPicture gold = MakeLevels(1632, 2448, 8, [](int x, int y, int) {
      return uint8_t((x > 300 && x < 1300 && y < 200) ? 5 : 240);
    });
    if (!document.AddTemplate(photo.get(), mask.get()) ||
        !document.AddLevelLayer(false, watermark.image()) ||
        !document.AddLevelLayer(true, gold.image()))
      std::abort();
    for (const Rect& r : kFrames)
      if (!document.AddFrame(1, r)) std::abort();
    // The process id keeps two runs at the same time from saving over each other's file.
    path = folder + "/lumo-save-bench-" + std::to_string(::getpid()) + ".w4a";

    if (!Save()) std::abort();
    auto bytes = lumo::ReadFileBytes(path);
    lumo::TemplateFile reader(nullptr);
    if (!bytes || !reader.OpenMemory(*bytes, path)) std::abort();
    auto tags = reader.ReadTagTable();
    if (!tags) std::abort();
    for (const lumo::TagEntry& tag : *tags) {
      if (tag.tag < 0xAAE0 || tag.tag > 0xAAE4) continue;
      // The picture data starts 70 bytes into the first tag's entry and 4 bytes into the others.
      // The span below runs on to the end of the file, so the decoder must find the end of the
      // picture itself.
      const size_t skip = tag.tag == 0xAAE0 ? 70 : 4;
      auto span = std::span<const uint8_t>(*bytes).subspan(tag.offset + skip);
      // Opened first to learn the stream's own bit depth, so that a grey picture is decoded, and
      // later encoded again, as grey.
      auto info = lumo::OpenPictureDecoder(span, lumo::PictureType::kJpeg);
      if (!info) std::abort();
      auto decoded = lumo::DecodePicture(span, lumo::PictureType::kJpeg, (*info)->info().bits);
      if (!decoded) std::abort();
      streams.push_back(std::move(decoded->picture));
    }
    std::printf("template file: %zu bytes, %zu streams\n", bytes->size(), streams.size());
  }
  ~Fixture() {
    document = lumo::test::BuiltDocument();
    std::filesystem::remove(path);
  }

  // Each call uses a new host and a new set of composed pictures, so nothing kept in them carries
  // over to the next save.
  bool Save() {
    QuietHost host(path);
    lumo::ComposedPictures kept;
    return lumo::SaveTemplate({document.document.get(), 0, 0, nullptr}, host, &kept) ==
           lumo::SaveResult::kSaved;
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_Save(benchmark::State& state) {
  // Building the fixture happens before the timed loop. It has already saved once, so these
  // iterations do not include a first save's extra work.
  Fixture& f = Shared();
  for (auto _ : state) {
    if (!f.Save()) {
      state.SkipWithError("the save failed");
      break;
    }
  }
}
BENCHMARK(BM_Save)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The first save after the template changed also builds the layers' output caches.
void BM_SaveAfterTemplateChange(benchmark::State& state) {
  Fixture& f = Shared();
  lumo::PictureLayer* layer = f.document.doc().FindLayer(lumo::kTemplateName)->picture();
  for (auto _ : state) {
    // Only the save is meant to count, so the timer stands still while the same photo and mask are
    // set again.
    state.PauseTiming();
    if (!layer->images().SetLayerPictures(f.photo.get(), f.mask.get())) std::abort();
    state.ResumeTiming();
    if (!f.Save()) {
      state.SkipWithError("the save failed");
      break;
    }
  }
}
BENCHMARK(BM_SaveAfterTemplateChange)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_BareEncodes(benchmark::State& state) {
  const Fixture& f = Shared();
  for (auto _ : state) {
    size_t total = 0;
    // The sizes are added up and handed to DoNotOptimize so the encodes cannot be dropped as
    // unused.
    for (const PlainPicture& picture : f.streams)
      total += lumo::bench::BareEncode(picture.image(), kQuality);
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_BareEncodes)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  return lumo::bench::RunWithRatios(argc, argv, {{"save", "BM_Save", "BM_BareEncodes"}});
}
