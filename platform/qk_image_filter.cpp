/*
 * Provides one picture operation, inverting every 8-bit sample, behind an object that
 * CreateClassOnce makes and Delete destroys. kComponent publishes the factory by name; Filter
 * refuses other operations and unfit pictures before it writes a pixel.
 */
#include "platform/qk_image_filter.h"

namespace lumo::qksip {
namespace {

class LevelFilter final : public ImageFilterObject {
 public:
  explicit LevelFilter(ModuleHandle module) : module_(module) {}
  void Delete(int) override { delete this; }
  ModuleHandle Module() const override { return module_; }

  bool Filter(const RasterImage& s, const RasterImage& d, int operation, int, int, int,
              int) override {
    if (operation != kFilterInvertLevels) return false;
    if (s.pixels == nullptr || d.pixels == nullptr || s.width <= 0 || s.height <= 0 ||
        s.width != d.width || s.height != d.height || s.bits != d.bits ||
        (s.bits != 8 && s.bits != 24))
      return false;
    const int row_bytes = s.width * (s.bits / 8);
    for (int32_t y = 0; y < s.height; ++y) {
      const uint8_t* in = s.Row(y);
      uint8_t* out = d.Row(y);
      // Works per byte, so the three channels of a 24-bit pixel invert alike: 1 becomes 254 and
      // 255 becomes 0.
      for (int i = 0; i < row_bytes; ++i) out[i] = uint8_t(255 - in[i]);
    }
    return true;
  }

 private:
  ModuleHandle module_;
};

LibraryObject* CreateClassOnce(ModuleHandle module) {
  return new LevelFilter(module);
}

const BuiltinExport kExports[] = {
    {"CreateClassOnce", reinterpret_cast<void*>(&CreateClassOnce)},
};

}  // namespace

const BuiltinComponent kComponent = {"qksip3.dll", kExports, std::size(kExports)};

}  // namespace lumo::qksip
