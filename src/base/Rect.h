#pragma once
// Rectangles in scene pixels: Left, Top, Right, Bottom, stored in that order
// as four 32-bit integers. Right and Bottom lie just outside the rectangle.
#include <cstdint>
#include <utility>

namespace lectorio {

struct TPoint {
  std::int32_t X = 0, Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TRect {
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;

  static TRect FromBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
    return {left, top, left + width, top + height};
  }
  std::int32_t Width() const { return Right - Left; }
  std::int32_t Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
  TRect Normalized() const {
    TRect r = *this;
    if (r.Right < r.Left) std::swap(r.Left, r.Right);
    if (r.Bottom < r.Top) std::swap(r.Top, r.Bottom);
    return r;
  }
  bool operator==(const TRect&) const = default;
};

}  // namespace lectorio
