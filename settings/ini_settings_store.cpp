/*
 * Reads the settings file once, in the constructor, and answers from that copy, so later changes
 * on disk are not seen. ReadString splits a name into section and key, lets IniFile find the
 * stored text and unescapes it. SettingsFilePath only builds a path and does not check that the
 * file exists.
 */
#include "settings/ini_settings_store.h"

#include <cstdlib>

namespace lumo {
namespace {

// Three bytes are the longest form needed, as four hex digits give at most 0xFFFF. 0xE9 becomes C3
// A9.
void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | (code >> 6));
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xE0 | (code >> 12));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string SettingsFilePath() {
  std::string folder;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config != 0) {
    folder = config;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != 0) {
    folder = std::string(home) + "/.config";
  } else {
    return {};
  }
  return folder + "/" + kSettingsOrganisation + "/" + kSettingsApplication + ".conf";
}

std::string UnescapeSettingsValue(std::string_view stored) {
  std::string out;
  out.reserve(stored.size());
  for (size_t i = 0; i < stored.size(); ++i) {
    const char c = stored[i];
    // A backslash at the very end has nothing to escape and is kept.
    if (c != '\\' || i + 1 == stored.size()) {
      out += c;
      continue;
    }
    const char e = stored[++i];
    switch (e) {
      case 'a':
        out += '\a';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'v':
        out += '\v';
        break;
      case '0':
        out += '\0';
        break;
      case 'x': {
        uint32_t code = 0;
        int digits = 0;
        // Takes up to four digits and stops at the first other character: \x41g gives "Ag". With
        // no digit at all, the x itself is written.
        while (digits < 4 && i + 1 < stored.size() && HexDigit(stored[i + 1]) >= 0) {
          code = code * 16 + uint32_t(HexDigit(stored[++i]));
          ++digits;
        }
        if (digits == 0)
          out += 'x';
        else
          AppendUtf8(out, code);
        break;
      }
      default:
        out += e;  // \\ and \" and anything unknown stand for the character itself
    }
  }
  return out;
}

IniSettingsStore::IniSettingsStore(const std::string& path) {
  // When loading fails, file_ stays empty and each read returns nullopt.
  if (auto file = IniFile::Load(path)) {
    file_ = std::move(*file);
    loaded_ = true;
  }
}

std::optional<std::string> IniSettingsStore::ReadString(const std::string& name) const {
  const size_t slash = name.find('/');
  std::string section = "General";
  std::string key = name;
  if (slash != std::string::npos) {
    section = name.substr(0, slash);
    key = name.substr(slash + 1);
    // Only the first slash ends the section name; later ones must become backslashes to match the
    // stored key.
    for (char& c : key) {
      if (c == '/') c = '\\';
    }
  }
  auto value = file_.Value(section, key);
  if (!value) return std::nullopt;
  return UnescapeSettingsValue(*value);
}

// Refuses each write and changes nothing.
bool IniSettingsStore::WriteString(const std::string&, const std::string&) {
  return false;
}

}  // namespace lumo
