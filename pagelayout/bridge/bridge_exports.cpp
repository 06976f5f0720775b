// libLumoTo720MPagelayout.so: the bridge's C exports over one environment per loaded library.
#include "pagelayout/bridge/bridge_core.h"

namespace {

lumo::bridge::Environment& LoadedEnvironment() {
  // Built on the first call and shared by the exports. Its folder function is unset, so the work
  // folder is sought beside the running program.
  static lumo::bridge::Environment environment;
  return environment;
}

}  // namespace

#define LUMO_EXPORT extern "C" __attribute__((visibility("default")))

LUMO_EXPORT uint8_t LumoTo720MPagelayout(PageModeData* page) {
  return lumo::bridge::ExportPage(page, LoadedEnvironment());
}

LUMO_EXPORT void Pagelayout720MToLumo(const char* path, PageModeData** page) {
  lumo::bridge::ImportPage(path, page, LoadedEnvironment());
}

LUMO_EXPORT uint8_t ReleasePagelayout(PageModeData* page) {
  return lumo::bridge::ReleasePage(page);
}

LUMO_EXPORT void SetPagelayoutHost(const PagelayoutHost* host) {
  // Null puts back an empty host, with which an export ends as if cancelled and messages are
  // dropped.
  LoadedEnvironment().host = host != nullptr ? *host : PagelayoutHost{};
}
