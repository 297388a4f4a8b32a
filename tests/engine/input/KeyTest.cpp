/*
 * Checks Key::nameOfKey on a table of codes. Named keys return their names, while digits and other
 * one-byte codes return the character itself; 233 comes back as two UTF-8 bytes. Codes below 0 or
 * above 255 return an empty string.
 */
#include <gtest/gtest.h>

#include "engine/input/Key.hpp"

using com::quorvel::utils::Key;

TEST(Key, NameOfKey) {
    const struct {
        platform::Int code;
        std::string name;
    } cases[] = {
        {-1, ""},
        {65, "A"},
        {90, "Z"},
        {112, "F1"},
        {123, "F12"},
        {126, "F15"},
        {96, "NUMPAD 0"},
        {105, "NUMPAD 9"},
        {8, "BACKSPACE"},
        {20, "CAPS LOCK"},
        {33, "PAGE UP"},
        {34, "PAGE DOWN"},
        {37, "LEFT"},
        {46, "DELETE"},
        {106, "NUMPAD MULTIPLY"},
        {107, "NUMPAD ADD"},
        {108, "NUMPAD ENTER"},
        {110, "NUMPAD DECIMAL"},
        {111, "NUMPAD DIVIDE"},
        {192, "~"},
        {219, "{"},
        {221, "}"},
        // Digits and unnamed codes go through the character rule.
        {48, "0"},
        {57, "9"},
        {15, std::string(1, '\x0F')},
        {127, "\x7F"},
        {233, "\xC3\xA9"},  // é, in UTF-8
        // Not a one-byte character code.
        {-2, ""},
        {256, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Key::nameOfKey(c.code), c.name);
    }
}
