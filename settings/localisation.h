#pragma once
// Localised texts: looked up in the localisation file by section with the English text as key; the
// English text is the default whenever the file, the section or the key is missing.

#include <cstddef>
#include <string>
#include <string_view>

namespace lumo {

inline constexpr std::size_t kTextBufferSize = 260;  // 259 characters and a terminator

// The low-level call: fills `output` (a kTextBufferSize buffer). Nothing happens when any argument
// is absent. `english` and `output` may be the same buffer.
void LookupText(const char* localisation_file, const char* section, const char* english,
                char* output);

// The program's localisation file, set once at start-up.
void SetLocalisationFile(std::string path);
const std::string& LocalisationFile();

// Convenience over the program's localisation file.
std::string LookupText(std::string_view section, std::string_view english);

// Cuts a text to 259 bytes without splitting a UTF-8 sequence.
std::string CutToTextBuffer(std::string text);

}  // namespace lumo
