#pragma once
// The main window's photo browser for its Template Maker windows: bound from the plug-in when the
// first Template Maker window is made and released with the main window, shown and hidden by
// "&Browser" (40050), whose check mark it keeps, and told when the user closed it (message 8001).

#include <functional>

#include "photobrowser/photo_browser_object.h"
#include "platform/library.h"

namespace lumo {

// The browser's closed notification to the Template Maker window.
inline constexpr int32_t kBrowserClosedMessage = 8001;
inline constexpr const char* kFileBrowserTitle = "File Browser";

class TemplateMakerBrowser {
 public:
  // Sets the check mark of "&Browser".
  using CheckMark = std::function<void(bool checked)>;
  explicit TemplateMakerBrowser(CheckMark check_mark);
  ~TemplateMakerBrowser();
  TemplateMakerBrowser(const TemplateMakerBrowser&) = delete;
  TemplateMakerBrowser& operator=(const TemplateMakerBrowser&) = delete;

  // Loads the plug-in once; later calls keep what the first found. False without a browser.
  bool Bind();
  // Takes this object instead of the plug-in's (tests).
  void Bind(LibraryObjectPtr<PhotoBrowserObject> object);
  // Drops the object's reference, deleting it and unloading the library when it was the last.
  void Release();
  bool bound() const { return object_ != nullptr; }
  bool checked() const { return checked_; }
  PhotoBrowserObject* object() const { return object_.get(); }

  // "&Browser" over the active Template Maker window, which owns the browser window and receives
  // its closed notification.
  void Toggle(NativeWindow template_maker_window);
  // A Template Maker window became the active document window, or stopped being it.
  void Activated();
  void Deactivated();
  // Message 8001: the user closed the browser window.
  void Closed();
  // A Template Maker window is being destroyed.
  void WindowDestroyed();

 private:
  void SetChecked(bool checked);

  CheckMark check_mark_;
  LibraryObjectPtr<PhotoBrowserObject> object_;
  bool tried_ = false;
  bool checked_ = false;
};

}  // namespace lumo
