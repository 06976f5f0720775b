// The layer loaders: template picture and mask from files or pictures, watermark and gold pairs.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "imaging/compositing.h"
#include "imaging/layer_images.h"
#include "imaging/picture_codec.h"
#include "platform/qk_picture_reader.h"
#include "platform/side_by_side.h"
#include "platform/zeroed_memory.h"

namespace lumo {
namespace {

// One row of 8-bit levels: the byte of an 8-bit picture, the grey of a 24-bit one.
void LevelRow(const RasterImage& source, int32_t y, uint8_t* out) {
  const uint8_t* s = source.Row(y);
  if (source.bits == 8) {
    std::memcpy(out, s, size_t(source.width));
    return;
  }
  for (int32_t x = 0; x < source.width; ++x, s += 3) out[x] = GreyOf(s[0], s[1], s[2]);
}

struct Decoded {
  std::vector<uint8_t> bytes;  // the decoder reads from these
  std::unique_ptr<PictureDecoder> decoder;
};

Result<Decoded> OpenFile(const std::string& path) {
  PictureType type = PictureTypeFromName(path);
  if (type == PictureType::kUnknown) return Status::Fail(path + ": " + kNotAPictureName);
  auto bytes = ReadFileBytes(path);
  if (!bytes) return Failure(path + ": " + bytes.error(), bytes.code());
  Decoded decoded;
  decoded.bytes = std::move(*bytes);
  auto decoder = OpenPictureDecoder(decoded.bytes, type);
  if (!decoder) return Status::Fail(path + ": " + decoder.error());
  decoded.decoder = std::move(*decoder);
  int bits = decoded.decoder->info().bits;
  if (bits != 8 && bits != 24 && bits != 32)
    return Status::Fail(path + ": " + std::to_string(bits) + " bits per pixel");
  return decoded;
}

// Levels are taken by our own grey rule, so colour files are decoded as colour.
Result<PlainPicture> DecodeLevelSource(const std::string& path) {
  auto file = OpenFile(path);
  if (!file) return file.failure();
  const PictureInfo& info = file->decoder->info();
  PlainPicture picture = PlainPicture::Create(info.width, info.height, info.bits == 8 ? 8 : 24);
  if (!picture) return OutOfMemory("the picture", path);
  if (Status read = file->decoder->ReadInto(picture.image()); !read)
    return Status::Fail(path + ": " + read.message());
  return picture;
}

// Runs work(first, end) over bands of `rows` rows of `width` bytes, on several threads when there
// are enough bytes to be worth them.
void ShareRows(int32_t rows, int32_t width, const std::function<void(int32_t, int32_t)>& work) {
  constexpr int64_t kThreadedBytes = int64_t(1) << 20;
  constexpr int32_t kMinBandRows = 64;
  unsigned bands = 1;
  if (int64_t(rows) * width >= kThreadedBytes)
    bands = std::min<unsigned>({8u, std::max(1u, std::thread::hardware_concurrency()),
                                unsigned(std::max(1, rows / kMinBandRows))});
  auto band_row = [&](size_t b) { return int32_t(int64_t(rows) * int64_t(b) / bands); };
  RunParts(bands, [&](size_t b) { work(band_row(b), band_row(b + 1)); });
}

// A new block's pages are first touched here: a large copy is shared among threads.
void CopyPixels(const RasterImage& source, const RasterImage& destination) {
  const size_t row = size_t(source.width) * (source.bits / 8);
  ShareRows(source.height, int32_t(row), [&](int32_t first, int32_t end) {
    if (source.stride == destination.stride) {
      std::memcpy(destination.Row(first), source.Row(first), size_t(source.stride) * (end - first));
      return;
    }
    for (int32_t y = first; y < end; ++y) std::memcpy(destination.Row(y), source.Row(y), row);
  });
}

Status NoPictures() {
  return Status::Fail("no picture with pixels of 8 or 24 bits");
}

}  // namespace

Status LayerImages::DecodeInto(Part& part, const std::string& path, int bits) {
  if (PictureTypeFromName(path) == PictureType::kUnknown)
    return Status::Fail(path + ": " + kNotAPictureName);
  if (!reader_)
    return Status::Fail(StatusCode::kMissingComponent,
                        std::string("the picture reader ") + kPictureReaderLibrary + " is missing");
  auto file = OpenFile(path);
  if (!file) return file.failure();
  const PictureInfo& info = file->decoder->info();
  const bool plain = FitsPlain(info.width, info.height, bits);
  // A picture stored managed is shown through a reduced copy; made behind a decoder that hands
  // over its rows as they come, it is almost done when the decoding is. Other decoders leave it to
  // the display work, which shares it among threads.
  const bool reduce = !plain && geometry_.zoom_set && scaler_ && file->decoder->ReportsBands();
  Part early;
  Status stored = Store(part, info.width, info.height, bits, plain, [&](const RasterImage& d) {
    return reduce ? DecodeReducing(*file->decoder, d, early) : file->decoder->ReadInto(d);
  });
  if (stored) {
    part.early_reduced = std::move(early.early_reduced);
    part.early_display = std::move(early.early_display);
  }
  return stored;
}

namespace {

// One banded resampling behind another source of rows.
struct BandedCopy {
  ScalerObject* scaler = nullptr;
  PlainPicture copy;
  int32_t fed = 0;

  bool Begin(ScalerObject* with, int32_t source_width, int32_t source_height, int64_t width,
             int64_t height, int bits) {
    if (with == nullptr || width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
      return false;
    copy = PlainPicture::Create(int32_t(width), int32_t(height), bits);
    if (!copy || !with->Prepare(int32_t(width), int32_t(height), 0.0f, nullptr, nullptr) ||
        !with->BeginBands(source_width, source_height, copy.image())) {
      copy.Reset();
      return false;
    }
    scaler = with;
    return true;
  }
  // Feeds the source's rows from `fed` up to `rows`; false (and no copy) when the scaler refuses.
  bool FeedTo(const RasterImage& source, int32_t rows) {
    if (scaler == nullptr || rows <= fed) return scaler != nullptr;
    RasterImage band = source;
    band.pixels = source.Row(fed);
    band.height = rows - fed;
    if (!scaler->FeedBand(band)) {
      scaler = nullptr;
      copy.Reset();
      return false;
    }
    fed = rows;
    return true;
  }
  PlainPicture Finished() {
    if (scaler == nullptr || scaler->BandRowsDone() != copy.image().height) return {};
    return std::move(copy);
  }
};

constexpr int64_t kWakeBytes = int64_t(1) << 20;
// The fresh picture's pages are faulted in by the follower a chunk at a time, from where the
// decoder is.
constexpr size_t kPrefaultChunk = size_t(2) << 20;

}  // namespace

Status LayerImages::DecodeReducing(PictureDecoder& decoder, const RasterImage& d, Part& early) {
  // Plain names: clang 14 cannot capture a structured binding in a lambda.
  const std::pair<int32_t, int32_t> reduced_size = ReducedSize(d.width, d.height);
  const int32_t width = reduced_size.first, height = reduced_size.second;
  // The display copy follows the reduced one where it will be made from the copy as it is.
  LibraryObjectPtr<ScalerObject> display_scaler;
  if (geometry_.rotation == 0) display_scaler = LoadComponent<ScalerObject>(kScalerLibrary);
  const Rect view = geometry_.view;
  BandedCopy reduced;
  BandedCopy display;
  // The rows decoded so far; -1 once the decoding has failed.
  std::atomic<int32_t> decoded{0};
  // Everything but the decoding runs here, so the decoder starts at once.
  auto follow = [&] {
    if (!reduced.Begin(scaler_.get(), d.width, d.height, width, height, d.bits)) return;
    (void)display.Begin(display_scaler.get(), width, height, Width64(view), Height64(view), d.bits);
    // The fresh picture's pages are faulted in here rather than under the decoder, from where
    // the decoder is.
    const size_t bytes = d.ByteSize();
    for (size_t next = 0; next < bytes;) {
      const int32_t rows = decoded.load(std::memory_order_relaxed);
      if (rows < 0) return;
      next = std::max(next, size_t(rows) * size_t(d.stride));
      if (next >= bytes) break;
      const size_t chunk = std::min(kPrefaultChunk, bytes - next);
      PrefaultForWriting(d.pixels + next, chunk);
      next += chunk;
    }
    while (reduced.fed < d.height) {
      const int32_t rows = decoded.load(std::memory_order_acquire);
      if (rows < 0) return;
      if (rows == reduced.fed) {
        decoded.wait(rows, std::memory_order_acquire);
        continue;
      }
      if (!reduced.FeedTo(d, rows)) return;
      (void)display.FeedTo(reduced.copy.image(), reduced.scaler->BandRowsDone());
    }
  };
  std::optional<std::thread> follower;
  try {
    follower.emplace(follow);
  } catch (...) {  // no thread to be had: the copies wait for the display work
    return decoder.ReadInto(d);
  }
  // The follower is woken once a megabyte of rows, then for every band near the end, so that
  // little is left to it when the decoder is done.
  const int32_t wake_rows = int32_t(std::max<int64_t>(1, kWakeBytes / d.stride));
  const int32_t every_band_from = d.height - std::min(d.height / 16, 4 * wake_rows);
  int32_t woken = 0;
  Status read = decoder.ReadInBands(d, [&](int32_t rows) {
    if (rows - woken < wake_rows && rows < every_band_from) return;
    woken = rows;
    decoded.store(rows, std::memory_order_release);
    decoded.notify_one();
  });
  decoded.store(read ? d.height : -1, std::memory_order_release);
  decoded.notify_one();
  follower->join();
  if (!read) return read;
  early.early_reduced = reduced.Finished();
  if (early.early_reduced) early.early_display = display.Finished();
  return read;
}

Status LayerImages::LoadTemplatePicture(const std::string& path) {
  if (path.empty()) return Status::Fail("no file name");
  if (memory_ == nullptr) return Status::Fail("no memory manager");
  Release(parts_[kPicture]);
  Status loaded = DecodeInto(parts_[kPicture], path, 24);
  RebuildDisplayCopies();
  return loaded;
}

Status LayerImages::LoadMaskPicture(const std::string& path) {
  if (path.empty()) return Status::Fail("no file name");
  if (memory_ == nullptr) return Status::Fail("no memory manager");
  Release(parts_[kMask]);
  Status loaded = DecodeInto(parts_[kMask], path, 8);
  RebuildDisplayCopies();
  return loaded;
}

Status LayerImages::SetLayerPictures(const RasterImage* picture, const RasterImage* mask) {
  if (picture == nullptr && mask == nullptr) return Status::Fail("neither picture nor mask");
  if (memory_ == nullptr) return Status::Fail("no memory manager");
  auto copy = [](const RasterImage& source) {
    return [&source](const RasterImage& d) {
      CopyPixels(source, d);
      return Status::Ok();
    };
  };
  Status picture_set = NoPictures(), mask_set = Status::Fail("no mask with 8-bit pixels");
  if (picture != nullptr) {
    Release(parts_[kPicture]);
    const RasterImage& p = *picture;
    // The template picture's storage is chosen by three bytes a pixel whatever its depth.
    if (p.HasPixels() && (p.bits == 24 || p.bits == 8))
      picture_set = Store(parts_[kPicture], p.width, p.height, p.bits,
                          FitsPlain(p.width, p.height, 24), copy(p));
  }
  if (mask != nullptr) {
    Release(parts_[kMask]);
    const RasterImage& m = *mask;
    if (m.HasPixels() && m.bits == 8)
      mask_set =
          Store(parts_[kMask], m.width, m.height, 8, FitsPlain(m.width, m.height, 8), copy(m));
  }
  RebuildDisplayCopies();
  return picture != nullptr ? picture_set : mask_set;
}

// Target row i takes source row (height - h' + i mod h'), counted from the top, and column j
// source column j mod w': a smaller source repeats, a larger one contributes its lowest rows and
// its leftmost columns.
Status LayerImages::SetLevelPair(const RasterImage* source, int32_t width, int32_t height,
                                 LevelPair pair) {
  Release(parts_[kPicture]);
  Release(parts_[kMask]);
  Status set = NoPictures();
  if (source != nullptr && source->HasPixels() && (source->bits == 8 || source->bits == 24) &&
      width > 0 && height > 0) {
    const RasterImage& s = *source;
    int32_t tile_width = std::min(width, s.width);
    int32_t tile_height = std::min(height, s.height);
    // Each part maps a level through a table; the first tile of rows and columns is computed,
    // the rest repeats it by copying, each share of rows on a thread.
    auto fill = [&](int which) {
      std::array<uint8_t, 256> map;
      for (int level = 0; level < 256; ++level) {
        const uint8_t l = uint8_t(level);
        if (pair == LevelPair::kGold)
          map[size_t(level)] = which == kPicture ? GoldOf(l).picture : GoldOf(l).mask;
        else
          map[size_t(level)] = which == kPicture ? WatermarkLevel(l) : kWatermarkOpacity;
      }
      return [&, map](const RasterImage& d) {
        ShareRows(tile_height, width, [&](int32_t first, int32_t end) {
          std::vector<uint8_t> levels(size_t(s.width));
          for (int32_t i = first; i < end; ++i) {
            uint8_t* row = d.Row(i);
            LevelRow(s, s.height - tile_height + i, levels.data());
            for (int32_t j = 0; j < tile_width; ++j) row[j] = map[levels[size_t(j)]];
            for (int32_t done = tile_width; done < width;) {
              const int32_t n = std::min(done, width - done);
              std::memcpy(row + done, row, size_t(n));
              done += n;
            }
          }
        });
        ShareRows(height - tile_height, width, [&](int32_t first, int32_t end) {
          for (int32_t i = tile_height + first; i < tile_height + end; ++i)
            std::memcpy(d.Row(i), d.Row(i % tile_height), size_t(width));
        });
        return Status::Ok();
      };
    };
    bool plain = FitsPlain(width, height, 8);
    set = Store(parts_[kPicture], width, height, 8, plain, fill(kPicture));
    if (set) set = Store(parts_[kMask], width, height, 8, plain, fill(kMask));
    if (!set) {  // never half a pair
      Release(parts_[kPicture]);
      Release(parts_[kMask]);
    }
  }
  RebuildDisplayCopies();
  return set;
}

Status LayerImages::LoadWatermark(const std::string& path, int32_t width, int32_t height) {
  Release(parts_[kPicture]);  // before decoding, so the old pair's memory is free
  Release(parts_[kMask]);
  Result<PlainPicture> source = DecodeLevelSource(path);
  Status set = SetLevelPair(source ? source->get() : nullptr, width, height, LevelPair::kWatermark);
  return source ? set : source.status();
}

Status LayerImages::SetWatermark(const RasterImage& source) {
  return SetLevelPair(&source, source.width, source.height, LevelPair::kWatermark);
}

Status LayerImages::LoadGold(const std::string& path) {
  Release(parts_[kPicture]);
  Release(parts_[kMask]);
  Result<PlainPicture> source = DecodeLevelSource(path);
  const RasterImage* picture = source ? source->get() : nullptr;
  Status set = SetLevelPair(picture, picture != nullptr ? picture->width : 0,
                            picture != nullptr ? picture->height : 0, LevelPair::kGold);
  return source ? set : source.status();
}

Status LayerImages::SetGold(const RasterImage& source) {
  return SetLevelPair(&source, source.width, source.height, LevelPair::kGold);
}

}  // namespace lumo
