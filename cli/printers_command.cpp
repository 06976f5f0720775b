/*
 * Prints the names that can be chosen as a printer, one per line, out of the installed ones drawn
 * from CUPS and the settings file.
 */
#include <ostream>

#include "cli/lumo_cli.h"
#include "settings/ini_settings_store.h"
#include "transfer/printers.h"

namespace lumo::cli {

int PrintersCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (!args.empty()) {
    err << "Usage: lumo printers\n";
    return kExitUsage;
  }
  IniSettingsStore settings(SettingsFilePath());
  for (const std::string& name :
       SelectablePrinterNames(InstalledPrinters(CupsPrinters(), &settings)))
    out << name << "\n";
  return kExitSuccess;
}

}  // namespace lumo::cli
