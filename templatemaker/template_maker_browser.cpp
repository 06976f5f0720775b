/*
 * Creates the photo browser window on first use and from then on shows or hides it, keeping a menu
 * check mark in step. Bind comes first, since Toggle does nothing without object_. Deactivated
 * hides the window but leaves checked_ set, which is how Activated knows to bring it back; Closed
 * and WindowDestroyed clear it.
 */
#include "templatemaker/template_maker_browser.h"

#include <cstring>
#include <string>

#include "settings/localisation.h"
#include "templatemaker/template_maker.h"

namespace lumo {

TemplateMakerBrowser::TemplateMakerBrowser(CheckMark check_mark)
    : check_mark_(std::move(check_mark)) {}

TemplateMakerBrowser::~TemplateMakerBrowser() {
  Release();
}

bool TemplateMakerBrowser::Bind() {
  if (!tried_) {
    // Set before the load, so a failed load is not repeated by the next call. Release leaves it
    // set too.
    tried_ = true;
    object_ = LoadComponent<PhotoBrowserObject>(kPhotoBrowserLibrary);
  }
  return bound();
}

void TemplateMakerBrowser::Bind(LibraryObjectPtr<PhotoBrowserObject> object) {
  tried_ = true;
  object_ = std::move(object);
}

void TemplateMakerBrowser::Release() {
  object_.reset();
}

void TemplateMakerBrowser::SetChecked(bool checked) {
  checked_ = checked;
  if (check_mark_) check_mark_(checked);
}

void TemplateMakerBrowser::Toggle(NativeWindow template_maker_window) {
  if (!object_) return;
  if (checked_) {
    (void)object_->Show(BrowserShow::kHide);
    SetChecked(false);
    return;
  }
  // An existing window is shown again with the parameters it was created with.
  if (object_->Window() == nullptr) {
    PhotoBrowserParameters parameters{};
    parameters.notify_window = template_maker_window;
    const std::string title = CutToTextBuffer(LookupText(kTemplateMakerSection, kFileBrowserTitle));
    // The extra byte copies the terminator; CutToTextBuffer has to keep the text within the title
    // field.
    std::memcpy(parameters.title, title.c_str(), title.size() + 1);
    parameters.notify_on_close = 1;
    parameters.notify_message = kBrowserClosedMessage;
    // Without a window there is nothing to check the item for.
    if (!object_->SetParameters(&parameters) ||
        object_->CreateModeless(template_maker_window, 0) == nullptr)
      return;
  }
  (void)object_->Show(BrowserShow::kShow);
  // Set after the window exists, so a failed creation leaves the item unchecked and the next
  // Toggle tries again.
  SetChecked(true);
}

void TemplateMakerBrowser::Activated() {
  if (object_ && checked_) (void)object_->Show(BrowserShow::kShow);
}

void TemplateMakerBrowser::Deactivated() {
  if (object_) (void)object_->Show(BrowserShow::kHide);
}

void TemplateMakerBrowser::Closed() {
  SetChecked(false);
}

void TemplateMakerBrowser::WindowDestroyed() {
  SetChecked(false);
  if (object_) (void)object_->Show(BrowserShow::kHide);
}

}  // namespace lumo
