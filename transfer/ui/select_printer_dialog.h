#pragma once
// Select Printer (183): a drop-down list of the printers a transfer can talk to, OK and Cancel.

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

class QComboBox;

namespace lumo {

namespace select_printer {
inline constexpr int kDialog = 183;
inline constexpr int kList = 1014;
inline constexpr const char* kSection = "SelectPrinter";
inline constexpr const char* kCaption = "Select Printer";
inline constexpr const char* kOk = "OK";
inline constexpr const char* kCancel = "Cancel";
inline constexpr const char* kNoPrinters = "No printer with a Vexa KX-R900 driver is installed";
}  // namespace select_printer

class SelectPrinterDialog : public QDialog {
 public:
  explicit SelectPrinterDialog(const std::vector<std::string>& names, QWidget* parent = nullptr);
  // The first entry at the start, the user's choice after it; empty without printers.
  const std::string& chosen() const { return chosen_; }
  QComboBox* list() const { return list_; }

 private:
  QComboBox* list_;
  std::string chosen_;
};

// The chosen name (perhaps empty) on OK, nothing on Cancel.
std::optional<std::string> RunSelectPrinter(const std::vector<std::string>& names, QWidget* parent);

}  // namespace lumo
