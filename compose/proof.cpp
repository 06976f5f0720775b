/*
 * Builds the page that is printed: white paper, photos scaled onto their frames, then the
 * template's layers on top. ProofTemplate takes frames and layers out of a document, and
 * AssignPhotos settles which file each frame gets. The decoding functions read a file once for the
 * frames that share it, scaling on the way where they can. ProofPrint::Prepare must succeed before
 * DrawBand, which can then draw the page in strips. Lists of photos run parallel to the template's
 * frames, by index and not by frame number.
 */
#include "compose/proof.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>

#include "compose/photo_orientation.h"
#include "document/photo_group.h"
#include "document/template_document.h"
#include "imaging/compositing.h"
#include "imaging/layer_images.h"
#include "imaging/picture_codec.h"
#include "imaging/view_render.h"
#include "platform/file_io.h"
#include "platform/side_by_side.h"

namespace lumo {
namespace {

// "1-3" for frames numbered 1 to 3, else the numbers one by one: "2, 3".
std::string NumbersOf(const std::vector<ProofFrame>& frames) {
  // A range is used only when position and number agree throughout; frames numbered 2, 1 are
  // listed as "1, 2". The caller handles an empty list itself.
  bool in_order = true;
  for (size_t i = 0; i < frames.size(); ++i) in_order = in_order && frames[i].number == int(i) + 1;
  if (in_order) return "1-" + std::to_string(frames.size());
  std::vector<int> numbers;
  for (const ProofFrame& f : frames) numbers.push_back(f.number);
  std::sort(numbers.begin(), numbers.end());
  std::string text;
  for (int n : numbers) text += (text.empty() ? "" : ", ") + std::to_string(n);
  return text;
}

// Whether a reduced decode of `side` by 1/d still has `needed` pixels; libjpeg rounds up.
bool Keeps(int32_t side, int denominator, double needed) {
  // Adding the denominator less one rounds the division up: a side of 1001 reduced by 8 keeps 126
  // pixels, enough for a need of 125.5.
  return double((int64_t(side) + denominator - 1) / denominator) >= needed;
}

Status Scaled(const Status& scaled) {
  if (scaled) return scaled;
  return Status::Fail(scaled.code(), "the photo cannot be scaled: " + scaled.message());
}

bool OffPage(const Rect& t, const Rect& page) {
  // Right and bottom are exclusive, so a rectangle that only touches the page's edge counts as off
  // it.
  return t.right <= page.left || t.bottom <= page.top || t.left >= page.right ||
         t.top >= page.bottom;
}

// The rectangle in the coordinates of a band whose first row is page row `top`.
Rect InBand(const Rect& r, int32_t top) {
  // Rows above the band come out negative: page rows 100 to 300 in a band starting at 128 become
  // -28 to 172.
  return {r.left, r.top - top, r.right, r.bottom - top};
}

}  // namespace

// Walks the document's entries in list order, which fixes both the frames' first numbering and the
// stacking of the overlays, as LayOverlays lays them in the order stored.
Result<ProofTemplate> ProofTemplate::FromDocument(const TemplateDocument& document) {
  ProofTemplate proof;
  const PageSize page = document.GetPageSize();
  // Tested before the casts below, which would otherwise cut a size too large for 32 bits.
  if (page.width == 0 || page.height == 0 || page.width > INT32_MAX || page.height > INT32_MAX)
    return Status::Fail("the document has no page");
  proof.width_ = int32_t(page.width);
  proof.height_ = int32_t(page.height);
  MemoryManager* memory = document.memory();
  std::optional<MemoryLock> lock;
  for (LayerEntry* e = document.first(); e != nullptr; e = e->next()) {
    if (const PhotoFrame* frame = e->frame()) {
      // A frame outside the photo groups gets no number and is not treated as a layer either.
      if (IsPhotoGroup(frame->group()))
        proof.frames_.push_back(
            {int(proof.frames_.size()) + 1, frame->group(), frame->page_rect()});
      continue;
    }
    const PictureLayer* layer = e->picture();
    if (layer == nullptr) continue;
    const int flags = layer->LoadedState();
    if (flags == 0) continue;
    // Taken at the first layer that has something loaded and held until the function returns, so
    // the later copies share one lock.
    if (!lock && memory != nullptr) {
      lock.emplace(*memory);
      if (!*lock) return Status::Fail("the memory manager cannot be locked");
    }
    Overlay overlay;
    overlay.rect = layer->page_rect();
    MemoryLock* held = lock ? &*lock : nullptr;
    if (flags & kHasPicture)
      overlay.picture = layer->images().OutputCopy(LayerPart::kPicture, held);
    if (flags & kHasMask) overlay.mask = layer->images().OutputCopy(LayerPart::kMask, held);
    // The flags promise a picture or a mask; an empty copy therefore means it could not be made,
    // and going on would print the page without it.
    if (((flags & kHasPicture) && overlay.picture.empty()) ||
        ((flags & kHasMask) && overlay.mask.empty()))
      return Status::Fail(StatusCode::kOutOfMemory,
                          "the layer \"" + layer->name() + "\" cannot be made at print size");
    proof.overlays_.push_back(std::move(overlay));
  }
  return proof;
}

// Gives each frame the place, counted from 1, of the first record with the same group and
// rectangle. Marking records as taken keeps two identical frames from sharing a number. Frames
// matching the third and the first record become 3 and 1.
void ProofTemplate::NumberAsListed(const std::vector<FrameRecord>& listed) {
  std::vector<bool> taken(listed.size(), false);
  std::vector<int> numbers;
  for (const ProofFrame& frame : frames_) {
    size_t i = 0;
    while (i < listed.size() &&
           (taken[i] || uint32_t(listed[i].group) != frame.group ||
            Rect{listed[i].left, listed[i].top, listed[i].right, listed[i].bottom} != frame.rect))
      ++i;
    // One frame without a record leaves the numbering as it was; the new numbers are stored only
    // after the loop has matched them all.
    if (i == listed.size()) return;
    taken[i] = true;
    numbers.push_back(int(i) + 1);
  }
  for (size_t k = 0; k < frames_.size(); ++k) frames_[k].number = numbers[k];
}

// Counting through the group numbers gives each group once and in ascending order, whatever the
// order of the frames.
std::vector<uint32_t> ProofTemplate::Groups() const {
  std::vector<uint32_t> groups;
  for (uint32_t g = 1; g <= kPhotoGroupCount; ++g)
    if (std::any_of(frames_.begin(), frames_.end(),
                    [g](const ProofFrame& f) { return f.group == g; }))
      groups.push_back(g);
  return groups;
}

Status ProofTemplate::LayOverlays(const RasterImage& band, int32_t top) const {
  // Comparing with the rows left below top avoids adding top and the band's height, a sum that
  // could overflow.
  if (band.bits != 24 || band.width != width_ || top < 0 || band.height > height_ - top)
    return Status::Fail("the page does not have the template's size");
  for (const Overlay& o : overlays_)
    if (Status laid = LayOver(o.picture.get(), o.mask.get(), InBand(o.rect, top), band); !laid)
      return Status::Fail("a layer cannot be laid over the page: " + laid.message());
  return Status::Ok();
}

// A single letter from A to D, in either case, names a group, and digits name a frame; the unused
// field is 0. "B" gives group 2, "12" gives frame 12.
std::optional<PhotoSlot> ParsePhotoSlot(std::string_view text) {
  if (text.size() == 1) {
    const char c = text[0];
    if (c >= 'A' && c <= 'D') return PhotoSlot{uint32_t(c - 'A' + 1), 0};
    if (c >= 'a' && c <= 'd') return PhotoSlot{uint32_t(c - 'a' + 1), 0};
  }
  // Six digits reach 999999 at most, so the sum below cannot overflow an int.
  if (text.empty() || text.size() > 6) return std::nullopt;
  int number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (number < 1) return std::nullopt;
  return PhotoSlot{0, number};
}

// A frame that no slot names keeps an empty path. Between slots of the same kind the later one
// wins, and a slot that the template lacks fails the whole assignment.
Result<std::vector<std::string>> AssignPhotos(const ProofTemplate& proof,
                                              const std::vector<SlotPhoto>& photos) {
  const std::vector<ProofFrame>& frames = proof.frames();
  std::vector<std::string> assigned(frames.size());
  std::vector<bool> by_number(frames.size(), false);
  const std::vector<uint32_t> groups = proof.Groups();
  for (const SlotPhoto& p : photos) {
    if (p.slot.group != 0) {
      if (std::find(groups.begin(), groups.end(), p.slot.group) == groups.end()) {
        std::string have;
        for (uint32_t g : groups) have += (have.empty() ? "" : ", ") + GroupLetter(g);
        return Status::Fail(
            "the template has no photo group " + GroupLetter(p.slot.group) +
            (have.empty() ? " (it has no photo frames)" : " (its groups: " + have + ")"));
      }
      // A photo given by number outranks one given by group, in whichever order they come: with
      // frames 1 and 2 both in group A, "1" for x and "A" for y give x and y.
      for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i].group == p.slot.group && !by_number[i]) assigned[i] = p.path;
    } else {
      const auto at = std::find_if(frames.begin(), frames.end(),
                                   [&](const ProofFrame& f) { return f.number == p.slot.frame; });
      if (at == frames.end())
        return Status::Fail("the template has no photo frame " + std::to_string(p.slot.frame) +
                            (frames.empty() ? " (it has no photo frames)"
                                            : " (its frames: " + NumbersOf(frames) + ")"));
      const size_t i = size_t(at - frames.begin());
      assigned[i] = p.path;
      by_number[i] = true;
    }
  }
  return assigned;
}

// Goes by the template's own groups, so AssignPhotos finds every group named here. A path in
// for_all replaces the choices by group, which are indexed from 0 while groups count from 1.
std::vector<SlotPhoto> SlotPhotosOf(const ProofTemplate& proof, const ProofChoice& choice) {
  std::vector<SlotPhoto> photos;
  for (uint32_t g : proof.Groups()) {
    const std::string& path = choice.for_all.empty() ? choice.by_group[g - 1] : choice.for_all;
    if (!path.empty()) photos.push_back({PhotoSlot{g, 0}, path});
  }
  return photos;
}

// Hands out a spare only when its size and depth match exactly, and does not clear it. A new
// picture is made after the lock is released, so other threads need not wait for the allocation.
PlainPicture PicturePool::Take(int32_t width, int32_t height, int bits) {
  PlainPicture picture;
  {
    std::lock_guard hold(lock_);
    for (auto it = spare_.rbegin(); it != spare_.rend(); ++it) {
      const RasterImage& p = it->image();
      if (p.width == width && p.height == height && p.bits == bits) {
        picture = std::move(*it);
        // A reverse iterator's base is the element after the one it points to; stepping on by one
        // first makes it the element just taken.
        spare_.erase(std::next(it).base());
        break;
      }
    }
  }
  if (!picture) return PlainPicture::Create(width, height, bits);
  return picture;
}

void PicturePool::Give(PlainPicture picture) {
  if (!picture) return;
  // Declared ahead of the lock guard and hence destroyed after it.
  PlainPicture dropped;  // freed outside the lock
  std::lock_guard hold(lock_);
  // At the limit the oldest spare, at the front, makes room for the newest at the back, where Take
  // begins its search. With a limit of 0 nothing is kept.
  if (spare_.size() >= keep_ && !spare_.empty()) {
    dropped = std::move(spare_.front());
    spare_.erase(spare_.begin());
  }
  if (keep_ > 0) spare_.push_back(std::move(picture));
}

namespace {

// A photo file opened and set to decode reduced as far as its frames allow.
struct OpenedPhoto {
  std::unique_ptr<PictureDecoder> decoder;
  QuarterTurn turn = QuarterTurn::kNone;  // what makes it upright
};

// Reads the file into the caller's buffer and picks the strongest reduction that still leaves
// enough pixels for the most demanding of the frames. Nothing is decoded into pixels here.
Result<OpenedPhoto> OpenPhotoForFrames(const std::string& path, const std::vector<Rect>& frames,
                                       PhotoFit fit, std::vector<uint8_t>& bytes) {
  const PictureType type = PictureTypeFromName(path);
  if (type == PictureType::kUnknown)
    return Status::Fail(
        "not a picture file this program reads (the name ends in none of .jpg, "
        ".jpeg, .png, .bmp, .gif, .tif, .tiff)");
  if (Status read = ReadFileBytesInto(path, bytes); !read) return read.failure();
  auto decoder = OpenPictureDecoder(bytes, type);
  if (!decoder) return decoder.failure();
  // A copy, so that the loop below measures every reduction against the full size.
  const PictureInfo full = (*decoder)->info();
  if (full.bits != 8 && full.bits != 24 && full.bits != 32)
    return Status::Fail("a picture of " + std::to_string(full.bits) +
                        " bits per pixel; 8, 24 and 32 are read");
  // The frames want the photo upright; a photo stored on its side needs its sides exchanged.
  const QuarterTurn turn = type == PictureType::kJpeg ? UprightTurn(bytes) : QuarterTurn::kNone;
  // The frames are asked about the upright sides and their answer is exchanged back to the stored
  // ones, since the decoder reduces the photo as it is stored.
  const bool sideways = IsOddTurn(turn);
  double need_w = 0, need_h = 0;
  for (const Rect& frame : frames) {
    const NeededSize need = sideways ? NeededPhotoSize(full.height, full.width, frame, fit)
                                     : NeededPhotoSize(full.width, full.height, frame, fit);
    need_w = std::max(need_w, sideways ? need.height : need.width);
    need_h = std::max(need_h, sideways ? need.width : need.height);
  }
  // Strongest reduction first; if none is both sufficient and accepted, the photo stays at full
  // size. A 4000 x 3000 photo needing 800 x 600 fails at 8 with 500 x 375 and passes at 4 with
  // 1000 x 750.
  for (int denominator : {8, 4, 2}) {
    if (Keeps(full.width, denominator, need_w) && Keeps(full.height, denominator, need_h) &&
        (*decoder)->ReduceWhileDecoding(denominator))
      break;
  }
  return OpenedPhoto{std::move(*decoder), turn};
}

PlainPicture TakePicture(const DecodeMemory& memory, int32_t width, int32_t height) {
  return memory.pictures != nullptr ? memory.pictures->Take(width, height, 24)
                                    : PlainPicture::Create(width, height, 24);
}

// Returns the photo upright at its reduced size. Turning while reading is only a faster way:
// wherever it fails, RotateBy does the turn from the finished photo.
Result<PlainPicture> DecodeWhole(OpenedPhoto& opened, const DecodeMemory& memory) {
  PictureDecoder& decoder = *opened.decoder;
  const QuarterTurn turn = opened.turn;
  const PictureInfo& info = decoder.info();
  PlainPicture photo = TakePicture(memory, info.width, info.height);
  if (!photo)
    return OutOfMemory("a " + std::to_string(info.width) + " x " + std::to_string(info.height) +
                       " photo");
  // A clockwise turn, a camera's usual one, is made by the scaler band by band as the rows
  // arrive, while they are still in the cache; other turns, and one the scaler cannot make, after
  // the decoding.
  PlainPicture upright;
  LibraryObjectPtr<ScalerObject> turner;
  if (turn == QuarterTurn::kClockwise && decoder.ReportsBands()) {
    turner = LoadComponent<ScalerObject>(kScalerLibrary);
    upright = PlainPicture::Create(info.height, info.width, 24);
    // A failure here is not an error; dropping the turner selects the turn after decoding.
    if (!turner || !upright || !turner->Prepare(info.width, info.height, 90.0f, nullptr, nullptr) ||
        !turner->BeginBands(info.width, info.height, upright.image()))
      turner.reset();
  }
  const RasterImage& rows = photo.image();
  int32_t fed = 0;
  Status read = decoder.ReadInBands(rows, [&](int32_t decoded) {
    if (!turner) return;
    // A view of the rows that are new since the last call, without copying: with 64 rows fed and
    // 96 decoded, it holds 32 rows starting at row 64.
    RasterImage band = rows;
    band.pixels = rows.Row(fed);
    band.height = decoded - fed;
    fed = decoded;
    if (!turner->FeedBand(band)) turner.reset();
  });
  if (!read) return read.failure();
  if (turn == QuarterTurn::kNone) return photo;
  // The row count shows whether the turner finished; a partial result is replaced by a complete
  // turn.
  if (!turner || turner->BandRowsDone() != upright.image().height) {
    if (Status turned = RotateBy(photo.image(), turn, upright); !turned) return turned.failure();
  }
  if (memory.pictures != nullptr) memory.pictures->Give(std::move(photo));
  return upright;
}

// Rows of the decoded photo a band holds; a few of libjpeg's row groups.
constexpr int32_t kBandRows = 32;

}  // namespace

Result<PlainPicture> DecodePhotoForFrames(const std::string& path, const std::vector<Rect>& frames,
                                          PhotoFit fit, const DecodeMemory& memory) {
  // Declared before the decoder, so that the decoder is destroyed first and the bytes it was
  // opened on outlast it.
  std::vector<uint8_t> own_bytes;
  auto opened = OpenPhotoForFrames(path, frames, fit,
                                   memory.file_bytes != nullptr ? *memory.file_bytes : own_bytes);
  if (!opened) return opened.failure();
  return DecodeWhole(*opened, memory);
}

// Fills either whole, for the caller to scale, or scaled, with one entry per frame in the order of
// frames. A frame off the page keeps its target but has no picture.
Result<DecodedPhoto> DecodePhotoOntoFrames(const std::string& path, const std::vector<Rect>& frames,
                                           PhotoFit fit, const Rect& page,
                                           const DecodeMemory& memory) {
  std::vector<uint8_t> own_bytes;
  auto opened = OpenPhotoForFrames(path, frames, fit,
                                   memory.file_bytes != nullptr ? *memory.file_bytes : own_bytes);
  if (!opened) return opened.failure();
  PictureDecoder& decoder = *opened->decoder;
  DecodedPhoto decoded;
  // The bands are scaled as they arrive, which needs rows that are already upright and a decoder
  // that reports them; otherwise the photo is decoded whole.
  if (opened->turn != QuarterTurn::kNone || !decoder.ReportsBands()) {
    auto whole = DecodeWhole(*opened, memory);
    if (!whole) return whole.failure();
    decoded.whole = std::move(*whole);
    return decoded;
  }
  // One resampling per frame on the page, each fed the rows of its part of the photo.
  struct Feed {
    // The source is in pixels of the reduced photo; height is the number of rows the scaler must
    // have produced by the end.
    LibraryObjectPtr<ScalerObject> scaler;
    Rect source;
    int32_t height = 0;
  };
  const PictureInfo& info = decoder.info();
  std::vector<Feed> feeds;
  decoded.scaled.resize(frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    const PhotoPlacement at = PlacePhoto(info.width, info.height, frames[i], fit);
    const Rect& t = at.target;
    decoded.scaled[i].target = t;
    if (OffPage(t, page)) continue;
    PlainPicture scaled = TakePicture(memory, t.Width(), t.Height());
    if (!scaled) return OutOfMemory("a scaled photo");
    Feed feed{LoadComponent<ScalerObject>(kScalerLibrary), at.source, t.Height()};
    if (!feed.scaler)
      return Status::Fail(StatusCode::kMissingComponent,
                          std::string("the scaler ") + kScalerLibrary + " is missing");
    if (!feed.scaler->Prepare(t.Width(), t.Height(), 0.0f, nullptr, nullptr) ||
        !feed.scaler->BeginBands(at.source.Width(), at.source.Height(), scaled.image()))
      return Status::Fail("the photo cannot be scaled: the scaler cannot make a picture of " +
                          std::to_string(t.Width()) + " x " + std::to_string(t.Height()));
    decoded.scaled[i].picture = std::move(scaled);
    feeds.push_back(std::move(feed));
  }
  // Only this strip of the photo is held at a time, not the whole picture; a photo lower than a
  // full band gets a smaller one.
  PlainPicture band = TakePicture(memory, info.width, std::min(kBandRows, info.height));
  if (!band) return OutOfMemory("a band of the photo");
  bool fed = true;
  Status read = decoder.ReadThroughBand(band.image(), [&](const RasterImage& rows, int32_t top) {
    for (Feed& f : feeds) {
      // The rows common to the band and the frame's part: a band of rows 64 to 96 and a part of
      // rows 70 to 500 give 26 rows, beginning at row 6 of the band.
      const int32_t from = std::max(top, f.source.top);
      const int32_t to = std::min(top + rows.height, f.source.bottom);
      if (from >= to) continue;
      RasterImage part = rows;
      part.width = f.source.Width();
      part.height = to - from;
      // Three bytes a pixel at 24 bits, so this skips the columns left of the part. The row stride
      // stays that of the band.
      part.pixels = rows.Row(from - top) + std::ptrdiff_t(f.source.left) * 3;
      // FeedBand stands before the && so that it is called even after another scaler has failed.
      fed = f.scaler->FeedBand(part) && fed;
    }
  });
  // Handed back before the result is tested, so a failed read returns the band to the pool too.
  if (memory.pictures != nullptr) memory.pictures->Give(std::move(band));
  if (!read) return read.failure();
  // A scaler that accepted its rows may still be short of its last ones, hence the count. With no
  // frame on the page there is nothing to check.
  for (const Feed& f : feeds)
    if (!fed || f.scaler->BandRowsDone() != f.height)
      return Status::Fail("the photo cannot be scaled: the scaler did not finish it");
  return decoded;
}

Status ProofPrint::Prepare(const ProofTemplate& proof, const std::vector<FramePhoto>& photos,
                           PhotoFit fit, ScalerObject* scaler) {
  // Only the address is kept: the template must live, unmoved, until the last DrawBand.
  proof_ = &proof;
  // Entries of placed_ below used_ belong to this print; those beyond keep their buffers for a
  // later one.
  used_ = 0;
  if (scaler == nullptr)
    return Status::Fail(StatusCode::kMissingComponent,
                        std::string("the scaler ") + kScalerLibrary + " is missing");
  const std::vector<ProofFrame>& frames = proof.frames();
  const Rect page{0, 0, proof.width(), proof.height()};
  for (size_t i = 0; i < frames.size() && i < photos.size(); ++i) {
    if (ScaledPhoto* made = photos[i].scaled) {
      // The decoder left this frame without a picture because it lies off the page.
      if (!made->picture) continue;
      if (used_ == placed_.size()) placed_.emplace_back();
      placed_[used_].target = made->target;
      // Exchanged, not copied: the caller's photo receives whatever buffer this place held before,
      // so it no longer has its own picture afterwards.
      std::swap(placed_[used_].scaled, made->picture);
      ++used_;
      continue;
    }
    const RasterImage* photo = photos[i].whole;
    // A frame whose photo is absent or not 24 bits deep is passed over and stays as blank paper
    // under the layers.
    if (photo == nullptr || !photo->HasPixels() || photo->bits != 24) continue;
    const PhotoPlacement at = PlacePhoto(photo->width, photo->height, frames[i].rect, fit);
    const Rect& t = at.target;
    if (OffPage(t, page)) continue;
    if (used_ == placed_.size()) placed_.emplace_back();
    Placed& p = placed_[used_];
    p.target = t;
    // A buffer of the right size is reused from an earlier print, since scaling fills it anew.
    if (p.scaled.image().width != t.Width() || p.scaled.image().height != t.Height()) {
      p.scaled = PlainPicture();  // the old one goes before the new one is made
      p.scaled = PlainPicture::Create(t.Width(), t.Height(), 24);
      if (!p.scaled) return OutOfMemory("a scaled photo");
    }
    // A view of the part to be taken: same pixels and stride, a shifted start and smaller sides.
    RasterImage source = *photo;
    source.width = at.source.right - at.source.left;
    source.height = at.source.bottom - at.source.top;
    source.pixels = photo->Row(at.source.top) + std::ptrdiff_t(at.source.left) * 3;
    if (Status made = Scaled(ScalePicture(scaler, &source, p.scaled.get())); !made) return made;
    ++used_;
  }
  return Status::Ok();
}

// Wraps each picture as a whole photo for the other overload; a null pointer remains null and
// leaves its frame without a photo.
Status ProofPrint::Prepare(const ProofTemplate& proof,
                           const std::vector<const RasterImage*>& photos, PhotoFit fit,
                           ScalerObject* scaler) {
  std::vector<FramePhoto> whole(photos.size());
  for (size_t i = 0; i < photos.size(); ++i) whole[i].whole = photos[i];
  return Prepare(proof, whole, fit, scaler);
}

// Draws one strip of the page from what Prepare stored, changing nothing in the print. The order
// is the stacking: white first, photos over it, the template's layers last.
Status ProofPrint::DrawBand(int32_t top, const RasterImage& band) const {
  if (proof_ == nullptr) return Status::Fail("the print is not prepared");
  if (band.bits != 24 || band.width != width() || top < 0 || band.height > height() - top)
    return Status::Fail("the band does not lie on the page");
  FillPicture(band, 255);
  for (size_t k = 0; k < used_; ++k)
    if (Status laid =
            LayOver(placed_[k].scaled.get(), nullptr, InBand(placed_[k].target, top), band);
        !laid)
      return Status::Fail("the photo cannot be placed: " + laid.message());
  return proof_->LayOverlays(band, top);
}

// Here j counts among the frames the photo was decoded for, not among the template's. The result
// points into photo, which must outlive its use.
ProofPrint::FramePhoto FramePhotoOf(DecodedPhoto& photo, size_t j) {
  if (photo.whole) return {photo.whole.get(), nullptr};
  return {nullptr, j < photo.scaled.size() ? &photo.scaled[j] : nullptr};
}

namespace {

// Draws the whole page as a single band from row 0, so the print's own buffers last only for this
// call.
Result<PlainPicture> ComposePage(const ProofTemplate& proof,
                                 const std::vector<ProofPrint::FramePhoto>& photos, PhotoFit fit,
                                 ScalerObject* scaler) {
  ProofPrint print;
  if (Status prepared = print.Prepare(proof, photos, fit, scaler); !prepared)
    return prepared.failure();
  PlainPicture page = PlainPicture::Create(proof.width(), proof.height(), 24);
  if (!page)
    return OutOfMemory("the " + std::to_string(proof.width()) + " x " +
                       std::to_string(proof.height()) + " page");
  if (Status drawn = print.DrawBand(0, page.image()); !drawn) return drawn.failure();
  return page;
}

}  // namespace

Result<PlainPicture> ComposeProofFromPictures(const ProofTemplate& proof,
                                              const std::vector<const RasterImage*>& photos,
                                              PhotoFit fit, ScalerObject* scaler) {
  std::vector<ProofPrint::FramePhoto> whole(photos.size());
  for (size_t i = 0; i < photos.size(); ++i) whole[i].whole = photos[i];
  return ComposePage(proof, whole, fit, scaler);
}

// A path missing or empty leaves its frame without a photo, while any photo that cannot be read
// fails the whole proof with its path in front of the reason.
Result<PlainPicture> ComposeProof(const ProofTemplate& proof,
                                  const std::vector<std::string>& photos, PhotoFit fit,
                                  ScalerObject* scaler) {
  const std::vector<ProofFrame>& frames = proof.frames();
  // Grouping by path has a file used in several frames decoded once. The map is sorted, so when
  // several files fail, the first by path is the one reported.
  std::map<std::string, std::vector<size_t>> frames_of;
  for (size_t i = 0; i < frames.size() && i < photos.size(); ++i)
    if (!photos[i].empty()) frames_of[photos[i]].push_back(i);
  // The photos are decoded side by side: on a camera JPEG the entropy decoding is most of a
  // proof's time.
  std::vector<std::pair<std::string, std::vector<Rect>>> wanted;
  for (const auto& [path, indices] : frames_of) {
    std::vector<Rect> rects;
    for (size_t i : indices) rects.push_back(frames[i].rect);
    wanted.emplace_back(path, std::move(rects));
  }
  const Rect page{0, 0, proof.width(), proof.height()};
  std::vector<std::optional<Result<DecodedPhoto>>> decoded(wanted.size());
  // Each part writes only its own element of a vector sized beforehand, so the parts need no lock
  // between them.
  const auto decode = [&](size_t k) {
    decoded[k].emplace(DecodePhotoOntoFrames(wanted[k].first, wanted[k].second, fit, page));
  };
  RunParts(wanted.size(), decode);
  std::vector<ProofPrint::FramePhoto> placed(frames.size());
  for (size_t k = 0; k < wanted.size(); ++k) {
    Result<DecodedPhoto>& photo = *decoded[k];
    if (!photo) return Status::Fail(photo.code(), wanted[k].first + ": " + photo.error());
    // The rectangles were listed in this same order, so the j-th result belongs to the j-th index:
    // a photo for frames 0 and 2 gives its results 0 and 1 to them.
    const std::vector<size_t>& indices = frames_of[wanted[k].first];
    for (size_t j = 0; j < indices.size(); ++j) placed[indices[j]] = FramePhotoOf(*photo, j);
  }
  return ComposePage(proof, placed, fit, scaler);
}

}  // namespace lumo
