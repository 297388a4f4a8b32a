/*
 * Turns key codes into display names by range checks for letters, function keys and numpad digits,
 * then a scan of the named-key table, then the code's own character.
 */
#include "engine/input/Key.hpp"

#include <utility>

namespace com::quorvel::utils {

namespace {

constexpr std::pair<Int, const char*> kNames[] = {
    {8, "BACKSPACE"},
    {9, "TAB"},
    {13, "ENTER"},
    {16, "SHIFT"},
    {17, "CONTROL"},
    {20, "CAPS LOCK"},
    {27, "ESCAPE"},
    {32, "SPACE"},
    {33, "PAGE UP"},
    {34, "PAGE DOWN"},
    {35, "END"},
    {36, "HOME"},
    {37, "LEFT"},
    {38, "UP"},
    {39, "RIGHT"},
    {40, "DOWN"},
    {45, "INSERT"},
    {46, "DELETE"},
    {106, "NUMPAD MULTIPLY"},
    {107, "NUMPAD ADD"},
    {108, "NUMPAD ENTER"},
    {109, "NUMPAD SUBTRACT"},
    {110, "NUMPAD DECIMAL"},
    {111, "NUMPAD DIVIDE"},
    {192, "~"},
    {219, "{"},
    {221, "}"},
};

// The character of a code from 0 to 255, in UTF-8.
std::string character(Int code) {
    if (code < 0x80) return std::string(1, static_cast<char>(code));
    // Codes 0x80 to 0xFF need two UTF-8 bytes: 200 gives 0xC3 0x88.
    return {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
}

}  // namespace

std::string Key::nameOfKey(Int key) {
    if (key == ANY) return "";
    if (key >= A && key <= Z) return character(key);
    // F1 is 112, so key − 111 numbers them from 1; NUMPAD_0 is 96, so key − 96 gives the digit.
    if (key >= F1 && key <= F15) return "F" + std::to_string(key - 111);
    if (key >= NUMPAD_0 && key <= NUMPAD_9) return "NUMPAD " + std::to_string(key - 96);
    for (auto [code, name] : kNames)
        if (code == key) return name;
    // Negative codes other than ANY also land here and give an empty name.
    if (key < 0 || key > 255) return "";
    return character(key);
}

}  // namespace com::quorvel::utils
