#pragma once
// The program's settings file read without Qt, for the command-line tool and the printer device
// library: the INI file that QSettings writes on this platform, read with our INI reader. Keys
// use QSettings' names: "Printers/1/name" is key "1\name" of section [Printers]; a key without a
// group lives in [General]. Values are unescaped as QSettings escapes them. Read-only.

#include <optional>
#include <string>

#include "settings/ini_file.h"
#include "settings/startup.h"

namespace lumo {

// $XDG_CONFIG_HOME/Vexa/Nalo Maruvel Deluxe.conf, or ~/.config/... when the variable is unset or
// empty. Empty when neither the variable nor a home folder is known.
std::string SettingsFilePath();

// Undoes QSettings' escaping of a stored text (after the enclosing quotes are gone): \\ \" \t \n
// \r \0 \a \b \f \v and \xHHHH (a UTF-16 code unit, written back as UTF-8).
std::string UnescapeSettingsValue(std::string_view stored);

class IniSettingsStore : public SettingsStore {
 public:
  // A missing file reads as an empty one; Available() then says false.
  explicit IniSettingsStore(const std::string& path);

  bool Available() const override { return loaded_; }
  std::optional<std::string> ReadString(const std::string& name) const override;
  bool WriteString(const std::string& name, const std::string& value) override;

 private:
  IniFile file_;
  bool loaded_ = false;
};

}  // namespace lumo
