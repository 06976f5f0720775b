/*
 * Splits a text once into sections and entries, kept in file order with duplicates, and answers
 * lookups by scanning them. Names and keys are trimmed while parsing, so a scan compares whole
 * strings. Load reads the complete file and leaves the rest to Parse.
 */
#include "settings/ini_file.h"

#include <fstream>
#include <sstream>

#include "platform/ascii.h"

namespace lumo {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

IniFile IniFile::Parse(std::string_view text) {
  IniFile file;
  // A byte order mark left in place would hide a '[' that opens the first line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  Section* current = nullptr;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    line = Trim(line);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      // Without a ']' the rest of the line is the name: "[Main" gives "Main".
      size_t close = line.find(']');
      std::string_view name =
          line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1);
      file.sections_.push_back({std::string(Trim(name)), {}});
      // push_back may move the sections, so the pointer is taken anew after each one.
      current = &file.sections_.back();
      continue;
    }
    size_t eq = line.find('=');
    // Entries before the first section and lines without '=' are dropped.
    if (current == nullptr || eq == std::string_view::npos) continue;
    std::string_view value = Trim(line.substr(eq + 1));
    // The size check keeps a lone quote from counting as both ends of a pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    current->entries.push_back({std::string(Trim(line.substr(0, eq))), std::string(value)});
  }
  return file;
}

std::optional<IniFile> IniFile::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return Parse(text.str());
}

bool IniFile::HasSection(std::string_view section) const {
  for (const Section& s : sections_) {
    if (AsciiEqualIgnoringCase(s.name, section)) return true;
  }
  return false;
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
  // Stored keys are trimmed, so the wanted one must be too; the section is compared as given.
  std::string_view wanted = Trim(key);
  for (const Section& s : sections_) {
    if (!AsciiEqualIgnoringCase(s.name, section)) continue;
    for (const Entry& e : s.entries) {
      if (AsciiEqualIgnoringCase(e.key, wanted)) return e.value;
    }
    return std::nullopt;  // the first section of that name decides
  }
  return std::nullopt;
}

}  // namespace lumo
