/*
 * Builds the list of printers a user can choose from. CupsPrinters reads the CUPS destinations
 * through functions looked up at run time, InstalledPrinters appends the entries of the settings,
 * and SelectablePrinterNames filters the list it is given by driver and by whether the printer is
 * remote, keeping its order. The looked-up functions are shared by the whole process and stay null
 * when the library or a symbol is absent, so ok() has to hold before one is called.
 */
#include "transfer/printers.h"

#include <cups/cups.h>
#include <dlfcn.h>

#include <cstring>
#include <memory>

#include "platform/ascii.h"
#include "transfer/protocol/printer_entries.h"

namespace lumo {
namespace {

// CUPS is loaded only when printers are listed: linked into every program it would load some
// twenty more libraries into each lumo command. Without it there are no CUPS printers, as without
// a server.
struct CupsCalls {
  decltype(&cupsGetDests2) get_dests = nullptr;
  decltype(&cupsFreeDests) free_dests = nullptr;
  decltype(&cupsGetOption) get_option = nullptr;
  bool ok() const { return get_dests && free_dests && get_option; }
};

const CupsCalls& Cups() {
  // A local static is initialised once, even with several threads, so a failed load is not tried
  // again.
  static const CupsCalls calls = [] {
    CupsCalls c;
    void* library = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return c;  // kept loaded for the rest of the run
    c.get_dests = reinterpret_cast<decltype(c.get_dests)>(::dlsym(library, "cupsGetDests2"));
    c.free_dests = reinterpret_cast<decltype(c.free_dests)>(::dlsym(library, "cupsFreeDests"));
    c.get_option = reinterpret_cast<decltype(c.get_option)>(::dlsym(library, "cupsGetOption"));
    return c;
  }();
  return calls;
}

// Gives the array back to CUPS on leaving the scope, with the count that get_dests returned for
// it.
struct Destinations {
  int count = 0;
  cups_dest_t* dests = nullptr;
  ~Destinations() {
    if (dests != nullptr) Cups().free_dests(count, dests);
  }
};

}  // namespace

std::vector<InstalledPrinter> CupsPrinters() {
  const CupsCalls& cups = Cups();
  std::vector<InstalledPrinter> printers;
  if (!cups.ok()) return printers;
  Destinations all;
  all.count = cups.get_dests(CUPS_HTTP_DEFAULT, &all.dests);
  for (int i = 0; i < all.count; ++i) {
    const cups_dest_t& dest = all.dests[i];
    // An instance is a further set of options saved for the same queue, so keeping it would list
    // the name twice.
    if (dest.instance != nullptr || dest.name == nullptr) continue;
    InstalledPrinter printer;
    printer.name = dest.name;
    if (const char* model =
            cups.get_option("printer-make-and-model", dest.num_options, dest.options))
      printer.driver = model;
    // The option is a bit mask in decimal text; without it the printer counts as local.
    if (const char* type = cups.get_option("printer-type", dest.num_options, dest.options))
      printer.remote = (std::strtoul(type, nullptr, 10) & CUPS_PRINTER_REMOTE) != 0;
    printers.push_back(std::move(printer));
  }
  return printers;
}

std::vector<InstalledPrinter> InstalledPrinters(const std::vector<InstalledPrinter>& cups,
                                                const SettingsStore* settings) {
  std::vector<InstalledPrinter> printers = cups;
  if (settings == nullptr) return printers;
  // These entries are marked local, so the version code never hides them.
  for (printer::PrinterEntry& entry : printer::ReadPrinterEntries(*settings))
    printers.push_back({std::move(entry.name), std::move(entry.driver), false});
  return printers;
}

std::vector<std::string> SelectablePrinterNames(const std::vector<InstalledPrinter>& printers,
                                                int system_version_code) {
  const bool connections_too = system_version_code >= 5;
  std::vector<std::string> names;
  for (const InstalledPrinter& p : printers) {
    if (p.remote && !connections_too) continue;
    if (AsciiStartsWithIgnoringCase(p.driver, kKxR900Driver)) names.push_back(p.name);
  }
  return names;
}

}  // namespace lumo
