/*
 * Puts sample photos over a document's photo frames for as long as a session object lives. The
 * constructor records and hides the frames, then adds one picture layer per frame while samples
 * load; ShowSet swaps the pictures inside those layers. The destructor finds the layers again by
 * their name, removes them and restores what was recorded. Samples and frames are paired by their
 * order in the layer list.
 */
#include "dialogs/preview_logic.h"

#include <memory>
#include <utility>

#include "document/photo_group.h"
#include "imaging/picture_codec.h"

namespace lumo {
namespace {

// Decoded before the layer's picture is replaced, so a bad file leaves the old one in place.
bool LoadSample(PictureLayer& layer, const std::string& path) {
  Result<DecodedPicture> decoded = DecodePictureFile(path, 24);
  if (!decoded || decoded->picture.empty()) return false;
  return layer.images().SetLayerPictures(decoded->picture.get(), nullptr).ok();
}

bool IsSample(const LayerEntry& entry) {
  return entry.picture() != nullptr && entry.picture()->name() == kPreviewLayerName;
}

}  // namespace

// A square counts as not wider than high: group 1 in the landscape set with a 200 by 200 rectangle
// gives "LA2.jpg", while 300 by 200 gives "LA1.jpg".
std::string SampleFileName(Orientation set, uint32_t group, const Rect& rect) {
  const char set_letter = set == kPortrait ? 'P' : 'L';
  const char letter = GroupLetter(IsPhotoGroup(group) ? group : 1)[0];
  const char shape = rect.Width() > rect.Height() ? '1' : '2';
  return std::string{set_letter, letter, shape} + ".jpg";
}

// The view has 50 pixels on either side, and the controls hang from its height. A 400 by 300 view
// gives a 500 by 390 client area, radios at y 350, icons 5 pixels higher, and a 32 pixel square OK
// from (234, 333) to (266, 365).
PreviewLayout PreviewLayoutFor(int32_t w, int32_t h) {
  PreviewLayout out;
  out.client_width = w + 100;
  out.client_height = h + 90;
  out.view = {50, 20};
  out.landscape_radio = {50, h + 50};
  out.landscape_icon = {70, h + 45};
  out.portrait_radio = {130, h + 50};
  out.portrait_icon = {150, h + 45};
  const int32_t centre = (w + 100) / 2;
  out.ok = Rect{centre - 16, h + 33, centre + 16, h + 65};
  return out;
}

PreviewSession::PreviewSession(TemplateDocument& document, std::string folder)
    : document_(document), folder_(std::move(folder)), selected_(document.selected()) {
  // The frames are gathered in a pass of their own, before any sample is inserted into the list
  // being walked.
  for (LayerEntry* e = document_.first(); e != nullptr; e = e->next()) {
    PhotoFrame* frame = e->frame();
    if (frame == nullptr) continue;
    frames_.push_back({e, frame->page_rect(), frame->group(), frame->visibility()});
    // Hidden so that the frame outlines do not cover the photos.
    if (frame->visibility() != 0) {
      frame->SetVisibility(0);
      document_.MarkViewStale();
    }
  }
  LayerEntry* below = document_.first();
  // ShowSet counts samples and frames in step, so this backward walk and the anchor handed from
  // one insertion to the next decide whether the pairs match.
  for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) {
    // Without an undo history the samples leave no trace in it.
    auto layer = std::make_unique<PictureLayer>(document_.memory(), nullptr);
    layer->SetName(kPreviewLayerName);
    if (document_.view_enabled()) layer->SetZoom(document_.zoom());
    layer->SetPageRect(it->page);
    if (!LoadSample(*layer, SamplePath(kLandscape, it->group, it->page))) break;
    below = document_.InsertEntry(
        std::make_unique<LayerEntry>(LayerKind::kPicture, std::move(layer)), below);
    document_.MarkViewStale();
  }
}

PreviewSession::~PreviewSession() {
  for (LayerEntry* e = document_.first(); e != nullptr;) {
    // Read before the entry may be removed, since a removed entry can no longer lead to the next
    // one.
    LayerEntry* next = e->next();
    if (IsSample(*e)) document_.RemoveEntry(e);
    e = next;
  }
  for (const FrameState& state : frames_) {
    // The entry may have left the document during the session, so its pointer is looked up in the
    // list before it is followed.
    if (!document_.IsInList(state.entry)) continue;
    Layer* frame = state.entry->layer();
    if (frame->visibility() != state.visibility) frame->SetVisibility(state.visibility);
  }
  // Comes after the samples are gone. A selection that has itself left the list becomes none.
  document_.SelectEntry(document_.IsInList(selected_) ? selected_ : nullptr);
  document_.MarkViewStale();
}

void PreviewSession::ShowSet(bool portrait) {
  portrait_ = portrait;
  std::size_t n = 0;
  for (LayerEntry* e = document_.first(); e != nullptr; e = e->next()) {
    if (!IsSample(*e)) continue;
    // The n-th sample layer belongs to the n-th frame; its shape comes from its own rectangle.
    const uint32_t group = n < frames_.size() ? frames_[n].group : 1;
    // Counted before loading, so a sample that fails to load does not shift the pairing of those
    // after it.
    ++n;
    PictureLayer& layer = *e->picture();
    if (LoadSample(layer, SamplePath(portrait ? kPortrait : kLandscape, group, layer.page_rect())))
      document_.MarkViewStale();
  }
}

// "samples" and "samples/" both lead to "samples/LA1.jpg"; an empty folder gives the bare file
// name.
std::string PreviewSession::SamplePath(Orientation set, uint32_t group, const Rect& rect) const {
  const std::string name = SampleFileName(set, group, rect);
  if (folder_.empty()) return name;
  return folder_.back() == '/' ? folder_ + name : folder_ + "/" + name;
}

}  // namespace lumo
