#pragma once
// The Temporary Path dialog (162): the system's temporary folder or a folder of the user's
// choice for the swap file, stored as TemporaryPath through the settings store.

#include <QDialog>
#include <functional>

#include "settings/startup.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace lumo {

class TemporaryPathDialog : public QDialog {
 public:
  // Shows a message box; tests put a recorder in its place.
  using MessageSink = std::function<void(const QString& text, const QString& caption)>;

  // `settings` may be null: the key cannot be opened then.
  explicit TemporaryPathDialog(SettingsStore* settings, QWidget* parent = nullptr);

  void SetMessageSink(MessageSink sink) { message_ = std::move(sink); }
  void accept() override;

 private:
  void EnableFolder(bool on);

  SettingsStore* settings_;
  MessageSink message_;
  QRadioButton* system_ = nullptr;
  QRadioButton* user_ = nullptr;
  QLineEdit* folder_ = nullptr;
  QPushButton* browse_ = nullptr;
};

// Runs the dialog modally; true when it ended with OK.
bool RunTemporaryPathDialog(SettingsStore* settings, QWidget* parent);

}  // namespace lumo
