/*
 * Turns the numbered keys of the settings' printers group into a list of entries and finds one by
 * name. Missing or malformed values fall back to defaults instead of failing, so a partly filled
 * group still gives its named entries.
 */
#include "transfer/protocol/printer_entries.h"

#include <charconv>

#include "platform/ascii.h"

namespace lumo::printer {
namespace {

std::optional<int> Number(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  int value = 0;
  const char* end = text->data() + text->size();
  auto [at, error] = std::from_chars(text->data(), end, value);
  // The whole text must be the number: "12x", an empty text and a value too large for int all give
  // nothing.
  if (error != std::errc() || at != end) return std::nullopt;
  return value;
}

}  // namespace

std::vector<PrinterEntry> ReadPrinterEntries(const SettingsStore& settings) {
  std::vector<PrinterEntry> entries;
  const std::string group = std::string(kPrintersGroup) + "/";
  const int size = Number(settings.ReadString(group + "size")).value_or(0);
  // Array keys count from 1. A missing, unreadable or negative size gives no entries.
  for (int i = 1; i <= size && i <= kMaxPrinterEntries; ++i) {
    const std::string prefix = group + std::to_string(i) + "/";
    PrinterEntry entry;
    entry.name = settings.ReadString(prefix + "name").value_or("");
    if (entry.name.empty()) continue;
    entry.driver = settings.ReadString(prefix + "driver").value_or("");
    entry.socket = settings.ReadString(prefix + "socket").value_or("");
    const int timeout = Number(settings.ReadString(prefix + "timeout")).value_or(0);
    // A time-out of 0, below 0 or unreadable leaves the default in place.
    if (timeout > 0) entry.timeout_ms = timeout;
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::optional<PrinterEntry> FindPrinterEntry(const std::vector<PrinterEntry>& entries,
                                             const std::string& name) {
  for (const PrinterEntry& entry : entries) {
    // With duplicate names the first in the list wins.
    if (AsciiEqualIgnoringCase(entry.name, name)) return entry;
  }
  return std::nullopt;
}

}  // namespace lumo::printer
