#pragma once
// Windows pointer shapes read from their stored bytes: static cursor files
// (.cur, and icon files, which share the layout) and animated cursors (.ani,
// a RIFF form "ACON"). Plain C++ without Qt, so that it can be fuzzed; the Qt
// side (platform/Cursors.h) turns the result into QCursors.
//
// Static file: a directory (reserved 0, type 2 for a cursor or 1 for an
// icon, entry count) of 16-byte entries (width, height, colour count,
// reserved, hot spot x, hot spot y, image size, image offset); each image is
// either a PNG file or a bitmap: BITMAPINFOHEADER with twice the height, the
// palette, the colour rows and then the 1-bit AND mask rows, both bottom-up
// with rows padded to 4 bytes.
//
// Animated file: RIFF chunks, each an id, a 32-bit size and the data padded
// to an even length: 'anih' (the header below), 'rate' (jiffies per step),
// 'seq ' (frame per step), LIST 'fram' holding one 'icon' chunk per frame
// (each a whole static file), LIST 'INFO' (title and author, not used) and
// anything else, skipped.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Limits.h"

namespace lectorio::platform {

// What a cursor file may ask for is bounded by the kMaxCursor* limits of
// base/Limits.h (a header of constants only): beyond them the file is
// refused, so that a damaged or hostile file cannot make us allocate much.

// Flags of the 'anih' header.
inline constexpr std::uint32_t kAniFlagIcon = 0x1;      // frames are icon or cursor files
inline constexpr std::uint32_t kAniFlagSequence = 0x2;  // a 'seq ' chunk is present

// what() is "cursor file: " followed by the reason.
class CursorFileError : public std::runtime_error {
 public:
  explicit CursorFileError(const std::string& reason) : std::runtime_error("cursor file: " + reason), reason_(reason) {}
  // What is wrong, in plain English, naming the field or chunk.
  const std::string& Reason() const { return reason_; }

 private:
  std::string reason_;
};

// One pointer image. Either argb holds width * height pixels, row by row from
// the top, as 0xAARRGGBB with straight (not premultiplied) alpha, or, for an
// image stored as PNG, png holds the PNG file's bytes as stored and argb is
// empty (width and height then come from the PNG header).
struct CursorImage {
  int width = 0;
  int height = 0;
  int hotspotX = 0;
  int hotspotY = 0;
  std::vector<std::uint32_t> argb;
  std::vector<std::uint8_t> png;
};

// The frames and the order they are shown in: step i shows
// frames[sequence[i]] for stepMilliseconds[i]. A static file gives one
// frame and one step of 0 ms.
struct CursorAnimation {
  std::vector<CursorImage> frames;
  std::vector<int> sequence;
  std::vector<int> stepMilliseconds;
};

// Reads a static or animated cursor file (told apart by the first bytes).
// Throws CursorFileError, saying what is wrong, when the bytes are not a
// cursor file or are damaged.
//
// Static files: of the images, the largest is taken, and of equally large
// ones the deepest; entries whose image is damaged are passed over. An icon
// file points with the centre of its image; a hot spot outside the image is
// brought to its edge. A 32-bit image whose alphas are not all 0 keeps its
// alpha; otherwise the AND mask makes pixels transparent, except masked
// pixels that are not black (they invert the screen), which become opaque
// black.
//
// Animated files: each 'icon' chunk must hold a static file (the icon flag
// is not needed). Without a 'seq ' chunk the frames are shown in order, one
// step each; without a 'rate' chunk each step lasts the header's display
// rate. A step of 0 jiffies lasts one.
CursorAnimation ReadCursorFile(const std::vector<std::uint8_t>& bytes);

}  // namespace lectorio::platform
