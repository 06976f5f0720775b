#pragma once
// A reader for profile (INI) files with the lookup rules of the classic profile-string call:
// section and key are matched case-insensitively, the value loses its surrounding blanks and one
// pair of enclosing quotes, and the first matching section and key win. Keys may contain spaces,
// commas and quotes: everything before the first '=' is the key.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo {

class IniFile {
 public:
  static IniFile Parse(std::string_view text);
  // Empty file when it cannot be read.
  static std::optional<IniFile> Load(const std::string& path);

  bool HasSection(std::string_view section) const;
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;

 private:
  struct Entry {
    std::string key;
    std::string value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };
  std::vector<Section> sections_;
};

}  // namespace lumo
