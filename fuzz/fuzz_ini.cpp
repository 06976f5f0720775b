// The INI reader on any bytes, as the localisation file and the settings file reach it: sections
// and keys looked up with the profile rules, and a stored value unescaped as QSettings escapes it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "settings/ini_file.h"
#include "settings/ini_settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const lumo::IniFile file = lumo::IniFile::Parse(text);
  (void)file.HasSection("FormatConvert");
  (void)file.Value("Menu", "&File");
  (void)file.Value("General", "TemporaryPath");
  (void)file.Value("Printers", "1\\name");
  (void)lumo::UnescapeSettingsValue(text);
  return 0;
}
