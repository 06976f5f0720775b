#pragma once
// The installed printers, as Select Printer and `lumo printers` see them: the CUPS destinations
// first (the driver name is the destination's make and model), then the printers of the settings'
// printers list. Select Printer keeps those whose driver is the maker's KX-R900.

#include <string>
#include <vector>

#include "settings/startup.h"

namespace lumo {

struct InstalledPrinter {
  std::string name;
  std::string driver;
  bool remote = false;  // a connection to a printer of another machine
};

// The driver names of the printers Select Printer lists begin with this, in any case.
inline constexpr const char* kKxR900Driver = "Vexa KX-R900";

// The system version code that chooses whether printer connections are listed; this platform has
// none of the listed versions.
inline constexpr int kSystemVersionCode = 0;

// The CUPS destinations (instances left out). No CUPS server means no printers, not an error.
std::vector<InstalledPrinter> CupsPrinters();

// The CUPS destinations, then the settings' printers list (when `settings` is given).
std::vector<InstalledPrinter> InstalledPrinters(const std::vector<InstalledPrinter>& cups,
                                                const SettingsStore* settings);

// The names Select Printer lists, in the order given: the KX-R900 drivers, local printers only
// unless the version code is 5 or more.
std::vector<std::string> SelectablePrinterNames(const std::vector<InstalledPrinter>& printers,
                                                int system_version_code = kSystemVersionCode);

}  // namespace lumo
