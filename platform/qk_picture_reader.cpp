/*
 * Supplies a bindable object with no operations of its own: CreateClassOnce makes a Reader holding
 * the module handle it was given, Delete destroys it, and kComponent publishes the factory by
 * name.
 */
#include "platform/qk_picture_reader.h"

namespace lumo::qkimgrw {
namespace {

class Reader final : public PictureReaderObject {
 public:
  explicit Reader(ModuleHandle module) : module_(module) {}
  void Delete(int) override { delete this; }
  ModuleHandle Module() const override { return module_; }

 private:
  ModuleHandle module_;
};

LibraryObject* CreateClassOnce(ModuleHandle module) {
  return new Reader(module);
}

const BuiltinExport kExports[] = {
    {"CreateClassOnce", reinterpret_cast<void*>(&CreateClassOnce)},
};

}  // namespace

const BuiltinComponent kComponent = {"qkimgrw3.dll", kExports, std::size(kExports)};

}  // namespace lumo::qkimgrw
