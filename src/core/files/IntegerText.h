#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The integer text of a settings value: leading spaces, an optional sign,
// then a decimal number or a hexadecimal one introduced by "$", "x", "X",
// "0x" or "0X", and nothing after the digits. A hexadecimal value is a
// 32-bit pattern taken as signed ("$FFFFFFFF" is -1) and ignores a sign in
// front of its prefix ("-$10" is 16). Anything else, a value out of range
// included, has no value.
std::optional<std::int32_t> parseIntegerText(std::string_view text);

// The value of the text, or fallback when it has none.
std::int32_t integerTextOr(std::string_view text, std::int32_t fallback);
