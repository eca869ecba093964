/*
 * Resolves stored key names by a linear search of a fixed table and compares key events with what
 * it finds. KeyMatchesName combines the two lookups, which share Find, and a code of 0 means no
 * key throughout.
 */
#include "interactivity/KeyNames.h"

#include <array>

namespace lectorio::interactivity {

namespace {

struct KeyName {
  std::string_view name;
  std::uint16_t code;
  std::uint8_t shift;
};

// The declared size has to follow the number of rows: a spare row would be an empty name with code
// 0.
constexpr std::array<KeyName, 26> kKeyNames{{
    {"Enter", 13, 0},
    {"Tab", 9, 0},
    {"Shift+Tab", 9, kShiftModifier},
    {"F1", 112, 0},
    {"F2", 113, 0},
    {"F3", 114, 0},
    {"F4", 115, 0},
    {"F5", 116, 0},
    {"F6", 117, 0},
    {"F7", 118, 0},
    {"F8", 119, 0},
    {"F9", 120, 0},
    {"F10", 121, 0},
    {"F11", 122, 0},
    {"F12", 123, 0},
    {"Insert", 45, 0},
    {"Delete", 46, 0},
    {"Home", 36, 0},
    {"End", 35, 0},
    {"PgUp", 33, 0},
    {"PgDn", 34, 0},
    {"Izquierda", 37, 0},
    {"Derecha", 39, 0},
    {"Arriba", 38, 0},
    {"Abajo", 40, 0},
    // "Ninguna" is listed only to say so: it is no key.
    {"Ninguna", 0, 0},
}};

const KeyName* Find(std::string_view name) {
  for (const auto& entry : kKeyNames) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

}  // namespace

std::uint16_t KeyCodeOfName(std::string_view name) {
  const KeyName* entry = Find(name);
  return entry ? entry->code : 0;
}

std::uint8_t ShiftOfName(std::string_view name) {
  const KeyName* entry = Find(name);
  return entry ? entry->shift : 0;
}

bool KeyMatchesName(std::uint16_t keyCode, std::uint8_t shiftState, std::string_view name) {
  std::uint16_t code = KeyCodeOfName(name);
  // Without this, an event with code 0 and no modifiers would match "Ninguna" and unknown names.
  if (code == 0) return false;
  // Code 9 with Shift matches "Shift+Tab" but not "Tab".
  return keyCode == code && shiftState == ShiftOfName(name);
}

}  // namespace lectorio::interactivity
