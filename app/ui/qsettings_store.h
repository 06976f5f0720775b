#pragma once
// The settings key over QSettings in the native format: the registry on Windows, an INI file in
// the user's configuration folder elsewhere.

#include <QSettings>
#include <memory>

#include "settings/startup.h"

namespace lumo::ui {

class QSettingsStore : public SettingsStore {
 public:
  // Organisation "Vexa", application "Nalo Maruvel Deluxe".
  QSettingsStore();
  // Any other QSettings, for tests.
  explicit QSettingsStore(std::unique_ptr<QSettings> settings);

  bool Available() const override;
  std::optional<std::string> ReadString(const std::string& name) const override;
  bool WriteString(const std::string& name, const std::string& value) override;
  bool RemoveValue(const std::string& name) override;

 private:
  std::unique_ptr<QSettings> settings_;
};

}  // namespace lumo::ui
