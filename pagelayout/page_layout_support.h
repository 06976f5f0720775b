#pragma once
// What the export and the import share: the loaded bridge with the program's host set on it.

#include <string>

#include "pagelayout/bridge/pagelayout_bridge.h"
#include "pagelayout/page_layout.h"
#include "platform/library.h"

namespace lumo {

// The bridge library for one export or import, its host pointing at `dialogs` while loaded.
class BridgeBinding {
 public:
  explicit BridgeBinding(PageLayoutDialogs& dialogs);
  ~BridgeBinding();
  BridgeBinding(const BridgeBinding&) = delete;
  BridgeBinding& operator=(const BridgeBinding&) = delete;

  // On failure the message text is the library's name followed by the system's reason.
  bool Load(std::string* message);
  // The export, or null with the system's reason in *why.
  void* Symbol(const char* name, std::string* why) const;

 private:
  PageLayoutDialogs& dialogs_;
  PagelayoutHost host_{};
  SharedLibrary library_;
};

// A header view of a picture record for the editor's add operations.
RasterImage RasterView(const PictureRecord& picture);

}  // namespace lumo
