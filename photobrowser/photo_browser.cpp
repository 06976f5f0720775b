// The plug-in's one export and the browser object it hands out.

#include <dlfcn.h>

#include <QApplication>
#include <QPointer>
#include <cstring>

#include "photobrowser/browser_window.h"
#include "photobrowser/photo_browser_object.h"
#include "settings/localisation.h"
#include "settings/startup.h"

namespace lumo::photobrowser {
namespace {

class BrowserObject final : public PhotoBrowserObject {
 public:
  explicit BrowserObject(ModuleHandle module) : module_(module) {}

  void Delete(int flag) override {
    // Closed with its notification, then gone before the library may be unloaded.
    if (BrowserWindow* window = window_.data()) {
      window->reject();
      delete window;
    }
    if (flag & 1) delete this;
  }

  bool AddReference() override {
    ++references_;
    return true;
  }

  ModuleHandle DropReference() override {
    if (references_ > 0) --references_;
    return references_ == 0 ? module_ : nullptr;
  }

  bool SetParameters(const PhotoBrowserParameters* parameters) override {
    parameters_ = PhotoBrowserParameters{};
    if (parameters != nullptr) std::memcpy(&parameters_, parameters, sizeof parameters_);
    parameters_.title[kBrowserTitleSize - 1] = '\0';
    have_parameters_ = true;
    return true;
  }

  int32_t RunModal(NativeWindow owner) override {
    if (!have_parameters_ || QApplication::instance() == nullptr) return kBrowserNoParameters;
    BrowserWindow window(parameters_, mode_, static_cast<QWidget*>(owner));
    const int result = window.exec();
    mode_ = window.mode();
    return result == QDialog::Accepted ? kBrowserOk : kBrowserCancel;
  }

  NativeWindow CreateModeless(NativeWindow owner, intptr_t /*creation_parameter*/) override {
    if (!have_parameters_ || QApplication::instance() == nullptr) return nullptr;
    if (window_) return window_.data();
    auto* window = new BrowserWindow(parameters_, mode_, static_cast<QWidget*>(owner));
    window_ = window;
    QObject::connect(window, &BrowserWindow::closedByUser, window, [this, window] {
      // Closed by the user: the window answers null from now on and goes at the next turn of the
      // event loop, out of its own handlers.
      mode_ = window->mode();
      if (window_ == window) window_ = nullptr;
      window->deleteLater();
    });
    return window;
  }

  NativeWindow Window() override { return window_.data(); }

  bool Show(BrowserShow command) override {
    if (!window_) return false;
    const bool was_visible = window_->isVisible();
    window_->setVisible(command != BrowserShow::kHide);
    if (command != BrowserShow::kHide) window_->raise();
    return was_visible;
  }

 private:
  // Ended by Delete; the host never deletes it otherwise.
  ~BrowserObject() override = default;

  ModuleHandle module_;
  int references_ = 1;
  PhotoBrowserParameters parameters_{};
  bool have_parameters_ = false;
  QPointer<BrowserWindow> window_;
  PictureList::Mode mode_ = PictureList::Mode::kDetails;
};

// Qt keeps pointers into a library that made widgets (meta-objects, class names in style and
// font caches), so once loaded the library stays mapped; the loader's count still says unloaded.
void KeepMapped() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&KeepMapped), &info) != 0 && info.dli_fname != nullptr)
    (void)dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace
}  // namespace lumo::photobrowser

extern "C" __attribute__((visibility("default"))) lumo::LibraryObject* CreateClassOnce(
    lumo::ModuleHandle module) {
  if (module == nullptr) return nullptr;
  static const bool prepared = [] {
    lumo::photobrowser::KeepMapped();
    // The same localisation file as the program beside which the library lives.
    lumo::SetLocalisationFile(lumo::LocalisationFilePath(lumo::ExecutablePath()));
    return true;
  }();
  (void)prepared;
  return new (std::nothrow) lumo::photobrowser::BrowserObject(module);
}
