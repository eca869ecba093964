/*
 * Answers the lesson document's questions about screen streams by loading each stream into a
 * temporary ScreenDocument.
 */
#include "screens/ScreenContentCodecImpl.h"

#include "screens/InteractiveScreen.h"

namespace lectorio::screens {

document::ScreenContentInfo ScreenContentCodecImpl::Inspect(const Bytes& screenStream) const {
  ScreenDocument screen = ScreenDocument::FromBytes(screenStream);
  document::ScreenContentInfo info;
  info.background = std::move(screen.BackGround);
  info.storedAsBitmap = screen.BMPformat;
  return info;
}

Bytes ScreenContentCodecImpl::ResaveWithJpegPictures(const Bytes& screenStream) const {
  return ScreenDocument::FromBytes(screenStream).ToBytes(true);
}

// The codec is static because its address is handed out; repeated calls pass the same object.
void InstallScreenContentCodec() {
  static const ScreenContentCodecImpl codec;
  document::SetScreenContentCodec(&codec);
}

}  // namespace lectorio::screens
