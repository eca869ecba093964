#pragma once
// Keys as the stored lessons name them: Windows virtual-key codes and the
// stored modifier byte (bit 0 Shift, bit 1 Alt, bit 2 Ctrl).
#include <Qt>
#include <cstdint>

namespace lectorio::platform {

// The virtual-key code of a Qt key (letters and digits by their capital
// ASCII code, Enter 13, Tab and back-tab 9, arrows 37..40, F1..F12
// 112..123, ...); 0 for a key without one.
int VirtualKeyOf(int qtKey);
std::uint8_t ShiftByteOf(Qt::KeyboardModifiers modifiers);
// The other way: the Qt key of a virtual-key code (Tab with Shift is
// back-tab, 13 is Return), 0 when there is none; the modifiers of a byte.
int QtKeyOf(int virtualKey, bool shift);
Qt::KeyboardModifiers ModifiersOf(std::uint8_t shiftByte);

}  // namespace lectorio::platform
