/*
 * Keeps settings as strings in a QSettings object that the store owns. The methods test the
 * pointer first, so a store made with a null one reports itself unavailable, reads nothing and
 * refuses changes. Writing and removing sync at once, so that the result tells whether the storage
 * took the change, not just Qt's memory of it.
 */
#include "app/ui/qsettings_store.h"

#include "settings/localisation.h"

namespace lumo::ui {

QSettingsStore::QSettingsStore()
    : QSettingsStore(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                 kSettingsOrganisation, kSettingsApplication)) {}

QSettingsStore::QSettingsStore(std::unique_ptr<QSettings> settings)
    : settings_(std::move(settings)) {}

bool QSettingsStore::Available() const {
  // A key that can be neither read nor created counts as missing.
  return settings_ && settings_->status() == QSettings::NoError && settings_->isWritable();
}

std::optional<std::string> QSettingsStore::ReadString(const std::string& name) const {
  if (!settings_) return std::nullopt;
  const QString key = QString::fromStdString(name);
  if (!settings_->contains(key)) return std::nullopt;
  const QVariant value = settings_->value(key);
  // A stored value with no text form counts as missing, as an absent key does.
  if (!value.canConvert<QString>()) return std::nullopt;
  return CutToTextBuffer(value.toString().toStdString());
}

bool QSettingsStore::WriteString(const std::string& name, const std::string& value) {
  if (!settings_) return false;
  settings_->setValue(QString::fromStdString(name), QString::fromStdString(value));
  settings_->sync();
  return settings_->status() == QSettings::NoError;
}

bool QSettingsStore::RemoveValue(const std::string& name) {
  if (!settings_) return false;
  // Removing a name that is not stored is no error. QSettings also removes the keys below the
  // name, if it has some.
  settings_->remove(QString::fromStdString(name));
  settings_->sync();
  return settings_->status() == QSettings::NoError;
}

}  // namespace lumo::ui
