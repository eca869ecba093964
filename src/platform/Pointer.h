#pragma once
// The mouse pointer: moving it, keeping it inside a rectangle while a task
// shows its solution, and the program's own cursor table.
#include <QCursor>
#include <QPoint>
#include <QRect>
#include <optional>

namespace lectorio::platform {

// Moves the pointer to a global position; while it is confined, to the
// nearest point inside the confinement.
void MovePointer(QPoint global);

// Confines the pointer to a rectangle (global coordinates), releasing an
// earlier confinement first: the pointer is moved inside and brought back
// whenever it leaves. Confinement works by moving the pointer back, which
// needs a window system; without one the position is only recorded.
void ConfinePointer(const QRect& global);
void ReleasePointerConfinement();
std::optional<QRect> PointerConfinement();

// The application's table of custom cursors by slot number (slot 1 holds
// the small ring that tasks point with). Empty for a slot never set.
void SetCursorSlot(int slot, const QCursor& cursor);
std::optional<QCursor> CursorSlot(int slot);

// A 32x32 cursor whose hot spot is at 15,15: a ring 4 pixels wide that
// inverts what lies beneath where the window system can, black elsewhere.
QCursor MiniRingCursor();
constexpr int kMiniCursorSlot = 1;

}  // namespace lectorio::platform
