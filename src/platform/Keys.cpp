/*
 * Translates key codes and modifier flags in both directions, without keeping any state. Letters,
 * digits and function keys are handled by comparison and arithmetic; other keys go through one
 * table that both directions search from the front, so the order of its entries decides which key
 * wins where a code appears twice.
 */
#include "platform/Keys.h"

#include <utility>

namespace lectorio::platform {

namespace {

// Code 13 stands for both Return and Enter, and Return must stay first for QtKeyOf to find it.
constexpr std::pair<int, int> kKeys[] = {
    {Qt::Key_Backspace, 8},  {Qt::Key_Tab, 9},       {Qt::Key_Return, 13},  {Qt::Key_Enter, 13},
    {Qt::Key_Shift, 16},     {Qt::Key_Control, 17},  {Qt::Key_Alt, 18},     {Qt::Key_Pause, 19},
    {Qt::Key_CapsLock, 20},  {Qt::Key_Escape, 27},   {Qt::Key_Space, 32},   {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34},  {Qt::Key_End, 35},      {Qt::Key_Home, 36},    {Qt::Key_Left, 37},
    {Qt::Key_Up, 38},        {Qt::Key_Right, 39},    {Qt::Key_Down, 40},    {Qt::Key_Print, 44},
    {Qt::Key_Insert, 45},    {Qt::Key_Delete, 46},   {Qt::Key_Backtab, 9},
};

}  // namespace

int VirtualKeyOf(int qtKey) {
  if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) return qtKey;
  // Qt numbers its function keys consecutively, so F5 is four past F1 and gives 116.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 112 + (qtKey - Qt::Key_F1);
  for (const auto& [qt, vk] : kKeys)
    if (qt == qtKey) return vk;
  return 0;
}

int QtKeyOf(int virtualKey, bool shift) {
  // Must come before the table search, which skips back-tab and would answer plain Tab.
  if (virtualKey == 9 && shift) return Qt::Key_Backtab;
  if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9')) return virtualKey;
  if (virtualKey >= 112 && virtualKey <= 135) return Qt::Key_F1 + (virtualKey - 112);
  for (const auto& [qt, vk] : kKeys)
    if (vk == virtualKey && qt != Qt::Key_Backtab) return qt;  // Enter as the main keyboard's Return
  return 0;
}

Qt::KeyboardModifiers ModifiersOf(std::uint8_t shiftByte) {
  Qt::KeyboardModifiers m;
  if (shiftByte & 1) m |= Qt::ShiftModifier;
  if (shiftByte & 2) m |= Qt::AltModifier;
  if (shiftByte & 4) m |= Qt::ControlModifier;
  return m;
}

// Shift with Ctrl gives 1 | 4 = 5. Other modifiers, such as Meta, are dropped and do not come back
// through ModifiersOf.
std::uint8_t ShiftByteOf(Qt::KeyboardModifiers m) {
  std::uint8_t s = 0;
  if (m & Qt::ShiftModifier) s |= 1;
  if (m & Qt::AltModifier) s |= 2;
  if (m & Qt::ControlModifier) s |= 4;
  return s;
}

}  // namespace lectorio::platform
