#pragma once
// What the photo browser plug-in ("PhotoBrowser3.dll", libPhotoBrowser3.so) offers its host: the
// object CreateClassOnce returns and the parameter record handed to it. This header has no Qt in
// it: windows cross the boundary as the window kit's native pointers (a QWidget* here), and the
// notification reaches the notify window as an event whose type is the notify message number.

#include <cstddef>
#include <cstdint>

#include "platform/library.h"

namespace lumo {

inline constexpr const char* kPhotoBrowserLibrary = "PhotoBrowser3.dll";

using NativeWindow = void*;

// Show commands of the show operation.
enum class BrowserShow : int32_t { kHide = 0, kShow = 5 };

// Results of the run-modal operation.
inline constexpr int32_t kBrowserOk = 1;
inline constexpr int32_t kBrowserCancel = 2;
inline constexpr int32_t kBrowserNoParameters = -1;

inline constexpr std::size_t kBrowserTitleSize = 260;

// The parameter record, copied by the browser. The notify window is a native pointer, so the
// record is 272 bytes where pointers take 4 and 280 where they take 8; the fields keep their order.
struct PhotoBrowserParameters {
  NativeWindow notify_window;     // receives the closed notification; null: nobody is told
  char title[kBrowserTitleSize];  // zero-terminated
  uint8_t notify_on_close;        // nonzero: send the notification
  uint8_t reserved[3];
  int32_t notify_message;  // sent with both message parameters 0
};
static_assert(offsetof(PhotoBrowserParameters, title) == sizeof(NativeWindow));
static_assert(offsetof(PhotoBrowserParameters, notify_message) == sizeof(NativeWindow) + 264);
static_assert(sizeof(PhotoBrowserParameters) == (sizeof(NativeWindow) == 4 ? 272 : 280));

// The browser object, its operations in the order of its table. Delete (position 0) comes from
// LibraryObject; Module is the drop-reference operation, so ReleaseLibraryObject deletes the
// object and unloads the library only when the last reference is gone.
class PhotoBrowserObject : public LibraryObject {
 public:
  // 1: always true.
  virtual bool AddReference() = 0;
  // 2: the module handle when the count reaches 0, else null.
  virtual ModuleHandle DropReference() = 0;
  // 3: copies the record (null: all zero); false when the window object cannot be made.
  virtual bool SetParameters(const PhotoBrowserParameters* parameters) = 0;
  // 4: kBrowserOk or kBrowserCancel; kBrowserNoParameters before SetParameters.
  virtual int32_t RunModal(NativeWindow owner) = 0;
  // 5: the new window, or null (also before SetParameters).
  virtual NativeWindow CreateModeless(NativeWindow owner, intptr_t creation_parameter) = 0;
  // 6: the browser window; null when there is none, also after the user closed it.
  virtual NativeWindow Window() = 0;
  // 7: whether the window was visible before; false without a window.
  virtual bool Show(BrowserShow command) = 0;

  ModuleHandle Module() const override {
    return const_cast<PhotoBrowserObject*>(this)->DropReference();
  }
};

}  // namespace lumo
