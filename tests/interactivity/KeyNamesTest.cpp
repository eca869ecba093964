// The key-name table and how a key event matches a stored key name.
#include <gtest/gtest.h>

#include <string>

#include "interactivity/KeyNames.h"

namespace lectorio::interactivity {
namespace {

TEST(KeyNames, ModifierBitsAreShiftAltCtrl) {
  EXPECT_EQ(kShiftModifier, 0x01);
  EXPECT_EQ(kAltModifier, 0x02);
  EXPECT_EQ(kCtrlModifier, 0x04);
  EXPECT_STREQ(kNoKeyName, "Ninguna");
}

struct NamedKey {
  const char* name;
  std::uint16_t code;
  std::uint8_t shift;
};

// Every name of the table with the virtual-key code it stands for.
const NamedKey kTable[] = {
    {"Enter", 13, 0},     {"Tab", 9, 0},        {"Shift+Tab", 9, kShiftModifier},
    {"F1", 112, 0},       {"F2", 113, 0},       {"F3", 114, 0},
    {"F4", 115, 0},       {"F5", 116, 0},       {"F6", 117, 0},
    {"F7", 118, 0},       {"F8", 119, 0},       {"F9", 120, 0},
    {"F10", 121, 0},      {"F11", 122, 0},      {"F12", 123, 0},
    {"Insert", 45, 0},    {"Delete", 46, 0},    {"Home", 36, 0},
    {"End", 35, 0},       {"PgUp", 33, 0},      {"PgDn", 34, 0},
    {"Izquierda", 37, 0}, {"Derecha", 39, 0},   {"Arriba", 38, 0},
    {"Abajo", 40, 0},
};

TEST(KeyNames, EveryNameGivesItsCodeAndModifiers) {
  for (const auto& k : kTable) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(KeyCodeOfName(k.name), k.code);
    EXPECT_EQ(ShiftOfName(k.name), k.shift);
  }
}

TEST(KeyNames, NoKeyAndUnknownNamesGiveNothing) {
  // Names are compared exactly: letter case, blanks and near misses are no key.
  const char* none[] = {"Ninguna", "ninguna", "", "enter", "ENTER", " Enter", "Enter ", "shift+tab",
                        "Shift+tab", "Shift + Tab", "Ctrl+Tab", "F0", "F13", "f1", "Esc", "Izq"};
  for (const char* name : none) {
    SCOPED_TRACE(std::string("\"") + name + "\"");
    EXPECT_EQ(KeyCodeOfName(name), 0);
    EXPECT_EQ(ShiftOfName(name), 0);
  }
}

TEST(KeyNames, AnEventMatchesWithExactlyTheNamedModifiers) {
  struct Case {
    const char* name;
    std::uint16_t code;
    std::uint8_t shift;
    bool matches;
  };
  const Case cases[] = {
      {"Shift+Tab", 9, kShiftModifier, true},
      {"Shift+Tab", 9, 0, false},
      {"Shift+Tab", 9, kShiftModifier | kCtrlModifier, false},
      {"Shift+Tab", 16, kShiftModifier, false},  // Shift pressed alone
      {"Tab", 9, 0, true},
      {"Tab", 9, kShiftModifier, false},
      {"Enter", 13, 0, true},
      {"Enter", 13, kCtrlModifier, false},
      {"Enter", 13, kAltModifier, false},
      {"Enter", 13, kShiftModifier, false},
      {"Enter", 9, 0, false},
      {"F5", 116, 0, true},
      {"F5", 117, 0, false},
      {"Abajo", 40, 0, true},
      {"Arriba", 40, 0, false},
      // A name without a key matches no event, not even one with code 0.
      {"Ninguna", 0, 0, false},
      {"", 0, 0, false},
      {"Ninguna", 13, 0, false},
      {"Desconocida", 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " code " + std::to_string(c.code) + " shift " + std::to_string(c.shift));
    EXPECT_EQ(KeyMatchesName(c.code, c.shift, c.name), c.matches);
  }
}

}  // namespace
}  // namespace lectorio::interactivity
