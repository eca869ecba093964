#pragma once
// What the screen resource needs of the interactive screen stream it carries
// as content: the background picture, whether that picture was stored as a
// bitmap, and the same stream written again with its pictures as JPEG. The
// screen library installs the codec; the lesson document calls it.
#include <functional>

#include "base/MemoryStream.h"
#include "base/Picture.h"

namespace lectorio::document {

struct ScreenContentInfo {
  Picture background;      // the screen's background picture (may be empty)
  bool storedAsBitmap = false;  // the background was stored in its own (bitmap) form
};

class ScreenContentCodec {
 public:
  virtual ~ScreenContentCodec() = default;
  // Reads a screen stream; throws LectorioError on a damaged one.
  virtual ScreenContentInfo Inspect(const Bytes& screenStream) const = 0;
  // The stream read and written again with every picture stored as JPEG at
  // the current JpegQuality.
  virtual Bytes ResaveWithJpegPictures(const Bytes& screenStream) const = 0;
};

// Installed once by the screen library (InstallScreenContentCodec).
void SetScreenContentCodec(const ScreenContentCodec* codec);
// Throws LectorioError when none was installed.
const ScreenContentCodec& GetScreenContentCodec();

}  // namespace lectorio::document
