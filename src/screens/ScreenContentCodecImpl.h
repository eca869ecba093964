#pragma once
// The screen library's answer to what the lesson document needs of the screen
// streams its screen resources carry (document/ScreenContent.h).
#include "document/ScreenContent.h"

namespace lectorio::screens {

class ScreenContentCodecImpl : public document::ScreenContentCodec {
 public:
  // The background and whether it was stored in its own (bitmap) form.
  // Throws UnrecognisedFormatError on a stream that is not a screen or is
  // damaged.
  document::ScreenContentInfo Inspect(const Bytes& screenStream) const override;
  // The screen read and written again in version 33 with every picture as a
  // JPEG at the current JpegQuality. Throws as Inspect.
  Bytes ResaveWithJpegPictures(const Bytes& screenStream) const override;
};

// Hands the lesson document a process-wide ScreenContentCodecImpl.
void InstallScreenContentCodec();

}  // namespace lectorio::screens
