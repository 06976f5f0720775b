#pragma once
// Case folding for the names the program compares without case (INI sections and keys, file
// extensions, printer and component names): only A-Z fold, whatever the locale, so a UTF-8 name
// compares byte for byte everywhere else.

#include <string>
#include <string_view>

namespace lumo {

constexpr char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

inline std::string AsciiLowerCopy(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

constexpr bool AsciiEqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

constexpr bool AsciiStartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         AsciiEqualIgnoringCase(text.substr(0, prefix.size()), prefix);
}

constexpr bool AsciiEndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         AsciiEqualIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace lumo
