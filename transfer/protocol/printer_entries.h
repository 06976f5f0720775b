#pragma once
// The printers that the settings file lists (group "Printers", QSettings' array form: size=N and
// 1\name, 1\driver, 1\socket, optional 1\timeout in milliseconds, ...). Emulated printers are set
// up this way: the device library finds a printer's socket here, Select Printer its driver name.

#include <optional>
#include <string>
#include <vector>

#include "settings/startup.h"

namespace lumo::printer {

inline constexpr const char* kPrintersGroup = "Printers";
inline constexpr int kDefaultTimeoutMs = 5000;
inline constexpr int kMaxPrinterEntries = 256;

struct PrinterEntry {
  std::string name;
  std::string driver;
  std::string socket;
  int timeout_ms = kDefaultTimeoutMs;  // for every call to the printer
};

// In the order of the array; entries without a name are passed over, a size above
// kMaxPrinterEntries is cut there.
std::vector<PrinterEntry> ReadPrinterEntries(const SettingsStore& settings);

// The entry of that name (compared as the system compares printer names, without regard to case).
std::optional<PrinterEntry> FindPrinterEntry(const std::vector<PrinterEntry>& entries,
                                             const std::string& name);

}  // namespace lumo::printer
