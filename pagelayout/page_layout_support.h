#pragma once
// What the export and the import share: the loaded bridge with the program's host set on it.

#include <string>

#include "pagelayout/bridge/pagelayout_bridge.h"
#include "pagelayout/page_layout.h"
#include "platform/library.h"
#include "platform/result.h"

namespace lumo {

// The bridge library for one export or import, its host pointing at `dialogs` while loaded.
class BridgeBinding {
 public:
  explicit BridgeBinding(PageLayoutDialogs& dialogs);
  ~BridgeBinding();
  BridgeBinding(const BridgeBinding&) = delete;
  BridgeBinding& operator=(const BridgeBinding&) = delete;

  // A failure's text is the library's name followed by the system's reason.
  Status Load();
  // The export, or the reason it is not there.
  Result<void*> Symbol(const char* name) const;

 private:
  PageLayoutDialogs& dialogs_;
  PagelayoutHost host_{};
  SharedLibrary library_;
};

// A header view of a picture record for the editor's add operations.
RasterImage RasterView(const PictureRecord& picture);

}  // namespace lumo
