#pragma once
// The value rules of the Save Quality dialog, which asks for a lower JPEG quality when a saved
// file is too large. The dialog itself is a widget; everything it decides is here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumo {

inline constexpr uint8_t kInitialSaveQuality = 75;

// The dialog's texts, English keys for LookupText in section "Quality".
inline constexpr const char* kQualitySection = "Quality";
inline constexpr const char* kQualityCaption = "Save Quality";
inline constexpr const char* kQualityPrompt =
    "This file is over saving size. Please adjust the saving value from 1 to 100.";
inline constexpr const char* kQualityOk = "OK";
inline constexpr const char* kQualityCancel = "Cancel";

// The box's text read as a signed number: optional blanks, an optional sign, digits, optional
// blanks. Anything else reads as 0; a number too long for 32 bits keeps its sign at the limit.
int32_t ReadSignedNumber(std::string_view text);

class SaveQuality {
 public:
  uint8_t value() const { return value_; }
  // Takes the low byte when it is at most 100, else 100.
  void Set(uint32_t value);
  // What the box shows when the dialog starts.
  std::string Text() const { return std::to_string(value_); }
  // The box's text changed. Below 0 the quality becomes 0, above 100 it becomes 100, and the
  // box must then show the returned text; otherwise the number is taken and nothing is returned.
  // An empty box reads as 0, which is taken although the prompt says 1 to 100 (the encoder's
  // floor is 1).
  std::optional<std::string> TakeText(std::string_view text);

 private:
  uint8_t value_ = kInitialSaveQuality;
};

}  // namespace lumo
