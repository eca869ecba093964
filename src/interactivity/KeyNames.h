#pragma once
// Key settings are stored as names ("Enter", "Shift+Tab", "F5", "Izquierda",
// "Ninguna" for no key). The table turns a name into the key code (Windows
// virtual-key numbering) and the exact modifier state that must go with it.
#include <cstdint>
#include <string_view>

namespace lectorio::interactivity {

// Modifier state as stored with key settings: a byte of flags. The higher bits
// are mouse-button flags and are 0 for key events.
constexpr std::uint8_t kShiftModifier = 0x01;
constexpr std::uint8_t kAltModifier = 0x02;
constexpr std::uint8_t kCtrlModifier = 0x04;

// The stored name of "no key".
constexpr const char* kNoKeyName = "Ninguna";

// The key code of a name, compared exactly (letter case included); 0 for
// "Ninguna", the empty name and any name the table does not have.
std::uint16_t KeyCodeOfName(std::string_view name);
// The modifiers a name asks for: Shift for "Shift+Tab", none for every other.
std::uint8_t ShiftOfName(std::string_view name);
// Whether a key event is the named key: same code and exactly the same
// modifier byte (Ctrl or Alt held, or Shift where the name has none, means no
// match). A name without a key matches no key event at all.
bool KeyMatchesName(std::uint16_t keyCode, std::uint8_t shiftState, std::string_view name);

}  // namespace lectorio::interactivity
