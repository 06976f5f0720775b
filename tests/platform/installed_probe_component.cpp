// A component that lives only in the installed component folder of the build tree, for the test
// that the loader looks there when nothing is beside the executable.
#include "platform/library.h"

namespace {

class Probe final : public lumo::LibraryObject {
 public:
  explicit Probe(lumo::ModuleHandle module) : module_(module) {}
  void Delete(int) override { delete this; }
  lumo::ModuleHandle Module() const override { return module_; }

 private:
  lumo::ModuleHandle module_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) lumo::LibraryObject* CreateClassOnce(
    lumo::ModuleHandle module) {
  return new Probe(module);
}
