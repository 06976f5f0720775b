/*
 * Checks the arguments and the order of calls for a picture resampler whose pixel work is done in
 * lumo::scaling. Prepare fixes the target size and turn; Resample then handles a whole picture,
 * while BeginBands and repeated FeedBand calls handle one that arrives in pieces. Both paths fail
 * without a successful Prepare and demand a destination of the size it reported.
 */
#include "platform/qk_scaler.h"

#include <cstdint>
#include <iterator>

#include "platform/qk_scaler_kernels.h"

namespace lumo::qkscl {
namespace {

bool UsablePicture(const RasterImage& picture) {
  if (picture.pixels == nullptr || picture.width <= 0 || picture.height <= 0) return false;
  if (picture.bits != 8 && picture.bits != 24) return false;
  // Widened to 64 bits because 800,000,000 pixels of 24 bits make 2,400,000,000 bytes, past the
  // int32_t limit. The stride test also rules out negative strides.
  const int64_t row_bytes = int64_t(picture.width) * (picture.bits / 8);
  return row_bytes <= INT32_MAX && picture.stride >= row_bytes;
}

class Scaler final : public ScalerObject {
 public:
  explicit Scaler(ModuleHandle module) : module_(module) {}
  void Delete(int) override { delete this; }
  ModuleHandle Module() const override { return module_; }

  bool Prepare(int32_t width, int32_t height, float angle, int32_t* result_width,
               int32_t* result_height) override {
    // A refused call also cancels the earlier preparation.
    prepared_ = false;
    if (width <= 0 || height <= 0 || (angle != 0.0f && angle != 90.0f)) return false;
    width_ = width;
    height_ = height;
    quarter_turn_ = angle == 90.0f;
    prepared_ = true;
    // For 300 x 200 with a quarter turn the reported result is 200 x 300.
    if (result_width != nullptr) *result_width = quarter_turn_ ? height : width;
    if (result_height != nullptr) *result_height = quarter_turn_ ? width : height;
    return true;
  }

  bool Resample(const RasterImage& source, const RasterImage& destination) override {
    if (!prepared_ || !UsablePicture(source) || !UsablePicture(destination)) return false;
    if (source.bits != destination.bits || !Fits(destination)) return false;
    return scaling::ResampleInto(source, destination, quarter_turn_);
  }

  bool BeginBands(int32_t source_width, int32_t source_height,
                  const RasterImage& destination) override {
    // A failed start ends any earlier band session, so FeedBand then refuses and BandRowsDone
    // gives 0.
    banding_ = false;
    if (!prepared_ || source_width <= 0 || source_height <= 0 || !Fits(destination)) return false;
    // No source picture is at hand yet, so its depth is taken from the destination, which Fits has
    // limited to 8 or 24 bits.
    const int64_t row_bytes = int64_t(source_width) * (destination.bits / 8);
    if (row_bytes > INT32_MAX) return false;
    banding_ = bands_.Begin(source_width, source_height, destination, quarter_turn_);
    return banding_;
  }

  bool FeedBand(const RasterImage& band) override {
    return banding_ && UsablePicture(band) && bands_.Feed(band);
  }

  int32_t BandRowsDone() const override { return banding_ ? bands_.RowsDone() : 0; }

 private:
  // The destination has the size Prepare reported.
  bool Fits(const RasterImage& destination) const {
    if (!UsablePicture(destination)) return false;
    const int32_t expected_width = quarter_turn_ ? height_ : width_;
    const int32_t expected_height = quarter_turn_ ? width_ : height_;
    return destination.width == expected_width && destination.height == expected_height;
  }

  ModuleHandle module_;
  scaling::BandedResampler bands_;
  bool banding_ = false;
  bool prepared_ = false;
  bool quarter_turn_ = false;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

LibraryObject* CreateClassOnce(ModuleHandle module) {
  return new Scaler(module);
}

const BuiltinExport kExports[] = {
    {"CreateClassOnce", reinterpret_cast<void*>(&CreateClassOnce)},
};

}  // namespace

const BuiltinComponent kComponent = {"qksclro3.dll", kExports, std::size(kExports)};

}  // namespace lumo::qkscl
