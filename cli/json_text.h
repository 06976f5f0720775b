/*
 * Turns text into a quoted JSON string, escaping quotes, backslashes and control characters; other
 * bytes, UTF-8 included, pass unchanged.
 */
#pragma once
// JSON string literals for the commands' --json output.

#include <cstdio>
#include <string>
#include <string_view>

namespace lumo::cli {

inline std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(c));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace lumo::cli
