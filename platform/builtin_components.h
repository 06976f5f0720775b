#pragma once
// The components built into this program, found by lower-case file name.

#include <string_view>

#include "platform/library.h"

namespace lumo {

const BuiltinComponent* FindBuiltinComponent(std::string_view lower_case_name);

}  // namespace lumo
