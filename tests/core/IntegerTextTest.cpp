/*
 * Checks how a setting's text becomes a 32-bit integer and what is used when it does not. A table
 * pairs each text with the expected optional value, and one loop runs parseIntegerText over all of
 * it. A second test covers integerTextOr, which turns an empty result into the caller's default.
 */
#include "files/IntegerText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

struct IntegerTextCase {
    const char* text;
    std::optional<std::int32_t> value; // nullopt: the key's default is used
};

// Hexadecimal digits fill a 32-bit pattern that is then read as signed, so $80000000 is INT32_MIN
// and $FFFFFFFF is -1, while decimal 2147483648 is out of range. Leading zeros do not count
// towards the range in either form.
const IntegerTextCase integerTextCases[] = {
    // Decimal numbers, leading zeros never octal.
    {"0", 0},
    {"114", 114},
    {"0450", 450},
    {"-20", -20},
    {"+5", 5},
    {"-0", 0},
    {"2147483647", INT32_MAX},
    {"-2147483648", INT32_MIN},
    {"0000000000002147483647", INT32_MAX},
    {"2147483648", std::nullopt},
    {"-2147483649", std::nullopt},
    {"99999999999999999999", std::nullopt},
    // Hexadecimal prefixes.
    {"0x20", 32},
    {"0X20", 32},
    {"$20", 32},
    {"x20", 32},
    {"X20", 32},
    {"$ff", 255},
    {"$7FFFFFFF", INT32_MAX},
    {"$80000000", INT32_MIN},
    {"$FFFFFFFF", -1},
    {"$00000000FFFFFFFF", -1},
    {"$100000000", std::nullopt},
    // A sign in front of a hexadecimal prefix is ignored.
    {"-$10", 16},
    {"-0x10", 16},
    {"+x10", 16},
    {"-$FFFFFFFF", -1},
    // Only leading spaces are skipped, and only spaces.
    {"  42", 42},
    {"   -0x10", 16},
    {"  0x10", 16},
    {"\t42", std::nullopt},
    {"42 ", std::nullopt},
    {"- 42", std::nullopt},
    // Broken texts.
    {"", std::nullopt},
    {" ", std::nullopt},
    {"-", std::nullopt},
    {"+", std::nullopt},
    {"$", std::nullopt},
    {"x", std::nullopt},
    {"0x", std::nullopt},
    {"-0x", std::nullopt},
    {"-$", std::nullopt},
    {"12abc", std::nullopt},
    {"abc", std::nullopt},
    {"$12G", std::nullopt},
    {"0x-5", std::nullopt},
    {"--5", std::nullopt},
    {"+-5", std::nullopt},
    {"1e3", std::nullopt},
    {"1.5", std::nullopt},
    {"$$10", std::nullopt},
    {"0$10", std::nullopt},
    {"１２", std::nullopt}, // full-width digits are not digits
};

} // namespace

TEST(IntegerText, ParsesByTheSettingsRule)
{
    for (const auto& c : integerTextCases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        // Both sides are optionals, so a rejected text equals nullopt and can't be mistaken for a
        // parsed 0.
        EXPECT_EQ(parseIntegerText(c.text), c.value);
    }
}

TEST(IntegerText, BrokenTextGivesTheFallback)
{
    EXPECT_EQ(integerTextOr("12abc", 500), 500);
    EXPECT_EQ(integerTextOr("", -7), -7);
    // A valid text must win over the default: 450 comes from the text, not the 400 passed in.
    EXPECT_EQ(integerTextOr("0450", 400), 450);
}
