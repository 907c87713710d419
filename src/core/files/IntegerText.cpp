/*
 * Parses text as a 32-bit signed integer, decimal or hexadecimal, without throwing on bad input.
 * parseIntegerText drops leading spaces, takes one optional sign, then lets the prefix choose
 * between the two digit parsers. Each parser must consume all that remains, so trailing spaces or
 * letters give no value, which integerTextOr replaces with the fallback.
 */
#include "files/IntegerText.h"

namespace {

constexpr int MaxHexDigits = 8; // significant digits of a 32-bit pattern
constexpr std::int64_t Int32Min = INT32_MIN;
constexpr std::int64_t Int32Max = INT32_MAX;

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Strips a hexadecimal prefix from the front of text; false when there is none.
bool takeHexPrefix(std::string_view& text)
{
    if (!text.empty() && (text[0] == '$' || text[0] == 'x' || text[0] == 'X')) {
        text.remove_prefix(1);
        return true;
    }
    // Two characters are needed here, so a lone "0" stays a decimal zero. A bare "0x" does pass,
    // and parseHexDigits then rejects the empty rest.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        return true;
    }
    return false;
}

std::optional<std::int32_t> parseHexDigits(std::string_view digits)
{
    if (digits.empty())
        return std::nullopt;
    std::uint32_t value = 0;
    int significant = 0;
    for (const char c : digits) {
        const int d = hexDigitValue(c);
        if (d < 0)
            return std::nullopt;
        // Leading zeros are not counted, so "$0000000001" is 1 although it has ten digits.
        if (significant > 0 || d != 0)
            ++significant;
        if (significant > MaxHexDigits)
            return std::nullopt;
        value = (value << 4) | static_cast<std::uint32_t>(d);
    }
    // The 32 bits are taken as a signed pattern: "$FFFFFFFF" gives -1.
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> parseDecimalDigits(std::string_view digits, bool negative)
{
    if (digits.empty())
        return std::nullopt;
    // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
    // Negating in 64 bits keeps -Int32Min from overflowing.
    const std::int64_t limit = negative ? -Int32Min : Int32Max;
    std::int64_t value = 0;
    for (const char c : digits) {
        if (!isDecimalDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Testing after each digit keeps value small enough that the next multiplication by ten
        // cannot overflow 64 bits, however long the text.
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

} // namespace

std::optional<std::int32_t> parseIntegerText(std::string_view text)
{
    std::string_view rest(text);
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);

    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }

    if (takeHexPrefix(rest))
        return parseHexDigits(rest);
    return parseDecimalDigits(rest, negative);
}

std::int32_t integerTextOr(std::string_view text, std::int32_t fallback)
{
    return parseIntegerText(text).value_or(fallback);
}
