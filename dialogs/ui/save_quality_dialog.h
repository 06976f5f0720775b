#pragma once
// The Save Quality dialog (217): asks for a lower JPEG quality when a saved file is too large.
// The value rules are SaveQuality's.

#include <QDialog>
#include <cstdint>
#include <optional>

#include "editor/save_quality.h"

class QLineEdit;

namespace lumo {

namespace quality_dialog {
inline constexpr int kPrompt = 1020, kNumber = 1021, kOk = 1, kCancel = 2;
}

class SaveQualityDialog : public QDialog {
 public:
  explicit SaveQualityDialog(QWidget* parent = nullptr);

  // Before exec: the quality the box starts with.
  void SetQuality(uint32_t quality);
  // After exec: the last value the box gave, after OK and Cancel alike.
  uint8_t quality() const { return quality_.value(); }

 private:
  void TextChanged(const QString& text);

  SaveQuality quality_;
  QLineEdit* number_ = nullptr;
};

// Runs the dialog modally from `quality`; the new quality on OK, nothing on Cancel.
std::optional<uint8_t> AskSaveQuality(uint8_t quality, QWidget* parent);

}  // namespace lumo
