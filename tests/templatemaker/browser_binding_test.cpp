// The main window's photo browser rules over a recording browser object: "&Browser" with its
// check mark, the parameter record, and the browser's closing and its owner's destruction.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "templatemaker/template_maker_browser.h"

namespace lumo {
namespace {

// Owned by the test: dropping its reference never hands out a module, so the release leaves it.
class FakeBrowser : public PhotoBrowserObject {
 public:
  // The calls go into the test's vector, which must outlive this object.
  explicit FakeBrowser(std::vector<std::string>& calls) : calls_(calls) {}
  ~FakeBrowser() override = default;
  void Delete(int) override {}
  bool AddReference() override { return true; }
  ModuleHandle DropReference() override { return nullptr; }
  bool SetParameters(const PhotoBrowserParameters* p) override {
    calls_.push_back("parameters");
    parameters = *p;
    return true;
  }
  int32_t RunModal(NativeWindow) override { return kBrowserCancel; }
  NativeWindow CreateModeless(NativeWindow owner, intptr_t) override {
    calls_.push_back("create");
    // The owner's handle doubles as the browser window, so with a non-null owner Window() stays
    // non-null until CloseWindow().
    window_ = owner;
    return window_;
  }
  NativeWindow Window() override { return window_; }
  bool Show(BrowserShow command) override {
    calls_.push_back(command == BrowserShow::kShow ? "show" : "hide");
    // The result is the state before this call. Without a window nothing becomes visible, though
    // the call is still recorded.
    const bool was = visible_;
    visible_ = window_ != nullptr && command == BrowserShow::kShow;
    return was;
  }
  // The user closes the window.
  void CloseWindow() { window_ = nullptr; }

  PhotoBrowserParameters parameters{};

 private:
  std::vector<std::string>& calls_;
  NativeWindow window_ = nullptr;
  bool visible_ = false;
};

class BrowserBindingTest : public ::testing::Test {
 protected:
  BrowserBindingTest() : binding_([this](bool on) { marks_.push_back(on); }) {
    binding_.Bind(LibraryObjectPtr<PhotoBrowserObject>(&browser_));
  }

  // The order of these members matters: browser_ refers to calls_ and binding_ points to browser_,
  // so each must be declared, and thus outlive, before the one that uses it.
  std::vector<std::string> calls_;
  std::vector<bool> marks_;
  FakeBrowser browser_{calls_};
  TemplateMakerBrowser binding_;
  FakeBrowser* fake_ = &browser_;
  // Only the address is used, as a distinct non-null owner handle.
  int window_ = 0;
};

TEST_F(BrowserBindingTest, BrowserCommandCreatesOnceThenShowsAndHides) {
  NativeWindow owner = &window_;
  binding_.Toggle(owner);
  EXPECT_EQ(calls_, (std::vector<std::string>{"parameters", "create", "show"}));
  EXPECT_EQ(fake_->parameters.notify_window, owner);
  EXPECT_STREQ(fake_->parameters.title, "File Browser");
  EXPECT_EQ(fake_->parameters.notify_on_close, 1);
  EXPECT_EQ(fake_->parameters.notify_message, 8001);
  EXPECT_TRUE(binding_.checked());

  // The window exists by now, so hiding and showing again need neither new parameters nor another
  // create; each of the three toggles reports one mark.
  binding_.Toggle(owner);
  binding_.Toggle(owner);
  EXPECT_EQ(calls_, (std::vector<std::string>{"parameters", "create", "show", "hide", "show"}));
  EXPECT_EQ(marks_, (std::vector<bool>{true, false, true}));
}

TEST_F(BrowserBindingTest, ClosingUnchecksAndTheNextShowMakesANewWindow) {
  binding_.Toggle(&window_);
  // This changes only the fake's window; Closed() is what tells the binding.
  fake_->CloseWindow();
  binding_.Closed();  // message 8001
  EXPECT_FALSE(binding_.checked());
  // Activation shows only a checked browser.
  binding_.Activated();
  calls_.clear();
  // Window() returns null after the close, so the parameters and the create call are expected
  // again, not show alone.
  binding_.Toggle(&window_);
  EXPECT_EQ(calls_, (std::vector<std::string>{"parameters", "create", "show"}));

  // Deactivating hides the window but leaves the command checked, so activating shows it again;
  // destroying the owner hides it a last time and clears the mark.
  binding_.Deactivated();
  binding_.Activated();
  binding_.WindowDestroyed();
  EXPECT_EQ(calls_,
            (std::vector<std::string>{"parameters", "create", "show", "hide", "show", "hide"}));
  EXPECT_FALSE(binding_.checked());
  EXPECT_EQ(marks_.back(), false);
}

}  // namespace
}  // namespace lumo
