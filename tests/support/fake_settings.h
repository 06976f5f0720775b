#pragma once
// A settings key held in memory, for tests of what reads and writes the program's settings.

#include <map>
#include <optional>
#include <string>

#include "settings/startup.h"

namespace lumo::test {

class FakeSettings : public SettingsStore {
 public:
  bool available = true;
  std::map<std::string, std::string> values;

  bool Available() const override { return available; }
  std::optional<std::string> ReadString(const std::string& name) const override {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  bool WriteString(const std::string& name, const std::string& value) override {
    values[name] = value;
    return true;
  }
  bool RemoveValue(const std::string& name) override { return values.erase(name) > 0; }
};

}  // namespace lumo::test
