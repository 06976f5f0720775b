#pragma once
// A proof: the print of a template with photos in its frames, at the printer's resolution. The
// page is white; each frame gets its photo by the fit; the template's picture layers (template
// through its mask, watermark, gold) are then laid over them in stacking order, by the same
// blending that draws them on the view. A frame without a photo stays white, as the printer
// leaves an empty hole.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compose/photo_fit.h"
#include "document/photo_group.h"
#include "fileformat/template_file.h"
#include "imaging/raster_image.h"
#include "platform/qk_scaler.h"
#include "platform/result.h"

namespace lumo {

class TemplateDocument;

// A photo frame as a proof sees it: numbered from 1 in stacking order among the frames, as the
// checker names a document's frames, or as a template file lists them (NumberAsListed).
struct ProofFrame {
  int number = 0;
  uint32_t group = 0;  // 1-4 (A-D)
  Rect rect;           // page pixels
};

// What a template contributes to every proof made from it, taken once from the document: the
// page size, the frames, and each picture layer at output size. Read-only afterwards, so one
// template serves proofs made at the same time on several threads.
class ProofTemplate {
 public:
  static Result<ProofTemplate> FromDocument(const TemplateDocument& document);
  // Numbers the frames by their place in the file's list, counting the frames Open left out, as
  // the checker names a file's frames. Keeps the stacking numbers unless every frame is found in
  // the list by its group and rectangle.
  void NumberAsListed(const std::vector<FrameRecord>& listed);

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  const std::vector<ProofFrame>& frames() const { return frames_; }
  // Groups 1-4 that have at least one frame, in order A, B, C, D.
  std::vector<uint32_t> Groups() const;
  // The picture layers, bottom first, over rows top .. top + band.height - 1 of a 24-bit page
  // of the template's size (the whole page when top is 0 and the band has the page's height).
  Status LayOverlays(const RasterImage& band, int32_t top = 0) const;

 private:
  struct Overlay {
    Rect rect;
    PlainPicture picture;  // either may be empty, not both
    PlainPicture mask;
  };
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<ProofFrame> frames_;
  std::vector<Overlay> overlays_;  // bottom first
};

// "A" to "D" (either case) or a frame number 1...N.
struct PhotoSlot {
  uint32_t group = 0;  // set for a letter
  int frame = 0;       // set for a number
};
// Nothing when the text is neither a group letter nor a positive whole number.
std::optional<PhotoSlot> ParsePhotoSlot(std::string_view text);

struct SlotPhoto {
  PhotoSlot slot;
  std::string path;
};
// The photo of each frame (index as in frames(); empty: none). A frame number wins over its
// group's letter whatever their order; of two photos for the same slot the later wins. Fails,
// saying which, for a group or frame the template does not have.
Result<std::vector<std::string>> AssignPhotos(const ProofTemplate& proof,
                                              const std::vector<SlotPhoto>& photos);

// The desktop's choice: one photo for every group, or a photo for each group.
struct ProofChoice {
  std::string for_all;                     // when not empty, the photo of every group
  std::string by_group[kPhotoGroupCount];  // A-D; empty: none
  PhotoFit fit = PhotoFit::kCover;
};
// The slots of the choice, for the groups the template has.
std::vector<SlotPhoto> SlotPhotosOf(const ProofTemplate& proof, const ProofChoice& choice);

// Pictures handed back after use, for the next one of the same size: a batch decodes photo after
// photo from the same camera, and a fresh block of that size costs its page faults and the
// kernel's zeroing on every core at once. Shared by a batch's workers; keeps at most `keep`.
class PicturePool {
 public:
  explicit PicturePool(size_t keep) : keep_(keep) {}
  // A spare picture of that size as it was given back, else a new one; empty when memory runs
  // out. Every taker writes all its pixels (a decoder, a scaler), so a spare is not cleared.
  PlainPicture Take(int32_t width, int32_t height, int bits);
  void Give(PlainPicture picture);

 private:
  std::mutex lock_;
  std::vector<PlainPicture> spare_;  // the most recently given last
  size_t keep_;
};

// What decoding a photo may reuse: the calling worker's file buffer and a pool of pictures.
struct DecodeMemory {
  std::vector<uint8_t>* file_bytes = nullptr;
  PicturePool* pictures = nullptr;
};

// The decoded photos a proof needs: each file decoded once, reduced while decoding (a JPEG's
// own reduction) as far as the largest of its frames allows, never below it, and turned upright
// as its camera recorded.
Result<PlainPicture> DecodePhotoForFrames(const std::string& path, const std::vector<Rect>& frames,
                                          PhotoFit fit, const DecodeMemory& memory = {});

// A photo scaled onto one frame's placement while it was decoded.
struct ScaledPhoto {
  Rect target;           // page pixels, possibly overhanging the page
  PlainPicture picture;  // of the target's size; empty for a frame off the page
};
// A photo decoded for its frames as DecodePhotoForFrames decodes it. Where the decoder hands over
// its rows band by band (an upright JPEG) the photo is never held whole: each band is scaled at
// once onto every frame that takes rows from it, the pixels being those of scaling the whole.
struct DecodedPhoto {
  PlainPicture whole;               // the upright photo, or empty when scaled
  std::vector<ScaledPhoto> scaled;  // when `whole` is empty, one per frame asked for
};
Result<DecodedPhoto> DecodePhotoOntoFrames(const std::string& path, const std::vector<Rect>& frames,
                                           PhotoFit fit, const Rect& page,
                                           const DecodeMemory& memory = {});

// The proof page, 24 bits, of the template's page size. `photos` holds one path per frame
// (empty: the frame stays white); a photo used by several frames is decoded once. A photo that
// cannot be read fails the proof, naming it. `scaler` is the caller's (one per thread).
Result<PlainPicture> ComposeProof(const ProofTemplate& proof,
                                  const std::vector<std::string>& photos, PhotoFit fit,
                                  ScalerObject* scaler);

// One print's photos scaled onto their placements, drawn band by band: an encoder that takes rows
// never needs the whole page. A worker keeps one for all its prints; scaled photos of the sizes
// the last print had are reused, so a batch does not fault in fresh memory for each print.
class ProofPrint {
 public:
  // A frame's photo: whole, to be scaled onto its placement here (only read), or already scaled,
  // whose picture the print takes, handing back in its place one it no longer needs (or none).
  struct FramePhoto {
    const RasterImage* whole = nullptr;
    ScaledPhoto* scaled = nullptr;
  };
  // One per frame (neither set: white). The print keeps the template until the next Prepare.
  Status Prepare(const ProofTemplate& proof, const std::vector<FramePhoto>& photos, PhotoFit fit,
                 ScalerObject* scaler);
  Status Prepare(const ProofTemplate& proof, const std::vector<const RasterImage*>& photos,
                 PhotoFit fit, ScalerObject* scaler);
  int32_t width() const { return proof_ != nullptr ? proof_->width() : 0; }
  int32_t height() const { return proof_ != nullptr ? proof_->height() : 0; }
  // Rows top .. top + band.height - 1 of the page into `band` (24 bits, the page's width).
  Status DrawBand(int32_t top, const RasterImage& band) const;

 private:
  struct Placed {
    Rect target;  // page pixels, possibly overhanging the page
    PlainPicture scaled;
  };
  const ProofTemplate* proof_ = nullptr;
  std::vector<Placed> placed_;  // in frame order; later frames lie over earlier ones
  size_t used_ = 0;             // placed_[0, used_) belong to the prepared print
};

// What the `j`th of the frames a photo was decoded for takes from it.
ProofPrint::FramePhoto FramePhotoOf(DecodedPhoto& photo, size_t j);

// The same with photos already decoded, one pointer per frame (null: white).
Result<PlainPicture> ComposeProofFromPictures(const ProofTemplate& proof,
                                              const std::vector<const RasterImage*>& photos,
                                              PhotoFit fit, ScalerObject* scaler);

// The picture types a proof is written as, by the name's extension: .jpg, .jpeg, .png, .bmp,
// .tif, .tiff (any case). kUnknown for any other name.
enum class ProofFileType { kUnknown, kJpeg, kPng, kBmp, kTiff };
ProofFileType ProofFileTypeFromName(std::string_view path);
inline constexpr int kDefaultProofQuality = 90;
// The page encoded by the name's type and written beside `path` first, then renamed over it: a
// failure leaves nothing new at `path` (and an older file there untouched).
Status WriteProof(const std::string& path, const RasterImage& page,
                  int quality = kDefaultProofQuality);
Result<std::vector<uint8_t>> EncodeProof(ProofFileType type, const RasterImage& page, int quality);
// A prepared print written as WriteProof writes its page, byte for byte; a JPEG is encoded band
// by band as it is drawn.
Status WriteProof(const std::string& path, const ProofPrint& print,
                  int quality = kDefaultProofQuality);

}  // namespace lumo
