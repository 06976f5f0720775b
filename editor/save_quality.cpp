/*
 * Turns the quality box's text into a number and holds the result within 0 to 100. TakeText parses
 * with ReadSignedNumber and returns the text the box must show when it had to clamp.
 */
#include "editor/save_quality.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace lumo {
namespace {

bool IsBlank(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

int32_t ReadSignedNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  const size_t digits = i;
  int64_t value = 0;
  // One above the largest int32_t, so that a long negative number can reach -2147483648. Clamping
  // at each digit also keeps value * 10 far from overflowing 64 bits.
  constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = std::min(kLimit, value * 10 + (text[i] - '0'));
  if (i == digits) return 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i != text.size()) return 0;
  if (negative) return int32_t(-value);
  return int32_t(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

void SaveQuality::Set(uint32_t value) {
  // Only the low byte counts: 300 is 256 + 44 and gives 44, while 200 gives 100.
  const uint8_t low = uint8_t(value);
  value_ = low <= 100 ? low : 100;
}

std::optional<std::string> SaveQuality::TakeText(std::string_view text) {
  const int32_t number = ReadSignedNumber(text);
  if (number < 0) {
    value_ = 0;
    return "0";
  }
  if (number > 100) {
    value_ = 100;
    return "100";
  }
  value_ = uint8_t(number);
  return std::nullopt;
}

}  // namespace lumo
